// A position asset's trades of the day merged with the executions of its orders, and the open operations that carry
// the brokerage of the open position, with the day's and the open brokerage. Connector thread only; the position
// asset owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"

namespace velmar {

class TRoteamentoBasicAsset;
class TRoteamentoOrder;

class TAssetTrades {
 public:
  using TTradeList = std::vector<std::unique_ptr<PositionTradeRec>>;
  // Closing takes operations from the front, so the list must give them up there without moving the rest.
  using TOperationList = std::deque<std::unique_ptr<OperationOrderRec>>;

  explicit TAssetTrades(TRoteamentoBasicAsset& Asset) : m_Asset(Asset) {}
  TAssetTrades(const TAssetTrades&) = delete;
  TAssetTrades& operator=(const TAssetTrades&) = delete;

  // Trades of the day.
  bool RemoveOrderTrades(const TRoteamentoOrder& OrderObj);
  void UpdateOrderTrades(const TRoteamentoOrder& OrderObj);
  static bool IsTradeBefore(const PositionTradeRec& a, const PositionTradeRec& b);
  void InsertTrade(std::unique_ptr<PositionTradeRec> Trade, std::size_t nIndex);
  // Today's trades in time order.
  TTradeList& TodayTrades() { return m_lstTradesToday; }
  const TTradeList& TodayTrades() const { return m_lstTradesToday; }

  // The open operations and the brokerage.
  void UpdateOrderBrokerage(const TRoteamentoOrder& OrderObj, std::int64_t nTradedQtd, std::int64_t nPrevTradedQtd);
  void RefreshBrokerage();
  double GetDailyBrokerage(TPositionType ptPositionType) const;
  void ZeroDailyBrokerage();
  void ClearOpenOperations();
  // Oldest first. An operation's brokerage changes only through SetOperationBrokerage, which keeps the sums.
  const TOperationList& OpenOperations() const { return m_lstOpenOperations; }
  // Appends an operation that no order will report on, such as the custody's: it goes into the list only.
  void AddOpenOperation(std::unique_ptr<OperationOrderRec> Operation);
  void SetOperationBrokerage(OperationOrderRec& Operation, Currency curBrokerage);
  // The open operations' brokerage summed, all of it and what of it the server gave, kept as operations open,
  // close and change, so that a fill does not add them all up again.
  Currency OpenOperationsBrokerage() const { return m_curOpenOperationsBrokerage; }
  Currency OpenOperationsServerBrokerage() const { return m_curOpenOperationsServerBrokerage; }
  double TodayBrokerage() const { return m_curTodayBrokerage; }
  void SetTodayBrokerage(double curBrokerage) { m_curTodayBrokerage = curBrokerage; }
  double OpenBrokerage() const { return m_curOpenBrokerage; }
  void SetOpenBrokerage(double curBrokerage) { m_curOpenBrokerage = curBrokerage; }
  // False while the server's brokerage stands for the computed one.
  bool ComputeBrokerage() const { return m_bComputeBrokerage; }
  void SetComputeBrokerage(bool bCompute) { m_bComputeBrokerage = bCompute; }

 private:
  // Walks the day's trades and the order's executions backwards and collects the trades to insert, newest first.
  bool MergeExecutions(const TRoteamentoOrder& OrderObj, TTradeList& lstNew);
  std::unique_ptr<PositionTradeRec> NewTradeOfExecution(const TRoteamentoOrder& OrderObj, std::int32_t nPos) const;
  void FillTradeOfExecution(PositionTradeRec& Trade, const TRoteamentoOrder& OrderObj, std::int32_t nPos) const;
  void CloseOpenOperations(const TRoteamentoOrder& OrderObj, std::int64_t& nDelta);
  void OpenOperation(const TRoteamentoOrder& OrderObj, std::int64_t nDelta);
  // Adds (nSign 1) or takes out (-1) the operation's brokerage from the sums.
  void CountOperationBrokerage(const OperationOrderRec& Operation, std::int64_t nSign);

  TRoteamentoBasicAsset& m_Asset;  // the owner

  TTradeList m_lstTradesToday;

  // Brokerage and the open operations, oldest first; the dictionary finds them by client order id.
  double m_curTodayBrokerage = 0;
  double m_curOpenBrokerage = 0;
  TOperationList m_lstOpenOperations;
  std::unordered_map<std::string, OperationOrderRec*> m_dctOpenOperations;
  // In whole ten-thousandths, so that the sums do not depend on the order in which operations come and go.
  Currency m_curOpenOperationsBrokerage{};
  Currency m_curOpenOperationsServerBrokerage{};
  bool m_bComputeBrokerage = true;
};

}  // namespace velmar
