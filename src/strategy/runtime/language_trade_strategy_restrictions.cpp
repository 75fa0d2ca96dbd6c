// The rules that limit trading: the gate of every new order, the run configuration's window, direction and largest
// position, the daily gain goal and loss limit with their exits, the close time, and the start of each bar.
#include <cmath>
#include <cstdlib>

#include "assets/custom_asset.h"
#include "core/number_utils.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/currency_converter.h"
#include "model/market/serie_items.h"
#include "platform/numbers.h"
#include "routing/settings/rot_config_manager.h"
#include "strategy/runtime/language_trade_strategy.h"
#include "strategy/runtime/language_trade_strategy_items.h"

namespace velmar {

using tradeitems::c_nClose;
using tradeitems::c_nHigh;
using tradeitems::c_nLow;
using tradeitems::DayOf;
using tradeitems::MaxOf;
using tradeitems::MinOf;

namespace {

constexpr double c_dGoalTolerance = 0.001;
// Rounding up or down to the increment forgives this much of a binary fraction.
constexpr double c_dStepTolerance = 1e-9;
constexpr std::uint8_t c_nViewExchange = 79;  // 'O'

}  // namespace

// Keeps the quote along with the flag, because ReenableOnNewDay lifts the block only on a later
// day than that quote's.
void TLanguageTradeStrategy::DisableTrading(const TQuoteIdentifier& qid) {
  m_bEnabled = false;
  m_qidTradeDisabled = qid;
}

// Prepares one bar. The send permission is settled first because the steps after it read it; the
// restrictions run only on the normal path, not while covers are evaluated again.
void TLanguageTradeStrategy::OnBeginLooping(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  // The daily counters restart when the bar's day differs from that of the last processed quote.
  // Bar 0 leaves them alone.
  if (nBarPos > 0 && DayOf(qidPos) != DayOf(m_qidLastOnNewData)) {
    m_pInfoClosedTrades->dDailyClosedTradesResult = 0;
    m_pInfoClosedTrades->nCountDailyClosedTrades = 0;
  }
  UpdateAbleToSendOrder(qidPos, nBarPos);
  // A completed bar that is run again cannot send orders, so the only question left is whether the
  // position has grown and its covers need another evaluation.
  if (!m_bRevaluateCovers && !m_bOnRevaluateCovers && !m_bAbleToSendOrder && !IsLastBar(nBarPos))
    UpdateRevaluateCovers();
  m_nActualLine = -1;
  m_bHasUpdateCovers = false;
  m_nCurrentBar = nBarPos;
  if (m_bRevaluateCovers) {
    m_bOnRevaluateCovers = true;
    m_bHasOCOPendingOnBegin = false;
  } else {
    // Entry orders live one bar.
    if (m_bAbleToSendOrder) DropPendingOrders(false);
    m_dLastAvgExecPrice = m_dLastAvgExecPriceSlip = 0;
    // An invalid qidEnd marks an order without an end, so it can still be pending here after the
    // drop above.
    m_bHasOCOPendingOnBegin =
        std::ranges::any_of(m_lstPendingOrders, [](const auto& record) { return record->qidEnd.IsInvalid(); });
    CheckApplyRestrictions(nBarPos, false);
  }
  // Taken after the restrictions, which may have closed the position. The next
  // UpdateRevaluateCovers compares against this value.
  m_nLastPosition = RecalculatePosition();
  for (const auto& record : m_lstPendingOrders) {
    if (record->osOrderCover) record->osOrderCover->bHasChangedOnLoop = false;
  }
}

// Orders are placed only on bars that no earlier run completed.
void TLanguageTradeStrategy::UpdateAbleToSendOrder(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  if (IsLastBar(nBarPos)) {
    m_bAbleToSendOrder = false;
    return;
  }
  // A default identifier means that no quote has been completed yet, so every bar but the last
  // qualifies while trading is enabled.
  m_bAbleToSendOrder = m_bEnabled && (m_qidLastOnNewData == TQuoteIdentifier{} || qidPos > m_qidLastOnNewData);
}

// Asks for a new evaluation when the position has grown or changed sign since the last bar began:
// 2 to 5 and -3 to 2 do, 5 to 2 does not. A flat position leaves the flag as it was.
void TLanguageTradeStrategy::UpdateRevaluateCovers() {
  const std::int64_t now = RecalculatePosition();
  const std::int64_t before = m_nLastPosition;
  if (now == 0) return;
  if (now > 0 && before >= 0) {
    m_bRevaluateCovers = now > before;
  } else if (now < 0 && before <= 0) {
    m_bRevaluateCovers = now < before;
  } else {
    m_bRevaluateCovers = true;
  }
}

// Passes the order through successive gates; once one has refused, no later one can accept it
// again. A reversal skips the bar permission and the size cap, but still has to satisfy the dates,
// the direction and m_bEnabled.
bool TLanguageTradeStrategy::CanSendOrder(const TBasicStrategy*, std::uint8_t nSide, const TQuoteIdentifier&,
                                          std::int32_t nBarPos, std::int64_t nQtd, OrderType kind) {
  bool bResult = kind == OrderType::otReverse || m_bAbleToSendOrder;
  if (bResult && m_dgConfigs.bUseConfigPos) {
    TDateTime T = 0;
    if (m_pdbData) m_pdbData->GetBasicDate(ExecutionBar(nBarPos), T, false, false);
    const TDebugConfigurations& c = m_dgConfigs;
    // Only the days count here, and both ends are included. The times of dtStart and dtEnd matter
    // just for the intraday interval below.
    bool bDates = DateOf(T) >= DateOf(c.dtStart) && (!c.bUseLastDate || DateOf(T) <= DateOf(c.dtEnd));
    if (bDates && c.bUseInterval && IsIntraday()) {
      // The window applies to each day and excludes its end: with 10:00 to 17:00, a bar stamped
      // 17:00 is refused.
      const int time = MilliSecondOfTheDay(T);
      bDates = MilliSecondOfTheDay(c.dtStart) <= time && time < MilliSecondOfTheDay(c.dtEnd);
    }
    const auto side = static_cast<TradeSide>(nSide);
    // A reversal is judged by the side it ends on, the opposite of nSide, so a Buy reversal is
    // refused under lpoBuyOnly.
    const TradeSide resulting =
        kind == OrderType::otReverse ? (side == TradeSide::Buy ? TradeSide::Sell : TradeSide::Buy) : side;
    const bool bDirection = !(resulting == TradeSide::Buy && c.lpoPosition == TLanguagePositionOption::lpoSellOnly) &&
                            !(resulting == TradeSide::Sell && c.lpoPosition == TLanguagePositionOption::lpoBuyOnly);
    bResult = bDates && bDirection;
    if (bResult && kind != OrderType::otZero && kind != OrderType::otReverse) {
      const std::int64_t position = RecalculatePosition();
      // Orders already exposed on this side count as if filled. With a largest position of 5 and
      // none exposed, a long of 3 may buy 2 (5) but not 3 (6); selling 5 gives |3 - 5| = 2 and
      // passes.
      std::int64_t N = std::abs(position) + GetExposedOrdersQty(nSide);
      const bool bAgainst = (side == TradeSide::Sell && position > 0) || (side == TradeSide::Buy && position < 0);
      N += bAgainst ? -nQtd : nQtd;
      bResult = std::abs(N) <= c.nMaxQtd;
    }
  }
  // While flat, this call may disable trading for a reached loss or enable it on a new day, so
  // m_bEnabled must be read after it.
  if (bResult && m_VM && RecalculatePosition() == 0) CheckApplyRestrictions(m_VM->CurrentPos(), false);
  if (!m_bEnabled) bResult = false;
  if (bResult && m_dgConfigs.bExecuteonPriceAction) {
    if (!m_pdbPriceAction) {
      bResult = false;
    } else {
      // Execution on price action needs ticks for the bar after this one: the order is refused if
      // that bar is absent or is dated before the first tick.
      m_pdbPriceAction->FirstBefore();
      TDateTime first = 0;
      TDateTime next = 0;
      const bool bFirst = m_pdbPriceAction->GetBasicDate(0, first, false, false);
      const bool bNext = m_pdbData && m_pdbData->GetBasicDate(nBarPos + 1, next, false, false);
      bResult = bFirst && bNext && CompareDateTimeMS(next, first) >= 0;
    }
  }
  if (bResult && m_pdbData && m_pdbData->IsSingleTradeBase() &&
      IsOffExchangeTradeType(m_pdbData->GetTradeTypeFromIndex(ExecutionBar(nBarPos))))
    bResult = false;
  return bResult;
}

// Applies close time, gain goal and loss limit to the execution bar. With bSendOrderFromRisk false
// it places no gain or loss exit, but can still close at the close time, disable trading or enable
// it again.
void TLanguageTradeStrategy::CheckApplyRestrictions(std::int32_t nPos, bool bSendOrderFromRisk) {
  if (!m_VM || !m_VM->DataSerie() || !m_pdbData) return;
  TQuoteIdentifier Q;
  if (!m_pdbData->GetBasicQuoteID(ExecutionBar(nPos), Q) || Q.IsInvalid()) return;
  const bool B = BeforeCloseTime(Q, !IsDailyOrLongerLevel(m_VM->DataSerie()->GetInterval()));
  bool G = true;
  bool L = true;
  GainLossOK(nPos, G, L);
  if (B && G && L) return ReenableOnNewDay(Q);
  const std::int64_t position = RecalculatePosition();
  // Close time comes first and returns, so no gain or loss exit is placed for a position closed
  // this way.
  if (position != 0 && !B) return ZeroByRisk(Q, ExecutionBar(nPos), true);
  TQuoteIdentifier qidPos;
  m_pdbData->GetBasicQuoteID(nPos, qidPos);
  // The goal is left through a limit order, the loss further down through a stop. If both were
  // reached on the bar, both orders are placed.
  if (position != 0 && !G && bSendOrderFromRisk) {
    if (m_dgConfigs.gtGainType == TGoalType::gtPause) m_bPauseByGain = true;
    const double price = RoundUpToIncrement(RiskExitPrice(nPos, true));
    m_bOrderByRisk = true;
    if (position > 0) {
      SellToCoverLimit(qidPos, nPos, price, position, false, false);
    } else {
      BuyToCoverLimit(qidPos, nPos, price, position, false, false);
    }
  }
  if (bSendOrderFromRisk && position != 0 && !L) {
    const double price = RoundDownToIncrement(RiskExitPrice(nPos, false));
    m_bOrderByRisk = true;
    if (position > 0) {
      SellToCoverStop(qidPos, nPos, price, price, position, false, false);
    } else {
      BuyToCoverStop(qidPos, nPos, price, price, position, false, false);
    }
  }
  // Once flat, trading stops for the day only if the day's newest closed trade itself carries a
  // loss at or beyond the limit. Testing m_bEnabled keeps the quote of an earlier block from being
  // overwritten.
  if (position == 0 && !L && !m_lstClosedTrades.empty() && m_bEnabled) {
    const TradeStgRec* newest = NewestClosedOnDayOf(Q);
    if (newest && CompareValueAbsolute(newest->drpReport.dMaxLoss, LossValueInAssetCurrency(), c_dGoalTolerance) <= 0)
      DisableTrading(Q);
  }
}

// True while trading may go on. The closing minute itself is already too late: with 17:00, a bar
// at 17:00 returns false. Bars of a day or longer have no usable time, so there the result depends
// only on whether execution uses price action.
bool TLanguageTradeStrategy::BeforeCloseTime(const TQuoteIdentifier& Q, bool bIntraday) {
  if (!m_dgConfigs.bCloseOnTime) return true;
  if (!bIntraday) return !m_dgConfigs.bExecuteonPriceAction;
  return MilliSecondOfTheDay(Q.dtDate) < MilliSecondOfTheDay(m_dgConfigs.dtCloseTime);
}

// Records why the position is closed, closes it, then disables trading, so CanSendOrder refuses
// what follows until a later day.
void TLanguageTradeStrategy::ZeroByRisk(const TQuoteIdentifier& Q, std::int32_t nBar, bool bByCloseTime) {
  m_bZeroByRisk = true;
  m_bZeroByCloseTime = bByCloseTime;
  ClosePosition(Q, nBar);
  DisableTrading(Q);
}

// The day must be strictly later: a block set at 14:00 still holds at 15:00 and ends with the
// first checked bar of a following day.
void TLanguageTradeStrategy::ReenableOnNewDay(const TQuoteIdentifier& Q) {
  if (!m_bEnabled && m_qidTradeDisabled.IsValid() && DayOf(Q) > DayOf(m_qidTradeDisabled)) m_bEnabled = true;
}

// G and L mean "not reached yet". A goal of 1000 turns G false at 1000; a limit of -500 turns L
// false at -500. A rule that is switched off stays true, and with both off the day's statistics
// are not computed.
void TLanguageTradeStrategy::GainLossOK(std::int32_t nPos, bool& G, bool& L) {
  G = true;
  L = true;
  if (!m_dgConfigs.bGainGoal && !m_dgConfigs.bLossLimit) return;
  const TDayStats stats = DayResultStats(nPos, true, true);
  if (m_dgConfigs.bGainGoal) G = CompareValueAbsolute(stats.dMaxGain, GainValueInAssetCurrency(), c_dGoalTolerance) < 0;
  if (m_dgConfigs.bLossLimit)
    L = CompareValueAbsolute(stats.dMaxLoss, LossValueInAssetCurrency(), c_dGoalTolerance) > 0;
}

// The goal is configured in the view currency while results are in the asset's, so it is converted
// unless the two match or there is no asset.
double TLanguageTradeStrategy::GainValueInAssetCurrency() {
  const TCustomAsset* asset = Asset();
  if (!asset || asset->CurrencyAsset() == TRotConfigManager::CurrencyViewString2(m_Settings))
    return m_dgConfigs.dGainValue;
  return ConvertViewCurrency(true, m_dgConfigs.dGainValue);
}

double TLanguageTradeStrategy::LossValueInAssetCurrency() {
  const TCustomAsset* asset = Asset();
  if (!asset || asset->CurrencyAsset() == TRotConfigManager::CurrencyViewString2(m_Settings))
    return m_dgConfigs.dLossValue;
  return ConvertViewCurrency(true, m_dgConfigs.dLossValue);
}

// Converts between the view currency and the asset's, in the direction bToAsset gives. Without a
// converter the rate is 1, so the amount is only rounded.
double TLanguageTradeStrategy::ConvertViewCurrency(bool bToAsset, double dValue) {
  const TCustomAsset* asset = Asset();
  if (!asset) return dValue;
  const std::string view = TRotConfigManager::CurrencyViewString2(m_Settings);
  TConversionRequest request;
  if (bToAsset) {
    request.strSource = view;
    request.strDest = asset->CurrencyAsset();
    request.nExchange = asset->Bolsa();
  } else {
    request.strSource = asset->CurrencyAsset();
    request.strDest = view;
    request.nExchange = c_nViewExchange;
  }
  request.dtDate = 0;
  request.bosSide = TConversionRequest::c_nAnySide;
  const double rate = g_CurrencyConverter ? g_CurrencyConverter->GetConversionRate(request).dRate : 1.0;
  // Keeps at least two decimals, or more when the asset quotes with more.
  if (!asset->IsCripto()) return RoundTo(dValue * rate, -std::max(asset->FloatDigits(), 2));
  if (asset->IsCriptoFuture()) {
    const int d = TRotConfigManager::IsCurrencyViewCripto(m_Settings) ? 6 : 4;
    // Crypto futures are rounded before and after the conversion; other crypto assets are not
    // rounded at all.
    return RoundTo(RoundTo(dValue, -d) * rate, -d);
  }
  return dValue * rate;
}

// With an increment of 5, 101 becomes 105 and 100 stays. A non-positive increment or a non-finite
// price returns the value unchanged; without a series the increment is 1.
double TLanguageTradeStrategy::RoundUpToIncrement(double dValue) {
  const double increment = m_pdbData ? m_pdbData->GetPriceIncrement() : 1.0;
  if (!(increment > 0) || !std::isfinite(dValue)) return dValue;
  return std::ceil(dValue / increment - c_dStepTolerance) * increment;
}

// The tolerance matters when a division falls just short: 0.3 / 0.1 gives 2.9999999999999996,
// which a bare floor would turn into 2 steps instead of 3.
double TLanguageTradeStrategy::RoundDownToIncrement(double dValue) {
  const double increment = m_pdbData ? m_pdbData->GetPriceIncrement() : 1.0;
  if (!(increment > 0) || !std::isfinite(dValue)) return dValue;
  return std::floor(dValue / increment + c_dStepTolerance) * increment;
}

// Finds the price at which the day's result meets the goal or the limit. With D = 100, pv = 20 and
// an entry at 1000, a long reaches a goal of 500 at 1000 + 400 / 20 = 1020 and a limit of -300 at
// 980. The bar's close is returned when nothing was reached or the inputs do not allow the sum.
double TLanguageTradeStrategy::RiskExitPrice(std::int32_t nPos, bool bForGain) {
  TCustomPriceSGDB* serie = MachinePriceSerie();
  if (!serie) return 0;
  const std::int32_t bar = ExecutionBar(nPos);
  double H = 0, L = 0, C = 0;
  serie->GetBasicItem(bar, H, c_nHigh);
  serie->GetBasicItem(bar, L, c_nLow);
  serie->GetBasicItem(bar, C, c_nClose);
  const double mult = serie->ContractMult();
  const double increment = serie->GetRotIncrement();
  if (m_dgConfigs.nQtdByOrder == 0 || mult == 0 || increment == 0) return C;
  double D = 0, Gmax = 0, Lmax = 0;
  if (const TradeStgRec* newest = NewestClosedOnDayOf(ExecutionQuoteID(nPos))) {
    D = newest->drpReport.dResult;
    Gmax = newest->drpReport.dMaxGain;
    Lmax = newest->drpReport.dMaxLoss;
  }
  const std::int64_t position = RecalculatePosition();
  if (position == 0 || !m_bEnabled) return C;
  // Signed money per point: negative for a short, so a falling price yields a gain in the formulas
  // below.
  const double pv = static_cast<double>(position) * mult * increment;
  const double P = Price({}, nPos);
  const bool bLong = position > 0;
  // The best case uses the high for a long and the low for a short; the worst case swaps them.
  const double Gnow = bLong ? MaxOf(Gmax, D + pv * (H - P)) : MaxOf(Gmax, D + pv * (L - P));
  const double Lnow = bLong ? MinOf(Lmax, D + pv * (L - P)) : MinOf(Lmax, D + pv * (H - P));
  const double goal = GainValueInAssetCurrency();
  const double limit = LossValueInAssetCurrency();
  const bool bGainPending = !m_dgConfigs.bGainGoal || CompareValueAbsolute(Gnow, goal, c_dGoalTolerance) < 0;
  const bool bLossPending = !m_dgConfigs.bLossLimit || CompareValueAbsolute(Lnow, limit, c_dGoalTolerance) > 0;
  // A loss request whose limit was not reached falls through to the goal, too.
  if (bLossPending || bForGain) {
    if (bGainPending) return C;
    const double move = std::abs(D - goal) / std::abs(pv);
    return bLong ? P + move : P - move;
  }
  const double move = std::abs(D - limit) / std::abs(pv);
  return bLong ? P - move : P + move;
}

// The price-action series of tick-by-tick execution.

bool TLanguageTradeStrategy::SeekPriceAction(std::int32_t nBarPos) {
  // Places the cursor just before the first tick of the next bar, so that the following
  // NextPriceActionTick returns that tick.
  if (!m_pdbPriceAction || m_pdbPriceAction->Count() == 0 || !m_pdbData) return false;
  TQuoteIdentifier next;
  if (!m_pdbData->GetBasicQuoteID(nBarPos + 1, next)) return false;
  m_pdbPriceAction->GoToQuoteID(next);
  switch (GetSerieLevel()) {
    case TSerieLevel::lvTick:
    case TSerieLevel::lvInversion:
    case TSerieLevel::lvRenko:
    case TSerieLevel::lvVarInv: m_pdbPriceAction->Prior(); break;
    default: {
      double open = 0;
      m_pdbData->GetBasicItem(nBarPos + 1, open, 3);
      // For the other levels the tick found is taken as the bar's first only if its price equals
      // the open; only then does the cursor step back.
      if (m_pdbPriceAction->Close() == open) m_pdbPriceAction->Prior();
      break;
    }
  }
  return true;
}

// Ticks of the bar after nBarPos end where nBarPos + 2 begins. Without such a bar there is no
// limit.
TDateTime TLanguageTradeStrategy::PriceActionLimitDate(std::int32_t nBarPos) {
  TDateTime date = 0;
  if (!m_pdbData || !m_pdbData->GetBasicDate(nBarPos + 2, date, false, false))
    return std::numeric_limits<double>::max();
  return date;
}

// While covers are evaluated again, skips the ticks before the first open trade's start price was
// reached. For a buy at 100, ticks 98, 99, 101 stop at 101, and stepping back makes 101 the next
// tick read.
void TLanguageTradeStrategy::SkipPriceActionTo(TDateTime dtLimit) {
  if (!m_bOnRevaluateCovers || !m_pdbPriceAction || m_lstOpenTrades.empty()) return;
  const TradeStgRec& first = *m_lstOpenTrades.front();
  while (m_pdbPriceAction->Next()) {
    if (CompareDateTimeMS(m_pdbPriceAction->GetDate(), dtLimit) >= 0) break;
    const double price = m_pdbPriceAction->Close();
    const bool bReached = first.Side == TradeSide::Buy ? price >= first.dStartPrice : price <= first.dStartPrice;
    if (bReached) break;
  }
  // The next tick is the one that stopped the walk.
  m_pdbPriceAction->Prior();
}

bool TLanguageTradeStrategy::NextPriceActionTick() { return m_pdbPriceAction && m_pdbPriceAction->Next(); }

TDateTime TLanguageTradeStrategy::PriceActionTickDate() { return m_pdbPriceAction ? m_pdbPriceAction->GetDate() : 0; }

bool TLanguageTradeStrategy::IsOffExchangeTick() {
  return m_pdbPriceAction && m_pdbPriceAction->IsSingleTradeBase() &&
         IsOffExchangeTradeType(m_pdbPriceAction->GetTradeType());
}

double TLanguageTradeStrategy::PriceActionTickPrice() { return m_pdbPriceAction ? m_pdbPriceAction->Close() : 0; }

std::int64_t TLanguageTradeStrategy::PriceActionTickQty() {
  return m_pdbPriceAction ? m_pdbPriceAction->Quantidade() : 0;
}

}  // namespace velmar
