#include "indicators/flow/average_agressor_calc.h"

#include <algorithm>
#include <cmath>

#include "indicators/flow/aggressor_prints.h"
#include "indicators/flow/boletada_calc.h"

namespace velmar {
namespace {

using enum IndicatorType;

// Equal averages end a run, while a NaN on either side counts as a fall.
bool Falls(double dBefore, double dNow) { return std::isnan(dBefore) || std::isnan(dNow) || dBefore > dNow; }

}  // namespace

TAverageAgressorCalc::TAverageAgressorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                           std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, itAvgAgressTotal, a_pdbData, std::move(lstParams), nArrayValuesQtd, 2, false) {}

TAverageAgressorCalc::~TAverageAgressorCalc() { ReleaseAggressorPrints(*this, m_Boletada); }

void TAverageAgressorCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& param : Params()) {
    if (param.Name == "nMinBoletada") {
      m_nMinBoletada = static_cast<std::int32_t>(param.Value);
    } else if (param.Name == "nNumVar") {
      m_nNumVar = static_cast<std::int32_t>(param.Value);
    } else if (param.Name == "itType") {
      SetIndType(static_cast<IndicatorType>(static_cast<std::uint16_t>(param.Value)));
    } else if (param.Name == "avtVolType") {
      m_avtVolType = static_cast<TAgressVolType>(static_cast<std::uint8_t>(param.Value));
    } else if (param.Name == "absBuySell") {
      m_absBuySell = static_cast<TAgressBuySell>(static_cast<std::uint8_t>(param.Value));
    }
  }
  SetDoubleValued(IsBuySell() && m_absBuySell != TAgressBuySell::absBuyDiv);
  m_dtEnd = 0;
  // A repeated load keeps the detector already held, so there is one request for the one release
  // in the destructor.
  if (!m_Boletada && m_pdbData) {
    m_Boletada = RequestAggressorPrints(*this, *m_pdbData, "TAverageAgressorCalc", 1, m_qidStart);
  }
}

// nPrint is a cursor shared by successive calls: it stops at the first print beyond the bar, where
// the next bar goes on. This relies on prints ordered by their first trade. The last bar has no
// upper bound and takes all that remain.
void TAverageAgressorCalc::BarAverages(std::size_t& nPrint, const TQuoteIdentifier& qidNext, bool bLast, double& dBuy,
                                       double& dSell) {
  const std::vector<BoletadaRec>& prints = m_Boletada->lstValues();
  double dBuySum = 0;
  double dSellSum = 0;
  std::int64_t nBuy = 0;
  std::int64_t nSell = 0;
  for (; nPrint < prints.size(); ++nPrint) {
    const BoletadaRec& print = prints[nPrint];
    if (!bLast && !(print.qidFirst <= qidNext)) break;
    // The minimum itself is excluded: with 100, a print of 100 is skipped and one of 101 counts.
    if (print.nQtd <= m_nMinBoletada) continue;
    const double dSize = m_avtVolType == TAgressVolType::avtFinanc ? static_cast<double>(print.nQtd) * print.dPrice
                                                                   : static_cast<double>(print.nQtd);
    const bool bBuyPrint = print.Trade == TTradeType::ttBuyer;
    const bool bSellPrint = print.Trade == TTradeType::ttSeller;
    if (IsBuySell()) {
      if (bBuyPrint) {
        dBuySum += dSize;
        ++nBuy;
      } else if (bSellPrint) {
        dSellSum -= dSize;
        ++nSell;
      }
    } else if ((IndType() == itAvgAgressCompra && bBuyPrint) || (IndType() == itAvgAgressVenda && bSellPrint) ||
               (IndType() != itAvgAgressCompra && IndType() != itAvgAgressVenda && (bBuyPrint || bSellPrint))) {
      // The one-sided and total types use only this sum, so dBuy carries a positive sell average
      // for itAvgAgressVenda.
      dBuySum += dSize;
      ++nBuy;
    }
  }
  dBuy = nBuy > 0 ? dBuySum / static_cast<double>(nBuy) : 0;
  dSell = nSell > 0 ? dSellSum / static_cast<double>(nSell) : 0;
}

