// The date and time built-ins.
#include "strategy/library/language_date_functions.h"

#include <exception>
#include <optional>

#include "core/globals.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/language_dates.h"
#include "model/calendar/working_days.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Argument k, counted from 1, of a built-in that takes n. Both numbers must match the function's
// parameter list, since the place on the stack is worked out from them.
std::int64_t Arg(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return LibArg(Stack, nTop, n, k);
}

// The bar at a position of the main series, shown or as stored.
std::optional<TDateTime> BarDate(TCustomLanguageVirtualMachine& VM, std::int32_t nPos, bool bStored) {
  ILanguageDataSerie* serie = VM.DataSerie();
  TDateTime date = 0;
  // The one flag fills both switches of the call, so shown and stored are not mixed. No series and
  // a refused position both end as an empty result, which callers turn into -1 or the zero date.
  if (!serie || !serie->GetBasicDate(nPos, date, bStored, bStored)) return std::nullopt;
  return date;
}

std::int64_t BarLanguageDate(TCustomLanguageVirtualMachine& VM, std::int32_t nPos) {
  const auto date = BarDate(VM, nPos, false);
  return date ? DateTimeToLanguageDate(*date) : -1;
}

std::int64_t BarLanguageTime(TCustomLanguageVirtualMachine& VM, std::int32_t nPos, bool bStored) {
  const auto date = BarDate(VM, nPos, bStored);
  return date ? TimeToLanguageTime(*date) : -1;
}

// The calendar of the main series' exchange, asked with its ticker. Without a loader, Monday to Friday.
bool IsExchangeWorkingDay(TCustomLanguageVirtualMachine& VM, TDateTime dtDay) {
  ILanguageDataSerie* serie = VM.DataSerie();
  TBaseDataLoader* loader = g_DataLoader.load();
  // Days count from Monday as 1 to Sunday as 7, so the fallback knows weekends but no holidays.
  if (!loader || !serie) return DayOfTheWeek(dtDay) <= 5;
  const TAssetIdentifier& id = serie->GetAssetID();
  return loader->AfterManager().IsWorkingDay(id.nBolsa, id.strTicker, TCustomAfterDateManager::c_nOwnMarketDays, dtDay);
}

// The loose check of YEAR, MONTH, DAYOFMONTH and ELDATE_CONSOL.
bool LooseDate(std::int64_t nValue) {
  // Tests only the two-digit groups: 1240315 gives day 15 and month (315 - 15) / 100 = 3. The year
  // is not looked at, so the long form 20240315 passes too, which ELDateConsol depends on.
  // Calendar validity is DecodeNDate's business.
  return nValue > 0 && nValue % 100 <= 31 && (nValue % 10000 - nValue % 100) / 100 <= 12;
}

// The decoded date as a date-time, or none.
std::optional<TDateTime> DecodedDate(std::int64_t nValue) {
  std::uint16_t day = 0;
  std::uint16_t month = 0;
  std::uint16_t year = 0;
  if (!DecodeNDate(day, month, year, nValue)) return std::nullopt;
  // DecodeNDate hands back years since 1900, so 1240315 arrives as 124 and becomes 2024.
  return EncodeDate(year + 1900, month, day);
}

// A date-time taken back to an integer date; a walk that leaves the years 1 to 9999 gives -1.
std::int64_t ToLanguageDate(TDateTime dtDate) {
  // The way back from DecodedDate: 15 March 2024 gives 124 * 10000 + 300 + 15 = 1240315. A time of
  // day in the input has no effect, because only the date parts are used.
  const TDateParts parts = DecodeDate(dtDate);
  if (parts.nYear < 1 || parts.nYear > 9999) return -1;
  return (static_cast<std::int64_t>(parts.nYear) - 1900) * 10000 + parts.nMonth * 100 + parts.nDay;
}

// The working-day functions' day: the bar's for an argument below 1, else the date (the zero date when invalid).
TDateTime WorkingDayArgument(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const auto value = static_cast<std::int32_t>(Arg(Stack, nTop, 1, 1));
  // The bar's date keeps its time of day here. Without a bar the zero date stands in, so callers
  // still get a day to work from.
  if (value < 1) return BarDate(VM, VM.CurrentPos(), false).value_or(0);
  TDateTime date = 0;
  LanguageDateToDateTime(value, date);
  return date;
}

// Moves from the start day by nStep, +1 or -1, until the exchange is open; a start that is a
// working day is returned unchanged. With Monday to Friday, 1 June 2024, a Saturday, walks forward
// to 1240603. The walk is not held inside the week, month or year it began in.
std::int64_t WalkToWorkingDay(TCustomLanguageVirtualMachine& VM, TDateTime dtStart, std::int32_t nStep) {
  TDateTime day = dtStart;
  while (!IsExchangeWorkingDay(VM, day)) {
    day = IncDay(day, nStep);
    // Ends the loop for a calendar that reports no working day in this direction.
    if (YearOf(day) < 1 || YearOf(day) > 9999) return -1;
  }
  return ToLanguageDate(day);
}

