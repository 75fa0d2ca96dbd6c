#include "core/md5.h"

#include <array>
#include <cstring>
#include <string_view>
#include <tuple>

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

// The two digits of every byte. Each order's password digest is written in its text: a byte's digits are copied as one
// pair onto the stack, and the text into the string once.
using TDigitPairs = std::array<std::array<char, 2>, 256>;

constexpr TDigitPairs DigitPairs(std::string_view digits) {
  TDigitPairs pairs{};
  for (std::size_t byte = 0; byte < pairs.size(); ++byte) pairs[byte] = {digits[byte >> 4], digits[byte & 0xF]};
  return pairs;
}

constexpr TDigitPairs c_LowerDigits = DigitPairs("0123456789abcdef");
constexpr TDigitPairs c_UpperDigits = DigitPairs("0123456789ABCDEF");

std::string HexText(const TMd5Digest& digest, const TDigitPairs& pairs) {
  std::array<char, 2 * std::tuple_size_v<TMd5Digest>> hex;
  for (std::size_t i = 0; i < digest.size(); ++i) std::memcpy(&hex[2 * i], pairs[digest[i]].data(), 2);
  return std::string(hex.data(), hex.size());
}

std::string DigestText(std::string_view text, const TDigitPairs& pairs) {
  return HexText(Md5(AsBytes(Utf8ToAnsi(text))), pairs);
}

}  // namespace

// Made without a context of the general digests, as each order's password digest is.
std::string GetMD5Text(std::string_view text) { return DigestText(text, c_LowerDigits); }

std::string GetMD5TextUpper(std::string_view text) { return DigestText(text, c_UpperDigits); }

std::string GetMD5TextOfAnsi(TByteSpan bytes) { return HexText(Md5(bytes), c_LowerDigits); }

}  // namespace velmar
