#include "sandbox/server_time.h"

#include <algorithm>
#include <cmath>

namespace velmar::sandbox {
namespace {

namespace chrono = std::chrono;

constexpr chrono::local_days kDayZero{chrono::year(1899) / 12 / 30};
constexpr double kMillisecondsPerDay = 86'400'000;
constexpr double kLastDay = 2'958'465;  // 31 December 9999

}  // namespace

TServerTime MakeTime(int year, unsigned month, unsigned day, int hour, int minute, int second, int millisecond) {
  return chrono::local_days(chrono::year(year) / chrono::month(month) / chrono::day(day)) + chrono::hours(hour) +
         chrono::minutes(minute) + chrono::seconds(second) + chrono::milliseconds(millisecond);
}

TServerTime StartOfDay(TServerTime time) { return chrono::floor<chrono::days>(time); }

double ToDateTime(TServerTime time) { return static_cast<double>((time - kDayZero).count()) / kMillisecondsPerDay; }

TServerTime FromDateTime(double days) {
  const double bounded = std::isnan(days) ? 0 : std::clamp(days, 0.0, kLastDay);
  return kDayZero + chrono::milliseconds(std::llround(bounded * kMillisecondsPerDay));
}

std::int64_t ToDateCode(TServerTime time) {
  const chrono::year_month_day date(chrono::floor<chrono::days>(time));
  const chrono::hh_mm_ss clock(time - StartOfDay(time));
  const std::int64_t day = unsigned(date.day()) * 1'000'000 + unsigned(date.month()) * 10'000 + int(date.year());
  return day * 1'000'000'000 + clock.hours().count() * 10'000'000 + clock.minutes().count() * 100'000 +
         clock.seconds().count() * 1'000 + clock.subseconds().count();
}

TServerClock::TServerClock(std::optional<TServerTime> start, bool bStandsStill) {
  if (start) m_Shift = *start - Now();
  if (start && bStandsStill) m_Still = start;
}

TServerTime TServerClock::Now() const {
  if (m_Still) return *m_Still;
  const auto utc = chrono::floor<chrono::milliseconds>(chrono::system_clock::now().time_since_epoch());
  return TServerTime(utc + kServerUtcOffset + m_Shift);
}

}  // namespace velmar::sandbox
