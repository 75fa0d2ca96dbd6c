// The catalogue of the strategies that the copy-trading service publishes, by strategy key, with the one catalogue
// subscription at the service. The routing client thread queues full lists, single strategies and live positions
// here; the catalogue applies them and the other copy-trading answers on the connector thread, in its own window, and
// tells its listeners. The wallet manager owns the one catalogue.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriber_list.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/wallet_records.h"
#include "platform/date_time.h"
#include "platform/message_loop.h"
#include "routing/manager/wallets/copy_trading_listeners.h"
#include "routing/manager/wallets/copy_trading_updates.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {

class TRoutingBrokers;
class TRoutingClock;
class TWalletManager;
class TWalletStrategy;

class TCopyTradingManager {
 public:
  using TStrategies = std::map<std::string, std::unique_ptr<TWalletStrategy>>;  // by strategy key

  // The brokers and the clock, which tell whose trading day changed, are those of the routing manager that owns the
  // wallet manager.
  TCopyTradingManager(TWalletManager& Parent, const TRoutingBrokers& Brokers, const TRoutingClock& Clock);
  ~TCopyTradingManager();
  TCopyTradingManager(const TCopyTradingManager&) = delete;
  TCopyTradingManager& operator=(const TCopyTradingManager&) = delete;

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

  TWindowHandle Handle() const { return m_Window.Handle(); }
  TWalletManager& ParentManager() const { return m_ParentManager; }
  const TStrategies& CopyTradings() const { return m_dctCopyTradings; }
  // The updates from the service file, change and remove strategies here.
  TStrategies& CopyTradings() { return m_dctCopyTradings; }
  bool Subscribed() const { return m_bSubscribed; }

  // The catalogue's listeners and their notification loops.
  TCopyTradingListeners& Listeners() { return m_Listeners; }
  // What the service sends: the queues that the routing client thread fills, and how each update is applied.
  TCopyTradingUpdates& Updates() { return m_Updates; }

 private:
  SearchQueryRequestRec CatalogueQuery(TRequestType rtRequestType) const;

  TWalletManager& m_ParentManager;
  const TRoutingBrokers& m_Brokers;
  const TRoutingClock& m_Clock;
  TMessageWindow m_Window;
  TStrategies m_dctCopyTradings;
  TCopyTradingUpdates m_Updates{*this};
  TCopyTradingListeners m_Listeners{*this};
  std::int64_t m_SubscribeSearchID = -1;
  bool m_bSubscribed = false;
};

}  // namespace velmar
