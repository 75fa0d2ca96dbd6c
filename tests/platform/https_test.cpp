/*
 * Sends requests through a THttpClient to servers on the loopback address and checks the response
 * that each ends in. The authority that the fixture trusts issues its servers' certificates, and
 * Answer picks the reply by path. Tests call Send, which blocks, or AwaitAsync, which pumps this
 * thread's message loop until the completion has run. A failed transfer shows in the response's
 * Error, with a status of 0.
 */
#include "platform/https.h"

#include <gmock/gmock.h>

#include "platform/exceptions.h"
#include "support/https_server.h"
#include "support/loops.h"
#include "support/proxy_server.h"

namespace velmar {
namespace {

using enum THttpError;
using test::PumpUntil;

const std::string kLargeBody(300'000, 'x');

// Echoes the method and body, so "GET:" means that a GET without a body reached "/", directly or
// after the redirection from "/moved".
THttpAnswer Answer(const TSeenHttpRequest& request) {
  if (request.strPath == "/large") return {200, kLargeBody};
  if (request.strPath == "/moved") return {302, "gone", {{"Location", "/"}}};
  if (request.strPath == "/insecure") return {302, "", {{"Location", "http://127.0.0.1:1/"}}};
  if (request.strPath != "/") return {404, "no such page"};
  return {200, request.strMethod + ':' + request.strBody, {{"X-Answer", "42"}}};
}

class Https : public testing::Test {
 protected:
  Https() { m_Authority.Trust(); }

  THttpResponse Get(const std::string& url) { return m_Client.Send({.strUrl = url}); }

  // The completion runs as the loop is pumped, so Busy is checked before that. Should the wait run
  // out, value() throws instead of returning an empty response.
  THttpResponse AwaitAsync(THttpRequest request) {
    std::optional<THttpResponse> result;
    m_Client.SendAsync(std::move(request), [&](THttpResponse response) { result = std::move(response); });
    EXPECT_TRUE(m_Client.Busy());
    EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }));
    return result.value();
  }

  static std::string UrlOf(const TLoopbackServer& server) {
    return fmt::format("https://127.0.0.1:{}/", server.Port());
  }

  // Declared first because both servers below get their certificates from it as they are built.
  // Members are destroyed in reverse order, so the client goes before the servers.
  TTestAuthority m_Authority;
  THttpsServer m_Server{m_Authority.Issue(), Answer};
  // Reads and never answers, so a request to it stays open until a timeout or an abort ends it.
  TLoopbackServer m_Silent{[](TLoopbackPeer& peer) { peer.ReadToEnd(); }, m_Authority.Issue()};
  THttpClient m_Client;
};

TEST_F(Https, PostsHeadersAndABinaryBody) {
  // The explicit length keeps the zero byte; with "POST:" before it, the echoed body is 5 + 3 = 8
  // bytes.
  const std::string body("a\0b", 3);
  const THttpResponse response = m_Client.Send({THttpMethod::hmPost, m_Server.Url(), {{"User-Agent", "test"}}, body});
  EXPECT_EQ(response.nStatus, 200) << response.strError;
  EXPECT_EQ(response.strReason, "OK");
  EXPECT_EQ(response.strBody, "POST:" + body);
  EXPECT_EQ(response.nContentLength, 8);
  EXPECT_EQ(FindHttpHeader(response.Headers, "x-answer"), "42");
  EXPECT_EQ(FindHttpHeader(m_Server.Requests().at(0).Headers, "User-Agent"), "test");
}

TEST_F(Https, AnErrorStatusIsAnAnswerAndRedirectionsStayOnTls) {
  const THttpResponse missing = Get(m_Server.Url("/missing"));
  EXPECT_EQ(missing.Error, heNone);
  EXPECT_EQ(missing.nStatus, 404);
  EXPECT_EQ(Get(m_Server.Url("/moved")).strBody, "GET:");
  // A port without a listener gives heConnect, as FailuresCarryNoStatus shows; heFailed means that
  // the step down to plain HTTP was itself refused.
  EXPECT_EQ(Get(m_Server.Url("/insecure")).Error, heFailed);
}

TEST_F(Https, GoesThroughEachProxyAndNeverTheEnvironments) {
  const TScopedEnvironment variable("https_proxy", "http://127.0.0.1:1");
  EXPECT_EQ(Get(m_Server.Url()).nStatus, 200);
  for (const auto type : {TProxyConnectionType::pcHTTP, TProxyConnectionType::pcSocks}) {
    const TProxyServer proxy(type, "ana", "p@ss");
    THttpRequest request{.strUrl = m_Server.Url(), .Proxy = proxy.Settings()};
    EXPECT_EQ(m_Client.Send(request).strBody, "GET:");
    request.Proxy.strPassword = "wrong";
    EXPECT_NE(m_Client.Send(request).Error, heNone);
    // Two requests, one target: the one with the wrong password got no further than the proxy.
    EXPECT_EQ(proxy.Targets().size(), 1u);
  }
}

