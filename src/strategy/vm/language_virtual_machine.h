// The Strix virtual machine: runs one compiled program bar by bar over a price series, in one flat array of 8-byte
// slots that holds the inputs, the data, the arguments and the call frames. Its owner (a strategy) creates it, sets
// the series and the receivers, loads the program and runs it once per bar, all on the thread that owns the series;
// the generated strings alone are guarded, as built-ins on other threads may read them. The machine borrows the
// program, the series and the receivers, and owns the series of other assets it creates.
//
// The bodies: language_virtual_machine.cpp (creation, properties, services), _load.cpp (loading, start-up block),
// _run.cpp (run loop, replay, failure lines), _handlers.cpp (the instructions and their table), _calls.cpp (calls of
// functions and built-ins), _series.cpp, _strings.cpp, _assets.cpp, _state.cpp (save, restore) and
// language_vm_concrete.cpp (the machine this system uses).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/asset_listeners.h"
#include "model/market/quote_identifier.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "series/language_data_serie.h"
#include "strategy/compiler/language_data_types.h"
#include "strategy/vm/strategy_interfaces.h"

namespace velmar {

class TCalcIndicatorManager;
class TCustomPriceSGDB;
class TLanguageCalcSerie;
class TLanguageFunctionDescription;

// What a run reports when the code itself is at fault (a slot outside the stack, a bad frame, an unknown built-in);
// the run loop turns it into "Exception in code line ...".
VELMAR_EXCEPTION(ELanguageVMError, Exception);

// Step flags: the run mode and the errors that instructions report.
namespace vmflags {
inline constexpr std::uint16_t c_nContinuous = 0x0002;
inline constexpr std::uint16_t c_nStepInto = 0x0004;
inline constexpr std::uint16_t c_nRunUntilReturn = 0x0008;
inline constexpr std::uint16_t c_nDebugging = 0x0010;
inline constexpr std::uint16_t c_nDivisionByZero = 0x0020;
inline constexpr std::uint16_t c_nNegativeIndex = 0x0040;
inline constexpr std::uint16_t c_nInvalidIndex = 0x0080;
inline constexpr std::uint16_t c_nInvalidAsset = 0x0200;
inline constexpr std::uint16_t c_nMaxAssets = 0x0400;
inline constexpr std::uint16_t c_nSetAssetError = 0x0800;
inline constexpr std::uint16_t c_nTooManySeries = 0x1000;
inline constexpr std::uint16_t c_nInfiniteLoop = 0x4000;
}  // namespace vmflags

// The empty value of a series item; the value of an input that is not set; the operand that stands for none.
inline constexpr double c_dEmptySerieValue = -1.0E16;
inline constexpr std::int64_t c_nInputNotSet = -9'999'999'999'999'999;
// Instructions a run or a replay of one call may execute.
inline constexpr std::int64_t c_nInstructionBudget = 2'000'000;
// Slots a program's stack may grow to.
inline constexpr std::int64_t c_nMaxStackSlots = 16'777'216;
// Asset series accepted without error.
inline constexpr std::int32_t c_nMaxAssetSeries = 30;

// The translated texts of the machine and the debugging machine, fetched on first use.
struct TLanguageVMTexts {
  std::string ExecutionErrorTitle, ExecutionError, DivisionByZero, DataSerieNegativeIndex, SerieInvalidIndex,
      SerieInvalidIndexFunctionCall, InputSerieNegativeIndex, InvalidAsset, InvalidAssetFormat, MaxLimitAsset,
      TooManyCreateSerie, SetAssetError, UnknownErrorAt, ProgramTooLarge;
  // Of the debugging machine.
  std::string InfiniteLoop, VerifyLine, ExceptionMessage, FatalHighMemoryUsage, CompilationAborted;
};
std::shared_ptr<const TLanguageVMTexts> LanguageVMTexts();
// For the end of a run: the next use fetches them in the language of that moment.
void ReleaseLanguageVMTexts();

// One variable-series block: the per-bar history of the series variables of one call path over one result series.
// A value is kept as the bits of its slot.
struct TempValueRec {
  std::uint64_t nHash = 0;
  std::vector<std::vector<std::int64_t>> arVariables;
};

// A debugger warning of one built-in.
struct TWarningEntry {
  std::int32_t nCount = 0;
  std::string strWarn;
};

class TCustomLanguageVirtualMachine : public IVMNotifiable, public IAssetBookNotifiable {
 public:
  using TControlStack = std::vector<std::int64_t>;
  // What the debugger reads of the stack: the same array.
  using TStackDebugArray = TControlStack;

