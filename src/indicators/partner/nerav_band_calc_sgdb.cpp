/*
 * Builds 54 lines, nine upper and nine lower groups of three: a band, a flag comparing two values
 * and a flag comparing three. LoadParams requests one Nerav per period and two long averages,
 * whose smoothed difference gives the band width. A pass sizes the lines, computes the widths,
 * collects the warm-ups and then walks the bars through ComputeBar. The sub-calculators are read
 * at the cursor of the series, so the cursor and the bar number must advance together. An update
 * recomputes all widths but rewrites bars only from its start on.
 */
#include "indicators/partner/nerav_band_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

using enum IndicatorType;

namespace {

constexpr std::int32_t c_nWidthPeriod = 305;
constexpr std::size_t c_nTriples = 9;
// Nine triples of three lines each; adding 27 to the number of an upper line gives its lower
// counterpart.
constexpr std::size_t c_nLowerGroup = 27;

enum class TDirection : std::uint8_t { drRising, drFalling };

// Whether the longer value lies beyond the shorter one in the direction.
double TwoLineFlag(TDirection Direction, double dShorter, double dLonger) {
  if (dShorter == NoValue || dLonger == NoValue) return NoValue;
  const bool bBeyond = Direction == TDirection::drRising ? dLonger > dShorter : dLonger < dShorter;
  return bBeyond ? 1 : NoValue;
}

// Whether three values fan out in the direction, strictly.
double ThreeLineFlag(TDirection Direction, double dFirst, double dSecond, double dThird) {
  if (dFirst == NoValue || dSecond == NoValue || dThird == NoValue) return NoValue;
  const bool bFan =
      Direction == TDirection::drRising ? dFirst < dSecond && dSecond < dThird : dFirst > dSecond && dSecond > dThird;
  return bFan ? 1 : NoValue;
}

}  // namespace

TNeravBandCalcSGDB::TNeravBandCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itNeravBand, a_pdbData, std::move(lstParams), 2 * c_nLowerGroup, 4, false) {}

// An "itType" of the display variants changes nothing here: the factory's type stands.
void TNeravBandCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The list follows the order of NeravBandPeriods, and CalcBands relies on that when it pairs a
  // calculator with its warm-up and multiplier by position.
  m_lstNeravs.clear();
  for (const std::int32_t n : NeravBandPeriods) {
    m_lstNeravs.push_back(RequestSubCalculator(itNerav, {IntegerParam("nPeriod", n)}));
  }
  const auto average = [&](std::int32_t nVType) {
    return RequestSubCalculator(
        itAverage, {IntegerParam("nDays", c_nWidthPeriod), IntegerParam("kaType", Ord(RuvAverageType::kaExponential)),
                    IntegerParam("vType", nVType)});
  };
  m_ExpAverageMaxSGDB = average(2);
  m_ExpAverageMinSGDB = average(3);
}

// A single missing sub-calculator stops the whole calculation, since ComputeBar and CalcBands use
// the Neravs without a null test.
bool TNeravBandCalcSGDB::Ready() const {
  return m_pdbData && m_ExpAverageMaxSGDB && m_ExpAverageMinSGDB && std::ranges::count(m_lstNeravs, nullptr) == 0;
}

void TNeravBandCalcSGDB::PrepareLines() {
  const auto nCount = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
  for (auto& line : Lines()) line.resize(nCount, 0);
}

// Bars before the averages' first values count a width of 0.
void TNeravBandCalcSGDB::CalcWidths() {
  const std::int32_t nCount = std::max(m_pdbData->GetValidSize(), 0);
  m_lstBlocks.assign(static_cast<std::size_t>(nCount), 0);
  // The walk below moves the series' cursor, and callers place it again themselves before they
  // compute bars.
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  for (std::int32_t i = 0; i < nCount; ++i) {
    double high = 0;
    double low = 0;
    SubValue(m_ExpAverageMaxSGDB, this, high);
    SubValue(m_ExpAverageMinSGDB, this, low);
    m_lstBlocks[i] = high - low;
    // If the series ends early, the remaining entries keep the 0 they were assigned.
    if (!m_pdbData->Next()) break;
  }
  // Smooths the raw differences in place, so from here on the list holds averaged widths.
  TAverageCalcSGDB::CalcAverageList(m_lstBlocks, c_nWidthPeriod, RuvAverageType::kaExponential, nullptr);
}

std::vector<std::int32_t> TNeravBandCalcSGDB::WarmUps() {
  std::vector<std::int32_t> warmUps;
  for (TCalcIndicatorData* nerav : m_lstNeravs) warmUps.push_back(WarmUp(nerav, m_pdbData));
  return warmUps;
}

