#include "indicators/classic/renko_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"
#include "indicators/framework/progress_steps.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

TRenkoVTwoCalcSGDB::TRenkoVTwoCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itRenkoVTwo, a_pdbData, std::move(lstParams), 2, 0, false) {
  SetDoubleValued(true);
}

void TRenkoVTwoCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("Canal")) m_dAberturaCanal = p->AsDouble();
  if (const ParamRec* p = FindParam("UseCustomDate")) m_bUseCustomDate = p->AsBoolean();
  if (const ParamRec* p = FindParam("CustomDate")) m_dtCustomDate = p->AsDouble();
  if (const ParamRec* p = FindParam("Offset")) SetOffSet(p->AsInteger());
}

TDateTime TRenkoVTwoCalcSGDB::AnchorDate() {
  TDateTime dtFirst = 0;
  m_pdbData->GetBasicDate(0, dtFirst, false, false);
  // A custom date before the first bar gives way to the date of that bar.
  if (m_bUseCustomDate && CompareDateTimeMS(m_dtCustomDate, dtFirst) >= 0) return m_dtCustomDate;
  return dtFirst;
}

std::int32_t TRenkoVTwoCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  if (s < m_nPeriod || s == 0) {
    for (auto& line : lines) line.clear();
    m_arBox.clear();
    if (nStart == 0) NotificaProgress(100);
    return -1;
  }
  const double c = m_dAberturaCanal;
  const TDateTime dtAnchor = AnchorDate();
  TDateTime dtStart = 0;
  // Resuming needs a channel and a box at the bar before and a start no earlier than the anchor;
  // NoValue there means that the channel had not begun.
  const bool bUpdate = nStart > 0 && nStart - 1 < std::ssize(lines[0]) && nStart - 1 < std::ssize(m_arBox) &&
                       m_pdbData->GetBasicDate(nStart, dtStart, false, false) &&
                       CompareDateTimeMS(dtStart, dtAnchor) >= 0 && lines[0][nStart - 1] != NoValue;
  std::int32_t nBegin = nStart;
  double top = 0;
  double bottom = 0;
  double h = 0;
  if (bUpdate) {
    top = lines[0][nStart - 1];
    bottom = lines[1][nStart - 1];
    h = m_arBox[nStart - 1];
  } else {
    // The anchor is the first bar at or after its date.
    nBegin = 0;
    for (TDateTime dtBar = 0; nBegin < s && m_pdbData->GetBasicDate(nBegin, dtBar, false, false) &&
                              CompareDateTimeMS(dtBar, dtAnchor) < 0;) {
      ++nBegin;
    }
  }
  for (auto& line : lines) line.resize(static_cast<std::size_t>(s), NoValue);
  m_arBox.resize(static_cast<std::size_t>(s), 0);
  if (nBegin >= s) return 0;
  // The ranges from m_nPeriod bars before the first bar of the pass, as running sums.
  const std::int32_t nRead = std::max(nBegin - m_nPeriod, 0);
  const std::vector<TBarOHLC> bars = ReadPrices(*m_pdbData, nRead, s);
  std::vector<double> sums(bars.size() + 1, 0);
  for (std::size_t k = 0; k < bars.size(); ++k) sums[k + 1] = sums[k] + bars[k].dHigh - bars[k].dLow;
  const auto averageRange = [&](std::int32_t i) {
    // Until m_nPeriod bars precede bar i the average counts as 0, and a break then leaves the
    // channel where it is.
    if (i < m_nPeriod || m_nPeriod < 1) return 0.0;
    const std::int32_t k = i - nRead;
    // Ranges of bars i - m_nPeriod + 1 to i, bar i included.
    return (sums[k + 1] - sums[k + 1 - m_nPeriod]) / m_nPeriod;
  };
  if (!bUpdate) {
    // Entries before the anchor may hold values of an earlier pass.
    std::fill(lines[0].begin(), lines[0].begin() + nBegin, NoValue);
    std::fill(lines[1].begin(), lines[1].begin() + nBegin, NoValue);
    const TBarOHLC& anchor = bars[static_cast<std::size_t>(nBegin - nRead)];
    top = anchor.dHigh;
    bottom = anchor.dLow;
    // The first box comes from the range of the anchor bar alone, with no average yet.
    h = (anchor.dHigh - anchor.dLow) * c;
  }
  TLineChanges changes(lines);
  TProgressSteps progress(bUpdate ? nullptr : this, 0, 100);
  for (std::int32_t i = nBegin; i < s; ++i) {
    const double close = bars[static_cast<std::size_t>(i - nRead)].dClose;
    // A close exactly one box above the top does not move the channel. With top 100, an old and
    // new box of 10 and a close of 123, Round(2.3) = 2 boxes bring the top to 120 and the bottom
    // to 110.
    if (!(close <= top + h)) {
      h = c * averageRange(i);
      if (h > 0) {
        top += static_cast<double>(Round((close - top) / h)) * h;
        bottom = top - h;
      }
    }
    // The mirror case, tested against the bottom as the step above left it: with bottom 90, box 10
    // and a close of 78, one box brings the bottom to 80 and the top to 90.
    if (!(close >= bottom - h)) {
      h = c * averageRange(i);
      if (h > 0) {
        bottom -= static_cast<double>(Round((bottom - close) / h)) * h;
        top = bottom + h;
      }
    }
    // Stored even when the channel did not move, so that an update can resume after any bar of the
    // pass.
    m_arBox[static_cast<std::size_t>(i)] = h;
    if (bUpdate) {
      changes.Write(0, i, top);
      changes.Write(1, i, bottom);
    } else {
      // A full pass returns 0 whatever changed, so its writes need no tracking.
      lines[0][static_cast<std::size_t>(i)] = top;
      lines[1][static_cast<std::size_t>(i)] = bottom;
      progress.Report(i, s);
    }
  }
  if (nStart == 0) NotificaProgress(100);
  // A pass that had to start again at the anchor is a full calculation.
  return bUpdate ? changes.Result() : 0;
}

}  // namespace velmar
