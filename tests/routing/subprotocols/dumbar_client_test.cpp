// Dumbar requests as the Krovan client sends them, against a scripted server.
#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/dumbar_decoder.h"
#include "support/api_key_frames.h"
#include "support/dumbar_frames.h"

namespace velmar::test {
namespace {

using namespace krovan;

TTaskHistoryRequest History(std::string account, std::int64_t id) {
  return {.nBrokerID = c_nBroker, .strAccount = std::move(account), .nMessageID = id, .dtBegin = 1, .dtEnd = 2};
}

// The request that History() makes, of tasks or of care orders.
TBytes HistoryRequestBytes(TDumbarRequest type, std::string account, std::int64_t id) {
  return DumbarRequestBytes(HistoryRequest{.type = type, .strAccount = std::move(account), .dtBegin = 1, .dtEnd = 2},
                            id);
}

using DumbarClient = TKrovanFixture;

TEST_F(DumbarClient, ANewTaskIsSentAndReportedAtOnce) {
  auto peer = LogIn();
  TTaskRec task;
  task.nCorretoraID = c_nBroker;
  task.nMessageID = 31;
  task.nVelmarID = 41;
  task.strAccountID = "A";
  task.NewParticipativa();
  PostKrovanRequest(TMessage(WM_DUMBAR_NEW_PARTICIPATIVA, task));
  const TBytes frame = peer.ExpectId(10);
  EXPECT_EQ(frame[14], 8);
  Settle(m_Client->ThreadID());
  const auto results = m_Manager.TakePosted<KrovanDumbarResultRec>(WM_DUMBAR_TASK_MESSAGE_RETURN);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].ResultCode, TMessageResultCode::mrcSentToKrovanProxy);
  EXPECT_EQ(results[0].nVelmarID, 41);
  EXPECT_EQ(results[0].strAccountID, "A");
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.NewDumbarParticipativa : Conta=A VelmarID=41"));

  // A task that cannot be expressed is not sent, and says so.
  task.Participativa->psStrategy = TParticipativaStrategy::psVWAP;
  PostKrovanRequest(TMessage(WM_DUMBAR_NEW_PARTICIPATIVA, task));
  Settle(m_Client->ThreadID());
  const auto refused = m_Manager.TakePosted<KrovanDumbarResultRec>(WM_DUMBAR_TASK_MESSAGE_RETURN);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].ResultCode, TMessageResultCode::mrcUnknown);
  ExpectSilence(peer);
}

// The server's result for a new task is its answer: the connection no longer waits for it. A result for another
// message leaves its task waiting, and a minute later the connection is given up for that one alone.
TEST_F(DumbarClient, ATasksResultEndsTheWaitForItsAnswer) {
  auto peer = LogIn();
  const auto send = [&](std::int64_t nMessageID, std::int64_t nAnsweredID) {
    TTaskRec task;
    task.nCorretoraID = c_nBroker;
    task.nMessageID = nMessageID;
    task.strAccountID = "A";
    task.NewParticipativa();
    PostKrovanRequest(TMessage(WM_DUMBAR_NEW_PARTICIPATIVA, task));
    peer.ExpectId(10);
    const int nResults = m_Log.Count("TDumbarProtocolDecoder.ProcessDumbarMessageResult : ");
    peer.Send(DumbarMessageResult{.nMessageID = nAnsweredID, .ResultCode = 0, .nTaskID = 5}.Bytes());
    ASSERT_TRUE(m_Log.WaitFor("TDumbarProtocolDecoder.ProcessDumbarMessageResult : ", nResults + 1));
  };
  send(31, 31);
  send(32, 99);
  Pass(peer, 60s);
  auto reason = sandbox::ReadBody(peer.ExpectId(Code(TToServer::CloseReason)));
  EXPECT_EQ(reason.U8(), 11);
  EXPECT_THAT(reason.Text16(), testing::EndsWith("MessageIDs =  32(2)"));
}

