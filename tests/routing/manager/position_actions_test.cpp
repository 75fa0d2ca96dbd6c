// Zero, reverse, cancel and cancel-then-zero of a position, from the routing manager down to the requests that the hub
// receives.
#include <gtest/gtest.h>

#include <cmath>

#include "core/md5.h"
#include "loaders/asset.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_requests.h"
#include "model/routing/position_records.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "support/test_loader.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

// Fixture for these tests: one stock, broker 10 with its account A1, and helpers that play the
// server's side. Members are built in declaration order, so the market must stand before the stock
// taken from it. On the way out they die before the inherited manager would, which is why the
// destructor resets the manager in its body, while the market still lives.
class PositionActionsTest : public OrderEntryFixture {
 protected:
  // Runs after the members are initialised, so the stock reference is already bound when it gets
  // its price. The helpers' limit orders default to 9.50, just below this 10.00.
  PositionActionsTest() { TTestLoader::SetPrice(m_Stock, 10.00); }
  // The positions' assets belong to the market, which goes first.
  ~PositionActionsTest() override { m_Manager.reset(); }

  // The lookup result is dereferenced unchecked, so broker 10 must already hold an account A1. It
  // is looked up afresh on every call rather than kept in a member.
  TRoteamentoAccount& Account() { return *m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, {}); }

  // The server's position of the account in the stock: intraday and consolidated alike.
  void HoldPosition(TOrderSide side, std::int64_t nQtd) { HoldPositionIn(m_Stock, side, nQtd); }
  // Feeds the account a position report as the server would. Calling it again for the same asset
  // replaces what is held: the first table test goes from a short of 3 to a long of 7 this way,
  // although the event id is 1 both times. That id comes back later as the event id of a sent
  // bracket.
  void HoldPositionIn(const TAsset& asset, TOrderSide side, std::int64_t nQtd, std::int32_t nHedgeID = 0) {
    AccountOpenPositionRec record;
    record.nBrokerID = 10;
    record.strAccountID = "A1";
    record.nHedgeID = nHedgeID;
    record.AssetID = asset.AssetID();
    record.apIntraday = {side, nQtd, 10};
    record.apConsolidated = {side, nQtd, 10};
    record.nLastEventID = 1;
    // A fatal assertion returns from this helper alone, so the calling test still runs on after a
    // refused update and may fail again further down.
    ASSERT_EQ(Account().Position()->UpdateOpenPosition(record), TRotResultType::rrSucess);
  }

  // Finds the position's asset under hedge 0 and dereferences it at once, so a position must have
  // been held in the stock first. Tests reach the waiting zero through it: PendingType tells
  // whether one waits.
  TRoteamentoAccountAsset& PositionAsset() { return *Account().Position()->GetAsset(m_Stock.AssetID(), 0, false); }

  // A valid zero of the whole position at market. Quantity, price and side keep their defaults:
  // the log shows the quantity as -1, and without a price the order goes out as a market order.
  // Tests take this request and change one field.
  ZeroOrderRec Zero() const {
    ZeroOrderRec request;
    request.AccDesc = TAccountDescription(10, "A1");
    request.AssetID = m_Stock.AssetID();
    request.strPassword = m_strDigest;
    request.ostOrderSource = TOrderOrigin{99};
    request.btfValidity = TOrderValidity::btfDay;
    return request;
  }
  // A reverse of the whole position in the stock, as the host asks for it.
  ReverseOrderRec Reverse(const TAccountDescription& AccDesc = TAccountDescription(10, "A1")) const {
    // The quantity of -1 means the whole position, and ptUndefined leaves the position type to the
    // configured one. The account can be replaced so that refusal tests can name a missing broker
    // or account.
    return {.AccDesc = AccDesc,
            .strSenha = m_strDigest,
            .AssetID = m_Stock.AssetID(),
            .ostOrderSource = TOrderOrigin{99},
            .Strategy = TBrokerStrategyType::stNormal,
            .nParcQtd = -1,
            .ptPositionType = TPositionType::ptUndefined};
  }

  // A limit order of the account, sent and confirmed by the server as New under that client order id.
  TRoteamentoOrder& OpenOrder(const std::string& clOrdID, TOrderSide side = TOrderSide::bosBuy) {
    return OpenOrderIn(m_Stock, clOrdID, side);
  }
  // Sending and confirming both put the order into the state that a cancel needs: live, with a
  // client order id. The feed is emptied afterwards, so that a test counts just the requests
  // caused by the action it examines.
  TRoteamentoOrder& OpenOrderIn(const TAsset& asset, const std::string& clOrdID, TOrderSide side) {
    TRoteamentoOrder& order = UnconfirmedOrderIn(asset, side);
    Report(order, clOrdID, TOrderStatus::bstNew);
    m_Feed.Take();
    return order;
  }
  // A limit order of the account, sent and not yet confirmed.
  TRoteamentoOrder& UnconfirmedOrderIn(const TAsset& asset, TOrderSide side, double dPrice = 9.50) {
    // The order stays in bstClientCreated until Report confirms it, which is the state that makes
    // a cancel wait. EXPECT is used because a fatal assertion cannot stand in a function that
    // returns a value.
    TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(DayLimit(asset.AssetID(), dPrice, 100, side));
    EXPECT_NE(order, nullptr);
    m_Feed.Take();
    return *order;
  }

  // Plays a server report for an order. Everything but the client order id and the status is
  // copied from the order itself, so the report matches by message id and VelmarID. The open
  // quantity is sent as the full quantity whatever the status, even for a fill. Handling the
  // report is also what releases waiting cancels and waiting zeroes, so tests examine the feed
  // right after it.
  void Report(TRoteamentoOrder& order, const std::string& clOrdID, TOrderStatus status) {
    KrovanOrderRec report;
    report.nBrokerID = 10;
    report.strAccountID = "A1";
    report.AssetID = order.AssetID();
    report.strClOrdID = clOrdID;
    report.nMessageID = order.MessageID();
    report.nVelmarID = order.VelmarID();
    report.Side = order.m_Entry.m_Side;
    report.TipoOrdem = order.m_Entry.m_TipoOrdem;
    report.Validade = order.m_Entry.m_Validade;
    report.Status = status;
    report.nQtd = order.Qtd();
    report.nLeavesQtd = order.Qtd();
    report.dPrice = order.Price();
    report.dtCreationDate = Now();
    // A date counts in days, and a day has 86,400,000 ms, so the tick adds that many milliseconds.
    // It rises with each report, which makes a later report newer even while the clock stands
    // still. The first report is 1 ms ahead and, after the increment, carries event id 2; the next
    // is 2 ms ahead with event id 3.
    report.dtLastUpdate = Now() + m_nTick++ / 86'400'000.0;
    report.nTaskID = -1;
    report.nEventID = m_nTick;
    // Only a final status gets a close date; it equals the update date, so both tell the same
    // moment.
    if (TOrderEvents::IsFinalStatus(status)) report.dtCloseDate = report.dtLastUpdate;
    TOrderUpdateType type{};
    bool changed = false;
    // The two out values are not examined. What counts is the address returned: the report must
    // update the order that was sent, not add a second one beside it.
    TRoteamentoOrder* updated = Account().NewOrderFull(report, type, changed);
    ASSERT_EQ(updated, &order);
  }

  // Takes the new-order requests out of the feed, so a second call shows only what was sent since.
  // Requests of other kinds stay, which lets a test ask for cancels first and for orders
  // afterwards.
  std::vector<KrovanNewOrderRec> SentOrders() { return m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER); }
  std::vector<KrovanOrderCancelRec> SentCancels() {
    return m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL);
  }

  // Requests carry the MD5 text of the password rather than the password, and the tests compare
  // this same text with what reaches the hub.
  const std::string m_strDigest = GetMD5Text("secret");
  // Must stay above the stock: the reference below is initialised from this loader.
  TTestLoader m_Market;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = Broker(10);
  int m_nTick = 1;
};

// Each case holds a position, runs one action and reads the single order that reaches the hub. A
// zero takes the opposite side with the open quantity. A reverse takes twice that: a long of 4
// sells 8, of which 4 close the long and 4 open a short.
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
    // All cases share one position asset, so whatever the previous case's zero left on it is
    // cleared before the next action.
    PositionAsset().ZeroRequest().ClearPendingZeroOrder();
    TRoteamentoOrder* order = nullptr;
    if (entry.bReverse) {
      EXPECT_TRUE(m_Manager->PositionActions().ReversePosition(Reverse(), order)) << entry.strName;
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
    // The id ties the request in the feed to the order handed back to the caller. That order is
    // still bstClientCreated, because no server report has come for it.
    EXPECT_EQ(sent[0].nVelmarID, order->VelmarID()) << entry.strName;
    EXPECT_EQ(order->Status(), TOrderStatus::bstClientCreated) << entry.strName;
  }
}

