/*
 * Works out what an account's position in one asset has gained or lost, open and over the day, and
 * what it is worth, in money, points, pips, ticks and percent. A calculation picks a reference
 * asset, fetches its close or the opposite offer, sets that against the position's averages and
 * quantities, and then settles brokerage, sign and currency. Assets quoted as a rate go through
 * unit prices, which fall as the rate rises, so their signs are turned on the way. The daily
 * calculation also writes back to shared state: the daily log, the last daily result and a waiting
 * event. A false return means that no result could be formed.
 */
#include "routing/positions/account_asset_results.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/enum_names.h"
#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "model/calendar/working_days.h"
#include "model/market/cripto_coins.h"
#include "model/market/currency.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/asset_daily_calc_log.h"
#include "routing/positions/asset_result_settings.h"
#include "routing/positions/position_account.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

namespace {

using enum TPositionType;

// The money (or percent) of a crypto contract between an entry and an exit price, at a leverage of 1: the
// account's leverage scales the percent and the other unit results once, afterwards, and never the money.
double ContractResult(const TAsset* Reference, bool bPercent, double dExit, double dEntry, std::int64_t nQtd) {
  // The two prices change places here: this helper takes the exit first, while
  // CalcCriptoContractResult is given the entry before the exit. Keep that in mind when adding a
  // call, because swapped prices turn the sign of the result without any error.
  return CalcCriptoContractResult(Reference, bPercent, false, nQtd, dEntry, dExit, 1);
}

// Sums in ten-thousandths, in extended precision.
double AddUnits(double dMoney, std::int64_t nUnits) {
  // nUnits is already scaled while dMoney is not, so the money is scaled up, added and scaled
  // back. With 12.5 and -2500 units: 125000 - 2500 = 122500, which gives 12.25. The sum stays in
  // extended precision until the one cast at the end.
  return static_cast<double>((static_cast<Extended>(dMoney) * Currency::c_Scale + static_cast<Extended>(nUnits)) /
                             Currency::c_Scale);
}

using TDayValues = TAccountAssetResults::TDayValues;

// The buy and sell values of a day's trades, the open part valued at the close.
TDayValues DayValues(std::int64_t nBought, std::int64_t nSold, double dBuyPrice, double dSellPrice, double dClose,
                     double k) {
  // The smaller side is filled up to the larger one at the close, so that both values cover the
  // same quantity and their difference is the result. Bought 10 at 5, sold 4 at 6, close 7 and k =
  // 1: the buy value is 50, the sell value 4 * 6 + 6 * 7 = 66, and the day gains 16. With equal
  // quantities the close is multiplied by 0 and drops out.
  const auto bought = static_cast<double>(nBought);
  const auto sold = static_cast<double>(nSold);
  if (nBought < nSold) return {k * (bought * dBuyPrice + (sold - bought) * dClose), k * sold * dSellPrice};
  return {k * bought * dBuyPrice, k * (sold * dSellPrice + (bought - sold) * dClose)};
}

// The same day in crypto contracts: what was closed between the two averages, and the open part at the close.
double ContractDayResult(const TAsset* Reference, bool bPercent, std::int64_t nBought, std::int64_t nSold,
                         double dBuyPrice, double dSellPrice, double dClose) {
  // A net sale is a short, so the quantities go in negative and the sell average is the entry of
  // both parts. Bought 3 and sold 5 gives -3 closed at the buy average and -2 still open at the
  // close.
  if (nBought < nSold) {
    return ContractResult(Reference, bPercent, dBuyPrice, dSellPrice, -nBought) +
           ContractResult(Reference, bPercent, dClose, dSellPrice, nBought - nSold);
  }
  // A net purchase has the buy average as its entry: nSold units left at the sell average and the
  // rest is valued at the close. Equal quantities also come here, and the second call then gets a
  // quantity of 0.
  return ContractResult(Reference, bPercent, dSellPrice, dBuyPrice, nSold) +
         ContractResult(Reference, bPercent, dClose, dBuyPrice, nBought - nSold);
}

// Rates become unit prices on the reference's exchange and maturity.
double UnitPrice(const TAsset* Reference, double dRate) {
  // Reference is dereferenced without a check, so a caller has to rule out null before it asks for
  // a unit price.
  return CalcDI1PU(Reference->Bolsa(), false, dRate, Reference->Maturity());
}

// The close and the day's averages, as unit prices for an asset quoted as a rate.
struct TDayPrices {
  // The three prices are kept together because they have to be in the same terms, all rates or all
  // unit prices, before one is subtracted from another.
  double dClose = 0;
  double dBuy = 0;
  double dSell = 0;
};

TDayPrices DayPrices(const TAsset* Reference, bool bDI1, double dClose,
                     const TAccountAssetResults::TDayFigures& figures) {
  // An asset that is not quoted as a rate gets its prices back unchanged. The figures themselves
  // are left alone, so a caller can still value the day in rates after this call.
  if (!bDI1) return {dClose, figures.dBuyPrice, figures.dSellPrice};
  return {UnitPrice(Reference, dClose), UnitPrice(Reference, figures.dBuyPrice),
          UnitPrice(Reference, figures.dSellPrice)};
}

}  // namespace

// Prices.

double TAccountAssetResults::GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin) {
  // The qualified name asks for the basic asset's own close, which the rest of the method then
  // converts. That close goes back as it is when no conversion is wanted, or when the reference or
  // the account's asset is missing.
  double close = m_AccountAsset.TRoteamentoBasicAsset::GetClose(AssetAux, bConvert, strConversionCoin);
  if (!AssetAux || !bConvert || !m_AccountAsset.Asset()) return close;
  const std::string coin = m_AccountAsset.Conversions().NormalizeConversionCoin(strConversionCoin);
  // A spot holding of the very coin that is asked for is worth exactly one of it, whatever the
  // quote says, so no rate is looked up.
  if (m_AccountAsset.Kind().GetIsCriptoSpot() && coin == m_AccountAsset.Asset()->BaseAsset()) return 1.0;
  const std::string source = m_AccountAsset.ResultRules().GetConversionCoin(AssetAux);
  // A live spot pair converts at today's rate before a futures collateral's own day applies.
  const bool bLiveSpot = AssetAux->IsCriptoSpot() && !AssetAux->Replay();
  // For a futures collateral the rate is the whole answer and the close read above is dropped. The
  // rate is taken for the date adjusted to the asset's exchange, not for the moment 0 that the
  // branch below uses.
  if (!bLiveSpot && m_AccountAsset.Kind().GetIsFutureCollateral()) {
    return m_AccountAsset.ResultRules().Rate(source, coin, AdjustDateToExchange(m_AccountAsset.AssetID(), 0),
                                             AssetAux->Bolsa());
  }
  // Here the rate scales the close instead of replacing it. A reference that meets neither
  // condition, such as one of an account asset that is not crypto, keeps its unconverted close
  // even though bConvert is set.
  if (bLiveSpot || (m_AccountAsset.Kind().GetIsCripto() &&
                    (m_AccountAsset.Kind().GetIsCriptoFuture() || m_AccountAsset.Kind().GetIsCriptoOptions()))) {
    close *= m_AccountAsset.ResultRules().Rate(source, coin, 0, AssetAux->Bolsa());
  }
  return close;
}

