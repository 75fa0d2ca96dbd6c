// The rules that put a price on the exchange's grid and decide whether an order's asset, quantity, price, stop price
// and total value may be sent. Plain routines with no state; they read assets and settings, so they run on the
// connector thread under the engine lock.
//
// A refusal is a result: the routines answer false and leave the user's text in Message. A routine named Validate...
// may also answer true with a text, which is then a notice (that the price will be rounded, say). The checks that
// look at the asset as a whole and at the account that sends it are the routing manager's, declared in
// routing/manager/order_asset_validation.h, and the rules of a price that need nothing but the asset are declared in
// routing/orders/order_price_rules.h.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "routing/orders/order_price_rules.h"

namespace velmar {

class TBaseDataLoader;
class TCustomAsset;
class TRotConfigManager;
struct SendOrderRec;

struct TPriceCheckOptions {
  bool bIsStop = false;
  bool bAllowRounding = false;  // an off-grid price passes with a notice instead of being refused
  bool bLogOnError = false;
};

// What the order-level checks measure against: the asset's last price, its lot and minimum quantity in routing units,
// and its price grid.
struct TReferenceValues {
  double dLastPrice = 0;
  std::int64_t nLote = 1;
  std::int64_t nMinQtd = 1;
  int nFloatDigits = 2;
  double dMinIncrement = 0.01;
};

// Side is 1 for a buy and 2 for a sell. The prices are judged on the reference's grid; its last price is only logged.
bool ValidateOrderPrice(TBaseDataLoader* Loader, std::string& Message, std::uint8_t Side,
                        const TReferenceValues& Reference, double dPreco, double dStopPrice,
                        const TAssetIdentifier& AssetID, TPriceCheckOptions options);
// A stop is judged on the reference's grid and against its last price.
bool ValidateOrderStopPrice(TBaseDataLoader* Loader, std::string& Message, std::uint8_t Side,
                            const TReferenceValues& Reference, double dStopPrice, const TAssetIdentifier& AssetID,
                            bool bAllowRounding);

// The maximum order quantity that the routing settings set, in routing units.
struct TOrderQtdLimits {
  bool bTickerUseMaxQtd = false;    // the asset has a maximum of its own
  std::int64_t nTickerMaxQtd = -1;  // the asset's maximum, or -1 for none
  bool bMaxDefaultQtdEnabled = false;
  double dMaxQtd = 0;  // the default maximum, in shown units
};
TOrderQtdLimits GetOrderQtdLimits(const TRotConfigManager* Settings, const TAssetIdentifier& AssetID);

// Quantities are in routing units, judged on the reference's lot and minimum quantity. A maximum of -1 in the settings
// means no limit; without settings there is none.
bool ValidateOrderQtd(TBaseDataLoader* Loader, const TRotConfigManager* Settings, std::string& Message,
                      const TAssetIdentifier& AssetID, bool bIgnoreMaxQtd, std::int64_t nQtd, std::int64_t nMaxFloor,
                      const TReferenceValues& Reference);
// The apparent quantity of an iceberg order; 0 shows the whole quantity.
bool ValidateOrderMaxFloor(std::string& Message, const TAssetIdentifier& AssetID, std::int64_t nLote,
                           std::int64_t nMaxFloor, std::int64_t nQtd);

// The order given by its total: the quantity that the best offer on the other side buys or sells for it. Loader holds
// the asset; Settings, the routing settings that tell how forex results are shown, may be null.
std::int64_t GetMarketOrderQtd(TBaseDataLoader* Loader, const TRotConfigManager* Settings, const SendOrderRec& Request);
std::int64_t QtdFromValue(const TRotConfigManager* Settings, const TCustomAsset& Asset, double dPrice, double dValue);
double ContractQtdFromValue(const TCustomAsset& Asset, double dPrice, double dValue);

}  // namespace velmar
