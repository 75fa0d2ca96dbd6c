// The results of a wallet asset: of its open position and of the day's trades, and the same for a given price and
// quantity. Every amount is computed in the asset's origin currency and then converted for display.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/working_days.h"
#include "model/market/currency.h"
#include "model/market/market_session.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/asset_result_settings.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_manager_link.h"

namespace velmar {

// The quantities and average prices of the day that a daily result starts from.
struct TRoteamentoWalletAsset::TDayFigures {
  // Quantities of each side, not a net position. When both are 0, as in a default-built value, the
  // callers report no daily result.
  std::int64_t nBought = 0;
  std::int64_t nSold = 0;
  double dBuyPrice = 0;
  double dSellPrice = 0;
};

namespace {

using enum TPositionType;

std::string DisplayCurrency(const TRotConfigManager* settings) {
  return TRotConfigManager::CurrencyViewString2(settings);
}

// Rates become unit prices on the valuation asset's exchange and maturity, as of today.
double UnitPrice(const TAsset& Reference, double dRate) {
  return CalcDI1PU(Reference.Bolsa(), false, dRate, Reference.Maturity());
}

// The buy and sell values of a day's trades, the part still open valued at the close.
struct TDayValues {
  // Both sides end up covering the same quantity, so dSell less dBuy is the day's result before
  // brokerage.
  double dBuy = 0;
  double dSell = 0;
};

TDayValues DayValues(std::int64_t nBought, std::int64_t nSold, double dBuyPrice, double dSellPrice, double dClose,
                     double dScale) {
  const auto bought = static_cast<double>(nBought);
  const auto sold = static_cast<double>(nSold);
  // With 100 bought at 10, 300 sold at 11, a close of 10.5 and scale 1, the missing 200 are bought
  // at the close: 1000 + 2100 = 3100 against 3300, a result of 200.
  if (nSold > nBought) return {(bought * dBuyPrice + (sold - bought) * dClose) * dScale, sold * dSellPrice * dScale};
  // With 300 bought at 10, 100 sold at 11 and a close of 10.5, the open 200 are sold at the close:
  // 3200 against 3000. For equal quantities the close is multiplied by 0 and has no influence.
  return {bought * dBuyPrice * dScale, (sold * dSellPrice + (bought - sold) * dClose) * dScale};
}

// Percent of the side that was larger; 0 when that side has no value.
double DayPercent(double dResult, std::int64_t nBought, std::int64_t nSold, const TDayValues& values) {
  // Equal quantities fall to the buy side below. A result of 200 on 3300 sold, with more sold than
  // bought, gives about 6.06.
  if (nSold > nBought) return values.dSell != 0 ? dResult / values.dSell * 100 : 0;
  return values.dBuy != 0 ? dResult / values.dBuy * 100 : 0;
}

}  // namespace

bool TRoteamentoWalletAsset::IsExpiredOption(const TAsset* Reference) const {
  const TRoteamentoManager* manager = Roteamento();
  if (!Reference || Reference->TipoAtivo() != TAtivoType::atOpcao || !manager) return false;
  // Compares whole days, so an option still has its market price on its last valid day and counts
  // as expired from the next one. The clock follows the asset's replay flag, so a replay is judged
  // by its own date.
  return DateOf(manager->Clock().ServerClock(Reference->Replay())) > DateOf(Reference->Validity());
}

// Picks the day's quantities and prices for one position type. The type is taken as given and not
// resolved here.
TRoteamentoWalletAsset::TDayFigures TRoteamentoWalletAsset::DayFigures(TPositionType ptPositionType) {
  switch (ptPositionType) {
    case ptIntraday:
      return {m_DayTotals.BuyQtdIntraday(), m_DayTotals.SellQtdIntraday(), m_DayTotals.BuyAvgPriceIntraday(),
              m_DayTotals.SellAvgPriceIntraday()};
    case ptConsolidated:
      return {m_DayTotals.BuyQtdTotal(), m_DayTotals.SellQtdTotal(), m_DayTotals.BuyAvgPriceTotal(),
              m_DayTotals.SellAvgPriceTotal()};
    case ptCustody: {
      // Without custody the figures stay empty even if there were intraday trades, so the custody
      // view then shows no daily result.
      if (m_Custody.Qtd() == 0) return {};
      // The custody joins the intraday figures as a purchase or a sale at its own price.
      TDayFigures figures{m_DayTotals.BuyQtdIntraday(), m_DayTotals.SellQtdIntraday(),
                          m_DayTotals.BuyAvgPriceIntraday(), m_DayTotals.SellAvgPriceIntraday()};
      // The custody quantity carries a sign, while the figures count each side as a positive
      // number; the direction is taken from the side further down.
      const std::int64_t nCustody = std::abs(m_Custody.Qtd());
      const double dCustodyPrice = GetAvgPriceOpenPosition(nullptr, {}, ptCustody);
      const auto merge = [&](std::int64_t& nQtd, double& dPrice) {
        // Averages by quantity: 100 at 10 joined by a custody of 300 at 12 gives (1000 + 3600) /
        // 400 = 11.5 for 400.
        const std::int64_t nTotal = nQtd + nCustody;
        dPrice = nTotal == 0 ? 0
                             : (static_cast<double>(nQtd) * dPrice + static_cast<double>(nCustody) * dCustodyPrice) /
                                   static_cast<double>(nTotal);
        // Stored after the price, because the average above still needs the old quantity.
        nQtd = nTotal;
      };
      // Any side other than a buy is joined to the sales.
      if (GetSideOpenPosition(ptCustody) == TOrderSide::bosBuy) {
        merge(figures.nBought, figures.dBuyPrice);
      } else {
        merge(figures.nSold, figures.dSellPrice);
      }
      return figures;
    }
    // Types without a case, ptUndefined among them, give empty figures and therefore no daily
    // result.
    default: return {};
  }
}

// Converts dValue itself and returns the amount, with the outcome in ccrRes. For crypto the
// currency comes from the settings and strDest is ignored; for other assets strDest decides.
double TRoteamentoWalletAsset::DisplayConversion(TCurrencyConvertResult& ccrRes, TAsset* Reference,
                                                 const std::string& strDest, double dValue) {
  if (Kind().GetIsCripto())
    return Conversions().GetConversionRate(ccrRes, Reference, DisplayCurrency(Settings()), nullptr, dValue);
  return Conversions().GetRateToVisual(this, ccrRes, strDest, dValue, 0);
}

// The open result.

bool TRoteamentoWalletAsset::CalculateOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                                 const TAssetIdentifier* pAssetIDRef,
                                                 const std::string& strConversionCoin) {
  // Cleared first, so a caller that gets false finds an empty result and not the numbers of an
  // earlier call.
  Result = {};
  // The valuation asset can differ from m_Asset. Price, multiplier, increment and currency are
  // taken from it, while pip and tick sizes come from m_Asset.
  TAsset* reference = ValuationAsset(pAssetIDRef);
  if (!reference || !HasOpenPosition(ptPositionType)) return false;
  const TResultSettings settings = ResultSettings(Settings());
  double brokerage = m_Trades.OpenBrokerage();
  double close = settings.bUseOpposite ? GetOppositePrice(pAssetIDRef, false, ptPositionType, true, strConversionCoin)
                                       : GetClose(reference, true, strConversionCoin);
  // A price of 0 means that there is none, and no result is given. This test has to stand before
  // the next line, where 0 becomes a real value: an expired option is worth nothing and still has
  // a result.
  if (close == 0) return false;
  if (IsExpiredOption(reference)) close = 0;
  double avg = GetAvgPriceOpenPosition(nullptr, {}, ptPositionType);
  const std::string accountCoin = WalletAccountCurrencyText(Roteamento());
  if (m_Asset && m_Asset->IsCriptoSpot() && m_Asset->Ticker() != accountCoin) {
    // Average price and brokerage are brought into the currency of the reference before they meet
    // the close. The rate is that of the average date, so a later move of the currency does not
    // alter the entry cost.
    const double rate = Rate(accountCoin, reference->CurrencyAsset(), m_Asset->Bolsa(), GetAvgDate());
    avg *= rate;
    brokerage *= rate;
  }
  // The values as quoted are kept, because DI1 points are measured in rates while the money result
  // needs unit prices.
  const double close0 = close;
  const double avg0 = avg;
  if (m_bIsDI1) {
    close = UnitPrice(*reference, close);
    avg = UnitPrice(*reference, avg);
  }

  // Turns a price difference into money. With 5 held, an increment of 1 and a multiplier of 10, t
  // is 50, and a move of 2 in the price is worth 100.
  const double t = static_cast<double>(GetQtdOpenPosition(ptPositionType)) * reference->QtdRotIncrement() *
                   reference->ContractMultiplier();
  Result.dResult = (close - avg) * t;
  // Taken before brokerage, so the gross figure can be shown beside the net one.
  double gross = Result.dResult;
  double perUnit = 0;
  if (settings.bUseBrokerage) {
    const std::string walletCoin = CurrencyToStr(GetAccountDesc().pcCurrency);
    if (m_bIsDI1) {
      const double converted = Conversions().GetRateOriginToDest(walletCoin, GetCurrencyOrigin(), brokerage, 0);
      // Added and not subtracted because the sign of the whole result is turned at the end. A
      // price part of -100 with brokerage 3 becomes -97 here and 97 there, against a gross of 100.
      Result.dResult += converted;
      perUnit = -std::abs(Ratio(converted, t));
    } else if (!Kind().GetIsCripto()) {
      // Brokerage is in the currency of the account and must reach the asset's origin currency
      // before it can be taken from the result.
      const double converted = Conversions().GetRateOriginToDest(walletCoin, GetCurrencyOrigin(), brokerage, 0);
      Result.dResult -= converted;
      perUnit = std::abs(Ratio(converted, t));
    } else {
      perUnit = std::abs(Ratio(brokerage, t));
    }
  }

  const TOrderSide side = GetSideOpenPosition(ptPositionType);
  const bool bBought = side == TOrderSide::bosBuy;
  // Measured per unit and by side, so a fall in price gives positive points for a sold position.
  double points = bBought ? close - avg - perUnit : avg - close - perUnit;
  // Uses the quoted rates. The leading minus is undone by the sign change below: without
  // brokerage, bought at 10.50 and closing at 10.60, this gives -0.10 and ends as 0.10.
  if (m_bIsDI1) points = -(bBought ? close0 - avg0 - perUnit : avg0 - close0 - perUnit);
  Result.dResultPt = points;
  // Pips, like the ticks below, are the points divided by a step of the asset, so brokerage is
  // already in them. Points of 0.50 with a minimum increment of 0.01 make 50 ticks.
  Result.dResultPip = m_Asset ? Ratio(points, m_Asset->PipDefinition()) : 0;
  Result.dResultPerc = Ratio(Result.dResult, t * avg) * 100;
  // With a negative t the entry value is negative as well and would turn the sign of the
  // percentage. For t = -100, an average of 10 and a close of 9, the result 100 over -1000 gives
  // -10, which becomes 10.
  if (side == TOrderSide::bosSell) Result.dResultPerc = -Result.dResultPerc;
  Result.dResultTick = m_Asset ? Ratio(points, m_Asset->MinPriceIncrement()) : 0;
  if (m_bIsDI1) {
    // A higher rate is a lower unit price.
    Result.dResult = -Result.dResult;
    // The gross amount must turn together with the net one, or the two displayed results would
    // disagree in sign.
    gross = -gross;
    Result.dResultPt = -Result.dResultPt;
    Result.dResultPip = -Result.dResultPip;
    Result.dResultPerc = -Result.dResultPerc;
    Result.dResultTick = -Result.dResultTick;
  }
  // Keeps at least two decimals, and more when the asset has more: 0 digits round to 2, 5 digits
  // to 5. It comes late so that the percentage above uses the unrounded result.
  Result.dResult = RoundTo(Result.dResult, -std::max(2, reference->FloatDigits()));
  // The conversion outcome stays local; unlike the daily calculation, this one does not report it
  // to the caller.
  TCurrencyConvertResult ccrRes = TCurrencyConvertResult::ccrOK;
  const std::string dest = DisplayCurrency(Settings());
  Result.dResultRS = DisplayConversion(ccrRes, reference, dest, Result.dResult);
  Result.dResultRSGross = DisplayConversion(ccrRes, reference, dest, gross);
  return true;
}