// A crypto position is zeroed in whole routing lots; a lot of 0 or less cuts nothing, and nothing left to cut means
// the whole position.
TEST_F(PositionActionsTest, ACriptoZeroIsCutToWholeLotsUnlessTheLotIsNone) {
  // Each row gives the lot, the open quantity and the quantity expected at the hub, so the cutting
  // rule can be read from the numbers.
  struct TCase {
    const char* strName;
    const char* strTicker;
    std::int64_t nLot;
    std::int32_t nQtdDigits;  // a lot of one tenth rounds to a routing lot of 0
    std::int64_t nOpen;
    std::int64_t nSent;
  };
  // With a lot of 100, 250 holds two whole lots and 200 is sent, leaving 50 open. 50 holds no
  // whole lot, so all 50 go rather than an order of 0. With a routing lot of 0 there is nothing to
  // divide by, and 250 goes uncut.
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
    // Checks the premise before the action: with no quantity digits the routing lot equals the
    // lot, and with one digit a lot of 1 becomes 0. If the loader gave another lot, the expected
    // quantities would say nothing about the rule.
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
    // The first two cases use the same pair, so a zero left by the 250 case must not reach into
    // the 50 case.
    Account().Position()->GetAsset(coin.AssetID(), 0, false)->ZeroRequest().ClearPendingZeroOrder();
    ZeroOrderRec request = Zero();
    request.AssetID = coin.AssetID();
    TRoteamentoOrder* order = nullptr;
    EXPECT_TRUE(m_Manager->ZeroPosition(request, order)) << entry.strName;
    const auto sent = SentOrders();
    ASSERT_EQ(sent.size(), 1U) << entry.strName;
    EXPECT_EQ(sent[0].nQtd, entry.nSent) << entry.strName;
  }
}

// The request sent and the order kept differ here on purpose of the test: the hub gets a limit at
// 10.5 marked octNotClosing, while the account's order stays a market order marked octFullClosing.
// Code that reads the kept order therefore cannot tell from its type that a price was asked for.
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
  // The log line is matched in two pieces, because the values printed between them, such as the
  // message id, are not fixed. The client order id is empty, since the server has not yet given
  // one.
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.ZeroPositionByOrder : Corretora=Broker10 BrokerID=10 Conta=A1 WalletID=0 "
                     "ClOrdID= MessageID="));
  EXPECT_TRUE(m_Log.Contains(" Qtd=5 Hedge=0 Validade="));
  EXPECT_EQ(order->m_Entry.m_TipoOrdem, TOrderType::botMarket);
  EXPECT_EQ(order->m_Details.m_octClosing, TOrderClosingType::octFullClosing);
}

// Each case spoils one field of an otherwise valid request, so the error can come from that field
// alone. The log is kept across the cases, and each case therefore needs an error text of its own
// to prove anything.
TEST_F(PositionActionsTest, RefusedZeroesSendNothingAndSayWhy) {
  struct TCase {
    const char* strName;
    std::function<void(ZeroOrderRec&)> change;
    const char* strError;
  };
  HoldPosition(TOrderSide::bosBuy, 5);
  // The stock VALE3 is added to the market without a position, so that case fails for the position
  // and not for an unknown asset. Infinity stands for a price that a request cannot hold; it must
  // be stopped before an order is recorded.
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
  // The broker's name is empty because no broker has the id 99, while the id and the rest of the
  // request are still logged.
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ZeroPosition : Corretora= BrokerID=99 Conta=A1 SubConta= WalletID=0 "
                     "Ativo=PETR4 Bolsa=B Origem="));
  // Taken once after the loop, this covers all the cases together.
  EXPECT_TRUE(SentOrders().empty());
}

// A zero names the lot of the asset that it would zero, or that the market knows no such asset; looking for it makes
// none.
TEST_F(PositionActionsTest, AZeroThatFindsNoBrokerNamesTheLotOrAnUnknownAssetAndCreatesNone) {
  // Broker 99 does not exist, so the request is refused early, yet the log line must still name
  // the asset's lot. That needs a lookup by the asset's id, which is where an asset could be
  // created by accident.
  ZeroOrderRec request = Zero();
  request.AccDesc.nCorretoraID = 99;
  TRoteamentoOrder* order = nullptr;
  EXPECT_FALSE(m_Manager->ZeroPosition(request, order));
  EXPECT_TRUE(m_Log.Contains("Ativo=PETR4 Bolsa=B Origem=DLL Lote=100 Qtd=-1 ERROR=Unable to close position"))
      << m_Log.Text();

  const TAssetIdentifier unknown{"ZZZZ3", 'B'};
  request.AssetID = unknown;
  EXPECT_FALSE(m_Manager->ZeroPosition(request, order));
  EXPECT_TRUE(m_Log.Contains("Ativo=ZZZZ3 Bolsa=B Origem=DLL Lote=Asset is nil Qtd=-1 ERROR=Unable to close position"))
      << m_Log.Text();
  // With a known broker both calls get beyond the broker check and reach the asset's position.
  // They must not create the asset either, which the lookup in the market then confirms.
  request.AccDesc.nCorretoraID = 10;
  EXPECT_FALSE(m_Manager->PositionActions().CancelThenZeroPosition(request, order, false));
  EXPECT_FALSE(m_Manager->ZeroPosition(request, order));
  EXPECT_EQ(m_Market->GetAsset(unknown), nullptr);
  EXPECT_TRUE(m_Feed.Take().empty());
}

// Cancels go out newest first: C3, C2, C1. The answers come back in another order, so the test
// shows that the zero waits for the number of answers to be complete and not for a particular
// order to be answered.
TEST_F(PositionActionsTest, CancelThenZeroCancelsEveryOpenOrderAndZeroesAfterTheLastCancelIsAnswered) {
  HoldPosition(TOrderSide::bosBuy, 300);
  TRoteamentoOrder& first = OpenOrder("C1");
  TRoteamentoOrder& second = OpenOrder("C2", TOrderSide::bosSell);
  TRoteamentoOrder& third = OpenOrder("C3");
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(Zero(), zero, false));
  // Success here means that the cancels went out and the zero is waiting. There is no zero order
  // yet, so the caller must be ready for a null pointer after a true result.
  EXPECT_EQ(zero, nullptr);
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 3U);
  // Newest first.
  EXPECT_EQ(cancels[0].strClOrdID, "C3");
  EXPECT_EQ(cancels[1].strClOrdID, "C2");
  EXPECT_EQ(cancels[2].strClOrdID, "C1");
  EXPECT_TRUE(SentOrders().empty());
  EXPECT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_TRUE(m_Log.Contains("OrderToCancel=3 SentCancels=3 PendingCancels=0 PendingType=ZeroPosition"));

  // Two of the three cancels are answered and the sell C2 is still live, so nothing may go out
  // yet.
  Report(first, "C1", TOrderStatus::bstCanceled);
  Report(third, "C3", TOrderStatus::bstCanceled);
  EXPECT_TRUE(SentOrders().empty());
  Report(second, "C2", TOrderStatus::bstCanceled);
  const auto orders = SentOrders();
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(orders[0].Side, TOrderSide::bosSell);
  EXPECT_EQ(orders[0].nQtd, 300);
  EXPECT_EQ(orders[0].strSenha, m_strDigest);
  // The wait ends as soon as the zero is sent, so a later report of the asset finds nothing
  // pending and cannot send a second one.
  EXPECT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
}

// The zero waits with the password that the server has just refused: it must not go out with it later.
TEST_F(PositionActionsTest, ARefusedPasswordDropsTheZeroThatWaitsForItsCancels) {
  HoldPosition(TOrderSide::bosBuy, 300);
  TRoteamentoOrder& open = OpenOrder("C1");
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(Zero(), zero, false));
  ASSERT_EQ(SentCancels().size(), 1U);
  ASSERT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);

  // The refusal clears the waiting zero at once. The cancel already sent is not taken back, and
  // when its answer arrives there is nothing left for it to release.
  m_Manager->RoutingPassword().AuthPassword(m_Broker, TAuthResult::arPasswordInvalid);
  EXPECT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
  Report(open, "C1", TOrderStatus::bstCanceled);
  EXPECT_TRUE(SentOrders().empty());
}

// With no open order there is no answer to wait for, so the zero order is handed back from the
// same call. The short of 2 is closed by a buy of 2.
TEST_F(PositionActionsTest, CancelThenZeroWithNothingToCancelZeroesAtOnce) {
  HoldPosition(TOrderSide::bosSell, 2);
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(Zero(), zero, false));
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(SentCancels().empty());
  const auto orders = SentOrders();
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(orders[0].Side, TOrderSide::bosBuy);
  EXPECT_EQ(orders[0].nQtd, 2);
  // Both flags must be down after the call, since this action sent no cancel and its zero is
  // already out. Left up, they would describe an action that is over.
  EXPECT_FALSE(m_Manager->PositionActions().FromCancelThen());
  EXPECT_FALSE(m_Manager->PositionActions().HasCanceledOrders());
  // Nothing forced a confirmation, so none of its warnings was asked.
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ConfirmeCancelThenZero : Origem=DLL Janela= ConfirmForm=False Confirmed=True "
                     "ZeroSwing=False AuctionConfirm=False ConfirmWallet=False"))
      << m_Log.Text();
}

