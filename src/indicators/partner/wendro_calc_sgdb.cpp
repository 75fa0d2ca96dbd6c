/*
 * Slides a window of m_nPeriod bars along a price series and writes, per bar, levels placed
 * between the window's highest high and lowest low. A full pass or a tail update moves the series
 * cursor, lets TakeBar add, slide or replace the window's entry, and then calls the derived
 * class's WriteLevels with the two extremes. The window and m_nLastIndex go together: the window
 * must hold the bars that end at m_nLastIndex, or the next update patches the wrong entry. Value
 * indexes count from the first valid bar, not from the first bar of the series.
 */
#include "indicators/partner/wendro_calc_sgdb.h"

#include "indicators/framework/serie_cursor.h"

#include <algorithm>

#include "indicators/classic/calc_support.h"

namespace velmar {
namespace {

// The position here fixes the line: ratio r goes to line r + 2 of the series variant, after H and
// L.
constexpr double c_arSerieRatios[] = {0.214, 0.382, 0.5, 0.618, 0.786};

}  // namespace

// The window.

void TWendroWindow::Clear() {
  for (auto* list : {&m_lstMaxPricePeriod, &m_lstMinPricePeriod, &m_lstSortedMax, &m_lstSortedMin}) list->clear();
}

void TWendroWindow::Insert(std::vector<double>& Sorted, double dValue) {
  Sorted.insert(std::ranges::lower_bound(Sorted, dValue), dValue);
}

// Takes out one copy, so that a price shared by two bars stays while the other bar is in the
// window. A value that is not found leaves the list as it was.
void TWendroWindow::Remove(std::vector<double>& Sorted, double dValue) {
  const auto found = std::ranges::lower_bound(Sorted, dValue);
  if (found != Sorted.end() && *found == dValue) Sorted.erase(found);
}

void TWendroWindow::Add(double dHigh, double dLow) {
  m_lstMaxPricePeriod.push_back(dHigh);
  m_lstMinPricePeriod.push_back(dLow);
  Insert(m_lstSortedMax, dHigh);
  Insert(m_lstSortedMin, dLow);
}

// The sorted lists are cleaned first, because the front entries are the keys to look up there and
// the erases destroy them.
void TWendroWindow::Slide(double dHigh, double dLow) {
  if (!m_lstMaxPricePeriod.empty()) {
    Remove(m_lstSortedMax, m_lstMaxPricePeriod.front());
    Remove(m_lstSortedMin, m_lstMinPricePeriod.front());
    m_lstMaxPricePeriod.erase(m_lstMaxPricePeriod.begin());
    m_lstMinPricePeriod.erase(m_lstMinPricePeriod.begin());
  }
  Add(dHigh, dLow);
}

// The old price leaves the sorted list before it is overwritten. With highs 10, 12, 11 and a
// newest high that grows to 13, the sorted list goes from 10, 11, 12 to 10, 12, 13.
void TWendroWindow::Replace(double dHigh, double dLow) {
  if (m_lstMaxPricePeriod.empty()) return Add(dHigh, dLow);
  if (dHigh != m_lstMaxPricePeriod.back()) {
    Remove(m_lstSortedMax, m_lstMaxPricePeriod.back());
    m_lstMaxPricePeriod.back() = dHigh;
    Insert(m_lstSortedMax, dHigh);
  }
  if (dLow != m_lstMinPricePeriod.back()) {
    Remove(m_lstSortedMin, m_lstMinPricePeriod.back());
    m_lstMinPricePeriod.back() = dLow;
    Insert(m_lstSortedMin, dLow);
  }
}

// What both calculators share.

TWendroRangeCalc::TWendroRangeCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                   ParamArray lstParams, std::int32_t nLines)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), nLines, 2, false) {}

// Notes in nFirst the first index whose value changed; later changes leave it alone. Written as a
// negated equality, so a NaN counts as a change.
void TWendroRangeCalc::Store(std::vector<double>& Line, std::int32_t i, double dValue, bool bCompare,
                             std::int32_t& nFirst) {
  double& dStored = Line[static_cast<std::size_t>(i)];
  if (bCompare && !(dStored == dValue) && nFirst < 0) nFirst = i;
  dStored = dValue;
}

void TWendroRangeCalc::TakeBar(bool bSeenAgain) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const double dHigh = serie.GetValueByType(bar::High);
  const double dLow = serie.GetValueByType(bar::Low);
  if (bSeenAgain && m_Window.Count() > 0) {
    m_Window.Replace(dHigh, dLow);
  } else if (m_Window.Count() < m_nPeriod) {
    m_Window.Add(dHigh, dLow);
  } else {
    m_Window.Slide(dHigh, dLow);
  }
}

