/*
 * Converts date-times to and from calendar fields, ISO weeks, Unix time and milliseconds, and
 * shifts and compares them. A date-time is a floating-point count of days from 30 December 1899
 * whose fraction is the time of day. Before day 0 that fraction still counts forward from
 * midnight, so -1.25 is 06:00 on day -1 and plain arithmetic on the raw values goes wrong there.
 * Most functions therefore split a value into a day and whole milliseconds with ToTimeStamp, work
 * on integers, and join the result with FromTimeStamp. The Try functions return an empty optional
 * for invalid fields, where their counterparts throw EConvertError.
 */
#include "platform/date_time.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "platform/exceptions.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

namespace chrono = std::chrono;

constexpr std::int64_t c_MSecsPerSecond = 1'000;
constexpr std::int64_t c_MSecsPerMinute = 60'000;
constexpr std::int64_t c_MSecsPerHour = 3'600'000;
constexpr std::int64_t c_MSecsPerDay = MSecsPerDay;
// An average year of 365.25 days, used by YearsBetween.
constexpr std::int64_t c_MSecsPerYear = c_MSecsPerDay * 36'525 / 100;
constexpr std::int64_t c_UnixEpoch = UnixDateDelta * c_MSecsPerDay;
constexpr std::int64_t c_FirstDay = -693'593;  // 1 January of the year 1.
constexpr std::int64_t c_DaysPer400Years = 146'097;

// A day and the milliseconds since its midnight.
struct TTimeStamp {
  std::int64_t nDay;
  // From 0 to 86,399,999, counted forward from midnight even when nDay is negative.
  int nTime;
};

// NaN fails this comparison too, so it is refused along with the infinities. Without the test, the
// cast to an integer in ToTimeStamp would be undefined for such values.
bool HasTimeStamp(TDateTime value) { return std::fabs(value) < MaxInt; }

TTimeStamp ToTimeStamp(TDateTime value) {
  if (!HasTimeStamp(value)) ThrowInvalidOp();
  // The cast drops the fraction towards zero, which gives the right day on both sides of day 0:
  // -1.25 gives day -1, and the absolute rest of 0.25 gives 21,600,000 ms.
  const auto day = static_cast<std::int64_t>(value);
  // Rounded half away from zero, as lround does, without its call: the part below the whole milliseconds is exact.
  const double milliseconds = std::fabs(value - static_cast<double>(day)) * MSecsPerDay;
  const auto whole = static_cast<int>(milliseconds);
  const int time = whole + (milliseconds - whole >= 0.5);
  // Rounding up can reach a full day: 1.999999999999 becomes midnight of day 2, so nTime stays
  // below 86,400,000.
  return time == MSecsPerDay ? TTimeStamp{day + 1, 0} : TTimeStamp{day, time};
}

// The one place where a date-time is put together, so that equal moments have equal bits.
TDateTime FromTimeStamp(TTimeStamp stamp) {
  // For a negative day the time is subtracted, which makes the value's fraction grow through the
  // day: day -1 with 21,600,000 ms gives -108,000,000 / 86,400,000 = -1.25.
  const double midnight = static_cast<double>(stamp.nDay) * MSecsPerDay;
  return (stamp.nDay < 0 ? midnight - stamp.nTime : midnight + stamp.nTime) / MSecsPerDay;
}

std::int64_t DayNumber(TDateTime value) { return ToTimeStamp(value).nDay; }

// The fields must already form a valid date, as <chrono> gives no defined day for an invalid one.
// The callers check them first.
std::int64_t DayNumber(int year, int month, int day) {
  const chrono::sys_days days = chrono::year(year) / month / day;
  return days.time_since_epoch().count() + UnixDateDelta;
}

// Division that rounds down, for a positive divisor. With 86,400,000, a value of -1 gives day -1
// and 86,399,999 ms, where the plain operators would give day 0 and -1 ms.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) { return value / divisor - (value % divisor < 0); }
std::int64_t FloorMod(std::int64_t value, std::int64_t divisor) { return (value % divisor + divisor) % divisor; }

