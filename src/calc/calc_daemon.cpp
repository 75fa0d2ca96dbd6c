// The thread's life, its loop and the dispatch of its messages.
#include "calc/calc_daemon.h"

#include <fmt/format.h>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "calc/export_csv.h"
#include "calc/player_trade_manager.h"
#include "calc/serie_request_list.h"
#include "calc/strategy_hooks.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "hub/qvl_data_manager.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/calc_data_loader.h"
#include "logging/silent_error.h"
#include "model/calendar/time_zone_manager.h"
#include "model/calendar/working_days.h"
#include "model/market/calc_requests.h"
#include "model/market/replay_records.h"
#include "model/market/server_files.h"
#include "model/ports/market_data_feed.h"
#include "model/routing/order_records.h"
#include "model/session/login_types.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Each step has its own guard, so a failing one does not stop those after it; it leaves its member
// null, which is why later code tests the managers before use. The log line is written after the
// step has run, whether or not it succeeded.
template <class Create>
void RunCreateStep(int number, std::string_view name, Create&& create) {
  GuardedSilent(fmt::format("TCalcDaemon.ExecuteCreate: {} ", name), create);
  LogCalcPerformance(fmt::format("TCalcDaemon.ExecuteCreate Start {} {}", number, name));
}

// The calculation data of an asset, or null.
TCalcData* DataOf(TCalcDataLoader& loader, const TAssetIdentifier& AssetID) {
  // Null covers both an unknown asset and a known one without calculation data, so handlers need a
  // single test and drop the message quietly in either case.
  const TCalcAsset* asset = loader.GetAsset(AssetID);
  return asset ? asset->CalcData() : nullptr;
}

template <class Visit>
void ForEachData(const TCalcDataLoader& loader, Visit&& visit) {
  // Assets without calculation data are passed over, so the visitor gets a valid reference.
  for (const auto& [id, asset] : loader.AssetList()) {
    if (TCalcData* data = asset->CalcData()) visit(*data);
  }
}

// Works by numeric range: a new id placed between the two bounds goes to the strategy hook without
// a change here, unless HandleMessage has a case for it. WM_LANGUAGE_PROCESS_PENDING is left out,
// so it counts as unhandled.
constexpr bool IsStrategyMessage(TMessageID id) {
  return id >= WM_LANGUAGE_ASSET_REMOVED && id <= WM_LANGUAGE_FUNCTION_CHANGE && id != WM_LANGUAGE_PROCESS_PENDING;
}

}  // namespace

TCalcDaemon::TCalcDaemon() {
  if (const IMarketDataFeed* feed = g_MarketDataFeed) m_arExchanges = feed->GetExchanges();
  AppendLogMessages("TCalcDaemon            Thread:{0} (#{0:08X})", ThreadID());
  // The converter and the loader are built here, not in ExecuteCreate, so they exist before the
  // globals below make the daemon reachable. The loader is only initialised later, by the running
  // loop's start-up.
  m_CurrencyConverter = std::make_unique<TCalcCurrencyConverter>(*this);
  m_AssetManager = std::make_unique<TCalcDataLoader>(*this);

  SetSafeMessageCalcThread(ThreadID());
  AddThreadToDropBlacklist(ThreadID());
  SetCriticalErrorHandle(MainWindowHandle, WM_CRITICAL_ERROR);
  g_CalcExchangeManager = &m_ExchangeManager;
  g_CalcHolidayManager = &m_HolidayManager;
  g_CalcDaemon = this;
  GlobalCalcDaemon = this;
  g_CalcDaemonThreadID = ThreadID();
  AppendLogMessages("TCalcDaemon            Creation Completed");
}

TCalcDaemon::~TCalcDaemon() {
  // The thread stops first, since its handlers use the loader and may use the globals. The globals
  // are then cleared in the reverse of the order in which the constructor set them, and the loader
  // goes last.
  m_Thread.Stop();
  g_CalcDaemonThreadID = 0;
  GlobalCalcDaemon = nullptr;
  g_CalcDaemon = nullptr;
  g_CalcHolidayManager = nullptr;
  g_CalcExchangeManager = nullptr;
  m_AssetManager.reset();
}

