// The routing login and password that the user gave, and the state of a password validation under way. Connector
// thread only; the routing manager owns it. The password is kept in memory only.
#pragma once

#include <cstdint>
#include <string>

#include "core/timer.h"

namespace velmar {

class TRoutingPasswordState {
 public:
  TRoutingPasswordState();

  const std::string& Login() const { return m_strLogin; }
  const std::string& Password() const { return m_strSenha; }
  void SetCredentials(const std::string& strLogin, const std::string& strSenha);
  bool SavePassword() const { return m_bSavePassword; }
  void SetSavePassword(bool Value) { m_bSavePassword = Value; }
  bool PendingValidatePassword() const { return m_bPendingValidPass; }
  void SetPendingValidatePassword(bool Value) { m_bPendingValidPass = Value; }

 private:
  // Forgets the validation warnings once the timer has run out.
  void OnTimeoutValidatePassword();

  std::string m_strLogin;
  std::string m_strSenha;
  bool m_bSavePassword = true;
  bool m_bPendingValidPass = false;
  std::int64_t m_nLastPasswordValidationWarningPopup = 0;  // nanosecond tick of the last warning
  std::uint32_t m_nPasswordValidationAttempts = 0;         // since that tick
  TVelmarTimer m_tmrTimeoutValidatePassword;
};

}  // namespace velmar
