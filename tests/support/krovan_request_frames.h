// The requests to a broker that edit sub-accounts, plans, risk rules and brackets, and the order requests beside the
// new order, by name, for tests to check what a client must send. Each record holds its fields as they travel: texts
// already in the ANSI code page, currency amounts in ten-thousandths, and enumerations as their bytes, named in a
// comment. Fields are named as the library's request records name them. Bytes(nID) gives the whole request with
// that message id; the numbers are written from the protocol, as in krovan_frames.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "model/routing/simulator_records.h"
#include "support/krovan_frames.h"
#include "support/krovan_rules_frames.h"

namespace velmar::test::krovan {

// Each request record gives its type and its body; this lays out the whole request, to the broker or to the server's
// risk service as its type says.
template <class TRecord>
TBytes RequestBytes(const TRecord& request, std::int64_t nID) {
  if constexpr (std::is_same_v<decltype(TRecord::c_Type), const TRiskRequest>) {
    return RiskServiceRequest(TRecord::c_Type, nID, request.Body());
  } else {
    return BrokerRequest(TRecord::c_Type, nID, request.Body());
  }
}

// A request whose body is one record as a message lays it out, behind that many reserved bytes.
template <TRequest type, class TRecord, std::size_t nReserved = 0>
struct RecordRequest {
  static constexpr TRequest c_Type = type;
  TRecord Record;

  TFields Body() const { return TFields().Zeros(nReserved).Append(Record.Fields()); }
};

// --- Sub-accounts and their plans ------------------------------------------------------------------------------------

// The rules of an asset class under a plan, and the result limits of a plan, as the plan's message lays them out.
using SubAccountAssetClassRequest = RecordRequest<TRequest::SubAccountAssetClass, SubAccountAssetClass, 1>;
using SubAccountPnlBlockRequest = RecordRequest<TRequest::SubAccountPnlBlock, SubAccountPnlBlock, 1>;

// The risk of one asset under a plan, behind a reserved byte.
struct SubAccountAssetRiskRequest {
  static constexpr TRequest c_Type = TRequest::SubAccountAssetRisk;
  std::string strAccountID = "A";
  std::int32_t nProfileID = 0;
  std::uint8_t acAssetClass = 0;  // TAssetClass
  std::string strAssetName;
  bool bEnabled = false;
  bool bDelete = false;
  std::uint8_t rpRiskPermission = 0;  // TAssetRiskPermissions

  TFields Body() const {
    return TFields()
        .Zeros(1)
        .Text8(strAccountID)
        .I32(nProfileID)
        .U8(acAssetClass)
        .Text8(strAssetName)
        .U8(bEnabled)
        .U8(bDelete)
        .U8(rpRiskPermission);
  }
};

// An asset that a plan allows.
struct AllowedAsset {
  std::string strTicker;
  std::uint8_t nBolsa = 'B';
  bool bEnabled = false;
};

// The assets that a plan allows, at the only layout there is.
struct PlanAssetListRequest {
  static constexpr TRequest c_Type = TRequest::PlanAssetList;
  static constexpr std::int32_t c_nLayout = 1;
  std::string strAccountID = "A";
  std::int32_t nProfileID = 0;
  std::vector<AllowedAsset> lstAssetsAllowed;

  TFields Body() const {
    TFields fields = TFields().I32(c_nLayout).Text8(strAccountID).I32(nProfileID);
    fields.I32(static_cast<std::int32_t>(lstAssetsAllowed.size()));
    for (const AllowedAsset& asset : lstAssetsAllowed) {
      fields.Text8(asset.strTicker).U8(asset.nBolsa).U8(asset.bEnabled);
    }
    return fields;
  }
};

// A new or edited plan: its limits, the interest-rate position, the zeroing, the blocks, then the operational limit.
struct PlanDescRequest {
  static constexpr TRequest c_Type = TRequest::PlanDesc;
  std::string strAccountID = "A";
  std::string strNome;
  PlanLimits Limits;
  std::int32_t nPosicaoMaximaDIBMF = 0;
  Zeroing ZeroingRules;
  PlanBlocks Blocks;
  std::int64_t nOperationalLimit = 0;  // in ten-thousandths
  bool bAllowedAllAssets = false;

