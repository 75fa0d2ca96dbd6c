#include "strategy/library/language_period_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/strix_fixture.h"

namespace velmar {
namespace {

using test::TStrixBar;
using test::TStrixRun;
using test::TStrixSerie;

TDateTime At(int year, int month, int day, int hour, int minute = 0) {
  return EncodeDateTime(year, month, day, hour, minute, 0, 0);
}

// Three bars a trading day from Monday 18 December 2023 to Friday 12 January 2024, over the year end; Christmas and
// New Year's Day are holidays without bars. Prices and volumes vary from bar to bar.
TStrixSerie YearEnd() {
  TStrixSerie bars(TSerieLevel::lvMinute);
  bars.AddHoliday(EncodeDate(2023, 12, 25));
  bars.AddHoliday(EncodeDate(2024, 1, 1));
  int i = 0;
  for (TDateTime day = EncodeDate(2023, 12, 18); day <= EncodeDate(2024, 1, 12); day += 1) {
    if (!bars.IsTradingDay(day)) continue;
    for (const double time : {10.0 / 24, 12.5 / 24, 16.0 / 24}) {
      const double close = 100 + (i * 37) % 23 - 11;
      bars.Add(day + time, {.O = close + (i * 5) % 3 - 1,
                            .H = close + (i * 13) % 5 + 1,
                            .L = close - (i * 7) % 4 - 1,
                            .C = close,
                            .dVolume = 100.0 + (i * 17) % 50});
      ++i;
    }
  }
  return bars;
}

// ---- The same values by a scan of every bar, as the period rules define them ----

struct TBrute {
  TStrixSerie& bars;

  TDateTime Date(int p) const { return bars.Bar(p).dtDate; }
  int Count() { return bars.Count(); }

