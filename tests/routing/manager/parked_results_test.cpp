// Results parked until their account exists, replayed in passes, and the accounts that the account-linking service
// announces while they are being approved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "model/session/account_linking.h"
#include "routing/manager/routing_parked_results.h"
#include "routing/positions/wallet_utils.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// Brokers that know a set of accounts, and what the pass applied to them.
struct TFakeBroker {
  std::int32_t nID;
  std::set<std::string> Accounts;
};
// Has no fields because only its address counts: a non-null pointer tells the replay that the
// account exists.
struct TFakeAccount {};

// Sets just the three fields that the tests tell entries apart by; the others keep their defaults.
KrovanAccountPositionReturnRec Custody(std::int32_t nBrokerID, std::string account, TDateTime dtLastChange) {
  return {.nBrokerID = nBrokerID, .strAccountID = std::move(account), .dtLastChange = dtLastChange};
}

// The queue, the parked list and the reports live as long as the fixture, so a second Pass in one
// test carries on from what the first one left.
class ParkedReplayTest : public testing::Test {
 protected:
  // Runs one pass over the list and answers what it applied, as "broker account change".
  std::vector<std::string> Pass(bool bNewestOnly = false, std::chrono::nanoseconds costPerEntry = {}) {
    std::vector<std::string> applied;
    // The wrapper is made anew for each pass, but entries are taken out of m_lstParked itself,
    // which is why the tests look there for what still waits. The callbacks stand for the four
    // things a replay needs: finding the broker, finding the account, applying the entry and
    // reporting a failure.
    ReplayParked(
        m_Queue, TParkedEntries<KrovanAccountPositionReturnRec>(m_lstParked),
        {.strPerformanceText = "Test.Pass : ", .bNewestOnly = bNewestOnly},
        [&](std::int32_t id) { return m_Brokers.contains(id) ? &m_Brokers.at(id) : nullptr; },
        [&](TFakeBroker& broker, const std::string& account) {
          // Null means that the account is not there yet, and the entry then stays parked.
          return broker.Accounts.contains(account) ? &m_Account : nullptr;
        },
        [&](TFakeBroker& broker, TFakeAccount&, KrovanAccountPositionReturnRec&& entry) {
          // Time moves only here, inside the apply step, so a pass's duration is exactly the
          // number of entries tried times costPerEntry.
          m_Clock.Advance(costPerEntry);
          // Throws before the entry is recorded, so a failed entry shows up in m_lstReports and
          // not in the answer of Pass.
          if (entry.strAccountID == "BAD") throw Exception("cannot apply");
          applied.push_back(std::to_string(broker.nID) + " " + entry.strAccountID + " " +
                            std::to_string(static_cast<int>(entry.dtLastChange)));
        },
        [&](std::int32_t id, const std::string& account, const std::string& error) {
          m_lstReports.push_back(std::to_string(id) + " " + account + " " + error);
        });
    return applied;
  }

  TTestClock m_Clock;
  TRecordingWindow m_Window;
  // Has to be declared after m_Window: members are initialised in declaration order, and the queue
  // takes the window's handle.
  TMessageQueueHandler<std::int32_t> m_Queue{m_Window.Handle(), WM_PENDING_POSITION_LIST};
  // "BAD" must be a known account of broker 10, or its entry would stay parked and not reach the
  // throw. Broker 30 is left out on purpose of the map, so looking it up gives null.
  std::map<std::int32_t, TFakeBroker> m_Brokers{{10, {10, {"A", "BAD"}}}, {20, {20, {"A"}}}};
  TFakeAccount m_Account;
  std::vector<KrovanAccountPositionReturnRec> m_lstParked;
  std::vector<std::string> m_lstReports;
};

TEST_F(ParkedReplayTest, OnlyTheNamedBrokersEntriesWhoseAccountExistsAreApplied) {
  // One entry for each outcome: the first is applied, the second belongs to a broker that was not
  // sent, the third has no account yet, and the fourth names a broker that cannot be found.
  m_lstParked = {Custody(10, "A", 1), Custody(20, "A", 2), Custody(10, "LATER", 3), Custody(30, "A", 4)};
  m_Queue.Send(10);
  m_Queue.Send(30);
  EXPECT_THAT(Pass(), ElementsAre("10 A 1"));
  ASSERT_EQ(m_lstParked.size(), 3u);
  // The entries left behind close up and keep their order after the first one is taken out.
  EXPECT_EQ(m_lstParked[0].nBrokerID, 20);
  EXPECT_EQ(m_lstParked[1].strAccountID, "LATER");

  // The account came: the next pass for its broker finds it.
  m_Brokers.at(10).Accounts.insert("LATER");
  m_Queue.Send(10);
  EXPECT_THAT(Pass(), ElementsAre("10 LATER 3"));
}

