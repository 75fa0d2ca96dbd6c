// The Skav volatility index: how far the close stands from its 21-bar average, in percent, in units of the average
// volatility. The indicator manager of the asset owns it and what it requests; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

class TVolSkavIndexCalc final : public TCalcIndicatorData {
 public:
  TVolSkavIndexCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // |close / average - 1| × 100 / volatility average × 100; 0 when either is 0.
  static double IndexValue(double dClose, double dAverage, double dVolatility);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  // The value at index k of the bar under the cursor; false when it stays as it was.
  bool CalcValue(std::int32_t k);

  TCalcIndicatorData* m_Volatility = nullptr;  // the manager's
  TCalcIndicatorData* m_PriceAverage = nullptr;
  TCalcIndicatorData* m_VolatilityAverage = nullptr;
  TWarmUpWatch m_WarmUps;
};

}  // namespace velmar
