// A position asset's custody: each quantity of the back office's lines sums into its own figure, the portfolio is
// set apart from the quantities, and clearing forgets both.
#include "routing/positions/asset_custody.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::test {
namespace {

// The nine figures in the order of the record's fields.
std::vector<std::int64_t> Figures(const TAssetCustody& custody) {
  return {custody.Qtd(),        custody.QtdDisp(),    custody.QtdD1(),    custody.QtdD2(),       custody.QtdD3(),
          custody.QtdBlocked(), custody.QtdPending(), custody.QtdAlloc(), custody.QtdProvision()};
}

TEST(AssetCustody, EachQuantitySumsIntoItsOwnFigureAndClearingForgetsAll) {
  TAssetCustody custody;
  custody.AddCustodyQuantities({.nQtd = 1,
                                .nQtdDisp = 2,
                                .nQtdD1 = 3,
                                .nQtdD2 = 4,
                                .nQtdD3 = 5,
                                .nQtdBlocked = 6,
                                .nQtdPending = 7,
                                .nQtdAlloc = 8,
                                .nQtdProvision = 9,
                                .nCodCarteira = 21,
                                .strDescCarteira = "Livre"});
  custody.AddCustodyQuantities({.nQtd = 10,
                                .nQtdDisp = 20,
                                .nQtdD1 = 30,
                                .nQtdD2 = 40,
                                .nQtdD3 = 50,
                                .nQtdBlocked = 60,
                                .nQtdPending = 70,
                                .nQtdAlloc = 80,
                                .nQtdProvision = 90});
  EXPECT_EQ(Figures(custody), (std::vector<std::int64_t>{11, 22, 33, 44, 55, 66, 77, 88, 99}));
  // The quantities leave the portfolio alone.
  EXPECT_EQ(custody.CodCarteira(), 0);
  EXPECT_EQ(custody.DescCarteira(), "");

  custody.SetPortfolio(21, "Livre");
  EXPECT_EQ(custody.CodCarteira(), 21);
  EXPECT_EQ(custody.DescCarteira(), "Livre");

  custody.ClearPosition();
  EXPECT_EQ(Figures(custody), std::vector<std::int64_t>(9, 0));
  EXPECT_EQ(custody.CodCarteira(), 0);
  EXPECT_EQ(custody.DescCarteira(), "");
}

}  // namespace
}  // namespace velmar::test
