// Calendar arithmetic and date texts. All pure and exact to the millisecond; the current time is in clock.h, and the
// local zone in time_zone.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/format_settings.h"

namespace velmar {

// Days since 30 December 1899, with the time of day as the fraction. Before that day the fraction still counts
// forward from midnight: -1.25 is 29 December, 06:00.
using TDateTime = double;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = 1'440;
inline constexpr int SecsPerDay = 86'400;
inline constexpr int MSecsPerDay = 86'400'000;
inline constexpr double OneHour = 1.0 / HoursPerDay;
inline constexpr double OneMinute = 1.0 / MinsPerDay;
inline constexpr double OneSecond = 1.0 / SecsPerDay;
inline constexpr double OneMillisecond = 1.0 / MSecsPerDay;
inline constexpr int UnixDateDelta = 25'569;  // 1 January 1970.

struct TDateParts {
  int nYear = 0;
  int nMonth = 0;
  int nDay = 0;

  bool operator==(const TDateParts&) const = default;
};

struct TTimeParts {
  int nHour = 0;
  int nMinute = 0;
  int nSecond = 0;
  int nMilliSecond = 0;

  bool operator==(const TTimeParts&) const = default;
};

// An ISO 8601 week date; Monday is day 1.
struct TDateWeek {
  int nYear = 0;
  int nWeek = 0;
  int nDayOfWeek = 0;

  bool operator==(const TDateWeek&) const = default;
};

// Milliseconds since day 0 on a straight line. Like all that takes a date apart (but not the comparisons), the
// first throws EInvalidOp for NaN and for a value whose day does not fit 32 bits.
std::int64_t DateTimeToMilliseconds(TDateTime value);
TDateTime MillisecondsToDateTime(std::int64_t milliseconds);

// No zone is applied.
std::int64_t DateTimeToUnix(TDateTime value);
TDateTime UnixToDateTime(std::int64_t seconds);
std::int64_t DateTimeToUnixMilliseconds(TDateTime value);
TDateTime UnixMillisecondsToDateTime(std::int64_t milliseconds);

// Years run from 1 to 9999. The plain forms throw EConvertError.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond);
std::optional<TDateTime> TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                           int millisecond);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
TDateTime EncodeDateWeek(int year, int week, int day_of_week = 1);

TDateParts DecodeDate(TDateTime value);  // All zero before the year 1.
TTimeParts DecodeTime(TDateTime value);
TDateWeek DecodeDateWeek(TDateTime value);

// Replace some fields of a value; those given as `RecodeLeaveFieldAsIs` stay.
inline constexpr int RecodeLeaveFieldAsIs = 0xFFFF;
std::optional<TDateTime> TryRecodeDateTime(TDateTime value, int year, int month, int day, int hour, int minute,
                                           int second, int millisecond);
TDateTime RecodeDateTime(TDateTime value, int year, int month, int day, int hour, int minute, int second,
                         int millisecond);
TDateTime RecodeTime(TDateTime value, int hour, int minute, int second, int millisecond);
TDateTime RecodeMilliSecond(TDateTime value, int millisecond);

TDateTime DateOf(TDateTime value);  // The whole part.
TDateTime TimeOf(TDateTime value);  // The fraction.
bool IsTimeOnly(TDateTime value);   // The whole part is 0 or 1.
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int WeekOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);
int DayOfWeek(TDateTime value);     // Sunday 1 to Saturday 7.
int DayOfTheWeek(TDateTime value);  // Monday 1 to Sunday 7.
int DayOfTheYear(TDateTime value);
int SecondOfTheDay(TDateTime value);
int MilliSecondOfTheDay(TDateTime value);
// The whole part, the fraction and the millisecond of the second, as the robot calculators store a bar's date.
void SplitDateTime(TDateTime value, double& dDay, double& dTime, double& dMilliseconds);

bool IsLeapYear(int year);
int DaysInAYear(int year);
int DaysInAMonth(int year, int month);
int WeeksInAYear(int year);
bool IsValidDateWeek(int year, int week, int day_of_week);

// Weeks start on Monday. A period ends on its last millisecond.
TDateTime StartOfTheYear(TDateTime value);
TDateTime StartOfTheMonth(TDateTime value);
TDateTime StartOfTheWeek(TDateTime value);
TDateTime StartOfTheDay(TDateTime value);
TDateTime EndOfTheMonth(TDateTime value);
TDateTime EndOfTheWeek(TDateTime value);
TDateTime EndOfTheDay(TDateTime value);
TDateTime EndOfAMonth(int year, int month);

// A day that the new month lacks becomes its last.
TDateTime IncYear(TDateTime value, int years = 1);
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncDay(TDateTime value, std::int64_t days = 1);
TDateTime IncHour(TDateTime value, std::int64_t hours = 1);
TDateTime IncMinute(TDateTime value, std::int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, std::int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, std::int64_t milliseconds = 1);

// Whole units, never negative. A year counts 365.25 days and a month 30.4375.
int YearsBetween(TDateTime a, TDateTime b);
int DaysBetween(TDateTime a, TDateTime b);
std::int64_t HoursBetween(TDateTime a, TDateTime b);
std::int64_t MinutesBetween(TDateTime a, TDateTime b);
std::int64_t SecondsBetween(TDateTime a, TDateTime b);
std::int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
double DaySpan(TDateTime a, TDateTime b);

// -1, 0 or 1, to the millisecond.
int CompareDateTime(TDateTime a, TDateTime b);
inline int CompareDateTimeMS(TDateTime a, TDateTime b) { return CompareDateTime(a, b); }
int CompareDate(TDateTime a, TDateTime b);
int CompareTime(TDateTime a, TDateTime b);
bool SameDateTime(TDateTime a, TDateTime b);
bool SameDate(TDateTime a, TDateTime b);
bool IsSameDay(TDateTime value, TDateTime basis);

// Masks ignore case: d dd, ddd dddd (weekday), ddddd dddddd (short and long date), m mm, mmm mmmm (month name), yy
// yyyy, h hh, n nn, s ss, z zzz, am/pm, ampm, c (as `DateTimeToStr`), t tt (short and long time). `m` and `mm` after
// an hour are minutes, `/` and `:` are the settings' separators, and text in quotes is literal.
std::string FormatDateTime(std::string_view mask, TDateTime value, const TFormatSettings& settings = FormatSettings());
std::string DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
// The time is left out at midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());

// The whole text must follow the mask's numeric fields and literals. Without date fields the result is a time.
std::optional<TDateTime> TryParseDateTime(std::string_view mask, std::string_view text,
                                          const TFormatSettings& settings = FormatSettings());

// A date has three numbers in the order of `ShortDateFormat`, a time is h[:n[:s[.z]]], and a date-time is either or
// both. The plain forms throw EConvertError.
std::optional<TDateTime> TryStrToDate(std::string_view text, const TFormatSettings& settings = FormatSettings());
std::optional<TDateTime> TryStrToTime(std::string_view text, const TFormatSettings& settings = FormatSettings());
std::optional<TDateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings = FormatSettings());

}  // namespace velmar