double TAccountAssetResults::OfferPrice(TAsset* Asset, bool bBuy, bool bConvert, const std::string& strConversionCoin) {
  // Zero stands for "no offer" throughout this method. GetOppositePrice relies on it to fall back
  // to the close.
  if (!Asset) return 0;
  double price = bBuy ? Asset->Quote().BuyOfferPrice() : Asset->Quote().SellOfferPrice();
  std::string currency = Asset->CurrencyAsset();
  // When the reference quotes the pair the other way round, its price is inverted and its base
  // asset becomes the currency to convert from: an offer of 4 turns into 0.25. A zero offer is
  // left at zero, since inverting it would give infinity and hide that there is no offer.
  if (IsInverseCriptoPair(Asset->AssetID(), m_AccountAsset.AssetID())) {
    if (price != 0) price = 1 / price;
    currency = Asset->BaseAsset();
  }
  if (!bConvert) return price;
  const std::string coin = m_AccountAsset.Conversions().NormalizeConversionCoin(strConversionCoin);
  if (Asset->IsCriptoSpot() && !Asset->Replay())
    return price * m_AccountAsset.ResultRules().Rate(currency, coin, 0, Asset->Bolsa());
  if (m_AccountAsset.Kind().GetIsCollateral())
    return m_AccountAsset.ResultRules().Rate(currency, coin, AdjustDateToExchange(m_AccountAsset.AssetID(), 0),
                                             m_AccountAsset.AssetID().nBolsa);
  return price;
}

double TAccountAssetResults::BuyOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin) {
  return OfferPrice(Asset, true, bConvert, strConversionCoin);
}

double TAccountAssetResults::SellOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin) {
  return OfferPrice(Asset, false, bConvert, strConversionCoin);
}

double TAccountAssetResults::GetOppositePrice(const TAssetIdentifier* pAssetIDRef, bool bUseBuyOffer,
                                              TPositionType ptPositionType, bool bConvert,
                                              const std::string& strConversionCoin) {
  // The type is resolved first because both the reference and the side of the open position below
  // depend on it.
  ptPositionType = m_AccountAsset.ResolvePositionType(ptPositionType);
  if (!m_AccountAsset.Asset()) return 0;
  TAsset* reference = m_AccountAsset.GetAssetRef(pAssetIDRef, ptPositionType);
  if (!reference) return 0;
  // A long position is closed by selling into the buy offer, a short one by buying at the sell
  // offer. True in bUseBuyOffer forces the buy offer; false leaves the choice to the side of the
  // open position. The daily results pass whether more was bought than sold.
  const bool bBuy = bUseBuyOffer || m_AccountAsset.GetSideOpenPosition(ptPositionType) == TOrderSide::bosBuy;
  const double price = OfferPrice(reference, bBuy, bConvert, strConversionCoin);
  // With an empty book on that side the close stands in, under the same conversion, so the caller
  // gets a price in the same coin either way.
  return price != 0 ? price : GetClose(reference, bConvert, strConversionCoin);
}

double TAccountAssetResults::GetLastClose(TAsset* AssetRef, const std::string& strConversionCoin) {
  // A null reference gives 0, and a reference that is not crypto gives its last close unconverted.
  // The conversions below concern crypto references alone.
  double last = AssetRef ? AssetRef->Quote().LastClose() : 0;
  if (!AssetRef || !AssetRef->IsCripto()) return last;
  // A spot entry of a coin against itself and a crypto future count as 1, and this is decided
  // before any rate is asked for.
  if ((AssetRef->IsCriptoSpot() && AssetRef->BaseAsset() == AssetRef->CurrencyAsset()) || AssetRef->IsCriptoFuture())
    return 1.0;
  const std::string coin = m_AccountAsset.Conversions().NormalizeConversionCoin(strConversionCoin);
  if (m_AccountAsset.Kind().GetIsCollateral())
    return m_AccountAsset.ResultRules().Rate(AssetRef->CurrencyAsset(), coin,
                                             AdjustDateToExchange(m_AccountAsset.AssetID(), 0),
                                             m_AccountAsset.AssetID().nBolsa);
  // The last close is scaled from the currency of the account's own asset, which may be another
  // asset than AssetRef. For a collateral, above, the rate from AssetRef's currency takes the
  // place of the last close.
  if (m_AccountAsset.Kind().GetIsCripto() && m_AccountAsset.Asset())
    last *= m_AccountAsset.ResultRules().Rate(m_AccountAsset.Asset()->CurrencyAsset(), coin, 0,
                                              m_AccountAsset.AssetID().nBolsa);
  return last;
}

double TAccountAssetResults::GetLastClose() { return GetLastClose(m_AccountAsset.AssetReference(), std::string()); }

double TAccountAssetResults::GetCurrentClose() {
  // An asset whose base is the account's own currency is worth one unit of it, so its quote is not
  // consulted.
  if (m_AccountAsset.Kind().GetIsCripto() && m_AccountAsset.Asset() &&
      m_AccountAsset.Asset()->BaseAsset() == m_AccountAsset.Account().AccCurrencyStr())
    return 1.0;
  return m_AccountAsset.TRoteamentoBasicAsset::GetClose();
}

double TAccountAssetResults::AdjustValueCurrency(double dValue) {
  if (!m_AccountAsset.Kind().GetIsCripto() || !m_AccountAsset.Asset()) return dValue;
  const std::string account = m_AccountAsset.Account().AccCurrencyStr();
  // The value needs no rate if either the asset or its reference is already quoted in the
  // account's currency. Otherwise it is multiplied by the rate from the asset's currency to the
  // account's, at moment 0.
  if (m_AccountAsset.Asset()->CurrencyAsset() == account ||
      (m_AccountAsset.AssetReference() && m_AccountAsset.AssetReference()->CurrencyAsset() == account))
    return dValue;
  return dValue * m_AccountAsset.ResultRules().Rate(m_AccountAsset.Asset()->CurrencyAsset(), account, 0,
                                                    m_AccountAsset.AssetID().nBolsa);
}

// The open result.

