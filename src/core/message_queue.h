// Locked containers that hand work to another thread. Any thread may send, and a burst costs one wake-up message. The
// receiver, a window or a thread, owns the container and answers that message with:
//
//   while (auto item = m_qItems.Get()) Process(*item);     // or only so many of them, and then
//   m_qItems.Resend(0);
//
// A busy queue is better taken in batches, each under one lock. While a receiver takes batches, senders do not wake
// it, even when it has emptied the queue: it comes back for more until a batch is empty, or ends with Resend.
//
// The hand-over rests on one rule. A sender skips the wake-up only when, under the container's lock, it finds items
// waiting already, a delayed wake-up coming, or the receiver draining (m_bDraining). The receiver sets m_bDraining
// under that lock when a take brings items (TakeBatch, or a store's GetWhileDraining), and clears it under the same
// lock only when it has found the container empty there, or in Resend, which posts a wake-up itself if items are
// left. So every item that a sender left without a wake-up is in the container before the receiver's last look under
// the lock, and that look takes it, or Resend wakes the receiver for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/timer.h"
#include "platform/locks.h"
#include "platform/ring_queue.h"

namespace velmar {

class TReceiverAddress;

// The waking side, which all the containers share.
class TMessageHandlerBase {
 public:
  // Asks for another wake-up if items are left: at once, or after that many milliseconds. Returns whether any are.
  bool Resend(std::uint32_t nTimeout = 0);

  // From now on a sender that is handling a message of its own loop wakes the receiver once that message is done
  // (PostAtMessageEnd), or as soon as c_nMessageEndBatch items wait, so that what it sends while handling one message
  // costs one wake-up. For a receiver that need not see an item at once. Call it before the first send.
  void WakeAtMessageEnd() { m_bWakeAtMessageEnd = true; }

 protected:
  TMessageHandlerBase(TReceiver receiver, TMessageID id, std::string timerName);
  ~TMessageHandlerBase();

  void ReportIfNoReceiver(std::string_view failure) const;
  static constexpr std::size_t c_nMessageEndBatch = 64;

  // Ends a send: releases the lock, and wakes the receiver unless it already has work or a delayed wake-up coming.
  // `waiting` is the number of items that wait now, where the container counts them.
  void FinishSend(std::unique_lock<TBriefLock>& lock, bool wasEmpty, std::string_view failure, std::size_t waiting = 0);
  void FinishSendOnTimer(bool wasEmpty, std::uint32_t nTimeout);

  // A send holds the lock for the few instructions of a send, a take for the moves of a batch; a thread that finds it
  // held spins a few microseconds before it sleeps (TBriefLock).
  std::unique_lock<TBriefLock> Lock() const { return std::unique_lock(m_csMutex); }

  mutable TBriefLock m_csMutex;
  bool m_bHasData = false;
  // The receiver is taking batches and will look again: see TMessageQueueHandler::TakeBatch.
  bool m_bDraining = false;

 private:
  // Under the lock. Null until the receiver has been found.
  std::shared_ptr<const TReceiverAddress> Address();
  void PostWakeUp(const std::shared_ptr<const TReceiverAddress>& address) const;
  void OnWakeUpTimer();

  const TReceiver m_Receiver;
  const TMessageID m_MsgID;
  bool m_bWakeAtMessageEnd = false;
  TVelmarTimer m_Timer;
  // Where the receiver is, looked up at the first wake-up that finds it, so that a wake-up looks nothing up.
  std::shared_ptr<const TReceiverAddress> m_pAddress;
};

// What the queue and the stack have in common.
template <class T>
class TMessageListHandler : public TMessageHandlerBase {
 public:
  void Send(const T& job) { Send(T(job)); }
  void Send(T&& job) {
    auto lock = Lock();
    const bool wasEmpty = Append(std::move(job));
    FinishSend(lock, wasEmpty, "AddMessageToQueue Failed : ", m_qPendingJobs.size());
  }

  std::size_t Count() const {
    const auto lock = Lock();
    return m_qPendingJobs.size();
  }

 protected:
  enum class TEnd { Oldest, Newest };

  using TMessageHandlerBase::TMessageHandlerBase;

  // Returns whether there was nothing before it.
  bool Append(T&& job) {
    m_qPendingJobs.push_back(std::move(job));
    return m_qPendingJobs.size() == 1;
  }