  TFields Body() const {
    TFields fields = TFields().Text8(strAccountID);
    return Text16BigEndian(fields, strNome)
        .Append(Limits.Fields())
        .I32(nPosicaoMaximaDIBMF)
        .Append(ZeroingRules.Fields())
        .Append(Blocks.Fields())
        .I64(nOperationalLimit)
        .U8(bAllowedAllAssets);
  }
};

// The sub-accounts of an account.
using SubAccountsRequest = AccountRequest<TRequest::SubAccounts>;

// A new or edited sub-account, as the list of sub-accounts lays it out.
using SubAccountDescRequest = RecordRequest<TRequest::SubAccountDesc, SubAccountInfo>;

struct SubAccountLimitResetRequest {
  static constexpr TRequest c_Type = TRequest::SubAccountLimitReset;
  AccountKey Account;
  std::uint8_t ResetType = 0;  // TResetType

  TFields Body() const { return Account.Fields().U8(ResetType); }
};

// An asset prefix of a plan; the broker id goes again as its low 16 bits, and a reserved byte ends it.
struct PlanPrefixRequest {
  static constexpr TRequest c_Type = TRequest::PlanPrefix;
  std::int32_t nPlanoID = 0;
  std::uint16_t nBrokerID = c_nBroker;
  std::string strAccountID = "A";
  std::uint8_t nBolsa = 'B';
  std::string strPrefix;
  bool bHabilitado = false;
  std::int64_t nQtd = 0;
  bool bValid = false;

  TFields Body() const {
    return TFields()
        .I32(nPlanoID)
        .U16(nBrokerID)
        .Text8(strAccountID)
        .U8(nBolsa)
        .Text8(strPrefix)
        .U8(bHabilitado)
        .I64(nQtd)
        .U8(bValid)
        .Zeros(1);
  }
};

struct SubAccountGroupDescRequest {
  static constexpr TRequest c_Type = TRequest::SubAccountGroupDesc;
  AccountKey Account;
  std::string strName;
  std::int32_t nSubAccountGroupID = 0;
  bool bValid = false;

  TFields Body() const {
    TFields fields = Account.Fields();
    return Text16BigEndian(fields, strName).I32(nSubAccountGroupID).U8(bValid);
  }
};

// A sub-account put into a group (valid), or taken out.
struct SubAccountGroupInsertionRequest {
  static constexpr TRequest c_Type = TRequest::SubAccountGroupInsertion;
  AccountKey Account;
  std::int32_t nSubAccountGroupID = 0;
  bool bValid = false;

  TFields Body() const { return Account.Fields().I32(nSubAccountGroupID).U8(bValid); }
};

struct AccountBlockRequest {
  static constexpr TRequest c_Type = TRequest::SubAccountPropEdit;
  std::string strAccountID = "A";
  bool bBlocked = false;

  TFields Body() const { return TFields().Text8(strAccountID).U8(bBlocked); }
};

// The three brokerage edits, laid out as the brokerage messages lay them out.
struct SubAccountBrokerageRequest {
  static constexpr TRequest c_Type = TRequest::SubAccountBrokerage;
  SubAccountBrokerage Brokerage;

  TFields Body() const { return Brokerage.Body(); }
};

struct SubAccountBrokeragePrefixRequest {
  static constexpr TRequest c_Type = TRequest::SubAccountBrokeragePrefix;
  std::string strAccountID = "A";
  BrokeragePrefixRule Rule;

  TFields Body() const { return TFields().Text8(strAccountID).Append(Rule.Fields()); }
};

using SubAccountCriptoBrokerageRequest = RecordRequest<TRequest::SubAccountCriptoBrokerage, SubAccountCriptoBrokerage>;

struct ChangeAccountNameRequest {
  static constexpr TRequest c_Type = TRequest::ChangeAccountName;
  AccountKey Account;
  std::string strAccountName;

  TFields Body() const { return Account.WideFields().Text16(strAccountName); }
};

// --- The broker's risk rules ---------------------------------------------------------------------------------------

struct RiskAllocationRequest {
  static constexpr TRequest c_Type = TRequest::RiskAllocation;
  std::string strAccountID = "A";
  bool bAllocation = false;

