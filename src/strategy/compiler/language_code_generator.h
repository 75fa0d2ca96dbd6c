// Collects the three-address code that the parser emits for one compiled unit (a program or a routine body), the
// indicator calls and the assets the unit uses, and then optimises that code and turns it into virtual-machine code
// and a program description. One generator per unit, used by the compiling thread only; the parser owns it, and the
// symbol table it is given outlives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "strategy/compiler/language_data_types.h"
#include "strategy/library/language_function_description.h"

namespace velmar {

class TLanguageSymbolTable;

// One asset used by the unit.
struct AssetCallRec {
  PNameRecord Place = nullptr;  // the name that stands for the asset in the code
  std::string strTicker;
  std::string strBrokerID;
  bool bInput = false;
  std::vector<PNameRecord> lstConstants;  // Asset, Interval, Offset, Factor
};
using PAssetCallRec = AssetCallRec*;

// An argument of an indicator call that the parser converted from INTEGER to FLOAT. The conversion runs once at
// start-up, so the code's own ItoF is blanked. When optimisation deletes that ItoF, the line points at no instruction
// (-1) and the source operand still tells the start-up code what to convert.
struct TCastLine {
  int nLine = -1;
  PNameRecord Source = nullptr;
};

// One distinct indicator call; an instruction refers to it by its index.
struct IndicatorCallRec {
  PNameRecord IndicatorName = nullptr;
  std::vector<PNameRecord> lstParameters;
  std::vector<TCastLine> lstCastLines;  // in argument order
  PAssetCallRec AssetRec = nullptr;     // not owned
};

class TLanguageCodeGenerator {
 public:
  // The version of the compiler that the code and the descriptions carry.
  static constexpr int c_nCompilerVersion = 5;

  explicit TLanguageCodeGenerator(TLanguageSymbolTable* Table);
  ~TLanguageCodeGenerator();
  TLanguageCodeGenerator(const TLanguageCodeGenerator&) = delete;
  TLanguageCodeGenerator& operator=(const TLanguageCodeGenerator&) = delete;

  // Back to the state after construction, but for the function ranges, the table and the debug flag.
  void Clear();

  // --- Intermediate code (the parser's side) ---
  void AddInstruction(InstructionType Instruction, PNameRecord ResultOp, PNameRecord Op1, PNameRecord Op2,
                      const std::string& strOpLabel, int nCodeLine, int nIndicatorIndex = -1, int nEndPos = -1);
  void AddLabel(const std::string& strLabel);
  int GetLastCodeLine() const;
  int GetIntermediateCodeCount() const { return static_cast<int>(m_lstIntermediateCode.size()); }
  // The instruction at nIndex, which the parser may still complete (the output selector of a call).
  ThreeAddresCode& Instruction(int nIndex) { return *m_lstIntermediateCode.at(nIndex); }
  // Rewrites the code emitted so far after Name became a series variable.
  void SetSerie(PNameRecord Name);
  // Moves the instructions from nFirst to the end, with their labels, in front of the instruction at nBefore; the
  // cast lines follow.
  void MoveTailBefore(int nFirst, int nBefore);
  // The index of the call in the unit's indicator calls; a call equal to an earlier one shares its index. lstCasts
  // holds the indexes of the ItoF instructions of the converted arguments.
  int IndicatorCall(PNameRecord IndicatorName, std::vector<PNameRecord> lstParameters, const std::vector<int>& lstCasts,
                    PAssetCallRec AssetRec);
  PNameRecord AssetCall(PNameRecord AssetName, const std::string& strTicker, const std::string& strBrokerID,
                        PNameRecord Asset, PNameRecord Interval, PNameRecord Offset, PNameRecord Factor,
                        bool bAnonymousAsset, bool bInput);
  PAssetCallRec FindAsset(PNameRecord AssetName) const;
  // The asset of an indicator call that names none; the same record until Clear.
  PAssetCallRec CreateGenericAsset();

