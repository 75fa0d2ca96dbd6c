// The end of a bar: exits that the market already passed are reviewed, the position is closed or reversed when the
// program asked for it, the risk rules place their exits, the evaluator fills pending orders, and the queue of orders
// to send becomes closed and opened trades.
#include <cmath>
#include <cstdlib>

#include "core/translator.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "platform/number_text.h"
#include "strategy/runtime/language_trade_strategy.h"
#include "strategy/runtime/language_trade_strategy_items.h"

namespace velmar {

using tradeitems::c_nClose;
using tradeitems::MaxOf;
using tradeitems::MinOf;

namespace {

constexpr TColor c_clReviewText = 255;

// A record without a cover order answers false, so callers may use osOrderCover freely after a
// true. Risk exits are left out, which keeps ReviewNewExits from converting, counting or removing
// them. A fake cover counts as an exit even if its order type is not a cover type.
bool IsExitRecord(const TradeStgRec& record) {
  const OrderStgRec* exit = record.osOrderCover.get();
  return exit && !record.bFromRisk && (IsCoverOrder(exit->otOrder) || exit->bFakeCover);
}

}  // namespace

// The flags are cleared only after both calls, because the first run or second run decision and
// the price of a forced close depend on them.
void TLanguageTradeStrategy::OnEndLooping(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  ReviewNewExits(qidPos, nBarPos);
  ExecuteEndOfBar(qidPos, nBarPos);
  if (m_bOnRevaluateCovers) {
    m_bRevaluateCovers = false;
  } else {
    UpdateRevaluateCovers();
  }
  m_bOnRevaluateCovers = m_bZeroByRisk = m_bZeroByCloseTime = false;
  m_qidLastEvaluateCovers = m_qidTempLastEvaluateCovers;
  if (nBarPos < GetSerieCount() - 1 && qidPos > m_qidLastOnNewData) m_qidLastOnNewData = qidPos;
}

// Works in two passes: the first converts stops of this bar that the price has already passed, the
// second removes superfluous exits. With a close of 98, a sell stop at 100 becomes a sell limit at
// 100. The second pass needs the flags of the first, so the order cannot change.
void TLanguageTradeStrategy::ReviewNewExits(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  const std::int64_t A = std::abs(RecalculatePosition());
  double M = ExecutionPrice(nBarPos, c_nClose);
  RenkoBrickPrice(M, nBarPos);
  bool bSellInverted = false;
  bool bBuyInverted = false;
  if (M > 0 || std::isnan(M)) {
    for (const auto& record : m_lstPendingOrders) {
      // Exits from earlier bars are not converted here; only those placed on this bar are compared
      // with its price.
      if (!IsExitRecord(*record) || record->osOrderCover->nSeriePos != nBarPos) continue;
      OrderStgRec& exit = *record->osOrderCover;
      const char* key = nullptr;
      if (exit.otOrder == OrderType::otSellToCoverStop && M <= exit.dStop) {
        exit.otOrder = OrderType::otSellToCover;
        bSellInverted = true;
        key = "CoverSellStopInverted";
      } else if (exit.otOrder == OrderType::otBuyToCoverStop && (M >= exit.dStop || std::isnan(M))) {
        exit.otOrder = OrderType::otBuyToCover;
        bBuyInverted = true;
        key = "CoverBuyStopInverted";
      }
      if (!key) continue;
      // The stop became a limit at the stop price.
      record->otOrderType = exit.otOrder;
      // dStop keeps its value, which lets the next pass tell a converted stop from an exit placed
      // as a limit. A converted sell stop still has dStop 100 and stays, while a plain sell limit
      // of the same bar with dStop 0 is removed.
      exit.dLimit = exit.dStop;
      ConsoleLog(qidPos, Format(Translate("TranslateUtilsU", key), FloatToStr(M), FloatToStr(exit.dStop)),
                 c_clReviewText);
    }
  }
  // Stops and limits are summed apart, because a stop and a limit may each cover the whole
  // position as alternatives.
  std::int64_t nStops = 0;
  std::int64_t nLimits = 0;
  std::erase_if(m_lstPendingOrders, [&](const auto& record) {
    if (!IsExitRecord(*record)) return false;
    const OrderStgRec& exit = *record->osOrderCover;
    if (exit.nSeriePos == nBarPos && exit.dStop <= 0 &&
        ((exit.otOrder == OrderType::otSellToCover && bSellInverted) ||
         (exit.otOrder == OrderType::otBuyToCover && bBuyInverted)))
      return true;
    std::int64_t* sum = nullptr;
    if (IsStopOrder(exit.otOrder)) sum = &nStops;
    if (IsLimitOrder(exit.otOrder)) sum = &nLimits;
    if (!sum) return false;
    // For a position of 5 and limit exits of 3, 3 and 2, the sums before each are 0, 3 and 6: the
    // first two stay and the third goes. An exit that goes beyond the position is kept if it was
    // still needed when its turn came. Without a position, any stop or limit exit with a quantity
    // above zero goes.
    const std::int64_t before = *sum;
    *sum += exit.nQtd;
    // The exits before it already cover the position.
    return before >= A && *sum > A;
  });
}

// Requested closes and reversals come first, so the risk rules and the evaluator work on the
// position they leave.
void TLanguageTradeStrategy::ExecuteEndOfBar(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  ProcessWaitingToClose(qidPos, nBarPos);
  ProcessWaitingToReverse(qidPos, nBarPos);
  CheckApplyRestrictions(nBarPos, true);
  m_endLoopingExecutor.Execute(qidPos, nBarPos);
  DropRiskPendingOrders();

  std::int64_t S = 0;
  bool bAllClosed = false;
  bool bCoveredAllSeen = false;
  bool bFirstDone = false;
  bool bRiskEnded = false;
  for (std::size_t i = 0; i < m_lstToSendOrder.size(); ++i) {
    // A copy, because ExecuteRiskCover changes the order and a reference into the vector would not
    // survive its growth.
    OrderStgRec order = m_lstToSendOrder[i];
    const bool bFirst = !bFirstDone;
    bFirstDone = true;
    if (order.bFromRisk && IsLimitOrder(order.otOrder) && IsCoverOrder(order.otOrder) && m_bPauseByGain &&
        !bAllClosed) {
      DisableTrading(order.qidUpdate);
      continue;
    }
    // The first order of the queue skips this new test, since no earlier order can have changed
    // the position the evaluator saw. A later risk cover is dropped when nothing is left open or
    // its condition no longer holds.
    if (!bFirst && order.bFromRisk && (bAllClosed || !ExecuteRiskCover(order, qidPos, S, nBarPos))) continue;
    if (order.qidUpdate > m_qidLastSendToOpen) m_qidLastSendToOpen = order.qidUpdate;
    const std::int64_t R = CloseOpenTrades(order, bAllClosed);
    if (R == 0) bCoveredAllSeen = true;
    // A risk cover that is carried out ends the loop, so the orders queued behind it are discarded
    // by the clear below.
    if (order.bFromRisk) {
      DisableTrading(order.qidUpdate);
      bRiskEnded = true;
      break;
    }
    // A plain cover never opens a trade with its remainder. A fake cover does so only after an
    // earlier order was used up: with 5 bought, a first fake sell cover of 5 closes them and a
    // second one of 5 opens a sell of 5.
    if (R > 0 && (!order.bCover || (order.bFakeCover && bCoveredAllSeen))) {
      auto trade = std::make_unique<TradeStgRec>();
      trade->qidStart = order.qidUpdate;
      trade->dStartPrice = FillPriceWithSlippage(order);
      trade->nQtd = R;
      trade->Side = OrderSide(order.otOrder);
      trade->qidEnd = TQuoteIdentifier::Invalid();
      trade->dEndPrice = 0;
      trade->otOrderType = order.otOrder;
      trade->bDefault = order.bDefault;
      const double sign = trade->Side == TradeSide::Sell ? -1.0 : 1.0;
      // Sells are subtracted here and in S, so the division below gives a positive price for
      // either side. Starting from zero, buys of 2 at 10 and 3 at 12 add up to 56, and 56 / 5
      // gives 11.2.
      m_dLastAvgExecPrice += sign * static_cast<double>(R) * order.dLimit;
      m_dLastAvgExecPriceSlip += sign * static_cast<double>(R) * trade->dStartPrice;
      S += trade->Side == TradeSide::Sell ? -R : R;
      bAllClosed = false;
      m_lstOpenTrades.push_back(std::move(trade));
      if (m_OnNewTrade) m_OnNewTrade(*this, *m_lstOpenTrades.back(), true, order.nSeriePos);
    }
  }
  m_bPauseByGain = false;
  if (bRiskEnded) DropPendingOrders(true);
  m_lstToSendOrder.clear();
  // The trades just opened or closed may have changed the result, so a second run applies the
  // restrictions once more before the bar ends.
  if (m_bOnRevaluateCovers) {
    CheckApplyRestrictions(nBarPos, false);
    ProcessWaitingToClose(qidPos, nBarPos);
  }
  const std::int64_t position = RecalculatePosition();
  if (position == 0) {
    DropAllExits();
    m_dLastAvgExecPrice = m_dLastAvgExecPriceSlip = 0;
  } else if (S != 0) {
    // The averages of this bar's entries.
    m_dLastAvgExecPrice /= static_cast<double>(S);
    m_dLastAvgExecPriceSlip /= static_cast<double>(S);
  } else {
    m_dLastAvgExecPrice = m_dLastAvgExecPriceSlip = 0;
  }
}

// With buys of 3 and then 4 open, a sell of 5 closes the 4 whole, splits the 3 into a closed 1 and
// an open 2, and returns 0.
std::int64_t TLanguageTradeStrategy::CloseOpenTrades(const OrderStgRec& order, bool& bClosedAll) {
  std::int64_t R = order.nQtd;
  const TradeSide side = OrderSide(order.otOrder);
  for (std::size_t k = m_lstOpenTrades.size(); k-- > 0 && R > 0;) {
    TradeStgRec& trade = *m_lstOpenTrades[k];
    // Skips trades on the order's own side, trades that started after the order's quote and trades
    // that already have an end.
    if (trade.Side == side || trade.qidStart > order.qidUpdate || trade.qidEnd.IsValid()) continue;
    std::unique_ptr<TradeStgRec> closed;
    if (trade.nQtd > R) {
      closed = std::make_unique<TradeStgRec>(trade);
      closed->nQtd = R;
      trade.nQtd -= R;
      R = 0;
      bClosedAll = false;
    } else {
      // From the erase on, the reference trade no longer refers to this trade, so the code below
      // uses closed.
      closed = std::move(m_lstOpenTrades[k]);
      m_lstOpenTrades.erase(m_lstOpenTrades.begin() + static_cast<std::ptrdiff_t>(k));
      R -= closed->nQtd;
      bClosedAll = m_lstOpenTrades.empty();
    }
    closed->osOrderCover = std::make_unique<OrderStgRec>(order);
    closed->qidEnd = order.qidUpdate;
    closed->dEndPrice = FillPriceWithSlippage(order);
    CloseTrade(std::move(closed), order.nSeriePos);
  }
  return R;
}

double TLanguageTradeStrategy::WaitingExitPrice(std::int32_t nBarPos) {
  double P = ExecutionPrice(nBarPos, c_nClose);
  RenkoBrickPrice(P, nBarPos);
  return P;
}

void TLanguageTradeStrategy::CloseAtWaitingPrice(std::unique_ptr<TradeStgRec> trade, const TQuoteIdentifier& Q,
                                                 std::int32_t nBarPos, double P) {
  trade->qidEnd = Q;
  trade->dEndPrice = ApplySlippage(
      nBarPos, trade->Side == TradeSide::Buy ? OrderType::otSellToCoverAtMarket : OrderType::otBuyToCoverAtMarket, P);
  // No order closed this trade, so no cover order may stay attached to it.
  trade->osOrderCover.reset();
  CloseTrade(std::move(trade), nBarPos);
}

// The price is chosen in a fixed order: the tick at the close time, then the loss limit price for
// a close forced by risk, then the bar's closing price. Each choice is used only if those before
// it gave none.
void TLanguageTradeStrategy::ProcessWaitingToClose(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  if (!m_bWaitingToClose) return;
  m_bWaitingToClose = false;
  const TQuoteIdentifier Q = m_lstOpenTrades.empty() ? TQuoteIdentifier{} : ExecutionQuoteID(nBarPos);
  double P = 0;
  bool bPriced = false;
  if (m_bZeroByCloseTime && m_pdbPriceAction && m_dgConfigs.bExecuteonPriceAction && m_dgConfigs.bCloseOnTime) {
    // The tick at the close time of the running bar's day.
    const TDateTime dtClose = DateOf(qidPos.dtDate) + TimeOf(m_dgConfigs.dtCloseTime);
    if (m_pdbPriceAction->GoToDate(dtClose)) {
      P = m_pdbPriceAction->Close();
      bPriced = true;
    }
  }
  // A Renko series does not take the risk price and falls through to the closing price adjusted by
  // RenkoBrickPrice.
  if (!bPriced && m_bZeroByRisk && !IsRenko()) {
    P = RiskExitPrice(nBarPos, false);
    bPriced = true;
  }
  if (!bPriced) P = WaitingExitPrice(nBarPos);
  for (std::size_t k = m_lstOpenTrades.size(); k-- > 0;) {
    // A trade that started after the execution quote stays open. Walking backwards lets the erase
    // below leave the positions still to be visited unchanged.
    if (m_lstOpenTrades[k]->qidStart > Q) continue;
    std::unique_ptr<TradeStgRec> trade = std::move(m_lstOpenTrades[k]);
    m_lstOpenTrades.erase(m_lstOpenTrades.begin() + static_cast<std::ptrdiff_t>(k));
    CloseAtWaitingPrice(std::move(trade), Q, nBarPos, P);
  }
}

void TLanguageTradeStrategy::ProcessWaitingToReverse(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  if (!m_bWaitingToReverse) return;
  m_bWaitingToReverse = false;
  const TQuoteIdentifier Q = m_lstOpenTrades.empty() ? TQuoteIdentifier{} : ExecutionQuoteID(nBarPos);
  const double P = WaitingExitPrice(nBarPos);
  std::int64_t V = 0;
  for (std::size_t k = m_lstOpenTrades.size(); k-- > 0;) {
    const TradeStgRec& trade = *m_lstOpenTrades[k];
    const bool bAllowed = CanSendOrder(this, static_cast<std::uint8_t>(trade.Side), trade.qidStart, nBarPos, trade.nQtd,
                                       OrderType::otReverse);
    if (!(trade.qidStart < Q) || !bAllowed) continue;
    // V is the net quantity closed, buys positive, and it must be read before the trade leaves the
    // list.
    V += trade.Side == TradeSide::Buy ? trade.nQtd : -trade.nQtd;
    std::unique_ptr<TradeStgRec> closed = std::move(m_lstOpenTrades[k]);
    m_lstOpenTrades.erase(m_lstOpenTrades.begin() + static_cast<std::ptrdiff_t>(k));
    CloseAtWaitingPrice(std::move(closed), Q, nBarPos, P);
  }
  // The old trades are closed already, so the market order only has to build the opposite
  // position: V = 5 sells 5, and V = -3 buys 3.
  if (V > 0) {
    SellShortAtMarket(qidPos, nBarPos, V, false);
  } else {
    BuyAtMarket(qidPos, nBarPos, -V, false);
  }
}

// Prices the exit anew from the present result, since the values it was queued with may predate
// trades opened earlier in this loop.
bool TLanguageTradeStrategy::ExecuteRiskCover(OrderStgRec& order, const TQuoteIdentifier& qidPos, std::int64_t S,
                                              std::int32_t nBarPos) {
  bool G = true;
  bool L = true;
  GainLossOK(nBarPos, G, L);
  std::int64_t nQtd = -1;
  ResolveOrderQty(nQtd, false, true);
  order.nQtd = nQtd;
  const bool bStop = order.otOrder == OrderType::otSellToCoverStop || order.otOrder == OrderType::otBuyToCoverStop;
  if (bStop) {
    if (L) return false;
    order.dLimit = RoundDownToIncrement(RiskExitPrice(nBarPos, false));
  } else {
    if (G) return false;
    order.dLimit = RoundUpToIncrement(RiskExitPrice(nBarPos, true));
  }
  double F = 0;
  // The field is still a sum at this point, so dividing by S gives the average entry price with
  // slippage of the trades opened so far. F = 0 stands for no such average.
  if (m_dLastAvgExecPriceSlip != 0 && RecalculatePosition() != 0 && S != 0)
    F = m_dLastAvgExecPriceSlip / static_cast<double>(S);
  if (!order.bFromRisk) return false;
  double price = order.dLimit;
  CanExecuteType answer = CanExecuteType::ceFail;
  switch (order.otOrder) {
    case OrderType::otSellToCover:
      // The limit is not set below the average entry: with a limit of 100 and F = 101, the test
      // uses 101.
      answer = CanExecuteSellShortLimit(MaxOf(order.dLimit, F), qidPos, nBarPos, price, true, false);
      break;
    case OrderType::otBuyToCover:
      // The lower price is taken here, so F = 0 must be kept out or it would win the comparison.
      answer = CanExecuteBuyLimit(F != 0 ? MinOf(order.dLimit, F) : order.dLimit, qidPos, nBarPos, price, true, false);
      break;
    case OrderType::otSellToCoverStop:
      answer = CanExecuteSellShortStopLimit(order.dLimit, F != 0 ? MinOf(order.dStop, F) : order.dStop, qidPos, nBarPos,
                                            price, true, true, m_bOrderByRisk);
      break;
    case OrderType::otBuyToCoverStop:
      answer = CanExecuteBuyStopLimit(order.dLimit, MaxOf(order.dStop, F), qidPos, nBarPos, price, true, true,
                                      m_bOrderByRisk);
      break;
    default: break;
  }
  // Only ceExecute counts as a fill; with any other answer the caller drops the order for this
  // bar.
  return answer == CanExecuteType::ceExecute;
}

}  // namespace velmar
