#include "indicators/partner/zorvik_force_calc.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"
#include "indicators/classic/hilo_calc_sgdb.h"
#include "indicators/classic/keltner_atr_calc_sgdb.h"
#include "indicators/flow/power_meter_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"
#include "indicators/partner/zorvik_power_calc.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {

using enum IndicatorType;

namespace {

// The entry rules look back two bars, at closes and at m_MACD2, so bars 0 and 1 get neither a
// state nor a close signal.
constexpr std::int32_t c_nFirstStateBar = 2;
constexpr std::int32_t c_nAgressorBars = 20;  // the balance votes against the mean of its last bars
// Default price types for the averages of highs and of lows; the parameters nVTypeH and nVTypeL
// can replace them.
constexpr std::int32_t c_nHigh = 2;
constexpr std::int32_t c_nLow = 3;
// The references of the trigger and of the oscillation filter, in the order both enumerations share. The first, 0, is
// the last close, which comes from the prior close indicator as the last adjustment does, and needs no name of its own.
constexpr std::int32_t c_nLastAdjust = 1;
constexpr std::int32_t c_nOpen = 2;
constexpr std::int32_t c_nVWAP = 3;
constexpr std::int32_t c_nFixed = 4;

// Tests for the fresh signal alone. A held position has a code of its own, so the filters built on
// IsBuy and IsSell let it pass unchanged.
bool IsBuy(std::int32_t nState) { return nState == TZorvikForceCalc::c_nBuy; }
bool IsSell(std::int32_t nState) { return nState == TZorvikForceCalc::c_nSell; }

// Replaces a buy or a sell by the code of the filter that refuses it.
std::int32_t Refuse(std::int32_t nState, bool bSellRefused, bool bBuyRefused, std::int32_t nCode) {
  // A state that is neither a fresh buy nor a fresh sell comes back as it went in, whatever the
  // two flags say. Once a refusal code has replaced the signal, later calls therefore cannot
  // replace that code.
  if ((IsSell(nState) && bSellRefused) || (IsBuy(nState) && bBuyRefused)) return nCode;
  return nState;
}

// +1 above, -1 below, 0 level.
std::int32_t Vote(double dValue, double dAgainst) { return dValue > dAgainst ? 1 : (dValue < dAgainst ? -1 : 0); }

ParamArray MACDParams(std::int32_t nFast, std::int32_t nSlow, std::int32_t nTrigger, std::int32_t nDifusor,
                      IndicatorType Type) {
  return {IntegerParam("nFastPeriod", nFast), IntegerParam("nSlowPeriod", nSlow),
          IntegerParam("nTriggerPeriod", nTrigger), IntegerParam("nDifusorPeriod", nDifusor),
          IntegerParam("itType", Ord(Type))};
}

ParamArray PriorCoteParams(std::int32_t nType, std::int32_t nInterval) {
  return {IntegerParam("PriorCoteType", nType), IntegerParam("PriorCotePriorInterval", nInterval),
          BooleanParam("PriorCoteShowAllLines", false)};
}

ParamArray VWAPParams(std::int32_t nInterval, std::int32_t nPeriod, bool bBarMode) {
  return {IntegerParam("IntervalType", nInterval), IntegerParam("IntradayPeriod", nPeriod),
          BooleanParam("BarMode", bBarMode), BooleanParam("FromTime", false), DoubleParam("FromDateTime", 0)};
}

ParamArray RSIParams(std::int32_t nPeriod) { return {IntegerParam("Periodo", nPeriod), IntegerParam("Tipo", 0)}; }

}  // namespace

// Registers as a robot indicator and switches off the base class's maximum and minimum, as the
// lines hold codes, votes and date parts rather than prices.
TZorvikForceCalc::TZorvikForceCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itZorvikForce, a_pdbData, std::move(lstParams), c_nLines, 100, false) {
  SetRobotIndicator(true);
  SetCalcMaxMin(false);
}

// The power keeps a link to the force it serves; it is cleared here unless another force took the power over.
TZorvikForceCalc::~TZorvikForceCalc() {
  ReleaseDailySerie();
  TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID);
  // Found again by its ID through the manager instead of through the stored pointer, which may no
  // longer be valid here. The cast gives null when the ID belongs to another kind of calculator.
  auto* power = manager ? dynamic_cast<TZorvikPowerCalc*>(manager->FindIndicator(m_nPowerID)) : nullptr;
  if (power && power->ParentID() == ID()) power->SetParent(-1);
}

// A signal needs a close strictly beyond the reference. With a last close of 100 and a trigger of
// 1 percent, a buy needs a close over 101 and a sell one under 99; a close exactly on the
// reference is refused, and so is a NaN reference.
std::int32_t TZorvikForceCalc::TriggerState(std::int32_t nState, double R, double c0) {
  if (IsSell(nState) && !(R > c0)) return c_nRefusedTrigger;
  if (IsBuy(nState) && !(R < c0)) return c_nRefusedTrigger;
  return nState;
}

// Works the other way round from the trigger: it refuses a price that has already run too far.
// With a reference of 102 a buy at 103 is refused and one at 102 passes; a sell is refused below
// its own reference.
std::int32_t TZorvikForceCalc::OscillationState(std::int32_t nState, double R, double c0) {
  return Refuse(nState, c0<R, c0> R, c_nRefusedPrior);
}

// With a limit of 6 a buy needs a score of 6 or more and a sell one of -6 or less. A buy with
// score 5 becomes c_nNothing, not a refusal code, and held positions pass.
std::int32_t TZorvikForceCalc::AlignedState(std::int32_t nState, std::int32_t nForce, std::int32_t nFilterAlign) {
  if (IsBuy(nState) && nForce < nFilterAlign) return c_nNothing;
  if (IsSell(nState) && nForce > -nFilterAlign) return c_nNothing;
  return nState;
}

// Parameters.

