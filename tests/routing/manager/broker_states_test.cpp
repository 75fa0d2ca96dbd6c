/*
 * Drives a routing manager through the thread's message loop and checks what becomes of its
 * brokers and accounts. The tests post connection, account list, login and description messages to
 * the manager's handle, pump the loop, and then compare the broker registry, the captured log and
 * the calls made to a recording subscriber. The recorder shares the fixture's log capture, so a
 * test can tell how far batch processing had come when a notification arrived. Where the order of
 * handling matters, several messages are queued before the loop is pumped.
 */
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/krovan_messages.h"
#include "platform/message_loop.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/quiet_routing_listener.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using test::PumpMessages;

// Turns each callback of interest into a plain value, so that a test can compare a whole sequence
// at once, missing and surplus calls included. It keeps a reference to the log capture, which must
// therefore outlive it.
class TListRecorder final : public test::TQuietRoutingListener, public IBrokerManagerNotifiable {
 public:
  explicit TListRecorder(TLogCapture& log) : m_Log(log) {}

  void OnConnectionStateChange(TCorretora* Corretora, TBrokerConnectionState State,
                               TBrokerConnectionService Service) override {
    // A state for broker 7 becomes, for example, "7 csKrovan hcsBrokerConnected"; a null broker is
    // written as -1.
    lstStates.push_back(std::to_string(Corretora ? Corretora->CorretoraID() : -1) + " " + EnumName(Service) + " " +
                        EnumName(State));
  }
  void OnAccountChange(TCorretora*, TRoteamentoAccount* Account) override {
    // A null account is recorded as "nil", which is how the removal of an account shows up in the
    // expected lists.
    lstAccountChanges.push_back(Account ? Account->AccountID() : "nil");
  }
  void OnBrokerDeleted(TCorretora*) override {}
  void OnBrokerAccountListChanged(TCorretora* Corretora, bool bChanged) override {
    // The log is counted at the moment of the call, because afterwards the counts could no longer
    // show whether the announcement came before or after a given batch. The broker is
    // dereferenced, so it must not be null here.
    lstListChanges.push_back({Corretora->CorretoraID(), bChanged,
                              m_Log.Count("TRoteamentoManager.ProcessAccounts: Last="),
                              m_Log.Count("TRoteamentoManager.ProcessAccounts: Ongoing")});
  }
  void OnBrokerChanged(TCorretora* Corretora) override { lstBrokerChanges.push_back(Corretora->CorretoraID()); }

  struct TListChange {
    std::int32_t nBrokerID;
    bool bChanged;
    int nLastBatchesLogged;  // how many lists had ended when it came
    // Counts the batches that left accounts still to be taken, as logged up to the call.
    int nOngoingBatchesLogged;
  };
  std::vector<std::string> lstStates;
  std::vector<std::string> lstAccountChanges;
  std::vector<TListChange> lstListChanges;
  std::vector<std::int32_t> lstBrokerChanges;

 private:
  TLogCapture& m_Log;
};

// Handles the thread's next message; false when there is none.
bool RunOneMessage() {
  // TryGet does not wait, and only one message is dispatched, so whatever its handler posts is
  // still queued on return. That lets a test look at the state between two messages.
  auto message = TMessageLoop::Current().TryGet();
  if (message) TMessageLoop::Dispatch(*message);
  return message.has_value();
}

// The holder's name is derived from the id, so two calls with the same id describe the same
// account: Account("A0") repeated later counts as an unchanged description. Passing false for
// bValid describes an account that is to go.
AccountDesc Account(const std::string& id, bool bValid = true) {
  AccountDesc account;
  account.strContaID = id;
  account.strTitular = "Holder " + id;
  account.bValid = bValid;
  return account;
}

// Ids are numbered from 0: Accounts("A", 3) gives A0, A1 and A2.
std::vector<AccountDesc> Accounts(const std::string& prefix, int count) {
  std::vector<AccountDesc> accounts;
  for (int i = 0; i < count; ++i) accounts.push_back(Account(prefix + std::to_string(i)));
  return accounts;
}

