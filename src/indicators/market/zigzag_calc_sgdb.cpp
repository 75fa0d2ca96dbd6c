/*
 * Finds swing highs and lows with a walk that holds one high candidate, one low candidate and a
 * direction. The full pass runs it over the valid bars and stores the candidates' indices and the
 * direction; the real-time pass rebuilds the walk from them, rereads the candidates' prices and
 * goes on from the later one. The line is indexed by valid bar, so the skipped bars are taken off
 * a series index first.
 */
#include "indicators/market/zigzag_calc_sgdb.h"

#include <cmath>

#include "indicators/classic/calc_support.h"

namespace velmar {

TZigZagCalcSGDB::TZigZagCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itZigZag, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TZigZagCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The names match exactly; each value's eight bytes are a double.
  for (const ParamRec& p : Params()) {
    if (p.Name == "MinRatio") {
      m_dMinRatio = p.AsDouble();
    } else if (p.Name == "MaxRatio") {
      m_dMaxRatio = p.AsDouble();
    } else if (p.Name == "Correction") {
      m_dMinCorrection = p.AsDouble();
    }
  }
}

bool TZigZagCalcSGDB::GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) {
  return TCalcIndicatorData::GetValue(Sender, a_dValue) && a_dValue != 0;
}

namespace {

// One step of the walk at bar i. Confirm(index, price) writes a confirmed swing.
struct TZigZagWalk {
  double C;
  double H = 0;
  double L = 0;
  std::int32_t T = 0;
  std::int32_t B = 0;
  bool bUp = true;

  template <class Confirm>
  void Step(std::int32_t i, const TBarOHLC& bar, Confirm&& confirm) {
    if (bUp) {
      // With C at 0.05 and a high of 100, a low of 95 confirms the high. The test comes before the
      // candidate is raised, so a bar that falls this far and also makes a new high confirms the
      // old one.
      if (bar.dLow <= (1 - C) * H) {
        // Confirm runs before B changes, as the real-time callback compares T with B.
        confirm(T, H);
        B = i;
        L = bar.dLow;
        bUp = false;
      } else if (bar.dHigh >= H) {
        // An equal high moves the candidate too, to the later bar.
        H = bar.dHigh;
        T = i;
      }
    } else if (bar.dHigh < (1 + C) * L) {
      if (bar.dLow <= L) {
        B = i;
        L = bar.dLow;
      }
    } else {
      // After a low of 95 this takes a high of about 99.75.
      confirm(B, L);
      H = bar.dHigh;
      T = i;
      bUp = true;
    }
  }
};

}  // namespace

void TZigZagCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  if (nValid <= 1) {
    line.clear();
    return NotificaProgress(100);
  }
  const std::int32_t nSkip = serie.GetSize() - nValid;
  const std::vector<TBarOHLC> bars = ReadPrices(serie, nSkip, nSkip + nValid);
  const auto n = static_cast<std::int32_t>(bars.size());
  line.assign(static_cast<std::size_t>(n), 0);
  TZigZagWalk walk{.C = m_dMinCorrection, .H = bars[0].dHigh, .L = bars[0].dLow};
  std::int32_t nLastProgress = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i != walk.T && i != walk.B) line[static_cast<std::size_t>(i)] = 0;
    walk.Step(i, bars[static_cast<std::size_t>(i)],
              [&](std::int32_t nAt, double dPrice) { line[static_cast<std::size_t>(nAt)] = dPrice; });
    const auto p = static_cast<std::int32_t>(std::lround(100.0 * i / n));
    if (p > nLastProgress) {
      nLastProgress = p;
      NotificaProgress(p);
    }
  }
  // The candidate still being tracked has no value in the line yet; a real-time update needs its
  // index to go on.
  m_nLastBot = walk.B;
  m_nLastTop = walk.T;
  m_bSubiu = walk.bUp;
  NotificaProgress(100);
}

// The walk goes on from the later of the stored candidates; a change confined to the forming bar moves nothing.
std::int32_t TZigZagCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  if (nValid <= 1) {
    line.clear();
    return 0;
  }
  const std::int32_t nSkip = serie.GetSize() - nValid;
  const std::int32_t nValidStart = nStart - nSkip;
  if (nValid == std::ssize(line) && nValidStart + 1 >= nValid) return -1;

  const std::int32_t M = std::min(m_nLastTop, m_nLastBot);
  // The clamp keeps the restart inside the series if it now has fewer bars than the stored
  // candidates point to.
  const std::int32_t nRestart = std::min(std::max(m_nLastTop, m_nLastBot), nValid - 1);
  const std::vector<TBarOHLC> top = ReadPrices(serie, nSkip + m_nLastTop, nSkip + m_nLastTop + 1);
  const std::vector<TBarOHLC> bot = ReadPrices(serie, nSkip + m_nLastBot, nSkip + m_nLastBot + 1);
  const std::vector<TBarOHLC> bars = ReadPrices(serie, nSkip + nRestart, nSkip + nValid);
  TZigZagWalk walk{.C = m_dMinCorrection,
                   .H = top.empty() ? 0 : top[0].dHigh,
                   .L = bot.empty() ? 0 : bot[0].dLow,
                   .T = m_nLastTop,
                   .B = m_nLastBot,
                   .bUp = m_bSubiu};

  // Taken before the resize, because growth alone is also reported below.
  const auto nOld = std::ssize(line);
  line.resize(static_cast<std::size_t>(nValid), 0);
  std::int32_t R = -1;
  for (std::int32_t k = 0; k < std::ssize(bars); ++k) {
    const std::int32_t i = nRestart + k;
    if (i != walk.T && i != walk.B) line[static_cast<std::size_t>(i)] = 0;
    walk.Step(i, bars[static_cast<std::size_t>(k)], [&](std::int32_t nAt, double dPrice) {
      double& dStored = line[static_cast<std::size_t>(nAt)];
      // Both candidates start at bar 0, and nothing is written while they are the same bar.
      if (dStored == dPrice || walk.T == walk.B) return;
      dStored = dPrice;
      if (R < 0) R = nAt;
    });
  }
  if (nOld != nValid && R < 0) R = nValidStart + 1;
  // The result reaches back to the earlier candidate: with candidates at 12 and 18 and a first
  // change at 20, it is 12.
  if (R > 0 && M < R) R = M;
  m_nLastBot = walk.B;
  m_nLastTop = walk.T;
  m_bSubiu = walk.bUp;
  return R;
}

}  // namespace velmar
