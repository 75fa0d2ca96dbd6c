// The traffic counters of one connection, by message id. A processor owns them and uses them on its client thread.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/connection_log.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace velmar {

struct TTrafficCount {
  std::int64_t nMessages = 0;
  std::int64_t nBytes = 0;
};

// The figures of one report of what a connection received, by message id, held by value so that a log line can keep
// them until its writer makes their text, which is the same as the one made at the report.
class TTrafficReport {
 public:
  using TLogByValue = void;
  using TLogPlainText = void;  // its formatter writes its text as a string

  struct TMessageLine {
    std::string strName;
    std::int64_t nTime = 0;  // nanoseconds spent on the messages of this id
    TTrafficCount Traffic;
  };

  TTrafficReport(TTrafficCount total, std::vector<TMessageLine> lines) : m_Total(total), m_lstLines(std::move(lines)) {}

  // " ProcessedMessages=… ProcessedBytes=…", then a line for each message id that came, in the order of the ids.
  std::string Text() const;

 private:
  TTrafficCount m_Total;
  std::vector<TMessageLine> m_lstLines;
};

// Counts twice over: since our last ImAlive, and since the last report, which follows the server's ImAlive.
class TReceiveStatistics {
 public:
  void AddBytes(std::size_t count);
  // In line: the processor counts every frame that it handles.
  void AddMessage(std::uint8_t id, std::size_t size, std::int64_t nanoseconds) {
    ++m_SinceAliveSent.nMessages;
    ++m_SinceReport.nMessages;
    auto& entry = m_arMessageTimeHistogram[id];
    entry.nTime += nanoseconds;
    ++entry.Traffic.nMessages;
    entry.Traffic.nBytes += static_cast<std::int64_t>(size);
  }
  // Keeps the figures by message id.
  void ResetTotals();

  TTrafficCount TakeSinceAliveSent();
  TTrafficReport TakeReport(const std::function<std::string(std::uint8_t)>& messageName);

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
  // Every frame, with 0 bytes for one that was dropped, and GetNanoTickCount at its send. Heavy senders are reported
  // once an hour.
  void AddFrame(TByteSpan frame, std::size_t bytesQueued, std::int64_t now);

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
  std::int64_t m_nLastSentBytesStat = GetNanoTickCount();
};

}  // namespace velmar

template <>
struct fmt::formatter<velmar::TTrafficReport> : fmt::formatter<std::string_view> {
  auto format(const velmar::TTrafficReport& report, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(report.Text(), context);
  }
};