// The daily result.

bool TRoteamentoWalletAsset::CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes,
                                                  TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                                                  const std::string& strConversionCoin,
                                                  const TWaitingPositionEvent& a_WaitingPosition) {
  // Both outputs are reset at the start, so each way of returning false leaves an empty result and
  // ccrOK.
  Result = {};
  ccrRes = TCurrencyConvertResult::ccrOK;
  if (m_bCanLogCalcDaily) m_strLogCalcDaily.clear();
  std::string note;
  const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
  const TDayFigures figures = DayFigures(ptPositionType);
  // B and S are the quantities bought and sold in the chosen view; PB and PS further down are
  // their average prices.
  const std::int64_t B = figures.nBought;
  const std::int64_t S = figures.nSold;
  TAsset* reference = ValuationAsset(pAssetIDRef);
  const TResultSettings settings = ResultSettings(Settings());
  bool bHas = false;
  // Without a purchase or a sale there is nothing to value, and the market is not even asked for.
  if (reference && (B > 0 || S > 0)) {
    TMarketSession session;
    // Before the session opens the day has no result; the note keeps the reason for the log text.
    if (!IsMarketOpen(*reference, session)) {
      note = fmt::format(" bIsMarketOpen=False AssetRef={} IsD1={} MarketSession={}", reference->AssetID().ToString(),
                         BoolToStr(m_bIsDI1), session.ToString());
    } else {
      // S < B tells the price lookup which side is larger, and so which direction is still open.
      const double close = settings.bUseOpposite ? GetOppositePrice(pAssetIDRef, S < B, ptUndefined, true, coin)
                                                 : GetClose(reference, true, coin);
      if (m_bCanLogCalcDaily) {
        // Built on request, because it looks up three more prices just for the text.
        note =
            fmt::format(" AssetRef={} IsD1={} UseOppositeValues={} Close={} BidPrice={} AskPrice={}",
                        reference->AssetID().ToString(), BoolToStr(m_bIsDI1), BoolToStr(settings.bUseOpposite),
                        FloatToStr(GetClose(reference, true, coin)), FloatToStr(BuyOfferPrice(reference, true, coin)),
                        FloatToStr(SellOfferPrice(reference, true, coin)));
      }
      // A missing price is accepted when as much was sold as bought: with 200 on each side,
      // DayValues multiplies the close by 0 and the day's values are already fixed.
      bHas = close != 0 || B == S;
      if (bHas) {
        DailyResult(Result, ccrRes, *reference, figures, close, settings, coin);
        // Waiting is requested when the conversion failed, provided the caller passed an event. A
        // fallback rate counts as good enough. The method still returns true, so the caller has to
        // look at ccrRes.
        if (a_WaitingPosition && ccrRes != TCurrencyConvertResult::ccrOK &&
            ccrRes != TCurrencyConvertResult::ccrFallBackMoment) {
          SetWaitingPosition(a_WaitingPosition);
        }
      }
    }
  }
  // Stands after all branches so that a calculation without a result leaves its text as well.
  if (m_bCanLogCalcDaily) LogDailyCalculation(Result, ccrRes, bHas, figures, reference, note);
  return bHas;
}

