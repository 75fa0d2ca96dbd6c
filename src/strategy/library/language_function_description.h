// One callable Strix unit: a built-in function (name, parameters, help, category), a routine declared in a program,
// or a compiled program (its code, its parameters from its inputs, debug tables, source, plot and study counts).
// Built and read on the thread that compiles or runs its program; its owner (a name record, a strategy) frees it,
// and interface references never do. The descriptions of the built-ins are shared by every table and read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/enum_set.h"
#include "indicators/framework/indicator_catalogue.h"
#include "indicators/framework/language_function_interface.h"
#include "platform/bytes.h"
#include "strategy/compiler/language_data_types.h"

namespace velmar {

// Declared by name alone, as this header uses the table just through pointers and references; the
// sources that call into it include its own header.
class TLanguageSymbolTable;

// IsUserStrategy and IsAIStrategy each test for one exact value, so a store kind answers false to
// both. The built-in indicator functions are registered as skUser too, so that value alone does
// not prove that a user wrote the program.
VELMAR_ENUM(StrategyKind, std::uint8_t, skUser, skBrivanto, skStore, skBrivantoIndicator, skBrivoStoreFree, skVelmarAI);

// What a program produces.
VELMAR_ENUM(TFunctionType, std::uint8_t, ftSerie, ftExecution, ftColor, ftAlarm, ftSelect, ftText, ftStudy);
using FunctionTypeSet = TEnumSet<TFunctionType>;

// The warning flags that a compilation leaves on its program.
using TWarningsStrategy = std::uint32_t;

// The used names of one compiled unit; the copies of function names hold clones of their descriptions.
struct DebugInfoRec {
  // The records in lstNames belong to this unit and die with it. Pointers handed out from the
  // list, such as the one in TSourceCodeInfo, must not outlive the debug table.
  std::string strSourceFileName;
  std::vector<std::unique_ptr<NameRecord>> lstNames;
  // The id by which Call instructions reach this unit: they carry it in Op2. ResetFunctionIDs
  // changes both sides together, because a table left with the old number could no longer be found
  // from the call. -1 means that no id was given yet.
  std::int32_t nFunctionID = -1;
  std::string strName;
};

struct TFunctionRange {
  std::int32_t nStart = 0;
  std::int32_t nEnd = 0;

  // Compares both bounds, so two ranges are equal only when they start and end at the same
  // numbers.
  bool operator==(const TFunctionRange&) const = default;
};

struct TSourceCodeInfo {
  std::string strFilename;
  // Borrowed, not owned: it is valid as long as the debug table it points into.
  PNameRecord nrName = nullptr;  // a name of the debug table that holds the file's unit
};

// Marks a description, or the Op2 of a Call, that has no function id. It lies far below the ids
// that ResetFunctionIDs hands out, which start at 0 for an empty list, so the two cannot be
// confused.
inline constexpr std::int32_t c_nNoFunctionID = -9999;

// Much of the state is derived from the code list: the function type, the book flag and the line
// counts. Some of it is refreshed on request and some is kept from the first read, so code should
// be in its final form before these are asked for. Methods that fill such a cache or reach for the
// source are not const.
class TLanguageFunctionDescription : public ILanguageFunctionDescription {
 public:
  // The lists are copied; the table gives the data size, the debug table and the parameters.
  TLanguageFunctionDescription(const std::string& strName, StrategyKind Kind,
                               const std::vector<TFunctionRange>* FuncRanges, TLanguageSymbolTable* Table,
                               const TIntermediateCodeList* lstIntermediateCode, const TVMCodeList* lstCode,
                               const std::string& strSourceFileName, const std::string& strPrettyName);
  virtual ~TLanguageFunctionDescription();
  // Instructions, names and source sit behind owning pointers, so a member-by-member copy is
  // impossible. A second description has to be asked for through Clone.
  TLanguageFunctionDescription(const TLanguageFunctionDescription&) = delete;
  TLanguageFunctionDescription& operator=(const TLanguageFunctionDescription&) = delete;

  std::unique_ptr<TLanguageFunctionDescription> Clone() const;

  std::string GetName() const override { return m_strName; }
  void SetName(const std::string& Value) override { m_strName = Value; }
  // True when both would calculate the same. Names, texts and debug lines take no part, and a
  // Sample of another class is never equal.
  bool EqualsForCalc(const ILanguageFunctionDescription& Sample, bool bIgnoreParamValues) const override;

  const std::string& Name() const { return m_strName; }
  const std::string& PrettyName() const { return m_strPrettyName; }
  void SetPrettyName(const std::string& Value);
  const std::string& SourceFileName() const { return m_strSourceFileName; }
  void SetSourceFileName(const std::string& Value);

