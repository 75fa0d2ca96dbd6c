// A throwaway certificate authority for loopback TLS servers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_data_folder.h"

namespace velmar {

// What a server needs, both as PEM.
struct TTestIdentity {
  std::string strCertificate;
  std::string strKey;
};

struct TTestIdentityOptions {
  std::vector<std::string> Names{"localhost", "127.0.0.1"};  // host names and IPv4 addresses
  int nValidFromDay = -1;                                    // counted from the real today
  int nValidToDay = 1;
};

class TTestAuthority {
 public:
  TTestAuthority();
  ~TTestAuthority();

  // Makes the library trust this authority for as long as it lives. It sets SSL_CERT_FILE, so call it before threads
  // start.
  void Trust();
  TTestIdentity Issue(const TTestIdentityOptions& options = {}) const;

 private:
  struct TSigner;

  std::unique_ptr<TSigner> m_Signer;
  std::string m_strFile;
  std::optional<TScopedEnvironment> m_TrustVariable;
};

}  // namespace velmar
