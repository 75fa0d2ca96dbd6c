// The leverage of each asset and the margin type and position mode of each asset of an account or sub-account, for
// the account that owns this concern, as the back office and the account's own configuration requests report them;
// a crypto account keeps them in a file from one run to the next. The updates answer whether anything changed.
// Connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "model/market/asset_identifier.h"
#include "model/routing/back_office_records.h"
#include "model/routing/leverage_records.h"

namespace velmar {

class TRoteamentoBasicAccount;

class TAccountLeverages {
 public:
  explicit TAccountLeverages(TRoteamentoBasicAccount& Account) : m_Account(Account) {}
  TAccountLeverages(const TAccountLeverages&) = delete;
  TAccountLeverages& operator=(const TAccountLeverages&) = delete;

  bool UpdateBackOfficeLeverages(const BackOfficeAccountLeverage* AccountLeverage);
  bool AddLeverage(const TAssetIdentifier& AssetID, double dLeverage, std::int32_t nHedgeID);
  bool AddLeverage(const TLeverageAsset& PLeverage);
  bool AddPositionTickerConfig(const TAssetIdentifier& AssetID, TMarginType mtMargin, bool bFromServer,
                               TPositionMode pmPositionMode);
  bool UpdateBackOfficeAccountConfig(const TPositionAccoutConfig& pAccountConfig);
  // A refused answer: its asset is no longer awaited and waits for the next RequestPendingConfigTicker instead.
  void AccountConfigRefused(const TPositionAccoutConfig& pAccountConfig);
  bool UpdateBackOfficePositionMode(const TPositionModeRequest& pPositionMode);
  // The leverage is the account's own answer to GetLeverage.
  TTModeConfigInfo GetModeTickerConfig(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const;
  void AccountPositionConfig(const TAssetIdentifier& AssetID, bool bForce);
  void RequestPendingConfigTicker();
  // The configurations asked of the server are no longer awaited.
  void ClearWaitingModeConfig() { m_lstWaitingModeConfig.reset(); }
  void LoadLeveragesFromFile();
  void SaveLeveragesToFile() const;
  std::string GetLeveragesFileName() const;
  const std::unordered_map<TAssetHedgeIdentifier, TLeverageInfo>& AssetLeverages() const { return m_dctAssetLeverages; }
  const std::unordered_map<std::string, TPositionModeInfo>& PositionModes() const { return m_dctPositionModeInfo; }
  const std::set<std::string>* WaitingModeConfig() const { return m_lstWaitingModeConfig.get(); }
  const std::set<std::string>* PendingModeConfig() const { return m_lstPendingModeConfig.get(); }

 private:
  TRoteamentoBasicAccount& m_Account;
  std::unordered_map<TAssetHedgeIdentifier, TLeverageInfo> m_dctAssetLeverages;
  std::unordered_map<std::string, TPositionModeInfo> m_dctPositionModeInfo;  // by asset text
  std::unique_ptr<std::set<std::string>> m_lstWaitingModeConfig;
  std::unique_ptr<std::set<std::string>> m_lstPendingModeConfig;
};

}  // namespace velmar
