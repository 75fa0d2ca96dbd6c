/*
 * Decides whether an order's price, stop price, quantity and displayed quantity are acceptable,
 * and converts amounts of money into quantities. Each validator clears Message, runs its tests in
 * a fixed order and stops at the first refusal, so that order decides which text the user sees.
 * Success can also leave a text: the notice that a price will be rounded. ValidateOrderQtd ends by
 * handing over to ValidateOrderMaxFloor, so its callers get both checks. Order quantities are
 * whole counts of routing units, and the asset's QtdRotIncrement turns them into real amounts.
 */
#include "routing/brokers/order_validation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/test_tickers.h"
#include "model/routing/order_requests.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "routing/common/routing_texts.h"
#include "routing/common/routing_utils.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// A number of a user text: thousands separators and that many decimals.
std::string NumberText(double value, int digits) { return FloatToStrF(value, TFloatFormat::ffNumber, 18, digits); }
std::string FixedText(double value, int digits) { return FloatToStrF(value, TFloatFormat::ffFixed, 18, digits); }

// Comparisons with zero count what lies within 1e-12 of it as zero.
int SignOf(double value) { return IsZero(value) ? 0 : (value > 0 ? 1 : -1); }

// NaN compares false with everything, so without the explicit test it would slip under any limit.
bool Exceeds(double value, double limit) { return std::isnan(value) || value > limit; }

struct TGridCheck {
  double dRounded = 0;  // the price as it is tested
  double dAux = 0;      // the grid point that would be sent
  bool bOnGrid = false;
};

// When rounding is not allowed and the tick is below 1, a whole tick is tolerated: only ticks of 1 or more can fail.
TGridCheck CheckGrid(int nFloatDigits, double dPrice, double dTick, bool bAllowRounding) {
  TGridCheck check;
  check.dRounded = dPrice;
  check.dAux = PriceToSendOrder(nFloatDigits, dPrice, dTick);
  // With rounding allowed the tolerance stays 0 even for small ticks, because an off-grid result
  // then leads to the rounding notice and not to a refusal. Without it, a tick of 0.01 lets a
  // price through that lies within 0.01 of its grid point, while 12 on a tick of 5 fails.
  const double tolerance = bAllowRounding || dTick >= 1 ? 0 : dTick;
  check.bOnGrid = SameValue(check.dRounded, check.dAux, tolerance);
  return check;
}

// Only builds the text, from the price tested, the tick and the grid point. The price itself is
// not changed here.
std::string RoundingNotice(const TGridCheck& check, double dTick, int nFloatDigits) {
  return Format(RotText("PriceMustBeMultipleAndWillBeRounded"), NumberText(check.dRounded, nFloatDigits),
                NumberText(dTick, nFloatDigits), NumberText(check.dAux, nFloatDigits));
}

void LogPriceRefusal(const std::string& Message, std::uint8_t Side, const TReferenceValues& Reference, double dPreco,
                     double dStopPrice, const TAssetIdentifier& AssetID, bool bIsStop) {
  const int nFloatDigits = Reference.nFloatDigits;
  const double dLastPrice = Reference.dLastPrice;
  const double dMinPriceIncrement = Reference.dMinIncrement;
  AppendLogRoteamento(
      "TRoteamentoUtils.ValidateOrderPrice : AssetID={} | Message={} | dPreco={} | dStopPrice={} | dLastPrice={} | "
      "Side={} | nFloatDigits={} | dMinPriceIncrement={} | bIsStop={}",
      AssetID.ToString(), Message, FloatToStr(dPreco), FloatToStr(dStopPrice), FloatToStr(dLastPrice), Side,
      nFloatDigits, FloatToStr(dMinPriceIncrement), BoolToLogText(bIsStop));
}

