/*
 * Reads ranges of bars through a series' single cursor and recomputes the end of a smoothed line.
 * The range readers share one walk that restores the cursor, while the two single-bar lookups
 * leave it on the requested bar. The smoothing works on plain arrays and reads back the entries it
 * has just written, so its entries must be computed in ascending order.
 */
#include "indicators/classic/classic_bars.h"

#include <algorithm>
#include <cmath>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {
namespace {

// Walks bars nFrom .. nTo - 1 with the cursor on each, and puts the cursor back.
template <class Visit>
void WalkBars(TCustomCalcSGDB& Serie, std::int32_t nFrom, std::int32_t nTo, Visit&& visit) {
  nFrom = std::max(nFrom, 0);
  nTo = std::min(nTo, Serie.GetSize());
  // An empty range returns before the cursor is touched, and the readers then give empty vectors.
  if (nFrom >= nTo) return;
  const std::int32_t nBack = Serie.GetActualIndex();
  Serie.GoToIndex(nFrom);
  for (std::int32_t i = nFrom; i < nTo; ++i) {
    visit();
    // No step is taken after the last bar, so the walk never moves past nTo - 1.
    if (i + 1 < nTo) Serie.Next();
  }
  Serie.GoToIndex(nBack);
}

}  // namespace

std::vector<TBarOHLC> ReadPrices(TCustomCalcSGDB& Serie, std::int32_t nFrom, std::int32_t nTo) {
  std::vector<TBarOHLC> bars;
  WalkBars(Serie, nFrom, nTo, [&] {
    bars.push_back({.dOpen = Serie.GetValueByType(bar::Open),
                    .dHigh = Serie.GetValueByType(bar::High),
                    .dLow = Serie.GetValueByType(bar::Low),
                    .dClose = Serie.GetValueByType(bar::Close)});
  });
  return bars;
}

std::vector<double> ReadValues(TCustomCalcSGDB& Serie, TSerieValueType Kind, std::int32_t nFrom, std::int32_t nTo) {
  std::vector<double> values;
  WalkBars(Serie, nFrom, nTo, [&] { values.push_back(Serie.GetValueByType(Kind)); });
  return values;
}

std::vector<std::vector<double>> ReadValues(TCustomCalcSGDB& Serie, const std::vector<TSerieValueType>& Kinds,
                                            std::int32_t nFrom, std::int32_t nTo) {
  std::vector<std::vector<double>> values(Kinds.size());
  WalkBars(Serie, nFrom, nTo, [&] {
    for (std::size_t k = 0; k < Kinds.size(); ++k) values[k].push_back(Serie.GetValueByType(Kinds[k]));
  });
  return values;
}

bool CalculatorValueAt(TCustomCalcSGDB& Serie, TCustomCalcSGDB& Calculator, std::int32_t nPos, double& dValue) {
  dValue = 0;
  // The calculator is asked only once the move has succeeded, since it answers for the bar under
  // the cursor of Serie.
  return Serie.GoToIndex(nPos) && Calculator.GetValue(&Serie, dValue);
}

bool CalculatorValuesAt(TCustomCalcSGDB& Serie, TCustomCalcSGDB& Calculator, std::int32_t nPos, double& dValue1,
                        double& dValue2) {
  dValue1 = dValue2 = 0;
  return Serie.GoToIndex(nPos) && Calculator.GetDoubleValue(&Serie, dValue1, dValue2);
}

void SmoothTail(TLineChanges& Changes, std::size_t nLine, const std::vector<double>& Line,
                const std::vector<double>& Raw, std::int32_t nRawFirst, std::int32_t j0, std::int32_t n,
                std::uint8_t Kind) {
  using enum RuvAverageType;
  const auto kind = static_cast<RuvAverageType>(Kind);
  // Raw begins at entry nRawFirst, not at 0; with nRawFirst = 5, entry 7 is Raw[2].
  const auto raw = [&](std::int32_t r) { return Raw[static_cast<std::size_t>(r - nRawFirst)]; };
  const std::int32_t L = static_cast<std::int32_t>(Line.size());
  if (n < 2) {
    for (std::int32_t j = std::max(j0, 0); j < L; ++j) Changes.Write(nLine, j, raw(j));
    return;
  }
  const auto windowMean = [&](std::int32_t j, bool bWeighted) {
    double sum = 0;
    for (std::int32_t m = 0; m < n; ++m) {
      const double x = raw(j + m);
      // One absent entry makes the whole window's average absent.
      if (x == NoValue) return NoValue;
      // Weights rise from 1 for the oldest entry to n for the newest. With n = 3, entries 10, 20,
      // 30 give 140 / 6, about 23.3.
      sum += (bWeighted ? m + 1 : 1) * x;
    }
    return bWeighted ? sum / (n * (n + 1.0) / 2) : sum / n;
  };
  for (std::int32_t j = std::max(j0, 0); j < L; ++j) {
    double value = 0;
    // After the first pass this is the entry written one step earlier, so Changes has to write
    // into Line itself.
    const double prior = j > 0 ? Line[static_cast<std::size_t>(j - 1)] : NoValue;
    const double x = raw(j + n - 1);
    // A recursive kind without a prior average starts from a plain mean, and starts again that way
    // once a full window follows a gap.
    if (kind == kaArithmetic || kind == kaWeighted || prior == NoValue || x == NoValue) {
      value = windowMean(j, kind == kaWeighted);
    } else if (kind == kaWelles) {
      value = x / n + (n - 1.0) / n * prior;
    } else if (kind == kaADX) {
      value = ((n - 1) * prior + x) / n;
    } else {
      // With n = 3 the factor is 0.5, so prior 10 and entry 14 give 12. Kinds not named above end
      // up here too.
      value = prior + 2.0 / (n + 1) * (x - prior);
    }
    Changes.Write(nLine, j, value);
  }
}

}  // namespace velmar
