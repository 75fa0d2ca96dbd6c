// The current login of the process. The connector thread fills it, and clients created later log in with it. Any
// thread may call it; what it hands out are copies.
#pragma once

#include "model/session/login_rec.h"
#include "model/session/server_exchange.h"

namespace velmar {

class LoginStore {
 public:
  LoginStore() = delete;

  // Until a value is set, its getter gives an empty one.
  static TLoginRec GetLoginRec();
  static void SetLoginRec(const TLoginRec& login);
  static TEncryptedString GetUser();
  static void SetUser(const TEncryptedString& user);
  static TEncryptedString GetHashedPassword();
  static void SetHashedPassword(const TEncryptedString& password);
  static TServerExchanges GetExchanges();
  static void SetExchanges(TServerExchanges exchanges);

  // Ends a run: forgets everything.
  static void Clear();
};

}  // namespace velmar
