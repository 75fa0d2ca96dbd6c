// The expression rules: precedence, types and conversions, the jump code of Boolean expressions, variable, array and
// series access, asset members and constants.
#include <algorithm>
#include <cstdint>

#include "indicators/framework/indicator_catalogue.h"
#include "logging/silent_error.h"
#include "strategy/compiler/language_parser.h"

namespace velmar {

using enum TLanguageToken;
using enum InstructionType;
using TType = TLanguageDataType;

namespace {

bool IsNumeric(TType type) { return type == TType::dtInteger || type == TType::dtFloat; }
bool IsNumericOrString(TType type) { return IsNumeric(type) || type == TType::dtString; }

// Negation that wraps at the smallest Int64 instead of overflowing.
std::int64_t Negated(std::int64_t value) { return static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(value)); }

// The functions that a member of an asset may call, with the asset as their implicit argument.
constexpr std::string_view c_arAssetMemberFunctions[] = {"GETFEED",           "GETASSET", "ASKPRICE",   "ASKSIZE",
                                                         "BIDPRICE",          "BIDSIZE",  "BOOKSPREAD", "LOTE",
                                                         "MINPRICEINCREMENT", "STRIKE"};

}  // namespace

// The converted value goes into a new temporary and Value itself is left unchanged, so the caller
// must go on with the returned record.
PNameRecord TLanguageParser::Convert(PNameRecord Value, InstructionType Instruction, TType Into) {
  const PNameRecord temp = m_SymbolTable->GetTempPlace(Into, SerieType::NoSerie);
  Emit(Instruction, temp, Value, nullptr, {}, m_Lexer->LastTokenLinePos());
  return temp;
}

// Turns jump code into a stored Boolean: jumps to T land on the copy of True, jumps to F on the
// copy of False, and both paths meet at E. An empty label means that no jump uses it yet, and it
// gets a name here so the layout stays the same. Both labels are placed by this call, so a caller
// that goes on using the strings has to clear them.
PNameRecord TLanguageParser::BooleanToValue(std::string& F, std::string& T) {
  if (T.empty()) T = NewLabel();
  if (F.empty()) F = NewLabel();
  const std::string E = NewLabel();
  const PNameRecord value = m_SymbolTable->GetTempPlace(TType::dtBoolean, SerieType::NoSerie);
  Emit(CopOp, value, TrueConstant(), nullptr);
  // AddLabel follows the Emit it belongs to. T has to mark the copy of True, or a jump to T would
  // leave value unset.
  m_Coder->AddLabel(T);
  Emit(Jmp, nullptr, nullptr, nullptr, E);
  Emit(CopOp, value, FalseConstant(), nullptr);
  m_Coder->AddLabel(F);
  EmitNopLabel(E);
  return value;
}

// The instruction depends on where the series lives, and the data series test comes first. An
// input that took a data series as its value is marked VariableSerie, so it is read as an input
// series.
PNameRecord TLanguageParser::ReadSerieValue(PNameRecord Name, PNameRecord Offset, int nLine) {
  InstructionType read = CopFrVrSr;
  if (Name->Serie == SerieType::DataSerie)
    read = CopFrDtSr;
  else if (Name->Id_Type == IDType::Input_Type)
    read = CopFrIpSr;
  const PNameRecord temp = m_SymbolTable->GetTempPlace(Name->Id_DataType, SerieType::NoSerie);
  Emit(read, temp, Name, Offset, {}, nLine);
  return temp;
}

// Gives the caller an operand of exactly the expected type or fails. Integers and floats convert
// into each other and into strings; a string is not turned into a number, and a Boolean converts
// to nothing else.
bool TLanguageParser::ParseTypedExpression(TType Expected, TType& Type, PNameRecord& Operand) {
  std::string F;
  std::string T;
  if (!ParseRelation(Type, Operand, F, T)) return false;
  if (Type != Expected) {
    if (Type == TType::dtFloat && Expected == TType::dtInteger)
      Operand = Convert(Operand, FtoI, Expected);
    else if (Type == TType::dtInteger && Expected == TType::dtFloat)
      Operand = Convert(Operand, ItoF, Expected);
    else if (Type == TType::dtFloat && Expected == TType::dtString)
      Operand = Convert(Operand, FtoStr, Expected);
    else if (Type == TType::dtInteger && Expected == TType::dtString)
      Operand = Convert(Operand, ItoStr, Expected);
    else {
      AddError(Text().DifferentType);
      return false;
    }
    Type = Expected;
  }
  // ParseRelation delivers a Boolean as jumps to F and T without an operand, so it must be stored
  // before a caller can use it as a value.
  if (Type == TType::dtBoolean) Operand = BooleanToValue(F, T);
  return true;
}

