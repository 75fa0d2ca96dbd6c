/*
 * Computes the signal lines of three robots from the values of other calculators at each bar. The
 * shared CreateIndicatorValuesRT moves the series cursor to a bar, has the robot's ComputeBar fill
 * a zeroed row, and copies that row into the lines when it differs. Sub-calculators are read at
 * the series cursor, so a ComputeBar that moves it must put it back before reading on. LoadParams
 * must have run first, since it requests the sub-calculators without which the lines stay empty.
 */
#include "indicators/partner/robot_signal_calc.h"

#include "indicators/framework/serie_cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "indicators/classic/classic_bars.h"
#include "indicators/partner/partner_support.h"
#include "indicators/partner/qzv_calc.h"
#include "platform/date_time.h"

namespace velmar {
namespace {

// After the setups, which listen first.
constexpr std::int32_t c_nRobotPriority = 90;
// How close the close must come to a trigger level for the Qzv robot's approach code.
constexpr double c_dApproach = 200;

// The value is narrowed to one byte and not checked against the enumerators, so code that switches
// on the result needs a default branch.
template <class TEnum>
TEnum EnumOf(const ParamRec& p) {
  return static_cast<TEnum>(static_cast<std::uint8_t>(p.Value));
}

}  // namespace

TRobotSignalCalc::TRobotSignalCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                   ParamArray lstParams, std::int32_t nLines)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), nLines, c_nRobotPriority, false) {
  SetRobotIndicator(true);
}

// The row must have at least nFirst + 3 entries, as there is no bounds check.
void TRobotSignalCalc::WriteDate(std::vector<double>& arValues, std::size_t nFirst) {
  SplitDateTime(m_pdbData->GetDate(), arValues[nFirst], arValues[nFirst + 1], arValues[nFirst + 2]);
}

// Returns the first bar that changed, or -1 for no change or nothing to compute. A start at bar 0
// rewrites every bar without comparing and returns 0.
std::int32_t TRobotSignalCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  if (!m_pdbData || lines.empty()) return -1;
  if (!HasSubCalculators()) {
    for (auto& line : lines) line.clear();
    return -1;
  }
  const std::int32_t nOld = static_cast<std::int32_t>(lines[0].size());
  const std::int32_t nSize = m_pdbData->GetSize();
  for (auto& line : lines) line.resize(static_cast<std::size_t>(std::max(nSize, 0)), 0);
  if (lines[0].empty() || nStart < 0 || nStart >= nSize) return -1;
  const bool bAll = nStart == 0;
  std::int32_t nResult = bAll ? 0 : (nSize != nOld ? nStart : -1);
  // A robot may ask to begin earlier than nStart but not later. The clamp also turns the -1 that
  // an empty old series can yield into 0.
  const std::int32_t nFirst = bAll ? 0 : std::clamp(FirstBar(nStart, nOld), 0, nStart);
  TSerieCursorKeeper keep(*m_pdbData);
  std::vector<double> values(lines.size(), 0);
  for (std::int32_t i = nFirst; i < nSize; ++i) {
    m_pdbData->GoToIndex(i);
    // ComputeBar writes only the entries that apply, so without this reset a bar would inherit
    // signals from the one before it.
    std::ranges::fill(values, 0);
    ComputeBar(i, values);
    const auto k = static_cast<std::size_t>(i);
    bool bDiffers = bAll;
    // Written as a negated equality so that a NaN, which equals nothing, counts as a difference.
    for (std::size_t n = 0; n < lines.size() && !bDiffers; ++n) bDiffers = !(lines[n][k] == values[n]);
    if (!bDiffers) continue;
    for (std::size_t n = 0; n < lines.size(); ++n) lines[n][k] = values[n];
    // Bars before nStart can differ too when FirstBar reached back, so the result may move below
    // nStart.
    if (nResult < 0 || i < nResult) nResult = i;
  }
  return nResult;
}

// Qzv robot.

TQzvRobotCalc::TQzvRobotCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TRobotSignalCalc(nID, IndicatorType::itQzvRobot, a_pdbData, std::move(lstParams), 9) {}

