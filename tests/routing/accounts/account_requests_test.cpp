// The order requests of an account and the server's answers to them: new orders, cancels and changes, message
// results and order reports, and the questions about open orders and cancels that wait.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "core/globals.h"
#include "core/mailboxes.h"
#include "model/market/exchange_manager.h"
#include "model/routing/order_requests.h"
#include "support/loops.h"
#include "support/recording_routing_feed.h"
#include "support/running_replay.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"
#include "tests/routing/accounts/account_fixture.h"

namespace velmar::test {
namespace {

// A change of an order's price and quantity, with every other term left as the record's defaults keep it.
ChangeOrderRec PriceAndQuantity(std::string strClOrdID, double dPrice, std::int64_t nQtd) {
  // Designated initialisers leave the members not named here at the defaults of ChangeOrderRec.
  // The id is taken by value and moved, so a caller may pass a literal or a string it still needs.
  return {.strClOrdID = std::move(strClOrdID), .dNewPrice = dPrice, .nNewQtd = nQtd};
}

// Times are counted in days, so .5 is noon. That leaves room for the offsets the tests use: 0.2 of
// a day is 4 h 48 min, and c_dtNow - 0.2 still falls on the same day.
constexpr TDateTime c_dtNow = 46'020.5;
constexpr std::string_view c_stOrderResult = "StatusOrders";

// Builds the server's report on an order of 100 for account 4321. The close date follows the
// status: a final one such as bstFilled closes at lastUpdate, while bstNew gets 0, which means
// still open.
KrovanOrderRec Report(const std::string& clOrdID, std::int64_t nMessageID, TOrderStatus status,
                      TDateTime lastUpdate = c_dtNow) {
  // Only a full fill empties the leaves. Every other status reports 100 left, canceled and
  // partially filled included, so a test that cares about the split sets nCumQtd and nLeavesQtd
  // itself.
  const bool filled = status == TOrderStatus::bstFilled;
  KrovanOrderRec report =
      AccountFixture::ReportOf("4321", {.strClOrdID = clOrdID,
                                        .nMessageID = nMessageID,
                                        .dtLastUpdate = lastUpdate,
                                        .dtCloseDate = TOrderEvents::IsFinalStatus(status) ? lastUpdate : 0,
                                        .Status = status,
                                        .nLeavesQtd = filled ? 0 : 100,
                                        .dtCreationDate = c_dtNow - 0.01});
  report.nQtd = 100;
  report.TipoOrdem = TOrderType::botMarket;
  report.nTaskID = -1;
  return report;
}

// Gives the tests one account at a fixed time, an exchange list with a replay exchange, and a
// broker that takes market and limit orders. Members are built before the constructor body runs,
// so m_Clock and m_Account already exist when the server time and the exchange manager are set up.
// The destructor body likewise runs while the account still lives.
class AccountRequests : public AccountFixture {
 protected:
  AccountRequests() {
    // Ties the server's time to the moment of the local marker. m_Clock already stands at c_dtNow
    // here, so both clocks tell the same time.
    SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(c_dtNow), TTimeMarker::Create()));
    CreateExchangeManager();
    // Exchange '1' is a replay of 'B'. This entry is what makes {"PETR4", '1'} a replay asset and
    // {"PETR4", 'B'} a real one in the tests below.
    g_ExchangeManager.load()->AddExchangeInfo(
        {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
    // This is the starting access. A test that needs another calls SetAccessType again, as the
    // replay tests do with batTeste and the refusal test does with an empty set of order types.
    SetAccessType(TBrokerAccessType::batDMA1, MarketAndLimit());
  }
  ~AccountRequests() override {
    DestroyExchangeManager();
    ResetRuntimeGlobals();
  }

  // Asks the account for a market buy of 100 and returns the order it recorded, or null when it
  // refused, with the reason in m_strMessage. The order has no client order id yet, so until a
  // report brings one it is known by its message id.
  TRoteamentoOrder* NewMarketOrder(TRoteamentoAccount& account, std::int64_t nMessageID,
                                   TAssetIdentifier asset = {"PETR4", 'B'}, const std::string& subAccount = "") {
    // Cleared first, so that text found after the call comes from this request and not from an
    // earlier refusal.
    m_strMessage.clear();
    const SendOrderRec request{
        .AccDesc = TAccountDescription(account.GetCorretoraID(), account.AccountID(), subAccount),
        .AssetID = asset,
        .dPrice = 0,
        .dStopPrice = -1,
        .nQtd = 100,
        .TipoOrdem = TOrderType::botMarket,
        .Side = TOrderSide::bosBuy,
        .bifValidade = TOrderValidity::btfDay,
        .ostOrderSource = TOrderOrigin::ostOrderListRotForm,
        .Strategy = TBrokerStrategyType::stNormal};
    // The Velmar id is ten times the message id, so the two can't be mistaken for each other in a
    // log: message 30 shows as VelmarID=300.
    return account.AddOrderMessage(request, {.nMessageID = nMessageID, .nVelmarID = nMessageID * 10}, m_strMessage);
  }

  // The order of a request, confirmed by a report with its client order id.
  TRoteamentoOrder* Confirmed(const std::string& clOrdID, std::int64_t nMessageID,
                              TOrderStatus status = TOrderStatus::bstNew) {
    // The pointer returned here is dropped on purpose. The report below carries the same message
    // id, and NewOrderFull hands back the order it matched.
    NewMarketOrder(*m_Account, nMessageID);
    KrovanOrderRec report = Report(clOrdID, nMessageID, status);
    TOrderUpdateType type{};
    bool changed = false;
    return m_Account->NewOrderFull(report, type, changed);
  }

  // Adds up the checksums of today's orders afresh, to be compared with the total the account
  // keeps as orders come and change. The sum is unsigned and wraps at 32 bits. Replay orders are
  // left out, since they have a checksum of their own.
  std::uint32_t SumOfToday() const {
    std::uint32_t sum = 0;
    for (const auto& order : m_Account->OrdersToday()) sum += order->m_Checksum.Checksum();
    return sum;
  }

  // Declared before the account, so the time is fixed before the account is built and stays fixed
  // until it is gone.
  TTestClock m_Clock{c_dtNow};
  // A test may replace the account with a new one. Pointers to orders of the old account are then
  // no longer valid.
  std::unique_ptr<TRoteamentoAccount> m_Account = NewAccount();
  std::string m_strMessage;
};

TEST_F(AccountRequests, ANewOrderWaitsInStatus203UntilAReportMatchedByItsMessageIdConfirmsIt) {
  TRoteamentoOrder* order = NewMarketOrder(*m_Account, 5);
  ASSERT_NE(order, nullptr) << m_strMessage;
  EXPECT_EQ(order->Status(), TOrderStatus::bstClientCreated);
  // With no client order id on the order, message id 5 is all the report below has to match it by.
  EXPECT_TRUE(order->ClOrdID().empty());
  EXPECT_EQ(order->m_Details.m_ostLastUserOrigin, TOrderOrigin::ostOrderListRotForm);
  EXPECT_EQ(m_Account->Checksum(), order->m_Checksum.Checksum());

  KrovanOrderRec report = Report("C5", 5, TOrderStatus::bstNew);
  TOrderUpdateType type{};
  bool changed = false;
  // The same pointer comes back: the report updates the waiting order and does not create a second
  // one, as the count of 1 confirms further down.
  EXPECT_EQ(m_Account->NewOrderFull(report, type, changed), order);
  EXPECT_EQ(type, TOrderUpdateType::outUpdate);
  EXPECT_TRUE(changed);
  EXPECT_EQ(order->ClOrdID(), "C5");
  EXPECT_EQ(order->Status(), TOrderStatus::bstNew);
  EXPECT_EQ(m_Account->OrdersToday().size(), 1U);
  // The confirmation changed the order's own checksum, so the account must have replaced the old
  // term in its total and not added the new one on top.
  EXPECT_EQ(m_Account->Checksum(), SumOfToday());
}

// Each report's broker and exchange ids and its message reach the order whole, and a later report's replace them:
// texts longer than a short string's room, so that each lies in memory of its own.
TEST_F(AccountRequests, AnOrderShowsTheIdsAndMessageOfItsLatestReport) {
  TRoteamentoOrder* order = NewMarketOrder(*m_Account, 8);
  ASSERT_NE(order, nullptr) << m_strMessage;
  // The tag is the only difference between the texts of two reports, so a text kept from the first
  // report would show at once.
  const auto report = [](TOrderStatus status, const std::string& tag) {
    KrovanOrderRec made = Report("C8", 8, status);
    made.strOrderID = "broker order number " + tag;
    made.strSecondaryOrderID = "exchange order number " + tag;
    made.strMessage = "the broker's word on the order, " + tag;
    return made;
  };
  TOrderUpdateType type{};
  bool changed = false;
  KrovanOrderRec accepted = report(TOrderStatus::bstNew, "first");
  ASSERT_EQ(m_Account->NewOrderFull(accepted, type, changed), order);
  EXPECT_EQ(order->OrderID(), "broker order number first");
  EXPECT_EQ(order->SecondaryOrderID(), "exchange order number first");
  EXPECT_EQ(order->TextMessage(), "the broker's word on the order, first");

  KrovanOrderRec canceled = report(TOrderStatus::bstCanceled, "second");
  // A canceled order still takes the ids and the message of the report that closed it.
  ASSERT_EQ(m_Account->NewOrderFull(canceled, type, changed), order);
  EXPECT_TRUE(changed);
  EXPECT_EQ(order->OrderID(), "broker order number second");
  EXPECT_EQ(order->SecondaryOrderID(), "exchange order number second");
  EXPECT_EQ(order->TextMessage(), "the broker's word on the order, second");
  EXPECT_EQ(m_Account->Checksum(), SumOfToday());
}

// The checksum adds its terms up, so a fill that moves 20 from the leaves to the traded quantity leaves it as it was:
// the order has changed all the same, and only the same report again changes nothing.
TEST_F(AccountRequests, AReportThatKeepsTheChecksumButChangesTheOrderIsAChange) {
  TRoteamentoOrder* order = Confirmed("C7", 7, TOrderStatus::bstPartiallyFilled);
  ASSERT_NE(order, nullptr);
  // Both quantities are derived from the traded one: 40 traded leaves 60, and 60 traded leaves 40.
  // Either way they add up to 100, which is why the checksum can't tell the two reports apart.
  const auto partial = [](std::int64_t traded) {
    KrovanOrderRec report = Report("C7", 7, TOrderStatus::bstPartiallyFilled);
    report.nCumQtd = traded;
    report.nLeavesQtd = 100 - traded;
    return report;
  };
  TOrderUpdateType type{};
  bool changed = false;
  KrovanOrderRec first = partial(40);
  m_Account->NewOrderFull(first, type, changed);
  ASSERT_TRUE(changed);
  // Taken after the first partial fill, when 40 are traded and 60 are left, as the value the
  // second fill must reproduce.
  const std::uint32_t checksum = order->m_Checksum.Checksum();

  KrovanOrderRec second = partial(60);
  EXPECT_EQ(m_Account->NewOrderFull(second, type, changed), order);
  EXPECT_EQ(order->m_Checksum.Checksum(), checksum);
  EXPECT_EQ(order->TradedQtd(), 60);
  EXPECT_TRUE(changed);

  KrovanOrderRec again = partial(60);
  // The flag is still true from the call before, so a false here shows that NewOrderFull also
  // writes it when nothing has changed.
  m_Account->NewOrderFull(again, type, changed);
  EXPECT_FALSE(changed);
}

TEST_F(AccountRequests, AnOfficeWithoutASubAccountAndAnOrderTypeTheBrokerLacksAreRefused) {
  // The sub-account of NewMarketOrder is empty by default, which an account of this user type may
  // not leave so.
  const auto office = NewAccount("7", TUserType::utPropOffice);
  EXPECT_EQ(NewMarketOrder(*office, 1), nullptr);
  EXPECT_EQ(m_strMessage, "Action not allowed without a Subaccount selected");
  // The broker now offers no order type at all, so even a market order from the ordinary account
  // is refused.
  SetAccessType(TBrokerAccessType::batDMA1, {});
  EXPECT_EQ(NewMarketOrder(*m_Account, 2), nullptr);
  EXPECT_FALSE(m_strMessage.empty());
  // A refused request must leave no trace: no order in the list and nothing in the checksum.
  EXPECT_TRUE(m_Account->OrdersToday().empty());
  EXPECT_EQ(m_Account->Checksum(), 0U);
}

TEST_F(AccountRequests, AnOrderOnAReplayAssetCountsOnlyInTheReplayChecksum) {
  SetAccessType(TBrokerAccessType::batTeste, MarketAndLimit());
  // Same ticker as in the other tests, but on replay exchange '1'. The exchange alone sends the
  // order to the replay list.
  const auto* order = NewMarketOrder(*m_Account, 3, {"PETR4", '1'});
  ASSERT_NE(order, nullptr) << m_strMessage;
  EXPECT_EQ(m_Account->OrdersReplay().size(), 1U);
  EXPECT_TRUE(m_Account->OrdersToday().empty());
  // The total of the real orders stays at zero. A replay order counted there would make the
  // account look out of step with its list of today's orders.
  EXPECT_EQ(m_Account->Checksum(), 0U);
  EXPECT_EQ(m_Account->ChecksumReplay(), order->m_Checksum.Checksum());
}

// A recorded cancel does not close the order. It puts the order back in bstClientCreated, waiting
// for the server's answer, and that state in turn bars a second cancel.
TEST_F(AccountRequests, ACancelIsRecordedOnlyForAWorkingOrderFoundByItsClientOrderId) {
  TRoteamentoOrder* order = Confirmed("C1", 1);
  ASSERT_NE(order, nullptr);
  // An empty id finds nothing, although a working order exists.
  EXPECT_FALSE(m_Account->AddOrderCancel("", m_strMessage, 9, TOrderOrigin::ostBoletaTurboForm));
  EXPECT_EQ(m_strMessage, "Order not found");
  EXPECT_TRUE(m_Account->AddOrderCancel("C1", m_strMessage, 9, TOrderOrigin::ostBoletaTurboForm));
  EXPECT_EQ(order->Status(), TOrderStatus::bstClientCreated);
  // The origin of the cancel replaces that of the request which created the order,
  // ostOrderListRotForm.
  EXPECT_EQ(order->m_Details.m_ostLastUserOrigin, TOrderOrigin::ostBoletaTurboForm);
  EXPECT_EQ(m_Account->Checksum(), SumOfToday());
  // A change recorded in 203, with no execution type of its own yet.
  m_strMessage.clear();
  EXPECT_FALSE(m_Account->AddOrderCancel("C1", m_strMessage, 10, TOrderOrigin::ostBoletaTurboForm));
  EXPECT_EQ(m_strMessage, "Order status does not allow cancel");

  // A closed order is refused with a text of its own, so the caller can tell an order that is done
  // from one that is only busy.
  Confirmed("C2", 2, TOrderStatus::bstFilled);
  EXPECT_FALSE(m_Account->AddOrderCancel("C2", m_strMessage, 11, TOrderOrigin{}));
  EXPECT_EQ(m_strMessage, "Order is already closed");
}

TEST_F(AccountRequests, AnOrderWaitingForAnUpdateTellsSoAndOneWaitingForItsCancelKeepsTheText) {
  // The execution type of the last report decides the answer. With 202, 204 and 205 the caller's
  // text is replaced; with 201 a cancel is already under way, so the text is left alone and only
  // the log tells of it.
  const struct {
    std::uint8_t nExecType;
    std::string expected;
    const char* log;
  } cases[] = {
      {202, "Ordem está aguardando atualização", "AddOrderCancel : Ordem aguardando atualização"},
      {204, "Ordem está aguardando atualização", "AddOrderCancel : Ordem aguardando atualização"},
      {205, "Ordem está aguardando atualização", "AddOrderCancel : Ordem aguardando atualização"},
      {201, "earlier text", "AddOrderCancel : Ordem já está aguardando cancelamento"},
  };
  // The cases share one account, so each needs its own message id, here 21 to 24, and its own
  // client order id, such as W202.
  std::int64_t message = 20;
  for (const auto& test : cases) {
    const std::string id = "W" + std::to_string(test.nExecType);
    NewMarketOrder(*m_Account, ++message);
    KrovanOrderRec report = Report(id, message, TOrderStatus::bstPendingCancel);
    report.ExecType = TReportExecType{test.nExecType};
    TOrderUpdateType type{};
    bool changed = false;
    m_Account->NewOrderFull(report, type, changed);
    // Seeded with a known text, so that a message left untouched can be told from one that was
    // cleared or rewritten.
    m_strMessage = "earlier text";
    EXPECT_FALSE(m_Account->AddOrderCancel(id, m_strMessage, 99, TOrderOrigin{}));
    EXPECT_EQ(m_strMessage, test.expected);
    EXPECT_TRUE(m_Log.Contains(test.log)) << m_Log.Text();
  }
}

TEST_F(AccountRequests, AChangeIsRecordedForAWorkingOrderAndRefusedWithTheStateOtherwise) {
  TRoteamentoOrder* order = Confirmed("C1", 1);
  ASSERT_NE(order, nullptr);
  // The change is kept as message 7, beside the order's first request, message 1. The rejection
  // test below relies on the two being distinct.
  EXPECT_EQ(m_Account->AddOrderChange(PriceAndQuantity("C1", 11.0, 200), 7, m_strMessage), order);
  EXPECT_TRUE(m_strMessage.empty());
  EXPECT_EQ(order->Status(), TOrderStatus::bstClientCreated);
  // The new quantity is held apart as a pending one. The order's own quantity does not take it
  // over yet, so a rejection can still undo the change.
  EXPECT_EQ(order->m_Events.ChangingQtd(), 200);
  EXPECT_EQ(m_Account->Checksum(), SumOfToday());
  // The first change still waits for its answer, and a second one is refused until then. The order
  // stays with the change to 200 at 11.0.
  EXPECT_EQ(m_Account->AddOrderChange(PriceAndQuantity("C1", 12.0, 200), 8, m_strMessage), nullptr);
  EXPECT_EQ(m_strMessage, "Order status does not allow editing");
  EXPECT_EQ(m_Account->AddOrderChange(PriceAndQuantity("none", 12.0, 200), 8, m_strMessage), nullptr);
  EXPECT_EQ(m_strMessage, "Order not found");
  Confirmed("C2", 2, TOrderStatus::bstFilled);
  EXPECT_EQ(m_Account->AddOrderChange(PriceAndQuantity("C2", 12.0, 200), 9, m_strMessage), nullptr);
  EXPECT_EQ(m_strMessage, "Order is already closed");
}

// The change to 200 is message 7 and the order's first request is message 1. A rejection of 7
// brings the order back to bstNew and clears the pending quantity to -1. A rejection of 1 is late
// news about an older request, so the change goes on waiting with 200.
TEST_F(AccountRequests, ARejectionUndoesAChangeOnlyWhenItNamesTheCurrentRequestAndIsCountedEitherWay) {
  const struct {
    const char* name;
    std::int64_t nMessageID;
    TOrderStatus status;
    std::int64_t changingQtd;
  } cases[] = {
      {"the change itself", 7, TOrderStatus::bstNew, -1},
      {"the order's first request", 1, TOrderStatus::bstClientCreated, 200},
  };
  for (const auto& test : cases) {
    // A new capture for each case, so that the check for exactly one statistic is not disturbed by
    // the case before.
    TStatisticCapture statistics;
    // Replacing the account lets both cases use the same client order id and the same message ids
    // again.
    m_Account = NewAccount();
    TRoteamentoOrder* order = Confirmed("C1", 1);
    m_Account->AddOrderChange(PriceAndQuantity("C1", 11.0, 200), 7, m_strMessage);
    TRoteamentoOrder* matched = nullptr;
    // The result is true in both cases, as it tells that the order was found and not that the
    // change was undone.
    EXPECT_TRUE(m_Account->NewMessageResult({.nMessageID = test.nMessageID,
                                             .ResultCode = TMessageResultCode::mrcRejectedBroker,
                                             .strMessage = "no",
                                             .strClOrdID = "C1"},
                                            matched))
        << test.name;
    EXPECT_EQ(matched, order) << test.name;
    EXPECT_EQ(order->Status(), test.status) << test.name;
    EXPECT_EQ(order->m_Events.ChangingQtd(), test.changingQtd) << test.name;
    // The quantity is still 100 in both cases: the 200 was only ever pending.
    EXPECT_EQ(order->Qtd(), 100) << test.name;
    EXPECT_EQ(m_Account->Checksum(), SumOfToday()) << test.name;
    EXPECT_THAT(statistics.Named(c_stOrderResult), testing::ElementsAre("no|Corretora|Unknown - Market")) << test.name;
  }
}

// A new order that is refused has no earlier state to go back to, unlike a rejected change. It is
// closed where it stands, and the close date is what marks it as done.
TEST_F(AccountRequests, ARejectedNewOrderEndsIn204WithACloseDate) {
  TStatisticCapture statistics;
  TRoteamentoOrder* fresh = NewMarketOrder(*m_Account, 30);
  TRoteamentoOrder* matched = nullptr;
  // The result carries no client order id, because the server never confirmed the order, so
  // message id 30 alone finds it.
  EXPECT_TRUE(m_Account->NewMessageResult(
      {.nMessageID = 30, .ResultCode = TMessageResultCode::mrcRejectedKrovan, .strMessage = "refused"}, matched));
  EXPECT_EQ(matched, fresh);
  EXPECT_EQ(fresh->Status(), TOrderStatus::bstOrderNotCreated);
  EXPECT_NE(fresh->CloseDate(), 0);
  EXPECT_EQ(m_Account->Checksum(), SumOfToday());
  EXPECT_THAT(statistics.Named(c_stOrderResult), testing::ElementsAre("refused|Corretora|OrderListRotForm - Market"));
  EXPECT_TRUE(m_Log.Contains("NewMessageResult Rejected : Message=refused VelmarID=300")) << m_Log.Text();
}

// A client order id, once given, is binding: the match does not fall back to the message id, even
// when that one fits.
TEST_F(AccountRequests, AResultWithAClientOrderIdMatchesOnlyTheOrderThatHasIt) {
  Confirmed("C1", 1);
  TRoteamentoOrder* matched = nullptr;
  // Message id 1 belongs to the order C1, yet the result names C9, so nothing is matched and the
  // pointer stays null.
  EXPECT_FALSE(m_Account->NewMessageResult(
      {.nMessageID = 1, .ResultCode = TMessageResultCode::mrcAccepted, .strClOrdID = "C9"}, matched));
  EXPECT_EQ(matched, nullptr);
  // The same message id without a client order id, but with the code for an invalid wallet
  // transfer, is not taken as an order's result either.
  EXPECT_FALSE(m_Account->NewMessageResult(
      {.nMessageID = 1, .ResultCode = TMessageResultCode::mrcInvalidWalletTransfer}, matched));
}

// The order was not requested through this account object, so its first report creates it and is
// told as outNew. The later fill finds the same order and is told as outUpdate, and it must not
// send the success statistic a second time.
TEST_F(AccountRequests, AFillSeenFirstCreatesTheOrderAndSendsTheSuccessStatisticOnce) {
  TStatisticCapture statistics;
  KrovanOrderRec partial = Report("X", 50, TOrderStatus::bstPartiallyFilled);
  TOrderUpdateType type{};
  bool changed = false;
  TRoteamentoOrder* order = m_Account->NewOrderFull(partial, type, changed);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(type, TOrderUpdateType::outNew);
  EXPECT_TRUE(changed);
  EXPECT_EQ(m_Account->Checksum(), order->m_Checksum.Checksum());
  // A later event of the same order: 0.001 of a day is 86.4 seconds after the first report.
  KrovanOrderRec fill = Report("X", 50, TOrderStatus::bstFilled, c_dtNow + 0.001);
  fill.nEventID = 2;
  EXPECT_EQ(m_Account->NewOrderFull(fill, type, changed), order);
  EXPECT_EQ(type, TOrderUpdateType::outUpdate);
  EXPECT_EQ(statistics.Named(c_stOrderResult).size(), 1U);
  // No request of a user stands behind this order, so its origin reads Unknown.
  EXPECT_EQ(statistics.Named(c_stOrderResult)[0], "Success|Corretora|Unknown - Market");
}

TEST_F(AccountRequests, AStaleRejectionSoonAfterTheConnectionCameUpIsToldWithoutText) {
  NewMarketOrder(*m_Account, 1);
  std::vector<TRoteamentoOrder*> waiting = {m_Account->GetTodayOrders()[0].get()};
  // Something must be waiting for a cancel-then-zero, so that the rejections below have one to
  // abort.
  m_Account->CancelThenZero().AddPendingCancelOrders(&waiting, TOrderOrigin{}, "", "");
  // The connection comes up at c_dtNow and the test does not move the clock afterwards. The two
  // rejections therefore differ only in the time they carry themselves.
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  // Rejected ten minutes ago, seen within the first minute of the connection.
  KrovanOrderRec stale = Report("R", -1, TOrderStatus::bstRejected, c_dtNow - 10.0 / 1440);
  stale.strMessage = "old refusal";
  TOrderUpdateType type{};
  bool changed = false;
  m_Account->NewOrderFull(stale, type, changed);
  // The text is withheld from Message but kept in OriginalMessage, so the log still shows what the
  // broker said.
  EXPECT_TRUE(
      m_Log.Contains("AbortCancelThenZero : BrokerID=12 Conta=4321 Wallet=0 Subconta= Message= "
                     "OriginalMessage=old refusal"))
      << m_Log.Text();

  // A fresh one is told with its text.
  KrovanOrderRec fresh = Report("F", -1, TOrderStatus::bstRejected, c_dtNow);
  fresh.strMessage = "new refusal";
  m_Account->NewOrderFull(fresh, type, changed);
  EXPECT_TRUE(m_Log.Contains("Message=new refusal OriginalMessage=new refusal")) << m_Log.Text();
}

// A rejected change leaves its order working, so the rejection speaks for the cancel-then-zero under way, if any.
TEST_F(AccountRequests, ARejectedChangeAbandonsACancelThenZeroOnlyWhileOneWaits) {
  Confirmed("C1", 1);
  Confirmed("C2", 2);
  TRoteamentoOrder* waiting = Confirmed("C3", 3);
  // ASSERT_NE returns from the lambda alone and needs it to return nothing. A failure there marks
  // the test as failed but lets the lines after the call run.
  const auto rejectChange = [this](const std::string& clOrdID, std::int64_t nMessageID) {
    m_Account->AddOrderChange(PriceAndQuantity(clOrdID, 11.0, 200), nMessageID, m_strMessage);
    TRoteamentoOrder* matched = nullptr;
    m_Account->NewMessageResult({.nMessageID = nMessageID,
                                 .ResultCode = TMessageResultCode::mrcRejectedBroker,
                                 .strMessage = "no",
                                 .strClOrdID = clOrdID},
                                matched);
    ASSERT_NE(matched, nullptr);
    // No close date: the order goes on working after its change was refused.
    EXPECT_EQ(matched->CloseDate(), 0);
  };
  // No cancel waits yet, so this rejection must not speak of any.
  rejectChange("C1", 7);
  EXPECT_FALSE(m_Log.Contains("AbortingCancelThenZero")) << m_Log.Text();

  std::vector<TRoteamentoOrder*> orders = {waiting};
  m_Account->CancelThenZero().AddPendingCancelOrders(&orders, TOrderOrigin{}, "digest", "");
  // The rejected order is C2 while the one waiting is C3. The rejection of any order's change can
  // end the cancel-then-zero, not just that of an order on the list.
  rejectChange("C2", 8);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.AbortCancelThenZero : AbortingCancelThenZero : ClOrdId=C2"))
      << m_Log.Text();
  EXPECT_FALSE(m_Account->CancelThenZero().HasPendingCancelOrders());
}

TEST_F(AccountRequests, AnOrderLeavesTheWaitingCancelsOnceAndAnEmptiedListGoes) {
  NewMarketOrder(*m_Account, 1);
  NewMarketOrder(*m_Account, 2);
  // The list holds plain pointers to orders the account owns, in the order in which they were
  // requested, so index 0 is message 1.
  std::vector<TRoteamentoOrder*> waiting = {m_Account->GetTodayOrders()[0].get(), m_Account->GetTodayOrders()[1].get()};
  m_Account->CancelThenZero().AddPendingCancelOrders(&waiting, TOrderOrigin{}, "digest", "");
  // Adding the same two orders again must not double them. The list still has 2, and the log tells
  // QtdPeding=2 for this call as well, which makes the count of 2 below.
  m_Account->CancelThenZero().AddPendingCancelOrders(&waiting, TOrderOrigin{}, "digest", "");
  ASSERT_EQ(m_Account->CancelThenZero().WaitingToCancelOrders()->size(), 2U);
  EXPECT_EQ(m_Log.Count("QtdPeding=2"), 2);
  EXPECT_TRUE(m_Account->CancelThenZero().HasPendingCancelOrders({"PETR4", 'B'}, 0));
  EXPECT_FALSE(m_Account->CancelThenZero().HasPendingCancelOrders({"VALE3", 'B'}, 0));
  m_Account->CancelThenZero().RemovePendingCancelOrder(waiting[0]);
  // The order was not confirmed, so ClOrdID is empty and the other two ids identify it.
  // RemainCount is taken after the removal: 2 less 1.
  EXPECT_TRUE(
      m_Log.Contains("RemovePendingCancelOrder  BrokerID=12 Conta=4321 ClOrdID= MessageID=1 VelmarID=10 "
                     "RemainCount=1"))
      << m_Log.Text();
  // With the last order gone the list itself goes too, so both questions answer no.
  m_Account->CancelThenZero().RemovePendingCancelOrder(waiting[1]);
  EXPECT_FALSE(m_Account->CancelThenZero().HasWaitingToCancelOrders());
  EXPECT_FALSE(m_Account->CancelThenZero().HasPendingCancelOrders());
}

// The broker sends the cancel; what it puts on the wire is the broker's own test.
TEST_F(AccountRequests, AWaitingCancelGoesOutOnceTheOrderIsConfirmedAndAClosedOneOnlyLeavesTheList) {
  TRoteamentoOrder* first = NewMarketOrder(*m_Account, 1);
  TRoteamentoOrder* second = NewMarketOrder(*m_Account, 2);
  ASSERT_NE(second, nullptr) << m_strMessage;
  const std::vector<TRoteamentoOrder*> waiting = {first, second};
  m_Account->CancelThenZero().AddPendingCancelOrders(&waiting, TOrderOrigin::ostBoletaTurboForm, "digest", "");
  TOrderUpdateType type{};
  bool changed = false;

  // Not yet confirmed: it keeps waiting.
  KrovanOrderRec pending = Report("", 1, TOrderStatus::bstClientCreated);
  m_Account->NewOrderFull(pending, type, changed);
  EXPECT_EQ(m_Account->CancelThenZero().WaitingToCancelOrders()->size(), 2U);
  EXPECT_FALSE(m_Log.Contains("VerifyWaitingToCancel SendCancel")) << m_Log.Text();

  // Now the order has an id to cancel by. The cancel is sent once and the order leaves the list,
  // which keeps only the second one.
  KrovanOrderRec confirmed = Report("C1", 1, TOrderStatus::bstNew);
  m_Account->NewOrderFull(confirmed, type, changed);
  EXPECT_EQ(m_Log.Count("VerifyWaitingToCancel SendCancel : CorretoraID=12 AccountID=4321 ClOrdID=C1"), 1)
      << m_Log.Text();
  ASSERT_TRUE(m_Account->CancelThenZero().HasWaitingToCancelOrders());
  EXPECT_EQ(m_Account->CancelThenZero().WaitingToCancelOrders()->size(), 1U);

  // A filled order has nothing left to cancel. It leaves the list without a cancel being sent, and
  // as it was the last one, the whole cancel-then-zero is cleared.
  KrovanOrderRec filled = Report("C2", 2, TOrderStatus::bstFilled);
  m_Account->NewOrderFull(filled, type, changed);
  EXPECT_FALSE(m_Log.Contains("SendCancel : CorretoraID=12 AccountID=4321 ClOrdID=C2")) << m_Log.Text();
  EXPECT_FALSE(m_Account->CancelThenZero().HasWaitingToCancelOrders());
  EXPECT_TRUE(m_Log.Contains("VerifyWaitingToCancel ClearCancelThenZero : CorretoraID=12 AccountID=4321"))
      << m_Log.Text();
}

TEST_F(AccountRequests, HasOpensOrdersLeavesScheduledOrdersOutAndTheWalksStopAtTheFirstClosedOrder) {
  // The orders are put straight into the list, so the push order is the age: the back is the
  // newest, and the walks start there.
  auto& today = m_Account->GetTodayOrders();
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "old open", .dtLastUpdate = c_dtNow - 0.2}));
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "closed",
                                        .dtLastUpdate = c_dtNow - 0.1,
                                        .dtCloseDate = c_dtNow - 0.1,
                                        .Status = TOrderStatus::bstFilled}));
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "scheduled",
                                        .dtLastUpdate = c_dtNow,
                                        .Status = TOrderStatus::bstScheduledOrder,
                                        .nLeavesQtd = 30}));
  const TAssetIdentifier asset{"PETR4", 'B'};
  // The walk passes over the scheduled order and then ends at the closed one, so it does not reach
  // the older open order behind it.
  EXPECT_FALSE(m_Account->HasOpensOrders(asset, false, 200, 0));
  // The totals do count the scheduled order, with its 30 left, and end at the closed one too. Had
  // the old open order been reached, the count would be 2.
  EXPECT_EQ(m_Account->GetTotalOpensOrders(asset, 200, 0), 1);
  EXPECT_EQ(m_Account->GetQtdOpensOrders(asset, 200, 0), 30);
  EXPECT_TRUE(m_Account->OpenOrders().GetHasOpensOrders(asset));
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "new", .dtLastUpdate = c_dtNow, .nLeavesQtd = 10}));
  // One open order that is not scheduled now stands before the closed one: asked with 1 the answer
  // is yes, asked with 2 it is no.
  EXPECT_TRUE(m_Account->HasOpensOrders(asset, false, 1, 0));
  EXPECT_FALSE(m_Account->HasOpensOrders(asset, false, 2, 0));
  EXPECT_FALSE(m_Account->HasOpensOrders(asset, true, 200, 0));
  EXPECT_FALSE(m_Account->HasOpensOrders(asset, false, 200, 8));
}

