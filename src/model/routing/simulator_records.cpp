/*
 * Turns simulator commission, swap and operation codes into text; the percentage kind of
 * commission and of swap share one caption looked up by key, while the volume and points captions
 * are fixed English.
 */
#include "model/routing/simulator_records.h"

#include "core/constant_texts.h"
#include "model/routing/printable_names.h"

namespace velmar {
namespace {

std::string PercentageCaption() { return GeneralText("tr_ResultPercent"); }

}  // namespace

std::string CommissionTypeToCaption(TCommissoinType type) {
  switch (type) {
    case TCommissoinType::ctVolume: return "Volume";
    case TCommissoinType::ctPercentage: return PercentageCaption();
    default: return "";
  }
}

std::string SwapTypeToCaption(TSwapType type) {
  switch (type) {
    case TSwapType::stPoints: return "Points (pts)";
    case TSwapType::stPercentage: return PercentageCaption();
    default: return "";
  }
}

// The fallback is a word here, not the empty text of the captions above.
std::string BVOperationTypeToString(TBVOperationType type) { return BareEnumNameOr(type, "Unknown"); }

}  // namespace velmar