void TCalcDaemon::Execute() {
  ExecuteCreate();
  while (!Terminated()) {
    ++CalcLoopCounter;
    // The guard sits inside the loop, so an exception costs one message and not the thread. An
    // empty result from Get just leads back to the test of Terminated.
    GuardedSilent("TCalcDaemon.Execute: Exception=", [this] {
      auto message = m_Thread.Loop().Get();
      if (!message) return;
      ProcessMessage(*message);
      // Runs for every message, including those ProcessMessage has handled; by then a handler that
      // used Take has moved the payload out.
      TMessageLoop::Dispatch(*message);
    });
  }
  ExecuteDestroy();
}

void TCalcDaemon::ExecuteCreate() {
  LogCalcPerformance("TCalcDaemon.ExecuteCreate Start");
  LogCalcPerformance("TCalcDaemon.ExecuteCreate Start 0 CoInitialize");
  RunCreateStep(1, "TPlayerTradeManager", [this] {
    m_OwnedPlayerTradeManager = std::make_unique<TPlayerTradeManager>();
    // The raw pointer is set after the owner has been built, and ExecuteDestroy clears it before
    // the owner is freed.
    m_PlayerTradeManager = m_OwnedPlayerTradeManager.get();
  });
  RunCreateStep(2, "TCalcAdjustManager", [this] { m_AdjustManager = std::make_unique<TCalcAdjustManager>(*this); });
  RunCreateStep(3, "TDataCheckerDaemon", [this] {
    m_DataChecker = std::make_unique<TDataCheckerDaemon>(ThreadID());
    // Started before its pointer and thread id are published. Until then RequestDataSerieChecksum
    // returns at once, and the methods that post to the checker find id 0 and skip the post.
    m_DataChecker->Start();
    m_pDataChecker = m_DataChecker.get();
    m_ChecksumThreadID = m_DataChecker->ThreadID();
  });
  // The object has existed since the constructor; this is the part of its set-up that runs in the
  // thread's own start.
  RunCreateStep(4, "AssetManager.Init", [this] { m_AssetManager->Initialize(); });
  RunCreateStep(5, "TRuvTimeZoneManager", [this] { m_TimeZoneManager = std::make_unique<TRuvTimeZoneManager>(); });
  RunCreateStep(6, "TQvlDataManager",
                [this] { m_QvlDataManager = std::make_unique<TBaseQvlDataManager>(g_CalcQvlDataManagerHandle); });
  // The timers come last, after the managers have been created.
  GuardedSilent("TCalcDaemon.ExecuteCreate: m_AliveTimer ", [this] { m_AliveTimer.SetEnabled(true); });
  GuardedSilent("TCalcDaemon.ExecuteCreate: m_tmCleanupSubscribes ",
                [this] { m_tmCleanupSubscribes.SetEnabled(true); });
  LogCalcPerformance("TCalcDaemon.ExecuteCreate End");
}

// The loader object outlives the thread, because other threads may still be inside its producers.
void TCalcDaemon::ExecuteDestroy() {
  // The order matters from here on: the flag and the thread id change first, then the timers stop,
  // and only then are the objects taken down.
  m_bDestroying = true;
  g_CalcDaemonThreadID = 0;
  m_AliveTimer.SetEnabled(false);
  m_tmCleanupSubscribes.SetEnabled(false);
  m_PlayerTradeManager = nullptr;
  m_OwnedPlayerTradeManager.reset();
  // Zeroed before the checker is released, so that later calls of ClearChecksum and the other
  // posting methods skip it. The object itself is not reset here, because m_pDataChecker still
  // points to it.
  m_ChecksumThreadID = 0;
  if (m_DataChecker) {
    m_DataChecker->Release();
    m_DataChecker->WaitFor();
  }
  // The exporters' views read the assets' calculation data, which Finalize frees.
  m_lstCSVExport.clear();
  // Guarded, so that the adjustments are still saved below when Finalize throws.
  Guarded("TCalcDaemon.ExecuteDestroy", [this] { m_AssetManager->Finalize(); });
  // Null when its creation step failed.
  if (m_AdjustManager) m_AdjustManager->SaveToFile();
  m_AdjustManager.reset();
  m_TimeZoneManager.reset();
  m_QvlDataManager.reset();
  LogCalcPerformance("TCalcDaemon.ExecuteDestroy: Calc Destroyed");
  AppendLogMessages("TCalcDaemon.ExecuteDestroy: Calc Destroyed ThreadID={}", ThreadID());
}

