// An order's brokerage computed from its account's rules, one market at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/translator.h"
#include "model/routing/order_requests.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/orders/order_asset_values.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/order_account.h"
#include "support/running_replay.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

constexpr std::int32_t c_nBroker = 12;

TRegistryKey MarketKey(std::string_view market) {
  return TRegistryKey(TRotConfigKeys::Current().strR)
      .SubKey("Brokerage")
      .SubKey(std::to_string(c_nBroker))
      .SubKey("4321")
      .SubKey(market);
}

void WriteKindRule(std::string_view market, std::string_view kind, std::string_view fee, std::string_view percentage,
                   std::string_view tax) {
  const TRegistryKey section = MarketKey(market).SubKey(kind);
  section.WriteString("BrokerageType", kind);
  section.WriteString("Brokerage", fee);
  section.WriteString("Percentage", percentage);
  section.WriteString("ISSTax", tax);
  section.WriteString("Start", "1/2/2024");
}

void WritePrefixRule(std::string_view prefix, std::string_view order, std::string_view contract) {
  const TRegistryKey section = MarketKey("BMF").SubKey(prefix);
  section.WriteString("Order", order);
  section.WriteString("Contract", contract);
  section.WriteString("ISSTax", "0");
  section.WriteString("Start", "1/2/2024");
}

class OrderBrokerage : public testing::Test {
 protected:
  OrderBrokerage() {
    UseLanguage(TVelmarLanguage::EN_US);
    TRegIniFile(TRegistryKey(TRotConfigKeys::Current().strR).SubKey("Brokerage").Path())
        .WriteBool("", "NeedClean", false);
    TNewTickerInfo stock = TTestLoader::StockInfo("PETR4");
    stock.ssSecuritySubType = TSecuritySubType::ssStock;
    m_Market.Add(stock);
    m_Market.AddFuture("WINZ26");
    TNewTickerInfo index = TTestLoader::StockInfo("IBOV11");
    index.stSecurityType = TSecurityType::stIndex;
    m_Market.Add(index);
  }
  ~OrderBrokerage() override { ReleaseTranslator(); }

  std::unique_ptr<TRoteamentoAccount> NewAccount() { return NewCashAccount(m_Broker, "Ana"); }

