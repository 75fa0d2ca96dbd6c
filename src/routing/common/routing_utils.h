// What the routing manager, the brokers, the accounts, the orders and the positions share: the identity of orders and
// position assets, the asset that prices a crypto coin, the results of crypto contracts, exchange and broker facts,
// the sets of challenge brokers and accounts, and the keys of accounts and wallet groups. The functions read assets,
// so they run on the connector thread; only the challenge account set may be used from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/sub_account_records.h"
#include "platform/date_time.h"

namespace velmar {

class TAsset;
class TBaseDataLoader;
class TCustomAsset;

// What the results and values of the trading layer read of the user's routing settings: whether results are shown in
// percent only, and the currency of the view. The routing settings are one; the functions below take null for none.
class IResultDisplaySettings {
 public:
  virtual bool ShowOnlyPercResult() const = 0;
  // The currency code of the view, such as "USD".
  virtual std::string CurrencyViewCode() const = 0;

 protected:
  ~IResultDisplaySettings() = default;
};

// The exchange of the coins' balances.
inline constexpr std::uint8_t c_nCoinBalanceExchange = 52;

// The market prices of an asset when an order request is made, passed with the request to the broker.
struct TPriceInfo {
  double LastPrice = 0;
  double BuyPrice = 0;
  double SellPrice = 0;
};

// Orders and ids.

// The client order ids when the first has one; otherwise the library's ids, of which -1 is none.
bool IsSameOrderID(std::string_view ClOrdID1, std::string_view ClOrdID2, std::int64_t VelmarID1,
                   std::int64_t VelmarID2);
// An order that was not sent through this platform.
bool IsExternalClOrdID(std::string_view ClOrdID);
// The indexes of the largest quantity, and in nGap how far the next smaller one lies below it.
std::vector<int> MaxQuantityIndexes(const std::vector<std::int64_t>& Quantities, std::int64_t& nGap);

// Brokers and exchanges.

// The main exchange of a broker: 39 for the crypto brokers, 0 for the others.
std::uint8_t GetBolsaByBrokerID(std::int32_t nCorretoraID, bool bIncludeAlternate);
bool IsCriptoBroker(std::int32_t nCorretoraID);
// 0 stocks, 1 derivatives, 2 others.
std::uint8_t GetMarketKind(std::uint8_t nBolsa);
// The exchanges whose accounts keep a position mode per asset.
bool IsPositionModeBolsa(std::uint8_t nBolsa);
bool UseCriptoRules();
bool HasBrokerageProfileFlag();
void GetSimulatorName(std::int32_t nCorretoraID, std::string& Name);
// The type of a stop or stop-limit order on a crypto or international asset: stop limit.
std::uint8_t GetCriptoStopOrderType(const TAccountDescription& AccountDescription, std::uint8_t nBolsa);
// 0 spot, 1 futures, 2 options; -1 for anything else.
int AssetClassToIndex(TAssetClass AssetClass);

// The challenge brokers, kept by the broker objects on the connector thread.
void UpdateChallengeBrokerSet(std::int32_t nCorretoraID, bool bAdd);
// The challenge accounts, kept by the accounts. Any thread; an empty account id changes nothing.
void UpdateChallengeAccountSet(std::int32_t nCorretoraID, const std::string& AccountID, bool bAdd);
bool HasAnyChallengeBrokerOrAccount();
// Ends a run.
void ClearChallengeSets();

// Assets.

bool IsCriptoFutureAssetID(const TAssetIdentifier& AssetID, bool bCheckAsset);
// The fractional market of an asset ("PETR4F"), the asset itself when it is fractional, or the empty identifier, as
// far as Loader knows the asset; the empty identifier without one.
void GetFracionaryAssetID(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, TAssetIdentifier& FracAssetID);
// The identifier under which a position keeps an asset: a fractional asset counts as its integral one. Loader holds
// the asset and its ticker information; without one, every asset counts as integral.
void GetPositionAssetID(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, TAssetIdentifier& PositionAssetID);
void GetAccountPositionAssetID(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, bool& bHasInfo,
                               TAssetIdentifier& PositionAssetID);
bool IsSamePositionAsset(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID1, const TAssetIdentifier& AssetID2);
// Whether an asset of the exchange may have a balance identifier of its own: only a coin's may; any other asset is its
// own balance.
bool MayHaveBalanceAssetID(std::uint8_t nBolsa);

// The asset whose quote prices AssetID in a currency (1 BRL, 2 USD, 200 USDT...; 0 is BRL): the asset itself when
// its data is valid, else the pair of its coin with that currency or with another that can be converted. The asset
// lives as long as Loader holds it; null without one.
TAsset* GetAssetReference(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::uint8_t nCurrency);
// Leaves ReferenceID as it was when there is no reference.
void GetAssetReferenceID(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::uint8_t nCurrency,
                         TAssetIdentifier& ReferenceID);
TAsset* GetAssetReferenceAt(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::uint8_t nBolsa,
                            std::uint8_t nCurrency);

// In session on its exchange now; true without time zones or a loader to tell.
bool IsAssetInSession(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID);
bool IsInvalidCriptoAsset(const TCustomAsset* Asset);
bool IsAssetInvalid(const TAsset* Asset);
// False without a loader.
bool IsClosedAsset(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID);
TDateTime AdjustDateToExchange(const TAssetIdentifier& AssetID, TDateTime dtDate);

// A crypto coin as the pair that it is valued in: "BTC" becomes "BTC/" and the coin, or, when no coin is given, the
// currency of the view of Settings, or "USD" without settings. Loader tells the spot coins; without one nothing
// changes.
void GetPositionAssetIDAdjusted(TBaseDataLoader* Loader, const IResultDisplaySettings* Settings,
                                const TAssetIdentifier& AssetID, const std::string& Coin,
                                TAssetIdentifier& AdjustedAssetID);
// The identifier of a coin's balance, on the coin-balance exchange when bBalanceExchange is set.
void GetAssetIDSaldo(TBaseDataLoader* Loader, const IResultDisplaySettings* Settings, const TAssetIdentifier& AssetID,
                     bool bBalanceExchange, TAssetIdentifier& SaldoAssetID);

// Results and accounts.

// Results and values. Settings are the user's routing settings, which may be null; the forms of an identifier find
// the asset in Loader.

// False when the routing settings show results in percent only.
bool ShowValueResults(const IResultDisplaySettings* Settings);
// Results in points: the derivatives exchange, and futures, indexes, bonds and commodities.
bool IsPointsResultAsset(const IResultDisplaySettings* Settings, const TCustomAsset* Asset);
bool IsPointsResultAssetID(TBaseDataLoader* Loader, const IResultDisplaySettings* Settings,
                           const TAssetIdentifier& AssetID);
// Results in pips: forex.
bool IsPipsResultAsset(const IResultDisplaySettings* Settings, const TCustomAsset* Asset);
bool IsPipsResultAssetID(TBaseDataLoader* Loader, const IResultDisplaySettings* Settings,
                         const TAssetIdentifier& AssetID);
// The value of an order in money; dQtd is in shown units.
double GetContractOrderValue(const IResultDisplaySettings* Settings, const TCustomAsset& Asset, double dQtd,
                             double dPrice);
// The currency code of the routing settings' view; empty without routing settings.
std::string GetCurrencyViewText(const IResultDisplaySettings* Settings);

// The result of a crypto contract between two prices, in money or, with bPercent, in percent of the margin. Long and
// short positions take the same formula with the signed quantity on exchanges 13 and 14.
double CalcCriptoContractResult(const TCustomAsset* Asset, bool bPercent, bool bInQuote, std::int64_t nQtd,
                                double dEntryPrice, double dExitPrice, double dLeverage);
// "12_ACC_FollowerMAM": broker, account and kind of wallet, the two multi-account kinds under one name.
std::string GetWalletGroupKey(const TAccountDescription& Description, std::uint8_t WalletType);
// Account id, broker id and the broker's feed separated by #29, then " | " and Extra.
std::string MakeAccountKey(const std::string& AccountID, std::int32_t nCorretoraID, std::uint8_t nFeedID,
                           const std::string& Extra);
// A new record with no broker, no ids and everything allowed; the caller owns it.
SubAccountAsset NewSubAccountAsset();

}  // namespace velmar
