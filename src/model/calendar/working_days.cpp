/*
 * Counts the working days between two dates and builds on that count to step a date forward or
 * back and to turn interest rates into unit prices and back. CountWorkingDays is the centre: it
 * looks in a process-wide cache guarded by a mutex, and on a miss counts the days, takes off
 * holidays and a special closing, and stores the result. Both sets of managers share that cache,
 * whose entries stay until ResetWorkingDaysCache. WorkingDaysBetween stands apart, using plain
 * arithmetic with neither managers nor cache. The ticker tests at the end look at text and
 * exchange alone.
 */
#include "model/calendar/working_days.h"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/holiday_manager.h"
#include "model/market/exchange_manager.h"
#include "platform/encodings.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

// A double, so that dividing a day count by it keeps the fraction of a year.
constexpr double c_dWorkingDaysPerYear = 252;
constexpr double c_dFaceValue = 100'000;
// CountWeekdays relies on this numbering, Sunday 1 to Saturday 7, in its arithmetic as well as in
// its tests.
constexpr int c_nSunday = 1;
constexpr int c_nSaturday = 7;

// Cache key. The dates are whole days, so calls that differ in the time of day share one entry.
struct WorkingDaysRec {
  std::int64_t dtFirst = 0;
  std::int64_t dtLast = 0;
  std::uint8_t nBolsa = 0;
  bool bAllowRegional = false;

  // std::map orders its keys by this, so a field added here separates entries without further
  // code.
  auto operator<=>(const WorkingDaysRec&) const = default;
};

class TWorkingDaysCache {
 public:
  // Never destroyed: our threads may still count while a host that did not finalise is exiting.
  static TWorkingDaysCache& Instance() {
    static auto& cache = *new TWorkingDaysCache;
    return cache;
  }

  // Gives a copy of the count, so nothing refers into the map once the lock is released.
  std::optional<std::int32_t> Find(const WorkingDaysRec& key) {
    const std::lock_guard lock(m_csCounts);
    const auto found = m_dctCounts.find(key);
    return found != m_dctCounts.end() ? std::optional(found->second) : std::nullopt;
  }

  void Store(const WorkingDaysRec& key, std::int32_t count) {
    const std::lock_guard lock(m_csCounts);
    m_dctCounts[key] = count;
  }

  void Clear() {
    const std::lock_guard lock(m_csCounts);
    m_dctCounts.clear();
  }

 private:
  std::mutex m_csCounts;
  std::map<WorkingDaysRec, std::int32_t> m_dctCounts;
};

bool IsWeekday(int dayOfWeek) { return dayOfWeek != c_nSunday && dayOfWeek != c_nSaturday; }

// The rest of the first day's week, the start of the last day's, and the whole weeks between.
std::int32_t CountWeekdays(TDateTime firstDay, TDateTime lastDay) {
  // From a Wednesday (4) to the next Tuesday (3): min(3, 5) gives Wednesday to Friday, min(2, 5)
  // gives Monday and Tuesday, and no whole week lies between, so 5. Within one week the two parts
  // overlap and weeks is -1: Monday to Friday is 5 + 5 - 5 = 5.
  const int first = DayOfWeek(firstDay);
  const int last = DayOfWeek(lastDay);
  const std::int64_t weeks = Trunc((lastDay - (last - 1)) - (firstDay + (8 - first))) / 7;
  const auto count = static_cast<std::int32_t>(std::min(7 - first, 5) + std::min(last - 1, 5) + 5 * weeks);
  // Backwards, the sum leaves both ends out.
  return count < 0 ? count - IsWeekday(first) - IsWeekday(last) : count;
}

TDateTime StepWorkingDays(std::uint8_t nBolsa, std::int32_t nInc, bool bAllowRegional, bool bMainManagers,
                          TDateTime dtDate) {
  // CountWorkingDays wants its dates in order, and a backward step hands them over reversed.
  const auto count = [&](TDateTime a, TDateTime b) {
    return CountWorkingDays(nBolsa, bAllowRegional, bMainManagers, std::min(a, b), std::max(a, b));
  };
  const int direction = nInc < 0 ? -1 : 1;
  // Jumps by calendar days first, then extends by as many days as are still missing. Friday plus 1
  // without holidays lands on Saturday with one of two days found; Sunday adds none, Monday adds
  // the last.
  TDateTime result = IncDay(dtDate, nInc);
  // Widened before abs, because the smallest 32-bit value has no positive counterpart in 32 bits.
  std::int64_t missing = std::abs(std::int64_t{nInc}) + 1 - count(dtDate, result);
  while (missing > 0) {
    const TDateTime firstAdded = IncDay(result, direction);
    // A stretch of `missing` days holds at most that many working days, so the search cannot
    // overshoot and ends on a working day.
    result = IncDay(result, direction * missing);
    missing -= count(firstAdded, result);
  }
  return result;
}

// Takes regional holidays into account and uses the main managers, whichever thread asks.
std::int32_t WorkingDaysToMaturity(std::uint8_t nBolsa, TDateTime dtMaturity, TDateTime dtDate) {
  return CountWorkingDays(nBolsa, true, true, dtDate == 0 ? GetServerDateTime() : dtDate, dtMaturity);
}

bool IsContractOf(std::string_view ticker, std::string_view root, std::size_t length) {
  return ticker.starts_with(root) && Utf16Length(ticker) == length;
}

}  // namespace

