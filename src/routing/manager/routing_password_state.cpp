/*
 * Keeps one password digest and, beside it, the keyed fingerprint of the text it was made from, so
 * that a text seen again finds its digest without being digested anew. Fingerprint hashes the
 * text, DigestOf looks the digest up by that hash, and after a miss NoteDigestOf ties a newly made
 * digest to it. SetPassword breaks the tie when the digest changes; it shares one lock with the
 * two look-ups. The timer's event restarts the count of validation warnings.
 */
#include "routing/manager/routing_password_state.h"

#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/sip_hash.h"

namespace velmar {
namespace {

// Compared strictly, so at exactly 10 s nothing restarts yet.
constexpr std::int64_t c_nWarningPeriodNs = 10 * NanosPerSecond;

TSipHashKey RandomKey() {
  std::array<std::uint8_t, sizeof(TSipHashKey)> bytes{};
  FillRandom(bytes);
  TSipHashKey key{};
  std::memcpy(key.data(), bytes.data(), bytes.size());
  // The buffer held the same bytes as the key, so it is wiped once they are copied.
  SecureWipe(bytes);
  return key;
}

// Two words compared in line, where the arrays' comparison calls the library for their 16 bytes.
bool SameFingerprint(const std::optional<TRoutingPasswordState::TFingerprint>& kept,
                     const TRoutingPasswordState::TFingerprint& fingerprint) {
  // XOR leaves 0 only for equal words, and the OR joins both results; an absent fingerprint
  // matches nothing.
  return kept && (((*kept)[0] ^ fingerprint[0]) | ((*kept)[1] ^ fingerprint[1])) == 0;
}

}  // namespace

void TRoutingPasswordState::SetPassword(const std::string& strSenha) {
  const std::scoped_lock lock(m_csSenha);
  // The same digest set again keeps its fingerprint, so the next order with that text still finds
  // it.
  if (strSenha == m_strSenha) return;
  m_Fingerprint.reset();
  m_strSenha = strSenha;
}

TRoutingPasswordState::TFingerprint TRoutingPasswordState::Fingerprint(TByteSpan text) {
  // Drawn once, at the first call, even when threads race for it; fingerprints compare only within
  // one run of the process.
  static const TSipHashKey s_Key = RandomKey();
  return SipHash24Wide(s_Key, text);
}

std::optional<std::string> TRoutingPasswordState::DigestOf(const TFingerprint& fingerprint) const {
  const std::scoped_lock lock(m_csSenha);
  if (!SameFingerprint(m_Fingerprint, fingerprint) || m_strSenha.empty()) return std::nullopt;
  return m_strSenha;
}

void TRoutingPasswordState::NoteDigestOf(const TFingerprint& fingerprint, const std::string& strDigest) {
  const std::scoped_lock lock(m_csSenha);
  // Another thread may have set a different digest while this one was being worked out; the
  // fingerprint is then not kept.
  if (!m_strSenha.empty() && strDigest == m_strSenha) m_Fingerprint = fingerprint;
}

TRoutingPasswordState::TRoutingPasswordState()
    : m_tmrTimeoutValidatePassword(TVelmarTimer::Disabled("TRoteamentoManager.m_tmrTimeoutValidatePassword", 3'000,
                                                          [this] { OnTimeoutValidatePassword(); })) {}

void TRoutingPasswordState::ResetValidationWarnings() {
  m_nLastPasswordValidationWarningPopup = 0;
  m_nPasswordValidationAttempts = 0;
}

void TRoutingPasswordState::OnTimeoutValidatePassword() {
  const std::int64_t now = GetNanoTickCount();
  // A last warning at tick 5 s: at 14 s the difference is 9 s and the count stays; at 16 s it is
  // 11 s, so the mark moves to 16 s and the count to 0.
  if (now - m_nLastPasswordValidationWarningPopup > c_nWarningPeriodNs) {
    m_nLastPasswordValidationWarningPopup = now;
    m_nPasswordValidationAttempts = 0;
  }
  // The event switches its own timer off, so each start gives one event.
  m_tmrTimeoutValidatePassword.SetEnabled(false);
}

}  // namespace velmar