  // Another asset's series, made by CrtAsset or CrtAssetCustom and owned by the machine.
  struct TAssetSerie {
    std::unique_ptr<TCustomPriceSGDB> Owned;
    ILanguageDataSerie* Serie = nullptr;
    bool bBookListener = false;
  };
  using TAssetSeries = std::map<std::string, TAssetSerie, std::less<>>;

  // An indicator that CrtInd or CrtIndCustom asked for.
  struct TIndicatorEntry {
    std::string strKey;
    // The calculator that the program reads, which the entry does not own; null when none could be made, and once it
    // went (ReleaseVM): the entry then stays, so that the orders of the others keep their places, and reads 0.
    TCalcIndicatorData* Calculator = nullptr;
    // The series whose bars the calculator's lines follow: the program's own or one made for the call.
    ILanguageDataSerie* Serie = nullptr;
    // The view that the calculator reads, when the machine made one over the series; it hears of the series' changes
    // at a run's first read.
    TLanguageCalcSerie* View = nullptr;
    // The calculator is the asset's, counted by the calculation thread's manager, not the machine's own.
    bool bShared = false;
  };

  explicit TCustomLanguageVirtualMachine(bool bCalcDaemon);
  virtual ~TCustomLanguageVirtualMachine();
  TCustomLanguageVirtualMachine(const TCustomLanguageVirtualMachine&) = delete;
  TCustomLanguageVirtualMachine& operator=(const TCustomLanguageVirtualMachine&) = delete;

  // Operations that the derived machines fill or change, in slot order.
  virtual void SetCurrentPos(std::int32_t Value);
  virtual void EnterFunctionHook(const VMCode& Code);
  virtual void LeaveFunctionHook(std::int32_t nCallDepth, bool bContinuous, bool bStepping);
  virtual std::string GetIndicatorKey(std::int32_t nID) = 0;
  // Null with strError set when the asset cannot be had. Level 255, offset -1 and factor -1 keep the data series'.
  virtual std::unique_ptr<TCustomPriceSGDB> CreateAssetSerie(const std::string& strText, std::uint8_t nLevel,
                                                             std::string& strError, std::int32_t nFactor,
                                                             std::int32_t nOffset) = 0;
  virtual void NotifyAddIndicator(TCustomSGDB& Indicator) = 0;
  virtual void NotifyDelIndicator(TCustomSGDB& Indicator) = 0;
  virtual double GetIndicatorValue(const TIndicatorEntry& Entry, std::int64_t nOffset, std::int64_t nLine) = 0;
  virtual void CreateIndicator(const std::string& strKey, const std::string& strAsset, std::int32_t nFactor,
                               std::int32_t nOffset, std::uint8_t nLevel, std::int32_t nID) = 0;
  virtual void NotifyExecutionException(const std::string& strException) = 0;
  // The data series must be set before: the start-up block reads it. The program must outlive the machine's use.
  virtual void AddProgram(TLanguageFunctionDescription* ProgramRef);
  // Runs the program for the current bar; true when the run completed without an exception.
  virtual bool Run();
  // A built-in's error: it becomes ExecError and, with bStop, stops the machine.
  virtual void LibraryException(const std::string& strException, bool bStop);
  virtual std::int32_t GetTimezoneOffset(TDateTime dtDate) = 0;
  virtual TQuoteIdentifier AdjustQuoteID(const TQuoteIdentifier& qidOrig, std::uint8_t nBolsaOrig,
                                         std::uint8_t nBolsaDest);
  void PriceBookChange(IPriceBook&, TBookSide, std::int32_t, TBookChangeKind) override {}
  void OfferBookChange(IOfferBook&, TBookSide, TBookChangeRange, TBookChangeKind) override {}
  // A calculator is being destroyed: its entries let go of it.
  void ReleaseVM(TCalcIndicatorData& Sender) override;

  // Re-running a bar.
  void Save();
  void Restore();
  void SetInitializationNotExecuted();

  // Services for the built-ins and the strategies.

