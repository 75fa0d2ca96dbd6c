// Zero, reverse, cancel and cancel-then-zero of a position, from the routing manager down to the requests that the hub
// receives.
#include <gtest/gtest.h>

#include <cmath>

#include "core/md5.h"
#include "loaders/asset.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/position_records.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "support/test_loader.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

class PositionActionsTest : public OrderEntryFixture {
 protected:
  PositionActionsTest() { TTestLoader::SetPrice(m_Stock, 10.00); }
  // The positions' assets belong to the market, which goes first.
  ~PositionActionsTest() override {
    g_Roteamento = nullptr;
    m_Manager.reset();
  }

  TRoteamentoAccount& Account() { return *m_Broker.GetAccountByID("A1", false, {}); }

  // The server's position of the account in the stock: intraday and consolidated alike.
  void HoldPosition(TOrderSide side, std::int64_t nQtd) { HoldPositionIn(m_Stock, side, nQtd); }
  void HoldPositionIn(const TAsset& asset, TOrderSide side, std::int64_t nQtd) {
    AccountOpenPositionRec record;
    record.nBrokerID = 10;
    record.strAccountID = "A1";
    record.AssetID = asset.AssetID();
    record.apIntraday = {side, nQtd, 10};
    record.apConsolidated = {side, nQtd, 10};
    record.nLastEventID = 1;
    ASSERT_EQ(Account().Position()->UpdateOpenPosition(record), TRotResultType::rrSucess);
  }

  TRoteamentoAccountAsset& PositionAsset() { return *Account().Position()->GetAsset(m_Stock.AssetID(), 0, false); }

  ZeroOrderRec Zero() const {
    ZeroOrderRec request;
    request.AccDesc = TAccountDescription(10, "A1");
    request.AssetID = m_Stock.AssetID();
    request.strPassword = m_strDigest;
    request.ostOrderSource = TOrderOrigin{99};
    request.btfValidity = TOrderValidity::btfDay;
    return request;
  }

  // A limit order of the account, sent and confirmed by the server as New under that client order id.
  TRoteamentoOrder& OpenOrder(const std::string& clOrdID, TOrderSide side = TOrderSide::bosBuy) {
    return OpenOrderIn(m_Stock, clOrdID, side);
  }
  TRoteamentoOrder& OpenOrderIn(const TAsset& asset, const std::string& clOrdID, TOrderSide side) {
    TRoteamentoOrder& order = UnconfirmedOrderIn(asset, side);
    Report(order, clOrdID, TOrderStatus::bstNew);
    m_Feed.Take();
    return order;
  }
  // A limit order of the account, sent and not yet confirmed.
  TRoteamentoOrder& UnconfirmedOrderIn(const TAsset& asset, TOrderSide side) {
    SendOrderRec request;
    request.AccDesc = TAccountDescription(10, "A1");
    request.AssetID = asset.AssetID();
    request.strPassword = m_strDigest;
    request.dPrice = 9.50;
    request.dStopPrice = -1;
    request.nQtd = 100;
    request.TipoOrdem = TOrderType::botLimit;
    request.Side = side;
    request.bifValidade = TOrderValidity::btfDay;
    request.ostOrderSource = TOrderOrigin{99};
    request.nCallID = -1;
    TRoteamentoOrder* order = m_Manager->SendOrder(request);
    EXPECT_NE(order, nullptr);
    m_Feed.Take();
    return *order;
  }

  void Report(TRoteamentoOrder& order, const std::string& clOrdID, TOrderStatus status) {
    KrovanOrderRec report;
    report.nBrokerID = 10;
    report.strAccountID = "A1";
    report.AssetID = order.AssetID();
    report.strClOrdID = clOrdID;
    report.nMessageID = order.MessageID();
    report.nVelmarID = order.VelmarID();
    report.Side = order.Side();
    report.TipoOrdem = order.TipoOrdem();
    report.Validade = order.Validade();
    report.Status = status;
    report.nQtd = order.Qtd();
    report.nLeavesQtd = order.Qtd();
    report.dPrice = order.Price();
    report.dtCreationDate = Now();
    report.dtLastUpdate = Now() + m_nTick++ / 86'400'000.0;
    report.nTaskID = -1;
    report.nEventID = m_nTick;
    if (TRoteamentoOrder::IsFinalStatus(status)) report.dtCloseDate = report.dtLastUpdate;
    TOrderUpdateType type{};
    bool changed = false;
    TRoteamentoOrder* updated = Account().NewOrderFull(report, type, changed);
    ASSERT_EQ(updated, &order);
  }

