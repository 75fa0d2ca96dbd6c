// The agent summary manager keeps the latest summary of each exchange and tells its listeners which one changed.

#include <gmock/gmock.h>

#include "core/safe_post.h"
#include "hub/agent_summary_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

class TExchangeListener final : public IAgentSummaryExchangeNotifiable {
 public:
  void OnAgentSummaryExchange(std::uint8_t nExchange) override { lstExchanges.push_back(nExchange); }
  std::vector<std::uint8_t> lstExchanges;
};

TAgentSummary Summary(std::uint8_t exchange, TDateTime date, std::initializer_list<TAgentSummaryItem> lines) {
  TAgentSummary summary{.m_nExchange = exchange, .m_dtDate = date};
  for (const auto& line : lines) summary.LineOf(line.m_nAgentID) = line;
  return summary;
}

class AgentSummaryManagerTest : public testing::Test {
 protected:
  AgentSummaryManagerTest() { m_Manager.AddNotifiable(&m_Listener); }

  void Post(TAgentSummary summary) {
    SafePostMessage(g_AgentSummaryManagerHandle, WM_AGENT_SUMMARY, std::move(summary));
    PumpMessages();
  }

  TLogCapture m_Log;
  TAgentSummaryManager m_Manager;
  TExchangeListener m_Listener;
};

TEST_F(AgentSummaryManagerTest, ALaterSummaryUpdatesItsAgentsAndKeepsTheOthers) {
  Post(Summary('B', 1, {{3, 10, 1, 20, 2}, {8, 30, 3, 40, 4}}));
  Post(Summary('F', 1, {{5, 1, 1, 1, 1}}));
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

}  // namespace
}  // namespace velmar::test
