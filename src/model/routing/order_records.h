// What the routing server reports about an order. Plain values, decoded on the Krovan client thread and moved to the
// routing manager.
//
// An order has three identifiers of ours: nMessageID numbers one request and comes back in every answer to it;
// nVelmarID is the library's own number for the order; strClOrdID is the routing server's, known from the first
// message result on. In every routing record an empty sub-account is the main account, a wallet id of -1 or 0 is no
// wallet, and a hedge id of 0 is no particular leg of the position.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/order_enums.h"
#include "model/routing/report_exec_type.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

struct TFmtBlock;
class TFmtTarget;
class TLiteralText;
class TLogArg;

// One execution of an order.
struct KrovanTradeRec {
  TDateTime dtDate = 0;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  TExecutionType TradeType{};
  std::string strExecID;
  double dCommissionValue = 0;

  TFmtBlock ToFmtBlock() const;
};

// The state of one order; also the item of the order-history lists.
struct KrovanOrderRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::vector<KrovanTradeRec> lstTrade;
  TAssetIdentifier AssetID;
  std::string strClOrdID;
  std::string strOrderID;           // the broker's id
  std::string strSecondaryOrderID;  // the exchange's id
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
  std::string strMessage;  // the server's or broker's last word on the order
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::int64_t nMaxFloor = 0;  // visible quantity of an iceberg order; 0 shows it all
  TOrderValidity Validade{};
  TDateTime dtValidityDate = 0;
  TOrderType TipoOrdem{};
  TOrderSide Side{};
  TOrderStatus Status{};
  double sAvgPrice = 0;
  std::int64_t nCumQtd = 0;     // filled
  std::int64_t nLeavesQtd = 0;  // still open
  TDateTime dtCreationDate = 0;
  TDateTime dtLastUpdate = 0;
  TDateTime dtCloseDate = 0;  // when the order reached a final state
  TStopType TipoStop{};
  double sStopPrice = 0;
  double sStopLossPrice = 0;           // trigger
  double sLossPrice = 0;               // limit
  double sStopGainPrice = 0;           // trigger
  double sGainPrice = 0;               // limit
  std::uint8_t StopTriggeredSide = 0;  // as received
  TReportExecType ExecType{};          // as received
  TBrokerStrategyType TradeStrategy{};
  Currency curBrokerage{};
  std::int64_t nTaskID = 0;  // algorithmic task
  TOrderOrigin ostOrigin{};
  TOrderOrigin ostFirstOrigin{};  // origin before any change
  bool bIsFinancial = false;      // nQtd is an amount of money
  std::int64_t nWalletID = 0;
  TDateTime dtSchedule = 0;          // when to send; 0 is at once
  std::uint8_t brrRejectReason = 0;  // as received
  TOrderClosingType octClosing{};
  double dCommissionValue = 0;
  std::string strRoute;
  std::string strSenderCompID;
  std::string strTitular;        // account holder
  std::int64_t nGroupID = 0;     // basket or strategy group
  std::int64_t nStrategyID = 0;  // OCO strategy
  std::int32_t nHedgeID = 0;
  std::int64_t nEventID = 0;
  std::string strOperatorID;
  std::string strDeskID;
  std::string strMEMO;
  std::int64_t nCallID = 0;
  std::string strCrossID;  // direct ticket
  std::string strSenderName;
  TDumbarSourceType cstDumbarSource{};
};

// True when a decoded report holds values that no server sends, the sign of a misread frame.
bool IsCorruptKrovanOrderRec(const KrovanOrderRec& order);
std::string KrovanOrderRecToString(const KrovanOrderRec& order);
TFmtBlock KrovanOrderRecToFmtBlock(const KrovanOrderRec& order);
// The same block after a heading of the entry's own, put in `target` in one piece.
void AppendKrovanOrderRecTo(TFmtTarget target, const KrovanOrderRec& order, TLiteralText heading,
                            std::initializer_list<TLogArg> headingArgs);

// One line of an order's history. Prices, quantities and status are those after the event.
struct KrovanOrderEventRec {
  std::string strLogin;  // who caused the event
  TDateTime dtDate = 0;
  std::int64_t nMessageID = 0;
  std::string strClOrdID;
  std::string strExecID;
  std::string strExecRefID;    // the execution that this one refers to
  TReportExecType ExecType{};  // as received
  TOrderStatus OrdStatus{};
  std::uint8_t RejectReason = 0;  // as received
  std::string strText;
  double sAvgPrice = 0;
  std::int64_t nCumQtd = 0;
  double sLastPrice = 0;
  std::int64_t nLastQtd = 0;
  std::int64_t nOrderQtd = 0;
  std::int64_t nOrderMaxFloor = 0;
  TOrderType OrdType{};
  double dPrice = 0;
  TOrderSide Side{};
  TOrderValidity TimeInForce{};
  TDateTime dtExpireDate = 0;
  std::int64_t nLeavesQtd = 0;
  TStopType TipoStop{};
  double sStopPrice = 0;
  double sStopLossPrice = 0;
  double sLossPrice = 0;
  double sStopGainPrice = 0;
  double sGainPrice = 0;
  std::uint8_t StopTriggeredSide = 0;  // as received
  double dCommissionValue = 0;
  std::string strRoute;
  TOrderOrigin ostOrigin{};
  std::string strSenderName;

  TFmtBlock ToFmtBlock() const;
};

// The routing server's, or the library's own, answer to a request.
struct KrovanMessageResultRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  TMessageResultCode ResultCode{};
  std::string strMessage;
  std::string strClOrdID;
  std::int64_t nVelmarID = 0;

  TFmtBlock ToFmtBlock() const;
  // The same block after a heading of the entry's own, put in `target` in one piece.
  void AppendTo(TFmtTarget target, TLiteralText heading, std::initializer_list<TLogArg> headingArgs) const;
};

// A new order between its first message result and its first report.
struct PendingOrderRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strClOrdID;
  std::int64_t nVelmarID = 0;
  std::int64_t nLastEditTime = 0;  // monotonic clock, nanoseconds
  bool bDelay = false;             // flagged as delayed
};

// The three identifiers of one order.
struct RecLocalOrder {
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
  std::string strClOrdID;
};

// A text that the routing server wants the user to see.
struct KrovanTextMessageRec {
  std::uint16_t nBrokerID = 0;
  std::uint8_t nMessageType = 0;  // inner type of the broker message that carried the text
  std::uint8_t nSeverity = 0;
  std::string strMessage;
};

// A question that the routing server asks before it accepts an order, and the user's answer.
struct ConfirmationRec {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strResultID;  // identifies the question
  std::string strMessage;
  std::string strAccept;  // caption of the choice
  std::string strReject;  // caption of the choice
  bool bConfirm = false;
  std::int64_t nMessageID = 0;
};

// The routing server's demand to stop the strategy robots of an account.
struct KrovanDisableLanguageRobotsMessageRec {
  std::uint16_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strMessage;  // the reason, for the user
};

// The answer to a TKrovanQuoteRequest.
struct TKrovanQuoteResponse {
  std::int32_t nBrokerID = 0;
  std::int64_t nRequestID = 0;
  std::string strAccountID;
  std::string strQuoteReqID;
  std::string strQuoteID;  // goes out with the order that takes the quote
  std::string strSymbol;
  double dOfferPrice = 0;
  std::int64_t nOfferSize = 0;
  std::uint8_t ExecType = 0;  // as received
  std::uint8_t Status = 0;    // as received
};

}  // namespace velmar
