#include "core/md5.h"

#include "platform/md5.h"
#include "platform/text.h"

namespace velmar {

std::string TMD5::AsString() { return BytesToHex(Final()); }

std::string TMD5::AsGUID() {
  std::string digits = AsString();
  for (const std::size_t position : {20, 16, 12, 8}) digits.insert(position, 1, '-');
  return '{' + digits + '}';
}

// Each order's password digest is one of these, made without a context of the general digests.
std::string GetMD5Text(std::string_view text) { return LowerCase(GetMD5TextUpper(text)); }

std::string GetMD5TextUpper(std::string_view text) { return BytesToHex(Md5(AsBytes(Utf8ToAnsi(text)))); }

}  // namespace velmar
