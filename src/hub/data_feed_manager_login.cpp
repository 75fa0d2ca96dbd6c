// Logins through the hub, and the connection states that follow from them.

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "core/globals.h"
#include "hub/data_feed_manager.h"
#include "hub/info/info_client.h"
#include "logging/connection_diagnostics.h"
#include "logging/log_hints.h"
#include "logging/silent_error.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_replay_client.h"
#include "net/connection_rules.h"
#include "net/login/login_validation.h"
#include "net/ping_manager.h"
#include "platform/text.h"
#include "routing/protocol/krovan_client.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;
using enum TConnectionState;

template <class... Args>
void LogFor(BrivantoServiceType service, TLogFormat<const Args&...> format, const Args&... args) {
  // The index -1 stands for no particular client, which suits the Info and Krovan services:
  // ChangeState gets the same index for them.
  TConnectionLog(service, -1)(format, args...);
}

// An unknown type is not counted as typed. DoFirstLogin therefore tests for it separately before
// it validates the name.
bool IsTypedByUser(TLoginType type) { return IsOneOf(type, TLoginType::nltEmail, TLoginType::nltDocument); }

// A client that logs in with a token does so when the Info server has issued a new one.
void HardLoginUnlessLogged(TCustomClient& client, TConnectionState state) {
  // A logged client is left alone, so a hard login doesn't interrupt a session that works.
  if (state == csConnectedLogged) return;
  // The comparison relies on the order in which TConnectionState declares its values. A state
  // inserted before csConnectedWaiting would make the argument true for it.
  client.HasTokenSupport() ? client.SetHardLogin() : client.DoHardLogin(state < csConnectedWaiting);
}

TConnectionTime ConnectionTimeOf(const ConnectionStateRec& state) {
  // Any state but a full login gives an empty record, so the diagnostics receive no server or
  // login time for a connection that has dropped.
  if (state.csState != csConnectedLogged) return {};
  return {.strServer = state.strServer, .dtLogin = GetServerDateTime()};
}

std::string DescribeForDevelopers(const TZephelClient& client) {
  const auto exchanges = client.Exchanges();
  // The first exchange alone decides whether the client counts as delayed. Delay also wins over
  // replay in the text: a replay client whose first exchange is delayed shows " Delay", not "
  // Replay".
  const bool delayed = !exchanges.empty() && exchanges.front().nFeedType == c_nFeedDelayed;
  const auto* kind = client.IsReplayClient() ? " Replay" : "";
  return fmt::format(" [{}]{}", exchanges.empty() ? "Todos" : ServerExchangeNamesToString(exchanges),
                     delayed ? " Delay" : kind);
}

std::string_view InvalidLoginReason(TLoginValidationError error) {
  switch (error) {
    case TLoginValidationError::lveEmpty: return "no user name was given";
    case TLoginValidationError::lveInvalidEmail: return "the user name is not a valid e-mail address";
    // The default takes every error without a case of its own, so a new validation error gets this
    // text until it has one. The caller has already ruled out lveNone.
    default: return "the user name is neither an e-mail address nor a valid CPF or CNPJ";
  }
}

}  // namespace