  // 0 <= nPos < table size: a string constant (0 the empty placeholder); else the generated string of that key.
  std::string GetString(std::int64_t nPos) const;
  // Stores the text under not(instruction pointer), replacing that call site's former text; returns the key.
  std::int64_t AddVarString(const std::string& strText);
  std::string GetVarString(std::int64_t nKey) const;
  // The quote of the current bar of the data series.
  TQuoteIdentifier CurrentQuoteID();
  std::int32_t CompilerVersion() const { return m_nCodeVersion; }
  // The series chosen by SetAsset, else the data series.
  ILanguageDataSerie* CurrentSerie() const { return m_currentAsset ? m_currentAsset : m_DataSerie; }
  ILanguageDataSerie* ResultSerie() const { return m_lstSeries.empty() ? nullptr : m_lstSeries.front(); }
  void SetResultSerie(ILanguageDataSerie* Value);
  ILanguageDataSerie* DataSerie() const { return m_DataSerie; }
  void SetDataSerie(ILanguageDataSerie* Value);
  // The value stack itself; the slots a built-in reads lie at its end.
  const TStackDebugArray& ControlStack() const { return m_arControlStack; }
  // A built-in's output to a var parameter: the argument cell, which the call's Pop then copies into the variable.
  void SetStackCell(std::int64_t nIndex, std::int64_t nValue) { SlotAt(nIndex) = nValue; }
  std::string ExecWarning() const;
  bool IsInsideFunciton() const { return !m_lstFunctionStarters.empty(); }
  const std::string& WarningMsg() const { return m_strWarningMsg; }
  void SetWarningMsg(const std::string&) {}
  const std::string& ExceptionMsg() const { return m_strExceptionMsg; }
  void SetExceptionMsg(const std::string& Value) { m_strExceptionMsg = Value; }
  const std::string& ExecError() const { return m_execErrorMsg; }
  void SetExecError(const std::string& Value) { m_execErrorMsg = Value; }
  // The series of other assets, by the program's asset text; null when there is none.
  const TAssetSeries& AssetDict() const { return m_dctAssetSeries; }
  ILanguageDataSerie* FindAssetSerie(std::string_view strText) const;
  // The state of RANDOM: set before each of its calls, read (and moved on) by its body.
  std::int64_t RandomState() const { return m_nRandomState; }
  void SetRandomState(std::int64_t Value) { m_nRandomState = Value; }

  // Plain properties.
  std::int32_t CurrentPos() const { return m_nCurrentPos; }
  std::int32_t InstructionPtr() const { return m_nInstructionPtr; }
  std::int32_t InstructionStart() const { return m_nInstructionStart; }
  std::int32_t StackTop() const { return m_nStackTop; }
  TLanguageFunctionDescription* Description() const { return m_Program; }
  bool ForceStoped() const { return m_bForceStopped; }
  void SetForceStoped(bool Value) { m_bForceStopped = Value; }
  std::int64_t DefaultQty() const { return m_nDefaultQty; }
  void SetDefaultQty(std::int64_t Value) { m_nDefaultQty = Value; }
  std::int64_t RotCrossLote() const { return m_nRotCrossLote; }
  void SetRotCrossLote(std::int64_t Value) { m_nRotCrossLote = Value; }
  bool ClosedCandle() const { return m_bClosedCandle; }
  void SetClosedCandle(bool Value) { m_bClosedCandle = Value; }
  bool DestroyingAsset() const { return m_bDestroyingAsset; }
  void SetDestroyingAsset(bool Value) { m_bDestroyingAsset = Value; }
  bool SendMaxAssetError() const { return m_bSendMaxAssetError; }
  void SetSendMaxAssetError(bool Value) { m_bSendMaxAssetError = Value; }
  bool HasSave() const { return m_bHasSave; }
  std::int32_t CandleSave() const { return m_nCandleSave; }
  bool ShouldRevaluate() const { return m_bShouldRevaluate; }
  void SetShouldRevaluate(bool Value) { m_bShouldRevaluate = Value; }
  bool IsCalcDaemonThread() const { return m_bCalcDaemon; }
  bool InitializationExecuted() const { return m_bInitializationExecuted; }
  TDateTime CurrentDate() const { return m_dtCurrentDate; }
  void SetCurrentDate(TDateTime Value) { m_dtCurrentDate = Value; }
  std::int32_t ComparationLimit() const { return m_dComparationLimit; }
  void SetComparationLimit(std::int32_t Value) { m_dComparationLimit = Value; }
  std::uint64_t CountCrtSr() const { return m_nCountCrtSr; }
  void SetCountCrtSr(std::uint64_t Value) { m_nCountCrtSr = Value; }
  const std::vector<TempValueRec>& TempValues() const { return m_arTempValues; }
  const std::vector<TIndicatorEntry>& Indicators() const { return m_lstIndicators; }
  std::map<std::int32_t, TWarningEntry>& WarningFunctions() { return m_dicWarningFunctions; }
  std::int32_t LogErrorAntiflood() const { return m_nLogErrorAntiflood; }
  // Instructions that a run, or the replay of one call, may execute: c_nInstructionBudget unless a fuzzer, which runs
  // thousands of programs, asks for fewer.
  std::int64_t InstructionBudget() const { return m_nInstructionBudget; }
  void SetInstructionBudget(std::int64_t Value) { m_nInstructionBudget = Value; }

