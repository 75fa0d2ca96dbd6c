#include "core/proxy_settings.h"
#include "core/registry_config.h"
#include "net/test_client.h"
#include "support/proxy_server.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using enum BrivantoServiceType;
using enum TProxyConnectionType;

class SecureConnection : public TClientFixture {
 protected:
  SecureConnection() { m_Authority.Trust(); }

  TTestAuthority m_Authority;
};

TEST_F(SecureConnection, TheCertificateIsCheckedAgainstTheHostNameAlsoWhenConnectingByAddress) {
  sandbox::TScriptedServer server(sandbox::LengthPrefixed, m_Authority.Issue({.Names = {"localhost"}}));
  // A load balancer is always reached through its resolved address.
  StoreServers(nstKrovan, {fmt::format("localhost:localhost:{}", server.Port())});
  StartClient(nstKrovan).Login(LoginOf("ana@x.com"));
  AcceptLogin(server);
  EXPECT_TRUE(m_Log.Contains("ExecuteConnect: Addr=127.0.0.1"));
  EXPECT_TRUE(m_Log.Contains("SetPhase: SslHandshaking to TransportReady"));
}

TEST_F(SecureConnection, ABadCertificateGetsNoByteOfTheLogin) {
  const TTestAuthority stranger;
  const TTestIdentity identities[] = {
      stranger.Issue(),
      m_Authority.Issue({.nValidFromDay = -9, .nValidToDay = -1}),
      m_Authority.Issue({.Names = {"example.com", "127.0.0.1"}}),
  };
  for (const auto& identity : identities) {
    std::atomic<std::size_t> received = 0;
    {
      const TLoopbackServer server([&](TLoopbackPeer& peer) { received += peer.ReadToEnd().size(); }, identity);
      StoreServers(nstInfo, {LocalServer(server.Port())});
      StartClient(nstInfo).Login(LoginOf("ana@x.com"));
      ASSERT_TRUE(m_Log.WaitFor("ControlLoopReconnection")) << m_Log.Text();
      m_Client.reset();
    }
    EXPECT_EQ(received, 0U);
    EXPECT_TRUE(m_Log.Contains("FWSocketSslVerifyPeerDone: Address=127.0.0.1 | CERT Issuer=")) << m_Log.Text();
    EXPECT_FALSE(m_Log.Contains("BeginLogin"));
    m_Log.Take();
  }
}

TEST_F(SecureConnection, TheLoginPassesEitherProxyWithTheStoredCredentials) {
  const auto& key = RegistryKeys().strPreferences;
  WriteRegInteger(key, "ProxyAuthentication", 1);
  StoreProxyUserName("agent");
  StoreProxyPassword("s3cret");

  for (const auto type : {pcHTTP, pcSocks}) {
    const TProxyServer proxy(type, "agent", "s3cret");
    const std::string prefix = type == pcHTTP ? "Proxy" : "ProxySocks";
    WriteRegInteger(key, "ProxySelection", type == pcHTTP ? 2 : 3);
    WriteRegString(key, prefix + "Server", "localhost");
    WriteRegInteger(key, prefix + "Port", proxy.Port());
    sandbox::TScriptedServer server(sandbox::LengthPrefixed, m_Authority.Issue());
    StoreServers(nstInfo, {LocalServer(server.Port())});

    StartClient(nstInfo).Login(LoginOf("ana@x.com"));
    AcceptLogin(server);
    EXPECT_THAT(proxy.Targets(), testing::ElementsAre(testing::EndsWith(fmt::format(":{}", server.Port()))));
    m_Client.reset();
  }
  EXPECT_FALSE(m_Log.Contains("s3cret"));
}

TEST_F(SecureConnection, AnotherUserGetsAnInfoConnectionOfTheirOwn) {
  sandbox::TScriptedServer server(sandbox::LengthPrefixed, m_Authority.Issue());
  StoreServers(nstInfo, {LocalServer(server.Port())});
  StartClient(nstInfo).Login(LoginOf("ana@x.com"));
  auto peer = AcceptLogin(server);

  m_Client->Login(LoginOf("bia@x.com"));
  EXPECT_THAT(peer.ExpectClosed(), testing::IsEmpty());
  peer.Close();
  PassReconnectDelay(1, 800ms);
  AcceptLogin(server, "bia@x.com:pw");
}

// Lets that many connects of the Info client fail, and starts the next.
class InfoFallback : public SecureConnection {
 protected:
  void FailConnects(int count) {
    StoreServers(nstInfo, {LocalServer(m_Dead.Port())});
    StartClient(nstInfo).Login(LoginOf("ana@x.com"));
    for (int attempt = 1; attempt <= count; ++attempt) {
      ASSERT_TRUE(m_Log.WaitFor("HandleSocketConnected: Failed", attempt)) << attempt;
      Settle(m_Client->ThreadID());
      m_Clock.Advance(attempt <= 5 ? 800ms : 2000ms);
    }
  }

  TClosedPort m_Dead;
};

TEST_F(InfoFallback, AfterTenFailuresTheBuiltInListTakesOver) {
  sandbox::TScriptedServer server(sandbox::LengthPrefixed, m_Authority.Issue());
  m_Folder.WriteConfig("servers/VELMARSERVERINFO.txt", LocalServer(server.Port()) + "\n");
  FailConnects(10);
  AcceptLogin(server);
}

// The login window hears, once, that the fifth connect for a login failed; the attempts go on.
TEST_F(InfoFallback, TheFifthConnectOfALoginTellsTheLoginWindow) {
  std::vector<LoginInfoType> results;
  const TPublishedWindow loginWindow(g_LoginWindowHandle, [&](TMessage& message) {
    if (message.ID() == WM_LOGIN_RESULT) results.push_back(message.Get<LoginInfoType>());
  });
  StoreServers(nstInfo, {LocalServer(m_Dead.Port())});
  StartClient(nstInfo).Login(LoginOf("ana@x.com"));
  for (int attempt = 1; attempt <= 7; ++attempt) {
    ASSERT_TRUE(m_Log.WaitFor("HandleSocketConnected: Failed", attempt)) << attempt;
    Settle(m_Client->ThreadID());
    PumpMessages();
    ASSERT_EQ(results.size(), attempt < 5 ? 0U : 1U) << attempt;
    m_Clock.Advance(attempt <= 5 ? 800ms : 2000ms);
  }
  EXPECT_EQ(Ord(results[0].LoginResult), 254);
  EXPECT_EQ(results[0].strMessage, "Não foi possível estabelecer conexão com o servidor");
  EXPECT_FALSE(results[0].bHardLogout);
}

TEST_F(InfoFallback, AnEmptyBuiltInListDoesNot) {
  FailConnects(12);
  EXPECT_FALSE(m_Log.Contains("TotalCount=0"));
}

}  // namespace
}  // namespace velmar::test
