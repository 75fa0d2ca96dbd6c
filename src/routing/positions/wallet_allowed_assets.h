// What a wallet's definition allows it to trade: the assets per asset class, the brokers a follower may use and the
// asset groups; and the tests and texts that an order's asset is checked and refused with. A record of the wallet's
// definition sets them, and a wallet that stops being a copy clears them. Part of the wallet that owns it, on the
// connector thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/security_types.h"
#include "model/routing/wallet_records.h"

namespace velmar {

class TWalletPosition;

class TWalletAllowedAssets {
 public:
  explicit TWalletAllowedAssets(const TWalletPosition& Wallet) : m_Wallet(Wallet) {}
  TWalletAllowedAssets(const TWalletAllowedAssets&) = delete;
  TWalletAllowedAssets& operator=(const TWalletAllowedAssets&) = delete;

  // The record's lists replace the old ones whole.
  void TakeCopyFields(const TNewWallet& PWallet);
  void ResetCopyFields();

  bool IsAllowedAsset(const TAssetIdentifier& AssetID) const;
  bool IsAllowedAssetGroup(const TAssetIdentifier& AssetID) const;
  std::string AllowedAssetsTickers() const;
  std::string AllowedAssetGroups() const;
  // The one asset the definition allows, when it allows exactly one; else the empty identifier.
  TAssetIdentifier GetFirstAssetID() const;

  // The allowed assets per class; null when the definition lists no class. (The wallet's Assets is its asset map.)
  const TAssetClassLists* TypeAssets() const { return m_dctTypeAssets ? &*m_dctTypeAssets : nullptr; }
  const std::vector<std::int32_t>& AllowedBrokers() const { return m_lstAllowedBrokers; }
  const std::vector<TBrivantoType>& AssetGroups() const { return m_lstAssetGroups; }

 private:
  const TWalletPosition& m_Wallet;
  std::optional<TAssetClassLists> m_dctTypeAssets;  // absent when the record lists no class
  std::vector<std::int32_t> m_lstAllowedBrokers;
  std::vector<TBrivantoType> m_lstAssetGroups;
};

}  // namespace velmar
