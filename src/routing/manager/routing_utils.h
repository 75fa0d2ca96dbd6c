// What the routing manager shares of the routing utilities: what the trading layer shares without the manager is
// declared in routing/common/routing_utils.h, with what it reads of the user's routing settings; what asks the routing
// manager itself, the accounts and brokers it knows and the wallet rules of orders, is declared in the headers included
// below, one for each source that defines it.
#pragma once

#include "routing/common/routing_utils.h"
#include "routing/manager/routing_utils_accounts.h"
#include "routing/manager/routing_utils_wallets.h"
