// The news and profile requests of the Info client: each method copies its arguments into a record for the client
// thread, whose handler hands it to the processor.

#include <functional>

#include "hub/info/info_client.h"
#include "hub/info/info_client_processor.h"
#include "logging/log.h"

namespace velmar {

void TInfoClient::SendRequestNewsHistory(std::int64_t a_nMessageID, std::uint8_t a_nSource, std::uint8_t a_nAgency,
                                         std::int32_t a_nMaxQtd, TDateTime a_dtStart, TDateTime a_dtEnd) {
  PostToClient(WM_NEWS_HISTORY, NewsHistoryRequestRec{.nAgencyCode = a_nAgency,
                                                      .nSourceCode = a_nSource,
                                                      .nMaxQtd = a_nMaxQtd,
                                                      .dtStart = a_dtStart,
                                                      .dtEnd = a_dtEnd,
                                                      .nMessageID = a_nMessageID});
}

void TInfoClient::SendRequestNewsBody(std::int64_t a_nMessageID, std::uint8_t a_nAgency, std::uint8_t a_nSource,
                                      const std::string& a_strMsgPostID, TDateTime a_dtCreation) {
  PostToClient(WM_NEWS_BODY, NewsBodyRequestRec{.nAgencyCode = a_nAgency,
                                                .nSourceCode = a_nSource,
                                                .nMessageID = a_nMessageID,
                                                .dtCreation = a_dtCreation,
                                                .strMsgPostID = a_strMsgPostID});
}

void TInfoClient::SendRequestNewsAgencies(std::int64_t a_nMessageID, TDateTime a_dtLastUpdate) {
  PostToClient(WM_NEWS_AGENCIES, NewsAgenciesRequestRec{a_nMessageID, a_dtLastUpdate});
}

void TInfoClient::SendSubscribeNewsAgency(bool a_bSubscribe, std::uint8_t a_AgencyCode) {
  if (!IsTerminated()) PostToClient(WM_NEWS_SUBSCRIBE_AGENCY, a_bSubscribe, a_AgencyCode);
}

void TInfoClient::SendTickersList(std::vector<TAssetIdentifier> lstTickers) {
  if (!IsTerminated()) PostToClient(WM_INFO_TICKERS, std::move(lstTickers));
}

void TInfoClient::RequestProfileConfig(std::uint16_t nProfileID, std::int64_t nRequestID, std::int32_t nProtocolVersion,
                                       std::int32_t nFileVersion, TDateTime dtDate) {
  PostToClient(WM_PROFILE_GET_REQUEST,
               ProfileGetFileRequest{.nProtocolVersion = static_cast<std::uint8_t>(nProtocolVersion),
                                     .nRequestId = nRequestID,
                                     .nProfileType = nProfileID,
                                     .nFileVersion = static_cast<std::uint16_t>(nFileVersion),
                                     .dtDate = dtDate});
}

void TInfoClient::ContinueRequestProfileConfig() { PostToClient(WM_PROFILE_CONTINUE_GET_REQUEST); }

void TInfoClient::ClearRequestProfileConfig() {
  PostToClient(WM_DLL_EXECUTE_DELEGATE, std::function<void()>([this] { InfoProcessor().ClearRequestProfileConfig(); }));
}

void TInfoClient::SendProfileConfig(std::uint16_t nProfileType, const std::string& strProfileName,
                                    std::int64_t nRequestID, std::int32_t nProtocolVersion, std::int32_t nFileVersion,
                                    TBytes msContent, const std::string& strDeviceName,
                                    TProfileDeviceType nDeviceType) {
  AppendLogProfile("TInfoClient.SendProfileConfig : PVersion={} Filename={} FileVersion={}", nProtocolVersion,
                   strProfileName, nFileVersion);
  const auto nTotal = static_cast<std::int32_t>(msContent.size());
  PostToClient(WM_PROFILE_PUT_REQUEST,
               ProfilePutFileRequest{.nProtocolVersion = static_cast<std::uint8_t>(nProtocolVersion),
                                     .nRequestId = nRequestID,
                                     .nProfileType = nProfileType,
                                     .nFileVersion = static_cast<std::uint16_t>(nFileVersion),
                                     .strProfileName = strProfileName,
                                     .nTotalContentLength = nTotal,
                                     .msContent = std::move(msContent),
                                     .strDeviceName = strDeviceName,
                                     .nDeviceType = nDeviceType});
}

void TInfoClient::DeleteProfileConfig(std::uint16_t nProfileType, const std::string& strProfileName,
                                      std::int64_t nRequestID, std::int32_t nProtocolVersion, std::int32_t nFileVersion,
                                      const std::string& strDeviceName, TProfileDeviceType nDeviceType) {
  AppendLogProfile("TInfoClient.DeleteProfileConfig : PVersion={} Filename={} FileVersion={}", nProtocolVersion,
                   strProfileName, nFileVersion);
  PostToClient(WM_PROFILE_DELETE_REQUEST,
               ProfileDeleteFileRequest{.nProtocolVersion = static_cast<std::uint8_t>(nProtocolVersion),
                                        .nRequestId = nRequestID,
                                        .nProfileType = nProfileType,
                                        .nFileVersion = static_cast<std::uint16_t>(nFileVersion),
                                        .strProfileName = strProfileName,
                                        .strDeviceName = strDeviceName,
                                        .nDeviceType = nDeviceType});
}

void TInfoClient::RequestProfileHasFiles(std::int64_t nRequestID, std::int32_t nProtocolVersion) {
  PostToClient(WM_PROFILE_HAS_FILES_REQUEST,
               ProfileHasFilesFileRequest{.nProtocolVersion = static_cast<std::uint8_t>(nProtocolVersion),
                                          .nRequestId = nRequestID});
}

void TInfoClient::RequestSubscriberProfiles(std::int64_t nRequestID, std::int32_t nProtocolVersion,
                                            const std::string& strProfiles) {
  PostToClient(WM_PROFILE_SUBSCRIBERS,
               ProfileSubscribersRequest{.nProtocolVersion = static_cast<std::uint8_t>(nProtocolVersion),
                                         .nRequestId = nRequestID,
                                         .strProfiles = strProfiles});
}

void TInfoClient::RefreshProfileState(TWindowHandle Handle) { PostToClient(WM_PROFILE_REFRESH_STATE, Handle); }

bool TInfoClient::DispatchNewsRequest(TMessage& message) {
  auto& processor = InfoProcessor();
  switch (message.ID()) {
    case WM_NEWS_HISTORY: processor.SendRequestNewsHistory(message.Get<NewsHistoryRequestRec>()); break;
    case WM_NEWS_BODY: processor.SendRequestNewsBody(message.Take<NewsBodyRequestRec>()); break;
    case WM_NEWS_AGENCIES: processor.SendRequestNewsAgencies(message.Get<NewsAgenciesRequestRec>()); break;
    case WM_NEWS_SUBSCRIBE_AGENCY: {
      const auto& [bSubscribe, nAgency] = message.Get<bool, std::uint8_t>();
      processor.SendSubscribeNewsAgency(bSubscribe, nAgency);
      break;
    }
    case WM_INFO_TICKERS: processor.UpdateTickersList(message.Get<std::vector<TAssetIdentifier>>()); break;
    default: return false;
  }
  return true;
}

bool TInfoClient::DispatchProfileRequest(TMessage& message) {
  auto& processor = InfoProcessor();
  switch (message.ID()) {
    case WM_PROFILE_GET_REQUEST: processor.RequestProfileConfig(message.Take<ProfileGetFileRequest>()); break;
    case WM_PROFILE_CONTINUE_GET_REQUEST: processor.RequestProfileConfigDone(false); break;
    case WM_DLL_EXECUTE_DELEGATE: message.Take<std::function<void()>>()(); break;
    case WM_PROFILE_PUT_REQUEST: {
      auto request = message.Take<ProfilePutFileRequest>();
      const std::string name = request.strProfileName;
      processor.SendProfileConfig(std::move(request));
      AppendLogProfile("TInfoClient.HandleSendProfileConfig : {}", name);
      break;
    }
    case WM_PROFILE_DELETE_REQUEST: processor.DeleteProfileConfig(message.Get<ProfileDeleteFileRequest>()); break;
    case WM_PROFILE_HAS_FILES_REQUEST:
      processor.HasFilesProfileConfig(message.Get<ProfileHasFilesFileRequest>());
      break;
    case WM_PROFILE_SUBSCRIBERS: processor.SubscriberProfiles(message.Get<ProfileSubscribersRequest>()); break;
    case WM_PROFILE_REFRESH_STATE: processor.RefreshProfileState(message.Get<TWindowHandle>()); break;
    default: return false;
  }
  return true;
}

}  // namespace velmar
