// The volume profile over a real trade series of an asset on the calculation thread: the ladder and its bucket, a
// history cut into slices against one pass, and the updates of appended and edited trades and of the moving window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "calc/calc_adjust_manager.h"
#include "indicators/flow/volume_profile_calc.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/profile_data.h"
#include "loaders/asset.h"
#include "series/trade_data_serie.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"
#include "support/flow_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

ParamRec DateParam(std::string name, TDateTime value) {
  return {
      .Name = std::move(name), .ParamType = TLanguageDataType::dtFloat, .Value = std::bit_cast<std::int64_t>(value)};
}

class VolumeProfile : public TFlowTest {
 protected:
  TVolumeProfileCalc* Profile(ParamArray params = {}) {
    return dynamic_cast<TVolumeProfileCalc*>(Request(itVolumeProfile, std::move(params)));
  }
  void ChartHears(bool bRanked);
  static std::int64_t LevelsQuantity(const VolumeProfileRec& period) {
    return std::accumulate(period.lstPrices.begin(), period.lstPrices.end(), std::int64_t{0},
                           [](std::int64_t n, const VolumePriceRec& level) { return n + level.nQtd; });
  }
};

TEST_F(VolumeProfile, AWideRangeGrowsTheBucketToAThousandthOfIt) {
  OnCalc([&] {
    LoadTrades({TSerieFixture::Trade(June(10, 10, 1), 1, 0.5, 10), TSerieFixture::Trade(June(10, 10, 2), 2, 2500, 20),
                TSerieFixture::Trade(June(10, 10, 3), 3, 5000.5, 30)});
    TVolumeProfileCalc* profile = Profile();
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->Periods().size(), 1u);
    const VolumeProfileRec& period = profile->Periods()[0];
    EXPECT_EQ(profile->MinIncrement(), 5);
    ASSERT_EQ(period.lstPrices.size(), 1'002u);
    EXPECT_EQ(period.lstPrices.front().curPrice, 0);
    EXPECT_EQ(period.lstPrices.back().curPrice, 5'005);
    EXPECT_EQ(period.lstPrices[0].nQtd, 10);      // 0.5 in [0, 5)
    EXPECT_EQ(period.lstPrices[500].nQtd, 20);    // 2500
    EXPECT_EQ(period.lstPrices[1'000].nQtd, 30);  // 5000.5 in [5000, 5005)
    EXPECT_EQ(period.nQtdMax, 30);
    EXPECT_EQ(period.nQuantidade, 60);
  });
}

TEST_F(VolumeProfile, ANaNOrInfinitePriceIsNeverCounted) {
  OnCalc([&] {
    LoadTrades({TSerieFixture::Trade(June(10, 10, 1), 1, 10, 10)});
    TVolumeProfileCalc* profile = Profile();
    ASSERT_NE(profile, nullptr);
    for (const double dPrice :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
      EXPECT_FALSE(profile->AcceptTrade(TSerieFixture::Trade(June(10, 10, 2), 2, dPrice, 5))) << dPrice;
    }
    EXPECT_TRUE(profile->AcceptTrade(TSerieFixture::Trade(June(10, 10, 2), 2, 10.5, 5)));
    // Off-exchange trades never count, whatever the filters.
    EXPECT_FALSE(
        profile->AcceptTrade(TSerieFixture::Trade(June(10, 10, 2), 2, 10.5, 5, TTradeType::ttOffExchangeBuyer)));
  });
}

// A later step of the period that finds a wider range grows the bucket: the levels laid at the finer spacing go into
// the level of the new spacing that holds their price, and every later trade finds its own level.
TEST_F(VolumeProfile, ALaterWiderStepMergesTheLadder) {
  // More than a page of trades near 100, then one at 300 in the same session.
  std::vector<IntraSignal> trades = TradeSeries(10'000, June(10, 10), 100, 0.01);
  trades.push_back(TSerieFixture::Trade(June(10, 10) + 10'001 / 86'400.0, 10'001, 300, 7));
  UseSmallSlices();
  TVolumeProfileCalc* profile = nullptr;
  bool bPaused = false;
  OnCalc([&] {
    LoadTrades(trades);
    profile = Profile();
    bPaused = profile && profile->ContinueCalc();
  });
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(bPaused);
  FinishSlices(profile);
  OnCalc([&] {
    ASSERT_EQ(profile->Periods().size(), 1u);
    const VolumeProfileRec& period = profile->Periods()[0];
    const std::int64_t nAll = std::accumulate(trades.begin(), trades.end(), std::int64_t{0},
                                              [](std::int64_t n, const IntraSignal& t) { return n + t.nQtd; });
    EXPECT_EQ(LevelsQuantity(period), nAll);
    EXPECT_EQ(period.nQuantidade, nAll);
    // Every level holds only trades of its own price range.
    const double dBucket = profile->MinIncrement();
    EXPECT_GT(dBucket, 0.01);
    for (const VolumePriceRec& level : period.lstPrices) {
      if (level.curPrice > 250) {
        EXPECT_EQ(level.nQtd, level.curPrice <= 300 && level.curPrice + dBucket > 300 ? 7 : 0) << level.curPrice;
      }
    }
  });
}

// Two million trades over three days, ten a second: a pass cut into many slices gives the periods of one pass, and
// its levels hold every trade.
TEST_F(VolumeProfile, ALongHistoryInSlicesGivesWhatOnePassGives) {
  const std::vector<IntraSignal> trades = TradeSeries(2'000'000, June(8, 10), 100, 0.01, 0.1);
  TVolumeProfileCalc* whole = nullptr;
  OnCalc([&] {
    LoadTrades(trades);
    whole = Profile();
  });
  ASSERT_NE(whole, nullptr);
  std::vector<VolumeProfileRec> expected;
  OnCalc([&] {
    EXPECT_FALSE(whole->ContinueCalc());
    expected = whole->Periods();
  });
  UseSmallSlices();
  TVolumeProfileCalc* sliced = nullptr;
  bool bPaused = false;
  OnCalc([&] {
    sliced = Profile({IntParam("Days", 4)});
    bPaused = sliced && sliced->ContinueCalc();
  });
  ASSERT_NE(sliced, nullptr);
  EXPECT_TRUE(bPaused);
  FinishSlices(sliced);
  OnCalc([&] {
    ASSERT_EQ(sliced->Periods().size(), expected.size());
    std::int64_t nSum = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const VolumeProfileRec& a = sliced->Periods()[i];
      const VolumeProfileRec& e = expected[i];
      EXPECT_EQ(a.dtDate, e.dtDate) << i;
      EXPECT_EQ(a.nQuantidade, e.nQuantidade) << i;
      EXPECT_EQ(a.nQtdMax, e.nQtdMax) << i;
      EXPECT_EQ(LevelsQuantity(a), a.nQuantidade) << i;
      ASSERT_EQ(a.lstPrices.size(), e.lstPrices.size()) << i;
      for (std::size_t k = 0; k < e.lstPrices.size(); ++k) {
        EXPECT_EQ(a.lstPrices[k].nQtd, e.lstPrices[k].nQtd) << i << " " << k;
        EXPECT_NEAR(a.lstPrices[k].curPrice, e.lstPrices[k].curPrice, 1e-9) << i << " " << k;
      }
      nSum += a.nQuantidade;
    }
    const std::int64_t nAccepted = std::accumulate(trades.begin(), trades.end(), std::int64_t{0},
                                                   [](std::int64_t n, const IntraSignal& t) { return n + t.nQtd; });
    EXPECT_EQ(nSum, nAccepted);
  });
}

TEST_F(VolumeProfile, AppendedTradesGoToTheirLevelOrOpenAPeriod) {
  TVolumeProfileCalc* profile = nullptr;
  OnCalc([&] {
    LoadTrades({TSerieFixture::Trade(June(10, 10, 1), 1, 10, 10), TSerieFixture::Trade(June(10, 10, 2), 2, 10.02, 20)});
    profile = Profile({IntParam("Interval", 1), IntParam("Offset", 5)});
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->Periods().size(), 1u);
    EXPECT_EQ(profile->NextCandle(), June(10, 10, 5));
    AppendTrade(TSerieFixture::Trade(June(10, 10, 3), 3, 10.01, 40));
    ASSERT_EQ(profile->Periods().size(), 1u);
    const VolumeProfileRec& period = profile->Periods()[0];
    ASSERT_EQ(period.lstPrices.size(), 3u);
    EXPECT_EQ(period.lstPrices[1].nQtd, 40);
    EXPECT_EQ(period.nQtdMax, 40);
    EXPECT_EQ(period.nQtdMaxPrice, 10.01);
    // After the period's end a new one opens.
    AppendTrade(TSerieFixture::Trade(June(10, 10, 6), 4, 10.01, 5));
    ASSERT_EQ(profile->Periods().size(), 2u);
    EXPECT_EQ(profile->Periods()[1].nQuantidade, 5);
    EXPECT_EQ(profile->Periods()[1].dtDate, June(10, 10, 5));
  });
}

// Trades of 10 at 10.00, 20 at 10.01 and 30 at 10.02; trade 2 becomes 25 at 10.02. A window of 0 minutes is no window:
// the edit takes the quantity from its old level and puts it on the new one, in every mode.
TEST_F(VolumeProfile, AnEditMovesQuantityBetweenLevelsAndAnOlderTradeKeepsTheLastDate) {
  for (const std::int64_t nWindow : {-1, 0}) {
    SCOPED_TRACE(nWindow);
    OnCalc([&] {
      LoadTrades({TSerieFixture::Trade(June(10, 10, 1), 1, 10.00, 10),
                  TSerieFixture::Trade(June(10, 10, 2), 2, 10.01, 20),
                  TSerieFixture::Trade(June(10, 10, 3), 3, 10.02, 30)});
      TVolumeProfileCalc* profile = Profile({IntParam("MinutesInterval", nWindow)});
      ASSERT_NE(profile, nullptr);
      ASSERT_EQ(profile->Periods().size(), 1u);
      auto& series = dynamic_cast<TTradeDataSerie&>(*Trades().DataSerie());
      series.AddTrade(TSerieFixture::Trade(June(10, 10, 2), 2, 10.02, 25), true);
      const VolumeProfileRec& period = profile->Periods()[0];
      ASSERT_EQ(period.lstPrices.size(), 3u);
      EXPECT_EQ(period.lstPrices[1].nQtd, 0);
      EXPECT_EQ(period.lstPrices[2].nQtd, 55);
      EXPECT_EQ(period.nQtdMax, 55);
      EXPECT_EQ(LevelsQuantity(period), 65);
      // An older trade told late leaves the period's last trade where it was.
      series.AddTrade(TSerieFixture::Trade(June(10, 10, 2) + OneSecond, 9, 10.00, 5), true);
      EXPECT_EQ(profile->Periods()[0].lstPrices[0].nQtd, 15);
      EXPECT_EQ(profile->Periods()[0].dtLastTrade, June(10, 10, 3));
      Manager().UnrequestIndicatorDataSerie(profile);
    });
  }
}

// A window of N minutes: the timer empties the levels of the trades that left it, and the largest level is the
// largest of those that stay. At 11:00 the trades of 10:59:10 and 10:59:40 are in a window of one minute and in one of
// five; at 11:00:30 the window of one minute starts at 10:59:30, and so does the window of five at 11:04:30.
TEST_F(VolumeProfile, TheWindowTimerEmptiesTheOldTradesLevels) {
  struct TCase {
    std::int64_t nMinutes;
    TDateTime dtTimer;
  };
  for (const TCase& c : {TCase{5, June(10, 11, 4) + 30 * OneSecond}, TCase{1, June(10, 11) + 30 * OneSecond}}) {
    SCOPED_TRACE(c.nMinutes);
    OnCalc([&] {
      // The clock stands at 11:00.
      LoadTrades({TSerieFixture::Trade(June(10, 10, 59) + 10 * OneSecond, 1, 10.00, 50),
                  TSerieFixture::Trade(June(10, 10, 59) + 40 * OneSecond, 2, 10.01, 20)});
      TVolumeProfileCalc* profile = Profile({IntParam("MinutesInterval", c.nMinutes)});
      ASSERT_NE(profile, nullptr);
      ASSERT_EQ(profile->Periods().size(), 1u);
      ASSERT_EQ(profile->Periods()[0].nQtdMax, 50);
      profile->OnIntervalChange(c.dtTimer);
      const VolumeProfileRec& period = profile->Periods()[0];
      EXPECT_EQ(LevelsQuantity(period), 20);
      EXPECT_EQ(period.lstPrices[0].nQtd, 0);
      EXPECT_EQ(period.nQtdMax, 20);
      EXPECT_EQ(period.nQtdMaxPrice, 10.01);
      Manager().UnrequestIndicatorDataSerie(profile);
    });
  }
}

// The three trades that most tests below start from: 10 at 10.00, 20 at 10.01 and 30 at 10.02.
std::vector<IntraSignal> ThreeLevels() {
  return {TSerieFixture::Trade(June(10, 10, 1), 1, 10.00, 10), TSerieFixture::Trade(June(10, 10, 2), 2, 10.01, 20),
          TSerieFixture::Trade(June(10, 10, 3), 3, 10.02, 30)};
}

// A single value as the strategy language reads it, with the position of the base series' last bar.
double Item(TVolumeProfileCalc& profile, std::int64_t nAux, bool* pAnswered = nullptr) {
  double dValue = -1;
  const bool bAnswered = profile.GetBasicItem(0, dValue, nAux);
  if (pAnswered) *pAnswered = bAnswered;
  return dValue;
}

// The items of ranks 0, 1, ... as many as expected, read at once.
std::vector<double> Ranks(TVolumeProfileCalc& profile, std::size_t nCount) {
  std::vector<double> ranks;
  for (std::size_t k = 0; k < nCount; ++k) ranks.push_back(Item(profile, static_cast<std::int64_t>(k)));
  return ranks;
}
using TRanks = std::vector<double>;

// The highest volumes by rank follow every hand-over: an appended trade, an inserted one and an edit each re-rank the
// levels, and rank 0 of the quantities answers the period's largest level without ranking.
TEST_F(VolumeProfile, TheRanksOfTheLevelsFollowAppendedInsertedAndEditedTrades) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({IntParam("ReturnType", 4)});  // the highest volumes
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->Periods().size(), 1u);
    bool bAnswered = false;
    EXPECT_EQ(Item(*profile, 0, &bAnswered), 30);
    EXPECT_TRUE(bAnswered);
    EXPECT_EQ(Item(*profile, 1), 20);
    EXPECT_EQ(Item(*profile, 2), 10);
    EXPECT_EQ(Item(*profile, 3), 0);  // no fourth level
    // 25 more at 10.00 make it the largest: 35, 30, 20.
    AppendTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.00, 25));
    EXPECT_EQ(Ranks(*profile, 3), (TRanks{35, 30, 20}));
    // An older trade told late, 40 at 10.01: 60, 35, 30.
    auto& series = dynamic_cast<TTradeDataSerie&>(*Trades().DataSerie());
    series.AddTrade(TSerieFixture::Trade(June(10, 10, 2) + OneSecond, 9, 10.01, 40), true);
    EXPECT_EQ(Ranks(*profile, 3), (TRanks{60, 35, 30}));
    // Trade 4 corrected to 1 at 10.02: 10.00 falls back to 10, 10.02 rises to 31: 60, 31, 10.
    series.AddTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.02, 1), true);
    EXPECT_EQ(Ranks(*profile, 3), (TRanks{60, 31, 10}));
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// The prices of the highest volumes: rank 0 of the quantities is the largest level's price, other ranks come from the
// last hand-over.
TEST_F(VolumeProfile, ThePricesOfTheHighestVolumesFollowAnAppendedTrade) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({IntParam("ReturnType", 3)});  // the prices of the highest volumes
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(Ranks(*profile, 3), (TRanks{10.02, 10.01, 10.00}));
    AppendTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.00, 25));
    EXPECT_EQ(Ranks(*profile, 3), (TRanks{10.00, 10.02, 10.01}));
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// By number of trades the largest level is the one with most trades, not most quantity: 10.00 has two small trades.
TEST_F(VolumeProfile, ByNumberOfTradesTheLargestLevelIsTheBusiest) {
  OnCalc([&] {
    std::vector<IntraSignal> trades = ThreeLevels();
    trades.push_back(TSerieFixture::Trade(June(10, 10, 4), 4, 10.00, 1));
    LoadTrades(trades);
    TVolumeProfileCalc* profile = Profile({IntParam("ReturnType", 4), IntParam("VolumeType", 2)});
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(Ranks(*profile, 2), (TRanks{2, 1}));
    AppendTrade(TSerieFixture::Trade(June(10, 10, 5), 5, 10.02, 1));
    AppendTrade(TSerieFixture::Trade(June(10, 10, 6), 6, 10.02, 1));
    EXPECT_EQ(Ranks(*profile, 3), (TRanks{3, 2, 1}));
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// An edit leaves the largest level alone unless it took quantity from that level, and then the largest is found again
// among all the levels, the first of equal ones winning. Trades at the first index are left out: a change there
// computes the whole profile again.
TEST_F(VolumeProfile, OnlyAnEditThatTakesFromTheLargestLevelFindsTheLargestAgain) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({IntParam("ReturnType", 3)});
    ASSERT_NE(profile, nullptr);
    auto& series = dynamic_cast<TTradeDataSerie&>(*Trades().DataSerie());
    // Trade 2 moves from 10.01 to 10.00: 10.00 and 10.02 hold 30 each, and 10.02 came first to 30.
    series.AddTrade(TSerieFixture::Trade(June(10, 10, 2), 2, 10.00, 20), true);
    const VolumeProfileRec& period = profile->Periods()[0];
    EXPECT_EQ(period.lstPrices[0].nQtd, 30);
    EXPECT_EQ(period.lstPrices[1].nQtd, 0);
    EXPECT_EQ(period.lstPrices[2].nQtd, 30);
    EXPECT_EQ(period.nQtdMax, 30);
    EXPECT_EQ(period.nQtdMaxPrice, 10.02);
    // Trade 3 becomes 5 at 10.01: 10.02 is empty, and 10.00 is the largest.
    series.AddTrade(TSerieFixture::Trade(June(10, 10, 3), 3, 10.01, 5), true);
    EXPECT_EQ(period.lstPrices[0].nQtd, 30);
    EXPECT_EQ(period.lstPrices[1].nQtd, 5);
    EXPECT_EQ(period.lstPrices[2].nQtd, 0);
    EXPECT_EQ(period.nQtdMax, 30);
    EXPECT_EQ(period.nQtdMaxPrice, 10.00);
    EXPECT_EQ(Item(*profile, 0), 10.00);
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// Without a window, an appended trade only adds: the earlier trades stay in their levels, and nothing is logged as an
// error about the volume series.
TEST_F(VolumeProfile, WithoutAWindowAnAppendedTradeOnlyAdds) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile();
    ASSERT_NE(profile, nullptr);
    AppendTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.01, 7));
    const VolumeProfileRec& period = profile->Periods()[0];
    EXPECT_EQ(period.lstPrices[0].nQtd, 10);
    EXPECT_EQ(period.lstPrices[1].nQtd, 27);
    EXPECT_EQ(period.lstPrices[2].nQtd, 30);
    EXPECT_EQ(LevelsQuantity(period), 67);
    EXPECT_EQ(period.dtLastTrade, June(10, 10, 4));
  });
  EXPECT_FALSE(m_Log.Contains("AdjustVolumeSerieWithTrade"));
}

