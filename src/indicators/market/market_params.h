// The parameters that the market calculators build for the sub-calculators they request. Plain values, for any
// thread.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/param_rec.h"

namespace velmar {

inline ParamRec IntegerParam(std::string strName, std::int64_t nValue) {
  return ParamRec{.Name = std::move(strName), .ParamType = TLanguageDataType::dtInteger, .Value = nValue};
}

}  // namespace velmar
