/*
 * Turns a price series into eleven parallel lines, bar by bar: prices and date parts are stored
 * first, then the direction, run measure, state code and level worked out from them.
 * CreateIndicatorValuesRT drives the pass and leaves what differs between setups to virtual
 * methods. A threshold setup reads the state stored for the bar before, so bars are worked through
 * in ascending order. GetPosition also sets the level, which GetCurrentValue hands over straight
 * afterwards.
 */
#include "indicators/partner/qzv_calc.h"

#include "indicators/framework/serie_cursor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "indicators/classic/classic_bars.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/number_text.h"

namespace velmar {

TQzvCalc::TQzvCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), qzv::LineCount, 0, false) {
  SetRobotIndicator(true);
}

void TQzvCalc::CreateIndicatorValues() {
  CreateIndicatorValuesRT(0);
  NotificaProgress(100);
}

// Returns the first bar from which the lines changed, or -1 when nothing did or nothing could be
// computed. The lines are first cut or zero-filled to the series size; a change of size reports
// nStart even if no stored value differs.
std::int32_t TQzvCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  if (!m_pdbData) return -1;
  const std::int32_t nOld = static_cast<std::int32_t>(lines[qzv::Level].size());
  const std::int32_t nSize = m_pdbData->GetSize();
  for (auto& line : lines) line.resize(static_cast<std::size_t>(std::max(nSize, 0)), 0);
  if (lines[qzv::Level].empty() || nStart < 0 || nStart >= nSize) return -1;
  TSerieCursorKeeper keep(*m_pdbData);
  std::int32_t nResult = nSize != nOld ? nStart : -1;
  m_pdbData->GoToIndex(nStart);
  for (std::int32_t i = nStart; i < nSize; ++i) {
    if (i > nStart) m_pdbData->Next();
    const double dClose = m_pdbData->GetValueByType(bar::Close);
    const double dOpen = m_pdbData->GetValueByType(bar::Open);
    const double dLow = m_pdbData->GetValueByType(bar::Low);
    const double dHigh = m_pdbData->GetValueByType(bar::High);
    double dDay = 0;
    double dTime = 0;
    double dMs = 0;
    SplitDateTime(m_pdbData->GetDate(), dDay, dTime, dMs);
    const auto k = static_cast<std::size_t>(i);
    // A bar whose prices and date parts already match the lines is skipped: its direction,
    // measure, state and level stay as stored, and it does not count as changed.
    if (dClose == lines[qzv::Close][k] && dDay == lines[qzv::Day][k] && dTime == lines[qzv::Time][k] &&
        dMs == lines[qzv::Milliseconds][k] && dOpen == lines[qzv::Open][k] && dLow == lines[qzv::Low][k] &&
        dHigh == lines[qzv::High][k]) {
      continue;
    }
    lines[qzv::Open][k] = dOpen;
    lines[qzv::Low][k] = dLow;
    lines[qzv::High][k] = dHigh;
    lines[qzv::Close][k] = dClose;
    lines[qzv::Day][k] = dDay;
    lines[qzv::Time][k] = dTime;
    lines[qzv::Milliseconds][k] = dMs;
    // The order matters from here on: the direction reads the stored open and close, the run
    // measure reads stored prices and days, the state reads the stored measure, and the level is
    // valid only after GetPosition has run for this bar.
    lines[qzv::Direction][k] = GetCandleDirection(i);
    lines[qzv::SumSequence][k] = GetSumSequence(i);
    lines[qzv::State][k] = GetPosition(i);
    lines[qzv::Level][k] = GetCurrentValue();
    if (nResult < 0) nResult = i;
  }
  return nResult;
}

std::int32_t TQzvCalc::GetPosition(std::int32_t) { return 0; }

std::int32_t TQzvCalc::GetCandleDirection(std::int32_t i) const {
  if (i < 1 || i >= std::ssize(Values()[qzv::Close])) return 0;
  const double dOpen = At(qzv::Open, i);
  const double dClose = At(qzv::Close, i);
  if (dClose > dOpen) return 2;
  if (dClose < dOpen) return 1;
  return 0;
}

double TQzvCalc::GetSumSequence(std::int32_t i) { return SumSequenceOf(i, 0); }

