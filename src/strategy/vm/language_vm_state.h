// The copy of a machine's run state that Save keeps and Restore brings back. Private to the machine's sources.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/date_time.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

// Keeps the control stack, instruction pointer, frames, strings and current bar of a machine in
// one object, so that they are kept and brought back together. The vectors, strings and map own
// their contents, so what is saved in them does not change as the machine runs on.
struct TCustomLanguageVirtualMachine::TSavedState {
  TControlStack arControlStack;
  std::int32_t nInstructionPtr = 0;
  std::int64_t nStackTop = 0;
  std::int64_t nFrameFloor = 0;
  std::vector<std::vector<std::int32_t>> arIndicators;
  std::vector<std::int32_t> arCtrlFunctions;
  std::vector<std::int32_t> arControlString;
  std::int32_t nCurrentPos = 0;
  std::int32_t nInstructionStart = 0;
  std::vector<std::int32_t> lstFunctionStarters;
  std::vector<std::int32_t> lstFunctionReturnCalls;
  std::vector<TFrameCheck> lstFrameChecks;
  std::int64_t nFunctionCallStackStart = 0;
  std::int64_t nFunctionCallStackEnd = 0;
  TDateTime dtCurrentDate = 0;
  bool bOnMissingCalls = false;
  std::string bStringArray;
  // Starts at -1 since 0 is the length of an empty string.
  std::int64_t strLen = -1;
  std::int64_t nActiveStringResultPos = -1;
  std::unordered_map<std::int64_t, std::string> dicVarStrings;
  bool bInitializationExecuted = false;
  std::int32_t nCodeVersion = 0;
};

}  // namespace velmar
