// What the benchmark programs that run after velmar-bench share: their command line, the table of their figures
// against the targets, and the figures added to the JSON file that velmar-bench wrote.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmar::bench {

// A figure that the table judges, against its target.
struct TTarget {
  const char* strKey;
  double dTarget;
  bool bAtLeast = false;  // the figure must reach the target, where it otherwise must stay at or below it
};

// The figures a program measured, by key, judged against its targets.
class TFigureTable {
 public:
  // `keyWidth` is the width of the table's first column; `unmeasured`, what a target's line says when its figure was
  // not measured.
  TFigureTable(int keyWidth, std::vector<TTarget> targets, std::string unmeasured = "not measured")
      : m_nKeyWidth(keyWidth), m_lstTargets(std::move(targets)), m_strUnmeasured(std::move(unmeasured)) {}

  // A line for each target: its key, the figure, the target and whether the figure met it. The comparison is as wide
  // as the widest that the table holds, so that the targets stand in one column.
  void Print(const std::map<std::string, double>& figures) const {
    const bool anyAtLeast = std::ranges::any_of(m_lstTargets, &TTarget::bAtLeast);
    for (const TTarget& target : m_lstTargets) {
      const std::string_view comparison = target.bAtLeast ? "at least" : anyAtLeast ? "at most " : "at most";
      const auto found = figures.find(target.strKey);
      if (found == figures.end()) {
        fmt::print("{:<{}} {:>12}  {} {:<4} {}\n", target.strKey, m_nKeyWidth, "-", comparison, target.dTarget,
                   m_strUnmeasured);
        continue;
      }
      const double value = found->second;
      const bool met = target.bAtLeast ? value >= target.dTarget : value <= target.dTarget;
      fmt::print("{:<{}} {:>12.3g}  {} {:<4} {}\n", target.strKey, m_nKeyWidth, value, comparison, target.dTarget,
                 met ? "met" : "missed");
    }
  }

  // A figure as it was measured, to four significant digits, on a line of its own.
  void PrintFigure(std::string_view key, double value) const {
    fmt::print("{:<{}} {:>12.4g}\n", key, m_nKeyWidth, value);
  }

 private:
  int m_nKeyWidth;
  std::vector<TTarget> m_lstTargets;
  std::string m_strUnmeasured;
};

// How the figures are written into the file.
enum class TFigureDigits {
  Four,        // to four significant digits, as velmar-bench writes its own
  AsMeasured,  // as measured
};

// Adds `figures` to the JSON object in the file at `path`, which velmar-bench and the programs run after it wrote,
// and writes the file again with its keys sorted; a file that is missing or holds no object starts empty.
inline void AddFigures(const std::string& path, const std::map<std::string, double>& figures,
                       TFigureDigits digits = TFigureDigits::Four) {
  nlohmann::json json = nlohmann::json::object();
  if (std::ifstream existing(path); existing) json = nlohmann::json::parse(existing, nullptr, false);
  if (!json.is_object()) json = nlohmann::json::object();
  for (const auto& [key, value] : figures)
    json[key] = digits == TFigureDigits::Four ? std::stod(fmt::format("{:.4g}", value)) : value;
  std::ofstream(path) << json.dump(2) << '\n';
}

// The command line of such a program, "PROGRAM OUTPUT.json [--brief]": runs `measure` with the output's path and
// whether the run is brief, and answers what it answers; a wrong command line answers 2 and prints the usage, a
// measurement that fails answers 1 and prints why.
template <class Measure>
int RunProgram(int argc, char** argv, std::string_view program, Measure measure) {
  const bool brief = argc == 3 && std::string_view(argv[2]) == "--brief";
  if (argc < 2 || argc > 3 || (argc == 3 && !brief)) {
    fmt::print(stderr, "Usage: {} OUTPUT.json [--brief]\n", program);
    return 2;
  }
  try {
    return measure(std::string(argv[1]), brief);
  } catch (const std::exception& error) {
    fmt::print(stderr, "{}: {}\n", program, error.what());
    return 1;
  }
}

}  // namespace velmar::bench
