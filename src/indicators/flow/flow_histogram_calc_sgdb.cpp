/*
 * Fills lines bar by bar from buy minus sell figures, each value built on the one before it, so a
 * bar can be recomputed only when its predecessor already holds the right value. A full pass
 * rewrites the line from bar 0; a real-time pass enters at a given bar, reads the earlier value
 * through a TLineTail and applies the same formula. Both move the cursor of the price series, so
 * each rewinds it before reading. The cumulative delta also needs the previous bar's date and its
 * yearly flag, which both passes set before they ask whether a bar restarts the sum.
 */
#include "indicators/flow/flow_histogram_calc_sgdb.h"

#include <algorithm>

#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

using enum IndicatorType;

// Both at least 0, or both below 0: the bar goes on with the run before it.
bool SameRun(double dBefore, double dBalance) { return (dBefore >= 0) == (dBalance >= 0); }

// Positive when more was bought than sold: 120 bought and 80 sold give 40, the reverse gives -40.
double QtdBalance(TCustomCalcPriceSGDB& Serie) { return static_cast<double>(Serie.QtdBuy() - Serie.QtdSell()); }

}  // namespace

// The flow histogram.

TFlowHistogramCalcSGDB::TFlowHistogramCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itFlowHistogram, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TFlowHistogramCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  auto* serie = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  const std::int32_t nSize = serie ? serie->GetSize() : 0;
  // Without a price series the size is 0, so the line is emptied and only the final progress is
  // reported.
  line.assign(static_cast<std::size_t>(std::max(nSize, 0)), 0);
  TProgressSteps progress(this, 0, 100);
  if (nSize > 0) {
    serie->PriorAll();
    line[0] = QtdBalance(*serie);
    for (std::int32_t i = 1; i < nSize; ++i) {
      serie->Next();
      const double p = line[static_cast<std::size_t>(i - 1)];
      const double d = QtdBalance(*serie);
      // The running sum itself tells the sign of its run, since a run adds only balances of one
      // sign. Balances 5, 3, -2, -4, 0 give 5, 8, -2, -6, 0: the last 0 counts as non-negative and
      // so ends the negative run.
      line[static_cast<std::size_t>(i)] = SameRun(p, d) ? p + d : d;
      progress.Report(i, nSize);
    }
  }
  NotificaProgress(100);
}

std::int32_t TFlowHistogramCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  const auto nLength = static_cast<std::int32_t>(line.size());
  // Bar 0 has no value before it to build on, so such a start, like an empty line, takes the full
  // pass.
  if (line.empty() || nStart <= 0) {
    CreateIndicatorValues();
    return 0;
  }
  // A start inside the line is recomputed from there; one past it walks back from the last value over its run.
  if (nStart > nLength) {
    nStart = nLength - 1;
    while (nStart > 0) {
      const double dAt = line[static_cast<std::size_t>(nStart)];
      const double dBefore = line[static_cast<std::size_t>(nStart - 1)];
      if (!((dAt >= 0 && dBefore >= 0) || (dAt < 0 && dBefore > 0))) break;
      --nStart;
    }
    if (nStart == 0) {
      CreateIndicatorValues();
      return 0;
    }
  }
  auto* serie = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  const std::int32_t nSize = serie ? serie->GetSize() : 0;
  if (nSize < 1) return -1;
  TLineTail tail(line, static_cast<std::size_t>(nSize));
  if (nStart >= nSize) return tail.Result();
  serie->PriorAll();
  serie->NextN(nStart);
  for (std::int32_t i = nStart; i < nSize; ++i) {
    // NextN has already put the cursor on the start bar; stepping in the first turn too would pair
    // each index with the following bar's balance.
    if (i > nStart) serie->Next();
    const double p = tail.At(i - 1);
    const double d = QtdBalance(*serie);
    tail.Write(i, SameRun(p, d) ? p + d : d);
  }
  return tail.Result();
}

// The cumulative delta.

TCumulativeDeltaCalc::TCumulativeDeltaCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itCumulativeDelta, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TCumulativeDeltaCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Only the low byte reaches the enum, which is one byte wide. A parameter that is absent leaves
  // the current setting as it is.
  if (const ParamRec* p = FindParam("dvtVolType")) m_dvtVolType = static_cast<TDeltaVolType>(p->Value & 0xFF);
  if (const ParamRec* p = FindParam("amAccMode")) m_amAccMode = static_cast<TCumulativeAccMode>(p->Value & 0xFF);
}

