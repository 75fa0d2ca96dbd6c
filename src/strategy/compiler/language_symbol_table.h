// Every name a Strix compilation can meet: the language's keywords, types, series and constants, the built-in
// functions, and the names of the program being compiled. One table serves one compilation (each routine gets its
// own) on the thread that compiles; it owns its records, which keep their addresses until Clear.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "strategy/compiler/language_data_types.h"

namespace velmar {

VELMAR_ENUM(SymbolTableType, std::uint8_t, sstLocal, sstDefault, sstIndicator, sstSeries, sstInvalid);

// Records by key, listed in the order in which their keys arrived; a record stored under a key that is present
// takes the earlier one's place in the list. The key index may be shared with other dictionaries until one of them
// adds a key.
class TNameDictionary {
 public:
  struct TKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using TKeyIndex = std::unordered_map<std::string, std::uint32_t, TKeyHash, std::equal_to<>>;

  TNameDictionary();

  PNameRecord Find(std::string_view strKey) const;
  // Stores under the record's strName; gives the record it replaced, or null.
  PNameRecord Store(PNameRecord pName);
  void Clear();

  const std::vector<PNameRecord>& Records() const { return m_lstRecords; }
  std::size_t Count() const { return m_lstRecords.size(); }

  // The shape of another dictionary, with records of the same positions taken from `records`.
  void CopyShape(const TNameDictionary& source, std::vector<PNameRecord> records);

 private:
  std::vector<PNameRecord> m_lstRecords;
  std::shared_ptr<TKeyIndex> m_pIndex;
};

class TLanguageSymbolTable {
 public:
  TLanguageSymbolTable();
  ~TLanguageSymbolTable();
  // Only for the table that registers the language once, for the others to copy.
  struct TPrototypeTag {};
  explicit TLanguageSymbolTable(TPrototypeTag);
  TLanguageSymbolTable(const TLanguageSymbolTable&) = delete;
  TLanguageSymbolTable& operator=(const TLanguageSymbolTable&) = delete;

  // Frees every record and, unless destroying, registers the language again.
  void Clear(const std::string& a_strSourceName, bool a_bDestroying = false);

  PNameRecord FindName(std::string_view strName, bool bIgnoreLocalSymbol = false);
  // The record may be freed here when an equal one is present: the caller must not use it afterwards.
  void AddName(PNameRecord a_pName, SymbolTableType stType);
  // A fresh record of this table, not yet in any dictionary.
  PNameRecord AllocName();

  PNameRecord GetTempPlace(TLanguageDataType nDataType, SerieType Serie);
  void ReleaseTempPlace(PNameRecord Name);

  PNameRecord GetIntegerConstant(std::int64_t nValue);
  PNameRecord GetFloatConstant(double dValue);
  // Keyed by the exact text, as the lexer keys a string literal.
  PNameRecord GetStringConstant(const std::string& strValue);

  std::string GetNewLabel();

  void ResetUse();
  void CalcOffsets();

  // Local, default, indicator, then function-and-series records, each dictionary in its order; overloads are not
  // listed. The records stay the table's.
  std::vector<PNameRecord> Names() const;
  std::vector<PNameRecord> Indicators() const;

  // Nothing comes from outside the program in this library.
  void LoadSeriesAndFunctions(const std::string& a_strSourceName);
  void RegisterKeywords();
  void RegisterBasicFunctions();

  std::int32_t DataSize() const { return m_nDataSize; }
  SymbolTableType LastFind() const { return m_stLastFind; }

  const TNameDictionary& DefaultSymbols() const { return m_dctDefaultSymbols; }
  const TNameDictionary& LocalSymbols() const { return m_dctLocalSymbols; }
  const TNameDictionary& IndicatorSymbols() const { return m_dctIndicators; }
  const TNameDictionary& FunctionsSeriesSymbols() const { return m_dctFunctionsSeries; }

  // The key of a name: a string literal (it begins with a double quote) as written, anything else with its
  // accented Latin letters folded and then a to z upper-cased.
  static std::string NormalizeName(std::string_view strName);
  static std::string FoldAccents(std::string_view strName);

 private:
  TNameDictionary& Dictionary(SymbolTableType stType);
  void RegisterLanguage();
  void CopyRegistrationFrom(const TLanguageSymbolTable& prototype);

  TNameDictionary m_dctDefaultSymbols;
  TNameDictionary m_dctIndicators;
  TNameDictionary m_dctFunctionsSeries;
  TNameDictionary m_dctLocalSymbols;
  std::int32_t m_nDataSize = 0;
  std::int32_t m_nTempCount = 0;
  std::int32_t m_nLabelCount = 0;
  std::vector<PNameRecord> m_lstFreeTempPlaces;
  SymbolTableType m_stLastFind = SymbolTableType::sstInvalid;
  std::deque<NameRecord> m_Arena;
};

}  // namespace velmar
