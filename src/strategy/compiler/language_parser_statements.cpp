// The statement rules: blocks with their recovery, assignments, IF, REPEAT, WHILE and FOR, and their jump code.
#include <fmt/format.h>

#include "strategy/compiler/language_parser.h"

namespace velmar {

using enum TLanguageToken;
using enum InstructionType;

namespace {

// Formats a message that holds one "%s".
std::string FormatText(const std::string& strFormat, const std::string& strArgument) {
  // Only the first "%s" is replaced; a message without one comes back unchanged.
  std::string result = strFormat;
  if (const auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, strArgument);
  return result;
}

}  // namespace

// Drops tokens until a semicolon or BEGIN is current, or the source ends. The token it stops on is
// not consumed, so ParseStatementList resumes with it.
void TLanguageParser::SkipToStatementStart() {
  while (m_LookAhead && !Is(tkSemicolon) && !Is(tkBegin)) {
    if (Is(tkEnd)) ++m_nEndCount;
    try {
      Next();
    } catch (const ELexerException&) {
      // skipped like the tokens around it
    }
  }
}

// Returns false without an error when the current token is not BEGIN. A failed statement does not
// end the block: parsing resumes at the next one, so a single pass can report several errors, and
// the block still returns false. On success the token after END is current.
bool TLanguageParser::ParseStatementList() {
  if (!Is(tkBegin)) return false;
  const int beginLine = m_Lexer->LinePos();
  ++m_nBeginCount;
  Next();
  bool failed = false;
  while (m_LookAhead && !Is(tkEnd)) {
    bool ok = false;
    // Catching per statement keeps a lexer error from ending the whole block.
    try {
      ok = ParseStatement();
    } catch (const ELexerException& error) {
      AddError(error.what());
    }
    if (ok) {
      // When recovery stopped on a semicolon, ParseStatement takes it as an empty statement and
      // this branch steps over it.
      if (Is(tkSemicolon)) {
        Next();
        continue;
      }
      AddError(m_LookAhead ? Text().AfterStatement : Text().IncompleteBlock);
    }
    SkipToStatementStart();
    failed = true;
  }
  if (Is(tkEnd)) ++m_nEndCount;
  if (m_nEndCount < m_nBeginCount && (m_nOpenBlockLine == -1 || m_nOpenBlockLine > beginLine)) {
    m_nOpenBlockLine = beginLine;
  } else if (m_nEndCount == m_nBeginCount && m_nOpenBlockLine >= beginLine) {
    m_nOpenBlockLine = -1;
  }
  if (failed) return false;
  if (!m_LookAhead) {
    AddError(Text().IncompleteBlock);
    return false;
  }
  Emit(Nop, nullptr, nullptr, nullptr);
  Next();
  return true;
}

bool TLanguageParser::ParseStatement() {
  TNesting nesting(*this);
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    return false;
  }
  const NameRecord& token = *m_LookAhead;
  if (token.Token == tkIdentifier) {
    switch (token.Id_Type) {
      case IDType::Function_Type: {
        // Only a void function can stand alone as a statement.
        if (token.Id_DataType != TLanguageDataType::dtVoid) {
          AddError(FormatText(Text().StatementStartingWithReturningFunctionCall, token.strPrettyName));
          return false;
        }
        TType type{};
        PNameRecord operand = nullptr;
        return ParseFunctionCall(type, operand);
      }
      case IDType::Variable_Type: return ParseAssignment();
      case IDType::ID_NoType: AddError(token.strPrettyName + Text().InvalidIdentifier); return false;
      case IDType::Input_Type: AddError(Text().NotPossible + token.strPrettyName); return false;
      case IDType::Indicator_Type:
        AddError(FormatText(Text().StatementStartingWithIndicator, token.strPrettyName));
        return false;
      // Identifiers of other types go on to the switch below, which has no case for tkIdentifier,
      // and end in its error.
      default: break;
    }
  }
  switch (token.Token) {
    case tkIf: return ParseIf();
    case tkFor: return ParseFor();
    case tkWhile: return ParseWhile();
    case tkRepeat: return ParseRepeat();
    case tkBegin: return ParseStatementList();
    // An empty statement succeeds and leaves its token for the caller to consume.
    case tkSemicolon:
    case tkEnd: return true;
    default: AddError(FormatText(Text().StatementStartingWithInvalidToken, token.strPrettyName)); return false;
  }
}

// The level must be restored on an exception too, because ParseStatementList catches lexer errors
// and keeps parsing with the same object.
bool TLanguageParser::ParseStatementDeeper() {
  ++m_nScopeLevel;
  bool ok = false;
  try {
    ok = ParseStatement();
  } catch (...) {
    --m_nScopeLevel;
    throw;
  }
  --m_nScopeLevel;
  return ok;
}

