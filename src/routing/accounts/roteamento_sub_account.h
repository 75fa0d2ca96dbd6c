// A sub-account of a broker account: its own holder, plan and loss limits, with orders that travel through the
// master account and are counted from the master's lists. Connector thread only; the master account owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/routing/sub_account_records.h"
#include "platform/numbers.h"
#include "routing/accounts/roteamento_basic_account.h"

namespace velmar {

class TRoteamentoAccount;

class TRoteamentoSubAccount final : public TRoteamentoBasicAccount {
 public:
  // The sub-account's orders grouped by asset; the lists do not own their orders.
  using TOrdersByAsset = std::unordered_map<TAssetIdentifier, std::vector<TRoteamentoOrder*>>;

  TRoteamentoSubAccount(IAccountServices& Services, IAccountBroker& Broker, TRoteamentoAccount& Account,
                        const std::string& strSubAccountID, const std::string& strSubTitular, bool bHabilitado,
                        std::int32_t nSubAccountPlanoID);
  ~TRoteamentoSubAccount() override;

  // Process-wide: sub-accounts alive now.
  static std::int64_t LiveCount();

  bool UpdateSubAccount(const SubAccountDesc& PServerSubAccount);

  // Grouping by asset, for the master's open-brokerage recomputation.
  std::unique_ptr<TOrdersByAsset> OrdersByAsset() const;
  // Returns whether it built the grouping, which the caller then frees with FreeOrdersByAsset.
  bool CreateOrderByAsset();
  void FreeOrdersByAsset();
  const TOrdersByAsset* DicAuxOrderByAsset() const { return m_dctAuxOrderByAsset.get(); }

  // Slots answered here.
  std::string GetMasterTitular() const override;
  std::uint8_t GetMasterCurrency() const override;
  TRoteamentoBasicAccount* GetMasterAccount() const override;
  std::int64_t GetQtdOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                 std::int64_t nWalletID) const override;
  std::int64_t GetTotalOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                   std::int64_t nWalletID) const override;
  void GetTotalAndQtdOpenOrders(const TAssetIdentifier& AssetID, std::int64_t& nTotal, std::int64_t& nQtdBuy,
                                std::int64_t& nQtdSell, std::int64_t nWalletID) const override;
  bool IsSubAccount() const override { return true; }
  std::string GetSubAccountID() const override { return m_strSubAccountID; }
  std::string GetSubAccountTitular() const override { return m_strSubTitular; }

  TRoteamentoAccount& MasterAccount() const { return m_MasterAccount; }
  const std::string& SubAccountID() const { return m_strSubAccountID; }
  const std::string& SubTitular() const { return m_strSubTitular; }
  std::int32_t SubAccountPlanoID() const { return m_nSubAccountPlanoID; }
  bool Habilitado() const { return m_bHabilitado; }
  // Always false for a sub-account; stored in the sub-account file.
  bool ActiveServerRisk() const { return false; }
  Currency MaxMonthlyLoss() const { return m_curMaxMonthlyLoss; }
  void SetMaxMonthlyLoss(Currency Value) { m_curMaxMonthlyLoss = Value; }
  Currency MaxTotalLoss() const { return m_curMaxTotalLoss; }
  void SetMaxTotalLoss(Currency Value) { m_curMaxTotalLoss = Value; }
  TDateTime LastUpdateLoss() const { return m_dtLastUpdateLoss; }
  void SetLastUpdateLoss(TDateTime Value) { m_dtLastUpdateLoss = Value; }

 private:
  TRoteamentoAccount& m_MasterAccount;  // the owner
  std::string m_strSubAccountID;
  std::string m_strSubTitular;
  std::int32_t m_nSubAccountPlanoID = 0;
  bool m_bHabilitado = false;
  Currency m_curMaxMonthlyLoss{};
  Currency m_curMaxTotalLoss{};
  TDateTime m_dtLastUpdateLoss = 0;
  std::unique_ptr<TOrdersByAsset> m_dctAuxOrderByAsset;
};

}  // namespace velmar
