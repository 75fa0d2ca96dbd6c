// The volume profile over a real trade series of an asset on the calculation thread: the ladder and its bucket, a
// history cut into slices against one pass, and the updates of appended and edited trades and of the moving window.
#include <gtest/gtest.h>

#include <numeric>

#include "indicators/flow/volume_profile_calc.h"
#include "series/trade_data_serie.h"
#include "support/bar_calc_serie.h"
#include "support/flow_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class VolumeProfile : public TFlowTest {
 protected:
  TVolumeProfileCalc* Profile(ParamArray params = {}) {
    return dynamic_cast<TVolumeProfileCalc*>(Request(itVolumeProfile, std::move(params)));
  }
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

// A window of 5 minutes: the timer empties the levels of the trades that left it, and the largest level is the
// largest of those that stay.
TEST_F(VolumeProfile, TheWindowTimerEmptiesTheOldTradesLevels) {
  OnCalc([&] {
    // The clock stands at 11:00.
    LoadTrades({TSerieFixture::Trade(June(10, 10, 56) + OneSecond, 1, 10.00, 50),
                TSerieFixture::Trade(June(10, 10, 59), 2, 10.01, 20)});
    TVolumeProfileCalc* profile = Profile({IntParam("MinutesInterval", 5)});
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->Periods().size(), 1u);
    ASSERT_EQ(profile->Periods()[0].nQtdMax, 50);
    profile->OnIntervalChange(June(10, 11, 2));
    const VolumeProfileRec& period = profile->Periods()[0];
    EXPECT_EQ(LevelsQuantity(period), 20);
    EXPECT_EQ(period.lstPrices[0].nQtd, 0);
    EXPECT_EQ(period.nQtdMax, 20);
    EXPECT_EQ(period.nQtdMaxPrice, 10.01);
  });
}

}  // namespace
}  // namespace velmar::test
