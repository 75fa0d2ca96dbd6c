// velmar-bench-strategy: what a Strix compilation costs, on the strategy layer alone. It compiles a generated program
// of 2,000 lines with 20 functions (parse, optimise, generate the machine code) and makes new symbol tables, each
// holding every built-in name. Prints its figures and adds them to the JSON file that velmar-bench wrote.
//
// Usage: velmar-bench-strategy OUTPUT.json [--brief]
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_parser.h"
#include "strategy/compiler/language_symbol_table.h"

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

}  // namespace

int main(int argc, char** argv) {
  const bool brief = argc == 3 && std::string(argv[2]) == "--brief";
  if (argc < 2 || argc > 3 || (argc == 3 && !brief)) {
    std::fprintf(stderr, "Usage: velmar-bench-strategy OUTPUT.json [--brief]\n");
    return 2;
  }
  try {
    const TStrings program = GenerateProgram();
    CompileMilliseconds(program);  // the built-in tables are made once, on first use
    std::vector<double> compiles;
    std::vector<double> tables;
    for (int round = 0; round < (brief ? 3 : 21); ++round) compiles.push_back(CompileMilliseconds(program));
    for (int round = 0; round < (brief ? 50 : 1001); ++round) tables.push_back(SymbolTableMicroseconds());
    const std::map<std::string, double> figures = {{"strix_compile_ms", Median(compiles)},
                                                   {"strix_symbol_table_us", Median(tables)}};
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (std::ifstream existing(argv[1]); existing) {
      json = nlohmann::ordered_json::parse(existing, nullptr, false);
      if (!json.is_object()) json = nlohmann::ordered_json::object();
    }
    struct TRow {
      const char* strKey;
      double dTarget;
    };
    static const TRow rows[] = {{"strix_compile_ms", 50}, {"strix_symbol_table_us", 100}};
    for (const TRow& row : rows) {
      const double value = figures.at(row.strKey);
      json[row.strKey] = std::stod(fmt::format("{:.4g}", value));
      fmt::print("{:<26} {:>12.3g}  at most {:<4} {}\n", row.strKey, value, row.dTarget,
                 value <= row.dTarget ? "met" : "missed");
    }
    std::ofstream(argv[1]) << json.dump(2) << "\n";
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmar-bench-strategy: %s\n", error.what());
    return 1;
  }
  return 0;
}