std::int32_t CountWorkingDays(std::uint8_t nBolsa, bool bAllowRegional, bool bMainManagers, TDateTime dtFirst,
                              TDateTime dtLast) {
  // Needed even for a cached count, since the key is built from the exchange's replay origin. The
  // holiday manager is fetched on a miss alone.
  const TExchangeManager& exchanges = Deref(bMainManagers ? g_ExchangeManager.load() : g_CalcExchangeManager.load());
  const WorkingDaysRec key{Trunc(dtFirst), Trunc(dtLast), exchanges.GetReplayOrigExchange(nBolsa), bAllowRegional};
  if (const auto cached = TWorkingDaysCache::Instance().Find(key)) return *cached;

  const THolidayManager& holidays = Deref(bMainManagers ? g_HolidayManager.load() : g_CalcHolidayManager.load());
  std::int32_t count =
      exchanges.IsCripto(nBolsa) ? DaysBetween(dtFirst, dtLast) + 1 : CountWeekdays(DateOf(dtFirst), DateOf(dtLast));
  // A backward count is negative, so its holidays are added to bring it towards zero, and the
  // dates are swapped to pass the earlier one first.
  if (count > 0) {
    count -= holidays.CountHolidays(key.nBolsa, dtFirst, dtLast, true, bAllowRegional);
  } else {
    count += holidays.CountHolidays(key.nBolsa, dtLast, dtFirst, true, bAllowRegional);
  }
  if (HasSpecialClosingBetween(nBolsa, dtFirst, dtLast)) --count;

  // No lock is held while counting. Two threads that miss together both count, and the later one
  // overwrites the entry.
  TWorkingDaysCache::Instance().Store(key, count);
  return count;
}

void ResetWorkingDaysCache() { TWorkingDaysCache::Instance().Clear(); }

TDateTime IncWorkingDays(std::uint8_t nBolsa, std::int32_t nInc, bool bAllowRegional, bool bMainManagers,
                         TDateTime dtDate) {
  // The fallback is set beforehand. StepWorkingDays assigns its result on success alone, so after
  // a failure this calendar date is what gets logged and returned.
  TDateTime result = dtDate + nInc;
  Guarded([&] { result = StepWorkingDays(nBolsa, nInc, bAllowRegional, bMainManagers, dtDate); },
          [&](const std::string&) {
            TExceptionObject::SilentException(
                nullptr, fmt::format("RuvUtils.IncWorkingDays Date={} Bolsa={} Inc={} Result={}",
                                     DateTimeToLogStr(dtDate), BolsaToStr(nBolsa), nInc, DateTimeToLogStr(result)));
          });
  return result;
}

std::int32_t WorkingDaysBetween(TDateTime dtA, TDateTime dtB) {
  const auto [earlier, later] = std::minmax(dtA, dtB);
  const int days = DaysBetween(earlier, later);
  // Two for each full week; the remainder is settled by the weekdays of both ends. Friday to
  // Monday is 3 days, and 6 > 2 shows that a weekend was crossed, so 3 - 2 = 1.
  int weekendDays = 2 * (days / 7);
  if (DayOfWeek(earlier) > DayOfWeek(later)) {
    weekendDays += 2;
  } else if (DayOfWeek(later) == c_nSaturday) {
    weekendDays += 1;
  }
  // A Saturday compared with itself gives 0 - 1, which is raised to 0.
  return std::max(days - weekendDays, 0);
}

double CalcDI1PU(std::uint8_t nBolsa, bool bMinusOne, double dRate, TDateTime dtMaturity, TDateTime dtDate) {
  const std::int32_t days = WorkingDaysToMaturity(nBolsa, dtMaturity, dtDate) - (bMinusOne ? 1 : 0);
  // At 10 percent and 252 days growth is 1.1 and the price 100,000 / 1.1, about 90,909.09. A rate
  // of -100 makes growth 0 for a positive day count, and the price is then 1 instead of a division
  // by zero.
  const double growth = std::pow(1 + dRate / 100, days / c_dWorkingDaysPerYear);
  return growth == 0 ? 1 : c_dFaceValue / growth;
}

// Solves the formula of CalcDI1PU for the rate: 90,909.09 at 252 days gives 10 again. It matches
// prices made with bMinusOne false, as it leaves no day out.
double CalcDI1PUVolume(std::uint8_t nBolsa, double dPU, TDateTime dtMaturity, TDateTime dtDate) {
  const std::int32_t days = WorkingDaysToMaturity(nBolsa, dtMaturity, dtDate);
  if (days == 0 || dPU == 0) return 0;
  return (std::pow(c_dFaceValue / dPU, c_dWorkingDaysPerYear / days) - 1) * 100;
}

bool IsDI1Ticker(std::string_view Ticker) { return IsContractOf(Ticker, "DI1", 6); }

bool IsDAPTicker(std::string_view Ticker) { return IsContractOf(Ticker, "DAP", 6); }

// Unlike the two tests above, this one also requires exchange 'F'. The three-letter root is
// followed by six more characters.
bool IsRateOptionTicker(const TAssetIdentifier& AssetID) {
  static constexpr std::string_view roots[] = {"DII", "DIF", "DAI", "DAF"};
  return AssetID.nBolsa == 'F' &&
         std::ranges::any_of(roots, [&](std::string_view root) { return IsContractOf(AssetID.strTicker, root, 9); });
}

bool IsRateQuotedAssetID(const TAssetIdentifier& AssetID) {
  // Every root above begins with a 'D': most tickers are told apart by their first character.
  if (!AssetID.strTicker.starts_with('D')) return false;
  return IsDI1Ticker(AssetID.strTicker) || IsDAPTicker(AssetID.strTicker) || IsRateOptionTicker(AssetID);
}

}  // namespace velmar
