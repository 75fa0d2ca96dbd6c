/*
 * Finds alternating tops and bottoms with one state machine, TPivotWalk, fed a bar at a time.
 * CreateIndicatorValues runs it over the whole series, and CreateIndicatorValuesRT resumes it from
 * the open candidate. Between calls only the direction and the bar indexes of the last top and
 * bottom are kept in the members; prices are read again from the series. Indexes into the line
 * count valid bars, not bars of the series.
 */
#include "indicators/market/top_bottom_detector_calc_sgdb.h"

#include <cmath>

#include "indicators/classic/calc_support.h"

namespace velmar {
namespace {

// The detection over one run of bars: the candidates, the reference bar and the count of confirming bars.
struct TPivotWalk {
  std::int32_t P;
  // References, so the caller decides where the state goes: the full calculation binds the
  // members, the real-time one binds local copies.
  bool& bTop;
  std::int32_t& nLastTop;
  std::int32_t& nLastBot;
  double TV = 0;
  double BV = 0;
  // The bar that the next one is compared with; it moves on with each confirming bar, so every
  // further low has to undercut the one before.
  TMaxMin REF;
  std::int32_t N = 0;
  // Set when the previous bar became the candidate or turned the direction; it gives the next bar
  // one more way to count.
  bool F = false;

  // Bar i; Confirm(index, price) writes a confirmed pivot.
  template <class Confirm>
  void Step(std::int32_t i, const TMaxMin& bar, Confirm&& confirm) {
    if (bTop) {
      // Right after the candidate, a bar with a higher low counts too. With P 2, a candidate of
      // high 10 and low 9, then a bar of 9.8 and 9.2, give N 1; a following low of 9.1 makes it 2
      // and confirms the top at 10.
      if (F && REF.dMin < bar.dMin) {
        REF = bar;
        ++N;
      }
      F = false;
      // Tested before the low, so a bar with both a higher high and a lower low moves the
      // candidate and restarts the count.
      if (bar.dMax > TV) {
        nLastTop = i;
        TV = bar.dMax;
        REF = bar;
        N = 0;
        F = true;
      } else if (REF.dMin > bar.dMin) {
        REF = bar;
        ++N;
        if (N >= P || bar.dMin < BV) {
          // Called while nLastTop and TV still describe the finished top. The confirming bar then
          // becomes the first bottom candidate.
          confirm(nLastTop, TV);
          nLastBot = i;
          BV = bar.dMin;
          N = 0;
          bTop = false;
          F = true;
        }
      }
    } else {
      // The mirror image for bottoms, with highs and lows exchanged.
      if (F && REF.dMax > bar.dMax) {
        REF = bar;
        ++N;
      }
      F = false;
      if (bar.dMin < BV) {
        nLastBot = i;
        BV = bar.dMin;
        REF = bar;
        N = 0;
        F = true;
      } else if (bar.dMax > REF.dMax) {
        REF = bar;
        ++N;
        if (N >= P || bar.dMax > TV) {
          confirm(nLastBot, BV);
          nLastTop = i;
          TV = bar.dMax;
          N = 0;
          bTop = true;
          F = true;
        }
      }
    }
  }
};

// Cuts the line to nKeep values and grows it back to nSize with 0.
void CutAndGrow(std::vector<double>& line, std::int32_t nKeep, std::int32_t nSize) {
  // Two steps are needed: a single resize would keep the old values after nKeep. A line of 10 with
  // nKeep 7 and nSize 12 ends as 7 old values and 5 zeros.
  line.resize(static_cast<std::size_t>(std::max(std::min<std::int32_t>(nKeep, std::ssize(line)), 0)));
  line.resize(static_cast<std::size_t>(nSize), 0);
}

}  // namespace

TTopBottomDetectorCalcSGDB::TTopBottomDetectorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                       ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itTopBottomDetector, a_pdbData, std::move(lstParams), 1, 0, false) {}

TTopBottomDetectorCalcSGDB::~TTopBottomDetectorCalcSGDB() = default;

void TTopBottomDetectorCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& p : Params()) {
    if (p.Name == "nPeriod") {
      m_nPeriod = p.AsInteger();
    } else if (p.Name == "bPreview") {
      m_bPreview = p.AsBoolean();
    }
  }
}

bool TTopBottomDetectorCalcSGDB::GetValue(const TCustomCalcSGDB*, double& a_dValue) {
  a_dValue = 0;
  const std::vector<double>& line = Lines()[0];
  if (line.empty() || !ReferenceSerie()) return false;
  // An index outside the line leaves the value at 0, which means no pivot here.
  const std::int32_t nIndex = GetActualValueIndex(0) - OffSet();
  if (nIndex >= 0 && nIndex < std::ssize(line)) a_dValue = line[static_cast<std::size_t>(nIndex)];
  return a_dValue != 0;
}

void TTopBottomDetectorCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                           std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

