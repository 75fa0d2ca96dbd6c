// The TPO profile over the real minute and trade series of an asset on the calculation thread: the ladder and its
// touches, the point of control, value area and initial balance, the real-time update of the newest profile and
// what goes to the main side whole or row by row.
#include <gtest/gtest.h>

#include "indicators/flow/tpo_profile_calc.h"
#include "platform/bytes.h"
#include "support/flow_fixture.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

using enum TTradeType;

ParamRec Int(std::string name, std::int64_t value) {
  return {.Name = std::move(name), .ParamType = TLanguageDataType::dtInteger, .Value = value};
}
ParamRec Float(std::string name, double value) {
  return {
      .Name = std::move(name), .ParamType = TLanguageDataType::dtFloat, .Value = std::bit_cast<std::int64_t>(value)};
}

// Rows of those TPO counts, lowest first.
MarketProfileRec Rows(const std::vector<std::int32_t>& counts, std::int32_t nOpen = 0) {
  MarketProfileRec profile;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    profile.lstPrices.push_back({.curPrice = 10 + 0.01 * static_cast<double>(i),
                                 .lstAlphabetVal = std::vector<double>(10, 0.0),
                                 .nTPO = counts[i]});
    profile.nTPOSum += counts[i];
  }
  profile.nOpenIndex = nOpen;
  return profile;
}

class TPOProfile : public TFlowTest {
 protected:
  ~TPOProfile() override {
    OnCalc([&] { m_Bars.reset(); });
  }

  TCustomCalcPriceSGDB& Bars() {
    if (!m_Bars) {
      m_Bars = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                      1, TSerieLevel::lvMinute);
    }
    return *m_Bars;
  }
  void LoadBars(const std::vector<QuoteRec>& bars) {
    TSerieFixture::Load<QuoteRec>(*Bars().DataSerie(), bars);
    Bars().RefreshData();
  }
  void AppendBar(const QuoteRec& bar) { Bars().DataSerie()->AddQuote(RecordBytes(bar), true); }
  // A profile of one-minute periods over the minute bars, unless the parameters say otherwise.
  TTPOProfileCalc& Profile(ParamArray params = {}) {
    params.push_back(Int("Interval", 1));
    auto* calc = dynamic_cast<TTPOProfileCalc*>(Request(IndicatorType::itTPOProfile, std::move(params)));
    EXPECT_NE(calc, nullptr);
    return *calc;
  }
  static std::vector<std::int32_t> Counts(const MarketProfileRec& profile) {
    std::vector<std::int32_t> counts;
    for (const MarketPriceRec& row : profile.lstPrices) counts.push_back(row.nTPO);
    return counts;
  }
  static std::vector<double> Prices(const MarketProfileRec& profile) {
    std::vector<double> prices;
    for (const MarketPriceRec& row : profile.lstPrices) prices.push_back(row.curPrice);
    return prices;
  }

  std::unique_ptr<TCustomCalcPriceSGDB> m_Bars;
};

// Statistics.

TEST_F(TPOProfile, TheValueAreaTakesTheLargerPairOfRowsUntilItHoldsTheShare) {
  OnCalc([&] {
    LoadBars({TSerieFixture::Bar(June(10, 10), 10, 10, 10, 10)});
    struct TCase {
      std::vector<std::int32_t> counts;
      double f;
      std::int32_t nVAL, nPOC, nVAH;
    };
    const TCase cases[] = {
        // 18 TPOs: 5 at row 3, then rows 1 and 2 (6 against 5), then rows 4 and 5 (3 against 1).
        {{1, 2, 4, 5, 3, 2, 1}, 0.7, 1, 3, 5},
        // With no share one pair is taken, below on a tie.
        {{1, 2, 4, 5, 3, 2, 1}, 0, 1, 3, 3},
        {{1, 1, 5, 1, 1}, 0, 0, 2, 2},
        // Rows 1 and 4 have the most; 4 is closer to the middle index 3.
        {{1, 6, 2, 1, 6, 1}, 0, 2, 4, 4},
        // Rows 1 and 3 are as close to the middle index 2: the lower wins.
        {{1, 6, 1, 6}, 0.7, 1, 1, 3},
        {{7}, 0.7, 0, 0, 0},
        // The point of control at the top: the upper side has no row and never wins; both sides spent end it.
        {{1, 1, 1, 9}, 1.0, 0, 3, 3},
        {{9, 1, 1, 1}, 1.0, 0, 0, 3},
    };
    for (const TCase& c : cases) {
      TTPOProfileCalc& calc = Profile({Float("sPercValueArea", c.f)});
      MarketProfileRec profile = Rows(c.counts);
      calc.CalculateValueArea(profile);
      EXPECT_EQ(profile.nPOCIndex, c.nPOC) << testing::PrintToString(c.counts) << " f=" << c.f;
      EXPECT_EQ(profile.nVALIndex, c.nVAL) << testing::PrintToString(c.counts) << " f=" << c.f;
      EXPECT_EQ(profile.nVAHIndex, c.nVAH) << testing::PrintToString(c.counts) << " f=" << c.f;
      Manager().UnrequestIndicatorDataSerie(&calc);
    }
  });
}

