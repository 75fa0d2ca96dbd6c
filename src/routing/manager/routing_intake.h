// What the Krovan client thread hands the routing manager: the port that the start-up publishes for it. Each record
// is taken over and queued for the connector thread under one short lock, or posted to the manager's window; what
// belongs to the algorithm and wallet managers is passed on to them. From any thread; the routing manager owns it.
#pragma once

#include <cstdint>

#include "model/ports/roteamento_manager.h"
#include "model/routing/position_enums.h"
#include "platform/message.h"

namespace velmar {

// A declaration is enough here, because the header binds a reference to the manager and calls
// nothing on it.
class TRoteamentoManager;

// The class has no queue or lock among its own fields: the reference below is its whole state, so
// what a call takes over is kept in state reached through the manager.
class TRoutingIntake final : public IRoteamentoManager {
 public:
  // Only binds the reference, so the intake can be built while the manager that owns it is still
  // being constructed.
  explicit TRoutingIntake(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  // A copy would be a second entrance to the same manager. Deleting the copy operations also
  // leaves the class without move operations, so it stays where it was built.
  TRoutingIntake(const TRoutingIntake&) = delete;
  TRoutingIntake& operator=(const TRoutingIntake&) = delete;

  TWindowHandle GetHandle() const override;
  TWindowHandle GetAlgoritmosHandle() const override;
  TWindowHandle GetWalletHandle() const override;
  // Records arrive by rvalue reference: the caller hands them over with std::move and must not
  // count on their contents afterwards. The broker id is a separate argument here, while records
  // such as AccountOpenPositionRec carry their own nBrokerID.
  void SafeAddBackofficeAccountDescription(std::int32_t brokerID, BackOfficeAccountDesc&& account) override;
  void SafeAddBackOfficeAccountLeverages(std::int32_t brokerID, BackOfficeAccountLeverage&& leverage) override;
  void SafeAddBackOfficeAccountExposure(std::int32_t brokerID, TAccountExposure&& exposure) override;
  void SafeAddBackOfficeTarnisExtrato(std::int32_t brokerID, TTarnisExtratoList&& statement) override;
  void SafeAddBackOfficeTags(std::int32_t brokerID, TAccountBackOfficeTags&& tags) override;
  void SafeAddFinancialBalanceResult(KrovanBalanceReturnMsgRec&& balance) override;
  void SafeAddTesouroUserTitles(TesouroAccountListRec&& titles) override;
  void SafeAddAccountDesc(std::int32_t brokerID, AccountDesc&& account) override;
  void SafeAddPositionMode(std::int32_t brokerID, TPositionModeRequest&& mode) override;
  void SafeAddAccountConfig(std::int32_t brokerID, TPositionAccoutConfig&& config) override;
  // Takes the same record type as SafeAddOrderResult, so the compiler cannot notice a result
  // handed to the wrong one of the two.
  void SafeAddSubAccountResultCode(KrovanMessageResultRec&& result) override;
  // Margin and balance updates share one type as well; only the method called tells them apart.
  void SafeAddRealTimeMargin(TKrovanExposureUpdate&& update) override;
  void SafeAddRealTimeBalance(TKrovanExposureUpdate&& update) override;
  void SafeAddOrderResult(KrovanMessageResultRec&& result) override;
  void SafeAddFullOrder(KrovanOrderRec&& order) override;
  // The loan type ties the pair together: what LendFullOrder gives out is what
  // SafeAddLentFullOrder takes back, again by rvalue reference.
  TFullOrderLoan LendFullOrder() override;
  void SafeAddLentFullOrder(TFullOrderLoan&& order) override;
  TOrderResultLoan LendOrderResult() override;
  void SafeAddLentOrderResult(TOrderResultLoan&& result) override;
  // The overload is picked by the type of the lent record, so each record type that is lent needs
  // its own ReturnLent.
  void ReturnLent(KrovanOrderRec& order, void* place) override;
  void ReturnLent(KrovanMessageResultRec& result, void* place) override;
  void SafeAddOrderHistory(KrovanOrderHistoryListRec&& history) override;
  void SafeAddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum) override;
  void SafeAddWalletDefinition(TNewWallet&& wallet) override;
  void SafeAddActiveStrategies(ActiveStrategiesRec&& strategies, TKrovanResultType resultType) override;
  void SafeAddFullStrategy(StrategyResultRec&& result) override;
  void SafeAddStrategyOrder(StrategyOrderRec&& order) override;
  void SafeAddOCOStrategyModification(StrategyReturnRec&& change) override;
  // Shares its list type with SafeAddOrderHistory, but comes with a result type beside the list.
  void SafeAddPositionFull(KrovanOrderHistoryListRec&& positions, TKrovanResultType resultType) override;
  void SafeAddAccountPositionList(KrovanAccountPositionReturnRec&& custody) override;
  // The simulated accounts call this too, and follow each open position with a daily one for the
  // same account and asset.
  void SafeAddOpenPosition(AccountOpenPositionRec&& position) override;
  void SafeAddDailyPosition(AccountTotalPositionRec&& position) override;
  TOpenPositionLoan LendOpenPosition() override;
  void SafeAddLentOpenPosition(TOpenPositionLoan&& position) override;
  TDailyPositionLoan LendDailyPosition() override;
  void SafeAddLentDailyPosition(TDailyPositionLoan&& position) override;
  void ReturnLent(AccountOpenPositionRec& position, void* place) override;
  void ReturnLent(AccountTotalPositionRec& position, void* place) override;
  void SafeAddPerformanceHistoryResult(KrovanReportPerformance&& report) override;
  void SafeAddPerformanceUpdateResult(KrovanReportPerformance&& report) override;
  void SafeAddSimRiskUpdateResponse(TKrovanSimRiskUpdateRec&& update) override;
  void SafeAddSimAssetRuleResponse(TKrovanSimAssetRuleResponse&& response) override;
  void SafeAddSimAssetGroupsResponse(TKrovanSimAssetGroupsResponse&& response) override;
  void AlgoritmosManagerSafeAddDumbarTaskReturn(KrovanTaskHistoryListRec&& history) override;
  void AlgoritmosManagerSafeAddDumbarCareReturn(KrovanTaskHistoryListRec&& history) override;
  // Same record type as SafeAddOpenPosition, but meant for the wallet manager.
  void WalletManagerSafeAddWalletOpenPosition(AccountOpenPositionRec&& position) override;
  void WalletManagerSafeAddWalletDailyPosition(AccountTotalPositionRec&& position) override;
  void WalletManagerSafeAddWalletPositionFull(WalletHistoryListRec&& positions) override;
  void WalletManagerSafeAddWalletHistoryFull(WalletHistoryListRec&& history) override;
  void WalletManagerSafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& history) override;
  void WalletManagerSafeAddWalletStrategySingle(WalletStrategyRec&& strategy) override;
  void WalletManagerSafeAddWalletStrategyFull(WalletStrategyListRec&& strategies) override;
  void WalletManagerSafeAddRealTimeData(RealTimePacket&& packet) override;
  void WalletDisconnect() override;
  void Disconnect() override;

 private:
  // Not owned: the manager must outlive this object, and a reference cannot be pointed at another
  // one later.
  TRoteamentoManager& m_Manager;
};

}  // namespace velmar
