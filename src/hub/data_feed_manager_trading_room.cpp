// The trading-room requests of the hub, which go to the Info client: most through its request methods, the records
// that the caller filled by a post of their own.

#include "core/globals.h"
#include "core/safe_post.h"
#include "hub/data_feed_manager.h"
#include "hub/info/info_client.h"

namespace velmar {
namespace {

using enum TChannelRequestType;

}  // namespace

void TDataFeedManager::SearchTradingRoomUser(const std::string& strKey, std::int32_t nStartPos, std::int32_t nItemCount,
                                             TSearchFilterType Filter) {
  if (m_InfoClient) m_InfoClient->SearchTradingRoomUser(strKey, nStartPos, nItemCount, Filter);
}

void TDataFeedManager::TradingRoomSearchUsername(const std::string&) {}

void TDataFeedManager::TradingRoomUserRequest(TUserRequestType ReqType, const std::string& strName,
                                              std::int64_t nUserID) {
  if (m_InfoClient) m_InfoClient->TradingRoomUserRequest(ReqType, strName, nUserID);
}

void TDataFeedManager::ChangeUserExtendedInfo(UserExtendedInfoRec Info) {
  if (m_InfoClient) m_InfoClient->ChangeUserExtendedInfo(std::move(Info));
}

void TDataFeedManager::ChangeUserPhoto(std::int64_t nUserID, const std::string& strPath) {
  if (m_InfoClient) m_InfoClient->ChangeUserPhoto(nUserID, strPath);
}

void TDataFeedManager::ChangePinnedList(PinnedChannelsListRec a_pInfo) {
  if (m_InfoClient) m_InfoClient->ChangePinnedList(std::move(a_pInfo));
}

void TDataFeedManager::TradingRoomChannelRequest(TChannelRequestType ReqType, const std::string& strName,
                                                 std::int64_t nChannelID, std::int64_t nID, std::int64_t nValue) {
  if (nChannelID < 0 || !m_InfoClient) return;
  m_InfoClient->TradingRoomChannelRequest(ReqType, strName, nChannelID, nID, nValue);
}

// A name is checked for no channel yet.
void TDataFeedManager::ValidateChannelName(const std::string& strName, std::int64_t nParentChannelID) {
  if (m_InfoClient) m_InfoClient->TradingRoomChannelRequest(crtChannelNameCheck, strName, -1, 0, nParentChannelID);
}

void TDataFeedManager::TradingRoomCancelFileDownloadRequest(std::int64_t nChannelID, std::int64_t nMsgID,
                                                            std::int64_t nRequestID, bool bChannelDeleted) {
  if (nChannelID < 0 || !m_InfoClient) return;
  m_InfoClient->TradingRoomCancelFileDownloadRequest(nChannelID, nMsgID, nRequestID, bChannelDeleted);
}

void TDataFeedManager::ChangeChannelExtendedInfo(ChannelExtendedInfoRec Info) {
  if (m_InfoClient)
    SafePostThreadMessage(m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_CHANGE_INFO, std::move(Info));
}

void TDataFeedManager::ChannelCreateRequest(ChannelCreateRequestRec Request) {
  if (m_InfoClient) {
    SafePostThreadMessage(m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_CREATE_REQUEST, std::move(Request));
  }
}

void TDataFeedManager::ChannelDeleteRequest(std::int64_t nChannelID, std::int64_t nUserID) {
  if (nChannelID < 0 || !m_InfoClient) return;
  m_InfoClient->TradingRoomChannelRequest(crtChannelDelete, "", nChannelID, nUserID, 0);
}

void TDataFeedManager::ChannelNewMessage(ChannelNewMessageToSendRec Message) {
  if (m_InfoClient) {
    SafePostThreadMessage(m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_NEW_MESSAGE, std::move(Message));
  }
}

void TDataFeedManager::ChannelMessageAction(ChannelMessageActionToSendRec Action) {
  if (Action.nChannelID < 0 || !m_InfoClient) return;
  SafePostThreadMessage(m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_MESSAGE_ACTION, std::move(Action));
}

void TDataFeedManager::ChannelMessageReaction(std::int64_t nChannelID, std::int64_t nMsgID, TReactionType Reaction) {
  if (nChannelID < 0 || !m_InfoClient) return;
  SafePostThreadMessage(m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_MESSAGE_ACTION,
                        ChannelMessageActionToSendRec{.nChannelID = nChannelID,
                                                      .nMsgID = nMsgID,
                                                      .Action = TChannelMessageAction::cmaChangeReaction,
                                                      .nValue1 = static_cast<std::uint8_t>(Reaction)});
}

void TDataFeedManager::ChannelMessageHistory(std::int64_t nChannelID, TDateTime dtStart, TDateTime dtEnd,
                                             std::int32_t nDesiredCount, bool bChecksumRequest) {
  if (nChannelID < 0 || !m_InfoClient) return;
  ChannelMessageHistoryRequest request;
  request.nChannelID = nChannelID;
  request.dtStart = dtStart;
  request.dtEnd = dtEnd;
  request.nDesiredCount = nDesiredCount;
  request.bChecksumRequest = bChecksumRequest;
  request.nRequestID = GetNextUniqueID();
  SafePostThreadMessage(m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_MESSAGE_HISTORY, std::move(request));
}

void TDataFeedManager::ChannelMessageChecksum(const ChannelMessageChecksumRequest& Request) {
  if (m_InfoClient) SafePostThreadMessage(m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_MESSAGE_CHECKSUM, Request);
}

void TDataFeedManager::ChannelMessageSingle(std::int64_t nChannelID, std::int64_t nMsgID) {
  if (!m_InfoClient) return;
  SafePostThreadMessage(m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_MESSAGE_SINGLE,
                        ChannelMessageSingleRec{.nChannelID = nChannelID, .nChannelMessageID = nMsgID});
}

void TDataFeedManager::ChannelFileHistory(std::int64_t nChannelID, std::int64_t nFinalMsgID,
                                          std::int32_t nDesiredCount) {
  if (!m_InfoClient) return;
  const std::int32_t count = nDesiredCount == 0 ? -1 : nDesiredCount;
  SafePostThreadMessage(
      m_InfoClient->ThreadID(), WM_TRADINGROOM_CHANNEL_FILE_HISTORY,
      TChannelFileHistoryRequest{
          .nChannelID = nChannelID, .nFinalMsgID = nFinalMsgID, .nDesiredCount = static_cast<std::uint32_t>(count)});
}

void TDataFeedManager::ChannelMessageReactionList(std::int64_t nChannelID, std::int64_t nMsgID,
                                                  TReactionType Reaction) {
  if (nChannelID < 0 || !m_InfoClient) return;
  m_InfoClient->TradingRoomChannelRequest(crtMessageReactionList, "", nChannelID, nMsgID,
                                          static_cast<std::uint8_t>(Reaction));
}

void TDataFeedManager::ChannelMessageReadList(std::int64_t nChannelID, std::int64_t nMsgID) {
  if (nChannelID < 0 || !m_InfoClient) return;
  m_InfoClient->TradingRoomChannelRequest(crtMessageReadList, "", nChannelID, nMsgID, 0);
}

void TDataFeedManager::ChangeChannelPhoto(std::int64_t nChannelID, const std::string& strPath) {
  if (m_InfoClient) m_InfoClient->ChangeChannelPhoto(nChannelID, strPath);
}

void TDataFeedManager::ChangeChannelTyping(std::int64_t nChannelID, bool bTyping) {
  if (nChannelID < 0 || !m_InfoClient) return;
  m_InfoClient->TradingRoomChannelRequest(crtMessageTyping, "", nChannelID, 0, bTyping ? 1 : 0);
}

void TDataFeedManager::ChangeChannelUserState(std::int64_t nChannelID, std::int64_t nUserID, TChannelUserState State) {
  if (m_InfoClient) {
    m_InfoClient->TradingRoomChannelRequest(crtUserStateChange, "", nChannelID, nUserID,
                                            static_cast<std::uint8_t>(State));
  }
}

void TDataFeedManager::ChangeChannelNotification(std::int64_t nChannelID, TChannelNotificationState State) {
  if (m_InfoClient) {
    m_InfoClient->TradingRoomChannelRequest(crtNotificationState, "", nChannelID, 0, static_cast<std::uint8_t>(State));
  }
}

void TDataFeedManager::SendStreamingData(std::int64_t nUserID, std::int64_t nChannelID, const std::string& strData) {
  if (m_InfoClient) m_InfoClient->SendStreamingData(nUserID, nChannelID, strData);
}

void TDataFeedManager::RequestSTUNServerList(std::int32_t nVersion) {
  if (m_InfoClient) m_InfoClient->RequestSTUNServerList(nVersion);
}

void TDataFeedManager::ChannelSearchMemberRequest(ChannelMemberSearchRequest Request) {
  if (m_InfoClient) m_InfoClient->ChannelSearchMember(std::move(Request));
}

void TDataFeedManager::TradingRoomSendUserStatusRequest(TUserStatusRequest Request) {
  if (m_InfoClient) m_InfoClient->TradingRoomSendUserStatusRequest(Request);
}

void TDataFeedManager::TradingRoomSendUserChecksumRequest(std::vector<TUserInfoChecksum> lstUser) {
  if (m_InfoClient) m_InfoClient->TradingRoomSendUserChecksumRequest(std::move(lstUser));
}

void TDataFeedManager::DisableCreateChannelTimer() {
  if (m_InfoClient) m_InfoClient->DisableCreateChannelTimer();
}

}  // namespace velmar