class BrokerStatesTest : public testing::Test {
 protected:
  BrokerStatesTest() { m_Manager.Subscribers().AddRoteamentoSubscriber(&m_Listener); }
  // The body of the destructor runs before the members are destroyed, so both manager and listener
  // still exist when the subscription is undone.
  ~BrokerStatesTest() override { m_Manager.Subscribers().RemoveRoteamentoSubscriber(&m_Listener); }

  // Pumps after every post, so the message and any follow-up it queues are handled before the next
  // one. Tests that need messages to meet in the queue call SafePost themselves.
  void Post(TMessage message) {
    SafePost(m_Manager.GetHandle(), std::move(message));
    PumpMessages();
  }

  // Gives 0 for an unknown broker as well as for an empty one; a test that must tell them apart
  // asks FindBroker.
  std::size_t AccountCount(std::int32_t nBrokerID) {
    TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
    return broker ? broker->Accounts().AccountItems().Count() : 0;
  }

  // The order of the members matters: they are built from top to bottom and destroyed in reverse.
  // The manager thus lives within the folder, clock and log capture, and the listener comes after
  // the log it refers to.
  test::TLeftoversDropped m_Leftovers;
  TTempDataFolder m_Folder;
  test::TTestClock m_Clock;
  TLogCapture m_Log;
  TRoteamentoManager m_Manager{nullptr, g_DataLoader};
  TListRecorder m_Listener{m_Log};
};

// The same broker id is sent twice: disconnected leaves the registry without it, and connected
// creates it. The single recorded state shows that the first message was not announced either.
TEST_F(BrokerStatesTest, ADisconnectionOfAnUnknownBrokerCreatesNothing) {
  Post(TMessage(WM_KROVAN_CONNECTION_STATE, KrovanConnectionStateRec{7, TBrokerConnectionState::hcsDisconnected, 2}));
  EXPECT_EQ(m_Manager.Brokers().FindBroker(7), nullptr);
  Post(
      TMessage(WM_KROVAN_CONNECTION_STATE, KrovanConnectionStateRec{7, TBrokerConnectionState::hcsBrokerConnected, 2}));
  ASSERT_NE(m_Manager.Brokers().FindBroker(7), nullptr);
  EXPECT_EQ(m_Listener.lstStates, (std::vector<std::string>{"7 csKrovan hcsBrokerConnected"}));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessBrokerState : "
                     "BrokerID=7 ConnectionState=hcsBrokerConnected"))
      << m_Log.Text();
}

TEST_F(BrokerStatesTest, ANewProtocolVersionIsAChangeAndTheSameStateIsNot) {
  Post(
      TMessage(WM_KROVAN_CONNECTION_STATE, KrovanConnectionStateRec{7, TBrokerConnectionState::hcsBrokerConnected, 2}));
  Post(
      TMessage(WM_KROVAN_CONNECTION_STATE, KrovanConnectionStateRec{7, TBrokerConnectionState::hcsBrokerConnected, 2}));
  // Only the last field, the protocol version, differs from the message before, 3 instead of 2. Of
  // the three posts the first and this one count as changes, hence two notifications and two log
  // lines.
  Post(
      TMessage(WM_KROVAN_CONNECTION_STATE, KrovanConnectionStateRec{7, TBrokerConnectionState::hcsBrokerConnected, 3}));
  EXPECT_EQ(m_Listener.lstStates.size(), 2U);
  EXPECT_EQ(m_Log.Count("ProcessBrokerState : BrokerID=7"), 2);
}

