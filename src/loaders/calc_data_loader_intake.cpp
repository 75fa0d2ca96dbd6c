// How the calculation thread works off what waits for it. Every handler bounds its work and, however it ends, wakes
// itself again for what is left.
#include <fmt/format.h>

#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/base_data_loader.h"
#include "loaders/calc_data_loader.h"
#include "loaders/calc_ticker_info_manager.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"
#include "model/ports/connector_sender.h"
#include "series/trade_data_serie.h"

namespace velmar {
namespace {

// A floor for the lists taken per message, so that a short queue still leaves room for what
// arrives during the pass.
constexpr std::size_t c_nFewestLists = 10;
constexpr std::size_t c_nMostTradeLists = 50;
constexpr std::size_t c_nMostBookLists = 70;
constexpr std::int64_t c_nPriceBookSlice = 100 * NanosPerMilli;
constexpr TMergingPass c_QuoteSeriesPass{.nFewest = 2, .nMost = 50, .nNanos = 50 * NanosPerMilli};
constexpr TBatchLimits c_RecordsPerMessage{.nItems = 100};
// Lower than the limit for plain records, as each checksum result brings a whole set of page
// series.
constexpr TBatchLimits c_ChecksumsPerMessage{.nItems = 10};
constexpr std::int32_t c_nComplete = 100;  // percent

// What is waiting now, and a few more that may arrive meanwhile.
std::size_t ListsPerMessage(const auto& store, std::size_t most) {
  // With 3 lists waiting the limit is 10, with 30 it is 30, and with 400 it is `most`: 50 for
  // trades, 70 for books. `most` must not be under c_nFewestLists, which std::clamp requires.
  return std::clamp(store.Count(), c_nFewestLists, most);
}

// `signals` must not be empty, since its first element names the series for all of them.
void LogDiscarded(std::string_view method, std::string_view reason, const std::vector<QuoteAssetSignal>& signals) {
  AppendLogError("TCalcDataLoader.{}: [{}] | {} Discarded={}", method, reason, signals.front().DataSerieID.ToString(),
                 signals.size());
}

// The connector thread's book gets the updates even when this side's throws: with one missing it would stay wrong.
template <class Update>
void DeliverBookUpdates(std::string_view method, TCalcAsset* asset, std::vector<Update>& updates,
                        void (TCustomAsset::*apply)(std::span<const Update>),
                        void (TBaseDataLoader::*forward)(std::vector<Update>)) {
  const TStopwatch pass;
  // Holds this side's exception until the updates have been forwarded. It is rethrown afterwards,
  // so the caller still sees the failure, and the slow-pass log is skipped in that case.
  std::exception_ptr failure;
  if (asset)
    Guarded([&] { (asset->*apply)(updates); }, [&](const std::string&) { failure = std::current_exception(); });
  // Comes after `apply`, because the move empties the vector that `apply` reads through a span. It
  // runs for a null asset too: the main loader may hold a book that this thread doesn't.
  if (TBaseDataLoader* main = g_DataLoader) (main->*forward)(std::move(updates));
  if (failure) std::rethrow_exception(failure);
  LogIfSlow(
      pass, c_nSlowItem, [&] { return fmt::format("TCalcDataLoader.{}: {} : ", method, asset ? asset->Ticker() : ""); },
      PerformanceLogType::pltCalc);
}

// Forwards the items from the cursor to the end of its frame, and says whether more follow.
bool ForwardFrame(IConnectorSender& sender, const TDataSerieIdentifier& id, TPageDataSerie& items,
                  std::int32_t& cursor) {
  // GetItemFrame sets `position`, the cursor's place within its frame, and `frameCount`. Take 250
  // items in frames of 100 and a cursor at 120: position is 20, count is min(80, 130) = 80, and
  // the cursor ends at 200 with more to follow. The next call sends min(100, 50) = 50 and ends at
  // 250.
  int position = 0;
  int frameCount = 0;
  const TByteSpan frame = items.GetItemFrame(cursor, position, frameCount);
  const std::size_t itemSize = items.ItemSize();
  const int count = std::min(frameCount - position, items.Count() - cursor);
  // Checked before anything is sent, so a frame that didn't load leaves the cursor where it was.
  // The first two tests also keep negative numbers out of the size calculation in the third.
  if (position < 0 || count < 1 || frame.size() < (position + count) * itemSize) {
    throw EReadError("The frame could not be loaded");
  }
  for (int i = position; i < position + count; ++i) {
    // The cursor moves with each item, so it reaches Count() exactly at the last item of the whole
    // answer, and not at the last of each frame.
    const bool isLast = ++cursor == items.Count();
    sender.AddQuoteHistorySafe(TDataSerieQuote::Create(id, frame.subspan(i * itemSize, itemSize), isLast));
  }
  if (cursor == items.Count()) return false;
  // The answer now waits for another message, so its memory is released in between. `frame` must
  // not be read after this.
  items.ReleaseMemory();
  return true;
}

// The host learns that an answer has ended from its last item or, when there is none to send, from the progress.
bool ForwardHistory(IConnectorSender& sender, DataSerieRequest& request, TPageDataSerie* items) {
  // `more` stays false when ForwardFrame throws, so a failed answer is given up and its remaining
  // items are not tried again.
  const TDataSerieIdentifier& id = request.DataSerieID;
  bool more = false;
  const bool sent = items && items->Count() > 0 &&
                    Guarded([&] { more = ForwardFrame(sender, id, *items, request.nProgress); },
                            [&](const std::string& error) {
                              AppendLogError("TCalcDataLoader.HandleDataSerieHistory: {} Index={} Count={} | ERROR={}",
                                             id.ToString(), request.nProgress, items->Count(), error);
                            });
  // Reached for null items, an empty answer and a failed frame. Reporting 100 percent ends the
  // host's wait in all three, since no item marked as last will come.
  if (!sent) sender.AddProgressSafe({id, c_nComplete});
  return more;
}

}  // namespace

// Exceptions from handlers end here and don't reach the window's loop. The start time is stored
// before the message's id, so a watcher on another thread that reads a nonzero id and then the
// time doesn't pair it with the start of an earlier message.
void TCalcDataLoader::ProcessMessage(TMessage& Message) {
  const TMessageID id = Message.ID();
  const std::int64_t start = m_nStartProcessing = GetNanoTickCount();
  m_nProcessingMsg = id;
  Guarded(
      [&] {
        Dispatch(Message);
        const std::int64_t took = GetNanoTickCount() - start;
        // Reached when the handler returns normally; one that throws adds nothing to the load.
        m_Daemon.AddMsgLoad(took);
        ReportIfSlowCalcMessage("TCalcDataLoader", id, took);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCalcDataLoader.ProcessMessage : {} {}", GetWindowMessageName(id), error));
      });
  // Outside the guarded part, so the loader shows as idle after a failure as well.
  m_nProcessingMsg = 0;
}

void TCalcDataLoader::Dispatch(TMessage& Message) {
  switch (Message.ID()) {
    case WM_INTRA_SIGNAL: return ProcessTradeSignal();
    case WM_DATASERIE_QUOTE_SIGNAL: return ProcessDataSerieSignal();
    case WM_TINY_BOOK: return ProcessTinyBook();
    case WM_BOOK_UPDATE: return ProcessBookUpdate();
    case WM_PRICE_BOOK_UPDATE: return ProcessPriceBookUpdate();
    case WM_PRICE_BOOK_ICEBERG: return ProcessIcebergUpdate();
    case WM_ASSET_LASTCLOSE: return ProcessLastClose();
    case WM_DATA_SERIE_HISTORY: return HandleDataSerieHistory();
    case WM_TICKER_STATE: return ProcessTickerState();
    // Take hands the payload over to the handler, which may then move it on. The messages below
    // that use Get merely read theirs.
    case WM_THEORETICAL_PRICE: return ProcessTheoreticalPrice(Message.Take<TheoreticalPrice>());
    case WM_DATA_SERIE_CHECKSUM_FIX: return ProcessChecksumSignal();
    case WM_QUOTE_SERIE_PROGRESS: return ProcessQuoteSerieProgress();
    case WM_IVRANK_UPDATE: return ProcessIVRankUpdate();
    case WM_TUNNEL_UPDATE: return ProcessTunnelSignalUpdate();
    case WM_OUTDATED_CHECKSUM: return ProcessOutdatedChecksum();
    case WM_INVALIDATE_ASSET: {
      const auto& [id, fromServer] = Message.Get<TAssetIdentifier, bool>();
      return ProcessInvalidateAsset(id, fromServer);
    }
    case WM_REFRESH_SERIE_FREQUENCY: {
      const auto& [serie, frequency] = Message.Get<TDataSerieIdentifier, TFrequencySerieUpdate>();
      return ProcessSerieFrequency(serie, frequency);
    }
    case WM_REFRESH_ASSET_FREQUENCY: {
      const auto& [id, frequency] = Message.Get<TAssetIdentifier, TFrequencySerieUpdate>();
      return ProcessAssetFrequency(id, frequency);
    }
    // Messages that are not listed are ignored.
    default: return;
  }
}

void TCalcDataLoader::ProcessTradeSignal() {
  // The store is keyed by asset, so the first trade speaks for the whole list. A trade may create
  // its asset, but without data: trades for such an asset are discarded as DataNotFound.
  const auto deliver = [this](const TSignals& trades) {
    const TCalcAsset* asset = GetAsset(trades.front().DataSerieID.AssetID, {.bCreateAsset = true});
    TCalcData* data = asset ? asset->CalcData() : nullptr;
    if (TTradeDataSerie* serie = data ? data->TradeDataSerie() : nullptr) {
      serie->AddQuotes(trades, true);
      return;
    }
    LogDiscarded("ProcessTradeSignal", !asset ? "AssetNotFound" : !data ? "DataNotFound" : "SerieNotFound", trades);
  };
  auto& store = m_lstPendingCotationSignal;
  // The limit is worked out once, before the drain begins. A failure is caught here and logged as
  // information, so ProcessMessage sees a normal return and still counts the time.
  Guarded([&] { DrainBatch(store, {.nItems = ListsPerMessage(store, c_nMostTradeLists)}, deliver); },
          [this](const std::string& error) {
            TExceptionObject::SilentException(this, "TCalcDataLoader.ProcessTradeSignal : " + error,
                                              TExceptionType::etInfo);
          });
}

void TCalcDataLoader::ProcessDataSerieSignal() {
  // m_QuoteTakes outlives the message, which is how the gap between two takes of one series holds
  // from one message to the next.
  DeliverMerged(m_dctPendingQuoteSignal, m_QuoteTakes, c_QuoteSeriesPass,
                [this](const TSignals& quotes) { DeliverQuotes(quotes); });
}

void TCalcDataLoader::DeliverQuotes(const TSignals& lstQuotes) {
  const TDataSerieIdentifier& serie = lstQuotes.front().DataSerieID;
  const TCalcAsset* asset = GetAsset(serie.AssetID, {.bCreateAsset = true});
  // Daily bars belong to the quote and need no calculation data, so this test comes before the one
  // for data. An intraday bar for an asset without data falls through and is logged as
  // SignalError.
  if (asset && serie.IsDailySerie()) return asset->Quote().AddQuotes(lstQuotes);
  if (asset && asset->CalcData()) return asset->CalcData()->AddQuotes(lstQuotes);
  LogDiscarded("ProcessDataSerieSignal", asset ? "SignalError" : "AssetNotFound", lstQuotes);
}

void TCalcDataLoader::ProcessBookUpdate() {
  auto& store = m_lstPendingBookSignal;
  DrainBatch(store, {.nItems = ListsPerMessage(store, c_nMostBookLists)}, [this](auto& updates) {
    // GetAsset is called without bCreateAsset, so a book update doesn't bring an asset into being.
    // With a null asset the updates are still forwarded.
    DeliverBookUpdates("ProcessBookUpdate", GetAsset(updates.front().AssetID), updates,
                       &TCustomAsset::AddOfferUpdateList, &TBaseDataLoader::AddBookMessage);
  });
}

void TCalcDataLoader::ProcessPriceBookUpdate() {
  auto& store = m_lstPendingPriceBookSignal;
  // Two bounds, and whichever is met first ends the pass: the number of lists, or 100
  // milliseconds.
  const TBatchLimits limits{.nItems = ListsPerMessage(store, c_nMostBookLists), .nNanos = c_nPriceBookSlice};
  DrainBatch(store, limits, [this](auto& updates) {
    DeliverBookUpdates("ProcessPriceBookUpdate", GetAsset(updates.front().AssetID), updates,
                       &TCustomAsset::AddPriceUpdateList, &TBaseDataLoader::AddPriceBookMessage);
  });
}

void TCalcDataLoader::ProcessTinyBook() {
  DrainBatch(m_lstPendingTinyBookSignal, {}, [this](TinyBookAggregatedData& book) {
    // The book is moved into the quote, so the log line below is reached with the book untouched,
    // when there is no asset.
    if (const TCalcAsset* asset = GetAsset(book.AssetID)) return asset->Quote().AddTinyBook(std::move(book));
    AppendLogCalc("TCalcDataLoader.ProcessTinyBook: [AssetNil] | {}", book.AssetID.ToString());
  });
}

void TCalcDataLoader::ProcessIcebergUpdate() {
  DrainBatch(m_lstPendingIcebergSignal, {}, [this](TIcebergOrder& order) {
    // The asset's book reads the order first, since the next line moves it away. The main loader
    // gets it even when no asset is held here.
    if (const TCalcAsset* asset = GetAsset(order.AssetID)) asset->OfferBook().NotifyIceberg(order);
    if (TBaseDataLoader* main = g_DataLoader) main->AddIcebergMessage(std::move(order));
  });
}

void TCalcDataLoader::ProcessIVRankUpdate() {
  DrainBatch(m_lstPendingIVRankSignal, {}, [this](TIVRankSignal& signal) {
    // The store's slot is asset, type and maturity day, so one asset can have several signals in a
    // single pass.
    if (const TCalcAsset* asset = GetAsset(signal.AssetID)) asset->Quote().AddIVRank(std::move(signal));
  });
}

void TCalcDataLoader::ProcessTunnelSignalUpdate() {
  DrainBatch(m_lstPendingTunnelSignal, {}, [this](const TTunnelSignal& tunnel) {
    const TStopwatch pass;
    const TCalcAsset* asset = GetAsset(tunnel.AssetID);
    if (!asset) return;
    asset->Quote().AddTunnelSignal(tunnel);
    LogIfSlow(pass, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.ProcessTunnelSignalUpdate ({}:{}) : ", asset->Ticker(),
                         BolsaToStr(asset->Bolsa()));
    });
  });
}

