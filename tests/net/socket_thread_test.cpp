#include "net/socket_thread.h"
#include "net/test_client.h"

#include <thread>

namespace velmar::test {
namespace {

// The test's own thread owns the socket thread, and reads its queues without being woken.
class SocketThread : public testing::Test {
 protected:
  SocketThread() {
    m_Socket.Start();
    m_Socket.WaitStart();
  }
  ~SocketThread() override {
    m_Socket.Release();
    m_Socket.WaitFor();
  }

  void Connect() {
    m_Socket.EnqueueCommand(TSocketCommand::CreateConnect("127.0.0.1", std::to_string(m_Server.Port()), false));
  }
  bool WaitUntilConnected() const {
    return WaitUntil([&] { return m_Socket.IsConnected(); });
  }
  // The events so far, up to and including the first of this type; empty when it did not come in time.
  std::vector<TSocketEvent> EventsUntil(TSocketEventType last) {
    std::vector<TSocketEvent> events;
    const bool came = WaitUntil([&] {
      while (auto event = m_Socket.DequeueEvent()) {
        events.push_back(std::move(*event));
        if (events.back().EventType == last) return true;
      }
      return false;
    });
    return came ? events : std::vector<TSocketEvent>();
  }

  const TLogCapture m_Log;
  sandbox::TScriptedServer m_Server;
  TSocketThread m_Socket{GetCurrentThreadID(), BrivantoServiceType::nstZephelReplay, 0};
};

TEST_F(SocketThread, WhatWasQueuedForOneSessionNeverReachesAnother) {
  m_Socket.EnqueueSend(TextFrame(MsgText, "before any connect"));
  Connect();
  auto first = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  const auto firstEpoch = m_Socket.GetEpoch();
  m_Socket.EnqueueSend(TextFrame(MsgText, "first"));
  first.Expect(TextFrame(MsgText, "first"));

  {
    // The disconnect takes the epoch of the session that is open when it is queued, so the connect queued ahead of
    // it makes it stale, and the send queued in between goes nowhere.
    const TThreadPause pause(m_Socket.ThreadID());
    Connect();
    m_Socket.EnqueueCommand(TSocketCommand::CreateDisconnect());
    m_Socket.EnqueueSend(TextFrame(MsgText, "stale"));
  }
  auto second = m_Server.Accept();
  ASSERT_TRUE(
      m_Log.WaitFor(fmt::format("ProcessCommands: DiscardedByEpoch=1 Command=Disconnect CmdEpoch={} "
                                "CurrentEpoch={}",
                                firstEpoch, firstEpoch + 1)));
  EXPECT_THAT(first.ExpectClosed(), testing::IsEmpty());
  ASSERT_TRUE(WaitUntilConnected());
  m_Socket.EnqueueSend(TextFrame(MsgText, "second"));
  second.Expect(TextFrame(MsgText, "second"));
}

TEST_F(SocketThread, AServerCloseRaisesTheEpochOnceAndItsEventCarriesTheNewOne) {
  Connect();
  auto peer = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  const auto session = m_Socket.GetEpoch();
  peer.Send(TextFrame(MsgText, "last words"));
  ASSERT_TRUE(WaitUntil([&] { return m_Socket.GetReadCount() > 0; }));
  peer.Close();
  // The socket reads as closed a moment before the thread has queued the close's event, so wait for the event.
  std::vector<TSocketEvent> events;
  ASSERT_TRUE(WaitUntil([&] {
    while (auto event = m_Socket.DequeueEvent()) events.push_back(std::move(*event));
    return !events.empty() && events.back().EventType == TSocketEventType::setDisconnected;
  }));
  EXPECT_FALSE(m_Socket.IsConnected());

  EXPECT_EQ(m_Socket.GetEpoch(), session + 1);
  const auto received = m_Socket.DequeueRecvItem();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->nEpoch, session);
  EXPECT_TRUE(m_Socket.IsRecvEpochValid(received->nEpoch));
  // Every event of the session carries its epoch, and only the close the next one.
  EXPECT_EQ(events.back().nEpoch, session + 1);
  events.pop_back();
  for (const TSocketEvent& event : events) EXPECT_EQ(event.nEpoch, session) << Ord(event.EventType);
}

TEST_F(SocketThread, AHundredAndFirstSendWaitsForAFreshWakeUp) {
  Connect();
  auto peer = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  {
    const TThreadPause pause(m_Socket.ThreadID());
    for (int i = 1; i <= 101; ++i) m_Socket.EnqueueSend(TextFrame(MsgText, std::to_string(i)));
  }
  for (int i = 1; i <= 101; ++i) peer.Expect(TextFrame(MsgText, std::to_string(i)));
  EXPECT_EQ(m_Log.Count("DrainOutboundQueue: BatchLimit Count=100 Resend=True"), 1);
}

TEST_F(SocketThread, AClientThatFallsBehindHoldsTheServerBackAndLosesNothing) {
  Connect();
  auto peer = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  // Far more than the socket thread lets wait for its client, in a pattern that shows a lost or repeated byte.
  TBytes sent(static_cast<std::size_t>(3 * c_nInboundPauseBytes));
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i % 251);
  std::jthread writer([&] { peer.Send(sent); });