// In the daily mode the first trade at the next session's opening restarts the profile there: the day before is gone.
// The session after that restarts it again.
TEST_F(VolumeProfile, TheDailyModeRestartsAtTheNextSessionsFirstTrade) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({IntParam("VolumeAtPrice", 1), IntParam("PeriodType", 3)});
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(LevelsQuantity(profile->Periods().back()), 60);
    const auto nextOpening = [&](TDateTime dtIn) {
      return Asset().AfterDateManager().GetNextSession(Asset().GetMarketSession(dtIn, false)).GetOpenTime();
    };
    const auto all = [&] {
      std::int64_t nAll = 0;
      for (const VolumeProfileRec& period : profile->Periods()) nAll += LevelsQuantity(period);
      return nAll;
    };
    const TDateTime dtNext = nextOpening(June(10, 10));
    ASSERT_GT(dtNext, June(10, 10, 3));
    AppendTrade(TSerieFixture::Trade(dtNext, 4, 10.01, 7));
    EXPECT_EQ(profile->StartDate(), dtNext);
    EXPECT_EQ(all(), 7);
    const TDateTime dtAfter = nextOpening(dtNext);
    ASSERT_GT(dtAfter, dtNext);
    AppendTrade(TSerieFixture::Trade(dtAfter - OneSecond, 5, 10.02, 3));
    EXPECT_EQ(profile->StartDate(), dtNext);
    EXPECT_EQ(all(), 10);
    AppendTrade(TSerieFixture::Trade(dtAfter, 6, 10.00, 2));
    EXPECT_EQ(profile->StartDate(), dtAfter);
    EXPECT_EQ(all(), 2);
  });
  EXPECT_FALSE(m_Log.Contains("#Log#Error       TVolumeProfileCalc.CreateIndicatorValuesRT")) << m_Log.Text();
}