// Handles at most one relational operator, so in "a < b < c" the second one is left in the
// look-ahead. Without an operator the operand, or the jumps to F and T, pass through unchanged.
// After a comparison the result is dtBoolean with a null Operand, and the value exists purely as
// jumps.
bool TLanguageParser::ParseRelation(TType& Type, PNameRecord& Operand, std::string& F, std::string& T) {
  const int line = m_Lexer->LinePos();
  const int start = m_Lexer->StartPos();
  if (!ParseSimpleExpression(Type, Operand, F, T)) return false;
  if (!Is(tkRelational)) {
    if (!m_LookAhead) {
      AddError(Text().IncompleteBlock);
      return false;
    }
    return true;
  }
  const std::string op = m_LookAhead->strName;
  Next();
  PNameRecord left = Operand;
  TType leftType = Type;
  // The left side is stored before the right side is parsed, because the right side uses the same
  // F and T for its own jumps. Clearing them keeps new jumps from reaching labels that are already
  // placed.
  if (leftType == TType::dtBoolean) {
    left = BooleanToValue(F, T);
    F.clear();
    T.clear();
  }
  TType rightType{};
  PNameRecord right = nullptr;
  if (!ParseSimpleExpression(rightType, right, F, T)) {
    Type = TType::dtError;
    return false;
  }
  // Numbers and strings may be mixed, a Boolean compares with another Boolean, and the remaining
  // types, such as assets, are refused.
  const bool comparable = (IsNumericOrString(leftType) && IsNumericOrString(rightType)) ||
                          (leftType == TType::dtBoolean && rightType == TType::dtBoolean);
  if (!comparable) {
    AddParseEvent(Text().ComparisonBetween, line, false, m_Lexer->LastEndPos(), start);
    Type = TType::dtError;
    return false;
  }
  // The test has to follow the right side. In "x > x[1]" the left x was taken as a plain variable,
  // and parsing x[1] then turned the same record into a series, so its current value must be read
  // here.
  if (left->Serie == SerieType::VariableSerie) left = ReadSerieValue(left, IntegerConstant(0), m_Lexer->LinePos());
  if (rightType == TType::dtBoolean) {
    right = BooleanToValue(F, T);
    F.clear();
    T.clear();
  }
  if (T.empty()) T = NewLabel();
  if (F.empty()) F = NewLabel();
  TType common = leftType;
  // A string on either side makes it a string comparison, and otherwise a float makes it a float
  // one. "1 = 1.5" converts the 1 with ItoF and uses JmpE.
  if (leftType == TType::dtString || rightType == TType::dtString) {
    if (leftType != TType::dtString)
      left = Convert(left, leftType == TType::dtFloat ? FtoStr : ItoStr, TType::dtString);
    if (rightType != TType::dtString) {
      right = Convert(right, rightType == TType::dtFloat ? FtoStr : ItoStr, TType::dtString);
    }
    common = TType::dtString;
  } else if (leftType != rightType && IsNumeric(leftType) && IsNumeric(rightType)) {
    if (leftType == TType::dtInteger)
      left = Convert(left, ItoF, TType::dtFloat);
    else
      right = Convert(right, ItoF, TType::dtFloat);
    common = TType::dtFloat;
  }
  struct TJumps {
    const char* strOperator;
    InstructionType Float, Integer, String;
  };
  // Booleans use the Integer column, because their common type is neither float nor string. Nop
  // marks the orderings that strings do not have.
  static constexpr TJumps c_arJumps[] = {{"=", JmpE, JmpE, JmpStrE}, {"<>", JmpD, JmpD, JmpStrD},
                                         {">", JmpFG, JmpIG, Nop},   {">=", JmpFGe, JmpIGe, Nop},
                                         {"<", JmpFL, JmpIL, Nop},   {"<=", JmpFLE, JmpILE, Nop}};
  const auto* jumps = std::find_if(std::begin(c_arJumps), std::end(c_arJumps),
                                   [&](const TJumps& row) { return op == row.strOperator; });
  InstructionType jump = Nop;
  if (jumps != std::end(c_arJumps)) {
    jump = common == TType::dtFloat ? jumps->Float : common == TType::dtString ? jumps->String : jumps->Integer;
  }
  if (jump == Nop)
    Emit(Nop, nullptr, nullptr, nullptr);  // strings have no order: never true
  else
    Emit(jump, nullptr, left, right, T);
  // Reached when the comparison did not jump to T, so a false result leaves through F.
  Emit(Jmp, nullptr, nullptr, nullptr, F);
  Type = TType::dtBoolean;
  Operand = nullptr;
  // The jump above was the last reader of these temporaries. Variables and constants are not
  // Temp_Type and must not be released.
  for (const PNameRecord side : {left, right}) {
    if (side && side->Id_Type == IDType::Temp_Type && side->Serie == SerieType::NoSerie) ReleaseTemp(side);
  }
  return true;
}

