// The frames of the routing connection by name, for tests to script what a server sends and what a client must send
// it. Each message is a record with named fields and the defaults of an ordinary message; Body() gives its fields and
// Bytes() its whole frame. The numbers are written here from the protocol, not taken from the library, so that a
// wrong number there shows as a failing test instead of passing with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sandbox/wire.h"

namespace velmar::test::krovan {

using sandbox::TBytes;
using sandbox::TFields;

inline constexpr std::int32_t c_nBroker = 12;

// The outer ids of what the server sends.
enum class TFromServer : std::uint8_t {
  ImAlive = 0,
  AuthResult = 1,
  Logout = 2,
  ServiceState = 4,
  BrokerMessage = 5,
  RequestResult = 6,
  Dumbar = 12,
  Cotizacao = 13,
  HardLogout = 23,
  RiskService = 24,
  Screener = 26,
};

// The outer ids of what the client sends.
enum class TToServer : std::uint8_t {
  ImAlive = 0,
  CloseReason = 2,
  AckRequest = 3,
  BrokerRequest = 4,
  Login = 6,
  Dumbar = 10,
  Search = 20,
  RiskService = 21,
  PreLogin = 23,
};

// The inner types of the broker messages.
enum class TBrokerMessage : std::uint8_t {
  LoginResult = 0,
  AccountInfo = 1,
  MessageResult = 2,
  OrderReport = 3,
  OrderEvents = 4,
  Executions = 5,
  OrderChecksum = 6,
  BrokerInfo = 7,
  SeriesEnd = 10,
  SubAccount = 11,
  Plan = 12,
  TradeChecksum = 14,
  RiskAccount = 15,
  RiskPrefixes = 16,
  RiskGroup = 17,
  RiskHistory = 18,
  Brokerage = 19,
  BrokeragePrefix = 20,
  SubAccountGroup = 21,
  SubAccountProp = 22,
  OpenPosition = 24,
  DailyPosition = 25,
  Confirmation = 26,
  OperationHistory = 27,
  OperationUpdate = 28,
  StrategyResult = 29,
  SubAccountPrefix = 31,
  MarginState = 32,
  OldActiveStrategies = 37,
  StrategyOrder = 38,
  StrategyChange = 39,
  PositionStrategy = 40,
  Losses = 45,
  BrokerPermission = 46,
  OperationsInvalidated = 48,
  RiskLimits = 50,
  AssetClass = 51,
  PnlBlock = 52,
  SubAccountAssetRisk = 53,
  SimReset = 54,
  CriptoBrokerage = 55,
  PositionModeResult = 56,
  AccountConfigResult = 57,
  OperatorInfo = 59,
  RiskSummary = 61,
  RiskRules = 62,
  PlanAssetList = 63,
  ActiveStrategies = 64,
  RealTimeMargin = 65,
  TradeHistory = 68,
  AccountList = 69,
  Quote = 70,
  EasyToBorrow = 71,
  SimRisk = 72,
  SimAssetRules = 73,
  AssetGroups = 74,
  Routes = 75,
  SinacorWallets = 76,
  ZeroingMonitor = 84,
};

// The inner types of the requests to a broker.
enum class TRequest : std::uint8_t {
  NewOrder = 1,
  Cancel = 2,
  Change = 3,
  OrderHistory = 4,
  EventHistory = 5,
  PasswordChange = 6,
  OrderChecksum = 7,
  SubAccountDesc = 8,
  PlanDesc = 9,
  SubAccounts = 10,
  SubAccountLimitReset = 11,
  TradeChecksum = 13,
  AccountList = 14,
  RiskSubscribe = 15,
  RiskAccountEdit = 16,
  RiskPrefixEdit = 17,
  RiskGroupEdit = 18,
  SubAccountBrokerage = 20,
  SubAccountBrokeragePrefix = 21,
  SubAccountGroupDesc = 22,
  SubAccountGroupInsertion = 23,
  SubAccountPropEdit = 24,
  ResetPassword = 26,
  SubscribePositions = 27,
  ConfirmationAnswer = 28,
  PasswordValidate = 29,
  SubscribeTodayOperations = 32,
  HistoryOperations = 33,
  SetTradePrice = 34,
  PositionStrategy = 35,
  OrderStrategy = 36,
  CloseSimulated = 37,
  PlanPrefix = 38,
  StrategyChange = 39,
  ActiveStrategies = 40,
  Replay = 45,
  SimBalanceVariation = 48,
  SimResetAccount = 51,
  WalletTransfer = 51,
  ClientCurrency = 52,
  PairPosition = 53,
  RiskLimitsSubscribe = 53,
  SubAccountAssetClass = 54,
  SubAccountPnlBlock = 55,
  SubAccountAssetRisk = 56,
  SubAccountCriptoBrokerage = 57,
  PositionModeChange = 59,
  AccountConfig = 60,
  SubscribeAccount = 61,
  DirectTicket = 62,
  RiskRulesCreate = 63,
  RiskRulesAction = 64,
  PlanAssetList = 65,
  TradeHistory = 67,
  ChangeAccountName = 68,
  Quote = 70,
  OrderAction = 72,
  SinacorWallets = 73,
  RiskAllocation = 93,
};

// The inner types of the requests to the server's risk service.
enum class TRiskRequest : std::uint8_t {
  SimBalance = 0,
  SimRiskRules = 2,
  AssetRule = 4,
  SetExchangeLimit = 5,
  GetExchangeLimit = 7,
  ExchangeLimitTerms = 8,
  ChallengeSubscribe = 12,
};

// What a result message says has ended.
enum class TSeries : std::uint8_t {
  Orders = 0,
  Positions = 4,
  HistoryReport = 6,
  ReplayReport = 9,
  SubAccountPrefixes = 10,
  BrokerDescription = 11,
  SubAccountAssetRisks = 13,
  OrdersOfAllAccounts = 15,
};

// The state of a broker's routing service.
enum class TServiceState : std::uint8_t {
  Disconnected = 0,
  Connecting = 1,
  BrokerDisconnected = 3,
  BrokerConnected = 5
};

// The number that one of these names.
template <class T>
requires std::is_enum_v<T>
constexpr std::uint8_t Code(T value) { return static_cast<std::uint8_t>(value); }

inline TBytes Frame(TFromServer id, const TFields& body) { return sandbox::Frame(static_cast<std::uint8_t>(id), body); }
inline TBytes Frame(TToServer id, const TFields& body) { return sandbox::Frame(static_cast<std::uint8_t>(id), body); }

inline TBytes BrokerMessage(TBrokerMessage type, const TFields& body, std::int32_t nBroker = c_nBroker) {
  return Frame(TFromServer::BrokerMessage,
               TFields().U16(static_cast<std::uint16_t>(nBroker)).U8(static_cast<std::uint8_t>(type)).Append(body));
}

// The state and protocol version of one of the server's services for a broker.
struct ServiceState {
  std::uint8_t nService = 0;
  std::int64_t nBroker = c_nBroker;  // or, for the copy trade, its instance
  TServiceState state = TServiceState::BrokerConnected;
  std::uint8_t nVersion = 1;

