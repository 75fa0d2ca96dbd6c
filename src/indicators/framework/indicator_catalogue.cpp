/*
 * Builds and serves a read-only table of indicator types, with a translated name, a description
 * and a group for each registered type, plus the names of the sample strategies.
 * InitIndicatorCatalogue fills a new catalogue from the constant tables below and then publishes
 * it through one shared pointer, which FreeIndicatorCatalogue empties. The lookups of rows and
 * library names read that pointer, so they depend on the initialisation having run. The conversion
 * to text and the two type tests use only the enum and the constant tables, and work without a
 * catalogue.
 */
#include "indicators/framework/indicator_catalogue.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>

#include "core/process_wide.h"
#include "core/translator.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

using enum IndicatorType;

// Types that get no row in the catalogue. FindIndicator returns null for them and GetIndicatorName
// throws, although IndicatorTypeToStr still gives them a text. None of them appears in the group
// tables or in c_arCustomAssetTypes, so leaving them out here doesn't orphan an entry elsewhere.
constexpr IndicatorType c_arUnregistered[] = {itGarch,        itCotation,          itIndicatorStrategy,
                                              itNeravBandSAR, itNeravBandSuperSAR, itCMR};

// The group tables share no type, which keeps a type's group independent of the order in which
// they are searched. Keep it so when adding one: a type listed twice would silently take the group
// that comes first in c_arGroups. Similar names can sit in different tables, as itMoneyFlowIndex
// is here, itMoneyFlow is among the oscillators and itMFI is in the volume table.
constexpr IndicatorType c_arTrend[] = {itAverage,
                                       itMACDHisto,
                                       itMACDLine,
                                       itChaikinMoneyFlow,
                                       itDI,
                                       itParabolic,
                                       itADX,
                                       itBalancePower,
                                       itBullPower,
                                       itBearPower,
                                       itDI_ADX,
                                       itDrusk,
                                       itZigZag,
                                       itHiLoActivator,
                                       itAroonOscLine,
                                       itSafeZoneUp,
                                       itSafeZoneDown,
                                       itFuraTeto,
                                       itFuraChao,
                                       itVWAP,
                                       itMACDHistoAndLine,
                                       itTillsonMA,
                                       itMoneyFlowIndex,
                                       itMirto,
                                       itMACDDifusor,
                                       itHullMovingAvg,
                                       itVWMA,
                                       itAdaptiveMovingAvg,
                                       itVWAPWeekly,
                                       itVWAPMonthly,
                                       itSepkin,
                                       itYarvoSossegado,
                                       itVWAPDate,
                                       itTWAP,
                                       itADXR,
                                       itChandeKrollStop,
                                       itVidya};
// The order inside a group table has no effect, since it is only searched for membership. itTR and
// itATR belong here, whereas itNATR is in the volatility table.
constexpr IndicatorType c_arOscillator[] = {itRSI,
                                            itCCI,
                                            itAcDist,
                                            itChaikinOsc,
                                            itFastStochastic,
                                            itSlowStochastic,
                                            itFullStochastic,
                                            itArmsEase,
                                            itTR,
                                            itMoneyFlow,
                                            itROC,
                                            itWilliamsR,
                                            itForceIndex,
                                            itTRIX,
                                            itTrixM,
                                            itPriceOsc,
                                            itAroonOsc,
                                            itRavi,
                                            itOBTR,
                                            itATR,
                                            itRSIStoch,
                                            itMomentumStochastic,
                                            itQuenridATR,
                                            itQuenridVH,
                                            itBottomFinder,
                                            itPullbackFinder,
                                            itWAD,
                                            itKVOLine,
                                            itKVOHisto,
                                            itKVOHistoAndLine,
                                            itLineAdvDec,
                                            itDarvasBox,
                                            itPriceVolumeTrend,
                                            itROCH,
                                            itCCIH,
                                            itDTOscillator,
                                            itUltimateOscillator,
                                            itThermometer,
                                            itCMO};
// Volume split by aggressor isn't here: itVolAgressCompra and its relatives are in the
// tape-reading table. An average stays with its base series in this table, as itAvgOBV does with
// itOBV.
constexpr IndicatorType c_arVolume[] = {itVolume,       itOBV,           itQuantidade, itMFI,     itNegocios,
                                        itVolumeComCor, itVolumeProfile, itAvgOBV,     itWeisWave};