// A leading sign covers the whole first term and nothing after it: "-a * b + c" is computed as (0
// - a * b) + c. For a Boolean, a true term jumps straight to T, while a false one goes to the
// local label L, behind which the OR operands follow.
bool TLanguageParser::ParseSimpleExpression(TType& Type, PNameRecord& Operand, std::string& F, std::string& T) {
  bool sign = false;
  bool minus = false;
  if (Is(tkAdditive)) {
    sign = true;
    minus = IsText("-");
    Next();
    if (!m_LookAhead) {
      AddError(Text().IncompleteCode);
      Type = TType::dtError;
      return false;
    }
  }
  std::string L;
  if (!ParseTerm(Type, Operand, L, T)) return false;
  if (sign) {
    if (!IsNumeric(Type)) {
      AddError(Text().TypeNumericAfter);
      Type = TType::dtError;
      return false;
    }
    // There is no negate instruction in use here; minus subtracts the operand from a zero of the
    // same type. A plus emits nothing.
    if (minus) {
      const bool isFloat = Type == TType::dtFloat;
      const PNameRecord temp = m_SymbolTable->GetTempPlace(Type, SerieType::NoSerie);
      Emit(isFloat ? SubF : SubI, temp, isFloat ? m_SymbolTable->GetFloatConstant(0.0) : IntegerConstant(0), Operand,
           {}, m_Lexer->LastTokenLinePos());
      Operand = temp;
    }
  }
  if (Type == TType::dtBoolean) {
    // A false first term lands here and tries the next OR operand. If none of them jumps to T,
    // control reaches the jump to F below.
    if (!L.empty()) EmitNopLabel(L);
    if (Is(tkOr)) ParseOrOperators(Type, Operand, F, T);
    if (!L.empty()) {
      if (F.empty()) F = NewLabel();
      Emit(Jmp, nullptr, nullptr, nullptr, F);
    }
    return true;
  }
  if (Is(tkAdditive)) {
    if (!IsNumericOrString(Type)) {
      AddError(Text().AdditionSubtractionOperations);
      Type = TType::dtError;
      return false;
    }
    ParseAdditiveOperators(Type, Operand);
    if (!m_LookAhead) {
      AddError(Text().IncompleteCode);
      Type = TType::dtError;
      return false;
    }
  }
  return true;
}

