// Calls of built-in and user functions: argument passing, defaults, var parameters, offsets and the output selector,
// and the compilation of a library function the first time a program calls it.
#include <algorithm>
#include <string_view>

#include "strategy/compiler/language_parser.h"

namespace velmar {

using enum TLanguageToken;
using enum InstructionType;
using TType = TLanguageDataType;

namespace {

// The position and execution functions, whose past values the automation does not keep.
constexpr std::string_view c_arPositionFunctions[] = {"HASPENDINGORDERS",
                                                      "BUYPRICE",
                                                      "SELLPRICE",
                                                      "PRICE",
                                                      "ISBOUGHT",
                                                      "ISSOLD",
                                                      "HASPOSITION",
                                                      "OPENRESULT",
                                                      "BUYPOSITION",
                                                      "SELLPOSITION",
                                                      "POSITIONQTY",
                                                      "ASKPRICE",
                                                      "ASKSIZE",
                                                      "BIDPRICE",
                                                      "BIDSIZE",
                                                      "BOOKSPREAD",
                                                      "BUYOFFERCOUNT",
                                                      "SELLOFFERCOUNT",
                                                      "STRIKE",
                                                      "TOTALBUYQTD",
                                                      "TOTALSELLQTD",
                                                      "NUMBEROFPENDINGORDERS",
                                                      "MYPRICE",
                                                      "POSITION",
                                                      "DAILYRESULT",
                                                      "BUYPOSITIONQTY",
                                                      "SELLPOSITIONQTY",
                                                      "LASTTRADERESULT",
                                                      "AVGTRADERESULT",
                                                      "AVGTRADERESULTDAILY",
                                                      "AUTOMATIONRESULT",
                                                      "MINPRICEINCREMENT",
                                                      "ISBMF",
                                                      "LOTE",
                                                      "LOTEFLOAT",
                                                      "GETASSET",
                                                      "GETFEED",
                                                      "MINORDERQTY",
                                                      "MINORDERINCREMENT"};

// An exact, case-sensitive comparison, so the name must come in the upper-case form of the table.
bool IsPositionFunction(std::string_view name) {
  return std::find(std::begin(c_arPositionFunctions), std::end(c_arPositionFunctions), name) !=
         std::end(c_arPositionFunctions);
}

// Fills the first %s only; a text without a placeholder comes back unchanged and the argument is
// dropped.
std::string FormatText(const std::string& strFormat, const std::string& strArgument) {
  std::string result = strFormat;
  if (const auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, strArgument);
  return result;
}

}  // namespace

// Parses the bracketed offset after a call and steps past its end. A position function still
// compiles with an offset; it only gets a warning and sets the flag that the owner can query.
bool TLanguageParser::ParseCallOffset(PNameRecord Name, PNameRecord& Offset) {
  const bool warnPosition = IsPositionFunction(Name->strName);
  if (warnPosition) {
    AddParseEvent(Text().WarningFunctionWithPosContext, m_Lexer->LinePos(), true, m_Lexer->EndPos(),
                  m_Lexer->StartPos());
    m_bHasFunctionWithPosContextWarning = true;
  }
  if (!ParseIndexOrOffset(nullptr, Offset)) return false;
  // Inside a nested scope the caller has just added a warning that ended at the opening bracket;
  // the latest warning is stretched here to cover the offset too.
  if (m_nScopeLevel > 0 && !m_lstWarnings.empty()) m_lstWarnings.back().nEndCol = m_Lexer->EndPos();
  Next();
  return true;
}

// Entered with the function name as look-ahead. A user function becomes CallBgn, a Push for the
// result, one push per argument, Call, the pops in reverse order and CallEnd; a built-in one
// becomes pushes, CallLib and pops. An offset or an output selector is handled after that.
bool TLanguageParser::ParseFunctionCall(TType& Type, PNameRecord& Operand) {
  const PNameRecord name = m_LookAhead;
  // Operand carries an asset in and the result out, so the incoming value must be saved before it
  // is cleared.
  PNameRecord implicitAsset = Operand;
  Operand = nullptr;
  Type = name->Id_DataType;
  std::shared_ptr<TLanguageFunctionDescription> description = name->FunctionDesc;
  if (description && description->CompiledVersion() > TLanguageCodeGenerator::c_nCompilerVersion) {
    AddError(FormatText(Text().NewerCompilerCode, description->Name()));
    return false;
  }
  // A function counts as built-in when it has no description, or when it has no compiled code and
  // is either a default symbol or without source. One that has source but no code yet is a user
  // function, which CheckRecursion can compile.
  const bool builtIn =
      !description ||
      (description->IntermediateCode().empty() && description->CodeCount() == 0 &&
       (m_SymbolTable->DefaultSymbols().Find(name->strName) == name || description->GetSourceCode() == nullptr));
  const bool hasResult = Type != TType::dtVoid;
  PNameRecord result = nullptr;
  int callBgn = -1;
  if (builtIn) {
    // CallLib is given a result operand even for a procedure, so a void one gets an integer place.
    result = m_SymbolTable->GetTempPlace(hasResult ? Type : TType::dtInteger, SerieType::NoSerie);
  } else {
    if (!CheckRecursion(name)) return false;
    // CheckRecursion may have put a newly compiled description on the record; the copy taken above
    // would still be the uncompiled one.
    description = name->FunctionDesc;
    // The second operand is the output selector, 1 unless a selector after the call replaces it.
    // The index is kept so that this instruction can be patched later.
    Emit(CallBgn, nullptr, IntegerConstant(description->CompiledVersion()), IntegerConstant(1));
    callBgn = m_Coder->GetIntermediateCodeCount() - 1;
    if (hasResult) {
      result = m_SymbolTable->GetTempPlace(Type, SerieType::NoSerie);
      // Reserves the result's place on the stack beneath the arguments; it is popped last, after
      // all of them.
      Emit(Push, nullptr, nullptr, nullptr);
    }
  }
  if (builtIn && hasResult) {
    if (name->strName == "NUMBEROFPENDINGORDERS") {
      AddWarning(Text().WarningHasFunctionConditionOnly);
      m_bHasFunctionConditionOnly = true;
    } else if (name->strName == "AVGTRADERESULTDAILY") {
      m_bHasDailyOperations = true;
    } else if (name->strName == "LASTTRADERESULT" || name->strName == "AVGTRADERESULT" ||
               name->strName == "AUTOMATIONRESULT") {
      m_bHasHistoryOperations = true;
    }
  }
  Next();
  const int count = description ? description->ParamCount() : 0;
  // Holds the destination for each parameter's pop; an entry left null makes the pop discard the
  // value.
  std::vector<PNameRecord> varArguments(count, nullptr);
  // The implicit asset is used once, for the first asset parameter; later ones get their own
  // argument or the default.
  bool implicitUsed = false;
  bool explicitArguments = false;
  int given = 0;
  if (Is(tkOpenParen)) {
    Next();
    // Empty parentheses are the same as none: the closing one is consumed here, explicitArguments
    // stays false and the defaults below fill in what is missing.
    if (Is(tkCloseParen)) {
      Next();
    } else if (count == 0) {
      AddError(m_LookAhead ? Text().Missed : Text().IncompleteCode);
      return false;
    } else {
      explicitArguments = true;
      for (int i = 0; i < count; ++i) {
        const ParamRec param = description->GetParam(i);
        // A series parameter accepts a float expression; a plain value is turned into a series
        // below.
        const TType expected = param.ParamType == TType::dtSerie ? TType::dtFloat : param.ParamType;
        TType type{};
        PNameRecord argument = nullptr;
        if (!ParseTypedExpression(expected, type, argument)) {
          if (expected == TType::dtString) {
            // The general type error gives way to one about the string, so that the user sees one
            // message for the mistake.
            RemoveLastError();
            AddError(Text().IncompleteString);
          }
          return false;
        }
        InstructionType push = Push;
        if (param.ParamType == TType::dtSerie) {
          // A plain value has no history to pass by series, so it is first copied into a temporary
          // series: for a number such as 2.5, the temporary is what gets pushed.
          if (argument->Serie == SerieType::NoSerie) {
            const PNameRecord serie = m_SymbolTable->GetTempPlace(TType::dtFloat, SerieType::VariableSerie);
            m_Coder->SetSerie(serie);
            Emit(CopToVrSr, serie, IntegerConstant(0), argument);
            argument = serie;
          }
          // The push instruction must match where the series lives: market data, an input or a
          // variable.
          if (argument->Serie == SerieType::DataSerie)
            push = PushDtSr;
          else if (argument->Id_Type == IDType::Input_Type)
            push = PushIpSr;
          else
            push = PushVrSr;
        }
        PNameRecord pushed = argument;
        if (param.ParamType == TType::dtAsset && implicitAsset && !implicitUsed) {
          pushed = implicitAsset;
          implicitUsed = true;
        }
        Emit(push, nullptr, pushed, nullptr);
        // Only a variable or a temporary can take the value back after the call; for a constant
        // passed to a var parameter the popped value is dropped.
        if (param.IsVarParam &&
            (argument->Id_Type == IDType::Variable_Type || argument->Id_Type == IDType::Temp_Type)) {
          varArguments[i] = argument;
        }
        ++given;
        if (Is(tkComma)) {
          Next();
          continue;
        }
        if (Is(tkCloseParen)) break;
        AddError(Text().AfterFunctionParametersMust);
        return false;
      }
    }
  } else if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    return false;
  }
  // The look-ahead may already be on a later line. When it is ELSE, the line of the last token is
  // used, so that the call's instructions stay on the line of the call.
  const int line = Is(tkElse) ? m_Lexer->LastTokenLinePos() : m_Lexer->LinePos();
  int defaulted = 0;
  const int optional = description ? description->OptionalParamCount() : 0;
  // Only trailing optional parameters are filled. With 4 parameters, 2 of them optional, 2 given
  // arguments leave 2 missing and both get defaults; 1 given argument leaves 3 missing, the loop
  // does not start and the count check below reports the error.
  while (given + defaulted < count && count - (given + defaulted) <= optional) {
    const ParamRec param = description->GetParam(given + defaulted);
    PNameRecord value = nullptr;
    switch (param.ParamType) {
      case TType::dtInteger:
      case TType::dtBoolean: value = IntegerConstant(param.DefaultValue); break;
      case TType::dtFloat:
      // Defaults are stored as integers, so a float or series parameter needs the value converted
      // to a float constant.
      case TType::dtSerie: value = m_SymbolTable->GetFloatConstant(static_cast<double>(param.DefaultValue)); break;
      case TType::dtAsset:
        if (implicitAsset && !implicitUsed) {
          value = implicitAsset;
          implicitUsed = true;
        } else {
          // The program's own asset.
          value = m_SymbolTable->GetTempPlace(TType::dtAsset, SerieType::NoSerie);
          value->nValue = c_nNoValue;
          value->strValue.clear();
        }
        break;
      default: break;
    }
    if (value) Emit(Push, nullptr, value, nullptr, {}, line);
    ++defaulted;
  }
  if (given + defaulted < count) {
    AddError(Text().WrongNumberParameters + name->strPrettyName);
    return false;
  }
  // Catches surplus arguments: for a function with two parameters, f(1, 2, 3) leaves the loop with
  // 3 as look-ahead instead of the closing parenthesis.
  if (explicitArguments && !Is(tkCloseParen)) {
    AddError(m_LookAhead ? Text().EndOfFunction : Text().IncompleteCode);
    return false;
  }
  if (builtIn) {
    Emit(CallLib, result, name, nullptr, {}, line);
  } else {
    Emit(Call, nullptr, IntegerConstant(description->DataSize()), name, name->strName, line);
  }
  // The stack is last in, first out, so the arguments come off from the last to the first. Var
  // parameters are copied back to the caller's variables here.
  for (int i = count - 1; i >= 0; --i) {
    const bool serie = description->GetParam(i).ParamType == TType::dtSerie;
    Emit(serie ? PopSerie : Pop, varArguments[i], nullptr, nullptr, {}, line);
  }
  int callEnd = -1;
  if (!builtIn) {
    // The place pushed ahead of the arguments is now on top and holds the function's result.
    if (hasResult) Emit(Pop, result, nullptr, nullptr, {}, line);
    Emit(CallEnd, nullptr, IntegerConstant(TLanguageCodeGenerator::c_nCompilerVersion), nullptr, {}, line);
    // The index is needed when an offset follows, to tie the series copy to the end of this call.
    callEnd = m_Coder->GetIntermediateCodeCount() - 1;
  }
  // The closing parenthesis of a non-empty list stays the look-ahead until the call is emitted;
  // empty parentheses were consumed earlier.
  if (explicitArguments) Next();
  PNameRecord offset = nullptr;
  if (Is(tkOpenBracket)) {
    // A procedure has no result, so there are no past values to read.
    if (!hasResult) {
      AddError(Text().ProcedureHistorical);
      return false;
    }
    if (m_nScopeLevel > 0) {
      AddParseEvent(Text().WarningSubscopeSeries, line, true, m_Lexer->EndPos(), m_Lexer->StartPos());
      m_bHasWarningSubScope = true;
    }
    // The code for the offset lands behind the call; the offset is applied only at the end, after
    // a possible selector.
    if (!ParseCallOffset(name, offset)) return false;
  }
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    return false;
  }
  if (Is(tkBar)) {
    if (builtIn) {
      AddError(Text().InvalidValue);
      return false;
    }
    // Marks where the selector's code starts, so that exactly this tail can be moved.
    const int first = m_Coder->GetIntermediateCodeCount();
    Next();
    TType type{};
    PNameRecord selector = nullptr;
    std::string F;
    std::string T;
    if (!ParseRelation(type, selector, F, T)) return false;
    if (type != TType::dtInteger) {
      AddError(Text().IndexArray);
      return false;
    }
    if (!Is(tkBar)) {
      AddError(Text().IsMissingModule);
      return false;
    }
    Next();
    // CallBgn reads the selector, so its code runs in front of the call.
    const int moved = m_Coder->GetIntermediateCodeCount() - first;
    m_Coder->MoveTailBefore(first, callBgn);
    callBgn += moved;
    callEnd += moved;
    m_Coder->Instruction(callBgn).Op2 = selector;
  }
  if (offset) {
    // A call returns only its current value, so the result is stored in a series of its own and
    // the past value is read from that series at the offset.
    const PNameRecord serie = m_SymbolTable->GetTempPlace(Type, SerieType::VariableSerie);
    m_Coder->SetSerie(serie);
    // For a user function this passes the index of CallEnd, already corrected for a moved
    // selector; a built-in call has none and passes -1.
    m_Coder->AddInstruction(CopToVrSr, serie, IntegerConstant(0), result, {}, line, -1, builtIn ? -1 : callEnd);
    Operand = m_SymbolTable->GetTempPlace(Type, SerieType::NoSerie);
    Emit(CopFrVrSr, Operand, serie, offset, {}, line);
  } else {
    Operand = result;
  }
  return true;
}

