// The assistant: requests as Info frames of type 45, the service's messages of type 46, and what reaches the
// assistant window.
#include "chat/velmar_ai_protocol_decoder.h"
#include "info_fixture.h"
#include "support/info_frames.h"
#include "support/velmar_ai_frames.h"

namespace velmar::test {
namespace {

using namespace info;

// A request as the client sent it, and its fields after the version byte.
struct TRequest {
  std::uint8_t nType;
  // The reader stands at the request id when ExpectRequest returns it, and each read moves it on,
  // so the tests read the id once and keep it in a local.
  sandbox::TFieldReader fields;
  // The whole frame as received, kept beside the reader so that a test can compare it byte for
  // byte with an expected one once it knows the id.
  TBytes frame;
};

// Takes the next frame of the assistant's request id, reads the type and steps over the version. A
// test can't foresee the id the client picks, so it reads it here first and then builds its
// expected frame or its answer around it.
TRequest ExpectRequest(sandbox::TScriptedPeer& peer) {
  auto frame = peer.ExpectId(Id(TInfoToServer::VelmarAIRequest));
  auto in = sandbox::ReadBody(frame);
  const std::uint8_t type = in.U8();
  in.U8();
  return {type, std::move(in), std::move(frame)};
}

// A frame of the inference that Inference() asks, its input cut to what the frame carries.
VelmarAIInferenceRequest InferenceFrame(std::int64_t nRequestID, bool bLast, std::string strInput) {
  // Message 5, session s1, mode 3 and the Tools agent repeat what Inference() fills in by default.
  // A change in one needs the same change in the other, and a request made with another agent
  // doesn't match this frame.
  return {.nRequestID = nRequestID,
          .nMessageID = 5,
          .strSessionID = "s1",
          .bLast = bLast,
          .agent = TVelmarAIAgent::Tools,
          .nMode = 3,
          .strInput = std::move(strInput)};
}

// A packet of the answer to the inference that Inference() asks.
VelmarAIInferencePacket Packet(std::int64_t nRequestID, bool bLast, std::string strOutput) {
  // Leaves the details out. An answer is read by the kind in its details, so a packet built this
  // way relies on an earlier packet of the same request to have set it.
  return {.nRequestID = nRequestID, .nMessageID = 5, .strSessionID = "s1", .bLast = bLast, .strOutput = strOutput};
}

// The same, with the details of an answer of that kind.
VelmarAIInferencePacket Packet(std::int64_t nRequestID, bool bLast, std::string strOutput, TVelmarAIAnswerKind kind,
                               TVelmarAIAgent agent) {
  auto packet = Packet(nRequestID, bLast, std::move(strOutput));
  packet.details = VelmarAIDetails{.kind = kind, .agent = agent};
  return packet;
}

// The head of the answers that name the inference that Inference() asks.
VelmarAIAnswerHead InferenceHead(std::int64_t nRequestID) {
  return {.nRequestID = nRequestID, .nMessageID = 5, .strSessionID = "s1"};
}

// The message and session ids here are the ones that Packet() and InferenceHead() answer with, and
// that a timed-out or refused request hands back to the window. The caller passes the object on to
// the client, which then owns it.
std::unique_ptr<TVelmarAIInferenceRequest> Inference(std::string input,
                                                     TVelmarAIAgentType agent = TVelmarAIAgentType::vatTools) {
  auto request = std::make_unique<TVelmarAIInferenceRequest>();
  request->MessageID = 5;
  request->SessionID = "s1";
  request->Input = std::move(input);
  request->Agent = agent;
  request->Mode = 3;
  return request;
}

// Gives a reference into the message, so the message has to outlive it; that is why the tests keep
// the awaited message in a variable. With one type it is the unique_ptr itself, with more it is a
// tuple, taken apart by a structured binding or std::get.
template <class Response, class... Rest>
auto& Posted(TMessage& message) {
  return message.Get<std::unique_ptr<Response>, Rest...>();
}

class InfoVelmarAI : public TInfoFixture {
 protected:
  // Members of this class are destroyed before those of the base, so without the reset the client
  // would outlive m_Assistant and could still post to a window that is gone.
  ~InfoVelmarAI() override { m_Client.reset(); }

  // Sends an inference request and returns its request id, once its one frame has gone out.
  std::int64_t SendInference(sandbox::TScriptedPeer& peer, TVelmarAIAgentType agent = TVelmarAIAgentType::vatTools) {
    // The id is read from the frame, so what a test sends afterwards answers this very request.
    // Type 0 marks the frame as an inference.
    m_Client->SendVelmarAIInferenceRequest(Inference("question", agent));
    auto sent = ExpectRequest(peer);
    EXPECT_EQ(sent.nType, 0);
    return sent.fields.I64();
  }

  // Lets the client's thread finish what it has at the old time before the clock moves. In the
  // other order, a packet or request still waiting would be dated after the jump, and the
  // deadlines that the tests reckon with would shift.
  void WaitIdleThenAdvance(std::chrono::nanoseconds duration) {
    Settle(m_Client->ThreadID());
    m_Clock.Advance(duration);
  }

