// Whose position it is: the ids of the account and of the sub-account and the names of their holders. A plain value,
// which the account hands its position when it makes it, and the position each asset that it creates.
#pragma once

#include <string>

namespace velmar {

struct TPositionHolder {
  std::string strAccount;
  std::string strSubAccount;  // empty for the account's own position
  std::string strName;        // the account holder's name
  std::string strSubName;     // the sub-account holder's name
};

}  // namespace velmar
