#include "model/routing/account_records.h"
#include "model/routing/order_records.h"
#include "platform/compression.h"
#include "sub_protocol_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

// A request's header: outer id 5, the broker's low bits, and the request id on both sides of the inner type.
TFields RequestHead(std::int32_t nBroker, std::int64_t nID, std::uint8_t innerType) {
  return TFields().U16(static_cast<std::uint16_t>(nBroker)).I64(nID).U8(innerType).I64(nID);
}

TBytes Built(auto encode, const auto& request) {
  std::array<std::uint8_t, c_nMaxRequestSize> buffer{};
  return TBytes(buffer.begin(), buffer.begin() + encode(TFrameBuffer(buffer), request));
}

TBytes BackOfficeState(std::uint8_t state, std::uint8_t version) {
  return Frame(4, TFields().U8(1).I64(c_nBroker).U8(state).U8(version));
}

using TDecoder = TBackOfficeProtocolDecoder;

TEST(BackOfficeRequests, MatchTheirHandWrittenBytes) {
  const std::string account = "ABC";
  struct TCase {
    const char* name;
    TBytes actual;
    TBytes expected;
  };
  const TCase cases[] = {
      {"brokerage volumes",
       Built(TDecoder::BuildCorretagemRequestPacket,
             KrovanCorretagemRequestRec{.nBrokerID = 70000, .nMessageID = 9, .dtStartDate = 1.5, .dtEndDate = 2.5}),
       Frame(5, RequestHead(70000 & 0xFFFF, 9, 5).Double(1.5).Double(2.5))},
      {"broker information",
       Built(TDecoder::BuildBrokerInfoRequestPacket, TKrovanBrokerInfoRequestRec{.nBrokerID = 3, .nMessageID = 4}),
       Frame(5, RequestHead(3, 4, 21).I32(1).I32(0))},
      {"note days",
       Built(TDecoder::BuildNotasListRequestPacket,
             KrovanNotasListRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = account}),
       Frame(5, RequestHead(3, 4, 0).Text8("ABC").I32(4))},
      {"statement",
       Built(TDecoder::BuildExtratoCCRequestPacket, KrovanNotasRequestRec{.nVersion = 2,
                                                                          .nBrokerID = 3,
                                                                          .nMessageID = 4,
                                                                          .strAccountID = account,
                                                                          .nBolsa = 'B',
                                                                          .dtDate = 10,
                                                                          .nExtratoType = TExtratoType::etLiquidacao,
                                                                          .dtDataFinal = 20}),
       Frame(5, RequestHead(3, 4, 2).Text8("ABC").Double(10).I32(2).U8(1).U8('B').Double(20))},
      {"balance",
       Built(TDecoder::BuildBalanceRequestPacket,
             KrovanBalanceRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "Conceição"}),
       Frame(5, RequestHead(3, 4, 3).Text8("Concei\xE7\xE3o").U8(1))},
      {"earnings",
       Built(TDecoder::BuildProventosRequestPacket,
             KrovanProventosRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = account}),
       Frame(5, RequestHead(3, 4, 4).Text8("ABC"))},
      {"account data",
       Built(TDecoder::BuildBackOfficeAccountRequestPacket,
             KrovanBackOfficeAccountRec{.nBrokerID = 3, .strAccountID = account, .nMessageID = 4}),
       Frame(5, RequestHead(3, 4, 8).Text8("ABC"))},
      {"liquidity confirmation",
       Built(TDecoder::BuildConfirmRLPPacket,
             ConfirmationRec{
                 .nBrokerID = 3, .strAccount = account, .strResultID = "R7", .bConfirm = true, .nMessageID = 4}),
       Frame(5, RequestHead(3, 4, 11).Text8("ABC").Text8("R7").U8(1))},
      {"custody subscription",
       Built(
           TDecoder::BuildNewSubscribePosition,
           KrovanBackOfficeNewPositionRec{.nBrokerID = 3, .nMessageID = 4, .bSubscribe = true, .strAccount = account}),
       Frame(5, RequestHead(3, 4, 12).U8(1).Text8("ABC"))},
      {"leverage, no exchange",
       Built(TDecoder::BuildLeverageChangeRequest, TLeverageChangeRequest{.AssetID = {.strTicker = "BTCUSDT"},
                                                                          .nBrokerID = 3,
                                                                          .strAccountID = account,
                                                                          .nRequestID = 77,
                                                                          .mtMargin = TMarginType::mtCross,
                                                                          .pmPosition = TPositionMode::pmHedge,
                                                                          .dLeverBuy = 2.9,
                                                                          .dLeverSell = 1.25}),
       Frame(5,
             RequestHead(3, 77, 14).I32(2).Text8("ABC").Text8("BTCUSDT").U8(0x20).I32(2).U8(1).U8(1).Double(2.9).Double(
                 1.25))},
      {"transfer",
       Built(TDecoder::BuildAccounTransferRequest, TAccountTransfer{.nBrokerID = 3,
                                                                    .strAccountID = account,
                                                                    .SourceExchange = 'B',
                                                                    .DestExchange = 'F',
                                                                    .strTicker = "PETR4",
                                                                    .nQtd = 300,
                                                                    .nMessageID = 4}),
       Frame(5, RequestHead(3, 4, 15).I32(1).Text8("ABC").U8('B').U8('F').Text8("PETR4").I64(300))},
      {"outside statement, request id -1",
       Built(TDecoder::BuildTarnisExtratoRequest, KrovanExtratoRequest{.nMessageID = 5,
                                                                       .nRequestID = -1,
                                                                       .nBrokerID = 3,
                                                                       .strAccount = account,
                                                                       .dtStartDate = 1,
                                                                       .dtFinalDate = 2}),
       Frame(5, RequestHead(3, -1, 17).I32(0).Text8("ABC").Double(1).Double(2).I32(-1))},
      {"position mode",
       Built(TDecoder::BuildPositionModeChange, TPositionModeRequest{.nBrokerID = 3,
                                                                     .strAccountID = account,
                                                                     .nMessageID = 4,
                                                                     .strTicker = "WIN",
                                                                     .nBolsa = 'F',
                                                                     .pmPositionMode = TPositionMode::pmHedge}),
       Frame(5, RequestHead(3, 4, 18).I32(0).Text8("ABC").Text8("WIN").U8('F').U8(1))},
      {"position configuration",
       Built(TDecoder::BuildAccountConfigRequest,
             TPositionModeRequest{
                 .nBrokerID = 3, .strAccountID = account, .nMessageID = 4, .strTicker = "WIN", .nBolsa = 'F'}),
       Frame(5, RequestHead(3, 4, 19).I32(0).Text8("ABC").Text8("WIN").U8('F'))},
      {"notes of a day",
       Built(
           TDecoder::BuildNotasRequestPacket,
           KrovanNotasRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = account, .nBolsa = 'B', .dtDate = 7}),
       Frame(5, RequestHead(3, 4, 20).I32(4).Text8("ABC").U8('B').Double(7))},
  };
  for (const TCase& test : cases) EXPECT_EQ(test.actual, test.expected) << test.name;
  EXPECT_EQ(cases[0].actual.size(), 40U);
  EXPECT_EQ(cases[1].actual.size(), 32U);
}

