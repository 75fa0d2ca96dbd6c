/*
 * Drives a broker with id 7 through state changes of its connection and services and checks which
 * request messages reach a recording feed. The fixture connects the broker, adds accounts A, B and
 * C and empties the feed, so a test sees just what its own steps send. Take empties the feed,
 * while TakeAll removes one kind of message and leaves the others for the next check. Requests
 * appear as side effects of ServiceState, Definition and DataRequests calls, so the order of the
 * state changes decides what is expected.
 */
#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/routing/algo_requests.h"
#include "model/routing/history_records.h"
#include "model/routing/position_records.h"
#include "platform/date_time.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/recording_routing_feed.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// The valid flag set here comes back as bValid=True in the deletion line that the list-cleaning
// test looks for in the log.
AccountDesc Definition(std::string id) {
  AccountDesc account;
  account.strContaID = std::move(id);
  account.strTitular = "Ana";
  account.bValid = true;
  account.pcCurrency = 1;
  return account;
}

// Gives the ids in the order of the map's keys. The tests compare the whole vector, so they depend
// on that order as well as on which accounts are present.
std::vector<std::string> AccountIDs(const TCorretora& broker) {
  std::vector<std::string> ids;
  for (const auto& id : broker.Accounts().AccountItems().Keys()) ids.push_back(id);
  return ids;
}

class CorretoraDataRequests : public testing::Test {
 protected:
  // The connection comes up before there are accounts, and this already subscribes the positions:
  // a later test finds PositionRequested true without having asked. Take must stay last, or the
  // messages of this set-up would be counted by the tests.
  CorretoraDataRequests() {
    UseLanguage(TVelmarLanguage::EN_US);
    m_Broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 3);
    std::string message;
    m_Broker.Accounts().UpdateAccountList({Definition("A"), Definition("B"), Definition("C")}, message);
    m_Feed.Take();
  }
  // Pairs with UseLanguage in the constructor. As a destructor body it runs while the members, the
  // broker included, still exist.
  ~CorretoraDataRequests() override { ReleaseTranslator(); }

  // Find gives a pointer to the map's entry, and the entry points to the account, hence the two
  // dereferences. An id that is not in the map is not checked for, so pass only ids that are still
  // listed.
  TRoteamentoAccount& Account(const std::string& id) { return **m_Broker.Accounts().AccountItems().Find(id); }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  // This feed is handed to no broker, yet it also records the requests of broker 9 in the trades
  // test, which has an owner of its own. Where a test has two brokers, nBrokerID tells their
  // records apart.
  test::TRecordingRoutingFeed m_Feed;
  test::TRoutingOwner m_Owner;
  // Declared last because its initializer calls m_Owner, which must be constructed by then.
  // Members are destroyed in reverse, so the broker also goes before the owner, the feed and the
  // log.
  TCorretora m_Broker{m_Owner.BrokerServices(), 7};
};

TEST_F(CorretoraDataRequests, AnAccountAsksOnlyWhenItMayAndTheConnectionCanSend) {
  TRoteamentoAccount& account = Account("A");
  account.RequestState().SetCanRequestData(false);
  // The result does not tell whether orders were asked for: it is false here, false again below
  // where one history request does go out, and false when the feed cannot send. The feed's content
  // is what separates the three cases.
  EXPECT_FALSE(m_Broker.DataRequests().RequestAccountData(account, true, false));
  EXPECT_TRUE(m_Feed.Take().empty());

  account.RequestState().SetCanRequestData(true);
  EXPECT_FALSE(m_Broker.DataRequests().RequestAccountData(account, true, false));
  const auto history = m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_HISTORY);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].strAccountID, "A");

  m_Feed.SetCanSend(false);
  EXPECT_FALSE(m_Broker.DataRequests().RequestAccountData(account, true, false));
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(CorretoraDataRequests, ComingUpAsksForEveryAccountsOrdersAndGoingDownForgetsThePositions) {
  for (const char* id : {"A", "B", "C"}) Account(id).RequestState().SetCanRequestData(true);
  // The fixture left the connection up, and a change between two states that are up asks for
  // nothing. It has to go down first for the next change to count as coming up.
  m_Broker.ServiceState().ChangeConnectionState(hcsDisconnected, 0);
  EXPECT_FALSE(m_Broker.PositionSubscriptions().PositionRequested());
  m_Broker.ServiceState().ChangeConnectionState(hcsConnected, 0);
  EXPECT_TRUE(m_Broker.DataRequests().RequestOrders());
  std::vector<std::string> asked;
  for (const auto& request : m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_HISTORY)) {
    asked.push_back(request.strAccountID);
  }
  // Comparing the full list also shows that no account is asked twice, which a search for each id
  // would miss.
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "C"}));
  // Positions are subscribed once for the broker, unlike the orders, which are asked for once per
  // account.
  EXPECT_EQ(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).size(), 1u);
  EXPECT_TRUE(m_Broker.PositionSubscriptions().PositionRequested());
  EXPECT_TRUE(m_Log.Contains("TCorretora.RequestData: BrokerID=7"));

  // From one state that is up to another, nothing is asked again.
  m_Broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 0);
  EXPECT_TRUE(m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_HISTORY).empty());
}

