#include "indicators/partner/sepkin_calc.h"

#include <algorithm>

#include "indicators/classic/hilo_calc_sgdb.h"
#include "indicators/classic/keltner_atr_calc_sgdb.h"
#include "indicators/partner/partner_support.h"
#include "platform/clock.h"

namespace velmar {

using enum IndicatorType;

namespace {

constexpr std::int32_t c_nSell = 1;
constexpr std::int32_t c_nBuy = 0;
constexpr std::int32_t c_nLong = 2;
constexpr std::int32_t c_nShort = 3;
constexpr std::int32_t c_nNone = 4;
constexpr std::int32_t c_nStopReached = 5;
constexpr std::int32_t c_nRefused = 6;
// The strictest risk filter looks four bars back, so at bar 5 it reads bars 1 to 4 and stays
// inside the series.
constexpr std::int32_t c_nFirstStateBar = 5;
constexpr std::array<std::int32_t, 4> c_arPeriods{17, 34, 72, 144};

// Codes 4 and 6 belong to neither side, so a state that has been refused passes the later filters
// unchanged.
bool IsSellSide(std::int32_t nState) { return nState == c_nSell || nState == c_nShort; }
bool IsBuySide(std::int32_t nState) { return nState == c_nBuy || nState == c_nLong; }

// The side of a stop or HiLo at the cursor; a failed read leaves the flag its calculator gives, 1.
bool SideFlag(TCalcIndicatorData* Calculator, const TCustomCalcSGDB* Sender) {
  bool bFlag = true;
  if (auto* atr = dynamic_cast<TATRCalcSGDB*>(Calculator)) {
    atr->GetIsAbove(Sender, bFlag);
  } else if (auto* hilo = dynamic_cast<THiLoActivatorCalcSGDB*>(Calculator)) {
    hilo->GetIsAbove(Sender, bFlag);
  }
  return bFlag;
}

}  // namespace

TSepkinCalc::TSepkinCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itSepkin, a_pdbData, std::move(lstParams), c_nLines, 90, false) {
  SetRobotIndicator(true);
}

// The switches keep what an earlier reading gave when a key is absent; every other key falls back to its default.
void TSepkinCalc::ReadParams() {
  m_rfRisk = TRiskFilter::rfNone;
  m_nIntervalType = 1;
  m_nIntradayPeriod = 0;
  m_bBarMode = false;
  m_bFromTime = false;
  // Without the key the date is the moment of this reading, so two loads can request the VWAP with
  // different dates.
  m_dtFromDateTime = Now();
  m_dDevs = 2.0;
  m_nKaType = 0;
  m_nSmoothPeriod = 20;
  m_nAvgPeriod = 21;
  m_nKaAvgCalcMode = 0;
  m_nPriorType = 0;
  m_nPriorInterval = 2;
  m_nHiLoPeriod = 21;
  m_nFastMACD = 26;
  m_nSlowMACD = 12;
  m_nTriggerMACD = 9;
  m_nPeriodIFR = 9;
  ReadParam(FindParam("rfRisk"), m_rfRisk);
  ReadParam(FindParam("bUseVWAP"), m_bUseVWAP);
  ReadParam(FindParam("IntervalType"), m_nIntervalType);
  ReadParam(FindParam("IntradayPeriod"), m_nIntradayPeriod);
  ReadParam(FindParam("BarMode"), m_bBarMode);
  ReadParam(FindParam("FromTime"), m_bFromTime);
  ReadParam(FindParam("FromDateTime"), m_dtFromDateTime);
  ReadParam(FindParam("bCloseATR"), m_bCloseATR);
  ReadParam(FindParam("sDevs"), m_dDevs);
  ReadParam(FindParam("kaType"), m_nKaType);
  ReadParam(FindParam("nSmoothPeriod"), m_nSmoothPeriod);
  ReadParam(FindParam("bUseAvg"), m_bUseAvg);
  ReadParam(FindParam("nAvgPeriod"), m_nAvgPeriod);
  ReadParam(FindParam("kaAvgCalcMode"), m_nKaAvgCalcMode);
  ReadParam(FindParam("bUsePriorCote"), m_bUsePriorCote);
  ReadParam(FindParam("ptPriorType"), m_nPriorType);
  ReadParam(FindParam("piPriorInterval"), m_nPriorInterval);
  ReadParam(FindParam("bUseHILO"), m_bUseHILO);
  ReadParam(FindParam("nHiLoPeriod"), m_nHiLoPeriod);
  ReadParam(FindParam("bUseMACD"), m_bUseMACD);
  ReadParam(FindParam("nFastMACD"), m_nFastMACD);
  ReadParam(FindParam("nSlowMACD"), m_nSlowMACD);
  ReadParam(FindParam("nTriggerMACD"), m_nTriggerMACD);
  ReadParam(FindParam("bUseIFR"), m_bUseIFR);
  ReadParam(FindParam("nPeriodIFR"), m_nPeriodIFR);
  ReadParam(FindParam("bUseTRTotal"), m_bUseTRTotal);
  ReadParam(FindParam("bUseTRBuySell"), m_bUseTRBuySell);
}

