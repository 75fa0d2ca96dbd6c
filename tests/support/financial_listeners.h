// Financial listeners that keep every call they hear, for tests that check who was told of a result change.
#pragma once

#include <optional>
#include <vector>

#include "model/market/asset_identifier.h"
#include "routing/common/routing_listeners.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar::test {

// What the routing manager's financial listeners hear of brokers' accounts.
class TFinancialListener final : public IFinancialNotifiable {
 public:
  struct TCall {
    TCorretora* Corretora;
    TRoteamentoBasicAccount* Account;
    TFinancialResultChangeType frcType;
    bool bUpdateBrokerage;
    std::optional<TAssetIdentifier> Asset;
  };
  void FinancialResultChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                             TFinancialResultChangeType frcType, bool bUpdateBrokerage,
                             const TAssetIdentifier* Asset) override {
    lstCalls.push_back({Corretora, Account, frcType, bUpdateBrokerage,
                        Asset ? std::optional<TAssetIdentifier>(*Asset) : std::nullopt});
  }
  std::vector<TCall> lstCalls;
};

// What the wallet manager's financial listeners hear of wallets.
class TWalletFinancialListener final : public IWalletFinancialNotifiable {
 public:
  struct TCall {
    TWalletPosition* Wallet;
    TRoteamentoWalletAsset* Asset;
    TFinancialResultChangeType frcType;
  };
  void NotifyWalletFinancialResultChange(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                                         TFinancialResultChangeType frcType) override {
    lstCalls.push_back({Wallet, WalletAsset, frcType});
  }
  void NotifyWalletStrategyFinancialResultChange(TWalletStrategy*, TWalletStrategyAsset*,
                                                 TFinancialResultChangeType) override {}
  std::vector<TCall> lstCalls;
};

}  // namespace velmar::test
