// The fields of an order that the reports of the routing server and the stored record write together, grouped by what
// they describe. The order holds one of each as a member (`m_Identity`, `m_Entry`, `m_Fill`, `m_Details`) and reads
// them through its getters; its report steps and its record form write them. Connector thread; the host's threads
// read the texts only under the order's data lock.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/order_enums.h"
#include "model/routing/order_records.h"
#include "model/routing/report_exec_type.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

// Who the order is: its sub-account and asset, and the ids that the server, the market and the library gave it.
struct TOrderIdentity {
  std::string m_strSubAccountID;
  TAssetIdentifier m_AssetID;
  std::int32_t m_nHedgeID = 0;
  std::string m_strClOrdID;
  std::string m_strOrderID;
  std::string m_strSecondaryOrderID;
  std::int64_t m_nMessageID = -1;
  std::int64_t m_nVelmarID = -1;
  std::int64_t m_nTaskID = -1;
};

// The order's entry: price, quantity, validity, type and side, and its stops.
struct TOrderEntry {
  double m_dPrice = 0;
  std::int64_t m_nQtd = 0;
  std::int64_t m_nMaxFloor = 0;
  TOrderValidity m_Validade{};
  TDateTime m_dtValidityDate = 0;
  TOrderType m_TipoOrdem{};
  TOrderSide m_Side{};
  double m_dTotalValue = 0;
  TStopType m_TipoStop{};
  double m_dStopPrice = 0;
  double m_dStopLossPrice = 0;
  double m_dLossPrice = 0;
  double m_dStopGainPrice = 0;
  double m_dGainPrice = 0;
  std::uint8_t m_StopTriggeredSide = 200;
  TBrokerStrategyType m_TradeStrategy{};
};

// What is left open and what was executed, with their values.
struct TOrderFill {
  std::int64_t m_nLeavesQtd = 0;
  double m_dTotalLeaveValue = 0;
  std::int64_t m_nTradedQtd = 0;
  std::int64_t m_nPrevTradedQtd = 0;
  double m_sAvgPrice = 0;
  double m_dTotalTradedValue = 0;
};

// The rest of what a report carries: the message and the times, the place in the queue, brokerage and commission,
// route, and where the order came from.
struct TOrderReportDetails {
  std::string m_strMessage;
  TReportExecType m_ExecType = TReportExecType::retUnknown;
  TDateTime m_dtCreationDate = 0;
  TDateTime m_dtLastUpdate = 0;
  TDateTime m_dtCloseDate = 0;
  TDateTime m_dtLastQueueEvent = 0;
  bool m_bQueueChanged = false;
  std::int64_t m_nLastEventID = -1;
  Currency m_curBrokerage{-Currency::c_Scale};  // -1.0000 is none
  double m_dCommissionValue = 0;
  std::string m_strRoute;
  std::string m_strTradingSession;
  std::string m_strTitular;
  std::int64_t m_nGroupID = -1;
  TOrderOrigin m_ostOrigin{};
  TOrderOrigin m_ostFirstOrigin{};
  TOrderOrigin m_ostLastUserOrigin{};  // of the user's last request: the account sets it, no report does
  bool m_bIsFinancial = false;
  std::int64_t m_nWalletID = 0;
  std::uint8_t m_brrRejectReason = 200;
  std::int64_t m_nStrategyID = -1;
  TOrderClosingType m_octClosing{};
  std::string m_strOperatorID;
  std::string m_strCrossID;
  std::string m_strSenderName;
  std::string m_strMemo;
  TDumbarSourceType m_cstDumbarSource{};
};

}  // namespace velmar
