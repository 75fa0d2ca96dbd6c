#include "platform/tls_session.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>

#include "platform/openssl_runtime.h"

namespace velmar {
namespace {

// Keys of at least 2048 bits, and no SHA-1 signatures.
constexpr int kMinSecurityLevel = 2;
// What one read of the socket brings, 64 KiB, with the start of a record that an earlier one left: the session's
// buffer takes it in one piece.
constexpr std::size_t kReceiveBufferLength = 96 * 1024;

void Check(bool succeeded) {
  if (!succeeded) throw ESocketException("Cannot set up TLS. " + TakeOpenSslErrors());
}

// A call's verdict is only read right when the thread's queue of errors was empty before it. Emptying a queue that is
// empty already costs as much as a record's decryption's set-up, so it is only emptied when it holds something.
void ClearErrors() {
  if (ERR_peek_error() != 0) ERR_clear_error();
}

SSL* NewClientSession() {
  StartOpenSsl();
  const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  Check(context && SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) &&
        SSL_CTX_set_default_verify_paths(context.get()));
  SSL_CTX_set_security_level(context.get(), std::max(SSL_CTX_get_security_level(context.get()), kMinSecurityLevel));
  SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
  return SSL_new(context.get());
}

void ExpectHost(SSL* ssl, const std::string& host) {
  // OpenSSL takes an empty name as "check no name".
  if (host.empty()) throw ESocketException("TLS needs the server's name");
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str())) return;
  SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  Check(SSL_set1_host(ssl, host.c_str()) && SSL_set_tlsext_host_name(ssl, host.c_str()));
}

std::string OneLine(const X509_NAME* name) {
  std::array<char, 1024> text{};
  X509_NAME_oneline(name, text.data(), text.size());
  return text.data();
}

TDateTime ToDateTime(const ASN1_TIME* time) {
  std::tm fields{};
  return ASN1_TIME_to_tm(time, &fields) ? UnixToDateTime(timegm(&fields)) : 0;
}

TCertificate Describe(const X509* certificate) {
  return {OneLine(X509_get_issuer_name(certificate)), OneLine(X509_get_subject_name(certificate)),
          ToDateTime(X509_get0_notBefore(certificate)), ToDateTime(X509_get0_notAfter(certificate))};
}

}  // namespace

// The session's side of the connection: it reads the bytes that Receive keeps and writes where TakeOutput finds them,
// in the session's own two buffers, where two memory buffers of the library's took a copy of each and were asked for
// their counts through calls of their own.
struct TTlsSession::TWire {
  static BIO_METHOD* Method() {
    // Made once, and kept for every session to come.
    static BIO_METHOD* const method = [] {
      BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "session wire");
      Check(made != nullptr && BIO_meth_set_create(made, Create) && BIO_meth_set_read_ex(made, Read) &&
            BIO_meth_set_write_ex(made, Write) && BIO_meth_set_ctrl(made, Control));
      return made;
    }();
    return method;
  }

  static TTlsSession& Session(BIO* bio) { return *static_cast<TTlsSession*>(BIO_get_data(bio)); }

  static int Create(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
  }

  // When nothing waits, the session is told to try again once more has come.
  static int Read(BIO* bio, char* data, std::size_t size, std::size_t* count) {
    TTlsSession& session = Session(bio);
    BIO_clear_retry_flags(bio);
    const std::size_t waiting = session.m_nReceivedEnd - session.m_nReceivedTaken;
    if (waiting == 0) {
      BIO_set_retry_read(bio);
      return 0;
    }
    *count = std::min(size, waiting);
    std::memcpy(data, session.m_Received.data() + session.m_nReceivedTaken, *count);
    session.m_nReceivedTaken += *count;
    if (session.m_nReceivedTaken == session.m_nReceivedEnd) session.m_nReceivedTaken = session.m_nReceivedEnd = 0;
    return 1;
  }

  static int Write(BIO* bio, const char* data, std::size_t size, std::size_t* count) {
    TTlsSession& session = Session(bio);
    BIO_clear_retry_flags(bio);
    const std::size_t start = session.m_Sent.size();
    session.m_Sent.resize(start + size);
    std::memcpy(session.m_Sent.data() + start, data, size);
    *count = size;
    return 1;
  }

  // The end of the input is the socket's to tell; nothing is asked of it here. A record's write asks several questions
  // that need no session, so only the two counts look for it.
  static long Control(BIO* bio, int command, long /*number*/, void* /*pointer*/) {
    switch (command) {
      case BIO_CTRL_PENDING: {
        const TTlsSession& session = Session(bio);
        return static_cast<long>(session.m_nReceivedEnd - session.m_nReceivedTaken);
      }
      case BIO_CTRL_WPENDING: return static_cast<long>(Session(bio).m_Sent.size());
      case BIO_CTRL_FLUSH:
      case BIO_CTRL_DUP: return 1;
      default: return 0;
    }
  }
};

