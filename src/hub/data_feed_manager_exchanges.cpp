// The exchanges that the login grants, and the market-data client of each. A client is created on first need, and
// serves every exchange that its server offers.

#include <fmt/format.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/globals.h"
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "hub/data_feed_manager.h"
#include "hub/exchange_rules.h"
#include "hub/info/info_client.h"
#include "logging/connection_diagnostics.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_replay_client.h"
#include "model/market/exchange_manager.h"
#include "net/login/login_store.h"
#include "net/ping_manager.h"
#include "net/server_list.h"
#include "net/socket_thread.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;
using enum TVelmarStatisticType;

constexpr std::string_view c_strLoginExchangesValue = "LoginExchanges";

TServerExchanges ReadStoredExchanges() {
  const auto bytes = ReadRegBinary(TRegIniFile(ProgramRegistryKey()), c_strLoginExchangesValue);
  TServerExchanges exchanges;
  for (TByteReader in(bytes); in.Has(sizeof(TServerExchangeRec));) exchanges.push_back(in.Read<TServerExchangeRec>());
  return exchanges;
}

void SaveExchangeToReg(TServerExchangeSpan exchanges) {
  if (exchanges.empty()) return;
  TByteWriter out;
  for (const auto& entry : exchanges) out.Write(entry);
  WriteRegBinary(TRegIniFile(ProgramRegistryKey()), c_strLoginExchangesValue, out.Written());
}

bool HasFeedType(TServerExchangeSpan exchanges, std::uint8_t feedType) {
  return std::ranges::count(exchanges, feedType, &TServerExchangeRec::nFeedType) > 0;
}

std::string OriginText(std::string_view from, const TAssetIdentifier& asset) {
  return fmt::format(" From=\"{}\" Asset={}", from, asset.ToString());
}

void SendLookupStatistic(TVelmarStatisticType type, BrivantoServiceType service, std::uint8_t nExchange,
                         const TAssetIdentifier& asset, std::string_view from) {
  SendStatistic(type, std::to_string(nExchange), service == nstZephel ? asset.ToString() : ServerTypeToStr(service),
                from);
}

}  // namespace

void TDataFeedManager::LoadExchangeFromReg() {
  m_arExchanges = ReadStoredExchanges();
  UpdateDefaultExchange();
  AppendLogVelmar("TDataFeedManager.LoadExchangeFromReg: Exchanges={}", ServerExchangesToString(m_arExchanges));
}

void TDataFeedManager::SetExchanges(const TServerExchanges& exchanges) {
  SaveExchangeToReg(exchanges);
  const TLock lock(m_csCreateZephel);
  m_arExchanges = exchanges;
  UpdateDefaultExchange();
  AppendLogVelmar("TDataFeedManager.SetExchanges: Exchanges={}", ServerExchangesToString(exchanges));
  ForEachZephelClient([&](TZephelClient& client) { client.SetLoginExchanges(exchanges); });
}

void TDataFeedManager::UpdateDefaultExchange() {
  m_nDefaultExchange = ChooseDefaultExchange(m_arExchanges, m_nDefaultExchange);
  AppendLogVelmar("TDataFeedManager.UpdateDefaultExchange: DefaultExchange={}", BolsaToStr(m_nDefaultExchange));
}

TServerExchanges TDataFeedManager::GetExchanges() const {
  const TLock lock(m_csCreateZephel);
  return m_arExchanges;
}

TServerExchangeRec TDataFeedManager::GetExchange(std::uint8_t nExchange) const {
  const TLock lock(m_csCreateZephel);
  return FindServerExchange(m_arExchanges, nExchange);
}

bool TDataFeedManager::HasExchange(std::uint8_t nExchange) const {
  const TLock lock(m_csCreateZephel);
  return HasServerExchange(m_arExchanges, nExchange);
}

bool TDataFeedManager::IsExchangeBinaryLVL1(std::uint8_t nExchange) const {
  return GetExchange(nExchange).nFeedType == c_nFeedBinaryLevel1;
}

bool TDataFeedManager::IsExchangeBinaryLVL2(std::uint8_t nExchange) const {
  return GetExchange(nExchange).nFeedType == c_nFeedBinaryLevel2;
}

bool TDataFeedManager::HasAnyExchangeBinaryLVL1() const { return HasFeedType(GetExchanges(), c_nFeedBinaryLevel1); }

bool TDataFeedManager::HasAnyExchangeBinaryLVL2() const { return HasFeedType(GetExchanges(), c_nFeedBinaryLevel2); }

BrivantoServiceType TDataFeedManager::ServiceOfExchange(std::uint8_t nExchange) {
  const auto* exchanges = g_ExchangeManager.load();
  return exchanges && exchanges->IsReplay(nExchange) ? nstZephelReplay : nstZephel;
}