TEST_F(ParkedReplayTest, APassAppliesAtMostFiftyAndLeavesTheBrokerQueued) {
  for (int i = 0; i < 120; ++i) m_lstParked.push_back(Custody(10, "A", i));
  // Sent once for all three passes: the second and third find work only because a pass that stops
  // at its limit leaves the broker queued.
  m_Queue.Send(10);
  m_Window.TakeIDs();
  std::size_t total = 0;
  for (std::size_t expected : {50u, 50u, 20u}) {
    const auto applied = Pass();
    EXPECT_EQ(applied.size(), expected);
    // total already includes this pass, so total - applied.size() is what earlier passes took. The
    // fronts are therefore 120-0-1 = 119, 120-50-1 = 69 and 120-100-1 = 19.
    total += applied.size();
    // The last parked is applied first.
    EXPECT_EQ(applied.front(), "10 A " + std::to_string(120 - static_cast<int>(total - applied.size()) - 1));
  }
  EXPECT_EQ(total, 120u);
  EXPECT_TRUE(m_lstParked.empty());
  EXPECT_EQ(m_Queue.Count(), 0u);
}

TEST_F(ParkedReplayTest, APassEndsAfterAHundredMilliseconds) {
  for (int i = 0; i < 10; ++i) m_lstParked.push_back(Custody(10, "A", i));
  m_Queue.Send(10);
  // After three entries 90 ms have gone, still under the limit, so a fourth is applied; it brings
  // the pass to 120 ms and ends it with six entries left.
  EXPECT_EQ(Pass(false, 30ms).size(), 4u);
  EXPECT_EQ(m_Queue.Count(), 1u);
}

TEST_F(ParkedReplayTest, AFailedEntryIsReportedAndGoneAndThePassGoesOn) {
  // "BAD" is parked last and so tried first; that "A" is applied after it shows that the failure
  // did not stop the pass.
  m_lstParked = {Custody(10, "A", 1), Custody(10, "BAD", 2)};
  m_Queue.Send(10);
  EXPECT_THAT(Pass(), ElementsAre("10 A 1"));
  EXPECT_THAT(m_lstReports, ElementsAre("10 BAD cannot apply"));
  EXPECT_TRUE(m_lstParked.empty());
}

// The custody lists of one account replace each other: only the newest counts.
TEST_F(ParkedReplayTest, OfTheCustodyListsOfOneAccountTheNewestWins) {
  // Changes 1 and 3 are dropped without being applied, since change 4 of the same broker and
  // account supersedes them. Broker 20 has an account of the same name, but its entry is not
  // touched.
  m_lstParked = {Custody(10, "A", 1), Custody(20, "A", 2), Custody(10, "A", 3), Custody(10, "A", 4)};
  m_Queue.Send(10);
  EXPECT_THAT(Pass(true), ElementsAre("10 A 4"));
  ASSERT_EQ(m_lstParked.size(), 1u);
  EXPECT_EQ(m_lstParked[0].nBrokerID, 20);
}

// A failure names the broker and then the account, except for a custody list, which names the account first.
TEST(ParkedFailureTextTest, NamesBrokerAndAccountInTheOrderOfItsKind) {
  // The prefix already ends with the label of the first value, so the flag decides which value
  // follows it directly and which label comes before the second.
  EXPECT_EQ(ParkedFailureText("TRoteamentoManager.ProcessPendingFinancialBalance: BrokerID=", false, 10, "A1", "boom"),
            "TRoteamentoManager.ProcessPendingFinancialBalance: BrokerID=10 AccountID=A1 Error=boom");
  EXPECT_EQ(ParkedFailureText("TRoteamentoManager.ProcessPendingPositionList : Account=", true, 10, "A1", "boom"),
            "TRoteamentoManager.ProcessPendingPositionList : Account=A1 Corretora=10 Error=boom");
}

TEST(ParkedEntriesTest, AMapGivesItsEntriesInTheOrderTheyWereParked) {
  TListMap<std::uint64_t, KrovanBalanceReturnMsgRec> map;
  for (std::uint64_t key : {7u, 3u, 5u}) {
    KrovanBalanceReturnMsgRec entry;
    // The broker number repeats the key, so that an entry can be recognised by its value alone.
    entry.nBrokerID = static_cast<std::int32_t>(key);
    map.Add(key, entry);
  }
  TParkedEntries<KrovanBalanceReturnMsgRec> entries(map);
  // Position 1 counts in parking order 7, 3, 5 and so holds key 3; sorted by key it would hold 5.
  // Taking it leaves 7 and 5 in their order.
  EXPECT_EQ(entries.Take(1).nBrokerID, 3);
  ASSERT_EQ(entries.Size(), 2u);
  EXPECT_EQ(entries.At(0).nBrokerID, 7);
  EXPECT_EQ(entries.At(1).nBrokerID, 5);
}

