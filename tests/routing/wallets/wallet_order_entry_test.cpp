/*
 * Sends order, cancel, change, zero, bracket and reversal requests for wallets of one account, and
 * checks which of them reach the server and what a refused one leaves behind. Requests go in
 * through the routing manager or straight to the account, while server reports are queued at the
 * manager's intake and take effect once messages are pumped. What goes out is read from the feed
 * and, in most tests, the reason for a refusal from the log. Taking from the feed or the log
 * empties it, so tests often do so just before the step they judge. Cancel-then-zero requests
 * leave state on the wallet's asset, which later reports and a controlled clock move along.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>

#include "core/globals.h"
#include "core/registry_keys.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/position_records.h"
#include "platform/message_loop.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/manager/order_entry_fixture.h"
#include "routing/manager/routing_utils.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar::test {
namespace {

// Orders for wallets of account A1 at broker 12.
class WalletOrderEntry : public OrderEntryFixture {
 protected:
  // The server's report of a new limit buy of 100 at 10 for account A1's wallet, as the day's first.
  KrovanOrderRec NewBuyReport(std::int64_t nWalletID, std::string strClOrdID) const {
    KrovanOrderRec report;
    report.nBrokerID = 12;
    report.strAccountID = "A1";
    report.nWalletID = nWalletID;
    report.AssetID = m_Stock->AssetID();
    report.strClOrdID = std::move(strClOrdID);
    report.Side = TOrderSide::bosBuy;
    report.TipoOrdem = TOrderType::botLimit;
    report.Validade = TOrderValidity::btfDay;
    report.Status = TOrderStatus::bstNew;
    // A new order has its whole quantity still open. A report with a later status has to lower the
    // remaining quantity too, as the fill helper does.
    report.nQtd = report.nLeavesQtd = 100;
    report.dPrice = 10;
    report.dtCreationDate = report.dtLastUpdate = Now();
    report.nTaskID = -1;
    return report;
  }
  // Orders default to PETR4, while VALE3 is there because it is the one asset on the wallets'
  // allowed list. The price set for PETR4 equals the limit price of the test orders.
  WalletOrderEntry() {
    Broker(12);
    m_Stock = &m_Market.AddStock("PETR4");
    m_Market.AddStock("VALE3");
    TTestLoader::SetPrice(*m_Stock, 10);
  }

  // The server's definition of a wallet of account A1.
  static TNewWallet WalletRecord(std::int64_t nWalletID, TWalletType Type, std::int64_t nInstanceID = -1) {
    TNewWallet record;
    record.nWalletID = nWalletID;
    record.strWalletName = "W" + std::to_string(nWalletID);
    record.wtWallet = Type;
    record.nUserID = 10;
    record.nBrokerID = 12;
    record.strAccountID = "A1";
    record.nInstanceID = nInstanceID;
    // Allows VALE3 alone, so the default PETR4 order is off the list of a wallet made here.
    record.dctAssets = TAssetClassLists{{TAssetClassType::actSpot, {{'B', "VALE3", TAssetClassType::actSpot}}}};
    return record;
  }
  TWalletPosition* AddWallet(std::int64_t nWalletID, TWalletType Type, std::int64_t nInstanceID = -1) {
    TNewWallet record = WalletRecord(nWalletID, Type, nInstanceID);
    // Goes straight to the wallet manager and not through the intake queue, so the wallet is known
    // on return without pumping messages.
    return m_Manager->GetWalletManager()->CreateNewWallet(record, true);
  }

  SendOrderRec Buy(std::int64_t nWalletID, const std::string& strTicker = "PETR4") const {
    SendOrderRec request;
    // The wallet id is part of the account description. The same account without it, as some tests
    // use for cancels, names no wallet.
    request.AccDesc = TAccountDescription(12, "A1", "", nWalletID);
    request.AssetID = {strTicker, 'B'};
    request.Side = TOrderSide::bosBuy;
    request.TipoOrdem = TOrderType::botLimit;
    request.bifValidade = TOrderValidity::btfDay;
    request.dPrice = 10;
    request.nQtd = 100;
    return request;
  }

  // The server's report, a second later, that the order of the report was filled, as its second event.
  void ReportFilled(KrovanOrderRec report) {
    report.Status = TOrderStatus::bstFilled;
    report.nLeavesQtd = 0;
    // Dates count in days, so one second is 1 / 86,400. The later time and the higher event number
    // mark the fill as newer than the first report, which the callers send as event 1.
    report.dtLastUpdate = report.dtCloseDate = Now() + 1.0 / 86'400.0;
    report.nEventID = 2;
    m_Manager->Intake().SafeAddFullOrder(std::move(report));
    PumpMessages();
  }

  // The wallet's asset holds a long of 200 at 10, and the host asks for the cancel then zero of wallet 8's position.
  bool CancelThenZeroALong(TRoteamentoWalletAsset& asset) {
    AccountOpenPositionRec position;
    position.nBrokerID = 12;
    position.strAccountID = "A1";
    position.AssetID = m_Stock->AssetID();
    position.apIntraday = position.apConsolidated = {TOrderSide::bosBuy, 200, 10};
    asset.UpdateOpenPosition(position);

    ZeroOrderRec zero;
    zero.AccDesc = TAccountDescription(12, "A1", "", 8);
    zero.AssetID = m_Stock->AssetID();
    zero.strPassword = "digest";
    zero.ostOrderSource = TOrderOrigin{99};
    TRoteamentoOrder* order = nullptr;
    return m_Manager->PositionActions().CancelThenZeroPosition(zero, order, false);
  }

  TAsset* m_Stock = nullptr;
};

TEST_F(WalletOrderEntry, AFollowerWalletSendsNoOrderOfItsOwn) {
  ASSERT_NE(AddWallet(7, TWalletType::wtSignalFollower), nullptr);
  // The confirmation is skipped, so the missing order comes from the wallet's rule and not from an
  // unanswered question.
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Buy(7), {.bSkipConfirm = true}), nullptr);
  EXPECT_TRUE(m_Log.Contains("ERROR=This wallet doesnt allow you to send orders.")) << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(WalletOrderEntry, AFollowerWalletsCancelThenZeroSaysWhyItSendsNothing) {
  const struct {
    std::int64_t nWalletID;
    TWalletType Type;
    const char* strError;
  } cases[] = {
      {7, TWalletType::wtSignalFollower, "ERROR=This wallet doesnt allow you to send orders."},
      {8, TWalletType::wtSubAccountFollower, "ERROR=This wallet doesnt allow you to send orders."},
      {9, TWalletType::wtFollowerMAM,
       "ERROR=This wallet does not allow sending orders. To control the position of "
       "follower wallets, access Account/Wallet Management."},
  };
  for (const auto& c : cases) {
    ASSERT_NE(AddWallet(c.nWalletID, c.Type), nullptr);
    ZeroOrderRec request;
    request.AccDesc = TAccountDescription(12, "A1", "", c.nWalletID);
    request.AssetID = m_Stock->AssetID();
    request.strPassword = "digest";
    request.ostOrderSource = TOrderOrigin{99};
    TRoteamentoOrder* zero = nullptr;
    // Wallets 7 and 8 share the same text, so an entry left from the pass before would satisfy the
    // check for the next one.
    m_Log.Take();
    EXPECT_FALSE(m_Manager->PositionActions().CancelThenZeroPosition(request, zero, false)) << c.nWalletID;
    EXPECT_TRUE(m_Log.Contains(c.strError)) << m_Log.Text();
    // A request turned down at the confirmation would leave this text. Its absence shows that the
    // follower rule ended the request.
    EXPECT_FALSE(m_Log.Contains("Trade canceled by user")) << c.nWalletID;
  }
  EXPECT_TRUE(m_Feed.Take().empty());
}

// Only the copy service touches a follower wallet's orders: a cancel or a change of one counts as confirmed, answers
// -1, sends nothing and says why, whatever the confirmation settings ask.
TEST_F(WalletOrderEntry, AFollowerWalletsOrderIsNeitherCancelledNorChanged) {
  // Signal and sub-account followers share this text; a multi-account follower gets the other one,
  // which points to account and wallet management.
  constexpr std::string_view c_strFollower =
      "This wallet doesnt allow you to send orders. To control follower wallets positions, access Talveno tool.";
  constexpr std::string_view c_strLink =
      "This wallet does not allow sending orders. To control the position of follower wallets, access "
      "Account/Wallet Management.";
  const struct {
    std::int64_t nWalletID;
    TWalletType Type;
    std::string_view strText;
  } cases[] = {
      {7, TWalletType::wtSignalFollower, c_strFollower},
      {8, TWalletType::wtSubAccountFollower, c_strFollower},
      {9, TWalletType::wtFollowerMAM, c_strLink},
  };
  // Confirmation is asked for in the settings and not waived in the requests below, so a request
  // that got as far as the question would show it.
  m_Settings.Confirmations().SetConfirmCancel(true);
  m_Settings.Confirmations().SetConfirmChange(true);
  for (const auto& c : cases) {
    ASSERT_NE(AddWallet(c.nWalletID, c.Type), nullptr);
    const std::string clOrdID = "F" + std::to_string(c.nWalletID);
    m_Manager->Intake().SafeAddFullOrder(NewBuyReport(c.nWalletID, clOrdID));
    PumpMessages();
    ASSERT_NE(m_Manager->GetOrder(clOrdID, -1), nullptr) << clOrdID;
    // The server's report may have left entries of its own, so the feed and the log are emptied
    // once the order is known.
    m_Feed.Take();
    m_Log.Take();

    // Names the account without a wallet. The refusal must therefore come from the wallet of the
    // order that the client id leads to, not from the request.
    const TAccountDescription account(12, "A1");
    EXPECT_EQ(
        m_Manager->OrderEntry().SendCancel(
            {.AccDesc = account, .strClOrdID = clOrdID, .strPassword = "digest", .ostOrderSource = TOrderOrigin{99}},
            {.bIgnoreConfirmation = false}),
        -1);
    EXPECT_TRUE(m_Log.Contains(fmt::format("ClOrdID={} TaskID=-1 Origem=DLL ERROR={}", clOrdID, c.strText)))
        << m_Log.Text();
    // Price and quantity both differ from the order's 10 and 100, so the refusal cannot be put
    // down to a change that changes nothing.
    EXPECT_EQ(m_Manager->OrderEntry().SendOrderChange({.AccDesc = account,
                                                       .strPassword = "digest",
                                                       .strClOrdID = clOrdID,
                                                       .dNewPrice = 10.5,
                                                       .dNewStopPrice = -1,
                                                       .nNewQtd = 200,
                                                       .nNewMaxFloor = -1,
                                                       .dtNewDate = -1,
                                                       .ostOrderSource = TOrderOrigin{99}},
                                                      {.bIgnoreConfirmation = false}),
              -1);
    EXPECT_TRUE(
        m_Log.Contains(fmt::format("ClOrdID={} TaskID=-1 Origem=DLL ERROR={} Order nil=True", clOrdID, c.strText)))
        << m_Log.Text();
    EXPECT_FALSE(m_Log.Contains("Trade canceled by user")) << m_Log.Text();
    EXPECT_TRUE(m_Feed.Take().empty()) << clOrdID;
  }
}

// The server defines a follower wallet and then reports an order of it while the routing manager has not yet taken
// the reports before them: by the time that order is known, so is its wallet, and the host's cancel of it is refused.
TEST_F(WalletOrderEntry, AWalletDefinedBeforeAnOrderOfItIsKnownWithThatOrder) {
  // Clears what the fixture has queued, so the loop below steps through the messages of this test.
  PumpMessages();
  // An order outside the follower wallet goes first, which puts the wallet definition behind a
  // report that is still waiting.
  m_Manager->Intake().SafeAddFullOrder(NewBuyReport(0, "OWN"));
  m_Manager->Intake().SafeAddWalletDefinition(WalletRecord(7, TWalletType::wtSignalFollower));
  m_Manager->Intake().SafeAddFullOrder(NewBuyReport(7, "F7"));
  // One message at a time, up to the one after which the order is known.
  while (!m_Manager->GetOrder("F7", -1)) {
    std::optional<TMessage> message = TMessageLoop::Current().TryGet();
    // If the queue runs dry before the order appears, the test fails here and does not loop for
    // ever.
    ASSERT_TRUE(message.has_value());
    TMessageLoop::Dispatch(*message);
  }
  m_Feed.Take();
  // Sent right after the message that made the order known, with nothing pumped in between. If the
  // wallet's definition were still queued at this point, no follower rule would apply and the
  // cancel would go out.
  EXPECT_EQ(m_Manager->OrderEntry().SendCancel({.AccDesc = TAccountDescription(12, "A1"),
                                                .strClOrdID = "F7",
                                                .strPassword = "digest",
                                                .ostOrderSource = TOrderOrigin{99}},
                                               {.bIgnoreConfirmation = true}),
            -1);
  EXPECT_TRUE(m_Log.Contains("ClOrdID=F7 TaskID=-1 Origem=DLL ERROR=This wallet doesnt allow you to send orders."))
      << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());
}

// A bracket on a wallet's position: a follower wallet's is refused with the follower rule's text, and another wallet's
// goes out for the position that the wallet keeps under hedge id 0, with the hedge id of the request.
TEST_F(WalletOrderEntry, ABracketOnAWalletsPositionNamesTheFollowerRuleAndFindsThePositionWhateverTheHedge) {
  BrokerDesc withBrackets = Definition(12);
  withBrackets.bHasOCOSupport = true;
  TCorretora& broker = *m_Manager->Brokers().FindBroker(12);
  broker.UpdateBrokerDefinition(withBrackets);
  // The broker is given bracket support and a connected state for both wallets. Wallet 8's request
  // goes through on the same broker, so wallet 7's refusal is down to its type.
  broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
  ASSERT_NE(AddWallet(7, TWalletType::wtSignalFollower), nullptr);
  TWalletPosition* own = AddWallet(8, TWalletType::wtCreatedByUser);
  ASSERT_NE(own, nullptr);
  // Both wallets get the same long of 100, so the follower is not refused for want of a position.
  for (TWalletPosition* wallet : {m_Manager->GetWalletManager()->GetWalletByDescription(Buy(7).AccDesc), own}) {
    AccountOpenPositionRec open;
    open.AssetID = m_Stock->AssetID();
    open.apIntraday = open.apConsolidated = {TOrderSide::bosBuy, 100, 10};
    ASSERT_TRUE(wallet->GetAsset(m_Stock->AssetID())->UpdateOpenPosition(open));
  }
  OCOToPositionRec request;
  request.AccDesc = Buy(7).AccDesc;
  request.AssetID = m_Stock->AssetID();
  request.strPassword = "digest";
  request.ostOrderSource = TOrderOrigin{99};
  request.ClientDefinition = StrategyDefinitionRec{};
  EXPECT_FALSE(m_Manager->PositionActions().AddOCOToPosition(request, false));
  EXPECT_TRUE(m_Log.Contains("Error=\"This wallet doesnt allow you to send orders.")) << m_Log.Text();

  EXPECT_TRUE(m_Feed.Take().empty());

  request.AccDesc = Buy(8).AccDesc;
  // The position was stored without a hedge id. Looking it up strictly by 2 would find nothing,
  // yet the record sent must still carry the 2.
  request.nHedgeID = 2;
  EXPECT_TRUE(m_Manager->PositionActions().AddOCOToPosition(request, false)) << m_Log.Text();
  const auto sent = m_Feed.TakeAll<StrategyPositionRec, TOrderValidity>(WM_OCO_STRATEGY_POSITION);
  ASSERT_EQ(sent.size(), 1U);
  const StrategyPositionRec& record = std::get<0>(sent[0]);
  EXPECT_EQ(record.nWalletID, 8);
  EXPECT_EQ(record.nHedgeID, 2);
  // Quantity and side are not in the request; they come from the position found on the wallet.
  EXPECT_EQ(record.nCurrPos, 100);
  EXPECT_EQ(record.bosCurrPosSide, TOrderSide::bosBuy);
}

// Cancelling the orders of an asset, and a cancel then zero, pass over a follower wallet's order of that asset.
TEST_F(WalletOrderEntry, CancelsOfAnAssetPassOverAFollowerWalletsOrder) {
  ASSERT_NE(AddWallet(7, TWalletType::wtSignalFollower), nullptr);
  std::int64_t nEvent = 0;
  // Event numbers rise by one per call and the times by one millisecond, 1 / 86,400,000 of a day,
  // so a later report of the same order counts as newer.
  const auto report = [&](const char* clOrdID, std::int64_t nWalletID, TOrderStatus status) {
    KrovanOrderRec report;
    report.nBrokerID = 12;
    report.strAccountID = "A1";
    report.nWalletID = nWalletID;
    report.AssetID = m_Stock->AssetID();
    report.strClOrdID = clOrdID;
    report.Side = TOrderSide::bosBuy;
    report.TipoOrdem = TOrderType::botLimit;
    report.Validade = TOrderValidity::btfDay;
    report.Status = status;
    report.nQtd = 100;
    // Just a new order keeps its quantity open. Other statuses used here end the order, so they
    // leave 0 and get a close date below.
    report.nLeavesQtd = status == TOrderStatus::bstNew ? 100 : 0;
    report.dPrice = 10;
    report.dtCreationDate = report.dtLastUpdate = Now() + static_cast<double>(++nEvent) / 86'400'000.0;
    if (status != TOrderStatus::bstNew) report.dtCloseDate = report.dtLastUpdate;
    report.nEventID = nEvent;
    report.nTaskID = -1;
    m_Manager->Intake().SafeAddFullOrder(std::move(report));
    PumpMessages();
  };
  // One order belongs to the follower wallet and one to no wallet in particular, on the same
  // account and asset, so a cancel by asset meets both.
  report("F7", 7, TOrderStatus::bstNew);
  report("P1", 0, TOrderStatus::bstNew);
  m_Feed.Take();
  // Reading the cancels also removes them from the feed, so the second call returns what the zero
  // sent and not the first cancel again.
  const auto cancelled = [&] {
    std::vector<std::string> ids;
    for (const auto& cancel : m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL))
      ids.push_back(cancel.strClOrdID);
    return ids;
  };
  // True although the follower's order was passed over: skipping it does not make the request a
  // failure.
  EXPECT_TRUE(m_Manager->CancelOrders(TAccountDescription(12, "A1"), "digest", m_Stock->AssetID(), 0, TOrderOrigin{99},
                                      nullptr, TOrderSide::bosUnknown, false));
  EXPECT_EQ(cancelled(), std::vector<std::string>{"P1"});
  // P1 is ended and P2 opened, so the zero below has one live order it may cancel. F7 is still
  // live and must be passed over again.
  report("P1", 0, TOrderStatus::bstCanceled);
  report("P2", 0, TOrderStatus::bstNew);

  AccountOpenPositionRec open;
  open.nBrokerID = 12;
  open.strAccountID = "A1";
  open.AssetID = m_Stock->AssetID();
  open.apIntraday = open.apConsolidated = {TOrderSide::bosBuy, 200, 10};
  open.nLastEventID = 1;
  TRoteamentoAccount* account =
      m_Manager->Brokers().FindBroker(12)->Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  // The zero is asked for the account itself, so the long of 200 goes on the account's position
  // and not on a wallet's.
  ASSERT_EQ(account->Position()->UpdateOpenPosition(open), TRotResultType::rrSucess);
  ZeroOrderRec zero;
  zero.AccDesc = TAccountDescription(12, "A1");
  zero.AssetID = m_Stock->AssetID();
  zero.strPassword = "digest";
  zero.ostOrderSource = TOrderOrigin{99};
  TRoteamentoOrder* order = nullptr;
  EXPECT_TRUE(m_Manager->PositionActions().CancelThenZeroPosition(zero, order, false)) << m_Log.Text();
  EXPECT_EQ(cancelled(), std::vector<std::string>{"P2"});
}

// A cancel that waited for its wallet order to be confirmed goes out with the confirming report, and the wallet's asset
// waits for its answer as the account's does.
TEST_F(WalletOrderEntry, TheWalletOfAnOrderWhoseCancelWaitedAwaitsItsAnswer) {
  TWalletPosition* wallet = AddWallet(8, TWalletType::wtCreatedByUser);
  ASSERT_NE(wallet, nullptr);
  TRoteamentoAccount* account =
      m_Manager->Brokers().FindBroker(12)->Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  ASSERT_NE(account, nullptr);
  // Recorded, and not yet confirmed by the server.
  std::string message;
  // Records the order as a request of the host with the two ids given here. It has no client order
  // id from the server yet, which a cancel would have to name.
  TRoteamentoOrder* order = account->AddOrderMessage(Buy(8), {.nMessageID = 41, .nVelmarID = 410}, message);
  ASSERT_NE(order, nullptr) << message;
  const std::vector<TRoteamentoOrder*> waiting = {order};
  // The cancel is parked on the account until the server confirms the order; nothing can be sent
  // for it before then.
  account->CancelThenZero().AddPendingCancelOrders(&waiting, TOrderOrigin{99}, "digest", "");

  KrovanOrderRec report = NewBuyReport(8, "W1");
  // The report brings back the two ids of the recorded order, 41 and 410, which tie W1 to it. With
  // other ids the parked cancel would have no confirmed order to go with.
  report.nMessageID = order->MessageID();
  report.nVelmarID = order->VelmarID();
  report.nEventID = 1;
  m_Manager->Intake().SafeAddFullOrder(std::move(report));
  PumpMessages();

  std::vector<std::string> cancelled;
  for (const auto& cancel : m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL))
    cancelled.push_back(cancel.strClOrdID);
  EXPECT_EQ(cancelled, std::vector<std::string>{"W1"});
  const TRoteamentoWalletAsset* asset = wallet->GetAsset(m_Stock->AssetID());
  ASSERT_NE(asset, nullptr);
  // The list lives on the wallet's asset and stays null while no cancel is awaited, so it is
  // checked before it is read.
  ASSERT_NE(asset->ZeroRequest().PendingCancelResponse(), nullptr);
  EXPECT_EQ(*asset->ZeroRequest().PendingCancelResponse(), std::vector<std::string>{"W1"});
}

// A wallet's cancel then zero waits on the wallet's asset. When the server refuses the cancel, the order stays live and
// the zero ends there as on the account's: neither the refusal nor the order's later fill sends one.
TEST_F(WalletOrderEntry, ARefusedCancelEndsTheZeroThatAWalletWaitsFor) {
  TWalletPosition* wallet = AddWallet(8, TWalletType::wtCreatedByUser);
  ASSERT_NE(wallet, nullptr);
  KrovanOrderRec open = NewBuyReport(8, "W1");
  open.nEventID = 1;
  // Hands over a copy because the same record is needed again for the fill.
  m_Manager->Intake().SafeAddFullOrder(KrovanOrderRec(open));
  PumpMessages();
  m_Feed.Take();
  TRoteamentoWalletAsset* asset = wallet->GetAsset(m_Stock->AssetID());
  ASSERT_NE(asset, nullptr);
  // The order is live and confirmed, so its cancel goes out at once and the zero waits on the
  // asset for the answer.
  ASSERT_TRUE(CancelThenZeroALong(*asset)) << m_Log.Text();
  const auto cancels = m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL);
  ASSERT_EQ(cancels.size(), 1U);
  ASSERT_EQ(asset->ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);

  KrovanMessageResultRec refusal;
  refusal.nBrokerID = 12;
  // The refusal names the message id of the cancel that was really sent, so the cancel has to be
  // taken from the feed first. That id is what leads the answer back to the request that waits.
  refusal.nMessageID = cancels[0].nMessageID;
  refusal.strClOrdID = "W1";
  refusal.ResultCode = TMessageResultCode::mrcRejectedBroker;
  refusal.strMessage = "Cancel refused";
  m_Manager->Intake().SafeAddOrderResult(std::move(refusal));
  PumpMessages();
  // Unknown is the state of an asset with nothing pending. The list of awaited cancels must go
  // along with it, or a later answer would find a zero that has already ended.
  EXPECT_EQ(asset->ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
  EXPECT_EQ(asset->ZeroRequest().PendingCancelResponse(), nullptr);

  ReportFilled(open);
  // Moves the clock on and calls the wallet's deferred handler by hand, so that a zero left behind
  // would get its chance to go out.
  m_Clock.Advance(std::chrono::seconds(11));
  asset->DeferredZero().OnZeroPositionWallet();
  EXPECT_TRUE(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER).empty());
  // Checks the log as well as the feed: a zero that was tried and then turned down would send no
  // order but would still leave its entry.
  EXPECT_FALSE(m_Log.Contains("TRoteamentoManager.ZeroPosition : ")) << m_Log.Text();
}

// A wallet's cancel then zero that waits for its order to be confirmed: when the confirmed order's cancel cannot go,
// the zero on the wallet's asset ends, and the order's fill sends none.
TEST_F(WalletOrderEntry, AWaitingCancelThatCannotGoEndsTheZeroThatAWalletWaitsFor) {
  TWalletPosition* wallet = AddWallet(8, TWalletType::wtCreatedByUser);
  ASSERT_NE(wallet, nullptr);
  TCorretora& broker = *m_Manager->Brokers().FindBroker(12);
  TRoteamentoAccount* account = broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  ASSERT_NE(account, nullptr);
  std::string message;
  TRoteamentoOrder* waiting = account->AddOrderMessage(Buy(8), {.nMessageID = 41, .nVelmarID = 410}, message);
  ASSERT_NE(waiting, nullptr) << message;
  TRoteamentoWalletAsset* asset = wallet->GetAsset(m_Stock->AssetID());
  ASSERT_NE(asset, nullptr);
  // The order is not confirmed yet, so the cancel is parked instead of sent, while the zero is
  // already pending on the wallet's asset.
  ASSERT_TRUE(CancelThenZeroALong(*asset)) << m_Log.Text();
  ASSERT_EQ(asset->ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);
  m_Feed.Take();

  // With the broker merely connecting when the confirmation arrives, the parked cancel falls due
  // at a moment when it cannot be sent.
  broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);
  KrovanOrderRec report = NewBuyReport(8, "W1");
  report.nMessageID = waiting->MessageID();
  report.nVelmarID = waiting->VelmarID();
  report.nEventID = 1;
  m_Manager->Intake().SafeAddFullOrder(KrovanOrderRec(report));
  PumpMessages();
  EXPECT_TRUE(m_Feed.TakeAll<KrovanOrderCancelRec>(WM_KROVAN_ORDER_CANCEL).empty());
  // The zero must end here. Left pending, it would wait for an answer to a cancel that was not
  // sent.
  EXPECT_EQ(asset->ZeroRequest().PendingType(), TPendingOrderType::potUnknown);

  // The connection is back before the fill, so the missing zero order below is due to the ended
  // request and not to a broker out of reach.
  broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  ReportFilled(report);
  m_Clock.Advance(std::chrono::seconds(11));
  asset->DeferredZero().OnZeroPositionWallet();
  EXPECT_TRUE(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER).empty());
  EXPECT_FALSE(m_Log.Contains("TRoteamentoManager.ZeroPosition : ")) << m_Log.Text();
}

// A reversal of a wallet's position counts as one more operation against the wallet's own rules and against those of
// the account's position, each on its own statistics: here the account's rules refuse it and the wallet's have none.
TEST_F(WalletOrderEntry, AWalletsReversalIsHeldToTheAccountsRiskRulesToo) {
  TRoteamentoAccount* account =
      m_Manager->Brokers().FindBroker(12)->Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  ASSERT_NE(account, nullptr);
  // The local rules are the ones that judge while the clock follows the server's.
  SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(Now()), TTimeMarker::Create()));
  TRegistryKey rules(RegistryKeys().strRoteamento + "\\ControlRisk\\12\\A1");
  // The values are written before the rules are loaded, since loading is what brings them into the
  // account's position. The flag switches the limit on and the second value sets it to one
  // operation.
  rules.WriteString("BlockOperationLimit", "1");
  rules.WriteString("OperationLimit", "1");
  account->Position()->RiskRules().LoadControlRisk();
  ASSERT_TRUE(account->Position()->ControlRisk().bBlockOperationLimit);
  TWalletPosition* wallet = AddWallet(8, TWalletType::wtCreatedByUser);
  ASSERT_NE(wallet, nullptr);
  // Makes sure that the wallet has no operation limit of its own, so the refusal below can only
  // come from the account's.
  ASSERT_FALSE(wallet->ControlRisk().bBlockOperationLimit);
  AccountOpenPositionRec open;
  open.AssetID = m_Stock->AssetID();
  open.apIntraday = open.apConsolidated = {TOrderSide::bosBuy, 100, 10};
  ASSERT_TRUE(wallet->GetAsset(m_Stock->AssetID())->UpdateOpenPosition(open));

  std::string message;
  // Called on the account itself, so the refusal comes back as a null order and a text in the
  // message argument.
  EXPECT_EQ(account->AddReversePositionMessage({.AccDesc = Buy(8).AccDesc,
                                                .AssetID = m_Stock->AssetID(),
                                                .ostOrderSource = TOrderOrigin{},
                                                .Strategy = TBrokerStrategyType::stNormal,
                                                .nParcQtd = -1,
                                                .ptPositionType = TPositionType::ptConsolidated},
                                               {.nMessageID = 51, .nVelmarID = 510}, message),
            nullptr);
  EXPECT_EQ(message, "Reversal blocked by the configured risk. You can still close or decrease your positions.");
  // A refused reversal must not stay behind as an order of the day, because the risk check comes
  // before anything is recorded.
  EXPECT_TRUE(account->OrdersToday().empty());
}

TEST_F(WalletOrderEntry, ASignalWalletOfACopyInstanceTradesOnlyItsAllowedAssets) {
  // The instance id 3 is what makes the wallet's list binding. PETR4 is not on it, and the refusal
  // names what is: VALE3.
  ASSERT_NE(AddWallet(8, TWalletType::wtSignalAdmin, 3), nullptr);
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Buy(8), {.bSkipConfirm = true}), nullptr);
  EXPECT_TRUE(m_Log.Contains("ERROR=This asset is not allowed for operation in this wallet.\r\nAllowed assets: VALE3"))
      << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());

  // Without an instance the wallet's list does not bind it.
  ASSERT_NE(AddWallet(9, TWalletType::wtSignalAdmin), nullptr);
  std::string message;
  EXPECT_TRUE(ValidateWalletAsset(*m_Manager, Buy(9).AccDesc, m_Stock->AssetID(), message));
  EXPECT_TRUE(ValidateWalletAsset(*m_Manager, Buy(8).AccDesc, {"VALE3", 'B'}, message));
  EXPECT_EQ(message, "");
}

// A signal wallet trades no fractional asset and no asset of a replay, whatever its list allows.
TEST_F(WalletOrderEntry, ASignalWalletTradesNoFractionalOrReplayAsset) {
  TNewTickerInfo fractional = TTestLoader::StockInfo("PETR4F");
  // Starts from an ordinary stock's data and overrides the type and subtype, as it is the subtype
  // that marks the asset as fractional.
  fractional.stSecurityType = TSecurityType::stUnknown;
  fractional.ssSecuritySubType = TSecuritySubType::ssFractionary;
  m_Market.Add(fractional);
  // The wallet has no instance, so its list does not bind it and the refusal comes from the
  // fractional rule.
  ASSERT_NE(AddWallet(8, TWalletType::wtSignalAdmin), nullptr);
  EXPECT_EQ(m_Manager->OrderEntry().SendOrder(Buy(8, "PETR4F"), {.bSkipConfirm = true}), nullptr);
  EXPECT_TRUE(m_Log.Contains("ERROR=Fractional assets cannot be traded in wallets.")) << m_Log.Text();
  EXPECT_TRUE(m_Feed.Take().empty());

  ASSERT_NE(AddWallet(9, TWalletType::wtSignalMAM), nullptr);
  // A general wallet serves as the counterexample: the same fractional asset passes there, so the
  // rule goes by wallet type.
  ASSERT_NE(AddWallet(10, TWalletType::wtGeneralWallet), nullptr);
  std::string message;
  EXPECT_FALSE(ValidateWalletAsset(*m_Manager, Buy(9).AccDesc, {"PETR4F", 'B'}, message));
  EXPECT_EQ(message, "Fractional assets cannot be traded in wallets.");
  EXPECT_TRUE(ValidateWalletAsset(*m_Manager, Buy(10).AccDesc, {"PETR4F", 'B'}, message));
  // The message still held the refusal of wallet 9 when the second call was made, so a passing
  // check has to clear it.
  EXPECT_EQ(message, "");

  // Nor an asset of a replay.
  constexpr std::uint8_t c_nReplayOfB = 200;
  // Registers a second exchange as a replay of B, so the same ticker exists on a replay and on the
  // original and just the exchange differs between the two checks below.
  g_ExchangeManager.load()->AddExchangeInfo(
      {.nExchange = c_nReplayOfB, .bReplay = true, .nReplayOriginalExchange = 'B'});
  EXPECT_FALSE(ValidateWalletAsset(*m_Manager, Buy(9).AccDesc, {"VALE3", c_nReplayOfB}, message));
  // The text ends here, without the allowed assets that a wallet of an instance gets, because no
  // list took part in this refusal.
  EXPECT_EQ(message, "This asset is not allowed for operation in this wallet.");
  EXPECT_TRUE(ValidateWalletAsset(*m_Manager, Buy(9).AccDesc, {"VALE3", 'B'}, message));
}

}  // namespace
}  // namespace velmar::test
