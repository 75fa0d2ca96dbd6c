#include "platform/crypto.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <utility>

#include "platform/files.h"
#include "platform/openssl_runtime.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

// A sealed block is the nonce, the cipher text and the tag.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;

void Check(bool succeeded, std::string_view operation) {
  if (succeeded) return;
  const auto code = static_cast<std::uint32_t>(ERR_peek_error());
  throw ECryptoError(fmt::format("{} failed. {}", operation, TakeOpenSslErrors()), code);
}

int Length(TByteSpan bytes) {
  Check(std::in_range<int>(bytes.size()), "Processing a block of 2 GB or more");
  return static_cast<int>(bytes.size());
}

// Fetched from the provider once: a method that is named by its legacy function is fetched again at every start of a
// digest, which costs more than the digest of a password. Kept for the life of the process.
const EVP_MD* DigestMethod(THashAlgorithm algorithm) {
  StartOpenSsl();
  constexpr std::array kLegacy{EVP_md5, EVP_sha1, EVP_sha256, EVP_sha384, EVP_sha512};
  static const auto fetched = [&] {
    std::array<const EVP_MD*, kLegacy.size()> methods{};
    for (std::size_t i = 0; i < methods.size(); ++i) {
      methods[i] = EVP_MD_fetch(nullptr, EVP_MD_get0_name(kLegacy[i]()), nullptr);
    }
    return methods;
  }();
  const std::size_t index = static_cast<std::size_t>(algorithm);
  // One that the provider does not offer fails as it did, when the digest starts.
  const EVP_MD* method = fetched.at(index);
  return method ? method : kLegacy.at(index)();
}

std::string KeyPath() { return JoinPath(DataDirectory(), "protection.key"); }

class TProtectionKey {
 public:
  // When two threads or processes race here, one file wins and both go on to read it.
  static void CreateIfMissing() {
    if (FileExists(KeyPath())) return;
    TProtectionKey key;
    FillRandom(key.m_Bytes);
    CreatePrivateFile(KeyPath(), key.m_Bytes);
  }

  // A damaged key is never replaced: restoring the file brings back everything that was sealed under it.
  void Load() {
    TFile file(KeyPath(), TFileMode::fmOpenRead);
    if (file.Size() != kKeySize || file.Read(m_Bytes) != kKeySize) {
      throw ECryptoError("The data-protection key is damaged", kInvalidDataError);
    }
  }

  ~TProtectionKey() { SecureWipe(m_Bytes); }

  const std::uint8_t* Data() const { return m_Bytes.data(); }

 private:
  std::array<std::uint8_t, kKeySize> m_Bytes{};
};

class TSecretCipher {
 public:
  enum TDirection { cdDecrypt = 0, cdEncrypt = 1 };

  TSecretCipher(TDirection direction, TByteSpan nonce, TByteSpan entropy) {
    StartOpenSsl();
    TProtectionKey key;
    key.Load();
    Check(m_Context && EVP_CipherInit_ex(Context(), EVP_aes_256_gcm(), nullptr, key.Data(), nonce.data(), direction),
          "Starting the cipher");
    Transform(entropy, nullptr);
  }

  // Without an output the bytes are associated data.
  void Transform(TByteSpan input, std::uint8_t* output) {
    int written = 0;
    Check(input.empty() || EVP_CipherUpdate(Context(), output, &written, input.data(), Length(input)), "The cipher");
  }