  // `rest`, when given, is told whether items are left.
  std::optional<T> Take(TEnd end, bool* rest = nullptr) {
    const auto lock = Lock();
    m_bHasData = m_qPendingJobs.size() > 1;
    if (rest) *rest = m_bHasData;
    if (m_qPendingJobs.empty()) return std::nullopt;
    std::optional<T> job(std::move(end == TEnd::Oldest ? m_qPendingJobs.front() : m_qPendingJobs.back()));
    end == TEnd::Oldest ? m_qPendingJobs.pop_front() : m_qPendingJobs.pop_back();
    return job;
  }

  TRingQueue<T> m_qPendingJobs;
};

// First in, first out. To forward whole messages to another thread, use a queue of TMessage.
template <class T>
class TMessageQueueHandler : public TMessageListHandler<T> {
 public:
  TMessageQueueHandler(TReceiver receiver, TMessageID id)
      : TMessageListHandler<T>(receiver, id, "TMessageQueueHandler.m_Timer") {
    this->ReportIfNoReceiver("TMessageQueueHandler<T>.Create Failed : ");
  }

  // Sends unless an equal item is pending; returns whether it did.
  template <class Equal = std::equal_to<>>
  bool TrySend(T job, Equal equal = {}) {
    std::unique_lock lock(this->m_csMutex);
    if (IsPending(job, equal)) return false;
    this->FinishSend(lock, this->Append(std::move(job)), "TrySend Failed : ");
    return true;
  }

  // The first item of a burst sets when the receiver wakes; a later one with no timeout brings that forward to now.
  // The delay is counted on the sender's thread.
  void SendOnTimer(T job, std::uint32_t nTimeout) {
    const std::lock_guard lock(this->m_csMutex);
    this->FinishSendOnTimer(this->Append(std::move(job)), nTimeout);
  }

  std::optional<T> Get() { return this->Take(TMessageListHandler<T>::TEnd::Oldest); }
  // Says as well whether others wait behind it. A receiver that takes one at a time need not look once more where none
  // does: the next send finds the queue empty, and wakes it anew.
  std::optional<T> Get(bool& rest) { return this->Take(TMessageListHandler<T>::TEnd::Oldest, &rest); }

  // Moves up to `limit` of the oldest items to the end of `batch`; returns how many. Until a batch comes back empty, or
  // Resend is called, senders leave the receiver alone.
  std::size_t TakeBatch(std::vector<T>& batch, std::size_t limit) {
    const auto lock = this->Lock();
    const std::size_t count = std::min(limit, this->m_qPendingJobs.size());
    this->m_qPendingJobs.move_front_to(batch, count);
    this->m_bHasData = !this->m_qPendingJobs.empty();
    this->m_bDraining = count > 0;
    return count;
  }

  // Puts items of a batch that were not handled back in front of the queue, in their order.
  void Restore(std::span<T> items) {
    if (items.empty()) return;
    const std::lock_guard lock(this->m_csMutex);
    for (auto item = items.rbegin(); item != items.rend(); ++item) this->m_qPendingJobs.push_front(std::move(*item));
    this->m_bHasData = true;
  }

  template <class Equal = std::equal_to<>>
  bool Contains(const T& job, Equal equal = {}) const {
    const std::lock_guard lock(this->m_csMutex);
    return IsPending(job, equal);
  }

  void Clear() {
    TRingQueue<T> discarded;
    const std::lock_guard lock(this->m_csMutex);
    discarded.swap(this->m_qPendingJobs);
    this->m_bHasData = false;
    this->m_bDraining = false;
  }

 private:
  bool IsPending(const T& job, auto& equal) const {
    return this->m_qPendingJobs.any_of([&](const T& pending) { return equal(pending, job); });
  }
};

// Last in, first out.
template <class T>
class TMessageStackHandler : public TMessageListHandler<T> {
 public:
  TMessageStackHandler(TReceiver receiver, TMessageID id)
      : TMessageListHandler<T>(receiver, id, "TMessageStackHandler.m_Timer") {
    this->ReportIfNoReceiver("TMessageStackHandler<T>.Create Failed : ");
  }

