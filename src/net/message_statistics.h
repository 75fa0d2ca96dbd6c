// The traffic counters of one connection, by message id. A processor owns them and uses them on its client thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "net/connection_log.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace velmar {

struct TTrafficCount {
  std::int64_t nMessages = 0;
  std::int64_t nBytes = 0;
};

// Counts twice over: since our last ImAlive, and since the last report, which follows the server's ImAlive.
class TReceiveStatistics {
 public:
  void AddBytes(std::size_t count);
  void AddMessage(std::uint8_t id, std::size_t size, std::int64_t nanoseconds);
  // Keeps the figures by message id.
  void ResetTotals();

  TTrafficCount TakeSinceAliveSent();
  std::string TakeReport(const std::function<std::string(std::uint8_t)>& messageName);

 private:
  struct THistogramEntry {
    std::int64_t nTime = 0;
    TTrafficCount Traffic;
  };

  TTrafficCount m_SinceAliveSent;
  TTrafficCount m_SinceReport;
  std::array<THistogramEntry, 256> m_arMessageTimeHistogram{};
};

class TSendStatistics {
 public:
  TSendStatistics(BrivantoServiceType service, TConnectionLog log) : m_nstService(service), m_Log(log) {}

  // A frame that found no connection. `status` is for the log.
  void AddFailure(TByteSpan frame, std::string_view status);
  // Every frame, with 0 bytes for one that was dropped. Heavy senders are reported once an hour.
  void AddFrame(TByteSpan frame, std::size_t bytesQueued);

 private:
  void ReportFailuresByID();
  void ReportHeavySenders();

  const BrivantoServiceType m_nstService;
  const TConnectionLog m_Log;

  std::int64_t m_nSendFailures = 0;
  std::array<std::int64_t, 256> m_arSendFailByMsgID{};
  TOncePerSecond m_FailureLine;

  bool m_bDoCountBytes = true;
  std::array<TTrafficCount, 256> m_arSent{};
  TStopwatch m_SinceSentBytesStat;
};

}  // namespace velmar