bool TLanguageParser::ParseAssignment() {
  if (m_LookAhead->Serie == SerieType::DataSerie) {
    AddError(Text().CannotCopy + m_LookAhead->strPrettyName);
    return false;
  }
  TType targetType{};
  PNameRecord element = nullptr;
  PNameRecord target = nullptr;
  if (!ParseVariableAccess(true, targetType, element, target)) return false;
  // Read before the right-hand side is parsed, since the target may have become a series by the
  // time the copy is chosen below.
  const bool wasSerie = target->Serie == SerieType::VariableSerie;
  if (!Is(tkAssign)) {
    AddError(m_LookAhead ? Text().AfterVariable : Text().IncompleteCode);
    return false;
  }
  const int line = m_Lexer->LinePos();
  Next();
  TType valueType{};
  PNameRecord value = nullptr;
  if (!ParseTypedExpression(targetType, valueType, value)) {
    // For a string target the error just added by the expression is replaced by a more specific
    // one.
    if (targetType == TLanguageDataType::dtString) {
      RemoveLastError();
      AddError(Text().IncompleteString);
    }
    return false;
  }
  // Without an index, an array or series is written at position 0.
  if (target->nArraySize > 0) {
    Emit(CopToAr, target, element ? element : IntegerConstant(0), value, {}, line);
  } else if (wasSerie) {
    Emit(CopToVrSr, target, element ? element : IntegerConstant(0), value, {}, line);
  } else if (target->Serie == SerieType::VariableSerie) {
    Emit(CopToVrSr, target, IntegerConstant(0), value, {}, line);
  } else {
    Emit(CopOp, target, value, nullptr, {}, line);
  }
  return true;
}

// The code is laid out as condition, T, THEN body, and then F. With an ELSE it is condition, T,
// THEN body, jump to E, F, ELSE body, E.
bool TLanguageParser::ParseIf() {
  Next();
  std::string T = NewLabel();
  std::string F = NewLabel();
  const int line = m_Lexer->LinePos();
  const int start = m_Lexer->StartPos();
  TType type{};
  PNameRecord operand = nullptr;
  if (!ParseRelation(type, operand, F, T)) return false;
  if (type != TLanguageDataType::dtBoolean) {
    // Marks the whole condition, from its first token to the last one read, instead of the current
    // token.
    AddParseEvent(Text().InIf, line, false, m_Lexer->LastEndPos(), start);
    return false;
  }
  if (!Is(tkThen)) {
    AddError(m_LookAhead ? Text().AfterIf : Text().IncompleteCode);
    return false;
  }
  Next();
  EmitNopLabel(T);
  if (!ParseStatementDeeper()) return false;
  if (!Is(tkElse)) {
    EmitNopLabel(F, m_Coder->GetLastCodeLine());
    return true;
  }
  const std::string E = NewLabel();
  // Without this jump the THEN body would run on into the ELSE body.
  Emit(Jmp, nullptr, nullptr, nullptr, E, m_Coder->GetLastCodeLine());
  EmitNopLabel(F, m_Coder->GetLastCodeLine());
  Next();
  const bool ok = ParseStatementDeeper();
  EmitNopLabel(E);
  return ok;
}

// The body needs no BEGIN: statements follow one another, separated by semicolons. There is no
// recovery here; the first failure returns to the enclosing block.
bool TLanguageParser::ParseRepeat() {
  const std::string S = NewLabel();
  const std::string X = NewLabel();
  EmitNopLabel(S);
  Next();
  for (;;) {
    if (!ParseStatementDeeper()) return false;
    if (!Is(tkSemicolon)) break;
    Next();
  }
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    return false;
  }
  // The Portuguese word for TO is also UNTIL: its overload chain holds the UNTIL record.
  for (PNameRecord overload = m_LookAhead; overload && !Is(tkUntil); overload = overload->pOverloadRecord) {
    if (overload->Token == tkUntil) m_LookAhead = overload;
  }
  if (!Is(tkUntil)) {
    AddError(Text().UntilAfterRepeat);
    return false;
  }
  Next();
  // A true condition leaves through X. F starts empty and is filled in by ParseRelation, for the
  // false case that loops again.
  std::string F;
  std::string T = X;
  TType type{};
  PNameRecord operand = nullptr;
  if (!ParseRelation(type, operand, F, T)) return false;
  if (type != TLanguageDataType::dtBoolean) {
    AddError(Text().ExpressionAfterUntil);
    return false;
  }
  Emit(Jmp, nullptr, nullptr, nullptr, S, m_Coder->GetLastCodeLine());
  // AddLabel comes after the instruction it marks, so F lands on the jump back to S.
  m_Coder->AddLabel(F);
  EmitNopLabel(X, m_Coder->GetLastCodeLine());
  return true;
}

