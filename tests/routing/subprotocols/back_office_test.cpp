/*
 * Checks both directions of the back office protocol: the bytes that the request builders produce,
 * and the results that decoded replies leave with the routing manager. The request tests call the
 * builders directly and compare with separately written frames. The BackOffice tests use a client
 * fixture: calls of the routing feed must reach a logged-in peer as bytes, and messages given to
 * Receive must turn up in m_Manager, posted or queued, under the right operation. Replies of
 * several packets are gathered until the last one, custody per account, so packet order matters
 * there. The closing test feeds in truncated replies.
 */
#include "model/routing/account_records.h"
#include "model/routing/order_records.h"
#include "platform/compression.h"
#include "routing/subprotocols/back_office_requests.h"
#include "sub_protocol_fixture.h"
#include "support/back_office_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

using namespace krovan;

// Runs one builder on a zeroed buffer of the maximum request size and keeps just the bytes it
// reports as written. The builder runs before the vector is constructed, because constructor
// arguments are evaluated first. A builder that returns 0 gives an empty vector.
TBytes Built(auto encode, const auto& request) {
  std::array<std::uint8_t, c_nMaxRequestSize> buffer{};
  return TBytes(buffer.begin(), buffer.begin() + encode(TFrameBuffer(buffer), request));
}

using TRequests = TBackOfficeRequests;

// Each case sets a builder's output against a frame struct that spells out the same request. Two
// cases show conversions: "Conceição" is UTF-8 in the record but goes out with one byte per
// character, ç as E7 and ã as E3, and a buying leverage of 2.9 is sent both as the whole number 2,
// cut off rather than rounded, and as the full 2.9.
TEST(BackOfficeRequests, MatchTheirHandWrittenBytes) {
  const std::string account = "ABC";
  struct TCase {
    const char* name;
    TBytes actual;
    TBytes expected;
  };
  // The first case has a broker id too large for its 16-bit field: 70000 & 0xFFFF = 70000 - 65536
  // = 4464 is what goes out. Further on, the account data request reuses the earnings frame with
  // another type, since the two have the same layout. The two position requests are wrapped by
  // BackOfficePositionRequest, which takes the message id 4 before the broker id 3.
  const TCase cases[] = {
      {"brokerage volumes",
       Built(TRequests::BuildCorretagemRequestPacket,
             KrovanCorretagemRequestRec{.nBrokerID = 70000, .nMessageID = 9, .dtStartDate = 1.5, .dtEndDate = 2.5}),
       CorretagemRequest{.nBrokerID = 70000 & 0xFFFF, .nMessageID = 9, .dtStartDate = 1.5, .dtEndDate = 2.5}.Bytes()},
      {"broker information",
       Built(TRequests::BuildBrokerInfoRequestPacket, TKrovanBrokerInfoRequestRec{.nBrokerID = 3, .nMessageID = 4}),
       BrokerInfoRequest{.nBrokerID = 3, .nMessageID = 4}.Bytes()},
      {"note days",
       Built(TRequests::BuildNotasListRequestPacket,
             KrovanNotasListRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = account}),
       NotasListRequest{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "ABC"}.Bytes()},
      {"statement",
       Built(TRequests::BuildExtratoCCRequestPacket, KrovanNotasRequestRec{.nVersion = 2,
                                                                           .nBrokerID = 3,
                                                                           .nMessageID = 4,
                                                                           .strAccountID = account,
                                                                           .nBolsa = 'B',
                                                                           .dtDate = 10,
                                                                           .nExtratoType = TExtratoType::etLiquidacao,
                                                                           .dtDataFinal = 20}),
       ExtratoCCRequest{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "ABC", .dtDate = 10, .dtDataFinal = 20}
           .Bytes()},
      {"balance",
       Built(TRequests::BuildBalanceRequestPacket,
             KrovanBalanceRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "Conceição"}),
       BalanceRequest{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "Concei\xE7\xE3o"}.Bytes()},
      {"earnings",
       Built(TRequests::BuildProventosRequestPacket,
             KrovanProventosRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = account}),
       ProventosRequest{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "ABC"}.Bytes()},
      {"account data",
       Built(TRequests::BuildBackOfficeAccountRequestPacket,
             KrovanBackOfficeAccountRec{.nBrokerID = 3, .strAccountID = account, .nMessageID = 4}),
       ProventosRequest{
           .type = TBackOfficeRequest::BackOfficeAccount, .nBrokerID = 3, .nMessageID = 4, .strAccountID = "ABC"}
           .Bytes()},
      {"liquidity confirmation",
       Built(TRequests::BuildConfirmRLPPacket,
             ConfirmationRec{
                 .nBrokerID = 3, .strAccount = account, .strResultID = "R7", .bConfirm = true, .nMessageID = 4}),
       ConfirmRLPRequest{.nBrokerID = 3, .nMessageID = 4, .strAccount = "ABC"}.Bytes()},
      {"custody subscription",
       Built(
           TRequests::BuildNewSubscribePosition,
           KrovanBackOfficeNewPositionRec{.nBrokerID = 3, .nMessageID = 4, .bSubscribe = true, .strAccount = account}),
       NewSubscribePositionRequest{.nBrokerID = 3, .nMessageID = 4, .strAccount = "ABC"}.Bytes()},
      {"leverage, no exchange",
       Built(TRequests::BuildLeverageChangeRequest, TLeverageChangeRequest{.AssetID = {.strTicker = "BTCUSDT"},
                                                                           .nBrokerID = 3,
                                                                           .strAccountID = account,
                                                                           .nRequestID = 77,
                                                                           .mtMargin = TMarginType::mtCross,
                                                                           .pmPosition = TPositionMode::pmHedge,
                                                                           .dLeverBuy = 2.9,
                                                                           .dLeverSell = 1.25}),
       LeverageChangeRequest{.nBrokerID = 3,
                             .nRequestID = 77,
                             .strAccountID = "ABC",
                             .nLeverBuyWhole = 2,
                             .dLeverBuy = 2.9,
                             .dLeverSell = 1.25}
           .Bytes()},
      {"transfer",
       Built(TRequests::BuildAccounTransferRequest, TAccountTransfer{.nBrokerID = 3,
                                                                     .strAccountID = account,
                                                                     .SourceExchange = 'B',
                                                                     .DestExchange = 'F',
                                                                     .strTicker = "PETR4",
                                                                     .nQtd = 300,
                                                                     .nMessageID = 4}),
       AccountTransferRequest{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "ABC", .nQtd = 300}.Bytes()},
      {"outside statement, request id -1",
       Built(TRequests::BuildTarnisExtratoRequest, KrovanExtratoRequest{.nMessageID = 5,
                                                                        .nRequestID = -1,
                                                                        .nBrokerID = 3,
                                                                        .strAccount = account,
                                                                        .dtStartDate = 1,
                                                                        .dtFinalDate = 2}),
       TarnisExtratoRequest{.nBrokerID = 3, .nRequestID = -1, .strAccount = "ABC", .dtStartDate = 1, .dtFinalDate = 2}
           .Bytes()},
      {"position mode",
       Built(TRequests::BuildPositionModeChange, TPositionModeRequest{.nBrokerID = 3,
                                                                      .strAccountID = account,
                                                                      .nMessageID = 4,
                                                                      .strTicker = "WIN",
                                                                      .nBolsa = 'F',
                                                                      .pmPositionMode = TPositionMode::pmHedge}),
       BackOfficePositionRequest(
           PositionModeChangeRequest{
               .strAccountID = "ABC", .strTicker = "WIN", .nBolsa = 'F', .pmPositionMode = Ord(TPositionMode::pmHedge)},
           4, 3)},
      {"position configuration",
       Built(TRequests::BuildAccountConfigRequest,
             TPositionModeRequest{
                 .nBrokerID = 3, .strAccountID = account, .nMessageID = 4, .strTicker = "WIN", .nBolsa = 'F'}),
       BackOfficePositionRequest(AccountConfigRequest{.strAccountID = "ABC", .strTicker = "WIN", .nBolsa = 'F'}, 4, 3)},
      {"notes of a day",
       Built(
           TRequests::BuildNotasRequestPacket,
           KrovanNotasRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = account, .nBolsa = 'B', .dtDate = 7}),
       NotasRequest{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "ABC", .dtDate = 7}.Bytes()},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed name
  // tells which one failed.
  for (const TCase& test : cases) EXPECT_EQ(test.actual, test.expected) << test.name;
  // These sizes pick their cases by index, so the brokerage volumes and the broker information
  // must stay the first two entries of the table.
  EXPECT_EQ(cases[0].actual.size(), 40U);
  EXPECT_EQ(cases[1].actual.size(), 32U);
}

