// The hub's life cycle, its window, and the walks over its clients.

#include "hub/data_feed_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/globals.h"
#include "core/guarded.h"
#include "hub/exchange_rules.h"
#include "hub/info/info_client.h"
#include "hub/ticker_info_repo.h"
#include "logging/connection_diagnostics.h"
#include "marketdata/zephel_client.h"
#include "net/ping_manager.h"
#include "net/server_list.h"
#include "platform/process.h"
#include "routing/protocol/krovan_client.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;

constexpr std::int64_t c_nSlowMessageTime = 100 * NanosPerMilli;

// A plain pointer, so that a host that exits without finalising destroys nothing under the running threads.
constinit std::atomic<TDataFeedManager*> s_Hub = nullptr;

// Restarts the watch after logging, so each line gives the time of its own step and not the total
// since creation.
void LogStep(std::string_view step, TStopwatch& watch) {
  AppendLogPerformance(fmt::format("TDataFeedManager.Create {}", step), PerformanceLogType::pltVelmar,
                       watch.ElapsedNanos());
  watch.Restart();
}

// The three globals are the same hub seen through its three interfaces; null withdraws them
// together.
void Publish(TDataFeedManager* hub) {
  g_DataFeeder = hub;
  g_MarketDataFeed = hub;
  g_RoutingFeed = hub;
}

}  // namespace

void CreateDataFeeder(std::unique_ptr<IPingManager> Ping) {
  if (s_Hub) return;
  GuardedSilent("CreateDataFeeder Failed | ", [&] {
    // The pointer is set only after the constructor has returned, so code that runs during
    // construction still gets null from DataFeedManager, and a constructor that throws leaves no
    // hub.
    s_Hub = std::make_unique<TDataFeedManager>(std::move(Ping), TConnectionMode::cmDefault).release();
    Publish(s_Hub);
  });
}

void CreateServices() {
  GuardedSilent("CreateServices Failed | ", [] { Deref(DataFeedManager()).InitializeServices(); });
}

void DestroyDataFeeder() {
  // The interfaces are withdrawn before the hub ends. The local owner then runs the destructor at
  // the end of this scope, when DataFeedManager already gives null.
  Publish(nullptr);
  const std::unique_ptr<TDataFeedManager> hub(s_Hub.exchange(nullptr));
}

TDataFeedManager* DataFeedManager() { return s_Hub; }

// Members are initialised in the order of their declaration, so m_Window must stay declared before
// m_mhPendingRequests, which takes its handle.
TDataFeedManager::TDataFeedManager(std::unique_ptr<IPingManager> Ping, TConnectionMode PreferedMode)
    : m_nDefaultExchange(c_nBuiltInDefaultExchange),
      m_cmPreferedMode(PreferedMode),
      m_Ping(std::move(Ping)),
      m_Window(g_DataFeedManagerHandle, [this](TMessage& message) { ProcessMessage(message); }),
      m_mhPendingRequests(m_Window.Handle(), WM_SERVER_PENDING_REQUEST) {
  // A copy, so that restarting it for each step leaves m_SinceCreation running. The first step
  // therefore includes the making of the window and the request queue.
  auto watch = m_SinceCreation;
  AppendLogMessages("TDataFeedManager       Handle:{}", format_as(GetHandle()));
  LoadExchangeFromReg();
  g_ConnectionDiagnostics.Clear();
  LogStep("Begin", watch);

  m_InfoClient = std::make_unique<TInfoClient>(GetHandle(), Deref(m_Ping), m_cmPreferedMode);
  m_Ping->AddClient(*m_InfoClient);
  // Must come before Start, so that the Info client knows the versions of the server lists when
  // its thread begins.
  AnnounceServerFileVersions(m_InfoClient->ConnectionMode());
  LogStep("TInfoClient.Create", watch);

  m_InfoClient->Start();
  m_Ping->Start();
  AppendLogMessages("TDataFeedManager       Creation Completed");
  LogStep("TInfoClient.Start", watch);
}

TDataFeedManager::~TDataFeedManager() {
  // Client threads call the hub and the ping manager, so all of them end before any member does.
  {
    // The lock is held only to clear the flag. Holding it during the waits below could block a
    // client thread that needs it in order to end.
    const TLock lock(m_csCreateZephel);
    m_bThreadsStarted = false;
  }
  // The client leaves the ping manager first, then is asked to end, and only then is waited for;
  // waiting before Release would wait for a thread that nobody has told to stop.
  const auto stop = [this](TCustomClient& client) {
    m_Ping->RemoveClient(client);
    client.Release();
    client.WaitFor();
  };
  stop(*m_InfoClient);
  if (const auto krovan = KrovanClient()) stop(*krovan);
  for (auto* client : ZephelClients()) stop(*client);

  // Both are declared before m_Ping and m_Window, so left to themselves they would be destroyed
  // after them. Dropping the hub's hold on the clients here lets them go while those members still
  // exist.
  ExchangeKrovanClient(nullptr);
  m_lstZephelClient.clear();
}