void TDataFeedManager::DoFirstLogin(TLoginRec& login, std::string_view sender) {
  // Only a name that was typed, or whose kind is unknown, is validated. Other login types skip the
  // block and keep their text as it came.
  if (IsTypedByUser(login.LoginType) || login.LoginType == TLoginType::nltUnknown) {
    const auto checked = SanitizeAndValidateLogin(login.strLogin.GetText());
    if (checked.lveError != TLoginValidationError::lveNone) {
      LogFor(nstInfo, "TDataFeedManager.DoFirstLogin InvalidLogin Error={} Sender={}", Ord(checked.lveError), sender);
      // Returns before login is touched and before the Info client is called, so a rejected name
      // leaves the caller's record as it was.
      return AppendLogHint(fmt::format(
          "The login was not sent: {}. Check the user name given to DLLInitializeLogin or DLLInitializeMarketLogin",
          InvalidLoginReason(checked.lveError)));
    }
    // The caller's own record is changed: it holds the cleaned name and the detected type
    // afterwards. A login that came in as nltUnknown can thus count as typed in the test that
    // follows.
    login.strLogin.SetText(checked.strSanitized);
    login.SetLoginType(checked.LoginType);
  }

  // The type is worked out afresh from the text, which by now may be the cleaned one. A mismatch
  // is only recorded; the login still goes out with the type in its record, while the log line
  // below shows the type found here.
  const auto type = TLoginRec::GetLoginType(login.strLogin.GetText());
  if (IsTypedByUser(login.LoginType) && login.LoginType != type) {
    TExceptionObject::SilentException(
        this, fmt::format("DataFeedManager.DoFirstLogin : Diferent LoginType LicenseLoginType: {}NewLoginType: {}",
                          LoginTypeToDisplayStr(login.LoginType), LoginTypeToDisplayStr(type)));
  }
  LogFor(nstInfo, "TDataFeedManager.DoFirstLogin Type={} Sender={}", LoginTypeToDisplayStr(type), sender);
  // Only the Info client logs in at this stage. The Zephel and Krovan clients get their login from
  // DoFullLogin.
  m_InfoClient->Login(login);
}

void TDataFeedManager::DoFullLogin(const TLoginRec& login, std::string_view sender) {
  ForEachZephelClient([&](TZephelClient& client) { client.Login(login); });
  // The client is fetched once, so that the log, the null test and the call all speak of the same
  // one. A hub without a Krovan client just skips it.
  const auto krovan = KrovanClient();
  LogFor(nstKrovan, "TDataFeedManager.DoFullLogin: HasKrovanClient={}", BoolToStr(krovan != nullptr));
  if (krovan) krovan->Login(login);
  // Logs whether the name, password and token are empty, never their contents. Keep it so when
  // adding a field.
  AppendLogVelmar("TDataFeedManager.DoFullLogin: LoginType={} LoginEmpty={} PasswordEmpty={} JWTEmpty={} Sender={}",
                  LoginTypeToStr(login.LoginType), BoolToStr(login.strLogin.IsEmpty()),
                  BoolToStr(login.HashedPassword.IsEmpty()), BoolToStr(!login.HasToken(TLoginTokenType::lttJWTToken)),
                  sender);
}

// The counterpart of DoFullLogin for clients that already exist: they are asked to reconnect with
// the new login instead of logging in. The Info client is not involved.
void TDataFeedManager::DoChangeLogin(const TLoginRec& login, std::string_view sender) {
  ForEachZephelClient([&](TZephelClient& client) { client.RequestToReconnect(login); });
  const auto krovan = KrovanClient();
  LogFor(nstKrovan, "TDataFeedManager.DoChangeLogin: HasKrovanClient={} Sender={}", BoolToStr(krovan != nullptr),
         sender);
  if (krovan) krovan->RequestToReconnect(login);
}

void TDataFeedManager::DoHardLogin() {
  // The list is walked directly, so the lock must be held for the whole loop. It also covers the
  // test and use of m_KrovanClient at the end.
  const TLock lock(m_csCreateZephel);
  for (const auto& connection : m_lstZephelClient) {
    // An idle replay connection stays closed until its next replay.
    const auto* replay = dynamic_cast<const TZephelReplayClient*>(connection->Client.get());
    // The cast gives null for an ordinary connection, which therefore always goes on to the login.
    if (replay && !replay->IsActive()) continue;
    HardLoginUnlessLogged(*connection->Client, connection->State);
  }
  // Unlike the others, the Info client gets its hard login even when it is logged in.
  m_InfoClient->DoHardLogin(GetInfoState() < csConnectedWaiting);
  if (m_KrovanClient) HardLoginUnlessLogged(*m_KrovanClient, GetKrovanState());
}

void TDataFeedManager::ResetToFirstLogin() {
  LogFor(nstInfo, "TDataFeedManager.ResetToFirstLogin : InfoFirstConnection True");
  m_InfoClient->SetInfoFirstConnection(true);
  m_InfoClient->StopHangConnectionTimer();
}

