// The alignment of an indicator computed on a custom asset, level or period onto the bars of the base series: each
// base bar carries the value of the custom bar it belongs to, held or interpolated between custom bars.
#include <algorithm>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {
namespace {

// A restart from the last aligned bar pays off when an update near the custom series' end maps far back.
constexpr std::int32_t c_nRecentCustomBars = 10;
constexpr std::int32_t c_nFarBaseBars = 300;

TQuoteIdentifier QuoteAt(TCustomCalcSGDB& Serie, std::int32_t nPos) {
  TQuoteIdentifier qid;
  Serie.GetBasicQuoteID(nPos, qid);
  return qid;
}

// The last bar at or before the quote; the first bar when all are later.
void SeekAtOrBefore(TCustomCalcSGDB& Serie, const TQuoteIdentifier& qid) {
  if (Serie.GetSize() == 0) return;
  Serie.GoToQuoteID(qid);
  while (Serie.GetQuoteID() > qid && Serie.Prior()) {
  }
  while (Serie.HasNext() && QuoteAt(Serie, Serie.GetActualIndex() + 1) <= qid) Serie.Next();
}

// The first bar at or after the quote; the last bar when all are earlier.
void SeekAtOrAfter(TCustomCalcSGDB& Serie, const TQuoteIdentifier& qid) {
  if (Serie.GetSize() == 0) return;
  Serie.GoToQuoteID(qid);
  while (Serie.GetQuoteID() < qid && Serie.Next()) {
  }
  while (Serie.GetActualIndex() > 0 && QuoteAt(Serie, Serie.GetActualIndex() - 1) >= qid) Serie.Prior();
}

}  // namespace

void TCalcIndicatorData::BringToSameQuote() {
  if (m_pdbData->GetQuoteID() > m_pdbBase->GetQuoteID()) return SeekAtOrAfter(*m_pdbBase, m_pdbData->GetQuoteID());
  SeekAtOrBefore(*m_pdbData, m_pdbBase->GetQuoteID());
}

// The custom bar that the base bar under the cursor belongs to. A bar of a daily or longer base takes the last custom
// bar before the next base bar, so it closes with its day; an intraday one the custom bar at or before it; a Renko or
// range bar the first custom bar from it on, never going back.
void TCalcIndicatorData::AdvanceTogether() {
  TCustomCalcSGDB& base = *m_pdbBase;
  TCustomCalcSGDB& data = *m_pdbData;
  const TSerieLevel level = base.GetLevel();
  if (IsOneOf(level, TSerieLevel::lvRenko, TSerieLevel::lvRange)) {
    const std::int32_t nFrom = data.GetActualIndex();
    SeekAtOrAfter(data, base.GetQuoteID());
    if (data.GetActualIndex() < nFrom) data.GoToIndex(nFrom);
    return;
  }
  if (IsIntradayLevel(level) || !base.HasNext()) {
    if (!base.HasNext() && !IsIntradayLevel(level)) return data.NextAll();
    return SeekAtOrBefore(data, base.GetQuoteID());
  }
  const TQuoteIdentifier next = QuoteAt(base, base.GetActualIndex() + 1);
  SeekAtOrBefore(data, next);
  if (data.GetQuoteID() >= next) data.Prior();
}