bool TRoteamentoWalletAsset::IsMarketOpen(TAsset& Reference, TMarketSession& Session) const {
  // Crypto is treated as open at any hour, so no session is looked up.
  if (Kind().GetIsCripto()) return true;
  const TDateTime now = GetServerDateTime(Reference.Replay());
  TCustomAfterDateManager& sessions = Reference.AfterDateManager();
  sessions.GetSession(Reference.Bolsa(), Session, Reference.Ticker(), DateOf(now));
  // The session must cover the moment and its opening time must be reached, the exact millisecond
  // included. The closing time is not compared here.
  return sessions.HasSession(Session, now) && CompareDateTimeMS(now, Session.GetOpenTime()) >= 0;
}

// Expects that the caller has found something bought or sold and a usable price, so N below is at
// least 1.
void TRoteamentoWalletAsset::DailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TAsset& Reference,
                                         const TDayFigures& figures, double close, const TResultSettings& settings,
                                         const std::string& coin) {
  const std::int64_t B = figures.nBought;
  const std::int64_t S = figures.nSold;
  double brokerage = m_Trades.TodayBrokerage();
  // Applied after the caller's check of the price, so an expired option is valued at 0 instead of
  // being refused.
  if (IsExpiredOption(&Reference)) close = 0;
  double PB = figures.dBuyPrice;
  double PS = figures.dSellPrice;
  const std::string accountCoin = WalletAccountCurrencyText(Roteamento());
  if (m_Asset && m_Asset->IsCriptoSpot() && m_Asset->Ticker() != accountCoin) {
    // Prices and brokerage take the same rate, so that they can be set against a close quoted in
    // the currency of the reference.
    const double rate = Rate(accountCoin, Reference.CurrencyAsset(), m_Asset->Bolsa(), 0);
    PB *= rate;
    PS *= rate;
    brokerage *= rate;
  }
  // Saved before the unit prices replace them; the DI1 points are computed from these quoted
  // rates.
  const double C0 = close;
  const double PB0 = PB;
  const double PS0 = PS;
  if (m_bIsDI1) {
    close = UnitPrice(Reference, close);
    PB = UnitPrice(Reference, PB);
    PS = UnitPrice(Reference, PS);
  }
  const double CM = Reference.ContractMultiplier();
  const double RI = Reference.QtdRotIncrement();
  const TDayValues values = DayValues(B, S, PB, PS, close, CM * RI);
  // The same day in quoted values, needed for the DI1 points. For other assets it equals the line
  // above.
  const TDayValues unconverted = DayValues(B, S, PB0, PS0, C0, CM * RI);

  Result.dResult = values.dSell - values.dBuy;
  double gross = Result.dResult;
  if (settings.bUseBrokerage) {
    const double converted = Conversions().GetRateOriginToDest(CurrencyToStr(GetAccountDesc().pcCurrency),
                                                               GetCurrencyOrigin(), brokerage, 0);
    // The DI1 sign is turned further down, so brokerage is added there and still lowers the final
    // result.
    Result.dResult += m_bIsDI1 ? converted : -converted;
  }
  // The larger side is the quantity that the day moved: 300 bought and 100 sold give 300.
  const auto N = static_cast<double>(std::max(B, S));
  // Outside DI1 the net result goes in, so the points already include brokerage.
  Result.dResultPt = TAssetResults::GetDailyPtsResult(
      Settings(), m_bIsDI1 ? unconverted.dSell - unconverted.dBuy : Result.dResult, N, &Reference);
  // Brought down to one unit of the larger side first, then expressed in the asset's pip value.
  Result.dResultPip = m_Asset ? Ratio(Ratio(Result.dResult, RI * N), m_Asset->PipValue()) : 0;
  Result.dResultPerc = DayPercent(Result.dResult, B, S, values);
  const double total = static_cast<double>(B + S);
  // Averages both sides by quantity: 300 bought at 10 and 100 sold at 11 give 0.75 * 10 + 0.25 *
  // 11 = 10.25.
  const double avg = total == 0 ? 0 : static_cast<double>(B) / total * PB + static_cast<double>(S) / total * PS;
  if (avg != 0 && m_Asset) {
    // A day with more sold gains when the close lies below the average, otherwise when it lies
    // above. With the 10.25 from above, a close of 10.50 and an increment of 0.01, that is 25
    // ticks.
    Result.dResultTick = Ratio(S > B ? avg - close : close - avg, m_Asset->MinPriceIncrement());
  }
  if (m_bIsDI1) {
    Result.dResult = -Result.dResult;
    gross = -gross;
  }
  const std::string dest = Kind().GetIsCripto() ? DisplayCurrency(Settings()) : coin;
  Result.dResultRS = DisplayConversion(ccrRes, &Reference, dest, Result.dResult);
  // The gross conversion has a status of its own, so it cannot overwrite the ccrRes by which the
  // caller decides whether to wait.
  TCurrencyConvertResult grossRes = TCurrencyConvertResult::ccrOK;
  Result.dResultRSGross = DisplayConversion(grossRes, &Reference, dest, gross);
}