bool TAccountAssetResults::OpenResult(TPositionResult& Result, TAsset& Reference, TPositionType ptPositionType,
                                      const TAssetIdentifier* pAssetIDRef, const std::string& coin, double& close,
                                      double& avg) {
  // Result is written only after both zero checks below have passed. close and avg are handed back
  // to the caller as they were used, which for an asset quoted as a rate means unit prices, not
  // rates.
  const TResultSettings settings = ResultSettings(m_AccountAsset.Settings());
  const bool convert = m_AccountAsset.ResultRules().MustConvertResult(pAssetIDRef);
  const bool contract = Reference.IsContractBased();
  // The server's open brokerage when it gave one, else the one computed here.
  const Currency server = m_AccountAsset.ServerBrokerage().OpenServerBrokerage();
  // A server brokerage of zero or less counts as not given. The computed one goes through
  // Currency, so both come out in the same scaled units.
  const Currency brokerage = server.nUnits > 0 ? server : Currency::FromFloat(m_AccountAsset.Trades().OpenBrokerage());
  close = settings.bUseOpposite ? GetOppositePrice(pAssetIDRef, false, ptPositionType, convert, coin)
                                : GetClose(&Reference, convert, coin);
  if (close == 0) return false;
  // The expired option is set to zero after the check for a missing price, because here zero is a
  // real value: the option ended worthless and the whole entry is the loss. Done before that
  // check, each expired option would be reported as having no result.
  if (m_AccountAsset.ResultRules().IsExpiredOption(&Reference)) close = 0;
  avg = m_AccountAsset.AvgPrices().GetAvgPriceOpenPosition(std::string(), ptPositionType);
  if (avg == 0) return false;
  // The rates are kept before they become unit prices, because the points of such an asset are
  // measured in rates, while its money, pips and ticks use the unit prices.
  const double closeRate = close;
  const double avgRate = avg;
  if (m_AccountAsset.IsDI1()) {
    close = UnitPrice(&Reference, close);
    avg = UnitPrice(&Reference, avg);
  }

  const std::int64_t qty = m_AccountAsset.GetQtdOpenPosition(ptPositionType);
  const double n = static_cast<double>(qty) * Reference.QtdRotIncrement();
  const double notional = Reference.ContractMultiplier() * n;
  const double leverage = m_AccountAsset.ResultRules().GetAccountLeverage();
  // The quantity carries the direction, so one formula serves both sides: a short of -10 at an
  // average of 20 and a close of 18 gives (18 - 20) * -10 = 20, a gain. Contract results get the
  // plain quantity, without the increment and the multiplier that notional holds.
  Result.dResult = contract ? ContractResult(&Reference, false, close, avg, qty) : (close - avg) * notional;
  double gross = Result.dResult;

  double perUnit = 0;
  if (settings.bUseBrokerage) {
    // For crypto the brokerage does not touch dResult here. It enters the points, pips and ticks
    // as a cost per unit, and comes off the converted result further down.
    if (m_AccountAsset.Kind().GetIsCripto() && !m_AccountAsset.IsDI1()) {
      // The brokerage is spread over the notional and scaled back from units: 30000 units over a
      // notional of 60 are 500 each, or 0.05 in money. The absolute value is needed because the
      // notional of a short is negative.
      perUnit = std::fabs(Ratio(static_cast<double>(brokerage.nUnits), notional) / Currency::c_Scale);
    } else {
      // Brokerage is held in the account's currency and the result in the asset's, so it is
      // converted before the two are added.
      const Currency converted = Currency::FromFloat(m_AccountAsset.Conversions().GetRateOriginToDest(
          m_AccountAsset.Account().AccCurrencyStr(), m_AccountAsset.GetCurrencyOrigin(), brokerage.ToDouble(), 0));
      // A rate falls as its unit price rises: a DI1 position takes the brokerage on the other side.
      Result.dResult = AddUnits(Result.dResult, m_AccountAsset.IsDI1() ? converted.nUnits : -converted.nUnits);
      perUnit = std::fabs(Ratio(static_cast<double>(converted.nUnits), notional) / Currency::c_Scale);
      if (m_AccountAsset.IsDI1()) perUnit = -perUnit;
    }
  }
  const TOrderSide side = m_AccountAsset.GetSideOpenPosition(ptPositionType);
  // The sign is turned after the brokerage has gone in, which is why the brokerage was added above
  // and not subtracted. A raw result of -100 with a brokerage of 5 becomes -95, then 95: a gain of
  // 100 less its cost. Changing one of the two steps alone would turn the cost into income.
  if (m_AccountAsset.IsDI1()) Result.dResult = -Result.dResult;

  Result.dResultPt = TAssetResults::GetOpenPtsResult(side, m_AccountAsset.IsDI1() ? closeRate : close,
                                                     m_AccountAsset.IsDI1() ? avgRate : avg, perUnit);
  Result.dResultPip =
      TAssetResults::GetOpenPipsResult(side, close, avg, m_AccountAsset.Asset()->PipDefinition(), perUnit);
  // The percent of an ordinary asset is taken from dResult as it now stands, with its sign turned
  // and its brokerage settled. This line therefore has to stay below both steps.
  Result.dResultPerc = contract ? ContractResult(&Reference, true, close, avg, qty)
                                : TAssetResults::GetOpenPercResult(side, avg, Result.dResult, notional);
  Result.dResultTick =
      TAssetResults::GetTickResult(side, close, avg, m_AccountAsset.Asset()->MinPriceIncrement(), perUnit);
  if (m_AccountAsset.Kind().GetIsCriptoFuture()) TAssetResultRules::ScaleByLeverage(Result, leverage);

  if (m_AccountAsset.Kind().GetIsCripto()) {
    TCurrencyConvertResult ccrRes{};
    // With convert set, the close was fetched in the wanted coin, so the money needs no second
    // conversion. The outcome in ccrRes is local and is not passed on to the caller.
    Result.dResultRS = convert ? Result.dResult
                               : m_AccountAsset.Conversions().GetConversionRate(ccrRes, &Reference, coin,
                                                                                m_AccountAsset.Asset(), Result.dResult);
    Result.dResultRSGross = Result.dResultRS;
    // The gross figure is copied just before this, so the brokerage comes off the net one alone.
    if (settings.bUseBrokerage) Result.dResultRS = AddUnits(Result.dResultRS, -brokerage.nUnits);
  } else {
    const int digits = TAssetResultRules::PriceDigits(&Reference);
    // The result is rounded before it is converted, so the amount in the view currency is derived
    // from the same rounded figure that the caller sees in dResult.
    Result.dResult = RoundTo(Result.dResult, -digits);
    Result.dResultRS = m_AccountAsset.Conversions().GetRateToVisual(coin, Result.dResult, 0);
    gross = RoundTo(gross, -digits);
    Result.dResultRSGross = m_AccountAsset.Conversions().GetRateToVisual(coin, gross, 0);
  }
  return true;
}

// The daily result.

TAccountAssetResults::TDayFigures TAccountAssetResults::DayFigures(TPositionType ptPositionType,
                                                                   bool bPlainConsolidated) {
  // The quantities and averages of a day are drawn from one of three bases: the intraday trades,
  // the consolidated totals, or, for any other type, the open custody joined with the intraday
  // trades.
  const bool bIntraDaily = ResultSettings(m_AccountAsset.Settings()).DailyType == TDailyResultType::drIntraDaily;
  switch (m_AccountAsset.ResolvePositionType(ptPositionType)) {
    case ptIntraday:
      return {m_AccountAsset.DayTotals().BuyQtdIntraday(), m_AccountAsset.DayTotals().SellQtdIntraday(),
              m_AccountAsset.DayTotals().BuyAvgPriceIntraday(), m_AccountAsset.DayTotals().SellAvgPriceIntraday()};
    case ptConsolidated: {
      // The daily type chooses between two pairs of averages. bPlainConsolidated affects the buy
      // price alone: with it the totals are read directly, as the custom daily result wants, and
      // without it the result rules supply the price.
      const double buy = bPlainConsolidated ? (bIntraDaily ? m_AccountAsset.DayTotals().BuyAvgPriceTotal()
                                                           : m_AccountAsset.DayTotals().AvgBuyPriceTotalVosk())
                                            : m_AccountAsset.ResultRules().GetConsolidatedBuyPrice();
      return {m_AccountAsset.DayTotals().BuyQtdTotal(), m_AccountAsset.DayTotals().SellQtdTotal(), buy,
              bIntraDaily ? m_AccountAsset.DayTotals().SellAvgPriceTotal()
                          : m_AccountAsset.DayTotals().AvgSellPriceTotalVosk()};
    }
    default: break;
  }
  TDayFigures figures{.bCustody = true};
  // Without open custody the quantities stay at zero even if there were intraday trades. The
  // callers then find nothing bought or sold and give no result.
  if (!m_AccountAsset.HasOpenPosition(ptCustody)) return figures;
  const std::int64_t custody = std::abs(m_AccountAsset.GetQtdOpenPosition(ptCustody));
  const double custodyAvg = m_AccountAsset.AvgPrices().GetAvgPriceOpenPosition(std::string(), ptCustody);
  // Custody is treated as if it had been traded today, and the average is weighted by quantity: 10
  // bought at 5 joined with a custody of 30 at 4 gives 40 at (50 + 120) / 40 = 4.25. A total of
  // zero gives an average of 0 instead of a division by zero.
  const auto join = [&](std::int64_t nQtd, double dPrice, std::int64_t& nTotal, double& dAverage) {
    nTotal = nQtd + custody;
    dAverage = nTotal == 0 ? 0
                           : (static_cast<double>(nQtd) * dPrice + static_cast<double>(custody) * custodyAvg) /
                                 static_cast<double>(nTotal);
  };
  // Both sides start from the intraday trades. The join below then overwrites the one side that
  // the custody belongs to, and the other keeps these values.
  figures.nBought = m_AccountAsset.DayTotals().BuyQtdIntraday();
  figures.dBuyPrice = m_AccountAsset.DayTotals().BuyAvgPriceIntraday();
  figures.nSold = m_AccountAsset.DayTotals().SellQtdIntraday();
  figures.dSellPrice = m_AccountAsset.DayTotals().SellAvgPriceIntraday();
  // custody was made positive above, so the direction is expressed by the side it joins: a long
  // custody adds to what was bought, a short one to what was sold.
  if (m_AccountAsset.GetSideOpenPosition(ptCustody) == TOrderSide::bosBuy) {
    join(m_AccountAsset.DayTotals().BuyQtdIntraday(), m_AccountAsset.DayTotals().BuyAvgPriceIntraday(), figures.nBought,
         figures.dBuyPrice);
  } else {
    join(m_AccountAsset.DayTotals().SellQtdIntraday(), m_AccountAsset.DayTotals().SellAvgPriceIntraday(), figures.nSold,
         figures.dSellPrice);
  }
  return figures;
}

