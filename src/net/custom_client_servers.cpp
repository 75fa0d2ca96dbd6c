// Which server a client connects to next, and how it gets there.

#include <fmt/format.h>

#include <algorithm>

#include "core/proxy_settings.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "net/connection_options.h"
#include "net/connection_rules.h"
#include "net/custom_client.h"
#include "net/custom_client_processor.h"
#include "net/server_list.h"
#include "net/socket_thread.h"
#include "platform/crypto.h"
#include "platform/name_lookup.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TConnectionMode;
using enum TProxyConnectionType;

constexpr int c_nFreeSlot = -1;
constexpr int c_nMaxDrawsForUnusedServer = 101;

std::string ResolveHostAddress(const std::string& host) {
  return LookupIPv4Address(host).value_or(std::string(c_strUnresolvedAddress));
}

// Only an alpha build has a staging environment to go to.
bool UsesStaging(const TServerOptions& options, TConnectionMode mode) {
  if (!c_ProductProfile.bAlpha) return false;
  if (options.IsManual()) return !options.bProduction.value_or(mode == cmDefault);
  return mode == cmForceStaging;
}

}  // namespace

void TCustomClient::InitializeServerIndex() {
  m_arUsedServer.assign(m_ServerManager->TotalCount(), c_nFreeSlot);
  m_nServerIndex = 0;
  if (!m_arUsedServer.empty()) {
    DrawSuitableServer();
    TryMarkServerUsed();
  }
  AfterInitializeServerIndex();
  LogChosenServer("InitializeServerIndex");
}

void TCustomClient::UpdateServerIndex() {
  if (m_ServerManager->Count() == 0) {
    m_nServerIndex = 0;
    return m_Log("TCustomClient.UpdateServerIndex: [Failed] | TotalCount=0");
  }
  const bool allTried = m_arUsedServer.empty() || m_arUsedServer.back() != c_nFreeSlot;
  if (allTried) {
    if (m_ServerManager->IncreasePriority()) ResizeUsedServers();
    m_Log("TCustomClient.UpdateServerIndex: [Reset] | CurrentPriority={}", m_ServerManager->CurrentPriority());
    return InitializeServerIndex();
  }
  for (int pass = 0; pass < c_nMaxDrawsForUnusedServer; ++pass) {
    while (!DrawSuitableServer() && ExpandCriteria()) {
      AppendLogError("TCustomClient.UpdateServerIndex : NotFound : Service={} ClientIndex={}",
                     ServerTypeToStr(m_nstService), m_nClientIndex);
    }
    if (TryMarkServerUsed()) break;
  }
  LogChosenServer("UpdateServerIndex");
}

void TCustomClient::ResizeUsedServers() {
  m_Log("TCustomClient.ResizeUsedServers: OldSize={} NewSize={}", m_arUsedServer.size(), m_ServerManager->TotalCount());
  m_arUsedServer.resize(m_ServerManager->TotalCount(), c_nFreeSlot);
}

// An entry by its weight, then its host name or its IP address by the toss of a coin.
int TCustomClient::DrawServerIndex() {
  const auto weight = std::uniform_int_distribution<std::int64_t>(1, m_ServerManager->SumWeight())(m_Random);
  return 2 * m_ServerManager->FindIndexByWeight(weight) + std::uniform_int_distribution(0, 1)(m_Random);
}

// Leaves the last draw in m_nServerIndex when no server is both online and a match. False when that one is no match.
bool TCustomClient::DrawSuitableServer() {
  bool matches = false;
  for (int draws = m_ServerManager->TotalCount(); draws > 0; --draws) {
    m_nServerIndex = DrawServerIndex();
    matches = ServerMatchesExchanges();
    if (matches && m_ServerManager->IsServerOnline(m_nServerIndex)) break;
  }
  return matches;
}