void TZorvikForceCalc::ReadParams() {
  // Defaults are put back on each reading before the keys are looked up, so these fields do not
  // depend on the parameters of an earlier reading. Some fields, such as m_fmCalcMode,
  // m_bAlignment and the two volatility factors, get no default here.
  m_nFirstPeriod = 2;
  m_nSecondPeriod = 5;
  m_nThirdPeriod = 15;
  m_nAverage = 17;
  m_nVTypeH = c_nHigh;
  m_nVTypeL = c_nLow;
  m_bUseAvg = false;
  m_nAvgPeriod = 20;
  m_kaAvgCalcMode = RuvAverageType::kaExponential;
  m_bUseAvg2 = false;
  m_nAvgPeriod2 = 0;
  m_kaAvgCalcMode2 = RuvAverageType::kaExponential;
  m_bUsePriorCote = false;
  m_bUseVWAP = false;
  m_nVWAPInterval = 2;
  m_nVWAPMinutes = 15;
  m_bCloseATR = false;
  m_dDevs = 2.0;
  m_kaType = RuvAverageType::kaExponential;
  m_nSmoothPeriod = 20;
  m_bUseHILO = false;
  m_nHiLoPeriod = 0;
  m_bUseCloseHilo = false;
  m_bUseMACD = false;
  m_nFastPeriod = 10;
  m_nSlowPeriod = 0;
  m_nTriggerPeriod = 0;
  m_nDifusorPeriod = 0;
  m_bUseAccAgres = false;
  m_nTimeAgress = 0;
  m_bUseOscillationBuy = m_bUseOscillationSell = false;
  m_dPercOscillationBuy = m_dPercOscillationSell = 0;
  m_zotValueOscillator = TZorvikOscilationType::zotLastClose;
  m_bUseTriggerBuy = m_bUseTriggerSell = false;
  m_dTriggerBuy = m_dTriggerSell = 0;
  m_zttTriggerType = TZorvikTriggerType::zttLastClose;
  m_nFilterAlign = 6;
  m_nEntryPeriodIFR = 20;
  m_nEntryIFRSup = 70;
  m_nEntryIFRInf = 30;
  m_nClosePeriodIFR = 20;
  m_nCloseIFRSup = 70;
  m_nCloseIFRInf = 30;
  ReadParam(FindParam("fmCalcMode"), m_fmCalcMode);
  ReadParam(FindParam("nFirstPeriod"), m_nFirstPeriod);
  ReadParam(FindParam("nSecondPeriod"), m_nSecondPeriod);
  ReadParam(FindParam("nThirdPeriod"), m_nThirdPeriod);
  ReadParam(FindParam("nAverage"), m_nAverage);
  ReadParam(FindParam("nVTypeH"), m_nVTypeH);
  ReadParam(FindParam("nVTypeL"), m_nVTypeL);
  ReadParam(FindParam("nLastAlert"), m_nLastAlert);
  ReadParam(FindParam("bUseAvg"), m_bUseAvg);
  ReadParam(FindParam("nAvgPeriod"), m_nAvgPeriod);
  ReadParam(FindParam("ruvAvgCalcMode"), m_kaAvgCalcMode);
  ReadParam(FindParam("UseAvg2"), m_bUseAvg2);
  ReadParam(FindParam("nAvgPeriod2"), m_nAvgPeriod2);
  ReadParam(FindParam("AvgCalcMode2"), m_kaAvgCalcMode2);
  ReadParam(FindParam("bUsePriorCote"), m_bUsePriorCote);
  ReadParam(FindParam("PriorCoteType"), m_nPriorCoteType);
  // Kept as one byte, so the usable range is 0 to 255.
  if (const ParamRec* p = FindParam("PriorCotePriorInterval")) {
    m_nPriorCotePriorInterval = static_cast<std::uint8_t>(p->AsInteger());
  }
  ReadParam(FindParam("bUseVWAP"), m_bUseVWAP);
  if (const ParamRec* p = FindParam("VWAPInterval")) m_nVWAPInterval = static_cast<std::uint8_t>(p->AsInteger());
  ReadParam(FindParam("VWAPMinutes"), m_nVWAPMinutes);
  ReadParam(FindParam("bCloseATR"), m_bCloseATR);
  ReadParam(FindParam("sDevs"), m_dDevs);
  ReadParam(FindParam("kaType"), m_kaType);
  ReadParam(FindParam("nSmoothPeriod"), m_nSmoothPeriod);
  ReadParam(FindParam("bUseHILO"), m_bUseHILO);
  ReadParam(FindParam("nHiLoPeriod"), m_nHiLoPeriod);
  ReadParam(FindParam("bUseCloseHilo"), m_bUseCloseHilo);
  ReadParam(FindParam("nCloseHilo"), m_nCloseHilo);
  ReadParam(FindParam("bUseMACD"), m_bUseMACD);
  ReadParam(FindParam("nFastPeriod"), m_nFastPeriod);
  ReadParam(FindParam("nSlowPeriod"), m_nSlowPeriod);
  ReadParam(FindParam("nTriggerPeriod"), m_nTriggerPeriod);
  ReadParam(FindParam("nDifusorPeriod"), m_nDifusorPeriod);
  ReadParam(FindParam("bUseAccAgres"), m_bUseAccAgres);
  ReadParam(FindParam("avtVolType"), m_avtVolType);
  ReadParam(FindParam("nTimeAgress"), m_nTimeAgress);
  ReadParam(FindParam("bUseOscillationBuy"), m_bUseOscillationBuy);
  ReadParam(FindParam("bUseOscillationSell"), m_bUseOscillationSell);
  ReadParam(FindParam("dPercOscillationBuy"), m_dPercOscillationBuy);
  ReadParam(FindParam("dPercOscillationSell"), m_dPercOscillationSell);
  ReadParam(FindParam("zotValueOscillator"), m_zotValueOscillator);
  ReadParam(FindParam("UseTriggerBuy"), m_bUseTriggerBuy);
  ReadParam(FindParam("UseTriggerSell"), m_bUseTriggerSell);
  ReadParam(FindParam("TriggerBuy"), m_dTriggerBuy);
  ReadParam(FindParam("TriggerSell"), m_dTriggerSell);
  ReadParam(FindParam("zttTriggerType"), m_zttTriggerType);
  ReadParam(FindParam("VolFactorPos"), m_dVolFactorPos);
  ReadParam(FindParam("VolFactorNeg"), m_dVolFactorNeg);
  ReadParam(FindParam("bAlignment"), m_bAlignment);
  ReadParam(FindParam("FilterAlign"), m_nFilterAlign);
  ReadParam(FindParam("UseEntryIFR"), m_bUseEntryIFR);
  ReadParam(FindParam("EntryPeriodIFR"), m_nEntryPeriodIFR);
  ReadParam(FindParam("EntryIFRSup"), m_nEntryIFRSup);
  ReadParam(FindParam("EntryIFRInf"), m_nEntryIFRInf);
  ReadParam(FindParam("UseCloseIFR"), m_bUseCloseIFR);
  ReadParam(FindParam("ClosePeriodIFR"), m_nClosePeriodIFR);
  ReadParam(FindParam("CloseIFRSup"), m_nCloseIFRSup);
  ReadParam(FindParam("CloseIFRInf"), m_nCloseIFRInf);
  // The minutes count only for an interval of minutes.
  if (m_nVWAPInterval != 1) m_nVWAPMinutes = 1;
  // Percentages, unless the reference is a price.
  if (m_zotValueOscillator != TZorvikOscilationType::zotFixed) {
    // A value of 2 becomes 0.02, the form in which Reference multiplies it. The defaults above
    // reset both fields to 0, so a second reading without the keys does not divide an old fraction
    // again.
    m_dPercOscillationBuy /= 100;
    m_dPercOscillationSell /= 100;
  }
  // The same rule as for the oscillation, decided by the trigger's own kind: one of the two
  // references may be a price while the other is a percentage.
  if (m_zttTriggerType != TZorvikTriggerType::zttFixed) {
    m_dTriggerBuy /= 100;
    m_dTriggerSell /= 100;
  }
}