  TFields Body() const { return TFields().Text8(strAccountID).U8(bAllocation); }
};

struct RiskLimitsSubscribeRequest {
  static constexpr TRequest c_Type = TRequest::RiskLimitsSubscribe;
  std::string strAccountID = "A";
  bool bSubscribe = false;

  TFields Body() const { return TFields().Text8(strAccountID).U8(bSubscribe); }
};

// The risk rules of an account, laid out as the broker's risk account message lays them out behind the routing
// password, with the ratios in eight bytes; the bonds ratio and the fixed-income flag end it.
struct RiskAccountEditRequest {
  static constexpr TRequest c_Type = TRequest::RiskAccountEdit;
  std::string strPassword = "pw";
  RiskAccountLimits Limits;
  std::int32_t nBondsRatio = 0;
  bool bRendaFixa = false;

  TFields Body() const {
    return TFields().Text8(strPassword).Append(Limits.Fields(true)).I32(nBondsRatio).U8(bRendaFixa);
  }
};

struct RiskPrefixEditRequest {
  static constexpr TRequest c_Type = TRequest::RiskPrefixEdit;
  std::string strPassword = "pw";
  std::string strAccount = "A";
  std::string strPrefix;
  std::uint8_t nBolsa = 'B';
  bool bValid = false;
  bool bEnabled = false;
  std::int64_t nQtdPerOrder = 0;
  std::int64_t nQtdLongLimit = 0;
  std::int64_t nQtdShortLimit = 0;
  std::int64_t curMargin = 0;
  bool bRendaFixa = false;

  TFields Body() const {
    return TFields()
        .Text8(strPassword)
        .Text8(strAccount)
        .Text8(strPrefix)
        .U8(nBolsa)
        .U8(bValid)
        .U8(bEnabled)
        .I64(nQtdPerOrder)
        .I64(nQtdLongLimit)
        .I64(nQtdShortLimit)
        .I64(curMargin)
        .U8(bRendaFixa);
  }
};

// A risk group, laid out as the broker's risk group message lays it out behind the routing password; the edit always
// carries the zeroing rules and the fixed-income flag.
struct RiskGroupEditRequest {
  static constexpr TRequest c_Type = TRequest::RiskGroupEdit;
  std::string strPassword = "pw";
  RiskGroup Group;

  TFields Body() const { return TFields().Text8(strPassword).Append(Group.Body()); }
};

// The user's own risk rules of a wallet, laid out as the server's message lays them out without its id.
struct RiskRulesCreateRequest {
  static constexpr TRequest c_Type = TRequest::RiskRulesCreate;
  RiskRules Rules;

  TFields Body() const { return Rules.Fields(); }
};

// An action (1: delete) on the user's own risk rules of a wallet, behind a reserved byte.
struct RiskRulesActionRequest {
  static constexpr TRequest c_Type = TRequest::RiskRulesAction;
  AccountKey Account;
  std::int64_t nWalletID = 0;
  std::uint8_t nAction = 0;

  TFields Body() const { return TFields().U8(0).Append(Account.WideFields()).I64(nWalletID).U8(nAction); }
};

// A search of copied strategies, in layout 1 and of inner type 5, its message id cut to 32 bits; with no paid
// filter, broker, asset, instance or kind.
struct StrategySearchRequest {
  std::int32_t nMessageID = 0;
  std::uint8_t nColumnSort = 0;
  bool bAscending = false;
  std::int32_t nIndexStart = 0;
  std::int32_t nCount = 0;
  std::string strQuery;
  std::uint8_t nPaid = 0;
  std::int32_t nBrokerID = 0;
  std::string strTicker;
  std::uint8_t nExchange = 0;
  std::int64_t nCopyInstance = 0;
  std::uint8_t nRequestKind = 0;

