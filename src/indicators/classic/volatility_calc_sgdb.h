// The historical volatility of a price series from the logarithmic returns of its closes, annualised in percent: the
// sample deviation of a moving window, or an exponentially weighted estimate; with the average type, also a moving
// average of it. The indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TVolatilityCalcSGDB final : public TCalcIndicatorData {
 public:
  // bAvg is what the factory knows of the type; the "itType" parameter decides.
  TVolatilityCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, bool bAvg);

  std::int32_t Period() const { return m_nPeriod; }
  std::int32_t AvgPeriod() const { return m_nAvgPeriod; }

  // With the average type, nothing in the average's warm-up.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  bool IsAverage() const { return IndType() == IndicatorType::itAvgVolatility; }
  void RaisePeriods();
  bool EnoughBars(std::int32_t N) const;
  // Line 0 at index i from line 1.
  double Shown(std::int32_t i);
  // The exponential step from the value before with the return r.
  double Step(double dPrior, double r) const;

  std::int32_t m_nPeriod = 22;
  RuvAverageType m_kaType = RuvAverageType::kaExponential;
  std::int32_t m_nAvgPeriod = 21;
  RuvAverageType m_kaAvgType = RuvAverageType::kaArithmetic;
};

}  // namespace velmar