TTlsSession::TTlsSession(const std::string& host) : m_Ssl(NewClientSession(), SSL_free) {
  Check(m_Ssl != nullptr);
  SSL* ssl = m_Ssl.get();
  BIO* wire = BIO_new(TWire::Method());
  Check(wire != nullptr);
  BIO_set_data(wire, this);
  SSL_set_bio(ssl, wire, wire);  // takes the one reference
  Check(SSL_set_app_data(ssl, this));
  ExpectHost(ssl, host);
  SSL_set_verify(ssl, SSL_VERIFY_PEER, RecordVerdict);
  // Everything received is taken into the session's buffer at once, where each record was taken in two reads of the
  // received bytes, its header's and its body's.
  SSL_set_read_ahead(ssl, 1);
  SSL_set_default_read_buffer_len(ssl, kReceiveBufferLength);
  SSL_set_connect_state(ssl);
}

void TTlsSession::Receive(TByteSpan encrypted) {
  if (encrypted.empty()) return;
  std::ranges::copy(encrypted, ReceiveRoom(encrypted.size()).begin());
  Received(encrypted.size());
}

std::span<std::uint8_t> TTlsSession::ReceiveRoom(std::size_t size) {
  // What the session has not taken yet moves to the front; mostly it has taken everything.
  if (m_nReceivedTaken > 0) {
    std::memmove(m_Received.data(), m_Received.data() + m_nReceivedTaken, m_nReceivedEnd - m_nReceivedTaken);
    m_nReceivedEnd -= m_nReceivedTaken;
    m_nReceivedTaken = 0;
  }
  if (m_Received.size() < m_nReceivedEnd + size) m_Received.resize(m_nReceivedEnd + size);
  return std::span(m_Received).subspan(m_nReceivedEnd, size);
}

void TTlsSession::Received(std::size_t count) {
  if (count == 0) return;
  m_nReceivedEnd += count;
  m_bWantsInput = false;
}

void TTlsSession::TakeOutput(TBytes& output) {
  if (m_Sent.empty()) return;
  // The buffers change places, and each keeps its room for the next time.
  if (output.empty()) return output.swap(m_Sent);
  output.insert(output.end(), m_Sent.begin(), m_Sent.end());
  m_Sent.clear();
}

bool TTlsSession::Handshake() {
  ClearErrors();
  return Succeeded(SSL_do_handshake(m_Ssl.get()));
}

// A read that finds neither a record's bytes nor decrypted data kept could only say SSL_ERROR_WANT_READ: it is not
// made, where every delivery ended in two such reads. Nor is one made after a read that wanted more, until more comes:
// the part of a record that is kept cannot be decrypted alone.
// The received bytes are looked at first: they are there when a delivery starts, and asking the session costs a call.
bool TTlsSession::HasInput() const {
  return !m_bWantsInput && (m_nReceivedTaken < m_nReceivedEnd || SSL_has_pending(m_Ssl.get()) == 1);
}

std::size_t TTlsSession::Read(std::span<std::uint8_t> buffer) {
  std::size_t total = 0;
  if (m_bFailed || buffer.empty() || !HasInput()) return total;
  ClearErrors();
  std::size_t count = 0;
  while (Succeeded(SSL_read_ex(m_Ssl.get(), buffer.data() + total, buffer.size() - total, &count))) {
    total += count;
    if (total == buffer.size() || m_bFailed || !HasInput()) break;
  }
  return total;
}

void TTlsSession::Write(TByteSpan plain) {
  if (plain.empty() || m_bFailed) return;
  std::size_t count = 0;
  // Into memory a write goes whole or not at all, and there is no renegotiation to wait for: whatever the thread's
  // queue of errors held before it, a write that fails ends the session, so the queue is not looked at first.
  if (!Succeeded(SSL_write_ex(m_Ssl.get(), plain.data(), plain.size(), &count))) m_bFailed = true;
}

void TTlsSession::Shutdown() {
  if (!m_bFailed && SSL_is_init_finished(m_Ssl.get())) SSL_shutdown(m_Ssl.get());
  ERR_clear_error();
}

bool TTlsSession::Succeeded(int result) {
  if (result > 0) return true;
  const int reason = SSL_get_error(m_Ssl.get(), result);
  if (reason == SSL_ERROR_ZERO_RETURN) {
    m_bClosedByPeer = true;
  } else if (reason == SSL_ERROR_WANT_READ) {
    m_bWantsInput = true;
  } else {
    m_bFailed = true;
    m_strError = TakeOpenSslErrors();
  }
  return false;
}

std::string TTlsSession::Description() const {
  return fmt::format("{} {}", SSL_get_version(m_Ssl.get()), SSL_get_cipher_name(m_Ssl.get()));
}

// Only takes notes: the verdict stays OpenSSL's, and the first fault ends the handshake.
int TTlsSession::RecordVerdict(int accepted, X509_STORE_CTX* context) noexcept {
  const auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(context, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto& chain = static_cast<TTlsSession*>(SSL_get_app_data(ssl))->m_lstChain;
  const auto* certificates = X509_STORE_CTX_get0_chain(context);
  for (auto i = static_cast<int>(chain.size()); i < sk_X509_num(certificates); ++i) {
    chain.push_back(Describe(sk_X509_value(certificates, i)));
  }
  if (accepted) return accepted;
  for (const int depth : {0, X509_STORE_CTX_get_error_depth(context)}) {
    if (depth < 0 || depth >= std::ssize(chain)) continue;
    chain[depth].nVerifyResult = X509_STORE_CTX_get_error(context);
    chain[depth].strVerifyError = X509_verify_cert_error_string(chain[depth].nVerifyResult);
  }
  return accepted;
}

}  // namespace velmar
