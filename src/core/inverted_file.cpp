#include "core/inverted_file.h"

#include "logging/log.h"
#include "platform/encodings.h"
#include "platform/files.h"

namespace velmar {
namespace {

std::string Inverted(std::string bytes) {
  for (char& byte : bytes) byte = static_cast<char>(~byte);
  return bytes;
}

}  // namespace

bool EncryptStringToFile(const std::string& path, std::string_view text) {
  try {
    ReplaceFile(path, Inverted(std::string(text)));
    return true;
  } catch (const std::exception& error) {
    AppendLogError("EncryptStringToFile: Error writing bytes to file + {}. E={}", path, error.what());
    return false;
  }
}

std::string DecryptStringFromFile(const std::string& path) {
  try {
    return SanitizeUtf8(Inverted(ReadFileText(path)));
  } catch (const std::exception& error) {
    AppendLogError("DecryptStringFromFile: Error reading bytes from file {}. E={}", path, error.what());
    return {};
  }
}

}  // namespace velmar
