// A wallet's position summary per ticker, as the copy-trading service sends it for the wallet. Part of the wallet that
// owns it, on the connector thread.
#pragma once

#include <map>
#include <string>

#include "model/market/asset_types.h"
#include "model/routing/wallet_records.h"

namespace velmar {

class TWalletPosition;

class TWalletPositionSummary {
 public:
  explicit TWalletPositionSummary(const TWalletPosition& Wallet) : m_Wallet(Wallet) {}
  TWalletPositionSummary(const TWalletPositionSummary&) = delete;
  TWalletPositionSummary& operator=(const TWalletPositionSummary&) = delete;

  // A summary of another wallet, user or broker is ignored; the tickers it carries replace the wallet's.
  void UpdatePositionResume(const TPositionResumeRec& PResumePos);
  void ClearPositionResume() { m_dctPositionResume.clear(); }
  const std::map<std::string, TAssetPositionResume>& PositionResume() const { return m_dctPositionResume; }

 private:
  const TWalletPosition& m_Wallet;
  std::map<std::string, TAssetPositionResume> m_dctPositionResume;  // by ticker
};

}  // namespace velmar
