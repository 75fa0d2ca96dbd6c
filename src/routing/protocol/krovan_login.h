// The login of the routing connection, for the Krovan client processor that owns this concern: the frames that go
// before and with it, the server's answer, which names the brokers and copy-service instances that the user may
// reach, and the server's order to end the session. The login's flags are the processor's. Client thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/session/login_types.h"
#include "platform/bytes.h"

namespace velmar {

class TKrovanClientProcessor;

class TKrovanLogin {
 public:
  explicit TKrovanLogin(TKrovanClientProcessor& Processor) : m_Processor(Processor) {}
  TKrovanLogin(const TKrovanLogin&) = delete;
  TKrovanLogin& operator=(const TKrovanLogin&) = delete;

  void DoLogIn(std::string_view sender);
  void ProcessAuthResult(TByteSpan frame);
  void ProcessHardlogout(TByteSpan frame);

 private:
  bool HasLogin() const;
  void SendPreLoginMessage();
  void SendLoginMessage();
  void PostGrants(std::vector<std::int32_t> brokers, std::vector<std::int64_t> copyInstances);
  void AcceptLogin();
  void RefuseLogin(TLoginResultCode result, const std::string& strMessage);

  TKrovanClientProcessor& m_Processor;
};

}  // namespace velmar
