// Stands in for the routing manager, as g_IRoteamento, for as long as it lives, and keeps what the Krovan side hands
// over or posts. Its one window serves all three managers; use it on the thread that made it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "model/ports/roteamento_manager.h"
#include "model/routing/account_records.h"
#include "model/routing/algo_requests.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/back_office_records.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/history_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/treasury_records.h"
#include "model/routing/wallet_records.h"
#include "support/loops.h"

namespace velmar::test {

// Two stores sit side by side. Records handed over by a SafeAdd call go through Keep into
// m_lstRecords, under the lock and numbered by TOperation; posts land in m_Window, numbered by
// their message. Take and TakePosted run the same search, TakeFrom, over one store each, so equal
// numbers in the two do not mix. Lent records take a detour through LendRecord and TakeLent and
// end up in Keep as well.
class TRecordingRoutingManager final : public IRoteamentoManager {
 public:
  // Published in the body, when all the members are built, so whoever finds the pointer finds a
  // complete object.
  TRecordingRoutingManager() { g_IRoteamento = this; }
  // Clears the pointer before the members go. It does not restore an earlier one: of two that
  // overlap, the later takes over, and the end of either leaves null.
  ~TRecordingRoutingManager() { g_IRoteamento = nullptr; }

  // Every operation that hands a record over, each recorded apart: two that hand over records of one type are told
  // apart by the operation that a test names.
  enum class TOperation : TMessageID {
    // The values serve as message numbers in m_lstRecords. They count up from 1 to 41 in the order
    // written, so a new name in the middle shifts those after it; tests should use the names.
    SafeAddBackofficeAccountDescription = 1,
    SafeAddBackOfficeAccountLeverages,
    SafeAddBackOfficeAccountExposure,
    SafeAddBackOfficeTarnisExtrato,
    SafeAddBackOfficeTags,
    SafeAddFinancialBalanceResult,
    SafeAddTesouroUserTitles,
    SafeAddAccountDesc,
    SafeAddPositionMode,
    SafeAddAccountConfig,
    SafeAddSubAccountResultCode,
    SafeAddRealTimeMargin,
    SafeAddRealTimeBalance,
    SafeAddOrderResult,
    SafeAddFullOrder,
    SafeAddOrderHistory,
    SafeAddOrderChecksum,
    SafeAddWalletDefinition,
    SafeAddActiveStrategies,
    SafeAddFullStrategy,
    SafeAddStrategyOrder,
    SafeAddOCOStrategyModification,
    SafeAddPositionFull,
    SafeAddAccountPositionList,
    SafeAddOpenPosition,
    SafeAddDailyPosition,
    SafeAddPerformanceHistoryResult,
    SafeAddPerformanceUpdateResult,
    SafeAddSimRiskUpdateResponse,
    SafeAddSimAssetRuleResponse,
    SafeAddSimAssetGroupsResponse,
    AlgoritmosManagerSafeAddDumbarTaskReturn,
    AlgoritmosManagerSafeAddDumbarCareReturn,
    WalletManagerSafeAddWalletOpenPosition,
    WalletManagerSafeAddWalletDailyPosition,
    WalletManagerSafeAddWalletPositionFull,
    WalletManagerSafeAddWalletHistoryFull,
    WalletManagerSafeAddWalletStrategyHistoryFull,
    WalletManagerSafeAddWalletStrategySingle,
    WalletManagerSafeAddWalletStrategyFull,
    WalletManagerSafeAddRealTimeData,
  };

  // The records that this operation handed over so far, which are then forgotten.
  template <class Record>
  std::vector<Record> Take(TOperation operation) {
    // Records may arrive on other threads, so the search and the removal happen under one hold of
    // the lock, and a record that arrives meanwhile waits for the next Take.
    const std::lock_guard lock(m_Lock);
    return TakeFrom<Record>(m_lstRecords, static_cast<TMessageID>(operation));
  }

