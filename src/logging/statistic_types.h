// The kinds of usage statistic. The service receives each name less its "st", so the misspelt ones must stay as they
// are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/enum_names.h"

namespace velmar {

// Gives each kind of usage statistic an ordinal and a name, and the statistic writer uses both.
// The ordinal, counted from 0 in the order below, picks the kind's slot in the writer's table of
// send allowances. The name goes into the "type" field of the document that is posted, so renaming
// an enumerator changes what the service receives: ststFullBookIterations, for one, loses only its
// first "st" and arrives as "stFullBookIterations". There are more than 256 kinds, so the ordinals
// need the 16-bit base type. Keep the values consecutive, because the count below is taken from
// the last one.
VELMAR_ENUM(
    TVelmarStatisticType, std::uint16_t, stAcademy, stAccountRegister, stAdjustsConfiguration, stAlarmAmount,
    stAlarmType, stAlgoAggres, stAlgoAutoCorrection, stAlgoChangeState, stAlgoError, stAlgoFinancial,
    stAlgoPrefInsertion, stAlgoSource, stAlgoStatus, stAlgoTabOptions, stAlgoTask, stAnalystDesktop, stAntivirus,
    stAutomatization, stBlurEnabled, stBoletaOrderAlarm, stButtonsFunds, stButtonsRoteamento, stBytesClient,
    stBytesServer, stCalcMonitoring, stCefDownloadDone, stCefNotFound, stChannel, stChartConfig, stChatBan,
    stChatCreateChannel, stChatDailyMsg, stChatHistoryRequest, stChatRequestFail, stChatShare, stChatyy, stChatzz,
    stChecksum, stChecksumAdjust, stChecksumChatChannel, stChecksumChatMsgDiff, stChecksumChatMsgExtra,
    stChecksumChatMsgMiss, stChecksumTimeout, stChromium, stCloseCrash, stCloseReason, stConnectionTimer,
    stConversionRate, stConversionRatePath, stCopilot, stCotationGrid, stCreateSerieLocal, stCurrencyView,
    stCustomStrategy, stDataSerieConvert, stDataSerieErrors, stDataSerieTimeOut, stDDE, stDdeConfig, stDelayCalc,
    stDelayCalcIndicator, stDelayChat, stDelayFiles, stDelayIndicators, stDelayMain, stDelayZephel, stDelayZephelRT,
    stDelayPaintByUnit, stDelayRoteamento, stDelayTiny, stDelayTrade, stDelayTradeRT, stDesktopLoading,
    stDesktopProfileTime, stDesktopScore, stDetachWindow, stDisconnectionCause, stDownloadChecksum, stDownloadSerie,
    stDriverVersionWarning, stDumpFile, stEditInsertTrade, stEncryptType, stErrorMessage, stExcelRTD, stException,
    stExceptionStack, stExportButton, stExtRunningProcess, stFileDownloadFail, stFileDownloadSuccess,
    stFilesThreadMonitoring, stFindAssetInSecurityList, stFolderNotFound, stFPS, stFreshInstall, stGamePlanConfig,
    stGamePlanInteraction, stGamePlanUsage, stGDIObjectsHigh, stGraphicBoard, stGraphTimer, stKrovanTradesChecksum,
    stHiddenWndByPeriod, stIndicatorCreate, stIndicatorPaintDelay, stIndicatorRecalcFull, stIndicatorsHelp,
    stInvalidBook, stInvalidCert, stIpv6Support, stLangRecompile, stLangType, stLanguageLongName, stLangUsageVer,
    stLeadWizard, stLineAlarm, stLoadBalancerResolution, stLogin, stLoginCrash, stLoginSSOExternalBrowser, stLoginType,
    stLogSize, stLongShort, stMacOSVirtualMachine, stMainMonitoring, stMarketReport, stMenuClick, stZephelCount,
    stZephelFull, stZephelFullFallback, stZephelInvalid, stZephelPacketError, stZephelQueueFailSafe, stZephelRestricted,
    stZephelSubscriber, stZephelWasted, stMessageCount, stMessageTime, stMonitorInfo, stMotionTrackerGraphic,
    stMotionTrackerTT, stNewAutoStrategy, stNewsBookmark, stNewsSource, stNotificationLinkOpen, stNotificationRead,
    stNotificationRequestFail, stNotifyProximity, stNoTradesInfo, stNpsAnswerSend, stNpsAvailable, stNpsCloseNotSent,
    stNpsHelpClick, stOccludedFormCount, stOCOLocalManagement, stOffice, stOnboardingSkip, stOpenPositionZeroPrice,
    stOpenURL, stOptionsExecution, stOptionsStrategySubscribe, stOrderOrigin, stOutOfMemory, stPaintDelay,
    stPatcherFailed, stPktsClient, stPktsServer, stUpdatePoolingBytes, stPopupMenuClick, stPositionType, stPowerMeters,
    stPowerModeWarning, stPriceAlarmTimeout, stProcessingDelay, stProductOpen, stProductTheme, stProfileFileSize,
    stProfilePrevent, stProfileSent, stProfileService, stVelmarDialog, stVelmarTimer, stRemoveAsset, stReplayMulti,
    stReplayRequest, stRequestOrdersHistory, stRiskTimerBlock, stRiskTimerSet, stRLPClick, stRobotManager, stRobotOrder,
    stRotAccountNotFound, stRotConfig, stRotLanguage, stRTD, stRunningTime, stSaveDesktopGain, stSaveDesktopTime,
    stScreenCount, stScreenResolution, stSendDelay, stSerieDownloadTime, stServerHalvard, stShareOrderClick,
    stShareOrderSend, stShortcut, stShowHint, stSideBySideChart, stSignatureCheck, stSignatureCheckFile, stSocketClosed,
    stSplitsConfiguration, stStatusOrders, ststFullBookIterations, stStrategyStoreReader, stStreaming,
    stStudiesDuplication, stStudyCreate, stSubscribeDataSerieTimeout, stSubscribeDataSerieFail, stSystemCores,
    stSystemInfo, stSystemNumberInfo, stTab, stThreadLoop, stTickerChecked, stTimeFrame, stTimeZoneMissing,
    stToolbarItem, stTradeHistoryRequest, stTranslationFail, stTrimSerie, stTutorialLearning, stUnknownFuncException,
    stUnsubscribedDailyTimer, stUpdateAborted, stUpdateConnection, stUpdateFail, stUpdateHttpFail, stUpdateNewCreate,
    stUpdateNewEnd, stUpdateNewStart, stUpdateOldEnd, stUpdateOldStart, stUpdateOldSuccess, stUpdateRestart,
    stUpsellClick, stVideoPills, stVirtualPosition, stWalletPosition, stWarnToDeveloper, stWarsaw, stWindowCreate,
    stWizard, stWrongSerie, stX64CheckFail, stAssetMarqueeForm, stAutoAccStratTooBig, stUnsupportedFrequency,
    stInvalidOrderHistory, stCloseCrashDueToApplicationError, stOrderHistoryTimoutRetryLimit, stPositionSubscribeTime,
    stOrderHistoryTime, stSaveLayoutBeforeLoad, stBacktest, stMainMenuMode, stMainMenuToolbarIteraction,
    stMainMenuToolbarItemIteraction, stVelmarAIInferenceRequest, stVelmarAIInferenceResponse, stVelmarAIFeedbackRequest,
    stMainMenuToolbars, stVelmarAITools, stStrategyThermometer, stStrategyImport, stStrategyEditorVersion,
    stChartInterval, stUpdateProvider);

// Taken from the last enumerator, so a kind added after stUpdateProvider must be named here in its
// place. The writer's constructor runs over the ordinals from 0 up to this count to fill in the
// send allowances; with a stale count the new kind would get no allowance from that loop. A kind
// inserted before the last one needs no change here, but it moves the ordinals of those behind it.
inline constexpr std::size_t c_nStatisticTypeCount = Ord(TVelmarStatisticType::stUpdateProvider) + 1;

}  // namespace velmar