// Works from left to right, with Operand and Type holding the result so far: "10 - 3 - 2" puts 7
// into one temporary and 5 into the next. There is no return value, so a failure is reported and
// left in Type as dtError.
void TLanguageParser::ParseAdditiveOperators(TType& Type, PNameRecord& Operand) {
  while (Is(tkAdditive)) {
    if (!IsNumericOrString(Type)) {
      AddError(Text().AdditionSubtraction);
      Type = TType::dtError;
      return;
    }
    const bool minus = IsText("-");
    Next();
    TType rightType{};
    PNameRecord right = nullptr;
    std::string F;
    std::string T;
    if (!ParseTerm(rightType, right, F, T)) {
      Type = TType::dtError;
      return;
    }
    if (!IsNumericOrString(rightType)) {
      AddError(Text().TypeNumericAfter);
      Type = TType::dtError;
      return;
    }
    // Parsing the right term may just have turned the left variable into a series, as in "x +
    // x[1]". Using the record directly would then bypass the series read.
    if (Operand->Serie == SerieType::VariableSerie) {
      Operand = ReadSerieValue(Operand, IntegerConstant(0), m_Lexer->LastTokenLinePos());
    }
    InstructionType instruction{};
    TType result{};
    // One string operand makes the plus a concatenation, decided separately for each operator. 1 +
    // 2 + "a" first adds the integers and then joins "3" and "a".
    if (Type == TType::dtString || rightType == TType::dtString) {
      if (minus) {
        AddError("Operador - incompatível com String");
        Type = TType::dtError;
        return;
      }
      if (Type != TType::dtString)
        Operand = Convert(Operand, Type == TType::dtFloat ? FtoStr : ItoStr, TType::dtString);
      if (rightType != TType::dtString) {
        right = Convert(right, rightType == TType::dtFloat ? FtoStr : ItoStr, TType::dtString);
      }
      instruction = AddStr;
      result = TType::dtString;
    } else if (Type == TType::dtFloat || rightType == TType::dtFloat) {
      // At most one of these conversions runs, since the branch requires a float on at least one
      // side.
      if (Type == TType::dtInteger) Operand = Convert(Operand, ItoF, TType::dtFloat);
      if (rightType == TType::dtInteger) right = Convert(right, ItoF, TType::dtFloat);
      instruction = minus ? SubF : AddF;
      result = TType::dtFloat;
    } else {
      instruction = minus ? SubI : AddI;
      result = TType::dtInteger;
    }
    const PNameRecord temp = m_SymbolTable->GetTempPlace(result, SerieType::NoSerie);
    Emit(instruction, temp, Operand, right, {}, m_Lexer->LastTokenLinePos());
    Operand = temp;
    Type = result;
  }
  if (!m_LookAhead) AddError(Text().IncompleteCode);
}

// A true operand jumps to T, which skips the operands after it. A false one lands on its own label
// right behind its code and so falls into the next operand. F is not used here; the caller emits
// the jump to F after the last operand.
void TLanguageParser::ParseOrOperators(TType& Type, PNameRecord& Operand, std::string& F, std::string& T) {
  (void)F;
  while (Is(tkOr)) {
    if (Type != TType::dtBoolean) {
      AddError(Text().LogicalOperationsMust);
      Type = TType::dtError;
      return;
    }
    Next();
    std::string L = NewLabel();
    TType termType{};
    PNameRecord term = nullptr;
    const bool ok = ParseTerm(termType, term, L, T);
    // The label is placed before the failure is checked, so jumps already emitted to it have a
    // target.
    EmitNopLabel(L);
    if (!ok) {
      Type = TType::dtError;
      return;
    }
    if (termType != TType::dtBoolean) {
      AddError(Text().LogicalOperationsMust);
      Type = TType::dtError;
      return;
    }
  }
  Operand = nullptr;
  if (!m_LookAhead) AddError(Text().IncompleteCode);
}

// A non-Boolean result comes back in Operand with no jumps. For a Boolean, a true term jumps to T,
// and a false one either jumps to F or falls out at the end. The Boolean callers place their false
// label directly behind the term, so both false ways meet there.
bool TLanguageParser::ParseTerm(TType& Type, PNameRecord& Operand, std::string& F, std::string& T) {
  std::string L2;
  if (!Factor_State(Type, Operand, F, L2)) return false;
  if (Type != TType::dtBoolean) {
    if (Is(tkMultiplicative)) {
      if (!IsNumeric(Type)) {
        AddError(Text().MultiplicationDivision);
        Type = TType::dtError;
        return false;
      }
      ParseMultiplicativeOperators(Type, Operand);
      if (!m_LookAhead) {
        AddError(Text().IncompleteCode);
        Type = TType::dtError;
        return false;
      }
    }
    return true;
  }
  // L2 is where a true first factor lands, so the code from here on starts with the factor known
  // to be true.
  if (!L2.empty()) EmitNopLabel(L2);
  std::vector<PNameRecord> temps;
  if (Is(tkAnd)) {
    // The first factor's value is kept, so that every factor of the chain is evaluated.
    const PNameRecord first = m_SymbolTable->GetTempPlace(TType::dtBoolean, SerieType::NoSerie);
    const std::string E = NewLabel();
    if (F.empty()) F = NewLabel();
    Emit(CopOp, first, TrueConstant(), nullptr);
    Emit(Jmp, nullptr, nullptr, nullptr, E);
    EmitNopLabel(F);
    Emit(CopOp, first, FalseConstant(), nullptr);
    EmitNopLabel(E);
    // The old F has just been placed and would send later jumps back to the first factor, so the
    // chain continues with a new label.
    F = NewLabel();
    temps.push_back(first);
    ParseAndOperators(Type, Operand, temps, F, T);
    if (!m_LookAhead) {
      AddError(Text().IncompleteCode);
      Type = TType::dtError;
      return false;
    }
  }
  if (!L2.empty()) {
    if (T.empty()) T = NewLabel();
    const std::string X = NewLabel();
    // The stored factors are tested one by one and the first false one leaves through X. With "a
    // and b", a true and b false, the first test passes, the second jumps to X and the jump to T
    // is not reached. Without an AND the list is empty and only the jump to T remains.
    for (const PNameRecord temp : temps) {
      Emit(JmpE, nullptr, temp, FalseConstant(), X);
      ReleaseTemp(temp);
    }
    Emit(Jmp, nullptr, nullptr, nullptr, T);
    EmitNopLabel(X);
  }
  Operand = nullptr;
  return true;
}