  // Receivers, borrowed; null when absent.
  IIndicatorStrategyInterface* IndicatorStrategy() const { return m_IndicatorStrategy; }
  void SetIndicatorStrategy(IIndicatorStrategyInterface* Value) { m_IndicatorStrategy = Value; }
  IColorStrategyEngineInterface* ColorStrategy() const { return m_ColorStrategy; }
  void SetColorStrategy(IColorStrategyEngineInterface* Value) { m_ColorStrategy = Value; }
  ITradeStrategyEngineInterface* TradeStrategy() const { return m_TradeStrategy; }
  void SetTradeStrategy(ITradeStrategyEngineInterface* Value) { m_TradeStrategy = Value; }
  IAlarmStrategyInterface* AlarmStrategy() const { return m_AlarmStrategy; }
  void SetAlarmStrategy(IAlarmStrategyInterface* Value) { m_AlarmStrategy = Value; }
  ITextStrategyEngineInterface* TextStrategy() const { return m_TextStrategy; }
  void SetTextStrategy(ITextStrategyEngineInterface* Value) { m_TextStrategy = Value; }
  ISelectStrategyInterface* SelectStrategy() const { return m_SelectStrategy; }
  void SetSelectStrategy(ISelectStrategyInterface* Value) { m_SelectStrategy = Value; }
  IStudyStrategyInterface* StudyStrategy() const { return m_StudyStrategy; }
  void SetStudyStrategy(IStudyStrategyInterface* Value) { m_StudyStrategy = Value; }

 protected:
  // What the start-up block's string inputs need between its instructions.
  struct TStartUpInputs {
    std::vector<std::int32_t> lstUsed;
    std::int64_t nStringSlot = -1;
  };

  // For the derived machine's release, which tells the strategies: each asset series goes, told by
  // NotifyDelIndicator.
  void ReleaseAssetSeries();
  std::vector<TIndicatorEntry>& IndicatorList() { return m_lstIndicators; }
  // The arguments of the indicator call that CrtIndCustom is making, as its start-up code pushed them: the slots at
  // the top of the stack, in argument order. Empty outside it, and for CrtInd.
  std::span<const std::int64_t> IndicatorArguments() const;
  // Writes the error line of a failed or reporting step.
  void WriteErrorLine(std::string_view strPrefix, const std::string& strMessage, bool bRecoverable);
  std::string GetErrorText(std::uint16_t nFlags, std::int32_t nLine) const;

  // What a machine that runs the program a step at a time (the debugger) drives. Only the load makes a virtual call
  // of it, once, so that a plain run costs the same.

  // Runs the start-up block at load, from the pointer at the first instruction.
  virtual void RunStartUpBlock() { ExecuteInitialInstructions(); }
  void Step(const VMCode& Code, std::int32_t& nCallDepth, std::uint16_t& nFlags);
  static bool IsStepOk(std::uint16_t nFlags);
  void CheckInitializationSection(const VMCode& Code);
  void ResizeTempValues();
  bool ExecuteMissingCalls(std::int32_t nFrom, std::int32_t nTo);
  void ResetFunctionCalls();
  // The inputs of a start-up block instruction: an asset input before it runs, a string input after.
  TStartUpInputs BeginStartUpInputs();
  void ApplyInputsBefore(const VMCode& Code);
  void ApplyInputsAfter(const VMCode& Code, TStartUpInputs& Inputs);
  // A run begins: the error text of the last step and the frame marks of the calls go.
  void BeginRun() {
    m_nFunctionCallStackStart = 0;
    m_nFunctionCallStackEnd = 0;
    m_strErrorMessage.clear();
  }
  void SetStepErrorMessage(const std::string& Value) { m_strErrorMessage = Value; }
  std::int32_t ProgramCodeCount() const { return m_nProgramCodeCount; }
  // The instruction at nPointer, which must lie inside the code.
  const VMCode& CodeAt(std::int32_t nPointer) const { return m_ProgramCode[static_cast<std::size_t>(nPointer)]; }
  void SetInstructionPtr(std::int32_t Value) { m_nInstructionPtr = Value; }
  bool OverwrittenByEvent() const { return m_bOverwrittenByEvent; }

