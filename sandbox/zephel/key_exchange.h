// The server's half of the Zephel key exchange, with a throwaway RSA key.
#pragma once

#include <memory>

#include "sandbox/wire.h"

struct evp_pkey_st;

namespace velmar::sandbox {

class TKeyExchange {
 public:
  TKeyExchange();

  // The answer (114) to a key request (106). Status 0 is OK; 1 to 3 ask for another client version.
  TBytes CertificateFrame(std::uint8_t status = 0, std::string_view message = "") const;
  // The plain login (66) that an encrypted one (107) carries. Throws EWireError if it does not decrypt.
  TBytes DecryptLogin(TByteSpan frame) const;

 private:
  TBytes UnwrapKey(TByteSpan wrapped) const;

  std::shared_ptr<evp_pkey_st> m_Key;
};

}  // namespace velmar::sandbox