bool TCustomClient::TryMarkServerUsed() {
  auto slot =
      std::ranges::find_if(m_arUsedServer, [&](int used) { return IsOneOf(used, m_nServerIndex, c_nFreeSlot); });
  if (slot == m_arUsedServer.end() || *slot != c_nFreeSlot) return false;
  *slot++ = m_nServerIndex;
  // With host names only, both indexes of an entry lead to the same place.
  if (m_ServerManager->HostNameOnly() && slot != m_arUsedServer.end()) *slot = m_nServerIndex ^ 1;
  return true;
}

void TCustomClient::LogChosenServer(std::string_view operation) const {
  m_Log("TCustomClient.{}: ServerIndex={} Exchanges={}", operation, m_nServerIndex / 2,
        ServerExchangesToString(m_ServerManager->GetItemExchangesByIndex(m_nServerIndex)));
}

void TCustomClient::UpdateServerFile() { PostToClient(WM_SERVER_FILE_UPDATE); }

void TCustomClient::HandleServerFileUpdate() {
  m_Log("TCustomClient.HandleServerFileUpdate: [NewFile]");
  const auto oldCount = m_ServerManager->Count();
  m_ServerManager->LoadFromFile();
  const auto newCount = m_ServerManager->Count();
  if (newCount == 0) {
    TExceptionObject::SilentException(
        this,
        fmt::format("TCustomClient.HandleServerFileUpdate: ServerCount=0 FilterExchange={} Service={} ClientIndex={}",
                    m_ServerManager->FilterExchange().ToString(), ServerTypeToStr(m_nstService), m_nClientIndex));
  }
  if (newCount == oldCount) return;
  m_Log("TCustomClient.HandleServerFileUpdate: [Reset] | OldCount={} NewCount={}", oldCount, newCount);
  InitializeServerIndex();
}

TSocketCommand TCustomClient::BuildSocketCommand() {
  auto command = BuildListedServerCommand();
  const auto options = m_bHalvardHomolog || m_bUserParamServer
                           ? ParseServerOptions(ParamServer(), m_nstService, m_nClientIndex)
                           : TServerOptions();
  const bool staging = UsesStaging(options, m_ConnectionMode);
  if (options.Endpoint) {
    command.strAddr = command.strHostName = options.Endpoint->strAddress;
    command.strPort = options.Endpoint->strPort;
  } else if (staging && !options.IsManual()) {
    command.strAddr = command.strHostName = TConnectionBusinessRules::GetStagingAddress(m_nstService);
    command.strPort = std::to_string(TConnectionBusinessRules::GetStagingPort(m_nstService, Exchanges()));
  }
  command.bSSLEnable = options.bSSL.value_or(command.bSSLEnable);
  command.bTcpNoDelay = m_nstService == BrivantoServiceType::nstKrovan;
  ApplyProxy(command);

  ApplyConnectionMode(staging ? cmForceStaging : cmForceProduction);
  m_Log(
      "TCustomClient.BuildSocketCommand: ServerIndex={} Count={} ManualConfig={} UserParamServer={} SSL={} "
      "ConnectionMode={}",
      m_nServerIndex / 2, m_ServerManager->Count(), BoolToStr(options.IsManual()), BoolToStr(m_bUserParamServer),
      BoolToStr(command.bSSLEnable), ConnectionModeToString(m_ConnectionMode));
  return command;
}

