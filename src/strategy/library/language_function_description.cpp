/*
 * Builds and holds the description of one compiled function: its instructions, parameters, debug
 * names, intermediate code and plot facts. The constructor derives them from the compiler's symbol
 * table and code lists. Debug names form a tree, because a name that stands for a function can
 * carry a description with debug names of its own; id lookups and cloning walk that tree
 * recursively. Intermediate code holds raw pointers into those names, so the names must exist
 * first and outlive it. Source text and the dependency list are filled on first demand and then
 * cached.
 */
#include "strategy/library/language_function_description.h"

#include <algorithm>
#include <map>

#include "core/file_utils.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/date_time.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "strategy/compiler/language_symbol_table.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nNoPlot = 141;
constexpr std::int32_t c_arSetPlotIDs[] = {136, 139, 268, 275};
constexpr std::int32_t c_arStudyIDs[] = {265, 266, 267, 304, 310, 314, 315, 318, 322};
// Ceiling of the study count: once 99 study calls have been seen, further ones leave it at 99.
constexpr std::int32_t c_nMaxStudyCount = 99;

// The plot line that a library call writes, or 0. Ids 0 and 264 write line 1; PLOTN may write any, so it counts
// as 99.
std::int32_t PlotLineOfCall(std::int32_t nID) {
  if (nID == 0 || nID == 264) return 1;
  if (nID >= 18 && nID <= 20) return nID - 16;
  if (nID >= 168 && nID <= 262) return nID - 163;
  if (nID == 263) return 99;
  return 0;
}

bool IsCallLib(const VMCode& code) { return code.Instruction == InstructionType::CallLib; }

// Both links are cut so that the copy does not refer to the source's overload or description. A
// caller that wants the description puts a clone in afterwards.
std::unique_ptr<NameRecord> CopyName(const NameRecord& name) {
  auto copy = std::make_unique<NameRecord>(name);
  copy->pOverloadRecord = nullptr;
  copy->FunctionDesc = nullptr;
  return copy;
}

// A copy whose description, when the source owns one, is a clone of it.
std::unique_ptr<NameRecord> CopyNameWithClone(const NameRecord& name) {
  auto copy = CopyName(name);
  if (name.FunctionDesc) copy->FunctionDesc = name.FunctionDesc->Clone();
  return copy;
}

}  // namespace

TLanguageFunctionDescription::TLanguageFunctionDescription(
    const std::string& strName, StrategyKind Kind, const std::vector<TFunctionRange>* FuncRanges,
    TLanguageSymbolTable* Table, const TIntermediateCodeList* lstIntermediateCode, const TVMCodeList* lstCode,
    const std::string& strSourceFileName, const std::string& strPrettyName)
    : m_strName(strName), m_strSourceFileName(strSourceFileName), m_StrategyKind(Kind), m_strPrettyName(strPrettyName) {
  m_FillConfig = {.Fill = false, .Color = 0x20000000, .Style = TFillConfigStyle::fcsLines, .bModified = false};
  m_nDataSize = Table ? Table->DataSize() : 0;
  if (FuncRanges) m_lstFuncRanges = *FuncRanges;
  // The order from here on matters. ReadPlotFacts scans the code stored by SetCode, and
  // AddIntermediateCode indexes the names made by BuildDebugInfo. Running BuildDebugInfo later
  // would free the names that the intermediate code points to.
  if (lstCode) SetCode(*lstCode);
  if (Table) BuildDebugInfo(*Table);
  AddIntermediateCode(lstIntermediateCode, Table);
  LoadParameters(Table);
  m_nOptionalParams = 0;
  ReadPlotFacts();
  DrawRandomSeed();
}

TLanguageFunctionDescription::~TLanguageFunctionDescription() = default;

// Each instruction is copied into a new object, so pointers handed out earlier by GetCode are
// invalid after this call.
void TLanguageFunctionDescription::SetCode(const TVMCodeList& lstCode) {
  m_lstCode.clear();
  m_lstCode.reserve(lstCode.size());
  for (const auto& code : lstCode) m_lstCode.push_back(std::make_unique<VMCode>(*code));
}

