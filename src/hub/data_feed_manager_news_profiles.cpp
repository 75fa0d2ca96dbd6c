// The news and profile requests of the hub, which go to the Info client.

#include <fmt/format.h>

#include "core/log_text.h"
#include "hub/data_feed_manager.h"
#include "hub/info/info_client.h"
#include "logging/log.h"

namespace velmar {

void TDataFeedManager::RequestNewsHistory(std::int64_t nMessageID, std::uint8_t nSource, std::uint8_t nAgency,
                                          std::int32_t nMaxQtd, TDateTime dtStart, TDateTime dtEnd) {
  if (!m_InfoClient) return;
  const TStopwatch watch;
  m_InfoClient->SendRequestNewsHistory(nMessageID, nSource, nAgency, nMaxQtd, dtStart, dtEnd);
  AppendLogPerformance(fmt::format("TDataFeedManager.RequestNewsHistory {} from {} To {}", nAgency,
                                   DateTimeToLogStr(dtStart), DateTimeToLogStr(dtEnd)),
                       PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

void TDataFeedManager::RequestNewsBody(std::int64_t nMessageID, std::uint8_t nAgency, std::uint8_t nSource,
                                       const std::string& strMsgPostID, TDateTime dtCreation) {
  if (m_InfoClient) m_InfoClient->SendRequestNewsBody(nMessageID, nAgency, nSource, strMsgPostID, dtCreation);
}

void TDataFeedManager::RequestNewsAgencies(std::int64_t nMessageID, TDateTime dtLastUpdate) {
  if (m_InfoClient) m_InfoClient->SendRequestNewsAgencies(nMessageID, dtLastUpdate);
}

void TDataFeedManager::SendSubscribeNewsAgency(bool bSubscribe, std::uint8_t nAgencyCode) {
  if (m_InfoClient) m_InfoClient->SendSubscribeNewsAgency(bSubscribe, nAgencyCode);
}

void TDataFeedManager::SendTickersListToInfo(std::vector<TAssetIdentifier> lstTickers) {
  if (m_InfoClient) m_InfoClient->SendTickersList(std::move(lstTickers));
}

void TDataFeedManager::RequestProfileConfig(std::uint16_t nProfileID, std::int64_t nRequestID,
                                            std::int32_t nProtocolVersion, std::int32_t nFileVersion,
                                            TDateTime dtDate) {
  if (m_InfoClient) m_InfoClient->RequestProfileConfig(nProfileID, nRequestID, nProtocolVersion, nFileVersion, dtDate);
}

void TDataFeedManager::ContinueProfileRequestConfig() {
  if (m_InfoClient) m_InfoClient->ContinueRequestProfileConfig();
}

void TDataFeedManager::ClearRequestProfileConfig() {
  if (m_InfoClient) m_InfoClient->ClearRequestProfileConfig();
}

void TDataFeedManager::SendProfileConfig(std::uint16_t nProfileType, const std::string& strProfileName,
                                         std::int64_t nRequestID, std::int32_t nProtocolVersion,
                                         std::int32_t nFileVersion, TBytes msContent, const std::string& strDeviceName,
                                         TProfileDeviceType nDeviceType) {
  if (!m_InfoClient) return;
  m_InfoClient->SendProfileConfig(nProfileType, strProfileName, nRequestID, nProtocolVersion, nFileVersion,
                                  std::move(msContent), strDeviceName, nDeviceType);
}

void TDataFeedManager::DeleteProfileConfig(std::uint16_t nProfileType, const std::string& strProfileName,
                                           std::int64_t nRequestID, std::int32_t nProtocolVersion,
                                           std::int32_t nFileVersion, const std::string& strDeviceName,
                                           TProfileDeviceType nDeviceType) {
  if (!m_InfoClient) return;
  m_InfoClient->DeleteProfileConfig(nProfileType, strProfileName, nRequestID, nProtocolVersion, nFileVersion,
                                    strDeviceName, nDeviceType);
}

void TDataFeedManager::RequestProfileHasFiles(std::int64_t nRequestID, std::int32_t nProtocolVersion) {
  if (m_InfoClient) m_InfoClient->RequestProfileHasFiles(nRequestID, nProtocolVersion);
}

void TDataFeedManager::RequestSubscriberProfiles(std::int64_t nRequestID, std::int32_t nProtocolVersion,
                                                 const std::string& strProfiles) {
  if (m_InfoClient) m_InfoClient->RequestSubscriberProfiles(nRequestID, nProtocolVersion, strProfiles);
}

void TDataFeedManager::RefreshProfileState(TWindowHandle Handle) {
  if (m_InfoClient) m_InfoClient->RefreshProfileState(Handle);
}

}  // namespace velmar