void TCalcDataLoader::ProcessLastClose() {
  // A queue and not a keyed store, so closes of one asset are not merged. At 100 a message, 250
  // waiting records take three messages.
  DrainBatch(m_mhLastClose, c_RecordsPerMessage, [this](const AssetCloseRec& close) {
    if (const TCalcAsset* asset = GetAsset(close.AssetID)) asset->Quote().AddLastClose(close);
  });
}

void TCalcDataLoader::ProcessTickerState() {
  DrainBatch(m_mhTickerState, c_RecordsPerMessage, [this](const TickState& state) {
    if (const TCalcAsset* asset = GetAsset(state.AssetID)) asset->Quote().AddAssetState(state);
  });
}

void TCalcDataLoader::ProcessTheoreticalPrice(TheoreticalPrice Theoretical) {
  // Unlike a ticker state or a last close, a theoretical price may create its asset. The result is
  // still null for a replay asset that isn't held and for a malformed identifier.
  const TCalcAsset* asset = GetAsset(Theoretical.AssetID, {.bCreateAsset = true});
  if (asset) asset->Quote().AddTheoreticalInfo(std::move(Theoretical));
}

// The three places are told independently, so the mark reaches the ticker store and the main
// loader even when no asset is held. Whether the server said so matters to the ticker store alone.
void TCalcDataLoader::ProcessInvalidateAsset(const TAssetIdentifier& AssetID, bool bFromServer) {
  if (TCalcAsset* asset = GetAsset(AssetID)) asset->SetIsValid(false);
  if (m_TickerInfoManager) m_TickerInfoManager->SetIsInvalid(true, AssetID, bFromServer);
  if (TBaseDataLoader* main = g_DataLoader) main->SetAssetInvalid(AssetID);
}

