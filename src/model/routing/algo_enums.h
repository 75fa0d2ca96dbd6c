// The codes of algorithmic orders ("tasks") and care orders, with their printable names. Usable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "core/enum_set.h"

namespace velmar {

// Tasks of every kind.

VELMAR_ENUM(TAlgoTaskType, std::uint8_t, ttParticipativa, ttSpread, ttParticipativaAlt, ttSpreadAlt, ttCustom, ttDireta,
            ttConditional, ttBasket = 254, ttNone = 255);
VELMAR_ENUM(TAlgoTaskStatus, std::uint8_t, ctsSent, ctsWaiting, ctsWorking, ctsDone, ctsPartiallyDone, ctsInactive,
            ctsRejected, ctsCanceled, ctsPartiallyCanceled, ctsPaused, ctsCreated, ctsNotSent, ctsRejecting,
            ctsEncilhado, ctsWaitingAuction, ctsAntiGaming, ctsReplayDone, ctsWaitingQuit, ctsUnknown = 255);
VELMAR_ENUM(TResponseAssetStatus, std::uint8_t, asFishing, asFixing, asDone, asWaiting, asRejected, asUnknown = 255);
VELMAR_ENUM(TValidationStatus, std::uint8_t, vsPending, vsValid, vsUnknown = 255);
VELMAR_ENUM(TTaskSource, std::uint8_t, atsUnknown, atsParticipativaForm, atsSpreadForm, atsLongShortForm,
            atsOptionsExecutionForm, atsBasketForm, atsCashCarryForm, atsOportunistaForm, atsBloombergIntegration,
            atsInterceptedOrder, atsModuleParticipativaForm, atsModuleSpreadForm);
VELMAR_ENUM(TCustomType, std::uint8_t, tptUnknown, tptBrisan);

// The fields of a task that were computed rather than typed.
VELMAR_ENUM(TAutomaticCheckbox, std::uint8_t, acSendQty, acInterventions, acEndDate, acWouldQty, acQtdMin, acQtdMax,
            acAggressiveness);
using TAutomaticCheckboxes = TEnumSet<TAutomaticCheckbox>;

// Participative tasks: one order worked over time.

VELMAR_ENUM(TParticipativaStrategy, std::uint8_t, psBasket, psVWAP, psTWAP, psPOV, psAuction, psSniper, psBestExec,
            psScaleIn, psTWAPCross, psVWAPCross, psPOVCross, psSniperCross, psIceberg, psPegged, psSwitch,
            psNone = 255);
VELMAR_ENUM(TExecutionStyle, std::uint8_t, aesBestOffer, aesSniper, aesFixedPrice, aesBestOfferSniper, aesSameSide,
            aesLast, aesOpeningAuction, aesAuctionDeprecated, aesClosingAuction, aesMarketPrice, aesPegged, aesIceberg,
            aesStopLoss, aesNone = 255);
VELMAR_ENUM(TMidPriceType, std::uint8_t, mptUnknown, mptBuy, mptSell, mptSplit, mptBid, mptAsk);
VELMAR_ENUM(THedgeType, std::uint8_t, htUnknown, htFinProp, htFixedQtd);

VELMAR_ENUM(TParticipativaConfig, std::uint8_t, pcIceberg, pcMultiple, pcKeep, pcModPrice, pcRetroactive);
using TParticipativaConfigs = TEnumSet<TParticipativaConfig>;

// The trades that do not count as market volume.
VELMAR_ENUM(TTradeFilter, std::uint8_t, tfAuction, tfInterrupted, tfDirect, tfOwn, tfSuperior, tfOverLimit, tfTermos,
            tfOldVolume);
using TTradeFilters = TEnumSet<TTradeFilter>;

VELMAR_ENUM(TLimitPriceRule, std::uint8_t, lprLastClose, lprMarketVWAP, lprRefAsset, lprLastPrice);
using TLimitPriceRules = TEnumSet<TLimitPriceRule>;

// Spread tasks: one leg rests in the book ("fishes"), and the others follow its fills.

// What the target of a spread measures.
VELMAR_ENUM(TSpreadStrategyType, std::uint8_t, ssDiff, ssFinancialDiffProportion, ssFinancial, ssRatio, ssVolatility,
            ssSkew, ssFRAFRC, ssFRA, ssDuration, ssFlyFRA, ssFly, ssCondorFRA, ssCondorPontos, ssInclination,
            ssInclinationDuration, ssStrike, ssRatioCasadoDolar, ssPriceDiffCross, ssFinancialDiffCross, ssCashCarry,
            ssRollArbitrage, ssDurationCross, ssFlyFRACross, ssFlyCross, ssCondorFRACross, ssCondorPontosCross,
            ssFRAFRCCross, ssFRACross, ssFinancialCross, ssInclinationCross, ssRatioCross, ssNone = 255);
// How a leg that fell behind catches up.
VELMAR_ENUM(TCorrectionRoutine, std::uint8_t, crAsMarket, crBestOffer, crSameSide, crConsiderMargin = 5, crNone = 255);
// Where in the book a leg rests.
VELMAR_ENUM(TFishingRule, std::uint8_t, frEscondido, frFirst, frSecond, frThird, frFourth, frFifth, frFreely, frVirtual,
            frDontFish);
// Which leg rests first.
VELMAR_ENUM(TFishingPriority, std::uint8_t, ppDefault, ppLowLiquidity, ppOptionsOnly);

VELMAR_ENUM(TSpreadConfig, std::uint8_t, scNotChange, scMultiOrder, scChaseTarget, scTrimFat, scStopTrigger, scRunDI,
            scRunEDS);
using TSpreadConfigs = TEnumSet<TSpreadConfig>;

VELMAR_ENUM(TSpreadAssetConfig, std::uint8_t, sacExecute, sacFishing, sacBestOffer);
using TSpreadAssetConfigs = TEnumSet<TSpreadAssetConfig>;

VELMAR_ENUM(TCashCarryConfig, std::uint8_t, cccOpeningAuction, cccUseHoliday);
using TCashCarryConfigs = TEnumSet<TCashCarryConfig>;

// The server defines the target options; the library only carries their bits.
enum class TSpreadTargetConfig : std::uint8_t {};
using TSpreadTargetConfigs = TEnumSet<TSpreadTargetConfig, std::uint16_t>;

// Care orders: those handed to a broker's desk.

VELMAR_ENUM(TCareStatus, std::uint8_t, ccsNone, ccsAccepted, ccsCanceled, ccsRejected, ccsDone, ccsPending,
            ccsPendingCancel, ccsPendingChange, ccsExecuting);

// The user's defaults.

VELMAR_ENUM(TTaskConfigType, std::uint8_t, tctParticipativa, tctSpread, tctCustomBrisan, tctOportunista);
VELMAR_ENUM(TInterventionsMode, std::uint8_t, icFixed, icMax, icTotalOverMaxQtd, icLivre, icTotalByTime,
            icHighestPossible, icTotalOverInterv, icUnknown = 255);
VELMAR_ENUM(TMaxOrderConfig, std::uint8_t, mocMin, mocUnknown, mocMinLote, mocPercQtd);
VELMAR_ENUM(TBasketDefaultStrategy, std::uint8_t, bdsParticipativa, bdsOportunista, bdsSpread, bdsSpreadDI,
            bdsSpreadOpt, bdsLongShort);

// Translated captions.
std::string AlgorithmKindToString(TAlgoTaskType type);
std::string TaskStatusToString(TAlgoTaskStatus status);
std::string TaskSourceToCaption(TTaskSource source);
std::string ParticipativaTypeToString(TParticipativaStrategy strategy);
std::string ExecutionStyleToString(TExecutionStyle style);
std::string SpreadTargetToString(TSpreadStrategyType strategy);
std::string CorrectionRoutineToString(TCorrectionRoutine routine);
std::string FishingRuleToString(TFishingRule rule);
std::string FishingPriorityToString(TFishingPriority priority);
std::string CareStatusToString(TCareStatus status);
std::string BasketDefaultStrategyToString(TBasketDefaultStrategy strategy);

// Names for the log.
std::string TaskSourceToString(TTaskSource source);
std::string ResponseAssetStatusToString(TResponseAssetStatus status);
std::string ValidationStatusToString(TValidationStatus status);
std::string InterventionsModeToString(TInterventionsMode mode);
std::string MaxOrderConfigToString(TMaxOrderConfig config);
std::string AutomaticCheckboxesToString(TAutomaticCheckboxes checkboxes);

}  // namespace velmar
