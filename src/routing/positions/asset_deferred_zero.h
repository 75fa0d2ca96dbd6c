// The zero or reverse request of a wallet asset once its cancels are answered: it goes to the routing manager at once,
// or, while the broker does not yet allow a zero order after a connection change, a timer tries it again until the
// broker does. Connector thread only; the wallet asset owns it.
#pragma once

#include "core/timer.h"
#include "model/routing/account_description.h"

namespace velmar {

class TRoteamentoWalletAsset;

class TAssetDeferredZero {
 public:
  explicit TAssetDeferredZero(TRoteamentoWalletAsset& Asset);
  ~TAssetDeferredZero();
  TAssetDeferredZero(const TAssetDeferredZero&) = delete;
  TAssetDeferredZero& operator=(const TAssetDeferredZero&) = delete;

  // True when the request may go now; false after starting the timer that tries it again.
  bool CanExecuteOrWillDefer();
  void OnZeroPositionWallet();
  // Sends the pending zero or reverse request and forgets it.
  void ExecutePendingOrder();
  bool ZeroPositionTimerEnabled() const { return m_tmrZeroPositionWallet.Enabled(); }

 private:
  // The owning wallet's description, with the pending request's wallet.
  TAccountDescription PendingDesc() const;

  TRoteamentoWalletAsset& m_Asset;  // the owner
  TVelmarTimer m_tmrZeroPositionWallet;
};

}  // namespace velmar
