/*
 * Computes in two stages: the base series becomes a list of RSI values, and a sliding window over
 * that list becomes %K and %D. A full run sizes all lists and runs both stages from index 0. An
 * update resizes them, reloads the accumulators stored for the changed bar and runs both stages
 * from the first index that bar can reach. RSI index i stands at bar i + m - 1 and stochastic
 * value j at bar j + m + p - 2, with m the RSI period and p the window, and every index conversion
 * here rests on these two offsets.
 */
#include "indicators/classic/rsi_stochastic_calc_sgdb.h"

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"
#include "model/market/indicator_data_types.h"

namespace velmar {
namespace {

// Without losses the result is 100, which also covers a series that has not moved at all.
double Rsi(double G, double L) { return L != 0 ? 100 - 100 / (G / L + 1) : 100; }

// The caller must make sure that nLast >= n - 1; the window starts at nLast - n + 1.
double MeanOf(const std::vector<double>& list, std::int32_t nLast, std::int32_t n) {
  double sum = 0;
  for (std::int32_t k = nLast - n + 1; k <= nLast; ++k) sum += list[k];
  return sum / n;
}

}  // namespace

// The default period from GetDefaultRSIPeriod() replaces the member's initial value and holds
// unless PeriodRSI is given.
TRsiStochasticCalcSGDB::TRsiStochasticCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itRSIStoch, a_pdbData, std::move(lstParams), 2, 0, false),
      m_nRSIPeriod(GetDefaultRSIPeriod()) {}

void TRsiStochasticCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("PeriodRSI")) m_nRSIPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("ZeroOneScale")) m_bZeroOneScale = p->AsBoolean();
  if (const ParamRec* p = FindParam("SmoothK")) m_nKSmooth = p->AsInteger();
  if (const ParamRec* p = FindParam("PeriodoStoch")) m_nStochPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("SmoothD")) m_nDSmooth = p->AsInteger();
}

bool TRsiStochasticCalcSGDB::GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) {
  if (m_nDSmooth < 2) {
    a_arValues.assign(1, 0);
    return GetValue(Sender, a_arValues[0]);
  }
  a_arValues.assign(2, 0);
  return GetDoubleValue(Sender, a_arValues[0], a_arValues[1]);
}

// Passing this guarantees at least two stochastic values: m = 9 and p = 10 need N = 19, which
// gives 19 - 9 - 10 + 2 = 2.
bool TRsiStochasticCalcSGDB::Computes(std::int32_t N) const {
  return m_nRSIPeriod >= 1 && m_nStochPeriod >= 1 && m_nRSIPeriod + m_nStochPeriod - 1 < N;
}

void TRsiStochasticCalcSGDB::Clear() {
  for (auto& line : Lines()) line.clear();
  for (auto* list : {&arRSIValues, &m_lstHighs, &m_lstLows, &m_arNotSmoothValues}) list->clear();
}

double TRsiStochasticCalcSGDB::Source() {
  double x = 0;
  return m_pdbData->GetValue(this, x) ? x : 0;
}

// The sums are not divided by the period, and a later rise adds k·(x - x₋₁) after G = k·G.
void TRsiStochasticCalcSGDB::CalcRsiFrom(std::int32_t i0) {
  const std::int32_t m = m_nRSIPeriod;
  const double k = static_cast<double>(m - 1) / m;
  const auto R = static_cast<std::int32_t>(arRSIValues.size());
  double G = 0;
  double L = 0;
  // The seed takes the first m - 1 changes unweighted, so RSI value 0 stands at bar m - 1.
  if (i0 == 0) {
    m_pdbData->PriorAll();
    double prev = Source();
    for (std::int32_t b = 1; b < m; ++b) {
      m_pdbData->Next();
      const double x = Source();
      x > prev ? G += x - prev : L += prev - x;
      prev = x;
    }
    m_lstHighs[0] = G;
    m_lstLows[0] = L;
    arRSIValues[0] = Rsi(G, L);
    i0 = 1;
  } else {
    // Entry i0 was stored before value i0 was computed, so it does not contain the changed bar.
    G = m_lstHighs[i0];
    L = m_lstLows[i0];
  }
  // RSI index i stands at bar i + m - 1.
  m_pdbData->GoToIndex(i0 + m - 2);
  // The cursor is now on the bar of RSI value i0 - 1, so the first Next() below lands on the bar
  // of value i0.
  double prev = Source();
  for (std::int32_t i = i0; i < R; ++i) {
    m_pdbData->Next();
    const double x = Source();
    m_lstHighs[i] = G;
    m_lstLows[i] = L;
    G *= k;
    L *= k;
    x > prev ? G += k * (x - prev) : L += k * (prev - x);
    prev = x;
    arRSIValues[i] = Rsi(G, L);
  }
  // And after the last, for the bar that comes next.
  m_lstHighs[R] = G;
  m_lstLows[R] = L;
}