// A negative nVType leaves the "vType" key out of the request, so this class does not choose the
// price that is averaged.
TCalcIndicatorData* TZorvikForceCalc::RequestAverage(std::int32_t nDays, RuvAverageType kaType, std::int32_t nVType) {
  ParamArray params{IntegerParam("nDays", nDays), IntegerParam("kaType", Ord(kaType))};
  if (nVType >= 0) params.push_back(IntegerParam("vType", nVType));
  return RequestSubCalculator(itAverage, std::move(params));
}

// The manager shares equal calculators and counts each request, so a second reading gives back the first one's.
void TZorvikForceCalc::RequestFixedCalculators() {
  // The exchange empties the field before the release, so a member does not keep pointing at a
  // calculator that was given back.
  for (TCalcIndicatorData** held :
       {&m_HiLoP, &m_MACD, &m_MACD2, &m_MACD3, &m_ExpAvg017, &m_ArtAvg055, &m_ArtAvg200, &m_LowAverage13,
        &m_HighAverage13, &m_LowAverage20, &m_HighAverage20, &m_StopATRP, &m_AccAgressSaldo, &m_PriorCoteMV, &m_VWAPMV,
        &m_VWAPVolatility, &m_Trix, &m_IFR014}) {
    ReleaseSubCalculator(std::exchange(*held, nullptr));
  }
  // Must come before the release, after which the pointer may not be used. The ID test leaves the
  // link alone when another force has taken the power over.
  if (m_ZorvikPowerP && m_ZorvikPowerP->ParentID() == ID()) m_ZorvikPowerP->SetParent(-1);
  ReleaseSubCalculator(std::exchange(m_ZorvikPowerP, nullptr));

  m_HiLoP = RequestSubCalculator(itHiLoActivator, {IntegerParam("nPeriod", 4)});
  // The three MACDs have separate uses: m_MACD and m_MACD3 vote in the score, while m_MACD2
  // decides entries in the aggressive mode.
  m_MACD = RequestSubCalculator(itMACDHistoAndLine, MACDParams(17, 72, 34, 34, itMACDHistoAndLine));
  m_MACD2 = RequestSubCalculator(itMACDHistoAndLine, MACDParams(21, 55, 13, 13, itMACDHistoAndLine));
  m_MACD3 = RequestSubCalculator(itMACDHistoAndLine, MACDParams(17, 34, 9, 9, itMACDHistoAndLine));
  // A result of another type becomes null, and LoadParams then leaves m_bForceCalculated false.
  m_ZorvikPowerP = dynamic_cast<TZorvikPowerCalc*>(RequestSubCalculator(
      itZorvikPower, {IntegerParam("nFirstPeriod", m_nFirstPeriod), IntegerParam("nSecondPeriod", m_nSecondPeriod),
                      IntegerParam("nThirdPeriod", m_nThirdPeriod), IntegerParam("nAverage", m_nAverage),
                      IntegerParam("nVTypeH", m_nVTypeH), IntegerParam("nVTypeL", m_nVTypeL)}));
  // The destructor uses this ID to reach the power without touching the pointer.
  m_nPowerID = m_ZorvikPowerP ? m_ZorvikPowerP->ID() : -1;
  if (m_ZorvikPowerP) m_ZorvikPowerP->SetParent(ID());
  m_ExpAvg017 = RequestAverage(17, RuvAverageType::kaExponential, -1);
  m_ArtAvg055 = RequestAverage(55, RuvAverageType::kaArithmetic, -1);
  m_ArtAvg200 = RequestAverage(200, RuvAverageType::kaArithmetic, -1);
  // The 13-bar pair serves the entries of the conservative mode and the 20-bar pair those of the
  // default branch in EntryState. Lows and highs are averaged apart, so a buy must clear the upper
  // band and a sell the lower one.
  m_LowAverage13 = RequestAverage(13, RuvAverageType::kaArithmetic, m_nVTypeL);
  m_HighAverage13 = RequestAverage(13, RuvAverageType::kaArithmetic, m_nVTypeH);
  m_LowAverage20 = RequestAverage(20, RuvAverageType::kaArithmetic, m_nVTypeL);
  m_HighAverage20 = RequestAverage(20, RuvAverageType::kaArithmetic, m_nVTypeH);
  m_StopATRP = RequestSubCalculator(
      itATR, {DoubleParam("sDevs", 1.5), IntegerParam("kaType", 1), IntegerParam("nSmoothPeriod", 10)});
  m_AccAgressSaldo = RequestSubCalculator(itVolAgressSaldo, BalanceParams(TAgressAccVolType::accQtd));
  m_PriorCoteMV = RequestSubCalculator(itPriorCote, PriorCoteParams(0, 1));
  m_VWAPMV = RequestSubCalculator(itVWAP, VWAPParams(2, 1, false));
  // This VWAP uses the level and offset of the series itself, so it cannot be requested without
  // one. The null that remains makes HasFixedCalculators false.
  if (m_pdbData) {
    m_VWAPVolatility =
        RequestSubCalculator(itVWAP, VWAPParams(Ord(m_pdbData->GetLevel()), m_pdbData->GetOffset(), true));
  }
  m_Trix = RequestSubCalculator(itTRIX, {IntegerParam("nSmoothPeriod", 14), IntegerParam("kaType", 1)});
  m_IFR014 = RequestSubCalculator(itRSI, RSIParams(14));
}

