/*
 * Checks the routing's helper functions: order IDs, quantities, broker and exchange facts,
 * challenge sets, wallet keys, and the asset functions. The simple helpers are called with literal
 * values. The asset tests build a small market through the shared fixture and pass its loader, or
 * null to see the fallback. Crypto results are compared with formulas worked out in the tests from
 * each contract's own increment and multiplier.
 */
#include "routing/common/routing_utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "loaders/asset.h"
#include "model/routing/wallet_enums.h"
#include "routing/common/routing_asset_fixture.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

using test::RoutingAssetUtilsTest;

TEST(RoutingIdsTest, SameOrder) {
  // Two text IDs decide by themselves, so equal numbers cannot join "A1" and "B2". Once either
  // text is empty the numbers decide, and -1 does not match even another -1.
  EXPECT_TRUE(IsSameOrderID("A1", "A1", 5, 7));
  EXPECT_FALSE(IsSameOrderID("A1", "B2", 5, 5));
  EXPECT_TRUE(IsSameOrderID("", "", 5, 5));
  EXPECT_TRUE(IsSameOrderID("", "X9", 5, 5));
  EXPECT_FALSE(IsSameOrderID("", "", -1, -1));
  EXPECT_FALSE(IsSameOrderID("", "", 5, 6));
}

TEST(RoutingIdsTest, ExternalOrders) {
  // The mark is found in either case, at the start or further inside the ID.
  EXPECT_TRUE(IsExternalClOrdID("ord-ext-12"));
  EXPECT_TRUE(IsExternalClOrdID("EXT1"));
  EXPECT_FALSE(IsExternalClOrdID("ORD-12"));
}

TEST(RoutingIdsTest, LargestQuantities) {
  struct TCase {
    std::vector<std::int64_t> lstQuantities;
    std::vector<int> lstIndexes;
    std::int64_t nGap;
  };
  // The gap is the largest quantity less the next smaller one: in 3, 5, 5, 4 the largest is 5 at
  // indexes 1 and 2, and 5 - 4 gives 1. Equal largest values do not count as the next one. With a
  // single 5 the gap is the whole 5, and an empty list gives no indexes and 0.
  const TCase cases[] = {
      {{3, 5, 5, 4}, {1, 2}, 1}, {{5}, {0}, 5}, {{0, 0}, {0, 1}, 0}, {{10, 2, 8, 10}, {0, 3}, 2}, {{}, {}, 0},
  };
  for (const TCase& entry : cases) {
    // No case expects -7, so the check shows that the gap is written even for an empty list.
    std::int64_t gap = -7;
    EXPECT_EQ(MaxQuantityIndexes(entry.lstQuantities, gap), entry.lstIndexes);
    EXPECT_EQ(gap, entry.nGap);
  }
}

TEST(RoutingBrokerFactsTest, ExchangesAndKinds) {
  EXPECT_EQ(GetBolsaByBrokerID(88, false), 39);
  // Broker 188 gives 39 only with the flag set, while 88 gives it without.
  EXPECT_EQ(GetBolsaByBrokerID(188, true), 39);
  EXPECT_EQ(GetBolsaByBrokerID(188, false), 0);
  EXPECT_EQ(GetBolsaByBrokerID(3, true), 0);
  for (const std::uint8_t exchange : {std::uint8_t{13}, std::uint8_t{'$'}, std::uint8_t{'-'}, std::uint8_t{'S'}})
    EXPECT_TRUE(IsPositionModeBolsa(exchange)) << +exchange;
  EXPECT_FALSE(IsPositionModeBolsa('B'));
  EXPECT_EQ(AssetClassToIndex(TAssetClass::acSpot), 0);
  EXPECT_EQ(AssetClassToIndex(TAssetClass::acOptions), 2);
  EXPECT_EQ(AssetClassToIndex(TAssetClass::acUnknown), -1);
  // A value outside the enum gives -1 like the unknown class, so a caller must check before using
  // the result as an index.
  EXPECT_EQ(AssetClassToIndex(static_cast<TAssetClass>(9)), -1);
  EXPECT_EQ(GetCriptoStopOrderType(TAccountDescription::Empty(), 13), 4);
  // For 7 the name passed in is left alone, so the caller's text serves as the default.
  std::string name = "Sim";
  GetSimulatorName(7, name);
  EXPECT_EQ(name, "Sim");
}