void TDataFeedManager::SendLogout(bool bCloseSocket) {
  // A service missing from this list gets no logout, so a new one has to be added here.
  ForEachClient({nstInfo, nstKrovan, nstZephel, nstZephelReplay},
                [&](TCustomClient& client) { client.SendLogout(bCloseSocket); });
}

bool TDataFeedManager::AnyClientLogged() const {
  const auto krovan = KrovanClient();
  // The tests stop at the first client that is logged in, and the Zephel connections are asked
  // last.
  return (krovan && krovan->Logged()) || m_InfoClient->Logged() || AnyZephelClient(&TZephelClient::Logged);
}

bool TDataFeedManager::GetHardLogout() const {
  const auto krovan = KrovanClient();
  return m_InfoClient->HardLogout() || (krovan && krovan->HardLogout()) || AnyZephelClient(&TZephelClient::HardLogout);
}

void TDataFeedManager::DoLoginSSO(const TSSOInfo& info) { m_InfoClient->RequestSSOToken(info); }

void TDataFeedManager::ResetTokenSSO() { m_InfoClient->ResetTokenSSO(); }

void TDataFeedManager::SetBypassRetry(bool bRetry) { m_InfoClient->SetBypassRetry(bRetry); }

void TDataFeedManager::RequestNewToken(TLoginTokenType kind) { m_InfoClient->RequestNewToken(kind); }

void TDataFeedManager::RequestPasswordRules() { m_InfoClient->RequestPasswordRules(); }

void TDataFeedManager::NewToken(std::string_view token, TLoginTokenType kind) {
  ForEachClient({nstZephel, nstZephelReplay, nstKrovan}, [&](TCustomClient& client) {
    // The rules decide by service and kind of token, so one token may reach some clients and pass
    // others by. The Info client is not in the list at all.
    if (TConnectionBusinessRules::SupportsToken(client.GetServiceType(), kind)) client.NewToken(token, kind);
  });
}

void TDataFeedManager::ChangePassword(const TChangePasswordRequest& request) {
  m_InfoClient->ChangePassword(request);
  LogFor(nstInfo, "TDataFeedManager.ChangePassword: Enviou ao info pedido de changepassword");
}

void TDataFeedManager::RecoverPassword(const TRecoverPasswordRequest& request) {
  m_InfoClient->RecoverPassword(request);
}

void TDataFeedManager::ChangeLanguage(TVelmarLanguage language) { m_InfoClient->ChangeLanguage(language); }

void TDataFeedManager::AddExchangeInfo(const ExchangeInfoRec& Info) {
  ForEachClient({nstInfo, nstKrovan}, [&](TCustomClient& client) { client.AddExchangeInfo(Info); });
}

TConnectionState TDataFeedManager::TClientStatus::Change(TConnectionState state) {
  // The exchange stores the new state and yields the old one in a single step, so no change slips
  // in between. A repeated report overwrites OldState too: after disconnected, logged, logged, it
  // holds csConnectedLogged.
  return OldState = State.exchange(state);
}

TConnectionState TDataFeedManager::ChangeState(TClientStatus& status, const ConnectionStateRec& state,
                                               int clientIndex) {
  const auto previous = status.Change(state.csState);
  // Repeated reports of one state are not logged, but the previous state is returned either way,
  // so a caller can compare the two itself.
  if (previous != state.csState) {
    TConnectionLog(state.nstClient, clientIndex)("TDataFeedManager.HandleConnectionState: StateOld={} State={}",
                                                 ConnectionStateToString(previous),
                                                 ConnectionStateToString(state.csState));
  }
  return previous;
}