void TZorvikForceCalc::RequestOptionalCalculators() {
  // Fields of options that were switched off since the last reading stay null, and the filters
  // take null as not in use.
  for (TCalcIndicatorData** held : {&m_UserHilo, &m_IFREntry, &m_IFRClose, &m_PriorCoteOsc, &m_PriorCoteTrigger,
                                    &m_UserMACD, &m_CloseHiLo, &m_AverageUserEdit, &m_AverageUserEdit2, &m_PriorCote,
                                    &m_VWAP, &m_StopATRClose, &m_PowerMeter, &m_AccAgressSaldoP}) {
    ReleaseSubCalculator(std::exchange(*held, nullptr));
  }
  if (m_bUseHILO) m_UserHilo = RequestSubCalculator(itHiLoActivator, {IntegerParam("nPeriod", m_nHiLoPeriod)});
  if (m_bUseEntryIFR) m_IFREntry = RequestSubCalculator(itRSI, RSIParams(m_nEntryPeriodIFR));
  if (m_bUseCloseIFR) m_IFRClose = RequestSubCalculator(itRSI, RSIParams(m_nClosePeriodIFR));
  const std::int32_t nOscillator = Ord(m_zotValueOscillator);
  // The open and the VWAP are read from the daily series and from m_VWAPMV, so these two kinds
  // need no prior close calculator.
  if ((m_bUseOscillationBuy || m_bUseOscillationSell) && nOscillator != c_nOpen && nOscillator != c_nVWAP) {
    m_PriorCoteOsc = RequestSubCalculator(
        itPriorCote, PriorCoteParams(nOscillator == c_nLastAdjust ? Ord(TPriorType::ptAjuste) : 0, 2));
  }
  const std::int32_t nTrigger = Ord(m_zttTriggerType);
  // Requested apart from the oscillation's calculator, since the two kinds are chosen
  // independently: one may be the last adjustment and the other the last close.
  if ((m_bUseTriggerBuy || m_bUseTriggerSell) && nTrigger != c_nOpen && nTrigger != c_nVWAP) {
    m_PriorCoteTrigger = RequestSubCalculator(
        itPriorCote, PriorCoteParams(nTrigger == c_nLastAdjust ? Ord(TPriorType::ptAjuste) : 0, 2));
  }
  RequestDailySerie();
  if (m_bUseMACD) {
    m_UserMACD = RequestSubCalculator(
        itMACDHisto, MACDParams(m_nFastPeriod, m_nSlowPeriod, m_nTriggerPeriod, m_nDifusorPeriod, itMACDHisto));
  }
  if (m_bUseCloseHilo) m_CloseHiLo = RequestSubCalculator(itHiLoActivator, {IntegerParam("nPeriod", m_nCloseHilo)});
  if (m_bUseAvg) m_AverageUserEdit = RequestAverage(m_nAvgPeriod, m_kaAvgCalcMode, -1);
  if (m_bUseAvg2) m_AverageUserEdit2 = RequestAverage(m_nAvgPeriod2, m_kaAvgCalcMode2, -1);
  if (m_bUsePriorCote) {
    m_PriorCote = RequestSubCalculator(itPriorCote, PriorCoteParams(m_nPriorCoteType, m_nPriorCotePriorInterval));
  }
  if (m_bUseVWAP) m_VWAP = RequestSubCalculator(itVWAP, VWAPParams(m_nVWAPInterval, m_nVWAPMinutes, false));
  if (m_bCloseATR) {
    m_StopATRClose = RequestSubCalculator(itATR, {DoubleParam("sDevs", m_dDevs), IntegerParam("kaType", Ord(m_kaType)),
                                                  IntegerParam("nSmoothPeriod", m_nSmoothPeriod)});
  }
  // The aggression filter has two sources that exclude each other. A time other than 0 uses the
  // power meter over that many minutes; 0 uses the accumulated balance requested below.
  if (m_bUseAccAgres && m_nTimeAgress != 0 && m_pdbData) {
    m_PowerMeter = RequestSubCalculator(
        itPowerMeter,
        {DoubleParam("PowerMeterStartDate", 0), IntegerParam("PowerMeterStartQuoteNumber", 0),
         DoubleParam("PowerMeterEndDate", 0), IntegerParam("PowerMeterEndQuoteNumber", 0),
         IntegerParam("PowerMeterMinutesInterval", m_nTimeAgress), IntegerParam("PowerMeterType", 0)},
        TSerieLevel::lvDay, 1, m_pdbData->GetFactor(), AssetIndexerOf(m_pdbData));
  }
  if (m_bUseAccAgres && m_nTimeAgress == 0) {
    m_AccAgressSaldoP = RequestSubCalculator(itVolAccAgressSaldo, BalanceParams(m_avtVolType));
  }
}

// The daily series is held only while a reference reads the day's open.
void TZorvikForceCalc::RequestDailySerie() {
  // Releasing first keeps requests and releases in pairs when the parameters are read again, and
  // gives the series back when no reference reads the open any more.
  ReleaseDailySerie();
  const bool bOpen =
      m_zotValueOscillator == TZorvikOscilationType::zotOpen || m_zttTriggerType == TZorvikTriggerType::zttOpen;
  if (!bOpen || !m_pdbData) return;
  // Noted with the request, so that the release can find the manager by asset and not through
  // m_pdbData.
  m_AssetID = m_pdbData->AssetID();
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID)) {
    m_DailyPrice = manager->RequestPriceSGDB(TSerieLevel::lvDay, 1, 1, nullptr, false);
  }
}

// The asset and its manager may have gone first; then there is nothing to give back.
void TZorvikForceCalc::ReleaseDailySerie() {
  if (!m_DailyPrice) return;
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID)) manager->UnrequestPriceSGDB(m_DailyPrice);
  m_DailyPrice = nullptr;
}

// The order matters: the requests take their periods and switches from the fields that ReadParams
// fills, and the last line asks the power that was requested just before.
void TZorvikForceCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  ReadParams();
  if (m_pdbData) m_AssetID = m_pdbData->AssetID();
  RequestFixedCalculators();
  RequestOptionalCalculators();
  // Opens or shuts the gate at the top of CreateIndicatorValuesRT. A power that is still
  // calculating, or is absent, keeps it shut.
  m_bForceCalculated = m_ZorvikPowerP && m_ZorvikPowerP->ForceCalculated();
}

