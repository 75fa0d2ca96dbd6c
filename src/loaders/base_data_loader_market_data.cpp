// Quotes, books and asset notices on their way from the calculation thread: each producer, followed by its handler.
#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "assets/ticker_info_manager.h"
#include "core/guarded.h"
#include "core/number_utils.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "loaders/loader_batches.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/market/indicator_results.h"
#include "model/ports/connector_callbacks.h"
#include "model/ports/data_manager.h"
#include "model/ports/replay_manager.h"
#include "platform/message_loop.h"
#include "series/adjust_manager.h"

namespace velmar {
namespace {

// Small enough that the connector thread's other messages, and with them the host's callbacks, keep flowing.
constexpr TBatchLimits c_QuoteBatch{.nItems = 200, .nNanos = 200 * NanosPerMilli};
constexpr TBatchLimits c_TinyBookBatch{.nItems = 100, .nNanos = 100 * NanosPerMilli};
constexpr TBatchLimits c_LastCloseBatch{.nItems = 100};
constexpr TBatchLimits c_NoticeBatch{.nItems = 50, .nPause = 100};
constexpr TBatchLimits c_CreationBatch{.nItems = 30};
constexpr std::size_t c_nMostBookBatches = 10;
constexpr std::uint32_t c_nDataManagerRetry = 100;

// Runs `apply(TAsset&)` if the loader holds the asset.
template <class Apply>
void ApplyTimed(TBaseDataLoader& loader, std::string_view handler, const TAssetIdentifier& AssetID, Apply&& apply) {
  // The clock starts before the lookup, so a slow GetAsset counts towards the item's time as well.
  const TStopwatch watch;
  TAsset* asset = loader.GetAsset(AssetID);
  if (!asset) return;
  apply(*asset);
  LogIfSlow(watch, c_nSlowItem,
            [&] { return fmt::format("TBaseDataLoader.{} ({}) : ", handler, TickerAndExchange(AssetID)); });
}

// Merges side by side: a side missing from the newer message keeps its waiting price and quantity.
// With a waiting buy of 300 at 10.00, a newer message that has just a sell of 500 at 10.02 leaves
// one record with both sides.
void MergeTinyBook(TinyBookAggregatedData& waiting, const TinyBookAggregatedData& newer) {
  if (newer.bHasBuy) {
    waiting.dBuyPrice = newer.dBuyPrice;
    waiting.nBuyQtd = newer.nBuyQtd;
    waiting.bHasBuy = true;
  }
  if (newer.bHasSell) {
    waiting.dSellPrice = newer.dSellPrice;
    waiting.nSellQtd = newer.nSellQtd;
    waiting.bHasSell = true;
  }
  // Sticky: once one merged message has set it, it stays set until the record is taken.
  waiting.bPriceBook |= newer.bPriceBook;
}

constexpr auto IsFullBook = [](const auto& update) { return update.Action == TActionType::atFullBook; };

template <class Update>
void AppendUpdates(std::vector<Update>& waiting, std::vector<Update>& newer) {
  std::ranges::move(newer, std::back_inserter(waiting));
}

}  // namespace

// The day's quote follows each trade, which the connector has had already: it rides with the connector's next
// wake-up, the next trade's most often, where that comes soon, rather than waking it a second time for each trade.
void TBaseDataLoader::AddQuoteSignal(FullQuoteAssetSignal Quote) {
  const TPostsRideWithNextWakeUp ride;
  m_lstPendingQuotes.Send(Quote.AssetID, std::move(Quote), [](auto& waiting, auto& newer) {
    // A tracked quote that is overtaken while waiting passes its stamps on, so the delay is
    // measured from the older one. If A waits with tracking on and B replaces it, B's values are
    // delivered with A's stamps. This has to come before the move, which overwrites the waiting
    // quote.
    if (waiting.TimeStamp.bTracking) newer.TimeStamp = waiting.TimeStamp;
    waiting = std::move(newer);
  });
}

void TBaseDataLoader::HandleQuoteSignal() {
  ++m_nProcessedSignal;
  const TStopwatch run;
  const std::size_t pending = m_lstPendingQuotes.Count();
  const TBatchLimits limits{
      .nItems = BatchSizeFor(pending, c_QuoteBatch.nItems), .nNanos = c_QuoteBatch.nNanos, .bWhileDraining = true};

  TStopwatch item;
  const std::size_t handled = DrainBatch(m_lstPendingQuotes, limits, [&](FullQuoteAssetSignal& quote) {
    // The item clock was restarted at the end of the previous quote, so what it shows here is the
    // time spent getting this one out of the store.
    const std::int64_t acquire = item.ElapsedNanos();
    // Must be set before ApplyQuote: TraceQuote measures its last stage from this stamp to its own
    // call, which covers applying the quote.
    quote.TimeStamp.nTimeStampMainArrive = GetNanoTickCount();
    ApplyQuote(quote);
    LogIfSlow(item, c_nSlowItem - 1, [&] {  // quotes and closes count 30 ms itself as slow
      return fmt::format("TBaseDataLoader.HandleQuoteSignal ({}) : Acquire={}", quote.AssetID.ToString(),
                         MicrosecondsToLogText(acquire));
    });
    if (quote.TimeStamp.bTracking) TraceQuote(quote.TimeStamp);
    item.Restart();
  });

  if (const std::int64_t elapsed = run.ElapsedNanos(); handled == c_QuoteBatch.nItems || elapsed >= limits.nNanos) {
    AppendLogPerformance(fmt::format("TBaseDataLoader.HandleQuoteSignal: Loop={} MaxLoop={} PendingList= {}", handled,
                                     limits.nItems, pending),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TBaseDataLoader::ApplyQuote(const FullQuoteAssetSignal& quote) {
  TAsset* asset = GetAsset(quote.AssetID);
  if (!asset) return;
  // Read before AddQuote, so nothing that call sets off can change whether this quote moves the
  // replay.
  const bool isReplay = asset->Replay();
  asset->Quote().AddQuote(quote);
  if (IReplayManager* replay = g_ReplayManager; replay && isReplay) {
    replay->NewReplaySignal(quote.dtDate, /*bIsRollBack=*/false);
  }
}

// Adds one quote's way through five stages, each measured from its own stamp to the next. A sum
// bears the name of the stamp its stage starts at: nCalcArrive is the time between arriving at and
// leaving the calculation, nCalcSent the trip from there to the main side.
void TBaseDataLoader::TraceQuote(const QuoteTimeStampTrack& stamps) {
  // Each stage is cut to whole milliseconds before it is added, so 1.9 ms counts as 1 and many
  // stages of 0.9 ms still sum to 0.
  const auto millis = [](std::int64_t from, std::int64_t to) { return (to - from) / NanosPerMilli; };
  TQuoteTrace& sum = m_TimeStampQuote;
  sum.nZephelArrive += millis(stamps.nTimeStampZephelArrive, stamps.nTimeStampZephelSent);
  sum.nZephelSent += millis(stamps.nTimeStampZephelSent, stamps.nTimeStampCalcArrive);
  sum.nCalcArrive += millis(stamps.nTimeStampCalcArrive, stamps.nTimeStampCalcSent);
  sum.nCalcSent += millis(stamps.nTimeStampCalcSent, stamps.nTimeStampMainArrive);
  sum.nMainArrive += millis(stamps.nTimeStampMainArrive, GetNanoTickCount());
  // Reporting needs at least 21 traced quotes and more than 120 seconds since the last log. The
  // increment sits in the first operand, so it runs for each traced quote whatever the clock says;
  // until both conditions hold, the sums go on growing.
  if (++sum.nCount <= 20 || m_SinceTraceLog.ElapsedNanos() <= 120 * NanosPerSecond) return;

  const auto average = [&](std::int64_t total) { return total / sum.nCount; };
  // Tested just when a log is due. The statistics cover the quotes since the previous log and not
  // the whole ten minutes, because the sums are cleared after each log.
  if (m_SinceTraceStatistic.ElapsedNanos() > 600 * NanosPerSecond) {
    const auto text = [&](std::int64_t total) { return std::to_string(average(total)); };
    SendStatistic(TVelmarStatisticType::stProcessingDelay, text(sum.nZephelArrive), text(sum.nCalcArrive),
                  text(sum.nMainArrive));
    SendStatistic(TVelmarStatisticType::stSendDelay, text(sum.nZephelSent), text(sum.nCalcSent));
    m_SinceTraceStatistic.Restart();
  }
  LogStructured(
      "TTBaseDataLoader.HandleQuoteSignal: AvgSignal Total=%d ZephelArrive=%d ZephelSent=%d CalcArrive=%d CalcSent=%d "
      "MainArrive=%d (ms)",
      {sum.nCount, average(sum.nZephelArrive), average(sum.nZephelSent), average(sum.nCalcArrive),
       average(sum.nCalcSent), average(sum.nMainArrive)});
  m_SinceTraceLog.Restart();
  sum = {};
}

void TBaseDataLoader::AddTinyBookMessageSafe(TinyBookAggregatedData TinyBookAgg) {
  ++m_nProcessedSignal;
  m_dctPendingTinyBook.Send(TinyBookAgg.AssetID, std::move(TinyBookAgg), MergeTinyBook);
}

void TBaseDataLoader::ProcessTinyBook() {
  DrainBatch(m_dctPendingTinyBook, c_TinyBookBatch, [this](const TinyBookAggregatedData& book) {
    ApplyTimed(*this, "ProcessTinyBook", book.AssetID, [&](TAsset& asset) { asset.Quote().AddTinyBook(book); });
  });
}

// The first update's asset becomes the key for the whole list, so a list must not mix assets.
// Empty lists are turned away because front() needs an element here, in the merge and again in the
// handler.
void TBaseDataLoader::AddBookMessage(std::vector<BookOfferUpdateSignal> lstUpdate) {
  if (lstUpdate.empty()) return;
  const TAssetIdentifier AssetID = lstUpdate.front().AssetID;
  bool replaced = false;
  // Just the first update is checked for a full book. With 40 updates waiting, a newer list of a
  // full book and 3 changes leaves those 4; a newer list of 3 plain changes leaves 43.
  m_lstPendingBookSignal.Send(AssetID, std::move(lstUpdate), [&](auto& waiting, auto& newer) {
    replaced = IsFullBook(newer.front());
    replaced ? waiting.swap(newer) : AppendUpdates(waiting, newer);
  });
  if (replaced) AppendLogError("TBaseDataLoader.AddBookMessage Clear List: {}", AssetID.ToString());
}

void TBaseDataLoader::HandleBookUpdateMessage() {
  ++m_nProcessedSignal;
  // Shared by the whole run: one late update is reported, however many assets or batches are late.
  bool delayLogged = false;
  const TBatchLimits limits{BatchSizeFor(m_lstPendingBookSignal.Count(), c_nMostBookBatches)};
  DrainBatch(m_lstPendingBookSignal, limits, [&](const std::vector<BookOfferUpdateSignal>& batch) {
    const TStopwatch watch;
    const TAssetIdentifier& AssetID = batch.front().AssetID;
    // An asset that is not held loses its book changes, but its updates still go through the delay
    // check and the replay clock below.
    if (TAsset* asset = GetAsset(AssetID)) asset->AddOfferUpdateList(batch);

    IReplayManager* replay = m_ExchangeManager.IsReplay(AssetID) ? g_ReplayManager.load() : nullptr;
    const std::int64_t now = GetNanoTickCount();
    for (const BookOfferUpdateSignal& update : batch) {
      // Despite its name, nDelay is a tick count in nanoseconds and not a duration. The exchange
      // runs just for an update over a second old, so one that is on time does not use up the
      // single report.
      if (const std::int64_t delay = now - update.nDelay; delay > NanosPerSecond && !std::exchange(delayLogged, true)) {
        AppendLogPerformance("DelayBetweenThreads Main Book : " + AssetID.ToString(), PerformanceLogType::pltThreads,
                             delay);
      }
      if (!replay || !update.bHasDate) continue;
      GuardedSilent("TBaseDataLoader.HandleBookUpdateMessage Error=",
                    [&] { replay->UpdateCurrentClock(update.dtDate); });
    }
    LogIfSlow(watch, 100 * NanosPerMilli,
              [&] { return fmt::format("TBaseDataLoader.HandleBookUpdateMessage: {} : ", AssetID.ToString()); });
  });
}

void TBaseDataLoader::AddPriceBookMessage(std::vector<BookPriceDepthUpdateSignal> lstUpdate) {
  if (lstUpdate.empty()) return;
  const TAssetIdentifier AssetID = lstUpdate.front().AssetID;
  int fullBooks = 0;
  // Here a full book may stand anywhere in the list, and it discards what waited as well as the
  // updates before it in the same list. Waiting a, b and newer c, full, d end as full, d. Each
  // clear is followed by a push, so the stored list is never left empty and the handler may call
  // front().
  m_lstPendingPriceBookSignal.Send(AssetID, std::move(lstUpdate), [&](auto& waiting, auto& newer) {
    for (BookPriceDepthUpdateSignal& update : newer) {
      if (IsFullBook(update)) {
        waiting.clear();
        ++fullBooks;
      }
      waiting.push_back(std::move(update));
    }
  });
  while (fullBooks-- > 0) AppendLogError("TBaseDataLoader.AddPriceBookMessage Clear List: {}", AssetID.ToString());
}

void TBaseDataLoader::HandlePriceBookUpdateMessage() {
  ++m_nProcessedSignal;
  const TBatchLimits limits{BatchSizeFor(m_lstPendingPriceBookSignal.Count(), c_nMostBookBatches)};
  DrainBatch(m_lstPendingPriceBookSignal, limits, [this](const std::vector<BookPriceDepthUpdateSignal>& batch) {
    const TStopwatch watch;
    const TAssetIdentifier& AssetID = batch.front().AssetID;
    // The asset takes the list as a whole, while the host below gets one call for each update,
    // even if the loader does not hold the asset.
    if (TAsset* asset = GetAsset(AssetID)) asset->AddPriceUpdateList(batch);
    if (IPriceBookCallbacks* host = g_PriceBookCallbacks) {
      for (const BookPriceDepthUpdateSignal& update : batch) host->DoPriceBookLegacy(update);
    }
    LogIfSlow(watch, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.HandlePriceBookUpdateMessage: {} : {}", AssetID.ToString(), batch.size());
    });
  });
}

void TBaseDataLoader::AddIcebergMessage(TIcebergOrder a_Signal) { m_lstPendingIcebergSignal.Send(std::move(a_Signal)); }

void TBaseDataLoader::ProcessIcebergUpdate() {
  DrainBatch(m_lstPendingIcebergSignal, {}, [this](const TIcebergOrder& order) {
    ApplyTimed(*this, "ProcessIcebergUpdate", order.AssetID,
               [&](TAsset& asset) { asset.OfferBook().NotifyIceberg(order); });
  });
}

void TBaseDataLoader::AddAssetCloseSignalSafe(FullLastCloseAssetSignal AssetClose) {
  m_mhAssetLastClose.Send(std::move(AssetClose));
}

void TBaseDataLoader::ProcessAssetLastClose() {
  DrainBatch(m_mhAssetLastClose, c_LastCloseBatch, [this](const FullLastCloseAssetSignal& closes) {
    const TStopwatch watch;
    if (TAsset* asset = GetAsset(closes.AssetID)) asset->Quote().AddLastClose(closes);
    LogIfSlow(watch, c_nSlowItem - 1,
              [&] { return "TBaseDataLoader.ProcessAssetLastClose: " + closes.AssetID.ToString(); });
  });
}

void TBaseDataLoader::AddTheoreticalPrice(TheoreticalPrice a_Theoretical) {
  m_dicPendingTheoreticalPrice.Send(a_Theoretical.AssetID, std::move(a_Theoretical));
}

void TBaseDataLoader::ProcessTheoreticalPrice() {
  DrainBatch(m_dicPendingTheoreticalPrice, {}, [this](const TheoreticalPrice& price) {
    ApplyTimed(*this, "ProcessTheoreticalPrice", price.AssetID,
               [&](TAsset& asset) { asset.Quote().AddTheoreticalInfo(price); });
  });
}

void TBaseDataLoader::AddIVRankMessageSafe(TIVRankSignal Signal) {
  // The maturity comes from the wire and may be no number.
  int overflow = 0;
  // Signals of one asset and type share a slot when their maturities agree after truncation:
  // 45000.25 and 45000.75 both give 45000. The overflow count is an output the call requires and
  // is not read here.
  const TAssetItemKey key{Signal.AssetID, Ord(Signal.stType),
                          DoubleToInt64Saturated(overflow, std::trunc(Signal.dtMaturity))};
  // Just the value is taken over; the waiting signal keeps its own maturity, fraction included.
  m_lstPendingIVRankSignal.Send(key, std::move(Signal),
                                [](auto& waiting, auto& newer) { waiting.dValue = newer.dValue; });
}

void TBaseDataLoader::ProcessIVRankUpdate() {
  DrainBatch(m_lstPendingIVRankSignal, {}, [this](const TIVRankSignal& signal) {
    ApplyTimed(*this, "ProcessIVRankUpdate", signal.AssetID, [&](TAsset& asset) { asset.Quote().AddIVRank(signal); });
  });
}

void TBaseDataLoader::SetAssetInvalid(const TAssetIdentifier& AssetId) { m_mhAssetInvalid.Send(AssetId); }

void TBaseDataLoader::ProcessAssetInvalid() {
  DrainBatch(m_mhAssetInvalid, c_NoticeBatch, [this](const TAssetIdentifier& AssetID) {
    Guarded(
        [&] {
          if (TAsset* asset = GetAsset(AssetID)) asset->SetIsValid(false);
          // Runs for assets the loader does not hold too, so the ticker information is marked
          // either way. If SetIsValid throws, this is skipped.
          m_TickerInfoManager->SetIsInvalid(true, AssetID, /*a_bFromServer=*/false);
        },
        [&](const std::string&) { AppendLogError("TBaseDataLoader.ProcessAssetInvalid : {}", AssetID.ToString()); });
  });
}

void TBaseDataLoader::AddAssetSSRInfo(const std::string& a_strAssetID, TRegSHOAction a_rsaSSR) {
  m_mhAssetSSRInfo.Send({TAssetIdentifier::FromString(a_strAssetID), a_rsaSSR});
}

void TBaseDataLoader::ProcessAssetSSRInfo() {
  DrainBatch(m_mhAssetSSRInfo, c_NoticeBatch, [this](const TAssetSSRInfo& info) {
    if (TAsset* asset = GetAsset(info.AssetID)) asset->SetSSRInfo(info.rsaSSR);
    m_TickerInfoManager->SetSSRInfo(info.AssetID, info.rsaSSR);
  });
}

void TBaseDataLoader::ProcessCreateAsset() {
  IDataManager* data = g_DataManager;
  if (!data) {
    // Nothing is drained without a data manager, so the requests stay in the store for a later
    // attempt.
    m_mhCreateAsset.Resend(c_nDataManagerRetry);
    return;
  }
  DrainBatch(m_mhCreateAsset, c_CreationBatch, [&](const TCreateNewCalcAssetRequest& request) {
    TAsset* asset = FindHeldAsset(request.AssetID);
    if (!asset) return;
    // Must come before AddAsset, which is handed the frequency set here.
    asset->SetFrequency(asset->GetDesiredFrequency());
    data->AddAsset(request.AssetID, asset->Frequency(), request.bCreateData, asset->ManualTinyBookSubs());
  });
}

void TBaseDataLoader::AddAdjustFullSafe(const TAssetIdentifier& AssetID, std::vector<TAdjustmentRec> lstResult,
                                        std::vector<TAdjustMultiplier> lstAdjustMultipliers) {
  // Message.Take in ProcessAssetAdjust names these two types in this order; change both places
  // together.
  SafePostMessage(Handle(), WM_ASSET_ADJUST, AdjustMessageResultRec{std::move(lstResult), AssetID},
                  std::move(lstAdjustMultipliers));
}

void TBaseDataLoader::ProcessAssetAdjust(TMessage& Message) {
  const TStopwatch watch;
  auto [result, multipliers] = Message.Take<AdjustMessageResultRec, std::vector<TAdjustMultiplier>>();
  // Counted now because the list is moved away before the log line is written.
  const std::size_t count = result.lstAdjusts.size();
  TAdjustAsset* adjusts = g_AdjustManager ? g_AdjustManager->GetAdjustAsset(result.AssetID) : nullptr;
  const bool added = adjusts != nullptr;
  if (added) {
    adjusts->AddAdjustList(std::move(result.lstAdjusts), std::move(multipliers));
    g_AdjustManager->NotifyAdjustHistory(result.AssetID);
  }
  AppendLogPerformance(fmt::format("TBaseDataLoader.ProcessAssetAdjust [{}] : Added={} Count={}",
                                   result.AssetID.ToString(), BoolToLogText(added), count),
                       PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

void TBaseDataLoader::AddNewAlarm(AlarmResultRec Alarm) {
  const TStopwatch watch;
  const TAssetItemKey key{Alarm.AssetID, Alarm.nIndicatorID, Alarm.nTriggerId};
  // A newer alarm of the same indicator and trigger replaces the waiting one but inherits its
  // sound. If the first asks for a sound and the second does not, one alarm is left, with the
  // second's values and bSound set.
  m_lstPendingAlarm.Send(key, std::make_unique<AlarmResultRec>(std::move(Alarm)), [](auto& waiting, auto& newer) {
    newer->bSound |= waiting->bSound;
    waiting.swap(newer);
  });
  LogIfSlow(watch, c_nSlowItem,
            [&] { return fmt::format("TBaseDataLoader.AddNewAlarm ({}) : Full : ", TickerAndExchange(key.AssetID)); });
}

}  // namespace velmar
