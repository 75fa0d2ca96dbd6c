// The automated strategy that a wallet runs: its asset, its bar interval and the offset of that interval. Every record
// of the wallet's definition sets them. Part of the wallet that owns it, on the connector thread.
#pragma once

#include <cstdint>

#include "model/market/asset_identifier.h"
#include "model/routing/wallet_records.h"

namespace velmar {

class TWalletAutomation {
 public:
  TWalletAutomation() = default;
  TWalletAutomation(const TWalletAutomation&) = delete;
  TWalletAutomation& operator=(const TWalletAutomation&) = delete;

  void TakeStrategy(const TNewWallet& PWallet) {
    m_AssetID = PWallet.AssetID;
    m_itInterval = PWallet.itInterval;
    m_nOffset = PWallet.nOffset;
  }

  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  void SetAssetID(const TAssetIdentifier& Value) { m_AssetID = Value; }
  std::uint8_t Interval() const { return m_itInterval; }
  std::int32_t Offset() const { return m_nOffset; }
  void SetOffset(std::int32_t Value) { m_nOffset = Value; }

 private:
  TAssetIdentifier m_AssetID = TAssetIdentifier::Clear();
  std::uint8_t m_itInterval = 0;
  std::int32_t m_nOffset = 0;
};

}  // namespace velmar
