// The generator's last stage: the start-up block (constants, series, custom assets and indicators), the code of the
// user functions the unit calls, the unit's own code as VM records, and the unit's description.
#include <fmt/format.h>
#include <bit>
#include <cstring>

#include "logging/log.h"
#include "logging/silent_error.h"
#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_symbol_table.h"

namespace velmar {
namespace {

// The casts go through unsigned types so that the bits are split without regard to sign:
// 0x100000002 gives 2 here and 1 in High32.
std::int32_t Low32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}
std::int32_t High32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32));
}

// Four bytes, the first lowest.
std::int32_t LittleEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Bytes past the end of the text count as zero, so a short tail still gives a full word: "AB"
  // gives 0x4241.
  for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
  }
  return static_cast<std::int32_t>(value);
}

bool HoldsText(TLanguageDataType type) {
  return type == TLanguageDataType::dtString || type == TLanguageDataType::dtAsset;
}

}  // namespace

void TLanguageCodeGenerator::AppendVM(InstructionType Instruction, std::int32_t ResultOp, std::int32_t Op1,
                                      std::int32_t Op2) {
  auto code = std::make_unique<VMCode>();
  code->Instruction = Instruction;
  code->ResultOp = ResultOp;
  code->Op1 = Op1;
  code->Op2 = Op2;
  code->nDebugLine = -1;
  code->bFromInitSection = false;
  m_lstVMCode.push_back(std::move(code));
}

void TLanguageCodeGenerator::SetVMCodeFromInitSection(VMCode* Code, bool bValue) {
  if (Code) Code->bFromInitSection = bValue;
}

// The order of steps matters. Moving the initialization section can shift instructions, so labels
// are indexed after it. Constants come ahead of the assets and indicators that push their slots,
// and user functions ahead of the unit's code, whose calls need the nEntryPos that
// EmitUserFunctions sets.
void TLanguageCodeGenerator::GenerateVMCode(bool bStrategyAsFunction) {
  MoveInitializationSection();
  m_dctLabelIndex.clear();
  for (int i = 0; i < GetIntermediateCodeCount(); ++i) {
    const std::string& label = m_lstIntermediateCode[i]->strLabel;
    // The first instruction of a label wins, as a search from the front finds it.
    if (!label.empty()) m_dctLabelIndex.emplace(label, i);
  }
  m_dctFunctions.clear();
  // Only the functions that a Call names can be targets; the built-ins are reached by CallLib.
  for (const PNameRecord name : m_Table->Names()) {
    if (name->Id_Type == IDType::Function_Type && name->nUse > 0) m_dctFunctions.emplace(name->strName, name);
  }
  EmitConstants(bStrategyAsFunction);
  EmitCustomAssets();
  EmitCustomIndicators();
  EmitUserFunctions();
  EmitUnitCode();
}

void TLanguageCodeGenerator::EmitConstants(bool bStrategyAsFunction) {
  int series = 0;
  for (const PNameRecord name : m_Table->Names()) {
    if (name->nUse <= 0) continue;
    const bool textInput = !bStrategyAsFunction && name->Id_Type == IDType::Input_Type && HoldsText(name->Id_DataType);
    if (name->Id_Type == IDType::Constant_Type || textInput) {
      if (HoldsText(name->Id_DataType)) {
        const std::string& bytes = name->strValue;
        // A text takes a header record with its slot and byte count, then one record for each 8
        // bytes. Ten bytes need the header and two records, the second filled up with zeros, so
        // the count in the header tells where the text ends; an empty text is the header alone.
        AppendVM(InstructionType::CopStr, name->nOffset, static_cast<std::int32_t>(bytes.size()), 0);
        for (std::size_t at = 0; at < bytes.size(); at += 8) {
          AppendVM(InstructionType::CopStr, 0, LittleEndian(bytes, at), LittleEndian(bytes, at + 4));
        }
      } else {
        // A float travels as its raw bits, so no precision is lost: 1.0 is 0x3FF0000000000000,
        // which gives Op1 0 and Op2 0x3FF00000.
        const std::int64_t value =
            name->Id_DataType == TLanguageDataType::dtFloat ? std::bit_cast<std::int64_t>(name->dValue) : name->nValue;
        AppendVM(InstructionType::CopCt, name->nOffset, Low32(value), High32(value));
      }
    } else if (name->Serie == SerieType::VariableSerie && name->Id_Type != IDType::Input_Type) {
      ++series;
    }
  }
  // The program's own series creation is number 0; the function bodies' are numbered from 1.
  if (series > 0) AppendVM(InstructionType::CrtSr, 0, series, 0);
}