TEST(RoutingChallengeSetsTest, AccountsAndBrokers) {
  // The sets are shared by the whole process, so the test starts by emptying them and removes what
  // it adds.
  ClearChallengeSets();
  UpdateChallengeAccountSet(5, "ACC1", false);  // a removal before any addition
  EXPECT_FALSE(HasAnyChallengeBrokerOrAccount());
  // An empty account ID is not stored.
  UpdateChallengeAccountSet(5, "", true);
  EXPECT_FALSE(HasAnyChallengeBrokerOrAccount());
  UpdateChallengeAccountSet(5, "ACC1", true);
  // Adding twice and removing once leaves nothing, so entries are not counted.
  UpdateChallengeAccountSet(5, "ACC1", true);
  EXPECT_TRUE(HasAnyChallengeBrokerOrAccount());
  UpdateChallengeAccountSet(5, "ACC1", false);
  EXPECT_FALSE(HasAnyChallengeBrokerOrAccount());
  UpdateChallengeBrokerSet(9, true);
  EXPECT_TRUE(HasAnyChallengeBrokerOrAccount());
  UpdateChallengeBrokerSet(9, false);
  EXPECT_FALSE(HasAnyChallengeBrokerOrAccount());
}

TEST(NewSubAccountAssetTest, HasNoOwnerAndAllowsAll) {
  const SubAccountAsset asset = NewSubAccountAsset();
  EXPECT_EQ(asset.nBrokerID, -1);
  EXPECT_EQ(asset.nMessageID, -1);
  EXPECT_EQ(asset.nProfileID, -1);
  EXPECT_EQ(asset.rpPermission, TAssetClassPermissions::acpAllowAll);
  EXPECT_TRUE(asset.strAccountID.empty());
  EXPECT_FALSE(asset.bZeroAtBlock);
  EXPECT_TRUE(asset.lstAssetRisk.empty());
}

TEST(RoutingAccountUtilsTest, WalletGroupKeys) {
  const TAccountDescription description(12, "ACC");
  // Types 9 and 10 share one key, which puts their wallets in the same group. The key joins the
  // broker ID, the account ID and the text of wtFollowerMAM with underscores.
  EXPECT_EQ(GetWalletGroupKey(description, 9), GetWalletGroupKey(description, 10));
  EXPECT_EQ(GetWalletGroupKey(description, 10), "12_ACC_" + ToString(TWalletType::wtFollowerMAM));
}

TEST_F(RoutingAssetUtilsTest, FractionalAssetsShareTheirPosition) {
  TAsset& stock = m_Market.AddStock("PETR4");
  TNewTickerInfo fractional = test::TTestLoader::StockInfo("PETR4F");
  // The security type stays unknown here, so the link to PETR4 cannot rest on it.
  fractional.stSecurityType = TSecurityType::stUnknown;
  fractional.ssSecuritySubType = TSecuritySubType::ssFractionary;
  m_Market.Add(fractional);

  TAssetIdentifier id;
  GetFracionaryAssetID(m_Loader, stock.AssetID(), id);
  EXPECT_EQ(id, (TAssetIdentifier{"PETR4F", 'B'}));
  // A null loader clears the result, so the ID found by the call before does not linger.
  GetFracionaryAssetID(nullptr, stock.AssetID(), id);
  EXPECT_TRUE(id.IsClear());
  GetPositionAssetID(m_Loader, {"PETR4F", 'B'}, id);
  EXPECT_EQ(id, stock.AssetID());
  // An asset that is not fractional is its own position asset, which lets IsSamePositionAsset
  // compare in both directions.
  GetPositionAssetID(m_Loader, stock.AssetID(), id);
  EXPECT_EQ(id, stock.AssetID());
  EXPECT_TRUE(IsSamePositionAsset(m_Loader, stock.AssetID(), {"PETR4F", 'B'}));
  EXPECT_TRUE(IsSamePositionAsset(m_Loader, {"PETR4F", 'B'}, stock.AssetID()));
  EXPECT_FALSE(IsSamePositionAsset(m_Loader, stock.AssetID(), {"VALE3", 'B'}));
  // Without a loader nothing tells that the market is fractional.
  GetPositionAssetID(nullptr, {"PETR4F", 'B'}, id);
  EXPECT_EQ(id, (TAssetIdentifier{"PETR4F", 'B'}));
}