// Keeps the names in use (nUse above 0) and clones the descriptions of called functions, then
// picks this function's id from theirs.
void TLanguageFunctionDescription::BuildDebugInfo(TLanguageSymbolTable& Table) {
  m_DebugInfo = std::make_unique<DebugInfoRec>();
  m_DebugInfo->strSourceFileName = m_strSourceFileName;
  m_DebugInfo->strName = m_strName;
  m_DebugInfo->nFunctionID = -1;
  std::int32_t nLargest = -1;
  for (const auto name : Table.Names()) {
    if (name->nUse <= 0) continue;
    auto copy = CopyName(*name);
    if (name->Id_Type == IDType::Function_Type && name->FunctionDesc) {
      copy->FunctionDesc = name->FunctionDesc->Clone();
      // Descriptions without code do not take part in the numbering.
      if (copy->FunctionDesc->CodeCount() > 0) nLargest = std::max(nLargest, copy->FunctionDesc->m_nID);
    }
    m_DebugInfo->lstNames.push_back(std::move(copy));
  }
  // One more than the largest id among the called functions, so a caller is numbered above its
  // callees: callees 0 and 2 give 3, and with none the id is 0.
  m_nID = nLargest + 1;
  m_DebugInfo->nFunctionID = m_nID;
}

// Inputs are placed by frame slot first, then gaps are dropped and the order is turned round.
// Offsets -4, -5 and -6 take slots 0, 1 and 2, and the final list runs -6, -5, -4.
void TLanguageFunctionDescription::LoadParameters(TLanguageSymbolTable* Table) {
  m_arParams.clear();
  if (!Table) return;
  for (const auto name : Table->Names()) {
    if (name->Id_Type != IDType::Input_Type) continue;
    // Frame slots run -4, -5, ...; anything else is no input slot.
    const std::int64_t nSlot = -static_cast<std::int64_t>(name->nOffset) - 4;
    // The upper bound keeps an odd offset from growing the array past 65,536 entries; the 64-bit
    // arithmetic above avoids overflow when the lowest 32-bit offset is negated.
    if (nSlot < 0 || nSlot > 0xFFFF) continue;
    if (m_arParams.size() < static_cast<std::size_t>(nSlot) + 1) m_arParams.resize(static_cast<std::size_t>(nSlot) + 1);
    ParamRec& param = m_arParams[static_cast<std::size_t>(nSlot)];
    // Two inputs with the same slot do not mix: the later one starts from a blank record and
    // replaces the earlier.
    param = {};
    param.Name = name->strPrettyName;
    param.IsVarParam = false;
    if (name->Serie == SerieType::VariableSerie) {
      param.ParamType = TLanguageDataType::dtSerie;
      // For a series the value is its entry position, not a number typed by the user.
      param.DefaultValue = param.Value = name->nEntryPos;
      continue;
    }
    param.ParamType = name->Id_DataType;
    switch (name->Id_DataType) {
      // The bits of the float are stored unchanged rather than rounded to an integer, so 1.5 is
      // held as 0x3FF8000000000000 and must be read back the same way.
      case TLanguageDataType::dtFloat: param.DefaultValue = std::bit_cast<std::int64_t>(name->dValue); break;
      case TLanguageDataType::dtString:
      case TLanguageDataType::dtAsset:
        param.DefaultStr = param.ValueStr = name->strValue;
        param.DefaultValue = 0;
        break;
      default: param.DefaultValue = name->nValue;
    }
    param.Value = param.DefaultValue;
  }
  // Slots that no input filled still have an empty name and go here, along with inputs that have
  // no pretty name. From then on an index in this list need not equal the frame slot.
  std::erase_if(m_arParams, [](const ParamRec& param) { return param.Name.empty(); });
  std::reverse(m_arParams.begin(), m_arParams.end());
}

// Returns the first match in list order, or null. Without nParameter the key alone decides, even
// when several displacements share it.
PNameRecord TLanguageFunctionDescription::FindDebugName(const std::string& strKey,
                                                        std::optional<std::int32_t> nParameter) const {
  if (!m_DebugInfo) return nullptr;
  for (const auto& name : m_DebugInfo->lstNames)
    if (name->strName == strKey && (!nParameter || name->nParameter == *nParameter)) return name.get();
  return nullptr;
}