// What the bars read, for the bars at which a sub-calculator gained its first values late.
std::vector<TCustomCalcSGDB*> TZorvikForceCalc::Sources() const {
  // Entries may be null for options not in use. The power meter is not listed, because its filter
  // reads running totals and not a value that belongs to a bar.
  return {m_HiLoP,          m_MACD,           m_MACD2,           m_MACD3,
          m_ZorvikPowerP,   m_ExpAvg017,      m_ArtAvg055,       m_ArtAvg200,
          m_LowAverage13,   m_HighAverage13,  m_LowAverage20,    m_HighAverage20,
          m_StopATRP,       m_AccAgressSaldo, m_PriorCoteMV,     m_VWAPMV,
          m_VWAPVolatility, m_Trix,           m_IFR014,          m_UserHilo,
          m_IFREntry,       m_IFRClose,       m_PriorCoteOsc,    m_PriorCoteTrigger,
          m_UserMACD,       m_CloseHiLo,      m_AverageUserEdit, m_AverageUserEdit2,
          m_PriorCote,      m_VWAP,           m_StopATRClose,    m_AccAgressSaldoP};
}

// The score calls m_MACD and m_AccAgressSaldo without testing them, so ComputeBar may run only
// after this has returned true.
bool TZorvikForceCalc::HasFixedCalculators() const {
  for (const TCalcIndicatorData* calculator :
       {m_HiLoP, m_MACD, m_MACD2, m_MACD3, m_ExpAvg017, m_ArtAvg055, m_ArtAvg200, m_LowAverage13, m_HighAverage13,
        m_LowAverage20, m_HighAverage20, m_StopATRP, m_AccAgressSaldo, m_PriorCoteMV, m_VWAPMV, m_VWAPVolatility,
        m_Trix, m_IFR014}) {
    if (!calculator) return false;
  }
  return m_ZorvikPowerP != nullptr;
}

// Reads.

double TZorvikForceCalc::Value(TCalcIndicatorData* Calculator) {
  // The 0 is what callers get when SubValue writes nothing, and the votes then take part with it.
  double value = 0;
  SubValue(Calculator, this, value);
  return value;
}

// Sub-calculators are read at the bar under the price series' cursor, so reading an older value
// means moving that cursor. The guard puts it back, which the bar loop relies on.
double TZorvikForceCalc::ValueBack(TCalcIndicatorData* Calculator, std::int32_t nBars) {
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorN(nBars);
  return Value(Calculator);
}

// The return value tells whether the side is known and a_bAbove tells the side. A null calculator,
// or one that is neither an ATR stop nor a HiLo, gives false for both; callers that ignore the
// return value take an unknown side as not above.
bool TZorvikForceCalc::IsAbove(TCalcIndicatorData* Calculator, bool& a_bAbove, std::int32_t nBarsBack) {
  a_bAbove = false;
  const TCursorGuard guard(m_pdbData);
  if (nBarsBack > 0) m_pdbData->PriorN(nBarsBack);
  if (auto* atr = dynamic_cast<TATRCalcSGDB*>(Calculator)) return atr->GetIsAbove(this, a_bAbove);
  if (auto* hilo = dynamic_cast<THiLoActivatorCalcSGDB*>(Calculator)) return hilo->GetIsAbove(this, a_bAbove);
  return false;
}

// The force score.

std::int32_t TZorvikForceCalc::AgressorVote() {
  // Without enough bars for the mean this vote stays neutral.
  if (m_AccAgressSaldo->GetActualIndex() < c_nAgressorBars) return 0;
  const double dNow = Value(m_AccAgressSaldo);
  double dSum = 0;
  {
    // The mean covers the current bar and the 19 before it. With a balance of 500 now and a mean
    // of 420 the vote is +1. The inner scope returns the cursor to the current bar as soon as the
    // sum is done.
    const TCursorGuard guard(m_pdbData);
    for (std::int32_t k = 0; k < c_nAgressorBars; ++k) {
      dSum += Value(m_AccAgressSaldo);
      m_pdbData->Prior();
    }
  }
  return Vote(dNow, dSum / c_nAgressorBars);
}

// Adds ten votes, so the score lies between -10 and 10. Eight votes for and two against give 6,
// the default limit of the alignment filter. The first bar of m_MACD scores 0, because the first
// vote reads the bar before.
std::int32_t TZorvikForceCalc::CalcForceValue(double c0) {
  if (m_MACD->GetActualIndex() < 1) return 0;
  // This vote and the next have no neutral result: a MACD of exactly 0 counts +1, and so does a
  // close level with the prior one.
  std::int32_t nForce = ValueBack(m_MACD, 1) >= 0 ? 1 : -1;
  nForce += Value(m_PriorCoteMV) > c0 ? -1 : 1;
  nForce += Vote(c0, Value(m_VWAPMV));
  nForce += Vote(Value(m_Trix), 0);
  nForce += Vote(Value(m_ExpAvg017), Value(m_ArtAvg055));
  nForce += Vote(c0, Value(m_ArtAvg200));
  nForce += Vote(Value(m_MACD3), 0);
  nForce += Vote(c0, Value(m_StopATRP));
  const double dRsi = Value(m_IFR014);
  // An RSI from 40 to 60, both ends included, is neutral: 60 adds nothing and 61 adds one.
  nForce += dRsi > 60 ? 1 : (dRsi < 40 ? -1 : 0);
  return nForce + AgressorVote();
}

// The signal state.

std::int32_t TZorvikForceCalc::PriorState(std::int32_t i) const {
  const std::vector<double>& states = Values()[1];
  // The volatility mode continues from the state stored for this same bar by its last calculation,
  // so repeated updates can take one bar from entry to held to exit. The other modes continue from
  // the bar before.
  const std::int32_t j = m_fmCalcMode == TForceMode::fmVolatility ? i : i - 1;
  if (j <= 0 || j >= std::ssize(states)) return c_nNothing;
  // The lines hold doubles, so the code is rounded back to the integer that was stored.
  return static_cast<std::int32_t>(std::lround(states[j]));
}

