#include "logging/activity_logger.h"

#include <gmock/gmock.h>

#include "platform/text.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class ActivityLogger : public testing::Test {
 protected:
  void Handle(TMessageID id, std::chrono::milliseconds duration, std::chrono::milliseconds waited = {}) {
    const std::int64_t now = GetNanoTickCount();
    m_Logger->OnApplicationMessage(TActivityMessage(id, now - waited.count() * NanosPerMilli), now);
    m_Clock.Advance(duration);
  }

  void Idle(std::chrono::milliseconds duration = {}) {
    m_Logger->OnApplicationIdle(GetNanoTickCount());
    m_Clock.Advance(duration);
  }

  test::TTestClock m_Clock;
  TLogCapture m_Log;
  TStatisticCapture m_Statistics;
  std::unique_ptr<TActivityLogger> m_Logger = std::make_unique<TActivityLogger>(PerformanceLogType::pltZephel, 2);
};

TEST_F(ActivityLogger, ASlowMessageGetsALineAndIdlenessDoesNot) {
  Handle(WM_TINY_BOOK, 499ms);
  Handle(WM_BOOK_UPDATE, 600ms);
  Idle(2s);
  m_Logger->OnApplicationMessage(TActivityMessage(WM_SYSCOMMAND, 0, 0xF060), GetNanoTickCount());
  m_Clock.Advance(600ms);
  Idle();
  EXPECT_THAT(m_Log.Lines(),
              ElementsAre(AllOf(HasSubstr("MessageActivity: WM_BOOK_UPDATE [0, 0]"), HasSubstr("600,000"),
                                HasSubstr("(EXCEEDED)")),
                          AllOf(HasSubstr("MessageActivity: WM_SYSCOMMAND (SC_CLOSE) "), Not(HasSubstr("EXCEEDED")))));
}

TEST_F(ActivityLogger, TheSummarySharesOutThePeriodWithoutCountingNestedTimeTwice) {
  Handle(WM_TIMER, 100ms);
  m_Logger->MessagePushClock(TActivityMessage(WM_TINY_BOOK));
  m_Clock.Advance(300ms);
  m_Logger->MessagePopClock();
  Handle(5000, 100ms);
  for (int i = 0; i < 200; ++i) Handle(WM_QUOTE_SIGNAL, 1ms);
  Idle(9s);
  m_Logger->MessagePopClock();
  m_Clock.Advance(300ms);
  Handle(WM_TIMER, 0ms);
  EXPECT_THAT(m_Log.Lines(),
              ElementsAre(HasSubstr(
                  "MessageActivity: Velmar=5.00% (201) | System=2.00% (2) | Idle=90.00% (1) | Other=(3.00%) | "
                  "Elapsed=10,000,000 (203) | Timer=100,000 (1)\r\n"
                  "WM_QUOTE_SIGNAL: Total=200,000 (200) Frac=2.00% Avg=1,000 LastAvg=1,000 HighCountOccurrences=1")));

  Idle(30min);
  Handle(WM_TIMER, 0ms);
  EXPECT_THAT(m_Log.Lines().back(),
              AllOf(HasSubstr("LongTermMessageActivity: Velmar=500,000 (201) | System=200,000 (3) | "
                              "Idle=1,809,000,000 (2) | Other=300,000 | Elapsed=1,810,000,000 (204)"),
                    HasSubstr("Frac=99.94%\r\nWM_TINY_BOOK: Total=300,000 (1) Frac=0.02%\r\nWM_QUOTE_SIGNAL"),
                    HasSubstr("\r\nWM_UNKNOWN: Total=100,000 (1)")));
}

