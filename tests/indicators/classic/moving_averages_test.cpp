// The moving average as it follows its series: each kind over a few bars worked by hand, then a tick on the last bar,
// a new bar and edits of older bars; over a calculator base with bars that have no value; the value type it reads;
// and the envelope and the standard deviation on the paths the other tests do not take.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "indicators/classic/average_calc_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;
using enum RuvAverageType;

// A calculator base whose line 0 is the close of each bar, with no value where the close is 0. A tail update
// computes the whole line again and tells from the changed bar.
class TGappedCalc final : public TCalcIndicatorData {
 public:
  TGappedCalc(std::int32_t nID, TCustomCalcSGDB* pdbData)
      : TCalcIndicatorData(nID, IndicatorType::itAverage, pdbData, {}, 1, 0, false) {}

  void CreateIndicatorValues() override {
    Lines()[0].clear();
    if (!m_pdbData || m_pdbData->GetSize() == 0) return;
    m_pdbData->PriorAll();
    do {
      double close = 0;
      m_pdbData->GetValue(this, close);
      Lines()[0].push_back(close == 0 ? NoValue : close);
    } while (m_pdbData->Next());
  }
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override {
    CreateIndicatorValues();
    return nStart;
  }
};

TCalcIndicatorPtr Gapped(TCustomCalcSGDB& serie) {
  TCalcIndicatorPtr base = MakeCalculator<TGappedCalc>(TCalcIndicatorManager::NewIndicatorID(), &serie);
  base->Initialize();
  return base;
}

// Closes 2, 4, 8, 6, 10 with period 3; then the last close ticks to 4, a bar of 7 comes, bar 3 becomes 9 and bar 2
// becomes 5. The exponential factor is 1/2, the Welles one 2/3, the weights 1, 2 and 3 over 6; the ADX kind is the
// Welles average here.
struct TFollowCase {
  std::vector<RuvAverageType> kinds;
  std::vector<double> initial, ticked, added, editedLate, editedEarly;
};

TEST(MovingAverage, EachKindFollowsTicksNewBarsAndEdits) {
  const TFollowCase cases[] = {
      {{kaArithmetic},
       {14.0 / 3, 6, 8},
       {14.0 / 3, 6, 6},
       {14.0 / 3, 6, 6, 17.0 / 3},
       {14.0 / 3, 7, 7, 20.0 / 3},
       {11.0 / 3, 6, 6, 20.0 / 3}},
      {{kaExponential},
       {14.0 / 3, 16.0 / 3, 23.0 / 3},
       {14.0 / 3, 16.0 / 3, 14.0 / 3},
       {14.0 / 3, 16.0 / 3, 14.0 / 3, 35.0 / 6},
       {14.0 / 3, 41.0 / 6, 65.0 / 12, 149.0 / 24},
       {11.0 / 3, 19.0 / 3, 31.0 / 6, 73.0 / 12}},
      {{kaWelles, kaADX},
       {14.0 / 3, 46.0 / 9, 182.0 / 27},
       {14.0 / 3, 46.0 / 9, 128.0 / 27},
       {14.0 / 3, 46.0 / 9, 128.0 / 27, 445.0 / 81},
       {14.0 / 3, 55.0 / 9, 146.0 / 27, 481.0 / 81},
       {11.0 / 3, 49.0 / 9, 134.0 / 27, 457.0 / 81}},
      {{kaWeighted},
       {34.0 / 6, 38.0 / 6, 50.0 / 6},
       {34.0 / 6, 38.0 / 6, 32.0 / 6},
       {34.0 / 6, 38.0 / 6, 32.0 / 6, 35.0 / 6},
       {34.0 / 6, 47.0 / 6, 38.0 / 6, 38.0 / 6},
       {25.0 / 6, 41.0 / 6, 35.0 / 6, 38.0 / 6}},
  };
  for (const TFollowCase& c : cases) {
    for (const RuvAverageType each : c.kinds) {
      const std::string kind = EnumName(each);
      TBarCalcSerie serie({2, 4, 8, 6, 10});
      auto average = Calculator(itAverage, serie, Average(3, each));
      TNewDataListener listener;
      average->AddNotifiable(&listener, 0);
      ExpectLines(average->Values(), {c.initial}, kind + " initial");

      serie.SetLastClose(4);
      ExpectLines(average->Values(), {c.ticked}, kind + " ticked");
      serie.AddBar(7);
      ExpectLines(average->Values(), {c.added}, kind + " added");
      serie.ChangeBar(3, TBarCalcSerie::BarAt(3, 9));
      ExpectLines(average->Values(), {c.editedLate}, kind + " bar 3 edited");
      // Bar 2 lies in the first window: everything is computed again, from wherever the cursor stands.
      serie.NextAll();
      serie.ChangeBar(2, TBarCalcSerie::BarAt(2, 5));
      ExpectLines(average->Values(), {c.editedEarly}, kind + " bar 2 edited");

      // Each change is told from its own bar: the tick from the last one, the new bar from itself, an edit from the
      // edited bar, and the whole line from the bar of its first value.
      std::vector<std::int32_t> starts;
      for (const auto& [nStart, action] : listener.lstNewData) starts.push_back(nStart);
      EXPECT_EQ(starts, (std::vector<std::int32_t>{4, 5, 3, 2})) << kind;
      average->RemoveNotifiable(&listener, false);
    }
  }
}

