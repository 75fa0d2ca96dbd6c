/*
 * Builds two lines whose entries accumulate from the first bar they cover: a compounded percentage
 * over the whole series, and a running mean of bar ranges over its valid bars. A full calculation
 * starts at the first entry. An update picks up the accumulated value from the entry before the
 * changed bar, and falls back to the full calculation when that entry is missing or cannot supply
 * it. The loops move the series cursor in step with the entry index.
 */
#include "indicators/classic/percent_acum_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/framework/progress_steps.h"

namespace velmar {
namespace {

constexpr TSerieValueType c_vtClose = 0;
constexpr TSerieValueType c_vtHigh = 2;
constexpr TSerieValueType c_vtLow = 3;

// The bar under the cursor's largest distance from its close.
double CloseRange(TCustomCalcSGDB& Serie) {
  const double dClose = Serie.GetValueByType(c_vtClose);
  // High 12, low 9 and close 10 give max(2, 1) = 2.
  return std::max(std::abs(Serie.GetValueByType(c_vtHigh) - dClose), std::abs(Serie.GetValueByType(c_vtLow) - dClose));
}

}  // namespace

// Cumulative percentage.

TPercentAcumCalcSGDB::TPercentAcumCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itPercentAcum, a_pdbData, std::move(lstParams), 1, 0, false) {
  if (a_pdbData) m_Ticker = a_pdbData->Ticker();
}

// The line must already have its final length, and entry i - 1 must be valid unless i is 0.
// Returns -1 when no entry took a new value.
std::int32_t TPercentAcumCalcSGDB::CompoundFrom(std::int32_t i, bool bReport) {
  std::vector<double>& line = Lines()[0];
  const auto nLength = static_cast<std::int32_t>(line.size());
  TProgressSteps progress(bReport ? this : nullptr, 0, 100);
  std::int32_t nFirst = -1;
  m_pdbData->GoToIndex(i);
  for (; i < nLength; ++i, m_pdbData->Next()) {
    const double dClose = m_pdbData->GetValueByType(c_vtClose);
    // Percentages compound as factors: 10 after a total of 10 gives (1.1 * 1.1 - 1) * 100 = 21.
    const double dValue =
        i == 0 ? dClose : ((dClose / 100 + 1) * (line[static_cast<std::size_t>(i) - 1] / 100 + 1) - 1) * 100;
    if (line[static_cast<std::size_t>(i)] != dValue) {
      line[static_cast<std::size_t>(i)] = dValue;
      if (nFirst < 0) nFirst = i;
    }
    progress.Report(i, nLength);
  }
  return nFirst;
}

void TPercentAcumCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  line.assign(static_cast<std::size_t>(m_pdbData ? m_pdbData->GetSize() : 0), 0);
  if (!line.empty()) CompoundFrom(0, true);
  NotificaProgress(100);
}

// Each entry follows from the one before: only the bars from nStart on are compounded again.
std::int32_t TPercentAcumCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  // A start equal to the stored length is a plain append; beyond it, the entry to go on from does
  // not exist.
  if (!m_pdbData || nStart < 1 || nStart > std::ssize(line)) {
    CreateIndicatorValues();
    return 0;
  }
  line.resize(static_cast<std::size_t>(m_pdbData->GetSize()), 0);
  return CompoundFrom(nStart, false);
}

// Cumulative mean range.

TCMRCalcSGDB::TCMRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itCMR, a_pdbData, std::move(lstParams), 1, 0, false) {}

// The sum runs over bars 0 to i and is divided by i, so entry i averages i + 1 ranges over i.
void TCMRCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  line.resize(static_cast<std::size_t>(nValid));
  if (nValid > 0) {
    TProgressSteps progress(this, 0, 100);
    m_pdbData->GoToIndex(m_pdbData->GetSize() - nValid);
    double dSum = 0;
    for (std::int32_t i = 0; i < nValid; ++i, m_pdbData->Next()) {
      dSum += CloseRange(*m_pdbData);
      // Ranges 2, 4 and 6 give the entries 0, 6 / 1 = 6 and 12 / 2 = 6.
      line[static_cast<std::size_t>(i)] = i == 0 ? 0 : dSum / i;
      progress.Report(i, nValid);
    }
  }
  NotificaProgress(100);
}

std::int32_t TCMRCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t nValid = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t nFirstValid = m_pdbData ? m_pdbData->GetSize() - nValid : 0;
  const auto nOld = static_cast<std::int32_t>(line.size());
  line.resize(static_cast<std::size_t>(nValid));
  const std::int32_t i0 = nStart - nFirstValid;
  // Entry 0 is stored as 0 and not as its range, so the sum cannot be recovered from it, and a
  // start at entry 1 needs the full calculation.
  if (!m_pdbData || i0 <= 1 || i0 > nOld) {
    CreateIndicatorValues();
    return 0;
  }
  if (i0 >= nValid) return -1;
  // Undoes the division of the entry before: for i0 = 3 with entry 2 at 6, the sum of the first
  // three ranges is 2 * 6 = 12.
  double dSum = (i0 - 1) * line[static_cast<std::size_t>(i0) - 1];
  m_pdbData->GoToIndex(nStart);
  for (std::int32_t i = i0; i < nValid; ++i, m_pdbData->Next()) {
    dSum += CloseRange(*m_pdbData);
    line[static_cast<std::size_t>(i)] = dSum / i;
  }
  return i0;
}

}  // namespace velmar
