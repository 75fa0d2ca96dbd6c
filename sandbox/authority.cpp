#include "sandbox/authority.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <random>
#include <stdexcept>

namespace velmar::sandbox {
namespace {

constexpr long kSecondsPerDay = 86'400;

void Check(bool succeeded) {
  if (!succeeded) throw std::runtime_error(fmt::format("Certificate failure, OpenSSL error {:X}", ERR_get_error()));
}

std::string ToPem(const auto& write) {
  const std::unique_ptr<BIO, int (*)(BIO*)> memory(BIO_new(BIO_s_mem()), BIO_free);
  Check(write(memory.get()));
  char* text = nullptr;
  const long size = BIO_get_mem_data(memory.get(), &text);
  return std::string(text, size);
}

}  // namespace

// A key and the certificate that names it.
struct TAuthority::TSigner {
  TSigner(const std::string& commonName, int fromDay, int toDay) {
    X509* certificate = Certificate.get();
    X509_set_version(certificate, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), fromDay * kSecondsPerDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate), toDay * kSecondsPerDay);
    Check(X509_set_pubkey(certificate, Key.get()) &&
          X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0));
  }

  void AddExtension(int id, const std::string& value) {
    const std::unique_ptr<X509_EXTENSION, void (*)(X509_EXTENSION*)> extension(
        X509V3_EXT_conf_nid(nullptr, nullptr, id, value.c_str()), X509_EXTENSION_free);
    Check(extension && X509_add_ext(Certificate.get(), extension.get(), -1));
  }

  void Sign(TSigner& subject) const {
    Check(X509_set_issuer_name(subject.Certificate.get(), X509_get_subject_name(Certificate.get())) &&
          X509_sign(subject.Certificate.get(), Key.get(), EVP_sha256()));
  }

  TIdentity ToIdentity() const {
    return {ToPem([&](BIO* out) { return PEM_write_bio_X509(out, Certificate.get()); }), ToPem([&](BIO* out) {
              return PEM_write_bio_PrivateKey(out, Key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            })};
  }

  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> Key{EVP_EC_gen("P-256"), EVP_PKEY_free};
  std::unique_ptr<X509, void (*)(X509*)> Certificate{X509_new(), X509_free};
};

TAuthority::TAuthority()
    : m_Signer(std::make_unique<TSigner>(fmt::format("Sandbox CA {:08X}", std::random_device()()), -30, 30)) {
  m_Signer->AddExtension(NID_basic_constraints, "critical,CA:TRUE");
  m_Signer->Sign(*m_Signer);
}

TAuthority::~TAuthority() = default;

std::string TAuthority::Certificate() const { return m_Signer->ToIdentity().strCertificate; }

TIdentity TAuthority::Issue(const TIdentityOptions& options) const {
  TSigner server(options.Names.at(0), options.nValidFromDay, options.nValidToDay);
  std::vector<std::string> names;
  for (const std::string& name : options.Names) names.push_back((std::isdigit(name.back()) ? "IP:" : "DNS:") + name);
  server.AddExtension(NID_subject_alt_name, fmt::format("{}", fmt::join(names, ",")));
  m_Signer->Sign(server);
  return server.ToIdentity();
}

std::shared_ptr<SSL_CTX> NewServerContext(const TIdentity& identity) {
  const std::string pem = identity.strCertificate + identity.strKey;
  const std::shared_ptr<BIO> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  const std::shared_ptr<X509> certificate(PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr), X509_free);
  const std::shared_ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  Check(SSL_CTX_use_certificate(context.get(), certificate.get()) && SSL_CTX_use_PrivateKey(context.get(), key.get()));
  return context;
}

}  // namespace velmar::sandbox
