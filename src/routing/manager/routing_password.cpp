// The routing password: whether a request needs it, the digest that the manager remembers, its validation with the
// brokers, the password step of an authentication result and the server's password results. The digest is passed on,
// never logged: the lines here show its length at most.
#include "routing/manager/routing_password.h"

#include <fmt/format.h>

#include "core/message_handlers.h"
#include "core/messages.h"
#include "logging/exception_capture.h"
#include "logging/log.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/account_records.h"
#include "model/routing/order_records.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

void SetShowLoginMessage(TRotConfigManager* settings, bool Value) {
  if (settings) settings->Session().SetShowLoginMessage(Value);
}

// A refused password, as the host's routing-result callback hears of it. Blocked and expired passwords would get a
// notice of their own, which the library does not show, and an invalid login has been reported as such already.
void ReportRefusedPassword(TAuthResult Result) {
  using enum TAuthResult;
  std::string text;
  switch (Result) {
    case arLoginInvalid:
    case arPasswordBlocked:
    case arPasswordExpired: return;
    case arPasswordInvalid:
      text =
          RotText("RoteamentoConstantsU.TryorGenNewPassword") + "\r\n" + RotText("RoteamentoConstantsU.GenNewPassword");
      break;
    default: text = RotText("RoteamentoConstantsU.UnknownError"); break;
  }
  if (IConnectorCallbacks* callbacks = g_ConnectorCallbacks) callbacks->InvokeKrovanResultCallback(text);
}

}  // namespace

TRoutingPassword::TMessageHandler TRoutingPassword::FindPasswordHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_PASSWORD_CHANGE_RETURN, &TRoutingPassword::ProcessChangePasswordResult},
      {WM_KROVAN_RESULT_RESET_PASSWORD, &TRoutingPassword::ProcessResetPasswordResult},
  };
  return FindHandler(c_arHandlers, id);
}

bool NeedsRoutingPassword(const TRoutingBrokers& Brokers, const TAccountDescription& AccDesc) {
  if (AccDesc == TAccountDescription::Empty()) return true;
  const TCorretora* broker = Brokers.FindBroker(AccDesc.nCorretoraID);
  return broker && broker->Definition().AuthenticatePasswd();
}

std::uint8_t TRoutingPassword::GetSenhaMD5(const IRequestSender*, const TAccountDescription& AccDesc, bool,
                                           const std::string& Password, std::uint8_t) const {
  if (!Password.empty()) return c_nPasswordReady;
  return NeedsRoutingPassword(m_Manager.Brokers(), AccDesc) ? c_nPasswordMissing : c_nPasswordReady;
}

void TRoutingPassword::SetPassword(const std::string& strPassword) {
  if (strPassword.empty()) {
    AppendLogRoteamento(
        "TRoteamentoManager.SetPassword: ClearingPassword. Previous RoteamentoManager password length={} Stack={}",
        m_PasswordState.Password().size(), StackAddressesToStr(CaptureStackAddresses()));
  }
  StorePassword(strPassword);
}

void TRoutingPassword::StorePassword(const std::string& strPassword) {
  if (m_PasswordState.SavePassword() && !strPassword.empty()) {
    m_PasswordState.SetPassword(strPassword);
    m_Manager.Subscribers().NotifyPasswordChange(TAuthResult::arSuccess, m_PasswordState.Password(), true);
  } else {
    m_PasswordState.SetPassword({});
    m_Manager.Subscribers().NotifyPasswordChange(TAuthResult::arPasswordEmpty, {}, m_PasswordState.SavePassword());
  }
}

void TRoutingPassword::SetSavePassword(bool Value) {
  if (Value == m_PasswordState.SavePassword()) return;
  m_PasswordState.SetSavePassword(Value);
  if (!Value) SetPassword({});
}

std::int64_t TRoutingPassword::ValidatePassword(const std::string& strPassword, bool bSavePassword) {
  if (strPassword.empty() || m_Manager.Brokers().CorretoraItems().Count() == 0) return -1;
  TCorretora* asked = nullptr;
  std::string message;
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
    asked = broker.get();
    std::int64_t nMessageID = -1;
    if (broker->Confirmations().SendPasswordValidate(strPassword, nMessageID, message)) {
      m_PasswordState.SetSavePassword(bSavePassword);
      m_PasswordState.SetPendingValidatePassword(true);
      m_PasswordState.StartValidationTimer();
      SetShowLoginMessage(m_Manager.Settings(), true);
      return nMessageID;
    }
  }
  if (asked && !message.empty()) {
    AppendLogRoteamento("TRoteamentoManager.ValidatePassword: [Error] | BrokerID={} BrokerState={} Message=\"{}\"",
                        asked->CorretoraID(), ToString(asked->ServiceState().ConnectionState()), message);
  }
  return -1;
}

// The zero orders that wait with a refused password are the broker's and the wallets' to drop.
void TRoutingPassword::AuthPassword(TCorretora& Corretora, TAuthResult Result) {
  m_PasswordState.StopValidationTimer();
  if (Result != TAuthResult::arSuccess) {
    SetPassword({});
    TRotConfigManager* settings = m_Manager.Settings();
    if (settings && settings->Session().ShowLoginMessage()) {
      settings->Session().SetShowLoginMessage(false);
      ReportRefusedPassword(Result);
    }
    Corretora.Accounts().ClearZeroOrders(true);
    if (TWalletManager* wallets = m_Manager.FindWalletManager()) wallets->Orders().ClearZeroOrders(true);
  } else if (m_PasswordState.SavePassword() && m_PasswordState.PendingValidatePassword()) {
    m_Manager.Subscribers().NotifyPasswordChange(TAuthResult::arSuccess, m_PasswordState.Password(), true);
  }
  m_Manager.Subscribers().NotifyAuthResult(Ord(Result), m_PasswordState.Password());
  m_PasswordState.SetPendingValidatePassword(false);
  m_PasswordState.ResetValidationWarnings();
}

void TRoutingPassword::ProcessChangePasswordResult(TMessage& Message) {
  const ChangePasswordResultDesc result = Message.Take<ChangePasswordResultDesc>();
  AppendLogRoteamento("TRoteamentoManager.ProcessChangePasswordResult: MessageID={} ResultCode={} ResultMessage=\"{}\"",
                      result.nMessageID, PasswordChangeResultToString(result.nResultCode), result.strMessage);
}

// A password reset needs nothing more here.
void TRoutingPassword::ProcessResetPasswordResult(TMessage& Message) {
  const KrovanMessageResultRec released = Message.Take<KrovanMessageResultRec>();
}

// Password changes are not requested from here, so no message result answers one.
bool TRoutingPassword::IsPasswordChangeResult(std::int64_t) const { return false; }

}  // namespace velmar
