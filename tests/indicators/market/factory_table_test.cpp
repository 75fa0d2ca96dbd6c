// The factory's table: every type that has a calculator creates its own class, carries its own type and, where the
// type fixes it, its number of lines; the other types give nil; the crypto metrics share one class.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "indicators/framework/indicator_catalogue.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// Adds nothing to the fixture and only gives the two tests below their suite name. Between them
// they sort indicator types into three groups: those with a row in c_Rows, those in c_NoRows that
// must yield nullptr, and the crypto metrics, which are picked out by a predicate and counted
// instead of listed.
class FactoryTable : public TMarketTest {};

// Gives the unqualified name of the object's dynamic class, so the table can hold plain strings
// and needs no header of the calculators. typeid looks through the base reference because
// TCalcIndicatorData is polymorphic; on a pointer it would name the static type.
std::string ClassOf(const TCalcIndicatorData& Calculator) {
  // Set to 0 by the demangler on success and to a negative value on failure.
  int status = 0;
  // With a null output buffer the demangler allocates the text with malloc, so the owner must
  // release it with std::free and not delete. On failure it returns null, for which unique_ptr
  // does not call the deleter.
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(Calculator).name(), nullptr, nullptr, &status), std::free);
  // The status is tested first because building a std::string from a null pointer is undefined. On
  // failure the mangled name is kept, so a comparison with the table fails with a readable clue
  // instead of crashing.
  const std::string full = status == 0 ? name.get() : typeid(Calculator).name();
  // Cuts everything up to the last colon: in "velmar::TRsiCalcSGDB" it stands at index 7, so the
  // result starts at 8 and is "TRsiCalcSGDB". Without any colon rfind gives npos, and npos + 1
  // wraps to 0, which keeps the whole string. This suits plain classes; a template with a
  // qualified argument would be cut inside its argument list.
  return full.substr(full.rfind(':') + 1);
}

// Each type with the class that serves it.
struct TRow {
  // The value passed to the manager, and except for the cases named in the test also the one the
  // calculator must report back.
  IndicatorType type;
  // Written out by hand so that inserting or moving an enumerator, which would shift the ordinals
  // after it, fails here.
  int number;  // as stored
  // Must match the class name exactly, without a namespace. Several types may name the same class:
  // itVolume, itQuantidade and itVolumeComCor all expect TVolumeCalcSGDB.
  const char* strClass;
  // Compared with the number of lines right after creation with no parameters. 0 is a real
  // expectation and not a way to skip the check: itNegocios must start with no lines at all.
  int nLines;  // -1: the class decides
};

