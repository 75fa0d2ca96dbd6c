// What the callback manager hands the host of the routing manager's notifications. The test plays the routing
// manager's message handlers, on the connector thread.
#include "api/connector_callback_manager.h"
#include "api/connector_thread.h"
#include "api/routing_globals.h"
#include "model/routing/history_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing_library.h"

namespace velmar::test {
namespace {

using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using enum TBrokerConnectionService;
using enum TBrokerConnectionState;

// Plays notifications of the routing manager to a host that keeps each call as a line of text. Two
// brokers with three accounts, two at one broker and one at the other, let a test tell one
// account, one broker's accounts and all accounts apart.
class RoutingCallbacks : public TRoutingLibrary {
 protected:
  void SetUp() override {
    StartRouting();
    SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
    SetBrokerSubAccountListChangedCallback(THost::Record<"subAccounts">);
    // Brokers and accounts belong to the connector thread, so they are made there; the members are
    // filled by the time RunOn returns.
    RunOn(g_nConnectorThreadID, [this] {
      ASSERT_NE(g_Roteamento, nullptr);
      m_Setenta = AddBroker(77, "Corretora Setenta e Sete");
      m_Ana = AddAccount(*m_Setenta, "1001", "Ana Lima");
      m_Beto = AddAccount(*m_Setenta, "1002", "Beto Reis");
      m_Solar = AddBroker(88, "Solar Investimentos");
      m_Caio = AddAccount(*m_Solar, "2001", "Caio Prado");
    });
    // Whatever the host heard while the library started and the accounts were made is dropped, so
    // that a test begins with an empty record.
    host.Forget();
  }

  // A test that read FinalLog has already ended the run, so this can be the second call; its
  // result is not checked.
  void TearDown() override { DLLFinalize(); }

  // Runs a notification of the routing manager where it runs, and gives what the host heard of it. Without servers,
  // the routing client keeps trying to connect, and the host hears of each try: those states are left out.
  std::vector<std::string> Notify(const std::function<void(TRoutingSubscribers&)>& notification) {
    host.Forget();
    // The notification is captured by reference, which holds only because RunOn waits until the
    // call has been made.
    RunOn(g_nConnectorThreadID, [&] { notification(g_Roteamento->Subscribers()); });
    Settle(g_nConnectorThreadID);
    std::vector<std::string> texts = host.Texts();
    // The whole text is compared, so "state 1 3" to "state 1 5" stay. A test can never see "state
    // 1 0" or "state 1 1" through this method, and must not expect them from it.
    std::erase_if(texts, [](const std::string& text) { return text == "state 1 0" || text == "state 1 1"; });
    return texts;
  }

  // Borrowed from the library, which owns them: the fixture never deletes them, and they must not
  // be used after DLLFinalize.
  TCorretora* m_Setenta = nullptr;
  TCorretora* m_Solar = nullptr;
  TRoteamentoAccount* m_Ana = nullptr;
  TRoteamentoAccount* m_Beto = nullptr;
  TRoteamentoAccount* m_Caio = nullptr;
};

TEST_F(RoutingCallbacks, AnAccountChangeReportsTheAccountsItNames) {
  const std::string ana = "account 77 Corretora Setenta e Sete 1001 Ana Lima";
  const std::string beto = "account 77 Corretora Setenta e Sete 1002 Beto Reis";
  const std::string caio = "account 88 Solar Investimentos 2001 Caio Prado";

  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(m_Setenta, m_Ana); }), ElementsAre(ana));
  // Without the broker, the account's own.
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(nullptr, m_Caio); }), ElementsAre(caio));
  // A broker without an account stands for all its accounts, in the order they were added; with
  // neither, the accounts of every broker follow, broker by broker.
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(m_Setenta, nullptr); }), ElementsAre(ana, beto));
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(nullptr, nullptr); }), ElementsAre(ana, beto, caio));

  // The same notification gave three calls just before, so the silence comes from the removed
  // callback alone.
  SetAccountCallback(nullptr);
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyAccountChange(nullptr, nullptr); }), IsEmpty());
}

TEST_F(RoutingCallbacks, AccountAndSubAccountListsReachTheHost) {
  // A true flag reaches the host as -1 and a false one as 0. The last text ends in a slash because
  // an account is written as broker/account/sub-account and Caio's has no sub-account.
  EXPECT_THAT(Notify([&](auto& s) {
                s.NotifyBrokerAccountListChanged(m_Setenta, true);
                s.NotifyBrokerAccountListChanged(m_Solar, false);
                s.NotifySubAccountList(m_Solar, m_Caio);
              }),
              ElementsAre("accountList 77 -1", "accountList 88 0", "subAccounts 88/2001/"));
}

