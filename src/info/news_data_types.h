// The records of the news service: what the news manager asks for and what it receives. Plain values; a posted record
// belongs to its receiver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chat/trading_room_data_types.h"
#include "core/enum_names.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TBodyType, std::uint8_t, bdtText, bdtHTML, bdtPDFLink, bdtYoutube, bdtExternalURL, bdtHTMLFile);

// How an item judges what it reports on: 0 neutral, 1 positive, 255 negative.
enum TNewsFeeling : std::uint8_t { nfNeutral = 0, nfPositive = 1, nfNegative = 255 };

// One news item.
struct NewsDesc {
  std::uint8_t nAgencyCode = 0;
  std::uint8_t nSourceCode = 0;
  std::uint8_t nPriority = 0;
  bool bUnicode = false;
  bool bValid = false;
  bool bRead = false;
  bool bFavourite = false;
  bool bHasBody = false;
  TLanguage Language{};
  std::uint64_t nReadings = 0;  // not sent
  TDateTime dtCreation = 0;
  TDateTime dtLastUpdate = 0;
  std::string strPublishedBy;
  std::string strMsgPostID;
  std::string strHeadline;
  std::string strOriginalLink;
  std::vector<std::string> lstBolsa;   // empty when the item names none
  std::vector<std::string> lstTicker;  // the first as sent, then the rest sorted
  std::uint8_t nfFeeling = nfNeutral;
};

struct CommentDesc {
  std::uint8_t nAgencyCode = 0;
  std::uint8_t nSourceCode = 0;
  std::string strMsgPostID;
  std::string strMsgRootID;
  std::string strText;
  TDateTime dtCreation = 0;
  TDateTime dtLastUpdate = 0;
  bool bValid = false;
};

struct CommentResultRec {
  std::uint8_t nAgencyCode = 0;
  std::uint8_t nSourceCode = 0;
  std::string strMsgRootID;
  std::vector<CommentDesc> lstComments;
};

struct NewsBodyResultRec {
  std::uint8_t nAgencyCode = 0;
  std::uint8_t nSourceCode = 0;
  TBodyType bdtBodyType{};
  std::uint16_t nTotalComments = 0;
  std::int64_t nMessageID = 0;
  TDateTime dtLastUpdate = 0;
  std::string strMsgPostID;
  std::string strBodyText;
};

struct NewsAgenciesResultRec {
  std::int64_t nMessageID = 0;
  std::string strFile;
};

struct NewsHistoryRequestRec {
  std::uint8_t nAgencyCode = 0;
  std::uint8_t nSourceCode = 0;
  std::int32_t nMaxQtd = 0;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  std::int64_t nMessageID = 0;
};

// A page of history, whole: the agency of its last item (255 for none) and the source of the page, then the items.
struct NewsHistoryResultRec {
  NewsHistoryRequestRec Request;
  std::vector<NewsDesc> lstNews;
};

struct NewsBodyRequestRec {
  std::uint8_t nAgencyCode = 0;
  std::uint8_t nSourceCode = 0;
  std::int64_t nMessageID = 0;
  TDateTime dtCreation = 0;
  std::string strMsgPostID;

  bool operator==(const NewsBodyRequestRec&) const = default;
};

struct NewsAgenciesRequestRec {
  std::int64_t nMsgID = 0;
  TDateTime dtLastUpdate = 0;
};

// The feeling's name and its three values, in the user's language.
std::string NewsFeelingName();
std::string NewsFeelingToText(std::uint8_t feeling);

}  // namespace velmar
