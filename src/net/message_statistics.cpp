#include "net/message_statistics.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "logging/usage_statistics.h"
#include "platform/encodings.h"
#include "platform/format_settings.h"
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

namespace {

// Appends `field`, then blanks up to `width` characters, as a left-aligned field of Format pads it.
void AppendLeftAligned(fmt::memory_buffer& text, std::string_view field, std::size_t width, bool ascii) {
  text.append(field);
  const std::size_t length = ascii ? field.size() : Utf16Length(field);
  constexpr std::string_view c_strBlanks = "                                   ";
  for (std::size_t missing = width - std::min(width, length); missing > 0;) {
    const std::size_t count = std::min(missing, c_strBlanks.size());
    text.append(c_strBlanks.substr(0, count));
    missing -= count;
  }
}

// What FloatToStrF writes of a value in the number form with no decimals: the value rounded half away from zero, its
// digits grouped in threes. A double that is not negative and has fewer than 16 whole digits, as every time and mean
// of a report has, is close enough to its 18 significant digits that their rounding crosses no half, so that it is
// rounded once here; any other value takes FloatToStrF itself.
void AppendWholeNumber(fmt::memory_buffer& text, double value, std::size_t width, const TFormatSettings& settings) {
  constexpr double c_dMaxShort = 1e15;
  if (!(value >= 0 && value < c_dMaxShort)) {
    const std::string formed = FloatToStrF(value, TFloatFormat::ffNumber, 18, 0, settings);
    AppendLeftAligned(text, formed, width, IsAscii(formed));
    return;
  }
  const fmt::format_int digits(static_cast<std::uint64_t>(std::round(value)));
  const std::string_view whole(digits.data(), digits.size());
  const char separator = settings.ThousandSeparator;
  std::array<char, 32> grouped;
  std::size_t size = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    grouped[size++] = whole[i];
    const std::size_t remaining = whole.size() - i - 1;
    if (separator && remaining > 0 && remaining % 3 == 0) grouped[size++] = separator;
  }
  AppendLeftAligned(text, {grouped.data(), size}, width, static_cast<unsigned char>(separator) < 0x80);
}

void AppendInteger(fmt::memory_buffer& text, std::int64_t value, std::size_t width) {
  const fmt::format_int digits(value);
  AppendLeftAligned(text, {digits.data(), digits.size()}, width, true);
}

}  // namespace

// Each message's line reads as Format's "\r\n%-35s : Total=%-10.0n (%-6d) Avg=%-5.0n Bytes=%-9d " of its name, time
// in microseconds, count, mean time and bytes, with the process's settings.
std::string TTrafficReport::Text() const {
  fmt::memory_buffer text;
  fmt::format_to(fmt::appender(text), FMT_COMPILE(" ProcessedMessages={} ProcessedBytes={}"), m_Total.nMessages,
                 m_Total.nBytes);
  const TFormatSettings& settings = FormatSettings();
  for (const auto& [name, time, traffic] : m_lstLines) {
    const double microseconds = static_cast<double>(time) / NanosPerMicro;
    text.append(std::string_view("\r\n"));
    AppendLeftAligned(text, name, 35, IsAscii(name));
    text.append(std::string_view(" : Total="));
    AppendWholeNumber(text, microseconds, 10, settings);
    text.append(std::string_view(" ("));
    AppendInteger(text, traffic.nMessages, 6);
    text.append(std::string_view(") Avg="));
    AppendWholeNumber(text, microseconds / static_cast<double>(traffic.nMessages), 5, settings);
    text.append(std::string_view(" Bytes="));
    AppendInteger(text, traffic.nBytes, 9);
    text.push_back(' ');
  }
  return fmt::to_string(text);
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
