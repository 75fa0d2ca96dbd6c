#include "hub/info/info_client.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "hub/info/info_client_processor.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/market/qvl_records.h"
#include "net/server_list.h"
#include "platform/crypto.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nRcvAliveInterval = 90'000;
constexpr std::int64_t c_nSlowMessageTime = 500 * NanosPerMilli;

}  // namespace

TInfoClient::TInfoClient(TWindowHandle ParentHandle, IPingManager& Ping, TConnectionMode a_cmPreferedMode)
    : TCustomClient(ParentHandle, Ping, BrivantoServiceType::nstInfo, a_cmPreferedMode, 0),
      m_mqhQvlATVSubscriber(TReceiver(ThreadID()), WM_SEND_Qvl_ATV_SUBSCRIBER) {
  AppendLogMessages("TInfoClient            Thread:{0} (#{0:08X})", ThreadID());
  m_ServerManager = std::make_unique<TServerListManager>(m_nstService, ConnectionMode(), m_nClientIndex);
  m_Processor = std::make_unique<TInfoClientProcessor>(*this);
  m_nRcvAliveInterval = c_nRcvAliveInterval;
  if (m_ServerManager->Count() == 0) {
    TExceptionObject::SilentException(
        this, fmt::format("TInfoClient.Create: ServerCount=0 FilterExchange={} Service={} ClientIndex={}",
                          m_ServerManager->FilterExchange().ToString(), ServerTypeToStr(m_nstService), m_nClientIndex));
  }
  AppendLogMessages("TInfoClient            Creation Completed");
}

TInfoClient::~TInfoClient() { StopThread(); }

TInfoClientProcessor& TInfoClient::InfoProcessor() const { return static_cast<TInfoClientProcessor&>(Processor()); }

void TInfoClient::RequestSSOToken(const TSSOInfo& infoSSO) { PostToClient(WM_SSO_REQUEST_TOKEN, infoSSO); }

void TInfoClient::ResetTokenSSO() { PostToClient(WM_SSO_RESET_TOKEN); }

void TInfoClient::SetBypassRetry(bool bRetry) { PostToClient(WM_LOGIN_BYPASS_RETRY, bRetry); }

void TInfoClient::RequestNewToken(TLoginTokenType kind) { PostToClient(WM_REQUEST_NEW_TOKEN, kind); }

void TInfoClient::RequestPasswordRules() { PostToClient(WM_PASSWORD_RULES_REQUEST); }

void TInfoClient::ChangeLanguage(TVelmarLanguage Lang) { PostToClient(WM_INFO_CHANGE_LANGUAGE, Lang); }

void TInfoClient::SetInitialServerFileVersion(BrivantoServiceType service, const TServerVersion& version) {
  if (IsTerminated()) return;
  if (!Started()) return InfoProcessor().SetInitialServerFileVersion(service, version);
  PostToClient(WM_INFO_SET_FILE_VERSION, service, version);
}

void TInfoClient::SendLogFile(TLogRequest a_Request) {
  if (!IsTerminated()) PostToClient(WM_SEND_LOG_FILE, std::move(a_Request));
}

void TInfoClient::SendBrokerListRequest() { PostToClient(WM_SHOP_SERVICES_BROKER_LIST_REQUEST); }

void TInfoClient::SendAccountListRequest() { PostToClient(WM_SHOP_SERVICES_ACCOUNT_LIST_REQUEST); }

void TInfoClient::SendAddAccountRequest(TAddAccountRequest a_pRequest) {
  PostToClient(WM_SHOP_SERVICES_ADD_ACCOUNT_REQUEST, std::move(a_pRequest));
}

void TInfoClient::SendCancelActiveAccountRequest(TCancelActiveAccountRequest a_pRequest) {
  PostToClient(WM_SHOP_SERVICES_CANCEL_ACTIVE_ACCOUNT_REQUEST, std::move(a_pRequest));
}

void TInfoClient::SendCancelRequestAccountRequest(TCancelRequestAccountRequest a_pRequest) {
  PostToClient(WM_SHOP_SERVICES_CANCEL_REQUEST_ACCOUNT_REQUEST, std::move(a_pRequest));
}

void TInfoClient::SendDeleteRequestAccountRequest(TDeleteRequestAccountRequest a_pRequest) {
  PostToClient(WM_SHOP_SERVICES_DELETE_REQUEST_ACCOUNT_REQUEST, std::move(a_pRequest));
}