// A cancelled last trade leaves its level, and the trade appended after it, at the same index, counts. Trades told
// again from an index below the last notice's are a re-delivery, and no path tells appended trades from the very index
// of the last notice, where the trade already counted would count again: the nearest is this one, where the series
// tells of the cancellation at the index of the trade now last, one before, so that the trade appended next comes from
// a later index than the last notice.
TEST_F(VolumeProfile, ATradeAppendedInPlaceOfACancelledOneCounts) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile();
    ASSERT_NE(profile, nullptr);
    auto& series = dynamic_cast<TTradeDataSerie&>(*Trades().DataSerie());
    TNewDataListener told;
    profile->TradeSerie()->AddNotifiable(&told, 0);
    AppendTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.01, 7));
    ASSERT_EQ(series.DelTrade({.dtDate = June(10, 10, 4), .nTradeNumber = 4}), 3);
    AppendTrade(TSerieFixture::Trade(June(10, 10, 5), 5, 10.00, 4));
    profile->TradeSerie()->RemoveNotifiable(&told, false);
    using enum TDataChangeAction;
    EXPECT_THAT(told.lstNewData,
                testing::ElementsAre(std::pair(3, caAdded), std::pair(2, caDeleted), std::pair(3, caAdded)));
    const VolumeProfileRec& period = profile->Periods()[0];
    EXPECT_EQ(period.lstPrices[0].nQtd, 14);
    EXPECT_EQ(period.lstPrices[1].nQtd, 20);
    EXPECT_EQ(period.nQuantidade, 64);
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// What the main side holds after the window timer: the levels of the trades that left are empty there and the largest
// is the one that stayed, whether the levels are ranked (for the highest volumes) or not (for the volume).
TEST_F(VolumeProfile, TheMainSideSeesTheLevelsThatTheWindowTimerEmptied) {
  for (const bool bRanked : {true, false}) {
    SCOPED_TRACE(bRanked);
    velmar::TAsset& asset = *m_Main->GetAsset(m_AssetID);
    TIndicatorData* holder = asset.IndicatorManager().GetIndicatorDataSerie(
        {.Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = itVolumeProfile}, nullptr);
    auto& profiles = dynamic_cast<TVolumeProfileData&>(*holder);
    TVolumeProfileCalc* profile = nullptr;
    OnCalc([&] {
      // The clock stands at 11:00.
      profile = Profile({IntParam("MinutesInterval", 5), IntParam("ReturnType", bRanked ? 4 : 0)});
      ASSERT_NE(profile, nullptr);
      profile->SetMainID(holder->ID());
      LoadTrades({TSerieFixture::Trade(June(10, 10, 55) + OneSecond, 1, 10.00, 50),
                  TSerieFixture::Trade(June(10, 10, 56), 2, 10.01, 40),
                  TSerieFixture::Trade(June(10, 10, 59), 3, 10.02, 20)});
      ASSERT_EQ(profile->Periods().size(), 1u);
    });
    Flush();
    ASSERT_EQ(profiles.Profiles().size(), 1u);
    ASSERT_EQ(profiles.Profiles()[0].lstPrices.size(), 3u);
    EXPECT_EQ(profiles.Profiles()[0].lstPrices[0].nQtd, 50);
    if (bRanked) {
      EXPECT_EQ(profiles.Profiles()[0].lstPrices[0].nRank, 0);
    }
    // At 11:02 the window begins at 10:57: trades 1 and 2 leave it.
    OnCalc([&] { profile->OnIntervalChange(June(10, 11, 2)); });
    Flush();
    ASSERT_EQ(profiles.Profiles().size(), 1u);
    const VolumeProfileRec& period = profiles.Profiles()[0];
    ASSERT_EQ(period.lstPrices.size(), 3u);
    EXPECT_EQ(period.lstPrices[0].nQtd, 0);
    EXPECT_EQ(period.lstPrices[1].nQtd, 0);
    EXPECT_EQ(period.lstPrices[2].nQtd, 20);
    if (bRanked) {
      EXPECT_EQ(period.lstPrices[2].nRank, 0);
      EXPECT_EQ(period.lstPrices[0].nRank, 1);
      EXPECT_EQ(period.lstPrices[1].nRank, 2);
    }
    EXPECT_EQ(period.nQtdMax, 20);
    EXPECT_EQ(period.nQtdMaxPrice, 10.02);
    OnCalc([&] { Manager().UnrequestIndicatorDataSerie(profile); });
    asset.IndicatorManager().ReleaseIndicatorDataSerie(holder, nullptr, true);
  }
}

