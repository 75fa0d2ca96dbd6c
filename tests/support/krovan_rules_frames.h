// The broker's messages about sub-accounts, their plans and brokerage, risk rules, simulator accounts and OCO
// strategies, and the answers of the server's risk service, by name. Each record names its fields as the record that
// the library decodes it into does; amounts of a currency are in ten-thousandths. The defaults are those of the rules
// tests' own accounts and plans. The numbers are written here from the protocol, not taken from the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/krovan_frames.h"

namespace velmar::test::krovan {

// A text behind a big-endian length, as the sub-account messages send names.
inline TFields& Text16BigEndian(TFields& fields, std::string_view text) {
  return fields.U16BigEndian(static_cast<std::uint16_t>(text.size())).Raw(text);
}

// A sub-account; its holder is Latin-1, "Jo\xE3o" being "João".
struct SubAccountInfo {
  std::string strAccountID = "A";
  std::string strSubAccountID = "S1";
  std::string strNomeTitular = "Jo\xE3o";
  bool bValid = true;
  bool bHabilitado = false;
  std::int32_t nSubAccountPlanoID = 0x0102'0304;
  bool bList = false;
  bool bLast = false;

  // What an edit of the sub-account sends too: all but the list's flags.
  TFields Fields() const {
    TFields fields = TFields().Text8(strAccountID).Text8(strSubAccountID);
    return Text16BigEndian(fields, strNomeTitular).U8(bValid).U8(bHabilitado).I32(nSubAccountPlanoID);
  }
  TFields Body() const { return Fields().U8(bList).U8(bLast); }
};

// The blocks of a plan.
struct PlanBlocks {
  bool bBloqueiaPrecoMedio = true;
  std::int64_t curLimitePerdaTotal = 50'000;
  std::int64_t curLimiteGanhoTotal = 60'000;
  std::int32_t nLimitePerdasConsecutivas = 5;
  std::int32_t nLimiteNumeroOperacoes = 6;
  double dtHorarioBloqueio = 0.5;
  std::uint8_t RiskCurrency = 2;  // TPropRiskCurrency

  TFields Fields() const {
    return TFields()
        .U8(bBloqueiaPrecoMedio)
        .I64(curLimitePerdaTotal)
        .I64(curLimiteGanhoTotal)
        .I32(nLimitePerdasConsecutivas)
        .I32(nLimiteNumeroOperacoes)
        .Double(dtHorarioBloqueio)
        .U8(RiskCurrency);
  }
};

// The limits of a plan, as a plan message and a plan edit both carry them; currency amounts in ten-thousandths.
struct PlanLimits {
  std::int32_t nProfileID = 7;
  std::int32_t nPosicaoMaximaMiniBMF = 8;
  std::int64_t curLimitePerdaDiaria = 10'000;
  std::int64_t curLimitePerdaMes = 20'000;
  bool bHabilitadoBovespa = true;
  bool bHabilitadoBMF = false;
  bool bVendaDescoberto = true;
  bool bHabilitadoFracionario = false;
  bool bHabilitadoOpcoes = true;
  bool bVendaDescobertoOpcoes = false;
  std::int32_t nLongCapitalPosition = 1;
  std::int32_t nShortCapitalPosition = 2;
  std::int32_t nLongCapitalPositionOpcoes = 3;
  std::int32_t nShortCapitalPositionOpcoes = 4;
  std::int64_t curLimiteDrawdownDiario = 30'000;
  std::int64_t curLimiteDrawdownMensal = 40'000;
  bool bValid = true;

  TFields Fields() const {
    return TFields()
        .I32(nProfileID)
        .I32(nPosicaoMaximaMiniBMF)
        .I64(curLimitePerdaDiaria)
        .I64(curLimitePerdaMes)
        .U8(bHabilitadoBovespa)
        .U8(bHabilitadoBMF)
        .U8(bVendaDescoberto)
        .U8(bHabilitadoFracionario)
        .U8(bHabilitadoOpcoes)
        .U8(bVendaDescobertoOpcoes)
        .I32(nLongCapitalPosition)
        .I32(nShortCapitalPosition)
        .I32(nLongCapitalPositionOpcoes)
        .I32(nShortCapitalPositionOpcoes)
        .I64(curLimiteDrawdownDiario)
        .I64(curLimiteDrawdownMensal)
        .U8(bValid);
  }
};

// A plan, its trailing groups only where they are given.
struct SubAccountPlan {
  std::string strAccountID = "A";
  std::string strNome = "P";
  PlanLimits Limits;
  bool bList = false;
  bool bLast = false;
  std::int32_t nPosicaoMaximaDIBMF = 9;
  std::optional<Zeroing> ZeroingRules;
  std::optional<PlanBlocks> Blocks;
  std::optional<std::int64_t> curOperationalLimit;  // with the next
  bool bAllowedAllAssets = false;

