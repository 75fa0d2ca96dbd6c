// What the copy-trading service sends the catalogue: full lists, single strategies, details, chart data, live
// positions and the results of copy requests.
#include "routing/manager/wallets/copy_trading_updates.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/message_queue.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/order_enums.h"
#include "platform/number_text.h"
#include "routing/manager/wallets/copy_trading_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_strategy.h"

namespace velmar {
namespace {

// Single strategies are taken 51 at a time at most, so that other messages get their turn.
constexpr std::int64_t c_nSingleBudget = 50;

// The errors of one drained message, reported together once it is done.
class TCollectedErrors {
 public:
  // Runs one item's work and keeps its error text, so the caller's loop goes on with the next
  // item. Two failures "a" and "b" are held as " a b", ready to follow the prefix given to Report.
  template <class Body>
  void Guard(Body&& body) {
    Guarded(body, [&](const std::string& error) { m_strErrors += " " + error; });
  }
  void Report(const TCopyTradingUpdates* Sender, std::string_view strPrefix) const {
    if (!m_strErrors.empty()) TExceptionObject::SilentException(Sender, fmt::format("{}{}", strPrefix, m_strErrors));
  }

 private:
  std::string m_strErrors;
};

void LogStrategy(const char* strOperation, const char* strKind, const WalletStrategyRec& Record) {
  AppendLogRotOptional("TCopyTradingManager.{} : {} : WalletID={} nUserID={} strStrategyName={}", strOperation, strKind,
                       Record.nWalletID, Record.nUserID, Record.strStrategyName);
}

}  // namespace

// Producers.

void TCopyTradingUpdates::SafeAddWalletStrategyFull(WalletStrategyListRec&& PTradeFollowList) {
  // Logged before the list is moved into the queue, as its count can't be relied on afterwards.
  AppendLogRotOptional("TCopyTradingManager.SafeAddWalletStrategyFull : PTradeFollowList.Count={}",
                       PTradeFollowList.lstWallets.size());
  AddMessageToQueue(m_Manager.Handle(), WM_WALLET_STRATEGY_FULL, std::move(PTradeFollowList), m_lstWalletStrategyFull,
                    m_csWalletStrategyFull);
}

void TCopyTradingUpdates::SafeAddRealTimeData(RealTimePacket&& RTPacket) {
  AddMessageToQueue(m_Manager.Handle(), WM_WALLET_STRATEGY_REALTIMEDATA, std::move(RTPacket), m_lstRealTimeData,
                    m_csRealTimeData);
}

void TCopyTradingUpdates::SafeAddWalletStrategySingle(WalletStrategyRec&& StrategyRec) {
  AddMessageToQueue(m_Manager.Handle(), WM_WALLET_STRATEGY_SINGLE, std::move(StrategyRec), m_lstWalletStrategySingle,
                    m_csWalletStrategySingle);
}

// Files the record under its user and wallet ids. A known strategy is changed in place, so
// pointers to it stay valid; the returned pointer is still owned by the catalogue.
TWalletStrategy* TCopyTradingUpdates::AddOrUpdateStrategy(const WalletStrategyRec& Record, const char* strOperation) {
  // The lookup makes an empty slot for a new key, so a null pointer here means that the strategy
  // has yet to be built. Every lookup in these updates builds the key with the user id first and
  // the wallet id second.
  std::unique_ptr<TWalletStrategy>& held = m_Manager.CopyTradings()[MakeStrategyKey(Record.nUserID, Record.nWalletID)];
  if (held) {
    held->UpdateWalletStrategyFull(Record);
    LogStrategy(strOperation, "UPDATE", Record);
  } else {
    held = std::make_unique<TWalletStrategy>(m_Manager.ParentManager().PositionServices(),
                                             m_Manager.ParentManager().WalletServices(), Record);
    LogStrategy(strOperation, "NEW", Record);
  }
  return held.get();
}

// Full lists.

void TCopyTradingUpdates::ProcessCopyTradingFull() {
  // One message drains the whole queue, so a later message may find nothing left to do. Each list
  // has its own guard, and one that fails does not hold back those behind it.
  TCollectedErrors errors;
  while (std::optional<WalletStrategyListRec> list =
             GetMessageFromQueue(m_lstWalletStrategyFull, m_csWalletStrategyFull)) {
    errors.Guard([&] {
      std::unique_ptr<std::vector<TWalletStrategy*>> touched;
      // A list without strategies is announced too, with touched left null, so listeners still see
      // an answer under its request id. That id can be read after the update, which clears only
      // the strategies of the list.
      if (UpdateWalletStrategy(&*list, touched))
        m_Manager.Listeners().NotifyTradeFollowListChange(list->nRequestID, touched.get());
    });
  }
  errors.Report(this, "TCopyTradingManager.ProcessCopyTradingFull : Error=");
}

// A list only adds and updates: the strategies that it lacks stay. One without strategies touches none.
bool TCopyTradingUpdates::UpdateWalletStrategy(WalletStrategyListRec* Record,
                                               std::unique_ptr<std::vector<TWalletStrategy*>>& Touched) {
  Touched.reset();
  // The only case that returns false and so keeps the caller from notifying; an empty list returns
  // true.
  if (!Record) return false;
  if (Record->lstWallets.empty()) {
    AppendLogRotOptional("TCopyTradingManager.UpdateWalletStrategy : lstWallets=nil");
  } else {
    AppendLogRotOptional("TCopyTradingManager.UpdateWalletStrategy : Beginning updating wallets : WalletCount={}",
                         Record->lstWallets.size());
    Touched = std::make_unique<std::vector<TWalletStrategy*>>();
    for (const WalletStrategyRec& strategy : Record->lstWallets) {
      // A strategy that the list names twice is updated twice and stands twice in Touched, with
      // the same pointer.
      Touched->push_back(AddOrUpdateStrategy(strategy, "UpdateWalletStrategy"));
    }
    AppendLogRotOptional("TCopyTradingManager.UpdateWalletStrategy : Finished updating wallets : TradeFollowTotal= {}",
                         m_Manager.CopyTradings().size());
  }
  Record->lstWallets.clear();
  return true;
}

// Single strategies.

void TCopyTradingUpdates::ProcessWalletStrategySingle() {
  TCollectedErrors errors;
  std::int64_t budget = 0;
  {
    // The lock covers only the reading of the size and is released before the loop, where
    // GetMessageFromQueue is given the same mutex.
    const std::lock_guard lock(m_csWalletStrategySingle);
    // With 120 records waiting the budget is 50: the 51st record takes it to -1, the message is
    // posted again and 69 records remain. The next pass takes 51 more, and the last one starts at
    // 18, ends at 0 on an empty queue and posts nothing.
    budget = std::min<std::int64_t>(static_cast<std::int64_t>(m_lstWalletStrategySingle.size()), c_nSingleBudget);
  }
  while (std::optional<WalletStrategyRec> record =
             GetMessageFromQueue(m_lstWalletStrategySingle, m_csWalletStrategySingle)) {
    // The ids are copied first because UpdateSingleStrategy resets the record, and the
    // notification still needs them.
    const std::int64_t nUserID = record->nUserID;
    const std::int64_t nWalletID = record->nWalletID;
    errors.Guard([&] {
      TWalletStrategy* strategy = nullptr;
      std::unique_ptr<TWalletStrategy> removed;
      // Removing a strategy that the catalogue lacks also returns true, with both pointers null,
      // so the listeners are told of that removal as well.
      if (!UpdateSingleStrategy(&*record, strategy, removed)) return;
      // A strategy that left the catalogue is announced as none, and freed only afterwards.
      m_Manager.Listeners().NotifyTradeFollowChange(removed ? nullptr : strategy, nUserID, nWalletID);
    });
    // Counted outside the guard, so records that failed use up the budget too. The count goes
    // below zero only when one record more was taken than the budget allowed, for instance when a
    // fourth arrives while three are being handled.
    if (--budget < 0) {
      SafePostMessage(m_Manager.Handle(), WM_WALLET_STRATEGY_SINGLE);
      break;
    }
  }
  errors.Report(this, "TCopyTradingManager.ProcessWalletStrategySingle : Error=");
}

// Applies one record and resets it. After a removal Strategy points into the object that Removed
// owns, so the caller must keep Removed for as long as it uses Strategy.
bool TCopyTradingUpdates::UpdateSingleStrategy(WalletStrategyRec* Record, TWalletStrategy*& Strategy,
                                               std::unique_ptr<TWalletStrategy>& Removed) {
  Strategy = nullptr;
  Removed.reset();
  if (!Record) return false;
  if (Record->bRemove) {
    if (const auto found = m_Manager.CopyTradings().find(MakeStrategyKey(Record->nUserID, Record->nWalletID));
        found != m_Manager.CopyTradings().end()) {
      // Ownership leaves the map before the entry is erased; otherwise the erase would destroy the
      // strategy while Strategy still points to it.
      Removed = std::move(found->second);
      Strategy = Removed.get();
      m_Manager.CopyTradings().erase(found);
    }
    LogStrategy("UpdateSingleStrategy", "REMOVE", *Record);
  } else {
    Strategy = AddOrUpdateStrategy(*Record, "UpdateSingleStrategy");
  }
  *Record = {};
  return true;
}

// Answers that are only logged.

void TCopyTradingUpdates::ProcessCopyTradingResult(TMessage& Message) {
  // There is no guard here, nor in the other handlers that take a message: an exception goes up to
  // the one in ProcessMessage.
  const CopyMessageResultRec result = std::move(Message.Get<CopyMessageResultRec>());
  // The instance's answer carries a routing result code in the copy result's place.
  AppendLogRotOptional("TCopyTradingManager.ProcessCopyTradingResult : ResultCode={}",
                       ToString(static_cast<TMessageResultCode>(result.ResultCode)));
}

void TCopyTradingUpdates::ProcessCopyTradingMessageResult(TMessage& Message) {
  const CopyResultRec result = std::move(Message.Get<CopyResultRec>());
  AppendLogRotOptional("TCopyTradingManager.ProcessCopyTradingMessageResult : ResultCode={}",
                       CopyResultToString(result.ResultCode));
}

// Details and charts.

// Details of a strategy that the catalogue lacks bring it in.
void TCopyTradingUpdates::ProcessCopyTradingWalletDetails(TMessage& Message) {
  const StrategyInfoResultRec info = std::move(Message.Get<StrategyInfoResultRec>());
  // An empty slot is made when the key is new, as in AddOrUpdateStrategy, but here the strategy is
  // built from the details alone. A full record that comes later finds it and updates it.
  std::unique_ptr<TWalletStrategy>& held = m_Manager.CopyTradings()[MakeStrategyKey(info.nUserID, info.nWalletID)];
  const char* strKind = "UPDATED";
  if (held) {
    held->UpdateWalletStrategyAdminInfo(info);
  } else {
    held = std::make_unique<TWalletStrategy>(m_Manager.ParentManager().PositionServices(),
                                             m_Manager.ParentManager().WalletServices(), info);
    strKind = "CREATED";
  }
  m_Manager.Listeners().NotifyTradeFollowChange(held.get(), info.nUserID, info.nWalletID);
  AppendLogRotOptional("TCopyTradingManager.ProcessCopyTradingWalletDetails : {} : nUserID={} nWalletID={}", strKind,
                       info.nUserID, info.nWalletID);
}

// Unlike details, chart data never brings a strategy in: without a known one the answer is logged
// as an error and dropped.
void TCopyTradingUpdates::ProcessCopyTradingChartResult(TMessage& Message) {
  ChartInfoResultRec chart = std::move(Message.Get<ChartInfoResultRec>());
  TWalletStrategy* strategy = m_Manager.GetStrategyByID(MakeStrategyKey(chart.nUserID, chart.nWalletID));
  if (!strategy) {
    AppendLogError("TCopyTradingManager.ProcessCopyTradingChartResult : NOT FOUND : nUserID={} nWalletID={}",
                   chart.nUserID, chart.nWalletID);
    return;
  }
  // Applied before the notification, so that listeners who read the strategy during the call find
  // the new chart data.
  strategy->UpdateWalletStrategyChartInfo(chart);
  m_Manager.Listeners().NotifyTradeFollowChartChange(strategy);
}

// Live positions: every queued packet at once.
void TCopyTradingUpdates::ProcessRealTimeData() {
  TCollectedErrors errors;
  while (std::optional<RealTimePacket> packet = GetMessageFromQueue(m_lstRealTimeData, m_csRealTimeData)) {
    errors.Guard([&] {
      // Looked up afresh for each packet, without making a slot, so positions of an unknown
      // strategy leave the catalogue unchanged. The return below leaves only the guarded step, and
      // the loop goes on with the next packet.
      TWalletStrategy* strategy = m_Manager.GetStrategyByID(MakeStrategyKey(packet->nUserID, packet->nWalletID));
      if (!strategy) {
        AppendLogRotOptional("TCopyTradingManager.UpdateStrategyRealTime : NOT FOUND : WalletID={} nUserID={}",
                             packet->nWalletID, packet->nUserID);
        return;
      }
      // When the strategy answers false, the packet is neither logged nor announced.
      if (!strategy->UpdateStrategyRealTime(*packet)) return;
      AppendLogRotOptional(
          "TCopyTradingManager.UpdateStrategyRealTime : WalletID={} nUserID={} AssetID={} Side={} nQtd={} "
          "nDailyBuyQtd={} dDailyBuyAvgPrice={} nDailySellQtd={} dDailySellAvgPrice={}",
          packet->nWalletID, packet->nUserID, packet->AssetID.ToString(), ToString(packet->bosOpenSide),
          packet->nOpenQtd, packet->nDailyBuyQtd, FloatToStr(packet->dDailyBuyAvgPrice), packet->nDailySellQtd,
          FloatToStr(packet->dDailySellAvgPrice));
      m_Manager.Listeners().NotifyTradeFollowPositionChange(strategy);
    });
  }
  errors.Report(this, "TCopyTradingManager.ProcessRealTimeData : Error=");
}

}  // namespace velmar
