// The listeners of the strategy catalogue and its notification loops: last listener first, untimed. A listener that
// throws, or an entry that holds none, leaves the list for good. Part of the catalogue that owns it; connector thread
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/subscriber_list.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {

class TCopyTradingManager;
class TWalletStrategy;

class TCopyTradingListeners {
 public:
  explicit TCopyTradingListeners(TCopyTradingManager& Manager) : m_Manager(Manager) {}
  TCopyTradingListeners(const TCopyTradingListeners&) = delete;
  TCopyTradingListeners& operator=(const TCopyTradingListeners&) = delete;

  // The catalogue does not own its listeners; each removes itself before it goes.
  void AddCopyTradingSubscriber(ITradeFollowNotifiable* Listener) { m_lstCopyTradingSubscribers.Add(Listener); }
  void RemoveCopyTradingSubscriber(ITradeFollowNotifiable* Listener) { m_lstCopyTradingSubscribers.Remove(Listener); }
  void NotifyTradeFollowChange(TWalletStrategy* Strategy, std::int64_t nUserID, std::int64_t nWalletID);
  void NotifyTradeFollowChartChange(TWalletStrategy* Strategy);
  void NotifyTradeFollowListChange(std::int32_t nRequestID, const std::vector<TWalletStrategy*>* lstStrategies);
  void NotifyTradeFollowPositionChange(TWalletStrategy* Strategy);

 private:
  TCopyTradingManager& m_Manager;
  TListSubscriber<ITradeFollowNotifiable> m_lstCopyTradingSubscribers;
};

}  // namespace velmar
