// The period built-ins: opens, highs, lows, closes and volumes of days, weeks, months and years.
#include "strategy/library/language_period_functions.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Items of a bar.
constexpr std::int64_t c_nClose = 0;
constexpr std::int64_t c_nVolume = 1;
constexpr std::int64_t c_nQuantity = 2;
constexpr std::int64_t c_nOpen = 3;
constexpr std::int64_t c_nHigh = 4;
constexpr std::int64_t c_nLow = 5;

// No value.
constexpr double c_dNone = -1.0;

// The values index the rows of c_arMemoSlots, so the order here and there must stay the same and a
// new period needs its own row.
enum class TPeriod : std::uint8_t { pdDay, pdWeek, pdMonth, pdYear };

// The memo slots of the series, high then low, by period.
constexpr std::int64_t c_arMemoSlots[4][2] = {{6, 7}, {8, 9}, {10, 11}, {12, 13}};

// Whether a program sees this depends on the caller: weekly closes and highs, the opens of weeks,
// months and years, and the volumes of months and years turn it into -1, while monthly and yearly
// closes and highs let it through.
[[noreturn]] void OutOfCalendar() { throw EConvertError("The date lies outside the years 1 to 9999"); }

void CheckYear(std::int64_t nYear) {
  if (nYear < 1 || nYear > 9999) OutOfCalendar();
}

// Whole days that move a date beyond the calendar in any case.
constexpr std::int64_t c_nDaysBeyondCalendar = 4'000'000;

TDateTime ShiftDays(TDateTime dtValue, std::int64_t nDays) {
  // Tested before the date arithmetic, so that a huge count from a program does not reach IncDay.
  // Smaller shifts can still leave the calendar, hence the check of the resulting year.
  if (nDays > c_nDaysBeyondCalendar || nDays < -c_nDaysBeyondCalendar) OutOfCalendar();
  const TDateTime result = IncDay(dtValue, nDays);
  CheckYear(YearOf(result));
  return result;
}

// Weeks back, as days; beyond the calendar for a count that would overflow.
std::int64_t WeeksAsDays(std::int64_t nWeeks) {
  // The bound keeps the multiplication by 7 far inside 64 bits.
  if (nWeeks > c_nDaysBeyondCalendar || nWeeks < -c_nDaysBeyondCalendar) OutOfCalendar();
  return nWeeks * 7;
}

// The default comparison goes through the fields in the order declared, so the year must stay
// before the month. VolumeOfMonthOrYear relies on this to tell earlier periods from later ones.
struct TYearMonth {
  int nYear;
  int nMonth;
  auto operator<=>(const TYearMonth&) const = default;
};

TYearMonth YearMonthOf(TDateTime dtValue) {
  const TDateParts parts = DecodeDate(dtValue);
  return {parts.nYear, parts.nMonth};
}

// The calendar month n months before that of the date.
TYearMonth MonthsBack(TDateTime dtValue, std::int64_t nMonths) {
  constexpr std::int64_t c_nMonthsBeyondCalendar = 12 * 10'000;
  // Checked first, so the subtraction below cannot overflow.
  if (nMonths > c_nMonthsBeyondCalendar || nMonths < -c_nMonthsBeyondCalendar) OutOfCalendar();
  const TYearMonth month = YearMonthOf(dtValue);
  // Months are counted from 0 on one line. March 2024 less 5 is 24288 + 2 - 5 = 24285, which is
  // year 2023 and remainder 9, so October 2023.
  const std::int64_t total = std::int64_t{month.nYear} * 12 + month.nMonth - 1 - nMonths;
  // Plain division rounds toward 0; the second branch rounds negative totals down instead. A total
  // of -1 gives year -1, which CheckYear then refuses.
  const std::int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  CheckYear(year);
  return {static_cast<int>(year), static_cast<int>(total - year * 12) + 1};
}

