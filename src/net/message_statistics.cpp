#include "net/message_statistics.h"

#include <fmt/format.h>

#include <utility>

#include "logging/usage_statistics.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSentReportInterval = 3600 * NanosPerSecond;
constexpr std::int64_t c_nHeavyBytes = 10 * 1024 * 1024;
constexpr std::int64_t c_nHeavyPackets = 100'000;
constexpr std::int64_t c_nMaxCountingTime = 5 * NanosPerMilli;

}  // namespace

void TReceiveStatistics::AddBytes(std::size_t count) {
  m_SinceAliveSent.nBytes += count;
  m_SinceReport.nBytes += count;
}

void TReceiveStatistics::AddMessage(std::uint8_t id, std::size_t size, std::int64_t nanoseconds) {
  ++m_SinceAliveSent.nMessages;
  ++m_SinceReport.nMessages;
  auto& entry = m_arMessageTimeHistogram[id];
  entry.nTime += nanoseconds;
  ++entry.Traffic.nMessages;
  entry.Traffic.nBytes += size;
}

void TReceiveStatistics::ResetTotals() { m_SinceAliveSent = m_SinceReport = {}; }

TTrafficCount TReceiveStatistics::TakeSinceAliveSent() { return std::exchange(m_SinceAliveSent, {}); }

TTrafficReport TReceiveStatistics::TakeReport(const std::function<std::string(std::uint8_t)>& messageName) {
  std::vector<TTrafficReport::TMessageLine> lines;
  for (std::size_t id = 0; id < m_arMessageTimeHistogram.size(); ++id) {
    const auto [time, traffic] = std::exchange(m_arMessageTimeHistogram[id], {});
    if (traffic.nMessages != 0) lines.push_back({messageName(static_cast<std::uint8_t>(id)), time, traffic});
  }
  return {std::exchange(m_SinceReport, {}), std::move(lines)};
}

std::string TTrafficReport::Text() const {
  auto text = fmt::format(" ProcessedMessages={} ProcessedBytes={}", m_Total.nMessages, m_Total.nBytes);
  for (const auto& [name, time, traffic] : m_lstLines) {
    const double microseconds = static_cast<double>(time) / NanosPerMicro;
    text += Format("\r\n%-35s : Total=%-10.0n (%-6d) Avg=%-5.0n Bytes=%-9d ", name, microseconds, traffic.nMessages,
                   microseconds / traffic.nMessages, traffic.nBytes);
  }
  return text;
}

void TSendStatistics::AddFailure(TByteSpan frame, std::string_view status) {
  ++m_nSendFailures;
  if (frame.size() >= 2) ++m_arSendFailByMsgID[frame[1]];
  if (!m_FailureLine.Allow()) return;
  m_Log("TCustomClientProcessor.SendMessageToSocket: Dropped Len={}{} Failures={}", frame.size(), status,
        m_nSendFailures);
  ReportFailuresByID();
}

void TSendStatistics::ReportFailuresByID() {
  std::string list;
  for (std::size_t id = 0; id < m_arSendFailByMsgID.size(); ++id) {
    if (const auto count = std::exchange(m_arSendFailByMsgID[id], 0)) list += fmt::format(" MsgID={}:{}", id, count);
  }
  if (!list.empty()) m_Log("TCustomClientProcessor.SendMessageToSocket: DroppedByMsgID {}", TrimView(list));
}

void TSendStatistics::AddFrame(TByteSpan frame, std::size_t bytesQueued, std::int64_t now) {
  if (!m_bDoCountBytes || frame.size() < 2) return;
  auto& sent = m_arSent[frame[1]];
  sent.nBytes += bytesQueued;
  ++sent.nMessages;
  if (now - m_nLastSentBytesStat < c_nSentReportInterval) return;

  m_nLastSentBytesStat = now;
  ReportHeavySenders();
  // Orders go out on this path, so statistics that hold it up are given up for good.
  if (const auto spent = GetNanoTickCount() - now; spent > c_nMaxCountingTime) {
    m_Log.Performance("TCustomClientProcessor.SendMessageToSocket : TurnOffByteStats ", spent);
    m_bDoCountBytes = false;
  }
}

void TSendStatistics::ReportHeavySenders() {
  const auto service = ServerTypeToStr(m_nstService);
  for (std::size_t id = 0; id < m_arSent.size(); ++id) {
    const auto [packets, bytes] = std::exchange(m_arSent[id], {});
    if (bytes == 0 || (bytes < c_nHeavyBytes && packets <= c_nHeavyPackets)) continue;
    SendStatistic(TVelmarStatisticType::stBytesClient, service, std::to_string(id), std::to_string(bytes));
    SendStatistic(TVelmarStatisticType::stPktsClient, service, std::to_string(id), std::to_string(packets));
    m_Log.Performance(
        fmt::format("TCustomClientProcessor.SendMessageToSocket : MsgID={} Bytes={} Pkts={}", id, bytes, packets), 0);
  }
}

}  // namespace velmar