void TWendroRangeCalc::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  // A window of no bars has no range.
  if (m_nPeriod < 1) {
    for (auto& line : Lines()) line.clear();
    return NotificaProgress(100);
  }
  if (SkipsFullPass(nValid)) return NotificaProgress(100);
  for (auto& line : Lines()) line.resize(static_cast<std::size_t>(nValid), 0);
  TSerieCursorKeeper keep(serie);
  m_Window.Clear();
  // Value i belongs to bar s0 + i: with 100 bars of which 80 are valid, s0 is 20 and value 0 is
  // bar 20.
  const std::int32_t s0 = serie.GetSize() - nValid;
  TPercentProgress progress(this);
  std::int32_t nIgnored = -1;
  for (std::int32_t i = 0; i < nValid; ++i) {
    serie.GoToIndex(s0 + i);
    TakeBar(false);
    WriteLevels(i, m_Window.Highest(), m_Window.Lowest(), false, nIgnored);
    progress.Report(i, nValid);
  }
  m_nLastIndex = nValid - 1;
  NotificaProgress(100);
}

std::int32_t TWendroRangeCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (m_nPeriod < 1) {
    for (auto& line : Lines()) line.clear();
    return -1;
  }
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  const std::int32_t s0 = serie.GetSize() - nValid;
  TDoubleListArray& lines = Lines();
  // A full pass replaces the update when there is nothing to patch; 0 then tells the caller that
  // everything may have changed.
  if (lines[0].empty() || (EmptiesWhenShort() && nStart == 0)) {
    CreateIndicatorValues();
    return 0;
  }
  if (EmptiesWhenShort() && nValid < m_nPeriod) {
    lines[0].clear();
    return -1;
  }
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nValid), 0);
  TSerieCursorKeeper keep(serie);
  std::int32_t nFirst = std::max(nStart - s0, 0);
  // Older bars changed, or bars came that the window never took: it is filled again from the bars before.
  if (nFirst < m_nLastIndex || nFirst > m_nLastIndex + 1) {
    m_Window.Clear();
    if (nFirst < m_nPeriod) {
      nFirst = 0;
    } else {
      // Loads the m_nPeriod bars before nFirst, so the loop below slides at once. With period 20
      // and nFirst 49, bars 29 to 48 go in and bar 49 pushes out 29.
      for (std::int32_t b = nFirst - m_nPeriod; b < nFirst; ++b) {
        serie.GoToIndex(s0 + b);
        m_Window.Add(serie.GetValueByType(bar::High), serie.GetValueByType(bar::Low));
      }
    }
    m_nLastIndex = nFirst - 1;
  }
  if (nFirst >= nValid) {
    m_nLastIndex = nValid - 1;
    return -1;
  }
  std::int32_t nResult = -1;
  for (std::int32_t i = nFirst; i < nValid; ++i) {
    serie.GoToIndex(s0 + i);
    // True at most for the first bar of the loop, the one the window already holds from the last
    // call.
    TakeBar(i == m_nLastIndex);
    WriteLevels(i, m_Window.Highest(), m_Window.Lowest(), true, nResult);
  }
  m_nLastIndex = nValid - 1;
  return nResult;
}

// The Wendro line.

TWendroCalcSGDB::TWendroCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                 std::int32_t nArrayValuesQtd)
    : TWendroRangeCalc(nID, IndicatorType::itWendro, a_pdbData, std::move(lstParams), nArrayValuesQtd) {}

// The type comes from the factory, which serves both variants with this class; an "itType" key of the other variant
// would write a line that does not exist.
bool TWendroCalcSGDB::Double() const { return IndType() == IndicatorType::itWendroDouble && Values().size() >= 2; }

void TWendroCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_sFirstMultiplier = 500;
  m_sSecondMultiplier = 500;
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("sFirstMultiplier")) m_sFirstMultiplier = p->AsInteger();
  if (const ParamRec* p = FindParam("sSecondMultiplier")) m_sSecondMultiplier = p->AsInteger();
  // The parameters come in thousandths: 382 becomes 0.382, and the default 500 becomes 0.5.
  m_sFirstMultiplier /= 1000;
  m_sSecondMultiplier /= 1000;
}

void TWendroCalcSGDB::WriteLevels(std::int32_t i, double H, double L, bool bCompare, std::int32_t& nFirstChanged) {
  TDoubleListArray& lines = Lines();
  Store(lines[0], i, L + (H - L) * m_sFirstMultiplier, bCompare, nFirstChanged);
  if (Double()) Store(lines[1], i, L + (H - L) * m_sSecondMultiplier, false, nFirstChanged);
}

// The Wendro series.

TWendroSerieCalcSGDB::TWendroSerieCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TWendroRangeCalc(nID, IndicatorType::itWendroSerie, a_pdbData, std::move(lstParams), 7) {}

void TWendroSerieCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
}

void TWendroSerieCalcSGDB::WriteLevels(std::int32_t i, double H, double L, bool bCompare, std::int32_t& nFirstChanged) {
  TDoubleListArray& lines = Lines();
  Store(lines[0], i, H, bCompare, nFirstChanged);
  Store(lines[1], i, L, bCompare, nFirstChanged);
  for (std::size_t r = 0; r < std::size(c_arSerieRatios); ++r) {
    // The ratios are fixed, so these levels move only when H or L does, and comparing those two
    // lines is enough.
    Store(lines[2 + r], i, L + (H - L) * c_arSerieRatios[r], false, nFirstChanged);
  }
}

}  // namespace velmar