int YearsBack(TDateTime dtValue, std::int64_t nYears) {
  // Bounds the count before it is subtracted from the year.
  if (nYears > 10'000 || nYears < -10'000) OutOfCalendar();
  const std::int64_t year = YearOf(dtValue) - nYears;
  CheckYear(year);
  return static_cast<int>(year);
}

// A session count as the calendar takes it.
std::int32_t SessionCount(std::int64_t nCount) {
  constexpr std::int64_t c_nMax = std::numeric_limits<std::int32_t>::max();
  // The lower bound is the negated maximum, not the type's minimum, because SessionsBack negates
  // the result and the minimum has no positive counterpart.
  return static_cast<std::int32_t>(std::clamp(nCount, -c_nMax, c_nMax));
}

// Turns the start of a period into the limit for finding the last bar before it.
TDateTime OneMillisecondBefore(TDateTime dtValue) { return IncMilliSecond(dtValue, -1); }

// The main series around the bar being evaluated.
class TPeriodBars {
 public:
  explicit TPeriodBars(TCustomLanguageVirtualMachine& VM) : m_Serie(VM.DataSerie()), m_nPos(VM.CurrentPos()) {}

  // Must hold before any other method is used except Position(): they go through m_Serie without
  // testing it.
  bool Valid() const { return m_Serie && m_nPos >= 0 && m_nPos < m_Serie->Count(); }
  ILanguageDataSerie& Serie() const { return *m_Serie; }
  std::int32_t Position() const { return m_nPos; }

  // dMissing stands unless the series writes a value. Prices keep the -1, while volume sums pass 0
  // so that a missing item adds nothing.
  double Item(std::int32_t nPos, std::int64_t nItem, double dMissing = c_dNone) const {
    double value = dMissing;
    m_Serie->GetBasicItem(nPos, value, nItem);
    return value;
  }
  // The bar's date-time as stored, in the exchange's time.
  TDateTime Date(std::int32_t nPos) const {
    TDateTime date = 0;
    m_Serie->GetBasicDate(nPos, date, false, true);
    return date;
  }
  TDateTime CurrentDate() const { return Date(m_nPos); }
  // The last bar at or before the date-time; -1 when every bar is later.
  std::int32_t LastAtOrBefore(TDateTime dtLimit) const {
    // Starts at -1 so that "no such bar" shows in the position, which is why the result of
    // GetIndex can be ignored here.
    std::int32_t pos = -1;
    m_Serie->GetIndex(dtLimit, pos);
    return pos;
  }
  TDateTime SessionsBack(TDateTime dtValue, std::int64_t nCount) const {
    // A positive count goes back in time, so it is negated for the calendar; a negative one goes
    // forward.
    return m_Serie->CachedIncSessions(dtValue, -SessionCount(nCount), false);
  }

 private:
  ILanguageDataSerie* m_Serie;
  std::int32_t m_nPos;
};

// ---- Closes ----

