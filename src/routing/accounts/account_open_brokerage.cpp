/*
 * Recomputes the open brokerage of an account in two passes, first over the assets of its own
 * position and then over those of its wallets, which are looked up by the three IDs in the
 * account's description.
 */
#include "routing/accounts/account_open_brokerage.h"

#include <vector>

#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/positions/account_wallets.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/positions/wallet_position.h"

namespace velmar {

void TAccountOpenBrokerage::RefreshOpenBrokerage() {
  // An account without a position skips only this pass; its wallets are still refreshed.
  if (TRoteamentoAccountPosition* position = m_Account.Position()) {
    for (const auto& asset : position->AssetValues()) asset->RefreshOpenBrokerage();
  }
  const TAccountDescription& AccDesc = m_Account.GetAccountDescription();
  std::vector<TWalletPosition*> wallets;
  if (!m_Account.Services().Wallets().TryGetWallets(AccDesc.nCorretoraID, AccDesc.strAccountID, AccDesc.strSubAccountID,
                                                    wallets)) {
    return;
  }
  for (TWalletPosition* wallet : wallets) {
    for (const auto& asset : wallet->AssetValues()) asset->RefreshOpenBrokerage();
  }
}

}  // namespace velmar
