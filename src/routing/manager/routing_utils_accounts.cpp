/*
 * Answers questions about accounts, brokers and wallets by asking the routing manager for what it
 * knows. ResolveAccountDescription is the centre: it tries the special texts, then the group or
 * wallet, then the broker's account, and leaves the target empty when nothing matches.
 * MakeAccountDescription builds a description from its parts and sends it down the same path. In
 * simulation mode, wallets and accounts of brokers that are not test brokers do not resolve.
 */
#include "routing/manager/routing_utils_accounts.h"

#include <string>

#include "model/routing/wallet_enums.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// In simulation mode only the test brokers count.
TCorretora* UsableBroker(const TRoteamentoManager& Routing, std::int32_t nCorretoraID) {
  TCorretora* broker = Routing.Brokers().FindBroker(nCorretoraID);
  return broker && (!Routing.Simulation().SimulationMode() || broker->IsTest()) ? broker : nullptr;
}

// A group of wallets that the wallet manager keeps stands for itself.
bool IsKnownWalletGroup(const TRoteamentoManager& Routing, const std::string& strGroupID) {
  const TWalletManager* wallets = Routing.FindWalletManager();
  const TWalletGroup* groups = wallets ? wallets->WalletGroup() : nullptr;
  return groups && groups->GetGroupPosition(strGroupID);
}

}  // namespace

bool IsSimulatorBroker(const TRoteamentoManager& Routing, std::int32_t nCorretoraID) {
  const TCorretora* broker = Routing.Brokers().FindBroker(nCorretoraID);
  return broker && broker->IsSimulator();
}

// Falls back in a fixed order: the requested validity, good till cancel, day, then the first that
// the broker lists for the exchange. An unknown request counts as day from the start, and the
// request comes back unchecked when the broker is not found.
std::uint8_t GetSupportedValidity(const TRoteamentoManager& Routing, std::uint8_t nBolsa, std::int32_t nCorretoraID,
                                  std::uint8_t Validity) {
  using enum TOrderValidity;
  auto V = static_cast<TOrderValidity>(Validity == Ord(btfUnknown) ? Ord(btfDay) : Validity);
  const TCorretora* broker = Routing.Brokers().FindBroker(nCorretoraID);
  if (!broker || broker->Capabilities().HasValidity(nBolsa, V)) return Ord(V);
  if (broker->Capabilities().HasValidity(nBolsa, btfGoodTillCancel)) V = btfGoodTillCancel;
  // Day is tried only if good till cancel was not taken above, since V then still holds the
  // unsupported request.
  if (!broker->Capabilities().HasValidity(nBolsa, V) && broker->Capabilities().HasValidity(nBolsa, btfDay)) V = btfDay;
  if (broker->Capabilities().HasValidity(nBolsa, V)) return Ord(V);
  const auto validities = broker->Capabilities().GetListValidity(nBolsa);
  // With an empty list the request itself is returned, although the broker does not report it as
  // supported.
  return validities.empty() ? Ord(V) : Ord(validities.front().second);
}

void ResolveAccountDescription(const TRoteamentoManager& Routing, const TAccountDescription& Source,
                               TAccountDescription& Target) {
  // Cleared before Source is read, so the two must not be the same object. Every return below that
  // sets nothing therefore yields the empty description.
  Target = TAccountDescription::Empty();
  if (Source == TAccountDescription::Empty()) {
    Target = Source;
    return;
  }
  if (IsAllAccountsText(Source.strAccountID)) {
    Target.strAccountID = Source.strAccountID;
    Target.adType = 3;
    Target.bCorretoraIsTest = false;
    return;
  }
  // Unlike the text above, this one leaves adType as the empty description has it.
  if (IsAllAccountsConsolidatedText(Source.strAccountID)) {
    Target.strAccountID = Source.strAccountID;
    Target.bCorretoraIsTest = false;
    return;
  }
  // A group that is not known goes on to the account lookup below, and its wallet number is then
  // not looked at.
  if (!Source.strGroupID.empty()) {
    if (IsKnownWalletGroup(Routing, Source.strGroupID)) {
      Target = Source;
      return;
    }
  } else if (Source.nWalletID != 0) {
    const TWalletManager* wallets = Routing.FindWalletManager();
    const TWalletPosition* wallet = wallets ? wallets->GetWalletByDescription(Source) : nullptr;
    // Dropping the wallet here does not end the search: the account lookup below still runs, with
    // its own check of the broker.
    if (wallet && Routing.Simulation().SimulationMode() && !wallet->GetBrokerIsTest()) wallet = nullptr;
    if (wallet) {
      // An empty account or a broker of -1 matches any wallet. A found wallet ends the search even
      // on a mismatch: if Source names broker 5 and the wallet belongs to broker 7, Target stays
      // empty.
      if ((Source.strAccountID.empty() || wallet->Account() == Source.strAccountID) &&
          (Source.nCorretoraID == -1 || wallet->BrokerID() == Source.nCorretoraID)) {
        Target = wallet->GetAccDesc();
      }
      return;
    }
  }
  TCorretora* broker = UsableBroker(Routing, Source.nCorretoraID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(Source.strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) return;
  const TRoteamentoBasicAccount* sub =
      Source.strSubAccountID.empty()
          ? nullptr
          : broker->Accounts().GetBasicAccountByID(Source.strAccountID, Source.strSubAccountID);
  // A subaccount that is not found falls back to the description of its main account.
  Target = sub ? sub->GetAccountDescription() : account->GetAccountDescription();
}

void MakeAccountDescription(const TRoteamentoManager& Routing, std::int32_t nCorretoraID, const std::string& AccountID,
                            const std::string& SubAccountID, TAccountDescription& Description) {
  TAccountDescription made(nCorretoraID, AccountID, SubAccountID);
  if (IsAllAccountsText(AccountID)) made.adType = 3;
  ResolveAccountDescription(Routing, made, Description);
}

bool IsFollowerWalletOrder(TRoteamentoManager& Routing, const TAccountDescription& Description,
                           TWalletType& nWalletType) {
  // Set first, so that it is unknown whenever no wallet is found. A false result can still carry a
  // type, that of a wallet that is not a follower.
  nWalletType = TWalletType::wtUnknown;
  if (Description.nWalletID == 0) return false;
  const TWalletPosition* wallet = Routing.GetWalletManager()->GetWalletByDescription(Description);
  if (!wallet) return false;
  nWalletType = wallet->WalletType();
  return IsOneOf(nWalletType, TWalletType::wtSignalFollower, TWalletType::wtSubAccountFollower,
                 TWalletType::wtFollowerMAM);
}

bool IsFollowerWalletOrder(TRoteamentoManager& Routing, const TAccountDescription& Description) {
  TWalletType type{};
  return IsFollowerWalletOrder(Routing, Description, type);
}

}  // namespace velmar
