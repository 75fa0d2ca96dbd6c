#include "net/openssl_wrapper.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>

#include "platform/crypto.h"
#include "platform/exceptions.h"
#include "platform/openssl_runtime.h"

namespace velmar {
namespace {

template <class T, auto Free>
using TOwned = std::unique_ptr<T, decltype([](T* object) { Free(object); })>;

using TCipherContext = TOwned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using TKey = TOwned<EVP_PKEY, EVP_PKEY_free>;
using TKeyContext = TOwned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using TStream = TOwned<BIO, BIO_free>;

constexpr int c_nMinRsaBits = 1024;
constexpr int c_nRsaBitsStep = 256;

// OpenSSL's own account of the failure is dropped: left in the thread's queue it would confuse the next TLS call.
void Require(bool succeeded, std::string_view failure) {
  if (succeeded) return;
  ERR_clear_error();
  throw Exception(std::string(failure));
}

int LengthOf(TByteSpan bytes) { return static_cast<int>(bytes.size()); }

struct TGcmDirection {
  int nEncrypt;
  std::string_view strInitFailure;
  std::string_view strIVLengthFailure;
  std::string_view strKeyFailure;
};

constexpr TGcmDirection c_Encryption{1, "EVP_EncryptInit_ex failed", "EVP_CIPHER_CTX_ctrl for IV length failed",
                                     "EVP_EncryptInit_ex (key/IV) failed"};
constexpr TGcmDirection c_Decryption{0, "EVP_DecryptInit_ex failed", "Setting IV length failed",
                                     "Setting key/IV failed"};

TCipherContext StartGcm(const TGcmDirection& direction, TByteSpan key, TByteSpan iv) {
  StartOpenSsl();
  TCipherContext context(EVP_CIPHER_CTX_new());
  Require(context != nullptr, "Could not create Cipher context");
  Require(EVP_CipherInit_ex(context.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr, direction.nEncrypt) == 1,
          direction.strInitFailure);
  Require(!iv.empty() && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, LengthOf(iv), nullptr) == 1,
          direction.strIVLengthFailure);
  Require(key.size() == TOpenSSLWrapper::c_nAesKeySize &&
              EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), iv.data(), direction.nEncrypt) == 1,
          direction.strKeyFailure);
  return context;
}

// GCM gives one byte for each that it takes, and none when it finishes.
bool RunGcm(const TCipherContext& context, TByteSpan input, TBytes& output) {
  int written = 0;
  return input.empty() || EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), LengthOf(input)) == 1;
}

bool FinishGcm(const TCipherContext& context) {
  std::uint8_t unused[EVP_MAX_BLOCK_LENGTH];
  int written = 0;
  return EVP_CipherFinal_ex(context.get(), unused, &written) == 1;
}

TStream StreamOver(TByteSpan bytes) {
  StartOpenSsl();
  return TStream(BIO_new_mem_buf(bytes.data(), LengthOf(bytes)));
}

// Without it OpenSSL would ask on the host's terminal for the password of an encrypted key.
constexpr pem_password_cb* RefusePassword = [](auto...) { return -1; };

TKey ReadPublicKey(TByteSpan pem) {
  const TStream stream = StreamOver(pem);
  std::uint8_t* der = nullptr;
  long size = 0;
  if (!stream ||
      !PEM_bytes_read_bio(&der, &size, nullptr, PEM_STRING_RSA_PUBLIC, stream.get(), RefusePassword, nullptr)) {
    return nullptr;
  }
  const std::uint8_t* cursor = der;
  TKey key(d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, size));
  OPENSSL_free(der);
  return key;
}

TKey ReadPrivateKey(TByteSpan pem) {
  const TStream stream = StreamOver(pem);
  return TKey(stream ? PEM_read_bio_PrivateKey(stream.get(), nullptr, RefusePassword, nullptr) : nullptr);
}

bool WritePublicKey(BIO* stream, const TKey& key) {
  std::uint8_t* der = nullptr;
  const int size = i2d_PublicKey(key.get(), &der);
  const bool written = size > 0 && PEM_write_bio(stream, PEM_STRING_RSA_PUBLIC, "", der, size) > 0;
  OPENSSL_free(der);
  return written;
}