  std::vector<KrovanNewOrderRec> SentOrders() { return m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER); }
  std::vector<KrovanOrderCancelRec> SentCancels() {
    return m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL);
  }

  const std::string m_strDigest = GetMD5Text("secret");
  TTestLoader m_Market;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = Broker(10);
  int m_nTick = 1;
};

TEST_F(PositionActionsTest, ZeroAndReverseSendTheOrderThatClosesOrTurnsThePosition) {
  struct TCase {
    const char* strName;
    TOrderSide OpenSide;
    std::int64_t nOpen;
    bool bReverse;
    TOrderSide Side;
    std::int64_t nQtd;
    TOrderClosingType Closing;
  };
  // The configured position type is the consolidated one, so a whole zero closes fully and a reverse swings.
  const TCase cases[] = {
      {"zero a short of 3", TOrderSide::bosSell, 3, false, TOrderSide::bosBuy, 3, TOrderClosingType::octFullClosing},
      {"zero a long of 7", TOrderSide::bosBuy, 7, false, TOrderSide::bosSell, 7, TOrderClosingType::octFullClosing},
      {"reverse a long of 4", TOrderSide::bosBuy, 4, true, TOrderSide::bosSell, 8,
       TOrderClosingType::octSwingInverting},
  };
  for (const TCase& entry : cases) {
    HoldPosition(entry.OpenSide, entry.nOpen);
    PositionAsset().ClearPendingZeroOrder();
    TRoteamentoOrder* order = nullptr;
    if (entry.bReverse) {
      EXPECT_TRUE(m_Manager->ReversePosition(TAccountDescription(10, "A1"), m_strDigest, m_Stock.AssetID(), false,
                                             order, TOrderOrigin{99}, TBrokerStrategyType::stNormal, nullptr, {},
                                             nullptr, -1, TPositionType::ptUndefined, {}))
          << entry.strName;
    } else {
      EXPECT_TRUE(m_Manager->ZeroPosition(Zero(), order)) << entry.strName;
    }
    ASSERT_NE(order, nullptr) << entry.strName;
    const auto sent = SentOrders();
    ASSERT_EQ(sent.size(), 1U) << entry.strName;
    EXPECT_EQ(sent[0].Side, entry.Side) << entry.strName;
    EXPECT_EQ(sent[0].nQtd, entry.nQtd) << entry.strName;
    EXPECT_EQ(sent[0].TipoOrdem, TOrderType::botMarket) << entry.strName;
    EXPECT_EQ(sent[0].octZero, entry.Closing) << entry.strName;
    EXPECT_EQ(sent[0].strSenha, m_strDigest) << entry.strName;
    EXPECT_EQ(sent[0].nVelmarID, order->VelmarID()) << entry.strName;
    EXPECT_EQ(order->Status(), TOrderStatus::bstClientCreated) << entry.strName;
  }
}