// The opening row 2; rows 1 and 3 were touched in the first two periods, row 0 only later, row 4 not at all.
TEST_F(TPOProfile, TheInitialBalanceReachesOutOverTheFirstTwoPeriods) {
  MarketProfileRec profile = Rows({1, 1, 1, 1, 0, 1}, 2);
  for (const std::size_t i : {1, 2}) profile.lstPrices[i].lstAlphabetVal[0] = 1;
  profile.lstPrices[3].lstAlphabetVal[1] = 1;
  profile.lstPrices[0].lstAlphabetVal[4] = 1;
  profile.lstPrices[5].lstAlphabetVal[3] = 1;
  TTPOProfileCalc::CalculateInitialBalance(profile);
  EXPECT_EQ(profile.nIBLowerIndex, 1);
  EXPECT_EQ(profile.nIBUpperIndex, 4);
  // An opening row touched only later is the balance alone.
  MarketProfileRec late = Rows({1, 1, 1}, 1);
  late.lstPrices[1].lstAlphabetVal[5] = 1;
  TTPOProfileCalc::CalculateInitialBalance(late);
  EXPECT_EQ(late.nIBLowerIndex, 1);
  EXPECT_EQ(late.nIBUpperIndex, 1);
}

// The full calculation.

// Bars of 10.01 to 10.03, 10.00 to 10.02 and 9.99 to 10.00, opening at 10.02: the ladder grows at both ends and the
// opening row follows its price.
TEST_F(TPOProfile, EveryBarTouchesEachRowOfItsRangeInItsOwnPeriod) {
  OnCalc([&] {
    LoadBars({TSerieFixture::Bar(June(10, 10, 0), 10.02, 10.03, 10.01, 10.02),
              TSerieFixture::Bar(June(10, 10, 1), 10.01, 10.02, 10.00, 10.01),
              TSerieFixture::Bar(June(10, 10, 2), 10.00, 10.00, 9.99, 9.99)});
    TTPOProfileCalc& calc = Profile();
    ASSERT_EQ(calc.Profiles().size(), 1U);
    const MarketProfileRec& profile = calc.Profiles()[0];
    EXPECT_EQ(Prices(profile), (std::vector<double>{9.99, 10.00, 10.01, 10.02, 10.03}));
    EXPECT_EQ(Counts(profile), (std::vector<std::int32_t>{1, 2, 2, 2, 1}));
    EXPECT_EQ(profile.nTPOSum, 8);
    EXPECT_EQ(profile.nOpenIndex, 3);
    EXPECT_EQ(profile.curOpen, 10.02);
    EXPECT_EQ(profile.curClose, 9.99);
    EXPECT_EQ(profile.curMaxValue, 1);
    // Row 10.01: periods 0 and 1.
    EXPECT_EQ(profile.lstPrices[2].lstAlphabetVal[0], 1);
    EXPECT_EQ(profile.lstPrices[2].lstAlphabetVal[1], 1);
    EXPECT_EQ(profile.lstPrices[2].lstAlphabetVal[2], 0);
    EXPECT_EQ(calc.FullSent(), 1);
    EXPECT_EQ(calc.Progress(), 100);
  });
}

