/*
 * Compiles short Strix programs, runs them on one chosen bar and checks what the plot, text and
 * drawing functions pass on. TPlotRun connects the machine to recording receivers, so a test reads
 * its result from the recorded calls, from the lines added to the result series or from the
 * program's variables. Plot numbers count from 1 in a program and from 0 in the records. Bad
 * arguments do not end a run: the call is skipped or falls back to a default, and at most a
 * message stays on the machine.
 */
#include "strategy/library/language_plot_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/strix_fixture.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

using test::TStrixRun;

// A run whose indicator and text receivers record what reaches them.
struct TPlotRun : TStrixRun {
  // The number of closes sets the number of bars: the default three allow RunBar(0) to RunBar(2).
  explicit TPlotRun(std::string_view text, std::vector<double> closes = {10, 11, 12}) : TStrixRun(text, closes) {
    vm.SetIndicatorStrategy(&indicator);
    vm.SetTextStrategy(&texts);
  }
  // Lists each write in the order it was made, so two writes to one line on the same bar give two
  // pairs.
  std::vector<std::pair<std::int32_t, double>> Lines() const {
    std::vector<std::pair<std::int32_t, double>> lines;
    for (const auto& added : result.Added()) lines.emplace_back(added.nLine, added.dValue);
    return lines;
  }
  test::TRecordingIndicatorStrategy indicator;
  test::TRecordingTextStrategy texts;
};

using TLines = std::vector<std::pair<std::int32_t, double>>;

TEST(StrixPlotFunctions, NumberedPlotsWriteTheirLine) {
  // PlotN(1, 7) and PlotN(99, 8) reach the lines that Plot and Plot99 have already written, 0 and
  // 98, which shows that both ways share one numbering.
  TPlotRun run("BEGIN Plot(1); Plot2(2); Plot4(4); Plot5(5); Plot42(42); Plot99(99); PlotN(1, 7); PlotN(99, 8); END");
  ASSERT_TRUE(run.compiled.bParsed);
  ASSERT_TRUE(run.RunBar(0));
  EXPECT_EQ(run.Lines(), (TLines{{0, 1}, {1, 2}, {3, 4}, {4, 5}, {41, 42}, {98, 99}, {0, 7}, {98, 8}}));
  EXPECT_TRUE(run.vm.ExecError().empty());
}

// The language base lives as long as each test, because these tests compare the wording of
// messages.
class StrixPlotErrors : public testing::Test, private test::TEnglishLanguage {};

TEST_F(StrixPlotErrors, PlotNOutOfRangeLeavesTheErrorAndWritesNothing) {
  // 100 and 0 lie just outside the valid 1 to 99; -1 covers a negative index.
  for (const char* line : {"100", "0", "-1"}) {
    TPlotRun run(std::string("BEGIN PlotN(") + line + ", 5); Plot2(3); END");
    ASSERT_TRUE(run.compiled.bParsed) << line;
    // The bar still counts as run although an error text is left, so a caller has to look at
    // ExecError as well as at the result.
    EXPECT_TRUE(run.RunBar(0)) << line;
    EXPECT_EQ(run.vm.ExecError(), "Invalid index for plot found. Valid indexes are from 1 up to 99") << line;
    // The run goes on.
    EXPECT_EQ(run.Lines(), (TLines{{1, 3}})) << line;
  }
}

TEST(StrixPlotFunctions, WithoutAResultSeriesNothingIsWritten) {
  TPlotRun run("BEGIN Plot(1); PlotN(100, 1); END");
  // PlotN(100, 1) would leave the range message if there were a series. Here the message stays
  // empty too: without a series the index is not reported.
  run.vm.SetResultSerie(nullptr);
  ASSERT_TRUE(run.RunBar(0));
  EXPECT_TRUE(run.Lines().empty());
  EXPECT_TRUE(run.vm.ExecError().empty());
}

