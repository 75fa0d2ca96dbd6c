// The agent summary manager keeps the latest summary of each exchange and tells its listeners which one changed.

#include <gmock/gmock.h>

#include "core/safe_post.h"
#include "hub/agent_summary_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// Keeps every notification in arrival order, repeats included, so a test can compare the whole
// sequence of exchanges.
class TExchangeListener final : public IAgentSummaryExchangeNotifiable {
 public:
  void OnAgentSummaryExchange(std::uint8_t nExchange) override { lstExchanges.push_back(nExchange); }
  std::vector<std::uint8_t> lstExchanges;
};

// Builds one exchange's summary. In an item's braces the agent comes first and its buy volume
// second: {8, 50, 5, 60, 6} is agent 8 with a buy volume of 50.
TAgentSummary Summary(std::uint8_t exchange, TDateTime date, std::initializer_list<TAgentSummaryItem> lines) {
  TAgentSummary summary{.m_nExchange = exchange, .m_dtDate = date};
  for (const auto& line : lines) summary.LineOf(line.m_nAgentID) = line;
  return summary;
}

class AgentSummaryManagerTest : public testing::Test {
 protected:
  AgentSummaryManagerTest() { m_Manager.AddNotifiable(&m_Listener); }

  // Posting queues the message and the pump then handles it on this thread, so the listeners have
  // been called by the time this returns. The fixture never sets the global handle itself and
  // relies on the manager's construction to publish it.
  void Post(TAgentSummary summary) {
    SafePostMessage(g_AgentSummaryManagerHandle, WM_AGENT_SUMMARY, std::move(summary));
    PumpMessages();
  }

  // Declared before the manager, so it is constructed first and destroyed last.
  TLogCapture m_Log;
  TAgentSummaryManager m_Manager;
  TExchangeListener m_Listener;
};

TEST_F(AgentSummaryManagerTest, ALaterSummaryUpdatesItsAgentsAndKeepsTheOthers) {
  Post(Summary('B', 1, {{3, 10, 1, 20, 2}, {8, 30, 3, 40, 4}}));
  Post(Summary('F', 1, {{5, 1, 1, 1, 1}}));
  // Agent 8 appears in both B summaries: its buy volume goes from 30 to 50 rather than adding up
  // to 80. Agent 3 is absent here and keeps its 10, while agent 9 is new.
  Post(Summary('B', 2, {{8, 50, 5, 60, 6}, {9, 70, 7, 80, 8}}));
  EXPECT_THAT(m_Listener.lstExchanges, ElementsAre('B', 'F', 'B'));

  const auto* summary = m_Manager.TryGetMarket('B');
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->m_dtDate, 2);
  std::vector<std::pair<std::int32_t, double>> buys;
  for (const auto& line : summary->m_lstSummaries.Values()) buys.emplace_back(line.m_nAgentID, line.m_dVolumeBuy);
  EXPECT_THAT(buys, ElementsAre(std::pair(3, 10.0), std::pair(8, 50.0), std::pair(9, 70.0)));
  EXPECT_EQ(m_Manager.TryGetMarket('F')->m_lstSummaries.Find(5)->m_nQuantitySell, 1);
  EXPECT_EQ(m_Manager.TryGetMarket('X'), nullptr);
}

TEST_F(AgentSummaryManagerTest, OtherMessagesAreOnlyLogged) {
  SafePostMessage(g_AgentSummaryManagerHandle, 1200);
  SafePostMessage(g_AgentSummaryManagerHandle, 3000);
  PumpMessages();
  // Two ids were posted but one line is expected, so one of them passes without this entry.
  EXPECT_EQ(m_Log.Count("TAgentSummaryManager.ProcessMessage: MessageID="), 1);
  EXPECT_TRUE(m_Listener.lstExchanges.empty());
}

// A summary message that carries no summary is reported and changes nothing; the next one is stored.
TEST_F(AgentSummaryManagerTest, AMessageWithoutItsSummaryIsReportedSilently) {
  SafePostMessage(g_AgentSummaryManagerHandle, WM_AGENT_SUMMARY);
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("#Silent#TAgentSummaryManager.ProcessMessage : Message=WM_AGENT_SUMMARY ERROR="))
      << m_Log.Text();
  EXPECT_TRUE(m_Listener.lstExchanges.empty());
  Post(Summary('B', 1, {{3, 10, 1, 20, 2}}));
  EXPECT_THAT(m_Listener.lstExchanges, ElementsAre('B'));
}

