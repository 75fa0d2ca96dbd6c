// The protocol of the Info server, which checks the user's login and carries the services that are neither market
// data nor routing. The Info client owns it and uses it on its own thread; results leave as posted messages.
//
// Besides those of the login manager (see its header) it posts:
//
//   WM_LOGIN_RESULT              to the calculation thread     LoginInfoType, after a successful login
//   WM_SERVER_FILE_OK            to the hub                    BrivantoServiceType
//   WM_SERVICE_STATE             to the fundamentals managers  TServiceConnectionState
//   WM_REQUEST_LOG_FILE          to the log request manager    TLogRequest
//   WM_LOGIN_COUNT               to the profile manager        TLoginCount
//   WM_SSO_PROCESS_TOKEN         to the login window           std::string
//   WM_SSO_PROCESS_TOKEN_ERROR   to the login window           std::int32_t
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "chat/trading_room_protocol_decoder.h"
#include "chat/velmar_ai_protocol_decoder.h"
#include "core/list_map.h"
#include "core/translator.h"
#include "hub/info/files_protocol_decoder.h"
#include "hub/info/info_frames.h"
#include "hub/info/info_records.h"
#include "info/alarm_protocol_decoder.h"
#include "info/lirael_protocol_decoder.h"
#include "info/news_protocol_decoder.h"
#include "info/notification_center_protocol_decoder.h"
#include "info/profile_protocol_decoder.h"
#include "info/shop_protocol_decoder.h"
#include "info/strategy_store_protocol_decoder.h"
#include "net/custom_client_processor.h"
#include "platform/message.h"

namespace velmar {

class TInfoClientProcessor final : public TCustomClientProcessor {
 public:
  explicit TInfoClientProcessor(TCustomClient& parent);

  std::int32_t GetMessageSize(TByteSpan data, std::uint8_t id) override;
  std::int64_t ProcessMessage(TByteSpan frame, std::uint8_t id) override;
  void SendImAlive(const std::string& status, TDateTime now) override;
  void DoLogIn(std::string_view sender) override;
  std::string GetMessageName(std::uint8_t id) const override;
  void Connected() override;
  void Disconnect() override;
  void ExecuteCreate() override;
  void ExecuteDestroy() override;
  void SendAckRequest() override;
  void SendCloseReason(TCloseReasonType reason, const std::string& text) override;
  void SendChangePassword(TChangePasswordRequest& request) override;
  void SendRecoverPassword(TRecoverPasswordRequest& request) override;

  // The session.

  void SendChangeLanguage(TVelmarLanguage language);
  // The flag travels in the login results until one succeeds. When it turns on, the chat daemon retries too.
  void SetBypassRetry(bool value);
  void SetSSOInfo(TSSOInfo info) { m_ssoInfo = std::move(info); }
  const std::optional<LoginInfoType>& LastLoginResult() const { return m_LastLoginResult; }
  void SendGenerateToken(TLoginTokenType kind);
  void RequestPasswordRules();

  // Files.

  void SetInitialServerFileVersion(BrivantoServiceType service, const TServerVersion& version);
  void SendMarketHourVersionForExchange(std::uint8_t nExchange);
  // Uploads the request's open file, and then deletes it.
  void SendLogFile(TLogRequest request);

  // Surveys.

  void SendNpsAnswer(const TNpsAnswer& answer);
  void SendGetAvailableSurvey(TVelmarLanguage language);
  void SendSubmitSurveyResponse(const TSurveyResponseData& response);

  // Shop services.

  TShopProtocolDecoder& ShopDecoder() { return m_ShopDecoder; }
  // Without a connection that can take it the request fails at once, with result -1.
  void VoskMigrateAccount(std::int32_t nBrokerID, const std::string& strLogin, const std::string& strPassword,
                          std::int64_t nRequestID);

  // The trading room.

  TTradingRoomProtocolDecoder& TradingRoomDecoder() { return m_TradingRoomDecoder; }

  // The strategy store.

  TStrategyStoreProtocolDecoder& StrategyStoreDecoder() { return m_StrategyStoreDecoder; }

  // The notification centre.

  TNotificationCenterProtocolDecoder& NotificationCenterDecoder() { return m_NotificationCenterDecoder; }

  // News (info_client_processor_news.cpp). The caller keeps the records.