TEST_F(AccountRequests, AnOpenOrderTellsOfOpenOrdersOnlyWhileSomeOfItsQuantityIsLeft) {
  auto& today = m_Account->GetTodayOrders();
  const TAssetIdentifier asset{"PETR4", 'B'};
  // Open by its status, but with nothing left to trade it does not count.
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "nothing left", .nLeavesQtd = 0}));
  EXPECT_FALSE(m_Account->OpenOrders().GetHasOpensOrders(asset));
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "one left", .nLeavesQtd = 1}));
  EXPECT_TRUE(m_Account->OpenOrders().GetHasOpensOrders(asset));

  // A crypto asset is asked of the open quantity of every wallet.
  const TAssetIdentifier coin{"BTC/USDT", '$'};
  // A precondition of the checks below: the coin must be on a crypto exchange, or they would go
  // the way of the ordinary assets again.
  ASSERT_TRUE(g_ExchangeManager.load()->IsCripto(coin.nBolsa));
  // The open order of PETR4 must not answer for another asset.
  EXPECT_FALSE(m_Account->OpenOrders().GetHasOpensOrders(coin));
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "coin", .nLeavesQtd = 1, .AssetID = coin}));
  EXPECT_TRUE(m_Account->OpenOrders().GetHasOpensOrders(coin));
}

