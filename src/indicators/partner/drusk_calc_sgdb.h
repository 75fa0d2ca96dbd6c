// The Drusk crossing: two moving averages of the base series measured against a third, reference average, so that a
// crossing of the averages shows as a line crossing zero. Line 0 is the first average less the reference, line 1 the
// second less the reference. The indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/smoothed_update_calc.h"

namespace velmar {

class TDruskCalcSGDB final : public TSmoothedUpdateCalc {
 public:
  TDruskCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

  // The average of kind Kind over the nPeriod bars that end at the cursor; the cursor comes back.
  double CalcWindowAverage(std::int32_t nPeriod, RuvAverageType Kind);

 private:
  // The next average of period nPeriod at the cursor bar from the one before; a kind that cannot step becomes
  // arithmetic for good.
  double StepAverage(std::int32_t nPeriod, RuvAverageType& Kind, double dPrevious);
  bool PeriodsValid() const { return m_nPeriod1 >= 1 && m_nPeriod2 >= 1 && m_nPeriodRef >= 1; }
  std::int32_t LargestPeriod() const { return std::max({m_nPeriod1, m_nPeriod2, m_nPeriodRef}); }
  void Empty();

  std::int32_t m_nPeriod1 = 0;
  std::int32_t m_nPeriod2 = 0;
  std::int32_t m_nPeriodRef = 0;
  RuvAverageType m_kaType1 = RuvAverageType::kaArithmetic;
  RuvAverageType m_kaType2 = RuvAverageType::kaArithmetic;
  RuvAverageType m_kaTypeRef = RuvAverageType::kaArithmetic;
  std::vector<double> m_lstAverageP1;   // the first average at the bar of each output value
  std::vector<double> m_lstAverageP2;   // the second
  std::vector<double> m_lstAverageRef;  // the reference average of every bar from bar "nPeriodRef" - 1 on
  std::vector<double> m_lstAuxiliar;    // scratch for a window's average
};

}  // namespace velmar