TEST_F(BrokerStatesTest, EveryServiceStateReachesTheHost) {
  struct THost final : IConnectorCallbacks {
    void InvokeStateCallback(TConnectorStateType type, std::int32_t value) override {
      lstCalls.emplace_back(Ord(type), value);
    }
    void InvokeKrovanResultCallback(const KrovanTextMessageRec&) override {}
    void InvokeKrovanResultCallback(std::string_view) override {}
    std::vector<std::pair<int, int>> lstCalls;
  } host;
  // The global points at a local object, so it has to be reset before the test returns; otherwise
  // a later test would call a dead host.
  g_ConnectorCallbacks = &host;
  Post(TMessage(WM_BACKOFFICE_CONNECTION_STATE, std::int32_t{7}, TBrokerConnectionState::hcsConnected));
  Post(TMessage(WM_DUMBAR_CONNECTION_STATE, std::int32_t{7}, TBrokerConnectionState::hcsConnecting));
  Post(TMessage(WM_SCREENER_CONNECTION_STATE, std::int32_t{7}, TBrokerConnectionState::hcsConnected));
  g_ConnectorCallbacks = nullptr;
  // Both calls carry type 1, with value 2 for connected and 1 for connecting. They match the first
  // two posts in order; the screener state adds no entry to either list.
  EXPECT_EQ(host.lstCalls, (std::vector<std::pair<int, int>>{{1, 2}, {1, 1}}));
  EXPECT_EQ(m_Listener.lstStates,
            (std::vector<std::string>{"7 csBackOffice hcsConnected", "7 csDumbar hcsConnecting"}));
}

TEST_F(BrokerStatesTest, SmallListsAreTakenAtOnce) {
  // All three lists are queued before the loop runs, yet each ends in a batch of its own: three
  // lines of 3/3, not one of 9/9.
  for (int i = 0; i < 3; ++i) {
    SafePost(m_Manager.GetHandle(),
             TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{10 + i}, Accounts("A" + std::to_string(i) + "_", 3)));
  }
  PumpMessages();
  EXPECT_EQ(AccountCount(10), 3U);
  EXPECT_EQ(AccountCount(11), 3U);
  EXPECT_EQ(AccountCount(12), 3U);
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ProcessAccounts: Last=3/3 "
                        "Invalid=0 Changed=True"),
            3)
      << m_Log.Text();
}

TEST_F(BrokerStatesTest, ALargerListWaitsForItsOwnMessage) {
  TMessage list(WM_KROVAN_ACCOUNT_LIST, std::int32_t{10}, Accounts("A", 12));
  SafePost(m_Manager.GetHandle(), std::move(list));
  // The list's message, and then the batch that it asked for.
  ASSERT_TRUE(RunOneMessage());
  // After the first message nothing has been taken yet; the 12 accounts appear only once the
  // follow-up message is handled.
  EXPECT_EQ(AccountCount(10), 0U);
  PumpMessages();
  EXPECT_EQ(AccountCount(10), 12U);
}

// With the clock standing still every batch takes no time, so each one is
// faster than the 100 ms aimed at: r = 1, and the multiplier grows by 0.2 +
// 0.02 times the error so far.
TEST_F(BrokerStatesTest, FiveThousandAccountsGoInBatchesAndAreAnnouncedOnce) {
  // Both lists are queued first, so they are counted as one load of 5040. Batch sizes are 1000
  // times the multiplier: 1000, then 1220 (1 + 0.2 + 0.02), then 1460 (1.22 + 0.2 + 0.04), which
  // makes 3680. The next multiplier would be 1.72, more than enough for the remaining 1360, so
  // there are three ongoing lines.
  SafePost(m_Manager.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{10}, Accounts("A", 5000)));
  SafePost(m_Manager.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{20}, Accounts("B", 40)));
  PumpMessages();

  EXPECT_EQ(AccountCount(10), 5000U);
  EXPECT_EQ(AccountCount(20), 40U);
  EXPECT_TRUE(m_Log.Contains("ProcessAccounts: Ongoing : 1000/5040 [Mult: 1]")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("ProcessAccounts: Ongoing : 2220/5040 [Mult: 1.22]")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("ProcessAccounts: Ongoing : 3680/5040 [Mult: 1.46]")) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("ProcessAccounts: Ongoing"), 3);
  ASSERT_EQ(m_Listener.lstListChanges.size(), 2U);
  for (const auto& change : m_Listener.lstListChanges) {
    // Each broker hears once, after the last batch of its lists.
    EXPECT_TRUE(change.bChanged);
    EXPECT_EQ(change.nOngoingBatchesLogged, 3);
    // The test does not fix which broker is announced first. The first one finds no ending logged
    // and the second finds one, so an announcement comes just before the log line of its own
    // ending.
    EXPECT_EQ(change.nLastBatchesLogged, change.nBrokerID == m_Listener.lstListChanges[0].nBrokerID ? 0 : 1);
  }
  EXPECT_EQ(m_Log.Count("ProcessAccounts: Last="), 2);
  // Loading is over: the next list starts from a multiplier of 1 again.
  m_Log.Take();
  // 1500 is chosen to exceed one batch at multiplier 1. With the grown multiplier kept, the whole
  // list would fit into the first batch and no ongoing line would appear.
  SafePost(m_Manager.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{30}, Accounts("C", 1500)));
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("ProcessAccounts: Ongoing : 1000/1500 [Mult: 1]")) << m_Log.Text();
}

