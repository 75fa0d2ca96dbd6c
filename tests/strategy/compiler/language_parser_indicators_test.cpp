/*
 * Compiles calls of indicators and checks how their arguments, line selectors and bar offsets end
 * up in the coder's indicator list and intermediate code, and which errors or warnings they raise.
 * Most tests wrap one call in a Plot through the fixture's Call helper and stop short of
 * generating code; one runs a program over bars. The last fixture looks at the symbol table
 * instead: it puts the indicator catalogue in place, has the language registered over it, and
 * compares names, parameters and default texts with what the language offers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "indicators/framework/indicator_catalogue.h"
#include "strategy/compiler/language_keywords.h"
#include "strategy/library/language_indicator_functions.h"
#include "support/bar_calc_serie.h"
#include "support/strix_fixture.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

using test::CompileStrix;
using IT = InstructionType;

// Positions are dropped and order is kept; tests that care for columns read the event records
// themselves.
std::vector<std::string> Messages(const std::vector<ParseEventRec>& events) {
  std::vector<std::string> messages;
  for (const ParseEventRec& event : events) messages.push_back(event.strMessage);
  return messages;
}

// Gives an empty text when there is no error, so it can be streamed into the failure message of a
// compilation that succeeded.
std::string FirstError(const test::TStrixCompilation& compiled) {
  return compiled.Errors().empty() ? std::string() : compiled.Errors().front().strMessage;
}

class StrixIndicatorCalls : public testing::Test, private test::TEnglishLanguage {
 protected:
  const TLanguageParserTexts& Texts() const { return *texts; }
  std::shared_ptr<const TLanguageParserTexts> texts = LanguageParserTexts();

  // The program Plot(<call>); and the one indicator call it makes.
  static test::TStrixCompilation Call(const std::string& strCall, const std::string& strDeclarations = {}) {
    // The declarations are joined directly to BEGIN, so a caller ends them with its own semicolon
    // and line break. The intermediate code can be read although no code is generated.
    return CompileStrix(strDeclarations + "BEGIN Plot(" + strCall + "); END", {.bGenerate = false});
  }
  // The values of the call's parameters: integers as they are, floats by their value.
  static std::vector<double> Values(const test::TStrixCompilation& compiled) {
    std::vector<double> values;
    // Anything but exactly one indicator gives an empty list, as does a call without parameters;
    // tests check bParsed beside it.
    if (compiled.Coder().Indicators().size() != 1) return values;
    for (const PNameRecord parameter : compiled.Coder().Indicators()[0]->lstParameters) {
      const bool isFloat = parameter->Id_DataType == TLanguageDataType::dtFloat;
      values.push_back(isFloat ? parameter->dValue : static_cast<double>(parameter->nValue));
    }
    return values;
  }
};

// Defaults are written into the call's own parameter list, so a short call and its full form look
// alike afterwards: SMA(9) holds 9, 0, 0. Booleans are read through nValue, TRUE as 1. Names are
// found in any case, and an indicator with nothing required may be called without parentheses, as
// BTCSpread is.
TEST_F(StrixIndicatorCalls, LeftOutOptionalParametersTakeTheirDefaults) {
  const struct {
    const char* call;
    std::vector<double> values;
  } cases[] = {
      {"SMA(9)", {9, 0, 0}},
      {"sma(21, 2)", {21, 2, 0}},
      {"EMA(9)", {9, 0}},
      {"SlowStochastic(14)", {14, 3, 0}},
      {"FastStochastic(14)", {14, 1, 0}},
      {"FullStochastic(5)", {5, 3, 0}},
      {"DivergenceDetector(5, 6)", {5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"DivergenceDetector(5, 6, TRUE)", {5, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"HighestVolumePrice(3)", {3, 1, 1, 1, 1, 1}},
      {"VolumeAtPrice(3)", {3, 1, 0, 1, 1, 1}},
      {"RenkoVTwo(20, 2.5, 1)", {20, 2.5, 1, 0, 0, 0}},
      {"PowerMeter(1)", {1, 0, 0, 0}},
      {"BTCSpread", {0}},
      {"FinancialVol(TRUE)", {1, 0}},
      {"AccuDistr", {}},
      {"AccuDistr()", {}},
  };
  for (const auto& c : cases) {
    const auto compiled = Call(c.call);
    EXPECT_TRUE(compiled.bParsed) << c.call << ": " << FirstError(compiled);
    EXPECT_EQ(Values(compiled), c.values) << c.call;
  }
}

// An argument must be a single constant or input. Where something else stands, the message starts
// with the token found there: the parenthesis, X, or N after a minus sign, since an input cannot
// be negated. After a good constant the call must go on or close, so 9 + 1 fails at the plus with
// another message.
TEST_F(StrixIndicatorCalls, RefusedCalls) {
  const struct {
    const char* call;
    std::string message;
  } cases[] = {
      {"BollingerBands(2, 20, 5)", "The value 5 is not valid for the parameter \"Type\"."},
      {"SMA(9, 4)", "The value 4 is not valid for the parameter \"ValueType\"."},
      {"RSI(12, 2)", "The value 2 is not valid for the parameter \"Type\"."},
      // The sign stays with the value: -1 is refused where 1 is allowed.
      {"BollingerBands(2, 20, -1)", "The value -1 is not valid for the parameter \"Type\"."},
      {"SMA((1 + 1))", "(" + Texts().MustBeInputConstant},
      {"SMA(X)", "X" + Texts().MustBeInputConstant},
      {"SMA(-N)", "N" + Texts().MustBeInputConstant},
      {"SMA()", ")" + Texts().MustBeInputConstant},
      {"SMA(9 + 1)", Texts().AfterFunctionParametersMust},
      {"SMA(9, 0, 0, 1)", Texts().EndOfFunction},
      {"SMA(1.5)", Texts().DifferentType},
      {"SMA(\"9\")", Texts().DifferentType},
      {"DivergenceDetector(5)", Texts().WrongNumberParameters + "DivergenceDetector"},
      {"BollingerBands", Texts().WrongNumberParameters + "BollingerBands"},
      {"AccuDistr(1)", Texts().Missed},
      {"SMA(9)|1.5|", Texts().IndexArray},
      {"SMA(9)|1", Texts().IsMissingModule},
  };
  for (const auto& c : cases) {
    // N and X are declared for every case, so that SMA(X) and SMA(-N) fail for the kind of the
    // name and not because it is unknown.
    const auto compiled = Call(c.call, "INPUT N(9);\nVAR X: INTEGER;\n");
    EXPECT_FALSE(compiled.bParsed) << c.call;
    const auto messages = Messages(compiled.Errors());
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end())
        << c.call << ": " << FirstError(compiled);
  }
}

// A constant argument keeps its sign, as a constant does anywhere else.
TEST_F(StrixIndicatorCalls, ANegativeArgumentIsPassedNegative) {
  // The sign is applied to the constant's value: M is -9, so -M is passed as 9. A leading plus is
  // accepted and leaves 20 as it is.
  for (const auto& [call, values] : {std::pair{"ROC(-9, 3, 0)", std::vector<double>{-9, 3, 0}},
                                     std::pair{"BollingerBands(-2.5, +20, 0)", std::vector<double>{-2.5, 20, 0}},
                                     std::pair{"ROC(-M, 3, 0)", std::vector<double>{9, 3, 0}}}) {
    const auto compiled = Call(call, "CONST M = -9;\n");
    EXPECT_TRUE(compiled.bParsed) << call << ": " << FirstError(compiled);
    EXPECT_EQ(Values(compiled), values) << call;
  }
}

// Only the deviation is a float, so the literal 2 needs the one cast while 20 and 0 stay integers.
// lstCastLines gives the line of the ItoF in the intermediate code; its result, not the literal,
// becomes the call's first parameter.
TEST_F(StrixIndicatorCalls, AnIntegerForAFloatParameterIsConvertedOnce) {
  const auto compiled = Call("BollingerBands(2, 20, 0)");
  ASSERT_TRUE(compiled.bParsed) << FirstError(compiled);
  const IndicatorCallRec& call = *compiled.Coder().Indicators()[0];
  ASSERT_EQ(call.lstCastLines.size(), 1u);
  const ThreeAddresCode& cast = *compiled.Coder().IntermediateCode().at(call.lstCastLines[0].nLine);
  EXPECT_EQ(cast.Instruction, IT::ItoF);
  EXPECT_EQ(cast.ResultOp, call.lstParameters[0]);
  EXPECT_EQ(cast.Op1->nValue, 2);
  EXPECT_EQ(call.lstParameters[0]->Id_DataType, TLanguageDataType::dtFloat);
}

// The allowed values are checked for constants only. A literal 5 is refused as the bands' type in
// RefusedCalls, but an input of 9 compiles, as its value is not held against the list.
TEST_F(StrixIndicatorCalls, InputsAreAcceptedWhateverTheirValue) {
  const auto compiled = Call("BollingerBands(D, 20, T)", "INPUT D(2.0); T(9);\n");
  EXPECT_TRUE(compiled.bParsed) << FirstError(compiled);
}

TEST_F(StrixIndicatorCalls, TheCallReadsItsLineThroughTheSelectorAndItsOffset) {
  // The bar offset 2 travels as the second operand of the read, while the line selector 1 is
  // pushed just before it. The Pop that must follow has no result operand: it only takes the
  // selector off the stack again. The three instructions have to stay neighbours for the checks
  // below.
  const auto compiled = Call("MACD(26, 12, 9)[2]|1|");
  ASSERT_TRUE(compiled.bParsed) << FirstError(compiled);
  const auto& code = compiled.Coder().IntermediateCode();
  const auto read =
      std::find_if(code.begin(), code.end(), [](const auto& c) { return c->Instruction == IT::CopFrInd; });
  ASSERT_NE(read, code.end());
  EXPECT_EQ((*read)->Op1->strName, "MACD");
  EXPECT_EQ((*read)->Op2->nValue, 2);
  EXPECT_EQ((*read)->nIndicatorIndex, 0);
  const ThreeAddresCode& push = **(read - 1);
  EXPECT_EQ(push.Instruction, IT::Push);
  EXPECT_EQ(push.Op1->nValue, 1);
  EXPECT_EQ((*(read + 1))->Instruction, IT::Pop);
  EXPECT_EQ((*(read + 1))->ResultOp, nullptr);

  // Without a selector the first line is read; two equal calls share one indicator.
  const auto twice = Call("SMA(9) + SMA(9, 0, 0)");
  ASSERT_TRUE(twice.bParsed) << FirstError(twice);
  // Calls are compared after the defaults are filled in: SMA(9) has become 9, 0, 0 and so matches
  // the second call.
  EXPECT_EQ(twice.Coder().Indicators().size(), 1u);
}

TEST_F(StrixIndicatorCalls, WarningsOverTheName) {
  const struct {
    const char* call;
    std::string warning;
  } cases[] = {
      {"TopBottomDetector(2)", Texts().TopBottomDetectorError},
      {"BrivantoWeisWave(3)", Texts().BrivantoWeisWaveError},
      {"PowerMeter(0)", Texts().PowerMeterError},
      {"DivergenceDetector(5, 5)", Texts().tr_DivergenceDetectorError},
      {"IchimokuCloud(9, 26, 52)|2|", Texts().IChimokuCloudError},
  };
  for (const auto& c : cases) {
    const auto compiled = CompileStrix(std::string("BEGIN\n  Plot(") + c.call + ");\nEND", {.bGenerate = false});
    EXPECT_TRUE(compiled.bParsed) << c.call << ": " << FirstError(compiled);
    ASSERT_EQ(Messages(compiled.Warnings()), std::vector<std::string>{c.warning}) << c.call;
    const ParseEventRec& warning = compiled.Warnings()[0];
    EXPECT_EQ(warning.nLine, 2) << c.call;
    EXPECT_EQ(warning.nStartCol, 8) << c.call;
  }
  // The cloud's warning depends on the selector: 2 draws it, while 1 or no selector does not.
  for (const char* quiet : {"IchimokuCloud(9, 26, 52)|1|", "IchimokuCloud(9, 26, 52)"})
    EXPECT_TRUE(Call(quiet).Warnings().empty()) << quiet;
}

// A negative display offset draws the line with values of bars still to come, as a negative displacement reads them:
// the same warning, over the argument, and the call passes it on as it stands.
TEST_F(StrixIndicatorCalls, ANegativeDisplayOffsetIsWarnedOfOverTheArgument) {
  const struct {
    const char* before;  // the call up to the offset
    const char* after;
  } calls[] = {
      {"VSS(2, 5, ", ")"},
      {"SafeZoneUpTrend(2, 10, ", ")"},
      {"SafeZoneDownTrend(2, 10, ", ")"},
      {"RenkoVTwo(20, 2, ", ")"},
      {"FuraTeto(2, ", ")"},
      {"FuraChao(2, ", ")"},
  };
  for (const auto& call : calls) {
    // "  Plot(" puts the call at column 8.
    const int offsetColumn = 8 + static_cast<int>(std::string(call.before).size());
    // The sign may be written in the call or come from a constant; both must warn, since it is the
    // resulting value that counts.
    for (const char* offset : {"-3", "M"}) {
      const std::string text = std::string(call.before) + offset + call.after;
      const auto compiled = CompileStrix("CONST M = -3;\nBEGIN\n  Plot(" + text + ");\nEND", {.bGenerate = false});
      ASSERT_TRUE(compiled.bParsed) << text << ": " << FirstError(compiled);
      ASSERT_EQ(Messages(compiled.Warnings()), std::vector<std::string>{Texts().WarningNegativeDes}) << text;
      const ParseEventRec& warning = compiled.Warnings()[0];
      EXPECT_EQ(warning.nLine, 3) << text;
      EXPECT_EQ(warning.nStartCol, offsetColumn) << text;
      EXPECT_EQ(warning.nEndCol, offsetColumn + static_cast<int>(std::string(offset).size())) << text;
      ASSERT_EQ(compiled.Coder().Indicators().size(), 1u) << text;
      const auto& parameters = compiled.Coder().Indicators()[0]->lstParameters;
      // The commas before the offset give its index among the parameters: two in the first call,
      // so index 2. Commas are counted because the calls place the offset at different positions.
      const auto at = static_cast<std::size_t>(std::ranges::count(std::string(call.before), ','));
      ASSERT_GT(parameters.size(), at) << text;
      EXPECT_EQ(parameters[at]->nValue, -3) << text;
    }
    // A negated zero is still zero, so the minus sign alone must not bring the warning.
    for (const char* offset : {"0", "3", "-0"}) {
      const std::string text = std::string(call.before) + offset + call.after;
      const auto compiled = Call(text);
      EXPECT_TRUE(compiled.bParsed) << text << ": " << FirstError(compiled);
      EXPECT_TRUE(compiled.Warnings().empty()) << text;
    }
  }
  // The other arguments, and an offset of another kind (the volume profile's), may be negative unwarned.
  for (const char* quiet : {"VSS(-2, 5, 0)", "FuraTeto(-2, 20)", "HighestVolume(2, -1)", "ROC(-9, 3, 0)"}) {
    const auto compiled = Call(quiet);
    EXPECT_TRUE(compiled.bParsed) << quiet << ": " << FirstError(compiled);
    EXPECT_TRUE(compiled.Warnings().empty()) << quiet;
  }
}

// A price is a natural selector here, so 10.5 is accepted, whereas SMA(9)|1.5| is refused. An
// integer is turned into a float by an ItoF instruction rather than refused.
TEST_F(StrixIndicatorCalls, OnlyVolumeAtPriceTakesAFloatSelector) {
  const auto compiled = Call("VolumeAtPrice(2)|10.5|");
  EXPECT_TRUE(compiled.bParsed) << FirstError(compiled);
  // An integer selector is converted for it.
  const auto integer = Call("VolumeAtPrice(2)|10|");
  ASSERT_TRUE(integer.bParsed) << FirstError(integer);
  const auto& code = integer.Coder().IntermediateCode();
  // Instructions may have no first operand, so Op1 is tested before its value is read.
  EXPECT_TRUE(std::any_of(code.begin(), code.end(),
                          [](const auto& c) { return c->Instruction == IT::ItoF && c->Op1 && c->Op1->nValue == 10; }));
}

// The asset before the dot is recorded with the indicator, whether it is a constant or an input;
// bInput marks the latter. PowerMeter(0) compiles with a warning on its own, but is an error on
// another asset.
TEST_F(StrixIndicatorCalls, OnAnotherAsset) {
  const auto compiled = CompileStrix("CONST A = ASSET(\"VALE3\", \"B\");\nBEGIN Plot(A.SMA(9)); END");
  ASSERT_TRUE(compiled.bParsed) << FirstError(compiled);
  EXPECT_TRUE(compiled.Parser->CustomAssetOrIndicator());
  const auto& indicators = compiled.Coder().Indicators();
  ASSERT_EQ(indicators.size(), 1u);
  ASSERT_NE(indicators[0]->AssetRec, nullptr);
  EXPECT_EQ(indicators[0]->AssetRec->strTicker, "VALE3");

  const auto input = CompileStrix("INPUT A(\"VALE3\", \"B\");\nBEGIN Plot(A.RSI(12, 1)); END");
  ASSERT_TRUE(input.bParsed) << FirstError(input);
  ASSERT_EQ(input.Coder().Indicators().size(), 1u);
  ASSERT_NE(input.Coder().Indicators()[0]->AssetRec, nullptr);
  EXPECT_TRUE(input.Coder().Indicators()[0]->AssetRec->bInput);

  const auto refused = CompileStrix("CONST A = ASSET(\"VALE3\", \"B\");\nBEGIN Plot(A.PowerMeter(0)); END");
  EXPECT_FALSE(refused.bParsed);
  EXPECT_EQ(FirstError(refused), Texts().IndicatorNotSupport);
}

// Indicator calls read 0: no calculator is attached to them.
TEST_F(StrixIndicatorCalls, ACompiledCallRunsAndReadsZero) {
  // This program is generated and run. The + 1 shows that the value read takes part in the
  // expression: 0 + 1 gives 1 on each bar, the first one included, where no earlier bar exists.
  test::TStrixRun run("BEGIN Plot(SMA(9)); Plot2(MACD(26, 12, 9)[1]|1| + 1); END", {10, 11, 12});
  ASSERT_TRUE(run.compiled.bParsed) << FirstError(run.compiled);
  EXPECT_TRUE(run.RunAll());
  EXPECT_EQ(run.result.Line(0), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(run.result.Line(1), (std::vector<double>{1, 1, 1}));
}

// The catalogue as a run has it, in place before the language is registered.
struct TCatalogueInPlace {
  // Any language registered earlier is released after the catalogue is filled, so that the next
  // symbol table registers it anew and finds the catalogue's descriptions.
  TCatalogueInPlace() {
    InitIndicatorCatalogue();
    ReleaseRegisteredLanguage();
  }
  // The reverse order matters: the language goes first, so no registration built on this catalogue
  // outlives it and reaches a later test.
  ~TCatalogueInPlace() {
    ReleaseRegisteredLanguage();
    FreeIndicatorCatalogue();
  }
};

// Bases are built in the order listed and before the members, so the table is created with the
// catalogue in place and destroyed before it is freed. Moving the catalogue into a member below
// the table would break that.
class StrixIndicatorFunctions : public testing::Test, private test::TEnglishLanguage, private TCatalogueInPlace {
 protected:
  TLanguageSymbolTable table;
};

TEST_F(StrixIndicatorFunctions, EveryRowIsAnIndicatorNameOfItsKind) {
  for (const TIndicatorFunctionRow& row : IndicatorFunctionRows()) {
    const PNameRecord name = table.FindName(row.strName);
    ASSERT_NE(name, nullptr) << row.strName;
    // LastFind speaks of the latest search, so it has to be asked before any other FindName.
    EXPECT_EQ(table.LastFind(), SymbolTableType::sstIndicator) << row.strName;
    EXPECT_EQ(name->Id_Type, IDType::Indicator_Type) << row.strName;
    EXPECT_EQ(name->Id_DataType, TLanguageDataType::dtFloat) << row.strName;
    // The record's offset field carries the ordinal of the indicator type, which ties the name to
    // its catalogue row.
    EXPECT_EQ(name->nOffset, Ord(row.Type)) << row.strName;
    EXPECT_EQ(name->strPrettyName, row.strName);
    EXPECT_EQ(name->pOverloadRecord, nullptr) << row.strName;
    ASSERT_NE(name->FunctionDesc, nullptr) << row.strName;
    const TIndicatorCatalogueRow* entry = FindIndicator(row.Type);
    ASSERT_NE(entry, nullptr) << row.strName;
    EXPECT_EQ(name->FunctionDesc->Summary(), TStrings{entry->strDescription}) << row.strName;
    EXPECT_EQ(name->FunctionDesc->Help(), "") << row.strName;
    EXPECT_TRUE(name->FunctionDesc->Categories().empty()) << row.strName;
    EXPECT_EQ(name->FunctionDesc->ListReturns() != nullptr, row.strName == "PowerMeter") << row.strName;
  }
  // The whole table is counted, so adding or removing an indicator name means changing this
  // number. The loop above would not notice a name that has no row.
  EXPECT_EQ(table.Indicators().size(), 131u);
  EXPECT_EQ(table.FindName("dipdim")->strPrettyName, "DiPDiM");
  EXPECT_EQ(*table.FindName("PowerMeter")->FunctionDesc->ListReturns(), TStrings{"Agressor"});
}

TEST_F(StrixIndicatorFunctions, ParametersAsTheLanguageNamesThem) {
  // Parameters are listed in the order in which a call passes them, so a swapped pair fails as a
  // wrong name does.
  const auto params = [&](const char* strName) {
    std::vector<std::string> names;
    const auto& description = *table.FindName(strName)->FunctionDesc;
    for (std::int32_t i = 0; i < description.ParamCount(); ++i) names.push_back(description.GetParam(i).Name);
    return names;
  };
  EXPECT_EQ(params("DruskIndex"), (std::vector<std::string>{"AverageIntervalR", "TypeR", "AverageInterval1", "Type1",
                                                            "AverageInterval2", "Type2"}));
  EXPECT_EQ(params("DTOscillator"),
            (std::vector<std::string>{"StochasticPeriod", "IntervalSK", "TypeSK", "IntervalSD", "TypeSD"}));
  EXPECT_EQ(params("Kelbrin"),
            (std::vector<std::string>{"Risk", "Calculation Mode", "Interval", "Deviation", "Using VWAP", "Using ATR"}));
  EXPECT_EQ(params("AutoFibonacciCustom"), (std::vector<std::string>{"Interval", "Level Value"}));
  EXPECT_EQ(params("FinancialVol"), (std::vector<std::string>{"VolumeProjected", "AggressorOnly"}));
  EXPECT_EQ(params("IchimokuCloud"), (std::vector<std::string>{"Tenkan-Sen", "Kijun-Sen", "SenkouSpanB"}));

  const auto& bollinger = *table.FindName("BollingerBands")->FunctionDesc;
  // A default value does not make a parameter optional: the deviation carries 2, yet no parameter
  // may be left out and its default text is empty.
  EXPECT_EQ(bollinger.OptionalParamCount(), 0);
  const ParamRec deviation = bollinger.GetParam(0);
  EXPECT_EQ(deviation.ParamType, TLanguageDataType::dtFloat);
  EXPECT_EQ(deviation.DefaultValue, 2);
  EXPECT_EQ(deviation.Value, 2);
  EXPECT_EQ(deviation.DefaultStr, "");

  const auto& stochastic = *table.FindName("SlowStochastic")->FunctionDesc;
  // IsVarParam marks the parameters that may be left out. Here they are the last two of three,
  // which is why SlowStochastic(14) compiles and gets 3 and 0.
  EXPECT_EQ(stochastic.OptionalParamCount(), 2);
  EXPECT_FALSE(stochastic.GetParam(0).IsVarParam);
  EXPECT_TRUE(stochastic.GetParam(1).IsVarParam);
  EXPECT_TRUE(stochastic.GetParam(2).IsVarParam);

  // The default texts.
  const auto defaults = [&](const char* strName) {
    std::vector<std::string> texts;
    const auto& description = *table.FindName(strName)->FunctionDesc;
    for (std::int32_t i = 0; i < description.ParamCount(); ++i) texts.push_back(description.GetParam(i).DefaultStr);
    return texts;
  };
  // Booleans are written True here, though a compiled call holds them as 1. An empty text does not
  // prove that a parameter is required: SMA has three empty ones, yet SMA(9) gets zeros for the
  // last two.
  EXPECT_EQ(defaults("PowerMeter"), (std::vector<std::string>{"0", "0", "0", "0"}));
  EXPECT_EQ(defaults("VolumeAtPrice"), (std::vector<std::string>{"", "1", "0", "True", "True", "True"}));
  EXPECT_EQ(defaults("HighestVolume"), (std::vector<std::string>{"", "1", "1", "True", "True", "True"}));
  EXPECT_EQ(defaults("SMA"), (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace velmar
