/*
 * Runs a real socket against servers and proxies on the loopback address and compares what it
 * reports with exact lists of events. A recording listener turns callbacks into short texts, a
 * name and an error number such as "closed 0", and then calls a hook through which a test can act
 * from inside the handler. Tests connect, wait with PumpUntil until an expected event or the close
 * has come, and then read the record. The peer's side of each conversation is a function given to
 * the server. Certificates come from an authority that the fixture trusts before each test body
 * runs.
 */
#include "platform/socket.h"

#include <gmock/gmock.h>

#include "platform/crypto.h"
#include "platform/name_lookup.h"
#include "platform/proxy_handshake.h"
#include "support/loops.h"
#include "support/proxy_server.h"

namespace velmar {
namespace {

using namespace std::string_literals;
using enum TProxyConnectionType;
using test::PumpUntil;
using testing::ElementsAre;

// Writes down what the socket reports.
class TClient final : public ISocketNotifiable {
 public:
  // Returns once the session is usable or has ended, so a failed connect passes here too and the
  // caller must look at Events. The search covers the whole record: on a client used again, a
  // success noted earlier would end the wait at once. A failed assertion leaves only this method,
  // not the test.
  void Open(const TSocketTarget& target) {
    Socket.Connect(target);
    ASSERT_TRUE(PumpUntil([&] { return Saw(target.bTls ? "tls 0" : "connected 0") || Closed(); }));
  }
  void WaitForClose() {
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
  }
  bool Closed() const { return Socket.State() == TSocketState::wsClosed; }
  // Compares whole texts, so "tls 0" is not found in "tls 10053".
  bool Saw(const std::string& event) const { return std::ranges::count(Events, event) > 0; }

  std::vector<std::string> Events;
  std::string strReceived;
  // For each time that the socket was found readable: how many bytes had been received before, and whether the
  // session was open (connected, with its handshake done).
  std::vector<std::pair<std::size_t, bool>> Readable;
  // Filled in when the handshake ends, whether it succeeded or not; without TLS it keeps its empty
  // subject.
  TCertificate Certificate;
  bool bAcceptsCertificate = true;
  // Runs after each event is written down.
  std::function<void(const std::string&)> React = [](const std::string&) {};
  // The last data member, so it is destroyed first, while the record and the hook that its
  // callbacks use still exist.
  TSocket Socket{*this};

 private:
  // The event is written down before the hook runs, so a hook that throws leaves it in the record
  // and one that clears Events removes it as well. The hook gets the caller's text, not the
  // element in Events, and may therefore go on using it after clearing.
  void Note(const std::string& event) {
    Events.push_back(event);
    React(event);
  }
  void OnSessionConnected(TSocketError error) override { Note(fmt::format("connected {}", error)); }
  void OnSessionClosed(TSocketError error) override { Note(fmt::format("closed {}", error)); }
  void OnError() override { Note(fmt::format("error {}", Socket.LastError())); }
  void OnHttpTunnelConnected(TSocketError error) override { Note(fmt::format("tunnel {}", error)); }
  void OnHttpTunnelError(std::uint16_t status, const std::string&) override { Note(fmt::format("http {}", status)); }
  // Data goes to the hook but not into Events: a stream may arrive in any number of pieces, which
  // would make the lists of events differ from run to run.
  void OnDataReceived(TByteSpan data) override {
    strReceived += AsChars(data);
    React("data");
  }
  void OnReadable() override { Readable.emplace_back(strReceived.size(), Saw("connected 0") && !Saw("tls 1")); }
  // "verify" too reaches only the hook, so no expected list contains it.
  bool OnSslVerifyPeer(const TCertificate&) override {
    React("verify");
    return bAcceptsCertificate;
  }
  void OnSslHandshakeDone(TSocketError error, const TCertificate& certificate) override {
    Certificate = certificate;
    Note(fmt::format("tls {}", error));
  }
  bool OnBgException(const std::exception& error) override {
    Note("exception "s + error.what());
    return true;
  }
};

void AnswerOnce(TLoopbackPeer& peer) { peer.Write("re: " + peer.Read(4)); }

// Reading until the end keeps the connection open without ever answering.
void StaySilent(TLoopbackPeer& peer) { peer.ReadToEnd(); }

class Socket : public testing::Test {
 protected:
  Socket() { m_Authority.Trust(); }

  // Without an identity the server speaks plain TCP.
  std::optional<TTestIdentity> IdentityIf(bool tls) { return tls ? std::optional(m_Authority.Issue()) : std::nullopt; }

