// Watches whether the server connections still receive anything. When an acknowledgement was asked for and no
// connection hears from its server, every client is told to reconnect. The hub owns it; any thread may call it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/timer.h"
#include "platform/thread.h"

namespace velmar {

class TCustomClient;

class IPingManager {
 public:
  virtual ~IPingManager() = default;

  virtual void Release() = 0;
  virtual void WaitFor() = 0;
  virtual void Start() = 0;
  virtual void RefreshState() = 0;
  // Called for every received frame.
  virtual void UpdateLastRecvMsg() = 0;
  // The same, with the GetNanoTickCount reading that the caller took when the frame arrived.
  virtual void UpdateLastRecvMsgAt(std::int64_t nNow) = 0;
  virtual void AckReply() = 0;
  // Nothing is disconnected before the first, or after the second.
  virtual void PingStart() = 0;
  virtual void PingStop() = 0;
  // An acknowledgement request has been sent.
  virtual void ActivateAckTimer() = 0;
  // Only the first call does anything.
  virtual void TestIpv6Connectivity() = 0;
  // No reference is kept, so a client may be destroyed as soon as it has been removed.
  virtual void AddClient(const TCustomClient& client) = 0;
  virtual void RemoveClient(const TCustomClient& client) = 0;
};

struct TPingedAddress {
  std::string strIP;
  std::string strName;
};

class TPingManager final : public IPingManager {
 public:
  explicit TPingManager(const std::vector<std::string>& defaultHosts = {});
  ~TPingManager() override;

  void Release() override;
  void WaitFor() override;
  void Start() override;
  void RefreshState() override;
  void UpdateLastRecvMsg() override;
  void UpdateLastRecvMsgAt(std::int64_t nNow) override;
  void AckReply() override;
  void PingStart() override;
  void PingStop() override;
  void ActivateAckTimer() override;
  // Pings the setting "ipv6_test_address"; without one it does nothing.
  void TestIpv6Connectivity() override;
  void AddClient(const TCustomClient& client) override;
  void RemoveClient(const TCustomClient& client) override;

  TThreadID ThreadID() const { return m_Thread.ThreadID(); }
  const std::vector<TPingedAddress>& PingAddrList() const { return m_PingAddrList; }

 private:
  enum class TClientChange : std::uint8_t { Add, Remove };

  void Execute();
  void ProcessMessage(TMessage& message);
  void HandleClientChange(TThreadID client, TClientChange change);
  void HandlePingActivateAckTimer();
  void OnPingTimeout();
  bool IsSilentFor(std::int64_t milliseconds) const;

  std::vector<TPingedAddress> m_PingAddrList;
  std::atomic<std::int64_t> m_nLastRecvMsg = 0;  // GetNanoTickCount

  // The manager's own thread.
  TVelmarTimer m_PingTimeoutTimer;
  std::vector<TThreadID> m_lstClients;
  bool m_bCanEvaluate = false;

  std::once_flag m_Ipv6PingTested;
  std::unique_ptr<TThread> m_Ipv6PingThread;
  TThread m_Thread{"Velmar.TPingManager", [this] { Execute(); }};
};

}  // namespace velmar
