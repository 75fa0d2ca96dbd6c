// The port through which the Krovan client thread and its decoders hand their results to the routing manager, which
// lives on the connector thread. A SafeAdd takes the record over, queues it under one short lock and returns; nothing
// here calls back into the Krovan side.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/routing/position_enums.h"
#include "platform/message.h"

namespace velmar {

struct AccountDesc;
struct AccountOpenPositionRec;
struct AccountTotalPositionRec;
struct ActiveStrategiesRec;
struct BackOfficeAccountDesc;
struct BackOfficeAccountLeverage;
struct KrovanAccountPositionReturnRec;
struct KrovanBalanceReturnMsgRec;
struct KrovanMessageResultRec;
struct KrovanOrderHistoryChecksumRec;
struct KrovanOrderHistoryListRec;
struct KrovanOrderRec;
struct KrovanReportPerformance;
struct KrovanTarnisExtrato;
struct KrovanTaskHistoryListRec;
struct RealTimePacket;
struct StrategyOrderRec;
struct StrategyResultRec;
struct StrategyReturnRec;
struct TAccountBackOfficeTags;
struct TAccountExposure;
struct TKrovanExposureUpdate;
struct TKrovanSimAssetGroupsResponse;
struct TKrovanSimAssetRuleResponse;
struct TKrovanSimRiskUpdateRec;
struct TNewWallet;
struct TPositionAccoutConfig;
struct TPositionModeRequest;
struct TesouroAccountListRec;
struct WalletHistoryListRec;
struct WalletStrategyListRec;
struct WalletStrategyRec;

using TTarnisExtratoList = std::vector<KrovanTarnisExtrato>;

class IRoteamentoManager;

// A record lent from the routing manager's own room for the Krovan client thread to fill there, so that handing it
// over moves nothing: an order report or a message result of the manager's ordered list (SafeAddLentFullOrder and
// SafeAddLentOrderResult take them), or an open or a daily position of its position queues (SafeAddLentOpenPosition
// and SafeAddLentDailyPosition). A loan that goes without that, or that holds the queued record that it replaced, gives
// its record back unqueued. An empty loan lends nothing, and its taker makes the record itself.
template <class Record>
class TListLoan {
 public:
  TListLoan() = default;
  // `place` is the lender's own mark of where the record lies.
  TListLoan(IRoteamentoManager& lender, Record& record, void* place)
      : m_pLender(&lender), m_pRecord(&record), m_pPlace(place) {}
  TListLoan(TListLoan&& other) noexcept
      : m_pLender(std::exchange(other.m_pLender, nullptr)),
        m_pRecord(std::exchange(other.m_pRecord, nullptr)),
        m_pPlace(std::exchange(other.m_pPlace, nullptr)) {}
  TListLoan& operator=(TListLoan&&) = delete;
  inline ~TListLoan();

  explicit operator bool() const { return m_pRecord != nullptr; }
  Record& operator*() const { return *m_pRecord; }
  void* Place() const { return m_pPlace; }
  // The lender has taken the record back into its list: nothing is given back.
  void Spend() { m_pLender = nullptr, m_pRecord = nullptr, m_pPlace = nullptr; }
  // The lender has queued the record and lends, in its stead, the record that it replaced, to be given back.
  void Trade(Record& replaced, void* place) { m_pRecord = &replaced, m_pPlace = place; }

 private:
  IRoteamentoManager* m_pLender = nullptr;
  Record* m_pRecord = nullptr;
  void* m_pPlace = nullptr;
};

using TFullOrderLoan = TListLoan<KrovanOrderRec>;
using TOrderResultLoan = TListLoan<KrovanMessageResultRec>;
using TOpenPositionLoan = TListLoan<AccountOpenPositionRec>;
using TDailyPositionLoan = TListLoan<AccountTotalPositionRec>;

class IRoteamentoManager {
 public:
  // From any thread. A handle is NoWindow until its manager exists, and does not change while that lives.
  virtual TWindowHandle GetHandle() const = 0;
  virtual TWindowHandle GetAlgoritmosHandle() const = 0;
  virtual TWindowHandle GetWalletHandle() const = 0;

  // Back office.
  virtual void SafeAddBackofficeAccountDescription(std::int32_t brokerID, BackOfficeAccountDesc&& account) = 0;
  virtual void SafeAddBackOfficeAccountLeverages(std::int32_t brokerID, BackOfficeAccountLeverage&& leverage) = 0;
  virtual void SafeAddBackOfficeAccountExposure(std::int32_t brokerID, TAccountExposure&& exposure) = 0;
  virtual void SafeAddBackOfficeTarnisExtrato(std::int32_t brokerID, TTarnisExtratoList&& statement) = 0;
  virtual void SafeAddBackOfficeTags(std::int32_t brokerID, TAccountBackOfficeTags&& tags) = 0;
  virtual void SafeAddFinancialBalanceResult(KrovanBalanceReturnMsgRec&& balance) = 0;
  virtual void SafeAddTesouroUserTitles(TesouroAccountListRec&& titles) = 0;

  // Accounts.
  virtual void SafeAddAccountDesc(std::int32_t brokerID, AccountDesc&& account) = 0;
  virtual void SafeAddPositionMode(std::int32_t brokerID, TPositionModeRequest&& mode) = 0;
  virtual void SafeAddAccountConfig(std::int32_t brokerID, TPositionAccoutConfig&& config) = 0;
  virtual void SafeAddSubAccountResultCode(KrovanMessageResultRec&& result) = 0;
  virtual void SafeAddRealTimeMargin(TKrovanExposureUpdate&& update) = 0;
  virtual void SafeAddRealTimeBalance(TKrovanExposureUpdate&& update) = 0;