  // The same for the payloads posted under that number.
  template <class... Values>
  auto TakePosted(TMessageID id) {
    // m_Lock does not cover the window's messages, which is why this belongs on the window's
    // thread while Take can be called from others.
    return TakeFrom<Values...>(m_Window.Messages(), id);
  }

  // The numbers of the posts so far, in their order; the posts are then forgotten.
  std::vector<TMessageID> TakePostedIDs() { return m_Window.TakeIDs(); }

  // Runs as each record is handed over, on the thread that hands it over: a test lets time pass there, say.
  void WhileHandingOver(std::function<void()> action) { m_HandingOver = std::move(action); }

  // How many records and posts there were; all are then forgotten.
  std::size_t Discard() {
    // With two posts and three records the result is 5. The counters behind Disconnects() and
    // LentOut() are left as they are.
    const std::size_t nPosts = m_Window.TakeIDs().size();
    const std::lock_guard lock(m_Lock);
    return nPosts + std::exchange(m_lstRecords, {}).size();
  }

  TWindowHandle GetHandle() const override { return m_Window.Handle(); }
  // A post to this handle or the wallet's joins the others in one list, so a test can tell posts
  // apart by number and payload, not by the manager they were meant for.
  TWindowHandle GetAlgoritmosHandle() const override { return GetHandle(); }
  TWindowHandle GetWalletHandle() const override { return GetHandle(); }
  // The leading number is dropped here and in the other overrides that leave it unnamed: a test
  // sees the record alone, and must find in it whatever it wants to check.
  void SafeAddBackofficeAccountDescription(std::int32_t, BackOfficeAccountDesc&& record) override {
    Keep(TOperation::SafeAddBackofficeAccountDescription, std::move(record));
  }
  void SafeAddBackOfficeAccountLeverages(std::int32_t, BackOfficeAccountLeverage&& record) override {
    Keep(TOperation::SafeAddBackOfficeAccountLeverages, std::move(record));
  }
  void SafeAddBackOfficeAccountExposure(std::int32_t, TAccountExposure&& record) override {
    Keep(TOperation::SafeAddBackOfficeAccountExposure, std::move(record));
  }
  void SafeAddBackOfficeTarnisExtrato(std::int32_t, TTarnisExtratoList&& record) override {
    Keep(TOperation::SafeAddBackOfficeTarnisExtrato, std::move(record));
  }
  void SafeAddBackOfficeTags(std::int32_t, TAccountBackOfficeTags&& record) override {
    Keep(TOperation::SafeAddBackOfficeTags, std::move(record));
  }
  void SafeAddFinancialBalanceResult(KrovanBalanceReturnMsgRec&& record) override {
    Keep(TOperation::SafeAddFinancialBalanceResult, std::move(record));
  }
  void SafeAddTesouroUserTitles(TesouroAccountListRec&& record) override {
    Keep(TOperation::SafeAddTesouroUserTitles, std::move(record));
  }
  void SafeAddAccountDesc(std::int32_t, AccountDesc&& record) override {
    Keep(TOperation::SafeAddAccountDesc, std::move(record));
  }
  void SafeAddPositionMode(std::int32_t, TPositionModeRequest&& record) override {
    Keep(TOperation::SafeAddPositionMode, std::move(record));
  }
  void SafeAddAccountConfig(std::int32_t, TPositionAccoutConfig&& record) override {
    Keep(TOperation::SafeAddAccountConfig, std::move(record));
  }
  void SafeAddSubAccountResultCode(KrovanMessageResultRec&& record) override {
    Keep(TOperation::SafeAddSubAccountResultCode, std::move(record));
  }
  // The margin and the balance share a record type, so the operation is all that separates them:
  // Take<TKrovanExposureUpdate>(SafeAddRealTimeMargin) leaves the balances where they are.
  void SafeAddRealTimeMargin(TKrovanExposureUpdate&& record) override {
    Keep(TOperation::SafeAddRealTimeMargin, std::move(record));
  }
  void SafeAddRealTimeBalance(TKrovanExposureUpdate&& record) override {
    Keep(TOperation::SafeAddRealTimeBalance, std::move(record));
  }
  void SafeAddOrderResult(KrovanMessageResultRec&& record) override {
    Keep(TOperation::SafeAddOrderResult, std::move(record));
  }
  void SafeAddFullOrder(KrovanOrderRec&& record) override { Keep(TOperation::SafeAddFullOrder, std::move(record)); }
  // A lent report or result is kept as SafeAddFullOrder or SafeAddOrderResult keeps one. Unless the test turns
  // lending off, each is lent a record of its own, and the manager counts those that are still out.
  TFullOrderLoan LendFullOrder() override { return LendRecord<KrovanOrderRec>(); }
  // TakeLent finishes before the record is handed on, so LentOut() has already dropped when the
  // WhileHandingOver action runs for it.
  void SafeAddLentFullOrder(TFullOrderLoan&& loan) override { SafeAddFullOrder(TakeLent(loan)); }
  TOrderResultLoan LendOrderResult() override { return LendRecord<KrovanMessageResultRec>(); }
  void SafeAddLentOrderResult(TOrderResultLoan&& loan) override { SafeAddOrderResult(TakeLent(loan)); }
  // Ends a loan without keeping its record: nothing reaches m_lstRecords. The overload fixes the
  // type to delete, and `place` is the pointer that LendRecord gave out.
  void ReturnLent(KrovanOrderRec&, void* place) override { ReturnRecord<KrovanOrderRec>(place); }
  void ReturnLent(KrovanMessageResultRec&, void* place) override { ReturnRecord<KrovanMessageResultRec>(place); }
  // Whether records are lent; they are unless a test says otherwise.
  void Lend(bool bLends) { m_bLends = bLends; }
  // Goes up by one in LendRecord and down by one in TakeLent or ReturnRecord, so zero means that
  // each loan was either handed over or returned.
  int LentOut() const { return m_nLent; }
  void SafeAddOrderHistory(KrovanOrderHistoryListRec&& record) override {
    Keep(TOperation::SafeAddOrderHistory, std::move(record));
  }
  void SafeAddOrderChecksum(KrovanOrderHistoryChecksumRec&& record) override {
    Keep(TOperation::SafeAddOrderChecksum, std::move(record));
  }
  void SafeAddWalletDefinition(TNewWallet&& record) override {
    Keep(TOperation::SafeAddWalletDefinition, std::move(record));
  }
  // The result type that comes along is not kept, here or in SafeAddPositionFull, so a test cannot
  // check it through this class.
  void SafeAddActiveStrategies(ActiveStrategiesRec&& record, TKrovanResultType) override {
    Keep(TOperation::SafeAddActiveStrategies, std::move(record));
  }
  void SafeAddFullStrategy(StrategyResultRec&& record) override {
    Keep(TOperation::SafeAddFullStrategy, std::move(record));
  }
  void SafeAddStrategyOrder(StrategyOrderRec&& record) override {
    Keep(TOperation::SafeAddStrategyOrder, std::move(record));
  }
  void SafeAddOCOStrategyModification(StrategyReturnRec&& record) override {
    Keep(TOperation::SafeAddOCOStrategyModification, std::move(record));
  }
  // Same record type as SafeAddOrderHistory, but kept under its own operation.
  void SafeAddPositionFull(KrovanOrderHistoryListRec&& record, TKrovanResultType) override {
    Keep(TOperation::SafeAddPositionFull, std::move(record));
  }
  void SafeAddAccountPositionList(KrovanAccountPositionReturnRec&& record) override {
    Keep(TOperation::SafeAddAccountPositionList, std::move(record));
  }
  void SafeAddOpenPosition(AccountOpenPositionRec&& record) override {
    Keep(TOperation::SafeAddOpenPosition, std::move(record));
  }
  void SafeAddDailyPosition(AccountTotalPositionRec&& record) override {
    Keep(TOperation::SafeAddDailyPosition, std::move(record));
  }
  // Lent as the reports and results are.
  TOpenPositionLoan LendOpenPosition() override { return LendRecord<AccountOpenPositionRec>(); }
  // From here on the record is treated like one handed over directly, so a test takes both with
  // SafeAddOpenPosition and cannot tell from the list which way a record came.
  void SafeAddLentOpenPosition(TOpenPositionLoan&& loan) override { SafeAddOpenPosition(TakeLent(loan)); }
  TDailyPositionLoan LendDailyPosition() override { return LendRecord<AccountTotalPositionRec>(); }
  void SafeAddLentDailyPosition(TDailyPositionLoan&& loan) override { SafeAddDailyPosition(TakeLent(loan)); }
  void ReturnLent(AccountOpenPositionRec&, void* place) override { ReturnRecord<AccountOpenPositionRec>(place); }
  void ReturnLent(AccountTotalPositionRec&, void* place) override { ReturnRecord<AccountTotalPositionRec>(place); }
  // Shares KrovanReportPerformance with the update below; asking for one operation does not return
  // the other's reports.
  void SafeAddPerformanceHistoryResult(KrovanReportPerformance&& record) override {
    Keep(TOperation::SafeAddPerformanceHistoryResult, std::move(record));
  }
  void SafeAddPerformanceUpdateResult(KrovanReportPerformance&& record) override {
    Keep(TOperation::SafeAddPerformanceUpdateResult, std::move(record));
  }
  void SafeAddSimRiskUpdateResponse(TKrovanSimRiskUpdateRec&& record) override {
    Keep(TOperation::SafeAddSimRiskUpdateResponse, std::move(record));
  }
  void SafeAddSimAssetRuleResponse(TKrovanSimAssetRuleResponse&& record) override {
    Keep(TOperation::SafeAddSimAssetRuleResponse, std::move(record));
  }
  void SafeAddSimAssetGroupsResponse(TKrovanSimAssetGroupsResponse&& record) override {
    Keep(TOperation::SafeAddSimAssetGroupsResponse, std::move(record));
  }
  void AlgoritmosManagerSafeAddDumbarTaskReturn(KrovanTaskHistoryListRec&& record) override {
    Keep(TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn, std::move(record));
  }
  void AlgoritmosManagerSafeAddDumbarCareReturn(KrovanTaskHistoryListRec&& record) override {
    Keep(TOperation::AlgoritmosManagerSafeAddDumbarCareReturn, std::move(record));
  }
  // Kept apart from SafeAddOpenPosition although the record type is the same, so a position sent
  // to the wrong manager shows up as missing under the expected operation.
  void WalletManagerSafeAddWalletOpenPosition(AccountOpenPositionRec&& record) override {
    Keep(TOperation::WalletManagerSafeAddWalletOpenPosition, std::move(record));
  }
  void WalletManagerSafeAddWalletDailyPosition(AccountTotalPositionRec&& record) override {
    Keep(TOperation::WalletManagerSafeAddWalletDailyPosition, std::move(record));
  }
  // This and the two history overrides below take one record type; a test has to name the exact
  // operation to get its list.
  void WalletManagerSafeAddWalletPositionFull(WalletHistoryListRec&& record) override {
    Keep(TOperation::WalletManagerSafeAddWalletPositionFull, std::move(record));
  }
  void WalletManagerSafeAddWalletHistoryFull(WalletHistoryListRec&& record) override {
    Keep(TOperation::WalletManagerSafeAddWalletHistoryFull, std::move(record));
  }
  void WalletManagerSafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& record) override {
    Keep(TOperation::WalletManagerSafeAddWalletStrategyHistoryFull, std::move(record));
  }
  void WalletManagerSafeAddWalletStrategySingle(WalletStrategyRec&& record) override {
    Keep(TOperation::WalletManagerSafeAddWalletStrategySingle, std::move(record));
  }
  void WalletManagerSafeAddWalletStrategyFull(WalletStrategyListRec&& record) override {
    Keep(TOperation::WalletManagerSafeAddWalletStrategyFull, std::move(record));
  }
  void WalletManagerSafeAddRealTimeData(RealTimePacket&& record) override {
    Keep(TOperation::WalletManagerSafeAddRealTimeData, std::move(record));
  }
  // Not counted: Disconnects() reflects Disconnect() alone.
  void WalletDisconnect() override {}
  void Disconnect() override { ++m_nDisconnects; }
  // How often the manager was told to disconnect.
  int Disconnects() const { return m_nDisconnects; }