void TAccountAssetResults::DailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TAsset& Reference,
                                       const TDayFigures& figures, double close, bool convert, const std::string& coin,
                                       TDayValues& values) {
  const Currency server = m_AccountAsset.ServerBrokerage().TodayServerBrokerage();
  // The server's brokerage for the day takes precedence when it is above zero; otherwise the one
  // computed from the trades is used.
  const double brokerage = server.nUnits > 0 ? server.ToDouble() : m_AccountAsset.Trades().TodayBrokerage();
  const double leverage = m_AccountAsset.ResultRules().GetAccountLeverage();
  const TResultSettings settings = ResultSettings(m_AccountAsset.Settings());
  const bool contract = Reference.IsContractBased();
  // close is overwritten with a unit price below, and the result in rates still needs the
  // original.
  const double closeRate = close;
  const TDayPrices prices = DayPrices(&Reference, m_AccountAsset.IsDI1(), close, figures);
  close = prices.dClose;
  const double buyPrice = prices.dBuy;
  const double sellPrice = prices.dSell;
  const double k = Reference.ContractMultiplier() * Reference.QtdRotIncrement();
  double rateResult = 0;
  if (contract) {
    Result.dResult = ContractDayResult(&Reference, false, figures.nBought, figures.nSold, buyPrice, sellPrice, close);
  } else {
    // values is filled for ordinary assets alone. A contract leaves it as the caller passed it,
    // which is why the percent below has a branch of its own for contracts.
    values = DayValues(figures.nBought, figures.nSold, buyPrice, sellPrice, close, k);
    Result.dResult = values.dSell - values.dBuy;
    if (m_AccountAsset.IsDI1()) {
      // The same day is valued a second time in plain rates, because the points of such an asset
      // are counted in rates. No brokerage enters this figure.
      const TDayValues rates =
          DayValues(figures.nBought, figures.nSold, figures.dBuyPrice, figures.dSellPrice, closeRate, k);
      rateResult = rates.dSell - rates.dBuy;
    }
  }
  double gross = Result.dResult;
  // Crypto is left out here because its brokerage comes off the converted result at the end. For
  // an asset quoted as a rate it is added, as the sign is turned right after.
  if (settings.bUseBrokerage && !m_AccountAsset.Kind().GetIsCripto()) {
    const double converted = m_AccountAsset.Conversions().GetRateOriginToDest(
        m_AccountAsset.Account().AccCurrencyStr(), m_AccountAsset.GetCurrencyOrigin(), brokerage, 0);
    Result.dResult += m_AccountAsset.IsDI1() ? converted : -converted;
  }
  if (m_AccountAsset.IsDI1()) {
    // The net and the gross result are turned together, so that they still differ by the
    // brokerage, in the right direction.
    Result.dResult = -Result.dResult;
    gross = -gross;
  }

  // The larger side covers the whole day, both what was closed and what is still open: bought 10
  // and sold 4 gives 10, of which 6 are open.
  const double q = static_cast<double>(std::max(figures.nBought, figures.nSold));
  Result.dResultPt = TAssetResults::GetDailyPtsResult(
      m_AccountAsset.Settings(), m_AccountAsset.IsDI1() ? rateResult : Result.dResult, q, &Reference);
  Result.dResultPip = TAssetResults::GetDailyPipsResult(Result.dResult, q * Reference.QtdRotIncrement(),
                                                        m_AccountAsset.Asset()->PipValue());
  Result.dResultTick = TAssetResults::GetTickResultDaily(
      Result.dResult, q,
      m_AccountAsset.Asset()->MinPriceIncrement() * Reference.ContractMultiplier() * Reference.QtdRotIncrement());
  // The percent is measured against the value of the side with the larger quantity, the one that
  // opened the position; a flat day counts as bought. If that value is zero there is no base to
  // divide by, and the percent stays at the zero that CalculateDailyResult set.
  if (contract) {
    Result.dResultPerc =
        ContractDayResult(&Reference, true, figures.nBought, figures.nSold, buyPrice, sellPrice, close);
  } else if (values.dSell != 0 && figures.nBought < figures.nSold) {
    Result.dResultPerc = TAssetResults::GetDailyPercResult(Result.dResult, values.dSell);
  } else if (values.dBuy != 0 && figures.nBought >= figures.nSold) {
    Result.dResultPerc = TAssetResults::GetDailyPercResult(Result.dResult, values.dBuy);
  }
  if (m_AccountAsset.Kind().GetIsCriptoFuture()) TAssetResultRules::ScaleByLeverage(Result, leverage);

  if (m_AccountAsset.Kind().GetIsCripto()) {
    // With convert set, the close came in the wanted coin already, so the result is taken over and
    // the conversion counts as successful. Otherwise GetConversionRate gets ccrRes to report how
    // the conversion went, which CalculateDailyResult reads afterwards.
    if (convert) {
      Result.dResultRS = Result.dResult;
      ccrRes = TCurrencyConvertResult::ccrOK;
    } else {
      Result.dResultRS = m_AccountAsset.Conversions().GetConversionRate(ccrRes, &Reference, coin,
                                                                        m_AccountAsset.Asset(), Result.dResult);
    }
    Result.dResultRSGross = Result.dResultRS;
    if (settings.bUseBrokerage) Result.dResultRS -= brokerage;
  } else {
    const int digits = TAssetResultRules::PriceDigits(&Reference);
    Result.dResult = RoundTo(Result.dResult, -digits);
    gross = RoundTo(gross, -digits);
    Result.dResultRS =
        m_AccountAsset.Conversions().GetRateToVisual(&m_AccountAsset.Listener(), ccrRes, coin, Result.dResult, 0);
    Result.dResultRSGross =
        m_AccountAsset.Conversions().GetRateToVisual(&m_AccountAsset.Listener(), ccrRes, coin, gross, 0);
  }
}