TEST_F(RoutingCallbacks, EveryServiceStateOfABrokerIsARoutingState) {
  // The first number is 1 whichever service reports; only the broker's state decides the second:
  // connecting gives 4, connected 5 and disconnected 3.
  EXPECT_THAT(Notify([&](auto& s) {
                s.NotifyBrokerConnectionStateChange(m_Setenta, csKrovan, hcsBrokerConnecting);
                s.NotifyBrokerConnectionStateChange(m_Setenta, csBackOffice, hcsBrokerConnected);
                s.NotifyBrokerConnectionStateChange(m_Solar, csWallet, hcsBrokerDisconnected);
              }),
              ElementsAre("state 1 4", "state 1 5", "state 1 3"));
}

TEST_F(RoutingCallbacks, ARoutingAuthenticationResultIsALoginState) {
  // The wallet managers listen to these results too; only the host's listener reaches the host.
  EXPECT_THAT(Notify([](auto& s) {
                const auto listeners = s.AuthSubscribers();
                // The result code 3 arrives unchanged as the second number, under the state type 0
                // instead of the 1 of the routing states. The digest is not part of what the host
                // hears.
                for (IRotAuthNotifiable* listener : listeners) listener->AuthResult(3, "digest");
              }),
              ElementsAre("state 0 3"));
}

TEST_F(RoutingCallbacks, AHostThatThrowsIsLoggedAndTheNextCallStillMade) {
  // The exception leaves the host's callback on every call. Both calls are still in the record, so
  // the first failure neither ends the notification nor unsets the callback.
  host.On("accountList", [](const THostCall&) { throw std::runtime_error("host failure"); });
  EXPECT_THAT(Notify([&](auto& s) {
                s.NotifyBrokerAccountListChanged(m_Setenta, true);
                s.NotifyBrokerAccountListChanged(m_Solar, true);
              }),
              ElementsAre("accountList 77 -1", "accountList 88 -1"));
  // Reading the log ends the run, so this has to come after the last notification. Two failures
  // leave two entries, each with the name of the invoking method and the exception's text.
  EXPECT_EQ(Occurrences(FinalLog(), "TConnectorCallbackManager.InvokeBrokerAccountListChangeCallback: host failure"),
            2);
}

TEST_F(RoutingCallbacks, APositionChangeNamesTheAssetToAHostThatFollowsAssets) {
  // Both rounds send the same two changes, so a difference in what is heard comes only from the
  // callback set between them. The second change names no broker: 88 is found through Caio's
  // account.
  const auto notify = [&] {
    return Notify([&](auto& s) {
      s.BackOffice().NotifyPositionChange(m_Setenta, nullptr, m_Ana);
      const TAssetIdentifier unheld{"PETR4", 'B'};
      s.BackOffice().NotifyPositionChange(nullptr, &unheld, m_Caio);
    });
  };
  EXPECT_THAT(notify(), ElementsAre("account 77 Corretora Setenta e Sete 1001 Ana Lima",
                                    "account 88 Solar Investimentos 2001 Caio Prado"));
  // Once this callback is set, the account callback no longer hears of position changes. "//0" is
  // an asset identifier with empty texts, where a named one reads "PETR4/B/0".
  SetAssetPositionListCallback(THost::Record<"positions">);
  // An asset that the account does not hold is named as none.
  EXPECT_THAT(notify(), ElementsAre("positions 77/1001/ //0 -1", "positions 88/2001/ //0 -1"));
}

TEST_F(RoutingCallbacks, TheManagerListensOnceAndStopsWhenTheLibraryEnds) {
  PostLoginResult(0);  // a second login
  Settle(g_nConnectorThreadID);
  // A manager that had subscribed again at the second login would give this text twice.
  EXPECT_THAT(Notify([&](auto& s) { s.NotifyBrokerAccountListChanged(m_Solar, false); }),
              ElementsAre("accountList 88 0"));

  // The removal is logged while the library ends, so the log is complete only after FinalLog. The
  // data folder is this test's own, so the counts cover this run alone.
  const std::string log = FinalLog();
  EXPECT_EQ(Occurrences(log, "RoteamentoManager.AddRoteamentoSubscriber: TConnectorCallbackManager"), 1);
  EXPECT_EQ(Occurrences(log, "RoteamentoManager.RemoveRoteamentoSubscriber: TConnectorCallbackManager"), 1);
}

