#include <gmock/gmock.h>

#include "net/message_statistics.h"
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

}  // namespace
}  // namespace velmar::test
