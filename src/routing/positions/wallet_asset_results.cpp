/*
 * Values a wallet asset's open position or day's trades and expresses the outcome as money,
 * points, pips, ticks and percent. Each public calculation clears its output, gathers quantities
 * and a price, returns false when the position cannot be valued, and takes off brokerage when the
 * settings ask for it. Assets for which IsDI1 holds are quoted as rates, so they are first turned
 * into unit prices, which move the opposite way, and their money result is negated near the end.
 * Conversion for display comes last because it must see the final sign. Nothing is kept between
 * calls: all input is read through m_WalletAsset.
 */
#include "routing/positions/wallet_asset_results.h"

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
#include "routing/common/routing_utils.h"
#include "routing/positions/asset_result_settings.h"
#include "routing/positions/position_services.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_services.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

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
  double dBuy = 0;
  double dSell = 0;
};

// Completes the smaller side with the open quantity at the close, so that both sides cover the
// same quantity and sell minus buy is the whole day's result, realized and open together. dScale
// turns price times quantity into money.
TDayValues DayValues(std::int64_t nBought, std::int64_t nSold, double dBuyPrice, double dSellPrice, double dClose,
                     double dScale) {
  const auto bought = static_cast<double>(nBought);
  const auto sold = static_cast<double>(nSold);
  // Bought 2 at 10, sold 5 at 12, close 11, scale 1: buy is 20 + 33 = 53, sell is 60, result 7,
  // which is 4 realized and 3 open.
  if (nSold > nBought) return {(bought * dBuyPrice + (sold - bought) * dClose) * dScale, sold * dSellPrice * dScale};
  // Equal quantities also come here. The close is then multiplied by 0, so it has no influence on
  // the result.
  return {bought * dBuyPrice * dScale, (sold * dSellPrice + (bought - sold) * dClose) * dScale};
}

// Percent of the side that was larger; 0 when that side has no value.
double DayPercent(double dResult, std::int64_t nBought, std::int64_t nSold, const TDayValues& values) {
  // The larger side is made of traded prices alone, so the base of the percentage does not move
  // with the close. Bought 5 at 10 with a result of 7 gives 7 / 50 * 100 = 14.
  if (nSold > nBought) return values.dSell != 0 ? dResult / values.dSell * 100 : 0;
  return values.dBuy != 0 ? dResult / values.dBuy * 100 : 0;
}

}  // namespace

bool TWalletAssetResults::IsExpiredOption(const TAsset* Reference) const {
  if (!Reference || Reference->TipoAtivo() != TAtivoType::atOpcao) return false;
  // Whole dates are compared, so an option still counts as live during its validity date and
  // expires the day after. The Replay flag of the asset selects which server clock is read.
  return DateOf(m_WalletAsset.Services().ServerClock(Reference->Replay())) > DateOf(Reference->Validity());
}

// Supplies the quantities and average prices for both daily calculations. A position type without
// a case here yields zero quantities, which those calculations treat as nothing to value.
TWalletAssetResults::TDayFigures TWalletAssetResults::DayFigures(TPositionType ptPositionType) {
  const TAssetDayTotals& totals = m_WalletAsset.DayTotals();
  switch (ptPositionType) {
    case ptIntraday:
      return {totals.BuyQtdIntraday(), totals.SellQtdIntraday(), totals.BuyAvgPriceIntraday(),
              totals.SellAvgPriceIntraday()};
    case ptConsolidated:
      return {totals.BuyQtdTotal(), totals.SellQtdTotal(), totals.BuyAvgPriceTotal(), totals.SellAvgPriceTotal()};
    case ptCustody: {
      // Without custody the figures stay zero even if there were intraday trades, so the custody
      // view has no daily result.
      if (m_WalletAsset.Custody().Qtd() == 0) return {};
      // The custody joins the intraday figures as a purchase or a sale at its own price.
      TDayFigures figures{totals.BuyQtdIntraday(), totals.SellQtdIntraday(), totals.BuyAvgPriceIntraday(),
                          totals.SellAvgPriceIntraday()};
      // The custody quantity can be negative, so its size is taken here and its direction comes
      // from GetSideOpenPosition below.
      const std::int64_t nCustody = std::abs(m_WalletAsset.Custody().Qtd());
      const double dCustodyPrice = m_WalletAsset.GetAvgPriceOpenPosition(nullptr, {}, ptCustody);
      const auto merge = [&](std::int64_t& nQtd, double& dPrice) {
        const std::int64_t nTotal = nQtd + nCustody;
        // Average weighted by quantity: 10 bought at 20 joined by a custody of 30 at 24 gives (200
        // + 720) / 40 = 23. The price must be computed before nQtd takes the new total, since the
        // formula needs the old quantity.
        dPrice = nTotal == 0 ? 0
                             : (static_cast<double>(nQtd) * dPrice + static_cast<double>(nCustody) * dCustodyPrice) /
                                   static_cast<double>(nTotal);
        nQtd = nTotal;
      };
      if (m_WalletAsset.GetSideOpenPosition(ptCustody) == TOrderSide::bosBuy) {
        merge(figures.nBought, figures.dBuyPrice);
      } else {
        merge(figures.nSold, figures.dSellPrice);
      }
      return figures;
    }
    default: return {};
  }
}