// With the lock held.
const TDataFeedManager::TZephelConnection* TDataFeedManager::FindZephelConnection(
    BrivantoServiceType service, const TServerExchangeRec& entry) const {
  for (const auto& connection : m_lstZephelClient) {
    const auto& client = *connection->Client;
    if (client.GetServiceType() == service && ContainsServerExchange(client.Exchanges(), entry))
      return connection.get();
  }
  return nullptr;
}

bool TDataFeedManager::IsZephelConnected(std::uint8_t nExchange) const {
  const TLock lock(m_csCreateZephel);
  const auto* connection = FindZephelConnection(ServiceOfExchange(nExchange), GetExchange(nExchange));
  return connection && connection->State == TConnectionState::csConnectedLogged;
}

bool TDataFeedManager::IsExchangeConnected(std::uint8_t nExchange) const {
  const TLock lock(m_csCreateZephel);
  const auto entry = GetExchange(nExchange);
  const auto connection = std::ranges::find_if(m_lstZephelClient, [&](const auto& candidate) {
    return ContainsServerExchange(candidate->Client->Exchanges(), entry);
  });
  return connection != m_lstZephelClient.end() && (*connection)->State == TConnectionState::csConnectedLogged;
}

bool TDataFeedManager::IsZephelServerInUse(const ICustomClient& client, const std::string& strIP,
                                           const std::string& strAddress, const std::string& strPort) {
  return AnyZephelClient([&](const TZephelClient& other) {
    const auto* socket = other.SocketThread();
    return &other != &client && other.GetServiceType() == client.GetServiceType() && socket &&
           socket->GetPort() == strPort && IsOneOf(socket->GetAddr(), strIP, strAddress);
  });
}

void TDataFeedManager::ChangePrimaryZephel(std::int32_t nClientIndex) {
  const TLock lock(m_csCreateZephel);
  const auto successor = std::ranges::find_if(m_lstZephelClient, [&](const auto& connection) {
    return connection->Client->GetClientIndex() != nClientIndex && !connection->Client->IsReplayClient() &&
           connection->State == TConnectionState::csConnectedLogged;
  });
  if (successor == m_lstZephelClient.end()) return;

  auto& primary = *(*successor)->Client;
  ForEachZephelClient([&](TZephelClient& client) {
    if (client.GetClientIndex() == nClientIndex) client.SetPrimary(false);
  });
  primary.SetPrimary(true);
  AppendLogVelmar("TDataFeedManager.ChangePrimaryZephel: [NewPrimary] | ClientIndex={} Exchanges={}",
                  primary.GetClientIndex(), ServerExchangeNamesToString(primary.Exchanges()));
}

bool TDataFeedManager::IsServed(BrivantoServiceType service, const TServerExchangeRec& entry) const {
  const auto servers = TServerListManager::GetServerList(service, m_InfoClient->ConnectionMode());
  if (ContainsServerExchange(servers->arExchanges, entry)) return true;
  return IsDeveloperMode() && GetConnectionMode() == TConnectionMode::cmForceStaging && IsStagingExchange(entry);
}

TZephelClient* TDataFeedManager::GetZephelClient(const TClientKey& key, std::string_view from, TLookup lookup) {
  return key.bDefault ? GetDefaultZephelClient(from, lookup) : GetZephelClientForExchange(key, from, lookup);
}

TZephelClient* TDataFeedManager::GetZephelClientForExchange(const TClientKey& key, std::string_view from,
                                                            TLookup lookup) {
  const TLock lock(m_csCreateZephel);
  const auto entry = GetExchange(key.nExchange);
  const auto service = ServiceOfExchange(key.nExchange);

  if (!IsServed(service, entry)) {
    AppendLogError("TDataFeedManager.GetZephelClientForExchange: [NoServer] | Exchange={}{}{}",
                   BolsaToStr(key.nExchange), OriginText(from, key.AssetID),
                   IsDeveloperMode() ? " ConnMode=" + ConnectionModeToString(GetConnectionMode()) : "");
    return nullptr;
  }
  if (!ContainsServerExchange(m_arExchanges, entry)) {
    SendLookupStatistic(stZephelInvalid, service, key.nExchange, key.AssetID, from);
    AppendLogError("TDataFeedManager.GetZephelClientForExchange: [Invalid] | Exchange={}{}", BolsaToStr(key.nExchange),
                   OriginText(from, key.AssetID));
    return nullptr;
  }
  if (const auto* connection = FindZephelConnection(service, entry)) return connection->Client.get();
  if (lookup == TLookup::Create) return CreateZephelClient(entry, key, from);

  AppendLogVelmar("TDataFeedManager.GetZephelClientForExchange: [Ignored] | Exchange={}{}", entry.ToString(),
                  OriginText(from, key.AssetID));
  return nullptr;
}

