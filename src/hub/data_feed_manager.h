// The service hub: it creates, owns and releases the client of every server connection, and every request to a server
// passes through it. The start-up sequence owns the only one. Its window, its life cycle and its logins belong to the
// connector thread; requests and questions may come from any thread. Its window takes these payloads:
//
//   WM_SOCKET_CLIENT_READY   TThreadID
//   WM_SERVER_FILE_OK        BrivantoServiceType
//   WM_TICKER_LIST           TTickerListReq, for the ticker repository
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "chat/trading_room_data_types.h"
#include "core/mailboxes.h"
#include "core/message_queue.h"
#include "core/translator.h"
#include "hub/pending_request.h"
#include "info/alarm_data_types.h"
#include "info/economic_calendar_data_types.h"
#include "info/financials_data_types.h"
#include "info/insider_data_types.h"
#include "info/notification_center_data_types.h"
#include "info/profile_data_types.h"
#include "info/shop_services_data_types.h"
#include "info/strategy_store_data_types.h"
#include "model/market/icon_types.h"
#include "model/ports/data_feed_manager.h"
#include "model/ports/market_data_feed.h"
#include "model/ports/routing_feed.h"
#include "model/session/login_types.h"
#include "model/session/password_requests.h"
#include "platform/clock.h"
#include "platform/locks.h"

namespace velmar {

class TVelmarAIInferenceRequest;
class TVelmarAIFeedbackRequest;
class TVlemarAINewSessionRequest;
class TVlemarAIAgentLimitRequest;
class TVelmarAIGetSessionsRequest;
class TVelmarAISummaryRequest;
class TVelmarAISendLocalSummaryRequest;
class TVelmarAISendLocalSessionRequest;
class TVelmarAIHistoricOutputCallbackRequest;
class TVelmarAIDeleteHistoricSessionRequest;
struct TSurveyResponseData;

class IPingManager;
class TCustomClient;
class TInfoClient;
class TKrovanClient;
class TTickerInfoRepoManager;
class TZephelClient;
class TZephelReplayClient;

// What GetZephelConnectionState answers when the live clients differ.
inline constexpr TConnectionState c_csMixed{6};

using TServiceHeartbeats = std::map<TBrivantoServiceIdentifier, TBrivantoServiceHeartbeat>;

class TDataFeedManager final : public IDataFeedManager, public IMarketDataFeed, public IRoutingFeed {
 public:
  // Whether each service has a client with a thread.
  struct TThreadStatus {
    bool bZephel = false;
    bool bKrovan = false;
    bool bInfo = false;
  };

  // Starts the Info client and the ping manager.
  TDataFeedManager(std::unique_ptr<IPingManager> Ping, TConnectionMode PreferedMode);
  ~TDataFeedManager();

  // The life cycle.

  // After the Info login: creates the clients that are wanted from the start.
  void InitializeServices();
  // Starts the clients created so far; later ones start at once.
  void Start();
  // The first asks every thread to end, and the second waits for them.
  void Release();
  void WaitFor();

  TWindowHandle GetHandle() const { return m_Window.Handle(); }
  IPingManager& GetPingManager() const { return *m_Ping; }
  bool IsInfoReady() const { return m_Info.Ready; }
  bool HasKrovanClient() const override { return KrovanClient() != nullptr; }
  bool KrovanCanSendMessage() const override;
  // Creates the routing client and logs it in, or ends it.
  void SetHasRoteamento(bool bEnable);
  TThreadStatus GetThreadStatus();
  // Posts a heartbeat to every client thread and counts it in the caller's records.
  void SendHeartbeat(TServiceHeartbeats& heartbeats);

  // Logins. The Info server comes first; once it has accepted the user, the others follow.

  // Leaves the login's text and type in their normal form. An invalid text is only logged.
  void DoFirstLogin(TLoginRec& login, std::string_view sender);
  void DoFullLogin(const TLoginRec& login, std::string_view sender) override;
  // Has the market-data and routing clients reconnect as another user.
  void DoChangeLogin(const TLoginRec& login, std::string_view sender);
  // Takes the session over from wherever else the user is logged in.
  void DoHardLogin();
  void ResetToFirstLogin();
  void SendLogout(bool bCloseSocket);
  bool AnyClientLogged() const;
  bool GetHardLogout() const;

