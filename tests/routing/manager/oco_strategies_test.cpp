// The routing manager keeps the accounts' OCO strategy copies in step with the server's reports, and what the server
// ended never comes back.
#include <gtest/gtest.h>

#include "core/md5.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "loaders/asset.h"
#include "routing/orders/roteamento_order.h"
#include "support/statistic_capture.h"
#include "support/test_loader.h"
#include "support/trading_day.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

constexpr std::int64_t c_nStrategyID = 55;

// The strategy results that the OCO listeners hear, by client order id.
class TStrategyListener final : public IRoteamentoStrategyNotibiable {
 public:
  // Just the client order id is kept, one entry for each call, so a test can compare both the
  // number of calls and their order.
  void OnOCOStrategyResult(const StrategyResultRec& Result) override { lstHeard.push_back(Result.strClOrdID); }
  std::vector<std::string> lstHeard;
};

// Tests reach the strategies in two ways: through the manager's Intake, whose effects are checked
// after PumpMessages, or directly through the broker's OcoStrategies, whose effects are checked at
// once. Account A1 of broker 10 and the stock PETR4 serve both.
class OCOStrategiesTest : public OrderEntryFixture {
 protected:
  OCOStrategiesTest() {
    TTestLoader::SetPrice(m_Stock, 10.00);
    m_Definition.bEnabledGain = true;
    m_Definition.bEnabledLoss = true;
    // Two profit rules of one half and a single loss rule for the whole. The differing lengths, 2
    // and 1, let a test tell the profit lists from the loss lists.
    m_Definition.lstProfitRules = {StrategyOrderRule{.dQtdRatio = 0.5}, StrategyOrderRule{.dQtdRatio = 0.5}};
    m_Definition.lstLossRules = {StrategyOrderRule{.dQtdRatio = 1}};
  }
  // The manager has to go first. The members of this class, among them the market with its asset,
  // are destroyed before the members of the base fixture, so without the reset the manager would
  // outlive what it works with.
  ~OCOStrategiesTest() override { m_Manager.reset(); }

  // The account is looked up on each call and dereferenced without a check, so it must exist at
  // the broker.
  TRoteamentoAccount& Account() { return *m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, {}); }

  // An order of the account that the server confirmed under that client order id, with the bracket attached.
  TRoteamentoOrder& BracketedOrder(const std::string& clOrdID) {
    TRoteamentoOrder* order =
        m_Manager->OrderEntry().SendOrder(DayLimit(m_Stock.AssetID(), 9.50, 100, TOrderSide::bosBuy));
    // An ASSERT cannot be used in a function that returns a value. A null order is reported here,
    // but the next line would still dereference it.
    EXPECT_NE(order, nullptr);
    Report(*order, clOrdID, TOrderStatus::bstNew);
    // The bracket is set straight on the order after its confirmation, so no strategy is under the
    // account's control yet; tests add that themselves.
    order->m_OCO.SetOCOStrategy(&m_Definition);
    m_Feed.Take();
    return *order;
  }

  // The server's report of the order under that client order id and status.
  void Report(const TRoteamentoOrder& order, const std::string& clOrdID, TOrderStatus status) {
    // The report is built from the order that was sent and given to the account directly, without
    // the queue. What NewOrderFull says about the kind of update is not used here.
    KrovanOrderRec report = SentOrderReport(order, clOrdID, status);
    TOrderUpdateType type{};
    bool changed = false;
    Account().NewOrderFull(report, type, changed);
  }

  // Without arguments the list is empty, which tells the manager that the account has no active
  // strategy left. Broker 10 and message 900 return in the expected log text.
  ActiveStrategiesRec ActiveList(std::vector<ActiveStrategyRec> items = {}) const {
    return {.nBrokerID = 10, .strAccountID = "A1", .nMessageID = 900, .lstActiveStrategies = std::move(items)};
  }

  // A report of an order that the account did not send from here, as a day's order list brings it.
  KrovanOrderRec ServerOrder(const std::string& clOrdID, std::int64_t nVelmarID) const {
    KrovanOrderRec report = DayLimitReport(m_Stock.AssetID(), 9.50, 100, TOrderSide::bosBuy, TOrderStatus::bstNew);
    report.strClOrdID = clOrdID;
    // This id is chosen by the test, because the order was never sent from here and has no id of
    // its own.
    report.nVelmarID = nVelmarID;
    return report;
  }

  // The server's list of the day's orders of the account.
  void DayOrders(std::vector<KrovanOrderRec> today) {
    KrovanOrderHistoryListRec history;
    history.nBrokerID = 10;
    history.strAccountID = "A1";
    history.ResultType = TKrovanResultType::hrtFinal;
    history.lstOrderToday = std::move(today);
    // The account takes the history directly, so the effect on its orders and strategies can be
    // checked without pumping.
    Account().History().OrderHistory(history, 0);
  }

  // The account's strategy under control with that id, or null.
  const OrderStrategyRecord* Controlled(std::int64_t nStrategyID) {
    // The returned pointer leads into the account's own list. Look the strategy up again after
    // anything that adds or removes strategies.
    for (const OrderStrategyRecord& strategy : Account().OcoStrategies().OCOStrategies()) {
      if (strategy.nStrategyID == nStrategyID) return &strategy;
    }
    return nullptr;
  }

  TStatisticCapture m_Statistics;
  TTestLoader m_Market;
  // The asset belongs to m_Market, which is declared above because members are built in the order
  // of their declaration.
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = Broker(10);
  StrategyDefinitionRec m_Definition;
};

TEST_F(OCOStrategiesTest, AStrategyMissingFromTheActiveListIsRemovedAndALateResultDoesNotBringItBack) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  // The empty second argument is the sub-account, logged as SubConta.
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", c_nStrategyID, order);
  ASSERT_EQ(Account().OcoStrategies().OCOStrategies().size(), 1U);
  // A reference into the account's list, to be used only before the pump below, which removes the
  // record.
  const OrderStrategyRecord& copy = Account().OcoStrategies().OCOStrategies()[0];
  EXPECT_EQ(copy.StartOrder.strClOrdID, "C1");
  // One list of legs is made for each rule: two for the halves of the profit side and one for the
  // loss side.
  EXPECT_EQ(copy.arProfitOrders.size(), 2U);
  EXPECT_EQ(copy.arLossOrders.size(), 1U);

  // Strategy 55 is under control but not in this empty list, so the server no longer knows it.
  m_Manager->Intake().SafeAddActiveStrategies(ActiveList(), TKrovanResultType{1});
  PumpMessages();
  EXPECT_TRUE(Account().OcoStrategies().OCOStrategies().empty());
  // Removing the record is not enough. The id is remembered too, and that memory is what turns the
  // late result below away.
  EXPECT_TRUE(m_Manager->OcoStrategies().RemovedOCOs().contains(c_nStrategyID));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessOCOStrategyActive : [ BrokerID=10 Conta=A1 MessageID=900]"));

  // The result is an executed one and names an order that is still live, so without the remembered
  // id nothing else here would speak against taking the strategy back.
  m_Manager->Intake().SafeAddFullStrategy({.nBrokerID = 10,
                                           .strAccountID = "A1",
                                           .strClOrdID = "C1",
                                           .nVelmarID = order.VelmarID(),
                                           .nStrategyID = c_nStrategyID,
                                           .nMessageID = 901,
                                           .srStatus = StrategyRequestStatus::srExecuted});
  PumpMessages();
  EXPECT_TRUE(Account().OcoStrategies().OCOStrategies().empty());
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOCOStrategyResult : ERRO=Attempt to add removed OCO to control"));
}