  TBytes Bytes() const {
    constexpr std::uint8_t c_nLayout = 1;
    constexpr std::uint8_t c_nSearchQuery = 5;
    return Frame(TToServer::Search, TFields()
                                        .U8(c_nLayout)
                                        .U8(c_nSearchQuery)
                                        .I32(nMessageID)
                                        .U8(nColumnSort)
                                        .U8(bAscending)
                                        .I32(nIndexStart)
                                        .I32(nCount)
                                        .Text16(strQuery)
                                        .U8(nPaid)
                                        .I32(nBrokerID)
                                        .Text8(strTicker)
                                        .U8(nExchange)
                                        .I64(nCopyInstance)
                                        .U8(nRequestKind));
  }
};

// --- The server's risk service --------------------------------------------------------------------------------------

// What opens a request to the risk service: a 0 and the broker or, for a simulator account, a 1, the instance and
// the broker by their low 32 bits, the request id and the account.
struct RiskServiceHead {
  struct TSimulator {
    std::int32_t nInstanceID = 2;
    std::int64_t nRequestId = 3;
    std::string strAccount = "A";
  };
  std::int32_t nBrokerID = c_nBroker;
  std::optional<TSimulator> Simulator;

  TFields Fields() const {
    if (!Simulator) return TFields().I32(0).I32(nBrokerID);
    return TFields()
        .I32(1)
        .I32(Simulator->nInstanceID)
        .I32(nBrokerID)
        .I64(Simulator->nRequestId)
        .Text16(Simulator->strAccount);
  }
};

// The challenge of an account.
struct ChallengeSubscribeRequest {
  static constexpr TRiskRequest c_Type = TRiskRequest::ChallengeSubscribe;
  RiskServiceHead Head;
  std::string strRequestID;  // the message id again, as its decimal text
  std::string strAccount = "A";
  bool bSubscribe = false;

  TFields Body() const { return Head.Fields().Text16(strRequestID).Text16(strAccount).U8(bSubscribe); }
};

// The balance of a simulator account.
struct SimBalanceRequest {
  static constexpr TRiskRequest c_Type = TRiskRequest::SimBalance;
  RiskServiceHead Head{.Simulator = RiskServiceHead::TSimulator{}};
  double dPrice = 0;

  TFields Body() const { return Head.Fields().Double(dPrice); }
};

// The risk rules of a simulator account, as the library's record holds them; the head stands apart, since it sends
// the record's ids cut to their low 32 bits.
struct SimRiskRulesRequest {
  static constexpr TRiskRequest c_Type = TRiskRequest::SimRiskRules;
  RiskServiceHead Head{.Simulator = RiskServiceHead::TSimulator{}};
  TSimRiskUpdateToKrovan Rules;

  TFields Body() const {
    const TSimRiskUpdateToKrovan& r = Rules;
    TFields fields = Head.Fields().I32(r.nProfileID).Double(r.dLossRule).Double(r.dGainRule).Double(r.dStopOutRule);
    fields.I32(r.nLeverage).U8(r.bLoss).U8(r.bGain).U8(r.bContractExposure).U8(r.bCommissions).U8(r.bSwap);
    return fields.U8(r.bFinancialExposure).Double(r.dFinancialExposure).U8(r.bTrailing).U8(r.bRiskEnabled);
  }
};

// The rule of an asset group of a simulator account, as the library's record holds it; a 1 goes before the group
// whether the rule is active or not, and a byte counts the multipliers.
struct AssetRuleRequest {
  static constexpr TRiskRequest c_Type = TRiskRequest::AssetRule;
  RiskServiceHead Head{.Simulator = RiskServiceHead::TSimulator{}};
  TKrovanSimAssetRuleConfig Rule;

  TFields Body() const {
    TFields fields = Head.Fields().U8(1).U8(Rule.nGroupID).I64(Rule.nExposureQty).Double(Rule.dBaseCommission);
    fields.U8(Code(Rule.ctCommissionType)).Double(Rule.dBuySwap).Double(Rule.dSellSwap).U8(Code(Rule.stSwapType));
    fields.U8(static_cast<std::uint8_t>(Rule.lstMultipliers.size()));
    for (const double multiplier : Rule.lstMultipliers) fields.Double(multiplier);
    return fields;
  }
};

// The exchange limit of an account, asked for, and the terms of a request of one.
struct GetExchangeLimitRequest {
  static constexpr TRiskRequest c_Type = TRiskRequest::GetExchangeLimit;
  RiskServiceHead Head;
  std::string strRequestID = "R1";
  std::string strAccountID = "A";

  TFields Body() const { return Head.Fields().Text16(strRequestID).Text16(strAccountID); }
};

struct ExchangeLimitTermsRequest {
  static constexpr TRiskRequest c_Type = TRiskRequest::ExchangeLimitTerms;
  RiskServiceHead Head;
  std::string strRequestID = "R1";