void TCalcDaemon::ProcessMessage(TMessage& Message) {
  const TMessageID id = Message.ID();
  // The watch starts before the pending reload below, so the measured time of a message includes a
  // serie reload done on the way.
  const TStopwatch watch;
  m_nStartProcessing = GetNanoTickCount();
  // Holds the id while the message is being worked on and returns to 0 at the end. That last line
  // is reached after a failure too, because both guards keep the exception from leaving the
  // method.
  m_nProcessingMsg = id;
  Guarded(
      [&] {
        // The exchange takes the pointer and clears it in one step, so a request is carried out
        // once, and one set in the meantime waits for the next message. The separate guard lets
        // the message go ahead when the reload fails.
        if (IReloadableSerie* serie = m_SerieToReload.exchange(nullptr)) serie->ReloadSerie();
      },
      [](const std::string& error) {
        TExceptionObject::SilentException(nullptr, "TCalcDaemon.Execute: Exception=" + error);
      });
  Guarded(
      [&] {
        const bool handled = Message.IsThreadMessage() && HandleMessage(Message);
        // Counts unhandled messages as well, whereas load and slowness are recorded for handled
        // ones. A handler that throws skips all of this, so its message is neither counted nor
        // timed.
        ++m_nMsgsProcessed;
        if (!handled) return;
        const std::int64_t took = watch.ElapsedNanos();
        AddMsgLoad(took);
        ReportIfSlowCalcMessage("TCalcDaemon", id, took);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCalcDaemon.ProcessMessage : {} {}", GetWindowMessageName(id), error));
      });
  m_nProcessingMsg = 0;
}

