// Two small threads that watch the library from outside. The callback manager owns them. Their handlers run on their
// own threads; any thread may call their members, except CheckOnce while the thread runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/cache_line.h"
#include "platform/thread.h"

namespace velmar {

using TFeedWatchdogStateProc = std::function<void(bool a_bStalled)>;
using TEngineHealthStateProc = std::function<void(bool a_bFrozen)>;
// A counter that moves while its thread makes progress. Nothing while there is no progress to expect.
using THeartbeatProvider = std::function<std::optional<std::int32_t>()>;

class TWatchdogThreadBase {
 public:
  virtual ~TWatchdogThreadBase() = default;

  void Start() { m_Thread.Start(); }
  // False when the thread has not ended within two seconds: a host callback holds it.
  bool Stop();
  virtual void CheckOnce() = 0;

 protected:
  TWatchdogThreadBase(std::string_view className, std::string threadName, int a_nPollIntervalSeconds);

  virtual void LogStarted() const = 0;
  int PollSeconds() const { return m_nPollSeconds; }
  void CallHandler(const std::function<void(bool)>& handler, bool state) const;
  // A descendant's destructor calls it, because the thread uses the descendant's fields.
  void Join() { m_Thread.Stop(); }

 private:
  void Execute();
  void ReportFailure(std::string_view method, std::string_view error) const;

  const std::string_view m_strClassName;
  const int m_nPollSeconds;
  TThread m_Thread;
};

// Notices that market data keeps arriving while the connector thread hands none of it to the host.
class TConnectorFeedWatchdog final : public TWatchdogThreadBase {
 public:
  TConnectorFeedWatchdog(TFeedWatchdogStateProc a_OnStateChange, int a_nThresholdSeconds);
  ~TConnectorFeedWatchdog() override { Join(); }

  void NotifyProducerActivity();
  void NotifyDispatchActivity();
  bool Stalled() const { return m_bStalled; }
  void CheckOnce() override;

 private:
  void LogStarted() const override;
  void FireStateChange(bool a_bStalled, std::int64_t producerAge, std::int64_t dispatchAge);

  const TFeedWatchdogStateProc m_OnStateChange;
  const std::int64_t m_nThresholdNs;
  // A client thread writes the first for every item it queues, the connector thread the second for every message it
  // handles: each on a cache line of its own, so that neither write takes the line from the other thread.
  alignas(c_nCacheLineSize) std::atomic<std::int64_t> m_nLastProducerClock = 0;  // 0 until the first item
  alignas(c_nCacheLineSize) std::atomic<std::int64_t> m_nLastDispatchClock;
  std::atomic<bool> m_bStalled = false;
};

// Notices that the connector thread or the calculation thread has stopped making progress.
class TEngineHealthWatchdog final : public TWatchdogThreadBase {
 public:
  TEngineHealthWatchdog(TEngineHealthStateProc a_OnStateChange, THeartbeatProvider a_MainProvider,
                        THeartbeatProvider a_CalcProvider, int a_nPollIntervalSeconds, int a_nThresholdSeconds);
  ~TEngineHealthWatchdog() override { Join(); }

  bool IsFrozen() const { return m_bAnyFrozen; }
  void CheckOnce() override;

 private:
  struct TComponent {
    std::string_view strName;
    THeartbeatProvider Provider;
    std::int32_t nLastHeartbeat = 0;
    std::int32_t nMissedPolls = 0;
    bool bFrozen = false;
  };

  void LogStarted() const override;
  void CheckComponent(TComponent& component) const;
  void FireStateChange(bool a_bFrozen);

  const TEngineHealthStateProc m_OnStateChange;
  const std::int32_t m_nMissedThreshold;
  TComponent m_Main;
  TComponent m_Calc;
  std::atomic<bool> m_bAnyFrozen = false;
};

// Stops and frees a watchdog, if any. One that does not stop in time is set aside, so that the shutdown can go on.
void ReleaseWatchdog(std::unique_ptr<TWatchdogThreadBase> watchdog);
// Waits for those. Call it once the thread that released them has ended.
void JoinAbandonedWatchdogs();

}  // namespace velmar