  TBytes Bytes() const {
    return Frame(TFromServer::ServiceState,
                 TFields().U8(nService).I64(nBroker).U8(static_cast<std::uint8_t>(state)).U8(nVersion));
  }
};

// The routing service's state and protocol version, from the routing server.
inline TBytes BrokerState(TServiceState state, std::uint8_t nVersion, std::int32_t nBroker = c_nBroker) {
  constexpr std::uint8_t c_nRoutingService = 0;
  return ServiceState{.nService = c_nRoutingService, .nBroker = nBroker, .state = state, .nVersion = nVersion}.Bytes();
}

// A request to the broker, with the message id in both of its places.
inline TBytes BrokerRequest(TRequest type, std::int64_t nID, const TFields& body = {},
                            std::int32_t nBroker = c_nBroker) {
  return Frame(TToServer::BrokerRequest, TFields()
                                             .U16(static_cast<std::uint16_t>(nBroker))
                                             .I64(nID)
                                             .U8(static_cast<std::uint8_t>(type))
                                             .I64(nID)
                                             .Append(body));
}

inline TBytes RiskServiceRequest(TRiskRequest type, std::int64_t nID, const TFields& body) {
  return Frame(TToServer::RiskService, TFields().I64(nID).U8(static_cast<std::uint8_t>(type)).I64(nID).Append(body));
}

inline TBytes SeriesEnd(std::string_view account, TSeries series, std::int64_t nID) {
  return BrokerMessage(TBrokerMessage::SeriesEnd,
                       TFields().Text8(account).U8(static_cast<std::uint8_t>(series)).Text8("").I64(nID));
}

// An account and one of its sub-accounts, as most requests and some messages open with them.
struct AccountKey {
  std::string strAccount = "A";
  std::string strSubAccount = "S";

  TFields Fields() const { return TFields().Text8(strAccount).Text8(strSubAccount); }
  // The same behind two-byte lengths, as the newer requests write them.
  TFields WideFields() const { return TFields().Text16(strAccount).Text16(strSubAccount); }
};

// The server's own word on a request, outside any broker message.
struct RequestResult {
  std::int64_t nMessageID = 1;
  std::uint8_t nCode = 10;
  std::string strText;

  TBytes Bytes() const {
    return Frame(TFromServer::RequestResult, TFields().U16(c_nBroker).I64(nMessageID).U8(nCode).Text8(strText));
  }
};

// The broker's word on a request.
struct MessageResult {
  std::int64_t nMessageID = 1;
  std::uint8_t nCode = 10;
  std::string strClOrdID = "C1";
  std::string strText;

  TFields Body() const { return TFields().I64(nMessageID).U8(nCode).Text8(strClOrdID).Text8(strText); }
  TBytes Bytes() const { return BrokerMessage(TBrokerMessage::MessageResult, Body()); }
};

// What a report may carry after its history flag; a report may end before any of it.
struct OrderReportTail {
  std::int64_t nVelmarID = 77;
  std::int64_t nBrokerageRaw = 0;  // in ten-thousandths
  std::int64_t nMessageID = 5;
  std::uint8_t nOrigin = 99;
  bool bFinancial = false;
  std::int32_t nWalletID = -1;
  double dtSchedule = 0;
  std::uint8_t nRejectReason = 3;
  std::int64_t nEventID = 6;
  std::int64_t nStrategyID = 4;
  std::int32_t nHedgeID = 2;
  std::string strOperator = "op";
  std::string strDesk = "desk";
  std::string strMemo = "memo";
  std::uint8_t nClosing = 1;
  std::int64_t nCallID = 8;
  std::string strCrossID;
  std::string strSender = "ana";
  std::uint8_t nAlgorithmSource = 0;
  double dCommission = 1.5;
  std::string strRoute = "r";
  std::uint8_t nFirstOrigin = 7;
  std::string strSenderCompID;
  std::string strHolder = "Ana";
  std::int64_t nGroupID = 11;

  TFields Fields() const {
    return TFields()
        .I64(nVelmarID)
        .I64(nBrokerageRaw)
        .I64(nMessageID)
        .Zeros(16)  // reserved
        .U8(nOrigin)
        .U8(bFinancial)
        .I32(nWalletID)
        .Double(dtSchedule)
        .U8(nRejectReason)
        .I64(nEventID)
        .I64(nStrategyID)
        .I32(nHedgeID)
        .Zeros(9)  // reserved
        .Text8(strOperator)
        .Text8(strDesk)
        .Text8(strMemo)
        .U8(nClosing)
        .I64(nCallID)
        .Text8(strCrossID)
        .Text8(strSender)
        .U8(nAlgorithmSource)
        .Double(dCommission)
        .Text8(strRoute)
        .U8(nFirstOrigin)
        .Text8(strSenderCompID)
        .Text8(strHolder)
        .I64(nGroupID);
  }
};

// A limit order to sell 100 PETR4 at 10.50, of which 60 are filled at 10.25, reported at the broker's protocol version:
// below 3 the price goes in ten-thousandths, and below 2 there is no task id.
struct OrderReport {
  std::string strAccount = "A";
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  std::string strClOrdID = "C1";
  std::string strOrderID = "O";
  std::string strSecondaryOrderID = "X";
  double dPrice = 10.5;
  std::int64_t nQuantity = 100;
  std::uint8_t nValidity = 0;
  double dtValidity = 0;
  std::uint8_t nOrderType = 2;
  std::uint8_t nSide = 1;
  std::uint8_t nStatus = 1;
  double dAveragePrice = 10.25;
  std::int64_t nCumQuantity = 60;
  std::int64_t nLeavesQuantity = 40;
  double dtCreation = 45'000.3;
  double dtUpdate = 45'000.4;
  double dtClose = 0;
  std::uint8_t nStopType = 200;
  double dStopPrice = 0;
  double dStopLossPrice = 0;
  double dLossPrice = 0;
  double dStopGainPrice = 0;
  double dGainPrice = 0;
  std::uint8_t nStopTriggeredSide = 0;
  std::int32_t nTradeStrategy = 1002;
  std::string strSubAccount = "S";
  std::string strMessage = "\x80";  // the euro sign in the ANSI code page
  std::int64_t nMaxFloor = 0;
  std::int64_t nTaskID = 9;
  std::uint8_t nExecType = 0;
  bool bHasExecutions = false;
  bool bHistory = false;
  std::optional<OrderReportTail> Tail;
  std::uint8_t nVersion = 3;