  // Receives what the client posts to the assistant window's handle.
  TStandIn m_Assistant{g_AssistantWindowHandle};
};

// A frame carries at most 2560 units of input, so 5121 splits into 2560, 2560 and 1. The three
// frames share one request id, and the one-unit remainder is the one that carries the last flag.
TEST_F(InfoVelmarAI, AnInputOf5121UnitsGoesAsThreeFramesOfOneRequestWithOnlyTheLastFlagged) {
  auto peer = LogIn();
  m_Client->SendVelmarAIInferenceRequest(Inference(std::string(5121, 'a')));
  auto first = ExpectRequest(peer);
  const std::int64_t id = first.fields.I64();
  EXPECT_EQ(first.frame, InferenceFrame(id, false, std::string(2560, 'a')).Bytes());
  EXPECT_EQ(ExpectRequest(peer).frame, InferenceFrame(id, false, std::string(2560, 'a')).Bytes());
  EXPECT_EQ(ExpectRequest(peer).frame, InferenceFrame(id, true, "a").Bytes());
  // Progress counts the units sent so far, not those of the frame: 2560, then 5120, then 5121. The
  // last line is awaited first, since the earlier two must be in the log by the time it appears.
  ASSERT_TRUE(m_Log.WaitFor("SendInferenceRequest: Progress=(5121/5121) Last=True RequestID="));
  EXPECT_TRUE(m_Log.Contains("SendInferenceRequest: Progress=(2560/5121) Last=False RequestID="));
  EXPECT_TRUE(m_Log.Contains("SendInferenceRequest: Progress=(5120/5121) Last=False RequestID="));
}

// The limit counts UTF-16 units, in which the emoji takes two. After 2559 letters it would end at
// unit 2561, one past the limit, so the first frame closes one unit short and the pair opens the
// next.
TEST_F(InfoVelmarAI, AChunkEndsBeforeASurrogatePairThatWouldNotFitWhole) {
  auto peer = LogIn();
  m_Client->SendVelmarAIInferenceRequest(Inference(std::string(2559, 'a') + "\xF0\x9F\x98\x80" + "b"));
  auto first = ExpectRequest(peer);
  const std::int64_t id = first.fields.I64();
  EXPECT_EQ(first.frame, InferenceFrame(id, false, std::string(2559, 'a')).Bytes());
  // The literal is split because b is a hex digit: written together, it would be read as part of
  // the escape before it.
  EXPECT_EQ(ExpectRequest(peer).frame, InferenceFrame(id, true,
                                                      "\xF0\x9F\x98\x80"
                                                      "b")
                                           .Bytes());
  // The total is 2559 letters, 2 units for the pair and 1 for the b, which makes 2562, although
  // the input is 2564 bytes long in UTF-8.
  ASSERT_TRUE(m_Log.WaitFor("Progress=(2562/2562) Last=True"));
  EXPECT_TRUE(m_Log.Contains("Progress=(2559/2562) Last=False"));
}

// A timeout is posted as an ordinary inference response with status 254, filled from the request
// since the service gave nothing. The request is then forgotten, yet an answer that comes later
// still reaches the window, marked as late.
TEST_F(InfoVelmarAI, AnAnswerThatMissesItsTwentySecondsIsATimeoutAndTheLateOneCarriesItsFlag) {
  auto peer = LogIn();
  const std::int64_t id = SendInference(peer, TVelmarAIAgentType::vatStrix);
  // One second past the limit of twenty, so the check doesn't hang on the exact edge.
  WaitIdleThenAdvance(std::chrono::seconds(21));
  auto timedOut = m_Assistant.Await(WM_VELMAR_AI_INFERENCE_RESPONSE);
  {
    auto& [response, status] = Posted<TVelmarAIInferenceResponse, std::uint8_t>(timedOut);
    EXPECT_EQ(status, 254);
    EXPECT_TRUE(response->Timeout);
    EXPECT_EQ(response->MessageID, 5);
    EXPECT_EQ(response->SessionID, "s1");
    // The agent is the one the request asked for, which is why this test sends Strix and not the
    // default Tools.
    EXPECT_EQ(response->AgentType, TVelmarAIAgentType::vatStrix);
  }
  peer.Send(Packet(id, true, "late", TVelmarAIAnswerKind::FAQ, TVelmarAIAgent::Question).Bytes());
  auto late = m_Assistant.Await(WM_VELMAR_AI_INFERENCE_RESPONSE);
  auto& [response, status] = Posted<TVelmarAIInferenceResponse, std::uint8_t>(late);
  // Status 0 says that an answer did come, while Timeout stays true, so the window can tell a late
  // answer from one in time. Both have to be looked at.
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(response->Timeout);
  EXPECT_EQ(response->Output, "late");
  EXPECT_EQ(response->ResponseType, TVelmarAIResponseType::vrtFAQ);
  // The timeout already took the request off the pending ones, so finishing it a second time finds
  // nothing and is only logged.
  EXPECT_TRUE(m_Log.WaitFor(fmt::format("TVelmarAIProtocolDecoder.RequestDone RequestID={} not found", id)));
}

// A packet sets the deadline to ten seconds after its own arrival. Here it comes at 15 s, so the
// deadline moves from 20 s to 25 s: the request is alive at 21 s and has timed out at 26 s. Ten
// seconds added to the old deadline would give 30 s, and the last wait would then see no timeout.
TEST_F(InfoVelmarAI, EachPacketGivesTheAnswerTenSecondsMore) {
  auto peer = LogIn();
  const std::int64_t id = SendInference(peer);
  WaitIdleThenAdvance(std::chrono::seconds(15));
  peer.Send(Packet(id, false, "part", TVelmarAIAnswerKind::FAQ, TVelmarAIAgent::Tools).Bytes());
  ExpectSilence(peer);
  WaitIdleThenAdvance(std::chrono::seconds(6));  // 21 s after sending, 6 after the packet
  Settle(m_Client->ThreadID());
  // A request leaves a RequestDone line when it ends, by timeout or otherwise, so a count of zero
  // means that it is still pending.
  EXPECT_EQ(m_Log.Count(fmt::format("RequestDone RequestID={}", id)), 0);
  WaitIdleThenAdvance(std::chrono::seconds(5));
  auto timedOut = m_Assistant.Await(WM_VELMAR_AI_INFERENCE_RESPONSE);
  EXPECT_EQ((std::get<1>(Posted<TVelmarAIInferenceResponse, std::uint8_t>(timedOut))), 254);
}

// The window gets one response, after the last packet, with the texts joined in order of arrival
// as ABC. The code items travel in a list of their own, which may break off inside an item and go
// on in the next packet.
TEST_F(InfoVelmarAI, PacketsJoinTheirTextsAndCodeItemsAndReadByTheKindThatAnEarlierPacketSet) {
  auto peer = LogIn();
  const std::int64_t id = SendInference(peer);
  auto first = Packet(id, false, "A", TVelmarAIAnswerKind::Strix, TVelmarAIAgent::Strix);
  first.codeItems = {.lstItems = {{0, "intro", 3}, {1, "BEGIN"}}};
  peer.Send(first.Bytes());
  // No details here, nor in the last packet: their items are read as Strix code because the first
  // packet said so.
  auto second = Packet(id, false, "B");
  // The continue flag joins the first item of this packet to the last one so far, so BEGIN and END
  // become one item although their indexes are 1 and 2.
  second.codeItems = {.bContinues = true, .lstItems = {{2, " END"}}};
  peer.Send(second.Bytes());
  auto last = Packet(id, true, "C");
  // Without the flag the item stands alone, even though its index starts again at 0. The four
  // items received thus end up as three.
  last.codeItems = {.lstItems = {{0, "bye"}}};
  peer.Send(last.Bytes());
  auto posted = m_Assistant.Await(WM_VELMAR_AI_INFERENCE_RESPONSE);
  auto& [response, status] = Posted<TVelmarAIInferenceResponse, std::uint8_t>(posted);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(response->Timeout);
  EXPECT_EQ(response->Output, "ABC");
  EXPECT_EQ(response->AgentType, TVelmarAIAgentType::vatStrix);
  ASSERT_EQ(response->Strix.size(), 3u);
  EXPECT_EQ(response->Strix[0]->RawText(), "intro");
  EXPECT_EQ(response->Strix[1]->ItemType(), 2);
  EXPECT_EQ(response->Strix[1]->RawText(), "BEGIN END");
  EXPECT_EQ(response->Strix[2]->RawText(), "bye");
  EXPECT_EQ(response->Strix[2]->SessionID(), "s1");
  EXPECT_TRUE(m_Log.WaitFor("TVelmarAIProtocolDecoder.ProcessInferenceReponse: Last=True | MessageID=5"));
}

// Entries give their own size, which lets a reader step over trailing bytes it doesn't know. Both
// levels are tried here: four extra bytes in a parameter and two in the action around it.
TEST_F(InfoVelmarAI, ActionsAreReadWithTheirParametersAndWhatANewerServerAddsIsSkipped) {
  auto peer = LogIn();
  const std::int64_t id = SendInference(peer);
  const VelmarAIAction buy{.nName = 12,
                           .nType = 5,
                           .value = VelmarAIInt64Value(100),
                           .lstParams = {{.nName = 1, .value = VelmarAITextValue("PETR4"), .nNewerBytes = 4}},
                           .lstConfirms = {{.nName = 63, .value = VelmarAIDoubleValue(31.5)}},
                           .nNewerBytes = 2};
  const VelmarAIAction connect{.nName = 0, .nType = VelmarAIAction::c_nConnect, .strText = "go"};
  auto answer = Packet(id, true, "done");
  answer.details = VelmarAIDetails{.kind = TVelmarAIAnswerKind::Action, .lstStrippedInput = {"buy petr4"}};
  // The order matters: the second action reads correctly only if the extra bytes of the first were
  // skipped exactly.
  answer.actions = {buy, connect};
  peer.Send(answer.Bytes());
  auto posted = m_Assistant.Await(WM_VELMAR_AI_INFERENCE_RESPONSE);
  auto& response = std::get<0>(Posted<TVelmarAIInferenceResponse, std::uint8_t>(posted));
  EXPECT_EQ(response->StrippedInput, (std::vector<std::string>{"buy petr4"}));
  ASSERT_EQ(response->Actions.size(), 2u);
  const auto& first = *response->Actions[0];
  EXPECT_EQ(first.ActionName, 12);
  EXPECT_EQ(first.nValue, 100);
  ASSERT_EQ(first.arParams.size(), 1u);
  EXPECT_EQ(first.arParams[0].pnName, 1);
  EXPECT_EQ(first.arParams[0].Value.strValue, "PETR4");
  ASSERT_EQ(first.arConfirm.size(), 1u);
  EXPECT_EQ(first.arConfirm[0].Value.dValue, 31.5);
  const auto& second = *response->Actions[1];
  EXPECT_EQ(second.strActionText, "go");
  // An action that came without a value shows -1, not 0, so a missing value can be told from a
  // real zero.
  EXPECT_EQ(second.nValue, -1);
}

// An action that gives itself a size of nothing would have the reader take the same bytes for every action of the
// count: the answer is refused, and its request stays pending.
TEST_F(InfoVelmarAI, AnActionShorterThanWhatItHoldsRefusesItsAnswer) {
  auto peer = LogIn();
  const std::int64_t id = SendInference(peer);
  const VelmarAIAction lying{.nName = 12, .nType = 5, .value = VelmarAIInt64Value(100), .nLyingSize = 0};
  auto answer = Packet(id, true, "done");
  answer.details = VelmarAIDetails{.kind = TVelmarAIAnswerKind::Action, .lstStrippedInput = {"buy petr4"}};
  answer.actions = {lying, lying, lying};
  peer.Send(answer.Bytes());
  // Gives the answer time to be handled; the zero count below would otherwise hold simply because
  // nothing had been read yet.
  ExpectSilence(peer);
  EXPECT_TRUE(m_Log.Contains("An entry longer than the size it gives")) << m_Log.Text();
  // The packet carried the last flag, so had it been accepted the request would have ended here.
  EXPECT_EQ(m_Log.Count(fmt::format("RequestDone RequestID={}", id)), 0);
}

// The version is checked before the contents count for anything. An answer one version too low has
// no effect on its request, even with its last flag set, and the window later hears of a timeout
// instead.
TEST_F(InfoVelmarAI, AnInferenceAnswerBelowItsVersionIsIgnoredAndTheRequestStaysPending) {
  auto peer = LogIn();
  const std::int64_t id = SendInference(peer);
  auto old = Packet(id, true, "old", TVelmarAIAnswerKind::FAQ, TVelmarAIAgent::Tools);
  old.nVersion = VelmarAIInferencePacket::c_nVersion - 1;
  peer.Send(old.Bytes());
  ExpectSilence(peer);
  // Shows that the message did arrive and was recognised as an inference, so the missing
  // RequestDone comes from the version and not from a lost frame.
  EXPECT_TRUE(m_Log.Contains("TVelmarAIProtocolDecoder.ProcessMessage: ProtocolType=Inference"));
  EXPECT_EQ(m_Log.Count(fmt::format("RequestDone RequestID={}", id)), 0);
  WaitIdleThenAdvance(std::chrono::seconds(21));
  auto timedOut = m_Assistant.Await(WM_VELMAR_AI_INFERENCE_RESPONSE);
  EXPECT_EQ((std::get<1>(Posted<TVelmarAIInferenceResponse, std::uint8_t>(timedOut))), 254);
}

// The state of the service is separate from that of the socket: the socket stays up here, and only
// the service's state stops the requests. A refused request is answered at once with status 1 and
// never waits for a timeout.
TEST_F(InfoVelmarAI, WhileTheServiceIsDownTheWindowLearnsThatInferenceAndFeedbackCannotGo) {
  auto peer = LogIn();
  // Logging in already reports the service as connected. That message is taken first, so the next
  // one awaited is the one caused by the disconnect.
  EXPECT_TRUE(m_Assistant.Await(WM_VELMAR_AI_CONNECTION_STATE).Get<bool>());
  peer.Send(ServiceState(TInfoService::VelmarAI, TInfoServiceState::Disconnected));
  EXPECT_FALSE(m_Assistant.Await(WM_VELMAR_AI_CONNECTION_STATE).Get<bool>());
  m_Client->SendVelmarAIInferenceRequest(Inference("q"));
  auto refused = m_Assistant.Await(WM_VELMAR_AI_INFERENCE_RESPONSE);
  auto& [response, status] = Posted<TVelmarAIInferenceResponse, std::uint8_t>(refused);
  EXPECT_EQ(status, 1);
  // A refused inference still gets a response object with the ids of the request, so the window
  // can find the question it belongs to.
  EXPECT_EQ(response->MessageID, 5);
  EXPECT_EQ(response->SessionID, "s1");
  m_Client->SendVelmarAIFeedbackRequest(std::make_unique<TVelmarAIFeedbackRequest>());
  auto feedback = m_Assistant.Await(WM_VELMAR_AI_FEEDBACK_RESPONSE);
  auto& [none, code] = Posted<TVlemarAIFeedbackResponse, std::uint8_t>(feedback);
  // A refused feedback has no object at all, only the code, so whoever handles this message has to
  // test the pointer before using it.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(m_Log.Contains("TVelmarAIProtocolDecoder.SetConnectionState: ConnectionState=ServiceDisconnected"));
  EXPECT_TRUE(
      m_Log.Contains("TVelmarAIProtocolDecoder.SendInferenceRequest: CanSend=False | SocketConnected: True | "
                     "ConnectionState: ServiceDisconnected"));
  EXPECT_TRUE(m_Log.Contains("TVelmarAIProtocolDecoder.SendFeedbackRequest: CanSend=False"));

  peer.Send(ServiceState(TInfoService::VelmarAI, TInfoServiceState::Connected));
  EXPECT_TRUE(m_Assistant.Await(WM_VELMAR_AI_CONNECTION_STATE).Get<bool>());
  // Passes only if the frame really goes out, which shows that the refusal ends with the new state
  // and needs no new login.
  SendInference(peer);
}

// Both rounds set a feedback message, yet only the message kind puts it in the frame; the positive
// kind drops it.
TEST_F(InfoVelmarAI, FeedbackCarriesItsMessageOnlyForTheMessageKindAndCountsUnitsOfTheRatedText) {
  auto peer = LogIn();
  for (const auto type : {TVelmarAIFeedbackType::vftPositive, TVelmarAIFeedbackType::vftMessage}) {
    auto request = std::make_unique<TVelmarAIFeedbackRequest>();
    request->MessageID = 8;
    request->SessionID = "s1";
    request->FeedbackType = type;
    request->Inference = "a\xF0\x9F\x98\x80\xC3\xA9";  // a, a pair beyond the basic plane, e acute
    request->FeedbackMessage = "why";
    m_Client->SendVelmarAIFeedbackRequest(std::move(request));
    auto sent = ExpectRequest(peer);
    const bool bMessage = type == TVelmarAIFeedbackType::vftMessage;
    EXPECT_EQ(sent.frame,
              (VelmarAIFeedbackRequest{.nRequestID = sent.fields.I64(),
                                       .nMessageID = 8,
                                       .strSessionID = "s1",
                                       .nFeedbackType = bMessage ? std::uint8_t{2} : std::uint8_t{1},
                                       .strInference = "a??\xE9",
                                       .strMessage = bMessage ? std::optional<std::string>("why") : std::nullopt}
                   .Bytes()));
  }
}

TEST_F(InfoVelmarAI, TheAgentLimitRequestIsSevenBytesAndItsAnswerListsEachAgent) {
  auto peer = LogIn();
  m_Client->SendVelmarAIAgentLimitRequest(std::make_unique<TVlemarAIAgentLimitRequest>());
  // 2D is type 45, and 07 00, low byte first, is 7, the length of the whole frame with its header.
  peer.Expect(sandbox::FromHex("02 2D 07 00 06 01 03"));
  peer.Send(
      VelmarAIAgentLimitAnswer{.lstLimits = {{TVelmarAIAgent::Question, 50, 7, 1}, {TVelmarAIAgent::Strix, 10, 10}}}
          .Bytes());
  auto posted = m_Assistant.Await(WM_VELMAR_AI_AGENT_LIMIT_RESPONSE);
  auto& response = Posted<TVlemarAIAgentLimitResponse>(posted);
  ASSERT_EQ(response->AgentLimit.size(), 2u);
  EXPECT_EQ(response->AgentLimit.at(TVelmarAIAgentType::vatQuestion).nMaxLimit, 50);
  EXPECT_EQ(response->AgentLimit.at(TVelmarAIAgentType::vatQuestion).nCurrentUse, 7);
  EXPECT_TRUE(m_Log.Contains("ProcessAgentLimitResponse: Agent=Strix CurrentUse=10 MaxLimit=10"));
}

// The timeouts of a new session's answer are kept per agent. A later notice that an agent has
// taken a request gives that request the agent's timeout in place of the usual twenty seconds.
TEST_F(InfoVelmarAI, ANewSessionTeachesEachAgentsTimeoutWhichTheAgentNoticeThenGivesTheRequest) {
  auto peer = LogIn();
  auto session = std::make_unique<TVlemarAINewSessionRequest>();
  session->SessionID = "s1";
  session->AgentType = {TVelmarAIAgentType::vatStrix, TVelmarAIAgentType::vatChart};
  m_Client->SendVelmarAINewSessionRequest(std::move(session));
  auto sent = ExpectRequest(peer);
  const std::int64_t sessionID = sent.fields.I64();
  EXPECT_EQ(sent.frame, (VelmarAINewSessionRequest{.nRequestID = sessionID,
                                                   .strSessionID = "s1",
                                                   .lstAgents = {TVelmarAIAgent::Strix, TVelmarAIAgent::Chart}}
                             .Bytes()));
  // Two agents were asked for and only Strix gets a timeout; the answer needn't name them all.
  peer.Send(VelmarAINewSessionAnswer{
      .nRequestID = sessionID, .strSessionID = "s1", .lstTimeouts = {{TVelmarAIAgent::Strix, 40}}}
                .Bytes());
  auto created = m_Assistant.Await(WM_VELMAR_AI_NEW_SESSION_RESPONSE);
  EXPECT_EQ(Posted<TVlemarAINewSessionResponse>(created)->AgentTimeout.at(TVelmarAIAgentType::vatStrix), 40);

  // Sent for Tools, so the 40 seconds can come only from the notice that names Strix.
  const std::int64_t id = SendInference(peer);
  peer.Send(VelmarAIAgentInfo(InferenceHead(id), TVelmarAIAgent::Strix));
  auto notice = m_Assistant.Await(WM_VELMAR_AI_AGENT_TYPE_RESPONSE);
  EXPECT_EQ(Posted<TVlemarAIAgentTypeResponse>(notice)->AgentType, TVelmarAIAgentType::vatStrix);
  EXPECT_TRUE(
      m_Log.Contains("ProcessAgentTypeResponse: MessageID=5 | SessionID=s1 | Type=AgentInfo AgentType=Strix "
                     "Timeout=40"));
  // At 30 s the usual limit has passed and the request is still pending; at 41 s the limit of 40
  // has passed too, and the timeout is posted.
  WaitIdleThenAdvance(std::chrono::seconds(30));
  Settle(m_Client->ThreadID());
  EXPECT_EQ(m_Log.Count(fmt::format("RequestDone RequestID={}", id)), 0);
  WaitIdleThenAdvance(std::chrono::seconds(11));
  auto timedOut = m_Assistant.Await(WM_VELMAR_AI_INFERENCE_RESPONSE);
  EXPECT_EQ((std::get<1>(Posted<TVelmarAIInferenceResponse, std::uint8_t>(timedOut))), 254);
}

// An error is posted as a message of its own, not as an inference response, and also closes the
// request, so no timeout follows for it.
TEST_F(InfoVelmarAI, AnInfoErrorEndsItsRequest) {
  auto peer = LogIn();
  const std::int64_t id = SendInference(peer);
  peer.Send(VelmarAIInfoError(InferenceHead(id), 4, "busy"));
  auto posted = m_Assistant.Await(WM_VELMAR_AI_ERROR_RESPONSE);
  auto& error = Posted<TVlemarAIInfoErrorResponse>(posted);
  EXPECT_EQ(error->ErrorType, 4);
  EXPECT_EQ(error->Error, "busy");
  EXPECT_TRUE(m_Log.WaitFor(fmt::format("TVelmarAIProtocolDecoder.RequestDone RequestID={} | ", id)));
}

// The service's answer comes with a response object, unlike a refusal by the client itself, which
// posts a null one. The answer has to name the id read from the frame.
TEST_F(InfoVelmarAI, AFeedbackAnswerGoesWithItsStatusAsReceived) {
  auto peer = LogIn();
  m_Client->SendVelmarAIFeedbackRequest(std::make_unique<TVelmarAIFeedbackRequest>());
  const std::int64_t id = ExpectRequest(peer).fields.I64();
  peer.Send(VelmarAIFeedbackAnswer({.nVersion = 4, .nRequestID = id, .nMessageID = -1}, 1));
  auto posted = m_Assistant.Await(WM_VELMAR_AI_FEEDBACK_RESPONSE);
  auto& [response, status] = Posted<TVlemarAIFeedbackResponse, std::uint8_t>(posted);
  EXPECT_EQ(status, 255);
  EXPECT_EQ(response->FeedbackType, TVelmarAIFeedbackType::vftPositive);
}

// History.

// A message as the server sends it, with a context to which a newer server added two bytes.
TFields HistoryMessage(std::int32_t nAuthorID, bool first, std::uint8_t version) {
  // Fields hold values other than zero or empty, so one that was not read shows up as a default.
  // 46'000.5 has an exact binary form and can be compared with plain equality.
  const TVelmarAIHistoryMessage message{.HistoricID = 11,
                                        .AuthorID = nAuthorID,
                                        .MessageFirst = first,
                                        .MessageLast = true,
                                        .SentDate = 46'000.5,
                                        .MessageType = 2,
                                        .RequestAgent = 5,
                                        .Reaction = 1,
                                        .InputOutputText = "text",
                                        .arLinks = {{"url", "t", "d", "src"}},
                                        .arContexts = {{3, "ctx", "lnk"}},
                                        .SelectedContextID = 7,
                                        .arStrixItems = {{1, "code"}},
                                        .StrixContinue = true,
                                        .SelectedStrixID = 9,
                                        .Pending = true,
                                        .Error = true};
  return VelmarAIHistoryAnswerMessage(message, version, 2);
}

// The same message is read under both versions: version 1 gives no links, version 2 gives one. The
// fields after the links must come out the same in both, which fails if the reader looks for links
// that aren't there.
TEST_F(InfoVelmarAI, SessionsAnswersReadLinksFromVersionTwoAndTheHeaderFieldsOnlyOfAFirstPacket) {
  auto peer = LogIn();
  for (const std::uint8_t version : {1, 2}) {
    peer.Send(VelmarAISessionsAnswer{
        .nVersion = version,
        .strSessionID = "s1",
        .lstMessages = {HistoryMessage(c_nVelmarAIAssistant, true, version), HistoryMessage(40, false, version)}}
                  .Bytes());
    auto posted = m_Assistant.Await(WM_VELMAR_AI_GET_SESSIONS_RESPONSE);
    auto& response = Posted<TVelmarAIGetSessionsResponse>(posted);
    EXPECT_EQ(response->SessionID, "s1");
    EXPECT_TRUE(response->Last);
    ASSERT_EQ(response->Messages.size(), 2u);
    const auto& answer = response->Messages[0];
    EXPECT_EQ(answer.SentDate, 46'000.5);
    EXPECT_EQ(answer.RequestAgent, 5);
    EXPECT_EQ(answer.Reaction, 1);
    EXPECT_EQ(answer.arLinks.size(), version > 1 ? 1u : 0u);
    ASSERT_EQ(answer.arContexts.size(), 1u);
    EXPECT_EQ(answer.arContexts[0].ContextLink, "lnk");
    EXPECT_EQ(answer.SelectedContextID, 7);
    EXPECT_TRUE(answer.StrixContinue);
    EXPECT_EQ(answer.arStrixItems.at(0).StrixText, "code");
    EXPECT_EQ(answer.SelectedStrixID, 9);
    EXPECT_TRUE(answer.Pending);
    EXPECT_TRUE(answer.Error);
    // Built from the same values as the first message but as a later packet, so the date, the
    // selection and the pending flag stay at their defaults while the text is still read.
    const auto& question = response->Messages[1];
    EXPECT_EQ(question.SentDate, 0);
    EXPECT_EQ(question.SelectedContextID, 0);
    EXPECT_FALSE(question.Pending);
    EXPECT_EQ(question.InputOutputText, "text");
  }
}

// A context that gives itself a size of nothing would have the reader take the same bytes for every context of the
// count: the answer is refused.
TEST_F(InfoVelmarAI, AHistoryEntryShorterThanWhatItHoldsRefusesItsAnswer) {
  auto peer = LogIn();
  TFields message;
  message.I32(1).I32(40).U8(0).U8(1).Text16("text").U16(0);  // a later packet of a message, without links
  message.U16(3).U16(0).U8(1).Text16("ctx").Text16("lnk");   // three contexts, one written, its size 0
  peer.Send(VelmarAISessionsAnswer{.strSessionID = "s1", .lstMessages = {message}}.Bytes());
  // Waits for the refusal itself, so that the check for a missing OK line below looks at a log in
  // which the answer has been dealt with.
  ASSERT_TRUE(m_Log.WaitFor("An entry longer than the size it gives"));
  ExpectSilence(peer);
  EXPECT_EQ(m_Log.Count("ProcessGetSessionsResponse OK"), 0) << m_Log.Text();
}

// The raw bytes are logged before the answer is parsed, so even one refused for its version leaves
// a dump. The dump stops at 256 bytes: of 300, the other 44 are only counted.
TEST_F(InfoVelmarAI, HistoryAnswersAreLoggedRawAndAVersionZeroOrACutOneIsDropped) {
  auto peer = LogIn();
  peer.Send(VelmarAIAnswer(TVelmarAIMessage::GetSessions, TFields().U8(0).Zeros(299)));  // version 0
  ASSERT_TRUE(m_Log.WaitFor("ProcessGetSessionsResponse: version inválida=0"));
  const auto lines = m_Log.Lines();
  const auto raw = std::ranges::find_if(lines, [](const std::string& line) {
    return line.find("ProcessGetSessionsResponse RAW (len=300): 00 ") != std::string::npos;
  });
  ASSERT_NE(raw, lines.end());
  EXPECT_NE(raw->find("00 ... (44 more bytes)"), std::string::npos);
  std::size_t values = 0;
  // Each byte is written as two digits and a space, hence the step of three. The last value before
  // the dots is counted too.
  for (std::size_t at = raw->find("00 "); at != std::string::npos; at = raw->find("00 ", at + 3)) ++values;
  EXPECT_EQ(values, 256u);

  // One message counted, and the answer cut after its id.
  peer.Send(VelmarAIAnswer(TVelmarAIMessage::GetSessions, TFields().U8(2).Text8("s1").U8(1).U8(1).I32(1).I32(11)));
  ASSERT_TRUE(m_Log.WaitFor("ProcessGetSessionsResponse parse failed: "));
  // An answer without news still reaches the window, as a response with no sessions, and shows
  // that the decoder goes on after the two it dropped.
  peer.Send(VelmarAISummaryAnswer{.answer = TVelmarAIHistoryAnswer::NoUpdate}.Bytes());
  auto summary = m_Assistant.Await(WM_VELMAR_AI_SUMMARY_RESPONSE);
  EXPECT_TRUE(Posted<TVelmarAISummaryResponse>(summary)->Summaries.empty());
  EXPECT_EQ(m_Assistant.Messages().size(), 0u);  // the cut answer posted nothing before it

  peer.Send(VelmarAIDeleteSessionAnswer("s1", 1));
  auto deleted = m_Assistant.Await(WM_VELMAR_AI_DELETE_SESSION_RESPONSE);
  EXPECT_EQ(Posted<TVelmarAIDeleteHistoricSessionResponse>(deleted)->DeleteResult,
            THistoricSessionDeleteResult::hsdrFail);
}

TEST_F(InfoVelmarAI, ASummaryAnswerReadsItsSessionsWithTheirMessages) {
  auto peer = LogIn();
  // The message of session a ends with a context that has two unknown bytes. Session b gets its
  // right name only if the reader steps over them and stops where the message ends.
  peer.Send(VelmarAISummaryAnswer{.bLast = false,
                                  .lstSessions = {{"a", true, {HistoryMessage(40, true, 2)}}, {"b", false, {}}}}
                .Bytes());
  auto posted = m_Assistant.Await(WM_VELMAR_AI_SUMMARY_RESPONSE);
  auto& response = Posted<TVelmarAISummaryResponse>(posted);
  ASSERT_EQ(response->Summaries.size(), 2u);
  EXPECT_EQ(response->Summaries[0].Messages.size(), 1u);
  EXPECT_EQ(response->Summaries[1].SessionID, "b");
  EXPECT_TRUE(m_Log.Contains("ProcessSummaryResponse: Session=a MessageCount=1"));
}

// These requests are sent and forgotten. They never join the pending ones, so a missing answer
// gives no timeout and the window isn't told.
TEST_F(InfoVelmarAI, TheChecksumRequestsAndTheDeleteGoWithTheirBodiesAndAreNotKept) {
  auto peer = LogIn();
  auto summary = std::make_unique<TVelmarAISummaryRequest>();
  // The top bit is set, so a checksum handled as a signed 32-bit number on the way would show.
  summary->Checksum = 0xA1B2C3D4;
  m_Client->SendVelmarAISummaryRequest(std::move(summary));
  peer.Expect(VelmarAISummaryRequest(0xA1B2C3D4));
  auto sessions = std::make_unique<TVelmarAIGetSessionsRequest>();
  sessions->SessionID = "s9";
  sessions->Checksum = 3;
  m_Client->SendVelmarAIGetSessionsRequest(std::move(sessions));
  peer.Expect(VelmarAIGetSessionsRequest("s9", 3));
  auto remove = std::make_unique<TVelmarAIDeleteHistoricSessionRequest>();
  remove->SessionID = "s9";
  m_Client->SendVelmarAIDeleteHistoricSessionRequest(std::move(remove));
  peer.Expect(VelmarAIDeleteSessionRequest("s9"));
  ASSERT_TRUE(m_Log.WaitFor("SendDeleteHistoricSessionRequest: RequestID="));
  EXPECT_TRUE(m_Log.Contains("| Sent=True SessionID=s9 Bytes=10"));
  // 25 s is beyond the usual twenty, so a request that had been kept would have ended and left its
  // RequestDone line by now.
  WaitIdleThenAdvance(std::chrono::seconds(25));
  ExpectSilence(peer);
  EXPECT_FALSE(m_Log.Contains("TVelmarAIProtocolDecoder.RequestDone"));
}

// One request type serves several purposes, and its status, with the first flag for a new message,
// decides which fields go into the frame.
TEST_F(InfoVelmarAI, TheOutputCallbackWritesWhatItsStatusCallsFor) {
  auto peer = LogIn();
  struct TCase {
    THistoricOutputCallbackStatus status;
    bool first;
  };
  const std::vector<TCase> cases = {
      {THistoricOutputCallbackStatus::hocsNewMessage, true},
      {THistoricOutputCallbackStatus::hocsMessageUpdate, true},
      {THistoricOutputCallbackStatus::hocsNewMessage, false},
      {THistoricOutputCallbackStatus::hocsSelectionUpdate, true},
      {THistoricOutputCallbackStatus::hocsDelete, true},
  };
  for (const auto& item : cases) {
    // Every field is filled in every round. A field that the status doesn't call for would
    // lengthen the frame and fail the comparison.
    auto request = std::make_unique<TVelmarAIHistoricOutputCallbackRequest>();
    request->MessageID = 3;
    request->SessionID = "s";
    request->Status = item.status;
    request->First = item.first;
    request->InputHistoricID = 70;
    request->TemporaryMessage = true;
    request->AgentType = TVelmarAIAgentType::vatChart;
    request->MessageType = 9;
    request->Output = "out";
    request->Contexts = {{1, "c", "l"}};
    request->SelectedIDType = TVelmarAISelectedType::pstStrix;
    request->SelectedID = 44;
    m_Client->SendVelmarAIHistoricOutputCallbackRequest(std::move(request));
    peer.Expect(VelmarAIOutputCallback{.nMessageID = 3,
                                       .strSessionID = "s",
                                       .status = item.status,
                                       .bFirst = item.first,
                                       .nInputHistoricID = 70,
                                       .bTemporaryMessage = true,
                                       .agent = TVelmarAIAgent::Chart,
                                       .nMessageType = 9,
                                       .strOutput = "out",
                                       .lstContexts = {{1, "c", "l"}},
                                       .nSelectedType = 1,
                                       .nSelectedID = 44}
                    .Bytes());
  }
}

// One message object serves both the upload and the expected frame, so the test compares how it is
// written and not its values.
TEST_F(InfoVelmarAI, ALocalSessionGoesInItsSentFormAndAnUploadBeyondAWidthIsNotBuilt) {
  auto peer = LogIn();
  TVelmarAIHistoryMessage answer;
  answer.HistoricID = 2;
  answer.AuthorID = -2;
  answer.MessageFirst = true;
  answer.MessageLast = true;
  answer.SentDate = 46'000;
  answer.MessageType = 1;
  answer.RequestAgent = 5;
  answer.ResponseType = 3;
  answer.Reaction = 1;
  answer.InputHistoricID = 1;
  answer.InputOutputText = "x";
  answer.arLinks = {{"u", "t", "d", "s"}};
  answer.SelectedContextID = 4;
  answer.arStrixItems = {{1, "c"}};
  answer.SelectedStrixID = 6;
  answer.Pending = true;
  auto session = std::make_unique<TVelmarAISendLocalSessionRequest>();
  session->SessionID = "s";
  session->Last = true;
  // Copies the message into the list, so answer is still whole when the expected frame is built
  // from it.
  session->Messages = {answer};
  m_Client->SendVelmarAISendLocalSessionRequest(std::move(session));
  peer.Expect(VelmarAILocalSession{.strSessionID = "s", .lstMessages = {answer}}.Bytes());

  auto summary = std::make_unique<TVelmarAISendLocalSummaryRequest>();
  // 256 messages are one more than a single byte can count. The upload is given up as a whole: no
  // cut or wrapped count goes out, and the peer sees nothing.
  summary->Summaries.push_back({"s", true, std::vector<TVelmarAIHistoryMessage>(256)});
  m_Client->SendVelmarAISendLocalSummaryRequest(std::move(summary));
  ExpectSilence(peer);
}

}  // namespace
}  // namespace velmar::test
