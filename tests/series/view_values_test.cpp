// The financial average price that both price views give a bar: volume over quantity, a DI1 contract's as its rate.
#include "series/view_values.h"

#include <gtest/gtest.h>

#include "model/calendar/calendar_fixture.h"

namespace velmar {
namespace {

using AveragePrice = TCalendarTest;

TEST_F(AveragePrice, IsTheVolumeOverTheQuantityOrTheTypicalPriceWithoutOne) {
  EXPECT_DOUBLE_EQ(FinancialAveragePrice(3150, 300, 10.6, nullptr), 10.5);
  EXPECT_DOUBLE_EQ(FinancialAveragePrice(0, 300, 10.6, nullptr), 0) << "no volume, but a quantity";
  EXPECT_DOUBLE_EQ(FinancialAveragePrice(3150, 0, 10.6, nullptr), 10.6);
}

TEST_F(AveragePrice, ADI1ContractsIsTheRateOfItsUnitPrice) {
  // 252 working days from 1 January 2024 to the maturity: a unit price of 100,000 / 1.1 is a rate of 10 %, and one
  // of 0.5 a rate of (100,000 / 0.5 - 1) x 100 %.
  const TDI1Terms di1{.nBolsa = 'F', .dtMaturity = Jan(1) + 50 * 7 + 1, .dtDate = Jan(1)};
  EXPECT_NEAR(FinancialAveragePrice(50 * (100'000 / 1.1), 50, 7, &di1), 10, 1e-9);
  EXPECT_NEAR(FinancialAveragePrice(0.5, 1, 7, &di1), 19'999'900, 1e-4);
  // Without a positive unit price, or without a quantity, the typical price stands.
  EXPECT_DOUBLE_EQ(FinancialAveragePrice(0, 50, 7, &di1), 7);
  EXPECT_DOUBLE_EQ(FinancialAveragePrice(-10, 50, 7, &di1), 7);
  EXPECT_DOUBLE_EQ(FinancialAveragePrice(100, 0, 7, &di1), 7);
}

}  // namespace
}  // namespace velmar
