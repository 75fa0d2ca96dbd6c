// The answers to the requests for histories and checksums.

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/usage_statistics.h"
#include "marketdata/history_items.h"
#include "marketdata/realtime_processor.h"
#include "marketdata/zephel_messages.h"
#include "model/market/page_data_serie.h"
#include "model/ports/data_loader.h"
#include "model/ports/data_manager.h"
#include "platform/compression.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// Takes the answers to history and checksum requests from their packets to the receivers. A
// history packet is inflated, matched with the request in flight and read item by item into that
// request's serie; its last packet either queues the request again for an older batch or delivers
// the result, and then the next request is sent. Checksums have a request, a timer and a list of
// their own, and follow the same pattern of gathering until the last packet. The counts of deleted
// and empty items run on over the packets and are reset when a download finishes.
constexpr std::string_view c_strHistoryResult = "TZephelClientRTProcessor.ProcessDataSerieHistoryResult";
constexpr std::int64_t c_nSlowPacketTime = 100 * NanosPerMilli;
// Five empty packets in one download pass without a statistic; the sixth causes one to be sent.
constexpr std::int64_t c_nToleratedEmptyPackets = 5;
// The server's own work, which it counts to 1000, makes up the first 90 % of a download.
constexpr double c_dServerProgressToPercent = 0.09;

// A request with a thread id came from a checksum check, and DeliverHistory posts its result to
// that thread.
std::string_view HistoryKind(const DataSerieRequest& request) { return request.ThreadID != 0 ? "Checksum" : "Normal"; }

// A batched download measures its progress in milliseconds, back from the newest item: what has arrived reaches from
// the oldest item received to it. Pages run backwards in time, so that is the first item of the page in hand, or of
// the last page kept before it.
class TBatchProgress {
 public:
  // Without kept batches, or when the first or last of them is empty, the measurement starts at
  // the requested end with nothing covered yet.
  explicit TBatchProgress(const DataSerieRequest& request)
      : m_nTotal(request.nBatchesTotalProgress), m_dtNewest(request.qidEnd.dtDate) {
    if (!request.lstBatches || request.lstBatches->empty()) return;
    // The batches are kept newest first, so front() holds the latest item and back() the earliest.
    auto& newest = *request.lstBatches->front();
    auto& oldest = *request.lstBatches->back();
    if (newest.Count() == 0 || oldest.Count() == 0) return;
    m_dtNewest = QuoteIDAt(newest, newest.Count() - 1).dtDate;
    m_nCovered = MilliSecondsBetween(QuoteIDAt(oldest, 0).dtDate, m_dtNewest);
  }

  std::int64_t Total() const { return m_nTotal; }
  // If the newest item is from 12:00 and the kept batches reach back to 11:00, an empty page
  // yields 3,600,000 ms. Once the first item of the page is from 10:30, the result is 5,400,000
  // ms.
  std::int64_t Reached(TPageDataSerie& batch) const {
    if (batch.Count() == 0) return m_nCovered;
    return MilliSecondsBetween(QuoteIDAt(batch, 0).dtDate, m_dtNewest);
  }

 private:
  std::int64_t m_nTotal;
  TDateTime m_dtNewest;
  std::int64_t m_nCovered = 0;
};

// Needs at least one item, since an empty serie would be asked for the index -1. LogDownload tests
// the count first.
std::string ItemRangeText(TPageDataSerie& items) {
  return fmt::format("[{} - {}]", QuoteIDAt(items, 0).ToString(), QuoteIDAt(items, items.Count() - 1).ToString());
}

std::string LastCloseText(TPageDataSerie& items) { return FloatToStr(items.DataSerieID().GetItemClose(items.Last())); }

// Only volume series hold items of the type VolumeQuoteRec, so the cast below must stay behind
// this test. It needs a serie that is not empty.
std::string PricesText(TPageDataSerie& items) {
  if (!items.DataSerieID().IsVolumeSerie()) return "] LastClose:" + LastCloseText(items);
  return fmt::format(" Prices=[{} - {}]", FloatToStr(ItemAs<VolumeQuoteRec>(items.GetItem(0)).dPrice),
                     FloatToStr(ItemAs<VolumeQuoteRec>(items.Last()).dPrice));
}

}  // namespace

