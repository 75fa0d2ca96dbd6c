// The codes that describe an order and the answers to it, with their printable names. They travel as they are, so a
// value that is not listed here is legal and is kept.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/enum_names.h"
#include "core/log_name.h"

namespace velmar {

// 1 to 16 are the FIX side codes.
VELMAR_ENUM(TOrderSide, std::uint8_t, bosBuy = 1, bosSell, bosBuyMinus, bosSellPlus, bosSellShort, bosSellShortExempt,
            bosUndisclosed, bosCross, bosCrossShort, bosCrossShortExempt, bosAsDefined, bosOpposite, bosSubscribe,
            bosRedeem, bosLend, bosBorrow, bosUnknown = 200);

// 1 to 22 are the FIX order-type codes.
VELMAR_ENUM(TOrderType, std::uint8_t, botMarket = 1, botLimit, botStop, botStopLimit, botMarketOnClose,
            botWithOrWithout, botLimitOrBetter, botLimitWithOrWithout, botOnBasis, botOnClose, botLimitOnClose,
            botForexMarket, botPreviouslyQuoted, botPreviouslyIndicated, botForexLimit, botForexSwap,
            botForexPreviouslyQuoted, botFunari, botMarketIfTouched, botMarketWithLeftoverAsLimit,
            botPreviousFundValuationPoint, botNextFundValuationPoint, botPegged, botRetailLiquidityProvider,
            botWalletTransfer, botMarketOnAution = 28, botAdjust, botSyntheticOrder);

// 0 to 7 are the FIX time-in-force codes.
VELMAR_ENUM(TOrderValidity, std::uint8_t, btfDay, btfGoodTillCancel, btfAtTheOpening, btfImmediateOrCancel,
            btfFillOrKill, btfGoodTillCrossing, btfGoodTillDate, btfAtTheClose, btfUnknown = 200, btfGoodForAuction);

VELMAR_ENUM(TStopType, std::uint8_t, sttStopLoss, sttStopGainLoss, sttStart, sttStartHighLow, sttStopAtExchange,
            sttUnknown = 200);

// 0 to 14 are the FIX order-status codes; from 200 on, states that only this library and the routing server give.
VELMAR_ENUM(TOrderStatus, std::uint8_t, bstNew, bstPartiallyFilled, bstFilled, bstDoneForDay, bstCanceled, bstReplaced,
            bstPendingCancel, bstStopped, bstRejected, bstSuspended, bstPendingNew, bstCalculated, bstExpired,
            bstAcceptedForBidding, bstPendingReplace, bstPartiallyFilledCanceled, bstReceived,
            bstPartiallyFilledExpired, bstPartiallyFilledRejected, bstUnknown = 200, bstKrovanCreated, bstBrokerSent,
            bstClientCreated, bstOrderNotCreated, bstCanceledByAdmin, bstDelayFixGateway, bstScheduledOrder);
using TBrokerOrderStatusSet = std::set<TOrderStatus>;

VELMAR_ENUM(TBrokerStrategyType, std::uint16_t, stNormal, stOptionCovered, stDayTrade = 1002);

// How an order zeroes or reverses a position.
VELMAR_ENUM(TOrderClosingType, std::uint8_t, octNotClosing, octPartialClosing, octIntradayClosing, octFullClosing,
            octIntradayInverting, octSwingPartialClosing, octSwingInverting);

// The window, component or service that created a request. The host's requests carry ostDLL.
VELMAR_ENUM(TOrderOrigin, std::uint8_t, ostUnknown, ostCustomBoletaRotForm, ostOrderListRotForm, ostBoletaTurboForm,
            ostDomPanel, ostRotGraphicPanel, ostOrderBasket, ostOrderEdit, ostMain, ostCotationManager, ostRuvMDIForm,
            ostRotGraphicOrder, ostCustomMDIForm, ostFlashPadForm, ostXRayForm, ostOrderGridManager, ostRobotManager,
            ostPositionForm, ostSubAccountXRay, ostSpecialOrderManager, ostMarketOrderManager,
            ostRoteamentoManager = 22, ostFXBoardForm, ostForexForm2, ostSubAccountFinancial, ostValidPass,
            ostLanguageManager, ostLanguageProcessor, ostOptionsExecManager, ostPositionFrame, ostShareOrder,
            ostCopilot, ostBisAskChart, ostVelmarAI, ostAccountManager, ostShortLocate, ostTradeFollowAdminForm,
            ostVoskBoleta = 85, ostVoskAutomatizador, ostVoskEstrategiaSpread, ostVoskAlerta, ostVoskScript,
            ostVoskLivroDaytrade, ostVoskBoletaDaytrade, ostVoskChartTrading, ostDLL = 99, ostMobileBoleta,
            ostMobileBoletaDayTrade, ostMobileOrderList, ostMobileOrderDetails, ostMobileOrderEdit,
            ostMobileOperationDetails, ostMobileSuperDOM, ostMobileChart, ostMobilePosition, ostMobileAssetDetails,
            ostMobileOptionModule, ostMobileConverter, ostMobileChartOrder, ostMobileRemoteControl, ostMobileShareOrder,
            ostHBBoleta = 150, ostHBFastOrder, ostHBOrderList, ostWebRotGraphicPanel, ostWebDomPanel,
            ostWebFinancialReport, ostWebOrderEdit, ostWebConvertFormInstruments, ostWebConvertInstruments,
            ostWebAnalystCall, ostWebWallet, ostWebOptionsStrategies, ostWebBidAsk, ostWebChartTradingOrder,
            ostWebShareOrder, ostBrenic = 200, ostKrovan, ostRiskMonitor, ostCorretora, ostB3, ostDumbar, ostCopyTrade,
            ostConversionForm, ostTest, ostFixServer, ostOMSRisk, ostBrenicLanguageProcessor, ostWallet = 214,
            ostActionZero = 216, ostActionInverter);

// How far a request got, or who refused it. The library itself gives mrcSentToKrovanProxy once it has queued a new
// order, and mrcNotConnectedServer while the routing connection is down.
VELMAR_ENUM(TMessageResultCode, std::uint8_t, mrcStarting, mrcNotConnectedServer, mrcSentToKrovanProxy,
            mrcRejectedZephelLegacy, mrcSentToKrovan, mrcRejectedKrovan, mrcSentToBroker, mrcRejectedBroker,
            mrcSentToMarket, mrcRejectedMarket, mrcAccepted, mrcMarginTypeChangeRejected, mrcPositionModeChangeRejected,
            mrcNeedUpdateFromServer, mrcBlockedByRisk = 24, mrcSubAccount = 50, mrcSubAccountPlan,
            mrcSubAccountResetLimit, mrcSubAccountBrokerage, mrcSubAccountBrokeragePrefix, mrcSubAccountGroup,
            mrcSubAccountGroupInsertion, mrcRiskGroup = 60, mrcRiskPrefix, mrcRiskAccount, mrcResetPasswordResult,
            mrcFinEditTradeResultSucess = 70, mrcFinTradeResultErro, mrcSubAccountPrefixSuccess = 74,
            mrcSubAccountPrefixError, mrcFinancialLossSuccess, mrcInvalidData, mrcInvalidWalletTransfer,
            mrcSubAccountAssetsUpdateSuccess, mrcSubAccountAssetsUpdateError, mrcRejectSubscriberAccount,
            mrcUnknown = 200);

VELMAR_ENUM(TActionRequestType, std::uint8_t, artCancelOrders, artCancelThenZero, artZeroPosition, artInvertPosition,
            artCancelThenInvert);
VELMAR_ENUM(TActionExecutionMode, std::uint8_t, aemWithOrder, aemNetTransfer, aemAutoDecision);
VELMAR_ENUM(TExecutionType, std::uint8_t, extTrade, extCancel);

// OCO strategies: the leg an order belongs to, what was done to it, and how a request ended.
VELMAR_ENUM(TOCOOrderType, std::uint8_t, ooStart, ooGain, ooLoss);
VELMAR_ENUM(TOrderExecType, std::uint8_t, oetNewOrder, oetOrderChange, oetOrderCancel, oetClosedStrategy);
VELMAR_ENUM(StrategyRequestStatus, std::uint8_t, srUnknown, srExecuted, srRejected, srWarning);

// Which part of the algorithmic-order server created an order.
VELMAR_ENUM(TDumbarSourceType, std::uint8_t, cstUnknown, cstDumbar, cstPesca, cstContra, cstHedge, cstWould, cstManual,
            cstZero);

// Names for log lines. Use these rather than EnumName: most drop the prefix, and each treats unlisted values its way.
std::string ToString(TOrderSide side);
std::string ToString(TOrderType type);
std::string ToString(TOrderStatus status);
std::string ToString(TMessageResultCode code);
std::string ToString(TOCOOrderType leg);
std::string ToString(TOrderExecType operation);
std::string ToString(StrategyRequestStatus status);
std::string ValidityToString(TOrderValidity validity);
std::string StopTypeToString(TStopType type);
std::string OrderOriginToString(TOrderOrigin origin);
// The same name for a log line's writer to make; the broker's own origin is a caption, looked up at the call.
TLogName<TOrderOrigin> OrderOriginLogName(TOrderOrigin origin);
std::string TradeStrategyToString(TBrokerStrategyType strategy);
std::string ActionRequestTypeToString(TActionRequestType action);

// Captions in the user's language.
std::string OrderTypeToCaption(TOrderType type);
std::string OrderClosingTypeToString(TOrderClosingType closing);
std::string ToString(TDumbarSourceType source);
// The same caption as a lasting text for a log line: looked up at the call, made by no one.
TLogName<TDumbarSourceType> DumbarSourceLogName(TDumbarSourceType source);

}  // namespace velmar
