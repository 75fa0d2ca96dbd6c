// The cancel-then-zero state of an account: whether cancels are still waiting, for the account or for one asset, its
// clearing, and its abandonment when a request is refused.
#include <algorithm>

#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {

// Cancel-then-zero.

bool TRoteamentoAccount::HasPendingCancelOrders() const {
  return m_lstWaitingToCancelOrders && !m_lstWaitingToCancelOrders->empty();
}

bool TRoteamentoAccount::HasPendingCancelOrders(const TAssetIdentifier& AssetID, std::int64_t nWalletID) const {
  if (!m_lstWaitingToCancelOrders) return false;
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  return std::ranges::any_of(*m_lstWaitingToCancelOrders, [&](const TRoteamentoOrder* order) {
    return IsSamePositionAsset(loader, order->AssetID(), AssetID) && (nWalletID == 0 || order->WalletID() == nWalletID);
  });
}

void TRoteamentoAccount::ClearCancelThenZero() {
  m_lstWaitingToCancelOrders.reset();
  m_strPasswordToCancel.clear();
  m_strSubAccoToCancel.clear();
  m_ostOrderSourceToCancel = TOrderOrigin{};
}

void TRoteamentoAccount::ShowBlockedByRiskPopup(TRoteamentoOrder* Order, const std::string& /*strText*/) {
  // A rejected request abandons a cancel-then-zero under way; nothing is shown.
  if (!Order || Order->CloseDate() != 0) return;
  TRoteamentoAccountAsset* asset = CancelThenZeroAsset(Order->AssetID());
  const bool assetWaits =
      asset && asset->ZeroRequest().PendingCancelResponse() && !asset->ZeroRequest().PendingCancelResponse()->empty();
  if (!m_lstWaitingToCancelOrders && !assetWaits) return;
  ClearCancelThenZero();
  if (asset) asset->ZeroRequest().ClearCancelThenZero();
  AppendLogRoteamento("TRoteamentoAccount.AbortCancelThenZero : AbortingCancelThenZero : ClOrdId={}", Order->ClOrdID());
}

}  // namespace velmar