// The walk answers at the newest open order of the asset, whatever stands behind it: a hole in the list ends it only
// when it is met before an answer, and then the answer is no.
TEST_F(AccountRequests, AnOpenOrderOfTheAssetAnswersBeforeTheWalkMeetsWhatStandsBehindIt) {
  auto& today = m_Account->GetTodayOrders();
  const TAssetIdentifier asset{"PETR4", 'B'};
  today.push_back(nullptr);
  // Pushed last, so it is the first one the walk meets, and the hole at the front is not reached.
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "open", .nLeavesQtd = 1}));
  EXPECT_TRUE(m_Account->OpenOrders().GetHasOpensOrders(asset));
  // Now the hole is the newest entry. It ends the walk before the open order, so the answer turns
  // to no although that order is still there.
  today.push_back(nullptr);
  EXPECT_FALSE(m_Account->OpenOrders().GetHasOpensOrders(asset));
}

// A server's open quantity may be any Int64: the smallest counts as the largest, and the sums stay at the largest.
TEST_F(AccountRequests, OpenQuantitiesFromTheServerAtTheEndsOfInt64StayAtTheLargest) {
  // The smallest Int64 has no positive counterpart: its size is 2^63, one more than the largest
  // value 2^63 - 1. Plain negation would overflow, so it has to be brought down to the largest.
  constexpr std::int64_t nLeast = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t nMost = std::numeric_limits<std::int64_t>::max();
  auto& today = m_Account->GetTodayOrders();
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "least", .dtLastUpdate = c_dtNow, .nLeavesQtd = nLeast}));
  const TAssetIdentifier asset{"PETR4", 'B'};
  EXPECT_EQ(m_Account->GetQtdOpensOrders(asset, 200, 0), nMost);
  // Adding 10 to a sum already at the largest value would overflow. The sum has to stay where it
  // is.
  today.push_back(NewOrder(*m_Account, {.strClOrdID = "more", .dtLastUpdate = c_dtNow, .nLeavesQtd = 10}));
  EXPECT_EQ(m_Account->GetQtdOpensOrders(asset, 200, 0), nMost);
  std::int64_t nTotal = 0, nBuy = 0, nSell = 0;
  // The count of orders is not affected by the limit and tells 2. Both orders are buys, so the
  // sell side stays at zero.
  m_Account->GetTotalAndQtdOpenOrders(asset, nTotal, nBuy, nSell, 0);
  EXPECT_EQ(nTotal, 2);
  EXPECT_EQ(nBuy, nMost);
  EXPECT_EQ(nSell, 0);
}