// Hears an exchange, then takes its time.
class TSlowListener final : public IAgentSummaryExchangeNotifiable {
 public:
  // Holds references to the order and the clock, so both must outlive the listener.
  TSlowListener(std::vector<int>& order, TTestClock& clock, std::chrono::nanoseconds cost)
      : m_Order(order), m_Clock(clock), m_Cost(cost) {}
  void OnAgentSummaryExchange(std::uint8_t) override {
    m_Order.push_back(2);
    // Moving the test clock inside the callback makes the handling appear to last that long
    // without any real waiting.
    m_Clock.Advance(m_Cost);
  }

 private:
  std::vector<int>& m_Order;
  TTestClock& m_Clock;
  std::chrono::nanoseconds m_Cost;
};

class TOrderListener final : public IAgentSummaryExchangeNotifiable {
 public:
  explicit TOrderListener(std::vector<int>& order) : m_Order(order) {}
  void OnAgentSummaryExchange(std::uint8_t) override { m_Order.push_back(1); }

 private:
  std::vector<int>& m_Order;
};

// The listener added last hears first, a listener added twice hears once, and a summary whose handling takes a
// millisecond or more is logged as slow.
TEST_F(AgentSummaryManagerTest, ListenersHearLastAddedFirstAndSlowHandlingIsLogged) {
  TTestClock clock;
  std::vector<int> order;
  TOrderListener first(order);
  // One nanosecond short of the millisecond at which handling counts as slow.
  TSlowListener second(order, clock, std::chrono::nanoseconds(999'999));
  m_Manager.RemoveNotifiable(&m_Listener);
  m_Manager.AddNotifiable(&first);
  m_Manager.AddNotifiable(&second);
  // The repeated add leaves the first registration in place. Had it moved the listener to the end,
  // the order below would be 1, 2.
  m_Manager.AddNotifiable(&first);
  Post(Summary('B', 1, {{3, 10, 1, 20, 2}}));
  EXPECT_THAT(order, ElementsAre(2, 1));
  // This text also begins the entry for a failed summary message, so its absence rules out an
  // error as well as slowness.
  EXPECT_FALSE(m_Log.Contains("TAgentSummaryManager.ProcessMessage : Message=WM_AGENT_SUMMARY"));
  EXPECT_TRUE(m_Listener.lstExchanges.empty());

  // Taken out so that the next handling lasts exactly one millisecond, the lowest duration that is
  // logged.
  m_Manager.RemoveNotifiable(&second);
  TSlowListener slow(order, clock, std::chrono::milliseconds(1));
  m_Manager.AddNotifiable(&slow);
  Post(Summary('B', 2, {{3, 10, 1, 20, 2}}));
  // The list is never cleared: the first 2, 1 comes from the earlier post.
  EXPECT_THAT(order, ElementsAre(2, 1, 2, 1));
  EXPECT_TRUE(m_Log.Contains("TAgentSummaryManager.ProcessMessage : Message=WM_AGENT_SUMMARY"));
}

// Runs without the fixture, whose own manager would share the global handle checked here.
TEST(AgentSummaryManagerLife, OnlyOneManagerIsCreated) {
  CreateAgentSummaryManager();
  auto* const manager = g_AgentSummaryManager;
  ASSERT_NE(manager, nullptr);
  // A second call must keep the existing manager, hence the pointer saved above for comparison.
  CreateAgentSummaryManager();
  EXPECT_EQ(g_AgentSummaryManager, manager);
  EXPECT_EQ(g_AgentSummaryManagerHandle.load(), manager->Handle());
  DestroyAgentSummaryManager();
  EXPECT_EQ(g_AgentSummaryManager, nullptr);
  EXPECT_EQ(g_AgentSummaryManagerHandle.load(), NoWindow);
}

}  // namespace
}  // namespace velmar::test