// A crypto position is zeroed in whole routing lots; a lot of 0 or less cuts nothing, and nothing left to cut means
// the whole position.
TEST_F(PositionActionsTest, ACriptoZeroIsCutToWholeLotsUnlessTheLotIsNone) {
  struct TCase {
    const char* strName;
    const char* strTicker;
    std::int64_t nLot;
    std::int32_t nQtdDigits;  // a lot of one tenth rounds to a routing lot of 0
    std::int64_t nOpen;
    std::int64_t nSent;
  };
  const TCase cases[] = {
      {"250 in lots of 100", "BTC/USDT", 100, 0, 250, 200},
      {"50 in lots of 100", "BTC/USDT", 100, 0, 50, 50},
      {"250 in a routing lot of 0", "ETH/USDT", 1, 1, 250, 250},
  };
  for (const TCase& entry : cases) {
    TNewTickerInfo info = TTestLoader::PairInfo(entry.strTicker, '$');
    info.nLote = entry.nLot;
    info.nQtdDigits = entry.nQtdDigits;
    info.dQtdIncrement = 1;
    info.nMinOrderQtd = 1;
    TAsset& coin = m_Market.Add(info);
    ASSERT_EQ(coin.RotLote(), entry.nQtdDigits == 0 ? entry.nLot : 0) << entry.strName;
    TTestLoader::SetPrice(coin, 10.00);
    AccountOpenPositionRec record;
    record.nBrokerID = 10;
    record.strAccountID = "A1";
    record.AssetID = coin.AssetID();
    record.apIntraday = {TOrderSide::bosBuy, entry.nOpen, 10};
    record.apConsolidated = {TOrderSide::bosBuy, entry.nOpen, 10};
    record.nLastEventID = 1;
    Account().Position()->UpdateOpenPosition(record);
    Account().Position()->GetAsset(coin.AssetID(), 0, false)->ClearPendingZeroOrder();
    ZeroOrderRec request = Zero();
    request.AssetID = coin.AssetID();
    TRoteamentoOrder* order = nullptr;
    EXPECT_TRUE(m_Manager->ZeroPosition(request, order)) << entry.strName;
    const auto sent = SentOrders();
    ASSERT_EQ(sent.size(), 1U) << entry.strName;
    EXPECT_EQ(sent[0].nQtd, entry.nSent) << entry.strName;
  }
}

TEST_F(PositionActionsTest, AZeroWithAPriceGoesOutAsALimitWhileTheAccountKeepsTheMarketOrder) {
  HoldPosition(TOrderSide::bosBuy, 5);
  ZeroOrderRec request = Zero();
  request.dPrice = 10.5;
  TRoteamentoOrder* order = nullptr;
  ASSERT_TRUE(m_Manager->ZeroPosition(request, order));
  const auto sent = SentOrders();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].TipoOrdem, TOrderType::botLimit);
  EXPECT_DOUBLE_EQ(sent[0].dPrice, 10.5);
  EXPECT_DOUBLE_EQ(sent[0].dStopPrice, -1);
  EXPECT_DOUBLE_EQ(sent[0].dStopLossPrice, -1);
  EXPECT_EQ(sent[0].octZero, TOrderClosingType::octNotClosing);
  EXPECT_EQ(sent[0].Side, TOrderSide::bosSell);
  EXPECT_EQ(sent[0].nCallID, -1);
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.ZeroPositionByOrder : Corretora=Broker10 BrokerID=10 Conta=A1 WalletID=0 "
                     "ClOrdID= MessageID="));
  EXPECT_TRUE(m_Log.Contains(" Qtd=5 Hedge=0 Validade="));
  EXPECT_EQ(order->TipoOrdem(), TOrderType::botMarket);
  EXPECT_EQ(order->Closing(), TOrderClosingType::octFullClosing);
}

TEST_F(PositionActionsTest, RefusedZeroesSendNothingAndSayWhy) {
  struct TCase {
    const char* strName;
    std::function<void(ZeroOrderRec&)> change;
    const char* strError;
  };
  HoldPosition(TOrderSide::bosBuy, 5);
  const TCase cases[] = {
      {"no broker", [](ZeroOrderRec& r) { r.AccDesc.nCorretoraID = 99; }, "ERROR=Unable to close position"},
      {"no password", [](ZeroOrderRec& r) { r.strPassword.clear(); }, "ERROR=Password must not be empty"},
      {"no account", [](ZeroOrderRec& r) { r.AccDesc.strAccountID = "B9"; }, "ERROR=Can not find account"},
      {"no position", [&](ZeroOrderRec& r) { r.AssetID = m_Market.AddStock("VALE3").AssetID(); },
       "ERROR=There is no position for this asset"},
      {"a limit that cannot be carried", [](ZeroOrderRec& r) { r.dPrice = INFINITY; }, "ERROR=Invalid price"},
  };
  for (const TCase& entry : cases) {
    ZeroOrderRec request = Zero();
    entry.change(request);
    TRoteamentoOrder* order = nullptr;
    EXPECT_FALSE(m_Manager->ZeroPosition(request, order)) << entry.strName;
    EXPECT_EQ(order, nullptr) << entry.strName;
    EXPECT_TRUE(m_Log.Contains(entry.strError)) << entry.strName;
  }
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ZeroPosition : Corretora= BrokerID=99 Conta=A1 SubConta= WalletID=0 "
                     "Ativo=PETR4 Bolsa=B Origem="));
  EXPECT_TRUE(SentOrders().empty());
}