// What the chart hears from the main side: the first changed row, and the summary when the largest level changed.
class TChartListener final : public IIndicatorDataNotifiable {
 public:
  std::vector<std::int32_t> lstStarts;
  void OnNewData(TIndicatorData&, std::int32_t nIndex) override { lstStarts.push_back(nIndex); }
  void OnNewColor(TIndicatorData&, std::int32_t) override {}
  void OnNewWidth(TIndicatorData&, std::int32_t) override {}
  void OnLoadingProgress(TIndicatorData&) override {}
};

// A tick, an edit and a cancelled trade each tell the chart of every row they changed once, and of the summary when
// the largest level changed; with ranked levels (for the highest volumes) the rows whose rank moved are among them. A
// trade of the next session opens a period and sends the whole profile.
TEST_F(VolumeProfile, TheChartHearsOfEachChangedRowOnceAndOfANewPeriodAsAWhole) { ChartHears(true); }
TEST_F(VolumeProfile, WithoutRanksTheChartHearsOnlyOfTheRowsTheTradesChanged) { ChartHears(false); }

void VolumeProfile::ChartHears(bool bRanked) {
  velmar::TAsset& asset = *m_Main->GetAsset(m_AssetID);
  TChartListener chart;
  TIndicatorData* holder = asset.IndicatorManager().GetIndicatorDataSerie(
      {.Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = itVolumeProfile}, &chart);
  const auto& profiles = dynamic_cast<TVolumeProfileData&>(*holder);
  TVolumeProfileCalc* profile = nullptr;
  TDateTime dtNextSession = 0;
  OnCalc([&] {
    profile = Profile({IntParam("ReturnType", bRanked ? 4 : 0)});  // the highest volumes, or the agent's volume
    ASSERT_NE(profile, nullptr);
    profile->SetMainID(holder->ID());
    LoadTrades(ThreeLevels());
    dtNextSession =
        Asset().AfterDateManager().GetNextSession(Asset().GetMarketSession(June(10, 10), false)).GetOpenTime();
  });
  Flush();
  ASSERT_EQ(profiles.Profiles().size(), 1u);
  EXPECT_THAT(chart.lstStarts, testing::ElementsAre(TVolumeProfileData::c_nAllProfiles));
  // The chart's own bars come again whole: the profile, built from its trades, has nothing to tell.
  chart.lstStarts.clear();
  OnCalc([&] { profile->OnNewData(profile->DataSource(), 0, TDataChangeAction::caFull, 0); });
  Flush();
  EXPECT_TRUE(chart.lstStarts.empty());
  const std::int32_t S = TVolumeProfileData::c_nLastSummary;
  struct TStep {
    const char* strWhat;
    std::function<void(TTradeDataSerie&)> apply;
    std::vector<std::int32_t> lstStarts;  // what the chart hears, with ranked levels and without
    std::vector<std::int32_t> lstStartsUnranked;
    std::vector<std::int64_t> lstQtd;  // 10.00, 10.01, 10.02
    std::vector<std::int32_t> lstRanks;
    std::int64_t nQtdMax;
  };
  const TStep steps[] = {
      // 25 more at 10.00: it becomes the largest (35, 30, 20) and the two others move down a rank.
      {"a tick",
       [&](TTradeDataSerie&) { AppendTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.00, 25)); },
       {0, S, 2, 1},
       {0, S},
       {35, 20, 30},
       {0, 2, 1},
       35},
      // Trade 4 corrected to 1 at 10.02: 31, 20 and 10, the largest found again.
      {"an edit",
       [&](TTradeDataSerie& series) { series.AddTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.02, 1), true); },
       {2, S, 0, 1},
       {2, S, 0},
       {10, 20, 31},
       {2, 1, 0},
       31},
      // Trade 3, 30 at 10.02, cancelled: 10.01 is the largest.
      {"a cancelled trade",
       [&](TTradeDataSerie& series) { ASSERT_GE(series.DelTrade({.dtDate = June(10, 10, 3), .nTradeNumber = 3}), 0); },
       {2, S, 1, 0},
       {2, S},
       {10, 20, 1},
       {1, 0, 2},
       20},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.strWhat);
    chart.lstStarts.clear();
    OnCalc([&] { step.apply(dynamic_cast<TTradeDataSerie&>(*Trades().DataSerie())); });
    Flush();
    EXPECT_THAT(chart.lstStarts, testing::ElementsAreArray(bRanked ? step.lstStarts : step.lstStartsUnranked));
    ASSERT_EQ(profiles.Profiles().size(), 1u);
    const VolumeProfileRec& shown = profiles.Profiles()[0];
    ASSERT_EQ(shown.lstPrices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(shown.lstPrices[i].nQtd, step.lstQtd[i]) << i;
      EXPECT_EQ(shown.lstPrices[i].nRank, bRanked ? step.lstRanks[i] : -1) << i;
    }
    EXPECT_EQ(shown.nQtdMax, step.nQtdMax);
  }
  // The next session's first trade opens a second period: the whole profile goes again.
  chart.lstStarts.clear();
  OnCalc([&] { AppendTrade(TSerieFixture::Trade(dtNextSession, 5, 10.01, 7)); });
  Flush();
  EXPECT_THAT(chart.lstStarts, testing::ElementsAre(TVolumeProfileData::c_nAllProfiles));
  ASSERT_EQ(profiles.Profiles().size(), 2u);
  EXPECT_EQ(profiles.Profiles()[1].nQuantidade, 7);
  OnCalc([&] { Manager().UnrequestIndicatorDataSerie(profile); });
  asset.IndicatorManager().ReleaseIndicatorDataSerie(holder, &chart, true);
}