// Each bar takes the width of the bar before it.
TNeravBandCalcSGDB::TBands TNeravBandCalcSGDB::CalcBands(std::int32_t a, const std::vector<std::int32_t>& WarmUps) {
  // Bar 305 reads entry 0 and bar 400 entry 95. Before bar 305 the width is 0, so both bands fall
  // on the Nerav value itself.
  const std::int32_t nWidth = a - c_nWidthPeriod;
  const double w = nWidth >= 0 && nWidth < std::ssize(m_lstBlocks) ? m_lstBlocks[nWidth] : 0;
  TBands bands;
  // Starts at 1 because the first period has no band; multiplier s - 1 therefore belongs to period
  // s.
  for (std::size_t s = 1; s < NeravBandPeriods.size(); ++s) {
    double value = 0;
    // The bar must lie past the warm-up, not on it. With a value of 100, a width of 2 and a
    // multiplier of 1.5, say, the bands are 103 and 97.
    if (WarmUps[s] < a && m_lstNeravs[s]->GetValue(this, value)) {
      bands.arUpper[s] = value + w * NeravBandMultipliers[s - 1];
      bands.arLower[s] = value - w * NeravBandMultipliers[s - 1];
    } else {
      bands.arUpper[s] = bands.arLower[s] = NoValue;
    }
  }
  return bands;
}

// A bar where the Nerav of 2, 4 or 8 has no value is left as it stands.
void TNeravBandCalcSGDB::ComputeBar(std::int32_t a, const std::vector<std::int32_t>& WarmUps) {
  const TBands bands = CalcBands(a, WarmUps);
  std::array<double, 3> nerav{};
  for (std::size_t k = 0; k < nerav.size(); ++k) {
    // Returns before the first write, so a bar is never left with only part of its lines new.
    if (!m_lstNeravs[k]->GetValue(this, nerav[k])) return;
  }
  TDoubleListArray& lines = Lines();
  const auto write = [&](std::size_t nLine, double dValue) { lines[nLine][a] = dValue; };
  using enum TDirection;
  // The first triple differs from the rest: its flags compare the plain Nerav values, as the first
  // period has no band to compare.
  write(0, bands.arUpper[2]);
  write(1, TwoLineFlag(drRising, nerav[0], nerav[2]));
  write(2, ThreeLineFlag(drRising, nerav[0], nerav[1], nerav[2]));
  write(c_nLowerGroup, bands.arLower[2]);
  write(c_nLowerGroup + 1, TwoLineFlag(drFalling, nerav[0], nerav[2]));
  write(c_nLowerGroup + 2, ThreeLineFlag(drFalling, nerav[0], nerav[1], nerav[2]));
  for (std::size_t t = 1; t < c_nTriples; ++t) {
    const auto& up = bands.arUpper;
    const auto& dn = bands.arLower;
    write(3 * t, up[t + 2]);
    write(3 * t + 1, TwoLineFlag(drRising, up[t], up[t + 2]));
    write(3 * t + 2, ThreeLineFlag(drRising, up[t], up[t + 1], up[t + 2]));
    write(c_nLowerGroup + 3 * t, dn[t + 2]);
    write(c_nLowerGroup + 3 * t + 1, TwoLineFlag(drFalling, dn[t], dn[t + 2]));
    write(c_nLowerGroup + 3 * t + 2, ThreeLineFlag(drFalling, dn[t], dn[t + 1], dn[t + 2]));
  }
}

std::vector<TCustomCalcSGDB*> TNeravBandCalcSGDB::Sources() const { return {m_lstNeravs.begin(), m_lstNeravs.end()}; }

void TNeravBandCalcSGDB::CreateIndicatorValues() {
  if (!Ready()) {
    // Empty lines make a later update run the full pass again.
    for (auto& line : Lines()) line.clear();
    return NotificaProgress(100);
  }
  m_WarmUps.Start(0, m_pdbData, Sources());
  PrepareLines();
  CalcWidths();
  const std::vector<std::int32_t> warmUps = WarmUps();
  const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
  const TCursorGuard guard(m_pdbData);
  // CalcWidths has its own walk over the series, so the cursor is set back to the first bar to
  // match a = 0.
  m_pdbData->PriorAll();
  TProgressSteps progress(this, 0, 50);
  for (std::int32_t a = 0; a < nCount; ++a) {
    ComputeBar(a, warmUps);
    m_pdbData->Next();
    progress.Report(a, nCount);
  }
  NotificaProgress(100);
}

// The widths are smoothed over the whole history again at every update.
std::int32_t TNeravBandCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  if (Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!Ready()) return -1;
  // Sizing comes first, because nCount is read from the lines and ComputeBar writes by index.
  PrepareLines();
  CalcWidths();
  const std::vector<std::int32_t> warmUps = WarmUps();
  const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
  const std::int32_t nStart = m_WarmUps.Start(a_nStart, m_pdbData, Sources());
  if (nStart >= nCount) return -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  // Brings the cursor to bar nStart, so that the Neravs are read at the same bar the loop writes.
  m_pdbData->NextN(nStart);
  for (std::int32_t a = nStart; a < nCount; ++a) {
    ComputeBar(a, warmUps);
    m_pdbData->Next();
  }
  return nStart;
}

}  // namespace velmar
