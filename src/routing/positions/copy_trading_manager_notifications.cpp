// The catalogue's notification loops: last listener first, untimed. A listener that throws, or an entry that holds
// none, leaves the list for good.
#include <fmt/format.h>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "routing/positions/copy_trading_manager.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {
namespace {

// The one loop behind the four notifications below. They share one subscriber list, so a listener
// removed while it handles one kind of notification no longer gets the other three. The
// notification's name serves only the log texts.
template <class Call>
void NotifyCopyTradingSubscribers(const TCopyTradingManager* Sender, TListSubscriber<ITradeFollowNotifiable>& List,
                                  std::string_view strNotification, Call&& call) {
  using TItem = TListSubscriber<ITradeFollowNotifiable>::TItem;
  List.ForEachItem(TWalkOrder::Reverse, [&](const TItem& item) {
    if (!item.pValue) {
      AppendLogError("TCopyTradingManager.{} : Class={} without listener", strNotification, item.strName);
      List.Remove(item);
      // Ends the turn of this entry only; the walk goes on with the next one.
      return;
    }
    try {
      call(*item.pValue);
    } catch (...) {
      // The message belongs to the exception being handled, so it must be read inside this
      // handler.
      const std::string error = CurrentExceptionMessage();
      // Removed before the report, because the text tells the index that Remove returns. The
      // exception ends here, and the remaining listeners still get their call.
      const int nIndex = List.Remove(item);
      TExceptionObject::SilentException(Sender, fmt::format("TCopyTradingManager.{} : nIndex={} Class={} ERROR={}",
                                                            strNotification, nIndex, item.strName, error));
    }
  });
}

}  // namespace

void TCopyTradingManager::NotifyTradeFollowChange(TWalletStrategy* Strategy, std::int64_t nUserID,
                                                  std::int64_t nWalletID) {
  NotifyCopyTradingSubscribers(
      this, m_lstCopyTradingSubscribers, "NotifyTradeFollowChange",
      [&](ITradeFollowNotifiable& listener) { listener.TradeFollowChange(Strategy, nUserID, nWalletID); });
}

// The strategy goes to the listeners as it came, without a null check.
void TCopyTradingManager::NotifyTradeFollowChartChange(TWalletStrategy* Strategy) {
  NotifyCopyTradingSubscribers(this, m_lstCopyTradingSubscribers, "NotifyTradeFollowChartChange",
                               [&](ITradeFollowNotifiable& listener) { listener.TradeFollowChartChange(Strategy); });
}

// A list without strategies reaches the listeners as an empty one.
void TCopyTradingManager::NotifyTradeFollowListChange(std::int32_t nRequestID,
                                                      const std::vector<TWalletStrategy*>* lstStrategies) {
  // Static, so the reference that listeners get for a null list does not point to a temporary.
  static const std::vector<TWalletStrategy*> c_lstNone;
  NotifyCopyTradingSubscribers(this, m_lstCopyTradingSubscribers, "NotifyTradeFollowListChange",
                               [&](ITradeFollowNotifiable& listener) {
                                 listener.TradeFollowListChange(lstStrategies ? *lstStrategies : c_lstNone, nRequestID);
                               });
}

// Tells the listeners only which strategy it is; they read the position from the strategy itself.
void TCopyTradingManager::NotifyTradeFollowPositionChange(TWalletStrategy* Strategy) {
  NotifyCopyTradingSubscribers(this, m_lstCopyTradingSubscribers, "NotifyTradeFollowPositionChange",
                               [&](ITradeFollowNotifiable& listener) { listener.TradeFollowPositionChange(Strategy); });
}

}  // namespace velmar