TEST_F(PositionActionsTest, CancelThenZeroCancelsEveryOpenOrderAndZeroesAfterTheLastCancelIsAnswered) {
  HoldPosition(TOrderSide::bosBuy, 300);
  TRoteamentoOrder& first = OpenOrder("C1");
  TRoteamentoOrder& second = OpenOrder("C2", TOrderSide::bosSell);
  TRoteamentoOrder& third = OpenOrder("C3");
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->CancelThenZeroPosition(Zero(), zero, false));
  EXPECT_EQ(zero, nullptr);
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 3U);
  // Newest first.
  EXPECT_EQ(cancels[0].strClOrdID, "C3");
  EXPECT_EQ(cancels[1].strClOrdID, "C2");
  EXPECT_EQ(cancels[2].strClOrdID, "C1");
  EXPECT_TRUE(SentOrders().empty());
  EXPECT_EQ(PositionAsset().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_TRUE(m_Log.Contains("OrderToCancel=3 SentCancels=3 PendingCancels=0 PendingType=ZeroPosition"));

  Report(first, "C1", TOrderStatus::bstCanceled);
  Report(third, "C3", TOrderStatus::bstCanceled);
  EXPECT_TRUE(SentOrders().empty());
  Report(second, "C2", TOrderStatus::bstCanceled);
  const auto orders = SentOrders();
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(orders[0].Side, TOrderSide::bosSell);
  EXPECT_EQ(orders[0].nQtd, 300);
  EXPECT_EQ(orders[0].strSenha, m_strDigest);
  EXPECT_EQ(PositionAsset().PendingType(), TPendingOrderType::potUnknown);
}

TEST_F(PositionActionsTest, CancelThenZeroWithNothingToCancelZeroesAtOnce) {
  HoldPosition(TOrderSide::bosSell, 2);
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->CancelThenZeroPosition(Zero(), zero, false));
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(SentCancels().empty());
  const auto orders = SentOrders();
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(orders[0].Side, TOrderSide::bosBuy);
  EXPECT_EQ(orders[0].nQtd, 2);
  EXPECT_FALSE(m_Manager->FromCancelThen());
  EXPECT_FALSE(m_Manager->HasCanceledOrders());
}

// Closed orders stand before the open ones in the account's list, so the walk meets every open order first.
TEST_F(PositionActionsTest, CancelThenZeroCancelsOnlyTheSideAsked) {
  HoldPosition(TOrderSide::bosBuy, 100);
  OpenOrder("OLD");
  TRoteamentoOrder& closed = OpenOrder("DONE");
  Report(closed, "DONE", TOrderStatus::bstCanceled);
  OpenOrder("SELL", TOrderSide::bosSell);
  OpenOrder("BUY");
  ZeroOrderRec request = Zero();
  request.bosSide = TOrderSide::bosBuy;
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->CancelThenZeroPosition(request, zero, false));
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 2U);
  EXPECT_EQ(cancels[0].strClOrdID, "BUY");
  EXPECT_EQ(cancels[1].strClOrdID, "OLD");
}

// An order that the server has not confirmed yet cannot be cancelled: the account waits for it, and so does the zero.
TEST_F(PositionActionsTest, CancelThenZeroHandsAnUnconfirmedOrderToTheAccountAndLeavesTheZeroPending) {
  HoldPosition(TOrderSide::bosBuy, 300);
  OpenOrder("C1");
  const TRoteamentoOrder& waiting = UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy);
  ASSERT_EQ(waiting.Status(), TOrderStatus::bstClientCreated);

  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->CancelThenZeroPosition(Zero(), zero, false));
  EXPECT_EQ(zero, nullptr);
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 1U);
  EXPECT_EQ(cancels[0].strClOrdID, "C1");
  EXPECT_TRUE(SentOrders().empty());
  EXPECT_EQ(PositionAsset().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.AddPendingCancelOrders : AccountID=A1 SubAccountID= "))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(fmt::format("VelmarID= {} QtdPeding=1", waiting.VelmarID())));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.CancelThenZeroPositionByOrder : OrderToCancel=1 SentCancels=1 "
                     "PendingCancels=1 PendingType=ZeroPosition"));
  EXPECT_TRUE(m_Manager->HasCanceledOrders());
}

