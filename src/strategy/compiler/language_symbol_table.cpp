/*
 * Keeps one compilation's name records in an arena and finds them by normalised key through four
 * dictionaries. The first ordinary table triggers one full registration of the language, which
 * BuildRegisteredLanguage turns into a position-based template; ordinary tables copy its records
 * and share its key indexes until they add a key. AddName depends on FindName for m_stLastFind,
 * which tells where the last lookup succeeded. Temporaries and constants are made on demand, and
 * CalcOffsets gives slots to the records in use.
 */
#include "strategy/compiler/language_symbol_table.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "core/process_wide.h"
#include "platform/encodings.h"
#include "platform/format_settings.h"
#include "platform/numbers.h"
#include "strategy/compiler/language_keywords.h"

namespace velmar {

// ---- TNameDictionary ----

TNameDictionary::TNameDictionary() : m_pIndex(std::make_shared<TKeyIndex>()) {}

// The key is compared as given, so the caller normalises it first. The index yields a position,
// not a pointer, which lets dictionaries with different records share one index.
PNameRecord TNameDictionary::Find(std::string_view strKey) const {
  const auto found = m_pIndex->find(strKey);
  return found == m_pIndex->end() ? nullptr : m_lstRecords[found->second];
}

// A key already present only has its record swapped at the same position, so the index is not
// touched and can stay shared; a new key detaches the index first.
PNameRecord TNameDictionary::Store(PNameRecord pName) {
  const auto found = m_pIndex->find(std::string_view(pName->strName));
  if (found != m_pIndex->end()) return std::exchange(m_lstRecords[found->second], pName);
  // The index is shared with the registered language until this dictionary adds a key of its own.
  if (m_pIndex.use_count() > 1) m_pIndex = std::make_shared<TKeyIndex>(*m_pIndex);
  m_pIndex->emplace(pName->strName, static_cast<std::uint32_t>(m_lstRecords.size()));
  m_lstRecords.push_back(pName);
  return nullptr;
}

void TNameDictionary::Clear() {
  m_lstRecords.clear();
  // Emptying a shared index in place would wipe the lookups of the other dictionaries that hold
  // it, so a shared one is let go and replaced.
  if (m_pIndex.use_count() > 1)
    m_pIndex = std::make_shared<TKeyIndex>();
  else
    m_pIndex->clear();
}

// The records must match the source in order and number, because the shared index maps keys to the
// source's positions. A shorter list would make Find read past its end.
void TNameDictionary::CopyShape(const TNameDictionary& source, std::vector<PNameRecord> records) {
  m_lstRecords = std::move(records);
  m_pIndex = source.m_pIndex;
}

// ---- The registered language, built once ----

namespace {

// The records that RegisterKeywords makes, as a new table copies them: its arena in order, with each overload
// link and each dictionary position given as an arena index.
struct TRegisteredLanguage {
  std::vector<NameRecord> lstRecords;
  std::vector<std::int32_t> lstOverload;
  struct TShape {
    const TNameDictionary* pDictionary = nullptr;
    std::vector<std::uint32_t> lstPositions;
  };
  TShape Default, Indicators, FunctionsSeries, Local;
  std::unique_ptr<TLanguageSymbolTable> pPrototype;  // keeps the shared key indexes alive
};

struct TRegisteredLanguageHolder {
  std::mutex csLanguage;
  std::shared_ptr<const TRegisteredLanguage> pLanguage;
};

}  // namespace

void ReleaseRegisteredLanguage() {
  auto& holder = ProcessWide<TRegisteredLanguageHolder>();
  // Declared ahead of the lock, so it is destroyed after the mutex is released. A table that has
  // already taken its own pointer keeps the language alive until its copy is done.
  std::shared_ptr<const TRegisteredLanguage> released;
  const std::lock_guard lock(holder.csLanguage);
  released.swap(holder.pLanguage);
}

namespace {

// Rewrites pointers as arena indexes, since a pointer into the prototype's arena would be wrong in
// a copy. A link or dictionary entry to a record outside the arena makes indexOf.at throw.
std::shared_ptr<const TRegisteredLanguage> BuildRegisteredLanguage(std::unique_ptr<TLanguageSymbolTable> prototype,
                                                                   const std::deque<NameRecord>& arena) {
  auto language = std::make_shared<TRegisteredLanguage>();
  std::unordered_map<const NameRecord*, std::int32_t> indexOf;
  indexOf.reserve(arena.size());
  for (const auto& record : arena) indexOf.emplace(&record, static_cast<std::int32_t>(indexOf.size()));
  language->lstRecords.reserve(arena.size());
  for (const auto& record : arena) {
    language->lstRecords.push_back(record);
    language->lstRecords.back().pOverloadRecord = nullptr;
    language->lstOverload.push_back(record.pOverloadRecord ? indexOf.at(record.pOverloadRecord) : -1);
  }
  const auto shape = [&](const TNameDictionary& dictionary, TRegisteredLanguage::TShape& result) {
    result.pDictionary = &dictionary;
    for (const auto record : dictionary.Records())
      result.lstPositions.push_back(static_cast<std::uint32_t>(indexOf.at(record)));
  };
  shape(prototype->DefaultSymbols(), language->Default);
  shape(prototype->IndicatorSymbols(), language->Indicators);
  shape(prototype->FunctionsSeriesSymbols(), language->FunctionsSeries);
  shape(prototype->LocalSymbols(), language->Local);
  // Moving the pointer does not move the table, so the dictionary addresses taken above and the
  // caller's arena reference stay valid.
  language->pPrototype = std::move(prototype);
  return language;
}

}  // namespace

// ---- TLanguageSymbolTable ----

TLanguageSymbolTable::TLanguageSymbolTable() { RegisterKeywords(); }

// Registers directly. Going through RegisterKeywords would lock its mutex a second time on the
// same thread, and that mutex is not recursive.
TLanguageSymbolTable::TLanguageSymbolTable(TPrototypeTag) { RegisterLanguage(); }

TLanguageSymbolTable::~TLanguageSymbolTable() = default;

void TLanguageSymbolTable::Clear(const std::string& a_strSourceName, bool a_bDestroying) {
  m_dctIndicators.Clear();
  m_dctFunctionsSeries.Clear();
  m_dctDefaultSymbols.Clear();
  m_dctLocalSymbols.Clear();
  // The dictionaries and this list hold bare pointers into the arena, so they are emptied along
  // with it; a leftover place would be given out again by GetTempPlace after its record is gone.
  m_lstFreeTempPlaces.clear();
  m_Arena.clear();
  m_nTempCount = 0;
  m_nLabelCount = 0;
  m_nDataSize = 0;
  m_stLastFind = SymbolTableType::sstInvalid;
  if (a_bDestroying) return;
  RegisterKeywords();
  LoadSeriesAndFunctions(a_strSourceName);
}

// The lookup and the first build run under the lock, so two threads that start together share one
// build. The copying below runs outside it, on this call's own shared pointer.
void TLanguageSymbolTable::RegisterKeywords() {
  std::shared_ptr<const TRegisteredLanguage> language;
  {
    auto& holder = ProcessWide<TRegisteredLanguageHolder>();
    const std::lock_guard lock(holder.csLanguage);
    if (!holder.pLanguage) {
      // The one table that registers the language the long way; every other copies it.
      auto prototype = std::make_unique<TLanguageSymbolTable>(TPrototypeTag{});
      const auto& arena = prototype->m_Arena;
      holder.pLanguage = BuildRegisteredLanguage(std::move(prototype), arena);
    }
    language = holder.pLanguage;
  }
  // Positions in the template count from 0, so they are shifted by what the arena already holds:
  // with 3 records present, template position 7 is m_Arena[10].
  const auto base = m_Arena.size();
  for (const auto& record : language->lstRecords) m_Arena.push_back(record);
  // Links are set in a second pass because a record may point to one that stands later in the
  // arena and has no address until it is pushed.
  for (std::size_t i = 0; i < language->lstOverload.size(); ++i)
    if (language->lstOverload[i] >= 0) m_Arena[base + i].pOverloadRecord = &m_Arena[base + language->lstOverload[i]];
  const auto copy = [&](TNameDictionary& target, const TRegisteredLanguage::TShape& shape) {
    std::vector<PNameRecord> records;
    records.reserve(shape.lstPositions.size());
    for (const auto position : shape.lstPositions) records.push_back(&m_Arena[base + position]);
    if (target.Count() == 0) return target.CopyShape(*shape.pDictionary, std::move(records));
    // Registered again over names of a live table: the language's records take their keys.
    for (const auto record : records) target.Store(record);
  };
  copy(m_dctDefaultSymbols, language->Default);
  copy(m_dctIndicators, language->Indicators);
  copy(m_dctFunctionsSeries, language->FunctionsSeries);
  copy(m_dctLocalSymbols, language->Local);
}

std::string TLanguageSymbolTable::FoldAccents(std::string_view strName) {
  std::string result;
  result.reserve(strName.size());
  std::size_t position = 0;
  while (position < strName.size()) {
    const auto start = position;
    const char32_t c = NextCodePoint(strName, position);
    const char32_t folded = FoldAccent(c);
    if (folded == c)
      result.append(strName.substr(start, position - start));
    else
      result.push_back(static_cast<char>(folded));
  }
  return result;
}

std::string TLanguageSymbolTable::NormalizeName(std::string_view strName) {
  if (!strName.empty() && strName.front() == '"') return std::string(strName);
  // Folding runs first because the loop changes only ASCII a to z: média becomes media and then
  // MEDIA, while the other order would leave the folded letter in lower case.
  auto result = FoldAccents(strName);
  for (auto& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

TNameDictionary& TLanguageSymbolTable::Dictionary(SymbolTableType stType) {
  switch (stType) {
    case SymbolTableType::sstDefault: return m_dctDefaultSymbols;
    case SymbolTableType::sstIndicator: return m_dctIndicators;
    case SymbolTableType::sstSeries: return m_dctFunctionsSeries;
    default: return m_dctLocalSymbols;
  }
}

// Local names are searched first, so a name of the program hides a built-in one with the same key.
// Both outcomes set m_stLastFind, to sstInvalid on a miss.
PNameRecord TLanguageSymbolTable::FindName(std::string_view strName, bool bIgnoreLocalSymbol) {
  const auto key = NormalizeName(strName);
  const std::pair<const TNameDictionary*, SymbolTableType> order[] = {
      {&m_dctLocalSymbols, SymbolTableType::sstLocal},
      {&m_dctDefaultSymbols, SymbolTableType::sstDefault},
      {&m_dctFunctionsSeries, SymbolTableType::sstSeries},
      {&m_dctIndicators, SymbolTableType::sstIndicator},
  };
  for (const auto& [dictionary, type] : order) {
    if (bIgnoreLocalSymbol && type == SymbolTableType::sstLocal) continue;
    if (const auto found = dictionary->Find(key)) {
      m_stLastFind = type;
      return found;
    }
  }
  m_stLastFind = SymbolTableType::sstInvalid;
  return nullptr;
}

// A variable, constant or temporary takes its key outright, replacing an earlier holder in that
// dictionary. Other kinds can share a key: a local one hides a match found in another dictionary,
// and the rest join the overload chain of the match.
void TLanguageSymbolTable::AddName(PNameRecord a_pName, SymbolTableType stType) {
  if (a_pName->strPrettyName.empty() && !a_pName->strName.empty()) a_pName->strPrettyName = a_pName->strName;
  a_pName->strName = NormalizeName(a_pName->strName);
  a_pName->pOverloadRecord = nullptr;
  if (IsOneOf(a_pName->Id_Type, IDType::Variable_Type, IDType::Constant_Type, IDType::Temp_Type)) {
    // CalcOffsets gives plain values a slot only if their offset is zero or more, so 0 leaves the
    // record open to one.
    a_pName->nOffset = 0;
    Dictionary(stType).Store(a_pName);
    return;
  }
  // No other lookup may come between this call and the test of m_stLastFind further down.
  const auto found = FindName(a_pName->strName, false);
  if (!found) {
    Dictionary(stType).Store(a_pName);
    return;
  }
  // An equal record is dropped; it stays in the arena, unreached, until Clear.
  if (*found == *a_pName) return;
  if (m_stLastFind != SymbolTableType::sstLocal && stType == SymbolTableType::sstLocal) {
    m_dctLocalSymbols.Store(a_pName);
    return;
  }
  auto last = found;
  while (last->pOverloadRecord) last = last->pOverloadRecord;
  last->pOverloadRecord = a_pName;
}

PNameRecord TLanguageSymbolTable::AllocName() { return &m_Arena.emplace_back(); }

// A released place of the same data type is reused, the earliest released first; series
// temporaries skip the search and get a new record.
PNameRecord TLanguageSymbolTable::GetTempPlace(TLanguageDataType nDataType, SerieType Serie) {
  if (Serie == SerieType::NoSerie) {
    for (auto it = m_lstFreeTempPlaces.begin(); it != m_lstFreeTempPlaces.end(); ++it) {
      if ((*it)->Id_DataType != nDataType) continue;
      const auto place = *it;
      m_lstFreeTempPlaces.erase(it);
      return place;
    }
  }
  ++m_nTempCount;
  const auto temp = AllocName();
  temp->strName = "_T" + std::to_string(m_nTempCount);
  temp->strPrettyName = temp->strName;
  temp->Token = TLanguageToken::tkIdentifier;
  temp->Id_DataType = nDataType;
  temp->Id_Type = IDType::Temp_Type;
  temp->Serie = Serie;
  AddName(temp, SymbolTableType::sstLocal);
  return temp;
}

void TLanguageSymbolTable::ReleaseTempPlace(PNameRecord Name) {
  if (!Name || Name->Id_Type != IDType::Temp_Type || Name->Serie != SerieType::NoSerie) return;
  // A place listed twice would be handed to two users at once, each overwriting the other's value.
  if (std::find(m_lstFreeTempPlaces.begin(), m_lstFreeTempPlaces.end(), Name) != m_lstFreeTempPlaces.end()) return;
  m_lstFreeTempPlaces.push_back(Name);
}

namespace {

// To the nearest integer, within the 64-bit range; a NaN has none and gives 0.
std::int64_t NearestInt64(double dValue) {
  if (std::isnan(dValue)) return 0;
  // 2^63 is exact as a double but one above the largest 64-bit integer, hence >= here; -2^63
  // itself fits, hence < on the other side.
  if (dValue >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (dValue < -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return Round(dValue);
}

// The shortest text that reads back as the value, with the process's decimal separator.
std::string FloatConstantName(double dValue) {
  char buffer[64];
  const auto end = std::to_chars(std::begin(buffer), std::end(buffer), dValue).ptr;
  std::string text(buffer, end);
  const char separator = FormatSettings().DecimalSeparator;
  if (separator != '.')
    if (const auto point = text.find('.'); point != text.npos) text[point] = separator;
  if (text.find('.') == text.npos) text += ".0";
  return text;
}

}  // namespace

PNameRecord TLanguageSymbolTable::GetIntegerConstant(std::int64_t nValue) {
  const auto name = std::to_string(nValue);
  if (const auto found = FindName(name, false)) return found;
  const auto constant = AllocName();
  constant->strName = name;
  constant->Token = TLanguageToken::tkNumber;
  constant->Id_DataType = TLanguageDataType::dtInteger;
  constant->Id_Type = IDType::Constant_Type;
  constant->nValue = nValue;
  constant->dValue = static_cast<double>(nValue);
  AddName(constant, SymbolTableType::sstLocal);
  return constant;
}

// The value 3 is named 3.0, so it does not find the integer constant keyed 3. nValue carries the
// nearest integer, clamped to the 64-bit range.
PNameRecord TLanguageSymbolTable::GetFloatConstant(double dValue) {
  const auto name = FloatConstantName(dValue);
  if (const auto found = FindName(name, false)) return found;
  const auto constant = AllocName();
  constant->strName = name;
  constant->Token = TLanguageToken::tkNumber;
  constant->Id_DataType = TLanguageDataType::dtFloat;
  constant->Id_Type = IDType::Constant_Type;
  constant->dValue = dValue;
  constant->nValue = NearestInt64(dValue);
  AddName(constant, SymbolTableType::sstLocal);
  return constant;
}

// The leading quote makes NormalizeName keep the text as written, so "abc" and "ABC" are two
// constants.
PNameRecord TLanguageSymbolTable::GetStringConstant(const std::string& strValue) {
  // The key of a string literal: the exact text between double quotes.
  const auto name = '"' + strValue + '"';
  if (const auto found = FindName(name, false)) return found;
  const auto constant = AllocName();
  constant->strName = name;
  constant->strPrettyName = name;
  constant->Token = TLanguageToken::tkString;
  constant->Id_DataType = TLanguageDataType::dtString;
  constant->Id_Type = IDType::Constant_Type;
  constant->strValue = strValue;
  AddName(constant, SymbolTableType::sstLocal);
  return constant;
}

std::string TLanguageSymbolTable::GetNewLabel() { return "L" + std::to_string(++m_nLabelCount); }

std::vector<PNameRecord> TLanguageSymbolTable::Names() const {
  std::vector<PNameRecord> names;
  names.reserve(m_dctLocalSymbols.Count() + m_dctDefaultSymbols.Count() + m_dctIndicators.Count() +
                m_dctFunctionsSeries.Count());
  for (const auto* dictionary : {&m_dctLocalSymbols, &m_dctDefaultSymbols, &m_dctIndicators, &m_dctFunctionsSeries})
    names.insert(names.end(), dictionary->Records().begin(), dictionary->Records().end());
  return names;
}

std::vector<PNameRecord> TLanguageSymbolTable::Indicators() const { return m_dctIndicators.Records(); }

void TLanguageSymbolTable::ResetUse() {
  for (const auto name : Names()) name->nUse = 0;
}

// Takes records with a use count above zero, so the counts must be final first. Plain values share
// one slot counter, and variable series have their own, from 0. An array of 10 followed by a
// scalar gets offsets 0 and 10, and the data size becomes 11.
void TLanguageSymbolTable::CalcOffsets() {
  // Counted in 64 bits: array sizes come from the program's text.
  std::int64_t nSlot = 0;
  std::int32_t nSerie = 0;
  for (const auto name : Names()) {
    if (!IsOneOf(name->Id_Type, IDType::Variable_Type, IDType::Constant_Type, IDType::Temp_Type)) continue;
    if (name->nUse <= 0) continue;
    if (name->nOffset >= 0 && name->Serie == SerieType::NoSerie) {
      // Past the 32-bit range an offset stays at its top, never wrapping to a negative one, which would name a
      // parameter's slot; the data size stops there too, beyond what any machine loads.
      name->nOffset =
          static_cast<std::int32_t>(std::min<std::int64_t>(nSlot, std::numeric_limits<std::int32_t>::max()));
      nSlot += name->nArraySize >= 2 ? name->nArraySize : 1;
    } else if (name->Serie == SerieType::VariableSerie) {
      name->nOffset = nSerie++;
    }
  }
  m_nDataSize = static_cast<std::int32_t>(std::min<std::int64_t>(nSlot, std::numeric_limits<std::int32_t>::max()));
}

void TLanguageSymbolTable::LoadSeriesAndFunctions(const std::string&) {}

}  // namespace velmar