double CloseOfPeriod(TCustomLanguageVirtualMachine& VM, TPeriod Period, std::int64_t nBack) {
  const TPeriodBars bars(VM);
  if (!bars.Valid()) return c_dNone;
  const std::int32_t pos = bars.Position();
  // A count of 0 is the period still running, whose close so far is that of the current bar. This
  // comes before the test for position 0, so the first bar answers too.
  if (nBack == 0) return bars.Item(pos, c_nClose);
  if (nBack < 0 || pos == 0) return c_dNone;
  const TDateTime current = bars.CurrentDate();
  TDateTime limit = 0;
  switch (Period) {
    case TPeriod::pdDay:
      // For a bar on Wednesday the limit is the end of Tuesday. Greater counts step back from
      // there by sessions: a count of 2 goes one session further.
      limit = EndOfTheDay(DateOf(current) - 1);
      if (nBack > 1) limit = bars.SessionsBack(limit, nBack - 1);
      break;
    case TPeriod::pdWeek:
      try {
        // A count of 1 gives the last millisecond before the current week; each further count
        // moves it 7 days back.
        limit = OneMillisecondBefore(ShiftDays(StartOfTheWeek(current), -WeeksAsDays(nBack - 1)));
      } catch (const Exception&) {
        return c_dNone;
      }
      break;
    // Outside the try block, unlike the week: a count that leaves the calendar throws to the
    // caller, and so does the year case.
    case TPeriod::pdMonth: {
      const TYearMonth month = MonthsBack(current, nBack);
      limit = EndOfAMonth(month.nYear, month.nMonth);
      break;
    }
    case TPeriod::pdYear: limit = EndOfAMonth(YearsBack(current, nBack), 12); break;
  }
  // Takes the last bar up to the limit without asking which period it lies in. If the wanted one
  // has no bars, the close of an earlier one is the answer; -1 means that no bar is that old.
  const std::int32_t found = bars.LastAtOrBefore(limit);
  return found < 0 ? c_dNone : bars.Item(found, c_nClose);
}

// ---- Opens ----

double OpenOfDay(TCustomLanguageVirtualMachine& VM, std::int64_t nBack) {
  const TPeriodBars bars(VM);
  if (!bars.Valid()) return c_dNone;
  ILanguageDataSerie& serie = bars.Serie();
  const TDateTime day = DateOf(bars.SessionsBack(bars.CurrentDate(), nBack));
  // Past sessions need history: the count may not exceed the bars before the current one, and the
  // day may not lie before the first bar.
  if (nBack != 0 && (bars.Position() < nBack || day < DateOf(bars.Date(0)))) return c_dNone;
  std::int32_t pos = -1;
  // Without a bar exactly at midnight the index names the last bar before the day, so the next one
  // is the day's first. With no earlier bar, -1 becomes 0.
  if (!serie.GetIndex(day, pos)) ++pos;
  if (pos >= serie.Count()) return c_dNone;
  // The search moves the series' own current index and leaves it on the bar it ends at.
  serie.SetCurrIndex(pos);
  // The first bars of the day may hold no trade yet.
  for (;;) {
    const std::int32_t at = serie.CurrIndex();
    std::int64_t trades = 0;
    serie.GetNeg(at, trades);
    // Ends at the first bar with trades, at the first bar of another day or at the last bar of the
    // series. The last test keeps GoToNext from running past the end.
    if (trades != 0 || DateOf(bars.Date(at)) != day || at + 1 >= serie.Count()) break;
    serie.GoToNext();
  }
  return bars.Item(serie.CurrIndex(), c_nOpen);
}

double OpenOfPeriod(TCustomLanguageVirtualMachine& VM, TPeriod Period, std::int64_t nBack) {
  const TPeriodBars bars(VM);
  // At position 0 the answer is -1 even for a count of 0, although the first bar has an open.
  if (!bars.Valid() || nBack < 0 || bars.Position() == 0) return c_dNone;
  const TDateTime current = bars.CurrentDate();
  TDateTime start = 0;
  // Covers all three periods, so here a month or year outside the calendar gives -1 and not an
  // exception as in CloseOfPeriod.
  try {
    switch (Period) {
      case TPeriod::pdWeek: start = ShiftDays(StartOfTheWeek(current), -WeeksAsDays(nBack)); break;
      case TPeriod::pdMonth: {
        const TYearMonth month = MonthsBack(current, nBack);
        start = EncodeDate(month.nYear, month.nMonth, 1);
        break;
      }
      // The default case is the year. Days do not come through here, as OpenD uses OpenOfDay.
      default: start = EncodeDate(YearsBack(current, nBack), 1, 1); break;
    }
  } catch (const Exception&) {
    return c_dNone;
  }
  ILanguageDataSerie& serie = bars.Serie();
  // The bar after the last one before the start is the first at or after it. There is one, because
  // the current bar itself is not earlier than the start.
  const std::int32_t before = bars.LastAtOrBefore(OneMillisecondBefore(start));
  if (before >= 0) {
    serie.SetCurrIndex(before);
    serie.GoToNext();
    return bars.Item(serie.CurrIndex(), c_nOpen);
  }
  // No bar before the period: the first bar, when it lies in it.
  const TDateTime first = bars.Date(0);
  // The series begins at or after the period's start, so bar 0 is the period's first bar only if
  // it lies inside the period.
  bool inPeriod = false;
  switch (Period) {
    case TPeriod::pdWeek: {
      const TDateWeek week = DecodeDateWeek(start);
      inPeriod = YearOf(first) == week.nYear && DecodeDateWeek(first).nWeek == week.nWeek;
      break;
    }
    case TPeriod::pdMonth: inPeriod = YearMonthOf(first) == YearMonthOf(start); break;
    default: inPeriod = YearOf(first) == YearOf(start); break;
  }
  return inPeriod ? bars.Item(0, c_nOpen) : c_dNone;
}

