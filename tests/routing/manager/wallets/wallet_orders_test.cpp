#include "routing/manager/wallets/wallet_orders.h"

#include <gtest/gtest.h>

#include "model/routing/order_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_position.h"
#include "tests/routing/wallets/wallet_fixture.h"

namespace velmar::test {
namespace {

// Account 4321 at broker 12 with wallet 5, whose orders the account tells the wallets of.
class AccountWalletOrders : public WalletFixture {
 protected:
  AccountWalletOrders() {
    m_Loader.Add(OneLotStockInfo("VALE3"));
    TCorretora& broker = *m_Routing.Brokers().FindOrCreateBroker(12);
    broker.UpdateBrokerDefinition(BrokerDesc{.strNome = "Corretora", .nAgenteID = 308});
    m_Account = broker.Accounts().GetAccountByID("4321", TAccountLookup::alFindOrCreate, "test");
    TNewWallet record = WalletRecord(5, TWalletType::wtCreatedByUser);
    m_Wallet = m_Routing.GetWalletManager()->CreateNewWallet(record, true);
  }

  // A new order of wallet 5 for 100, as the server reports it.
  void Report(const std::string& strClOrdID, const std::string& strTicker) {
    KrovanOrderRec report{.nBrokerID = 12,
                          .strAccountID = "4321",
                          .AssetID = {strTicker, 'B'},
                          .strClOrdID = strClOrdID,
                          .nQtd = 100,
                          .TipoOrdem = TOrderType::botLimit,
                          .Side = TOrderSide::bosBuy,
                          .Status = TOrderStatus::bstNew,
                          .nLeavesQtd = 100};
    report.dPrice = 10;
    report.nWalletID = 5;
    report.dtCreationDate = report.dtLastUpdate = c_dtTradingSession;
    TOrderUpdateType type{};
    bool changed = false;
    ASSERT_NE(m_Account->NewOrderFull(report, type, changed), nullptr) << strClOrdID;
  }

  TRoteamentoAccount* m_Account = nullptr;
  TWalletPosition* m_Wallet = nullptr;
};

// At the routing manager's end the accounts let the wallets go before the wallet manager is freed: an order's event
// after that still reaches the account's own position and no wallet.
TEST_F(AccountWalletOrders, OnceTheAccountsLetTheWalletsGoTheirOrdersReachOnlyTheAccount) {
  ASSERT_NE(m_Account, nullptr);
  ASSERT_NE(m_Wallet, nullptr);
  Report("C1", "PETR4");
  EXPECT_NE(m_Wallet->GetPositionAsset({"PETR4", 'B'}), nullptr);

  m_Routing.Brokers().DetachWallets();
  Report("C2", "VALE3");
  EXPECT_EQ(m_Wallet->GetPositionAsset({"VALE3", 'B'}), nullptr);
  EXPECT_NE(m_Account->Position()->GetPositionAsset({"VALE3", 'B'}, 0), nullptr);
  EXPECT_EQ(m_Account->OrdersToday().size(), 2u);
}

}  // namespace
}  // namespace velmar::test