// A period's summary names the ids that stood out in the order of the ids, whatever the order in which they came, and
// the next period starts from nothing: what the first had is neither counted nor named again.
TEST_F(ActivityLogger, APeriodNamesItsIdsInTheirOrderAndTheNextStartsAfresh) {
  for (int i = 0; i < 200; ++i) Handle(WM_BOOK_UPDATE, 1ms);
  for (int i = 0; i < 200; ++i) Handle(WM_QUOTE_SIGNAL, 1ms);
  Idle(10s);
  Handle(WM_TIMER, 0ms);
  for (int i = 0; i < 200; ++i) Handle(WM_QUOTE_SIGNAL, 1ms);
  Idle(10s);
  Handle(WM_TIMER, 0ms);

  const std::vector<std::string> lines = m_Log.Lines();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_THAT(lines[0], HasSubstr("% (400) | System="));
  const std::size_t quotes = lines[0].find("\r\nWM_QUOTE_SIGNAL: Total=200,000 (200)");
  const std::size_t books = lines[0].find("\r\nWM_BOOK_UPDATE: Total=200,000 (200)");
  ASSERT_NE(quotes, std::string::npos) << lines[0];
  ASSERT_NE(books, std::string::npos) << lines[0];
  EXPECT_LT(quotes, books) << "WM_QUOTE_SIGNAL is 1129, WM_BOOK_UPDATE 1136";
  EXPECT_THAT(lines[1], AllOf(HasSubstr("% (200) | System="), HasSubstr("\r\nWM_QUOTE_SIGNAL: Total=200,000 (200)"),
                              Not(HasSubstr("WM_BOOK_UPDATE"))));
}

TEST_F(ActivityLogger, TheTenthOverrunSendsOneStatistic) {
  for (int period = 0; period <= 11; ++period) {
    Handle(WM_BOOK_UPDATE, 8004ms);
    Idle(2s);
    EXPECT_EQ(m_Log.Count("\r\nWM_BOOK_UPDATE: Total=8,004,000 (1)"), period);
    EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stMessageTime).size(), period < 10 ? 0U : 1U);
  }
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stMessageTime), ElementsAre("WM_BOOK_UPDATE|8000|1"));
}

TEST_F(ActivityLogger, AQueueDelayIsReportedWhenTheStackIsEmptyAndOnceInTenSeconds) {
  Idle(10s);
  Handle(WM_TIMER, 10ms);
  m_Logger->MessagePushClock(TActivityMessage(WM_TINY_BOOK, GetNanoTickCount() - 2 * NanosPerSecond));
  m_Clock.Advance(20ms);
  m_Logger->MessagePopClock();
  EXPECT_FALSE(m_Log.Contains("MessageQueueDelay"));
  m_Clock.Advance(30ms);
  Handle(WM_BOOK_UPDATE, 1ms, 3s);
  Idle();
  EXPECT_EQ(m_Log.Count("MessageQueueDelay"), 1);
  EXPECT_TRUE(
      m_Log.Contains("Zephel - MessageQueueDelay: WM_TINY_BOOK | SincePosted=2,050,000 TimeInQueue=2,000,000 "
                     "SinceStarted=50,000 TimeTaken=20,000 SinceEnded=30,000"))
      << m_Log.Text();
}

// Makes each line of the log take `cost` of the clock's time, and passes it on.
class TSlowLog : private ILogSink {
 public:
  explicit TSlowLog(std::chrono::nanoseconds cost) : m_Cost(cost), m_pNext(SetLogSink(TLogFile::lfDesktop, this)) {}
  ~TSlowLog() override { SetLogSink(TLogFile::lfDesktop, m_pNext); }
  TSlowLog(const TSlowLog&) = delete;
  TSlowLog& operator=(const TSlowLog&) = delete;

 private:
  void WriteMsg(std::string strMessage) override {
    clock_control::Advance(m_Cost);
    m_pNext->WriteMsg(std::move(strMessage));
  }
  void WriteText(std::unique_ptr<TLogText> text) override {
    clock_control::Advance(m_Cost);
    m_pNext->WriteText(std::move(text));
  }
  void WriteCallText(const TCallLogText& text) override {
    clock_control::Advance(m_Cost);
    m_pNext->WriteCallText(text);
  }
  void WriteMadeText(const TLineMaker& maker) override {
    clock_control::Advance(m_Cost);
    m_pNext->WriteMadeText(maker);
  }