  TFields Body() const {
    TFields fields = TFields().Text8(strAccountID);
    Text16BigEndian(fields, strNome).Append(Limits.Fields()).U8(bList).U8(bLast).I32(nPosicaoMaximaDIBMF);
    if (ZeroingRules) fields.Append(ZeroingRules->Fields());
    if (Blocks) fields.Append(Blocks->Fields());
    if (curOperationalLimit) fields.I64(*curOperationalLimit).U8(bAllowedAllAssets);
    return fields;
  }
};

// The rules of an asset class under a plan: futures, perpetual only, in USDT.
struct SubAccountAssetClass {
  std::string strAccountID = "A";
  std::string strNome = "Futuros";
  std::int32_t nProfileID = 3;
  std::int64_t curMarginBuy = 15'000;
  std::int64_t curMarginSell = 25'000;
  bool bDelete = false;
  std::uint8_t acAssetClass = 2;    // TAssetClass: futures
  std::uint8_t rcRiskCurrency = 3;  // TPropRiskCurrency: USDT
  bool bAllow = true;
  bool bAllowShortSelling = false;
  std::uint8_t rpPermission = 3;  // TAssetClassPermissions: futures only perpetual
  bool bList = false;
  bool bLast = false;

  // What an edit of the rules sends too: all but the list's flags.
  TFields Fields() const {
    TFields fields = TFields().Text8(strAccountID);
    return Text16BigEndian(fields, strNome)
        .I32(nProfileID)
        .I64(curMarginBuy)
        .I64(curMarginSell)
        .U8(bDelete)
        .U8(acAssetClass)
        .U8(rcRiskCurrency)
        .U8(bAllow)
        .U8(bAllowShortSelling)
        .U8(rpPermission);
  }
  TFields Body() const { return Fields().U8(bList).U8(bLast); }
};

// The result limits of a plan, in USD.
struct SubAccountPnlBlock {
  std::string strAccountID = "A";
  std::string strNome = "Plano";
  std::uint8_t RiskCurrency = 2;  // TPropRiskCurrency: USD
  std::int32_t nProfileID = 3;
  std::int32_t nLimiteNumeroOperacoes = 4;
  std::int32_t nLimitePerdasConsecutivas = 5;
  std::int64_t curLimitePerdaDiaria = 1;
  std::int64_t curLimiteDrawdownDiario = 2;
  std::int64_t curLimitePerdaMes = 3;
  std::int64_t curLimiteDrawdownMensal = 4;
  std::int64_t curLimitePerdaTotal = 5;
  std::int64_t curLimiteGanhoTotal = 6;
  bool bBloqueiaPrecoMedio = true;
  bool bList = false;
  bool bLast = false;

  // What an edit of the limits sends too: all but the list's flags.
  TFields Fields() const {
    TFields fields = TFields().Text8(strAccountID);
    return Text16BigEndian(fields, strNome)
        .U8(RiskCurrency)
        .I32(nProfileID)
        .I32(nLimiteNumeroOperacoes)
        .I32(nLimitePerdasConsecutivas)
        .I64(curLimitePerdaDiaria)
        .I64(curLimiteDrawdownDiario)
        .I64(curLimitePerdaMes)
        .I64(curLimiteDrawdownMensal)
        .I64(curLimitePerdaTotal)
        .I64(curLimiteGanhoTotal)
        .U8(bBloqueiaPrecoMedio);
  }
  TFields Body() const { return Fields().U8(bList).U8(bLast); }
};

// What every kind of brokerage rule has.
struct BrokerageRule {
  std::int64_t curBrokerage = 12'345;
  double sISSTax = 0.05;
  double sEmoluments = 0.0025;
  double dtStart = 45'000;

