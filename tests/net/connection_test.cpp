/*
 * Runs a client against scripted servers on the loopback interface, with real sockets and threads
 * but a clock that moves only when a test advances it. A socket thread reads and writes, and hands
 * blocks and events to the client thread, which runs the protocol and the timers. Tests judge the
 * client by the frames a peer receives, the log lines and the states reported to the parent.
 * Before moving the clock they wait for a log line or let the client thread settle, because a
 * timer that is not yet armed would miss the advance. Where order matters, they hold one of the
 * two threads while work queues up behind it.
 */
#include <fmt/format.h>

#include <set>

#include "core/proxy_settings.h"
#include "core/registry_config.h"
#include "net/socket_thread.h"
#include "net/test_client.h"
#include "platform/process.h"
#include "support/loopback_server.h"
#include "support/recording_hub.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using enum BrivantoServiceType;
using enum TCloseReasonType;
using enum TConnectionState;
using testing::ElementsAre;
using testing::IsEmpty;

// The server belongs to the derived class, so it is constructed after the members of the base
// fixture and destroyed before them. It listens before a test body stores its port as a server
// address.
class Connection : public TClientFixture {
 protected:
  sandbox::TScriptedServer m_Server;
};

TEST_F(Connection, ALoginConnectsAndEveryStateIsReported) {
  StoreServers(nstZephelReplay, {LocalServer(m_Server.Port())});
  StartClient().Login(LoginOf("Ana@X.com"));
  auto peer = m_Server.Accept();
  peer.Expect(TextFrame(MsgAlive));
  // The name was entered with capitals and travels in lower case.
  peer.Expect(TextFrame(MsgLogin, "ana@x.com:pw"));
  peer.Close();

  ASSERT_TRUE(m_Log.WaitFor("ControlLoopReconnection"));
  EXPECT_THAT(ReportedStates(), ElementsAre(csConnecting, csConnectedWaiting, csDisconnected));
  ASSERT_EQ(m_Parent.Messages().size(), 1U);
  EXPECT_EQ(m_Parent.Messages()[0].ID(), WM_SOCKET_CLIENT_READY);
  EXPECT_EQ(m_Parent.Messages()[0].Get<TThreadID>(), m_Client->ThreadID());
}

TEST_F(Connection, SplitAndLargestFramesArriveOverTheWire) {
  auto peer = LogIn(m_Server);
  // A frame adds five bytes to its text: start byte, id, two length bytes and end byte. With 8187
  // characters it fills the 8192-byte buffer exactly; one more would be rejected as too large.
  const std::string largest(8192 - 5, 'x');
  peer.SendByteByByte(TextFrame(MsgText, "split"));
  peer.Send(TextFrame(MsgText, largest));
  ASSERT_TRUE(WaitUntil([&] { return m_Client->Protocol().Texts().size() >= 2; }));
  EXPECT_THAT(m_Client->Protocol().Texts(), ElementsAre("split", largest));
}

TEST_F(Connection, WhatTheServerSaysBeforeItClosesIsHandledBeforeTheClose) {
  auto peer = LogIn(m_Server);
  const auto* socket = m_Client->SocketThread();
  {
    // Each frame is a block of its own, and there are more of them than one wake-up handles.
    const TThreadPause pause(m_Client->ThreadID());
    for (int i = 0; i < 60; ++i) {
      const auto before = socket->GetReadCount();
      peer.Send(TextFrame(MsgText, std::to_string(i)));
      // Waiting for the read before sending the next frame keeps TCP from joining two frames into
      // one block, which would leave fewer than 60 blocks in the queue.
      ASSERT_TRUE(WaitUntil([&] { return socket->GetReadCount() > before; }));
    }
    peer.Close();
    // The close must be queued behind the 60 blocks before the client thread resumes. That thread
    // then handles 50 blocks, posts itself another wake-up for the other ten, and must still reach
    // them before it acts on the close.
    ASSERT_TRUE(m_Log.WaitFor("EnqueueEvent: Event=Disconnected"));
  }
  ASSERT_TRUE(m_Log.WaitFor("TCustomClientProcessor.Disconnect"));
  ASSERT_EQ(m_Client->Protocol().Texts().size(), 60U);
  EXPECT_EQ(m_Client->Protocol().Texts().back(), "59");
  EXPECT_TRUE(m_Log.Contains("HandleSocketRecv: BatchLimit Count=50 Resend=True"));
}

