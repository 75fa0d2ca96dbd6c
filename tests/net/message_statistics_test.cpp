#include <gmock/gmock.h>

#include "net/message_statistics.h"
#include "platform/format_settings.h"
#include "support/format_settings_scope.h"
#include "support/log_capture.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using enum TVelmarStatisticType;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::size_t c_nTenMiB = 10 * 1024 * 1024;

TBytes FrameOf(std::uint8_t id) { return {0x02, id, 0x03}; }

class SendStatistics : public testing::Test {
 protected:
  void Send(std::uint8_t id, std::size_t bytes, int times = 1) {
    for (int i = 0; i < times; ++i) m_Sent.AddFrame(FrameOf(id), bytes, GetNanoTickCount());
  }
  int Reports() const { return m_Log.Count("TCustomClientProcessor.SendMessageToSocket : MsgID="); }

  TTestClock m_Clock;
  TLogCapture m_Log;
  TSendStatistics m_Sent{BrivantoServiceType::nstKrovan, TConnectionLog(BrivantoServiceType::nstKrovan, 0)};
};

TEST_F(SendStatistics, OnlyHeavySendersAreReportedOnceAnHourAndTheCountsStartOver) {
  const TStatisticCapture statistics;
  Send(1, c_nTenMiB);      // heavy by its bytes
  Send(2, c_nTenMiB - 1);  // one byte short
  Send(3, 1, 100'001);     // heavy by its packets
  Send(4, 1, 99'999);      // with the one below, exactly as many packets as allowed
  m_Clock.Advance(1h - 1ns);
  Send(4, 1);
  EXPECT_EQ(Reports(), 0);

  m_Clock.Advance(1ns);
  Send(5, 0);
  EXPECT_THAT(statistics.Of(stBytesClient), ElementsAre("Krovan|1|10485760", "Krovan|3|100001"));
  EXPECT_THAT(statistics.Of(stPktsClient), ElementsAre("Krovan|1|1", "Krovan|3|100001"));
  EXPECT_EQ(Reports(), 2);
  EXPECT_TRUE(m_Log.Contains("SendMessageToSocket : MsgID=1 Bytes=10485760 Pkts=1"));
  EXPECT_TRUE(m_Log.Contains("SendMessageToSocket : MsgID=3 Bytes=100001 Pkts=100001"));

  // What was reported, and what was not, counts from zero again.
  Send(2, 1);
  m_Clock.Advance(1h);
  Send(5, 0);
  EXPECT_EQ(Reports(), 2);
}

// Each statistic that the report queues takes 3 ms of the driven clock.
void SlowStatistic(TVelmarStatisticType, std::string_view, std::string_view, std::string_view) noexcept {
  clock_control::Advance(3ms);
}

TEST_F(SendStatistics, AReportThatTakesOverFiveMillisecondsEndsTheCountingForGood) {
  const TStatisticCallback previous = DivertStatistics(&SlowStatistic);
  Send(1, c_nTenMiB);
  m_Clock.Advance(1h);
  Send(1, 0);
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(m_Log.Contains("SendMessageToSocket : TurnOffByteStats"));

  Send(1, c_nTenMiB);
  m_Clock.Advance(1h);
  Send(1, 0);
  DivertStatistics(previous);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(SendStatistics, AQuickReportKeepsCounting) {
  const TStatisticCapture statistics;
  for (int hour = 0; hour < 2; ++hour) {
    Send(1, c_nTenMiB);
    m_Clock.Advance(1h);
    Send(1, 0);
  }
  EXPECT_EQ(Reports(), 2);
  EXPECT_FALSE(m_Log.Contains("TurnOffByteStats"));
  EXPECT_THAT(statistics.Of(stBytesClient), ElementsAre("Krovan|1|10485760", "Krovan|1|10485760"));
}

TEST(SendFailures, ADroppedFrameIsCountedByItsIdAndAShortOneOnlyInTheTotal) {
  const TTestClock clock;
  const TLogCapture log;
  TSendStatistics sent(BrivantoServiceType::nstInfo, TConnectionLog(BrivantoServiceType::nstInfo, 0));
  sent.AddFailure(TBytes{0x02}, " SocketThread=nil Logged=False");
  sent.AddFailure(FrameOf(7), "");
  clock_control::Advance(1s);
  sent.AddFailure(FrameOf(7), "");
  EXPECT_THAT(log.Lines(),
              testing::Contains(testing::HasSubstr("Dropped Len=1 SocketThread=nil Logged=False Failures=1")));
  EXPECT_TRUE(log.Contains("Dropped Len=3 Failures=3"));
  EXPECT_TRUE(log.Contains("DroppedByMsgID MsgID=7:2"));
  EXPECT_FALSE(log.Contains("MsgID=2:"));
}

// A report keeps its figures and names by value: the line that the log writer builds from it later (the capture builds
// it only when it is read) has the text of the moment it was taken, in its place among the lines, though the counts
// went on and the name that it took has changed since.
TEST(ReceiveStatistics, AReportKeepsItsFiguresForTheLineThatTheWriterBuilds) {
  TLogCapture capture;
  const TConnectionLog log(BrivantoServiceType::nstKrovan, 0);
  TReceiveStatistics received;
  std::string name = "Nine";
  const auto names = [&](std::uint8_t id) { return id == 9 ? name : std::to_string(id); };
  log.Write("first");
  received.AddBytes(40);
  received.AddMessage(9, 30, 2'500'000);
  received.AddMessage(9, 10, 1'500'000);
  received.AddMessage(3, 7, 1'234'567'000);
  log.WriteFormat("Alive%s|", received.TakeReport(names));
  name = "changed";
  received.AddBytes(5);
  received.AddMessage(9, 5, 1'000);
  log("Next{}|", received.TakeReport(names));
  log.Write("last");

  const auto lines = capture.Take();
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_TRUE(lines[0].ends_with("first"));
  const std::string tag = lines[0].substr(0, lines[0].size() - 5);
  EXPECT_EQ(lines[1], tag + "Alive ProcessedMessages=3 ProcessedBytes=40\r\n3" + std::string(34, ' ') +
                          " : Total=1,234,567  (1     ) Avg=1,234,567 Bytes=7         \r\nNine" + std::string(31, ' ') +
                          " : Total=4,000      (2     ) Avg=2,000 Bytes=40        |");
  EXPECT_EQ(lines[2], tag + "Next ProcessedMessages=1 ProcessedBytes=5\r\nchanged" + std::string(28, ' ') +
                          " : Total=1          (1     ) Avg=1     Bytes=5         |");
  EXPECT_EQ(lines[3], tag + "last");
}

// The figures of each message's line, rounded half away from zero and grouped in threes by the settings' separator,
// then padded to their columns, which a longer text overflows; a name is padded by its characters. A time of 16
// whole digits or more in microseconds is written the same way too.
TEST(ReceiveStatistics, AReportShowsEachMessageRoundedGroupedAndPadded) {
  const auto line = [](std::string name, std::int64_t nanoseconds, std::int64_t messages, std::int64_t bytes) {
    const TTrafficReport report({messages, bytes}, {{std::move(name), nanoseconds, {messages, bytes}}});
    return report.Text();
  };
  const std::string head = " ProcessedMessages=";
  const auto expected = [&](std::string_view figures, std::string_view counts, std::string_view row) {
    return head + std::string(figures) + "\r\n" + std::string(counts) + std::string(row);
  };
  EXPECT_EQ(line("A", 2'500, 1, 7), expected("1 ProcessedBytes=7", "A" + std::string(34, ' '),
                                             " : Total=3          (1     ) Avg=3     Bytes=7         "));
  EXPECT_EQ(line("A", 1'499, 2, 7), expected("2 ProcessedBytes=7", "A" + std::string(34, ' '),
                                             " : Total=1          (2     ) Avg=1     Bytes=7         "));
  EXPECT_EQ(line("B", 999'500, 2, 0), expected("2 ProcessedBytes=0", "B" + std::string(34, ' '),
                                               " : Total=1,000      (2     ) Avg=500   Bytes=0         "));
  EXPECT_EQ(line("Zero", 0, 3, 12'345'678'901), expected("3 ProcessedBytes=12345678901", "Zero" + std::string(31, ' '),
                                                         " : Total=0          (3     ) Avg=0     Bytes=12345678901 "));
  EXPECT_EQ(line("Long", 1'234'567'890'123, 3, 1),
            expected("3 ProcessedBytes=1", "Long" + std::string(31, ' '),
                     " : Total=1,234,567,890 (3     ) Avg=411,522,630 Bytes=1         "));
  EXPECT_EQ(line("Huge", 5'000'000'000'000'000'000, 1'234'567, 1),
            expected("1234567 ProcessedBytes=1", "Huge" + std::string(31, ' '),
                     " : Total=5,000,000,000,000,000 (1234567) Avg=4,050,002,957 Bytes=1         "));
  EXPECT_EQ(line("Negócio", 1'000, 1, 1), expected("1 ProcessedBytes=1", "Negócio" + std::string(28, ' '),
                                                   " : Total=1          (1     ) Avg=1     Bytes=1         "));
  EXPECT_EQ(
      line(std::string(40, 'N'), 1'000, 1, 1),
      expected("1 ProcessedBytes=1", std::string(40, 'N'), " : Total=1          (1     ) Avg=1     Bytes=1         "));

  std::string dotted, ungrouped;
  {
    const TScopedFormatSettings settings([](TFormatSettings& dots) { dots.ThousandSeparator = '.'; });
    dotted = line("B", 1'234'567'500, 1, 0);
    settings.Set([](TFormatSettings& none) { none.ThousandSeparator = '\0'; });
    ungrouped = line("B", 1'234'567'500, 1, 0);
  }
  EXPECT_EQ(dotted, expected("1 ProcessedBytes=0", "B" + std::string(34, ' '),
                             " : Total=1.234.568  (1     ) Avg=1.234.568 Bytes=0         "));
  EXPECT_EQ(ungrouped, expected("1 ProcessedBytes=0", "B" + std::string(34, ' '),
                                " : Total=1234568    (1     ) Avg=1234568 Bytes=0         "));
}

}  // namespace
}  // namespace velmar::test