  TFields Body() const { return Head.Fields().Text16(strRequestID); }
};

// A new exchange limit of an account and the loss it accepts.
struct SetExchangeLimitRequest {
  static constexpr TRiskRequest c_Type = TRiskRequest::SetExchangeLimit;
  GetExchangeLimitRequest Limit;
  double dLimit = 0;
  double dMaxAcptLoss = 0;

  TFields Body() const { return Limit.Body().Double(dLimit).Double(dMaxAcptLoss); }
};

// --- Orders and brackets ------------------------------------------------------------------------------------------

// A direct ticket, a cross between two accounts of one broker; its asset goes as it is held.
struct DirectTicketRequest {
  static constexpr TRequest c_Type = TRequest::DirectTicket;
  std::int64_t nVelmarID = 77;
  std::string strPassword = "pw";
  std::string strTicker = "PETR4";
  std::uint8_t nBolsa = 0;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::string strInvestorID;
  std::string strDeskID;
  std::string strMemoID;
  std::string strBuyAccountID;
  std::string strSellAccountID;
  std::int32_t nCrossedIndicator = 0;
  std::string strOperatorID;

  TFields Body() const {
    return TFields()
        .I64(nVelmarID)
        .Text8(strPassword)
        .Text8(strTicker)
        .U8(nBolsa)
        .Double(dPrice)
        .I64(nQtd)
        .Text8(strInvestorID)
        .Text8(strDeskID)
        .Text8(strMemoID)
        .Text8(strBuyAccountID)
        .Text8(strSellAccountID)
        .I32(nCrossedIndicator)
        .Text8(strOperatorID);
  }
};

// The user's answer to a question of the server.
struct ConfirmationAnswerRequest {
  static constexpr TRequest c_Type = TRequest::ConfirmationAnswer;
  std::string strAccount = "A";
  std::string strResultID;
  bool bConfirm = false;

  TFields Body() const { return TFields().Text8(strAccount).Text8(strResultID).U8(bConfirm); }
};

// What an order action that zeroes or inverts a position says of the order it sends.
struct OrderActionOrder {
  std::int64_t nVelmarID = 77;
  std::uint8_t octClosingType = 0;  // TOrderClosingType
  std::int64_t nQtd = 0;
  std::uint8_t aemMode = 0;         // TActionExecutionMode
  std::int32_t bstDayTrade = 1002;  // TBrokerStrategyType

  TFields Fields() const { return TFields().I64(nVelmarID).U8(octClosingType).I64(nQtd).U8(aemMode).I32(bstDayTrade); }
};

// An order action, at the only layout there is: cancel the orders of an asset, zero or invert its position.
struct OrderActionRequest {
  static constexpr TRequest c_Type = TRequest::OrderAction;
  static constexpr std::uint8_t c_nLayout = 2;
  AccountKey Account;
  std::string strOperatorID;
  std::int64_t nWalletID = 0;
  std::string strDeskID;
  std::string strMemoID;
  std::string strSenha = "pw";
  std::uint8_t ostOrderSource = 99;  // TOrderOrigin
  std::uint8_t artAction = 0;        // TActionRequestType
  std::string strTicker;
  std::uint8_t nBolsa = ' ';
  std::int32_t nHedge = 0;
  std::optional<OrderActionOrder> Order;  // from artCancelThenZero to artCancelThenInvert
  std::optional<OcoDefinition> Strategy;