TEST(MovingAverage, PeriodOneFollowsTheInputs) {
  TBarCalcSerie serie({2, 4, 8});
  auto average = Calculator(itAverage, serie, {IntParam("kaType", static_cast<std::int64_t>(kaExponential))});
  EXPECT_EQ(dynamic_cast<TAverageCalcSGDB&>(*average).Days(), 1);
  serie.SetLastClose(5);
  ExpectLines(average->Values(), {{2, 4, 5}}, "ticked");
  serie.AddBar(3);
  ExpectLines(average->Values(), {{2, 4, 5, 3}}, "added");
}

// The calculator needs one bar more than its period; until then a tick leaves the line empty, and the bar that
// completes it gives the full line.
TEST(MovingAverage, AShortSeriesGrowsIntoItsFirstValues) {
  TBarCalcSerie serie({2, 4, 6});
  auto average = Calculator(itAverage, serie, Average(3, kaWeighted));
  EXPECT_TRUE(average->Values()[0].empty());
  EXPECT_EQ(average->CreateIndicatorValuesRT(2), -1);
  serie.SetLastClose(9);
  EXPECT_TRUE(average->Values()[0].empty());
  serie.AddBar(3);
  // (2 + 8 + 27) / 6 and (4 + 18 + 9) / 6.
  ExpectLines(average->Values(), {{37.0 / 6, 31.0 / 6}}, "grown");
}

// The average reads the value that "vType" names: here the high, where every other value of the bar differs.
TEST(MovingAverage, ReadsTheValueTypeOfItsParameter) {
  std::vector<TTestBar> bars;
  const double highs[] = {5, 9, 4, 8};
  for (std::size_t i = 0; i < 4; ++i) {
    bars.push_back({.dtDate = TBarCalcSerie::MinuteDate(i),
                    .dOpen = 1,
                    .dHigh = highs[i],
                    .dLow = 0.5,
                    .dClose = 2,
                    .dVolume = 100});
  }
  TBarCalcSerie serie(bars, TSerieLevel::lvMinute);
  ParamArray params = Average(2, kaArithmetic);
  params.push_back(IntParam("vType", 2));
  auto average = Calculator(itAverage, serie, std::move(params));
  ExpectLines(average->Values(), {{7, 6.5, 6}}, "highs");
}

// Over a calculator base the leading bars without a value are skipped and counted; a bar without a value later on
// is an empty input, which empties the outputs whose windows hold it.
TEST(MovingAverage, OverABaseWithGapsSkipsOnlyTheLeadingOnes) {
  TBarCalcSerie serie({0, 0, 3, 0, 5, 7, 9});
  auto base = Gapped(serie);
  auto average = Calculator(itAverage, *base, Average(2, kaArithmetic));
  EXPECT_EQ(dynamic_cast<TAverageCalcSGDB&>(*average).ParentOffset(), 2);
  ExpectLines(average->Values(), {{NoValue, NoValue, 6, 8}}, "gapped");
}

