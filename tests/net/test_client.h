// The smallest protocol that a client can speak, and a fixture that runs one against loopback servers. The clock
// stands still, so no timer fires unless the test moves it.
#pragma once

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "core/mailboxes.h"
#include "net/custom_client.h"
#include "net/custom_client_processor.h"
#include "net/ping_manager.h"
#include "net/server_list.h"
#include "platform/socket_types.h"
#include "sandbox/scripted_server.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {

// Frames carry their whole length at offsets 2 and 3.
inline constexpr std::uint8_t MsgAlive = 0;
inline constexpr std::uint8_t MsgLogin = 1;  // out: "user:password"; in: success
inline constexpr std::uint8_t MsgCloseReason = 4;
inline constexpr std::uint8_t MsgAck = 5;
inline constexpr std::uint8_t MsgText = 6;
inline constexpr std::uint8_t MsgBroken = 7;  // its handler throws
inline constexpr std::uint8_t MsgWrongToken = 8;
inline constexpr std::uint8_t MsgUnhandled = 9;  // the last id of the protocol
inline constexpr std::uint8_t MsgUnsized = 10;   // outside it, and its length rule throws

TBytes TextFrame(std::uint8_t id, std::string_view text = {});
TBytes CloseReasonFrame(TCloseReasonType reason);
TBytes Concat(std::initializer_list<TBytes> parts);
TLoginRec LoginOf(std::string_view user, std::string_view password = "pw");

class TTestProcessor final : public TCustomClientProcessor {
 public:
  using TCustomClientProcessor::GetMessageStatistics;
  using TCustomClientProcessor::HandleErrorRSAExchange;
  using TCustomClientProcessor::StopImAliveTimer;
  using TCustomClientProcessor::TCustomClientProcessor;

  // The bodies of the MsgText frames so far. Any thread.
  std::vector<std::string> Texts() const;
  // Called as each MsgText frame is handled. Client thread.
  std::function<void()> OnText;
  // A logged-in session whose key exchange has had this outcome, with keys in hand.
  void SetKeyExchange(bool bSuccess, std::int32_t nAttempts) {
    m_bLogged = m_bQuasiLogged = true;
    m_bEncryptExchangeSuccess = bSuccess;
    m_nEncryptExchangeAttempts = nAttempts;
    m_ClientPublicKey = m_ClientPrivateKey = {1, 2, 3};
    m_strServerPublicKey = "server key";
  }
  bool HoldsKeys() const {
    return !m_ClientPublicKey.empty() && !m_ClientPrivateKey.empty() && !m_strServerPublicKey.empty();
  }
  bool QuasiLogged() const { return m_bQuasiLogged; }
  // How many heartbeats went out, whether the socket took them or not. Any thread.
  int ImAlives() const { return m_nImAlives; }

  std::int32_t GetMessageSize(TByteSpan data, std::uint8_t id) override;
  std::int64_t ProcessMessage(TByteSpan frame, std::uint8_t id) override;
  void SendImAlive(const std::string&, TDateTime) override {
    ++m_nImAlives;
    SendMessageToServer(TextFrame(MsgAlive));
  }
  void DoLogIn(std::string_view) override;
  void SendAckRequest() override { SendMessageToServer(TextFrame(MsgAck)); }
  void SendCloseReason(TCloseReasonType reason, const std::string& text) override;

 private:
  mutable std::mutex m_Lock;
  std::vector<std::string> m_lstTexts;
  std::atomic<int> m_nImAlives = 0;
};

class TTestClient final : public TCustomClient {
 public:
  TTestClient(TWindowHandle parent, IPingManager& ping, BrivantoServiceType service);
  ~TTestClient() override { StopThread(); }

  using TCustomClient::AfterCloseSocket;

  // The next choice of a server throws this text, once. On the client thread.
  void FailNextServerChoice(std::string text) { m_strServerChoiceError = std::move(text); }

  TTestProcessor& Protocol() const { return static_cast<TTestProcessor&>(Processor()); }
  void Run(const std::function<void()>& task) const { RunOn(ThreadID(), task); }

 protected:
  bool ServerMatchesExchanges() override {
    if (auto error = std::exchange(m_strServerChoiceError, {}); !error.empty()) throw ESocketException(error);
    return true;
  }

 private:
  std::string m_strServerChoiceError;
};

class TClientFixture : public testing::Test {
 protected:
  ~TClientFixture() override;

  // Gives the service a stored server file with these lines.
  static void StoreServers(BrivantoServiceType service, const std::vector<std::string>& lines);
  // A line whose two server indexes both lead to that port of this machine.
  static std::string LocalServer(int port, int priority = 0);

  // The replay service is the one that has neither TLS nor an exchange filter.
  TTestClient& StartClient(BrivantoServiceType service = BrivantoServiceType::nstZephelReplay);
  // Starts a client of that server and returns the server's end, once the login has been accepted.
  sandbox::TScriptedPeer LogIn(sandbox::TScriptedServer& server);
  // The next connection, once its login has arrived. Heartbeats are passed over.
  static sandbox::TScriptedPeer AcceptLogin(sandbox::TScriptedServer& server, std::string_view login = "ana@x.com:pw");
  // Waits for the client's n-th close and lets its reconnect delay pass.
  void PassReconnectDelay(int close, std::chrono::milliseconds delay);
  // The states reported to the login manager so far.
  std::vector<TConnectionState> ReportedStates();

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestClock m_Clock;
  TRecordingWindow m_Parent;
  TPingManager m_Ping;
  std::vector<TConnectionState> m_lstStates;
  TPublishedWindow m_LoginManager{g_LoginManagerHandle, [this](TMessage& message) {
                                    m_lstStates.push_back(message.Get<ConnectionStateRec>().csState);
                                  }};
  std::unique_ptr<TTestClient> m_Client;
};

}  // namespace velmar::test
