// The per-bar run loop with its instruction budget, the initialization section, the replay of skipped calls and the
// lines that a failure leaves in the logs.
#include <fmt/format.h>

#include <new>

#include "logging/log.h"
#include "platform/number_text.h"
#include "strategy/library/language_function_description.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

bool Inside(std::int32_t nPointer, std::int32_t nCount) { return nPointer >= 0 && nPointer < nCount; }

}  // namespace

// With c_nDebugging clear a step passes whatever other flags it raised. With it set, one bit above
// the low five is enough to fail it: 0x0020 survives the mask, 0x0010 does not.
bool TCustomLanguageVirtualMachine::IsStepOk(std::uint16_t nFlags) {
  return (nFlags & vmflags::c_nDebugging) == 0 || (nFlags & ~std::uint16_t{0x001F}) == 0;
}

// Callers that log through this spend one unit each and the counter stops at zero. The catch
// blocks in Run only look at the counter, so one failure with two log lines costs one unit.
bool TCustomLanguageVirtualMachine::TakeLogBudget() {
  if (m_nLogErrorAntiflood <= 0) return false;
  --m_nLogErrorAntiflood;
  return true;
}

bool TCustomLanguageVirtualMachine::Run() {
  // Starting again at bar 0 has to run the initialization section once more, so the start pointer
  // moves back before it is used. A bar being re-evaluated keeps its state.
  if (m_nCurrentPos == 0 && m_bInitializationExecuted && !m_bShouldRevaluate) SetInitializationNotExecuted();
  bool bResult = !m_bForceStopped;
  if (bResult && Inside(m_nInstructionPtr, m_nProgramCodeCount)) {
    std::int64_t nLoop = 0;
    std::int32_t nCallDepth = 0;
    m_bReplayFailed = false;
    try {
      // Must come before the first step: instructions index the variable lists by bar, and a bar
      // added since the last run has no entry yet.
      ResizeTempValues();
      m_nFunctionCallStackStart = 0;
      m_nFunctionCallStackEnd = 0;
      if (m_TradeStrategy) m_TradeStrategy->OnBeginLooping(CurrentQuoteID(), m_nCurrentPos);
      m_strErrorMessage.clear();
      while (Inside(m_nInstructionPtr, m_nProgramCodeCount) && nLoop < m_nInstructionBudget) {
        ++nLoop;
        std::uint16_t nFlags = vmflags::c_nContinuous;
        // The loop does not advance m_nInstructionPtr itself; Step does. This reference keeps
        // naming the executed instruction after the pointer has moved, which the checks below rely
        // on.
        const VMCode& code = m_ProgramCode[static_cast<std::size_t>(m_nInstructionPtr)];
        bool bOk = true;
        try {
          Step(code, nCallDepth, nFlags);
          // Checked after the step, because the test compares the pointer that Step left with the
          // end of the section.
          if (m_nCodeVersion >= 5) CheckInitializationSection(code);
          bOk = IsStepOk(nFlags);
        } catch (const std::bad_alloc&) {
          if (m_nLogErrorAntiflood > 0)
            AppendLogLanguage("TCustomLanguageVirtualMachine.Run : OutOfMemory at instruction {}", m_nInstructionPtr);
          // Running out of memory does not end the run. The loop goes on from wherever the pointer
          // stands, and the attempt has already counted against the budget.
          continue;
        } catch (const std::exception& error) {
          bOk = false;
          if (m_nLogErrorAntiflood > 0)
            AppendLogLanguage("TCustomLanguageVirtualMachine.Run : Exception={}", error.what());
          m_strErrorMessage = fmt::format("Exception in code line {}. Details: {}", m_nInstructionPtr, error.what());
        }
        // A step can succeed and still leave a message, which is then logged as recoverable.
        // Without a message there is nothing to report.
        if (bOk && m_strErrorMessage.empty()) continue;
        if (TakeLogBudget()) {
          const std::string text = GetErrorText(nFlags, code.nDebugLine);
          WriteErrorLine("TCustomLanguageVirtualMachine.Run: Message: ", text.empty() ? m_strErrorMessage : text, bOk);
        }
        if (!bOk) {
          NotifyExecutionException(m_strErrorMessage);
          // The stop outlasts this bar: later calls of Run see the flag and return false without
          // executing anything. Leaving by break rather than by a throw still lets OnEndLooping
          // run.
          m_bForceStopped = true;
          bResult = false;
          break;
        }
        // Reported once; the run goes on.
        m_strErrorMessage.clear();
      }
      if (m_TradeStrategy) m_TradeStrategy->OnEndLooping(CurrentQuoteID(), m_nCurrentPos);
      // Only a pass that ran off the end of the program knows which calls it skipped. The marks
      // are cleared after the replay, since the replay reads them to choose its calls.
      if (m_nInstructionPtr >= m_nProgramCodeCount) {
        ExecuteMissingCalls(m_nInstructionStart, m_nProgramCodeCount - 1);
        ResetFunctionCalls();
      }
      // The bar must finish in fewer steps than the budget: with a budget of 1000, a pass that
      // ends on step 999 is accepted and one that takes 1000 is treated as endless. The throw
      // lands in the catch below.
      if (nLoop >= m_nInstructionBudget) throw ELanguageVMError(LanguageVMTexts()->InfiniteLoop);
    } catch (const std::exception& error) {
      FailRun(error.what(), nLoop, nCallDepth);
      bResult = false;
    }
    // A replay that failed fails the run too.
    if (m_bReplayFailed) bResult = false;
  }
  // The next bar begins here whatever the result. Once the initialization section is done,
  // m_nInstructionStart already lies beyond it, so later bars skip the section.
  m_nInstructionPtr = m_nInstructionStart;
  m_dtCurrentDate = 0;
  return bResult;
}