  void DoLoginSSO(const TSSOInfo& info);
  void ResetTokenSSO();
  void SetBypassRetry(bool bRetry);
  void RequestNewToken(TLoginTokenType kind) override;
  void RequestPasswordRules();
  void NewToken(std::string_view token, TLoginTokenType kind) override;
  void ChangePassword(const TChangePasswordRequest& request);
  void RecoverPassword(const TRecoverPasswordRequest& request);
  void ChangeLanguage(TVelmarLanguage language);
  void SetExchanges(const TServerExchanges& exchanges) override;

  // Connection states.

  TConnectionState ConnectionStateChanged(const ConnectionStateRec& state) override;
  TConnectionState GetInfoState() const { return m_Info.State; }
  TConnectionState GetKrovanState() const { return m_Krovan.State; }
  // Of the first market-data client.
  TConnectionState GetPrimaryZephelState() const;
  // The state that the live market-data clients share, or c_csMixed.
  TConnectionState GetZephelConnectionState() const;
  int GetZephelConnectionCount() const { return CountZephelClients(BrivantoServiceType::nstZephel); }
  static std::string GetServiceConnectionHint(BrivantoServiceType service, TConnectionState state);
  std::string GetZephelConnectionHint(std::string_view label) const;

  // Addresses: a host and a port, or "Not connected".

  std::string GetInfoAddress() const;
  std::string GetKrovanAddress() const;
  std::string GetZephelAddress() const;
  std::string GetZephelReplayAddress() const;
  // Real-time data has no connection of its own.
  static std::string GetZephelRTAddress() { return ""; }
  std::string GetServerParam() const;
  // A table of all clients, as HTML.
  std::string GetServerAddressInfo() const;
  void LogSocketsRcvBytes() const;

  // Service control. A service that has no clients is ignored.

  // See net/connection_options.h for the text.
  void SetServerAddress(const std::string& params);
  void ConfigureProxy();
  void ConnectService(BrivantoServiceType service);
  void ReconnectService(BrivantoServiceType service);
  void DisconnnectService(BrivantoServiceType service, bool bClearLogin) override;
  void ConnectReplayService(std::uint8_t nExchange);
  void DisconnnectZephel(int index);
  // Moves every service to the servers of that mode, and stores the choice.
  void ForceConnectService(TConnectionMode mode);
  static TConnectionMode GetConnectionMode();
  void ServerFileUpdate(BrivantoServiceType service, std::vector<std::string> lines) override;

  // Info requests, handed to the Info client. From any thread.

