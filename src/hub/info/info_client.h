// The thread of the connection to the Info server. The hub owns the only one and calls the requests from any thread;
// each hands its arguments to the client thread and returns at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/trading_room_data_types.h"
#include "chat/velmar_ai_protocol_data_types.h"
#include "core/message_queue.h"
#include "core/translator.h"
#include "hub/info/info_records.h"
#include "info/alarm_data_types.h"
#include "info/economic_calendar_data_types.h"
#include "info/financials_data_types.h"
#include "info/insider_data_types.h"
#include "info/news_data_types.h"
#include "info/notification_center_data_types.h"
#include "info/profile_data_types.h"
#include "info/shop_services_data_types.h"
#include "info/strategy_store_data_types.h"
#include "model/market/icon_types.h"
#include "model/market/qvl_records.h"
#include "model/session/login_types.h"
#include "model/session/server_version.h"
#include "net/custom_client.h"

namespace velmar {

class TInfoClientProcessor;

class TInfoClient final : public TCustomClient {
 public:
  TInfoClient(TWindowHandle ParentHandle, IPingManager& Ping, TConnectionMode a_cmPreferedMode);
  ~TInfoClient() override;

  // The login.

  void RequestSSOToken(const TSSOInfo& infoSSO);
  // Leaves an empty single-sign-on login in place of the user's.
  void ResetTokenSSO();
  void SetBypassRetry(bool bRetry);
  void RequestNewToken(TLoginTokenType kind);
  void RequestPasswordRules();
  void ChangeLanguage(TVelmarLanguage Lang);

  // Files.

  // The version of a service's server list, which the next login announces.
  void SetInitialServerFileVersion(BrivantoServiceType service, const TServerVersion& version);
  void SendLogFile(TLogRequest a_Request);

  // Shop services: the records go to the shop decoder, which keeps them until answered.

  void SendBrokerListRequest();
  void SendAccountListRequest();
  void SendAddAccountRequest(TAddAccountRequest a_pRequest);
  void SendCancelActiveAccountRequest(TCancelActiveAccountRequest a_pRequest);
  void SendCancelRequestAccountRequest(TCancelRequestAccountRequest a_pRequest);
  void SendDeleteRequestAccountRequest(TDeleteRequestAccountRequest a_pRequest);
  void SendAccountStatusRequest(TAccountStatusRequest a_pRequest);
  // Moves an account that the user holds at a broker to this user; the password goes protected to the client thread.
  void VoskMigrateAccount(std::int64_t a_nRequestID, std::int32_t a_nBrokerID, const std::string& a_strLogin,
                          const std::string& a_strPassword);

  // Fundamentals of the Qvl service, through the Lirael data service.

  void SendRequestQvlARRGData(std::string a_strTicker);
  void SendRequestQvlATVSubscriber(std::string a_strTicker, bool a_bSubscribe);
  void SendRequestQvlATVHistoryData(std::string a_strTicker);

  // The Lirael data service (info_client_lirael.cpp): each record goes to the Lirael decoder, which keeps it with its
  // request.

  void RequestCountriesList(std::int32_t nCalendarID, TDateTime DateTimeVersion);
  void RequestEventsList(std::vector<std::int32_t> lstCalendarID, TImpact tiRelevance, TDateTime dtStart,
                         TDateTime dtEnd, TVelmarLanguage plLanguage, std::vector<std::string> lstCountriesCodes,
                         TCalendarCategoryIDs lstCategories);
  void RequestCryptoEventsList(TVelmarLanguage plLanguage, TDateTime dtStart, TDateTime dtEnd, std::string strCoins,
                               std::int32_t nCategories, TCalendarCategoryIDs lstCategoriesIDs,
                               std::int32_t nCalendarID);
  void RequestCalendarCategoriesList();
  void RequestCryptoCalendarCategoriesList();
  void RequestCalendarCryptoList(std::int32_t CryptoListRequestID, std::int32_t nMinRank, std::int32_t nMaxRank);
  void FinancialsBasicDataRequest(TDateTime a_dtFromYear, TDateTime a_dtToYear, const TAssetIdentifier& a_AssetID);
  void FinancialsFullDataRequest(TDateTime a_dtFromYear, TDateTime a_dtToYear,
                                 TFinancialsFrequencyType a_fftFrequencyType, TFinancialsReportType a_fttReportType,
                                 const TAssetIdentifier& a_AssetID);
  void RequestServerIconInfo(const std::string& strTicker, TIconType nType, TIconFormat nFormat,
                             TIconDimension nDimensions, TIconTheme nTheme);
  void RequestServerIconFile(TServerIconFileData pLogoData);
  void SubsUnsSubscribeInsiderInformation(std::int64_t nInsiderID, const TAssetIdentifier& AssetID,
                                          TInsiderInformationDataType idtType, bool bSubscribe, bool bChangeDate);
  void RequestInsiderInformation(std::int64_t nInsiderID, const TAssetIdentifier& AssetID,
                                 TInsiderInformationDataType idtType, TDateTime dtBegin, TDateTime dtEnd);
  void RequestInsiderRanking(std::int64_t nInsiderID, std::uint8_t nBolsa, std::uint8_t nCountryID, TDateTime dtBegin,
                             TDateTime dtEnd);
  void RequestInsiderScreening(TInsiderServerScreening pRequest);
  void SendInsiderAlarmUpdate(TInsiderServerAlarm pAlarm);
  void RequestInsiderAlarmSummary(TInsiderServerSummary pRequest);