// Besides refusing recursion, this compiles a library function that has source and replaces the
// description on Name. It returns true without compiling when there is no description, when the
// description has debug information, when there is no source, or while updating from typing.
bool TLanguageParser::CheckRecursion(PNameRecord Name) {
  const std::shared_ptr<TLanguageFunctionDescription> description = Name->FunctionDesc;
  if (!description || description->HasDebugInfo()) return true;
  // The stack holds the source name that each parser up the chain compiles; this function's parser would compile
  // its source file, so a loop is that name met again.
  if (std::find(m_lstFunctionStack.begin(), m_lstFunctionStack.end(), description->SourceFileName()) !=
      m_lstFunctionStack.end()) {
    AddError(Text().NoRecursionAllowed);
    return false;
  }
  const TStrings* source = description->GetSourceCode();
  if (!source || source->empty() || m_bUpdateFromTyping) return true;
  // The sub-parser keeps a pointer to its entry, so it works on a copy that is declared before it
  // and therefore outlives it.
  const TStrings lines = *source;
  TLanguageParser sub(&lines, m_lstOutput, false);
  sub.SetSourceName(description->SourceFileName());
  sub.SetReParse(m_bReParse);
  // Handing down the stack lets a longer loop be found: when A calls B and B calls A, the parser
  // of B meets the name of A.
  const bool ok = sub.Parse(&m_lstFunctionStack);
  if (ok) {
    TLanguageCodeGenerator& coder = *sub.Coder();
    // The code is optimised first, so that the virtual machine code and the description are built
    // from the final instructions.
    coder.OptimizeCode();
    coder.GenerateVMCode(true);
    std::shared_ptr<TLanguageFunctionDescription> compiled = coder.GetProgramDescription({}, {}, {});
    // The new description comes from the code generator with empty texts, so the function's
    // identity is carried over from the old one, which the local pointer keeps alive.
    compiled->SetName(description->Name());
    compiled->SetPrettyName(description->PrettyName());
    compiled->SetSummary(description->Summary());
    compiled->SetSourceFileName(description->SourceFileName());
    compiled->SetKind(description->Kind());
    std::vector<TFunctionRange>& ranges = compiled->FuncRanges();
    // Inserted at the front, ahead of any ranges the new description already has, with their order
    // kept.
    ranges.insert(ranges.begin(), coder.FunctionRanges().begin(), coder.FunctionRanges().end());
    compiled->ConvertSerieToFunction(!description->SourceFileName().empty());
    // Calls compiled after this find the compiled code on the same record; the caller must read
    // the description again.
    Name->FunctionDesc = std::move(compiled);
  } else {
    // Only the message is passed on, because the lines and columns belong to the library
    // function's source, not to the program being compiled.
    for (const ParseEventRec& error : sub.Errors()) AddError(error.strMessage);
  }
  // Warnings are passed on whether or not the function compiled.
  for (const ParseEventRec& warning : sub.Warnings()) AddWarning(warning.strMessage);
  return ok;
}

}  // namespace velmar