// The header of an inflated history block, read by the constructor in the order of the fields,
// which leaves Items at the first item. Items reads from a span that does not own its bytes, so
// the block must outlive the packet.
struct TZephelClientRTProcessor::THistoryPacket {
  THistoryPacket(TByteSpan block, bool isLast) : bIsLast(isLast), Items(block) {
    nTotalCount = Items.UInt32();
    DataSerieID.Level = Items.Read<TSerieLevel>();
    DataSerieID.Offset = Items.Int32();
    DataSerieID.Factor = Items.Int32();
    Kind = Items.Read<TDataSerieDataType>();
    DataSerieID.AssetID.nBolsa = Items.Byte();
    DataSerieID.AssetID.strTicker = Items.Text(Str8);
    // Braces evaluate from left to right, so the date is read before the number; the arguments of
    // an ordinary call would carry no such promise.
    qidLastTrade = {Items.DateTime(), Items.UInt32()};
  }

  bool bIsLast;
  TByteReader Items;
  std::uint32_t nTotalCount;  // of the whole answer
  TDataSerieIdentifier DataSerieID;
  TDataSerieDataType Kind;
  TQuoteIdentifier qidLastTrade;
};

void TZephelClientRTProcessor::ProcessDataSerieHistoryResult(TByteSpan frame) {
  const TStopwatch watch;
  const auto part = TCompressedPart::Of(frame);
  const auto block = Inflate(part.Stream);
  THistoryPacket packet(block, part.bIsLast);
  // Has to happen before the match, because the requests name a replay asset as the library does
  // and not as the server does.
  if (auto& asset = packet.DataSerieID.AssetID; IsReplay(asset)) asset = Translate(asset);

  // Any packet shows that the server is still working.
  m_tmrDataSerieTimer.Restart();
  // After a match Current() is never null: either it was the request in flight, or a request that
  // had timed out has just been resumed.
  if (MatchHistoryRequest(packet)) {
    ReceiveHistoryPacket(*m_History.Current(), packet);
    if (packet.bIsLast) FinishHistoryDownload(packet);
  }
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowPacketTime) {
    m_Log.Performance(fmt::format("{} : ", c_strHistoryResult), elapsed);
  }
}

// True when the packet belongs to the request in flight, which a late answer may have replaced.
bool TZephelClientRTProcessor::MatchHistoryRequest(const THistoryPacket& packet) {
  const auto* current = m_History.Current();
  if (current && current->DataSerieID == packet.DataSerieID) return true;
  // An answer to a request that had already timed out is still accepted, and that request becomes
  // the current one again.
  if (m_History.ResumeTimeouted(packet.DataSerieID)) {
    // Without a history this is the first packet of the late answer, so the line is not repeated
    // for those that follow.
    if (const auto& late = *m_History.Current(); !late.DataSerieHistory) {
      m_Log("{}: Receiving timeouted request | {}", c_strHistoryResult, DataSerieRangeToStr(late));
    }
    return true;
  }
  // Packets that match nothing are dropped quietly up to the last one, so a stray answer leaves
  // one error in the log and not one per packet.
  if (!packet.bIsLast) return false;
  if (current) {
    m_Log("{} : [Error:LastHistoryWrong] : Exptected: {} Received: {}", c_strHistoryResult,
          current->DataSerieID.ToString(), packet.DataSerieID.ToString());
  } else {
    m_Log("{} : [Error:LastRequestTimeOut]", c_strHistoryResult);
  }
  return false;
}

void TZephelClientRTProcessor::ReceiveHistoryPacket(DataSerieRequest& request, THistoryPacket& packet) {
  const bool batched = request.lstBatches.has_value();
  // No serie yet means the first packet of this page. For a batched request the log line appears
  // only on its first page, while the list of batches is still empty.
  if (!request.DataSerieHistory) {
    if (!batched || request.lstBatches->empty()) {
      m_Log("{} : First Packet : {} History {} Candles: {}", c_strHistoryResult, HistoryKind(request),
            DataSerieRangeToStr(request), packet.nTotalCount);
    }
    request.DataSerieHistory = CreateHistorySerie(request.DataSerieID, batched);
    m_History.CancelBackoffRequest(request.DataSerieID);
  }
  // Counts a packet with less than two bytes of items although the answer announces some. An
  // answer with a total of 0 is rightly empty and is not counted.
  if (packet.Items.Remaining() < 2 && packet.nTotalCount > 0) ++m_nEmptyPackages;

  auto& items = *request.DataSerieHistory;
  // Built once per packet, since the kept batches do not change while items are read; only the
  // page in hand grows.
  const TBatchProgress progress(request);
  THistoryItemReceiver receiver(request, packet.Kind, m_nDeletedCotations);
  while (receiver.ReadItem(packet.Items)) {
    // A batched download reports milliseconds covered out of the whole span, as the total of one
    // packet describes just its page. Otherwise the items received are set against the announced
    // total.
    if (batched) {
      ReportDataSerieProgress(progress.Total(), progress.Reached(items));
    } else {
      ReportDataSerieProgress(packet.nTotalCount, items.Count());
    }
  }
  receiver.CheckPacketOrder(m_Log);
}

