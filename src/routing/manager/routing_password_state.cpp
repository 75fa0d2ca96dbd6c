#include "routing/manager/routing_password_state.h"

#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nWarningPeriodNs = 10 * NanosPerSecond;

}  // namespace

TRoutingPasswordState::TRoutingPasswordState()
    : m_tmrTimeoutValidatePassword(TVelmarTimer::Disabled("TRoteamentoManager.m_tmrTimeoutValidatePassword", 3'000,
                                                          [this] { OnTimeoutValidatePassword(); })) {}

void TRoutingPasswordState::ResetValidationWarnings() {
  m_nLastPasswordValidationWarningPopup = 0;
  m_nPasswordValidationAttempts = 0;
}

void TRoutingPasswordState::OnTimeoutValidatePassword() {
  const std::int64_t now = GetNanoTickCount();
  if (now - m_nLastPasswordValidationWarningPopup > c_nWarningPeriodNs) {
    m_nLastPasswordValidationWarningPopup = now;
    m_nPasswordValidationAttempts = 0;
  }
  m_tmrTimeoutValidatePassword.SetEnabled(false);
}

}  // namespace velmar
