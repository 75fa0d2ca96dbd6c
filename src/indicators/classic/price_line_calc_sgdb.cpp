#include "indicators/classic/price_line_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/classic_bars.h"
#include "indicators/classic/progress_steps.h"

namespace velmar {
namespace {

// The value codes of the six lines, in their order.
constexpr TSerieValueType c_arHLCKinds[] = {bar::Open, bar::High, bar::Low, bar::Close, bar::Typical, 11};

}  // namespace

THLCCalcSGDB::THLCCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itHLC, a_pdbData, std::move(lstParams), 6, 0, false) {}

std::int32_t THLCCalcSGDB::CalcFrom(std::int32_t nFrom, bool bFull) {
  const std::int32_t v = m_pdbData->GetValidSize();
  const std::int32_t nFirst = m_pdbData->GetSize() - v;
  for (auto& line : Lines()) line.resize(static_cast<std::size_t>(v), 0);
  const auto values =
      ReadValues(*m_pdbData, {std::begin(c_arHLCKinds), std::end(c_arHLCKinds)}, nFirst + nFrom, nFirst + v);
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t i = nFrom, k = 0; i < v; ++i, ++k) {
    for (std::size_t line = 0; line < values.size(); ++line) changes.Write(line, i, values[line][k]);
    progress.Report(i, v);
  }
  return changes.Result();
}

void THLCCalcSGDB::CreateIndicatorValues() {
  if (!m_pdbData || m_pdbData->GetValidSize() == 0) {
    for (auto& line : Lines()) line.clear();
  } else {
    CalcFrom(0, true);
  }
  NotificaProgress(100);
}

std::int32_t THLCCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (Lines()[0].empty() || !m_pdbData) {
    CreateIndicatorValues();
    return 0;
  }
  return CalcFrom(std::max(nStart - (m_pdbData->GetSize() - m_pdbData->GetValidSize()), 0), false);
}

TPriceGuideCalcSGDB::TPriceGuideCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itPriceGuide, a_pdbData, std::move(lstParams), 0, 0, false) {}

bool TPriceGuideCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  if (!m_pdbData || m_pdbData->GetSize() == 0) return false;
  a_sValue = m_pdbData->GetValueByType(bar::Close);
  return true;
}

}  // namespace velmar