  void WriteTag(std::span<std::uint8_t> tag) {
    Check(Finish() && EVP_CIPHER_CTX_ctrl(Context(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) > 0, "The cipher");
  }

  bool MatchesTag(TByteSpan tag) {
    return EVP_CIPHER_CTX_ctrl(Context(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<std::uint8_t*>(tag.data())) > 0 &&
           Finish();
  }

 private:
  EVP_CIPHER_CTX* Context() { return m_Context.get(); }

  bool Finish() {
    std::array<std::uint8_t, EVP_MAX_BLOCK_LENGTH> nothing;
    int written = 0;
    return EVP_CipherFinal_ex(Context(), nothing.data(), &written) > 0;
  }

  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> m_Context{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
};

}  // namespace

THasher::THasher(THashAlgorithm algorithm) : m_Context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  Check(m_Context && EVP_DigestInit_ex2(m_Context.get(), DigestMethod(algorithm), nullptr), "Starting a digest");
}

void THasher::Update(TByteSpan bytes) {
  Check(EVP_DigestUpdate(m_Context.get(), bytes.data(), bytes.size()), "The digest");
}

void THasher::Update(std::string_view text) { Update(AsBytes(text)); }

TBytes THasher::Finish() {
  TBytes digest(EVP_MD_CTX_get_size(m_Context.get()));
  Finish(digest);
  return digest;
}

void THasher::Finish(std::span<std::uint8_t> digest) {
  const int size = EVP_MD_CTX_get_size(m_Context.get());
  if (!std::cmp_equal(digest.size(), size)) {
    throw ECryptoError(fmt::format("A digest of {} bytes was asked for into {}", size, digest.size()), 0);
  }
  Check(EVP_DigestFinal_ex(m_Context.get(), digest.data(), nullptr) &&
            EVP_DigestInit_ex2(m_Context.get(), nullptr, nullptr),
        "The digest");
}

TBytes Digest(THashAlgorithm algorithm, TByteSpan bytes) {
  THasher hasher(algorithm);
  hasher.Update(bytes);
  return hasher.Finish();
}

TBytes Digest(THashAlgorithm algorithm, std::string_view text) { return Digest(algorithm, AsBytes(text)); }

std::string HexDigest(THashAlgorithm algorithm, TByteSpan bytes) {
  return LowerCase(BytesToHex(Digest(algorithm, bytes)));
}

std::string HexDigest(THashAlgorithm algorithm, std::string_view text) { return HexDigest(algorithm, AsBytes(text)); }

TBytes Hmac(THashAlgorithm algorithm, TByteSpan key, TByteSpan message) {
  const EVP_MD* method = DigestMethod(algorithm);
  TBytes code(EVP_MD_get_size(method));
  // OpenSSL reads a null key as "no key", not as the empty one.
  const void* keyBytes = key.empty() ? static_cast<const void*>("") : key.data();
  Check(HMAC(method, keyBytes, Length(key), message.data(), message.size(), code.data(), nullptr), "HMAC");
  return code;
}

void FillRandom(std::span<std::uint8_t> bytes) {
  StartOpenSsl();
  Check(bytes.empty() || RAND_bytes(bytes.data(), Length(bytes)) == 1, "Drawing random bytes");
}

TBytes RandomBytes(std::size_t count) {
  TBytes bytes(count);
  FillRandom(bytes);
  return bytes;
}

void SecureWipe(std::span<std::uint8_t> bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

void SecureWipe(std::string& text) {
  text.resize(text.capacity());  // the rest of a longer, earlier value may lie behind the end
  OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

TBytes SealSecret(TByteSpan plain, TByteSpan entropy) {
  TProtectionKey::CreateIfMissing();
  TBytes sealed(kNonceSize + plain.size() + kTagSize);
  const auto nonce = std::span(sealed).first(kNonceSize);
  FillRandom(nonce);
  TSecretCipher cipher(TSecretCipher::cdEncrypt, nonce, entropy);
  cipher.Transform(plain, sealed.data() + kNonceSize);
  cipher.WriteTag(std::span(sealed).last(kTagSize));
  return sealed;
}

TBytes OpenSecret(TByteSpan sealed, TByteSpan entropy) {
  if (sealed.size() >= kNonceSize + kTagSize && FileExists(KeyPath())) {
    TBytes plain(sealed.size() - kNonceSize - kTagSize);
    TSecretCipher cipher(TSecretCipher::cdDecrypt, sealed.first(kNonceSize), entropy);
    cipher.Transform(sealed.subspan(kNonceSize, plain.size()), plain.data());
    if (cipher.MatchesTag(sealed.last(kTagSize))) return plain;
    SecureWipe(plain);
  }
  throw ECryptoError("The protected data is invalid", kInvalidDataError);
}

}  // namespace velmar