  std::chrono::nanoseconds m_Cost;
  ILogSink* m_pNext;
};

// The block of a message starts when the lines that the last block's end wrote, a slow message's or a summary, have
// been written, and not when that block ended: their time is neither block's.
TEST_F(ActivityLogger, TheTimeOfWritingALineBelongsToNoBlock) {
  const TSlowLog slowLog(700ms);
  Handle(WM_BOOK_UPDATE, 600ms);
  Handle(WM_TINY_BOOK, 0ms);
  Idle(10s);
  Handle(WM_TIMER, 0ms);
  Handle(WM_QUOTE_SIGNAL, 0ms);
  Idle();
  EXPECT_EQ(m_Log.Count("MessageActivity: WM_BOOK_UPDATE"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("MessageActivity: Velmar="), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("MessageActivity: WM_"), 1) << m_Log.Text();
}

// A message's block starts at the reading of the clock that it is given, the loop's as it took the message, which
// ends the block before; the message is timed from the reading that it gives back, which is read anew after a line
// that the block before wrote at its end.
TEST_F(ActivityLogger, ABlockStartsAtTheReadingThatItIsGiven) {
  m_Logger->OnApplicationMessage(TActivityMessage(WM_BOOK_UPDATE), GetNanoTickCount());
  m_Clock.Advance(600ms);
  // Taken 200 ms ago, so the block before lasted 400 ms, which is not slow.
  const std::int64_t taken = GetNanoTickCount() - 200 * NanosPerMilli;
  EXPECT_EQ(m_Logger->OnApplicationMessage(TActivityMessage(WM_TINY_BOOK), taken), taken);
  EXPECT_EQ(m_Log.Count("MessageActivity: "), 0) << m_Log.Text();

  m_Clock.Advance(400ms);
  const TSlowLog slowLog(700ms);
  const std::int64_t now = GetNanoTickCount();
  EXPECT_EQ(m_Logger->OnApplicationMessage(TActivityMessage(WM_TIMER), now), now + 700 * NanosPerMilli);
  EXPECT_THAT(m_Log.Lines(),
              ElementsAre(AllOf(HasSubstr("MessageActivity: WM_TINY_BOOK [0, 0]"), HasSubstr("600,000"))));

  // Idleness too starts at the reading that it is given, the loop's as it found its queue empty: the message before
  // it lasted 400 ms of the 600.
  m_Clock.Advance(600ms);
  m_Logger->OnApplicationIdle(GetNanoTickCount() - 200 * NanosPerMilli);
  EXPECT_EQ(m_Log.Count("MessageActivity: WM_TIMER"), 0) << m_Log.Text();
}

TEST_F(ActivityLogger, IgnoresOtherThreadsAndSurvivesAnyNesting) {
  test::TLoopThread().Run([&] { Handle(WM_TINY_BOOK, 1s); });
  Idle();
  for (int i = 0; i < 2000; ++i) m_Logger->MessagePushClock(TActivityMessage(-7));
  for (int i = 0; i < 2100; ++i) m_Logger->MessagePopClock();
  EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(ActivityLogger, TheBufferKeepsTheLastTenLines) {
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 5, 10, 20, 30, 40));
  for (int i = 1; i <= 12; ++i) m_Logger->LogString(std::to_string(i));
  const auto lines = Split(m_Logger->GetBuffer(), "\r\n");
  ASSERT_EQ(lines.size(), 10U);
  EXPECT_EQ(lines.front(), "[05/03/2024 10:20:30:040] 3");
  m_Logger->ClearBuffer();
  EXPECT_EQ(m_Logger->GetBuffer(), "");
}

}  // namespace
}  // namespace velmar