bool TCalcDaemon::HandleMessage(TMessage& Message) {
  // Reads the payload when called, not before, so it is to be used solely in cases whose message
  // carries a bare asset identifier.
  const auto asset = [&]() -> const TAssetIdentifier& { return Message.Get<TAssetIdentifier>(); };
  TCalcDataLoader& loader = *m_AssetManager;
  switch (Message.ID()) {
    case WM_CLOCK: HandleClock(Message.Get<TServerTimeMarker>()); break;
    case WM_REPLAY_SYNC_CLOCK:
      m_ReplayClock = Message.Get<ReplayClockRec>();
      NotifyReplaySync();
      break;
    case WM_TIMEZONE_SERVER:
      // The time zone manager is tested in each of these cases because its creation step may have
      // failed; the message then still counts as handled.
      if (m_TimeZoneManager) m_TimeZoneManager->SetTimeZoneServer(Message.Get<std::int32_t>());
      break;
    case WM_TIMEZONE_CHANGED:
      if (m_TimeZoneManager) m_TimeZoneManager->NotifyChangeLocalTime();
      break;
    case WM_NEW_TIMEZONE_FILE:
      if (m_TimeZoneManager) m_TimeZoneManager->ReloadTimeZones(Message.Get<std::string>(), false);
      break;
    case WM_NEW_HOLIDAY_FILE: m_HolidayManager.ParseHolidayFile(Message.Get<std::string>()); break;
    case WM_RELOAD_AFTER_FILE:
      // The new hours are loaded first, as the refresh of the assets follows from them.
      loader.ReloadAfterFile(Message.Get<TMarketHoursData>());
      loader.RefreshAssetsAfterData();
      break;

    case WM_LOGIN_RESULT: HandleLoginResult(Message.Take<LoginInfoType>()); break;
    case WM_DATA_SERIE_SAVE: {
      // Take moves both parts out of the message, which avoids copying them; the message must not
      // be read again afterwards.
      auto [request, result] = Message.Take<DataSerieChecksumRequest, DataSerieChecksumAssetRec>();
      HandleDataSerieSave(std::move(request), std::move(result));
      break;
    }
    case WM_CONNECTION_STATE: HandleConnectionState(Message.Get<ConnectionStateRec>()); break;
    case WM_START_DATA_REQUEST: HandleStartDataRequest(Message.Get<TDataRequest>()); break;
    case WM_EXCHANGE_INFO: m_ExchangeManager.AddExchangeInfo(Message.Get<ExchangeInfoRec>()); break;
    case WM_CLEAR_EXCHANGE_MANAGER: {
      const std::uint8_t exchange = Message.Get<std::uint8_t>();
      // Exchange 0 stands for all of them; another value removes that single exchange.
      exchange == 0 ? m_ExchangeManager.Clear() : m_ExchangeManager.Remove(exchange);
      break;
    }

    case WM_ADD_ASSET: HandleAddAsset(); break;
    case WM_ADD_ASSET_REPLAY: HandleAddReplayAsset(Message.Get<AssetReplayRec>()); break;
    case WM_REMOVE_ASSET: loader.RemovePaper(asset()); break;
    case WM_REQUEST_IVRANK_SUBSCRIBE: {
      const TIVRankRequest& request = Message.Get<TIVRankRequest>();
      // Replay assets are skipped without an answer, and the message still counts as handled.
      if (!m_ExchangeManager.IsReplay(request.AssetID)) loader.RequestIVRankSubscription(request);
      break;
    }
    case WM_REQUEST_TUNNEL_SUBSCRIBE: {
      const auto& [id, subscribe] = Message.Get<TAssetIdentifier, bool>();
      loader.RequestTunnelSubscription(id, subscribe);
      break;
    }

    case WM_SUBSCRIBE_TINY_BOOK: HandleSubscribeTinyBook(); break;
    // Offer books and price books share the same two handlers and differ in the subscription list
    // passed in.
    case WM_SUBSCRIBE_BOOK: HandleSubscribeBook(m_OfferBooks, asset()); break;
    case WM_UNSUBSCRIBE_BOOK: HandleUnSubscribeBook(m_OfferBooks, asset()); break;
    case WM_SUBSCRIBE_MINI_BOOK: HandleSubscribeBook(m_PriceBooks, asset()); break;
    case WM_UNSUBSCRIBE_MINI_BOOK: HandleUnSubscribeBook(m_PriceBooks, asset()); break;
    case WM_PRICE_BOOK_SIGNAL_UPDATE: loader.AddPriceBookMessageSafe(Message.Take<BookPriceDepthUpdateSignal>()); break;

    case WM_REQUEST_SERIE: HandleRequestSerie(); break;
    case WM_CONTINUE_SERIE: HandleContinueSerie(); break;
    case WM_REFRESH_INDICATOR: HandleRefreshIndicator(Message.Get<TRefreshIndRec>()); break;
    case WM_TESTCALC_INDICATORS: {
      const TTestParams& test = Message.Get<TTestParams>();
      const TCalcAsset* calc = loader.GetAsset(test.AssetID);
      // Two things may be missing, the asset or its indicator manager, and both end in the same
      // null test.
      if (TCalcIndicatorManager* indicators = calc ? calc->IndicatorManager() : nullptr) {
        indicators->CalcIndicatorCompare(test.lstIndType);
      }
      break;
    }
    case WM_REFRESH_EXTENDED_HOURS: loader.RefreshExtendedHours(); break;
    case WM_REFRESH_EXTENDED_DAILY_HOURS: loader.RefreshExtendedDailyHours(); break;
    case WM_REFRESH_ELECTRONIC_HOURS: loader.RefreshElectronicHours(); break;
    case WM_RESET_DATASERIE_CANDLE_CLOSE_TIMER:
      HandleResetDataSerieCandleCloseTimer(Message.Get<std::vector<TDataSerieIdentifier>>());
      break;

    case WM_REQUEST_ADJUSTS: HandleRequestAdjusts(asset()); break;
    case WM_ADJUST_READY_RECALC: HandleAdjustReadyRecalc(asset()); break;
    case WM_ASSET_ADJUST: HandleChangeAdjustAssets(); break;
    case WM_REQUEST_ADJUSTS_TICKER:
      if (m_AdjustManager) m_AdjustManager->AdjustHistory(Message.Get<AdjustMessageResultRec>());
      break;
    case WM_CHANGE_ADJUST_STATE:
      if (m_AdjustManager) m_AdjustManager->ChangeAdjustView(Message.Get<TShownAdjustments>());
      break;

    case WM_REMOVE_ASSET_INTRA: {
      const RemoveIntraRequest& request = Message.Get<RemoveIntraRequest>();
      if (TCalcData* data = DataOf(loader, request.AssetID)) data->RemoveIntraday(request.dtLastCons);
      break;
    }
    case WM_RECREATE_ALL_SERIES:
      // The flag is read from the message again for each asset, so the payload has to be read with
      // Get here, not Take.
      ForEachData(loader, [&](TCalcData& data) { data.RecreateAllQuotes(Message.Get<bool>()); });
      break;
    case WM_RECOMPUTE_INDICATORS:
      ForEachData(loader, [&](TCalcData& data) { data.RecomputeIndicators(Message.Get<bool>()); });
      break;
    case WM_REFRESH_SERIE: {
      const TDataSerieIdentifier& serie = Message.Get<TDataSerieIdentifier>();
      if (TCalcData* data = DataOf(loader, serie.AssetID)) data->RefreshQuoteSerie(serie);
      break;
    }
    case WM_REQUEST_ALL_SERIES: {
      const RequestSerieRec& request = Message.Get<RequestSerieRec>();
      if (TCalcData* data = DataOf(loader, request.DataSerieID.AssetID)) {
        data->RequestDataSeries(request.qidStart, request.qidEnd);
      }
      break;
    }
    case WM_UPDATE_ALL_SERIES:
      if (TCalcData* data = DataOf(loader, asset())) {
        data->UpdateDataSeries();
        AppendLogCalc("TCalcDaemon.HandleUpdateAllDataSeries : {}", asset().ToString());
      }
      break;
    case WM_SUBSCRIBE_FAIL: {
      const auto& [id, serie] = Message.Get<TAssetIdentifier, std::optional<TDataSerieIdentifier>>();
      // With a serie the failure concerns that one alone; without it, the call without arguments
      // is made for the asset as a whole.
      if (TCalcData* data = DataOf(loader, id)) serie ? data->SubscribeFail(*serie) : data->SubscribeFail();
      break;
    }
    case WM_PREPARE_REPLAY_ACTION: {
      const auto& [id, action] = Message.Get<TAssetIdentifier, ReplayActionRec>();
      if (TCalcData* data = DataOf(loader, id)) data->PrepareReplayAction(action);
      break;
    }
    case WM_CHECK_CHECKSUM_ASSET:
      if (TCalcData* data = DataOf(loader, asset())) data->ComputeChecksum();
      break;
    case WM_EXPORT_CSV: HandleExportCSV(Message.Take<TConfigExportCSV>()); break;
    case WM_EXPORT_CSV_FINISHED: m_lstCSVExport.clear(); break;
    case WM_CREATE_SERIE_LOCALLY: {
      const TDataSerieIdentifier& serie = Message.Get<TDataSerieIdentifier>();
      if (TCalcData* data = DataOf(loader, serie.AssetID)) data->CreateSerieLocally(serie);
      break;
    }

    // Reached by ids without a case above. The strategy handler decides whether the message counts
    // as handled, and so whether its time is added to the load.
    default: return HandleStrategyMessage(Message);
  }
  return true;
}

