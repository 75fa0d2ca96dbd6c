// The custody report's rows by wallet: the position assets of the wallets kept on the account.
#include <gtest/gtest.h>

#include "model/routing/position_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/manager/backoffice/custody_report.h"
#include "routing/manager/order_entry_fixture.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar::test {
namespace {

class CustodyRows : public OrderEntryFixture {
 protected:
  CustodyRows() {
    Broker(12);
    m_Stock = &m_Market.AddStock("PETR4");
    TTestLoader::SetPrice(*m_Stock, 10);
    // The lookup does not create the account and may give null. A constructor cannot use
    // ASSERT_NE, so the test checks m_Account before using it.
    m_Account =
        m_Manager->Brokers().FindOrCreateBroker(12)->Accounts().GetAccountByID("A1", TAccountLookup::alFind, "");
  }

  AccountOpenPositionRec Open(std::int64_t nQtd) const {
    AccountOpenPositionRec open;
    open.nBrokerID = 12;
    open.strAccountID = "A1";
    open.AssetID = m_Stock->AssetID();
    open.apIntraday = open.apConsolidated = {TOrderSide::bosBuy, nQtd, 10};
    return open;
  }

  // Gives null when the manager makes no wallet, so callers that use the result check it first.
  // The account decides in whose custody report the wallet can appear.
  TWalletPosition* Wallet(std::int64_t nWalletID, const std::string& strAccount) {
    TNewWallet record;
    record.nWalletID = nWalletID;
    record.strWalletName = "W" + std::to_string(nWalletID);
    record.wtWallet = TWalletType::wtCreatedByUser;
    record.nUserID = 10;
    record.nBrokerID = 12;
    record.strAccountID = strAccount;
    return m_Manager->GetWalletManager()->CreateNewWallet(record, true);
  }

  TAsset* m_Stock = nullptr;
  TRoteamentoAccount* m_Account = nullptr;
};

TEST_F(CustodyRows, ByWalletTheRowsAreTheAccountsWalletAssetsWithTheirIds) {
  ASSERT_NE(m_Account, nullptr);
  // The quantities differ so that a row shows where it came from: 300 is the account's own
  // position, 100 that of wallet 8 and 200 that of wallet 9.
  ASSERT_EQ(m_Account->Position()->UpdateOpenPosition(Open(300)), TRotResultType::rrSucess);
  // Unlike A1, the second account is created here, before wallet 9 is put on it.
  ASSERT_NE(
      m_Manager->Brokers().FindOrCreateBroker(12)->Accounts().GetAccountByID("B2", TAccountLookup::alFindOrCreate, ""),
      nullptr);
  TWalletPosition* mine = Wallet(8, "A1");
  TWalletPosition* other = Wallet(9, "B2");
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(mine->GetAsset(m_Stock->AssetID())->UpdateOpenPosition(Open(100)));
  ASSERT_TRUE(other->GetAsset(m_Stock->AssetID())->UpdateOpenPosition(Open(200)));
  Wallet(7, "A1");  // no assets

  const std::vector<TCustodyRow> rows = CustodyRowsOf(*m_Account, {.nExchange = 'B', .nExibitionType = 0}, {});
  // Only wallet 8 gives a row: wallet 9 is on another account and wallet 7 holds nothing.
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].nWalletID, 8);
  EXPECT_EQ(rows[0].Figures.strTicker, "PETR4");
  EXPECT_EQ(rows[0].Figures.nQtdOpen, 100);

  // Account-wide, and on the derivatives exchange by wallet too, the rows are the account's own.
  for (const TCustodyRequest request : {TCustodyRequest{.nExchange = 'B', .nExibitionType = 1},
                                        TCustodyRequest{.nExchange = 'F', .nExibitionType = 0}}) {
    const std::vector<TCustodyRow> own = CustodyRowsOf(*m_Account, request, {});
    ASSERT_EQ(own.size(), 1U);
    // A wallet id of 0 marks a row of the account itself. Its quantity stays 300; the 100 of
    // wallet 8 is neither added nor listed apart.
    EXPECT_EQ(own[0].nWalletID, 0);
    EXPECT_EQ(own[0].Figures.nQtdOpen, 300);
  }
}

}  // namespace
}  // namespace velmar::test