// clang-format off
const TRow c_Rows[] = {
      {itRSI, 1, "TRsiCalcSGDB", -1},
      {itVolume, 2, "TVolumeCalcSGDB", 1},
      {itQuantidade, 35, "TVolumeCalcSGDB", 1},
      {itVolumeComCor, 83, "TVolumeCalcSGDB", 1},
      {itAverage, 3, "TAverageCalcSGDB", 1},
      {itOBV, 4, "TObvCalcSGDB", -1},
      {itAvgOBV, 121, "TObvCalcSGDB", -1},
      {itCCI, 5, "TCCICalcSGDB", -1},
      {itCCIH, 117, "TCCICalcSGDB", -1},
      {itMACDHisto, 6, "TMACDCalcSGDB", 1},
      {itMACDLine, 7, "TMACDCalcSGDB", 1},
      {itMACDHistoAndLine, 74, "TMACDCalcSGDB", 2},
      {itMACDDifusor, 113, "TMACDCalcSGDB", 1},
      {itAcDist, 8, "TAcDistCalcSGDB", -1},
      {itChaikinOsc, 9, "TChaikinOscilatorCalcSGDB", -1},
      {itChaikinMoneyFlow, 10, "TChaikinMoneyFlowCalcSGDB", -1},
      {itStdDev, 11, "TStdDevCalcSGDB", -1},
      {itBollingerBands, 12, "TBollingerBandsCalcSGDB", -1},
      {itFastStochastic, 13, "TFullStochasticCalcSGDB", -1},
      {itSlowStochastic, 14, "TFullStochasticCalcSGDB", -1},
      {itFullStochastic, 15, "TFullStochasticCalcSGDB", -1},
      {itMomentumStochastic, 76, "TFullStochasticCalcSGDB", -1},
      {itArmsEase, 16, "TArmsEaseCalcSGDB", -1},
      {itTR, 17, "TTRCalcSGDB", -1},
      {itDI, 18, "TDICalcSGDB", -1},
      {itDI_ADX, 38, "TDICalcSGDB", -1},
      {itMoneyFlow, 19, "TMoneyFlowCalcSGDB", -1},
      {itEnvelope, 20, "TEnvelopeCalcSGDB", -1},
      {itParabolic, 21, "TParabolicSarCalcSGDB", -1},
      {itADX, 22, "TAdxCalcSGDB", -1},
      {itROC, 23, "TRocCalcSGDB", -1},
      {itROCH, 116, "TRocCalcSGDB", -1},
      {itWilliamsR, 24, "TWilliamsRCalcSGDB", -1},
      {itBalancePower, 27, "TBalancePowerCalcSGDB", -1},
      {itForceIndex, 29, "TForceIndexCalcSGDB", -1},
      {itTRIX, 30, "TTRIXCalcSGDB", 1},
      {itBullPower, 31, "TBullPowerCalcSGDB", -1},
      {itBearPower, 32, "TBullPowerCalcSGDB", -1},
      {itMomentum, 33, "TMomentumCalcSGDB", -1},
      {itTrixM, 34, "TTRIXMCalcSGDB", -1},
      {itPivot, 36, "TPivotCalcSGDB", -1},
      {itPriceOsc, 37, "TPriceOscCalcSGDB", -1},
      {itPercentAcum, 39, "TPercentAcumCalcSGDB", -1},
      {itDrusk, 40, "TDruskCalcSGDB", -1},
      {itBollingerBPercent, 41, "TBollingerBPercentCalcSGDB", -1},
      {itBollingerBandWidth, 42, "TBollingerBandWidthCalcSGDB", -1},
      {itZigZag, 43, "TZigZagCalcSGDB", -1},
      {itVolatility, 45, "TVolatilityCalcSGDB", -1},
      {itAvgVolatility, 120, "TVolatilityCalcSGDB", -1},
      {itHiLoActivator, 48, "THiLoActivatorCalcSGDB", -1},
      {itAroonOsc, 49, "TAroonCalcSGDB", 1},
      {itAroonOscLine, 51, "TAroonCalcSGDB", 2},
      {itMFI, 50, "TMfiCalcSGDB", -1},
      {itKeltner, 52, "TKeltnerCalcSGDB", -1},
      {itRavi, 53, "TRaviCalcSGDB", -1},
      {itVSS, 55, "TVSSCalcSGDB", -1},
      {itSafeZoneUp, 56, "TSafeZoneUpCalcSGDB", -1},
      {itSafeZoneDown, 57, "TSafeZoneDownCalcSGDB", -1},
      {itNegocios, 58, "TNegociosCalcSGDB", 0},
      {itContratosAbertos, 60, "TContratosAbertosCalcSGDB", 0},
      {itSpread, 61, "TSpreadCalcSGDB", -1},
      {itFuraTeto, 62, "TFuraTetoCalc", -1},
      {itFuraChao, 63, "TFuraChaoCalc", -1},
      {itOBTR, 64, "TOBTRCalcSGDB", -1},
      {itATR, 66, "TATRCalcSGDB", -1},
      {itVWAP, 67, "TVWAPCalcSGBD", -1},
      {itVWAPWeekly, 130, "TVWAPCalcSGBD", -1},
      {itVWAPMonthly, 131, "TVWAPCalcSGBD", -1},
      {itVWAPDate, 262, "TVWAPCalcSGBD", -1},
      {itRSIStoch, 68, "TRsiStochasticCalcSGDB", -1},
      {itMM9Exp, 71, "TMediaMovel9ExpCalcSGDB", -1},
      {itIFR2, 72, "TIFR2Calc", -1},
      {itDonchian, 73, "TDonchianCalcSGDB", -1},
      {itLowest, 75, "TLowestCalcSGDB", -1},
      {itIchimokuCloud, 77, "TIchimokuCloudCalcSGDB", -1},
      {itQuenridATR, 78, "TQuenridATRCalcSGDB", -1},
      {itQuenridVH, 79, "TQuenridVHCalcSGDB", -1},
      {itHighest, 80, "THighestCalcSGDB", -1},
      {itImplicitVolatility, 81, "TImplicitVolatilityCalcSGDB", -1},
      {itCandleCodeIndicator, 82, "TCandleCodeCalcSGDB", -1},
      {itBottomFinder, 84, "TBottomFinderCalcSGDB", -1},
      {itPullbackFinder, 85, "TPullbackFinderCalcSGDB", -1},
      {itPriorCote, 86, "TPriorCoteCalcSGDB", -1},
      {itAdjustPriorCote, 190, "TPriorCoteCalcSGDB", -1},
      {itHeikinAshi, 87, "THeikinAshiCalcSGDB", -1},
      {itWAD, 88, "TWADCalcSGDB", -1},
      {itTillsonMA, 89, "TTillsonMACalcSGDB", -1},
      {itMoneyFlowIndex, 90, "TMoneyFlowIndexCalcSGDB", -1},
      {itKVOLine, 91, "TKVOCalcSGDB", 1},
      {itKVOHisto, 92, "TKVOCalcSGDB", 1},
      {itKVOHistoAndLine, 93, "TKVOCalcSGDB", 2},
      {itLineAdvDec, 94, "TLineAdvDecCalc", -1},
      {itDarvasBox, 95, "TDarvasBoxCalc", -1},
      {itTopBottomDetector, 96, "TTopBottomDetectorCalcSGDB", -1},
      {itPriceVolumeTrend, 97, "TPriceVolumeTrendCalc", -1},
      {itVolAgressCompra, 98, "TVolumeAgressorCalc", 1},
      {itVolAgressVenda, 99, "TVolumeAgressorCalc", 1},
      {itVolAgressSaldo, 100, "TVolumeAgressorCalc", 3},
      {itMirto, 102, "TMirtoCalc", -1},
      {itVolAccAgressSaldo, 103, "TVolumeAgressorAccCalc", -1},
      {itAvgAgressCompra, 104, "TAverageAgressorCalc", 2},
      {itAvgAgressVenda, 105, "TAverageAgressorCalc", 2},
      {itAvgAgressTotal, 106, "TAverageAgressorCalc", 2},
      {itAvgAgressBuySell, 107, "TAverageAgressorCalc", 4},
      {itTimeAgressCompra, 108, "TTimeAgressorCalc", 2},
      {itTimeAgressVenda, 109, "TTimeAgressorCalc", 2},
      {itTimeAgressTotal, 110, "TTimeAgressorCalc", 2},
      {itTimeAgressBuySell, 111, "TTimeAgressorCalc", 4},
      {itTimeAgressSellBuy, 400, "TTimeAgressorCalc", 4},
      {itVolumeProfile, 112, "TVolumeProfileCalc", -1},
      {itZorvikPower, 114, "TZorvikPowerCalc", -1},
      {itVolSkavIndex, 115, "TVolSkavIndexCalc", -1},
      {itHullMovingAvg, 118, "THullMovingAverageCalc", -1},
      {itZorvikScalp, 119, "TZorvikScalpCalc", -1},
      {itVWMA, 122, "TVWMACalc", -1},
      {itRenkoVTwo, 123, "TRenkoVTwoCalcSGDB", -1},
      {itAdaptiveMovingAvg, 124, "TAdaptiveMovingAverageCalc", -1},
      {itDTOscillator, 125, "TDTOscillatorCalc", -1},
      {itAvgSeparation, 126, "TAverageSeparationCalc", -1},
      {itZorvikForce, 127, "TZorvikForceCalc", -1},
      {itHSI, 128, "THsiCalcSGDB", -1},
      {itTRDecisionPoints, 129, "TTRDecisionPointsCalcSGDBU", 4},
      {itPTAX, 132, "TPTAXCalcSGDB", -1},
      {itPTAXFuturo, 133, "TPTAXCalcSGDB", -1},
      {itTRPTAXFuturo, 388, "TPTAXCalcSGDB", -1},
      {itTRPTAX, 389, "TPTAXCalcSGDB", -1},
      {itCandleAgressor, 137, "TCandleAgressorCalc", -1},
      {itBoletada, 138, "TBoletadaCalc", -1},
      {itPowerMeter, 139, "TPowerMeterCalc", -1},
      {itAgentAsset, 140, "TAgentAssetCalc", -1},
      {itAgentAssetTimeLine, 141, "TAgentAssetTimeLineCalc", -1},
      {itZorvikPowerAvg, 142, "TZorvikPowerAverageCalc", -1},
      {itZorvik, 143, "TZorvikCalcSGDB", -1},
      {itSepkin, 145, "TSepkinCalc", -1},
      {itVykCloud, 148, "TVykCloudCalcSGDB", -1},
      {itVykZones, 149, "TVykZonesCalcSGDB", -1},
      {itMACDVyk, 150, "TMACDVykCalcSGDB", 2},
      {itMACDVykIntraday, 161, "TMACDVykCalcSGDB", 2},
      {itTPOProfile, 151, "TTPOProfileCalc", -1},
      {itTrevaneAlarm, 152, "TTrevaneAlarmCalc", -1},
      {itVWAPBands, 162, "TVWAPBandsCalcSGDB", -1},
      {itNerav, 166, "TNeravCalcSGDB", -1},
      {itNeravSerie, 167, "TNeravSerieCalcSGDB", -1},
      {itNeravRoc, 168, "TNeravRocCalcSGDB", -1},
      {itNeravRocSerie, 169, "TNeravRocSerieCalcSGDB", -1},
      {itWendroSerie, 170, "TWendroSerieCalcSGDB", -1},
      {itVessak, 171, "TVessakCalcSGDB", -1},
      {itWendro, 172, "TWendroCalcSGDB", 1},
      {itWendroDouble, 173, "TWendroCalcSGDB", 2},
      {itPVPC, 174, "THalvetPVPCCalcSGDB", 6},
      {itPVPCFull, 175, "THalvetPVPCCalcSGDB", 16},
      {itVessakBanda, 176, "THalvetVessakBandaCalcSGDB", 6},
      {itVessakDecisao, 177, "THalvetVessakBandaCalcSGDB", 2},
      {itNeravSuperSar, 178, "TNeravSuperSarCalcSGDB", -1},
      {itNeravSar, 179, "TNeravSarCalcSGDB", -1},
      {itVessakNeravSar, 180, "TNeravSarCalcSGDB", -1},
      {itPriceGuide, 181, "TPriceGuideCalcSGDB", -1},
      {itRegression, 182, "TRegressionCalc", -1},
      {itGraficoAjuste, 183, "TGraficoAjusteCalcSGDB", -1},
      {itFlowHistogram, 184, "TFlowHistogramCalcSGDB", -1},
      {itWeisWave, 185, "TWeisWaveCalcSGDB", 1},
      {itWeisWaveForm, 186, "TWeisWaveCalcSGDB", 3},
      {itUltimateOscillator, 187, "TUltimateOscillatorCalcSGDB", -1},
      {itYarvoSossegado, 188, "TYarvoSossegadoCalcSGDB", -1},
      {itVykVolFrequency, 189, "TVykVolFrequencyCalcSGDB", -1},
      {itOstrelNCNV, 191, "TOstrelNCNVCalcSGDB", -1},
      {itOstrelColorRule, 192, "TOstrelColorRuleCalcSGDB", -1},
      {itEcocardiograma, 193, "TEcocardiogramaCalcSGDB", -1},
      {itQzv0800, 194, "TQzv0800Calc", -1},
      {itQzv1200, 195, "TQzv1200Calc", -1},
      {itQzv1800, 196, "TQzv1800Calc", -1},
      {itQzvAlaskaSquare, 197, "TQzvAlaskaSquareCalc", -1},
      {itTimeCandle, 198, "TTimeCandleCalc", -1},
      {itEcocardiogramaFreq, 199, "TEcocardiogramaFrequenciesCalc", -1},
      {itContadorCandle, 200, "TContadorCandleCalcSGDBU", -1},
      {itCumulativeDelta, 201, "TCumulativeDeltaCalc", -1},
      {itMarketWatchColorRule, 202, "TMarketWatchColorRuleCalcSGDB", -1},
      {itTradeDetectorPrice, 203, "TTradeDetectorCalc", -1},
      {itDividendYield, 204, "TDividendYieldCalcSGDB", -1},
      {itComparePrice, 263, "TComparePriceCalc", 2},
      {itUlvaneRobot, 264, "TUlvaneRobotCalc", -1},
      {itQzvRobot, 265, "TQzvRobotCalc", -1},
      {itMorvaneRobot, 266, "TMorvaneRobotCalc", -1},
      {itTWAP, 267, "TTWAPCalcSGDB", -1},
      {itLSPair, 268, "TLSPairCalc", 10},
      {itCorrelation, 269, "TCorrelationCalc", 1},
      {itCriptoMarketDominance, 270, "TMarketDominanceCalc", -1},
      {itExchangeEvolution, 271, "TExchangeEvolutionCalcSGDB", -1},
      {itPNB, 272, "TPNBCalcSGDB", -1},
      {itIndexPair, 273, "TIndexPairCalc", -1},
      {itOpenDaily, 381, "TOpenDailyCalcSGDB", -1},
      {itAutoFibo, 384, "TAutoFiboCalcSGDB", -1},
      {itLinearRegressionChannel, 385, "TLinearRegressionChannelCalcSGDB", -1},
      {itDivergenceDetector, 386, "TDivergenceDetectorCalcSGDB", -1},
      {itKeshImplicitVolatility, 387, "TKeshImplicitVolatilityCalcSGBD", -1},
      {itMarketThermometer, 390, "TMarketThermometerCalc", -1},
      {itJvxOscilador, 391, "TJvxOsciladorCalcSGDB", -1},
      {itJvxRastreador, 392, "TJvxRastreadorCalcSGDB", -1},
      {itHLC, 393, "THLCCalcSGDB", 6},
      {itBetaIndex, 394, "TBetaIndexCalc", -1},
      {itQvlARRGFlat, 398, "TQvlARRGCalcSGDB", -1},
      {itQvlARRG, 399, "TQvlARRGCalcSGDB", -1},
      {itKoldaIndicator, 401, "TKoldaIndicatorCalcSGDB", -1},
      {itRocNerav, 402, "TRocNeravCalcSGDB", -1},
      {itNeravBand, 403, "TNeravBandCalcSGDB", -1},
      {itWMA, 408, "TWMACalc", -1},
      {itBTCSpread, 414, "TBTCSpreadCalc", -1},
      {itBTCPrice, 415, "TBTCPriceCalc", -1},
      {itAllTimeHigh, 419, "TAllTimehighCalc", -1},
      {itAllTimeLow, 420, "TAllTimeLowCalc", -1},
      {itBidAsk, 421, "TBidAskCalc", -1},
      {itAssetPriceOverlay, 423, "TAssetPriceOverlayCalc", -1},
      {itETHPrice, 424, "TETHPriceCalc", -1},
      {itETHSpread, 425, "TETHSpreadCalc", -1},
      {itSOLPrice, 426, "TSOLPriceCalc", -1},
      {itSOLSpread, 427, "TSOLSpreadCalc", -1},
      {itSMC, 435, "TSMCCalcSGDB", -1},
      {itCMR, 439, "TCMRCalcSGDB", -1},
};

