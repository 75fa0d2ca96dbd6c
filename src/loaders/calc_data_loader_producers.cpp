// How other threads' items join the ones that wait for the calculation thread.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/byte_reader.h"
#include "core/guarded.h"
#include "core/number_utils.h"
#include "loaders/calc_data_loader.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowQuoteLock = 200 * NanosPerMilli;

template <class Item>
std::vector<Item> ListOf(Item item) {
  std::vector<Item> list;
  list.push_back(std::move(item));
  return list;
}

// The list that a signal opens when none of its key waits.
std::vector<QuoteAssetSignal> MakeList(QuoteAssetSignal&& signal) {
  std::vector<QuoteAssetSignal> list;
  list.push_back(std::move(signal));
  return list;
}

constexpr auto Append = [](auto& waiting, auto& newer) { waiting.push_back(std::move(newer.front())); };

// Only the signal that opens a list is traced.
void AppendSignal(std::vector<QuoteAssetSignal>& waiting, QuoteAssetSignal& signal) {
  waiting.emplace_back(std::move(signal)).TimeStamp = {};
}

// `sent` is a reading of the clock taken for the hand-over.
QuoteTimeStampTrack TrackFrom(std::int64_t arrival, std::int64_t sent) {
  if (arrival == 0) return {};
  return {.bTracking = true, .nTimeStampZephelArrive = arrival, .nTimeStampZephelSent = sent};
}

QuoteTimeStampTrack TrackFrom(std::int64_t arrival) {
  return arrival == 0 ? QuoteTimeStampTrack{} : TrackFrom(arrival, GetNanoTickCount());
}

// What a cut item lacks of its date and number reads as zero.
[[gnu::noinline]] TQuoteIdentifier CutQuoteIDOf(TByteSpan item) {
  TByteReader in(item, TShortRead::SkipToEnd);
  return {in.DateTime(), in.UInt32()};
}

// Every item of a series starts with its date and number. In line, where the store's lock is held.
inline TQuoteIdentifier QuoteIDOf(TByteSpan item) {
  TQuoteIdentifier id;
  if (item.size() < sizeof id.dtDate + sizeof id.nQuoteNumber) [[unlikely]] {
    return CutQuoteIDOf(item);
  }
  std::memcpy(&id.dtDate, item.data(), sizeof id.dtDate);
  std::memcpy(&id.nQuoteNumber, item.data() + sizeof id.dtDate, sizeof id.nQuoteNumber);
  return id;
}

// A cancel's own, or the failure to read any other signal that holds no item.
[[gnu::noinline]] TQuoteIdentifier QuoteIDOfNoItem(const QuoteAssetSignal& signal) {
  if (const auto* cancelled = std::get_if<TQuoteIdentifier>(&signal.Signal)) return *cancelled;
  return QuoteIDOf(std::get<TSerieItem>(signal.Signal).Bytes());
}

inline TQuoteIdentifier QuoteIDOf(const QuoteAssetSignal& signal) {
  if (const auto* item = std::get_if<TSerieItem>(&signal.Signal)) [[likely]] {
    return QuoteIDOf(item->Bytes());
  }
  return QuoteIDOfNoItem(signal);
}

// The waiting signal of the same bar: the same quote, or for a series of days or longer the same day.
auto FindSameBar(std::vector<QuoteAssetSignal>& waiting, const TQuoteIdentifier& id, bool byDay) {
  return std::ranges::find_if(waiting, [&](const QuoteAssetSignal& old) {
    const TQuoteIdentifier oldID = QuoteIDOf(old);
    return oldID == id || (byDay && std::trunc(oldID.dtDate) == std::trunc(id.dtDate));
  });
}

void MergeQuote(std::vector<QuoteAssetSignal>& waiting, QuoteAssetSignal& signal) {
  const bool isCancel = signal.QuoteType == TQuoteSignalKind::qskQuoteCancel;
  const bool byDay = !isCancel && signal.DataSerieID.IsDailyOrLonger();
  const auto sameBar = FindSameBar(waiting, QuoteIDOf(signal), byDay);
  if (sameBar == waiting.end()) return AppendSignal(waiting, signal);
  signal.TimeStamp = isCancel ? QuoteTimeStampTrack{} : sameBar->TimeStamp;
  swap(*sameBar, signal);
}

// A quote on its way into the store, which becomes a signal only when it waits in a place of its own.
struct TQuotePart {
  const TDataSerieIdentifier& DataSerieID;
  TQuoteSignalKind QuoteType;
  TByteSpan Quote;
  QuoteTimeStampTrack TimeStamp;

  QuoteAssetSignal ToSignal(QuoteTimeStampTrack track) const {
    TSerieItem item;
    item.CopyFrom(Quote);
    return {.DataSerieID = DataSerieID, .QuoteType = QuoteType, .Signal = std::move(item), .TimeStamp = track};
  }
};