TEST_F(CorretoraDataRequests, TheBackOfficeIsSubscribedOncePerDay) {
  m_Broker.Definition().UpdateBackOfficeDefinition({.bHasBackOffice = true});
  EXPECT_TRUE(m_Feed.Take().empty());  // the service is not up yet
  m_Broker.ServiceState().ChangeBackOfficeState(hcsBrokerConnected);
  // The state change above has already subscribed, so this call logs its line but sends nothing:
  // two log lines against one message. The line is therefore written before the check for an
  // existing subscription takes effect.
  m_Broker.DataRequests().SubscribeBackOffice();
  EXPECT_EQ(m_Feed.TakeAll<KrovanBackOfficeNewPositionRec>(WM_BACKOFFICE_SUB_NEW_POSITION).size(), 1u);
  EXPECT_TRUE(m_Broker.DataRequests().BackOfficeRequested());
  EXPECT_EQ(m_Log.Count("TCorretora.SubscribeBackOffice: BrokerID=7"), 2);

  // A new day subscribes again although BackOfficeRequested was true, so the date change does not
  // stop at the flag that held back the repeated call above.
  m_Broker.DataRequests().DateChanged();
  const auto again = m_Feed.TakeAll<KrovanBackOfficeNewPositionRec>(WM_BACKOFFICE_SUB_NEW_POSITION);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].nBrokerID, 7);
  EXPECT_EQ(again[0].strAccount, "");
  EXPECT_TRUE(m_Log.Contains("TCorretora.DateChanged: BrokerID=7"));
}

TEST_F(CorretoraDataRequests, ANewDayAsksAgainForPositionsStrategiesAndAlgorithmicHistories) {
  BrokerDesc definition;
  definition.strNome = "Broker";
  definition.bHasOCOSupport = true;
  m_Broker.UpdateBrokerDefinition(definition);
  for (const char* id : {"A", "B", "C"}) Account(id).RequestState().SetCanRequestData(true);
  m_Broker.ServiceState().ChangeBrenicState(hcsBrokerConnected);
  m_Broker.ServiceState().ChangeDumbarState(hcsBrokerConnected);
  // Discards what the two services asked for when they came up. Without it the counts below would
  // mix those requests with the ones of the new day.
  m_Feed.Take();

  // One date change gives one position request, three strategy requests (one for each of A, B and
  // C) and one request for each of the two algorithmic histories.
  m_Broker.DataRequests().DateChanged();
  EXPECT_EQ(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).size(), 1u);
  std::vector<std::string> strategies;
  for (const auto& request : m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_OCO_STRATEGY_REQUEST_ACTIVE)) {
    EXPECT_EQ(request.nBrokerID, 7);
    strategies.push_back(request.strAccountID);
  }
  EXPECT_EQ(strategies, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(m_Feed.TakeAll<TTaskHistoryRequest>(WM_DUMBAR_REQUEST_HISTORY).size(), 1u);
  EXPECT_EQ(m_Feed.TakeAll<TTaskHistoryRequest>(WM_DUMBAR_REQUEST_CARE_HISTORY).size(), 1u);
  EXPECT_TRUE(m_Broker.DataRequests().RequestOrders());

  // Without the service the strategies are not asked for.
  m_Broker.ServiceState().ChangeBrenicState(hcsDisconnected);
  m_Feed.Take();
  m_Broker.DataRequests().RequestAllAccountBrenicData();
  EXPECT_TRUE(m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_OCO_STRATEGY_REQUEST_ACTIVE).empty());
}