void TCalcDataLoader::ProcessAssetFrequency(const TAssetIdentifier& AssetID, TFrequencySerieUpdate fsuFrequency) {
  if (TCalcAsset* asset = GetAsset(AssetID)) asset->UpdateMainFrequency(fsuFrequency);
}

// One frame per message, so that live data is not held up by a long answer. Answers never interleave.
void TCalcDataLoader::HandleDataSerieHistory() {
  // An answer begun earlier comes before the queue, and the exchange empties its slot. Its cursor
  // travels with it in Request.nProgress, so the next frame starts where the last one ended.
  auto answer = m_UnfinishedHistory ? std::exchange(m_UnfinishedHistory, std::nullopt) : m_lstPendingHistory.Get();
  if (!answer) return;
  // Created once an answer has been taken, and acts on each way out from here, a throw included,
  // so the answers still queued get their wake-up.
  const TResendOnExit resend(m_lstPendingHistory);
  IConnectorSender* sender = g_ConnectorSender;
  if (!sender) return TakeHistory(std::move(*answer));
  if (!ForwardHistory(*sender, answer->Request, answer->DataSerie.get())) return;
  // Put back until the next message: an answer of 250 items in frames of 100 takes three messages,
  // and those behind it wait for all three.
  m_UnfinishedHistory = std::move(answer);
  // The wake-up for the answers behind it serves this one too.
  if (m_lstPendingHistory.Count() == 0) SafePostMessage(Handle(), WM_DATA_SERIE_HISTORY);
}

