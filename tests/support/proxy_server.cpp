/*
 * Accepts a client on a loopback server, speaks HTTP CONNECT or SOCKS 5 with it as the type says,
 * and then passes bytes both ways. Both protocols run in the server's handler, and both end in
 * Tunnel once the login holds. Tunnel notes the target under the lock, connects, answers in the
 * words its caller supplied and relays. A request turned down earlier leaves no target behind.
 */
#include "support/proxy_server.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include "support/https_server.h"

namespace velmar {
namespace {

using namespace std::string_view_literals;

// The cast keeps bytes from 0x80 up positive: 0xFF gives 255, not -1, which matters for the
// lengths and port halves read this way.
int ReadByte(TLoopbackPeer& peer) { return static_cast<std::uint8_t>(peer.Read(1)[0]); }

std::string ReadCounted(TLoopbackPeer& peer) { return peer.Read(ReadByte(peer)); }

// Gives "user:password", or an empty string when the header is absent or names another scheme.
std::string BasicCredentials(const TSeenHttpRequest& request) {
  const std::string value = FindHttpHeader(request.Headers, "Proxy-Authorization").value_or("");
  if (!value.starts_with("Basic ")) return {};
  const TByteSpan encoded = AsBytes(value).subspan(6);
  // Padding decodes to zero bytes, and the extra byte ends the text, so reading up to the first
  // zero trims both: "dTpwdw==" fills six bytes but yields the four of "u:pw".
  TBytes decoded(encoded.size() + 1);
  EVP_DecodeBlock(decoded.data(), encoded.data(), static_cast<int>(encoded.size()));
  return AsChars(decoded).data();
}

}  // namespace

// The handler uses the other members through `this`. m_Server is declared last, so they exist
// before it starts and outlive it.
TProxyServer::TProxyServer(TProxyConnectionType type, std::string user, std::string password)
    : m_Type(type),
      m_strUser(std::move(user)),
      m_strPassword(std::move(password)),
      m_Server([this](TLoopbackPeer& client) {
        m_Type == TProxyConnectionType::pcHTTP ? ServeHttp(client) : ServeSocks(client);
      }) {}

std::vector<std::string> TProxyServer::Targets() const {
  const std::lock_guard lock(m_Lock);
  return m_lstTargets;
}

void TProxyServer::ServeHttp(TLoopbackPeer& client) {
  const auto request = ReadHttpRequest(client);
  if (!request || request->strMethod != "CONNECT") return;
  // Without a user, credentials are not looked at, even if sent. After a 407 the handler ends, so
  // a retry needs a new connection.
  if (!m_strUser.empty() && BasicCredentials(*request) != m_strUser + ':' + m_strPassword) {
    client.Write("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  Tunnel(client, request->strPath, "HTTP/1.1 200 Connection established\r\n\r\n", "HTTP/1.1 502 Bad Gateway\r\n\r\n");
}

bool TProxyServer::SocksLogin(TLoopbackPeer& client) const {
  if (ReadByte(client) != 5) return false;
  // One method is acceptable: 0 (no login) without a user, 2 (user and password) with one. With a
  // user set, the greeting 5 1 0 is therefore answered 5 0xFF.
  const char method = m_strUser.empty() ? '\0' : '\2';
  const bool offered = ReadCounted(client).find(method) != std::string::npos;
  client.Write(std::string{'\5', offered ? method : '\xFF'});
  if (!offered || m_strUser.empty()) return offered;

  const int version = ReadByte(client);
  const std::string user = ReadCounted(client);
  const std::string password = ReadCounted(client);
  const bool accepted = version == 1 && user == m_strUser && password == m_strPassword;
  // The sv literals carry their length; as a plain C string, "\1\0" would lose its zero status
  // byte.
  client.Write(accepted ? "\1\0"sv : "\1\1"sv);
  return accepted;
}

void TProxyServer::ServeSocks(TLoopbackPeer& client) {
  if (!SocksLogin(client) || client.Read(3) != "\5\1\0"sv) return;
  const bool byName = ReadByte(client) == 3;
  const std::string host = byName ? ReadCounted(client) : fmt::format("{}", fmt::join(ToBytes(client.Read(4)), "."));
  // Read in a statement of its own because the operands of + have no fixed order. Bytes 31 and 144
  // give 31 * 256 + 144 = 8080.
  const int portHigh = ReadByte(client);
  const int port = portHigh * 256 + ReadByte(client);
  Tunnel(client, fmt::format("{}:{}", host, port), "\5\0\0\1\0\0\0\0\0\0"sv, "\5\5\0\1\0\0\0\0\0\0"sv);
}

void TProxyServer::Tunnel(TLoopbackPeer& client, const std::string& target, std::string_view success,
                          std::string_view failure) {
  {
    // Noted before the connection is tried, so a failed target is listed too, and a client that
    // has its answer finds it in Targets(). The block frees the lock before the long relay.
    const std::lock_guard lock(m_Lock);
    m_lstTargets.push_back(target);
  }
  // The last colon is the one before the port, so "[::1]:443" gives 443.
  const auto server = TLoopbackPeer::ConnectTo(std::stoi(target.substr(target.rfind(':') + 1)));
  client.Write(server ? success : failure);
  if (server) client.RelayWith(*server);
}

}  // namespace velmar
