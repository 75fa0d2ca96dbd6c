// Calls of Strix functions, with the frame that Ret must find as Call left it, and calls of built-ins through the
// function table.
#include <fmt/format.h>

#include "strategy/library/language_function_description.h"
#include "strategy/library/language_library_table.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

constexpr std::int32_t c_nRandomID = 24;
constexpr std::int32_t c_nPlotTextID = 264;
// Strix functions call no other function; only code made elsewhere nests this deep.
constexpr std::int32_t c_nMaxCallDepth = 65'536;

}  // namespace

std::vector<std::int32_t>& TCustomLanguageVirtualMachine::DepthIndicators(std::int32_t nCallDepth) {
  if (nCallDepth < 0) throw ELanguageVMError("Negative call depth");
  const auto depth = static_cast<std::size_t>(nCallDepth);
  if (depth >= m_arIndicators.size()) m_arIndicators.resize(depth + 1);
  return m_arIndicators[depth];
}

void TCustomLanguageVirtualMachine::DoCall(const VMCode& Code, std::int32_t& nCallDepth, std::uint16_t nFlags) {
  const std::int64_t nFrame = Slot(Code.Op1);
  const std::int64_t nTarget = std::int64_t{m_nInstructionPtr} + Code.ResultOp + 1;
  if (nFrame < 0) throw ELanguageVMError(fmt::format("Negative frame size {}", nFrame));
  if (nCallDepth >= c_nMaxCallDepth) throw ELanguageVMError("Calls nested too deeply");
  const auto l0 = static_cast<std::int64_t>(m_arControlStack.size());
  GrowStack(nFrame + 3);
  m_nFunctionCallStackEnd = l0;
  m_arControlStack[static_cast<std::size_t>(l0)] = m_nInstructionPtr;
  m_arControlStack[static_cast<std::size_t>(l0 + 1)] = m_nStackTop;
  m_lstFunctionReturnCalls.push_back(m_nInstructionPtr);
  m_lstFrameChecks.push_back({.nReturn = m_nInstructionPtr, .nBase = m_nStackTop, .nCallerFloor = m_nFrameFloor});
  // A target outside the code ends the loop.
  m_nInstructionPtr =
      nTarget < 0 || nTarget > m_nProgramCodeCount ? m_nProgramCodeCount : static_cast<std::int32_t>(nTarget);
  m_nStackTop = l0 + 3;
  m_nFrameFloor = m_nStackTop + nFrame;
  ++nCallDepth;
  DepthIndicators(nCallDepth).clear();
  m_arControlString.push_back(static_cast<std::int32_t>(m_lstConstStrings.size()));
  if (nFlags & vmflags::c_nDebugging) EnterFunctionHook(Code);
  m_lstFunctionStarters.push_back(m_nInstructionPtr);
}

void TCustomLanguageVirtualMachine::DoRet(const VMCode&, std::int32_t& nCallDepth, std::uint16_t nFlags) {
  if (m_lstFunctionStarters.empty() || m_lstFrameChecks.empty()) throw ELanguageVMError("Return without a call");
  ExecuteMissingCalls(m_lstFunctionStarters.back(), m_nInstructionPtr);
  m_lstFunctionStarters.pop_back();
  m_lstFunctionReturnCalls.pop_back();
  const TFrameCheck check = m_lstFrameChecks.back();
  m_lstFrameChecks.pop_back();
  // An array write may have reached the frame's slots; only what Call stored may be trusted.
  const std::int64_t oldBase = m_nStackTop;
  if (SlotAt(oldBase - 3) != check.nReturn || SlotAt(oldBase - 2) != check.nBase)
    throw ELanguageVMError("The frame of the returning function was overwritten");
  m_nInstructionPtr = static_cast<std::int32_t>(check.nReturn);
  m_nStackTop = check.nBase;
  m_nFrameFloor = check.nCallerFloor;
  m_arControlStack.resize(static_cast<std::size_t>(oldBase - 3));
  ReleaseFunctionStrings();
  ++m_nInstructionPtr;
  --nCallDepth;
  if (nFlags & vmflags::c_nDebugging)
    LeaveFunctionHook(nCallDepth, (nFlags & vmflags::c_nContinuous) != 0,
                      (nFlags & (vmflags::c_nStepInto | vmflags::c_nRunUntilReturn)) != 0);
}

void TCustomLanguageVirtualMachine::DoCallLib(const VMCode& Code) {
  if (m_TradeStrategy) m_TradeStrategy->SetLine(m_nInstructionPtr);
  const std::int32_t nID = Code.Op1;
  if (nID == c_nRandomID) {
    const std::uint32_t seed = static_cast<std::uint32_t>(m_Program ? m_Program->RandomSeed() : 0) +
                               static_cast<std::uint32_t>(m_nCurrentPos) * 13u +
                               static_cast<std::uint32_t>(m_nInstructionPtr) * 17u;
    // The absolute value is taken in 32 bits too: the minimum stays negative.
    const auto magnitude = static_cast<std::int32_t>(static_cast<std::int32_t>(seed) < 0 ? 0u - seed : seed);
    m_nRandomState = magnitude;
  }
  const TLibraryFunctionRow* row = GetLibraryFunction(nID);
  if (m_bOnMissingCalls && row && row->bSkippedOnReplay) return;
  if (!row || !row->Body) throw ELanguageVMError(fmt::format("Built-in function {} does not exist", nID));
  const std::int64_t nCells =
      nID == c_nPlotTextID && m_Program && m_Program->CompiledVersion() < 4 ? 4 : row->nArgCells;
  const auto len = static_cast<std::int64_t>(m_arControlStack.size());
  if (len - nCells < m_nFrameFloor || len == 0)
    throw ELanguageVMError(fmt::format("Built-in function {} lacks its {} argument cells", nID, nCells));
  // The body may not resize the stack; its result goes where the frame says once it is back.
  const std::int64_t result = row->Body(*this, m_arControlStack.data(), static_cast<std::int32_t>(len - 1));
  Slot(Code.ResultOp) = result;
}

}  // namespace velmar