void TInfoClient::SendAccountStatusRequest(TAccountStatusRequest a_pRequest) {
  PostToClient(WM_SHOP_SERVICES_ACCOUNT_STATUS_REQUEST, std::move(a_pRequest));
}

void TInfoClient::VoskMigrateAccount(std::int64_t a_nRequestID, std::int32_t a_nBrokerID, const std::string& a_strLogin,
                                     const std::string& a_strPassword) {
  PostToClient(WM_VOSK_MIGRATE_ACCOUNT, TVoskMigrateAccountDataRequest{.nRequestID = a_nRequestID,
                                                                       .nBrokerID = a_nBrokerID,
                                                                       .strLogin = a_strLogin,
                                                                       .strPassword = TEncryptedString(a_strPassword)});
}

void TInfoClient::SendRequestQvlARRGData(std::string a_strTicker) {
  PostToClient(WM_REQUEST_Qvl_ARRG_DATA, std::move(a_strTicker));
}

void TInfoClient::SendRequestQvlATVSubscriber(std::string a_strTicker, bool a_bSubscribe) {
  PostToClient(WM_REQUEST_Qvl_ATV_SUBSCRIBER, TQvlATVSubscriberReq{a_bSubscribe, std::move(a_strTicker)});
}

void TInfoClient::SendRequestQvlATVHistoryData(std::string a_strTicker) {
  PostToClient(WM_REQUEST_Qvl_ATV_HISTORY_DATA, std::move(a_strTicker));
}

void TInfoClient::SearchTradingRoomUser(const std::string& strKey, std::int32_t nStartPos, std::int32_t nItemCount,
                                        TSearchFilterType Filter) {
  PostToClient(WM_TRADINGROOM_SEARCH_USER, SearchRequestRec{strKey, nStartPos, nItemCount, Filter});
}

void TInfoClient::TradingRoomUserRequest(TUserRequestType ReqType, const std::string& strName, std::int64_t nUserID) {
  PostToClient(WM_TRADINGROOM_USER_REQUEST, UserRequest{.nUserID = nUserID, .ReqType = ReqType, .strName = strName});
}

void TInfoClient::ChangeUserExtendedInfo(UserExtendedInfoRec Info) {
  PostToClient(WM_TRADINGROOM_USER_CHANGE_INFO, std::move(Info));
}

void TInfoClient::ChangeUserPhoto(std::int64_t nUserID, const std::string& strPath) {
  PostToClient(WM_TRADINGROOM_UPDATE_USER_PHOTO, std::int64_t{nUserID}, strPath);
}

void TInfoClient::ChangePinnedList(PinnedChannelsListRec a_pInfo) {
  PostToClient(WM_TRADINGROOM_UPDATE_PINNED_LIST, std::move(a_pInfo));
}

void TInfoClient::TradingRoomChannelRequest(TChannelRequestType ReqType, const std::string& strName,
                                            std::int64_t nChannelID, std::int64_t nID, std::int64_t nValue) {
  PostToClient(WM_TRADINGROOM_CHANNEL_REQUEST,
               ChannelRequestRec{
                   .nChannelID = nChannelID, .ReqType = ReqType, .nID = nID, .nValue1 = nValue, .strName = strName});
}

void TInfoClient::ChannelSearchMember(ChannelMemberSearchRequest a_Request) {
  PostToClient(WM_TRADINGROOM_CHANNEL_SEARCH_MEMBER, std::move(a_Request));
}

void TInfoClient::ChangeChannelPhoto(std::int64_t nChannelID, const std::string& strPath) {
  PostToClient(WM_TRADINGROOM_CHANNEL_PHOTO_UPDATE, std::int64_t{nChannelID}, strPath);
}

void TInfoClient::TradingRoomCancelFileDownloadRequest(std::int64_t nChannelID, std::int64_t nMsgID,
                                                       std::int64_t nRequestID, bool bChannelDeleted) {
  PostToClient(WM_TRADINGROOM_CANCEL_FILE_DOWNLOAD, CancelRequestRec{nChannelID, nMsgID, nRequestID, bChannelDeleted});
}

void TInfoClient::TradingRoomUploadFile(std::int64_t nRequestID) {
  PostToClient(WM_TRADINGROOM_UPLOAD_FILE, std::int64_t{nRequestID});
}

void TInfoClient::DisableCreateChannelTimer() { PostToClient(WM_TRADINGROOM_DISABLE_TIMER); }

void TInfoClient::TradingRoomSendUserStatusRequest(TUserStatusRequest a_pRequest) {
  PostToClient(WM_TRADINGROOM_USER_STATUS_REQUEST, a_pRequest);
}

