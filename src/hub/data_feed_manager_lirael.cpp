// The hub's requests of the Lirael data service, forwarded to the Info client.

#include "hub/data_feed_manager.h"
#include "hub/info/info_client.h"

namespace velmar {

// Nothing here looks at the login state, unlike RequestServerIconInfo, so a call made before the
// login reaches the client all the same. Nothing is returned either, so the caller can't tell from
// this call whether the request went out.
void TDataFeedManager::RequestCountriesList(std::int32_t nCalendarID, TDateTime DateTimeVersion) {
  m_InfoClient->RequestCountriesList(nCalendarID, DateTimeVersion);
}

void TDataFeedManager::RequestEventsList(std::vector<std::int32_t> lstCalendarID, TImpact tiRelevance,
                                         TDateTime dtStart, TDateTime dtEnd, TVelmarLanguage plLanguage,
                                         std::vector<std::string> lstCountriesCodes,
                                         TCalendarCategoryIDs lstCategories) {
  // The lists arrive by value and are moved on, so a caller that passes a temporary pays for no
  // copy. After this line the parameters are spent and must not be read.
  m_InfoClient->RequestEventsList(std::move(lstCalendarID), tiRelevance, dtStart, dtEnd, plLanguage,
                                  std::move(lstCountriesCodes), std::move(lstCategories));
}

void TDataFeedManager::RequestCryptoEventsList(TVelmarLanguage plLanguage, TDateTime dtStart, TDateTime dtEnd,
                                               std::string strCoins, std::int32_t nCategories,
                                               TCalendarCategoryIDs lstCategoriesIDs, std::int32_t nCalendarID) {
  // The language comes first and the period after it, the reverse of RequestEventsList. Both dates
  // have one type, as do the two plain integers, so the compiler won't notice a swap. The count
  // nCategories is passed on without being compared with the length of lstCategoriesIDs.
  m_InfoClient->RequestCryptoEventsList(plLanguage, dtStart, dtEnd, std::move(strCoins), nCategories,
                                        std::move(lstCategoriesIDs), nCalendarID);
}

void TDataFeedManager::RequestCalendarCategoriesList() { m_InfoClient->RequestCalendarCategoriesList(); }

void TDataFeedManager::RequestCryptoCalendarCategoriesList() { m_InfoClient->RequestCryptoCalendarCategoriesList(); }

void TDataFeedManager::RequestCalendarCryptoList(std::int32_t CryptoListRequestID, std::int32_t nMinRank,
                                                 std::int32_t nMaxRank) {
  // Three integers of one type in a row: only their order tells the request ID from the rank
  // limits. A minimum above the maximum is not caught here.
  m_InfoClient->RequestCalendarCryptoList(CryptoListRequestID, nMinRank, nMaxRank);
}

void TDataFeedManager::FinancialsBasicDataRequest(TDateTime a_dtFromYear, TDateTime a_dtToYear,
                                                  const TAssetIdentifier& a_AssetID) {
  // The years travel as whole TDateTime values; nothing cuts them down to a year or checks that
  // the first precedes the second.
  m_InfoClient->FinancialsBasicDataRequest(a_dtFromYear, a_dtToYear, a_AssetID);
}

void TDataFeedManager::FinancialsFullDataRequest(TDateTime a_dtFromYear, TDateTime a_dtToYear,
                                                 TFinancialsFrequencyType a_fftFrequencyType,
                                                 TFinancialsReportType a_fttReportType,
                                                 const TAssetIdentifier& a_AssetID) {
  m_InfoClient->FinancialsFullDataRequest(a_dtFromYear, a_dtToYear, a_fftFrequencyType, a_fttReportType, a_AssetID);
}

void TDataFeedManager::RequestCompanyLogoInfo(const std::string&) {}

void TDataFeedManager::RequestCompanyLogoFile(const TCompanyLogoFileData&) {}

void TDataFeedManager::RequestCalendar() {}

void TDataFeedManager::RequestGetSubscriptions() {}

void TDataFeedManager::RequestSubscribeInEvent() {}

// Unpacks the identifier for the overload below, so both share its login check and its result. A
// field added to TIconIdentifier has no effect on the request until it is passed here too.
bool TDataFeedManager::RequestServerIconInfo(const TIconIdentifier& a_IconID) {
  return RequestServerIconInfo(a_IconID.strIcon, a_IconID.IconType, a_IconID.IconFormat, a_IconID.IconDimension,
                               a_IconID.IconTheme);
}

bool TDataFeedManager::RequestServerIconInfo(const std::string& strTicker, TIconType nType, TIconFormat nFormat,
                                             TIconDimension nDimensions, TIconTheme nTheme) {
  // False means that nothing was asked, so the caller may try again after the login. True says
  // only that the request was handed to the client, not that an icon exists or will come.
  if (!m_InfoClient->Logged()) return false;
  m_InfoClient->RequestServerIconInfo(strTicker, nType, nFormat, nDimensions, nTheme);
  return true;
}

void TDataFeedManager::RequestServerIconFile(TServerIconFileData pLogoData) {
  m_InfoClient->RequestServerIconFile(std::move(pLogoData));
}

void TDataFeedManager::RequestInsiderInformation(std::int64_t nInsiderID, const TAssetIdentifier& AssetID,
                                                 TInsiderInformationDataType idtType, TDateTime dtBegin,
                                                 TDateTime dtEnd) {
  m_InfoClient->RequestInsiderInformation(nInsiderID, AssetID, idtType, dtBegin, dtEnd);
}

void TDataFeedManager::SubsUnsSubscribeInsiderInformation(std::int64_t nInsiderID, const TAssetIdentifier& AssetID,
                                                          TInsiderInformationDataType idtType, bool bSubscribe,
                                                          bool bChangeDate) {
  // One call serves both directions, and bSubscribe picks which. It stands next to another bool,
  // so keep the order when adding a call.
  m_InfoClient->SubsUnsSubscribeInsiderInformation(nInsiderID, AssetID, idtType, bSubscribe, bChangeDate);
}

void TDataFeedManager::RequestInsiderRanking(std::int64_t nInsiderID, std::uint8_t nBolsa, std::uint8_t nCountryID,
                                             TDateTime dtBegin, TDateTime dtEnd) {
  // Exchange and country are both single bytes and would swap without a compile error.
  m_InfoClient->RequestInsiderRanking(nInsiderID, nBolsa, nCountryID, dtBegin, dtEnd);
}

void TDataFeedManager::RequestInsiderScreening(TInsiderServerScreening request) {
  // The record is taken by value and moved on, as in the two methods below, which leaves the
  // caller's own object untouched.
  m_InfoClient->RequestInsiderScreening(std::move(request));
}

void TDataFeedManager::SendInsiderAlarmUpdate(TInsiderServerAlarm alarm) {
  m_InfoClient->SendInsiderAlarmUpdate(std::move(alarm));
}

void TDataFeedManager::RequestInsiderAlarmSummary(TInsiderServerSummary request) {
  m_InfoClient->RequestInsiderAlarmSummary(std::move(request));
}

}  // namespace velmar
