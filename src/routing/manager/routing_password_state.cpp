#include "routing/manager/routing_password_state.h"

namespace velmar {

TRoutingPasswordState::TRoutingPasswordState()
    : m_tmrTimeoutValidatePassword(TVelmarTimer::Disabled("TRoteamentoManager.m_tmrTimeoutValidatePassword", 3'000,
                                                          [this] { OnTimeoutValidatePassword(); })) {}

void TRoutingPasswordState::OnTimeoutValidatePassword() {
  m_nLastPasswordValidationWarningPopup = 0;
  m_nPasswordValidationAttempts = 0;
  m_tmrTimeoutValidatePassword.SetEnabled(false);
}

}  // namespace velmar