TEST(MockedAccountNameTest, LettersDigitsBlanksAndUnderscores) {
  EXPECT_TRUE(IsValidMockedAccountName("Maria Silva_2"));
  EXPECT_TRUE(IsValidMockedAccountName("José"));
  // Sixty characters are the longest name accepted, and 61 is the first length refused.
  EXPECT_TRUE(IsValidMockedAccountName(std::string(60, 'a')));
  EXPECT_FALSE(IsValidMockedAccountName(std::string(61, 'a')));
  EXPECT_FALSE(IsValidMockedAccountName(""));
  // Blanks and digits are allowed within a name but not as its first character.
  EXPECT_FALSE(IsValidMockedAccountName(" Maria"));
  EXPECT_FALSE(IsValidMockedAccountName("2Maria"));
  EXPECT_FALSE(IsValidMockedAccountName("Maria-Silva"));
  EXPECT_FALSE(IsValidMockedAccountName("Maria.Silva"));
  EXPECT_TRUE(IsValidMockedAccountName("Paper_1"));
}

class PendingAccountsTest : public OrderEntryFixture {
 protected:
  // The environment number is the id under which the tests then look up the broker, hence the 10
  // in FindBroker.
  static TApiAcountInfo Info(std::string account, TApiAccountStatus status, std::string name = "Maria Silva") {
    return {.strBroker = "Linked",
            .strAccount = std::move(account),
            .strName = std::move(name),
            .asStatus = status,
            .nEnvironmentID = 10};
  }

  std::vector<std::string> AccountIDs() {
    std::vector<std::string> ids;
    // Without the broker the answer is an empty list, so an empty result does not tell a missing
    // broker from one without accounts.
    if (TCorretora* broker = m_Manager->Brokers().FindBroker(10)) {
      for (const auto& [id, account] : broker->Accounts().AccountItems()) ids.push_back(id);
    }
    return ids;
  }
};

TEST_F(PendingAccountsTest, AnnouncedAccountsComeWhileBeingApprovedAndGoWhenTheyEnd) {
  // A null list is accepted and creates no broker.
  m_Manager->Brokers().AddRemovePendingAccount(nullptr);
  EXPECT_EQ(m_Manager->Brokers().FindBroker(10), nullptr);

  // Only P1 and P2 qualify: P3 is already active, and the hyphen in P4's name makes it invalid.
  const std::vector<TApiAcountInfo> first = {
      Info("P1", TApiAccountStatus::asApproving), Info("P2", TApiAccountStatus::asProcessing),
      Info("P3", TApiAccountStatus::asActive), Info("P4", TApiAccountStatus::asApproving, "bad-name")};
  m_Manager->Brokers().AddRemovePendingAccount(&first);
  EXPECT_THAT(AccountIDs(), ElementsAre("P1", "P2"));
  TCorretora* broker = m_Manager->Brokers().FindBroker(10);
  ASSERT_NE(broker, nullptr);
  EXPECT_TRUE(broker->IsPending());
  EXPECT_FALSE(broker->CanSave());
  EXPECT_EQ(broker->GetNome(), "Linked");
  // The refused account is logged too, under "Adding", with bCanAdd telling that it was not added.
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.AddPendingAccount Adding : strAccountID= P4 strName= bad-name "
                     "bCanAdd= False"))
      << m_Log.Text();

  // P1, listed as approving and then as cancelled, goes and comes back as a new pending account; P2 is no longer
  // listed and goes.
  const TRoteamentoAccount* p1 = broker->Accounts().GetAccountByID("P1", TAccountLookup::alFind, "Test");
  // Puts the account on the recalculation list by its pointer, which the removal below has to take
  // off again.
  m_Manager->PositionIntake().StampToRecalc(p1);
  const std::vector<TApiAcountInfo> second = {Info("P1", TApiAccountStatus::asApproving),
                                              Info("P1", TApiAccountStatus::asCanceled)};
  m_Manager->Brokers().AddRemovePendingAccount(&second);
  EXPECT_THAT(AccountIDs(), ElementsAre("P1"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.AddPendingAccount Removing : strAccountID= P2 strName= Maria Silva"));
  const std::vector<TApiAcountInfo> third = {Info("P1", TApiAccountStatus::asRejected)};
  m_Manager->Brokers().AddRemovePendingAccount(&third);
  EXPECT_TRUE(AccountIDs().empty());
  // No freed account waits to be recalculated.
  EXPECT_FALSE(m_Manager->PositionIntake().IsWaitingToRecalc(p1));
}

TEST_F(PendingAccountsTest, APendingAccountWithOnlyAnActiveEntryStays) {
  const std::vector<TApiAcountInfo> first = {Info("P1", TApiAccountStatus::asApproving)};
  m_Manager->Brokers().AddRemovePendingAccount(&first);
  // An active entry does not create a pending account, as P3 showed above, but it does keep an
  // existing one: P1 is still listed, and active is not among the statuses that end it, as
  // cancelled and rejected are.
  const std::vector<TApiAcountInfo> active = {Info("P1", TApiAccountStatus::asActive)};
  m_Manager->Brokers().AddRemovePendingAccount(&active);
  EXPECT_THAT(AccountIDs(), ElementsAre("P1"));
}

}  // namespace
}  // namespace velmar::test