TEST(StrixPlotFunctions, PlotSettingsStayWithinTheProgramsLines) {
  TPlotRun run(
      "BEGIN Plot(1); Plot2(2); SetPlotWidth(1, 6); SetPlotWidth(1, 0); SetPlotWidth(2, 5); SetPlotWidth(3, 2); "
      "NoPlot(1); SetPlotColor(3, 255); SetPlotColor(2, 255); SetPlotType(2, 1); SetPlotStyle(1, 2); "
      "SetPlotType(0, 1); END");
  ASSERT_TRUE(run.compiled.bParsed);
  ASSERT_TRUE(run.RunBar(1));
  // Width and colour records begin with the bar (1), then the line from 0 and the value; type and
  // style records have no bar. "SetPlotWidth 1 0 0" comes from NoPlot(1), which hides a line by
  // giving it the width 0 that SetPlotWidth itself refuses.
  EXPECT_EQ(run.indicator.calls,
            (std::vector<std::string>{"SetPlotWidth 1 1 5", "SetPlotWidth 1 0 0", "SetPlotColor 1 1 255",
                                      "SetPlotType 1 1", "SetPlotStyle 0 2"}));
}

TEST(StrixPlotFunctions, PlotGetters) {
  const auto read = [](test::TRecordingIndicatorStrategy* indicator, std::int32_t nWidth) {
    TPlotRun run(
        "VAR W, W0, C, C0: INTEGER; BEGIN Plot(1); W := GetPlotWidth(1); W0 := GetPlotWidth(0); "
        "C := GetPlotColor(1); C0 := GetPlotColor(2); END");
    run.indicator.nWidth = nWidth;
    run.indicator.nColor = 65535;
    // The argument only tells whether there is a receiver; the one connected is the run's own,
    // which holds the width and colour set above.
    run.vm.SetIndicatorStrategy(indicator ? &run.indicator : nullptr);
    EXPECT_TRUE(run.RunBar(0));
    return std::vector<std::int64_t>{run.Slot("W"), run.Slot("W0"), run.Slot("C"), run.Slot("C0")};
  };
  EXPECT_EQ(read(nullptr, 3), (std::vector<std::int64_t>{1, -1, -1, -1}));
  test::TRecordingIndicatorStrategy some;
  EXPECT_EQ(read(&some, 3), (std::vector<std::int64_t>{3, -1, 65535, -1}));
  // A receiver that answers -1 for the width is treated as having none set, so the program reads
  // 1; the colour is still passed on.
  EXPECT_EQ(read(&some, -1), (std::vector<std::int64_t>{1, -1, 65535, -1}));
}

TEST(StrixPlotFunctions, PlotTextPositions) {
  // The arguments are text, colour, text position, font size and price. Position 7 is not
  // accepted: it becomes 2 and the price 12.5 is dropped to 0. Position 3 is kept together with
  // its price, and "c" shows the defaults, position 2 and size 8.
  TPlotRun run("BEGIN PlotText(\"a\", 255, 7, 9, 12.5); PlotText(\"b\", 1, 3, 10, 12.5); PlotText(\"c\", 2); END");
  ASSERT_TRUE(run.compiled.bParsed);
  ASSERT_TRUE(run.RunBar(2));
  ASSERT_EQ(run.texts.texts.size(), 3u);
  const auto& a = run.texts.texts[0];
  EXPECT_EQ(std::make_tuple(a.nPosition, a.nColor, a.strText, a.nTextPosition, a.nFontSize, a.dPrice),
            std::make_tuple(2, TColor(255), std::string("a"), 2, 9, 0.0));
  EXPECT_EQ(run.texts.texts[1].nTextPosition, 3);
  EXPECT_EQ(run.texts.texts[1].dPrice, 12.5);
  EXPECT_EQ(run.texts.texts[2].nTextPosition, 2);
  EXPECT_EQ(run.texts.texts[2].nFontSize, 8);
}

// A program compiled before version 4 passes four cells: the fourth is the font size, and there is no price.
TEST(StrixPlotFunctions, PlotTextOfAnOldProgram) {
  TPlotRun run("BEGIN END");
  run.compiled.Description->SetCompiledVersion(3);
  // A string travels as a number that AddVarString hands out, since each cell is a 64-bit integer.
  const std::int64_t cells[] = {run.vm.AddVarString("old"), 7, 9, 11};
  // The four cells are announced as 3, the index of the last one. Unlike the 7 of the test above,
  // text position 9 is passed on unchanged here.
  EXPECT_EQ(plotlib::PlotText(run.vm, cells, 3), 0);
  ASSERT_EQ(run.texts.texts.size(), 1u);
  const auto& t = run.texts.texts[0];
  EXPECT_EQ(std::make_tuple(t.nColor, t.strText, t.nTextPosition, t.nFontSize, t.dPrice),
            std::make_tuple(TColor(7), std::string("old"), 9, 11, 0.0));
}

