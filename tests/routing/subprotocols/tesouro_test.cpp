/*
 * Checks the tesouro sub-protocol from the client's side: the bytes of an outgoing order, what
 * each reply becomes for the routing manager, and what a service state or a lost connection does.
 * Receive hands a frame to the client without a login, while the peer that LogIn returns is the
 * server's end of a connection, needed where sent bytes or a close must be seen. Live orders are
 * posted at once, but orders marked as history are held until a list end arrives or the connection
 * is lost.
 */
#include "model/routing/treasury_records.h"
#include "sub_protocol_fixture.h"
#include "support/tesouro_frames.h"

namespace velmar::test {
namespace {

using tesouro::TListKind;
using tesouro::TTesouro;
using testing::ElementsAre;
using testing::Field;

// The local ID follows from the message ID, so message 2 has local ID 902 and two orders never
// share one by accident.
TFields UserOrder(std::int64_t nMsgID, bool bHistory) {
  return tesouro::UserOrder{.nMessageID = nMsgID, .nLocalID = 900 + nMsgID, .bHistory = bHistory}.Body();
}

class Tesouro : public TSubProtocolFixture<tesouro::c_nTesouroMessage> {
 protected:
  using TSubProtocolFixture::Receive;
  // Declaring this overload would hide the inherited ones that take a whole frame or a raw inner
  // type, so the using line above has to stay.
  void Receive(TTesouro type, const TFields& body) { Receive(Code(type), body); }
};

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
  // Only the time is given here. The other values come from the defaults of tesouro::NewOrder, so
  // the record sent above must agree with them field by field.
  const TBytes expected = tesouro::NewOrder{.dtNow = Now()}.Bytes();
  // The two texts take 3 and 4 bytes, and the rest of the request takes 52.
  EXPECT_EQ(expected.size(), 59U);
  peer.Expect(expected);
  // The peer having the bytes does not prove that the notice has been posted, so the client's
  // thread has to settle first.
  Settle(m_Client->ThreadID());
  const auto orders = m_Manager.TakePosted<TesouroUserOrderRec>(WM_TESOURO_USERORDER);
  ASSERT_EQ(orders.size(), 1U);
  // The peer has answered nothing, so this code and text come from the client itself.
  EXPECT_EQ(orders[0].nResultCode, 2);
  EXPECT_EQ(orders[0].strResult, "Enviando ordem ao KrovanProxy");
  EXPECT_EQ(orders[0].nVelmarID, 55);
  EXPECT_FALSE(orders[0].bHistory);
}

TEST(TesouroRequests, RefusesTextsThatOneByteACharacterCannotCarry) {
  // The buffer has the full request size, so a result of 0 below is not caused by a lack of room.
  std::array<std::uint8_t, c_nMaxRequestSize> buffer{};
  EXPECT_EQ(TTesouroProtocolDecoder::BuildNewTesouroOrderPacket(buffer, {.strAccountID = "A", .strSenha = "€"}), 0U);
  // The letter ç has a one-byte form and counts as 1, giving 54 in all. Left as two bytes of UTF-8
  // it would give 55.
  EXPECT_EQ(TTesouroProtocolDecoder::BuildNewTesouroOrderPacket(buffer, {.strAccountID = "ç", .strSenha = "p"}),
            1U + 1U + 52U);
}

TEST_F(Tesouro, PostsLiveOrdersAtOnceAndHistoryOnItsListEnd) {
  Receive(TTesouro::UserOrder, UserOrder(1, false));
  Receive(TTesouro::UserOrder, UserOrder(2, true));
  Receive(TTesouro::UserOrder, UserOrder(3, true));
  const auto live = m_Manager.TakePosted<TesouroUserOrderRec>(WM_TESOURO_USERORDER);
  ASSERT_EQ(live.size(), 1U);
  EXPECT_EQ(live[0].nMsgID, 1);
  EXPECT_EQ(live[0].nBrokerID, c_nBroker);
  EXPECT_EQ(live[0].strClrOrdID, "CL1");
  EXPECT_EQ(live[0].dtCreation, 45'000.25);

  Receive(TTesouro::ListEnd, tesouro::ListEnd{}.Body());
  // The second list end shows that the first one emptied the history: it still posts a list, but
  // with nothing in it.
  Receive(TTesouro::ListEnd, tesouro::ListEnd{}.Body());
  const auto lists =
      m_Manager.TakePosted<std::int32_t, std::string, std::vector<TesouroUserOrderRec>>(WM_TESOURO_USERORDER_LIST);
  ASSERT_EQ(lists.size(), 2U);
  EXPECT_EQ(std::get<1>(lists[0]), "A");
  EXPECT_THAT(std::get<2>(lists[0]),
              ElementsAre(Field(&TesouroUserOrderRec::nMsgID, 2), Field(&TesouroUserOrderRec::nMsgID, 3)));
  EXPECT_TRUE(std::get<2>(lists[1]).empty());
}

TEST_F(Tesouro, AListEndOfTheUsersTitlesHandsOverAnEmptyList) {
  // The kind picks the way out: titles go through a call on the routing manager, not through the
  // posted order list.
  Receive(TTesouro::ListEnd, tesouro::ListEnd{.Kind = TListKind::UserTitles}.Body());
  const auto lists =
      m_Manager.Take<TesouroAccountListRec>(TRecordingRoutingManager::TOperation::SafeAddTesouroUserTitles);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(lists[0].strAccountID, "A");
  EXPECT_TRUE(lists[0].lstData.empty());
}

TEST_F(Tesouro, PostsResultsAndInformation) {
  Receive(TTesouro::LoginResult, tesouro::LoginResult{.nResult = 3}.Body());
  Receive(TTesouro::Result, tesouro::Result{.nMessageID = 77, .nResultCode = 4, .strMessage = "feito"}.Body());
  Receive(TTesouro::Info, tesouro::Info{.strShortName = "XP", .strFullName = "XP Investimentos"}.Body());
  const auto logins = m_Manager.TakePosted<std::uint8_t, std::int32_t>(WM_TESOURO_LOGIN_RETURN);
  ASSERT_EQ(logins.size(), 1U);
  // The explicit uint8_t keeps the tuple's type equal to the posted one. The broker comes from the
  // frame's header, not from the login result.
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
  // Version 0 does no harm while the broker is disconnected, and the state is posted. With the
  // default state, the same version further down closes the connection and posts nothing.
  Receive(
      ServiceState{.nService = tesouro::c_nTesouroService, .state = TServiceState::BrokerDisconnected, .nVersion = 0}
          .Bytes());
  const auto states = m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_TESOURO_CONNECTION_STATE);
  ASSERT_EQ(states.size(), 1U);
  EXPECT_EQ(std::get<1>(states[0]), TBrokerConnectionState{3});

  peer.Send(ServiceState{.nService = tesouro::c_nTesouroService, .nVersion = 0}.Bytes());
  peer.ExpectClosed();
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument in two.
  EXPECT_TRUE((m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_TESOURO_CONNECTION_STATE).empty()));
}

