/*
 * Adds the quote currency to the identifiers of crypto spot assets, and decides whether a result
 * is given in points or in pips. The identifier functions copy the input to the output first, so
 * each early return hands the identifier back unchanged. The points and pips tests all depend on
 * ShowValueResults, and GetContractOrderValue uses the pips test to choose its formula.
 */
#include "routing/manager/routing_utils.h"

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "model/market/exchange_manager.h"
#include "platform/text.h"
#include "routing/brokers/rot_config_manager.h"

namespace velmar {

void GetPositionAssetIDAdjusted(TBaseDataLoader* Loader, const TRotConfigManager* Settings,
                                const TAssetIdentifier& AssetID, const std::string& Coin,
                                TAssetIdentifier& AdjustedAssetID) {
  AdjustedAssetID = AssetID;
  if (!AssetID.IsCripto()) return;
  const TAsset* asset = FindOrCreateAsset(Loader, AssetID, "GetPositionAssetIDAdjusted");
  if (!asset || !asset->IsCriptoSpot()) return;
  const auto slash = AssetID.strTicker.find('/');
  // A slash counts only after at least one character: BTC/USD stays as it is, while a ticker that
  // begins with a slash still gets the suffix.
  if (slash != std::string::npos && slash >= 1) return;
  // Coin comes before the currency of the settings, and USD serves only without settings: BTC with
  // an empty Coin and null Settings becomes BTC/USD.
  const std::string quote = !Coin.empty() ? Coin : Settings ? GetCurrencyViewText(Settings) : std::string("USD");
  AdjustedAssetID.strTicker = AssetID.strTicker + "/" + quote;
}

void GetAssetIDSaldo(TBaseDataLoader* Loader, const TRotConfigManager* Settings, const TAssetIdentifier& AssetID,
                     bool bBalanceExchange, TAssetIdentifier& SaldoAssetID) {
  SaldoAssetID = AssetID;
  if (!MayHaveBalanceAssetID(AssetID.nBolsa)) return;
  const TExchangeManager* exchanges = g_ExchangeManager;
  const TAsset* asset = FindOrCreateAsset(Loader, AssetID, "GetAssetIDSaldo");
  if (!asset || !asset->IsCripto() || !asset->IsCriptoSpot()) return;
  // Replaced before the ticker is adjusted, so that the asset lookup in GetPositionAssetIDAdjusted
  // runs on the balance exchange.
  if (bBalanceExchange && !exchanges->IsReplay(AssetID.nBolsa)) SaldoAssetID.nBolsa = c_nCoinBalanceExchange;
  const TAssetIdentifier balance = SaldoAssetID;
  GetPositionAssetIDAdjusted(Loader, Settings, balance, "", SaldoAssetID);
}

bool ShowValueResults(const TRotConfigManager* Settings) {
  // Null settings count as showing values.
  return !Settings || !Settings->OrderEntry().ShowOnlyPercResult();
}

bool IsPointsResultAsset(const TRotConfigManager* Settings, const TCustomAsset* Asset) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (!ShowValueResults(Settings) || !Asset || !exchanges) return false;
  using enum TBrivantoType;
  return exchanges->IsBMF(Asset->Bolsa()) ||
         IsOneOf(Asset->BrivantoType(), btFutures, btIndex, btBonds, btIndexFutures, btCommodity);
}

bool IsPointsResultAssetID(TBaseDataLoader* Loader, const TRotConfigManager* Settings,
                           const TAssetIdentifier& AssetID) {
  if (!ShowValueResults(Settings)) return false;
  const TExchangeManager* exchanges = g_ExchangeManager;
  // The exchange alone can decide, so an identifier counts here even when no asset is found for
  // it.
  if (exchanges && exchanges->IsBMF(AssetID.nBolsa)) return true;
  return IsPointsResultAsset(Settings, FindAsset(Loader, AssetID));
}

bool IsPipsResultAsset(const TRotConfigManager* Settings, const TCustomAsset* Asset) {
  return ShowValueResults(Settings) && Asset && Asset->IsForex();
}

bool IsPipsResultAssetID(TBaseDataLoader* Loader, const TRotConfigManager* Settings, const TAssetIdentifier& AssetID) {
  return ShowValueResults(Settings) &&
         IsPipsResultAsset(Settings, FindOrCreateAsset(Loader, AssetID, "IsPipsResultAssetID"));
}

double GetContractOrderValue(const TRotConfigManager* Settings, const TCustomAsset& Asset, double dQtd, double dPrice) {
  const double M = Asset.ContractMultiplier();
  // With multiplier 100, quantity 3 and price 50, an inverse contract gives 300, as the price
  // stays out, and another contract gives 15000. An asset that is not contract-based gives 150, or
  // 15000 if it passes the pips test.
  if (Asset.IsContractBased()) return Asset.IsInverseContract() ? M * dQtd : M * dQtd * dPrice;
  return IsPipsResultAsset(Settings, &Asset) ? M * dQtd * dPrice : dQtd * dPrice;
}

std::string GetCurrencyViewText(const TRotConfigManager* Settings) {
  return Settings ? TRotConfigManager::CurrencyViewString2(Settings) : std::string();
}

}  // namespace velmar
