// The frames of the Dumbar server, the algorithmic-task service behind the routing connection, by name. Each reply is a
// record with named fields, named as the library's task and care records name them, and the defaults of the task that
// the tests follow: a TWAP of 1,000 PETR4 with one hedge and its status. Enumerations travel as their bytes, named in
// a comment. The numbers are written here from the protocol, not taken from the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/routing/algo_participativa.h"
#include "model/routing/algo_task.h"
#include "support/krovan_frames.h"

namespace velmar::test::krovan {

// The inner types of the Dumbar server's frames.
enum class TDumbarReply : std::uint8_t {
  LoginResult = 0,
  MessageResult = 1,
  Task = 2,
  TaskStatus = 3,
  TaskHistoryEnd = 4,
  TaskEvents = 5,
  Care = 6,
  CareHistoryEnd = 7,
  CareStatus = 8,
  TaskValidResult = 10,
};

// The inner types of the requests to the Dumbar server.
enum class TDumbarRequest : std::uint8_t {
  CancelTask = 2,
  CancelAllTasks = 3,
  PauseTask = 4,
  TaskHistory = 5,
  FixAttachment = 6,
  EventRequest = 7,
  NewParticipativa = 8,
  NewSpread = 9,
  NewCustom = 10,
  CareHistory = 11,
  CareAction = 12,
  NewCare = 13,
  CareManualFill = 14,
  CashAction = 16,
  ValidateTask = 17,
  ManualOrder = 18,
};

// The services whose state a service state frame gives: the tasks' and the care orders'.
inline constexpr std::uint8_t c_nDumbarService = 2;
inline constexpr std::uint8_t c_nDumbarCareService = 17;

inline TBytes DumbarMessage(TDumbarReply type, const TFields& body, std::int32_t nBroker = c_nBroker) {
  return Frame(TFromServer::Dumbar, TFields().U16(static_cast<std::uint16_t>(nBroker)).U8(Code(type)).Append(body));
}

// A block: a length and its content, with the bytes that a newer server appends.
inline TFields DumbarBlock(const TFields& content, std::size_t nNewerBytes = 0) {
  return TFields().U16(static_cast<std::uint16_t>(content.Size() + nNewerBytes)).Append(content).Zeros(nNewerBytes);
}

// --- A task --------------------------------------------------------------------------------------------------------

// A task's head, with all of the tail that newer servers add.
struct TaskBasicInfo {
  std::int64_t nTaskID = 501;
  std::int64_t nVelmarID = 601;
  double dtStart = 45'000.1;
  double dtEnd = 45'000.9;
  std::int64_t nMessageID = 701;
  bool bHistory = false;
  std::string strName = "name";
  std::string strAccountID = "A";
  std::int64_t nWalletID = 0x1'0000'0002;
  std::uint8_t ttType = 0;  // TAlgoTaskType: participative
  double dtCreation = 44'999.5;
  double dtClose = 0;
  double dtLastUpdate = 45'000.2;
  std::uint8_t tsSource = 1;          // TTaskSource
  std::int32_t TradeStrategy = 1002;  // TBrokerStrategyType: day trade
  bool bUseTradingHour = true;
  std::string strOperatorID = "op";
  std::string strDeskID = "desk";
  std::string strMemoID = "memo";
  bool bUseCrossMatch = true;
  bool bStartPaused = false;
  // The tail.
  std::string strSenderName = "sender";
  std::int64_t nCareID = 0;  // the single care id of older servers, none at 0
  std::vector<std::int64_t> lstCareID = {81, 82};
  bool bSendFractionalOrder = true;
  std::uint8_t nAutomaticCheckbox = 4;  // TAutomaticCheckboxes: the end date
  std::uint8_t vsValidStatus = 1;       // TValidationStatus: valid
  std::string strValidationUser = "val";
  double dtValidation = 45'000.3;

  TFields Fields() const {
    TFields fields = TFields()
                         .I64(nTaskID)
                         .I64(nVelmarID)
                         .Double(dtStart)
                         .Double(dtEnd)
                         .I64(nMessageID)
                         .U8(bHistory)
                         .Text8(strName)
                         .Text8(strAccountID)
                         .I64(nWalletID)
                         .U8(ttType)
                         .Double(dtCreation)
                         .Double(dtClose)
                         .Double(dtLastUpdate)
                         .U8(tsSource)
                         .I32(TradeStrategy)
                         .U8(bUseTradingHour)
                         .Text8(strOperatorID)
                         .Text8(strDeskID)
                         .Text8(strMemoID)
                         .U8(bUseCrossMatch)
                         .U8(bStartPaused)
                         .Text8(strSenderName)
                         .I64(nCareID)
                         .U8(static_cast<std::uint8_t>(lstCareID.size()));
    for (const std::int64_t nID : lstCareID) fields.I64(nID);
    return fields.U8(bSendFractionalOrder)
        .U8(nAutomaticCheckbox)
        .U8(vsValidStatus)
        .Text16(strValidationUser)
        .Double(dtValidation);
  }
};

inline TFields TwapFields(const TWAPParameters& twap) {
  return TFields()
      .I32(twap.nInterventions)
      .Double(twap.dAggressiveness)
      .U8(twap.bFollowTendency)
      .U8(twap.bFinalAdjustment)
      .U8(static_cast<std::uint8_t>(twap.nRandom))
      .U8(twap.bRedistAfterPause)
      .I64(twap.nQtdMaxMarket)
      .U8(twap.bAutoRedist);
}

// A hedge of a participative task: sell 9 WDO.
struct HedgeParameters {
  std::int32_t nCorretoraID = 3;
  std::string strAccountID = "HA";
  std::string strSubAccountID = "HS";
  std::string strTicker = "WDO";
  std::uint8_t nBolsa = 'F';
  std::uint8_t bosSide = 2;      // TOrderSide: sell
  std::uint8_t htHedgeType = 1;  // THedgeType
  std::int64_t nQuantity = 9;
  double dHedgeFactor = 0.5;
  double dRoundHedgePerc = 0.25;
  std::uint8_t hrtRatioType = 1;
  double dABRatio = 2.0;

