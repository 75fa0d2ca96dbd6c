/*
 * Answers a position's questions by passing them on to the account that owns it. Identity,
 * leverage, broker and day-list questions go to that account as it is, while order lookups,
 * open-order and pending-cancel checks and the order indexes go through OrderAccount, which steps
 * up to the master when the owner is a sub-account. Nothing is cached, so an answer is as current
 * as the account at the time of the call.
 */
#include "routing/accounts/account_position_owner.h"

#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"

namespace velmar {

const TRoteamentoAccount& TAccountPositionOwner::OrderAccount() const {
  if (const auto* sub = dynamic_cast<const TRoteamentoSubAccount*>(&m_Account)) return sub->MasterAccount();
  // The reference form of the cast throws std::bad_cast when the owner is neither a sub-account
  // nor a TRoteamentoAccount; there is no null result to test.
  return dynamic_cast<const TRoteamentoAccount&>(m_Account);
}

IPositionAccount& TAccountPositionOwner::Master() {
  auto* sub = dynamic_cast<TRoteamentoSubAccount*>(&m_Account);
  // An account that is no sub-account is its own master, so callers need no null check.
  if (!sub) return *this;
  TRoteamentoBasicAccount& master = sub->MasterAccount();
  return master.m_PositionOwner;
}

const TAccountDescription& TAccountPositionOwner::GetAccountDescription() const {
  return m_Account.GetAccountDescription();
}

TLeverageInfo TAccountPositionOwner::GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const {
  return m_Account.GetLeverage(AssetID, nHedgeID);
}

bool TAccountPositionOwner::IsSubAccount() const { return m_Account.IsSubAccount(); }

const std::string& TAccountPositionOwner::AccountID() const { return m_Account.AccountID(); }

TUserType TAccountPositionOwner::UserType() const { return m_Account.UserType(); }

std::string TAccountPositionOwner::AccCurrencyStr() const { return m_Account.AccCurrencyStr(); }

bool TAccountPositionOwner::BrokerIsTest() const { return m_Account.BrokerIsTest(); }

const TOrderList& TAccountPositionOwner::OrdersToday() const { return m_Account.OrdersToday(); }

const TOrderList& TAccountPositionOwner::OrdersReplay() const { return m_Account.OrdersReplay(); }

const TRoteamentoOrder* TAccountPositionOwner::GetOrder(const std::string& strClOrdID) const {
  return OrderAccount().OrderQueries().GetOrder(strClOrdID, -1, -1);
}

// The sub-account's id is not passed on: for a sub-account the answer covers the asset in the
// master's orders.
bool TAccountPositionOwner::HasOpenOrders(const TAssetIdentifier& AssetID) const {
  return OrderAccount().OpenOrders().GetHasOpensOrders(AssetID);
}

bool TAccountPositionOwner::HasPendingCancelOrders() const {
  return OrderAccount().CancelThenZero().HasPendingCancelOrders();
}

bool TAccountPositionOwner::HasPendingCancelOrders(const TAssetIdentifier& AssetID, std::int64_t nWalletID) const {
  return OrderAccount().CancelThenZero().HasPendingCancelOrders(AssetID, nWalletID);
}

const IPositionAccount::TOrdersByAsset* TAccountPositionOwner::DicAuxOrderByAsset() const {
  return OrderAccount().DicAuxOrderByAsset();
}

const std::vector<TRoteamentoOrder*>* TAccountPositionOwner::LstCriptoOrders() const {
  return OrderAccount().LstCriptoOrders();
}

}  // namespace velmar