// ---- Highs and lows ----

class TExtremeScan {
 public:
  // One object serves one query: Run sets the reference dates that Member then reads. The slot
  // depends on period and side, so weekly lows use slot 9, and highs and lows do not overwrite
  // each other.
  TExtremeScan(TCustomLanguageVirtualMachine& VM, TPeriod Period, bool bHigh)
      : m_Bars(VM), m_Period(Period), m_bHigh(bHigh), m_nSlot(c_arMemoSlots[static_cast<int>(Period)][bHigh ? 0 : 1]) {}

  double Run(std::int64_t nBack) {
    if (!m_Bars.Valid()) return c_dNone;
    // A negative count answers 0 for months. For days and weeks it is taken as 0 further down.
    if (m_Period == TPeriod::pdMonth && nBack < 0) return 0.0;
    // A year back by a negative count starts from no value and is not kept.
    const bool negativeYear = m_Period == TPeriod::pdYear && nBack < 0;
    if (nBack < 0) nBack = 0;
    const std::int32_t pos = m_Bars.Position();
    const TDateTime current = m_Bars.CurrentDate();
    // The current bar is already in the starting value, so the scan begins one bar earlier.
    std::int32_t start = pos - 1;
    double best = negativeYear ? c_dNone : Value(pos);
    m_dtReference = current;
    if (nBack > 0) {
      TDateTime limit = 0;
      try {
        limit = Limit(current, nBack);
      } catch (const EConvertError&) {
        // Weeks before the calendar hold no bar; months and years end the run.
        if (m_Period != TPeriod::pdWeek) throw;
        return c_dNone;
      }
      // For a past period the scan starts at the last bar up to the limit and the current bar no
      // longer counts. The reference moves to the limit's day along with it.
      start = m_Bars.LastAtOrBefore(limit);
      best = start >= 0 ? Value(start) : c_dNone;
      m_dtReference = DateOf(limit);
    }
    bool prescanFailed = false;
    bool gap = false;
    if (start >= 0) {
      const TDateTime first = m_Bars.Date(start);
      m_dtFirst = first;
      if (m_Period == TPeriod::pdMonth || m_Period == TPeriod::pdYear) {
        // With a count of 0 this is true on the first bar of a month or year, since the bar before
        // belongs to the previous one. The scan must then be skipped: Member compares months and
        // years with the starting bar itself and would accept it. Days and weeks compare with the
        // reference, so their scan stops by itself.
        prescanFailed = !SamePeriod(first, m_dtReference);
        gap = nBack > 0 && prescanFailed;
      } else {
        gap = nBack > 0 && !Member(first);
      }
      if (!prescanFailed) best = Scan(start, best);
    }
    // No value is kept for a wanted period without bars: what was found belongs to another period.
    if (!negativeYear && !gap) Store(StorePosition(nBack, start, prescanFailed), best);
    return best;
  }

