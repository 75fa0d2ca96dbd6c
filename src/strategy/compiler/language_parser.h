// Compiles one Strix program into three-address code held by its code generator: a recursive descent with one token
// of look-ahead that emits code as it recognises each construct, and collects errors and warnings as events with
// line and columns instead of raising. Used by the thread that compiles; the owner of the parser reads its events
// and takes the code from `Coder`. Every procedure and function is compiled in a symbol table and a code generator
// of its own, which live for the declaration.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/market/asset_listeners.h"
#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_data_types.h"
#include "strategy/compiler/language_lexer.h"
#include "strategy/compiler/language_symbol_table.h"
#include "strategy/compiler/language_texts.h"

namespace velmar {

// One compiler error or warning; columns count characters, both 1-based.
struct ParseEventRec {
  std::string strMessage;
  std::int32_t nLine = 0;
  std::int32_t nStartCol = 0;
  std::int32_t nEndCol = 0;
};

class TLanguageParser final : public IAssetInfoNotifiable {
 public:
  // The deepest nesting of factors, statements and routines that a text may have; text from a server must not be
  // able to overflow the stack.
  static constexpr int c_nMaxNesting = 256;

  // The entry and the output list stay the caller's; the output list may be null.
  TLanguageParser(const TStrings* lstEntry, TStrings* lstOutput, bool a_bLoadPrivFunc);
  ~TLanguageParser();
  TLanguageParser(const TLanguageParser&) = delete;
  TLanguageParser& operator=(const TLanguageParser&) = delete;

  // Compiles the whole entry; lstFunctionStack, which may be null, names the programs that compile this one.
  bool Parse(const TStrings* lstFunctionStack = nullptr);

  void AssetInfoChange(TCustomAsset& Sender) override;
  // Subscribes to an asset that is not yet known as valid; its information arriving makes the owner parse again.
  void WaitForAssetInfo(TCustomAsset& Asset);

  const std::vector<ParseEventRec>& Errors() const { return m_lstErrors; }
  const std::vector<ParseEventRec>& Warnings() const { return m_lstWarnings; }
  TLanguageCodeGenerator* Coder() const { return m_Coder.get(); }
  TLanguageLexer* Lexer() const { return m_Lexer.get(); }
  TLanguageSymbolTable* SymbolTable();
  const TStrings* Entry() const { return m_lstEntry; }
  void SetEntry(const TStrings* lstEntry);

  bool Debug() const { return m_bDebugInfo; }
  void SetDebug(bool bValue) { m_bDebugInfo = bValue; }
  const std::string& SourceName() const { return m_strSourceName; }
  void SetSourceName(const std::string& strName) { m_strSourceName = strName; }
  bool ReParse() const { return m_bReParse; }
  void SetReParse(bool bValue) { m_bReParse = bValue; }
  bool UpdateFromTyping() const { return m_bUpdateFromTyping; }
  void SetUpdateFromTyping(bool bValue) { m_bUpdateFromTyping = bValue; }
  int OpenBlockLine() const { return m_nOpenBlockLine; }
  bool HasSubScopeWarning() const { return m_bHasWarningSubScope; }
  bool HasFunctionWithPosContextWarning() const { return m_bHasFunctionWithPosContextWarning; }
  bool HasFunctionConditionOnly() const { return m_bHasFunctionConditionOnly; }
  bool CustomAssetOrIndicator() const { return m_bHasCustomAssetOrIndicator; }
  bool HasOperationsHistory() const { return m_bHasHistoryOperations; }
  bool HasOperationsDaily() const { return m_bHasDailyOperations; }
  bool LoadPrivFunc() const { return m_bLoadPrivFunc; }

  // Raised when awaited asset information arrived.
  std::function<void()> OnNeedReparse;

 private:
  friend class TLanguageParserProbe;  // the tests' view of single rules
  using TType = TLanguageDataType;
  struct TNestingTooDeep {};
  // One level of nesting for as long as it lives; beyond the limit it records the error and ends the parse.
  class TNesting {
   public:
    explicit TNesting(TLanguageParser& Parser);
    ~TNesting() { --m_Parser.m_nNesting; }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