void TDataFeedManager::AnnounceServerFileVersions(TConnectionMode mode) {
  for (const auto service : {nstInfo, nstKrovan, nstZephel, nstZephelReplay}) {
    m_InfoClient->SetInitialServerFileVersion(service, TServerListManager::GetServerList(service, mode)->svVersion);
  }
}

void TDataFeedManager::InitializeServices() {
  for (const auto& argument : CommandLineArguments()) {
    const auto param = ParseExchangeServerParam(argument);
    // Arguments that do not parse, or that name another service, are skipped here.
    if (!param || param->nstService != nstZephel) continue;
    // The result is not needed, as the hub itself keeps the client that the lookup creates.
    GetZephelClientForExchange(TClientKey::Of(param->nExchange), "InitializeServices-Param", TLookup::Create);
  }
  if (!HasKrovanClient()) CreateKrovanClient();
  // Guarded on its own, so a failure costs only the ticker repository; HandleTickerList copes with
  // its absence.
  GuardedSilent("CreateTickerInfoRepo Failed | ", [this] {
    if (!m_TickerInfoRepo) m_TickerInfoRepo = std::make_unique<TTickerInfoRepoManager>();
  });
}

void TDataFeedManager::Start() {
  // The flag and the walk share one lock, so a client made on another thread is either in the list
  // by now or is created after the flag is set.
  const TLock lock(m_csCreateZephel);
  m_bThreadsStarted = true;
  // Info is left out because the constructor has started it. The test of Started lets this be
  // called again without starting a thread twice.
  ForEachClient({nstZephel, nstZephelReplay, nstKrovan}, [](TCustomClient& client) {
    if (!client.Started()) client.Start();
    client.UpdateHandles();
  });
  AppendLogVelmar("TDataFeedManager.Start");
}

void TDataFeedManager::Release() {
  const TLock lock(m_csCreateZephel);
  // A client that a late request creates must not start a thread that nobody would end.
  m_bThreadsStarted = false;
  const auto release = [](std::string_view name, auto& target) {
    AppendLogVelmar("TDataFeedManager.Release {}", name);
    target.Release();
  };
  if (m_KrovanClient) release("m_KrovanClient", *m_KrovanClient);
  release("m_InfoClient", *m_InfoClient);
  ForEachZephelClient([&](TZephelClient& client) { release("m_ZephelClient", client); });
  release("m_Ping", *m_Ping);
}

// Without the lock, which an ending thread may still need.
void TDataFeedManager::WaitFor() {
  const auto wait = [](std::string_view name, TCustomClient& client) {
    AppendLogVelmar("TDataFeedManager.WaitFor {}", name);
    // A client that was created but never started has no thread to wait for.
    if (client.Started()) client.WaitFor();
  };
  if (const auto krovan = KrovanClient()) wait("m_KrovanClient", *krovan);
  wait("m_InfoClient", *m_InfoClient);
  for (auto* client : ZephelClients()) wait("m_ZephelClient", *client);
  AppendLogVelmar("TDataFeedManager.WaitFor m_Ping");
  m_Ping->WaitFor();
}

TDataFeedManager::TThreadStatus TDataFeedManager::GetThreadStatus() {
  const auto hasThread = [](const TCustomClient* client) { return client && client->ThreadID() != 0; };
  // Looks up existing clients only, so that asking for the status does not create one. The
  // temporary shared pointer keeps the routing client alive until hasThread returns.
  return {.bZephel = hasThread(GetDefaultZephelClient("GetThreadStatus", TLookup::Existing)),
          .bKrovan = hasThread(KrovanClient().get()),
          .bInfo = hasThread(m_InfoClient.get())};
}

void TDataFeedManager::SendHeartbeat(TServiceHeartbeats& heartbeats) {
  // Without a routing client its record would otherwise stay, with an old time and count.
  if (!HasKrovanClient()) heartbeats.erase(ServiceIdentifierOf(nstKrovan));
  ForEachClient({nstInfo, nstKrovan, nstZephel, nstZephelReplay}, [&](TCustomClient& client) {
    // Creates the record at the first heartbeat. Clients with the same identifier share one
    // record, so two of them raise its count by 2 in one round.
    auto& heartbeat = heartbeats[client.GetServiceID()];
    heartbeat.ServiceID = client.GetServiceID();
    client.SendHeartbeat();
    heartbeat.dtLastSent = GetServerDateTime();
    ++heartbeat.nMessagesSent;
  });
}

