// One parameter of an indicator, a strategy function or a program. A plain value; a list of them travels with every
// indicator request.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/enum_names.h"

namespace velmar {

class ILanguageFunctionDescription;

// The data types of the strategy language.
VELMAR_ENUM(TLanguageDataType, std::uint8_t, dtInteger, dtFloat, dtBoolean, dtSerie, dtString, dtVoid, dtError,
            dtAsset);

struct ParamRec {
  std::string Name;
  TLanguageDataType ParamType{};
  std::int64_t DefaultValue = 0;
  std::int64_t Value = 0;  // an integer, or the bits of a double
  std::string DefaultStr;
  std::string ValueStr;
  bool IsVarParam = false;                                    // passed by reference
  std::shared_ptr<ILanguageFunctionDescription> Description;  // only in the parameter "StrategyDescription"
  // A list of codes, such as agents; copies of the parameter share it. Null and empty mean the same.
  std::shared_ptr<const std::vector<std::int32_t>> ValueList;

  // How a calculator reads Value, whatever ParamType says.
  std::int32_t AsInteger() const { return static_cast<std::int32_t>(Value); }
  bool AsBoolean() const { return static_cast<std::uint8_t>(Value) != 0; }
  double AsDouble() const { return std::bit_cast<double>(Value); }

  bool HoldsText() const { return IsOneOf(ParamType, TLanguageDataType::dtString, TLanguageDataType::dtAsset); }
  std::span<const std::int32_t> List() const {
    return ValueList ? std::span<const std::int32_t>(*ValueList) : std::span<const std::int32_t>();
  }
  bool SameList(const ParamRec& b) const { return std::ranges::equal(List(), b.List()); }

  friend bool operator==(const ParamRec& a, const ParamRec& b) {
    if (a.Name != b.Name || a.ParamType != b.ParamType || a.IsVarParam != b.IsVarParam) return false;
    if (!a.SameList(b)) return false;
    if (a.HoldsText()) return a.DefaultStr == b.DefaultStr && a.ValueStr == b.ValueStr;
    return a.DefaultValue == b.DefaultValue && a.Value == b.Value && a.Description == b.Description;
  }
};

using ParamArray = std::vector<ParamRec>;

}  // namespace velmar
