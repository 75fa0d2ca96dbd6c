/*
 * Holds back the cancels of orders that cannot be cancelled yet and sends each one when an order
 * report shows that it can go. AddPendingCancelOrders fills one list and stores one origin, digest
 * and sub-account for all of it; VerifyWaitingToCancel then matches each report against the list,
 * sends the cancel and records it on the zero requests of the account's asset and the wallet's
 * asset. The stored sub-account also decides which asset CancelThenZeroAsset finds, so lookups for
 * a running request come before ClearCancelThenZero. A cancel that cannot go, or a rejected order,
 * ends the zero instead.
 */
#include "routing/accounts/account_cancel_then_zero.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/exceptions.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_texts.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_wallets.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// The origin of the cancels that a cancel-then-zero sends once its orders are confirmed.
constexpr auto c_ostCancelThenZero = TOrderOrigin{22};

// Client order ids decide when both carry one; -1 never matches.
bool SameOrder(const TRoteamentoOrder& a, const TRoteamentoOrder& b) {
  // Two different client order ids settle the answer as no match, even when the message ids are
  // equal; the numeric ids count only when at least one side has no client order id.
  if (!a.ClOrdID().empty() && !b.ClOrdID().empty()) return a.ClOrdID() == b.ClOrdID();
  return (a.MessageID() != -1 && a.MessageID() == b.MessageID()) ||
         (a.VelmarID() != -1 && a.VelmarID() == b.VelmarID());
}

// The asset of an order's wallet, when the wallet is one of this account's; null otherwise.
TRoteamentoWalletAsset* WalletAssetOf(const TRoteamentoAccount& Account, std::int64_t nWalletID,
                                      const std::string& strAccountID, const TAssetIdentifier& AssetID) {
  // Both -1 and 0 stand for an order without a wallet, so no lookup is made for them.
  if (nWalletID == -1 || nWalletID == 0) return nullptr;
  // The account's own description is copied and only its wallet id replaced, so the lookup keeps
  // the account's other identifying fields.
  TAccountDescription AccDesc = Account.GetAccountDescription();
  AccDesc.nWalletID = nWalletID;
  TWalletPosition* wallet = Account.Services().Wallets().GetWalletByDescription(AccDesc);
  // The wallet found must carry the order's account id; otherwise a zero of another account could
  // be touched.
  if (!wallet || wallet->GetAccDesc().strAccountID != strAccountID) return nullptr;
  return wallet->GetAsset(AssetID);
}

TRoteamentoWalletAsset* WalletAssetOfReport(const TRoteamentoAccount& Account, const KrovanOrderRec& KrovanOrder) {
  return WalletAssetOf(Account, KrovanOrder.nWalletID, KrovanOrder.strAccountID, KrovanOrder.AssetID);
}

// False for a null asset, for an absent list of awaited cancels and for an empty one, so callers
// can pass a failed lookup straight in.
bool AwaitsCancels(const TRoteamentoBasicAsset* Asset) {
  return Asset && Asset->ZeroRequest().PendingCancelResponse() &&
         !Asset->ZeroRequest().PendingCancelResponse()->empty();
}

// The account's feed, which its description carries from its creation on.
std::uint8_t FeedOf(const TRoteamentoAccount& Account) {
  return static_cast<std::uint8_t>(Account.GetAccountDescription().ftFeedID);
}

}  // namespace