void TInfoClient::TradingRoomSendUserChecksumRequest(std::vector<TUserInfoChecksum> a_lstUser) {
  PostToClient(WM_USER_INFO_CHECKSUM, std::move(a_lstUser));
}

void TInfoClient::SendStreamingData(std::int64_t nUserID, std::int64_t nChannelID, const std::string& strData) {
  PostToClient(WM_STREAMING_INFO_REMOTE, TStreamingInfoRec{nUserID, nChannelID, strData});
}

void TInfoClient::RequestSTUNServerList(std::int32_t nVersion) {
  PostToClient(WM_UPDATE_STUN_SERVER_LIST, std::int32_t{nVersion});
}

void TInfoClient::NotificationCenterChannelRequest(const NotificationChannelIdentifier& channel,
                                                   TChannelRequestType type, std::int64_t nID, std::int64_t nValue) {
  PostToClient(WM_NOTIFICATIONCENTER_CHANNEL_REQUEST, NotificationChannelRequestRec{.nBrokerID = channel.nBrokerID,
                                                                                    .nChannelID = channel.nChannelID,
                                                                                    .ReqType = type,
                                                                                    .nID = nID,
                                                                                    .nValue1 = nValue});
}

void TInfoClient::NotificationCenterChannelHistory(const NotificationChannelIdentifier& a_nciChannel, bool bServ) {
  PostToClient(WM_NOTIFICATIONCENTER_CHANNEL_HISTORY, a_nciChannel, bServ);
}

void TInfoClient::NotificationCenterMarkPopedUp(const NotificationChannelIdentifier& a_nciChannel,
                                                std::vector<std::int64_t> a_lstMsgID) {
  PostToClient(WM_NOTIFICATIONCENTER_MARK_POPEDUP, a_nciChannel, std::move(a_lstMsgID));
}

