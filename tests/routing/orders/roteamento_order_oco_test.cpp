// An order's OCO strategy: the quantity of each leg, how it shrinks as the order executes, and the strategy that a
// rejected change restores.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/translator.h"
#include "model/routing/strategy_definition.h"
#include "model/routing/strategy_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "support/log_capture.h"
#include "support/order_account.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

using Legs = std::vector<std::int64_t>;

// Builds a definition with one loss rule per ratio, a single profit rule that takes everything,
// and both the gain and the loss side on. The tests expect one leg per loss ratio, so two ratios
// give two legs although there is just one profit rule.
StrategyDefinitionRec Strategy(std::int64_t id, std::vector<double> ratios, bool bLoss = true) {
  StrategyDefinitionRec strategy{.nStrategyID = id, .strName = "S" + std::to_string(id), .bEnabledLoss = bLoss};
  for (double ratio : ratios) strategy.lstLossRules.push_back({.dQtdRatio = ratio});
  strategy.lstProfitRules = {{.dQtdRatio = 1}};
  strategy.bEnabledGain = true;
  return strategy;
}

// Members are built in the order of their declaration and destroyed in reverse: the loader stands
// before the manager that reads g_DataLoader, and the account goes before its broker and manager.
// The assets are added in the constructor's body, once all members exist.
class OrderOCO : public testing::Test {
 protected:
  OrderOCO() {
    UseLanguage(TVelmarLanguage::EN_US);
    m_Market.AddFuture("WINZ26");  // lots of 1
    m_Market.AddStock("PETR4");    // lots of 100
  }
  ~OrderOCO() override { ReleaseTranslator(); }

  // Describes the same order on each call, with nCumQtd as the quantity executed so far and not
  // that of one trade. The event id also moves the last update on by as many seconds, so event 3
  // is stamped three seconds after the creation date and a higher id is a later report too.
  static KrovanOrderRec Report(const TAssetIdentifier& AssetID, std::int64_t nQtd, std::int64_t nCumQtd,
                               std::int64_t nEventID) {
    return {.AssetID = AssetID,
            .strClOrdID = "C1",
            .nMessageID = 10,
            .nVelmarID = 77,
            .dPrice = 100,
            .nQtd = nQtd,
            .TipoOrdem = TOrderType::botLimit,
            .Side = TOrderSide::bosBuy,
            .Status = nCumQtd > 0 ? TOrderStatus::bstPartiallyFilled : TOrderStatus::bstNew,
            .sAvgPrice = 100,
            .nCumQtd = nCumQtd,
            .nLeavesQtd = nQtd - nCumQtd,
            .dtCreationDate = 46'000.5,
            .dtLastUpdate = 46'000.5 + static_cast<double>(nEventID) / 86'400,
            .nEventID = nEventID};
  }

  // The order starts unexecuted at event 1, so the reports that follow begin at event 2. It is
  // built on the services of m_Account and must be gone before the fixture is.
  std::unique_ptr<TRoteamentoOrder> NewOrder(const TAssetIdentifier& AssetID, std::int64_t nQtd) {
    KrovanOrderRec report = Report(AssetID, nQtd, 0, 1);
    return std::make_unique<TRoteamentoOrder>(m_Account->OrderServices(), &report);
  }

  // Both helpers dereference the preview without a check, so they may be called only while the
  // order has legs. Total is the split of the whole quantity; Preview is what remains of it after
  // the executions.
  static Legs Total(const TRoteamentoOrder& order) { return order.m_OCO.PreviewOrdersOCO()->lstRuleQtdTotal; }
  static Legs Preview(const TRoteamentoOrder& order) { return order.m_OCO.PreviewOrdersOCO()->lstRuleQtdPreview; }

