// Darvas boxes: drawn on the bar that breaks out, up or down, and never while they hold.
#include <gtest/gtest.h>

#include "indicators/market/darvas_box_calc.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

using DarvasBox = TMarketTest;

// A top of 10 at bar 0, a bottom of 7 made at bar 3, and a box that holds on bars 4 and 5.
std::vector<TTestBar> Box() {
  return {HighLow(0, 10, 8), HighLow(1, 9, 7),   HighLow(2, 9.5, 7.5),
          HighLow(3, 9, 7),  HighLow(4, 9, 7.5), HighLow(5, 9.5, 7.2)};
}

struct TBreakCase {
  const char* name;
  TTestBar breaking;
};

TEST_F(DarvasBox, DrawnOnTheBarThatBreaksOut) {
  const TBreakCase cases[] = {{"up", HighLow(6, 11, 9)}, {"down", HighLow(6, 9, 6)}};
  std::int32_t nMainID = 1;
  for (const TBreakCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(Box());
      auto* box = dynamic_cast<TDarvasBoxCalc*>(Request(nMainID, serie, itDarvasBox, {}));
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->DoubleValued());
      ExpectLines(box->Values(), {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, std::string(c.name) + " holding");
      serie.AddBar(c.breaking);
      ExpectLines(box->Values(), {{10, 10, 10, 10, 10, 10, 0}, {7, 7, 7, 7, 7, 7, 0}}, c.name);
      EXPECT_EQ(box->LastPosition(), 5);
      ExpectLines(box->Values(), FullLines(serie, itDarvasBox, {}), std::string(c.name) + " as a full calculation");
      Manager().UnrequestIndicatorDataSerie(nMainID++);
    });
  }
}

TEST_F(DarvasBox, AChangedBarBetweenBoxesRestartsAfterTheBoxBeforeIt) {
  OnCalc([&] {
    // A box over bars 0 to 5, a top search that moves on at bar 8, and a second box over bars 8 to 12.
    std::vector<TTestBar> bars = Box();
    for (const TTestBar& bar :
         {HighLow(6, 11, 9), HighLow(7, 10, 9.5), HighLow(8, 12, 10), HighLow(9, 11, 10.5), HighLow(10, 11, 10.2),
          HighLow(11, 11, 10), HighLow(12, 11, 10.5), HighLow(13, 13, 11)}) {
      bars.push_back(bar);
    }
    TBarCalcSerie& serie = Serie(bars);
    TCalcIndicatorData* box = Request(1, serie, itDarvasBox, {});
    ExpectLines(
        box->Values(),
        {{10, 10, 10, 10, 10, 10, 0, 0, 12, 12, 12, 12, 12, 0}, {7, 7, 7, 7, 7, 7, 0, 0, 10, 10, 10, 10, 10, 0}},
        "two boxes");
    // Bar 7 now makes the top of 13, which bar 13 no longer breaks.
    serie.ChangeBar(7, HighLow(7, 13, 9.5));
    ExpectLines(box->Values(),
                {{10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0}, {7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
                "one box");
  });
}

TEST_F(DarvasBox, ARisingSeriesDrawsNothing) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({HighLow(0, 10, 9), HighLow(1, 11, 10), HighLow(2, 12, 11), HighLow(3, 13, 12)});
    ExpectLines(Request(1, serie, itDarvasBox, {})->Values(), {{0, 0, 0, 0}, {0, 0, 0, 0}}, "rising");
  });
}

}  // namespace
}  // namespace velmar::test