// A notification that tells again of trades from an earlier index counts none of them twice.
TEST_F(VolumeProfile, TradesToldAgainAreNotCountedTwice) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile();
    ASSERT_NE(profile, nullptr);
    AppendTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.01, 7));
    AppendTrade(TSerieFixture::Trade(June(10, 10, 5), 5, 10.00, 1));
    profile->OnNewData(profile->TradeSerie(), 3, TDataChangeAction::caAdded, 0);
    const VolumeProfileRec& period = profile->Periods()[0];
    EXPECT_EQ(period.lstPrices[0].nQtd, 11);
    EXPECT_EQ(period.lstPrices[1].nQtd, 27);
    EXPECT_EQ(period.lstPrices[2].nQtd, 30);
    EXPECT_EQ(period.nQuantidade, 68);
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// A range that starts at 10:01:30 today, a trade's time, is built from the trades. A trade told late at the very start
// of the range belongs to it.
TEST_F(VolumeProfile, ALateTradeAtTheStartOfARangeCounts) {
  const TDateTime dtStart = June(10, 10, 1) + 30 * OneSecond;
  OnCalc([&] {
    LoadTrades({TSerieFixture::Trade(dtStart, 1, 10.00, 10), TSerieFixture::Trade(June(10, 10, 2), 2, 10.01, 20),
                TSerieFixture::Trade(June(10, 10, 3), 3, 10.02, 30)});
    TVolumeProfileCalc* profile = Profile({DateParam("StartDate", dtStart)});
    ASSERT_NE(profile, nullptr);
    ASSERT_FALSE(profile->MustUseVolumeSerie());
    ASSERT_EQ(profile->Periods().size(), 1u);
    ASSERT_EQ(profile->Periods()[0].lstPrices[0].nQtd, 10);
    auto& series = dynamic_cast<TTradeDataSerie&>(*Trades().DataSerie());
    series.AddTrade(TSerieFixture::Trade(dtStart, 9, 10.00, 5), true);
    const VolumeProfileRec& period = profile->Periods()[0];
    EXPECT_EQ(period.lstPrices[0].nQtd, 15);
    EXPECT_EQ(period.nQuantidade, 65);
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// A range that no trade had reached yet: its first trade opens the period, which starts where the range starts.
TEST_F(VolumeProfile, TheFirstTradeOfAnEmptyRangeOpensItsPeriodAtTheRangesStart) {
  const TDateTime dtStart = June(10, 10, 5) + 30 * OneSecond;
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({DateParam("StartDate", dtStart)});
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->Periods().empty());
    AppendTrade(TSerieFixture::Trade(June(10, 10, 6), 4, 10.01, 7));
    ASSERT_EQ(profile->Periods().size(), 1u);
    const VolumeProfileRec& period = profile->Periods()[0];
    EXPECT_EQ(period.dtDate, dtStart);
    EXPECT_EQ(period.nQuantidade, 7);
    EXPECT_EQ(period.dtLastTrade, June(10, 10, 6));
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// A profile of the day so far read from the server's volume at price: its totals end at trade 1, and the trades after
// it come from the trade series, once each, also those appended later.
class VolumeProfileFromTotals : public VolumeProfile {
 protected:
  ~VolumeProfileFromTotals() override {
    OnCalc([&] { m_lstVolume.clear(); });
  }
  // The totals of 10 June up to trade 1, at 10:01: nQtd at 10.00, bought, as the series of that factor holds them. On
  // the calculation thread.
  void LoadTotals(std::int32_t nFactor = 1, std::int64_t nQtd = 10) {
    VolumeQuoteRec item{.dtDate = June(10, 10, 1), .nQuoteNumber = 1, .dPrice = 10.00};
    item.nAgrQtdBuy = nQtd;
    item.nAgrNegBuy = 1;
    item.sAgrVolBuy = 10.0 * static_cast<double>(nQtd);
    const std::vector<VolumeQuoteRec> items{item};
    // The series of that range, as the profile opens it.
    auto& volume = m_lstVolume.emplace_back(std::make_unique<TCustomCalcPriceSGDB>(
        DataOf(), false, TFrequencySerieUpdate::fsuUnknown, 0, June(10), nullptr, nFactor, 1, TSerieLevel::lvVolume));
    TCustomDataSerie& serie = *volume->DataSerie();
    serie.AddHistory(TSerieFixture::Batch<VolumeQuoteRec>(serie.DataSerieID(), items),
                     {.DataSerieID = serie.DataSerieID(),
                      .qidBegin = {June(10), 0},
                      .qidEnd = {0, 0},
                      .nCandles = 10'000,
                      .dtLastTrade = June(10, 10, 1),
                      .nLastTrade = 1});
    volume->RefreshData();
  }
  // The quantity of the level of the price in the profile's last period, or -1 without one.
  static std::int64_t LevelQtd(const TVolumeProfileCalc& profile, double dPrice) {
    for (const VolumePriceRec& l : profile.Periods().back().lstPrices) {
      if (std::abs(l.curPrice - dPrice) < 1e-9) return l.nQtd;
    }
    return -1;
  }

  std::vector<std::unique_ptr<TCustomCalcPriceSGDB>> m_lstVolume;
};

TEST_F(VolumeProfileFromTotals, TheTradesAfterTheTotalsAreAddedOnce) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({DateParam("StartDate", June(10)), IntParam("ReturnType", 3)});
    ASSERT_NE(profile, nullptr);
    LoadTotals();
    ASSERT_EQ(profile->Periods().size(), 1u);
    // Trade 1 is in the totals; trades 2 and 3 are added to them, and 10.02 becomes the largest.
    EXPECT_EQ(LevelQtd(*profile, 10.00), 10);
    EXPECT_EQ(LevelQtd(*profile, 10.01), 20);
    EXPECT_EQ(LevelQtd(*profile, 10.02), 30);
    EXPECT_EQ(profile->Periods()[0].nQtdMax, 30);
    EXPECT_EQ(profile->Periods()[0].nQtdMaxPrice, 10.02);
    // Two appended trades count once each.
    AppendTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.01, 5));
    AppendTrade(TSerieFixture::Trade(June(10, 10, 5), 5, 10.00, 1));
    EXPECT_EQ(LevelQtd(*profile, 10.00), 11);
    EXPECT_EQ(LevelQtd(*profile, 10.01), 25);
    EXPECT_EQ(LevelQtd(*profile, 10.02), 30);
    Manager().UnrequestIndicatorDataSerie(profile);
  });
  EXPECT_TRUE(m_Log.Contains("TVolumeProfileCalc.OnNewData VolumeSerie recebida. TradeSize=3 Asset=")) << m_Log.Text();
}

