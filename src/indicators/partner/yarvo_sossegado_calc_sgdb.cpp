#include "indicators/partner/yarvo_sossegado_calc_sgdb.h"

#include "indicators/framework/serie_cursor.h"

#include <cmath>

#include "indicators/classic/calc_support.h"
#include "indicators/partner/partner_support.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nAveragePeriod = 8;

}  // namespace

TYarvoSossegadoCalcSGDB::TYarvoSossegadoCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itYarvoSossegado, a_pdbData, std::move(lstParams), 2, 1, false) {}

void TYarvoSossegadoCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_HiloSGDB = RequestSubCalculator(IndicatorType::itHiLoActivator, {IntegerParam("nPeriod", 8)});
  m_Average8SGDB = RequestSubCalculator(
      IndicatorType::itAverage,
      {IntegerParam("nDays", c_nAveragePeriod), IntegerParam("kaType", Ord(RuvAverageType::kaArithmetic))});
}

bool TYarvoSossegadoCalcSGDB::Usable() {
  return m_pdbData && IsPriceSerie(m_pdbData) && m_HiloSGDB && m_Average8SGDB && !Lines()[0].empty();
}

void TYarvoSossegadoCalcSGDB::ResizeLines() {
  TDoubleListArray& lines = Lines();
  const bool bSubs = m_HiloSGDB && m_Average8SGDB;
  lines[0].resize(static_cast<std::size_t>(m_pdbData && bSubs ? m_pdbData->GetValidSize() : 0), 0);
  lines[1].resize(static_cast<std::size_t>(m_Average8SGDB ? m_Average8SGDB->GetValidSize() : 0), 0);
}

double TYarvoSossegadoCalcSGDB::Step(std::int32_t i) {
  TCustomCalcSGDB& serie = *m_pdbData;
  const TDateTime dtDate = serie.GetDate();
  // Days are told by their whole dates, and keep the range of their first bar.
  if (DateOf(dtDate) != DateOf(m_dtCurrentDate)) {
    m_dtCurrentDate = dtDate;
    const TSerieLevel level = serie.GetLevel();
    // Daily and longer bars begin in phase 2, so the range test below is not reached for them.
    m_nStep =
        IsOneOf(level, TSerieLevel::lvDay, TSerieLevel::lvWeek, TSerieLevel::lvMonth, TSerieLevel::lvYear) ? 2 : 1;
    m_dHigh = serie.GetValueByType(bar::High);
    m_dLow = serie.GetValueByType(bar::Low);
  }
  std::vector<double>& averages = Lines()[1];
  double dAverage = 0;
  // The average needs 8 bars, so its line starts 7 bars later: bar 7 writes index 0, and bars 0 to
  // 6 write nothing.
  const std::int32_t j = i - (c_nAveragePeriod - 1);
  if (m_Average8SGDB && m_Average8SGDB->GetValue(nullptr, dAverage) && j >= 0 && j < std::ssize(averages)) {
    averages[static_cast<std::size_t>(j)] = dAverage;
  }
  const double dOpen = serie.GetValueByType(bar::Open);
  const double dClose = serie.GetValueByType(bar::Close);
  double dCode = 0;
  if (m_nStep == 1) {
    // With a first bar from 98 to 105, a close of 106 ends the calm phase, as does a NaN close.
    // The code is left open here, and the next test, not an else, colours this same bar as trend.
    if (dClose > m_dHigh || dClose < m_dLow || std::isnan(dClose)) {
      m_nStep = 2;
    } else {
      dCode = dOpen < dClose ? 1 : 2;
    }
  }
  if (m_nStep == 2) {
    double dHiLo = 0;
    if (!m_HiloSGDB || !m_HiloSGDB->GetValue(nullptr, dHiLo)) {
      dCode = -1;
    } else if (dHiLo >= dClose) {
      // A close at or under the HiLo gives 3, or 4 for a rising candle; a close above it gives 5
      // for a rising candle, else 6.
      dCode = dOpen >= dClose ? 3 : 4;
    } else {
      dCode = dOpen < dClose ? 5 : 6;
    }
  }
  m_lstStates.resize(static_cast<std::size_t>(std::max<std::int32_t>(i + 1, std::ssize(m_lstStates))));
  m_lstStates[static_cast<std::size_t>(i)] = {m_nStep, m_dtCurrentDate, m_dHigh, m_dLow};
  return dCode;
}