TSocketCommand TCustomClient::BuildListedServerCommand() const {
  const auto& servers = *m_ServerManager;
  auto command =
      TSocketCommand::CreateConnect(servers.GetItemByIndex(m_nServerIndex), servers.GetItemPortByIndex(m_nServerIndex),
                                    TConnectionBusinessRules::UsesSSL(m_nstService));
  const auto& host = command.strHostName = servers.GetServerAddressByIndex(m_nServerIndex / 2);
  const bool isLoadBalancer = !host.empty() && host == servers.GetServerIPByIndex(m_nServerIndex / 2);
  if (!isLoadBalancer) return command;

  m_Log("TCustomClient.BuildSocketCommand: OldAddress=\"{}\" ServerIndex={}", host, m_nServerIndex);
  const TStopwatch lookup;
  command.strAddr = ResolveHostAddress(host);
  const auto elapsed = lookup.ElapsedNanos();
  m_Log.Performance(fmt::format("TCustomClient.BuildSocketCommand LoadBalancer={} IP={}", host, command.strAddr),
                    elapsed);
  SendStatistic(TVelmarStatisticType::stLoadBalancerResolution, host, command.strAddr, std::to_string(elapsed));
  return command;
}

void TCustomClient::ApplyProxy(TSocketCommand& command) const {
  command.ProxyType = m_Proxy.Type;
  command.strProxyHost = m_Proxy.Type == pcHTTP ? ResolveHostAddress(m_Proxy.strHost) : m_Proxy.strHost;
  command.strProxyPort = std::to_string(m_Proxy.nPort);
  command.strProxyUser = m_Proxy.strUser;
  command.strProxyPass = m_ProxyPassword.GetText();
}

void TCustomClient::SetServerAddress(std::string params) {
  RunOnClientThread([this, params = std::move(params)] { ApplyServerAddress(params); });
}

void TCustomClient::ApplyServerAddress(const std::string& params) {
  m_Log("TCustomClient.SetServerAddress : Params= {}", params);
  SetParamServer(params);
  if (!ParseServerOptions(params, m_nstService, m_nClientIndex).IsManual()) return;
  m_bUserParamServer = true;
  if (IsSocketConnected()) m_Processor->SendCloseReason(TCloseReasonType::crReconnectConnection, "");
  m_SocketThread->EnqueueCommand(TSocketCommand::CreateAbort());
  Reconnect();
}

void TCustomClient::SetConnectionMode(TConnectionMode mode) {
  RunOnClientThread([=, this] { ApplyConnectionMode(mode); });
}

void TCustomClient::ApplyConnectionMode(TConnectionMode mode) {
  if (m_ConnectionMode.exchange(mode) != mode) WriteServiceConnMode(m_nstService, mode);
  m_bUserParamServer = false;
  SetParamServer({});
  m_ServerManager->SetConnectionMode(mode);
}

std::string TCustomClient::ParamServer() const {
  const std::lock_guard lock(m_csShared);
  return m_strParamServer;
}

void TCustomClient::SetParamServer(std::string params) {
  const std::lock_guard lock(m_csShared);
  m_strParamServer = std::move(params);
}

void TCustomClient::ConfigureProxy() { PostToClient(WM_CONFIGURE_PROXY); }

void TCustomClient::ReadProxySettings() {
  m_Log("TCustomClient.ReadProxySettings: UsesGlobalProxySettings=False");
  m_Proxy = GetSelectedProxy();
  m_ProxyPassword.SetText(m_Proxy.strPassword);
  SecureWipe(m_Proxy.strPassword);

  constexpr std::string_view context = "TCustomClient.ReadProxySettings";
  switch (GetProxySelection()) {
    case TProxySelectionType::psHTTP: return m_Log("{} : Proxy HTTP", context);
    case TProxySelectionType::psSocks: return m_Log("{} : Proxy Socks", context);
    case TProxySelectionType::psUseIE: break;
    default: return m_Log("{} : Sem Proxy", context);
  }
  // The stored credentials are those of a proxy that was set by hand.
  m_Proxy.strUser.clear();
  m_ProxyPassword.Clear();
  const int enabled = ReadProxyEnable();
  m_Log("{} : HTTP configurado no IE", context);
  if (m_Proxy.Type == pcNone) m_Log("{} : HTTP configurado no IE: 2 ProxyEnabled={}", context, enabled);
  m_Log("{} : HTTP configurado no IE: 3 ProxyEnabled={}", context, enabled);
}

}  // namespace velmar