// A null constant still gets a Push, without an operand, so the number of pushes equals
// lstConstants.size(), the number that EmitCustomAssets pops.
void TLanguageCodeGenerator::PushConstants(const AssetCallRec& Asset) {
  for (const PNameRecord constant : Asset.lstConstants) {
    AppendVM(InstructionType::Push, c_nNoOperand, constant ? constant->nOffset : c_nNoOperand, c_nNoOperand);
  }
}

// An asset without a place or without a use produces nothing. For the others the pops after
// CrtAssetCustom match the pushes, which leaves the stack as it was.
void TLanguageCodeGenerator::EmitCustomAssets() {
  for (const auto& asset : m_lstAssets) {
    if (!asset->Place || asset->Place->nUse <= 0) continue;
    PushConstants(*asset);
    AppendVM(InstructionType::CrtAssetCustom, c_nNoOperand, asset->Place->nOffset, asset->bInput ? 1 : 0);
    ++m_AssetCount;
    for (std::size_t k = 0; k < asset->lstConstants.size(); ++k) {
      AppendVM(InstructionType::Pop, c_nNoOperand, c_nNoOperand, c_nNoOperand);
    }
  }
}

void TLanguageCodeGenerator::EmitCustomIndicators() {
  for (std::size_t index = 0; index < m_lstIndicators.size(); ++index) {
    IndicatorCallRec& indicator = *m_lstIndicators[index];
    if (indicator.AssetRec) PushConstants(*indicator.AssetRec);
    std::size_t cast = 0;
    int pushed = 0;
    for (std::size_t k = 0; k < indicator.lstParameters.size(); ++k) {
      try {
        const PNameRecord parameter = indicator.lstParameters[k];
        if (!parameter) throw std::invalid_argument("no parameter record");
        // A temporary parameter is taken as the result of an integer-to-float conversion. The
        // conversion is emitted here because the indicator is created ahead of the unit's own
        // code, which would otherwise compute the value too late. Entries of lstCastLines are used
        // up in parameter order.
        if (parameter->Id_Type == IDType::Temp_Type) {
          if (cast < indicator.lstCastLines.size() && indicator.lstCastLines[cast].Source) {
            const TCastLine& line = indicator.lstCastLines[cast];
            AppendVM(InstructionType::ItoF, parameter->nOffset, line.Source->nOffset, c_nNoOperand);
            // The code's own conversion now runs at start-up; only that ItoF is blanked.
            if (line.nLine >= 0 && line.nLine < GetIntermediateCodeCount()) {
              ThreeAddresCode& code = *m_lstIntermediateCode[line.nLine];
              // The check leaves the line alone if another instruction stands there. A blanked
              // line stays in place as a Nop with its label, so label indexes and relative jumps
              // do not shift.
              if (code.Instruction == InstructionType::ItoF && code.ResultOp == parameter) {
                code.Instruction = InstructionType::Nop;
                code.ResultOp = code.Op1 = code.Op2 = nullptr;
              }
            }
            ++cast;
          } else {
            TExceptionObject::SilentException(this,
                                              fmt::format("TLanguageCodeGenerator.GenerateVMCode: Var= {} "
                                                          "CastCount={} Call:nCasts={}",
                                                          parameter->strName, cast, indicator.lstCastLines.size()));
          }
        }
        if (parameter->Serie == SerieType::VariableSerie && parameter->Id_Type == IDType::Input_Type) {
          AppendVM(InstructionType::PushIpSr, c_nNoOperand, parameter->nEntryPos, c_nNoOperand);
        } else {
          AppendVM(InstructionType::Push, c_nNoOperand, parameter->nOffset, c_nNoOperand);
        }
        ++pushed;
      } catch (const std::exception& error) {
        const std::string text = fmt::format(
            "TLanguageCodeGenerator.GenerateVMCode index={} index2={} CastCount={} lstVMCode.Count={} Indicator={}({}) "
            "lstCastLines.Count={} Error={}",
            index, k, cast, m_lstVMCode.size(), indicator.IndicatorName ? indicator.IndicatorName->strName : "",
            indicator.IndicatorName ? indicator.IndicatorName->nOffset : 0, indicator.lstCastLines.size(),
            error.what());
        AppendLogError(text);
        TExceptionObject::SilentException(nullptr, text);
      }
    }
    AppendVM(InstructionType::CrtIndCustom, c_nNoOperand,
             indicator.IndicatorName ? indicator.IndicatorName->nOffset : c_nNoOperand, pushed);
    const std::size_t pops = indicator.lstParameters.size() + (indicator.AssetRec ? 4 : 0);
    for (std::size_t k = 0; k < pops; ++k) {
      AppendVM(InstructionType::Pop, c_nNoOperand, c_nNoOperand, c_nNoOperand);
    }
  }
}