   private:
    TLanguageParser& m_Parser;
  };
  // A routine's own symbol table and code generator, in place of the enclosing ones for as long as it lives.
  class TRoutineScope {
   public:
    explicit TRoutineScope(TLanguageParser& Parser);
    ~TRoutineScope();
    TRoutineScope(const TRoutineScope&) = delete;
    TRoutineScope& operator=(const TRoutineScope&) = delete;
    TLanguageSymbolTable& Enclosing() const { return *m_Table; }
    // Back to the enclosing table, with the look-ahead found there again; false when it is not there.
    bool Restore();

   private:
    TLanguageParser& m_Parser;
    std::unique_ptr<TLanguageSymbolTable> m_Table;
    std::unique_ptr<TLanguageCodeGenerator> m_Coder;
    bool m_bRestored = false;
  };

  // --- Program structure ---
  void AddParseEvent(const std::string& strMessage, int nLine, bool bWarning, int nEndCol, int nStartCol);
  void AddError(const std::string& strMessage);
  void AddWarning(const std::string& strMessage);
  void WriteOutputLine(const ParseEventRec& Event);
  void RemoveLastError();
  void ResetParser();
  void CreateComponents();
  void ClearErrors() { m_lstErrors.clear(); }
  void ClearWarnings() { m_lstWarnings.clear(); }
  bool ParseMain();
  bool ParseProgram(bool bRoutine);
  bool ParseInitialization(bool bBeforeMain);
  bool IsInitializationKeyword(PNameRecord Token);
  void ReportLog(bool bResult);
  void Next();
  bool Is(TLanguageToken Token) const { return m_LookAhead && m_LookAhead->Token == Token; }
  bool IsText(const char* strText) const { return m_LookAhead && m_LookAhead->strName == strText; }
  const TLanguageParserTexts& Text() const { return *m_Texts; }
  PNameRecord TrueConstant();
  PNameRecord FalseConstant();
  PNameRecord IntegerConstant(std::int64_t nValue) { return m_SymbolTable->GetIntegerConstant(nValue); }
  void Emit(InstructionType Instruction, PNameRecord ResultOp, PNameRecord Op1, PNameRecord Op2,
            const std::string& strOpLabel = {}, int nLine = -1);
  void EmitNopLabel(const std::string& strLabel, int nLine = -1);
  std::string NewLabel() { return m_SymbolTable->GetNewLabel(); }

  // --- Statements ---
  bool ParseStatementList();
  bool ParseStatement();
  bool ParseStatementDeeper();
  bool ParseAssignment();
  bool ParseIf();
  bool ParseRepeat();
  bool ParseWhile();
  bool ParseFor();
  void SkipToStatementStart();

  // --- Expressions ---
  bool ParseTypedExpression(TType Expected, TType& Type, PNameRecord& Operand);
  bool ParseRelation(TType& Type, PNameRecord& Operand, std::string& F, std::string& T);
  bool ParseSimpleExpression(TType& Type, PNameRecord& Operand, std::string& F, std::string& T);
  void ParseAdditiveOperators(TType& Type, PNameRecord& Operand);
  void ParseOrOperators(TType& Type, PNameRecord& Operand, std::string& F, std::string& T);
  bool ParseTerm(TType& Type, PNameRecord& Operand, std::string& F, std::string& T);
  void ParseMultiplicativeOperators(TType& Type, PNameRecord& Operand);
  void ParseAndOperators(TType& Type, PNameRecord& Operand, std::vector<PNameRecord>& lstTemps, std::string& F,
                         std::string& T);
  bool Factor_State(TType& Type, PNameRecord& Operand, std::string& F, std::string& T);
  bool FactorBody(TType& Type, PNameRecord& Operand, std::string& F, std::string& T);
  bool ParseVariableAccess(bool bWriting, TType& Type, PNameRecord& Element, PNameRecord& Operand);
  bool ParseIndexOrOffset(PNameRecord Name, PNameRecord& Index);
  bool ParseAssetMember(PNameRecord Asset, TType& Type, PNameRecord& Operand);
  bool ParseConstant(TType& Type, PNameRecord& Operand, bool bAnonymousAsset);
  // ASSET "(" arguments ")", and the checks and registration of the asset that the arguments give.
  bool ParseAssetLiteral(TType& Type, PNameRecord& Operand, bool bAnonymousAsset);
  bool ParseAssetCall(const std::vector<PNameRecord>& lstArguments, TType& Type, bool bInput, bool bAnonymousAsset,
                      int nStartCol, int nLine, PNameRecord& Name);
  // Warns of an asset that the data loader does not hold as valid, and waits for its information. False for an
  // exchange text that is neither one character nor a number from 0 to 255.
  bool CheckAssetRegistry(const std::string& strTicker, const std::string& strExchange, int nStartCol, int nLine);
  // A built-in indicator with constant arguments, computed on the asset of AssetRec (the program's own asset
  // through the generic record).
  bool ParseIndicatorCall(TType& Type, PNameRecord& Operand, PAssetCallRec AssetRec);
  // One argument of an indicator call: an input, a named constant, TRUE, FALSE or a number, with an optional sign.
  bool ParseConstantArgument(TType& Type, PNameRecord& Operand);
  PNameRecord NegatedConstant(PNameRecord Constant);
  PNameRecord BooleanToValue(std::string& F, std::string& T);
  PNameRecord ReadSerieValue(PNameRecord Name, PNameRecord Offset, int nLine);
  PNameRecord Convert(PNameRecord Value, InstructionType Instruction, TType Into);
  void ReleaseTemp(PNameRecord Name) { m_SymbolTable->ReleaseTempPlace(Name); }

