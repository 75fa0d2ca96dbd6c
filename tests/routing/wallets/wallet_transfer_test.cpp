// When a position moves from one wallet of an account to another without an order, and which side it moves with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "routing/positions/wallet_utils.h"
#include "tests/routing/wallets/fake_wallet_services.h"
#include "wallet_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Wallet 5 of account 4321, which its manager finds by its wallet id, and wallet 6 of the same account.
class WalletTransfer : public WalletFixture {
 protected:
  // The wallet is built from m_Services, so the services can be told of it only here, once both
  // exist.
  WalletTransfer() { m_Services.pWallet = &m_Wallet; }

  // Both ends share broker 12 and account 4321, so the cases differ in nothing but the wallet ids
  // and the quantity. The side is not passed: it has to come from the position held.
  bool Transfer(std::int64_t nOriginWallet, std::int64_t nDestinationWallet, std::int64_t nQtd) {
    return TransferBetweenWallets(m_Services, TAccountDescription(12, "4321", "", nOriginWallet),
                                  TAccountDescription(12, "4321", "", nDestinationWallet), m_Stock->AssetID(), nQtd,
                                  true, true);
  }
  // A failed ASSERT leaves only this helper, and the test goes on without the position.
  void Hold(TOrderSide Side, std::int64_t nQtd) {
    TRoteamentoWalletAsset* asset = m_Wallet.GetAsset(m_Stock->AssetID());
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(asset->UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), Side, nQtd, 10)));
  }

  // Stands before m_Wallet, whose constructor takes it: members are built in the order of
  // declaration.
  TFakeWalletServices m_Services;
  TNewWallet m_Record = WalletRecord(5, TWalletType::wtCreatedByUser);
  TWalletPosition m_Wallet{m_Routing.PositionServices(), m_Services, m_Record, true};
};

TEST_F(WalletTransfer, AnOpenPositionMovesWithItsSideWhateverTheManagerMakesOfIt) {
  Hold(TOrderSide::bosSell, 300);
  EXPECT_TRUE(Transfer(5, 6, 200));
  // The manager now declines, yet the result stays true and the request is still recorded: it
  // tells that the transfer was handed on, not that it was accepted.
  m_Services.bTransferTaken = false;
  EXPECT_TRUE(Transfer(5, 6, 100));
  EXPECT_THAT(m_Services.lstTransfers, ElementsAre("5>6 PETR4 200 bosSell", "5>6 PETR4 100 bosSell"));
}

TEST_F(WalletTransfer, NothingMovesWithoutQuantityWalletsOrAnOpenPositionInTheOrigin) {
  EXPECT_FALSE(Transfer(5, 6, 100)) << "no position yet";
  Hold(TOrderSide::bosBuy, 300);
  struct TCase {
    const char* strWhy;
    std::int64_t nOrigin;
    std::int64_t nDestination;
    std::int64_t nQtd;
  };
  // Each case breaks one condition. The 300 held would cover the 100 asked for, so the quantity
  // held is never the reason.
  for (const TCase& test : {TCase{"no quantity", 5, 6, 0}, TCase{"origin without wallet", 0, 6, 100},
                            TCase{"destination without wallet", 5, 0, 100}, TCase{"unknown origin", 7, 6, 100}}) {
    EXPECT_FALSE(Transfer(test.nOrigin, test.nDestination, test.nQtd)) << test.strWhy;
  }
  EXPECT_THAT(m_Services.lstTransfers, IsEmpty());
}

}  // namespace
}  // namespace velmar::test
