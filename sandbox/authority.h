// A throwaway certificate authority for loopback TLS servers. Its keys live in memory only.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct ssl_ctx_st;

namespace velmar::sandbox {

// What a server needs, both as PEM.
struct TIdentity {
  std::string strCertificate;
  std::string strKey;
};

struct TIdentityOptions {
  std::vector<std::string> Names{"localhost", "127.0.0.1"};  // host names and IPv4 addresses
  int nValidFromDay = -1;                                    // counted from the real today
  int nValidToDay = 30;
};

class TAuthority {
 public:
  TAuthority();
  ~TAuthority();

  // As PEM: what a client must trust.
  std::string Certificate() const;
  TIdentity Issue(const TIdentityOptions& options = {}) const;

 private:
  struct TSigner;

  std::unique_ptr<TSigner> m_Signer;
};

std::shared_ptr<ssl_ctx_st> NewServerContext(const TIdentity& identity);

}  // namespace velmar::sandbox