void TCustomLanguageVirtualMachine::FailRun(const std::string& strText, std::int64_t nLoop, std::int32_t nCallDepth) {
  if (AppendLogLanguage.Enabled())
    AppendLogLanguage("TCustomLanguageVirtualMachine.Run END : Message: {} Recoverable: False nLoop: {}", strText,
                      nLoop);
  // The pointer may already be past the last instruction, for instance when the end-of-pass work
  // threw. The dump then gets null and prints a blank instruction.
  const VMCode* code = Inside(m_nInstructionPtr, m_nProgramCodeCount)
                           ? &m_ProgramCode[static_cast<std::size_t>(m_nInstructionPtr)]
                           : nullptr;
  DumpDebugVMInformation(nCallDepth, code);
  // The listener gets the general text with the instruction number; the text of the exception goes
  // to the log only.
  NotifyExecutionException(LanguageVMTexts()->UnknownErrorAt + std::to_string(m_nInstructionPtr));
  m_bForceStopped = true;
  if (TakeLogBudget()) AppendLogLanguage("TCustomLanguageVirtualMachine.Run END : Exception={}", strText);
}

void TCustomLanguageVirtualMachine::CheckInitializationSection(const VMCode& Code) {
  if (!Code.bFromInitSection || m_bInitializationExecuted) return;
  const std::int32_t nEnd = m_Program->EndInitializationPtr();
  if (m_nInstructionPtr < nEnd) return;
  m_bInitializationExecuted = true;
  // Moves the start past the section by its length. With a section from 0 to 40, a start of 0
  // becomes 40. The flag set above keeps this from happening twice, which
  // SetInitializationNotExecuted depends on when it subtracts the same 40.
  m_nInstructionStart += nEnd - m_Program->StartInitializationPtr();
}

void TCustomLanguageVirtualMachine::SetInitializationNotExecuted() {
  if (!m_bInitializationExecuted || !m_Program) return;
  m_bInitializationExecuted = false;
  m_nInstructionStart -= m_Program->EndInitializationPtr() - m_Program->StartInitializationPtr();
  m_nInstructionPtr = m_nInstructionStart;
}

void TCustomLanguageVirtualMachine::ResizeTempValues() {
  if (!m_DataSerie) return;
  const std::int32_t nCount = m_DataSerie->Count();
  // The work is done only when the number of bars changes. Going from 500 to 501 bars keeps the
  // old values and appends one zero at index 500; a shorter series loses its tail.
  if (nCount == m_nDataSerieCount) return;
  m_nDataSerieCount = nCount;
  const auto size = static_cast<std::size_t>(std::max(nCount, 0));
  for (TempValueRec& block : m_arTempValues)
    for (auto& list : block.arVariables) list.resize(size, 0);
}

void TCustomLanguageVirtualMachine::MarkFunctionCalled(std::int32_t nPointer) {
  const auto found = m_dicFunctionCallIndex.find(nPointer);
  if (found != m_dicFunctionCallIndex.end()) m_lstFunctionCalls[static_cast<std::size_t>(found->second)].bCalled = true;
}

void TCustomLanguageVirtualMachine::ResetFunctionCalls() {
  for (TFunctionCallRec& call : m_lstFunctionCalls) call.bCalled = false;
}

// The record and the current instruction must lie in the same function, with two instructions of
// slack after its end. For a range of 100 to 140, record 120 qualifies while the pointer is at 142
// but not at 143. The sum is 64-bit so that a large end cannot overflow.
bool TCustomLanguageVirtualMachine::IsInFunctionRange(std::int32_t nRecord) const {
  for (const TFunctionRange& range : m_Program->FuncRanges()) {
    if (range.nStart <= nRecord && nRecord <= range.nEnd && range.nStart <= m_nInstructionPtr &&
        std::int64_t{m_nInstructionPtr} <= std::int64_t{range.nEnd} + 2)
      return true;
  }
  return false;
}