void TRoteamentoWalletAsset::LogDailyCalculation(const TPositionResult& Result, TCurrencyConvertResult ccrRes,
                                                 bool bHas, const TDayFigures& figures, const TAsset* Reference,
                                                 const std::string& strNote) {
  std::string text = GetAccountDesc().ToString() + " AssetID=" + m_AssetID.ToString() + strNote;
  // A true bHas implies that Reference is set, which the branch relies on; in the other cases it
  // may be null and is not used.
  if (bHas) {
    text += fmt::format(
        " Result={} dResult={} dResultRS={} dResultRSGross={} ccrRes={} dConversionRate={} CurrencyAsset={} "
        "dResultPt={} dResultPerc={} dResultPip={} dResultTick={} dContractMult={} dRotInc={}",
        BoolToStr(bHas), FloatToStr(Result.dResult), FloatToStr(Result.dResultRS), FloatToStr(Result.dResultRSGross),
        CurrencyConvertResultToString(ccrRes), FloatToStr(Conversions().ConversionRate()), Reference->CurrencyAsset(),
        FloatToStr(Result.dResultPt), FloatToStr(Result.dResultPerc), FloatToStr(Result.dResultPip),
        FloatToStr(Result.dResultTick), FloatToStr(Reference->ContractMultiplier()),
        FloatToStr(Reference->QtdRotIncrement()));
  } else if (figures.nBought > 0 || figures.nSold > 0) {
    // Marks a failure when there were trades to value. A wallet without trades is no failure and
    // keeps the plain text.
    text = " CalculateDaily=Fail " + text;
  }
  // The text is stored here and not written, and it replaces the one from the previous
  // calculation.
  m_strLogCalcDaily = std::move(text);
}

