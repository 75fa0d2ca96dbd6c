// The catalogue of the Strix built-in functions: one constant row per name (id, result, parameters, description,
// help page, category), and the descriptions made from the rows once per run and shared, read-only, by every symbol
// table. Any thread may ask for them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "strategy/compiler/language_data_types.h"

namespace velmar {

// Slots of the built-in function table, ids 0 to 342.
inline constexpr std::int32_t c_nLibraryFunctionCount = 343;
inline constexpr std::int32_t c_nBasicFunctionNameCount = 321;

// The quantity of the order verbs when none is given.
inline constexpr std::int64_t c_nDefaultOrderQuantity = -9999;

// How a parameter is named: by its fixed text, by a translated text, or by one followed by a suffix.
enum class TParamNaming : std::uint8_t { pnFixed, pnText, pnTextSuffix };

struct TBasicParamRow {
  std::string_view strName;  // the fixed name, or the key of its text
  TLanguageDataType Type;
  std::int64_t nDefault = 0;
  bool bVar = false;
  TParamNaming Naming = TParamNaming::pnFixed;
  std::string_view strSuffix = {};
  // The few parameters whose current value differs from the default: no value, and a text default.
  bool bValueUnset = false;
  std::string_view strDefault = {};
};

struct TBasicFunctionRow {
  std::int32_t nID;
  std::string_view strName;  // the display name; the key is its upper case
  TLanguageDataType Result;
  std::span<const TBasicParamRow> Params;
  std::int32_t nOptional;
  std::string_view strDescriptionKey;  // empty: the fixed text "Deprecated"
  std::string_view strCategoryKey;     // empty: the fixed text "Deprecated"
};

// Without the numbered plots PLOT5 to PLOT99, which come from one loop between ConsoleLog and PlotN.
std::span<const TBasicFunctionRow> BasicFunctionRows();

// The help page of each function id; "*.htm" for one without a page.
std::string_view LibraryHelpPage(std::int32_t nID);

// The unit's texts by translation key: descriptions, categories, parameter names and the run-time errors of bodies.
class TLanguageBasicLibraryTexts {
 public:
  TLanguageBasicLibraryTexts();
  // Empty for a key that the unit does not fetch.
  const std::string& Text(std::string_view strKey) const;
  // CurrentDate serves two functions; Today reads its own copy.
  const std::string& TodayText() const { return m_strToday; }

 private:
  std::map<std::string, std::string, std::less<>> m_dctTexts;
  std::string m_strToday;
};

std::shared_ptr<const TLanguageBasicLibraryTexts> LanguageBasicLibraryTexts();

// One built-in name as RegisterBasicFunctions enters it.
struct TBasicFunction {
  std::string strPrettyName;
  TLanguageDataType Result;
  std::int32_t nID;
  std::shared_ptr<TLanguageFunctionDescription> Description;  // shared by every table; never changed
};

// The 321 names in registration order, built on first use.
std::shared_ptr<const std::vector<TBasicFunction>> BasicFunctions();

// The end of a run: texts and descriptions are made again, in the language of the next run.
void ReleaseBasicLibrary();

}  // namespace velmar
