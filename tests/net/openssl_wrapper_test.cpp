#include "net/openssl_wrapper.h"

#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <set>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace velmar {
namespace {

using Ssl = TOpenSSLWrapper;

auto Fails(const std::string& message) { return testing::ThrowsMessage<Exception>(testing::StrEq(message)); }

// Empty when the tag does not authenticate.
TBytes DecryptGcmDirectly(TBytes cipher, const TBytes& key, const TBytes& iv) {
  const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  TBytes plain(cipher.size() - 16);
  int size = 0;
  EVP_DecryptInit_ex(context.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, 16, nullptr);
  EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), iv.data());
  EVP_DecryptUpdate(context.get(), plain.data(), &size, cipher.data(), static_cast<int>(plain.size()));
  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, 16, cipher.data() + plain.size());
  return EVP_DecryptFinal_ex(context.get(), plain.data(), &size) == 1 ? plain : TBytes();
}

TBytes DecryptOaepDirectly(const TBytes& privatePem, const TBytes& cipher) {
  BIO* stream = BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(stream, nullptr, nullptr, nullptr);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
  TBytes plain(cipher.size());
  std::size_t size = plain.size();
  EVP_PKEY_decrypt_init(context);
  EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING);
  plain.resize(EVP_PKEY_decrypt(context, plain.data(), &size, cipher.data(), cipher.size()) > 0 ? size : 0);
  EVP_PKEY_CTX_free(context);
  EVP_PKEY_free(key);
  BIO_free(stream);
  return plain;
}

TEST(OpenSslWrapper, AesMatchesThePublishedGcmVectors) {
  const TBytes key(16);
  const TBytes iv(12);
  EXPECT_EQ(BytesToHex(Ssl::AesEncrypt({}, key, iv, 16)), "58E2FCCEFA7E3061367F1D57A4E7455A");
  const TBytes cipher = HexToBytes("0388DACE60B6A392F328C2B971B2FE78AB6E47D42CEC13BDF53A67B21257BDDF");
  EXPECT_EQ(Ssl::AesEncrypt(TBytes(16), key, iv, 16), cipher);
  EXPECT_EQ(Ssl::AesDecrypt(cipher, key, iv, 16), TBytes(16));
}

TEST(OpenSslWrapper, AesTakesAnyLengthAndNoticesTampering) {
  const TBytes key = Ssl::GenerateRandomKey();
  const TBytes iv = Ssl::GenerateRandomKey();
  const TBytes plain(10'000, 'p');
  TBytes cipher = Ssl::AesEncrypt(plain, key, iv, 16);
  EXPECT_EQ(DecryptGcmDirectly(cipher, key, iv), plain);
  EXPECT_EQ(Ssl::AesDecrypt(cipher, key, iv, 16), plain);

  cipher[5] ^= 1;
  EXPECT_THAT([&] { Ssl::AesDecrypt(cipher, key, iv, 16); }, Fails("AES decryption authentication failed"));
  EXPECT_THAT([&] { Ssl::AesDecrypt(TBytes(15), key, iv, 16); }, Fails("AES decryption failed"));
  EXPECT_THAT([&] { Ssl::AesEncrypt(plain, TBytes(8), iv, 16); }, Fails("EVP_EncryptInit_ex (key/IV) failed"));
}

TEST(OpenSslWrapper, AesRefusesAnIVKeyOrTagThatGcmCannotTake) {
  const TBytes key(16);
  const TBytes iv(12);
  const TBytes cipher = Ssl::AesEncrypt(TBytes(4), key, iv, 16);
  EXPECT_THAT([&] { Ssl::AesEncrypt(TBytes(4), key, {}, 16); }, Fails("EVP_CIPHER_CTX_ctrl for IV length failed"));
  EXPECT_THAT([&] { Ssl::AesDecrypt(cipher, key, {}, 16); }, Fails("Setting IV length failed"));
  EXPECT_THAT([&] { Ssl::AesDecrypt(cipher, TBytes(8), iv, 16); }, Fails("Setting key/IV failed"));
  for (const std::size_t tagLength : {0, 17}) {
    EXPECT_THAT([&] { Ssl::AesEncrypt(TBytes(4), key, iv, tagLength); }, Fails("Failed to retrieve AES-GCM tag"));
    EXPECT_THAT([&] { Ssl::AesDecrypt(TBytes(20), key, iv, tagLength); }, Fails("Setting GCM tag failed"));
  }
  // A shorter tag is a tag all the same, and only it is checked.
  const TBytes shortTagged = Ssl::AesEncrypt(TBytes(4), key, iv, 12);
  EXPECT_EQ(shortTagged.size(), 16u);
  EXPECT_EQ(Ssl::AesDecrypt(shortTagged, key, iv, 12), TBytes(4));
}

TEST(OpenSslWrapper, RsaUsesOaepAndPkcs1Keys) {
  const TRSAKeyPair pair = Ssl::GenerateRSAKeyPair(1024).value();
  EXPECT_TRUE(AsChars(pair.PublicKey).starts_with("-----BEGIN RSA PUBLIC KEY-----\n"));
  EXPECT_TRUE(AsChars(pair.PrivateKey).starts_with("-----BEGIN RSA PRIVATE KEY-----\n"));

  const TBytes longest(128 - 42, 'k');
  const TBytes cipher = Ssl::EncryptWithRSA(pair.PublicKey, longest);
  EXPECT_EQ(DecryptOaepDirectly(pair.PrivateKey, cipher), longest);
  EXPECT_EQ(Ssl::DecryptWithRSA(pair.PrivateKey, cipher), longest);

  EXPECT_THAT([&] { Ssl::EncryptWithRSA(pair.PublicKey, TBytes(128 - 41)); }, Fails("RSA encryption failed"));
  EXPECT_THAT([&] { Ssl::DecryptWithRSA(pair.PrivateKey, TBytes(128, 1)); }, Fails("RSA decryption failed"));
  EXPECT_THAT([&] { Ssl::EncryptWithRSA(AsBytes("junk"), longest); },
              Fails("Could not read RSA public key. Key Len: 4"));
  EXPECT_THAT([&] { Ssl::DecryptWithRSA({}, cipher); }, Fails("Could not read RSA private key"));
  EXPECT_THAT([] { Ssl::GenerateRSAKeyPair(1023); }, Fails("RSA minimum key size is 1024"));
  EXPECT_THAT([] { Ssl::GenerateRSAKeyPair(1344); }, Fails("RSA key must me multiple of 256"));
}

TEST(OpenSslWrapper, RandomKeysUseEveryLetterAndDigitEvenly) {
  std::string drawn;
  for (int i = 0; i < 3100; ++i) drawn += AsChars(Ssl::GenerateRandomKey());
  ASSERT_EQ(drawn.size(), 3100U * 16);
  EXPECT_TRUE(std::ranges::all_of(drawn, [](char c) { return IsAsciiLetter(c) || IsDigit(c); }));
  EXPECT_EQ(std::set(drawn.begin(), drawn.end()).size(), 62U);
  // An even draw gives 6400 +- 75 of the first eight characters; a byte taken modulo 62 would give 7750.
  EXPECT_NEAR(std::ranges::count_if(drawn, [](char c) { return c <= '7'; }), 6400, 600);
}

}  // namespace
}  // namespace velmar