// One risk record holds separate times for the threshold and for the zeroing. An update moves the
// time of its own kind and leaves the other, so news of one can't make the other look fresh.
TEST_F(AccountRequests, MarginRecordsMoveTheirOwnTimeAndTheHistoryComesSorted) {
  m_Account->Definitions().UpdateRiskDefinition(nullptr);
  KrovanRiskAccountRec risk;
  m_Account->Definitions().UpdateRiskDefinition(&risk);
  ASSERT_NE(m_Account->Definitions().AccountRisk(), nullptr);
  KrovanRiskMargemRec l1{
      .strAccountID = "4321", .tmUpdate = TTypeMargem::tmL1, .dtLastUpdate = c_dtNow, .dThreshold = 5};
  m_Account->RiskState().UpdateInfoMargem(l1);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->dtLastUpdateThreshold, c_dtNow);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->dtZeroLastUpdate, 0);
  // Half a day older than the threshold record though it arrives after it, which is what puts the
  // sorting of the history to the test.
  KrovanRiskMargemRec zero{.strAccountID = "4321", .tmUpdate = TTypeMargem::tmZeroPass, .dtLastUpdate = c_dtNow - 0.5};
  m_Account->RiskState().UpdateInfoMargem(zero);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->dtZeroLastUpdate, c_dtNow - 0.5);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->dtLastUpdateThreshold, c_dtNow);
  // The same record a second time adds nothing: the history has 2 entries, not 3.
  m_Account->RiskState().UpdateInfoMargem(zero);
  const auto history = m_Account->RiskState().GetAllocationHistory();
  ASSERT_EQ(history.size(), 2U);
  // The record of c_dtNow - 0.5 comes first although it arrived second, so the history is sorted
  // by time and not by arrival.
  EXPECT_EQ(history[0].tmUpdate, TTypeMargem::tmZeroPass);
  m_Account->RiskState().ClearAllocationHistory();
  EXPECT_TRUE(m_Account->RiskState().GetAllocationHistory().empty());
}

