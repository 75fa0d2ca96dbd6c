/*
 * Classifies corporate events and combines and applies the multipliers that adjust prices and
 * volumes for them.
 */
#include "model/market/adjustments.h"

#include <algorithm>

#include "core/enum_texts.h"
#include "platform/bytes.h"

namespace velmar {

std::string AdjustTypeToStr(AdjustType type) { return BareEnumName(type); }

bool TAdjustmentRec::IsSplit() const {
  using enum AdjustType;
  // These three types are splits whatever bSoma says. Other events count as splits when their
  // value is a factor, except the two named below.
  if (IsOneOf(atTipo, ajtDesdobramento, ajtGrupamento, ajtJuncaoSerie)) return true;
  return !bSoma && !IsOneOf(atTipo, ajtUnknown, ajtBonificacao);
}

TAdjustMultiplier TAdjustMultiplier::CombineWith(const TAdjustMultiplier& AccLaterAdjust) const {
  // The comparison is false for NaN too, so it also falls back to 1; a product of 0 is kept.
  const auto usable = [](double product) { return product >= 0 ? product : 1; };
  return {usable(dSplitMult * AccLaterAdjust.dSplitMult), usable(dDividendMult * AccLaterAdjust.dDividendMult),
          usable(dQtdMult * AccLaterAdjust.dQtdMult)};
}

double TAdjustMultiplier::ApplyTo(double dValue, TShownAdjustments shown) const {
  if (shown.bShowSplits) dValue *= dSplitMult;
  if (shown.bShowDividends) dValue *= dDividendMult;
  return dValue;
}

double TAdjustMultiplier::ApplyToVolume(double dValue, TShownAdjustments shown) const {
  // The quantity factor goes with the splits: hiding them leaves it out as well.
  return ApplyTo(dValue, shown) * (shown.bShowSplits ? dQtdMult : 1);
}

bool TAdjustMultiplierChecksum::operator==(const TAdjustMultiplier& multiplier) const {
  // Comparing raw bytes needs records without padding and of the same layout, which this checks in
  // part.
  static_assert(sizeof *this == 3 * sizeof(double) && sizeof multiplier == sizeof *this);
  return std::ranges::equal(RecordBytes(*this), RecordBytes(multiplier));
}

}  // namespace velmar
