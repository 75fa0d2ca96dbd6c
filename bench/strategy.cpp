// velmar-bench-strategy: what a Strix compilation and a run cost, on the strategy layer alone. It compiles a generated
// program of 2,000 lines with 20 functions (parse, optimise, generate the machine code), makes new symbol tables, each
// holding every built-in name, runs a loop of arithmetic, array reads and jumps in the machine, runs a program that
// reads an average, an RSI and a MACD from their calculators over 100,000 bars, weighs what one indicator call adds to
// a program against its calculator's own cost, and runs a trading strategy over 1,000,000 minute bars. Prints its
// figures and adds them to the JSON file that velmar-bench wrote.
//
// Usage: velmar-bench-strategy OUTPUT.json [--brief]
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "figures.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_parser.h"
#include "strategy/compiler/language_symbol_table.h"
#include "strategy/runtime/language_trade_strategy.h"
#include "strategy/vm/language_virtual_machine.h"
#include "support/asset_data_fixture.h"
#include "support/bar_calc_serie.h"
#include "support/strix_fixture.h"

namespace {

using namespace velmar;

constexpr int c_nFunctions = 20;
constexpr int c_nLines = 2000;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A program as users write them: inputs and variables, functions with loops and conditions, and a main block that
// calls them, reads series with offsets (which costs the second pass) and assigns in every type.
TStrings GenerateProgram() {
  TStrings lines = {"INPUT Period(14); Source(CLOSE);", "VAR X, Y, Z: FLOAT;", "    I, N: INTEGER;", "    S: STRING;",
                    "    OK: BOOLEAN;"};
  for (int f = 0; f < c_nFunctions; ++f) {
    lines.push_back(fmt::format("FUNCTION F{}(A: FLOAT; B: INTEGER): FLOAT;", f));
    lines.push_back("VAR T: FLOAT; J: INTEGER;");
    lines.push_back("BEGIN");
    lines.push_back("  T := A;");
    for (int k = 0; k < 10; ++k) {
      lines.push_back(fmt::format("  FOR J := 1 TO B + {} DO", k));
      lines.push_back("  BEGIN");
      lines.push_back(fmt::format("    IF (T > {}) AND (J <> 3) THEN T := T - J / 2 ELSE T := T * 2 + J;", k * 10));
      lines.push_back("  END;");
    }
    lines.push_back("  Result := T;");
    lines.push_back("END;");
  }
  lines.push_back("BEGIN");
  const std::vector<std::string> statements = {
      "  X := F{}(Close, Period) + Y * 2.5;",
      "  IF X > Y[1] THEN Z := Z + 1 ELSE Z := Z - (High - Low) / 2;",
      "  WHILE (N < 5) OR (N > {}) DO N := N + 1;",
      "  REPEAT I := I + 1 UNTIL (I >= Period) AND OK;",
      "  S := \"Value \" + X + \" at \" + {};",
      "  OK := NOT (X = Z) AND (Open[2] < Close);",
      "  Y := (X + Z) * (Volume[1] - Volume) / (1 + {});",
  };
  for (int k = 0; static_cast<int>(lines.size()) < c_nLines - 1; ++k) {
    lines.push_back(fmt::format(fmt::runtime(statements[k % statements.size()]), k % c_nFunctions));
  }
  lines.push_back("END");
  return lines;
}

// Freeing the compilation's tables and code afterwards is not counted.
double CompileMilliseconds(const TStrings& program) {
  std::unique_ptr<TLanguageParser> parser;
  const double seconds = Seconds([&] {
    parser = std::make_unique<TLanguageParser>(&program, nullptr, false);
    parser->SetSourceName("Bench");
    if (!parser->Parse()) throw std::runtime_error("the generated program does not compile");
    TLanguageCodeGenerator& coder = *parser->Coder();
    coder.OptimizeCode();
    coder.GenerateVMCode(false);
    if (coder.VMCodeList().empty()) throw std::runtime_error("no machine code");
  });
  return 1000 * seconds;
}

double SymbolTableMicroseconds() {
  return 1e6 * Seconds([] {
           TLanguageSymbolTable table;
           if (!table.FindName("CLOSE")) throw std::runtime_error("a table without the built-in names");
         });
}

// An endless loop of integer and float arithmetic, array reads and jumps, which the budget ends after exactly that
// many instructions.
double MachineMillionsPerSecond() {
  constexpr std::int64_t c_nInstructions = 20'000'000;
  test::TStrixRun run(
      "VAR I, J: INTEGER;\nX: FLOAT;\nA: ARRAY[0..15] OF FLOAT;\nBEGIN\n  WHILE TRUE DO\n  BEGIN\n"
      "    I := I + 3;\n    J := J + 1;\n    IF J > 15 THEN J := 0;\n    X := X * 0.5 + A[J] + I;\n  END;\nEND",
      {10});
  if (!run.compiled.bParsed) throw std::runtime_error("the loop does not compile");
  run.vm.SetInstructionBudget(c_nInstructions);
  const double seconds = Seconds([&] {
    if (run.RunBar(0)) throw std::runtime_error("the loop ended before its budget");
  });
  return c_nInstructions / seconds / 1e6;
}

constexpr int c_nIndicatorBars = 100'000;

std::vector<double> IndicatorCloses() {
  std::vector<double> closes;
  closes.reserve(c_nIndicatorBars);
  for (int bar = 0; bar < c_nIndicatorBars; ++bar)
    closes.push_back(20 + 5 * std::sin(bar / 300.0) + (bar * 7 % 13) * 0.25);
  return closes;
}

// Microseconds a bar of a program over 100,000 bars, from its load, which makes its calculators over the whole
// series, to its last bar. Null when a bar's run fails.
std::optional<double> ProgramBarMicroseconds(std::string_view text) {
  std::vector<double> closes = IndicatorCloses();
  bool bRan = true;
  const double seconds = Seconds([&] {
    test::TStrixRun run(text, std::move(closes));
    if (!run.compiled.bParsed) throw std::runtime_error("a program of the indicator figures does not compile");
    bRan = run.RunAll();
  });
  if (!bRan) return std::nullopt;
  return 1e6 * seconds / c_nIndicatorBars;
}

// A program that reads an average of 9 bars, the RSI of 14 and the MACD of 26, 12 and 9 from their calculators and
// plots what they add up to; microseconds per bar.
std::optional<double> IndicatorBarMicroseconds() {
  return ProgramBarMicroseconds("BEGIN Plot(SMA(9) + RSI(14, 0) + MACD(26, 12, 9)); END");
}

// What the call of an average of 9 bars adds to a program, against what its calculator costs alone over the same bars
// plus the program without the call: the program's microseconds a bar over the sum of the two.
std::optional<double> IndicatorCallRatio() {
  const auto with = ProgramBarMicroseconds("BEGIN Plot(SMA(9)); END");
  const auto without = ProgramBarMicroseconds("BEGIN Plot(Close); END");
  if (!with || !without) return std::nullopt;
  test::TBarCalcSerie serie(IndicatorCloses(), TSerieLevel::lvDay);
  const double seconds = Seconds([&] {
    const TCalcIndicatorPtr average = TCalcIndicatorManager::CreateIndicatorByType(
        TCalcIndicatorManager::NewIndicatorID(), &serie, IndicatorType::itAverage, {test::IntParam("nDays", 9)},
        TBaseSerieReference::bsrNone);
    if (!average || average->Values()[0].empty()) throw std::runtime_error("the average computed nothing");
  });
  const double calculator = 1e6 * seconds / c_nIndicatorBars;
  return *with / (calculator + *without);
}

// A crossover of two averages that buys, sells short and protects its position with a stop, over 1,000,000 minute
// bars of the asset-data fixture; bars a second for the whole run from the first bar.
double StrategyBarsPerSecond() {
  constexpr int c_nBars = 1'000'000;
  TTempDataFolder folder;
  test::TTestClock clock{EncodeDateTime(2024, 1, 17, 12, 0, 0, 0)};
  test::TTestLoader market;
  TAssetDataRefusalLifted lifted;
  test::TRecordingDataManager calc;
  TAsset& asset = market.AddStock("PETR4");
  TData& data = *market->GetData(asset.AssetID(), true);
  TCustomPriceSGDB view(&data, TSerieLevel::lvMinute, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  std::vector<QuoteRec> bars;
  bars.reserve(c_nBars);
  const TDateTime start = EncodeDateTime(2020, 1, 1, 0, 0, 0, 0);
  for (int bar = 0; bar < c_nBars; ++bar) {
    const double close = 20 + 5 * std::sin(bar / 300.0) + (bar * 7 % 13) * 0.01;
    bars.push_back(test::TSerieFixture::Bar(start + bar * OneMinute, close, close + 0.05, close - 0.05, close, 1000));
  }
  const TDataSerieIdentifier id{asset.AssetID(), TSerieLevel::lvMinute, 1, 1};
  data.AddQuoteSerie(
      {.DataSerieID = id, .Serie = test::TSerieFixture::Batch(id, std::span<const QuoteRec>(bars)), .dtDelay = 0},
      false);
  if (view.Count() != c_nBars) throw std::runtime_error("the minute bars did not arrive");
  auto compiled = test::CompileStrix(
      "VAR I: INTEGER;\nF, S: FLOAT;\nBEGIN\n  F := 0;\n  S := 0;\n"
      "  FOR I := 0 TO 8 DO F := F + Close[I];\n  FOR I := 0 TO 20 DO S := S + Close[I];\n"
      "  F := F / 9;\n  S := S / 21;\n"
      "  IF (F > S) AND NOT IsBought THEN BuyAtMarket(100);\n"
      "  IF (F < S) AND NOT IsSold THEN SellShortAtMarket(100);\n"
      "  IF IsBought THEN SellToCoverStop(BuyPrice - 1);\n"
      "  IF IsSold THEN BuyToCoverStop(SellPrice + 1);\nEND");
  if (!compiled.bParsed) throw std::runtime_error("the crossover does not compile");
  // No routing settings: the strategy's averages and currency views take their defaults.
  TRotConfigManager* const noSettings = nullptr;
  auto strategy = TLanguageTradeStrategy::Create(&view, std::move(compiled.Description), false, 1, noSettings);
  const double seconds = Seconds([&] { strategy->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun); });
  if (strategy->CloseTradeCount() == 0) throw std::runtime_error("the crossover did not trade");
  return c_nBars / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  return velmar::bench::RunProgram(argc, argv, "velmar-bench-strategy", [](const std::string& output, bool brief) {
    RegisterClassicCalculators();
    const TStrings program = GenerateProgram();
    CompileMilliseconds(program);  // the built-in tables are made once, on first use
    std::vector<double> compiles;
    std::vector<double> tables;
    for (int round = 0; round < (brief ? 3 : 21); ++round) compiles.push_back(CompileMilliseconds(program));
    for (int round = 0; round < (brief ? 50 : 1001); ++round) tables.push_back(SymbolTableMicroseconds());
    std::vector<double> machine;
    for (int round = 0; round < (brief ? 3 : 11); ++round) machine.push_back(MachineMillionsPerSecond());
    std::map<std::string, double> figures = {{"strix_compile_ms", Median(compiles)},
                                             {"strix_symbol_table_us", Median(tables)},
                                             {"strix_vm_minstr_per_s", Median(machine)}};
    std::vector<double> bars;
    for (int round = 0; round < (brief ? 3 : 11); ++round) {
      const auto figure = IndicatorBarMicroseconds();
      if (!figure) break;
      bars.push_back(*figure);
    }
    if (!bars.empty()) figures["strix_indicator_bar_us"] = Median(bars);
    std::vector<double> ratios;
    for (int round = 0; round < (brief ? 3 : 11); ++round) {
      const auto figure = IndicatorCallRatio();
      if (!figure) break;
      ratios.push_back(*figure);
    }
    if (!ratios.empty()) figures["strix_indicator_call_ratio"] = Median(ratios);
    std::vector<double> strategy;
    for (int round = 0; round < (brief ? 1 : 3); ++round) strategy.push_back(StrategyBarsPerSecond());
    figures["strix_strategy_bars_per_s"] = Median(strategy);
    const velmar::bench::TFigureTable table(26,
                                            {{"strix_compile_ms", 50},
                                             {"strix_symbol_table_us", 100},
                                             {"strix_vm_minstr_per_s", 50, true},
                                             {"strix_indicator_bar_us", 5},
                                             {"strix_indicator_call_ratio", 2},
                                             {"strix_strategy_bars_per_s", 100'000, true}},
                                            "not measured: its program does not run");
    table.Print(figures);
    velmar::bench::AddFigures(output, figures);
    return 0;
  });
}