// The results for a given price and quantity.

bool TRoteamentoWalletAsset::CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                                       std::int64_t nCustomQtd, double dCustomClose, bool /*bUnused*/,
                                                       double dCustomAvgPrice) {
  Result = {};
  TAsset* reference = GetAssetRef();
  if (!reference || !HasOpenPosition(ptPositionType)) return false;
  const TResultSettings settings = ResultSettings(Settings());
  double close = dCustomClose;
  // c_dNoPrice asks for the market price. A custom close of 0 is not the same thing: it is taken
  // as given and ends in no result two steps below.
  if (close == c_dNoPrice) {
    close = settings.bUseOpposite ? GetOppositePrice(nullptr, false, ptPositionType, true, {})
                                  : GetClose(reference, true, {});
  }
  if (close == 0) return false;
  if (IsExpiredOption(reference)) close = 0;
  // The average follows the same rule: c_dNoPrice takes the wallet's own, any other value replaces
  // it, 0 included.
  double avg = dCustomAvgPrice != c_dNoPrice ? dCustomAvgPrice : GetAvgPriceOpenPosition(nullptr, {}, ptPositionType);
  if (m_bIsDI1) {
    close = UnitPrice(*reference, close);
    avg = UnitPrice(*reference, avg);
  }
  const auto qty = static_cast<double>(nCustomQtd);
  // The sign of nCustomQtd gives the direction: -100 with an average of 10 and a close of 9 earns
  // 100, before increment and multiplier.
  Result.dResult = reference->QtdRotIncrement() * qty * (close - avg) * reference->ContractMultiplier();
  double gross = Result.dResult;
  if (settings.bUseBrokerage) Result.dResult += m_bIsDI1 ? m_Trades.OpenBrokerage() : -m_Trades.OpenBrokerage();
  double amount = 0;
  if (IsPointsResultAssetID(DataLoader(), Settings(), m_AssetID)) {
    // For assets shown in points the direction comes from the open position, not from the sign of
    // the custom quantity.
    amount = GetSideOpenPosition(ptPositionType) == TOrderSide::bosBuy ? close - avg : avg - close;
  } else if (avg != 0) {
    // The percentage move is weighted by the share of the open position: from 10 to 11 is 10
    // percent, and 50 out of 200 open give 2.5.
    amount = (close / avg * 100 - 100) *
             Ratio(std::abs(qty), std::abs(static_cast<double>(GetQtdOpenPosition(ptUndefined))));
    // A negative quantity gains from a fall, so a move of -10 percent counts as 10 before the
    // weighting.
    if (nCustomQtd < 0) amount = -amount;
  }
  if (m_bIsDI1) {
    Result.dResult = -Result.dResult;
    gross = -gross;
    amount = -amount;
  }
  // Carries points or a percentage, depending on the asset, so a reader of this field has to know
  // which kind applies.
  Result.dResultPt = amount;
  Result.dResult = RoundTo(Result.dResult, -std::max(2, reference->FloatDigits()));
  TCurrencyConvertResult ccrRes = TCurrencyConvertResult::ccrOK;
  const std::string dest = DisplayCurrency(Settings());
  Result.dResultRS = DisplayConversion(ccrRes, reference, dest, Result.dResult);
  Result.dResultRSGross = DisplayConversion(ccrRes, reference, dest, gross);
  return true;
}