TEST_F(BrokerStatesTest, InvalidAccountsWaitForTheListsAndThenGo) {
  SafePost(m_Manager.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{10}, Accounts("A", 3)));
  PumpMessages();
  TCorretora* broker = m_Manager.Brokers().FindBroker(10);
  ASSERT_NE(broker, nullptr);
  // Sets up the three cases: A0 stays valid, A1 is invalid, and A2 is invalid but has a request
  // pending, which protects it from removal.
  broker->Accounts().GetAccountByID("A1", TAccountLookup::alFind, "")->RequestState().SetIsValid(false);
  broker->Accounts().GetAccountByID("A2", TAccountLookup::alFind, "")->RequestState().SetIsValid(false);
  broker->Accounts().GetAccountByID("A2", TAccountLookup::alFind, "")->RequestState().SetIsPending(true);

  // A list that is still being taken postpones the removal.
  SafePost(m_Manager.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{10}, Accounts("N", 1500)));
  // Queued behind the list without pumping in between, so it is handled while the 1500 accounts
  // are still being loaded. Pumping first would end the loading, and the postponement would never
  // be logged.
  SafePost(m_Manager.GetHandle(),
           TMessage(WM_KROVAN_AUTH_RESULT, std::int32_t{10}, TLoginKind::lkLogin, TAuthResult::arLoginInvalid));
  PumpMessages();
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.RemoveInvalidAccounts : "
                     "Reagendado pois lista de contas ainda esta "
                     "sendo processada BrokerID=10 HeavyLoading=True"))
      << m_Log.Text();
  EXPECT_TRUE(
      m_Log.Contains("#Log#Error       TRoteamentoManager.AuthLogin : "
                     "BrokerID=10 LoginResult=LoginInvalid"))
      << m_Log.Text();
  EXPECT_NE(broker->Accounts().GetAccountByID("A2", TAccountLookup::alFind, ""), nullptr);  // pending
  EXPECT_EQ(broker->Accounts().GetAccountByID("A1", TAccountLookup::alFind, ""), nullptr);
  EXPECT_NE(broker->Accounts().GetAccountByID("A0", TAccountLookup::alFind, ""), nullptr);
}

