/*
 * Projects the volume of a whole period by dividing what has traded so far by the share of the
 * period that has elapsed. The share is 0 unless the date is today or falls within a known
 * session. Months and weeks count days plus the evenly spread part of the current session, while a
 * day can use hourly weights. The managers come from the calculation daemon when there is one,
 * otherwise from the global instances.
 */
#include "indicators/framework/projected_volume.h"

#include <numeric>
#include <span>

#include "calc/calc_daemon.h"
#include "core/guarded.h"
#include "loaders/calc_data_loader.h"
#include "model/calendar/time_zone_manager.h"

namespace velmar {
namespace {

constexpr double c_dSecsPerHour = 3'600;
constexpr double c_dDaysPerWeek = 5;

// The share of a day's volume that each hour of the session is expected to bring. The nine BMF hours add up to 1.1555.
constexpr double c_arSevenHours[] = {0.16019, 0.16745, 0.13799, 0.11, 0.11545, 0.1263, 0.18262};
constexpr double c_arEightHoursBMF[] = {0.13177, 0.1156, 0.13127, 0.1139, 0.12816, 0.12818, 0.13124, 0.11984};
constexpr double c_arNineHoursBMF[] = {0.09945, 0.12943, 0.1492, 0.14552, 0.08267, 0.11454, 0.12369, 0.1555, 0.1555};
constexpr double c_arDolFut[] = {0.09294, 0.11746, 0.13277, 0.13911, 0.07655, 0.09065, 0.15782, 0.104, 0.0887};

// Empty when the session has no table, and its volume counts as spread evenly.
std::span<const double> VolumeHourWeights(const TAssetIdentifier& AssetID, bool isBMF, int hours) {
  // Every table returned has at least as many entries as the session has hours, which
  // SessionFraction relies on when it indexes by hour.
  if (isBMF ? hours != 8 && hours != 9 : hours != 7) return {};
  if (AssetID.strTicker == "DOLFUT") return c_arDolFut;
  if (!isBMF) return c_arSevenHours;
  return hours == 9 ? std::span<const double>(c_arNineHoursBMF) : c_arEightHoursBMF;
}

double SessionFraction(int startHour, int endHour, TDateTime date, std::span<const double> weights = {}) {
  const TTimeParts time = DecodeTime(date);
  // Once both tests are passed the start lies below the end, so the division below cannot be by 0.
  if (time.nHour >= endHour) return 1;
  if (time.nHour < startHour) return 0;
  const int hour = time.nHour - startHour;
  const double partOfHour = (time.nMinute * 60 + time.nSecond) / c_dSecsPerHour;
  if (weights.empty()) return (hour + partOfHour) / (endHour - startHour);
  // Full hours count whole and the current one in part: for the seven-hour table from 10 to 17,
  // 11:30 gives 0.16019 + 0.16745 * 0.5 = 0.243915. Spread evenly it would be 1.5 / 7.
  return std::accumulate(weights.begin(), weights.begin() + hour, 0.0) + weights[hour] * partOfHour;
}

bool IsTradingMoment(const TAssetIdentifier& AssetID, const TExchangeManager& exchanges, TDateTime date) {
  TCalcDaemon* daemon = g_CalcDaemon;
  // Crypto times are moved to local time first, so that the comparison with today uses the same
  // clock.
  if (exchanges.IsCripto(AssetID.nBolsa)) {
    date = Deref(daemon ? daemon->TimeZoneManager() : g_TimeZoneManager.load()).ToLocalTime(AssetID.nBolsa, date);
  }
  if (DateOf(date) == Today()) return true;
  TMarketSession session;
  // Without a daemon, only today's dates pass.
  return daemon && daemon->AssetManager().AfterManager().GetSession(AssetID.nBolsa, session, AssetID.strTicker, date) &&
         session.IsInSession(date);
}

double ElapsedFraction(const TAssetIdentifier& AssetID, TSerieLevel level, int startHour, int endHour, TDateTime date) {
  TCalcDaemon* daemon = g_CalcDaemon;
  const TExchangeManager& exchanges = daemon ? daemon->ExchangeManager() : Deref(g_ExchangeManager.load());
  if (!IsTradingMoment(AssetID, exchanges, date)) return 0;

  if (level == TSerieLevel::lvMonth) {
    // Calendar days count, weekends included: halfway through the session on the 15th of a 30-day
    // month gives 14.5 / 30.
    return (DayOf(date) - 1 + SessionFraction(startHour, endHour, date)) / DaysInAMonth(YearOf(date), MonthOf(date));
  }
  if (endHour >= HoursPerDay) return 0;
  if (level == TSerieLevel::lvWeek) {
    // Wednesday at half session gives 2.5 / 5. On a Sunday the share is at most 0, so the
    // projection is 0.
    const int daysSinceMonday = DayOfWeek(date) - 2;  // -1 on a Sunday
    return (daysSinceMonday + SessionFraction(startHour, endHour, date)) / c_dDaysPerWeek;
  }
  // A time of exactly midnight is taken as no progress in the day.
  if (level != TSerieLevel::lvDay || TimeOf(date) == 0) return 0;
  return SessionFraction(startHour, endHour, date,
                         VolumeHourWeights(AssetID, exchanges.IsBMF(AssetID.nBolsa), endHour - startHour));
}

}  // namespace

double GetProjectedVolume(const TAssetIdentifier& AssetID, TSerieLevel Level, int nStartHour, int nEndHour,
                          double dVolume, TDateTime dtDate) {
  double fraction = 0;
  // An exception leaves the fraction at 0, so the caller gets 0.
  Guarded([&] { fraction = ElapsedFraction(AssetID, Level, nStartHour, nEndHour, dtDate); }, [](const std::string&) {});
  // A volume of 1000 at a fraction of 0.25 projects 4000; the test keeps out division by 0 and
  // negative shares.
  return fraction > 0 ? dVolume / fraction : 0;
}

}  // namespace velmar
