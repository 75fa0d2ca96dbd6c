// The servers' wall clock, three hours behind UTC, and the two forms in which it travels.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace velmar::sandbox {

using TServerTime = std::chrono::local_time<std::chrono::milliseconds>;

inline constexpr std::chrono::minutes kServerUtcOffset{-180};

TServerTime MakeTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0,
                     int millisecond = 0);
TServerTime StartOfDay(TServerTime time);

// Days since 30 December 1899, the fraction being the time of day.
double ToDateTime(TServerTime time);
// Values that are no date give the first or the last day that can be told.
TServerTime FromDateTime(double days);
// The decimal digits DDMMYYYYhhmmsszzz.
std::int64_t ToDateCode(TServerTime time);

// Runs at the speed of the real clock, or stands still at its start for a test that holds the client's clock too.
class TServerClock {
 public:
  // Without a start it tells the real time.
  explicit TServerClock(std::optional<TServerTime> start = std::nullopt, bool bStandsStill = false);

  TServerTime Now() const;

 private:
  std::chrono::milliseconds m_Shift{};
  std::optional<TServerTime> m_Still;
};

}  // namespace velmar::sandbox
