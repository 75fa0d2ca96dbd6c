/*
 * Turns the time one window message took into a performance log line and, for slow ones, a usage
 * statistic.
 */
#include "routing/manager/routing_message_timing.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "core/message_names.h"
#include "logging/log.h"
#include "logging/performance_log.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace velmar {

void ReportRoutingMessageTime(TMessageID id, std::int64_t nElapsed, std::int64_t nInsideModal,
                              std::int64_t nThreshold) {
  // The threshold is compared with the whole elapsed time, confirmations included.
  if (nElapsed < nThreshold) return;
  // Most messages have a name, which the line takes as it is.
  std::string number;
  std::string_view name = WindowMessageName(id);
  // The view points into `number`, which is declared outside the condition so that it lives until
  // the last use of `name`.
  if (name.empty()) name = number = std::to_string(id);
  if (nInsideModal > 0) {
    AppendLogPerformance({PerformanceLogType::pltRoteamento, nElapsed - nInsideModal},
                         "TRoteamentoManager.ProcessMessage : Message={} TimeInsideModal={}", name,
                         MicrosecondsToLogText(nInsideModal));
  } else {
    AppendLogPerformance({PerformanceLogType::pltRoteamento, nElapsed},
                         "TRoteamentoManager.ProcessMessage : Message={}", name);
  }

  const std::int64_t net = nElapsed - nInsideModal;
  if (net < NanosPerSecond) return;
  // Picks the highest bound reached: 12 s elapsed with 4 s inside confirmations is 8 s net, so
  // "5sec".
  const char* bucket = net >= 10 * NanosPerSecond ? "10sec" : net >= 5 * NanosPerSecond ? "5sec" : "1sec";
  SendStatistic(TVelmarStatisticType::stDelayTrade, name,
                FormatFloat("0.00", static_cast<double>(net) / NanosPerSecond), bucket);
}

}  // namespace velmar
