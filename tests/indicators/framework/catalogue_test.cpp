#include <gtest/gtest.h>

#include "core/translator.h"
#include "indicators/framework/indicator_catalogue.h"
#include "indicators/framework/projected_volume.h"
#include "model/market/exchange_manager.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using enum IndicatorType;

TEST(IndicatorCatalogue, NamesAndGroupsEveryRegisteredType) {
  UseLanguage(TVelmarLanguage::EN_US);
  InitIndicatorCatalogue();
  std::map<TIndicatorGroup, int> groups;
  int metrics = 0;
  int onOtherAssets = 0;
  for (int number = 0; number < c_nIndicatorTypeCount; ++number) {
    const auto type = static_cast<IndicatorType>(number);
    metrics += IsCriptoMetricType(type);
    onOtherAssets += IsCustomAssetIndicatorType(type);
    const TIndicatorCatalogueRow* row = FindIndicator(type);
    if (!row) continue;
    ++groups[row->Group];
    EXPECT_NE(row->strName, "DUMMY");
    EXPECT_NE(row->strDescription, "DUMMY");
  }
  using enum TIndicatorGroup;
  EXPECT_EQ(
      groups,
      (std::map<TIndicatorGroup, int>{
          {igOthers, 314}, {igTrend, 37}, {igOscillator, 39}, {igVolume, 9}, {igVolatility, 17}, {igTapeReading, 23}}));
  EXPECT_EQ(metrics, 162);
  EXPECT_EQ(onOtherAssets, 124);
  EXPECT_EQ(GetIndicatorName(itAllTimeLow), "All Time Low");
  EXPECT_THROW(GetIndicatorName(itGarch), EListError);
  EXPECT_EQ(IndicatorTypeToStr(itDI_ADX), "DI_ADX");
  FreeIndicatorCatalogue();
}

TEST(ProjectedVolume, DividesByThePartOfThePeriodThatHasPassed) {
  using enum TSerieLevel;
  struct TCase {
    std::uint8_t nBolsa;
    TSerieLevel Level;
    int nStart, nEnd, nDay, nHour, nMinute;  // 10 June 2026 is a Wednesday
    double dFraction;                        // 0 for no projection
  };
  constexpr TCase cases[] = {
      {'B', lvDay, 10, 17, 10, 10, 30, 0.080095}, {'F', lvDay, 9, 18, 10, 11, 0, 0.22888},
      {'F', lvDay, 9, 18, 10, 18, 5, 1},          {'F', lvDay, 9, 18, 10, 8, 59, 0},
      {'F', lvDay, 8, 18, 10, 13, 0, 0.5},        {'B', lvWeek, 10, 17, 10, 18, 0, 0.6},
      {'B', lvWeek, 10, 17, 14, 12, 0, 0},        {'B', lvMonth, 10, 17, 1, 9, 0, 0},
      {'B', lvMonth, 10, 17, 15, 18, 0, 0.5},     {'B', lvYear, 10, 17, 10, 12, 0, 0},
  };
  TExchangeManager exchanges;
  g_ExchangeManager = &exchanges;
  for (const TCase& c : cases) {
    const TDateTime date = EncodeDateTime(2026, 6, c.nDay, c.nHour, c.nMinute, 0, 0);
    const test::TTestClock clock(date);
    EXPECT_NEAR(GetProjectedVolume({"X", c.nBolsa}, c.Level, c.nStart, c.nEnd, 1'000, date),
                c.dFraction == 0 ? 0 : 1'000 / c.dFraction, 1e-6)
        << "case " << &c - cases;
    EXPECT_EQ(GetProjectedVolume({"X", c.nBolsa}, c.Level, c.nStart, c.nEnd, 1'000, date - 7), 0);
  }
  g_ExchangeManager = nullptr;
}

}  // namespace
}  // namespace velmar