double TWalletAssetResults::DisplayConversion(TCurrencyConvertResult& ccrRes, TAsset* Reference,
                                              const std::string& strDest, double dValue) {
  // A crypto position is converted to the display currency from the settings and strDest is
  // ignored. Any other asset is converted to strDest. Callers store the returned number as an
  // amount, not as a rate.
  if (m_WalletAsset.Kind().GetIsCripto())
    return m_WalletAsset.Conversions().GetConversionRate(ccrRes, Reference, DisplayCurrency(m_WalletAsset.Settings()),
                                                         nullptr, dValue);
  return m_WalletAsset.Conversions().GetRateToVisual(&m_WalletAsset.Listener(), ccrRes, strDest, dValue, 0);
}

// Call this once Result.dResult has its final sign and rounding, because it is read here. The
// conversion status stays local, so the open and custom results do not report it to their callers.
void TWalletAssetResults::ShowInDisplayCurrency(TPositionResult& Result, TAsset* Reference, double dGross) {
  TCurrencyConvertResult ccrRes = TCurrencyConvertResult::ccrOK;
  const std::string dest = DisplayCurrency(m_WalletAsset.Settings());
  Result.dResultRS = DisplayConversion(ccrRes, Reference, dest, Result.dResult);
  Result.dResultRSGross = DisplayConversion(ccrRes, Reference, dest, dGross);
}

// The open result.