// Chooses a fresh buy, a fresh sell or nothing by the rule of the mode. CalcSignalState calls it
// only from bar 2 on, which is what makes c1, c2 and the values two bars back available.
std::int32_t TZorvikForceCalc::EntryState(const TCloses& c) {
  const auto [c0, c1, c2] = c;
  switch (m_fmCalcMode) {
    case TForceMode::fmModerate: {
      const double dPower = Value(m_ZorvikPowerP);
      const double dHiLo = Value(m_HiLoP);
      // Direction of the close, sign of the power and side of the HiLo must agree. A power of
      // exactly 0, or a close on the HiLo, gives no signal.
      if (c0 > c1 && dPower > 0 && c0 > dHiLo) return c_nBuy;
      if (c0 < c1 && dPower < 0 && c0 < dHiLo) return c_nSell;
      return c_nNothing;
    }
    case TForceMode::fmAgressive: {
      bool bAbove = false;
      IsAbove(m_StopATRP, bAbove);
      const double dStop = Value(m_StopATRP);
      const double dNow = Value(m_MACD2);
      // Momentum is the change of m_MACD2 over two bars; equal values give neither a buy nor a
      // sell.
      const double dBack = ValueBack(m_MACD2, 2);
      if (!bAbove && c0 > c1 && c0 > dStop && dNow > dBack) return c_nBuy;
      if (bAbove && c0 < c1 && dStop > c1 && dBack > dNow) return c_nSell;
      return c_nNothing;
    }
    case TForceMode::fmConservative:
      // A rising close must clear both the average of the highs and the 200-bar average; between
      // the two bands of the 13-bar averages there is no entry.
      if (c0 > c1 && c0 > Value(m_HighAverage13) && c0 > Value(m_ArtAvg200)) return c_nBuy;
      if (c0 < c1 && c0 < Value(m_LowAverage13) && c0 < Value(m_ArtAvg200)) return c_nSell;
      return c_nNothing;
    case TForceMode::fmTrevane:
      if (c0 > c1) return c_nBuy;
      if (c0 < c1) return c_nSell;
      return c_nNothing;
    case TForceMode::fmVolatility: {
      // The sell test first, then the buy test, which wins when both hold.
      const double dVWAP = Value(m_VWAPVolatility);
      std::int32_t nState = c_nNothing;
      // With a VWAP of 100 and both factors at 2, a close from 102 up sells and one from 98 down
      // buys. With both factors at 0 a close exactly on the VWAP meets both tests and ends as a
      // buy.
      if (c0 >= dVWAP * (1 + m_dVolFactorPos / 100)) nState = c_nSell;
      if (c0 <= dVWAP * (1 - m_dVolFactorNeg / 100)) nState = c_nBuy;
      return nState;
    }
    default:
      // Here the close before must already lie beyond the band and the current one must go further
      // the same way, so the bar that crosses the band gives no signal yet.
      if (c0 > c1 && c1 > Value(m_HighAverage20)) return c_nBuy;
      if (c0 < c1 && c1 < Value(m_LowAverage20)) return c_nSell;
      return c_nNothing;
  }
}

// The close HiLo and the ATR stop turn or refuse the state.
std::int32_t TZorvikForceCalc::CloseFilters(std::int32_t nState, double c0) {
  if (m_CloseHiLo) {
    bool bBefore = false;
    bool bNow = false;
    IsAbove(m_CloseHiLo, bBefore, 1);
    IsAbove(m_CloseHiLo, bNow);
    // A change of side since the bar before replaces whatever state there was, a held position
    // included, while the refusal below touches fresh signals alone.
    if (bBefore != bNow) nState = c_nHiLoTurned;
    const double dHiLo = Value(m_CloseHiLo);
    // A sell survives only under the HiLo and a buy only over it. A close exactly on the HiLo
    // drops either of them.
    nState = Refuse(nState, !(c0 < dHiLo), !(c0 > dHiLo), c_nNothing);
  }
  if (m_StopATRClose) {
    const double dStop = Value(m_StopATRClose);
    bool bAbove = false;
    // The stop is hit when the close reaches or passes it. A stop flagged above at 101 is hit by a
    // close of 101 or 101.5, and one flagged below at 99 by a close of 99 or less. This code
    // replaces a HiLo turn found just before.
    if (IsAbove(m_StopATRClose, bAbove) && ((bAbove && dStop <= c0) || (!bAbove && dStop >= c0))) {
      nState = c_nStopATR;
    }
    nState = Refuse(nState, !(c0 < dStop), !(c0 > dStop), c_nNothing);
  }
  return nState;
}

// Moves the state on by one step: a buy or a long becomes long or its exit, a sell or a short
// likewise, and the codes from c_nNothing to c_nRefusedTrigger may open a new entry. Another
// former code gives c_nNothing before the filters. The ranges rely on the numeric order of the
// state codes.
std::int32_t TZorvikForceCalc::CalcSignalState(std::int32_t i, std::int32_t nForce, const TCloses& c) {
  if (i < c_nFirstStateBar) return c_nNothing;
  const double c0 = c.c0;
  const bool bVolatility = m_fmCalcMode == TForceMode::fmVolatility;
  const std::int32_t p = PriorState(i);
  std::int32_t nState = c_nNothing;
  if (p == c_nBuy || p == c_nLong) {
    if (bVolatility) {
      // With a VWAP of 100 and a factor of 2, the long is kept while the close is at 98 or lower
      // and left once it rises above 98, back inside the band.
      nState = c0 > Value(m_VWAPVolatility) * (1 - m_dVolFactorNeg / 100) ? c_nLongExit : c_nLong;
    } else if (m_fmCalcMode == TForceMode::fmTrevane) {
      nState = c0 < c.c1 ? c_nLongExit : c_nLong;
    } else {
      // Two falling closes in a row are needed: 12, 11, 10 ends the long, while 12, 11, 11 keeps
      // it. The branch above ends it after one fall.
      nState = c.c1 < c.c2 && c0 < c.c1 ? c_nLongExit : c_nLong;
    }
  } else if (p == c_nSell || p == c_nShort) {
    if (bVolatility) {
      nState = c0 < Value(m_VWAPVolatility) * (1 + m_dVolFactorPos / 100) ? c_nShortExit : c_nShort;
    } else if (m_fmCalcMode == TForceMode::fmTrevane) {
      nState = c0 > c.c1 ? c_nShortExit : c_nShort;
    } else {
      // The mirror of the long side: closes of 10, 11, 12 end the short, and a single rise keeps
      // it.
      nState = c.c1 > c.c2 && c0 > c.c1 ? c_nShortExit : c_nShort;
    }
  } else if (p >= c_nNothing && p <= c_nRefusedTrigger) {
    nState = EntryState(c);
  }
  // The close filters come first because they can overwrite a held position; what follows acts on
  // fresh signals. A signal refused by the trigger keeps that code, since the filters after it no
  // longer see a buy or a sell.
  nState = CloseFilters(nState, c0);
  nState = ApplyTriggerFilter(nState, c0);
  // Relies on the codes of held positions starting at c_nLong, with fresh signals and refusals
  // below it.
  if (nState < c_nLong) nState = ApplyFilters(nState, c0);
  if (m_bAlignment) nState = AlignedState(nState, nForce, m_nFilterAlign);
  return nState;
}