// A type for which a request must return nullptr; there is no class or line count to compare, only
// the stored number.
struct TNoRow {
  IndicatorType type;
  // Checked like the number of a TRow, since a type without a calculator still has a fixed
  // ordinal.
  int number;
};

// A type that gains a calculator has to move from here to c_Rows, and both expected sizes in the
// tests change with it. The 218 rows there, the 65 here and the 162 crypto metrics add up to 445,
// as many as the numbers from 0 to 444.
const TNoRow c_NoRows[] = {{itPrice, 0}, {itDIPlus, 25}, {itDIMinus, 26}, {itElliottFilter, 28}, {itComparison, 44}, {itGarch, 46}, {itGannSwing, 47}, {itVirtual, 54}, {itAjuste, 59}, {itHornel, 65}, {itTopTraders, 69}, {itWaC, 70}, {itLanguageIndicator, 101}, {itZorvikStandard, 134}, {itBookMapInd, 135}, {itLisotte, 136}, {itAutoPilot, 144}, {itColorStrategy, 146}, {itTradeStrategy, 147}, {itAlarmItem, 153}, {itLineAlarmItem, 154}, {itValueAlarmItem, 155}, {itFiboFanAlarmItem, 156}, {itFiboPriceAlarmItem, 157}, {itPitchforkAlarmItem, 158}, {itGannFanAlarmItem, 159}, {itPowerAlarmItem, 160}, {itInversionAlarmItem, 163}, {itSelectStrategy, 164}, {itAlarmStrategy, 165}, {itLanguageRobot, 205}, {itCripto, 206}, {itTextStrategy, 382}, {itLanguageStudyStrategy, 383}, {itMultLineAlarmItem, 395}, {itCotation, 396}, {itIndicatorStrategy, 397}, {itNeravBandSAR, 404}, {itNeravBandSuperSAR, 405}, {itInsiderTradesPrice, 406}, {itInsiderVolume, 407}, {itLongShort, 409}, {itAutoFiboCustom, 410}, {itLanguageVolumeAgent, 411}, {itLanguageAverageAgent, 412}, {itLanguageBalanceAgent, 413}, {itLanguageHighestVolumePrice, 416}, {itLanguageHighestVolume, 417}, {itLanguageVolumeAtPrice, 418}, {itVariationAnalysis, 422}, {itLanguageEMA, 428}, {itHalfTrend, 429}, {itCoppock, 430}, {itLast, 431}, {itTypicalPrice, 432}, {itAveragePrice, 433}, {itContinuousLastValues, 434}, {itADXR, 436}, {itChandeKrollStop, 437}, {itAjusteDolar, 438}, {itVidya, 440}, {itThermometer, 441}, {itCMO, 442}, {itNATR, 443}, {itAgressorForce, 444}};
// clang-format on