// Without the connector thread an answer can only go to the asset's own series.
void TCalcDataLoader::TakeHistory(DataSerieHistorySignal Answer) {
  // A reference into Answer.Request, which stays valid below when the separate DataSerie member is
  // moved out.
  const TDataSerieIdentifier& serie = Answer.Request.DataSerieID;
  if (TCalcData* data = DataOf(serie.AssetID)) {
    return data->AddDataSerieHistory(serie, std::move(Answer.DataSerie), Answer.Request);
  }
  LogCalcPerformance("TCalcData.HandleDataSerieHistory : Asset not found to add history");
}

void TCalcDataLoader::ProcessQuoteSerieProgress() {
  // Progress for an asset that isn't held, or has no data, is dropped without a log line.
  DrainBatch(m_lstPendingQuoteSerieProgress, c_RecordsPerMessage, [this](const QuoteSerieProgressRec& progress) {
    const TStopwatch pass;
    if (TCalcData* data = DataOf(progress.DataSerieID.AssetID)) {
      data->AddQuoteSerieProgress(progress.DataSerieID, progress.nProgress);
    }
    LogIfSlow(pass, c_nSlowItem,
              [&] { return "TDataLoader.ProcessQuoteSerieProgress " + progress.DataSerieID.ToString(); });
  });
}