// The index -1 speaks for every client. Returns the previous state of the last one that the report concerns.
TConnectionState TDataFeedManager::ChangeZephelStates(const ConnectionStateRec& state) {
  const TLock lock(m_csCreateZephel);
  // This value is returned when no connection matches the reported index.
  auto previous = csDisconnected;
  for (const auto& connection : m_lstZephelClient) {
    const auto index = connection->Client->GetClientIndex();
    // With clients 0, 1 and 2, a report for index 1 changes only the second; a report for -1
    // changes all three.
    if (!IsOneOf(state.nClientIndex, index, -1)) continue;
    previous = ChangeState(*connection, state, index);
    // Built anew for each connection, because the record gets that client's exchanges and is then
    // moved away.
    auto diagnostics = ConnectionTimeOf(state);
    diagnostics.strExchanges = ServerExchangesToString(connection->Client->Exchanges());
    g_ConnectionDiagnostics.SetZephel(index, std::move(diagnostics));
  }
  return previous;
}

TConnectionState TDataFeedManager::ConnectionStateChanged(const ConnectionStateRec& state) {
  // Stays so for a service that none of the branches knows; no status is changed then.
  auto previous = csDisconnected;
  if (state.nstClient == nstKrovan) {
    previous = ChangeState(m_Krovan, state, -1);
    g_ConnectionDiagnostics.SetKrovan(ConnectionTimeOf(state));
  } else if (state.nstClient == nstInfo) {
    previous = ChangeState(m_Info, state, -1);
    g_ConnectionDiagnostics.SetInfo(ConnectionTimeOf(state));
  } else if (IsZephelService(state.nstClient)) {
    previous = ChangeZephelStates(state);
  }

  // Must follow the update above, since it reads the stored states. Of the Zephel connections only
  // the first counts. A state in between, such as csConnectedWaiting, neither starts nor stops the
  // ping.
  if (GetKrovanState() == csDisconnected && GetPrimaryZephelState() == csDisconnected &&
      GetInfoState() == csDisconnected) {
    m_Ping->PingStop();
  } else if (state.csState == csConnectedLogged) {
    m_Ping->PingStart();
  }
  return previous;
}

TConnectionState TDataFeedManager::GetPrimaryZephelState() const {
  const TLock lock(m_csCreateZephel);
  return m_lstZephelClient.empty() ? csDisconnected : m_lstZephelClient.front()->State.load();
}

TConnectionState TDataFeedManager::GetZephelConnectionState() const {
  const TLock lock(m_csCreateZephel);
  if (m_lstZephelClient.empty()) return csDisconnected;
  std::set<TConnectionState> states;
  for (const auto& connection : m_lstZephelClient) {
    // The set keeps each distinct state once: two connections in the same state give one entry and
    // that state, two in different states give c_csMixed. A list of replay connections alone
    // leaves the set empty, which also ends in c_csMixed.
    if (!connection->Client->IsReplayClient()) states.insert(connection->State);
  }
  return states.size() == 1 ? *states.begin() : c_csMixed;
}

std::string TDataFeedManager::GetServiceConnectionHint(BrivantoServiceType service, TConnectionState state) {
  // A value outside the enumeration gives an empty hint rather than a caption that doesn't exist.
  if (!IsKnownEnum(state)) return "";
  return ServerTypeToDisplayStr(service) + ": " + ConnectionStateToCaption(state);
}

std::string TDataFeedManager::GetZephelConnectionHint(std::string_view label) const {
  const TLock lock(m_csCreateZephel);
  if (m_lstZephelClient.empty()) return "Nenhuma conexão";
  const bool developer = IsDeveloperMode();
  std::string hint;
  for (const auto& connection : m_lstZephelClient) {
    const auto& client = *connection->Client;
    // Replay connections are shown to developers only. If there are no others, the user gets an
    // empty text, not the message for an empty list.
    if (client.IsReplayClient() && !developer) continue;
    // Indexes count from 0 but are shown from 1, so client 0 appears as "label 1".
    hint += fmt::format("{} {}{}: {}\r\n", label, client.GetClientIndex() + 1,
                        developer ? DescribeForDevelopers(client) : "", ConnectionStateToCaption(connection->State));
  }
  // Removes the line break that the loop leaves after the last connection.
  return Trim(hint);
}

}  // namespace velmar