  TFields Fields() const { return TFields().I64(curBrokerage).Double(sISSTax).Double(sEmoluments).Double(dtStart); }
};

// The plain brokerage of an account.
struct SubAccountBrokerage {
  std::string strAccountID = "A";
  BrokerageRule Rule;

  TFields Body() const { return TFields().Text8(strAccountID).Append(Rule.Fields()); }
};

// The brokerage of an asset prefix, and a message of them.
struct BrokeragePrefixRule {
  std::uint8_t nBolsa = 'F';
  std::string strPrefix = "WIN";
  bool bValid = true;
  bool bPerOrder = true;
  BrokerageRule Rule{.dtStart = 45'002};

  TFields Fields() const {
    return TFields().U8(nBolsa).Text8(strPrefix).U8(bValid).U8(bPerOrder).Append(Rule.Fields());
  }
};
struct SubAccountBrokeragePrefixes {
  std::string strAccountID = "A";
  bool bLast = false;
  std::vector<BrokeragePrefixRule> lstRules;

  TFields Body() const {
    TFields fields = TFields().Text8(strAccountID).U8(bLast);
    for (const BrokeragePrefixRule& rule : lstRules) fields.Append(rule.Fields());
    return fields;
  }
};

// The brokerage of an asset class of a crypto account: spot, its cost in BTC.
struct SubAccountCriptoBrokerage {
  std::string strAccountID = "C";
  std::uint8_t nAssetClass = 1;   // TAssetClass: spot
  std::uint8_t CostCurrency = 6;  // TPropRiskCurrency: BTC
  BrokerageRule Rule{.dtStart = 45'003};
  bool bLast = false;

  // What an edit of the brokerage sends too: all but the list's flag.
  TFields Fields() const {
    return TFields().Text8(strAccountID).U8(nAssetClass).U8(CostCurrency).Append(Rule.Fields());
  }
  TFields Body() const { return Fields().U8(bLast); }
};

// The loss limits of a sub-account.
struct SubAccountLosses {
  std::string strAccountID = "A";
  std::string strSubAccountID = "S1";
  std::int64_t curMaxMonthlyLoss = 10;
  std::int64_t curMaxTotalLoss = 20;
  std::uint8_t nReserved = 9;  // skipped
  bool bLast = false;
  std::optional<double> dtLastUpdate;

  TFields Body() const {
    TFields fields = TFields()
                         .Text8(strAccountID)
                         .Text8(strSubAccountID)
                         .I64(curMaxMonthlyLoss)
                         .I64(curMaxTotalLoss)
                         .U8(nReserved)
                         .U8(bLast);
    if (dtLastUpdate) fields.Double(*dtLastUpdate);
    return fields;
  }
};

// Whether an account is blocked.
struct SubAccountProp {
  std::string strAccountID = "A";
  bool bBlocked = true;

  TFields Body() const { return TFields().Text8(strAccountID).U8(bBlocked); }
};

// The margin state of an account; the allocation threshold and the zeroing level come together or not at all.
struct MarginState {
  std::string strAccountID = "A";
  std::string strSubAccountID = "S";
  std::uint8_t tmUpdate = 3;  // TTypeMargem: threshold
  double dtLastUpdate = 1;
  double dThreshold = 2;
  std::optional<double> dAllocThreshold;
  std::uint8_t zltLevel = 0;  // TZeroLevelType

  TFields Body() const {
    TFields fields =
        TFields().Text8(strAccountID).Text8(strSubAccountID).U8(tmUpdate).Double(dtLastUpdate).Double(dThreshold);
    if (dAllocThreshold) fields.Double(*dAllocThreshold).U8(zltLevel);
    return fields;
  }
};

// The risk limits of an account.
struct RiskLimits {
  std::int64_t nMessageID = -9;
  std::string strAccountID = "A";
  double dTotalGuarantee = 1;
  double dFinancialBalance = 2;
  double dAssetWallet = 3;
  double dOperationalLimit = 4;
  double dPercentualCustody = 5;
  double dLossLimitToZero = 6;
  double dPercentualToZero = 7;
  double dBruteResult = 8;
  double dUpdatedBalance = 9;
  double dLossLimit = 10;
  double dtUpdatedDate = 11;