void TSepkinCalc::RequestCalculators() {
  for (TCalcIndicatorData** optional :
       {&m_VWAP, &m_UserAverage, &m_PriorCote, &m_HiLoP, &m_MACD, &m_IFR, &m_AccAgressQtd, &m_AccAgressFinanc}) {
    // The member is cleared before the release, so it does not keep pointing at a calculator that
    // was given back. A calculator whose switch is now off stays null.
    ReleaseSubCalculator(std::exchange(*optional, nullptr));
  }
  if (m_bUseVWAP) {
    m_VWAP = RequestSubCalculator(
        itVWAP, {IntegerParam("IntervalType", m_nIntervalType), IntegerParam("IntradayPeriod", m_nIntradayPeriod),
                 BooleanParam("BarMode", m_bBarMode), BooleanParam("FromTime", m_bFromTime),
                 DoubleParam("FromDateTime", m_dtFromDateTime)});
  }
  // Requested even when m_bCloseATR is off, because the pass clears every line and stops when this
  // pointer is null.
  ReleaseSubCalculator(std::exchange(m_StopATR, nullptr));
  m_StopATR = RequestSubCalculator(itATR, {DoubleParam("sDevs", m_dDevs), IntegerParam("kaType", m_nKaType),
                                           IntegerParam("nSmoothPeriod", m_nSmoothPeriod)});
  for (std::size_t k = 0; k < c_arPeriods.size(); ++k) {
    ReleaseSubCalculator(std::exchange(m_arAverages[k], nullptr));
    m_arAverages[k] =
        RequestSubCalculator(itAverage, {IntegerParam("nDays", c_arPeriods[k]), IntegerParam("kaType", 1)});
  }
  if (m_bUseAvg) {
    m_UserAverage = RequestSubCalculator(
        itAverage, {IntegerParam("nDays", m_nAvgPeriod), IntegerParam("kaType", m_nKaAvgCalcMode)});
  }
  if (m_bUsePriorCote) {
    m_PriorCote = RequestSubCalculator(itPriorCote, {IntegerParam("PriorCoteType", m_nPriorType),
                                                     IntegerParam("PriorCotePriorInterval", m_nPriorInterval),
                                                     BooleanParam("PriorCoteShowAllLines", false)});
  }
  if (m_bUseHILO) m_HiLoP = RequestSubCalculator(itHiLoActivator, {IntegerParam("nPeriod", m_nHiLoPeriod)});
  // One trigger setting feeds both the trigger and the difusor period.
  if (m_bUseMACD) {
    m_MACD = RequestSubCalculator(
        itMACDHistoAndLine,
        {IntegerParam("nFastPeriod", m_nFastMACD), IntegerParam("nSlowPeriod", m_nSlowMACD),
         IntegerParam("nTriggerPeriod", m_nTriggerMACD), IntegerParam("nDifusorPeriod", m_nTriggerMACD),
         IntegerParam("itType", Ord(itMACDHistoAndLine))});
  }
  if (m_bUseIFR) m_IFR = RequestSubCalculator(itRSI, {IntegerParam("Periodo", m_nPeriodIFR), IntegerParam("Tipo", 0)});
  if (m_bUseTRTotal)
    m_AccAgressQtd = RequestSubCalculator(itVolAccAgressSaldo, BalanceParams(TAgressAccVolType::accQtd));
  if (m_bUseTRBuySell) {
    m_AccAgressFinanc = RequestSubCalculator(itVolAccAgressSaldo, BalanceParams(TAgressAccVolType::accFinanc));
  }
}

void TSepkinCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The requests carry the fields that ReadParams sets, so this order must hold.
  ReadParams();
  RequestCalculators();
}