TEST(BackOfficeRequests, ALongTextGoesWithItsLengthModulo256ButNotInPositionRequests) {
  const std::string account(300, 'x');
  const TBytes balance = Built(TDecoder::BuildBalanceRequestPacket,
                               KrovanBalanceRequestRec{.nBrokerID = 3, .nMessageID = 4, .strAccountID = account});
  EXPECT_EQ(balance, Frame(5, RequestHead(3, 4, 3).Text8(std::string(44, 'x')).U8(1)));

  const TPositionModeRequest mode{.nBrokerID = 3, .strAccountID = account, .strTicker = "WIN"};
  for (auto encode : {TDecoder::BuildPositionModeChange, TDecoder::BuildAccountConfigRequest}) {
    try {
      Built(encode, mode);
      ADD_FAILURE() << "no error";
    } catch (const EEncodeOverflow& error) {
      EXPECT_STREQ(error.what(), "Encode AnsiString Overflow");
    }
  }
}

TEST(BackOfficeRequests, ACustodySubscriptionIsLoggedWithItsBrokerAccountAndId) {
  TLogCapture log;
  for (const bool bSubscribe : {true, false})
    Built(
        TDecoder::BuildNewSubscribePosition,
        KrovanBackOfficeNewPositionRec{.nBrokerID = 3, .nMessageID = 4, .bSubscribe = bSubscribe, .strAccount = "A1"});
  EXPECT_TRUE(log.Contains(
      "TBackOfficeProtocolDecoder.BuildNewSubscribePosition : CorretoraID=3 | Account=A1 | Subscribe=True | MsgID=4"));
  EXPECT_TRUE(log.Contains(
      "TBackOfficeProtocolDecoder.BuildNewSubscribePosition : CorretoraID=3 | Account=A1 | Subscribe=False | MsgID=4"));
}