  // Parameters.
  void AddParameter(const ParamRec& Param) { m_arParams.push_back(Param); }
  // An empty parameter of type ERROR outside the range.
  ParamRec GetParam(std::int32_t nIndex) const;
  std::int32_t ParamCount() const { return static_cast<std::int32_t>(m_arParams.size()); }
  const ParamArray& Parameters() const { return m_arParams; }
  ParamArray& Parameters() { return m_arParams; }
  std::int32_t OptionalParamCount() const { return m_nOptionalParams; }
  // Stored as given, without a check against ParamCount. For the built-in indicators RowsAgree
  // proves at build time that the number fits.
  void SetOptionalParamCount(std::int32_t Value) { m_nOptionalParams = Value; }

  // Code. The records are the description's.
  void AddIntermediateCode(const TIntermediateCodeList* lstList, TLanguageSymbolTable* Table);
  const TIntermediateCodeList& IntermediateCode() const { return m_lstIntermediateCode; }
  PVMCode GetCode(std::int32_t nIndex) const;
  std::int32_t CodeCount() const { return static_cast<std::int32_t>(m_lstCode.size()); }
  const TVMCodeList& CodeList() const { return m_lstCode; }
  // For changing instructions in place. Editing through this reference does not refresh what was
  // derived from the code: call RefreshFunctionType afterwards, and edit before the first call of
  // VertLineCount, HorzLineCount, LineSegmentCount or PlotCandleCount, which keep their first
  // answer.
  TVMCodeList& CodeList() { return m_lstCode; }

  // Source.
  bool HasSourceCode();
  // Null when there is none; the lines are the description's.
  const TStrings* GetSourceCode();
  void SetSourceCode(const TStrings* lstSource);
  const TStrings& Summary() const { return m_lstDescription; }
  void SetSummary(const TStrings& lstDescription) { m_lstDescription = lstDescription; }
  const TStrings& Categories() const { return m_lstCategories; }
  void SetCategories(const TStrings& lstCategories) { m_lstCategories = lstCategories; }

  // Debug tables. What these give is the description's and lives as long as it does.
  bool HasDebugInfo() const { return m_DebugInfo != nullptr; }
  // A plain view of the owned table; null when the description has none, which HasDebugInfo tells.
  DebugInfoRec* DebugInfo() const { return m_DebugInfo.get(); }
  DebugInfoRec* GetDebugInfo(std::int32_t nID) const;
  PNameRecord GetFunctionName(std::int32_t nID) const;
  std::vector<std::unique_ptr<NameRecord>>* GetLocalVariablesList(std::int32_t nID) const;
  std::optional<std::vector<TSourceCodeInfo>> GetAllSourceFiles() const;
  const std::vector<std::string>* GetAllDependencies(bool bCreate);

  // True for skUser alone; skStore, skBrivanto and the rest answer false.
  bool IsUserStrategy() const { return m_StrategyKind == StrategyKind::skUser; }
  bool IsAIStrategy() const { return m_StrategyKind == StrategyKind::skVelmarAI; }

  // Operations on the compiled code.
  void ResetFunctionIDs(std::vector<std::int32_t>& lstIDs);
  // Rewrites the code in place and cannot be undone; work on a Clone when the plotting form is
  // still needed.
  void ConvertSerieToFunction(bool bExcludeSpecialFunctions);
  // Fills what FunctionType and HasBookFunctions return. Those two read stored values, so they
  // stay as they were until this runs after a change of code.
  void RefreshFunctionType();
  // Appends the parameter block behind the byte at nStart, which the caller reserved; nStart ends after the block.
  TBytes& ParametersToStream(TBytes& Stream, std::int32_t& nStart) const;

  // Fingerprints and counts of the code.
  bool IsUsingSeries() const;
  TPlotCountArray PlotCountArray() const;
  // The four counts below scan the code once and remember the result, which is why they are not
  // const.
  std::int32_t VertLineCount();
  std::int32_t HorzLineCount();
  std::int32_t LineSegmentCount();
  std::int32_t PlotCandleCount();
  std::string CodeAsMD5() const;
  // Not const because it asks for the source text through GetSourceCode.
  std::string CodeAsMD5Full();
  // Depends on parameter defaults and code but not on the values a user has set, so changed inputs
  // leave it the same.
  std::string CodeAsMD5V2() const;
  // Blind to order: two programs with the same instructions in a different sequence give the same
  // sum. Equal sums therefore do not prove equal code.
  std::int64_t CodeSummation() const;
  std::string CodeAsString() const;

