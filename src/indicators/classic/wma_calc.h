// The linearly weighted moving average kept with running sums, so that each bar costs a constant amount of work, and
// the one-step average formulas that calculators apply bar by bar. The indicator manager of the asset owns a
// calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Entry i belongs to valid bar i: the weighted mean of the window of n values ending there (weights 1 to n, the newest
// heaviest), and of all values so far over the first n - 1 bars.
class TWMACalc final : public TCalcIndicatorData {
 public:
  TWMACalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t WindowSize() const { return m_nWindowSize; }
  std::int32_t TotalWeight() const { return m_nTotalWeight; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  // From bar nStart on, continuing the sums stored at the bar before; the result is nStart.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The value of the bar under the cursor.
  double CurrentValue();
  void Reserve();

  std::int32_t m_nWindowSize = 0;
  std::int32_t m_nTotalWeight = 0;
  std::vector<double> m_lstWeightedSum;
  std::vector<double> m_lstSum;
};

// Stateless one-step averages: the formulas of the average calculator.
class TMovingAverageUtils {
 public:
  static double MovingExponential(double dValue, std::int32_t nInterval, double dAverageMovingExponentialPrior);
  static double MovingWelles(double dValue, std::int32_t nInterval, double dAverageMovingWellesPrior);
};

}  // namespace velmar
