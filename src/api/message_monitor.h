// Logs a thread message whose handling does not end. The connector thread owns it and tells it what it is handling;
// the checks run once a second on a thread of the monitor's own.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread.h"

namespace velmar {

class TMessageMonitor {
 public:
  // A failure is logged: the library works without a monitor.
  void PrepareMonitoringThread();
  void StopMonitoringThread() { m_Thread.Stop(); }

  void Begin(TMessageID id);
  void End();

  // Reports a message after one, two and three seconds, and then no more.
  void CheckOnce();

 private:
  void MonitoringThread();

  std::atomic<TMessageID> m_msgLastMessage = 0;
  std::atomic<std::int64_t> m_nLastMessageTime = 0;
  std::int64_t m_nCheckedMessageTime = 0;
  int m_nReportCount = 0;
  TThread m_Thread{"Velmar.Monitoring", [this] { MonitoringThread(); }};
};

}  // namespace velmar