  // Nothing is taken, so reading stops once the bound is reached, a read of at most 64 KB past it.
  ASSERT_TRUE(WaitUntil([&] { return m_Socket.GetReadCount() >= c_nInboundPauseBytes; }));
  const auto stillReading = [&] { return m_Socket.GetReadCount() > c_nInboundPauseBytes + 65'536; };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (!stillReading() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(stillReading());

  // Taking what waits lets it read on, and every byte arrives once, in order.
  TBytes received;
  ASSERT_TRUE(WaitUntil([&] {
    while (auto item = m_Socket.DequeueRecvItem())
      received.insert(received.end(), item->arData.begin(), item->arData.end());
    return received.size() >= sent.size();
  }));
  writer.join();
  EXPECT_TRUE(received == sent);
}

// A drain cut short by its batch limit wakes again behind a close queued meanwhile: the close sends what was queued
// before it, so that a farewell is not lost, and then closes.
TEST_F(SocketThread, ADisconnectSendsWhatWasQueuedBeforeItThenCloses) {
  Connect();
  auto peer = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  {
    const TThreadPause pause(m_Socket.ThreadID());
    for (int i = 1; i <= 150; ++i) m_Socket.EnqueueSend(TextFrame(MsgText, std::to_string(i)));
    m_Socket.EnqueueCommand(TSocketCommand::CreateDisconnect());
  }
  for (int i = 1; i <= 150; ++i) peer.Expect(TextFrame(MsgText, std::to_string(i)));
  EXPECT_THAT(peer.ExpectClosed(), testing::IsEmpty());
  EXPECT_EQ(m_Log.Count("DrainOutboundQueue: BatchLimit Count=100 Resend=True"), 1);
  EXPECT_FALSE(m_Socket.IsConnected());
}

// The client's sends come with their own readings of the clock. While the socket thread is held, nothing is taken
// from its queue, and each line counts what waits.
TEST_F(SocketThread, TheQueuesBacklogIsLoggedAtMostOnceASecond) {
  constexpr std::int64_t start = 1'000 * NanosPerSecond;
  {
    const TThreadPause pause(m_Socket.ThreadID());
    for (const std::int64_t now :
         {start, start + NanosPerSecond - 1, start + NanosPerSecond, start + NanosPerSecond + 1}) {
      m_Socket.EnqueueSend(TextFrame(MsgText, "queued"), now);
    }
  }
  const auto line = [](int outbound) {
    return fmt::format("TSocketThread.EmitQueueBacklogMetrics: Inbound=0 Events=0 Outbound={} Commands=0 Epoch=0",
                       outbound);
  };
  EXPECT_EQ(m_Log.Count(line(1)), 1);
  EXPECT_EQ(m_Log.Count(line(3)), 1);
  EXPECT_EQ(m_Log.Count("TSocketThread.EmitQueueBacklogMetrics:"), 2);
}

TEST_F(SocketThread, AnEmptySendIsRefusedAndAConfigureChangesNothing) {
  Connect();
  auto peer = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  m_Socket.EnqueueSend({});
  m_Socket.EnqueueCommand({.CommandType = TSocketCommandType::sctConfigure});
  m_Socket.EnqueueSend(TextFrame(MsgText, "still open"));
  peer.Expect(TextFrame(MsgText, "still open"));
  EXPECT_EQ(m_Log.Count("TSocketThread.EnqueueSend: Invalid data pData=False Len=0"), 1);
  EXPECT_TRUE(m_Log.Contains("ProcessCommands: Command=Configure"));
  EXPECT_TRUE(m_Socket.IsConnected());
}

// A connect that the server refuses ends with a connected event that carries the error: no flag is left set, and the
// epoch stays that of the connect, since no session began.
TEST_F(SocketThread, ARefusedConnectReportsItsErrorAndLeavesEveryFlagDown) {
  const int port = [] {
    const sandbox::TScriptedServer closed;
    return closed.Port();
  }();
  const auto before = m_Socket.GetEpoch();
  m_Socket.EnqueueCommand(TSocketCommand::CreateConnect("127.0.0.1", std::to_string(port), false));
  const auto events = EventsUntil(TSocketEventType::setConnected);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().EventType, TSocketEventType::setConnecting);
  EXPECT_EQ(events.back().nErrorCode, c_nSocketConnectionRefused);
  for (const TSocketEvent& event : events) EXPECT_EQ(event.nEpoch, before + 1) << Ord(event.EventType);
  EXPECT_EQ(m_Socket.GetEpoch(), before + 1);
  EXPECT_FALSE(m_Socket.IsConnecting());
  EXPECT_FALSE(m_Socket.IsConnected());
  EXPECT_EQ(m_Socket.GetSocketStateStr(), "wsClosed");
  EXPECT_EQ(m_Log.Count(fmt::format("TSocketThread.FWSocketSessionConnected: Failed ErrorCode={} Epoch={}",
                                    c_nSocketConnectionRefused, before + 1)),
            1);
}