void TLanguageFunctionDescription::AddIntermediateCode(const TIntermediateCodeList* lstList,
                                                       TLanguageSymbolTable* Table) {
  m_lstIntermediateCode.clear();
  if (!lstList || !Table) return;
  if (!m_DebugInfo) m_DebugInfo = std::make_unique<DebugInfoRec>();
  // Names by key and displacement, so that the walk stays linear in the code's length.
  std::map<std::pair<std::string, std::int32_t>, PNameRecord> byParameter;
  // With emplace the first name for a key stays, which matches the first-match rule of
  // FindDebugName.
  std::map<std::string, PNameRecord, std::less<>> byKey;
  for (const auto& name : m_DebugInfo->lstNames) {
    byParameter.emplace(std::pair(name->strName, name->nParameter), name.get());
    byKey.emplace(name->strName, name.get());
  }
  // Finds the debug name for an operand, or adds one on the spot. The copy comes from the symbol
  // table when the key is found there, otherwise from the operand itself, and is indexed at once
  // so that later instructions reuse it.
  const auto debugName = [&](PNameRecord operand, std::optional<std::int32_t> nParameter) -> PNameRecord {
    if (!operand) return nullptr;
    if (nParameter) {
      if (const auto found = byParameter.find(std::pair(operand->strName, *nParameter)); found != byParameter.end())
        return found->second;
    } else if (const auto found = byKey.find(operand->strName); found != byKey.end()) {
      return found->second;
    }
    const auto source = Table->FindName(operand->strName, false);
    auto copy = CopyName(source ? *source : *operand);
    if (nParameter) copy->nParameter = *nParameter;
    // The raw pointer stays valid after the move and while the vector grows, because only the
    // unique_ptr moves and not the record.
    const auto result = copy.get();
    byParameter.emplace(std::pair(result->strName, result->nParameter), result);
    byKey.emplace(result->strName, result);
    m_DebugInfo->lstNames.push_back(std::move(copy));
    return result;
  };
  m_lstIntermediateCode.reserve(lstList->size());
  for (const auto& code : *lstList) {
    auto copy = std::make_unique<ThreeAddresCode>(*code);
    std::optional<std::int32_t> nDisplacement;
    // A series operand with a nonzero integer as second operand gets a name of its own per
    // displacement: a series X with 2 is looked up as (X, 2). With 0 it is looked up by key alone.
    if (code->Op1 && code->Op1->Serie != SerieType::NoSerie && code->Op2 &&
        code->Op2->Id_DataType == TLanguageDataType::dtInteger && code->Op2->nValue != 0)
      nDisplacement = static_cast<std::int32_t>(code->Op2->nValue);
    // The copied instruction still points at the compiler's names, so all three operands are
    // redirected to names owned by m_DebugInfo.
    copy->ResultOp = debugName(code->ResultOp, std::nullopt);
    copy->Op1 = debugName(code->Op1, nDisplacement);
    copy->Op2 = debugName(code->Op2, std::nullopt);
    m_lstIntermediateCode.push_back(std::move(copy));
  }
}

void TLanguageFunctionDescription::ReadPlotFacts() {
  m_bNoPlot = false;
  m_bSetPlot = false;
  m_nPlotCount = 0;
  m_nStudyCount = 0;
  for (const auto& code : m_lstCode) {
    if (!IsCallLib(*code)) continue;
    const auto nID = code->Op1;
    if (nID == c_nNoPlot) m_bNoPlot = true;
    if (std::ranges::find(c_arSetPlotIDs, nID) != std::end(c_arSetPlotIDs)) m_bSetPlot = true;
    m_nPlotCount = std::max(m_nPlotCount, PlotLineOfCall(nID));
    if (std::ranges::find(c_arStudyIDs, nID) != std::end(c_arStudyIDs))
      m_nStudyCount = std::min(m_nStudyCount + 1, c_nMaxStudyCount);
  }
}