 private:
  double Value(std::int32_t nPos) const { return m_Bars.Item(nPos, m_bHigh ? c_nHigh : c_nLow); }
  // Strict, so an equal value does not replace the best.
  bool Better(double dValue, double dBest) const { return m_bHigh ? dValue > dBest : dValue < dBest; }

  TDateTime Limit(TDateTime dtCurrent, std::int64_t nBack) const {
    switch (m_Period) {
      case TPeriod::pdDay: return EndOfTheDay(m_Bars.SessionsBack(dtCurrent, nBack));
      case TPeriod::pdWeek: {
        // The Saturday's last millisecond before the week of the current bar.
        const TDateTime saturday = IncMilliSecond(StartOfTheWeek(dtCurrent), -86'400'001);
        // A count of 1 is the Saturday itself, so one week less is shifted.
        return ShiftDays(saturday, -WeeksAsDays(nBack - 1));
      }
      case TPeriod::pdMonth: {
        const TYearMonth month = MonthsBack(dtCurrent, nBack);
        return EndOfAMonth(month.nYear, month.nMonth);
      }
      default: return EndOfAMonth(YearsBack(dtCurrent, nBack), 12);
    }
  }

  bool SamePeriod(TDateTime a, TDateTime b) const {
    return m_Period == TPeriod::pdMonth ? YearMonthOf(a) == YearMonthOf(b) : YearOf(a) == YearOf(b);
  }

  bool Member(TDateTime dtBar) const {
    switch (m_Period) {
      // The scan goes back from the reference, so this holds until the date changes to an earlier
      // one.
      case TPeriod::pdDay: return DateOf(dtBar) >= DateOf(m_dtReference);
      case TPeriod::pdWeek:
        // Going back, a weekday later than the reference's means the week before: from a
        // Wednesday, the previous Friday is out since 5 is above 3. The distance in days catches
        // what that misses, such as the Wednesday 7 days earlier.
        return DayOfTheWeek(dtBar) <= DayOfTheWeek(m_dtReference) && DaysBetween(dtBar, m_dtReference) < 6;
      default: return SamePeriod(dtBar, m_dtFirst);
    }
  }

  // Back from the starting bar while the bars belong to the period; a value kept at a bar covers the earlier ones.
  double Scan(std::int32_t nStart, double dBest) const {
    ILanguageDataSerie& serie = m_Bars.Serie();
    for (std::int32_t pos = nStart; pos >= 0; --pos) {
      if (!Member(m_Bars.Date(pos))) break;
      // Daily extremes skip bars without quantity, a missing quantity counting as 0. The skip
      // comes before the kept value is read, so one on such a bar is passed over.
      if (m_Period == TPeriod::pdDay && m_Bars.Item(pos, c_nQuantity, 0) <= 0) continue;
      double kept = 0;
      // A stored 0 counts as nothing kept. Any other value already covers this bar and the earlier
      // ones of the period, so the scan can end here; this saves walking the whole period again at
      // each new bar.
      if (serie.GetBasicItem(pos, kept, m_nSlot) && kept != 0) {
        if (Better(kept, dBest)) dBest = kept;
        break;
      }
      const double value = Value(pos);
      if (Better(value, dBest)) dBest = value;
    }
    return dBest;
  }

  std::int32_t StorePosition(std::int64_t nBack, std::int32_t nStart, bool bPrescanFailed) const {
    const std::int32_t pos = m_Bars.Position();
    // A running day or week is kept at the current bar, which its value includes; a past one at
    // its last bar, where a later scan for it starts.
    if (m_Period == TPeriod::pdDay || m_Period == TPeriod::pdWeek) return nBack == 0 ? pos : nStart;
    if (pos == 0) return pos;
    const std::int32_t at = nBack == 0 ? pos - 1 : nStart;
    // Just a count of 0 arrives here with a failed prescan, since Run stores nothing for a gap.
    // The bar before then belongs to the previous period, so the added 1 puts the value on the
    // current bar, the first of its own.
    return bPrescanFailed ? at + 1 : at;
  }

