// An account asset's lists of its orders' trades beyond today's: the trades of earlier days that the account's trade
// history gave it, which it does not own, and today's trades that an order of a later day moved there, which it does.
// It also clears what the orders left on the asset when the account's orders are cleared. Connector thread only; the
// account asset owns it.
#pragma once

#include <memory>
#include <vector>

#include "model/routing/position_records.h"

namespace velmar {

class TRoteamentoAccountAsset;
class TRoteamentoOrder;

class TAssetOrderLists {
 public:
  explicit TAssetOrderLists(TRoteamentoAccountAsset& Asset) : m_Asset(Asset) {}
  TAssetOrderLists(const TAssetOrderLists&) = delete;
  TAssetOrderLists& operator=(const TAssetOrderLists&) = delete;

  // Today's trades and both brokerages; bClearTrades clears the history as well.
  void ClearOrdersData(bool bClearTrades, bool bLog);
  void ClearHistoryTrades();
  // The trade stays its owner's.
  void AddHistoryTrade(const PositionTradeRec* PTrade);
  void RemoveHistoryTrade(const PositionTradeRec* PTrade);
  // An order of a later day than the position's: what was today becomes history before its trades come in.
  void StartOrderDay(TRoteamentoOrder& OrderObj);

  const std::vector<const PositionTradeRec*>& HistoryTrades() const { return m_lstTradesHistory; }

 private:
  TRoteamentoAccountAsset& m_Asset;  // the owner

  std::vector<const PositionTradeRec*> m_lstTradesHistory;  // of earlier days, not owned
  // Today's trades that a later day's order moved to the history list; the history list owns nothing.
  std::vector<std::unique_ptr<PositionTradeRec>> m_lstMovedTrades;
};

}  // namespace velmar
