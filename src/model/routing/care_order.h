// Care orders: those handed to a broker's desk, to be worked by hand or by tasks. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/algo_enums.h"
#include "model/routing/order_enums.h"
#include "platform/date_time.h"

namespace velmar {

struct TCareRec {
  std::int32_t nBrokerID = 0;
  std::string strSenderAccID;
  std::string strOperatorID;
  std::string strOperatorName;
  std::int64_t nMessageID = 0;
  std::int64_t nCareID = -1;
  std::string strExternID;
  TCareStatus ccsStatus = TCareStatus::ccsNone;
  TAssetIdentifier AssetID = TAssetIdentifier::Clear();
  std::int64_t nQtd = 0;
  double dPrice = 0;
  std::int64_t nNewQtd = 0;  // with the new price and instruction, a change that awaits an answer
  double dNewPrice = 0;
  TOrderSide bosSide = TOrderSide::bosUnknown;
  std::vector<std::string> lstOrders;  // client order ids
  std::vector<std::int64_t> lstTasks;  // task ids
  std::string strInstruction;
  std::string strNewInstruction;
  std::int64_t nQtdExec = 0;
  double dAvgPrice = 0;
  std::int64_t nQtdManual = 0;
  double dAvgManual = 0;
  std::string strMessage;
  std::int64_t nAllocatedQtd = 0;
  bool bHistory = false;
  TDateTime dtCreation = 0;
  TDateTime dtClose = 0;
  bool bCancel = false;

  void Clear() { *this = {}; }
  std::string ToString() const;
};

// Accepts, rejects or cancels a care order.
struct TCareActionRec {
  std::int32_t nBrokerID = 0;
  std::string strOperatorID;
  std::int64_t nMessageID = 0;
  std::int64_t nCareID = 0;
  std::uint8_t catAction = 0;
  std::string strRejectMsg;
};

struct TCareManualFillRec {
  std::int32_t nBrokerID = 0;
  std::string strOperatorID;
  std::int64_t nMessageID = 0;
  std::int64_t nCareID = 0;
  std::int64_t nQtd = 0;
  double dPrice = 0;
};

}  // namespace velmar
