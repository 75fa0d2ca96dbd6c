// A position asset's trades of the day merged with the executions of its orders, and the open operations that carry
// the brokerage of the open position.
#include "routing/positions/asset_trades.h"

#include <algorithm>

#include "core/globals.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {
namespace {

// Goes through CompareDateTimeMS, as the ordering does, so both agree on which moments are equal.
bool IsSameMoment(TDateTime a, TDateTime b) { return CompareDateTimeMS(a, b) == 0; }

}  // namespace

// Within one order the execution index decides, even when the times disagree. Trades of different
// orders at the same moment are each "before" the other, so this is no strict ordering for
// std::sort; it suits the backward scan in UpdateOrderTrades, where a new trade lands after those
// already there at its time.
bool TAssetTrades::IsTradeBefore(const PositionTradeRec& a, const PositionTradeRec& b) {
  if (a.strClOrdID == b.strClOrdID) return a.nPos < b.nPos;
  return CompareDateTimeMS(a.dtDate, b.dtDate) <= 0;
}

void TAssetTrades::InsertTrade(std::unique_ptr<PositionTradeRec> Trade, std::size_t nIndex) {
  // The day is read first, because the move in the next statement leaves Trade empty. nIndex may
  // be at most the list's size, which appends.
  const TDateTime day = DateOf(Trade->dtDate);
  m_lstTradesToday.insert(m_lstTradesToday.begin() + static_cast<std::ptrdiff_t>(nIndex), std::move(Trade));
  m_Asset.TakeTradeDay(day);
}

// Takes out the order's trades and tells whether there were any; the statistics are not rebuilt
// here. An order without executions removes nothing, since its first execution's time bounds the
// walk.
bool TAssetTrades::RemoveOrderTrades(const TRoteamentoOrder& OrderObj) {
  const auto* executions = OrderObj.m_Executions.ExecutionList();
  if (!executions || executions->empty()) return false;
  const TDateTime dtFirst = executions->front().dtDate;
  bool bRemoved = false;
  // Walking backwards lets an erase shift only entries already visited, so the remaining indexes
  // stay right.
  for (std::size_t i = m_lstTradesToday.size(); i-- > 0;) {
    const PositionTradeRec& trade = *m_lstTradesToday[i];
    if (trade.strClOrdID == OrderObj.ClOrdID()) {
      m_lstTradesToday.erase(m_lstTradesToday.begin() + static_cast<std::ptrdiff_t>(i));
      bRemoved = true;
    } else if (CompareDateTimeMS(trade.dtDate, dtFirst) < 0) {
      break;
    }
  }
  return bRemoved;
}

// Leaves dtDate alone on purpose: MergeExecutions still compares the trade's old time after this
// call. nPos must be a valid index into the execution list.
void TAssetTrades::FillTradeOfExecution(PositionTradeRec& Trade, const TRoteamentoOrder& OrderObj,
                                        std::int32_t nPos) const {
  const BrokerOrderTradeRec& execution = (*OrderObj.m_Executions.ExecutionList())[static_cast<std::size_t>(nPos)];
  Trade.nBrokerId = OrderObj.Corretora();
  Trade.strAccID = OrderObj.Conta();
  Trade.strClOrdID = OrderObj.ClOrdID();
  Trade.AssetID = OrderObj.AssetID();
  Trade.Side = OrderObj.m_Entry.m_Side;
  Trade.nQtd = execution.nQtd;
  Trade.dPrice = execution.dPrice;
  Trade.nPos = nPos;
  Trade.nWalletID = OrderObj.WalletID();
  Trade.bIsTransfer = OrderObj.m_Entry.m_TipoOrdem == TOrderType::botWalletTransfer;
  Trade.dtDateLocal = 0;
  Trade.dCommissionValue = OrderObj.CommissionValue();
}

std::unique_ptr<PositionTradeRec> TAssetTrades::NewTradeOfExecution(const TRoteamentoOrder& OrderObj,
                                                                    std::int32_t nPos) const {
  auto trade = std::make_unique<PositionTradeRec>();
  FillTradeOfExecution(*trade, OrderObj, nPos);
  trade->dtDate = (*OrderObj.m_Executions.ExecutionList())[static_cast<std::size_t>(nPos)].dtDate;
  return trade;
}