// Two ways of treating a text that is too long for a one-byte length. In the balance request 300
// becomes 300 - 256 = 44, and just 44 characters follow, so the frame stays consistent with its
// length byte. The position requests raise EEncodeOverflow instead.
TEST(BackOfficeRequests, ALongTextGoesWithItsLengthModulo256ButNotInPositionRequests) {
  const std::string account(300, 'x');
  const TBytes balance = Built(TRequests::BuildBalanceRequestPacket,
                               KrovanBalanceRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = account});
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces, which the preprocessor does not treat as grouping.
  EXPECT_EQ(balance, (BalanceRequest{.nBrokerID = 3, .nMessageID = 4, .strAccountID = std::string(44, 'x')}.Bytes()));

  const TPositionModeRequest mode{.nBrokerID = 3, .strAccountID = account, .strTicker = "WIN"};
  // A braced list can be looped over like this only because both builders have the same signature,
  // and so the same pointer type.
  for (auto encode : {TRequests::BuildPositionModeChange, TRequests::BuildAccountConfigRequest}) {
    try {
      Built(encode, mode);
      // Reached only when the builder returns normally. Without this line a missing exception
      // would let the test pass.
      ADD_FAILURE() << "no error";
    } catch (const EEncodeOverflow& error) {
      // Compares the characters of the two C strings; EXPECT_EQ would compare their addresses.
      EXPECT_STREQ(error.what(), "Encode AnsiString Overflow");
    }
  }
}

TEST(BackOfficeRequests, ACustodySubscriptionIsLoggedWithItsBrokerAccountAndId) {
  // The capture has to exist before the builders run, since their log lines are what the test
  // reads. The packets themselves are discarded.
  TLogCapture log;
  for (const bool bSubscribe : {true, false})
    Built(
        TRequests::BuildNewSubscribePosition,
        KrovanBackOfficeNewPositionRec{.nBrokerID = 3, .nMessageID = 4, .bSubscribe = bSubscribe, .strAccount = "A1"});
  EXPECT_TRUE(log.Contains(
      "TBackOfficeProtocolDecoder.BuildNewSubscribePosition : CorretoraID=3 | Account=A1 | Subscribe=True | MsgID=4"));
  EXPECT_TRUE(log.Contains(
      "TBackOfficeProtocolDecoder.BuildNewSubscribePosition : CorretoraID=3 | Account=A1 | Subscribe=False | MsgID=4"));
}

// A buffer that is too short is reported through the returned size, 0, and not through an
// exception. The 30 bytes here are fewer than even the 32 of the broker information request, which
// carries no text.
TEST(BackOfficeRequests, ARequestThatDoesNotFitItsBufferIsNotBuilt) {
  std::array<std::uint8_t, 30> buffer{};
  const KrovanNotasListRequestRec request{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "ABCDEFGH"};
  EXPECT_EQ(TRequests::BuildNotasListRequestPacket(TFrameBuffer(buffer), request), 0U);
}

// Receive takes either a complete message, as Custody and BackOfficeState build them, or an inner
// type with its body.
class BackOffice : public TSubProtocolFixture<7> {};