  // The trading room: each request goes to the trading-room decoder, which keeps its record until it is answered. The
  // messages, histories, checksums, file histories and changes of channels come from the hub's own posts.

  void SearchTradingRoomUser(const std::string& strKey, std::int32_t nStartPos, std::int32_t nItemCount,
                             TSearchFilterType Filter);
  void TradingRoomUserRequest(TUserRequestType ReqType, const std::string& strName, std::int64_t nUserID);
  void ChangeUserExtendedInfo(UserExtendedInfoRec Info);
  void ChangeUserPhoto(std::int64_t nUserID, const std::string& strPath);
  void ChangePinnedList(PinnedChannelsListRec a_pInfo);
  void TradingRoomChannelRequest(TChannelRequestType ReqType, const std::string& strName, std::int64_t nChannelID,
                                 std::int64_t nID, std::int64_t nValue);
  void ChannelSearchMember(ChannelMemberSearchRequest a_Request);
  void ChangeChannelPhoto(std::int64_t nChannelID, const std::string& strPath);
  void TradingRoomCancelFileDownloadRequest(std::int64_t nChannelID, std::int64_t nMsgID, std::int64_t nRequestID,
                                            bool bChannelDeleted);
  // Hands an upload, by its request id, back to the client thread for its next burst.
  void TradingRoomUploadFile(std::int64_t nRequestID);
  void DisableCreateChannelTimer();
  void TradingRoomSendUserStatusRequest(TUserStatusRequest a_pRequest);
  void TradingRoomSendUserChecksumRequest(std::vector<TUserInfoChecksum> a_lstUser);
  void SendStreamingData(std::int64_t nUserID, std::int64_t nChannelID, const std::string& strData);
  void RequestSTUNServerList(std::int32_t nVersion);

  // The notification centre. The download request and the message action come from the hub's own posts.

  void NotificationCenterChannelRequest(const NotificationChannelIdentifier& channel, TChannelRequestType type,
                                        std::int64_t nID, std::int64_t nValue);
  void NotificationCenterChannelHistory(const NotificationChannelIdentifier& a_nciChannel, bool bServ);
  void NotificationCenterMarkPopedUp(const NotificationChannelIdentifier& a_nciChannel,
                                     std::vector<std::int64_t> a_lstMsgID);

  // News (info_client_news_profiles.cpp).

  void SendRequestNewsHistory(std::int64_t a_nMessageID, std::uint8_t a_nSource, std::uint8_t a_nAgency,
                              std::int32_t a_nMaxQtd, TDateTime a_dtStart, TDateTime a_dtEnd);
  void SendRequestNewsBody(std::int64_t a_nMessageID, std::uint8_t a_nAgency, std::uint8_t a_nSource,
                           const std::string& a_strMsgPostID, TDateTime a_dtCreation);
  void SendRequestNewsAgencies(std::int64_t a_nMessageID, TDateTime a_dtLastUpdate);
  void SendSubscribeNewsAgency(bool a_bSubscribe, std::uint8_t a_AgencyCode);
  // The tickers that news items are matched against.
  void SendTickersList(std::vector<TAssetIdentifier> lstTickers);

  // Profiles.

  void RequestProfileConfig(std::uint16_t nProfileID, std::int64_t nRequestID, std::int32_t nProtocolVersion,
                            std::int32_t nFileVersion, TDateTime dtDate);
  // Asks for the first download again.
  void ContinueRequestProfileConfig();
  // Forgets the downloads not yet done; the client thread, which owns them, does it.
  void ClearRequestProfileConfig();
  void SendProfileConfig(std::uint16_t nProfileType, const std::string& strProfileName, std::int64_t nRequestID,
                         std::int32_t nProtocolVersion, std::int32_t nFileVersion, TBytes msContent,
                         const std::string& strDeviceName, TProfileDeviceType nDeviceType);
  void DeleteProfileConfig(std::uint16_t nProfileType, const std::string& strProfileName, std::int64_t nRequestID,
                           std::int32_t nProtocolVersion, std::int32_t nFileVersion, const std::string& strDeviceName,
                           TProfileDeviceType nDeviceType);
  void RequestProfileHasFiles(std::int64_t nRequestID, std::int32_t nProtocolVersion);
  void RequestSubscriberProfiles(std::int64_t nRequestID, std::int32_t nProtocolVersion,
                                 const std::string& strProfiles);
  // The profile manager's window, or none when it goes.
  void RefreshProfileState(TWindowHandle Handle);
  // Server alarms: the data passes to the alarm decoder, which keeps it until answered.

