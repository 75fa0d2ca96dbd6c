// The user's risk rules on the way of an order: a refused order never reaches the hub.
#include <gtest/gtest.h>

#include "core/md5.h"
#include "core/registry_keys.h"
#include "core/time_markers.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_requests.h"
#include "platform/registry.h"
#include "routing/positions/roteamento_account_position.h"
#include "support/test_loader.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

class RiskOrderEntry : public OrderEntryFixture {
 protected:
  RiskOrderEntry() {
    SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(Now()), TTimeMarker::Create()));
    // The rules are in place before the account, which reads them when it is created.
    const TRegistryKey rules(RegistryKeys().strRoteamento + "\\ControlRisk\\10\\A1");
    rules.WriteString("BlockLossPosition", "1");
    rules.WriteString("LossPosition", "500");
    Broker(10);
    TTestLoader::SetPrice(m_Stock, 10.00);
  }
  // The positions listen to the loader's assets, so they go first.
  ~RiskOrderEntry() override { m_Manager.reset(); }

  SendOrderRec Limit(TOrderSide Side) const { return DayLimit(m_Stock.AssetID(), 10.00, 100, Side); }

  // The day: 100 bought at 15 and held while the last price is 10, a loss of 500.
  void BuyAtFifteen() {
    TRoteamentoAccount& account = *m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "");
    AccountTotalPositionRec daily;
    daily.nBrokerID = 10;
    daily.strAccountID = "A1";
    daily.AssetID = m_Stock.AssetID();
    daily.nIntradayBuyQtd = daily.nConsolBuyQtd = 100;
    daily.dIntradayBuyAvgPrice = daily.dConsolBuyAvgPrice = 15;
    AccountOpenPositionRec open;
    open.nBrokerID = 10;
    open.strAccountID = "A1";
    open.AssetID = m_Stock.AssetID();
    open.apIntraday = open.apConsolidated = {TOrderSide::bosBuy, 100, 15};
    open.nLastEventID = 1;
    account.Positions().UpdateOpenPosition(open);
    account.Positions().UpdateDailyPosition(daily);
  }

  TTestLoader m_Market;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = *m_Manager->Brokers().FindOrCreateBroker(10);
};

TEST_F(RiskOrderEntry, ALossAtTheLimitStopsABuyBeforeItLeavesAndLetsTheSellOut) {
  BuyAtFifteen();
  double result = 0, money = 0, points = 0, percent = 0, pips = 0;
  TRoteamentoAccountPosition& position =
      *m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "")->Position();
  ASSERT_TRUE(position.GetDailyRiskResult({}, result, money, points, percent, pips, TPositionType::ptUndefined));
  ASSERT_DOUBLE_EQ(money, -500);

  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Limit(TOrderSide::bosBuy)), nullptr);
  EXPECT_TRUE(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER).empty());
  EXPECT_TRUE(m_Log.Contains("ERROR=Blocked by loss limit. Blocking value: R$ 500.00. Market value: R$ 500.00."))
      << m_Log.Text();

  EXPECT_NE(m_Manager->OrderEntry().SendOrder(Limit(TOrderSide::bosSell)), nullptr) << m_Log.Text();
  EXPECT_EQ(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER).size(), 1u);
}

}  // namespace
}  // namespace velmar::test
