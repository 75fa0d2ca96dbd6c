#include "indicators/flow/time_agressor_calc.h"

#include <algorithm>
#include <cmath>

#include "indicators/flow/aggressor_prints.h"
#include "indicators/flow/boletada_calc.h"
#include "indicators/framework/line_changes.h"
#include "platform/date_time.h"

namespace velmar {
namespace {

using enum IndicatorType;

// Seconds between prints, the milliseconds of each dropped.
struct TInterval {
  double dSum = 0;
  std::int64_t nCount = 0;
  TDateTime dtLast = 0;
  // A print at or under the minimum quantity adds no seconds, yet it is counted and the next gap
  // starts from it. With a minimum of 2, prints of 5, 1 and 5 at seconds 0, 4 and 10 give a sum of
  // 6 and a count of 3.
  void Add(const BoletadaRec& Print, std::int32_t nMinBoletada) {
    const TDateTime t = RecodeMilliSecond(Print.qidFirst.dtDate, 0);
    if (nCount > 0 && Print.nQtd > nMinBoletada) dSum += static_cast<double>(std::abs(SecondsBetween(dtLast, t)));
    dtLast = t;
    ++nCount;
  }
};

}  // namespace

TTimeAgressorCalc::TTimeAgressorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                     std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, itTimeAgressTotal, a_pdbData, std::move(lstParams), nArrayValuesQtd, 2, false) {}

TTimeAgressorCalc::~TTimeAgressorCalc() { ReleaseAggressorPrints(*this, m_Boletada); }

bool TTimeAgressorCalc::HasTwoSides() const { return IsOneOf(IndType(), itTimeAgressBuySell, itTimeAgressSellBuy); }

void TTimeAgressorCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& param : Params()) {
    if (param.Name == "nMinBoletada") {
      m_nMinBoletada = static_cast<std::int32_t>(param.Value);
    } else if (param.Name == "nNumVar") {
      m_nNumVar = static_cast<std::int32_t>(param.Value);
    } else if (param.Name == "itType") {
      SetIndType(static_cast<IndicatorType>(static_cast<std::uint16_t>(param.Value)));
    }
  }
  // Has to follow the loop, since the itType parameter may have replaced the type that HasTwoSides
  // looks at.
  SetDoubleValued(HasTwoSides());
  m_dtEnd = 0;
  // The detector is requested once and kept when the parameters are loaded again; the minimum
  // quantity is applied here, in TInterval::Add.
  if (!m_Boletada && m_pdbData) {
    m_Boletada = RequestAggressorPrints(*this, *m_pdbData, "TTimeAgressorCalc", 0, m_qidStart);
  }
}

void TTimeAgressorCalc::WriteBar(std::int32_t i, std::size_t& nPrint, const TQuoteIdentifier& qidNext, bool bLast,
                                 TCounters& Counters, bool bClearMarks) {
  const std::vector<BoletadaRec>& prints = m_Boletada->lstValues();
  TInterval first;
  TInterval second;
  const IndicatorType type = IndType();
  for (; nPrint < prints.size(); ++nPrint) {
    const BoletadaRec& print = prints[nPrint];
    // The bound is inclusive: a print that starts exactly at the next bar's identifier still
    // belongs to bar i. The last bar has no next one, so it takes all the prints that remain.
    if (!bLast && !(print.qidFirst <= qidNext)) break;
    const bool bBuy = print.Trade == TTradeType::ttBuyer;
    const bool bSell = print.Trade == TTradeType::ttSeller;
    if (!bBuy && !bSell) continue;
    if (type == itTimeAgressCompra) {
      if (bBuy) first.Add(print, m_nMinBoletada);
    } else if (type == itTimeAgressVenda) {
      if (bSell) first.Add(print, m_nMinBoletada);
    } else if (type == itTimeAgressBuySell) {
      (bBuy ? first : second).Add(print, m_nMinBoletada);
    } else if (type == itTimeAgressSellBuy) {
      (bSell ? first : second).Add(print, m_nMinBoletada);
    } else {
      first.Add(print, m_nMinBoletada);
    }
  }
  TDoubleListArray& lines = Lines();
  const auto at = [&](std::size_t nLine, std::int32_t j) -> double& {
    return lines[nLine][static_cast<std::size_t>(j)];
  };
  // n prints have n - 1 gaps between them. With fewer than two prints the bar keeps the 0 its
  // caller put there.
  if (first.nCount > 1) at(0, i) = first.dSum / static_cast<double>(first.nCount - 1);
  // Counts the rises in a row, and an equal average ends the run. If 5 did not rise, the following
  // 6, 7, 7 give 1, 2, 0, and with m_nNumVar at 2 only the first 7 is marked.
  if (i > 0) Counters.nFirst = at(0, i - 1) >= at(0, i) ? 0 : Counters.nFirst + 1;
  if (Counters.nFirst >= m_nNumVar) {
    at(1, i) = 1.0;
  } else if (bClearMarks) {
    at(1, i) = 0;
  }
  if (!HasTwoSides() || lines.size() < 4) return;
  // The second side is stored negated, so its run compares absolute values: going from -5 to -7 is
  // a rise.
  if (second.nCount > 1) at(2, i) = -(second.dSum / static_cast<double>(second.nCount - 1));
  if (i > 0) Counters.nSecond = std::abs(at(2, i - 1)) >= std::abs(at(2, i)) ? 0 : Counters.nSecond + 1;
  if (Counters.nSecond >= m_nNumVar) {
    at(3, i) = 1.0;
  } else if (bClearMarks) {
    at(3, i) = 0;
  }
}