TEST_F(CorretoraDataRequests, TradesAreAskedOnlyWhenThePreferencesShowThemOnTheChart) {
  // The settings are declared before the owner that holds their address, and the owner before the
  // broker, so each outlives its user.
  TRotConfigManager settings;
  test::TRoutingOwner owner{&settings};
  TCorretora broker{owner.BrokerServices(), 9};
  broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 3);
  std::string message;
  broker.Accounts().UpdateAccountList({Definition("D")}, message);
  TRoteamentoAccount& account = **broker.Accounts().AccountItems().Find("D");
  account.RequestState().SetCanRequestData(true);
  m_Feed.Take();

  broker.DataRequests().RequestAccountData(account, true, false);
  EXPECT_TRUE(m_Feed.TakeAll<KrovanTradeHistoryRec>(WM_KROVAN_TRADE_HISTORY).empty());

  // The broker is not told of this change. The same call, repeated with the same arguments, now
  // sends a trade request, so the preference is read when the request is made and not when the
  // broker is created.
  settings.ChartOrders().SetGraphicTrades(true);
  broker.DataRequests().RequestAccountData(account, true, false);
  const auto trades = m_Feed.TakeAll<KrovanTradeHistoryRec>(WM_KROVAN_TRADE_HISTORY);
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].nBrokerID, 9);
  EXPECT_EQ(trades[0].strAccountID, "D");
}

TEST_F(CorretoraDataRequests, TheAlgorithmicHistoriesAreAskedFromDayZero) {
  m_Broker.ServiceState().ChangeDumbarState(hcsBrokerConnected);
  const auto tasks = m_Feed.TakeAll<TTaskHistoryRequest>(WM_DUMBAR_REQUEST_HISTORY);
  const auto cares = m_Feed.TakeAll<TTaskHistoryRequest>(WM_DUMBAR_REQUEST_CARE_HISTORY);
  ASSERT_EQ(tasks.size(), 1u);
  ASSERT_EQ(cares.size(), 1u);
  EXPECT_EQ(tasks[0].nBrokerID, 7);
  EXPECT_EQ(tasks[0].strAccount, "");
  EXPECT_EQ(tasks[0].dtBegin, 0);
  // The range is a single day: it starts at date 0 and ends with the end of that same day.
  EXPECT_EQ(tasks[0].dtEnd, EndOfTheDay(0));
  EXPECT_FALSE(tasks[0].bHistory);
  // Both histories use the same record type, so the message id has to differ between them.
  EXPECT_NE(tasks[0].nMessageID, cares[0].nMessageID);

  m_Broker.ServiceState().ChangeDumbarState(hcsDisconnected);
  EXPECT_EQ(m_Feed.TakeAll<TTaskHistoryRequest>(WM_DUMBAR_REMOVE_HISTORY_REQUEST).size(), 1u);
  EXPECT_EQ(m_Feed.TakeAll<TTaskHistoryRequest>(WM_DUMBAR_REMOVE_CARE_HISTORY_REQUEST).size(), 1u);
}

