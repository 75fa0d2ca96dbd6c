#include "net/login/login_store.h"

#include <mutex>

namespace velmar {
namespace {

struct TStoredLogin {
  TLoginRec LoginRec;
  TEncryptedString User;
  TEncryptedString HashedPassword;
  TServerExchanges arExchanges;
};

struct TStore {
  std::mutex Lock;
  TStoredLogin Login;
};

TStore& Store() {
  // Never destroyed: a host may exit without finalising while our threads still run.
  static TStore& store = *new TStore;
  return store;
}

template <class T>
T Load(T TStoredLogin::*field) {
  const std::lock_guard lock(Store().Lock);
  return Store().Login.*field;
}

template <class T>
void Save(T TStoredLogin::*field, T value) {
  const std::lock_guard lock(Store().Lock);
  Store().Login.*field = std::move(value);
}

}  // namespace

TLoginRec LoginStore::GetLoginRec() { return Load(&TStoredLogin::LoginRec); }
void LoginStore::SetLoginRec(const TLoginRec& login) { Save(&TStoredLogin::LoginRec, login); }

TEncryptedString LoginStore::GetUser() { return Load(&TStoredLogin::User); }
void LoginStore::SetUser(const TEncryptedString& user) { Save(&TStoredLogin::User, user); }

TEncryptedString LoginStore::GetHashedPassword() { return Load(&TStoredLogin::HashedPassword); }
void LoginStore::SetHashedPassword(const TEncryptedString& password) { Save(&TStoredLogin::HashedPassword, password); }

TServerExchanges LoginStore::GetExchanges() { return Load(&TStoredLogin::arExchanges); }
void LoginStore::SetExchanges(TServerExchanges exchanges) { Save(&TStoredLogin::arExchanges, std::move(exchanges)); }

void LoginStore::Clear() {
  const std::lock_guard lock(Store().Lock);
  Store().Login = TStoredLogin();
}

}  // namespace velmar