  void SendRequestNewsHistory(const NewsHistoryRequestRec& request);
  // Kept, and asked for again after every login until it is answered.
  void SendRequestNewsBody(NewsBodyRequestRec request);
  void SendRequestNewsAgencies(const NewsAgenciesRequestRec& request);
  void SendSubscribeNewsAgency(bool bSubscribe, std::uint8_t nAgencyCode);
  void UpdateTickersList(std::span<const TAssetIdentifier> assets);
  TNewsProtocolDecoder& NewsDecoder() { return m_NewsDecoder; }
  // Whether the Info client thread has been asked to end.
  bool ClientTerminated() const;

  // Profiles (info_client_processor_profiles.cpp). Downloads go one at a time in request order, uploads one at a time.

  void RequestProfileConfig(ProfileGetFileRequest request);
  void SendRequestProfileConfigToServer(const ProfileGetFileRequest& request);
  // The first download is done (or, after a failure, asked for again); the next one is asked for.
  void RequestProfileConfigDone(bool bSuccess);
  void ClearRequestProfileConfig();
  void SendProfileConfig(ProfilePutFileRequest request);
  void SendNextProfileConfig();
  void ProfilePutRequestDone(std::int64_t nRequestID);
  void DeleteProfileConfig(const ProfileDeleteFileRequest& request);
  void HasFilesProfileConfig(const ProfileHasFilesFileRequest& request);
  void SubscriberProfiles(const ProfileSubscribersRequest& request);
  // A window makes the profile decoder, none frees it.
  void RefreshProfileState(TWindowHandle window);
  // Null while there is no profile manager.
  TProfileProtocolDecoder* ProfileDecoder() { return m_ProfileDecoder.get(); }
  const std::deque<ProfileGetFileRequest>& ProfileGetRequests() const { return m_lstProfileGetRequests; }
  const std::deque<ProfilePutFileRequest>& ProfilePutRequests() const { return m_lstProfilePutRequests; }
  // Server alarms.

  TAlarmProtocolDecoder& AlarmDecoder() { return m_AlarmDecoder; }

  // The Lirael data service.

  TLiraelProtocolDecoder& LiraelDecoder() { return m_LiraelDecoder; }

  // The assistant.

  TVelmarAIProtocolDecoder& VelmarAIDecoder() { return m_VelmarAIProtocolDecoder; }

  // None when there is no such manager.
  TWindowHandle GetDataFeedManagerHandle() const;
  TWindowHandle GetProfileManagerHandle() const;
  // Asked once of the chat components and kept while not none.
  TWindowHandle GetUserManagerHandle() const;
  TWindowHandle GetChannelManagerHandle() const;
  TThreadID GetChatDaemonThread() const;

 private:
  enum class TSurveyRequestKind : std::uint8_t { Nps = 1, AvailableSurvey = 2, Answers = 3, AnswersResult = 128 };

  struct TMarketHoursVersions {
    TDateTime dtFormat0 = 0;
    TDateTime dtFormat1 = 0;
  };

  // info_client_processor.cpp: dispatch and the connection.
  bool Dispatch(TByteSpan frame, TInfoMessage id);
  void ProcessImAlive(TByteReader& in);
  bool SendCloseReasonMessage(TCloseReasonType reason, const std::string& text);
  void ProcessServiceState(TByteReader& in);
  void ProcessServerConfigAck(TByteReader& in);
  bool SendFrame(TInfoRequest id, const std::function<void(TByteWriter&)>& writeBody);
  void Report(const std::string& text) const;

  // info_client_processor_login.cpp
  bool SendLoginMessage();
  void OnLoginTimeoutProc();
  void ProcessLoginResult(TByteSpan frame);
  void ForgetRejectedTokens(TLoginResultCode result);
  void LogLoginResult(const LoginInfoType& info) const;
  void AcceptLogin();
  void RefuseLogin(const LoginInfoType& info);
  void RememberLoginResult(LoginInfoType& info);
  void PublishLoginResult(LoginInfoType info);
  void ProcessLogout(TByteReader& in);
  void ProcessHardlogout(TByteReader& in);
  void StartDataRequest();

  // info_client_processor_files.cpp: data-file versions and the log upload.
  void SendDataFilesVersion();
  void SendMarketHoursVersions();
  TMarketHoursVersions SendMarketHoursVersion(std::uint8_t nExchange);
  void SendTimeZoneVersion();
  void SendServerConfigVersions();
  void SendHolidayVersion();
  void ProcessInfoLogRequest(TByteReader& in);
  void ProcessLogPacketAck(TByteReader& in);
  void SendNextLogPacketToInfoProxy();
  bool SendLogPackets(const TLogRequest& request);
  void FinishLogRequest();
  void ClearLogRequests();