// Adds to the orders already waiting but replaces the origin, digest and sub-account, so orders
// left from an earlier request are cancelled with the values of the latest one. The entries must
// not be null, since each is dereferenced for the log.
void TAccountCancelThenZero::AddPendingCancelOrders(const std::vector<TRoteamentoOrder*>* lstOrders,
                                                    TOrderOrigin Origin, const std::string& strPassword,
                                                    const std::string& strSubAccountID) {
  if (!lstOrders) return;
  if (!m_lstWaitingToCancelOrders) m_lstWaitingToCancelOrders = std::make_unique<std::vector<TRoteamentoOrder*>>();
  m_ostOrderSourceToCancel = Origin;
  m_strPasswordToCancel = strPassword;
  m_strSubAccoToCancel = strSubAccountID;
  std::string ids;
  for (TRoteamentoOrder* order : *lstOrders) {
    // Duplicates are recognised by pointer, so an order named by two requests waits once and gets
    // one cancel.
    if (std::find(m_lstWaitingToCancelOrders->begin(), m_lstWaitingToCancelOrders->end(), order) ==
        m_lstWaitingToCancelOrders->end()) {
      m_lstWaitingToCancelOrders->push_back(order);
    }
    // An order without a VelmarID (-1) is logged by its client order id.
    ids += " " + (order->VelmarID() == -1 ? order->ClOrdID() : std::to_string(order->VelmarID()));
  }
  AppendLogRoteamento(
      "TRoteamentoAccount.AddPendingCancelOrders : AccountID={} SubAccountID={} Feed={} UserType={} VelmarID={} "
      "QtdPeding={}",
      m_Account.AccountID(), strSubAccountID, FeedOf(m_Account),
      UserTypeToString(static_cast<std::uint8_t>(m_Account.UserType())), ids, lstOrders->size());
}

// Compares pointers only and never reads the order. Dropping the emptied list keeps
// HasWaitingToCancelOrders, which tests just for the list's presence, in step with its content.
void TAccountCancelThenZero::ForgetWaitingToCancel(const TRoteamentoOrder* Order) {
  if (!m_lstWaitingToCancelOrders) return;
  std::erase(*m_lstWaitingToCancelOrders, Order);
  if (m_lstWaitingToCancelOrders->empty()) m_lstWaitingToCancelOrders.reset();
}

void TAccountCancelThenZero::ForgetWaitingToCancelIf(const std::function<bool(const TRoteamentoOrder&)>& Forget) {
  if (!m_lstWaitingToCancelOrders) return;
  std::erase_if(*m_lstWaitingToCancelOrders, [&](const TRoteamentoOrder* order) { return Forget(*order); });
  if (m_lstWaitingToCancelOrders->empty()) m_lstWaitingToCancelOrders.reset();
}

bool TAccountCancelThenZero::HasPendingCancelOrders() const {
  return m_lstWaitingToCancelOrders && !m_lstWaitingToCancelOrders->empty();
}

bool TAccountCancelThenZero::HasPendingCancelOrders(const TAssetIdentifier& AssetID, std::int64_t nWalletID) const {
  if (!m_lstWaitingToCancelOrders) return false;
  TBaseDataLoader* loader = m_Account.Services().DataLoader();
  // Assets are compared as positions rather than by plain equality, and the data loader takes part
  // in that comparison.
  return std::ranges::any_of(*m_lstWaitingToCancelOrders, [&](const TRoteamentoOrder* order) {
    return IsSamePositionAsset(loader, order->AssetID(), AssetID) && (nWalletID == 0 || order->WalletID() == nWalletID);
  });
}

// Ends the whole request: the list goes together with the digest, sub-account and origin, so
// nothing of it reaches a later cancel.
void TAccountCancelThenZero::ClearCancelThenZero() {
  m_lstWaitingToCancelOrders.reset();
  m_strPasswordToCancel.clear();
  m_strSubAccoToCancel.clear();
  m_ostOrderSourceToCancel = TOrderOrigin{};
}

void TAccountCancelThenZero::ShowBlockedByRiskPopup(TRoteamentoOrder* Order, const std::string& /*strText*/) {
  // An order that already has a close date does not abort the zero.
  if (!Order || Order->CloseDate() != 0) return;
  // Both assets are looked up before anything is cleared, because ClearCancelThenZero empties the
  // sub-account that CancelThenZeroAsset depends on.
  TRoteamentoAccountAsset* asset = CancelThenZeroAsset(Order->AssetID());
  // A wallet's zero waits on the wallet's asset, which the account's asset does not stand for.
  TRoteamentoWalletAsset* wallet = WalletAssetOf(m_Account, Order->WalletID(), Order->Conta(), Order->AssetID());
  // Once the cancels have been sent the waiting list is gone, but an asset may still await their
  // answers; the zero counts as under way in either case.
  if (!m_lstWaitingToCancelOrders && !AwaitsCancels(asset) && !AwaitsCancels(wallet)) return;
  ClearCancelThenZero();
  if (asset) asset->ZeroRequest().ClearCancelThenZero();
  if (wallet) wallet->ZeroRequest().ClearCancelThenZero();
  AppendLogRoteamento("TRoteamentoAccount.AbortCancelThenZero : AbortingCancelThenZero : ClOrdId={}", Order->ClOrdID());
}

