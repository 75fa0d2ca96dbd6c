// The open orders of an account, as the host, the positions and the zero and OCO checks ask of them: the quantity that
// they still have to fill, how many are working, by side and by wallet, and whether any works for an asset. It keeps
// no state: the account builds it on use over its order lists and gives it out by OpenOrders(). Connector thread.
#pragma once

#include <cstdint>

#include "model/market/asset_identifier.h"

namespace velmar {

class TRoteamentoAccount;

class TAccountOpenOrders {
 public:
  explicit TAccountOpenOrders(const TRoteamentoAccount& Account) : m_Account(Account) {}

  // Side 200 counts both sides; wallet 0 every wallet.
  std::int64_t GetQtdOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side, std::int64_t nWalletID) const;
  std::int64_t GetTotalOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side, std::int64_t nWalletID) const;
  void GetTotalAndQtdOpenOrders(const TAssetIdentifier& AssetID, std::int64_t& nTotal, std::int64_t& nQtdBuy,
                                std::int64_t& nQtdSell, std::int64_t nWalletID) const;
  // A working order of the asset's position, of the side, OCO if asked; a scheduled order is not yet one.
  bool HasOpensOrders(const TAssetIdentifier& AssetID, bool bOCO, std::uint8_t Side, std::int64_t nWalletID) const;
  // An open order of the asset's position with a quantity left; on a crypto exchange, of the asset's coin.
  bool GetHasOpensOrders(const TAssetIdentifier& AssetID) const;

 private:
  const TRoteamentoAccount& m_Account;
};

}  // namespace velmar