// Runs from left to right like ParseAdditiveOperators and also reports failure through Type. Since
// division gives a float, "6 / 2 * 3" converts the 3 with ItoF and multiplies with MulF.
void TLanguageParser::ParseMultiplicativeOperators(TType& Type, PNameRecord& Operand) {
  while (Is(tkMultiplicative)) {
    if (!IsNumeric(Type)) {
      AddError(Text().MultiplicationAndDivision);
      Type = TType::dtError;
      return;
    }
    const bool divide = IsText("/");
    Next();
    TType rightType{};
    PNameRecord right = nullptr;
    std::string F;
    std::string T;
    if (!Factor_State(rightType, right, F, T)) {
      Type = TType::dtError;
      return;
    }
    if (!IsNumeric(rightType)) {
      AddError(Text().MultiplicationAndDivision);
      Type = TType::dtError;
      return;
    }
    InstructionType instruction{};
    TType result = TType::dtFloat;
    if (Type == TType::dtFloat || rightType == TType::dtFloat) {
      if (Type == TType::dtInteger) Operand = Convert(Operand, ItoF, TType::dtFloat);
      if (rightType == TType::dtInteger) right = Convert(right, ItoF, TType::dtFloat);
      instruction = divide ? DivF : MulF;
    } else {
      // The machine's integer division yields a FLOAT.
      instruction = divide ? DivI : MulI;
      if (!divide) result = TType::dtInteger;
    }
    const PNameRecord temp = m_SymbolTable->GetTempPlace(result, SerieType::NoSerie);
    Emit(instruction, temp, Operand, right, {}, m_Lexer->LastTokenLinePos());
    Operand = temp;
    Type = result;
  }
  if (!m_LookAhead) AddError(Text().IncompleteCode);
}

// Each factor gets a temporary of its own, appended to lstTemps, and ParseTerm tests them together
// after the chain. The code for one factor has the same shape as for the first: a true result
// lands on L and stores True, a false one lands on F and stores False.
void TLanguageParser::ParseAndOperators(TType& Type, PNameRecord& Operand, std::vector<PNameRecord>& lstTemps,
                                        std::string& F, std::string& T) {
  (void)T;
  while (Is(tkAnd)) {
    Next();
    std::string L = NewLabel();
    TType factorType{};
    PNameRecord factor = nullptr;
    const bool ok = Factor_State(factorType, factor, F, L);
    EmitNopLabel(L);
    const PNameRecord value = m_SymbolTable->GetTempPlace(TType::dtBoolean, SerieType::NoSerie);
    const std::string E = NewLabel();
    if (F.empty()) F = NewLabel();
    Emit(CopOp, value, TrueConstant(), nullptr);
    Emit(Jmp, nullptr, nullptr, nullptr, E);
    EmitNopLabel(F);
    Emit(CopOp, value, FalseConstant(), nullptr);
    EmitNopLabel(E);
    // F was placed for this factor, so the next one needs a label of its own.
    F = NewLabel();
    lstTemps.push_back(value);
    // The failure is examined only after the labels are placed and the temporary is recorded.
    if (!ok) {
      Type = TType::dtError;
      return;
    }
    if (factorType != TType::dtBoolean) {
      AddError(Text().LogicalOperationsMust);
      Type = TType::dtError;
      return;
    }
  }
  Operand = nullptr;
  if (!m_LookAhead) AddError(Text().IncompleteCode);
}

