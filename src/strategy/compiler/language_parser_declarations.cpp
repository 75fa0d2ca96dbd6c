// The declaration rules: the INPUT, VAR and CONST sections, types and arrays, procedures and functions with their
// parameter lists, and the frame offsets of inputs and parameters.
#include <cctype>
#include <cstdint>
#include <limits>

#include "strategy/compiler/language_parser.h"

namespace velmar {

using enum TLanguageToken;
using enum InstructionType;
using TType = TLanguageDataType;

namespace {

// Looks at the spelling besides the token kind, so a number record whose text is empty or starts
// with a sign does not count. ParseInputValue asks for this after a minus, where digits must
// follow directly.
bool IsNumberLiteral(const NameRecord& token) {
  return token.Token == tkNumber && !token.strName.empty() &&
         std::isdigit(static_cast<unsigned char>(token.strName.front()));
}

// A number that could not be converted carries a sentinel in place of a value, c_nNoValue for an
// integer and -1.0E16 for a float, and is refused here. ParseConstant makes the same test on its
// own.
bool IsConvertibleNumber(const NameRecord& token) {
  if (token.Token != tkNumber || token.Id_Type != IDType::Constant_Type) return false;
  if (token.Id_DataType == TType::dtInteger) return token.nValue != c_nNoValue;
  if (token.Id_DataType == TType::dtFloat) return token.dValue != -1.0E16;
  return false;
}

// The subtraction runs in unsigned arithmetic, where wrapping is defined: 5 becomes -5, and the
// smallest Int64 maps to itself instead of overflowing.
std::int64_t Negated(std::int64_t value) { return static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(value)); }

}  // namespace

// --- Scopes ---

TLanguageParser::TRoutineScope::TRoutineScope(TLanguageParser& Parser)
    : m_Parser(Parser), m_Table(std::move(Parser.m_SymbolTable)), m_Coder(std::move(Parser.m_Coder)) {
  // The symbol table has to exist before the code generator, which is built on a raw pointer to
  // it. The lexer gets the new table too, so the tokens that follow are resolved among the
  // routine's own records. m_LookAhead still points into the outer table, kept alive in m_Table,
  // until the caller's Next.
  m_Parser.m_SymbolTable = std::make_unique<TLanguageSymbolTable>();
  m_Parser.m_SymbolTable->LoadSeriesAndFunctions(m_Parser.m_strSourceName);
  m_Parser.m_Coder = std::make_unique<TLanguageCodeGenerator>(m_Parser.m_SymbolTable.get());
  m_Parser.m_Lexer->SetTable(m_Parser.m_SymbolTable.get());
}

// The look-ahead record belongs to the routine's table, which the parser gives up here. Its name
// is therefore looked up in the outer table first, and the outer record takes its place. The
// result is false when there is no look-ahead or the outer table does not know the name.
bool TLanguageParser::TRoutineScope::Restore() {
  const PNameRecord next = m_Parser.m_LookAhead ? m_Table->FindName(m_Parser.m_LookAhead->strName) : nullptr;
  m_Parser.m_Lexer->SetTable(m_Table.get());
  m_Parser.m_SymbolTable = std::move(m_Table);
  m_Parser.m_Coder = std::move(m_Coder);
  m_Parser.m_LookAhead = next;
  m_bRestored = true;
  return next != nullptr;
}

TLanguageParser::TRoutineScope::~TRoutineScope() {
  // After Restore the members have been moved from, and a second run would install empty pointers
  // in the parser.
  if (m_bRestored) return;
  // Left by an exception, which ends the parse: the look-ahead was the routine's.
  m_Parser.m_LookAhead = nullptr;
  m_Parser.m_Lexer->SetTable(m_Table.get());
  m_Parser.m_SymbolTable = std::move(m_Table);
  m_Parser.m_Coder = std::move(m_Coder);
}

// --- Names ---

