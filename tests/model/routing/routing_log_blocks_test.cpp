#include "model/routing/history_records.h"

#include <gtest/gtest.h>

#include "logging/structured_log.h"
#include "model/routing/broker_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/sub_account_records.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

// Formats are checked against their arguments only when they are written, on the log's thread.
template <class... Records>
void ExpectFormatsFitArguments() {
  for (const TFmtBlock& block : {Records{}.ToFmtBlock()...}) {
    SCOPED_TRACE(block.strFmtText);
    EXPECT_EQ(std::ranges::count(block.strFmtText, '%'), std::ssize(block.arArgs));
    std::vector<TFormatArg> args;
    std::vector<std::string> made(block.arArgs.size());
    for (std::size_t i = 0; i < block.arArgs.size(); ++i) args.push_back(block.arArgs[i].View(made[i]));
    EXPECT_NO_THROW(FormatArgs(block.strFmtText, args));
  }
}

TEST(RoutingLogBlocks, FormatsFitTheirArguments) {
  TLogCapture log;
  ExpectFormatsFitArguments<KrovanTradeRec, KrovanOrderEventRec, KrovanMessageResultRec, StrategyResultRec,
                            StrategyOrderRec, BrokerPermissionRec, BrokerDesc, KrovanOrderHistoryRec,
                            KrovanAccountPositionRec, AccountOpenPositionRec, AccountTotalPositionRec, PositionTradeRec,
                            OperationPerformance, KrovanRiskAccountRec, SubAccountPlanDesc,
                            KrovanSubAccountBrokerageRec>();
  EXPECT_EQ(log.Text(), "");
}

TEST(RoutingLogBlocks, APositionSideNamesItsSideQuantityAndPrice) {
  using enum TOrderSide;
  const std::pair<TAccPosRec, std::string_view> cases[] = {
      {{bosBuy, 300, 27.5}, "AccPosRec=(Side=Buy Qtd=300 AvgPrice=27.50)"},
      {{bosSell, 0, 0}, "AccPosRec=(Side=Sell Qtd=0 AvgPrice=0.00)"},
      {{bosSellShort, 9'000'000'000, 1'234'567.891}, "AccPosRec=(Side=SellShort Qtd=9000000000 AvgPrice=1234567.89)"},
      {{bosBuy, 1, -3.1}, "AccPosRec=(Side=Buy Qtd=1 AvgPrice=-3.10)"},
  };
  for (const auto& [position, expected] : cases) EXPECT_EQ(position.ToString(), expected);
}

TEST(RoutingLogBlocks, ADailyPositionWithABadDateIsReportedNotThrown) {
  TLogCapture log;
  AccountTotalPositionRec{.dtLastTrade = NaN}.ToFmtBlock();
  EXPECT_TRUE(log.Contains("#Silent#AccountTotalPositionRec.ToFmtBlock: Exception=")) << log.Text();
}

}  // namespace
}  // namespace velmar
