// Loading a program: the slots of its inputs and frame, legacy indicator numbering, the start-up block with the
// replacement of string and asset inputs, and the table of call sites.
#include <algorithm>
#include <mutex>

#include "logging/log.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "strategy/library/language_function_description.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Empty parts are kept and there is at least one part: A_B gives two, A__B three with an empty
// middle, and an empty text one empty part.
std::vector<std::string> SplitAsset(const std::string& strText) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = strText.find('_', start);
    // When no underscore is left, at - start is a huge count, which substr cuts at the end of the
    // text.
    parts.push_back(strText.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool IsStringInput(const ParamRec& param) { return param.ParamType == TLanguageDataType::dtString; }
bool IsAssetInput(const ParamRec& param) { return param.ParamType == TLanguageDataType::dtAsset; }
bool IsSerieInput(const ParamRec& param) { return param.ParamType == TLanguageDataType::dtSerie; }

}  // namespace

// The order matters: the code is copied and renumbered, the stack is laid out, and only then can
// the start-up block run on both. A null program leaves an empty machine with no code to run.
void TCustomLanguageVirtualMachine::AddProgram(TLanguageFunctionDescription* ProgramRef) {
  m_Program = ProgramRef;
  m_ProgramCode.clear();
  m_arControlStack.clear();
  m_nInstructionPtr = 0;
  m_nStackTop = 0;
  m_nFrameFloor = 0;
  m_nInstructionStart = 0;
  m_arIndicators.assign(1, {});
  m_bInitializationExecuted = false;
  m_dtCurrentDate = 0;
  if (!m_Program) {
    m_nProgramCodeCount = 0;
    return;
  }
  m_ProgramCode.reserve(m_Program->CodeList().size());
  // The instructions are copied, so the renumbering below changes the machine's copy and the
  // program can be added again with its numbers untouched.
  for (const auto& code : m_Program->CodeList()) m_ProgramCode.push_back(*code);
  m_nProgramCodeCount = static_cast<std::int32_t>(m_ProgramCode.size());
  m_nCodeVersion = m_Program->CompiledVersion();
  if (m_nCodeVersion < 3) RebaseIndicatorOrders();
  if (!LayOutInputs()) {
    // Nothing of it runs: the machine stays stopped until the owner sets a series again.
    m_nProgramCodeCount = 0;
    m_bForceStopped = true;
    NotifyExecutionException(LanguageVMTexts()->ProgramTooLarge);
    return;
  }
  // The flag outlasts this call, so adding another program does not register the listener a second
  // time.
  if (m_Program->HasBookFunctions() && m_DataSerie && !m_bDataBookListener) {
    RegisterBook(*m_DataSerie, true);
    m_bDataBookListener = true;
  }
  RunStartUpBlock();
  // The place where the start-up block stopped becomes the start of the program proper.
  m_nInstructionStart = m_nInstructionPtr;
  ClearFunctionCalls();
  InitFunctionCalls();
}

// The stack holds the inputs, three cells as below a called frame, and then the data. A series
// input takes two cells. An integer and a series input with a data size of 4 give a base of 2 + 3
// + 1 = 6: slot 0 is the integer, slots 1 and 2 the series, 3 to 5 stay 0, and the data fills 6 to
// 9 with the floor at 10.
bool TCustomLanguageVirtualMachine::LayOutInputs() {
  const ParamArray& params = m_Program->Parameters();
  std::int64_t base = static_cast<std::int64_t>(params.size()) + 3;
  for (const ParamRec& param : params)
    if (IsSerieInput(param)) ++base;
  const std::int64_t data = m_Program->DataSize();
  if (data < 0 || base + data > c_nMaxStackSlots) return false;
  m_arControlStack.assign(static_cast<std::size_t>(base + data), 0);
  std::size_t slot = 0;
  for (const ParamRec& param : params) {
    if (IsSerieInput(param)) {
      m_arControlStack[slot++] = -1;
      m_arControlStack[slot++] = param.Value;
    } else if (param.HoldsText()) {
      // No string exists yet; the replacement of inputs ignores negative references.
      m_arControlStack[slot++] = -1;
    } else {
      // c_nInputNotSet marks a missing value, so it cannot itself be given as one.
      m_arControlStack[slot++] = param.Value == c_nInputNotSet ? param.DefaultValue : param.Value;
    }
  }
  m_nStackTop = base;
  m_nFrameFloor = base + data;
  return true;
}

