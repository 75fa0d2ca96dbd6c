/*
 * Works out how far back trades should reach for an asset. The count comes from a ticker prefix,
 * then from the asset itself, and otherwise falls back to months; it is scaled and subtracted from
 * the opening time of the session found for the given date.
 */
#include "loaders/main_after_date_manager.h"

#include <optional>

#include "core/log_text.h"
#include "loaders/asset.h"
#include "loaders/published_assets.h"
#include "logging/log.h"

namespace velmar {
namespace {

struct TBusyTicker {
  std::string_view strPrefix;
  std::int32_t nSessions;
};

constexpr TBusyTicker c_arBusyTickers[] = {{"WIN", 8}, {"BTC/USDT", 8}, {"WDO", 30}, {"DOL", 180}, {"IND", 180}};
constexpr int c_nMonthsForUnknownAsset = 12;

// A matching prefix wins over the asset's own setting, even when the asset exists. Empty means
// that neither source knew the ticker.
std::optional<std::int32_t> SessionsOfTrades(const TAssetIdentifier& AssetID) {
  for (const TBusyTicker& busy : c_arBusyTickers) {
    if (AssetID.strTicker.starts_with(busy.strPrefix)) return busy.nSessions;
  }
  if (TAsset* asset = FindAsset(AssetID)) return asset->GetDaysForTrades();
  return std::nullopt;
}

}  // namespace

TDateTime TAfterDateManager::GetStartDateForTrades(const TAssetIdentifier& a_AssetID, TDateTime a_dtDate,
                                                   double a_nMultiplier) {
  TMarketSession session;
  GetSession(a_AssetID.nBolsa, session, a_AssetID.strTicker, a_dtDate);

  // Negative, to step backwards, and truncated towards zero: 30 sessions at 1.5 give -45, while 8
  // at 0.1 give 0.
  const auto back = [&](std::int32_t count) { return -static_cast<std::int32_t>(Trunc(a_nMultiplier * count)); };
  const auto sessions = SessionsOfTrades(a_AssetID);
  const TDateTime start = sessions ? IncSessions(a_AssetID.nBolsa, back(*sessions), /*bAllMarketDays=*/true,
                                                 a_AssetID.strTicker, session.GetOpenTime())
                                   : IncMonth(session.GetOpenTime(), back(c_nMonthsForUnknownAsset));
  AppendLogVelmar("TAfterDateManager.GetStartDateForTrades: Asset={} Result={}", a_AssetID.ToString(),
                  DateTimeToLogStr(start));
  return start;
}

}  // namespace velmar