// As MergeQuote does for a quote: the replaced signal keeps its place and its trace, and takes the newer one's
// series, kind and bytes.
void MergeQuotePart(std::vector<QuoteAssetSignal>& waiting, TQuotePart& part) {
  const auto sameBar = FindSameBar(waiting, QuoteIDOf(part.Quote), part.DataSerieID.IsDailyOrLonger());
  if (sameBar == waiting.end()) {
    waiting.push_back(part.ToSignal({}));
    return;
  }
  // Every signal of a key's list was sent under that key, so its series is equal to the newer one's but for the two
  // flags, which take no part in the key; the texts are not copied again.
  sameBar->DataSerieID.HasModifiedSerie = part.DataSerieID.HasModifiedSerie;
  sameBar->DataSerieID.Adjusted = part.DataSerieID.Adjusted;
  sameBar->QuoteType = part.QuoteType;
  sameBar->bPriority = false;
  if (!std::holds_alternative<TSerieItem>(sameBar->Signal)) sameBar->Signal = TSerieItem();
  std::get<TSerieItem>(sameBar->Signal).CopyFrom(part.Quote);
}

std::vector<QuoteAssetSignal> MakeQuoteList(TQuotePart&& part) {
  std::vector<QuoteAssetSignal> list;
  list.push_back(part.ToSignal(part.TimeStamp));
  return list;
}

void MergeTinyBook(TinyBookAggregatedData& waiting, const TinyBookAggregatedData& newer) {
  if (newer.bHasBuy)
    std::tie(waiting.dBuyPrice, waiting.nBuyQtd, waiting.bHasBuy) = std::tuple(newer.dBuyPrice, newer.nBuyQtd, true);
  if (newer.bHasSell)
    std::tie(waiting.dSellPrice, waiting.nSellQtd, waiting.bHasSell) =
        std::tuple(newer.dSellPrice, newer.nSellQtd, true);
  waiting.bPriceBook |= newer.bPriceBook;
}

}  // namespace

void TCalcDataLoader::AddTradeSignalSafe(const TAssetIdentifier& AssetID, const IntraSignal& Trade,
                                         std::int64_t nArrival) {
  QuoteAssetSignal signal{.DataSerieID = TDataSerieIdentifier::CreateTradeSerie(AssetID),
                          .QuoteType = TQuoteSignalKind::qskTrade,
                          .Signal = Trade,
                          .TimeStamp = TrackFrom(nArrival)};
  m_lstPendingCotationSignal.SendPart(AssetID, std::move(signal), AppendSignal, MakeList);
}

void TCalcDataLoader::AddTradeCancelSafe(TradeCancel Cancel) {
  const TAssetIdentifier id = Cancel.AssetID;
  QuoteAssetSignal signal{TDataSerieIdentifier::CreateTradeSerie(id), TQuoteSignalKind::qskCancel, std::move(Cancel)};
  m_lstPendingCotationSignal.SendPart(id, std::move(signal), AppendSignal, MakeList);
}

void TCalcDataLoader::AddQuoteSignalSafe(const TDataSerieIdentifier& a_DataSerieID, TByteSpan a_Quote,
                                         TDataSerieDataType a_DataType, std::int64_t nArrival, std::int64_t nNow) {
  const bool isDaily = a_DataType == TDataSerieDataType::dstDaily;
  // A traced bar's hand-over is read after its arrival was. An untraced one's wait for the store's lock starts at the
  // caller's reading, that of the frame that brought it: the frame's handling before this takes microseconds, against
  // the 200 ms of a slow lock.
  const std::int64_t now = nArrival != 0 ? GetNanoTickCount() : nNow;
  TQuotePart part{.DataSerieID = a_DataSerieID,
                  .QuoteType = isDaily ? TQuoteSignalKind::qskDailyQuote : TQuoteSignalKind::qskQuote,
                  .Quote = a_Quote,
                  .TimeStamp = TrackFrom(nArrival, now)};
  m_dctPendingQuoteSignal.SendPart(a_DataSerieID, std::move(part), MergeQuotePart, MakeQuoteList);
  // A flood brings a bar with every trade: the clock's coarse reading serves a limit of 200 ms.
  if (const std::int64_t elapsed = GetCoarseNanoTickCount() - now; elapsed > c_nSlowQuoteLock) {
    AppendLogPerformance(
        fmt::format("TCalcDataLoader.AddQuoteSignalSafe: LockTime | Pending={}", m_dctPendingQuoteSignal.Count()),
        PerformanceLogType::pltCalc, elapsed);
  }
}

void TCalcDataLoader::AddQuoteCancelSafe(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier pQuoteID) {
  QuoteAssetSignal signal{DataSerieID, TQuoteSignalKind::qskQuoteCancel, pQuoteID};
  m_dctPendingQuoteSignal.SendPart(DataSerieID, std::move(signal), MergeQuote, MakeList);
}