  // info_client_processor_credentials.cpp: tokens, passwords and single sign-on.
  void ProcessGenerateToken(TByteReader& in);
  void AdoptJWTToken(const TEncryptedString& token);
  void StartJWTRefreshTimer();
  void OnJWTRefreshTimer();
  void SendWaitingPasswordRequest();
  TChangePasswordRequest* WaitingPasswordChange() const;
  void ProcessPasswordChangeResult(TByteReader& in);
  void ProcessPasswordRecoverResult(TByteReader& in);
  void ProcessPasswordRules(TByteReader& in);
  void ProcessSSOToken(TByteReader& in);
  void ParseSSOToken(std::string token);
  void FailSSOToken(std::string_view reason, std::int32_t errorID = -1);
  void ProcessLoginCountMessage(TByteReader& in);

  // info_client_processor_news.cpp
  void ResendNewsBody();

  // info_client_processor_profiles.cpp
  // The frames of the upload, all at once; returns their count.
  int SendProfilePutFrames(const ProfilePutFileRequest& request);
  // Of the first queued upload; returns the frames sent.
  int SendFirstProfilePut(std::string_view operation);
  // False when nothing went: no decoder, or a frame too large, which is logged with `text`.
  template <class Request, class Build>
  bool SendProfileFrame(std::string_view operation, const Request& request, Build&& build, std::string_view text);
  void DropProfilePutRequests(bool bMarkDirty);

  // info_client_processor_surveys.cpp: surveys and live videos.
  bool SendSurveyRequest(TSurveyRequestKind kind, const std::function<void(TByteWriter&)>& writePayload);
  void ProcessSurveyMessage(TByteReader& in);
  void ProcessNpsToggle(TByteReader& in);
  void ProcessSurveyDeliveryResponse(TByteReader& in);
  void ProcessAvailableNPS(TByteReader& in);
  void ProcessAvailableSurvey(TByteReader& in);
  bool DecodeSurveyV0(TByteReader& in);
  void ProcessSurveyGenericResponse(TByteReader& in, std::int64_t requestID);
  static VideoLiveRec ProcessYoutubeLive(TByteReader& in);

  TFilesProtocolDecoder m_FilesDecoder;
  TNewsProtocolDecoder m_NewsDecoder{*this};
  std::unique_ptr<TProfileProtocolDecoder> m_ProfileDecoder;
  TTradingRoomProtocolDecoder m_TradingRoomDecoder;
  TStrategyStoreProtocolDecoder m_StrategyStoreDecoder;
  TNotificationCenterProtocolDecoder m_NotificationCenterDecoder{*this};
  TShopProtocolDecoder m_ShopDecoder{*this};
  TLiraelProtocolDecoder m_LiraelDecoder{*this};
  TAlarmProtocolDecoder m_AlarmDecoder{*this};
  TVelmarAIProtocolDecoder m_VelmarAIProtocolDecoder;

  TVelmarTimer m_LoginTimeout;
  std::optional<LoginInfoType> m_LastLoginResult;
  bool m_BypassRetry = false;
  TWindowHandle m_ProfileManagerHandle = NoWindow;  // the one registered last
  std::deque<ProfileGetFileRequest> m_lstProfileGetRequests;
  std::deque<ProfilePutFileRequest> m_lstProfilePutRequests;
  mutable TWindowHandle m_UserManagerHandle = NoWindow;
  mutable TWindowHandle m_ChannelManagerHandle = NoWindow;
  mutable TThreadID m_nChatDaemonThread = 0;
  std::int64_t m_nDelayLogout = 0;  // GetNanoTickCount of the last close reason
  TSSOInfo m_ssoInfo;

  // Whether each wanted token has been asked for. Answers do not name their kind, so only the first is on the wire.
  TListMap<TLoginTokenType, bool> m_lstGenerateToken;
  std::int32_t m_nFailGenerateTokenCount = 0;  // in a row
  TVelmarTimer m_tmrJWTRefresh;
  TDateTime m_dtJWTExpire = 0;  // by the server's clock

  bool m_bShowNps = false;
  std::string m_strSubmissionID;
  std::int64_t m_nSurveyRequestID = 0;  // the last one used
  std::map<std::int64_t, std::int64_t> m_dctSurveyRequestToContract;
  std::optional<TSurvey> m_pTmpSurvey;  // still lacks packets

  std::deque<TLogRequest> m_lstLogRequest;
  std::optional<TLogRequest> m_pLogRequest;  // being uploaded
};

}  // namespace velmar
