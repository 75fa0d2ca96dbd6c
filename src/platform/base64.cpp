#include "platform/base64.h"

#include <openssl/evp.h>

#include <algorithm>

#include "platform/text.h"

namespace velmar {

std::string Base64Encode(TByteSpan bytes) {
  TBytes encoded((bytes.size() + 2) / 3 * 4 + 1);
  encoded.resize(EVP_EncodeBlock(encoded.data(), bytes.data(), static_cast<int>(bytes.size())));
  return std::string(AsChars(encoded));
}

std::optional<TBytes> TryBase64Decode(std::string_view text) {
  std::string digits(text);
  std::erase_if(digits, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  digits.erase(digits.find_last_not_of('=') + 1);
  const auto isDigit = [](char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '+' || c == '/'; };
  if (digits.size() % 4 == 1 || !std::ranges::all_of(digits, isDigit)) return std::nullopt;

  // OpenSSL takes whole groups only, and turns their padding into zero bytes.
  const std::size_t size = digits.size() * 3 / 4;
  digits.resize((digits.size() + 3) / 4 * 4, '=');
  TBytes bytes(digits.size() / 4 * 3);
  if (size > 0) EVP_DecodeBlock(bytes.data(), AsBytes(digits).data(), static_cast<int>(digits.size()));
  bytes.resize(size);
  return bytes;
}

}  // namespace velmar