// Both lists are walked from their newest ends; the walk stops at the first trade of another order that is older
// than this order's first execution, so a report touches only the recent part of the day.
bool TAssetTrades::MergeExecutions(const TRoteamentoOrder& OrderObj, TTradeList& lstNew) {
  // The list must exist and hold an entry, which UpdateOrderTrades checks beforehand. The result
  // is true only when a trade already in the list was altered, moved out or erased; additions are
  // reported through lstNew alone.
  const auto& executions = *OrderObj.m_Executions.ExecutionList();
  const TDateTime dtFirst = executions.front().dtDate;
  // Signed, so that -1 can mean that no execution is left.
  auto nExec = static_cast<std::int32_t>(executions.size()) - 1;
  // Entries that are no trades are stepped over, so a trade made from one loses its match. With
  // executions 0 to 3, of which 2 is no trade, and trades 0, 1 and 2 in the list, 3 is collected
  // as new, trade 2 is erased, and trades 1 and 0 are compared.
  const auto SkipCancels = [&] {
    while (nExec >= 0 && executions[static_cast<std::size_t>(nExec)].TradeType != TExecutionType::extTrade) --nExec;
  };
  bool bChanged = false;
  for (std::size_t i = m_lstTradesToday.size(); i-- > 0;) {
    PositionTradeRec& trade = *m_lstTradesToday[i];
    if (trade.strClOrdID != OrderObj.ClOrdID()) {
      // Only a strictly older trade ends the walk; at an equal time this order's trades may still
      // lie further back.
      if (CompareDateTimeMS(trade.dtDate, dtFirst) < 0) break;
      continue;
    }
    while (true) {
      SkipCancels();
      if (nExec < 0 || nExec <= trade.nPos) break;
      // A newer execution than this trade: it has no trade yet.
      lstNew.push_back(NewTradeOfExecution(OrderObj, nExec));
      --nExec;
    }
    if (nExec < 0) continue;  // the executions are exhausted: the trade stays
    if (trade.nPos > nExec) {
      // The trade has lost its execution.
      m_lstTradesToday.erase(m_lstTradesToday.begin() + static_cast<std::ptrdiff_t>(i));
      bChanged = true;
      continue;
    }
    // Here nExec equals trade.nPos: the loop above ruled out a greater index and the previous test
    // a smaller one.
    const BrokerOrderTradeRec& execution = executions[static_cast<std::size_t>(nExec)];
    --nExec;
    if (IsSameMoment(trade.dtDate, execution.dtDate) && trade.nQtd == execution.nQtd &&
        trade.dPrice == execution.dPrice) {
      continue;
    }
    bChanged = true;
    FillTradeOfExecution(trade, OrderObj, trade.nPos);
    if (!IsSameMoment(trade.dtDate, execution.dtDate)) {
      // A corrected time moves the trade to its new place.
      trade.dtDate = execution.dtDate;
      // The record itself passes to lstNew, so the erase drops only an emptied slot.
      // UpdateOrderTrades then inserts it again by its new time.
      lstNew.push_back(std::move(m_lstTradesToday[i]));
      m_lstTradesToday.erase(m_lstTradesToday.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Executions that met no trade before the walk ended. On an order's first report, this is where
  // they are all collected.
  for (; nExec >= 0; --nExec) {
    if (executions[static_cast<std::size_t>(nExec)].TradeType == TExecutionType::extTrade) {
      lstNew.push_back(NewTradeOfExecution(OrderObj, nExec));
    }
  }
  return bChanged;
}

void TAssetTrades::UpdateOrderTrades(const TRoteamentoOrder& OrderObj) {
  const auto* executions = OrderObj.m_Executions.ExecutionList();
  if (!executions || executions->empty() || executions->front().TradeType != TExecutionType::extTrade) return;
  TTradeList lstNew;  // newest first; what is left here on an error is released with it
  bool bChanged = MergeExecutions(OrderObj, lstNew);
  // Reversed, so the order's older executions go in first and each later one finds its predecessor
  // already in place.
  for (auto record = lstNew.rbegin(); record != lstNew.rend(); ++record) {
    // The scan starts at the newest end. With trades at 10:00 and 10:05, a new one of another
    // order at 10:02 gets index 1, which is no append and so forces a rebuild.
    std::size_t nIndex = m_lstTradesToday.size();
    while (nIndex > 0 && !IsTradeBefore(*m_lstTradesToday[nIndex - 1], **record)) --nIndex;
    // A record with no earlier trade goes to the front, which rebuilds the statistics even in an empty list: the
    // day's first trade then meets the position carried from earlier days.
    const bool bAppended = nIndex > 0 && nIndex == m_lstTradesToday.size();
    // The reference outlives the move below, because only the pointer changes hands and the list
    // keeps the record.
    PositionTradeRec& trade = **record;
    InsertTrade(std::move(*record), nIndex);
    if (!bAppended) {
      bChanged = true;
    } else if (!bChanged) {
      // A plain append adds just its own figures. Once something has changed this is skipped, as
      // the single rebuild at the end covers every trade.
      m_Asset.DayTotals().AddToStatistics(trade, true);
    }
  }
  if (bChanged) m_Asset.DayTotals().RecalcStatistics();
}

// Closing consumes the operations from the front, so the oldest are closed first; what is left opens a new one.
void TAssetTrades::CloseOpenOperations(const TRoteamentoOrder& OrderObj, std::int64_t& nDelta) {
  // nDelta comes back as the quantity that no opposite operation absorbed. With buys of 100 and 50
  // open, a sale of 120 removes the first, cuts the second to 30 and leaves nDelta at 0.
  while (nDelta > 0 && !m_lstOpenOperations.empty() && m_lstOpenOperations.front()->Side != OrderObj.m_Entry.m_Side) {
    OperationOrderRec& oldest = *m_lstOpenOperations.front();
    // A partly closed operation keeps its whole brokerage in the sums; the brokerage leaves only
    // with the operation. An equal quantity counts as a full close.
    if (oldest.nQtd > nDelta) {
      oldest.nQtd -= nDelta;
      nDelta = 0;
      return;
    }
    nDelta -= oldest.nQtd;
    // The sums and the dictionary are settled before pop_front, which destroys the record that
    // oldest refers to.
    CountOperationBrokerage(oldest, -1);
    const auto entry = m_dctOpenOperations.find(oldest.strClOrdID);
    // The pointer is compared because an operation from AddOpenOperation has no dictionary entry,
    // and an entry under its id would belong to another operation.
    if (entry != m_dctOpenOperations.end() && entry->second == &oldest) m_dctOpenOperations.erase(entry);
    m_lstOpenOperations.pop_front();
  }
}

void TAssetTrades::OpenOperation(const TRoteamentoOrder& OrderObj, std::int64_t nDelta) {
  OperationOrderRec* operation = nullptr;
  if (const auto entry = m_dctOpenOperations.find(OrderObj.ClOrdID()); entry != m_dctOpenOperations.end()) {
    // Later fills of an order grow its one operation. The raw pointer stays valid while the deque
    // changes, as the records live on the heap.
    operation = entry->second;
  } else {
    auto created = std::make_unique<OperationOrderRec>();
    const bool bBuy = OrderObj.m_Entry.m_Side == TOrderSide::bosBuy;
    const bool bSell = OrderObj.m_Entry.m_Side == TOrderSide::bosSell;
    if (!m_lstOpenOperations.empty()) {
      const double dNewest = m_lstOpenOperations.back()->dPrice;
      // Marks an entry at a better price than the newest operation's: a buy at 9.50 after one at
      // 10.00, or a sale at 10.50 after one at 10.00. It must be read before the new operation is
      // appended.
      created->bAveragePrice = (bBuy && dNewest > OrderObj.AvgPrice()) || (bSell && dNewest < OrderObj.AvgPrice());
    }
    // Besides market orders, this takes in a buy priced at 10.00 that filled at 9.98 on average.
    // Both flags are set on creation only.
    created->bAgressor = OrderObj.m_Entry.m_TipoOrdem == TOrderType::botMarket ||
                         (bBuy && OrderObj.Price() > OrderObj.AvgPrice()) ||
                         (bSell && OrderObj.Price() < OrderObj.AvgPrice());
    operation = m_lstOpenOperations.emplace_back(std::move(created)).get();
    m_dctOpenOperations[OrderObj.ClOrdID()] = operation;
  }
  operation->strClOrdID = OrderObj.ClOrdID();
  operation->dtDate = OrderObj.Date();
  operation->Side = OrderObj.m_Entry.m_Side;
  // The quantity accumulates, while price and brokerage are replaced by the order's current
  // figures.
  operation->nQtd += nDelta;
  operation->dPrice = OrderObj.AvgPrice();
  // The old amount leaves under the old server flag before both are overwritten; otherwise a
  // changed flag would leave the server sum wrong. Going from 5.0000 to 7.5000 raises the total by
  // 2.5000.
  CountOperationBrokerage(*operation, -1);
  operation->curBrokerage = TOrderBrokerage(OrderObj).Brokerage();
  operation->bServerBrokerage = TOrderBrokerage(OrderObj).IsServerBrokerage();
  CountOperationBrokerage(*operation, 1);
}

// Only whether nSign is positive matters. What is taken out must be exactly what was counted in,
// so brokerage and flag may not change in between.
void TAssetTrades::CountOperationBrokerage(const OperationOrderRec& Operation, std::int64_t nSign) {
  const Currency brokerage = nSign > 0 ? Operation.curBrokerage : -Operation.curBrokerage;
  m_curOpenOperationsBrokerage += brokerage;
  if (Operation.bServerBrokerage) m_curOpenOperationsServerBrokerage += brokerage;
}

void TAssetTrades::AddOpenOperation(std::unique_ptr<OperationOrderRec> Operation) {
  // Counted before the move empties the pointer.
  CountOperationBrokerage(*Operation, 1);
  m_lstOpenOperations.push_back(std::move(Operation));
}

// The operation must already be counted in the sums, since its old amount is taken out first. Its
// server flag stays as it is.
void TAssetTrades::SetOperationBrokerage(OperationOrderRec& Operation, Currency curBrokerage) {
  CountOperationBrokerage(Operation, -1);
  Operation.curBrokerage = curBrokerage;
  CountOperationBrokerage(Operation, 1);
}

void TAssetTrades::UpdateOrderBrokerage(const TRoteamentoOrder& OrderObj, std::int64_t nTradedQtd,
                                        std::int64_t nPrevTradedQtd) {
  // Only the newly traded part counts: 150 traded after 100 gives 50. RecalcOpenBrokerage passes 0
  // as the previous quantity to replay an order whole.
  std::int64_t nDelta = nTradedQtd - nPrevTradedQtd;
  // Orders open operations only when the list is empty or its front is on their side, so the
  // front's side stands for the list.
  if (!m_lstOpenOperations.empty() && m_lstOpenOperations.front()->Side != OrderObj.m_Entry.m_Side) {
    CloseOpenOperations(OrderObj, nDelta);
    // A reversal: selling 150 against 100 bought closes the 100 and opens a sale of 50.
    if (nDelta > 0 && m_lstOpenOperations.empty()) OpenOperation(OrderObj, nDelta);
    return;
  }
  // An unchanged quantity gets here too, which refreshes the price and brokerage of the order's
  // operation.
  OpenOperation(OrderObj, nDelta);
}

// Does nothing while the server's brokerage stands for the computed one. The position is
// invalidated after the recalculations, and the log line then shows the resulting figures.
void TAssetTrades::RefreshBrokerage() {
  if (!m_bComputeBrokerage) return;
  m_Asset.RecalcBrokerage();
  m_Asset.RefreshOpenBrokerage();
  m_Asset.RecalcServerBrokerage();
  m_Asset.InvalidatePosition();
  AppendLogRotOptional(
      "TRoteamentoBasicAsset.RefreshBrokerage   : AssetID={} OrdersOnOpenOperations={} "
      "OpenBrokerage={} TodayBrokerage={}",
      m_Asset.AssetID().ToString(), m_lstOpenOperations.size(), FloatToStr(m_curOpenBrokerage),
      FloatToStr(m_curTodayBrokerage));
}

// The day's brokerage belongs to intraday and consolidated positions; any other resolved type gets
// 0.
double TAssetTrades::GetDailyBrokerage(TPositionType ptPositionType) const {
  const TPositionType type = m_Asset.ResolvePositionType(ptPositionType);
  return type == TPositionType::ptIntraday || type == TPositionType::ptConsolidated ? m_curTodayBrokerage : 0;
}

void TAssetTrades::ZeroDailyBrokerage() {
  // Logged before the reset, so the discarded amount is on record.
  AppendLogRotOptional("TRoteamentoBasicAsset.ZeroDailyBrokerage: AssetID={} Current={}", m_Asset.AssetID().ToString(),
                       FloatToStr(m_curTodayBrokerage));
  m_curTodayBrokerage = 0;
}

// The dictionary holds raw pointers into the list, so both are emptied together. The sums are
// reset directly, as clearing bypasses CountOperationBrokerage; the open brokerage figure stays
// until it is set again.
void TAssetTrades::ClearOpenOperations() {
  m_lstOpenOperations.clear();
  m_dctOpenOperations.clear();
  m_curOpenOperationsBrokerage = {};
  m_curOpenOperationsServerBrokerage = {};
}

}  // namespace velmar
