// The records and codes that every stage of the Strix compiler and the virtual machine share: the symbol that the
// lexer hands over as a token and the symbol table keeps, the intermediate and the machine instruction, and the plot
// configuration of a program. Plain values, used by the thread that compiles or runs a program.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "indicators/framework/indicator_catalogue.h"
#include "model/market/display_types.h"
#include "model/market/param_rec.h"
#include "platform/date_time.h"
#include "platform/numbers.h"
#include "series/language_data_serie.h"

namespace velmar {

class TLanguageFunctionDescription;
struct DebugInfoRec;

// The lexer's token codes. Codes 0 to 26 are keywords, registered under an English and a Portuguese word; code 26
// is also the error token, whose name is the error message, and the code of a record that its maker has not set.
VELMAR_ENUM(TLanguageToken, std::uint8_t, tkIf, tkThen, tkElse, tkFor, tkTo, tkDownTo, tkDo, tkWhile, tkRepeat, tkUntil,
            tkBegin, tkEnd, tkInput, tkVar, tkConst, tkFunction, tkProcedure, tkAnd, tkOr, tkNot, tkArray, tkOf, tkTrue,
            tkFalse, tkAsset, tkProgramEnd, tkInitialization,
            // Given by the lexer.
            tkNumber, tkIdentifier, tkTypeName, tkRelational, tkAdditive, tkMultiplicative, tkAssign, tkColon,
            tkSemicolon, tkComma, tkRange, tkOpenParen, tkCloseParen, tkOpenBracket, tkCloseBracket, tkBar, tkString,
            tkComment);

// The kind of a name.
VELMAR_ENUM(IDType, std::uint8_t, ID_NoType, Variable_Type, Function_Type, Constant_Type, Input_Type, Temp_Type,
            Indicator_Type);

// DataSerie is one of the six price series of the chart; VariableSerie a series variable of the program, or an input
// that names a price series.
VELMAR_ENUM(SerieType, std::uint8_t, NoSerie, DataSerie, VariableSerie);

// The no-value marker of parameters and literals that do not fit.
inline constexpr std::int64_t c_nNoValue = -9'999'999'999'999'999;

// One symbol. Its table owns it; the address holds until the table is cleared, and records are compared by address
// wherever the compiler asks whether two names are one.
struct NameRecord {
  std::string strName;  // the key: folded and upper-cased, or a string literal's exact text with its quotes
  TLanguageToken Token = TLanguageToken::tkInitialization;
  TLanguageDataType Id_DataType = TLanguageDataType::dtVoid;
  IDType Id_Type = IDType::ID_NoType;
  // Data slot, series index, frame slot -(k+4) of an input or parameter, built-in function id or indicator type.
  std::int32_t nOffset = 0;
  std::int32_t nArraySize = 0;
  std::int32_t nArrayInitial = 0;
  std::int64_t nValue = 0;
  double dValue = 0;
  std::string strValue;  // a STRING or ASSET constant, without quotes
  // The description of a function, procedure or indicator. Those of the built-ins are shared by every table and
  // read-only.
  std::shared_ptr<TLanguageFunctionDescription> FunctionDesc;
  SerieType Serie = SerieType::NoSerie;
  std::int32_t nUse = 0;
  std::int32_t nEntryPos = 0;  // of a price series: 0 CLOSE, 1 VOLUME, 2 QUANTITY, 3 OPEN, 4 HIGH, 5 LOW
  std::string strPrettyName;
  NameRecord* pOverloadRecord = nullptr;  // the next record of the same key; owned by the same table
  bool bInnerFunction = false;
  std::int32_t nParameter = 0;

