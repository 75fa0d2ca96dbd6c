/*
 * Fills the registry that leads from an indicator type to the function building its calculator.
 * Most entries come from row templates that differ in what they hand to the class: nothing extra,
 * a number, the type or a flag. Two classes with other constructor signatures have small functions
 * of their own. Nothing is registered until the one public function runs, so it has to run before
 * the first of these calculators is requested. Each type is registered once, so the order of the
 * lines carries no meaning.
 */
#include "indicators/classic/classic_calculators.h"

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/average_price_calc_sgdb.h"
#include "indicators/classic/bollinger_calc_sgdb.h"
#include "indicators/classic/breadth_calc_sgdb.h"
#include "indicators/classic/break_lines_calc.h"
#include "indicators/classic/candle_calc_sgdb.h"
#include "indicators/classic/cci_calc_sgdb.h"
#include "indicators/classic/daily_projections_calc_sgdb.h"
#include "indicators/classic/directional_calc_sgdb.h"
#include "indicators/classic/extremes_calc_sgdb.h"
#include "indicators/classic/heikin_ashi_calc_sgdb.h"
#include "indicators/classic/hilo_calc_sgdb.h"
#include "indicators/classic/hsi_calc_sgdb.h"
#include "indicators/classic/hull_adaptive_calc.h"
#include "indicators/classic/ichimoku_calc_sgdb.h"
#include "indicators/classic/keltner_atr_calc_sgdb.h"
#include "indicators/classic/macd_calc_sgdb.h"
#include "indicators/classic/money_flow_calc_sgdb.h"
#include "indicators/classic/obv_money_flow_calc_sgdb.h"
#include "indicators/classic/parabolic_sar_calc_sgdb.h"
#include "indicators/classic/percent_acum_calc_sgdb.h"
#include "indicators/classic/pivot_calc_sgdb.h"
#include "indicators/classic/power_calc_sgdb.h"
#include "indicators/classic/price_line_calc_sgdb.h"
#include "indicators/classic/prior_levels_calc_sgdb.h"
#include "indicators/classic/range_oscillator_calc_sgdb.h"
#include "indicators/classic/renko_calc_sgdb.h"
#include "indicators/classic/rsi_calc_sgdb.h"
#include "indicators/classic/rsi_stochastic_calc_sgdb.h"
#include "indicators/classic/safe_zone_calc_sgdb.h"
#include "indicators/classic/setup_calc_sgdb.h"
#include "indicators/classic/smooth_calc_indicator.h"
#include "indicators/classic/smoothed_oscillator_calc_sgdb.h"
#include "indicators/classic/tillson_calc_sgdb.h"
#include "indicators/classic/volatility_calc_sgdb.h"
#include "indicators/classic/volatility_stop_calc_sgdb.h"
#include "indicators/classic/volume_accumulation_calc.h"
#include "indicators/classic/volume_calc_sgdb.h"
#include "indicators/classic/volume_force_calc_sgdb.h"
#include "indicators/classic/vwap_calc_sgbd.h"
#include "indicators/classic/williams_ravi_calc_sgdb.h"
#include "indicators/classic/wma_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/calculator_rows.h"

namespace velmar {
namespace {

// A row for a class told whether its type is the averaged one.
template <class TCalc, bool bAvg>
TCalculatorConstructor AvgRow() {
  // The flag is a template argument, so the lambda captures nothing and can convert to a plain
  // function pointer. The type it receives is dropped, because the flag already says which variant
  // to build.
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    // The parameter array arrives by value and is moved on, so it must not be read after this
    // call.
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams), bAvg);
  };
}

// Unlike AvgRow, this passes the requested type on to the class. The two closing numbers are fixed
// here, so a caller that needs others cannot get them through the registry.
TCalcIndicatorPtr NewAverage(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                             ParamArray lstParams) {
  return MakeCalculator<TAverageCalcSGDB>(nID, a_itType, a_pdbData, std::move(lstParams), 1, 0);
}

// TTRIXCalcSGDB also wants the type, but just one number after the parameters, so NewAverage's
// argument list would not fit it.
TCalcIndicatorPtr NewTrix(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
  return MakeCalculator<TTRIXCalcSGDB>(nID, a_itType, a_pdbData, std::move(lstParams), 1);
}

}  // namespace

void RegisterClassicCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itRSI, Row<TRsiCalcSGDB>());
  // NewAverage is itself the constructor function and goes in without parentheses, while
  // Row<...>() is a call that returns one.
  RegisterIndicatorCalculator(itAverage, NewAverage);
  RegisterIndicatorCalculator(itStdDev, Row<TStdDevCalcSGDB>());
  RegisterIndicatorCalculator(itEnvelope, Row<TEnvelopeCalcSGDB>());

  // Heikin-Ashi candles, and the price view that other calculators read them through.
  RegisterIndicatorCalculator(itHeikinAshi, Row<THeikinAshiCalcSGDB>());
  // This registration is separate from the type registry and names no indicator type. Removing it
  // would leave itHeikinAshi registered but take the view away from the calculators that read
  // through it.
  RegisterPriceViewConstructor(&TCustomCalcHeikinAshiSGDB::Create);

  // Averages built on the average and deviation lines, and the chained and weighted averages.
  RegisterIndicatorCalculator(itBollingerBands, Row<TBollingerBandsCalcSGDB>());
  RegisterIndicatorCalculator(itBollingerBandWidth, Row<TBollingerBandWidthCalcSGDB>());
  RegisterIndicatorCalculator(itBollingerBPercent, Row<TBollingerBPercentCalcSGDB>());
  RegisterIndicatorCalculator(itWMA, Row<TWMACalc>());
  RegisterIndicatorCalculator(itTillsonMA, Row<TTillsonMACalcSGDB>());

  // Channels and stops on the true range, and lines derived from sub-averages.
  RegisterIndicatorCalculator(itKeltner, Row<TKeltnerCalcSGDB>());
  RegisterIndicatorCalculator(itATR, Row<TATRCalcSGDB>());
  RegisterIndicatorCalculator(itHullMovingAvg, Row<THullMovingAverageCalc>());
  RegisterIndicatorCalculator(itAdaptiveMovingAvg, Row<TAdaptiveMovingAverageCalc>());
  RegisterIndicatorCalculator(itAvgSeparation, Row<TAverageSeparationCalc>());

  // MACD.
  RegisterIndicatorCalculator(itMACDHisto, LinesRow<TMACDCalcSGDB, 1>());
  RegisterIndicatorCalculator(itMACDLine, LinesRow<TMACDCalcSGDB, 1>());
  RegisterIndicatorCalculator(itMACDHistoAndLine, LinesRow<TMACDCalcSGDB, 2>());
  RegisterIndicatorCalculator(itMACDDifusor, LinesRow<TMACDCalcSGDB, 1>());

  // Accumulations over the whole series.
  RegisterIndicatorCalculator(itPercentAcum, Row<TPercentAcumCalcSGDB>());
  RegisterIndicatorCalculator(itCMR, Row<TCMRCalcSGDB>());

  // The smoothed family.
  RegisterIndicatorCalculator(itArmsEase, Row<TArmsEaseCalcSGDB>());
  RegisterIndicatorCalculator(itTR, Row<TTRCalcSGDB>());
  RegisterIndicatorCalculator(itTRIX, NewTrix);
  RegisterIndicatorCalculator(itTrixM, Row<TTRIXMCalcSGDB>());

  // Volume and trades.
  for (const IndicatorType type : {itVolume, itQuantidade, itVolumeComCor}) {
    RegisterIndicatorCalculator(type, TypedRow<TVolumeCalcSGDB>());
  }
  // The number is 0 here, not the 1 or 2 of the MACD types. It is a compile-time argument, so
  // changing it affects every calculator of this type.
  RegisterIndicatorCalculator(itNegocios, LinesRow<TNegociosCalcSGDB, 0>());
  RegisterIndicatorCalculator(itTimeCandle, Row<TTimeCandleCalc>());
  RegisterIndicatorCalculator(itContadorCandle, Row<TContadorCandleCalcSGDBU>());

  // Money flow.
  RegisterIndicatorCalculator(itMoneyFlow, Row<TMoneyFlowCalcSGDB>());
  RegisterIndicatorCalculator(itMoneyFlowIndex, Row<TMoneyFlowIndexCalcSGDB>());
  // itMFI and itMoneyFlowIndex have similar names but different classes, so a change to one
  // calculator does not reach the other.
  RegisterIndicatorCalculator(itMFI, Row<TMfiCalcSGDB>());
  RegisterIndicatorCalculator(itWAD, Row<TWADCalcSGDB>());

  // Volume force.
  RegisterIndicatorCalculator(itKVOLine, LinesRow<TKVOCalcSGDB, 1>());
  RegisterIndicatorCalculator(itKVOHisto, LinesRow<TKVOCalcSGDB, 1>());
  RegisterIndicatorCalculator(itKVOHistoAndLine, LinesRow<TKVOCalcSGDB, 2>());
  RegisterIndicatorCalculator(itOBTR, Row<TOBTRCalcSGDB>());
  RegisterIndicatorCalculator(itChaikinOsc, Row<TChaikinOscilatorCalcSGDB>());

  // Range oscillators.
  RegisterIndicatorCalculator(itAroonOsc, LinesRow<TAroonCalcSGDB, 1>());
  RegisterIndicatorCalculator(itAroonOscLine, LinesRow<TAroonCalcSGDB, 2>());
  RegisterIndicatorCalculator(itUltimateOscillator, Row<TUltimateOscillatorCalcSGDB>());
  RegisterIndicatorCalculator(itDTOscillator, Row<TDTOscillatorCalc>());

  // Directional index, powers and the price oscillator.
  RegisterIndicatorCalculator(itADX, Row<TAdxCalcSGDB>());
  RegisterIndicatorCalculator(itBullPower, Row<TBullPowerCalcSGDB>());
  // The bear power is built by the bull power's class, so any change to TBullPowerCalcSGDB reaches
  // both types.
  RegisterIndicatorCalculator(itBearPower, Row<TBullPowerCalcSGDB>());
  RegisterIndicatorCalculator(itPriceOsc, Row<TPriceOscCalcSGDB>());

  // Volatility stop and average prices.
  RegisterIndicatorCalculator(itVSS, Row<TVSSCalcSGDB>());
  RegisterIndicatorCalculator(itVWAPBands, Row<TVWAPBandsCalcSGDB>());
  RegisterIndicatorCalculator(itTWAP, Row<TTWAPCalcSGDB>());

  // Strength index.
  RegisterIndicatorCalculator(itHSI, Row<THsiCalcSGDB>());

  // Smoothed price oscillators and stochastics.
  RegisterIndicatorCalculator(itMomentum, Row<TMomentumCalcSGDB>());
  RegisterIndicatorCalculator(itROC, Row<TRocCalcSGDB>());
  // itROC and itROCH get the same class through the same row, so both show whatever TRocCalcSGDB
  // computes.
  RegisterIndicatorCalculator(itROCH, Row<TRocCalcSGDB>());
  RegisterIndicatorCalculator(itBalancePower, Row<TBalancePowerCalcSGDB>());
  RegisterIndicatorCalculator(itForceIndex, Row<TForceIndexCalcSGDB>());
  // All four stochastics are one calculator that receives its type, so a change to the class has
  // to be checked against each of them.
  for (const IndicatorType type : {itFastStochastic, itSlowStochastic, itFullStochastic, itMomentumStochastic}) {
    RegisterIndicatorCalculator(type, TypedRow<TFullStochasticCalcSGDB>());
  }

  // Setups.
  RegisterIndicatorCalculator(itMM9Exp, Row<TMediaMovel9ExpCalcSGDB>());
  RegisterIndicatorCalculator(itIFR2, Row<TIFR2Calc>());

  // Price reference lines and the renko channel.
  RegisterIndicatorCalculator(itHLC, Row<THLCCalcSGDB>());
  RegisterIndicatorCalculator(itPriceGuide, Row<TPriceGuideCalcSGDB>());
  RegisterIndicatorCalculator(itOpenDaily, Row<TOpenDailyCalcSGDB>());
  RegisterIndicatorCalculator(itAllTimeHigh, Row<TAllTimehighCalc>());
  RegisterIndicatorCalculator(itAllTimeLow, Row<TAllTimeLowCalc>());
  RegisterIndicatorCalculator(itBidAsk, Row<TBidAskCalc>());
  RegisterIndicatorCalculator(itRenkoVTwo, Row<TRenkoVTwoCalcSGDB>());

  // Trailing stops and channels.
  RegisterIndicatorCalculator(itHiLoActivator, Row<THiLoActivatorCalcSGDB>());
  RegisterIndicatorCalculator(itParabolic, Row<TParabolicSarCalcSGDB>());
  RegisterIndicatorCalculator(itFuraTeto, Row<TFuraTetoCalc>());
  RegisterIndicatorCalculator(itFuraChao, Row<TFuraChaoCalc>());
  // The two directions have a class each, unlike the bull and bear powers, so a change on one side
  // must be repeated on the other where both need it.
  RegisterIndicatorCalculator(itSafeZoneUp, Row<TSafeZoneUpCalcSGDB>());
  RegisterIndicatorCalculator(itSafeZoneDown, Row<TSafeZoneDownCalcSGDB>());
  RegisterIndicatorCalculator(itDonchian, Row<TDonchianCalcSGDB>());
  RegisterIndicatorCalculator(itLowest, Row<TLowestCalcSGDB>());
  RegisterIndicatorCalculator(itHighest, Row<THighestCalcSGDB>());
  RegisterIndicatorCalculator(itIchimokuCloud, Row<TIchimokuCloudCalcSGDB>());

  // Levels of a longer period.
  RegisterIndicatorCalculator(itPivot, Row<TPivotCalcSGDB>());
  RegisterIndicatorCalculator(itPriorCote, Row<TPriorCoteCalcSGDB>());
  // Both types share TPriorCoteCalcSGDB, and the row itself does not mark which of them is wanted.
  RegisterIndicatorCalculator(itAdjustPriorCote, Row<TPriorCoteCalcSGDB>());
  // Building this calculator has effects beyond the object: with price data it creates a daily
  // series, and it asks the asset's manager for adjustment data if there is one. Its destructor
  // undoes both, so it should not be built merely to be looked at.
  RegisterIndicatorCalculator(itPNB, Row<TPNBCalcSGDB>());

  // Breadth and open interest.
  RegisterIndicatorCalculator(itLineAdvDec, Row<TLineAdvDecCalc>());
  RegisterIndicatorCalculator(itContratosAbertos, LinesRow<TContratosAbertosCalcSGDB, 0>());

  // Channel oscillators.
  RegisterIndicatorCalculator(itCCI, Row<TCCICalcSGDB>());
  // The class always starts out as itCCI. A calculator for itCCIH reports the right type only
  // after LoadParams has read the itType parameter.
  RegisterIndicatorCalculator(itCCIH, Row<TCCICalcSGDB>());
  RegisterIndicatorCalculator(itWilliamsR, Row<TWilliamsRCalcSGDB>());
  RegisterIndicatorCalculator(itRavi, Row<TRaviCalcSGDB>());
  RegisterIndicatorCalculator(itRSIStoch, Row<TRsiStochasticCalcSGDB>());
  // itDI and itDI_ADX share a class, while itADX above has its own.
  RegisterIndicatorCalculator(itDI, Row<TDICalcSGDB>());
  RegisterIndicatorCalculator(itDI_ADX, Row<TDICalcSGDB>());

  // Volatility.
  RegisterIndicatorCalculator(itVolatility, AvgRow<TVolatilityCalcSGDB, false>());
  RegisterIndicatorCalculator(itAvgVolatility, AvgRow<TVolatilityCalcSGDB, true>());

  // Volume accumulation.
  RegisterIndicatorCalculator(itAcDist, Row<TAcDistCalcSGDB>());
  RegisterIndicatorCalculator(itPriceVolumeTrend, Row<TPriceVolumeTrendCalc>());
  RegisterIndicatorCalculator(itVWMA, Row<TVWMACalc>());
  RegisterIndicatorCalculator(itOBV, Row<TObvCalcSGDB>());
  // The averaged type uses the plain type's class and, unlike the volatility pair, gets no flag
  // from its row.
  RegisterIndicatorCalculator(itAvgOBV, Row<TObvCalcSGDB>());
  RegisterIndicatorCalculator(itChaikinMoneyFlow, Row<TChaikinMoneyFlowCalcSGDB>());
  // The variants differ in type only, yet they use Row, not the TypedRow of the volume and
  // stochastic loops. Switching rows would call for a matching constructor in TVWAPCalcSGBD.
  for (const IndicatorType type : {itVWAP, itVWAPWeekly, itVWAPMonthly, itVWAPDate}) {
    RegisterIndicatorCalculator(type, Row<TVWAPCalcSGBD>());
  }
}

}  // namespace velmar
