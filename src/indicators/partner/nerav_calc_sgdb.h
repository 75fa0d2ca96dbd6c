// The Nerav line, the base of a family of partner indicators: twice an exponential average of a price less a slower
// one, of periods the interval stretched by 2.118 and 4.236; and the Nerav series, six such lines of the family's
// fractal intervals bar by bar. The indicator manager of the asset owns each calculator and what it requests; only the
// calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/smoothed_update_calc.h"

namespace velmar {

// The running state of one Nerav smoothing: the fast and slow averages at the next-to-last and at the last value.
struct NeravAverageState {
  double dPriorFast = 0;
  double dPriorSlow = 0;
  double dLastFast = 0;
  double dLastSlow = 0;

  // Before a bar is smoothed: a bar seen before starts again from the state before it, a new bar moves it on.
  void Roll(bool bSeenBefore) {
    if (bSeenBefore) {
      dLastFast = dPriorFast;
      dLastSlow = dPriorSlow;
    } else {
      dPriorFast = dLastFast;
      dPriorSlow = dLastSlow;
    }
  }
};

// The fractal intervals of the family.
inline constexpr std::array<std::int32_t, 6> NeravSeriePeriods{17, 34, 72, 144, 305, 610};

// The stretch factors of the fast and the slow average.
inline constexpr long double c_dNeravFastFactor = 2.118L;
inline constexpr long double c_dNeravSlowFactor = 4.236L;

class TNeravCalcSGDB final : public TSmoothedUpdateCalc {
 public:
  TNeravCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }
  std::int32_t FastPeriod() const { return m_nPeriodAvg2; }
  std::int32_t SlowPeriod() const { return m_nPeriodAvg4; }

  // One step of the line for a new value, from the last fast and slow averages, which it advances.
  static double MovingNerav(std::int32_t n, double& dLastFast, double& dLastSlow, double dValue);
  // Replaces the values by their Nerav line of interval n, aligned to the end, and hands back the last two states.
  static void CalcNeravList(std::vector<double>& List, std::int32_t n, NeravAverageState& State);

  // The value at the bar under the cursor: whatever the line holds there, the empty value included.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  std::int32_t m_nPeriod = 1;
  std::int32_t m_nPeriodAvg2 = 2;
  std::int32_t m_nPeriodAvg4 = 4;
  TCalcIndicatorData* m_ExpAverage2SGDB = nullptr;  // the manager's
  TCalcIndicatorData* m_ExpAverage4SGDB = nullptr;
};

// Six lines of calculators of one type at the fractal intervals, from bar 0, 0 where an interval has no value yet.
class TNeravLadderSerie : public TCalcIndicatorData {
 public:
  TNeravLadderSerie(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                    std::int32_t nPriority, IndicatorType a_itStep);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  IndicatorType m_itStep;
  std::vector<TCalcIndicatorData*> m_lstSteps;  // the manager's, in the order of the intervals
};

class TNeravSerieCalcSGDB final : public TNeravLadderSerie {
 public:
  TNeravSerieCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
      : TNeravLadderSerie(nID, IndicatorType::itNeravSerie, a_pdbData, std::move(lstParams), 3,
                          IndicatorType::itNerav) {}
};

}  // namespace velmar
