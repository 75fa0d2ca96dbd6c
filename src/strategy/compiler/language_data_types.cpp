/*
 * Compares symbols by key, kind and place, adding the value for constants, and classifies or names
 * machine instructions by their numeric code.
 */
#include "strategy/compiler/language_data_types.h"

namespace velmar {

bool operator==(const NameRecord& a, const NameRecord& b) {
  if (a.strName != b.strName || a.Token != b.Token || a.Id_DataType != b.Id_DataType || a.Id_Type != b.Id_Type ||
      a.Serie != b.Serie || a.nOffset != b.nOffset)
    return false;
  if (a.Id_Type != IDType::Constant_Type) return true;
  switch (a.Id_DataType) {
    case TLanguageDataType::dtFloat: return a.dValue == b.dValue;
    case TLanguageDataType::dtString:
    case TLanguageDataType::dtAsset: return a.strValue == b.strValue;
    default: return a.nValue == b.nValue;
  }
}

bool IsJumpInstruction(InstructionType instruction) {
  const auto code = static_cast<int>(instruction);
  // The numbers follow the declaration order of InstructionType, so an instruction inserted in the
  // middle shifts them. Call, 25, is excluded.
  return (code >= 18 && code <= 24) || (code >= 35 && code <= 38) || code == 51 || code == 52;
}

std::string InstructionTypeToStr(const VMCode& code) {
  if (static_cast<int>(code.Instruction) >= c_nInstructionCount) return {};
  return EnumName(code.Instruction);
}

}  // namespace velmar
