#include "model/routing/treasury_records.h"
#include "sub_protocol_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

TFields UserOrder(std::int64_t nMsgID, bool bHistory) {
  return TFields()
      .Text16("A")
      .I32(7)
      .Double(2.5)
      .U8(1)
      .Text16("ok")
      .Text16("CL1")
      .U8(1)
      .I64(nMsgID)
      .I64(900 + nMsgID)
      .Double(45'000.25)
      .U8(bHistory);
}

class Tesouro : public TSubProtocolFixture<11> {};

TEST_F(Tesouro, SendsAnOrderAndTellsTheRoutingManagerOfIt) {
  auto peer = LogIn();
  RoteamentoSendTesouroOrder(TransactionTitleRec{.nMessageID = -2,
                                                 .nVelmarID = 55,
                                                 .nBrokerID = c_nBroker,
                                                 .strAccountID = "ABC",
                                                 .strSenha = "pw12",
                                                 .nMercadoCode = 3,
                                                 .nTituloCode = 4,
                                                 .sTituloQnt = 0.5,
                                                 .ttsSide = 1});
  const TBytes expected = Frame(
      9,
      TFields().U16(c_nBroker).I64(-2).U8(1).Text16("ABC").Text16("pw12").I32(3).I32(4).Double(0.5).Double(Now()).I64(
          55));
  EXPECT_EQ(expected.size(), 59U);
  peer.Expect(expected);
  Settle(m_Client->ThreadID());
  const auto orders = m_Manager.TakePosted<TesouroUserOrderRec>(WM_TESOURO_USERORDER);
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(orders[0].nResultCode, 2);
  EXPECT_EQ(orders[0].strResult, "Enviando ordem ao KrovanProxy");
  EXPECT_EQ(orders[0].nVelmarID, 55);
  EXPECT_FALSE(orders[0].bHistory);
}

TEST(TesouroRequests, RefusesTextsThatOneByteACharacterCannotCarry) {
  std::array<std::uint8_t, c_nMaxRequestSize> buffer{};
  EXPECT_EQ(TTesouroProtocolDecoder::BuildNewTesouroOrderPacket(buffer, {.strAccountID = "A", .strSenha = "€"}), 0U);
  EXPECT_EQ(TTesouroProtocolDecoder::BuildNewTesouroOrderPacket(buffer, {.strAccountID = "ç", .strSenha = "p"}),
            1U + 1U + 52U);
}

TEST_F(Tesouro, PostsLiveOrdersAtOnceAndHistoryOnItsListEnd) {
  Receive(8, UserOrder(1, false));
  Receive(8, UserOrder(2, true));
  Receive(8, UserOrder(3, true));
  const auto live = m_Manager.TakePosted<TesouroUserOrderRec>(WM_TESOURO_USERORDER);
  ASSERT_EQ(live.size(), 1U);
  EXPECT_EQ(live[0].nMsgID, 1);
  EXPECT_EQ(live[0].nBrokerID, c_nBroker);
  EXPECT_EQ(live[0].strClrOrdID, "CL1");
  EXPECT_EQ(live[0].dtCreation, 45'000.25);

  Receive(5, TFields().U8(3).Text16("A"));
  Receive(5, TFields().U8(3).Text16("A"));
  const auto lists =
      m_Manager.TakePosted<std::int32_t, std::string, std::vector<TesouroUserOrderRec>>(WM_TESOURO_USERORDER_LIST);
  ASSERT_EQ(lists.size(), 2U);
  EXPECT_EQ(std::get<1>(lists[0]), "A");
  EXPECT_THAT(std::get<2>(lists[0]),
              ElementsAre(Field(&TesouroUserOrderRec::nMsgID, 2), Field(&TesouroUserOrderRec::nMsgID, 3)));
  EXPECT_TRUE(std::get<2>(lists[1]).empty());
}

TEST_F(Tesouro, AListEndOfTheUsersTitlesHandsOverAnEmptyList) {
  Receive(5, TFields().U8(2).Text16("A"));
  const auto lists =
      m_Manager.Take<TesouroAccountListRec>(TRecordingRoutingManager::TOperation::SafeAddTesouroUserTitles);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(lists[0].strAccountID, "A");
  EXPECT_TRUE(lists[0].lstData.empty());
}

TEST_F(Tesouro, PostsResultsAndInformation) {
  Receive(0, TFields().U8(3));
  Receive(1, TFields().I64(77).U8(4).Text16("feito"));
  Receive(7, TFields().Text16("XP").Text16("XP Investimentos").I32(3));
  const auto logins = m_Manager.TakePosted<std::uint8_t, std::int32_t>(WM_TESOURO_LOGIN_RETURN);
  ASSERT_EQ(logins.size(), 1U);
  EXPECT_EQ(logins[0], std::make_tuple(std::uint8_t{3}, c_nBroker));
  const auto results = m_Manager.TakePosted<TesouroResultMessage, std::int32_t>(WM_TESOURO_RESULT_RETURN);
  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(std::get<0>(results[0]).nMessageID, 77);
  EXPECT_EQ(std::get<0>(results[0]).strMessage, "feito");
  EXPECT_EQ(std::get<1>(results[0]), c_nBroker);
  const auto infos = m_Manager.TakePosted<TesouroInfoRec>(WM_TESOURO_INFO);
  ASSERT_EQ(infos.size(), 1U);
  EXPECT_EQ(infos[0].strBrokerFullName, "XP Investimentos");
  EXPECT_EQ(infos[0].nBrokerId, 3);
}

TEST_F(Tesouro, ReportsTheServiceStateUnlessItsVersionIsUnknown) {
  auto peer = LogIn();
  Receive(Frame(4, TFields().U8(4).I64(c_nBroker).U8(3).U8(0)));
  const auto states = m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_TESOURO_CONNECTION_STATE);
  ASSERT_EQ(states.size(), 1U);
  EXPECT_EQ(std::get<1>(states[0]), TBrokerConnectionState{3});

  peer.Send(Frame(4, TFields().U8(4).I64(c_nBroker).U8(5).U8(0)));
  peer.ExpectClosed();
  EXPECT_TRUE((m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_TESOURO_CONNECTION_STATE).empty()));
}

TEST_F(Tesouro, ADisconnectionForgetsTheHistoryReceived) {
  auto peer = LogIn();
  Receive(8, UserOrder(2, true));
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  Receive(5, TFields().U8(3).Text16("A"));
  const auto lists =
      m_Manager.TakePosted<std::int32_t, std::string, std::vector<TesouroUserOrderRec>>(WM_TESOURO_USERORDER_LIST);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_TRUE(std::get<2>(lists[0]).empty());
}

TEST_F(Tesouro, SurvivesEveryMessageCutShort) {
  const std::pair<std::uint8_t, TFields> samples[] = {
      {0, TFields().U8(1)},
      {1, TFields().I64(1).U8(2).Text16("m")},
      {3, TFields().I32(1).Double(1).Double(2).Double(3).I32(4).I32(5)},
      {4, TFields()
              .I32(1)
              .I32(2)
              .Text16("n")
              .I32(3)
              .Text16("t")
              .I32(4)
              .Text16("i")
              .Double(1)
              .Double(2)
              .I32(5)
              .Zeros(56)
              .I32(6)
              .Text16("x")},
      {5, TFields().U8(3).Text16("A")},
      {7, TFields().Text16("a").Text16("b").I32(3)},
      {8, UserOrder(1, true)},
  };
  ReceiveEveryPrefix(samples);
}

}  // namespace
}  // namespace velmar::test