// The trade series' history that comes again after the totals were read computes nothing again and is logged as such.
TEST_F(VolumeProfileFromTotals, TheTradeHistoryComingAgainIsLoggedAndComputesNothing) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({DateParam("StartDate", June(10))});
    ASSERT_NE(profile, nullptr);
    LoadTotals();
    ASSERT_EQ(LevelQtd(*profile, 10.01), 20);
    LoadTrades(ThreeLevels());
    EXPECT_EQ(LevelQtd(*profile, 10.00), 10);
    EXPECT_EQ(LevelQtd(*profile, 10.01), 20);
    EXPECT_EQ(LevelQtd(*profile, 10.02), 30);
    Manager().UnrequestIndicatorDataSerie(profile);
  });
  EXPECT_TRUE(
      m_Log.Contains("TVolumeProfileCalc.OnNewData TradeSerie atFull apos primeiro calc completo, sem recalculo. "
                     "TradeSize=3 Asset="))
      << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("AddedType = atNothing"));
}

// A trade that reached the trade series after the totals were read, without being told, is added with the first
// appended trade, once.
TEST_F(VolumeProfileFromTotals, ATradeThatCameUntoldIsAddedWithTheFirstAppendedOne) {
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({DateParam("StartDate", June(10))});
    ASSERT_NE(profile, nullptr);
    LoadTotals();
    ASSERT_EQ(LevelQtd(*profile, 10.01), 20);
    auto& series = dynamic_cast<TTradeDataSerie&>(*Trades().DataSerie());
    ASSERT_GE(series.AddTrade(TSerieFixture::Trade(June(10, 10, 4), 4, 10.01, 5), false), 0);
    ASSERT_EQ(LevelQtd(*profile, 10.01), 20);
    AppendTrade(TSerieFixture::Trade(June(10, 10, 5), 5, 10.00, 1));
    EXPECT_EQ(LevelQtd(*profile, 10.00), 11);
    EXPECT_EQ(LevelQtd(*profile, 10.01), 25);
    EXPECT_EQ(LevelQtd(*profile, 10.02), 30);
    AppendTrade(TSerieFixture::Trade(June(10, 10, 6), 6, 10.02, 2));
    EXPECT_EQ(LevelQtd(*profile, 10.01), 25);
    EXPECT_EQ(LevelQtd(*profile, 10.02), 32);
    EXPECT_EQ(profile->Periods().back().nQuantidade, 68);
    Manager().UnrequestIndicatorDataSerie(profile);
  });
}

