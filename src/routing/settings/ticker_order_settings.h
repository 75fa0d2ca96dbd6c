// The order-entry defaults that the user set per asset: preset quantities, a maximum quantity, a default account,
// strategy and stop offset. Read from the registry on the connector thread and never written back; order validation
// asks for the maximum. Part of the routing preferences, which own it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_records.h"

namespace velmar {

class TRotConfigManager;

class TTickerOrderSettings {
 public:
  explicit TTickerOrderSettings(TRotConfigManager& Manager) : m_Manager(Manager) {}
  TTickerOrderSettings(const TTickerOrderSettings&) = delete;
  TTickerOrderSettings& operator=(const TTickerOrderSettings&) = delete;

  void LoadTickerConfig();
  void RefreshTickerConfig();
  // The first record of the asset, in list order; null when there is none. Valid until the next LoadTickerConfig.
  const RotAssetConfigType* GetRotConfig(const TAssetIdentifier& AssetID) const;
  // The largest quantity of an order in the asset, -1 for no limit.
  std::int64_t GetRotConfigMaxQtd(const TAssetIdentifier& AssetID) const;
  const std::vector<RotAssetConfigType>& AtivosConfig() const { return m_lstAtivosConfig; }

 private:
  void LoadAssetTickerConfig(const std::string& strKeyName, std::vector<TAssetIdentifier>& lstHandled);

  TRotConfigManager& m_Manager;  // the owner
  std::vector<RotAssetConfigType> m_lstAtivosConfig;
};

}  // namespace velmar