  // The request's file, which it holds open, is uploaded and then deleted.
  void SendLogFile(TLogRequest request) override;
  // The user's satisfaction survey.
  void SendNpsAnswer(std::int32_t nNota, std::string strFeedback);
  void SendGetAvailableSurvey(TVelmarLanguage language);
  void SendSubmitSurveyResponse(TSurveyResponseData response);
  void RequestShopServiceBrokerList();
  void RequestShopServiceAccountList();
  void RequestShopServiceAddAccount(TAddAccountRequest request);
  void RequestShopServiceCancelActiveAccount(TCancelActiveAccountRequest request);
  void RequestShopServiceCancelRequestAccount(TCancelRequestAccountRequest request);
  void RequestShopServiceDeleteRequestAccount(TDeleteRequestAccountRequest request);
  void RequestShopServiceAccountStatus(TAccountStatusRequest request);
  void RequestQvlARRGData(const std::string& ticker);
  void RequestQvlATVSubscriber(const std::string& ticker, bool bSubscribe);
  void RequestQvlATVHistoryData(const std::string& ticker);
  // The Lirael data service (data_feed_manager_lirael.cpp): calendars, financial statements and server icons.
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
  // Company logos come as server icons now; these two ask for nothing.
  void RequestCompanyLogoInfo(const std::string& strTicker);
  void RequestCompanyLogoFile(const TCompanyLogoFileData& pLogoData);
  // The events calendar has no service on the Info connection: these three ask nothing.
  void RequestCalendar();
  void RequestGetSubscriptions();
  void RequestSubscribeInEvent();
  // Asks for an icon's description, which comes back to the files thread. False, and nothing asked, while the Info
  // service is down.
  bool RequestServerIconInfo(const TIconIdentifier& a_IconID);
  bool RequestServerIconInfo(const std::string& strTicker, TIconType nType, TIconFormat nFormat,
                             TIconDimension nDimensions, TIconTheme nTheme);
  // Asks for the piece of the icon's file that begins at its nFileStart, and the pieces after it.
  void RequestServerIconFile(TServerIconFileData pLogoData);
  // Insider trades and their alarms, of the Lirael data service.
  void RequestInsiderInformation(std::int64_t nInsiderID, const TAssetIdentifier& AssetID,
                                 TInsiderInformationDataType idtType, TDateTime dtBegin, TDateTime dtEnd);
  void SubsUnsSubscribeInsiderInformation(std::int64_t nInsiderID, const TAssetIdentifier& AssetID,
                                          TInsiderInformationDataType idtType, bool bSubscribe, bool bChangeDate);
  void RequestInsiderRanking(std::int64_t nInsiderID, std::uint8_t nBolsa, std::uint8_t nCountryID, TDateTime dtBegin,
                             TDateTime dtEnd);
  void RequestInsiderScreening(TInsiderServerScreening request);
  void SendInsiderAlarmUpdate(TInsiderServerAlarm alarm);
  void RequestInsiderAlarmSummary(TInsiderServerSummary request);
  // The trading room (data_feed_manager_trading_room.cpp). A negative channel id asks for nothing.
  void SearchTradingRoomUser(const std::string& strKey, std::int32_t nStartPos, std::int32_t nItemCount,
                             TSearchFilterType Filter);
  // The server has no such search; nothing is asked.
  void TradingRoomSearchUsername(const std::string& strKey);
  void TradingRoomUserRequest(TUserRequestType ReqType, const std::string& strName, std::int64_t nUserID);
  void ChangeUserExtendedInfo(UserExtendedInfoRec Info);
  void ChangeUserPhoto(std::int64_t nUserID, const std::string& strPath);
  void ChangePinnedList(PinnedChannelsListRec a_pInfo);
  void TradingRoomChannelRequest(TChannelRequestType ReqType, const std::string& strName, std::int64_t nChannelID,
                                 std::int64_t nID, std::int64_t nValue);
  void ValidateChannelName(const std::string& strName, std::int64_t nParentChannelID);
  void TradingRoomCancelFileDownloadRequest(std::int64_t nChannelID, std::int64_t nMsgID, std::int64_t nRequestID,
                                            bool bChannelDeleted);
  void ChangeChannelExtendedInfo(ChannelExtendedInfoRec Info);
  void ChannelCreateRequest(ChannelCreateRequestRec Request);
  void ChannelDeleteRequest(std::int64_t nChannelID, std::int64_t nUserID);
  void ChannelNewMessage(ChannelNewMessageToSendRec Message);
  void ChannelMessageAction(ChannelMessageActionToSendRec Action);
  void ChannelMessageReaction(std::int64_t nChannelID, std::int64_t nMsgID, TReactionType Reaction);
  void ChannelMessageHistory(std::int64_t nChannelID, TDateTime dtStart, TDateTime dtEnd, std::int32_t nDesiredCount,
                             bool bChecksumRequest);
  void ChannelMessageChecksum(const ChannelMessageChecksumRequest& Request);
  void ChannelMessageSingle(std::int64_t nChannelID, std::int64_t nMsgID);
  // A desired count of 0 asks for all.
  void ChannelFileHistory(std::int64_t nChannelID, std::int64_t nFinalMsgID, std::int32_t nDesiredCount);
  void ChannelMessageReactionList(std::int64_t nChannelID, std::int64_t nMsgID, TReactionType Reaction);
  void ChannelMessageReadList(std::int64_t nChannelID, std::int64_t nMsgID);
  void ChangeChannelPhoto(std::int64_t nChannelID, const std::string& strPath);
  void ChangeChannelTyping(std::int64_t nChannelID, bool bTyping);
  void ChangeChannelUserState(std::int64_t nChannelID, std::int64_t nUserID, TChannelUserState State);
  void ChangeChannelNotification(std::int64_t nChannelID, TChannelNotificationState State);
  void SendStreamingData(std::int64_t nUserID, std::int64_t nChannelID, const std::string& strData);
  void RequestSTUNServerList(std::int32_t nVersion);
  void ChannelSearchMemberRequest(ChannelMemberSearchRequest Request);
  void TradingRoomSendUserStatusRequest(TUserStatusRequest Request);
  void TradingRoomSendUserChecksumRequest(std::vector<TUserInfoChecksum> lstUser);
  void DisableCreateChannelTimer();

