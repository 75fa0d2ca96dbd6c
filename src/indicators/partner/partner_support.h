// What the partner calculators share: parameter lists for their requests, null-safe reads of a sub-calculator at the
// shared cursor, the rounding of the family's periods, and a guard that puts the
// cursor back. Used on the calculation thread only.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/warm_up_watch.h"
#include "model/market/indicator_data_types.h"
#include "platform/numbers.h"

namespace velmar {

inline ParamRec IntegerParam(std::string Name, std::int64_t Value) {
  return {.Name = std::move(Name), .ParamType = TLanguageDataType::dtInteger, .Value = Value};
}
inline ParamRec BooleanParam(std::string Name, bool Value) {
  return {.Name = std::move(Name), .ParamType = TLanguageDataType::dtBoolean, .Value = Value ? 1 : 0};
}
inline ParamRec DoubleParam(std::string Name, double Value) {
  return {
      .Name = std::move(Name), .ParamType = TLanguageDataType::dtFloat, .Value = std::bit_cast<std::int64_t>(Value)};
}

// The parameters of an aggressor balance of the given kind, accumulated over the whole series.
inline ParamArray BalanceParams(TAgressAccVolType Kind) {
  return {IntegerParam("avtVolType", Ord(Kind)), BooleanParam("bFixedDate", false), DoubleParam("dtDate", 0),
          BooleanParam("bTrevaneAlarm", false), BooleanParam("bLastValue", false)};
}

// Reads a parameter into its field when the list has the key (`Param` is null otherwise): integers, switches and
// reals as they are stored, enumerations by their ordinal.
inline void ReadParam(const ParamRec* Param, std::int32_t& Field) {
  if (Param) Field = Param->AsInteger();
}
inline void ReadParam(const ParamRec* Param, bool& Field) {
  if (Param) Field = Param->AsBoolean();
}
inline void ReadParam(const ParamRec* Param, double& Field) {
  if (Param) Field = Param->AsDouble();
}
template <class TEnum>
requires std::is_enum_v<TEnum>
inline void ReadParam(const ParamRec* Param, TEnum& Field) {
  if (Param) Field = static_cast<TEnum>(Param->AsInteger());
}

// A sub-calculator's value at the bar under the shared cursor; false and 0 when it has none or is missing.
inline bool SubValue(TCustomCalcSGDB* Calculator, const TCustomCalcSGDB* Sender, double& dValue) {
  dValue = 0;
  return Calculator && Calculator->GetValue(Sender, dValue);
}

// An interval stretched by a factor of the family, formed in extended precision and rounded half to even.
inline std::int32_t StretchedPeriod(std::int32_t n, long double dFactor) {
  return static_cast<std::int32_t>(Round(static_cast<long double>(n) * dFactor));
}

// A stored value is rewritten when the new one differs; a NaN on either side always differs.
inline bool Differs(double dStored, double dNew) { return !(dStored == dNew); }

// Writes a value when it differs and remembers the first position written.
inline void StoreChanged(std::vector<double>& Line, std::int32_t nPos, double dValue, std::int32_t& nFirst) {
  if (nPos < 0 || nPos >= std::ssize(Line) || !Differs(Line[nPos], dValue)) return;
  Line[nPos] = dValue;
  if (nFirst < 0 || nPos < nFirst) nFirst = nPos;
}

// Puts the cursor of a series back where it stood when the guard was made.
class TCursorGuard {
 public:
  explicit TCursorGuard(TCustomCalcSGDB* Serie) : m_Serie(Serie), m_nIndex(Serie ? Serie->GetActualIndex() : 0) {}
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;
  ~TCursorGuard() {
    if (m_Serie) m_Serie->GoToIndex(m_nIndex);
  }

 private:
  TCustomCalcSGDB* m_Serie;
  std::int32_t m_nIndex;
};

}  // namespace velmar
