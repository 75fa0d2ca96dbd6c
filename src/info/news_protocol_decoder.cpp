/*
 * Builds the news requests as Info frames and turns the answers into records posted to the news
 * manager. ProcessNewsMessage picks the reader by the kind byte. History pages, bodies and
 * comments can span several messages, so their parts wait in members until a closing flag arrives.
 * A finished body also sets how many comments to expect, and ProcessNewsComment counts them down
 * before it posts the list. UpdateTickersList supplies the sorted tickers with which history items
 * are expanded.
 */
#include "info/news_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "hub/info/info_client_processor.h"
#include "hub/info/info_frames.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Byte 4 of an answer.
enum TNewsMessage : std::uint8_t { nmAgencies = 0, nmHistory = 1, nmBody = 2, nmComment = 3 };

// Byte 5 of a request.
enum TNewsRequest : std::uint8_t { nrAgencies = 0, nrHistory = 1, nrBody = 2 };

// Stands where history and body requests carry the agency code.
constexpr std::uint8_t c_nAgenciesMarker = 250;
constexpr std::uint8_t c_nNoAgency = 255;
// One millisecond; a history message that takes longer is logged.
constexpr std::int64_t c_nSlowHistory = NanosPerMilli;

constexpr TTextForm c_WideStr16{TLengthPrefix::Word, TTextEncoding::Utf16};

// A text behind its "unicode" byte: a count of UTF-16 units when that byte is set, of single bytes when it is not.
std::string ReadFlaggedText(TByteReader& in, bool& bUnicode) {
  bUnicode = in.Boolean();
  return in.Text(bUnicode ? c_WideStr16 : AnsiStr16);
}

std::string ReadFlaggedText(TByteReader& in) {
  bool bUnicode = false;
  return ReadFlaggedText(in, bUnicode);
}

// A count of texts; empty ones are left out.
std::vector<std::string> ReadTextList(TByteReader& in) {
  std::vector<std::string> list;
  const std::uint16_t count = in.Word();
  for (std::uint16_t i = 0; i < count; ++i) {
    if (auto text = in.Text(AnsiStr16); !text.empty()) list.push_back(std::move(text));
  }
  return list;
}

// These agencies send no priority, which then means the usual one.
bool DefaultsPriority(std::uint8_t agency) { return IsOneOf(agency, 0, 3, 4, 7); }

// The list must already be sorted, as the binary search relies on it. Adding B to A, C gives A, B,
// C; adding B again changes nothing.
void AddSorted(std::vector<std::string>& list, std::string text) {
  const auto at = std::ranges::lower_bound(list, text);
  if (at == list.end() || *at != text) list.insert(at, std::move(text));
}

void PostToNewsManager(TMessageID id, auto&& record) {
  SafePostMessage(g_NewsManagerHandle, id, std::forward<decltype(record)>(record));
}

}  // namespace

// The agency code goes twice, before the request kind and after the message id. The request's
// nSourceCode is not sent.
void TNewsProtocolDecoder::BuildRequestNewsHistory(const NewsHistoryRequestRec& request, TByteWriter& out) {
  BeginInfoFrame(out, TInfoRequest::News);
  out.Byte(request.nAgencyCode);
  out.Byte(nrHistory);
  out.Byte(0);
  out.Int64(request.nMessageID);
  out.Byte(request.nAgencyCode);
  out.DateTime(request.dtStart);
  out.DateTime(request.dtEnd);
  out.Int32(request.nMaxQtd);
  EndInfoFrame(out);
}

void TNewsProtocolDecoder::BuildRequestNewsBody(const NewsBodyRequestRec& request, TByteWriter& out) {
  BeginInfoFrame(out, TInfoRequest::News);
  out.Byte(request.nAgencyCode);
  out.Byte(nrBody);
  out.Byte(0);
  out.Int64(request.nMessageID);
  out.Byte(request.nAgencyCode);
  out.Byte(request.nSourceCode);
  out.Text(request.strMsgPostID, AnsiStr16);
  out.DateTime(request.dtCreation);
  EndInfoFrame(out);
}

void TNewsProtocolDecoder::BuildRequestNewsAgencies(const NewsAgenciesRequestRec& request, TByteWriter& out) {
  BeginInfoFrame(out, TInfoRequest::News);
  out.Byte(c_nAgenciesMarker);
  out.Byte(nrAgencies);
  // This byte is 1 here but 0 in the history and body requests.
  out.Byte(1);
  out.Int64(request.nMsgID);
  out.DateTime(request.dtLastUpdate);
  EndInfoFrame(out);
}