  // The values count only when the left record is a constant; a NaN never equals.
  friend bool operator==(const NameRecord& a, const NameRecord& b);
};

using PNameRecord = NameRecord*;

// The 56 machine instructions. The jumps are Jmp to JmpD, JmpIL to JmpILE, JmpStrE and JmpStrD.
VELMAR_ENUM(InstructionType, std::uint8_t, Nop, AddI, SubI, MulI, DivI, AddF, SubF, MulF, DivF, CopOp, CopCt, ItoF,
            CopFromAr, CopToAr, CopFrDtSr, CopFrIpSr, CopFrVrSr, CopToVrSr, Jmp, JmpFGe, JmpFG, JmpE, JmpFLE, JmpFL,
            JmpD, Call, CallLib, Push, PushDtSr, PushVrSr, PushIpSr, Pop, PopSerie, Ret, CrtSr, JmpIL, JmpIGe, JmpIG,
            JmpILE, CallBgn, CallEnd, CopFrInd, CrtInd, CopStr, FtoStr, ItoStr, AddStr, CrtAsset, SetAsset, PushMRet,
            CopMRet, JmpStrE, JmpStrD, FtoI, CrtAssetCustom, CrtIndCustom);

inline constexpr int c_nInstructionCount = 56;

// Whether the instruction's ResultOp is a displacement to another instruction.
bool IsJumpInstruction(InstructionType instruction);

// One instruction of the intermediate code; its code list owns it.
struct ThreeAddresCode {
  std::string strLabel;  // "L" and a number; empty when nothing jumps here
  InstructionType Instruction = InstructionType::Nop;
  PNameRecord ResultOp = nullptr;
  PNameRecord Op1 = nullptr;
  PNameRecord Op2 = nullptr;
  std::string strOpLabel;       // the label that the instruction jumps to
  std::int32_t nDebugInfo = 0;  // the source line
  std::string strDebugFile;
  std::int32_t nIndicatorIndex = 0;
  bool bFromInitSection = false;
};

using PThreeAddresCode = ThreeAddresCode*;
using TIntermediateCodeList = std::vector<std::unique_ptr<ThreeAddresCode>>;

// The operand that stands for none.
inline constexpr std::int32_t c_nNoOperand = -9999;

// One machine instruction; a program's description owns its list.
struct VMCode {
  InstructionType Instruction = InstructionType::Nop;
  // Data slots, the halves of a constant, library ids or plot numbers; of every jump and of Call, ResultOp is the
  // distance from the instruction's own index.
  std::int32_t ResultOp = 0;
  std::int32_t Op1 = 0;
  std::int32_t Op2 = 0;
  std::int32_t nDebugLine = 0;                // -1 for what the compiler adds
  const DebugInfoRec* nDebugTable = nullptr;  // kept for the debugger; the compiler leaves it null
  bool bFromInitSection = false;

  bool operator==(const VMCode&) const = default;
};

using PVMCode = VMCode*;
using TVMCodeList = std::vector<std::unique_ptr<VMCode>>;

// The name of the instruction; empty for a code above 55.
std::string InstructionTypeToStr(const VMCode& code);

// Pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
using TPenStyle = std::uint8_t;

struct LineConfigRec {
  IndicatorGraphic DrawType = IndicatorGraphic::igLine;
  TColor Color = 0;
  std::int32_t Width = 0;
  TPenStyle Style = 0;
  bool bModified = false;  // changed by the user

  bool operator==(const LineConfigRec&) const = default;
};

using LineConfigArray = std::vector<LineConfigRec>;

struct GuideLineRec {
  Currency Value;
  TColor Color = 0;
  std::int32_t Width = 0;
  TPenStyle Style = 0;
  bool bModified = false;

  bool operator==(const GuideLineRec&) const = default;
};

using GuideLineArray = std::vector<GuideLineRec>;

VELMAR_ENUM(TFillConfigStyle, std::uint8_t, fcsFill, fcsLines);

struct FillConfigRec {
  bool Fill = false;
  TColor Color = 0;
  TFillConfigStyle Style = TFillConfigStyle::fcsFill;
  bool bModified = false;

  bool operator==(const FillConfigRec&) const = default;
};

// Element i is set when the program writes plot line i + 1.
using TPlotCountArray = std::array<bool, 99>;

// The source lines of a program, UTF-8, one to an element.
using TStrings = std::vector<std::string>;

}  // namespace velmar