// A report as the server would send it; day 45000 is 15 March 2023.
KrovanOrderRec Report(const std::string& account, const std::string& clOrdID, std::int64_t velmarID) {
  // The values differ from one another so that exchanged fields show in the texts: 300 ordered is
  // 100 filled plus 200 left, and the price, average and stop are 10.5, 10.25 and 10. The
  // fractions .5 and .75 of a day are 12:00 and 18:00.
  return {.nBrokerID = 77,
          .strAccountID = account,
          .AssetID = {"PETR4", 'B'},
          .strClOrdID = clOrdID,
          .nVelmarID = velmarID,
          .dPrice = 10.5,
          .nQtd = 300,
          .Validade = TOrderValidity::btfGoodTillCancel,
          .dtValidityDate = 45001,
          .TipoOrdem = TOrderType::botStopLimit,
          .Side = TOrderSide::bosSell,
          .Status = TOrderStatus::bstPartiallyFilled,
          .sAvgPrice = 10.25,
          .nCumQtd = 100,
          .nLeavesQtd = 200,
          .dtCreationDate = 45000.5,
          .dtLastUpdate = 45000.75,
          .sStopPrice = 10.0};
}

// Adds the callbacks for orders, histories and message results, and makes the orders and history
// answers that the tests send through them.
class OrderCallbacks : public RoutingCallbacks {
 protected:
  // The base comes first because it starts the library. The first generation's order change
  // callback is not set here, yet the tests hear it from the start: it is already in place after
  // the login.
  void SetUp() override {
    RoutingCallbacks::SetUp();
    SetOrderChangeCallbackV2(THost::Record<"orderChange2">);
    SetOrderCallback(THost::Record<"order">);
    SetHistoryCallback(nullptr);  // the login's own
    SetHistoryCallbackV2(THost::Record<"history2">);
    SetTradingMessageResultCallback(THost::Record<"result">);
  }

  // An order of Ana's made from the report, kept in her list of today's orders.
  TRoteamentoOrder* AddOrder(KrovanOrderRec report) {
    TRoteamentoOrder* order = nullptr;
    RunOn(g_nConnectorThreadID, [&] {
      // The constructor gets the address of this method's own copy of the report, which lives
      // until RunOn has returned.
      auto owned = std::make_unique<TRoteamentoOrder>(m_Ana->OrderServices(), &report);
      // The pointer is taken before the move empties the owner. It stays good when the list grows,
      // since the list moves its owning pointers and not the order.
      order = owned.get();
      m_Ana->GetTodayOrders().push_back(std::move(owned));
    });
    return order;
  }

  // What the host hears of a change of the order.
  std::vector<std::string> Change(TRoteamentoOrder* order) {
    // Ana's account is named whatever the order is, so this suits only orders that AddOrder made.
    return Notify([&](auto& s) { s.NotifyOrderChange(m_Setenta, false, TOrderUpdateType::outUpdate, order, m_Ana); });
  }

  // Calls the callback manager directly instead of through the subscribers, but keeps Notify's
  // thread, settling and filtering.
  std::vector<std::string> Deliver(const std::function<void(TConnectorCallbackManager&)>& delivery) {
    return Notify([&](auto&) { delivery(*GetConnectorCallback()); });
  }

  // The identifiers 1 to 4 follow the order in which the lists are expected to be told, so the
  // sequence can be read from the texts.
  static KrovanOrderHistoryListRec History() {
    KrovanOrderHistoryListRec history{.nBrokerID = 77, .strAccountID = "1001", .strSubAccountID = "A"};
    history.lstOrderToday.push_back(Report("1001", "T1", 1));
    history.lstOrderHistory.push_back(Report("1001", "H1", 2));
    history.lstOrderHistory.push_back(Report("1001", "H2", 3));
    history.lstOrderReplay.push_back(Report("1001", "R1", 4));
    return history;
  }
};

// A first-generation callback that sets the second generation's callback, as a host may do from within a callback.
template <class... Arguments>
void RecordAndSetTheSecondGeneration(Arguments... arguments) {
  THost::Record<"orderChange">(arguments...);
  SetOrderChangeCallbackV2(THost::Record<"orderChange2">);
}