// A connect that cannot even start is reported as an error with the exception's message.
TEST_F(SocketThread, AConnectThatCannotStartIsReportedAsAnError) {
  m_Socket.EnqueueCommand(TSocketCommand::CreateConnect(std::string(c_strUnresolvedAddress), "443", false));
  const auto events = EventsUntil(TSocketEventType::setError);
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events.front().EventType, TSocketEventType::setConnecting);
  EXPECT_EQ(events.back().nErrorCode, 0);
  EXPECT_EQ(events.back().strMessage, "The host name could not be resolved");
  EXPECT_FALSE(m_Socket.IsConnecting());
  EXPECT_EQ(m_Log.Count("TSocketThread.ExecuteConnect: ERROR=ESocketException : The host name could not be resolved"),
            1);
}

TEST_F(SocketThread, AConnectedSessionIsTransportReadyOnlyOnceItsOwnerSaysSo) {
  Connect();
  auto peer = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  EXPECT_EQ(m_Socket.GetSocketStateStr(), "wsConnected");
  EXPECT_FALSE(m_Socket.IsTransportReady());
  m_Socket.SetTransportReady();
  EXPECT_EQ(m_Socket.GetSocketStateStr(), "wsTransportReady");
  EXPECT_EQ(m_Socket.GetAddr(), "127.0.0.1");
  EXPECT_EQ(m_Socket.GetPort(), std::to_string(m_Server.Port()));

  // An abort takes every flag down at once, and its close raises the epoch.
  const auto session = m_Socket.GetEpoch();
  m_Socket.EnqueueCommand(TSocketCommand::CreateAbort());
  const auto events = EventsUntil(TSocketEventType::setDisconnected);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().nEpoch, session + 1);
  EXPECT_FALSE(m_Socket.IsTransportReady());
  EXPECT_EQ(m_Socket.GetSocketStateStr(), "wsClosed");
}

// An abort raises the epoch at once, so a send queued for its session before it ran is discarded, not sent.
TEST_F(SocketThread, ASendQueuedBeforeAnAbortIsDiscardedByItsEpoch) {
  Connect();
  auto peer = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  const auto session = m_Socket.GetEpoch();
  const auto farewell = TextFrame(MsgText, "too late");
  {
    const TThreadPause pause(m_Socket.ThreadID());
    m_Socket.EnqueueCommand(TSocketCommand::CreateAbort());
    m_Socket.EnqueueSend(farewell);
  }
  EXPECT_THAT(peer.ExpectClosed(), testing::IsEmpty());
  EXPECT_TRUE(
      m_Log.WaitFor(fmt::format("TSocketThread.DrainOutboundQueue: DiscardedByEpoch=1 ItemEpoch={} "
                                "CurrentEpoch={} Len={}",
                                session, session + 1, farewell.size())));
}