// Closes 0, 3, 5, 0, 7, 9, 12 with period 2: the first bar is skipped and bar 3 empties two windows. The last bar
// then loses its value and gets it back as 15 (only the weighted kind, which keeps no previous output, starts that
// window from its seed), and bar 4 becomes 1, so that the window after the empty ones starts from its seed. The
// exponential factor is 2/3, the Welles one 1/2, the weights 1 and 2 over 3.
struct TGapCase {
  std::vector<RuvAverageType> kinds;
  std::vector<double> initial, returned, edited;
};

TEST(MovingAverage, AnUpdateStartsAgainFromTheSeedAfterAnEmptyValue) {
  const TGapCase cases[] = {
      {{kaArithmetic}, {4, NoValue, NoValue, 8, 10.5}, {4, NoValue, NoValue, 8, 12}, {4, NoValue, NoValue, 5, 12}},
      {{kaExponential},
       {4, NoValue, NoValue, 8, 32.0 / 3},
       {4, NoValue, NoValue, 8, 38.0 / 3},
       {4, NoValue, NoValue, 5, 35.0 / 3}},
      {{kaWelles, kaADX}, {4, NoValue, NoValue, 8, 10}, {4, NoValue, NoValue, 8, 11.5}, {4, NoValue, NoValue, 5, 10}},
      {{kaWeighted},
       {13.0 / 3, NoValue, NoValue, 25.0 / 3, 11},
       {13.0 / 3, NoValue, NoValue, 25.0 / 3, 13},
       {13.0 / 3, NoValue, NoValue, 19.0 / 3, 13}},
  };
  for (const TGapCase& c : cases) {
    for (const RuvAverageType each : c.kinds) {
      const std::string kind = EnumName(each);
      TBarCalcSerie serie({0, 3, 5, 0, 7, 9, 12});
      auto base = Gapped(serie);
      auto average = Calculator(itAverage, *base, Average(2, each));
      ExpectLines(average->Values(), {c.initial}, kind + " initial");
      std::vector<double> emptied = c.initial;
      emptied.back() = NoValue;
      serie.SetLastClose(0);
      ExpectLines(average->Values(), {emptied}, kind + " last value gone");
      serie.SetLastClose(15);
      ExpectLines(average->Values(), {c.returned}, kind + " last value back");
      serie.ChangeBar(4, TBarCalcSerie::BarAt(4, 1));
      ExpectLines(average->Values(), {c.edited}, kind + " bar 4 edited");
    }
  }
}

TEST(MovingAverage, AWindowWithAnEmptyValueHasNoSingleAverage) {
  const std::vector<double> list{1, NoValue, 3, 4};
  for (const RuvAverageType kind : {kaArithmetic, kaWeighted}) {
    EXPECT_EQ(TAverageCalcSGDB::CalcAverageAt(list, 2, 2, kind, 0), 0) << EnumName(kind);
    EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 3, 2, kind, 0), kind == kaWeighted ? 11.0 / 3 : 3.5)
        << EnumName(kind);
  }
}

// The recursive kinds read no window: the Welles step of one list position is the one-step routine's own value, and
// the ADX kind keeps its own form. With the input 1 after the average 2 over 3 bars the two forms differ in the
// last bit.
TEST(MovingAverage, OneStepOfTheRecursiveKinds) {
  const std::vector<double> list{4, 6, 1};
  EXPECT_EQ(TAverageCalcSGDB::CalcAverageAt(list, 2, 3, kaWelles, 2), TAverageCalcSGDB::MovingWelles(1, 3, 2));
  EXPECT_EQ(TAverageCalcSGDB::CalcAverageAt(list, 2, 3, kaADX, 2), 5.0 / 3);
  EXPECT_NE(TAverageCalcSGDB::MovingWelles(1, 3, 2), 5.0 / 3);
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 2, 3, kaExponential, 2), 1.5);
}