void TZephelClientRTProcessor::FinishHistoryDownload(const THistoryPacket& packet) {
  // Takes the request out of flight first, so that the call at the end can start the next one.
  auto request = *m_History.TakeCurrent();
  // Leaves the request without a serie. If it is queued again for an older batch, its next first
  // packet therefore creates a new one.
  auto items = std::move(request.DataSerieHistory);
  // Must come before the counters are reset, because the log line prints both of them.
  LogDownload(request, *items);
  if (m_nDeletedCotations > 0 || m_nEmptyPackages > c_nToleratedEmptyPackets) {
    SendStatistic(TVelmarStatisticType::stDataSerieErrors, request.DataSerieID.ToString(),
                  std::to_string(m_nDeletedCotations), std::to_string(m_nEmptyPackages));
  }
  m_nDeletedCotations = 0;
  m_nEmptyPackages = 0;

  // While older batches remain, the page is kept with the request, which goes back into the queue
  // for the time before it. Nothing is delivered until the oldest batch has come.
  if (HasOlderBatch(request, *items)) {
    AppendBatch(request, std::move(items));
    ContinueBeforeLastBatch(request);
    m_History.AddRequestToQueue(std::move(request));
  } else {
    DeliverHistory(std::move(request), std::move(items), packet);
  }
  // The next request, if there is one, starts the timer again.
  m_tmrDataSerieTimer.SetEnabled(false);
  ResetDataSerieProgress();
  SendRequestDataSerie();
}

void TZephelClientRTProcessor::LogDownload(const DataSerieRequest& request, TPageDataSerie& items) const {
  const int count = items.Count();
  auto text = fmt::format("TZephelClientRTProcessor: {}", request.ThreadID != 0 ? "Checksum" : "History ");
  if (request.lstBatches) {
    // Starts with the page in hand, which is not among the kept batches yet: batches of 1000 and
    // 500 with a page of 200 give 1700.
    std::int64_t total = count;
    for (const auto& batch : *request.lstBatches) total += batch->Count();
    text += fmt::format("(Batches) : {} Total Count: {} Batch", request.DataSerieID.ToString(), total);
  } else {
    text += " : " + request.DataSerieID.ToString();
  }
  text += fmt::format(" Count:{} Del:{}", count, m_nDeletedCotations);

  // An empty page has no first or last item, so it must not reach the texts for range and prices.
  if (count == 0) {
    text += " EmptyCount:";
  } else if (request.lstBatches) {
    text += fmt::format(" {} LastClose:{} EmptyCount: ", ItemRangeText(items), LastCloseText(items));
  } else {
    text += fmt::format(" {}{} EmptyCount:", ItemRangeText(items), PricesText(items));
  }
  AppendLogDownload(text + std::to_string(m_nEmptyPackages), GetNanoTickCount() - m_nDownloadStartTime);
}

void TZephelClientRTProcessor::DeliverHistory(DataSerieRequest request, std::shared_ptr<TPageDataSerie> items,
                                              const THistoryPacket& packet) {
  // Taken at the start, because the request is moved away further down.
  const auto range = DataSerieRangeToStr(request);
  if (request.lstBatches) items = JoinBatches(request, std::move(items));
  // A checksum history goes only to the thread that asked for it, and neither the data manager nor
  // the replay manager hears of it.
  if (request.ThreadID != 0) {
    m_Log("{} :  Last Packet : Checksum History {}", c_strHistoryResult, range);
    return SafePostThreadMessage(request.ThreadID, WM_CHECK_ASSET_FIX_RESULT, std::move(items));
  }

  m_Log("{} :  Last Packet : Normal History {} Candles: {} More=False", c_strHistoryResult, range, packet.nTotalCount);
  // The last trade comes from the final packet, the one that is passed in here.
  request.dtLastTrade = packet.qidLastTrade.dtDate;
  request.nLastTrade = packet.qidLastTrade.nQuoteNumber;
  if (auto* data = g_DataManager.load()) data->AddDataSerieHistorySafe(std::move(request), std::move(items), false);
  if (const auto& asset = packet.DataSerieID.AssetID; IsReplay(asset)) {
    SafePostMessage(g_ReplayManagerHandle, WM_DOWNLOADED_INTRA_REPLAY_PROGRESS, std::int32_t{100}, asset);
  }
}