void TAverageAgressorCalc::WriteBar(std::int32_t i, std::size_t& nPrint, const TQuoteIdentifier& qidNext, bool bLast,
                                    TCounters& Counters, std::int32_t& nFirstChanged, bool bClearMarks) {
  TDoubleListArray& lines = Lines();
  const auto at = [&](std::size_t nLine, std::int32_t j) -> double& {
    return lines[nLine][static_cast<std::size_t>(j)];
  };
  double dBuy = 0;
  double dSell = 0;
  BarAverages(nPrint, qidNext, bLast, dBuy, dSell);
  if (at(0, i) != dBuy && (nFirstChanged < 0 || i < nFirstChanged)) nFirstChanged = i;
  at(0, i) = dBuy;
  // Bar i - 1 must already be final. Averages of 50, 40 and 30 give counts 0, 1 and 2, so with
  // m_nNumVar at 2 the third bar is marked.
  if (i > 0) Counters.nFall = Falls(at(0, i - 1), at(0, i)) ? Counters.nFall + 1 : 0;
  const auto mark = [&](std::size_t nLine, bool bSet) {
    // The full calculation starts from zeroed lines and can leave unset marks alone; an update
    // must clear those from an earlier pass.
    const double dMark = bSet ? 1.0 : bClearMarks ? 0.0 : at(nLine, i);
    if (at(nLine, i) != dMark && (nFirstChanged < 0 || i < nFirstChanged)) nFirstChanged = i;
    at(nLine, i) = dMark;
  };
  mark(1, Counters.nFall >= m_nNumVar);
  if (!IsBuySell() || lines.size() < 4) return;
  if (at(2, i) != dSell && (nFirstChanged < 0 || i < nFirstChanged)) nFirstChanged = i;
  at(2, i) = dSell;
  double& d0 = at(0, i);
  double& d2 = at(2, i);
  switch (m_absBuySell) {
    case TAgressBuySell::absBuyMinus:
      // Only the stronger side keeps a value: buy 300 against sell -500 leaves 0 and -200, buy 500
      // against sell -300 leaves 200 and 0.
      if (std::abs(d2) >= std::abs(d0)) {
        d2 = -(std::abs(d2) - std::abs(d0));
        d0 = 0;
      } else {
        d0 = std::abs(d0) - std::abs(d2);
        d2 = 0;
      }
      break;
    case TAgressBuySell::absBuyDiv:
      if (d2 != 0) {
        d0 = d0 / std::abs(d2);
        d2 = 0;
      }
      break;
    case TAgressBuySell::absBuySell:
      if (i > 0) {
        const double dBefore = at(2, i - 1);
        Counters.nSide =
            std::isnan(dBefore) || std::isnan(d2) || std::abs(dBefore) > std::abs(d2) ? Counters.nSide + 1 : 0;
      }
      break;
  }
  mark(3, Counters.nSide >= m_nNumVar);
}

void TAverageAgressorCalc::CreateIndicatorValues() {
  m_bFullCalc = true;
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  for (std::size_t n = 0; n < Lines().size(); ++n) Lines()[n].assign(static_cast<std::size_t>(nSize), 0);
  m_nWindowStart = 0;
  if (nSize > 0 && m_Boletada) {
    const std::int32_t k = MonthWindowSteps(*m_pdbData, nSize);
    // With 200 bars and k at 20 the window starts at bar 179; the bars before it keep the 0
    // assigned above.
    const std::int32_t nFirst = nSize - 1 - k;
    m_nWindowStart = nFirst;
    std::size_t nPrint = 0;
    TCounters counters;
    std::int32_t nChanged = -1;
    std::int32_t nProgress = -1;
    for (std::int32_t i = nFirst; i < nSize; ++i) {
      // The next bar's identifier bounds bar i. The last bar has no next one, so the index is held
      // in range and the bLast flag makes the bound irrelevant.
      m_pdbData->GoToIndex(std::min(i + 1, nSize - 1));
      const TQuoteIdentifier qidNext = m_pdbData->GetQuoteID();
      WriteBar(i, nPrint, qidNext, i == nSize - 1, counters, nChanged, false);
      // k is one less than the number of bars, so with k at 20 the last two come to 100 and 105.
      // Neither is sent here; the closing call reports 100 once, also when there was nothing to
      // calculate.
      const auto nNew = static_cast<std::int32_t>(
          std::lround(static_cast<double>(i - nFirst + 1) / static_cast<double>(std::max(k, 1)) * 100));
      if (nNew > nProgress && nNew < 100) {
        nProgress = nNew;
        NotificaProgress(nNew);
      }
    }
  }
  m_bFullCalc = false;
  NotificaProgress(100);
}