TEST_F(FactoryTable, EachTypeCreatesItsClass) {
  // Pins the table's size so that a row cannot be dropped or added unnoticed; the loop alone would
  // pass with fewer rows. Being fatal, it ends the test before any calculator is created.
  ASSERT_EQ(std::size(c_Rows), 218u);
  OnCalc([] {
    // One manager serves all rows, which is what lets the count after the loop reveal a calculator
    // left over from any of them.
    TCalcIndicatorManager& manager = *Loader().GetAsset(c_Petr)->IndicatorManager();
    for (const TRow& row : c_Rows) {
      // The rows fail on the same source lines, so the trace is what tells which type a message
      // belongs to.
      SCOPED_TRACE(EnumName(row.type));
      EXPECT_EQ(Ord(row.type), row.number);
      // Declared outside the try block because the checks after it read the pointer.
      TCalcIndicatorData* calculator = nullptr;
      try {
        // The empty parameter list means that each class must be constructible from its own
        // defaults. The first argument is the same -1 for each row, so the release below goes by
        // pointer and not by that number.
        calculator = manager.RequestIndicatorDataSerie(-1, TSerieLevel::lvMinute, 1, 1, row.type, {}, nullptr);
      } catch (const std::exception& error) {
        // Reports the exception against this row and moves on. Uncaught, it would leave the lambda
        // and the remaining rows would go unchecked; without the continue, the checks below would
        // work on a null pointer.
        ADD_FAILURE() << error.what();
        continue;
      }
      // Fatal because the next lines dereference the pointer. Inside a lambda it returns from the
      // lambda only, so a null result, unlike an exception, also skips the remaining rows and the
      // final count.
      ASSERT_NE(calculator, nullptr);
      // This and the checks after it are non-fatal, so a mismatch still reaches the release at the
      // end of the loop body.
      EXPECT_EQ(ClassOf(*calculator), row.strClass);
      // A Heikin-Ashi calculator stands for the price; the average price by volume reports the type of its period.
      if (std::string_view(row.strClass) != "TVWAPCalcSGBD") {
        // Skipped for the four rows of TVWAPCalcSGBD: itVWAP, itVWAPWeekly, itVWAPMonthly and
        // itVWAPDate. The itHeikinAshi row must report itPrice, although requesting itPrice itself
        // gives nullptr, so a reported type is not necessarily one that can be requested.
        EXPECT_EQ(calculator->IndType(), row.type == itHeikinAshi ? itPrice : row.type);
      }
      // Rows with -1 stop here; the guard also keeps -1 from turning into a huge unsigned number
      // in the cast below.
      if (row.nLines >= 0) {
        // Counts lines, not bars: Values() holds one vector per line. The count can depend on the
        // type within one class, as TMACDCalcSGDB has 1 line for itMACDLine and 2 for
        // itMACDHistoAndLine.
        EXPECT_EQ(calculator->Values().size(), static_cast<std::size_t>(row.nLines));
      }
      // Released within the same pass, so calculators do not pile up and the pointer is not used
      // again.
      manager.UnrequestIndicatorDataSerie(calculator);
    }
    // Holds only if each release took effect and a request that threw left nothing registered.
    EXPECT_EQ(manager.IndicatorCount(), 0);
  });
}

