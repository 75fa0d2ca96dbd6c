// Puts the translator in English before a fixture's members build any table of the language. Tables that an earlier
// test built in another language are dropped, as at the end of a run, so that they are made again in English.
#pragma once

#include "core/translator.h"
#include "strategy/compiler/language_texts.h"

namespace velmar::test {

struct TEnglishLanguage {
  TEnglishLanguage() {
    if (CurrentLanguage() != TVelmarLanguage::EN_US) ReleaseLanguageTables();
    UseLanguage(TVelmarLanguage::EN_US);
  }
};

}  // namespace velmar::test
