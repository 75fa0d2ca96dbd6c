/*
 * Compiles small programs that name an asset as a constant, as an input or inside an expression,
 * and checks the errors, the warnings and the records left in the symbol table. The first fixture
 * works without a data loader, so a well-formed asset still draws a warning. The second one adds a
 * loader, which lets a test make an asset known before the parse or after it. In the latter case
 * the parser, kept alive by the compilation result, has to ask for another parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/custom_asset.h"
#include "model/market/ticker_info.h"
#include "support/log_capture.h"
#include "support/strix_fixture.h"
#include "support/strix_language.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

using test::CompileStrix;

// Keeps the order and the number of the events, so comparing the result with a one-element vector
// also proves that nothing else was reported.
std::vector<std::string> Messages(const std::vector<ParseEventRec>& events) {
  std::vector<std::string> messages;
  for (const ParseEventRec& event : events) messages.push_back(event.strMessage);
  return messages;
}

class StrixAssetLiterals : public testing::Test, private test::TEnglishLanguage {
 protected:
  const TLanguageParserTexts& Texts() const { return *texts; }
  // Fetched after the language base is built, and held for the whole test because Texts() returns
  // a reference into it.
  std::shared_ptr<const TLanguageParserTexts> texts = LanguageParserTexts();
};

TEST_F(StrixAssetLiterals, RefusedDeclarations) {
  const struct {
    const char* declaration;
    std::string message;
  } cases[] = {
      {"ASSET(\"PETR4\")", Texts().IncorrectAsset},
      {"ASSET(\"PETR 4\", \"B\")", Texts().IncorrectAsset},
      {"ASSET(\"PETR4\", \"BOVESPA\")", Texts().IncorrectAsset},
      {"ASSET(\"PETR4\", \"256\")", Texts().IncorrectAsset},
      {"ASSET(\"PETR4\", 1)", "Expected a broker but received: 1"},
      {"ASSET(\"PETR4\", \"B\", 1)", Texts().tr_RequiredOffset},
      {"ASSET(\"PETR4\", \"B\", 99, 1)", Texts().tr_InvalidInterval},
      {"ASSET(\"PETR4\", \"B\", 1, 5, 2)", Texts().tr_ErrorFactor},
      {"ASSET(\"PETR4\", \"B\", 2, 1, 1, 1)", Texts().IncorrectAsset},
  };
  for (const auto& c : cases) {
    const auto compiled = CompileStrix(std::string("CONST A = ") + c.declaration + ";\nBEGIN END");
    EXPECT_FALSE(compiled.bParsed) << c.declaration;
    // One refused declaration may lead to further errors, so the message is looked for among all
    // of them, not just at the front.
    const auto messages = Messages(compiled.Errors());
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end())
        << c.declaration << ": " << (messages.empty() ? "" : messages.front());
  }
}

// Without a data loader no asset is valid: the declaration compiles with a warning.
TEST_F(StrixAssetLiterals, AnAssetThatNoLoaderKnowsIsWarnedOf) {
  // The exchange may be a letter or a number; 66 is the character code of B. The record's strValue
  // keeps the form that was written, so the two do not give the same text.
  for (const char* exchange : {"B", "66"}) {
    const auto compiled = CompileStrix(std::string("CONST A = ASSET(\"petr4\", \"") + exchange +
                                       "\");\nVAR S: STRING;\nBEGIN S := \"petr4\"; Plot(Close); END");
    EXPECT_TRUE(compiled.bParsed) << exchange;
    EXPECT_EQ(Messages(compiled.Warnings()), std::vector<std::string>{Texts().UnknownAsset}) << exchange;
    // The ticker is upper-cased for the asset only; the same literal elsewhere keeps its text.
    const PNameRecord literal = compiled.Parser->SymbolTable()->FindName("A");
    ASSERT_TRUE(literal);
    EXPECT_EQ(literal->Id_DataType, TLanguageDataType::dtAsset);
    EXPECT_TRUE(literal->strValue.starts_with("PETR4_" + std::string(exchange) + "_")) << literal->strValue;
  }
  // The literal's own record keeps its text for its other uses.
  const auto compiled = CompileStrix("VAR S: STRING;\nBEGIN Plot(ASSET(\"petr4\", \"B\").Close); S := \"petr4\"; END");
  EXPECT_TRUE(compiled.bParsed);
  // A text literal is found in the table under its source form, quotes included, while strValue
  // holds it without them.
  const PNameRecord text = compiled.Parser->SymbolTable()->FindName("\"petr4\"");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->strValue, "petr4");
}

TEST_F(StrixAssetLiterals, AssetInputs) {
  // The number of values decides the type: two texts make A an asset, one text leaves N a string.
  // Only A can therefore draw the unknown asset warning, and it comes once.
  const auto compiled = CompileStrix("INPUT A(\"PETR4\", \"B\"); N(\"PETR4\");\nBEGIN Plot(A.Close); END");
  EXPECT_TRUE(compiled.bParsed) << (compiled.Errors().empty() ? "" : compiled.Errors().front().strMessage);
  EXPECT_EQ(Messages(compiled.Warnings()), std::vector<std::string>{Texts().UnknownAsset});
  const PNameRecord input = compiled.Parser->SymbolTable()->FindName("A");
  ASSERT_TRUE(input);
  EXPECT_EQ(input->Id_Type, IDType::Input_Type);
  EXPECT_EQ(input->Id_DataType, TLanguageDataType::dtAsset);
  const PNameRecord text = compiled.Parser->SymbolTable()->FindName("N");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Id_DataType, TLanguageDataType::dtString);

  const auto refused = CompileStrix("INPUT A(\"PETR4\", \"B\", 1);\nBEGIN END");
  EXPECT_FALSE(refused.bParsed);
  ASSERT_FALSE(refused.Errors().empty());
  EXPECT_EQ(refused.Errors().front().strMessage, Texts().tr_RequiredOffset);
}

// Members are built in this order and destroyed in reverse, so the folder, the clock and the log
// capture are there for the loader's whole life.
class StrixAssetRegistry : public StrixAssetLiterals {
 protected:
  TTempDataFolder folder;
  test::TTestClock clock{EncodeDateTime(2024, 1, 17, 12, 0, 0, 0)};
  TLogCapture log;
  test::TTestLoader market;
};

TEST_F(StrixAssetRegistry, AKnownAssetCompilesQuietly) {
  market.AddStock("PETR4");
  const auto compiled = CompileStrix("CONST A = ASSET(\"PETR4\", \"B\");\nBEGIN Plot(A.Close); END");
  EXPECT_TRUE(compiled.bParsed);
  // The streamed text is evaluated only when the expectation fails, that is, when there is a first
  // warning to take.
  EXPECT_TRUE(compiled.Warnings().empty()) << Messages(compiled.Warnings()).front();
}

TEST_F(StrixAssetRegistry, AnUnknownAssetAsksForAnotherParseWhenItsInformationArrives) {
  const auto compiled = CompileStrix("CONST A = ASSET(\"VALE3\", \"B\");\nBEGIN Plot(A.Close); END");
  EXPECT_TRUE(compiled.bParsed);
  EXPECT_EQ(Messages(compiled.Warnings()), std::vector<std::string>{Texts().UnknownAsset});
  EXPECT_TRUE(log.Contains("TLanguageParser.Parse: UnknownAsset AddInfoSubscriber VALE3"));
  int reparses = 0;
  // The parse has already subscribed for the asset's information; the callback is needed only when
  // that arrives. The count is read right after AddStock, so the request must come within that
  // call, and once.
  compiled.Parser->OnNeedReparse = [&] { ++reparses; };
  market.AddStock("VALE3");
  EXPECT_EQ(reparses, 1);
}

}  // namespace
}  // namespace velmar