TEST_F(OCOStrategiesTest, AnActiveStrategyWaitsForItsOrderAndAListedOneIsTakenUnderControl) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  // The server's definition, not the one the order was sent with, is what the order and the control keep.
  StrategyDefinitionRec served = m_Definition;
  // Two loss rules instead of the one in m_Definition, so a length of 2 below can come only from
  // the server's definition.
  served.lstLossRules = {StrategyOrderRule{.dQtdRatio = 0.5}, StrategyOrderRule{.dQtdRatio = 0.5}};
  ActiveStrategyRec known{.strClOrdID = "C1", .nStrategyID = 7, .StrategyRec = served};
  // The account has no order C9, so this strategy cannot be put under control yet.
  ActiveStrategyRec later{.strClOrdID = "C9", .nStrategyID = 8, .StrategyRec = m_Definition};
  m_Manager->Intake().SafeAddActiveStrategies(ActiveList({known, later}), TKrovanResultType{4});
  PumpMessages();
  ASSERT_EQ(Account().OcoStrategies().OCOStrategies().size(), 1U);
  EXPECT_EQ(Account().OcoStrategies().OCOStrategies()[0].nStrategyID, 7);
  EXPECT_EQ(Account().OcoStrategies().OCOStrategies()[0].arLossOrders.size(), 2U);
  ASSERT_NE(order.m_OCO.OCOStrategy(), nullptr);
  EXPECT_EQ(order.m_OCO.OCOStrategy()->lstLossRules.size(), 2U);
  // Waiting strategies are kept by the client order id of the order they wait for, not by their
  // strategy id.
  ASSERT_TRUE(m_Manager->OcoStrategies().PendingStrategies().contains("C9"));
  EXPECT_EQ(m_Manager->OcoStrategies().PendingStrategies().at("C9").nStrategyID, 8);
}

// A strategy that still waits for its order when the manager goes is named in the pending summary.
TEST_F(OCOStrategiesTest, AStrategyStillWaitingForItsOrderAtTheEndIsCountedAsPending) {
  ActiveStrategyRec waiting{.strClOrdID = "C9", .nStrategyID = 8, .StrategyRec = m_Definition};
  m_Manager->Intake().SafeAddActiveStrategies(ActiveList({waiting}), TKrovanResultType{4});
  PumpMessages();
  // Makes sure that the strategy really waits, as the summary below would otherwise count
  // something else.
  ASSERT_EQ(m_Manager->OcoStrategies().PendingStrategies().size(), 1U);
  // The summary is written as the manager goes, so the log is read after this line and the
  // manager, its broker and its accounts are not touched again.
  ReleaseManager();
  EXPECT_TRUE(
      m_Log.Contains("#Log#Error       TRoteamentoManager.Destroy : Pending : AccountsProcessed=0/0 "
                     "PendingPositionList=0 PendingPositionHistory=0 PendingTesouro=0 PendingFinancialBalance=0 "
                     "PendingStrategy=1"))
      << m_Log.Text();
  // One item is still pending, so the closing line for finished work must be absent.
  EXPECT_FALSE(m_Log.Contains("Processed All Items"));
}

TEST_F(OCOStrategiesTest, ALegOutsideTheRulesIsRefusedWithTheLengths) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", c_nStrategyID, order);
  OrderStrategyRecord* strategy = m_Broker.OcoStrategies().GetStrategy("A1", "", "C1", c_nStrategyID, -1);
  ASSERT_NE(strategy, nullptr);
  // Rule indexes start at 0. With two profit rules 0 and 1 exist, so 3 is refused, and the log
  // gives the inner length as 0 because there is no such list.
  StrategyOrderRec leg{.strClOrdID = "G1", .nVelmarID = 3, .ooType = TOCOOrderType::ooGain, .nRuleIndex = 3};
  EXPECT_FALSE(m_Broker.OcoStrategies().UpdateStrategy(strategy, leg, "G1"));
  EXPECT_TRUE(
      m_Log.Contains("Strategy.arProfitOrders Length=2 nRuleIndex=3 Strategy.arProfitOrders[nSIndex] Length=0"));
  leg.nRuleIndex = 1;
  // The same leg with index 1 fits: it goes to the second profit rule, at the first place of that
  // rule's list, because nRuleCompIndex is left at 0.
  EXPECT_TRUE(m_Broker.OcoStrategies().UpdateStrategy(strategy, leg, "G1"));
  EXPECT_EQ(strategy->arProfitOrders[1][0].strClOrdID, "G1");
  EXPECT_EQ(strategy->arProfitOrders[1][0].nVelmarID, 3);
}