 private:
  friend struct TVMHandlers;

  struct TFunctionCallRec {
    std::int32_t nCallBegin = 0;
    bool bCalled = false;
    std::int32_t nEntry = 0;
  };
  // What a Call stored in the frame, which its Ret must find unchanged.
  struct TFrameCheck {
    std::int64_t nReturn = 0;
    std::int64_t nBase = 0;
    std::int64_t nCallerFloor = 0;
  };
  struct TSavedState;

  // Slots. Every access is checked: a slot outside the stack is the code's fault and ends the run.
  std::int64_t& Slot(std::int32_t nOperand);
  std::int64_t& SlotAt(std::int64_t nIndex);
  [[noreturn]] void SlotFault(std::int64_t nIndex) const;
  void GrowStack(std::int64_t nSlots);
  void PushSlot(std::int64_t nValue);
  void PopSlots(std::int64_t nCount);
  // Slot len - k, which must lie above the running frame's data.
  std::int64_t& TopSlot(std::int64_t k);

  // Loading.
  // False when the inputs and data pass the slot cap.
  bool LayOutInputs();
  void RebaseIndicatorOrders();
  void ExecuteInitialInstructions();
  void ApplyStringParameter(std::int64_t nSlot, std::vector<std::int32_t>& lstUsed);
  void ApplyAssetParameter(const VMCode& Code);
  void ClearFunctionCalls();
  void InitFunctionCalls();

  // Running.
  bool IsInFunctionRange(std::int32_t nRecord) const;
  void MarkFunctionCalled(std::int32_t nPointer);
  void FailRun(const std::string& strText, std::int64_t nLoop, std::int32_t nCallDepth);
  void DumpDebugVMInformation(std::int32_t nCallDepth, const VMCode* Code);
  bool TakeLogBudget();

  // Calls.
  void DoCall(const VMCode& Code, std::int32_t& nCallDepth, std::uint16_t nFlags);
  void DoRet(const VMCode& Code, std::int32_t& nCallDepth, std::uint16_t nFlags);
  void DoCallLib(const VMCode& Code);

  // Series.
  void DoCopFrDtSr(const VMCode& Code, std::uint16_t& nFlags);
  void DoCopFrIpSr(const VMCode& Code, std::uint16_t& nFlags);
  void DoCrtSr(const VMCode& Code, std::uint16_t& nFlags);
  std::vector<std::int64_t>* VariableList(std::int64_t nBlock, std::int64_t nVariable);
  std::uint64_t CallChainHash(std::uint64_t nSeed) const;
  std::uint64_t TempValuesKey(std::int32_t nSeed, ILanguageDataSerie* Serie) const;
  std::int32_t AddTempValues(std::uint64_t nKey, std::int32_t nVariables);

  // Strings.
  void DoCopStr(const VMCode& Code);
  void DoFtoStr(const VMCode& Code);
  void DoAddStr(const VMCode& Code);
  std::string ReferencedString(std::int64_t nRef) const;
  void ReleaseFunctionStrings();
  void EnsureStringTable();

  // Assets and indicators.
  void DoCrtAsset(const VMCode& Code, std::uint16_t& nFlags);
  void DoCrtAssetCustom(const VMCode& Code, std::uint16_t& nFlags);
  void DoSetAsset(const VMCode& Code, std::uint16_t& nFlags);
  void EnterAssetSerie(const std::string& strKey, std::unique_ptr<TCustomPriceSGDB> Serie, bool bCustom);
  void CheckAssetLimit(std::uint16_t& nFlags);
  void DoCrtInd(const VMCode& Code);
  void DoCrtIndCustom(const VMCode& Code);
  void DoCopFrInd(const VMCode& Code);
  std::vector<std::int32_t>& DepthIndicators(std::int32_t nCallDepth);
  void RegisterBook(ILanguageDataSerie& Serie, bool bRegister);

