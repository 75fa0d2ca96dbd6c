// The translated texts of the Strix compiler: the lexer's and the parser's messages. Fetched on first use, in the
// language of that moment, and kept until the library is finalised; any thread may read them.
#pragma once

#include <memory>
#include <string>

namespace velmar {

struct TLanguageLexerTexts {
  std::string IllegalChar;  // "Illegal character at line %s: \" %s \"", the line and the character
  std::string WarningEndStreamWithinComment;
};

// Each field holds the text of the key that is its name. Some are fragments that the parser completes with a name
// or a token; a "%s" is filled by formatting.
// clang-format off
#define VELMAR_PARSER_TEXT_KEYS(X) \
  X(CodeEmpty) \
  X(CodeStart) \
  X(AfterStatement) \
  X(IncompleteBlock) \
  X(Redeclared) \
  X(AfterType) \
  X(After) \
  X(AfterValueMust) \
  X(InvalidValue) \
  X(InvalidToken) \
  X(InputDeclaration) \
  X(Variable) \
  X(RedeclaredA) \
  X(VariableDeclaration) \
  X(Constant) \
  X(AfterValue) \
  X(ConstantDeclaration) \
  X(AfterProcedureParameters) \
  X(Procedure) \
  X(Function) \
  X(AfterProcedure) \
  X(AfterFunctionBody) \
  X(AfterFunctionType) \
  X(InvalidType) \
  X(AfterFunctionParameters) \
  X(AfterComeName) \
  X(ParameterDeclaration) \
  X(IsNotIdentifier) \
  X(ParametersStatement) \
  X(IsNotAType) \
  X(AfterOf) \
  X(DefinitionOfArray) \
  X(AfterDefinitionInterval) \
  X(IntervalOfArrayIncreasing) \
  X(IntervalOfArrayInteger) \
  X(ArrayAfterFirst) \
  X(AfterArrayMust) \
  X(InvalidIdentifier) \
  X(NotPossible) \
  X(CannotCopy) \
  X(NotPossibleWrite) \
  X(NotPossibleAssign) \
  X(AfterVariable) \
  X(InIf) \
  X(AfterIf) \
  X(ExpressionAfterUntil) \
  X(ExpressionAfterWhile) \
  X(DistinctTypes) \
  X(AfterSecondExpression) \
  X(AfterFirstExpression) \
  X(VariableWithinFor) \
  X(DifferentType) \
  X(IndexArray) \
  X(IsMissing) \
  X(IsMissingModule) \
  X(AreOnlyAllowed) \
  X(IsNotVariable) \
  X(ComparisonBetween) \
  X(AdditionSubtraction) \
  X(TypeNumericAfter) \
  X(AdditionSubtractionOperations) \
  X(MultiplicationDivision) \
  X(MultiplicationAndDivision) \
  X(LogicalOperationsMust) \
  X(AfterFunctionParametersMust) \
  X(WrongNumberParameters) \
  X(InvalidParameterValue) \
  X(EndOfFunction) \
  X(Missed) \
  X(AfterNot) \
  X(InvalidName) \
  X(InvalidIdentifierType) \
  X(IsNotConstant) \
  X(IncompleteCode) \
  X(NewerCompilerCode) \
  X(UntilAfterRepeat) \
  X(ProcedureHistorical) \
  X(MustBeInputConstant) \
  X(InvalidNumber) \
  X(StatementStartingWithIndicator) \
  X(StatementStartingWithInvalidToken) \
  X(StatementStartingWithReturningFunctionCall) \
  X(NoRecursionAllowed) \
  X(IncompleteString) \
  X(WarningSubscopeSeries) \
  X(IncorrectAsset) \
  X(UnknownAsset) \
  X(IChimokuCloudError) \
  X(TopBottomDetectorError) \
  X(BrivantoWeisWaveError) \
  X(PowerMeterError) \
  X(EmptyParameter) \
  X(SingleMinus) \
  X(WarningNegativeDes) \
  X(WarningFunctionWithPosContext) \
  X(CodeAfterFinalEnd) \
  X(tr_InvalidFunction) \
  X(tr_ExpectedBroker) \
  X(tr_InvalidOffset) \
  X(tr_InvalidFactor) \
  X(tr_RequiredFactor) \
  X(tr_RequiredOffset) \
  X(tr_InvalidInterval) \
  X(tr_ExpectedInterval) \
  X(IndicatorNotSupport) \
  X(tr_ErrorFactor) \
  X(WarningHasFunctionConditionOnly) \
  X(tr_DivergenceDetectorError) \
  X(tr_InitializationIsNotAccepted) \
  X(tr_OnlyOneInitialization) \
  X(tr_InitializationBegin) \
  X(NestingTooDeep)
// clang-format on

struct TLanguageParserTexts {
#define VELMAR_PARSER_TEXT_FIELD(key) std::string key;
  VELMAR_PARSER_TEXT_KEYS(VELMAR_PARSER_TEXT_FIELD)
#undef VELMAR_PARSER_TEXT_FIELD
};

// A compilation may keep what these give past a release; a fresh call after the release fetches the texts again.
std::shared_ptr<const TLanguageLexerTexts> LanguageLexerTexts();
std::shared_ptr<const TLanguageParserTexts> LanguageParserTexts();

// Drops the texts and the shared built-in tables of the language, so that the next run fetches them anew in its own
// language. For the end of a run, once no compilation runs.
void ReleaseLanguageTables();

}  // namespace velmar
