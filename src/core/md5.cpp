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

namespace {

std::string HexText(const TMd5Digest& digest, std::string_view digits) {
  std::string hex(2 * digest.size(), '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    hex[2 * i] = digits[digest[i] >> 4];
    hex[2 * i + 1] = digits[digest[i] & 0xF];
  }
  return hex;
}

std::string DigestText(std::string_view text, std::string_view digits) {
  return HexText(Md5(AsBytes(Utf8ToAnsi(text))), digits);
}

}  // namespace

// Made without a context of the general digests, as each order's password digest is.
std::string GetMD5Text(std::string_view text) { return DigestText(text, "0123456789abcdef"); }

std::string GetMD5TextUpper(std::string_view text) { return DigestText(text, "0123456789ABCDEF"); }

std::string GetMD5TextOfAnsi(TByteSpan bytes) { return HexText(Md5(bytes), "0123456789abcdef"); }

}  // namespace velmar