// A switch missing from the parameters keeps its current value here, while the other two robots go
// back to their defaults first. The names are lookup keys and must match the supplied parameters
// letter for letter.
void TQzvRobotCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("cbUse0800")) m_bUse0800 = p->AsBoolean();
  if (const ParamRec* p = FindParam("cbUse1300")) m_bUse1300 = p->AsBoolean();
  if (const ParamRec* p = FindParam("cbUse1800")) m_bUse1800 = p->AsBoolean();
  if (const ParamRec* p = FindParam("cbUseAslakaSquare")) m_bUseAlaskaSquare = p->AsBoolean();
  // The setups are kept across reloads.
  if (!m_qzv0800) m_qzv0800 = RequestSubCalculator(IndicatorType::itQzv0800, {});
  // All four setups are requested whatever the switches say, because HasSubCalculators wants each
  // of them. Only a missing one is requested, so a request that gave null is tried again at the
  // next load.
  if (!m_qzv1200) m_qzv1200 = RequestSubCalculator(IndicatorType::itQzv1200, {});
  if (!m_qzv1800) m_qzv1800 = RequestSubCalculator(IndicatorType::itQzv1800, {});
  if (!m_qzvAlaskaSquare) m_qzvAlaskaSquare = RequestSubCalculator(IndicatorType::itQzvAlaskaSquare, {});
}

void TQzvRobotCalc::CreateIndicatorValues() {
  CreateIndicatorValuesRT(0);
  NotificaProgress(100);
}

// The row holds the net count of entered setups, the approach code, the level of the waiting
// setup, the Alaska Square code and its level, three date values and the close.
void TQzvRobotCalc::ComputeBar(std::int32_t, std::vector<double>& arValues) {
  struct TSetup {
    TCalcIndicatorData* Calc;
    bool bUse;
    std::int32_t nBuy;  // entered codes
    std::int32_t nSell;
    std::int32_t nBelow;  // approach codes: the close under the buy trigger, over the sell trigger
    std::int32_t nAbove;
  };
  const TSetup setups[] = {
      {m_qzv0800, m_bUse0800, 1, 4, 2, 1}, {m_qzv1200, m_bUse1300, 2, 5, 4, 3}, {m_qzv1800, m_bUse1800, 3, 6, 6, 5}};
  const double dClose = m_pdbData->GetValueByType(bar::Close);
  const auto read = [](TCalcIndicatorData& calc, double& dLevel) {
    double dState = 0;
    // An unavailable value reads as state 0, which matches none of the codes tested below.
    if (!calc.GetDoubleValue(nullptr, dLevel, dState)) dState = 0;
    return static_cast<std::int32_t>(std::lround(dState));
  };
  double dSum = 0;
  bool bDecided = false;
  for (const TSetup& s : setups) {
    if (!s.Calc || !s.bUse) continue;
    double dLevel = 0;
    const std::int32_t nState = read(*s.Calc, dLevel);
    // Only freshly entered codes count, not held ones. Two setups entering a buy give 2; a buy and
    // a sell cancel to 0.
    if (nState == s.nBuy) dSum += 1;
    if (nState == s.nSell) dSum -= 1;
    // The first enabled setup in table order that waits with code 13 or 15 supplies both level and
    // approach code. Later ones cannot replace them, even if the first is still far from its
    // trigger.
    if (bDecided || (nState != 13 && nState != 15)) continue;
    bDecided = true;
    arValues[2] = dLevel;
    // For a buy level of 4700, a close of 4850 is 150 away and sets the code; a close of 4950
    // leaves it 0 though the level is still shown. A close already below the level qualifies as
    // well.
    if (nState == 13 && dClose - dLevel < c_dApproach) arValues[1] = s.nBelow;
    if (nState == 15 && dLevel - dClose < c_dApproach) arValues[1] = s.nAbove;
  }
  arValues[0] = dSum;
  if (m_qzvAlaskaSquare && m_bUseAlaskaSquare) {
    double dLevel = 0;
    // Only the armed state is passed on; once the bar has reached the level the state is 16 and
    // both entries stay 0.
    if (read(*m_qzvAlaskaSquare, dLevel) == 20) {
      arValues[3] = 7;
      arValues[4] = dLevel;
    }
  }
  WriteDate(arValues, 5);
  arValues[8] = dClose;
}

// Ulvane robot.

TUlvaneRobotCalc::TUlvaneRobotCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TRobotSignalCalc(nID, IndicatorType::itUlvaneRobot, a_pdbData, std::move(lstParams), 8) {}