// Follows calls of the routing feed down to the bytes at the peer. The expected frames name
// neither broker nor account, so the frame defaults have to agree with c_nBroker and "A" as passed
// to the calls.
TEST_F(BackOffice, SendsTheRoutingFeedsRequestsToTheBackOffice) {
  // The login comes first because the requests travel over the session that it opens.
  auto peer = LogIn();
  RoteamentoRequestCorretagem(c_nBroker, 9, 1.5, 2.5);
  peer.Expect(CorretagemRequest{.nMessageID = 9, .dtStartDate = 1.5, .dtEndDate = 2.5}.Bytes());
  RoteamentoBackOfficeAccountRequest(c_nBroker, "A", 10);
  peer.Expect(ProventosRequest{.type = TBackOfficeRequest::BackOfficeAccount, .nMessageID = 10}.Bytes());
  RoteamentoBackOfficeSubscribePosition(c_nBroker, 11, "A");
  peer.Expect(NewSubscribePositionRequest{.nMessageID = 11}.Bytes());
  // A real account's position mode belongs to the back office, a simulator account's to the routing server.
  RoteamentoChangePositionMode(c_nBroker, "A", false, 12, "WIN", 'F', TPositionMode::pmHedge);
  // The same inner request serves both accounts: it is expected wrapped in a back office message
  // for the real one, and bare, through RequestBytes, for the simulator.
  const PositionModeChangeRequest hedge{
      .strTicker = "WIN", .nBolsa = 'F', .pmPositionMode = Ord(TPositionMode::pmHedge)};
  peer.Expect(BackOfficePositionRequest(hedge, 12));
  RoteamentoChangePositionMode(c_nBroker, "A", true, 13, "WIN", 'F', TPositionMode::pmHedge);
  peer.Expect(RequestBytes(hedge, 13));
}

// A burst of account requests goes out 200 a turn, the next turn 50 ms later.
TEST_F(BackOffice, SendsAccountRequestsTwoHundredATurn) {
  auto peer = LogIn();
  // Queued from the client's own thread, so that no turn starts before all are in.
  RunOn(m_Client->ThreadID(), [&] {
    // Numbering the requests from 1 to 250 lets the checks below prove the order as well as the
    // number sent in each turn.
    for (int n = 1; n <= 250; ++n) RoteamentoBackOfficeAccountRequest(c_nBroker, "A", n);
  });
  for (int n = 1; n <= 200; ++n)
    peer.Expect(ProventosRequest{.type = TBackOfficeRequest::BackOfficeAccount, .nMessageID = n}.Bytes());
  // The other 50 requests must still be queued. The clock is moved by hand, so nothing more is due
  // until the test advances it.
  ExpectSilence(peer);
  // One millisecond short of the pause nothing may go out; the next step completes the 50 ms.
  // Testing both sides pins the length of the pause exactly.
  m_Clock.Advance(49ms);
  ExpectSilence(peer);
  m_Clock.Advance(1ms);
  for (int n = 201; n <= 250; ++n)
    peer.Expect(ProventosRequest{.type = TBackOfficeRequest::BackOfficeAccount, .nMessageID = n}.Bytes());
  // Shows that the second turn emptied the queue and that no request was sent twice.
  ExpectSilence(peer);
}

// Sets just the two fields that tell lines apart in the checks; the others keep the defaults of
// AccountPosition.
AccountPosition PositionLine(std::string_view ticker, std::int64_t nQtd) {
  return {.strTicker = std::string(ticker), .nQtd = nQtd};
}

// Builds a whole message, not merely a body, so the result goes to the one-argument Receive. The
// time of the last change is set one day after dtCheck, which makes the two times distinguishable:
// dtCheck 3 gives 3 and 4.
TBytes Custody(std::string_view account, bool bLast, std::vector<AccountPosition> lines, double dtCheck) {
  return BackOfficeMessage(TBackOffice::PositionList, PositionList{.strAccount = std::string(account),
                                                                   .bLast = bLast,
                                                                   .lstPosition = std::move(lines),
                                                                   .dtLastCheck = dtCheck,
                                                                   .dtLastChange = dtCheck + 1}
                                                          .Body());
}

// Custody is gathered separately for each account, so packets of A and B may alternate. A ends up
// with 100 from its first packet and 200 and 300 from its last, while B keeps its 7 although its
// last packet is empty.
TEST_F(BackOffice, GivesEachAccountItsCustodyOnTheLastPacket) {
  Receive(Custody("A", false, {PositionLine("PETR4", 100)}, 1));
  Receive(Custody("B", false, {PositionLine("VALE3", 7)}, 2));
  // Nothing may be handed over yet, since neither account has had its last packet.
  EXPECT_TRUE(
      m_Manager.Take<KrovanAccountPositionReturnRec>(TRecordingRoutingManager::TOperation::SafeAddAccountPositionList)
          .empty());
  Receive(Custody("A", true, {PositionLine("ITUB4", 200), PositionLine("BBAS3", 300)}, 3));
  Receive(Custody("B", true, {}, 4));

  const auto lists =
      m_Manager.Take<KrovanAccountPositionReturnRec>(TRecordingRoutingManager::TOperation::SafeAddAccountPositionList);
  // The results come in the order in which the accounts were completed, A before B, and the index
  // checks below rely on that.
  ASSERT_EQ(lists.size(), 2U);
  EXPECT_EQ(lists[0].strAccountID, "A");
  EXPECT_EQ(lists[0].nBrokerID, c_nBroker);
  // The times are those of the last packet: 3 and 4, not the 1 and 2 that A's first packet
  // carried.
  EXPECT_EQ(lists[0].dtLastCheck, 3);
  EXPECT_EQ(lists[0].dtLastChange, 4);
  EXPECT_THAT(lists[0].lstPosition,
              ElementsAre(Field(&KrovanAccountPositionRec::nQtd, 100), Field(&KrovanAccountPositionRec::nQtd, 200),
                          Field(&KrovanAccountPositionRec::nQtd, 300)));
  EXPECT_EQ(lists[0].lstPosition[0].nCodCarteira, 5);
  EXPECT_EQ(lists[0].lstPosition[0].strDescCarteira, "Livre");
  EXPECT_EQ(lists[1].strAccountID, "B");
  EXPECT_THAT(lists[1].lstPosition, ElementsAre(Field(&KrovanAccountPositionRec::nQtd, 7)));
}