// Only the orders in a transitional state: nothing is cancelled now, the zero waits all the same and no count is
// logged.
TEST_F(PositionActionsTest, CancelThenZeroWithOnlyUnconfirmedOrdersSendsNothingYet) {
  HoldPosition(TOrderSide::bosBuy, 300);
  UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy);

  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->CancelThenZeroPosition(Zero(), zero, false));
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_EQ(PositionAsset().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_FALSE(m_Log.Contains("OrderToCancel="));
  EXPECT_FALSE(m_Manager->HasCanceledOrders());
}

// An order that waited to be confirmed gets its cancel once it is; when that cancel cannot go, the order stays live and
// the zero that waited for it waits no more: no later report of the asset sends it.
TEST_F(PositionActionsTest, AWaitingCancelThatCannotGoLeavesNoZeroWaiting) {
  HoldPosition(TOrderSide::bosBuy, 300);
  TRoteamentoOrder& waiting = UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy);
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->CancelThenZeroPosition(Zero(), zero, false));
  ASSERT_EQ(PositionAsset().PendingType(), TPendingOrderType::potZeroPosition);

  m_Broker.ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);
  Report(waiting, "W1", TOrderStatus::bstNew);
  EXPECT_TRUE(SentCancels().empty());
  EXPECT_EQ(PositionAsset().PendingType(), TPendingOrderType::potUnknown);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoAccount.VerifyWaitingToCancel CancelNotSent : CorretoraID=10 AccountID=A1 "
                     "ClOrdID=W1"))
      << m_Log.Text();

  m_Broker.ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  Report(waiting, "W1", TOrderStatus::bstFilled);
  EXPECT_TRUE(SentOrders().empty());
}

TEST_F(PositionActionsTest, RefusedCancelThenZeroesSayWhy) {
  HoldPosition(TOrderSide::bosBuy, 5);
  ZeroOrderRec request = Zero();
  request.strPassword.clear();
  TRoteamentoOrder* zero = nullptr;
  EXPECT_FALSE(m_Manager->CancelThenZeroPosition(request, zero, false));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.CancelThenZeroPositionByOrder : Corretora=Broker10 BrokerID=10 "
                     "Conta=A1 WalletID=0 SubConta= Ativo=PETR4 HedgeIdD=0 Bolsa=B Origem=DLL "
                     "ERROR=Password must not be empty"))
      << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());
}

// Cancels that the broker refuses fail the action with its text and leave no zero waiting: with nothing sent, no answer
// would come for it, and a later report of the asset would zero the position while its orders are live.
TEST_F(PositionActionsTest, CancelsThatTheBrokerRefusesFailTheCancelThenZero) {
  HoldPosition(TOrderSide::bosBuy, 300);
  TRoteamentoOrder& first = OpenOrder("C1");
  OpenOrder("C2");
  m_Broker.ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);

  TRoteamentoOrder* zero = &first;
  EXPECT_FALSE(m_Manager->CancelThenZeroPosition(Zero(), zero, false));
  EXPECT_EQ(zero, nullptr) << "the caller's pointer is cleared";
  EXPECT_TRUE(SentCancels().empty());
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.CancelThenZeroPositionByOrder SendCancel Error Msg=No broker connection"),
            2)
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("OrderToCancel=2 SentCancels=0 PendingCancels=0 PendingType=Unknown")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Ativo=PETR4 HedgeIdD=0 Bolsa=B Origem=DLL ERROR=No broker connection"));
  EXPECT_FALSE(m_Manager->HasCanceledOrders());
  EXPECT_EQ(PositionAsset().PendingType(), TPendingOrderType::potUnknown);

  m_Broker.ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  Report(first, "C1", TOrderStatus::bstPartiallyFilled);
  Report(first, "C1", TOrderStatus::bstFilled);
  EXPECT_TRUE(SentOrders().empty());
}