// A close asked for a session that has ended since is discarded, and the next session is not touched by it.
TEST_F(SocketThread, ACloseForASessionThatHasEndedIsDiscarded) {
  Connect();
  auto first = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  const auto ended = m_Socket.GetEpoch();
  first.Close();
  ASSERT_FALSE(EventsUntil(TSocketEventType::setDisconnected).empty());
  Connect();
  auto second = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());

  for (auto command : {TSocketCommand::CreateAbort(), TSocketCommand::CreateDisconnect()}) {
    command.nEpoch = ended;
    m_Socket.EnqueueCommand(command);
  }
  m_Socket.EnqueueSend(TextFrame(MsgText, "still open"));
  second.Expect(TextFrame(MsgText, "still open"));
  EXPECT_TRUE(m_Socket.IsConnected());
  // Both are discarded; the first with its line.
  EXPECT_EQ(m_Log.Count(fmt::format("TSocketThread.ProcessCommands: DiscardedByEpoch=1 Command=Abort CmdEpoch={} "
                                    "CurrentEpoch={}",
                                    ended, ended + 2)),
            1);
  EXPECT_EQ(m_Log.Count("ProcessCommands: Command=Abort"), 0);
  EXPECT_EQ(m_Log.Count("ProcessCommands: Command=Disconnect"), 0);
}

TEST(SocketTypes, NamesOfPhasesEventsAndCommands) {
  using enum TClientConnectionPhase;
  using enum TSocketEventType;
  using enum TSocketCommandType;
  const std::pair<TClientConnectionPhase, std::string_view> phases[] = {
      {ccpDisconnected, "Disconnected"},
      {ccpConnecting, "Connecting"},
      {ccpTcpConnected, "TcpConnected"},
      {ccpSslHandshaking, "SslHandshaking"},
      {ccpTransportReady, "TransportReady"},
      {ccpOpening, "Opening"},
      {ccpReady, "Ready"},
      {ccpDisconnecting, "Disconnecting"},
      {static_cast<TClientConnectionPhase>(8), "Unknown"}};
  for (const auto& [phase, name] : phases) EXPECT_EQ(ClientConnectionPhaseToString(phase), name);

  const std::pair<TSocketEventType, std::string_view> events[] = {{setConnecting, "Connecting"},
                                                                  {setConnected, "Connected"},
                                                                  {setDisconnected, "Disconnected"},
                                                                  {setBgException, "BgException"},
                                                                  {setError, "Error"},
                                                                  {setStateChanged, "StateChanged"},
                                                                  {setSslHandshakeDone, "SslHandshakeDone"},
                                                                  {setHttpTunnelError, "HttpTunnelError"},
                                                                  {setHttpTunnelConnected, "HttpTunnelConnected"},
                                                                  {static_cast<TSocketEventType>(9), "Unknown"}};
  for (const auto& [type, name] : events) EXPECT_EQ(SocketEventTypeToString(type), name);

  const std::pair<TSocketCommandType, std::string_view> commands[] = {{sctConnect, "Connect"},
                                                                      {sctDisconnect, "Disconnect"},
                                                                      {sctAbort, "Abort"},
                                                                      {sctConfigure, "Configure"},
                                                                      {static_cast<TSocketCommandType>(4), "Unknown"}};
  for (const auto& [type, name] : commands) EXPECT_EQ(SocketCommandToString(type), name);
}

TEST(SocketTypes, AConnectCommandKeepsItsEpochAndTheCommandsThatEndASessionTakeTheCurrentOne) {
  const auto connect = TSocketCommand::CreateConnect("host", "443", true);
  EXPECT_EQ(connect.CommandType, TSocketCommandType::sctConnect);
  EXPECT_EQ(connect.nEpoch, 0);
  EXPECT_TRUE(connect.bSSLEnable);
  EXPECT_FALSE(connect.bTcpNoDelay);
  EXPECT_FALSE(connect.EndsSession());
  for (const auto& command : {TSocketCommand::CreateDisconnect(), TSocketCommand::CreateAbort()}) {
    EXPECT_EQ(command.nEpoch, -1);
    EXPECT_TRUE(command.EndsSession());
  }
}

}  // namespace
}  // namespace velmar::test