// S stands before the condition, so it is evaluated again on each pass; a false result jumps to X,
// past the jump back.
bool TLanguageParser::ParseWhile() {
  const std::string S = NewLabel();
  const std::string X = NewLabel();
  EmitNopLabel(S);
  Next();
  std::string F = X;
  std::string T;
  TType type{};
  PNameRecord operand = nullptr;
  if (!ParseRelation(type, operand, F, T)) return false;
  if (type != TLanguageDataType::dtBoolean) {
    AddError(Text().ExpressionAfterWhile);
    return false;
  }
  if (!Is(tkDo)) {
    AddError(Text().AfterVariable);
    return false;
  }
  Next();
  EmitNopLabel(T);
  const bool ok = ParseStatementDeeper();
  if (!ok) return false;
  Emit(Jmp, nullptr, nullptr, nullptr, S, m_Coder->GetLastCodeLine());
  EmitNopLabel(X, m_Coder->GetLastCodeLine());
  return true;
}

// Both bounds are parsed before the loop label, so the code that computes them runs once. The
// counter must be an integer, and so must the bounds, as no conversion is made.
bool TLanguageParser::ParseFor() {
  Next();
  TType varType{};
  PNameRecord element = nullptr;
  PNameRecord counter = nullptr;
  if (!ParseVariableAccess(true, varType, element, counter)) return false;
  if (varType != TLanguageDataType::dtInteger) {
    AddError(Text().VariableWithinFor);
    return false;
  }
  if (!Is(tkAssign)) {
    AddError(Text().AfterVariable);
    return false;
  }
  Next();
  const auto value = [&](PNameRecord& operand) {
    TType type{};
    std::string F;
    std::string T;
    if (!ParseRelation(type, operand, F, T)) return false;
    if (type != varType) {
      AddError(Text().DistinctTypes);
      return false;
    }
    return true;
  };
  PNameRecord first = nullptr;
  if (!value(first)) return false;
  if (!Is(tkTo) && !Is(tkDownTo)) {
    AddError(Text().AfterFirstExpression);
    return false;
  }
  const bool up = Is(tkTo);
  Next();
  PNameRecord last = nullptr;
  if (!value(last)) return false;
  if (!Is(tkDo)) {
    AddError(Text().AfterSecondExpression);
    return false;
  }
  const std::string L = NewLabel();
  const std::string X = NewLabel();
  // The test comes before the body and the last value is included: 1 TO 3 runs for 1, 2 and 3 and
  // leaves when the counter is 4. With 3 TO 1 the body does not run at all.
  const InstructionType exit = up ? JmpIG : JmpIL;
  const InstructionType step = up ? AddI : SubI;
  // A counter kept in an array element, or in a series variable at offset 0, is read and written through it.
  const bool inElement = element != nullptr;
  const bool inSerie = counter->Serie == SerieType::VariableSerie;
  const InstructionType read = inSerie ? CopFrVrSr : CopFromAr;
  const InstructionType write = inSerie ? CopToVrSr : CopToAr;
  PNameRecord temp = nullptr;
  if (!inElement) {
    Emit(CopOp, counter, first, nullptr);
    Emit(exit, nullptr, counter, last, X);
    // L marks the exit test just emitted, so each jump back tests the counter again.
    m_Coder->AddLabel(L);
  } else {
    temp = m_SymbolTable->GetTempPlace(TLanguageDataType::dtInteger, SerieType::NoSerie);
    Emit(write, counter, element, first);
    Emit(read, temp, counter, element);
    m_Coder->AddLabel(L);
    Emit(exit, nullptr, temp, last, X);
  }
  Next();
  const bool ok = ParseStatementDeeper();
  if (!inElement) {
    Emit(step, counter, counter, IntegerConstant(1), {}, m_Coder->GetLastCodeLine());
  } else {
    const int line = m_Coder->GetLastCodeLine();
    // The element is read again because the body may have assigned to it; the step is made in temp
    // and then written back.
    Emit(read, temp, counter, element, {}, line);
    Emit(step, temp, temp, IntegerConstant(1), {}, line);
    Emit(write, counter, element, temp, {}, line);
  }
  // The jump and X are emitted even when the body failed, so the exit jump's label exists; the
  // caller still gets false.
  Emit(Jmp, nullptr, nullptr, nullptr, L, m_Coder->GetLastCodeLine());
  EmitNopLabel(X, m_Coder->GetLastCodeLine());
  return ok;
}

}  // namespace velmar