void TDataFeedManager::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  // Kept for the log lines that follow the dispatch.
  const auto id = message.ID();
  if (const auto krovan = KrovanClient(); !krovan || !krovan->Logged()) {
    TConnectionLog(nstKrovan, -1)("TDataFeedManager.ProcessMessage: MsgID={}", GetWindowMessageName(id));
  }
  Guarded("TDataFeedManager.ProcessMessage", [&] { Dispatch(message); });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageTime) {
    AppendLogPerformance("TDataFeedManager.ProcessMessage : " + GetWindowMessageName(id), PerformanceLogType::pltVelmar,
                         elapsed);
  }
}

void TDataFeedManager::Dispatch(TMessage& message) {
  switch (message.ID()) {
    case WM_SOCKET_CLIENT_READY: return HandleClientReady(message.Get<TThreadID>());
    case WM_SERVER_PENDING_REQUEST: return HandlePendingServerRequest();
    case WM_SERVER_FILE_OK: return HandleServerFileOK(message.Get<BrivantoServiceType>());
    case WM_TICKER_LIST: return HandleTickerList(message.Get<TTickerListReq>());
    default: return;
  }
}

// Every search answers the repository, whoever asked: what it names is known from then on.
void TDataFeedManager::HandleTickerList(const TTickerListReq& results) {
  // Until InitializeServices has made the repository, results are dropped.
  if (m_TickerInfoRepo) m_TickerInfoRepo->ServerTickerList(results.lstTicker);
}

void TDataFeedManager::HandleClientReady(TThreadID thread) {
  // The message names only a thread, so it is compared with each client's thread; the lock keeps
  // the list from changing meanwhile.
  const TLock lock(m_csCreateZephel);
  if (m_KrovanClient && m_KrovanClient->ThreadID() == thread) {
    AppendLogConnection("TDataFeedManager.HandleClientReady: Krovan", nstKrovan, -1);
    m_Krovan.Ready = true;
  }
  if (m_InfoClient->ThreadID() == thread) {
    AppendLogConnection("TDataFeedManager.HandleClientReady: Info", nstInfo, -1);
    m_Info.Ready = true;
  }
  for (const auto& connection : m_lstZephelClient) {
    const auto& client = *connection->Client;
    if (client.ThreadID() != thread) continue;
    connection->Ready = true;
    const auto index = client.GetClientIndex();
    TConnectionLog(client.GetServiceType(), index)("TDataFeedManager.HandleClientReady: Zephel({})", index);
  }
}

void TDataFeedManager::HandleServerFileOK(BrivantoServiceType service) {
  MarkServerFileReady(service);
  AppendLogVelmar("TDataFeedManager.HandleServerFileOK: Service={}", ServerTypeToStr(service));
}

// Copies the pointers under the lock so that the caller can go through them without it, as WaitFor
// and the destructor must.
std::vector<TZephelClient*> TDataFeedManager::ZephelClients() const {
  std::vector<TZephelClient*> clients;
  ForEachZephelClient([&](TZephelClient& client) { clients.push_back(&client); });
  return clients;
}

bool TDataFeedManager::AnyZephelClient(const std::function<bool(TZephelClient&)>& predicate) const {
  // Held for the whole walk. It is re-entrant, so the predicate may call back into the hub on this
  // thread.
  const TLock lock(m_csCreateZephel);
  bool found = false;
  // By index, because a call may create a client.
  for (std::size_t i = 0; i < m_lstZephelClient.size() && !found; ++i) {
    // When the predicate throws, found stays false and the next client is tried. If a call makes
    // the list grow, the client in hand stays where it is, because the list holds pointers.
    Guarded([&] { found = predicate(*m_lstZephelClient[i]->Client); },
            [&](const std::string& error) {
              AppendLogError("TDataFeedManager.ForEachZephelClient: Index={} | {}", i, error);
            });
  }
  return found;
}

void TDataFeedManager::ForEachZephelClient(const TZephelCall& call) const {
  // Answering false each time keeps the walk from stopping early.
  AnyZephelClient([&](TZephelClient& client) {
    call(client);
    return false;
  });
}

// Counts the clients that exist, whether connected or not.
int TDataFeedManager::CountZephelClients(BrivantoServiceType service) const {
  return static_cast<int>(std::ranges::count(ZephelClients(), service, &TZephelClient::GetServiceType));
}

void TDataFeedManager::ForEachClient(std::initializer_list<BrivantoServiceType> services,
                                     const std::function<void(TCustomClient&)>& call) const {
  // Both market-data services share one client list, hence the filter by type. An exception from a
  // market-data client is logged by the inner walk, while one from the Info or routing client
  // leaves this function and ends the round.
  for (const auto service : services) {
    if (service == nstInfo) {
      call(*m_InfoClient);
    } else if (service != nstKrovan) {
      ForEachZephelClient([&](TZephelClient& client) {
        if (client.GetServiceType() == service) call(client);
      });
    } else if (const auto krovan = KrovanClient()) {
      call(*krovan);
    }
  }
}

}  // namespace velmar
