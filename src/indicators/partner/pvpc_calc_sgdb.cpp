#include "indicators/partner/pvpc_calc_sgdb.h"

#include <algorithm>
#include <array>
#include <span>

#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

using enum IndicatorType;

namespace {

// Ascending, so entry 0 is the shortest window; its line and counter steer the progress and the
// end of the loops below.
constexpr std::array<std::int32_t, 3> c_arWindows{72, 305, 1292};
constexpr std::array<std::int32_t, 8> c_arFullWindows{17, 34, 72, 144, 305, 610, 1292, 2584};

}  // namespace

THalvetPVPCCalcSGDB::THalvetPVPCCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                         std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, itPVPC, a_pdbData, std::move(lstParams), nArrayValuesQtd, 3, false) {}

// The ratios go in thousandths.
TCalcIndicatorData* THalvetPVPCCalcSGDB::RequestWendro(std::int32_t nPeriod) {
  return RequestSubCalculator(itWendroDouble,
                              {IntegerParam("nPeriod", nPeriod), IntegerParam("sFirstMultiplier", 786),
                               IntegerParam("sSecondMultiplier", 214), IntegerParam("itType", Ord(itWendroDouble))});
}

// The window set is the factory's type; an "itType" that names the other one is ignored, so that the lines that the
// type has are the lines that are filled.
void THalvetPVPCCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  const std::span<const std::int32_t> windows =
      IndType() == itPVPC ? std::span<const std::int32_t>(c_arWindows) : std::span<const std::int32_t>(c_arFullWindows);
  // Emptied first, so that loading again replaces the windows and does not append to them.
  m_lstWendros.clear();
  TProgressSteps progress(this, 0, 100);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    m_lstWendros.push_back(RequestWendro(windows[i]));
    progress.Report(static_cast<double>(i), static_cast<double>(windows.size()));
  }
}

// Both passes index lines[2k + 1] and call through the pointers without further checks, so one
// null sub-calculator or one missing line rules out the whole calculation.
bool THalvetPVPCCalcSGDB::Ready() const {
  return m_pdbData && !m_lstWendros.empty() && std::ranges::count(m_lstWendros, nullptr) == 0 &&
         Values().size() >= 2 * m_lstWendros.size();
}

void THalvetPVPCCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  if (!Ready()) {
    for (auto& line : lines) line.clear();
    return NotificaProgress(100);
  }
  // A negative size would turn into a huge unsigned count, hence the floor of 0.
  const auto nCount = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
  for (std::size_t k = 0; k < 2 * m_lstWendros.size(); ++k) lines[k].assign(nCount, 0);
  std::vector<std::size_t> counters(m_lstWendros.size(), 0);
  if (nCount > 0) {
    const TCursorGuard guard(m_pdbData);
    m_pdbData->PriorAll();
    TProgressSteps progress(this, 0, 50);
    do {
      for (std::size_t k = 0; k < m_lstWendros.size(); ++k) {
        double upper = 0;
        double lower = 0;
        // The counter moves only when there is a value, so a line has no gaps for the bars without
        // one: if a window has none on the first 5 of 20 bars, its first value goes to position 0
        // and the line is cut to 15 below.
        if (!m_lstWendros[k]->GetDoubleValue(this, upper, lower)) continue;
        lines[2 * k][counters[k]] = upper;
        lines[2 * k + 1][counters[k]] = lower;
        ++counters[k];
      }
      progress.Report(static_cast<double>(counters[0]), static_cast<double>(nCount));
    } while (m_pdbData->Next() && counters[0] < nCount);
  }
  for (std::size_t k = 0; k < m_lstWendros.size(); ++k) {
    lines[2 * k].resize(counters[k]);
    lines[2 * k + 1].resize(counters[k]);
  }
  NotificaProgress(100);
}

// Bar 0 is never written again: a bar is taken only after a window's warm-up, strictly.
std::int32_t THalvetPVPCCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  if (lines[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!Ready()) return -1;
  for (std::size_t k = 0; k < m_lstWendros.size(); ++k) {
    const auto nCount = static_cast<std::size_t>(std::max(m_lstWendros[k]->GetValidSize(), 0));
    lines[2 * k].resize(nCount, 0);
    lines[2 * k + 1].resize(nCount, 0);
  }
  const auto nLast = static_cast<std::int32_t>(lines[0].size()) - 1;
  if (a_nStart > nLast) return -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(a_nStart);
  std::int32_t nFirst = -1;
  // StoreChanged ignores positions past the end of a line, so a window whose line is shorter than
  // the first one is simply not written there.
  for (std::int32_t b = std::max(a_nStart, 0); b <= nLast; ++b) {
    for (std::size_t k = 0; k < m_lstWendros.size(); ++k) {
      double upper = 0;
      double lower = 0;
      if (!m_lstWendros[k]->GetDoubleValue(this, upper, lower) || b <= WarmUp(m_lstWendros[k], m_pdbData)) continue;
      StoreChanged(lines[2 * k], b, upper, nFirst);
      StoreChanged(lines[2 * k + 1], b, lower, nFirst);
    }
    m_pdbData->Next();
  }
  return nFirst;
}

}  // namespace velmar
