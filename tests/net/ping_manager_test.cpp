#include "net/test_client.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

class PingWatch : public TClientFixture {
 protected:
  explicit PingWatch(bool started) : m_Other(m_Parent.Handle(), m_Ping, BrivantoServiceType::nstKrovan) {
    StartClient();
    m_Other.Start();
    for (const auto* client : {m_Client.get(), m_Client.get(), &m_Other}) m_Ping.AddClient(*client);
    m_Ping.Start();
    m_Ping.UpdateLastRecvMsg();
    if (started) m_Ping.PingStart();
    // In hard logout a client starts no connection in answer, so that only the ping manager's timer runs.
    m_Client->Disconnect();
    m_Other.Disconnect();
  }

  void Pass(std::chrono::milliseconds time) {
    Settle(m_Ping.ThreadID());
    m_Clock.Advance(time);
    for (const auto thread : {m_Ping.ThreadID(), m_Client->ThreadID(), m_Other.ThreadID()}) Settle(thread);
  }
  void AskForAck() {
    Pass(801ms);
    m_Ping.ActivateAckTimer();
  }
  int Disconnects() const { return m_Log.Count("TCustomClient.HandlePingDisconnect"); }

  TTestClient m_Other;
};

class Ping : public PingWatch {
 protected:
  Ping() : PingWatch(true) {}
};

class PingBeforeStart : public PingWatch {
 protected:
  PingBeforeStart() : PingWatch(false) {}
};

TEST_F(PingBeforeStart, NothingIsDisconnectedUntilTheWatchStarts) {
  AskForAck();
  Pass(4200ms);
  EXPECT_EQ(Disconnects(), 0);

  m_Ping.PingStart();
  AskForAck();
  Pass(4200ms);
  EXPECT_EQ(Disconnects(), 2);
}

TEST_F(Ping, AnUnansweredRequestDisconnectsEveryClientOnce) {
  AskForAck();
  Pass(4199ms);
  EXPECT_EQ(Disconnects(), 0);
  Pass(1ms);
  EXPECT_EQ(Disconnects(), 2);
  Pass(9s);
  EXPECT_EQ(Disconnects(), 2);

  m_Ping.RemoveClient(m_Other);
  AskForAck();
  Pass(4200ms);
  EXPECT_EQ(Disconnects(), 3);
}

TEST_F(Ping, AReplyAnyDataOrAStopAvertsIt) {
  for (const auto signOfLife : {&TPingManager::AckReply, &TPingManager::UpdateLastRecvMsg, &TPingManager::PingStop}) {
    AskForAck();
    Pass(4000ms);
    (m_Ping.*signOfLife)();
    Pass(200ms);
  }
  AskForAck();  // still stopped
  Pass(4200ms);
  EXPECT_EQ(Disconnects(), 0);
}

TEST_F(Ping, APieceOfAFrameIsTrafficToo) {
  const auto frame = TextFrame(MsgText, "abc");
  AskForAck();
  Pass(4000ms);
  m_Client->Run([&] { m_Client->Protocol().ProcessBuffer(TByteSpan(frame).first(3)); });
  Pass(200ms);
  EXPECT_EQ(Disconnects(), 0);
  EXPECT_TRUE(m_Client->Protocol().Texts().empty());
}

// The frames of one block count as traffic as each is handled: a block whose handling outlasts the wait for an answer
// is no silence.
TEST_F(Ping, AFrameCountsAsItIsHandled) {
  const auto block = Concat({TextFrame(MsgText, "a"), TextFrame(MsgText, "b")});
  AskForAck();
  Pass(4000ms);
  bool first = true;
  m_Client->Run([&] {
    m_Client->Protocol().OnText = [&] {
      if (!std::exchange(first, false)) return;
      m_Clock.Advance(200ms);
      Settle(m_Ping.ThreadID());
    };
    m_Client->Protocol().ProcessBuffer(block);
    m_Client->Protocol().OnText = nullptr;
  });
  Pass(0ms);
  EXPECT_EQ(Disconnects(), 0);
  EXPECT_THAT(m_Client->Protocol().Texts(), testing::ElementsAre("a", "b"));
}

TEST_F(Ping, AFrameCountsFromTheTimeThatItArrived) {
  const auto start = GetNanoTickCount();
  AskForAck();
  Pass(4000ms);
  m_Ping.UpdateLastRecvMsgAt(start);  // as old as the last data: the silence goes on
  Pass(200ms);
  EXPECT_EQ(Disconnects(), 2);

  AskForAck();
  const auto asked = GetNanoTickCount();
  Pass(4000ms);
  m_Ping.UpdateLastRecvMsgAt(asked);
  Pass(200ms);
  EXPECT_EQ(Disconnects(), 2);
}

TEST_F(Ping, RecentDataMakesTheWatchNeedless) {
  Pass(800ms);
  m_Ping.ActivateAckTimer();
  Pass(9s);
  EXPECT_EQ(Disconnects(), 0);
  EXPECT_TRUE(m_Log.Contains("PingTimeoutTimerEnabled=False PingTimerEnabled=False"));
}

TEST_F(Ping, TheIpv6TestRunsOnceAndSaysWhyItFailed) {
  m_Folder.WriteConfig("settings.json", R"({"ipv6_test_address": "nowhere"})");
  m_Ping.TestIpv6Connectivity();
  m_Ping.TestIpv6Connectivity();
  EXPECT_TRUE(m_Log.WaitFor("IPv6 Failed! Result=0 LastError=Invalid IPv6 address"));
  EXPECT_EQ(m_Log.Count("TestIpv6Connectivity ThreadID="), 1);
}

}  // namespace
}  // namespace velmar::test