// A result that names no order of the account is about a strategy on a position: the listeners hear of it, and its
// status decides what becomes of the strategy under control.
TEST_F(OCOStrategiesTest, APositionStrategysResultIsToldAndItsStatusDecidesItsFate) {
  struct TCase {
    StrategyRequestStatus Status;
    bool bControlled;      // still under control afterwards
    bool bRemembered;      // its id is kept as removed
    std::string strStart;  // the client order id of its start
    bool bEnableHour;
  };
  // An executed result renames the start from C1 to P1 and keeps the closing hour. A rejected one
  // removes the strategy and remembers its id. A warning leaves the strategy but takes its closing
  // hour away, and an unknown status changes neither the start nor the hour.
  const TCase cases[] = {
      {StrategyRequestStatus::srExecuted, true, false, "P1", true},
      {StrategyRequestStatus::srRejected, false, true, "", false},
      {StrategyRequestStatus::srWarning, true, false, "C1", false},
      {StrategyRequestStatus::srUnknown, true, false, "C1", true},
  };
  m_Definition.bEnableHour = true;
  // Dates count in days, so 0.25 is six hours ahead. The hour must lie ahead of the server's
  // clock, or the strategy would start without it and the cases could not differ.
  m_Definition.dtHourClose = Now() + 0.25;
  TStrategyListener listener;
  m_Manager->PositionActions().AddOCOStrategyNotifiable(&listener);
  for (const TCase& test : cases) {
    SCOPED_TRACE(ToString(test.Status));
    // The empty list clears what the previous case left under control, so each case starts from no
    // strategy.
    m_Manager->Intake().SafeAddActiveStrategies(ActiveList(), TKrovanResultType{1});
    PumpMessages();
    const TRoteamentoOrder& order = BracketedOrder("C1");
    // An id for each status, because the clearing above remembers the ids it removes. A reused id
    // would already be in RemovedOCOs and spoil the check of bRemembered.
    const std::int64_t nStrategyID = 60 + static_cast<std::int64_t>(test.Status);
    m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", nStrategyID, order);
    ASSERT_NE(Controlled(nStrategyID), nullptr);
    ASSERT_TRUE(Controlled(nStrategyID)->bEnableHour);
    // Drops whatever was heard during the setup, so the single entry expected below belongs to
    // this result.
    listener.lstHeard.clear();

    // P1 is no order of the account and no nVelmarID is given, so the result is handled as one for
    // a position. The strategy is then found by its id.
    m_Manager->Intake().SafeAddFullStrategy({.nBrokerID = 10,
                                             .strAccountID = "A1",
                                             .strClOrdID = "P1",
                                             .nStrategyID = nStrategyID,
                                             .nMessageID = 902,
                                             .srStatus = test.Status});
    PumpMessages();
    EXPECT_EQ(listener.lstHeard, std::vector<std::string>{"P1"});
    EXPECT_EQ(m_Manager->OcoStrategies().RemovedOCOs().contains(nStrategyID), test.bRemembered);
    const OrderStrategyRecord* strategy = Controlled(nStrategyID);
    ASSERT_EQ(strategy != nullptr, test.bControlled);
    // A strategy that left control has no start or hour to compare.
    if (!strategy) continue;
    EXPECT_EQ(strategy->StartOrder.strClOrdID, test.strStart);
    EXPECT_EQ(strategy->bEnableHour, test.bEnableHour);
  }
  // The listener lives on this test's stack, so it has to be taken off the manager's list before
  // the test returns.
  m_Manager->PositionActions().RemoveOCOStrategyNotifiable(&listener);
  PumpMessages();
}

// The answer ends the broker's record of its request, also when the account it names does not exist (yet).
TEST_F(OCOStrategiesTest, AResultForAnAccountNotFoundStillEndsTheRecordOfItsRequest) {
  // This records a request for A9 at the broker although the broker has no such account yet.
  const std::int64_t nMessageID = m_Broker.OrderSupport().GetNewMessageID("A9", 3);
  m_Manager->Intake().SafeAddFullStrategy({.nBrokerID = 10,
                                           .strAccountID = "A9",
                                           .strClOrdID = "P1",
                                           .nStrategyID = 70,
                                           .nMessageID = nMessageID,
                                           .srStatus = StrategyRequestStatus::srExecuted});
  PumpMessages();
  std::string message;
  AccountDesc later;
  later.strContaID = "A9";
  later.bValid = true;
  // The account is created only now, after the answer. While A9 is absent a search by message id
  // could find no account anyway, so the null expected below would prove nothing.
  m_Broker.Accounts().UpdateAccountList({later}, message);
  ASSERT_NE(m_Broker.Accounts().GetAccountByID("A9", TAccountLookup::alFind, {}), nullptr);
  // A9 exists by now, so null means that the record tying the message id to the account is gone.
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(TMessageResultCode::mrcSentToKrovanProxy, nMessageID), nullptr);
  EXPECT_FALSE(m_Log.Contains("ProcessOCOStrategyResult :  BrokerID=10 Conta=A9"));
}

// A result or a changed strategy for an order that ended takes the strategy out of control instead of adding it.
TEST_F(OCOStrategiesTest, AResultOrAChangeForAFinalOrderRemovesItsStrategy) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", c_nStrategyID, order);
  // The order is ended before the change arrives, and that makes the difference to the tests of
  // live orders.
  Report(order, "C1", TOrderStatus::bstCanceled);
  ASSERT_EQ(order.Status(), TOrderStatus::bstCanceled);
  m_Manager->Intake().SafeAddOCOStrategyModification({.nBrokerID = 10,
                                                      .strAccountID = "A1",
                                                      .nVelmarID = order.VelmarID(),
                                                      .strClOrdID = "C1",
                                                      .Strategy = m_Definition});
  PumpMessages();
  EXPECT_EQ(Controlled(c_nStrategyID), nullptr);
  EXPECT_EQ(Controlled(0), nullptr);
  // The definition in the change carries no strategy id, so 0 is the id that gets remembered,
  // although the order's strategy was added under 55.
  EXPECT_TRUE(m_Manager->OcoStrategies().RemovedOCOs().contains(0));

  TRoteamentoOrder& second = BracketedOrder("C2");
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C2", 71, second);
  // A rejected order counts as ended just as a cancelled one does.
  Report(second, "C2", TOrderStatus::bstRejected);
  m_Manager->Intake().SafeAddFullStrategy({.nBrokerID = 10,
                                           .strAccountID = "A1",
                                           .strClOrdID = "C2",
                                           .nStrategyID = 71,
                                           .nMessageID = 903,
                                           .srStatus = StrategyRequestStatus::srExecuted});
  // The result says srExecuted, but the order's final state outweighs it.
  PumpMessages();
  EXPECT_EQ(Controlled(71), nullptr);
  // A result brings its own strategy id, so here 71 is remembered and not 0.
  EXPECT_TRUE(m_Manager->OcoStrategies().RemovedOCOs().contains(71));
}

// A changed strategy of a live order replaces the order's copy and is put under control, unless its id was removed.
TEST_F(OCOStrategiesTest, AChangedStrategyOfALiveOrderIsTakenUnderControlOnceAndNeverAfterItsRemoval) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  StrategyDefinitionRec changed = m_Definition;
  // Unlike m_Definition this one has an id. No strategy was added for the order beforehand, so
  // whatever is found under 72 comes from the change.
  changed.nStrategyID = 72;
  changed.lstLossRules = {StrategyOrderRule{.dQtdRatio = 0.5}, StrategyOrderRule{.dQtdRatio = 0.5}};
  m_Manager->Intake().SafeAddOCOStrategyModification(
      {.nBrokerID = 10, .strAccountID = "A1", .nVelmarID = order.VelmarID(), .strClOrdID = "C1", .Strategy = changed});
  PumpMessages();
  ASSERT_NE(order.m_OCO.OCOStrategy(), nullptr);
  // The order began with one loss rule; two show that its own definition was replaced, and the
  // check of arLossOrders below shows the same for the record under control.
  EXPECT_EQ(order.m_OCO.OCOStrategy()->lstLossRules.size(), 2U);
  ASSERT_NE(Controlled(72), nullptr);
  EXPECT_EQ(Controlled(72)->arLossOrders.size(), 2U);
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessOCOStrategyModification : BrokerID=10 Conta=A1 SubConta= ClOrdID=C1 VelmarID=" +
      std::to_string(order.VelmarID()) + " AccountFound=True"));

  // The empty list removes strategy 72 and has its id remembered, while the order itself stays
  // live.
  m_Manager->Intake().SafeAddActiveStrategies(ActiveList(), TKrovanResultType{1});
  PumpMessages();
  ASSERT_EQ(Controlled(72), nullptr);
  // The same change as before for the same live order. The remembered id is the one thing that
  // differs, and it keeps the strategy out.
  m_Manager->Intake().SafeAddOCOStrategyModification(
      {.nBrokerID = 10, .strAccountID = "A1", .nVelmarID = order.VelmarID(), .strClOrdID = "C1", .Strategy = changed});
  PumpMessages();
  EXPECT_EQ(Controlled(72), nullptr);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOCOStrategyModification : ERRO=Attempt to add removed OCO to control"));
}