  TFields Body() const {
    return TFields()
        .I64(nMessageID)
        .Text8(strAccountID)
        .Double(dTotalGuarantee)
        .Double(dFinancialBalance)
        .Double(dAssetWallet)
        .Double(dOperationalLimit)
        .Double(dPercentualCustody)
        .Double(dLossLimitToZero)
        .Double(dPercentualToZero)
        .Double(dBruteResult)
        .Double(dUpdatedBalance)
        .Double(dLossLimit)
        .Double(dtUpdatedDate);
  }
};

// A position that the broker watches for zeroing.
struct ZeroingMonitor {
  std::uint8_t nBolsa = 'F';
  std::string strTicker = "WIN";
  double dtCloseTime = 45'000.75;
  std::string strAccount = "A";
  std::string strSubAccount = "S";
  std::uint8_t OrderCloseMonitoring = 1;  // TOrderCloseMonitoringType

  TFields Body() const {
    return TFields()
        .U8(nBolsa)
        .Text8(strTicker)
        .Double(dtCloseTime)
        .Text8(strAccount)
        .Text8(strSubAccount)
        .U8(OrderCloseMonitoring);
  }
};

// The user's own risk rules, as the server's message and the request that creates them both lay them out; the
// message puts its id before them.
struct RiskRules {
  std::int64_t nMessageID = 5;
  std::uint8_t nReserved = 0xEE;  // not used
  std::string strAccount = "A";
  std::string strSubAccount = "S";
  std::int64_t nWalletID = 0x1'0000'0002;
  bool bMarketPriceBaseline = true;
  bool bEnableMaxLoss = true;
  double dMaxLoss = 100;
  bool bEnableMaxGain = false;
  double dMaxGain = 200;
  bool bEnableMaxDrawDown = true;
  double dMaxDrawDown = 300;
  bool bEnableMaxConsecutiveLosses = true;
  std::int32_t nMaxConsecutiveLosses = 4;
  bool bEnableMaxClosedOperations = false;
  std::int32_t nMaxClosedOperations = 6;
  bool bEnableRejectOrders = true;
  double dtRejectOrders = 0.5;
  bool bEnableRejectChanges = false;
  double dtRejectChanges = 0.75;
  bool bNotifyNear = true;
  bool bPlotRisk = false;
  std::uint8_t pcCurrency = 2;  // the server's own numbering
  bool bEnableBatchQty = true;
  double dBatchQty = 10;
  bool bEnableBatchPos = false;
  double dBatchPos = 20;
  std::uint8_t RiskType = 1;  // TRiskProfileType
  bool bBlockDay = true;

  TFields Body() const { return TFields().I64(nMessageID).Append(Fields()); }

  TFields Fields() const {
    return TFields()
        .U8(nReserved)
        .Text16(strAccount)
        .Text16(strSubAccount)
        .I64(nWalletID)
        .U8(bMarketPriceBaseline)
        .U8(bEnableMaxLoss)
        .Double(dMaxLoss)
        .U8(bEnableMaxGain)
        .Double(dMaxGain)
        .U8(bEnableMaxDrawDown)
        .Double(dMaxDrawDown)
        .U8(bEnableMaxConsecutiveLosses)
        .I32(nMaxConsecutiveLosses)
        .U8(bEnableMaxClosedOperations)
        .I32(nMaxClosedOperations)
        .U8(bEnableRejectOrders)
        .Double(dtRejectOrders)
        .U8(bEnableRejectChanges)
        .Double(dtRejectChanges)
        .U8(bNotifyNear)
        .U8(bPlotRisk)
        .U8(pcCurrency)
        .U8(bEnableBatchQty)
        .Double(dBatchQty)
        .U8(bEnableBatchPos)
        .Double(dBatchPos)
        .U8(RiskType)
        .U8(bBlockDay);
  }
};

// An item of the summary of the user's risk rules; its stated length counts itself and any padding after it.
struct RiskSummaryItem {
  std::string strAccount = "A";
  std::string strSubAccount;
  std::int64_t nWalletID = 3;
  std::uint8_t State = 1;  // TRiskState
  double dtUntil = 0.5;
  std::string strMessage = "m";
  std::uint8_t BlockReason = 2;  // TRiskBlockReason
  std::size_t nPadding = 0;

