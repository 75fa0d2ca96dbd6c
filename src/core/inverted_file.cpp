#include "core/inverted_file.h"

#include "core/guarded.h"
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
  return Guarded([&] { ReplaceFile(path, Inverted(std::string(text))); },
                 [&](const std::string& error) {
                   AppendLogError("EncryptStringToFile: Error writing bytes to file + {}. E={}", path, error);
                 });
}

std::string DecryptStringFromFile(const std::string& path) {
  std::string text;
  Guarded([&] { text = SanitizeUtf8(Inverted(ReadFileText(path))); },
          [&](const std::string& error) {
            AppendLogError("DecryptStringFromFile: Error reading bytes from file {}. E={}", path, error);
          });
  return text;
}

}  // namespace velmar