void TTimeAgressorCalc::CreateIndicatorValues() {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  for (std::vector<double>& line : Lines()) line.assign(static_cast<std::size_t>(nSize), 0);
  m_nWindowStart = 0;
  if (nSize > 0 && m_Boletada) {
    const std::int32_t k = MonthWindowSteps(*m_pdbData, nSize);
    // With 500 bars and k = 120 the window starts at bar 379 and holds 121 bars; the bars before
    // it stay 0.
    m_nWindowStart = nSize - 1 - k;
    std::size_t nPrint = 0;
    TCounters counters;
    std::int32_t nProgress = -1;
    for (std::int32_t i = m_nWindowStart; i < nSize; ++i) {
      // WriteBar needs the identifier of the bar after i as its bound. The last bar can only offer
      // its own, which bLast makes irrelevant.
      m_pdbData->GoToIndex(std::min(i + 1, nSize - 1));
      WriteBar(i, nPrint, m_pdbData->GetQuoteID(), i == nSize - 1, counters, false);
      const auto nNew = static_cast<std::int32_t>(
          std::lround(static_cast<double>(i - m_nWindowStart + 1) / static_cast<double>(std::max(k, 1)) * 100));
      if (nNew > nProgress && nNew < 100) {
        nProgress = nNew;
        NotificaProgress(nNew);
      }
    }
  }
  NotificaProgress(100);
}

// Walks back from bar i - 1 while the averages still fall. If the window starts at bar 10 and bars
// 10 to 13 hold 5, 3, 4, 6, the counter before bar 14 is 2, the same as counting forward.
TTimeAgressorCalc::TCounters TTimeAgressorCalc::CountersBefore(std::int32_t i, std::int32_t nWindowStart) const {
  TCounters counters;
  const TDoubleListArray& lines = Values();
  const auto at = [&](std::size_t nLine, std::int32_t j) { return lines[nLine][static_cast<std::size_t>(j)]; };
  // The run of rises that ends at bar i - 1; the bars before the window hold 0.
  for (std::int32_t j = i - 1; j > 0 && j >= nWindowStart && at(0, j - 1) < at(0, j); --j) ++counters.nFirst;
  if (HasTwoSides() && lines.size() >= 4) {
    for (std::int32_t j = i - 1; j > 0 && j >= nWindowStart && std::abs(at(2, j - 1)) < std::abs(at(2, j)); --j) {
      ++counters.nSecond;
    }
  }
  return counters;
}

// The bars from the one that changed are computed again as the full calculation computes them, marks included, so
// that the lines stay what a full calculation gives.
std::int32_t TTimeAgressorCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  if (nSize == 0 || !m_Boletada || m_Boletada->lstValues().empty()) return -1;
  const auto nOld = static_cast<std::int32_t>(Lines()[0].size());
  TDoubleListArray before = Lines();
  for (std::vector<double>& line : Lines()) line.resize(static_cast<std::size_t>(nSize), 0);
  // The bar that used to be last took every remaining print, so it is written again once a newer
  // bar exists: with 100 old bars and 101 now, a start of 100 becomes 99. Bars before the window
  // are never recomputed.
  const std::int32_t s = std::clamp(std::min(a_nStart, nOld - 1), m_nWindowStart, nSize - 1);
  // The window's first bar also takes every earlier print.
  const std::vector<BoletadaRec>& prints = m_Boletada->lstValues();
  std::size_t nPrint = 0;
  if (s > m_nWindowStart) {
    m_pdbData->GoToIndex(s);
    const TQuoteIdentifier qidBar = m_pdbData->GetQuoteID();
    // Stops behind the last print that starts at or before bar s, the same inclusive bound by
    // which WriteBar ended the previous bar.
    nPrint = prints.size();
    while (nPrint > 0 && qidBar < prints[nPrint - 1].qidFirst) --nPrint;
  }
  TCounters counters = CountersBefore(s, m_nWindowStart);
  for (std::int32_t i = s; i < nSize; ++i) {
    // WriteBar leaves an average alone when it finds fewer than two prints, so the old value has
    // to be cleared first.
    for (std::size_t n = 0; n < Lines().size(); ++n) Lines()[n][static_cast<std::size_t>(i)] = 0;
    m_pdbData->GoToIndex(std::min(i + 1, nSize - 1));
    WriteBar(i, nPrint, m_pdbData->GetQuoteID(), i == nSize - 1, counters, true);
  }
  TLineChanges changes(before);
  for (std::size_t n = 0; n < Lines().size(); ++n) {
    before[n].resize(static_cast<std::size_t>(nSize), 0);
    for (std::int32_t i = s; i < nSize; ++i) changes.Write(n, i, Lines()[n][static_cast<std::size_t>(i)]);
  }
  return changes.Result();
}

void TTimeAgressorCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                  std::int32_t a_nExtra) {
  // The detector tells the index of its first changed print: the update starts at the bar that holds it.
  if (m_Boletada && Sender == m_Boletada && a_nStart != 0 && a_atType != TDataChangeAction::caFull) {
    const std::int32_t nBar = BarOfPrint(*m_pdbData, *m_Boletada, a_nStart);
    if (nBar < 0) return;
    // A print in bar 0 is passed on with start 1, so a partial update from the detector never goes
    // on as start 0.
    a_nStart = std::max(nBar, 1);
  }
  TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
}

}  // namespace velmar