  // The item without its length.
  TFields Content() const {
    return TFields()
        .Text16(strAccount)
        .Text16(strSubAccount)
        .I64(nWalletID)
        .U8(State)
        .Double(dtUntil)
        .Text16(strMessage)
        .U8(BlockReason);
  }
  TFields Fields() const {
    const TFields content = Content();
    return TFields()
        .U16(static_cast<std::uint16_t>(sizeof(std::uint16_t) + content.Size() + nPadding))
        .Append(content)
        .Zeros(nPadding);
  }
};
struct RiskSummary {
  std::int64_t nMessageID = 7;
  std::uint8_t nReserved = 0;  // skipped
  std::vector<RiskSummaryItem> lstItems;
  bool bLast = false;

  TFields Body() const {
    TFields fields = TFields().I64(nMessageID).U8(nReserved).I32(static_cast<std::int32_t>(lstItems.size())).U8(bLast);
    for (const RiskSummaryItem& item : lstItems) fields.Append(item.Fields());
    return fields;
  }
};

// The risk settings of a simulator account.
struct SimRisk {
  std::int32_t nVersion = 2;
  std::string strAccountID = "A";
  double dMaxGainRule = 1;
  double dMaxLossRule = 2;
  double dStopOutRule = 3;
  double dGainDrawDown = 4;
  double dLossDrawDown = 5;
  std::int32_t nLeverage = 6;
  std::int32_t nProfileID = 7;
  double dMaxFinancialExposure = 8;
  bool bCheckGain = true;
  bool bCheckLoss = false;
  bool bCheckQtyExposure = true;
  bool bCheckFinancialExposure = false;
  bool bTrailing = true;
  bool bIsBlocked = false;
  bool bChargeCommission = true;
  bool bChargeSwap = false;
  std::uint8_t pcTradedCurrency = 3;
  bool bRiskEnabled = true;

  TFields Body() const {
    return TFields()
        .I32(nVersion)
        .Text8(strAccountID)
        .Double(dMaxGainRule)
        .Double(dMaxLossRule)
        .Double(dStopOutRule)
        .Double(dGainDrawDown)
        .Double(dLossDrawDown)
        .I32(nLeverage)
        .I32(nProfileID)
        .Double(dMaxFinancialExposure)
        .U8(bCheckGain)
        .U8(bCheckLoss)
        .U8(bCheckQtyExposure)
        .U8(bCheckFinancialExposure)
        .U8(bTrailing)
        .U8(bIsBlocked)
        .U8(bChargeCommission)
        .U8(bChargeSwap)
        .U8(pcTradedCurrency)
        .U8(bRiskEnabled);
  }
};

// A rule of an asset group of a simulator account, and a part of the rules of an account.
struct SimAssetRule {
  bool bActive = true;
  std::int64_t nExposureQty = 50;
  double dBaseCommission = 1.5;
  double dBuySwap = 2.5;
  double dSellSwap = 3.5;
  std::uint8_t nGroupID = 1;
  std::uint8_t ctCommissionType = 1;  // TCommissoinType
  std::uint8_t stSwapType = 2;        // TSwapType
  std::vector<double> lstMultipliers;
  std::optional<std::uint8_t> nMultipliers;  // the count sent, the list's own unless given, so that it can lie

  TFields Fields() const {
    TFields fields = TFields()
                         .U8(bActive)
                         .I64(nExposureQty)
                         .Double(dBaseCommission)
                         .Double(dBuySwap)
                         .Double(dSellSwap)
                         .U8(nGroupID)
                         .U8(ctCommissionType)
                         .U8(stSwapType)
                         .U8(nMultipliers.value_or(static_cast<std::uint8_t>(lstMultipliers.size())));
    for (const double multiplier : lstMultipliers) fields.Double(multiplier);
    return fields;
  }
};
struct SimAssetRules {
  std::int32_t nVersion = 0;
  std::string strAccountID = "A";
  std::vector<SimAssetRule> lstRulesConfig;
  bool bFull = false;
  bool bLast = false;

  TFields Body() const {
    TFields fields = TFields().I32(nVersion).Text8(strAccountID).I32(static_cast<std::int32_t>(lstRulesConfig.size()));
    for (const SimAssetRule& rule : lstRulesConfig) fields.Append(rule.Fields());
    return fields.U8(bFull).U8(bLast);
  }
};

// A part of the asset groups of the simulator.
struct SimAssetGroups {
  std::int32_t nVersion = 0;
  std::vector<std::pair<std::uint8_t, std::string>> lstGroups;
  bool bFull = true;
  bool bLast = true;