bool CheckOrderPrice(TBaseDataLoader* Loader, std::string& Message, std::uint8_t Side,
                     const TReferenceValues& Reference, double dPreco, double dStopPrice,
                     const TAssetIdentifier& AssetID, TPriceCheckOptions options) {
  const int nFloatDigits = Reference.nFloatDigits;
  const double dTick = Reference.dMinIncrement;
  // Stands before the test-ticker exit, so even a test ticker cannot carry a price that is not
  // sendable.
  if (!AreSendablePrices({dPreco, dStopPrice})) {
    Message = InvalidPriceText();
    return false;
  }
  if (IsTestTicker(AssetID)) return true;
  if (Exceeds(dPreco, c_dMaxOrderValue)) {
    Message = RotText("ErroMaxPrice");
    return false;
  }
  if (!IsValidOrderPrice(Loader, AssetID, false, dPreco)) {
    Message = RotText("PriceMustBeGreaterZero");
    return false;
  }
  // The price is first rounded to the asset's decimals, so digits beyond them do not count against
  // the grid: 10.001 with two decimals is tested as 10.00.
  const TGridCheck grid = CheckGrid(nFloatDigits, RoundTo(dPreco, -nFloatDigits), dTick, options.bAllowRounding);
  if (!grid.bOnGrid && !options.bAllowRounding) {
    Message = Format(RotText("PriceMustBeMultipleOf"), NumberText(grid.dRounded, nFloatDigits)) +
              NumberText(dTick, nFloatDigits);
    return false;
  }
  // A stop order with a usable stop price is settled inside this block, and returns without the
  // rounding notice that is set further down.
  if (options.bIsStop && IsValidOrderPrice(Loader, AssetID, false, dStopPrice)) {
    if (Exceeds(dStopPrice, c_dMaxOrderValue)) {
      Message = RotText("ErroMaxStopPrice");
      return false;
    }
    // Side 2 needs the limit at or below the stop: with a stop of 10, a limit of 9.9 passes and
    // 10.1 is refused. Side 1 is the mirror image. Equal prices pass on both sides.
    if (Side == 2 && dStopPrice < dPreco) {
      Message = RotText("PriceMustBeLowerThanStop");
      return false;
    }
    if (Side == 1 && dStopPrice > dPreco) {
      Message = RotText("PriceMustBeGreaterThanStop");
      return false;
    }
    return true;
  }
  // Reached by orders without a stop and by stop orders whose stop price failed the validity test.
  // A negative stop price passes only where the asset allows negative prices or where it is the
  // marker for no stop.
  if (IsSendablePrice(dStopPrice) &&
      (AllowsNegativePrice(Loader, AssetID) || dStopPrice == c_dNoStopPrice || SignOf(dStopPrice) >= 0)) {
    // The grid can be missed here only with rounding allowed, since the refusal above has returned
    // otherwise. Callers must therefore read Message on success too.
    if (!grid.bOnGrid) Message = RoundingNotice(grid, dTick, nFloatDigits);
    return true;
  }
  Message = RotText("InvalidStopPrice");
  return false;
}

// The configured maximum of an order, in routing units; -1 for no limit.
std::int64_t ChooseMaxQtd(TBaseDataLoader* Loader, const TRotConfigManager* Settings, const TAssetIdentifier& AssetID,
                          bool bIgnoreMaxQtd, std::int64_t nQtd) {
  // Handing back the order's own quantity means that the later comparison with the maximum can
  // never exceed it.
  if (bIgnoreMaxQtd) return nQtd;
  const TOrderQtdLimits limits = GetOrderQtdLimits(Settings, AssetID);
  // The ticker's own maximum goes before the default one, and also applies when the default is
  // switched off.
  if (limits.bTickerUseMaxQtd || !limits.bMaxDefaultQtdEnabled) return limits.nTickerMaxQtd;
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (exchanges && exchanges->IsInternational(AssetID.nBolsa)) {
    const TAsset* asset = FindAsset(Loader, AssetID);
    // ValidateOrderQtd treats a maximum of 0 as a blocked symbol, so an international order whose
    // asset is not found is refused, not left unlimited.
    if (!asset) return 0;
    try {
      const double I = asset->QtdIncrement();
      const double R = asset->QtdRotIncrement();
      if ((I / R) * (limits.dMaxQtd / I) < static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return Round(I / R) * Round(limits.dMaxQtd / I);
      }
    } catch (const std::exception&) {
    }
    return 0;
  }
  return Trunc(limits.dMaxQtd);
}

// Assets with the new info data show real amounts, so 150 units at an increment of 0.001 read as
// 0.15, with at least two decimals. Other assets show the plain counts.
std::string LotRefusal(const TAsset& asset, std::int64_t nQtd, std::int64_t nLote) {
  std::string lot;
  std::string qty;
  if (asset.HasNewInfoData()) {
    const int digits = std::max(asset.QtdDigits(), 2);
    lot = NumberText(asset.LoteDouble(), digits);
    qty = NumberText(static_cast<double>(nQtd) * asset.QtdRotIncrement(), digits);
  } else {
    lot = NumberText(static_cast<double>(nLote), 0);
    qty = NumberText(static_cast<double>(nQtd), asset.FloatDigits());
  }
  return RotText("QtyMustBeMultipleOfLot") + " (" + lot + "). " + Format(RotText("InputedQtd"), qty);
}