TEST(BackOfficeRequests, ARequestThatDoesNotFitItsBufferIsNotBuilt) {
  std::array<std::uint8_t, 30> buffer{};
  const KrovanNotasListRequestRec request{.nBrokerID = 3, .nMessageID = 4, .strAccountID = "ABCDEFGH"};
  EXPECT_EQ(TDecoder::BuildNotasListRequestPacket(TFrameBuffer(buffer), request), 0U);
}

class BackOffice : public TSubProtocolFixture<7> {};

TEST_F(BackOffice, SendsTheRoutingFeedsRequestsToTheBackOffice) {
  auto peer = LogIn();
  RoteamentoRequestCorretagem(c_nBroker, 9, 1.5, 2.5);
  peer.Expect(Frame(5, RequestHead(c_nBroker, 9, 5).Double(1.5).Double(2.5)));
  RoteamentoBackOfficeAccountRequest(c_nBroker, "A", 10);
  peer.Expect(Frame(5, RequestHead(c_nBroker, 10, 8).Text8("A")));
  RoteamentoBackOfficeSubscribePosition(c_nBroker, 11, "A");
  peer.Expect(Frame(5, RequestHead(c_nBroker, 11, 12).U8(1).Text8("A")));
  // A real account's position mode belongs to the back office, a simulator account's to the routing server.
  RoteamentoChangePositionMode(c_nBroker, "A", false, 12, "WIN", 'F', TPositionMode::pmHedge);
  peer.Expect(Frame(5, RequestHead(c_nBroker, 12, 18).I32(0).Text8("A").Text8("WIN").U8('F').U8(1)));
  RoteamentoChangePositionMode(c_nBroker, "A", true, 13, "WIN", 'F', TPositionMode::pmHedge);
  peer.Expect(BrokerRequest(TRequest::PositionModeChange, 13, TFields().I32(0).Text8("A").Text8("WIN").U8('F').U8(1)));
}

// A burst of account requests goes out 200 a turn, the next turn 50 ms later.
TEST_F(BackOffice, SendsAccountRequestsTwoHundredATurn) {
  auto peer = LogIn();
  // Queued from the client's own thread, so that no turn starts before all are in.
  RunOn(m_Client->ThreadID(), [&] {
    for (int n = 1; n <= 250; ++n) RoteamentoBackOfficeAccountRequest(c_nBroker, "A", n);
  });
  for (int n = 1; n <= 200; ++n) peer.Expect(Frame(5, RequestHead(c_nBroker, n, 8).Text8("A")));
  ExpectSilence(peer);
  m_Clock.Advance(49ms);
  ExpectSilence(peer);
  m_Clock.Advance(1ms);
  for (int n = 201; n <= 250; ++n) peer.Expect(Frame(5, RequestHead(c_nBroker, n, 8).Text8("A")));
  ExpectSilence(peer);
}

