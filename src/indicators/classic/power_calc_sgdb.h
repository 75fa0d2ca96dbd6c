// Calculators that read other calculators of their asset: the average directional index from a directional
// indicator, bull and bear power from an exponential average of the price, and the price oscillator from two averages.
// The indicator manager of the asset owns each calculator and its sub-calculators; only the calculation thread touches
// one.
#pragma once

#include <cstdint>

#include "indicators/classic/smooth_calc_indicator.h"

namespace velmar {

// The DX of each bar from bar "nPeriod" on, smoothed.
class TAdxCalcSGDB final : public TSmoothCalcIndicator {
 public:
  TAdxCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // +DI and -DI at the bar under the cursor.
  bool GetDIDoubleValue(double& dPlus, double& dMinus);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::vector<double> RawValues(std::int32_t nFromBar);

  TCalcIndicatorData* m_DI = nullptr;  // the manager's
};

// Line 0 the smoothed power, line 1 the raw power: high (bull) or low (bear) less the average.
class TBullPowerCalcSGDB final : public TSmoothCalcIndicator {
 public:
  TBullPowerCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override { CreateIndicatorValuesRT(0); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  TCalcIndicatorData* m_Average = nullptr;  // the manager's
};

// The first average's distance from the second in percent of the second.
class TPriceOscCalcSGDB final : public TCalcIndicatorData {
 public:
  TPriceOscCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override { CreateIndicatorValuesRT(0); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t m_nPeriod1 = 12;
  std::int32_t m_nPeriod2 = 21;
  RuvAverageType m_kaType1 = RuvAverageType::kaExponential;
  RuvAverageType m_kaType2 = RuvAverageType::kaExponential;
  TCalcIndicatorData* m_Average1 = nullptr;  // the manager's
  TCalcIndicatorData* m_Average2 = nullptr;
};

}  // namespace velmar
