// The Zorvik scalp value: from -2 to +2, the sign of the accumulated financial aggressor balance with the direction of
// the accumulated quantity balance over the last two bars. It keeps only the present value, for grids, alarms and
// robots. The indicator manager of the asset owns it and what it requests; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Line 0 holds two values: the value and its validity, 1 or 0.
class TZorvikScalpCalc final : public TCalcIndicatorData {
 public:
  TZorvikScalpCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // The value by the financial balance fin0 and the quantity balance now (q0) and two bars back (q2).
  static double ScalpValue(double fin0, double q0, double q2);

  // False and 0 while the value is not valid.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  TCalcIndicatorData* m_AccAgressSaldoQtd = nullptr;  // the manager's
  TCalcIndicatorData* m_AccAgressSaldoFin = nullptr;
  double m_sIndicatorValue = 0;
  bool m_bValidValue = false;
};

}  // namespace velmar
