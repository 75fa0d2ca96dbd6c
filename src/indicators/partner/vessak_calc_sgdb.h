// The Vessak line: the running total of how far the close stands from an exponential average and a Nerav line of the
// interval and of half of it, and its exponential signal line. The indicator manager of the asset owns it and what it
// requests; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/smoothed_update_calc.h"

namespace velmar {

class TVessakCalcSGDB final : public TSmoothedUpdateCalc {
 public:
  TVessakCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }
  std::int32_t HalfPeriod() const { return m_nPeriodAvg05; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  // The step of the bar under the cursor, false when a sub-calculator has no value there.
  bool Distance(TCustomCalcSGDB& Prices, double& d);

  std::int32_t m_nPeriod = 72;
  std::int32_t m_nPeriodAvg05 = 36;
  std::int32_t m_nTriggerPeriod = 72;
  TCalcIndicatorData* m_AverageXSGDB = nullptr;  // the manager's
  TCalcIndicatorData* m_Average05XSGDB = nullptr;
  TCalcIndicatorData* m_NeravXSGDB = nullptr;
  TCalcIndicatorData* m_Nerav05XSGDB = nullptr;
};

}  // namespace velmar