// Custody gathered before a lost connection must not be mixed with what arrives afterwards. The
// line of 100 goes with the connection, and the packet received next, flagged last, gives a list
// with the 7 alone.
TEST_F(BackOffice, ADisconnectionDiscardsTheCustodyReceived) {
  auto peer = LogIn();
  Receive(Custody("A", false, {PositionLine("PETR4", 100)}, 1));
  peer.Close();
  // The peer's closing is noticed on the client's side some time later. Waiting for this log line
  // makes sure of that before the next packet; otherwise it could still join the old lines.
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  Receive(Custody("A", true, {PositionLine("VALE3", 7)}, 2));
  const auto lists =
      m_Manager.Take<KrovanAccountPositionReturnRec>(TRecordingRoutingManager::TOperation::SafeAddAccountPositionList);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_THAT(lists[0].lstPosition, ElementsAre(Field(&KrovanAccountPositionRec::nQtd, 7)));
}

// A packet is added whole or not at all. The one in the middle names VALE3 and then ends inside
// the line, so that line is dropped, while the 100 gathered for the same account before it
// survives.
TEST_F(BackOffice, APacketThatRunsPastItsFrameAddsNothing) {
  Receive(Custody("A", false, {PositionLine("PETR4", 100)}, 1));
  // A custody line cut off after 20 of its quantity bytes.
  Receive(Code(TBackOffice::PositionList), TFields().Text8("A").U8(0).Text16("VALE3").U8('B').I64(7).Zeros(20));
  // An empty last packet releases the list without adding to it, so what the test finds must come
  // from the two earlier packets.
  Receive(Custody("A", true, {}, 2));
  const auto lists =
      m_Manager.Take<KrovanAccountPositionReturnRec>(TRecordingRoutingManager::TOperation::SafeAddAccountPositionList);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_THAT(lists[0].lstPosition, ElementsAre(Field(&KrovanAccountPositionRec::nQtd, 100)));
}

// Version 1 of the state message is understood and posted. Version 0 is treated as a protocol
// error: the client closes the connection and posts nothing.
TEST_F(BackOffice, ReportsTheServiceStateUnlessItsVersionIsUnknown) {
  auto peer = LogIn();
  Receive(BackOfficeState(TServiceState::BrokerConnected, 1));
  // With two types given, TakePosted returns tuples: the broker id first, then the state
  // translated from the service's TServiceState into the client's own enumeration.
  const auto states = m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_BACKOFFICE_CONNECTION_STATE);
  ASSERT_EQ(states.size(), 1U);
  EXPECT_EQ(std::get<0>(states[0]), c_nBroker);
  EXPECT_EQ(std::get<1>(states[0]), TBrokerConnectionState::hcsBrokerConnected);

  // Sent over the connection and not through Receive, because the effect to be seen is the client
  // hanging up on this peer.
  peer.Send(BackOfficeState(TServiceState::BrokerConnected, 0));
  peer.ExpectClosed();
  // The state posted earlier was taken out by the first TakePosted, so an empty list here means
  // that the second message posted nothing. The inner parentheses protect the comma between the
  // template arguments from the macro.
  EXPECT_TRUE((m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_BACKOFFICE_CONNECTION_STATE).empty()));
}

// Messages are counted by their inner type, so a type without a decoder shows up in the report
// too.
TEST_F(BackOffice, TheAliveReportCountsBackOfficeMessagesByInnerType) {
  auto peer = LogIn();
  // Bodies of zeros: the histogram counts what arrives, decoded or not.
  Receive(Code(TBackOffice::NotasBovespaResult), TFields().Zeros(10));
  Receive(Code(TBackOffice::NotasBovespaResult), TFields().Zeros(10));
  // Enough time has to pass for the periodic alive report to be written, and the log text is read
  // after that.
  Pass(peer, 130s);
  const std::string report = m_Log.Text();
  EXPECT_THAT(report, testing::HasSubstr("ProcessBackOfficeMessage Histogram:"));
  // The pattern tolerates the padding of the report's columns. Two messages give 36 bytes, 18
  // each: the 10 zeros of the body and 8 bytes around them. The blank after 36 keeps a longer
  // number such as 360 from matching.
  EXPECT_THAT(report, testing::ContainsRegex("MsgBackOfficeNotasBovespaResult +: Total=.*\\(2 +\\).*Bytes=36 "));
}