// Day 0 was a Saturday.
int IsoWeekday(std::int64_t day) { return static_cast<int>(FloorMod(day + 5, 7)) + 1; }
// Shifts back by 0 to 6 days; a Monday gives itself.
std::int64_t MondayOf(std::int64_t day) { return day - IsoWeekday(day) + 1; }
// 4 January always lies in ISO week 1, so that week may begin in the year before: for 2020 it
// starts on 30 December 2019.
std::int64_t MondayOfFirstWeek(int year) { return MondayOf(DayNumber(year, 1, 4)); }

TDateTime LastMillisecondOf(std::int64_t day) { return FromTimeStamp({day, MSecsPerDay - 1}); }

bool IsValidYear(int year) { return InRange(year, 1, 9'999); }

// Adds in whole milliseconds, which run evenly through day 0. Two days after -1.25 is -64,800,000
// + 172,800,000 = 108,000,000 ms, or 1.25, where adding 2 to the raw value would give 0.75. Any
// part below a millisecond is rounded away.
TDateTime Shift(TDateTime value, std::int64_t count, std::int64_t unit) {
  std::int64_t milliseconds = 0;
  // Both steps are checked because the count comes from the caller and may be any 64-bit number.
  if (__builtin_mul_overflow(count, unit, &milliseconds) ||
      __builtin_add_overflow(milliseconds, DateTimeToMilliseconds(value), &milliseconds)) {
    ThrowInvalidOp();
  }
  return MillisecondsToDateTime(milliseconds);
}

// Infinities and huge values serve as open bounds, so comparisons take them as the numbers that they are. A value that
// is no number follows all of them and equals itself: sorted lists and keys need a strict order.
template <class Key>
int CompareBy(Key (*key)(TDateTime), TDateTime a, TDateTime b) {
  // Values whose keys agree are equal, even if their bits differ below the millisecond.
  if (HasTimeStamp(a) && HasTimeStamp(b)) return Sign(key(a) - key(b));
  // NaN against a number gives 1, a number against NaN gives -1, and two NaNs give 0.
  if (std::isnan(a) || std::isnan(b)) return int{std::isnan(a)} - int{std::isnan(b)};
  return a == b ? 0 : a < b ? -1 : 1;
}

struct TDateTimeParts {
  TDateParts date;
  TTimeParts time;
};

bool IsValidDate(int year, int month, int day) {
  // The order matters: DaysInAMonth uses the month as an index, so the month is checked first.
  return IsValidYear(year) && InRange(month, 1, 12) && InRange(day, 1, DaysInAMonth(year, month));
}

std::optional<int> TryMilliSecondOfTheDay(int hour, int minute, int second, int millisecond) {
  if (!InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 59) || !InRange(millisecond, 0, 999)) {
    return std::nullopt;
  }
  // 12:30:15.250 gives 45,015,250. The largest result is 86,399,999, so a valid time never spills
  // into the next day.
  return ((hour * 60 + minute) * 60 + second) * 1'000 + millisecond;
}

// Straight from the fields to the day and its milliseconds: the decoders encode a date for every trade.
std::optional<TDateTime> TryEncode(const TDateTimeParts& parts) {
  const auto [year, month, day] = parts.date;
  const auto [hour, minute, second, millisecond] = parts.time;
  const auto time = TryMilliSecondOfTheDay(hour, minute, second, millisecond);
  if (!IsValidDate(year, month, day) || !time) return std::nullopt;
  return FromTimeStamp({DayNumber(year, month, day), *time});
}

TDateTime Encode(const TDateTimeParts& parts) {
  if (const auto value = TryEncode(parts)) return *value;
  const auto& [date, time] = parts;
  throw EConvertError(fmt::format("'{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}' is not a valid date and time",
                                  date.nYear, date.nMonth, date.nDay, time.nHour, time.nMinute, time.nSecond,
                                  time.nMilliSecond));
}

// Replaces the wanted fields and keeps those marked RecodeLeaveFieldAsIs. The result is not
// checked here: 31 January with the month set to 2 becomes 31 February, which Encode and TryEncode
// then refuse.
TDateTimeParts Recoded(TDateTime value, const TDateParts& date, const TTimeParts& time) {
  const auto pick = [](int wanted, int old) { return wanted == RecodeLeaveFieldAsIs ? old : wanted; };
  const auto [year, month, day] = DecodeDate(value);
  const auto [hour, minute, second, millisecond] = DecodeTime(value);
  return {{pick(date.nYear, year), pick(date.nMonth, month), pick(date.nDay, day)},
          {pick(time.nHour, hour), pick(time.nMinute, minute), pick(time.nSecond, second),
           pick(time.nMilliSecond, millisecond)}};
}

TDateTime ShiftMonths(TDateTime value, std::int64_t months) {
  const auto date = DecodeDate(value);
  // Months are counted from zero so that division splits them again. One month before 31 March
  // 2024 is 24,289, which gives year 2024 and remainder 1, so February.
  const std::int64_t total = std::int64_t{date.nYear} * 12 + date.nMonth - 1 + months;
  const auto year = static_cast<int>(FloorDiv(total, 12));
  const auto month = static_cast<int>(FloorMod(total, 12)) + 1;
  // The day is cut to the length of the new month, here 29. This is not undone by shifting back:
  // 31 January plus one month and minus one month ends on 29 January in a leap year. Encode throws
  // when the year leaves 1 to 9999.
  return Encode({{year, month, std::min(date.nDay, DaysInAMonth(year, month))}, DecodeTime(value)});
}

}  // namespace