  TTempDataFolder m_Folder;
  TTestLoader m_Market;
  TLogCapture m_Log;
  // The orders' account, through whose manager they find their assets in the loader.
  TRoteamentoManager m_Routing{nullptr, g_DataLoader};
  TCorretora m_Broker{m_Routing.Brokers().Services(), 12};
  const std::unique_ptr<TRoteamentoAccount> m_Account = NewCashAccount(m_Broker, "Ana");
};

TEST_F(OrderOCO, LegsTakeTheirShareOfTheUnitsRoundedHalfAwayFromZero) {
  struct TCase {
    TAssetIdentifier AssetID;
    std::int64_t nQtd;
    std::vector<double> ratios;
    Legs total;
    Legs preview;
  };
  // The totals agree with rounding the running share and taking differences. Thirds of 4 units run
  // 1.33, 2.67 and 4, which round to 1, 3 and 4 and leave legs of 1, 2 and 1. Nothing has executed
  // here, so only the last row's preview differs from its total.
  const TCase cases[] = {
      // 1.5 units round to 2; the sum of 3 needs no correction.
      {{"WINZ26", 'F'}, 3, {0.5, 0.5}, {2, 1}, {2, 1}},
      {{"WINZ26", 'F'}, 4, {0.5, 0.5}, {2, 2}, {2, 2}},
      // Lots of 100: 3 lots.
      {{"PETR4", 'B'}, 300, {0.5, 0.5}, {200, 100}, {200, 100}},
      {{"WINZ26", 'F'}, 4, {1.0 / 3, 1.0 / 3, 1.0 / 3}, {1, 2, 1}, {1, 2, 1}},
      // Half the position: 0.75 and 1.5 round up to 1 and 2, but 1.5 units are 2 only when rounded half to even
      // away from the truncation of 1, so the last leg gives its unit back.
      {{"WINZ26", 'F'}, 3, {0.25, 0.25}, {1, 1}, {1, 0}},
  };
  for (const TCase& entry : cases) {
    const auto order = NewOrder(entry.AssetID, entry.nQtd);
    const StrategyDefinitionRec strategy = Strategy(1, entry.ratios);
    order->m_OCO.SetOCOStrategy(&strategy);
    // Stops the test on null, which the helpers below would dereference.
    ASSERT_NE(order->m_OCO.PreviewOrdersOCO(), nullptr);
    EXPECT_EQ(Total(*order), entry.total) << entry.nQtd;
    EXPECT_EQ(Preview(*order), entry.preview) << entry.nQtd;
  }
}

TEST_F(OrderOCO, ExecutionsComeOffTheLargestLegsFirst) {
  const TAssetIdentifier winz{"WINZ26", 'F'};
  const auto order = NewOrder(winz, 4);
  const StrategyDefinitionRec strategy = Strategy(1, {0.5, 0.5});
  order->m_OCO.SetOCOStrategy(&strategy);

  // One of four units is executed, so the legs must add up to the three that are left.
  KrovanOrderRec one = Report(winz, 4, 1, 2);
  order->m_Events.Apply(TOrderEvent::Report(one));
  // The first of the equal largest legs gives the unit.
  EXPECT_EQ(Preview(*order), (Legs{1, 2}));
  // An execution shrinks the preview alone; the total keeps the original split.
  EXPECT_EQ(Total(*order), (Legs{2, 2}));

  // Two more: the larger leg comes down to the other one, then the first of the two equal ones gives the last unit.
  KrovanOrderRec three = Report(winz, 4, 3, 3);
  order->m_Events.Apply(TOrderEvent::Report(three));
  EXPECT_EQ(Preview(*order), (Legs{0, 1}));

  // A change of quantity rebuilds the legs, with what executed so far taken off.
  KrovanOrderRec bigger = Report(winz, 6, 3, 4);
  order->m_Events.Apply(TOrderEvent::Report(bigger));
  EXPECT_EQ(Total(*order), (Legs{3, 3}));
  // Six units split into 3 and 3, and the three executed ones come off one by one: 2 and 3, then 2
  // and 2, then 1 and 2.
  EXPECT_EQ(Preview(*order), (Legs{1, 2}));
}