  // Program and position.
  TLanguageFunctionDescription* m_Program = nullptr;
  std::vector<VMCode> m_ProgramCode;  // a flat copy of the program's code
  std::int32_t m_nProgramCodeCount = 0;
  std::int32_t m_nCodeVersion = 0;
  std::int32_t m_nInstructionPtr = 0;
  std::int32_t m_nInstructionStart = 0;
  std::int32_t m_nCurrentPos = 0;
  std::int32_t m_nCallDepth = 0;  // of the running loop, for the handlers that read the indicator lists

  // Memory.
  TControlStack m_arControlStack;
  std::int64_t m_nStackTop = 0;
  // The end of the running frame's data: pops and argument reads stay above it.
  std::int64_t m_nFrameFloor = 0;

  // Series.
  ILanguageDataSerie* m_DataSerie = nullptr;
  std::int32_t m_nDataSerieCount = 0;
  std::vector<ILanguageDataSerie*> m_lstSeries;
  TAssetSeries m_dctAssetSeries;
  ILanguageDataSerie* m_currentAsset = nullptr;
  bool m_bDataBookListener = false;
  std::vector<TempValueRec> m_arTempValues;
  std::unordered_map<std::uint64_t, std::int32_t> m_dicTempValues;
  std::uint64_t m_nCountCrtSr = 0;

  // Strings.
  std::vector<std::string> m_lstConstStrings;
  std::unordered_map<std::int64_t, std::string> m_dicVarStrings;
  mutable std::shared_mutex m_mrVarStrings;
  std::string m_bStringArray;
  std::int64_t m_strLen = -1;
  std::int64_t m_nActiveStringResultPos = -1;
  std::vector<std::int32_t> m_arControlString;

  // Calls.
  std::vector<TFunctionCallRec> m_lstFunctionCalls;
  std::unordered_map<std::int32_t, std::int32_t> m_dicFunctionCallIndex;  // CallBgn index -> record
  std::vector<std::int32_t> m_lstFunctionStarters;
  std::vector<std::int32_t> m_lstFunctionReturnCalls;
  std::vector<TFrameCheck> m_lstFrameChecks;
  std::vector<std::int32_t> m_arCtrlFunctions;
  std::int64_t m_nFunctionCallStackStart = 0;
  std::int64_t m_nFunctionCallStackEnd = 0;
  bool m_bOnMissingCalls = false;
  std::int32_t m_nReplayDepth = 0;  // replays nested through Ret
  bool m_bReplayFailed = false;     // in this run

  // Indicators.
  std::vector<TIndicatorEntry> m_lstIndicators;
  std::vector<std::vector<std::int32_t>> m_arIndicators;
  std::int64_t m_nIndicatorArguments = 0;  // of the CrtIndCustom under way

  // Control and results.
  bool m_bForceStopped = false;
  std::string m_strErrorMessage;
  std::string m_execErrorMsg;
  std::string m_strWarningMsg;
  std::string m_strExceptionMsg;
  std::int32_t m_nLogErrorAntiflood = 100;
  bool m_bCalcDaemon = false;
  bool m_bInitializationExecuted = false;
  bool m_bShouldRevaluate = false;
  bool m_bHasSave = false;
  std::int32_t m_nCandleSave = 0;
  bool m_bUsedStackParamIndex = false;
  TDateTime m_dtCurrentDate = 0;
  std::int32_t m_dComparationLimit = 0;
  bool m_bOverwrittenByEvent = false;
  std::int64_t m_nDefaultQty = 1;
  std::int64_t m_nRotCrossLote = 1;
  bool m_bClosedCandle = true;
  bool m_bDestroyingAsset = false;
  bool m_bSendMaxAssetError = false;
  std::int64_t m_nRandomState = 0;
  std::int64_t m_nInstructionBudget = c_nInstructionBudget;
  std::map<std::int32_t, TWarningEntry> m_dicWarningFunctions;

  IIndicatorStrategyInterface* m_IndicatorStrategy = nullptr;
  IColorStrategyEngineInterface* m_ColorStrategy = nullptr;
  ITradeStrategyEngineInterface* m_TradeStrategy = nullptr;
  IAlarmStrategyInterface* m_AlarmStrategy = nullptr;
  ITextStrategyEngineInterface* m_TextStrategy = nullptr;
  ISelectStrategyInterface* m_SelectStrategy = nullptr;
  IStudyStrategyInterface* m_StudyStrategy = nullptr;

