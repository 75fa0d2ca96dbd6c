/*
 * Speaks a tiny message protocol and carries out the steps with which a test drives a client
 * through it on this machine. A test stores a server list, starts a client, and plays the server's
 * end with the same frame helpers that the processor sends with. The processor sizes and handles
 * incoming frames and passes unknown ids to its base class. Received texts are added as frames are
 * handled and may be read from another thread, so a lock guards them.
 */
#include "net/test_client.h"

#include "core/inverted_file.h"
#include "net/connection_rules.h"
#include "platform/text.h"

namespace velmar::test {

TBytes TextFrame(std::uint8_t id, std::string_view text) { return sandbox::Frame(id, sandbox::TFields().Raw(text)); }

TBytes CloseReasonFrame(TCloseReasonType reason) {
  return sandbox::Frame(MsgCloseReason, sandbox::TFields().U8(Ord(reason)));
}

TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TLoginRec LoginOf(std::string_view user, std::string_view password) {
  return {.LoginType = TLoginType::nltEmail,
          .strLogin = TEncryptedString(user),
          .HashedPassword = TEncryptedString(password)};
}

std::vector<std::string> TTestProcessor::Texts() const {
  const std::lock_guard lock(m_Lock);
  return m_lstTexts;
}

std::int32_t TTestProcessor::GetMessageSize(TByteSpan data, std::uint8_t id) {
  if (id == MsgUnsized) throw EConvertError("no length");
  // The size is a 16-bit number, low byte first: 0x2C and 0x01 at offsets 2 and 3 give 44 | 256 =
  // 300. Ids above MsgUnhandled give -1 without a look at the data.
  return id <= MsgUnhandled ? data[2] | data[3] << 8 : -1;
}

std::int64_t TTestProcessor::ProcessMessage(TByteSpan frame, std::uint8_t id) {
  switch (id) {
    case MsgLogin:
      m_bLogging = false;
      m_bLogged = true;
      break;
    case MsgWrongToken:
      m_bLogging = false;
      HandleLoginResultWrongToken();
      break;
    case MsgAck: ProcessAckReply(); break;
    case MsgBroken: throw EConvertError("no such date");
    case MsgText: {
      // Runs before the lock is taken, so the callback may call Texts() without locking the mutex
      // twice. It does not see this frame's text yet.
      if (OnText) OnText();
      const std::lock_guard lock(m_Lock);
      // Cuts four bytes before the text and one after it, so an 8-byte frame yields 3 characters.
      // The frame must have at least 5 bytes.
      m_lstTexts.emplace_back(AsChars(frame.subspan(4, frame.size() - 5)));
      break;
    }
    default: return TCustomClientProcessor::ProcessMessage(frame, id);
  }
  return 3000;
}

void TTestProcessor::DoLogIn(std::string_view) {
  m_bLogging = true;
  SendMessageToServer(TextFrame(MsgLogin, Login().strLogin.GetText() + ":" + Login().HashedPassword.GetText()));
}

void TTestProcessor::SendCloseReason(TCloseReasonType reason, const std::string& text) {
  SendMessageToServer(CloseReasonFrame(reason));
  TCustomClientProcessor::SendCloseReason(reason, text);
}

TTestClient::TTestClient(TWindowHandle parent, IPingManager& ping, BrivantoServiceType service)
    : TCustomClient(parent, ping, service, TConnectionMode::cmDefault, 0) {
  m_ServerManager = std::make_unique<TServerListManager>(service, ConnectionMode(), 0);
  m_Processor = std::make_unique<TTestProcessor>(*this, service);
  InitializeServerIndex();
}

TClientFixture::~TClientFixture() {
  // The client's destructor stops its thread, which has to happen before the shared server lists
  // go. Left to member destruction, it would come after Finalize.
  m_Client.reset();
  TServerListManager::Finalize();
}

void TClientFixture::StoreServers(BrivantoServiceType service, const std::vector<std::string>& lines) {
  TServerListManager::Finalize();
  EncryptStringToFile(TConnectionBusinessRules::GetServerFilePath(service, TConnectionMode::cmDefault),
                      "//01/02/2024 10:11:12.345\r\n" + Join(lines, "\r\n"));
}

std::string TClientFixture::LocalServer(int port, int priority) {
  return fmt::format("{}:127.0.0.1:localhost:{}", priority, port);
}

TTestClient& TClientFixture::StartClient(BrivantoServiceType service) {
  m_Client = std::make_unique<TTestClient>(m_Parent.Handle(), m_Ping, service);
  m_Client->Start();
  Settle(m_Client->ThreadID());
  return *m_Client;
}

sandbox::TScriptedPeer TClientFixture::LogIn(sandbox::TScriptedServer& server) {
  StoreServers(BrivantoServiceType::nstZephelReplay, {LocalServer(server.Port())});
  StartClient().Login(LoginOf("ana@x.com"));
  auto peer = AcceptLogin(server);
  peer.Send(TextFrame(MsgLogin));
  EXPECT_TRUE(WaitUntil([&] { return m_Client->Logged(); }));
  Settle(m_Client->ThreadID());
  return peer;
}

sandbox::TScriptedPeer TClientFixture::AcceptLogin(sandbox::TScriptedServer& server, std::string_view login) {
  auto peer = server.Accept();
  // Heartbeats may arrive ahead of the login and would otherwise fail the next expectation.
  peer.Ignore({MsgAlive});
  peer.Expect(TextFrame(MsgLogin, login));
  return peer;
}

void TClientFixture::PassReconnectDelay(int close, std::chrono::milliseconds delay) {
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection", close)) << m_Log.Text();
  auto lines = m_Log.Lines();
  std::erase_if(lines, [](const std::string& line) { return !ContainsStr(line, "ControlLoopReconnection"); });
  // The last close must have chosen exactly this delay: 5000 ms needs a line ending in "
  // AliveInterval=5000". A mismatch returns here and leaves the clock unmoved.
  ASSERT_THAT(lines.back(), testing::EndsWith(fmt::format(" AliveInterval={}", delay.count())));
  m_Clock.Advance(delay);
}

std::vector<TConnectionState> TClientFixture::ReportedStates() {
  // States arrive as window messages on this thread, so the list is filled only when they are
  // pumped.
  PumpMessages();
  return m_lstStates;
}

}  // namespace velmar::test