// Code compiled before version 3 numbers the indicators of CopFrInd across the program; the machine numbers them per
// call depth. A body ends at a Ret, and a Jmp of the compiler's own (line -1) jumps over a nested body that follows.
void TCustomLanguageVirtualMachine::RebaseIndicatorOrders() {
  // nBase is the first number free when the body opened. If the outer code uses 0 and 1 and a
  // nested body 2 and 3, the body has base 2 and its numbers become 0 and 1. The outermost body
  // has base 0 and keeps its numbers.
  struct TBody {
    std::int32_t nBase = 0;
    bool bHasZero = false;
  };
  const auto scan = [this](bool bRebase) {
    std::vector<TBody> bodies{{}};
    std::int32_t nLargest = -1;
    std::int32_t nBodiesWithZero = 0;
    const auto close = [&] {
      if (bodies.back().bHasZero) ++nBodiesWithZero;
      bodies.pop_back();
    };
    for (std::int32_t i = 0; i + 1 < m_nProgramCodeCount; ++i) {
      VMCode& code = m_ProgramCode[static_cast<std::size_t>(i)];
      if (code.Instruction == InstructionType::Jmp && code.nDebugLine == -1) {
        bodies.push_back({.nBase = nLargest + 1});
      } else if (code.Instruction == InstructionType::Ret && bodies.size() > 1) {
        // The outermost body stays open until the end, so bodies.back() is valid throughout the
        // loop.
        close();
      } else if (code.Instruction == InstructionType::CopFrInd) {
        if (code.Op1 == 0) bodies.back().bHasZero = true;
        // Taken before the subtraction, because the bases are reckoned in the old numbering.
        nLargest = std::max(nLargest, code.Op1);
        if (bRebase) code.Op1 -= bodies.back().nBase;
      }
    }
    while (!bodies.empty()) close();
    return nBodiesWithZero;
  };
  // The first pass changes nothing and counts the bodies that use number 0. Numbering across the
  // program can give 0 to one body at most; if two have it, the numbers already start anew in each
  // body and subtracting would spoil them.
  if (scan(false) <= 1) scan(true);
}

TCustomLanguageVirtualMachine::TStartUpInputs TCustomLanguageVirtualMachine::BeginStartUpInputs() {
  // True means that no text is being collected, so the next CopStr starts one.
  m_bUsedStackParamIndex = true;
  return {};
}

void TCustomLanguageVirtualMachine::ApplyInputsBefore(const VMCode& Code) {
  // Assets are replaced before the instruction, which reads the text and the pushed cells. String
  // inputs wait until after CopStr, which first has to produce the text to compare.
  if (Code.Instruction == InstructionType::CrtAsset || Code.Instruction == InstructionType::CrtAssetCustom)
    ApplyAssetParameter(Code);
}

void TCustomLanguageVirtualMachine::ApplyInputsAfter(const VMCode& Code, TStartUpInputs& Inputs) {
  if (m_Program->ParamCount() == 0 || Code.Instruction != InstructionType::CopStr) return;
  // One text may take several CopStr. The first notes the absolute slot of its result, and the
  // input is applied when m_strLen reports -1; a length of 0 right at the first means an empty
  // text that needs no more.
  if (m_strLen == -1) {
    ApplyStringParameter(Inputs.nStringSlot, Inputs.lstUsed);
  } else if (m_bUsedStackParamIndex) {
    Inputs.nStringSlot = m_nStackTop + Code.ResultOp;
    m_bUsedStackParamIndex = false;
    if (m_strLen == 0) ApplyStringParameter(Inputs.nStringSlot, Inputs.lstUsed);
  }
}

