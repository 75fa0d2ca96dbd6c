// The ciphers of the encrypted login: AES-128-GCM, and RSA with OAEP padding. Any thread. A failure throws Exception.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/bytes.h"

namespace velmar {

// PEM texts in the PKCS#1 forms. The private key is not encrypted.
struct TRSAKeyPair {
  TBytes PrivateKey;
  TBytes PublicKey;
};

class TOpenSSLWrapper {
 public:
  static constexpr std::size_t c_nAesKeySize = 16;

  TOpenSSLWrapper() = delete;

  // OpenSSL is linked, so this only starts it and is always true. The operations do not depend on the call.
  static bool Load();

  // The ciphertext is followed by its tag.
  static TBytes AesEncrypt(TByteSpan plain, TByteSpan key, TByteSpan iv, std::size_t tagLength);
  static TBytes AesDecrypt(TByteSpan cipherAndTag, TByteSpan key, TByteSpan iv, std::size_t tagLength);

  // `data` must be at least 42 bytes shorter than the modulus.
  static TBytes EncryptWithRSA(TByteSpan publicKeyPem, TByteSpan data);
  static TBytes DecryptWithRSA(TByteSpan privateKeyPem, TByteSpan cipher);

  // Throws unless `bits` is a multiple of 256 from 1024 on. Nothing when OpenSSL could not make the pair.
  static std::optional<TRSAKeyPair> GenerateRSAKeyPair(int bits);
  // An AES key or IV: 16 ASCII letters and digits from the secure random source.
  static TBytes GenerateRandomKey();
};

inline bool LoadOpenSSLBinding() { return TOpenSSLWrapper::Load(); }

}  // namespace velmar