// Closed orders stand before the open ones in the account's list, so the walk meets every open order first.
TEST_F(PositionActionsTest, CancelThenZeroCancelsOnlyTheSideAsked) {
  // The orders are created as OLD, DONE, SELL and BUY, and DONE is closed at once. The walk goes
  // from the newest back: BUY is cancelled, SELL is passed over for its side, and OLD is still
  // reached although the closed order was created after it.
  HoldPosition(TOrderSide::bosBuy, 100);
  OpenOrder("OLD");
  TRoteamentoOrder& closed = OpenOrder("DONE");
  Report(closed, "DONE", TOrderStatus::bstCanceled);
  OpenOrder("SELL", TOrderSide::bosSell);
  OpenOrder("BUY");
  ZeroOrderRec request = Zero();
  // Without this field both sides are cancelled, as the test with C1, C2 and C3 shows.
  request.bosSide = TOrderSide::bosBuy;
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(request, zero, false));
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 2U);
  EXPECT_EQ(cancels[0].strClOrdID, "BUY");
  EXPECT_EQ(cancels[1].strClOrdID, "OLD");
}

// An order that the server has not confirmed yet cannot be cancelled: the account waits for it, and so does the zero.
TEST_F(PositionActionsTest, CancelThenZeroHandsAnUnconfirmedOrderToTheAccountAndLeavesTheZeroPending) {
  // Of the two open orders C1 can be cancelled now and the other has no confirmation yet. The log
  // therefore counts 1 order to cancel, 1 cancel sent and 1 pending, and the zero must wait for
  // both.
  HoldPosition(TOrderSide::bosBuy, 300);
  OpenOrder("C1");
  const TRoteamentoOrder& waiting = UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy);
  ASSERT_EQ(waiting.Status(), TOrderStatus::bstClientCreated);

  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(Zero(), zero, false));
  EXPECT_EQ(zero, nullptr);
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 1U);
  EXPECT_EQ(cancels[0].strClOrdID, "C1");
  EXPECT_TRUE(SentOrders().empty());
  EXPECT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.AddPendingCancelOrders : AccountID=A1 SubAccountID= "))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(fmt::format("VelmarID= {} QtdPeding=1", waiting.VelmarID())));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.CancelThenZeroPositionByOrder : OrderToCancel=1 SentCancels=1 "
                     "PendingCancels=1 PendingType=ZeroPosition"));
  // The flag is up because the cancel of C1 really went out; in the next test, where nothing is
  // sent, it stays down.
  EXPECT_TRUE(m_Manager->PositionActions().HasCanceledOrders());
}

// Only the orders in a transitional state: nothing is cancelled now, the zero waits all the same and no count is
// logged.
TEST_F(PositionActionsTest, CancelThenZeroWithOnlyUnconfirmedOrdersSendsNothingYet) {
  // The call still answers true, although the hub received nothing: the account has taken over the
  // order, and the zero is recorded as pending.
  HoldPosition(TOrderSide::bosBuy, 300);
  UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy);

  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(Zero(), zero, false));
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_FALSE(m_Log.Contains("OrderToCancel="));
  EXPECT_FALSE(m_Manager->PositionActions().HasCanceledOrders());
}

// An order that waited to be confirmed gets its cancel once it is; when that cancel cannot go, the order stays live and
// the zero that waited for it waits no more: no later report of the asset sends it.
TEST_F(PositionActionsTest, AWaitingCancelThatCannotGoLeavesNoZeroWaiting) {
  // The connection is lost between the request and the confirmation. The report of New then
  // triggers the delayed cancel, the broker refuses it, and the waiting zero must be dropped with
  // it.
  HoldPosition(TOrderSide::bosBuy, 300);
  TRoteamentoOrder& waiting = UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy);
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(Zero(), zero, false));
  ASSERT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);

  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);
  Report(waiting, "W1", TOrderStatus::bstNew);
  EXPECT_TRUE(SentCancels().empty());
  EXPECT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
  // Nor is the zero tried while the order is live: a zero refused for the connection leaves only its routing line.
  EXPECT_FALSE(m_Log.Contains("TRoteamentoManager.ZeroPosition : ")) << m_Log.Text();

  // The connection is restored before the fill is reported. Otherwise the empty feed could be due
  // to the lost connection and would not prove that the zero is gone.
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  Report(waiting, "W1", TOrderStatus::bstFilled);
  EXPECT_TRUE(SentOrders().empty());
}

// The zero waits for the answer to the cancel of C1 and for W1 to be confirmed. When W1's cancel goes, the two answers
// send the zero; when it cannot go, W1 stays live and the zero ends there, so that C1's answer sends none.
TEST_F(PositionActionsTest, AWaitingCancelThatCannotGoEndsTheZeroThatAnotherCancelStillAwaits) {
  HoldPosition(TOrderSide::bosBuy, 300);
  // Both outcomes run on one fixture. The refused cancel comes first, so the check that no zero
  // was logged sees nothing from the other run. Each run ends with both its orders closed, so the
  // next one does not find them open.
  for (const bool bCancelGoes : {false, true}) {
    SCOPED_TRACE(bCancelGoes ? "the cancel goes" : "the cancel cannot go");
    // The tick keeps the client order ids apart between the runs. The first run gives C11 and W12;
    // its four reports move the tick from 1 to 5, so the second gives C15 and W16.
    TRoteamentoOrder& open = OpenOrder("C1" + std::to_string(m_nTick));
    TRoteamentoOrder& waiting = UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy);
    TRoteamentoOrder* zero = nullptr;
    ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(Zero(), zero, false));
    ASSERT_EQ(SentCancels().size(), 1U);
    ASSERT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);

    if (!bCancelGoes) m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);
    // Kept in a variable because every report moves the tick: the later reports of this order must
    // repeat the id it was confirmed with.
    const std::string waitingID = "W1" + std::to_string(m_nTick);
    Report(waiting, waitingID, TOrderStatus::bstNew);
    EXPECT_EQ(SentCancels().size(), bCancelGoes ? 1U : 0U);
    EXPECT_EQ(PositionAsset().ZeroRequest().PendingType(),
              bCancelGoes ? TPendingOrderType::potZeroPosition : TPendingOrderType::potUnknown);
    // Reconnected before the answer to the first cancel arrives, so that a zero still waiting
    // could be sent and would be noticed.
    m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);

    // In both runs this answer alone sends nothing: either the second cancel is still unanswered
    // or the zero has already been dropped.
    Report(open, open.ClOrdID(), TOrderStatus::bstCanceled);
    EXPECT_TRUE(SentOrders().empty());
    if (bCancelGoes) {
      Report(waiting, waitingID, TOrderStatus::bstCanceled);
      const auto orders = SentOrders();
      ASSERT_EQ(orders.size(), 1U);
      EXPECT_EQ(orders[0].Side, TOrderSide::bosSell);
      EXPECT_EQ(orders[0].nQtd, 300);
      PositionAsset().ZeroRequest().ClearPendingZeroOrder();
    } else {
      // Nor does W1's fill, nor any later report of the asset.
      Report(waiting, waitingID, TOrderStatus::bstFilled);
      EXPECT_TRUE(SentOrders().empty());
      EXPECT_FALSE(m_Log.Contains("TRoteamentoManager.ZeroPosition : ")) << m_Log.Text();
    }
  }
}

TEST_F(PositionActionsTest, RefusedCancelThenZeroesSayWhy) {
  // The position must be held first. Without one the request is refused for the missing position,
  // before the password is looked at.
  HoldPosition(TOrderSide::bosBuy, 5);
  ZeroOrderRec request = Zero();
  request.strPassword.clear();
  TRoteamentoOrder* zero = nullptr;
  EXPECT_FALSE(m_Manager->PositionActions().CancelThenZeroPosition(request, zero, false));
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
  // Both orders are confirmed and could be cancelled, but the broker has no connection, so every
  // cancel of the walk is refused.
  HoldPosition(TOrderSide::bosBuy, 300);
  TRoteamentoOrder& first = OpenOrder("C1");
  OpenOrder("C2");
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);

  // The pointer starts out set to a real order, so that the test can see the refused action clear
  // it. A caller that reuses its variable is not left with an old order.
  TRoteamentoOrder* zero = &first;
  EXPECT_FALSE(m_Manager->PositionActions().CancelThenZeroPosition(Zero(), zero, false));
  EXPECT_EQ(zero, nullptr) << "the caller's pointer is cleared";
  EXPECT_TRUE(SentCancels().empty());
  // The text is logged twice, once for each order: the walk goes on after the first refusal.
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.CancelThenZeroPositionByOrder SendCancel Error Msg=No broker connection"),
            2)
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("OrderToCancel=2 SentCancels=0 PendingCancels=0 PendingType=Unknown")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Ativo=PETR4 HedgeIdD=0 Bolsa=B Origem=DLL ERROR=No broker connection"));
  EXPECT_FALSE(m_Manager->PositionActions().HasCanceledOrders());
  EXPECT_EQ(PositionAsset().ZeroRequest().PendingType(), TPendingOrderType::potUnknown);

  // With the connection back, a zero left waiting could now go out. A partial fill and then the
  // fill are reported, and neither may send one.
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  Report(first, "C1", TOrderStatus::bstPartiallyFilled);
  Report(first, "C1", TOrderStatus::bstFilled);
  EXPECT_TRUE(SentOrders().empty());
}