TEST_F(BrokerStatesTest, AnAccountLeavesTheRecalculationSetWhenItGoes) {
  SafePost(m_Manager.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{10}, Accounts("A", 2)));
  PumpMessages();
  TCorretora* broker = m_Manager.Brokers().FindBroker(10);
  ASSERT_NE(broker, nullptr);
  // The pointer is used again after the update, which relies on a changed description altering the
  // existing account object and not replacing it.
  const TRoteamentoAccount* kept = broker->Accounts().GetAccountByID("A0", TAccountLookup::alFind, "");
  m_Manager.PositionIntake().StampToRecalc(kept);
  m_Manager.PositionIntake().StampToRecalc(broker->Accounts().GetAccountByID("A1", TAccountLookup::alFind, ""));

  AccountDesc renamed = Account("A0");
  // Only the holder differs from the listed account, which is enough for a change to be announced.
  renamed.strTitular = "New holder";
  m_Manager.Intake().SafeAddAccountDesc(10, std::move(renamed));
  // An invalid description of a known account removes it, and listeners then get a null account.
  m_Manager.Intake().SafeAddAccountDesc(10, Account("A1", false));
  PumpMessages();

  EXPECT_EQ(broker->Accounts().GetAccountByID("A1", TAccountLookup::alFind, ""), nullptr);
  EXPECT_TRUE(m_Manager.PositionIntake().IsWaitingToRecalc(kept));
  EXPECT_EQ(m_Listener.lstAccountChanges, (std::vector<std::string>{"A0", "nil"}));
}

TEST_F(BrokerStatesTest, ABrokerDescriptionThatChangesIsAnnounced) {
  BrokerDesc description;
  description.strNome = "Corretora X";
  Post(TMessage(WM_KROVAN_BROKER_DESC, std::int32_t{7}, description));
  // Repeats the description unchanged, so the broker is still announced only once.
  Post(TMessage(WM_KROVAN_BROKER_DESC, std::int32_t{7}, description));
  EXPECT_EQ(m_Listener.lstBrokerChanges, (std::vector<std::int32_t>{7}));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessBrokerDescription : Corretora="));
}

// After a new connection a description that changes nothing cleans the broker's list: only the described account
// stays, and the others leave the recalculation set before they are freed.
TEST_F(BrokerStatesTest, AnUnchangedDescriptionAfterANewConnectionKeepsOnlyItsAccount) {
  SafePost(m_Manager.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{10}, Accounts("A", 3)));
  PumpMessages();
  // The new connection is what allows the list to be cleaned, as CanEraseAcc confirms below;
  // without it the description of A0 would leave A1 and A2 in place.
  Post(TMessage(WM_KROVAN_CONNECTION_STATE,
                KrovanConnectionStateRec{10, TBrokerConnectionState::hcsBrokerConnected, 2}));
  TCorretora* broker = m_Manager.Brokers().FindBroker(10);
  ASSERT_NE(broker, nullptr);
  ASSERT_TRUE(broker->Accounts().CanEraseAcc());
  const TRoteamentoAccount* kept = broker->Accounts().GetAccountByID("A0", TAccountLookup::alFind, "");
  // Fetched now because a lookup by id no longer finds these accounts after the clean-up.
  const TRoteamentoAccount* removed[] = {broker->Accounts().GetAccountByID("A1", TAccountLookup::alFind, ""),
                                         broker->Accounts().GetAccountByID("A2", TAccountLookup::alFind, "")};
  m_Manager.PositionIntake().StampToRecalc(kept);
  for (const TRoteamentoAccount* account : removed) m_Manager.PositionIntake().StampToRecalc(account);

  // Equal to the A0 of the list, same holder and still valid, so it takes the path for a
  // description that changes nothing.
  m_Manager.Intake().SafeAddAccountDesc(10, Account("A0"));
  PumpMessages();

  EXPECT_EQ(broker->Accounts().AccountItems().Count(), 1U);
  EXPECT_NE(broker->Accounts().GetAccountByID("A0", TAccountLookup::alFind, ""), nullptr);
  EXPECT_TRUE(m_Manager.PositionIntake().IsWaitingToRecalc(kept));
  for (const TRoteamentoAccount* account : removed) EXPECT_FALSE(m_Manager.PositionIntake().IsWaitingToRecalc(account));
  // The id in this line is that of the described account, the one that stays, not of a removed
  // one.
  EXPECT_TRUE(m_Log.Contains("TCorretora.CleanAccountList: Deleted Account=A0 CorretoraID=10")) << m_Log.Text();
  // The permission is used up by the clean-up.
  EXPECT_FALSE(broker->Accounts().CanEraseAcc());
}

}  // namespace
}  // namespace velmar
