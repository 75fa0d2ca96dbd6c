// Saving the run state at the start of a bar and bringing it back to compute the bar again. The variable series,
// the string table, the asset series and the warnings are not saved: a re-run overwrites its own bar's values.
#include <mutex>

#include "strategy/vm/language_virtual_machine.h"
#include "strategy/vm/language_vm_state.h"

namespace velmar {

void TCustomLanguageVirtualMachine::Save() {
  auto saved = std::make_unique<TSavedState>();
  saved->arControlStack = m_arControlStack;
  saved->nInstructionPtr = m_nInstructionPtr;
  saved->nStackTop = m_nStackTop;
  saved->nFrameFloor = m_nFrameFloor;
  saved->arIndicators = m_arIndicators;
  saved->arCtrlFunctions = m_arCtrlFunctions;
  saved->arControlString = m_arControlString;
  saved->nCurrentPos = m_nCurrentPos;
  saved->nInstructionStart = m_nInstructionStart;
  saved->lstFunctionStarters = m_lstFunctionStarters;
  saved->lstFunctionReturnCalls = m_lstFunctionReturnCalls;
  saved->lstFrameChecks = m_lstFrameChecks;
  saved->nFunctionCallStackStart = m_nFunctionCallStackStart;
  saved->nFunctionCallStackEnd = m_nFunctionCallStackEnd;
  saved->dtCurrentDate = m_dtCurrentDate;
  saved->bOnMissingCalls = m_bOnMissingCalls;
  saved->bStringArray = m_bStringArray;
  saved->strLen = m_strLen;
  saved->nActiveStringResultPos = m_nActiveStringResultPos;
  saved->bInitializationExecuted = m_bInitializationExecuted;
  saved->nCodeVersion = m_nCodeVersion;
  {
    const std::shared_lock lock(m_mrVarStrings);
    saved->dicVarStrings = m_dicVarStrings;
  }
  m_Saved = std::move(saved);
  m_bHasSave = true;
  m_nCandleSave = m_nCurrentPos;
  m_bShouldRevaluate = false;
}

// The call-site records are not copied: their called marks are the same objects before and after.
void TCustomLanguageVirtualMachine::Restore() {
  if (!m_Saved) return;
  const TSavedState& saved = *m_Saved;
  m_arControlStack = saved.arControlStack;
  m_nInstructionPtr = saved.nInstructionPtr;
  m_nStackTop = saved.nStackTop;
  m_nFrameFloor = saved.nFrameFloor;
  m_arIndicators = saved.arIndicators;
  m_arCtrlFunctions = saved.arCtrlFunctions;
  m_arControlString = saved.arControlString;
  m_nCurrentPos = saved.nCurrentPos;
  m_nInstructionStart = saved.nInstructionStart;
  m_lstFunctionStarters = saved.lstFunctionStarters;
  m_lstFunctionReturnCalls = saved.lstFunctionReturnCalls;
  m_lstFrameChecks = saved.lstFrameChecks;
  m_nFunctionCallStackStart = saved.nFunctionCallStackStart;
  m_nFunctionCallStackEnd = saved.nFunctionCallStackEnd;
  m_dtCurrentDate = saved.dtCurrentDate;
  m_bOnMissingCalls = saved.bOnMissingCalls;
  m_bStringArray = saved.bStringArray;
  m_strLen = saved.strLen;
  m_nActiveStringResultPos = saved.nActiveStringResultPos;
  m_bInitializationExecuted = saved.bInitializationExecuted;
  m_nCodeVersion = saved.nCodeVersion;
  const std::unique_lock lock(m_mrVarStrings);
  m_dicVarStrings = saved.dicVarStrings;
}

}  // namespace velmar
