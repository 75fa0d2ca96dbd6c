// The codes of wallets and copy trading, with their printable names and captions. Usable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "core/enum_set.h"

namespace velmar {

// "MAM" is multi-account management: one account whose orders are replicated to others.
VELMAR_ENUM(TWalletType, std::uint8_t, wtCreatedByUser, wtSignalAdmin, wtSignalFollower, wtAutomatedStrategies,
            wtGeneralWallet, wtAccountWallet, wtRobot, wtSubAccountFollower = 8, wtSignalMAM, wtFollowerMAM,
            wtUnknown = 255);
using TWalletTypeSet = TEnumSet<TWalletType, std::uint16_t>;

VELMAR_ENUM(TWalletModel, std::uint8_t, wmNormal, wmReplay);
VELMAR_ENUM(TWalletUpdateType, std::uint8_t, wutCreated, wutUpdated, wutRemoved, wutRejectedCreation, wutRiskConfig,
            wutUpdatedLight);

// Whether the automated strategy of a wallet runs.
VELMAR_ENUM(TStrategyRunState, std::uint8_t, wsNone, wsStopped, wsRunning, wsInvalid, wsRequestRun, wsRequestStop,
            wsCopilot, wsRequestRunCopilot, wsNotAssociated, wsUnknown = 255);

// Whether a wallet copies, or is copied.
VELMAR_ENUM(TWalletRunStatus, std::uint8_t, wssRunning, wssPaused, wssNone, wssPausing, wssStarting, wssPausedByRisk,
            wssWaiting = 201, wssUnknown = 255);

VELMAR_ENUM(TApprovalStatus, std::uint8_t, asCreated, asValidated, asApproved, asPublished);
VELMAR_ENUM(TAssetClassType, std::uint8_t, actSpot, actFutures);
VELMAR_ENUM(TCopyAction, std::uint8_t, caPlay, caPause, caPauseClose, caUnfollow, caDeleteWallet, caTransfer);
VELMAR_ENUM(TCopyOrderStrategy, std::uint8_t, cosMarket = 1, cosLimit);
VELMAR_ENUM(TCopyPlanType, std::uint8_t, cptFree, cptNeedSigning, cptSigned, cptWaitingList, cptExternalSale,
            cptUnknown = 255);
VELMAR_ENUM(TTickSpreadType, std::uint8_t, tstNone, tstTick, tstBA, tstCripto, tstUnknown = 255);
VELMAR_ENUM(TCopyKind, std::uint8_t, apTradeFollow = 1, apCopyInvest, apUnknown = 255);
VELMAR_ENUM(TCopyResultCode, std::uint8_t, crcSuccess, crcRejection, crcRiskRejection, crcNone = 255);

// The search of strategies.
VELMAR_ENUM(TCopySortType, std::uint8_t, stRanking, stNameStrat, stNameTrader, stWeekResult, stMonthResult,
            stYearResult, stFollowers);
VELMAR_ENUM(TPaidType, std::uint8_t, ptAll, ptPaid, ptFree);
VELMAR_ENUM(TRequestType, std::uint8_t, rtRequest, rtSubscribe, rtUnsubscribe);

std::string ToString(TWalletType type);
std::string ToString(TStrategyRunState state);
std::string CopyResultToString(TCopyResultCode code);
std::string RequestTypeToString(TRequestType type);

// These give the empty text for a value without a name.
std::string WalletRunStatusToString(TWalletRunStatus status);
std::string OrderCloseTypeToString(TCopyOrderStrategy strategy);
std::string CopyActionToString(TCopyAction action);
std::string CopyPlanTypeToString(TCopyPlanType type);
std::string TickSpreadTypeToString(TTickSpreadType type);
std::string CopyKindToString(TCopyKind kind);

// The translated words for a wallet's state, its figures and its kind.
enum class TWalletCaption : std::uint8_t {
  wcRunning,
  wcStarting,
  wcPausing,
  wcWaitingHours,
  wcPaused,
  wcPausedByRisk,
  wcNone,
  wcFavorite,
  wcUnknown,
  wcRunningMAM,
  wcLossLimit,
  wcGainLimit,
  wcDailyResult,
  wcDailyResultPercent,
  wcOpenResult,
  wcOpenResultPercent,
  wcPositiveDays,
  wcNegativeDays,
  wcHighestDailyProfit,
  wcHighestDailyLoss,
  wcWallet,
  wcSignalWallet,
  wcFollowerWallet,
  wcStrategyWallet,
  wcRobotWallet,
  wcCopySubAccount,
  wcLinkAccount,
  wcLinkAccountFollower,
};

std::string WalletCaption(TWalletCaption caption);

}  // namespace velmar
