// The floor- and ceiling-break lines: from every bar, a level beyond its range by a multiple of the range, usually
// shown some bars later through the display offset. The indicator manager of the asset owns each; only the
// calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// The level of one bar from its high and low.
class TBreakLineCalc : public TCalcIndicatorData {
 public:
  double Coef() const { return m_sCoef; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 protected:
  TBreakLineCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  virtual double Level(double dHigh, double dLow) const = 0;

  double m_sCoef = 0;
};

// Low - (high - low) × coefficient.
class TFuraChaoCalc final : public TBreakLineCalc {
 public:
  TFuraChaoCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

 private:
  double Level(double dHigh, double dLow) const override { return dLow - (dHigh - dLow) * m_sCoef; }
};

// High + (high - low) × coefficient.
class TFuraTetoCalc final : public TBreakLineCalc {
 public:
  TFuraTetoCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

 private:
  double Level(double dHigh, double dLow) const override { return dHigh + (dHigh - dLow) * m_sCoef; }
};

}  // namespace velmar