TZephelClient* TDataFeedManager::GetDefaultZephelClient(std::string_view from, TLookup lookup) {
  const TLock lock(m_csCreateZephel);
  for (const auto& connection : m_lstZephelClient) {
    if (!connection->Client->IsReplayClient()) return connection->Client.get();
  }
  auto* client = GetZephelClientForExchange(TClientKey::Of(m_nDefaultExchange), from, lookup);
  if (!client && lookup == TLookup::Create) RaiseUnexpected("Deveria ter criado um zephel para a bolsa default");
  return client;
}

TZephelClient* TDataFeedManager::GetZephelReplayClient() const {
  const auto clients = ZephelClients();
  const auto replay = std::ranges::find_if(clients, &TZephelClient::IsReplayClient);
  return replay == clients.end() ? nullptr : *replay;
}

// With the lock held. What a client serves is known only once it has chosen a server, so it may prove superfluous.
TZephelClient* TDataFeedManager::CreateZephelClient(const TServerExchangeRec& entry, const TClientKey& key,
                                                    std::string_view from) {
  const auto index = static_cast<std::uint8_t>(m_lstZephelClient.size());
  auto connection = std::make_unique<TZephelConnection>();
  if (ServiceOfExchange(key.nExchange) == nstZephelReplay) {
    connection->Client = std::make_unique<TZephelReplayClient>(GetHandle(), index, entry, m_cmPreferedMode, *m_Ping);
  } else {
    connection->Client = std::make_unique<TZephelClient>(GetHandle(), index, entry, m_cmPreferedMode, *m_Ping);
  }
  auto& client = *connection->Client;
  const auto served = ServerExchangesToString(client.Exchanges());

  if (auto* existing = FindDuplicateZephel(client)) {
    TExceptionObject::SilentException(
        this, fmt::format("TDataFeedManager.GetZephelClientForExchange: [DuplicateZephel] | RequestedExchange={}{}\r\n"
                          "OldZephel={}\r\nNewZephel={}",
                          entry.ToString(), OriginText(from, key.AssetID),
                          ServerExchangesToString(existing->Exchanges()), served));
    return existing;
  }

  // The first live client, not the first record: a replay client that came before it would otherwise leave the
  // library with no client that keeps its server clock.
  client.SetPrimary(!client.IsReplayClient() && !std::ranges::any_of(m_lstZephelClient, [](const auto& other) {
    return !other->Client->IsReplayClient();
  }));
  client.SetLoginExchanges(m_arExchanges);
  m_lstZephelClient.push_back(std::move(connection));
  m_Ping->AddClient(client);
  CountNewZephelClient(client, key, from);

  const bool afterLogin = g_bStartupComplete;
  if (m_bThreadsStarted) client.Start();
  if (afterLogin) client.Login(LoginStore::GetLoginRec());
  g_ConnectionDiagnostics.SetZephel(index, {.strExchanges = served});
  TConnectionLog(client.GetServiceType(), index)(
      "TDataFeedManager.GetZephelClientForExchange: [Created] | Exchange={}{} Ready={}", entry.ToString(),
      OriginText(from, key.AssetID), BoolToStr(afterLogin));
  return &client;
}

TZephelClient* TDataFeedManager::FindDuplicateZephel(const TZephelClient& created) const {
  for (auto* existing : ZephelClients()) {
    if (existing->GetServiceType() != created.GetServiceType()) continue;
    if (IsDuplicateZephel(existing->Exchanges(), created.Exchanges())) return existing;
  }
  return nullptr;
}

// A client that serves everything makes the others of its service a waste, which the statistics are to show.
void TDataFeedManager::CountNewZephelClient(const TZephelClient& client, const TClientKey& key, std::string_view from) {
  const auto service = client.GetServiceType();
  const bool full = client.Exchanges().empty();
  auto& counts = m_dctZephelCounts[service];
  ++(full ? counts.nFull : counts.nRestricted);
  SendStatistic(stZephelCount, std::to_string(CountZephelClients(service)), ServerTypeToStr(service));
  SendLookupStatistic(full ? stZephelFull : stZephelRestricted, service, key.nExchange, key.AssetID, from);
  if (counts.nFull == 0 || counts.nRestricted == 0) return;

  const auto summary = fmt::format("Full={} | Restricted={}", counts.nFull, counts.nRestricted);
  if (counts.nFull > 1) {
    TExceptionObject::SilentException(
        this, fmt::format("TDataFeedManager.GetZephelClientForExchange: CreatedWithoutNeed Count={} {}",
                          m_lstZephelClient.size(), summary));
  }
  TConnectionLog(service, client.GetClientIndex())("TDataFeedManager.GetZephelClientForExchange: {}", summary);
  SendStatistic(stZephelWasted, std::to_string(counts.nFull), std::to_string(counts.nRestricted),
                ServerTypeToStr(service));
}

}  // namespace velmar
