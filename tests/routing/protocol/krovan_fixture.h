// A Krovan client, the scripted server that it connects to, and stand-ins for all that it reports to. The clock stands
// still unless a test moves it.
#pragma once

#include <gmock/gmock.h>

#include "core/inverted_file.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "model/ports/routing_feed.h"
#include "model/routing/krovan_messages.h"
#include "net/connection_rules.h"
#include "net/ping_manager.h"
#include "net/server_list.h"
#include "routing/protocol/krovan_client.h"
#include "routing/protocol/krovan_processor.h"
#include "sandbox/scripted_server.h"
#include "support/krovan_frames.h"
#include "support/log_capture.h"
#include "support/recording_routing_manager.h"
#include "support/temp_data_folder.h"
#include "support/test_authority.h"
#include "support/test_clock.h"

namespace velmar::test {

using sandbox::Frame;
using sandbox::TFields;
using namespace std::chrono_literals;
using namespace krovan;

class TKrovanFixture : public testing::Test, protected IRoutingFeed {
 protected:
  TKrovanFixture() {
    m_Authority.Trust();
    EncryptStringToFile(
        TConnectionBusinessRules::GetServerFilePath(BrivantoServiceType::nstKrovan, TConnectionMode::cmDefault),
        fmt::format("//01/02/2024 10:11:12.345\r\n0:127.0.0.1:localhost:{}", m_Server.Port()));
    m_Client = std::make_unique<TKrovanClient>(m_Parent.Handle(), m_Ping, TConnectionMode::cmDefault);
  }

  ~TKrovanFixture() override {
    m_Client.reset();
    EXPECT_EQ(m_Manager.LentOut(), 0) << "records lent and neither handed over nor given back";
    TServerListManager::Finalize();
  }

  bool HasKrovanClient() const override { return true; }
  bool KrovanCanSendMessage() const override { return m_Client->CanSendMessage(); }
  void PostKrovanRequest(TMessage request) override { m_Client->PostRequest(std::move(request)); }

  // The server's end of the connection, before it has read anything.
  sandbox::TScriptedPeer Connect(const TLoginRec& login = {.LoginType = TLoginType::nltEmail,
                                                           .strLogin = TEncryptedString("ana@x.com"),
                                                           .HashedPassword = TEncryptedString("pw")}) {
    m_Client->Start();
    Settle(m_Client->ThreadID());
    m_Client->Login(login);
    auto peer = m_Server.Accept();
    peer.Ignore({Code(TToServer::ImAlive), Code(TToServer::AckRequest)});
    return peer;
  }

  sandbox::TScriptedPeer LogIn() {
    auto peer = Connect();
    peer.SkipTo(Code(TToServer::Login));
    peer.Send(AuthResult{}.Bytes());
    EXPECT_TRUE(WaitUntil([&] { return KrovanCanSendMessage(); }));
    return peer;
  }

  // Decodes a frame as if the server had sent it: on the client's thread, or on the test's before that starts.
  void Receive(const TBytes& frame) {
    const auto decode = [&] { m_Client->Protocol().ProcessMessage(frame, frame[1]); };
    m_Client->Started() ? RunOn(m_Client->ThreadID(), decode) : decode();
  }

  // Shows that the client has nothing more to send, by a request that has to come next.
  void ExpectSilence(sandbox::TScriptedPeer& peer) {
    Settle(m_Client->ThreadID());
    RoteamentoRiskSubscribe(c_nBroker, 999);
    peer.Expect(BrokerRequest(TRequest::RiskSubscribe, 999));
  }

  // Lets time pass with the server's heartbeats keeping the connection alive.
  void Pass(sandbox::TScriptedPeer& peer, std::chrono::seconds duration) {
    for (; duration > 0s; duration -= 10s) {
      const int nAlives = m_Log.Count("TKrovanClientProcessor.ProcessImAlive : ");
      peer.Send(Frame(TFromServer::ImAlive, TFields().Double(Now())));
      ASSERT_TRUE(m_Log.WaitFor("TKrovanClientProcessor.ProcessImAlive : ", nAlives + 1));
      Settle(m_Client->ThreadID());
      m_Clock.Advance(10s);
      Settle(m_Client->ThreadID());
    }
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestClock m_Clock{45'000.5};
  TTestAuthority m_Authority;
  sandbox::TScriptedServer m_Server{sandbox::LengthPrefixed, m_Authority.Issue()};
  TRecordingWindow m_Parent;
  TPingManager m_Ping;
  TRecordingRoutingManager m_Manager;
  std::vector<TMessage> m_lstLoginEvents;
  TPublishedWindow m_LoginManager{g_LoginManagerHandle,
                                  [this](TMessage& message) { m_lstLoginEvents.push_back(std::move(message)); }};
  std::unique_ptr<TKrovanClient> m_Client;
};

// A client whose broker has connected, for the tests of what the broker's messages hand on.
class TConnectedBrokerFixture : public TKrovanFixture {
 protected:
  TConnectedBrokerFixture() {
    Receive(BrokerState(TServiceState::BrokerConnected, 3));
    m_Manager.Discard();
  }

  using TKrovanFixture::Receive;
  void Receive(TBrokerMessage type, const TFields& body) { Receive(BrokerMessage(type, body)); }

  // The one payload that was posted after the broker id.
  template <class Payload>
  Payload Posted(TMessageID id) {
    const auto posts = m_Manager.TakePosted<std::int32_t, Payload>(id);
    EXPECT_EQ(posts.size(), 1U);
    if (posts.empty()) return {};
    EXPECT_EQ(std::get<0>(posts[0]), c_nBroker);
    return std::get<1>(posts[0]);
  }
};

}  // namespace velmar::test
