// How accounts are named to the user, and the hints of an order that a broker refused for want of funds. Connector
// thread: they read brokers, accounts and the routing settings.
#pragma once

#include <string>

#include "model/routing/account_description.h"

namespace velmar {

class TRoteamentoOrder;

// The holder, and the sub-account's holder after " | "; masked when the settings hide holders.
void GetAccountHolderText(const TAccountDescription& Description, std::string& Text);
// The account id, and the sub-account id after " | "; its first two characters masked when the settings hide
// account numbers.
void GetAccountNumberText(const TAccountDescription& Description, std::string& Text);
// Kind, name and holder joined by ";", as lists and stored settings use it.
void GetAccountDescriptionText(const TAccountDescription& Description, bool bShort, std::string& Text);
void GetAccountDisplayName(const TAccountDescription& Description, std::string& Name);

// Sets the order's custom text and title when its broker text speaks of balance, margin or a read-only key, and
// clears them otherwise.
void IsInsufficientBalanceMessage(TRoteamentoOrder& Order);

}  // namespace velmar