// A date that is no date must not cost the account the rest of the margin update.
TEST_F(AccountRequests, TheAllocationHistoryIsMarkedAskedByAnUnforcedRequestUntilItIsCleared) {
  EXPECT_FALSE(m_Account->RiskState().RequestedAllocationHistory());
  m_Account->RiskState().RequestAllocationHistory(false);
  EXPECT_TRUE(m_Account->RiskState().RequestedAllocationHistory());
  // Clearing drops the mark along with the entries, so the history can be asked for anew.
  m_Account->RiskState().ClearAllocationHistory();
  EXPECT_FALSE(m_Account->RiskState().RequestedAllocationHistory());
  // A forced request leaves the mark as well.
  m_Account->RiskState().RequestAllocationHistory(true);
  EXPECT_TRUE(m_Account->RiskState().RequestedAllocationHistory());
}

TEST_F(AccountRequests, TreasuryTitlesAndOrdersAreReplacedByEachListAndEmptiedByNone) {
  std::vector<TesouroUserTitleRec> titles(2);
  titles[1].strName = "IPCA+ 2035";
  m_Account->Treasury().UpdateTesouroTitles(&titles);
  ASSERT_EQ(m_Account->Treasury().TesouroTitles().size(), 2U);
  EXPECT_EQ(m_Account->Treasury().TesouroTitles()[1].strName, "IPCA+ 2035");
  std::vector<TesouroUserTitleRec> one(1);
  // The new list takes the place of the old one: 1 title is left, not 3.
  m_Account->Treasury().UpdateTesouroTitles(&one);
  EXPECT_EQ(m_Account->Treasury().TesouroTitles().size(), 1U);
  // Null stands for an empty list. It does not mean that the titles stay as they were.
  m_Account->Treasury().UpdateTesouroTitles(nullptr);
  EXPECT_TRUE(m_Account->Treasury().TesouroTitles().empty());

  std::vector<TesouroUserOrderRec> orders(2);
  m_Account->Treasury().UpdateTesouroUserOrders(&orders);
  EXPECT_EQ(m_Account->Treasury().TesouroOrders().size(), 2U);
  m_Account->Treasury().UpdateTesouroUserOrders(nullptr);
  EXPECT_TRUE(m_Account->Treasury().TesouroOrders().empty());
}