std::string MinQtdRefusal(const TAsset& asset, std::int64_t nMinQtd) {
  const double V = static_cast<double>(nMinQtd) * asset.QtdRotIncrement();
  int digits = 0;
  // Whole amounts need no decimals, and taking them first also keeps 0 away from the logarithm in
  // the last case. There 0.001 gives 3 decimals.
  if (V == std::trunc(V))
    digits = 0;
  else if (asset.Bolsa() == '3')
    digits = 4;
  else if (asset.HasNewInfoData())
    digits = std::max(asset.QtdDigits(), 2);
  else
    digits = static_cast<int>(Round(-std::log10(V)));
  return RotText("MinQtyMustBe") + " (" + FixedText(V, digits) + ")";
}

std::string MaxQtdRefusal(const TRotConfigManager* Settings, const TAsset& asset, const TAssetIdentifier& AssetID,
                          std::int64_t nMaxQtd) {
  const int digits = asset.Bolsa() == '$' ? asset.QtdDigits() : asset.RealQtdDigits();
  const std::string T = FixedText(static_cast<double>(nMaxQtd) * asset.QtdRotIncrement(), digits);
  // The ticker is named only when its own maximum is switched on; otherwise the text speaks of the
  // default maximum.
  if (GetOrderQtdLimits(Settings, AssetID).bTickerUseMaxQtd)
    return Format(RotText("QtyExceedsMaxQty"), T, AssetID.strTicker);
  return Format(RotText("QtyExceedsMaxDefaultQty"), T);
}

// A whole number of lots, halves to even.
double WholeLots(double value, double lot) { return lot * RoundTo(value / lot, 0); }

}  // namespace

bool ValidateOrderPrice(TBaseDataLoader* Loader, std::string& Message, std::uint8_t Side,
                        const TReferenceValues& Reference, double dPreco, double dStopPrice,
                        const TAssetIdentifier& AssetID, TPriceCheckOptions options) {
  Message.clear();
  bool result = false;
  // An exception anywhere in the checks counts as a refusal, so no caller has to catch one.
  // Message then holds whatever was set before the throw, possibly nothing.
  try {
    result = CheckOrderPrice(Loader, Message, Side, Reference, dPreco, dStopPrice, AssetID, options);
  } catch (const std::exception&) {
    result = false;
  }
  if (!result && options.bLogOnError) {
    LogPriceRefusal(Message, Side, Reference, dPreco, dStopPrice, AssetID, options.bIsStop);
  }
  return result;
}

bool ValidateOrderStopPrice(TBaseDataLoader* Loader, std::string& Message, std::uint8_t Side,
                            const TReferenceValues& Reference, double dStopPrice, const TAssetIdentifier& AssetID,
                            bool bAllowRounding) {
  const int nFloatDigits = Reference.nFloatDigits;
  const double dLastPrice = Reference.dLastPrice;
  const double dMinPriceIncrement = Reference.dMinIncrement;
  Message.clear();
  if (!IsSendablePrice(dStopPrice)) {
    Message = InvalidPriceText();
    return false;
  }
  if (IsTestTicker(AssetID)) return true;
  // Here the stop price goes to the grid check without being rounded to the asset's decimals
  // first, unlike the limit price in CheckOrderPrice.
  const TGridCheck grid = CheckGrid(nFloatDigits, dStopPrice, dMinPriceIncrement, bAllowRounding);
  if (!IsValidOrderPrice(Loader, AssetID, false, dStopPrice)) {
    Message = RotText("MustBeGreaterThanZero");
    return false;
  }
  if (!grid.bOnGrid && !bAllowRounding) {
    Message = Format(RotText("StopMustBeMultiple"), NumberText(dStopPrice, nFloatDigits)) +
              NumberText(dMinPriceIncrement, nFloatDigits);
    return false;
  }
  // The side tests below compare with the last price, so a symbol without a usable one is refused
  // before them.
  if (!IsValidOrderPrice(Loader, AssetID, true, dLastPrice)) {
    Message = RotText("SymbolWithoutPrice");
    return false;
  }
  // The stop must lie strictly beyond the last price. With a last price of 10, side 1 is refused
  // at 10 and passes at 10.01; side 2 is refused at 10 and passes at 9.99.
  if (Side == 1 && dStopPrice <= dLastPrice) {
    Message = RotText("StopMustBeGreaterThanLast");
    return false;
  }
  if (Side == 2 && dStopPrice >= dLastPrice) {
    Message = RotText("StopMustBeLowerThanLast");
    return false;
  }
  if (!grid.bOnGrid) Message = RoundingNotice(grid, dMinPriceIncrement, nFloatDigits);
  return true;
}

