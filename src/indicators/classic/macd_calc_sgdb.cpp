/*
 * Passes the values of the base series through a chain of kept arrays: the source values, the slow
 * and fast averages, their difference, the signal and the histogram. CalcFrom runs this chain for
 * the full calculation, from value 0, and for an update, from the first source value that changed.
 * The stages hand on the first index they changed, shifted to the next stage's count, so that
 * later ones start where their input moved. The results are then copied to the output lines the
 * type calls for. An update that cannot build on the kept arrays becomes a full calculation, which
 * clears them first.
 */
#include "indicators/classic/macd_calc_sgdb.h"

#include <algorithm>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/smooth_calc_indicator.h"
#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"

namespace velmar {
namespace {

using enum IndicatorType;
constexpr RuvAverageType c_kaExponential = RuvAverageType::kaExponential;

// A period below 2 leaves the values as they are, so it places them as a period of 1.
std::int32_t Placed(std::int32_t nPeriod) { return std::max(nPeriod, 1); }

// Copies Source into Line from index nFrom on, as a tail update writes.
std::int32_t CopyTail(const std::vector<double>& Source, std::int32_t nFrom, std::vector<double>& Line) {
  // A negative nFrom, which stands for no change, is raised to 0, so the whole line is then gone
  // through.
  TLineTail tail(Line, Source.size());
  for (std::int32_t j = std::max(nFrom, 0); j < tail.Size(); ++j) tail.Write(j, Source[static_cast<std::size_t>(j)]);
  return tail.Result();
}

}  // namespace

TMACDCalcSGDB::TMACDCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                             std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, itMACDHisto, a_pdbData, std::move(lstParams), nArrayValuesQtd, 0, false) {
  SetDoubleValued(true);
}

void TMACDCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                              std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

void TMACDCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nFastPeriod")) m_nFastPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nSlowPeriod")) m_nSlowPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nTriggerPeriod")) m_nTriggerPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nDifusorPeriod")) m_nDifusorPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("igType"))
    m_igType = static_cast<IndicatorGraphic>(static_cast<std::uint8_t>(p->Value));
  // The type can change here after the constructor has fixed the number of lines, so DataSuffice
  // checks that the two-line type really has two.
  if (const ParamRec* p = FindParam("itType"))
    SetIndType(static_cast<IndicatorType>(static_cast<std::uint16_t>(p->Value)));
}

bool TMACDCalcSGDB::HasHistogram() const { return IsOneOf(IndType(), itMACDHisto, itMACDHistoAndLine); }

// The comparisons are strict and count bars, with or without a value. With periods of 26 and 9 the
// line needs at least 27 bars and the histogram 36.
bool TMACDCalcSGDB::DataSuffice() {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  if (IsOneOf(IndType(), itMACDLine, itMACDDifusor)) return m_nSlowPeriod < nSize;
  if (IndType() == itMACDHisto) return m_nSlowPeriod + m_nTriggerPeriod < nSize;
  // The histogram and the line need their two lines.
  return IndType() == itMACDHistoAndLine && Lines().size() >= 2 && m_nSlowPeriod + m_nTriggerPeriod < nSize;
}

void TMACDCalcSGDB::Clear() {
  for (auto* list : {&m_arSlow, &m_arFast, &m_arMacd, &m_arSignal, &m_arHistogram}) list->clear();
  for (auto& line : Lines()) line.clear();
  m_Source.Clear();
}

void TMACDCalcSGDB::KeepLastAverages() {
  // An empty list leaves its kept figures alone, and a list of one entry replaces only the last,
  // so the figures outlive Clear.
  const auto ends = [](const std::vector<double>& list, double& dLast, double& dLastButOne) {
    if (!list.empty()) dLast = list.back();
    if (list.size() >= 2) dLastButOne = list[list.size() - 2];
  };
  ends(m_arSlow, m_dSlowLastAverage, m_dSlowLastButOneAverage);
  ends(m_arFast, m_dFastLastAverage, m_dFastLastButOneAverage);
  ends(m_arSignal, m_dTriggerLastAverage, m_dTriggerLastButOneAverage);
}

