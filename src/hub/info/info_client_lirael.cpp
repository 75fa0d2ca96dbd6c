// The requests of the Lirael data service: each copies its arguments into a record for the client thread.

#include <fmt/format.h>

#include "hub/info/info_client.h"
#include "hub/info/info_client_processor.h"
#include "logging/log.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::size_t c_nATVSubscriberBatch = 40;
constexpr std::uint32_t c_nATVSubscriberDelay = 100;

}  // namespace

void TInfoClient::RequestCountriesList(std::int32_t nCalendarID, TDateTime DateTimeVersion) {
  PostToClient(WM_ECONCALENDAR_COUNTRIES_LIST, CalendarCountriesListRec{nCalendarID, DateTimeVersion});
}

void TInfoClient::RequestEventsList(std::vector<std::int32_t> lstCalendarID, TImpact tiRelevance, TDateTime dtStart,
                                    TDateTime dtEnd, TVelmarLanguage plLanguage,
                                    std::vector<std::string> lstCountriesCodes, TCalendarCategoryIDs lstCategories) {
  CalendarEventsRec data;
  data.lstCalendarID = std::move(lstCalendarID);
  data.nRelevance = static_cast<std::uint8_t>(tiRelevance);
  data.dtStart = dtStart;
  data.dtEnd = dtEnd;
  data.plLanguage = plLanguage;
  data.nCountriesListLength = static_cast<std::uint8_t>(lstCountriesCodes.size());
  data.lstCountryCodes = std::move(lstCountriesCodes);
  data.lstCategories = lstCategories ? std::move(lstCategories) : std::vector<std::uint8_t>();
  PostToClient(WM_ECONCALENDAR_EVENTS, std::move(data));
}

void TInfoClient::RequestCryptoEventsList(TVelmarLanguage plLanguage, TDateTime dtStart, TDateTime dtEnd,
                                          std::string strCoins, std::int32_t nCategories,
                                          TCalendarCategoryIDs lstCategoriesIDs, std::int32_t nCalendarID) {
  PostToClient(WM_CRYPTOCALENDAR_EVENTS, CryptoCalendarEventsRec{.nCalendarID = nCalendarID,
                                                                 .plLanguage = plLanguage,
                                                                 .dtStart = dtStart,
                                                                 .dtEnd = dtEnd,
                                                                 .strCoins = std::move(strCoins),
                                                                 .nCategories = nCategories,
                                                                 .lstCategoriesIDs = std::move(lstCategoriesIDs)});
}

void TInfoClient::RequestCalendarCategoriesList() { PostToClient(WM_CALENDAR_CATEGORIES); }

void TInfoClient::RequestCryptoCalendarCategoriesList() { PostToClient(WM_CALENDAR_CATEGORIES_CRYPTO); }

void TInfoClient::RequestCalendarCryptoList(std::int32_t CryptoListRequestID, std::int32_t nMinRank,
                                            std::int32_t nMaxRank) {
  PostToClient(WM_CRYPTOCALENDAR_CRYPTOS_LIST, CalendarCryptoListRequestRec{CryptoListRequestID, nMinRank, nMaxRank});
}

void TInfoClient::FinancialsBasicDataRequest(TDateTime a_dtFromYear, TDateTime a_dtToYear,
                                             const TAssetIdentifier& a_AssetID) {
  PostToClient(WM_FINANCIALS_BASIC_DATA, TBasicFinancialsDataRec{a_dtFromYear, a_dtToYear, a_AssetID});
}

void TInfoClient::FinancialsFullDataRequest(TDateTime a_dtFromYear, TDateTime a_dtToYear,
                                            TFinancialsFrequencyType a_fftFrequencyType,
                                            TFinancialsReportType a_fttReportType, const TAssetIdentifier& a_AssetID) {
  PostToClient(WM_FINANCIALS_FULL_DATA,
               TFullFinancialsDataRec{a_dtFromYear, a_dtToYear, a_fftFrequencyType, a_fttReportType, a_AssetID});
}

void TInfoClient::RequestServerIconInfo(const std::string& strTicker, TIconType nType, TIconFormat nFormat,
                                        TIconDimension nDimensions, TIconTheme nTheme) {
  TServerIconFileData icon;
  icon.strName = strTicker;
  icon.nType = nType;
  icon.nFormat = nFormat;
  icon.nDimensions = nDimensions;
  icon.nTheme = nTheme;
  icon.bRequested = true;
  AppendLogVelmar("TInfoClient.RequestServerIconInfo: [Requested] {}", icon.ToString());
  PostToClient(WM_SERVER_ICON_INFO, std::move(icon));
}

void TInfoClient::RequestServerIconFile(TServerIconFileData pLogoData) {
  AppendLogVelmar("TInfoClient.RequestServerIconFile: [Requested] {}", pLogoData.ToString());
  PostToClient(WM_SERVER_ICON_FILE, std::move(pLogoData));
}

void TInfoClient::SubsUnsSubscribeInsiderInformation(std::int64_t nInsiderID, const TAssetIdentifier& AssetID,
                                                     TInsiderInformationDataType idtType, bool bSubscribe,
                                                     bool bChangeDate) {
  PostToClient(WM_SUBSCRIBE_INSIDER_INFORMATION,
               TSubsInsiderInformation{nInsiderID, bSubscribe, bChangeDate, AssetID, idtType});
}