  TFields Body() const {
    TFields fields = TFields()
                         .U8(c_nLayout)
                         .Append(Account.Fields())
                         .Text8(strOperatorID)
                         .I64(nWalletID)
                         .Text8(strDeskID)
                         .Text8(strMemoID)
                         .Text8(strSenha)
                         .U8(ostOrderSource)
                         .U8(artAction)
                         .Text8(strTicker)
                         .U8(nBolsa)
                         .I32(nHedge);
    if (Order) fields.Append(Order->Fields());
    fields.U8(Strategy.has_value());
    if (Strategy) fields.Append(Strategy->Fields());
    return fields;
  }
};

// A new order with a bracket: the day-trade limit order of NewOrderRequest, its price sent as it is at any version.
struct OrderStrategyRequest {
  static constexpr TRequest c_Type = TRequest::OrderStrategy;
  AccountKey Account;
  std::string strSenha = "pw";
  std::int64_t nVelmarID = 77;
  std::string strTicker = "PETR4";
  std::uint8_t nBolsa = 'B';
  double dPrice = 10.03125;
  double dStopPrice = 9;
  std::int64_t nQtd = 100;
  std::int64_t nMaxFloor = 0;
  std::uint8_t Validade = 0;  // TOrderValidity
  double dtValidityDate = 0;
  std::uint8_t TipoOrdem = 2;         // TOrderType: limit
  std::uint8_t Side = 1;              // TOrderSide: buy
  std::uint8_t ostOrigin = 99;        // TOrderOrigin
  std::int32_t TradeStrategy = 1002;  // TBrokerStrategyType
  std::optional<OcoDefinition> Strategy;
  std::int32_t nWalletID = 7;
  std::int32_t nHedgeID = 0;
  std::string strOperatorID;
  std::string strDeskID;
  std::string strMEMO = "\xE7\x80";  // "ç€" in the ANSI code page
  std::int64_t nCallID = -1;

  TFields Body() const {
    TFields fields = Account.Fields()
                         .Text8(strSenha)
                         .I64(nVelmarID)
                         .Text8(strTicker)
                         .U8(nBolsa)
                         .Double(dPrice)
                         .Double(dStopPrice)
                         .I64(nQtd)
                         .I64(nMaxFloor)
                         .U8(Validade)
                         .Double(dtValidityDate)
                         .U8(TipoOrdem)
                         .U8(Side)
                         .U8(ostOrigin)
                         .I32(TradeStrategy)
                         .U8(Strategy.has_value());
    if (Strategy) fields.Append(Strategy->Fields());
    return fields.I32(nWalletID).I32(nHedgeID).Text8(strOperatorID).Text8(strDeskID).Text8(strMEMO).I64(nCallID);
  }
};

// A bracket around an open position; its validity is the one the broker takes for the exchange.
struct PositionStrategyRequest {
  static constexpr TRequest c_Type = TRequest::PositionStrategy;
  AccountKey Account;
  std::string strPassword = "pw";
  std::string strTicker = "WIN";
  std::uint8_t nBolsa = 'F';
  std::int32_t stStrategy = 1002;  // TBrokerStrategyType
  OcoDefinition Strategy;
  std::uint8_t Validity = 0;   // TOrderValidity
  std::int32_t nWalletID = 0;  // its low 32 bits
  bool bAdjustAlowed = false;
  std::int32_t nHedgeID = 0;
  std::string strOperatorID;
  std::uint8_t ostOrigin = 99;  // TOrderOrigin
  std::int64_t nEventID = 0;
  double dtEventDate = 0;
  std::int64_t nCurrPos = 0;
  std::uint8_t bosCurrPosSide = 0;  // TOrderSide

  TFields Body() const {
    return Account.Fields()
        .Text8(strPassword)
        .Text8(strTicker)
        .U8(nBolsa)
        .I32(stStrategy)
        .Append(Strategy.Fields())
        .U8(Validity)
        .I32(nWalletID)
        .U8(bAdjustAlowed)
        .I32(nHedgeID)
        .Text8(strOperatorID)
        .U8(ostOrigin)
        .I64(nEventID)
        .Double(dtEventDate)
        .I64(nCurrPos)
        .U8(bosCurrPosSide);
  }
};

// A new definition for an active strategy, named by its strategy id.
struct StrategyChangeRequest {
  static constexpr TRequest c_Type = TRequest::StrategyChange;
  AccountKey Account;
  std::string strPassword = "pw";
  std::string strClOrdID = "C1";
  OcoDefinition Strategy;

  TFields Body() const { return Account.Fields().Text8(strPassword).Text8(strClOrdID).Append(Strategy.Fields()); }
};

// The active strategies of an account.
using ActiveStrategiesRequest = AccountRequest<TRequest::ActiveStrategies>;

// --- Histories, checksums and passwords ------------------------------------------------------------------------------

struct EventHistoryRequest {
  static constexpr TRequest c_Type = TRequest::EventHistory;
  std::string strAccountID = "A";
  std::string strClOrdID;