TEST_F(OrderCallbacks, AnOrderChangeGivesBothGenerationsAndThenTheOrderIdentifier) {
  KrovanOrderRec report = Report("1001", "CL-7", 42);
  report.strMessage = "accepted";
  TRoteamentoOrder* order = AddOrder(report);
  const std::string values = "PETR4/B/0 77 300 100 200 2";
  const std::string texts = "StopLimit 1001 Ana Lima CL-7 PartiallyFilled 15/03/2023 12:00:00.000";
  // The second generation adds the validity type and three dates. The middle one is not set in the
  // report, and a date of zero reads 30/12/1899, which is day 0 of the count in which 45000 is 15
  // March 2023.
  const auto heard =
      ElementsAre("orderChange " + values + " 10.5 10 10.25 42 " + texts + " accepted",
                  "orderChange2 " + values + " 1 10.5 10 10.25 42 " + texts +
                      " 15/03/2023 18:00:00.000 30/12/1899 00:00:00.000 16/03/2023 00:00:00.000 accepted",
                  "order 42/CL-7");
  EXPECT_THAT(Change(order), heard);
  // The second generation's dates are made for a callback that the first generation's call sets.
  SetOrderChangeCallbackV2(nullptr);
  // At the start of this change only the first generation is set. If the manager looked for the
  // second before calling the first, "orderChange2" would be missing.
  SetOrderChangeCallback(RecordAndSetTheSecondGeneration);
  EXPECT_THAT(Change(order), heard);
}

// The account's name as it is at each change; an account without one leaves the order's own.
TEST_F(OrderCallbacks, AnOrderChangeNamesTheHolderAsTheAccountNamesItThen) {
  // Without the identifier callback a change gives exactly two texts, one for each generation,
  // which is what the size check below counts on.
  SetOrderCallback(nullptr);
  KrovanOrderRec report = Report("1001", "CL-8", 43);
  report.strTitular = "Ana e Beto";
  TRoteamentoOrder* order = AddOrder(report);
  // Both generations name it.
  const auto holderAfter = [&](const std::string& name) {
    RunOn(g_nConnectorThreadID, [&] { m_Ana->SetNomeTitular(name); });
    return Change(order);
  };
  const auto naming = [](const std::string& name) {
    // The account number before the name and the order id after it pin both ends; the bare name
    // "Ana" would also be found in "Ana Lima".
    return AllOf(SizeIs(2), Each(HasSubstr(" 1001 " + name + " CL-8 ")));
  };
  EXPECT_THAT(holderAfter("Ana Lima"), naming("Ana Lima"));
  EXPECT_THAT(holderAfter("Ana Lima de Souza Prado"), naming("Ana Lima de Souza Prado"));
  EXPECT_THAT(holderAfter(""), naming("Ana e Beto"));
  // A short name after longer ones shows that nothing of an earlier name is left behind it.
  EXPECT_THAT(holderAfter("Ana"), naming("Ana"));
}

// The client order id and the message are converted for the call whatever their length, beyond ASCII too: short,
// side by side in the arguments' own room, or beyond it.
TEST_F(OrderCallbacks, AnOrderChangeGivesLongAndAccentedTextsWhole) {
  SetOrderCallback(nullptr);
  // The id has 303 characters and the message below 318. The short and the usual order have ids of
  // 3 and 16.
  const std::string clOrdID = std::string(150, 'C') + "-\u00e7-" + std::string(150, 'D');
  const std::string message = "Ordem n\u00e3o aceita: " + std::string(300, 'm');
  KrovanOrderRec report = Report("1001", clOrdID, 44);
  report.strMessage = message;
  TRoteamentoOrder* order = AddOrder(report);
  KrovanOrderRec shortReport = Report("1001", "S-1", 45);
  shortReport.strMessage = "ok";
  TRoteamentoOrder* shortOrder = AddOrder(shortReport);
  KrovanOrderRec usualReport = Report("1001", "S1A2D33CDB17-105", 46);
  usualReport.strMessage = "Ordem aceita pelo servidor de roteamento";
  TRoteamentoOrder* usualOrder = AddOrder(usualReport);
  const auto whole = [](const std::string& id, const std::string& text) {
    // The neighbours on both sides of the id and the end of the text after the message make a cut
    // or an overrun of either one fail.
    return AllOf(SizeIs(2), Each(AllOf(HasSubstr(" Ana Lima " + id + " PartiallyFilled "), EndsWith(" " + text))));
  };
  // The host's record writes a unit up to 0xFF as that byte.
  const std::string clOrdIDHeard = std::string(150, 'C') + "-\xE7-" + std::string(150, 'D');
  // A hex escape runs on to the first character that is no hex digit. Here "o" ends it; a letter
  // from a to f in that place would be read into it.
  const std::string messageHeard = "Ordem n\xE3o aceita: " + std::string(300, 'm');
  EXPECT_THAT(Change(order), whole(clOrdIDHeard, messageHeard));
  EXPECT_THAT(Change(shortOrder), whole("S-1", "ok"));
  EXPECT_THAT(Change(usualOrder), whole("S1A2D33CDB17-105", "Ordem aceita pelo servidor de roteamento"));
  // The long texts once more, after shorter ones, so that a room reused between calls would show.
  EXPECT_THAT(Change(order), whole(clOrdIDHeard, messageHeard));
}