// Calls that this pass skipped (a branch not taken) run afterwards, so that the series kept inside the functions get
// a value at every bar. Replays nest only through Ret, as deep as functions are nested.
bool TCustomLanguageVirtualMachine::ExecuteMissingCalls(std::int32_t nFrom, std::int32_t nTo) {
  constexpr std::int32_t c_nMaxReplayDepth = 64;
  const bool bHasRanges = !m_Program->FuncRanges().empty();
  // The earlier value is put back rather than false, so that a nested replay does not end the
  // replaying state of the outer one.
  const bool bWasReplaying = m_bOnMissingCalls;
  // A replay that fails inside a call leaves its frame: the frame it started from comes back.
  const std::size_t nStackLength = m_arControlStack.size();
  const std::int64_t nStackTop = m_nStackTop;
  const std::int64_t nFrameFloor = m_nFrameFloor;
  const std::int32_t nCodeVersion = m_nCodeVersion;
  const std::size_t nStarters = m_lstFunctionStarters.size();
  const std::size_t nControlStrings = m_arControlString.size();
  const std::size_t nCtrlFunctions = m_arCtrlFunctions.size();
  const std::int32_t nKeptPointer = m_nInstructionPtr;
  try {
    // Thrown inside the try, so too deep a nesting is handled like any other failed replay. The
    // counter is raised only after this test, and the guard lowers it on each way out.
    if (m_nReplayDepth >= c_nMaxReplayDepth) throw ELanguageVMError("Function replays nested too deeply");
    ++m_nReplayDepth;
    struct TDepthGuard {
      std::int32_t& nDepth;
      ~TDepthGuard() { --nDepth; }
    } guard{m_nReplayDepth};
    for (std::size_t i = 0; i < m_lstFunctionCalls.size(); ++i) {
      // Taken by copy and by index, so that no reference into the list is held while Step runs.
      const TFunctionCallRec call = m_lstFunctionCalls[i];
      if (call.bCalled) continue;
      // When the program has function ranges, nFrom and nTo play no part and the position of the
      // caller decides.
      const bool bQualifies =
          bHasRanges ? IsInFunctionRange(call.nCallBegin) : nFrom <= call.nCallBegin && call.nCallBegin <= nTo;
      if (!bQualifies) continue;
      m_nInstructionPtr = call.nCallBegin;
      m_bOnMissingCalls = true;
      std::int32_t nCallDepth = 0;
      std::int64_t nLoop = 0;
      bool bEnded = false;
      while (!bEnded && Inside(m_nInstructionPtr, m_nProgramCodeCount) && nLoop < m_nInstructionBudget) {
        ++nLoop;
        const VMCode& code = m_ProgramCode[static_cast<std::size_t>(m_nInstructionPtr)];
        std::uint16_t nFlags = 0;
        Step(code, nCallDepth, nFlags);
        // A CallEnd reached while nCallDepth is above zero does not end the replay. Flags raised
        // here are not examined: an exception or a spent budget is what fails a replay.
        bEnded = code.Instruction == InstructionType::CallEnd && nCallDepth == 0;
      }
      m_bOnMissingCalls = bWasReplaying;
      // Needed before the next record is looked at, because IsInFunctionRange reads this pointer
      // as the position of the caller.
      m_nInstructionPtr = nKeptPointer;
      // Each replayed call has its own budget, and one that ends exactly on its last step is
      // accepted. Overrunning it also stops later bars, which an ordinary exception in a replay
      // does not.
      if (!bEnded && nLoop >= m_nInstructionBudget) {
        m_execErrorMsg = LanguageVMTexts()->InfiniteLoop;
        m_bForceStopped = true;
        throw ELanguageVMError(m_execErrorMsg);
      }
    }
    return true;
  } catch (const std::exception& error) {
    m_bOnMissingCalls = bWasReplaying;
    m_nInstructionPtr = nKeptPointer;
    if (m_arControlStack.size() > nStackLength) m_arControlStack.resize(nStackLength);
    m_nStackTop = nStackTop;
    m_nFrameFloor = nFrameFloor;
    m_nCodeVersion = nCodeVersion;
    // The three lists run in parallel, one entry per open call, so they are cut to the same
    // length.
    if (m_lstFunctionStarters.size() > nStarters) {
      m_lstFunctionStarters.resize(nStarters);
      m_lstFunctionReturnCalls.resize(nStarters);
      m_lstFrameChecks.resize(nStarters);
    }
    // The first entry beyond the kept ones tells where the constants of the outermost unfinished
    // call begin, so cutting there also drops those of deeper calls. With 2 entries kept and entry
    // 2 holding 15, the table shrinks to 15 strings. It must be read before the list itself is
    // cut.
    if (m_arControlString.size() > nControlStrings) {
      // The constants made inside the calls that did not return go with them.
      const auto start = static_cast<std::size_t>(std::max(m_arControlString[nControlStrings], 0));
      if (start < m_lstConstStrings.size()) m_lstConstStrings.resize(start);
      m_arControlString.resize(nControlStrings);
    }
    if (m_arCtrlFunctions.size() > nCtrlFunctions) m_arCtrlFunctions.resize(nCtrlFunctions);
    if (TakeLogBudget())
      AppendLogLanguage("TCustomLanguageVirtualMachine.ExecuteMissingCalls : Exception={}", error.what());
    // The exception ends here and Run ignores the return value, so this flag is how the failure
    // reaches the result of the bar.
    m_bReplayFailed = true;
    return false;
  }
}

