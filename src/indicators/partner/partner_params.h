// The parameters that the partner calculators hand to the sub-calculators they request. Plain values; any thread.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "model/market/param_rec.h"

namespace velmar {

inline ParamRec IntegerParam(std::string strName, std::int64_t nValue) {
  return ParamRec{.Name = std::move(strName), .ParamType = TLanguageDataType::dtInteger, .Value = nValue};
}

inline ParamRec BooleanParam(std::string strName, bool bValue) {
  return ParamRec{.Name = std::move(strName), .ParamType = TLanguageDataType::dtBoolean, .Value = bValue ? 1 : 0};
}

inline ParamRec DoubleParam(std::string strName, double dValue) {
  return ParamRec{.Name = std::move(strName),
                  .ParamType = TLanguageDataType::dtFloat,
                  .Value = std::bit_cast<std::int64_t>(dValue)};
}

}  // namespace velmar
