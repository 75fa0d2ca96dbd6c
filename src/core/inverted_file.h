// Text files with every byte inverted: the stored form of the server lists. It hides nothing from anyone who looks,
// so it is no place for a secret. Any thread. Failures are logged, not thrown.
#pragma once

#include <string>
#include <string_view>

namespace velmar {

// False when the file could not be written.
bool EncryptStringToFile(const std::string& path, std::string_view text);
// Empty when the file could not be read.
std::string DecryptStringFromFile(const std::string& path);

}  // namespace velmar
