// The assistant's code items compiled by the Strix compiler through its port.
#include "strategy/assistant/velmar_ai_strix_adapter.h"

#include <gtest/gtest.h>

#include "chat/velmar_ai_strix_item.h"
#include "strategy/compiler/language_lexer.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

class VelmarAIStrixAdapter : public testing::Test, private test::TEnglishLanguage {
 protected:
  // Items reach the compiler through this global pointer, so it has to be set before a test builds
  // one. The destructor puts it back to null so that later fixtures don't inherit it.
  VelmarAIStrixAdapter() { g_VelmarAIStrixCompiler = &VelmarAIStrixCompiler(); }
  ~VelmarAIStrixAdapter() override { g_VelmarAIStrixCompiler = nullptr; }

  static TVelmarAIStrixItem CodeItem(std::string code) {
    TVelmarAIStrixItem item("session-7");
    item.SetItemType(1);
    item.SetRawText(std::move(code));
    return item;
  }
};

TEST_F(VelmarAIStrixAdapter, CodeCompilesOnTheFirstReadOfItsMarkupAndKeepsItsAdapter) {
  // The raw text holds a backslash and an n as two characters, and Build turns each pair into CR
  // LF. With false as its second argument Build leaves compiling to Markup, which is why the text
  // gains its closing CR LF only after that call.
  auto item = CodeItem("VAR X: FLOAT;\\nBEGIN\\n  X := 1;\\n  Plot(X);\\nEND;");
  ASSERT_TRUE(item.Build(true, false));
  EXPECT_EQ(item.Text(), "VAR X: FLOAT;\r\nBEGIN\r\n  X := 1;\r\n  Plot(X);\r\nEND;");
  item.Markup();
  auto* adapter = dynamic_cast<TVelmarAIStrixAdapter*>(item.Adapter());
  ASSERT_NE(adapter, nullptr);
  EXPECT_TRUE(adapter->ParseSuccess());
  EXPECT_EQ(adapter->SessionID(), "session-7");
  EXPECT_EQ(item.Text(), "VAR X: FLOAT;\r\nBEGIN\r\n  X := 1;\r\n  Plot(X);\r\nEND;\r\n");
  ASSERT_NE(adapter->Description(), nullptr);
  EXPECT_EQ(adapter->Description()->Kind(), StrategyKind::skVelmarAI);
  EXPECT_EQ(adapter->Description()->SessionID(), "session-7");
  EXPECT_TRUE(adapter->TypeSet().Contains(TFunctionType::ftSerie));
  EXPECT_EQ(item.Color(), c_clVelmarAINoColor);
  EXPECT_TRUE(adapter->Lexer().ReturnComments());
}

TEST_F(VelmarAIStrixAdapter, CodeThatDoesNotParseStillGivesADescriptionFromTheAssistant) {
  auto item = CodeItem("BEGIN X := ; END");
  // True as the second argument compiles within Build, so the adapter exists without a call to
  // Markup.
  ASSERT_TRUE(item.Build(true, true));
  auto* adapter = dynamic_cast<TVelmarAIStrixAdapter*>(item.Adapter());
  ASSERT_NE(adapter, nullptr);
  EXPECT_FALSE(adapter->ParseSuccess());
  ASSERT_NE(adapter->Description(), nullptr);
  EXPECT_EQ(adapter->Description()->Kind(), StrategyKind::skVelmarAI);
}

TEST_F(VelmarAIStrixAdapter, ABuildThatDoesNotKeepTheAdapterStillShowsTheCompiledCode) {
  auto item = CodeItem("BEGIN\\nEND;");
  ASSERT_TRUE(item.Build(false, true));
  // The raw text has no break after END; so the closing CR LF shows that the compiler ran,
  // although its adapter was not kept.
  EXPECT_EQ(item.Text(), "BEGIN\r\nEND;\r\n");
  EXPECT_EQ(item.Adapter(), nullptr);
}

TEST_F(VelmarAIStrixAdapter, SettingTheCodeCompilesItAgain) {
  TVelmarAIStrixAdapter adapter("s", "BEGIN X := ; END");
  EXPECT_FALSE(adapter.ParseSuccess());
  // Mixed breaks go in, CR LF and a lone LF, and both come out as CR LF.
  adapter.SetCode("BEGIN\r\nEND;\n");
  EXPECT_TRUE(adapter.ParseSuccess());
  EXPECT_EQ(adapter.Code(), "BEGIN\r\nEND;\r\n");
}

TEST(VelmarAISplitLines, CutsAtEachKindOfBreakAndLeavesNoLineAfterALastOne) {
  EXPECT_EQ(VelmarAISplitLines("a\r\nb\nc\rd"), (TStrings{"a", "b", "c", "d"}));
  // The first break ends "a" and the second ends an empty line; nothing follows it, so there is no
  // third entry.
  EXPECT_EQ(VelmarAISplitLines("a\r\n\r\n"), (TStrings{"a", ""}));
  EXPECT_EQ(VelmarAISplitLines(""), TStrings{});
}

}  // namespace
}  // namespace velmar