  TTestAuthority m_Authority;
};

TEST_F(Socket, ExchangesDataWithAndWithoutTls) {
  for (const auto& [host, tls] : {std::pair{"127.0.0.1", false}, {"127.0.0.1", true}, {"localhost", true}}) {
    const TLoopbackServer server(AnswerOnce, IdentityIf(tls));
    TClient client;
    client.Open({host, server.Port(), tls});
    EXPECT_EQ(client.Socket.Send(AsBytes("ping")), 4u);
    client.WaitForClose();
    EXPECT_EQ(client.strReceived, "re: ping");
    EXPECT_EQ(client.Events.back(), "closed 0");
    EXPECT_EQ(client.Socket.PeerAddress(), "127.0.0.1");
    EXPECT_EQ(client.Certificate.strSubject, tls ? "/CN=localhost" : "");
    // "re: ping" is 8 bytes, which is just what a plain session reads. With TLS the count must
    // differ, since the handshake and the records add bytes of their own.
    EXPECT_EQ(client.Socket.ReadCount() == 8, !tls);
  }
}

// A listener that hands what it receives to another thread may wake it while the socket reads and decrypts: it is
// told before the data, and only in an open session, not during the handshake.
TEST_F(Socket, TellsThatTheOpenSessionIsReadableBeforeItReads) {
  for (const bool tls : {false, true}) {
    const TLoopbackServer server(AnswerOnce, IdentityIf(tls));
    TClient client;
    client.React = [&](const std::string& event) {
      if (event == "data") {
        EXPECT_FALSE(client.Readable.empty());
      }
      // The hook runs inside the report of the finished handshake, so an entry in Readable at this
      // point could only have come from the handshake's own traffic.
      if (event == "tls 0") {
        EXPECT_TRUE(client.Readable.empty()) << "told during the handshake";
      }
    };
    client.Open({"127.0.0.1", server.Port(), tls});
    EXPECT_EQ(client.Socket.Send(AsBytes("ping")), 4u);
    client.WaitForClose();
    EXPECT_EQ(client.strReceived, "re: ping");
    ASSERT_FALSE(client.Readable.empty()) << tls;
    const std::pair<std::size_t, bool> first(0, true);
    EXPECT_EQ(client.Readable.front(), first) << tls;
  }
}

TEST_F(Socket, TlsWorksThroughEachProxyWhichResolvesTheName) {
  // Names under .invalid never resolve, so the connection can succeed only if the name is handed
  // to the proxy as it is.
  const TLoopbackServer server(AnswerOnce, m_Authority.Issue({{"krovan.invalid"}}));
  for (const auto type : {pcHTTP, pcSocks}) {
    for (const char* user : {"", "ana"}) {
      // The colon in the password checks that only the first one separates it from the user in
      // Basic credentials.
      const TProxyServer proxy(type, user, "p:w d");
      TClient client;
      client.Open({.strHost = "krovan.invalid", .nPort = server.Port(), .bTls = true, .Proxy = proxy.Settings()});
      client.Socket.Send(AsBytes("ping"));
      client.WaitForClose();
      EXPECT_EQ(client.strReceived, "re: ping");
      EXPECT_EQ(client.Saw("tunnel 0"), type == pcHTTP);
      EXPECT_THAT(proxy.Targets(), ElementsAre(fmt::format("krovan.invalid:{}", server.Port())));
    }
  }
}

TEST_F(Socket, AProxysRefusalIsAFailedConnect) {
  const TClosedPort nobody;
  // Both kinds of proxy end in the same numbers, 10013 for the wrong password and 10061 for a port
  // where nobody listens, the latter as in a direct connect. HTTP reports its status and the
  // failed tunnel first.
  const std::tuple<TProxyConnectionType, std::string, std::vector<std::string>> cases[] = {
      {pcHTTP, "wrong", {"http 407", "tunnel 10013", "connected 10013"}},
      {pcHTTP, "right", {"http 502", "tunnel 10061", "connected 10061"}},
      {pcSocks, "wrong", {"connected 10013"}},
      {pcSocks, "right", {"connected 10061"}}};
  for (const auto& [type, password, events] : cases) {
    const TProxyServer proxy(type, "ana", "right");
    TClient client;
    client.Open(
        {.strHost = "127.0.0.1", .nPort = nobody.Port(), .Proxy = {type, "127.0.0.1", proxy.Port(), "ana", password}});
    EXPECT_EQ(client.Events, events);
  }
}

TEST(ProxyHandshake, TakesItsAnswersInAnyPiecesAndPassesOnWhatFollows) {
  // The SOCKS texts need the s suffix because they contain zero bytes, at which a plain literal
  // would end. Their request closes with the address and the port, high byte first: 443 is 1 * 256
  // + 187, written \1\273 in octal.
  const std::tuple<TProxyConnectionType, std::string, std::string> cases[] = {
      {pcHTTP, "HTTP/1.0 200 OK\r\nVia: x\r\n\r\n",
       "CONNECT 10.0.0.1:443 HTTP/1.1\r\nHost: 10.0.0.1:443\r\nProxy-Authorization: Basic dTpw\r\n\r\n"},
      {pcSocks, "\5\2\1\0\5\0\0\3\2ab\0\1"s, "\5\2\0\2\1\1u\1p\5\1\0\1\12\0\0\1\1\273"s}};
  for (const auto& [type, answers, requests] : cases) {
    // The cut stops short of the full length, as the whole answer would finish the handshake in
    // the first call. The output gathers all requests, so a request repeated because of a split
    // answer would show.
    for (std::size_t cut = 0; cut < answers.size(); ++cut) {
      TProxyHandshake handshake({type, "proxy", 1, "u", "p"}, "10.0.0.1", 443);
      TBytes output;
      handshake.Start(output);
      handshake.Receive(AsBytes(answers.substr(0, cut)), output);
      EXPECT_FALSE(handshake.Finished());
      EXPECT_EQ(handshake.Receive(AsBytes(answers.substr(cut) + "next"), output), ToBytes("next"));
      EXPECT_EQ(handshake.Error(), 0);
      EXPECT_EQ(AsChars(output), requests);
    }
  }
}

TEST_F(Socket, ABadCertificateIsRefusedBeforeAnyDataLeaves) {
  constexpr int kUnknownIssuer = 20;
  const std::tuple<TTestIdentity, std::string, int> cases[] = {
      {TTestAuthority().Issue(), "localhost", kUnknownIssuer},
      {m_Authority.Issue({.nValidFromDay = -3, .nValidToDay = -2}), "localhost", c_nCertificateExpired},
      {m_Authority.Issue({{"other.example"}}), "localhost", c_nCertificateHostNameMismatch},
      {m_Authority.Issue({{"localhost"}}), "127.0.0.1", c_nCertificateAddressMismatch},
      {m_Authority.Issue(), "localhost", 0}};  // sound, but the listener refuses it
  for (const auto& [identity, host, verifyResult] : cases) {
    const TLoopbackServer server([](TLoopbackPeer& peer) { EXPECT_EQ(peer.ReadToEnd(), ""); }, identity);
    TClient client;
    // In the faulty cases the listener accepts, so the refusal has to come from the socket itself;
    // in the last case only the listener refuses.
    client.bAcceptsCertificate = verifyResult != 0;
    client.React = [&](const std::string& event) {
      // Sent while the handshake is still to come. The peer expects to read nothing, so these
      // bytes may leave neither then nor after the refusal.
      if (event == "connected 0") client.Socket.Send(AsBytes("password"));
    };
    client.Open({host, server.Port(), true});
    EXPECT_THAT(client.Events, ElementsAre("connected 0", "tls 10053", "closed 10053"));
    EXPECT_EQ(client.Certificate.nVerifyResult, verifyResult);
    EXPECT_EQ(client.Socket.TlsErrorText().empty(), verifyResult == 0);
  }
}

TEST_F(Socket, TenMegabytesReachASlowReaderWholeBeforeADelayedClose) {
  const std::string sent(AsChars(RandomBytes(10'000'000)));
  for (const bool tls : {false, true}) {
    // Declared before the server, whose handler refers to them, and so destroyed after it.
    TEvent allQueued;
    std::atomic<bool> done = false;
    std::string received;
    const TLoopbackServer server(
        [&](TLoopbackPeer& peer) {
          // The peer reads nothing until everything is queued, which leaves data waiting when the
          // delayed close is asked for. The write count below 10'000'000 confirms that.
          allQueued.WaitFor(30'000);
          for (std::string piece; !(piece = peer.ReadSome(1500)).empty();) received += piece;
          // Set after the last append, so the test may read the received text once it sees the
          // flag.
          done = true;
        },
        IdentityIf(tls));
    TClient client;
    client.Open({"127.0.0.1", server.Port(), tls});
    for (std::size_t at = 0; at < sent.size(); at += 100'000) {
      EXPECT_EQ(client.Socket.Send(AsBytes(sent).subspan(at, 100'000)), 100'000u);
    }
    client.Socket.CloseDelayed();
    EXPECT_LT(client.Socket.WriteCount(), 10'000'000);
    allQueued.Set();
    ASSERT_TRUE(PumpUntil([&] { return done && client.Closed(); }));
    // Compared inside EXPECT_TRUE so that a failure prints the size and not ten megabytes.
    EXPECT_TRUE(received == sent) << received.size();
    EXPECT_EQ(client.Events.back(), "closed 0");
  }
}

TEST_F(Socket, ALargeAnswerArrivesWholeBeforeTheClose) {
  const std::string answer(AsChars(RandomBytes(3'000'000)));
  // The peer ends as soon as it has written, so the end of the stream follows closely on data that
  // the client has yet to read and decrypt.
  const TLoopbackServer server([&](TLoopbackPeer& peer) { peer.Write(answer); }, m_Authority.Issue());
  TClient client;
  client.Open({"127.0.0.1", server.Port(), true});
  client.WaitForClose();
  EXPECT_TRUE(client.strReceived == answer);
}

TEST_F(Socket, FailuresHaveTheirNumbers) {
  // Waiting for one byte puts the reset after the connect, which makes it a close and not a failed
  // connect.
  const TLoopbackServer resetting([](TLoopbackPeer& peer) {
    peer.Read(1);
    peer.Reset();
  });
  TClient client;
  // The temporary closed port lives until the end of the statement, thus for the whole attempt.
  client.Open({"127.0.0.1", TClosedPort().Port()});
  client.Open({"no..such..host", 1});
  client.Socket.Send(AsBytes("x"));
  client.Open({"127.0.0.1", resetting.Port()});
  client.Socket.Send(AsBytes("x"));
  client.WaitForClose();
  EXPECT_THAT(client.Events,
              ElementsAre("connected 10061", "connected 11001", "error 10057", "connected 0", "closed 10054"));
  EXPECT_THROW(client.Socket.Connect({"a\r\nX: y", 1}), ESocketException);
  EXPECT_THROW(client.Socket.Connect({"127.0.0.1", 65'536}), ESocketException);
  EXPECT_EQ(LookupIPv4Address("localhost"), "127.0.0.1");
}

TEST_F(Socket, SendingToAClosedPeerFailsWithoutASignal) {
  // Optional, so that the server can be taken down while the client lives on.
  std::optional<TLoopbackServer> server(std::in_place, StaySilent);
  TClient client;
  client.Open({"127.0.0.1", server->Port()});
  server.reset();
  // The first sends after the peer has gone may still succeed, hence the repetition until one
  // returns 0. On POSIX systems such a write can raise SIGPIPE, which by default would end the
  // test process.
  ASSERT_TRUE(test::WaitUntil([&] { return client.Socket.Send(AsBytes("x")) == 0; }));
  EXPECT_EQ(client.Socket.Send(AsBytes("x")), 0u);
  client.WaitForClose();
  EXPECT_THAT(client.Events.back(), testing::AnyOf("closed 10053", "closed 10054"));
}

TEST_F(Socket, AnyHandlerMayAbortAndStartTheNextSession) {
  const TLoopbackServer first([](TLoopbackPeer& peer) { peer.Write(std::string(200'000, 'x')); }, m_Authority.Issue());
  const TLoopbackServer second([](TLoopbackPeer& peer) { peer.Write("second"); });
  const TProxyServer proxy(pcHTTP);
  for (const std::string trigger : {"tunnel 0", "connected 0", "verify", "tls 0", "data"}) {
    TClient client;
    bool triggered = false;
    client.React = [&](const std::string& event) {
      // Acts once only, because the second session brings "connected 0" and "data" again.
      if (event != trigger || std::exchange(triggered, true)) return;
      // Cleared before the abort, so that the abort's own "closed 0" stays in the record as the
      // first expected event. Anything of the first session delivered later would spoil the lists
      // or the text "second".
      client.Events.clear();
      client.strReceived.clear();
      client.Socket.Abort();
      client.Socket.Connect({"127.0.0.1", second.Port()});
    };
    client.Socket.Connect({.strHost = "localhost", .nPort = first.Port(), .bTls = true, .Proxy = proxy.Settings()});
    client.WaitForClose();
    EXPECT_THAT(client.Events, ElementsAre("closed 0", "connected 0", "closed 0")) << trigger;
    EXPECT_EQ(client.strReceived, "second");
  }
}

TEST_F(Socket, AHandlersExceptionStaysOutOfTheLoop) {
  const TLoopbackServer server(StaySilent);
  TClient client;
  client.React = [](const std::string& event) {
    if (event == "connected 0") throw Exception("broken");
  };
  client.Open({"127.0.0.1", server.Port()});
  // The socket catches the exception, hands it to the listener and ends the session with 10053.
  EXPECT_THAT(client.Events, ElementsAre("connected 0", "exception broken", "closed 10053"));
}

}  // namespace
}  // namespace velmar
