// The news service of the Info server: it builds the frames of news requests (Info types 18 and 19), which the Info
// processor sends, and decodes the answers of Info type 18. The Info processor owns it and uses it on the Info client
// thread only. Answers go to the news manager's window (g_NewsManagerHandle), which owns what it receives:
//
//   WM_NEWS_HISTORY_RESULT    NewsHistoryResultRec, a whole page of items
//   WM_NEWS_BODY_RESULT       NewsBodyResultRec
//   WM_NEWS_COMMENT_RESULT    CommentResultRec, once every comment of the item has arrived
//   WM_NEWS_AGENCIES_RESULT   NewsAgenciesResultRec
//
// Without that window no answer is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "info/news_data_types.h"
#include "model/market/asset_identifier.h"
#include "platform/bytes.h"

namespace velmar {

class TByteReader;
class TByteWriter;
class TInfoClientProcessor;

class TNewsProtocolDecoder {
 public:
  explicit TNewsProtocolDecoder(TInfoClientProcessor& parent) : m_Parent(parent) {}

  // Each writes a whole frame into the writer.
  static void BuildRequestNewsHistory(const NewsHistoryRequestRec& request, TByteWriter& out);
  static void BuildRequestNewsBody(const NewsBodyRequestRec& request, TByteWriter& out);
  static void BuildRequestNewsAgencies(const NewsAgenciesRequestRec& request, TByteWriter& out);
  static void BuildSubscribeNews(TByteWriter& out, bool bSubscribe, std::uint8_t nAgencyCode);

  // A whole frame of Info type 18.
  void ProcessNewsMessage(TByteSpan frame);
  // The tickers that items are matched against: the ticker of each asset.
  void UpdateTickersList(std::span<const TAssetIdentifier> assets);

  // The last body asked for, which a new login asks for again until its answer arrives.
  const std::optional<NewsBodyRequestRec>& BodyRequest() const { return m_BodyRequestRec; }
  void SetBodyRequest(NewsBodyRequestRec request) { m_BodyRequestRec = std::move(request); }

  const std::vector<std::string>& FollowedTickers() const { return m_lstStrTickers; }

 private:
  void ProcessNewsHistory(TByteReader& in);
  void ProcessNewsBody(TByteReader& in);
  void ProcessNewsComment(TByteReader& in);
  void ProcessNewsAgencies(TByteReader& in);
  NewsDesc ReadNewsItem(TByteReader& in) const;
  void ExpandTickers(std::vector<std::string>& tickers) const;

  TInfoClientProcessor& m_Parent;
  std::vector<NewsDesc> m_lstNews;             // of the page being gathered
  std::vector<CommentDesc> m_lstNewsComments;  // of m_nLastMessageID
  std::string m_strRcvBody;                    // the parts so far
  std::string m_strRcvComment;
  std::int64_t m_nLastMessageID = 0;
  std::int32_t m_nMissingComments = 0;
  std::vector<std::string> m_lstStrTickers;  // sorted, without repeats
  std::optional<NewsBodyRequestRec> m_BodyRequestRec;
};

}  // namespace velmar
