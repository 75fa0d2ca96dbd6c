/*
 * Checks the indicator catalogue and the projection of a running period's volume. The catalogue
 * tests that look up rows choose a language, then put their lookups between InitIndicatorCatalogue
 * and FreeIndicatorCatalogue, because the names are settled at start-up. The projection tests
 * point g_ExchangeManager at a local manager, fix the time with a test clock and compare the
 * result with the traded volume divided by the expected fraction of the period.
 */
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
    // Each predicate adds 0 or 1, and both counts run before the continue, so types without a row
    // are counted too. The 162 metrics are the ranges 207 to 261 and 274 to 380, that is 55 + 107.
    metrics += IsCriptoMetricType(type);
    onOtherAssets += IsCustomAssetIndicatorType(type);
    const TIndicatorCatalogueRow* row = FindIndicator(type);
    if (!row) continue;
    ++groups[row->Group];
    EXPECT_NE(row->strName, "DUMMY");
    EXPECT_NE(row->strDescription, "DUMMY");
  }
  using enum TIndicatorGroup;
  // Whole maps are compared, so a missing or an extra group fails as well as a wrong count. The
  // six counts add up to 439 rows.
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

TEST(IndicatorCatalogue, NamesComeFromTheLanguageOfTheStartUp) {
  struct TCase {
    IndicatorType Type;
    TVelmarLanguage Language;
    const char* strName;
  };
  using enum TVelmarLanguage;
  const TCase cases[] = {
      {itRSI, EN_US, "RSI"},           {itRSI, PT_BR, "IFR (RSI)"},   {itVolume, EN_US, "Financial Volume"},
      {itQuantidade, EN_US, "Volume"}, {itNegocios, EN_US, "Trades"}, {itLast, EN_US, "Close"},
  };
  // The language outlives the test, so the one found here is put back after the loop.
  const TVelmarLanguage before = CurrentLanguage();
  for (const TCase& c : cases) {
    UseLanguage(c.Language);
    // The language has to be chosen before this call: itRSI is "RSI" after an EN_US start and "IFR
    // (RSI)" after a PT_BR one.
    InitIndicatorCatalogue();
    EXPECT_EQ(GetIndicatorName(c.Type), c.strName) << EnumName(c.Type) << " " << EnumName(c.Language);
    FreeIndicatorCatalogue();
  }
  UseLanguage(before);
}

TEST(IndicatorCatalogue, TypesWithoutARowAndTheSampleStrategies) {
  UseLanguage(TVelmarLanguage::EN_US);
  InitIndicatorCatalogue();
  for (const IndicatorType type :
       {itGarch, itCotation, itIndicatorStrategy, itNeravBandSAR, itNeravBandSuperSAR, itCMR}) {
    // The two lookups answer a missing row differently: FindIndicator returns null, which its
    // caller must test for, while GetIndicatorName throws.
    EXPECT_EQ(FindIndicator(type), nullptr) << EnumName(type);
    EXPECT_THROW(GetIndicatorName(type), EListError) << EnumName(type);
  }
  EXPECT_THROW(GetIndicatorName(static_cast<IndicatorType>(445)), EListError);
  EXPECT_EQ(FindIndicator(itTR)->Group, TIndicatorGroup::igOscillator);
  EXPECT_EQ(FindIndicator(itPrice)->Group, TIndicatorGroup::igOthers);

  const TLanguageLibraryNames& library = LanguageLibraryNames();
  for (const char* sample :
       {"SampleAverage", "SampleBollinger", "SampleMACD", "SampleRSI", "SampleStochastic", "SampleVWAP"}) {
    // at() throws for a missing key, so an absent sample fails the test just as a wrong text does.
    EXPECT_EQ(library.LibraryDisplayNames.at(sample), sample);
    EXPECT_EQ(library.LibraryResourceByName.at(sample), sample);
    EXPECT_EQ(library.LibraryPrettyNames.at(sample), sample);
    EXPECT_EQ(library.LibraryDisplayByPrettyName.at(sample), sample);
  }
  FreeIndicatorCatalogue();
  EXPECT_EQ(FindIndicator(itRSI), nullptr);
}