bool TLanguageParser::Factor_State(TType& Type, PNameRecord& Operand, std::string& F, std::string& T) {
  // The guard stands outside the try block, so an exception from its constructor passes by this
  // handler. It covers both parentheses and NOT, which come back through this method.
  TNesting nesting(*this);
  try {
    // A standard exception while parsing a factor is logged and becomes a failed parse instead of
    // leaving the parser.
    return FactorBody(Type, Operand, F, T);
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, std::string("TLanguageParser.Factor_State Error=") + error.what());
    return false;
  }
}

// The look-ahead's record decides the rule, with its kind tested before most token tests. Whatever
// the source, a Boolean factor is handed on as jumps to T and F, so ParseTerm can treat variables,
// calls, comparisons and constants alike.
bool TLanguageParser::FactorBody(TType& Type, PNameRecord& Operand, std::string& F, std::string& T) {
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    Type = TType::dtError;
    return false;
  }
  const PNameRecord token = m_LookAhead;
  bool ok = false;
  if (token->Id_Type == IDType::Variable_Type || token->Id_Type == IDType::Input_Type) {
    PNameRecord element = nullptr;
    ok = ParseVariableAccess(false, Type, element, Operand);
  } else if (token->Id_Type == IDType::Function_Type) {
    // A null operand marks a call without an asset. ParseAssetMember reaches the same method with
    // the asset in Operand.
    Operand = nullptr;
    ok = ParseFunctionCall(Type, Operand);
  } else if (token->Token == tkAsset) {
    m_ConstantStack.push_back(token);
    ok = ParseAssetLiteral(Type, Operand, true);
    m_ConstantStack.pop_back();
    if (ok && IsText(".")) return ParseAssetMember(Operand, Type, Operand);
    return ok;
  } else if (token->Id_Type == IDType::Constant_Type && token->Token != tkAsset) {
    m_ConstantStack.push_back(token);
    ok = ParseConstant(Type, Operand, true);
    m_ConstantStack.pop_back();
  } else if (Is(tkOpenParen)) {
    Next();
    // A parenthesised Boolean is already in jump form and has a null Operand, so this branch
    // returns directly and does not reach the conversion at the end.
    if (!ParseRelation(Type, Operand, F, T)) return false;
    if (!Is(tkCloseParen)) {
      AddError(Text().Missed);
      return false;
    }
    Next();
    return true;
  } else if (Is(tkNot)) {
    Next();
    // The two labels are swapped, so NOT costs no instruction of its own: what the inner factor
    // takes as its true exit is the caller's false label.
    if (!Factor_State(Type, Operand, T, F)) return false;
    if (Type != TType::dtBoolean) {
      AddError(Text().AfterNot);
      Type = TType::dtError;
      return false;
    }
    return true;
  } else if (token->Id_Type == IDType::Indicator_Type) {
    // An indicator named without an asset works on the generic one; ParseAssetMember passes the
    // record of a specific asset instead.
    ok = ParseIndicatorCall(Type, Operand, m_Coder->CreateGenericAsset());
  } else if (token->Token == tkIdentifier) {
    AddError(Text().InvalidName + token->strPrettyName);
    Type = TType::dtError;
    return false;
  } else {
    AddError(Text().InvalidIdentifierType);
    Type = TType::dtError;
    return false;
  }
  if (ok && Type == TType::dtBoolean) {
    if (T.empty()) T = NewLabel();
    if (F.empty()) F = NewLabel();
    // Comparing with True and then jumping to F turns the stored value into the same pair of exits
    // that a comparison produces.
    Emit(JmpE, nullptr, Operand, TrueConstant(), T, m_Lexer->LastTokenLinePos());
    Emit(Jmp, nullptr, nullptr, nullptr, F, m_Lexer->LastTokenLinePos());
  }
  return ok;
}

