/*
 * Takes a wallet's pending cancel-then-zero request from the awaited cancels to the zero request
 * that reaches the routing manager. Canceled orders are fed to the wallet's asset position, which
 * sends the zero once no cancel is awaited, neither by itself nor by the account, and the broker's
 * timing allows it; until then a timer retries. The tests move the clock by hand and read three
 * things: the pending type, the timer's flag and the number of zero requests in the log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "model/routing/order_records.h"
#include "routing/manager/order_entry_fixture.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// A wallet of account A1 at broker 12, whose routing connection has just come up.
class WalletZeroRequest : public OrderEntryFixture {
 protected:
  // The broker and the stock come first, since the wallet is built on the manager's services and
  // then asked for its position in that stock.
  WalletZeroRequest() {
    Broker(12);
    m_Stock = &m_Market.AddStock("PETR4");
    TNewWallet record;
    record.nWalletID = 5;
    record.nUserID = 77;
    record.nBrokerID = 12;
    record.strAccountID = "A1";
    m_Wallet = std::make_unique<TWalletPosition>(m_Manager->PositionServices(),
                                                 m_Manager->GetWalletManager()->WalletServices(), record, true);
    // Can be null, and a constructor cannot use ASSERT, so each test checks it before anything
    // else.
    m_Asset = m_Wallet->GetAsset(m_Stock->AssetID());
  }
  ~WalletZeroRequest() override {
    // The wallet was built on the manager's services, so it has to go before the manager does.
    // m_Asset must not be used after this.
    m_Wallet.reset();
    ReleaseManager();
  }

  // What a cancel-then-zero leaves on the position while the cancel of C1 is awaited.
  void AwaitCancelThenZero() {
    m_Asset->ZeroRequest().SetPendingType(TPendingOrderType::potZeroPosition);
    m_Asset->ZeroRequest().SetPendingRequest(TOrderOrigin{}, 0, 0, "secret", TBrokerStrategyType{}, m_Stock->AssetID(),
                                             5, TPositionType::ptUndefined);
    // The id is what ties an answer to the wait: a canceled order with the same strClOrdID settles
    // it.
    m_Asset->ZeroRequest().AddToPendingCancelResponse("C1");
  }

  // Builds a whole order from a broker's report of a cancel. With the default wallet id of 0 it
  // still counts as an answer, because the client order id decides. The order works on the
  // services of account A1, so it must not outlive the manager; the caller owns it.
  std::unique_ptr<TRoteamentoOrder> Canceled(const std::string& strClOrdID, std::int64_t nWalletID = 0) {
    KrovanOrderRec report;
    report.nWalletID = nWalletID;
    report.nBrokerID = 12;
    report.strAccountID = "A1";
    report.AssetID = m_Stock->AssetID();
    report.strClOrdID = strClOrdID;
    report.Side = TOrderSide::bosBuy;
    report.TipoOrdem = TOrderType::botLimit;
    report.Status = TOrderStatus::bstCanceled;
    report.nQtd = 10;
    report.dtCreationDate = report.dtLastUpdate = report.dtCloseDate = EncodeDateTime(2026, 12, 28, 11, 0, 0, 0);
    TRoteamentoAccount& account =
        *m_Manager->Brokers().FindBroker(12)->Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
    return std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report);
  }

  TAsset* m_Stock = nullptr;
  std::unique_ptr<TWalletPosition> m_Wallet;
  TRoteamentoWalletAsset* m_Asset = nullptr;
};

TEST_F(WalletZeroRequest, TheZeroWaitsForTheCancelsAndForTheBrokersLeaveThenGoesOnceAndIsForgotten) {
  ASSERT_NE(m_Asset, nullptr);
  AwaitCancelThenZero();
  m_Asset->ZeroRequest().AddToPendingCancelResponse("C2");

  // One of two cancels answered: still waiting.
  m_Asset->UpdateCancelOrders(*Canceled("C1"));
  EXPECT_EQ(m_Asset->ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_FALSE(m_Asset->DeferredZero().ZeroPositionTimerEnabled());

  // The last answer comes, but the connection changed a moment ago and no position arrived since: the timer retries.
  m_Asset->UpdateCancelOrders(*Canceled("C2"));
  EXPECT_EQ(m_Asset->ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_TRUE(m_Asset->DeferredZero().ZeroPositionTimerEnabled());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoWalletAsset.CanExecuteOrWillDefer Deferred"));
  // Called by hand in place of the timer's tick. The clock has not moved since the first try, so
  // this one is put off as well and the timer stays on.
  m_Asset->DeferredZero().OnZeroPositionWallet();
  EXPECT_TRUE(m_Asset->DeferredZero().ZeroPositionTimerEnabled());

  // Ten seconds after the change the broker allows it.
  m_Clock.Advance(11s);
  // The same call as before, now 11 s after the change: it sends the zero, stops the timer and
  // empties the request, password included.
  m_Asset->DeferredZero().OnZeroPositionWallet();
  EXPECT_FALSE(m_Asset->DeferredZero().ZeroPositionTimerEnabled());
  EXPECT_EQ(m_Asset->ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
  EXPECT_EQ(m_Asset->ZeroRequest().PendingPassword(), "");
  EXPECT_EQ(m_Asset->ZeroRequest().PendingWalletID(), 0);
  EXPECT_EQ(m_Asset->ZeroRequest().PendingZeroQtd(), 0);
  // The asset id stays for the logs.
  EXPECT_EQ(m_Asset->ZeroRequest().PendingAssetID(), m_Stock->AssetID());
  // Exactly one zero request reached the routing manager.
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ZeroPosition : "), 1);
}

TEST_F(WalletZeroRequest, APositionRecordAfterTheConnectionChangeLetsTheZeroGoAtOnce) {
  ASSERT_NE(m_Asset, nullptr);
  AwaitCancelThenZero();
  // Puts the position record after the connection change. At 1 s the ten-second wait still runs,
  // so it is the record that lets the zero go.
  m_Clock.Advance(1s);
  AccountOpenPositionRec open;
  open.AssetID = m_Stock->AssetID();
  open.apConsolidated = open.apIntraday = {TOrderSide::bosBuy, 10, 20};
  m_Asset->UpdateOpenPosition(open);
  m_Asset->UpdateCancelOrders(*Canceled("C1"));
  EXPECT_EQ(m_Asset->ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
  EXPECT_FALSE(m_Asset->DeferredZero().ZeroPositionTimerEnabled());
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ZeroPosition : "), 1);
}

TEST_F(WalletZeroRequest, TheZeroWaitsWhileTheAccountStillWaitsForACancelInTheAsset) {
  ASSERT_NE(m_Asset, nullptr);
  AwaitCancelThenZero();
  // Past the ten seconds, so that the cancel awaited by the account is all that holds the zero
  // back.
  m_Clock.Advance(11s);
  TRoteamentoAccount& account =
      *m_Manager->Brokers().FindBroker(12)->Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  // An order of wallet 5 in the same asset. The account is handed a plain pointer to it, so it has
  // to live until ForgetWaitingToCancel below.
  const std::unique_ptr<TRoteamentoOrder> waiting = Canceled("C9", 5);
  const std::vector<TRoteamentoOrder*> orders{waiting.get()};
  account.CancelThenZero().AddPendingCancelOrders(&orders, TOrderOrigin{}, "secret", "");

  // This settles the only cancel the position itself waits for, and still nothing is sent, as the
  // account waits for C9.
  m_Asset->UpdateCancelOrders(*Canceled("C1"));
  EXPECT_EQ(m_Asset->ZeroRequest().PendingType(), TPendingOrderType::potZeroPosition);
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ZeroPosition : "), 0);

  // The account has to let go first, because the check is made when the next canceled order
  // reaches the position. C9 was never on the position's own list, yet its report sets off the
  // zero.
  account.CancelThenZero().ForgetWaitingToCancel(waiting.get());
  m_Asset->UpdateCancelOrders(*Canceled("C9", 5));
  EXPECT_EQ(m_Asset->ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ZeroPosition : "), 1);
}

}  // namespace
}  // namespace velmar::test