TEST_F(RoutingAssetUtilsTest, InverseContractOfExchange51) {
  // The character '3' is the byte 51.
  TAsset& asset = CriptoContract("BTCUSDPERP", '3', "USD", 1);
  const double Q = asset.QtdRotIncrement() * 100;
  // An inverse contract pays in the coin, by the difference of reciprocal prices. For a long from
  // 50000 to 40000 that is 0.00002 - 0.000025 = -0.000005 per unit, a loss.
  const double expected = asset.ContractMultiplier() * Q * (1.0 / 50000 - 1.0 / 40000);
  EXPECT_LT(expected, 0);
  EXPECT_DOUBLE_EQ(CalcCriptoContractResult(&asset, false, false, 100, 50000, 40000, 1), expected);
  // With the second flag set, the result is multiplied by the exit price, 40000, which turns coin
  // into dollars.
  EXPECT_DOUBLE_EQ(CalcCriptoContractResult(&asset, false, true, 100, 50000, 40000, 1), 40000 * expected);
  // A zero entry price has no reciprocal, so the result is 0. A null asset and a stock give 0 as
  // well.
  EXPECT_EQ(CalcCriptoContractResult(&asset, false, false, 100, 0, 40000, 1), 0);
  EXPECT_EQ(CalcCriptoContractResult(nullptr, false, false, 100, 50000, 40000, 1), 0);
  EXPECT_EQ(CalcCriptoContractResult(&m_Market.AddStock("PETR4"), false, false, 100, 10, 11, 1), 0);
}

// A short position gains when the price falls, in money and in percent, on both kinds of contract.
TEST_F(RoutingAssetUtilsTest, ShortCriptoContractsGainWhenThePriceFalls) {
  TAsset& inverse13 = CriptoContract("BTCUSD13", 13, "USD", 10);
  TAsset& linear13 = CriptoContract("BTCUSDT13", 13, "USDT", 10);
  TAsset& inverse14 = CriptoContract("BTCUSD14", 14, "USD", 1);
  TAsset& linear14 = CriptoContract("BTCUSDT14", 14, "USDT", 1);
  // The formulas below branch on this, so the kinds are settled first: the USD contracts are
  // inverse and the USDT ones linear.
  ASSERT_TRUE(inverse13.IsInverseContract());
  ASSERT_FALSE(linear13.IsInverseContract());
  ASSERT_TRUE(inverse14.IsInverseContract());
  ASSERT_FALSE(linear14.IsInverseContract());

  for (TAsset* asset : {&inverse13, &linear13, &inverse14, &linear14}) {
    const double Q = asset->QtdRotIncrement() * 1000;
    // The multiplier of 10 enters only on exchange 13.
    const double M = asset->Bolsa() == 13 ? asset->ContractMultiplier() : 1;
    // Entry 50000, exit 40000, leverage 2.
    const bool inverse = asset->IsInverseContract();
    // With leverage 2 and multiplier 10, the inverse contract on 13 gives 20 * Q * -0.000005 =
    // -0.0001 * Q. The linear one gives 10 * Q * -10000, without leverage.
    const double gainOfLong = inverse ? 2 * M * Q / 50000 - 2 * M * Q / 40000 : M * Q * (40000 - 50000);
    // The inverse contract on exchange 14 leaves the leverage out of the money result.
    const double longMoney = asset->Bolsa() == 14 && inverse ? Q / 50000 - Q / 40000 : gainOfLong;
    // Percentages are taken of this margin. For the inverse contract on 13 it is 10 * Q / 100000 =
    // 0.0001 * Q, so the long loses 100 percent; for the linear one it is 250000 * Q against a
    // loss of 100000 * Q, 40 percent.
    const double margin = inverse ? Q * M / (50000 * 2.0) : 50000 * Q * M / 2;

    const double shortMoney = CalcCriptoContractResult(asset, false, false, -1000, 50000, 40000, 2);
    const double shortPercent = CalcCriptoContractResult(asset, true, false, -1000, 50000, 40000, 2);
    EXPECT_GT(shortMoney, 0) << asset->Ticker();
    // A negative quantity only turns the sign of the long result.
    EXPECT_DOUBLE_EQ(shortMoney, -longMoney) << asset->Ticker();
    EXPECT_DOUBLE_EQ(shortPercent, -longMoney * 100 / margin) << asset->Ticker();
    EXPECT_DOUBLE_EQ(CalcCriptoContractResult(asset, false, false, 1000, 50000, 40000, 2), longMoney)
        << asset->Ticker();
    EXPECT_DOUBLE_EQ(CalcCriptoContractResult(asset, true, false, 1000, 50000, 40000, 2), longMoney * 100 / margin)
        << asset->Ticker();
    // The margin divides by the leverage, so leverage 0 gives 0 percent.
    EXPECT_EQ(CalcCriptoContractResult(asset, true, false, 1000, 50000, 40000, 0), 0) << asset->Ticker();
  }
}