void TCustomLanguageVirtualMachine::ExecuteInitialInstructions() {
  if (m_nInstructionPtr < 0 || m_nInstructionPtr >= m_nProgramCodeCount) return;
  m_strErrorMessage.clear();
  TStartUpInputs inputs = BeginStartUpInputs();
  std::int32_t nBlockLine = -1;
  std::int32_t nCallDepth = 0;
  const auto writeLine = [this](const std::string& strMessage, bool bRecoverable) {
    WriteErrorLine("TLanguageVirtualMachine.ExecuteInitialInstructions: Message: ", strMessage, bRecoverable);
  };
  try {
    // The start-up block is the run of instructions that share one line number, at first -1. After
    // a Ret the line of the instruction returned to is taken over, or the block would end there if
    // that line differs.
    while (m_nInstructionPtr >= 0 && m_nInstructionPtr < m_nProgramCodeCount &&
           m_ProgramCode[static_cast<std::size_t>(m_nInstructionPtr)].nDebugLine == nBlockLine) {
      const VMCode& code = m_ProgramCode[static_cast<std::size_t>(m_nInstructionPtr)];
      ApplyInputsBefore(code);
      // Fresh flags for each step, so one step's error is not reported again for the next.
      // Debugging is not set, so DoCall and DoRet leave out their hooks.
      std::uint16_t nFlags = vmflags::c_nContinuous;
      Step(code, nCallDepth, nFlags);
      const bool bOk = IsStepOk(nFlags);
      // A message with good flags is logged as recoverable. Bad flags also notify and set
      // m_bForceStopped, yet the loop goes on to the end of the block; an exception leaves it at
      // once.
      if (!bOk || !m_strErrorMessage.empty()) {
        const std::string text = GetErrorText(nFlags, code.nDebugLine);
        writeLine(text.empty() ? m_strErrorMessage : text, bOk);
        m_strErrorMessage.clear();
        if (!bOk) {
          NotifyExecutionException(text);
          m_bForceStopped = true;
        }
      }
      if (code.Instruction == InstructionType::Ret && m_nInstructionPtr >= 0 && m_nInstructionPtr < m_nProgramCodeCount)
        nBlockLine = m_ProgramCode[static_cast<std::size_t>(m_nInstructionPtr)].nDebugLine;
      ApplyInputsAfter(code, inputs);
    }
  } catch (const std::exception& error) {
    writeLine(error.what(), false);
    NotifyExecutionException(error.what());
    m_bForceStopped = true;
  }
}

// An input is recognised by its default text. Two inputs with the default abc and the values x and
// y are served in order: the first abc becomes x and, as lstUsed then holds that input, the second
// becomes y. An empty or unchanged value replaces nothing.
void TCustomLanguageVirtualMachine::ApplyStringParameter(std::int64_t nSlot, std::vector<std::int32_t>& lstUsed) {
  // Set before the early returns, so that the next CopStr starts a new text whatever happens here.
  m_bUsedStackParamIndex = true;
  if (nSlot < 0 || nSlot >= static_cast<std::int64_t>(m_arControlStack.size())) return;
  const std::int64_t ref = m_arControlStack[static_cast<std::size_t>(nSlot)];
  if (ref < 0 || ref >= static_cast<std::int64_t>(m_lstConstStrings.size())) return;
  std::string& entry = m_lstConstStrings[static_cast<std::size_t>(ref)];
  const ParamArray& params = m_Program->Parameters();
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(params.size()); ++i) {
    const ParamRec& param = params[static_cast<std::size_t>(i)];
    if (!IsStringInput(param) || std::ranges::find(lstUsed, i) != lstUsed.end()) continue;
    if (param.DefaultStr != entry || param.ValueStr.empty() || param.ValueStr == param.DefaultStr) continue;
    lstUsed.push_back(i);
    const std::unique_lock lock(m_mrVarStrings);
    entry = param.ValueStr;
    return;
  }
}