bool TLanguageParser::FoundAmongBuiltIns() const {
  // The answer concerns the latest lookup in the current table, so it must be asked before another
  // name is looked up or the table is exchanged.
  const SymbolTableType found = m_SymbolTable->LastFind();
  return found == SymbolTableType::sstDefault || found == SymbolTableType::sstIndicator ||
         found == SymbolTableType::sstSeries;
}

// Gives the record to declare under this name, or null if the name is taken, which the callers
// report as a redeclaration. Kind is set at once, while the data type is left for the rule that
// reads the type or value.
PNameRecord TLanguageParser::DeclaredRecord(PNameRecord Name, IDType Kind) {
  if (FoundAmongBuiltIns()) {
    // A local record of the same name hides the built-in one for the rest of the scope.
    const PNameRecord local = m_SymbolTable->AllocName();
    local->strName = Name->strName;
    local->Token = Name->Token;
    local->strPrettyName = Name->strPrettyName;
    local->bInnerFunction = false;
    local->Id_Type = Kind;
    m_SymbolTable->AddName(local, SymbolTableType::sstLocal);
    return local;
  }
  // A record counts as free while its data type is still dtVoid. After "x: Integer;" a second
  // declaration of x finds dtInteger here and gets null.
  if (Name->Id_DataType != TType::dtVoid) return nullptr;
  Name->Id_Type = Kind;
  return Name;
}

PNameRecord TLanguageParser::LookAheadTypeName() const {
  // One word can have several records chained through pOverloadRecord, so the type name may sit
  // behind another meaning. With no look-ahead the loop does not run and the result is null.
  for (PNameRecord record = m_LookAhead; record; record = record->pOverloadRecord) {
    if (record->Token == tkTypeName) return record;
  }
  return nullptr;
}

void TLanguageParser::AssignParameterOffsets(const std::vector<PNameRecord>& lstNames) {
  // The walk goes from the last parameter to the first, so the last one gets the offset closest to
  // zero. For a, a series b and c the offsets are c = -4, b = -6 and a = -7. ParseRoutine places a
  // function's result one slot further down, so its formula must change together with this start
  // value.
  std::int32_t counter = -3;
  for (auto name = lstNames.rbegin(); name != lstNames.rend(); ++name) {
    // A series takes two slots and its offset names the lower one, so Serie has to be settled
    // before this runs.
    counter -= (*name)->Serie == SerieType::NoSerie ? 1 : 2;
    (*name)->nOffset = counter;
  }
}

// --- Sections ---

bool TLanguageParser::ParseInputDeclarations() {
  Next();
  if (!Is(tkIdentifier)) {
    AddError(m_LookAhead ? Text().InputDeclaration : Text().IncompleteCode);
    return false;
  }
  bool failed = false;
  std::vector<PNameRecord> inputs;
  // Each turn reads one group: names with a type, as in "a, b: Integer;", or names with a value,
  // as in "a(10);". The section ends at the first token that is not an identifier.
  while (Is(tkIdentifier)) {
    std::vector<PNameRecord> names;
    bool listOk = true;
    for (;;) {
      if (const PNameRecord input = DeclaredRecord(m_LookAhead, IDType::Input_Type)) {
        names.push_back(input);
      } else {
        // The list goes on after a redeclared name. It is left out of names, so the type or value
        // that follows cannot overwrite the earlier declaration.
        AddError("Input " + m_LookAhead->strPrettyName + Text().Redeclared);
        failed = true;
      }
      Next();
      if (!Is(tkComma)) break;
      Next();
      if (!Is(tkIdentifier)) {
        AddError(m_LookAhead ? Text().InputDeclaration : Text().IncompleteCode);
        listOk = false;
        break;
      }
    }
    inputs.insert(inputs.end(), names.begin(), names.end());
    if (!listOk) {
      failed = true;
    } else if (Is(tkColon)) {
      Next();
      if (!ParseType(names)) {
        failed = true;
        continue;
      }
      Next();
      if (!Is(tkSemicolon)) {
        AddError(m_LookAhead ? Text().AfterType : Text().IncompleteCode);
        failed = true;
        continue;
      }
      Next();
    } else if (Is(tkOpenParen)) {
      if (!ParseInputValue(names)) failed = true;
    } else {
      AddError(m_LookAhead ? Text().InvalidToken + m_LookAhead->strPrettyName : Text().IncompleteCode);
      failed = true;
    }
  }
  // Offsets count back from the last input, so they can be given only once the whole section is
  // read. By then ParseType or ParseInputValue has also set Serie, which decides between one slot
  // and two.
  AssignParameterOffsets(inputs);
  return !failed;
}

