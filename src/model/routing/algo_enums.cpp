/*
 * Turns the codes of algorithmic orders into captions or into fixed names. Most functions index a
 * table with the enum value, so a table's order must follow its enum. Values past the end are
 * handled in one of two ways: CaptionOrUnknown shows the unknown caption, while EntryOrLast
 * repeats the last entry. AlgoCaption then translates the chosen key; names that skip it stay the
 * same in each language.
 */
#include "model/routing/algo_enums.h"

#include <algorithm>
#include <string_view>

#include "model/routing/algo_texts.h"
#include "model/routing/printable_names.h"

namespace velmar {
namespace {

// A translation key, not the final text: it still has to pass through AlgoCaption.
constexpr std::string_view c_strUnknownKey = "Unknown";

// The tables below hold a translation key for each value from 0 on.
template <class E, std::size_t N>
std::string CaptionOrUnknown(const std::string_view (&keys)[N], E value) {
  // The index is checked against the table's size before the read, so a value without an entry
  // never reaches past the array.
  const std::size_t index = Ord(value);
  return AlgoCaption(index < N ? keys[index] : c_strUnknownKey);
}

// The last entry doubles as the answer for larger values, so appending an entry also changes that
// fallback.
template <class E, std::size_t N>
std::string_view EntryOrLast(const std::string_view (&entries)[N], E value) {
  return entries[std::min<std::size_t>(Ord(value), N - 1)];
}

}  // namespace

std::string AlgorithmKindToString(TAlgoTaskType type) {
  using enum TAlgoTaskType;
  // Each Alt type shares the caption of its plain form. "Spread" and "Basket" are returned as they
  // are, without a translation.
  switch (type) {
    case ttParticipativa:
    case ttParticipativaAlt: return AlgoCaption("tr_Participativa");
    case ttSpread:
    case ttSpreadAlt: return "Spread";
    case ttCustom: return AlgoCaption("tr_Custom");
    case ttDireta: return AlgoCaption("tr_Direct");
    case ttConditional: return AlgoCaption("tr_Condicional");
    case ttBasket: return "Basket";
    default: return AlgoCaption(c_strUnknownKey);
  }
}

std::string TaskStatusToString(TAlgoTaskStatus status) {
  // There are 18 keys, for 0 to 17. A status of 40 is clamped to 17 and reads as "WaitingQuit".
  static constexpr std::string_view keys[] = {
      "Sent",      "Waiting",   "Working",           "Done",          "PartiallyDone", "Inactive",
      "Rejected",  "Canceled",  "PartiallyCanceled", "Paused",        "Created",       "NotSent",
      "Rejecting", "Encilhado", "WaitingAuction",    "tr_AntiGaming", "ReplayDone",    "WaitingQuit"};
  return AlgoCaption(EntryOrLast(keys, status));
}

std::string TaskSourceToCaption(TTaskSource source) {
  // Entries 10 and 11 reuse the keys of 1 and 2, so these sources look alike to the user;
  // TaskSourceToString keeps them apart.
  static constexpr std::string_view keys[] = {"tsUnknown",          "tsParticipativaForm",    "tsSpreadForm",
                                              "tsLongShortForm",    "tsOptionsExecutionForm", "tsCSVImportForm",
                                              "CashCarry",          "tsOportunistaForm",      "tsBloombergForm",
                                              "tsInterceptedOrder", "tsParticipativaForm",    "tsSpreadForm"};
  return AlgoCaption(EntryOrLast(keys, source));
}

std::string ParticipativaTypeToString(TParticipativaStrategy strategy) {
  // The 15 keys cover 0 to 14; a value of 15 gives the unknown caption and not "psSwitch".
  static constexpr std::string_view keys[] = {"tr_Basket",   "tr_VWAP",       "tr_TWAP",    "tr_POV",    "Auction",
                                              "tr_psSniper", "tr_psBestExec", "tr_ScaleIn", "TWAPCross", "VWAPCross",
                                              "POVCross",    "SniperCross",   "Iceberg",    "Pegged",    "psSwitch"};
  return CaptionOrUnknown(keys, strategy);
}

std::string ExecutionStyleToString(TExecutionStyle style) {
  // Answered before the table is read, with a fixed text that is not translated.
  if (style == TExecutionStyle::aesAuctionDeprecated) return "Auction_Deprecated";
  // Position is the value, so entry 7 has to stay for "ClosingAuction" to remain at 8. Values
  // above 12 read as "StopLoss".
  static constexpr std::string_view keys[] = {
      "BestOffer", "aesSniper",      "FixedPrice",  "BestOfferSniper", "SameSide", "Last",    "OpeningAuction",
      "",          "ClosingAuction", "MarketPrice", "Pegged",          "Iceberg",  "StopLoss"};
  return AlgoCaption(EntryOrLast(keys, style));
}

std::string SpreadTargetToString(TSpreadStrategyType strategy) {
  using enum TSpreadStrategyType;
  // Several keys occur twice, such as "tr_Duration" at 8 and 21. The suffix added below is what
  // separates a cross strategy from a plain one with the same key.
  static constexpr std::string_view keys[] = {"tr_Diff",
                                              "ToString.FinancialDiffProportion",
                                              "ToString.Financial",
                                              "ToString.Ratio",
                                              "tr_Volatility",
                                              "tr_Skew",
                                              "tr_FRA-FRC",
                                              "tr_FRA",
                                              "tr_Duration",
                                              "tr_FlyFRA",
                                              "tr_Fly",
                                              "tr_CondorFRA",
                                              "tr_CondorPontos",
                                              "Inclination",
                                              "InclinationDuration",
                                              "tr_Strike",
                                              "RatioCasadoDolar",
                                              "ToString.PriceDiff",
                                              "ToString.FinancialDiff",
                                              "CashCarry",
                                              "RollArbitrageShort",
                                              "tr_Duration",
                                              "tr_FlyFRA",
                                              "tr_Fly",
                                              "tr_CondorFRA",
                                              "tr_CondorPontos",
                                              "tr_FRA-FRC",
                                              "tr_FRA",
                                              "ToString.Financial",
                                              "Inclination",
                                              "tr_Ratio"};
  // The range test takes in whatever lies between ssDurationCross and ssRatioCross, so a strategy
  // placed there gets the suffix too. The two cross strategies outside that range are named one by
  // one.
  const bool bCross = IsOneOf(strategy, ssPriceDiffCross, ssFinancialDiffCross) ||
                      (strategy >= ssDurationCross && strategy <= ssRatioCross);
  // The suffix is added after the translation and is the same in each language.
  return CaptionOrUnknown(keys, strategy) + (bCross ? " Cross" : "");
}

std::string CorrectionRoutineToString(TCorrectionRoutine routine) {
  // The closing "crUnknown" is needed although 3 and 4 have one already: without it, values from 6
  // on would be clamped to "crConsiderMargin".
  static constexpr std::string_view keys[] = {"crAsMarket", "crBestOffer",      "crSameSide", "crUnknown",
                                              "crUnknown",  "crConsiderMargin", "crUnknown"};
  return AlgoCaption(EntryOrLast(keys, routine));
}

std::string FishingRuleToString(TFishingRule rule) {
  // The virtual rule has a constant text and not a key, so it must return before the lookup.
  if (rule == TFishingRule::frVirtual) return std::string(c_strAlgoVirtual);
  // "DontFish" at 8 is also the answer for larger values.
  static constexpr std::string_view keys[] = {"Escondido", "First",  "Second", "Third",   "Fourth",
                                              "Fifth",     "Freely", "",       "DontFish"};
  return AlgoCaption(EntryOrLast(keys, rule));
}

std::string FishingPriorityToString(TFishingPriority priority) {
  // A priority of 3 or more gives the unknown caption.
  static constexpr std::string_view keys[] = {"tr_Default", "tr_SpreadLowLiquidity", "tr_SpreadOptionsOnly"};
  return CaptionOrUnknown(keys, priority);
}

std::string CareStatusToString(TCareStatus status) {
  // Nine keys, for 0 to 8; a new care status shows as unknown until its key is appended.
  static constexpr std::string_view keys[] = {"tr_ccsNone",          "tr_ccsAccepted",      "tr_ccsCanceled",
                                              "tr_ccsRejected",      "tr_ccsDone",          "tr_ccsPending",
                                              "tr_ccsPendingCancel", "tr_ccsPendingChange", "tr_ccsExecuting"};
  return CaptionOrUnknown(keys, status);
}

std::string BasketDefaultStrategyToString(TBasketDefaultStrategy strategy) {
  // Long-short also has a constant text, so it bypasses the table and the translation.
  if (strategy == TBasketDefaultStrategy::bdsLongShort) return std::string(c_strAlgoLongShort);
  static constexpr std::string_view keys[] = {"tr_Participativa", "tr_Oportunista", "tr_Spread", "tr_SpreadDI",
                                              "tr_SpreadOpt"};
  return CaptionOrUnknown(keys, strategy);
}

// Gives a name that does not depend on the user's language, unlike TaskSourceToCaption. The two
// tables are indexed by the same enum and have to grow together.
std::string TaskSourceToString(TTaskSource source) {
  // Sources 10 and 11 carry a "Module" prefix that sets them apart from 1 and 2. Values above 11
  // read as "ModuleSpreadForm".
  static constexpr std::string_view names[] = {"Unknown",          "ParticipativaForm",       "SpreadForm",
                                               "LongShortForm",    "OptionsExecutionForm",    "CSVImportForm",
                                               "CashCarryForm",    "OportunistaForm",         "BloombergIntegration",
                                               "InterceptedOrder", "ModuleParticipativaForm", "ModuleSpreadForm"};
  return std::string(EntryOrLast(names, source));
}

std::string ResponseAssetStatusToString(TResponseAssetStatus status) { return EnumNameOr(status, "asUnknown"); }

std::string ValidationStatusToString(TValidationStatus status) { return EnumNameOr(status, "vsUnknown"); }

// A listed mode gives its enum name untranslated; an unlisted one gives the translated unknown
// caption.
std::string InterventionsModeToString(TInterventionsMode mode) {
  return IsKnownEnum(mode) ? EnumName(mode) : AlgoCaption(c_strUnknownKey);
}

std::string MaxOrderConfigToString(TMaxOrderConfig config) { return EnumNameOr(config, "mocUnknown"); }

// Each name is followed by a comma, the last one too, so two members read like "[a,b,]" and an
// empty set gives "[]".
std::string AutomaticCheckboxesToString(TAutomaticCheckboxes checkboxes) {
  std::string text = "[";
  // Walks the values from 0 up, so names come in enum order. The loop ends at acAggressiveness: a
  // checkbox added after it is left out until this bound moves.
  for (int value = 0; value <= Ord(TAutomaticCheckbox::acAggressiveness); ++value) {
    const auto checkbox = static_cast<TAutomaticCheckbox>(value);
    if (checkboxes.Contains(checkbox)) text += EnumName(checkbox) + ',';
  }
  return text + ']';
}

}  // namespace velmar
