// The translated texts of program descriptions: what the strategy files and lists show about them. Fetched on first
// use and kept until the run ends; any thread may read them.
#pragma once

#include <memory>
#include <string>

namespace velmar {

struct TLanguageFunctionDescriptionTexts {
  std::string Yes;
  std::string No;
  std::string File;
  std::string User;
  std::string Math;
  std::string Examples;
  std::string ErrorNotExist;         // "%s": the strategy
  std::string ErrorEmpty;            // "%s": the strategy
  std::string ErrorCompiledVersion;  // "%s": the strategy
  std::string ErrorFileVersion;      // "%s": the strategy
  std::string ErrorDefault;          // "%s": the strategy
  std::string EmptySaveBlocked;      // "%s": the strategy
  std::string AtualizeParaAVersaoB;
};

std::shared_ptr<const TLanguageFunctionDescriptionTexts> LanguageFunctionDescriptionTexts();
void ReleaseFunctionDescriptionTexts();

}  // namespace velmar