// Expects the first day of a month; a later start would miscount. The third Friday falls on the
// 15th to the 21st, so the endless loop stops within 21 days.
TDateTime ThirdFriday(TDateTime dtFirstOfMonth) {
  TDateTime day = dtFirstOfMonth;
  int fridays = 0;
  for (;;) {
    // The left test guards the increment, so the counter moves on Fridays alone.
    if (DayOfTheWeek(day) == 5 && ++fridays == 3) return day;
    day = IncDay(day);
  }
}

}  // namespace

// Splits an integer date from the right: day, then month, then years since 1900, each step using
// the ones before it. The outputs are written along the way, so they mean something only when the
// result is true. 1240230 passes the range tests as 30, 2 and 124, and is then refused because
// February has no 30th.
bool DecodeNDate(std::uint16_t& Day, std::uint16_t& Month, std::uint16_t& Year, std::int64_t Value) {
  try {
    if (Value <= 0) return false;
    Day = static_cast<std::uint16_t>(Value % 100);
    if (Day < 1 || Day > 31) return false;
    Month = static_cast<std::uint16_t>((Value % 10000 - Day) / 100);
    if (Month < 1 || Month > 12) return false;
    // Kept in 64 bits until its range is known: narrowed first, 65660 would wrap to 124 and look
    // like 2024.
    const std::int64_t year = (Value - Day - Month * 100) / 10000;
    if (year < 1 || year > 999) return false;
    Year = static_cast<std::uint16_t>(year);
    return TryEncodeDate(Year + 1900, Month, Day).has_value();
  } catch (const std::exception& error) {
    AppendLogError("LanguageBasicLibraryU.DecodeNDate Error : {}", error.what());
    return false;
  }
}

// Reads hour and minute from the last four digits: 930 gives 9 and 30, and 0 is midnight. As in
// DecodeNDate, the outputs count only when the result is true.
bool DecodeNTime(std::uint16_t& Hour, std::uint16_t& Minute, std::int64_t Value) {
  try {
    if (Value < 0) return false;
    Minute = static_cast<std::uint16_t>(Value % 100);
    if (Minute > 59) return false;
    const std::int64_t hour = (Value % 10000 - Minute) / 100;
    if (hour > 23) return false;
    Hour = static_cast<std::uint16_t>(hour);
    return TryEncodeTime(Hour, Minute, 0, 0).has_value();
  } catch (const std::exception& error) {
    AppendLogError("LanguageBasicLibraryU.DecodeNTime Error : {}", error.what());
    return false;
  }
}

