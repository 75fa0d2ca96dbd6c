/*
 * Finds the lowest low and highest high of the last bars and places horizontal levels between and
 * beyond them. Each level is a line with a single value, and one more line after them holds the
 * range itself. A full pass scans the window; an update that starts at the last scanned bar only
 * tests whether that bar set a new extreme.
 */
#include "indicators/market/auto_fibo_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"

namespace velmar {
namespace {

constexpr double c_arRatios[] = {0.0, 0.236, 0.382, 0.5, 0.618, 0.786, 1.0, 1.618};
constexpr std::int32_t c_nRatios = 8;

}  // namespace

TAutoFiboCalcSGDB::TAutoFiboCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itAutoFibo, a_pdbData, std::move(lstParams), 8, 0, false) {}

void TAutoFiboCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The parameter occurs once per level and is appended, so without clearing, a reload would
  // double the list.
  m_lstCustomLevels.clear();
  for (const ParamRec& p : Params()) {
    if (p.Name == "Period") m_nPeriod = p.AsInteger();
    // The upper bound keeps PlaceLevels from reading past the ratio table.
    if (p.Name == "Levels") m_nLevels = std::clamp(p.AsInteger(), 0, c_nRatios);
    if (p.Name == "HasCustomLevels") m_bHasCustomLevels = p.AsBoolean();
    if (p.Name == "CustomLevels") m_lstCustomLevels.push_back(p.AsDouble());
  }
}

std::size_t TAutoFiboCalcSGDB::LevelCount() const {
  return m_bHasCustomLevels ? m_lstCustomLevels.size() : static_cast<std::size_t>(m_nLevels);
}

void TAutoFiboCalcSGDB::PlaceLevels(bool bUp) {
  TDoubleListArray& lines = Lines();
  const std::size_t K = LevelCount();
  const double L = m_dLowest;
  const double H = m_dHighest;
  for (std::size_t i = 0; i < K; ++i) {
    const double r = m_bHasCustomLevels ? m_lstCustomLevels[i] / 100 : c_arRatios[i];
    lines[i].assign(1, bUp ? L + (H - L) * r : H - (H - L) * r);
  }
  std::vector<double>& range = lines[K];
  range[0] = L;
  range[1] = H;
  range[2] = bUp ? 1.0 : 0.0;
}

void TAutoFiboCalcSGDB::CreateIndicatorValues() {
  const std::int32_t Size = m_pdbData ? m_pdbData->GetSize() : 0;
  // One less than the bars in the window: period 20 over 100 bars gives 19, a first bar of 80 and
  // a scan of 80 to 99. Periods below 2 scan two bars if there are that many.
  const std::int32_t n = m_nPeriod < 2 ? 1 : m_nPeriod - 1;
  if (Size < n || !m_pdbData) {
    SetLineCount(0);
    NotificaProgress(0);
    m_nLastIdx = m_pdbData ? m_pdbData->GetActualIndex() : -1;
    return;
  }
  const std::size_t K = LevelCount();
  SetLineCount(K + 1);
  std::vector<double>& range = Lines()[K];
  // Layout: low, high, direction, then date and quote number of the low, and the same two of the
  // high.
  range.assign(7, 0);
  const bool bPrices = IsPriceSerie(m_pdbData);
  const std::int32_t nFirst = std::max(Size - 1 - n, 0);
  // The cursor belongs to the series, so its position is kept and put back after the scan.
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  m_pdbData->GoToIndex(nFirst);
  m_dLowest = bPrices ? m_pdbData->GetValueByType(bar::Low) : 0;
  m_dHighest = bPrices ? m_pdbData->GetValueByType(bar::High) : 0;
  const TQuoteIdentifier first = m_pdbData->GetQuoteID();
  range[3] = range[5] = first.dtDate;
  range[4] = range[6] = first.nQuoteNumber;
  bool bUp = false;
  std::int32_t nProgress = 0;
  const std::int32_t nBars = Size - nFirst;
  for (std::int32_t i = nFirst; i < Size; ++i) {
    if (i > nFirst) m_pdbData->Next();
    if (bPrices) {
      const TQuoteIdentifier q = m_pdbData->GetQuoteID();
      const double low = m_pdbData->GetValueByType(bar::Low);
      const double high = m_pdbData->GetValueByType(bar::High);
      if (low < m_dLowest) {
        m_dLowest = low;
        range[3] = q.dtDate;
        range[4] = q.nQuoteNumber;
        bUp = true;
      }
      if (high > m_dHighest) {
        m_dHighest = high;
        range[5] = q.dtDate;
        range[6] = q.nQuoteNumber;
        // The newest extreme decides the direction. When one bar sets both, the high wins because
        // it is tested second.
        bUp = false;
      }
    }
    const auto p = static_cast<std::int32_t>(std::lround(100.0 * (i - nFirst + 1) / nBars));
    if (p > nProgress) nProgress = p;
  }
  PlaceLevels(bUp);
  NotificaProgress(nProgress);
  m_nLastIdx = Size - 1;
  m_pdbData->GoToIndex(nBack);
}

std::int32_t TAutoFiboCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  if (lines.empty()) return -1;
  // A new bar shifts the window and may drop the bar that held an extreme, so only a change within
  // the last scanned bar can skip the scan.
  if (a_nStart != m_nLastIdx || lines.size() <= 1) {
    CreateIndicatorValues();
    return 0;
  }
  const std::size_t K = LevelCount();
  if (K >= lines.size()) return -1;
  if (lines[K].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!IsPriceSerie(m_pdbData)) return -1;
  std::vector<double>& range = lines[K];
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  m_pdbData->GoToIndex(m_pdbData->GetSize() - 1);
  const TQuoteIdentifier q = m_pdbData->GetQuoteID();
  const double low = m_pdbData->GetValueByType(bar::Low);
  const double high = m_pdbData->GetValueByType(bar::High);
  m_pdbData->GoToIndex(nBack);
  bool bLow = false;
  if (low < m_dLowest) {
    m_dLowest = low;
    range[3] = q.dtDate;
    range[4] = q.nQuoteNumber;
    PlaceLevels(true);
    bLow = true;
  }
  if (high > m_dHighest) {
    m_dHighest = high;
    range[5] = q.dtDate;
    range[6] = q.nQuoteNumber;
    // Replaces the rising levels if the same bar also made a new low, which matches the full pass.
    PlaceLevels(false);
    return 0;
  }
  // -1 tells the caller that no level moved.
  return bLow ? 0 : -1;
}

// The levels are horizontal, so every position from 0 on gets the same value and only the item
// index selects a line.
bool TAutoFiboCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  const TDoubleListArray& lines = Values();
  if (lines.empty() || nPos < 0 || nItemIndex < 0 || static_cast<std::size_t>(nItemIndex) >= lines.size()) return false;
  const std::vector<double>& line = lines[static_cast<std::size_t>(nItemIndex)];
  if (line.empty()) return false;
  dValue = line[0];
  return true;
}

}  // namespace velmar