// Strategy ids are reported as handled even when no hook is installed, so such messages are
// dropped here. False is returned just for ids that belong to none of the groups.
bool TCalcDaemon::HandleStrategyMessage(TMessage& Message) {
  IStrategyMessageHook* hook = g_StrategyMessageHook;
  if (IsStrategyMessage(Message.ID())) {
    if (hook) hook->HandleMessage(Message);
  } else if (Message.ID() == WM_LANGUAGE_ADD_FULL_ORDER_BATCH) {
    if (!hook) return true;
    // A batch is split into single messages passed straight to the hook instead of being posted,
    // so three orders make three calls in their original order before the next message is read.
    // The orders are moved out, which leaves the batch unusable afterwards.
    for (KrovanOrderRec& order : Message.Get<std::vector<KrovanOrderRec>>()) {
      TMessage single(WM_LANGUAGE_ADD_FULL_ORDER, std::move(order));
      hook->HandleMessage(single);
    }
  } else if (Message.ID() == WM_CLEAR_DICT_STRATEGIES) {
    // A payload of false leaves the dictionaries as they are.
    if (IStrategyDictionaryHook* strategies = g_StrategyDictionaryHook; strategies && Message.Get<bool>()) {
      strategies->Clear();
    }
  } else {
    return false;
  }
  return true;
}