// The first matching flag wins. An empty result makes Run fall back to m_strErrorMessage, which
// the index and asset cases return directly because the failing instruction has already composed
// it.
std::string TCustomLanguageVirtualMachine::GetErrorText(std::uint16_t nFlags, std::int32_t nLine) const {
  using namespace vmflags;
  if (nFlags & c_nDivisionByZero) return LanguageVMTexts()->DivisionByZero;
  if (nFlags & (c_nNegativeIndex | c_nInvalidIndex | c_nInvalidAsset)) return m_strErrorMessage;
  if (nFlags & c_nTooManySeries) return LanguageVMTexts()->TooManyCreateSerie;
  if (nFlags & c_nInfiniteLoop) {
    const auto texts = LanguageVMTexts();
    return texts->InfiniteLoop + " " + texts->VerifyLine + " " + std::to_string(nLine);
  }
  if (nFlags & (c_nMaxAssets | c_nSetAssetError)) return m_strErrorMessage;
  return {};
}

void TCustomLanguageVirtualMachine::WriteErrorLine(std::string_view strPrefix, const std::string& strMessage,
                                                   bool bRecoverable) {
  if (!AppendLogLanguage.Enabled()) return;
  std::string serie;
  if (m_DataSerie) serie = m_DataSerie->GetName() + ":" + m_DataSerie->GetAssetID().ToString();
  VMCode code;
  if (Inside(m_nInstructionPtr, m_nProgramCodeCount)) code = m_ProgramCode[static_cast<std::size_t>(m_nInstructionPtr)];
  AppendLogLanguage(
      "{}{} Recoverable: {} Serie: {} Pos: {} Strategy: {} Line: {} Intruction: {} Result: {} Op1: {} Op2: {}",
      strPrefix, strMessage, bRecoverable ? "True" : "False", serie, m_nCurrentPos,
      m_Program ? m_Program->Name() : std::string(), m_nInstructionPtr, InstructionTypeToStr(code), code.ResultOp,
      code.Op1, code.Op2);
}

void TCustomLanguageVirtualMachine::DumpDebugVMInformation(std::int32_t nCallDepth, const VMCode* Code) {
  // This runs while another failure is being handled, so its own exceptions are logged and go no
  // further.
  try {
    const VMCode code = Code ? *Code : VMCode{};
    const auto depth = static_cast<std::size_t>(nCallDepth);
    // -1 stands for a depth without an indicator list, which keeps it apart from an empty list.
    const std::int64_t subList =
        nCallDepth >= 0 && depth < m_arIndicators.size() ? static_cast<std::int64_t>(m_arIndicators[depth].size()) : -1;
    AppendLogError(
        "TLanguageVirtualMachine.DumpDebugVMInformation: StackTop={} ControlStackLength={} Op1={} Op2={} InCalc={} "
        "IndicatorsLength={} CallCount={} IndicatorSubListLength={} IndicatorListLength={} ResultOp={}",
        m_nStackTop, m_arControlStack.size(), code.Op1, code.Op2, m_bCalcDaemon ? "-1" : "0", m_arIndicators.size(),
        nCallDepth, subList, m_lstIndicators.size(), code.ResultOp);
    std::string stack;
    // This is the last index, not a count: 5 slots give 4, and a long stack prints entries 0 to
    // 100. For an empty stack it is 0, and the second loop condition prevents the access.
    const std::size_t last = std::min<std::size_t>(m_arControlStack.empty() ? 0 : m_arControlStack.size() - 1, 100);
    for (std::size_t i = 0; i <= last && i < m_arControlStack.size(); ++i) {
      if (i > 0) stack += ", ";
      stack += fmt::format("[{}] = {}", i, m_arControlStack[i]);
    }
    AppendLogError("TLanguageVirtualMachine.DumpDebugVMInformation Stack Info: ({})", stack);
  } catch (const std::exception& error) {
    AppendLogError("TLanguageVirtualMachine.DumpDebugVMInformation: {}", error.what());
  }
}

}  // namespace velmar
