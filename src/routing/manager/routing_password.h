// The routing password for the routing manager that owns this concern: whether a request needs it, the digest that
// the manager remembers, its validation with the brokers, the password step of an authentication result and the
// server's password results. Connector thread only, or an export under the engine lock. Only the digest is ever kept,
// and it is never logged.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "platform/message.h"
#include "routing/manager/routing_password_state.h"

namespace velmar {

class IRequestSender;
class TCorretora;
class TRoteamentoManager;
class TRoutingBrokers;

// The password state of a request: ready (a digest is given, or none is needed), cancelled by the user (never in this
// library, which asks nobody), missing.
inline constexpr std::uint8_t c_nPasswordReady = 0;
inline constexpr std::uint8_t c_nPasswordCancelled = 1;
inline constexpr std::uint8_t c_nPasswordMissing = 2;
// Whether the account's broker asks for the routing password: always for the empty description, never for an unknown
// broker.
bool NeedsRoutingPassword(const TRoutingBrokers& Brokers, const TAccountDescription& AccDesc);

class TRoutingPassword {
 public:
  explicit TRoutingPassword(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingPassword(const TRoutingPassword&) = delete;
  TRoutingPassword& operator=(const TRoutingPassword&) = delete;

  // The handler of a password result, or null.
  using TMessageHandler = void (TRoutingPassword::*)(TMessage& Message);
  static TMessageHandler FindPasswordHandler(TMessageID id);

  // The digest, whether it is kept, and a validation under way.
  TRoutingPasswordState& State() { return m_PasswordState; }
  const std::string& Password() const { return m_PasswordState.Password(); }
  bool SavePassword() const { return m_PasswordState.SavePassword(); }
  bool PendingValidatePassword() const { return m_PasswordState.PendingValidatePassword(); }

  // 0 ready, 1 cancelled by the user (never here), 2 missing.
  std::uint8_t GetSenhaMD5(const IRequestSender* Sender, const TAccountDescription& AccDesc, bool bSkipConfirm,
                           const std::string& Password, std::uint8_t Feed) const;
  void SetPassword(const std::string& strPassword);
  void SetSavePassword(bool Value);
  // The message id of the validation that a broker accepted, or -1.
  std::int64_t ValidatePassword(const std::string& strPassword, bool bSavePassword);
  // The password step of a routing authentication result.
  void AuthPassword(TCorretora& Corretora, TAuthResult Result);
  bool IsPasswordChangeResult(std::int64_t nMessageID) const;

 private:
  void StorePassword(const std::string& strPassword);
  void ProcessChangePasswordResult(TMessage& Message);
  void ProcessResetPasswordResult(TMessage& Message);

  TRoteamentoManager& m_Manager;
  TRoutingPasswordState m_PasswordState;
};

}  // namespace velmar