// Sums the first 100 UTF-16 units of the current date and time text followed by the name. At most
// 100 times 65,535 is added, which fits in 32 bits. Only a sum of 0 falls back to random bytes,
// reduced to 0 to 237,631.
void TLanguageFunctionDescription::DrawRandomSeed() {
  const auto seedText = DateTimeToStr(Now()) + m_strName;
  std::int32_t nSum = 0;
  std::size_t nUnits = 0;
  ForEachUtf16Unit(seedText, [&](char16_t unit) {
    if (nUnits++ < 100) nSum += unit;
  });
  if (nSum == 0) {
    const auto bytes = RandomBytes(4);
    std::uint32_t nRandom = 0;
    // The cast to unsigned stops a byte of 128 or more from spreading its sign over the bits
    // already gathered.
    for (const auto byte : bytes) nRandom = nRandom << 8 | static_cast<std::uint8_t>(byte);
    nSum = static_cast<std::int32_t>(nRandom % 237'632);
  }
  m_nRandomSeed = nSum;
}

std::unique_ptr<TLanguageFunctionDescription> TLanguageFunctionDescription::Clone() const {
  // No table or code is passed, so the constructor leaves names, code and plot facts empty and
  // they are copied below. The constructor also draws a seed, so the clone has its own.
  auto clone = std::make_unique<TLanguageFunctionDescription>(m_strName, m_StrategyKind, &m_lstFuncRanges, nullptr,
                                                              nullptr, nullptr, m_strSourceFileName, m_strPrettyName);
  clone->m_nDataSize = m_nDataSize;
  clone->m_nPlotCount = m_nPlotCount;
  clone->m_bNoPlot = m_bNoPlot;
  clone->m_bSetPlot = m_bSetPlot;
  clone->m_nStudyCount = m_nStudyCount;
  clone->m_nID = m_nID;
  clone->m_nCompiledVersion = m_nCompiledVersion;
  clone->m_nFileVersion = m_nFileVersion;
  clone->m_nStoreChecksum = m_nStoreChecksum;
  clone->m_nUserID = m_nUserID;
  clone->m_strStreamChecksum = m_strStreamChecksum;
  clone->m_arLineConfig = m_arLineConfig;
  clone->m_arGuideLines = m_arGuideLines;
  clone->m_FillConfig = m_FillConfig;
  clone->m_strStorePlanName = m_strStorePlanName;
  clone->m_bCanPlotInside = m_bCanPlotInside;
  clone->m_bCanPlotPrincipal = m_bCanPlotPrincipal;
  clone->m_bCanAddCotation = m_bCanAddCotation;
  clone->m_bShowAppearance = m_bShowAppearance;
  clone->m_igIndicatorGroup = m_igIndicatorGroup;
  clone->m_dtLastModification = m_dtLastModification;
  clone->m_dThermometerWeight = m_dThermometerWeight;
  clone->m_nStartInitializationPtr = m_nStartInitializationPtr;
  clone->m_nEndInitializationPtr = m_nEndInitializationPtr;
  clone->m_bUseHistoryOperations = m_bUseHistoryOperations;
  clone->m_bUseDailyOperations = m_bUseDailyOperations;
  clone->m_bInterpolate = m_bInterpolate;
  if (m_lstSymbolDeps) {
    clone->m_lstSymbolDeps = std::make_unique<std::vector<std::string>>(*m_lstSymbolDeps);
  } else if (m_DebugInfo) {
    // Clone is const, yet this call fills the source's own dependency cache when it is still
    // empty, so the work is done once for the source and later clones.
    auto self = const_cast<TLanguageFunctionDescription*>(this);
    std::vector<std::string> dependencies;
    if (const auto found = self->GetAllDependencies(true)) dependencies = *found;
    clone->m_lstSymbolDeps = std::make_unique<std::vector<std::string>>(std::move(dependencies));
  }
  clone->m_lstDescription = m_lstDescription;
  clone->m_lstCategories = m_lstCategories;
  // An empty help name or the bare "*.htm" is not passed on; the clone then keeps its initial
  // value.
  if (!m_strHelp.empty() && m_strHelp != "*.htm") clone->m_strHelp = m_strHelp;
  clone->SetCode(m_lstCode);
  if (m_DebugInfo) {
    clone->m_DebugInfo = std::make_unique<DebugInfoRec>();
    clone->m_DebugInfo->strSourceFileName = m_DebugInfo->strSourceFileName;
    clone->m_DebugInfo->nFunctionID = m_DebugInfo->nFunctionID;
    clone->m_DebugInfo->strName = m_DebugInfo->strName;
    // Called functions are cloned with their names, so this recurses through the whole tree and
    // the two objects share no description.
    for (const auto& name : m_DebugInfo->lstNames) clone->m_DebugInfo->lstNames.push_back(CopyNameWithClone(*name));
  }
  for (const auto& code : m_lstIntermediateCode) {
    auto copy = std::make_unique<ThreeAddresCode>(*code);
    // Looks the operand up by key among the clone's names, which must therefore be filled already.
    // Keeping the source's pointers would leave them dangling once the source is destroyed.
    const auto repoint = [&](PNameRecord operand) {
      return operand ? clone->FindDebugName(operand->strName, std::nullopt) : nullptr;
    };
    copy->ResultOp = repoint(code->ResultOp);
    copy->Op1 = repoint(code->Op1);
    copy->Op2 = repoint(code->Op2);
    clone->m_lstIntermediateCode.push_back(std::move(copy));
  }
  clone->m_arParams = m_arParams;
  if (m_lstSource) clone->m_lstSource = std::make_unique<TStrings>(*m_lstSource);
  clone->m_FunctionType = m_FunctionType;
  clone->m_bHasBook = m_bHasBook;
  clone->m_wsWarnings = m_wsWarnings;
  clone->m_bFirstParsed = m_bFirstParsed;
  clone->m_strSessionID = m_strSessionID;
  return clone;
}

// An index out of range yields a blank record of type dtError, so callers have to check the type
// before using the value.
ParamRec TLanguageFunctionDescription::GetParam(std::int32_t nIndex) const {
  if (nIndex < 0 || nIndex >= ParamCount()) {
    ParamRec empty;
    empty.ParamType = TLanguageDataType::dtError;
    return empty;
  }
  return m_arParams[static_cast<std::size_t>(nIndex)];
}

// The pointer is owned by this object; an index out of range gives null.
PVMCode TLanguageFunctionDescription::GetCode(std::int32_t nIndex) const {
  if (nIndex < 0 || nIndex >= CodeCount()) return nullptr;
  return m_lstCode[static_cast<std::size_t>(nIndex)].get();
}

// ---- Source ----

std::string TLanguageFunctionDescription::GetSourcePath() const { return m_strSourceFileName + ".src"; }

const TStrings* TLanguageFunctionDescription::GetSourceCode() {
  // A cached list wins even if it is empty or the file has changed since it was read.
  if (m_lstSource) return m_lstSource.get();
  const auto path = GetSourcePath();
  if (m_strSourceFileName.empty() || !FileExists(path)) return nullptr;
  try {
    m_lstSource = std::make_unique<TStrings>(ReadTextLines(path));
  } catch (const std::exception& error) {
    // The cache is still unset after a failed read, so the next call tries the file again.
    AppendLogError("TLanguageFunctionDescription.GetSourceCode: {} Path={}", error.what(), path);
    return nullptr;
  }
  return m_lstSource.get();
}

// Looks at the text in memory first and then only at the size of the file, without loading it. An
// empty cached list does not settle the answer. Failures are logged just for user and AI
// strategies.
bool TLanguageFunctionDescription::HasSourceCode() {
  if (m_lstSource && !m_lstSource->empty()) return true;
  const bool bReported = IsUserStrategy() || IsAIStrategy();
  const char* source = m_lstSource ? "OK" : "nil";
  if (m_strSourceFileName.empty()) {
    if (bReported)
      AppendLogError(
          "TLanguageFunctionDescription.HasSourceCode: False - SourceFileName empty m_strName={} m_lstSource={}",
          m_strName, source);
    return false;
  }
  const auto path = GetSourcePath();
  const auto nSize = GetFileSizeByName(path);
  if (nSize > 0) return true;
  if (bReported)
    AppendLogVelmar(
        "TLanguageFunctionDescription.HasSourceCode: False - file not found or empty m_strName={} "
        "m_strSourceFileName={} strPath={} nSize={} m_StrategyKind={} m_lstSource={}",
        m_strName, m_strSourceFileName, path, nSize, static_cast<int>(m_StrategyKind), source);
  return false;
}

void TLanguageFunctionDescription::SetSourceCode(const TStrings* lstSource) {
  // -1 marks that no list existed before, so only a list that had lines and ends up empty is
  // logged below.
  std::int64_t nOldCount = -1;
  if (!m_lstSource)
    m_lstSource = std::make_unique<TStrings>();
  else
    nOldCount = static_cast<std::int64_t>(m_lstSource->size());
  // The clear comes before the copy, so lstSource has to be another list than the one held here.
  // The list object itself is reused, so a pointer from GetSourceCode sees the new text.
  m_lstSource->clear();
  if (lstSource) *m_lstSource = *lstSource;
  if (nOldCount > 0 && m_lstSource->empty())
    AppendLogError("TLanguageFunctionDescription.SetSourceCode: SUSPICIOUS clear Name={} OldCount={} NewCount=0",
                   m_strSourceFileName, nOldCount);
}

void TLanguageFunctionDescription::SetSourceFileName(const std::string& Value) {
  if (Value == m_strSourceFileName) return;
  m_strSourceFileName = Value;
  if (!m_DebugInfo) return;
  // A file name already recorded in the debug info is kept, and the recursion below treats called
  // functions alike. GetAllSourceFiles reads that recorded name, so it still reports the file
  // first recorded for each function.
  if (m_DebugInfo->strSourceFileName.empty()) m_DebugInfo->strSourceFileName = Value;
  for (const auto& name : m_DebugInfo->lstNames)
    if (name->FunctionDesc) name->FunctionDesc->SetSourceFileName(Value);
}

void TLanguageFunctionDescription::SetPrettyName(const std::string& Value) {
  if (Value == m_strPrettyName) return;
  AppendLogVelmar("TLanguageFunctionDescription.SetPrettyName: OldPrettyName=\"{}\" NewPrettyName=\"{}\"",
                  m_strPrettyName, Value);
  m_strPrettyName = Value;
}

// ---- Debug lookups ----

DebugInfoRec* TLanguageFunctionDescription::GetDebugInfo(std::int32_t nID) const {
  // The search is depth first and tests this function before its callees, so the first description
  // with the id wins.
  if (nID == c_nNoFunctionID || !m_DebugInfo) return nullptr;
  if (m_DebugInfo->nFunctionID == nID) return m_DebugInfo.get();
  for (const auto& name : m_DebugInfo->lstNames)
    if (name->FunctionDesc)
      if (const auto found = name->FunctionDesc->GetDebugInfo(nID)) return found;
  return nullptr;
}

// Gives the direct name whose tree contains the id, which need not be the function with that id:
// if this function calls A and A calls B, the id of B gives the name of A.
PNameRecord TLanguageFunctionDescription::GetFunctionName(std::int32_t nID) const {
  if (nID == c_nNoFunctionID || !m_DebugInfo) return nullptr;
  for (const auto& name : m_DebugInfo->lstNames)
    if (name->FunctionDesc && name->FunctionDesc->GetDebugInfo(nID)) return name.get();
  return nullptr;
}

// The list belongs to the debug info found, not to the caller.
std::vector<std::unique_ptr<NameRecord>>* TLanguageFunctionDescription::GetLocalVariablesList(std::int32_t nID) const {
  const auto info = GetDebugInfo(nID);
  return info ? &info->lstNames : nullptr;
}

// No debug info gives nullopt, whereas debug info without any named source file gives an empty
// list. Only direct callees are visited, not the functions they call.
std::optional<std::vector<TSourceCodeInfo>> TLanguageFunctionDescription::GetAllSourceFiles() const {
  if (!m_DebugInfo) return std::nullopt;
  std::vector<TSourceCodeInfo> files;
  for (const auto& name : m_DebugInfo->lstNames) {
    const auto& description = name->FunctionDesc;
    if (!description || !description->m_DebugInfo || description->m_DebugInfo->strSourceFileName.empty()) continue;
    const auto& file = description->m_DebugInfo->strSourceFileName;
    const auto same = std::ranges::find(files, file, &TSourceCodeInfo::strFilename);
    // Each file is listed once; when several functions come from it, the last one supplies the
    // name.
    if (same != files.end())
      same->nrName = name.get();
    else
      files.push_back({file, name.get()});
  }
  return files;
}

// With bCreate false an unbuilt list comes back as null. Once built, the list is not refreshed
// here, even if names or files change later.
const std::vector<std::string>* TLanguageFunctionDescription::GetAllDependencies(bool bCreate) {
  if (bCreate && !m_lstSymbolDeps && m_DebugInfo) {
    m_lstSymbolDeps = std::make_unique<std::vector<std::string>>();
    const auto files = GetAllSourceFiles();
    // Files has a value here because m_DebugInfo was tested above. The function's own file is left
    // out.
    for (const auto& file : *files)
      if (file.strFilename != m_strSourceFileName) m_lstSymbolDeps->push_back(file.strFilename);
  }
  return m_lstSymbolDeps.get();
}

}  // namespace velmar