  double HighD(int p, int n) {
    const TDateTime day = DateOf(n <= 0 ? Date(p) : bars.CachedIncSessions(Date(p), -n, false));
    double best = -1;
    for (int k = 0; k <= p; ++k)
      if (DateOf(Date(k)) == day) best = std::max(best, bars.Bar(k).H);
    return best;
  }
  double LowW(int p, int n) {
    const TDateWeek week = DecodeDateWeek(IncDay(StartOfTheWeek(Date(p)), -7 * n));
    double best = -1;
    for (int k = 0; k <= p; ++k) {
      const TDateWeek of = DecodeDateWeek(Date(k));
      if (of.nYear == week.nYear && of.nWeek == week.nWeek)
        best = best < 0 ? bars.Bar(k).L : std::min(best, bars.Bar(k).L);
    }
    return best;
  }
  double CloseM(int p, int n) {
    if (n == 0) return bars.Bar(p).C;
    if (p == 0) return -1;
    const TDateTime month = IncMonth(Date(p), -n);
    const TDateTime end = EndOfAMonth(YearOf(month), MonthOf(month));
    double close = -1;
    for (int k = 0; k < Count() && Date(k) <= end; ++k) close = bars.Bar(k).C;
    return close;
  }
  double OpenY(int p, int n) {
    if (p == 0) return -1;
    const int year = YearOf(Date(p)) - n;
    for (int k = 0; k < Count(); ++k)
      if (YearOf(Date(k)) == year) return bars.Bar(k).O;
    return -1;
  }
  double VolumeD(int p, int n) {
    // The days present before the current one, latest first.
    std::vector<TDateTime> days{DateOf(Date(p))};
    for (int k = p - 1; k >= 0; --k)
      if (DateOf(Date(k)) != days.back()) days.push_back(DateOf(Date(k)));
    if (n >= static_cast<int>(days.size())) return 0;
    double sum = 0;
    for (int k = 0; k <= p; ++k)
      if (DateOf(Date(k)) == days[static_cast<std::size_t>(n)]) sum += bars.Bar(k).dVolume;
    return sum;
  }
};

TEST(StrixPeriods, MatchAScanOfEveryBarOverAYearEndAndHolidays) {
  auto bars = YearEnd();
  const int offsets[] = {0, 1, 2, 5};
  const char* functions[] = {"HighD", "LowW", "CloseM", "OpenY", "VolumeD"};
  std::string program = "BEGIN\n";
  int line = 1;
  for (const char* function : functions)
    for (const int n : offsets)
      program += "  PlotN(" + std::to_string(line++) + ", " + function + "(" + std::to_string(n) + "));\n";
  program += "END";
  TStrixRun run(program, bars);
  ASSERT_TRUE(run.compiled.bParsed) << run.FirstError();
  TBrute brute{bars};
  for (int pass = 0; pass < 2; ++pass) {
    run.result.Reset();
    ASSERT_TRUE(run.RunAll());
    int plot = 0;
    for (const char* function : functions) {
      for (const int n : offsets) {
        const auto values = run.result.Line(plot++);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(bars.Count())) << function << n;
        for (int p = 0; p < bars.Count(); ++p) {
          const std::string name = function;
          const double expected = name == "HighD"    ? brute.HighD(p, n)
                                  : name == "LowW"   ? brute.LowW(p, n)
                                  : name == "CloseM" ? brute.CloseM(p, n)
                                  : name == "OpenY"  ? brute.OpenY(p, n)
                                                     : brute.VolumeD(p, n);
          EXPECT_EQ(values[static_cast<std::size_t>(p)], expected)
              << function << "(" << n << ") on bar " << p << " " << DateTimeToStr(bars.Bar(p).dtDate) << " pass "
              << pass;
        }
      }
    }
  }
}

std::vector<double> Plotted(const std::string& strExpression, TStrixSerie& bars) {
  TStrixRun run("BEGIN Plot(" + strExpression + "); END", bars);
  EXPECT_TRUE(run.compiled.bParsed) << strExpression << ": " << run.FirstError();
  EXPECT_TRUE(run.RunAll()) << strExpression;
  return run.result.Line(0);
}

TEST(StrixPeriods, NegativeOffsets) {
  auto bars = YearEnd();
  EXPECT_EQ(Plotted("HighD(-1)", bars), Plotted("HighD(0)", bars));
  EXPECT_EQ(Plotted("HighW(-3)", bars), Plotted("HighW(0)", bars));
  for (const char* none : {"HighM(-1)", "LowM(-2)"})
    EXPECT_EQ(Plotted(none, bars), std::vector<double>(static_cast<std::size_t>(bars.Count()), 0.0)) << none;
  for (const char* none : {"VolumeD(-1)", "CloseD(-1)", "OpenW(-1)", "VolumeM(-1)", "LowY(-1)"})
    EXPECT_EQ(Plotted(none, bars), std::vector<double>(static_cast<std::size_t>(bars.Count()), -1.0)) << none;
}

// A year back by a negative count starts from -1.0; a later scan of the current year must not meet that.
TEST(StrixPeriods, ANegativeYearKeepsNothingForLaterScans) {
  auto bars = YearEnd();
  TStrixRun run("BEGIN Plot(LowY(0)); Plot2(LowY(-1)); END", bars);
  ASSERT_TRUE(run.RunAll());
  const auto current = run.result.Line(0);
  const auto negative = run.result.Line(1);
  for (int p = 0; p < bars.Count(); ++p) {
    EXPECT_EQ(negative[static_cast<std::size_t>(p)], -1.0) << p;
    double lowest = bars.Bar(p).L;
    for (int k = p - 1; k >= 0 && YearOf(bars.Bar(k).dtDate) == YearOf(bars.Bar(p).dtDate); --k)
      lowest = std::min(lowest, bars.Bar(k).L);
    EXPECT_EQ(current[static_cast<std::size_t>(p)], lowest) << p;
  }
}

// A trading day without bars: the value found is another day's, and is not kept where that day's scans meet it.
TEST(StrixPeriods, ADayWithoutBarsKeepsNothingForTheDayBefore) {
  TStrixSerie bars(TSerieLevel::lvMinute);
  bars.Add(At(2024, 3, 4, 10), {.O = 10, .H = 20, .L = 9, .C = 10});
  bars.Add(At(2024, 3, 4, 16), {.O = 10, .H = 15, .L = 9, .C = 10});
  // Tuesday 5 March has no bars.
  bars.Add(At(2024, 3, 6, 10), {.O = 10, .H = 12, .L = 9, .C = 10});
  TStrixRun run("BEGIN Plot(HighD(1)); Plot2(HighD(2)); END", bars);
  ASSERT_TRUE(run.RunAll());
  // On Wednesday: Tuesday's high is the last bar's before it, Monday's the highest of Monday's bars.
  EXPECT_EQ(run.result.Line(0).back(), 15);
  EXPECT_EQ(run.result.Line(1).back(), 20);
  EXPECT_EQ(bars.Kept(1, 6), 20);
}

TEST(StrixPeriods, FirstBarsAndQuantities) {
  TStrixSerie bars(TSerieLevel::lvMinute);
  bars.Add(At(2024, 3, 4, 9), {.O = 11, .H = 30, .L = 5, .C = 12, .dQuantity = 0, .nTrades = 0});
  bars.Add(At(2024, 3, 4, 10), {.O = 13, .H = 14, .L = 8, .C = 13});
  bars.Add(At(2024, 3, 4, 11), {.O = 14, .H = 15, .L = 9, .C = 14});
  // On the first bar the day's, month's and year's highs are its own.
  for (const char* call : {"HighD(0)", "HighM(0)", "HighY(0)"}) EXPECT_EQ(Plotted(call, bars).front(), 30) << call;
  // The day leaves out the bar without quantity; the month and the year do not.
  EXPECT_EQ(Plotted("HighD(0)", bars), (std::vector<double>{30, 14, 15}));
  EXPECT_EQ(Plotted("HighM(0)", bars), (std::vector<double>{30, 30, 30}));
  // The day's open passes over the first bar, which has no trade; the month's does not.
  EXPECT_EQ(Plotted("OpenD(0)", bars), (std::vector<double>{13, 13, 13}));
  EXPECT_EQ(Plotted("OpenM(0)", bars), (std::vector<double>{-1, 11, 11}));
  EXPECT_EQ(Plotted("CloseD(1)", bars), (std::vector<double>{-1, -1, -1}));
  EXPECT_EQ(Plotted("VolumeD(1)", bars), (std::vector<double>{0, 0, 0}));
}

TEST(StrixPeriods, ClosesOfEarlierPeriods) {
  TStrixSerie bars(TSerieLevel::lvMinute);
  bars.Add(At(2024, 1, 30, 10), {.C = 1});
  bars.Add(At(2024, 1, 31, 17), {.C = 2});
  bars.Add(At(2024, 2, 29, 10), {.C = 3});
  bars.Add(At(2024, 3, 1, 10), {.C = 4});  // a Friday
  bars.Add(At(2024, 3, 4, 10), {.C = 5});  // the Monday after
  // In March two months back is January, up to its last day.
  EXPECT_EQ(Plotted("CloseM(2)", bars).back(), 2);
  EXPECT_EQ(Plotted("CloseM(1)", bars).back(), 3);
  // On a Monday the day before's close is Friday's.
  EXPECT_EQ(Plotted("CloseD(1)", bars).back(), 4);
  EXPECT_EQ(Plotted("CloseW(1)", bars).back(), 4);
  EXPECT_EQ(Plotted("CloseY(1)", bars).back(), -1);
  // A month back beyond the calendar ends the run.
  TStrixRun far("BEGIN Plot(CloseM(1000000)); END", bars);
  EXPECT_FALSE(far.RunBar(4));
  ASSERT_EQ(far.vm.exceptions.size(), 1u);
  EXPECT_TRUE(far.vm.exceptions[0].starts_with("Exception in code line ")) << far.vm.exceptions[0];
  // A week or a month of volume back beyond it has no value.
  EXPECT_EQ(Plotted("CloseW(100000000)", bars).back(), -1);
  EXPECT_EQ(Plotted("VolumeM(1000000)", bars).back(), -1);
}

// A week back covers Monday to Saturday for its highs, and up to Sunday's end for its close.
TEST(StrixPeriods, SundayBarsOfTheWeekBefore) {
  TStrixSerie bars(TSerieLevel::lvMinute);
  bars.Add(At(2024, 3, 4, 10), {.H = 10, .C = 1});
  bars.Add(At(2024, 3, 10, 10), {.H = 50, .C = 2});  // a Sunday
  bars.Add(At(2024, 3, 11, 10), {.H = 12, .C = 3});
  EXPECT_EQ(Plotted("HighW(1)", bars).back(), 10);
  EXPECT_EQ(Plotted("CloseW(1)", bars).back(), 2);
  EXPECT_EQ(Plotted("HighW(0)", bars), (std::vector<double>{10, 50, 12}));
}

TEST(StrixPeriods, VolumesOfWeeksMonthsAndYears) {
  auto bars = YearEnd();
  const auto sum = [&](auto&& member) {
    double total = 0;
    for (int k = 0; k < bars.Count(); ++k)
      if (member(bars.Bar(k).dtDate)) total += bars.Bar(k).dVolume;
    return total;
  };
  const int last = bars.Count() - 1;
  // On Friday 12 January: this week, the week of 1 January, December, the year 2023.
  EXPECT_EQ(Plotted("VolumeW(0)", bars)[last], sum([](TDateTime d) { return d >= EncodeDate(2024, 1, 8); }));
  EXPECT_EQ(Plotted("VolumeW(1)", bars)[last],
            sum([](TDateTime d) { return d >= EncodeDate(2024, 1, 1) && d < EncodeDate(2024, 1, 8); }));
  EXPECT_EQ(Plotted("VolumeM(1)", bars)[last], sum([](TDateTime d) { return MonthOf(d) == 12; }));
  EXPECT_EQ(Plotted("VolumeY(1)", bars)[last], sum([](TDateTime d) { return YearOf(d) == 2023; }));
  EXPECT_EQ(Plotted("VolumeY(0)", bars)[last], sum([](TDateTime d) { return YearOf(d) == 2024; }));
}

}  // namespace
}  // namespace velmar
