// The catalogue of the strategies that the copy-trading service publishes, by strategy key, with the one catalogue
// subscription at the service. The routing client thread queues full lists, single strategies and live positions
// here; the catalogue applies them and the other copy-trading answers on the connector thread, in its own window, and
// tells its listeners. The wallet manager owns the one catalogue.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/subscriber_list.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/wallet_records.h"
#include "platform/date_time.h"
#include "platform/message_loop.h"
#include "routing/positions/copy_trading_listeners.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {

class TWalletManager;
class TWalletStrategy;

class TCopyTradingManager {
 public:
  using TStrategies = std::map<std::string, std::unique_ptr<TWalletStrategy>>;  // by strategy key

  explicit TCopyTradingManager(TWalletManager& Parent);
  ~TCopyTradingManager();
  TCopyTradingManager(const TCopyTradingManager&) = delete;
  TCopyTradingManager& operator=(const TCopyTradingManager&) = delete;

  // Producers: any thread. Each takes the record over and wakes the window when its queue was empty.
  void SafeAddWalletStrategyFull(WalletStrategyListRec&& PTradeFollowList);
  void SafeAddRealTimeData(RealTimePacket&& RTPacket);
  void SafeAddWalletStrategySingle(WalletStrategyRec&& StrategyRec);

  // The window procedure; the wallet manager's window passes its copy-trading messages here too.
  void ProcessMessage(TMessage& Message);

  // The strategy under the key, owned by the catalogue; null without.
  TWalletStrategy* GetStrategyByID(const std::string& strID) const;
  void TradeFollowChange(std::int64_t nUserID, std::int64_t nWalletID, TWalletStrategy* WalletStrategy);
  // Renews the catalogue subscription under a new search id.
  void RequestAllSarvell();
  void DateChanged(bool bUTC, std::int32_t nCustomTZone);
  void SubscribeCatalogue();
  void UnsubscribeCatalogue();

  // A full list only adds and updates. True for a record; Touched stays null without strategies in it.
  bool UpdateWalletStrategy(WalletStrategyListRec* Record, std::unique_ptr<std::vector<TWalletStrategy*>>& Touched);
  // A record with bRemove takes the strategy out of the catalogue into Removed. True for a record.
  bool UpdateSingleStrategy(WalletStrategyRec* Record, TWalletStrategy*& Strategy,
                            std::unique_ptr<TWalletStrategy>& Removed);

  TWindowHandle Handle() const { return m_Window.Handle(); }
  TWalletManager& ParentManager() const { return m_ParentManager; }
  const TStrategies& CopyTradings() const { return m_dctCopyTradings; }
  bool Subscribed() const { return m_bSubscribed; }

  // The catalogue's listeners and their notification loops.
  TCopyTradingListeners& Listeners() { return m_Listeners; }

 private:
  void ProcessCopyTradingFull();
  void ProcessWalletStrategySingle();
  void ProcessCopyTradingResult(TMessage& Message);
  void ProcessCopyTradingMessageResult(TMessage& Message);
  void ProcessCopyTradingWalletDetails(TMessage& Message);
  void ProcessCopyTradingChartResult(TMessage& Message);
  void ProcessRealTimeData();
  // Files the record's strategy under its key, new or updated, and logs which with the operation's name.
  TWalletStrategy* AddOrUpdateStrategy(const WalletStrategyRec& Record, const char* strOperation);
  SearchQueryRequestRec CatalogueQuery(TRequestType rtRequestType) const;

  TWalletManager& m_ParentManager;
  TMessageWindow m_Window;
  TStrategies m_dctCopyTradings;
  std::deque<WalletStrategyListRec> m_lstWalletStrategyFull;
  std::mutex m_csWalletStrategyFull;
  std::deque<RealTimePacket> m_lstRealTimeData;
  std::mutex m_csRealTimeData;
  std::deque<WalletStrategyRec> m_lstWalletStrategySingle;
  std::mutex m_csWalletStrategySingle;
  TCopyTradingListeners m_Listeners{*this};
  std::int64_t m_SubscribeSearchID = -1;
  bool m_bSubscribed = false;
};

}  // namespace velmar
