// Paces the requests that a server answers one by one. Only so many are outstanding; the others wait, newest first
// and one per key. A request without an answer frees its place after a time-out. The session owns one for each kind
// of request and uses it on its client thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/globals.h"
#include "core/timer.h"
#include "net/connection_log.h"
#include "platform/clock.h"

namespace velmar {

// What became of a request whose turn had come.
enum class TSendOutcome : std::uint8_t {
  Sent,
  NotSent,    // it goes on waiting
  Cancelled,  // it is dropped
};

// The part that does not depend on what is asked: the limits, the timer and the log lines.
class TCustomServerRequestHandler {
 public:
  struct TLimits {
    std::size_t nTargetWindow = 30;
    std::uint32_t nTimeout = 2000;  // milliseconds
  };

  virtual std::size_t RunningCount() const = 0;
  virtual std::size_t PendingCount() const = 0;

 protected:
  struct TTicket {
    std::int64_t nRequestID = GetNextUniqueID();  // the server repeats it in its answer
    std::int64_t nCreateTime = GetNanoTickCount();
    std::int64_t nRequestTime = 0;
  };

  TCustomServerRequestHandler(std::string name, TBrivantoServiceIdentifier connection, TLimits limits);
  ~TCustomServerRequestHandler() = default;

  virtual void OnRequestTimeout() = 0;

  bool HasRoom() const { return RunningCount() < m_Limits.nTargetWindow; }
  bool HasTimedOut(const TTicket& ticket) const;
  void NoteInvoked(TTicket& ticket, TSendOutcome outcome);
  void NoteFailSafe(const TTicket& ticket) const;

  void LogSend(std::string_view event, const TTicket& ticket) const;
  void LogSend(std::string_view event, std::string_view details = {}) const;
  void LogResume() const;
  void LogStop(std::size_t stoppedJobs) const;
  void LogResponseTime(std::string_view operation, std::string_view event, const TTicket& ticket) const;

  TVelmarTimer m_tmrTimeout;

 private:
  std::string JobsText() const;

  const std::string m_strName;
  const TBrivantoServiceIdentifier m_Connection;
  const TLimits m_Limits;
  const TConnectionLog m_Log;
};

template <class K, class V>
class TStackServerRequestHandler final : public TCustomServerRequestHandler {
 public:
  // Puts a request on the wire. It must not call back into the handler.
  using TOnSendRequest = std::function<TSendOutcome(const V& job, std::int64_t nRequestID)>;

  TStackServerRequestHandler(std::string name, TBrivantoServiceIdentifier connection, TOnSendRequest onSendRequest,
                             TLimits limits = {})
      : TCustomServerRequestHandler(std::move(name), connection, limits), m_OnSendRequest(std::move(onSendRequest)) {}

  std::size_t RunningCount() const override { return m_dctRunningJobs.size(); }
  std::size_t PendingCount() const override { return m_dctPendingJobs.size(); }

  // A job for a key that is waiting takes the place of the older one.
  void Send(const K& key, V job) {
    const bool running = m_dctRunningJobs.contains(key);
    const auto pending = m_dctPendingJobs.find(key);
    if (pending == m_dctPendingJobs.end()) {
      TServerRequest request{key, std::move(job)};
      if (!running && HasRoom()) return SendNow(std::move(request));
      return LogSend("Delayed", AddPending(std::move(request)));
    }

    pending->second.Data = std::move(job);
    if (running || !HasRoom())
      return LogSend("Found", running ? " Requested=True Pending=True" : " Requested=False Pending=True");
    if (!m_dctRunningJobs.empty()) return LogSend("HasRunning");
    // No answer is due, so nothing else would ever get the waiting requests going.
    auto newest = PopPending();
    NoteFailSafe(newest.Ticket);
    SendNow(std::move(newest));
  }