// Applies the day's result per unit to a quantity of the caller's choice, while the prices remain
// those of the day. It does not check the market session, as CalculateDailyResult does.
bool TRoteamentoWalletAsset::CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType,
                                                        std::int64_t nCustomQtd, std::int64_t /*nCustomQtdBuyToday*/,
                                                        std::int64_t /*nCustomQtdSellToday*/,
                                                        double /*dCustomBuyPrice*/, double /*dCustomSellPrice*/) {
  Result = {};
  const TDayFigures figures = DayFigures(ptPositionType);
  const std::int64_t B = figures.nBought;
  const std::int64_t S = figures.nSold;
  TAsset* reference = GetAssetRef();
  if (!reference || (B <= 0 && S <= 0)) return false;
  const TResultSettings settings = ResultSettings(Settings());
  double close =
      settings.bUseOpposite ? GetOppositePrice(nullptr, S < B, ptUndefined, true, {}) : GetClose(reference, true, {});
  // Here a missing price ends the calculation even when purchases and sales are equal. The test
  // precedes the expiry step for the same reason as in the open result.
  if (close == 0) return false;
  if (IsExpiredOption(reference)) close = 0;
  double PB = figures.dBuyPrice;
  double PS = figures.dSellPrice;
  if (m_bIsDI1) {
    close = UnitPrice(*reference, close);
    PB = UnitPrice(*reference, PB);
    PS = UnitPrice(*reference, PS);
  }
  const double CM = reference->ContractMultiplier();
  const double RI = reference->QtdRotIncrement();
  const TDayValues values = DayValues(B, S, PB, PS, close, CM * RI);
  const auto N = static_cast<double>(std::max(std::abs(B), std::abs(S)));
  // A day's result of 200 on a larger side of 300 gives 100 for a custom quantity of 150. The sign
  // of the custom quantity is dropped, since the day's own figures already hold the direction.
  Result.dResult = Ratio(values.dSell - values.dBuy, N) * std::abs(static_cast<double>(nCustomQtd));
  double gross = Result.dResult;
  if (settings.bUseBrokerage) Result.dResult += m_bIsDI1 ? m_Trades.TodayBrokerage() : -m_Trades.TodayBrokerage();
  double amount = 0;
  // The difference for the whole day, before brokerage and not scaled to the custom quantity; the
  // points are built from it.
  const double difference = values.dSell - values.dBuy;
  if (IsPointsResultAssetID(DataLoader(), Settings(), m_AssetID)) {
    // A multiplier of 0 cannot be divided by, so the undivided difference is shown and the asset
    // is logged.
    if (CM == 0) {
      amount = difference;
      AppendLogError("TRoteamentoWalletAsset.CalculateCustomDailyResult ContractMultiplier = 0 Asset={}",
                     m_AssetID.ToString());
    } else if (settings.bPtsAvg) {
      // Average points per unit: a difference of 3000 with increment 1, 300 on the larger side and
      // multiplier 10 gives 10 / 10 = 1. The branch below gives the day's total of 300 points for
      // the same numbers.
      amount = Ratio(difference, RI * static_cast<double>(std::max(B, S))) / CM;
    } else {
      amount = difference / CM;
    }
  } else {
    amount = DayPercent(Result.dResult, B, S, values);
  }
  if (m_bIsDI1) {
    // Net, gross and the shown amount turn together, since all three were built from unit prices
    // that move against the rate.
    Result.dResult = -Result.dResult;
    gross = -gross;
    amount = -amount;
  }
  Result.dResultPt = amount;
  // The same local status serves both conversions, and the caller is not told of it.
  TCurrencyConvertResult ccrRes = TCurrencyConvertResult::ccrOK;
  const std::string dest = DisplayCurrency(Settings());
  Result.dResultRS = DisplayConversion(ccrRes, reference, dest, Result.dResult);
  Result.dResultRSGross = DisplayConversion(ccrRes, reference, dest, gross);
  return true;
}

}  // namespace velmar
