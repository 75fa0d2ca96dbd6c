/*
 * Builds file paths from the broker id, the user key and the account id, and asks for the routing
 * folder on each call instead of keeping it.
 */
#include "routing/brokers/broker_file_names.h"

#include <fmt/format.h>

#include "core/md5.h"
#include "core/user_folder.h"
#include "net/login/login_store.h"
#include "platform/files.h"
#include "routing/brokers/brokers_file.h"

namespace velmar {

// Without a user the code is empty text, so the callers always get a string.
std::string GetProfileCode() { return LoginStore::GetUser().TryGetText().value_or(""); }

std::string GetUserKey() { return GetMD5Text(GetProfileCode()); }

// The name carries no user key, unlike that of the account file.
std::string BrokerFilePath(std::int32_t nBrokerID) {
  return JoinPath(ForceRoutingFolder(), fmt::format("Broker_{}.broker", nBrokerID));
}

std::string OldBrokerFilePath(std::int32_t nBrokerID) {
  return JoinPath(ForceRoutingFolder(), fmt::format("Broker_{}.brkd", nBrokerID));
}

// The user key gives each login its own account file for the same broker.
std::string AccountsFilePath(std::int32_t nBrokerID) {
  return JoinPath(ForceRoutingFolder(), fmt::format("{}_{}.accsd", nBrokerID, GetUserKey()));
}

// The account id comes from the server, so it is escaped before it names a file.
std::string AccountOrdersFileV1Path(std::int32_t nBrokerID, const std::string& strAccountID) {
  return JoinPath(ForceRoutingFolder(), fmt::format("{}_{}.accd", nBrokerID, EscapeFileName(strAccountID)));
}

std::string BrokerErrorFolder() { return JoinPath(JoinPath(GetUserDirPath(), "ProfileHistory"), "CorretoraError"); }

}  // namespace velmar