// Copies the bodies of the used functions behind one Jmp that leads over them all; without it,
// execution would fall from the start-up code into the first body.
void TLanguageCodeGenerator::EmitUserFunctions() {
  std::vector<std::int32_t> ids{0};
  std::size_t jumpOver = 0;
  bool any = false;
  int series = 0;
  for (const PNameRecord name : m_Table->Names()) {
    if (name->Id_Type != IDType::Function_Type || name->nUse <= 0 || !name->FunctionDesc ||
        name->FunctionDesc->CodeCount() == 0) {
      continue;
    }
    TLanguageFunctionDescription& description = *name->FunctionDesc;
    description.ResetFunctionIDs(ids);
    if (!any) {
      jumpOver = m_lstVMCode.size();
      AppendVM(InstructionType::Jmp, 0, 0, 0);
      any = true;
    }
    // The entry is one before the body's first instruction. With the Jmp at 10, the first body
    // starts at 11 and nEntryPos is 10, hence the + 1 when ranges relative to the body are turned
    // into positions in m_lstVMCode.
    name->nEntryPos = static_cast<std::int32_t>(m_lstVMCode.size()) - 1;
    for (const TFunctionRange& range : description.FuncRanges()) {
      m_lstFunctionRanges.push_back({range.nStart + name->nEntryPos + 1, range.nEnd + name->nEntryPos + 1});
    }
    for (int k = 0; k < description.CodeCount(); ++k) {
      auto copy = std::make_unique<VMCode>(*description.GetCode(k));
      // Each series creation gets its own number, running on across the bodies. The change is made
      // on a copy, so the function's description keeps its code as it was.
      if (copy->Instruction == InstructionType::CrtSr) copy->ResultOp = ++series;
      copy->bFromInitSection = false;
      m_lstVMCode.push_back(std::move(copy));
    }
  }
  if (any && !m_lstIntermediateCode.empty()) {
    // The jump is relative: with the Jmp at 10 and 5 instructions in the bodies, the size is 16
    // and the operand 6, which leads to 16, the first instruction of the unit.
    m_lstVMCode[jumpOver]->ResultOp = static_cast<std::int32_t>(m_lstVMCode.size() - jumpOver);
  }
}

// Gives an index in the terms of the intermediate code. For a function, the caller's subtraction
// of nCurrent leaves nEntryPos minus the size of m_lstVMCode, which is the call's own position
// because its record is not appended yet: entry 10 called from 30 gives -20.
int TLanguageCodeGenerator::FindLabelIndex(int nCurrent, const std::string& strLabel) const {
  if (const auto found = m_dctLabelIndex.find(strLabel); found != m_dctLabelIndex.end()) return found->second;
  if (const auto found = m_dctFunctions.find(strLabel); found != m_dctFunctions.end()) {
    return nCurrent + found->second->nEntryPos - static_cast<int>(m_lstVMCode.size());
  }
  return 0;
}

