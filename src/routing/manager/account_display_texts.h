// How accounts are named to the user. Connector thread: they read brokers, accounts and the routing settings.
#pragma once

#include <string>

#include "model/routing/account_description.h"

namespace velmar {

class TRoteamentoManager;
class TRotConfigManager;

// The holder, and the sub-account's holder after " | "; masked when the settings hide holders.
void GetAccountHolderText(const TRotConfigManager* Settings, const TAccountDescription& Description, std::string& Text);
// The account id, and the sub-account id after " | "; its first two characters masked when the settings hide
// account numbers.
void GetAccountNumberText(const TRotConfigManager* Settings, const TAccountDescription& Description, std::string& Text);
// Kind, name and holder joined by ";", as lists and stored settings use it; the broker and the settings are those of
// the routing manager given, and without the broker only the all-accounts entries have a text.
void GetAccountDescriptionText(const TRoteamentoManager& Routing, const TAccountDescription& Description, bool bShort,
                               std::string& Text);
void GetAccountDisplayName(const TRoteamentoManager& Routing, const TAccountDescription& Description,
                           std::string& Name);

}  // namespace velmar