  TFields Body() const {
    TFields fields = TFields().I32(nVersion).I32(static_cast<std::int32_t>(lstGroups.size()));
    for (const auto& [nID, name] : lstGroups) fields.U8(nID).Text16(name);
    return fields.U8(bFull).U8(bLast);
  }
};

// A simulator account that was reset.
struct SimAccountReset {
  std::string strAccount = "A";
  std::string strSubAccount = "S";

  TFields Body() const { return TFields().Text8(strAccount).Text8(strSubAccount); }
};

// What names the strategy that a strategy message is about: its account, its sub-account and its order's ClOrdID.
struct StrategyKey {
  std::string strAccountID = "A";
  std::string strSubAccountID = "S";
  std::string strClOrdID = "C";

  TFields Fields() const { return TFields().Text8(strAccountID).Text8(strSubAccountID).Text8(strClOrdID); }
};

// The result of a strategy request.
struct StrategyResult {
  StrategyKey Key;
  std::int64_t nStrategyID = 4;
  std::int64_t nMessageID = 9;
  std::uint8_t srStatus = 2;  // StrategyRequestStatus
  std::string strMsg;

  TFields Body() const { return Key.Fields().I64(nStrategyID).I64(nMessageID).U8(srStatus).Text8(strMsg); }
};

// An order that a strategy sent, changed or cancelled.
struct StrategyOrder {
  StrategyKey Key;
  std::int64_t nStrategyID = 4;
  std::int64_t nVelmarID = 77;
  std::uint8_t ooType = 2;       // TOCOOrderType
  std::uint8_t oetExecType = 3;  // TOrderExecType
  std::int32_t nRuleIndex = 1;
  std::int32_t nRuleCompIndex = -1;

  TFields Body() const {
    return Key.Fields().I64(nStrategyID).I64(nVelmarID).U8(ooType).U8(oetExecType).I32(nRuleIndex).I32(nRuleCompIndex);
  }
};

// A strategy's new definition.
struct StrategyChange {
  StrategyKey Key;
  OcoDefinition Strategy;

  TFields Body() const { return Key.Fields().Append(Strategy.Fields()); }
};

// An active strategy as the old list has it (Fields), and as the list of all of them has it (SizedFields), whose
// stated length tells whether a wallet id follows.
struct ActiveStrategy {
  std::string strSubAccountID = "S";
  std::string strClOrdID = "C1";
  OcoDefinition StrategyRec;
  std::optional<std::int64_t> nWalletID;

  TFields Fields() const { return TFields().Text8(strSubAccountID).Text8(strClOrdID).Append(StrategyRec.Fields()); }
  TFields SizedFields() const {
    const TFields entry = Fields();
    TFields sized = TFields()
                        .I32(static_cast<std::int32_t>(sizeof(std::int32_t) + entry.Size() +
                                                       (nWalletID ? sizeof(std::int64_t) : 0)))
                        .Append(entry);
    if (nWalletID) sized.I64(*nWalletID);
    return sized;
  }
};

// A part of a list of active strategies, its entries already laid out by the list's kind.
struct ActiveStrategies {
  std::string strAccountID = "A";
  std::int64_t nMessageID = 1;
  std::vector<TFields> lstEntries;
  std::uint8_t nStatus = 2;

  TFields Body() const {
    TFields fields = TFields().Text8(strAccountID).I64(nMessageID).I32(static_cast<std::int32_t>(lstEntries.size()));
    for (const TFields& entry : lstEntries) fields.Append(entry);
    return fields.U8(nStatus);
  }
};

// The kinds of answer of the server's risk service.
enum class TRiskAnswer : std::uint8_t {
  SimChangeBalance = 0,
  ExchangeLimitResult = 3,
  ExchangeLimitValues = 5,
  ExchangeLimitSummary = 6,
  ExchangeLimitTerms = 7,
  Unknown = 9,  // a kind that no one reads
  ChallengeInfo = 11,
  ChallengeUpdate = 12,
};

inline TBytes RiskServiceAnswer(TRiskAnswer kind, std::int32_t nVersion, const TFields& body) {
  return Frame(TFromServer::RiskService, TFields().U8(Code(kind)).I32(nVersion).Append(body));
}

// The result of a change of a simulator account's balance.
struct SimChangeBalanceResult {
  std::int32_t nBrokerSoftware = 1;
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nRequestID = 3;
  std::string strAccount = "A";
  bool bSuccess = false;
  std::string strMessage = "no";

