// The Strix machine under a source-level debugger: it runs a bar to its end or to a breakpoint (a line of a source
// file), steps by line (over calls, into them, until the function returns) or by instruction, stops at the first error
// of any instruction, collects warnings of excessive series creation per function, shows the local variables of the
// function it stands in, reports the progress of long runs and gives up when the process runs short of address space.
// Its owner, the debugging strategy, drives it on the thread of its price series and sets its callbacks; only the
// cancel flag may be raised from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

struct BreakpointRec {
  std::int32_t nLine = 0;
  std::string strFile;
};

// Progress of a long run in percent, with a text (empty from the machine).
using TOnUpdateLanguageStratProgress = std::function<void(std::int32_t nProgress, const std::string& a_strText)>;
// Loading of the price-action series: its progress and the day of its first tick.
using TOnUpdateLanguageStratPAProgress = std::function<void(std::int32_t nProgress, TDateTime a_Date)>;
// Bytes of address space the process has left; 0 when unknown.
using TAvailableMemoryQuery = std::function<std::int64_t()>;

class TLanguageDebugVirtualMachine : public TLanguageVirtualMachine {
 public:
  // Address space below which a run gives up, and the least time between two looks at it.
  static constexpr std::int64_t c_nLowMemoryBytes = 268'435'456;
  static constexpr std::int64_t c_nMemoryCheckNanos = 500'000'000;

  TLanguageDebugVirtualMachine();
  ~TLanguageDebugVirtualMachine() override;

  void SetCurrentPos(std::int32_t Value) override;
  void EnterFunctionHook(const VMCode& Code) override;
  void LeaveFunctionHook(std::int32_t nCallDepth, bool bContinuous, bool bStepping) override;
  // As the plain machine, with the start-up block stepped over in debugging mode: its error is left in ExecError.
  void AddProgram(TLanguageFunctionDescription* ProgramRef) override;
  // The current bar to its end or to a breakpoint (then Stopped); false on an error or when memory runs short.
  bool Run() override;
  // Every error of a built-in stops the program.
  void LibraryException(const std::string& strException, bool bStop) override;

  // One step of their kind; true when the bar's program ran to its end. Otherwise FatalError tells whether the step
  // failed with a message.
  bool RunOver();
  bool RunInto();
  bool RunUntilReturn();
  bool RunInstruction();

  void AddBreakpoint(std::int32_t nLine, const std::string& strFileName);
  void DeleteBreakpoint(std::int32_t nLine, const std::string& strFileName);
  void ClearBreakpoints();
  // A breakpoint of this line in the source file of the function the machine stands in.
  bool IsBreakpoint(std::int32_t nLine) const;
  const std::vector<BreakpointRec>& Breakpoints() const { return m_lstBreakpoints; }
  // The source file of the function the machine stands in; empty when it has no debug information.
  std::string GetDebugFileName() const;

  // The variables of the function the machine stands in; the watch list leaves the constants out.
  std::int32_t GetLocalVariablesCount(bool bIsWatchList) const;
  bool GetLocalVariable(std::int32_t nIndex, std::string& strName, std::string& strValue, bool bIsWatchList);

  // Called by the owner between bars (nStart is not used): reports the progress when nAt is a multiple of nStep, and
  // answers true when the user cancelled, which ends the run with a fatal error.
  bool UpdateVisualProgress(std::int32_t nStart, std::int32_t nTotal, std::int32_t nStep, std::int32_t nAt);
  // At most every half second: true, with a fatal error, when the address space left is known and short.
  bool ShouldAbortDueToHighMemoryUsage();

  std::int32_t CodeLine() const { return m_nCodeLine; }
  bool Stopped() const { return ForceStoped(); }
  bool FatalError() const { return m_bFatalError; }
  void SetFatalError(bool Value) { m_bFatalError = Value; }
  // Function ids: the program's first, then one for each active call.
  const std::vector<std::int32_t>& DebugFunctionStack() const { return m_arDebugFunctionStack; }