void TNewsProtocolDecoder::BuildSubscribeNews(TByteWriter& out, bool bSubscribe, std::uint8_t nAgencyCode) {
  BeginInfoFrame(out, TInfoRequest::NewsSubscribe);
  out.Byte(0);
  out.Byte(nAgencyCode);
  out.Boolean(bSubscribe);
  EndInfoFrame(out);
}

void TNewsProtocolDecoder::ProcessNewsMessage(TByteSpan frame) {
  TByteReader in = ReadInfoBody(frame);
  switch (in.Byte()) {
    case nmAgencies: return ProcessNewsAgencies(in);
    case nmHistory: return ProcessNewsHistory(in);
    case nmBody: return ProcessNewsBody(in);
    case nmComment: return ProcessNewsComment(in);
    // Other kinds are dropped without a log line.
    default: return;
  }
}

void TNewsProtocolDecoder::UpdateTickersList(std::span<const TAssetIdentifier> assets) {
  Guarded(
      [&] {
        // A full replacement, not a merge. AddSorted leaves the list ascending and free of
        // repeats, which the walk in ExpandTickers needs; one ticker on two exchanges is kept
        // once.
        m_lstStrTickers.clear();
        for (const auto& asset : assets) AddSorted(m_lstStrTickers, asset.strTicker);
      },
      [](const std::string&) {});
}

NewsDesc TNewsProtocolDecoder::ReadNewsItem(TByteReader& in) const {
  NewsDesc item;
  item.nAgencyCode = in.Byte();
  item.nSourceCode = in.Byte();
  item.strPublishedBy = in.Text(AnsiStr16);
  item.strMsgPostID = in.Text(AnsiStr16);
  item.nPriority = in.Byte();
  item.Language = in.Read<TLanguage>();
  item.strHeadline = ReadFlaggedText(in, item.bUnicode);
  item.lstBolsa = ReadTextList(in);
  item.lstTicker = ReadTextList(in);
  item.dtCreation = in.DateTime();
  item.dtLastUpdate = in.DateTime();
  item.bValid = in.Boolean();
  item.strOriginalLink = in.Text(AnsiStr16);
  // Eight bytes are consumed though the first alone is used; taking fewer would shift the read of
  // bHasBody.
  const std::uint8_t feeling = in.Bytes(8)[0];
  item.nfFeeling = IsOneOf(feeling, nfPositive, nfNegative) ? feeling : std::uint8_t{nfNeutral};
  item.bHasBody = in.Boolean();
  // A priority of 0 from agencies 0, 3, 4 and 7 becomes 3; from other agencies it stays 0.
  if (item.nPriority == 0 && DefaultsPriority(item.nAgencyCode)) item.nPriority = 3;
  // ExpandTickers takes the front of the list, so it must not be called with an empty one.
  if (!item.lstTicker.empty() && !m_lstStrTickers.empty()) ExpandTickers(item.lstTicker);
  return item;
}

// An item that names a root ticker also names the followed tickers that begin with it.
void TNewsProtocolDecoder::ExpandTickers(std::vector<std::string>& tickers) const {
  // With ABCD3, ABCD4 and XYZW3 followed, an item naming ABCD notes the first two; XYZW3 then
  // moves j past ABCD and ends the walk. The item leaves with ABCD, ABCD3, ABCD4.
  std::vector<std::string> noted;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < m_lstStrTickers.size() && j < tickers.size()) {
    const std::string& followed = m_lstStrTickers[i];
    if (followed.starts_with(tickers[j]) && followed != tickers[j]) {
      noted.push_back(followed);
      ++i;
    } else if (tickers[j] < followed) {
      ++j;
    } else {
      // Also taken when both are equal: j stays, so longer followed tickers with the same root can
      // still match.
      ++i;
    }
  }
  // Set aside so that sorting the others cannot move it from the front.
  std::string first = std::move(tickers.front());
  std::vector<std::string> rest;
  for (std::size_t k = 1; k < tickers.size(); ++k) AddSorted(rest, std::move(tickers[k]));
  for (auto& ticker : noted) {
    // The first ticker is not in rest, so AddSorted could not catch a repeat of it.
    if (ticker != first) AddSorted(rest, std::move(ticker));
  }
  tickers.clear();
  tickers.push_back(std::move(first));
  std::ranges::move(rest, std::back_inserter(tickers));
}