std::int64_t DateTimeToMilliseconds(TDateTime value) {
  const auto [day, time] = ToTimeStamp(value);
  // The time is added for negative days too, so the count rises steadily with time: -1.25 gives
  // -64,800,000.
  return day * c_MSecsPerDay + time;
}

TDateTime MillisecondsToDateTime(std::int64_t milliseconds) {
  // Rounding down keeps the time positive before day 0: -64,800,000 gives day -1 and 21,600,000
  // ms, the -1.25 it came from.
  return FromTimeStamp({FloorDiv(milliseconds, MSecsPerDay), static_cast<int>(FloorMod(milliseconds, MSecsPerDay))});
}

std::int64_t DateTimeToUnix(TDateTime value) { return DateTimeToUnixMilliseconds(value) / c_MSecsPerSecond; }
TDateTime UnixToDateTime(std::int64_t seconds) { return IncSecond(UnixDateDelta, seconds); }
std::int64_t DateTimeToUnixMilliseconds(TDateTime value) { return DateTimeToMilliseconds(value) - c_UnixEpoch; }
TDateTime UnixMillisecondsToDateTime(std::int64_t milliseconds) { return IncMilliSecond(UnixDateDelta, milliseconds); }

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) return std::nullopt;
  return static_cast<TDateTime>(DayNumber(year, month, day));
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  const auto time = TryMilliSecondOfTheDay(hour, minute, second, millisecond);
  if (!time) return std::nullopt;
  // The time lands on day 0, so the result is at least 0 and below 1: 18:00 gives 0.75.
  return FromTimeStamp({0, *time});
}

std::optional<TDateTime> TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                           int millisecond) {
  return TryEncode({{year, month, day}, {hour, minute, second, millisecond}});
}

TDateTime EncodeDate(int year, int month, int day) {
  if (const auto value = TryEncodeDate(year, month, day)) return *value;
  throw EConvertError("Invalid argument to date encode");
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (const auto value = TryEncodeTime(hour, minute, second, millisecond)) return *value;
  throw EConvertError("Invalid argument to time encode");
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return Encode({{year, month, day}, {hour, minute, second, millisecond}});
}

TDateTime EncodeDateWeek(int year, int week, int day_of_week) {
  if (!IsValidDateWeek(year, week, day_of_week)) {
    throw EConvertError(fmt::format("({}, {}, {}) is not a valid DateWeek triplet", year, week, day_of_week));
  }
  // The result may fall in a neighbouring calendar year: day 5 of week 53 of 2020 is 30 December
  // 2019 plus 364 plus 4 days, or 1 January 2021.
  return static_cast<TDateTime>(MondayOfFirstWeek(year) + (week - 1) * 7 + day_of_week - 1);
}

TDateParts DecodeDate(TDateTime value) {
  const auto day = DayNumber(value);
  // Days before the year 1 give default parts rather than an exception.
  if (day < c_FirstDay) return {};
  // The calendar repeats every 400 years, which keeps any day inside the years that <chrono> knows.
  const auto cycles = static_cast<int>(day / c_DaysPer400Years);
  // The remainder keeps the sign of the day. Day -693,593 is -4 cycles and -109,205 days, which is
  // 1 January 1601, and 1601 - 1600 gives the year 1.
  const chrono::year_month_day date(chrono::sys_days(chrono::days(day % c_DaysPer400Years - UnixDateDelta)));
  return {static_cast<int>(date.year()) + cycles * 400, static_cast<int>(unsigned{date.month()}),
          static_cast<int>(unsigned{date.day()})};
}

