#include "sandbox/zephel/key_exchange.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "sandbox/zephel/framing.h"

namespace velmar::sandbox {
namespace {

constexpr int kTagSize = 16;

// AES-128 in GCM mode; the tag follows the ciphertext.
TBytes Unseal(TBytes sealed, TByteSpan key, TByteSpan iv) {
  if (key.size() != 16 || iv.size() != 16 || sealed.size() <= kTagSize) throw EWireError("Wrong key, IV or tag size");
  TBytes plain(sealed.size() - kTagSize);
  const std::shared_ptr<EVP_CIPHER_CTX> owner(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  EVP_CIPHER_CTX* cipher = owner.get();
  int count = 0;
  const bool authentic = EVP_DecryptInit_ex(cipher, EVP_aes_128_gcm(), nullptr, nullptr, nullptr) &&
                         EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_IVLEN, std::ssize(iv), nullptr) &&
                         EVP_DecryptInit_ex(cipher, nullptr, nullptr, key.data(), iv.data()) &&
                         EVP_DecryptUpdate(cipher, plain.data(), &count, sealed.data(), std::ssize(plain)) &&
                         EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_TAG, kTagSize, &sealed[plain.size()]) &&
                         EVP_DecryptFinal_ex(cipher, plain.data(), &count);
  if (!authentic) throw EWireError("The encrypted login fails its tag");
  return plain;
}

}  // namespace

TKeyExchange::TKeyExchange() : m_Key(EVP_RSA_gen(2048), EVP_PKEY_free) {
  if (!m_Key) throw std::runtime_error("Cannot make an RSA key");
}

TBytes TKeyExchange::CertificateFrame(std::uint8_t status, std::string_view message) const {
  const std::shared_ptr<BIO> memory(BIO_new(BIO_s_mem()), BIO_free);
  // Clients read the bare PKCS#1 form only.
  TBytes der(i2d_PublicKey(m_Key.get(), nullptr));
  std::uint8_t* cursor = der.data();
  i2d_PublicKey(m_Key.get(), &cursor);
  PEM_write_bio(memory.get(), PEM_STRING_RSA_PUBLIC, "", der.data(), std::ssize(der));
  char* pem = nullptr;
  const std::size_t size = BIO_get_mem_data(memory.get(), &pem);
  return ZephelReply(114, TFields().U8(0).U8(status).Text16(message).Text16({pem, size}));
}

TBytes TKeyExchange::DecryptLogin(TByteSpan frame) const {
  TFieldReader in = ReadZephelRequest(frame);
  const TBytes sealed = in.Raw(in.U16());
  const TBytes key = UnwrapKey(in.Raw(in.U16()));
  return ZephelRequest(66, TFields().Raw(Unseal(sealed, key, in.Raw(in.U16()))));
}

TBytes TKeyExchange::UnwrapKey(TByteSpan wrapped) const {
  const std::shared_ptr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(m_Key.get(), nullptr), EVP_PKEY_CTX_free);
  TBytes key(EVP_PKEY_get_size(m_Key.get()));
  std::size_t size = key.size();
  if (EVP_PKEY_decrypt_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_decrypt(context.get(), key.data(), &size, wrapped.data(), wrapped.size()) <= 0) {
    throw EWireError("The key of the encrypted login does not decrypt");
  }
  key.resize(size);
  return key;
}

}  // namespace velmar::sandbox