void TNewsProtocolDecoder::ProcessNewsHistory(TByteReader& in) {
  const TStopwatch watch;
  const bool bTerminated = m_Parent.ClientTerminated();
  if (bTerminated || g_NewsManagerHandle == NoWindow) {
    return AppendLogError("TInfoClientProcessor.ProcessNewsHistory Application.Terminated={} NewsManagerNIL={}",
                          BoolToStr(bTerminated), BoolToStr(g_NewsManagerHandle == NoWindow));
  }
  in.Skip(1 + sizeof(std::int64_t));  // the version and a message id
  const std::uint8_t nSourceCode = in.Byte();
  const std::uint16_t count = in.Word();
  // Items join those of earlier messages of the same page.
  for (std::uint16_t k = 0; k < count; ++k) m_lstNews.push_back(ReadNewsItem(in));
  // Zero means more of the page is to come, and the items stay in m_lstNews.
  if (in.Byte() != 0) {
    NewsHistoryResultRec result;
    // Read before the exchange below empties the list.
    result.Request.nAgencyCode = m_lstNews.empty() ? c_nNoAgency : m_lstNews.back().nAgencyCode;
    result.Request.nSourceCode = nSourceCode;
    result.lstNews = std::exchange(m_lstNews, {});
    PostToNewsManager(WM_NEWS_HISTORY_RESULT, std::move(result));
  }
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowHistory) {
    AppendLogPerformance("TInfoClientProcessor.ProcessNewsHistory: ", PerformanceLogType::pltInfo, elapsed);
  }
}

void TNewsProtocolDecoder::ProcessNewsBody(TByteReader& in) {
  if (g_NewsManagerHandle == NoWindow) return AppendLogError("TInfoClientProcessor.ProcessNewsBody g_NewsManager=NIL");
  // Cleared before the next byte is checked, so an answer dropped there clears it too.
  m_BodyRequestRec.reset();
  if (in.Byte() != 0) return;
  in.Skip(sizeof(std::int64_t));
  NewsBodyResultRec result;
  result.nAgencyCode = in.Byte();
  result.nSourceCode = in.Byte();
  result.strMsgPostID = in.Text(AnsiStr16);
  result.nTotalComments = in.Word();
  // Parts repeat the other fields, and the result takes them from the last part; the text alone is
  // joined. There is one buffer, so the parts of two bodies must not interleave.
  m_strRcvBody += ReadFlaggedText(in);
  const bool bLastPart = in.Boolean();
  result.bdtBodyType = in.Read<TBodyType>();
  if (!bLastPart) return;
  result.strBodyText = std::exchange(m_strRcvBody, {});
  // The count ProcessNewsComment works down, so the body has to be complete before its comments
  // arrive.
  m_nMissingComments = result.nTotalComments;
  PostToNewsManager(WM_NEWS_BODY_RESULT, std::move(result));
}

void TNewsProtocolDecoder::ProcessNewsComment(TByteReader& in) {
  if (g_NewsManagerHandle == NoWindow) {
    return AppendLogError("TInfoClientProcessor.ProcessNewsComment g_NewsManager=NIL");
  }
  if (in.Byte() != 0) return;
  // A new message id discards the comments gathered under the previous one.
  if (const std::int64_t nMessageID = in.Int64(); nMessageID != m_nLastMessageID) {
    m_lstNewsComments.clear();
    m_nLastMessageID = nMessageID;
  }
  CommentDesc comment;
  comment.nAgencyCode = in.Byte();
  comment.nSourceCode = in.Byte();
  comment.strMsgPostID = in.Text(AnsiStr16);
  comment.strMsgRootID = in.Text(AnsiStr16);
  m_strRcvComment += ReadFlaggedText(in);
  comment.dtCreation = in.DateTime();
  comment.dtLastUpdate = in.DateTime();
  comment.bValid = in.Boolean();
  // An unfinished comment leaves just its text behind; the other fields come again with the next
  // part.
  if (!in.Boolean()) return;
  comment.strText = std::exchange(m_strRcvComment, {});
  // Copies the codes and the root id before the comment is moved into the list.
  CommentResultRec result{comment.nAgencyCode, comment.nSourceCode, comment.strMsgRootID, {}};
  m_lstNewsComments.push_back(std::move(comment));
  // Counts finished comments, not parts: after a body that announced 3, the third finished comment
  // brings this to 0 and posts all three together.
  if (--m_nMissingComments != 0) return;
  result.lstComments = std::exchange(m_lstNewsComments, {});
  PostToNewsManager(WM_NEWS_COMMENT_RESULT, std::move(result));
}

// The answer is complete in one message, so nothing is kept between calls.
void TNewsProtocolDecoder::ProcessNewsAgencies(TByteReader& in) {
  if (g_NewsManagerHandle == NoWindow) {
    return AppendLogError("TInfoClientProcessor.ProcessNewsAgencies g_NewsManager=NIL");
  }
  if (in.Byte() != 0) return;
  NewsAgenciesResultRec result;
  result.nMessageID = in.Int64();
  result.strFile = in.Text(AnsiStr16);
  PostToNewsManager(WM_NEWS_AGENCIES_RESULT, std::move(result));
}

}  // namespace velmar
