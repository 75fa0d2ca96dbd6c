// Puts the translator in English before a fixture's members build any table of the language.
#pragma once

#include "core/translator.h"

namespace velmar::test {

struct TEnglishLanguage {
  TEnglishLanguage() { UseLanguage(TVelmarLanguage::EN_US); }
};

}  // namespace velmar::test