void TZephelClientRTProcessor::ProcessDataSerieProgress(TByteSpan frame) {
  constexpr std::string_view failure = "TZephelClientRTProcessor.ProcessDataSerieProgress : ERROR : ";
  const auto* asset = ReadProtocolAsset(frame, c_nLongHeader);
  if (!asset) return;
  Guarded(
      [&] {
        // Filled by the decoding call below; its asset is then replaced before the comparison.
        TDataSerieIdentifier serie;
        const auto value = asset->ProcessDataSerieProgress(m_Decoder, serie);
        auto* request = m_History.Current();
        if (value < 0 || !request) return m_Log("{}CheckSignalValidity", failure);
        // The request names the asset as the library does, which on a replay exchange is not what the server
        // announced.
        serie.AssetID = asset->AssetTranslateID();
        // Progress for another serie, such as a request that has since been replaced, is ignored
        // without a log line.
        if (request->DataSerieID != serie) return;
        // The server's 500 becomes 45 and its 1000 becomes 90, which leaves the last tenth for the
        // transfer itself.
        request->nProgress = static_cast<std::int32_t>(Round(value * c_dServerProgressToPercent));
        if (auto* loader = g_DataLoaderDS.load())
          loader->AddQuoteSerieProgressSafe(request->DataSerieID, request->nProgress);
      },
      [&](const std::string& error) { m_Log("{}{}", failure, error); });
}

void TZephelClientRTProcessor::ProcessDataSerieChecksum(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const bool isLast = in.GetBooleanFromBuffer();
  // The initializers are evaluated in the order written, which has to stay the order of the fields
  // in the message.
  const TDataSerieIdentifier serie{.AssetID = ReadTranslatedAsset(),
                                   .Level = TSerieLevel{in.GetByteFromBuffer()},
                                   .Offset = in.GetIntegerFromBuffer(),
                                   .Factor = in.GetIntegerFromBuffer()};
  const auto lastQuote = in.GetQuoteIDFromBuffer();

  // The timer runs for as long as a request is in flight, or a lost last packet would block the queue.
  m_tmrChecksumTimer.SetEnabled(false);
  // Stays off when no checksum request is in flight.
  m_tmrChecksumTimer.SetEnabled(m_RequestChecksum.has_value());
  // A packet for another serie is logged and dropped, while the request in flight and the
  // checksums gathered so far remain untouched.
  if (!m_RequestChecksum || m_RequestChecksum->DataSerieID != serie) {
    const auto text = m_RequestChecksum ? m_RequestChecksum->DataSerieID.ToString() + " <> " + serie.ToString()
                                        : serie.ToString() + " | m_RequestChecksum = nil";
    return m_Log.Performance("TZephelClientRTProcessor.ProcessDataSerieChecksum: [ERROR] Wrong Dataserie: " + text, 0);
  }

  while (!in.AtEndByte()) {
    // The date, the checksum and the size are read from the packet in this order; nFilePos takes
    // nothing from it.
    m_lstRcvdDataSerieChecksum.push_back({.dtDate = in.GetDateFromBuffer(),
                                          .nChecksum = static_cast<std::uint32_t>(in.GetInt64FromBuffer()),
                                          .nFilePos = -1,
                                          .nSize = in.GetInt64FromBuffer()});
  }
  if (!isLast) return;

  m_tmrChecksumTimer.SetEnabled(false);
  // Present for certain, since the test above returned without a request. Emptying the member here
  // leaves room for the request that is sent at the end.
  auto request = *std::exchange(m_RequestChecksum, std::nullopt);
  DataSerieChecksumAssetRec result{serie, 0, lastQuote, std::exchange(m_lstRcvdDataSerieChecksum, {})};
  if (auto* data = g_DataManager.load()) {
    data->SaveDataSerieQuotesBeforeChecksumCheck(std::move(request), std::move(result));
  }
  // Runs even without a data manager: the result is then lost, but the queue still moves on.
  SendRequestDataSerieCheckSum();
}

void TZephelClientRTProcessor::ProcessOutdatedSerieInfo(TByteSpan frame) {
  const auto* asset = ReadProtocolAsset(frame, c_nLongHeader);
  // Read before the data manager is tested, so the log can name the serie without one. An unknown
  // asset gives an empty serie.
  const auto serie = asset ? asset->ReadDataSerieID(m_Decoder) : TDataSerieIdentifier{};
  auto* data = g_DataManager.load();
  if (asset && data) data->DoOutdatedChecksum(serie);
  m_Log("TZephelClientRTProcessor.ProcessOutdatedSerieInfo: {} | HasDataManager={} HasAsset={}", serie.ToString(),
        BoolToStr(data != nullptr), BoolToStr(asset != nullptr));
}

}  // namespace velmar