TEST_F(AccountRequests, PlansThatWaitForTheirIdAreKeptByName) {
  EXPECT_FALSE(m_Account->SubAccountPlans().VerifyPendingPlanAssetList("Swing"));
  m_Account->SubAccountPlans().SetPendingPlanAssetList("Swing", {});
  m_Account->SubAccountPlans().SetPendingPlanAssetList("Day", {});
  // The same name set again, with another in between, must lose neither of the two.
  m_Account->SubAccountPlans().SetPendingPlanAssetList("Swing", {});
  EXPECT_TRUE(m_Account->SubAccountPlans().VerifyPendingPlanAssetList("Swing"));
  EXPECT_TRUE(m_Account->SubAccountPlans().VerifyPendingPlanAssetList("Day"));
  EXPECT_FALSE(m_Account->SubAccountPlans().VerifyPendingPlanAssetList("Other"));
}

TEST_F(AccountRequests, AMarginRecordWhoseDateIsNoDateIsStillTaken) {
  KrovanRiskAccountRec risk;
  m_Account->Definitions().UpdateRiskDefinition(&risk);
  ASSERT_NE(m_Account->Definitions().AccountRisk(), nullptr);
  // NaN stands for the date that is no date. It compares false with everything, itself included,
  // so code that orders or converts dates has to expect it.
  const KrovanRiskMargemRec margin{.strAccountID = "4321",
                                   .tmUpdate = TTypeMargem::tmZeroFail,
                                   .dtLastUpdate = std::numeric_limits<double>::quiet_NaN(),
                                   .dThreshold = 3,
                                   .dAllocThreshold = 4,
                                   .zltLevel = TZeroLevelType::zltZeroing};
  EXPECT_NO_THROW(m_Account->RiskState().UpdateInfoMargem(margin));
  // The type, both thresholds and the level must arrive in spite of the date.
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->tmZeroType, TTypeMargem::tmZeroFail);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->dThreshold, 3);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->dAllocThreshold, 4);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->zltLevel, TZeroLevelType::zltZeroing);
  // The history takes the record too, even though its time can't be placed among others.
  EXPECT_EQ(m_Account->RiskState().GetAllocationHistory().size(), 1U);
}

