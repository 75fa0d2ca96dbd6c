// Calculators that repeat prices rather than transform them: the bar prices as six lines and the close as a plain
// value. The indicator manager of the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Lines: open, high, low, close, (high + low + close) / 3, (open + high + low + close) / 4.
class THLCCalcSGDB final : public TCalcIndicatorData {
 public:
  THLCCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t CalcFrom(std::int32_t nFrom, bool bFull);
};

// No line: the close of the bar under the cursor is read when asked.
class TPriceGuideCalcSGDB final : public TCalcIndicatorData {
 public:
  TPriceGuideCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void CreateIndicatorValues() override { NotificaProgress(100); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t) override { return -1; }
};

}  // namespace velmar
