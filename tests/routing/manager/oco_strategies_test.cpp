// The routing manager keeps the accounts' OCO strategy copies in step with the server's reports, and what the server
// ended never comes back.
#include <gtest/gtest.h>

#include "core/md5.h"
#include "core/messages.h"
#include "loaders/asset.h"
#include "routing/accounts/roteamento_order.h"
#include "support/test_loader.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

constexpr std::int64_t c_nStrategyID = 55;

class OCOStrategiesTest : public OrderEntryFixture {
 protected:
  OCOStrategiesTest() {
    TTestLoader::SetPrice(m_Stock, 10.00);
    m_Definition.bEnabledGain = true;
    m_Definition.bEnabledLoss = true;
    m_Definition.lstProfitRules = {StrategyOrderRule{.dQtdRatio = 0.5}, StrategyOrderRule{.dQtdRatio = 0.5}};
    m_Definition.lstLossRules = {StrategyOrderRule{.dQtdRatio = 1}};
  }
  ~OCOStrategiesTest() override {
    g_Roteamento = nullptr;
    m_Manager.reset();
  }

  TRoteamentoAccount& Account() { return *m_Broker.GetAccountByID("A1", false, {}); }

  // An order of the account that the server confirmed under that client order id, with the bracket attached.
  TRoteamentoOrder& BracketedOrder(const std::string& clOrdID) {
    SendOrderRec request;
    request.AccDesc = TAccountDescription(10, "A1");
    request.AssetID = m_Stock.AssetID();
    request.strPassword = GetMD5Text("secret");
    request.dPrice = 9.50;
    request.dStopPrice = -1;
    request.nQtd = 100;
    request.TipoOrdem = TOrderType::botLimit;
    request.Side = TOrderSide::bosBuy;
    request.bifValidade = TOrderValidity::btfDay;
    request.ostOrderSource = TOrderOrigin{99};
    request.nCallID = -1;
    TRoteamentoOrder* order = m_Manager->SendOrder(request);
    EXPECT_NE(order, nullptr);
    KrovanOrderRec report;
    report.nBrokerID = 10;
    report.strAccountID = "A1";
    report.AssetID = order->AssetID();
    report.strClOrdID = clOrdID;
    report.nMessageID = order->MessageID();
    report.nVelmarID = order->VelmarID();
    report.Side = order->Side();
    report.TipoOrdem = order->TipoOrdem();
    report.Status = TOrderStatus::bstNew;
    report.nQtd = order->Qtd();
    report.nLeavesQtd = order->Qtd();
    report.dPrice = order->Price();
    report.dtCreationDate = Now();
    report.dtLastUpdate = Now();
    report.nTaskID = -1;
    TOrderUpdateType type{};
    bool changed = false;
    Account().NewOrderFull(report, type, changed);
    order->SetOCOStrategy(&m_Definition);
    m_Feed.Take();
    return *order;
  }

  ActiveStrategiesRec ActiveList(std::vector<ActiveStrategyRec> items = {}) const {
    return {.nBrokerID = 10, .strAccountID = "A1", .nMessageID = 900, .lstActiveStrategies = std::move(items)};
  }

  TTestLoader m_Market;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = Broker(10);
  StrategyDefinitionRec m_Definition;
};

TEST_F(OCOStrategiesTest, AStrategyMissingFromTheActiveListIsRemovedAndALateResultDoesNotBringItBack) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  m_Broker.AddStrategy("A1", "", "C1", c_nStrategyID, order);
  ASSERT_EQ(Account().OCOStrategies().size(), 1U);
  const OrderStrategyRecord& copy = Account().OCOStrategies()[0];
  EXPECT_EQ(copy.StartOrder.strClOrdID, "C1");
  EXPECT_EQ(copy.arProfitOrders.size(), 2U);
  EXPECT_EQ(copy.arLossOrders.size(), 1U);

  m_Manager->SafeAddActiveStrategies(ActiveList(), TKrovanResultType{1});
  PumpMessages();
  EXPECT_TRUE(Account().OCOStrategies().empty());
  EXPECT_TRUE(m_Manager->RemovedOCOs().contains(c_nStrategyID));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessOCOStrategyActive : [ BrokerID=10 Conta=A1 MessageID=900]"));

  m_Manager->SafeAddFullStrategy({.nBrokerID = 10,
                                  .strAccountID = "A1",
                                  .strClOrdID = "C1",
                                  .nVelmarID = order.VelmarID(),
                                  .nStrategyID = c_nStrategyID,
                                  .nMessageID = 901,
                                  .srStatus = StrategyRequestStatus::srExecuted});
  PumpMessages();
  EXPECT_TRUE(Account().OCOStrategies().empty());
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessOCOStrategyResult : ERRO=Attempt to add removed OCO to control"));
}

TEST_F(OCOStrategiesTest, AnActiveStrategyWaitsForItsOrderAndAListedOneIsTakenUnderControl) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  ActiveStrategyRec known{.strClOrdID = "C1", .nStrategyID = 7, .StrategyRec = m_Definition};
  ActiveStrategyRec later{.strClOrdID = "C9", .nStrategyID = 8, .StrategyRec = m_Definition};
  m_Manager->SafeAddActiveStrategies(ActiveList({known, later}), TKrovanResultType{4});
  PumpMessages();
  ASSERT_EQ(Account().OCOStrategies().size(), 1U);
  EXPECT_EQ(Account().OCOStrategies()[0].nStrategyID, 7);
  EXPECT_NE(order.OCOStrategy(), nullptr);
  ASSERT_TRUE(m_Manager->PendingStrategies().contains("C9"));
  EXPECT_EQ(m_Manager->PendingStrategies().at("C9").nStrategyID, 8);
}

TEST_F(OCOStrategiesTest, ALegOutsideTheRulesIsRefusedWithTheLengths) {
  TRoteamentoOrder& order = BracketedOrder("C1");
  m_Broker.AddStrategy("A1", "", "C1", c_nStrategyID, order);
  OrderStrategyRecord* strategy = m_Broker.GetStrategy("A1", "", "C1", c_nStrategyID, -1);
  ASSERT_NE(strategy, nullptr);
  StrategyOrderRec leg{.strClOrdID = "G1", .nVelmarID = 3, .ooType = TOCOOrderType::ooGain, .nRuleIndex = 3};
  EXPECT_FALSE(m_Broker.UpdateStrategy(strategy, leg, "G1"));
  EXPECT_TRUE(
      m_Log.Contains("Strategy.arProfitOrders Length=2 nRuleIndex=3 Strategy.arProfitOrders[nSIndex] Length=0"));
  leg.nRuleIndex = 1;
  EXPECT_TRUE(m_Broker.UpdateStrategy(strategy, leg, "G1"));
  EXPECT_EQ(strategy->arProfitOrders[1][0].strClOrdID, "G1");
  EXPECT_EQ(strategy->arProfitOrders[1][0].nVelmarID, 3);
}

}  // namespace
}  // namespace velmar::test
