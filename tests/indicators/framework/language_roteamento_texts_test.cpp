// The texts of the strategy runtime's events and states.
#include <gtest/gtest.h>

#include "core/translator.h"
#include "indicators/framework/language_roteamento_data_types.h"

namespace velmar::test {
namespace {

TEST(LanguageRoteamentoTexts, EachTextIsTheOneOfItsKey) {
  UseLanguage(TVelmarLanguage::EN_US);
  const TLanguageRoteamentoTexts& texts = LanguageRoteamentoTexts();
  // The pairs hold references into the texts object, so the loop has to compare them before
  // ReleaseTranslator runs. "Buy and sell" is expected of two fields, LotBuySell and EventBoth, so
  // a mix-up between those two would go unnoticed.
  const std::pair<const std::string&, const char*> cases[] = {
      {texts.LotBuySell, "Buy and sell"},
      {texts.LotSellOnly2, "Sells only"},
      {texts.EventRobotFunctionDeleted, "Robot function deleted"},
      {texts.EventBoth, "Buy and sell"},
      {texts.UserZero, "Zeroed by the user"},
      {texts.LocalRefenceUpdated, "Local reference updated"},
      {texts.Limit, "Limit"},
      {texts.PausedRisk, "Paused by risk control"},
  };
  // A std::string against a const char* compares characters, not addresses.
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
  ReleaseTranslator();
}

}  // namespace
}  // namespace velmar::test