TEST(IndicatorCatalogue, ShortTextsAndTheTwoTypeSets) {
  // No catalogue is started in this test, so the short texts and both type sets must work without
  // one. A number with no short text comes back as its digits.
  EXPECT_EQ(IndicatorTypeToStr(itTR), "TR");
  EXPECT_EQ(IndicatorTypeToStr(itQuenridATR), "QuenridATR");
  EXPECT_EQ(IndicatorTypeToStr(static_cast<IndicatorType>(500)), "500");
  struct TCase {
    int nType;
    bool bMetric;
  };
  // Neighbouring numbers pin both ends of each metric range, so a shift by one at 207, 261, 274 or
  // 380 shows up here.
  constexpr TCase metrics[] = {{206, false}, {207, true}, {261, true}, {262, false}, {270, false},
                               {273, false}, {274, true}, {380, true}, {381, false}};
  for (const TCase& c : metrics)
    EXPECT_EQ(IsCriptoMetricType(static_cast<IndicatorType>(c.nType)), c.bMetric) << c.nType;
  EXPECT_TRUE(IsCustomAssetIndicatorType(itNATR));
  EXPECT_TRUE(IsCustomAssetIndicatorType(itRSI));
  EXPECT_FALSE(IsCustomAssetIndicatorType(itPrice));
  EXPECT_FALSE(IsCustomAssetIndicatorType(itVolume));
}

