// The frames of the news service by name: the requests that the client sends in Info frames of type 18 and what the
// service answers in frames of the same type, by the message type in byte 4. Each message is a record with named
// fields; Bytes() gives its whole frame. The numbers are written here from the protocol, not taken from the library,
// so that a wrong one there shows as a failing test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sandbox/wire.h"
#include "support/info_ids.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// Byte 4 of an answer.
enum class TNewsAnswer : std::uint8_t { Agencies = 0, History = 1, Body = 2, Comment = 3 };

// Byte 5 of a request, after the agency.
enum class TNewsRequest : std::uint8_t { Agencies = 0, History = 1, Body = 2 };

// The agency byte that a request for the agencies carries.
inline constexpr std::uint8_t c_nNewsAgenciesMarker = 250;

inline TBytes NewsAnswer(TNewsAnswer type, const TFields& body) {
  return FromServer(TInfoFromServer::News, TFields().U8(static_cast<std::uint8_t>(type)).Append(body));
}

// A text after a flag that tells whether it is wide: a wide one is given as its UTF-16 bytes and counts its units.
inline TFields NewsText(std::string_view text, bool bWide = false) {
  if (!bWide) return TFields().U8(0).Text16(text);
  return TFields().U8(1).U16(static_cast<std::uint16_t>(text.size() / 2)).Raw(text);
}

inline TFields NewsTextList(const std::vector<std::string>& texts) {
  TFields fields;
  fields.U16(static_cast<std::uint16_t>(texts.size()));
  for (const std::string& text : texts) fields.Text16(text);
  return fields;
}

// An item of a history page. Its feeling takes eight bytes, of which the first tells.
struct NewsItem {
  std::uint8_t nAgency = 0;
  std::uint8_t nSource = 0;
  std::string strPublishedBy;
  std::string strPostID;
  std::uint8_t nPriority = 0;
  std::uint8_t nLanguage = 0;
  std::string strHeadline;
  bool bWideHeadline = false;
  std::vector<std::string> lstExchanges;
  std::vector<std::string> lstTickers;
  double dtCreation = 0;
  double dtLastUpdate = 0;
  bool bValid = false;
  std::string strLink;
  std::uint8_t nFeeling = 0;
  bool bHasBody = false;

  TFields Fields() const {
    TFields fields;
    fields.U8(nAgency).U8(nSource).Text16(strPublishedBy).Text16(strPostID).U8(nPriority).U8(nLanguage);
    fields.Append(NewsText(strHeadline, bWideHeadline)).Append(NewsTextList(lstExchanges));
    fields.Append(NewsTextList(lstTickers)).Double(dtCreation).Double(dtLastUpdate).U8(bValid).Text16(strLink);
    return fields.U8(nFeeling).Zeros(7).U8(bHasBody);
  }
};

// A page of the history; the items of pages before a complete one join it.
struct NewsHistoryPage {
  std::int64_t nMessageID = 0;
  std::uint8_t nSource = 0;
  std::vector<NewsItem> lstItems;
  bool bComplete = true;

  TBytes Bytes() const {
    TFields body;
    body.U8(0).I64(nMessageID).U8(nSource).U16(static_cast<std::uint16_t>(lstItems.size()));
    for (const NewsItem& item : lstItems) body.Append(item.Fields());
    return NewsAnswer(TNewsAnswer::History, body.U8(bComplete));
  }
};

// A part of an item's body.
struct NewsBodyPart {
  std::int64_t nMessageID = 0;
  std::uint8_t nAgency = 0;
  std::uint8_t nSource = 0;
  std::string strPostID;
  std::uint16_t nTotalComments = 0;
  std::string strText;
  bool bLast = true;
  std::uint8_t nBodyType = 0;

  TBytes Bytes() const {
    TFields body;
    body.U8(0).I64(nMessageID).U8(nAgency).U8(nSource).Text16(strPostID).U16(nTotalComments);
    return NewsAnswer(TNewsAnswer::Body, body.Append(NewsText(strText)).U8(bLast).U8(nBodyType));
  }
};

// A comment of an item, or a part of it.
struct NewsComment {
  std::int64_t nItemID = 0;
  std::uint8_t nAgency = 0;
  std::uint8_t nSource = 0;
  std::string strPostID;
  std::string strRootID;
  std::string strText;
  double dtCreation = 0;
  double dtLastUpdate = 0;
  bool bValid = false;
  bool bLast = true;

  TBytes Bytes() const {
    TFields body;
    body.U8(0).I64(nItemID).U8(nAgency).U8(nSource).Text16(strPostID).Text16(strRootID).Append(NewsText(strText));
    return NewsAnswer(TNewsAnswer::Comment, body.Double(dtCreation).Double(dtLastUpdate).U8(bValid).U8(bLast));
  }
};

// The file of the agencies.
inline TBytes NewsAgencies(std::int64_t nMessageID, std::string_view strFile) {
  return NewsAnswer(TNewsAnswer::Agencies, TFields().U8(0).I64(nMessageID).Text16(strFile));
}

// --- The requests
// -----------------------------------------------------------------------------------------------------

inline TBytes NewsRequest(std::uint8_t nAgency, TNewsRequest type, std::uint8_t nVersion, const TFields& body) {
  return ToServer(TInfoToServer::News,
                  TFields().U8(nAgency).U8(static_cast<std::uint8_t>(type)).U8(nVersion).Append(body));
}

struct NewsHistoryRequest {
  std::int64_t nMessageID = 0;
  std::uint8_t nAgency = 0;
  double dtStart = 0;
  double dtEnd = 0;
  std::int32_t nMax = 0;

  TBytes Bytes() const {
    return NewsRequest(nAgency, TNewsRequest::History, 0,
                       TFields().I64(nMessageID).U8(nAgency).Double(dtStart).Double(dtEnd).I32(nMax));
  }
};

// An item's body, asked by the item's post id in one byte a character.
struct NewsBodyRequest {
  std::int64_t nMessageID = 0;
  std::uint8_t nAgency = 0;
  std::uint8_t nSource = 0;
  std::string strPostID;
  double dtCreation = 0;

  TBytes Bytes() const {
    return NewsRequest(nAgency, TNewsRequest::Body, 0,
                       TFields().I64(nMessageID).U8(nAgency).U8(nSource).Text16(strPostID).Double(dtCreation));
  }
};

inline TBytes NewsAgenciesRequest(std::int64_t nMessageID, double dtLastUpdate) {
  return NewsRequest(c_nNewsAgenciesMarker, TNewsRequest::Agencies, 1, TFields().I64(nMessageID).Double(dtLastUpdate));
}

}  // namespace velmar::test::info