  TFields Body() const {
    return TFields()
        .I32(nBrokerSoftware)
        .I32(nBrokerID)
        .I64(nRequestID)
        .Text16(strAccount)
        .U8(bSuccess)
        .Text16(strMessage);
  }
};

// The result of an exchange-limit request, and the limit of an account after it.
struct ExchangeLimitResult {
  std::int32_t nBrokerID = c_nBroker;
  std::string strRequestID = "r1";
  std::string strAccount = "A";
  bool bSuccess = true;
  std::string strMessage = "ok";

  TFields Body() const {
    return TFields().I32(nBrokerID).Text16(strRequestID).Text16(strAccount).U8(bSuccess).Text16(strMessage);
  }
};
struct ExchangeLimitValues {
  ExchangeLimitResult Result;
  double dFinancial = 1;
  double dAvailableFinancial = 2;
  double dBMFClosedPnl = 3;
  double dLimitWarratiesBalance = 4;
  double dMaxAcceptableLoss = 5;
  double dAllocatedBMFLimit = 6;
  double dZeroingPercentage = 7;

  TFields Body() const {
    return Result.Body()
        .Double(dFinancial)
        .Double(dAvailableFinancial)
        .Double(dBMFClosedPnl)
        .Double(dLimitWarratiesBalance)
        .Double(dMaxAcceptableLoss)
        .Double(dAllocatedBMFLimit)
        .Double(dZeroingPercentage);
  }
};

// The summary of the exchange limits.
struct ExchangeLimitSummary {
  std::int32_t nBrokerID = c_nBroker;
  std::int32_t MarginType = 1;  // the low byte is the TExchangeLimitMarginType

  TFields Body() const { return TFields().I32(nBrokerID).I32(MarginType); }
};

// A chunk of the document of the exchange-limit terms; the chunk's size is stated apart so that it can lie.
struct ExchangeLimitTermsChunk {
  std::int32_t nBrokerID = c_nBroker;
  std::string strRequestID = "r1";
  bool bSuccess = false;
  std::string strMessage;
  std::string strChunk = "abc";
  std::optional<std::int32_t> nChunkSize;  // the chunk's own, unless given
  bool bLast = false;

  TFields Body() const {
    return TFields()
        .I32(nBrokerID)
        .Text16(strRequestID)
        .U8(bSuccess)
        .Text16(strMessage)
        .I32(nChunkSize.value_or(static_cast<std::int32_t>(strChunk.size())))
        .Zeros(4)  // reserved
        .Raw(strChunk)
        .U8(bLast);
  }
};

// The challenge state of an account.
struct ChallengeInfo {
  std::int32_t nBrokerID = c_nBroker;
  std::string strAccount = "A";
  std::string strRiskName = "Risco";
  double dInitialBalance = 1000;
  double dBalance = 1100;
  double dTodayResult = 50;
  double dTotalResult = 100;
  std::int32_t nProfileID = 3;
  bool bIsBlocked = true;
  std::string strBlockedMessage = "why";

  TFields Body() const {
    return TFields()
        .I32(nBrokerID)
        .Text16(strAccount)
        .Text16(strRiskName)
        .Double(dInitialBalance)
        .Double(dBalance)
        .Double(dTodayResult)
        .Double(dTotalResult)
        .I32(nProfileID)
        .U8(bIsBlocked)
        .Text16(strBlockedMessage);
  }
};

// The challenge that an account follows.
struct ChallengeUpdate {
  std::int32_t nBrokerID = c_nBroker;
  std::string strAccount = "A";
  std::int64_t nChallengeID = 0x1'0000'0004;
  std::string strChallengeName = "Desafio";
  std::uint8_t Status = 2;  // TChallengeStatus
  std::uint8_t nFase = 3;
  std::int64_t nUserChallengeID = -6;
  bool bActive = true;

  TFields Body() const {
    return TFields()
        .I32(nBrokerID)
        .Text16(strAccount)
        .I64(nChallengeID)
        .Text16(strChallengeName)
        .U8(Status)
        .U8(nFase)
        .I64(nUserChallengeID)
        .U8(bActive);
  }
};

}  // namespace velmar::test::krovan
