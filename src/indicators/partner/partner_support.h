// What the partner calculators share: parameter lists for their requests, null-safe reads of a sub-calculator at the
// shared cursor, the warm-up of a sub-calculator, the rounding of the family's periods, and a guard that puts the
// cursor back. Used on the calculation thread only.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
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

// A sub-calculator's value at the bar under the shared cursor; false and 0 when it has none or is missing.
inline bool SubValue(TCustomCalcSGDB* Calculator, const TCustomCalcSGDB* Sender, double& dValue) {
  dValue = 0;
  return Calculator && Calculator->GetValue(Sender, dValue);
}

// The leading bars of the series for which a sub-calculator stores no value; the whole series when it is missing.
inline std::int32_t WarmUp(TCustomCalcSGDB* Calculator, TCustomCalcSGDB* Serie) {
  if (!Calculator) return Serie ? Serie->GetSize() : 0;
  return Calculator->GetSize() - Calculator->GetValidSize();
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

// A sub-calculator may gain its first values one bar after the bars they belong to (a line that needs more bars than
// its period is empty until then), so an update of the requester that starts at the new bar would miss them. This
// keeps each sub-calculator's count of leading bars without a value and lowers a start to the first bar of any whose
// count shrank since the last pass.
class TWarmUpWatch {
 public:
  std::int32_t Start(std::int32_t a_nStart, TCustomCalcSGDB* Serie, const std::vector<TCustomCalcSGDB*>& Calculators) {
    if (m_arWarmUps.size() != Calculators.size()) m_arWarmUps.assign(Calculators.size(), -1);
    std::int32_t nStart = a_nStart;
    for (std::size_t k = 0; k < Calculators.size(); ++k) {
      if (!Calculators[k]) continue;
      const std::int32_t nWarmUp = WarmUp(Calculators[k], Serie);
      if (m_arWarmUps[k] >= 0 && nWarmUp < m_arWarmUps[k]) nStart = std::min(nStart, nWarmUp);
      m_arWarmUps[k] = nWarmUp;
    }
    return std::max(nStart, 0);
  }

 private:
  std::vector<std::int32_t> m_arWarmUps;
};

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