TFields PositionLine(std::string_view ticker, std::int64_t nQtd) {
  return TFields().Text16(ticker).U8('B').I64(nQtd).Zeros(64).I32(5).Text16("Livre");
}

TFields Custody(std::string_view account, bool bLast, const TFields& lines, double dtCheck) {
  return TFields().Text8(account).U8(bLast).Append(lines).Double(dtCheck).Double(dtCheck + 1);
}

TEST_F(BackOffice, GivesEachAccountItsCustodyOnTheLastPacket) {
  Receive(100, Custody("A", false, PositionLine("PETR4", 100), 1));
  Receive(100, Custody("B", false, PositionLine("VALE3", 7), 2));
  EXPECT_TRUE(
      m_Manager.Take<KrovanAccountPositionReturnRec>(TRecordingRoutingManager::TOperation::SafeAddAccountPositionList)
          .empty());
  Receive(100, Custody("A", true, PositionLine("ITUB4", 200).Append(PositionLine("BBAS3", 300)), 3));
  Receive(100, Custody("B", true, {}, 4));

  const auto lists =
      m_Manager.Take<KrovanAccountPositionReturnRec>(TRecordingRoutingManager::TOperation::SafeAddAccountPositionList);
  ASSERT_EQ(lists.size(), 2U);
  EXPECT_EQ(lists[0].strAccountID, "A");
  EXPECT_EQ(lists[0].nBrokerID, c_nBroker);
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

TEST_F(BackOffice, ADisconnectionDiscardsTheCustodyReceived) {
  auto peer = LogIn();
  Receive(100, Custody("A", false, PositionLine("PETR4", 100), 1));
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  Receive(100, Custody("A", true, PositionLine("VALE3", 7), 2));
  const auto lists =
      m_Manager.Take<KrovanAccountPositionReturnRec>(TRecordingRoutingManager::TOperation::SafeAddAccountPositionList);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_THAT(lists[0].lstPosition, ElementsAre(Field(&KrovanAccountPositionRec::nQtd, 7)));
}

TEST_F(BackOffice, APacketThatRunsPastItsFrameAddsNothing) {
  Receive(100, Custody("A", false, PositionLine("PETR4", 100), 1));
  Receive(100, TFields().Text8("A").U8(0).Text16("VALE3").U8('B').I64(7).Zeros(20));  // the line is cut off
  Receive(100, Custody("A", true, {}, 2));
  const auto lists =
      m_Manager.Take<KrovanAccountPositionReturnRec>(TRecordingRoutingManager::TOperation::SafeAddAccountPositionList);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_THAT(lists[0].lstPosition, ElementsAre(Field(&KrovanAccountPositionRec::nQtd, 100)));
}

TEST_F(BackOffice, ReportsTheServiceStateUnlessItsVersionIsUnknown) {
  auto peer = LogIn();
  Receive(BackOfficeState(5, 1));
  const auto states = m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_BACKOFFICE_CONNECTION_STATE);
  ASSERT_EQ(states.size(), 1U);
  EXPECT_EQ(std::get<0>(states[0]), c_nBroker);
  EXPECT_EQ(std::get<1>(states[0]), TBrokerConnectionState::hcsBrokerConnected);

  peer.Send(BackOfficeState(5, 0));
  peer.ExpectClosed();
  EXPECT_TRUE((m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_BACKOFFICE_CONNECTION_STATE).empty()));
}

TEST_F(BackOffice, TheAliveReportCountsBackOfficeMessagesByInnerType) {
  auto peer = LogIn();
  Receive(104, TFields().Zeros(10));
  Receive(104, TFields().Zeros(10));
  Pass(peer, 130s);
  const std::string report = m_Log.Text();
  EXPECT_THAT(report, testing::HasSubstr("ProcessBackOfficeMessage Histogram:"));
  EXPECT_THAT(report, testing::ContainsRegex("MsgBackOfficeNotasBovespaResult +: Total=.*\\(2 +\\).*Bytes=36 "));
}