// The daily result with the steps of its calculation written into the asset's daily log while it is open, and the
// day's first success written there unasked.
bool TAccountAssetResults::CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes,
                                                TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                                                const std::string& strConversionCoin,
                                                const TWaitingPositionEvent& a_WaitingPosition) {
  TRoteamentoAccountAsset& asset = m_AccountAsset;
  // The text starts afresh with each calculation while the log is open, and note adds to it step
  // by step. LogDailyCalculation later puts the heading in front.
  if (m_DailyLog.CanLogCalcDaily()) m_DailyLog.LogCalcDaily().clear();
  const auto note = [&](const std::string& text) {
    if (m_DailyLog.CanLogCalcDaily()) m_DailyLog.LogCalcDaily() += text;
  };
  // The outputs are reset before anything can fail, so a caller that gets false finds zeros and
  // ccrOK and not the figures of an earlier call.
  Result = {};
  ccrRes = TCurrencyConvertResult::ccrOK;
  bool bHas = false;
  TDayFigures figures;
  TDayValues values;
  TAsset* reference = nullptr;
  if (asset.Asset()) {
    const TResultSettings settings = ResultSettings(asset.Settings());
    const std::string coin = asset.Conversions().NormalizeConversionCoin(strConversionCoin);
    figures = DayFigures(ptPositionType, false);
    const bool convert = asset.ResultRules().MustConvertResult(pAssetIDRef);
    reference = asset.GetAssetRef(pAssetIDRef, ptPositionType);
    std::string converted;
    // The close is fetched in the wanted coin, so the day's averages have to be brought into it
    // too, or the result would subtract one currency from another. Figures joined with custody are
    // left as they are.
    if (reference && convert && !figures.bCustody) {
      const std::string source = asset.ResultRules().GetConversionCoin(asset.Asset());
      if (source != coin) {
        const double rate = asset.ResultRules().Rate(source, coin, 0, reference->Bolsa());
        figures.dBuyPrice *= rate;
        figures.dSellPrice *= rate;
        converted = fmt::format(" ConversionCoin={} ConvertedBuyPrice={} ConvertedSellPrice={}", source,
                                FloatToStr(figures.dBuyPrice), FloatToStr(figures.dSellPrice));
      }
    }
    // The order matters: the reference is tested first, then whether anything was traded, and the
    // result rules are asked last.
    const bool bCanCalculate =
        reference && (figures.nBought > 0 || figures.nSold > 0) && asset.ResultRules().CanCalculateResult();
    TMarketSession session;
    // There are three ways out, and the first two write into the log why no result came about. The
    // daily type drTotal skips the session check, so it also gives a result on a day without a
    // session.
    if (!bCanCalculate) {
      note(fmt::format(" AssetRef={} IsD1={} nBuyQtdToday={} nSellQtdToday={} ptPositionType={} CanCalculateResult={}",
                       reference ? reference->AssetID().ToString() : "nil", BoolToStr(asset.IsDI1()), figures.nBought,
                       figures.nSold, velmar::ToString(ptPositionType),
                       BoolToStr(reference && asset.ResultRules().CanCalculateResult())));
    } else if (settings.DailyType != TDailyResultType::drTotal &&
               !asset.ResultRules().HasSessionToday(reference, session)) {
      note(fmt::format(" bIsMarketOpen=False AssetRef={} IsD1={} MarketSession={}", reference->AssetID().ToString(),
                       BoolToStr(asset.IsDI1()), session.ToString()));
    } else {
      double close = settings.bUseOpposite ? GetOppositePrice(pAssetIDRef, figures.nBought > figures.nSold,
                                                              TPositionType::ptUndefined, convert, coin)
                                           : GetClose(reference, convert, coin);
      // A missing close is tolerated on a flat day: with 5 bought and 5 sold the open part is 0,
      // so the close has no weight in the result. With anything left open, a zero close means that
      // there is no result.
      bHas = close != 0 || figures.nBought == figures.nSold;
      note(fmt::format(" AssetRef={} IsD1={} UseOpposite={} Close={} BidPrice={} AskPrice={} CloseActual={} Result={}",
                       reference->AssetID().ToString(), BoolToStr(asset.IsDI1()), BoolToStr(settings.bUseOpposite),
                       FloatToStr(GetClose(reference, convert, coin)), FloatToStr(BuyOfferPrice(reference, false, "")),
                       FloatToStr(SellOfferPrice(reference, false, "")), FloatToStr(close), BoolToStr(bHas)) +
           converted);
      if (bHas) {
        // This follows the check above, so that an expired option is valued at zero and not
        // rejected for want of a price.
        if (asset.ResultRules().IsExpiredOption(reference)) close = 0;
        DailyResult(Result, ccrRes, *reference, figures, close, convert, coin, values);
        // If the currency conversion gave neither a rate nor its accepted fallback, the caller's
        // event is handed to the asset as waiting. An event that tests false is not handed over.
        if (a_WaitingPosition &&
            !IsOneOf(ccrRes, TCurrencyConvertResult::ccrOK, TCurrencyConvertResult::ccrFallBackMoment)) {
          asset.SetWaitingPosition(a_WaitingPosition);
        }
      }
    }
  }
  // Every path ends here, so failures are logged as well, and the last daily result is overwritten
  // even then, with the 0 from the reset above.
  LogDailyCalculation(Result, ccrRes, bHas, figures, values, reference);
  asset.ServerBrokerage().SetLastDailyResult(Result.dResult);
  return bHas;
}

void TAccountAssetResults::LogDailyCalculation(const TPositionResult& Result, TCurrencyConvertResult ccrRes, bool bHas,
                                               const TDayFigures& figures, const TDayValues& values,
                                               const TAsset* Reference) {
  // There are two reasons to write: the log is open, or the first success is still awaited and
  // this calculation is one.
  if (!m_DailyLog.CanLogCalcDaily() && !(m_DailyLog.LogCalcDailySuccess() && bHas)) return;
  TRoteamentoAccountAsset& asset = m_AccountAsset;
  std::string& text = m_DailyLog.LogCalcDaily();
  std::string head = asset.GetAccountDesc().ToString() + " AssetID=" + asset.AssetID().ToString();
  if (bHas) {
    // Clearing the flag makes the unasked entry happen once. Later successes are written only
    // while the log is open, unless the flag is set again.
    m_DailyLog.SetLogCalcDailySuccess(false);
    text += fmt::format(
        " Result=True dResult={} dResultRS={} dResultRSGross={} ccrRes={} dConversionRate={} CurrencyAsset={} "
        "dResultPt={} dResultPip={} dResultPerc={} dResultTick={} dContractMult={} dRotInc={} curTodayBrokerage={} "
        "curOpenBrokerage={} curTodayServerBrokerage={} curOpenServerBrokerage={} dSellRes={} dBuyRes={}",
        FloatToStr(Result.dResult), FloatToStr(Result.dResultRS), FloatToStr(Result.dResultRSGross),
        CurrencyConvertResultToString(ccrRes), FloatToStr(asset.Conversions().ConversionRate()),
        asset.Asset() ? asset.Asset()->CurrencyAsset() : "", FloatToStr(Result.dResultPt),
        FloatToStr(Result.dResultPip), FloatToStr(Result.dResultPerc), FloatToStr(Result.dResultTick),
        FloatToStr(Reference ? Reference->ContractMultiplier() : 0),
        FloatToStr(Reference ? Reference->QtdRotIncrement() : 0), FloatToStr(asset.Trades().TodayBrokerage()),
        FloatToStr(asset.Trades().OpenBrokerage()), CurrToStr(asset.ServerBrokerage().TodayServerBrokerage()),
        CurrToStr(asset.ServerBrokerage().OpenServerBrokerage()), FloatToStr(values.dSell), FloatToStr(values.dBuy));
  } else if (figures.nBought > 0 || figures.nSold > 0) {
    // The failure is marked only if there was something to calculate. Without quantities the entry
    // has just the heading and the noted steps.
    head = " CalculateDaily=Fail " + head;
  }
  // text refers to the log's own string, so this assignment stores the entry: the heading, then
  // the steps noted during the calculation, then the figures of a success.
  text = head + text;
}

