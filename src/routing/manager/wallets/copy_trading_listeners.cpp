/*
 * Tells the subscribers of the strategy catalogue what changed. The notification methods differ
 * only in the listener method that they call; one shared loop walks the list, logs failures and
 * drops the entries that cannot be notified. Strategy pointers are passed on unchecked, so a null
 * one reaches the listeners as null.
 */
#include "routing/manager/wallets/copy_trading_listeners.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {
namespace {

template <class Call>
void NotifyCopyTradingSubscribers(const TCopyTradingManager* Sender, TListSubscriber<ITradeFollowNotifiable>& List,
                                  std::string_view strNotification, Call&& call) {
  using TItem = TListSubscriber<ITradeFollowNotifiable>::TItem;
  // From last to first, so that in an indexed list the removal of the current entry moves only
  // entries that were already visited.
  List.ForEachItem(TWalkOrder::Reverse, [&](const TItem& item) {
    if (!item.pValue) {
      AppendLogError("TCopyTradingManager.{} : Class={} without listener", strNotification, item.strName);
      List.Remove(item);
      return;
    }
    // The try block stands inside the walk, around one listener, so the remaining ones still hear
    // of the change when this one throws.
    try {
      call(*item.pValue);
    } catch (...) {
      const std::string error = CurrentExceptionMessage();
      const int nIndex = List.Remove(item);
      TExceptionObject::SilentException(Sender, fmt::format("TCopyTradingManager.{} : nIndex={} Class={} ERROR={}",
                                                            strNotification, nIndex, item.strName, error));
    }
  });
}

}  // namespace

// Strategy is null when a single update removed it from the catalogue or asked to remove one that
// was not there. The two ids then are all that tells a listener which strategy is meant.
void TCopyTradingListeners::NotifyTradeFollowChange(TWalletStrategy* Strategy, std::int64_t nUserID,
                                                    std::int64_t nWalletID) {
  NotifyCopyTradingSubscribers(
      &m_Manager, m_lstCopyTradingSubscribers, "NotifyTradeFollowChange",
      [&](ITradeFollowNotifiable& listener) { listener.TradeFollowChange(Strategy, nUserID, nWalletID); });
}

void TCopyTradingListeners::NotifyTradeFollowChartChange(TWalletStrategy* Strategy) {
  NotifyCopyTradingSubscribers(&m_Manager, m_lstCopyTradingSubscribers, "NotifyTradeFollowChartChange",
                               [&](ITradeFollowNotifiable& listener) { listener.TradeFollowChartChange(Strategy); });
}

// A list without strategies reaches the listeners as an empty one.
void TCopyTradingListeners::NotifyTradeFollowListChange(std::int32_t nRequestID,
                                                        const std::vector<TWalletStrategy*>* lstStrategies) {
  // Static, so that the listeners get a reference to a lasting empty vector and neither branch of
  // the conditional below copies a list.
  static const std::vector<TWalletStrategy*> c_lstNone;
  NotifyCopyTradingSubscribers(&m_Manager, m_lstCopyTradingSubscribers, "NotifyTradeFollowListChange",
                               [&](ITradeFollowNotifiable& listener) {
                                 listener.TradeFollowListChange(lstStrategies ? *lstStrategies : c_lstNone, nRequestID);
                               });
}

void TCopyTradingListeners::NotifyTradeFollowPositionChange(TWalletStrategy* Strategy) {
  NotifyCopyTradingSubscribers(&m_Manager, m_lstCopyTradingSubscribers, "NotifyTradeFollowPositionChange",
                               [&](ITradeFollowNotifiable& listener) { listener.TradeFollowPositionChange(Strategy); });
}

}  // namespace velmar
