#include "indicators/framework/language_function_interface.h"

#include <algorithm>

#include "model/market/indicator_data_types.h"

namespace velmar {
namespace {

// Modes that show the same values, so their requests may share one calculator.
int ModeGroup(std::int64_t nValue) {
  switch (static_cast<TIndicatorMode>(static_cast<std::uint8_t>(nValue))) {
    case TIndicatorMode::imNormal:
    case TIndicatorMode::imFromReg:
    case TIndicatorMode::imPreview: return 0;
    case TIndicatorMode::imGrid:
    case TIndicatorMode::imGridFromReg: return 1;
    default: return -1;
  }
}

bool SameDescription(const ParamRec& p, const ParamRec& q) {
  if (!p.Description || !q.Description) return !p.Description && !q.Description;
  return p.Description->EqualsForCalc(*q.Description, false);
}

// Whether q stands for p. The second result ends the search for p: a plain value that differs.
std::pair<bool, bool> Matches(const ParamRec& p, const ParamRec& q) {
  if (p.Name == "CrossAssetID" || p.Name == "AccountDescription" || p.Name == "CustomAssetID") {
    return {p.ValueStr == q.ValueStr, false};
  }
  if (p.Name == "StrategyDescription") return {SameDescription(p, q), false};
  if (p.Name == "IndicatorMode") {
    const int group = ModeGroup(p.Value);
    return {p.Value == q.Value || (group >= 0 && group == ModeGroup(q.Value)), false};
  }
  if (p.ValueList || q.ValueList) return {p.SameList(q), !p.SameList(q)};
  return {p.Value == q.Value, p.Value != q.Value};
}

bool Forgiven(const ParamRec& p) { return p.Name == "IndicatorMode" || p.Name == "BaseIndicatorID"; }

}  // namespace

bool EqualParams(const ParamArray& A, const ParamArray& B, bool a_bLenient) {
  return std::ranges::all_of(A, [&](const ParamRec& p) {
    for (const ParamRec& q : B) {
      if (q.Name != p.Name) continue;
      const auto [bMatch, bStop] = Matches(p, q);
      if (bMatch) return true;
      if (bStop) break;
    }
    return a_bLenient && Forgiven(p);
  });
}

}  // namespace velmar
