// The requests and answers of market replay and of its shared rooms. Plain values that travel between the replay
// manager and the replay clients.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TReplayAction, std::uint8_t, repPlay, repPause, repStop, repForward, repGoTo, repNextTrade, repNextOffer,
            repNextOfferBuy, repNextOfferSell, repUnknown = 255);
// The seek back to a date. It has no name among the others, so that its texts show its number.
inline constexpr TReplayAction repGoBack{9};
VELMAR_ENUM(TReplayStatus, std::uint8_t, resWaiting, resOk, resNotAvailable, resPaused, resPlaying, resWaitingGoTo,
            resUnknown = 255);
VELMAR_ENUM(TReplayRoomAction, std::uint8_t, rraListRooms, rraEnterRoom, rraExitRoom, rraDestroyRoom, rraAcceptEnter,
            rraRejectEnter, rraListAssets, rraListClients, rraAddAsset, rraRemoveAsset);
VELMAR_ENUM(TDaysRequestInterval, std::uint8_t, driMonth, driYear);

struct ActiveReplayRec {
  TAssetIdentifier TranslatedAssetID;
  TAssetIdentifier OriginalAssetID;
  std::int32_t nReplayID = 0;
  bool bActive = false;
  TDateTime dtReplayDate = 0;
  TAssetIdentifier RefAssetID;
  TReplayStatus Status{};
  std::int32_t nSpeed = 0;
  TDateTime dtGoToStart = 0;
  TDateTime dtGoToEnd = 0;
  bool bHasToDelete = false;
  bool bCanGoBack = false;
};

struct ReplayRequestResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nReplayID = 0;
  bool bResult = false;
  std::string strMsg;
};

struct ReplayActionRec {
  TReplayAction repAction{};
  TDateTime dtDate = 0;
  bool bCanGoBack = false;
};

struct TReplayActionRequestRec {
  std::uint8_t nExchange = 0;
  std::int32_t nReplayID = 0;
  TReplayAction Action{};
  std::int32_t nSpeed = 0;
  TDateTime dtDate = 0;
  std::int32_t nAgentID = 0;
};

struct TReplayActionRequestResultRec {
  TAssetIdentifier AssetID;
  std::int32_t nReplayID = 0;
  bool bResult = false;
  std::string strMsg;
  TReplayAction Action{};
  std::int32_t nSpeed = 0;
  TDateTime dtDate = 0;
  bool bCanGoBack = false;
};

struct ReplayStatusResultRec {
  std::uint8_t nExchange = 0;
  std::int32_t nReplayID = 0;
  TReplayStatus Status{};
  std::int32_t nProgress = 0;
  std::int32_t nSpeed = 0;
  TDateTime dtStart = 0;
  bool bCanGoBack = false;
};

struct ReplayRoomActionRequestRec {
  std::string strRoomID;
  std::uint8_t nExchange = 0;
  TReplayRoomAction Action{};
  std::string strClientID;
  std::int32_t nReplayID = 0;
};

struct ReplayRoomRequestResultRec {
  std::string strID;
  bool bResult = false;
  std::string strMsg;
};

struct ReplayRoomActionResultRec {
  std::string strRoomID;
  TReplayRoomAction Action{};
  bool bResult = false;
  std::string strMsg;
};

struct ReplayRoomStatusResultRec {
  std::string strRoomName;
  std::string strRoomID;
  bool bClient = false;
};

struct ReplayRoomListItem {
  std::string strRoomName;
  std::string strRoomID;
};

struct ReplayRoomClientItem {
  std::string strName;
  std::string strID;
};

struct ReplayRoomAssetItem {
  TAssetIdentifier TranslatedAssetID;
  TAssetIdentifier OriginalAssetID;
  std::int32_t nReplayID = 0;
  bool bActive = false;
  TDateTime dtReplayDate = 0;
  TAssetIdentifier RefAssetID;
  TReplayStatus Status{};
  std::int32_t nSpeed = 0;
  std::int32_t nProgress = 0;
};

// Asks on which days of a month or a year the assets can be replayed.
struct DaysRequestRec {
  std::vector<TAssetIdentifier> arrAssetID;
  TDateTime dtDate = 0;
  TDaysRequestInterval driInterval{};
};

struct DaysRequestResultRec {
  std::int32_t nResult = 0;
  TDaysRequestInterval drInterval{};
  TDateTime dtDate = 0;
};

struct ReplayList {
  bool bDefault = false;
  std::vector<TAssetIdentifier> lstList;
};

// These give the number for a value that has no name.
std::string ReplayActionToStr(TReplayAction action);
std::string ReplayResultToStr(TReplayStatus status);
std::string ReplayRoomActionToStr(TReplayRoomAction action);
std::string DaysRequestIntervalToStr(TDaysRequestInterval interval);

std::string ReplayActionRequestToStr(const TReplayActionRequestRec& request);
std::string ReplayRoomActionRequestToStr(const ReplayRoomActionRequestRec& request);
std::string AssetListRequestToStr(const DaysRequestRec& request);

}  // namespace velmar