bool TWalletAssetResults::CalculateOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                              const TAssetIdentifier* pAssetIDRef,
                                              const std::string& strConversionCoin) {
  // Cleared before any check, so a false return never leaves figures from an earlier call in
  // Result.
  Result = {};
  TAsset* reference = m_WalletAsset.ValuationAsset(pAssetIDRef);
  if (!reference || !m_WalletAsset.HasOpenPosition(ptPositionType)) return false;
  const TResultSettings settings = ResultSettings(m_WalletAsset.Settings());
  double brokerage = m_WalletAsset.Trades().OpenBrokerage();
  double close = settings.bUseOpposite
                     ? m_WalletAsset.GetOppositePrice(pAssetIDRef, false, ptPositionType, true, strConversionCoin)
                     : m_WalletAsset.GetClose(reference, true, strConversionCoin);
  // A price of 0 means there is no quote. This test must come before the next line, which sets 0
  // on purpose as the value of an expired option: 100 units bought at 1.50 then show a loss of
  // 150.
  if (close == 0) return false;
  if (IsExpiredOption(reference)) close = 0;
  double avg = m_WalletAsset.GetAvgPriceOpenPosition(nullptr, {}, ptPositionType);
  const std::string accountCoin = m_WalletAsset.WalletServices().AccountCurrencyText();
  // For a crypto spot asset other than the account currency itself, the average and the brokerage
  // are multiplied by the rate for the average's own date. The close is not touched, as it was
  // requested with strConversionCoin.
  if (m_WalletAsset.Asset() && m_WalletAsset.Asset()->IsCriptoSpot() &&
      m_WalletAsset.Asset()->Ticker() != accountCoin) {
    const double rate = m_WalletAsset.Rate(accountCoin, reference->CurrencyAsset(), m_WalletAsset.Asset()->Bolsa(),
                                           m_WalletAsset.AvgPrices().GetAvgDate());
    avg *= rate;
    brokerage *= rate;
  }
  // The values as quoted are kept because the points of a DI1 asset are measured in rates, while
  // its money result needs unit prices. They are copied after the crypto rate is applied and
  // before UnitPrice replaces them.
  const double close0 = close;
  const double avg0 = avg;
  if (m_WalletAsset.IsDI1()) {
    close = UnitPrice(*reference, close);
    avg = UnitPrice(*reference, avg);
  }

  // Money gained per price unit, carrying the sign of the position. With a quantity of -10 and
  // both factors 1, a fall from 50 to 45 gives (45 - 50) * -10 = 50, a gain for the seller.
  const double t = static_cast<double>(m_WalletAsset.GetQtdOpenPosition(ptPositionType)) *
                   reference->QtdRotIncrement() * reference->ContractMultiplier();
  Result.dResult = (close - avg) * t;
  // Taken before brokerage and never rounded, so the gross display amount can differ from the net
  // one by both.
  double gross = Result.dResult;
  double perUnit = 0;
  if (settings.bUseBrokerage) {
    const std::string walletCoin = CurrencyToStr(m_WalletAsset.GetAccountDesc().pcCurrency);
    if (m_WalletAsset.IsDI1()) {
      const double converted =
          m_WalletAsset.Conversions().GetRateOriginToDest(walletCoin, m_WalletAsset.GetCurrencyOrigin(), brokerage, 0);
      // Brokerage is added here because the sign of the whole DI1 result is reversed below, where
      // it becomes a deduction.
      Result.dResult += converted;
      perUnit = -std::abs(Ratio(converted, t));
    } else if (!m_WalletAsset.Kind().GetIsCripto()) {
      const double converted =
          m_WalletAsset.Conversions().GetRateOriginToDest(walletCoin, m_WalletAsset.GetCurrencyOrigin(), brokerage, 0);
      Result.dResult -= converted;
      perUnit = std::abs(Ratio(converted, t));
    } else {
      // For crypto, brokerage lowers the points and what is derived from them, while the money
      // result stays as it was.
      perUnit = std::abs(Ratio(brokerage, t));
    }
  }

  const TOrderSide side = m_WalletAsset.GetSideOpenPosition(ptPositionType);
  const bool bBought = side == TOrderSide::bosBuy;
  double points = bBought ? close - avg - perUnit : avg - close - perUnit;
  // Rates are compared here instead of unit prices. Leaving brokerage aside, a purchase at 10.00
  // with a close of 10.50 gives -0.50 here, and the reversal below makes it 0.50.
  if (m_WalletAsset.IsDI1()) points = -(bBought ? close0 - avg0 - perUnit : avg0 - close0 - perUnit);
  Result.dResultPt = points;
  Result.dResultPip = m_WalletAsset.Asset() ? Ratio(points, m_WalletAsset.Asset()->PipDefinition()) : 0;
  Result.dResultPerc = Ratio(Result.dResult, t * avg) * 100;
  // For a sold position t * avg is negative, which turns a gain into a negative percentage. In the
  // example of -10 at 50, 50 / -500 * 100 is -10 and becomes 10.
  if (side == TOrderSide::bosSell) Result.dResultPerc = -Result.dResultPerc;
  Result.dResultTick = m_WalletAsset.Asset() ? Ratio(points, m_WalletAsset.Asset()->MinPriceIncrement()) : 0;
  if (m_WalletAsset.IsDI1()) {
    // A higher rate is a lower unit price.
    Result.dResult = -Result.dResult;
    gross = -gross;
    Result.dResultPt = -Result.dResultPt;
    Result.dResultPip = -Result.dResultPip;
    Result.dResultPerc = -Result.dResultPerc;
    Result.dResultTick = -Result.dResultTick;
  }
  // At least two decimals are kept, more when FloatDigits is larger: 5 passes -5, while 0 or 1
  // passes -2. Points and percent were derived earlier and so come from the unrounded result.
  Result.dResult = RoundTo(Result.dResult, -std::max(2, reference->FloatDigits()));
  ShowInDisplayCurrency(Result, reference, gross);
  return true;
}

