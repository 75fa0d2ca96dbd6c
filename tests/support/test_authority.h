// The sandbox's throwaway certificate authority, which a test can make the library trust.
#pragma once

#include <optional>
#include <string>

#include "sandbox/authority.h"
#include "support/temp_data_folder.h"

namespace velmar {

using TTestIdentity = sandbox::TIdentity;
using TTestIdentityOptions = sandbox::TIdentityOptions;

class TTestAuthority : public sandbox::TAuthority {
 public:
  ~TTestAuthority();

  // Makes the library trust this authority for as long as it lives. It sets SSL_CERT_FILE, so call it before threads
  // start.
  void Trust();

 private:
  std::string m_strFile;
  std::optional<TScopedEnvironment> m_TrustVariable;
};

}  // namespace velmar