// Percent results.

bool TAccountAssetResults::GetOpenPercentegeResult(double& dResult, TPositionType ptPositionType,
                                                   const std::string& strConversionCoin) {
  // The calculating methods use the type as it is given to find the reference and the position, so
  // it is resolved here first.
  return CalcOpenPercentResult(dResult, m_AccountAsset.ResolvePositionType(ptPositionType), strConversionCoin);
}

bool TAccountAssetResults::GetDailyPercentegeResult(double& dResult, TPositionType ptPositionType,
                                                    const std::string& strConversionCoin) {
  return CalcDailyPercentResult(dResult, m_AccountAsset.ResolvePositionType(ptPositionType), strConversionCoin);
}

bool TAccountAssetResults::CalcOpenPercentResult(double& dResult, TPositionType ptPositionType,
                                                 const std::string& strConversionCoin) {
  // The percent is zeroed before the first check, so each return of false leaves 0 behind.
  dResult = 0;
  if (!m_AccountAsset.Asset()) return false;
  TAsset* reference = m_AccountAsset.GetAssetRef(nullptr, ptPositionType);
  if (!reference || !m_AccountAsset.HasOpenPosition(ptPositionType) ||
      !m_AccountAsset.ResultRules().CanCalculateResult())
    return false;
  const TResultSettings settings = ResultSettings(m_AccountAsset.Settings());
  const std::string coin = m_AccountAsset.Conversions().NormalizeConversionCoin(strConversionCoin);
  const bool convert = m_AccountAsset.ResultRules().MustConvertResult(nullptr);
  // The server's figure is left out here.
  const double brokerage = Currency::FromFloat(m_AccountAsset.Trades().OpenBrokerage()).ToDouble();
  double close = settings.bUseOpposite ? GetOppositePrice(nullptr, false, ptPositionType, convert, coin)
                                       : GetClose(reference, convert, coin);
  if (m_AccountAsset.ResultRules().IsExpiredOption(reference)) close = 0;
  double avg = m_AccountAsset.AvgPrices().GetAvgPriceOpenPosition(std::string(), ptPositionType);
  if (m_AccountAsset.IsDI1()) {
    close = UnitPrice(reference, close);
    avg = UnitPrice(reference, avg);
  }
  if (close == 0 || avg == 0) return false;
  const std::int64_t qty = m_AccountAsset.GetQtdOpenPosition(ptPositionType);
  const double notional = reference->ContractMultiplier() * static_cast<double>(qty) * reference->QtdRotIncrement();
  const double leverage = m_AccountAsset.ResultRules().GetAccountLeverage();
  if (reference->IsContractBased()) {
    dResult = ContractResult(reference, true, close, avg, qty);
  } else {
    double money = (close - avg) * notional;
    double cost = notional * avg;
    if (settings.bUseBrokerage && !m_AccountAsset.Kind().GetIsCripto()) {
      money += m_AccountAsset.IsDI1() ? brokerage : -brokerage;
      cost += brokerage;
    }
    dResult = Ratio(money, cost) * 100;
    // The notional of a short is negative and so is its cost, which turns the ratio round. Without
    // brokerage, a short of -10 at 20 with a close of 18 has money 20 and cost -200, a ratio of
    // -10 percent; turned back, it is the gain of 10 percent.
    if (m_AccountAsset.GetSideOpenPosition(ptPositionType) == TOrderSide::bosSell) dResult = -dResult;
  }
  if (m_AccountAsset.Kind().GetIsCriptoFuture()) dResult *= leverage;
  return true;
}

bool TAccountAssetResults::CalcDailyPercentResult(double& dResult, TPositionType ptPositionType,
                                                  const std::string& strConversionCoin) {
  dResult = 0;
  if (!m_AccountAsset.Asset()) return false;
  const TResultSettings settings = ResultSettings(m_AccountAsset.Settings());
  const std::string coin = m_AccountAsset.Conversions().NormalizeConversionCoin(strConversionCoin);
  const TDayFigures figures = DayFigures(ptPositionType, false);
  const bool convert = m_AccountAsset.ResultRules().MustConvertResult(nullptr);
  TAsset* reference = m_AccountAsset.GetAssetRef(nullptr, ptPositionType);
  // The gates are those of CalculateDailyResult: a reference, something traded, the rules' consent
  // and, unless the type is drTotal, a session today. Nothing is logged and no last result is
  // stored here.
  if (!reference || (figures.nBought <= 0 && figures.nSold <= 0) || !m_AccountAsset.ResultRules().CanCalculateResult())
    return false;
  TMarketSession session;
  if (settings.DailyType != TDailyResultType::drTotal &&
      !m_AccountAsset.ResultRules().HasSessionToday(reference, session))
    return false;
  double close = settings.bUseOpposite
                     ? GetOppositePrice(nullptr, figures.nBought > figures.nSold, ptUndefined, convert, coin)
                     : GetClose(reference, convert, coin);
  // Only a day that ends flat can do without a close, as no open part is left to value.
  if (close == 0 && figures.nBought != figures.nSold) return false;
  if (m_AccountAsset.ResultRules().IsExpiredOption(reference)) close = 0;
  const TDayPrices prices = DayPrices(reference, m_AccountAsset.IsDI1(), close, figures);
  close = prices.dClose;
  const double buyPrice = prices.dBuy;
  const double sellPrice = prices.dSell;
  const double k = reference->ContractMultiplier() * reference->QtdRotIncrement();
  TDayValues values;
  double money = 0;
  if (reference->IsContractBased()) {
    money = ContractDayResult(reference, false, figures.nBought, figures.nSold, buyPrice, sellPrice, close);
  } else {
    values = DayValues(figures.nBought, figures.nSold, buyPrice, sellPrice, close, k);
    money = values.dSell - values.dBuy;
  }
  // The base is the value of the larger side. Bought 10 at 5, sold 4 at 6, close 7 and k = 1: the
  // money is 66 - 50 = 16 against a buy value of 50, which gives 32 percent.
  if (values.dSell != 0 && figures.nBought < figures.nSold) {
    dResult = money / values.dSell * 100;
  } else if (values.dBuy != 0 && figures.nBought >= figures.nSold) {
    dResult = money / values.dBuy * 100;
  }
  if (m_AccountAsset.Kind().GetIsCriptoFuture()) dResult *= m_AccountAsset.ResultRules().GetAccountLeverage();
  return true;
}

// Results of a caller's own figures.