// Gives series indexes: 100 bars with 93 values make bar 7 the first. An absent sub-calculator
// counts as having no valued bar.
std::int32_t TYarvoSossegadoCalcSGDB::FirstValuedBar(std::int32_t& nHiLo, std::int32_t& nAverage) const {
  const std::int32_t nSize = m_pdbData->GetSize();
  nHiLo = m_HiloSGDB ? nSize - m_HiloSGDB->GetValidSize() : nSize;
  nAverage = m_Average8SGDB ? nSize - m_Average8SGDB->GetValidSize() : nSize;
  return std::min(nHiLo, nAverage);
}

// Every full pass starts afresh, so that its first day does not inherit the phase of the last one.
void TYarvoSossegadoCalcSGDB::CreateIndicatorValues() {
  ResizeLines();
  if (Usable()) {
    TSerieCursorKeeper keep(*m_pdbData);
    TCustomCalcSGDB& serie = *m_pdbData;
    const std::int32_t nValid = serie.GetValidSize();
    const std::int32_t s0 = serie.GetSize() - nValid;
    FirstValuedBar(m_nFirstHiLoBar, m_nFirstAverageBar);
    m_nStep = 1;
    // Date 0 differs from the date of a real bar, so the first Step opens a day and takes its
    // range.
    m_dtCurrentDate = 0.0;
    m_lstStates.assign(static_cast<std::size_t>(nValid), {});
    std::vector<double>& codes = Lines()[0];
    TPercentProgress progress(this);
    for (std::int32_t i = 0; i < nValid; ++i) {
      serie.GoToIndex(s0 + i);
      codes[static_cast<std::size_t>(i)] = Step(i);
      progress.Report(i, nValid);
    }
  }
  NotificaProgress(100);
}

std::int32_t TYarvoSossegadoCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  ResizeLines();
  if (!Usable()) return -1;
  TSerieCursorKeeper keep(*m_pdbData);
  TCustomCalcSGDB& serie = *m_pdbData;
  const std::int32_t nValid = serie.GetValidSize();
  const std::int32_t s0 = serie.GetSize() - nValid;
  std::int32_t nHiLo = 0;
  std::int32_t nAverage = 0;
  FirstValuedBar(nHiLo, nAverage);
  std::int32_t nFrom = nStart;
  // A sub-calculator whose first value moved to an earlier bar changes colours behind nStart, so
  // the pass begins there.
  if (nHiLo < m_nFirstHiLoBar) nFrom = std::min(nFrom, nHiLo);
  if (nAverage < m_nFirstAverageBar) nFrom = std::min(nFrom, nAverage);
  m_nFirstHiLoBar = nHiLo;
  m_nFirstAverageBar = nAverage;
  const std::int32_t nFirst = std::max(nFrom - s0, 0);
  if (nFirst >= nValid) return -1;
  m_lstStates.resize(static_cast<std::size_t>(nValid));
  // The state that the bar before left; a first bar starts a day of its own.
  const TDayState prior = nFirst > 0 ? m_lstStates[static_cast<std::size_t>(nFirst - 1)] : TDayState{};
  // Step goes on from these members; without the restore it would use the state of the last bar
  // computed, which may lie after nFirst.
  m_nStep = prior.nStep;
  m_dtCurrentDate = prior.dtCurrentDate;
  m_dHigh = prior.dHigh;
  m_dLow = prior.dLow;
  std::vector<double>& codes = Lines()[0];
  std::int32_t nResult = -1;
  for (std::int32_t i = nFirst; i < nValid; ++i) {
    serie.GoToIndex(s0 + i);
    const double dCode = Step(i);
    double& dStored = codes[static_cast<std::size_t>(i)];
    // Step gives no code 0, so a slot that the resize just added with 0 counts as changed.
    if (!(dStored == dCode)) {
      dStored = dCode;
      if (nResult < 0) nResult = i;
    }
  }
  return nResult;
}

}  // namespace velmar