// The daily result.

bool TWalletAssetResults::CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes,
                                               TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                                               const std::string& strConversionCoin,
                                               const TWaitingPositionEvent& a_WaitingPosition, std::string* pLog) {
  Result = {};
  ccrRes = TCurrencyConvertResult::ccrOK;
  if (pLog) pLog->clear();
  std::string note;
  // Normalized once, so that the quotes, the log and the conversion all work with the same coin.
  const std::string coin = m_WalletAsset.Conversions().NormalizeConversionCoin(strConversionCoin);
  const TDayFigures figures = DayFigures(ptPositionType);
  const std::int64_t B = figures.nBought;
  const std::int64_t S = figures.nSold;
  TAsset* reference = m_WalletAsset.ValuationAsset(pAssetIDRef);
  const TResultSettings settings = ResultSettings(m_WalletAsset.Settings());
  bool bHas = false;
  if (reference && (B > 0 || S > 0)) {
    TMarketSession session;
    // Before the market opens there is no daily result, only the note with the session found. The
    // return value is then false although trades exist.
    if (!IsMarketOpen(*reference, session)) {
      note = fmt::format(" bIsMarketOpen=False AssetRef={} IsD1={} MarketSession={}", reference->AssetID().ToString(),
                         BoolToStr(m_WalletAsset.IsDI1()), session.ToString());
    } else {
      // The flag S < B tells GetOppositePrice whether the day is net bought. A flat day passes
      // false.
      const double close = settings.bUseOpposite
                               ? m_WalletAsset.GetOppositePrice(pAssetIDRef, S < B, ptUndefined, true, coin)
                               : m_WalletAsset.GetClose(reference, true, coin);
      // These extra quotes are read for the log alone, so they are skipped when no log is kept.
      if (pLog) {
        note = fmt::format(" AssetRef={} IsD1={} UseOppositeValues={} Close={} BidPrice={} AskPrice={}",
                           reference->AssetID().ToString(), BoolToStr(m_WalletAsset.IsDI1()),
                           BoolToStr(settings.bUseOpposite), FloatToStr(m_WalletAsset.GetClose(reference, true, coin)),
                           FloatToStr(m_WalletAsset.BuyOfferPrice(reference, true, coin)),
                           FloatToStr(m_WalletAsset.SellOfferPrice(reference, true, coin)));
      }
      // A missing price matters only while something is open. With 4 bought and 4 sold the result
      // is fully realized, so a close of 0 is accepted.
      bHas = close != 0 || B == S;
      if (bHas) {
        DailyResult(Result, ccrRes, *reference, figures, close, settings, coin);
        // When the conversion ended in neither of these two states, the caller's event is
        // registered with the asset as a waiting position. The result is still returned as
        // available.
        if (a_WaitingPosition && ccrRes != TCurrencyConvertResult::ccrOK &&
            ccrRes != TCurrencyConvertResult::ccrFallBackMoment) {
          m_WalletAsset.SetWaitingPosition(a_WaitingPosition);
        }
      }
    }
  }
  // Logged last, since the text needs the final result and conversion status.
  if (pLog) LogDailyCalculation(Result, ccrRes, bHas, figures, reference, note, *pLog);
  return bHas;
}

bool TWalletAssetResults::IsMarketOpen(TAsset& Reference, TMarketSession& Session) const {
  if (m_WalletAsset.Kind().GetIsCripto()) return true;
  const TDateTime now = GetServerDateTime(Reference.Replay());
  TCustomAfterDateManager& sessions = Reference.AfterDateManager();
  // GetSession fills Session, so it must run before HasSession and GetOpenTime read it. The
  // opening moment itself already counts as open.
  sessions.GetSession(Reference.Bolsa(), Session, Reference.Ticker(), DateOf(now));
  return sessions.HasSession(Session, now) && CompareDateTimeMS(now, Session.GetOpenTime()) >= 0;
}