  std::optional<T> Get() { return this->Take(TMessageListHandler<T>::TEnd::Newest); }
};

// One pending value per key: a later value replaces it. A descendant chooses the order of the keys.
template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class TCustomMessageDictionaryHandler : public TMessageHandlerBase {
 public:
  TCustomMessageDictionaryHandler(TReceiver receiver, TMessageID id)
      : TMessageHandlerBase(receiver, id, "TMessageDictionaryHandler.m_Timer") {}
  virtual ~TCustomMessageDictionaryHandler() = default;

  void Send(const K& job, V value) {
    std::unique_lock lock(m_csMutex);
    const bool wasEmpty = m_dctPendingJobs.empty();
    if (m_dctPendingJobs.insert_or_assign(job, std::move(value)).second) PushPendingKey(job);
    FinishSend(lock, wasEmpty, "TMessageDictionaryHandler.Send: Failed | ");
  }

  std::optional<std::pair<K, V>> Get() {
    const std::lock_guard lock(m_csMutex);
    while (auto job = PopPendingKey()) {
      if (auto entry = m_dctPendingJobs.extract(*job)) return std::pair(std::move(*job), std::move(entry.mapped()));
    }
    return std::nullopt;
  }

  // Withdraws a pending value; Get skips its key.
  virtual bool Remove(const K& job) {
    const std::lock_guard lock(m_csMutex);
    return m_dctPendingJobs.erase(job) > 0;
  }

  std::size_t Count() const {
    const std::lock_guard lock(m_csMutex);
    return m_dctPendingJobs.size();
  }

 protected:
  // Both run under the lock. PopPendingKey also sets m_bHasData to whether keys are left.
  virtual std::optional<K> PopPendingKey() = 0;
  virtual void PushPendingKey(const K& job) = 0;

 private:
  std::unordered_map<K, V, Hash, Equal> m_dctPendingJobs;
};

// A key keeps the place of its first pending send.
template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class TMessageQueueDictionaryHandler : public TCustomMessageDictionaryHandler<K, V, Hash, Equal> {
 public:
  using TCustomMessageDictionaryHandler<K, V, Hash, Equal>::TCustomMessageDictionaryHandler;

 private:
  std::optional<K> PopPendingKey() override {
    this->m_bHasData = m_qPendingJobs.size() > 1;
    if (m_qPendingJobs.empty()) return std::nullopt;
    std::optional<K> job(std::move(m_qPendingJobs.front()));
    m_qPendingJobs.pop_front();
    return job;
  }

  void PushPendingKey(const K& job) override { m_qPendingJobs.push_back(job); }

  TRingQueue<K> m_qPendingJobs;
};

namespace detail {
void WakeQueueReceiver(TReceiver receiver, TMessageID id);
}

namespace detail {
template <class T, class Queue, class Lock>
void AddToQueue(TReceiver receiver, TMessageID id, T&& item, Queue& queue, Lock& queueLock) {
  std::unique_lock lock(queueLock);
  const bool wasEmpty = queue.empty();
  queue.push_back(std::forward<T>(item));
  lock.unlock();
  if (wasEmpty) WakeQueueReceiver(receiver, id);
}

template <class T, class Queue, class Lock>
std::optional<T> TakeFromQueue(Queue& queue, Lock& queueLock) {
  const std::lock_guard lock(queueLock);
  if (queue.empty()) return std::nullopt;
  std::optional<T> item(std::move(queue.front()));
  queue.pop_front();
  return item;
}
}  // namespace detail

// The same hand-over on a queue and a lock of the caller's. There is no Resend: the receiver takes until it is empty.
// A ring keeps its slots from one item to the next; a double-ended queue allocates a block every few items.
template <class T, class Lock>
void AddMessageToQueue(TReceiver receiver, TMessageID id, std::type_identity_t<T> item, TRingQueue<T>& queue,
                       Lock& queueLock) {
  detail::AddToQueue(receiver, id, std::move(item), queue, queueLock);
}

template <class T, class Lock>
void AddMessageToQueue(TReceiver receiver, TMessageID id, std::type_identity_t<T> item, std::deque<T>& queue,
                       Lock& queueLock) {
  detail::AddToQueue(receiver, id, std::move(item), queue, queueLock);
}

template <class T, class Lock>
std::optional<T> GetMessageFromQueue(TRingQueue<T>& queue, Lock& queueLock) {
  return detail::TakeFromQueue<T>(queue, queueLock);
}

template <class T, class Lock>
std::optional<T> GetMessageFromQueue(std::deque<T>& queue, Lock& queueLock) {
  return detail::TakeFromQueue<T>(queue, queueLock);
}

}  // namespace velmar
