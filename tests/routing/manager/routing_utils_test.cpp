/*
 * Checks which pair a coin position is valued as, which id GetAssetIDSaldo gives for it, and what
 * an order is worth. The assets are added to the fixture's m_Market and looked up through
 * m_Loader, and each result comes back in the last argument.
 */
#include "routing/manager/routing_utils.h"

#include <gtest/gtest.h>

#include "loaders/asset.h"
#include "routing/common/routing_asset_fixture.h"
#include "routing/settings/rot_config_manager.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

using test::RoutingAssetUtilsTest;

// A spot coin becomes a pair with the given currency, or with USD when neither currency nor
// settings are given. An id that is already a pair, or a stock, comes back unchanged.
TEST_F(RoutingAssetUtilsTest, CoinsAreValuedAsPairs) {
  TAsset& coin = m_Market.Add(test::TTestLoader::PairInfo("ETH", 'Q'));
  ASSERT_TRUE(coin.IsCriptoSpot());
  TAssetIdentifier id;
  GetPositionAssetIDAdjusted(m_Loader, nullptr, coin.AssetID(), "BRL", id);
  EXPECT_EQ(id, (TAssetIdentifier{"ETH/BRL", 'Q'}));
  GetPositionAssetIDAdjusted(m_Loader, nullptr, coin.AssetID(), "", id);  // no routing settings
  EXPECT_EQ(id, (TAssetIdentifier{"ETH/USD", 'Q'}));
  GetPositionAssetIDAdjusted(m_Loader, nullptr, {"ETH/USDT", 'Q'}, "BRL", id);
  EXPECT_EQ(id, (TAssetIdentifier{"ETH/USDT", 'Q'}));
  GetPositionAssetIDAdjusted(m_Loader, nullptr, {"PETR4", 'B'}, "BRL", id);
  EXPECT_EQ(id, (TAssetIdentifier{"PETR4", 'B'}));
  // The flag moves the pair to exchange '4'; without it the coin's own 'Q' stays.
  GetAssetIDSaldo(m_Loader, nullptr, coin.AssetID(), true, id);
  EXPECT_EQ(id, (TAssetIdentifier{"ETH/USD", '4'}));
  GetAssetIDSaldo(m_Loader, nullptr, coin.AssetID(), false, id);
  EXPECT_EQ(id, (TAssetIdentifier{"ETH/USD", 'Q'}));
  // Without a loader nothing tells that the coin is a spot coin.
  GetPositionAssetIDAdjusted(nullptr, nullptr, coin.AssetID(), "BRL", id);
  EXPECT_EQ(id, coin.AssetID());

  // The settings that the caller gives choose the currency when no coin is given.
  TRotConfigManager settings;
  settings.SetCurrency(200);
  GetPositionAssetIDAdjusted(m_Loader, &settings, coin.AssetID(), "", id);
  EXPECT_EQ(id, (TAssetIdentifier{"ETH/USDT", 'Q'}));
  // A currency given by the caller wins over the one in the settings.
  GetPositionAssetIDAdjusted(m_Loader, &settings, coin.AssetID(), "BRL", id);
  EXPECT_EQ(id, (TAssetIdentifier{"ETH/BRL", 'Q'}));
  GetAssetIDSaldo(m_Loader, &settings, coin.AssetID(), true, id);
  EXPECT_EQ(id, (TAssetIdentifier{"ETH/USDT", '4'}));
  settings.SetCurrency(1);
}

TEST_F(RoutingAssetUtilsTest, OrderValueOfContracts) {
  TAsset& inverse = CriptoContract("BTCUSDPERP", '3', "USD", 100);
  TAsset& stock = m_Market.AddStock("PETR4");
  // The inverse contract's value leaves out the price of 50000; the stock's is quantity times
  // price, 300 * 10.5 = 3150.
  EXPECT_DOUBLE_EQ(GetContractOrderValue(nullptr, inverse, 3, 50000), inverse.ContractMultiplier() * 3);
  EXPECT_DOUBLE_EQ(GetContractOrderValue(nullptr, stock, 300, 10.5), 3150);
}

}  // namespace
}  // namespace velmar