std::int32_t TCalcIndicatorData::MapCustomValues(std::int32_t dataStart, std::int32_t calcResult) {
  if (!m_bCustomSGDB || !m_pdbBase || !m_pdbData || m_pdbBase->GetValidSize() <= 0 || m_arValues.empty() ||
      m_arValues[0].empty()) {
    return calcResult;
  }
  TCustomCalcSGDB& base = *m_pdbBase;
  TCustomCalcSGDB& data = *m_pdbData;

  TCustomWalk walk;
  for (const auto& line : m_arValues) {
    const std::int32_t nLag = data.GetValidSize() - static_cast<std::int32_t>(line.size());
    base.PriorAll();
    data.PriorAll();
    data.NextN(nLag);
    BringToSameQuote();
    walk.arLag.push_back(nLag);
    walk.arFirst.push_back(base.GetActualIndex());
  }
  for (std::size_t i = 0; i < m_arValues.size(); ++i) {
    m_arBaseValues[i].resize(static_cast<std::size_t>(std::max(base.GetValidSize() - walk.arFirst[i], 0)));
  }
  if (m_arBaseValues[0].empty()) return -1;

  const bool bFull = dataStart <= 0;
  std::int32_t nResult = 0;
  if (bFull) {
    base.PriorAll();
    data.PriorAll();
    data.NextN(*std::ranges::min_element(walk.arLag));
    BringToSameQuote();
  } else {
    data.PriorAll();
    data.NextN(dataStart);
    SeekAtOrAfter(base, data.GetQuoteID());
    nResult = base.GetActualIndex() - *std::ranges::min_element(walk.arFirst);
  }
  if (data.GetSize() - c_nRecentCustomBars < dataStart && base.GetActualIndex() < base.GetSize() - c_nFarBaseBars &&
      m_nLastCalcIndex >= 0) {
    base.GoToIndex(m_nLastCalcIndex);
    nResult = m_nLastCalcIndex;
  }
  AdvanceTogether();

  if (m_bInterpolate && bFull) std::ranges::fill(m_arInterpolation, TInterpolation{});
  WritePair(walk, bFull);
  while (base.Next()) {
    AdvanceTogether();
    WritePair(walk, bFull);
  }
  if (m_bInterpolate && bFull) {
    for (std::size_t i = 0; i < m_arInterpolation.size(); ++i) {
      WritePending(i);
      m_arInterpolation[i].nPendingBaseIndex = -1;
    }
  }
  m_nLastCalcIndex = std::max(m_nLastCalcIndex, base.GetActualIndex());
  return nResult;
}

void TCalcIndicatorData::WritePair(const TCustomWalk& Walk, bool bFull) {
  for (std::size_t i = 0; i < m_arValues.size(); ++i) {
    const std::vector<double>& line = m_arValues[i];
    std::vector<double>& aligned = m_arBaseValues[i];
    const std::int32_t b = m_pdbBase->GetActualIndex() - Walk.arFirst[i];
    const std::int32_t d = m_pdbData->GetActualIndex() - Walk.arLag[i];
    if (line.empty() || b < 0 || d < 0 || b >= std::ssize(aligned) || d >= std::ssize(line)) continue;
    const double v = line[d];
    if (!m_bInterpolate) {
      aligned[b] = v;
      continue;
    }
    TInterpolation& state = m_arInterpolation[i];
    const bool bNewCustomBar = d != state.nLastDataIndex;
    if (bNewCustomBar && bFull) WritePending(i);
    if (bNewCustomBar) {
      state.nLastDataIndex = d;
      state.dLastValue = line[std::max(d - 1, 0)];
      if (bFull) {
        state.nLastBaseIndex = std::max(b - 1, 0);
      } else {
        state.nLastBaseIndex = aligned[b] == state.dLastValue ? b : b - 1;
      }
    }
    if (bFull) {
      state.nPendingBaseIndex = b;
      state.dPendingValue = v;
    } else if (state.nLastBaseIndex < 0 || b - state.nLastBaseIndex < 1) {
      aligned[b] = v;
    } else {
      WriteRamp(i, state.nLastBaseIndex, state.dLastValue, b, v);
    }
  }
}

void TCalcIndicatorData::WritePending(std::size_t i) {
  const TInterpolation& state = m_arInterpolation[i];
  if (state.nPendingBaseIndex < 0) return;
  if (state.nLastBaseIndex >= 0 && state.nPendingBaseIndex > state.nLastBaseIndex) {
    return WriteRamp(i, state.nLastBaseIndex, state.dLastValue, state.nPendingBaseIndex, state.dPendingValue);
  }
  if (state.nPendingBaseIndex < std::ssize(m_arBaseValues[i]))
    m_arBaseValues[i][state.nPendingBaseIndex] = state.dPendingValue;
}

// The entries from nFrom to nTo go in a straight line from dFrom to dTo.
void TCalcIndicatorData::WriteRamp(std::size_t i, std::int32_t nFrom, double dFrom, std::int32_t nTo, double dTo) {
  std::vector<double>& aligned = m_arBaseValues[i];
  const std::int32_t n = nTo - nFrom;
  for (std::int32_t k = 0; k <= n; ++k) {
    if (nFrom + k >= 0 && nFrom + k < std::ssize(aligned)) aligned[nFrom + k] = dFrom + (dTo - dFrom) * k / n;
  }
}

}  // namespace velmar
