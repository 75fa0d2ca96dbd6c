// The construction of a market-data client, and its choice of a server.
//
// A client starts on any free server that has its exchange, and takes over that server's set of exchanges. From then
// on it only moves to servers with the same set, or, after one fruitless round, with at least that set.

#include "marketdata/zephel_client.h"

#include <fmt/format.h>

#include <algorithm>

#include "logging/usage_statistics.h"
#include "marketdata/realtime_processor.h"
#include "model/ports/market_data_feed.h"
#include "net/server_list.h"
#include "net/socket_thread.h"
#include "platform/process.h"

namespace velmar {
namespace {

// One feed and the exchanges it carries, where each character of the string is one exchange code.
struct TFeedExchanges {
  std::uint8_t nFeedType;
  std::string_view strExchanges;  // one byte each
};

// The exchanges that share a staging server, by feed.
constexpr std::array<std::array<TFeedExchanges, 2>, 5> c_ExchangeGroups{{
    {{{c_nFeedRealTime, "AF#BDVE"}}},
    {{{c_nFeedDelayed, "FBMlmnXNuYR\\`bdejiv"}, {c_nFeedRealTime, "c"}}},
    {{{c_nFeedRealTime, "MlmnXNuYO\x10R\\`bdeitjvw"}}},
    {{{c_nFeedBinaryLevel2, "MlmnNuYtjw"}}},
    {{{c_nFeedBinaryLevel1, "MlmnNuYtjvw"}}},
}};

// Empty when no group has the entry.
TServerExchanges ExchangeGroupOf(TServerExchangeRec entry) {
  // Both exchange and feed must match, so 'B' in real time finds the first group and 'B' delayed
  // the second. A group with a single feed leaves its other slot empty, which adds nothing.
  for (const auto& feeds : c_ExchangeGroups) {
    TServerExchanges group;
    for (const auto& feed : feeds) {
      for (const std::uint8_t exchange : feed.strExchanges) group.push_back({exchange, feed.nFeedType});
    }
    if (std::ranges::count(group, entry) > 0) return group;
  }
  return {};
}

// True when nothing is wanted, so a client without a filter is content with any list.
bool ContainsAll(TServerExchangeSpan exchanges, TServerExchangeSpan wanted) {
  return std::ranges::all_of(wanted, [&](const auto& entry) { return ContainsServerExchange(exchanges, entry); });
}

// Takes both developer mode and the argument; with them, servers that list no exchanges are
// refused.
bool DeveloperAvoidsFullServers() {
  return IsDeveloperMode() && std::ranges::count(CommandLineArguments(), "-m-filtered") > 0;
}

}  // namespace

TZephelClient::TZephelClient(TWindowHandle ParentHandle, std::uint8_t a_nIndex, TServerExchangeRec a_seInitialExchange,
                             TConnectionMode a_cmPreferedMode, IPingManager& Ping)
    : TZephelClient(ParentHandle, a_nIndex, a_seInitialExchange, a_cmPreferedMode, BrivantoServiceType::nstZephel,
                    Ping) {}

TZephelClient::TZephelClient(TWindowHandle ParentHandle, std::uint8_t a_nIndex, TServerExchangeRec a_seInitialExchange,
                             TConnectionMode a_cmPreferedMode, BrivantoServiceType service, IPingManager& Ping)
    : TCustomClient(ParentHandle, Ping, service, a_cmPreferedMode, a_nIndex),
      m_bIsReplayClient(service == BrivantoServiceType::nstZephelReplay) {
  AppendLogMessages("TZephelClient         Thread:{0} (#{0:08X}) ClientIndex:{1}", ThreadID(), a_nIndex);
  // The list must exist before InitializeServerIndex, whose choice of a server reads it.
  CreateServerList(a_seInitialExchange);
  if (m_bForceSpec || ConnectionMode() == TConnectionMode::cmForceStaging) {
    // Presets the whole group before the first server is drawn, in place of waiting for a server's
    // own set.
    SetExchanges(ExchangeGroupOf(a_seInitialExchange));
  }
  if (!m_bIsReplayClient) m_Processor = std::make_unique<TZephelClientRTProcessor>(*this, service);
  InitializeServerIndex();
  AppendLogMessages("TZephelClient         Creation Completed ClientIndex:{}", a_nIndex);
}

// The thread has to end here, while the queues and the server list that it uses still exist; they
// are destroyed right after this body.
TZephelClient::~TZephelClient() { StopThread(); }

// Trades and books reach the host through the connector: it is woken as they are received, not once this thread has
// decoded them.
void TZephelClient::ExecuteCreate() {
  TCustomClient::ExecuteCreate();
  SocketThread()->SetCarriesLiveData();
}

void TZephelClient::CreateServerList(TServerExchangeRec filter) {
  m_ServerManager = std::make_unique<TServerListManager>(m_nstService, ConnectionMode(), m_nClientIndex, filter);
  // An empty list is reported but does not stop the construction.
  if (m_ServerManager->Count() > 0) return;
  TExceptionObject::SilentException(
      this, fmt::format("TZephelClient.Create : ServerCount=0 FilterExchange={} Service={} ClientIndex={}",
                        filter.ToString(), ServerTypeToStr(m_nstService), m_nClientIndex));
}

// The unchecked cast relies on the processor being a real-time one, which the constructor ensures
// except for replay, where the derived class must supply it.
TZephelClientRTProcessor& TZephelClient::RealTimeProcessor() const {
  return static_cast<TZephelClientRTProcessor&>(Processor());
}

void TZephelClient::UpdateHandles() {
  PostTask(ThreadID(), [this] { RealTimeProcessor().UpdateHandles(); });
}

void TZephelClient::ResetAssetDailyLog(const TAssetIdentifier& AssetID) {
  // The asset is captured by value because the task runs on the client thread after this call has
  // returned. Nothing is posted for an empty asset or a terminated client.
  if (Accepts(AssetID)) PostTask(ThreadID(), [this, AssetID] { RealTimeProcessor().ResetAssetDailyLog(AssetID); });
}

// Returns a copy made under the lock, so that callers hold no reference to the guarded list.
TServerExchanges TZephelClient::LoginExchanges() const {
  const std::lock_guard lock(m_csLoginExchanges);
  return m_arLoginExchanges;
}

void TZephelClient::SetLoginExchanges(TServerExchanges exchanges) {
  const std::lock_guard lock(m_csLoginExchanges);
  m_arLoginExchanges = std::move(exchanges);
}

// Equal sizes and full containment together mean the same set, as long as neither side repeats an
// entry. With a filter of A and B, the list B, A matches, while A, B, C fails on its size.
bool TZephelClient::MatchExchanges(TServerExchangeSpan a_arExchanges) const {
  const auto own = Exchanges();
  return own.size() == a_arExchanges.size() && ContainsAll(a_arExchanges, own);
}

bool TZephelClient::HasNoExchangeFilter() const { return Exchanges().empty(); }

bool TZephelClient::ServerMatchesExchanges() {
  const auto offered = m_ServerManager->GetItemExchangesByIndex(m_nServerIndex);
  if (!ServerOffersExchanges(offered) || IsServerInUse()) return false;
  // A server without a list counts as a full one, and landing on it at the first connection is
  // recorded.
  if (offered.empty() && m_bFirstConnect) {
    SendStatistic(TVelmarStatisticType::stZephelFullFallback, "FirstConnect", ServerTypeToStr(m_nstService));
  }
  return true;
}

// For a client with A and B, a server with A, B and C is refused on its size until ExpandCriteria
// has been called, and one with A and C is refused either way. On the first connection sizes are
// not compared.
bool TZephelClient::ServerOffersExchanges(TServerExchangeSpan offered) const {
  const auto own = Exchanges();
  if (!m_bExpandCriteria && !m_bFirstConnect && offered.size() != own.size()) return false;
  return offered.empty() ? !DeveloperAvoidsFullServers() : ContainsAll(offered, own);
}

bool TZephelClient::IsServerInUse() const {
  auto* hub = g_MarketDataFeed.load();
  const auto& servers = *m_ServerManager;
  // Two neighbouring indexes share one server entry: 6 and 7 both give entry 3. The exchange
  // lookup above takes the undivided index, while the address and port lookups take the entry.
  const int entry = m_nServerIndex / 2;
  return hub && hub->IsZephelServerInUse(*this, servers.GetServerIPByIndex(entry),
                                         servers.GetServerAddressByIndex(entry), servers.GetServerPortByIndex(entry));
}

bool TZephelClient::ExpandCriteria() {
  // Returns true only when this call changes the flag, so a caller can tell that another round has
  // wider criteria than the last.
  if (std::exchange(m_bExpandCriteria, true)) return false;
  m_Log("TZephelClient.ExpandCriteria");
  return true;
}

void TZephelClient::AfterInitializeServerIndex() {
  // The preset group stays as it is. m_bFirstConnect is not cleared on this path, so sizes are
  // still not compared.
  if (m_bForceSpec) {
    return m_Log("TZephelClient.AfterInitializeServerIndex: [ForcedParam] | Exchanges={}",
                 ServerExchangesToString(Exchanges()));
  }
  // An index past the end means that no server was found; the flag then stays set, and the next
  // draw still counts as the first.
  if (!m_bFirstConnect || m_nServerIndex >= m_ServerManager->TotalCount()) return;
  // From here on the filter is the chosen server's set, which later servers are measured against.
  SetExchanges(m_ServerManager->GetItemExchangesByIndex(m_nServerIndex));
  m_bFirstConnect = false;
  m_Log("TZephelClient.AfterInitializeServerIndex: Exchanges={}", ServerExchangesToString(Exchanges()));
}

}  // namespace velmar