// itVWAPBands is grouped here by its bands, while itVWAP and its weekly, monthly and dated forms
// are in the trend table. Moving a type between tables changes the group stored in its row the
// next time the catalogue is built.
constexpr IndicatorType c_arVolatility[] = {itStdDev,
                                            itBollingerBands,
                                            itEnvelope,
                                            itMomentum,
                                            itBollingerBPercent,
                                            itBollingerBandWidth,
                                            itVolatility,
                                            itKeltner,
                                            itVSS,
                                            itDonchian,
                                            itLowest,
                                            itHighest,
                                            itImplicitVolatility,
                                            itVolSkavIndex,
                                            itAvgVolatility,
                                            itVWAPBands,
                                            itNATR};
// A type added to the enum but to none of these tables raises no error; it simply lands in
// igOthers. That is how itWMA gets igOthers although itVWMA is in the trend table.
constexpr IndicatorType c_arTapeReading[] = {itVolAgressCompra,
                                             itVolAgressVenda,
                                             itVolAgressSaldo,
                                             itVolAccAgressSaldo,
                                             itAvgAgressCompra,
                                             itAvgAgressVenda,
                                             itAvgAgressTotal,
                                             itAvgAgressBuySell,
                                             itTimeAgressCompra,
                                             itTimeAgressVenda,
                                             itTimeAgressTotal,
                                             itTimeAgressBuySell,
                                             itTRDecisionPoints,
                                             itPTAX,
                                             itPTAXFuturo,
                                             itFlowHistogram,
                                             itTimeCandle,
                                             itCumulativeDelta,
                                             itTradeDetectorPrice,
                                             itTRPTAXFuturo,
                                             itTRPTAX,
                                             itTimeAgressSellBuy,
                                             itAgressorForce};

// Pairs a group with a view of its table. The span owns nothing, which works because the tables
// are constants at namespace scope and live as long as the program.
struct TGroupMembers {
  TIndicatorGroup Group;
  std::span<const IndicatorType> arTypes;
};

// Every other type is in igOthers.
constexpr TGroupMembers c_arGroups[] = {{TIndicatorGroup::igTrend, c_arTrend},
                                        {TIndicatorGroup::igOscillator, c_arOscillator},
                                        {TIndicatorGroup::igVolume, c_arVolume},
                                        {TIndicatorGroup::igVolatility, c_arVolatility},
                                        {TIndicatorGroup::igTapeReading, c_arTapeReading}};