  // Orders. These five share one list, so they are handled in the order of arrival. A result replaces the list's last
  // entry when that answers the same request, and a report may replace a waiting report of the same order. A single
  // wallet's definition takes that list too, for the wallet manager: an order of a wallet that the server defined just
  // before it must not be met before its wallet.
  virtual void SafeAddOrderResult(KrovanMessageResultRec&& result) = 0;
  virtual void SafeAddFullOrder(KrovanOrderRec&& order) = 0;
  virtual void SafeAddOrderHistory(KrovanOrderHistoryListRec&& history) = 0;
  virtual void SafeAddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum) = 0;
  virtual void SafeAddWalletDefinition(TNewWallet&& wallet) = 0;
  // A report or a result made in the list's own room, from the Krovan client thread: a Lend gives an empty record
  // there, SafeAddLentFullOrder and SafeAddLentOrderResult add it as SafeAddFullOrder and SafeAddOrderResult would,
  // and ReturnLent takes back one that was not queued. A manager that lends none gives an empty loan.
  virtual TFullOrderLoan LendFullOrder() { return {}; }
  virtual void SafeAddLentFullOrder(TFullOrderLoan&& order) = 0;
  virtual TOrderResultLoan LendOrderResult() { return {}; }
  virtual void SafeAddLentOrderResult(TOrderResultLoan&& result) = 0;
  virtual void ReturnLent(KrovanOrderRec& order, void* place) = 0;
  virtual void ReturnLent(KrovanMessageResultRec& result, void* place) = 0;

  // OCO strategies.
  virtual void SafeAddActiveStrategies(ActiveStrategiesRec&& strategies, TKrovanResultType resultType) = 0;
  virtual void SafeAddFullStrategy(StrategyResultRec&& result) = 0;
  virtual void SafeAddStrategyOrder(StrategyOrderRec&& order) = 0;
  virtual void SafeAddOCOStrategyModification(StrategyReturnRec&& change) = 0;

  // Positions and performance.
  virtual void SafeAddPositionFull(KrovanOrderHistoryListRec&& positions, TKrovanResultType resultType) = 0;
  virtual void SafeAddAccountPositionList(KrovanAccountPositionReturnRec&& custody) = 0;
  virtual void SafeAddOpenPosition(AccountOpenPositionRec&& position) = 0;
  virtual void SafeAddDailyPosition(AccountTotalPositionRec&& position) = 0;
  // As with the lent reports above: a Lend gives an empty position in the manager's room, SafeAddLentOpenPosition and
  // SafeAddLentDailyPosition add it as SafeAddOpenPosition and SafeAddDailyPosition would, and ReturnLent takes back
  // one that was not queued.
  virtual TOpenPositionLoan LendOpenPosition() { return {}; }
  virtual void SafeAddLentOpenPosition(TOpenPositionLoan&& position) = 0;
  virtual TDailyPositionLoan LendDailyPosition() { return {}; }
  virtual void SafeAddLentDailyPosition(TDailyPositionLoan&& position) = 0;
  virtual void ReturnLent(AccountOpenPositionRec& position, void* place) = 0;
  virtual void ReturnLent(AccountTotalPositionRec& position, void* place) = 0;
  virtual void SafeAddPerformanceHistoryResult(KrovanReportPerformance&& report) = 0;
  virtual void SafeAddPerformanceUpdateResult(KrovanReportPerformance&& report) = 0;

  // Simulator accounts.
  virtual void SafeAddSimRiskUpdateResponse(TKrovanSimRiskUpdateRec&& update) = 0;
  virtual void SafeAddSimAssetRuleResponse(TKrovanSimAssetRuleResponse&& response) = 0;
  virtual void SafeAddSimAssetGroupsResponse(TKrovanSimAssetGroupsResponse&& response) = 0;

  // Passed on to the algorithm manager, or dropped while there is none.
  virtual void AlgoritmosManagerSafeAddDumbarTaskReturn(KrovanTaskHistoryListRec&& history) = 0;
  virtual void AlgoritmosManagerSafeAddDumbarCareReturn(KrovanTaskHistoryListRec&& history) = 0;

  // Passed on to the wallet manager, or dropped while there is none.
  virtual void WalletManagerSafeAddWalletOpenPosition(AccountOpenPositionRec&& position) = 0;
  virtual void WalletManagerSafeAddWalletDailyPosition(AccountTotalPositionRec&& position) = 0;
  virtual void WalletManagerSafeAddWalletPositionFull(WalletHistoryListRec&& positions) = 0;
  virtual void WalletManagerSafeAddWalletHistoryFull(WalletHistoryListRec&& history) = 0;
  virtual void WalletManagerSafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& history) = 0;
  virtual void WalletManagerSafeAddWalletStrategySingle(WalletStrategyRec&& strategy) = 0;
  virtual void WalletManagerSafeAddWalletStrategyFull(WalletStrategyListRec&& strategies) = 0;
  virtual void WalletManagerSafeAddRealTimeData(RealTimePacket&& packet) = 0;

  // The connection dropped: the wallet manager forgets the positions that it has not handled yet.
  virtual void WalletDisconnect() = 0;
  // On the connector thread, when a logged-in routing connection is lost: marks every broker as disconnected and its
  // accounts as out of date, and drops all pending work.
  virtual void Disconnect() = 0;

 protected:
  ~IRoteamentoManager() = default;
};

// Null until the routing manager exists, and cleared before it goes. Whoever finds it null drops the record.
inline constinit std::atomic<IRoteamentoManager*> g_IRoteamento{nullptr};

template <class Record>
TListLoan<Record>::~TListLoan() {
  if (m_pLender) m_pLender->ReturnLent(*m_pRecord, m_pPlace);
}

}  // namespace velmar
