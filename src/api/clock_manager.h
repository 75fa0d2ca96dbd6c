// Receives the server's clock and time zone from the market-data connection, and checks the library's load at each
// tick. It lives on the connector thread and the start-up sequencer owns it. Posted to g_ClockManagerHandle:
//
//   WM_CLOCK             TServerTimeMarker
//   WM_TIMEZONE_SERVER   std::int32_t, in minutes; passed on like that to the calculation thread
#pragma once

#include <cstdint>

#include "core/mailboxes.h"

namespace velmar {

class TThread;
class TServerTimeMarker;

class TClockManager {
 public:
  // `connector` is the thread whose load is logged. It must outlive the manager.
  explicit TClockManager(const TThread& connector);

 private:
  struct TCpuReading {
    std::int64_t nThreadNanos;
    std::int64_t nClockNanos;
    std::int64_t nCpuCycles;
  };

  void ProcessMessage(TMessage& message);
  void HandleClock(const TServerTimeMarker& marker);
  void HandleTimeZoneServer(std::int32_t zone);
  TCpuReading ReadCpu() const;
  void LogCpuUsage();
  void VerifyLoopThreads();

  const TThread& m_Connector;
  TCpuReading m_LastReading = ReadCpu();
  TMessageID m_nLastMsgCalc = 0;  // the stuck message that was reported last
  TPublishedWindow m_Window;
};

// Null except between the two calls below.
inline constinit TClockManager* g_ClockManager = nullptr;

// Does nothing when it exists. A failure is reported and leaves none.
void CreateClockManager(const TThread& connector);
void DestroyClockManager();

}  // namespace velmar