std::vector<TMaxMin> TTopBottomDetectorCalcSGDB::ReadBars(TCustomCalcSGDB& serie, std::int32_t nFrom,
                                                          std::int32_t nTo) {
  // The bars ahead of the valid ones: with 100 bars of which 90 are valid, valid bar 5 is bar 15
  // of the series.
  const std::int32_t nSkip = serie.GetSize() - serie.GetValidSize();
  const std::vector<std::vector<double>> values =
      ReadValues(serie, {bar::High, bar::Low}, nSkip + nFrom, nTo < 0 ? serie.GetSize() : nSkip + nTo);
  std::vector<TMaxMin> bars(values[0].size());
  for (std::size_t k = 0; k < bars.size(); ++k) bars[k] = {values[0][k], values[1][k]};
  return bars;
}

// Each pass starts the search at a later bar until one confirms a pivot; a pivot at the start bar itself is dropped.
void TTopBottomDetectorCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  // A period of 5 needs at least 7 valid bars; with fewer the line is emptied.
  if (m_nPeriod >= nValid - 1) {
    line.clear();
    return NotificaProgress(100);
  }
  const std::vector<TMaxMin> bars = ReadBars(serie, 0);
  const auto n = static_cast<std::int32_t>(bars.size());
  std::int32_t nLastProgress = 0;
  for (std::int32_t S = 0; S < n; ++S) {
    // The first pass, with S at 0, wipes the whole line of an earlier calculation.
    CutAndGrow(line, S, n);
    m_bTop = true;
    m_nLastTop = m_nLastBot = S;
    const TMaxMin& start = bars[static_cast<std::size_t>(S)];
    TPivotWalk walk{.P = m_nPeriod,
                    .bTop = m_bTop,
                    .nLastTop = m_nLastTop,
                    .nLastBot = m_nLastBot,
                    .TV = start.dMax,
                    .BV = start.dMin,
                    .REF = start};
    bool bConfirmed = false;
    for (std::int32_t i = S + 1; i < n; ++i) {
      walk.Step(i, bars[static_cast<std::size_t>(i)], [&](std::int32_t nAt, double dPrice) {
        line[static_cast<std::size_t>(nAt)] = dPrice;
        bConfirmed = true;
      });
    }
    const auto p = static_cast<std::int32_t>(std::lround(100.0 * S / n));
    if (p > nLastProgress) {
      nLastProgress = p;
      NotificaProgress(p);
    }
    line[static_cast<std::size_t>(S)] = 0;
    if (bConfirmed) break;
  }
  NotificaProgress(100);
}

// Goes on from the later stored candidate; a preview pass draws from the forming bar but keeps the state.
std::int32_t TTopBottomDetectorCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  const std::int32_t nValidStart = nStart - (serie.GetSize() - nValid);
  // The line still has the length of the last calculation, so a different count means that bars
  // came or went.
  const bool bNew = nValid != std::ssize(line);
  // With 90 valid bars and a line of 90, a start at 89 is just an update of the last bar; 88 means
  // that an earlier bar changed.
  const bool bChanged = bNew || nValidStart < nValid - 1;
  if (m_nPeriod >= nValid - 1) {
    line.clear();
    return -1;
  }
  if (!m_bPreview && !bChanged) return -1;

  // The later of the two indexes is the open candidate, where the walk resumes; the earlier one is
  // the pivot before it.
  const std::int32_t M = std::min(m_nLastTop, m_nLastBot);
  const std::int32_t C = std::min(std::max(m_nLastTop, m_nLastBot), nValid - 1);
  const std::vector<TMaxMin> top = ReadBars(serie, m_nLastTop, m_nLastTop + 1);
  const std::vector<TMaxMin> bot = ReadBars(serie, m_nLastBot, m_nLastBot + 1);
  const std::vector<TMaxMin> bars = ReadBars(serie, C);
  CutAndGrow(line, C, nValid);

  // The walk works on copies, which reach the members below only when bChanged is set; otherwise
  // the next pass starts again from the same state.
  bool bTop = m_bTop;
  std::int32_t nLastTop = m_nLastTop;
  std::int32_t nLastBot = m_nLastBot;
  // F is true and N is 0, just as Step leaves them after setting a candidate, which is what the
  // bar at C is.
  TPivotWalk walk{.P = m_nPeriod,
                  .bTop = bTop,
                  .nLastTop = nLastTop,
                  .nLastBot = nLastBot,
                  .TV = top.empty() ? 0 : top[0].dMax,
                  .BV = bot.empty() ? 0 : bot[0].dMin,
                  .REF = bars.empty() ? TMaxMin{} : bars[0],
                  .F = true};
  std::int32_t R = -1;
  for (std::int32_t k = 1; k < std::ssize(bars); ++k) {
    walk.Step(C + k, bars[static_cast<std::size_t>(k)], [&](std::int32_t nAt, double dPrice) {
      line[static_cast<std::size_t>(nAt)] = dPrice;
      if (R == -1) R = nAt;
    });
  }
  // With a new bar but no pivot, the result starts from the period: a start at 90 with period 5
  // gives 86. The next line then moves a positive result back to M when M is earlier.
  if (bNew && R == -1) R = nValidStart - m_nPeriod + 1;
  if (R > 0 && M < R) R = M;
  if (bChanged) {
    m_nLastBot = nLastBot;
    m_nLastTop = nLastTop;
    m_bTop = bTop;
  }
  return R;
}

}  // namespace velmar