// A request without a position asks for no password, so none is kept from it.
TEST_F(PositionActionsTest, ACancelThenZeroWithoutAPositionKeepsNoPassword) {
  // The digest differs from the one used elsewhere, so that the final comparison shows whether the
  // refused request's password was stored as the routing password.
  ZeroOrderRec request = Zero();
  request.strPassword = GetMD5Text("other");
  TRoteamentoOrder* zero = nullptr;
  EXPECT_FALSE(m_Manager->PositionActions().CancelThenZeroPosition(request, zero, false));
  EXPECT_TRUE(m_Log.Contains("ERROR=There is no position for this asset")) << m_Log.Text();
  EXPECT_NE(m_Manager->RoutingPassword().Password(), request.strPassword);
}

// A long bitcoin position with open orders: a BTC/USDT buy, a BTC/BRL buy and an ETH/BTC buy, which spends bitcoins.
class CriptoCancelThenZeroTest : public PositionActionsTest {
 protected:
  // The members are initialised before this body runs, so the three pairs exist and their orders
  // are confirmed before the prices and the position are set. The general confirmation is switched
  // off here; the requests of these tests ask for it themselves.
  CriptoCancelThenZeroTest() {
    m_Settings.Confirmations().SetConfirmCancelThenZero(false);
    for (TAsset* asset : {&m_Coin, &m_Ether, &m_Real}) TTestLoader::SetPrice(*asset, 9.50);
    HoldPositionIn(m_Coin, TOrderSide::bosBuy, 5);
  }

  // Forces the confirmation for this request although the setting is off. The confirmation step is
  // what collects the orders of the other pairs, so without it the tests would not reach that
  // path.
  ZeroOrderRec ConfirmedZero() const {
    ZeroOrderRec request = Zero();
    request.AssetID = m_Coin.AssetID();
    request.bForceUserConfirm = true;
    return request;
  }

  // Gives the ids in the order in which the cancels were sent and takes them out of the feed, so a
  // second call does not repeat them.
  std::vector<std::string> CancelledIDs() {
    std::vector<std::string> ids;
    for (const auto& cancel : SentCancels()) ids.push_back(cancel.strClOrdID);
    return ids;
  }

  // The pairs must be declared before the orders that use them. The orders are opened as BTCUSDT,
  // BTCBRL and ETHBTC, and the expected cancels list them from the newest back.
  TAsset& m_Coin = m_Market.Add(TTestLoader::PairInfo("BTC/USDT", '$'));
  TAsset& m_Ether = m_Market.Add(TTestLoader::PairInfo("ETH/BTC", '$'));
  TAsset& m_Real = m_Market.Add(TTestLoader::PairInfo("BTC/BRL", '$'));
  TRoteamentoOrder& m_Held = OpenOrderIn(m_Coin, "BTCUSDT", TOrderSide::bosBuy);
  TRoteamentoOrder& m_Buying = OpenOrderIn(m_Real, "BTCBRL", TOrderSide::bosBuy);
  TRoteamentoOrder& m_Spending = OpenOrderIn(m_Ether, "ETHBTC", TOrderSide::bosBuy);
};

// The confirmation lists the orders of every pair that holds the coin; the BTC/BRL buy frees none and stays.
TEST_F(CriptoCancelThenZeroTest, AConfirmedZeroCancelsTheOrdersThatHoldTheCoinAndWaitsForAll) {
  // The premise of the test: orders of other pairs matter only because the coin is a spot crypto
  // asset.
  ASSERT_TRUE(m_Coin.IsCriptoSpot());
  // With this question off, the listed orders are cancelled without a form, and the action can run
  // to its end.
  m_Settings.Confirmations().SetConfirmCancelCriptoOrders(false);
  TRoteamentoOrder* zero = nullptr;
  ASSERT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(ConfirmedZero(), zero, true));
  EXPECT_EQ(CancelledIDs(), (std::vector<std::string>{"ETHBTC", "BTCUSDT"}));
  // The answer for the zeroed pair itself is not enough. The ETH/BTC order still holds bitcoins,
  // so the sale of 5 waits until that cancel is answered too.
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
  m_Settings.Confirmations().SetConfirmCancelCriptoOrders(true);
  TRoteamentoOrder* zero = nullptr;
  EXPECT_FALSE(m_Manager->PositionActions().CancelThenZeroPosition(ConfirmedZero(), zero, true));
  EXPECT_TRUE(CancelledIDs().empty());
  EXPECT_TRUE(SentOrders().empty());
  EXPECT_TRUE(m_Log.Contains("ERROR=Trade canceled by user"));
}

TEST_F(PositionActionsTest, CancelThenZeroWithoutAPositionSaysSo) {
  TRoteamentoOrder* zero = nullptr;
  ZeroOrderRec request = Zero();
  // The request also names a wallet, but the answer is the missing position and not the state of
  // the wallet service.
  request.AccDesc.nWalletID = 7;
  EXPECT_FALSE(m_Manager->PositionActions().CancelThenZeroPosition(request, zero, false));
  EXPECT_TRUE(m_Log.Contains("ERROR=There is no position for this asset"));
}

// Cancelling everything meets the same rule as a cancel then zero: C1 is cancelled now, and the
// unconfirmed order is put on the account's waiting list. No position is held, so no zero is
// involved.
TEST_F(PositionActionsTest, CancelAllLeavesAnUnconfirmedOrderWaitingAndCancelsTheConfirmedOnes) {
  OpenOrder("C1");
  TRoteamentoOrder* unconfirmed = &UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy, 9.40);
  EXPECT_TRUE(m_Manager->CancelAllOrders(TAccountDescription(10, "A1"), m_strDigest, nullptr, TOrderOrigin{99}));
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 1U);
  EXPECT_EQ(cancels[0].strClOrdID, "C1");
  ASSERT_NE(Account().CancelThenZero().WaitingToCancelOrders(), nullptr);
  EXPECT_EQ(*Account().CancelThenZero().WaitingToCancelOrders(), std::vector<TRoteamentoOrder*>{unconfirmed});

  // The confirmation gives the order a client order id, and the cancel follows from the report
  // itself. It carries the password given with the original request, and the order leaves the
  // waiting list.
  Report(*unconfirmed, "C2", TOrderStatus::bstNew);
  const auto late = SentCancels();
  ASSERT_EQ(late.size(), 1U);
  EXPECT_EQ(late[0].strClOrdID, "C2");
  EXPECT_EQ(late[0].strSenha, m_strDigest);
  EXPECT_FALSE(Account().CancelThenZero().HasWaitingToCancelOrders());
}

TEST_F(PositionActionsTest, CancelOrdersWithNothingOpenSaysSo) {
  // Neither an order nor a position exists here. The walk finds nothing to cancel, and that counts
  // as a failure with its own text, not as a success without effect.
  EXPECT_FALSE(m_Manager->CancelOrders(TAccountDescription(10, "A1"), m_strDigest, m_Stock.AssetID(), 0,
                                       TOrderOrigin{99}, nullptr, TOrderSide::bosUnknown, true));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.CancelOrders : Corretora=Broker10 BrokerID=10 Conta=A1 Ativo=PETR4 "
                     "Bolsa=B Origem="));
  EXPECT_TRUE(m_Log.Contains("ERROR=There are no open orders"));
}