  TFields Fields() const {
    return TFields()
        .I32(nCorretoraID)
        .Text8(strAccountID)
        .Text8(strSubAccountID)
        .Text8(strTicker)
        .U8(nBolsa)
        .U8(bosSide)
        .U8(htHedgeType)
        .I64(nQuantity)
        .Double(dHedgeFactor)
        .Double(dRoundHedgePerc)
        .U8(hrtRatioType)
        .Double(dABRatio);
  }
};

// The asset and the sizes of a participative task's orders, as the task and its request both carry them: 1,000
// PETR4 bought in orders of 100.
struct ParticipativaOrder {
  std::uint8_t nBolsa = 'B';
  std::string strTicker = "PETR4";
  std::int64_t nTotalQuantity = 1000;
  double dFinancial = 0.5;
  std::int64_t nOrderQuantity = 100;
  std::uint8_t bosSide = 1;  // TOrderSide: buy
  double dPrice = 10.5;
  double dWouldPrice = 9.5;
  std::int64_t nWouldQuantity = 7;

  TFields Fields() const {
    TFields fields = TFields().U8(nBolsa).Text8(strTicker).I64(nTotalQuantity).Double(dFinancial);
    return fields.I64(nOrderQuantity).U8(bosSide).Double(dPrice).Double(dWouldPrice).I64(nWouldQuantity);
  }
};

// How a participative task trades, up to its strategy and execution style, as the task and its request carry it: a
// TWAP at the best offer.
struct ParticipativaRules {
  std::uint8_t pcConfigs = 0;  // TParticipativaConfigs
  double dGapLimit = 0.25;
  std::int32_t nForceSeconds = 3;
  double dMarketShare = 0.75;
  std::uint8_t nFilter = 4;  // TTradeFilters: direct
  double dFilterPrice = 1.75;
  std::uint8_t psStrategy = 2;  // TParticipativaStrategy: TWAP
  std::uint8_t aesStyle = 3;    // TExecutionStyle: best offer sniper, which sends the ghost price twice

  TFields Fields() const {
    TFields fields = TFields().U8(pcConfigs).Double(dGapLimit).I32(nForceSeconds).Double(dMarketShare);
    return fields.U8(nFilter).Double(dFilterPrice).U8(psStrategy).U8(aesStyle);
  }
};

// The body of a participative task: a TWAP that buys 1,000 PETR4, IBOV as its reference asset.
struct ParticipativaTask {
  ParticipativaOrder Order;
  std::int64_t nWouldQuantityAparente = 6;
  // Several orders at a time (TParticipativaConfigs: multiple), at a fixed price (TExecutionStyle).
  ParticipativaRules Rules{.pcConfigs = 2, .aesStyle = 2};
  TWAPParameters Twap{.nInterventions = 4,
                      .dAggressiveness = 0.5,
                      .bFollowTendency = true,
                      .bFinalAdjustment = false,
                      .nRandom = 7,
                      .bRedistAfterPause = true,
                      .nQtdMaxMarket = 66,
                      .bAutoRedist = true};
  // A fixed price reads its validity from the style's block; the block may also claim to be empty.
  TFields Style = TFields().U8(3);
  double dGhostPrice = 11.5;
  double dPriceOffset1 = 0.125;
  std::uint8_t lprRules = 4;  // TLimitPriceRules: the reference asset alone, so that it follows
  std::int64_t nClosingAditional = 2;
  bool bClosingRest = true;
  std::vector<HedgeParameters> lstHedge = {HedgeParameters{}};
  std::uint8_t nRefBolsa = 'B';
  std::string strRefTicker = "IBOV";
  std::int32_t nMaxSpread = 9;
  double dPriceOffset2 = 0.375;
  double dStopPrice = 12.5;
  double dWouldFinancial = 8.5;

