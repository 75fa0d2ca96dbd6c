/*
 * Sends a wallet asset's pending zero or reverse request, or holds it back until the broker
 * accepts it. CanExecuteOrWillDefer decides and starts the timer on a refusal; each tick then asks
 * again through OnZeroPositionWallet, and ExecutePendingOrder sends the request, clears it and
 * stops the timer. The request itself lives in the owning asset, so nothing is copied here while
 * it waits.
 */
#include "routing/positions/asset_deferred_zero.h"

#include "logging/log.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_broker.h"
#include "routing/positions/position_services.h"
#include "routing/positions/wallet_asset_position.h"

namespace velmar {

TAssetDeferredZero::TAssetDeferredZero(TRoteamentoWalletAsset& Asset)
    : m_Asset(Asset),
      m_tmrZeroPositionWallet(TVelmarTimer::Disabled("TRoteamentoWalletAsset.m_tmrZeroPositionWallet", 500,
                                                     [this] { OnZeroPositionWallet(); })) {}

// The timer's callback holds this object, so it is switched off before the members go.
TAssetDeferredZero::~TAssetDeferredZero() { m_tmrZeroPositionWallet.SetEnabled(false); }

TAccountDescription TAssetDeferredZero::PendingDesc() const {
  TAccountDescription desc = m_Asset.GetAccountDesc();
  desc.nWalletID = m_Asset.ZeroRequest().PendingWalletID();
  return desc;
}

bool TAssetDeferredZero::CanExecuteOrWillDefer() {
  const TAccountDescription desc = PendingDesc();
  if (m_Asset.ZeroRequest().PendingWalletID() == 0) return true;
  const IAccountBroker* broker = m_Asset.Services().FindBroker(desc.nCorretoraID);
  // Only a broker that is found and refuses defers the request; an unknown broker does not hold it
  // back.
  if (!broker || broker->CanSendZeroOrderNow(m_Asset.LastUpdatePositionTime())) return true;
  m_tmrZeroPositionWallet.SetEnabled(true);
  AppendLogRoteamento("TRoteamentoWalletAsset.CanExecuteOrWillDefer Deferred{}PendingAssetID={}", desc.ToString(),
                      m_Asset.ZeroRequest().PendingAssetID().ToString());
  return false;
}

void TAssetDeferredZero::OnZeroPositionWallet() {
  AppendLogRoteamento("TRoteamentoWalletAsset.OnZeroPositionWallet {}PendingWalletID={}PendingAssetID={}",
                      PendingDesc().ToString(), m_Asset.ZeroRequest().PendingWalletID(),
                      m_Asset.ZeroRequest().PendingAssetID().ToString());
  if (CanExecuteOrWillDefer()) ExecutePendingOrder();
}

void TAssetDeferredZero::ExecutePendingOrder() {
  // The description and the send both read the pending request, so they have to come before the
  // reset.
  const TAccountDescription desc = PendingDesc();
  m_Asset.Services().SendPendingZero(desc, m_Asset.ZeroRequest(), 0);
  // The request is done with, whatever the routing manager made of it.
  m_Asset.ZeroRequest().ResetPendingRequest();
  m_tmrZeroPositionWallet.SetEnabled(false);
}

}  // namespace velmar