void TInfoClient::RequestInsiderInformation(std::int64_t nInsiderID, const TAssetIdentifier& AssetID,
                                            TInsiderInformationDataType idtType, TDateTime dtBegin, TDateTime dtEnd) {
  PostToClient(WM_REQUEST_INSIDER_INFORMATION,
               TInsiderInformationRequest{nInsiderID, AssetID, idtType, dtBegin, dtEnd});
}

void TInfoClient::RequestInsiderRanking(std::int64_t nInsiderID, std::uint8_t nBolsa, std::uint8_t nCountryID,
                                        TDateTime dtBegin, TDateTime dtEnd) {
  PostToClient(WM_REQUEST_INSIDER_RANKING, TInsiderRankingRequest{nInsiderID, nBolsa, nCountryID, dtBegin, dtEnd});
}

void TInfoClient::RequestInsiderScreening(TInsiderServerScreening pRequest) {
  PostToClient(WM_REQUEST_INSIDER_SCREENING, std::move(pRequest));
}

void TInfoClient::SendInsiderAlarmUpdate(TInsiderServerAlarm pAlarm) {
  PostToClient(WM_REQUEST_INSIDER_ALARM, std::move(pAlarm));
}

void TInfoClient::RequestInsiderAlarmSummary(TInsiderServerSummary pRequest) {
  PostToClient(WM_REQUEST_INSIDER_SUMMARY, std::move(pRequest));
}

// Every record is the decoder's from here on: it keeps it with its request.
bool TInfoClient::DispatchLiraelRequest(TMessage& message) {
  auto& lirael = InfoProcessor().LiraelDecoder();
  switch (message.ID()) {
    case WM_ECONCALENDAR_COUNTRIES_LIST:
      lirael.SendCalendarCountriesRequest(message.Take<CalendarCountriesListRec>());
      break;
    case WM_ECONCALENDAR_EVENTS: lirael.SendCalendarEventsRequest(message.Take<CalendarEventsRec>()); break;
    case WM_CRYPTOCALENDAR_EVENTS:
      lirael.SendCryptoCalendarEventsRequest(message.Take<CryptoCalendarEventsRec>());
      break;
    case WM_CALENDAR_CATEGORIES: lirael.SendCalendarCategoriesRequest(); break;
    case WM_CALENDAR_CATEGORIES_CRYPTO: lirael.SendCryptoCalendarCategoriesRequest(); break;
    case WM_CRYPTOCALENDAR_CRYPTOS_LIST:
      lirael.SendCalendarCryptoListRequest(message.Get<CalendarCryptoListRequestRec>());
      break;
    case WM_FINANCIALS_BASIC_DATA:
      lirael.SendFinancialsBasicDataRequest(message.Take<TBasicFinancialsDataRec>());
      break;
    case WM_FINANCIALS_FULL_DATA: lirael.SendFinancialsFullDataRequest(message.Take<TFullFinancialsDataRec>()); break;
    case WM_REQUEST_Qvl_ARRG_DATA: lirael.EnqueueQvlARRGRequest(message.Get<std::string>()); break;
    case WM_REQUEST_Qvl_ATV_SUBSCRIBER: m_mqhQvlATVSubscriber.Send(message.Take<TQvlATVSubscriberReq>()); break;
    case WM_SEND_Qvl_ATV_SUBSCRIBER: HandleSendQvlATVSubscriber(); break;
    case WM_REQUEST_Qvl_ATV_HISTORY_DATA: lirael.EnqueueQvlATVHistoryRequest(message.Get<std::string>()); break;
    case WM_SERVER_ICON_INFO: lirael.SendServerIconInfoRequest(message.Take<TServerIconFileData>()); break;
    case WM_SERVER_ICON_FILE: lirael.SendServerIconFileRequest(message.Take<TServerIconFileData>()); break;
    case WM_SUBSCRIBE_INSIDER_INFORMATION:
      lirael.SendSubsUnsSubscribeInsiderInformation(message.Take<TSubsInsiderInformation>());
      break;
    case WM_REQUEST_INSIDER_INFORMATION:
      lirael.SendRequestInsiderInformation(message.Take<TInsiderInformationRequest>());
      break;
    case WM_REQUEST_INSIDER_RANKING: lirael.SendRequestInsiderRanking(message.Take<TInsiderRankingRequest>()); break;
    case WM_REQUEST_INSIDER_SCREENING:
      lirael.SendInsiderScreeningRequest(message.Take<TInsiderServerScreening>());
      break;
    case WM_REQUEST_INSIDER_ALARM: lirael.SendInsiderAlarmRequest(message.Take<TInsiderServerAlarm>()); break;
    case WM_REQUEST_INSIDER_SUMMARY: lirael.SendInsiderSummaryRequest(message.Take<TInsiderServerSummary>()); break;
    default: return false;
  }
  return true;
}

void TInfoClient::HandleSendQvlATVSubscriber() {
  const TStopwatch watch;
  std::vector<TQvlATVSubscriberReq> batch;
  m_mqhQvlATVSubscriber.TakeBatch(batch, c_nATVSubscriberBatch);
  auto& lirael = InfoProcessor().LiraelDecoder();
  for (auto& request : batch) lirael.SendQvlATVSubscriberRequest(std::move(request));
  if (m_mqhQvlATVSubscriber.Resend(c_nATVSubscriberDelay)) {
    m_Log.Performance(fmt::format("TInfoClient.HandleSendQvlATVSubscriber : Count={}", m_mqhQvlATVSubscriber.Count()),
                      watch.ElapsedNanos());
  }
}

}  // namespace velmar