  // Each inner block with nNewerBytes that a newer server appends; an empty style block stays empty.
  TFields Fields(std::size_t nNewerBytes = 0) const {
    TFields fields = Order.Fields()
                         .I64(nWouldQuantityAparente)
                         .Append(Rules.Fields())
                         .Append(DumbarBlock(TwapFields(Twap), nNewerBytes))
                         .Append(Style.Size() == 0 ? DumbarBlock(Style) : DumbarBlock(Style, nNewerBytes))
                         .Double(dGhostPrice)
                         .Double(dPriceOffset1)
                         .U8(lprRules)
                         .I64(nClosingAditional)
                         .U8(bClosingRest)
                         .I32(static_cast<std::int32_t>(lstHedge.size()));
    for (const HedgeParameters& hedge : lstHedge) fields.Append(DumbarBlock(hedge.Fields(), nNewerBytes));
    return fields.U8(nRefBolsa)
        .Text8(strRefTicker)
        .Zeros(8)  // reserved
        .I32(nMaxSpread)
        .Double(dPriceOffset2)
        .Double(dStopPrice)
        .Double(dWouldFinancial);
  }
};

// A leg of a spread task: 100 DI1F27.
struct SpreadAsset {
  std::uint8_t nBolsa = 'F';
  std::string strTicker = "DI1F27";
  std::int64_t nTotalQuantity = 100;
  std::uint8_t bosSide = 1;  // TOrderSide: buy
  std::int64_t nMaxFishing = 10;
  std::int64_t nMinFishing = 5;
  std::uint8_t nAssetConfig = 1;  // TSpreadAssetConfigs
  std::uint8_t frRule = 2;        // TFishingRule
  double dFinancial = 3.5;

  TFields Fields() const {
    return TFields()
        .U8(nBolsa)
        .Text8(strTicker)
        .I64(nTotalQuantity)
        .U8(bosSide)
        .I64(nMaxFishing)
        .I64(nMinFishing)
        .U8(nAssetConfig)
        .U8(frRule)
        .Double(dFinancial);
  }
};

// The two sides of a cross spread.
struct SpreadSides {
  std::int32_t nBuyBroker = 21;
  std::string strBuyAccountID = "BA";
  std::string strBuySubAccountID = "BSA";
  std::int32_t nSellBroker = 22;
  std::string strSellAccountID = "SA2";
  std::string strSellSubAccountID = "SSA2";

  TFields Fields() const {
    return TFields()
        .I32(nBuyBroker)
        .Text8(strBuyAccountID)
        .Text8(strBuySubAccountID)
        .I32(nSellBroker)
        .Text8(strSellAccountID)
        .Text8(strSellSubAccountID);
  }
};

// An entry of a cash-and-carry's distribution.
struct CashDistribution {
  std::string strTicker = "WDOF27";
  std::int64_t nNewQtd = 7;
  std::uint8_t ccdDistType = 1;
  std::uint8_t crType = 0;
};

// What a cash-and-carry adds, which ends with its sell side only.
struct CashCarry {
  std::int32_t nQtdInterventions = 2;
  std::uint8_t ccrTaxRate = 1;
  double dFixedRate = 0.1;
  std::uint8_t cccConfigs = 1;  // TCashCarryConfigs
  std::vector<CashDistribution> lstDistribution = {CashDistribution{}};
  double dMaxFinAtContras = 99.5;
  std::int32_t nSellBroker = 44;
  std::string strSellAccountID = "SA";
  std::string strSellSubAccountID = "SSA";

  TFields Fields() const {
    TFields fields = TFields().I32(nQtdInterventions).U8(ccrTaxRate).Double(dFixedRate).U8(cccConfigs);
    fields.I32(static_cast<std::int32_t>(lstDistribution.size()));
    for (const CashDistribution& entry : lstDistribution) {
      fields.Text8(entry.strTicker).I64(entry.nNewQtd).U8(entry.ccdDistType).U8(entry.crType);
    }
    return fields.Double(dMaxFinAtContras).I32(nSellBroker).Text8(strSellAccountID).Text8(strSellSubAccountID);
  }
};

// The legs of a spread task, each as `leg` writes it, and its strategy, as the task and its request carry them.
template <class TTask>
TFields SpreadLegsFields(const TTask& task, TFields (*leg)(const SpreadAsset&)) {
  TFields fields = TFields().U8(static_cast<std::uint8_t>(task.lstAssets.size()));
  for (const SpreadAsset& asset : task.lstAssets) fields.Append(leg(asset));
  return fields.U8(task.ssStrategy)
      .Double(task.sTarget)
      .U8(task.nConfig)
      .I64(task.nAttachedFishing)
      .U8(task.crRoutine)
      .I64(task.nAutomatic);
}
// The stop, the targets and the fishing that end a spread task and its request.
template <class TTask>
TFields SpreadTargetFields(const TTask& task) {
  return TFields()
      .Double(task.dDiffStop)
      .U16(task.nTargetConfig)
      .Double(task.dSpreadGain)
      .Double(task.dSpreadLoss)
      .U8(task.ppPescaPriority)
      .Double(task.dExecutionProportion);
}

// The body of a spread task; the sides follow a cross strategy, the cash-and-carry block its own strategy.
struct SpreadTask {
  std::vector<SpreadAsset> lstAssets = {SpreadAsset{}};
  std::uint8_t ssStrategy = 19;  // TSpreadStrategyType: cash and carry
  double sTarget = 0.75;
  std::uint8_t nConfig = 0;  // TSpreadConfigs
  std::int64_t nAttachedFishing = 11;
  std::uint8_t crRoutine = 1;  // TCorrectionRoutine
  std::int64_t nAutomatic = 12;
  double dCasado = 4.5;
  std::optional<SpreadSides> Sides;
  std::int32_t nCorrectionMargin = 13;
  std::optional<CashCarry> Cash;
  bool bManualQty = true;
  double dDiffStop = 0.2;
  std::uint16_t nTargetConfig = 3;  // TSpreadTargetConfigs
  double dSpreadGain = 0.3;
  double dSpreadLoss = 0.4;
  std::uint8_t ppPescaPriority = 1;  // TFishingPriority
  double dExecutionProportion = 0.5;

