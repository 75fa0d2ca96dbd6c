// Where the hub's clients are connected, and the orders that connect them elsewhere.

#include <fmt/format.h>

#include <array>

#include "core/safe_post.h"
#include "hub/data_feed_manager.h"
#include "hub/info/info_client.h"
#include "hub/info/info_frames.h"
#include "marketdata/zephel_client.h"
#include "model/market/server_files.h"
#include "net/connection_options.h"
#include "net/connection_rules.h"
#include "net/server_list.h"
#include "net/socket_thread.h"
#include "platform/text.h"
#include "routing/protocol/krovan_client.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;

constexpr int c_nShownKrovanVersion = 42;
constexpr int c_nShownZephelVersion = 23;

const TSocketThread* SocketOf(const TCustomClient* client) { return client ? client->SocketThread() : nullptr; }

// Of those clients of the service that have a socket.
template <class Clients>
std::string JoinAddresses(const Clients& clients, BrivantoServiceType service, std::string_view separator) {
  std::vector<std::string> addresses;
  for (const TCustomClient* client : clients) {
    const auto* socket = SocketOf(client);
    if (socket && client->GetServiceType() == service) addresses.push_back(socket->GetAddr() + " " + socket->GetPort());
  }
  return addresses.empty() ? "Not connected" : Join(addresses, separator);
}

std::string FormatServerAddress(const TCustomClient* client) {
  const auto* socket = SocketOf(client);
  return socket ? PadLeft(socket->GetAddr(), 31) + " " + PadLeft(socket->GetPort(), 5) : PadRight("Not Created", 36);
}

bool IsClientSSL(const TCustomClient* client) {
  return SocketOf(client) && TConnectionBusinessRules::UsesSSL(client->GetServiceType());
}

std::string ServerInfoLine(std::string_view name, const TCustomClient* client, int version) {
  return fmt::format("{} : {} | SSL: {:<5} Version: {}<br>", name, FormatServerAddress(client),
                     BoolToStr(IsClientSSL(client)), version);
}

std::string ReadCountText(const TCustomClient* client) {
  const auto* socket = SocketOf(client);
  return socket ? std::to_string(socket->GetReadCount()) : "NIL";
}

}  // namespace

std::string TDataFeedManager::GetInfoAddress() const {
  return JoinAddresses(std::array{m_InfoClient.get()}, nstInfo, "");
}

std::string TDataFeedManager::GetKrovanAddress() const {
  return JoinAddresses(std::array{KrovanClient().get()}, nstKrovan, "");
}

std::string TDataFeedManager::GetZephelAddress() const { return JoinAddresses(ZephelClients(), nstZephel, " | "); }

std::string TDataFeedManager::GetZephelReplayAddress() const {
  return JoinAddresses(ZephelClients(), nstZephelReplay, "\r\n");
}

std::string TDataFeedManager::GetServerParam() const { return m_InfoClient->ParamServer(); }

std::string TDataFeedManager::GetServerAddressInfo() const {
  auto text = "(DEV) Server Info<br>" + ServerInfoLine("       Info", m_InfoClient.get(), c_nInfoProtocolVersion) +
              ServerInfoLine("      Krovan", KrovanClient().get(), c_nShownKrovanVersion);
  ForEachZephelClient([&](TZephelClient& client) {
    const auto name =
        fmt::format("{}{}", client.IsReplayClient() ? "    Replay" : "   Zephel", client.GetClientIndex());
    text += ServerInfoLine(name, &client, c_nShownZephelVersion);
  });
  return text;
}

void TDataFeedManager::LogSocketsRcvBytes() const {
  std::int64_t zephel = 0;
  ForEachZephelClient([&](TZephelClient& client) {
    if (const auto* socket = client.SocketThread()) zephel += socket->GetReadCount();
  });
  AppendLogAnalise(
      "TDataFeedManager.LogSocketsRcvBytes: Total received count (in bytes): Info={}; Krovan={}; Zephel={}",
      ReadCountText(m_InfoClient.get()), ReadCountText(KrovanClient().get()),
      zephel != 0 ? std::to_string(zephel) : "NIL");
}

void TDataFeedManager::SetServerAddress(const std::string& params) {
  ForEachClient({nstZephel, nstZephelReplay, nstInfo, nstKrovan},
                [&](TCustomClient& client) { client.SetServerAddress(params); });
}

void TDataFeedManager::ConfigureProxy() {
  ForEachClient({nstZephel, nstZephelReplay, nstKrovan, nstInfo}, &TCustomClient::ConfigureProxy);
}

void TDataFeedManager::ConnectService(BrivantoServiceType service) {
  ForEachClient({service}, &TCustomClient::Connect);
}

void TDataFeedManager::ReconnectService(BrivantoServiceType service) {
  ForEachClient({service}, [](TCustomClient& client) { client.Reconnect(); });
}

void TDataFeedManager::DisconnnectService(BrivantoServiceType service, bool bClearLogin) {
  ForEachClient({service}, [&](TCustomClient& client) {
    client.Disconnect();
    if (bClearLogin) client.ClearLogin();
  });
}

void TDataFeedManager::ConnectReplayService(std::uint8_t nExchange) {
  const TLock lock(m_csCreateZephel);
  if (const auto* connection = FindZephelConnection(nstZephelReplay, GetExchange(nExchange))) {
    connection->Client->Connect();
  }
}

void TDataFeedManager::DisconnnectZephel(int index) {
  const TLock lock(m_csCreateZephel);
  if (index >= 0 && index < std::ssize(m_lstZephelClient)) m_lstZephelClient[index]->Client->Disconnect();
}