  std::unique_ptr<TSavedState> m_Saved;
};

inline std::int64_t& TCustomLanguageVirtualMachine::SlotAt(std::int64_t nIndex) {
  if (static_cast<std::uint64_t>(nIndex) >= m_arControlStack.size()) SlotFault(nIndex);
  return m_arControlStack[static_cast<std::size_t>(nIndex)];
}

inline std::int64_t& TCustomLanguageVirtualMachine::Slot(std::int32_t nOperand) {
  return SlotAt(m_nStackTop + nOperand);
}

// The machine this system uses: other assets' series come from the data loader, each indicator call reads a
// calculator of the indicator framework over the program's series or over the series made for the call, and the
// attached strategies hear of every series it adds or lets go.
//
// A calculator is the machine's own, requested over a view of the series (TLanguageCalcSerie) from an indicator
// manager that the machine owns, which serves the sub-calculators it asks for on the machine's thread, unless the
// series is the calculation thread's: then it is the asset's, requested from the asset's indicator manager and given
// back at the end, and the manager may free it first. A call whose calculator cannot be made reads 0 and writes one
// line to the error log.
class TLanguageVirtualMachine : public TCustomLanguageVirtualMachine {
 public:
  TLanguageVirtualMachine();
  ~TLanguageVirtualMachine() override;

  std::string GetIndicatorKey(std::int32_t nID) override;
  std::unique_ptr<TCustomPriceSGDB> CreateAssetSerie(const std::string& strText, std::uint8_t nLevel,
                                                     std::string& strError, std::int32_t nFactor,
                                                     std::int32_t nOffset) override;
  // A new bar, and a run, begin the indicator reads afresh: the first of them brings the views up to their series.
  void SetCurrentPos(std::int32_t Value) override;
  bool Run() override;
  void NotifyAddIndicator(TCustomSGDB& Indicator) override;
  void NotifyDelIndicator(TCustomSGDB& Indicator) override;
  double GetIndicatorValue(const TIndicatorEntry& Entry, std::int64_t nOffset, std::int64_t nLine) override;
  void CreateIndicator(const std::string& strKey, const std::string& strAsset, std::int32_t nFactor,
                       std::int32_t nOffset, std::uint8_t nLevel, std::int32_t nID) override;
  void NotifyExecutionException(const std::string&) override {}
  std::int32_t GetTimezoneOffset(TDateTime dtDate) override;
  TQuoteIdentifier AdjustQuoteID(const TQuoteIdentifier& qidOrig, std::uint8_t nBolsaOrig,
                                 std::uint8_t nBolsaDest) override;

 protected:
  // A run begins: its first read of a calculator tells the views' calculators of what changed in their series.
  void BeginIndicatorReads() { m_bViewsSynchronized = false; }

 private:
  // The calculator of the call for the entry; the reason when there is none.
  std::string AttachCalculator(TIndicatorEntry& Entry, const std::string& strAsset, std::int32_t nFactor,
                               std::int32_t nOffset, std::uint8_t nLevel, std::int32_t nID);
  // The series the call's calculator follows; null with the reason set when it cannot be had.
  ILanguageDataSerie* IndicatorSerie(const std::string& strAsset, std::int32_t nFactor, std::int32_t nOffset,
                                     std::uint8_t nLevel, std::string& strWhy);
  TLanguageCalcSerie& ViewOf(ILanguageDataSerie& Serie);
  // The bar of another series at the program's current bar; -1 when it has none.
  std::int32_t AlignedBar(ILanguageDataSerie& Serie);
  void LogIndicatorFailure(std::int32_t nID, const std::string& strWhy);
  void ReleaseIndicators();
  void SynchronizeViews();

  bool m_bViewsSynchronized = false;
  std::vector<std::unique_ptr<TCustomPriceSGDB>> m_lstIndicatorSeries;
  std::vector<std::unique_ptr<TLanguageCalcSerie>> m_lstViews;
  // The machine's own calculators, over the views, with the sub-calculators they request; made with the first.
  std::unique_ptr<TCalcIndicatorManager> m_Calculators;
  // The functions whose failure the log has already heard of.
  std::set<std::int32_t> m_setLoggedFailures;
};

}  // namespace velmar