bool TAccountAssetResults::CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                                     std::int64_t nCustomQtd, double dCustomClose, bool /*bUnused*/,
                                                     double dCustomAvgPrice) {
  Result = {};
  if (!m_AccountAsset.Asset()) return false;
  TAsset* reference = m_AccountAsset.GetAssetRef(nullptr, ptPositionType);
  if (!reference || !m_AccountAsset.HasOpenPosition(ptPositionType)) return false;
  const bool convert = m_AccountAsset.ResultRules().MustConvertResult(nullptr);
  double close = dCustomClose;
  // c_dNoPrice means that the caller gave no close and one is looked up. Any other number is taken
  // as the price, but a close of 0, given or found, ends in false below.
  if (close == TRoteamentoBasicAsset::c_dNoPrice) {
    close = ResultSettings(m_AccountAsset.Settings()).bUseOpposite
                ? GetOppositePrice(nullptr, false, ptPositionType, true, std::string())
                : GetClose(reference, convert, std::string());
  }
  if (close == 0) return false;
  if (m_AccountAsset.ResultRules().IsExpiredOption(reference)) close = 0;
  const int digits = TAssetResultRules::PriceDigits(reference);
  // An average that is looked up is rounded to the digits of the asset's price, while one from the
  // caller is used exactly as given.
  double avg =
      dCustomAvgPrice != TRoteamentoBasicAsset::c_dNoPrice
          ? dCustomAvgPrice
          : RoundTo(m_AccountAsset.AvgPrices().GetAvgPriceOpenPosition(std::string(), ptPositionType), -digits);
  if (m_AccountAsset.IsDI1()) {
    close = UnitPrice(reference, close);
    avg = UnitPrice(reference, avg);
  }
  Result.dResult =
      reference->QtdRotIncrement() * static_cast<double>(nCustomQtd) * (close - avg) * reference->ContractMultiplier();
  if (IsPointsResultAssetID(m_AccountAsset.DataLoader(), m_AccountAsset.Settings(), m_AccountAsset.AssetID())) {
    // The price difference is taken from the side of the open position, not from the sign of
    // nCustomQtd. In the other branch the sign of the quantity decides.
    Result.dResultPt =
        m_AccountAsset.GetSideOpenPosition(ptPositionType) == TOrderSide::bosBuy ? close - avg : avg - close;
  } else {
    // For the other assets dResultPt carries a percent: an average of 100 and a close of 110 give
    // 110 / 100 * 100 - 100 = 10. An average of 0 gives 0 instead of a division by zero, and a
    // negative quantity turns the sign.
    Result.dResultPt = avg == 0 ? 0 : close / avg * 100 - 100;
    if (nCustomQtd < 0) Result.dResultPt = -Result.dResultPt;
  }
  if (m_AccountAsset.IsDI1()) {
    Result.dResult = -Result.dResult;
    Result.dResultPt = -Result.dResultPt;
  }
  const std::string view = m_AccountAsset.ResultRules().ViewCurrencyCode();
  if (m_AccountAsset.Kind().GetIsCripto()) {
    TCurrencyConvertResult ccrRes{};
    Result.dResultRS = convert ? Result.dResult
                               : m_AccountAsset.Conversions().GetConversionRate(ccrRes, reference, view,
                                                                                m_AccountAsset.Asset(), Result.dResult);
  } else {
    Result.dResult = RoundTo(Result.dResult, -digits);
    Result.dResultRS = m_AccountAsset.Conversions().GetRateToVisual(view, Result.dResult, 0);
  }
  // No brokerage is taken in this calculation, so the net and the gross amount are the same.
  Result.dResultRSGross = Result.dResultRS;
  return true;
}

bool TAccountAssetResults::CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType,
                                                      std::int64_t nCustomQtd, std::int64_t nCustomQtdBuyToday,
                                                      std::int64_t nCustomQtdSellToday, double dCustomBuyPrice,
                                                      double dCustomSellPrice) {
  Result = {};
  if (!m_AccountAsset.Asset()) return false;
  const TResultSettings settings = ResultSettings(m_AccountAsset.Settings());
  TDayFigures figures{nCustomQtdBuyToday, nCustomQtdSellToday, dCustomBuyPrice, dCustomSellPrice};
  // Four zeros mean that the caller has no figures of its own, and the day's figures are used with
  // the plain consolidated averages. A single value other than zero is enough for all four to be
  // taken as given.
  if (nCustomQtdBuyToday == 0 && nCustomQtdSellToday == 0 && dCustomBuyPrice == 0 && dCustomSellPrice == 0)
    figures = DayFigures(ptPositionType, true);
  TAsset* reference = m_AccountAsset.Fracionary().UpdateUseFracionary(ptPositionType)
                          ? m_AccountAsset.Fracionary().Reference()
                          : m_AccountAsset.AssetReference();
  if (!reference || (figures.nBought <= 0 && figures.nSold <= 0)) return false;
  const bool convert = m_AccountAsset.ResultRules().MustConvertResult(nullptr);
  double close = settings.bUseOpposite
                     ? GetOppositePrice(nullptr, figures.nBought > figures.nSold, ptUndefined, true, std::string())
                     : GetClose(reference, convert, std::string());
  if (close == 0) return false;
  if (m_AccountAsset.ResultRules().IsExpiredOption(reference)) close = 0;
  const TDayPrices prices = DayPrices(reference, m_AccountAsset.IsDI1(), close, figures);
  close = prices.dClose;
  const double buyPrice = prices.dBuy;
  const double sellPrice = prices.dSell;
  const double multiplier = reference->ContractMultiplier();
  const TDayValues values =
      DayValues(figures.nBought, figures.nSold, buyPrice, sellPrice, close, multiplier * reference->QtdRotIncrement());
  const double money = values.dSell - values.dBuy;
  // The day's money is spread over the open quantity, or over the quantity traded when the day is
  // flat; the check above ensures that this is above zero. Bought 10 and sold 4 with a money of 15
  // leaves 6 open, so 2.5 each, and a custom quantity of 4 gets 10. The sign comes from the money,
  // hence the absolute quantity below.
  const double perUnit = figures.nBought == figures.nSold
                             ? Ratio(money, static_cast<double>(figures.nBought))
                             : money / static_cast<double>(std::abs(figures.nSold - figures.nBought));
  Result.dResult = perUnit * static_cast<double>(std::abs(nCustomQtd));
  if (IsPointsResultAssetID(m_AccountAsset.DataLoader(), m_AccountAsset.Settings(), m_AccountAsset.AssetID())) {
    // A multiplier of zero cannot divide the money into points, so the money itself is given and
    // the asset is logged.
    if (multiplier == 0) {
      Result.dResultPt = money;
      AppendLogError("TRoteamentoAccountAsset.CalculateCustomDailyResult ContractMultiplier = 0 Asset={}",
                     reference->AssetID().ToString());
    } else {
      double points = money;
      // With bPtsAvg the points are per unit of the larger side, otherwise for the whole day.
      // Money 500, multiplier 10, increment 1 and a larger side of 5 give 10 points on average, or
      // 50 in total.
      if (settings.bPtsAvg) {
        points =
            Ratio(points, reference->QtdRotIncrement() * static_cast<double>(std::max(figures.nBought, figures.nSold)));
      }
      Result.dResultPt = points / multiplier;
    }
  } else if (values.dSell != 0 && figures.nBought < figures.nSold) {
    // dResultPt again carries a percent for these assets. It is formed from the result of the
    // custom quantity against the value of the day's larger side.
    Result.dResultPt = TAssetResults::GetDailyPercResult(Result.dResult, values.dSell);
  } else if (values.dBuy != 0 && figures.nBought >= figures.nSold) {
    Result.dResultPt = TAssetResults::GetDailyPercResult(Result.dResult, values.dBuy);
  }
  // Gross is copied before the brokerage comes off. The sign of an asset quoted as a rate is also
  // settled first, so the brokerage is subtracted plainly for every asset here, unlike in
  // DailyResult.
  double gross = Result.dResult;
  if (m_AccountAsset.IsDI1()) {
    Result.dResult = -Result.dResult;
    gross = -gross;
    Result.dResultPt = -Result.dResultPt;
  }
  if (settings.bUseBrokerage && !m_AccountAsset.Kind().GetIsCripto())
    Result.dResult -= m_AccountAsset.Trades().GetDailyBrokerage(ptPositionType);
  const std::string view = m_AccountAsset.ResultRules().ViewCurrencyCode();
  if (m_AccountAsset.Kind().GetIsCripto()) {
    TCurrencyConvertResult ccrRes{};
    Result.dResultRS = convert ? Result.dResult
                               : m_AccountAsset.Conversions().GetConversionRate(ccrRes, reference, view,
                                                                                m_AccountAsset.Asset(), Result.dResult);
    Result.dResultRSGross = convert ? gross
                                    : m_AccountAsset.Conversions().GetConversionRate(ccrRes, reference, view,
                                                                                     m_AccountAsset.Asset(), gross);
  } else {
    Result.dResult = RoundTo(Result.dResult, -TAssetResultRules::PriceDigits(reference));
    Result.dResultRS = m_AccountAsset.Conversions().GetRateToVisual(view, Result.dResult, 0);
    Result.dResultRSGross = m_AccountAsset.Conversions().GetRateToVisual(view, gross, 0);
  }
  return true;
}

