// The listeners of the login manager. It calls them on the connector thread, with records that last only for the
// call. A listener that throws is dropped.
#pragma once

#include <cstdint>
#include <string>

#include "model/session/connection_types.h"
#include "model/session/login_types.h"

namespace velmar {

struct TLoginRec;
struct TPasswordRules;

class IServerConnectionNotifiable {
 public:
  virtual ~IServerConnectionNotifiable() = default;
  virtual void ServerConnectionChange(TConnectionState state, std::int32_t clientIndex,
                                      BrivantoServiceType service) = 0;
};

class ILoginNotifiable {
 public:
  virtual ~ILoginNotifiable() = default;
  // Every answer of the Info server, success or not.
  virtual void LoginResult(const TLoginRec& login, const LoginInfoType& info) = 0;
};

// Subscribes as an ILoginNotifiable, and also hears what goes wrong on any connection.
class ILoginNotifiable2 : public ILoginNotifiable {
 public:
  virtual void OnLoginFailedResult(const TLoginResultState& state) = 0;
  virtual void OnHardLogout(const THardLogoutRec& logout) = 0;
};

class IPasswordNotifiable {
 public:
  virtual ~IPasswordNotifiable() = default;
  virtual void ChangePasswordResult(TLoginResultCode result, const std::string& message) = 0;
  virtual void RecoverPasswordResult(TLoginResultCode result, const std::string& message) = 0;
};

class ITokenNotifiable {
 public:
  virtual ~ITokenNotifiable() = default;
  virtual void NewLoginToken(const std::string& token, TLoginTokenType kind) = 0;
};

class IPasswordRulesNotifiable {
 public:
  virtual ~IPasswordRulesNotifiable() = default;
  // Null when the server gave none.
  virtual void PasswordRulesResult(const TPasswordRules* rules) = 0;
};

}  // namespace velmar
