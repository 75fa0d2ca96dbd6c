// What the indicator framework asks of a strategy-language function description, and the comparison of two parameter
// lists on which the sharing of calculators and result holders rests. Any thread; nothing here keeps state.
#pragma once

#include <string>

#include "model/market/param_rec.h"

namespace velmar {

// A compiled strategy-language function, as the parameter "StrategyDescription" carries it.
class ILanguageFunctionDescription {
 public:
  virtual std::string GetName() const = 0;
  virtual void SetName(const std::string& Value) = 0;
  // Whether a calculator computed for this description serves the other one too.
  virtual bool EqualsForCalc(const ILanguageFunctionDescription& Other, bool bFlag) const = 0;

 protected:
  ~ILanguageFunctionDescription() = default;
};

// Whether every parameter of A has its match in B; parameters that only B has do not count, so callers compare the
// sizes first. With a_bLenient a missing or different "IndicatorMode" or "BaseIndicatorID" is forgiven.
bool EqualParams(const ParamArray& A, const ParamArray& B, bool a_bLenient);

}  // namespace velmar