// What names an account or broker that does not exist changes nothing, and each handler reports it its own way.
TEST_F(OCOStrategiesTest, ResultsForAnAccountOrBrokerNotFoundAreReported) {
  // The first list names an unknown account at a known broker, the second an unknown broker with
  // an account id that exists elsewhere. Both are sent before a single pump.
  m_Manager->Intake().SafeAddActiveStrategies(
      {.nBrokerID = 10, .strAccountID = "ZZ", .nMessageID = 904, .lstActiveStrategies = {}}, TKrovanResultType{1});
  m_Manager->Intake().SafeAddActiveStrategies(
      {.nBrokerID = 77, .strAccountID = "A1", .nMessageID = 905, .lstActiveStrategies = {}}, TKrovanResultType{1});
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessOCOStrategyActive : AccountNotFound : BrokerID=10 Conta=ZZ MessageID=904"));
  // The missing ids gather in one entry: ZZ from the first list, then broker 77 and A1 from the
  // second.
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessOCOStrategyActive: Error= Missing= AccountID=ZZ BrokerID=77 AccountID=A1"));

  m_Manager->Intake().SafeAddOCOStrategyModification({.nBrokerID = 10, .strAccountID = "ZZ", .strClOrdID = "C1"});
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessOCOStrategyModification : BrokerID=10 Conta=ZZ SubConta= ClOrdID=C1 VelmarID=0 "
      "AccountFound=False"));
  // The modification handler gathers its missing ids apart from the active lists, so this entry
  // starts again with ZZ.
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessOCOStrategyModification: Error= Missing= AccountID=ZZ"));

  // The position's answer is posted straight to the manager's window handle with its own message,
  // whereas the other answers in this test go through the Intake.
  SafePostMessage(m_Manager->GetHandle(), WM_OCO_STRATEGY_POSITION_RETURN,
                  StrategyPositionRec{.nBrokerID = 10, .strAccountID = "ZZ"});
  m_Manager->Intake().SafeAddStrategyOrder(
      {.nBrokerID = 10, .strAccountID = "ZZ", .nStrategyID = 73, .strClOrdID = "C1"});
  // The type and the execution type are filled in because the line for a missing broker writes out
  // the whole record.
  m_Manager->Intake().SafeAddStrategyOrder({.nBrokerID = 77,
                                            .strAccountID = "A1",
                                            .nStrategyID = 74,
                                            .strClOrdID = "C1",
                                            .ooType = TOCOOrderType::ooLoss,
                                            .oetExecType = TOrderExecType::oetClosedStrategy});
  PumpMessages();
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOCOStrategyPosition : Error : AccountNotFound BrokerID=10 Conta=ZZ"));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOCOStrategyUpdate : Error : AccountNotFound BrokerID=10 Conta=ZZ"));
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessOCOStrategyUpdate : Error - Broker not found :  BrokerID=77 Conta=A1 nStrategyID=74 "
      "ClOrdID=C1 nVelmarID=0 ooType=ooLoss oetExecType=oetClosedStrategy"));
  // The strategy was reported as closed, but at a broker that does not exist, so its id is not
  // remembered. With a known broker and an unknown account it would be.
  EXPECT_FALSE(m_Manager->OcoStrategies().RemovedOCOs().contains(74));
  // Both active lists are counted, the one with the missing broker included. The modification adds
  // no entry, and the two strategy updates add one between them.
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stRotAccountNotFound),
            (std::vector<std::string>{"ProcessOCOStrategyActive|0|0", "ProcessOCOStrategyActive|0|0",
                                      "ProcessOCOStrategyPosition|0|0", "ProcessOCOStrategyUpdate|0|0"}));
}

// A leg of a strategy takes its order into the strategy; a closed strategy leaves the order and the control, even
// when the account is not found.
TEST_F(OCOStrategiesTest, ALegChangeFillsItsRuleAndAClosedStrategyLeavesTheOrderAndTheControl) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", c_nStrategyID, order);
  // G1 starts as an ordinary order with a bracket of its own. The leg report below is what turns
  // it into the exit of strategy 55.
  TRoteamentoOrder& leg = BracketedOrder("G1");
  m_Manager->Intake().SafeAddStrategyOrder({.nBrokerID = 10,
                                            .strAccountID = "A1",
                                            .nStrategyID = c_nStrategyID,
                                            .strClOrdID = "G1",
                                            .nVelmarID = leg.VelmarID(),
                                            .ooType = TOCOOrderType::ooGain,
                                            .oetExecType = TOrderExecType::oetNewOrder,
                                            .nRuleIndex = 1});
  PumpMessages();
  EXPECT_EQ(leg.m_OCO.OCOType(), TOCOType::ocoExit);
  EXPECT_EQ(leg.StrategyID(), c_nStrategyID);
  ASSERT_NE(Controlled(c_nStrategyID), nullptr);
  // The leg fills the place already kept for rule 1: there are still two profit lists, and that
  // list still holds one entry.
  ASSERT_EQ(Controlled(c_nStrategyID)->arProfitOrders.size(), 2U);
  ASSERT_EQ(Controlled(c_nStrategyID)->arProfitOrders[1].size(), 1U);
  EXPECT_EQ(Controlled(c_nStrategyID)->arProfitOrders[1][0].strClOrdID, "G1");

  // The closing report names the start order C1, not the leg, so it is the start that loses its
  // strategy.
  m_Manager->Intake().SafeAddStrategyOrder({.nBrokerID = 10,
                                            .strAccountID = "A1",
                                            .nStrategyID = c_nStrategyID,
                                            .strClOrdID = "C1",
                                            .nVelmarID = order.VelmarID(),
                                            .ooType = TOCOOrderType::ooStart,
                                            .oetExecType = TOrderExecType::oetClosedStrategy});
  PumpMessages();
  // A start without its strategy is no OCO order any more.
  EXPECT_EQ(order.m_OCO.OCOType(), TOCOType::ocoNone);
  // The order keeps the id of the strategy it had, although the definition and the record under
  // control are gone.
  EXPECT_EQ(order.StrategyID(), c_nStrategyID);
  EXPECT_EQ(order.m_OCO.OCOStrategy(), nullptr);
  EXPECT_EQ(Controlled(c_nStrategyID), nullptr);
  EXPECT_TRUE(m_Manager->OcoStrategies().RemovedOCOs().contains(c_nStrategyID));

  // Broker 10 exists but has no account ZZ, so there is no strategy to remove. The id is
  // remembered all the same, which keeps a later report from bringing strategy 75 back.
  m_Manager->Intake().SafeAddStrategyOrder({.nBrokerID = 10,
                                            .strAccountID = "ZZ",
                                            .nStrategyID = 75,
                                            .strClOrdID = "C9",
                                            .oetExecType = TOrderExecType::oetClosedStrategy});
  PumpMessages();
  EXPECT_TRUE(m_Manager->OcoStrategies().RemovedOCOs().contains(75));
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.RemoveStrategy : Error - Account not found : Conta=ZZ SubConta= StrategyID=75"));
}

