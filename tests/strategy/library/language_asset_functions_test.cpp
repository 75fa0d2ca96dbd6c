// The asset, book and market built-ins over a real price series of a stock on 'B' (lots of 100, steps of 0.01).
#include <gtest/gtest.h>

#include <bit>

#include "strategy/compiler/language_data_types.h"
#include "strategy/library/language_asset_functions.h"
#include "support/strix_price_fixture.h"

namespace velmar {
namespace {

class AssetFunctions : public test::TStrixPriceTest {
 protected:
  void SetUp() override {
    Bars(5);  // closes 10 to 14
    vm.SetDataSerie(view.get());
  }
  // A body called with one asset cell (none: the program's own asset) and further cells.
  std::int64_t Call(TLibraryFunction body, std::int64_t nAsset = c_nNoValue, std::vector<std::int64_t> more = {}) {
    cells = {nAsset};
    cells.insert(cells.end(), more.begin(), more.end());
    return body(vm, cells.data(), static_cast<std::int32_t>(cells.size()) - 1);
  }
  double CallFloat(TLibraryFunction body, std::int64_t nAsset = c_nNoValue) {
    return std::bit_cast<double>(Call(body, nAsset));
  }
  std::string CallText(TLibraryFunction body, std::int64_t nAsset = c_nNoValue) {
    return vm.GetVarString(Call(body, nAsset));
  }

  test::TRecordingMachine vm;
  std::vector<std::int64_t> cells;
};

TEST_F(AssetFunctions, TradingUnitAndIncrements) {
  EXPECT_DOUBLE_EQ(CallFloat(assetlib::MinPriceIncrement), 0.01);
  // An asset that the program does not name is the program's own.
  EXPECT_DOUBLE_EQ(CallFloat(assetlib::MinPriceIncrement, vm.AddVarString("VALE3_B")), 0.01);
  EXPECT_EQ(CallFloat(assetlib::Lote), 100.0);
  EXPECT_EQ(Call(assetlib::RotLote), 100);
  EXPECT_EQ(CallFloat(assetlib::Strike), 0.0);
}

TEST_F(AssetFunctions, TickerAndFeedOfAnAssetText) {
  EXPECT_EQ(CallText(assetlib::GetAsset, vm.AddVarString("VALE3_B")), "VALE3");
  EXPECT_EQ(CallText(assetlib::GetFeed, vm.AddVarString("VALE3_X")), "X");
  EXPECT_EQ(CallText(assetlib::GetFeed, vm.AddVarString("VALE3")), "B");
  EXPECT_EQ(CallText(assetlib::GetAsset), "PETR4");
  EXPECT_EQ(CallText(assetlib::GetAsset, vm.AddVarString("@CURRENTASSET")), "PETR4");
}

TEST_F(AssetFunctions, APastBarsBidFollowsItsClose) {
  vm.SetCurrentPos(4);
  EXPECT_DOUBLE_EQ(CallFloat(assetlib::BidPrice), 0) << "an empty book on the last bar";
  vm.SetCurrentPos(0);
  EXPECT_DOUBLE_EQ(CallFloat(assetlib::BidPrice), 10) << "an empty book on a past bar: its close";
  test::TTestLoader::SetBestOffers(asset, 13.99, 14.02);
  EXPECT_DOUBLE_EQ(CallFloat(assetlib::BidPrice), 9.99);
  EXPECT_DOUBLE_EQ(CallFloat(assetlib::AskPrice), 10.02);
  vm.SetCurrentPos(3);
  EXPECT_DOUBLE_EQ(CallFloat(assetlib::BidPrice), 13.99) << "the last two bars show the live offer";
}

TEST_F(AssetFunctions, BookTotalsExistOnlyOnTheLastTwoBars) {
  test::TTestLoader::SetBestOffers(asset, 13.99, 14.02, 300);
  vm.SetCurrentPos(2);
  EXPECT_EQ(Call(assetlib::TotalBuyQtd, c_nNoValue, {0}), 0);
  vm.SetCurrentPos(3);
  EXPECT_EQ(Call(assetlib::TotalBuyQtd, c_nNoValue, {3}), asset.PriceBook().GetTotalBuyQtd());
}

TEST_F(AssetFunctions, TheMarketDateIsAnIntegerDate) {
  // The fixture's clock stands on 17 January 2024.
  EXPECT_EQ(Call(assetlib::CurrentAssetDate), 124 * 10000 + 1 * 100 + 17);
}

}  // namespace
}  // namespace velmar
