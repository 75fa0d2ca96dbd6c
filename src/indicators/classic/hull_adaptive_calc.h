// Three lines derived from moving-average sub-calculators of the same series: the Hull average, an adaptive average
// whose smoothing follows the efficiency ratio of a weighted average, and the distance of the close from an average in
// percent. Each holds its sub-averages from the indicator manager of its asset until it goes; the manager owns the
// calculator. Only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/warm_up_watch.h"

namespace velmar {

// What the three share: one routine for the whole history (start 0) and for an update, and the sub-averages.
class TDerivedAverageCalc : public TCalcIndicatorData {
 public:
  std::int32_t Period() const { return m_nPeriod; }
  void CreateIndicatorValues() override;

 protected:
  using TCalcIndicatorData::TCalcIndicatorData;
  // A sub-average of that period and kind over the same series.
  TCalcIndicatorData* RequestAverage(std::int32_t nDays, RuvAverageType Kind);
  // The sub-average's value of the bar under the shared cursor; 0 when it has none.
  double AverageAtCursor(TCalcIndicatorData* Average);
  void ClearLines();
  // The bars that line 0 holds before the running calculation.
  std::int32_t FormerLength();

  std::int32_t m_nPeriod = 4;
};

// Line 0 the Hull average, the weighted average of line 1 over √period; line 1 twice the half-period weighted
// average less the full-period one.
class THullMovingAverageCalc final : public TDerivedAverageCalc {
 public:
  THullMovingAverageCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t SqrtPeriod() const { return m_nSqrtPeriod; }

  void LoadParams() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t m_nSqrtPeriod = 2;
  TCalcIndicatorData* m_Average = nullptr;      // from the manager
  TCalcIndicatorData* m_AverageHalf = nullptr;  // from the manager
  TWarmUpWatch m_WarmUps;
};

// Line 0 the adaptive average, line 1 the weighted average it follows.
class TAdaptiveMovingAverageCalc final : public TDerivedAverageCalc {
 public:
  TAdaptiveMovingAverageCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t FastSC() const { return m_nFastSC; }
  std::int32_t SlowSC() const { return m_nSlowSC; }

  void LoadParams() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t m_nFastSC = 2;
  std::int32_t m_nSlowSC = 2;
  TCalcIndicatorData* m_Average = nullptr;  // from the manager
};

// |close / average - 1| in percent, from bar period - 1 on.
class TAverageSeparationCalc final : public TDerivedAverageCalc {
 public:
  TAverageSeparationCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  RuvAverageType AverageType() const { return m_kaType; }

  void LoadParams() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  RuvAverageType m_kaType = RuvAverageType::kaExponential;
  TCalcIndicatorData* m_Average = nullptr;  // from the manager
};

}  // namespace velmar