// The inputs have no written type here and take the data type of the first value: "a(14);" makes
// an integer input. On success the look-ahead is past the semicolon, ready for the next group.
bool TLanguageParser::ParseInputValue(const std::vector<PNameRecord>& lstNames) {
  Next();
  if (Is(tkCloseParen)) {
    AddError(Text().EmptyParameter);
    return false;
  }
  bool minus = false;
  if (Is(tkAdditive) && IsText("-")) {
    minus = true;
    Next();
    if (Is(tkCloseParen)) {
      AddError(Text().SingleMinus);
      return false;
    }
  }
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    return false;
  }
  const NameRecord& value = *m_LookAhead;
  const bool number = IsConvertibleNumber(value);
  const bool text = value.Token == tkString && !value.strName.empty() && value.strName.front() == '"';
  const bool boolean = value.Token == tkTrue || value.Token == tkFalse;
  const bool serie = value.Serie == SerieType::DataSerie;
  // After a minus a literal number is the one valid form, so (-14) passes while a minus before a
  // series, a text or a Boolean is refused.
  const bool valid = minus ? number && IsNumberLiteral(value) : number || text || boolean || serie;
  if (!valid) {
    // There is one message for each input of the list and then the syntax message, so two names
    // with a bad value give three errors.
    for (std::size_t k = 0; k < lstNames.size(); ++k) AddError(Text().InvalidValue);
    AddError(Text().AfterValueMust);
    return false;
  }
  for (const PNameRecord input : lstNames) {
    input->Id_DataType = value.Id_DataType;
    input->nValue = minus ? Negated(value.nValue) : value.nValue;
    input->dValue = minus ? -value.dValue : value.dValue;
    input->strValue = value.strValue;
    // A data series as the value turns the input into a series itself. It then takes two frame
    // slots and is read with CopFrIpSr instead of CopFrDtSr.
    if (serie) {
      input->Serie = SerieType::VariableSerie;
      input->nEntryPos = value.nEntryPos;
    }
  }
  // The position is taken before Next moves the lexer on, because ParseAssetCall needs it after
  // the further values have been read.
  const int line = m_Lexer->LinePos();
  const int startCol = m_Lexer->StartPos();
  Next();
  // Further values make an asset input: the input, carrying the first value, and the values are its arguments.
  std::vector<PNameRecord> arguments;
  while (Is(tkComma)) {
    Next();
    if (!m_LookAhead) {
      AddError(Text().IncompleteCode);
      return false;
    }
    arguments.push_back(m_LookAhead);
    Next();
  }
  bool assetOk = true;
  // lstNames is empty when each name of the list was redeclared. There is then no input to carry
  // the call, and front() would have no element to return.
  if (!arguments.empty() && !lstNames.empty()) {
    arguments.insert(arguments.begin(), lstNames.begin(), lstNames.end());
    PNameRecord input = lstNames.front();
    TLanguageDataType type{};
    assetOk = ParseAssetCall(arguments, type, true, false, startCol, line, input);
    // Starts behind the inputs, which must keep Input_Type. With one input and two further values,
    // entries 1 and 2 are visited, and an identifier among them keeps its own kind.
    for (std::size_t k = lstNames.size(); k < arguments.size(); ++k)
      if (arguments[k]->Token != tkIdentifier) arguments[k]->Id_Type = IDType::Constant_Type;
  }
  if (!Is(tkCloseParen)) {
    AddError(m_LookAhead ? Text().AfterValueMust : Text().IncompleteCode);
    return false;
  }
  Next();
  if (!Is(tkSemicolon)) {
    AddError(m_LookAhead ? Text().After : Text().IncompleteCode);
    return false;
  }
  Next();
  // A failed asset call is reported only here, after the closing tokens are consumed, so the
  // section can go on with the next group.
  return assetOk;
}