TEST_F(BackOffice, AnInnerTypeWithoutDecoderChangesNothing) {
  Receive(104, TFields().Text8("A").U8(1).Zeros(40));
  Receive(99, TFields().Zeros(3));
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

TFields Title(std::string_view name, double dValue) {
  return TFields()
      .I32(1)
      .U8(name.size())
      .U8(0)
      .Raw(name)
      .I32(2)
      .Double(3)
      .Double(4)
      .Double(5)
      .Double(6)
      .Double(7)
      .Double(dValue);
}

TEST_F(BackOffice, DeliversRequestResultsAndLiquidityQuestions) {
  Receive(2, TFields().I64(55).U8(3).Text8("bad"));
  Receive(114, TFields().Text8("A").Text8("R7").Text16("Accept?").Text16("Yes").Text16("No"));

  const auto results = m_Manager.TakePosted<KrovanBackOfficeMsgResultRec>(WM_KROVAN_BACKOFFICE_MESSAGE_RESULT);
  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(results[0].nBrokerID, c_nBroker);
  EXPECT_EQ(results[0].nMessageID, 55);
  EXPECT_EQ(results[0].ResultCode, TMessageResultCode{3});
  EXPECT_EQ(results[0].strMessage, "bad");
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
  EXPECT_FALSE(questions[0].bConfirm);
  EXPECT_EQ(questions[0].nMessageID, 0);
}

TEST_F(BackOffice, GathersLeveragesUntilTheLastPacket) {
  Receive(122, TFields().I32(0).Text8("A").U8(0).Text16("PETR4").U8('B').I32(3).U8(1));
  EXPECT_TRUE(
      m_Manager.Take<BackOfficeAccountLeverage>(TRecordingRoutingManager::TOperation::SafeAddBackOfficeAccountLeverages)
          .empty());
  Receive(122, TFields().I32(0).Text8("A").U8(1).Text16("VALE3").U8('B').I32(5).U8(0));
  const auto lists = m_Manager.Take<BackOfficeAccountLeverage>(
      TRecordingRoutingManager::TOperation::SafeAddBackOfficeAccountLeverages);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(lists[0].nBrokerID, c_nBroker);
  EXPECT_EQ(lists[0].strAccountID, "A");
  ASSERT_EQ(lists[0].lstLeverage.size(), 2U);
  const TLeverageAsset& first = lists[0].lstLeverage[0];
  EXPECT_EQ(first.AssetID.strTicker, "PETR4");
  EXPECT_EQ(first.AssetID.nBolsa, 'B');
  EXPECT_EQ(first.LeverageInfo.dLeverage, 3.0);
  EXPECT_EQ(first.LeverageInfo.mtMargin, TMarginType{1});
  EXPECT_EQ(first.LeverageInfo.nHedgeID, 0);
  EXPECT_EQ(lists[0].lstLeverage[1].AssetID.strTicker, "VALE3");
  EXPECT_EQ(lists[0].lstLeverage[1].LeverageInfo.dLeverage, 5.0);
}

TEST_F(BackOffice, ReadsTheUtilizationOfAnExposureFromVersionTwo) {
  for (const std::int32_t nVersion : {1, 2}) {
    TFields body =
        TFields().I32(nVersion).Text8("A").I64(1000).I64(400).Double(0.4).U8(2).Text8("BRL").U8('B').Double(45'000.5);
    if (nVersion >= 2) body.U8(3).I64(900);
    Receive(124, body);
  }
  const auto exposures =
      m_Manager.Take<TAccountExposure>(TRecordingRoutingManager::TOperation::SafeAddBackOfficeAccountExposure);
  ASSERT_EQ(exposures.size(), 2U);
  for (const TAccountExposure& exposure : exposures) {
    EXPECT_EQ(exposure.nBrokerID, c_nBroker);
    EXPECT_EQ(exposure.strAccountID, "A");
    EXPECT_EQ(exposure.nLimit, 1000);
    EXPECT_EQ(exposure.nExposure, 400);
    EXPECT_EQ(exposure.sUtilization, 0.4);
    EXPECT_EQ(exposure.LevelType, 2);
    EXPECT_EQ(exposure.strCurrency, "BRL");
    EXPECT_EQ(exposure.nBolsa, 'B');
    EXPECT_EQ(exposure.dtQuerry, 45'000.5);
  }
  EXPECT_EQ(exposures[0].UtilizationType, 0);
  EXPECT_EQ(exposures[0].nMaxOpeningLimit, 0);
  EXPECT_EQ(exposures[1].UtilizationType, 3);
  EXPECT_EQ(exposures[1].nMaxOpeningLimit, 900);
}

TEST_F(BackOffice, DeliversPositionModesAndConfigurations) {
  Receive(126, TFields().I32(0).Text8("A").I64(77).U8(0).Text8("msg").U8('F').Text8("WIN").U8(1));
  Receive(127, TFields()
                   .I32(0)
                   .Text8("A")
                   .I64(78)
                   .U8(0)
                   .Text8("ok")
                   .U8('F')
                   .Text8("WIN")
                   .U8(1)
                   .U8(1)
                   .U8(0)
                   .U8(1)
                   .Double(2.5)
                   .Double(3.5));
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
  EXPECT_EQ(configs[0].mtMarginAllowed, TMarginType::mtCross);
  EXPECT_EQ(configs[0].pmPositionAllowed, TPositionMode::pmHedge);
  EXPECT_EQ(configs[0].pmPositionMode, TPositionMode{0});
  EXPECT_EQ(configs[0].mtMargin, TMarginType::mtCross);
  EXPECT_EQ(configs[0].dLeverBuy, 2.5);
  EXPECT_EQ(configs[0].dLeverSell, 3.5);
  EXPECT_TRUE(m_Log.Contains(
      "TBackOfficeProtocolDecoder.ProcessAccountConfig : BrokerID=12 Account=A MessageID=78 Ticker=WIN_70 Position="));
  EXPECT_TRUE(m_Log.Contains(" LeverBuy=2.5 LeverSell=3.5 MarginAllow="));
}

TEST_F(BackOffice, RoundsTreasuryValuesToFourDecimals) {
  Receive(110, TFields().Text8("A").U8(0).Append(Title("LTN", 1.5)));
  Receive(110, TFields().Text8("A").U8(1).Append(Title("NTN-B", 0.00004)).Append(Title("LFT", 0.00006)));
  const auto lists =
      m_Manager.Take<TesouroAccountListRec>(TRecordingRoutingManager::TOperation::SafeAddTesouroUserTitles);
  ASSERT_EQ(lists.size(), 1U);
  ASSERT_EQ(lists[0].lstData.size(), 3U);
  EXPECT_EQ(lists[0].lstData[0].strName, "LTN");
  EXPECT_EQ(lists[0].lstData[0].curValue.nUnits, 15000);
  EXPECT_EQ(lists[0].lstData[1].curValue.nUnits, 0);
  EXPECT_EQ(lists[0].lstData[2].curValue.nUnits, 1);
  EXPECT_EQ(lists[0].lstData[2].sQntBlocked, 7);
}

TFields AccountData(std::string_view account) {
  return TFields()
      .Text8(account)
      .Text8("123")
      .U8(1)
      .Text16("a@b.c")
      .I32(11)
      .I64(5555)
      .I32(21)
      .I64(6666)
      .I32(31)
      .I64(7777)
      .U8(2)
      .U8(3)
      .Text8("adv");
}

TEST_F(BackOffice, HandsOverEveryRecordOfACompressedBatch) {
  TFields records;
  for (std::string_view account : {"A", "B", "C"}) {
    const TFields record = AccountData(account);
    records.I32(record.Size()).Append(record);
  }
  const TBytes packed = Deflate(records.Bytes());
  Receive(134, TFields().I32(records.Size()).I32(3).U16(packed.size()).Raw(packed).U8(0));
  const auto accounts =
      m_Manager.Take<BackOfficeAccountDesc>(TRecordingRoutingManager::TOperation::SafeAddBackofficeAccountDescription);
  EXPECT_THAT(accounts, ElementsAre(Field(&BackOfficeAccountDesc::strAccountID, "A"),
                                    Field(&BackOfficeAccountDesc::strAccountID, "B"),
                                    Field(&BackOfficeAccountDesc::strAccountID, "C")));
  EXPECT_EQ(accounts.at(2).nCelular2, 7777);
  EXPECT_EQ(accounts.at(2).strCodeAssessor, "adv");
}

// Each record takes 4 + 56 bytes, so 68 fit into the 4,096 bytes that a batch may inflate to.
TEST_F(BackOffice, ABatchLongerThanItsBufferGivesTheRecordsThatFit) {
  TFields records;
  for (int n = 0; n < 100; ++n) {
    const TFields record = AccountData("A");
    ASSERT_EQ(record.Size(), 56U);
    records.I32(record.Size()).Append(record);
  }
  const TBytes packed = Deflate(records.Bytes());
  Receive(134, TFields().I32(100).I32(100).U16(packed.size()).Raw(packed).U8(1));
  EXPECT_EQ(
      m_Manager.Take<BackOfficeAccountDesc>(TRecordingRoutingManager::TOperation::SafeAddBackofficeAccountDescription)
          .size(),
      68U);
  EXPECT_TRUE(m_Log.Contains("TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfoHistory : "));
}

TEST_F(BackOffice, AnOutsideStatementWithoutEntriesGivesOneEmptyEntry) {
  const TFields entry = TFields().U8(1).I64(50).Text8("T1").Text8("BTC").Double(9).U8('C');
  Receive(125, TFields().I32(0).Text8("A").I32(300).U8(0).Text8("").U8(1).Append(entry));
  Receive(125, TFields().I32(0).Text8("A").I32(301).U8(3).Text8("falhou").U8(1).Append(entry));
  const auto lists =
      m_Manager.Take<TTarnisExtratoList>(TRecordingRoutingManager::TOperation::SafeAddBackOfficeTarnisExtrato);
  ASSERT_EQ(lists.size(), 2U);
  ASSERT_EQ(lists[0].size(), 1U);
  EXPECT_FALSE(lists[0][0].bIsEmpty);
  EXPECT_EQ(lists[0][0].nRequestID, 300);
  EXPECT_EQ(lists[0][0].TransferType, KrovanTarnisTransferType::ttpWithdraw);
  EXPECT_EQ(lists[0][0].nQtd, 50);
  EXPECT_EQ(lists[0][0].strTicker, "BTC");
  ASSERT_EQ(lists[1].size(), 1U);
  EXPECT_TRUE(lists[1][0].bIsEmpty);
  EXPECT_EQ(lists[1][0].nRequestID, 301);
}

TEST_F(BackOffice, ReadsTheOptionalFlagsOfTheBackOfficeInfo) {
  const TFields head = TFields().U16BigEndian(2).Raw("XP").U16BigEndian(0).I32(8).U8(1).U8(1);
  Receive(101, head);
  Receive(101, TFields(head).U8(1).U8(0).U8(1).U8(0).U8(1));
  Receive(101, TFields(head).Zeros(5).U16BigEndian(3).Raw("u.p").U8(1));
  const auto descs = m_Manager.TakePosted<std::int32_t, BackOfficeDesc>(WM_KROVAN_BACKOFFICE_DESC);
  ASSERT_EQ(descs.size(), 3U);
  const BackOfficeDesc& shortest = std::get<1>(descs[0]);
  EXPECT_EQ(shortest.strNome, "XP");
  EXPECT_EQ(shortest.nAgenteID, 8);
  EXPECT_TRUE(shortest.bHasNotas);
  EXPECT_FALSE(shortest.bHasExtratoCC);
  const BackOfficeDesc& noLogo = std::get<1>(descs[1]);
  EXPECT_TRUE(noLogo.bHasExtratoCC);
  EXPECT_TRUE(noLogo.bTestBroker);
  EXPECT_EQ(noLogo.strLogoURL, "");
  EXPECT_FALSE(noLogo.bHasRendaFixa);
  EXPECT_EQ(std::get<1>(descs[2]).strLogoURL, "u.p");
  EXPECT_TRUE(std::get<1>(descs[2]).bHasRendaFixa);
}

TEST_F(BackOffice, ReadsTheFundingRateTagsAndSkipsUnknownOnes) {
  const TFields value = TFields().Double(0.25);
  Receive(128, TFields()
                   .I32(0)
                   .Text8("A")
                   .U8(1)
                   .I32(5)
                   .U16(1)
                   .Text8("BTCUSDT")
                   .U16(9)
                   .Text8("zz")
                   .U16(2)
                   .U8(1)
                   .U8('C')
                   .U16(5)
                   .U8(8)
                   .Append(value)
                   .U16(6)
                   .U8(8)
                   .Double(-0.5));
  const auto tags = m_Manager.Take<TAccountBackOfficeTags>(TRecordingRoutingManager::TOperation::SafeAddBackOfficeTags);
  ASSERT_EQ(tags.size(), 1U);
  ASSERT_TRUE(tags[0].accFundingRate);
  EXPECT_EQ(tags[0].accFundingRate->AssetID.strTicker, "BTCUSDT");
  EXPECT_EQ(tags[0].accFundingRate->AssetID.nBolsa, 'C');
  EXPECT_EQ(tags[0].accFundingRate->dLongRate, 0.25);
  EXPECT_EQ(tags[0].accFundingRate->dShortRate, -0.5);
  EXPECT_TRUE(m_Log.Contains("TBackOfficeProtocolDecoder.ProcessGenericPacketResult: TagNotFound Tag=9 LastTag=7"));
  EXPECT_TRUE(m_Log.Contains(
      "TBackOfficeProtocolDecoder.ProcessGenericPacketResult SUCCESS : BrokerID=12 Type=gttFundingRate nTags=5"));
}

// Every sample cut short at every length: nothing is read outside the frame.
TEST_F(BackOffice, SurvivesEveryReplyCutShort) {
  const std::pair<std::uint8_t, TFields> samples[] = {
      {2, TFields().I64(1).U8(3).Text8("ok")},
      {100, Custody("A", true, PositionLine("PETR4", 1), 1)},
      {101, TFields().U16BigEndian(2).Raw("XP").U16BigEndian(0).I32(8).Zeros(7).U16BigEndian(1).Raw("u").U8(1)},
      {109, AccountData("A")},
      {110, TFields().Text8("A").U8(1).Append(Title("LTN", 1))},
      {114, TFields().Text8("A").Text8("R").Text16("m").Text16("y").Text16("n")},
      {122, TFields().I32(0).Text8("A").U8(1).Text16("WIN").U8('F').I32(3).U8(1)},
      {124, TFields().I32(2).Text8("A").I64(1).I64(2).Double(3).U8(1).Text8("USD").U8('C').Double(4).U8(1).I64(5)},
      {125,
       TFields().I32(0).Text8("A").I32(1).U8(0).Text8("").U8(1).U8(0).I64(5).Text8("i").Text8("t").Double(1).U8(1)},
      {126, TFields().I32(0).Text8("A").I64(1).U8(3).Text8("m").U8('F').Text8("WIN").U8(1)},
      {127, TFields().I32(0).Text8("A").I64(1).U8(3).Text8("m").U8('F').Text8("WIN").Zeros(4).Double(1).Double(2)},
      {128, TFields().I32(0).Text8("A").U8(1).I32(1).U16(1).Text8("BTC")},
  };
  ReceiveEveryPrefix(samples);
}

}  // namespace
}  // namespace velmar::test
