#include "strategy/library/language_candle_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/strix_fixture.h"

namespace velmar {
namespace {

using test::StrixDays;
using test::TStrixBar;
using test::TStrixRun;
using test::TStrixSerie;

// The program's result and its two outputs on each bar, as plot lines 0, 1 and 2.
struct TPair {
  std::vector<double> result, first, second;
};
TPair RunPair(const std::string& strCall, TStrixSerie& bars) {
  TStrixRun run("VAR R, A, B: INTEGER;\nBEGIN A := 5; B := 5; R := " + strCall + "; Plot(R); Plot2(A); Plot3(B); END",
                bars);
  EXPECT_TRUE(run.compiled.bParsed) << strCall << ": " << run.FirstError();
  EXPECT_TRUE(run.RunAll()) << strCall;
  return {run.result.Line(0), run.result.Line(1), run.result.Line(2)};
}

std::vector<double> RunSingle(const std::string& strCall, TStrixSerie& bars) {
  TStrixRun run("BEGIN Plot(" + strCall + "); END", bars);
  EXPECT_TRUE(run.compiled.bParsed) << strCall << ": " << run.FirstError();
  EXPECT_TRUE(run.RunAll()) << strCall;
  return run.result.Line(0);
}

TEST(StrixCandles, Doji) {
  auto bars = StrixDays({
      {.O = 10, .H = 11, .L = 9, .C = 10},        // no body
      {.O = 10, .H = 11, .L = 8.5, .C = 10.25},   // body exactly 10 % of the range
      {.O = 10, .H = 11, .L = 8.5, .C = 10.375},  // 15 %
  });
  EXPECT_EQ(RunSingle("C_Doji(10)", bars), (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(RunSingle("C_Doji(9)", bars), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(RunSingle("C_Doji(15)", bars), (std::vector<double>{1, 1, 1}));
}

// Two long bars, then a small body high in its range with a long lower shadow.
std::vector<TStrixBar> HammerAfter(double dFirstClose, double dSecondClose) {
  return {{.O = dFirstClose + 2, .H = dFirstClose + 2, .L = dFirstClose, .C = dFirstClose},
          {.O = dSecondClose + 2, .H = dSecondClose + 2, .L = dSecondClose, .C = dSecondClose},
          {.O = 24.5, .H = 25.25, .L = 22.5, .C = 25}};
}

TEST(StrixCandles, HammerBelowTheAverageCloseAndHangingManAbove) {
  // Closes 28, 26, 25: their average lies above the last close, a downtrend.
  auto falling = StrixDays(HammerAfter(28, 26));
  const TPair hammer = RunPair("C_Hammer_HangingMan(10, 2, A, B)", falling);
  EXPECT_EQ(hammer.result, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(hammer.first, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(hammer.second, (std::vector<double>{0, 0, 0}));

  auto rising = StrixDays(HammerAfter(20, 22));
  const TPair hangingMan = RunPair("C_Hammer_HangingMan(10, 2, A, B)", rising);
  EXPECT_EQ(hangingMan.result, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(hangingMan.first, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(hangingMan.second, (std::vector<double>{0, 0, 1}));

  // A lower shadow of four bodies is not enough for a factor of 4; a length of 0 finds nothing.
  for (const char* call : {"C_Hammer_HangingMan(3, 4, A, B)", "C_Hammer_HangingMan(0, 2, A, B)"}) {
    const TPair none = RunPair(call, falling);
    EXPECT_EQ(none.result, (std::vector<double>{0, 0, 0})) << call;
    EXPECT_EQ(none.first, (std::vector<double>{0, 0, 0})) << call;
  }
}

TEST(StrixCandles, Engulfing) {
  // A long black bar, a short black one, then a white body over it.
  const std::vector<TStrixBar> bullish = {{.O = 30, .H = 30, .L = 28, .C = 28},
                                          {.O = 26, .H = 26, .L = 25, .C = 25},
                                          {.O = 24.5, .H = 26.25, .L = 24.5, .C = 26.25}};
  auto bars = StrixDays(bullish);
  const TPair found = RunPair("C_BullEng_BearEng(3, A, B)", bars);
  EXPECT_EQ(found.result, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(found.first, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(found.second, (std::vector<double>{0, 0, 0}));

  // The same two bars at position 1 are not looked at.
  auto short_ = StrixDays({bullish[1], bullish[2]});
  EXPECT_EQ(RunPair("C_BullEng_BearEng(3, A, B)", short_).result, (std::vector<double>{0, 0}));

  // Mirrored: a white body, a short white one, then a black body over it.
  const std::vector<TStrixBar> bearish = {{.O = 20, .H = 22, .L = 20, .C = 22},
                                          {.O = 24, .H = 25, .L = 24, .C = 25},
                                          {.O = 25.5, .H = 25.5, .L = 23.75, .C = 23.75}};
  auto mirrored = StrixDays(bearish);
  const TPair bear = RunPair("C_BullEng_BearEng(3, A, B)", mirrored);
  EXPECT_EQ(bear.first, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(bear.second, (std::vector<double>{0, 0, 1}));
}

TEST(StrixCandles, PiercingLineAndDarkCloud) {
  // A long black bar without shadows, then an open below its low and a close above its middle.
  auto piercing = StrixDays({{.O = 41, .H = 41, .L = 40, .C = 40},
                             {.O = 35, .H = 35, .L = 31, .C = 31},
                             {.O = 30, .H = 33.5, .L = 30, .C = 33.5}});
  const TPair found = RunPair("C_PierceLine_DkCloud(3, A, B)", piercing);
  EXPECT_EQ(found.first, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(found.second, (std::vector<double>{0, 0, 0}));

  auto cloud = StrixDays({{.O = 19, .H = 20, .L = 19, .C = 20},
                          {.O = 25, .H = 29, .L = 25, .C = 29},
                          {.O = 30, .H = 30, .L = 26.5, .C = 26.5}});
  const TPair dark = RunPair("C_PierceLine_DkCloud(3, A, B)", cloud);
  EXPECT_EQ(dark.first, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(dark.second, (std::vector<double>{0, 0, 1}));
}

TEST(StrixCandles, StarsDivideByTheLengthAndDojiStarsByTheBarsSummed) {
  // A long black bar, a small star below it, a white bar into the first body.
  auto bars = StrixDays({{.O = 30, .H = 30, .L = 26, .C = 26},
                         {.O = 24.5, .H = 25, .L = 24, .C = 24.25},
                         {.O = 25, .H = 28, .L = 25, .C = 28}});
  // Length 3 on bar 2: the third window holds one bar of body 4, which length 3 averages to 4/3.
  EXPECT_EQ(RunPair("C_MornStar_EveStar(3, A, B)", bars).first, (std::vector<double>{0, 0, 1}));
  // Length 1 averages each window to its own bar: body2 is not above itself.
  EXPECT_EQ(RunPair("C_MornStar_EveStar(1, A, B)", bars).first, (std::vector<double>{0, 0, 0}));

  // The doji star averages bar 2's window by the bars summed: one bar of body 4 is not above 4.
  EXPECT_EQ(RunPair("C_MornDoji_EveDoji(3, 5.0, A, B)", bars).first, (std::vector<double>{0, 0, 0}));
  // With a longer history it is; the star's body of 0.25 in a range of 1 passes with 2.5, a quarter of a tenth.
  auto longer = StrixDays({{.O = 31, .H = 31, .L = 30.5, .C = 30.5},
                           {.O = 30, .H = 30, .L = 26, .C = 26},
                           {.O = 24.5, .H = 25, .L = 24, .C = 24.25},
                           {.O = 25, .H = 28, .L = 25, .C = 28}});
  EXPECT_EQ(RunPair("C_MornDoji_EveDoji(3, 2.5, A, B)", longer).first, (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(RunPair("C_MornDoji_EveDoji(3, 2.4, A, B)", longer).first, (std::vector<double>{0, 0, 0, 0}));
}

TEST(StrixCandles, ThreeWhiteSoldiersAndThreeBlackCrows) {
  // Three rising white bars, each opening inside the body before it and longer than it, with upper shadows of a
  // eleventh of the range. Length 2 averages the first bar's window, cut at the series' start, to half its body.
  const std::vector<TStrixBar> soldiers = {{.O = 10, .H = 11.1, .L = 10, .C = 11},
                                           {.O = 10.5, .H = 12.15, .L = 10.5, .C = 12},
                                           {.O = 11, .H = 13.2, .L = 11, .C = 13}};
  auto bars = StrixDays(soldiers);
  // R = 15 %: found; R = 5 %: the shadows are too long.
  EXPECT_EQ(RunPair("C_3WhSolds_3BlkCrows(2, 15, A, B)", bars).first, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(RunPair("C_3WhSolds_3BlkCrows(2, 5, A, B)", bars).first, (std::vector<double>{0, 0, 0}));

  const std::vector<TStrixBar> crows = {{.O = 13, .H = 13, .L = 11.9, .C = 12},
                                        {.O = 12.5, .H = 12.5, .L = 10.85, .C = 11},
                                        {.O = 12, .H = 12, .L = 9.8, .C = 10}};
  auto falling = StrixDays(crows);
  const TPair black = RunPair("C_3WhSolds_3BlkCrows(2, 15, A, B)", falling);
  EXPECT_EQ(black.first, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(black.second, (std::vector<double>{0, 0, 1}));
}

// The harami detector has an id but no name: machine code calls it.
TEST(StrixCandles, HaramiNeedsAPreviousBodyOfOnePointThreeTimes) {
  const auto harami = [](double dBody0, double dBody1) {
    TStrixSerie bars(TSerieLevel::lvDay);
    // A black bar, a long black one of body1, then a white body0 inside it.
    bars.Add(EncodeDate(2024, 1, 2), {.O = 40, .H = 40, .L = 39, .C = 39});
    bars.Add(EncodeDate(2024, 1, 3), {.O = 30, .H = 30, .L = 30 - dBody1, .C = 30 - dBody1});
    bars.Add(EncodeDate(2024, 1, 4), {.O = 28.75, .H = 28.75 + dBody0, .L = 28.75, .C = 28.75 + dBody0});
    const auto program = test::HandMadeProgram({test::CopCtOf(0, std::int64_t{3}),
                                                {.Instruction = InstructionType::Push, .Op1 = 0},
                                                {.Instruction = InstructionType::Push, .Op1 = 1},
                                                {.Instruction = InstructionType::Push, .Op1 = 2},
                                                {.Instruction = InstructionType::CallLib, .ResultOp = 3, .Op1 = 96},
                                                {.Instruction = InstructionType::Pop, .ResultOp = 2},
                                                {.Instruction = InstructionType::Pop, .ResultOp = 1},
                                                {.Instruction = InstructionType::Pop, .ResultOp = 0}},
                                               4);
    test::TRecordingMachine vm;
    vm.SetDataSerie(&bars);
    vm.AddProgram(program.get());
    vm.SetCurrentPos(2);
    EXPECT_TRUE(vm.Run());
    const auto slot = [&](int n) { return vm.ControlStack().at(static_cast<std::size_t>(vm.StackTop() + n)); };
    return std::vector<std::int64_t>{slot(3), slot(1), slot(2)};
  };
  EXPECT_EQ(harami(1, 1.3), (std::vector<std::int64_t>{1, 1, 0}));
  EXPECT_EQ(harami(1, 1.29), (std::vector<std::int64_t>{0, 0, 0}));
}

TEST(StrixCandles, ShootingStar) {
  // A long white bar, then a small body gapping above it with a long upper shadow.
  auto bars = StrixDays({{.O = 10, .H = 10, .L = 10, .C = 10},
                         {.O = 10, .H = 14, .L = 10, .C = 14},
                         {.O = 15, .H = 18, .L = 14.9, .C = 15.5}});
  EXPECT_EQ(RunSingle("C_ShootingStar(3, 2.0)", bars), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(RunSingle("C_ShootingStar(3, 5.0)", bars), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(RunSingle("C_ShootingStar(0, 2.0)", bars), (std::vector<double>{0, 0, 0}));
}

}  // namespace
}  // namespace velmar