TEST_F(OrderOCO, AFilledOrderHasNoLegs) {
  const TAssetIdentifier winz{"WINZ26", 'F'};
  const auto order = NewOrder(winz, 2);
  const StrategyDefinitionRec strategy = Strategy(1, {0.5, 0.5});
  order->m_OCO.SetOCOStrategy(&strategy);
  KrovanOrderRec filled = Report(winz, 2, 2, 2);
  // Report marks any executed quantity as partially filled, even the full one, so the final status
  // is set by hand.
  filled.Status = TOrderStatus::bstFilled;
  order->m_Events.Apply(TOrderEvent::Report(filled));
  // With nothing left to protect the result is a null pointer, not a preview with empty lists.
  EXPECT_EQ(order->m_OCO.PreviewOrdersOCO(), nullptr);
}

TEST_F(OrderOCO, ARejectedStrategyRequestRestoresThePreviousStrategy) {
  const auto order = NewOrder({"WINZ26", 'F'}, 4);
  const StrategyDefinitionRec first = Strategy(1, {0.5, 0.5});
  // A single ratio gives one leg of 4 where the first strategy gives 2 and 2, so the legs also
  // tell which strategy is in force.
  const StrategyDefinitionRec second = Strategy(2, {1});
  order->m_OCO.SetOCOStrategy(&first);
  order->m_OCO.SetOCOStrategy(&second);
  EXPECT_EQ(order->m_OCO.OCOStrategy()->strName, "S2");
  EXPECT_EQ(Total(*order), (Legs{4}));

  // The new strategy applies as soon as it is set, while the earlier one is kept until the answer.
  // A rejection brings that one back with its rules, rebuilds the legs from it and leaves no copy
  // behind.
  order->m_OCO.NewOCOStrategyResult({.srStatus = StrategyRequestStatus::srRejected});
  ASSERT_NE(order->m_OCO.OCOStrategy(), nullptr);
  EXPECT_EQ(order->m_OCO.OCOStrategy()->strName, "S1");
  EXPECT_EQ(order->m_OCO.OCOStrategy()->lstLossRules.size(), 2U);
  EXPECT_EQ(Total(*order), (Legs{2, 2}));
  EXPECT_EQ(order->m_OCO.OCOStrategyCopy(), nullptr);
  EXPECT_EQ(order->m_OCO.OCOType(), TOCOType::ocoStart);
}

TEST_F(OrderOCO, AnExecutedRequestTakesTheServersIDAndDropsAStrategyWithoutLegs) {
  const auto order = NewOrder({"WINZ26", 'F'}, 4);
  const StrategyDefinitionRec first = Strategy(1, {0.5, 0.5});
  order->m_OCO.SetOCOStrategy(&first);
  order->m_OCO.SetOCOStrategy(&first);
  // The answer's id takes the place of the strategy's own id of 1.
  order->m_OCO.NewOCOStrategyResult({.nStrategyID = 900, .srStatus = StrategyRequestStatus::srExecuted});
  EXPECT_EQ(order->m_OCO.OCOStrategy()->nStrategyID, 900);
  EXPECT_EQ(order->m_OCO.OCOStrategyCopy(), nullptr);

  StrategyDefinitionRec none = Strategy(3, {1});
  // The rules stay in their lists, but with both sides off none of them makes a leg.
  none.bEnabledGain = none.bEnabledLoss = false;
  order->m_OCO.SetOCOStrategy(&none);
  EXPECT_EQ(order->m_OCO.PreviewOrdersOCO(), nullptr);
  // The legs are already gone once the strategy is set; the strategy itself is dropped with the
  // executed answer, and the order stops being OCO.
  order->m_OCO.NewOCOStrategyResult({.nStrategyID = 901, .srStatus = StrategyRequestStatus::srExecuted});
  EXPECT_EQ(order->m_OCO.OCOStrategy(), nullptr);
  EXPECT_FALSE(order->m_OCO.IsOCO());
}