// An active strategy whose order is not there yet waits for it; a later list replaces what waits, and an id removed
// meanwhile is not put under control when the order comes.
TEST_F(OCOStrategiesTest, AWaitingActiveStrategyIsReplacedByALaterListAndJoinsItsOrderWhenItComes) {
  StrategyDefinitionRec second = m_Definition;
  // Three loss rules against the one in m_Definition, so the length found on the order tells which
  // of the two lists it came from.
  second.lstLossRules = {StrategyOrderRule{.dQtdRatio = 0.25}, StrategyOrderRule{.dQtdRatio = 0.25},
                         StrategyOrderRule{.dQtdRatio = 0.5}};
  m_Manager->Intake().SafeAddActiveStrategies(
      ActiveList({{.strClOrdID = "C9", .nStrategyID = 8, .StrategyRec = m_Definition}}), TKrovanResultType{4});
  m_Manager->Intake().SafeAddActiveStrategies(
      ActiveList({{.strClOrdID = "C9", .nStrategyID = 9, .StrategyRec = second}}), TKrovanResultType{4});
  // Another kind of answer is not a list of the account's strategies.
  m_Manager->Intake().SafeAddActiveStrategies(
      ActiveList({{.strClOrdID = "C8", .nStrategyID = 10, .StrategyRec = second}}), TKrovanResultType{2});
  PumpMessages();
  ASSERT_EQ(m_Manager->OcoStrategies().PendingStrategies().size(), 1U);
  // Both lists named C9. One entry remains, with the later id 9 in place of 8, and C8 from the
  // other kind of answer never began to wait.
  EXPECT_EQ(m_Manager->OcoStrategies().PendingStrategies().at("C9").nStrategyID, 9);

  // C9 arrives with the list of the day's orders, and that is when its waiting strategy is put on
  // it.
  DayOrders({ServerOrder("C9", 5'001)});
  // The search is by client order id, with -1 given for both numbers.
  const TRoteamentoOrder* order = Account().OrderQueries().GetOrder("C9", -1, -1);
  ASSERT_NE(order, nullptr);
  ASSERT_NE(order->m_OCO.OCOStrategy(), nullptr);
  EXPECT_EQ(order->m_OCO.OCOStrategy()->lstLossRules.size(), 3U);
  ASSERT_NE(Controlled(9), nullptr);
  EXPECT_EQ(Controlled(9)->StartOrder.strClOrdID, "C9");
  // Once joined, the strategy no longer waits, so it cannot be added a second time.
  EXPECT_TRUE(m_Manager->OcoStrategies().PendingStrategies().empty());
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.AddPendingStrategies: Corretora=Broker10 Conta=A1 ClOrdID=C9 StrategyID=9"));

  // Strategy 11 ends before its order comes.
  m_Manager->Intake().SafeAddActiveStrategies(
      ActiveList({{.strClOrdID = "C9", .nStrategyID = 9, .StrategyRec = second},
                  {.strClOrdID = "C7", .nStrategyID = 11, .StrategyRec = m_Definition}}),
      TKrovanResultType{1});
  PumpMessages();
  // P7 names no order of the account, so the result is taken as one for a position. Being
  // rejected, it puts 11 among the removed ids although that strategy was never under control.
  m_Manager->Intake().SafeAddFullStrategy({.nBrokerID = 10,
                                           .strAccountID = "A1",
                                           .strClOrdID = "P7",
                                           .nStrategyID = 11,
                                           .nMessageID = 906,
                                           .srStatus = StrategyRequestStatus::srRejected});
  PumpMessages();
  ASSERT_TRUE(m_Manager->OcoStrategies().RemovedOCOs().contains(11));
  DayOrders({ServerOrder("C7", 5'002)});
  EXPECT_EQ(Controlled(11), nullptr);
  // Strategy 9 survives because the last list named it again; a strategy under control that an
  // active list leaves out is removed.
  EXPECT_NE(Controlled(9), nullptr);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.AddPendingStrategies : ERRO=Attempt to add removed OCO to control"));
  // The refused strategy is dropped from the waiting ones as well, so it is not tried again with
  // the next order.
  EXPECT_TRUE(m_Manager->OcoStrategies().PendingStrategies().empty());
}

// A waiting strategy whose order a report brings after the list joins the order once the day's history changes it;
// an order that the history leaves as it was keeps its strategy waiting.
TEST_F(OCOStrategiesTest, AWaitingStrategyJoinsAnOrderOfTheDayThatTheHistoryChanges) {
  m_Manager->Intake().SafeAddActiveStrategies(
      ActiveList({{.strClOrdID = "C9", .nStrategyID = 9, .StrategyRec = m_Definition},
                  {.strClOrdID = "C8", .nStrategyID = 8, .StrategyRec = m_Definition}}),
      TKrovanResultType{4});
  PumpMessages();
  // The fixture's Report builds its record from an order that was sent. This one passes on a
  // finished record, as these orders come from the server alone.
  const auto report = [&](KrovanOrderRec order) {
    TOrderUpdateType type{};
    bool changed = false;
    Account().NewOrderFull(order, type, changed);
  };
  report(ServerOrder("C9", 5'001));
  report(ServerOrder("C8", 5'002));
  // The pointer is kept across the history below, which updates this same order instead of making
  // another.
  const TRoteamentoOrder* order = Account().OrderQueries().GetOrder("C9", -1, -1);
  ASSERT_NE(order, nullptr);
  // A report alone offers its order to no waiting strategy.
  ASSERT_EQ(m_Manager->OcoStrategies().PendingStrategies().size(), 2U);
  ASSERT_EQ(order->m_OCO.OCOStrategy(), nullptr);

  // C9 is 40 filled a second later; C8 reads as it did.
  KrovanOrderRec filled = ServerOrder("C9", 5'001);
  filled.Status = TOrderStatus::bstPartiallyFilled;
  filled.nCumQtd = 40;
  // The 40 filled and the 60 left add up to the order's quantity of 100.
  filled.nLeavesQtd = 60;
  filled.dtLastUpdate = Now() + 1.0 / 86'400;
  DayOrders({filled, ServerOrder("C8", 5'002)});
  // The history changed C9, so the order was offered to the waiting strategies and now carries the
  // definition.
  ASSERT_NE(order->m_OCO.OCOStrategy(), nullptr);
  ASSERT_NE(Controlled(9), nullptr);
  EXPECT_EQ(Controlled(9)->StartOrder.strClOrdID, "C9");
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.AddPendingStrategies: Corretora=Broker10 Conta=A1 ClOrdID=C9 StrategyID=9"));
  EXPECT_EQ(Controlled(8), nullptr);
  // C8 was in the same history but brought nothing new, so its strategy still waits. Being listed
  // is not enough; the order has to change.
  ASSERT_EQ(m_Manager->OcoStrategies().PendingStrategies().size(), 1U);
  EXPECT_EQ(m_Manager->OcoStrategies().PendingStrategies().at("C8").nStrategyID, 8);
}

// A strategy change that waits for the server's answer ends with the answer: a result by its client order id, a
// changed strategy by its client order id or its own id.
TEST_F(OCOStrategiesTest, TheAnswerToAStrategyChangeEndsItsWait) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  // Copies the keys out while inside WithPendingRequests, so the comparison works on its own list.
  // The keys come in ascending order, which the expected lists rely on.
  const auto waiting = [&] {
    return m_Manager->PendingOrderSignals().WithPendingRequests([](TPendingRequests& pending) {
      std::vector<std::string> keys;
      for (const auto& [key, delay] : pending.m_dctPendingOCOStrategy) keys.push_back(key);
      return keys;
    });
  };
  // The waiting entries are written directly, without sending any strategy change. Their ids are
  // picked so that each answer below can match one entry in one way.
  m_Manager->PendingOrderSignals().WithPendingRequests([&](TPendingRequests& pending) {
    pending.m_dctPendingOCOStrategy["C1"] = {.nVelmarID = 1, .strClOrdID = "C1"};
    // This entry alone carries the order's own id, under a client order id that the order does not
    // have.
    pending.m_dctPendingOCOStrategy["C2"] = {.nVelmarID = order.VelmarID(), .strClOrdID = "C2"};
    // First in the walk: it names neither id.
    pending.m_dctPendingOCOStrategy["A3"] = {.nVelmarID = 0, .strClOrdID = ""};
    pending.m_dctPendingOCOStrategy["C4"] = {.nVelmarID = 4, .strClOrdID = "C4"};
  });
  // By its own id: the change names the order only so.
  m_Manager->Intake().SafeAddOCOStrategyModification(
      {.nBrokerID = 10, .strAccountID = "A1", .nVelmarID = order.VelmarID(), .Strategy = m_Definition});
  PumpMessages();
  // C2 went by its own id. C1 stayed although it is the order's client order id, because the
  // change left that field empty.
  EXPECT_EQ(waiting(), (std::vector<std::string>{"A3", "C1", "C4"}));
  // By its client order id; an empty id or an own id of 0 matches nothing.
  m_Manager->Intake().SafeAddOCOStrategyModification(
      {.nBrokerID = 10, .strAccountID = "A1", .nVelmarID = 0, .strClOrdID = "C1", .Strategy = m_Definition});
  PumpMessages();
  // The change carried an nVelmarID of 0, as A3 does, yet A3 stays: 0 is not compared as an id.
  EXPECT_EQ(waiting(), (std::vector<std::string>{"A3", "C4"}));
  // The result names no order of the account, and still its client order id ends the wait of C4.
  m_Manager->Intake().SafeAddFullStrategy(
      {.nBrokerID = 10, .strAccountID = "A1", .strClOrdID = "C4", .nStrategyID = 76, .nMessageID = 907});
  PumpMessages();
  EXPECT_EQ(waiting(), (std::vector<std::string>{"A3"}));
}

// The server's clock stands where the test puts it until the end of the scope.
class TServerClockAt {
 public:
  // The marker is global state, so every reading of the server's time during the scope is
  // affected, also in code that knows nothing of this object.
  explicit TServerClockAt(TDateTime serverTime) { SetServerTimeMarker(AliveAt(serverTime)); }
  // The destructor sets the default marker and not the one found at the start. Two of these must
  // not be nested, as the end of the inner one would also end the effect of the outer.
  ~TServerClockAt() { SetServerTimeMarker(TServerTimeMarker::Default()); }
  // A copy would put the clock back when it is destroyed, while the original is still meant to
  // hold it.
  TServerClockAt(const TServerClockAt&) = delete;
  TServerClockAt& operator=(const TServerClockAt&) = delete;
};

// An open position of the account in the stock, as the server reports it.
AccountOpenPositionRec OpenPosition(const TAssetIdentifier& asset, TOrderSide side, std::int64_t nQtd, double dPrice) {
  AccountOpenPositionRec open;
  open.nBrokerID = 10;
  open.strAccountID = "A1";
  open.AssetID = asset;
  // The day's position and the consolidated one get the same side, quantity and price, so a test
  // does not depend on which of the two is read.
  open.apIntraday = {side, nQtd, dPrice};
  open.apConsolidated = {side, nQtd, dPrice};
  return open;
}

// A closing hour counts when it lies more than a minute ahead of the server: on the whole date for an order's
// strategy, on the time of day alone for a position's.
TEST_F(OCOStrategiesTest, AClosingHourCountsOnlyWhenItLiesMoreThanAMinuteAhead) {
  const TDateTime today = EncodeDateTime(2026, 12, 28, 0, 0, 0, 0);
  const TDateTime atFive = today + EncodeTime(17, 0, 0, 0);
  // A time of day without a date is a fraction below 1, here 17/24. Read as a whole date it lies
  // far in the past.
  const TDateTime fiveOnly = EncodeTime(17, 0, 0, 0);
  // A strategy on a position is added only when the position exists, so it is opened before the
  // cases run.
  ASSERT_EQ(Account().Positions().UpdateOpenPosition(OpenPosition(m_Stock.AssetID(), TOrderSide::bosBuy, 100, 10)),
            TRotResultType::rrSucess);
  struct TCase {
    bool bPosition;
    TDateTime dtHour;
    TDateTime dtServer;
    bool bTaken;
  };
  // At 16:59:30 the hour of 17:00 is 30 seconds ahead and is refused; at 16:58 it is two minutes
  // ahead and taken. The bare 17:00 is long past for an order but counts for a position. At 17:30
  // the position's 17:00 has gone by, and the three days added to it do not help.
  const TCase cases[] = {
      {false, atFive, today + EncodeTime(16, 59, 30, 0), false},
      {false, atFive, today + EncodeTime(16, 58, 0, 0), true},
      {false, fiveOnly, today + EncodeTime(16, 58, 0, 0), false},
      {true, fiveOnly, today + EncodeTime(16, 58, 0, 0), true},
      {true, atFive, today + EncodeTime(16, 59, 30, 0), false},
      {true, fiveOnly + 3, today + EncodeTime(17, 30, 0, 0), false},
      // A date that is not finite is no hour rule.
      {false, NaN, today + EncodeTime(16, 58, 0, 0), false},
      {true, NaN, today + EncodeTime(16, 58, 0, 0), false},
      {false, Infinity, today + EncodeTime(16, 58, 0, 0), false},
      {true, Infinity, today + EncodeTime(16, 58, 0, 0), false},
  };
  // One order serves all the order cases: adding a strategy for it again rebuilds its record under
  // the new id.
  TRoteamentoOrder& order = BracketedOrder("C1");
  std::int64_t nStrategyID = 80;
  for (const TCase& test : cases) {
    SCOPED_TRACE(nStrategyID);
    // The clock is set before the strategy is added, because the hour is judged at that moment. It
    // goes back to the default at the end of each round.
    const TServerClockAt server(test.dtServer);
    m_Definition.bEnableHour = true;
    m_Definition.dtHourClose = test.dtHour;
    if (test.bPosition) {
      m_Broker.OcoStrategies().AddStrategyPosition("A1", "", nStrategyID,
                                                   {.nBrokerID = 10,
                                                    .strAccountID = "A1",
                                                    .AssetID = m_Stock.AssetID(),
                                                    .nMessageID = 700 + nStrategyID,
                                                    .Strategy = m_Definition});
    } else {
      // AddStrategy receives no definition, just the order, so the order has to be given this
      // case's hour first.
      order.m_OCO.SetOCOStrategy(&m_Definition);
      m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", nStrategyID, order);
    }
    const OrderStrategyRecord* strategy = Controlled(nStrategyID);
    ASSERT_NE(strategy, nullptr);
    EXPECT_EQ(strategy->bEnableHour, test.bTaken);
    // A refused hour is stored as 0 and not as the date that was given, so no stale or non-finite
    // date remains in the record.
    EXPECT_EQ(strategy->dtHourClose, test.bTaken ? test.dtHour : 0);
    ++nStrategyID;
  }
}

TEST_F(OCOStrategiesTest, AStrategyAddedTwiceForAnOrderRebuildsItsOneRecord) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", c_nStrategyID, order);
  OrderStrategyRecord* strategy = m_Broker.OcoStrategies().GetStrategy("A1", "", "C1", c_nStrategyID, -1);
  ASSERT_NE(strategy, nullptr);
  // The start is filled from the order itself: 100 at 9.50 on the buy side, as BracketedOrder sent
  // it.
  EXPECT_EQ(strategy->StartOrder.nQtd, 100);
  EXPECT_EQ(strategy->StartOrder.dPrice, 9.50);
  EXPECT_EQ(strategy->StartOrder.Side, TOrderSide::bosBuy);
  EXPECT_EQ(strategy->StartOrder.strClOrdID, "C1");
  EXPECT_EQ(strategy->nBrokerID, 10);
  // The record holds the MD5 text of the password and not the password.
  EXPECT_EQ(strategy->strPassword, GetMD5Text("secret"));
  // The rule index is left out and so is 0, which puts L1 in the one loss list. The leg is there
  // to show later that a rebuild drops it.
  ASSERT_TRUE(m_Broker.OcoStrategies().UpdateStrategy(
      strategy, {.nVelmarID = 3, .ooType = TOCOOrderType::ooLoss, .oetExecType = TOrderExecType::oetNewOrder}, "L1"));
  EXPECT_EQ(strategy->arLossOrders[0][0].strClOrdID, "L1");

  m_Definition.bEnabledGain = false;
  m_Definition.lstProfitRules = {StrategyOrderRule{.dQtdRatio = 1}};
  m_Definition.lstLossRules = {StrategyOrderRule{.dQtdRatio = 0.25}, StrategyOrderRule{.dQtdRatio = 0.75}};
  // The rules reach AddStrategy through the order, so the changed definition is set on it before
  // the second call.
  order.m_OCO.SetOCOStrategy(&m_Definition);
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", c_nStrategyID + 1, order);
  // The second call brings another strategy id, yet there is still one record: it is matched by
  // its order and takes the new id 56.
  ASSERT_EQ(Account().OcoStrategies().OCOStrategies().size(), 1u);
  const OrderStrategyRecord& rebuilt = Account().OcoStrategies().OCOStrategies()[0];
  EXPECT_EQ(rebuilt.nStrategyID, c_nStrategyID + 1);
  EXPECT_FALSE(rebuilt.bEnabledGain);
  ASSERT_EQ(rebuilt.arLossRules.size(), 2u);
  EXPECT_EQ(rebuilt.arLossRules[1].dQtdRatio, 0.75);
  ASSERT_EQ(rebuilt.arLossOrders.size(), 2u);
  // The profit side is switched off, but its one rule still gets its list.
  ASSERT_EQ(rebuilt.arProfitOrders.size(), 1u);
  // Each new list already holds one blank leg, with -1 for the ids and unknown for status and
  // side. A leg report with nRuleCompIndex 0 finds its place there.
  for (const SpecialOrderArray& legs : rebuilt.arLossOrders) {
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0].strClOrdID, "") << "the earlier legs are gone";
    EXPECT_EQ(legs[0].nMessageID, -1);
    EXPECT_EQ(legs[0].nVelmarID, -1);
    EXPECT_EQ(legs[0].Status, TOrderStatus::bstUnknown);
    EXPECT_EQ(legs[0].Side, TOrderSide::bosUnknown);
  }
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.AddStrategy : BrokerID=10 Conta=A1 SubConta= AssetID=" + m_Stock.AssetID().ToString() +
                     " VelmarID=" + std::to_string(order.VelmarID()) + " ClOrdID=C1 Price=9.5"));
}

TEST_F(OCOStrategiesTest, AStrategyOnAShortPositionStartsFromTheFilledOpenQuantity) {
  // The same record is used twice, before and after the position exists, so the position alone
  // accounts for the different outcome.
  const StrategyPositionRec result{
      .nBrokerID = 10, .strAccountID = "A1", .AssetID = m_Stock.AssetID(), .nMessageID = 321, .Strategy = m_Definition};
  m_Broker.OcoStrategies().AddStrategyPosition("A1", "", 90, result);
  EXPECT_EQ(Controlled(90), nullptr) << "no position, no strategy";
  EXPECT_TRUE(m_Log.Contains("TCorretora.AddStrategyPosition : BrokerID=10 Conta=A1 SubConta= MessageID=321 AssetID=" +
                             m_Stock.AssetID().ToString()));

  // A short position of 5 at 20, which gives the start below its side, quantity and price.
  ASSERT_EQ(Account().Positions().UpdateOpenPosition(OpenPosition(m_Stock.AssetID(), TOrderSide::bosSell, 5, 20)),
            TRotResultType::rrSucess);
  m_Broker.OcoStrategies().AddStrategyPosition("A1", "", 90, result);
  const OrderStrategyRecord* strategy = Controlled(90);
  ASSERT_NE(strategy, nullptr);
  // No order opened this strategy, so the start is made up from the position: a market order,
  // already filled, for the open quantity at the position's price.
  const SpecialOrderRec& start = strategy->StartOrder;
  EXPECT_EQ(start.nQtd, 5);
  EXPECT_EQ(start.nQtdFilled, 5);
  EXPECT_EQ(start.Side, TOrderSide::bosSell);
  EXPECT_EQ(start.Status, TOrderStatus::bstFilled);
  EXPECT_EQ(start.OrderType, TOrderType::botMarket);
  // The message id comes from the result. The order ids stay at -1 and empty, since there is no
  // order to name.
  EXPECT_EQ(start.nMessageID, 321);
  EXPECT_EQ(start.nVelmarID, -1);
  EXPECT_EQ(start.strClOrdID, "");
  EXPECT_DOUBLE_EQ(start.dPrice, 20);
  EXPECT_DOUBLE_EQ(start.dFilledPrice, 20);
  EXPECT_EQ(start.dStopPrice, 0);
  EXPECT_EQ(strategy->AssetID, m_Stock.AssetID());
  EXPECT_TRUE(strategy->bEnabledGain);
  // The legs are prepared from the rules just as for an order: two profit lists and one loss list.
  EXPECT_EQ(strategy->arProfitOrders.size(), 2u);
  EXPECT_EQ(strategy->arLossOrders.size(), 1u);
}

TEST_F(OCOStrategiesTest, LegReportsFollowTheStartAndRefuseWhatIsNotThere) {
  // A null strategy is turned down and logged, so a caller may pass on the result of a failed
  // search.
  EXPECT_FALSE(m_Broker.OcoStrategies().UpdateStrategy(nullptr, {.ooType = TOCOOrderType::ooStart}, "S1"));
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateStrategy : Error : Strategy=NIL"));

  TRoteamentoOrder& order = BracketedOrder("C1");
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", c_nStrategyID, order);
  OrderStrategyRecord* strategy = m_Broker.OcoStrategies().GetStrategy("A1", "", "C1", c_nStrategyID, -1);
  ASSERT_NE(strategy, nullptr);
  // The new client order id is taken from the last argument; the leg record leaves its own field
  // empty here. For a start the rule indexes play no part, though the log still shows them as 0.
  EXPECT_TRUE(m_Broker.OcoStrategies().UpdateStrategy(
      strategy, {.nVelmarID = 8, .ooType = TOCOOrderType::ooStart, .oetExecType = TOrderExecType::oetOrderChange},
      "C2"));
  EXPECT_EQ(strategy->StartOrder.strClOrdID, "C2");
  EXPECT_EQ(strategy->StartOrder.nVelmarID, 8);
  EXPECT_EQ(strategy->StartOrder.oetExecType, TOrderExecType::oetOrderChange);
  EXPECT_TRUE(m_Log.Contains(fmt::format(
      "TCorretora.UpdateStrategy : BrokerID=10 Conta=A1 SubConta= StrategyID={} ooType={} ClOrdID=C2 RuleIndex=0 "
      "RuleCompIndex=0",
      c_nStrategyID, ToString(TOCOOrderType::ooStart))));

  // The single loss rule has one leg, at place 0, so place 1 does not exist. The rule index itself
  // is valid, which is why the log gives the inner length as 1.
  EXPECT_FALSE(
      m_Broker.OcoStrategies().UpdateStrategy(strategy, {.ooType = TOCOOrderType::ooLoss, .nRuleCompIndex = 1}, "L1"));
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.UpdateStrategy : Error :  Strategy.arLossOrders Length=1 nRuleIndex=0 "
                     "Strategy.arLossOrders[nSIndex] Length=1 nRuleCompIndex=1"));
  // A negative index is refused as one beyond the end is, and the inner length is again given as
  // 0.
  EXPECT_FALSE(
      m_Broker.OcoStrategies().UpdateStrategy(strategy, {.ooType = TOCOOrderType::ooGain, .nRuleIndex = -1}, "G1"));
  EXPECT_TRUE(
      m_Log.Contains("Strategy.arProfitOrders Length=2 nRuleIndex=-1 Strategy.arProfitOrders[nSIndex] Length=0"));
  // The refused legs wrote nothing: the blank leg is as the strategy was made.
  EXPECT_EQ(strategy->arLossOrders[0][0].strClOrdID, "");
}

TEST_F(OCOStrategiesTest, AStrategyIsRenumberedLosesItsHourAndIsRemovedByItsStart) {
  m_Definition.bEnableHour = true;
  // Six hours ahead, so the strategy starts with its closing hour in force and there is something
  // to take away.
  m_Definition.dtHourClose = Now() + 0.25;
  TRoteamentoOrder& order = BracketedOrder("C1");
  m_Broker.OcoStrategies().AddStrategy("A1", "", "C1", c_nStrategyID, order);
  ASSERT_NE(Controlled(c_nStrategyID), nullptr);
  ASSERT_TRUE(Controlled(c_nStrategyID)->bEnableHour);

  // The strategy is found by its start C1 and renumbered from 55 to 60; the last argument becomes
  // the message id of the start.
  m_Broker.OcoStrategies().UpdatePositionStrategy("A1", "", "C1", c_nStrategyID + 5, 640);
  const OrderStrategyRecord* strategy = Controlled(c_nStrategyID + 5);
  ASSERT_NE(strategy, nullptr);
  EXPECT_EQ(strategy->StartOrder.nMessageID, 640);

  // With -1 for both numbers the client order id of the start is enough to find the strategy.
  m_Broker.OcoStrategies().DeactivateStrategyHour("A1", "", "C1", -1, -1);
  // The pointer found before the call still leads to the record, which was changed in place.
  EXPECT_FALSE(strategy->bEnableHour);
  EXPECT_EQ(strategy->dtHourClose, 0);

  // Neither the start ZZ nor the id 999 belongs to a strategy of the account, so the call logs an
  // error and the one record stays.
  m_Broker.OcoStrategies().RemoveStrategy("A1", "", "ZZ", 999, -1);
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.RemoveStrategy : Error - Strategy not found : Conta=A1 SubConta= StrategyID=999"));
  ASSERT_EQ(Account().OcoStrategies().OCOStrategies().size(), 1u);

  m_Broker.OcoStrategies().RemoveStrategy("A1", "", "C1", -1, -1);
  EXPECT_TRUE(Account().OcoStrategies().OCOStrategies().empty());
  EXPECT_TRUE(m_Log.Contains("TCorretora.RemoveStrategy : BrokerID=10 Conta=A1 SubConta= StrategyID=-1"));
  // The same call again now meets an empty list, which is logged with a text of its own and not as
  // a strategy that was not found.
  m_Broker.OcoStrategies().RemoveStrategy("A1", "", "C1", -1, -1);
  EXPECT_TRUE(m_Log.Contains("TCorretora.RemoveStrategy : Error - List is empty"));
}

}  // namespace
}  // namespace velmar::test
