#include "indicators/partner/zorvik_scalp_calc.h"

#include <cmath>

#include "indicators/partner/partner_support.h"

namespace velmar {

using enum IndicatorType;

TZorvikScalpCalc::TZorvikScalpCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itZorvikScalp, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TZorvikScalpCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_AccAgressSaldoQtd = RequestSubCalculator(itVolAccAgressSaldo, BalanceParams(TAgressAccVolType::accQtd));
  m_AccAgressSaldoFin = RequestSubCalculator(itVolAccAgressSaldo, BalanceParams(TAgressAccVolType::accFinanc));
}

// With fin0 at 500 and q2 at 20, a q0 of 30 gives 2, 10 gives 1 and 20 gives 0. A negative fin0
// mirrors this: a falling quantity gives -2, a rising one -1.
double TZorvikScalpCalc::ScalpValue(double fin0, double q0, double q2) {
  if (fin0 > 0) return q0 > q2 ? 2 : (q0 < q2 ? 1 : 0);
  if (fin0 < 0) return q0 < q2 ? -2 : (q0 > q2 ? -1 : 0);
  return 0;
}

bool TZorvikScalpCalc::GetValue(const TCustomCalcSGDB*, double& a_dValue) {
  a_dValue = 0;
  const TDoubleListArray& lines = Values();
  // The size test covers a read before the first calculation.
  if (lines.empty() || lines[0].size() < 2 || std::lround(lines[0][1]) == 0) return false;
  a_dValue = lines[0][0];
  return true;
}

void TZorvikScalpCalc::CreateIndicatorValues() {
  CreateIndicatorValuesRT(0);
  NotificaProgress(100);
}

// The present value, at the last bar, whatever the start.
std::int32_t TZorvikScalpCalc::CreateIndicatorValuesRT(std::int32_t) {
  m_sIndicatorValue = 0;
  m_bValidValue = false;
  // More than three values guarantee that the bar two back exists.
  if (m_pdbData && m_AccAgressSaldoQtd && m_AccAgressSaldoFin && m_AccAgressSaldoQtd->GetSize() > 3) {
    const TCursorGuard guard(m_pdbData);
    m_pdbData->NextAll();
    double q0 = 0;
    double fin0 = 0;
    if (m_AccAgressSaldoQtd->GetValue(this, q0) && m_AccAgressSaldoFin->GetValue(this, fin0)) {
      m_bValidValue = true;
      double q2 = 0;
      m_pdbData->PriorN(2);
      m_AccAgressSaldoQtd->GetValue(this, q2);
      m_pdbData->Next();
      m_pdbData->Next();
      m_sIndicatorValue = ScalpValue(fin0, q0, q2);
    }
  }
  // Written on failure too, as 0 and 0, so an earlier value cannot linger as valid.
  Lines()[0] = {m_sIndicatorValue, m_bValidValue ? 1.0 : 0.0};
  return 0;
}

}  // namespace velmar