// Index j of the MACD line is value j + slow - 1 of the series: the slow average's entry j and the fast one's entry
// j + slow - fast. Index i of the histogram is the line's entry i + trigger - 1 less the signal's entry i.
std::int32_t TMACDCalcSGDB::CalcFrom(std::int32_t k) {
  // With periods 12, 26 and 9, line entry 0 is fast entry 14 less slow entry 0, both at value 25.
  // Histogram entry 0 is line entry 8 less signal entry 0, at value 33.
  const std::int32_t s = Placed(m_nSlowPeriod);
  const std::int32_t f = Placed(m_nFastPeriod);
  const std::int32_t t = Placed(m_nTriggerPeriod);
  const std::int32_t nSlow =
      TSmoothCalcIndicator::SmoothInto(m_Source.Values(), k, m_nSlowPeriod, c_kaExponential, m_arSlow);
  const std::int32_t nFast =
      TSmoothCalcIndicator::SmoothInto(m_Source.Values(), k, m_nFastPeriod, c_kaExponential, m_arFast);
  std::int32_t nMacd = -1;
  {
    // Both starts are brought to the line's count: with periods 12 and 26, a fast average changed
    // from entry 20 on changes the line from entry 6 on. An unchanged average becomes INT32_MAX so
    // that it cannot win the minimum; if neither changed, the loop does not run.
    const std::int32_t nFrom = std::min(nSlow < 0 ? INT32_MAX : nSlow, nFast < 0 ? INT32_MAX : nFast - (s - f));
    // The slow average is the shorter one because the callers refuse a fast period that is not
    // below the slow one; this also keeps the index j + s - f from going negative.
    TLineTail tail(m_arMacd, m_arSlow.size());
    TProgressSteps progress(k == 0 ? this : nullptr, 0, 100);
    for (std::int32_t j = std::max(nFrom, 0); j < tail.Size(); ++j) {
      tail.Write(j, m_arFast[static_cast<std::size_t>(j + s - f)] - m_arSlow[static_cast<std::size_t>(j)]);
      progress.Report(j, tail.Size());
    }
    nMacd = tail.Result();
  }
  std::int32_t nHistogram = -1;
  // The signal and the histogram depend on the line alone, so an unchanged line leaves both as
  // they are.
  if (HasHistogram() && nMacd >= 0) {
    const std::int32_t nSignal =
        TSmoothCalcIndicator::SmoothInto(m_arMacd, nMacd, m_nTriggerPeriod, c_kaExponential, m_arSignal);
    // A changed line entry reaches the histogram in two ways, directly at t - 1 entries earlier
    // and through the signal, so the earlier of the two is the start.
    const std::int32_t nFrom = std::min(nMacd - (t - 1), nSignal < 0 ? INT32_MAX : nSignal);
    TLineTail tail(m_arHistogram, m_arSignal.size());
    for (std::int32_t i = std::max(nFrom, 0); i < tail.Size(); ++i) {
      tail.Write(i, m_arMacd[static_cast<std::size_t>(i + t - 1)] - m_arSignal[static_cast<std::size_t>(i)]);
    }
    nHistogram = tail.Result();
  }
  KeepLastAverages();
  switch (IndType()) {
    case itMACDHisto: return CopyTail(m_arHistogram, nHistogram, Lines()[0]);
    case itMACDHistoAndLine: {
      const std::int32_t nLine = CopyTail(m_arMacd, nMacd, Lines()[0]);
      const std::int32_t nHisto = CopyTail(m_arHistogram, nHistogram, Lines()[1]);
      return TLineChanges::EarliestChange(Lines(), {nLine, nHisto});
    }
    // The line and difusor types both show the MACD line.
    default: return CopyTail(m_arMacd, nMacd, Lines()[0]);
  }
}

// Bars without a value are skipped, so that the values stay consecutive.
void TMACDCalcSGDB::CreateIndicatorValues() {
  // Clearing comes before the checks, so settings or a series that are refused leave empty lines
  // and not old values.
  Clear();
  if (!m_pdbData || !DataSuffice() || m_nFastPeriod >= m_nSlowPeriod || m_nTriggerPeriod <= 0) {
    return NotificaProgress(100);
  }
  m_nNumeroDeValoresJaCalculados = m_pdbData->GetSize();
  m_Source.ReadAll(
      *m_pdbData, [this](double& x) { return m_pdbData->GetValue(this, x); }, [](std::int32_t) {});
  CalcFrom(0);
  NotificaProgress(100);
}

// The values from bar nStart on and what follows from them; a change that the kept values cannot place is a full
// calculation.
std::int32_t TMACDCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const auto full = [this] {
    CreateIndicatorValues();
    return 0;
  };
  if (!m_pdbData || !DataSuffice() || m_nFastPeriod >= m_nSlowPeriod || m_nTriggerPeriod <= 0) return full();
  if (Lines()[0].empty()) return full();
  const std::int32_t k =
      m_Source.ReadFrom(*m_pdbData, nStart, [this](double& x) { return m_pdbData->GetValue(this, x); });
  // A negative k means the kept source values could not take the change, so there is no entry to
  // go on from.
  if (k < 0) return full();
  m_nNumeroDeValoresJaCalculados = m_pdbData->GetSize();
  return CalcFrom(k);
}

bool TMACDCalcSGDB::GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) {
  a_dValue = 0;
  if (Lines()[0].empty()) return false;
  // The special reading is for another MACD calculator as the sender; a null sender fails the cast
  // and takes the ordinary path.
  if (IsOneOf(IndType(), itMACDLine, itMACDHisto) || !dynamic_cast<const TMACDCalcSGDB*>(Sender) || !m_pdbData) {
    return TCalcIndicatorData::GetValue(Sender, a_dValue);
  }
  const std::int32_t b = m_pdbData->GetActualIndex();
  const bool bLine = m_igType == IndicatorGraphic::igLine;
  // A one-line variant has no histogram to give.
  if (!bLine && Lines().size() < 2) return false;
  const std::vector<double>& line = bLine ? Lines()[0] : Lines()[1];
  if (line.empty()) return false;
  // Places bar b by the raw periods, which fits when the bars up to b all have a value: with 26
  // and 9, bar 25 gives line entry 0 and bar 33 histogram entry 0. A bar past the end gets the
  // last entry.
  const std::int32_t nIndex = std::min(bLine ? b + 1 - m_nSlowPeriod : b + 2 - m_nSlowPeriod - m_nTriggerPeriod,
                                       static_cast<std::int32_t>(line.size()) - 1);
  if (nIndex < 0) return false;
  a_dValue = line[static_cast<std::size_t>(nIndex)];
  return true;
}

bool TMACDCalcSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  return GetValue(Sender, a_sValue);
}

}  // namespace velmar
