// The exports that start and stop the library. The host calls them one at a time.
#include <fmt/format.h>

#include <functional>
#include <memory>

#include "api/connector_callback_manager.h"
#include "api/connector_thread.h"
#include "api/export_support.h"
#include "api/initialization_manager.h"
#include "api/routing_globals.h"
#include "api/run_state.h"
#include "api/watchdogs.h"
#include "core/build_profile.h"
#include "core/component_support.h"
#include "core/deferred_release.h"
#include "core/engine_lock.h"
#include "core/globals.h"
#include "core/registry_keys.h"
#include "logging/log_lifecycle.h"
#include "logging/usage_statistics.h"
#include "net/openssl_wrapper.h"
#include "periphery/images/image_units.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "platform/locks.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/unanswered_requests.h"

using namespace velmar;

namespace {

struct TStoredServers {
  TServerAddress Zephel;
  TServerAddress Krovan;
};

// These two outlast DLLFinalize.
constinit bool g_bOpenSSLReady = false;

TStoredServers& StoredServers() {
  static TStoredServers servers;
  return servers;
}

// Once per process: a statistics sender that DLLFinalize has stopped is not started again.
bool ExtractOpenSSLLibraries() {
  if (!g_bOpenSSLReady) g_bOpenSSLReady = TOpenSSLWrapper::Load() && InitializeStatisticWriter();
  return g_bOpenSSLReady;
}

struct TInitializer {
  std::string_view strName;
  const char16_t* User = nullptr;
  const char16_t* Password = nullptr;
  // Gives the suspended thread and its callback manager what the host passed.
  std::function<void(TConnectorThread&, THostCallbacks&)> Configure;
  std::string_view strBanner;  // none when empty
  std::uintptr_t nAddress = 0;
};

void ApplyStoredServers(TConnectorOptions& options) {
  if (StoredServers().Zephel.IsComplete()) options.ZephelServer = StoredServers().Zephel;
  if (StoredServers().Krovan.IsComplete()) options.KrovanServer = StoredServers().Krovan;
}

// Either the thread runs and is published, or nothing of it is left and the next initialiser starts afresh.
void StartConnector(const TInitializer& initializer) {
  std::unique_ptr<TConnectorThread> connector;
  try {
    connector = std::make_unique<TConnectorThread>(Utf16ToUtf8(initializer.User), Utf16ToUtf8(initializer.Password));
    initializer.Configure(*connector, GetConnectorCallback()->Callbacks());
    g_ConnectorThread = connector.get();
    connector->Start();
  } catch (...) {
    g_ConnectorThread = nullptr;
    g_bMarketDataOnly = false;
    throw;
  }
  static_cast<void>(connector.release());  // DLLFinalize takes it back from g_ConnectorThread
}

void LogStart(const TInitializer& initializer) {
  if (!initializer.strBanner.empty()) {
    const std::string banner = fmt::format("************************ {} (32 bit) {} **************************",
                                           initializer.strBanner, GetVersionText());
    AppendLogMessages(banner);
    AppendLog(banner);
    AppendLog("@{}=${:016X}", initializer.strName, initializer.nAddress);
  }
  AppendLog("Warsaw Instalado: False");  // that security module does not exist for this system
  AppendLogMachineDiag();
  AppendLog("Caminho Registro: {}", ProgramRegistryKey());
  AppendLog("Caminho .exe    : {}", ExecutablePath());
}

int32_t Initialize(const TInitializer& initializer) {
  if (g_ConnectorThread.load()) return BV_OK;
  // The last run's memory is given back before this one takes its own.
  JoinDeferredRelease();
  LibraryStartTime();
  LoadSettings();
  if (!ExtractOpenSSLLibraries()) return BV_INTERNAL_ERROR;
  InitializeLogs();
  InitializeComponentUnits();
  InitializeImageUnits();
  if (const std::string error = SettingsError(); !error.empty()) AppendLogError("settings.json was ignored: {}", error);
  StartConnector(initializer);
  LogStart(initializer);
  return BV_OK;
}

// The callbacks that both login initialisers take, in the order of their arguments.
void SetMarketCallbacks(THostCallbacks& callbacks, TStateCallback state, TTradeCallback trade, TDailyCallback daily,
                        TPriceBookCallback priceBook, TOfferBookCallback offerBook, THistoryTradeCallback historyTrade,
                        TProgressCallback progress, TTinyBookCallback tinyBook) {
  callbacks.m_StateCallback = state;
  callbacks.m_TradeCallback = trade;
  callbacks.m_DailyCallback = daily;
  callbacks.m_PriceBookCallback = priceBook;
  callbacks.m_OfferBookCallback = offerBook;
  callbacks.m_HistoryTradeCallback = historyTrade;
  callbacks.m_SerieProgressCallback = progress;
  callbacks.m_TinyBookCallback = tinyBook;
}

void ReportDisconnected() {
  const auto manager = GetConnectorCallback();
  if (!manager) return;
  manager->InvokeStateCallback(TConnectorStateType::cstLogin, VELMAR_LOGIN_REFUSED);
  manager->InvokeStateCallback(TConnectorStateType::cstRouting, VELMAR_CONNECTION_DISCONNECTED);
  manager->InvokeStateCallback(TConnectorStateType::cstMarketData, VELMAR_CONNECTION_DISCONNECTED);
}

// How long DLLFinalize waits for the routing server to answer the requests that the host sent.
constexpr std::int64_t c_nRoutingDrainMs = 5'000;

// Orders, cancels and changes that the host sent just before finalising are on their way to the routing server: they
// get a bounded time to be answered, and the wait ends as the last answer comes. Those still unanswered when the
// connector thread ends are reported as not sent (see TConnectorThread::ExecuteDestroy).
void DrainRoutingSendQueue() {
  std::shared_ptr<const TUnansweredRequests> requests;
  {
    const TEngineLock lock;
    if (const TRoteamentoManager* routing = g_Roteamento) requests = routing->OrderResults().SharedUnansweredRequests();
  }
  if (!requests) return;
  const std::int64_t first = requests->Count();
  if (first == 0) return;
  const TStopwatch watch;
  const std::int64_t left = requests->WaitForNone(c_nRoutingDrainMs);
  AppendLogDLL("ConnectorLibrary.DLLFinalize: RoutingSendQueue Unanswered={} Left={} WaitedMs={}", first, left,
               watch.ElapsedNanos() / NanosPerMilli);
}

void StopConnector() {
  const std::unique_ptr<TConnectorThread> connector(g_ConnectorThread);
  if (!connector) return;
  DrainRoutingSendQueue();
  ReportDisconnected();
  connector->Stop();
  // Until these end, the callbacks that hold them may still call exports, which use the thread's object.
  JoinAbandonedWatchdogs();
  g_ConnectorThread = nullptr;
}

int32_t StoreServer(std::string_view name, TServerAddress& stored, TServerAddress address) {
  stored = std::move(address);
  AppendLogDLL("ConnectorLibrary.{}: Server={}:{}", name, stored.strServer, stored.strPort);
  return BV_OK;
}

}  // namespace