bool WritePrivateKey(BIO* stream, const TKey& key) {
  return PEM_write_bio_PrivateKey_traditional(stream, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

// Empty on failure.
TBytes PemOf(const TKey& key, bool (*write)(BIO*, const TKey&)) {
  const TStream stream(BIO_new(BIO_s_mem()));
  if (!key || !stream || !write(stream.get(), key)) return {};
  TBytes pem(BIO_ctrl_pending(stream.get()));
  BIO_read(stream.get(), pem.data(), LengthOf(pem));
  return pem;
}

TBytes RunOaep(const TKey& key, TByteSpan input, decltype(EVP_PKEY_encrypt_init)* start,
               decltype(EVP_PKEY_encrypt)* run, std::string_view failure) {
  const TKeyContext context(EVP_PKEY_CTX_new(key.get(), nullptr));
  TBytes output(EVP_PKEY_get_size(key.get()));
  std::size_t size = output.size();
  Require(context && start(context.get()) > 0 &&
              EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) > 0 &&
              run(context.get(), output.data(), &size, input.data(), input.size()) > 0,
          failure);
  output.resize(size);
  return output;
}

}  // namespace

bool TOpenSSLWrapper::Load() {
  StartOpenSsl();
  return true;
}

TBytes TOpenSSLWrapper::AesEncrypt(TByteSpan plain, TByteSpan key, TByteSpan iv, std::size_t tagLength) {
  const TCipherContext context = StartGcm(c_Encryption, key, iv);
  TBytes cipher(plain.size() + tagLength);
  Require(RunGcm(context, plain, cipher), "AES encryption failed");
  Require(FinishGcm(context), "AES encryption finalization failed");
  const std::span tag = std::span(cipher).last(tagLength);
  Require(!tag.empty() && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, LengthOf(tag), tag.data()) == 1,
          "Failed to retrieve AES-GCM tag");
  return cipher;
}

TBytes TOpenSSLWrapper::AesDecrypt(TByteSpan cipherAndTag, TByteSpan key, TByteSpan iv, std::size_t tagLength) {
  Require(cipherAndTag.size() >= tagLength, "AES decryption failed");
  const TCipherContext context = StartGcm(c_Decryption, key, iv);
  TBytes tag = ToBytes(cipherAndTag.last(tagLength));
  Require(!tag.empty() && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, LengthOf(tag), tag.data()) == 1,
          "Setting GCM tag failed");
  TBytes plain(cipherAndTag.size() - tagLength);
  Require(RunGcm(context, cipherAndTag.first(plain.size()), plain), "AES decryption failed");
  Require(FinishGcm(context), "AES decryption authentication failed");
  return plain;
}

TBytes TOpenSSLWrapper::EncryptWithRSA(TByteSpan publicKeyPem, TByteSpan data) {
  const TKey key = ReadPublicKey(publicKeyPem);
  Require(key != nullptr, "Could not read RSA public key. Key Len: " + std::to_string(publicKeyPem.size()));
  return RunOaep(key, data, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, "RSA encryption failed");
}

TBytes TOpenSSLWrapper::DecryptWithRSA(TByteSpan privateKeyPem, TByteSpan cipher) {
  const TKey key = ReadPrivateKey(privateKeyPem);
  Require(key && EVP_PKEY_is_a(key.get(), "RSA"), "Could not read RSA private key");
  return RunOaep(key, cipher, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, "RSA decryption failed");
}

std::optional<TRSAKeyPair> TOpenSSLWrapper::GenerateRSAKeyPair(int bits) {
  StartOpenSsl();
  Require(bits >= c_nMinRsaBits, "RSA minimum key size is 1024");
  Require(bits % c_nRsaBitsStep == 0, "RSA key must me multiple of 256");
  const TKey key(EVP_RSA_gen(bits));  // with the public exponent 65537
  TRSAKeyPair pair{PemOf(key, WritePrivateKey), PemOf(key, WritePublicKey)};
  ERR_clear_error();
  if (pair.PrivateKey.empty() || pair.PublicKey.empty()) return std::nullopt;
  return pair;
}

TBytes TOpenSSLWrapper::GenerateRandomKey() {
  constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Bytes from here on would favour the first characters.
  constexpr std::size_t evenRange = 256 - 256 % alphabet.size();
  TBytes key;
  key.reserve(c_nAesKeySize);
  while (key.size() < c_nAesKeySize) {
    std::uint8_t draw = 0;
    FillRandom({&draw, 1});
    if (draw < evenRange) key.push_back(alphabet[draw % alphabet.size()]);
  }
  return key;
}

}  // namespace velmar