// Gives the price the close is compared with, set above the base for a buy and below it for a
// sell: base 200 and fraction 0.01 give 202 and 198. An empty result means that the base could not
// be read, and the callers then leave the state as it is.
std::optional<double> TZorvikForceCalc::Reference(bool bTrigger, std::int32_t nKind, const TSideReference& Side) {
  const double dSign = Side.bBuy ? 1 : -1;
  switch (nKind) {
    // For the fixed kind the parameter is the price itself, which is why ReadParams does not
    // divide it by 100.
    case c_nFixed: return Side.dPct;
    case c_nVWAP: {
      double vwap = 0;
      if (!m_VWAPMV || !m_VWAPMV->GetValue(this, vwap)) return std::nullopt;
      return (1 + dSign * Side.dPct) * vwap;
    }
    case c_nOpen: {
      if (!m_DailyPrice || m_DailyPrice->GetSize() <= 0) return std::nullopt;
      const TCursorGuard guard(m_DailyPrice);
      // The whole part of the date is the day, so each intraday bar reads the open of its own day.
      // The guard returns the cursor of the daily series, which comes from the manager.
      m_DailyPrice->GoToDate(std::floor(m_pdbData->GetDate()));
      return (1 + dSign * Side.dPct) * m_DailyPrice->GetValueByType(bar::Open);
    }
    default: {
      double prior = 0;
      TCalcIndicatorData* reference = bTrigger ? m_PriorCoteTrigger : m_PriorCoteOsc;
      if (!reference || !reference->GetValue(this, prior)) return std::nullopt;
      return (1 + dSign * Side.dPct) * prior;
    }
  }
}

std::int32_t TZorvikForceCalc::ApplyTriggerFilter(std::int32_t nState, double c0) {
  // The sell side is switched on only for a fresh sell, so other states, such as a held position
  // or an exit, end up with bOn false and return at once.
  const TSideReference side = IsBuy(nState)
                                  ? TSideReference{m_bUseTriggerBuy, true, m_dTriggerBuy}
                                  : TSideReference{m_bUseTriggerSell && IsSell(nState), false, m_dTriggerSell};
  if (!side.bOn) return nState;
  const std::optional<double> R = Reference(true, Ord(m_zttTriggerType), side);
  // Without a reference the signal passes unfiltered.
  return R ? TriggerState(nState, *R, c0) : nState;
}

std::int32_t TZorvikForceCalc::ApplyOscillationFilter(std::int32_t nState, double c0) {
  // The side is chosen as in the trigger filter, but with the oscillation's switches and
  // percentages, so buys and sells can be filtered independently.
  const TSideReference side =
      IsBuy(nState) ? TSideReference{m_bUseOscillationBuy, true, m_dPercOscillationBuy}
                    : TSideReference{m_bUseOscillationSell && IsSell(nState), false, m_dPercOscillationSell};
  if (!side.bOn) return nState;
  const std::optional<double> R = Reference(false, Ord(m_zotValueOscillator), side);
  return R ? OscillationState(nState, *R, c0) : nState;
}

// Counted only in updates: a full calculation has no running totals of the past.
std::int32_t TZorvikForceCalc::PowerMeterFilter(std::int32_t nState) const {
  const auto* meter = dynamic_cast<const TPowerMeterCalc*>(m_PowerMeter);
  if (!meter || !m_bOnRealTime) return nState;
  double dBuy = meter->AgressorBuyVol();
  double dSell = meter->AgressorSellVol();
  // m_avtVolType picks which pair of totals is compared; the volume pair read above stands for the
  // remaining types.
  if (m_avtVolType == TAgressAccVolType::accNegocios) {
    dBuy = static_cast<double>(meter->AgressorBuyNeg());
    dSell = static_cast<double>(meter->AgressorSellNeg());
  } else if (m_avtVolType == TAgressAccVolType::accQtd) {
    dBuy = static_cast<double>(meter->AgressorBuyQtd());
    dSell = static_cast<double>(meter->AgressorSellQtd());
  }
  // The stronger side refuses the opposite signal: buys of 300 against sells of 200 refuse a sell.
  // Equal totals refuse neither.
  return Refuse(nState, dSell<dBuy, dSell> dBuy, c_nRefusedAgressor);
}

// Each filter refuses a fresh buy or sell with its code; those that need a value are skipped without one.
std::int32_t TZorvikForceCalc::ApplyFilters(std::int32_t nState, double c0) {
  // The filters run in a chain over one state. The first that refuses leaves its code, which is no
  // longer a buy or a sell, so the order below decides which reason is reported when several
  // apply.
  double value = 0;
  for (TCalcIndicatorData* average : {m_AverageUserEdit, m_AverageUserEdit2}) {
    if (!average) continue;
    const double dAverage = Value(average);
    nState = Refuse(nState, dAverage<c0, dAverage> c0, c_nRefusedAverage);
  }
  if (m_VWAP && m_VWAP->GetValue(this, value)) {
    // A VWAP of 0 or less refuses nothing.
    nState = Refuse(nState, value < c0 && value > 0, value > c0 && value > 0, c_nRefusedVWAP);
  }
  nState = ApplyOscillationFilter(nState, c0);
  if (m_PriorCote && m_PriorCote->GetValue(this, value)) {
    nState = Refuse(nState, value<c0, value> c0, c_nRefusedPrior);
  }
  if (m_UserMACD && m_UserMACD->GetValue(this, value)) {
    // A positive value refuses a sell and a negative one a buy; exactly 0 lets both pass.
    nState = Refuse(nState, value > 0, value < 0, c_nRefusedMACD);
  }
  if (m_UserHilo) {
    bool bAbove = false;
    IsAbove(m_UserHilo, bAbove);
    const double dHiLo = Value(m_UserHilo);
    nState = Refuse(nState, bAbove && dHiLo < c0, !bAbove && dHiLo > c0, c_nRefusedHiLo);
  }
  nState = PowerMeterFilter(nState);
  if (m_AccAgressSaldoP && m_AccAgressSaldoP->GetValue(this, value)) {
    nState = Refuse(nState, value > 0, value < 0, c_nRefusedAgressor);
  }
  if (m_IFREntry && m_IFREntry->GetValue(this, value)) {
    // With limits of 30 and 70, an RSI of 75 refuses a buy and one of 25 a sell; a value exactly
    // on a limit passes.
    nState = Refuse(nState, value<m_nEntryIFRInf, value> m_nEntryIFRSup, c_nRefusedRSI);
  }
  if (m_IFRClose && m_IFRClose->GetValue(this, value)) {
    // The RSI of the close settings also blocks entries, with the same code, besides its use in
    // CalcCloseSignal.
    nState = Refuse(nState, value<m_nCloseIFRInf, value> m_nCloseIFRSup, c_nRefusedRSI);
  }
  return nState;
}

// The side flag and the close signal.