// A request without a position asks for no password, so none is kept from it.
TEST_F(PositionActionsTest, ACancelThenZeroWithoutAPositionKeepsNoPassword) {
  ZeroOrderRec request = Zero();
  request.strPassword = GetMD5Text("other");
  TRoteamentoOrder* zero = nullptr;
  EXPECT_FALSE(m_Manager->CancelThenZeroPosition(request, zero, false));
  EXPECT_TRUE(m_Log.Contains("ERROR=There is no position for this asset")) << m_Log.Text();
  EXPECT_NE(m_Manager->Password(), request.strPassword);
}

// A long bitcoin position with open orders: a BTC/USDT buy, a BTC/BRL buy and an ETH/BTC buy, which spends bitcoins.
class CriptoCancelThenZeroTest : public PositionActionsTest {
 protected:
  CriptoCancelThenZeroTest() {
    m_Settings.SetConfirmCancelThenZero(false);
    for (TAsset* asset : {&m_Coin, &m_Ether, &m_Real}) TTestLoader::SetPrice(*asset, 9.50);
    HoldPositionIn(m_Coin, TOrderSide::bosBuy, 5);
  }

  ZeroOrderRec ConfirmedZero() const {
    ZeroOrderRec request = Zero();
    request.AssetID = m_Coin.AssetID();
    request.bForceUserConfirm = true;
    return request;
  }

  std::vector<std::string> CancelledIDs() {
    std::vector<std::string> ids;
    for (const auto& cancel : SentCancels()) ids.push_back(cancel.strClOrdID);
    return ids;
  }

  TAsset& m_Coin = m_Market.Add(TTestLoader::PairInfo("BTC/USDT", '$'));
  TAsset& m_Ether = m_Market.Add(TTestLoader::PairInfo("ETH/BTC", '$'));
  TAsset& m_Real = m_Market.Add(TTestLoader::PairInfo("BTC/BRL", '$'));
  TRoteamentoOrder& m_Held = OpenOrderIn(m_Coin, "BTCUSDT", TOrderSide::bosBuy);
  TRoteamentoOrder& m_Buying = OpenOrderIn(m_Real, "BTCBRL", TOrderSide::bosBuy);
  TRoteamentoOrder& m_Spending = OpenOrderIn(m_Ether, "ETHBTC", TOrderSide::bosBuy);
};

// The confirmation lists the orders of every pair that holds the coin; the BTC/BRL buy frees none and stays.
TEST_F(CriptoCancelThenZeroTest, AConfirmedZeroCancelsTheOrdersThatHoldTheCoinAndWaitsForAll) {
  ASSERT_TRUE(m_Coin.IsCriptoSpot());
  m_Settings.SetConfirmCancelCriptoOrders(false);
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->CancelThenZeroPosition(ConfirmedZero(), zero, true));
  EXPECT_EQ(CancelledIDs(), (std::vector<std::string>{"ETHBTC", "BTCUSDT"}));
  Report(m_Held, "BTCUSDT", TOrderStatus::bstCanceled);
  EXPECT_TRUE(SentOrders().empty());
  Report(m_Spending, "ETHBTC", TOrderStatus::bstCanceled);
  const auto orders = SentOrders();
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(orders[0].Side, TOrderSide::bosSell);
  EXPECT_EQ(orders[0].nQtd, 5);
}

// Asking before cancelling those orders takes a form this library does not show: the action is aborted.
TEST_F(CriptoCancelThenZeroTest, AZeroThatMustAskAboutTheListedOrdersSendsNothing) {
  m_Settings.SetConfirmCancelCriptoOrders(true);
  TRoteamentoOrder* zero = nullptr;
  EXPECT_FALSE(m_Manager->CancelThenZeroPosition(ConfirmedZero(), zero, true));
  EXPECT_TRUE(CancelledIDs().empty());
  EXPECT_TRUE(SentOrders().empty());
  EXPECT_TRUE(m_Log.Contains("ERROR=Trade canceled by user"));
}

