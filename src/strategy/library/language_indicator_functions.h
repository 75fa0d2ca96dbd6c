// The built-in indicator functions of the language: one constant row per name, each standing for one kind of
// indicator with its parameters and defaults, and the registration that enters them into a symbol table. The rows
// are read-only; registration runs on the thread that builds the table.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "model/market/indicator_type.h"
#include "strategy/compiler/language_data_types.h"
#include "strategy/library/language_basic_library.h"

namespace velmar {

class TLanguageSymbolTable;

inline constexpr std::int32_t c_nIndicatorFunctionCount = 131;

struct TIndicatorParamRow {
  std::string_view strName;  // the fixed name, or the key of its translated text
  TParamNaming Naming = TParamNaming::pnFixed;
  TLanguageDataType Type = TLanguageDataType::dtInteger;
  std::int64_t nDefault = 0;  // a FLOAT default too is a whole number
  bool bVar = false;
  std::string_view strSuffix = {};
  bool bDefaultText = false;  // the default is also given as text
};

struct TIndicatorFunctionRow {
  static constexpr std::size_t c_nMaxParams = 13;

  constexpr TIndicatorFunctionRow(std::string_view Name, std::int32_t Number, IndicatorType IndType,
                                  std::initializer_list<TIndicatorParamRow> lstParams, std::int32_t Optional = 0)
      : strName(Name), nTypeNumber(Number), Type(IndType), nOptional(Optional) {
    if (lstParams.size() > c_nMaxParams) throw "too many indicator parameters";
    for (const TIndicatorParamRow& param : lstParams) arParams[nParams++] = param;
  }

  std::span<const TIndicatorParamRow> Params() const { return {arParams.data(), nParams}; }

  std::string_view strName;  // as the language spells it; the key is its upper case
  std::int32_t nTypeNumber;  // the kind's number, which must be the kind's own
  IndicatorType Type;
  std::int32_t nOptional;  // the last that many parameters may be left out
  std::array<TIndicatorParamRow, c_nMaxParams> arParams{};
  std::size_t nParams = 0;
};

// The 131 functions in the order of registration.
std::span<const TIndicatorFunctionRow> IndicatorFunctionRows();

// Enters the 131 functions into the table's indicator dictionary. Their summaries and help come from the indicator
// catalogue, when it exists; without it they are empty.
void RegisterIndicatorFunctions(TLanguageSymbolTable& Table);

}  // namespace velmar
