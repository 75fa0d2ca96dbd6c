/*
 * Keeps the history view of an account asset's trades and resets its order data. Earlier trades
 * enter the history as borrowed pointers, while a day change moves ownership of today's records
 * into a second list and points the history at them. The two lists must therefore be cleared
 * together.
 */
#include "routing/positions/asset_order_lists.h"

#include <algorithm>

#include "logging/log.h"
#include "platform/text.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {

void TAssetOrderLists::ClearOrdersData(bool bClearTrades, bool bLog) {
  TAssetTrades& trades = m_Asset.Trades();
  trades.TodayTrades().clear();
  if (bClearTrades) ClearHistoryTrades();
  trades.SetTodayBrokerage(0);
  trades.SetOpenBrokerage(0);
  if (trades.ComputeBrokerage()) {
    m_Asset.ServerBrokerage().ZeroTodayServerBrokerage();
    m_Asset.ServerBrokerage().ZeroOpenServerBrokerage();
  }
  if (bLog) {
    AppendLogRoteamento(
        "TRoteamentoAccountAsset.ClearOrdersData Corretora={} Account={} Asset={} bClearTrades={} ComputeBrokerage={}",
        m_Asset.CorretoraID(), m_Asset.AccountID(), m_Asset.AssetID().ToString(), BoolToStr(bClearTrades),
        BoolToStr(trades.ComputeBrokerage()));
  }
}

// The history may point at records that the moved list owns, so emptying only the latter would
// leave dangling pointers.
void TAssetOrderLists::ClearHistoryTrades() {
  m_lstTradesHistory.clear();
  m_lstMovedTrades.clear();
}

void TAssetOrderLists::AddHistoryTrade(const PositionTradeRec* PTrade) {
  if (PTrade) m_lstTradesHistory.push_back(PTrade);
}

void TAssetOrderLists::RemoveHistoryTrade(const PositionTradeRec* PTrade) {
  if (const auto found = std::ranges::find(m_lstTradesHistory, PTrade); found != m_lstTradesHistory.end())
    m_lstTradesHistory.erase(found);
}

void TAssetOrderLists::StartOrderDay(TRoteamentoOrder& OrderObj) {
  TAssetTrades& trades = m_Asset.Trades();
  trades.ClearOpenOperations();
  m_Asset.DeleteOrder(OrderObj, false);
  // The address is noted before the move, which leaves the pointer in today's list null; the
  // record itself stays where it is. The nulls are then cleared before the statistics are computed
  // again.
  for (auto& trade : trades.TodayTrades()) {
    m_lstTradesHistory.push_back(trade.get());
    m_lstMovedTrades.push_back(std::move(trade));
  }
  trades.TodayTrades().clear();
  m_Asset.DayTotals().RecalcStatistics();
}

}  // namespace velmar
