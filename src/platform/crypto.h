// Digests, random bytes and the encryption of stored secrets. Any thread. Failures throw ECryptoError.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/exceptions.h"

struct evp_md_ctx_st;

namespace velmar {

class ECryptoError : public Exception {
 public:
  ECryptoError(const std::string& message, std::uint32_t code) : Exception(message), m_nCode(code) {}
  std::string_view ClassName() const override { return "ECryptoError"; }
  std::uint32_t Code() const { return m_nCode; }

 private:
  std::uint32_t m_nCode;
};

// The code of a protected block that is damaged, or was made with another key or entropy.
inline constexpr std::uint32_t kInvalidDataError = 13;

enum class THashAlgorithm : std::uint8_t { haMD5, haSHA1, haSHA256, haSHA384, haSHA512 };

// A digest of data that comes in pieces.
class THasher {
 public:
  explicit THasher(THashAlgorithm algorithm);

  void Update(TByteSpan bytes);
  void Update(std::string_view text);
  // Also starts the next digest.
  TBytes Finish();
  // The same into `digest`, which holds exactly the digest's size, for a caller that makes many.
  void Finish(std::span<std::uint8_t> digest);

 private:
  std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> m_Context;
};

TBytes Digest(THashAlgorithm algorithm, TByteSpan bytes);
TBytes Digest(THashAlgorithm algorithm, std::string_view text);
// In lower case.
std::string HexDigest(THashAlgorithm algorithm, TByteSpan bytes);
std::string HexDigest(THashAlgorithm algorithm, std::string_view text);

TBytes Hmac(THashAlgorithm algorithm, TByteSpan key, TByteSpan message);

void FillRandom(std::span<std::uint8_t> bytes);
TBytes RandomBytes(std::size_t count);

// Zeroes memory in a way that the optimiser cannot drop. The text is emptied too.
void SecureWipe(std::span<std::uint8_t> bytes);
void SecureWipe(std::string& text);

// AES-256-GCM under a random key kept in the data folder, made by the first SealSecret. The entropy is associated
// data: a block opens only with the entropy that sealed it.
TBytes SealSecret(TByteSpan plain, TByteSpan entropy);
TBytes OpenSecret(TByteSpan sealed, TByteSpan entropy);

}  // namespace velmar