// Follows the list rules of the input section, but a colon and a type are required and no frame
// offsets are assigned here.
bool TLanguageParser::ParseVarDeclarations() {
  Next();
  if (!Is(tkIdentifier)) {
    AddError(m_LookAhead ? Text().VariableDeclaration : Text().IncompleteCode);
    return false;
  }
  bool failed = false;
  while (Is(tkIdentifier)) {
    std::vector<PNameRecord> names;
    bool listOk = true;
    for (;;) {
      if (const PNameRecord variable = DeclaredRecord(m_LookAhead, IDType::Variable_Type)) {
        names.push_back(variable);
      } else {
        AddError(Text().Variable + m_LookAhead->strPrettyName + Text().RedeclaredA);
        failed = true;
      }
      Next();
      if (!Is(tkComma)) break;
      Next();
      if (!Is(tkIdentifier)) {
        AddError(m_LookAhead ? Text().VariableDeclaration : Text().IncompleteCode);
        listOk = false;
        break;
      }
    }
    if (!listOk) {
      failed = true;
      continue;
    }
    if (!Is(tkColon)) {
      AddError(m_LookAhead ? Text().InvalidToken + m_LookAhead->strPrettyName : Text().IncompleteCode);
      failed = true;
      continue;
    }
    Next();
    if (!ParseType(names)) {
      failed = true;
      continue;
    }
    Next();
    if (!Is(tkSemicolon)) {
      AddError(m_LookAhead ? Text().AfterType : Text().IncompleteCode);
      failed = true;
      continue;
    }
    Next();
  }
  return !failed;
}

// Unlike the input and variable sections, this one stops at the first error instead of going on
// with the next name.
bool TLanguageParser::ParseConstDeclarations() {
  Next();
  if (!Is(tkIdentifier)) {
    AddError(m_LookAhead ? Text().ConstantDeclaration : Text().IncompleteCode);
    return false;
  }
  while (Is(tkIdentifier)) {
    const PNameRecord constant = DeclaredRecord(m_LookAhead, IDType::Constant_Type);
    if (!constant) {
      AddError(Text().Constant + m_LookAhead->strPrettyName + Text().RedeclaredA);
      Next();
      AddError(m_LookAhead ? Text().InvalidToken + m_LookAhead->strPrettyName : Text().IncompleteCode);
      return false;
    }
    Next();
    // The equals sign arrives as a relational token, so its text has to be compared to refuse "<"
    // or ">=".
    if (!Is(tkRelational) || !IsText("=")) {
      AddError(m_LookAhead ? Text().InvalidToken + m_LookAhead->strPrettyName : Text().IncompleteCode);
      return false;
    }
    Next();
    TType type{};
    PNameRecord value = nullptr;
    // The entry is popped before the result is tested, so a value that fails to parse leaves the
    // stack as it was.
    m_ConstantStack.push_back(constant);
    const bool ok = ParseConstant(type, value, false);
    m_ConstantStack.pop_back();
    if (!ok) return false;
    // Only the type and value fields are copied, so the constant keeps its own name and kind.
    // ParseConstant has already stepped past the value, hence no Next before the semicolon test.
    constant->Id_DataType = type;
    constant->nValue = value->nValue;
    constant->dValue = value->dValue;
    constant->strValue = value->strValue;
    if (!Is(tkSemicolon)) {
      AddError(m_LookAhead ? Text().AfterValue : Text().IncompleteCode);
      return false;
    }
    Next();
  }
  return true;
}