  // --- Function calls ---
  bool ParseFunctionCall(TType& Type, PNameRecord& Operand);
  bool CheckRecursion(PNameRecord Name);
  bool ParseCallOffset(PNameRecord Name, PNameRecord& Offset);

  // --- Declarations ---
  bool ParseInputDeclarations();
  bool ParseInputValue(const std::vector<PNameRecord>& lstNames);
  bool ParseVarDeclarations();
  bool ParseConstDeclarations();
  bool ParseProcedureDeclaration();
  bool ParseFunctionDeclaration();
  bool ParseRoutine(bool bFunction);
  bool ParseParameterList();
  bool ParseType(const std::vector<PNameRecord>& lstNames);
  bool ParseArrayType(const std::vector<PNameRecord>& lstNames);
  void AssignParameterOffsets(const std::vector<PNameRecord>& lstNames);
  // The record under which a name is declared: the lexer's own when it is new, a local one in front of a built-in
  // name, null for a redeclaration.
  PNameRecord DeclaredRecord(PNameRecord Name, IDType Kind);
  bool FoundAmongBuiltIns() const;
  // The type-name record of the look-ahead, also where a keyword of the same word comes first (ASSET); or null.
  PNameRecord LookAheadTypeName() const;

  std::unique_ptr<TLanguageLexer> m_Lexer;
  const TStrings* m_lstEntry;
  TStrings* m_lstOutput;
  std::unique_ptr<TLanguageSymbolTable> m_SymbolTable;
  PNameRecord m_LookAhead = nullptr;
  std::unique_ptr<TLanguageCodeGenerator> m_Coder;
  std::vector<PNameRecord> m_ConstantStack;
  bool m_bDebugInfo = false;
  std::string m_strSourceName;
  TStrings m_lstFunctionStack;
  std::vector<ParseEventRec> m_lstErrors;
  std::vector<ParseEventRec> m_lstWarnings;
  int m_nScopeLevel = 0;
  bool m_bLoadPrivFunc;
  std::vector<NameRecord> m_lstNewSeries;
  bool m_bNeedReparse = false;
  int m_nParses = 0;
  bool m_bReParse = true;
  int m_nAnonymAssetId = 0;
  // The assets whose information the parser awaits, by identifier text; the parser is among their subscribers.
  // AssetInfoChange comes on the connector thread: a leaf lock of its own.
  std::mutex m_csWaitingData;
  std::map<std::string, TCustomAsset*> m_dctWaitingData;
  int m_nEndCount = 0;
  int m_nBeginCount = 0;
  int m_nOpenBlockLine = -1;
  bool m_bHasWarningSubScope = false;
  bool m_bHasFunctionWithPosContextWarning = false;
  bool m_bHasFunctionConditionOnly = false;
  bool m_bUpdateFromTyping = false;
  bool m_bHasCustomAssetOrIndicator = false;
  bool m_bHasInitSection = false;
  bool m_bHasHistoryOperations = false;
  bool m_bHasDailyOperations = false;
  // Factors, statements and routines being parsed, one inside the other.
  int m_nNesting = 0;
  std::shared_ptr<const TLanguageParserTexts> m_Texts;
};

}  // namespace velmar
