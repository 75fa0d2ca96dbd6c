// What the routing settings ask of the manager that they serve when a setting changes: walks over every broker of the
// manager and every account of each.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

class RoutingSettingsServicesTest : public OrderEntryFixture {
 protected:
  RoutingSettingsServicesTest() {
    Broker(10, {"A1", "A2"});
    Broker(20, {"B1"});
  }

  // The broker and account of each trade history asked for.
  std::vector<std::pair<std::int32_t, std::string>> TradeHistoriesAsked() {
    std::vector<std::pair<std::int32_t, std::string>> asked;
    for (const auto& request : m_Feed.TakeAll<KrovanTradeHistoryRec>(WM_KROVAN_TRADE_HISTORY))
      asked.emplace_back(request.nBrokerID, request.strAccountID);
    return asked;
  }
};

TEST_F(RoutingSettingsServicesTest, ShowingTheTradesOnTheChartAsksEveryAccountOfEveryBrokerForItsTrades) {
  m_Settings.ChartOrders().SetGraphicTrades(true);
  EXPECT_EQ(TradeHistoriesAsked(),
            (std::vector<std::pair<std::int32_t, std::string>>{{10, "A1"}, {10, "A2"}, {20, "B1"}}));

  // Hiding them, or showing them again while they show, asks nothing.
  m_Settings.ChartOrders().SetGraphicTrades(true);
  m_Settings.ChartOrders().SetGraphicTrades(false);
  EXPECT_TRUE(TradeHistoriesAsked().empty());
}

TEST_F(RoutingSettingsServicesTest, ShowingOnlyPercentResultsSubscribesThePositionsOfEveryBrokerAgain) {
  m_Settings.OrderEntry().SetShowOnlyPercResult(!m_Settings.OrderEntry().ShowOnlyPercResult());
  std::vector<std::int32_t> brokers;
  for (const auto& request : m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE))
    brokers.push_back(request.nBrokerID);
  EXPECT_EQ(brokers, (std::vector<std::int32_t>{10, 20}));
}

TEST_F(RoutingSettingsServicesTest, SettingsThatServeNoManagerWalkNothing) {
  m_Settings.SetRoutingServices(nullptr);
  m_Settings.ChartOrders().SetGraphicTrades(true);
  m_Settings.OrderEntry().SetShowOnlyPercResult(!m_Settings.OrderEntry().ShowOnlyPercResult());
  EXPECT_TRUE(TradeHistoriesAsked().empty());
  EXPECT_TRUE(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).empty());
}

}  // namespace
}  // namespace velmar::test
