// An account asset's brokerage as the server gives it, of the day and of the open position, beside the brokerage
// computed from the account's orders: the totals recomputed from the orders and the open operations, an order's change
// of brokerage, and which orders count. A total of -1.0000 is the marker that the server gives none, and the results
// then use the computed brokerage. Connector thread only; the account asset owns it.
#pragma once

#include "platform/numbers.h"

namespace velmar {

class TOrderList;
class TRoteamentoAccountAsset;
class TRoteamentoOrder;

class TAssetServerBrokerage {
 public:
  // The server gives none.
  static constexpr Currency c_curNoServerBrokerage{-Currency::c_Scale};

  explicit TAssetServerBrokerage(TRoteamentoAccountAsset& Asset) : m_Asset(Asset) {}
  TAssetServerBrokerage(const TAssetServerBrokerage&) = delete;
  TAssetServerBrokerage& operator=(const TAssetServerBrokerage&) = delete;

  // The server's brokerage as money; a figure that is no amount of money counts as none given.
  static Currency ServerBrokerage(double dBrokerage);

  // The day's brokerage from the orders of the day, and the open brokerage from the open operations.
  void RecalcBrokerage();
  void RecalcServerBrokerage();
  // The open operations again from the custody and the orders of the day, and both brokerages from them.
  void RecalcOpenBrokerage();
  // A sub-account computes nothing itself: the server's open figure is its open brokerage.
  void UpdateServerBrokerage();
  // Adds what the order's brokerage changed by to the day's, and tells the results when it changed.
  void AddOrderBrokerageChange(TRoteamentoOrder& OrderObj, Currency curOldBrokerage);
  bool OrderCountsForBrokerage(const TRoteamentoOrder& Order) const;

  // The totals; a total that holds the marker for none keeps it when zeroed.
  Currency TodayServerBrokerage() const { return m_curTodayServerBrokerage; }
  Currency OpenServerBrokerage() const { return m_curOpenServerBrokerage; }
  void SetTodayServerBrokerage(Currency curBrokerage) { m_curTodayServerBrokerage = curBrokerage; }
  void SetOpenServerBrokerage(Currency curBrokerage) { m_curOpenServerBrokerage = curBrokerage; }
  void ZeroTodayServerBrokerage();
  void ZeroOpenServerBrokerage();

  // The last results, for the log of a brokerage change.
  void SetLastOpenResult(double dResult) { m_dLastOpenResult = dResult; }
  void SetLastDailyResult(double dResult) { m_dLastDailyResult = dResult; }

 private:
  bool SameCriptoBalanceAsset(const TRoteamentoOrder& Order) const;
  // Today's orders of the account, or its replay orders for a replay asset.
  const TOrderList& DayOrders() const;

  TRoteamentoAccountAsset& m_Asset;  // the owner

  Currency m_curTodayServerBrokerage{};  // -1.0000 when the server gives none
  Currency m_curOpenServerBrokerage{};   // likewise
  double m_dLastOpenResult = 0;
  double m_dLastDailyResult = 0;
};

}  // namespace velmar
