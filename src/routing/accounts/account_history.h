// The order and trade history of an account, for the account that owns this concern: the server's history answers
// merge into, or rebuild, the day's orders, fill the history and replay lists and mark which days are known; the
// reports held back during a rebuild are applied afterwards; and the order and trade checksums are held against the
// server's, a disagreeing one asking for the day again. Connector thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/routing/history_records.h"
#include "model/routing/order_records.h"
#include "platform/date_time.h"
#include "routing/accounts/account_restore_snapshots.h"
#include "routing/accounts/host_order_listener.h"
#include "routing/orders/order_event.h"
#include "routing/orders/order_list.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoOrder;

class TAccountHistory {
 public:
  // The fields of the account that the history writes and that other concerns of the account read and write too.
  struct TAccountFields {
    std::uint32_t& nChecksum;
    std::uint32_t& nChecksumReplay;
    bool& bRestoreOrders;
    bool& bRestoreTrades;
    TOrderList& lstOrdersHistory;
  };

  // The host's side of the orders' events is the account's routing manager's, when it has one.
  TAccountHistory(TRoteamentoAccount& Account, const TAccountFields& Fields);
  TAccountHistory(const TAccountHistory&) = delete;
  TAccountHistory& operator=(const TAccountHistory&) = delete;

  // Order and trade history. dtToday 0 is the day of the routing server's clock.
  bool OrderHistory(KrovanOrderHistoryListRec& History, TDateTime dtToday);
  // An order of the day that a history changed, by its keys: the order itself may be rebuilt or freed before the host
  // hears of it.
  struct THistoryChangedOrder {
    std::string strClOrdID;
    std::int64_t nVelmarID = 0;
  };
  // The orders of the day that the histories since the last call changed, each once, in the order of their first
  // change.
  std::vector<THistoryChangedOrder> TakeOrdersChangedByHistory();
  bool TradeHistory(KrovanTradeHistoryListRec& Trades);
  bool RestoreOrders() const { return m_Fields.bRestoreOrders; }
  // The next history of the day rebuilds the day's orders.
  void SetRestoreOrders(bool Value) { m_Fields.bRestoreOrders = Value; }
  bool RestoreTrades() const { return m_Fields.bRestoreTrades; }
  // Reports held back while history is restored.
  std::vector<KrovanOrderRec>& PendingOrderFull() { return m_lstPendingOrderFull; }
  // The day's orders were freed: what the history remembered of them goes with them.
  void DayOrdersFreed();
  // What the orders of the day read before a rebuild, while it lasts.
  TAccountRestoreSnapshots& RestoreSnapshots() { return m_RestoreSnapshots; }
  const TAccountRestoreSnapshots& RestoreSnapshots() const { return m_RestoreSnapshots; }

  // Order checksums.
  void OrderChecksum(const KrovanOrderHistoryChecksumRec& Checksum, bool& bNotify, bool& bNotifyRemoved);
  void TradeChecksum(const KrovanTradeHistoryChecksumRec& Checksum);
  void RequestTradeHistory();
  void UpdateProtocolVersion(std::uint8_t nProtocolVersion);
  // Whether the day's orders were held against the server's checksum; a mocked broker's always are.
  bool OrdersConsistent() const { return m_bOrdersConsistent; }
  bool IsConsistent() const { return m_bOrdersConsistent; }
  void Invalidate();

 private:
  bool RemoveExcludedOrders();
  // The day's sum with each order that awaits the report of its cancel or change counted as it was before.
  std::uint32_t ConfirmedChecksum() const;
  // The sum of the new orders still on their way to the server on the connection that is up.
  std::uint32_t ChecksumOnItsWay() const;
  bool ProcessTodayOrders(std::vector<KrovanOrderRec>& lstOrders, bool bReplace);
  void NoteChangedByHistory(const TRoteamentoOrder& Order);
  bool ProcessHistoryOrders(std::vector<KrovanOrderRec>* lstOrders);
  bool ProcessReplayOrders(std::vector<KrovanOrderRec>* lstOrders);
  void ReplayPendingOrderFull();
  void EndRequestsOfLostConnection();
  // The report goes to the order at nIndex, or makes a new order of the list when nIndex is -1; the order, and what
  // the report applied for those who follow it. The orders of earlier days have none.
  struct TReportTaken {
    TRoteamentoOrder& Order;
    TOrderApplied Applied;
  };
  TReportTaken UpdateOrAppend(TOrderList& List, std::int32_t nIndex, KrovanOrderRec& Report);

  TRoteamentoAccount& m_Account;
  TAccountFields m_Fields;
  IHostOrderListener& m_Host;
  std::vector<KrovanOrderRec> m_lstPendingOrderFull;  // reports held back while history is restored
  bool m_bOrdersConsistent = false;
  bool m_bFirstNotify = true;
  std::vector<THistoryChangedOrder> m_lstChangedByHistory;
  // What each order read when a rebuild of the day freed it, by client order id, until a history brings it back: an
  // answer that lacked it may be followed by one that has it, changed, and the host must hear of that. Emptied with
  // the day's orders.
  std::unordered_map<std::string, std::string> m_dctTermsBeforeRebuild;
  // The own ids of the orders that a checksum took for never taken and that the host heard of as not created, until a
  // history brings one back: the server may have taken it after all, and the host must hear of that too. Emptied
  // with the day's orders.
  std::set<std::int64_t> m_lstReportedNotCreated;
  TAccountRestoreSnapshots m_RestoreSnapshots;
};

}  // namespace velmar
