// What other threads ask of the calculation thread: series, assets, continued calculations and the adjustment view.
#include <fmt/format.h>

#include <algorithm>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/pending_store.h"
#include "core/registry_config.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/calc_data_loader.h"
#include "loaders/calc_ticker_info_manager.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/ports/market_data_feed.h"

namespace velmar {
namespace {

// Upper limit of queue entries that HandleAddAsset and HandleSubscribeTinyBook take per message.
// Skipped entries, such as replay assets, count too.
constexpr int c_nAssetsPerMessage = 50;

// Compared before each job in HandleContinueSerie, not during one, so a long job overruns the
// slice by its own length.
constexpr std::int64_t c_nContinueSlice = 300 * NanosPerMilli;
constexpr std::int64_t c_nLongestContinueDelay = 200;  // milliseconds
// With work in both queues the turns go plain, plain, plain, optimizer, which gives the optimizers
// the fourth turn that AddContinueSerie promises.
constexpr int c_nPlainJobsInARow = 3;

// Trade and price action series ask for up to 102,400 entries within one session; other series ask
// for 10,000 bars and set no range.
constexpr std::int32_t c_nRebuildTrades = 102'400;
constexpr std::int32_t c_nRebuildBars = 10'000;
constexpr std::uint32_t c_nRebuildPriority = 10;

constexpr std::int64_t c_nSlowViewChange = 500 * NanosPerMilli;

void RequestFromServer(const DataSerieRequest& request) { Deref(g_MarketDataFeed.load()).RequestQuoteSerie(request); }

}  // namespace

void TCalcDaemon::CreateSerieLocally(const TDataSerieIdentifier& a_DataSerieID) {
  Post(WM_CREATE_SERIE_LOCALLY, a_DataSerieID);
}

// One record per message, so that other messages run in between.
void TCalcDaemon::HandleRequestSerie() {
  // Declared before the record is taken, so its destructor runs after serving has ended, and on
  // the early return as well.
  const TResendOnExit resend(m_SerieRequests);
  auto rec = m_SerieRequests.Get();
  if (!rec) return;
  Guarded([&] { ServeRequest(*rec); },
          [&](const std::string& error) {
            // The record is still alive here, but a failure after ServeIndicatorRequest has moved
            // the parameters out finds its parameter list empty.
            WriteCorruptTicker(rec->DataSerieID.AssetID.ToString());
            const std::string name = StrategyCalculatorName(*rec);
            TExceptionObject::SilentException(
                this, fmt::format("TCalcDaemon.HandleRequestSerie: {}{} Error={}", RequestSerieRecToStr(*rec),
                                  name.empty() ? "" : fmt::format(" | Name=\"{}\"", name), error));
          });
}

namespace {

// Decides whose names go into the log lines. It covers more types than isProgram in ServeRequest,
// which takes just language indicators and robots.
bool IsStrategyLanguage(IndicatorType itType) {
  using enum IndicatorType;
  return IsOneOf(itType, itLanguageIndicator, itColorStrategy, itTradeStrategy, itSelectStrategy, itAlarmStrategy,
                 itLanguageRobot, itTextStrategy, itLanguageStudyStrategy);
}

}  // namespace

// The strategy calculator that serves the record's requester, for the error line; else nothing.
std::string TCalcDaemon::StrategyCalculatorName(const RequestSerieRec& Rec) const {
  if (Rec.ReqType != TRequestSerieType::rstIndicator || !IsStrategyLanguage(Rec.itpIndicator)) return {};
  // The request may have failed before the asset, its indicator manager or the calculator existed,
  // so each step allows for null and the error line then goes without a name.
  const TCalcAsset* asset = m_AssetManager->GetAsset(Rec.DataSerieID.AssetID);
  const TCalcIndicatorManager* indicators = asset ? asset->IndicatorManager() : nullptr;
  const TCalcIndicatorData* indicator = indicators ? indicators->FindIndicator(Rec.nID) : nullptr;
  return indicator ? indicator->Name() : std::string();
}

void TCalcDaemon::ServeRequest(RequestSerieRec& Rec) {
  // Language indicators and robots are the two types that ask for the asset without manual tiny
  // book subscription. For other requests that subscription is left to be ended later, through
  // HandleSubscribeTinyBook.
  const bool isProgram = IsOneOf(Rec.itpIndicator, IndicatorType::itLanguageIndicator, IndicatorType::itLanguageRobot);
  TCalcAsset* asset = m_AssetManager->GetAsset(
      Rec.DataSerieID.AssetID, {.bCreateAsset = true, .bCreateData = true, .bManualTinyBookSubs = !isProgram});
  if (!asset) return;

  const TStopwatch watch;
  // Formatted before serving, while the record is still whole: ServeIndicatorRequest empties its
  // parameter list. The start and end lines share this text.
  const std::string text = RequestSerieRecToStr(Rec);
  if (Rec.bRequest) AppendLogCalc("TCalcDaemon.HandleRequestSerie: Start {}", text);
  std::string name;
  // Quote requests go to the asset's data, all other types to its indicator manager. If the one
  // needed is null, nothing is served, yet the closing log line is still written.
  if (Rec.ReqType == TRequestSerieType::rstQuote) {
    if (TCalcData* data = asset->CalcData()) {
      if (Rec.bRequest) {
        data->RequestQuoteSerie(Rec.DataSerieID, Rec.qidStart, Rec.qidEnd, Rec.nTimeStamp, Rec.nPriority,
                                Rec.fsuFrequency);
      } else {
        // A cancellation carries no range: the series and the time stamp of the request are what
        // identify it.
        data->UnRequestQuoteSerie(Rec.DataSerieID, Rec.nTimeStamp);
      }
    }
  } else if (TCalcIndicatorManager* indicators = asset->IndicatorManager()) {
    name = ServeIndicatorRequest(*indicators, Rec);
  }
  LogCalcPerformance(fmt::format("TCalcDaemon.HandleRequestSerie: {}{}{} |", Rec.bRequest ? "End   " : "", text,
                                 name.empty() ? "" : fmt::format(" | Name=\"{}\"", name)),
                     watch.ElapsedNanos());
}

// The name of a strategy-language calculator that a request returned, for the log; else nothing.
std::string TCalcDaemon::ServeIndicatorRequest(TCalcIndicatorManager& Indicators, RequestSerieRec& Rec) {
  if (Rec.ReqType == TRequestSerieType::rstAdjustment) {
    Rec.bRequest ? Indicators.RequestAdjustmentData() : Indicators.UnRequestAdjustmentData();
    return {};
  }
  if (Rec.ReqType != TRequestSerieType::rstIndicator) return {};
  if (!Rec.bRequest) {
    Indicators.UnrequestIndicatorDataSerie(Rec.nID);
    return {};
  }
  const TDataSerieIdentifier& serie = Rec.DataSerieID;
  // The exchange hands the parameters over and leaves an empty list in the record. The indexer is
  // passed as a pointer into the record, which lives only until HandleRequestSerie returns.
  const TCalcIndicatorData* indicator = Indicators.RequestIndicatorDataSerie(
      Rec.nID, serie.Level, serie.Offset, serie.Factor, Rec.itpIndicator, std::exchange(Rec.lstParam, {}),
      Rec.AssetIndexer ? &*Rec.AssetIndexer : nullptr);
  return indicator && IsStrategyLanguage(Rec.itpIndicator) ? indicator->Name() : std::string();
}

void TCalcDaemon::StartDataRequest(BrivantoServiceType nstService, TServerExchanges arExchanges, bool bFromDaily) {
  // The exchange list is moved into the message, so the log line below must not use arExchanges
  // any more.
  Post(WM_START_DATA_REQUEST, TDataRequest{nstService, std::move(arExchanges), bFromDaily});
  LogCalcPerformance(
      fmt::format("TCalcDaemon.StartDataRequest: {} FromDaily: {}", ServerTypeToStr(nstService), bFromDaily ? -1 : 0));
}

void TCalcDaemon::HandleStartDataRequest(const TDataRequest& Request) {
  // Marked before anything is sent: from here on RequestQuoteSerieFromServer sends requests for
  // these exchanges directly, including any that the managers started below may make. An empty
  // list marks every exchange of the login.
  for (const TServerExchangeRec& exchange : Request.arExchanges.empty() ? m_arExchanges : Request.arExchanges) {
    SetInitialized(true, exchange);
  }
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->StartDataRequest(Request.nstService, Request.arExchanges);

  LogCalcPerformance(fmt::format("TCalcDaemon.HandleStartDataRequest Queue: {}", m_lstPendingRequests.size()));
  // Runs from the newest request to the oldest. With A, B, C waiting, C is sent and erased, erase
  // returns the end, and the decrement in the condition then reaches B. Requests for exchanges not
  // served yet stay in their order. Each one is erased right after it is sent, so a failure
  // further on does not send it twice.
  for (auto pending = m_lstPendingRequests.end(); pending != m_lstPendingRequests.begin();) {
    if (!IsServedBy(Request.arExchanges, (--pending)->DataSerieID.AssetID.nBolsa)) continue;
    RequestFromServer(*pending);
    AppendLogVelmar("TCalcDaemon.HandleStartDataRequest Request: {}", DataSerieRangeToStr(*pending));
    pending = m_lstPendingRequests.erase(pending);
  }

  const bool isReplay = Request.nstService == BrivantoServiceType::nstZephelReplay;
  if (m_AdjustManager) m_AdjustManager->StartDataRequest(isReplay, Request.arExchanges);
  m_AssetManager->StartDataRequest(Request);
}

bool TCalcDaemon::IsServedBy(TServerExchangeSpan arExchanges, std::uint8_t nBolsa) const {
  return ContainsServerExchange(arExchanges, FindServerExchange(m_arExchanges, nBolsa));
}

bool TCalcDaemon::GetInitialized(const TServerExchangeRec& Exchange) const {
  // Uses find rather than the index operator, so that asking about an unknown exchange adds no
  // entry; such an exchange counts as not initialized.
  const auto found = m_dctInitialized.find(Exchange);
  return found != m_dctInitialized.end() && found->second;
}

void TCalcDaemon::SetInitialized(bool bValue, const TServerExchangeRec& Exchange) {
  m_dctInitialized[Exchange] = bValue;
  AppendLogCalc("TCalcDaemon.SetInitialized: Exchange={} Initialized={}", Exchange.ToString(), BoolToLogText(bValue));
}

bool TCalcDaemon::RequestQuoteSerieFromServer(const DataSerieRequest& Request) {
  if (!GetInitialized(FindServerExchange(m_arExchanges, Request.DataSerieID.AssetID.nBolsa))) {
    // A copy waits here until HandleStartDataRequest runs for a feed that serves the exchange, and
    // is sent from there.
    m_lstPendingRequests.push_back(Request);
    return false;
  }
  RequestFromServer(Request);
  return true;
}

bool TCalcDaemon::RequestLocalReplay(const DataSerieRequest& SerieRequest, std::unique_ptr<TPageDataSerie>& DataSerie) {
  // Cleared first, so that every way out without a series leaves the caller's pointer null, in
  // step with the returned false.
  DataSerie.reset();
  TAssetIdentifier original = SerieRequest.DataSerieID.AssetID;
  original.nBolsa = m_ExchangeManager.GetReplayOrigExchange(original.nBolsa);
  const TCalcAsset* asset = m_AssetManager->GetAsset(original);
  TCalcData* data = asset ? asset->CalcData() : nullptr;
  if (data) DataSerie = data->GetLocalDataSerie(SerieRequest);
  return DataSerie != nullptr;
}

void TCalcDaemon::SendRebuildRequest(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier qidEnd) {
  DataSerieRequest request{
      .DataSerieID = DataSerieID, .nCandles = c_nRebuildBars, .bFromChecksum = true, .nPriority = c_nRebuildPriority};
  // A series of single trades is too long to ask for whole: only its last session is rebuilt.
  if (DataSerieID.IsTradeSerie() || DataSerieID.IsPriceActionSerie()) {
    const TAssetIdentifier& asset = DataSerieID.AssetID;
    TMarketSession session;
    // The session is looked up for the moment of qidEnd, so the range below runs from that
    // session's opening to qidEnd.
    m_AssetManager->AfterManager().GetSession(asset.nBolsa, session, asset.strTicker, qidEnd.dtDate);
    request.qidBegin = {session.GetOpenTime()};
    request.qidEnd = request.qidOriginalEnd = qidEnd;
    request.nCandles = c_nRebuildTrades;
    // Progress is counted in milliseconds of market time: an opening at 10:00 and an end at 10:30
    // give 1,800,000.
    request.nBatchesTotalProgress = MilliSecondsBetween(request.qidBegin.dtDate, qidEnd.dtDate);
    request.lstBatches.emplace();
  }
  AppendLogVelmar("TDataFeedManager.SendRebuildRequest: {}", DataSerieID.ToString());
  // Goes straight to the feed and not through RequestQuoteSerieFromServer, so it is not held back
  // for an exchange that has not started.
  RequestFromServer(request);
  SendStatistic(TVelmarStatisticType::stChecksum, DataSerieID.ToString(), "Rebuild");
}

void TCalcDaemon::AddContinueSerie(std::int32_t nID, const TAssetIdentifier& AssetID, std::int64_t nTimer,
                                   bool bOptimiz) {
  // Both queues wake the thread with the same message, and HandleContinueSerie serves them
  // together. The delay also travels inside the job, because that handler derives its next wake-up
  // from it.
  auto& queue = bOptimiz ? m_mhContinueCalcOptimiz : m_mhContinueCalc;
  queue.SendOnTimer({AssetID, nID, nTimer}, static_cast<std::uint32_t>(nTimer));
}

void TCalcDaemon::HandleContinueSerie() {
  const TStopwatch slice;
  std::int64_t nextDelay = c_nLongestContinueDelay;
  int plainInARow = 0;
  const auto nextJob = [&] {
    // After P1, P2, P3 an optimizer job runs, then P4. The optimizer queue must hold something, or
    // the plain jobs simply go on. When the plain queue is empty, optimizer jobs run one after
    // another. The count starts again with each message.
    const bool optimizersTurn = plainInARow >= c_nPlainJobsInARow && m_mhContinueCalcOptimiz.Count() > 0;
    auto job = optimizersTurn ? std::nullopt : m_mhContinueCalc.Get();
    plainInARow = job ? plainInARow + 1 : 0;
    return job ? job : m_mhContinueCalcOptimiz.Get();
  };

  int count = 0;
  for (; slice.ElapsedNanos() < c_nContinueSlice; ++count) {
    const auto job = nextJob();
    if (!job) break;
    // The shortest delay among the jobs taken decides the next wake-up, capped at 200: jobs with
    // 50, 10 and 500 give 10, a single job with 500 gives 200.
    nextDelay = std::min(nextDelay, job->nTimer);
    if (TCalcAsset* asset = m_AssetManager->GetAsset(job->AssetID)) {
      if (TCalcIndicatorManager* indicators = asset->IndicatorManager()) indicators->ContinueCalc(job->nID);
    }
  }
  // No job starts after the first 300 milliseconds, so a total above one second means that the
  // last job alone took more than about 700.
  if (const std::int64_t took = slice.ElapsedNanos(); took > NanosPerSecond) {
    LogCalcPerformance(fmt::format("TCalcDaemon.HandleContinueSerie : Count={}", count), took);
  }
  const auto delay = static_cast<std::uint32_t>(nextDelay);
  // One wake-up is enough, since its handler draws from both queues. The optimizer queue is
  // therefore asked only when the plain one reports that it sent none.
  if (!m_mhContinueCalc.Resend(delay)) m_mhContinueCalcOptimiz.Resend(delay);
}

// Replay assets come through WM_ADD_ASSET_REPLAY.
void TCalcDaemon::HandleAddAsset() {
  const TResendOnExit resend(m_mhAddAsset);
  for (int count = 0; count < c_nAssetsPerMessage; ++count) {
    const auto job = m_mhAddAsset.Get();
    if (!job) return;
    if (m_ExchangeManager.IsReplay(job->AssetID)) continue;
    // The ticker is marked before the asset is created, and only for entries that want data. There
    // may be no ticker store, in which case the asset is still added.
    if (auto* store = m_AssetManager->TickerInfoManager(); store && job->bCreateData) store->MarkImported(job->AssetID);
    m_AssetManager->AddNewAsset(job->AssetID,
                                {.bCreateData = job->bCreateData, .bManualTinyBookSubs = job->bManualTinyBookSubs});
  }
}

void TCalcDaemon::HandleAddReplayAsset(const AssetReplayRec& Replay) {
  TCalcAsset* asset = m_AssetManager->AddNewAsset(Replay.AssetID, {.bCreateData = true, .dtReplay = Replay.dtReplay});
  if (asset) asset->Quote().UpdateHistory();
}

// Assets that wait to be created go first: the subscription may be for one of them.
void TCalcDaemon::HandleSubscribeTinyBook() {
  const TResendOnExit resend(m_mhSubscribeTinyBook);
  int count = 0;
  // The queue of new assets is checked before each subscription, because other threads may add to
  // it meanwhile. One waiting asset stops the loop, and the remaining subscriptions stay queued.
  for (; count < c_nAssetsPerMessage && m_mhAddAsset.Count() == 0; ++count) {
    const auto id = m_mhSubscribeTinyBook.Get();
    if (!id) break;
    TCalcAsset* asset = m_AssetManager->GetAsset(*id);
    // This expression does the work as well as naming it: EndManualTinyBookSubs is called here,
    // for an existing asset, and must stay even if the log line goes.
    const char* outcome = !asset ? "AssetNil" : asset->EndManualTinyBookSubs() ? "Success" : "NotManualTinyBookSubs";
    AppendLogCalc("TCalcDaemon.HandleSubscribeTinyBook: [{}] | {}", outcome, id->ToString());
  }
  if (m_mhAddAsset.Count() > 0) {
    AppendLogCalc("TCalcDaemon.HandleSubscribeTinyBook: Delayed Subscribe because of Assets to be created. Count={}",
                  count);
  }
}

void TCalcDaemon::HandleRequestAdjusts(const TAssetIdentifier& AssetID) {
  TCalcAsset* asset = m_AssetManager->GetAsset(AssetID, {.bCreateAsset = true});
  if (!asset) return;
  // The asset and its data are put in place before the adjustment manager is asked for the asset's
  // adjustments.
  if (!asset->Data()) m_AssetManager->CreateData(*asset);
  if (m_AdjustManager) m_AdjustManager->RequestAdjusts(AssetID);
}

void TCalcDaemon::HandleAdjustReadyRecalc(const TAssetIdentifier& AssetID) {
  if (!m_AdjustManager) return;
  if (TCalcAdjustAsset* adjusts = m_AdjustManager->FindAsset(AssetID, false)) adjusts->NotifyAdjustListChange();
}

void TCalcDaemon::ChangeAdjustAssets(const TAssetRegister<TCalcAdjustAsset>& lstAssets) {
  const TStopwatch watch;
  if (m_SinceAdjustChange) {
    // The previous change has not finished. Its time so far is logged now, because the stopwatch
    // is started afresh below.
    LogCalcPerformance("TCalcDaemon.ChangeAdjustAssets: Partial Execution", m_SinceAdjustChange->ElapsedNanos());
  }
  const TShownAdjustments shown = Deref(m_AdjustManager).Shown();
  // An asset the previous change had not reached yet may already show the view: its indicators are complete.
  for (const TAssetIdentifier& id : m_lstPendingChangeAdjust) {
    TCalcAsset* asset = m_AssetManager->GetAsset(id);
    const TCalcAdjustAsset* adjusts = m_AdjustManager->FindAsset(id, false);
    // If the view goes from X to Y and back to X, an asset not reached yet still shows X. It will
    // not be queued again, so its progress is completed here. Assets with another view are left to
    // the new list.
    if (!asset || !adjusts || adjusts->Shown() != shown) continue;
    if (TCalcIndicatorManager* indicators = asset->IndicatorManager()) indicators->FullProgressAll();
  }
  m_lstPendingChangeAdjust.clear();
  for (const auto& [id, adjusts] : lstAssets) {
    // Identifiers are kept, not pointers, since an asset may be gone by its turn;
    // ChangeAdjustViewOf looks it up again.
    if (adjusts->Shown() != shown) m_lstPendingChangeAdjust.push_back(id);
  }
  LogCalcPerformance(
      fmt::format("TCalcDaemon.ChangeAdjustAssets: Pending {} / {} | Global: ShowAdjusts: {} ShowSplits: {} |",
                  m_lstPendingChangeAdjust.size(), lstAssets.size(), BoolToLogText(shown.bShowDividends),
                  BoolToLogText(shown.bShowSplits)),
      watch.ElapsedNanos());
  m_SinceAdjustChange.emplace();
  // Posted even when nothing is pending; the handler then just ends the stopwatch. A message left
  // from an earlier change takes one asset from the new list, or does nothing if the list is empty
  // and no stopwatch runs.
  Post(WM_ASSET_ADJUST);
}

void TCalcDaemon::HandleChangeAdjustAssets() {
  std::optional<TAssetIdentifier> id;
  if (!m_lstPendingChangeAdjust.empty()) {
    id = std::move(m_lstPendingChangeAdjust.front());
    m_lstPendingChangeAdjust.pop_front();
  }
  std::int64_t total = 0;
  if (!m_lstPendingChangeAdjust.empty()) {
    // Posted before the view of this asset is changed, so that a failure in that change does not
    // strand the assets behind it.
    Post(WM_ASSET_ADJUST);
  } else if (m_SinceAdjustChange) {
    // Reached when the last identifier has been taken; the time is read before that asset's own
    // change.
    total = m_SinceAdjustChange->ElapsedNanos();
    m_SinceAdjustChange.reset();
  }
  if (id) ChangeAdjustViewOf(*id);
  if (total > 0) LogCalcPerformance("TCalcDaemon.HandleChangeAdjustAssets: Total Execution", total);
}

void TCalcDaemon::ChangeAdjustViewOf(const TAssetIdentifier& AssetID) {
  const TShownAdjustments shown = Deref(m_AdjustManager).Shown();
  TCalcAdjustAsset* adjusts = m_AdjustManager->FindAsset(AssetID, false);
  if (!adjusts || adjusts->Shown() == shown) {
    // Each value is printed under two labels. This text is used only when the asset exists, and
    // then its view equals the manager's.
    const std::string views = fmt::format(
        " | AdjustAsset.ShowAdjusts={0} | m_AdjustManager.ShowAdjusts={0} | AdjustAsset.ShowSplits={1} | "
        "m_AdjustManager.ShowSplits={1}",
        BoolToLogText(shown.bShowDividends), BoolToLogText(shown.bShowSplits));
    return AppendLogCalc("TCalcDaemon.HandleChangeAdjustAssets: did'nt change adjust view [{}] | AdjustAssetIsNil={}{}",
                         AssetID.ToString(), BoolToLogText(!adjusts), adjusts ? views : "");
  }
  const TStopwatch watch;
  adjusts->ChangeAdjustView();
  // The asset and its indicator count are looked up for the log alone, so quick changes skip that
  // work.
  if (const std::int64_t took = watch.ElapsedNanos(); took >= c_nSlowViewChange) {
    const TCalcAsset* asset = m_AssetManager->GetAsset(AssetID);
    const TCalcIndicatorManager* indicators = asset ? asset->IndicatorManager() : nullptr;
    LogCalcPerformance(fmt::format("TCalcDaemon.HandleChangeAdjustAssets: [{}] |{}", AssetID.ToString(),
                                   indicators ? fmt::format(" Indicators {} |", indicators->IndicatorCount()) : ""),
                       took);
  }
}

}  // namespace velmar