// Value j reads the RSI values j .. j + p - 1; a flat window gives the middle of the scale.
void TRsiStochasticCalcSGDB::CalcStochasticFrom(std::int32_t j0, TLineChanges* Changes) {
  const std::int32_t p = m_nStochPeriod;
  const std::int32_t K = m_nKSmooth;
  const std::int32_t D = m_nDSmooth;
  std::vector<double>& kLine = Lines()[0];
  const auto nCount = static_cast<std::int32_t>(kLine.size());
  // An update records its writes in Changes to learn the first changed entry; a full run needs no
  // such record and writes directly.
  const auto write = [&](std::size_t nLine, std::int32_t j, double value) {
    if (Changes) return Changes->Write(nLine, j, value);
    Lines()[nLine][j] = value;
  };
  TWindowExtreme highest(true);
  TWindowExtreme lowest(false);
  // Loads all but the last RSI value of the first window; the main loop pushes the missing one
  // before it reads the extremes.
  for (std::int32_t i = j0; i < j0 + p - 1; ++i) {
    highest.Push(arRSIValues[i], i);
    lowest.Push(arRSIValues[i], i);
  }
  const double scale = m_bZeroOneScale ? 1 : 100;
  TPercentProgress progress(Changes ? nullptr : this, 50, 50);
  for (std::int32_t j = j0; j < nCount; ++j) {
    const std::int32_t i = j + p - 1;
    highest.Push(arRSIValues[i], i);
    lowest.Push(arRSIValues[i], i);
    // Window j begins at RSI index j, so older entries must go before Value() is read.
    highest.ExpireBefore(j);
    lowest.ExpireBefore(j);
    const double max = highest.Value();
    const double min = lowest.Value();
    const double raw = (max == min ? 0.5 : (arRSIValues[i] - min) / (max - min)) * scale;
    if (K > 1) {
      m_arNotSmoothValues[j] = raw;
      // The first K - 1 entries have too few raw values for a mean and hold 0.
      write(0, j, j >= K - 1 ? MeanOf(m_arNotSmoothValues, j, K) : 0);
    } else {
      write(0, j, raw);
    }
    if (D > 1) write(1, j, j >= D - 1 ? MeanOf(kLine, j, D) : 0);
    progress.Report(j, nCount);
  }
}

void TRsiStochasticCalcSGDB::CreateIndicatorValues() {
  const std::int32_t N = m_pdbData ? m_pdbData->GetSize() : 0;
  m_nOptIndex = -1;
  if (!m_pdbData || !Computes(N)) {
    Clear();
    return NotificaProgress(100);
  }
  const auto R = static_cast<std::size_t>(N - m_nRSIPeriod + 1);
  arRSIValues.assign(R, 0);
  // The extra entry keeps the sums after the last bar, from which the next bar is stepped without
  // recomputing its predecessor.
  m_lstHighs.assign(R + 1, 0);
  m_lstLows.assign(R + 1, 0);
  CalcRsiFrom(0);
  NotificaProgress(50);
  const auto nCount = static_cast<std::size_t>(N - m_nRSIPeriod - m_nStochPeriod + 2);
  Lines()[0].assign(nCount, 0);
  Lines()[1].assign(m_nDSmooth > 1 ? nCount : 0, 0);
  m_arNotSmoothValues.assign(m_nKSmooth > 1 ? nCount : 0, 0);
  CalcStochasticFrom(0, nullptr);
  m_nOptIndex = N - 2;
  NotificaProgress(100);
}

std::int32_t TRsiStochasticCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t N = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t i0 = nStart - m_nRSIPeriod + 1;  // the RSI index of the changed bar
  // i0 may equal the old number of RSI values, as that is where the extra accumulator entry lies:
  // with m = 9, 100 bars give 92 values, and new bar 100 has i0 = 92. Beyond that no state is
  // stored, and at i0 <= 0 the seed itself is affected.
  if (!m_pdbData || !Computes(N) || Lines()[0].empty() || i0 <= 0 || i0 > std::ssize(arRSIValues)) {
    CreateIndicatorValues();
    return 0;
  }
  const auto R = static_cast<std::size_t>(N - m_nRSIPeriod + 1);
  arRSIValues.resize(R);
  m_lstHighs.resize(R + 1);
  m_lstLows.resize(R + 1);
  CalcRsiFrom(i0);
  const auto nCount = static_cast<std::size_t>(N - m_nRSIPeriod - m_nStochPeriod + 2);
  Lines()[0].resize(nCount);
  if (m_nDSmooth > 1) Lines()[1].resize(nCount);
  if (m_nKSmooth > 1) m_arNotSmoothValues.resize(nCount);
  TLineChanges changes(Lines());
  // RSI value i0 is first read by window i0 - p + 1, as its last element; earlier values cannot
  // change.
  CalcStochasticFrom(std::max(i0 - m_nStochPeriod + 1, 0), &changes);
  m_nOptIndex = N - 2;
  return changes.Result();
}

}  // namespace velmar