void TCalcDataLoader::ClearCalcPendingQuotes(const TExchangeManager& a_ExchangeManager,
                                             BrivantoServiceType nstService) {
  GuardedSilent("TCalcDataLoader.ClearCalcPendingQuotes : Error=", [&] {
    const bool isReplay = nstService == BrivantoServiceType::nstZephelReplay;
    const auto isServed = [&](const auto& serie) { return a_ExchangeManager.IsReplay(serie.AssetID) == isReplay; };
    for (const TSignals& dropped : m_dctPendingQuoteSignal.ExtractIf(isServed)) {
      for (const QuoteAssetSignal& signal : dropped) {
        AppendLogCalc("TCalcDataLoader.ClearCalcPendingQuotes : {}", signal.DataSerieID.ToString());
      }
    }
    LogCalcPerformance(
        fmt::format("TCalcDataLoader.ClearCalcPendingQuotes : Count={}", m_dctPendingQuoteSignal.Count()));
  });
}

void TCalcDataLoader::AddBookMessageSafe(BookOfferUpdateSignal BookUpdate) {
  const TAssetIdentifier id = BookUpdate.AssetID;
  bool cleared = false;
  m_lstPendingBookSignal.Send(id, ListOf(std::move(BookUpdate)), [&](auto& waiting, auto& newer) {
    cleared = newer.front().Action == TActionType::atFullBook;
    cleared ? waiting.swap(newer) : Append(waiting, newer);
  });
  if (cleared) AppendLogError("TCalcDataLoader.AddBookMessageSafe Clear List: {}", id.ToString());
}

void TCalcDataLoader::AddPriceBookMessageSafe(BookPriceDepthUpdateSignal PriceBookUpdate) {
  const TAssetIdentifier id = PriceBookUpdate.AssetID;
  m_lstPendingPriceBookSignal.Send(id, ListOf(std::move(PriceBookUpdate)), Append);
}

void TCalcDataLoader::AddTinyBookMessageSafe(const NewTinyBookSignal& TinyBook) {
  TinyBookAggregatedData side{.AssetID = TinyBook.AssetID, .bPriceBook = TinyBook.bPriceBook};
  if (TinyBook.Side == TBookSide::bsBuy) {
    side.dBuyPrice = TinyBook.dPrice;
    side.nBuyQtd = TinyBook.nQtd;
    side.bHasBuy = true;
  } else if (TinyBook.Side == TBookSide::bsSell) {
    side.dSellPrice = TinyBook.dPrice;
    side.nSellQtd = TinyBook.nQtd;
    side.bHasSell = true;
  }
  m_lstPendingTinyBookSignal.Send(TinyBook.AssetID, std::move(side), MergeTinyBook);
}

void TCalcDataLoader::AddIVRankMessageSafe(TIVRankSignal Signal) {
  // The maturity comes from the wire and may be no number.
  int overflow = 0;
  const TIVRankSlot slot{Signal.AssetID, Signal.stType,
                         DoubleToInt64Saturated(overflow, std::trunc(Signal.dtMaturity))};
  m_lstPendingIVRankSignal.Send(slot, std::move(Signal),
                                [](auto& waiting, auto& newer) { waiting.dValue = newer.dValue; });
}

void TCalcDataLoader::AddDataSerieHistorySafe(DataSerieRequest Request, std::shared_ptr<TPageDataSerie> lstData) {
  Request.nProgress = 0;
  GuardedSilent("TCalcDataLoader.AddDataSerieHistorySafe  Error=", [&] {
    m_lstPendingHistory.Send({std::move(Request), std::move(lstData)});
  });
}

void TCalcDataLoader::AddQuoteSerieProgressSafe(const TDataSerieIdentifier& a_DataSerieID, std::int32_t nProgress) {
  const TStopwatch watch;
  m_lstPendingQuoteSerieProgress.Send(a_DataSerieID, {a_DataSerieID, nProgress});
  LogIfSlow(watch, c_nSlowItem,
            [&] { return "TDataLoader.AddQuoteSerieProgressSafe " + a_DataSerieID.ToString() + " : "; });
}

void TCalcDataLoader::AddChecksumDataSerieFixSafe(ChecksumResult Check) {
  if (!m_Daemon.Terminated()) m_lstPendingChecksum.Send(Check.DataSerieID, std::move(Check));
}

void TCalcDataLoader::AddNewTheoreticalPriceSafe(TheoreticalPrice Theoretical) {
  SafePostMessage(Handle(), WM_THEORETICAL_PRICE, std::move(Theoretical));
}

void TCalcDataLoader::SetAssetInvalid(const TAssetIdentifier& AssetID) {
  SafePostMessage(Handle(), WM_INVALIDATE_ASSET, AssetID, true);
}

void TCalcDataLoader::RefreshAssetFrequency(const TAssetIdentifier& AssetID, TFrequencySerieUpdate fsuFrequency) {
  SafePostMessage(Handle(), WM_REFRESH_ASSET_FREQUENCY, AssetID, fsuFrequency);
}

void TCalcDataLoader::RefreshDataSerieFrequency(const TDataSerieIdentifier& DataSerieID,
                                                TFrequencySerieUpdate fsuFrequency) {
  SafePostMessage(Handle(), WM_REFRESH_SERIE_FREQUENCY, DataSerieID, fsuFrequency);
}

}  // namespace velmar