  TFields Fields() const {
    TFields fields =
        SpreadLegsFields(*this, [](const SpreadAsset& asset) { return DumbarBlock(asset.Fields()); }).Double(dCasado);
    if (Sides) fields.Append(Sides->Fields());
    fields.I32(nCorrectionMargin);
    if (Cash) fields.Append(Cash->Fields());
    return fields.U8(bManualQty).Append(SpreadTargetFields(*this));
  }
};

// The partner block of a custom task of the one partner type there is.
inline TFields BrisanFields(const TCustomBrisanRec& brisan) {
  TFields fields = TFields()
                       .U8(brisan.AssetID.nBolsa)
                       .Text8(brisan.AssetID.strTicker)
                       .I64(brisan.nQtd)
                       .U8(brisan.bAllowReentry)
                       .Double(brisan.dTargetMin)
                       .Double(brisan.dTargetMax)
                       .I64(brisan.nBookMinQtd)
                       .Double(brisan.dMarketSharePerc)
                       .I64(brisan.nBreakeven)
                       .I64(brisan.nStopLoss)
                       .I64(brisan.nSpreadLoss)
                       .U8(brisan.bZeroPosition)
                       .U8(static_cast<std::uint8_t>(brisan.lstMarketMakers.size()));
  for (const std::int32_t nBroker : brisan.lstMarketMakers) fields.I32(nBroker);
  return fields;
}

// The partner's strategy on 100 PETR4, with two market makers.
inline TCustomBrisanRec BrisanOfPetr() {
  TCustomBrisanRec brisan;
  static_cast<TBrisanParameters&>(brisan) = {.nQtd = 100,
                                             .bAllowReentry = true,
                                             .dTargetMin = 1.5,
                                             .dTargetMax = 2.5,
                                             .nBookMinQtd = 50,
                                             .dMarketSharePerc = 0.3,
                                             .nBreakeven = 1,
                                             .nStopLoss = 2,
                                             .nSpreadLoss = 3,
                                             .bZeroPosition = true,
                                             .lstMarketMakers = {7, 8}};
  brisan.AssetID.strTicker = "PETR4";
  brisan.AssetID.nBolsa = 'B';
  return brisan;
}

// The body of a custom task: its type, then its partner block.
struct CustomTask {
  std::int32_t tptType = 1;  // TCustomType: the partner above
  TFields Partner = BrisanFields(BrisanOfPetr());

  TFields Fields() const { return TFields().I32(tptType).Append(DumbarBlock(Partner)); }
};

// The status of one of a task's assets.
struct StatusAsset {
  std::string strTicker = "PETR4";
  std::int64_t nExecutedQtd = 10;
  std::int64_t nRemainingQtd = 20;
  std::int64_t nOpenQtd = 30;
  double dOpenPrice = 1.5;
  double dAveragePrice = 2.5;
  std::uint8_t asStatus = 2;  // TResponseAssetStatus
  std::string strReason = "why";
  std::int64_t nCrossQtd = 4;
  double dCrossFinancial = 5.5;
  double dExecutedFin = 6.5;

  TFields Fields() const {
    return TFields()
        .Text8(strTicker)
        .I64(nExecutedQtd)
        .I64(nRemainingQtd)
        .I64(nOpenQtd)
        .Double(dOpenPrice)
        .Double(dAveragePrice)
        .U8(asStatus)
        .Text8(strReason)
        .I64(nCrossQtd)
        .Double(dCrossFinancial)
        .Double(dExecutedFin);
  }
};

// What a participative task's status adds.
inline TFields ParticipativaStatusFields(const TDumbarResp& status) {
  return TFields()
      .I64(status.nRemainWouldQtd)
      .Double(status.dRemainFinancial)
      .Double(status.dAvgWouldPrice)
      .I64(status.nExecQtdWould)
      .I64(status.nOpenQtdWould)
      .Double(status.dOpenWouldPrice)
      .I64(status.nQtdLate);
}

// What a spread task's status adds.
inline TFields SpreadStatusFields(const TDumbarResp& status) {
  return TFields().Double(status.dEffective).Double(status.dSpreadMarket);
}

// A task's status: working, with one asset and a participative task's figures.
struct TaskStatus {
  std::uint8_t ctsStatus = 2;  // TAlgoTaskStatus: working
  std::string strMessage = "msg";
  std::vector<StatusAsset> lstAssets = {StatusAsset{}};
  TFields ByType = ParticipativaStatusFields({.nRemainWouldQtd = 1,
                                              .dRemainFinancial = 2,
                                              .dAvgWouldPrice = 3,
                                              .nExecQtdWould = 4,
                                              .nOpenQtdWould = 5,
                                              .dOpenWouldPrice = 6,
                                              .nQtdLate = 7});

  TFields Fields(std::size_t nNewerBytes = 0) const {
    TFields fields = TFields().U8(ctsStatus).Text8(strMessage).U8(static_cast<std::uint8_t>(lstAssets.size()));
    for (const StatusAsset& asset : lstAssets) fields.Append(DumbarBlock(asset.Fields(), nNewerBytes));
    return fields.Append(DumbarBlock(ByType, nNewerBytes));
  }
};

// A whole task: its head, its type's body and its status, each a block, each block with nNewerBytes appended.
struct DumbarTask {
  TaskBasicInfo Basic;
  TFields Content = ParticipativaTask{}.Fields();
  TaskStatus Status;
  std::size_t nNewerBytes = 0;

