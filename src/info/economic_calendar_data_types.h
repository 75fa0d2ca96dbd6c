// The economic and crypto calendars of the Lirael data service: the requests that its decoder sends and the items of
// their answers. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "core/translator.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TImpact, std::uint8_t, tiAll, tiLow, tiMedium, tiHigh, tiConfirmed, tiHot, tiTrending, tiSignificant);

// The ids of the categories; no list differs from an empty one, both on the wire and when requests are compared.
using TCalendarCategoryIDs = std::optional<std::vector<std::uint8_t>>;

struct CalendarEventsRec {
  std::vector<std::int32_t> lstCalendarID;  // at least one; -1 stands for every calendar
  std::uint8_t nRelevance = 0;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  TVelmarLanguage plLanguage{};
  std::uint8_t nCountriesListLength = 0;
  std::vector<std::string> lstCountryCodes;  // two letters each
  TCalendarCategoryIDs lstCategories;
};

struct CryptoCalendarEventsRec {
  std::int32_t nCalendarID = 0;
  TVelmarLanguage plLanguage{};
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  std::string strCoins;
  std::int32_t nCategories = 0;
  TCalendarCategoryIDs lstCategoriesIDs;
};

struct CalendarCountriesListRec {
  std::int32_t nCalendarID = 0;
  TDateTime dtDate = 0;
};

// The coin list, which the decoder does not keep.
struct CalendarCryptoListRequestRec {
  std::int32_t nID = 0;
  std::int32_t nMinRank = 0;
  std::int32_t nMaxRank = 0;
};

struct EconCalendarEventRec {
  TDateTime dtDate = 0;
  bool bCanConvertDate = false;  // the server's date is UTC, and has become local time
  std::int32_t nRelevance = 0;
  std::string strCountry;
  std::string strEvent;
  std::string strActual;
  std::string strPrevious;
  std::string strForecast;
  std::string strTEForecast;
  std::uint8_t efFeeling = 1;  // 0, 1 or 2
  std::vector<std::uint8_t> lstCategoriesIDs;
};

struct CryptoCalendarEventRec {
  std::int32_t nVersion = 0;
  TDateTime dtCreation = 0;
  TDateTime dtDate = 0;
  bool bCanOccurBefore = false;
  bool bConfirmed = false;
  std::int32_t nID = 0;
  std::string strTitle;
  std::string strDescription;
  std::string strProof;
  std::string strSource;
  std::string strOSource;
  double sConfidence = 0;
  std::int32_t nVotes = 0;
  bool bIsHot = false;
  std::int32_t nHotIndex = 0;
  bool bIsTrending = false;
  std::int32_t nTrendingIndex = 0;
  bool bIsSignificant = false;
  std::int32_t nSignificantIndex = 0;
  std::int32_t nRelevance = 1;  // 1, and one more for each mark set
  std::string strCoins;
  std::int32_t nCategories = 0;
  std::vector<std::uint8_t> lstCategoriesIDs;
  std::int32_t nCountriesListLength = 0;
  std::vector<std::string> lstCountryCodes;
};

struct EconCalendarCountryRec {
  std::string strCode;
  std::string strPTName;
  std::string strENName;
  bool bChecked = false;
};

struct CalendarCategoryRec {
  std::uint8_t nID = 0;
  std::string strName;
};

struct CalendarCryptoRec {
  std::string strCoinID;
  std::string strName;
  std::string strSymbol;
  std::int32_t nRank = 0;
};

// "Total Calendars: 12" beyond ten ids, else "1, 3, 5".
std::string CalendarIdsToText(const std::vector<std::int32_t>& ids);
std::string CalendarEventsRecToText(const CalendarEventsRec& data);
std::string CryptoCalendarEventsRecToText(const CryptoCalendarEventsRec& data);
std::string CalendarCountriesListRecToText(const CalendarCountriesListRec& data);

bool SameCountryCodes(const CalendarEventsRec& a, const CalendarEventsRec& b);
bool SameCalendarCategories(const TCalendarCategoryIDs& a, const TCalendarCategoryIDs& b);

}  // namespace velmar