// A reverse, a cancel of an asset's orders and a cancel of all orders each name their own failure when there is no
// broker, and the password's or the broker's refusal otherwise; none of them sends anything.
TEST_F(PositionActionsTest, RefusedReversesAndCancelsSayWhy) {
  HoldPosition(TOrderSide::bosBuy, 5);
  // The two expected texts differ in the case without a broker, where each action names its own
  // failure. For the password and the account the reason is the same, so both columns hold the
  // same text.
  struct TCase {
    const char* strName;
    std::int32_t nBrokerID;
    std::string strAccountID;
    std::string strPassword;
    const char* strReverse;  // the end of each log line
    const char* strCancel;
  };
  const TCase cases[] = {
      {"no broker", 99, "A1", m_strDigest, "Origem=DLL ERROR=Unable to Invert position",
       "Origem=DLL ERROR=Unable to send order cancel"},
      {"no password", 10, "A1", "", "Origem=DLL ERROR=Password must not be empty",
       "Origem=DLL ERROR=Password must not be empty"},
      {"no account", 10, "B9", m_strDigest, "Origem=DLL ERROR=Can not find account",
       "Origem=DLL ERROR=Can not find account"},
  };
  for (const TCase& entry : cases) {
    const TAccountDescription AccDesc(entry.nBrokerID, entry.strAccountID);
    // Starts as null for each case and must still be null after the refusal, so no order of a
    // refused reverse reaches the caller.
    TRoteamentoOrder* order = nullptr;
    ReverseOrderRec reverse = Reverse(AccDesc);
    reverse.strSenha = entry.strPassword;
    EXPECT_FALSE(m_Manager->PositionActions().ReversePosition(reverse, order)) << entry.strName;
    EXPECT_EQ(order, nullptr) << entry.strName;
    EXPECT_TRUE(m_Log.Contains(
        fmt::format("TRoteamentoManager.ReversePosition : Corretora={} BrokerID={} Conta={} "
                    "Ativo=PETR4 Bolsa=B {}",
                    entry.nBrokerID == 10 ? "Broker10" : "", entry.nBrokerID, entry.strAccountID, entry.strReverse)))
        << entry.strName << m_Log.Text();
    EXPECT_FALSE(m_Manager->CancelOrders(AccDesc, entry.strPassword, m_Stock.AssetID(), 0, TOrderOrigin{99}, nullptr,
                                         TOrderSide::bosUnknown, true))
        << entry.strName;
    EXPECT_TRUE(m_Log.Contains(
        fmt::format("TRoteamentoManager.CancelOrders : Corretora={} BrokerID={} Conta={} "
                    "Ativo=PETR4 Bolsa=B {}",
                    entry.nBrokerID == 10 ? "Broker10" : "", entry.nBrokerID, entry.strAccountID, entry.strCancel)))
        << entry.strName;
    EXPECT_FALSE(m_Manager->CancelAllOrders(AccDesc, entry.strPassword, nullptr, TOrderOrigin{99})) << entry.strName;
    EXPECT_TRUE(m_Log.Contains(fmt::format("TRoteamentoManager.CancelAllOrders : Corretora={} BrokerID={} Conta={} {}",
                                           entry.nBrokerID == 10 ? "Broker10" : "", entry.nBrokerID, entry.strAccountID,
                                           entry.strCancel)))
        << entry.strName;
    // Checked inside the loop, after all three actions, so that a request sent by mistake is
    // reported with the name of its case.
    EXPECT_TRUE(m_Feed.Take().empty()) << entry.strName;
  }
}

// Every action but the bracket on a position lets the next login failure be shown, whatever comes of it.
TEST_F(PositionActionsTest, EveryActionButTheBracketLetsTheLoginMessageShow) {
  // Broker 99 does not exist and no position is held, so these actions are refused. The flag must
  // go up all the same, which means that it is set before the checks that refuse.
  const TAccountDescription AccDesc(99, "A1");
  TRoteamentoOrder* order = nullptr;
  const std::pair<const char*, std::function<void()>> actions[] = {
      {"zero", [&] { m_Manager->ZeroPosition(Zero(), order); }},
      {"reverse", [&] { m_Manager->PositionActions().ReversePosition(Reverse(AccDesc), order); }},
      {"cancel orders",
       [&] {
         m_Manager->CancelOrders(AccDesc, m_strDigest, m_Stock.AssetID(), 0, TOrderOrigin{99}, nullptr,
                                 TOrderSide::bosUnknown, true);
       }},
      {"cancel all", [&] { m_Manager->CancelAllOrders(AccDesc, m_strDigest, nullptr, TOrderOrigin{99}); }},
      {"cancel then zero", [&] { m_Manager->PositionActions().CancelThenZeroPosition(Zero(), order, false); }},
  };
  for (const auto& [name, action] : actions) {
    // Lowered again before each action, so that each one has to raise it by itself and cannot
    // profit from the one before.
    m_Settings.Session().SetShowLoginMessage(false);
    action();
    EXPECT_TRUE(m_Settings.Session().ShowLoginMessage()) << name;
  }
  // The bracket names the same missing broker, so the only difference from the actions above is
  // the kind of action: the flag stays down.
  m_Settings.Session().SetShowLoginMessage(false);
  OCOToPositionRec bracket;
  bracket.AccDesc = AccDesc;
  bracket.AssetID = m_Stock.AssetID();
  m_Manager->PositionActions().AddOCOToPosition(bracket, false);
  EXPECT_FALSE(m_Settings.Session().ShowLoginMessage());
}

// An OCO bracket goes on an open position of the account, and only while the asset is in session.
class BracketOnPositionTest : public PositionActionsTest {
 protected:
  // Meets what a bracket needs apart from the session: a broker that supports OCO, the strategy
  // service connected and an open position, here a short of 300. Refusal tests take one of these
  // away.
  BracketOnPositionTest() {
    BrokerDesc withBrackets = Definition(10);
    withBrackets.bHasOCOSupport = true;
    m_Broker.UpdateBrokerDefinition(withBrackets);
    m_Broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
    HoldPosition(TOrderSide::bosSell, 300);
  }

  // Loads the schedule that puts the exchange of these stocks in session. The constructor does not
  // do it, so a test that expects a bracket to go out has to call this first.
  static void OpenTheMarket() {
    g_DataLoader.load()->ReloadAfterFile('B', "header\n01/01/2000,31,07:00,17:00,0,17:30,30,0,B,*", 0);
  }

  // A complete request with one profit leg for the whole quantity. It carries its definition
  // itself, and it states neither quantity nor side: those have to come from the position.
  OCOToPositionRec Bracket() const {
    OCOToPositionRec request;
    request.AccDesc = TAccountDescription(10, "A1");
    request.AssetID = m_Stock.AssetID();
    request.strPassword = m_strDigest;
    request.ostOrderSource = TOrderOrigin{99};
    StrategyDefinitionRec definition;
    definition.strName = "Bracket";
    definition.lstProfitRules.push_back({.dQtdRatio = 1, .dPriceDelta = 0.5});
    request.ClientDefinition = definition;
    return request;
  }

  // The message carries the record together with a validity; the validity is dropped here, and the
  // record is moved out of the pair.
  std::vector<StrategyPositionRec> SentBrackets() {
    std::vector<StrategyPositionRec> records;
    for (auto& [record, validity] : m_Feed.TakeAll<StrategyPositionRec, TOrderValidity>(WM_OCO_STRATEGY_POSITION))
      records.push_back(std::move(record));
    return records;
  }
};

TEST_F(BracketOnPositionTest, ABracketGoesOutForTheOpenPositionWhileTheAssetIsInSession) {
  OpenTheMarket();
  OCOToPositionRec request = Bracket();
  ASSERT_TRUE(m_Manager->PositionActions().AddOCOToPosition(request, true)) << m_Log.Text();
  const auto sent = SentBrackets();
  ASSERT_EQ(sent.size(), 1U);
  // The message id is drawn by the action and written back into the caller's request, so that the
  // caller can match the server's answer to it.
  EXPECT_EQ(sent[0].nMessageID, request.nMessageID);
  EXPECT_NE(request.nMessageID, 0);
  EXPECT_EQ(sent[0].nBrokerID, 10);
  EXPECT_EQ(sent[0].strAccountID, "A1");
  EXPECT_EQ(sent[0].strPassword, m_strDigest);
  // Quantity and side come from the position held by the fixture, and the event id of 1 below is
  // the one its report carried. The server can tell by it which state of the position the bracket
  // was built on.
  EXPECT_EQ(sent[0].nCurrPos, 300);
  EXPECT_EQ(sent[0].bosCurrPosSide, TOrderSide::bosSell);
  EXPECT_EQ(sent[0].nEventID, 1);
  EXPECT_FALSE(sent[0].bAdjustAlowed);
  EXPECT_EQ(sent[0].Strategy.strName, "Bracket");
  EXPECT_EQ(sent[0].Strategy.nStrategyID, -1);

  // From the origin that adjusts brackets, the server may fit the quantities to the position.
  request = Bracket();
  request.ostOrderSource = TOrderOrigin{28};
  ASSERT_TRUE(m_Manager->PositionActions().AddOCOToPosition(request, true));
  const auto adjusted = SentBrackets();
  ASSERT_EQ(adjusted.size(), 1U);
  EXPECT_TRUE(adjusted[0].bAdjustAlowed);
  EXPECT_EQ(adjusted[0].ostOrigin, TOrderOrigin{28});

  // After the market's close nothing goes, though the message id was drawn.
  m_Clock.Advance(std::chrono::hours(9));
  // A fresh request is needed here: the id examined afterwards must have been drawn by the refused
  // call and not left over from the one before.
  request = Bracket();
  EXPECT_FALSE(m_Manager->PositionActions().AddOCOToPosition(request, true));
  EXPECT_NE(request.nMessageID, 0);
  EXPECT_TRUE(m_Log.Contains("Source=DLL Error=\"Asset out of session\"")) << m_Log.Text();
  EXPECT_TRUE(SentBrackets().empty());
}

