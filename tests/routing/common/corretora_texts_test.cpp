/*
 * Checks that CorretoraTexts() fills one shared set on its first call, in the language chosen by
 * then, and hands out that same object afterwards.
 */
#include "routing/common/corretora_texts.h"

#include <gtest/gtest.h>

#include "core/translator.h"

namespace velmar {
namespace {

TEST(CorretoraTexts, AreFetchedOnceInTheLanguageOfTheirFirstUse) {
  UseLanguage(TVelmarLanguage::EN_US);
  const TCorretoraTexts& texts = CorretoraTexts();
  EXPECT_EQ(texts.strErrorWaitingAction, "Already sent, please wait for a response");
  EXPECT_EQ(texts.strErrorTesouroServerOffline, "No treasure server connection");
  EXPECT_EQ(texts.strStopDefinitionError, "Strategy not created as specified. Stop definition %s not found!");
  EXPECT_EQ(texts.strAccounts, "accounts");
  EXPECT_EQ(texts.strEmptyPassword, "The password can not be empty");
  EXPECT_EQ(texts.strActiveRobotsOnThisAccount, "You have active robots on this account, please disable them first.");
  EXPECT_EQ(texts.strErrorCantFindInstance, "Instance not found");
  EXPECT_EQ(texts.strUndefinedType, "Unknown strategy type");
  // This text is Portuguese even while English is chosen.
  EXPECT_EQ(texts.strCarregandoContas, "Carregando contas...");

  // The set is already filled, so the switch must change neither its texts nor its address.
  // English is put back because the language outlives this test.
  UseLanguage(TVelmarLanguage::PT_BR);
  EXPECT_EQ(CorretoraTexts().strErrorWaitingAction, "Already sent, please wait for a response");
  EXPECT_EQ(&CorretoraTexts(), &texts);
  UseLanguage(TVelmarLanguage::EN_US);
}

}  // namespace
}  // namespace velmar
