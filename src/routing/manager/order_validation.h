// The rules that put a price on the exchange's grid and decide whether an order's asset, quantity, price, stop price
// and total value may be sent. Plain routines with no state; they read assets and settings, so they run on the
// connector thread under the engine lock.
//
// A refusal is a result: the routines answer false and leave the user's text in Message. A routine named Validate...
// may also answer true with a text, which is then a notice (that the price will be rounded, say). The checks that
// look at the asset as a whole and at the account that sends it are declared in order_asset_validation.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "platform/numbers.h"
#include "routing/manager/order_asset_validation.h"

namespace velmar {

class TBaseDataLoader;
class TCustomAsset;
class TRotConfigManager;
struct SendOrderRec;
struct StrategyDefinitionRec;

// The largest price, stop price and total value that an order may carry: 2^31 - 1.
inline constexpr double c_dMaxOrderValue = 2147483647.0;
// The largest quantity that the routing server takes, 2^31 - 1: it refuses any larger one, though the wire has room.
inline constexpr std::int64_t c_nMaxOrderQtd = 2147483647;
// A stop price of -1 means that the order has no stop.
inline constexpr double c_dNoStopPrice = -1;

// The price on the tick grid that is sent to the broker: the quotient is rounded to 8 decimals and then cut toward
// zero, so a price moves to the grid point at or below it (toward zero when negative). 0 for a tick of 0 and on any
// failure.
double PriceToSendOrder(int nFloatDigits, double dPrice, double dMinPriceIncrement);

// Some spreads and rolls trade at negative prices; their missing price is -999999 instead of -1. Loader holds the
// asset's ticker information; without one, only the form of a roll's ticker tells.
bool AllowsNegativePrice(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID);
// The same, asked only when bKnown holds no answer yet, which it then keeps: the steps of one request that ask it of
// the same asset share one look-up. The first look-up may create the ticker's information, which the others then find.
bool AllowsNegativePrice(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::optional<bool>& bKnown);
double GetNoPriceValue(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID);
double GetNoPriceValue(bool bAllowsNegativePrice);
bool IsValidOrderPrice(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, bool bAllowZero, double dPrice);
// The same with the answer of AllowsNegativePrice kept in bKnown.
bool IsValidOrderPrice(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, bool bAllowZero, double dPrice,
                       std::optional<bool>& bKnown);
// A number that can go out as a price: finite, with its ten-thousandths within an Int64, the unit in which prices are
// rounded and carried. Anything else is refused before it is rounded or sent, whatever the kind of order. Ten
// thousand times 922,337,203,685,477.5, the last double below 2^63 / 10,000, is below 2^63; ten thousand times the
// next double, 922,337,203,685,477.625, is above it. Neither infinity nor NaN passes the comparison. In line: an
// order's prices ask it a dozen times.
inline bool IsSendablePrice(double dPrice) {
  constexpr double c_dFirstUnsendable = 922'337'203'685'477.625;
  return std::fabs(dPrice) < c_dFirstUnsendable;
}
// The missing price of an asset that allows negative prices.
inline constexpr double c_dNegativeNoPrice = -999999;

// The same as IsValidOrderPrice for an asset whose AllowsNegativePrice is known: an order's prices ask it once. A
// price within 1e-12 of zero is zero. In line, as IsSendablePrice is.
inline bool IsValidOrderPrice(bool bAllowsNegativePrice, bool bAllowZero, double dPrice) {
  if (!IsSendablePrice(dPrice)) return false;
  if (bAllowsNegativePrice) return dPrice != c_dNegativeNoPrice;
  return IsZero(dPrice) ? bAllowZero : dPrice > 0;
}

// Whether every price and stop of an order, and every delta of its strategy's legs, can go out.
bool AreSendablePrices(std::initializer_list<double> prices);
// Whether every delta of a strategy's legs, from which their prices are worked out, can go out.
bool AreSendableLegs(const StrategyDefinitionRec& Definition);
// The text of a price that cannot go out.
const std::string& InvalidPriceText();
// Whether a quantity can go out, and the text of one that cannot, which is that of a total beyond the limit.
inline bool IsSendableQtd(std::int64_t nQtd) { return nQtd <= c_nMaxOrderQtd; }
const std::string& UnsendableQtdText();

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

// The OCO strategy price checks: they clear the text and accept.
bool ValidateStrategyPrices(std::string& Message);
bool ValidateStrategyBidAskLoss(std::string& Message);
bool ValidateStrategyBidAskGain(std::string& Message);

}  // namespace velmar