// The run reaches back to and includes the last candle of the other colour on the same day; bar 0 is never examined.
double TQzvCalc::SumSequenceOf(std::int32_t i, double dLimit) const {
  if (i < 1 || i >= std::ssize(Values()[qzv::Close])) return 0;
  const std::int32_t d = GetCandleDirection(i);
  const double dDay = At(qzv::Day, i);
  double dLow = At(qzv::Low, i);
  double dHigh = At(qzv::High, i);
  // The extremes are widened before the colour test, so the candle that ends the run still counts.
  // A rising bar with low 100 and high 150, after a falling one of the same day with low 90 and
  // high 160, measures 160 - 90 = 70. A change of day stops the walk before that candle's prices
  // are taken.
  for (std::int32_t j = i; j >= 1; --j) {
    if (At(qzv::Day, j) != dDay) break;
    const double dLowJ = At(qzv::Low, j);
    const double dHighJ = At(qzv::High, j);
    dHigh = std::max(dHigh, dHighJ);
    dLow = std::min(dLow, dLowJ);
    if (GetCandleDirection(j) != d) break;
    // Tested after the colour, so a large candle of the other colour ends the run without zeroing
    // it. Bar i itself is tested too.
    if (dLimit > 0 && std::abs(dHighJ - dLowJ) >= dLimit) return 0;
  }
  // A bar with equal open and close also takes the negative branch, as only direction 2 yields a
  // positive measure.
  return d == 2 ? dHigh - dLow : dLow - dHigh;
}

// Threshold setups.

TQzvThresholdCalc::TQzvThresholdCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                     ParamArray lstParams, std::string_view a_strClass, double a_dEntry, double a_dHold,
                                     TCodes a_Codes, bool a_bSwitchesSide)
    : TQzvCalc(nID, a_itType, a_pdbData, std::move(lstParams)),
      m_strClass(a_strClass),
      m_dEntry(a_dEntry),
      m_dHold(a_dHold),
      m_Codes(a_Codes),
      m_bSwitchesSide(a_bSwitchesSide) {}

// A small state machine over the prior bar's stored code: an entered or held setup is held,
// switched or dropped, and from any other code a run of the entry threshold enters. Bar 0 has no
// prior code and stays 0.
std::int32_t TQzvThresholdCalc::GetPosition(std::int32_t i) {
  const double s = At(qzv::SumSequence, i);
  // Held states keep this level, the close less the run measure, while entering and waiting states
  // replace it through SetLevel. With a measure of 0 it is simply the close.
  m_CurrentValue = At(qzv::Close, i) - s;
  std::int32_t nCode = 0;
  if (i > 0) {
    const auto p = static_cast<std::int32_t>(std::lround(At(qzv::State, i - 1)));
    const double T = m_dEntry;
    const double H = m_dHold;
    if (p == m_Codes.nEnterBuy || p == m_Codes.nHoldBuy) {
      // Tested before the hold. With thresholds 800 and 600, an entered buy whose measure is -650
      // is held, at -500 it drops to the waiting state, and at 850 it becomes a sell entry if
      // switching is on.
      if (m_bSwitchesSide && s >= T) {
        nCode = SetEnterSellState(i, m_Codes.nEnterSell, T);
      } else if (s <= -H) {
        nCode = m_Codes.nHoldBuy;
      } else {
        nCode = SetNoneState(i);
      }
    } else if (p == m_Codes.nEnterSell || p == m_Codes.nHoldSell) {
      if (m_bSwitchesSide && s <= -T) {
        nCode = SetEnterBuyState(i, m_Codes.nEnterBuy, T);
      } else if (s >= H) {
        nCode = m_Codes.nHoldSell;
      } else {
        nCode = SetNoneState(i);
      }
    } else if (s <= -T) {
      nCode = SetEnterBuyState(i, m_Codes.nEnterBuy, T);
    } else if (s >= T) {
      nCode = SetEnterSellState(i, m_Codes.nEnterSell, T);
    } else {
      nCode = SetNoneState(i);
    }
  }
  m_LastPosition = static_cast<std::uint8_t>(nCode);
  return nCode;
}

void TQzvThresholdCalc::SetLevel(std::string_view strSetter, bool bHigh, double dPrice, double dSum, double dLevel) {
  if (!FirstCalc() && dLevel != m_CurrentValue) {
    AppendLogCalc("{}.{} : AssetID={} {}={} SumSequence={} CurrentValue={}", m_strClass, strSetter,
                  CustomAssetID().ToString(), bHigh ? "MaxPrice" : "MinPrice", FloatToStr(dPrice), FloatToStr(dSum),
                  FloatToStr(dLevel));
  }
  m_CurrentValue = dLevel;
}