  // Plain properties.
  std::int32_t DataSize() const { return m_nDataSize; }
  void SetDataSize(std::int32_t Value) { m_nDataSize = Value; }
  std::int32_t PlotCount() const { return m_nPlotCount; }
  void SetPlotCount(std::int32_t Value) { m_nPlotCount = Value; }
  bool NoPlot() const { return m_bNoPlot; }
  bool SetPlot() const { return m_bSetPlot; }
  std::int32_t StudyCount() const { return m_nStudyCount; }
  std::int32_t ID() const { return m_nID; }
  void SetID(std::int32_t Value) { m_nID = Value; }
  StrategyKind Kind() const { return m_StrategyKind; }
  void SetKind(StrategyKind Value) { m_StrategyKind = Value; }
  TDateTime LastModification() const { return m_dtLastModification; }
  void SetLastModification(TDateTime Value) { m_dtLastModification = Value; }
  const std::string& Help() const { return m_strHelp; }
  void SetHelp(const std::string& Value) { m_strHelp = Value; }
  bool CanPlotInside() const { return m_bCanPlotInside; }
  void SetCanPlotInside(bool Value) { m_bCanPlotInside = Value; }
  bool CanPlotPrincipal() const { return m_bCanPlotPrincipal; }
  void SetCanPlotPrincipal(bool Value) { m_bCanPlotPrincipal = Value; }
  bool CanAddCotationGrid() const { return m_bCanAddCotation; }
  void SetCanAddCotationGrid(bool Value) { m_bCanAddCotation = Value; }
  bool ShowAppearance() const { return m_bShowAppearance; }
  void SetShowAppearance(bool Value) { m_bShowAppearance = Value; }
  double ThermometerWeight() const { return m_dThermometerWeight; }
  void SetThermometerWeight(double Value) { m_dThermometerWeight = Value; }
  bool Interpolate() const { return m_bInterpolate; }
  void SetInterpolate(bool Value) { m_bInterpolate = Value; }
  LineConfigArray& LineConfig() { return m_arLineConfig; }
  const LineConfigArray& LineConfig() const { return m_arLineConfig; }
  GuideLineArray& GuideLines() { return m_arGuideLines; }
  const GuideLineArray& GuideLines() const { return m_arGuideLines; }
  FillConfigRec& FillConfig() { return m_FillConfig; }
  const FillConfigRec& FillConfig() const { return m_FillConfig; }
  bool Temporary() const { return m_bTemporaryFile; }
  void SetTemporary(bool Value) { m_bTemporaryFile = Value; }
  // CodeAsMD5V2 adds a legacy mark to its result for versions below 3, which includes the initial
  // -1.
  std::int32_t CompiledVersion() const { return m_nCompiledVersion; }
  void SetCompiledVersion(std::int32_t Value) { m_nCompiledVersion = Value; }
  std::int32_t FileVersion() const { return m_nFileVersion; }
  void SetFileVersion(std::int32_t Value) { m_nFileVersion = Value; }
  std::uint32_t StoreChecksum() const { return m_nStoreChecksum; }
  void SetStoreChecksum(std::uint32_t Value) { m_nStoreChecksum = Value; }
  std::int64_t UserID() const { return m_nUserID; }
  void SetUserID(std::int64_t Value) { m_nUserID = Value; }
  const std::string& StreamChecksum() const { return m_strStreamChecksum; }
  void SetStreamChecksum(const std::string& Value) { m_strStreamChecksum = Value; }
  const std::string& StorePlanName() const { return m_strStorePlanName; }
  void SetStorePlanName(const std::string& Value) { m_strStorePlanName = Value; }
  TIndicatorGroup IndicatorGroup() const { return m_igIndicatorGroup; }
  void SetIndicatorGroup(TIndicatorGroup Value) { m_igIndicatorGroup = Value; }
  FunctionTypeSet FunctionType() const { return m_FunctionType; }
  void SetFunctionType(FunctionTypeSet Value) { m_FunctionType = Value; }
  // Kept apart from FunctionType, since reading the book is not an output. It is false until
  // RefreshFunctionType has found such a call.
  bool HasBookFunctions() const { return m_bHasBook; }
  std::int32_t RandomSeed() const { return m_nRandomSeed; }
  // Null, rather than an empty list, when no return names were set.
  const TStrings* ListReturns() const { return m_lstReturns.get(); }
  // Stores its own copy and drops the previous list, so a pointer taken earlier from ListReturns
  // is no longer valid.
  void SetListReturns(const TStrings& Value) { m_lstReturns = std::make_unique<TStrings>(Value); }
  const std::vector<TFunctionRange>& FuncRanges() const { return m_lstFuncRanges; }
  std::vector<TFunctionRange>& FuncRanges() { return m_lstFuncRanges; }
  const std::vector<std::string>* SymbolDeps() const { return m_lstSymbolDeps.get(); }
  TWarningsStrategy Warnings() const { return m_wsWarnings; }
  void SetWarnings(TWarningsStrategy Value) { m_wsWarnings = Value; }
  bool FirstParseSave() const { return m_bFirstParsed; }
  void SetFirstParseSave(bool Value) { m_bFirstParsed = Value; }
  const std::string& SessionID() const { return m_strSessionID; }
  void SetSessionID(const std::string& Value) { m_strSessionID = Value; }
  // The first instruction of the INITIALIZATION section, and the one past its last; -1 when there is none.
  std::int32_t StartInitializationPtr() const { return m_nStartInitializationPtr; }
  void SetStartInitializationPtr(std::int32_t Value) { m_nStartInitializationPtr = Value; }
  std::int32_t EndInitializationPtr() const { return m_nEndInitializationPtr; }
  void SetEndInitializationPtr(std::int32_t Value) { m_nEndInitializationPtr = Value; }
  bool UseHistoryOperations() const { return m_bUseHistoryOperations; }
  void SetUseHistoryOperations(bool Value) { m_bUseHistoryOperations = Value; }
  bool UseDailyOperations() const { return m_bUseDailyOperations; }
  void SetUseDailyOperations(bool Value) { m_bUseDailyOperations = Value; }