  TFields Body() const {
    TFields body = TFields()
                       .Text8(strAccount)
                       .Text8(strTicker)
                       .U8(nExchange)
                       .Text8(strClOrdID)
                       .Text8(strOrderID)
                       .Text8(strSecondaryOrderID);
    nVersion >= 3 ? body.Double(dPrice) : body.I64(static_cast<std::int64_t>(dPrice * 10'000));
    body.I64(nQuantity)
        .U8(nValidity)
        .Double(dtValidity)
        .U8(nOrderType)
        .U8(nSide)
        .U8(nStatus)
        .Double(dAveragePrice)
        .I64(nCumQuantity)
        .I64(nLeavesQuantity)
        .Double(dtCreation)
        .Double(dtUpdate)
        .Double(dtClose)
        .U8(nStopType)
        .Double(dStopPrice)
        .Double(dStopLossPrice)
        .Double(dLossPrice)
        .Double(dStopGainPrice)
        .Double(dGainPrice)
        .U8(nStopTriggeredSide)
        .I32(nTradeStrategy)
        .Text16(strSubAccount)
        .Text16(strMessage)
        .I64(nMaxFloor);
    if (nVersion >= 2) body.I64(nTaskID);
    body.U8(nExecType).U8(bHasExecutions).U8(bHistory);
    if (Tail) body.Append(Tail->Fields());
    return body;
  }
  TBytes Bytes() const { return BrokerMessage(TBrokerMessage::OrderReport, Body()); }
};

// One execution of the order whose report said that executions follow.
struct Execution {
  std::string strAccount = "A";
  std::string strClOrdID = "C1";
  bool bLast = true;
  double dtDate = 45'000.4;
  std::int64_t nQuantity = 30;
  double dPrice = 10.25;
  std::uint8_t nType = 0;  // a trade
  std::string strExecID = "E1";
  double dCommission = 0.5;

  TFields Body() const {
    return TFields()
        .Text8(strAccount)
        .Text8(strClOrdID)
        .U8(bLast)
        .Double(dtDate)
        .I64(nQuantity)
        .Double(dPrice)
        .U8(nType)
        .Text8(strExecID)
        .Double(dCommission);
  }
  TBytes Bytes() const { return BrokerMessage(TBrokerMessage::Executions, Body()); }
};

// An event of an order's history, with all its optional fields.
struct OrderEvent {
  std::string strLogin = "ana";
  double dtDate = 45'000.4;
  std::int64_t nMessageID = 5;
  std::string strClOrdID = "C1";
  std::string strExecID = "E1";
  std::string strExecRefID;
  std::uint8_t nExecType = 1;
  std::uint8_t nStatus = 2;
  std::uint8_t nRejectReason = 200;
  std::string strText;
  double dAveragePrice = 10.25;
  std::int64_t nCumQuantity = 60;
  double dLastPrice = 10.25;
  std::int64_t nLastQuantity = 60;
  std::int64_t nOrderQuantity = 100;
  std::uint8_t nOrderType = 2;
  double dPrice = 10.5;
  std::uint8_t nSide = 1;
  std::uint8_t nTimeInForce = 0;
  double dtExpire = 0;
  std::int64_t nLeavesQuantity = 40;
  std::uint8_t nStopType = 200;
  double dStopPrice = 0;
  double dStopLossPrice = 0;
  double dLossPrice = 0;
  double dStopGainPrice = 0;
  double dGainPrice = 0;
  std::uint8_t nStopTriggeredSide = 0;
  std::int64_t nMaxFloor = 0;
  std::uint8_t nOrigin = 1;
  std::string strSender = "desk";
  double dCommission = 0.5;
  std::string strRoute = "r";

  TFields Fields() const {
    return TFields()
        .Text8(strLogin)
        .Double(dtDate)
        .I64(nMessageID)
        .Text8(strClOrdID)
        .Text8(strExecID)
        .Text8(strExecRefID)
        .U8(nExecType)
        .U8(nStatus)
        .U8(nRejectReason)
        .Text8(strText)
        .Double(dAveragePrice)
        .I64(nCumQuantity)
        .Double(dLastPrice)
        .I64(nLastQuantity)
        .I64(nOrderQuantity)
        .U8(nOrderType)
        .Double(dPrice)
        .U8(nSide)
        .U8(nTimeInForce)
        .Double(dtExpire)
        .I64(nLeavesQuantity)
        .U8(nStopType)
        .Double(dStopPrice)
        .Double(dStopLossPrice)
        .Double(dLossPrice)
        .Double(dStopGainPrice)
        .Double(dGainPrice)
        .U8(nStopTriggeredSide)
        .I64(nMaxFloor)
        .U8(nOrigin)
        .Text8(strSender)
        .Double(dCommission)
        .Text8(strRoute);
  }
};

// A part of the list of an order's events.
struct OrderEvents {
  std::string strAccount = "A";
  std::string strClOrdID = "C1";
  bool bLast = true;
  std::vector<OrderEvent> lstEvents = {OrderEvent{}};

  TBytes Bytes() const {
    TFields body = TFields().Text8(strAccount).Text8(strClOrdID).U8(bLast);
    for (const OrderEvent& event : lstEvents) body.Append(event.Fields());
    return BrokerMessage(TBrokerMessage::OrderEvents, body);
  }
};

// The server asks the user to confirm a request.
struct Confirmation {
  std::string strAccount = "A";
  std::string strResultID = "R7";
  std::string strText = "Send it?";

  TBytes Bytes() const {
    return BrokerMessage(TBrokerMessage::Confirmation, TFields().Text8(strAccount).Text8(strResultID).Text16(strText));
  }
};

// The break-even and trailing behaviour of a bracket's protective order.
struct StopRule {
  bool bBreakEven = false;
  bool bTrailing = false;
  double dBreakTrigger = 0;
  double dBreakOffset = 0;
  double dTrailTrigger = 0;
  double dTrailOffset = 0;
  double dTrailStep = 0;
  std::uint8_t nPriceAdjust = 0;

  TFields Fields() const {
    return TFields()
        .U8(bBreakEven)
        .U8(bTrailing)
        .Double(dBreakTrigger)
        .Double(dBreakOffset)
        .Double(dTrailTrigger)
        .Double(dTrailOffset)
        .Double(dTrailStep)
        .U8(nPriceAdjust);
  }
};

// A rule of one side of a bracket, with its two delta slots as they travel.
struct OcoRule {
  double dQuantityRatio = 1;
  std::uint8_t nOrderType = 0;
  double dFirstDelta = 0;
  double dSecondDelta = 0;
  double dStopOffset = 0;
  std::uint8_t nPriceAdjust = 0;
  std::optional<StopRule> Stop;

  TFields Fields() const {
    TFields fields = TFields()
                         .Double(dQuantityRatio)
                         .U8(nOrderType)
                         .Double(dFirstDelta)
                         .Double(dSecondDelta)
                         .Double(dStopOffset)
                         .U8(nPriceAdjust)
                         .U8(Stop.has_value());
    if (Stop) fields.Append(Stop->Fields());
    return fields;
  }
};

// An OCO definition, inside a request or a message.
struct OcoDefinition {
  std::int64_t nStrategyID = 4;
  std::string strName = "oco";
  bool bGain = false;
  bool bLoss = false;
  bool bCloseAtHour = false;
  double dtHour = 0;
  bool bIntraday = false;
  std::vector<OcoRule> lstGain;
  std::vector<OcoRule> lstLoss;

  TFields Fields() const {
    TFields fields =
        TFields().I64(nStrategyID).Text8(strName).U8(bGain).U8(bLoss).U8(bCloseAtHour).Double(dtHour).U8(bIntraday);
    for (const std::vector<OcoRule>* rules : {&lstGain, &lstLoss}) {
      fields.I32(static_cast<std::int32_t>(rules->size()));
      for (const OcoRule& rule : *rules) fields.Append(rule.Fields());
    }
    return fields;
  }
};

// A bracket around an open position, as the server reports it.
struct PositionStrategy {
  AccountKey Account{.strSubAccount = ""};
  std::string strTicker = "WIN";
  std::uint8_t nExchange = 'F';
  std::int64_t nMessageID = 7;
  std::int32_t nStrategyType = 1002;
  OcoDefinition Definition;

  TFields Body() const {
    return Account.Fields()
        .Text8(strTicker)
        .U8(nExchange)
        .I64(nMessageID)
        .I32(nStrategyType)
        .Append(Definition.Fields());
  }
};

// One side of an open position.
struct PositionSide {
  std::uint8_t nSide = 1;
  std::int64_t nQuantity = 0;
  double dAveragePrice = 0;
};

// The head of an open position, which a wallet's open position shares.
struct OpenPositionHead {
  std::string strAccount = "A";
  std::string strSubAccount;
  bool bFull = true;
  std::string strTicker = "T";
  std::uint8_t nExchange = 'B';
  std::optional<PositionSide> Intraday;
  std::optional<PositionSide> Consolidated;
  std::optional<PositionSide> Yesterday;
  std::uint8_t nPriceStatus = 0;
  std::uint8_t nQuantityStatus = 0;

  TFields Fields() const {
    TFields fields = TFields()
                         .Text8(strAccount)
                         .Text8(strSubAccount)
                         .U8(bFull)
                         .Text8(strTicker)
                         .U8(nExchange)
                         .U8(Intraday.has_value())
                         .U8(Consolidated.has_value())
                         .U8(Yesterday.has_value())
                         .U8(nPriceStatus)
                         .U8(nQuantityStatus);
    for (const std::optional<PositionSide>* side : {&Intraday, &Consolidated, &Yesterday}) {
      if (*side) fields.U8((*side)->nSide).I64((*side)->nQuantity).Double((*side)->dAveragePrice);
    }
    return fields;
  }
};

struct OpenPosition {
  OpenPositionHead Head;
  double dtPosition = 0;  // yesterday's
  std::int64_t nOpenToSell = 0;
  std::int64_t nOpenToBuy = 0;
  bool bCollateral = false;
  std::int64_t nLastEventID = 6;

  TFields Body() const {
    return Head.Fields()
        .Double(dtPosition)
        .I64(nOpenToSell)
        .I64(nOpenToBuy)
        .U8(bCollateral)
        .Zeros(4)  // reserved
        .I64(nLastEventID);
  }
};

// The day's totals of a position, without the fields that newer servers add.
struct DailyPosition {
  std::string strAccount = "A";
  std::string strSubAccount;
  bool bFull = true;
  std::string strTicker = "T";
  std::uint8_t nExchange = 'B';
  std::int64_t nBoughtToday = 0;
  std::int64_t nSoldToday = 0;
  double dAverageBuy = 0;
  double dAverageSell = 0;
  std::uint8_t nPriceStatus = 0;
  std::uint8_t nQuantityStatus = 0;
  std::int64_t nConsolidatedBuy = 0;
  std::int64_t nConsolidatedSell = 0;
  double dConsolidatedBuyAverage = 0;
  double dConsolidatedSellAverage = 0;

  TFields Body() const {
    return TFields()
        .Text8(strAccount)
        .Text8(strSubAccount)
        .U8(bFull)
        .Text8(strTicker)
        .U8(nExchange)
        .I64(nBoughtToday)
        .I64(nSoldToday)
        .Double(dAverageBuy)
        .Double(dAverageSell)
        .U8(nPriceStatus)
        .U8(nQuantityStatus)
        .I64(nConsolidatedBuy)
        .I64(nConsolidatedSell)
        .Double(dConsolidatedBuyAverage)
        .Double(dConsolidatedSellAverage);
  }
};

// A broker's description, without the fields that newer servers add.
struct BrokerInfo {
  std::string strName = "N";
  std::string strFullName;
  std::int32_t nAgentID = 3;
  std::uint8_t nAccessType = 2;
  bool bOcoSupport = true;
  bool bAssumeControl = false;
  bool bRealTimeBalance = false;

  TFields Body() const {
    return TFields()
        .U16BigEndian(static_cast<std::uint16_t>(strName.size()))
        .Raw(strName)
        .U16BigEndian(static_cast<std::uint16_t>(strFullName.size()))
        .Raw(strFullName)
        .I32(nAgentID)
        .U8(nAccessType)
        .U8(bOcoSupport)
        .U8(bAssumeControl)
        .U8(bRealTimeBalance);
  }
};

// A permission group of a broker, without the fields that newer servers add.
struct BrokerPermission {
  std::uint8_t nGroup = 1;
  bool bEditStop = true;
  std::vector<std::int32_t> lstStrategyTypes = {1002};
  std::vector<std::uint8_t> lstValidities = {6};
  std::vector<std::uint8_t> lstOrderTypes = {1, 2};
  bool bIceberg = false;
  bool bEnabled = true;
  bool bFinancial = false;

  TFields Body() const {
    TFields body = TFields().U8(nGroup).U8(bEditStop).U8(static_cast<std::uint8_t>(lstStrategyTypes.size()));
    for (const std::int32_t type : lstStrategyTypes) body.I32(type);
    body.U8(static_cast<std::uint8_t>(lstValidities.size()));
    for (const std::uint8_t validity : lstValidities) body.U8(validity);
    body.U8(static_cast<std::uint8_t>(lstOrderTypes.size()));
    for (const std::uint8_t type : lstOrderTypes) body.U8(type);
    return body.U8(bIceberg).U8(bEnabled).U8(bFinancial);
  }
};

// What a new order and a change have in common after the asset, on the wire.
struct OrderTerms {
  double dPrice = 10.03125;
  std::optional<std::int64_t> nScaledPrice;  // the price in ten-thousandths, as brokers below version 3 take it
  std::int64_t nQuantity = 100;
  std::uint8_t nValidity = 0;
  double dtValidity = 0;
  std::uint8_t nOrderType = 2;  // limit
  std::uint8_t nSide = 1;       // buy
  std::uint8_t nStopType = 200;
  double dStopPrice = 9;
  double dStopLossPrice = 0;
  double dLossPrice = 0;
  double dStopGainPrice = 0;
  double dGainPrice = 0;

  TFields Fields() const {
    TFields fields;
    nScaledPrice ? fields.I64(*nScaledPrice) : fields.Double(dPrice);
    return fields.I64(nQuantity)
        .U8(nValidity)
        .Double(dtValidity)
        .U8(nOrderType)
        .U8(nSide)
        .U8(nStopType)
        .Double(dStopPrice)
        .Double(dStopLossPrice)
        .Double(dLossPrice)
        .Double(dStopGainPrice)
        .Double(dGainPrice);
  }
};

// A day-trade limit order to buy 100 PETR4 at 10.03125, as it must reach the broker.
struct NewOrderRequest {
  std::int64_t nMessageID = 1;
  std::string strAccount = "A";
  std::string strPassword = "pw";
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  OrderTerms Terms;
  std::int32_t nTradeStrategy = 1002;
  std::string strSubAccount = "S";
  std::int64_t nVelmarID = 77;
  std::int64_t nMaxFloor = 0;
  std::uint8_t nOrigin = 99;
  std::uint8_t nClosing = 0;
  bool bFinancial = false;
  std::int32_t nWalletID = 7;
  double dtSchedule = 0;
  std::int32_t nHedgeID = 0;
  std::string strOperator;
  std::string strDesk;
  std::string strMemo = "\xE7\x80";  // "ç€" in the ANSI code page
  std::int64_t nCallID = -1;
  std::string strQuoteID;
  std::string strRoute;
  std::int32_t nBroker = c_nBroker;

  TBytes Bytes() const {
    constexpr double c_dUnused = -1;
    return BrokerRequest(TRequest::NewOrder, nMessageID,
                         TFields()
                             .Text8(strAccount)
                             .Text8(strPassword)
                             .Text8(strTicker)
                             .U8(nExchange)
                             .Append(Terms.Fields())
                             .I32(nTradeStrategy)
                             .Text16(strSubAccount)
                             .I64(nVelmarID)
                             .I64(nMaxFloor)
                             .U8(nOrigin)
                             .U8(nClosing)
                             .Double(c_dUnused)
                             .U8(bFinancial)
                             .I32(nWalletID)
                             .Double(dtSchedule)
                             .I32(nHedgeID)
                             .Text8(strOperator)
                             .Text8(strDesk)
                             .Text8(strMemo)
                             .I64(nCallID)
                             .Zeros(8)  // reserved
                             .Text8(strQuoteID)
                             .Text8(strRoute),
                         nBroker);
  }
};

struct OrderChangeRequest {
  std::int64_t nMessageID = 1;
  std::string strAccount = "A";
  std::string strPassword = "pw";
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  std::string strClOrdID;
  OrderTerms Terms;
  std::int64_t nMaxFloor = 0;
  std::uint8_t nOrigin = 99;
  std::string strOperator;
  std::int32_t nBroker = c_nBroker;

  TBytes Bytes() const {
    return BrokerRequest(TRequest::Change, nMessageID,
                         TFields()
                             .Text8(strAccount)
                             .Text8(strPassword)
                             .Text8(strTicker)
                             .U8(nExchange)
                             .Text8(strClOrdID)
                             .Append(Terms.Fields())
                             .I64(nMaxFloor)
                             .U8(nOrigin)
                             .Text8(strOperator),
                         nBroker);
  }
};

struct CancelRequest {
  std::int64_t nMessageID = 1;
  std::string strAccount = "A";
  std::string strPassword = "pw";
  std::string strClOrdID = "C1";
  std::uint8_t nOrigin = 99;
  std::string strOperator;
  std::int32_t nBroker = c_nBroker;

  TBytes Bytes() const {
    return BrokerRequest(
        TRequest::Cancel, nMessageID,
        TFields().Text8(strAccount).Text8(strPassword).Text8(strClOrdID).U8(nOrigin).Text8(strOperator), nBroker);
  }
};

struct OrderHistoryRequest {
  std::int64_t nMessageID = 1;
  std::string strAccount = "A";
  double dtStart = 100;
  double dtEnd = 101;
  bool bReplay = false;
  std::string strSubAccount;
  bool bHistory = true;
  std::int32_t nBroker = c_nBroker;

  TBytes Bytes() const {
    return BrokerRequest(
        TRequest::OrderHistory, nMessageID,
        TFields().Text8(strAccount).Double(dtStart).Double(dtEnd).U8(bReplay).Text8(strSubAccount).U8(bHistory),
        nBroker);
  }
};

// A request of which the account alone is the body.
template <TRequest type>
struct AccountRequest {
  static constexpr TRequest c_Type = type;
  std::string strAccountID = "A";

  TFields Body() const { return TFields().Text8(strAccountID); }
};

// The count and checksum of an account's orders, or of its trades.
using OrderChecksumRequest = AccountRequest<TRequest::OrderChecksum>;
using TradeChecksumRequest = AccountRequest<TRequest::TradeChecksum>;

// All positions of the broker; three reserved zero bytes end it.
struct SubscribePositionsRequest {
  static constexpr TRequest c_Type = TRequest::SubscribePositions;
  bool bSubscribed = false;
  std::uint8_t aptPrice = 0;  // TAvgPriceType

  TFields Body() const { return TFields().U8(bSubscribed).U8(aptPrice).Zeros(3); }
};

// The server's answer to a login: the result, a text for the user, the brokers the login may use and, when the
// message holds them, the copy-trade instances it may follow.
struct AuthResult {
  std::uint8_t nResult = 0;
  std::string strMessage;
  std::vector<std::int32_t> lstBrokers;
  std::optional<std::vector<std::int64_t>> lstCopyInstances;

  TBytes Bytes() const {
    auto fields = TFields().U8(nResult).Text16(strMessage).U16(static_cast<std::uint16_t>(lstBrokers.size()));
    for (const auto nBroker : lstBrokers) fields.I32(nBroker);
    if (lstCopyInstances) {
      fields.U16(static_cast<std::uint16_t>(lstCopyInstances->size()));
      for (const auto nInstance : *lstCopyInstances) fields.I64(nInstance);
    }
    return Frame(TFromServer::AuthResult, fields);
  }
};

// The client's login: the format, the library's version, the language, the routing service, the hard-login flag and
// the login type, then the texts (the login and its password or token, or a single-sign-on token alone), the platform
// and the process id.
struct Login {
  std::uint8_t nLoginType = 0;
  std::vector<std::string> lstTexts = {"ana@x.com", "pw"};
  std::uint32_t nProcessID = 0;
  bool bHardLogin = false;
  std::uint8_t nPlatform = 0;
  TBytes Version = sandbox::FromHex("01 00 00 01");  // the library's version, four bytes
  std::uint8_t nLanguage = 1;

  TBytes Bytes() const {
    constexpr std::uint8_t c_nFormat = 42;
    constexpr std::uint8_t c_nRoutingService = 19;
    auto fields =
        TFields().U8(c_nFormat).Raw(Version).U8(nLanguage).U8(c_nRoutingService).U8(bHardLogin).U8(nLoginType);
    for (const auto& text : lstTexts) fields.Text16(text);
    return Frame(TToServer::Login, fields.U8(nPlatform).U32(nProcessID));
  }
};

// The server ends the session: a reserved byte, the result, a text for the user and, when the message holds them,
// the action type and the message type.
struct HardLogout {
  std::uint8_t nResult = 6;
  std::string strMessage = "bye";
  std::optional<std::uint8_t> nActionType;
  std::optional<std::uint8_t> nMessageType;

  TBytes Bytes() const {
    auto fields = TFields().U8(0).U8(nResult).Text16(strMessage);
    if (nActionType) fields.U8(*nActionType);
    if (nMessageType) fields.U8(*nMessageType);
    return Frame(TFromServer::HardLogout, fields);
  }
};

// The broker's answer to its login: the result and, when the message holds it, the kind of login.
struct LoginResult {
  std::uint8_t nResult = 1;
  std::optional<std::uint8_t> nLoginKind;

  TBytes Bytes() const {
    auto fields = TFields().U8(nResult);
    if (nLoginKind) fields.U8(*nLoginKind);
    return BrokerMessage(TBrokerMessage::LoginResult, fields);
  }
};

// An account of the broker, alone or as one of a list whose last one says so, and, when the message goes on, its
// user type, currency, exchanges and the two types of the account.
struct BrokerAccount {
  std::string strAccount = "A";
  std::string strHolder = "Ana";
  bool bValid = true;
  bool bList = false;
  bool bLast = false;
  struct TDetails {
    std::uint8_t nUserType = 0;
    std::uint8_t nCurrency = 0;
    std::vector<std::uint8_t> lstExchanges;
    std::uint8_t nAccountType = 0;
    std::uint8_t nOperationType = 0;
  };
  std::optional<TDetails> Details;

  TFields Body() const {
    auto fields = TFields().Text8(strAccount).Text8(strHolder).U8(bValid).U8(bList).U8(bLast);
    if (Details) {
      fields.U8(Details->nUserType).U8(Details->nCurrency).U8(static_cast<std::uint8_t>(Details->lstExchanges.size()));
      for (const auto nExchange : Details->lstExchanges) fields.U8(nExchange);
      fields.U8(Details->nAccountType).U8(Details->nOperationType);
    }
    return fields;
  }
};

// An account as a list of accounts packs it, behind its length, with bytes after it that are not read.
struct ListedAccount {
  std::string strAccount = "A";
  std::string strHolder = "Jo\xE3o";
  bool bValid = true;
  std::uint8_t nUserType = 2;
  std::size_t nUnread = 3;

  TFields Fields() const {
    const TFields entry = TFields().Text8(strAccount).Text8(strHolder).U8(bValid).U8(nUserType).Zeros(nUnread);
    return TFields().I32(static_cast<std::int32_t>(entry.Size())).Append(entry);
  }
};

// A part of a list of accounts that share currency, exchanges and type, with a byte in its header that is not read;
// the accounts come as the inflated block in Accounts.
struct AccountListPart {
  std::uint8_t nCurrency = 2;
  std::vector<std::uint8_t> lstExchanges = {'B', 'F'};
  std::uint8_t nAccountType = 3;
  std::uint8_t nUnread = 0xEE;
  TFields Accounts;
  bool bLast = true;

  TFields Body() const {
    TFields header = TFields().U8(nCurrency).U8(static_cast<std::uint8_t>(lstExchanges.size()));
    for (const auto nExchange : lstExchanges) header.U8(nExchange);
    header.U8(nAccountType).U8(nUnread);
    return TFields().I32(static_cast<std::int32_t>(header.Size())).Append(header).Append(Accounts).U8(bLast);
  }
};

// An operator and the accounts it may use, as the whole list rather than a change.
struct OperatorAccounts {
  std::string strLogin = "op";
  std::vector<std::string> lstAccounts = {"A"};
  bool bFullList = true;
  bool bLast = true;

  TFields Body() const {
    auto fields = TFields().Text8(strLogin).I32(static_cast<std::int32_t>(lstAccounts.size()));
    for (const auto& account : lstAccounts) fields.Text8(account);
    return fields.U8(bFullList).U8(bLast);
  }
};

// A trade of an account's trade history, as it lies in the inflated block: a buy of 100 PETR4 at 30.50.
struct HistoryTrade {
  std::string strClOrdID = "C1";
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  std::uint8_t nSide = 1;
  double dtDate = 45'000.5;
  std::int64_t nQuantity = 100;
  double dPrice = 30.5;
  std::int64_t nWalletID = 4;

  TFields Fields() const {
    return TFields()
        .Text8(strClOrdID)
        .Text8(strTicker)
        .U8(nExchange)
        .U8(nSide)
        .Double(dtDate)
        .I64(nQuantity)
        .Double(dPrice)
        .I64(nWalletID);
  }
};

// A part of an account's trades: the block that holds them (their inflated size, their count, then the zlib bytes
// behind a 16-bit size), which the test packs, and whether it is the last part.
struct TradeHistoryPart {
  std::string strAccount = "A";
  TFields Trades;
  bool bLast = true;

  TFields Body() const { return TFields().Text8(strAccount).Append(Trades).U8(bLast); }
};

// The count and checksum of an account's trades, behind four reserved bytes.
struct TradeCountAndChecksum {
  std::string strAccount = "A";
  std::int32_t nReserved = 0;
  std::int32_t nCount = 0;
  std::int32_t nChecksum = 0;

  TFields Body() const { return TFields().Text8(strAccount).I32(nReserved).I32(nCount).I32(nChecksum); }
};

// A broker's quote: 100 PETR4 offered at 10.
struct QuoteResponse {
  std::string strAccount = "A";
  std::string strQuoteRequestID = "R";
  std::string strQuoteID = "Q";
  std::string strSymbol = "PETR4";
  double dOfferPrice = 10;
  std::int64_t nOfferSize = 100;
  std::uint8_t nExecType = 1;
  std::uint8_t nStatus = 2;
  std::int64_t nRequestID = 7;

  TFields Body() const {
    return TFields()
        .Text8(strAccount)
        .Text8(strQuoteRequestID)
        .Text8(strQuoteID)
        .Text8(strSymbol)
        .Double(dOfferPrice)
        .I64(nOfferSize)
        .U8(nExecType)
        .U8(nStatus)
        .I64(nRequestID);
  }
};

// A part of the list of the assets easy to borrow.
struct EasyToBorrowAssets {
  std::vector<std::string> lstTickers = {"PETR4"};
  bool bLast = true;

  TFields Body() const {
    auto fields = TFields().I32(static_cast<std::int32_t>(lstTickers.size()));
    for (const auto& ticker : lstTickers) fields.Text8(ticker);
    return fields.U8(bLast);
  }
};

// The back office's wallets of the user, their numbers between commas.
struct BackOfficeWallets {
  std::int64_t nMessageID = 9;
  std::string strWallets;

  TFields Body() const { return TFields().I64(nMessageID).Text16(strWallets); }
};

// A part of the list of the broker's order routes, at the only version that is read.
struct OrderRoutes {
  std::int32_t nVersion = 1;
  std::vector<std::string> lstNames = {"R1"};
  bool bLast = true;
  bool bRouteFlag = false;

  TFields Body() const {
    auto fields = TFields().I32(nVersion).I32(static_cast<std::int32_t>(lstNames.size()));
    for (const auto& name : lstNames) fields.Text8(name);
    return fields.U8(bLast).U8(bRouteFlag);
  }
};

// An asset prefix of a sub-account plan: 5 of WIN, enabled.
struct SubAccountPrefix {
  std::string strAccount = "A";
  std::int32_t nPlanID = 1;
  std::string strPrefix = "WIN";
  std::uint8_t nExchange = 'F';
  std::int64_t nQuantity = 5;
  bool bEnabled = true;

  TFields Body() const {
    return TFields().Text8(strAccount).I32(nPlanID).Text8(strPrefix).U8(nExchange).I64(nQuantity).U8(bEnabled);
  }
};

// The risk of one asset under a plan.
struct SubAccountAssetRisk {
  std::string strAccount = "A";
  std::int32_t nProfileID = 1;
  std::uint8_t nAssetClass = 1;
  std::string strAsset = "BTC";
  bool bEnabled = true;
  std::uint8_t nPermission = 1;
  double dtLastUpdate = 0;

  TFields Body() const {
    return TFields()
        .Text8(strAccount)
        .I32(nProfileID)
        .U8(nAssetClass)
        .Text8(strAsset)
        .U8(bEnabled)
        .U8(nPermission)
        .Double(dtLastUpdate);
  }
};

// An asset that a plan allows, and a part of the list of them behind four reserved bytes.
struct PlanAsset {
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
};
struct PlanAssetList {
  std::string strAccount = "A";
  std::int32_t nProfileID = 1;
  std::vector<PlanAsset> lstAssets = {PlanAsset{}};
  bool bLast = true;

  TFields Body() const {
    auto fields = TFields().Zeros(4).Text8(strAccount).I32(nProfileID).I32(static_cast<std::int32_t>(lstAssets.size()));
    for (const auto& asset : lstAssets) fields.Text8(asset.strTicker).U8(asset.nExchange);
    return fields.U8(bLast);
  }
};

// A group of sub-accounts, or a part of one, in a list.
struct SubAccountGroup {
  std::int32_t nGroupID = 4;
  std::string strAccount = "A";
  std::string strSubAccount;
  std::string strName;  // behind a big-endian length
  std::vector<std::string> lstMembers;
  bool bValid = true;
  bool bList = true;
  bool bLast = true;

  TFields Body() const {
    auto fields = TFields()
                      .I32(nGroupID)
                      .Text8(strAccount)
                      .Text8(strSubAccount)
                      .U16BigEndian(static_cast<std::uint16_t>(strName.size()))
                      .Raw(strName)
                      .I32(static_cast<std::int32_t>(lstMembers.size()));
    for (const auto& member : lstMembers) fields.Text8(member);
    return fields.U8(bValid).U8(bList).U8(bLast);
  }
};

// The start or the end of a history of the broker's risk rules.
struct RiskHistory {
  std::int64_t nMessageID = 0;
  std::int32_t nGroups = 0;
  std::int32_t nAccounts = 0;
  bool bEnded = true;

  TFields Body() const { return TFields().I64(nMessageID).I32(nGroups).I32(nAccounts).U8(bEnded); }
};

// The margin state that follows a risk account's rules; the default update kind, 2, is a failed zeroing, whose
// threshold fields are not read.
struct RiskMarginUpdate {
  std::uint8_t tmUpdate = 2;  // TTypeMargem
  double dtLastUpdate = 1;
  double dThreshold = 5;
  double dtLastUpdateThreshold = 6;

  TFields Fields() const {
    return TFields().U8(tmUpdate).Double(dtLastUpdate).Double(dThreshold).Double(dtLastUpdateThreshold);
  }
};

// What a risk account's message may end with.
struct RiskAccountBonds {
  std::int32_t nBondsRatio = 4;
  bool bRendaFixa = true;
};

// The broker's risk rules of an account as its message and its edit both carry them, disabled and without limits.
// The message writes the two ratios in four bytes, the edit in eight.
struct RiskAccountLimits {
  std::string strAccount = "A";
  std::int32_t nGroupID = 2;
  bool bEnabled = false;
  bool bHabilitadoOperarNegativo = false;  // a negative balance may trade
  // Spot and options: capital per order, long and short margin; in ten-thousandths.
  std::int64_t curBovCapitalPerOrder = 0;
  std::int64_t curBovLongCapitalMargin = 0;
  std::int64_t curBovShortCapitalMargin = 0;
  std::int64_t curBovOptionsCapitalPerOrder = 0;
  std::int64_t curBovOptionsLongCapitalMargin = 0;
  std::int64_t curBovOptionsShortCapitalMargin = 0;
  std::int64_t nBalanceLimitRatio = 0;
  std::int64_t nPositionLimitRatio = 0;
  std::int64_t curMarginBMF = 0;  // the futures margin, in ten-thousandths

  TFields Fields(bool bWideRatios) const {
    TFields fields = TFields()
                         .Text8(strAccount)
                         .I32(nGroupID)
                         .U8(bEnabled)
                         .U8(bHabilitadoOperarNegativo)
                         .I64(curBovCapitalPerOrder)
                         .I64(curBovLongCapitalMargin)
                         .I64(curBovShortCapitalMargin)
                         .I64(curBovOptionsCapitalPerOrder)
                         .I64(curBovOptionsLongCapitalMargin)
                         .I64(curBovOptionsShortCapitalMargin);
    if (bWideRatios) {
      fields.I64(nBalanceLimitRatio).I64(nPositionLimitRatio);
    } else {
      fields.I32(static_cast<std::int32_t>(nBalanceLimitRatio)).I32(static_cast<std::int32_t>(nPositionLimitRatio));
    }
    return fields.I64(curMarginBMF);
  }
};

// The broker's risk rules of an account and its margin state.
struct RiskAccount {
  RiskAccountLimits Limits;
  bool bPrefixesFollow = false;
  std::optional<RiskMarginUpdate> Margin = RiskMarginUpdate{};
  std::optional<RiskAccountBonds> Bonds;

  TFields Body() const {
    TFields fields = Limits.Fields(false).U8(bPrefixesFollow);
    if (Margin) fields.Append(Margin->Fields());
    if (Bonds) fields.I32(Bonds->nBondsRatio).U8(Bonds->bRendaFixa);
    return fields;
  }
};

// The broker's risk rules of an asset prefix of an account, and a part of the list of them.
struct RiskPrefix {
  std::string strPrefix = "WIN";
  std::uint8_t nExchange = 'F';
  bool bEnabled = true;
  std::int64_t nPerOrder = 0;
  std::int64_t nLongLimit = 0;
  std::int64_t nShortLimit = 0;
  std::int64_t nMarginRaw = 0;  // in ten-thousandths
};
struct RiskPrefixes {
  std::string strAccount = "A";
  bool bLast = true;
  std::vector<RiskPrefix> lstPrefixes = {RiskPrefix{}};

  TFields Body() const {
    auto fields = TFields().Text8(strAccount).U8(bLast);
    for (const auto& prefix : lstPrefixes) {
      fields.Text8(prefix.strPrefix)
          .U8(prefix.nExchange)
          .U8(prefix.bEnabled)
          .I64(prefix.nPerOrder)
          .I64(prefix.nLongLimit)
          .I64(prefix.nShortLimit)
          .I64(prefix.nMarginRaw);
    }
    return fields;
  }
};

// The zeroing rules of a plan or a risk group.
struct Zeroing {
  bool bZeragemEnabled = true;
  bool bZeragemBMF = false;
  bool bZeragemBovespa = true;
  std::int32_t nZeragemMinutos = 20;

  TFields Fields() const {
    return TFields().U8(bZeragemEnabled).U8(bZeragemBMF).U8(bZeragemBovespa).I32(nZeragemMinutos);
  }
};

// A risk group of the broker with its twelve flags off, without zeroing rules.
struct RiskGroup {
  std::int32_t nGroupID = 2;
  std::string strName = "G";  // Latin-1
  bool bValid = false;
  bool bEnabled = false;
  bool bHabilitadoBov = false;
  bool bHabilitadoBMF = false;
  bool bVendaDescoberto = false;
  bool bHabilitadoOpc = false;
  bool bHabilitadoFrac = false;
  bool bHabilitadoTermo = false;
  bool bHabilitadoIndices = false;
  bool bVendaDescobertoOpc = false;
  bool bHabilitadoETF = false;
  bool bHabilitadoOpcBMF = false;
  std::optional<Zeroing> ZeroingRules;
  std::optional<bool> bRendaFixa;

  TFields Body() const {
    TFields fields = TFields()
                         .I32(nGroupID)
                         .Text16(strName)
                         .U8(bValid)
                         .U8(bEnabled)
                         .U8(bHabilitadoBov)
                         .U8(bHabilitadoBMF)
                         .U8(bVendaDescoberto)
                         .U8(bHabilitadoOpc)
                         .U8(bHabilitadoFrac)
                         .U8(bHabilitadoTermo)
                         .U8(bHabilitadoIndices)
                         .U8(bVendaDescobertoOpc)
                         .U8(bHabilitadoETF)
                         .U8(bHabilitadoOpcBMF);
    if (ZeroingRules) fields.Append(ZeroingRules->Fields());
    if (bRendaFixa) fields.U8(*bRendaFixa);
    return fields;
  }
};

// A trade of a closed operation: trade 1, a buy of 2 WIN at 5, executed at 44,000 without commission.
struct OperationTrade {
  std::int32_t nTradeID = 1;
  std::string strClOrdID = "C";
  std::string strTicker = "WIN";
  std::int64_t nQuantity = 2;
  double dPrice = 5;
  std::uint8_t nPriceStatus = 1;
  std::uint8_t nPriceOrigin = 2;
  double dtExecuted = 44'000;
  double dCommission = 0;

  TFields Fields() const {
    return TFields()
        .I32(nTradeID)
        .Text8(strClOrdID)
        .Text8(strTicker)
        .I64(nQuantity)
        .Double(dPrice)
        .U8(nPriceStatus)
        .U8(nPriceOrigin)
        .Double(dtExecuted)
        .Double(dCommission);
  }
};

// A record of a closed operation, or of a part of its trades: operation 8 on WIN at the futures exchange, opened at
// 44,000 and closed a day later, 2 bought at 5 and 2 sold at 6, with one trade. An exchange of 0 is none.
struct ClosedOperation {
  bool bLastPart = true;
  std::string strTicker = "WIN";
  std::uint8_t nExchange = 'F';
  std::int64_t nOperationID = 8;
  double dtOpen = 44'000;
  double dtClose = 44'001;
  std::uint8_t nSide = 1;
  std::int64_t nBought = 2;
  std::int64_t nSold = 2;
  double dBuyPrice = 5;
  double dSellPrice = 6;
  double dBrokerage = 0;
  std::optional<std::string> strSubAccount;  // only where the message says that its records carry one
  std::vector<OperationTrade> lstTrades = {OperationTrade{}};

  TFields Fields() const {
    TFields fields = TFields()
                         .U8(bLastPart)
                         .Text8(strTicker)
                         .U8(nExchange)
                         .I64(nOperationID)
                         .Double(dtOpen)
                         .Double(dtClose)
                         .U8(nSide)
                         .I64(nBought)
                         .I64(nSold)
                         .Double(dBuyPrice)
                         .Double(dSellPrice)
                         .Double(dBrokerage)
                         .Zeros(4);  // reserved
    if (strSubAccount) fields.Text8(*strSubAccount);
    fields.I32(static_cast<std::int32_t>(lstTrades.size()));
    for (const OperationTrade& trade : lstTrades) fields.Append(trade.Fields());
    return fields;
  }
};

// A part of the closed operations of a period, answering message 7 for account A: the count of its records, whether
// they carry their sub-accounts, and the zlib bytes that hold them, which the test packs.
struct OperationHistoryPart {
  std::int64_t nMessageID = 7;
  std::string strAccount = "A";
  std::string strSubAccount;
  std::int32_t nRecords = 1;
  bool bWithSubAccounts = false;
  TBytes Block;

  TFields Body() const {
    return TFields()
        .I64(nMessageID)
        .Text8(strAccount)
        .Text8(strSubAccount)
        .I32(nRecords)
        .U8(bWithSubAccounts)
        .I32(static_cast<std::int32_t>(Block.size()))
        .Raw(Block);
  }
};

// A change of today's closed operations of account A: a reserved byte, whether the operation is whole, and one record
// without its sub-account.
struct OperationUpdate {
  std::string strAccount = "A";
  std::string strSubAccount;
  std::uint8_t nReserved = 0xEE;
  bool bFull = true;
  ClosedOperation Record;

  TFields Body() const {
    return TFields().Text8(strAccount).Text8(strSubAccount).U8(nReserved).U8(bFull).Append(Record.Fields());
  }
};

// The closed operations of an account, or of one of its sub-accounts, are no longer good.
struct OperationsInvalidated {
  std::string strAccount = "A";
  std::string strSubAccount = "S";

  TFields Body() const { return TFields().Text8(strAccount).Text8(strSubAccount); }
};

// What the answers about an asset's configuration start with: a reserved int32, then message 5 of account A refused
// as blocked by risk (24), with its text, for WDO at the futures exchange.
struct AssetConfigAnswer {
  std::int32_t nReserved = 99;
  std::string strAccount = "A";
  std::int64_t nMessageID = 5;
  std::uint8_t nResult = 24;
  std::string strText = "n\xE3o";
  std::uint8_t nExchange = 'F';
  std::string strTicker = "WDO";

  TFields Fields() const {
    return TFields()
        .I32(nReserved)
        .Text8(strAccount)
        .I64(nMessageID)
        .U8(nResult)
        .Text8(strText)
        .U8(nExchange)
        .Text8(strTicker);
  }
};

// The result of a change of position mode: hedge (1).
struct PositionModeResult {
  AssetConfigAnswer Head;
  std::uint8_t nPositionMode = 1;

  TFields Body() const { return Head.Fields().U8(nPositionMode); }
};

// The position and margin configuration of an account for an asset: both margins (2) allowed, hedge positions (1)
// allowed, both position modes (2) set, an isolated margin (0), and its buy and sell leverages.
struct AccountConfigResult {
  AssetConfigAnswer Head;
  std::uint8_t nMarginsAllowed = 2;
  std::uint8_t nPositionsAllowed = 1;
  std::uint8_t nPositionMode = 2;
  std::uint8_t nMargin = 0;
  double dBuyLeverage = 2.5;
  double dSellLeverage = 3.5;

  TFields Body() const {
    return Head.Fields()
        .U8(nMarginsAllowed)
        .U8(nPositionsAllowed)
        .U8(nPositionMode)
        .U8(nMargin)
        .Double(dBuyLeverage)
        .Double(dSellLeverage);
  }
};

// The checksum of an account's orders, of one of its sub-accounts, and the count of the orders where it has one.
struct OrderChecksum {
  std::string strAccount = "A";
  std::int32_t nChecksum = 0x5A5A;
  std::string strSubAccount;
  std::optional<std::int32_t> nOrderCount;

  TFields Body() const {
    TFields fields = TFields().Text8(strAccount).I32(nChecksum).Text8(strSubAccount);
    if (nOrderCount) fields.I32(*nOrderCount);
    return fields;
  }
};

}  // namespace velmar::test::krovan