TEST_F(RoutingAssetUtilsTest, ClosedAndInvalidAssets) {
  TAsset& stock = m_Market.AddStock("PETR4");
  EXPECT_FALSE(IsAssetInvalid(&stock));
  // Null counts as neither invalid nor closed: these checks report only an asset that is there and
  // marked.
  EXPECT_FALSE(IsAssetInvalid(nullptr));
  EXPECT_FALSE(IsInvalidCriptoAsset(nullptr));
  stock.SetIsValid(false);
  EXPECT_TRUE(IsAssetInvalid(&stock));
  EXPECT_TRUE(IsClosedAsset(m_Loader, stock.AssetID()));
  EXPECT_FALSE(IsClosedAsset(nullptr, stock.AssetID()));
  EXPECT_FALSE(IsInvalidCriptoAsset(&stock));  // not a crypto asset
  TAsset& pair = m_Market.Add(test::TTestLoader::PairInfo("BTC/USDT", 'Q'));
  ASSERT_TRUE(pair.IsCripto());
  EXPECT_FALSE(IsInvalidCriptoAsset(&pair));
  pair.SetIsValid(false);
  EXPECT_TRUE(IsInvalidCriptoAsset(&pair));
}

TEST_F(RoutingAssetUtilsTest, AValidAssetIsItsOwnReference) {
  TAsset& stock = m_Market.AddStock("PETR4");
  EXPECT_EQ(GetAssetReference(m_Loader, stock.AssetID(), 2), &stock);
  EXPECT_EQ(GetAssetReference(nullptr, stock.AssetID(), 2), nullptr);
  // The marker text shows that GetAssetReferenceID leaves its output alone when it finds nothing,
  // unlike GetFracionaryAssetID, which clears it.
  TAssetIdentifier id{"untouched", 'B'};
  GetAssetReferenceID(m_Loader, {"BAD_ID_", 'B'}, 1, id);
  EXPECT_EQ(id.strTicker, "untouched");
  GetAssetReferenceID(nullptr, stock.AssetID(), 1, id);
  EXPECT_EQ(id.strTicker, "untouched");
}

// A coin is priced by the next pair of the chain only while the one before is there but of no use.
TEST_F(RoutingAssetUtilsTest, ACoinIsPricedByTheFirstUsablePair) {
  TAsset& coin = m_Market.Add(test::TTestLoader::PairInfo("BTC", '-'));
  coin.SetIsValid(false);
  // Added and then marked invalid, not left out: a pair that is absent would not lead on to the
  // next one.
  m_Market.Add(test::TTestLoader::PairInfo("BTC/USD", '-')).SetIsValid(false);
  TAsset& inverse = m_Market.Add(test::TTestLoader::PairInfo("USD/BTC", '-'));
  // 0.00002 BTC for a dollar is the same as 50000 dollars for a coin.
  test::TTestLoader::SetPrice(inverse, 0.00002);
  ASSERT_TRUE(coin.IsCriptoSpot());

  EXPECT_EQ(GetAssetReference(m_Loader, coin.AssetID(), 2), &inverse);
  EXPECT_EQ(FindAsset(m_Loader, {"BTC/USDT", '-'}), nullptr);
  TAssetIdentifier id;
  GetAssetReferenceID(m_Loader, coin.AssetID(), 2, id);
  EXPECT_EQ(id, inverse.AssetID());
}

}  // namespace
}  // namespace velmar
