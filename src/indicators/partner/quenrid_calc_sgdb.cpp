/*
 * Computes two pairs of stop lines from the price series: an upper one, the highest high of a
 * window less an offset, and a lower one, the lowest low plus the same offset. The first class
 * takes the offset from a smoothed average true range, the second from a volatility sub-calculator
 * as a percentage of the close. In both, the full pass sizes the lines and fills them bar by bar,
 * and the real-time pass continues from a start bar and returns a changed position or -1. The
 * helpers read at the series cursor and leave it on the bar where they found it, which the loops
 * rely on to step one bar at a time.
 */
#include "indicators/partner/quenrid_calc_sgdb.h"

#include "indicators/framework/serie_cursor.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/calc_support.h"
#include "indicators/partner/partner_support.h"

namespace velmar {
// ATR stop.

TQuenridATRCalcSGDB::TQuenridATRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itQuenridATR, a_pdbData, std::move(lstParams), 2, 0, false) {
  SetDoubleValued(true);
}

void TQuenridATRCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("sAtrOffSet")) m_sAtrOffSet = p->AsDouble();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nATRPeriod")) m_nATRPeriod = p->AsInteger();
}

void TQuenridATRCalcSGDB::Empty() {
  for (auto& line : Lines()) line.clear();
}

// The widest of the bar's own range and the distances from its high and its low to the prior
// close. With high 12, low 10 and prior close 9 the result is 3, not 2. The oldest bar has no
// prior close and counts as 0.
double TQuenridATRCalcSGDB::CalculateTR() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const double dHigh = serie.GetValueByType(bar::High);
  const double dLow = serie.GetValueByType(bar::Low);
  if (!serie.Prior()) return 0;
  const double dPriorClose = serie.GetValueByType(bar::Close);
  serie.Next();
  return std::max({std::abs(dHigh - dLow), std::abs(dHigh - dPriorClose), std::abs(dLow - dPriorClose)});
}

double TQuenridATRCalcSGDB::CalculateATR() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  double dATR = 0;
  // -1 marks that there is no earlier average; a true range is never negative, so a real average
  // cannot be mistaken for it. The start value is the plain mean of the true ranges of the last
  // m_nATRPeriod bars, gathered walking backwards.
  if (m_sLastATR == -1.0) {
    double dSum = 0;
    std::int32_t nSteps = 0;
    for (std::int32_t k = 0; k < m_nATRPeriod; ++k) {
      dSum += CalculateTR();
      if (k + 1 == m_nATRPeriod || !serie.Prior()) break;
      ++nSteps;
    }
    dATR = dSum / m_nATRPeriod;
    // Goes forward by the steps really taken, which are fewer than planned when the series begins
    // earlier.
    serie.NextN(nSteps);
  } else {
    const double dTR = CalculateTR();
    // Smoothing over the period N: the earlier average weighs N - 1 parts and the new range one.
    // With N = 14, an average of 2.0 and a range of 3.4 the result is (13 * 2.0 + 3.4) / 14 = 2.1.
    dATR = m_nATRPeriod < 2 ? dTR : ((m_nATRPeriod - 1) * m_sLastATR + dTR) / m_nATRPeriod;
  }
  m_sLastATR = dATR;
  return dATR;
}

// Keeps the highs and lows of the last m_nPeriod bars in two ring buffers, so that a step to the
// next bar replaces one slot only. An index of -1 asks for the buffers to be loaded from the
// series. If there are too few bars before the cursor, the cursor goes back and the extremes keep
// their former values.
void TQuenridATRCalcSGDB::StepWindow() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  if (m_nMaxMinIndex == -1) {
    const std::int32_t nMoved = serie.PriorN(m_nPeriod);
    if (nMoved < m_nPeriod) {
      serie.NextN(nMoved);
      return;
    }
    for (std::int32_t k = 0; k < m_nPeriod; ++k) {
      serie.Next();
      m_arPeriodMax[static_cast<std::size_t>(k)] = serie.GetValueByType(bar::High);
      m_arPeriodMin[static_cast<std::size_t>(k)] = serie.GetValueByType(bar::Low);
    }
    // The newest bar sits in the last slot and is written there once more below, after which the
    // index wraps to the oldest slot. With a period of 3 at bar 10 the slots hold bars 8, 9 and
    // 10, and bar 11 then replaces bar 8.
    m_nMaxMinIndex = m_nPeriod - 1;
  }
  m_arPeriodMax[static_cast<std::size_t>(m_nMaxMinIndex)] = serie.GetValueByType(bar::High);
  m_arPeriodMin[static_cast<std::size_t>(m_nMaxMinIndex)] = serie.GetValueByType(bar::Low);
  if (++m_nMaxMinIndex >= m_nPeriod) m_nMaxMinIndex = 0;
  m_sHighest = *std::ranges::max_element(m_arPeriodMax);
  m_sLowest = *std::ranges::min_element(m_arPeriodMin);
}