// A side needs all four averages strictly beyond the close; one equal to it counts for neither.
// With a close of 10, averages of 11, 12, 13 and 14 give a sell, but 10, 12, 13 and 14 count three
// and give none. The stop and the VWAP can only veto, and only when their switches are on.
std::int32_t TSepkinCalc::EntryState(double c0) {
  std::int32_t nAbove = 0;
  std::int32_t nBelow = 0;
  for (TCalcIndicatorData* average : m_arAverages) {
    double value = 0;
    SubValue(average, this, value);
    if (value > c0) ++nAbove;
    if (value < c0) ++nBelow;
  }
  double stop = 0;
  SubValue(m_StopATR, this, stop);
  double vwap = 0;
  SubValue(m_VWAP, this, vwap);
  // With the VWAP switch on, a VWAP of 0 or less blocks both sides. The score in ComputeBar merely
  // leaves its vote out in that case.
  const bool bSell = nAbove == 4 && (!m_bCloseATR || stop > c0) && (!m_bUseVWAP || (vwap > 0 && vwap > c0));
  const bool bBuy = nBelow == 4 && (!m_bCloseATR || stop < c0) && (!m_bUseVWAP || (vwap > 0 && vwap < c0));
  return bSell ? c_nSell : (bBuy ? c_nBuy : c_nNone);
}

std::int32_t TSepkinCalc::StateBack(std::int32_t i, std::int32_t k) const {
  const std::vector<double>& states = Values()[1];
  const std::int32_t j = i - k;
  // A bar before the series or past the line reads as none, which breaks a confirmation instead of
  // failing.
  return j >= 0 && j < std::ssize(states) ? static_cast<std::int32_t>(std::lround(states[j])) : c_nNone;
}

// Each filter needs its switch and its calculator; all but the HiLo are skipped where their calculator has no value.
std::int32_t TSepkinCalc::Filter(std::int32_t nState, double c0) {
  // The first refusal is final, since 6 is on neither side. With a close of 10, a user average of
  // 9 refuses a sell and one of 11 refuses a buy; an average of exactly 10 refuses neither.
  const auto refuse = [&](bool bSellRefused, bool bBuyRefused) {
    if ((IsSellSide(nState) && bSellRefused) || (IsBuySide(nState) && bBuyRefused)) nState = c_nRefused;
  };
  double value = 0;
  if (m_bUseAvg && m_UserAverage && m_UserAverage->GetValue(this, value)) refuse(value<c0, value> c0);
  if (m_bUsePriorCote && m_PriorCote && m_PriorCote->GetValue(this, value)) refuse(value<c0, value> c0);
  if (m_bUseHILO && m_HiLoP) {
    const bool bAbove = SideFlag(m_HiLoP, this);
    SubValue(m_HiLoP, this, value);
    refuse(bAbove && value < c0, !bAbove && value > c0);
  }
  double line = 0;
  double histogram = 0;
  // Only the histogram decides, and a histogram of 0 lets both sides pass.
  if (m_bUseMACD && m_MACD && m_MACD->GetDoubleValue(this, line, histogram)) refuse(histogram > 0, histogram < 0);
  if (m_bUseIFR && m_IFR && m_IFR->GetValue(this, value)) {
    refuse(!RsiPasses(true, value), !RsiPasses(false, value));
  }
  // A positive balance refuses sells and a negative one refuses buys; 0 refuses neither.
  if (m_bUseTRTotal && m_AccAgressQtd && m_AccAgressQtd->GetValue(this, value)) refuse(value > 0, value < 0);
  if (m_bUseTRBuySell && m_AccAgressFinanc && m_AccAgressFinanc->GetValue(this, value)) refuse(value > 0, value < 0);
  return nState;
}

