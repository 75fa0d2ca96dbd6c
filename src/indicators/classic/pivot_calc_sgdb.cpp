/*
 * Gives each chart bar a pivot level and pairs of resistance and support, derived from the
 * preceding bar of a longer series. LoadParams settles the method, the number of lines and the
 * longer series, on which all later steps rely. Fill matches chart bars to longer bars by their
 * quote identifiers and calls CalcLevels when a new longer bar begins. Both calculations go
 * through Fill, and m_nDelta, counted during a full one, ties output indices to chart bars for the
 * updates. OnNewData receives changes of either series and turns those of the longer one into
 * chart positions.
 */
#include "indicators/classic/pivot_calc_sgdb.h"

#include <fmt/format.h>
#include <array>

#include "indicators/framework/line_changes.h"

namespace velmar {
namespace {

using enum TPivotMethod;
using enum TSerieLevel;

// The longer period of a chart's bars.
TSerieLevel GreaterLevel(TSerieLevel Level, std::int32_t nOffset) {
  switch (Level) {
    // A daily chart with an offset of 5 takes weekly bars, with 6 monthly ones.
    case lvDay: return nOffset < 6 ? lvWeek : lvMonth;
    case lvWeek: return lvMonth;
    case lvMonth:
    case lvYear: return lvYear;
    default: return lvDay;
  }
}

}  // namespace

TPivotCalcSGDB::TPivotCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itPivot, a_pdbData, std::move(lstParams), 5, 1, false) {}

TPivotCalcSGDB::~TPivotCalcSGDB() { m_GreaterSGDB.Release(); }

// Keys in list order, a later one over an earlier one.
void TPivotCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  std::int32_t nRatios = 0;
  for (const ParamRec& param : Params()) {
    if (param.Name == "PivotbNormal") {
      m_bNormal = param.AsBoolean();
    } else if (param.Name == "PivotMethod") {
      m_pmMethod = static_cast<TPivotMethod>(static_cast<std::uint8_t>(param.Value));
    } else if (param.Name == "PivotbThreeLines") {
      m_plLine = 1;
    } else if (param.Name == "PivotLines") {
      // Only the four counts of pairs exist.
      if (IsOneOf(param.Value, 0, 1, 3, 4)) m_plLine = static_cast<std::uint8_t>(param.Value);
    } else if (param.Name == "PivotRatios") {
      nRatios = param.AsInteger();
    }
  }
  // The items are looked up after the loop, so their place in the list relative to the count does
  // not matter. A ratio without an item stays 0.
  if (nRatios > 0) {
    m_lstValues.assign(static_cast<std::size_t>(nRatios), 0);
    for (std::int32_t i = 0; i < nRatios; ++i) {
      if (const ParamRec* p = FindParam(fmt::format("RatioItem{}", i))) m_lstValues[i] = p->AsDouble();
    }
  }
  // One line for the pivot and two per pair: three pairs need 7 lines, and two ratios need 5. The
  // line count must equal m_nMatrixSize, because Fill writes one level to each line.
  m_nMatrixSize = 2 * PairCount() + 1;
  if (m_pmMethod == pmTavrin) m_nMatrixSize = 2 * static_cast<std::int32_t>(m_lstValues.size()) + 1;
  if (m_pmMethod == pmWoodie) m_nMatrixSize = 9;
  if (m_pmMethod == pmDeMark) m_nMatrixSize = 3;
  SetLineCount(static_cast<std::size_t>(m_nMatrixSize));
  if (m_pdbData) {
    m_GreaterSGDB.Create(m_pdbData, GreaterLevel(m_pdbData->GetLevel(), m_pdbData->GetOffset()), 1, this);
  }
}

std::int32_t TPivotCalcSGDB::PairCount() const {
  switch (m_plLine) {
    case 1: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return 2;
  }
}

void TPivotCalcSGDB::SerieFrequencyChanged() {
  // Only a price series has a frequency to pass on; with another source the longer series keeps
  // its own.
  if (auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData); chart && m_GreaterSGDB) {
    m_GreaterSGDB->SetCurrentFrequency(chart->GetCurrentFrequency());
  }
}