// Handles one report against the list: find the waiting order, send its cancel if it is open, take
// it off the list, then let the asset look at the order. Returns at once when no list exists, so
// ordinary reports cost nothing here.
void TAccountCancelThenZero::VerifyWaitingToCancel(const KrovanOrderRec& KrovanOrder) {
  if (!m_lstWaitingToCancelOrders) return;
  const IAccountServices& routing = m_Account.Services();
  IAccountBroker& broker = m_Account.Broker();
  // The digest stored with the request, else the routing manager's when it can give one.
  std::string digest = m_strPasswordToCancel;
  // A digest stored with the request counts as ready without asking; only the routing manager's
  // own is checked.
  bool passwordReady = true;
  if (digest.empty()) {
    digest = routing.RoutingPassword();
    passwordReady = routing.PasswordReady(m_Account.GetAccountDescription(), digest, FeedOf(m_Account));
  }
  using enum TOrderStatus;
  // A close date settles the order whatever its status, so orders that closed while waiting also
  // leave the list. In any other status the order keeps waiting for a later report.
  const bool settled = KrovanOrder.Status == bstNew || KrovanOrder.Status == bstPartiallyFilled ||
                       KrovanOrder.Status == bstPendingNew || KrovanOrder.dtCloseDate != 0;
  auto& waiting = *m_lstWaitingToCancelOrders;
  // The waiting order's client order id decides when it has one; the VelmarID is used only while
  // that id is still empty.
  const auto match = settled ? std::ranges::find_if(waiting,
                                                    [&](const TRoteamentoOrder* order) {
                                                      return !order->ClOrdID().empty()
                                                                 ? order->ClOrdID() == KrovanOrder.strClOrdID
                                                                 : order->VelmarID() == KrovanOrder.nVelmarID;
                                                    })
                             : waiting.end();
  bool bNotCancelled = false;
  if (match != waiting.end()) {
    // Only an order that is still open gets its cancel; a closed one just leaves the list.
    if (std::floor(KrovanOrder.dtCloseDate) == 0) {
      // Stays -1 when the password is not ready, and so takes the same path as a SendCancel that
      // returns -1.
      std::int64_t nMessageID = -1;
      if (passwordReady) {
        std::string message;
        // A request stored with the default origin keeps it; any other origin is replaced by the
        // cancel-then-zero one. A stored origin of 5, for example, goes out as 22.
        const TOrderOrigin origin = m_ostOrderSourceToCancel != TOrderOrigin{} ? c_ostCancelThenZero : TOrderOrigin{};
        nMessageID = broker.SendCancel(m_Account.AccountID(), KrovanOrder.strClOrdID, digest, origin,
                                       KrovanOrder.strOperatorID, KrovanOrder.nWalletID, message);
        AppendLogRoteamento(
            "TRoteamentoAccount.VerifyWaitingToCancel SendCancel : CorretoraID={} AccountID={} ClOrdID={} VelmarID={} "
            "Status={}",
            m_Account.GetCorretoraID(), m_Account.AccountID(), KrovanOrder.strClOrdID, KrovanOrder.nVelmarID,
            ToString(KrovanOrder.Status));
      }
      // Only a cancel that went out is answered, on the account's asset and on the order's wallet's.
      if (nMessageID != -1) {
        // The client order id is recorded so that the zero knows which cancel it still has to hear
        // about.
        if (TRoteamentoAccountAsset* asset = CancelThenZeroAsset(KrovanOrder.AssetID))
          asset->ZeroRequest().AddToPendingCancelResponse(KrovanOrder.strClOrdID);
        if (TRoteamentoWalletAsset* asset = WalletAssetOfReport(m_Account, KrovanOrder))
          asset->ZeroRequest().AddToPendingCancelResponse(KrovanOrder.strClOrdID);
      } else {
        bNotCancelled = true;
      }
    }
    // The entry leaves the list whether its cancel went out, failed or was not needed. The
    // iterator dates from the search above, so nothing in between may add to or remove from the
    // list.
    waiting.erase(match);
  }
  // The order whose cancel did not go stays live: a zero sent once the other cancels are answered would trade against
  // it, so the zero waits no more, whatever else it waited for.
  if (bNotCancelled) EndZeroOfOrderNotCancelled(KrovanOrder);
  // Comes after EndZeroOfOrderNotCancelled, which still needs the stored sub-account to find the
  // asset. The local reference to the list is dangling once ClearCancelThenZero has run.
  if (waiting.empty()) {
    ClearCancelThenZero();
    AppendLogRoteamento("TRoteamentoAccount.VerifyWaitingToCancel ClearCancelThenZero : CorretoraID={} AccountID={}",
                        m_Account.GetCorretoraID(), m_Account.AccountID());
  }
  // Runs for each report that arrives while a list exists, matched or not; a report whose order
  // the account does not know yields null and is ignored.
  UpdateAssetCancelOrders(m_Account.OrderQueries().GetOrder(KrovanOrder.strClOrdID, KrovanOrder.nVelmarID, -1));
}