  void AlarmRequest(TAlarmRequestType type, TAlarmRequestData data);

  // The strategy store (info_client_store.cpp): the decoder keeps each record until its answer.

  void StrategyStoreRequestMediaFile(std::int64_t a_nStrategyID);
  void StrategyStoreRequestStrategyList();
  void StrategyStoreRequestEditOrCreatePlan(TPlanDescription cprPlan);
  void StrategyStoreRequestUploadMedia(TUploadMediaReq pMedia);
  void StrategyStoreRequestPlanAction(TPlanActionRequest a_pPlanAction);
  void StrategyStoreRequestDeleteMedia(std::int64_t a_nStrategyID, const std::string& a_strFileName);
  void StrategyStoreRequestSearchStrategy(TStrategySearchQuery ssqQuery);
  void StrategyStoreNameCheck(TNameCheckRequest a_pNameCheck);
  void StrategyStoreRequestStratetyContract(std::int64_t nStrategyID);
  void StrategyStoreRequestStratetyContractSign(std::int64_t nStrategyID);
  void StrategyStoreRequestGalleryMedia(std::int64_t nStrategyID);

  // The assistant: each request goes to the assistant decoder, which takes it over.

  void SendVelmarAIInferenceRequest(std::unique_ptr<TVelmarAIInferenceRequest> a_Request);
  void SendVelmarAIFeedbackRequest(std::unique_ptr<TVelmarAIFeedbackRequest> a_Request);
  void SendVelmarAINewSessionRequest(std::unique_ptr<TVlemarAINewSessionRequest> a_Request);
  void SendVelmarAIAgentLimitRequest(std::unique_ptr<TVlemarAIAgentLimitRequest> a_Request);
  void SendVelmarAIGetSessionsRequest(std::unique_ptr<TVelmarAIGetSessionsRequest> a_Request);
  void SendVelmarAISummaryRequest(std::unique_ptr<TVelmarAISummaryRequest> a_Request);
  void SendVelmarAISendLocalSummaryRequest(std::unique_ptr<TVelmarAISendLocalSummaryRequest> a_Request);
  void SendVelmarAISendLocalSessionRequest(std::unique_ptr<TVelmarAISendLocalSessionRequest> a_Request);
  void SendVelmarAIHistoricOutputCallbackRequest(std::unique_ptr<TVelmarAIHistoricOutputCallbackRequest> a_Request);
  void SendVelmarAIDeleteHistoricSessionRequest(std::unique_ptr<TVelmarAIDeleteHistoricSessionRequest> a_Request);

  // Surveys.

  void SendNpsAnswer(std::int32_t nNota, std::string strFeedback);
  void SendGetAvailableSurvey(TVelmarLanguage a_eLang);
  void SendSubmitSurveyResponse(TSurveyResponseData a_SurveyResponse);

 private:
  void HandleExchangeInfo(ExchangeInfoRec info) override;
  void ProcessMessage(TMessage& message) override;

  TInfoClientProcessor& InfoProcessor() const;
  void Dispatch(TMessage& message);
  // False for a message that is not a shop request.
  bool DispatchShopRequest(TMessage& message);
  bool DispatchNotificationCenterRequest(TMessage& message);
  bool DispatchTradingRoomRequest(TMessage& message);
  bool DispatchLiraelRequest(TMessage& message);
  // Hands at most 40 queued ATV subscriptions to the Lirael decoder, and wakes itself again for the rest.
  void HandleSendQvlATVSubscriber();
  bool DispatchNewsRequest(TMessage& message);
  bool DispatchProfileRequest(TMessage& message);
  bool DispatchStrategyStoreRequest(TMessage& message);
  bool DispatchAlarmRequest(TMessage& message);  // info_client_alarms.cpp
  bool DispatchVelmarAIRequest(TMessage& message);
  void HandleRequestSSOToken(TSSOInfo infoSSO);
  void HandleResetSSOToken();
  void HandleBypassRetry(bool bRetry);
  void HandleVoskMigrateAccount(const TVoskMigrateAccountDataRequest& request);

  TMessageQueueHandler<TQvlATVSubscriberReq> m_mqhQvlATVSubscriber;
};

}  // namespace velmar