void TQuenridATRCalcSGDB::CreateIndicatorValues() {
  m_sLastATR = -1.0;
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  // Index of the first valid bar. Position i of a line belongs to bar s0 + n + i: with 100 bars,
  // 90 of them valid, and periods of 20 and 14, s0 is 10, n is 20, and the 70 positions begin at
  // bar 30.
  const std::int32_t s0 = serie.GetSize() - nValid;
  // A window or an ATR of no bars has nothing to compute.
  if (!PeriodsValid() || nValid <= m_nPeriod || nValid <= m_nATRPeriod) {
    Empty();
    return NotificaProgress(100);
  }
  m_arPeriodMax.assign(static_cast<std::size_t>(m_nPeriod), 0);
  m_arPeriodMin.assign(static_cast<std::size_t>(m_nPeriod), 0);
  m_nMaxMinIndex = -1;
  TSerieCursorKeeper keep(serie);
  const std::int32_t n = std::max(m_nPeriod, m_nATRPeriod);
  const std::int32_t nCount = nValid - n;
  TDoubleListArray& lines = Lines();
  for (auto& line : lines) line.assign(static_cast<std::size_t>(nCount), 0);
  serie.GoToIndex(s0 + n);
  TPercentProgress progress(this);
  for (std::int32_t i = 0; i < nCount; ++i) {
    // The average before this bar is kept, so that the real-time pass can compute the last bar
    // again without counting it twice.
    m_sLastATRTemp = m_sLastATR;
    const double dATR = CalculateATR();
    StepWindow();
    lines[0][static_cast<std::size_t>(i)] = m_sHighest - dATR * m_sAtrOffSet;
    lines[1][static_cast<std::size_t>(i)] = dATR * m_sAtrOffSet + m_sLowest;
    progress.Report(i, nCount);
    serie.Next();
  }
  m_nLastIndex = serie.GetActualIndex();
  NotificaProgress(100);
}

std::int32_t TQuenridATRCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!PeriodsValid()) {
    Empty();
    return -1;
  }
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  // Forces the window to be reloaded from the series at the first step; otherwise a bar seen again
  // would take a second slot and push out one that still belongs to the window.
  m_nMaxMinIndex = -1;
  const std::int32_t nSize = serie.GetSize();
  const std::int32_t nValid = serie.GetValidSize();
  const std::int32_t s0 = nSize - nValid;
  const std::int32_t n = std::max(m_nPeriod, m_nATRPeriod);
  if (n >= nValid) return -1;
  const std::int32_t s = nStart - s0 - n;
  // A start before the first computed bar, or buffers that do not have the size of the current
  // period, call for a full pass.
  if (s < 0 || m_arPeriodMax.size() != static_cast<std::size_t>(m_nPeriod)) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t nCount = nValid - n;
  TDoubleListArray& lines = Lines();
  if (nCount < std::ssize(lines[0])) return -1;
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nCount), 0);
  if (s >= nCount) return -1;
  TSerieCursorKeeper keep(serie);
  serie.GoToIndex(nStart);
  // The ATR restarts at an older bar; the last bar seen again takes back its earlier contribution.
  if (nStart < m_nLastIndex || nStart != nSize - 1) {
    m_sLastATR = -1.0;
  } else if (nStart == m_nLastIndex) {
    // If the average before the bar was 2.0 and the bar first gave 2.1, a new range of 4.8 is
    // smoothed from 2.0 again, giving 2.2 for a period of 14.
    m_sLastATR = m_sLastATRTemp;
  }
  std::int32_t nResult = -1;
  for (std::int32_t i = s; i < nCount; ++i) {
    m_sLastATRTemp = m_sLastATR;
    const double dATR = CalculateATR();
    StepWindow();
    const double dUpper = m_sHighest - dATR * m_sAtrOffSet;
    const double dLower = dATR * m_sAtrOffSet + m_sLowest;
    const auto k = static_cast<std::size_t>(i);
    if (Differs(lines[0][k], dUpper) || Differs(lines[1][k], dLower)) {
      lines[0][k] = dUpper;
      lines[1][k] = dLower;
      // The start of the pass is reported even when the first difference comes later, so no
      // changed position lies before the result.
      if (nResult < 0) nResult = s;
    }
    serie.Next();
  }
  m_nLastIndex = serie.GetActualIndex();
  return nResult;
}

// VH band.

TQuenridVHCalcSGDB::TQuenridVHCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itQuenridVH, a_pdbData, std::move(lstParams), 2, 1, false) {
  m_Ticker = "Quenrid VH";
  SetDoubleValued(true);
}

void TQuenridVHCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("sVHMultiplier")) m_sVHMultiplyer = p->AsDouble();
  if (const ParamRec* p = FindParam("nVHPeriod")) m_nVHPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaVHType")) {
    m_kaVHType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->Value));
  }
  // Requested only after the parameters are read, since the request carries the period and the
  // average type.
  m_VH = RequestSubCalculator(IndicatorType::itVolatility,
                              {IntegerParam("nPeriod", m_nVHPeriod), IntegerParam("kaType", Ord(m_kaVHType))});
}

// The window is the bars before the cursor, or the cursor bar itself for a period of 1.
void TQuenridVHCalcSGDB::ScanWindow() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  if (m_nPeriod < 1) return;
  const std::int32_t nHere = serie.GetActualIndex();
  const std::int32_t nBack = m_nPeriod - 1;
  // If the window would begin before the series, the extremes of the previous call stay in place,
  // as they do for a period below 1.
  if (nHere - nBack < 0) return;
  serie.GoToIndex(nHere - nBack);
  m_sLowest = serie.GetValueByType(bar::Low);
  m_sHighest = serie.GetValueByType(bar::High);
  // The cursor bar is left out: with a period of 5 at bar 10 the scan covers bars 6 to 9.
  for (std::int32_t k = 1; k < nBack; ++k) {
    serie.Next();
    m_sLowest = std::min(m_sLowest, serie.GetValueByType(bar::Low));
    m_sHighest = std::max(m_sHighest, serie.GetValueByType(bar::High));
  }
  serie.GoToIndex(nHere);
}

void TQuenridVHCalcSGDB::BandAt(double& dUpper, double& dLower) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  double dVH = 0;
  // Read while the cursor is on the bar wanted. Without a value the offset is 0 and the band is
  // the bare window extremes.
  if (!m_VH || !m_VH->GetValue(nullptr, dVH)) dVH = 0;
  ScanWindow();
  const double dClose = serie.GetValueByType(bar::Close);
  // With a close of 200, a volatility of 1.5 and a multiplier of 2 the offset is 6, so extremes of
  // 210 and 190 give 204 and 196. An offset of more than half the range puts the upper line below
  // the lower.
  dUpper = m_sHighest - dClose * (dVH / 100) * m_sVHMultiplyer;
  dLower = dClose * (dVH / 100) * m_sVHMultiplyer + m_sLowest;
}

void TQuenridVHCalcSGDB::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  const std::int32_t s0 = serie.GetSize() - nValid;
  TDoubleListArray& lines = Lines();
  if (nValid <= m_nPeriod || !m_VH) {
    for (auto& line : lines) line.clear();
    return NotificaProgress(100);
  }
  const std::int32_t nCount = nValid - std::max(m_nPeriod, 0);
  for (auto& line : lines) line.assign(static_cast<std::size_t>(nCount), 0);
  TSerieCursorKeeper keep(serie);
  serie.GoToIndex(s0 + std::max(m_nPeriod, 0));
  TPercentProgress progress(this);
  for (std::int32_t i = 0; i < nCount; ++i) {
    BandAt(lines[0][static_cast<std::size_t>(i)], lines[1][static_cast<std::size_t>(i)]);
    serie.Next();
    progress.Report(i, nCount);
  }
  NotificaProgress(100);
}

// The band is recomputed only when the number of bars changed, not when the last bar did.
std::int32_t TQuenridVHCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  const std::int32_t s0 = serie.GetSize() - nValid;
  const std::int32_t nPeriod = std::max(m_nPeriod, 0);
  // Position in the lines of the bar nStart; negative when that bar lies before the first computed
  // one.
  const std::int32_t s = nStart - s0 - nPeriod;
  if (m_nPeriod >= nValid || !m_VH) return -1;
  if (s < 0) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t nCount = nValid - nPeriod;
  TDoubleListArray& lines = Lines();
  if (nCount == std::ssize(lines[0])) return -1;
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nCount), 0);
  TSerieCursorKeeper keep(serie);
  serie.GoToIndex(nStart);
  if (s >= nCount) return -1;
  std::int32_t nResult = -1;
  for (std::int32_t i = s; i < nCount; ++i) {
    double dUpper = 0;
    double dLower = 0;
    BandAt(dUpper, dLower);
    const auto k = static_cast<std::size_t>(i);
    if (Differs(lines[0][k], dUpper) || Differs(lines[1][k], dLower)) {
      lines[0][k] = dUpper;
      lines[1][k] = dLower;
      // Here the result is the first position that really changed.
      if (nResult < 0) nResult = i;
    }
    serie.Next();
  }
  return nResult;
}

}  // namespace velmar