  void Store(std::int32_t nPos, double dValue) const {
    // A position of -1 means no bar was old enough, so there is none to keep the value at.
    if (nPos < 0) return;
    m_Bars.Serie().SetBasicItem(nPos, {m_Bars.Date(nPos), dValue}, m_nSlot);
  }

  TPeriodBars m_Bars;
  TPeriod m_Period;
  bool m_bHigh;
  std::int64_t m_nSlot;
  // The day the wanted period is measured from: the current bar's date-time for a count of 0,
  // otherwise the day of the limit.
  TDateTime m_dtReference = 0;
  // The bar the scan starts from, which stands for the whole month or year in Member.
  TDateTime m_dtFirst = 0;
};

// A new scan for each call: what lasts from one call to the next is in the memo slots of the
// series.
double Extreme(TCustomLanguageVirtualMachine& VM, TPeriod Period, bool bHigh, std::int64_t nBack) {
  return TExtremeScan(VM, Period, bHigh).Run(nBack);
}

// ---- Volumes ----

double VolumeOfDay(TCustomLanguageVirtualMachine& VM, std::int64_t nBack) {
  const TPeriodBars bars(VM);
  if (!bars.Valid() || nBack < 0) return c_dNone;
  const std::int32_t pos = bars.Position();
  TDateTime reference = DateOf(bars.CurrentDate());
  double sum = 0;
  if (nBack == 0) {
    sum = bars.Item(pos, c_nVolume, 0);
    // Bars are in date order, so the first bar of another day ends the sum.
    for (std::int32_t at = pos - 1; at >= 0 && DateOf(bars.Date(at)) == reference; --at)
      sum += bars.Item(at, c_nVolume, 0);
    return sum;
  }
  // Days count as the bars show them.
  for (std::int32_t at = pos - 1; at >= 0; --at) {
    const TDateTime day = DateOf(bars.Date(at));
    // Each change of date uses up one count, so days without bars are not counted. With bars on
    // Friday, Monday and the current Tuesday, a count of 2 is Friday.
    if (day < reference) {
      --nBack;
      reference = day;
    }
    // The count drops below 0 on entering the day before the wanted one, where the sum is
    // complete. If the bars run out earlier, the sum stays 0, not -1.
    if (nBack < 0) break;
    if (nBack == 0) sum += bars.Item(at, c_nVolume, 0);
  }
  return sum;
}

double VolumeOfWeek(TCustomLanguageVirtualMachine& VM, std::int64_t nBack) {
  const TPeriodBars bars(VM);
  if (!bars.Valid() || nBack < 0) return c_dNone;
  const std::int32_t pos = bars.Position();
  TDateTime reference = bars.CurrentDate();
  double sum = 0;
  if (nBack == 0) {
    sum = bars.Item(pos, c_nVolume, 0);
    for (std::int32_t at = pos - 1; at >= 0; --at) {
      const TDateTime date = bars.Date(at);
      // The same week test as TExtremeScan::Member, reversed and measured from the current bar.
      if (DayOfTheWeek(date) > DayOfTheWeek(reference) || DaysBetween(date, reference) >= 6) break;
      sum += bars.Item(at, c_nVolume, 0);
    }
    return sum;
  }
  for (std::int32_t at = pos - 1; at >= 0; --at) {
    const TDateTime date = bars.Date(at);
    const bool earlierWeek = DayOfTheWeek(date) > DayOfTheWeek(reference) ||
                             (DaysBetween(date, reference) >= 6 && DateOf(date) != DateOf(reference));
    if (earlierWeek) {
      --nBack;
      // The newest bar of the week just entered becomes the reference, so later weekdays are
      // compared inside that week. Weeks without bars use up no count.
      reference = date;
    }
    if (nBack < 0) break;
    if (nBack == 0) sum += bars.Item(at, c_nVolume, 0);
  }
  return sum;
}

