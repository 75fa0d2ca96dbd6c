// velmar-bench-indicators: how the classic and the market calculators scale with the history. For every type that
// the factory builds with output lines it times ticks on the last bar and full calculations over series of 1,000,
// 10,000 and 100,000 bars, and adds the ratios to the figures of velmar-bench in OUTPUT.json. A tick must cost the same
// whatever the history (an update works on the changed bars and their windows), and a full calculation must grow with
// the history alone, whatever the period. The calculators run without a calculation thread, so a market type that
// needs one (sub-calculators, series of its own, other assets) computes nothing here and is left out.
//
// Usage: velmar-bench-indicators OUTPUT.json [--brief]
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "indicators/classic/classic_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/indicator_catalogue.h"
#include "indicators/market/market_calculators.h"
#include "support/bar_calc_serie.h"

namespace {

using namespace velmar;
using test::TBarCalcSerie;
using test::TTestBar;
using TClock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Microseconds(TClock::duration elapsed) { return std::chrono::duration<double, std::micro>(elapsed).count(); }

// A random walk of minute bars with ranges and volumes, the same on every run.
TTestBar Bar(std::size_t i, double close) {
  const double swing = 0.4 + 0.3 * std::sin(static_cast<double>(i) * 0.37);
  const double volume = 10'000 + 3'000 * std::cos(static_cast<double>(i) * 0.11);
  return {.dtDate = TBarCalcSerie::MinuteDate(i),
          .dOpen = close - swing / 2,
          .dHigh = close + swing,
          .dLow = close - swing,
          .dClose = close,
          .dVolume = volume * close,
          .dQuantity = volume,
          .dTrades = 50,
          .dAggressorVolume = volume * close * 0.7,
          .dAggressorQuantity = volume * 0.7};
}

std::vector<TTestBar> Bars(std::size_t nCount) {
  std::vector<TTestBar> bars;
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  double close = 100;
  for (std::size_t i = 0; i < nCount; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    close = std::max(1.0, close + (static_cast<double>(state >> 40) / (1 << 24) - 0.5));
    bars.push_back(Bar(i, close));
  }
  return bars;
}

// The keys that the calculators read for their periods, at values that give every one of them lines.
ParamArray Params(IndicatorType type) {
  const auto integer = [](std::string name, std::int64_t value) { return test::IntParam(std::move(name), value); };
  return {integer("nPeriod", 14),
          integer("nDays", 14),
          integer("Periodo", 14),
          integer("nSmoothPeriod", 3),
          integer("kaType", 1),
          integer("nShortPeriod", 2),
          integer("nTrendPeriod", 20),
          integer("nShortTrendPeriod", 5),
          integer("nIFRPeriod", 2),
          integer("nFastPeriod", 5),
          integer("nSlowPeriod", 20),
          integer("nTriggerPeriod", 5),
          integer("Period", 14),
          integer("PeriodRSI", 14),
          integer("PeriodoStoch", 14),
          integer("itType", Ord(type)),
          integer("c_strPeriodoDeCalculoDaMediaMovel", 3)};
}

TCalcIndicatorPtr Create(IndicatorType type, TBarCalcSerie& serie) {
  return TCalcIndicatorManager::CreateIndicatorByType(TCalcIndicatorManager::NewIndicatorID(), &serie, type,
                                                      Params(type), TBaseSerieReference::bsrNone);
}

struct TTypeFigures {
  double dTickUs = 0;  // median tick
  double dFullMs = 0;  // median full calculation
};

// Ticks change the last bar; every fifth one opens a new bar.
TTypeFigures Measure(IndicatorType type, const std::vector<TTestBar>& bars, int nTicks, int nFulls) {
  TBarCalcSerie serie(bars, TSerieLevel::lvMinute);
  TCalcIndicatorPtr calculator = Create(type, serie);
  std::vector<double> ticks;
  double close = bars.back().dClose;
  for (int k = 0; k < nTicks; ++k) {
    close += (k % 3 == 0 ? 0.05 : -0.03);
    const auto start = TClock::now();
    if (k % 5 == 4) {
      serie.AddBar(Bar(serie.Bars().size(), close));
    } else {
      TTestBar bar = serie.Bars().back();
      bar.dClose = close;
      bar.dHigh = std::max(bar.dHigh, close);
      bar.dLow = std::min(bar.dLow, close);
      bar.dVolume += 1'000;
      serie.ChangeBar(serie.Bars().size() - 1, bar);
    }
    ticks.push_back(Microseconds(TClock::now() - start));
  }
  // The calculation alone, without the delivery that follows it.
  serie.Reload(bars);
  std::vector<double> fulls;
  for (int r = 0; r < nFulls; ++r) {
    const auto start = TClock::now();
    calculator->CreateIndicatorValues();
    fulls.push_back(Microseconds(TClock::now() - start) / 1000);
  }
  return {Median(ticks), Median(fulls)};
}

// Whether a calculator over the bars gives a line with values.
bool Computes(IndicatorType type, const std::vector<TTestBar>& bars) {
  TBarCalcSerie probe(bars, TSerieLevel::lvMinute);
  TCalcIndicatorPtr calculator = Create(type, probe);
  if (!calculator || calculator->Values().empty()) return false;
  return std::ranges::any_of(calculator->Values(), [](const std::vector<double>& line) { return !line.empty(); });
}

// The figures of one family, under its prefix.
void MeasureFamily(const std::string& strPrefix, const std::vector<IndicatorType>& types, int nTicks, int nFulls,
                   bool bBrief, std::map<std::string, double>& figures) {
  const std::vector<TTestBar> b1k = Bars(1'000);
  const std::vector<TTestBar> b10k = Bars(10'000);
  const std::vector<TTestBar> b100k = Bars(100'000);
  std::vector<double> ticks1k;
  std::vector<double> ticks100k;
  double dFull10k = 0;
  double dFull100k = 0;
  int nTypes = 0;
  for (const IndicatorType type : types) {
    ++nTypes;
    const TTypeFigures small = Measure(type, b1k, nTicks, 0);
    const TTypeFigures middle = Measure(type, b10k, 0, nFulls);
    const TTypeFigures large = Measure(type, b100k, nTicks, nFulls);
    ticks1k.push_back(small.dTickUs);
    ticks100k.push_back(large.dTickUs);
    dFull10k += middle.dFullMs;
    dFull100k += large.dFullMs;
    if (!bBrief) {
      fmt::print("{:<26} tick {:>9.2f} / {:>9.2f} us   full {:>8.2f} / {:>8.2f} ms\n", IndicatorTypeToStr(type),
                 small.dTickUs, large.dTickUs, middle.dFullMs, large.dFullMs);
    }
  }
  figures[strPrefix + "_types_measured"] = nTypes;
  figures[strPrefix + "_tick_1k_us"] = Median(ticks1k);
  figures[strPrefix + "_tick_100k_us"] = Median(ticks100k);
  figures[strPrefix + "_full_10k_ms"] = dFull10k;
  figures[strPrefix + "_full_100k_ms"] = dFull100k;
  figures[strPrefix + "_tick_100k_vs_1k"] = Median(ticks100k) / Median(ticks1k);
  figures[strPrefix + "_full_100k_vs_10k"] = dFull100k / dFull10k;
}

int Run(const std::string& strOutput, bool bBrief) {
  const int nTicks = bBrief ? 15 : 200;
  const int nFulls = bBrief ? 1 : 5;
  const std::vector<TTestBar> probe = Bars(1'000);
  // The classic types first; those that the market families add come after.
  RegisterClassicCalculators();
  std::vector<IndicatorType> classic;
  for (int t = 0; t < c_nIndicatorTypeCount; ++t) {
    const auto type = static_cast<IndicatorType>(t);
    if (!HasIndicatorCalculator(type)) continue;
    TBarCalcSerie serie(probe, TSerieLevel::lvMinute);
    if (TCalcIndicatorPtr calculator = Create(type, serie); calculator && !calculator->Values().empty()) {
      classic.push_back(type);
    }
  }
  RegisterMarketCalculators();
  std::vector<IndicatorType> market;
  for (int t = 0; t < c_nIndicatorTypeCount; ++t) {
    const auto type = static_cast<IndicatorType>(t);
    if (HasIndicatorCalculator(type) && std::ranges::find(classic, type) == classic.end() && Computes(type, probe)) {
      market.push_back(type);
    }
  }
  std::map<std::string, double> figures;
  MeasureFamily("classic", classic, nTicks, nFulls, bBrief, figures);
  MeasureFamily("market", market, nTicks, nFulls, bBrief, figures);

  struct TRow {
    const char* strKey;
    double dAtMost;
  };
  static const TRow rows[] = {{"classic_tick_100k_vs_1k", 2},
                              {"classic_full_100k_vs_10k", 12},
                              {"market_tick_100k_vs_1k", 2},
                              {"market_full_100k_vs_10k", 12}};
  fmt::print("\n{:<26} {:>12}  {:<12} {}\n", "figure", "measured", "target", "");
  for (const TRow& row : rows) {
    const double value = figures[row.strKey];
    fmt::print("{:<26} {:>12.3g}  at most {:<4g} {}\n", row.strKey, value, row.dAtMost,
               value <= row.dAtMost ? "met" : "missed");
  }
  for (const auto& [key, value] : figures) fmt::print("{:<26} {:>12.4g}\n", key, value);

  // Beside the figures that velmar-bench wrote.
  nlohmann::json json = nlohmann::json::object();
  if (std::ifstream in(strOutput); in) json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) json = nlohmann::json::object();
  for (const auto& [key, value] : figures) json[key] = value;
  std::ofstream(strOutput) << json.dump(2) << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool bBrief = argc == 3 && std::string_view(argv[2]) == "--brief";
  if (argc < 2 || argc > 3 || (argc == 3 && !bBrief)) {
    std::fprintf(stderr, "Usage: velmar-bench-indicators OUTPUT.json [--brief]\n");
    return 2;
  }
  try {
    return Run(argv[1], bBrief);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmar-bench-indicators: %s\n", error.what());
    return 1;
  }
}