// The server reports some positions under a hedge id other than 0, and the asset that holds them is kept under hedge
// id 0: the bracket finds the position there and goes out under the hedge id that it was asked for.
TEST_F(BracketOnPositionTest, ABracketGoesOutForAPositionOfAnotherHedge) {
  OpenTheMarket();
  const TAsset& vale = m_Market.AddStock("VALE3");
  // The position is reported under hedge 7 while the request also asks for 7. A lookup under 7
  // alone would miss it, because the asset is kept under hedge 0.
  HoldPositionIn(vale, TOrderSide::bosBuy, 200, 7);
  OCOToPositionRec request = Bracket();
  request.AssetID = vale.AssetID();
  request.nHedgeID = 7;
  ASSERT_TRUE(m_Manager->PositionActions().AddOCOToPosition(request, false)) << m_Log.Text();
  const auto sent = SentBrackets();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].AssetID, vale.AssetID());
  EXPECT_EQ(sent[0].nHedgeID, 7);
  EXPECT_EQ(sent[0].nCurrPos, 200);
  EXPECT_EQ(sent[0].bosCurrPosSide, TOrderSide::bosBuy);
}

TEST_F(BracketOnPositionTest, RefusedBracketsSayWhyAndSendNothing) {
  OpenTheMarket();
  struct TCase {
    const char* strName;
    std::function<void(OCOToPositionRec&)> change;
    const char* strError;
  };
  // A missing definition and an unknown stored one are refused with an empty text. The search
  // pattern includes both quotation marks, so an empty error is matched as such and not as the
  // start of a longer one.
  const TCase cases[] = {
      {"no broker", [](OCOToPositionRec& r) { r.AccDesc.nCorretoraID = 99; }, "Unable to insert OCO Bracket"},
      {"no account", [](OCOToPositionRec& r) { r.AccDesc.strAccountID = "B9"; }, "Unable to insert OCO Bracket"},
      {"no position", [&](OCOToPositionRec& r) { r.AssetID = m_Market.AddStock("VALE3").AssetID(); },
       "There are no open positions"},
      {"no password", [](OCOToPositionRec& r) { r.strPassword.clear(); }, "Password must not be empty"},
      {"no definition", [](OCOToPositionRec& r) { r.ClientDefinition.reset(); }, ""},
      {"an unknown stored definition",
       [](OCOToPositionRec& r) {
         // The definition carried by the request is removed first, so that the name of a stored
         // one is what gets looked up and is not found.
         r.ClientDefinition.reset();
         r.strEntyExitStrategy = "Nowhere";
       },
       ""},
      {"a leg that cannot be carried",
       [](OCOToPositionRec& r) { r.ClientDefinition->lstProfitRules[0].dPriceDelta = NAN; }, "Invalid price"},
  };
  for (const TCase& entry : cases) {
    OCOToPositionRec request = Bracket();
    entry.change(request);
    EXPECT_FALSE(m_Manager->PositionActions().AddOCOToPosition(request, false)) << entry.strName;
    EXPECT_TRUE(m_Log.Contains(fmt::format("Source=DLL Error=\"{}\"", entry.strError))) << entry.strName;
    EXPECT_TRUE(SentBrackets().empty()) << entry.strName;
  }

  // The broker's own refusal: the strategy service is down.
  m_Broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnecting);
  // The request is valid and the position is still there, so the state of the strategy service is
  // the only thing left to refuse it.
  OCOToPositionRec request = Bracket();
  EXPECT_FALSE(m_Manager->PositionActions().AddOCOToPosition(request, false));
  EXPECT_TRUE(m_Log.Contains("Source=DLL Error=\"Broker add Oco\"")) << m_Log.Text();
  EXPECT_TRUE(SentBrackets().empty());
}

// The broker's own position actions, by action and by order, as the routing manager calls them.
class BrokerPositionActionsTest : public PositionActionsTest {
 protected:
  // What the hub received, taken out of the feed. The broker has a list of the same name, which
  // holds the actions still waiting for an answer; the tests use both to compare what was sent
  // with what is being waited for.
  std::vector<KrovanActionRec> SentActions() { return m_Feed.TakeAll<KrovanActionRec>(WM_KROVAN_ACTION); }

  // Asks the broker directly, without the manager, for a zero of the stock. Quantity, position
  // type, account and hedge can vary, because the closing type and the test for repeated actions
  // depend on them.
  bool ZeroByAction(std::int64_t nParcQtd, TPositionType type, std::string& message,
                    const TAccountDescription& AccDesc = TAccountDescription(10, "A1"), std::int32_t nHedgeID = 0) {
    return m_Broker.PositionActions().ZeroPositionByAction({.AccDesc = AccDesc,
                                                            .nHedgeID = nHedgeID,
                                                            .AssetID = m_Stock.AssetID(),
                                                            .strPassword = m_strDigest,
                                                            .ostOrderSource = TOrderOrigin{99},
                                                            .Strategy = TBrokerStrategyType::stDayTrade,
                                                            .nParcQtd = nParcQtd,
                                                            .dPrice = -1,
                                                            .btfValidity = TOrderValidity::btfDay,
                                                            .ptPositionType = type},
                                                           message);
  }

  // A cancel then zero of the whole position of the asset, as the host asks for it.
  ZeroOrderRec CancelThenZeroOf(const TAsset& asset) const {
    // Builds the request without a bracket; the test of legs that cannot be carried adds one to
    // it.
    return {.AccDesc = TAccountDescription(10, "A1"),
            .AssetID = asset.AssetID(),
            .strPassword = m_strDigest,
            .ostOrderSource = TOrderOrigin{99},
            .Strategy = TBrokerStrategyType::stNormal,
            .nParcQtd = -1,
            .ptPositionType = TPositionType::ptUndefined};
  }

  // Names an operator and no particular side. The operator shows a difference between the two ways
  // to cancel: it is sent with the action but not with the cancels of single orders.
  CancelOrdersRec CancelsOf(const TAsset& asset) const {
    CancelOrdersRec request;
    request.AccDesc = TAccountDescription(10, "A1");
    request.strOperatorID = "OP";
    request.nHedgeID = 0;
    request.AssetID = asset.AssetID();
    request.strPassword = m_strDigest;
    request.ostOrderSource = TOrderOrigin{99};
    request.bosSide = TOrderSide::bosUnknown;
    return request;
  }
};

// The closing type follows the quantity and the position type, the configured one (consolidated) standing for
// ptUndefined; once the server answers an action, the next one goes at once.
TEST_F(BrokerPositionActionsTest, AZeroByActionSaysHowItClosesAndGoesAgainOnceAnswered) {
  HoldPosition(TOrderSide::bosBuy, 5);
  struct TCase {
    std::int64_t nParcQtd;
    TPositionType Type;
    TOrderClosingType Closing;
  };
  using enum TOrderClosingType;
  // The value -1 stands for the whole position: full closing when consolidated, intraday closing
  // when intraday. A positive quantity closes partially. 0 and -3 are neither, so they are marked
  // as not closing, yet they are still sent.
  const TCase cases[] = {
      {0, TPositionType::ptUndefined, octNotClosing},          {5, TPositionType::ptIntraday, octPartialClosing},
      {5, TPositionType::ptUndefined, octSwingPartialClosing}, {-1, TPositionType::ptUndefined, octFullClosing},
      {-1, TPositionType::ptIntraday, octIntradayClosing},     {-3, TPositionType::ptIntraday, octNotClosing},
  };
  for (const TCase& entry : cases) {
    // The old text shows that a successful action clears the message and does not merely leave it
    // alone.
    std::string message = "old";
    ASSERT_TRUE(ZeroByAction(entry.nParcQtd, entry.Type, message, TAccountDescription(10, "A1"), 2))
        << entry.nParcQtd << " " << message;
    EXPECT_EQ(message, "");
    const auto sent = SentActions();
    ASSERT_EQ(sent.size(), 1U) << entry.nParcQtd;
    EXPECT_EQ(sent[0].artAction, TActionRequestType::artZeroPosition);
    EXPECT_EQ(sent[0].octClosingType, entry.Closing) << entry.nParcQtd;
    // The quantity goes out as it was asked for, even as -1 or 0; an action does not replace it
    // with the open quantity of 5.
    EXPECT_EQ(sent[0].nQtd, entry.nParcQtd);
    EXPECT_EQ(sent[0].AccDesc.nBrokerID, 10);
    EXPECT_EQ(sent[0].AccDesc.strAccountID, "A1");
    EXPECT_EQ(sent[0].AccDesc.nHedge, 2);
    EXPECT_EQ(sent[0].aemMode, TActionExecutionMode::aemAutoDecision);
    EXPECT_EQ(sent[0].bstDayTrade, TBrokerStrategyType::stDayTrade);
    EXPECT_EQ(sent[0].strSenha, m_strDigest);
    EXPECT_FALSE(sent[0].pStrategy.has_value());
    // The entry stays until the server's result removes it. Without the removal below, the next
    // case would meet the same account, asset and hedge and be refused as already sent.
    ASSERT_EQ(m_Broker.PositionActions().SentActions().size(), 1U);
    EXPECT_EQ(m_Broker.PositionActions().SentActions()[0].nMessageID, sent[0].nMessageID);
    // The server's result for it.
    m_Broker.PositionActions().RemoveActionMessage(sent[0].nMessageID);
    EXPECT_TRUE(m_Broker.PositionActions().SentActions().empty());
  }
}