// Starts with the look-ahead on the opening bracket and on success leaves it on the closing one,
// which the caller steps over. Index receives an operand of integer type, already shifted for
// arrays that do not start at 0.
bool TLanguageParser::ParseIndexOrOffset(PNameRecord Name, PNameRecord& Index) {
  // Taken before Next, so the messages below can mark the text between the brackets from its
  // beginning.
  const int afterBracket = m_Lexer->EndPos();
  Next();
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    return false;
  }
  // Looks at the first token only: "x[-1]" draws a warning and parsing goes on, while "x[a - 1]"
  // draws none.
  const bool negative = IsText("-");
  TType type{};
  std::string F;
  std::string T;
  if (!ParseRelation(type, Index, F, T)) return false;
  // A float index is refused, not converted. That includes "x[n / 2]", because dividing two
  // integers gives a float here.
  if (type != TType::dtInteger) {
    AddParseEvent(Text().IndexArray, m_Lexer->LinePos(), false, m_Lexer->EndPos() - 1, afterBracket);
    return false;
  }
  if (negative) {
    AddParseEvent(Text().WarningNegativeDes, m_Lexer->LinePos(), true, m_Lexer->EndPos() - 1, afterBracket);
  }
  if (!Is(tkCloseBracket)) {
    AddError(Text().IsMissing);
    return false;
  }
  // For an array [1..10] the index 3 becomes 2, and for [-5..5] the index -5 becomes 0. A low
  // bound of 0 needs no subtraction, and a series has no array size and keeps its offset as
  // written.
  if (Name && Name->nArraySize > 0 && Name->nArrayInitial != 0) {
    const PNameRecord rebased = m_SymbolTable->GetTempPlace(TType::dtInteger, SerieType::NoSerie);
    Emit(SubI, rebased, Index, IntegerConstant(Name->nArrayInitial), {}, m_Lexer->LastTokenLinePos());
    Index = rebased;
  }
  return true;
}

// For reading, the needed load is emitted and Operand holds the value. For writing, an indexed or
// series target is not loaded: Operand is the variable's record and Element its index or offset,
// for the caller to store into. A plain variable leaves Element null.
bool TLanguageParser::ParseVariableAccess(bool bWriting, TType& Type, PNameRecord& Element, PNameRecord& Operand) {
  Element = nullptr;
  Operand = nullptr;
  if (!m_LookAhead || (m_LookAhead->Id_Type != IDType::Variable_Type && m_LookAhead->Id_Type != IDType::Input_Type)) {
    AddError(m_LookAhead ? m_LookAhead->strPrettyName + Text().IsNotVariable : Text().IncompleteCode);
    Type = TType::dtError;
    return false;
  }
  const PNameRecord name = m_LookAhead;
  Type = name->Id_DataType;
  Next();
  if (Is(tkOpenBracket)) {
    const bool plain = name->nArraySize == 0 && name->Serie == SerieType::NoSerie;
    if (plain && (name->Id_Type == IDType::Variable_Type || name->Id_Type == IDType::Temp_Type)) {
      // Read with an offset: the variable is a series, from the second pass on declared as one.
      name->Serie = SerieType::VariableSerie;
      // The copy is made after Serie is set, because ParseType takes the series kind from it when
      // the next pass declares the variable.
      m_lstNewSeries.push_back(*name);
      m_bNeedReparse = true;
      m_Coder->SetSerie(name);
    }
    // An input that is neither an array nor a series ends up here, since only variables are turned
    // into series above.
    if (name->nArraySize == 0 && name->Serie == SerieType::NoSerie) {
      AddError(Text().AreOnlyAllowed);
      return false;
    }
    PNameRecord index = nullptr;
    if (!ParseIndexOrOffset(name, index)) return false;
    if (bWriting) {
      // No load is emitted for a write; the index goes back to the caller.
      Element = index;
      Operand = name;
    } else if (name->nArraySize > 0) {
      Operand = m_SymbolTable->GetTempPlace(Type, SerieType::NoSerie);
      Emit(CopFromAr, Operand, name, index);
    } else {
      Operand = ReadSerieValue(name, index, m_Lexer->LinePos());
    }
    Next();
    return true;
  }
  // A series without brackets means its current value, so offset 0 is used for reading and writing
  // alike.
  if (name->Serie != SerieType::NoSerie && m_LookAhead) {
    if (bWriting) {
      Element = IntegerConstant(0);
      Operand = name;
    } else {
      Operand = ReadSerieValue(name, IntegerConstant(0), m_Lexer->LastTokenLinePos());
    }
    return true;
  }
  if (Type == TType::dtAsset && IsText(".")) return ParseAssetMember(name, Type, Operand);
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    return false;
  }
  // No code is emitted for a plain name, and the record itself is the operand. That is why
  // ParseRelation and ParseAdditiveOperators look at its Serie again after parsing their right
  // side.
  Operand = name;
  return true;
}