// Expects a cleared Result, at least one positive quantity, and a close that is nonzero unless
// both quantities are equal. Fields it does not reach keep their cleared value.
void TWalletAssetResults::DailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TAsset& Reference,
                                      const TDayFigures& figures, double close, const TResultSettings& settings,
                                      const std::string& coin) {
  const std::int64_t B = figures.nBought;
  const std::int64_t S = figures.nSold;
  double brokerage = m_WalletAsset.Trades().TodayBrokerage();
  if (IsExpiredOption(&Reference)) close = 0;
  double PB = figures.dBuyPrice;
  double PS = figures.dSellPrice;
  const std::string accountCoin = m_WalletAsset.WalletServices().AccountCurrencyText();
  if (m_WalletAsset.Asset() && m_WalletAsset.Asset()->IsCriptoSpot() &&
      m_WalletAsset.Asset()->Ticker() != accountCoin) {
    // Today's trades ask for the rate with a date of 0, where the open result passes the date of
    // its average.
    const double rate = m_WalletAsset.Rate(accountCoin, Reference.CurrencyAsset(), m_WalletAsset.Asset()->Bolsa(), 0);
    PB *= rate;
    PS *= rate;
    brokerage *= rate;
  }
  const double C0 = close;
  const double PB0 = PB;
  const double PS0 = PS;
  if (m_WalletAsset.IsDI1()) {
    close = UnitPrice(Reference, close);
    PB = UnitPrice(Reference, PB);
    PS = UnitPrice(Reference, PS);
  }
  const double CM = Reference.ContractMultiplier();
  const double RI = Reference.QtdRotIncrement();
  const TDayValues values = DayValues(B, S, PB, PS, close, CM * RI);
  // The same trades valued at the quoted figures. For a DI1 asset these are rates and feed the
  // points, while the unit prices above feed the money result. For other assets both valuations
  // are equal.
  const TDayValues unconverted = DayValues(B, S, PB0, PS0, C0, CM * RI);

  Result.dResult = values.dSell - values.dBuy;
  double gross = Result.dResult;
  if (settings.bUseBrokerage) {
    const double converted = m_WalletAsset.Conversions().GetRateOriginToDest(
        CurrencyToStr(m_WalletAsset.GetAccountDesc().pcCurrency), m_WalletAsset.GetCurrencyOrigin(), brokerage, 0);
    // As in the open result, DI1 brokerage is added because the sign is reversed afterwards.
    Result.dResult += m_WalletAsset.IsDI1() ? converted : -converted;
  }
  // The larger side is the quantity the day is spread over. It is at least 1, because the caller
  // requires trades on one side.
  const auto N = static_cast<double>(std::max(B, S));
  Result.dResultPt = TAssetResults::GetDailyPtsResult(
      m_WalletAsset.Settings(), m_WalletAsset.IsDI1() ? unconverted.dSell - unconverted.dBuy : Result.dResult, N,
      &Reference);
  Result.dResultPip =
      m_WalletAsset.Asset() ? Ratio(Ratio(Result.dResult, RI * N), m_WalletAsset.Asset()->PipValue()) : 0;
  Result.dResultPerc = DayPercent(Result.dResult, B, S, values);
  const double total = static_cast<double>(B + S);
  // One average over all trades, weighted by quantity: 3 bought at 10 and 1 sold at 14 give 7.5 +
  // 3.5 = 11. With a close of 12 and a minimum increment of 0.5 the tick figure is 2.
  const double avg = total == 0 ? 0 : static_cast<double>(B) / total * PB + static_cast<double>(S) / total * PS;
  if (avg != 0 && m_WalletAsset.Asset()) {
    Result.dResultTick = Ratio(S > B ? avg - close : close - avg, m_WalletAsset.Asset()->MinPriceIncrement());
  }
  // dResultPt was built from rates, which already rise with a buyer's gain, so it is not reversed
  // here.
  if (m_WalletAsset.IsDI1()) {
    Result.dResult = -Result.dResult;
    gross = -gross;
  }
  const std::string dest = m_WalletAsset.Kind().GetIsCripto() ? DisplayCurrency(m_WalletAsset.Settings()) : coin;
  Result.dResultRS = DisplayConversion(ccrRes, &Reference, dest, Result.dResult);
  // The gross conversion gets its own status, so that it cannot overwrite ccrRes, which the caller
  // checks to decide on a waiting position.
  TCurrencyConvertResult grossRes = TCurrencyConvertResult::ccrOK;
  Result.dResultRSGross = DisplayConversion(grossRes, &Reference, dest, gross);
}