  TFields Body() const { return TFields().Text8(strAccountID).Text8(strClOrdID); }
};

// The trades of an account on a day; eight reserved zero bytes sit before the wallet's low 32 bits.
struct TradeHistoryRequest {
  static constexpr TRequest c_Type = TRequest::TradeHistory;
  std::string strAccountID = "A";
  double dtDate = 0;
  std::int32_t nWalletID = 0;

  TFields Body() const { return TFields().Text8(strAccountID).Double(dtDate).Zeros(8).I32(nWalletID); }
};

// Today's closed operations and their updates; three flags, always set, end it.
struct SubscribeTodayOperationsRequest {
  static constexpr TRequest c_Type = TRequest::SubscribeTodayOperations;
  AccountKey Account;
  bool bSubscribe = false;
  std::uint64_t nIDLast = 0;

  TFields Body() const {
    return Account.Fields().U8(bSubscribe).I64(static_cast<std::int64_t>(nIDLast)).U8(1).U8(1).U8(1);
  }
};

// A transfer of an asset between two wallets of an account: a sale (2) of 100 PETR4 at 10.50 from wallet 1 to wallet
// -2; an asset without an exchange goes with a blank.
struct WalletTransferRequest {
  static constexpr TRequest c_Type = TRequest::WalletTransfer;
  std::string strAccountID = "A";
  std::string strSenha = "pw";
  std::string strTicker = "PETR4";
  std::uint8_t nBolsa = ' ';
  double dPrice = 10.5;
  std::int64_t nQtd = 100;
  std::uint8_t Side = 2;  // TOrderSide
  std::string strSubAccountID;
  std::int64_t nVelmarID = 77;
  std::int32_t nWalletSenderID = 1;
  std::int32_t nWalletReceiverID = -2;

  TFields Body() const {
    return TFields()
        .Text8(strAccountID)
        .Text8(strSenha)
        .Text8(strTicker)
        .U8(nBolsa)
        .Double(dPrice)
        .I64(nQtd)
        .U8(Side)
        .Text16(strSubAccountID)
        .I64(nVelmarID)
        .I32(nWalletSenderID)
        .I32(nWalletReceiverID);
  }
};

// The closed operations of a period; a flag, always set, ends it.
struct HistoryOperationsRequest {
  static constexpr TRequest c_Type = TRequest::HistoryOperations;
  AccountKey Account;
  double dtStart = 0;
  double dtEnd = 0;

  TFields Body() const { return Account.Fields().Double(dtStart).Double(dtEnd).U8(1); }
};

struct PasswordChangeRequest {
  static constexpr TRequest c_Type = TRequest::PasswordChange;
  std::string strOldPassword;
  std::string strNewPassword;

  TFields Body() const { return TFields().Text8(strOldPassword).Text8(strNewPassword); }
};

struct PasswordValidateRequest {
  static constexpr TRequest c_Type = TRequest::PasswordValidate;
  std::string strPassword;

  TFields Body() const { return TFields().Text8(strPassword); }
};

struct ResetPasswordRequest {
  static constexpr TRequest c_Type = TRequest::ResetPassword;
  std::string strCPF;  // the holder's tax id

  TFields Body() const { return TFields().Text8(strCPF); }
};

// --- Subscriptions and replays ---------------------------------------------------------------------------------------

// One account, behind a reserved byte.
struct SubscribeAccountRequest {
  static constexpr TRequest c_Type = TRequest::SubscribeAccount;
  std::string strAcountID = "A";
  bool bSubscribe = false;
  std::uint8_t AvgPriceType = 0;  // TAvgPriceType

  TFields Body() const { return TFields().Zeros(1).Text16(strAcountID).U8(bSubscribe).U8(AvgPriceType); }
};

// The replay of an asset: its exchange, then its ticker.
struct ReplayRequest {
  static constexpr TRequest c_Type = TRequest::Replay;
  std::uint8_t nBolsa = 0;
  std::string strTicker;

  TFields Body() const { return TFields().U8(nBolsa).Text16(strTicker); }
};

// --- Accounts, quotes and simulator accounts -------------------------------------------------------------------------

// The accounts of the broker changed since a date, behind a reserved byte.
struct AccountListRequest {
  static constexpr TRequest c_Type = TRequest::AccountList;
  double dtLastUpdate = 0;