  // Sends waiting requests while there is room.
  void Resume() {
    LogResume();
    std::vector<TServerRequest> setAside;
    while (HasRoom() && !m_lstPending.empty()) {
      auto request = PopPending();
      switch (m_dctRunningJobs.contains(request.Key) ? TSendOutcome::NotSent : InvokeOnSendRequest(request)) {
        case TSendOutcome::Sent: AddRunning(std::move(request)); break;
        case TSendOutcome::NotSent: setAside.push_back(std::move(request)); break;
        case TSendOutcome::Cancelled: Forget(request); break;
      }
    }
    for (auto& request : setAside) AddPending(std::move(request));
  }

  // The connection is gone: the outstanding requests wait again.
  void Stop() {
    m_tmrTimeout.SetEnabled(false);
    auto stopped = std::exchange(m_dctRunningJobs, {});
    for (auto& [key, request] : stopped) WaitAgain(key, request);
    LogStop(stopped.size());
  }

  // After an outage no late answer can come: each timed-out request waits again with its id, unless a request for its
  // key already waits. Only for a kind that nothing submits again after the login, since a withdrawn request is kept
  // among the timed-out ones too.
  void RequeueTimedOut() {
    auto timedOut = std::exchange(m_dctTimeouted, {});
    for (auto& [key, request] : timedOut) WaitAgain(key, request);
  }

  // The key's job is no longer wanted. A waiting request is dropped. One that is outstanding no longer takes a place
  // and is not asked again after an outage, though its late answer is still recognised. True when that left room,
  // which Resume gives to the waiting requests once the caller's own records are as wanted.
  bool Withdraw(const K& key) {
    if (auto node = m_dctPendingJobs.extract(key)) {
      Forget(node.mapped());
      std::erase(m_lstPending, key);
    }
    auto running = m_dctRunningJobs.extract(key);
    if (!running) return false;
    if (auto older = m_dctTimeouted.extract(key)) Forget(older.mapped());
    m_dctTimeouted.insert(std::move(running));
    m_tmrTimeout.SetEnabled(!m_dctRunningJobs.empty());
    return true;
  }

  // Withdraw for each key, waiting or outstanding, that `unwanted` names.
  bool WithdrawIf(const std::function<bool(const K&)>& unwanted) {
    std::vector<K> keys;
    for (const auto* requests : {&m_dctPendingJobs, &m_dctRunningJobs}) {
      for (const auto& entry : *requests) {
        if (unwanted(entry.first)) keys.push_back(entry.first);
      }
    }
    bool freed = false;
    for (const K& key : keys) freed = Withdraw(key) || freed;
    return freed;
  }

  // The server has answered this request. Gives its job, or nothing when it is not one of this handler's.
  std::optional<V> Done(std::int64_t nRequestID) {
    const auto id = m_dctRequestKey.extract(nRequestID);
    if (!id) return std::nullopt;
    if (auto node = m_dctRunningJobs.extract(id.mapped())) return FinishRunning(node.mapped(), "RequestID");
    if (auto node = m_dctTimeouted.extract(id.mapped())) return Finish(node.mapped(), "Timeout");
    return std::nullopt;
  }

  // Data for this key has arrived. Every real-time message comes through here, mostly with nothing outstanding.
  std::optional<V> Done(const K& key) {
    if (m_dctRunningJobs.empty() && m_dctTimeouted.empty()) return std::nullopt;
    return DoneWaiting(key);
  }

 private:
  struct TServerRequest;
  struct THashedKey;
  // The keys' own hash, kept in each entry: not noexcept, so that the table stores it rather than hashing the keys
  // of a bucket again as a look-up walks it, which costs most when many keys are outstanding. It also takes a key
  // that was hashed already.
  struct THash {
    using is_transparent = void;
    std::size_t operator()(const K& key) const { return std::hash<K>{}(key); }
    std::size_t operator()(const THashedKey& key) const { return key.nHash; }
  };
  struct TEqual {
    using is_transparent = void;
    bool operator()(const K& a, const K& b) const { return a == b; }
    bool operator()(const THashedKey& a, const K& b) const { return a.Key == b; }
    bool operator()(const K& a, const THashedKey& b) const { return a == b.Key; }
  };
  using TRequests = std::unordered_map<K, TServerRequest, THash, TEqual>;

