// The accounts and brokers as the routing manager knows them: whether a broker is a simulator and which validity it
// takes, stored account descriptions made current, and follower wallets. The functions read the manager's brokers
// and wallets, so they run on the connector thread.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/account_description.h"
#include "model/routing/wallet_enums.h"

namespace velmar {

class TRoteamentoManager;

// The routing manager knows the broker, and it is a simulator.
bool IsSimulatorBroker(const TRoteamentoManager& Routing, std::int32_t nCorretoraID);
// The validity that the broker accepts on the exchange for the one asked for: Day, then GoodTillCancel, then the
// first of its list. 200 (unknown) asks for Day.
std::uint8_t GetSupportedValidity(const TRoteamentoManager& Routing, std::uint8_t nBolsa, std::int32_t nCorretoraID,
                                  std::uint8_t Validity);

// A stored description made current: the all-accounts entries, or the live account or sub-account of the routing
// manager that it names; the empty description when there is none.
void ResolveAccountDescription(const TRoteamentoManager& Routing, const TAccountDescription& Source,
                               TAccountDescription& Target);
void MakeAccountDescription(const TRoteamentoManager& Routing, std::int32_t nCorretoraID, const std::string& AccountID,
                            const std::string& SubAccountID, TAccountDescription& Description);

// Whether the description names a follower wallet (a signal follower, a sub-account follower or a multi-account
// follower), whose orders only the copy service sends. nWalletType is the wallet's kind, or wtUnknown without one.
bool IsFollowerWalletOrder(TRoteamentoManager& Routing, const TAccountDescription& Description,
                           TWalletType& nWalletType);
bool IsFollowerWalletOrder(TRoteamentoManager& Routing, const TAccountDescription& Description);

}  // namespace velmar