TEST_F(AccountRequests, AZeroingMonitorOfAnotherExchangeIsAppendedAndOfTheSameOneReplaced) {
  // The monitor is handed over as a unique_ptr, so the account owns it from the call on.
  const auto monitor = [](std::uint8_t exchange, TOrderCloseMonitoringType state) {
    return std::make_unique<KrovanRiskZeroingMonitorRec>(
        KrovanRiskZeroingMonitorRec{.nBolsa = exchange, .strTicker = "WINZ26", .OrderCloseMonitoring = state});
  };
  m_Account->RiskState().UpdateZeroingMonitor(monitor('F', TOrderCloseMonitoringType::ocmMonitored));
  // Same exchange and ticker as the line before, so it replaces that monitor. The next one differs
  // in the exchange only and is appended, though the ticker is the same.
  m_Account->RiskState().UpdateZeroingMonitor(monitor('F', TOrderCloseMonitoringType::ocmZeroed));
  m_Account->RiskState().UpdateZeroingMonitor(monitor('B', TOrderCloseMonitoringType::ocmMonitored));
  // Null is passed over: it neither adds an entry nor empties the list, which is left with 2.
  m_Account->RiskState().UpdateZeroingMonitor(nullptr);
  ASSERT_EQ(m_Account->RiskState().ZeroingMonitorList().size(), 2U);
  EXPECT_EQ(m_Account->RiskState().ZeroingMonitorList()[0].OrderCloseMonitoring, TOrderCloseMonitoringType::ocmZeroed);
}

