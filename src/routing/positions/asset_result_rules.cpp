/*
 * Answers the questions that an account asset's result calculation puts before and during its
 * work. The asset's kind decides most of them: crypto spot, collateral and futures each take their
 * own branch. Prices and rates come from the asset's totals, its reference and the global currency
 * converter. The object keeps no state of its own, but the consolidated buy price is written back
 * into the asset's day totals.
 */
#include "routing/positions/asset_result_rules.h"

#include <algorithm>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/currency_converter.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/currency.h"
#include "model/market/market_session.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/asset_result_settings.h"
#include "routing/positions/asset_results.h"
#include "routing/positions/position_account.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

using enum TPositionType;

std::string TAssetResultRules::ViewCurrencyCode() const {
  return CurrencyToStr(TRotConfigManager::GetCurrencyView(m_AccountAsset.Settings()));
}

// With no reference or 0 digits the answer is 2; with 5 digits it is 5.
int TAssetResultRules::PriceDigits(const TAsset* Reference) {
  return std::max(2, Reference ? Reference->FloatDigits() : 0);
}

// Only the dates are compared, so an option still counts as live through the whole of its validity
// day and expires when the next date begins. The clock follows the reference's replay.
bool TAssetResultRules::IsExpiredOption(const TAsset* Reference) const {
  if (!Reference || Reference->TipoAtivo() != TAtivoType::atOpcao) return false;
  return DateOf(m_AccountAsset.Services().ServerClock(Reference->Replay())) > DateOf(Reference->Validity());
}

// A future held as collateral is ruled out first, since the collateral test below would otherwise
// accept it. Spot-like crypto and other collateral convert only when the caller names no reference
// asset.
bool TAssetResultRules::MustConvertResult(const TAssetIdentifier* pAssetIDRef) const {
  const TRoteamentoAccountAsset& asset = m_AccountAsset;
  if (asset.Kind().GetIsFutureCollateral()) return false;
  const bool bSpotLike =
      asset.Kind().GetIsCripto() && !asset.Kind().GetIsCriptoFuture() && !asset.Kind().GetIsCriptoOptions();
  if (bSpotLike || asset.Kind().GetIsCollateral()) return pAssetIDRef == nullptr;
  return false;
}

// A spot asset whose base is its own price currency has no result. Collateral needs a nonzero
// average open price and a base other than the view currency.
bool TAssetResultRules::CanCalculateResult() {
  TRoteamentoAccountAsset& asset = m_AccountAsset;
  const TAsset* own = asset.Asset();
  if (asset.Kind().GetIsCriptoSpot() && own && own->BaseAsset() == own->CurrencyAsset()) return false;
  if (asset.Kind().GetIsCollateral()) {
    return asset.AvgPrices().GetAvgPriceOpenPosition(std::string(), asset.ResolvePositionType(ptUndefined)) != 0 &&
           own && own->BaseAsset() != ViewCurrencyCode();
  }
  return true;
}

// The price currency is the usual answer. The exception is a spot pair priced in this asset's own
// base: if the own asset is BTC/USDT and the pair is ETH/BTC, the answer is ETH. Without an asset
// the text is empty, which Rate treats as a rate of 1.
std::string TAssetResultRules::GetConversionCoin(const TAsset* Asset) const {
  if (!Asset) return std::string();
  const TAsset* own = m_AccountAsset.Asset();
  if (Asset->IsCriptoSpot() && Asset->BaseAsset() != Asset->CurrencyAsset() && own &&
      Asset->CurrencyAsset() == own->BaseAsset() && own->BaseAsset() != own->CurrencyAsset()) {
    return Asset->BaseAsset();
  }
  return Asset->CurrencyAsset();
}

// Without a result account the factor is 1, which leaves a scaled result unchanged.
double TAssetResultRules::GetAccountLeverage() const {
  const IPositionAccount* account = m_AccountAsset.ResultAccount();
  return account ? account->GetLeverage(m_AccountAsset.AssetID(), m_AccountAsset.HedgeID()).dLeverage : 1;
}

void TAssetResultRules::ScaleByLeverage(TPositionResult& Result, double dLeverage) {
  Result.dResultPt *= dLeverage;
  Result.dResultPip *= dLeverage;
  Result.dResultPerc *= dLeverage;
  Result.dResultTick *= dLeverage;
}

// For collateral other than futures, the daily average is replaced by the reference's last close
// converted into the view currency: a close of 100 at a rate of 5 gives 500. That price is also
// stored in the day totals, so this call has a side effect. Without a reference the average
// stands.
double TAssetResultRules::GetConsolidatedBuyPrice() {
  TRoteamentoAccountAsset& asset = m_AccountAsset;
  TAssetDayTotals& totals = asset.DayTotals();
  double price = ResultSettings(asset.Settings()).DailyType == TDailyResultType::drIntraDaily
                     ? totals.BuyAvgPriceTotal()
                     : totals.AvgBuyPriceTotalVosk();
  if (asset.Kind().GetIsCollateral() && !asset.Kind().GetIsFutureCollateral()) {
    if (TAsset* reference = asset.GetAssetRef(nullptr, ptUndefined)) {
      price = Rate(reference->CurrencyAsset(), ViewCurrencyCode(),
                   AdjustDateToExchange(asset.AssetID(), asset.AvgPrices().GetAvgDate()), reference->Bolsa()) *
              reference->Quote().LastClose();
      totals.SetBuyAvgPriceTotal(price);
    }
  }
  return price;
}

// The crypto answer comes before Session is used, so Session then keeps what the caller put in it.
// For other assets the opening instant itself already counts.
bool TAssetResultRules::HasSessionToday(TAsset* AssetRef, TMarketSession& Session) const {
  if (m_AccountAsset.Kind().GetIsCripto()) return true;
  if (!AssetRef) return false;
  const TDateTime now = GetServerDateTime(AssetRef->Replay());
  TCustomAfterDateManager& sessions = AssetRef->AfterDateManager();
  sessions.GetSession(AssetRef->Bolsa(), Session, AssetRef->Ticker(), DateOf(now));
  return sessions.HasSession(Session, now) && CompareDateTimeMS(now, Session.GetOpenTime()) >= 0;
}

// A missing converter, an empty code or equal codes give 1 with ccrOK, so ccrRes alone does not
// tell a caller that a conversion took place.
double TAssetResultRules::Rate(const std::string& strSource, const std::string& strDest, TDateTime dtDate,
                               std::uint8_t nExchange, TCurrencyConvertResult* ccrRes) {
  TCurrencyConverter* converter = g_CurrencyConverter;
  if (!converter || strSource.empty() || strDest.empty() || strSource == strDest) {
    if (ccrRes) *ccrRes = TCurrencyConvertResult::ccrOK;
    return 1;
  }
  const TConversionRate rate = converter->GetConversionRate({.strSource = strSource,
                                                             .strDest = strDest,
                                                             .nExchange = nExchange,
                                                             .dtDate = dtDate,
                                                             .Listener = &m_AccountAsset.Listener()});
  if (ccrRes) *ccrRes = rate.ccrOrigin;
  return rate.dRate;
}

}  // namespace velmar
