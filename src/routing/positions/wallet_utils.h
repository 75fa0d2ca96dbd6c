// Small rules that the wallets and the accounts that the user names share. Plain routines; any thread.
#pragma once

#include <string_view>

namespace velmar {

// 1 to 60 characters, accents aside, of letters, digits, blanks and underscores, and not starting with a blank or a
// digit.
bool IsValidMockedAccountName(std::string_view strName);

}  // namespace velmar
