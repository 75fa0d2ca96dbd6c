// The Mirto slope: how fast the trend strength changes, as the bar-to-bar change of an average directional index in
// the partner's variant, beside that index's two directional lines of the bar before. The index comes from a
// sub-calculator. The indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TAdxCalcSGDB;

// Line 0 the change of the index, lines 1 and 2 DI+ and DI- of the bar before.
class TMirtoCalc final : public TCalcIndicatorData {
 public:
  TMirtoCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The values of value index i at the cursor bar: false without the index at this bar or the one before. bDI says
  // whether the directional pair came too.
  bool Step(double& dSlope, double& dPlus, double& dMinus, bool& bDI);

  TAdxCalcSGDB* m_ADX = nullptr;  // the manager's
};

}  // namespace velmar
