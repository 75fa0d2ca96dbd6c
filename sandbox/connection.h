// One end of a TCP or TLS connection, cut into frames. One thread receives; any thread may send or end it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "sandbox/wire.h"

struct ssl_ctx_st;
struct ssl_st;

namespace velmar::sandbox {

// How long to wait for something that should happen at once: long enough for a heavily loaded machine.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(30);

class TConnection {
 public:
  // Takes over a connected socket.
  TConnection(int descriptor, TFrameRule rule);
  ~TConnection();
  // A client's end. With a context it has done the TLS handshake. Throws if nothing answers.
  static std::shared_ptr<TConnection> ConnectTo(int port, TFrameRule rule, ssl_ctx_st* tls = nullptr);

  // The server's side of the TLS handshake, before any other use.
  bool AcceptTls(ssl_ctx_st* context);
  // Whether the handshake failed because the other end does not trust the authority of our certificate.
  bool PeerRefusedCertificate() const { return m_bPeerRefusedCertificate; }

  // Nothing if the time passes or the connection ends first. Throws EWireError on bytes that are not a frame.
  std::optional<TBytes> Receive(std::chrono::milliseconds limit);
  // Whether Receive has met the end of the connection.
  bool HasEnded() const { return m_bEnded; }
  // Received, but not yet a whole frame.
  const TBytes& PendingBytes() const { return m_Received; }

  // False once the connection has ended.
  bool Send(TByteSpan bytes);
  // From now on what is sent is kept, and goes in one write when the hold ends: over TLS in one record, where it
  // fits, as a server writes an answer that it has gathered. While a cut is armed (DropAfterBytes) each send goes at
  // once, so that the cut falls as it would without the hold.
  void Hold();
  // False once the connection has ended.
  bool Release();
  // Orderly: the other end still gets all that was sent.
  void Close();
  // With a TCP reset.
  void Drop();
  // Resets the connection once that many more bytes of frames have passed, either way, and lets none past them: the
  // cut may fall inside a frame. Whole frames received before it are still handled; what a hold kept goes first.
  void DropAfterBytes(std::size_t count);

 private:
  using TDeadline = std::chrono::steady_clock::time_point;

  bool Handshake(ssl_ctx_st* context, void (*setRole)(ssl_st*));
  std::optional<TBytes> CutFrame();
  // What came, in a buffer that the next read reuses; nothing if the time passed or the connection ended.
  TByteSpan ReadSocket(TDeadline deadline);
  void Decrypt(TByteSpan records);
  void Admit(TByteSpan plain);
  // How many of these bytes may pass before the cut, if one is set.
  std::size_t Spend(std::size_t count);
  bool Write(TByteSpan bytes);
  bool WriteKept();
  bool WriteSocket(TByteSpan bytes) const;
  bool FlushTls();

  const int m_nDescriptor;
  const TFrameRule m_Rule;
  std::mutex m_Lock;  // of the TLS state and of writing
  std::unique_ptr<ssl_st, void (*)(ssl_st*)> m_Ssl;
  TBytes m_Received;
  TBytes m_Incoming = TBytes(16'384);        // of the receiving thread
  std::chrono::milliseconds m_ReadLimit{0};  // how long a read may sleep, as last set; of the receiving thread
  TBytes m_Kept;                             // sent while held
  TBytes m_Outgoing;                         // the records that a write made, under the lock
  bool m_bHeld = false;
  std::atomic<bool> m_bEnded = false;
  bool m_bPeerRefusedCertificate = false;        // of the handshake's thread
  std::atomic<std::int64_t> m_nDropBudget = -1;  // bytes still to admit before the reset; none set when negative
};

}  // namespace velmar::sandbox