TEST(StrixPlotFunctions, ChartQuestions) {
  TPlotRun run(
      "VAR O, L, T, B: INTEGER; BEGIN O := GraphicOffset; L := GraphicInterval; T := BarType; "
      "B := RS_BarsPerDay; END");
  ASSERT_TRUE(run.compiled.bParsed);
  ASSERT_TRUE(run.RunBar(0));
  // The fixture's series is daily with an offset of 1.
  EXPECT_EQ(run.Slot("O"), 1);
  EXPECT_EQ(run.Slot("L"), 2);
  EXPECT_EQ(run.Slot("T"), 2);
  EXPECT_EQ(run.Slot("B"), 1);
}

// Records the drawings as texts of their positions and prices.
struct TRecordingStudy final : IStudyStrategyInterface {
  void VerticalLine(std::int32_t nDatePosition, std::int32_t, TColor nColor, std::int32_t nPosition) override {
    calls.push_back("V " + std::to_string(nDatePosition) + " " + std::to_string(nColor) + " " +
                    std::to_string(nPosition));
  }
  void HorizontalLine(std::int32_t, std::int32_t nPosition, double dPrice, TColor) override {
    // std::to_string writes a double with six decimals, hence the "7.500000" in the expected
    // texts.
    calls.push_back("H " + std::to_string(nPosition) + " " + std::to_string(dPrice));
  }
  void HorizontalLineCustom(std::int32_t, std::int32_t, double dPrice, TColor, std::int32_t, std::int32_t,
                            const std::string& strText, std::int32_t, std::int32_t, std::int32_t nStart,
                            std::int32_t nEnd, double) override {
    calls.push_back("HC " + std::to_string(nStart) + " " + std::to_string(nEnd) + " " + std::to_string(dPrice) + " " +
                    strText);
  }
  void VerticalLineCustom(std::int32_t, std::int32_t, TColor, std::int32_t, std::int32_t, const std::string&,
                          std::int32_t, std::int32_t, double, double, bool) override {}
  void LineSegment(std::int32_t nStart, std::int32_t nEnd, double dStart, double dEnd, std::int32_t, std::int32_t,
                   TColor nColor, std::int32_t, std::int32_t, const std::string& strText, std::int32_t, std::int32_t,
                   bool bExtrapolate) override {
    calls.push_back("L " + std::to_string(nStart) + " " + std::to_string(nEnd) + " " + std::to_string(dStart) + " " +
                    std::to_string(dEnd) + " " + std::to_string(nColor) + " " + strText + " " +
                    std::to_string(bExtrapolate));
  }
  void PlotCandle(std::int32_t, std::int32_t, double, double, double, double, TColor, TColor, TColor) override {}
  std::vector<std::string> calls;
};

// The fixture's bars are daily from Monday 2 January 2023 (position 0) to Friday 6 January (position 4).
TEST_F(StrixPlotErrors, Drawings) {
  // Dates are written as (year - 1900) * 10000 + month * 100 + day, so 1230104 is 4 January 2023,
  // position 2. 1230231 would be 31 February: that call draws nothing and leaves the message
  // checked at the end.
  TPlotRun run(
      "BEGIN VerticalLine(1230104, 255); VerticalLine(1230231); LineSegment(1, 2, 1230106, 1230103, TRUE, \"s\"); "
      "HorizontalLineCustom(7.5, 1, 1, 0, \"h\"); HorizontalLineCustom(8.5, 1, 1, 0, \"d\", 8, 0, 1230103, 1230105); "
      "END",
      {10, 11, 12, 13, 14});
  ASSERT_TRUE(run.compiled.bParsed);
  TRecordingStudy study;
  run.vm.SetStudyStrategy(&study);
  ASSERT_TRUE(run.RunBar(4));
  // The segment's dates were given latest first (positions 4 and 1) and arrive in order as 1 and
  // 4, while the prices keep the order 1, 2. A horizontal line without dates gets 0 and 0.
  EXPECT_EQ(study.calls, (std::vector<std::string>{"V 2 255 4", "L 1 4 1.000000 2.000000 65535 s 1",
                                                   "HC 0 0 7.500000 h", "HC 1 3 8.500000 d"}));
  EXPECT_EQ(run.vm.ExceptionMsg(), "Expected parameter must be a date and a color");
}

}  // namespace
}  // namespace velmar
