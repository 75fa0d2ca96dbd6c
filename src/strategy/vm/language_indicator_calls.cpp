// The built-in indicator functions as calls of the indicator framework's calculators.
#include "strategy/vm/language_indicator_calls.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "model/calendar/language_dates.h"
#include "model/market/indicator_data_types.h"
#include "strategy/library/language_indicator_functions.h"

namespace velmar {

namespace {

using enum IndicatorType;
constexpr TLanguageDataType I = TLanguageDataType::dtInteger;
constexpr TLanguageDataType F = TLanguageDataType::dtFloat;
constexpr TLanguageDataType B = TLanguageDataType::dtBoolean;

using A = TIndicatorArgumentMap;
// What a calculator reads that only the calculation thread's asset holds.
constexpr std::string_view c_strLongerSerie = "the asset's series of a longer period";
constexpr std::string_view c_strDaily = "the asset's daily series";
constexpr std::string_view c_strDailyAdjusted = "the asset's daily series and its adjustments";
constexpr std::string_view c_strBook = "the asset's book";
constexpr std::string_view c_strOpenInterest = "the asset's open interest";
constexpr std::string_view c_strPriceSerie = "the asset's price series";
constexpr std::string_view c_strMinutePeriods = "the asset's minute series of other periods";
constexpr std::string_view c_strUnderlying = "the series of the option's underlying asset";
constexpr std::string_view c_strTrades = "the asset's trades";
constexpr std::string_view c_strDollar = "the dollar's series";
constexpr std::string_view c_strSpot = "the exchanges' spot prices";
using enum TIndicatorArgumentForm;

// The arguments that the volume profile's price and size of a ranked level and its size at a price share.
constexpr std::array<TIndicatorArgumentMap, TIndicatorCallMap::c_nMaxArguments> c_arVolumeLevelArguments = {
    A{"Interval"}, A{"Offset"}, A{"VolumeType"}, A{"ShowStandard", B}, A{"ShowAuction", B}, A{"ShowCross", B}};

// Each row: the function's type, then the calculator's name for each of its arguments in the language's order. The
// averaging kinds of the language (arithmetic, exponential, Welles, weighted, ADX) and its value kinds (close, open,
// high, low) are the framework's own ordinals, so they pass as they are.
constexpr TIndicatorCallMap c_arCallMaps[] = {
    // Averages and bands.
    {itAverage, {A{"nDays"}, A{"vType"}, A{"kaType"}}},
    // The exponential average is the average's calculator of the exponential kind.
    {itLanguageEMA, {A{"nDays"}, A{"vType"}}, {}, {"kaType", Ord(RuvAverageType::kaExponential)}, itAverage},
    {itWMA, {A{"nWindowSize"}}},
    {itTillsonMA, {A{"sFactor", F}, A{"nPeriod"}}},
    {itVWMA, {A{"Period"}}},
    {itBollingerBands, {A{"sDevs", F}, A{"nDays"}, A{"kaType"}}},
    {itBollingerBPercent, {A{"sDevs", F}, A{"nDays"}, A{"kaType"}}},
    {itBollingerBandWidth, {A{"sDevs", F}, A{"nDays"}, A{"kaType"}}},
    {itEnvelope, {A{"fPercent", F}, A{"nDays"}, A{"kaType"}}},
    {itDonchian, {A{"nDays"}}},
    {itIchimokuCloud, {A{"Days1"}, A{"Days2"}, A{"Days5"}}},
    {itHiLoActivator, {A{"nPeriod"}}},
    {itParabolic, {A{"fAccFactor", F}, A{"fAccLimit", F}}},
    {itSafeZoneUp, {A{"Mult", F}, A{"Period"}, A{"Offset"}}},
    {itSafeZoneDown, {A{"Mult", F}, A{"Period"}, A{"Offset"}}},
    {itFuraTeto, {A{"Coef", F}, A{"nOffset"}}},
    {itFuraChao, {A{"Coef", F}, A{"nOffset"}}},
    // The channel's anchor: the call's integer date and time as the calculator's date, which it takes only with its
    // switch on.
    {itRenkoVTwo,
     {A{"Period"}, A{"Canal", F}, A{"Offset"}, A{"UseCustomDate", B},
      A{"CustomDate", F, {}, afOptionalDateWithNextTime}, A{}}},
    // The VWAP of the day, of the week or of the month: the level of its period is fixed by the function.
    {itVWAP,
     {A{.strWhyNot = "the day's calculator starts again at each date: it reads a period's length only for periods of "
                     "minutes or seconds, and no number of days"}},
     {},
     {"IntervalType", Ord(TSerieLevel::lvDay)}},
    {itVWAPWeekly, {}, {}, {"IntervalType", Ord(TSerieLevel::lvWeek)}},
    {itVWAPMonthly, {}, {}, {"IntervalType", Ord(TSerieLevel::lvMonth)}},
    // The VWAP from the call's date and time on, never restarted.
    {itVWAPDate, {A{"FromDateTime", F, {}, afDateWithNextTime}, A{}}, {}, {"FromTime", 1}},
    // Oscillators.
    {itRSI, {A{"Periodo"}, A{"Tipo"}}},
    {itRSIStoch, {A{"PeriodRSI", I, "PeriodoStoch"}}},
    {itMACDHistoAndLine, {A{"nSlowPeriod"}, A{"nFastPeriod"}, A{"nTriggerPeriod"}}},
    {itKVOHistoAndLine, {A{"nSlowPeriod"}, A{"nFastPeriod"}, A{"nTriggerPeriod"}}},
    {itCCI, {A{"nPeriod"}}},
    {itFastStochastic, {A{"nPeriod"}, A{"nSmoothPeriod"}, A{"kaType"}}},
    {itSlowStochastic, {A{"nPeriod"}, A{"nSmoothPeriod"}, A{"kaType"}}},
    {itFullStochastic, {A{"nPeriod"}, A{"nSmoothPeriod"}, A{"kaType"}}},
    {itMomentumStochastic, {A{"nPeriod"}}},
    {itMomentum, {A{"nPeriod"}, A{"nSmoothPeriod"}, A{"kaType"}}},
    {itROC, {A{"nPeriod"}, A{"nSmoothPeriod"}, A{"kaType"}}},
    {itBalancePower, {A{"nSmoothPeriod"}, A{"kaType"}}},
    {itForceIndex, {A{"nSmoothPeriod"}, A{"kaType"}}},
    {itTRIX, {A{"nSmoothPeriod"}, A{"kaType"}}},
    {itTrixM, {A{"nSmoothPeriod"}, A{"kaType"}}},
    {itArmsEase, {A{"nSmoothPeriod"}, A{"kaType"}}},
    {itTR, {A{"nSmoothPeriod"}, A{"kaType"}}},
    {itWilliamsR, {A{"nPeriod"}}},
    {itRavi, {A{"nSlow"}, A{"nFast"}}},
    {itAroonOsc, {A{"nPeriod"}}},
    {itAroonOscLine, {A{"nPeriod"}}},
    {itUltimateOscillator, {A{"nPeriod1"}, A{"nPeriod2"}, A{"nPeriod3"}}},
    {itVolatility, {A{"nPeriod"}, A{"kaType"}}},
    // Volume.
    {itVolume, {A{"bVolProj", B}, A{"bAggress", B}}},
    {itQuantidade, {A{"bVolProj", B}, A{"bAggress", B}}},
    {itOBV, {}},
    {itAvgOBV, {A{"nAvgPeriod"}, A{"kaAvgType"}}},
    {itAcDist, {}},
    {itWAD, {}},
    {itMoneyFlow, {}},
    {itMoneyFlowIndex, {A{"nPeriod"}}},
    {itMFI, {}},
    {itChaikinMoneyFlow, {A{"Period"}}},
    {itPriceVolumeTrend, {}},
    {itNegocios, {}},
    {itContadorCandle, {}},
    // Market and partner studies. The Darvas box's calculator reads no parameter; the top and bottom filter's reads
    // the number of bars that confirm a pivot.
    {itDarvasBox, {}},
    {itTopBottomDetector, {A{"nPeriod"}}},
    {itHSI, {}},
    {itWendro, {A{"nPeriod"}}},
    {itLinearRegressionChannel,
     {A{"Length"}, A{"UseUpperDev", B}, A{"UpperMult", F}, A{"UseLowerDev", B}, A{"LowerMult", F}}},
    {itDrusk, {A{"nPeriodRef"}, A{"kaTypeRef"}, A{"nPeriod1"}, A{"kaType1"}, A{"nPeriod2"}, A{"kaType2"}}},
    {itAutoFibo, {A{"Period"}, A{"Levels"}}},
    // The automatic Fibonacci with one level of the call's own, in percent of the range, in place of the standard
    // ones: line 0 is that level.
    {itAutoFiboCustom, {A{"Period"}, A{"CustomLevels", F}}, {}, {"HasCustomLevels", 1, B}, itAutoFibo},
    {itHeikinAshi, {A{"nPeriod"}, A{"kaType"}}},
    // Calculators built on sub-calculators, which the manager that makes them serves over the same series.
    {itADX, {A{"nPeriod"}, A{"nSmoothPeriod"}}},
    {itDI, {A{"nPeriod"}}},
    {itKeltner, {A{"sKeltnerMult", F}, A{"nDays"}, A{"kaType"}}},
    {itPriceOsc, {A{"Period1"}, A{"kaType1"}, A{"Period2"}, A{"kaType2"}}},
    {itBullPower, {A{"nPeriod"}, A{"kaType"}, A{"nSmoothPeriod"}}},
    {itBearPower, {A{"nPeriod"}, A{"kaType"}, A{"nSmoothPeriod"}}},
    {itChaikinOsc, {A{"nSlow"}, A{"nFast"}}},
    {itOBTR, {}},
    {itVSS, {A{"sMult", F}, A{"nPeriod"}, A{"Offset"}}},
    {itHullMovingAvg, {A{"Period"}}},
    {itAdaptiveMovingAvg, {A{"Period"}, A{"nFastSC"}, A{"nSlowSC"}}},
    {itAvgSeparation, {A{"Period"}, A{"kaType"}}},
    {itDTOscillator, {A{"nPeriodStoch"}, A{"nKSmooth"}, A{"kaKType"}, A{"nDSmooth"}, A{"kaDType"}}},
    {itATR, {A{"sDevs", F}, A{"nSmoothPeriod"}, A{"kaType"}}},
    // Calculators that read the asset's daily series, its adjustments or its book on the calculation thread. The
    // pivot's calculator turns three pairs of levels on whenever its own switch for them is present, whatever its
    // value, so the language's switch goes as the number of pairs' kind: 1 three pairs, 0 two.
    {itPivot, {A{"PivotbNormal", B}, A{"PivotLines"}}, c_strLongerSerie},
    {itPriorCote, {A{"PriorCoteType"}}, c_strDailyAdjusted},
    {itOpenDaily, {A{"DaysBack"}}, c_strDaily},
    {itAllTimeHigh, {}, c_strDaily},
    {itAllTimeLow, {}, c_strDaily},
    {itBidAsk, {}, c_strBook},
    {itContratosAbertos, {}, c_strOpenInterest},
    // Market and partner studies: built on sub-calculators, or on what only the calculation thread's asset holds.
    {itWeisWave, {A{"nPeriod"}}, c_strPriceSerie},
    {itBottomFinder, {}},
    {itPullbackFinder, {}},
    {itNerav, {A{"nPeriod"}}},
    {itNeravRoc, {A{"nPeriod"}}},
    {itVessak, {A{"nPeriod"}}},
    {itQuenridATR, {A{"sAtrOffSet", F}, A{"nPeriod"}, A{"nATRPeriod"}}},
    {itQuenridVH, {A{"sVHMultiplier", F}, A{"nPeriod"}, A{"nVHPeriod"}}},
    {itZorvikPower, {A{"nFirstPeriod"}, A{"nSecondPeriod"}, A{"nThirdPeriod"}, A{"nAverage"}}, c_strMinutePeriods},
    // The call's averaging kind is that of the ATR stop, its interval and deviation the stop's too; its switches turn
    // on the VWAP vote and the ATR stop vote.
    {itSepkin, {A{"rfRisk"}, A{"kaType"}, A{"nSmoothPeriod"}, A{"sDevs", F}, A{"bUseVWAP", B}, A{"bCloseATR", B}}, {}},
    {itImplicitVolatility, {A{"tmTheoreticalModel"}, A{"otOptionType"}}, c_strUnderlying},
    {itMirto, {}},
    {itZorvikScalp, {}, c_strTrades},
    {itVolSkavIndex, {}},
    {itQzvRobot, {}},
    {itPTAX, {}, c_strDollar},
    {itPTAXFuturo, {}, c_strDollar},
    {itTRPTAXFuturo, {}, c_strDollar},
    {itTRPTAX, {}, c_strDollar},
    // The aggressors' volumes, from the trades that only the calculation thread's series holds.
    {itVolAgressCompra, {}, c_strTrades},
    {itVolAgressVenda, {}, c_strTrades},
    {itVolAgressSaldo, {}, c_strTrades},
    {itVolAccAgressSaldo, {A{"avtVolType"}}, c_strTrades},
    {itAvgAgressTotal, {A{"nNumVar"}, A{"avtVolType"}, A{"absBuySell"}}, c_strTrades},
    {itAvgAgressBuySell, {A{"nNumVar"}, A{"avtVolType"}, A{"absBuySell"}}, c_strTrades},
    {itTimeAgressTotal, {A{"nNumVar"}}, c_strTrades},
    {itTimeAgressBuySell, {A{"nNumVar"}}, c_strTrades},
    {itTimeAgressSellBuy, {A{"nNumVar"}}, c_strTrades},
    // The power meter gives the program the aggressor quantity of one side: the call's side 0 is the buyers, which
    // the calculator reads as true. It counts the current day, or with a number of minutes the last that many, or
    // with a first date the days from it to the end date, or on without one.
    {itPowerMeter,
     {A{"PowerMeterSide", B, {}, afIsZero}, A{"PowerMeterMinutesInterval", I, "PowerMeterType", afWindowMinutes},
      A{"PowerMeterStartDate", F, {}, afDayStart}, A{"PowerMeterEndDate", F, {}, afDayEnd}},
     c_strTrades,
     {"PowerMeterLangStrategy", 1}},
    // The decision points' kind of display is their calculator's "itType".
    {itTRDecisionPoints, {A{"itType"}, A{"lnLine"}}, c_strDaily},
    {itDivergenceDetector,
     {A{"PivotLeft"}, A{"PivotRight"}, A{"MACD", B}, A{"MACDH", B}, A{"RSI", B}, A{"Stoch", B}, A{"CCI", B},
      A{"Momentum", B}, A{"OBV", B}, A{"DIOSC", B}, A{"VWMACD", B}, A{"Chaikin", B}, A{"MFI", B}}},
    // The volume profile's single values of its last period, from the asset's trades: one agent's financial volume,
    // average price and balance at the last bar, over the profile's kind of period; the price and the size of the
    // level that the line ranks (0 the largest), and the size at the price that the line gives, with the profile's
    // period, its length, the kind of size and the kinds of trades that it counts.
    {itLanguageVolumeAgent,
     {A{"AgentFilter"}, A{"Interval"}},
     c_strTrades,
     {"ReturnType", Ord(TAgentReturnType::artVol)},
     itVolumeProfile},
    {itLanguageAverageAgent,
     {A{"AgentFilter"}, A{"Interval"}},
     c_strTrades,
     {"ReturnType", Ord(TAgentReturnType::artAverage)},
     itVolumeProfile},
    {itLanguageBalanceAgent,
     {A{"AgentFilter"}, A{"Interval"}},
     c_strTrades,
     {"ReturnType", Ord(TAgentReturnType::artBalance)},
     itVolumeProfile},
    {itLanguageHighestVolumePrice,
     c_arVolumeLevelArguments,
     c_strTrades,
     {"ReturnType", Ord(TAgentReturnType::artHighestVolumePrice)},
     itVolumeProfile},
    {itLanguageHighestVolume,
     c_arVolumeLevelArguments,
     c_strTrades,
     {"ReturnType", Ord(TAgentReturnType::artHighestVolume)},
     itVolumeProfile},
    {itLanguageVolumeAtPrice,
     c_arVolumeLevelArguments,
     c_strTrades,
     {"ReturnType", Ord(TAgentReturnType::artVolumeAtPrice)},
     itVolumeProfile},
    // The crypto futures against their exchange prices.
    {itBTCPrice, {A{"SignalType"}}, c_strSpot},
    {itBTCSpread, {A{"SignalType"}}, c_strSpot},
    {itETHPrice, {A{"SignalType"}}, c_strSpot},
    {itETHSpread, {A{"SignalType"}}, c_strSpot},
    {itSOLPrice, {A{"SignalType"}}, c_strSpot},
    {itSOLSpread, {A{"SignalType"}}, c_strSpot},
};

// A slot of the language's type as a value of the calculator's type.
std::int64_t Converted(std::int64_t nSlot, TLanguageDataType From, TLanguageDataType To) {
  const bool bFromFloat = From == F;
  const bool bToFloat = To == F;
  if (bFromFloat == bToFloat) return To == B ? std::int64_t{nSlot != 0} : nSlot;
  if (bToFloat) return std::bit_cast<std::int64_t>(static_cast<double>(nSlot));
  const double value = std::bit_cast<double>(nSlot);
  if (To == B) return value != 0 ? 1 : 0;
  return static_cast<std::int64_t>(value);
}

}  // namespace

const TIndicatorCallMap* FindIndicatorCallMap(IndicatorType Type) {
  const auto found = std::ranges::find(c_arCallMaps, Type, &TIndicatorCallMap::Type);
  return found == std::end(c_arCallMaps) ? nullptr : found;
}

std::span<const TIndicatorCallMap> IndicatorCallMaps() { return c_arCallMaps; }

bool TIndicatorCallMap::HandsOn(std::size_t nIndex) const {
  if (nIndex >= arArguments.size()) return false;
  const TIndicatorArgumentMap& argument = arArguments[nIndex];
  if (!argument.strName.empty() || !argument.strAlsoName.empty()) return true;
  if (nIndex == 0) return false;
  const TIndicatorArgumentForm before = arArguments[nIndex - 1].Form;
  return before == afDateWithNextTime || before == afOptionalDateWithNextTime;
}

const TIndicatorFunctionRow* FindIndicatorFunctionRow(IndicatorType Type) {
  const auto rows = IndicatorFunctionRows();
  const auto found = std::ranges::find(rows, Type, &TIndicatorFunctionRow::Type);
  return found == rows.end() ? nullptr : &*found;
}

TIndicatorArguments::TIndicatorArguments(const TIndicatorFunctionRow& Row, std::span<const std::int64_t> Slots)
    : m_Row(Row) {
  const auto params = Row.Params();
  m_nCount = std::min(params.size(), m_arSlots.size());
  for (std::size_t k = 0; k < m_nCount; ++k) {
    const TIndicatorParamRow& param = params[k];
    // A float default is a whole number of the row.
    const std::int64_t fallback =
        param.Type == F ? std::bit_cast<std::int64_t>(static_cast<double>(param.nDefault)) : param.nDefault;
    m_arSlots[k] = k < Slots.size() ? Slots[k] : fallback;
  }
}

TLanguageDataType TIndicatorArguments::TypeAt(std::size_t nIndex) const { return m_Row.Params()[nIndex].Type; }

std::string TIndicatorArguments::KeyText() const {
  std::string text;
  for (std::size_t k = 0; k < m_nCount; ++k) {
    if (k > 0) text += ',';
    if (TypeAt(k) == F) {
      fmt::format_to(std::back_inserter(text), "{}", std::bit_cast<double>(m_arSlots[k]));
    } else {
      fmt::format_to(std::back_inserter(text), "{}", m_arSlots[k]);
    }
  }
  return text;
}

// The calculator's value of argument nIndex, and the value for its second name, by the argument's form.
std::pair<std::int64_t, std::int64_t> TIndicatorArguments::CalculatorValues(const TIndicatorArgumentMap& Argument,
                                                                            std::size_t nIndex) const {
  const std::int64_t value = Converted(m_arSlots[nIndex], TypeAt(nIndex), Argument.Type);
  switch (Argument.Form) {
    case afValue: break;
    case afIsZero: {
      const std::int64_t zero = Converted(m_arSlots[nIndex], TypeAt(nIndex), I) == 0 ? 1 : 0;
      return {zero, zero};
    }
    case afOptionalDateWithNextTime:
      if (Converted(m_arSlots[nIndex], TypeAt(nIndex), I) == 0) return {0, 0};
      [[fallthrough]];
    case afDateWithNextTime: {
      const auto whole = [&](std::size_t k) {
        return k < m_nCount ? static_cast<std::int32_t>(Converted(m_arSlots[k], TypeAt(k), I)) : 0;
      };
      // A date or time that does not exist throws, and the call reads 0 with the error logged.
      const std::int64_t date =
          std::bit_cast<std::int64_t>(LanguageDateTimeToDateTime(whole(nIndex), whole(nIndex + 1)));
      return {date, date};
    }
    case afWindowMinutes: {
      const bool bRange = nIndex + 1 < m_nCount && Converted(m_arSlots[nIndex + 1], TypeAt(nIndex + 1), I) != 0;
      TTradesPeriodType period = TTradesPeriodType::ptToday;
      if (value > 0) {
        period = TTradesPeriodType::ptHour;
      } else if (bRange) {
        period = TTradesPeriodType::ptCustom;
      }
      return {value, Ord(period)};
    }
    case afDayStart:
    case afDayEnd: {
      const auto date = static_cast<std::int32_t>(Converted(m_arSlots[nIndex], TypeAt(nIndex), I));
      if (date == 0) return {0, 0};
      // A date that does not exist throws, and the call reads 0 with the error logged.
      const TDateTime day = LanguageDateTimeToDateTime(date, 0) + (Argument.Form == afDayEnd ? 1 : 0);
      const std::int64_t bits = std::bit_cast<std::int64_t>(static_cast<double>(day));
      return {bits, bits};
    }
  }
  return {value, value};
}

ParamArray TIndicatorArguments::CalculatorParams(const TIndicatorCallMap& Map) const {
  // A class that serves several types reads which one it computes from "itType", some into a field of its own that
  // the type stamped on it afterwards does not reach. One calculator reads an argument under that name.
  ParamArray params;
  if (std::ranges::find(Map.arArguments, std::string_view("itType"), &TIndicatorArgumentMap::strName) ==
      Map.arArguments.end()) {
    const std::int64_t type = Ord(Map.Calculator());
    params.push_back({.Name = "itType", .ParamType = I, .DefaultValue = type, .Value = type});
  }
  if (!Map.Fixed.strName.empty()) {
    params.push_back({.Name = std::string(Map.Fixed.strName),
                      .ParamType = Map.Fixed.Type,
                      .DefaultValue = Map.Fixed.nValue,
                      .Value = Map.Fixed.nValue});
  }
  for (std::size_t k = 0; k < m_nCount && k < Map.arArguments.size(); ++k) {
    const TIndicatorArgumentMap& argument = Map.arArguments[k];
    if (argument.strName.empty() && argument.strAlsoName.empty()) continue;
    const auto [value, alsoValue] = CalculatorValues(argument, k);
    if (!argument.strName.empty()) {
      params.push_back(
          {.Name = std::string(argument.strName), .ParamType = argument.Type, .DefaultValue = value, .Value = value});
    }
    if (!argument.strAlsoName.empty()) {
      // The period of a window of minutes is an integer; a second name otherwise reads the same value.
      const TLanguageDataType type = argument.Form == afWindowMinutes ? I : argument.Type;
      params.push_back({.Name = std::string(argument.strAlsoName),
                        .ParamType = type,
                        .DefaultValue = alsoValue,
                        .Value = alsoValue});
    }
  }
  return params;
}

}  // namespace velmar