  void NotificationCenterChannelRequest(const NotificationChannelIdentifier& channel, TChannelRequestType type,
                                        std::int64_t nID, std::int64_t nValue);
  void NotificationCenterChannelHistory(const NotificationChannelIdentifier& channel, bool bServ);
  void NotificationCenterDownloadFile(NotificationFileDownloadRequest request);
  void NotificationCenterMessageAction(const NotificationChannelIdentifier& channel, std::int64_t nMsgID,
                                       TNotificationMessageAction action);
  void NotificationCenterMarkPopedUp(const NotificationChannelIdentifier& channel, std::vector<std::int64_t> lstMsgID);
  void NotificationCenterMarkPopedUp(const NotificationChannelIdentifier& channel, std::int64_t nMsgID);

  // News and profiles (data_feed_manager_news_profiles.cpp).
  void RequestNewsHistory(std::int64_t nMessageID, std::uint8_t nSource, std::uint8_t nAgency, std::int32_t nMaxQtd,
                          TDateTime dtStart, TDateTime dtEnd);
  void RequestNewsBody(std::int64_t nMessageID, std::uint8_t nAgency, std::uint8_t nSource,
                       const std::string& strMsgPostID, TDateTime dtCreation);
  void RequestNewsAgencies(std::int64_t nMessageID, TDateTime dtLastUpdate);
  void SendSubscribeNewsAgency(bool bSubscribe, std::uint8_t nAgencyCode);
  void SendTickersListToInfo(std::vector<TAssetIdentifier> lstTickers);
  void RequestProfileConfig(std::uint16_t nProfileID, std::int64_t nRequestID, std::int32_t nProtocolVersion,
                            std::int32_t nFileVersion, TDateTime dtDate);
  void ContinueProfileRequestConfig();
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
  void RefreshProfileState(TWindowHandle Handle);

  // The strategy store (data_feed_manager_store.cpp).
  void StrategyStoreRequestStrategyList();
  void StrategyStoreRequestMediaFile(std::int64_t nStrategyID);
  void StrategyStoreRequestEditOrCreatePlan(TPlanDescription plan);
  // The file's bytes go whole; the server is given the name part of the path.
  void StrategyStoreRequestUploadMedia(std::int64_t nStrategyID, const std::string& strStrategyName, TMediaType type,
                                       const std::string& strFilePath, TBytes arFile);
  void StrategyStoreRequestPlanAction(TPlanActionRequest action);
  void StrategyStoreRequestDeleteMedia(std::int64_t nStrategyID, const std::string& strFileName);
  void StrategyStoreRequestSearchStrategy(TStrategySearchQuery query);
  void StrategyStoreNameCheck(TNameCheckRequest check);
  void StrategyStoreRequestStratetyContract(std::int64_t nStrategyID);
  void StrategyStoreRequestStratetyContractSign(std::int64_t nStrategyID);
  void StrategyStoreRequestGalleryMedia(std::int64_t nStrategyID);
  // Server alarms: the request's data passes to the alarm decoder.
  void AlarmRequest(TAlarmRequestType type, TAlarmRequestData data);

