// A Strix machine over a real price series: daily bars delivered to the asset-data fixture (the refusal to create
// data lifted), viewed through a TCustomPriceSGDB, with the data loader that the machine asks for other assets.
//
//   class MyTest : public test::TStrixPriceTest {};
//   TEST_F(MyTest, Runs) { Bars(5); Load("BEGIN END"); EXPECT_TRUE(run->RunAll()); }
#pragma once

#include <memory>
#include <string_view>

#include "support/asset_data_fixture.h"
#include "support/strix_fixture.h"
#include "support/strix_language.h"

namespace velmar::test {

class TStrixPriceTest : public TAssetDataTest, private TEnglishLanguage {
 protected:
  // Bars on consecutive days, the close of bar i being 10 + i; the view over them.
  TCustomPriceSGDB& Bars(int nCount) {
    // The view registers first, so that the delivery reaches it.
    view = std::make_unique<TCustomPriceSGDB>(&data, TSerieLevel::lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
    Deliver(Daily(), Days(nCount));
    return *view;
  }

  std::unique_ptr<TCustomPriceSGDB> view;
};

}  // namespace velmar::test