bool ValidateOrderQtd(TBaseDataLoader* Loader, const TRotConfigManager* Settings, std::string& Message,
                      const TAssetIdentifier& AssetID, bool bIgnoreMaxQtd, std::int64_t nQtd, std::int64_t nMaxFloor,
                      const TReferenceValues& Reference) {
  const std::int64_t nLote = Reference.nLote;
  const std::int64_t nMinQtd = Reference.nMinQtd;
  const std::int64_t nMaxQtd = ChooseMaxQtd(Loader, Settings, AssetID, bIgnoreMaxQtd, nQtd);
  Message.clear();
  if (IsTestTicker(AssetID)) return true;
  // -1 is no limit, as for the maximum of the last step; only 0 and other negative values block.
  if (nMaxQtd <= 0 && nMaxQtd != -1) {
    Message = RotText("SymbolBlocked");
    return false;
  }
  if (nQtd <= 0) {
    Message = RotText("QtyMustBeGreaterZero");
    return false;
  }
  // Must come before the remainder below, where a lot of 0 would be an integer division by zero.
  if (nLote <= 0) {
    Message = RotText("SymbolWithoutLotInfo");
    return false;
  }
  const TAsset* asset = FindAsset(Loader, AssetID);
  // Assets whose IsLoteVol is true may trade off the lot. When the asset is not found, this test
  // and the minimum and maximum tests are skipped, because their texts are built from it.
  if (asset && nQtd % nLote != 0 && !asset->IsLoteVol()) {
    Message = LotRefusal(*asset, nQtd, nLote);
    AppendLogRoteamento("BaseRoteamentoUtilsU.ValidateOrderQtd : nQtd={} nLote={}", nQtd, nLote);
    return false;
  }
  if (asset && nQtd < nMinQtd) {
    Message = MinQtdRefusal(*asset, nMinQtd);
    return false;
  }
  if (asset && nMaxQtd != -1 && nQtd > nMaxQtd) {
    Message = MaxQtdRefusal(Settings, *asset, AssetID, nMaxQtd);
    return false;
  }
  Message.clear();
  return ValidateOrderMaxFloor(Message, AssetID, nLote, nMaxFloor, nQtd);
}

// Zero means that no displayed quantity was asked for and passes. Any other value must be at least
// ten lots, below the order's quantity and a whole number of lots. With a lot of 100 and a
// quantity of 5000, 1500 passes, while 900, 1550 and 5000 each fail with a different text.
bool ValidateOrderMaxFloor(std::string& Message, const TAssetIdentifier& AssetID, std::int64_t nLote,
                           std::int64_t nMaxFloor, std::int64_t nQtd) {
  Message.clear();
  if (IsTestTicker(AssetID)) return true;
  const std::int64_t nMin = 10 * nLote;
  if (nMaxFloor < 0) {
    Message = RotText("MaxFloorMustBePositive");
    return false;
  }
  if (nMaxFloor == 0) return true;
  if (nMaxFloor < nMin) {
    Message = Format(RotText("MaxFloorMustBeAtLeast"), std::to_string(nMin));
    return false;
  }
  if (nMaxFloor < nQtd) {
    // ValidateOrderQtd has already refused a lot of 0, but this function can be called on its own,
    // so the remainder needs its own guard.
    if (nLote != 0 && nMaxFloor % nLote == 0) return true;
    Message = RotText("MaxFloorMustBeMultipleOfLot") + " (" + NumberText(static_cast<double>(nLote), 0) + ")";
    return false;
  }
  Message = RotText("QtdMustBeHigherThanMaxFloor");
  return false;
}

