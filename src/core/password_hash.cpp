/*
 * Names password hash types for logs and converts text into the form each type calls for, either
 * directly, as a hex digest or through the 31-multiplier hash below.
 */
#include "core/password_hash.h"

#include <fmt/core.h>

#include <array>

#include "platform/crypto.h"
#include "platform/text.h"

namespace velmar {

std::string PasswordHashTypeToStr(TPasswordHashType type) {
  // phtSHA1 has no text and is logged by its number.
  constexpr std::array kTexts{"PlainText", "SHA1Upper", "SHA512", "Master", "Vosk", "SHA256"};
  const auto code = static_cast<std::size_t>(type);
  // The whole code is looked up, high bit included, so 133 is logged as a number.
  return code < kTexts.size() ? kTexts[code] : std::to_string(code);
}

std::string HashTextByType(TPasswordHashType type, std::string_view text) {
  using enum TPasswordHashType;
  // The high bit is dropped, so codes 128 apart hash alike.
  switch (static_cast<TPasswordHashType>(static_cast<std::uint8_t>(type) & 0x7F)) {
    case phtPlainText: return std::string(text);
    case phtSHA1Upper: return UpperCase(HexDigest(THashAlgorithm::haSHA1, text));
    case phtSHA512: return HexDigest(THashAlgorithm::haSHA512, text);
    case phtMaster: throw ENotSupportedException("Master is not supported on platforms");
    case phtVosk: return SaltedTextHash(text);
    case phtSHA256: return HexDigest(THashAlgorithm::haSHA256, text);
    case phtSHA1: return HexDigest(THashAlgorithm::haSHA1, text);
  }
  throw ENotSupportedException("HashType not supported");
}

std::string SaltedTextHash(std::string_view text) {
  std::uint32_t hash = 0;
  // Runs over UTF-16 units, suffix last, wrapping modulo 2^32; a character outside the basic plane
  // contributes two units.
  for (const char16_t unit : Utf8ToUtf16(text) + u"BERMIDE") hash = hash * 31 + unit;
  return fmt::format("{:08x}", hash);
}

}  // namespace velmar