  static std::unique_ptr<TRoteamentoOrder> Filled(TRoteamentoAccount& account, const TAssetIdentifier& AssetID,
                                                  std::int64_t nQtd, double dPrice) {
    KrovanOrderRec report{.AssetID = AssetID,
                          .strClOrdID = "C1",
                          .dPrice = dPrice,
                          .nQtd = nQtd,
                          .TipoOrdem = TOrderType::botLimit,
                          .Side = TOrderSide::bosBuy,
                          .Status = TOrderStatus::bstFilled,
                          .sAvgPrice = dPrice,
                          .nCumQtd = nQtd,
                          .curBrokerage = {-1'0000}};
    return std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report);
  }

  // A buy of 200 PETR4 at 10 whose report of the event nEventID brings a trade of 100 and no brokerage.
  static KrovanOrderRec Report(TOrderStatus status, std::int64_t nCumQtd, std::int64_t nEventID) {
    return KrovanOrderRec{.nBrokerID = c_nBroker,
                          .strAccountID = "4321",
                          .lstTrade = {{.dPrice = 10,
                                        .nQtd = 100,
                                        .TradeType = TExecutionType::extTrade,
                                        .strExecID = "E" + std::to_string(nEventID)}},
                          .AssetID = {"PETR4", 'B'},
                          .strClOrdID = "C1",
                          .dPrice = 10,
                          .nQtd = 200,
                          .TipoOrdem = TOrderType::botLimit,
                          .Side = TOrderSide::bosBuy,
                          .Status = status,
                          .sAvgPrice = 10,
                          .nCumQtd = nCumQtd,
                          .curBrokerage = {-1'0000},
                          .nEventID = nEventID};
  }

  // The account's order of the first of those reports.
  static TRoteamentoOrder* HalfFilled(TRoteamentoAccount& account) {
    KrovanOrderRec half = Report(TOrderStatus::bstPartiallyFilled, 100, 1);
    TOrderUpdateType type{};
    bool changed = false;
    return account.NewOrderFull(half, type, changed);
  }

  TTempDataFolder m_Folder;
  TTestLoader m_Market;
  TLogCapture m_Log;
  // The orders find their assets in the loader of their account's manager.
  TRoteamentoManager m_Routing{nullptr, g_DataLoader};
  TCorretora m_Broker{m_Routing.Brokers().Services(), c_nBroker};
};

TEST_F(OrderBrokerage, APercentOfTheValuePlusAFeeAndTheServiceTaxOnBoth) {
  WriteKindRule("BOV", "0", "2,5", "0,03", "5");
  WriteKindRule("BOV", "2", "4", "0", "0");  // read as the rule of every other kind
  const auto account = NewAccount();
  // 1000 traded: 0.30 and 2.50 are 2.80, and 5 percent on top 2.94.
  const auto stock = Filled(*account, {"PETR4", 'B'}, 100, 10);
  EXPECT_EQ(TOrderBrokerage(*stock).CalculateBrokerage(true), (Currency{2'9400}));
  EXPECT_EQ(TOrderBrokerage(*stock).Brokerage(), (Currency{2'9400}));
  EXPECT_FALSE(TOrderBrokerage(*stock).IsServerBrokerage());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoOrder.CalculateBrokerage : Brokerage Bovespa Result2.94 AtivoType="))
      << m_Log.Text();
  // An index is of no kind that has a rule of its own.
  EXPECT_EQ(TOrderBrokerage(*Filled(*account, {"IBOV11", 'B'}, 10, 5)).CalculateBrokerage(false), (Currency{4'0000}));
}

TEST_F(OrderBrokerage, OnBMFTheLastPrefixInTheTickerGivesTheFee) {
  WritePrefixRule("WIN", "0", "1");
  WritePrefixRule("WINZ", "1", "0,5");
  const auto account = NewAccount();
  ASSERT_EQ(account->BrokerageRules().BrokerageBMF().Count(), 2U);
  const std::string last = account->BrokerageRules().BrokerageBMF().At(1).first;
  // Four contracts: 4 x 1.00 under WIN, 4 x 0.50 + 1.00 under WINZ.
  const Currency expected = last == "WINZ" ? Currency{3'0000} : Currency{4'0000};
  EXPECT_EQ(TOrderBrokerage(*Filled(*account, {"WINZ26", 'F'}, 4, 120'000)).CalculateBrokerage(false), expected);
  EXPECT_EQ(TOrderBrokerage(*Filled(*account, {"PETR4", 'B'}, 100, 10)).CalculateBrokerage(false), Currency{});
}

// The Ivrandel exchange has rules of the Bovespa kind of its own, and its own line in the routing log.
TEST_F(OrderBrokerage, IvrandelOrdersArePricedByTheirOwnRules) {
  WriteKindRule("BOV", "2", "9", "0", "0");
  WriteKindRule("IVRANDEL", "2", "1", "0,1", "10");
  const auto account = NewAccount();
  // 1000 traded: 1.00 and 1.00 are 2.00, and 10 percent on top 2.20.
  const auto order = Filled(*account, {"XYZ11", 'c'}, 100, 10);
  EXPECT_EQ(TOrderBrokerage(*order).CalculateBrokerage(true), (Currency{2'2000}));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoOrder.CalculateBrokerage : Brokerage IVRANDEL=2.2 Asset=XYZ11 AtivoType="))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" TotalTradeValue=1000 TradedQtd100")) << m_Log.Text();
}

// An average price beyond all measure, or one that is not a number, gives a traded value that no amount holds; the
// brokerage is then none, and the positions that add up their orders' brokerage go on with the rest.
TEST_F(OrderBrokerage, AValueThatNoAmountCanHoldGivesNoBrokerage) {
  WriteKindRule("BOV", "0", "2,5", "0,03", "5");
  WritePrefixRule("WIN", "1", "1");
  const auto account = NewAccount();
  for (const double price : {1e300, Infinity, NaN}) {
    const auto stock = Filled(*account, {"PETR4", 'B'}, 100, price);
    EXPECT_EQ(TOrderBrokerage(*stock).CalculateBrokerage(true), Currency{}) << price;
    EXPECT_EQ(TOrderBrokerage(*stock).Brokerage(), Currency{}) << price;
  }
  // A fee per contract times more contracts than any amount holds, and the tax on an amount just within reach.
  EXPECT_EQ(
      TOrderBrokerage(*Filled(*account, {"WINZ26", 'F'}, 1'000'000'000'000'000'000, 120'000)).CalculateBrokerage(false),
      Currency{});
  WriteKindRule("BOV", "0", "0", "0,000001", "1000000000");
  const auto taxed = NewAccount();
  EXPECT_EQ(TOrderBrokerage(*Filled(*taxed, {"PETR4", 'B'}, 100, 1e15)).CalculateBrokerage(false), Currency{});
  // The same rules still price ordinary orders.
  EXPECT_EQ(TOrderBrokerage(*Filled(*account, {"WINZ26", 'F'}, 4, 120'000)).CalculateBrokerage(false),
            (Currency{5'0000}));
}

// A crypto order's brokerage from the server is shown in the display currency at the rate of the day; a rate that is
// not finite, or one that makes an amount that no currency amount holds, gives none, and a sound rate after it counts
// again.
TEST_F(OrderBrokerage, AServerBrokerageAtARateThatIsNotFiniteIsNone) {
  TAsset& coin = m_Market.Add(TTestLoader::PairInfo("BTC/USDT", '$'));
  TTestLoader::SetPrice(coin, 40'000);
  TAsset& rate = m_Market.Add(TTestLoader::PairInfo("USDT/BRL", '$'));
  // Settings show amounts in reais.
  TRotConfigManager settings;
  TRoteamentoManager routing{&settings, g_DataLoader};
  TCorretora broker{routing.Brokers().Services(), c_nBroker};
  const auto account = NewCashAccount(broker, "Ana");
  ASSERT_EQ(GetCurrencyViewText(&settings), "BRL");
  struct TCase {
    double dRate;
    Currency curBrokerage;
  };
  for (const TCase& c : {TCase{5, {25'0000}}, TCase{Infinity, {}}, TCase{1e300, {}}, TCase{4, {20'0000}}}) {
    SCOPED_TRACE(c.dRate);
    TTestLoader::SetPrice(rate, c.dRate);
    auto order = Filled(*account, coin.AssetID(), 1, 40'000);
    order->m_Details.m_curBrokerage = {5'0000};
    EXPECT_EQ(TOrderBrokerage(*order).Brokerage(), c.curBrokerage);
  }
}

// An order values itself with the asset that the loader of its account's manager holds: under a manager whose loader
// is not published yet it knows no asset, though the process has one, and falls back on the exchange's defaults.
TEST_F(OrderBrokerage, AnOrderTakesItsAssetFromTheLoaderOfItsAccountsManager) {
  m_Market.Add(TTestLoader::FutureInfo("ABCZ26", 5, 7));
  const auto account = NewAccount();
  // Two contracts at 100 with a multiplier of 7.
  EXPECT_DOUBLE_EQ(Filled(*account, {"ABCZ26", 'F'}, 2, 100)->CalcOrderValue(100, 2), 1'400);

  const std::atomic<TBaseDataLoader*> none{nullptr};
  TRoteamentoManager early(nullptr, none);
  TCorretora broker(early.Brokers().Services(), c_nBroker);
  const auto alone = NewCashAccount(broker, "Ana");
  EXPECT_NE(Filled(*alone, {"ABCZ26", 'F'}, 2, 100)->CalcOrderValue(100, 2), 1'400);
}

// An order of a request of its own watches its asset's information: a new contract multiplier values its quantity and
// what is left of it again at once. An order that has gone no longer hears of its asset.
TEST_F(OrderBrokerage, AnOrderIsValuedAgainWhenItsAssetsContractChanges) {
  m_Market.Add(TTestLoader::FutureInfo("ABCZ26", 5, 7));
  const auto account = NewAccount();
  const SendOrderRec request{.AssetID = {"ABCZ26", 'F'},
                             .dPrice = 100,
                             .nQtd = 3,
                             .TipoOrdem = TOrderType::botLimit,
                             .Side = TOrderSide::bosBuy};
  const auto order =
      std::make_unique<TRoteamentoOrder>(account->OrderServices(), request, TNewOrderIDs{.nVelmarID = 1});
  auto gone = std::make_unique<TRoteamentoOrder>(account->OrderServices(), request, TNewOrderIDs{.nVelmarID = 2});
  // Three contracts at 100 with a multiplier of 7, none traded.
  EXPECT_DOUBLE_EQ(order->TotalValue(), 2'100);
  EXPECT_DOUBLE_EQ(order->TotalLeaveValue(), 2'100);
  gone.reset();

  m_Market.Add(TTestLoader::FutureInfo("ABCZ26", 5, 10));
  EXPECT_DOUBLE_EQ(order->TotalValue(), 3'000);
  EXPECT_DOUBLE_EQ(order->TotalLeaveValue(), 3'000);
  EXPECT_DOUBLE_EQ(order->TotalTradedValue(), 0);
}

// Orders whose watches end together, of two assets in runs and out of them, hear no more of their assets; those left
// out of the batch still do, and every order then goes as usual.
TEST_F(OrderBrokerage, OrdersWhoseWatchesEndTogetherNoLongerHearOfTheirAssetsAndTheOthersStillDo) {
  m_Market.Add(TTestLoader::FutureInfo("ABCZ26", 5, 7));
  m_Market.Add(TTestLoader::FutureInfo("XYZZ26", 5, 7));
  const auto account = NewAccount();
  const auto request = [](std::string ticker) {
    return SendOrderRec{.AssetID = {std::move(ticker), 'F'},
                        .dPrice = 100,
                        .nQtd = 3,
                        .TipoOrdem = TOrderType::botLimit,
                        .Side = TOrderSide::bosBuy};
  };
  const std::string tickers[] = {"ABCZ26", "ABCZ26", "XYZZ26", "ABCZ26", "XYZZ26", "XYZZ26", "ABCZ26", "XYZZ26"};
  const bool ending[] = {true, true, true, false, true, true, true, false};
  std::vector<std::unique_ptr<TRoteamentoOrder>> orders;
  for (const std::string& ticker : tickers) {
    orders.push_back(std::make_unique<TRoteamentoOrder>(account->OrderServices(), request(ticker),
                                                        TNewOrderIDs{.nVelmarID = std::ssize(orders) + 1}));
  }
  TOrderWatchesEnd watches;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (ending[i]) watches.Add(*orders[i]);
  }
  watches.Add(*orders[0]);  // a second time: it no longer watches
  watches.Finish();

  m_Market.Add(TTestLoader::FutureInfo("ABCZ26", 5, 10));
  m_Market.Add(TTestLoader::FutureInfo("XYZZ26", 5, 20));
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const double expected = ending[i] ? 2'100 : (tickers[i] == "ABCZ26" ? 3'000 : 6'000);
    EXPECT_DOUBLE_EQ(orders[i]->TotalValue(), expected) << i;
  }
  orders.clear();
  m_Market.Add(TTestLoader::FutureInfo("ABCZ26", 5, 7));
  m_Market.Add(TTestLoader::FutureInfo("XYZZ26", 5, 7));
}

// A report or a message result of a known order hands the positions the brokerage that the order had before it, so
// that they add the change: computed here, since the server gives none, and not the marker of none that it sent.
TEST_F(OrderBrokerage, AReportOfAKnownOrderPassesOnTheBrokerageTheOrderHadBeforeIt) {
  WriteKindRule("BOV", "0", "2,5", "0,03", "5");
  const auto account = NewAccount();
  TRoteamentoOrder* order = HalfFilled(*account);
  ASSERT_NE(order, nullptr);
  // 1000 traded: 0.30 and 2.50 are 2.80, and 5 percent on top 2.94.
  ASSERT_EQ(TOrderBrokerage(*order).Brokerage(), (Currency{2'9400}));
  KrovanOrderRec whole = Report(TOrderStatus::bstFilled, 200, 2);
  TOrderUpdateType type{};
  bool changed = false;
  ASSERT_EQ(account->NewOrderFull(whole, type, changed), order);
  EXPECT_EQ(type, TOrderUpdateType::outUpdate);
  EXPECT_TRUE(m_Log.Contains("ExecType=New Status=Filled curOldBrokerage=29400 ")) << m_Log.Text();
  // 2000 traded: 0.60 and 2.50 are 3.10, and 5 percent on top 3.255.
  EXPECT_EQ(TOrderBrokerage(*order).Brokerage(), (Currency{3'2550}));
  TRoteamentoAccountAsset* asset = account->Position()->GetPositionAsset({"PETR4", 'B'}, 0);
  ASSERT_NE(asset, nullptr);
  EXPECT_DOUBLE_EQ(asset->Trades().TodayBrokerage(), 3.255);
  // A refusal that the server sends afterwards changes nothing of what the order cost.
  TRoteamentoOrder* matched = nullptr;
  ASSERT_TRUE(account->NewMessageResult(
      {.nMessageID = 7, .ResultCode = TMessageResultCode::mrcRejectedBroker, .strClOrdID = "C1"}, matched));
  EXPECT_EQ(matched, order);
  EXPECT_DOUBLE_EQ(asset->Trades().TodayBrokerage(), 3.255);
}

// The day's history that brings an order already known hands the positions what the order cost before it, computed
// here since the server gives none, so that they add only the change that the new fill makes.
TEST_F(OrderBrokerage, AHistoryAnswerOfAKnownOrderPassesOnTheBrokerageTheOrderHadBeforeIt) {
  WriteKindRule("BOV", "0", "2,5", "0,03", "5");
  const auto account = NewAccount();
  TRoteamentoOrder* order = HalfFilled(*account);
  ASSERT_NE(order, nullptr);
  // 1000 traded: 0.30 and 2.50 are 2.80, and 5 percent on top 2.94.
  ASSERT_EQ(TOrderBrokerage(*order).Brokerage(), (Currency{2'9400}));
  TRoteamentoAccountAsset* asset = account->Position()->GetPositionAsset({"PETR4", 'B'}, 0);
  ASSERT_NE(asset, nullptr);
  ASSERT_DOUBLE_EQ(asset->Trades().TodayBrokerage(), 2.94);
  KrovanOrderHistoryListRec history{.nBrokerID = c_nBroker,
                                    .strAccountID = "4321",
                                    .lstOrderToday = {Report(TOrderStatus::bstFilled, 200, 2)},
                                    .ResultType = TKrovanResultType::hrtFinal};
  account->History().OrderHistory(history, 0);
  ASSERT_EQ(account->OrderQueries().GetOrder("C1", -1, -1), order);
  // 2000 traded: 0.60 and 2.50 are 3.10, and 5 percent on top 3.255; the positions hold that and not 2.94 more.
  EXPECT_EQ(TOrderBrokerage(*order).Brokerage(), (Currency{3'2550}));
  EXPECT_DOUBLE_EQ(asset->Trades().TodayBrokerage(), 3.255);
}

// A replay answer that brings one order twice hands the positions, with the second report, what the order cost after
// the first, computed here since the server gives none.
TEST_F(OrderBrokerage, AReplayAnswerThatBringsAnOrderTwicePassesOnTheBrokerageOfTheFirstReport) {
  WriteKindRule("BOV", "0", "2,5", "0,03", "5");
  const TRunningReplay replay;
  const auto account = NewAccount();
  KrovanOrderHistoryListRec history{
      .nBrokerID = c_nBroker,
      .strAccountID = "4321",
      .lstOrderReplay = {Report(TOrderStatus::bstPartiallyFilled, 100, 1), Report(TOrderStatus::bstFilled, 200, 2)},
      .ResultType = TKrovanResultType::hrtReplayFinal};
  account->History().OrderHistory(history, 0);
  ASSERT_EQ(account->GetReplayOrders().size(), 1U);
  // 2000 traded: 0.60 and 2.50 are 3.10, and 5 percent on top 3.255; the positions hold that and not the 2.94 of the
  // first report, and one unit, more.
  EXPECT_EQ(TOrderBrokerage(*account->GetReplayOrders()[0]).Brokerage(), (Currency{3'2550}));
  TRoteamentoAccountAsset* asset = account->Position()->GetPositionAsset({"PETR4", 'B'}, 0);
  ASSERT_NE(asset, nullptr);
  EXPECT_DOUBLE_EQ(asset->Trades().TodayBrokerage(), 3.255);
}

}  // namespace
}  // namespace velmar::test