TEST_F(Tesouro, ADisconnectionForgetsTheHistoryReceived) {
  auto peer = LogIn();
  Receive(TTesouro::UserOrder, UserOrder(2, true));
  peer.Close();
  // The client notices the close in its own time. Without this wait the list end could overtake it
  // and still find order 2 in the history.
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  Receive(TTesouro::ListEnd, tesouro::ListEnd{}.Body());
  const auto lists =
      m_Manager.TakePosted<std::int32_t, std::string, std::vector<TesouroUserOrderRec>>(WM_TESOURO_USERORDER_LIST);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_TRUE(std::get<2>(lists[0]).empty());
}

TEST_F(Tesouro, SurvivesEveryMessageCutShort) {
  // Nothing is asserted about the outcome, since ReceiveEveryPrefix discards it; the test passes
  // if the client gets through every prefix. A new inner type is covered only once it is added
  // here.
  const std::pair<std::uint8_t, TFields> samples[] = {
      {Code(TTesouro::LoginResult), tesouro::LoginResult{}.Body()},
      {Code(TTesouro::Result), tesouro::Result{}.Body()},
      {Code(TTesouro::Market), tesouro::Market{}.Body()},
      {Code(TTesouro::Title), tesouro::Title{}.Body()},
      {Code(TTesouro::ListEnd), tesouro::ListEnd{}.Body()},
      {Code(TTesouro::Info), tesouro::Info{}.Body()},
      {Code(TTesouro::UserOrder), UserOrder(1, true)},
  };
  ReceiveEveryPrefix(samples);
}

}  // namespace
}  // namespace velmar::test