TEST_F(TPOProfile, EachSessionHasItsProfileAndAPeriodBelowAMinuteGivesNone) {
  OnCalc([&] {
    LoadBars({TSerieFixture::Bar(June(10, 10, 0), 10, 10, 10, 10), TSerieFixture::Bar(June(10, 10, 1), 10, 10, 10, 10),
              TSerieFixture::Bar(June(11, 10, 0), 11, 11, 11, 11)});
    TTPOProfileCalc& calc = Profile();
    ASSERT_EQ(calc.Profiles().size(), 2U);
    EXPECT_EQ(Counts(calc.Profiles()[0]), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(calc.Profiles()[0].lstPrices[0].lstAlphabetVal[1], 1);
    EXPECT_EQ(Prices(calc.Profiles()[1]), (std::vector<double>{11}));
    EXPECT_LT(calc.Profiles()[0].dtEnd, calc.Profiles()[1].dtStart);
    TTPOProfileCalc* none = dynamic_cast<TTPOProfileCalc*>(
        Request(IndicatorType::itTPOProfile, {Int("Interval", 0)}, TSerieLevel::lvMinute));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->Profiles().empty());
    EXPECT_EQ(none->Progress(), 100);
  });
}

// A bar over more than 100,000 increments adds no rows.
TEST_F(TPOProfile, AWildBarAddsNoRows) {
  OnCalc([&] {
    LoadBars(
        {TSerieFixture::Bar(June(10, 10, 0), 10, 10, 10, 10), TSerieFixture::Bar(June(10, 10, 1), 10, 5'000, 10, 10)});
    const TTPOProfileCalc& calc = Profile();
    ASSERT_EQ(calc.Profiles().size(), 1U);
    EXPECT_EQ(Prices(calc.Profiles()[0]), (std::vector<double>{10}));
  });
}

// The volume heat walks the trades: a cell holds the volume of its period, counted once as a TPO.
TEST_F(TPOProfile, TheVolumeHeatAddsEachTradesVolumeToItsCell) {
  OnCalc([&] {
    LoadBars({TSerieFixture::Bar(June(10, 10, 0), 10, 10, 10, 10)});
    LoadTrades({TSerieFixture::Trade(June(10, 10, 0) + 1 / 86'400.0, 1, 10, 3, ttBuyer),
                TSerieFixture::Trade(June(10, 10, 0) + 20 / 86'400.0, 2, 10, 4, ttSeller),
                TSerieFixture::Trade(June(10, 10, 2) + 5 / 86'400.0, 3, 10.01, 2, ttBuyer),
                // Cross trades are not shown.
                TSerieFixture::Trade(June(10, 10, 3), 4, 10.02, 9, ttCrossTrade)});
    TTPOProfileCalc& calc = Profile({Int("ptType", 2)});
    ASSERT_NE(calc.OwnSerie(), nullptr);
    EXPECT_EQ(calc.OwnSerie()->GetLevel(), TSerieLevel::lvTrade);
    ASSERT_EQ(calc.Profiles().size(), 1U);
    const MarketProfileRec& profile = calc.Profiles()[0];
    EXPECT_EQ(Prices(profile), (std::vector<double>{10, 10.01}));
    EXPECT_EQ(Counts(profile), (std::vector<std::int32_t>{1, 1}));
    const std::vector<double>& row = profile.lstPrices[0].lstAlphabetVal;
    const auto nOpenMinutes = MinutesBetween(June(10, 10, 0), profile.dtStart);
    EXPECT_EQ(row[static_cast<std::size_t>(nOpenMinutes)], 70);
    EXPECT_EQ(profile.curMaxValue, 70);
    // Two weeks before the session's opening, from the Monday of that week.
    EXPECT_EQ(DayOfTheWeek(calc.StartDate()), 1);
    EXPECT_LE(calc.StartDate(), June(10) - 14);
    EXPECT_GT(calc.StartDate(), June(10) - 21);
  });
}

// The real-time update.

TEST_F(TPOProfile, ANewItemOfTheSessionGoesRowByRowAndANewSessionWhole) {
  OnCalc([&] {
    LoadBars({TSerieFixture::Bar(June(10, 10, 0), 10, 10.01, 10, 10.01)});
    TTPOProfileCalc& calc = Profile();
    ASSERT_EQ(calc.FullSent(), 1);
    AppendBar(TSerieFixture::Bar(June(10, 10, 1), 10.01, 10.03, 10.01, 10.03));
    EXPECT_EQ(calc.PartialSent(), 1);
    // Only the close's row is touched.
    EXPECT_EQ(Prices(calc.Profiles()[0]), (std::vector<double>{10, 10.01, 10.02, 10.03}));
    EXPECT_EQ(Counts(calc.Profiles()[0]), (std::vector<std::int32_t>{1, 1, 0, 1}));
    // The same bar told again touches its cell again.
    AppendBar(TSerieFixture::Bar(June(10, 10, 1), 10.01, 10.03, 10.01, 10.02));
    EXPECT_EQ(calc.PartialSent(), 2);
    EXPECT_EQ(Counts(calc.Profiles()[0]), (std::vector<std::int32_t>{1, 1, 1, 1}));
    AppendBar(TSerieFixture::Bar(June(11, 10, 0), 10.5, 10.5, 10.5, 10.5));
    EXPECT_EQ(calc.FullSent(), 2);
    ASSERT_EQ(calc.Profiles().size(), 2U);
    EXPECT_EQ(Prices(calc.Profiles()[1]), (std::vector<double>{10.5}));
  });
}

// An edited bar of the earlier session goes into that session's profile, and the hand-over is whole; a start below
// the previous one computes nothing.
TEST_F(TPOProfile, AnOlderItemGoesIntoTheProfileOfItsSession) {
  OnCalc([&] {
    LoadBars({TSerieFixture::Bar(June(10, 10, 0), 10, 10, 10, 10), TSerieFixture::Bar(June(10, 10, 1), 10, 10, 10, 10),
              TSerieFixture::Bar(June(11, 10, 0), 11, 11, 11, 11)});
    TTPOProfileCalc& calc = Profile();
    ASSERT_EQ(calc.Profiles().size(), 2U);
    AppendBar(TSerieFixture::Bar(June(10, 10, 1), 10, 10.01, 10, 10.01));
    EXPECT_EQ(Prices(calc.Profiles()[0]), (std::vector<double>{10, 10.01}));
    // The bar of 11 June after it is counted again: its cell grows, its row keeps one TPO.
    ASSERT_EQ(Prices(calc.Profiles()[1]), (std::vector<double>{11}));
    const MarketPriceRec& row = calc.Profiles()[1].lstPrices[0];
    const auto cell = [&] { return *std::ranges::max_element(row.lstAlphabetVal); };
    EXPECT_EQ(row.nTPO, 1);
    EXPECT_EQ(cell(), 2);
    EXPECT_EQ(calc.FullSent(), 2);
    EXPECT_EQ(calc.PartialSent(), 0);
    calc.OnNewData(calc.OwnSerie(), 2, TDataChangeAction::caEdited, 0);
    EXPECT_EQ(cell(), 3);
    EXPECT_EQ(calc.PartialSent(), 1);
    // A start below the previous one computes nothing, and the next start is measured against it.
    calc.OnNewData(calc.OwnSerie(), 1, TDataChangeAction::caEdited, 0);
    EXPECT_EQ(cell(), 3);
    calc.OnNewData(calc.OwnSerie(), 2, TDataChangeAction::caEdited, 0);
    EXPECT_EQ(cell(), 4);
  });
}

// Progress.

// The calculators over a series of their own: 0.4 of its loading, 0.1 of the base's and 0.5 of their own.
TEST_F(TPOProfile, ProgressWeighsTheLoadingOfTheCalculatorsOwnSeries) {
  OnCalc([&] {
    LoadBars({TSerieFixture::Bar(June(10, 10, 0), 10, 10, 10, 10)});
    LoadTrades({TSerieFixture::Trade(June(10, 10, 0) + 1 / 86'400.0, 1, 10, 3, ttBuyer)});
    for (const IndicatorType type :
         {IndicatorType::itTPOProfile, IndicatorType::itCandleAgressor, IndicatorType::itTradeDetectorPrice}) {
      SCOPED_TRACE(static_cast<int>(type));
      TCalcIndicatorData* calc = Request(type, {Int("Interval", 1)});
      ASSERT_NE(calc, nullptr);
      TCustomCalcSGDB* own = nullptr;
      ASSERT_TRUE(calc->OwnSerieProgress(own));
      ASSERT_NE(own, nullptr);
      calc->SetMainID(7);
      calc->NotificaProgress(100);
      calc->NotificaProgress(40);
      const double dBase = calc->DataSource()->GetLoadingProgress();
      EXPECT_EQ(calc->MainProgress(), std::lround(0.4 * own->GetLoadingProgress() + 0.1 * dBase + 0.5 * 40));
      EXPECT_NE(calc->MainProgress(), std::lround(0.8 * dBase + 0.2 * 40));
      calc->SetMainID(-1);
      Manager().UnrequestIndicatorDataSerie(calc);
    }
  });
}

// The distance between two rows follows the asset: an index steps by ten points unless its book steps by more, a
// crypto asset by its quantity step when that is larger than its book's, and any other asset by a thousandth at least.
TEST_F(TPOProfile, TheRowsStepByTheIncrementOfTheirKindOfAsset) {
  struct TCase {
    const char* name;
    TAssetIdentifier AssetID;
    double dBookStep;
    double dQtdStep;
    double dIncrement;
  };
  const TCase cases[] = {
      {"an index whose book steps by 5", {"IBOV", 'B'}, 5, 1, 10},
      {"an index whose book steps by 10", {"IBOV", 'B'}, 10, 1, 10},
      {"an index whose book steps by 25", {"IBOV", 'B'}, 25, 1, 25},
      {"the other index", {"DJI", 'B'}, 0.01, 1, 10},
      {"a stock of tiny steps", {"ITSA4", 'B'}, 0.0001, 1, 0.001},
      {"a stock at the floor", {"BBAS3", 'B'}, 0.001, 1, 0.001},
      {"a stock above the floor", {"BBDC4", 'B'}, 0.002, 1, 0.002},
      {"a crypto pair of a larger quantity step", {"BTC/BRL", 16}, 0.01, 0.5, 0.5},
      {"a crypto pair of a smaller quantity step, below the floor", {"ETH/BRL", 16}, 0.0001, 0.00001, 0.0001},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnCalc([&] {
      TCalcAsset& asset = *Loader().GetAsset(c.AssetID, {.bCreateAsset = true, .bCreateData = true});
      TNewTickerInfo info = TTestLoader::StockInfo(c.AssetID.strTicker);
      info.AssetID = c.AssetID;
      info.dPriceBookInc = c.dBookStep;
      info.dQtdIncrement = c.dQtdStep;
      asset.AddDescription(info);
      ASSERT_EQ(asset.PriceBookIncrement(), c.dBookStep);
      ASSERT_EQ(asset.IsCripto(), c.AssetID.nBolsa == 16);
      auto minutes = std::make_unique<TCustomCalcPriceSGDB>(
          *asset.CalcData(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1, TSerieLevel::lvMinute);
      TSerieFixture::Load<QuoteRec>(*minutes->DataSerie(),
                                    std::vector{TSerieFixture::Bar(June(10, 10), 100, 100, 100, 100, 10)});
      minutes->RefreshData();
      auto* profile = dynamic_cast<TTPOProfileCalc*>(asset.IndicatorManager()->RequestIndicatorDataSerie(
          -1, TSerieLevel::lvMinute, 1, 1, IndicatorType::itTPOProfile, {Int("Interval", 1)}, nullptr));
      ASSERT_NE(profile, nullptr);
      EXPECT_DOUBLE_EQ(profile->MinIncrement(), c.dIncrement);
      asset.IndicatorManager()->UnrequestIndicatorDataSerie(profile);
    });
  }
}

}  // namespace
}  // namespace velmar::test