void TCalcDataLoader::ProcessChecksumSignal() {
  DrainBatch(m_lstPendingChecksum, c_ChecksumsPerMessage, [this](ChecksumResult& result) {
    if (!result.PageSeries) return;
    TCalcData* data = DataOf(result.DataSerieID.AssetID);
    // There must be one date for each page series, as both lists are handed on together. A set of
    // 5 series with 4 dates is refused whole rather than cut to the shorter length.
    if (data && !result.PageSeries->empty() && result.PageSeries->size() == result.lstDates.size()) {
      return data->AddSerieChecksum(result.DataSerieID, std::move(*result.PageSeries), std::move(result.lstDates));
    }
    AppendLogError(
        "TCalcDataLoader.ProcessChecksumSignal: {} | Inconsistent sizes: [PageDataSerie] {} <> {} [ListQuoteID]",
        result.DataSerieID.ToString(), result.PageSeries->size(), result.lstDates.size());
  });
}

void TCalcDataLoader::ProcessOutdatedChecksum() {
  // The limit is the count at the start, so series reported while this pass runs, even by
  // RequestChecksum itself, wait for a later message and can't keep this one going.
  DrainBatch(m_mhOutdatedChecksum, {.nItems = m_mhOutdatedChecksum.Count()}, [this](const TDataSerieIdentifier& serie) {
    TCalcData* data = DataOf(serie.AssetID);
    if (data) data->RequestChecksum(serie);
    AppendLogCalc("TCalcDataLoader.ProcessOutdatedChecksum: {} | HasAssetData={}", serie.ToString(),
                  BoolToLogText(data != nullptr));
  });
}

void TCalcDataLoader::ProcessSerieFrequency(const TDataSerieIdentifier& DataSerieID,
                                            TFrequencySerieUpdate fsuFrequency) {
  TCalcAsset* asset = GetAsset(DataSerieID.AssetID);
  TCalcData* data = asset ? asset->CalcData() : nullptr;
  if (!data) return;
  // The series takes the new frequency before the indicators hear of it. They are told even when
  // the series isn't found, because they are notified by its identifier.
  if (TCustomDataSerie* serie = data->FindDataSerie(DataSerieID, 0, 0)) serie->UpdateMainFrequency(fsuFrequency);
  if (TCalcIndicatorManager* indicators = asset->IndicatorManager()) {
    indicators->NotifyFrequencyChanged(DataSerieID, fsuFrequency);
  }
}

// Null stands for two cases, an asset that isn't held and one without data; callers that must tell
// them apart use GetAsset. It creates nothing, though GetAsset may move an asset filed under the
// blank exchange to this key.
TCalcData* TCalcDataLoader::DataOf(const TAssetIdentifier& AssetID) {
  const TCalcAsset* asset = GetAsset(AssetID);
  return asset ? asset->CalcData() : nullptr;
}

}  // namespace velmar
