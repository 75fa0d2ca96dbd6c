// The updater's translated texts, module "UpdateManagerU". Any thread.
#pragma once

#include <string>
#include <string_view>

namespace velmar {

const std::string& UpdateText(std::string_view key);
// "FileCorrupted" with the file's name in its place.
std::string FileCorruptedText(std::string_view name);

}  // namespace velmar
