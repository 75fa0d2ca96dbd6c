// One account of a broker: on top of what it shares with a sub-account it holds its sub-accounts, its definitions
// from the server (back office, risk, limits), its treasury orders and the orders waiting to be cancelled. Lives on
// the connector thread; the broker owns it, also while its loader threads build it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/list_map.h"
#include "model/market/asset_types.h"
#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/broker_records.h"
#include "model/routing/challenge_records.h"
#include "model/routing/order_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/treasury_records.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/accounts/roteamento_sub_account.h"

namespace velmar {

// A position answer waiting to be applied: the intraday and the daily record.
struct TPedingPosition {
  std::unique_ptr<AccountOpenPositionRec> PIntra;
  std::unique_ptr<AccountTotalPositionRec> PDaily;
};

// The quantity, price and queue time of an order being restored, by client order id.
struct TOrderRestoreSnapshot {
  std::int64_t nQtd = 0;
  double dPrice = 0;
  TDateTime dtLastQueueEvent = 0;
};

class TRoteamentoAccount final : public TRoteamentoBasicAccount {
 public:
  using TSubAccountMap = TListMap<std::string, std::unique_ptr<TRoteamentoSubAccount>>;

  // Origin names the caller in the creation log line only.
  TRoteamentoAccount(TRoteamentoManager* Roteamento, const std::string& Origin, TAccountOperationType OperationType,
                     TAccountType AccountType, const std::vector<std::uint8_t>& AllowExchanges, std::uint8_t Currency,
                     TUserType UserType, const std::string& strTitular, const std::string& strAccountID,
                     TCorretora* Corretora);
  ~TRoteamentoAccount() override;

  // Process-wide, also from the broker's loader threads.
  static std::int64_t LiveCount();
  static bool DetailedOrderLogging();

