/*
 * Moves a simulated price through one bar and queues each pending record that the price reaches.
 * Execute picks one of two routes. The bar route sorts the shared pending list and joins WalkUp
 * and WalkDown legs; each leg first notes the risk exits through FindRiskExits, then hands the
 * records in its range to ExecuteRecord, then queues a risk exit that is still due. The noted
 * positions are indexes into that list, so removals during a leg go through RemoveAt. The
 * price-action route filters the list once and then replays ticks against what is left.
 */
#include "strategy/runtime/language_end_looping_executor.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers.h"

namespace velmar {

namespace {

// Largest gap at which QueueEntry still takes a fill price as the order's own limit.
constexpr double c_dSamePrice = 0.0001;
// Stands for "no end price" as P2 of a walk. It is compared exactly, so a real bound must not be
// -1.
constexpr double c_dNoBound = -1;
constexpr std::int32_t c_nClose = 0;
constexpr std::int32_t c_nOpen = 3;
constexpr std::int32_t c_nHigh = 4;
constexpr std::int32_t c_nLow = 5;

bool IsLossExitType(OrderType ot) { return ot == OrderType::otSellToCoverStop || ot == OrderType::otBuyToCoverStop; }
bool IsGainExitType(OrderType ot) { return ot == OrderType::otSellToCover || ot == OrderType::otBuyToCover; }

// Ascending, a NaN after every number.
bool PriceBefore(const std::unique_ptr<TradeStgRec>& a, const std::unique_ptr<TradeStgRec>& b) {
  // NaN needs its own tests because a plain < is false both ways for it, which would make it equal
  // to every price and break the strict weak ordering that the sort requires.
  if (std::isnan(a->dStartPrice)) return false;
  if (std::isnan(b->dStartPrice)) return true;
  return a->dStartPrice < b->dStartPrice;
}

}  // namespace

void TLanguageEndLoopingPendingOrdersExecutor::Execute(const TQuoteIdentifier& a_qidPos, std::int32_t a_nBarPos) {
  m_qidPos = a_qidPos;
  m_nBarPos = a_nBarPos;
  // A series that is itself price action has no finer ticks to replay, so it takes the bar route
  // even with the option on.
  if (m_Context.ExecuteOnPriceAction() && m_Context.GetSerieLevel() != TSerieLevel::lvPriceAction) {
    RunPriceActionPath();
  } else {
    RunBarPath();
  }
}

void TLanguageEndLoopingPendingOrdersExecutor::RunBarPath() {
  // The last bar is left alone on this route: with 10 bars, positions 0 to 8 are walked and 9
  // returns here.
  if (m_nBarPos >= m_Context.GetSerieCount() - 1) return;
  if (m_Context.GetHasUpdateCovers()) m_Context.DropStaleExits(m_qidPos, m_nBarPos);
  // WalkUp reads the list from the front and WalkDown from the back, and both stop at the first
  // record beyond their bound, so they depend on this order. FindRiskExits positions also stand
  // for price order because of it.
  std::ranges::stable_sort(m_lstPendingOrders, PriceBefore);
  double O = m_Context.ExecutionPrice(m_nBarPos, c_nOpen);
  const double C = m_Context.ExecutionPrice(m_nBarPos, c_nClose);
  const double H = m_Context.ExecutionPrice(m_nBarPos, c_nHigh);
  const double L = m_Context.ExecutionPrice(m_nBarPos, c_nLow);
  // O goes in by reference, so the brick price can replace the open before the direction and the
  // walk start are derived from it.
  if (m_Context.GetSerieLevel() == TSerieLevel::lvRenko) m_Context.RenkoBrickPrice(O, m_nBarPos);
  // A move that rounds to zero gives no direction, so the longer wick decides. With O and C at 10,
  // H 10.5 and L 9.2, the lower wick of 0.8 beats the upper 0.5 and the bar counts as falling;
  // equal wicks count as rising.
  const double move = RoundTo(C - O, -2);
  const bool bFalls = move != 0 ? C < O : O - L > H - O;
  double E = O;
  double Sp = O;
  // On a re-evaluation the path starts at the last average fill instead of the open. E, without
  // slippage, decides which legs run, and Sp, with slippage, is where they start. In a falling bar
  // with O 10 and E 9.5 the first upward leg is skipped, since that part of the bar came before
  // the fill. A zero price means there is none.
  if (m_Context.GetRevaluateCovers() && m_Context.GetLastAvgExecPrice() != 0 &&
      m_Context.GetLastAvgExecPriceSlip() != 0) {
    E = m_Context.GetLastAvgExecPrice();
    Sp = m_Context.GetLastAvgExecPriceSlip();
  }
  if (bFalls) {
    // The high is assumed to come first.
    if (O <= E) WalkUp(Sp, c_dNoBound);
    WalkDown(Sp, c_dNoBound);
    if (C >= E) WalkUp(Sp, C);
  } else {
    if (O >= E) WalkDown(Sp, c_dNoBound);
    WalkUp(Sp, c_dNoBound);
    if (C >= E) WalkDown(Sp, C);
  }
}

// Must run at the start of each walk, because whether a risk exit fills depends on that walk's
// start, bound and direction. If several risk records of one kind are pending, the last in the
// list is the one kept.
void TLanguageEndLoopingPendingOrdersExecutor::FindRiskExits(double P1, double P2, bool bDown) {
  m_itTradeLossFromRisk = m_itTradeGoalFromRisk = nullptr;
  m_nIndexLossRisk = m_nIndexGoalRisk = -1;
  for (std::size_t i = 0; i < m_lstPendingOrders.size(); ++i) {
    TradeStgRec& record = *m_lstPendingOrders[i];
    if (!record.bFromRisk) continue;
    if (IsLossExitType(record.otOrderType)) {
      m_itTradeLossFromRisk = &record;
      m_nIndexLossRisk = static_cast<std::int32_t>(i);
    } else if (IsGainExitType(record.otOrderType)) {
      m_itTradeGoalFromRisk = &record;
      m_nIndexGoalRisk = static_cast<std::int32_t>(i);
    }
  }
  // Each fills at the price that its check gives, as every other exit does: a gain goal above the walk's start fills
  // at its limit, not at that start.
  m_dPriceLossRisk = m_dPriceGoalRisk = P1;
  m_bExecLossRisk = m_itTradeLossFromRisk && RiskExitFills(*m_itTradeLossFromRisk, P1, P2, bDown, m_dPriceLossRisk);
  m_bExecGoalRisk = m_itTradeGoalFromRisk && RiskExitFills(*m_itTradeGoalFromRisk, P1, P2, bDown, m_dPriceGoalRisk);
}

bool TLanguageEndLoopingPendingOrdersExecutor::RiskExitFills(const TradeStgRec& record, double P1, double P2,
                                                             bool bDown, double& dPrice) {
  const double c = record.dStartPrice - m_Context.AskSpread(record.otOrderType);
  // Both ends count: a walk down from 10 to 9 reaches 10 and 9 themselves. A NaN price fails every
  // comparison and is never in range.
  const bool bInRange = bDown ? (c <= P1 && (P2 == c_dNoBound || c >= P2)) : (c >= P1 && (P2 == c_dNoBound || c <= P2));
  if (!bInRange || record.qidEnd.IsValid() || !record.osOrderCover) return false;
  double price = P1;
  const bool bStop = IsLossExitType(record.otOrderType);
  // The mark is on only while the context judges this stop, so that it does not colour the checks
  // of other orders.
  if (bStop) m_Context.SetOrderByRisk(true);
  const bool bFills =
      m_Context.CanExecuteExit(*record.osOrderCover, m_qidPos, price, m_nBarPos) == CanExecuteType::ceExecute;
  if (bStop) m_Context.SetOrderByRisk(false);
  // The caller's price is touched only on a fill; otherwise it keeps the walk's start.
  if (bFills) dPrice = price;
  return bFills;
}

void TLanguageEndLoopingPendingOrdersExecutor::WalkDown(double P1, double P2) {
  if (m_lstPendingOrders.empty()) return;
  FindRiskExits(P1, P2, true);
  // Going backwards, erasing position i moves only records already visited, so nothing is skipped.
  // The test comes before the decrement, so the unsigned index never wraps inside the body.
  for (std::size_t i = m_lstPendingOrders.size(); i-- > 0;) {
    const TradeStgRec& record = *m_lstPendingOrders[i];
    const double c = record.dStartPrice - m_Context.AskSpread(record.otOrderType);
    // Written as a negated <= so that a NaN price is skipped too; such records sit at the end and
    // are met first here.
    if (record.qidEnd.IsValid() || !(c <= P1)) continue;
    if (P2 != c_dNoBound && c < P2) break;
    bool bRemoved = false;
    ExecuteRecord(i, P1, true, bRemoved);
  }
  // Queues at most one of the two risk exits here. Falling, the higher position is reached first:
  // with the goal at 5 and the loss at 2, both able to fill, the goal goes out and the loss stays
  // pending.
  if (m_bExecGoalRisk && (m_nIndexGoalRisk > m_nIndexLossRisk || !m_bExecLossRisk)) {
    QueueRiskExit(true);
  } else if (m_bExecLossRisk) {
    QueueRiskExit(false);
  }
}

void TLanguageEndLoopingPendingOrdersExecutor::WalkUp(double P1, double P2) {
  if (m_lstPendingOrders.empty()) return;
  FindRiskExits(P1, P2, false);
  // The index moves on only when the record stays, because an erase brings the next record into
  // position i.
  for (std::size_t i = 0; i < m_lstPendingOrders.size();) {
    const TradeStgRec& record = *m_lstPendingOrders[i];
    const double c = record.dStartPrice - m_Context.AskSpread(record.otOrderType);
    if (record.qidEnd.IsValid() || !(c >= P1)) {
      ++i;
      continue;
    }
    if (P2 != c_dNoBound && c > P2) break;
    bool bRemoved = false;
    ExecuteRecord(i, P1, false, bRemoved);
    if (!bRemoved) ++i;
  }
  // The mirror of the downward rule: rising, the lower position is reached first.
  if (m_bExecGoalRisk && (m_nIndexGoalRisk < m_nIndexLossRisk || !m_bExecLossRisk)) {
    QueueRiskExit(true);
  } else if (m_bExecLossRisk) {
    QueueRiskExit(false);
  }
}

// Compares the prices after slippage, which only market and stop orders get. Falling, a risk exit
// at 9.90 comes before a current one at 9.80, as the price meets 9.90 first. A tie goes to the
// risk exit.
bool TLanguageEndLoopingPendingOrdersExecutor::RiskFirst(const TradeStgRec& risk, const TradeStgRec& current,
                                                         bool bDown, double dCurrent, double dRisk) {
  const auto slipped = [&](const TradeStgRec& record, double price) {
    const OrderType ot = record.otOrderType;
    if (IsMarketOrder(ot) || IsStopOrder(ot)) return m_Context.ApplySlippage(m_nBarPos, ot, price);
    return price;
  };
  const double c = slipped(current, dCurrent);
  const double r = slipped(risk, dRisk);
  return bDown ? !(c > r) : !(c < r);
}

void TLanguageEndLoopingPendingOrdersExecutor::ExecuteRecord(std::size_t& i, double P1, bool bDown, bool& bRemoved) {
  TradeStgRec& record = *m_lstPendingOrders[i];
  // A record with a cover order is an exit and its price starts at the walk's start; one without
  // is an entry and starts from its own price.
  if (const OrderStgRec* exit = record.osOrderCover.get()) {
    double price = P1;
    // A risk exit never goes out from here, even when it can fill. It is queued by QueueRiskExit,
    // either ahead of another exit below or at the end of the walk.
    if (m_Context.CanExecuteExit(*exit, m_qidPos, price, m_nBarPos) != CanExecuteType::ceExecute || record.bFromRisk)
      return;
    const auto firstRisk = [&](bool bFills, TradeStgRec* risk, double dRisk) {
      return bFills && risk && risk->Side == record.Side && RiskFirst(*risk, record, bDown, price, dRisk);
    };
    if (firstRisk(m_bExecLossRisk, m_itTradeLossFromRisk, m_dPriceLossRisk)) {
      // Copied first, because queuing removes the record and sets the stored position to -1.
      const std::size_t riskIndex = static_cast<std::size_t>(m_nIndexLossRisk);
      QueueRiskExit(false);
      // Removing an earlier record shifts the current one down. With i 4 and the risk exit at 2,
      // the current record is now at 3, and either walk goes on from there without skipping or
      // repeating. The current exit stays pending.
      if (riskIndex < i) --i;
      return;
    }
    if (firstRisk(m_bExecGoalRisk, m_itTradeGoalFromRisk, m_dPriceGoalRisk)) {
      const std::size_t riskIndex = static_cast<std::size_t>(m_nIndexGoalRisk);
      QueueRiskExit(true);
      if (riskIndex < i) --i;
      return;
    }
    // Queue first, remove second: the list owns the record, and RemoveAt destroys what this
    // reference points to. The entry below follows the same order.
    QueueExit(record, price);
    RemoveAt(i);
    bRemoved = true;
    return;
  }
  double price = record.dStartPrice;
  if (!EntryFills(record, price)) return;
  QueueEntry(record, price);
  RemoveAt(i);
  bRemoved = true;
}

bool TLanguageEndLoopingPendingOrdersExecutor::EntryFills(const TradeStgRec& record, double& dPrice) {
  const double p = record.dStartPrice;
  CanExecuteType answer = CanExecuteType::ceFail;
  switch (record.otOrderType) {
    case OrderType::otBuy: answer = m_Context.CanExecuteBuyLimit(p, m_qidPos, m_nBarPos, dPrice, false, false); break;
    case OrderType::otSellShort:
      answer = m_Context.CanExecuteSellShortLimit(p, m_qidPos, m_nBarPos, dPrice, false, false);
      break;
    case OrderType::otBuyStop:
      // The one start price serves as both limit and stop. Order types not named in this switch
      // never fill as entries.
      answer = m_Context.CanExecuteBuyStopLimit(p, p, m_qidPos, m_nBarPos, dPrice, false, false, false);
      break;
    case OrderType::otSellShortStop:
      answer = m_Context.CanExecuteSellShortStopLimit(p, p, m_qidPos, m_nBarPos, dPrice, false, false, false);
      break;
    default: return false;
  }
  return answer == CanExecuteType::ceExecute;
}

void TLanguageEndLoopingPendingOrdersExecutor::QueueEntry(const TradeStgRec& record, double dPrice) {
  OrderType ot = record.otOrderType;
  // A limit entry that fills away from its limit is sent as a market order. A buy at 10.00 filled
  // at 9.95 differs by 0.05, more than the tolerance, and becomes otBuyAtMarket. Stop entries keep
  // their type.
  const bool bAtLimit = std::abs(dPrice - record.dStartPrice) <= c_dSamePrice;
  if (ot == OrderType::otBuy && !bAtLimit) ot = OrderType::otBuyAtMarket;
  if (ot == OrderType::otSellShort && !bAtLimit) ot = OrderType::otSellShortAtMarket;
  m_Context.QueueOrderToSend(m_Context.ExecutionQuoteID(m_nBarPos), m_nBarPos, dPrice, record.nQtd, ot, record.bDefault,
                             false, record.bFromRisk);
}

void TLanguageEndLoopingPendingOrdersExecutor::QueueExit(const TradeStgRec& record, double dPrice) {
  const OrderStgRec& exit = *record.osOrderCover;
  // Set before queuing, so that the exit's own program line is the current one when the order is
  // queued. Quantity and type also come from the exit order, not from the record.
  m_Context.SetActualLine(exit.nLine);
  m_Context.QueueOrderToSend(m_Context.ExecutionQuoteID(m_nBarPos), m_nBarPos, dPrice, exit.nQtd, exit.otOrder,
                             record.bDefault, exit.bFakeCover, record.bFromRisk);
}

void TLanguageEndLoopingPendingOrdersExecutor::QueueRiskExit(bool bGoal) {
  const std::int32_t index = bGoal ? m_nIndexGoalRisk : m_nIndexLossRisk;
  // No such risk exit is noted, or it has already been removed.
  if (index < 0) return;
  const TradeStgRec& record = *m_lstPendingOrders[static_cast<std::size_t>(index)];
  QueueExit(record, bGoal ? m_dPriceGoalRisk : m_dPriceLossRisk);
  RemoveAt(static_cast<std::size_t>(index));
  if (bGoal) {
    m_bExecGoalRisk = false;
  } else {
    m_bExecLossRisk = false;
  }
}

// Keeps the stored risk positions in step with the list.
void TLanguageEndLoopingPendingOrdersExecutor::RemoveAt(std::size_t i) {
  // Removing position 2 with the loss at 2 and the goal at 5 forgets the loss and moves the goal
  // to 4. The goal's pointer stays valid, because the erase moves the owning pointers and not the
  // records.
  const auto index = static_cast<std::int32_t>(i);
  const auto follow = [&](std::int32_t& stored, TradeStgRec*& record, bool& bFills) {
    if (stored == index) {
      stored = -1;
      record = nullptr;
      bFills = false;
    } else if (stored > index) {
      --stored;
    }
  };
  follow(m_nIndexLossRisk, m_itTradeLossFromRisk, m_bExecLossRisk);
  follow(m_nIndexGoalRisk, m_itTradeGoalFromRisk, m_bExecGoalRisk);
  m_lstPendingOrders.erase(m_lstPendingOrders.begin() + static_cast<std::ptrdiff_t>(i));
}

void TLanguageEndLoopingPendingOrdersExecutor::RunPriceActionPath() {
  std::vector<TradeStgRec*> risks;
  std::vector<TradeStgRec*> candidates;
  for (const auto& record : m_lstPendingOrders) {
    // Only the yes or no of the bar-level check is used on this route; the price it yields is
    // dropped, and the ticks settle the fill.
    double price = record->dStartPrice;
    if (const OrderStgRec* exit = record->osOrderCover.get()) {
      if (m_Context.CanExecuteExit(*exit, m_qidPos, price, m_nBarPos) != CanExecuteType::ceExecute) continue;
      (record->bFromRisk ? risks : candidates).push_back(record.get());
    } else if (EntryFills(*record, price)) {
      candidates.push_back(record.get());
    }
  }
  // Risk exits go in front, so on a tick that crosses several records they are queued first.
  candidates.insert(candidates.begin(), risks.begin(), risks.end());
  if (candidates.empty() || !m_Context.SeekPriceAction(m_nBarPos)) return;
  const TDateTime D = m_Context.PriceActionLimitDate(m_nBarPos);
  m_Context.SkipPriceActionTo(D);
  const bool bLastBar = m_nBarPos >= m_Context.GetSerieCount() - 1;
  while (!candidates.empty() && m_Context.NextPriceActionTick()) {
    // On the last bar the date test is off, and the replay runs until the ticks or the candidates
    // run out.
    if (!bLastBar && CompareDateTimeMS(m_Context.PriceActionTickDate(), D) >= 0) break;
    if (m_Context.IsOffExchangeTick()) continue;
    const double T = m_Context.PriceActionTickPrice();
    for (std::size_t k = 0; k < candidates.size();) {
      TradeStgRec& record = *candidates[k];
      bool bCrossed = false;
      if (const OrderStgRec* exit = record.osOrderCover.get()) {
        // Gain exits trigger at their limit or better, stops at their level or worse. A sell with
        // limit 10.50 triggers on a tick at 10.52, and a sell stop at 9.80 on one at 9.79.
        switch (exit->otOrder) {
          case OrderType::otSellToCover: bCrossed = T >= exit->dLimit; break;
          case OrderType::otBuyToCover: bCrossed = T <= exit->dLimit; break;
          case OrderType::otSellToCoverStop: bCrossed = T <= exit->dStop; break;
          case OrderType::otBuyToCoverStop: bCrossed = T >= exit->dStop; break;
          default: break;
        }
        // An exit goes out at its limit, whereas an entry below goes out at the tick price with
        // its type unchanged.
        if (bCrossed) QueueExit(record, exit->dLimit);
      } else {
        const OrderType ot = record.otOrderType;
        if (ot == OrderType::otBuy || ot == OrderType::otSellShortStop) bCrossed = T <= record.dStartPrice;
        if (ot == OrderType::otSellShort || ot == OrderType::otBuyStop) bCrossed = T >= record.dStartPrice;
        if (bCrossed)
          m_Context.QueueOrderToSend(m_Context.ExecutionQuoteID(m_nBarPos), m_nBarPos, T, record.nQtd, ot,
                                     record.bDefault, false, record.bFromRisk);
      }
      if (!bCrossed) {
        ++k;
        continue;
      }
      // The raw pointer leaves the candidates before the list destroys the record. RemoveAt is not
      // needed, since the next walk notes the risk positions afresh.
      candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
      std::erase_if(m_lstPendingOrders, [&](const auto& pending) { return pending.get() == &record; });
    }
  }
}

}  // namespace velmar