TEST_F(PositionActionsTest, CancelThenZeroWithoutAPositionSaysSo) {
  TRoteamentoOrder* zero = nullptr;
  ZeroOrderRec request = Zero();
  request.AccDesc.nWalletID = 7;
  EXPECT_FALSE(m_Manager->CancelThenZeroPosition(request, zero, false));
  EXPECT_TRUE(m_Log.Contains("ERROR=There is no position for this asset"));
}

TEST_F(PositionActionsTest, CancelAllLeavesAnUnconfirmedOrderWaitingAndCancelsTheConfirmedOnes) {
  OpenOrder("C1");
  SendOrderRec request;
  request.AccDesc = TAccountDescription(10, "A1");
  request.AssetID = m_Stock.AssetID();
  request.strPassword = m_strDigest;
  request.dPrice = 9.40;
  request.dStopPrice = -1;
  request.nQtd = 100;
  request.TipoOrdem = TOrderType::botLimit;
  request.Side = TOrderSide::bosBuy;
  request.bifValidade = TOrderValidity::btfDay;
  request.ostOrderSource = TOrderOrigin{99};
  request.nCallID = -1;
  TRoteamentoOrder* unconfirmed = m_Manager->SendOrder(request);
  ASSERT_NE(unconfirmed, nullptr);
  m_Feed.Take();
  EXPECT_TRUE(m_Manager->CancelAllOrders(TAccountDescription(10, "A1"), m_strDigest, nullptr, TOrderOrigin{99}));
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 1U);
  EXPECT_EQ(cancels[0].strClOrdID, "C1");
  ASSERT_NE(Account().WaitingToCancelOrders(), nullptr);
  EXPECT_EQ(*Account().WaitingToCancelOrders(), std::vector<TRoteamentoOrder*>{unconfirmed});

  Report(*unconfirmed, "C2", TOrderStatus::bstNew);
  const auto late = SentCancels();
  ASSERT_EQ(late.size(), 1U);
  EXPECT_EQ(late[0].strClOrdID, "C2");
  EXPECT_EQ(late[0].strSenha, m_strDigest);
  EXPECT_FALSE(Account().HasWaitingToCancelOrders());
}

TEST_F(PositionActionsTest, CancelOrdersWithNothingOpenSaysSo) {
  EXPECT_FALSE(m_Manager->CancelOrders(TAccountDescription(10, "A1"), m_strDigest, m_Stock.AssetID(), 0,
                                       TOrderOrigin{99}, nullptr, TOrderSide::bosUnknown, true));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.CancelOrders : Corretora=Broker10 BrokerID=10 Conta=A1 Ativo=PETR4 "
                     "Bolsa=B Origem="));
  EXPECT_TRUE(m_Log.Contains("ERROR=There are no open orders"));
}

TEST_F(PositionActionsTest, AnAssetReferenceIsKeptOnceAndReplacedWhenItChanges) {
  const TAssetIdentifier a = m_Stock.AssetID();
  const TAssetIdentifier b = m_Market.AddStock("VALE3").AssetID();
  const TAssetIdentifier c = m_Market.AddStock("ITUB4").AssetID();
  m_Manager->AddAssetReference(a, a);
  ASSERT_NE(m_Manager->AssetReferences(), nullptr);
  EXPECT_EQ(m_Manager->AssetReferences()->size(), 1U);
  m_Manager->RemoveAssetReference(a);
  m_Manager->AddAssetReference(a, b);
  const TDateTime first = m_Manager->AssetReferences()->at(a.ToString()).dtDate;
  EXPECT_EQ(m_Manager->AssetReferences()->at(b.ToString()).AssetID, b);
  m_Clock.Advance(std::chrono::seconds(5));
  m_Manager->AddAssetReference(a, b);
  EXPECT_EQ(m_Manager->AssetReferences()->at(a.ToString()).dtDate, first);
  m_Manager->AddAssetReference(a, c);
  EXPECT_EQ(m_Manager->AssetReferences()->at(a.ToString()).AssetID, c);
  EXPECT_EQ(m_Manager->AssetReferences()->at(c.ToString()).AssetID, c);
  EXPECT_EQ(m_Manager->AssetReferences()->at(b.ToString()).AssetID, b);
}

}  // namespace
}  // namespace velmar::test
