/*
 * Turns the time a class spent on one message into a log line and a usage statistic, from one
 * second up.
 */
#include "calc/calc_log.h"

#include <fmt/format.h>

#include "core/messages.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace velmar {

void ReportIfSlowCalcMessage(std::string_view strClass, TMessageID id, std::int64_t ns) {
  if (ns < NanosPerSecond) return;
  const std::string name = GetWindowMessageName(id);
  LogCalcPerformance(fmt::format("{}.ProcessMessage({}): ", strClass, name), ns);
  // The highest limit reached wins: 7 s counts as 5sec, and exactly 10 s as 10sec.
  const char* bucket = ns >= 10 * NanosPerSecond ? "10sec" : ns >= 5 * NanosPerSecond ? "5sec" : "1sec";
  SendStatistic(TVelmarStatisticType::stDelayCalc, name, Format("%.2n", static_cast<double>(ns) / NanosPerSecond),
                bucket);
}

}  // namespace velmar