TTimeParts DecodeTime(TDateTime value) {
  const int time = MilliSecondOfTheDay(value);
  // 45,015,250 gives 12, 30, 15 and 250.
  return {time / 3'600'000, time / 60'000 % 60, time / 1'000 % 60, time % 1'000};
}

TDateWeek DecodeDateWeek(TDateTime value) {
  const auto day = DayNumber(value);
  // A week belongs to the year of its Thursday.
  const auto thursday = static_cast<TDateTime>(MondayOf(day) + 3);
  // For 1 January 2021 the Thursday is 31 December 2020, day 366 of its year, so the week is 365 /
  // 7 + 1 = 53 of 2020.
  return {YearOf(thursday), (DayOfTheYear(thursday) - 1) / 7 + 1, IsoWeekday(day)};
}

std::optional<TDateTime> TryRecodeDateTime(TDateTime value, int year, int month, int day, int hour, int minute,
                                           int second, int millisecond) {
  return TryEncode(Recoded(value, {year, month, day}, {hour, minute, second, millisecond}));
}

TDateTime RecodeDateTime(TDateTime value, int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  return Encode(Recoded(value, {year, month, day}, {hour, minute, second, millisecond}));
}

TDateTime RecodeTime(TDateTime value, int hour, int minute, int second, int millisecond) {
  return Encode(Recoded(value, DecodeDate(value), {hour, minute, second, millisecond}));
}

TDateTime RecodeMilliSecond(TDateTime value, int millisecond) {
  return RecodeTime(value, RecodeLeaveFieldAsIs, RecodeLeaveFieldAsIs, RecodeLeaveFieldAsIs, millisecond);
}

// Cuts without rounding, unlike StartOfTheDay: 1.999999999999 gives 1 here and 2 there.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }
TDateTime TimeOf(TDateTime value) { return Frac(value); }
bool IsTimeOnly(TDateTime value) { return DateOf(value) == 0 || DateOf(value) == 1; }
int YearOf(TDateTime value) { return DecodeDate(value).nYear; }
int MonthOf(TDateTime value) { return DecodeDate(value).nMonth; }
int WeekOf(TDateTime value) { return DecodeDateWeek(value).nWeek; }
int DayOf(TDateTime value) { return DecodeDate(value).nDay; }
int HourOf(TDateTime value) { return DecodeTime(value).nHour; }
int MinuteOf(TDateTime value) { return DecodeTime(value).nMinute; }
int SecondOf(TDateTime value) { return DecodeTime(value).nSecond; }
int MilliSecondOf(TDateTime value) { return DecodeTime(value).nMilliSecond; }
void SplitDateTime(TDateTime value, double& dDay, double& dTime, double& dMilliseconds) {
  dDay = DateOf(value);
  dTime = TimeOf(value);
  // The field from 0 to 999, not the milliseconds since midnight.
  dMilliseconds = MilliSecondOf(value);
}
// Counts from Sunday as 1 to Saturday as 7, while DayOfTheWeek counts from Monday as 1 to Sunday
// as 7.
int DayOfWeek(TDateTime value) { return DayOfTheWeek(value) % 7 + 1; }
int DayOfTheWeek(TDateTime value) { return IsoWeekday(DayNumber(value)); }
int DayOfTheYear(TDateTime value) { return static_cast<int>(DayNumber(value) - DayNumber(StartOfTheYear(value))) + 1; }
int SecondOfTheDay(TDateTime value) { return MilliSecondOfTheDay(value) / 1'000; }
int MilliSecondOfTheDay(TDateTime value) { return ToTimeStamp(value).nTime; }

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
int DaysInAYear(int year) { return IsLeapYear(year) ? 366 : 365; }

int DaysInAMonth(int year, int month) {
  constexpr int c_Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is widened before the subtraction, so that even the smallest int cannot overflow on
  // its way to the index check.
  return CheckedAt(c_Days, std::int64_t{month} - 1) + (month == 2 && IsLeapYear(year));
}

// 28 December is always in the last ISO week of its year, whereas 31 December may already belong
// to week 1 of the next.
int WeeksInAYear(int year) { return WeekOf(EncodeDate(year, 12, 28)); }

bool IsValidDateWeek(int year, int week, int day_of_week) {
  // The year is tested first because WeeksInAYear encodes a date in it, which throws outside 1 to
  // 9999.
  return IsValidYear(year) && InRange(week, 1, WeeksInAYear(year)) && InRange(day_of_week, 1, 7);
}

TDateTime StartOfTheYear(TDateTime value) { return EncodeDate(YearOf(value), 1, 1); }
TDateTime StartOfTheMonth(TDateTime value) { return EncodeDate(YearOf(value), MonthOf(value), 1); }
// Works on day numbers alone, so it needs no valid calendar year.
TDateTime StartOfTheWeek(TDateTime value) { return static_cast<TDateTime>(MondayOf(DayNumber(value))); }
TDateTime StartOfTheDay(TDateTime value) { return static_cast<TDateTime>(DayNumber(value)); }
TDateTime EndOfTheMonth(TDateTime value) { return EndOfAMonth(YearOf(value), MonthOf(value)); }
TDateTime EndOfTheWeek(TDateTime value) { return LastMillisecondOf(MondayOf(DayNumber(value)) + 6); }
TDateTime EndOfTheDay(TDateTime value) { return LastMillisecondOf(DayNumber(value)); }

TDateTime EndOfAMonth(int year, int month) {
  // EncodeDate rejects a bad year or month before DaysInAMonth is asked.
  const auto first = DayNumber(EncodeDate(year, month, 1));
  return LastMillisecondOf(first + DaysInAMonth(year, month) - 1);
}

// Widened before the multiplication, which could overflow an int.
TDateTime IncYear(TDateTime value, int years) { return ShiftMonths(value, std::int64_t{years} * 12); }
TDateTime IncMonth(TDateTime value, int months) { return ShiftMonths(value, months); }
TDateTime IncDay(TDateTime value, std::int64_t days) { return Shift(value, days, c_MSecsPerDay); }
TDateTime IncHour(TDateTime value, std::int64_t hours) { return Shift(value, hours, c_MSecsPerHour); }
TDateTime IncMinute(TDateTime value, std::int64_t minutes) { return Shift(value, minutes, c_MSecsPerMinute); }
TDateTime IncSecond(TDateTime value, std::int64_t seconds) { return Shift(value, seconds, c_MSecsPerSecond); }
TDateTime IncMilliSecond(TDateTime value, std::int64_t milliseconds) { return Shift(value, milliseconds, 1); }

// Counts average years, not anniversaries: 1 January 2021 to 1 January 2022 is 365 days and gives
// 0.
int YearsBetween(TDateTime a, TDateTime b) { return static_cast<int>(MilliSecondsBetween(a, b) / c_MSecsPerYear); }

// Counts full 24-hour spans, not midnights passed: 23:00 to 01:00 the next day gives 0.
int DaysBetween(TDateTime a, TDateTime b) { return static_cast<int>(MilliSecondsBetween(a, b) / c_MSecsPerDay); }
std::int64_t HoursBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / c_MSecsPerHour; }
std::int64_t MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / c_MSecsPerMinute; }
std::int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / c_MSecsPerSecond; }

std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  return std::abs(DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b));
}

double DaySpan(TDateTime a, TDateTime b) { return std::fabs(a - b); }

int CompareDateTime(TDateTime a, TDateTime b) { return CompareBy(DateTimeToMilliseconds, a, b); }
int CompareDate(TDateTime a, TDateTime b) { return CompareBy(StartOfTheDay, a, b); }
// Ignores the day: 1.25 and 2.25 are equal, both being 21,600,000 ms after midnight.
int CompareTime(TDateTime a, TDateTime b) { return CompareBy(MilliSecondOfTheDay, a, b); }
bool SameDateTime(TDateTime a, TDateTime b) { return CompareDateTime(a, b) == 0; }
bool SameDate(TDateTime a, TDateTime b) { return CompareDate(a, b) == 0; }
bool IsSameDay(TDateTime value, TDateTime basis) { return SameDate(value, basis); }

}  // namespace velmar
