// The client's side of HTTP CONNECT and of SOCKS 5, as bytes in and bytes out. Owned and used by one TSocket.
#pragma once

#include <string>

#include "platform/bytes.h"
#include "platform/proxy.h"
#include "platform/socket_types.h"

namespace velmar {

class TProxyHandshake {
 public:
  // Throws ESocketException for a name or credentials that the protocol cannot carry.
  TProxyHandshake(TProxy proxy, std::string host, std::uint16_t port);
  ~TProxyHandshake();

  // Appends the first request to `output`.
  void Start(TBytes& output) const;
  // Appends the next request, if one is due. Once finished, returns the bytes that already came from the server.
  TBytes Receive(TByteSpan bytes, TBytes& output);

  bool IsHttp() const { return m_Proxy.Type == TProxyConnectionType::pcHTTP; }
  bool Finished() const { return m_Step == TStep::Finished; }
  TSocketError Error() const { return m_nError; }
  // The HTTP status line, or what a SOCKS proxy objected to.
  const std::string& Response() const { return m_strResponse; }
  // 0 when the answer was not HTTP.
  int HttpStatus() const { return m_nHttpStatus; }

 private:
  enum class TStep : std::uint8_t { HttpAnswer, SocksMethod, SocksLogin, SocksConnect, Finished };

  // Each returns the length of the answer that it handled, or 0 while that is incomplete.
  std::size_t ReadAnswer(TBytes& output);
  std::size_t ReadHttpAnswer();
  std::size_t ReadSocksMethod(TBytes& output);
  std::size_t ReadSocksLogin(TBytes& output);
  std::size_t ReadSocksConnect();

  std::string HttpRequest() const;
  void RequestSocksConnect(TBytes& output);
  void Finish(TSocketError error, std::string response);

  TProxy m_Proxy;
  std::string m_strHost;
  std::uint16_t m_nPort;
  TStep m_Step;
  TBytes m_Input;
  TSocketError m_nError = 0;
  int m_nHttpStatus = 0;
  std::string m_strResponse;
};

}  // namespace velmar
