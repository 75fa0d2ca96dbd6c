// The callback manager's life cycle, and the session and health states that it reports.
#include "api/connector_callback_manager.h"

#include <mutex>
#include <utility>

#include "api/connector_thread.h"
#include "api/watchdogs.h"
#include "assets/book.h"
#include "assets/ticker_info_manager.h"
#include "core/process_wide.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "model/ports/calc_daemon.h"
#include "net/login/login_manager.h"

namespace velmar {
namespace {

using enum TConnectorStateType;

// Both watchdogs get this threshold. The engine watchdog also gets the poll interval below, which
// fits into it 30 / 5 = 6 times.
constexpr int c_nWatchdogThresholdSeconds = 30;
constexpr int c_nEnginePollSeconds = 5;

// Holds the owning reference. Lock covers just the copy or swap of Manager; the raw global
// pointers that Publish sets are outside it.
struct TManagerSlot {
  std::mutex Lock;
  std::shared_ptr<TConnectorCallbackManager> Manager;
};

TManagerSlot& Slot() { return ProcessWide<TManagerSlot>(); }

// The raw pointers change before the slot does, so on teardown they are already null when the slot
// gives up its reference.
void Publish(std::shared_ptr<TConnectorCallbackManager> manager) {
  g_ConnectorSender = manager.get();
  g_ConnectorCallbacks = manager.get();
  g_PriceBookCallbacks = manager.get();
  const std::scoped_lock lock(Slot().Lock);
  // After the swap the parameter holds the previous manager. Locals are destroyed before
  // parameters, so the lock is let go first and a manager whose last reference this was is not
  // destroyed under it.
  Slot().Manager.swap(manager);
}

// Lets go of the manager before the callback is called.
template <class Callback>
Callback CurrentCallback(std::atomic<Callback> THostCallbacks::*field) {
  // This copy keeps the manager alive for the load and ends with the return, so the caller is left
  // with a plain function pointer, or null when no manager is published.
  const auto manager = GetConnectorCallback();
  return manager ? (manager->Callbacks().*field).load() : nullptr;
}

void ReportState(TStateCallback callback, TConnectorStateType type, std::int32_t value) {
  CallHostIfSet("TConnectorCallbackManager.InvokeStateCallback", callback, Ord(type), value);
}

// The calculation thread exists only after a login.
std::optional<std::int32_t> CalcHeartbeat() {
  // An empty result is distinct from a counter of 0: it says that there is no loop to watch, not
  // that the loop has made no turn.
  return GlobalCalcDaemon.load() ? std::optional(CalcLoopCounter.load()) : std::nullopt;
}

// Two different refusals share one host value, and every code without a case of its own reaches
// the host as VELMAR_LOGIN_OTHER_ERROR.
std::int32_t LoginStateOf(TLoginResultCode result) {
  using enum TLoginResultCode;
  switch (result) {
    case actOK: return VELMAR_LOGIN_OK;
    case actInvalidCode:
    case actWrongPass: return VELMAR_LOGIN_REFUSED;
    case actInvalidPass: return VELMAR_LOGIN_INVALID_PASSWORD;
    case actBlockedPass: return VELMAR_LOGIN_BLOCKED_PASSWORD;
    case actExpiredPass: return VELMAR_LOGIN_EXPIRED_PASSWORD;
    default: return VELMAR_LOGIN_OTHER_ERROR;
  }
}

}  // namespace

void CreateConnectorCallbackManager() {
  // The manager is fully constructed before Publish is entered, so a constructor that throws
  // changes neither the globals nor the slot.
  GuardedSilent("CreateConnectorCallbackManager: ", [] { Publish(std::make_shared<TConnectorCallbackManager>()); });
}

// This drops the slot's reference only. A thread that still holds a result of GetConnectorCallback
// keeps the object alive until it lets go.
void DestroyConnectorCallbackManager() { Publish(nullptr); }

// The copy is made under the lock, so the reference is counted before a concurrent Publish can
// swap the manager out.
std::shared_ptr<TConnectorCallbackManager> GetConnectorCallback() {
  const std::scoped_lock lock(Slot().Lock);
  return Slot().Manager;
}

// Both are defaulted here and not in the header, because the unique_ptr members need the complete
// watchdog types, which the header only declares.
TConnectorCallbackManager::TConnectorCallbackManager() = default;
TConnectorCallbackManager::~TConnectorCallbackManager() = default;

void TConnectorCallbackManager::ExecuteCreate() {
  TBaseCallbackManager::ExecuteCreate();
  if (g_LoginManager) {
    g_LoginManager->AddServerConnectionSubscriber(this);
    g_LoginManager->AddLoginSubscriber(this);
  }

  const std::unique_lock lock(m_csRunning);
  m_FeedWatchdog = std::make_unique<TConnectorFeedWatchdog>(&OnFeedWatchdogStateChange, c_nWatchdogThresholdSeconds);
  m_Queues = std::make_unique<TQueues>(Handle());
  m_EngineWatchdog =
      std::make_unique<TEngineHealthWatchdog>(&OnEngineHealthStateChange, &ConnectorHeartbeat, &CalcHeartbeat,
                                              c_nEnginePollSeconds, c_nWatchdogThresholdSeconds);
  m_FeedWatchdog->Start();
  m_EngineWatchdog->Start();
  // The gate opens last: a producer that gets through it must find the queues and the feed
  // watchdog built.
  m_gQueues.Open();
}

void TConnectorCallbackManager::InitializeAfterLogin() {
  // The flag keeps a second login from subscribing twice. Without a loader it stays false, so the
  // next login tries again.
  if (TBaseDataLoader* loader = g_DataLoader; loader && !m_bListensToTickerInfo) {
    loader->TickerInfoManager().AddTickerInfoSubscriber(this);
    m_bListensToTickerInfo = true;
  }
  AddRoutingSubscribers();
}

void TConnectorCallbackManager::ExecuteDestroy() {
  // The queues go before the window, so that no producer posts to a window that is gone.
  m_gQueues.Close();
  std::unique_lock lock(m_csRunning);
  m_Queues.reset();
  // With the pointers moved out, GetHealthState finds no engine watchdog and answers
  // shsResponsive. The watchdogs themselves are released further down, after the unlock, so that
  // readers of m_csRunning don't wait for that.
  auto feedWatchdog = std::move(m_FeedWatchdog);
  auto engineWatchdog = std::move(m_EngineWatchdog);
  lock.unlock();

  TBaseCallbackManager::ExecuteDestroy();
  ReleaseWatchdog(std::move(feedWatchdog));
  ReleaseWatchdog(std::move(engineWatchdog));
  if (g_LoginManager) {
    g_LoginManager->RemoveServerConnectionSubscriber(this);
    g_LoginManager->RemoveLoginSubscriber(this);
  }
  if (TBaseDataLoader* loader = g_DataLoader; loader && m_bListensToTickerInfo) {
    loader->TickerInfoManager().RemoveTickerInfoSubscriber(this);
  }
  // Cleared even when the loader is already gone, so that a later InitializeAfterLogin can
  // subscribe again.
  m_bListensToTickerInfo = false;
  RemoveRoutingSubscribers();
  // The assets outlive the manager, so none may keep it as a listener.
  for (const auto& asset : m_dctAssets.Values()) {
    UnsubscribeAssetQuote(*asset);
    if (asset->m_Asset && IsSubscriptionActive(asset->m_ssPriceBook))
      asset->m_Asset->PriceBook().RemoveBookSubscriber(this);
  }
}

void TConnectorCallbackManager::LoginResult(const TLoginRec& /*login*/, const LoginInfoType& info) {
  // The log entry doesn't end the handling: the host is still told of the result below.
  if (info.LoginResult >= TLoginResultCode::actSAMLRedirect && info.LoginResult != TLoginResultCode::actNone) {
    AppendLogError("TConnectorCallbackManager.LoginResult: [UnknownResult] | Result={}",
                   LoginResultToString(info.LoginResult));
  }
  InvokeStateCallback(cstLogin, LoginStateOf(info.LoginResult));
}

void TConnectorCallbackManager::ServerConnectionChange(TConnectionState state, std::int32_t /*clientIndex*/,
                                                       BrivantoServiceType service) {
  switch (service) {
    case BrivantoServiceType::nstZephel: return InvokeStateCallback(cstMarketData, Ord(state));
    case BrivantoServiceType::nstKrovan: return InvokeStateCallback(cstRouting, Ord(state));
    case BrivantoServiceType::nstInfo: return;  // the host hears of this one through the login result
    default:
      AppendLogError("TConnectorCallbackManager.ServerConnectionChange: [UnknownService] | Service={} State={}",
                     ServerTypeToStr(service), ConnectionStateToString(state));
  }
}

void TConnectorCallbackManager::InvokeStateCallback(TConnectorStateType a_nStateType, std::int32_t a_nValue) {
  // The atomic is read once, into ReportState's parameter, so the test for null and the call see
  // the same pointer.
  ReportState(m_Callbacks.m_StateCallback, a_nStateType, a_nValue);
}

// A stall and its end use cstMarketData, the same state type as the connection changes from
// ServerConnectionChange, so the host gets both kinds of news in one stream.
void TConnectorCallbackManager::OnFeedWatchdogStateChange(bool a_bStalled) {
  ReportState(CurrentCallback(&THostCallbacks::m_StateCallback), cstMarketData,
              a_bStalled ? VELMAR_CONNECTION_STALLED : VELMAR_CONNECTION_LOGGED);
}

void TConnectorCallbackManager::OnEngineHealthStateChange(bool a_bFrozen) {
  CallHostIfSet("TConnectorCallbackManager.InvokeHealthCallback", CurrentCallback(&THostCallbacks::m_HealthCallback),
                a_bFrozen ? shsFrozen : shsResponsive);
}

TSystemHealthState TConnectorCallbackManager::GetHealthState() const {
  const std::shared_lock lock(m_csRunning);
  // Before ExecuteCreate and after ExecuteDestroy there is no watchdog, which counts as
  // responsive.
  return m_EngineWatchdog && m_EngineWatchdog->IsFrozen() ? shsFrozen : shsResponsive;
}

bool TConnectorCallbackManager::HasAssetListCallback() const {
  return m_Callbacks.m_AssetListCallback.load() || m_Callbacks.m_AssetListInfoCallback.load() ||
         m_Callbacks.m_AssetListInfoCallbackV2.load();
}

bool TConnectorCallbackManager::HasAdjustHistoryCallback() const {
  return m_Callbacks.m_AdjustHistoryCallback.load() || m_Callbacks.m_AdjustHistoryCallbackV2.load();
}

}  // namespace velmar
