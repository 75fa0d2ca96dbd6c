// The orders of an account that wait for their cancel, for the account that owns this concern: a cancel-orders,
// cancel-all or cancel-then-zero request leaves here the open orders that their status kept from being cancelled,
// with the origin, password digest and sub-account to cancel them with; a report that shows one of them confirmed
// sends its cancel, and the asset of the zero hears of each answer. Connector thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/order_records.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoAccountAsset;
class TRoteamentoOrder;

class TAccountCancelThenZero {
 public:
  explicit TAccountCancelThenZero(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountCancelThenZero(const TAccountCancelThenZero&) = delete;
  TAccountCancelThenZero& operator=(const TAccountCancelThenZero&) = delete;

  // An order leaves the list before it is freed; an emptied list becomes absent. The orders stay the account's; null
  // adds nothing.
  void AddPendingCancelOrders(const std::vector<TRoteamentoOrder*>* lstOrders, TOrderOrigin Origin,
                              const std::string& strPassword, const std::string& strSubAccountID);
  const std::vector<TRoteamentoOrder*>* WaitingToCancelOrders() const { return m_lstWaitingToCancelOrders.get(); }
  void ForgetWaitingToCancel(const TRoteamentoOrder* Order);
  // The orders for which Forget answers true leave the list.
  void ForgetWaitingToCancelIf(const std::function<bool(const TRoteamentoOrder&)>& Forget);
  // The list goes; the origin, digest and sub-account stay for the next request to replace.
  void FreeWaitingToCancelOrders() { m_lstWaitingToCancelOrders.reset(); }
  bool HasWaitingToCancelOrders() const { return m_lstWaitingToCancelOrders != nullptr; }
  bool HasPendingCancelOrders() const;
  // nWalletID 0 is any wallet.
  bool HasPendingCancelOrders(const TAssetIdentifier& AssetID, std::int64_t nWalletID) const;
  void ClearCancelThenZero();

  // A rejected request abandons a cancel-then-zero under way, on the account's asset and on the order's wallet's;
  // nothing is shown.
  void ShowBlockedByRiskPopup(TRoteamentoOrder* Order, const std::string& strText);
  // A report that shows a waiting order confirmed sends its cancel.
  void VerifyWaitingToCancel(const KrovanOrderRec& KrovanOrder);
  void RemovePendingCancelOrder(const TRoteamentoOrder* Order);
  void UpdateAssetCancelOrders(TRoteamentoOrder* Order);
  // The asset of a cancel-then-zero: of the sub-account that it names, else of the account; hedge id 0.
  TRoteamentoAccountAsset* CancelThenZeroAsset(const TAssetIdentifier& AssetID);

 private:
  // A waiting order that could not be cancelled ends the zero that waits on the account's asset and on its wallet's.
  void EndZeroOfOrderNotCancelled(const KrovanOrderRec& KrovanOrder);

  TRoteamentoAccount& m_Account;
  // Absent when there are none. Not owning its orders.
  std::unique_ptr<std::vector<TRoteamentoOrder*>> m_lstWaitingToCancelOrders;
  TOrderOrigin m_ostOrderSourceToCancel{};
  std::string m_strPasswordToCancel;
  std::string m_strSubAccoToCancel;
};

}  // namespace velmar