// The level is the highest high of the run less the threshold.
std::int32_t TQzvThresholdCalc::SetEnterBuyState(std::int32_t i, std::int32_t nCode, double dThreshold) {
  const double s = At(qzv::SumSequence, i);
  const double dLow = At(qzv::Low, i);
  // With a low of 5000, a measure of -900 and a threshold of 800 the level is 5000 - (-900 + 800)
  // = 5100, that is the run's high of 5900 less 800. This equals the run's high less the threshold
  // only while this bar holds the run's low.
  SetLevel("SetEnterBuyState", false, dLow, s, dLow - (s + dThreshold));
  return nCode;
}

// The level is the lowest low of the run plus the threshold.
std::int32_t TQzvThresholdCalc::SetEnterSellState(std::int32_t i, std::int32_t nCode, double dThreshold) {
  const double s = At(qzv::SumSequence, i);
  const double dHigh = At(qzv::High, i);
  SetLevel("SetEnterSellState", true, dHigh, s, dHigh - s + dThreshold);
  return nCode;
}

// A rising run shows the sell trigger, a falling one the buy trigger.
std::int32_t TQzvThresholdCalc::SetNoneState(std::int32_t i) {
  const double s = At(qzv::SumSequence, i);
  const double T = m_dEntry;
  // A measure of exactly 0 matches neither branch: the code is 0 and the level stays the close
  // that GetPosition put there.
  if (s > 0) {
    const double dHigh = At(qzv::High, i);
    SetLevel("SetNoneState", true, dHigh, s, T - s + dHigh);
    return 15;
  }
  if (s < 0) {
    const double dLow = At(qzv::Low, i);
    SetLevel("SetNoneState", false, dLow, s, dLow - (T + s));
    return 13;
  }
  return 0;
}

// The codes are enter buy, enter sell, hold buy, hold sell. Of the three threshold setups only
// this one may go from one side straight to the other.
TQzv0800Calc::TQzv0800Calc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TQzvThresholdCalc(nID, IndicatorType::itQzv0800, a_pdbData, std::move(lstParams), "TQzv0800Calc", 800, 600,
                        {1, 4, 7, 10}, true) {}

TQzv1200Calc::TQzv1200Calc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TQzvThresholdCalc(nID, IndicatorType::itQzv1200, a_pdbData, std::move(lstParams), "TQzv1200Calc", 1300, 1000,
                        {2, 5, 8, 11}, false) {}

// The limit equals the entry threshold, so a single candle can never enter this setup; the run has
// to be built from smaller ones.
double TQzv1200Calc::GetSumSequence(std::int32_t i) { return SumSequenceOf(i, 1300); }

TQzv1800Calc::TQzv1800Calc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TQzvThresholdCalc(nID, IndicatorType::itQzv1800, a_pdbData, std::move(lstParams), "TQzv1800Calc", 1800, 1600,
                        {3, 6, 9, 12}, false) {}

double TQzv1800Calc::GetSumSequence(std::int32_t i) { return SumSequenceOf(i, 0); }

// Alaska Square.

TQzvAlaskaSquareCalc::TQzvAlaskaSquareCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TQzvCalc(nID, IndicatorType::itQzvAlaskaSquare, a_pdbData, std::move(lstParams)) {}

// With a prior close of 5000 the level is 4800: a low of 4790 gives 16, a low of 4850 gives 20.
// The level is set even when the code stays 0. Bar 1 never arms, because the direction of bar 0 is
// 0.
std::int32_t TQzvAlaskaSquareCalc::GetPosition(std::int32_t i) {
  m_CurrentValue = 0;
  std::int32_t nCode = 0;
  if (i > 0) {
    const double dPriorClose = At(qzv::Close, i - 1);
    m_CurrentValue = dPriorClose - 200;
    if (GetCandleDirection(i - 1) == 2 && At(qzv::Day, i - 1) == At(qzv::Day, i)) {
      nCode = dPriorClose - At(qzv::Low, i) >= 200 ? 16 : 20;
    }
  }
  m_LastPosition = static_cast<std::uint8_t>(nCode);
  return nCode;
}

}  // namespace velmar
