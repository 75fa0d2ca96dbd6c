// What the copy-trading service sends the strategy catalogue, and how the catalogue takes it in: the routing client
// thread queues full lists, single strategies and live positions here, and the catalogue's window drains them, with
// the details, chart data and copy results that come as window messages, on the connector thread. Part of the
// catalogue that owns it and gives it out by Updates().
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "model/routing/copy_strategy_records.h"
#include "model/routing/wallet_records.h"
#include "platform/message.h"

namespace velmar {

class TCopyTradingManager;
class TWalletStrategy;

class TCopyTradingUpdates {
 public:
  explicit TCopyTradingUpdates(TCopyTradingManager& Manager) : m_Manager(Manager) {}
  TCopyTradingUpdates(const TCopyTradingUpdates&) = delete;
  TCopyTradingUpdates& operator=(const TCopyTradingUpdates&) = delete;

  // Producers: any thread. Each takes the record over and wakes the catalogue's window when its queue was empty.
  void SafeAddWalletStrategyFull(WalletStrategyListRec&& PTradeFollowList);
  void SafeAddRealTimeData(RealTimePacket&& RTPacket);
  void SafeAddWalletStrategySingle(WalletStrategyRec&& StrategyRec);

  // The catalogue's window procedure hands each message here, on the connector thread.
  void ProcessCopyTradingFull();
  void ProcessWalletStrategySingle();
  void ProcessCopyTradingResult(TMessage& Message);
  void ProcessCopyTradingMessageResult(TMessage& Message);
  void ProcessCopyTradingWalletDetails(TMessage& Message);
  void ProcessCopyTradingChartResult(TMessage& Message);
  void ProcessRealTimeData();

 private:
  // A full list only adds and updates. True for a record; Touched stays null without strategies in it.
  bool UpdateWalletStrategy(WalletStrategyListRec* Record, std::unique_ptr<std::vector<TWalletStrategy*>>& Touched);
  // A record with bRemove takes the strategy out of the catalogue into Removed. True for a record.
  bool UpdateSingleStrategy(WalletStrategyRec* Record, TWalletStrategy*& Strategy,
                            std::unique_ptr<TWalletStrategy>& Removed);
  // Files the record's strategy under its key, new or updated, and logs which with the operation's name.
  TWalletStrategy* AddOrUpdateStrategy(const WalletStrategyRec& Record, const char* strOperation);

  TCopyTradingManager& m_Manager;  // the owner
  std::deque<WalletStrategyListRec> m_lstWalletStrategyFull;
  std::mutex m_csWalletStrategyFull;
  std::deque<RealTimePacket> m_lstRealTimeData;
  std::mutex m_csRealTimeData;
  std::deque<WalletStrategyRec> m_lstWalletStrategySingle;
  std::mutex m_csWalletStrategySingle;
};

}  // namespace velmar