  // Out of line, so that a message with nothing outstanding costs its caller two tests. The key is hashed once for
  // both tables: with many subscriptions outstanding or timed out, as after a thousand assets were followed, every
  // real-time message of every asset comes here.
  [[gnu::noinline]] std::optional<V> DoneWaiting(const K& key) {
    const THashedKey hashed{key, THash{}(key)};
    if (auto node = Extract(m_dctRunningJobs, hashed)) return FinishRunning(Forget(node.mapped()), "Key");
    if (auto node = Extract(m_dctTimeouted, hashed)) return Finish(Forget(node.mapped()), "Timeout2");
    return std::nullopt;
  }

  struct TServerRequest {
    K Key;
    V Data;
    TTicket Ticket{};
  };

  // A key with its hash, so that a look-up in several tables hashes it once.
  struct THashedKey {
    const K& Key;
    std::size_t nHash;
  };

  static typename TRequests::node_type Extract(TRequests& requests, const THashedKey& key) {
    if (requests.empty()) return {};
    const auto found = requests.find(key);
    return found == requests.end() ? typename TRequests::node_type() : requests.extract(found);
  }

  const TTicket& Store(TRequests& requests, TServerRequest request) {
    const K key = request.Key;
    m_dctRequestKey.insert_or_assign(request.Ticket.nRequestID, key);
    return requests.insert_or_assign(key, std::move(request)).first->second.Ticket;
  }

  const TTicket& AddRunning(TServerRequest request) { return Store(m_dctRunningJobs, std::move(request)); }

  const TTicket& AddPending(TServerRequest request) {
    m_lstPending.push_back(request.Key);
    return Store(m_dctPendingJobs, std::move(request));
  }

  // A request of a key that already has one waiting gives way to it, keeping nothing of its own.
  void WaitAgain(const K& key, TServerRequest& request) {
    if (m_dctPendingJobs.contains(key)) {
      Forget(request);
    } else {
      AddPending(std::move(request));
    }
  }

  TServerRequest PopPending() {
    auto node = m_dctPendingJobs.extract(m_lstPending.back());
    m_lstPending.pop_back();
    return std::move(node.mapped());
  }

  TServerRequest& Forget(TServerRequest& request) {
    m_dctRequestKey.erase(request.Ticket.nRequestID);
    return request;
  }

  TSendOutcome InvokeOnSendRequest(TServerRequest& request) {
    const auto outcome = m_OnSendRequest(request.Data, request.Ticket.nRequestID);
    NoteInvoked(request.Ticket, outcome);
    return outcome;
  }

  void SendNow(TServerRequest request) {
    switch (InvokeOnSendRequest(request)) {
      case TSendOutcome::Sent: return LogSend("Sent", AddRunning(std::move(request)));
      case TSendOutcome::NotSent: return LogSend("NotSent", AddPending(std::move(request)));
      case TSendOutcome::Cancelled: return LogSend("Cancel", Forget(request).Ticket);
    }
  }

  V Finish(TServerRequest& request, std::string_view event) {
    LogResponseTime("Done", event, request.Ticket);
    return std::move(request.Data);
  }

  V FinishRunning(TServerRequest& request, std::string_view event) {
    V job = Finish(request, event);
    Resume();
    return job;
  }

  void OnRequestTimeout() override {
    for (auto running = m_dctRunningJobs.begin(); running != m_dctRunningJobs.end();) {
      const auto entry = running++;
      if (!HasTimedOut(entry->second.Ticket)) continue;
      LogResponseTime("OnRequestTimeout", {}, entry->second.Ticket);
      if (auto older = m_dctTimeouted.extract(entry->first)) Forget(older.mapped());
      m_dctTimeouted.insert(m_dctRunningJobs.extract(entry));
    }
    m_tmrTimeout.SetEnabled(!m_dctRunningJobs.empty());
    Resume();
  }

  const TOnSendRequest m_OnSendRequest;
  TRequests m_dctRunningJobs;
  TRequests m_dctTimeouted;  // kept so that a late answer is still recognised
  TRequests m_dctPendingJobs;
  std::vector<K> m_lstPending;  // the keys of m_dctPendingJobs, newest last
  std::unordered_map<std::int64_t, K> m_dctRequestKey;
};

}  // namespace velmar