void TCalcDaemon::HandleRefreshIndicator(const TRefreshIndRec& Rec) {
  const TCalcAsset* asset = m_AssetManager->GetAsset(Rec.AssetID);
  // An indicator may be refreshed after its asset has gone; the request is then ignored.
  if (TCalcIndicatorManager* indicators = asset ? asset->IndicatorManager() : nullptr) {
    indicators->RefreshIndicator(Rec.nID);
  }
}

void TCalcDaemon::HandleLoginResult(LoginInfoType Info) {
  // Copied before Info is moved into the post below.
  m_arExchanges = Info.arExchanges;
  LogCalcPerformance("TCalcDaemon.HandleLoginResult: " + ServerExchangeNamesToString(m_arExchanges));
  // The id is read once into a local, so the test and the post use the same value even if
  // ExecuteDestroy zeroes the member in between.
  if (const TThreadID checker = m_ChecksumThreadID) SafePostThreadMessage(checker, WM_LOGIN_RESULT, std::move(Info));
}

void TCalcDaemon::RequestDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, std::int32_t nRebuildCount,
                                           TDateTime dtFirstTrade, TDateTime dtFirstDaily, TDateTime dtStart) const {
  // The pointer is null until the checker has started, and Terminated holds back requests during
  // shutdown; in both cases the request is dropped without a reply.
  TDataCheckerDaemon* checker = m_pDataChecker;
  if (Terminated() || !checker) return;
  checker->CheckDataSerie({.DataSerieID = DataSerieID,
                           .dtStart = dtStart,
                           .ThreadID = m_ChecksumThreadID,
                           .nRebuildCount = nRebuildCount,
                           .dtFirstDaily = dtFirstDaily,
                           .dtFirstTrade = dtFirstTrade});
}

// The reply goes to the checker in every case, so that its check ends even when saving failed.
void TCalcDaemon::HandleDataSerieSave(DataSerieChecksumRequest Request, DataSerieChecksumAssetRec Result) {
  // The rebuild count and start date are handed back unchanged from the request, and they are
  // filled in before anything that can throw.
  DataSerieChecksumReplyRec reply{.nRebuildCount = Request.nRebuildCount, .dtStart = Request.dtStart};
  GuardedSilent("TCalcDaemon.HandleDataSerieSave: ", [&] {
    const TDataSerieIdentifier& serie = Request.DataSerieID;
    if (const TCalcAsset* asset = m_AssetManager->GetAsset(serie.AssetID)) {
      // Set before SaveSerie, so the reply keeps the right value if saving throws. For an unknown
      // asset it stays at its default.
      reply.bIsIndex = asset->IsIndex();
      if (TCalcData* data = asset->CalcData()) data->SaveSerie(serie);
    }
  });
  if (const TThreadID checker = m_ChecksumThreadID) {
    SafePostThreadMessage(checker, WM_DATA_SERIE_CHECKSUM_RESULT, reply, std::move(Result));
  }
}

// Does nothing while the checker is not running, as its thread id is then 0.
void TCalcDaemon::ClearChecksum(TServerExchanges arExchanges) const {
  if (const TThreadID checker = m_ChecksumThreadID) {
    SafePostThreadMessage(checker, WM_CLEAR_CHECKSUM, TServerExchangeListRec{std::move(arExchanges)});
  }
}