// The types for which IsCustomAssetIndicatorType answers true. The list is independent of the
// groups: it takes in itPivot and itWMA, which fall into igOthers, and leaves out itVolume and
// itBullPower, which have a group. Near relatives can differ too, as itVolAgressSaldo is listed
// and itVolAccAgressSaldo is not. A new type answers false until it is added here, and nothing
// reports the omission.
constexpr IndicatorType c_arCustomAssetTypes[] = {itRSI,
                                                  itAverage,
                                                  itOBV,
                                                  itCCI,
                                                  itMACDHisto,
                                                  itMACDLine,
                                                  itAcDist,
                                                  itChaikinMoneyFlow,
                                                  itStdDev,
                                                  itBollingerBands,
                                                  itFastStochastic,
                                                  itSlowStochastic,
                                                  itFullStochastic,
                                                  itArmsEase,
                                                  itTR,
                                                  itDI,
                                                  itMoneyFlow,
                                                  itEnvelope,
                                                  itParabolic,
                                                  itADX,
                                                  itROC,
                                                  itWilliamsR,
                                                  itBalancePower,
                                                  itForceIndex,
                                                  itTRIX,
                                                  itMomentum,
                                                  itTrixM,
                                                  itPivot,
                                                  itDI_ADX,
                                                  itPercentAcum,
                                                  itDrusk,
                                                  itBollingerBandWidth,
                                                  itZigZag,
                                                  itVolatility,
                                                  itHiLoActivator,
                                                  itAroonOsc,
                                                  itMFI,
                                                  itAroonOscLine,
                                                  itKeltner,
                                                  itRavi,
                                                  itSafeZoneUp,
                                                  itSafeZoneDown,
                                                  itFuraTeto,
                                                  itFuraChao,
                                                  itATR,
                                                  itVWAP,
                                                  itRSIStoch,
                                                  itMM9Exp,
                                                  itDonchian,
                                                  itMACDHistoAndLine,
                                                  itLowest,
                                                  itMomentumStochastic,
                                                  itIchimokuCloud,
                                                  itQuenridATR,
                                                  itHighest,
                                                  itCandleCodeIndicator,
                                                  itPriorCote,
                                                  itWAD,
                                                  itTillsonMA,
                                                  itMoneyFlowIndex,
                                                  itKVOLine,
                                                  itKVOHisto,
                                                  itKVOHistoAndLine,
                                                  itTopBottomDetector,
                                                  itPriceVolumeTrend,
                                                  itVolAgressCompra,
                                                  itVolAgressVenda,
                                                  itVolAgressSaldo,
                                                  itMACDDifusor,
                                                  itROCH,
                                                  itCCIH,
                                                  itAvgVolatility,
                                                  itAvgOBV,
                                                  itVWMA,
                                                  itRenkoVTwo,
                                                  itAvgSeparation,
                                                  itHSI,
                                                  itVWAPWeekly,
                                                  itVWAPMonthly,
                                                  itZorvikStandard,
                                                  itVWAPBands,
                                                  itNerav,
                                                  itNeravSerie,
                                                  itNeravRoc,
                                                  itNeravRocSerie,
                                                  itWendroSerie,
                                                  itVessak,
                                                  itWendro,
                                                  itPVPC,
                                                  itVessakBanda,
                                                  itVessakDecisao,
                                                  itNeravSuperSar,
                                                  itNeravSar,
                                                  itVessakNeravSar,
                                                  itRegression,
                                                  itFlowHistogram,
                                                  itUltimateOscillator,
                                                  itVykVolFrequency,
                                                  itAdjustPriorCote,
                                                  itQzv0800,
                                                  itQzv1200,
                                                  itQzv1800,
                                                  itQzvAlaskaSquare,
                                                  itTimeCandle,
                                                  itEcocardiogramaFreq,
                                                  itContadorCandle,
                                                  itCumulativeDelta,
                                                  itDividendYield,
                                                  itVWAPDate,
                                                  itTWAP,
                                                  itKeshImplicitVolatility,
                                                  itHLC,
                                                  itRocNerav,
                                                  itNeravBand,
                                                  itWMA,
                                                  itLanguageEMA,
                                                  itCoppock,
                                                  itTypicalPrice,
                                                  itAveragePrice,
                                                  itContinuousLastValues,
                                                  itADXR,
                                                  itThermometer,
                                                  itCMO,
                                                  itNATR};

// These strings serve both as lookup keys and as the text shown, so changing one changes the key
// under which the sample is found. They are not indicator types and get no row in the catalogue.
constexpr const char* c_arSampleStrategies[] = {"SampleAverage", "SampleBollinger",  "SampleMACD",
                                                "SampleRSI",     "SampleStochastic", "SampleVWAP"};

// A row's place in the array is the ordinal of its type, so a lookup is a single index without a
// search. An empty optional marks a type that was not registered, which keeps it apart from a
// registered type whose texts happen to be empty.
struct TCatalogue {
  std::array<std::optional<TIndicatorCatalogueRow>, c_nIndicatorTypeCount> arRows;
  TLanguageLibraryNames Library;
};

// Returns the pointer itself by reference, so that the initialisation can replace it and
// FreeIndicatorCatalogue can empty it. It is null before the first and after the last of these
// calls. The catalogue behind it is const, so once published its rows and names don't change; they
// are only replaced as a whole.
std::unique_ptr<const TCatalogue>& Catalogue() { return ProcessWide<std::unique_ptr<const TCatalogue>>(); }

// A linear search, adequate for tables of this size, and one that lets them stay in any order. A
// switch to a binary search would need them sorted by enum value first, which they are not
// required to be.
bool Contains(std::span<const IndicatorType> types, IndicatorType type) {
  return std::ranges::find(types, type) != types.end();
}

// Runs once for each registered type while the catalogue is built; later readers take the group
// from the row. itRSI, for example, is not in the trend table, is found in the oscillator table
// and gives igOscillator without the remaining tables being searched.
TIndicatorGroup GroupOf(IndicatorType type) {
  for (const auto& [group, types] : c_arGroups) {
    if (Contains(types, type)) return group;
  }
  return TIndicatorGroup::igOthers;
}

