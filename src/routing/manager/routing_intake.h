// What the Krovan client thread hands the routing manager through its port: each record is taken over and queued for
// the connector thread under one short lock, or posted to the manager's window; what belongs to the algorithm and
// wallet managers is passed on to them. From any thread; the routing manager owns it and forwards its port's calls
// here.
#pragma once

#include <cstdint>

#include "model/ports/roteamento_manager.h"
#include "model/routing/position_enums.h"
#include "platform/message.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingIntake {
 public:
  explicit TRoutingIntake(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingIntake(const TRoutingIntake&) = delete;
  TRoutingIntake& operator=(const TRoutingIntake&) = delete;

  TWindowHandle GetAlgoritmosHandle() const;
  TWindowHandle GetWalletHandle() const;
  void SafeAddBackofficeAccountDescription(std::int32_t brokerID, BackOfficeAccountDesc&& account);
  void SafeAddBackOfficeAccountLeverages(std::int32_t brokerID, BackOfficeAccountLeverage&& leverage);
  void SafeAddBackOfficeAccountExposure(std::int32_t brokerID, TAccountExposure&& exposure);
  void SafeAddBackOfficeTarnisExtrato(std::int32_t brokerID, TTarnisExtratoList&& statement);
  void SafeAddBackOfficeTags(std::int32_t brokerID, TAccountBackOfficeTags&& tags);
  void SafeAddFinancialBalanceResult(KrovanBalanceReturnMsgRec&& balance);
  void SafeAddTesouroUserTitles(TesouroAccountListRec&& titles);
  void SafeAddAccountDesc(std::int32_t brokerID, AccountDesc&& account);
  void SafeAddPositionMode(std::int32_t brokerID, TPositionModeRequest&& mode);
  void SafeAddAccountConfig(std::int32_t brokerID, TPositionAccoutConfig&& config);
  void SafeAddSubAccountResultCode(KrovanMessageResultRec&& result);
  void SafeAddRealTimeMargin(TKrovanExposureUpdate&& update);
  void SafeAddRealTimeBalance(TKrovanExposureUpdate&& update);
  void SafeAddOrderResult(KrovanMessageResultRec&& result);
  void SafeAddFullOrder(KrovanOrderRec&& order);
  void SafeAddOrderHistory(KrovanOrderHistoryListRec&& history);
  void SafeAddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum);
  void SafeAddWalletDefinition(TNewWallet&& wallet);
  void SafeAddActiveStrategies(ActiveStrategiesRec&& strategies, TKrovanResultType resultType);
  void SafeAddFullStrategy(StrategyResultRec&& result);
  void SafeAddStrategyOrder(StrategyOrderRec&& order);
  void SafeAddOCOStrategyModification(StrategyReturnRec&& change);
  void SafeAddPositionFull(KrovanOrderHistoryListRec&& positions, TKrovanResultType resultType);
  void SafeAddAccountPositionList(KrovanAccountPositionReturnRec&& custody);
  void SafeAddOpenPosition(AccountOpenPositionRec&& position);
  void SafeAddDailyPosition(AccountTotalPositionRec&& position);
  void SafeAddPerformanceHistoryResult(KrovanReportPerformance&& report);
  void SafeAddPerformanceUpdateResult(KrovanReportPerformance&& report);
  void SafeAddSimRiskUpdateResponse(TKrovanSimRiskUpdateRec&& update);
  void SafeAddSimAssetRuleResponse(TKrovanSimAssetRuleResponse&& response);
  void SafeAddSimAssetGroupsResponse(TKrovanSimAssetGroupsResponse&& response);
  void AlgoritmosManagerSafeAddDumbarTaskReturn(KrovanTaskHistoryListRec&& history);
  void AlgoritmosManagerSafeAddDumbarCareReturn(KrovanTaskHistoryListRec&& history);
  void WalletManagerSafeAddWalletOpenPosition(AccountOpenPositionRec&& position);
  void WalletManagerSafeAddWalletDailyPosition(AccountTotalPositionRec&& position);
  void WalletManagerSafeAddWalletPositionFull(WalletHistoryListRec&& positions);
  void WalletManagerSafeAddWalletHistoryFull(WalletHistoryListRec&& history);
  void WalletManagerSafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& history);
  void WalletManagerSafeAddWalletStrategySingle(WalletStrategyRec&& strategy);
  void WalletManagerSafeAddWalletStrategyFull(WalletStrategyListRec&& strategies);
  void WalletManagerSafeAddRealTimeData(RealTimePacket&& packet);
  void WalletDisconnect();

 private:
  TRoteamentoManager& m_Manager;
};

}  // namespace velmar
