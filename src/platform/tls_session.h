// The client's side of one TLS session, as bytes in and bytes out. It never touches a descriptor, so it can neither
// block nor raise SIGPIPE. Owned and used by one TSocket.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/socket_types.h"

struct ssl_st;
struct x509_store_ctx_st;

namespace velmar {

class TTlsSession {
 public:
  // The server's certificate must be trusted, in date, and issued to `host`, a name or an IP address.
  explicit TTlsSession(const std::string& host);
  TTlsSession(const TTlsSession&) = delete;
  TTlsSession& operator=(const TTlsSession&) = delete;

  void Receive(TByteSpan encrypted);
  // Room for `size` bytes behind those received, which the socket reads into; Received then counts what it put there.
  // The room lasts until the next call of the session.
  std::span<std::uint8_t> ReceiveRoom(std::size_t size);
  void Received(std::size_t count);
  // Appends what is to be sent to the server.
  void TakeOutput(TBytes& output);

  // Goes as far as what was received allows; true once the handshake has succeeded.
  bool Handshake();
  // Decrypts until the buffer is full or nothing is left, and returns the count.
  std::size_t Read(std::span<std::uint8_t> buffer);
  void Write(TByteSpan plain);
  void Shutdown();

  bool ClosedByPeer() const { return m_bClosedByPeer; }
  bool Failed() const { return m_bFailed; }
  const std::string& ErrorText() const { return m_strError; }

  // The server's own certificate first, with the first fault of the whole chain; then its issuers, each with its own.
  const std::vector<TCertificate>& Chain() const { return m_lstChain; }
  // "TLSv1.3 TLS_AES_256_GCM_SHA384"
  std::string Description() const;

 private:
  struct TWire;

  static int RecordVerdict(int accepted, x509_store_ctx_st* context) noexcept;
  bool Succeeded(int result);
  // Whether received bytes or decrypted data wait to be read.
  bool HasInput() const;

  // Ahead of the session, which reads and writes them to its end. The received bytes lie from m_nReceivedTaken to
  // m_nReceivedEnd; the buffer keeps its size, so that the room for a read is never cleared first.
  TBytes m_Received;
  std::size_t m_nReceivedTaken = 0;  // by the session
  std::size_t m_nReceivedEnd = 0;
  TBytes m_Sent;
  std::unique_ptr<ssl_st, void (*)(ssl_st*)> m_Ssl;
  std::vector<TCertificate> m_lstChain;
  std::string m_strError;
  bool m_bFailed = false;
  bool m_bClosedByPeer = false;
  bool m_bWantsInput = false;  // the last call wanted more than was received, and nothing has come since
};

}  // namespace velmar