TEST_F(Https, ABadCertificateIsRefused) {
  for (const TTestIdentity& identity : {TTestAuthority().Issue(), m_Authority.Issue({{"other.example"}}),
                                        m_Authority.Issue({.nValidFromDay = -3, .nValidToDay = -2})}) {
    const THttpsServer server(identity, Answer);
    EXPECT_EQ(Get(server.Url()).Error, heCertificate);
    EXPECT_TRUE(server.Requests().empty());
  }
}

TEST_F(Https, FailuresCarryNoStatus) {
  const TClosedPort nobody;
  const TLoopbackServer truncating(
      [](TLoopbackPeer& peer) {
        ReadHttpRequest(peer);
        peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
      },
      m_Authority.Issue());
  // The server answers the last two with 200, yet they report status 0: one because 300,000 bytes
  // exceed its limit of 1,000, the other because its OnData throws, which ends as heFailed and not
  // as an exception at the caller.
  const std::pair<THttpRequest, THttpError> cases[] = {
      {{.strUrl = fmt::format("https://127.0.0.1:{}/", nobody.Port())}, heConnect},
      {{.strUrl = UrlOf(m_Silent), .nTimeoutMs = 20}, heTimeout},
      {{.strUrl = UrlOf(truncating)}, heFailed},
      {{.strUrl = "file:///etc/hostname"}, heFailed},
      {{.strUrl = m_Server.Url(), .Headers = {{"A", "b\r\nC: d"}}}, heFailed},
      {{.strUrl = m_Server.Url("/large"), .nMaxBodySize = 1000}, heFailed},
      {{.strUrl = m_Server.Url(), .OnData = [](TByteSpan) { throw EInOutError("disk full"); }}, heFailed}};
  for (const auto& [request, error] : cases) {
    for (const THttpResponse& response : {m_Client.Send(request), AwaitAsync(request)}) {
      EXPECT_EQ(response.Error, error) << request.strUrl << ' ' << response.strError;
      EXPECT_EQ(response.nStatus, 0);
      EXPECT_NE(response.strError, "");
    }
  }
}

TEST_F(Https, AnAsynchronousDownloadStreamsOnTheCallersThread) {
  const TThreadID caller = GetCurrentThreadID();
  std::string streamed;
  // OnData comes before OnProgress for the same bytes, so the received count equals what has been
  // streamed so far.
  const THttpResponse response = AwaitAsync({.strUrl = m_Server.Url("/large"),
                                             .OnData = [&](TByteSpan data) { streamed += AsChars(data); },
                                             .OnProgress =
                                                 [&](std::int64_t received, std::int64_t total) {
                                                   EXPECT_EQ(GetCurrentThreadID(), caller);
                                                   EXPECT_EQ(received, std::ssize(streamed));
                                                   EXPECT_EQ(total, 300'000);
                                                 }});
  EXPECT_TRUE(streamed == kLargeBody);
  EXPECT_EQ(response.strBody, "");
  EXPECT_EQ(response.nReceived, 300'000);
}

TEST_F(Https, ACompletionMayStartTheNextRequestOrDestroyTheClient) {
  auto client = std::make_unique<THttpClient>();
  client->SendAsync({.strUrl = m_Server.Url()}, [&](THttpResponse) {
    client->SendAsync({.strUrl = m_Server.Url()}, [&](THttpResponse) { client.reset(); });
  });
  // Refused because the first request is still under way: its completion cannot run before the
  // loop is pumped below.
  EXPECT_THROW(client->Send({}), EInvalidOperation);
  ASSERT_TRUE(PumpUntil([&] { return !client; }));
  EXPECT_EQ(m_Server.Requests().size(), 2u);
}

TEST_F(Https, AbortEndsAWaitingRequestAndDestructionSilencesIt) {
  const THttpRequest endless{.strUrl = UrlOf(m_Silent), .nTimeoutMs = 600'000};
  std::jthread aborter([&] {
    // Each abort waits for the connection of its request, the first from Send and the second from
    // AwaitAsync; with a timeout of ten minutes, only the abort can end them.
    for (const int connections : {1, 2}) {
      ASSERT_TRUE(test::WaitUntil([&] { return m_Silent.ConnectionCount() == connections; }));
      m_Client.Abort();
    }
  });
  EXPECT_EQ(m_Client.Send(endless).Error, heAborted);
  EXPECT_EQ(AwaitAsync(endless).Error, heAborted);

  // The temporary client is destroyed at the end of this statement; the pumping after it would run
  // a completion left in the queue.
  THttpClient().SendAsync(endless, [](THttpResponse) { ADD_FAILURE(); });
  test::PumpMessages();
}

TEST(Urls, EncodingLeavesOnlyUnreservedCharacters) { EXPECT_EQ(UrlEncode("a-1~ /?&ç"), "a-1~%20%2F%3F%26%C3%A7"); }

}  // namespace
}  // namespace velmar
