#include "platform/proxy_handshake.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "platform/base64.h"
#include "platform/crypto.h"

namespace velmar {
namespace {

constexpr std::size_t kMaxHttpAnswer = 16 * 1024;
constexpr std::size_t kMaxSocksText = 255;

constexpr std::uint8_t kSocksVersion = 5;
constexpr std::uint8_t kSocksLoginVersion = 1;
constexpr std::uint8_t kSocksNoLogin = 0;
constexpr std::uint8_t kSocksPasswordLogin = 2;
constexpr std::uint8_t kSocksConnect = 1;
constexpr std::uint8_t kSocksIPv4 = 1;
constexpr std::uint8_t kSocksName = 3;
constexpr std::uint8_t kSocksIPv6 = 4;

void Append(TBytes& output, TByteSpan bytes) { output.insert(output.end(), bytes.begin(), bytes.end()); }

void AppendCounted(TBytes& output, std::string_view text) {
  output.push_back(static_cast<std::uint8_t>(text.size()));
  Append(output, AsBytes(text));
}

int StatusOf(std::string_view statusLine) {
  const std::size_t blank = statusLine.find(' ');
  int status = 0;
  if (statusLine.starts_with("HTTP/") && blank != statusLine.npos) {
    std::from_chars(statusLine.data() + blank + 1, statusLine.data() + statusLine.size(), status);
  }
  return status;
}

TSocketError ErrorOfHttpStatus(int status) {
  if (status >= 200 && status < 300) return 0;
  return status == 401 || status == 403 || status == 407 ? c_nSocketAccessDenied : c_nSocketConnectionRefused;
}

TSocketError ErrorOfSocksReply(std::uint8_t reply) {
  switch (reply) {
    case 2: return c_nSocketAccessDenied;
    case 3: return c_nSocketNetworkUnreachable;
    case 4: return c_nSocketHostUnreachable;
    case 6: return c_nSocketTimedOut;
    default: return c_nSocketConnectionRefused;
  }
}

}  // namespace

TProxyHandshake::TProxyHandshake(TProxy proxy, std::string host, std::uint16_t port)
    : m_Proxy(std::move(proxy)),
      m_strHost(std::move(host)),
      m_nPort(port),
      m_Step(IsHttp() ? TStep::HttpAnswer : TStep::SocksMethod) {
  if (!IsHttp() && std::max({m_strHost.size(), m_Proxy.strUser.size(), m_Proxy.strPassword.size()}) > kMaxSocksText) {
    throw ESocketException("Host name or credentials too long for SOCKS");
  }
}

TProxyHandshake::~TProxyHandshake() { SecureWipe(m_Proxy.strPassword); }

void TProxyHandshake::Start(TBytes& output) const {
  if (IsHttp()) return Append(output, AsBytes(HttpRequest()));
  if (m_Proxy.strUser.empty()) return Append(output, TBytes{kSocksVersion, 1, kSocksNoLogin});
  Append(output, TBytes{kSocksVersion, 2, kSocksNoLogin, kSocksPasswordLogin});
}

TBytes TProxyHandshake::Receive(TByteSpan bytes, TBytes& output) {
  Append(m_Input, bytes);
  while (const std::size_t length = ReadAnswer(output)) m_Input.erase(m_Input.begin(), m_Input.begin() + length);
  return Finished() ? std::exchange(m_Input, {}) : TBytes();
}

std::size_t TProxyHandshake::ReadAnswer(TBytes& output) {
  if (m_Input.size() < 2) return 0;
  switch (m_Step) {
    case TStep::HttpAnswer: return ReadHttpAnswer();
    case TStep::SocksMethod: return ReadSocksMethod(output);
    case TStep::SocksLogin: return ReadSocksLogin(output);
    case TStep::SocksConnect: return ReadSocksConnect();
    default: return 0;
  }
}

std::string TProxyHandshake::HttpRequest() const {
  const bool isIPv6 = m_strHost.find(':') != m_strHost.npos;
  const std::string target = fmt::format("{}:{}", isIPv6 ? '[' + m_strHost + ']' : m_strHost, m_nPort);
  std::string request = fmt::format("CONNECT {0} HTTP/1.1\r\nHost: {0}\r\n", target);
  if (!m_Proxy.strUser.empty()) {
    request += fmt::format("Proxy-Authorization: Basic {}\r\n",
                           Base64Encode(AsBytes(m_Proxy.strUser + ':' + m_Proxy.strPassword)));
  }
  return request + "\r\n";
}

std::size_t TProxyHandshake::ReadHttpAnswer() {
  constexpr std::string_view kEnd = "\r\n\r\n";
  const std::string_view answer = AsChars(m_Input);
  const std::size_t end = answer.find(kEnd);
  if (end == answer.npos) {
    if (answer.size() > kMaxHttpAnswer) Finish(c_nSocketConnectionAborted, "The proxy's answer is too long");
    return 0;
  }
  const std::string_view statusLine = answer.substr(0, answer.find_first_of("\r\n"));
  m_nHttpStatus = StatusOf(statusLine);
  Finish(ErrorOfHttpStatus(m_nHttpStatus), std::string(statusLine));
  return end + kEnd.size();
}

std::size_t TProxyHandshake::ReadSocksMethod(TBytes& output) {
  if (m_Input[0] != kSocksVersion) {
    Finish(c_nSocketConnectionAborted, "The proxy does not speak SOCKS 5");
  } else if (m_Input[1] == kSocksNoLogin) {
    RequestSocksConnect(output);
  } else if (m_Input[1] == kSocksPasswordLogin && !m_Proxy.strUser.empty()) {
    output.push_back(kSocksLoginVersion);
    AppendCounted(output, m_Proxy.strUser);
    AppendCounted(output, m_Proxy.strPassword);
    m_Step = TStep::SocksLogin;
  } else {
    Finish(c_nSocketAccessDenied, "The SOCKS proxy accepts none of our login methods");
  }
  return 2;
}

std::size_t TProxyHandshake::ReadSocksLogin(TBytes& output) {
  if (m_Input[1] == 0) {
    RequestSocksConnect(output);
  } else {
    Finish(c_nSocketAccessDenied, "The SOCKS proxy refused the credentials");
  }
  return 2;
}

// A name goes to the proxy as it is: behind a proxy there is often no resolver for outside names.
void TProxyHandshake::RequestSocksConnect(TBytes& output) {
  Append(output, TBytes{kSocksVersion, kSocksConnect, 0});
  std::array<std::uint8_t, 16> address{};
  if (inet_pton(AF_INET, m_strHost.c_str(), address.data()) == 1) {
    output.push_back(kSocksIPv4);
    Append(output, TByteSpan(address).first(4));
  } else if (inet_pton(AF_INET6, m_strHost.c_str(), address.data()) == 1) {
    output.push_back(kSocksIPv6);
    Append(output, address);
  } else {
    output.push_back(kSocksName);
    AppendCounted(output, m_strHost);
  }
  Append(output, RecordBytes(htons(m_nPort)));
  m_Step = TStep::SocksConnect;
}

// Version, reply, a reserved byte and the address type; then the proxy's own address and port.
std::size_t TProxyHandshake::ReadSocksConnect() {
  if (m_Input[1] != 0) {
    Finish(ErrorOfSocksReply(m_Input[1]), fmt::format("The SOCKS proxy answered {}", m_Input[1]));
    return 0;
  }
  if (m_Input.size() < 5) return 0;
  const std::size_t addressLength = m_Input[3] == kSocksName ? 1 + m_Input[4] : m_Input[3] == kSocksIPv6 ? 16 : 4;
  const std::size_t length = 4 + addressLength + 2;
  if (m_Input.size() < length) return 0;
  Finish(0, "");
  return length;
}

void TProxyHandshake::Finish(TSocketError error, std::string response) {
  m_Step = TStep::Finished;
  m_nError = error;
  m_strResponse = std::move(response);
}

}  // namespace velmar