TEST(Envelope, ItsValueIsTheUpperBand) {
  TBarCalcSerie serie({10, 20, 30});
  ParamArray params = Average(2, kaArithmetic);
  params.push_back(FloatParam("fPercent", 10));
  auto envelope = Calculator(itEnvelope, serie, std::move(params));
  serie.NextAll();
  double value = 0;
  ASSERT_TRUE(envelope->GetValue(nullptr, value));
  EXPECT_DOUBLE_EQ(value, 27.5);
  serie.PriorAll();
  EXPECT_FALSE(envelope->GetValue(nullptr, value));
  EXPECT_EQ(value, 0);
}

// The deviation follows a tick and a new bar, and a series that no longer holds a whole window leaves both lines
// empty.
TEST(StdDev, FollowsTheSeriesAndEmptiesWithIt) {
  TBarCalcSerie serie({1, 2, 3, 4, 9});
  auto deviation = Calculator(itStdDev, serie, Average(3, kaArithmetic));
  const double third = std::sqrt(2.0 / 3);
  serie.SetLastClose(5);
  ExpectLines(deviation->Values(), {{2, 3, 4}, {third, third, third}}, "ticked");
  // The window 4, 5, 9 has the mean 6 and the squares 4, 1 and 9.
  serie.AddBar(9);
  ExpectLines(deviation->Values(), {{2, 3, 4, 6}, {third, third, third, std::sqrt(14.0 / 3)}}, "added");

  serie.Reload({TBarCalcSerie::BarAt(0, 1), TBarCalcSerie::BarAt(1, 2)});
  EXPECT_TRUE(deviation->Values()[0].empty());
  EXPECT_TRUE(deviation->Values()[1].empty());
  serie.NextAll();
  double value = 1;
  EXPECT_FALSE(deviation->GetValue(nullptr, value));
  EXPECT_EQ(value, 0);
}

// A calculation that reports its progress on the way ends at 100, which the main side is told: the full one, and an
// edit of bar 1, whose average is computed again in full and whose deviation again from its first output. A tick on
// the last bar computes only the last output and reports nothing.
TEST(StdDev, ACalculationThatReportsProgressEndsAtFull) {
  TBarCalcSerie serie({1, 2, 3, 4, 9});
  auto deviation = Calculator(itStdDev, serie, Average(3, kaArithmetic));
  EXPECT_EQ(deviation->Progress(), 100);
  deviation->SetMainID(7);
  serie.ChangeBar(1, TBarCalcSerie::BarAt(1, 5));
  // The windows 1, 5, 3 and 5, 3, 4 and 3, 4, 9.
  ExpectLines(deviation->Values(), {{3, 4, 16.0 / 3}, {std::sqrt(8.0 / 3), std::sqrt(2.0 / 3), std::sqrt(62.0 / 9)}},
              "bar 1 edited");
  EXPECT_EQ(deviation->Progress(), 100);
  EXPECT_EQ(deviation->MainProgress(), 100);
  serie.SetLastClose(6);
  EXPECT_EQ(deviation->Progress(), 100);
  EXPECT_EQ(deviation->MainProgress(), 100);
}

// Over a calculator base whose first bar has no value, an edit of bar 2 lies in the first window: the mean and the
// deviation are computed again from the start.
TEST(StdDev, AnEditInTheFirstWindowOverAGappedBase) {
  TBarCalcSerie serie({0, 3, 5, 0, 7, 9, 12});
  auto base = Gapped(serie);
  auto deviation = Calculator(itStdDev, *base, Average(2, kaArithmetic));
  serie.ChangeBar(2, TBarCalcSerie::BarAt(2, 1));
  ASSERT_EQ(deviation->Values()[0].size(), 5u);
  EXPECT_DOUBLE_EQ(deviation->Values()[0][0], 2);
  EXPECT_DOUBLE_EQ(deviation->Values()[1][0], 1);  // 3 and 1 around their mean 2
}

}  // namespace
}  // namespace velmar::test