// --- Types ---

bool TLanguageParser::ParseType(const std::vector<PNameRecord>& lstNames) {
  // On success the look-ahead stays on the last token of the type, here and in ParseArrayType, and
  // the callers step over it.
  if (Is(tkArray)) return ParseArrayType(lstNames);
  const PNameRecord type = LookAheadTypeName();
  if (!type) {
    AddError(m_LookAhead ? m_LookAhead->strPrettyName + Text().IsNotAType : Text().IncompleteCode);
    return false;
  }
  for (const PNameRecord name : lstNames) {
    name->Id_DataType = type->Id_DataType;
    name->nArraySize = 0;
    name->nArrayInitial = 0;
    name->Serie = SerieType::NoSerie;
    // ParseVariableAccess records a plain variable that is read with an offset and asks for
    // another pass. In that pass the name is found here and declared as a series from the start.
    for (const NameRecord& turned : m_lstNewSeries) {
      if (turned.strName == name->strName) {
        name->Serie = turned.Serie;
        break;
      }
    }
  }
  return true;
}

bool TLanguageParser::ParseArrayType(const std::vector<PNameRecord>& lstNames) {
  Next();
  if (!Is(tkOpenBracket)) {
    AddError(Text().AfterArrayMust + (m_LookAhead ? m_LookAhead->strPrettyName : std::string()));
    return false;
  }
  Next();
  // A bound or a count beyond 32 bits would wrap in the array's fields and overlap other storage.
  const auto bound = [&](std::int64_t& value) {
    TType type{};
    PNameRecord constant = nullptr;
    m_ConstantStack.push_back(m_LookAhead);
    const bool ok = ParseConstant(type, constant, true);
    m_ConstantStack.pop_back();
    // The order of the tests matters, because constant may be dereferenced only after
    // ParseConstant succeeded.
    if (!ok || type != TType::dtInteger || constant->nValue < std::numeric_limits<std::int32_t>::min() ||
        constant->nValue > std::numeric_limits<std::int32_t>::max()) {
      AddError(Text().IntervalOfArrayInteger);
      return false;
    }
    value = constant->nValue;
    return true;
  };
  std::int64_t low = 0;
  if (!bound(low)) return false;
  if (!Is(tkRange)) {
    AddError(Text().ArrayAfterFirst);
    return false;
  }
  Next();
  std::int64_t high = 0;
  if (!bound(high)) return false;
  // Equal bounds are allowed and give an array of one element.
  if (high < low) {
    AddError(Text().IntervalOfArrayIncreasing);
    return false;
  }
  // Both bounds fit in 32 bits, so this 64-bit sum cannot overflow. [1..10] gives 10, while the
  // full 32-bit range gives 4294967296 and is refused by the next test.
  const std::int64_t size = high - low + 1;
  if (size > std::numeric_limits<std::int32_t>::max()) {
    AddError(Text().IntervalOfArrayInteger);
    return false;
  }
  // A bound is a single constant with an optional sign, not an expression, so "[0..N - 1]" stops
  // here at the minus.
  if (!Is(tkCloseBracket)) {
    AddError(Text().AfterDefinitionInterval);
    return false;
  }
  Next();
  if (!Is(tkOf)) {
    AddError(Text().DefinitionOfArray);
    return false;
  }
  Next();
  const PNameRecord element = LookAheadTypeName();
  if (!element) {
    AddError(Text().AfterOf);
    return false;
  }
  for (const PNameRecord name : lstNames) {
    name->Id_DataType = element->Id_DataType;
    // The low bound is kept because ParseIndexOrOffset subtracts it from the index: with [1..10],
    // element 1 is stored at position 0.
    name->nArrayInitial = static_cast<std::int32_t>(low);
    name->nArraySize = static_cast<std::int32_t>(size);
  }
  return true;
}

