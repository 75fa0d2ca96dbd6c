/*
 * Steps two running sums, gains and losses, from bar to bar and turns each pair into an index
 * value. A full run seeds the sums from the first changes and then takes one step per output. An
 * update reloads the sums stored for the output after the last settled bar and repeats the same
 * steps to the end of the series. Both paths walk the cursor of the base series, so a step relies
 * on the cursor standing on its bar.
 */
#include "indicators/classic/rsi_calc_sgdb.h"

#include <cmath>

namespace velmar {
namespace {

using enum RuvRSIType;

// A change of 0 takes the else branch and adds nothing; both sums take magnitudes, so what enters
// them is never negative.
void Add(double& dGain, double& dLoss, double dChange) {
  if (dChange > 0) {
    dGain += dChange;
  } else {
    dLoss -= dChange;
  }
}

}  // namespace

TRsiCalcSGDB::TRsiCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itRSI, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TRsiCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Periodo")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("Tipo")) m_krsiType = static_cast<RuvRSIType>(static_cast<std::uint8_t>(p->Value));
}

double TRsiCalcSGDB::CurrentValue() {
  double value = 0;
  return m_pdbData->GetValue(this, value) ? value : 0;
}

// Puts the cursor back, because SimpleStep calls this in the middle of a forward walk whose Next()
// must go on from the same bar.
double TRsiCalcSGDB::ValueAtBar(std::int32_t nPos) {
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  m_pdbData->GoToIndex(nPos);
  const double value = CurrentValue();
  m_pdbData->GoToIndex(nBack);
  return value;
}

// Output 0 stands at the bar that completes the seed: bar n - 1 for classic, bar n for simple. 20
// bars with n = 9 give 12 or 11 outputs.
std::int32_t TRsiCalcSGDB::OutputCount(std::int32_t nSize) const {
  return m_krsiType == krsiClassic ? nSize - m_nPeriod + 1 : nSize - m_nPeriod;
}

void TRsiCalcSGDB::Resize(std::size_t nCount) {
  Lines()[0].resize(nCount);
  m_lstHighs.resize(nCount);
  m_lstLows.resize(nCount);
}

// G and L are (n - 1) times Wilder's average gain and loss.
double TRsiCalcSGDB::ClassicStep(TAccumulators& acc, double dChange) const {
  // With G = (n - 1)·A, Wilder's A' = ((n - 1)·A + change) / n becomes G' = w·(G + change), hence
  // the same weight on the old sum and on the change. For n = 9, G = 8 and a rise of 1 give 8/9·9
  // = 8.
  const double w = static_cast<double>(m_nPeriod - 1) / m_nPeriod;
  acc.dGain *= w;
  acc.dLoss *= w;
  Add(acc.dGain, acc.dLoss, w * dChange);
  return acc.dLoss == 0 ? 100 : 100 - 100 / (acc.dGain / acc.dLoss + 1);
}

// Output j stands at bar j + n: the change into bar j leaves the sums, the change into bar j + n enters them.
double TRsiCalcSGDB::SimpleStep(TAccumulators& acc, std::int32_t j, double dChange) {
  const double dLeaving = ValueAtBar(j) - ValueAtBar(j - 1);
  if (dLeaving > 0) {
    acc.dGain -= dLeaving;
  } else {
    // dLeaving is zero or negative here, so adding it shrinks the loss sum.
    acc.dLoss += dLeaving;
  }
  Add(acc.dGain, acc.dLoss, dChange);
  const double total = acc.dGain + acc.dLoss;
  // A window without movement gives 50, while the classic variant gives 100 whenever the loss sum
  // is 0.
  return total != 0 ? acc.dGain / total * 100 : 50;
}