TEST_F(OrderOCO, AWarningSwitchesTheClosingHourOff) {
  const auto order = NewOrder({"WINZ26", 'F'}, 4);
  StrategyDefinitionRec strategy = Strategy(1, {1});
  strategy.bEnableHour = true;
  strategy.dtHourClose = 46'000.7;
  order->m_OCO.SetOCOStrategy(&strategy);
  // A warning keeps the strategy but clears both the flag and the time of the closing hour.
  order->m_OCO.NewOCOStrategyResult({.srStatus = StrategyRequestStatus::srWarning});
  EXPECT_FALSE(order->m_OCO.OCOStrategy()->bEnableHour);
  EXPECT_EQ(order->m_OCO.OCOStrategy()->dtHourClose, 0);
}

TEST_F(OrderOCO, OnlyTheStrategyOrAnExitRoleMakeAnOCOOrder) {
  const auto order = NewOrder({"WINZ26", 'F'}, 4);
  const StrategyDefinitionRec strategy = Strategy(1, {0.5, 0.5});
  // A manual strategy yields legs and the start type like any other, yet does not make the order
  // OCO, so neither of those can stand in for IsOCO.
  order->m_OCO.SetManualOCOStrategy(&strategy);
  EXPECT_FALSE(order->m_OCO.IsOCO());
  EXPECT_EQ(order->m_OCO.OCOType(), TOCOType::ocoStart);
  EXPECT_EQ(Total(*order), (Legs{2, 2}));

  order->m_OCO.SetOCOStrategy(&strategy);
  EXPECT_TRUE(order->m_OCO.IsOCO());
  // Null removes the strategy and puts the type back to none.
  order->m_OCO.SetOCOStrategy(nullptr);
  EXPECT_FALSE(order->m_OCO.IsOCO());
  EXPECT_EQ(order->m_OCO.OCOType(), TOCOType::ocoNone);

  order->m_OCO.SetOCOType(TOCOType::ocoExit);
  EXPECT_TRUE(order->m_OCO.IsOCO());
  // Unlike the type of a fresh order, an exit type is not overwritten with the start type when a
  // strategy is set.
  order->m_OCO.SetOCOStrategy(&strategy);
  EXPECT_EQ(order->m_OCO.OCOType(), TOCOType::ocoExit);
}

TEST_F(OrderOCO, BrokerageIsTheServersWhenItGaveOneAndNoneBeforeAnExecution) {
  const TAssetIdentifier petr4{"PETR4", 'B'};
  struct TCase {
    Currency curServer;
    std::int64_t nCumQtd;
    Currency expected;
    bool bServer;
  };
  // Amounts are in ten-thousandths, so 12'3400 is 12.34. A server value of zero counts as not
  // given, just as -1.0000 does.
  const TCase cases[] = {
      {{12'3400}, 100, {12'3400}, true},
      // -1.0000 is the server's "none": computed, and the account has no rules.
      {{-1'0000}, 100, {}, false},
      {{0}, 100, {}, false},
      {{-1'0000}, 0, {}, false},
  };
  for (const TCase& entry : cases) {
    KrovanOrderRec report = Report(petr4, 100, entry.nCumQtd, 1);
    report.curBrokerage = entry.curServer;
    TRoteamentoOrder order(m_Account->OrderServices(), &report);
    EXPECT_EQ(TOrderBrokerage(order).IsServerBrokerage(), entry.bServer) << entry.curServer.nUnits;
    EXPECT_EQ(TOrderBrokerage(order).Brokerage(), entry.expected) << entry.curServer.nUnits;
    // The calculation leaves the server's value out: it gives zero even in the first row, where
    // Brokerage returns 12.34.
    EXPECT_EQ(TOrderBrokerage(order).CalculateBrokerage(true), Currency{}) << entry.curServer.nUnits;
  }
}

}  // namespace
}  // namespace velmar::test