  // The assistant: each request goes to the Info client, which hands it to the assistant decoder.
  void RequestVelmarAIInference(std::unique_ptr<TVelmarAIInferenceRequest> Request);
  void RequestVelmarAIFeedback(std::unique_ptr<TVelmarAIFeedbackRequest> Request);
  void RequestVelmarAINewSession(std::unique_ptr<TVlemarAINewSessionRequest> Request);
  void RequestVelmarAIAgentLimit(std::unique_ptr<TVlemarAIAgentLimitRequest> Request);
  void RequestVelmarAIGetSessions(std::unique_ptr<TVelmarAIGetSessionsRequest> Request);
  void RequestVelmarAISummary(std::unique_ptr<TVelmarAISummaryRequest> Request);
  void RequestVelmarAISendLocalSummary(std::unique_ptr<TVelmarAISendLocalSummaryRequest> Request);
  void RequestVelmarAISendLocalSession(std::unique_ptr<TVelmarAISendLocalSessionRequest> Request);
  void RequestVelmarAIHistoricOutputCallback(std::unique_ptr<TVelmarAIHistoricOutputCallbackRequest> Request);
  void RequestVelmarAIDeleteHistoricSession(std::unique_ptr<TVelmarAIDeleteHistoricSessionRequest> Request);

  // IMarketDataFeed.