// Another view of the adjustments gives the totals another factor: the profile opens the series of that factor, keeps
// what it shows until its data arrives, and then shows the new totals with the trades after them.
TEST_F(VolumeProfileFromTotals, ANewAdjustmentFactorReadsTheTotalsAgain) {
  TShownAdjustments shown;
  OnCalc([&] {
    LoadTrades(ThreeLevels());
    TVolumeProfileCalc* profile = Profile({DateParam("StartDate", June(10))});
    ASSERT_NE(profile, nullptr);
    LoadTotals();
    ASSERT_EQ(LevelQtd(*profile, 10.00), 10);
    TCustomCalcPriceSGDB* before = profile->VolumeSerie();
    ASSERT_NE(before, nullptr);
    const std::int32_t nBefore = before->GetFactor();
    // The same factor changes nothing.
    profile->OnNewData(profile->DataSource(), 0, TDataChangeAction::caNothing, 0);
    EXPECT_EQ(profile->VolumeSerie(), before);
    EXPECT_EQ(LevelQtd(*profile, 10.00), 10);
    // Splits shown or not shown: another factor.
    TCalcAdjustManager& adjusts = *Daemon().AdjustManager();
    shown = adjusts.Shown();
    adjusts.ChangeAdjustView({.bShowSplits = !shown.bShowSplits, .bShowDividends = shown.bShowDividends});
    const std::int32_t nFactor = adjusts.GetAdjustFactor({m_AssetID, TSerieLevel::lvVolume, 1});
    ASSERT_NE(nFactor, nBefore);
    profile->OnNewData(profile->DataSource(), 0, TDataChangeAction::caNothing, 0);
    ASSERT_NE(profile->VolumeSerie(), nullptr);
    EXPECT_EQ(profile->VolumeSerie()->GetFactor(), nFactor);
    EXPECT_EQ(LevelQtd(*profile, 10.00), 10);
    // The totals of the new factor: 40 at 10.00, then trades 2 and 3 from the trade series.
    LoadTotals(nFactor, 40);
    EXPECT_EQ(LevelQtd(*profile, 10.00), 40);
    EXPECT_EQ(LevelQtd(*profile, 10.01), 20);
    EXPECT_EQ(LevelQtd(*profile, 10.02), 30);
    Manager().UnrequestIndicatorDataSerie(profile);
    adjusts.ChangeAdjustView(shown);
  });
}

}  // namespace
}  // namespace velmar::test