void TPivotCalcSGDB::CalcLevels(const TBar& Bar, double dNextOpen, std::vector<double>& Levels) const {
  const double H = Bar.dHigh;
  const double L = Bar.dLow;
  const double C = Bar.dClose;
  const double O = Bar.dOpen;
  const double R = H - L;
  double P = m_bNormal ? (H + L + C) / 3 : (H + L + C + O) / 4;
  const std::int32_t k = PairCount();
  // Pair 1 is the innermost: the last two lines.
  const auto pair = [&](std::int32_t nFromInside, double dResistance, double dSupport) {
    const std::int64_t nLine = m_nMatrixSize - 2 * nFromInside;
    if (nLine < 1 || nLine + 1 >= std::ssize(Levels)) return;
    Levels[nLine] = dResistance;
    Levels[nLine + 1] = dSupport;
  };
  Levels[0] = P;
  switch (m_pmMethod) {
    case pmClassic:
    case pmTraditional:
      pair(1, 2 * P - L, 2 * P - H);
      for (std::int32_t n = 2; n <= k; ++n) {
        // High 12, low 8 and close 10 give P = 10 and R = 4, so pair 2 is 14 and 6. Pair 3 is 18
        // and 2 in the classic method, but 12 + 2 * 2 = 16 and 8 - 2 * 2 = 4 in the traditional
        // one.
        if (m_pmMethod == pmClassic || n == 2) {
          pair(n, P + (n - 1) * R, P - (n - 1) * R);
        } else {
          pair(n, H + (n - 1) * (P - L), L - (n - 1) * (H - P));
        }
      }
      break;
    case pmWoodie: {
      // This method needs the open of the period the levels are for; without it the pairs keep
      // what Levels held. High 12, low 8 and an open of 11 give a pivot of 42 / 4 = 10.5 and a
      // first pair of 13 and 9.
      if (dNextOpen <= 0) break;
      P = Levels[0] = (H + L + 2 * dNextOpen) / 4;
      const double R3 = H + 2 * (P - L);
      const double S3 = L - 2 * (H - P);
      pair(1, 2 * P - L, 2 * P - H);
      pair(2, P + R, P - R);
      pair(3, R3, S3);
      pair(4, R3 + R, S3 - R);
      break;
    }
    case pmCamarilla: {
      const double T = 1.1 * R;
      constexpr std::array<double, 4> c_Shares{1.0 / 12, 1.0 / 6, 1.0 / 4, 1.0 / 2};
      for (std::int32_t n = 1; n <= std::min(k, 4); ++n) pair(n, C + T * c_Shares[n - 1], C - T * c_Shares[n - 1]);
      if (k == 5) {
        // The fifth pair scales the close by high / low, so a low of 0 must not reach the
        // division. High 12, low 8 and close 10 give 15 and 5.
        const double R5 = L > 0 ? H / L * C : 0;
        pair(5, R5, C - (R5 - C));
      }
      break;
    }
    case pmDeMark: {
      // The close against the open decides which price counts twice. Open 9, high 12, low 8 and
      // close 11 give X = 43, hence 10.75, 13.5 and 9.5.
      const double X = C > O ? 2 * H + L + C : C < O ? H + 2 * L + C : H + L + 2 * C;
      Levels[0] = X / 4;
      Levels[1] = X / 2 - L;
      Levels[2] = X / 2 - H;
      break;
    }
    case pmFibonacci: {
      constexpr std::array<double, 5> c_Factors{0.381, 0.5, 0.618, 1.0, 1.618};
      for (std::int32_t n = 1; n <= k; ++n) pair(n, P + c_Factors[n - 1] * R, P - c_Factors[n - 1] * R);
      break;
    }
    case pmTavrin: {
      if (dNextOpen <= 0) break;
      // The outermost pair takes the last ratio.
      const auto nRatios = static_cast<std::int32_t>(m_lstValues.size());
      for (std::int32_t n = 1; n <= nRatios; ++n) {
        // With P = 10, low 8, high 12, a next open of 11 and a ratio of 0.5, the pair is 12 and
        // 10.
        const double ratio = m_lstValues[n - 1];
        pair(n, dNextOpen + (P - L) * ratio, dNextOpen + (P - H) * ratio);
      }
      break;
    }
    default: break;
  }
}

// Two longer bars are the least that leave one with a predecessor; Fill reads the start of bar 1
// without a check of its own.
bool TPivotCalcSGDB::HasEnoughBars() {
  TCustomCalcPriceSGDB* greater = m_GreaterSGDB.get();
  return greater && m_pdbData && greater->GetValidSize() >= 2 && greater->GetSize() >= 2 &&
         m_pdbData->GetValidSize() > 1;
}