int32_t DLLInitializeLogin(const char16_t* user, const char16_t* password, TStateCallback stateCallback,
                           THistoryCallback historyCallback, TOrderChangeCallback orderChangeCallback,
                           TAccountCallback accountCallback, TTradeCallback tradeCallback, TDailyCallback dailyCallback,
                           TPriceBookCallback priceBookCallback, TOfferBookCallback offerBookCallback,
                           THistoryTradeCallback historyTradeCallback, TProgressCallback progressCallback,
                           TTinyBookCallback tinyBookCallback) {
  const auto configure = [&](TConnectorThread& connector, THostCallbacks& callbacks) {
    SetMarketCallbacks(callbacks, stateCallback, tradeCallback, dailyCallback, priceBookCallback, offerBookCallback,
                       historyTradeCallback, progressCallback, tinyBookCallback);
    callbacks.m_HistoryCallback = historyCallback;
    callbacks.m_OrderChangeCallback = orderChangeCallback;
    callbacks.m_AccountCallback = accountCallback;
    ApplyStoredServers(connector.Options());
  };
  return GuardedExport(__func__, [&] {
    return Initialize({"DLLInitializeLogin", user, password, configure, "DLLInitialize",
                       reinterpret_cast<std::uintptr_t>(&DLLInitializeLogin)});
  });
}

int32_t DLLInitializeMarketLogin(const char16_t* user, const char16_t* password, TStateCallback stateCallback,
                                 TTradeCallback tradeCallback, TDailyCallback dailyCallback,
                                 TPriceBookCallback priceBookCallback, TOfferBookCallback offerBookCallback,
                                 THistoryTradeCallback historyTradeCallback, TProgressCallback progressCallback,
                                 TTinyBookCallback tinyBookCallback) {
  const auto configure = [&](TConnectorThread& connector, THostCallbacks& callbacks) {
    SetMarketCallbacks(callbacks, stateCallback, tradeCallback, dailyCallback, priceBookCallback, offerBookCallback,
                       historyTradeCallback, progressCallback, tinyBookCallback);
    g_bMarketDataOnly = true;
    ApplyStoredServers(connector.Options());
  };
  return GuardedExport(__func__, [&] {
    return Initialize({"DLLInitializeMarketLogin", user, password, configure, "DLLMarketInitialize",
                       reinterpret_cast<std::uintptr_t>(&DLLInitializeMarketLogin)});
  });
}

int32_t InitializeCustom(TStateCallback stateCallback) {
  const auto configure = [&](TConnectorThread&, THostCallbacks& callbacks) {
    callbacks.m_StateCallback = stateCallback;
    AppendLogDLL("ConnectorLibrary.InitializeCustom");
  };
  return GuardedExport(__func__, [&] { return Initialize({.strName = "InitializeCustom", .Configure = configure}); });
}

int32_t DLLFinalize() {
  return GuardedExport(__func__, [] {
    if (InHostCallback()) throw Exception("Called from a callback, whose thread it would wait for");
    // What the teardown only has to free is freed once this returns.
    const TDeferredRelease deferred;
    FreeStatisticWriter();
    StopConnector();
    FinalizeImageUnits();
    FinalizeComponentUnits();
    // The connector thread has closed the logs, unless an initialiser failed before it ran.
    FinalizeLogs();
    ResetRunState();
    return BV_OK;
  });
}

int32_t SetServerAndPort(const char16_t* server, const char16_t* port) {
  return GuardedExport(__func__, [&] {
    return StoreServer("SetServerAndPort", StoredServers().Zephel, {Utf16ToUtf8(server), Utf16ToUtf8(port)});
  });
}

int32_t SetServerAndPortRoteamento(const char16_t* server, const char16_t* port) {
  return GuardedExport(__func__, [&] {
    return StoreServer("SetServerAndPortRoteamento", StoredServers().Krovan,
                       server && port ? TServerAddress{Utf16ToUtf8(server), Utf16ToUtf8(port)}
                                      : TServerAddress{SettingText("routing.staging_server"), "643"});
  });
}