 private:
  // Makes a record on the heap for one loan. No member points to it, so the loan's pointer is the
  // sole way back, and exactly one of TakeLent and ReturnRecord must free it.
  template <class Record>
  TListLoan<Record> LendRecord() {
    // With lending off the loan is empty, and the count stays put because there is nothing to give
    // back.
    if (!m_bLends) return {};
    auto* record = new Record();
    ++m_nLent;
    // The pointer goes in twice: as the record to fill, and as the untyped place that TakeLent and
    // ReturnRecord cast back. Both casts need the same Record type as here.
    return TListLoan<Record>(*this, *record, record);
  }
  // Turns a loan into a plain record. It needs a loan that LendRecord made while lending was on,
  // since the pointer in it is dereferenced.
  template <class Record>
  Record TakeLent(TListLoan<Record>& loan) {
    // Owns the record from here on, and frees it when the function ends. A ReturnLent for the same
    // place would then delete it a second time and lower the count twice.
    const std::unique_ptr<Record> record(static_cast<Record*>(loan.Place()));
    loan.Spend();
    --m_nLent;
    // The result is moved out before the unique_ptr deletes the emptied original, so the caller
    // gets a value with no tie to the loan.
    return std::move(*record);
  }
  template <class Record>
  void ReturnRecord(void* place) {
    delete static_cast<Record*>(place);
    --m_nLent;
  }