// Null settings give the default limits of the struct. The ticker's maximum is looked up only in
// the two cases where ChooseMaxQtd returns it.
TOrderQtdLimits GetOrderQtdLimits(const TRotConfigManager* settings, const TAssetIdentifier& AssetID) {
  TOrderQtdLimits limits;
  if (settings) {
    limits.bMaxDefaultQtdEnabled = settings->OrderEntry().MaxDefaultQtdEnabled();
    limits.dMaxQtd = settings->OrderEntry().MaxQtd();
    const RotAssetConfigType* ticker = settings->Tickers().GetRotConfig(AssetID);
    limits.bTickerUseMaxQtd = ticker && ticker->bUseMaxQtd;
    if (limits.bTickerUseMaxQtd || !limits.bMaxDefaultQtdEnabled)
      limits.nTickerMaxQtd = settings->Tickers().GetRotConfigMaxQtd(AssetID);
  }
  return limits;
}

// Keeps the money value of the request and asks how much of it the current offer buys. A quantity
// of 100 at 10 is worth 1000; at an offer of 12.5, with increment and multiplier 1 and a lot of
// 10, it becomes 80.
std::int64_t GetMarketOrderQtd(TBaseDataLoader* Loader, const TRotConfigManager* Settings,
                               const SendOrderRec& Request) {
  const TAsset* asset = FindAsset(Loader, Request.AssetID);
  if (!asset) return Request.nQtd;
  // A buy is measured against the sell offer and a sell against the buy offer. Any other side
  // gives 0, which like an empty book leaves the requested quantity as it is.
  const double offer = Request.Side == TOrderSide::bosBuy    ? asset->Quote().SellOfferPrice()
                       : Request.Side == TOrderSide::bosSell ? asset->Quote().BuyOfferPrice()
                                                             : 0;
  if (offer == 0) return Request.nQtd;
  const double value = asset->QtdRotIncrement() * static_cast<double>(Request.nQtd) * Request.dPrice;
  return QtdFromValue(Settings, *asset, offer, value);
}

std::int64_t QtdFromValue(const TRotConfigManager* Settings, const TCustomAsset& Asset, double dPrice, double dValue) {
  const double multiplier = Asset.ContractMultiplier();
  const double lot = Asset.LoteDouble();
  if (!Asset.IsCripto() && !IsPipsResultAsset(Settings, &Asset)) {
    double E = multiplier * dPrice;
    if (E != 0 && lot != 0 && multiplier != 0) {
      const double F = dValue / E;
      // When the money covers less than one lot, the quantity is rounded to multiples of the
      // contract multiplier. At price 10, multiplier 1 and lot 100, a value of 500 gives 50. A
      // value of 2560 gives 256, which rounds up to 300, so the result can cost more than the
      // value given.
      E = lot <= F ? WholeLots(F, lot) : WholeLots(F, multiplier);
    }
    return Round(E / Asset.QtdRotIncrement());
  }
  double D = multiplier * dPrice;
  // Contract-based assets are cut to their decimals, not rounded to lots.
  if (Asset.IsContractBased() && multiplier != 0) {
    D = ContractQtdFromValue(Asset, dPrice, dValue);
  } else if (D != 0 && lot != 0) {
    D = WholeLots(dValue / D, lot);
  }
  // Dividing by the routing increment turns the real amount into the whole units that orders
  // carry.
  return Round(D / Asset.QtdRotIncrement());
}

// Cuts the quantity to RealQtdDigits decimals by scaling up, truncating and scaling down. The
// added 1e-11 makes up for binary division: 0.3 / 0.1 comes out just below 3 and would be cut to 2
// at zero decimals.
double ContractQtdFromValue(const TCustomAsset& Asset, double dPrice, double dValue) {
  const Extended scale = IntPower(10, Asset.RealQtdDigits());
  const double multiplier = Asset.ContractMultiplier();
  // For an inverse contract the price plays no part: a value of 1000 with multiplier 100 is 10
  // contracts at any price.
  if (Asset.IsInverseContract() && multiplier != 0) {
    return static_cast<double>(Trunc(scale * (dValue / multiplier + 1e-11)) / scale);
  }
  // A zero price or multiplier yields a quantity of 0 in place of a division by zero.
  if (multiplier * dPrice == 0) return 0;
  return static_cast<double>(Trunc(scale * (dValue / (multiplier * dPrice) + 1e-11)) / scale);
}

}  // namespace velmar