double TCumulativeDeltaCalc::Balance(TCustomCalcPriceSGDB& Serie) const {
  switch (m_dvtVolType) {
    case TDeltaVolType::dvtFinanc: return Serie.VolBuy() - Serie.VolSell();
    case TDeltaVolType::dvtQtd: return static_cast<double>(Serie.QtdBuy() - Serie.QtdSell());
    case TDeltaVolType::dvtNegocios: return static_cast<double>(Serie.NegBuy() - Serie.NegSell());
  }
  // A type outside the three cases gives 0 for each bar, which keeps the line flat.
  return 0;
}

bool TCumulativeDeltaCalc::Restarts(TDateTime dtBefore, TDateTime dtDate) const {
  if (m_amAccMode == TCumulativeAccMode::camTotal) return false;
  // Only calendar parts are compared, so a gap of several days or years still causes a single
  // restart, at the first bar after it.
  if (m_bYearly) return YearOf(dtBefore) != YearOf(dtDate);
  return DateOf(dtBefore) != DateOf(dtDate);
}

void TCumulativeDeltaCalc::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  auto* serie = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  const std::int32_t nSize = serie ? serie->GetSize() : 0;
  line.assign(static_cast<std::size_t>(std::max(nSize, 0)), 0);
  TProgressSteps progress(this, 0, 100);
  if (nSize > 0) {
    const TSerieLevel level = serie->GetLevel();
    // Restarts reads this flag, so it is settled before the first bar is compared.
    m_bYearly = m_amAccMode == TCumulativeAccMode::camYearly ||
                (m_amAccMode == TCumulativeAccMode::camAuto && IsDailyOrLongerLevel(level));
    serie->PriorAll();
    line[0] = Balance(*serie);
    TDateTime dtBefore = serie->GetDate();
    for (std::int32_t i = 1; i < nSize; ++i) {
      serie->Next();
      const TDateTime dtDate = serie->GetDate();
      const double d = Balance(*serie);
      line[static_cast<std::size_t>(i)] = Restarts(dtBefore, dtDate) ? d : line[static_cast<std::size_t>(i - 1)] + d;
      dtBefore = dtDate;
      progress.Report(i, nSize);
    }
  }
  NotificaProgress(100);
}

std::int32_t TCumulativeDeltaCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  auto* serie = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  const std::int32_t nSize = serie ? serie->GetSize() : 0;
  TLineTail tail(Lines()[0], static_cast<std::size_t>(std::max(nSize, 0)));
  if (nSize < 1) return tail.Result();
  m_bYearly = m_amAccMode == TCumulativeAccMode::camYearly ||
              (m_amAccMode == TCumulativeAccMode::camAuto && IsDailyOrLongerLevel(serie->GetLevel()));
  // A start at the size is allowed: the cursor then goes to the last bar and the loop writes
  // nothing.
  nStart = std::clamp(nStart, 0, nSize);
  serie->PriorAll();
  // Bar 0 has no predecessor and is written as its bare balance. Otherwise the cursor goes one bar
  // short of the start, because the loop steps before it reads.
  if (nStart == 0) {
    tail.Write(0, Balance(*serie));
    nStart = 1;
  } else {
    serie->NextN(nStart - 1);
  }
  // The bar before the start is under the cursor now.
  TDateTime dtBefore = serie->GetDate();
  for (std::int32_t i = nStart; i < nSize; ++i) {
    serie->Next();
    const TDateTime dtDate = serie->GetDate();
    const double d = Balance(*serie);
    // With 10 before it and a balance of 4, a bar gets 14 within the period, and 4 when it opens a
    // new one.
    tail.Write(i, Restarts(dtBefore, dtDate) ? d : tail.At(i - 1) + d);
    dtBefore = dtDate;
  }
  return tail.Result();
}

// The colour-rule placeholder.

TMarketWatchColorRuleCalcSGDB::TMarketWatchColorRuleCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                             ParamArray lstParams)
    : TCalcIndicatorData(nID, itMarketWatchColorRule, a_pdbData, std::move(lstParams), 0, 0, false) {}

}  // namespace velmar
