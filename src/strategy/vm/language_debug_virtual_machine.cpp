/*
 * Executes a program one instruction at a time for a debugger, and turns the function's variables
 * into text. Run and the step methods differ only in the mode they give DebugExecute, whose loop
 * calls Step and then decides from source line, call depth and mode whether to go on.
 * LeaveFunctionHook, reached from inside a step, can start that same loop again to finish the
 * caller's line, so the nested and outer runs share the depth and report stops through
 * m_NestedStop. The top of m_arDebugFunctionStack selects both the file in which breakpoints match
 * and the names that the variable methods list.
 */
#include "strategy/vm/language_debug_virtual_machine.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <new>
#include <utility>

#include "assets/custom_asset.h"
#include "core/globals.h"
#include "logging/log.h"
#include "logging/system_info.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "strategy/library/language_function_description.h"

namespace velmar {

namespace {

// The lexer's token of the named constants, which the local variables show outside the watch list.
static_assert(static_cast<int>(TLanguageToken::tkIdentifier) == 28);

std::string Number(double dValue, std::int32_t nDigits) {
  return FloatToStrF(dValue, TFloatFormat::ffNumber, 18, nDigits);
}

// The decimals of the shortest text that reads back as the value.
std::int32_t ShortestDecimals(double dValue) {
  // The longest fixed texts are those of the tiniest values, such as 5e-324 with its 324 decimals,
  // so 400 characters hold any double and the error code needs no look.
  char buffer[400];
  const auto result = std::to_chars(std::begin(buffer), std::end(buffer), dValue, std::chars_format::fixed);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // 0.0025 is written as "0.0025": the point is at 1 and the size is 6, which gives 4. A whole
  // number has no point and gives 0.
  const std::size_t point = text.find('.');
  return point == std::string_view::npos ? 0 : static_cast<std::int32_t>(text.size() - point - 1);
}

// A slot keeps the bits of a double, so they are reinterpreted; a numeric conversion would give
// another value.
double AsFloat(std::int64_t nSlot) { return std::bit_cast<double>(nSlot); }

// The overwritten price that a data-series field of this name shows.
const double* OverwrittenField(const std::string& strName, const double& dClose, const double& dOpen,
                               const double& dMax, const double& dMin, const double& dVolume, const double& dQtd) {
  // Portuguese and English names both match, in any letter case; another name gives null, which
  // LocalValue shows as "Unknown".
  const std::string name = UpperCase(strName);
  if (name == "FECHAMENTO" || name == "CLOSE") return &dClose;
  if (name == "ABERTURA" || name == "OPEN") return &dOpen;
  if (name == "MAXIMA" || name == "HIGH") return &dMax;
  if (name == "MINIMA" || name == "LOW") return &dMin;
  if (name == "VOLUME") return &dVolume;
  if (name == "QUANTIDADE" || name == "QUANTITY") return &dQtd;
  return nullptr;
}

}  // namespace

TLanguageDebugVirtualMachine::TLanguageDebugVirtualMachine() : m_fnMemoryQuery(GetAvailableVirtualMemory) {}

TLanguageDebugVirtualMachine::~TLanguageDebugVirtualMachine() { ClearBreakpoints(); }

// The base moves first because the line is read from the instruction pointer afterwards. Setting
// m_bFirstInstruction makes the next DebugExecute test the starting line for a breakpoint, which
// its loop, watching only for changes of line, would pass over.
void TLanguageDebugVirtualMachine::SetCurrentPos(std::int32_t Value) {
  TLanguageVirtualMachine::SetCurrentPos(Value);
  m_nCodeLine = LineAt(InstructionPtr());
  m_bFirstInstruction = true;
}

// The caller's stop argument is ignored and true goes to the base. The flag is what DebugExecute
// picks up right after the instruction, to end its loop.
void TLanguageDebugVirtualMachine::LibraryException(const std::string& strException, bool) {
  TLanguageVirtualMachine::LibraryException(strException, true);
  m_bLibraryError = true;
}

// The debug state is set before the base call, so that a start-up block run from there finds it
// ready. The bottom entry of the function stack is the program itself, -1 without debug
// information, and the line -1 is the one that marks start-up instructions.
void TLanguageDebugVirtualMachine::AddProgram(TLanguageFunctionDescription* ProgramRef) {
  const DebugInfoRec* info = ProgramRef ? ProgramRef->DebugInfo() : nullptr;
  m_arDebugFunctionStack.assign(1, info ? info->nFunctionID : -1);
  m_nLineDepth = 1;
  m_nPreviousCallCount = 0;
  m_nCodeLine = -1;
  m_bFirstInstruction = true;
  TLanguageVirtualMachine::AddProgram(ProgramRef);
  m_nCodeLine = 0;
}

// Runs only when the first instruction carries line -1. A step over then covers the whole block,
// since it goes on while the line is unchanged and negative lines never count as a change. The
// flag makes DebugExecute apply the inputs around each instruction.
void TLanguageDebugVirtualMachine::RunStartUpBlock() {
  if (!Inside(InstructionPtr()) || CodeAt(InstructionPtr()).nDebugLine != -1) return;
  m_bRunningStartUp = true;
  RunOver();
  m_bRunningStartUp = false;
}

void TLanguageDebugVirtualMachine::EnterFunctionHook(const VMCode& Code) { m_arDebugFunctionStack.push_back(Code.Op2); }

// Pops what EnterFunctionHook pushed, but never the program's own entry at the bottom. The return
// target is kept because DebugExecute needs the caller's line after the Ret.
void TLanguageDebugVirtualMachine::LeaveFunctionHook(std::int32_t nCallDepth, bool bContinuous, bool bStepping) {
  if (m_arDebugFunctionStack.size() > 1) m_arDebugFunctionStack.pop_back();
  const std::int32_t target = InstructionPtr();
  m_nReturnTarget = target;
  // A step over that leaves the function finishes the caller's line, over the calls that the line still makes.
  if (nCallDepth != 0 || bContinuous || bStepping || !Inside(target)) return;
  // The nested run takes this as its starting line, so it lasts until the caller's line is done.
  // Matching the depth as well keeps the return itself from counting as a new line.
  m_nCodeLine = CodeAt(target).nDebugLine;
  m_nLineDepth = m_arDebugFunctionStack.size();
  DebugExecute(TDebugMode::dmNone);
  // Returns made inside the nested run overwrite the target; the outer run still has to read the
  // one of its own Ret.
  m_nReturnTarget = target;
}

// True with the stop flag set means a breakpoint, true without it the end of the bar, and false an
// error or too little memory. The flag is lowered first because steps leave it raised.
bool TLanguageDebugVirtualMachine::Run() {
  BeginIndicatorReads();
  SetForceStoped(false);
  // Only a bar that starts again runs its initialization section again; one that goes on from a breakpoint does not.
  if (CurrentPos() == 0 && InitializationExecuted() && !ShouldRevaluate() && InstructionPtr() == InstructionStart())
    SetInitializationNotExecuted();
  const bool bResult = DebugExecute(TDebugMode::dmRunAll) && !ShouldAbortDueToHighMemoryUsage();
  if (!bResult) SetForceStoped(true);
  // A breakpoint keeps the position.
  if (bResult && ForceStoped()) return true;
  // The next bar starts from the top of the main program. An error inside a call can leave entries
  // on the function stack, so it is cut back to the program's own.
  m_nCodeLine = 0;
  SetInstructionPtr(InstructionStart());
  SetCurrentDate(0);
  if (m_arDebugFunctionStack.size() > 1) m_arDebugFunctionStack.resize(1);
  m_nLineDepth = m_arDebugFunctionStack.size();
  m_nPreviousCallCount = 0;
  return bResult;
}

// True only when the pointer has passed the last instruction. A step that merely reaches another
// line or a breakpoint gives false.
bool TLanguageDebugVirtualMachine::StepOperation(TDebugMode Mode) {
  SetForceStoped(true);
  if (DebugExecute(Mode) && InstructionPtr() >= ProgramCodeCount()) return true;
  // An ordinary stop and a failure both leave the machine stopped; the message tells them apart.
  m_bFatalError = ForceStoped() && !ExecError().empty();
  return false;
}

bool TLanguageDebugVirtualMachine::RunOver() { return StepOperation(TDebugMode::dmOver); }

bool TLanguageDebugVirtualMachine::RunInto() { return StepOperation(TDebugMode::dmInto); }

bool TLanguageDebugVirtualMachine::RunUntilReturn() { return StepOperation(TDebugMode::dmUntilReturn); }

bool TLanguageDebugVirtualMachine::RunInstruction() { return StepOperation(TDebugMode::dmInstruction); }

bool TLanguageDebugVirtualMachine::DebugExecute(TDebugMode Mode) {
  const bool bRunAll = Mode == TDebugMode::dmRunAll;
  const bool bInto = Mode == TDebugMode::dmInto || Mode == TDebugMode::dmInstruction;
  const bool bUntilReturn = Mode == TDebugMode::dmUntilReturn;
  const bool bSingle = Mode == TDebugMode::dmInstruction;
  std::uint16_t nStepFlags = vmflags::c_nDebugging;
  if (bRunAll) nStepFlags |= vmflags::c_nContinuous;
  if (bInto)
    nStepFlags |= vmflags::c_nStepInto;
  else if (bUntilReturn)
    nStepFlags |= vmflags::c_nRunUntilReturn;
  if (InstructionPtr() == 0) WarningFunctions().clear();
  if (!Inside(InstructionPtr())) return true;
  const bool bOutermost = m_nNesting == 0;
  ++m_nNesting;
  // Lowers the count on every way out, the early returns at breakpoints included; otherwise the
  // next run would take itself for a nested one.
  struct TNestingGuard {
    std::int32_t& nNesting;
    ~TNestingGuard() { --nNesting; }
  } guard{m_nNesting};
  bool bResult = true;
  try {
    // A bar begins only where its code begins: going on from a breakpoint is no new bar for the trade strategy.
    const bool bBarStart = InstructionPtr() == InstructionStart();
    // Taken before m_nCodeLine is refreshed from the pointer, so a step compares against the line
    // where the previous one left off.
    std::int32_t nStartLine = m_nCodeLine;
    // A run nested in a return goes on at the depth of the run that returned.
    const std::int32_t nStartDepth = bOutermost ? m_nPreviousCallCount : m_nRunDepth;
    // A reference to the member, not a copy: a run nested in Step changes the same depth that this
    // loop tests.
    std::int32_t& nDepth = m_nRunDepth;
    nDepth = nStartDepth;
    m_nCodeLine = LineAt(InstructionPtr());
    ResizeTempValues();
    if (bOutermost && bBarStart) BeginRun();
    SetStepErrorMessage({});
    // The loop tests breakpoints only when the line changes, so the starting line is tested here,
    // once. The flag is lowered before the test, which lets the next run pass the same breakpoint.
    // The return comes before OnBeginLooping, so the resumed run, still at the bar's start, makes
    // that call.
    if (m_bFirstInstruction) {
      m_bFirstInstruction = false;
      if (IsBreakpoint(m_nCodeLine)) {
        SetForceStoped(true);
        return true;
      }
    }
    if (bOutermost && bBarStart && TradeStrategy()) TradeStrategy()->OnBeginLooping(CurrentQuoteID(), CurrentPos());
    TStartUpInputs inputs;
    if (m_bRunningStartUp) inputs = BeginStartUpInputs();
    std::int64_t nSteps = 0;
    bool bError = false;
    // A full run goes to the end. A step goes on while it stays on its starting line or, unless it
    // steps into calls, while it is in a deeper call. Until return, the deeper calls' own Ret
    // instructions are passed by the depth test, and only one at the starting depth ends the loop.
    while (Inside(InstructionPtr()) && !bError &&
           (bRunAll || m_nCodeLine == nStartLine || (nDepth > nStartDepth && !bInto) ||
            (bUntilReturn && CodeAt(InstructionPtr()).Instruction != InstructionType::Ret))) {
      // Held from before the step, because Step moves the pointer and the Ret test below concerns
      // the instruction just executed.
      const VMCode& code = CodeAt(InstructionPtr());
      ++nSteps;
      std::uint16_t nFlags = nStepFlags;
      try {
        if (m_bRunningStartUp) ApplyInputsBefore(code);
        Step(code, nDepth, nFlags);
        if (CompilerVersion() >= 5) CheckInitializationSection(code);
        if (m_bRunningStartUp) ApplyInputsAfter(code, inputs);
        if (std::exchange(m_bLibraryError, false)) {
          // ExecError holds the built-in's text.
          SetForceStoped(true);
          bResult = false;
          break;
        }
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& error) {
        SetExecError(fmt::format("Exception in code line {}. Details: {}", InstructionPtr(), error.what()));
        SetForceStoped(true);
        bResult = false;
        break;
      }
      // A run nested in the step stopped: so does this one.
      if (const TNestedStop stop = std::exchange(m_NestedStop, TNestedStop::nsNone); stop != TNestedStop::nsNone) {
        if (stop == TNestedStop::nsError) {
          bResult = false;
          break;
        }
        if (!bOutermost) m_NestedStop = stop;
        m_nPreviousCallCount = nDepth;
        return true;
      }
      bool bOk = IsStepOk(nFlags);
      // The count is local to this call, so a resumed or nested run has the whole budget again.
      if (bOk && nSteps > InstructionBudget()) {
        bOk = false;
        nFlags |= vmflags::c_nInfiniteLoop;
        nSteps = 0;
      }
      if (!bOk) {
        // Too many series is only a warning: it is tallied and the program goes on. Any other flag
        // becomes an error text and stops the run.
        if (nFlags & vmflags::c_nTooManySeries) {
          AddSeriesWarning();
        } else {
          SetExecError(GetErrorText(nFlags, m_nCodeLine));
          SetForceStoped(true);
          bResult = false;
          bError = true;
          // Goes back to the loop condition, which bError ends, and skips the line tracking below,
          // so m_nCodeLine stays on the failing line.
          continue;
        }
      }
      if (code.Instruction == InstructionType::Ret && Inside(m_nReturnTarget)) {
        m_nCodeLine = nStartLine = CodeAt(m_nReturnTarget).nDebugLine;
        m_nLineDepth = m_arDebugFunctionStack.size();
      }
      if (Inside(InstructionPtr())) {
        const std::int32_t line = CodeAt(InstructionPtr()).nDebugLine;
        if (line >= 0 && (line != m_nCodeLine || m_arDebugFunctionStack.size() != m_nLineDepth)) {
          m_nCodeLine = line;
          m_nLineDepth = m_arDebugFunctionStack.size();
          if (IsBreakpoint(line)) {
            // The resumed run starts from this depth. Returning here also skips OnEndLooping,
            // since the bar is not over.
            m_nPreviousCallCount = nDepth;
            SetForceStoped(true);
            if (!bOutermost) m_NestedStop = TNestedStop::nsBreakpoint;
            return true;
          }
        }
      }
      if (bSingle) break;
    }
    if (!bResult && !bOutermost) m_NestedStop = TNestedStop::nsError;
    // A step until the return stops before the Ret, still inside the function: the depth stays, as after the others.
    if (bOutermost) m_nPreviousCallCount = bRunAll ? 0 : nDepth;
    // A full run ends the bar even after an error; a step ends it only on reaching the end of the
    // program.
    if (bOutermost && TradeStrategy() && (bRunAll || InstructionPtr() >= ProgramCodeCount()))
      TradeStrategy()->OnEndLooping(CurrentQuoteID(), CurrentPos());
    // Left to the outermost run, so that the end work is done once even when a nested run was the
    // one to reach the end.
    if (bOutermost && InstructionPtr() >= ProgramCodeCount()) {
      ExecuteMissingCalls(InstructionStart(), ProgramCodeCount() - 1);
      ResetFunctionCalls();
    }
  } catch (const std::exception& error) {
    if (AppendLogLanguage.Enabled())
      AppendLogLanguage("TLanguageDebugVirtualMachine.DebugExecute : Exception={}", error.what());
    // Reached by what the inner handlers let through, such as exceptions from the trade strategy's
    // calls. A nested run passes the failure outward as an error.
    SetForceStoped(true);
    if (!bOutermost) m_NestedStop = TNestedStop::nsError;
    bResult = false;
  }
  return bResult;
}

void TLanguageDebugVirtualMachine::AddSeriesWarning() {
  const std::int32_t id = TopFunctionID();
  auto& warnings = WarningFunctions();
  // The name is looked up only for a function's first warning; later ones just add to its entry.
  auto found = warnings.find(id);
  if (found == warnings.end()) {
    std::string warn;
    const TLanguageFunctionDescription* program = Description();
    if (const PNameRecord name = program ? program->GetFunctionName(id) : nullptr) {
      warn = name->strPrettyName;
    } else if (program) {
      // The main program has no name record of its own.
      warn = program->PrettyName().empty() ? program->Name() : program->PrettyName();
    }
    found = warnings.emplace(id, TWarningEntry{.nCount = 0, .strWarn = warn}).first;
  }
  // Zeroing the counter makes the next warning add only what came since: 120 and then 30 leave
  // 150.
  found->second.nCount += static_cast<std::int32_t>(CountCrtSr());
  SetCountCrtSr(0);
}

void TLanguageDebugVirtualMachine::AddBreakpoint(std::int32_t nLine, const std::string& strFileName) {
  // Each pair of line and file is kept once, so DeleteBreakpoint need erase only the first match.
  // File names are compared exactly.
  const bool bKnown = std::ranges::any_of(m_lstBreakpoints, [&](const BreakpointRec& point) {
    return point.nLine == nLine && point.strFile == strFileName;
  });
  if (!bKnown) m_lstBreakpoints.push_back({.nLine = nLine, .strFile = strFileName});
}

void TLanguageDebugVirtualMachine::DeleteBreakpoint(std::int32_t nLine, const std::string& strFileName) {
  const auto found = std::ranges::find_if(m_lstBreakpoints, [&](const BreakpointRec& point) {
    return point.nLine == nLine && point.strFile == strFileName;
  });
  if (found != m_lstBreakpoints.end()) m_lstBreakpoints.erase(found);
}

void TLanguageDebugVirtualMachine::ClearBreakpoints() { m_lstBreakpoints.clear(); }

bool TLanguageDebugVirtualMachine::IsBreakpoint(std::int32_t nLine) const {
  // Spares the lookup of the file name at each change of line when nothing is set.
  if (m_lstBreakpoints.empty()) return false;
  const std::string file = GetDebugFileName();
  return std::ranges::any_of(m_lstBreakpoints,
                             [&](const BreakpointRec& point) { return point.nLine == nLine && point.strFile == file; });
}

std::string TLanguageDebugVirtualMachine::GetDebugFileName() const {
  const TLanguageFunctionDescription* program = Description();
  // The file is that of the function on top of the stack, so during a call the lines are matched
  // against the called function's file.
  const DebugInfoRec* info = program ? program->GetDebugInfo(TopFunctionID()) : nullptr;
  return info ? info->strSourceFileName : std::string();
}

// Looks only if more than half a second (500,000,000 ns) has passed since the last look, and gives
// up below 256 MiB. The clock is stored before the query, so the interval holds whatever the
// answer. Run asks after executing a bar, not within it.
bool TLanguageDebugVirtualMachine::ShouldAbortDueToHighMemoryUsage() {
  const std::int64_t now = GetNanoTickCount();
  if (now - m_nExecutionMemoryCheckClock <= c_nMemoryCheckNanos) return false;
  m_nExecutionMemoryCheckClock = now;
  const std::int64_t available = m_fnMemoryQuery ? m_fnMemoryQuery() : 0;
  if (available == 0 || available >= c_nLowMemoryBytes) return false;
  SetExecError(LanguageVMTexts()->FatalHighMemoryUsage);
  m_bFatalError = true;
  SetForceStoped(true);
  return true;
}

bool TLanguageDebugVirtualMachine::UpdateVisualProgress(std::int32_t, std::int32_t nTotal, std::int32_t nStep,
                                                        std::int32_t nAt) {
  // Runs of 100 bars or fewer are not reported. Without a progress callback the cancel flag is not
  // read either.
  if (nTotal <= 100 || !m_fnOnProgressUpdate) return false;
  // The zero test must come first, as the remainder by zero is undefined.
  if (nStep == 0 || nAt % nStep != 0) return false;
  // Bar 500 of 2000 reports 25; a position beyond the total is capped at 100.
  const double percentage = std::nearbyint(static_cast<double>(nAt) / nTotal * 100);
  m_fnOnProgressUpdate(static_cast<std::int32_t>(std::min(percentage, 100.0)), std::string());
  // Reads and lowers the flag in one operation, so one request cancels one run. It is seen only at
  // a reporting point.
  if (m_pCancelFlag && m_pCancelFlag->exchange(false)) {
    m_bFatalError = true;
    SetExecError(LanguageVMTexts()->CompilationAborted);
    m_fnOnProgressUpdate(100, std::string());
    return true;
  }
  if (m_fnOnRepaint) m_fnOnRepaint();
  return false;
}

// ---- Local variables ----

std::vector<std::unique_ptr<NameRecord>>* TLanguageDebugVirtualMachine::LocalVariables() const {
  const TLanguageFunctionDescription* program = Description();
  return program ? program->GetLocalVariablesList(TopFunctionID()) : nullptr;
}

// Both the count and the lookup by index use this test; they must agree, or the indexes would
// point at the wrong names.
bool TLanguageDebugVirtualMachine::IsShown(const NameRecord& Name, bool bIsWatchList) {
  return Name.Id_Type == IDType::Variable_Type || Name.Id_Type == IDType::Input_Type ||
         (!bIsWatchList && Name.Id_Type == IDType::Constant_Type && Name.Token == TLanguageToken::tkIdentifier);
}

std::int32_t TLanguageDebugVirtualMachine::GetLocalVariablesCount(bool bIsWatchList) const {
  const auto* names = LocalVariables();
  if (!names) return 0;
  return static_cast<std::int32_t>(
      std::ranges::count_if(*names, [&](const auto& name) { return name && IsShown(*name, bIsWatchList); }));
}

bool TLanguageDebugVirtualMachine::GetLocalVariable(std::int32_t nIndex, std::string& strName, std::string& strValue,
                                                    bool bIsWatchList) {
  try {
    const auto* names = LocalVariables();
    if (!names || nIndex < 0) return false;
    std::int32_t shown = -1;
    for (const auto& name : *names) {
      // The index counts shown names only, since the increment is reached only for those. With a
      // variable, a constant and an input in a watch list, index 1 is the input.
      if (!name || !IsShown(*name, bIsWatchList) || ++shown != nIndex) continue;
      // Set before LocalValue, which may append the offset to it.
      strName = name->strPrettyName;
      strValue = LocalValue(*name, strName);
      return true;
    }
    return false;
  } catch (const std::exception& error) {
    AppendLogError("TLanguageDebugVirtualMachine.GetLocalVariable Error={}", error.what());
    return false;
  }
}

// Gives 0 without a series or an asset; LocalValue then falls back on two decimals for most
// numbers.
std::int32_t TLanguageDebugVirtualMachine::DisplayDigits() const {
  ILanguageDataSerie* serie = DataSerie();
  const TCustomAsset* asset = serie ? serie->GetCustomAsset() : nullptr;
  return asset ? asset->DisplayDigits() : 0;
}

// The kinds are told apart in a fixed order: arrays, series passed as inputs, the function's own
// series, fields of the data series, and last the plain values. Each reads the stack differently,
// so a new kind must be tested before the last case, which takes the slot itself as the value.
std::string TLanguageDebugVirtualMachine::LocalValue(const NameRecord& Name, std::string& strName) {
  const TStackDebugArray& stack = ControlStack();
  // Turns an index outside the stack into an exception, which GetLocalVariable catches and answers
  // with false, rather than reading past the vector.
  const auto slot = [&](std::int64_t nIndex) {
    if (nIndex < 0 || nIndex >= static_cast<std::int64_t>(stack.size()))
      throw ELanguageVMError(fmt::format("Slot {} lies outside the stack", nIndex));
    return stack[static_cast<std::size_t>(nIndex)];
  };
  const std::int64_t base = StackTop();
  const std::int64_t at = base + Name.nOffset;
  const std::int32_t n = Name.nParameter;
  const std::int32_t bar = CurrentPos();
  const std::int32_t assetDigits = DisplayDigits();
  const std::int32_t digits = std::max(assetDigits, 2);
  const TLanguageDataType type = Name.Id_DataType;
  const auto withOffset = [&] {
    // A name Close with parameter 2 becomes "Close[2]"; a parameter of 0 leaves the name alone.
    if (n != 0) strName += "[" + std::to_string(n) + "]";
  };
  ILanguageDataSerie* data = DataSerie();
  const bool bBarInData = data && bar >= 0 && bar < data->Count();

  // The elements lie in consecutive slots from the variable's own: three integers read as "[1, 2,
  // 3]".
  if (Name.nArraySize >= 2) {
    std::string text = "[";
    for (std::int32_t i = 0; i < Name.nArraySize; ++i) {
      if (i > 0) text += ", ";
      const std::int64_t value = slot(at + i);
      if (type == TLanguageDataType::dtFloat)
        text += Number(AsFloat(value), digits);
      else if (type == TLanguageDataType::dtBoolean)
        text += value == 1 ? "True" : "False";
      else
        text += std::to_string(value);
    }
    return text + "]";
  }

  // Such an input takes two slots. A negative first means the data series, with the second as the
  // item to read; otherwise the first is a block of TempValues and the second a variable in it. So
  // 2 and 0 read variable 0 of block 2, at the current bar.
  if (Name.Serie == SerieType::VariableSerie && Name.Id_Type == IDType::Input_Type) {
    const std::int64_t first = slot(at);
    const std::int64_t second = slot(at + 1);
    if (first < 0) {
      if (type != TLanguageDataType::dtFloat) return bBarInData ? "Erro" : "0";
      double value = 0;
      if (!bBarInData || !data->GetBasicItem(bar, value, second)) return "0,00";
      return Number(value, digits);
    }
    const auto& blocks = TempValues();
    // Stays 0 when the block, the variable or the bar is out of range, so a series not yet filled
    // shows as zero.
    double value = 0;
    if (first < static_cast<std::int64_t>(blocks.size())) {
      const auto& variables = blocks[static_cast<std::size_t>(first)].arVariables;
      if (second >= 0 && second < static_cast<std::int64_t>(variables.size())) {
        const auto& list = variables[static_cast<std::size_t>(second)];
        if (bar >= 0 && bar < static_cast<std::int32_t>(list.size()))
          value = AsFloat(list[static_cast<std::size_t>(bar)]);
      }
    }
    return Number(value, digits);
  }

  if (Name.Serie == SerieType::VariableSerie) {
    withOffset();
    const std::vector<std::int64_t>* list = nullptr;
    const auto& blocks = TempValues();
    // The slot just below the frame holds the function's block, and nOffset here counts variables
    // in that block instead of stack slots. With the base at 40, slot 39 holding 2 and an offset
    // of 1, the values are those of variable 1 in block 2.
    const std::int64_t block = slot(base - 1);
    if (block >= 0 && block < static_cast<std::int64_t>(blocks.size())) {
      const auto& variables = blocks[static_cast<std::size_t>(block)].arVariables;
      if (Name.nOffset >= 0 && Name.nOffset < static_cast<std::int32_t>(variables.size()))
        list = &variables[static_cast<std::size_t>(Name.nOffset)];
    }
    const auto inList = [&](std::int64_t nIndex) {
      return list && nIndex >= 0 && nIndex < static_cast<std::int64_t>(list->size());
    };
    // Widened to 64 bits before subtracting; bar 10 with a parameter of 3 reads element 7.
    const std::int64_t back = std::int64_t{bar} - n;
    const bool bBack = n < bar && inList(back);
    if (type == TLanguageDataType::dtFloat)
      return bBack ? Number(AsFloat((*list)[static_cast<std::size_t>(back)]), digits) : "0,00";
    if (type == TLanguageDataType::dtInteger) {
      if (!bBack) return "0";
      std::string value = std::to_string((*list)[static_cast<std::size_t>(back)]);
      // In developer mode the value of the bar before is shown beside it, once there is such a
      // bar.
      if (!IsDeveloperMode() || bar <= 0 || !inList(bar - 1)) return value;
      return "[ " + value + ", " + std::to_string((*list)[static_cast<std::size_t>(bar - 1)]) + " ]";
    }
    if (!inList(bar)) return "0";
    return Number(static_cast<double>((*list)[static_cast<std::size_t>(bar)]), 0);
  }

  if (Name.Serie == SerieType::DataSerie) {
    if (type != TLanguageDataType::dtFloat) return bBarInData ? "Erro" : "0";
    withOffset();
    // While the state comes from an event, the field is found by its name among the overwritten
    // prices, and the series is not read.
    if (OverwrittenByEvent()) {
      const double* field =
          OverwrittenField(Name.strPrettyName, m_dOverwrittenClose, m_dOverwrittenOpen, m_dOverwrittenMax,
                           m_dOverwrittenMin, m_dOverwrittenVolume, m_dOverwrittenQtd);
      return field ? Number(*field, digits) : "Unknown";
    }
    double value = 0;
    // Bar 10 with a parameter of 2 reads bar 8. A parameter larger than the bar would reach before
    // the first one and gives zero instead.
    if (!data || n > bar || bar - n >= data->Count() || !data->GetBasicItem(bar - n, value, Name.nEntryPos))
      return "0,00";
    return Number(value, digits);
  }

  const std::int64_t value = slot(at);
  switch (type) {
    case TLanguageDataType::dtFloat: {
      const double number = AsFloat(value);
      // Small values keep all their decimals so that they do not show as zero: 0.00025 gets 5,
      // while 1.23456 gets 2 unless the asset shows more.
      const std::int32_t k = std::fabs(number) < 0.01 ? ShortestDecimals(number) : 2;
      return Number(number, std::max(assetDigits, k));
    }
    case TLanguageDataType::dtBoolean: return value == 1 ? "True" : "False";
    // For a string the slot is only the key given to GetString, and an asset's text comes from the
    // name record, not from the stack.
    case TLanguageDataType::dtString: return GetString(value);
    case TLanguageDataType::dtAsset: return Name.strValue;
    default: return std::to_string(value);
  }
}

}  // namespace velmar
