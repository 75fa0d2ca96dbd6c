// Order requests as they go to the routing server. Plain values, filled by the broker object and moved to the Krovan
// client thread, which encodes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/order_enums.h"
#include "model/routing/request_sender.h"
#include "model/routing/strategy_definition.h"
#include "platform/date_time.h"

namespace velmar {

// A new order, or the change of the order that strClOrdID names.
struct KrovanNewOrderRec {
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strOperatorID;
  TAssetIdentifier AssetID;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::int64_t nMaxFloor = 0;  // visible quantity of an iceberg order; 0 shows it all
  TOrderValidity Validade{};
  TDateTime dtValidityDate = 0;  // for btfGoodTillDate
  TOrderType TipoOrdem{};
  TOrderSide Side{};
  std::string strSenha;    // routing password
  std::string strClOrdID;  // empty in a new order
  TStopType TipoStop{};
  double dStopPrice = 0;
  double dStopLossPrice = 0;  // trigger
  double dLossPrice = 0;      // limit
  double dStopGainPrice = 0;  // trigger
  double dGainPrice = 0;      // limit
  TBrokerStrategyType TradeStrategy{};
  TOrderOrigin ostOrigin{};
  TOrderClosingType octZero{};
  bool bBrokerIsTest = false;
  bool bIsFinancial = false;  // nQtd is an amount of money
  std::int64_t nWalletID = 0;
  TDateTime dtSchedule = 0;  // when to send; 0 is at once
  std::int32_t nHedgeID = 0;
  std::string strDeskID;
  std::string strMEMO;
  std::int64_t nCallID = 0;
  std::string strQuoteID;
  std::string strRoute;
};

struct KrovanOrderCancelRec {
  std::int64_t nMessageID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strClOrdID;
  std::string strSenha;  // routing password
  std::string strOperatorID;
  TOrderOrigin ostOrigin{};
  std::int64_t nStrategyID = 0;  // set when a whole OCO strategy is cancelled
  std::int64_t nWalletID = 0;
};

struct TBasicAccDesc {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccID;
  std::int64_t nWalletID = 0;
  std::int32_t nHedge = 0;
};

// The direct ticket: a cross of one asset between a buying and a selling account.
struct TSendBoletaDireta {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
  std::string strPassword;
  TAssetIdentifier AssetID;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::string strInvestorID;
  std::string strDeskID;
  std::string strMemoID;
  TBasicAccDesc BuyAccDesc;
  TBasicAccDesc SellAccDesc;
  std::int32_t nCrossedIndicator = 0;
  std::string strOperatorID;
  TOrderOrigin ostOrderSource{};
  const IRequestSender* Sender = nullptr;
};

// Cancels the orders of an asset, zeroes its position or inverts it, in one request.
struct KrovanActionRec {
  TBasicAccDesc AccDesc;
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
  std::string strOperatorID;
  std::string strDeskID;
  std::string strMemoID;
  std::string strSenha;  // routing password
  TAssetIdentifier AssetID;
  bool bReplay = false;
  TOrderOrigin ostOrderSource{};
  TActionRequestType artAction{};
  TOrderClosingType octClosingType{};
  std::int64_t nQtd = 0;  // -1 for the whole position
  TActionExecutionMode aemMode{};
  TBrokerStrategyType bstDayTrade{};               // strategy of the orders that are sent
  std::optional<StrategyDefinitionRec> pStrategy;  // a copy, since the client thread reads it later
};

// Asks for a firm price.
struct TKrovanQuoteRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::int64_t nRequestID = 0;
  std::string strAccountID;
  std::string strSymbol;
  std::int64_t nOrderQty = 0;
};

}  // namespace velmar