TEST_F(Connection, BytesOfASessionThatTheClientClosedAreDropped) {
  auto peer = LogIn(m_Server);
  auto* socket = m_Client->SocketThread();
  {
    const TThreadPause pause(m_Client->ThreadID());
    const auto before = socket->GetReadCount();
    peer.Send(TextFrame(MsgText, "late"));
    ASSERT_TRUE(WaitUntil([&] { return socket->GetReadCount() > before; }));
    // An abort by the client starts a new epoch at once. The block read before it carries epoch 1
    // while the current one is 2, so its 9 bytes (5 of framing, 4 of text) are dropped, unlike
    // data that precedes a close by the server.
    socket->EnqueueCommand(TSocketCommand::CreateAbort());
    ASSERT_TRUE(m_Log.WaitFor("EnqueueEvent: Event=Disconnected"));
  }
  ASSERT_TRUE(m_Log.WaitFor("TCustomClientProcessor.Disconnect"));
  EXPECT_THAT(m_Client->Protocol().Texts(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("HandleSocketRecv: DiscardedByEpoch=1 ItemEpoch=1 CurrentEpoch=2 Len=9"));
}

TEST_F(Connection, LeadingGarbageClosesAndTheClientComesBack) {
  auto peer = LogIn(m_Server);
  peer.Send(ToBytes("garbage"));
  peer.Expect(CloseReasonFrame(crBufferCorrupted));
  peer.ExpectClosed();
  peer.Close();

  PassReconnectDelay(1, 800ms);
  auto second = AcceptLogin(m_Server);
  second.Send(TextFrame(MsgText, "again"));
  EXPECT_TRUE(WaitUntil([&] { return !m_Client->Protocol().Texts().empty(); }));
}

TEST_F(Connection, RepeatedClosesBackOff) {
  StoreServers(nstZephelReplay, {LocalServer(m_Server.Port())});
  StartClient();
  // More than seventy seconds of quiet make the first close count as 0, which gives the 10 ms
  // delay. The count therefore trails the loop variable by one: close 10 has count 9 and waits 800
  // ms, close 11 has count 10 and waits 10 s.
  m_Clock.Advance(71s);
  m_Client->Login(LoginOf("ana@x.com"));

  for (int close = 1; close <= 12; ++close) {
    AcceptLogin(m_Server).Close();
    // A fatal assertion inside the helper only returns from the helper; the macro makes it end
    // this loop too.
    ASSERT_NO_FATAL_FAILURE(PassReconnectDelay(close, close == 1 ? 10ms : close <= 10 ? 800ms : 10'000ms)) << close;
  }
}

// Closes far beyond what a test can make over the wire: only those that a reset or an abort caused back off past 10 s.
TEST_F(Connection, ManyQuickClosesBackOffFurtherOnlyWhenTheNetworkCutThem) {
  StartClient();
  // Calls the close handler on the client thread until the log shows the wanted count, so earlier
  // counts are passed through one by one. The space after the number keeps a search for 25 from
  // matching 250.
  const auto closeUntil = [&](int count, std::uint16_t errorCode) {
    m_Client->Run([&] {
      while (!m_Log.Contains(fmt::format("LoopReconnection={} ", count))) m_Client->AfterCloseSocket(errorCode);
    });
  };
  const auto delayAt = [&](int count, int delay) {
    return m_Log.Contains(fmt::format("ControlLoopReconnection: LoopReconnection={} AliveInterval={}", count, delay));
  };
  closeUntil(250, c_nSocketConnectionReset);
  EXPECT_TRUE(delayAt(9, 800));
  EXPECT_TRUE(delayAt(10, 10'000));
  EXPECT_TRUE(delayAt(189, 10'000));
  EXPECT_TRUE(delayAt(190, 30'000));
  EXPECT_TRUE(delayAt(249, 30'000));
  EXPECT_TRUE(delayAt(250, 60'000));
  closeUntil(251, c_nSocketConnectionAborted);
  EXPECT_TRUE(delayAt(251, 60'000));
  // The cause of the latest close decides, not those before it: at count 252 a reset would keep
  // the delay at 60 s, but a close without an error code stays at 10 s.
  closeUntil(252, 0);
  EXPECT_TRUE(delayAt(252, 10'000));

  // Seventy seconds of quiet, and a close is the first of its kind again.
  m_Client->Run([&] {
    m_Clock.Advance(70s);
    m_Client->AfterCloseSocket(c_nSocketConnectionReset);
  });
  EXPECT_TRUE(delayAt(0, 10));
}

// A connect that throws is tried again after 800 ms; the one error that names the SOCKS proxy also turns it off.
TEST_F(Connection, AConnectThatThrowsIsTriedAgain) {
  StoreServers(nstZephelReplay, {LocalServer(m_Server.Port())});
  for (const std::string error : {"Unsupported socks address format", "No route"}) {
    SetProxySelection(TProxySelectionType::psSocks);
    // Empties the log, so that the second round does not count the lines of the first.
    m_Log.Take();
    StartClient();
    // Has to be set before the login, whose connect is the one that is to throw.
    m_Client->Run([&] { m_Client->FailNextServerChoice(error); });
    m_Client->Login(LoginOf("ana@x.com"));
    ASSERT_TRUE(m_Log.WaitFor("TCustomClient.HandleClientConnect : ERROR=ESocketException : " + error)) << error;
    // The error line is logged before the handler is done. Settling lets it arm the retry timer
    // and change the proxy selection before either is checked.
    Settle(m_Client->ThreadID());
    EXPECT_TRUE(m_Log.Contains("#Silent#TCustomClient.HandleClientConnect : ERROR=ESocketException : " + error));
    EXPECT_TRUE(m_Log.Contains("HandleClientConnect: AliveTimer Interval=800"));
    const bool socks = error.starts_with("Unsupported socks");
    EXPECT_EQ(GetProxySelection(), socks ? TProxySelectionType::psNone : TProxySelectionType::psSocks) << error;
    EXPECT_EQ(m_Log.Count("Disabling Socks Error | Unsupported socks address format"), socks ? 1 : 0) << error;
    // The second error leaves SOCKS selected. Without this reset the retry would go to a proxy
    // instead of straight to the loopback server.
    SetProxySelection(TProxySelectionType::psNone);
    m_Client->Run([&] { m_Client->ConfigureProxy(); });
    Settle(m_Client->ThreadID());
    m_Clock.Advance(800ms);
    AcceptLogin(m_Server);
    m_Client.reset();
  }
}

TEST_F(Connection, TheHostsTimeoutReplacesTheDelays) {
  // The value replaces the 800 ms that a first close gets otherwise. The override is a setting of
  // the whole process, so it is lifted again for the tests that follow.
  OverrideCommandLineForTests(std::vector<std::string>{"-TO", "3000"});
  LogIn(m_Server).Close();
  OverrideCommandLineForTests(std::nullopt);
  PassReconnectDelay(1, 3000ms);
  EXPECT_TRUE(m_Log.Contains("HandleClientConnect: AliveTimer Interval=3000"));
}

TEST_F(Connection, ThirtySecondsOfSilenceCloseAndNothingOldReachesTheNewSession) {
  auto peer = LogIn(m_Server);
  m_Clock.Advance(29'999ms);
  // The client's own heartbeat goes out during the silence but does not count as life from the
  // server: one millisecond later the thirty seconds are up and the connection is closed.
  peer.ExpectId(MsgAlive);
  Settle(m_Client->ThreadID());
  EXPECT_FALSE(m_Log.Contains("Disconnected by Timeout"));
  m_Clock.Advance(1ms);
  peer.Expect(CloseReasonFrame(crDisconnectAlive));
  peer.ExpectClosed();
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("ControlLoopReconnection"));

  // The socket thread gets to this frame only after the next connect.
  auto* socket = m_Client->SocketThread();
  // Running on the socket thread keeps it from taking up the connect command, so the stale frame
  // is queued while that command still waits.
  RunOn(socket->ThreadID(), [&] {
    m_Clock.Advance(800ms);
    // The second occurrence is awaited because the login's own connect logged the first.
    EXPECT_TRUE(m_Log.WaitFor("EnqueueCommand: Command=Connect", 2));
    Settle(m_Client->ThreadID());
    socket->EnqueueSend(TextFrame(MsgText, "stale"));
  });
  AcceptLogin(m_Server);
}

TEST_F(Connection, AHeartbeatGoesOutOnlyAfterTenSecondsWithoutAFrame) {
  StoreServers(nstZephelReplay, {LocalServer(m_Server.Port())});
  StartClient().Login(LoginOf("ana@x.com"));
  auto peer = m_Server.Accept();
  peer.SkipTo(MsgLogin);
  peer.Send(TextFrame(MsgLogin));
  // The answered login ends the login timer, which would otherwise close the connection after ten
  // seconds. The 9 + 9 + 10 seconds that follow also stay below the thirty seconds of silence.
  ASSERT_TRUE(m_Log.WaitFor("SetPhase: Opening to Ready"));

  for (int i = 0; i < 2; ++i) {
    m_Clock.Advance(9s);
    m_Client->AckRequest();
    Settle(m_Client->ThreadID());
  }
  m_Clock.Advance(10s);
  Settle(m_Client->ThreadID());
  m_Client->SendLogout(true);
  // Two gaps of 9 s, each ended by an acknowledgement, bring no heartbeat; the gap of 10 s brings
  // exactly one, before the logout's close reason.
  EXPECT_THAT(peer.ExpectClosed(),
              ElementsAre(TextFrame(MsgAck), TextFrame(MsgAck), TextFrame(MsgAlive), CloseReasonFrame(crExecute)));
}

// However the frames before it are spaced, and wherever the timer's own ticks fall among them, the heartbeat goes out
// ten seconds after the last frame, to the millisecond, and the next one ten seconds after itself.
TEST_F(Connection, AHeartbeatGoesOutTheMomentTenSecondsHavePassedSinceTheLastFrame) {
  auto peer = LogIn(m_Server);
  const auto& protocol = m_Client->Protocol();
  const int before = protocol.ImAlives();
  const auto pass = [&](std::chrono::milliseconds time) {
    m_Clock.Advance(time);
    Settle(m_Client->ThreadID());
  };
  // The timer was due 10 s after the login, as the second frame goes out.
  const std::set<std::chrono::milliseconds> frames{1s, 10s, 17250ms};
  for (auto now = 250ms; now <= 27s; now += 250ms) {
    pass(250ms);
    if (frames.contains(now)) {
      m_Client->AckRequest();
      Settle(m_Client->ThreadID());
    }
    ASSERT_EQ(protocol.ImAlives(), before) << now.count() << " ms";
  }
  pass(249ms);
  EXPECT_EQ(protocol.ImAlives(), before);
  pass(1ms);
  EXPECT_EQ(protocol.ImAlives(), before + 1);

  // Data keeps the connection open; it comes too soon after the heartbeat to send one of its own.
  peer.Send(TextFrame(MsgText, "x"));
  ASSERT_TRUE(WaitUntil([&] { return protocol.Texts().size() == 1; }));
  pass(9999ms);
  EXPECT_EQ(protocol.ImAlives(), before + 1);
  pass(1ms);
  EXPECT_EQ(protocol.ImAlives(), before + 2);
}

// A protocol may keep its heartbeat off while connected (the replay's does, until its connection): the first frame
// that goes out then starts it, and the heartbeat follows ten seconds after that frame.
TEST_F(Connection, AFrameSentWhileTheHeartbeatIsOffStartsItTenSecondsAhead) {
  auto peer = LogIn(m_Server);
  const auto& protocol = m_Client->Protocol();
  m_Client->Run([&] { m_Client->Protocol().StopImAliveTimer(); });
  const int before = protocol.ImAlives();
  const auto pass = [&](std::chrono::milliseconds time) {
    m_Clock.Advance(time);
    Settle(m_Client->ThreadID());
  };
  // Past the due time of the heartbeat that the login's frame set, and short of the silence after which the
  // connection is given up.
  pass(12s);
  ASSERT_EQ(protocol.ImAlives(), before);

  // This frame leaves at 12 s, so the heartbeat is due at 22 s; the two steps below end at 21.999
  // s and 22 s.
  m_Client->AckRequest();
  Settle(m_Client->ThreadID());
  pass(9999ms);
  EXPECT_EQ(protocol.ImAlives(), before);
  pass(1ms);
  EXPECT_EQ(protocol.ImAlives(), before + 1);
}

TEST_F(Connection, AnUnansweredLoginIsGivenUpAfterTenSeconds) {
  StoreServers(nstZephelReplay, {LocalServer(m_Server.Port())});
  StartClient().Login(LoginOf("ana@x.com"));
  auto peer = AcceptLogin(m_Server);
  // The login frame can reach the peer while the client thread is still busy with the step that
  // sent it. The clock must wait for that step to end.
  Settle(m_Client->ThreadID());
  m_Clock.Advance(10s);
  peer.Expect(CloseReasonFrame(crReconnectConnection));
  peer.ExpectClosed();
}

// Only the login's answer ends the login. A server that wakes from a stall with the login frame lost sends heartbeats
// and nothing else: the login timer still gives the login up, and the next connection logs in.
TEST_F(Connection, AHeartbeatIsNoAnswerToTheLogin) {
  StoreServers(nstZephelReplay, {LocalServer(m_Server.Port())});
  StartClient().Login(LoginOf("ana@x.com"));
  {
    auto peer = AcceptLogin(m_Server);
    peer.Send(TextFrame(MsgAlive));
    Settle(m_Client->ThreadID());
    m_Clock.Advance(9s);
    peer.Send(TextFrame(MsgAlive));
    Settle(m_Client->ThreadID());
    EXPECT_FALSE(m_Log.Contains("SetPhase: Opening to Ready")) << m_Log.Text();
    // Ten seconds since the login, but only one since the server's last heartbeat: the timer runs
    // from the login and is not extended by traffic.
    m_Clock.Advance(1s);
    peer.Expect(CloseReasonFrame(crReconnectConnection));
    peer.ExpectClosed();
  }
  EXPECT_TRUE(m_Log.WaitFor("TCustomClient.OnLoginTimerProc: Login timeout")) << m_Log.Text();

  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection")) << m_Log.Text();
  m_Clock.Advance(10s);
  auto again = AcceptLogin(m_Server);
  again.Send(TextFrame(MsgLogin));
  EXPECT_TRUE(WaitUntil([&] { return m_Client->Logged(); }));
}

TEST_F(Connection, ASocketThatDoesNotCloseIsTreatedAsClosedAfterTenSeconds) {
  auto peer = LogIn(m_Server);
  // While the socket thread is busy here it cannot carry out the close, so no disconnect event
  // comes and only the client's own ten-second timer can end the wait.
  RunOn(m_Client->SocketThread()->ThreadID(), [&] {
    m_Client->Reconnect();
    Settle(m_Client->ThreadID());
    m_Clock.Advance(10s);
    EXPECT_TRUE(m_Log.WaitFor("ControlLoopReconnection"));
  });
  EXPECT_TRUE(m_Log.Contains("OnHangConnectionTimer: Connection could not be closed"));
  EXPECT_EQ(ReportedStates().back(), csDisconnected);
}

TEST_F(Connection, ALoginThatArrivesWhileTheSocketConnectsGoesOutOnce) {
  StoreServers(nstZephelReplay, {LocalServer(m_Server.Port())});
  StartClient();
  // The login is queued ahead of the socket's events, but handled when the socket is already connected.
  const auto* socket = m_Client->SocketThread();
  {
    const TThreadPause pause(m_Client->ThreadID());
    m_Client->Connect();
    // This task blocks the client thread until the socket is up, so the login is handled next and
    // the socket's connected event only after it. Both could send the login.
    PostTask(m_Client->ThreadID(), [socket] { EXPECT_TRUE(WaitUntil([&] { return socket->IsConnected(); })); });
    m_Client->Login(LoginOf("ana@x.com"));
  }
  auto peer = AcceptLogin(m_Server);
  m_Client->SendLogout(true);
  // Lists what came after the first login; a second login frame would show up here.
  EXPECT_THAT(peer.ExpectClosed(), ElementsAre(CloseReasonFrame(crExecute)));
}

TEST_F(Connection, TheEleventhConnectInARowGoesStraightToTheClientThread) {
  StoreServers(nstZephelReplay, {LocalServer(m_Server.Port())});
  StartClient();
  {
    // With the client thread paused, no connect is handled between the calls. The first ten log
    // tries up to 10 with Direct=False; the eleventh reaches 11, sets the count back to 0 and goes
    // direct.
    const TThreadPause pause(m_Client->ThreadID());
    for (int i = 0; i < 11; ++i) m_Client->Connect();
  }
  m_Server.Accept();
  Settle(m_Client->ThreadID());
  EXPECT_EQ(m_Log.Count("TCustomClient.Connect: AliveTimer Interval=2000 Tries="), 11);
  EXPECT_EQ(m_Log.Count("TCustomClient.Connect: AliveTimer Interval=2000 Tries=10 Direct=False"), 1);
  EXPECT_EQ(m_Log.Count("TCustomClient.Connect: ConnectionTries=11"), 1);
  EXPECT_EQ(m_Log.Count("TCustomClient.Connect: AliveTimer Interval=2000 Tries=0 Direct=True"), 1);
}

TEST_F(Connection, InHardLogoutTheClientNeitherReconnectsNorLogsIn) {
  auto peer = LogIn(m_Server);
  m_Client->Disconnect();
  m_Client->ClearLogin();
  peer.ExpectClosed();
  peer.Close();
  PassReconnectDelay(1, 800ms);
  ASSERT_TRUE(m_Log.WaitFor("Keeping connection open on HardLogout"));

  // An explicit connect still opens the transport in hard logout, but the login waits for
  // DoHardLogin. It then goes out with the name alone, as ClearLogin has dropped the password.
  m_Client->Connect();
  auto second = m_Server.Accept();
  ASSERT_TRUE(m_Log.WaitFor("TransportReady: [HardLogout]"));
  m_Client->DoHardLogin(false);
  second.Expect(TextFrame(MsgLogin, "ana@x.com:"));
}

TEST_F(Connection, ALogoutEndsTheCycle) {
  auto peer = LogIn(m_Server);
  m_Client->SendLogout(true);
  peer.Expect(CloseReasonFrame(crExecute));
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TCustomClientProcessor.Disconnect"));
  Settle(m_Client->ThreadID());
  // Sixty seconds cover the longest reconnect delay, so a timer left armed by the logout would
  // have fired by now.
  m_Clock.Advance(60s);
  Settle(m_Client->ThreadID());
  EXPECT_FALSE(m_Log.Contains("TCustomClient.Reconnect"));
}

TEST_F(Connection, ReconnectAndClearLoginWaitForTheClientThreadInCallOrder) {
  auto peer = LogIn(m_Server);
  {
    const TThreadPause pause(m_Client->ThreadID());
    m_Client->Login(LoginOf("ana@x.com", "new"));
    m_Client->ClearLogin();
    m_Client->Reconnect();
    // Calling Reconnect only queues the request; nothing happens until the client thread runs
    // again. In call order, the new password is still sent once, then cleared, and the login after
    // the reconnect has none.
    EXPECT_FALSE(m_Log.Contains("TCustomClient.Reconnect"));
  }
  peer.Expect(TextFrame(MsgLogin, "ana@x.com:new"));
  peer.ExpectClosed();
  peer.Close();
  PassReconnectDelay(1, 800ms);
  AcceptLogin(m_Server, "ana@x.com:");
}

// The protocol of this client has no password requests, so the one sent on a logged-in session throws in its handler.
TEST_F(Connection, AHandlerThatThrowsLeavesTheThreadRunning) {
  auto peer = LogIn(m_Server);
  TChangePasswordRequest request;
  request.Login.SetText("ana@x.com");
  m_Client->ChangePassword(request);
  ASSERT_TRUE(
      m_Log.WaitFor("TCustomClient.ProcessMessage : MsgID=WM_CHANGE_PASS_REQUEST "
                    "ERROR=ENotSupportedException : Change password not supported on this service"))
      << m_Log.Text();
  m_Client->Run([&] {
    // The request is stored before the handler throws, and it stays stored afterwards.
    const auto* waiting = m_Client->Protocol().WaitingPasswordRequest();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->Login.GetText(), "ana@x.com");
  });
  m_Client->AckRequest();
  peer.Expect(TextFrame(MsgAck));
}

TEST_F(Connection, ARefusedTokenIsRenewedFiveTimes) {
  TRecordingHub hub;
  auto peer = LogIn(m_Server);
  for (int refusal = 1; refusal <= 5; ++refusal) {
    peer.Send(TextFrame(MsgWrongToken));
    ASSERT_TRUE(m_Log.WaitFor("Sender=TCustomClientProcessor.HandleLoginResultWrongToken", refusal));
    m_Client->NewToken("token", TLoginTokenType::lttJWTToken);
    peer.ExpectId(MsgLogin);
  }
  // Taking the calls also empties the recorder, so the check at the end sees only requests made
  // after these five.
  EXPECT_EQ(hub.TakeCalls(), std::vector<std::string>(5, "RequestNewToken 1"));

  // A token that arrives during a login is tried when that login fails, and is no attempt of its own.
  m_Client->NewToken("fresher", TLoginTokenType::lttJWTToken);
  Settle(m_Client->ThreadID());
  // This refusal finds the fresher token waiting and logs in with it without asking the hub. The
  // next one finds neither a waiting token nor an attempt left, and ends in hard logout.
  peer.Send(TextFrame(MsgWrongToken));
  peer.ExpectId(MsgLogin);
  peer.Send(TextFrame(MsgWrongToken));
  ASSERT_TRUE(m_Log.WaitFor("TCustomClientProcessor.SetHardLogout: Sender="));
  EXPECT_EQ(ReportedStates().back(), csConnectedNotLogged);
  EXPECT_THAT(hub.TakeCalls(), IsEmpty());
}

TEST_F(Connection, DeadServersOfTheFirstLevelGiveWayToTheNextLevel) {
  const TClosedPort dead[2];
  StoreServers(nstZephelReplay,
               {LocalServer(dead[0].Port()), LocalServer(dead[1].Port()), LocalServer(m_Server.Port(), 1)});
  StartClient().Login(LoginOf("ana@x.com"));

  // Each round waits for one more failure or for the live server's connection, and moves the clock
  // only after a failure: 800 ms up to the fifth, 2 s from then on. The limit of 20 ends the test
  // if the next level is never tried.
  for (int attempt = 1; m_Server.ConnectionCount() == 0; ++attempt) {
    ASSERT_LE(attempt, 20);
    ASSERT_TRUE(WaitUntil(
        [&] { return m_Server.ConnectionCount() > 0 || m_Log.Count("HandleSocketConnected: Failed") == attempt; }));
    Settle(m_Client->ThreadID());
    if (m_Server.ConnectionCount() == 0) m_Clock.Advance(attempt <= 5 ? 800ms : 2000ms);
  }
  AcceptLogin(m_Server);
  EXPECT_GE(m_Log.Count("HandleSocketConnected: Failed"), 3);
}

TEST_F(Connection, WithoutAnyServerTheClientKeepsTrying) {
  StartClient().Login(LoginOf("ana@x.com"));
  ASSERT_TRUE(m_Log.WaitFor("HandleSocketErrorEvent"));
  EXPECT_TRUE(m_Log.Contains("UpdateServerIndex: [Failed] | TotalCount=0"));

  TServerListManager::SetServerList(nstZephelReplay, std::vector<std::string>{"", LocalServer(m_Server.Port())});
  // The new list takes effect at the retry that is already pending, without another login.
  m_Client->UpdateServerFile();
  Settle(m_Client->ThreadID());
  m_Clock.Advance(800ms);
  AcceptLogin(m_Server);
}

TEST_F(Connection, ALoadBalancerGivenByNameIsLookedUpBeforeTheConnect) {
  const TStatisticCapture statistics;
  StoreServers(nstZephelReplay, {fmt::format("0:localhost:localhost:{}", m_Server.Port())});
  StartClient().Login(LoginOf("ana@x.com"));
  AcceptLogin(m_Server);

  const auto sent = statistics.Of(TVelmarStatisticType::stLoadBalancerResolution);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], testing::StartsWith("localhost|127.0.0.1|"));
}

TEST_F(Connection, AnUnresolvedAddressIsNotTakenForThisMachine) {
  StoreServers(nstZephelReplay, {fmt::format("0.0.0.0:0.0.0.0:{}", m_Server.Port())});
  StartClient().Login(LoginOf("ana@x.com"));
  ASSERT_TRUE(m_Log.WaitFor("HandleSocketErrorEvent: ErrorCode=0 The host name could not be resolved"));
  EXPECT_EQ(m_Server.ConnectionCount(), 0);
}

TEST_F(Connection, AServerGivenByHandServesOneConnect) {
  sandbox::TScriptedServer manual;
  auto listed = LogIn(m_Server);
  // Held back, so that the old session is sure to end by the abort and not by a new connect.
  RunOn(m_Client->SocketThread()->ThreadID(), [&] {
    m_Client->SetServerAddress(fmt::format("-i staging -mr 127.0.0.1 {}", manual.Port()));
    Settle(m_Client->ThreadID());
  });
  PassReconnectDelay(1, 800ms);
  auto peer = AcceptLogin(manual);

  peer.Close();
  PassReconnectDelay(2, 800ms);
  // The address given by hand was used up by the previous connect, so this one goes back to the
  // stored list.
  AcceptLogin(m_Server);
  EXPECT_EQ(m_Client->ParamServer(), "");
  // The default passed here is 0, so a 1 can only come from a stored value.
  EXPECT_EQ(ReadRegInteger(RegistryKeys().strMainForm, "ConnModeZephelReplay", 0), 1);
}

}  // namespace
}  // namespace velmar::test
