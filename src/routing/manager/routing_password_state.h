// The routing password that the manager remembers, as the digest of its text, and the state of a password validation
// under way. Connector thread only; the routing manager owns it. The digest lives in memory only: no log line, file or
// registry value ever holds it.
#pragma once

#include <cstdint>
#include <string>

#include "core/timer.h"

namespace velmar {

class TRoutingPasswordState {
 public:
  TRoutingPasswordState();

  const std::string& Password() const { return m_strSenha; }
  void SetPassword(const std::string& strSenha) { m_strSenha = strSenha; }
  bool SavePassword() const { return m_bSavePassword; }
  void SetSavePassword(bool Value) { m_bSavePassword = Value; }
  bool PendingValidatePassword() const { return m_bPendingValidPass; }
  void SetPendingValidatePassword(bool Value) { m_bPendingValidPass = Value; }

  // A validation went out: its timer runs until the result comes or it runs out.
  void StartValidationTimer() { m_tmrTimeoutValidatePassword.SetEnabled(true); }
  void StopValidationTimer() { m_tmrTimeoutValidatePassword.SetEnabled(false); }
  bool ValidationTimerRunning() const { return m_tmrTimeoutValidatePassword.Enabled(); }
  // A validation result came: the warnings start again.
  void ResetValidationWarnings();
  std::int64_t LastValidationWarning() const { return m_nLastPasswordValidationWarningPopup; }
  std::uint32_t ValidationAttempts() const { return m_nPasswordValidationAttempts; }

  // The timer's event: after 10 s without a warning the warnings start again.
  void OnTimeoutValidatePassword();

 private:
  std::string m_strSenha;
  bool m_bSavePassword = true;
  bool m_bPendingValidPass = false;
  std::int64_t m_nLastPasswordValidationWarningPopup = 0;  // nanosecond tick of the last warning
  std::uint32_t m_nPasswordValidationAttempts = 0;         // since that tick
  TVelmarTimer m_tmrTimeoutValidatePassword;
};

}  // namespace velmar
