// How the routing exports find what the host names: brokers, accounts and sub-accounts. They run inside an export,
// under the engine lock, and every pointer that they answer is valid until that lock is let go.
#pragma once

#include <cstdint>

#include "velmar/velmar.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoBasicAccount;
class TRoteamentoManager;

// The routing manager, unless the library runs for market data only or has not logged in yet.
TRoteamentoManager* RoutingManager();
// What every second-generation routing export checks first: BV_OK, BV_NOT_INITIALIZED or BV_MARKET_ONLY.
std::int32_t RoutingReadiness();

// The broker of a first-generation broker text, which is its id in decimal; any other text names none.
TCorretora* BrokerOfText(const char16_t* broker);
// The account of that broker whose id is exactly the text.
TRoteamentoAccount* AccountOfTexts(const char16_t* account, const char16_t* broker);

// The account, or the sub-account when the identifier names one; null when either is unknown.
TRoteamentoBasicAccount* FindConnectorAccount(const TConnectorAccountIdentifier& a_AccountID);
// The account itself, by broker and account id: a sub-account id is not read.
TRoteamentoAccount* FindConnectorMasterAccount(const TConnectorAccountIdentifier& a_AccountID);

}  // namespace velmar