// --- Routines ---

bool TLanguageParser::ParseProcedureDeclaration() { return ParseRoutine(false); }

bool TLanguageParser::ParseFunctionDeclaration() { return ParseRoutine(true); }

// The body is compiled into a symbol table and code generator of its own, and the finished code is
// attached to the name's record in the outer table. Procedures and functions differ in their heads
// alone; the body, the return and the code generation are shared.
bool TLanguageParser::ParseRoutine(bool bFunction) {
  TNesting nesting(*this);
  Next();
  if (!Is(tkIdentifier)) {
    AddError(bFunction ? Text().AfterComeName : Text().AfterProcedure);
    return false;
  }
  PNameRecord name = m_LookAhead;
  if (FoundAmongBuiltIns()) {
    // DeclaredRecord repeats the built-in test, which still holds, so it returns a new local
    // record here and not null.
    name = DeclaredRecord(name, IDType::ID_NoType);
  } else if (name->Id_Type != IDType::ID_NoType) {
    AddError((bFunction ? Text().Function : Text().Procedure) + name->strPrettyName + Text().RedeclaredA + ".");
    return false;
  }
  // The scope opens after the routine's name is read and before the next token, so the name stays
  // in the outer table while the parameters land in the routine's.
  TRoutineScope scope(*this);
  Next();
  bool ok = ParseParameterList();
  if (!bFunction) {
    if (ok && m_LookAhead) {
      name->Id_Type = IDType::Function_Type;
      name->Id_DataType = TType::dtVoid;
    }
    if (ok && !Is(tkSemicolon)) {
      AddError(m_LookAhead ? Text().AfterProcedureParameters : Text().IncompleteCode);
      ok = false;
    }
  } else {
    if (ok && !Is(tkColon)) {
      AddError(m_LookAhead ? Text().AfterFunctionParameters : Text().IncompleteCode);
      ok = false;
    }
    PNameRecord type = nullptr;
    if (ok) {
      Next();
      type = LookAheadTypeName();
      if (!type) {
        AddError(m_LookAhead ? m_LookAhead->strPrettyName + Text().InvalidType : Text().IncompleteCode);
        ok = false;
      }
    }
    if (ok) {
      const TType result = type->Id_DataType;
      Next();
      if (!Is(tkSemicolon)) {
        AddError(m_LookAhead ? Text().AfterFunctionType : Text().IncompleteCode);
        ok = false;
      } else {
        // At this point the generator knows nothing but the parameters, which is enough to count
        // their slots. This description also serves as the function's own until the final one
        // replaces it after the body.
        std::shared_ptr<TLanguageFunctionDescription> provisional = m_Coder->GetProgramDescription({}, {}, {});
        // The result lies in the frame slot right below the parameters, a series parameter taking two.
        std::int32_t slots = 0;
        for (const ParamRec& param : provisional->Parameters()) slots += param.ParamType == TType::dtSerie ? 2 : 1;
        const auto resultVariable = [&](const std::string& strName, const std::string& strPretty) {
          const PNameRecord variable = m_SymbolTable->AllocName();
          variable->strName = strName;
          variable->strPrettyName = strPretty;
          variable->Token = tkIdentifier;
          variable->Id_Type = IDType::Variable_Type;
          variable->Id_DataType = result;
          m_SymbolTable->AddName(variable, SymbolTableType::sstLocal);
          // An integer and a series parameter take 3 slots and lie at -6 and -5, so the result
          // gets -7. Without parameters it gets -4.
          variable->nOffset = -slots - 4;
        };
        // Both names share one frame slot, so assigning to Result or to the function's own name
        // inside the body sets the same value.
        resultVariable("Result", "Result");
        resultVariable(name->strName, name->strPrettyName);
        name->Id_Type = IDType::Function_Type;
        name->Id_DataType = result;
        name->FunctionDesc = std::move(provisional);
      }
    }
  }
  if (ok) {
    Next();
    ok = ParseProgram(true);
  }
  if (ok && !Is(tkSemicolon)) {
    AddError(m_LookAhead ? Text().AfterFunctionBody : Text().IncompleteCode);
    ok = false;
  }
  if (ok) {
    // The return has to be emitted before the code is optimized and turned into VM code below. A
    // procedure passes -1 in place of a source line.
    Emit(Ret, nullptr, nullptr, nullptr, {}, bFunction ? m_Coder->GetLastCodeLine() : -1);
    Next();
  }
  // These steps also run after a failed parse. The description must be taken before Restore, which
  // hands m_Coder back to the outer program.
  m_Coder->OptimizeCode();
  m_Coder->GenerateVMCode(false);
  name->FunctionDesc = m_Coder->GetProgramDescription(name->strName, name->strName, m_strSourceName);
  name->bInnerFunction = true;
  // Restore is called on its own line because "ok && scope.Restore()" would skip it after an error
  // and leave the work to the destructor, which drops the look-ahead.
  const bool found = scope.Restore();
  return ok && found;
}

