// What an account or sub-account answers the position that it owns and that position's assets, answered from the
// account: the account holds the one object, made with it, and hands it to its position when it makes it. Read where
// the position is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "routing/positions/position_account.h"

namespace velmar {

class TRoteamentoAccount;

class TAccountPositionOwner final : public IPositionAccount {
 public:
  explicit TAccountPositionOwner(TRoteamentoBasicAccount& Account) : m_Account(Account) {}
  TAccountPositionOwner(const TAccountPositionOwner&) = delete;
  TAccountPositionOwner& operator=(const TAccountPositionOwner&) = delete;

  TRoteamentoBasicAccount& BasicAccount() const override { return m_Account; }
  IPositionAccount& Master() override;

  const TAccountDescription& GetAccountDescription() const override;
  TLeverageInfo GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const override;
  bool IsSubAccount() const override;
  const std::string& AccountID() const override;
  TUserType UserType() const override;
  std::string AccCurrencyStr() const override;
  bool BrokerIsTest() const override;
  const TOrderList& OrdersToday() const override;
  const TOrderList& OrdersReplay() const override;

  const TRoteamentoOrder* GetOrder(const std::string& strClOrdID) const override;
  bool HasOpenOrders(const TAssetIdentifier& AssetID) const override;
  bool HasPendingCancelOrders() const override;
  bool HasPendingCancelOrders(const TAssetIdentifier& AssetID, std::int64_t nWalletID) const override;
  const TOrdersByAsset* DicAuxOrderByAsset() const override;
  const std::vector<TRoteamentoOrder*>* LstCriptoOrders() const override;

 private:
  // The account that holds the orders: this one, or a sub-account's master.
  const TRoteamentoAccount& OrderAccount() const;

  TRoteamentoBasicAccount& m_Account;  // the owner
};

}  // namespace velmar