void TDataFeedManager::ForceConnectService(TConnectionMode mode) {
  const TLock lock(m_csCreateZephel);
  m_cmPreferedMode = mode;
  TServerListManager::ChangeConnectionType();
  AnnounceServerFileVersions(mode);
  ForEachClient({nstInfo, nstZephel, nstZephelReplay, nstKrovan}, [&](TCustomClient& client) {
    client.SetConnectionMode(mode);
    client.UpdateServerFile();
    client.DoHardLogin(true);
  });
  for (const auto service : {nstZephel, nstZephelReplay, nstKrovan, nstInfo}) WriteServiceConnMode(service, mode);
}

TConnectionMode TDataFeedManager::GetConnectionMode() { return ReadServiceConnMode(nstInfo); }

void TDataFeedManager::ServerFileUpdate(BrivantoServiceType service, std::vector<std::string> lines) {
  // The files thread stores the list for the next run.
  SafePostThreadMessage(g_FilesThreadID, WM_SERVER_FILE_UPDATE,
                        TServerFileUpdateRec{m_InfoClient->ConnectionMode(), service, lines});
  // Under the lock, so that a client that is being created either sees the new list or is told of it.
  const TLock lock(m_csCreateZephel);
  TServerListManager::SetServerList(service, lines);
  MarkServerFileReady(service);
  AppendLogVelmar("TDataFeedManager.ServerFileUpdate: Service={}", ServerTypeToStr(service));
  ForEachClient({service}, &TCustomClient::UpdateServerFile);
}

void TDataFeedManager::SendLogFile(TLogRequest request) { m_InfoClient->SendLogFile(std::move(request)); }

void TDataFeedManager::SendNpsAnswer(std::int32_t nNota, std::string strFeedback) {
  m_InfoClient->SendNpsAnswer(nNota, std::move(strFeedback));
}

void TDataFeedManager::SendGetAvailableSurvey(TVelmarLanguage language) {
  m_InfoClient->SendGetAvailableSurvey(language);
}

void TDataFeedManager::SendSubmitSurveyResponse(TSurveyResponseData response) {
  m_InfoClient->SendSubmitSurveyResponse(std::move(response));
}

void TDataFeedManager::RequestShopServiceBrokerList() { m_InfoClient->SendBrokerListRequest(); }

void TDataFeedManager::RequestShopServiceAccountList() { m_InfoClient->SendAccountListRequest(); }

void TDataFeedManager::RequestShopServiceAddAccount(TAddAccountRequest request) {
  m_InfoClient->SendAddAccountRequest(std::move(request));
}

void TDataFeedManager::RequestShopServiceCancelActiveAccount(TCancelActiveAccountRequest request) {
  m_InfoClient->SendCancelActiveAccountRequest(std::move(request));
}

void TDataFeedManager::RequestShopServiceCancelRequestAccount(TCancelRequestAccountRequest request) {
  m_InfoClient->SendCancelRequestAccountRequest(std::move(request));
}

void TDataFeedManager::RequestShopServiceDeleteRequestAccount(TDeleteRequestAccountRequest request) {
  m_InfoClient->SendDeleteRequestAccountRequest(request);
}

void TDataFeedManager::RequestShopServiceAccountStatus(TAccountStatusRequest request) {
  m_InfoClient->SendAccountStatusRequest(request);
}

void TDataFeedManager::RequestQvlARRGData(const std::string& ticker) { m_InfoClient->SendRequestQvlARRGData(ticker); }

void TDataFeedManager::RequestQvlATVSubscriber(const std::string& ticker, bool bSubscribe) {
  m_InfoClient->SendRequestQvlATVSubscriber(ticker, bSubscribe);
}

void TDataFeedManager::RequestQvlATVHistoryData(const std::string& ticker) {
  m_InfoClient->SendRequestQvlATVHistoryData(ticker);
}

void TDataFeedManager::NotificationCenterChannelRequest(const NotificationChannelIdentifier& channel,
                                                        TChannelRequestType type, std::int64_t nID,
                                                        std::int64_t nValue) {
  m_InfoClient->NotificationCenterChannelRequest(channel, type, nID, nValue);
}

void TDataFeedManager::NotificationCenterChannelHistory(const NotificationChannelIdentifier& channel, bool bServ) {
  m_InfoClient->NotificationCenterChannelHistory(channel, bServ);
}

void TDataFeedManager::NotificationCenterDownloadFile(NotificationFileDownloadRequest request) {
  SafePostThreadMessage(m_InfoClient->ThreadID(), WM_NOTIFICATIONCENTER_DOWNLOAD_FILE, std::move(request));
}

void TDataFeedManager::NotificationCenterMessageAction(const NotificationChannelIdentifier& channel,
                                                       std::int64_t nMsgID, TNotificationMessageAction action) {
  SafePostThreadMessage(m_InfoClient->ThreadID(), WM_NOTIFICATIONCENTER_MESSAGE_ACTION,
                        NotificationMessageActionToSendRec{.nBrokerID = channel.nBrokerID,
                                                           .nChannelID = channel.nChannelID,
                                                           .nMsgID = nMsgID,
                                                           .Action = action,
                                                           .nValue1 = -1});
}

void TDataFeedManager::NotificationCenterMarkPopedUp(const NotificationChannelIdentifier& channel,
                                                     std::vector<std::int64_t> lstMsgID) {
  m_InfoClient->NotificationCenterMarkPopedUp(channel, std::move(lstMsgID));
}

void TDataFeedManager::NotificationCenterMarkPopedUp(const NotificationChannelIdentifier& channel,
                                                     std::int64_t nMsgID) {
  NotificationCenterMarkPopedUp(channel, std::vector<std::int64_t>{nMsgID});
}

}  // namespace velmar