bool TLanguageParser::ParseParameterList() {
  // A routine without parentheses has no parameters, which is valid; the look-ahead is left for
  // the caller to check.
  if (!Is(tkOpenParen)) {
    if (!m_LookAhead) {
      AddError(Text().IncompleteCode);
      return false;
    }
    return true;
  }
  Next();
  // VAR is accepted here and has no effect on the parameters. Empty parentheses fail the next
  // test, since an identifier must follow.
  if (Is(tkVar)) Next();
  if (!Is(tkIdentifier)) {
    AddError(m_LookAhead ? m_LookAhead->strPrettyName + Text().IsNotIdentifier : Text().IncompleteCode);
    return false;
  }
  std::vector<PNameRecord> parameters;
  for (;;) {
    std::vector<PNameRecord> group;
    for (;;) {
      if (!Is(tkIdentifier)) {
        AddError(m_LookAhead ? Text().ParameterDeclaration : Text().IncompleteCode);
        return false;
      }
      const PNameRecord parameter = m_LookAhead;
      // Unlike the names in DeclaredRecord, a parameter may not hide a built-in one.
      if (parameter->Id_DataType != TType::dtVoid || FoundAmongBuiltIns()) {
        AddError(Text().Variable + parameter->strPrettyName + Text().RedeclaredA);
        return false;
      }
      parameter->Id_Type = IDType::Input_Type;
      group.push_back(parameter);
      Next();
      if (Is(tkComma)) {
        Next();
        continue;
      }
      if (Is(tkColon)) break;
      AddError(m_LookAhead ? Text().InvalidToken + m_LookAhead->strPrettyName : Text().IncompleteCode);
      return false;
    }
    Next();
    if (!ParseType(group)) return false;
    Next();
    parameters.insert(parameters.end(), group.begin(), group.end());
    if (Is(tkCloseParen)) break;
    if (!Is(tkSemicolon)) {
      AddError(m_LookAhead ? Text().AfterComeName : Text().IncompleteCode);
      return false;
    }
    Next();
    if (Is(tkVar)) {
      AddError(Text().ParametersStatement);
      return false;
    }
    // An empty group (";;") may be followed by VAR, which changes nothing.
    bool empty = false;
    while (Is(tkSemicolon)) {
      Next();
      empty = true;
    }
    if (empty && Is(tkVar)) Next();
    // A semicolon before the closing parenthesis is accepted, as in "(a: Integer;)".
    if (Is(tkCloseParen)) break;
  }
  if (!Is(tkCloseParen)) {
    AddError(Text().ParametersStatement);
    return false;
  }
  Next();
  // The offsets run across all groups and need the types first. "(a, b: Integer; c: Float)" gives
  // c = -4, b = -5 and a = -6 if none of them is a series.
  AssignParameterOffsets(parameters);
  return true;
}

}  // namespace velmar