// The algorithmic histories are asked when the service comes up from a state in which it was not up: down, or
// waiting for the broker.
TEST_F(CorretoraDataRequests, TheAlgorithmicServiceAsksAgainOnlyWhenItComesUp) {
  // Here hcsConnected and hcsBrokerConnected count as up. The fourth step asks again because
  // hcsBrokerDisconnected came before it, and the sixth because hcsBrokerConnecting did; the
  // second asks nothing, since it moves from one up state to the other. Each row depends on the
  // row before it, so inserting or moving a step changes the expected counts that follow.
  const struct {
    TBrokerConnectionState State;
    std::size_t nAsked;
  } steps[] = {{hcsConnected, 1},          {hcsBrokerConnected, 0},  {hcsBrokerDisconnected, 0},
               {hcsBrokerConnected, 1},    {hcsBrokerConnecting, 0}, {hcsConnected, 1},
               {hcsBrokerDisconnected, 0}, {hcsConnecting, 0},       {hcsBrokerConnected, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(ToString(step.State));
    // Each step differs from the state before it, so the change is reported as true. A repeated
    // state gives false, as the back-office test shows at its end.
    EXPECT_TRUE(m_Broker.ServiceState().ChangeDumbarState(step.State));
    EXPECT_EQ(m_Feed.TakeAll<TTaskHistoryRequest>(WM_DUMBAR_REQUEST_HISTORY).size(), step.nAsked);
    // Of these steps only hcsConnecting withdraws the request. Losing the broker does not,
    // although the next coming up still asks again.
    EXPECT_EQ(m_Feed.TakeAll<TTaskHistoryRequest>(WM_DUMBAR_REMOVE_HISTORY_REQUEST).size(),
              step.State == hcsConnecting ? 1U : 0U);
  }
}

TEST_F(CorretoraDataRequests, TheStrategyServiceAsksAgainOnlyWhenItComesUp) {
  BrokerDesc definition;
  definition.strNome = "Broker";
  definition.bHasOCOSupport = true;
  m_Broker.UpdateBrokerDefinition(definition);
  for (const char* id : {"A", "B", "C"}) Account(id).RequestState().SetCanRequestData(true);
  m_Feed.Take();
  // Three requests mean one for each account. From hcsConnected to hcsBrokerConnected nothing is
  // asked, as both are up for this service, while hcsBrokerDisconnected is not and makes the step
  // after it ask again.
  const struct {
    TBrokerConnectionState State;
    std::size_t nAsked;
  } steps[] = {{hcsBrokerConnected, 3},
               {hcsBrokerDisconnected, 0},
               {hcsBrokerConnected, 3},
               {hcsConnected, 0},
               {hcsBrokerConnected, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(ToString(step.State));
    EXPECT_TRUE(m_Broker.ServiceState().ChangeBrenicState(step.State));
    EXPECT_EQ(m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_OCO_STRATEGY_REQUEST_ACTIVE).size(), step.nAsked);
  }
}

TEST_F(CorretoraDataRequests, EveryRoutingStateChangeLetsTheNextListsEraseAgain) {
  for (const char* id : {"A", "B"}) {
    TRoteamentoAccount& account = Account(id);
    // The flags start at the opposite of what is expected after the change, so values that were
    // merely left alone would fail the checks.
    account.SubAccounts().SetCanEraseSubAccount(false);
    account.SubAccountPlans().SetCanErasePlan(false);
    account.SubAccountPlans().SetCanEraseOffice(false);
    account.SubAccounts().SetValidSubAccounts(true);
  }
  // Between two states that are up, so nothing is asked again.
  EXPECT_TRUE(m_Broker.ServiceState().ChangeConnectionState(hcsBrokerDisconnected, 0));
  for (const char* id : {"A", "B"}) {
    const TRoteamentoAccount& account = Account(id);
    EXPECT_TRUE(account.SubAccounts().CanEraseSubAccount()) << id;
    EXPECT_TRUE(account.SubAccountPlans().CanErasePlan()) << id;
    EXPECT_TRUE(account.SubAccountPlans().CanEraseOffice()) << id;
    EXPECT_FALSE(account.SubAccounts().ValidSubAccounts()) << id;
  }
  EXPECT_TRUE(m_Feed.Take().empty());

  // Going down forgets the position subscription; coming back from connecting asks for it again.
  EXPECT_TRUE(m_Broker.PositionSubscriptions().PositionRequested());
  EXPECT_TRUE(m_Broker.ServiceState().ChangeConnectionState(hcsConnecting, 0));
  EXPECT_FALSE(m_Broker.PositionSubscriptions().PositionRequested());
  // For the routing connection hcsBrokerDisconnected counts as up, so arriving there from
  // hcsConnecting is enough to subscribe. The strategy and algorithmic services treat the same
  // state as not up.
  EXPECT_TRUE(m_Broker.ServiceState().ChangeConnectionState(hcsBrokerDisconnected, 0));
  EXPECT_EQ(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).size(), 1u);
  EXPECT_TRUE(m_Broker.DataRequests().RequestOrders());
}

TEST_F(CorretoraDataRequests, TheBackOfficeIsSubscribedAgainWhenItsServiceReturns) {
  m_Broker.Definition().UpdateBackOfficeDefinition({.bHasBackOffice = true});
  EXPECT_TRUE(m_Broker.ServiceState().ChangeBackOfficeState(hcsBrokerConnected));
  EXPECT_EQ(m_Feed.TakeAll<KrovanBackOfficeNewPositionRec>(WM_BACKOFFICE_SUB_NEW_POSITION).size(), 1u);
  EXPECT_TRUE(m_Broker.DataRequests().BackOfficeRequested());

  // Connecting keeps the subscription; a service that lost the broker, or went down, forgets it.
  EXPECT_TRUE(m_Broker.ServiceState().ChangeBackOfficeState(hcsBrokerConnecting));
  EXPECT_TRUE(m_Broker.DataRequests().BackOfficeRequested());
  // The service is up again, but the subscription was kept while connecting, so nothing is sent.
  EXPECT_TRUE(m_Broker.ServiceState().ChangeBackOfficeState(hcsConnected));
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_TRUE(m_Broker.ServiceState().ChangeBackOfficeState(hcsBrokerDisconnected));
  EXPECT_FALSE(m_Broker.DataRequests().BackOfficeRequested());
  EXPECT_TRUE(m_Broker.ServiceState().ChangeBackOfficeState(hcsConnected));
  EXPECT_EQ(m_Feed.TakeAll<KrovanBackOfficeNewPositionRec>(WM_BACKOFFICE_SUB_NEW_POSITION).size(), 1u);
  EXPECT_TRUE(m_Broker.ServiceState().ChangeBackOfficeState(hcsDisconnected));
  EXPECT_FALSE(m_Broker.DataRequests().BackOfficeRequested());
  // The same state a second time is no change, and the call says so.
  EXPECT_FALSE(m_Broker.ServiceState().ChangeBackOfficeState(hcsDisconnected));
}