  TBytes Bytes() const {
    return DumbarMessage(TDumbarReply::Task, TFields()
                                                 .Append(DumbarBlock(Basic.Fields(), nNewerBytes))
                                                 .Append(DumbarBlock(Content, nNewerBytes))
                                                 .Append(DumbarBlock(Status.Fields(nNewerBytes), nNewerBytes)));
  }
};

// The head of a task's status.
struct TaskBasicStatus {
  std::string strAccountID = "A";
  std::int64_t nWalletID = 2;
  std::int64_t nMessageID = 70;
  std::int64_t nTaskID = 501;
  std::uint8_t ttType = 1;  // TAlgoTaskType: spread

  TFields Fields() const {
    return TFields().Text8(strAccountID).I64(nWalletID).I64(nMessageID).I64(nTaskID).U8(ttType);
  }
};

struct DumbarTaskStatus {
  TaskBasicStatus Basic;
  TaskStatus Status;

  TBytes Bytes() const {
    return DumbarMessage(TDumbarReply::TaskStatus,
                         TFields().Append(DumbarBlock(Basic.Fields())).Append(DumbarBlock(Status.Fields())));
  }
};

// --- Results, histories, events and care orders ---------------------------------------------------------------------

// The service's answer to its login.
struct DumbarLoginResult {
  std::uint8_t LoginResult = 0;  // TAuthResult

  TBytes Bytes() const { return DumbarMessage(TDumbarReply::LoginResult, TFields().U8(LoginResult)); }
};

struct DumbarMessageResult {
  std::int64_t nMessageID = 77;
  std::uint8_t ResultCode = 2;  // TMessageResultCode: sent to the proxy
  std::int64_t nTaskID = 501;
  std::string strMessage = "ok";

  TBytes Bytes() const {
    return DumbarMessage(TDumbarReply::MessageResult,
                         TFields().I64(nMessageID).U8(ResultCode).I64(nTaskID).Text8(strMessage));
  }
};

// The end of a task or care history: its account, empty for all of them, and, from newer servers, the message id.
struct DumbarHistoryEnd {
  TDumbarReply type = TDumbarReply::TaskHistoryEnd;
  std::string strAccountID = "A";
  std::optional<std::int64_t> nMessageID = 701;

  TBytes Bytes() const {
    TFields body = TFields().Text8(strAccountID);
    if (nMessageID) body.I64(*nMessageID);
    return DumbarMessage(type, body);
  }
};

// An event of a task.
struct TaskEvent {
  double dtTime = 45'000.5;
  std::uint8_t tetType = 1;
  std::uint8_t ctsStatus = 2;  // TAlgoTaskStatus
  std::string strReason = "r";
  std::int64_t nQtdRemaining = 10;
  std::string strLogin = "login";
  std::int32_t nEventID = 1;
};

// A chunk of a task's events.
struct DumbarTaskEvents {
  std::string strAccountID = "A";
  std::int64_t nTaskID = 9;
  bool bLast = true;
  std::vector<TaskEvent> lstEvents;

  TBytes Bytes() const {
    TFields body = TFields().Text8(strAccountID).I64(nTaskID).U8(bLast);
    for (const TaskEvent& event : lstEvents) {
      body.Double(event.dtTime)
          .U8(event.tetType)
          .U8(event.ctsStatus)
          .Text8(event.strReason)
          .I64(event.nQtdRemaining)
          .Text8(event.strLogin)
          .I32(event.nEventID);
    }
    return DumbarMessage(TDumbarReply::TaskEvents, body);
  }
};

struct DumbarTaskValidResult {
  std::string strAccount = "A";
  std::int64_t nTaskID = 501;
  std::uint8_t vsValid = 1;  // TValidationStatus: valid
  std::string strValidationUser;
  double dtValidation = 0;

  TBytes Bytes() const {
    return DumbarMessage(
        TDumbarReply::TaskValidResult,
        TFields().Text8(strAccount).I64(nTaskID).U8(vsValid).Text16(strValidationUser).Double(dtValidation));
  }
};

// A care order to sell 300 VALE3, its ticker before its exchange.
struct DumbarCare {
  bool bHistory = false;
  std::int64_t nMessageID = 55;
  std::string strSenderAccID = "S";
  std::string strOperatorID = "op";
  std::int64_t nCareID = 66;
  std::uint8_t ccsStatus = 1;  // TCareStatus
  std::string strExternID = "ext";
  std::string strTicker = "VALE3";
  std::uint8_t nBolsa = 'B';
  std::int64_t nQtd = 300;
  std::uint8_t bosSide = 2;  // TOrderSide: sell
  double dPrice = 1.5;
  std::vector<std::string> lstOrders = {"o1", "o2"};
  std::vector<std::int64_t> lstTasks = {501};
  std::string strInstruction = "instr";
  std::int64_t nQtdExec = 100;
  double dAvgPrice = 1.25;
  std::string strMessage = "m";
  double dtCreation = 45'000.1;
  double dtClose = 0;
  std::int64_t nQtdManual = 5;
  double dAvgManual = 1.75;
  std::string strOperatorName = "Oper";
  std::int64_t nNewQtd = 400;
  double dNewPrice = 1.6;
  std::string strNewInstruction = "new";
  std::int64_t nAllocatedQtd = 50;