// Covers a type that has a name but no decoder, and a number that stands for no type. Both have to
// be passed over without a result.
TEST_F(BackOffice, AnInnerTypeWithoutDecoderChangesNothing) {
  // A named type that has no decoder: what its body holds is read by nothing.
  Receive(Code(TBackOffice::NotasBovespaResult), TFields().Text8("A").U8(1).Zeros(40));
  Receive(99, TFields().Zeros(3));  // an inner type that no message has
  // Discard returns how many results the manager held, so 0 shows that neither message produced
  // one of any kind.
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// Takes the value as a double because the messages carry it that way; the rounding under test
// happens in the decoder.
TreasuryTitle Title(std::string_view name, double dValue) { return {.strName = std::string(name), .dValue = dValue}; }

// The two messages are posted under different window messages, so they can both be received first
// and then be taken one kind at a time. The broker id in each result comes from the connection, as
// neither body is given one.
TEST_F(BackOffice, DeliversRequestResultsAndLiquidityQuestions) {
  Receive(Code(TBackOffice::ErrorMessageResult),
          ErrorMessageResultBody({.ResultCode = TMessageResultCode{3}, .strMessage = "bad", .nMessageID = 55}));
  Receive(
      Code(TBackOffice::RLPConfirmationRequest),
      RLPConfirmationRequestBody(
          {.strAccount = "A", .strResultID = "R7", .strMessage = "Accept?", .strAccept = "Yes", .strReject = "No"}));

  const auto results = m_Manager.TakePosted<KrovanBackOfficeMsgResultRec>(WM_KROVAN_BACKOFFICE_MESSAGE_RESULT);
  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(results[0].nBrokerID, c_nBroker);
  EXPECT_EQ(results[0].nMessageID, 55);
  EXPECT_EQ(results[0].ResultCode, TMessageResultCode{3});
  EXPECT_EQ(results[0].strMessage, "bad");
  // The reply names no account, so the field stays empty and the message id 55 is what ties the
  // result to its request.
  EXPECT_EQ(results[0].strAccountID, "");
  EXPECT_TRUE(m_Log.Contains(
      "TBackOfficeProtocolDecoder.ProcessBackOfficeErrorMessageResult : BrokerID=12 MessageID=55 ResultCode="));
  EXPECT_TRUE(m_Log.Contains(" Message=bad"));

  const auto questions = m_Manager.TakePosted<ConfirmationRec>(WM_BACKOFFICE_RLP_CONFIRMATION);
  ASSERT_EQ(questions.size(), 1U);
  EXPECT_EQ(questions[0].nBrokerID, c_nBroker);
  EXPECT_EQ(questions[0].strAccount, "A");
  EXPECT_EQ(questions[0].strResultID, "R7");
  EXPECT_EQ(questions[0].strMessage, "Accept?");
  EXPECT_EQ(questions[0].strAccept, "Yes");
  EXPECT_EQ(questions[0].strReject, "No");
  // The same record type later carries the user's answer back through BuildConfirmRLPPacket. In a
  // question the answer is still open: bConfirm is false and the message id is 0.
  EXPECT_FALSE(questions[0].bConfirm);
  EXPECT_EQ(questions[0].nMessageID, 0);
}

// Collects the leverages of account A over two packets. The first holds one entry made entirely of
// defaults, PETR4 on exchange 'B' with a leverage of 3, and the second, flagged last by default,
// adds VALE3.
TEST_F(BackOffice, GathersLeveragesUntilTheLastPacket) {
  // The inner pair of braces is one default entry, not an empty list; the two entries found at the
  // end depend on it.
  Receive(Code(TBackOffice::AccountLeverageResult), AccountLeverage{.bLast = false, .entries = {{}}}.Body());
  EXPECT_TRUE(
      m_Manager.Take<BackOfficeAccountLeverage>(TRecordingRoutingManager::TOperation::SafeAddBackOfficeAccountLeverages)
          .empty());
  Receive(
      Code(TBackOffice::AccountLeverageResult),
      AccountLeverage{.entries = {{.strTicker = "VALE3", .nLeverage = 5, .mtMargin = TMarginType::mtIsolated}}}.Body());
  const auto lists = m_Manager.Take<BackOfficeAccountLeverage>(
      TRecordingRoutingManager::TOperation::SafeAddBackOfficeAccountLeverages);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(lists[0].nBrokerID, c_nBroker);
  EXPECT_EQ(lists[0].strAccountID, "A");
  ASSERT_EQ(lists[0].lstLeverage.size(), 2U);
  const TLeverageAsset& first = lists[0].lstLeverage[0];
  EXPECT_EQ(first.AssetID.strTicker, "PETR4");
  EXPECT_EQ(first.AssetID.nBolsa, 'B');
  // The leverage travels as a whole number and is handed over as a floating-point one, so 3 is
  // expected as 3.0 and 5 as 5.0.
  EXPECT_EQ(first.LeverageInfo.dLeverage, 3.0);
  EXPECT_EQ(first.LeverageInfo.mtMargin, TMarginType{1});
  EXPECT_EQ(first.LeverageInfo.nHedgeID, 0);
  EXPECT_EQ(lists[0].lstLeverage[1].AssetID.strTicker, "VALE3");
  EXPECT_EQ(lists[0].lstLeverage[1].LeverageInfo.dLeverage, 5.0);
}

// Sends the same exposure in both versions of the message. The fields common to both must agree,
// while the utilization type and the opening limit exist from version 2 on.
TEST_F(BackOffice, ReadsTheUtilizationOfAnExposureFromVersionTwo) {
  // All fields have values other than zero, so a field that is not read shows up as a difference.
  // nBrokerID is left out because the receiving side fills it in.
  const TAccountExposure sent{.strAccountID = "A",
                              .nBolsa = 'B',
                              .nLimit = 1000,
                              .nExposure = 400,
                              .sUtilization = 0.4,
                              .LevelType = 2,
                              .strCurrency = "BRL",
                              .dtQuerry = 45'000.5,
                              .UtilizationType = 3,
                              .nMaxOpeningLimit = 900};
  // Version 1 goes first, which makes exposures[0] the old layout and exposures[1] the new one in
  // the checks after the loop.
  for (const std::int32_t nVersion : {1, 2})
    Receive(Code(TBackOffice::AccountExposureResult), AccountExposureBody(nVersion, sent));
  const auto exposures =
      m_Manager.Take<TAccountExposure>(TRecordingRoutingManager::TOperation::SafeAddBackOfficeAccountExposure);
  ASSERT_EQ(exposures.size(), 2U);
  for (const TAccountExposure& exposure : exposures) {
    EXPECT_EQ(exposure.nBrokerID, c_nBroker);
    EXPECT_EQ(exposure.strAccountID, "A");
    EXPECT_EQ(exposure.nLimit, 1000);
    EXPECT_EQ(exposure.nExposure, 400);
    // 0.4 has no exact binary form, so this equality holds only if the value stays a double all
    // the way.
    EXPECT_EQ(exposure.sUtilization, 0.4);
    EXPECT_EQ(exposure.LevelType, 2);
    EXPECT_EQ(exposure.strCurrency, "BRL");
    EXPECT_EQ(exposure.nBolsa, 'B');
    EXPECT_EQ(exposure.dtQuerry, 45'000.5);
  }
  // A version 1 message leaves both fields at 0, although the record it was built from says 3 and
  // 900.
  EXPECT_EQ(exposures[0].UtilizationType, 0);
  EXPECT_EQ(exposures[0].nMaxOpeningLimit, 0);
  EXPECT_EQ(exposures[1].UtilizationType, 3);
  EXPECT_EQ(exposures[1].nMaxOpeningLimit, 900);
}

// The two replies go to separate operations of the manager, so each list must hold exactly one
// record. Neither body names the broker; it is added on receipt.
TEST_F(BackOffice, DeliversPositionModesAndConfigurations) {
  Receive(Code(TBackOffice::PositionModeResult), PositionModeResultBody({.strAccountID = "A",
                                                                         .nMessageID = 77,
                                                                         .strTicker = "WIN",
                                                                         .nBolsa = 'F',
                                                                         .strMessage = "msg",
                                                                         .pmPositionMode = TPositionMode::pmHedge}));
  Receive(Code(TBackOffice::AccountConfigResult),
          AccountConfigResultBody({.strAccountID = "A",
                                   .strTicker = "WIN",
                                   .pmPositionMode = TPositionMode::pmOneWay,
                                   .mtMargin = TMarginType::mtCross,
                                   .dLeverBuy = 2.5,
                                   .dLeverSell = 3.5,
                                   .nRequestID = 78,
                                   .nBolsa = 'F',
                                   .strMessage = "ok",
                                   .mtMarginAllowed = TMarginType::mtCross,
                                   .pmPositionAllowed = TPositionMode::pmHedge}));
  // The id, the ticker and the message differ from those of the configuration reply, except for
  // the ticker WIN, so results mixed up between the two replies would be noticed.
  const auto modes = m_Manager.Take<TPositionModeRequest>(TRecordingRoutingManager::TOperation::SafeAddPositionMode);
  ASSERT_EQ(modes.size(), 1U);
  EXPECT_EQ(modes[0].nBrokerID, c_nBroker);
  EXPECT_EQ(modes[0].strAccountID, "A");
  EXPECT_EQ(modes[0].nMessageID, 77);
  EXPECT_EQ(modes[0].strMessage, "msg");
  EXPECT_EQ(modes[0].nBolsa, 'F');
  EXPECT_EQ(modes[0].strTicker, "WIN");
  EXPECT_EQ(modes[0].pmPositionMode, TPositionMode::pmHedge);
  // The exchange goes into the log as its number.
  EXPECT_TRUE(m_Log.Contains(
      "TBackOfficeProtocolDecoder.ProcessPositionModeChange : BrokerID=12 MessageID=77 Account=A Ticker=WIN_70 "
      "Position="));

  const auto configs =
      m_Manager.Take<TPositionAccoutConfig>(TRecordingRoutingManager::TOperation::SafeAddAccountConfig);
  ASSERT_EQ(configs.size(), 1U);
  EXPECT_EQ(configs[0].nBrokerID, c_nBroker);
  EXPECT_EQ(configs[0].nRequestID, 78);
  EXPECT_EQ(configs[0].strMessage, "ok");
  EXPECT_EQ(configs[0].strTicker, "WIN");
  // The allowed margin and position are separate from the current ones: the account may use
  // pmHedge while its present mode is another.
  EXPECT_EQ(configs[0].mtMarginAllowed, TMarginType::mtCross);
  EXPECT_EQ(configs[0].pmPositionAllowed, TPositionMode::pmHedge);
  EXPECT_EQ(configs[0].pmPositionMode, TPositionMode{0});
  EXPECT_EQ(configs[0].mtMargin, TMarginType::mtCross);
  EXPECT_EQ(configs[0].dLeverBuy, 2.5);
  EXPECT_EQ(configs[0].dLeverSell, 3.5);
  // The configuration's nRequestID, 78, is logged under the label MessageID, which matters when
  // searching the log for a request.
  EXPECT_TRUE(m_Log.Contains(
      "TBackOfficeProtocolDecoder.ProcessAccountConfig : BrokerID=12 Account=A MessageID=78 Ticker=WIN_70 Position="));
  EXPECT_TRUE(m_Log.Contains(" LeverBuy=2.5 LeverSell=3.5 MarginAllow="));
}

// Treasury values are kept as whole units of a ten-thousandth. The titles of both packets end up
// in one list, handed over with the second packet.
TEST_F(BackOffice, RoundsTreasuryValuesToFourDecimals) {
  Receive(Code(TBackOffice::TitulosTesouro), TitulosTesouro{.bLast = false, .titles = {Title("LTN", 1.5)}}.Body());
  Receive(Code(TBackOffice::TitulosTesouro),
          TitulosTesouro{.titles = {Title("NTN-B", 0.00004), Title("LFT", 0.00006)}}.Body());
  const auto lists =
      m_Manager.Take<TesouroAccountListRec>(TRecordingRoutingManager::TOperation::SafeAddTesouroUserTitles);
  ASSERT_EQ(lists.size(), 1U);
  ASSERT_EQ(lists[0].lstData.size(), 3U);
  EXPECT_EQ(lists[0].lstData[0].strName, "LTN");
  // 1.5 × 10,000 = 15,000 units.
  EXPECT_EQ(lists[0].lstData[0].curValue.nUnits, 15000);
  // 0.00004 is 0.4 of a unit and goes down to 0, while 0.00006 is 0.6 of a unit and goes up to 1.
  // Cutting off the decimals would give 0 for both.
  EXPECT_EQ(lists[0].lstData[1].curValue.nUnits, 0);
  EXPECT_EQ(lists[0].lstData[2].curValue.nUnits, 1);
  EXPECT_EQ(lists[0].lstData[2].sQntBlocked, 7);
}

// Gives each phone number and area code a value of its own, so that fields read in the wrong order
// are noticed. The encoded length depends on the account text: a one-letter account is what makes
// the 56 bytes that a later test asserts.
BackOfficeAccountDesc AccountData(std::string_view account) {
  return {.strAccountID = std::string(account),
          .strCPF_CNPJ = "123",
          .bPessoaFisica = true,
          .strEmail = "a@b.c",
          .nDDDTel = 11,
          .nTelefone = 5555,
          .nDDDCel1 = 21,
          .nCelular1 = 6666,
          .nDDDCel2 = 31,
          .nCelular2 = 7777,
          .nPerfilID = 2,
          .nRoutingInstruction = 3,
          .strCodeAssessor = "adv"};
}

// Each record of the batch becomes its own result at once. The batch is not flagged last, so the
// decoder must not hold records back until a final packet.
TEST_F(BackOffice, HandsOverEveryRecordOfACompressedBatch) {
  AccountInfoHistory batch{
      .nCount = 3, .accounts = {AccountData("A"), AccountData("B"), AccountData("C")}, .bLast = false};
  // The size before compression is announced in the message, so it can be filled in only after the
  // records are in place.
  batch.nInflatedSize = static_cast<std::int32_t>(batch.Records().Size());
  Receive(Code(TBackOffice::AccountInfoHistory), batch.Body());
  const auto accounts =
      m_Manager.Take<BackOfficeAccountDesc>(TRecordingRoutingManager::TOperation::SafeAddBackofficeAccountDescription);
  EXPECT_THAT(accounts, ElementsAre(Field(&BackOfficeAccountDesc::strAccountID, "A"),
                                    Field(&BackOfficeAccountDesc::strAccountID, "B"),
                                    Field(&BackOfficeAccountDesc::strAccountID, "C")));
  // Checks the last record, whose fields are right only if the two before it were read at their
  // exact length. at() throws when there are fewer than three, where [] would read past the end.
  EXPECT_EQ(accounts.at(2).nCelular2, 7777);
  EXPECT_EQ(accounts.at(2).strCodeAssessor, "adv");
}

// Each record takes 4 + 56 bytes, so 68 fit into the 4,096 bytes that a batch may inflate to.
TEST_F(BackOffice, ABatchLongerThanItsBufferGivesTheRecordsThatFit) {
  // The expected 68 depends on this size, so the test stops here if the record's layout changes.
  // With 60 bytes for each record, 68 take 4,080 bytes, and the 16 left over cannot hold another.
  ASSERT_EQ(AccountInfoBody(AccountData("A")).Size(), 56U);
  // Announces 100 inflated bytes while the records take 100 × 60 = 6,000. Since 68 records come
  // out and not just one, the announced size is not what limits the output.
  const AccountInfoHistory batch{
      .nInflatedSize = 100, .nCount = 100, .accounts = std::vector<BackOfficeAccountDesc>(100, AccountData("A"))};
  Receive(Code(TBackOffice::AccountInfoHistory), batch.Body());
  EXPECT_EQ(
      m_Manager.Take<BackOfficeAccountDesc>(TRecordingRoutingManager::TOperation::SafeAddBackofficeAccountDescription)
          .size(),
      68U);
  // The batch is not given up silently: the decoder logs it as well as delivering the records that
  // fitted.
  EXPECT_TRUE(m_Log.Contains("TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfoHistory : "));
}

// A successful reply gives its entry as sent, and a failed one still gives a list, with a single
// entry marked as empty. The request id thus always comes back, and whoever waits for request 301
// learns that it has ended.
TEST_F(BackOffice, AnOutsideStatementWithoutEntriesGivesOneEmptyEntry) {
  Receive(Code(TBackOffice::TarnisExtrato), TarnisExtrato{.nRequestID = 300, .entries = {{}}}.Body());
  Receive(Code(TBackOffice::TarnisExtrato),
          TarnisExtrato{.nRequestID = 301, .nResultCode = 3, .strError = "falhou", .entries = {{}}}.Body());
  const auto lists =
      m_Manager.Take<TTarnisExtratoList>(TRecordingRoutingManager::TOperation::SafeAddBackOfficeTarnisExtrato);
  ASSERT_EQ(lists.size(), 2U);
  ASSERT_EQ(lists[0].size(), 1U);
  // Tells a real entry from the placeholder below; the transfer type, the quantity 50 and the
  // ticker are the defaults of the frame's entry.
  EXPECT_FALSE(lists[0][0].bIsEmpty);
  EXPECT_EQ(lists[0][0].nRequestID, 300);
  EXPECT_EQ(lists[0][0].TransferType, KrovanTarnisTransferType::ttpWithdraw);
  EXPECT_EQ(lists[0][0].nQtd, 50);
  EXPECT_EQ(lists[0][0].strTicker, "BTC");
  ASSERT_EQ(lists[1].size(), 1U);
  // A list of size 1 does not by itself mean that there is data, so a reader must look at bIsEmpty
  // before using the other fields.
  EXPECT_TRUE(lists[1][0].bIsEmpty);
  EXPECT_EQ(lists[1][0].nRequestID, 301);
}

// The end of this message is optional, and the three bodies grow step by step: without flags, with
// flags, and with flags, logo address and the fixed-income flag. A part that is not sent must read
// as false or empty.
TEST_F(BackOffice, ReadsTheOptionalFlagsOfTheBackOfficeInfo) {
  Receive(Code(TBackOffice::Info), BackOfficeInfo{}.Body());
  Receive(
      Code(TBackOffice::Info),
      BackOfficeInfo{.flags = BackOfficeInfo::TFlags{.bHasExtratoCC = true, .bHasProventos = true, .bTestBroker = true}}
          .Body());
  Receive(Code(TBackOffice::Info),
          BackOfficeInfo{.flags = BackOfficeInfo::TFlags{}, .strLogoURL = "u.p", .bHasRendaFixa = true}.Body());
  const auto descs = m_Manager.TakePosted<std::int32_t, BackOfficeDesc>(WM_KROVAN_BACKOFFICE_DESC);
  ASSERT_EQ(descs.size(), 3U);
  // The fields before the optional part are filled even in the shortest message, while the flags
  // that it lacks are false.
  const BackOfficeDesc& shortest = std::get<1>(descs[0]);
  EXPECT_EQ(shortest.strNome, "XP");
  EXPECT_EQ(shortest.nAgenteID, 8);
  EXPECT_TRUE(shortest.bHasNotas);
  EXPECT_FALSE(shortest.bHasExtratoCC);
  // Has the flags but ends before the logo, so reading must stop there without losing what was
  // already read.
  const BackOfficeDesc& noLogo = std::get<1>(descs[1]);
  EXPECT_TRUE(noLogo.bHasExtratoCC);
  EXPECT_TRUE(noLogo.bTestBroker);
  EXPECT_EQ(noLogo.strLogoURL, "");
  EXPECT_FALSE(noLogo.bHasRendaFixa);
  EXPECT_EQ(std::get<1>(descs[2]).strLogoURL, "u.p");
  EXPECT_TRUE(std::get<1>(descs[2]).bHasRendaFixa);
}

// The body is a list of tagged values, each decoded according to its tag. Together they fill one
// funding rate record, delivered in a single result.
TEST_F(BackOffice, ReadsTheFundingRateTagsAndSkipsUnknownOnes) {
  // A number without a meaning among the funding rate tags. It stands second in the list, so the
  // exchange and both rates come out right only if exactly its own two bytes are skipped.
  constexpr std::uint16_t c_nUnknownTag = 9;
  Receive(Code(TBackOffice::GenericPacketResult),
          GenericPacketResult{.nTagCount = 5,
                              .tags =
                                  {
                                      {TFundingRateTag::Ticker, TFields().Raw("BTCUSDT")},
                                      {c_nUnknownTag, TFields().Raw("zz")},
                                      {TFundingRateTag::Exchange, TFields().U8('C')},
                                      {TFundingRateTag::LongRate, TFields().Double(0.25)},
                                      {TFundingRateTag::ShortRate, TFields().Double(-0.5)},
                                  }}
              .Body());
  const auto tags = m_Manager.Take<TAccountBackOfficeTags>(TRecordingRoutingManager::TOperation::SafeAddBackOfficeTags);
  ASSERT_EQ(tags.size(), 1U);
  // ASSERT is needed because the lines below dereference the funding rate, which is absent when
  // the packet was not recognized.
  ASSERT_TRUE(tags[0].accFundingRate);
  EXPECT_EQ(tags[0].accFundingRate->AssetID.strTicker, "BTCUSDT");
  EXPECT_EQ(tags[0].accFundingRate->AssetID.nBolsa, 'C');
  EXPECT_EQ(tags[0].accFundingRate->dLongRate, 0.25);
  EXPECT_EQ(tags[0].accFundingRate->dShortRate, -0.5);
  // An unknown tag is logged and does not make the packet fail: the success line follows, and its
  // count of 5 includes the tag that was skipped.
  EXPECT_TRUE(m_Log.Contains("TBackOfficeProtocolDecoder.ProcessGenericPacketResult: TagNotFound Tag=9 LastTag=7"));
  EXPECT_TRUE(m_Log.Contains(
      "TBackOfficeProtocolDecoder.ProcessGenericPacketResult SUCCESS : BrokerID=12 Type=gttFundingRate nTags=5"));
}

// Every sample cut short at every length: nothing is read outside the frame.
TEST_F(BackOffice, SurvivesEveryReplyCutShort) {
  // Optional parts and lists are filled so that the cuts reach them too: the information reply has
  // its flags and logo, and the exposure is sent as version 2. A reply type that gains a decoder
  // belongs in this list, with a body that fills all its fields.
  const std::pair<std::uint8_t, TFields> samples[] = {
      {Code(TBackOffice::ErrorMessageResult),
       ErrorMessageResultBody({.ResultCode = TMessageResultCode{3}, .strMessage = "ok", .nMessageID = 1})},
      {Code(TBackOffice::PositionList),
       PositionList{.lstPosition = {PositionLine("PETR4", 1)}, .dtLastCheck = 1, .dtLastChange = 2}.Body()},
      {Code(TBackOffice::Info), BackOfficeInfo{.bHasBackOffice = false,
                                               .bHasNotas = false,
                                               .flags = BackOfficeInfo::TFlags{},
                                               .strLogoURL = "u",
                                               .bHasRendaFixa = true}
                                    .Body()},
      {Code(TBackOffice::AccountInfoResult), AccountInfoBody(AccountData("A"))},
      {Code(TBackOffice::TitulosTesouro), TitulosTesouro{.titles = {Title("LTN", 1)}}.Body()},
      {Code(TBackOffice::RLPConfirmationRequest),
       RLPConfirmationRequestBody(
           {.strAccount = "A", .strResultID = "R", .strMessage = "m", .strAccept = "y", .strReject = "n"})},
      {Code(TBackOffice::AccountLeverageResult),
       AccountLeverage{.entries = {{.strTicker = "WIN", .nBolsa = 'F'}}}.Body()},
      {Code(TBackOffice::AccountExposureResult), AccountExposureBody(2, {.strAccountID = "A",
                                                                         .nBolsa = 'C',
                                                                         .nLimit = 1,
                                                                         .nExposure = 2,
                                                                         .sUtilization = 3,
                                                                         .LevelType = 1,
                                                                         .strCurrency = "USD",
                                                                         .dtQuerry = 4,
                                                                         .UtilizationType = 1,
                                                                         .nMaxOpeningLimit = 5})},
      {Code(TBackOffice::TarnisExtrato),
       TarnisExtrato{
           .nRequestID = 1,
           .entries = {{.nTransferType = 0, .nQtd = 5, .strID = "i", .strTicker = "t", .dtDate = 1, .nBolsa = 1}}}
           .Body()},
      {Code(TBackOffice::PositionModeResult), PositionModeResultBody({.strAccountID = "A",
                                                                      .ResultCode = TMessageResultCode{3},
                                                                      .nMessageID = 1,
                                                                      .strTicker = "WIN",
                                                                      .nBolsa = 'F',
                                                                      .strMessage = "m",
                                                                      .pmPositionMode = TPositionMode::pmHedge})},
      {Code(TBackOffice::AccountConfigResult), AccountConfigResultBody({.strAccountID = "A",
                                                                        .strTicker = "WIN",
                                                                        .dLeverBuy = 1,
                                                                        .dLeverSell = 2,
                                                                        .nRequestID = 1,
                                                                        .nBolsa = 'F',
                                                                        .strMessage = "m",
                                                                        .ResultCode = TMessageResultCode{3}})},
      {Code(TBackOffice::GenericPacketResult),
       GenericPacketResult{.nTagCount = 1, .tags = {{TFundingRateTag::Ticker, TFields().Raw("BTC")}}}.Body()},
  };
  // All samples go through the same fixture one after the other, so whatever a shortened packet
  // leaves gathered is still there when the next one arrives.
  ReceiveEveryPrefix(samples);
}

}  // namespace
}  // namespace velmar::test