// Values of the position.

bool TAccountAssetResults::GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                  std::int64_t nCustomQtd, const std::string& strConversionCoin) {
  // The null identifier leaves the choice of the reference to GetAssetRef.
  return GetActualValuePosition(dResult, dResultRS, nullptr, ptPositionType, nCustomQtd, strConversionCoin);
}

bool TAccountAssetResults::GetActualValuePosition(double& dResult, double& dResultRS,
                                                  const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType,
                                                  std::int64_t nCustomQtd, const std::string& strConversionCoin) {
  dResult = 0;
  dResultRS = 0;
  ptPositionType = m_AccountAsset.ResolvePositionType(ptPositionType);
  const std::string coin = m_AccountAsset.Conversions().NormalizeConversionCoin(strConversionCoin);
  TAsset* reference = m_AccountAsset.GetAssetRef(pAssetIDRef, ptPositionType);
  if (!reference) return false;
  // If nothing has been quoted yet, the last close stands in. The close is asked for with
  // conversion in every case, so a crypto value comes out in the wanted coin.
  double price = reference->Quote().GetClose() == 0 ? GetLastClose(reference, coin) : GetClose(reference, true, coin);
  // For a contract the price just fetched is replaced by the rate from the reference's currency to
  // the coin. This needs the global converter; without it the fetched price is kept, unless the
  // asset is quoted as a rate.
  if (reference->IsContractBased() && g_CurrencyConverter) {
    price = m_AccountAsset.ResultRules().Rate(reference->CurrencyAsset(), coin,
                                              AdjustDateToExchange(m_AccountAsset.AssetID(), 0), reference->Bolsa());
  } else if (m_AccountAsset.IsDI1()) {
    price = UnitPrice(reference, price);
  }
  // c_nWholePosition asks for the position's own quantity. Any other number is valued as given,
  // sign included, even if it exceeds the position.
  const std::int64_t qty = nCustomQtd == TRoteamentoBasicAsset::c_nWholePosition
                               ? m_AccountAsset.GetQtdOpenPosition(ptPositionType)
                               : nCustomQtd;
  dResult = reference->ContractMultiplier() * static_cast<double>(qty) * reference->QtdRotIncrement() * price;
  // A crypto price was converted when it was fetched, so the value is used for both outputs;
  // others are converted to the view currency here.
  dResultRS = m_AccountAsset.Kind().GetIsCripto() ? dResult
                                                  : m_AccountAsset.Conversions().GetRateToVisual(
                                                        m_AccountAsset.ResultRules().ViewCurrencyCode(), dResult, 0);
  return true;
}

bool TAccountAssetResults::StartValue(double& dResult, double& dResultRS, std::int64_t nQtd, double dPrice) {
  // The reference is used without a check, so a caller must make sure that it exists; both callers
  // in this class do.
  const TAsset* reference = m_AccountAsset.AssetReference();
  const double multiplier = reference->ContractMultiplier();
  // When the asset is the account's own currency, the quantity is already money and the price is
  // ignored: 3 units at a multiplier and an increment of 1 are worth 3 at any price.
  const bool bOwnCoin = m_AccountAsset.Kind().GetIsCripto() && m_AccountAsset.Asset() &&
                        m_AccountAsset.Asset()->BaseAsset() == m_AccountAsset.Account().AccCurrencyStr();
  const double value =
      bOwnCoin ? multiplier * static_cast<double>(nQtd) : multiplier * static_cast<double>(nQtd) * dPrice;
  dResult = reference->QtdRotIncrement() * value;
  dResultRS = m_AccountAsset.Conversions().GetRateToVisual(m_AccountAsset.ResultRules().ViewCurrencyCode(), dResult, 0);
  return true;
}

bool TAccountAssetResults::GetStartValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                 std::int64_t nCustomQtd) {
  // The type is resolved here for the quantity alone. GetStartValuePositionCustom gets the type as
  // it came and resolves it itself.
  const std::int64_t qty = nCustomQtd == TRoteamentoBasicAsset::c_nWholePosition
                               ? m_AccountAsset.GetQtdOpenPosition(m_AccountAsset.ResolvePositionType(ptPositionType))
                               : nCustomQtd;
  return GetStartValuePositionCustom(dResult, dResultRS, qty, ptPositionType);
}

bool TAccountAssetResults::GetActualValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                        TPositionType ptPositionType, bool bAllowOpposite) {
  dResult = 0;
  dResultRS = 0;
  ptPositionType = m_AccountAsset.ResolvePositionType(ptPositionType);
  if (!m_AccountAsset.AssetReference()) return false;
  double price = 0;
  // Both have to agree before the opposite offer is used: the caller through bAllowOpposite and
  // the settings through bUseOpposite. Otherwise the value rests on the current close, or on the
  // last close when the quote has none.
  if (bAllowOpposite && ResultSettings(m_AccountAsset.Settings()).bUseOpposite) {
    price = GetOppositePrice(nullptr, false, ptPositionType, true, std::string());
  } else {
    price = m_AccountAsset.AssetReference()->Quote().GetClose() != 0 ? m_AccountAsset.TRoteamentoBasicAsset::GetClose()
                                                                     : GetLastClose();
  }
  if (m_AccountAsset.IsDI1()) price = UnitPrice(m_AccountAsset.AssetReference(), price);
  return StartValue(dResult, dResultRS, nCustomQtd, price);
}

bool TAccountAssetResults::GetStartValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                       TPositionType ptPositionType) {
  dResult = 0;
  dResultRS = 0;
  ptPositionType = m_AccountAsset.ResolvePositionType(ptPositionType);
  // An open position is required even for a custom quantity, because the start value is priced at
  // that position's average. GetActualValuePositionCustom prices at the market and does without
  // one.
  if (!m_AccountAsset.AssetReference() || !m_AccountAsset.HasOpenPosition(ptPositionType)) return false;
  double avg = m_AccountAsset.AvgPrices().GetAvgPriceOpenPosition(std::string(), ptPositionType);
  if (m_AccountAsset.IsDI1()) avg = UnitPrice(m_AccountAsset.AssetReference(), avg);
  return StartValue(dResult, dResultRS, nCustomQtd, avg);
}

}  // namespace velmar
