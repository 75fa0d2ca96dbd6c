// OCO strategies at work: the requests and reports that carry them, moved between the routing manager and the Krovan
// client thread, and the client-side state of their orders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/order_enums.h"
#include "model/routing/strategy_definition.h"
#include "platform/date_time.h"

namespace velmar {

struct TFmtBlock;

// Client-side state of one order of a strategy.
struct SpecialOrderRec {
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
  std::string strClOrdID;
  std::int64_t nWalletID = 0;
  TOrderStatus Status{};
  std::int64_t nQtd = 0;
  std::int64_t nQtdFilled = 0;
  TOrderSide Side{};
  double dPrice = 0;
  double dStopPrice = 0;
  double dFilledPrice = 0;  // average
  TOrderType OrderType{};
  TDateTime dtCloseDate = 0;
  TDateTime dtLastNotify = 0;
  bool bPriceChanged = false;
  bool bUserCancel = false;
  bool bAutoChange = false;
  bool bAutoCancel = false;
  std::int32_t nRejectCount = 0;
  TBrokerStrategyType TradeStrategy{};
  TOrderExecType oetExecType{};  // the last operation on the order
};
using SpecialOrderArray = std::vector<SpecialOrderRec>;

// Client-side state of a running strategy.
struct OrderStrategyRecord {
  std::int64_t nStrategyID = 0;
  std::int32_t nBrokerID = 0;
  bool bBrokerIsTest = false;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strPassword;
  TAssetIdentifier AssetID;
  double sMinPriceIncrement = 0;
  double sContractMultiplier = 0;
  std::int64_t nLote = 0;
  TDateTime dtMaturity = 0;
  std::int64_t nExternalProfitQtd = 0;  // held outside the strategy
  std::int64_t nExternalLossQtd = 0;    // held outside the strategy
  SpecialOrderRec StartOrder;           // the entry
  bool bEnabledGain = false;
  bool bEnabledLoss = false;
  bool bEnableHour = false;
  TDateTime dtHourClose = 0;
  std::vector<StrategyOrderRule> arProfitRules;
  std::vector<StrategyOrderRule> arLossRules;
  std::vector<SpecialOrderArray> arProfitOrders;  // the orders of each gain rule
  std::vector<SpecialOrderArray> arLossOrders;    // the orders of each loss rule
};

// Attaches a strategy to an open position; the server reports it back in the same form.
struct StrategyPositionRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strOperatorID;
  TAssetIdentifier AssetID;
  std::int64_t nMessageID = 0;
  std::string strPassword;
  StrategyDefinitionRec Strategy{};
  TBrokerStrategyType stStrategy{};
  std::int64_t nWalletID = 0;
  bool bAdjustAlowed = false;  // the server may fit the quantities to the position
  std::int32_t nHedgeID = 0;
  TOrderOrigin ostOrigin{};
  std::int64_t nEventID = 0;  // the position event that the request refers to
  TDateTime dtEventDate = 0;
  std::int64_t nCurrPos = 0;  // the position as the client sees it
  TOrderSide bosCurrPosSide{};
};

// Changes an active strategy.
struct StrategyModifyRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nMessageID = 0;
  std::string strPassword;
  std::string strClOrdID;  // the entry order
  std::int64_t nStrategyID = 0;
  StrategyDefinitionRec Strategy;
};

// The server's report of a changed strategy.
struct StrategyReturnRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nVelmarID = 0;
  std::string strClOrdID;
  TAssetIdentifier AssetID;
  StrategyDefinitionRec Strategy;
};

// A strategy change with the time of its last edit.
struct StrategyDelayRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
  std::string strClOrdID;
  StrategyDefinitionRec Strategy;
  std::int64_t nLastEditTime = 0;
  bool bDelay = false;
};

struct ActiveStrategyRec {
  std::string strSubAccountID;
  std::string strClOrdID;
  std::int64_t nStrategyID = 0;
  StrategyDefinitionRec StrategyRec;
  std::int64_t nWalletID = 0;
};

// The active strategies of an account.
struct ActiveStrategiesRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int64_t nMessageID = 0;
  std::vector<ActiveStrategyRec> lstActiveStrategies;
};

// The answer to a strategy request.
struct StrategyResultRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strClOrdID;
  std::int64_t nVelmarID = 0;
  std::int64_t nStrategyID = 0;
  std::int64_t nMessageID = 0;
  StrategyRequestStatus srStatus{};
  std::string strMsg;

  TFmtBlock ToFmtBlock() const;
};

// Ties an order to its strategy and rule.
struct StrategyOrderRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nStrategyID = 0;
  std::string strClOrdID;
  std::int64_t nVelmarID = 0;
  std::int64_t nMessageID = 0;
  TOCOOrderType ooType{};
  TOrderExecType oetExecType{};
  std::int32_t nRuleIndex = 0;
  std::int32_t nRuleCompIndex = 0;

  TFmtBlock ToFmtBlock() const;
};

// The quantities that a strategy's orders would get, one for each rule.
struct PreviewOrders {
  std::vector<std::int64_t> lstRuleQtdTotal;  // for the whole position
  std::vector<std::int64_t> lstRuleQtdPreview;
  double sRulesPercentageSum = 0;  // sum of the quantity ratios
};

}  // namespace velmar