namespace datelib {

std::int64_t Monday(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) { return 1; }
std::int64_t Tuesday(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) { return 2; }
std::int64_t Wednesday(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) { return 3; }
std::int64_t Thursday(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) { return 4; }
std::int64_t Friday(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) { return 5; }
std::int64_t Saturday(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) { return 6; }
// Sunday is 0, not 7, matching what DayOfWeek returns and what MinutesIntoWeek takes.
std::int64_t Sunday(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) { return 0; }

std::int64_t Date(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  return BarLanguageDate(VM, VM.CurrentPos());
}

std::int64_t Time(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  return BarLanguageTime(VM, VM.CurrentPos(), false);
}

std::int64_t TimeExchange(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  return BarLanguageTime(VM, VM.CurrentPos(), true);
}

// Reads the bar one position before the current one; -1 when the series gives no date there.
std::int64_t LastCalcDate(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  return BarLanguageDate(VM, VM.CurrentPos() - 1);
}

std::int64_t LastCalcTime(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  return BarLanguageTime(VM, VM.CurrentPos() - 1, false);
}

// Uses the server's clock, not the bar, so the result is the same whichever bar is being
// evaluated.
std::int64_t CurrentDate(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) {
  return DateTimeToLanguageDate(GetServerDateTime());
}

std::int64_t Yesterday(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) {
  // A date-time counts in days, so 1.0 is one calendar day; weekends are not skipped.
  return DateTimeToLanguageDate(GetServerDateTime() - 1.0);
}

std::int64_t CurrentTime(TCustomLanguageVirtualMachine&, const std::int64_t*, std::int32_t) {
  return TimeToLanguageTime(GetServerDateTime());
}

std::int64_t LastDayOfMonth(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t month = Arg(Stack, nTop, 1, 1);
  if (month < 1 || month > 12) return -1;
  // The year is the one of Now(), not of the bar: February gives 29 in 2024 and 28 in 2025.
  return DaysInAMonth(YearOf(Now()), static_cast<int>(month));
}

std::int64_t Year(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t value = Arg(Stack, nTop, 1, 1);
  return LooseDate(value) ? value / 10000 + 1900 : -1;
}

std::int64_t Month(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t value = Arg(Stack, nTop, 1, 1);
  return LooseDate(value) ? (value % 10000) / 100 : -1;
}

std::int64_t DayOfMonth(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t value = Arg(Stack, nTop, 1, 1);
  return LooseDate(value) ? value % 100 : -1;
}

std::int64_t ELDateConsol(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t value = Arg(Stack, nTop, 1, 1);
  // Turns the eight-digit form into the language's own: 20240315 - 19000000 = 1240315.
  return LooseDate(value) ? value - 19000000 : -1;
}

// Takes the full year: 2024, 3, 15 gives 1240315. Day and month are checked by range only, not
// against each other.
std::int64_t ELDate(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t year = Arg(Stack, nTop, 3, 1);
  const std::int64_t month = Arg(Stack, nTop, 3, 2);
  const std::int64_t day = Arg(Stack, nTop, 3, 3);
  if (year <= 0 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
  return (year - 1900) * 10000 + month * 100 + day;
}

std::int64_t DayOfWeek(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  try {
    const auto date = DecodedDate(Arg(Stack, nTop, 1, 1));
    if (!date) return -1;
    // The remainder maps Sunday from 7 to 0 and leaves Monday to Saturday as 1 to 6.
    return DayOfTheWeek(*date) % 7;
  } catch (const std::exception&) {
    return -1;
  }
}

// Adds calendar days, backwards for a negative count: 1240228 plus 2 is 1240301, as 2024 has a 29
// February. An invalid date or an exception gives -1.
std::int64_t CalcDate(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  try {
    const auto date = DecodedDate(Arg(Stack, nTop, 2, 1));
    if (!date) return -1;
    return ToLanguageDate(IncDay(*date, static_cast<std::int32_t>(Arg(Stack, nTop, 2, 2))));
  } catch (const std::exception&) {
    return -1;
  }
}

std::int64_t CalcTime(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t time = Arg(Stack, nTop, 2, 1);
  const std::int64_t minute = time % 100;
  const std::int64_t hour = time / 100;
  if (time < 0 || minute > 59 || hour > 23) return -1;
  // Minutes of the day, wrapped around midnight both ways.
  constexpr std::int64_t c_nMinutesPerDay = 24 * 60;
  // Reduced before it is added, so a huge change cannot overflow the sum.
  const std::int64_t change = Arg(Stack, nTop, 2, 2) % c_nMinutesPerDay;
  // The remainder of a negative number is negative in C++, hence the added day and the second
  // remainder. 0010 less 30 minutes is -20, then 1420, which returns 2340; 2330 plus 45 is 1455,
  // then 15, a quarter past midnight.
  const std::int64_t total = ((hour * 60 + minute + change) % c_nMinutesPerDay + c_nMinutesPerDay) % c_nMinutesPerDay;
  return total / 60 * 100 + total % 60;
}

std::int64_t TimeToMinutes(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t time = Arg(Stack, nTop, 1, 1);
  const std::int64_t hour = time / 100;
  const std::int64_t minute = time % 100;
  if (time < 0 || hour > 23 || minute > 59) return -1;
  return hour * 60 + minute;
}

std::int64_t MinutesIntoWeek(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t day = Arg(Stack, nTop, 2, 1);
  const std::int64_t time = Arg(Stack, nTop, 2, 2);
  if (day < 0 || day > 6 || time < 0 || time / 100 > 23 || time % 100 > 59) return -1;
  // Minutes since Sunday midnight, 0 to 10079: day 1 at 930 is 1440 + 540 + 30 = 2010.
  return day * 1440 + time / 100 * 60 + time % 100;
}

std::int64_t QuarterStart(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  std::uint16_t day = 0;
  std::uint16_t month = 0;
  std::uint16_t year = 0;
  if (!DecodeNDate(day, month, year, Arg(Stack, nTop, 1, 1))) return -1;
  // Integer division drops the place within the quarter: May gives 4 / 3 * 3 + 1 = 4, so 1240515
  // returns 1240401.
  const int first = (month - 1) / 3 * 3 + 1;
  return static_cast<std::int64_t>(year) * 10000 + first * 100 + 1;
}

std::int64_t QuarterEnd(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  std::uint16_t day = 0;
  std::uint16_t month = 0;
  std::uint16_t year = 0;
  if (!DecodeNDate(day, month, year, Arg(Stack, nTop, 1, 1))) return -1;
  const int quarter = (month - 1) / 3;
  const int last = quarter * 3 + 3;
  // Quarters end in March, June, September and December, so the first and last have 31 days and
  // leap years play no part.
  const int lastDay = quarter == 0 || quarter == 3 ? 31 : 30;
  return static_cast<std::int64_t>(year) * 10000 + last * 100 + lastDay;
}

// Steps day by day and counts only the exchange's working days. The start is not counted, and a
// count of 0 returns it even if the exchange is closed. With Monday to Friday, Friday 1240315 plus
// 1 is Monday 1240318.
std::int64_t CalcWorkingDate(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  try {
    const auto start = DecodedDate(Arg(Stack, nTop, 2, 1));
    if (!start) return -1;
    std::int64_t rest = Arg(Stack, nTop, 2, 2);
    const std::int64_t step = (rest > 0) - (rest < 0);
    TDateTime day = *start;
    while (rest != 0) {
      day = IncDay(day, step);
      // Bounds the walk for counts too large for the calendar, or when no working day turns up.
      if (YearOf(day) < 1 || YearOf(day) > 9999) return -1;
      if (IsExchangeWorkingDay(VM, day)) rest -= step;
    }
    return ToLanguageDate(day);
  } catch (const std::exception&) {
    return -1;
  }
}

// An impossible month or year ends the run.
std::int64_t DaysToExpiration(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  // The month comes first and the year second, in years since 1900: 3 and 124 mean March 2024.
  const TDateTime friday = ThirdFriday(
      EncodeDate(static_cast<int>(Arg(Stack, nTop, 2, 2) + 1900), static_cast<int>(Arg(Stack, nTop, 2, 1)), 1));
  // The time of day is cut off so that a bar on the expiration Friday itself does not compare as
  // later and turn the sign.
  const TDateTime bar = DateOf(BarDate(VM, VM.CurrentPos(), false).value_or(0));
  const std::int32_t count = WorkingDaysBetween(bar, friday);
  return bar > friday ? -count : count;
}

// A count of months that leaves the calendar's years 1 to 9999 names no Friday: it gives 0 and the run goes on.
std::int64_t Next3rdFriday(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  constexpr std::int64_t c_nCalendarMonths = 9999 * 12;
  const TDateTime bar = BarDate(VM, VM.CurrentPos(), false).value_or(0);
  const std::int64_t months = Arg(Stack, nTop, 1, 1);
  // Checked before the sum below, which an extreme argument could otherwise overflow.
  if (months < -c_nCalendarMonths || months > c_nCalendarMonths) return 0;
  const TDateParts start = DecodeDate(bar);
  // One running number makes year changes plain arithmetic: March 2024 plus 1 is 2024 * 12 + 3 - 1
  // + 1 = 24291, which splits into year 2024 and remainder 3, April. An argument of 0 stays in the
  // bar's month, even after its third Friday.
  const std::int64_t target = std::int64_t{start.nYear} * 12 + start.nMonth - 1 + months;  // months since year 0
  // 12 is January of year 1, and the upper bound is January of year 10000, the first month
  // outside.
  if (target < 12 || target >= c_nCalendarMonths + 12) return 0;
  const TDateTime friday = ThirdFriday(EncodeDate(static_cast<int>(target / 12), static_cast<int>(target % 12) + 1, 1));
  const std::int32_t count = WorkingDaysBetween(bar, friday);
  // The sign depends on today's date, whereas DaysToExpiration takes it from the bar.
  return friday < DateOf(Now()) ? -count : count;
}

std::int64_t IsWorkingDay(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return LibBool(IsExchangeWorkingDay(VM, WorkingDayArgument(VM, Stack, nTop)));
}

std::int64_t FirstWorkingDayOfWeek(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return WalkToWorkingDay(VM, StartOfTheWeek(WorkingDayArgument(VM, Stack, nTop)), 1);
}

std::int64_t LastWorkingDayOfWeek(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  // Starts at the end of the period and walks back, so the first open day met is the last one of
  // the week; the month and year versions work alike.
  return WalkToWorkingDay(VM, EndOfTheWeek(WorkingDayArgument(VM, Stack, nTop)), -1);
}

std::int64_t FirstWorkingDayOfMonth(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return WalkToWorkingDay(VM, StartOfTheMonth(WorkingDayArgument(VM, Stack, nTop)), 1);
}

std::int64_t LastWorkingDayOfMonth(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return WalkToWorkingDay(VM, EndOfTheMonth(WorkingDayArgument(VM, Stack, nTop)), -1);
}

std::int64_t FirstWorkingDayOfYear(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return WalkToWorkingDay(VM, StartOfTheYear(WorkingDayArgument(VM, Stack, nTop)), 1);
}

std::int64_t LastWorkingDayOfYear(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const TDateTime day = WorkingDayArgument(VM, Stack, nTop);
  return WalkToWorkingDay(VM, EndOfTheDay(EncodeDate(YearOf(day), 12, 31)), -1);
}

}  // namespace datelib

}  // namespace velmar
