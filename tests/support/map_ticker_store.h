// A ticker-information store that keeps what it is given and asks no server.
#pragma once

#include <map>

#include "model/ports/ticker_info_manager.h"

namespace velmar {

// Keeps ticker information in a map by asset, for code that needs a store but no feed. What is
// added or marked invalid shows in later lookups, while the handle, exchange, feed, strike and
// name queries give fixed answers and a list added at once is dropped.
class TMapStore final : public ITickerInfoManager {
 public:
  // Looks first, since operator[] would insert an unknown asset. The pointer stays good while
  // others are added.
  TNewTickerInfo* GetTicker(const TAssetIdentifier& AssetID) override {
    return HasTickerInfo(AssetID) ? &m_dctInfo[AssetID] : nullptr;
  }
  bool HasTickerInfo(const TAssetIdentifier& AssetID) const override { return m_dctInfo.contains(AssetID); }
  // Creates an entry for an unknown asset, which HasTickerInfo then reports.
  void SetIsInvalid(bool invalid, const TAssetIdentifier& AssetID, bool) override {
    m_dctInfo[AssetID].bIsInvalid = invalid;
  }
  void AddTickerInfo(TNewTickerInfo info) override { m_dctInfo[info.AssetID] = info; }
  std::vector<TNewTickerInfo> CloneInfoList() const override { return std::vector<TNewTickerInfo>(m_dctInfo.size()); }

  TWindowHandle GetHandle() const override { return NoWindow; }
  std::uint8_t GetBolsa(const std::string&, TBolsaSearch) override { return c_nUnknownBolsa; }
  TFeedType GetFeed() const override { return {}; }
  double GetInfoStrike(const TAssetIdentifier&) const override { return 0; }
  TAssetIdentifier GetAssetIDFromTicker(const std::string&, TBolsaSearch) override { return {}; }
  void AddTickerInfoList(std::vector<TInfoHistoryItem>) override {}

 private:
  std::map<TAssetIdentifier, TNewTickerInfo> m_dctInfo;
};

}  // namespace velmar