// The bars from the one that changed, and the bar that was last before, are computed again as the full calculation
// computes them, marks included, so that the lines stay what a full calculation gives.
std::int32_t TAverageAgressorCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  // A list that a cancelled trade emptied leaves the bars without prints: they are computed again all the same.
  if (nSize == 0 || !m_Boletada) return -1;
  const auto nOld = static_cast<std::int32_t>(Lines()[0].size());
  for (std::vector<double>& line : Lines()) line.resize(static_cast<std::size_t>(nSize), 0);
  // The former last bar had taken every remaining print, some of which may now belong to newer
  // bars. Growing from 50 to 52 bars with a start of 51 therefore begins at bar 49. The window
  // start moves only in a full calculation.
  const std::int32_t s = std::clamp(std::min(a_nStart, nOld - 1), m_nWindowStart, nSize - 1);
  m_pdbData->GoToIndex(s);
  const TQuoteIdentifier qidBar = m_pdbData->GetQuoteID();
  // The scan starts after the last print that began before bar s; the window's first bar takes every earlier one.
  const std::vector<BoletadaRec>& prints = m_Boletada->lstValues();
  std::size_t nPrint = prints.size();
  while (nPrint > 0 && !(prints[nPrint - 1].qidFirst < qidBar)) --nPrint;
  if (s == m_nWindowStart) nPrint = 0;
  // The runs are read back from the stored lines, so a fall streak begun before bar s goes on
  // counting.
  TCounters counters = CountersBefore(s);
  std::int32_t nChanged = -1;
  for (std::int32_t i = s; i < nSize; ++i) {
    m_pdbData->GoToIndex(std::min(i + 1, nSize - 1));
    const TQuoteIdentifier qidNext = m_pdbData->GetQuoteID();
    WriteBar(i, nPrint, qidNext, i == nSize - 1, counters, nChanged, true);
  }
  return nChanged;
}

TAverageAgressorCalc::TCounters TAverageAgressorCalc::CountersBefore(std::int32_t i) const {
  TCounters counters;
  const TDoubleListArray& lines = Values();
  const auto at = [&](std::size_t nLine, std::int32_t j) { return lines[nLine][static_cast<std::size_t>(j)]; };
  // The run of falls that ends at bar i - 1; the bars before the window hold 0.
  for (std::int32_t j = i - 1; j > 0 && j >= m_nWindowStart && Falls(at(0, j - 1), at(0, j)); --j) ++counters.nFall;
  if (IsBuySell() && m_absBuySell == TAgressBuySell::absBuySell && lines.size() >= 4) {
    for (std::int32_t j = i - 1; j > 0 && j >= m_nWindowStart && Falls(std::abs(at(2, j - 1)), std::abs(at(2, j)));
         --j) {
      ++counters.nSide;
    }
  }
  return counters;
}

void TAverageAgressorCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                     std::int32_t) {
  std::int32_t nFirst = 0;
  // A start of 0, empty lines or a full change rebuild everything, and listeners then hear of new
  // values from bar 0.
  if (a_nStart != 0 && !Lines()[0].empty() && a_atType != TDataChangeAction::caFull) {
    // The detector tells the index of its first changed print: the update starts at the bar that holds it.
    std::int32_t nStart = a_nStart;
    // The detector's index counts prints, not bars, and has to be translated. When no bar is
    // found, nothing is computed and no listener is told.
    if (m_Boletada && Sender == m_Boletada) nStart = BarOfPrint(*m_pdbData, *m_Boletada, a_nStart);
    nFirst = nStart < 0 ? -1 : CreateIndicatorValuesRT(nStart);
  } else {
    CreateIndicatorValues();
  }
  if (nFirst >= 0) NotifyNewValues(nFirst, nFirst, a_nStart, a_atType);
}

bool TAverageAgressorCalc::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  return GetValue(Sender, a_sValue);
}

}  // namespace velmar