void TWalletAssetResults::LogDailyCalculation(const TPositionResult& Result, TCurrencyConvertResult ccrRes, bool bHas,
                                              const TDayFigures& figures, const TAsset* Reference,
                                              const std::string& strNote, std::string& strLog) {
  std::string text =
      m_WalletAsset.GetAccountDesc().ToString() + " AssetID=" + m_WalletAsset.AssetID().ToString() + strNote;
  // Reference may be null when bHas is false, so it is read in this branch alone.
  if (bHas) {
    text += fmt::format(
        " Result={} dResult={} dResultRS={} dResultRSGross={} ccrRes={} dConversionRate={} CurrencyAsset={} "
        "dResultPt={} dResultPerc={} dResultPip={} dResultTick={} dContractMult={} dRotInc={}",
        BoolToStr(bHas), FloatToStr(Result.dResult), FloatToStr(Result.dResultRS), FloatToStr(Result.dResultRSGross),
        CurrencyConvertResultToString(ccrRes), FloatToStr(m_WalletAsset.Conversions().ConversionRate()),
        Reference->CurrencyAsset(), FloatToStr(Result.dResultPt), FloatToStr(Result.dResultPerc),
        FloatToStr(Result.dResultPip), FloatToStr(Result.dResultTick), FloatToStr(Reference->ContractMultiplier()),
        FloatToStr(Reference->QtdRotIncrement()));
  } else if (figures.nBought > 0 || figures.nSold > 0) {
    // The failure mark is set only when there were trades to value. A day without trades logs just
    // the account, the asset and the note.
    text = " CalculateDaily=Fail " + text;
  }
  strLog = std::move(text);
}

// The results for a given price and quantity.

bool TWalletAssetResults::CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                                    std::int64_t nCustomQtd, double dCustomClose, bool /*bUnused*/,
                                                    double dCustomAvgPrice) {
  Result = {};
  TAsset* reference = m_WalletAsset.GetAssetRef();
  if (!reference || !m_WalletAsset.HasOpenPosition(ptPositionType)) return false;
  const TResultSettings settings = ResultSettings(m_WalletAsset.Settings());
  double close = dCustomClose;
  // c_dNoPrice asks for the market price. A caller's price of 0 is not replaced and ends the
  // calculation below, just like a missing quote.
  if (close == TRoteamentoBasicAsset::c_dNoPrice) {
    close = settings.bUseOpposite ? m_WalletAsset.GetOppositePrice(nullptr, false, ptPositionType, true, {})
                                  : m_WalletAsset.GetClose(reference, true, {});
  }
  if (close == 0) return false;
  // An expired option is valued at 0 even when the caller supplied a price.
  if (IsExpiredOption(reference)) close = 0;
  double avg = dCustomAvgPrice != TRoteamentoBasicAsset::c_dNoPrice
                   ? dCustomAvgPrice
                   : m_WalletAsset.GetAvgPriceOpenPosition(nullptr, {}, ptPositionType);
  if (m_WalletAsset.IsDI1()) {
    close = UnitPrice(*reference, close);
    avg = UnitPrice(*reference, avg);
  }
  const auto qty = static_cast<double>(nCustomQtd);
  // nCustomQtd keeps its sign, so a negative quantity gains when the price falls, as a sale does.
  Result.dResult = reference->QtdRotIncrement() * qty * (close - avg) * reference->ContractMultiplier();
  double gross = Result.dResult;
  if (settings.bUseBrokerage)
    Result.dResult +=
        m_WalletAsset.IsDI1() ? m_WalletAsset.Trades().OpenBrokerage() : -m_WalletAsset.Trades().OpenBrokerage();
  double amount = 0;
  if (IsPointsResultAssetID(m_WalletAsset.DataLoader(), m_WalletAsset.Settings(), m_WalletAsset.AssetID())) {
    amount = m_WalletAsset.GetSideOpenPosition(ptPositionType) == TOrderSide::bosBuy ? close - avg : avg - close;
  } else if (avg != 0) {
    // The price change in percent, reduced to the share of the whole position: from 20 to 22 is 10
    // percent, and 5 out of 20 units make it 2.5. With an average of 0 the amount stays 0.
    amount = (close / avg * 100 - 100) *
             Ratio(std::abs(qty), std::abs(static_cast<double>(m_WalletAsset.GetQtdOpenPosition(ptUndefined))));
    if (nCustomQtd < 0) amount = -amount;
  }
  if (m_WalletAsset.IsDI1()) {
    Result.dResult = -Result.dResult;
    gross = -gross;
    amount = -amount;
  }
  Result.dResultPt = amount;
  Result.dResult = RoundTo(Result.dResult, -std::max(2, reference->FloatDigits()));
  ShowInDisplayCurrency(Result, reference, gross);
  return true;
}