// Resets the pending request on both assets but leaves the waiting list alone, so the other
// waiting orders still get their cancels.
void TAccountCancelThenZero::EndZeroOfOrderNotCancelled(const KrovanOrderRec& KrovanOrder) {
  AppendLogRoteamento("TRoteamentoAccount.VerifyWaitingToCancel CancelNotSent : CorretoraID={} AccountID={} ClOrdID={}",
                      m_Account.GetCorretoraID(), m_Account.AccountID(), KrovanOrder.strClOrdID);
  if (TRoteamentoAccountAsset* asset = CancelThenZeroAsset(KrovanOrder.AssetID))
    asset->ZeroRequest().ResetPendingRequest();
  if (TRoteamentoWalletAsset* asset = WalletAssetOfReport(m_Account, KrovanOrder))
    asset->ZeroRequest().ResetPendingRequest();
}

void TAccountCancelThenZero::UpdateAssetCancelOrders(TRoteamentoOrder* Order) {
  if (!Order) return;
  if (TRoteamentoAccountAsset* asset = CancelThenZeroAsset(Order->AssetID())) asset->UpdateCancelOrders(*Order);
}

void TAccountCancelThenZero::RemovePendingCancelOrder(const TRoteamentoOrder* Order) {
  if (!m_lstWaitingToCancelOrders || !Order) return;
  auto& waiting = *m_lstWaitingToCancelOrders;
  for (auto item = waiting.begin(); item != waiting.end(); ++item) {
    try {
      if (!*item) throw EListError("The list of orders waiting to be cancelled holds no order");
      if (!SameOrder(**item, *Order)) continue;
      // Taken before the erase, which invalidates the iterator. The order itself outlives it, as
      // the list does not own its orders, so the log can still read it.
      const TRoteamentoOrder& found = **item;
      waiting.erase(item);
      AppendLogRoteamento(
          "TRoteamentoAccount.RemovePendingCancelOrder  BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} "
          "RemainCount={}",
          m_Account.GetCorretoraID(), m_Account.AccountID(), found.ClOrdID(), found.MessageID(), found.VelmarID(),
          waiting.size());
    } catch (const std::exception& error) {
      waiting.erase(item);
      TExceptionObject::SilentException(
          this, fmt::format("TRoteamentoAccount.RemovePendingCancelOrder: Exception={}", error.what()));
    }
    // At most one entry is removed per call, and the loop must stop here because the erase has
    // invalidated its iterator.
    break;
  }
  // Just the list is dropped; unlike ClearCancelThenZero this keeps the origin, digest and
  // sub-account.
  if (waiting.empty()) m_lstWaitingToCancelOrders.reset();
}

// The result follows the sub-account stored at the moment of the call: after ClearCancelThenZero
// the same asset id leads to the account's own position.
TRoteamentoAccountAsset* TAccountCancelThenZero::CancelThenZeroAsset(const TAssetIdentifier& AssetID) {
  TAccountPositions& positions = m_Account.Positions();
  return m_strSubAccoToCancel.empty() ? positions.GetPositionAsset(AssetID, 0)
                                      : positions.GetSubPositionAsset(m_strSubAccoToCancel, AssetID, 0);
}

}  // namespace velmar