// One statement request is under way at a time. The second is given its id at once but is held
// back, and goes out when the answer to the first arrives.
TEST_F(AccountRequests, AStatementRequestWaitsWhileAnotherIsAwaitedAndANewIdTakesTheLow32Bits) {
  // Must exist before the first request, as it records what the account sends to the routing.
  TRecordingRoutingFeed feed;
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  EXPECT_EQ(m_Account->Statements().RequestTarnisExtratoInfo(c_dtNow - 3, c_dtNow, 41), 41);
  // With -1 the account picks the id itself. The caller gets the one it picked and can recognise
  // the answer by it.
  const std::int32_t second = m_Account->Statements().RequestTarnisExtratoInfo(c_dtNow - 2, c_dtNow, -1);
  EXPECT_NE(second, -1);
  auto sent = feed.TakeAll<KrovanExtratoRequest>(WM_KROVAN_BACKOFFICE_TARNIS_EXTRATO);
  ASSERT_EQ(sent.size(), 1U);
  // The span is widened to whole days: the start goes back from noon to midnight, 46'017.5 to
  // 46'017.
  EXPECT_EQ(sent[0].dtStartDate, std::floor(c_dtNow - 3));
  // The end goes to the last second of its day, 86'399 of 86'400 seconds. The comparison is made
  // with CompareDateTime because the fraction has no exact binary form.
  EXPECT_EQ(CompareDateTime(sent[0].dtFinalDate, std::floor(c_dtNow) + (86'399.0 / 86'400)), 0);
  EXPECT_TRUE(m_Log.Contains("RequestTarnisExtratoInfo : CorretoraID12 AccountID=4321")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" Count=1")) << m_Log.Text();
  // Even an empty answer ends the wait for the first request, and that sends the one held back.
  m_Account->UpdateTarnisExtrato(nullptr);
  sent = feed.TakeAll<KrovanExtratoRequest>(WM_KROVAN_BACKOFFICE_TARNIS_EXTRATO);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].nRequestID, second);
  // Still waiting, but now for the second request.
  EXPECT_TRUE(m_Account->Statements().WaitingExtrato());
}

// The list of waiting cancels holds plain pointers to orders. An order that is dropped must leave
// that list too, or the pointer would outlive it.
TEST_F(AccountRequests, RemovingAReplayAssetDropsItsReplayOrdersAndTheirWaitingCancels) {
  SetAccessType(TBrokerAccessType::batTeste, MarketAndLimit());
  NewMarketOrder(*m_Account, 1, {"PETR4", '1'});
  NewMarketOrder(*m_Account, 2, {"VALE3", '1'});
  NewMarketOrder(*m_Account, 3, {"PETR4", 'B'});
  const std::vector<TRoteamentoOrder*> waiting = {m_Account->GetReplayOrders()[0].get()};
  m_Account->CancelThenZero().AddPendingCancelOrders(&waiting, TOrderOrigin{}, "", "");
  // The exchange is a real one, so nothing is removed, although the account has an order on this
  // very asset.
  EXPECT_FALSE(m_Account->AssetRemoved({"PETR4", 'B'}));
  EXPECT_TRUE(m_Account->AssetRemoved({"PETR4", '1'}));
  ASSERT_EQ(m_Account->OrdersReplay().size(), 1U);
  EXPECT_EQ(m_Account->OrdersReplay()[0]->AssetID().strTicker, "VALE3");
  // The real order on PETR4 stays: the removal goes by ticker and exchange together.
  EXPECT_EQ(m_Account->OrdersToday().size(), 1U);
  EXPECT_FALSE(m_Account->CancelThenZero().HasWaitingToCancelOrders());
}

TEST_F(AccountRequests, RemovingAReplayAssetDropsItsOperationsFromTheReplayReport) {
  // Every replay runs, so that the operations of replay assets go to the replay report.
  const TRunningReplay replays;
  m_Account->Performance().UpdateReportPerformance({.nOperationID = 1, .AssetID = {"PETR4", '1'}});
  m_Account->Performance().UpdateReportPerformance({.nOperationID = 2, .AssetID = {"VALE3", '1'}});
  ASSERT_EQ(m_Account->Performance().OperationReplayReport().size(), 2U);
  EXPECT_FALSE(m_Account->AssetRemoved({"PETR4", 'B'}));
  EXPECT_TRUE(m_Account->AssetRemoved({"PETR4", '1'}));
  ASSERT_EQ(m_Account->Performance().OperationReplayReport().size(), 1U);
  EXPECT_EQ(m_Account->Performance().OperationReplayReport()[0].AssetID.strTicker, "VALE3");
  // The operations of this asset are gone already, so a second removal has nothing to drop and
  // says so.
  EXPECT_FALSE(m_Account->AssetRemoved({"PETR4", '1'}));
}

TEST_F(AccountRequests, ARenamedAccountTellsTheHostWithItsIdAndHolder) {
  TRecordingWindow results;
  // The account's message goes to whichever window this global names, so it is pointed at the
  // recording one for the length of the call.
  g_ApiResultsWindowHandle = results.Handle();
  m_Account->Definitions().NotifyAccountNameChanged(AccountDesc{.strTitular = "Maria S."});
  auto& messages = results.Messages();
  // Reset before the first assertion. A failing ASSERT leaves the test at once, and the global
  // would then still name a window that no longer exists.
  g_ApiResultsWindowHandle = NoWindow;
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].ID(), WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN);
  EXPECT_EQ(messages[0].Take<std::int32_t>(), 200);
}

TEST_F(AccountRequests, AChallengeUpdateIsTakenAndLogged) {
  KrovanAccountChallengeUpdateRec update;
  update.nChallengeID = 8;
  update.strChallengeName = "Desafio";
  update.Status = TChallengeStatus::csPhase2;
  update.nFase = 2;
  update.bActive = true;
  m_Account->RiskState().ApplyChallengeUpdate(update);
  // The update record does not set this itself: taking an update is what marks the account as
  // subscribed.
  EXPECT_TRUE(m_Account->RiskState().ChallengeData().bSubscribed);
  EXPECT_EQ(m_Account->RiskState().ChallengeData().strChallengeName, "Desafio");
  // The status is logged as its number, and UserChallengeID shows 0 because the update leaves it
  // at its default.
  EXPECT_TRUE(
      m_Log.Contains("ApplyChallengeUpdate AccountID=4321 ChallengeID=8 ChallengeName=Desafio Status=4 "
                     "Fase=2 UserChallengeID=0 Active=True"))
      << m_Log.Text();
}

}  // namespace
}  // namespace velmar::test