bool TLanguageParser::ParseAssetMember(PNameRecord Asset, TType& Type, PNameRecord& Operand) {
  Next();
  // The asset itself is the result unless one of the members below replaces it.
  Operand = Asset;
  if (!m_LookAhead) return true;
  const PNameRecord member = m_LookAhead;
  if (member->Serie == SerieType::DataSerie) {
    // The access is enclosed in two SetAsset instructions: the first selects the asset for the
    // read between them, and the second, without an operand, ends the selection so that later
    // reads are not affected.
    Emit(SetAsset, nullptr, Asset, nullptr);
    PNameRecord element = nullptr;
    if (!ParseVariableAccess(false, Type, element, Operand)) return false;
    Emit(SetAsset, nullptr, nullptr, nullptr);
    return true;
  }
  if (member->Id_Type == IDType::Indicator_Type) {
    m_bHasCustomAssetOrIndicator = true;
    if (const PAssetCallRec record = m_Coder->FindAsset(Asset)) {
      // For an indicator's record nOffset holds the indicator type, and only some types can work
      // on a specific asset.
      if (!IsCustomAssetIndicatorType(static_cast<IndicatorType>(member->nOffset))) {
        AddError(Text().IndicatorNotSupport);
        Type = TType::dtError;
        return false;
      }
      Emit(SetAsset, nullptr, Asset, nullptr);
      if (!ParseIndicatorCall(Type, Operand, record)) return false;
      Emit(SetAsset, nullptr, nullptr, nullptr);
      return true;
    }
  }
  if (member->Id_Type == IDType::Function_Type &&
      std::find(std::begin(c_arAssetMemberFunctions), std::end(c_arAssetMemberFunctions), member->strName) !=
          std::end(c_arAssetMemberFunctions)) {
    // Operand still holds the asset at this point and goes into the call with it.
    return ParseFunctionCall(Type, Operand);
  }
  return true;
}

// The negated value is stored under the name with a minus in front, so a second use of -14 finds
// the record made by the first. The original constant must stay unchanged, since other places in
// the source refer to it.
PNameRecord TLanguageParser::NegatedConstant(PNameRecord Constant) {
  const std::string name = "-" + Constant->strName;
  if (const PNameRecord found = m_SymbolTable->FindName(name, false)) return found;
  const PNameRecord negated = m_SymbolTable->AllocName();
  *negated = *Constant;
  negated->strName = name;
  negated->strPrettyName = name;
  negated->nValue = Negated(Constant->nValue);
  negated->dValue = -Constant->dValue;
  // The copy brought along the original's link to its overloads, which do not belong to the
  // negated name.
  negated->pOverloadRecord = nullptr;
  m_SymbolTable->AddName(negated, SymbolTableType::sstLocal);
  return negated;
}

// Accepts a single constant with an optional sign, either a literal or a declared name, and on
// success leaves the look-ahead behind it. Constant declarations, array bounds and factors all use
// this rule.
bool TLanguageParser::ParseConstant(TType& Type, PNameRecord& Operand, bool bAnonymousAsset) {
  if (Is(tkAsset)) {
    if (!ParseAssetLiteral(Type, Operand, bAnonymousAsset)) return false;
    if (IsText(".")) return ParseAssetMember(Operand, Type, Operand);
    return true;
  }
  bool minus = false;
  // A plus is skipped and has no effect.
  if (Is(tkAdditive)) {
    minus = IsText("-");
    Next();
  }
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    Type = TType::dtError;
    return false;
  }
  const PNameRecord token = m_LookAhead;
  const bool unconvertible =
      token->Token == tkNumber && ((token->Id_DataType == TType::dtInteger && token->nValue == c_nNoValue) ||
                                   (token->Id_DataType == TType::dtFloat && token->dValue == -1.0E16));
  // Tested before the constant check, so a number that could not be converted gets its own message
  // and its sentinel is not taken for a value.
  if (unconvertible) {
    AddError(token->strPrettyName + Text().InvalidNumber);
    Type = TType::dtError;
    return false;
  }
  if (token->Id_Type != IDType::Constant_Type || token->Token == tkAsset) {
    AddError(token->strPrettyName + Text().IsNotConstant);
    Type = TType::dtError;
    return false;
  }
  Operand = minus ? NegatedConstant(token) : token;
  Type = Operand->Id_DataType;
  Next();
  if (IsText(".")) {
    if (Type == TType::dtAsset) return ParseAssetMember(Operand, Type, Operand);
    Next();
  }
  return true;
}

}  // namespace velmar
