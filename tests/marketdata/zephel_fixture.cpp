/*
 * Brings a real client to known states by playing its server, and returns only when the client's
 * thread has caught up. Connect stops at the key request, and CompleteLogin takes the session on
 * from there. Waiting rests on counting log entries, so acknowledgements must go through Push and
 * disconnections through AwaitDisconnection, or the counters fall out of step.
 */
#include "zephel_fixture.h"

#include <fmt/format.h>

#include <ranges>

#include "core/inverted_file.h"
#include "model/market/zephel_manager.h"
#include "net/connection_rules.h"
#include "net/server_list.h"
#include "platform/compression.h"
#include "platform/text.h"
#include "support/map_ticker_store.h"

namespace velmar::test {

TMessage& TInbox::Last(TMessageID id) {
  for (auto& message : std::views::reverse(Messages())) {
    if (message.ID() == id) return message;
  }
  throw std::runtime_error("No " + GetWindowMessageName(id));
}

TBytes CompressedReply(TReply id, bool isLast, const TFields& block) {
  return Reply(id, TFields().U8(isLast).Raw(Deflate(block.Bytes())));
}

std::vector<int> IdsOf(const std::vector<TBytes>& frames) {
  std::vector<int> ids;
  // The second byte of a frame is its id.
  for (const auto& frame : frames) ids.push_back(frame[1]);
  return ids;
}

TZephelFixture::TZephelFixture() {
  CreateZephelManager(std::make_unique<TMapStore>());
  StoreServers({ServerLine(m_Server.Port(), "66,1,0")});
}

TZephelFixture::~TZephelFixture() {
  // The client goes first, while the managers created for it still exist.
  m_Client.reset();
  TServerListManager::Finalize();
  DestroyZephelManager();
  if (HasFailure()) ADD_FAILURE() << m_Log.Text();
}

std::string TZephelFixture::ServerLine(int port, std::string_view exchanges) {
  return fmt::format("0:127.0.0.1:localhost:{}:0:0:0:23:59:59:0:0:1:1:{}", port, exchanges);
}

void TZephelFixture::StoreServers(const std::vector<std::string>& lines) {
  // The list is finalized before its files change. Both modes get the same lines, so a test may
  // create its client in either.
  TServerListManager::Finalize();
  for (const auto mode : {TConnectionMode::cmDefault, TConnectionMode::cmForceStaging}) {
    EncryptStringToFile(TConnectionBusinessRules::GetServerFilePath(BrivantoServiceType::nstZephel, mode),
                        "//01/02/2024 10:11:12.345\r\n" + Join(lines, "\r\n"));
  }
}

TLoginRec TZephelFixture::UserLogin(std::string_view password) {
  TLoginRec login{.LoginType = TLoginType::nltEmail};
  login.strLogin.SetText("Ana@Example.com");
  login.HashedPassword.SetText(password);
  return login;
}

TZephelClient& TZephelFixture::CreateClient(TServerExchangeRec filter, TConnectionMode mode) {
  m_Client = std::make_unique<TZephelClient>(m_Parent.Handle(), 0, filter, mode, m_Ping);
  return *m_Client;
}

TBytes TZephelFixture::AcceptKeyRequest() {
  m_Peer = m_Server.Accept();
  // Set again for each accepted peer, so that frames of id 31 never disturb the expected order.
  m_Peer->Ignore({31});
  return m_Peer->ExpectId(106);
}

TBytes TZephelFixture::Connect(const TLoginRec& login) {
  // A client that the test created itself, perhaps with another filter, is kept.
  if (!m_Client) CreateClient();
  m_Client->Start();
  m_Client->Login(login);
  return AcceptKeyRequest();
}

void TZephelFixture::CompleteLogin() {
  m_Peer->Send(m_Keys.CertificateFrame());
  m_Peer->ExpectId(107);
  // Push returns once both frames are handled, so the login result is in place before the data
  // request is posted.
  Push({LoginResult(), ClockSignal(Now())});
  SafePostThreadMessage(m_Client->ThreadID(), WM_START_DATA_REQUEST);
  Settle(m_Client->ThreadID());
}

void TZephelFixture::LogIn() {
  Connect();
  CompleteLogin();
}

void TZephelFixture::AwaitDisconnection() {
  // Waits for the nth entry, so an earlier disconnection cannot satisfy a later wait. On failure
  // the assertion leaves only this helper, not its caller.
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection", ++m_nDisconnections));
  Settle(m_Client->ThreadID());
}

void TZephelFixture::DropConnection() {
  m_Peer->Drop();
  AwaitDisconnection();
}

TCloseReasonType TZephelFixture::AwaitCloseReason() {
  const TCloseReasonType reason{ReadZephelRequest(m_Peer->SkipTo(59)).U8()};
  m_Peer->ExpectClosed();
  m_Peer->Close();
  AwaitDisconnection();
  return reason;
}

void TZephelFixture::LogInAgain() {
  // Counted before connecting, so that a quick connection is not missed.
  const int attempts = m_Server.ConnectionCount();
  m_Client->Connect();
  ASSERT_TRUE(WaitUntil([&] { return m_Server.ConnectionCount() > attempts; }));
  AcceptKeyRequest();
  CompleteLogin();
}

void TZephelFixture::Push(std::initializer_list<TBytes> frames) {
  for (const auto& frame : frames) m_Peer->Send(frame);
  // The acknowledgement follows the frames on the same connection, so its log entry shows that
  // they were handled. With no frames it works as a bare round trip.
  m_Peer->Send(AckReply());
  ASSERT_TRUE(m_Log.WaitFor("ProcessAckReply", ++m_nAckReplies));
}

std::vector<TBytes> TZephelFixture::Sent() {
  // Twice, for the requests that the processor makes of its own client.
  Settle(m_Client->ThreadID());
  Settle(m_Client->ThreadID());
  // Makes the client send a frame of id 58, which marks the end of what it had sent before and is
  // not returned.
  m_Client->AckRequest();
  std::vector<TBytes> frames;
  for (auto frame = m_Peer->Receive(); frame[1] != 58; frame = m_Peer->Receive()) frames.push_back(frame);
  return frames;
}

void TZephelFixture::Pass(std::chrono::milliseconds duration) {
  constexpr std::chrono::milliseconds step = 25s;
  // Moves in steps with an acknowledgement before each, so the client never sees a long silence:
  // 60 s becomes 25, 25 and 10. Settling after each step lets due timers run before the next.
  for (; duration > 0ms; duration -= step) {
    Push({});
    Settle(m_Client->ThreadID());
    m_Clock.Advance(std::min(duration, step));
    Settle(m_Client->ThreadID());
  }
}

void TZephelFixture::Announce(const TAssetIdentifier& asset, int number, int multiplier, int digits) {
  Push({ProtocolDescriptor{.nNumber = number,
                           .strTicker = asset.strTicker,
                           .nExchange = asset.nBolsa,
                           .nMultiplier = multiplier,
                           .nDigits = digits}
            .Bytes()});
}

}  // namespace velmar::test