// The same action on the same account and asset waits 10 s for its answer; then the old entry is dropped.
TEST_F(BrokerPositionActionsTest, ARepeatedActionWaitsTenSecondsForItsAnswer) {
  // The limit is tested at its edge: at 9,999 ms a repeat is refused, and 1 ms later, at exactly
  // 10,000 ms, it goes.
  HoldPosition(TOrderSide::bosBuy, 5);
  std::string message;
  ASSERT_TRUE(ZeroByAction(-1, TPositionType::ptUndefined, message));
  const std::int64_t first = SentActions().at(0).nMessageID;

  m_Clock.Advance(std::chrono::milliseconds(9'999));
  EXPECT_FALSE(ZeroByAction(-1, TPositionType::ptUndefined, message));
  EXPECT_EQ(message, "Already sent, please wait for a response");
  EXPECT_TRUE(SentActions().empty());
  // Another hedge is another target.
  EXPECT_TRUE(ZeroByAction(-1, TPositionType::ptUndefined, message, TAccountDescription(10, "A1"), 1)) << message;
  ASSERT_EQ(SentActions().size(), 1U);
  // One entry for hedge 0, sent at the start, and one for hedge 1, sent at 9,999 ms. The refused
  // repeat has added none.
  ASSERT_EQ(m_Broker.PositionActions().SentActions().size(), 2U);

  m_Clock.Advance(std::chrono::milliseconds(1));
  // The refused attempt did not start the wait again, since this one goes 10 s after the first.
  // The old entry for hedge 0 is replaced and the one for hedge 1 is only 1 ms old, so there are
  // still two.
  ASSERT_TRUE(ZeroByAction(-1, TPositionType::ptUndefined, message)) << message;
  const auto sent = SentActions();
  ASSERT_EQ(sent.size(), 1U);
  ASSERT_EQ(m_Broker.PositionActions().SentActions().size(), 2U);
  for (const auto& action : m_Broker.PositionActions().SentActions()) EXPECT_NE(action.nMessageID, first);

  // A late answer to the dropped action finds no entry. It is logged, and the two newer entries
  // must stay as they are.
  m_Broker.PositionActions().RemoveActionMessage(first);
  EXPECT_TRUE(m_Log.Contains("TCorretora.RemoveActionMessage : NOT FOUND TO DELETE"));
  EXPECT_EQ(m_Broker.PositionActions().SentActions().size(), 2U);
}

// A cancel then zero by action needs open orders or a position, and keeps the text of the test that failed.
TEST_F(BrokerPositionActionsTest, ACancelThenZeroByActionNeedsOrdersOrAPosition) {
  // VALE3 gets an open order but no position, and ITUB4 below gets neither, so the two show what
  // is enough for the action and what is not.
  TAsset& vale = m_Market.AddStock("VALE3");
  TTestLoader::SetPrice(vale, 10.00);
  OpenOrderIn(vale, "V1", TOrderSide::bosBuy);
  std::string message;
  ASSERT_TRUE(m_Broker.PositionActions().CancelThenZeroPositionByAction(CancelThenZeroOf(vale), message));
  // The action succeeded although the message is not empty: the text of the failed position test
  // stays in it. Success has to be read from the result and not from an empty message.
  EXPECT_EQ(message, "There is no position for this asset");
  const auto sent = SentActions();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].artAction, TActionRequestType::artCancelThenZero);
  EXPECT_EQ(sent[0].octClosingType, TOrderClosingType::octFullClosing);
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.CancelThenZeroPositionByAction : Corretora=Broker10 BrokerID=10 Conta=A1 "
                     "WalletID=0 MessageID="));
  EXPECT_TRUE(m_Log.Contains("AssetID=VALE3_B_0 Origem=DLL ClosingType="));

  const TAsset& itau = m_Market.AddStock("ITUB4");
  EXPECT_FALSE(m_Broker.PositionActions().CancelThenZeroPositionByAction(CancelThenZeroOf(itau), message));
  EXPECT_EQ(message, "There is no position for this asset");
  EXPECT_FALSE(m_Broker.PositionActions().CancelOrdersByAction(CancelsOf(itau), message));
  EXPECT_EQ(message, "There are no open orders");
  EXPECT_TRUE(SentActions().empty());
  // The two refused actions on ITUB4 have left no entry, so they cannot block a later action
  // there.
  EXPECT_EQ(m_Broker.PositionActions().SentActions().size(), 1U);

  // Cancelling the orders of VALE3 is another action on the same target, which waits for the first one's answer.
  EXPECT_FALSE(m_Broker.PositionActions().CancelOrdersByAction(CancelsOf(vale), message));
  EXPECT_EQ(message, "Already sent, please wait for a response");
  // The answer frees the target, and the same cancel that was just refused can now go.
  m_Broker.PositionActions().RemoveActionMessage(sent[0].nMessageID);
  ASSERT_TRUE(m_Broker.PositionActions().CancelOrdersByAction(CancelsOf(vale), message));
  const auto cancels = SentActions();
  ASSERT_EQ(cancels.size(), 1U);
  EXPECT_EQ(cancels[0].artAction, TActionRequestType::artCancelOrders);
  EXPECT_EQ(cancels[0].octClosingType, TOrderClosingType::octNotClosing);
  EXPECT_EQ(cancels[0].nQtd, -1);
  EXPECT_EQ(cancels[0].strOperatorID, "OP");
  EXPECT_EQ(cancels[0].bstDayTrade, TBrokerStrategyType::stNormal);
}

// A reverse of the whole position asks for twice what is open, and carries its bracket.
TEST_F(BrokerPositionActionsTest, AReverseByActionOfAShortOfThreeAsksForSix) {
  // The short of 3 gives 6: 3 to close it and 3 to open a long. Unlike a zero, which sends its -1
  // unchanged, a reverse works out the quantity before it is sent.
  HoldPosition(TOrderSide::bosSell, 3);
  StrategyDefinitionRec bracket;
  bracket.strName = "Bracket";
  ReverseOrderRec request = Reverse();
  request.ClientDefinition = bracket;
  std::string message;
  ASSERT_TRUE(m_Broker.PositionActions().ReversePositionByAction(request, message)) << message;
  const auto sent = SentActions();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].artAction, TActionRequestType::artInvertPosition);
  EXPECT_EQ(sent[0].nQtd, 6);
  EXPECT_EQ(sent[0].octClosingType, TOrderClosingType::octSwingInverting);
  EXPECT_EQ(sent[0].AccDesc.nHedge, 0);
  ASSERT_TRUE(sent[0].pStrategy.has_value());
  EXPECT_EQ(sent[0].pStrategy->strName, "Bracket");
}

// Every zero, reverse and cancel then zero asks first for the routing connection, then for the wallet service when a
// wallet asks, then for an account id and the account; the cancels ask only for the connection and the account.
TEST_F(BrokerPositionActionsTest, ThePositionActionsRefuseWithoutConnectionOrAccount) {
  // With a position in place, a refusal cannot be due to the lack of one.
  HoldPosition(TOrderSide::bosBuy, 5);
  using TAction = std::function<bool(const TAccountDescription&, std::string&)>;
  const auto ZeroOf = [&](const TAccountDescription& d) {
    ZeroOrderRec request = Zero();
    request.AccDesc = d;
    return request;
  };
  // The functions by order return an order and those by action return a bool. The wrappers turn
  // both into a bool, so that one loop can test the same sequence of refusals on all of them.
  const std::pair<const char*, TAction> positionActions[] = {
      {"zero by order",
       [&](const TAccountDescription& d, std::string& m) {
         return m_Broker.PositionActions().ZeroPositionByOrder(ZeroOf(d), m) != nullptr;
       }},
      {"zero by action", [&](const TAccountDescription& d,
                             std::string& m) { return m_Broker.PositionActions().ZeroPositionByAction(ZeroOf(d), m); }},
      {"reverse by order",
       [&](const TAccountDescription& d, std::string& m) {
         return m_Broker.PositionActions().ReversePositionByOrder(Reverse(d), m) != nullptr;
       }},
      {"reverse by action",
       [&](const TAccountDescription& d, std::string& m) {
         return m_Broker.PositionActions().ReversePositionByAction(Reverse(d), m);
       }},
      {"cancel then zero by action",
       [&](const TAccountDescription& d, std::string& m) {
         return m_Broker.PositionActions().CancelThenZeroPositionByAction(ZeroOf(d), m);
       }},
  };
  // The account exists, so the wallet id is the only thing that can bring in the wallet service.
  TAccountDescription wallet(10, "A1");
  wallet.nWalletID = 7;
  for (const auto& [name, action] : positionActions) {
    // The loop takes away one condition at a time: the connection, then the wallet service, then
    // the account id, then the account. The connection is restored after the first check, or it
    // would hide the later ones.
    std::string message = "old";
    m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);
    EXPECT_FALSE(action(TAccountDescription(10, "A1"), message)) << name;
    EXPECT_EQ(message, "No broker connection") << name;
    m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
    EXPECT_FALSE(action(wallet, message)) << name;
    EXPECT_EQ(message, "No server connection") << name;
    // An empty account id is refused without a text. Setting the message again shows that it was
    // cleared and did not simply keep the previous error.
    message = "old";
    EXPECT_FALSE(action(TAccountDescription(10, ""), message)) << name;
    EXPECT_EQ(message, "") << name;
    EXPECT_FALSE(action(TAccountDescription(10, "B9"), message)) << name;
    EXPECT_EQ(message, "Can not find account") << name;
  }
  // The cancels have no case for an empty account id, and the wallet leads to the lack of open
  // orders: the account was found and its orders were searched.
  const std::pair<const char*, TAction> cancels[] = {
      {"cancel orders by order",
       [&](const TAccountDescription& d, std::string& m) {
         CancelOrdersRec request = CancelsOf(m_Stock);
         request.AccDesc = d;
         return m_Broker.PositionActions().CancelOrdersByOrder(request, m);
       }},
      {"cancel orders by action",
       [&](const TAccountDescription& d, std::string& m) {
         CancelOrdersRec request = CancelsOf(m_Stock);
         request.AccDesc = d;
         return m_Broker.PositionActions().CancelOrdersByAction(request, m);
       }},
      {"cancel all",
       [&](const TAccountDescription& d, std::string& m) {
         return m_Broker.PositionActions().CancelAllOrders(d, m_strDigest, TOrderOrigin{99}, m);
       }},
  };
  for (const auto& [name, action] : cancels) {
    std::string message;
    m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);
    EXPECT_FALSE(action(TAccountDescription(10, "A1"), message)) << name;
    EXPECT_EQ(message, "No broker connection") << name;
    m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
    EXPECT_FALSE(action(wallet, message)) << name;
    EXPECT_EQ(message, "There are no open orders") << name << ": the wallet service is not asked";
    EXPECT_FALSE(action(TAccountDescription(10, "B9"), message)) << name;
    EXPECT_EQ(message, "Can not find account") << name;
  }
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_TRUE(m_Broker.PositionActions().SentActions().empty());
}

