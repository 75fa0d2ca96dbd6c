/*
 * Works out one independent level per valid bar from its high and low, with the formula left to
 * the derived class's Level. Both passes walk the price series' cursor in step with the line,
 * whose position 0 is the first valid bar. As no value depends on an earlier one, the real-time
 * pass recalculates just the bars from its start onwards.
 */
#include "indicators/classic/break_lines_calc.h"

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

TBreakLineCalc::TBreakLineCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                               ParamArray lstParams)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), 1, 0, false) {}

TFuraChaoCalc::TFuraChaoCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TBreakLineCalc(nID, IndicatorType::itFuraChao, a_pdbData, std::move(lstParams)) {}

TFuraTetoCalc::TFuraTetoCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TBreakLineCalc(nID, IndicatorType::itFuraTeto, a_pdbData, std::move(lstParams)) {}

void TBreakLineCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // A missing parameter leaves the coefficient as it was, 0 at first, which puts the level on the
  // bar's own low or high.
  if (const ParamRec* p = FindParam("Coef")) m_sCoef = p->AsDouble();
  if (const ParamRec* p = FindParam("nOffset")) SetOffSet(p->AsInteger());
}

void TBreakLineCalc::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t v = serie.GetValidSize();
  std::vector<double>& line = Lines()[0];
  if (v < 2) {
    line.clear();
    return NotificaProgress(100);
  }
  line.resize(static_cast<std::size_t>(v));
  TPercentProgress progress(this);
  serie.GoToIndex(serie.GetSize() - v);
  for (std::int32_t i = 0; i < v; ++i) {
    if (i > 0) serie.Next();
    line[i] = Level(serie.GetValueByType(bar::High), serie.GetValueByType(bar::Low));
    progress.Report(i, v);
  }
  NotificaProgress(100);
}

std::int32_t TBreakLineCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t v = serie.GetValidSize();
  // Turns a series index into a line position: with 100 bars, 80 of them valid, start 25 is
  // position 5. A start at or before the first valid bar means a full rebuild.
  const std::int32_t i0 = nStart - (serie.GetSize() - v);
  // An empty line has nothing to go on from.
  if (v < 2 || Lines()[0].empty() || i0 <= 0) {
    CreateIndicatorValues();
    return 0;
  }
  Lines()[0].resize(static_cast<std::size_t>(v));
  TLineChanges changes(Lines());
  serie.GoToIndex(nStart);
  for (std::int32_t i = i0; i < v; ++i) {
    if (i > i0) serie.Next();
    changes.Write(0, i, Level(serie.GetValueByType(bar::High), serie.GetValueByType(bar::Low)));
  }
  return changes.Result();
}

}  // namespace velmar