// 2^32 + 100 once read as 100, and 2^31 + 100 as a negative quantity.
TEST_F(OrderCallbacks, AQuantityBeyondThirtyTwoBitsIsGivenAsTheNearestEndOfTheRange) {
  SetOrderCallback(nullptr);
  SetOrderChangeCallback(THost::Record<"orderChange">);
  KrovanOrderRec report = Report("1001", "BIG", 42);
  report.nQtd = 4'294'967'396;
  report.nCumQtd = 2'147'483'748;
  // Cut to its low 32 bits this would read -100. It lies below the range, so the lowest value is
  // expected, while the two quantities above become the highest.
  report.nLeavesQtd = -4'294'967'396;
  const std::string values = " 77 2147483647 2147483647 -2147483648 2 ";
  const auto changes = Change(AddOrder(report));
  ASSERT_EQ(changes.size(), 2U);
  for (const std::string& text : changes) EXPECT_THAT(text, testing::HasSubstr(values));

  // SetUp removed this callback, so it is set again to have both generations of the history
  // checked.
  SetHistoryCallback(THost::Record<"history">);
  KrovanOrderHistoryListRec history;
  history.lstOrderToday.push_back(report);
  const auto histories = Deliver([&](auto& m) { m.DoOrderHistory(history); });
  ASSERT_EQ(histories.size(), 2U);
  for (const std::string& text : histories) EXPECT_THAT(text, testing::HasSubstr(values));
}

TEST_F(OrderCallbacks, AHistoryAnswerGoesOrderByOrderTodayFirstUnlessTheHostEnumerates) {
  // With both generations of the history callback off, each order leaves just its identifier, and
  // the texts show the bare sequence.
  SetHistoryCallbackV2(nullptr);
  SetOrderChangeCallbackV2(nullptr);
  EXPECT_THAT(Deliver([](auto& m) { m.DoOrderHistory(History()); }),
              ElementsAre("order 1/T1", "order 2/H1", "order 3/H2", "order 4/R1"));

  // One call that names the account now takes the place of the four, although the order callback
  // is still set.
  SetOrderHistoryCallback(THost::Record<"orderHistory">);
  EXPECT_THAT(Deliver([](auto& m) { m.DoOrderHistory(History()); }), ElementsAre("orderHistory 77/1001/A"));
}

TEST_F(OrderCallbacks, AHistoryOrderNamesTheHolderOnlyOfAnAccountThatIsKnown) {
  SetOrderCallback(nullptr);
  KrovanOrderHistoryListRec history;
  history.lstOrderToday.push_back(Report("1002", "K", 1));
  // No account 9999 was made, so the holder stays empty, which leaves two spaces in a row between
  // the account and the order id.
  history.lstOrderToday.push_back(Report("9999", "U", 2));
  const auto texts = Deliver([&](auto& m) { m.DoOrderHistory(history); });
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_THAT(texts[0], testing::HasSubstr(" 1002 Beto Reis K "));
  EXPECT_THAT(texts[1], testing::HasSubstr(" 9999  U "));
}

TEST_F(OrderCallbacks, ATradingMessageResultCountsItsMessage) {
  const KrovanMessageResultRec sent{.nBrokerID = 77,
                                    .nMessageID = 9,
                                    .ResultCode = TMessageResultCode::mrcSentToBroker,
                                    .strMessage = "Enviada",
                                    .strClOrdID = "CL-7",
                                    .nVelmarID = 42};
  KrovanMessageResultRec silent = sent;
  silent.strMessage.clear();
  EXPECT_THAT(Deliver([&](auto& m) {
                m.InvokeTradingMessageResultCallback(sent);
                // The last number is the length of the message: 7 for "Enviada", and 0 for the
                // empty one, whose place between the slashes stays.
                m.InvokeTradingMessageResultCallback(silent);
              }),
              ElementsAre("result 77/42/CL-7/9/6/Enviada/7", "result 77/42/CL-7/9/6//0"));
}

}  // namespace
}  // namespace velmar::test