  // Slots answered here.
  std::int64_t GetQtdOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                 std::int64_t nWalletID) const override;
  std::int64_t GetTotalOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                   std::int64_t nWalletID) const override;
  void GetTotalAndQtdOpenOrders(const TAssetIdentifier& AssetID, std::int64_t& nTotal, std::int64_t& nQtdBuy,
                                std::int64_t& nQtdSell, std::int64_t nWalletID) const override;
  bool GetFullUpdatedPosition() const { return m_bFullUpdatedPosition; }

  // Reset of a simulator account, or of one of its sub-accounts.
  void ClearAccountReset(const std::string& strSubAccountID);

  // Orders waiting to be cancelled. An order leaves the list before it is freed; an emptied list becomes absent.
  // The orders stay the account's; null adds nothing.
  void AddPendingCancelOrders(const std::vector<TRoteamentoOrder*>* lstOrders, TOrderOrigin Origin,
                              const std::string& strPassword, const std::string& strSubAccountID);
  const std::vector<TRoteamentoOrder*>* WaitingToCancelOrders() const { return m_lstWaitingToCancelOrders.get(); }
  void ForgetWaitingToCancel(const TRoteamentoOrder* Order);
  bool HasWaitingToCancelOrders() const { return m_lstWaitingToCancelOrders != nullptr; }

  // Restore snapshots of the orders being restored.
  const TOrderRestoreSnapshot* FindRestoreSnapshot(const std::string& strClOrdID) const;

  // Sub-account store.
  void AddSubAccountToDictionary(std::unique_ptr<TRoteamentoSubAccount> a_SubAccount);
  // The caller takes the sub-account over; null when the map does not hold the id.
  std::unique_ptr<TRoteamentoSubAccount> RemoveSubAccountToDictionary(const std::string& a_SubAccountID);
  void DeleteAllSubAccounts();
  void SaveSubAccountsToFile() const;
  void LoadSubAccountsFromFile();
  void PopulateDictionaryWithLoadedSubAccountsFromFile();
  TSubAccountMap* SubAccountItems() const { return m_dctSubAccounts.get(); }
  TRoteamentoSubAccount* GetSubAccountByID(const std::string& strSubAccountID) const;
  std::string SubAccountsFileName() const;

  // Definitions from the server.
  bool UpdateDefinition(const AccountDesc& AccountDef);
  bool UpdateBackOfficeDefinition(const BackOfficeAccountDesc& AccountDef);
  bool UpdateRiskDefinition(const KrovanRiskAccountRec* PAccountRisk);
  bool UpdateRiskLimits(const KrovanRiskLimitsUpdateRec* PAccountRiskLimits);
  void AddTesouroUserOrder(TesouroUserOrderRec&& POrder);
  const BackOfficeAccountDesc* AccountInfo() const { return m_AccountInfo.get(); }
  const RiskAccountDesc* AccountRisk() const { return m_AccountRisk.get(); }
  const RiskAccountLimits* AccountRiskLimits() const { return m_AccountRiskLimits.get(); }
  std::int32_t LimitSubscribeCount() const { return m_nRiskLimitsSubscribed; }

  // Flags that the broker and the sub-account lists read and write.
  bool SubAccountDisabled() const { return m_bSubAccountsDisabled; }
  bool CanSave() const { return m_bCanSave; }
  void SetCanSave(bool Value) { m_bCanSave = Value; }
  bool CanEraseSubAccount() const { return m_bCanEraseSubAccount; }
  void SetCanEraseSubAccount(bool Value) { m_bCanEraseSubAccount = Value; }
  bool CanErasePlan() const { return m_bCanErasePlan; }
  void SetCanErasePlan(bool Value) { m_bCanErasePlan = Value; }
  bool CanEraseOffice() const { return m_bCanEraseOffice; }
  void SetCanEraseOffice(bool Value) { m_bCanEraseOffice = Value; }
  bool ValidSubAccounts() const { return m_bValidSubAccounts; }
  void SetValidSubAccounts(bool Value) { m_bValidSubAccounts = Value; }
  bool OrdersConsistent() const { return m_bOrdersConsistent; }
  bool RequestedNameChange() const { return m_bRequestedNameChange; }

  // The fields under their public names.
  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageBovespa() const { return m_lstBrokerageBovespa; }
  const TListMap<std::string, TBrokeragePrefixDesc>& BrokerageBMF() const { return m_lstBrokerageBMF; }
  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageIVRANDEL() const { return m_lstBrokerageIVRANDEL; }
  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageCripto() const { return m_lstBrokerageCripto; }
  const TListMap<std::uint8_t, TListMap<TAtivoType, TBrokerageDesc>>& BrokerageMarlow() const {
    return m_dctBrokerageMarlow;
  }
  const TListMap<std::uint8_t, TKrovanSimAssetRuleConfig>& BrokerageMarlowV2() const { return m_lstBrokerageMarlowV2; }
  const std::vector<SubAccountBrokerageDesc>& SubAccountBrokerage() const { return m_lstSubAccountBrokerage; }
  const std::vector<SubAccountBrokeragePrefixDesc>& SubAccountBrokeragePrefix() const {
    return m_lstSubAccountBrokeragePrefix;
  }
  std::int32_t PlansCount() const { return static_cast<std::int32_t>(m_lstSubAccountsPlans.size()); }
  std::int32_t GroupsCount() const { return static_cast<std::int32_t>(m_lstSubAccountsGroups.size()); }
  const std::vector<OrderStrategyRecord>& OCOStrategies() const { return m_lstOCOStrategies; }
  const std::vector<TesouroUserTitleRec>& TesouroTitles() const { return m_lstTesouroTitles; }
  const std::vector<TesouroUserOrderRec>& TesouroOrders() const { return m_lstTesouroOrders; }
  const std::vector<KrovanRiskZeroingMonitorRec>& ZeroingMonitorList() const { return m_lstZeroingMonitor; }
  bool RequestedAllocationHistory() const { return m_bRequestedAllocHistory; }
  const TRoteamentoAccountChallengeData& ChallengeData() const { return m_ChallengeData; }
  const TRoteamentoAccountChallengeInfo& ChallengeInfo() const { return m_ChallengeInfo; }
  const TKrovanSimRiskUpdateRec& SimRisk() const { return m_SimRisk; }
  bool FullUpdatedPosition() const { return m_bFullUpdatedPosition; }
  void SetFullUpdatedPosition(bool Value) { m_bFullUpdatedPosition = Value; }
  bool IsConsistent() const { return m_bOrdersConsistent; }
  const std::unordered_map<TAssetIdentifier, std::vector<TRoteamentoOrder*>>* DicAuxOrderByAsset() const {
    return m_dctAuxOrderByAsset.get();
  }
  const std::vector<TRoteamentoOrder*>* LstCriptoOrders() const { return m_lstCriptoUpdate.get(); }

  // Positions and brokerage. Position records of a sub-account that is not known yet wait in the pending list.
  void AddToPendingList(const AccountOpenPositionRec* PIntra, const AccountTotalPositionRec* PDaily);
  bool HasPendingPositions() const { return m_lstPendingListPosition && !m_lstPendingListPosition->empty(); }
  void ClearBrokerage(bool bMarlow);
  void LogBrokerage() const;
  void UpdateSimRisk(const TKrovanSimRiskUpdateRec& pSimRisk);
  void UpdateAssetRules(const TKrovanSimAssetRuleResponse* pSimRisk);

 private:
  // Times the whole creation, the base part included.
  TRoteamentoAccount(const TStopwatch& Creation, TRoteamentoManager* Roteamento, const std::string& Origin,
                     TAccountOperationType OperationType, TAccountType AccountType,
                     const std::vector<std::uint8_t>& AllowExchanges, std::uint8_t Currency, TUserType UserType,
                     const std::string& strTitular, const std::string& strAccountID, TCorretora* Corretora);

  // Frees the orders, which first leave the list of those waiting to be cancelled.
  void FreeOrderList(TOrderList& List);

  // Definitions: the fields that the definition log lines show, and the checksum requests of a sub-account user.
  std::string DefinitionLogText() const;
  void RequestChecksums();
  // A message id for a request of this account, remembered by the broker.
  std::int64_t NewMessageID();

  // Brokerage rules.
  TListMap<TAtivoType, TBrokerageDesc> m_lstBrokerageBovespa;
  TListMap<std::string, TBrokeragePrefixDesc> m_lstBrokerageBMF;  // by ticker prefix
  TListMap<TAtivoType, TBrokerageDesc> m_lstBrokerageIVRANDEL;
  TListMap<TAtivoType, TBrokerageDesc> m_lstBrokerageCripto;
  TListMap<std::uint8_t, TListMap<TAtivoType, TBrokerageDesc>> m_dctBrokerageMarlow;  // by exchange
  TListMap<std::uint8_t, TKrovanSimAssetRuleConfig> m_lstBrokerageMarlowV2;           // by asset group

  // Sub-accounts.
  bool m_bSubAccountsDisabled = false;
  std::unique_ptr<TSubAccountMap> m_dctSubAccounts;  // absent until the first sub-account
  std::unique_ptr<std::vector<std::unique_ptr<TRoteamentoSubAccount>>> m_dctSubAccountsLoadedFromFile;
  std::vector<SubAccountPlanDesc> m_lstSubAccountsPlans;
  std::vector<SubAccountGroupDesc> m_lstSubAccountsGroups;
  std::vector<SubAccountBrokerageDesc> m_lstSubAccountBrokerage;
  std::vector<SubAccountBrokeragePrefixDesc> m_lstSubAccountBrokeragePrefix;
  std::vector<SubAccountCriptoBrokerage> m_lstSubAccountCriptoBrokerage;
  bool m_bCanSave = true;
  bool m_bCanEraseSubAccount = true;
  bool m_bCanErasePlan = true;
  bool m_bCanEraseOffice = true;
  bool m_bValidSubAccounts = false;

  // Definitions.
  std::unique_ptr<BackOfficeAccountDesc> m_AccountInfo;
  std::unique_ptr<RiskAccountDesc> m_AccountRisk;
  std::unique_ptr<RiskAccountLimits> m_AccountRiskLimits;
  std::int32_t m_nRiskLimitsSubscribed = 0;
  bool m_bRequestedNameChange = false;

  // Treasury.
  std::vector<TesouroUserTitleRec> m_lstTesouroTitles;
  std::vector<TesouroUserOrderRec> m_lstTesouroOrders;

  // OCO strategies, allocation history, zeroing monitors and challenges.
  std::vector<OrderStrategyRecord> m_lstOCOStrategies;
  bool m_bRequestedAllocHistory = false;
  std::unique_ptr<std::unordered_map<std::string, KrovanRiskMargemRec>> m_dctAllocationHistory;
  std::vector<KrovanRiskZeroingMonitorRec> m_lstZeroingMonitor;
  TRoteamentoAccountChallengeData m_ChallengeData;
  TRoteamentoAccountChallengeInfo m_ChallengeInfo;
  TKrovanSimRiskUpdateRec m_SimRisk;
  // Performance reports that came before their sub-account, by sub-account id.
  std::unordered_map<std::string, std::vector<OperationPerformance>> m_dctSubAccOpPerformance;

  // Statements.
  std::unique_ptr<std::vector<KrovanExtratoRequest>> m_lstPendingExtratoRequest;
  bool m_bWaitingExtrato = false;

  // Orders waiting to be cancelled; absent when there are none. Not owning its orders.
  std::unique_ptr<std::vector<TRoteamentoOrder*>> m_lstWaitingToCancelOrders;
  TOrderOrigin m_ostOrderSourceToCancel{};
  std::string m_strPasswordToCancel;
  std::string m_strSubAccoToCancel;

  // Order restoring.
  std::vector<KrovanOrderRec> m_lstPendingOrderFull;  // reports held back while history is restored
  bool m_bOrdersConsistent = false;
  bool m_bFirstNotify = true;
  std::int32_t m_nDatesRequested = 0;
  std::unique_ptr<std::unordered_map<std::string, TOrderRestoreSnapshot>> m_dctRestoreSnapshots;

  // Positions.
  std::unique_ptr<std::vector<TPedingPosition>> m_lstPendingListPosition;
  std::unique_ptr<std::unordered_map<TAssetIdentifier, std::vector<TRoteamentoOrder*>>> m_dctAuxOrderByAsset;
  std::unique_ptr<std::vector<TRoteamentoOrder*>> m_lstCriptoUpdate;
  bool m_bFullUpdatedPosition = false;
  TDateTime m_dtLastClosing = 0;
};

}  // namespace velmar
