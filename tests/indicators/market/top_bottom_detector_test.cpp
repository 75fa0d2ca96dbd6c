// The top and bottom detector: pivots confirmed by counter bars, the restart past a pivot at the first bar, and the
// preview that the forming bar draws and takes back.
#include <gtest/gtest.h>

#include "indicators/market/market_fixture.h"
#include "indicators/market/top_bottom_detector_calc_sgdb.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

using TopBottomDetector = TMarketTest;

ParamArray Detector(std::int64_t nPeriod, bool bPreview = false) {
  return {IntParam("nPeriod", nPeriod), IntParam("bPreview", bPreview ? 1 : 0)};
}

TEST_F(TopBottomDetector, ConfirmsAfterThePeriodOfCounterBars) {
  OnCalc([&] {
    // Two lower lows confirm the top of 12, then two higher highs the bottom of 9; the top at 13 stays a candidate.
    TBarCalcSerie& serie = Serie({HighLow(0, 10, 8), HighLow(1, 12, 10), HighLow(2, 11, 9.5), HighLow(3, 10.5, 9),
                                  HighLow(4, 11, 9.2), HighLow(5, 13, 11)});
    auto* detector = dynamic_cast<TTopBottomDetectorCalcSGDB*>(Request(1, serie, itTopBottomDetector, Detector(2)));
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->Period(), 2);
    ExpectLines(detector->Values(), {{0, 12, 0, 9, 0, 0}}, "period 2");
    double value = 0;
    serie.GoToIndex(3);
    EXPECT_TRUE(detector->GetValue(nullptr, value));
    EXPECT_EQ(value, 9);
    serie.GoToIndex(2);
    EXPECT_FALSE(detector->GetValue(nullptr, value));
    EXPECT_EQ(value, 0);
    Manager().UnrequestIndicatorDataSerie(1);

    // With P = 1 and two bars nothing is detected.
    TBarCalcSerie& two = Serie({HighLow(0, 10, 8), HighLow(1, 12, 10)});
    EXPECT_TRUE(Request(2, two, itTopBottomDetector, Detector(1))->Values()[0].empty());
    Manager().UnrequestIndicatorDataSerie(2);

    // The top at bar 0 is confirmed at once and dropped; the bottom after it stays.
    TBarCalcSerie& first = Serie({HighLow(0, 10, 8), HighLow(1, 9, 7), HighLow(2, 9.5, 7.5)});
    ExpectLines(Request(3, first, itTopBottomDetector, Detector(1))->Values(), {{0, 7, 0}}, "bar 0");
  });
}

struct TPreviewCase {
  bool bPreview;
  std::vector<double> drawn;  // after the forming bar's low breaks under the reference
};

TEST_F(TopBottomDetector, PreviewDrawsFromTheFormingBarAndTakesItBack) {
  const TPreviewCase cases[] = {{false, {0, 12, 9.5, 0, 0}}, {true, {0, 12, 9.5, 11.5, 0}}};
  std::int32_t nMainID = 1;
  for (const TPreviewCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie({HighLow(0, 10, 8), HighLow(1, 12, 10), HighLow(2, 11, 9.5), HighLow(3, 11.5, 10)});
      TCalcIndicatorData* detector = Request(nMainID, serie, itTopBottomDetector, Detector(1, c.bPreview));
      ExpectLines(detector->Values(), {{0, 12, 9.5, 0}}, "full");
      serie.AddBar(HighLow(4, 11, 10.5));
      ExpectLines(detector->Values(), {{0, 12, 9.5, 0, 0}}, "new bar");
      serie.ChangeBar(4, HighLow(4, 11, 9));
      ExpectLines(detector->Values(), {c.drawn}, "tick");
      serie.ChangeBar(4, HighLow(4, 11, 10.5));
      ExpectLines(detector->Values(), {{0, 12, 9.5, 0, 0}}, "tick back");
      Manager().UnrequestIndicatorDataSerie(nMainID++);
    });
  }
}

}  // namespace
}  // namespace velmar::test