void RegisterIndicatorType(TCatalogue& catalogue, IndicatorType type) {
  // The key is the enum name with the suffix appended, so a type named itRSI looks up itRSIName
  // and itRSIDescription. Renaming an enum constant therefore changes its translation keys as
  // well. The texts are stored in the row, so a change of language shows only after the catalogue
  // is built again.
  const auto text = [&](const char* suffix) { return Translate("VisualGraphicU", EnumName(type) + suffix); };
  catalogue.arRows[Ord(type)] = {
      .strName = text("Name"), .strDescription = text("Description"), .Group = GroupOf(type)};
}

// A sample has the same text for all its names.
void RegisterSample(TLanguageLibraryNames& library, const std::string& name) {
  // The four maps are filled together, so "SampleRSI" looked up in any of them gives "SampleRSI"
  // back. Filling only some would let a name resolve in one direction and not in the other.
  library.LibraryDisplayNames[name] = library.LibraryResourceByName[name] = name;
  library.LibraryPrettyNames[name] = library.LibraryDisplayByPrettyName[name] = name;
}

}  // namespace

// May be called again, for instance to fetch the texts anew. The old catalogue is then destroyed,
// and with it the rows and strings that earlier lookups returned by pointer or reference.
void InitIndicatorCatalogue() {
  auto catalogue = std::make_unique<TCatalogue>();
  for (const char* name : c_arSampleStrategies) RegisterSample(catalogue->Library, name);
  // Counts through the ordinals from 0 to c_nIndicatorTypeCount - 1, the same range that indexes
  // arRows, so a type added within that count is registered without a change here.
  for (int number = 0; number < c_nIndicatorTypeCount; ++number) {
    const auto type = static_cast<IndicatorType>(number);
    if (!Contains(c_arUnregistered, type)) RegisterIndicatorType(*catalogue, type);
  }
  // Published only when complete. If a translation or an allocation throws above, the half-built
  // catalogue is discarded and the previous one stays in use.
  Catalogue() = std::move(catalogue);
}

// Ends the life of the rows and names handed out so far. Calling it without a catalogue does
// nothing, and a later InitIndicatorCatalogue can build a new one.
void FreeIndicatorCatalogue() { Catalogue().reset(); }

// Null covers three cases alike: no catalogue, a value at or past the count, and an unregistered
// type. A returned row belongs to the catalogue, so it must not be kept across a rebuild or a
// release.
const TIndicatorCatalogueRow* FindIndicator(IndicatorType type) {
  // Both tests must come before the array access below: the first guards the dereference, the
  // second the index, which std::array's operator[] does not check.
  if (!Catalogue() || Ord(type) >= c_nIndicatorTypeCount) return nullptr;
  const auto& row = Catalogue()->arRows[Ord(type)];
  return row ? &*row : nullptr;
}

// For callers that expect the type to be registered; it throws where FindIndicator would return
// null. The reference points into the catalogue's row, so copy the string if it has to outlive a
// rebuild.
const std::string& GetIndicatorName(IndicatorType type) {
  const TIndicatorCatalogueRow* row = FindIndicator(type);
  if (!row) throw EListError("Item not found");
  return row->strName;
}

// Meant for the time between initialisation and release, as there is no default set of names to
// return. The reference ends with the catalogue it came from.
const TLanguageLibraryNames& LanguageLibraryNames() { return Deref(Catalogue()).Library; }

std::string IndicatorTypeToStr(IndicatorType type) {
  // A known type loses its two-letter prefix, so "itRSI" becomes "RSI". For an unknown value the
  // text from EnumName is kept whole, since cutting two characters there could remove part of the
  // value itself.
  return IsKnownEnum(type) ? EnumName(type).substr(2) : EnumName(type);
}

// Relies on the order of the enum: both ranges include their ends, and anything declared between
// the ends counts as well. A constant placed between the two ranges does not. Reordering the enum,
// or adding a constant after the last of a range, therefore calls for a look at these bounds.
bool IsCriptoMetricType(IndicatorType type) {
  return (type >= itCriptoUSDPrice && type <= itCriptoMiningDifficulty) ||
         (type >= itCriptoAddressBalance1in100K && type <= itCriptoTTCTokens);
}

// Reads only the constant table, so it also answers before the catalogue exists. The answer says
// nothing about whether the type has a row; use FindIndicator for that.
bool IsCustomAssetIndicatorType(IndicatorType type) { return Contains(c_arCustomAssetTypes, type); }

}  // namespace velmar
