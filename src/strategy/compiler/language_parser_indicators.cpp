// Calls of the built-in indicators: constant arguments with their allowed values, a negative display offset's warning,
// defaults, the offset and the output selector, and the indicator's registration with the code generator.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "strategy/compiler/language_parser.h"
#include "strategy/library/language_indicator_functions.h"
#include "strategy/library/language_indicator_parameters.h"

namespace velmar {

using enum TLanguageToken;
using enum InstructionType;
using TType = TLanguageDataType;

namespace {

// Whether parameter nParam of the indicator of that type number is its display offset ({Offset}): the bars by which
// its line is drawn shifted, so that a negative one reads the value of a bar still to come.
bool IsDisplayOffset(std::int32_t nTypeNumber, int nParam) {
  // The first row with this type number decides. A type number that has no row, or an nParam
  // outside the row's parameters, gives false.
  for (const TIndicatorFunctionRow& row : IndicatorFunctionRows()) {
    if (row.nTypeNumber != nTypeNumber) continue;
    const std::span<const TIndicatorParamRow> params = row.Params();
    if (nParam < 0 || static_cast<std::size_t>(nParam) >= params.size()) return false;
    const TIndicatorParamRow& param = params[static_cast<std::size_t>(nParam)];
    return param.Naming == TParamNaming::pnText && param.strName == "Offset";
  }
  return false;
}

}  // namespace

// Reads one argument with an optional sign and moves past it. On success Operand is the record to
// pass on and Type its data type. On failure an error has been added and Type is dtError.
bool TLanguageParser::ParseConstantArgument(TType& Type, PNameRecord& Operand) {
  bool minus = false;
  if (Is(tkAdditive)) {
    minus = IsText("-");
    Next();
  }
  // Without a lookahead the source has run out, possibly right after a sign, so this must come
  // before the token is dereferenced.
  if (!m_LookAhead) {
    AddError(Text().IncompleteCode);
    Type = TType::dtError;
    return false;
  }
  const PNameRecord token = m_LookAhead;
  const bool constant = token->Id_Type == IDType::Constant_Type && token->Token != tkAsset;
  // A sign is kept: -9 is passed as -9. An input's value is not known here, so it cannot be negated.
  if (!(constant || token->Id_Type == IDType::Input_Type) || (minus && !constant)) {
    AddError(token->strPrettyName + Text().MustBeInputConstant);
    Type = TType::dtError;
    return false;
  }
  Operand = minus ? NegatedConstant(token) : token;
  Type = Operand->Id_DataType;
  Next();
  return true;
}

// Expects m_LookAhead to be the indicator's name, then reads in a fixed order: arguments in
// parentheses, an offset in brackets, a selector between two bars. The call is registered and its
// result copied only once all of them have been read without error.
bool TLanguageParser::ParseIndicatorCall(TType& Type, PNameRecord& Operand, PAssetCallRec AssetRec) {
  const PNameRecord name = m_LookAhead;
  const std::shared_ptr<TLanguageFunctionDescription> description = name->FunctionDesc;
  Type = name->Id_DataType;
  // The name's position is saved before Next() moves the lexer on, because the warnings about the
  // name are added after that.
  const int nameLine = m_Lexer->LinePos();
  const int nameStart = m_Lexer->StartPos();
  const int nameEnd = m_Lexer->EndPos();
  const auto fail = [&](const std::string& strMessage) {
    AddError(strMessage);
    Type = TType::dtError;
    return false;
  };
  Next();
  std::vector<PNameRecord> parameters;
  std::vector<int> casts;

  const std::string& key = description ? description->Name() : name->strName;
  const std::string* warning = nullptr;
  if (key == "TOPBOTTOMDETECTOR")
    warning = &Text().TopBottomDetectorError;
  else if (key == "BRIVANTOWEISWAVE")
    warning = &Text().BrivantoWeisWaveError;
  else if (key == "POWERMETER")
    warning = &Text().PowerMeterError;
  else if (key == "DIVERGENCEDETECTOR")
    warning = &Text().tr_DivergenceDetectorError;
  // The name alone brings up this warning, whatever the arguments are, and parsing goes on as
  // usual.
  if (warning) AddParseEvent(*warning, nameLine, true, nameEnd, nameStart);
  const bool floatSelector = key == "VOLUMEATPRICE";

  // Without a description the count is 0: the name may stand bare or with empty parentheses, and
  // no defaults are filled in.
  const int count = description ? description->ParamCount() : 0;
  int given = 0;
  bool explicitArguments = false;
  if (Is(tkOpenParen)) {
    explicitArguments = true;
    Next();
    if (count == 0 && !Is(tkCloseParen)) return fail(m_LookAhead ? Text().Missed : Text().IncompleteCode);
    // Each pass demands an argument, so empty parentheses are an error for an indicator with
    // parameters, even if all are optional. A call that wants nothing but defaults leaves the
    // parentheses out.
    for (int i = 0; i < count; ++i) {
      const ParamRec param = description->GetParam(i);
      TType type{};
      PNameRecord argument = nullptr;
      const int argumentLine = m_Lexer->LinePos();
      const int argumentStart = m_Lexer->StartPos();
      if (!ParseConstantArgument(type, argument)) return false;
      // The check needs the integer constant as written, so it runs before the conversion to float
      // below replaces the record. The value of an input is not known here and goes unchecked.
      if (type == TType::dtInteger && argument->Id_Type == IDType::Constant_Type) {
        std::string message;
        if (!CheckParameterValue(name->nOffset, i, argument->nValue, param.Name, message)) return fail(message);
        // Warned of as a negative displacement is, over the argument; the call still reads what it asks for.
        if (argument->nValue < 0 && IsDisplayOffset(name->nOffset, i))
          AddParseEvent(Text().WarningNegativeDes, argumentLine, true, m_Lexer->LastEndPos(), argumentStart);
      }
      // The one implicit conversion is integer to float. The code count is taken before Convert,
      // so casts marks where each conversion starts, and the list goes to IndicatorCall with the
      // parameters.
      if (type == TType::dtInteger && param.ParamType == TType::dtFloat) {
        casts.push_back(m_Coder->GetIntermediateCodeCount());
        argument = Convert(argument, ItoF, TType::dtFloat);
        type = TType::dtFloat;
      }
      if (type != param.ParamType) return fail(Text().DifferentType);
      parameters.push_back(argument);
      ++given;
      if (Is(tkComma)) {
        Next();
        continue;
      }
      if (Is(tkCloseParen)) break;
      return fail(m_LookAhead ? Text().AfterFunctionParametersMust : Text().IncompleteCode);
    }
  } else if (!m_LookAhead) {
    return fail(Text().IncompleteCode);
  }

  const int optional = description ? description->OptionalParamCount() : 0;
  // Defaults fill the tail only when everything still open is optional. With 3 parameters, 1 of
  // them optional, 2 arguments leave 3 - 2 = 1 and one default is added; 1 argument leaves 2, more
  // than 1, so nothing is added and the check below fails.
  while (given < count && count - given <= optional) {
    const ParamRec param = description->GetParam(given);
    parameters.push_back(param.ParamType == TType::dtFloat || param.ParamType == TType::dtSerie
                             ? m_SymbolTable->GetFloatConstant(static_cast<double>(param.DefaultValue))
                             : IntegerConstant(param.DefaultValue));
    ++given;
  }
  if (given < count) return fail(Text().WrongNumberParameters + name->strPrettyName);
  if (explicitArguments) {
    if (!Is(tkCloseParen)) return fail(m_LookAhead ? Text().EndOfFunction : Text().IncompleteCode);
    Next();
  }

  PNameRecord offset = nullptr;
  if (Is(tkOpenBracket)) {
    if (!ParseIndexOrOffset(nullptr, offset)) {
      Type = TType::dtError;
      return false;
    }
    Next();
  }
  if (!m_LookAhead) return fail(Text().IncompleteCode);

  PNameRecord selector = nullptr;
  if (Is(tkBar)) {
    Next();
    TType selectorType{};
    std::string F;
    std::string T;
    if (!ParseRelation(selectorType, selector, F, T)) {
      Type = TType::dtError;
      return false;
    }
    // An integer selector is widened where a float one is allowed; for the other indicators it has
    // to be an integer.
    if (floatSelector && selectorType == TType::dtInteger) {
      selector = Convert(selector, ItoF, TType::dtFloat);
    } else if (selectorType != TType::dtInteger && !(floatSelector && selectorType == TType::dtFloat)) {
      return fail(Text().IndexArray);
    }
    if (!Is(tkBar)) return fail(Text().IsMissingModule);
    Next();
  }
  // Only a selector written as the constant 2 is recognised; one that is computed brings no
  // warning.
  if (key == "ICHIMOKUCLOUD" && selector && selector->Id_Type == IDType::Constant_Type &&
      selector->Id_DataType == TType::dtInteger && selector->nValue == 2) {
    AddParseEvent(Text().IChimokuCloudError, nameLine, true, nameEnd, nameStart);
  }

  // The selector, or 0 when none was given, is pushed before CopFrInd, and the Pop after it
  // balances the Push. The index from IndicatorCall ties CopFrInd to this particular call.
  Emit(Push, nullptr, selector ? selector : IntegerConstant(0), nullptr);
  const int index = m_Coder->IndicatorCall(name, std::move(parameters), casts, AssetRec);
  Operand = m_SymbolTable->GetTempPlace(Type, SerieType::NoSerie);
  m_Coder->AddInstruction(CopFrInd, Operand, name, offset, {}, m_Lexer->LinePos(), index);
  Emit(Pop, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace velmar