  // Takes the record by value, so it is already held here while the action runs, whatever happens
  // to the sender's own object.
  void Keep(TOperation operation, auto record) {
    // Runs before the lock is taken. The mutex is not recursive, so an action that called Take
    // under it would deadlock. A Take from the action does not see the current record yet, and an
    // action that hands over a record itself is run again for that one.
    if (m_HandingOver) m_HandingOver();
    const std::lock_guard lock(m_Lock);
    m_lstRecords.emplace_back(static_cast<TMessageID>(operation), std::move(record));
  }

  // Moves the matching payloads out of the list in arrival order and leaves the rest in place.
  // From numbers 1, 2, 1, asking for 1 returns two payloads and leaves the 2. The caller sees to
  // the locking.
  template <class... Values>
  static auto TakeFrom(std::vector<TMessage>& messages, TMessageID id) {
    std::vector<decltype(std::declval<TMessage>().Take<Values...>())> payloads;
    for (auto message = messages.begin(); message != messages.end();) {
      // Number and payload type must both match, so a message with the right number but another
      // payload stays in the list. The answer is stored because it is needed again after Take has
      // changed the message.
      const bool bWanted = message->ID() == id && message->template Find<Values...>();
      if (bWanted) payloads.push_back(message->template Take<Values...>());
      // erase invalidates the iterator and returns the one after it, so the loop steps forward by
      // hand only when nothing was removed.
      message = bWanted ? messages.erase(message) : std::next(message);
    }
    return payloads;
  }

  // Has no lock of its own, so set it before another thread starts to hand records over.
  std::function<void()> m_HandingOver;
  // Guards m_lstRecords alone; the counters and the lending switch are atomic instead.
  std::mutex m_Lock;
  std::atomic<int> m_nDisconnects = 0;
  // Read at each loan, so a change affects later loans only; those already out still come back as
  // usual.
  std::atomic<bool> m_bLends = true;
  std::atomic<int> m_nLent = 0;
  std::vector<TMessage> m_lstRecords;
  TRecordingWindow m_Window;
};

}  // namespace velmar::test
