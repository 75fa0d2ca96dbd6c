/*
 * Fills one line for each compared asset with that asset's closes, walking the chart's bars and
 * moving the asset's cursor to each bar's date. A full pass rebuilds the lines, while a
 * notification with a usable start rewrites them from that bar to the end. Both passes move the
 * shared cursor of the chart's series, so it has to be put back for each asset. Listeners are told
 * the first chart bar that was rewritten.
 */
#include "indicators/market/compare_price_calc.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace velmar {

TComparePriceCalc::TComparePriceCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                     std::int32_t nLines, std::int32_t nPriority)
    : TCalcIndicatorData(nID, IndicatorType::itComparePrice, a_pdbData, std::move(lstParams), nLines, nPriority,
                         false) {}

// The series were opened with this object passed along, so they are let go before any other part
// of it is torn down.
TComparePriceCalc::~TComparePriceCalc() { m_lstPriceSGBD.clear(); }

void TComparePriceCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Without this the assignment below would open the new series while the old ones were still
  // held.
  m_lstPriceSGBD.clear();
  m_lstPriceSGBD = OpenNamedSeries(Params(), m_pdbData, this);
}

void TComparePriceCalc::CreateIndicatorValues() {
  std::int32_t nSent = 0;
  const std::size_t nSeries = WrittenSeries();
  if (m_pdbData) {
    TCustomCalcSGDB& B = *m_pdbData;
    for (std::size_t i = 0; i < nSeries; ++i) {
      TCustomCalcPriceSGDB& S = *m_lstPriceSGBD[i];
      // The previous asset's loop left the chart's cursor at the end.
      B.PriorAll();
      S.PriorAll();
      S.GoToDate(B.GetDate());
      std::vector<double>& line = Lines()[i];
      line.assign(static_cast<std::size_t>(std::max(B.GetSize(), 0)), 0);
      const auto n = static_cast<double>(line.size());
      for (std::size_t k = 0; k < line.size(); ++k) {
        S.GoToDate(B.GetDate());
        line[k] = S.Close();
        B.Next();
        // Progress runs to 50 over all opened series, and the closing call sends 100. With two
        // series, the second at 40 percent of its bars gives (0.4 + 1) / 2 * 50 = 35. Only a
        // higher figure is sent on, so repeated values cause no notification.
        const auto p = static_cast<std::int32_t>(std::nearbyint((static_cast<double>(k) / n + static_cast<double>(i)) /
                                                                static_cast<double>(m_lstPriceSGBD.size()) * 50));
        if (p > nSent) {
          nSent = p;
          NotificaProgress(p);
        }
      }
    }
  }
  NotificaProgress(100);
}

std::int32_t TComparePriceCalc::UpdateFrom(std::int32_t nStart) {
  // Needs the chart's series, which OnNewData has checked. Resizing keeps the values before
  // nStart; the rest is overwritten up to the last bar.
  TCustomCalcSGDB& B = *m_pdbData;
  for (std::size_t i = 0; i < WrittenSeries(); ++i) {
    TCustomCalcPriceSGDB& S = *m_lstPriceSGBD[i];
    MoveTo(B, nStart);
    S.GoToDate(B.GetDate());
    std::vector<double>& line = Lines()[i];
    line.resize(static_cast<std::size_t>(std::max(B.GetSize(), 0)), 0);
    for (std::size_t k = static_cast<std::size_t>(std::max(nStart, 0)); k < line.size(); ++k) {
      S.GoToDate(B.GetDate());
      line[k] = S.Close();
      B.Next();
    }
  }
  return nStart;
}

void TComparePriceCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                  std::int32_t) {
  if (!m_pdbData) return;
  // The lines that have a series; those left without one stay empty and would make every tick a full calculation.
  const auto written = std::span(Values()).first(WrittenSeries());
  const bool bFilled = std::ranges::none_of(written, [](const std::vector<double>& line) { return line.empty(); });
  std::int32_t nStart = 0;
  // A start of 0, an empty line or a full change leads to the complete calculation, with 0 as the
  // reported start.
  if (a_nStart != 0 && bFilled && a_atType != TDataChangeAction::caFull) {
    nStart = a_nStart;
    if (IsOneOfSeries(m_lstPriceSGBD, Sender)) {
      // The start names a bar of that series: the chart's bar of its date.
      TCustomCalcSGDB& S = *Sender;
      // The same index means different moments in the two series: if bar 40 of the asset has the
      // date of chart bar 37, the update starts at 37.
      MoveTo(S, a_nStart);
      m_pdbData->GoToDate(S.GetDate());
      nStart = m_pdbData->GetActualIndex();
    }
    UpdateFrom(nStart);
  } else {
    CreateIndicatorValues();
  }
  // A negative mapped position means there is nothing to announce.
  if (const std::int32_t nMapped = MapCustomValues(nStart, nStart); nMapped >= 0) {
    NotifyNewValues(nStart, nMapped, nStart, a_atType);
  }
}

}  // namespace velmar
