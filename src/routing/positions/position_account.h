// What the position of an account or sub-account and its assets read of the account that owns them: its description,
// its leverage, whether it is a sub-account, its order lists, and what the account that holds the orders (the account
// itself, or a sub-account's master) knows of them: its identity, its currency, its open orders and the orders waiting
// to be cancelled. Each account holds the one object that answers for it and hands it to its position, which hands it
// to each asset that it creates. Connector thread; the order admission also reads it on the order-entry thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/leverage_records.h"
#include "routing/orders/order_list.h"

namespace velmar {

class TRoteamentoBasicAccount;
class TRoteamentoOrder;

class IPositionAccount {
 public:
  // The orders of the account grouped by asset; the lists do not own their orders.
  using TOrdersByAsset = std::unordered_map<TAssetIdentifier, std::vector<TRoteamentoOrder*>>;

  // The account itself, as the financial listeners are told of it.
  virtual TRoteamentoBasicAccount& BasicAccount() const = 0;
  // What the account holding the orders answers: the account itself, or the master of a sub-account.
  virtual IPositionAccount& Master() = 0;

  // The account's own facts.
  virtual const TAccountDescription& GetAccountDescription() const = 0;
  virtual TLeverageInfo GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const = 0;
  virtual bool IsSubAccount() const = 0;
  virtual const std::string& AccountID() const = 0;
  virtual TUserType UserType() const = 0;
  virtual std::string AccCurrencyStr() const = 0;
  virtual bool BrokerIsTest() const = 0;
  virtual const TOrderList& OrdersToday() const = 0;
  virtual const TOrderList& OrdersReplay() const = 0;

  // What only the account holding the orders knows, which a sub-account answers from its master: one of its orders
  // by client order id (null when there is none), whether any order of an asset still works, whether orders wait to
  // be cancelled (of any asset, or of the asset and wallet given), and its orders grouped by asset and its crypto
  // orders while the open brokerages are recomputed (null otherwise).
  virtual const TRoteamentoOrder* GetOrder(const std::string& strClOrdID) const = 0;
  virtual bool HasOpenOrders(const TAssetIdentifier& AssetID) const = 0;
  virtual bool HasPendingCancelOrders() const = 0;
  virtual bool HasPendingCancelOrders(const TAssetIdentifier& AssetID, std::int64_t nWalletID) const = 0;
  virtual const TOrdersByAsset* DicAuxOrderByAsset() const = 0;
  virtual const std::vector<TRoteamentoOrder*>* LstCriptoOrders() const = 0;

 protected:
  ~IPositionAccount() = default;
};

}  // namespace velmar