void TRsiCalcSGDB::CreateIndicatorValues() {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t n = m_nPeriod;
  if (!IsOneOf(m_krsiType, krsiClassic, krsiSimple) || n >= s) {
    Resize(0);
    m_nOptIndex = s - 2;
    return NotificaProgress(100);
  }
  const std::int32_t nCount = OutputCount(s);
  Resize(static_cast<std::size_t>(nCount));
  m_nOptIndex = -1;
  std::vector<double>& line = Lines()[0];

  TAccumulators acc;
  m_pdbData->PriorAll();
  double prev = CurrentValue();
  const std::int32_t nSeedChanges = m_krsiType == krsiClassic ? n - 1 : n;
  for (std::int32_t bar = 1; bar <= nSeedChanges; ++bar) {
    m_pdbData->Next();
    const double x = CurrentValue();
    Add(acc.dGain, acc.dLoss, x - prev);
    prev = x;
  }
  if (m_krsiType == krsiClassic) {
    line[0] = acc.dLoss != 0 ? 100 - 100 / (acc.dGain / acc.dLoss + 1) : 100;
  } else {
    const double total = acc.dGain + acc.dLoss;
    line[0] = total != 0 ? acc.dGain / total * 100 : 50;
  }

  std::int32_t nLastProgress = -1;
  for (std::int32_t j = 1; j < nCount; ++j) {
    m_pdbData->Next();
    const double x = CurrentValue();
    // Stored before the step alters acc, so that an update can redo output j from this entry.
    m_lstHighs[j] = acc.dGain;
    m_lstLows[j] = acc.dLoss;
    line[j] = m_krsiType == krsiClassic ? ClassicStep(acc, x - prev) : SimpleStep(acc, j, x - prev);
    prev = x;
    if (const auto nProgress = static_cast<std::int32_t>(std::lround(100.0 * j / nCount)); nProgress > nLastProgress) {
      nLastProgress = nProgress;
      NotificaProgress(nProgress);
    }
  }
  m_nOptIndex = s - 2;
  NotificaProgress(100);
}

std::int32_t TRsiCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  const std::int32_t n = m_nPeriod;
  std::vector<double>& line = Lines()[0];
  if (s < n) return -1;
  // The restart needs the state after an output: the first output of the simple sums stands one bar later.
  const std::int32_t nFirstSettled = m_krsiType == krsiSimple ? n : n - 1;
  // A change at or before bar n can reach the seed, and without a settled output there is no state
  // to resume from; either way everything is computed anew.
  if (line.empty() || m_nOptIndex < nFirstSettled || nStart <= n) {
    CreateIndicatorValues();
    return 0;
  }
  if (!IsOneOf(m_krsiType, krsiClassic, krsiSimple)) {
    Resize(0);
    m_nOptIndex = s - 2;
    return 0;
  }
  // The restart bar must lie before the first changed bar, or its sums would already contain the
  // old value.
  if (m_nOptIndex >= nStart) m_nOptIndex = nStart - 1;
  const std::int32_t R = m_nOptIndex;
  if (const std::int32_t nCount = OutputCount(s); std::ssize(line) != nCount) Resize(static_cast<std::size_t>(nCount));

  m_pdbData->PriorAll();
  m_pdbData->NextN(R);
  double prev = CurrentValue();
  // a is the output of bar R, and entry a + 1 holds the sums as they stood after bar R. Classic
  // with n = 9 leaves R = 18 after 20 bars; when bar 20 arrives, a = 10, and entry 11 restarts the
  // walk at bar 19.
  std::int32_t a = m_krsiType == krsiClassic ? R - n + 1 : R - n;
  TAccumulators acc;
  if (a >= -1 && a + 1 < std::ssize(m_lstHighs)) {
    acc = {m_lstHighs[a + 1], m_lstLows[a + 1]};
  } else if (!m_lstHighs.empty()) {
    acc = {m_lstHighs.back(), m_lstLows.back()};
  }

  std::int32_t nFirst = -1;
  while (a + 1 < std::ssize(line) && m_pdbData->Next()) {
    ++a;
    const double x = CurrentValue();
    m_lstHighs[a] = acc.dGain;
    m_lstLows[a] = acc.dLoss;
    const double value = m_krsiType == krsiClassic ? ClassicStep(acc, x - prev) : SimpleStep(acc, a, x - prev);
    prev = x;
    // Only a differing value counts, so the result is the first output that really changed, or -1
    // when none did.
    if (line[a] != value) {
      line[a] = value;
      if (nFirst < 0) nFirst = a;
    }
  }
  m_nOptIndex = s - 2;
  return nFirst;
}

}  // namespace velmar