 private:
  void SetCode(const TVMCodeList& lstCode);
  void BuildDebugInfo(TLanguageSymbolTable& Table);
  void LoadParameters(TLanguageSymbolTable* Table);
  void ReadPlotFacts();
  void DrawRandomSeed();
  std::string GetSourcePath() const;
  PNameRecord FindDebugName(const std::string& strKey, std::optional<std::int32_t> nParameter) const;
  // The nLimit cap applies to the total over all the ids, not to each id.
  std::int32_t CountLibraryCalls(std::initializer_list<std::int32_t> ids, std::int32_t nLimit) const;
  void CorrectJumps(std::int32_t nIndex, std::int32_t nDelta, bool bRemoved);
  std::string SourceText();

  std::string m_strName;
  std::string m_strStorePlanName;
  TStrings m_lstDescription;
  std::string m_strSourceFileName;
  TIntermediateCodeList m_lstIntermediateCode;
  TVMCodeList m_lstCode;
  ParamArray m_arParams;
  std::int32_t m_nOptionalParams = 0;
  std::int32_t m_nDataSize = 0;
  std::unique_ptr<DebugInfoRec> m_DebugInfo;
  std::int32_t m_nPlotCount = 0;
  bool m_bNoPlot = false;
  bool m_bSetPlot = false;
  std::int32_t m_nStudyCount = 0;
  std::int32_t m_nID = c_nNoFunctionID;
  std::unique_ptr<TStrings> m_lstSource;
  StrategyKind m_StrategyKind = StrategyKind::skUser;
  std::string m_strPrettyName;
  TDateTime m_dtLastModification = 0;
  // Stays in place until SetHelp is called; passing an empty text there replaces it with nothing.
  std::string m_strHelp = "*.htm";
  bool m_bCanPlotInside = true;
  bool m_bCanPlotPrincipal = true;
  bool m_bCanAddCotation = true;
  bool m_bShowAppearance = true;
  double m_dThermometerWeight = 1.0;
  bool m_bInterpolate = false;
  LineConfigArray m_arLineConfig;
  GuideLineArray m_arGuideLines;
  FillConfigRec m_FillConfig;
  TStrings m_lstCategories;
  bool m_bTemporaryFile = false;
  std::int32_t m_nCompiledVersion = -1;
  std::int32_t m_nFileVersion = 17;
  std::uint32_t m_nStoreChecksum = 0;
  std::int64_t m_nUserID = -1;
  std::string m_strStreamChecksum;
  TIndicatorGroup m_igIndicatorGroup = TIndicatorGroup::igOthers;
  FunctionTypeSet m_FunctionType;
  bool m_bHasBook = false;
  std::int32_t m_nRandomSeed = 0;
  // In these four, -1 means not counted yet. Zero cannot serve for that, as it is a valid result
  // and would make a program without such lines scan its code again at every call.
  std::int32_t m_nHorzLineCount = -1;
  std::int32_t m_nVertLineCount = -1;
  std::int32_t m_nPlotCandleCount = -1;
  std::int32_t m_nLineSegmentCount = -1;
  std::unique_ptr<TStrings> m_lstReturns;
  std::vector<TFunctionRange> m_lstFuncRanges;
  std::unique_ptr<std::vector<std::string>> m_lstSymbolDeps;
  TWarningsStrategy m_wsWarnings = 0;
  bool m_bFirstParsed = false;
  std::string m_strSessionID;
  std::int32_t m_nStartInitializationPtr = -1;
  std::int32_t m_nEndInitializationPtr = -1;
  bool m_bUseHistoryOperations = false;
  bool m_bUseDailyOperations = false;
};

}  // namespace velmar