void TLanguageCodeGenerator::EmitUnitCode() {
  const int start = static_cast<int>(m_lstVMCode.size());
  const auto operand = [](PNameRecord name) { return name ? name->nOffset : c_nNoOperand; };
  for (int i = 0; i < GetIntermediateCodeCount(); ++i) {
    const ThreeAddresCode& code = *m_lstIntermediateCode[i];
    // Each intermediate instruction yields exactly one record, in order, so the distance between
    // two intermediate indexes is also the distance in m_lstVMCode.
    auto record = std::make_unique<VMCode>();
    record->Instruction = code.Instruction;
    record->nDebugLine = code.nDebugInfo;
    if (code.ResultOp)
      record->ResultOp = code.ResultOp->nOffset;
    else if (!code.strOpLabel.empty())
      record->ResultOp = FindLabelIndex(i, code.strOpLabel) - i;
    else
      record->ResultOp = c_nNoOperand;
    // An indicator is named by the index its call carries and a data series by its entry position;
    // the remaining first operands use their slot.
    if (!code.Op1)
      record->Op1 = c_nNoOperand;
    else if (code.Op1->Id_Type == IDType::Indicator_Type)
      record->Op1 = code.nIndicatorIndex;
    else if (code.Op1->Serie == SerieType::DataSerie)
      record->Op1 = code.Op1->nEntryPos;
    else
      record->Op1 = operand(code.Op1);
    if (!code.Op2)
      record->Op2 = c_nNoOperand;
    else if (code.Op2->Serie == SerieType::DataSerie)
      record->Op2 = code.Op2->nEntryPos;
    else if (code.Op2->Id_Type == IDType::Function_Type && code.Op2->FunctionDesc) {
      record->Op2 = code.Op2->FunctionDesc->ID();
    } else {
      record->Op2 = operand(code.Op2);
    }
    record->bFromInitSection = code.bFromInitSection;
    if (record->bFromInitSection)
      AddInitializationInstruction(std::move(record), start);
    else
      m_lstVMCode.push_back(std::move(record));
  }
  // When the initialization section runs to the end of the code, no instruction follows it and the
  // end pointer becomes 0: a section from 20 to 24 has its end at 25, equal to the size.
  if (m_nEndInitilizationPtr != -1 && m_nEndInitilizationPtr >= static_cast<int>(m_lstVMCode.size())) {
    m_nEndInitilizationPtr = 0;
  }
  m_lstFunctionRanges.push_back({start, static_cast<int>(m_lstVMCode.size())});
}

void TLanguageCodeGenerator::AddInitializationInstruction(std::unique_ptr<VMCode> Code, int nStartInstructionIndex) {
  if (nStartInstructionIndex == -1 || !Code) return;
  // The pointers move when this is the unit's first instruction or the one before it belongs to
  // the section. With a start at 20 and three such instructions they become 20 and 23, the end
  // being one past the last.
  const bool inBlock = static_cast<int>(m_lstVMCode.size()) == nStartInstructionIndex ||
                       (!m_lstVMCode.empty() && m_lstVMCode.back()->bFromInitSection);
  m_lstVMCode.push_back(std::move(Code));
  if (!inBlock) return;
  const int index = static_cast<int>(m_lstVMCode.size()) - 1;
  if (m_nStartInitilizationPtr == -1) m_nStartInitilizationPtr = index;
  m_nEndInitilizationPtr = index + 1;
}

// Call this after GenerateVMCode, which fills the code list and settles both initialization
// pointers handed over here.
std::unique_ptr<TLanguageFunctionDescription> TLanguageCodeGenerator::GetProgramDescription(
    const std::string& strName, const std::string& strPrettyName, const std::string& strSrcFileName) const {
  auto description = std::make_unique<TLanguageFunctionDescription>(strName, StrategyKind::skUser, nullptr, m_Table,
                                                                    &m_lstIntermediateCode, &m_lstVMCode,
                                                                    strSrcFileName, strPrettyName);
  description->SetCompiledVersion(c_nCompilerVersion);
  description->SetStartInitializationPtr(m_nStartInitilizationPtr);
  description->SetEndInitializationPtr(m_nEndInitilizationPtr);
  return description;
}

}  // namespace velmar