// The last of the stop and the HiLos that is held decides.
double TZorvikForceCalc::CalcSideFlag() {
  double dFlag = 0;
  for (TCalcIndicatorData* calculator : {m_StopATRClose, m_UserHilo, m_CloseHiLo}) {
    if (!calculator) continue;
    bool bAbove = false;
    // Each calculator held overwrites the result of the one before, so m_CloseHiLo has the last
    // word, even to set the flag back to 0.
    dFlag = IsAbove(calculator, bAbove) && bAbove ? 1 : 0;
  }
  return dFlag;
}

double TZorvikForceCalc::CalcCloseSignal(std::int32_t i, double c0) {
  std::int32_t nSignal = c_nNothing;
  if (i < c_nFirstStateBar) return nSignal;
  double value = 0;
  if (m_bUseCloseIFR && m_IFRClose && m_IFRClose->GetValue(this, value)) {
    // The limits themselves give no signal. With limits of 30 and 70, 29 gives 18 and 71 gives 17.
    if (value < m_nCloseIFRInf) nSignal = 18;
    if (value > m_nCloseIFRSup) nSignal = 17;
  }
  if (nSignal == c_nNothing && m_CloseHiLo) {
    bool bBefore = false;
    bool bNow = false;
    // Compares the side at the bar before with the side now, the same test as in CloseFilters, but
    // this result does not depend on the signal state.
    IsAbove(m_CloseHiLo, bBefore, 1);
    IsAbove(m_CloseHiLo, bNow);
    if (bBefore != bNow) nSignal = c_nHiLoTurned;
  }
  bool bAbove = false;
  if (nSignal == c_nNothing && m_StopATRClose && IsAbove(m_StopATRClose, bAbove)) {
    const double dStop = Value(m_StopATRClose);
    if ((bAbove && dStop <= c0) || (!bAbove && dStop >= c0)) nSignal = c_nStopATR;
  }
  return nSignal;
}

// The calculation.

TZorvikForceCalc::TCloses TZorvikForceCalc::ClosesAt(std::int32_t i) {
  TCloses c;
  c.c0 = m_pdbData->GetValueByType(bar::Close);
  // The second step back starts from where the first one ended, and the guard then returns to bar
  // i. On bars 0 and 1 the missing closes keep the initial values of TCloses.
  const TCursorGuard guard(m_pdbData);
  if (i >= 1 && m_pdbData->Prior()) c.c1 = m_pdbData->GetValueByType(bar::Close);
  if (i >= 2 && m_pdbData->Prior()) c.c2 = m_pdbData->GetValueByType(bar::Close);
  return c;
}

TZorvikForceCalc::TBarValues TZorvikForceCalc::ComputeBar(std::int32_t i) {
  TBarValues values{};
  const TCloses c = ClosesAt(i);
  const std::int32_t nForce = CalcForceValue(c.c0);
  values[0] = nForce;
  // The score goes along because the alignment filter weighs the signal against it.
  values[1] = CalcSignalState(i, nForce, c);
  SplitDateTime(m_pdbData->GetDate(), values[2], values[3], values[4]);
  values[5] = CalcSideFlag();
  values[6] = CalcCloseSignal(i, c.c0);
  return values;
}

// A full calculation is an update from bar 0, after the last alert has been forgotten.
void TZorvikForceCalc::CreateIndicatorValues() {
  m_nLastAlert = 0;
  CreateIndicatorValuesRT(0);
}

std::int32_t TZorvikForceCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  // Until the power has calculated, the lines stay as they are and -1 reports no change.
  if (!m_bForceCalculated) return -1;
  TDoubleListArray& lines = Lines();
  if (!m_pdbData || !HasFixedCalculators()) {
    // With a needed calculator absent, emptied lines show that there are no values, and progress
    // is reported as complete so that a waiting caller is not held up.
    for (auto& line : lines) line.clear();
    NotificaProgress(100);
    return -1;
  }
  // Bars that came while it waited for its power were never computed.
  const std::int32_t nFormer = static_cast<std::int32_t>(lines[0].size());
  // Lines with 90 values and a reported start of 100 begin at 90, so no gap of zeros is left
  // between. The start can also move back to where a source gained earlier values.
  const std::int32_t nStart = lines[0].empty() ? 0 : std::min(m_WarmUps.Start(a_nStart, m_pdbData, Sources()), nFormer);
  const std::int32_t nSize = std::max(m_pdbData->GetSize(), 0);
  for (auto& line : lines) line.resize(static_cast<std::size_t>(nSize), 0);
  const TCursorGuard guard(m_pdbData);
  // Goes to the first bar and then nStart forward, so that the cursor and the loop index mean the
  // same bar.
  m_pdbData->PriorAll();
  m_pdbData->NextN(nStart);
  std::int32_t nResult = 0;
  if (nStart == 0) {
    // Switches the power meter filter off for this pass, since the meter's totals describe the
    // present and not the past bars. The flag goes back on at the end.
    m_bOnRealTime = false;
    TProgressSteps progress(this, 0, 100);
    for (std::int32_t i = 0; i < nSize; ++i) {
      const TBarValues values = ComputeBar(i);
      for (std::size_t k = 0; k < c_nLines; ++k) lines[k][i] = values[k];
      progress.Report(i, nSize);
      if (!m_pdbData->Next()) break;
    }
    NotificaProgress(100);
  } else {
    // In the volatility mode the date lines are not compared.
    static constexpr std::array<std::size_t, 4> c_arVolatilityLines{0, 1, 5, 6};
    // A changed number of bars is reported from nStart on, even if no value differs. Otherwise -1
    // stands until the first bar that differs puts its index here.
    nResult = nSize != nFormer ? nStart : -1;
    for (std::int32_t i = nStart; i < nSize; ++i) {
      const TBarValues values = ComputeBar(i);
      bool bDiffers = false;
      if (m_fmCalcMode == TForceMode::fmVolatility) {
        for (const std::size_t k : c_arVolatilityLines) bDiffers = bDiffers || Differs(lines[k][i], values[k]);
      } else {
        for (std::size_t k = 0; k < c_nLines; ++k) bDiffers = bDiffers || Differs(lines[k][i], values[k]);
      }
      if (bDiffers) {
        // When one compared value differs, all seven are stored, so the values of a bar come from
        // the same calculation.
        for (std::size_t k = 0; k < c_nLines; ++k) lines[k][i] = values[k];
        if (nResult < 0) nResult = i;
      }
      if (!m_pdbData->Next()) break;
    }
  }
  m_bOnRealTime = true;
  return nResult;
}

}  // namespace velmar