  // --- Optimisation and generation ---
  void OptimizeCode();
  void UpdateCastLines(int nDeletedIdx);
  void UpdateReallocateLines(int nBeforeIdx, int nAfterIdx);
  void MoveInitializationSection();
  void GenerateVMCode(bool bStrategyAsFunction);
  void AddInitializationInstruction(std::unique_ptr<VMCode> Code, int nStartInstructionIndex);
  static void SetVMCodeFromInitSection(VMCode* Code, bool bValue);
  // A new description of the unit, owned by the caller.
  std::unique_ptr<TLanguageFunctionDescription> GetProgramDescription(const std::string& strName,
                                                                      const std::string& strPrettyName,
                                                                      const std::string& strSrcFileName) const;

  const TIntermediateCodeList& IntermediateCode() const { return m_lstIntermediateCode; }
  const TVMCodeList& VMCodeList() const { return m_lstVMCode; }
  const std::vector<std::unique_ptr<IndicatorCallRec>>& Indicators() const { return m_lstIndicators; }
  const std::vector<std::unique_ptr<AssetCallRec>>& Assets() const { return m_lstAssets; }
  TLanguageSymbolTable* Table() const { return m_Table; }
  void SetTable(TLanguageSymbolTable* Table) { m_Table = Table; }
  bool Debug() const { return m_bDebugInfo; }
  void SetDebug(bool bValue) { m_bDebugInfo = bValue; }
  std::vector<TFunctionRange>& FunctionRanges() { return m_lstFunctionRanges; }
  int AssetCount() const { return m_AssetCount; }
  bool AddingInitSection() const { return m_bAddingInitSection; }
  void SetAddingInitSection(bool bValue) { m_bAddingInitSection = bValue; }
  bool HasInitialization() const { return m_bHasInitialization; }
  int StartInitializationPtr() const { return m_nStartInitilizationPtr; }
  int EndInitializationPtr() const { return m_nEndInitilizationPtr; }

 private:
  // For every old index of a step that rebuilt the list, its new index or -1 when the instruction went.
  void RemapCastLines(const std::vector<int>& lstNewIndex);
  void InsertInstruction(int nIndex, std::unique_ptr<ThreeAddresCode> Code);
  PNameRecord IntegerZero() const;

  int PassRemoveNops();
  int PassConstantConditions();
  int PassJumpToJump();
  void PassClearUnusedLabels();
  int PassMergeLabels();
  int PassDeadCode();
  int PassInvertJumps();
  int PassJumpToNext();
  void CountUses();

  void EmitConstants(bool bStrategyAsFunction);
  void EmitCustomAssets();
  void EmitCustomIndicators();
  void EmitUserFunctions();
  void EmitUnitCode();
  void PushConstants(const AssetCallRec& Asset);
  void AppendVM(InstructionType Instruction, std::int32_t ResultOp, std::int32_t Op1, std::int32_t Op2);
  int FindLabelIndex(int nCurrent, const std::string& strLabel) const;

  TIntermediateCodeList m_lstIntermediateCode;
  TVMCodeList m_lstVMCode;
  TLanguageSymbolTable* m_Table;
  bool m_bDebugInfo = false;
  std::vector<std::unique_ptr<IndicatorCallRec>> m_lstIndicators;
  std::vector<std::unique_ptr<AssetCallRec>> m_lstAssets;
  std::vector<TFunctionRange> m_lstFunctionRanges;
  int m_AssetCount = 0;
  std::unique_ptr<AssetCallRec> m_GenericAssetInfo;
  bool m_bAddingInitSection = false;
  int m_nStartInitilizationPtr = -1;
  int m_nEndInitilizationPtr = -1;
  bool m_bHasInitialization = false;
  bool m_bInitlizationWasMoved = false;
  int m_nQtdInitInstructions = 0;
  // Built once per generation: label to intermediate index, and the names of the functions the code calls.
  std::unordered_map<std::string, int> m_dctLabelIndex;
  std::unordered_map<std::string, PNameRecord> m_dctFunctions;
};

}  // namespace velmar
