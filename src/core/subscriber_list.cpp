/*
 * Builds the log entries that ForEachSubscriber asks for: a slow call, a slow whole walk and a
 * listener that threw. The two timing functions share one threshold and drop what lies below it.
 */
#include "core/subscriber_list.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "logging/silent_error.h"

namespace velmar {
namespace {

// In nanoseconds, like the durations compared with it. Exactly 30 ms is already logged.
constexpr std::int64_t SlowNotification = 30 * NanosPerMilli;

std::string WalkText(std::string_view function, std::string_view field, const auto& value) {
  return fmt::format("TListSubscriber.ForEachSubscriber: [{}] | {}={}", function, field, value);
}

}  // namespace

void detail::LogIfSlowSubscriber(std::string_view function, std::string_view name, std::int64_t duration) {
  if (duration < SlowNotification) return;
  AppendLogPerformance(WalkText(function, "Name", name), PerformanceLogType::pltVelmar, duration);
}

void detail::LogIfSlowWalk(std::string_view function, int count, std::int64_t duration) {
  if (duration < SlowNotification) return;
  AppendLogPerformance(WalkText(function, "TotalItens", count), PerformanceLogType::pltVelmar, duration);
}

void detail::ReportFailedSubscriber(std::string_view function, std::string_view name) {
  // CurrentExceptionMessage needs the exception still being handled, so this must run inside the
  // catch block.
  TExceptionObject::SilentException(nullptr,
                                    WalkText(function, "Name", name) + " | ERROR=" + CurrentExceptionMessage());
}

}  // namespace velmar