  TFields Body() const { return TFields().Zeros(1).Double(dtLastUpdate); }
};

struct ClientCurrencyRequest {
  static constexpr TRequest c_Type = TRequest::ClientCurrency;
  std::string strCurrency;

  TFields Body() const { return TFields().Text8(strCurrency); }
};

struct QuoteRequest {
  static constexpr TRequest c_Type = TRequest::Quote;
  std::int64_t nRequestID = 0;
  std::string strAccountID = "A";
  std::string strSymbol;
  std::int64_t nOrderQty = 0;

  TFields Body() const { return TFields().I64(nRequestID).Text8(strAccountID).Text8(strSymbol).I64(nOrderQty); }
};

// A new price for a simulated trade: the asset as the server knows it, a blank for no exchange.
struct SetTradePriceRequest {
  static constexpr TRequest c_Type = TRequest::SetTradePrice;
  AccountKey Account;
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = ' ';
  bool bHistory = false;
  std::int64_t nOperationID = 0;
  std::int32_t nTradeID = 0;
  double dPrice = 0;
  std::int32_t nHedgeID = 0;

  TFields Body() const {
    return Account.Fields()
        .Text8(strTicker)
        .U8(nExchange)
        .U8(bHistory)
        .I64(nOperationID)
        .I32(nTradeID)
        .Double(dPrice)
        .I32(nHedgeID);
  }
};

// A trade that closes a simulated position.
struct CloseSimulatedRequest {
  static constexpr TRequest c_Type = TRequest::CloseSimulated;
  AccountKey Account;
  std::string strTicker = "WDOF27";
  std::uint8_t nExchange = 'F';
  double dPrice = 0;
  std::int64_t nQuantity = 0;
  std::int32_t nHedgeID = 0;

  TFields Body() const {
    return Account.Fields().Text8(strTicker).U8(nExchange).Double(dPrice).I64(nQuantity).I32(nHedgeID);
  }
};

// A deposit (0) or withdrawal (1) of an asset in a simulator account; a blank for no exchange.
struct SimBalanceVariationRequest {
  static constexpr TRequest c_Type = TRequest::SimBalanceVariation;
  AccountKey Account;
  std::uint8_t nExchange = ' ';
  std::string strTicker = "BTC";
  std::uint8_t nOperation = 0;
  std::int64_t nQuantity = 0;

  TFields Body() const { return Account.Fields().U8(nExchange).Text8(strTicker).U8(nOperation).I64(nQuantity); }
};

using SimResetAccountRequest = RecordRequest<TRequest::SimResetAccount, AccountKey>;

// The back office's wallets of the user: the broker header alone.
struct SinacorWalletsRequest {
  static constexpr TRequest c_Type = TRequest::SinacorWallets;

  TFields Body() const { return TFields(); }
};

// --- Positions of one asset ------------------------------------------------------------------------------------------

struct PairPositionRequest {
  static constexpr TRequest c_Type = TRequest::PairPosition;
  bool bSubscribed = false;
  std::string strTicker;
  std::uint8_t nBolsa = 0;
  std::string strAccountID = "A";
  std::string strSubAccountID;

  TFields Body() const {
    return TFields().U8(bSubscribed).Text16(strTicker).U8(nBolsa).Text16(strAccountID).Text16(strSubAccountID);
  }
};

// The position mode of an asset of an account, behind a reserved int32.
struct PositionModeChangeRequest {
  static constexpr TRequest c_Type = TRequest::PositionModeChange;
  std::string strAccountID = "A";
  std::string strTicker;
  std::uint8_t nBolsa = 0;
  std::uint8_t pmPositionMode = 0;  // TPositionMode

  TFields Body() const { return TFields().I32(0).Text8(strAccountID).Text8(strTicker).U8(nBolsa).U8(pmPositionMode); }
};

// The position and margin configuration of an account for an asset, behind a reserved int32.
struct AccountConfigRequest {
  static constexpr TRequest c_Type = TRequest::AccountConfig;
  std::string strAccountID = "A";
  std::string strTicker;
  std::uint8_t nBolsa = 0;

  TFields Body() const { return TFields().I32(0).Text8(strAccountID).Text8(strTicker).U8(nBolsa); }
};

}  // namespace velmar::test::krovan