TEST_F(DumbarClient, StateChangesAreRefusedWhileNotLoggedIn) {
  auto peer = Connect();
  PostKrovanRequest(TMessage(WM_DUMBAR_CANCEL_TASK, TaskChangeState{.nBrokerID = c_nBroker, .strAccount = "A"}));
  Settle(m_Client->ThreadID());
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.CancelDumbarTask : Conta=A TaskID=0 AllSent="));
}

TEST_F(DumbarClient, AtMostTenHistoriesDownloadAtOnce) {
  auto peer = LogIn();
  for (int n = 0; n < 11; ++n) {
    PostKrovanRequest(TMessage(WM_DUMBAR_REQUEST_HISTORY, History("A" + std::to_string(n), 100 + n)));
  }
  for (int n = 0; n < 10; ++n) {
    peer.Expect(HistoryRequestBytes(TDumbarRequest::TaskHistory, "A" + std::to_string(n), 100 + n));
  }
  ExpectSilence(peer);
  EXPECT_TRUE(m_Log.Contains("[FullQueue] | PendingCount=1 DownloaddingCount=10"));

  // The end of one download lets the next one go.
  peer.Send(DumbarHistoryEnd{.strAccountID = "A3", .nMessageID = 103}.Bytes());
  peer.Expect(HistoryRequestBytes(TDumbarRequest::TaskHistory, "A10", 110));
  Settle(m_Client->ThreadID());
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.TaskHistoryReceived : nBrokerID =12 Conta=A3 Remaining=9"));
  EXPECT_EQ(m_Manager
                .Take<KrovanTaskHistoryListRec>(
                    TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn)
                .size(),
            1u);

  // Removing a broker's requests frees their places.
  PostKrovanRequest(TMessage(WM_DUMBAR_REMOVE_HISTORY_REQUEST, TTaskHistoryRequest{.nBrokerID = c_nBroker}));
  PostKrovanRequest(TMessage(WM_DUMBAR_REQUEST_HISTORY, History("B", 200)));
  peer.Expect(HistoryRequestBytes(TDumbarRequest::TaskHistory, "B", 200));
}

TEST_F(DumbarClient, CareHistoriesHaveTheirOwnQueue) {
  auto peer = LogIn();
  PostKrovanRequest(TMessage(WM_DUMBAR_REQUEST_CARE_HISTORY, History("C", 300)));
  peer.Expect(HistoryRequestBytes(TDumbarRequest::CareHistory, "C", 300));
  peer.Send(DumbarHistoryEnd{.type = TDumbarReply::CareHistoryEnd, .strAccountID = "C", .nMessageID = 300}.Bytes());
  // The end crosses the socket thread first, so wait for its line rather than for the client thread alone.
  ASSERT_TRUE(m_Log.WaitFor("TKrovanClientProcessor.CareHistoryReceived : nBrokerID =12 Conta=C"));
  Settle(m_Client->ThreadID());
  EXPECT_EQ(m_Manager
                .Take<KrovanTaskHistoryListRec>(
                    TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarCareReturn)
                .size(),
            1u);
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

using AccountLinkingClient = TKrovanFixture;

TEST_F(AccountLinkingClient, AnRSAKeyRequestGoesOutAndItsAnswerEndsIt) {
  auto peer = LogIn();
  PostKrovanRequest(TMessage(WM_API_ROUTING_RSA_REQUEST, TApiKeyRSARequest{.nBroker = 5}));
  const TBytes frame = peer.ExpectId(12);
  ASSERT_EQ(frame.size(), 27u);
  std::int64_t id = 0;
  std::memcpy(&id, frame.data() + 4, sizeof id);
  Settle(m_Client->ThreadID());
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.ApiKeyGenerateRSAKey:"));

  peer.Send(api_key::Answer(api_key::TApiKeyAnswer::GenerateRSAKey,
                            api_key::GenerateRSAKeyAnswer{.nRequestID = id, .strPublicKey = "PUB"}.Body()));
  ASSERT_TRUE(m_Log.WaitFor("TApiKeyProtocolDecoder.RequestDone: "));
}

}  // namespace
}  // namespace velmar::test
