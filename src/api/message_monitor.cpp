#include "api/message_monitor.h"

#include <utility>

#include "core/guarded.h"
#include "core/messages.h"
#include "logging/log.h"
#include "platform/clock.h"

namespace velmar {

void TMessageMonitor::PrepareMonitoringThread() {
  Guarded([this] { m_Thread.Start(); },
          [](const std::string&) {
            AppendLogError("TConnectorThread.PrepareMonitoringThread: Could not create monitoring thread");
          });
}

void TMessageMonitor::Begin(TMessageID id) {
  m_nLastMessageTime = GetNanoTickCount();
  m_msgLastMessage = id;
}

void TMessageMonitor::End() {
  m_msgLastMessage = 0;
  m_nLastMessageTime = 0;
}

void TMessageMonitor::MonitoringThread() {
  GuardedLog("ConnectorMonitoring: Exceção não tratada no MonitoringThread. Error=", [this] {
    while (m_Thread.SleepUnlessTerminated(1000)) CheckOnce();
  });
}

void TMessageMonitor::CheckOnce() {
  constexpr int c_nMaxReports = 3;
  const TMessageID id = m_msgLastMessage;
  const std::int64_t start = m_nLastMessageTime;
  if (id == 0 || start == 0) return;
  if (std::exchange(m_nCheckedMessageTime, start) != start) m_nReportCount = 0;
  if (m_nReportCount >= c_nMaxReports || GetNanoTickCount() - start <= (m_nReportCount + 1) * NanosPerSecond) return;

  ++m_nReportCount;
  // No frames follow: taking another thread's stack needs a signal handler, and those are the host's.
  AppendLogVelmar("ConnectorMonitoring: No new messages after 1s, LastMessage={}. Stack Trace:\r\n",
                  GetWindowMessageName(id));
}

}  // namespace velmar