void TCustomLanguageVirtualMachine::ApplyAssetParameter(const VMCode& Code) {
  const bool bCustom = Code.Instruction == InstructionType::CrtAssetCustom;
  const std::int64_t ref = Slot(Code.Op1);
  if (ref < 0 || ref >= static_cast<std::int64_t>(m_lstConstStrings.size())) return;
  if (bCustom && (Code.Op2 & 0xFF) == 0) return;
  const std::string oldText = m_lstConstStrings[static_cast<std::size_t>(ref)];
  const ParamRec* input = nullptr;
  for (const ParamRec& param : m_Program->Parameters()) {
    if (IsAssetInput(param) && param.DefaultStr == oldText && !param.ValueStr.empty() &&
        param.ValueStr != param.DefaultStr) {
      input = &param;
      break;
    }
  }
  if (!input) return;
  std::string newText = input->ValueStr;
  if (bCustom) {
    const std::vector<std::string> parts = SplitAsset(newText);
    // A value of two parts names the asset alone and keeps the rest of the default: A_B over
    // C_D_1_0_2 gives A_B_1_0_2. The pushed cells then keep their numbers, since parts still has
    // two entries.
    if (parts.size() == 2) {
      const std::size_t first = oldText.find('_');
      const std::size_t second = first == std::string::npos ? first : oldText.find('_', first + 1);
      if (second != std::string::npos) newText += oldText.substr(second);
    }
    if (parts.size() > 1) {
      // The instruction finds four cells on the stack: the reference to the asset's text and above
      // it level, offset and factor.
      const std::int64_t assetRef = TopSlot(4);
      if (assetRef >= 0 && assetRef < static_cast<std::int64_t>(m_lstConstStrings.size()))
        m_lstConstStrings[static_cast<std::size_t>(assetRef)] = parts[0] + "_" + parts[1];
    }
    if (parts.size() > 2) {
      const auto invalid = [&] { return ELanguageVMError(Format(LanguageVMTexts()->InvalidAssetFormat, newText)); };
      // Beyond two parts, exactly five are accepted. The three numbers are parsed before the first
      // is stored, so a bad one leaves their cells as they were. A_B_1_0_2 stores level 1, offset
      // 0 and factor 2, the factor on top.
      if (parts.size() != 5) throw invalid();
      const auto level = TryStrToInt64(parts[2]);
      const auto offset = TryStrToInt64(parts[3]);
      const auto factor = TryStrToInt64(parts[4]);
      if (!level || !offset || !factor) throw invalid();
      TopSlot(1) = *factor;
      TopSlot(2) = *offset;
      TopSlot(3) = *level;
    }
  }
  m_lstConstStrings[static_cast<std::size_t>(ref)] = newText;
}

// Both go together, as the index holds positions in the list.
void TCustomLanguageVirtualMachine::ClearFunctionCalls() {
  m_lstFunctionCalls.clear();
  m_dicFunctionCallIndex.clear();
}

void TCustomLanguageVirtualMachine::InitFunctionCalls() {
  for (std::int32_t i = 0; i < m_nProgramCodeCount; ++i) {
    const VMCode& code = m_ProgramCode[static_cast<std::size_t>(i)];
    if (code.Instruction == InstructionType::CallBgn) {
      // The size before the push is the position the new entry will have.
      m_dicFunctionCallIndex.emplace(i, static_cast<std::int32_t>(m_lstFunctionCalls.size()));
      m_lstFunctionCalls.push_back({.nCallBegin = i});
    } else if (code.Instruction == InstructionType::Call && !m_lstFunctionCalls.empty()) {
      // The target is reckoned as in DoCall: a Call at 40 with distance 9 enters at 50. It goes to
      // the latest CallBgn seen so far.
      m_lstFunctionCalls.back().nEntry = static_cast<std::int32_t>(std::int64_t{i} + code.ResultOp + 1);
    }
  }
  // DoCall and DoRet keep these three in step, one entry for each open call, so they are emptied
  // together.
  m_lstFunctionStarters.clear();
  m_lstFunctionReturnCalls.clear();
  m_lstFrameChecks.clear();
}

}  // namespace velmar
