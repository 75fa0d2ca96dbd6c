#include "support/https_server.h"

#include <fmt/format.h>

#include "platform/text.h"

namespace velmar {

std::optional<TSeenHttpRequest> ReadHttpRequest(TLoopbackPeer& peer) {
  const std::string head = peer.ReadThrough("\r\n\r\n");
  if (!head.ends_with("\r\n\r\n")) return std::nullopt;
  const auto lines = SplitLines(TrimView(head));
  const auto words = Split(lines.at(0), ' ');
  TSeenHttpRequest request{words.at(0), words.at(1)};
  for (const std::string& line : std::span(lines).subspan(1)) {
    const std::size_t colon = line.find(':');
    request.Headers.push_back({line.substr(0, colon), Trim(line.substr(colon + 1))});
  }
  request.strBody = peer.Read(std::stoul(FindHttpHeader(request.Headers, "Content-Length").value_or("0")));
  return request;
}

THttpsServer::THttpsServer(const TTestIdentity& identity, THandler handler)
    : m_Handler(std::move(handler)), m_Server([this](TLoopbackPeer& peer) { Serve(peer); }, identity) {}

std::string THttpsServer::Url(std::string_view path) const {
  return fmt::format("https://127.0.0.1:{}{}", Port(), path);
}

std::vector<TSeenHttpRequest> THttpsServer::Requests() const {
  const std::lock_guard lock(m_Lock);
  return m_lstRequests;
}

void THttpsServer::Serve(TLoopbackPeer& peer) {
  const auto request = ReadHttpRequest(peer);
  if (!request) return;
  {
    const std::lock_guard lock(m_Lock);
    m_lstRequests.push_back(*request);
  }
  const THttpAnswer answer = m_Handler(*request);
  std::string head = fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\nContent-Length: {}\r\n", answer.nStatus,
                                 answer.nStatus == 200 ? "OK" : "Not OK", answer.strBody.size());
  for (const auto& [name, value] : answer.Headers) head += fmt::format("{}: {}\r\n", name, value);
  peer.Write(head + "\r\n" + answer.strBody);
}

}  // namespace velmar
