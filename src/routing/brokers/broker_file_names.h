// Where a broker and its accounts keep their files below the routing folder, and the user key that ties the account
// file to the user. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

// The stable text that names the user from one run to the next: the login's user name.
std::string GetProfileCode();
// The lower-case MD5 digest of the profile code.
std::string GetUserKey();

// "Broker_<id>.broker", and the ".brkd" name of older versions.
std::string BrokerFilePath(std::int32_t nBrokerID);
std::string OldBrokerFilePath(std::int32_t nBrokerID);
// "<id>_<user key>.accsd", the orders of all the broker's accounts.
std::string AccountsFilePath(std::int32_t nBrokerID);
// "<id>_<account>.accd", an account's order file of older versions.
std::string AccountOrdersFileV1Path(std::int32_t nBrokerID, const std::string& strAccountID);
// Where a broken account file is copied.
std::string BrokerErrorFolder();

}  // namespace velmar
