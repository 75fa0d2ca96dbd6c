// The routing password that the manager remembers, as the digest of its text, and the state of a password validation
// under way. Connector thread only, or an export under the engine lock, but for the digest's look-ups; the routing
// manager owns it. The digest lives in memory only: no log line, file or registry value ever holds it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/timer.h"
#include "platform/bytes.h"
#include "platform/locks.h"

namespace velmar {

class TRoutingPasswordState {
 public:
  TRoutingPasswordState();

  // The digest kept, read without the brief lock: the callers of this and of SetPassword hold the engine lock, on the
  // connector thread or in an export, so the text does not change while one of them reads it. A host's callback lets
  // that lock go for its length; what a caller reads after one, it reads under the lock again. A thread without the
  // engine lock asks DigestOf, which gives a copy.
  const std::string& Password() const { return m_strSenha; }
  // Another digest drops the fingerprint of the text that the one before was of. Under the engine lock, as above; it
  // takes the brief lock too, for DigestOf and NoteDigestOf, which any thread may call: a host's thread digests its
  // order's password while another may set the one kept.
  void SetPassword(const std::string& strSenha);

  // A text's fingerprint: a keyed hash of 128 bits, under a key drawn at random for the process, from which the text
  // cannot be read back. It tells the host's password again when it comes with the next order, so that its digest is
  // not worked out anew; it is kept only beside the digest that it tells, and goes with it.
  using TFingerprint = std::array<std::uint64_t, 2>;
  static TFingerprint Fingerprint(TByteSpan text);
  // A copy of the digest kept, when it is that of the text with this fingerprint; else none.
  std::optional<std::string> DigestOf(const TFingerprint& fingerprint) const;
  // That the text with this fingerprint has strDigest as its digest: remembered only while strDigest is the one kept.
  void NoteDigestOf(const TFingerprint& fingerprint, const std::string& strDigest);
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
  // The digest and its text's fingerprint are set, and read by the order's threads, together under this lock.
  mutable TBriefLock m_csSenha;
  std::string m_strSenha;
  std::optional<TFingerprint> m_Fingerprint;  // of the text whose digest m_strSenha is, when known
  bool m_bSavePassword = true;
  bool m_bPendingValidPass = false;
  std::int64_t m_nLastPasswordValidationWarningPopup = 0;  // nanosecond tick of the last warning
  std::uint32_t m_nPasswordValidationAttempts = 0;         // since that tick
  TVelmarTimer m_tmrTimeoutValidatePassword;
};

}  // namespace velmar