  const TOnUpdateLanguageStratProgress& OnProgressUpdate() const { return m_fnOnProgressUpdate; }
  void SetOnProgressUpdate(TOnUpdateLanguageStratProgress Value) { m_fnOnProgressUpdate = std::move(Value); }
  // Held for the owner; the machine never calls it.
  const TOnUpdateLanguageStratPAProgress& OnProgressUpdatePriceAction() const {
    return m_fnOnProgressUpdatePriceAction;
  }
  void SetOnProgressUpdatePriceAction(TOnUpdateLanguageStratPAProgress Value) {
    m_fnOnProgressUpdatePriceAction = std::move(Value);
  }
  // The flag that the owner raises when the user cancels a run; the machine lowers it when it reads it. None by
  // default; it must outlive its use.
  void SetCancelFlag(std::atomic<bool>* Value) { m_pCancelFlag = Value; }
  // Called when a long run lets the owner's display catch up. None by default.
  void SetOnRepaint(std::function<void()> Value) { m_fnOnRepaint = std::move(Value); }
  // GetAvailableVirtualMemory by default.
  void SetMemoryQuery(TAvailableMemoryQuery Value) { m_fnMemoryQuery = std::move(Value); }

  // The prices that the local variables show for the series fields while the state comes from a dump event.
  double OverwrittenClose() const { return m_dOverwrittenClose; }
  void SetOverwrittenClose(double Value) { m_dOverwrittenClose = Value; }
  double OverwrittenOpen() const { return m_dOverwrittenOpen; }
  void SetOverwrittenOpen(double Value) { m_dOverwrittenOpen = Value; }
  double OverwrittenMax() const { return m_dOverwrittenMax; }
  void SetOverwrittenMax(double Value) { m_dOverwrittenMax = Value; }
  double OverwrittenMin() const { return m_dOverwrittenMin; }
  void SetOverwrittenMin(double Value) { m_dOverwrittenMin = Value; }
  double OverwrittenVolume() const { return m_dOverwrittenVolume; }
  void SetOverwrittenVolume(double Value) { m_dOverwrittenVolume = Value; }
  double OverwrittenQtd() const { return m_dOverwrittenQtd; }
  void SetOverwrittenQtd(double Value) { m_dOverwrittenQtd = Value; }

 protected:
  void RunStartUpBlock() override;

 private:
  enum class TDebugMode : std::uint8_t { dmNone, dmRunAll, dmInto, dmUntilReturn, dmOver, dmInstruction };

  bool DebugExecute(TDebugMode Mode);
  bool StepOperation(TDebugMode Mode);
  bool Inside(std::int32_t nPointer) const { return nPointer >= 0 && nPointer < ProgramCodeCount(); }
  std::int32_t LineAt(std::int32_t nPointer) const { return Inside(nPointer) ? CodeAt(nPointer).nDebugLine : 0; }
  std::int32_t TopFunctionID() const { return m_arDebugFunctionStack.empty() ? -1 : m_arDebugFunctionStack.back(); }
  void AddSeriesWarning();
  std::vector<std::unique_ptr<NameRecord>>* LocalVariables() const;
  static bool IsShown(const NameRecord& Name, bool bIsWatchList);
  std::string LocalValue(const NameRecord& Name, std::string& strName);
  std::int32_t DisplayDigits() const;

  std::int32_t m_nCodeLine = 0;
  std::vector<BreakpointRec> m_lstBreakpoints;
  bool m_bFirstInstruction = true;
  std::vector<std::int32_t> m_arDebugFunctionStack;
  bool m_bFatalError = false;
  std::int32_t m_nPreviousCallCount = 0;
  TOnUpdateLanguageStratProgress m_fnOnProgressUpdate;
  TOnUpdateLanguageStratPAProgress m_fnOnProgressUpdatePriceAction;
  double m_dOverwrittenClose = 0;
  double m_dOverwrittenOpen = 0;
  double m_dOverwrittenMax = 0;
  double m_dOverwrittenMin = 0;
  double m_dOverwrittenVolume = 0;
  double m_dOverwrittenQtd = 0;
  std::int64_t m_nExecutionMemoryCheckClock = 0;

  std::atomic<bool>* m_pCancelFlag = nullptr;
  std::function<void()> m_fnOnRepaint;
  TAvailableMemoryQuery m_fnMemoryQuery;
  // The depth of the debug function stack when the line last changed.
  std::size_t m_nLineDepth = 1;
  // Where the last return went.
  std::int32_t m_nReturnTarget = -1;
  // The runs nested in a return of a step over; the outermost alone begins and ends the bar. They share the call
  // depth, and one that stops tells the run it is nested in.
  std::int32_t m_nNesting = 0;
  std::int32_t m_nRunDepth = 0;
  enum class TNestedStop : std::uint8_t { nsNone, nsBreakpoint, nsError };
  TNestedStop m_NestedStop = TNestedStop::nsNone;
  bool m_bRunningStartUp = false;
  // A built-in reported an error during the step.
  bool m_bLibraryError = false;
};

}  // namespace velmar
