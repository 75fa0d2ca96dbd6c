// The built-in indicator functions and their registration.
#include "strategy/library/language_indicator_functions.h"

#include <memory>
#include <string>

#include "indicators/framework/indicator_catalogue.h"
#include "strategy/compiler/language_symbol_table.h"
#include "strategy/library/language_function_description.h"
#include "strategy/library/language_indicator_parameters.h"

namespace velmar {

namespace {

using enum IndicatorType;
// Short names for the three types that the rows use, so that a row of the table stays readable on
// one line.
constexpr TLanguageDataType I = TLanguageDataType::dtInteger;
constexpr TLanguageDataType F = TLanguageDataType::dtFloat;
constexpr TLanguageDataType B = TLanguageDataType::dtBoolean;

// A parameter named by its translated text.
constexpr TIndicatorParamRow P(std::string_view strKey, TLanguageDataType Type, std::int64_t nDefault,
                               bool bVar = false) {
  // strKey is a key for the parameter texts and not the name a user sees; MakeParam looks the name
  // up when the functions are registered.
  return {.strName = strKey, .Naming = TParamNaming::pnText, .Type = Type, .nDefault = nDefault, .bVar = bVar};
}
// By its translated text and a fixed suffix.
constexpr TIndicatorParamRow PS(std::string_view strKey, std::string_view strSuffix, TLanguageDataType Type,
                                std::int64_t nDefault) {
  // Lets several parameters share one translated word and still have different names. The three
  // intervals of UltiOsci use the key Interval with the suffixes 1, 2 and 3, so only one text
  // needs translating.
  return {.strName = strKey,
          .Naming = TParamNaming::pnTextSuffix,
          .Type = Type,
          .nDefault = nDefault,
          .strSuffix = strSuffix};
}
// By a fixed name, the same in every language.
constexpr TIndicatorParamRow PF(std::string_view strName, TLanguageDataType Type, std::int64_t nDefault,
                                bool bVar = false) {
  // Naming is not set here and keeps the default of the row type. The name is used letter for
  // letter, so it must not be a translation key.
  return {.strName = strName, .Type = Type, .nDefault = nDefault, .bVar = bVar};
}
// A fixed name whose default is given as text too.
constexpr TIndicatorParamRow PT(std::string_view strName, TLanguageDataType Type, std::int64_t nDefault,
                                bool bVar = false) {
  // With bDefaultText set, MakeParam fills DefaultStr as well: a boolean default of 1 also becomes
  // the text True.
  return {.strName = strName, .Type = Type, .nDefault = nDefault, .bVar = bVar, .bDefaultText = true};
}

// Gives the last argument of a parameter a readable name in the rows, where a bare true would say
// nothing.
constexpr bool c_bVar = true;

// A row holds the function name, the number of its indicator kind, the kind, the parameters in
// call order and, where it applies, how many of them are optional: SlowStochastic has three
// parameters, two of them optional. Defaults are whole numbers even for float parameters, so
// Deviation starts at 2. The name need not resemble the kind, as Kelbrin with itSepkin shows; the
// number ties the two together. A new row needs a unique name, the right number and a higher
// c_nIndicatorFunctionCount.
constexpr TIndicatorFunctionRow c_arIndicatorFunctions[] = {
    {"AccAgressSaldo", 103, itVolAccAgressSaldo, {P("Type", I, 0)}},
    {"AvgTrueRange", 17, itTR, {P("Interval", I, 20), P("Type", I, 0)}},
    {"AccuDistr", 8, itAcDist, {}},
    {"AccuDistrW", 88, itWAD, {}},
    {"ADX", 22, itADX, {P("Interval", I, 9), P("Average", I, 9)}},
    {"ArmsEaseOfMov", 16, itArmsEase, {P("Average", I, 9), P("Type", I, 0)}},
    {"AroonOsc", 49, itAroonOsc, {P("Interval", I, 9)}},
    {"BalanceOfPower", 27, itBalancePower, {P("Average", I, 9), P("Type", I, 0)}},
    {"BearPower", 32, itBearPower, {P("Interval", I, 9), P("Type", I, 0), P("AverageInterval", I, 1)}},
    {"BullPower", 31, itBullPower, {P("Interval", I, 9), P("AverageType", I, 0), P("AverageInterval", I, 1)}},
    {"AroonLin", 51, itAroonOscLine, {P("Interval", I, 9)}},
    {"BollingerBands", 12, itBollingerBands, {P("Deviation", F, 2), P("AverageInterval", I, 20), P("Type", I, 0)}},
    {"AutoFibonacci", 384, itAutoFibo, {P("Interval", I, 144), P("Levels", I, 7)}},
    {"AutoFibonacciCustom", 410, itAutoFiboCustom, {P("Interval", I, 144), P("ValueLevel", F, 0)}},
    {"Pivot", 36, itPivot, {PF("Normal", B, 1), P("ThreeLines", B, 0)}},
    {"DonchianCh", 73, itDonchian, {P("Interval", I, 20)}},
    {"BollingerBPerc", 41, itBollingerBPercent, {P("Deviation", F, 2), P("AverageInterval", I, 20), P("Type", I, 0)}},
    {"BollingerBandW", 42, itBollingerBandWidth, {P("Deviation", F, 2), P("AverageInterval", I, 20), P("Type", I, 0)}},
    {"CCI", 5, itCCI, {P("Interval", I, 21)}},
    {"ChaikinMoneyFlow", 10, itChaikinMoneyFlow, {P("Interval", I, 14)}},
    {"OpenInterest", 60, itContratosAbertos, {}},
    {"DarvasBox", 95, itDarvasBox, {}},
    {"TopBottomDetector", 96, itTopBottomDetector, {P("Interval", I, 2)}},
    {"DiPDiM", 18, itDI, {P("Interval", I, 14)}},
    {"DruskIndex",
     40,
     itDrusk,
     {PS("AverageInterval", "R", I, 8), PS("Type", "R", I, 0), PS("AverageInterval", "1", I, 3), PS("Type", "1", I, 0),
      PS("AverageInterval", "2", I, 20), PS("Type", "2", I, 0)}},
    {"Envelope", 20, itEnvelope, {P("Deviation", F, 2), P("AverageInterval", I, 20), P("Type", I, 0)}},
    {"SlowStochastic",
     14,
     itSlowStochastic,
     {P("Interval", I, 14), P("AverageInterval", I, 3, c_bVar), P("AverageType", I, 0, c_bVar)},
     2},
    {"FastStochastic",
     13,
     itFastStochastic,
     {P("Interval", I, 14), P("AverageInterval", I, 1, c_bVar), P("AverageType", I, 0, c_bVar)},
     2},
    {"FullStochastic",
     15,
     itFullStochastic,
     {P("Interval", I, 14), P("AverageInterval", I, 3), P("AverageType", I, 0)},
     2},
    {"DTOscillator",
     125,
     itDTOscillator,
     {P("StochasticPeriod", I, 12), PS("Interval", "SK", I, 8), PS("Type", "SK", I, 0), PS("Interval", "SD", I, 5),
      PS("Type", "SD", I, 0)}},
    {"ForceIndex", 29, itForceIndex, {P("Interval", I, 13), P("Type", I, 1)}},
    {"QuenridATR", 78, itQuenridATR, {P("Factor", F, 2), P("MaxMinInterval", I, 20), P("ATRInterval", I, 0)}},
    {"QuenridVH", 79, itQuenridVH, {P("Factor", F, 2), P("MaxMinInterval", I, 20), P("VHInterval", I, 0)}},
    {"FuraChao", 63, itFuraChao, {P("Coefficient", F, 2), P("Offset", I, 20)}},
    {"FuraTeto", 62, itFuraTeto, {P("Coefficient", F, 2), P("Offset", I, 20)}},
    {"HeikinAshi", 87, itHeikinAshi, {P("Interval", I, 13), P("Type", I, 1)}},
    {"HiloActivator", 48, itHiLoActivator, {P("Interval", I, 3)}},
    {"IchimokuCloud", 77, itIchimokuCloud, {PF("Tenkan-Sen", I, 9), PF("Kijun-Sen", I, 26), PF("SenkouSpanB", I, 52)}},
    {"RSI", 1, itRSI, {P("Interval", I, 12), P("Type", I, 0)}},
    {"RsiStochastic", 68, itRSIStoch, {P("Interval", I, 12)}},
    {"KeltnerCh", 52, itKeltner, {P("Deviation", F, 2), P("Interval", I, 20), P("Type", I, 1)}},
    {"KVO", 93, itKVOHistoAndLine, {P("LongAverage", I, 55), P("ShortAverage", I, 34), P("Signal", I, 13)}},
    {"MACD", 74, itMACDHistoAndLine, {P("LongAverage", I, 26), P("ShortAverage", I, 12), P("Signal", I, 9)}},
    {"MFI", 50, itMFI, {}},
    {"MomentumStochastic", 76, itMomentumStochastic, {P("Interval", I, 14)}},
    {"Momentum", 33, itMomentum, {P("Interval", I, 10), P("Average", I, 3), P("Type", I, 0)}},
    {"MoneyFlow", 19, itMoneyFlow, {}},
    {"MoneyFlowIndex", 90, itMoneyFlowIndex, {P("Interval", I, 14)}},
    {"Trades", 58, itNegocios, {}},
    {"ContadorDeCandle", 200, itContadorCandle, {}},
    {"BrivantoBottomFinder", 84, itBottomFinder, {}},
    {"BrivantoPullBackFinder", 85, itPullbackFinder, {}},
    {"BrivantoWeisWave", 185, itWeisWave, {P("Interval", I, 3)}},
    {"OBV", 4, itOBV, {}},
    {"OBVAvg", 121, itAvgOBV, {P("Interval", I, 10), P("Type", I, 3)}},
    {"OnBalanceTR", 64, itOBTR, {}},
    {"ChaikinOsc", 9, itChaikinOsc, {P("LongAverage", I, 10), P("ShortAverage", I, 3)}},
    {"PriceOsc",
     37,
     itPriceOsc,
     {PS("Average", "1", I, 12), PS("Type", "1", I, 1), PS("Average", "2", I, 21), PS("Type", "2", I, 1)}},
    {"PriorCote", 86, itPriorCote, {P("Type", I, 3)}},
    {"PTAX", 132, itPTAX, {}},
    {"PTAXFuturo", 133, itPTAXFuturo, {}},
    {"TRPTAXFuturo", 388, itTRPTAXFuturo, {}},
    {"TRPTAX", 389, itTRPTAX, {}},
    {"DecisionPoints", 129, itTRDecisionPoints, {P("Type", I, 0), P("Line", I, 0)}},
    {"Mirto", 102, itMirto, {}},
    {"Ravi", 53, itRavi, {P("LongAverage", I, 65), P("ShortAverage", I, 7)}},
    {"ROC", 23, itROC, {P("Interval", I, 9), P("Average", I, 9), P("Type", I, 0)}},
    {"ParabolicSAR", 21, itParabolic, {P("Factor", F, 0), P("Limit", F, 0)}},
    {"AllTimeHigh", 419, itAllTimeHigh, {}},
    {"AllTimeLow", 420, itAllTimeLow, {}},
    {"StopATR", 66, itATR, {P("Deviation", F, 2), P("Interval", I, 20), P("Type", I, 1)}},
    {"SafeZoneDownTrend", 57, itSafeZoneDown, {P("Multiplier", F, 2), P("Interval", I, 10), P("Offset", I, 0)}},
    {"SafeZoneUpTrend", 56, itSafeZoneUp, {P("Multiplier", F, 2), P("Interval", I, 10), P("Offset", I, 0)}},
    {"PriceVolumeTrend", 97, itPriceVolumeTrend, {}},
    {"Tilson", 89, itTillsonMA, {P("Factor", F, 0), P("Average", I, 3)}},
    {"TRIX", 30, itTRIX, {P("Average", I, 0), P("Type", I, 1)}},
    {"TRIXM", 34, itTrixM, {P("Average", I, 9), P("Type", I, 1)}},
    {"HistVolatility", 45, itVolatility, {P("Average", I, 22), P("Type", I, 1)}},
    {"ImpliedVolatility", 81, itImplicitVolatility, {P("Model", B, 0), P("OptionType", B, 0)}},
    {"AgressionVolBuy", 98, itVolAgressCompra, {}},
    {"AgressionVolBalance", 100, itVolAgressSaldo, {}},
    {"AgressionVolSell", 99, itVolAgressVenda, {}},
    {"FinancialVol", 2, itVolume, {P("VolumeProjected", B, 0), P("AgressorOnly", B, 0)}, 1},
    {"QuantityVol", 35, itQuantidade, {P("VolumeProjected", B, 0), P("AgressorOnly", B, 0)}, 1},
    {"VSS", 55, itVSS, {P("Multiplier", F, 2), P("Interval", I, 5), P("Offset", I, 0)}},
    {"VWAP", 67, itVWAP, {P("Interval", I, 1)}},
    {"Williams", 24, itWilliamsR, {P("Interval", I, 14)}},
    {"VWAPWeekly", 130, itVWAPWeekly, {}},
    {"VWAPMonthly", 131, itVWAPMonthly, {}},
    {"AvgAgrTotal", 106, itAvgAgressTotal, {P("VariationAlert", I, 3), P("VolumeType", I, 0), P("RatioType", I, 0)}},
    {"AvgAgrBuySell",
     107,
     itAvgAgressBuySell,
     {P("VariationAlert", I, 3), P("VolumeType", I, 0), P("RatioType", I, 0)}},
    {"TimeAgrTotal", 110, itTimeAgressTotal, {P("VariationAlert", I, 3)}},
    {"TimeAgrBuySell", 111, itTimeAgressBuySell, {P("VariationAlert", I, 3)}},
    {"TimeAgrSellBuy", 400, itTimeAgressSellBuy, {P("VariationAlert", I, 3)}},
    {"ZorvikPower",
     114,
     itZorvikPower,
     {PS("Interval", "1", I, 2), PS("Interval", "2", I, 5), PS("Interval", "3", I, 15), P("Average", I, 20)}},
    {"ZorvikAggression", 119, itZorvikScalp, {}},
    {"HSI", 128, itHSI, {}},
    {"LSVolatilityIndex", 115, itVolSkavIndex, {}},
    {"HullMovingAverage", 118, itHullMovingAvg, {P("Interval", I, 8)}},
    {"VWMA", 122, itVWMA, {P("Interval", I, 8)}},
    {"RenkoVTwo",
     123,
     itRenkoVTwo,
     {P("Interval", I, 20), P("Open", F, 2), P("Offset", I, 0), PF("UseCustomDate", B, 0, c_bVar),
      PF("CustomDate", I, 0, c_bVar), PF("CustomTime", I, 0, c_bVar)},
     3},
    {"AdaptiveMovingAverage",
     124,
     itAdaptiveMovingAvg,
     {P("Interval", I, 10), PF("FastSC", I, 2), PF("SlowSC", I, 30)}},
    {"AvgSeparation", 126, itAvgSeparation, {P("Average", I, 21), P("Type", I, 0)}},
    {"Nerav", 166, itNerav, {P("Interval", I, 10)}},
    {"NeravROC", 168, itNeravRoc, {P("Interval", I, 72)}},
    {"Vessak", 171, itVessak, {P("Interval", I, 10)}},
    {"Wendro", 172, itWendro, {P("Interval", I, 10)}},
    {"Kelbrin",
     145,
     itSepkin,
     {P("Risk", I, 0), P("CalculateMode", I, 0), P("Interval", I, 20), P("Deviation", F, 2), P("UseVwap", B, 0),
      P("UseAtr", B, 0)}},
    {"QzvRobot", 265, itQzvRobot, {}},
    {"OpenDaily", 381, itOpenDaily, {PF("DaysBack", I, 0)}},
    {"UltiOsci",
     187,
     itUltimateOscillator,
     {PS("Interval", "1", I, 7), PS("Interval", "2", I, 14), PS("Interval", "3", I, 28)}},
    {"VWAPDate", 262, itVWAPDate, {PF("Date", I, 0), PF("Time", I, 0)}},
    {"LinearRegressionChannel",
     385,
     itLinearRegressionChannel,
     {P("Interval", I, 100), P("UseUpperDeviation", B, 1), P("UpperDeviation", F, 2), P("UseLowerDeviation", B, 1),
      P("LowerDeviation", F, 2)}},
    {"PowerMeter",
     139,
     itPowerMeter,
     {PT("Side", I, 0), PT("Minutes", I, 0), PT("InitialDate", I, 0, c_bVar), PT("EndDate", I, 0, c_bVar)},
     3},
    {"FastWMA", 408, itWMA, {P("Interval", I, 9)}},
    {"SMA", 3, itAverage, {P("Interval", I, 9), P("ValueType", I, 0), P("AverageType", I, 0)}, 2},
    {"EMA", 428, itLanguageEMA, {P("Interval", I, 9), P("ValueType", I, 0)}, 1},
    {"DivergenceDetector",
     386,
     itDivergenceDetector,
     {PF("NumLeftCandles", I, 5), PF("NumRightCandles", I, 5), PF("MACD", B, 0), PF("MACDHistogram", B, 0),
      PF("RSI", B, 0), PF("Stochastic", B, 0), PF("CCI", B, 0), PF("Momentum", B, 0), PF("OBV", B, 0),
      PF("Diosc", B, 0), PF("VWmacd", B, 0), PF("ChaikinMoneyFlow", B, 0), PF("MoneyFlowIndex", B, 0)},
     11},
    {"VolumeAgent", 411, itLanguageVolumeAgent, {PF("AgentID", I, 0), P("Interval", I, 0)}},
    {"AvgAgent", 412, itLanguageAverageAgent, {PF("AgentID", I, 0), P("Interval", I, 0)}},
    {"BalanceAgent", 413, itLanguageBalanceAgent, {PF("AgentID", I, 0), P("Interval", I, 0)}},
    {"HighestVolumePrice",
     416,
     itLanguageHighestVolumePrice,
     {PF("Interval", I, 2), PT("Offset", I, 1), PT("Type", I, 1), PT("Standard", B, 1), PT("Auction", B, 1),
      PT("Cross", B, 1)},
     5},
    {"HighestVolume",
     417,
     itLanguageHighestVolume,
     {PF("Interval", I, 2), PT("Offset", I, 1), PT("Type", I, 1), PT("Standard", B, 1), PT("Auction", B, 1),
      PT("Cross", B, 1)},
     5},
    {"VolumeAtPrice",
     418,
     itLanguageVolumeAtPrice,
     {PF("Interval", I, 2), PT("Offset", I, 1), PT("Type", I, 0), PT("Standard", B, 1), PT("Auction", B, 1),
      PT("Cross", B, 1)},
     5},
    {"SOLPrice", 426, itSOLPrice, {PF("SignalType", I, 0)}, 1},
    {"SOLSpread", 427, itSOLSpread, {PF("SignalType", I, 0)}, 1},
    {"BTCPrice", 415, itBTCPrice, {PF("SignalType", I, 0)}, 1},
    {"BTCSpread", 414, itBTCSpread, {PF("SignalType", I, 0)}, 1},
    {"ETHPrice", 424, itETHPrice, {PF("SignalType", I, 0)}, 1},
    {"ETHSpread", 425, itETHSpread, {PF("SignalType", I, 0)}, 1},
    {"BidAsk", 421, itBidAsk, {}},
};

// The count is a constant of its own, so adding or removing a row without changing it stops the
// build here instead of leaving users of the constant with a wrong size.
static_assert(std::size(c_arIndicatorFunctions) == c_nIndicatorFunctionCount);

// Each row's number is its kind's own, and no name comes twice.
constexpr bool RowsAgree() {
  for (std::size_t i = 0; i < std::size(c_arIndicatorFunctions); ++i) {
    const TIndicatorFunctionRow& row = c_arIndicatorFunctions[i];
    // The number is written out next to the kind, and registration stores it in nOffset. If the
    // enumeration is reordered, this comparison fails rather than letting a function name lead to
    // another indicator.
    if (Ord(row.Type) != row.nTypeNumber) return false;
    // The sign is tested before the cast, since a negative number turned into an unsigned one
    // would become huge. Having all parameters optional is allowed, as in SOLPrice with one of
    // one.
    if (row.nOptional < 0 || static_cast<std::size_t>(row.nOptional) > row.nParams) return false;
    // Starting at i + 1 compares each pair once and never a row with itself. The names are
    // compared as written in the table, before NormalizeName.
    for (std::size_t j = i + 1; j < std::size(c_arIndicatorFunctions); ++j)
      if (row.strName == c_arIndicatorFunctions[j].strName) return false;
  }
  return true;
}
// The check runs in the compiler, so a wrong row costs nothing at run time and cannot reach a
// running program.
static_assert(RowsAgree());

// Booleans are spelled as words and the rest as decimal numbers: Standard with default 1 gives
// True, while Offset with default 1 gives 1.
std::string DefaultText(const TIndicatorParamRow& Param) {
  if (Param.Type == TLanguageDataType::dtBoolean) return Param.nDefault != 0 ? "True" : "False";
  return std::to_string(Param.nDefault);
}

// Turns a table row into the record that a description stores. Names supplies the translated
// words, so the resulting name depends on the language in use, except for fixed names.
ParamRec MakeParam(const TIndicatorParamRow& Param, const TIndicatorParameterNames& Names) {
  ParamRec param;
  switch (Param.Naming) {
    case TParamNaming::pnFixed: param.Name = Param.strName; break;
    case TParamNaming::pnText: param.Name = Names.Name(Param.strName); break;
    // The suffix is added after the translation and is the same in all languages.
    case TParamNaming::pnTextSuffix: param.Name = Names.Name(Param.strName) + std::string(Param.strSuffix); break;
  }
  param.ParamType = Param.Type;
  param.DefaultValue = Param.nDefault;
  // The current value starts out equal to the default, so a parameter that nobody sets still has
  // its intended value.
  param.Value = Param.nDefault;
  // Rows not built with PT leave DefaultStr as the record was created; for them the default is
  // found in DefaultValue alone.
  if (Param.bDefaultText) param.DefaultStr = DefaultText(Param);
  param.IsVarParam = Param.bVar;
  return param;
}

}  // namespace

// A view of the constant table, without a copy. The table lives as long as the program, so the
// span can be kept.
std::span<const TIndicatorFunctionRow> IndicatorFunctionRows() { return c_arIndicatorFunctions; }

// Adds one name and one description per table row to the given symbol table. Each call builds new
// descriptions, with parameter names in the language that is active at that moment; a later change
// of language does not reach descriptions that already exist.
void RegisterIndicatorFunctions(TLanguageSymbolTable& Table) {
  // Fetched once and held for the whole loop, so all functions take their parameter names from the
  // same set of texts.
  const auto names = IndicatorParameterNames();
  for (const TIndicatorFunctionRow& row : c_arIndicatorFunctions) {
    const PNameRecord name = Table.AllocName();
    // Two spellings are kept: the one from the row for display, and the normalized one as the name
    // that the symbol table works with.
    name->strPrettyName = row.strName;
    name->strName = TLanguageSymbolTable::NormalizeName(row.strName);
    name->Token = TLanguageToken::tkIdentifier;
    name->Id_Type = IDType::Indicator_Type;
    name->Id_DataType = TLanguageDataType::dtFloat;
    // For these names the offset field carries the indicator kind, for example 17 for
    // AvgTrueRange. It is the number that RowsAgree has checked against the kind.
    name->nOffset = row.nTypeNumber;
    // Built without table, ranges or code, as an indicator has no compiled instructions of its
    // own. Its parameters therefore have to be added by hand below. Shared ownership is used
    // because the name record keeps the description.
    auto description = std::make_shared<TLanguageFunctionDescription>(
        name->strName, StrategyKind::skUser, nullptr, nullptr, nullptr, nullptr, std::string(), name->strPrettyName);
    // The catalogue exists during a run; a compilation before it, or in a tool, goes without the texts.
    const TIndicatorCatalogueRow* entry = FindIndicator(row.Type);
    // Without a catalogue entry the summary and the help are set to empty texts, which also
    // replaces the help default of the description. Registration goes on, because parameters and
    // types do not depend on the catalogue.
    description->SetSummary({entry ? entry->strDescription : std::string()});
    description->SetHelp(entry ? entry->strLanguageHelp : std::string());
    // AddParameter appends, so the order in the row becomes the order of the arguments in a call.
    // Swapping two entries in a row would change the meaning of existing programs.
    for (const TIndicatorParamRow& param : row.Params()) description->AddParameter(MakeParam(param, *names));
    // A new description already has zero optional parameters, so rows without a number need no
    // call.
    if (row.nOptional != 0) description->SetOptionalParamCount(row.nOptional);
    // The one function here that gets a list of return names; for the others nothing is set at
    // this point.
    if (row.Type == itPowerMeter) description->SetListReturns({"Agressor"});
    // Moves the pointer out, so description is empty from here on; further settings belong above
    // this line.
    name->FunctionDesc = std::move(description);
    // Comes last, when the name, its types and its description are complete, so the table does not
    // receive a half-filled record.
    Table.AddName(name, SymbolTableType::sstIndicator);
  }
}

}  // namespace velmar