// Every setting returns to its default before the lookup, so a parameter dropped since the last
// load does not linger. The settings must be final before the requests below, which pass them to
// the sub-calculators.
void TUlvaneRobotCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_urcmCloseMode = TUlvaneRobotCloseMode::urcmAverage;
  m_dKeltnerDeviation = 2.2;
  m_nKeltnerPeriod = 20;
  m_katKeltnerMode = RuvAverageType::kaExponential;
  m_nAveragePeriod = 20;
  m_katAverageMode = RuvAverageType::kaExponential;
  if (const ParamRec* p = FindParam("urcmCloseMode")) m_urcmCloseMode = EnumOf<TUlvaneRobotCloseMode>(*p);
  if (const ParamRec* p = FindParam("dUlvaneKeltnerDeviation")) m_dKeltnerDeviation = p->AsDouble();
  if (const ParamRec* p = FindParam("nUlvaneKeltnerPeriod")) m_nKeltnerPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nUlvaneKeltnerMode")) m_katKeltnerMode = EnumOf<RuvAverageType>(*p);
  if (const ParamRec* p = FindParam("nUlvaneAveragePeriod")) m_nAveragePeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nUlvaneAverageMode")) m_katAverageMode = EnumOf<RuvAverageType>(*p);
  // A reload gives back what the earlier load requested.
  ReleaseSubCalculator(m_ExpMean);
  ReleaseSubCalculator(m_KeltnerCh);
  m_ExpMean = RequestSubCalculator(
      IndicatorType::itAverage, {IntegerParam("nDays", m_nAveragePeriod), IntegerParam("kaType", Ord(m_katAverageMode)),
                                 IntegerParam("vType", 0)});
  m_KeltnerCh = RequestSubCalculator(
      IndicatorType::itKeltner, {IntegerParam("nDays", m_nKeltnerPeriod), IntegerParam("kaType", Ord(m_katKeltnerMode)),
                                 DoubleParam("sKeltnerMult", m_dKeltnerDeviation)});
}

void TUlvaneRobotCalc::CreateIndicatorValues() {
  NotificaProgress(100);
  CreateIndicatorValuesRT(0);
}

// Entry 0 is the side, entry 1 how the band was met, entry 2 the exit code of the chosen close
// mode and entry 3 the side of the average. Date and close follow.
void TUlvaneRobotCalc::ComputeBar(std::int32_t i, std::vector<double>& arValues) {
  const double dClose = m_pdbData->GetValueByType(bar::Close);
  const double dHigh = m_pdbData->GetValueByType(bar::High);
  const double dLow = m_pdbData->GetValueByType(bar::Low);
  double dAverage = 0;
  if (m_ExpMean) m_ExpMean->GetValue(nullptr, dAverage);
  double dUpper = 0;
  double dLower = 0;
  const bool bBands = m_KeltnerCh && m_KeltnerCh->GetDoubleValue(nullptr, dUpper, dLower);
  // Bars before the channel period are left at 0: with a period of 20, bar 20 is the first to get
  // a code.
  if (i >= m_nKeltnerPeriod && bBands) {
    if (i > 0) {
      // The upper band is tested first, so a bar that spans both bands gives -1.
      if (dClose >= dUpper || dHigh >= dUpper) {
        arValues[0] = -1;
      } else if (dClose <= dLower || dLow <= dLower) {
        arValues[0] = 1;
      }
    }
    // Closes are tested before highs and lows. With bands at 90 and 110, a close of 111 gives 3,
    // while a high of 111 with a close of 105 gives 4.
    if (dClose >= dUpper) {
      arValues[1] = 3;
    } else if (dClose <= dLower) {
      arValues[1] = 1;
    } else if (dHigh >= dUpper) {
      arValues[1] = 4;
    } else if (dLow <= dLower) {
      arValues[1] = 2;
    }
  }
  if (i >= m_nKeltnerPeriod) {
    switch (m_urcmCloseMode) {
      // A close equal to the average counts as below it and gives 5. In Keltner mode the close
      // itself must reach a band, otherwise the entry stays 0.
      case TUlvaneRobotCloseMode::urcmAverage: arValues[2] = dClose <= dAverage ? 5 : 6; break;
      case TUlvaneRobotCloseMode::urcmKeltner:
        if (bBands && dClose >= dUpper) {
          arValues[2] = 6;
        } else if (bBands && dClose <= dLower) {
          arValues[2] = 5;
        }
        break;
      default: break;
    }
  }
  // Written in either close mode, and it waits for the average's own period rather than the
  // channel's.
  if (i >= m_nAveragePeriod) arValues[3] = dClose <= dAverage ? 7 : 8;
  WriteDate(arValues, 4);
  arValues[7] = dClose;
}

// Morvane robot.

TMorvaneRobotCalc::TMorvaneRobotCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TRobotSignalCalc(nID, IndicatorType::itMorvaneRobot, a_pdbData, std::move(lstParams), 9) {}

void TMorvaneRobotCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_dDeviation = 0.7;
  m_nPeriod = 21;
  m_kaType = RuvAverageType::kaExponential;
  m_nEntryCandle = 1;
  m_nTargetCandle = 2;
  m_nRobotID = -1;
  if (const ParamRec* p = FindParam("dKeltnerDeviation")) m_dDeviation = p->AsDouble();
  if (const ParamRec* p = FindParam("nKeltnerInterval")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaKeltnerType")) m_kaType = EnumOf<RuvAverageType>(*p);
  if (const ParamRec* p = FindParam("nEntryCandle")) m_nEntryCandle = p->AsInteger();
  if (const ParamRec* p = FindParam("nTargetCandle")) m_nTargetCandle = p->AsInteger();
  if (const ParamRec* p = FindParam("RobotID")) m_nRobotID = p->AsInteger();
  // The channel was requested with the earlier settings, so it is given back and requested anew
  // with the current ones.
  ReleaseSubCalculator(m_KeltnerCh);
  m_KeltnerCh = RequestSubCalculator(IndicatorType::itKeltner,
                                     {IntegerParam("nDays", m_nPeriod), IntegerParam("kaType", Ord(m_kaType)),
                                      DoubleParam("sKeltnerMult", m_dDeviation)});
}

void TMorvaneRobotCalc::CreateIndicatorValues() {
  NotificaProgress(100);
  CreateIndicatorValuesRT(0);
}

// If 10 bars grow to 11 with nStart 10, this gives 9: bar 9 is no longer last, so its row is
// computed again without entry and target levels.
std::int32_t TMorvaneRobotCalc::FirstBar(std::int32_t nStart, std::int32_t nOld) const {
  return std::min(nStart, nOld - 1);
}

std::int32_t TMorvaneRobotCalc::BreakoutSide(bool& bBands) {
  const double dClose = m_pdbData->GetValueByType(bar::Close);
  double dUpper = 0;
  double dLower = 0;
  bBands = m_KeltnerCh && m_KeltnerCh->GetDoubleValue(nullptr, dUpper, dLower);
  if (!bBands) return 0;
  // The comparisons are strict, so a close exactly on a band is not a breakout.
  if (dClose > dUpper) return 1;
  if (dClose < dLower) return 2;
  return 0;
}

// Starting from the infinities lets the first bar read replace both values. If no bar is read, as
// with a count of 0, they stay infinite.
void TMorvaneRobotCalc::Extremes(std::int32_t nBack, std::int32_t nCount, double& dLowest, double& dHighest) {
  dLowest = std::numeric_limits<double>::infinity();
  dHighest = -std::numeric_limits<double>::infinity();
  const std::int32_t nHere = m_pdbData->GetActualIndex();
  for (std::int32_t k = 0; k < nCount; ++k) {
    // At bar 10 with nBack 1 and nCount 2 this reads bars 9 and 8; an index the series refuses
    // ends the walk early.
    if (!m_pdbData->GoToIndex(nHere - nBack - k)) break;
    dLowest = std::min(dLowest, m_pdbData->GetValueByType(bar::Low));
    dHighest = std::max(dHighest, m_pdbData->GetValueByType(bar::High));
  }
  // Callers read the close and date after this, so the cursor must be back on their bar.
  m_pdbData->GoToIndex(nHere);
}

void TMorvaneRobotCalc::ComputeBar(std::int32_t i, std::vector<double>& arValues) {
  bool bBands = false;
  const std::int32_t nSide = BreakoutSide(bBands);
  std::int32_t nPrior = 0;
  if (i > 0) {
    // This entry is signed, 1 or -1, while the prior bar's entry below keeps the raw side codes 1
    // and 2. Bar 0 leaves both at 0.
    arValues[0] = nSide == 1 ? 1 : (nSide == 2 ? -1 : 0);
    // The Keltner channel shares the series, so its previous values are read one bar back.
    m_pdbData->Prior();
    bool bPriorBands = false;
    nPrior = BreakoutSide(bPriorBands);
    // Needed before WriteDate and Extremes, which work from the bar under the cursor.
    m_pdbData->Next();
    arValues[1] = nPrior;
  }
  WriteDate(arValues, 2);
  if (i == m_pdbData->GetSize() - 1) {
    // The entry level depends on a breakout of the bar before the last one, not of the last bar
    // itself.
    if (i >= m_nEntryCandle && (nPrior == 1 || nPrior == 2)) {
      double dLowest = 0;
      double dHighest = 0;
      // The window includes the last bar. With an entry setting of 1 and lows of 98 and 101 after
      // an upward breakout, the level is 98; after a downward one it is the higher of the two
      // highs.
      Extremes(0, m_nEntryCandle + 1, dLowest, dHighest);
      arValues[5] = nPrior == 1 ? dLowest : dHighest;
    }
    if (i >= m_nTargetCandle) {
      // The target window leaves out the last bar: at bar 10 with a setting of 2 it covers bars 9
      // and 8. The test above guarantees that those bars exist.
      Extremes(1, m_nTargetCandle, arValues[6], arValues[7]);
    }
  }
  arValues[8] = m_pdbData->GetValueByType(bar::Close);
}

}  // namespace velmar
