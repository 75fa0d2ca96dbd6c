// Wallet groups: the wallets that share a group id (broker, account and kind of wallet; a multi-account master and
// its followers form one group), and per asset one aggregate of their positions, consolidated and intraday. Lives on
// the connector thread. The wallet manager owns the one TWalletGroup; a group owns its group assets and none of the
// wallets or wallet assets it points to.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/throttler.h"
#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/wallet_enums.h"
#include "platform/date_time.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {

class TAsset;
class TRoteamentoWalletAsset;
class TWalletPosition;

// The aggregate of one asset over the wallets of a group, for one position type.
struct TAccPositionRec {
  std::int64_t nOpenQtd = 0;  // signed
  double dOpenAvgPrice = 0;
  std::int64_t nBuyQtdDaily = 0;
  std::int64_t nSellQtdDaily = 0;
  double dBuyAvgDaily = 0;
  double dSellAvgDaily = 0;
  double dCurBrokerage = 0;
};

class TWalletGroupAsset {
 public:
  TWalletGroupAsset(const std::string& a_strGroupID, const TAssetIdentifier& a_AssetID);
  TWalletGroupAsset(const TWalletGroupAsset&) = delete;
  TWalletGroupAsset& operator=(const TWalletGroupAsset&) = delete;

  // Under the wallet id of the asset's description; either call recomputes at once. Null is ignored.
  void AddWalletAsset(TRoteamentoWalletAsset* waAsset);
  void RemoveWalletAsset(TRoteamentoWalletAsset* waAsset);
  // By wallet id, without looking at the wallet asset, which may be gone already.
  void RemoveWallet(std::int64_t nWalletID);
  // Both aggregates at once.
  void UpdateOpenPosition();
  // A recomputation at most once per 100 ms.
  void DateChanged();

  const std::string& GroupID() const { return m_strGroupID; }
  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  const std::string& GridDictionaryKey() const { return m_strGridKey; }
  const TAccPositionRec& ConsolidatedPosition() const { return m_ConsolidatedPosition; }
  const TAccPositionRec& IntradayPosition() const { return m_IntradayPosition; }
  std::int32_t QtdAssets() const { return m_nQtdAssets; }
  std::int32_t QtdAssetsOpen() const { return m_nQtdAssetsOpen; }
  std::int64_t QtdDisp() const { return 0; }
  const std::map<std::int64_t, TRoteamentoWalletAsset*>& WalletAssets() const { return m_dctWalletAsset; }
  // The answers of the first wallet asset; false, empty, null or 0 without one.
  bool IsCollateral() const;
  std::string CurrencyCode() const;
  bool IsCriptoFuture() const;
  bool IsCripto() const;
  std::string CurrencyAssetCode() const;
  TAsset* Asset() const;
  double CurrentClose() const;

 private:
  TRoteamentoWalletAsset* First() const;

  std::string m_strGroupID;
  TAssetIdentifier m_AssetID;
  std::string m_strGridKey;  // group id, "_" and the asset's text
  TAccPositionRec m_ConsolidatedPosition;
  TAccPositionRec m_IntradayPosition;
  std::int32_t m_nQtdAssets = 0;
  std::int32_t m_nQtdAssetsOpen = 0;  // with an open quantity in the configured position type
  std::map<std::int64_t, TRoteamentoWalletAsset*> m_dctWalletAsset;  // by wallet id; not owned
  TThrottler m_thrUpdateOpenPos;
};

class TWalletGroupPosition {
 public:
  explicit TWalletGroupPosition(const std::string& strGroupID);
  TWalletGroupPosition(const TWalletGroupPosition&) = delete;
  TWalletGroupPosition& operator=(const TWalletGroupPosition&) = delete;

  // Adds the wallet and every asset it holds; a wallet already in the group has its entries replaced.
  void AddWalletPosition(TWalletPosition* wpPosition);
  // Group assets stay, with zero aggregates once their last wallet asset goes.
  void RemoveWalletPosition(TWalletPosition* wpPosition);

  TWalletType Type() const { return m_wtType; }
  const std::string& GroupID() const { return m_strGroupID; }
  const std::string& GroupName() const { return m_strGroupName; }
  // By asset text; null when the group holds no such asset.
  TWalletGroupAsset* GetGroupAsset(const std::string& strAssetKey) const;
  const std::map<std::string, std::unique_ptr<TWalletGroupAsset>>& GroupAsset() const { return m_dctGroupAsset; }
  std::size_t AssetCount() const { return m_dctGroupAsset.size(); }
  const std::map<std::int64_t, TWalletPosition*>& WalletPositions() const { return m_dctWalletPosition; }
  // Of the first wallet; -1 and empty without wallets.
  std::int32_t BrokerID() const;
  std::string Account() const;
  TDateTime LastCheck() const { return 0; }
  TDateTime LastChange() const { return 0; }

 private:
  TWalletType m_wtType = static_cast<TWalletType>(7);  // the group marker
  std::string m_strGroupID;
  std::string m_strGroupName;
  std::map<std::int64_t, TWalletPosition*> m_dctWalletPosition;  // by wallet id; not owned
  std::map<std::string, std::unique_ptr<TWalletGroupAsset>> m_dctGroupAsset;
};

class TWalletGroup final : public IWalletNotifiable {
 public:
  // The wallet manager tells its group of every position change itself, so the group takes no place among the wallet
  // listeners; the manager frees it once notifications have stopped.
  TWalletGroup() = default;
  TWalletGroup(const TWalletGroup&) = delete;
  TWalletGroup& operator=(const TWalletGroup&) = delete;

  // Null when the group does not exist.
  TWalletGroupPosition* GetGroupPosition(const std::string& strGroupID) const;
  // Null is ignored.
  void Remove(TWalletPosition* wpPosition);
  const std::map<std::string, std::unique_ptr<TWalletGroupPosition>>& GroupPosition() const {
    return m_dctGroupPosition;
  }

  // Wallet listener: only a position change matters, and it re-adds every asset of the wallet.
  void WalletListChange() override {}
  void WalletDefinitionChange(const TAccountDescription& /*AccDesc*/, TWalletPosition* /*Wallet*/,
                              TWalletUpdateType /*wutType*/, const IRequestSender* /*Sender*/) override {}
  void WalletPositionChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet,
                            TRoteamentoWalletAsset* WalletAsset) override;
  void WalletStatusChange(const TAccountDescription& /*AccDesc*/, TWalletPosition* /*Wallet*/) override {}

 private:
  std::map<std::string, std::unique_ptr<TWalletGroupPosition>> m_dctGroupPosition;
};

}  // namespace velmar