// The answer of a cancel walk is the verdict of the last cancel tried, whatever went before it.
TEST_F(BrokerPositionActionsTest, ACancelWalkWhoseLastCancelIsRefusedAnswersFalse) {
  // The oldest order has been acknowledged but has no client order id yet, so its cancel cannot be recorded.
  TRoteamentoOrder& anonymous = UnconfirmedOrderIn(m_Stock, TOrderSide::bosBuy);
  Report(anonymous, "", TOrderStatus::bstPendingNew);
  OpenOrder("C1");
  std::string message;
  // False does not mean that nothing was sent. A caller that tries again on false has to expect
  // that some orders already have their cancel on the way.
  EXPECT_FALSE(m_Broker.PositionActions().CancelOrdersByOrder(CancelsOf(m_Stock), message));
  const auto cancels = SentCancels();
  ASSERT_EQ(cancels.size(), 1U);
  EXPECT_EQ(cancels[0].strClOrdID, "C1");
  EXPECT_EQ(cancels[0].strSenha, m_strDigest);
  // The request named the operator OP, but a cancel of a single order goes out without it.
  EXPECT_EQ(cancels[0].strOperatorID, "");
  EXPECT_EQ(message, "") << "a cancel was sent";
}

// A reverse or a cancel then zero that carries a bracket with a leg that cannot be carried records and sends nothing,
// as a new order with such a bracket does not.
TEST_F(BrokerPositionActionsTest, ABracketWhoseLegsCannotBeCarriedStopsAReverse) {
  HoldPosition(TOrderSide::bosSell, 3);
  StrategyDefinitionRec bracket;
  bracket.strName = "Wild";
  // An infinite stop distance cannot be carried in a request. The bracket has to be checked before
  // the order is recorded, or the account would be left with an order that was never sent.
  bracket.lstLossRules.push_back({.dQtdRatio = 1, .dStopDelta = INFINITY});
  // Counted before the refused reverse and compared afterwards: neither the account nor the hub
  // may show a trace of it.
  const std::int32_t nOrders = Account().OrderQueries().GetOrderCount(false);
  ReverseOrderRec reverse = Reverse();
  reverse.ClientDefinition = bracket;
  TRoteamentoOrder* order = nullptr;
  EXPECT_FALSE(m_Manager->PositionActions().ReversePosition(reverse, order));
  EXPECT_EQ(order, nullptr);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ReversePosition : Corretora=Broker10 BrokerID=10 Conta=A1 "
                     "Ativo=PETR4 Bolsa=B Origem=DLL ERROR=Invalid price"))
      << m_Log.Text();
  EXPECT_EQ(Account().OrderQueries().GetOrderCount(false), nOrders);

  std::string message;
  EXPECT_FALSE(m_Broker.PositionActions().ReversePositionByAction(reverse, message));
  EXPECT_EQ(message, "Invalid price");
  ZeroOrderRec zero = CancelThenZeroOf(m_Stock);
  // The position and the request are otherwise valid, so the leg alone stops the action, and no
  // entry is left waiting for an answer.
  zero.ClientDefinition = bracket;
  EXPECT_FALSE(m_Broker.PositionActions().CancelThenZeroPositionByAction(zero, message));
  EXPECT_EQ(message, "Invalid price");
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_TRUE(m_Broker.PositionActions().SentActions().empty());
}

// A crypto asset speaks of the balance rather than the position.
TEST_F(BrokerPositionActionsTest, ACriptoActionSpeaksOfTheBalance) {
  TNewTickerInfo info = TTestLoader::PairInfo("BTC/USDT", '$');
  // Sets a minimum above the 5 coins held later, so that the second refusal is about the quantity
  // and not about a missing position.
  info.nMinOrderQtd = 10;
  TAsset& coin = m_Market.Add(info);
  TTestLoader::SetPrice(coin, 10.00);
  std::string message;
  // The same request is made twice. Only the position changes in between, so the two messages can
  // be compared directly.
  const auto zero = [&] {
    return m_Broker.PositionActions().ZeroPositionByAction({.AccDesc = TAccountDescription(10, "A1"),
                                                            .AssetID = coin.AssetID(),
                                                            .strPassword = m_strDigest,
                                                            .ostOrderSource = TOrderOrigin{99},
                                                            .Strategy = TBrokerStrategyType::stNormal,
                                                            .nParcQtd = -1,
                                                            .dPrice = -1,
                                                            .btfValidity = TOrderValidity::btfDay,
                                                            .ptPositionType = TPositionType::ptUndefined},
                                                           message);
  };
  EXPECT_FALSE(zero());
  EXPECT_EQ(message,
            "It was not possible to close your positions because you have no open orders in this asset. "
            "Click here to learn more.");
  HoldPositionIn(coin, TOrderSide::bosBuy, 5);
  // The premise of the second refusal: the whole holding is smaller than the smallest order that
  // could be sent for it.
  ASSERT_LT(5, coin.MinRotOrderQtd());
  EXPECT_FALSE(zero());
  EXPECT_EQ(message, "There is not enough balance to close the position");
  EXPECT_TRUE(SentActions().empty());
}

TEST_F(PositionActionsTest, AnAssetReferenceIsKeptOnceAndReplacedWhenItChanges) {
  const TAssetIdentifier a = m_Stock.AssetID();
  const TAssetIdentifier b = m_Market.AddStock("VALE3").AssetID();
  const TAssetIdentifier c = m_Market.AddStock("ITUB4").AssetID();
  // An asset that refers to itself gives one entry and not two. The removal that follows lets the
  // next steps start without it.
  m_Manager->PositionActions().AddAssetReference(a, a);
  ASSERT_NE(m_Manager->PositionActions().AssetReferences(), nullptr);
  EXPECT_EQ(m_Manager->PositionActions().AssetReferences()->size(), 1U);
  m_Manager->PositionActions().RemoveAssetReference(a);
  // Adds two entries: a refers to b, and b refers to itself. The date is copied here, to be
  // compared after the clock has moved.
  m_Manager->PositionActions().AddAssetReference(a, b);
  const TDateTime first = m_Manager->PositionActions().AssetReferences()->at(a.ToString()).dtDate;
  EXPECT_EQ(m_Manager->PositionActions().AssetReferences()->at(b.ToString()).AssetID, b);
  m_Clock.Advance(std::chrono::seconds(5));
  // The same pair again, 5 s later, changes nothing, so the entry keeps its first date and does
  // not look newer than it is.
  m_Manager->PositionActions().AddAssetReference(a, b);
  EXPECT_EQ(m_Manager->PositionActions().AssetReferences()->at(a.ToString()).dtDate, first);
  // A new target replaces the entry of a and gives c its own entry. The entry of b stays, although
  // a no longer refers to it.
  m_Manager->PositionActions().AddAssetReference(a, c);
  EXPECT_EQ(m_Manager->PositionActions().AssetReferences()->at(a.ToString()).AssetID, c);
  EXPECT_EQ(m_Manager->PositionActions().AssetReferences()->at(c.ToString()).AssetID, c);
  EXPECT_EQ(m_Manager->PositionActions().AssetReferences()->at(b.ToString()).AssetID, b);
}

}  // namespace
}  // namespace velmar::test