  TBytes Bytes() const {
    TFields body = TFields()
                       .U8(bHistory)
                       .I64(nMessageID)
                       .Text8(strSenderAccID)
                       .Text8(strOperatorID)
                       .I64(nCareID)
                       .U8(ccsStatus)
                       .Text8(strExternID)
                       .Text8(strTicker)
                       .U8(nBolsa)
                       .I64(nQtd)
                       .U8(bosSide)
                       .Double(dPrice)
                       .I32(static_cast<std::int32_t>(lstOrders.size()));
    for (const std::string& order : lstOrders) body.Text8(order);
    body.I32(static_cast<std::int32_t>(lstTasks.size()));
    for (const std::int64_t nTaskID : lstTasks) body.I64(nTaskID);
    body.Text16(strInstruction)
        .I64(nQtdExec)
        .Double(dAvgPrice)
        .Text8(strMessage)
        .Double(dtCreation)
        .Double(dtClose)
        .I64(nQtdManual)
        .Double(dAvgManual)
        .Text8(strOperatorName)
        .I64(nNewQtd)
        .Double(dNewPrice)
        .Text16(strNewInstruction)
        .I64(nAllocatedQtd);
    return DumbarMessage(TDumbarReply::Care, body);
  }
};

struct DumbarCareStatus {
  std::string strSenderAccID = "S";
  std::string strOperatorID = "op";
  std::int64_t nCareID = 66;
  std::uint8_t ccsStatus = 4;  // TCareStatus: done
  std::int64_t nQtdExec = 10;
  double dAvgPrice = 2.5;
  std::string strMessage = "done";
  std::int64_t nAllocatedQtd = 7;

  TBytes Bytes() const {
    return DumbarMessage(TDumbarReply::CareStatus, TFields()
                                                       .Text8(strSenderAccID)
                                                       .Text8(strOperatorID)
                                                       .I64(nCareID)
                                                       .U8(ccsStatus)
                                                       .I64(nQtdExec)
                                                       .Double(dAvgPrice)
                                                       .Text8(strMessage)
                                                       .I64(nAllocatedQtd));
  }
};

// --- The requests ---------------------------------------------------------------------------------------------------

// The version that most requests carry, and that of a custom task.
inline constexpr std::int64_t c_nDumbarVersion = 44;
inline constexpr std::int64_t c_nDumbarCustomVersion = 7;

// A request: the broker's low 16 bits, the message id, the inner type and the message id again, then the body.
inline TBytes DumbarRequestFrame(TDumbarRequest type, std::int64_t nMessageID, const TFields& body,
                                 std::uint16_t nBroker = c_nBroker) {
  return Frame(TToServer::Dumbar, TFields().U16(nBroker).I64(nMessageID).U8(Code(type)).I64(nMessageID).Append(body));
}

// Each request record names its type and lays out its body.
template <class TRecord>
TBytes DumbarRequestBytes(const TRecord& request, std::int64_t nMessageID) {
  return DumbarRequestFrame(request.Type(), nMessageID, request.Body());
}

// The cancel of a task, or, without a task id, of every task of the account.
struct CancelTaskRequest {
  std::string strAccount = "ACC";
  std::string strSenha = "pw";
  std::optional<std::int64_t> nTaskID;

  TDumbarRequest Type() const { return nTaskID ? TDumbarRequest::CancelTask : TDumbarRequest::CancelAllTasks; }
  TFields Body() const {
    TFields body = TFields().Text8(strAccount).Text8(strSenha);
    if (nTaskID) body.I64(*nTaskID);
    return body;
  }
};

// A task paused, or resumed.
struct PauseTaskRequest {
  std::string strAccount = "ACC";
  std::string strSenha = "pw";
  std::int64_t nTaskID = 0;
  std::uint8_t tsStatus = 9;  // TAlgoTaskStatus: paused

  TDumbarRequest Type() const { return TDumbarRequest::PauseTask; }
  TFields Body() const { return TFields().Text8(strAccount).Text8(strSenha).I64(nTaskID).U8(tsStatus); }
};

// An account's tasks or care orders over a period.
struct HistoryRequest {
  TDumbarRequest type = TDumbarRequest::TaskHistory;
  std::string strAccount = "A";
  double dtBegin = 0;
  double dtEnd = 0;

  TDumbarRequest Type() const { return type; }
  TFields Body() const { return TFields().Text8(strAccount).Double(dtBegin).Double(dtEnd); }
};

struct FixAttachmentRequest {
  std::string strAccount = "A";
  std::string strSenha = "p";
  std::int64_t nTaskID = 0;
  std::uint8_t nBolsa = 'B';
  std::string strTicker;
  std::uint8_t crRoutine = 0;  // TCorrectionRoutine

  TDumbarRequest Type() const { return TDumbarRequest::FixAttachment; }
  TFields Body() const {
    return TFields().Text8(strAccount).Text8(strSenha).I64(nTaskID).U8(nBolsa).Text8(strTicker).U8(crRoutine);
  }
};

// A task's events; the version comes last here, in four bytes.
struct EventRequest {
  std::string strAccountID = "A";
  std::int64_t nTaskID = 0;
  std::int64_t nVelmarID = 0;