void TCalcDaemon::HandleConnectionState(const ConnectionStateRec& State) {
  if (IsZephelService(State.nstClient)) {
    AppendLogCalc("TCalcDaemon.HandleConnectionState: State={} Service={} Exchanges={}",
                  ConnectionStateToString(State.csState), ServerTypeToStr(State.nstClient),
                  ServerExchangeNamesToString(State.arExchanges));
  }
  // Krovan and Info states do not go to the loader, though the strategy hook and the table below
  // still receive them.
  if (!IsOneOf(State.nstClient, BrivantoServiceType::nstKrovan, BrivantoServiceType::nstInfo)) {
    m_AssetManager->UpdateConnectionStateZephel(State);
  }
  if (IStrategyMessageHook* hook = g_StrategyMessageHook) hook->OnConnectionState(State.csState, State.nstClient);
  // Written last, so a call of ConnectionState from the loader or the hook during this method
  // still returns the previous state.
  m_dctConnectionStates[State.nstClient] = State.csState;
}

TConnectionState TCalcDaemon::ConnectionState(BrivantoServiceType nstService) const {
  // A service that has not yet reported counts as disconnected. Looking it up with find keeps the
  // method const and adds no entry.
  const auto found = m_dctConnectionStates.find(nstService);
  return found != m_dctConnectionStates.end() ? found->second : TConnectionState::csDisconnected;
}

void TCalcDaemon::HandleResetDataSerieCandleCloseTimer(const std::vector<TDataSerieIdentifier>& lstDataSerieID) {
  AppendLogCalc("TCalcDaemon.HandleResetDataSerieCandleCloseTimer: Count={}", lstDataSerieID.size());
  for (const TDataSerieIdentifier& serie : lstDataSerieID) {
    // A missing asset or serie is logged and the loop goes on, so one stale identifier does not
    // keep the others from being reset. The log also says Asset when the asset exists but has no
    // calculation data.
    TCalcData* data = DataOf(*m_AssetManager, serie.AssetID);
    TCustomDataSerie* found = data ? data->FindDataSerie(serie) : nullptr;
    if (found) found->ResetCandleCloseTimerInterval();
    AppendLogCalc("TCalcDaemon.HandleResetDataSerieCandleCloseTimer: {}{}", serie.ToString(),
                  found ? "" : (data ? " DataSerie=nill" : " Asset=nill"));
  }
}

// Each asset leaves the request before its export starts, so that one that cannot start is not posted again with
// the rest.
void TCalcDaemon::HandleExportCSV(TConfigExportCSV Request) {
  const std::string strFolder = Trim(Request.strFolder);
  while (!Request.lstAssets.empty()) {
    // A copy, because the next line erases the element it came from.
    const TAssetIdentifier AssetID = Request.lstAssets.front();
    Request.lstAssets.erase(Request.lstAssets.begin());
    try {
      // The list owns the exporter through a unique_ptr, so the reference stays valid when the
      // list grows, and the exporter lives on after this method returns.
      TExportCSV& exporter = *m_lstCSVExport.emplace_back(
          std::make_unique<TExportCSV>(AssetID, Request, strFolder + "/" + AssetID.ToFileName()));
      exporter.RequestExport2Csv();
    } catch (...) {
      // The remaining assets go into a new message before the exception is passed on to
      // ProcessMessage, which reports it. With A, B and C where B fails, A has been started, C is
      // posted alone and B is not tried again.
      if (!Request.lstAssets.empty()) Post(WM_EXPORT_CSV, std::move(Request));
      throw;
    }
  }
}

void TCalcDaemon::OnPerformanceProc() {
  // Share of one timer interval spent in handled messages: with an interval of 1000 ms,
  // 250,000,000 ns of load give 25 percent. This holds as long as the method runs once per
  // interval of m_AliveTimer.
  const double percent = 100.0 * static_cast<double>(m_nMsgsLoad) / (m_AliveTimer.Interval() * 1.0 * NanosPerMilli);
  AppendLogCalc("TCalcDaemon.OnPerformanceProc : CalcAlive : MsgCount={} Load={}%", m_nMsgsProcessed,
                Format("%.1n", percent));
  // Both counters restart here, so each report covers the time since the previous one.
  m_nMsgsProcessed = m_nMsgsLoad = 0;
}

}  // namespace velmar