TEST_F(CorretoraDataRequests, ABackOfficeThatTheDefinitionBringsIsSubscribedWhileItsServiceIsUp) {
  // The reverse order of the other back-office tests: the service is up first and stays silent
  // because the broker has no back office yet. The definition then has to trigger the subscription
  // itself.
  EXPECT_TRUE(m_Broker.ServiceState().ChangeBackOfficeState(hcsBrokerConnected));
  EXPECT_TRUE(m_Feed.TakeAll<KrovanBackOfficeNewPositionRec>(WM_BACKOFFICE_SUB_NEW_POSITION).empty());
  EXPECT_TRUE(m_Broker.Definition().UpdateBackOfficeDefinition({.bHasBackOffice = true}));
  EXPECT_EQ(m_Feed.TakeAll<KrovanBackOfficeNewPositionRec>(WM_BACKOFFICE_SUB_NEW_POSITION).size(), 1u);
  EXPECT_TRUE(m_Broker.DataRequests().BackOfficeRequested());
}

TEST_F(CorretoraDataRequests, CleaningTheListKeepsOnlyTheDescribedAccount) {
  m_Broker.Accounts().SetCanEraseAcc(false);
  // A null description means that no account is to be kept. The list still survives here, because
  // erasing is not allowed at this point.
  EXPECT_FALSE(m_Broker.Accounts().CleanAccountList(nullptr));
  EXPECT_EQ(AccountIDs(m_Broker), (std::vector<std::string>{"A", "B", "C"}));

  m_Broker.Accounts().SetCanEraseAcc(true);
  const AccountDesc described = Definition("A");
  EXPECT_TRUE(m_Broker.Accounts().CleanAccountList(&described));
  EXPECT_EQ(AccountIDs(m_Broker), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.CleanAccountList: Deleted Account=A CorretoraID=7 m_bCanEraseAcc=True bValid=True"));

  EXPECT_TRUE(m_Broker.Accounts().CleanAccountList(nullptr));
  EXPECT_TRUE(AccountIDs(m_Broker).empty());
  // Erasing is allowed, but the list is already empty, so the result is false: it reports whether
  // something was removed.
  EXPECT_FALSE(m_Broker.Accounts().CleanAccountList(nullptr));
}

TEST_F(CorretoraDataRequests, OperatorsWithoutAccountsOrLeftOutGo) {
  // A null list is accepted and leaves no operator behind: the count after the next call is
  // exactly the two that it names.
  m_Broker.Accounts().UpdateOperator(nullptr, true);
  const std::vector<OperatorRec> first = {{.strGHP = "X", .lstAccounts = {"A"}}, {.strGHP = "Y", .lstAccounts = {"B"}}};
  m_Broker.Accounts().UpdateOperator(&first, true);
  EXPECT_EQ(m_Broker.Accounts().GHPOperatorItems().Count(), 2u);
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateOperator: Insert : strGHP=X AccountCount=1"));

  // X comes again without accounts; Y is not named.
  const std::vector<OperatorRec> update = {{.strGHP = "X"}, {.strGHP = "Z", .lstAccounts = {"C", "A"}}};
  m_Broker.Accounts().UpdateOperator(&update, false);
  ASSERT_EQ(m_Broker.Accounts().GHPOperatorItems().Count(), 1u);
  EXPECT_EQ(m_Broker.Accounts().GHPOperatorItems().Keys().front(), "Z");
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateOperator: Update : strGHP=X AccountCount=0"));

  // An empty list names nobody, so the last operator goes too.
  const std::vector<OperatorRec> none;
  m_Broker.Accounts().UpdateOperator(&none, false);
  EXPECT_EQ(m_Broker.Accounts().GHPOperatorItems().Count(), 0u);
}

}  // namespace
}  // namespace velmar