  TDumbarRequest Type() const { return TDumbarRequest::EventRequest; }
  TFields Body() const {
    return TFields().Text8(strAccountID).I64(nTaskID).I64(nVelmarID).I32(static_cast<std::int32_t>(c_nDumbarVersion));
  }
};

struct CareActionRequest {
  std::string strOperatorID = "op";
  std::int64_t nCareID = 0;
  std::uint8_t catAction = 0;
  std::string strRejectMessage;

  TDumbarRequest Type() const { return TDumbarRequest::CareAction; }
  TFields Body() const {
    return TFields().I64(c_nDumbarVersion).Text8(strOperatorID).I64(nCareID).U8(catAction).Text16(strRejectMessage);
  }
};

// A new care order, or its cancel; the ticker goes before its exchange.
struct NewCareRequest {
  std::int64_t nCareID = 0;
  std::string strSenderAccID;
  std::string strTicker;
  std::uint8_t nBolsa = 'B';
  std::uint8_t bosSide = 1;  // TOrderSide
  std::int64_t nQtd = 0;
  double dPrice = 0;
  std::string strInstruction;
  bool bCancel = false;

  TDumbarRequest Type() const { return TDumbarRequest::NewCare; }
  TFields Body() const {
    return TFields()
        .I64(c_nDumbarVersion)
        .I64(nCareID)
        .Text8(strSenderAccID)
        .Text8(strTicker)
        .U8(nBolsa)
        .U8(bosSide)
        .I64(nQtd)
        .Double(dPrice)
        .Text16(strInstruction)
        .U8(bCancel);
  }
};

struct CareManualFillRequest {
  std::string strOperatorID;
  std::int64_t nCareID = 0;
  std::int64_t nQtd = 0;
  double dPrice = 0;

  TDumbarRequest Type() const { return TDumbarRequest::CareManualFill; }
  TFields Body() const {
    return TFields().I64(c_nDumbarVersion).Text8(strOperatorID).I64(nCareID).I64(nQtd).Double(dPrice);
  }
};

// An action on a cash-and-carry task, or a task's validation, whose last byte is then the TValidationStatus.
struct TaskActionRequest {
  TDumbarRequest type = TDumbarRequest::CashAction;
  std::string strAccount = "A";
  std::string strSenha = "p";
  std::int64_t nTaskID = 0;
  std::uint8_t nAction = 0;

  TDumbarRequest Type() const { return type; }
  TFields Body() const {
    return TFields().I64(c_nDumbarVersion).Text8(strAccount).Text8(strSenha).I64(nTaskID).U8(nAction);
  }
};

// An order of a task placed by hand, by the operator's login.
struct ManualOrderRequest {
  std::string strGHP;
  std::int64_t nTaskID = 0;
  std::string strTicker;
  std::int64_t nQty = 0;
  double dPrice = 0;

  TDumbarRequest Type() const { return TDumbarRequest::ManualOrder; }
  TFields Body() const {
    return TFields().I64(c_nDumbarVersion).Text8(strGHP).I64(nTaskID).Text8(strTicker).I64(nQty).Double(dPrice);
  }
};

// When and how a new task trades, the cares it works and its window.
struct TaskSchedule {
  bool bUseTradingHour = true;
  std::uint8_t tsSource = 2;          // TTaskSource: the spread form
  std::int32_t TradeStrategy = 1002;  // TBrokerStrategyType: day trade
  std::int64_t nTaskID = -1;
  std::vector<std::int64_t> lstCareID = {31};
  std::int64_t nVelmarID = 41;
  double dtStart = 1.25;
  double dtEnd = 2.25;

  TFields Fields() const {
    TFields fields = TFields().U8(bUseTradingHour).U8(tsSource).I32(TradeStrategy).I64(nTaskID);
    fields.U8(static_cast<std::uint8_t>(lstCareID.size()));
    for (const std::int64_t nCareID : lstCareID) fields.I64(nCareID);
    return fields.I64(nVelmarID).Double(dtStart).Double(dtEnd);
  }
};

// The head of a new participative or spread task; the wallet id goes as its low 32 bits.
struct NewTaskHead {
  std::string strAccountID = "A";
  std::int32_t nWalletID = 5;
  std::string strSenha = "p";
  std::string strName = "n";
  TaskSchedule Schedule;

  TFields Fields() const {
    return TFields()
        .I64(c_nDumbarVersion)
        .Text8(strAccountID)
        .I32(nWalletID)
        .Text8(strSenha)
        .Text8(strName)
        .Append(Schedule.Fields());
  }
};

// Where a new task says who works it: operator, desk and memo, then cross match and start paused.
struct TaskDesk {
  std::string strOperatorID = "o";
  std::string strDeskID = "d";
  std::string strMemoID = "m";
  bool bUseCrossMatch = true;
  bool bStartPaused = false;