// Covers the types outside c_Rows in two steps: first the ones that must yield nothing, then the
// crypto metrics, found by walking the whole enumeration.
TEST_F(FactoryTable, TheOtherTypesGiveNilAndTheCryptoMetricsShareOneClass) {
  ASSERT_EQ(std::size(c_NoRows), 65u);
  OnCalc([] {
    TCalcIndicatorManager& manager = *Loader().GetAsset(c_Petr)->IndicatorManager();
    for (const TNoRow& row : c_NoRows) {
      EXPECT_EQ(Ord(row.type), row.number) << EnumName(row.type);
      // Non-fatal, so one wrong type does not hide the others. A calculator returned here by
      // mistake is not released, and would then also show in the count after the loop.
      EXPECT_EQ(manager.RequestIndicatorDataSerie(-1, TSerieLevel::lvMinute, 1, 1, row.type, {}, nullptr), nullptr)
          << EnumName(row.type);
    }
    // A refused request must leave no trace: returning nullptr is not enough if the manager has
    // already registered something for it.
    EXPECT_EQ(manager.IndicatorCount(), 0);
    EXPECT_EQ(manager.SGDBCount(), 0);

    // Counted because the loop below checks only what the predicate selects; if it selected
    // nothing, the loop would pass without testing anything.
    int metrics = 0;
    // Walks ordinals instead of a list, so a newly added metric is checked without editing a
    // table. This relies on the types being numbered from 0 without gaps.
    for (std::size_t n = 0; n < c_nIndicatorTypeCount; ++n) {
      const auto type = static_cast<IndicatorType>(n);
      if (!IsCriptoMetricType(type)) continue;
      ++metrics;
      // Asks whether a calculator exists without creating one, which keeps the walk over the
      // metrics cheap; a single metric is created afterwards as the sample.
      EXPECT_TRUE(HasIndicatorCalculator(type)) << EnumName(type);
    }
    // Up to 444, the numbers found in neither table are 207 to 261 and 274 to 380, that is 55 +
    // 107 = 162. Adding or removing a metric means changing this figure.
    EXPECT_EQ(metrics, 162);
    TCalcIndicatorData* usd =
        manager.RequestIndicatorDataSerie(-1, TSerieLevel::lvMinute, 1, 1, itCriptoUSDPrice, {}, nullptr);
    // Stops the lambda before the pointer is dereferenced below.
    ASSERT_NE(usd, nullptr);
    EXPECT_EQ(ClassOf(*usd), "TCriptoCalcSGDB");
    // The class is shared, so its name cannot tell metrics apart; the calculator has to carry the
    // type it was requested with.
    EXPECT_EQ(usd->IndType(), itCriptoUSDPrice);
    // Ties the sample to its stored number, 207, the first one after the two tables' run from 0 to
    // 206.
    EXPECT_EQ(Ord(usd->IndType()), 207);
    manager.UnrequestIndicatorDataSerie(usd);
  });
}

}  // namespace
}  // namespace velmar::test
