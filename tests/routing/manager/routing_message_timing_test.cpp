/*
 * Hands ReportRoutingMessageTime one message at a time with chosen durations in nanoseconds, and
 * compares the log line and the stDelayTrade statistic that come out. A log line depends on the
 * threshold passed in; the statistic needs a full second left after the modal time is taken off.
 */
#include "routing/manager/routing_message_timing.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "platform/clock.h"
#include "support/log_capture.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

constexpr std::int64_t c_nMilli = NanosPerMilli;

TEST(RoutingMessageTiming, SlowMessagesAreLoggedAndLongOnesCounted) {
  // 1,500 ms with 700 ms modal leaves 800 ms, under a second, so it is logged but not counted.
  // 7,000 ms less 1,500 ms gives 5.50 under 5sec, the highest of the 1, 5 and 10 second steps
  // reached. The logged modal time is in microseconds, so 700 ms reads 700,000.
  const struct {
    const char* name;
    std::int64_t nElapsed;
    std::int64_t nModal;
    std::int64_t nThreshold;
    const char* logged;  // none when nothing is logged
    const char* counted;
  } cases[] = {
      {"fast", c_nMilli - 1, 0, c_nMilli, nullptr, nullptr},
      {"two milliseconds", 2 * c_nMilli, 0, c_nMilli, "Message=WM_KROVAN_ALIVE", nullptr},
      {"below the financial threshold", 2 * c_nMilli, 0, 50 * c_nMilli, nullptr, nullptr},
      {"six seconds", 6'000 * c_nMilli, 0, c_nMilli, "Message=WM_KROVAN_ALIVE", "WM_KROVAN_ALIVE|6.00|5sec"},
      {"just one second", 1'000 * c_nMilli, 0, c_nMilli, "Message=WM_KROVAN_ALIVE", "WM_KROVAN_ALIVE|1.00|1sec"},
      {"twelve seconds", 12'345 * c_nMilli, 0, c_nMilli, "Message=WM_KROVAN_ALIVE", "WM_KROVAN_ALIVE|12.35|10sec"},
      {"mostly in a dialog", 1'500 * c_nMilli, 700 * c_nMilli, c_nMilli,
       "Message=WM_KROVAN_ALIVE TimeInsideModal=700,000", nullptr},
      {"long beside a dialog", 7'000 * c_nMilli, 1'500 * c_nMilli, c_nMilli,
       "Message=WM_KROVAN_ALIVE TimeInsideModal=1,500,000", "WM_KROVAN_ALIVE|5.50|5sec"},
  };
  for (const auto& c : cases) {
    // Fresh captures per row keep an earlier row's line out of these counts.
    TLogCapture log;
    TStatisticCapture statistics;
    ReportRoutingMessageTime(WM_KROVAN_ALIVE, c.nElapsed, c.nModal, c.nThreshold);
    const auto lines = log.Lines();
    if (c.logged) {
      ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << log.Text();
      EXPECT_NE(lines[0].find(std::string("TRoteamentoManager.ProcessMessage : ") + c.logged), std::string::npos)
          << c.name << ": " << lines[0];
    } else {
      EXPECT_TRUE(lines.empty()) << c.name << "\n" << log.Text();
    }
    const auto sent = statistics.Of(TVelmarStatisticType::stDelayTrade);
    EXPECT_EQ(sent, c.counted ? std::vector<std::string>{c.counted} : std::vector<std::string>{}) << c.name;
  }
}

}  // namespace
}  // namespace velmar::test