  TFields Fields() const {
    return TFields().Text8(strOperatorID).Text8(strDeskID).Text8(strMemoID).U8(bUseCrossMatch).U8(bStartPaused);
  }
};

// A new participative task: a TWAP that buys 1,000 PETR4 at the best offer, IBOV as its reference asset.
struct NewParticipativaRequest {
  NewTaskHead Head;
  ParticipativaOrder Order;
  double dWouldFinancial = 8.5;
  std::int64_t nWouldQuantityAparente = 6;
  std::vector<HedgeParameters> lstHedge;
  ParticipativaRules Rules;
  TFields Params;                           // the strategy's parameters, where it carries any
  std::optional<std::uint8_t> btfValidity;  // TOrderValidity, for a fixed price only
  double dGhostPrice = 11.5;
  TaskDesk Desk;
  std::int64_t nClosingAditional = 2;
  bool bClosingRest = false;
  std::uint8_t lprRules = 4;  // TLimitPriceRules: the reference asset alone, so that it follows
  double dPriceOffset1 = 0.125;
  double dPriceOffset2 = 0.375;
  std::optional<std::string> strRefTicker = "IBOV";
  std::uint8_t nRefBolsa = 'B';
  std::int32_t nMaxSpread = 9;
  double dStopPrice = 12.5;
  bool bSendFractionalOrder = true;
  std::uint8_t nAutomaticCheckbox = 2;  // TAutomaticCheckboxes: the interventions

  TDumbarRequest Type() const { return TDumbarRequest::NewParticipativa; }
  TFields Body() const {
    constexpr std::uint8_t c_nBestOfferSniper = 3;
    TFields body = Head.Fields()
                       .Append(Order.Fields())
                       .Double(dWouldFinancial)
                       .I64(nWouldQuantityAparente)
                       .I32(static_cast<std::int32_t>(lstHedge.size()));
    for (const HedgeParameters& hedge : lstHedge) body.Append(hedge.Fields());
    body.Append(Rules.Fields()).Append(Params);
    if (btfValidity) body.U8(*btfValidity);
    if (Rules.aesStyle == c_nBestOfferSniper) body.Double(dGhostPrice);
    body.Double(dGhostPrice)
        .Append(Desk.Fields())
        .I64(nClosingAditional)
        .U8(bClosingRest)
        .U8(lprRules)
        .Double(dPriceOffset1)
        .Double(dPriceOffset2);
    if (strRefTicker) body.Text8(*strRefTicker).U8(nRefBolsa);
    return body.I32(nMaxSpread).Double(dStopPrice).U8(bSendFractionalOrder).U8(nAutomaticCheckbox);
  }
};

// A new spread task: a cash and carry with one leg that sells 5 DOLF25.
struct NewSpreadRequest {
  NewTaskHead Head;
  std::vector<SpreadAsset> lstAssets;
  std::uint8_t ssStrategy = 19;  // TSpreadStrategyType: cash and carry
  double sTarget = 0;
  std::uint8_t nConfig = 0;  // TSpreadConfigs
  std::int64_t nAttachedFishing = 0;
  std::uint8_t crRoutine = 0;  // TCorrectionRoutine
  std::int64_t nAutomatic = 0;
  TaskDesk Desk;
  std::optional<double> dCasado;  // for the dollar ratio only
  std::optional<CashCarry> Cash;
  std::optional<SpreadSides> Sides;  // for a cross strategy only
  std::int32_t nCorrectionMargin = 0;
  bool bManualQty = false;
  std::uint8_t nAutomaticCheckbox = 2;  // TAutomaticCheckboxes: the interventions
  double dDiffStop = 0;
  std::uint16_t nTargetConfig = 0;  // TSpreadTargetConfigs
  double dSpreadGain = 0;
  double dSpreadLoss = 0;
  std::uint8_t ppPescaPriority = 0;  // TFishingPriority
  double dExecutionProportion = 0;

  TDumbarRequest Type() const { return TDumbarRequest::NewSpread; }
  TFields Body() const {
    TFields body = Head.Fields()
                       .Append(SpreadLegsFields(*this, [](const SpreadAsset& asset) { return asset.Fields(); }))
                       .Append(Desk.Fields());
    if (dCasado) body.Double(*dCasado);
    if (Cash) body.Append(Cash->Fields());
    if (Sides) body.Append(Sides->Fields());
    return body.I32(nCorrectionMargin).U8(bManualQty).U8(nAutomaticCheckbox).Append(SpreadTargetFields(*this));
  }
};

// A new custom task, at its own version; its operator, desk and memo come before the schedule, its flags after.
struct NewCustomRequest {
  std::int32_t tptType = 0;  // TCustomType
  std::string strAccountID = "A";
  std::int32_t nWalletID = 5;
  std::string strSenha = "p";
  std::string strName = "n";
  std::string strOperatorID = "o";
  std::string strDeskID = "d";
  std::string strMemoID = "m";
  TaskSchedule Schedule;
  bool bUseCrossMatch = true;
  bool bStartPaused = false;

  TDumbarRequest Type() const { return TDumbarRequest::NewCustom; }
  TFields Body() const {
    return TFields()
        .I64(c_nDumbarCustomVersion)
        .I32(tptType)
        .Text8(strAccountID)
        .I32(nWalletID)
        .Text8(strSenha)
        .Text8(strName)
        .Text8(strOperatorID)
        .Text8(strDeskID)
        .Text8(strMemoID)
        .Append(Schedule.Fields())
        .U8(bUseCrossMatch)
        .U8(bStartPaused);
  }
};

}  // namespace velmar::test::krovan
