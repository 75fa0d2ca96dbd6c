// The wallet manager's answers to the wallets and strategies that it makes (IWalletServices): each one hands the
// question to the part of the wallet manager that holds it, or reads the account that the wallet found. The wallet
// manager owns the one object; connector thread only.
#pragma once

#include <cstdint>
#include <string>

#include "routing/positions/wallet_services.h"

namespace velmar {

class TWalletManager;

class TWalletManagerServices final : public IWalletServices {
 public:
  explicit TWalletManagerServices(TWalletManager& Manager) : m_Manager(Manager) {}
  TWalletManagerServices(const TWalletManagerServices&) = delete;
  TWalletManagerServices& operator=(const TWalletManagerServices&) = delete;

  std::string AccountCurrencyText() const override;
  TWalletPosition* FindWallet(const TAccountDescription& AccDesc) const override;
  TWalletGroup* WalletGroup() const override;
  bool IsFavorite(std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID,
                  std::int64_t nInstanceID) const override;
  TBrokerConnectionState InstanceConnectionState(std::int64_t nInstanceID) const override;
  bool IsValidInstance(std::int64_t nInstanceID) const override;
  std::string InstanceName(std::int64_t nInstanceID) const override;
  bool SendTransfer(const TAccountDescription& Origin, const TAccountDescription& Destination,
                    const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side, bool bUseQuotePrice) override;
  void UpdateFinancialResult(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                             TFinancialResultChangeType frcType) override;
  void UpdateStrategyFinancialResult(TWalletStrategy* Strategy, TWalletStrategyAsset* StrategyAsset,
                                     TFinancialResultChangeType frcType) override;
  void NotifyReportUpdate(TWalletPosition* Wallet, const KrovanReportPerformance& Report, std::int64_t Value) override;
  TAccountDescription AccountDescription(const TRoteamentoBasicAccount& Account) const override;
  const TOrderList& AccountDayOrders(const TRoteamentoAccount& Account, bool bReplay) const override;
  const TRoteamentoOrder* AccountOrder(const TRoteamentoAccount& Account, const std::string& strClOrdID) const override;
  bool HasPendingCancelOrders(const TRoteamentoAccount& Account, const TAssetIdentifier& AssetID,
                              std::int64_t nWalletID) const override;

 private:
  TWalletManager& m_Manager;
};

}  // namespace velmar