// Spreads the day's result evenly over its larger side and scales it to nCustomQtd, of which only
// the size counts.
bool TWalletAssetResults::CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType,
                                                     std::int64_t nCustomQtd, std::int64_t /*nCustomQtdBuyToday*/,
                                                     std::int64_t /*nCustomQtdSellToday*/, double /*dCustomBuyPrice*/,
                                                     double /*dCustomSellPrice*/) {
  Result = {};
  const TDayFigures figures = DayFigures(ptPositionType);
  const std::int64_t B = figures.nBought;
  const std::int64_t S = figures.nSold;
  TAsset* reference = m_WalletAsset.GetAssetRef();
  if (!reference || (B <= 0 && S <= 0)) return false;
  const TResultSettings settings = ResultSettings(m_WalletAsset.Settings());
  double close = settings.bUseOpposite ? m_WalletAsset.GetOppositePrice(nullptr, S < B, ptUndefined, true, {})
                                       : m_WalletAsset.GetClose(reference, true, {});
  // Unlike in CalculateDailyResult, a price of 0 ends the calculation even when the day is flat.
  if (close == 0) return false;
  if (IsExpiredOption(reference)) close = 0;
  double PB = figures.dBuyPrice;
  double PS = figures.dSellPrice;
  if (m_WalletAsset.IsDI1()) {
    close = UnitPrice(*reference, close);
    PB = UnitPrice(*reference, PB);
    PS = UnitPrice(*reference, PS);
  }
  const double CM = reference->ContractMultiplier();
  const double RI = reference->QtdRotIncrement();
  const TDayValues values = DayValues(B, S, PB, PS, close, CM * RI);
  const auto N = static_cast<double>(std::max(std::abs(B), std::abs(S)));
  // With 5 bought, 2 sold and a difference of 7, each unit earns 1.4, so a custom quantity of 3
  // gives 4.2. N cannot be 0 after the check on B and S.
  Result.dResult = Ratio(values.dSell - values.dBuy, N) * std::abs(static_cast<double>(nCustomQtd));
  double gross = Result.dResult;
  if (settings.bUseBrokerage)
    Result.dResult +=
        m_WalletAsset.IsDI1() ? m_WalletAsset.Trades().TodayBrokerage() : -m_WalletAsset.Trades().TodayBrokerage();
  double amount = 0;
  const double difference = values.dSell - values.dBuy;
  if (IsPointsResultAssetID(m_WalletAsset.DataLoader(), m_WalletAsset.Settings(), m_WalletAsset.AssetID())) {
    // Avoids dividing by 0. DayValues has already scaled both sides by this multiplier, so the
    // difference is 0 as well.
    if (CM == 0) {
      amount = difference;
      AppendLogError("TRoteamentoWalletAsset.CalculateCustomDailyResult ContractMultiplier = 0 Asset={}",
                     m_WalletAsset.AssetID().ToString());
    } else if (settings.bPtsAvg) {
      // Points per unit instead of points for the whole day: a difference of 70 with multiplier
      // 10, increment 1 and 5 units gives 1.4 here and 7 in the branch below.
      amount = Ratio(difference, RI * static_cast<double>(std::max(B, S))) / CM;
    } else {
      amount = difference / CM;
    }
  } else {
    amount = DayPercent(Result.dResult, B, S, values);
  }
  if (m_WalletAsset.IsDI1()) {
    Result.dResult = -Result.dResult;
    gross = -gross;
    amount = -amount;
  }
  Result.dResultPt = amount;
  ShowInDisplayCurrency(Result, reference, gross);
  return true;
}

}  // namespace velmar
