// Requests for past orders, trades and order events, and their answers. Plain values, moved between the Krovan client
// thread and the routing manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/order_records.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "platform/date_time.h"

namespace velmar {

struct TFmtBlock;

// Asks for the orders of the days from dtStart to dtEnd.
struct KrovanOrderHistoryRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nMessageID = 0;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  bool bReplay = false;
  bool bHistory = false;   // orders of earlier days
  bool bPriority = false;  // goes to the front of the history queue

  TFmtBlock ToFmtBlock() const;
};

// One piece of the answer; ResultType tells whether more follow.
struct KrovanOrderHistoryListRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nWalletID = 0;
  std::vector<KrovanOrderRec> lstOrderToday;
  std::vector<KrovanOrderRec> lstOrderHistory;
  std::vector<KrovanOrderRec> lstOrderReplay;
  std::vector<AccountOpenPositionRec> lstOpen;
  std::vector<AccountTotalPositionRec> lstDaily;
  TKrovanResultType ResultType{};
  bool bHistory = false;
  std::int64_t nMessageID = 0;
};

// Lets the library check the orders that it has stored for an account.
struct KrovanOrderHistoryChecksumRec {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::uint32_t nChecksum = 0;
  std::string strSubAccount;
  std::int32_t nOrderCount = 0;
};

// Asks for the trades of one day.
struct KrovanTradeHistoryRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int64_t nWalletID = 0;
  std::int64_t nMessageID = 0;
  TDateTime dtDate = 0;
};

struct KrovanTradeHistoryListRec {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::int64_t nWalletID = 0;
  std::vector<PositionTradeRec> lstTrades;
};

struct KrovanTradeHistoryChecksumRec {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::uint32_t nChecksum = 0;
  std::uint32_t nCount = 0;
};

// Asks for the events of one order.
struct KrovanOrderEventHistoryRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strClOrdID;
  std::int64_t nMessageID = 0;
};

struct KrovanOrderEventHistoryReturnRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strClOrdID;
  std::vector<KrovanOrderEventRec> lstEvent;
};

// A range of days whose orders an account has asked for.
struct TOrderRequestRec {
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  bool bReplay = false;
  bool bHistory = false;
  TOrderRequestStatus orsStatus{};
  std::int64_t nMessageID = 0;
};

std::string OrderRequestRecToString(const TOrderRequestRec& request);

// One reference date whose orders an account has asked for.
struct TConsolidatedOrderRequestRec {
  TDateTime dtRef = 0;
  bool bReplay = false;
  bool bHistory = false;
  TAccountOrderRequestStatus aorsStatus{};
};

}  // namespace velmar