  TServerExchanges GetExchanges() const override;
  TServerExchangeRec GetExchange(std::uint8_t nExchange) const override;
  bool HasExchange(std::uint8_t nExchange) const override;
  bool IsExchangeBinaryLVL1(std::uint8_t nExchange) const override;
  bool IsExchangeBinaryLVL2(std::uint8_t nExchange) const override;
  bool HasAnyExchangeBinaryLVL1() const override;
  bool HasAnyExchangeBinaryLVL2() const override;
  bool IsZephelConnected(std::uint8_t nExchange) const override;
  bool IsExchangeConnected(std::uint8_t nExchange) const override;
  bool IsZephelServerInUse(const ICustomClient& client, const std::string& strIP, const std::string& strAddress,
                           const std::string& strPort) override;
  void ChangePrimaryZephel(std::int32_t nClientIndex) override;
  void AddExchangeInfo(const ExchangeInfoRec& Info) override;
  void StartDataRequest(BrivantoServiceType service, const TServerExchanges& arExchanges) override;
  void UnsubscribeAllZephel(std::int32_t nClientIndex) override;
  void ClearExchangeManager(std::uint8_t nExchange) override;
  void BovespaMarketSessionChange(const TMarketSession& Session) override;
  void AddSyntheticAsset(const TAssetIdentifier& AssetID) override;
  void ResetAssetDailyLog(const TAssetIdentifier& AssetID) override;
  void TrevaneExportReconfig(const std::vector<std::string>& lstExport) override;
  void SubscribeDataSerie(const TDataSerieIdentifier& DataSerieID, TFrequencySerieUpdate fsuFrequency) override;
  void UnSubscribeDataSerie(const TDataSerieIdentifier& DataSerieID) override;
  void UnSubscribeAllDataSeries(const TAssetIdentifier& AssetID) override;
  void RequestQuoteSerie(const DataSerieRequest& SerieRequest) override;
  void RemoveDataSerieRequest(const TDataSerieIdentifier& DataSerieID) override;
  void RequestDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, TThreadID ReturnThreadID,
                                std::int32_t nRebuildCount, TDateTime dtStart) override;
  void RequestDataSerieChecksumFix(const TDataSerieIdentifier& DataSerieID, TDateTime dtStart, TDateTime dtEnd,
                                   TThreadID ReturnThreadID) override;
  void SubscribeAdjustHistory(const TAssetIdentifier& AssetID, bool bReload, TDateTime dtLastUpdate) override;
  void SubscribeOfferBook(const TAssetIdentifier& AssetID) override;
  void UnsubscribeOfferBook(const TAssetIdentifier& AssetID) override;
  void RefreshSubscribeOfferBook(const TAssetIdentifier& AssetID) override;
  void SubscribePriceBook(const TAssetIdentifier& AssetID) override;
  void UnsubscribePriceBook(const TAssetIdentifier& AssetID) override;
  void RefreshSubscribePriceBook(const TAssetIdentifier& AssetID) override;
  void SubscribeTinyBook(const TAssetIdentifier& AssetID) override;
  void UnsubscribeTinyBook(const TAssetIdentifier& AssetID) override;
  void SubscribeIVRank(const TIVRankRequest& RankRequest) override;
  void UnsubscribeAllIVRanks(const TAssetIdentifier& AssetID) override;
  void RequestHistoryIVRank(const TIVRankRequest& RankRequest) override;
  void RequestTunnelSubscription(const TAssetIdentifier& AssetID, bool bSubscribe) override;
  void RequestIcebergSubscription(const TAssetIdentifier& AssetID, bool bSubscribe) override;
  void RequestMarketTotalsSubscription(std::uint8_t nExchange, bool bSubscribe) override;
  void RequestAssetStateListSubscription(const TAssetStateListRequest& ListRequest) override;
  void SubscribeAgentSummary(std::uint8_t nBolsa, TDateTime dtStart, TDateTime dtEnd) override;
  void UnsubscribeAgentSummary(std::uint8_t nBolsa) override;
  void SubscribePlayer(std::uint8_t nBolsa, std::int32_t nAgent, TDateTime dtStart, TDateTime dtEnd) override;
  void UnsubscribePlayer(std::uint8_t nBolsa, std::int32_t nAgent) override;
  void RequestInfoTicker(const TAssetIdentifier& AssetID) override;
  void RequestTickerList(const std::string& strWord, std::uint8_t SearchType) override;
  void RequestTickerList(const TReqTickerMsgRec& Search) override;
  void RequestSecurityList(const std::string& strTicker, std::uint8_t nBolsa, TSecurityListType slType,
                           TBrivantoType btType) override;
  void RequestIndexList() override;
  void RequestIndexComposition(const std::string& strIndice) override;
  void RequestAssetMomentPrice(const std::string& strTicker, std::uint8_t nBolsa, TDateTime dtDate) override;
  void RequestAssetRankingList(std::uint8_t nBolsa) override;
  void SubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) override;
  void UnsubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) override;
  void SubscribeTrevaneRanking() override;
  void SubscribeTrevaneRanking(const TAssetIdentifier& AssetID) override;
  void UnsubscribeTrevaneRanking() override;
  void UnsubscribeTrevaneRanking(const TAssetIdentifier& AssetID) override;
  void RequestTypesExchangeRanking() override;
  void SubsUnsSubscribeExchangeRanking(std::uint16_t nRankID, bool bSubscribe) override;
  void ReplayDaysAvailable(const DaysRequestRec& DaysRequest) override;
  void ReplayRequest(const TAssetIdentifier& AssetID, TDateTime dtDate) override;
  void ReplayAction(std::uint8_t nExchange, std::int32_t nReplayID, TReplayAction Action, std::int32_t nSpeed,
                    TDateTime dtDate, std::int32_t nAgentID) override;
  void ReplayStatus(std::uint8_t nExchange, std::int32_t nReplayID) override;
  void ReplayParams(std::uint8_t nExchange, bool bCrossOrder) override;
  void ForceReplay(std::uint8_t nExchange) override;
  void ReplayRoomRequest(const std::string& strRoomName, std::uint8_t nExchange) override;
  void ReplayRoomAction(const std::string& strRoomID, const std::string& strClientID, std::int32_t nReplayID,
                        TReplayRoomAction Action, std::uint8_t nExchange) override;
  void ReplayClockSync(TDateTime dtDate, TDateTime dtLastSignalReceived, bool bReplayPlaying,
                       double dReplaySpeed) override;
  void RemoveAssetIDTranslation(const TAssetIdentifier& Original, const TAssetIdentifier& Translated) override;

  // For the developers' test server.

  void SimulateDOLFUTCurrentContractChange();
  void FakeAssetAction(std::int32_t nAction);
  void FakeAssetSpeed(std::int32_t nSpeed);
  void ToogleAsset(const std::string& strTicker);

 private:
  struct TClientStatus {
    std::atomic<bool> Ready = false;
    std::atomic<TConnectionState> State = TConnectionState::csDisconnected;
    std::atomic<TConnectionState> OldState = TConnectionState::csDisconnected;

    // Returns the previous state.
    TConnectionState Change(TConnectionState state);
  };

  struct TZephelConnection : TClientStatus {
    std::unique_ptr<TZephelClient> Client;
  };

  // How many clients of a service have a server that offers some exchanges only, and how many one that offers all.
  struct TZephelCounts {
    int nRestricted = 0;
    int nFull = 0;
  };

  // Which client a request goes to. The asset serves the logs alone.
  struct TClientKey {
    static TClientKey Of(const TAssetIdentifier& AssetID) { return {AssetID.nBolsa, AssetID}; }
    static TClientKey Of(std::uint8_t nExchange) { return {nExchange}; }
    // For requests that belong to no exchange.
    static TClientKey Default() { return {.nExchange = ' ', .bDefault = true}; }

    std::uint8_t nExchange = 0;
    TAssetIdentifier AssetID = TAssetIdentifier::Clear();
    bool bDefault = false;
  };

  enum class TLookup : std::uint8_t { Existing, Create };

  using TLock = std::lock_guard<std::recursive_mutex>;
  using TZephelCall = std::function<void(TZephelClient&)>;
  using TDescribe = std::function<std::string()>;

  // data_feed_manager.cpp: the life cycle, the window, and walks over the clients.
  void AnnounceServerFileVersions(TConnectionMode mode);
  void ProcessMessage(TMessage& message);
  void Dispatch(TMessage& message);
  void HandleClientReady(TThreadID thread);
  void HandleServerFileOK(BrivantoServiceType service);
  void HandleTickerList(const TTickerListReq& results);
  // Market-data clients stay until the hub goes, so these may be used without the lock.
  std::vector<TZephelClient*> ZephelClients() const;
  // A failure is logged, and the walk goes on.
  void ForEachZephelClient(const TZephelCall& call) const;
  bool AnyZephelClient(const std::function<bool(TZephelClient&)>& predicate) const;
  int CountZephelClients(BrivantoServiceType service) const;
  // The clients of these services that exist, in that order.
  void ForEachClient(std::initializer_list<BrivantoServiceType> services,
                     const std::function<void(TCustomClient&)>& call) const;

  // data_feed_manager_routing.cpp
  void PostKrovanRequest(TMessage request) override;
  std::shared_ptr<TKrovanClient> KrovanClient() const;
  std::shared_ptr<TKrovanClient> ExchangeKrovanClient(std::shared_ptr<TKrovanClient> client);
  void CreateKrovanClient();

  // data_feed_manager_login.cpp
  static TConnectionState ChangeState(TClientStatus& status, const ConnectionStateRec& state, int clientIndex);
  TConnectionState ChangeZephelStates(const ConnectionStateRec& state);

  // data_feed_manager_exchanges.cpp: the login's exchanges, and the client of each. Lookups give null for none.
  void LoadExchangeFromReg();
  void UpdateDefaultExchange();
  static BrivantoServiceType ServiceOfExchange(std::uint8_t nExchange);
  bool IsServed(BrivantoServiceType service, const TServerExchangeRec& entry) const;
  const TZephelConnection* FindZephelConnection(BrivantoServiceType service, const TServerExchangeRec& entry) const;
  TZephelClient* GetZephelClient(const TClientKey& key, std::string_view from, TLookup lookup);
  TZephelClient* GetZephelClientForExchange(const TClientKey& key, std::string_view from, TLookup lookup);
  TZephelClient* GetDefaultZephelClient(std::string_view from, TLookup lookup);
  TZephelClient* GetZephelReplayClient() const;
  TZephelClient* CreateZephelClient(const TServerExchangeRec& entry, const TClientKey& key, std::string_view from);
  TZephelClient* FindDuplicateZephel(const TZephelClient& created) const;
  void CountNewZephelClient(const TZephelClient& client, const TClientKey& key, std::string_view from);

  // data_feed_manager_pending.cpp: requests that wait for the server list.
  void MarkServerFileReady(BrivantoServiceType service);
  bool IsServerFileReady(BrivantoServiceType service) const;
  bool IsServerFileReadyForExchange(std::uint8_t nExchange) const;
  void WhenReady(TServerRequestType type, std::uint8_t nExchange, const TDescribe& describe,
                 std::function<void()> send);
  void AddPendingRequest(TPendingServerRequest request);
  void HandlePendingServerRequest();
  void ApplyServerFileFallback();

  // data_feed_manager_market_data.cpp: the two ways in which a request finds its client.
  void Request(TServerRequestType type, TClientKey key, const TDescribe& describe, TZephelCall call);
  // For the replay client of a replay exchange; the request is dropped when the exchange has none.
  void RequestReplay(TServerRequestType type, std::uint8_t nExchange, const TDescribe& describe,
                     std::function<void(TZephelReplayClient&)> call);
  void RequestForAsset(TServerRequestType type, const TAssetIdentifier& AssetID,
                       void (TZephelClient::*request)(const TAssetIdentifier&));
  void ToExistingClient(std::string_view from, const TClientKey& key, const TZephelCall& call);
  void ToExistingClient(std::string_view from, const TAssetIdentifier& AssetID,
                        void (TZephelClient::*request)(const TAssetIdentifier&));
  void ToExistingClientIfReady(std::string_view from, const TClientKey& key, const TZephelCall& call);
  void SendTrevaneExport(const std::vector<std::string>& lstExport);
  void PostToDefaultClient(std::string_view from, TMessage message);

  // Guards the group below. It is re-entrant because a client that is being created asks the hub about the others.
  mutable std::recursive_mutex m_csCreateZephel;
  TServerExchanges m_arExchanges;  // what the login grants; empty grants everything
  std::uint8_t m_nDefaultExchange;
  TConnectionMode m_cmPreferedMode;
  std::bitset<256> m_bServerFileReady;  // by service
  bool m_bThreadsStarted = false;
  std::map<BrivantoServiceType, TZephelCounts> m_dctZephelCounts;
  TAssetIDList m_lstWaitingSyntheticAsset;
  std::vector<std::unique_ptr<TZephelConnection>> m_lstZephelClient;  // by client index

  // A lock of its own, so that an order never waits while a market-data client is being created. Only the connector
  // thread changes the client. Brief: it is held for a pointer's copy, once an order.
  mutable TBriefLock m_csKrovanClient;
  std::shared_ptr<TKrovanClient> m_KrovanClient;  // null while there is no routing

  const TStopwatch m_SinceCreation;
  const std::unique_ptr<IPingManager> m_Ping;
  TPublishedWindow m_Window;
  TMessageQueueHandler<TPendingServerRequest> m_mhPendingRequests;
  std::unique_ptr<TInfoClient> m_InfoClient;
  TClientStatus m_Info;
  TClientStatus m_Krovan;
  std::unique_ptr<TTickerInfoRepoManager> m_TickerInfoRepo;
};

// The start-up and shutdown steps. A failure of the first two is reported, and a failed creation leaves no hub.
void CreateDataFeeder(std::unique_ptr<IPingManager> Ping);
void CreateServices();
// Ends the threads too, unless Release and WaitFor have.
void DestroyDataFeeder();

// The whole hub, for the layers above it; null whenever g_DataFeeder is.
TDataFeedManager* DataFeedManager();

}  // namespace velmar
