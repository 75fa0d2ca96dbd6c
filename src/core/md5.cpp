#include "core/md5.h"

#include "platform/text.h"

namespace velmar {

std::string TMD5::AsString() { return BytesToHex(Final()); }

std::string TMD5::AsGUID() {
  std::string digits = AsString();
  for (const std::size_t position : {20, 16, 12, 8}) digits.insert(position, 1, '-');
  return '{' + digits + '}';
}

std::string GetMD5Text(std::string_view text) { return HexDigest(THashAlgorithm::haMD5, Utf8ToAnsi(text)); }

std::string GetMD5TextUpper(std::string_view text) {
  TMD5 md5;
  md5.Update(Utf8ToAnsi(text));
  return md5.AsString();
}

}  // namespace velmar
