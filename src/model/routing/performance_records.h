// Performance reports. An operation is a round trip on one asset: it opens with a trade and closes when the position
// is back at zero. Plain values, decoded on the Krovan client thread and moved to the routing manager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "model/routing/wallet_enums.h"
#include "platform/date_time.h"

namespace velmar {

struct TFmtBlock;

// One trade of an operation.
struct TradesOperation {
  std::int64_t nTradeID = 0;
  std::string strClOrdID;
  std::string strTicker;
  std::int64_t nQtd = 0;
  double dPrice = 0;
  double dCommissionValue = 0;
  TPriceStatus psPriceStatus{};
  TPriceOrigem poPriceOrigem{};
  TDateTime dtExecDate = 0;
};

std::string TradesOperationToString(const TradesOperation& trade);

struct OperationPerformance {
  std::uint64_t nOperationID = 0;
  std::string strSubAccID;
  bool bFull = false;  // complete, not a partial update
  TAssetIdentifier AssetID;
  TDateTime dtOpen = 0;
  TDateTime dtClose = 0;     // 0 while open
  TDateTime dtCloseVis = 0;  // the close time to show
  TOrderSide Side{};         // of the opening trade
  std::int64_t nSellQtd = 0;
  std::int64_t nBuyQtd = 0;
  double dSellPrice = 0;  // average
  double dBuyPrice = 0;   // average
  double dBrokerage = 0;
  std::vector<TradesOperation> lstTrades;  // may be empty
  std::int32_t nHedgeID = 0;
  std::int64_t nMaxExposure = 0;  // largest quantity held

  TAssetHedgeIdentifier AssetHedgeID() const;
  TFmtBlock ToFmtBlock() const;
};

// The largest quantity held along the operation's trades, whatever its side: the largest size of the running sum of
// their signed quantities. A sum that 64 bits cannot hold is an error of the report: ERangeError, whose message ends
// in " ItemTrade=" and the text of the trade that overflowed it.
std::int64_t OperationMaxExposure(const OperationPerformance& operation);

// Closed operations by close time, then the open ones; ties stay in order of arrival.
using TOperationList = std::vector<OperationPerformance>;

// A batch of operations of one account or wallet.
struct KrovanReportPerformance {
  std::int32_t nInstanceID = 0;  // copy-trading instance
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nMessageID = 0;
  std::optional<OperationPerformance> FullOperation;  // the summary
  TOperationList lstOperation{};
  std::int64_t nUserID = 0;
  TDateTime dtLastDateRcvd = 0;
};

// A report waiting in the routing manager's queue.
struct PerformanceReportItem {
  TPerformanceReportType ttType{};
  KrovanReportPerformance pReport{};
};

// How far a long history download has come.
struct KrovanReportPerformanceProgress {
  std::int64_t nMessageID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  TDateTime dtFirstDate = 0;
  TDateTime dtLastDateRcvd = 0;
};

struct RequestPerformance {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  std::string strSubAccount;
  std::uint64_t nIDLast = 0;  // the last operation that the requester holds
  bool bSubscribe = false;    // also ask for real-time updates
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  TAssetIdentifier AssetID;  // an empty ticker asks for all assets
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  TWalletType wtWallet{};
  TWalletModel wmModel{};
};

struct TFoundOperation {
  int nIndex = -1;
  OperationPerformance* pOperation = nullptr;  // points into the list, and is valid until that changes
};

// The last operation with this id.
TFoundOperation FindOperationByID(TOperationList& operations, std::uint64_t operationID);
// The last operation that has the wanted one's id, or else its asset, side, times and quantities.
TFoundOperation FindOperationReport(TOperationList& operations, const OperationPerformance& wanted);
// The id of the operation that closed last; 0 when none has closed.
std::uint64_t LastClosedOperationID(const TOperationList& operations);
// Returns whether the list held any operation of the asset.
bool RemoveAssetFromPerformanceList(TOperationList& operations, const TAssetIdentifier& asset);
// Moves a new or changed operation to its place in the list's order.
void RepositionPerformanceItem(TOperationList& operations, int index);
// Removes every operation, or only the stale ones: those that do not end in a trade priced by the server.
void ClearReportPerformance(TOperationList& operations, bool onlyStale);

}  // namespace velmar
