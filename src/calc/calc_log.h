// The timing lines that the classes of the calculation thread share.
#pragma once

#include <cstdint>
#include <string_view>

#include "logging/log.h"
#include "platform/message.h"

namespace velmar {

// A duration of 0 writes the text alone.
inline void LogCalcPerformance(std::string_view text, std::int64_t ns = 0) {
  AppendLogPerformance(text, PerformanceLogType::pltCalc, ns);
}

// Logs a message that took its class a second or more, and counts it in the usage statistics.
void ReportIfSlowCalcMessage(std::string_view strClass, TMessageID id, std::int64_t ns);

}  // namespace velmar