TEST(ProjectedVolume, DividesByThePartOfThePeriodThatHasPassed) {
  using enum TSerieLevel;
  struct TCase {
    std::uint8_t nBolsa;
    TSerieLevel Level;
    int nStart, nEnd, nDay, nHour, nMinute;  // 10 June 2026 is a Wednesday
    double dFraction;                        // 0 for no projection
  };
  // At 10:30 half of the first hour's weight has passed: 0.16019 * 0.5 = 0.080095. Wednesday after
  // the close is 3 of 5 weekdays, 0.6, and the 15th after the close is 15 of 30 days, 0.5. Past
  // the session end the fraction is 1, so the volume is returned as it is.
  constexpr TCase cases[] = {
      {'B', lvDay, 10, 17, 10, 10, 30, 0.080095}, {'F', lvDay, 9, 18, 10, 11, 0, 0.22888},
      {'F', lvDay, 9, 18, 10, 18, 5, 1},          {'F', lvDay, 9, 18, 10, 8, 59, 0},
      {'F', lvDay, 8, 18, 10, 13, 0, 0.5},        {'B', lvWeek, 10, 17, 10, 18, 0, 0.6},
      {'B', lvWeek, 10, 17, 14, 12, 0, 0},        {'B', lvMonth, 10, 17, 1, 9, 0, 0},
      {'B', lvMonth, 10, 17, 15, 18, 0, 0.5},     {'B', lvYear, 10, 17, 10, 12, 0, 0},
  };
  TExchangeManager exchanges;
  // The global points at a local object, so it must be cleared before the test returns.
  g_ExchangeManager = &exchanges;
  for (const TCase& c : cases) {
    const TDateTime date = EncodeDateTime(2026, 6, c.nDay, c.nHour, c.nMinute, 0, 0);
    const test::TTestClock clock(date);
    EXPECT_NEAR(GetProjectedVolume({"X", c.nBolsa}, c.Level, c.nStart, c.nEnd, 1'000, date),
                c.dFraction == 0 ? 0 : 1'000 / c.dFraction, 1e-6)
        << "case " << &c - cases;
    // A date seven days before the clock's projects nothing. For 15 June that is 8 June, so lying
    // in the same month is not enough.
    EXPECT_EQ(GetProjectedVolume({"X", c.nBolsa}, c.Level, c.nStart, c.nEnd, 1'000, date - 7), 0);
  }
  g_ExchangeManager = nullptr;
}

// The hour weights: the current hour counts with the part of it that has passed.
TEST(ProjectedVolume, HourWeightsFollowTheExchangeTheSessionAndTheTicker) {
  struct TCase {
    const char* strTicker;
    std::uint8_t nBolsa;
    int nStart, nEnd, nHour, nMinute;
    double dFraction;
  };
  // For the first case, at 12:15, two full hours and a quarter of the third give 0.16019 + 0.16745
  // + 0.0344975 = 0.3621375, so 1,000 projects to about 2,761.38. Where the weights are even, 1.5
  // of 9 hours gives 6,000.
  constexpr TCase cases[] = {
      {"X", 'B', 10, 17, 12, 15, 0.16019 + 0.16745 + 0.13799 * 0.25},  // seven hours
      {"X", 'F', 9, 17, 10, 30, 0.13177 + 0.1156 * 0.5},               // eight BMF hours
      {"X", 'F', 9, 17, 16, 30, 0.13177 + 0.1156 + 0.13127 + 0.1139 + 0.12816 + 0.12818 + 0.13124 + 0.11984 * 0.5},
      {"DOLFUT", 'F', 9, 18, 10, 30, 0.09294 + 0.11746 * 0.5},   // its own table
      {"DOLFUT", 'F', 9, 17, 10, 30, 0.09294 + 0.11746 * 0.5},   // also for eight hours
      {"DOLFUTX", 'F', 9, 18, 10, 30, 0.09945 + 0.12943 * 0.5},  // only that ticker
      {"X", 'B', 9, 18, 10, 30, 1.5 / 9},                        // nine hours off BMF: even
      {"X", 'F', 10, 17, 12, 15, 2.25 / 7},                      // seven BMF hours: even
  };
  TExchangeManager exchanges;
  g_ExchangeManager = &exchanges;
  for (const TCase& c : cases) {
    const TDateTime date = EncodeDateTime(2026, 6, 10, c.nHour, c.nMinute, 0, 0);
    const test::TTestClock clock(date);
    EXPECT_NEAR(GetProjectedVolume({c.strTicker, c.nBolsa}, TSerieLevel::lvDay, c.nStart, c.nEnd, 1'000, date),
                1'000 / c.dFraction, 1e-6)
        << "case " << &c - cases;
  }
  g_ExchangeManager = nullptr;
}

TEST(ProjectedVolume, NoProjectionWithoutASessionEndOfTheDay) {
  TExchangeManager exchanges;
  g_ExchangeManager = &exchanges;
  {
    const TDateTime date = EncodeDateTime(2026, 6, 10, 12, 0, 0, 0);
    // This clock ends with the block, before the Sunday clock below is made.
    const test::TTestClock clock(date);
    EXPECT_EQ(GetProjectedVolume({"X", 'B'}, TSerieLevel::lvDay, 0, 24, 1'000, date), 0);
    EXPECT_EQ(GetProjectedVolume({"X", 'B'}, TSerieLevel::lvWeek, 0, 24, 1'000, date), 0);
    // A month counts its days whatever the hours: the 10th of 30 days, half of a day of 24 hours.
    EXPECT_NEAR(GetProjectedVolume({"X", 'B'}, TSerieLevel::lvMonth, 0, 24, 1'000, date), 1'000 / (9.5 / 30), 1e-6);
  }
  // A Sunday would have a share of the week below nothing; it projects nothing.
  const TDateTime sunday = EncodeDateTime(2026, 6, 14, 12, 0, 0, 0);
  const test::TTestClock clock(sunday);
  EXPECT_EQ(GetProjectedVolume({"X", 'B'}, TSerieLevel::lvWeek, 10, 17, 1'000, sunday), 0);
  g_ExchangeManager = nullptr;
}

}  // namespace
}  // namespace velmar