TSepkinCalc::TBarValues TSepkinCalc::ComputeBar(std::int32_t i) {
  TBarValues values{};
  const double c0 = m_pdbData->GetValueByType(0);
  double stop = 0;
  SubValue(m_StopATR, this, stop);
  const bool bStopAbove = SideFlag(m_StopATR, this);
  // The score.
  std::int32_t nScore = 0;
  // Averages below the close vote +1 and those above it -1, so the score runs from -6 to 6 with
  // both optional votes. With a close of 10, averages of 8, 9, 9.5 and 11 give 2, and a stop and a
  // VWAP at 9 raise it to 4.
  for (TCalcIndicatorData* average : m_arAverages) {
    double value = 0;
    SubValue(average, this, value);
    nScore += value < c0 ? 1 : (value > c0 ? -1 : 0);
  }
  if (m_bCloseATR) nScore += stop < c0 ? 1 : (stop > c0 ? -1 : 0);
  if (m_bUseVWAP) {
    double vwap = 0;
    SubValue(m_VWAP, this, vwap);
    if (vwap > 0) nScore += c0 > vwap ? 1 : (c0 < vwap ? -1 : 0);
  }
  // Comes after the votes because it overrides them: when the close has passed to the other side
  // of the stop than the flag says, the score is 0. At equality the score stands, though the stop
  // signal below already fires.
  if (m_bCloseATR && ((bStopAbove && stop < c0) || (!bStopAbove && stop > c0))) nScore = 0;
  values[0] = nScore;
  // The stop signal.
  values[2] =
      i > 4 && m_bCloseATR && ((!bStopAbove && stop >= c0) || (bStopAbove && stop <= c0)) ? c_nStopReached : c_nNone;
  // The state.
  std::int32_t nState = c_nNone;
  if (i >= c_nFirstStateBar) {
    nState = EntryState(c0);
    const std::int32_t nPrior = StateBack(i, 1);
    // A confirmed side goes on while its entry repeats, with no new confirmation. After a refused
    // bar the prior state is 6, so the count begins again.
    if (nState == c_nSell && nPrior == c_nShort) nState = c_nShort;
    if (nState == c_nBuy && nPrior == c_nLong) nState = c_nLong;
    if (nState == c_nSell || nState == c_nBuy) {
      bool bConfirmed = true;
      // Looks back one bar more than the ordinal of the risk filter. With rfLow, entries of 0 at
      // bars 10, 11 and 12 leave 0 at bars 10 and 11 and give 2 at bar 12. The states read are
      // those left after filtering, so a refused bar interrupts the run.
      for (std::int32_t k = 1; k <= Ord(m_rfRisk) + 1; ++k) bConfirmed = bConfirmed && StateBack(i, k) == nState;
      if (bConfirmed) nState = nState == c_nSell ? c_nShort : c_nLong;
    }
    // With a risk filter set, a confirmed state is no longer exposed to the filters; with rfNone
    // they can refuse it on any bar.
    const bool bEnds =
        nState == c_nNone || ((nState == c_nLong || nState == c_nShort) && m_rfRisk != TRiskFilter::rfNone);
    if (!bEnds) nState = Filter(nState, c0);
  }
  values[1] = nState;
  SplitDateTime(m_pdbData->GetDate(), values[3], values[4], values[5]);
  values[6] = c0;
  return values;
}

std::vector<TCustomCalcSGDB*> TSepkinCalc::Sources() const {
  // Entries whose switch is off are null.
  std::vector<TCustomCalcSGDB*> sources{m_VWAP, m_StopATR, m_UserAverage,  m_PriorCote,      m_HiLoP,
                                        m_MACD, m_IFR,     m_AccAgressQtd, m_AccAgressFinanc};
  sources.insert(sources.end(), m_arAverages.begin(), m_arAverages.end());
  return sources;
}

void TSepkinCalc::CreateIndicatorValues() {
  NotificaProgress(100);
  CreateIndicatorValuesRT(0);
}

std::int32_t TSepkinCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  TDoubleListArray& lines = Lines();
  if (!m_pdbData || !m_StopATR || std::ranges::count(m_arAverages, nullptr) > 0) {
    for (auto& line : lines) line.clear();
    return -1;
  }
  const std::int32_t nSize = std::max(m_pdbData->GetSize(), 0);
  // Must be taken before the resize, which would hide that the number of bars changed.
  const bool bResized = std::ssize(lines[0]) != nSize;
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nSize), 0);
  const std::int32_t nStart = m_WarmUps.Start(a_nStart, m_pdbData, Sources());
  if (nStart >= nSize) return -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(nStart);
  // A changed length is reported from nStart even if the new values equal the zeros filled in;
  // otherwise the result stays -1 until a bar differs.
  std::int32_t nResult = nStart == 0 ? 0 : (bResized ? nStart : -1);
  for (std::int32_t i = nStart; i < nSize; ++i) {
    const TBarValues values = ComputeBar(i);
    bool bDiffers = nStart == 0;
    for (std::size_t k = 0; k < c_nLines && !bDiffers; ++k) bDiffers = Differs(lines[k][i], values[k]);
    if (bDiffers) {
      for (std::size_t k = 0; k < c_nLines; ++k) lines[k][i] = values[k];
      if (nResult < 0) nResult = i;
    }
    if (!m_pdbData->Next()) break;
  }
  return nResult;
}

}  // namespace velmar