double VolumeOfMonthOrYear(TCustomLanguageVirtualMachine& VM, TPeriod Period, std::int64_t nBack) {
  const TPeriodBars bars(VM);
  if (!bars.Valid()) return c_dNone;
  const TDateTime current = bars.CurrentDate();
  // A month as its year and month; a year as the year alone.
  const auto periodOf = [&](TDateTime dtValue) {
    // A year gets month 0 on both sides of the comparison, so just the years decide.
    return Period == TPeriod::pdMonth ? YearMonthOf(dtValue) : TYearMonth{YearOf(dtValue), 0};
  };
  TYearMonth target{};
  try {
    // Months and years are counted on the calendar, unlike the days and weeks above: a month
    // without bars is still counted and its volume is 0.
    target = Period == TPeriod::pdMonth ? MonthsBack(current, nBack) : TYearMonth{YearsBack(current, nBack), 0};
  } catch (const Exception&) {
    return c_dNone;
  }
  if (nBack < 0) return c_dNone;
  const std::int32_t pos = bars.Position();
  // The current bar belongs to the running period alone, so it is included for a count of 0 only.
  double sum = nBack == 0 ? bars.Item(pos, c_nVolume, 0) : 0;
  // Back to the first bar of an earlier period; bars of later periods are passed over.
  for (std::int32_t at = pos - 1; at >= 0; --at) {
    const TYearMonth period = periodOf(bars.Date(at));
    if (period < target) break;
    if (period == target) sum += bars.Item(at, c_nVolume, 0);
  }
  return sum;
}

// Every function below takes one argument, the number of periods to go back.
std::int64_t Back(const std::int64_t* Stack, std::int32_t nTop) { return LibArg(Stack, nTop, 1, 1); }

}  // namespace

namespace periodlib {

// Expression is expanded inside the function body, so it can use VM, Stack and nTop as named
// there. Each result leaves as a FLOAT cell, volumes included.
#define VELMAR_PERIOD_BODY(Name, Expression)                                                           \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) { \
    return LibFloat(Expression);                                                                       \
  }
VELMAR_PERIOD_BODY(CloseD, CloseOfPeriod(VM, TPeriod::pdDay, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(CloseW, CloseOfPeriod(VM, TPeriod::pdWeek, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(CloseM, CloseOfPeriod(VM, TPeriod::pdMonth, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(CloseY, CloseOfPeriod(VM, TPeriod::pdYear, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(OpenD, OpenOfDay(VM, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(OpenW, OpenOfPeriod(VM, TPeriod::pdWeek, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(OpenM, OpenOfPeriod(VM, TPeriod::pdMonth, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(OpenY, OpenOfPeriod(VM, TPeriod::pdYear, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(HighD, Extreme(VM, TPeriod::pdDay, true, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(LowD, Extreme(VM, TPeriod::pdDay, false, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(HighW, Extreme(VM, TPeriod::pdWeek, true, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(LowW, Extreme(VM, TPeriod::pdWeek, false, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(HighM, Extreme(VM, TPeriod::pdMonth, true, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(LowM, Extreme(VM, TPeriod::pdMonth, false, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(HighY, Extreme(VM, TPeriod::pdYear, true, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(LowY, Extreme(VM, TPeriod::pdYear, false, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(VolumeD, VolumeOfDay(VM, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(VolumeW, VolumeOfWeek(VM, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(VolumeM, VolumeOfMonthOrYear(VM, TPeriod::pdMonth, Back(Stack, nTop)))
VELMAR_PERIOD_BODY(VolumeY, VolumeOfMonthOrYear(VM, TPeriod::pdYear, Back(Stack, nTop)))
#undef VELMAR_PERIOD_BODY

}  // namespace periodlib

}  // namespace velmar
