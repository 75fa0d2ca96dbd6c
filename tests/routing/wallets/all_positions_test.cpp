// The routing manager's walks over every position: those of the accounts and those of the wallets.
#include <gtest/gtest.h>

#include "model/routing/position_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/manager/order_entry_fixture.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar::test {
namespace {

class AllPositions : public OrderEntryFixture {
 protected:
  AllPositions() {
    Broker(12);
    m_Stock = &m_Market.AddStock("PETR4");
    TTestLoader::SetPrice(*m_Stock, 10);
  }

  TAsset* m_Stock = nullptr;
};

// Every position asset is counted once, the wallets' too.
TEST_F(AllPositions, InvalidatingCountsTheAssetsOfAccountsAndWallets) {
  // alFind looks the account up without creating it, so the fixture's set-up must already have
  // made A1; the check for null guards the calls below.
  TRoteamentoAccount* account =
      m_Manager->Brokers().FindOrCreateBroker(12)->Accounts().GetAccountByID("A1", TAccountLookup::alFind, "");
  ASSERT_NE(account, nullptr);
  AccountOpenPositionRec open;
  open.nBrokerID = 12;
  open.strAccountID = "A1";
  open.AssetID = m_Stock->AssetID();
  // The same record serves the account and the wallet. Each files it as an asset position of its
  // own, so one stock gives 1 + 1 = 2 in the count.
  open.apIntraday = open.apConsolidated = {TOrderSide::bosBuy, 100, 10};
  ASSERT_EQ(account->Position()->UpdateOpenPosition(open), TRotResultType::rrSucess);
  ASSERT_EQ(account->Position()->AssetCount(), 1U);

  TNewWallet record;
  record.nWalletID = 8;
  record.strWalletName = "W8";
  record.wtWallet = TWalletType::wtCreatedByUser;
  record.nUserID = 10;
  record.nBrokerID = 12;
  record.strAccountID = "A1";
  TWalletPosition* wallet = m_Manager->GetWalletManager()->CreateNewWallet(record, true);
  ASSERT_NE(wallet, nullptr);
  ASSERT_TRUE(wallet->GetAsset(m_Stock->AssetID())->UpdateOpenPosition(open));
  ASSERT_EQ(wallet->AssetCount(), 1U);

  m_Manager->PositionWalks().InvalidateAllPositions();
  const std::string line = "TRoteamentoManager.InvalidateAllPositions: PositionCount=";
  std::string count;
  // The last matching line wins, and if none matches, count stays empty and the comparison fails
  // with the log's text.
  for (const std::string& logged : m_Log.Lines()) {
    // The number runs from the end of the matched text to the next space. Without a space, find
    // gives npos, the length comes out far too large and substr stops at the end of the line.
    if (const std::size_t at = logged.find(line); at != std::string::npos) {
      count = logged.substr(at + line.size(), logged.find(' ', at + line.size()) - at - line.size());
    }
  }
  EXPECT_EQ(count, "2") << m_Log.Text();
}

}  // namespace
}  // namespace velmar::test
