#include "support/test_authority.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>

#include "platform/crypto.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/openssl_runtime.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr long kSecondsPerDay = 86'400;

void Check(bool succeeded) {
  if (!succeeded) throw Exception("Cannot make a test certificate. " + TakeOpenSslErrors());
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
struct TTestAuthority::TSigner {
  TSigner(const std::string& commonName, int fromDay, int toDay) {
    X509* certificate = Certificate.get();
    X509_set_version(certificate, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), fromDay * kSecondsPerDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate), toDay * kSecondsPerDay);
    Check(X509_set_pubkey(certificate, Key.get()) &&
          X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                                     AsBytes(commonName).data(), static_cast<int>(commonName.size()), -1, 0));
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

  TTestIdentity ToIdentity() const {
    return {ToPem([&](BIO* out) { return PEM_write_bio_X509(out, Certificate.get()); }), ToPem([&](BIO* out) {
              return PEM_write_bio_PrivateKey(out, Key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            })};
  }

  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> Key{EVP_EC_gen("P-256"), EVP_PKEY_free};
  std::unique_ptr<X509, void (*)(X509*)> Certificate{X509_new(), X509_free};
};

TTestAuthority::TTestAuthority()
    : m_Signer(std::make_unique<TSigner>("Test CA " + BytesToHex(RandomBytes(4)), -30, 30)) {
  m_Signer->AddExtension(NID_basic_constraints, "critical,CA:TRUE");
  m_Signer->Sign(*m_Signer);
}

TTestAuthority::~TTestAuthority() { DeleteFile(m_strFile); }

void TTestAuthority::Trust() {
  if (m_TrustVariable) return;
  m_strFile = CreateUniqueFile(std::filesystem::temp_directory_path(), "velmar-ca-");
  TFile(m_strFile, TFileMode::fmCreate).Write(m_Signer->ToIdentity().strCertificate);
  m_TrustVariable.emplace("SSL_CERT_FILE", m_strFile);
}

TTestIdentity TTestAuthority::Issue(const TTestIdentityOptions& options) const {
  TSigner server(options.Names.at(0), options.nValidFromDay, options.nValidToDay);
  std::vector<std::string> names;
  for (const std::string& name : options.Names) names.push_back((IsDigit(name.back()) ? "IP:" : "DNS:") + name);
  server.AddExtension(NID_subject_alt_name, Join(names, ","));
  m_Signer->Sign(server);
  return server.ToIdentity();
}

}  // namespace velmar
