/*
 * Decodes the packed items of a history packet, stores those that carry the series forward, and
 * assembles downloaded batches into one series. A receiver serves one packet: its constructor
 * notes where the series ended, ReadItem appends items one at a time, and CheckPacketOrder then
 * compares what arrived with that noted end, so it belongs after the reads. The free functions
 * work on whole batches held in the request's list, which runs from newest to oldest until
 * JoinBatches reverses it.
 */
#include "marketdata/history_items.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "core/byte_reader.h"
#include "core/globals.h"
#include "logging/usage_statistics.h"
#include "marketdata/serie_request_queue.h"
#include "model/market/packed_items.h"
#include "model/market/page_data_serie.h"
#include "model/market/serie_item_texts.h"

namespace velmar {
namespace {

using enum TDataSerieDataType;

constexpr std::string_view c_strOperation = "TZephelClientRTProcessor.ProcessDataSerieHistoryResult";
constexpr std::int64_t c_nLoggedDeletions = 9;
// A batch of at most this many items is the last one, whether or not it reaches the beginning.
constexpr int c_nShortBatch = 50;

// Kinds without a case of their own count as daily bars, as they do in ReadItem. The two switches
// must agree, since ReadItem checks this size before it reads.
std::size_t PackedSize(TDataSerieDataType kind) {
  switch (kind) {
    case dstTrade: return c_nPackedTradeSize;
    case dstQuote: return c_nPackedQuoteSize;
    case dstPriceAction: return c_nPackedPriceActionSize;
    case dstVolumeQuote: return c_nPackedVolumeQuoteSize;
    default: return c_nPackedDailySize;
  }
}

TQuoteIdentifier LastQuoteID(TPageDataSerie& serie) {
  return serie.Count() == 0 ? TQuoteIdentifier::Invalid() : QuoteIDAt(serie, serie.Count() - 1);
}

TDateTime FirstDay(TPageDataSerie& serie) { return DateOf(QuoteIDAt(serie, 0).dtDate); }

}  // namespace

// An end date of zero or less leaves the range open, so the limit becomes twelve months past the
// server's time. The previous ID has to be taken here, before any item of the packet is added, and
// it reads m_Serie, which is therefore declared first.
THistoryItemReceiver::THistoryItemReceiver(const DataSerieRequest& request, TDataSerieDataType kind,
                                           std::int64_t& nDeleted)
    : m_Serie(*request.DataSerieHistory),
      m_Kind(kind),
      m_dtBegin(request.qidBegin.dtDate),
      m_dtEnd(request.qidEnd.dtDate > 0 ? request.qidEnd.dtDate : IncMonth(GetServerDateTime(), 12)),
      m_qidPrevious(LastQuoteID(m_Serie)),
      m_nDeleted(nDeleted) {}

void THistoryItemReceiver::AddDated(const SerieItemRecord auto& item) {
  constexpr bool isTrade = std::is_same_v<decltype(item), const IntraSignal&>;
  const auto id = item.QuoteID();
  const bool inRange = CompareDateTimeMS(id.dtDate, m_dtBegin) >= 0 && CompareDateTimeMS(id.dtDate, m_dtEnd) <= 0;
  // A trade outside the range still counts for CheckPacketOrder, although it is not stored; other
  // kinds count only when they are in range.
  if (inRange || isTrade) NoteReceived(id);
  if (!inRange) return;

  const auto last = LastQuoteID(m_Serie);
  // The comparison is strict, so an item that repeats the last ID is dropped like an older one.
  if (m_Serie.Count() == 0 || last < id) return Store(RecordBytes(item));
  // The counter outlives the packet: the ninth deletion of a download is still logged, while the
  // tenth is only counted.
  if (++m_nDeleted > c_nLoggedDeletions) return;
  if constexpr (isTrade) {
    LogDeleted(TradeRecToStr(ItemAs<IntraSignal>(m_Serie.Last())) + " >= " + TradeRecToStr(item));
  } else {
    try {
      LogDeleted(last.ToString() + " >= " + id.ToString());
    } catch (const std::exception&) {
      LogDeleted(" Exception");
    }
  }
}

bool THistoryItemReceiver::ReadItem(TByteReader& in) {
  if (!in.Has(PackedSize(m_Kind))) return false;
  switch (m_Kind) {
    case dstTrade: AddDated(ReadIntraSignal(in)); break;
    case dstQuote: AddDated(ReadQuoteRec(in)); break;
    case dstPriceAction: AddDated(ReadPriceActionRec(in)); break;
    case dstVolumeQuote: AddVolume(ReadVolumeQuoteRec(in)); break;
    default: AddDated(ReadDailyQuoteRec(in));
  }
  return true;
}

// Volume items are ordered by price, not by date: each must be priced above the last one stored,
// and an equal price is dropped. They skip the range check, the deletion count and NoteReceived,
// so CheckPacketOrder finds nothing to report for them.
void THistoryItemReceiver::AddVolume(const VolumeQuoteRec& item) {
  if (m_Serie.Count() > 0 && item.dPrice <= ItemAs<VolumeQuoteRec>(m_Serie.Last()).dPrice) {
    return LogDeleted(item.QuoteID().ToString());
  }
  Store(RecordBytes(item));
}

// The server chooses the kind of item, and the series its size. A weekly series, say, may be sent as plain bars.
void THistoryItemReceiver::Store(TByteSpan item) {
  // With a series item size of 48, an item of 60 bytes loses its last 12 and one of 40 gains 8
  // zero bytes.
  const auto size = static_cast<std::size_t>(m_Serie.ItemSize());
  if (item.size() >= size) {
    m_Serie.Add(item.first(size));
    return;
  }
  auto padded = ToBytes(item);
  padded.resize(size);
  m_Serie.Add(padded);
}

void THistoryItemReceiver::NoteReceived(const TQuoteIdentifier& id) {
  m_qidLastReceived = id;
  if (m_qidFirstReceived.IsInvalid()) m_qidFirstReceived = id;
}

void THistoryItemReceiver::LogDeleted(std::string_view text) const {
  AppendLogError("{}: {} Deleted Quote{}", c_strOperation, m_Serie.DataSerieID().ToString(), text);
}

// Only the ends of the packet are compared, so disorder between them goes unreported here. A
// packet that begins with exactly the previous ID passes too, though AddDated drops that item.
void THistoryItemReceiver::CheckPacketOrder(const TConnectionLog& log) const {
  if (m_qidFirstReceived.IsInvalid()) return;
  const auto& serie = m_Serie.DataSerieID();
  if (m_qidFirstReceived > m_qidLastReceived) {
    log("{}: [Error] Server DataSerie Scrambled {} | First: {} - Last: {}", c_strOperation, serie.ToString(),
        m_qidFirstReceived.ToString(), m_qidLastReceived.ToString());
    SendStatistic(TVelmarStatisticType::stZephelPacketError, serie.ToString(), "Scrambled");
  } else if (m_qidPrevious.IsValid() && m_qidPrevious > m_qidFirstReceived) {
    log("{}: [Error] Server DataSerie Out of Order {} | Previous: {} - Received: {}", c_strOperation, serie.ToString(),
        m_qidPrevious.ToString(), m_qidFirstReceived.ToString());
    SendStatistic(TVelmarStatisticType::stZephelPacketError, serie.ToString(), "OutOfOrder");
  }
}

// A batch of 50 items ends the download and one of 51 may continue it. The count is tested before
// the first item is read, which also keeps an empty batch from being indexed.
bool HasOlderBatch(const DataSerieRequest& request, TPageDataSerie& batch) {
  return request.lstBatches && batch.Count() > c_nShortBatch && request.qidBegin < QuoteIDAt(batch, 0);
}

// Needs a request with a batch list and a batch that has items. For a list of Friday, late
// Thursday and early Thursday, a batch that starts on Wednesday makes early Thursday absorb late
// Thursday, leaving Friday, Thursday and Wednesday. Starting from the oldest part keeps the joined
// day in ascending order.
void AppendBatch(DataSerieRequest& request, std::shared_ptr<TPageDataSerie> batch) {
  auto& batches = *request.lstBatches;
  if (!batches.empty() && FirstDay(*batches.back()) != FirstDay(*batch)) {
    auto day = std::move(batches.back());
    batches.pop_back();
    for (; !batches.empty() && FirstDay(*batches.back()) == FirstDay(*day); batches.pop_back()) {
      day->AddBatch(std::move(*batches.back()));
    }
    day->SaveToFile();
    day->ReleaseMemory();
    batches.push_back(std::move(day));
  }
  batches.push_back(std::move(batch));
}

// The list must exist, as it is taken out of the request unchecked. The oldest batch goes to its
// end, so that walking backwards adds the items in ascending order.
std::shared_ptr<TPageDataSerie> JoinBatches(DataSerieRequest& request, std::shared_ptr<TPageDataSerie> oldest) {
  auto batches = *std::exchange(request.lstBatches, std::nullopt);
  batches.push_back(std::move(oldest));
  auto joined = CreateHistorySerie(request.DataSerieID, false);
  for (const auto& batch : std::views::reverse(batches)) joined->AddBatch(std::move(*batch));
  return joined;
}

}  // namespace velmar
