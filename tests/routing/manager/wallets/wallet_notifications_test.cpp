/*
 * Checks how the wallet notification loops call their listeners: in which order, what a listener
 * that throws does to the list and the log, and which slow calls are logged. Each test hands a
 * list of raw listener pointers to a static notify function, which edits that list in place, then
 * compares the shared journal, the list left over and the captured log. Slowness comes from a test
 * clock that the listeners themselves advance, so no test waits in real time. The flags on a
 * listener must be set before the notify call that is meant to see them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "routing/manager/wallets/wallet_notifications.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;

// Records its calls in a shared journal under its name; may throw or take its time.
class TListener final : public IWalletNotifiable, public IWalletFinancialNotifiable, public IWalletInstancesNotifiable {
 public:
  // The journal is held by reference and must outlive the listener. Sharing one between listeners
  // is what lets a test read the order of calls across them.
  TListener(std::string name, std::vector<std::string>& journal) : m_strName(std::move(name)), m_Journal(journal) {}

  // Every callback ends in Call, so the journal tells who was called and when, but not which
  // callback it was.
  void WalletListChange() override { Call(); }
  void WalletDefinitionChange(const TAccountDescription&, TWalletPosition*, TWalletUpdateType,
                              const IRequestSender* Sender) override {
    // The tests call the definition loop without a sender, so the listener must be given null.
    EXPECT_EQ(Sender, nullptr);
    Call();
  }
  void WalletPositionChange(const TAccountDescription&, TWalletPosition*, TRoteamentoWalletAsset*) override { Call(); }
  void WalletStatusChange(const TAccountDescription&, TWalletPosition*) override { Call(); }
  void NotifyWalletFinancialResultChange(TWalletPosition*, TRoteamentoWalletAsset*,
                                         TFinancialResultChangeType) override {
    Call();
  }
  void NotifyWalletStrategyFinancialResultChange(TWalletStrategy*, TWalletStrategyAsset*,
                                                 TFinancialResultChangeType) override {
    Call();
  }
  void NotifyAllowedInstancesChange() override { Call(); }
  void NotifyInstanceInfoChange() override { Call(); }

  bool bThrows = false;
  std::chrono::nanoseconds Duration{0};
  // Null leaves time alone, and Duration then has no effect.
  test::TTestClock* Clock = nullptr;

 private:
  void Call() {
    // Recorded before the throw, so that a failing listener still shows up in the journal as
    // called.
    m_Journal.push_back(m_strName);
    if (Clock) Clock->Advance(Duration);
    if (bThrows) throw std::runtime_error("listener failed");
  }

  std::string m_strName;
  std::vector<std::string>& m_Journal;
};

// GoogleTest builds a new fixture for each test, so flags, journal and listeners start fresh and a
// throwing listener in one test can't affect another.
class WalletNotificationsTest : public testing::Test {
 protected:
  test::TTestClock m_Clock;
  TLogCapture m_Log;
  std::vector<std::string> m_Journal;
  TListener m_A{"A", m_Journal}, m_B{"B", m_Journal}, m_C{"C", m_Journal};
};

TEST_F(WalletNotificationsTest, AListenerThatThrowsInTheBackwardWalkGoesAndTheLowerOnesAreStillCalled) {
  std::vector<IWalletNotifiable*> list{&m_A, &m_B, &m_C};
  m_B.bThrows = true;
  // C at index 2 is called, then B at index 1 throws and is erased, then A at index 0 is called.
  // Erasing at 1 only shifts C, which has had its call.
  TWalletNotifications::NotifyWalletListChange(list);
  EXPECT_EQ(m_Journal, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(list, (std::vector<IWalletNotifiable*>{&m_A, &m_C}));
  EXPECT_EQ(
      m_Log.Count("#Silent#TWalletManager.NotifyWalletListChange : nIndex=1 Class=TListener ERROR=listener failed"), 1)
      << m_Log.Text();

  // B would still throw, so its absence from the second journal shows that the removal lasts
  // beyond the walk that made it.
  m_Journal.clear();
  TWalletNotifications::NotifyWalletListChange(list);
  EXPECT_EQ(m_Journal, (std::vector<std::string>{"C", "A"}));
}

// Going forward, erasing A at index 0 moves B to 0 and C to 1. The walk has to look at index 0
// again: stepping on to 1 would call C and miss B.
TEST_F(WalletNotificationsTest, TheDefinitionWalkGoesForwardAndCallsTheListenerThatMovedUp) {
  std::vector<IWalletNotifiable*> list{&m_A, &m_B, &m_C};
  m_A.bThrows = true;
  TWalletNotifications::NotifyWalletDefinitionChange(list, TAccountDescription(), nullptr,
                                                     TWalletUpdateType::wutUpdated);
  EXPECT_EQ(m_Journal, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(list, (std::vector<IWalletNotifiable*>{&m_B, &m_C}));
  EXPECT_EQ(m_Log.Count("TWalletManager.NotifyWalletDefinitionChange : nIndex=0 Class=TListener"), 1) << m_Log.Text();
}

// Each loop reports a listener that throws under its own name, drops it and still calls the others.
TEST_F(WalletNotificationsTest, EveryLoopDropsAThrowingListenerUnderItsOwnName) {
  m_B.bThrows = true;
  struct TCase {
    const char* strReport;
    std::function<std::size_t()> notify;  // the listeners left
  };
  // Each loop gets a list of its own, because it erases B from the one it is given. The cases
  // capture these lists by reference, so they must stay alive until the last case has run.
  std::vector<IWalletNotifiable*> positions{&m_A, &m_B, &m_C};
  std::vector<IWalletFinancialNotifiable*> financial{&m_A, &m_B, &m_C};
  std::vector<IWalletFinancialNotifiable*> strategies{&m_A, &m_B, &m_C};
  std::vector<IWalletInstancesNotifiable*> allowed{&m_A, &m_B, &m_C};
  std::vector<IWalletInstancesNotifiable*> infos{&m_A, &m_B, &m_C};
  const std::vector<TCase> cases = {
      {"TWalletManager.NotifyWalletPositionChange : ",
       [&] {
         TWalletNotifications::NotifyWalletPositionChange(positions, TAccountDescription(), nullptr, nullptr);
         return positions.size();
       }},
      {"TWalletManager.NotifyWalletFinancialResultChange : ",
       [&] {
         TWalletNotifications::NotifyWalletFinancialResultChange(financial, nullptr, nullptr,
                                                                 TFinancialResultChangeType::frcBoth);
         return financial.size();
       }},
      {"TWalletManager.NotifyWalletStrategyFinancialResultChange : ",
       [&] {
         TWalletNotifications::NotifyWalletStrategyFinancialResultChange(strategies, nullptr, nullptr,
                                                                         TFinancialResultChangeType::frcCustody);
         return strategies.size();
       }},
      {"IWalletInstancesNotifiable.NotifyAllowedInstancesChange : ",
       [&] {
         TWalletNotifications::NotifyAllowedInstancesChange(allowed);
         return allowed.size();
       }},
      {"IWalletInstancesNotifiable.NotifyInstanceInfoChange : ",
       [&] {
         TWalletNotifications::NotifyInstanceInfoChange(infos);
         return infos.size();
       }},
  };
  for (const TCase& c : cases) {
    m_Journal.clear();
    m_Log.Take();
    // This call runs the loop, so the checks of journal and log must follow it. Of three listeners
    // two stay, A and C.
    EXPECT_EQ(c.notify(), 2U) << c.strReport;
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"C", "B", "A"})) << c.strReport;
    // The report name already ends in its separator, so the index follows it directly. Index 1 is
    // B's place when it threw.
    EXPECT_EQ(m_Log.Count(std::string("#Silent#") + c.strReport + "nIndex=1 Class=TListener ERROR=listener failed"), 1)
        << m_Log.Text();
  }
}

class TResumeListener final : public IWalletSignalPositionResumeNotifiable {
 public:
  void WalletPositionResumeChange(TWalletPosition*, std::int64_t nUserID, std::int64_t nWalletID) override {
    // Stored before the throw, so the failing listener's call can be counted too.
    lstCalls.emplace_back(nUserID, nWalletID);
    if (bThrows) throw std::runtime_error("summary failed");
  }
  bool bThrows = false;
  std::vector<std::pair<std::int64_t, std::int64_t>> lstCalls;
};

TEST_F(WalletNotificationsTest, TheSummaryLoopDropsEmptyEntriesWithAnErrorAndThrowingListenersWithAReport) {
  // Walked from the last entry: the one that throws is met before the empty one.
  TResumeListener good, bad;
  bad.bThrows = true;
  std::vector<IWalletSignalPositionResumeNotifiable*> list{&good, nullptr, &bad};
  // The throwing listener at index 2 goes first, then the null at 1, and the good one at 0 still
  // gets user 15 and wallet 7.
  TWalletNotifications::NotifyWalletPositionResumeChange(list, nullptr, 15, 7);
  EXPECT_EQ(good.lstCalls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{15, 7}}));
  EXPECT_EQ(bad.lstCalls.size(), 1U);
  EXPECT_EQ(list, (std::vector<IWalletSignalPositionResumeNotifiable*>{&good}));
  // The line for an empty entry has no space before its colon, unlike the report of a throw, so
  // the two counts can't match each other's line.
  EXPECT_EQ(m_Log.Count("TWalletManager.NotifyWalletPositionResumeChange: NIL"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("#Silent#TWalletManager.NotifyWalletPositionResumeChange : nIndex=2 Class=TResumeListener "
                        "ERROR=summary failed"),
            1)
      << m_Log.Text();
}

TEST_F(WalletNotificationsTest, OnlyCallsAboveTheLoopsLimitAreLoggedAsSlow) {
  // Each call to A now moves the test clock on by 40 ms. A doesn't throw, so it stays in the lists
  // and they can be used for several loops.
  m_A.Clock = &m_Clock;
  m_A.Duration = 40ms;
  std::vector<IWalletNotifiable*> wallets{&m_A};
  std::vector<IWalletFinancialNotifiable*> financial{&m_A};
  std::vector<IWalletInstancesNotifiable*> instances{&m_A};

  TWalletNotifications::NotifyWalletListChange(wallets);
  TWalletNotifications::NotifyWalletPositionChange(wallets, TAccountDescription(), nullptr, nullptr);
  // These two loops tolerate 40 ms, so neither may log the listener; the four loops called below
  // have lower limits and must.
  EXPECT_EQ(m_Log.Count("NotifyWalletListChange : TListener"), 0);
  EXPECT_EQ(m_Log.Count("NotifyWalletPositionChange : TListener"), 0);

  TWalletNotifications::NotifyWalletDefinitionChange(wallets, TAccountDescription(), nullptr,
                                                     TWalletUpdateType::wutCreated);
  TWalletNotifications::NotifyWalletFinancialResultChange(financial, nullptr, nullptr,
                                                          TFinancialResultChangeType::frcBoth);
  TWalletNotifications::NotifyInstanceInfoChange(instances);
  TWalletNotifications::NotifyAllowedInstancesChange(instances);
  EXPECT_EQ(m_Log.Count("IWalletNotifiable.WalletDefinitionChange : Form=TListener"), 1) << m_Log.Text();
  // "Form=" marks the line about a single listener, while "Count=" marks the one about the whole
  // loop, which is checked separately below.
  EXPECT_EQ(m_Log.Count("IWalletFinancialNotifiable.NotifyWalletFinancialResultChange : Form=TListener"), 1);
  EXPECT_EQ(m_Log.Count("IWalletInstancesNotifiable.NotifyInstanceInfoChange : Form=TListener"), 1);
  EXPECT_EQ(m_Log.Count("IWalletInstancesNotifiable.NotifyAllowedInstancesChange : Form=TListener"), 1);
  // The financial loop as a whole took 40 ms too, above its own 30.
  EXPECT_EQ(m_Log.Count("IWalletFinancialNotifiable.NotifyWalletFinancialResultChange : Count=1 NotifyCount="), 1);
}

TEST_F(WalletNotificationsTest, AnEmptyListStillCountsTheDefinitionCall) {
  std::vector<IWalletNotifiable*> empty;
  std::vector<IWalletNotifiable*> slow{&m_A};
  TWalletNotifications::NotifyWalletDefinitionChange(empty, TAccountDescription(), nullptr,
                                                     TWalletUpdateType::wutUpdated);
  m_Log.Take();
  m_A.Clock = &m_Clock;
  // Long enough for the definition loop to log its total line, the one that carries the counter.
  m_A.Duration = 250ms;
  TWalletNotifications::NotifyWalletDefinitionChange(slow, TAccountDescription(), nullptr,
                                                     TWalletUpdateType::wutUpdated);
  const std::vector<std::string> lines = m_Log.Lines();
  std::string total;
  for (const std::string& line : lines) {
    if (line.find("NotifyWalletDefinitionChange : Count=1 NotifyCount=") != std::string::npos) total = line;
  }
  ASSERT_FALSE(total.empty()) << m_Log.Text();
  // The counter runs over the whole process; the empty call must have moved it on by one.
  const std::size_t at = total.find("NotifyCount=") + 12;
  // The offset 12 is the length of "NotifyCount=", and stoll stops at the first character after
  // the digits.
  const long long count = std::stoll(total.substr(at));
  // If the line read above said 7, this empty call makes it 8 and the slow one after it logs 9,
  // hence count + 2. Had the empty call not counted, the slow one would log 8.
  TWalletNotifications::NotifyWalletDefinitionChange(empty, TAccountDescription(), nullptr,
                                                     TWalletUpdateType::wutUpdated);
  TWalletNotifications::NotifyWalletDefinitionChange(slow, TAccountDescription(), nullptr,
                                                     TWalletUpdateType::wutUpdated);
  // The trailing " Total" pins the whole number, so that 9 can't match the start of 90.
  EXPECT_EQ(m_Log.Count("NotifyCount=" + std::to_string(count + 2) + " Total"), 1) << m_Log.Text();
}

}  // namespace
}  // namespace velmar