// Every chart bar carries the levels of the longer bar before its own; the bars of the first longer bar have none.
std::int32_t TPivotCalcSGDB::Fill(std::int32_t j0, bool bFull) {
  TCustomCalcSGDB& chart = *m_pdbData;
  TCustomCalcPriceSGDB& greater = *m_GreaterSGDB.get();
  const std::int32_t nFirstValid = chart.GetSize() - chart.GetValidSize();
  const std::int32_t nPeriods = greater.GetSize();
  // Moves the cursor of the longer series and copies the prices out, so two calls within one
  // expression do not disturb each other.
  const auto period = [&](std::int32_t g) {
    greater.GoToIndex(g);
    return TBar{greater.GetQuoteID(), greater.GetOpen(), greater.GetMax(), greater.GetMin(), greater.GetClose()};
  };
  const auto startOf = [&](std::int32_t g) {
    TQuoteIdentifier qid;
    greater.GetBasicQuoteID(g, qid);
    return qid;
  };
  TQuoteIdentifier qid;
  if (bFull) {
    // The chart bars before the second longer bar.
    const TQuoteIdentifier second = startOf(1);
    // Output j belongs to chart bar nFirstValid + m_nDelta + j. With 20 bars before the valid ones
    // and 5 in the first longer bar, output 0 is chart bar 25.
    m_nDelta = 0;
    while (m_nDelta < chart.GetValidSize() && chart.GetBasicQuoteID(nFirstValid + m_nDelta, qid) && qid < second) {
      ++m_nDelta;
    }
    j0 = 0;
  }
  const auto L = static_cast<std::int32_t>(std::max(chart.GetValidSize() - m_nDelta, 0));
  for (auto& line : Lines()) line.resize(static_cast<std::size_t>(L));
  j0 = std::max(j0, 0);
  if (j0 >= L) return -1;
  // The longer bar of the first chart bar to write: the last that starts at or before it.
  chart.GetBasicQuoteID(nFirstValid + m_nDelta + j0, qid);
  // The search starts at 1 so that bar g - 1 exists.
  std::int32_t nLow = 1;
  std::int32_t nHigh = nPeriods - 1;
  while (nLow < nHigh) {
    // Rounds up: between 2 and 3 the middle must be 3, since a middle of 2 would set nLow to 2
    // again and never end.
    const std::int32_t nMiddle = nLow + (nHigh - nLow + 1) / 2;
    if (qid < startOf(nMiddle)) {
      nHigh = nMiddle - 1;
    } else {
      nLow = nMiddle;
    }
  }
  std::int32_t g = nLow;
  TQuoteIdentifier next = g + 1 < nPeriods ? startOf(g + 1) : TQuoteIdentifier{};
  TLineChanges changes(Lines());
  // The lines that a method leaves alone repeat the period before: what the bar before holds, 0 from the start.
  std::vector<double> levels(static_cast<std::size_t>(m_nMatrixSize), 0);
  if (j0 > 0) {
    for (std::size_t line = 0; line < levels.size(); ++line) levels[line] = Lines()[line][j0 - 1];
  }
  CalcLevels(period(g - 1), period(g).dOpen, levels);
  TPercentProgress progress(bFull ? this : nullptr);
  for (std::int32_t j = j0; j < L; ++j) {
    chart.GetBasicQuoteID(nFirstValid + m_nDelta + j, qid);
    // The levels are computed again only when a chart bar reaches the next longer bar. The inner
    // loop steps over longer bars that have no chart bar of their own.
    if (g + 1 < nPeriods && !(qid < next)) {
      while (g + 1 < nPeriods && !(qid < startOf(g + 1))) ++g;
      next = g + 1 < nPeriods ? startOf(g + 1) : TQuoteIdentifier{};
      CalcLevels(period(g - 1), period(g).dOpen, levels);
    }
    for (std::size_t line = 0; line < levels.size(); ++line) changes.Write(line, j, levels[line]);
    progress.Report(j, L);
  }
  return changes.Result();
}

void TPivotCalcSGDB::CreateIndicatorValues() {
  if (!HasEnoughBars()) {
    for (auto& line : Lines()) line.clear();
    return NotificaProgress(100);
  }
  for (auto& line : Lines()) line.clear();
  Fill(0, true);
  NotificaProgress(100);
}

std::int32_t TPivotCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!HasEnoughBars() || Lines()[0].empty()) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t nFirstValid = m_pdbData->GetSize() - m_pdbData->GetValidSize();
  // With 20 bars before the valid ones and a delta of 5, a change of chart bar 40 starts at output
  // 15. A change before output 0 gives a negative index, which Fill raises to 0.
  return Fill(nStart - nFirstValid - m_nDelta, false);
}

// A change of the longer series changes the levels of the chart bars from its own period's on.
void TPivotCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                               std::int32_t a_nExtra) {
  const bool bUpdate = a_nStart > 0 && !Lines()[0].empty() && HasEnoughBars();
  if (!bUpdate) return TCalcIndicatorData::OnNewData(m_pdbData, 0, TDataChangeAction::caFull, a_nExtra);
  if (Sender != m_GreaterSGDB.get()) return TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
  TDateTime dtPeriod = 0;
  // An index of the longer series means nothing on the chart, so it is translated by date. The
  // period's own bars are included because its open enters the levels of some methods; its high,
  // low and close act from the next period on.
  m_GreaterSGDB->GetBasicDate(a_nStart, dtPeriod, false, false);
  const std::int32_t nChartStart = FirstBarFrom(*m_pdbData, dtPeriod);
  // With no chart bar at or after that date, no output depends on the change yet and nothing is
  // passed on.
  if (nChartStart < m_pdbData->GetSize()) {
    TCalcIndicatorData::OnNewData(m_pdbData, std::max(nChartStart, 1), TDataChangeAction::caEdited, a_nExtra);
  }
}

bool TPivotCalcSGDB::GetPivotDoubleValue(const TCustomCalcSGDB*, std::vector<double>& a_arValues) {
  // The caller gets one entry per line even when the result is false; entries without a stored
  // value stay 0.
  a_arValues.assign(static_cast<std::size_t>(m_nMatrixSize), 0);
  const TDoubleListArray& lines = GetCurrentValues();
  if (lines.empty() || lines[0].empty()) return false;
  const std::int32_t index = GetActualValueIndex(0);
  if (index < 0) return false;
  for (std::size_t line = 0; line < lines.size() && line < a_arValues.size(); ++line) {
    if (index < std::ssize(lines[line])) a_arValues[line] = lines[line][index];
  }
  return true;
}

}  // namespace velmar