void TInfoClient::SendVelmarAIInferenceRequest(std::unique_ptr<TVelmarAIInferenceRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_SEND_INFERENCE_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAIFeedbackRequest(std::unique_ptr<TVelmarAIFeedbackRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_SEND_FEEDBACK_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAINewSessionRequest(std::unique_ptr<TVlemarAINewSessionRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_NEW_SESSION_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAIAgentLimitRequest(std::unique_ptr<TVlemarAIAgentLimitRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_AGENT_LIMIT_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAIGetSessionsRequest(std::unique_ptr<TVelmarAIGetSessionsRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_GET_SESSIONS_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAISummaryRequest(std::unique_ptr<TVelmarAISummaryRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_SUMMARY_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAISendLocalSummaryRequest(std::unique_ptr<TVelmarAISendLocalSummaryRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_SEND_LOCAL_SUMMARY_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAISendLocalSessionRequest(std::unique_ptr<TVelmarAISendLocalSessionRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_SEND_LOCAL_SESSION_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAIHistoricOutputCallbackRequest(
    std::unique_ptr<TVelmarAIHistoricOutputCallbackRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_HISTORIC_OUTPUT_CALLBACK_REQUEST, std::move(a_Request));
}

void TInfoClient::SendVelmarAIDeleteHistoricSessionRequest(
    std::unique_ptr<TVelmarAIDeleteHistoricSessionRequest> a_Request) {
  PostToClient(WM_VELMAR_AI_DELETE_SESSION_REQUEST, std::move(a_Request));
}

void TInfoClient::SendNpsAnswer(std::int32_t nNota, std::string strFeedback) {
  PostToClient(WM_NPS_ANSWER, TNpsAnswer{nNota, std::move(strFeedback)});
}

void TInfoClient::SendGetAvailableSurvey(TVelmarLanguage a_eLang) { PostToClient(WM_GET_AVAILABLE_SURVEY, a_eLang); }

void TInfoClient::SendSubmitSurveyResponse(TSurveyResponseData a_SurveyResponse) {
  PostToClient(WM_SUBMIT_SURVEY_RESPONSE, std::move(a_SurveyResponse));
}

void TInfoClient::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  Guarded([&] { Dispatch(message); },
          [&](const std::string& error) {
            TExceptionObject::SilentException(
                this, fmt::format("TInfoClient.ProcessMessage : {} {}", GetWindowMessageName(message.ID()), error));
          });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageTime) {
    m_Log.Performance(fmt::format("TInfoClient.ProcessMessage : {}", message.ID()), elapsed);
  }
}

bool TInfoClient::DispatchShopRequest(TMessage& message) {
  auto& shop = InfoProcessor().ShopDecoder();
  switch (message.ID()) {
    case WM_SHOP_SERVICES_BROKER_LIST_REQUEST: shop.SendBrokerListRequest(); break;
    case WM_SHOP_SERVICES_ACCOUNT_LIST_REQUEST: shop.SendAccountListRequest(); break;
    case WM_SHOP_SERVICES_ADD_ACCOUNT_REQUEST: shop.SendAddAccountRequest(message.Take<TAddAccountRequest>()); break;
    case WM_SHOP_SERVICES_CANCEL_ACTIVE_ACCOUNT_REQUEST:
      shop.SendCancelActiveAccountRequest(message.Take<TCancelActiveAccountRequest>());
      break;
    case WM_SHOP_SERVICES_CANCEL_REQUEST_ACCOUNT_REQUEST:
      shop.SendCancelRequestAccountRequest(message.Take<TCancelRequestAccountRequest>());
      break;
    case WM_SHOP_SERVICES_DELETE_REQUEST_ACCOUNT_REQUEST:
      shop.SendDeleteRequestAccountRequest(message.Take<TDeleteRequestAccountRequest>());
      break;
    case WM_SHOP_SERVICES_ACCOUNT_STATUS_REQUEST:
      shop.SendAccountStatusRequest(message.Take<TAccountStatusRequest>());
      break;
    default: return false;
  }
  return true;
}

bool TInfoClient::DispatchNotificationCenterRequest(TMessage& message) {
  auto& decoder = InfoProcessor().NotificationCenterDecoder();
  auto& history = decoder.HistoryManager();
  switch (message.ID()) {
    case WM_NOTIFICATIONCENTER_CHANNEL_REQUEST:
      decoder.ChannelRequest(message.Take<NotificationChannelRequestRec>());
      break;
    case WM_NOTIFICATIONCENTER_MESSAGE_ACTION:
      decoder.ChannelMessageAction(message.Take<NotificationMessageActionToSendRec>());
      break;
    case WM_NOTIFICATIONCENTER_CHANNEL_HISTORY: {
      const auto& [channel, bServ] = message.Get<NotificationChannelIdentifier, bool>();
      history.RequestHistory(channel, false, bServ);
      break;
    }
    case WM_NOTIFICATIONCENTER_DOWNLOAD_FILE:
      history.DownloadFileRequest(message.Take<NotificationFileDownloadRequest>());
      break;
    case WM_NOTIFICATIONCENTER_MARK_POPEDUP: {
      const auto& [channel, ids] = message.Get<NotificationChannelIdentifier, std::vector<std::int64_t>>();
      for (const std::int64_t id : ids) history.MarkPopedUp(channel, id);
      break;
    }
    default: return false;
  }
  return true;
}

// Every record is passed on to the decoder, except those whose handler says otherwise.
bool TInfoClient::DispatchTradingRoomRequest(TMessage& message) {
  auto& decoder = InfoProcessor().TradingRoomDecoder();
  switch (message.ID()) {
    case WM_TRADINGROOM_SEARCH_USER: decoder.SearchUser(message.Take<SearchRequestRec>()); break;
    case WM_TRADINGROOM_USER_REQUEST: {
      const auto request = message.Take<UserRequest>();
      decoder.UserRequest(request.ReqType, nullptr, request.strName, 0, request.nUserID);
      break;
    }
    case WM_TRADINGROOM_USER_CHANGE_INFO: decoder.RequestUserChangeInfo(message.Take<UserExtendedInfoRec>()); break;
    case WM_TRADINGROOM_UPDATE_USER_PHOTO: {
      const auto& [nUserID, strPath] = message.Get<std::int64_t, std::string>();
      decoder.RequestUserPhotoUpdate(strPath, nUserID);
      break;
    }
    case WM_TRADINGROOM_UPDATE_PINNED_LIST: decoder.SendRequestPinnedList(message.Get<PinnedChannelsListRec>()); break;
    case WM_TRADINGROOM_CHANNEL_REQUEST: decoder.ChannelRequest(message.Take<ChannelRequestRec>(), nullptr); break;
    case WM_TRADINGROOM_CHANNEL_MESSAGE_SINGLE:
      decoder.SendRequestChannelMessageSingle(message.Get<ChannelMessageSingleRec>());
      break;
    case WM_TRADINGROOM_CHANNEL_CHANGE_INFO:
      decoder.RequestChannelChangeInfo(message.Take<ChannelExtendedInfoRec>());
      break;
    case WM_TRADINGROOM_CHANNEL_CREATE_REQUEST:
      decoder.RequestChannelCreate(message.Take<ChannelCreateRequestRec>());
      break;
    case WM_TRADINGROOM_CHANNEL_SEARCH_MEMBER:
      decoder.RequestChannelSearchMember(message.Take<ChannelMemberSearchRequest>());
      break;
    case WM_TRADINGROOM_CHANNEL_NEW_MESSAGE:
      decoder.ChannelNewMessage(message.Take<ChannelNewMessageToSendRec>());
      break;
    case WM_TRADINGROOM_CHANNEL_MESSAGE_ACTION:
      decoder.ChannelMessageAction(message.Take<ChannelMessageActionToSendRec>());
      break;
    case WM_TRADINGROOM_CHANNEL_MESSAGE_HISTORY:
      decoder.ChannelMessageHistory(message.Take<ChannelMessageHistoryRequest>());
      break;
    case WM_TRADINGROOM_CHANNEL_MESSAGE_CHECKSUM:
      decoder.ChannelMessageChecksum(message.Take<ChannelMessageChecksumRequest>());
      break;
    case WM_TRADINGROOM_CHANNEL_FILE_HISTORY:
      decoder.RequestChannelFileHistory(message.Take<TChannelFileHistoryRequest>(), nullptr);
      break;
    case WM_TRADINGROOM_CHANNEL_PHOTO_UPDATE: {
      const auto& [nChannelID, strPath] = message.Get<std::int64_t, std::string>();
      decoder.RequestChannelPhotoUpdate(strPath, nChannelID);
      break;
    }
    case WM_TRADINGROOM_CANCEL_FILE_DOWNLOAD: decoder.CancelFileDownloadRequest(message.Get<CancelRequestRec>()); break;
    case WM_TRADINGROOM_UPLOAD_FILE: decoder.UploadFile(message.Get<std::int64_t>()); break;
    case WM_TRADINGROOM_DISABLE_TIMER: decoder.DisableChannelCreateTimer(); break;
    case WM_TRADINGROOM_USER_STATUS_REQUEST:
      decoder.SendUserStatusRequest(message.Get<TUserStatusRequest>(), nullptr);
      break;
    case WM_USER_INFO_CHECKSUM:
      decoder.SendUserChecksumRequest(message.Take<std::vector<TUserInfoChecksum>>(), nullptr);
      break;
    case WM_STREAMING_INFO_REMOTE: decoder.SendStreamingInfo(message.Take<TStreamingInfoRec>()); break;
    case WM_UPDATE_STUN_SERVER_LIST: decoder.RequestSTUNServerList(message.Get<std::int32_t>()); break;
    default: return false;
  }
  return true;
}

bool TInfoClient::DispatchVelmarAIRequest(TMessage& message) {
  auto& decoder = InfoProcessor().VelmarAIDecoder();
  switch (message.ID()) {
    case WM_VELMAR_AI_SEND_INFERENCE_REQUEST:
      decoder.SendInferenceRequest(message.Take<std::unique_ptr<TVelmarAIInferenceRequest>>());
      break;
    case WM_VELMAR_AI_SEND_FEEDBACK_REQUEST:
      decoder.SendFeedbackRequest(message.Take<std::unique_ptr<TVelmarAIFeedbackRequest>>());
      break;
    case WM_VELMAR_AI_NEW_SESSION_REQUEST:
      decoder.SendNewSessionRequest(message.Take<std::unique_ptr<TVlemarAINewSessionRequest>>());
      break;
    case WM_VELMAR_AI_AGENT_LIMIT_REQUEST:
      decoder.SendAgentLimitRequest(message.Take<std::unique_ptr<TVlemarAIAgentLimitRequest>>());
      break;
    case WM_VELMAR_AI_GET_SESSIONS_REQUEST:
      decoder.SendGetSessionsRequest(message.Take<std::unique_ptr<TVelmarAIGetSessionsRequest>>());
      break;
    case WM_VELMAR_AI_SUMMARY_REQUEST:
      decoder.SendSummaryRequest(message.Take<std::unique_ptr<TVelmarAISummaryRequest>>());
      break;
    case WM_VELMAR_AI_SEND_LOCAL_SUMMARY_REQUEST:
      decoder.SendSendLocalSummaryRequest(message.Take<std::unique_ptr<TVelmarAISendLocalSummaryRequest>>());
      break;
    case WM_VELMAR_AI_SEND_LOCAL_SESSION_REQUEST:
      decoder.SendSendLocalSessionRequest(message.Take<std::unique_ptr<TVelmarAISendLocalSessionRequest>>());
      break;
    case WM_VELMAR_AI_HISTORIC_OUTPUT_CALLBACK_REQUEST:
      decoder.SendHistoricOutputCallbackRequest(
          message.Take<std::unique_ptr<TVelmarAIHistoricOutputCallbackRequest>>());
      break;
    case WM_VELMAR_AI_DELETE_SESSION_REQUEST:
      decoder.SendDeleteHistoricSessionRequest(message.Take<std::unique_ptr<TVelmarAIDeleteHistoricSessionRequest>>());
      break;
    default: return false;
  }
  return true;
}

void TInfoClient::Dispatch(TMessage& message) {
  if (DispatchShopRequest(message) || DispatchNotificationCenterRequest(message) ||
      DispatchTradingRoomRequest(message) || DispatchAlarmRequest(message) || DispatchNewsRequest(message) ||
      DispatchProfileRequest(message) || DispatchStrategyStoreRequest(message) || DispatchLiraelRequest(message) ||
      DispatchVelmarAIRequest(message)) {
    return;
  }
  auto& processor = InfoProcessor();
  switch (message.ID()) {
    case WM_SSO_REQUEST_TOKEN: return HandleRequestSSOToken(message.Take<TSSOInfo>());
    case WM_SSO_RESET_TOKEN: return HandleResetSSOToken();
    case WM_LOGIN_BYPASS_RETRY: return HandleBypassRetry(message.Get<bool>());
    case WM_REQUEST_NEW_TOKEN: return processor.SendGenerateToken(message.Get<TLoginTokenType>());
    case WM_PASSWORD_RULES_REQUEST: return processor.RequestPasswordRules();
    case WM_INFO_CHANGE_LANGUAGE: return processor.SendChangeLanguage(message.Get<TVelmarLanguage>());
    case WM_INFO_SET_FILE_VERSION: {
      const auto& [service, version] = message.Get<BrivantoServiceType, TServerVersion>();
      return processor.SetInitialServerFileVersion(service, version);
    }
    case WM_SEND_LOG_FILE: return processor.SendLogFile(message.Take<TLogRequest>());
    case WM_NPS_ANSWER: return processor.SendNpsAnswer(message.Get<TNpsAnswer>());
    case WM_GET_AVAILABLE_SURVEY: return processor.SendGetAvailableSurvey(message.Get<TVelmarLanguage>());
    case WM_SUBMIT_SURVEY_RESPONSE: return processor.SendSubmitSurveyResponse(message.Get<TSurveyResponseData>());
    case WM_VOSK_MIGRATE_ACCOUNT: return HandleVoskMigrateAccount(message.Get<TVoskMigrateAccountDataRequest>());
    default: return TCustomClient::ProcessMessage(message);
  }
}

// A market-data server has announced an exchange, whose market hours the last login could not ask for.
void TInfoClient::HandleExchangeInfo(ExchangeInfoRec info) {
  auto& exchanges = Processor().ExchangeManager();
  if (exchanges.AddExchangeInfo(info) && !exchanges.IsReplay(info.nExchange)) {
    InfoProcessor().SendMarketHourVersionForExchange(info.nExchange);
  }
}

void TInfoClient::HandleRequestSSOToken(TSSOInfo infoSSO) {
  InfoProcessor().SetSSOInfo(std::move(infoSSO));
  Processor().MarkHardLogout(false);
  IsSocketConnected() ? BeginLogin() : PostToClient(WM_CONNECT);
  EnsureAliveTimer();
  m_Log("TInfoClient.HandleRequestSSOToken");
}

void TInfoClient::HandleResetSSOToken() {
  m_Log("TInfoClient.HandleResetSSOToken");
  Processor().SetLoginRec({.LoginType = TLoginType::nltSSOToken});
}

void TInfoClient::HandleVoskMigrateAccount(const TVoskMigrateAccountDataRequest& request) {
  auto password = request.strPassword.GetText();
  InfoProcessor().VoskMigrateAccount(request.nBrokerID, request.strLogin, password, request.nRequestID);
  SecureWipe(password);
}

void TInfoClient::HandleBypassRetry(bool bRetry) {
  InfoProcessor().SetBypassRetry(bRetry);
  m_Log("TInfoClient.HandleBypassRetry: BypassRetry={}", BoolToStr(bRetry));
}

}  // namespace velmar
