/*
 * Walks back through the daily series once per timeframe: past the bars of the current period,
 * then over those of the period before it, whose extremes become a level. The period of the last
 * bar counts as the current one, whatever the clock says.
 */
#include "indicators/market/smc_previous_hl.h"

#include <cmath>

#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Days: the whole-day part; weeks from Monday to Sunday; months of their year.
bool SamePeriod(TSMCTimeframe Timeframe, TDateTime a, TDateTime b) {
  switch (Timeframe) {
    case TSMCTimeframe::tfDaily: return std::floor(a) == std::floor(b);
    // From Monday to Friday both terms grow by 4 and the difference stays; from Sunday to the next
    // Monday it jumps by 7.
    case TSMCTimeframe::tfWeekly: return std::floor(a) - DayOfTheWeek(a) == std::floor(b) - DayOfTheWeek(b);
    case TSMCTimeframe::tfMonthly: return YearOf(a) == YearOf(b) && MonthOf(a) == MonthOf(b);
  }
  return false;
}

// The previous period's level; false when the series reaches bar 0 without meeting one.
bool PreviousLevel(TCustomCalcPriceSGDB& Daily, TSMCTimeframe Timeframe, TSMCPreviousLevel& Level) {
  const std::int32_t Count = Daily.GetValidSize();
  if (Count < 2) return false;
  Daily.GoToIndex(Count - 1);
  const TDateTime R = Daily.GetDate();
  std::int32_t n = Count - 1;
  while (n >= 0 && (Daily.GoToIndex(n), SamePeriod(Timeframe, Daily.GetDate(), R))) --n;
  if (n < 0) return false;
  // This is the latest earlier period that has bars, so after a Monday bar the previous day can be
  // the Friday.
  const TDateTime D = Daily.GetDate();
  // Seeded with the last bar of that period; the strict comparisons below leave the later bar in
  // place when extremes are equal.
  Level = {.QuoteIDHigh = Daily.QuoteID(),
           .QuoteIDLow = Daily.QuoteID(),
           .dHigh = Daily.Max(),
           .dLow = Daily.Min(),
           .Timeframe = Timeframe};
  for (--n; n >= 0; --n) {
    Daily.GoToIndex(n);
    if (!SamePeriod(Timeframe, Daily.GetDate(), D)) break;
    if (Daily.Max() > Level.dHigh) {
      Level.dHigh = Daily.Max();
      Level.QuoteIDHigh = Daily.QuoteID();
    }
    if (Daily.Min() < Level.dLow) {
      Level.dLow = Daily.Min();
      Level.QuoteIDLow = Daily.QuoteID();
    }
  }
  return true;
}

}  // namespace

void TSMCPreviousHLDetector::Detect(TCustomCalcPriceSGDB* a_DailySGDB) {
  // Cleared before the null test, so that a missing series leaves no old levels behind.
  Clear();
  if (!a_DailySGDB) return;
  const std::int32_t nBack = a_DailySGDB->GetActualIndex();
  for (const TSMCTimeframe Timeframe : {TSMCTimeframe::tfDaily, TSMCTimeframe::tfWeekly, TSMCTimeframe::tfMonthly}) {
    TSMCPreviousLevel Level;
    // A timeframe without an earlier period adds no entry, so a level must be found by its
    // Timeframe, not by its position.
    if (PreviousLevel(*a_DailySGDB, Timeframe, Level)) m_lstLevels.push_back(Level);
  }
  a_DailySGDB->GoToIndex(nBack);
}

}  // namespace velmar
