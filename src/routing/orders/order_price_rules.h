// The rules of an order's prices that need nothing but the asset: the grid point that goes to the broker, whether the
// asset trades at negative prices and what its missing price is, and whether a price, a quantity or a strategy's legs
// can go out at all. Plain routines with no state; those that take a loader read its assets and ticker information,
// so they run on the connector thread under the engine lock.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "model/market/asset_identifier.h"
#include "platform/numbers.h"

namespace velmar {

class TBaseDataLoader;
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

// The OCO strategy price checks: they clear the text and accept.
bool ValidateStrategyPrices(std::string& Message);
bool ValidateStrategyBidAskLoss(std::string& Message);
bool ValidateStrategyBidAskGain(std::string& Message);

}  // namespace velmar
