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

TEST_F(SocketThread, AnEmptySendIsRefusedAndAConfigureChangesNothing) {
  Connect();
  auto peer = m_Server.Accept();
  ASSERT_TRUE(WaitUntilConnected());
  m_Socket.EnqueueSend({});
  m_Socket.EnqueueCommand({.CommandType = TSocketCommandType::sctConfigure});
  m_Socket.EnqueueSend(TextFrame(MsgText, "still open"));
  peer.Expect(TextFrame(MsgText, "still open"));
  EXPECT_TRUE(m_Log.Contains("TSocketThread.EnqueueSend: Invalid data"));
  EXPECT_TRUE(m_Log.Contains("ProcessCommands: Command=Configure"));
  EXPECT_TRUE(m_Socket.IsConnected());
}

}  // namespace
}  // namespace velmar::test
