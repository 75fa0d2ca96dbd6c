/*
 * Holds the auction arithmetic on price levels, the calls to a book's listeners and the book's
 * claim on its feed. A change enters through Notify, and Walk hands it to the listeners one by
 * one, timing them and dropping those that throw. TBookSubscription turns the first listener into
 * a subscription and the loss of the last one into either an unsubscription or a permission given
 * to the calculation daemon. Offer and price feeds share that logic, and a table of member
 * pointers picks the calls for each.
 */
#include "assets/book_parts.h"

#include <algorithm>
#include <ranges>

#include "core/guarded.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/ports/calc_daemon.h"
#include "model/ports/data_manager.h"
#include "model/ports/market_data_feed.h"

namespace velmar {
namespace {

// What the two feeds go by at each port.
struct TFeedOperations {
  std::string_view strName;
  void (IDataManager::*Subscribe)(const TAssetIdentifier&);
  void (IDataManager::*Unsubscribe)(const TAssetIdentifier&);
  void (IMarketDataFeed::*Refresh)(const TAssetIdentifier&);
  void (ICalcDaemon::*UpdateDeletion)(const TAssetIdentifier&, bool);
  bool (ICalcDaemon::*IsAllowedToUnsubscribe)(const TAssetIdentifier&);
  void (ICalcDaemon::*RemoveFromDeletionList)(const TAssetIdentifier&);
};

// The initialisers follow the field order of TFeedOperations. Subscribe and Unsubscribe have the
// same type, so swapping them would still compile.
constexpr TFeedOperations c_OfferFeed{"OfferBook",
                                      &IDataManager::SubscribeOfferBook,
                                      &IDataManager::UnsubscribeOfferBook,
                                      &IMarketDataFeed::RefreshSubscribeOfferBook,
                                      &ICalcDaemon::UpdateOfferBookDeletion,
                                      &ICalcDaemon::IsOfferBookAllowedToUnsubscribe,
                                      &ICalcDaemon::RemoveFromOfferBookDeletionList};

constexpr TFeedOperations c_PriceFeed{"PriceBook",
                                      &IDataManager::SubscribePriceBook,
                                      &IDataManager::UnsubscribePriceBook,
                                      &IMarketDataFeed::RefreshSubscribePriceBook,
                                      &ICalcDaemon::UpdatePriceBookDeletion,
                                      &ICalcDaemon::IsPriceBookAllowedToUnsubscribe,
                                      &ICalcDaemon::RemoveFromPriceBookDeletionList};

const TFeedOperations& OperationsOf(TBookFeed feed) { return feed == TBookFeed::Offers ? c_OfferFeed : c_PriceFeed; }

}  // namespace

// Walks from the best level, at the back, to the first that does not cross. Buy levels 9, 10, 11
// at a theoretical price of 10 give 2: 11 and 10 cross, and 9 ends the run. A negative price
// crosses on either side.
std::int32_t CountAuctionLevels(const std::vector<BookPriceGroup>& levels, TBookSide side, double theoricPrice) {
  const auto crosses = [&](const BookPriceGroup& level) {
    return level.dPrice < 0 || (IsBuy(side) ? level.dPrice >= theoricPrice : level.dPrice <= theoricPrice);
  };
  return static_cast<std::int32_t>(std::find_if_not(levels.rbegin(), levels.rend(), crosses) - levels.rbegin());
}

// The position is not checked here, so it must lie between 0 and the number of levels less one.
// bTheoric stays false.
TGroupData GroupDataAt(const std::vector<BookPriceGroup>& levels, std::int32_t position) {
  const BookPriceGroup& level = levels[FromTop(levels, position)];
  return {.dPrice = level.dPrice, .nCount = static_cast<std::uint32_t>(level.nCount), .nQtd = level.nQtd};
}

// Expects best to hold position 0 already, so adding starts at 1. With quantities 5, 7, 3 from the
// best and two crossed levels, best goes from 5 to 12.
void MergeCrossedLevels(TGroupData& best, const std::vector<BookPriceGroup>& levels, std::int32_t crossed) {
  // Inside a batch the count may still include levels that are gone.
  for (std::int32_t position = 1; position < std::min(crossed, CountOf(levels)); ++position) {
    const TGroupData level = GroupDataAt(levels, position);
    best.nQtd = WrappingSum(best.nQtd, level.nQtd);
    best.nCount += level.nCount;
  }
}

// Holds references to the arguments of Notify, so it must not outlive that call. Its fields serve
// the log lines; listeners get their arguments through the lambda.
struct TBookListeners::TChange {
  const TBookVariant& Variant;
  const IBook& Sender;
  TBookSide Side;
  std::int32_t nFirst;
  TBookChangeKind Kind;
};

std::int64_t TBookListeners::Notify(const TBookVariant& variant, IOfferBook& sender, TBookSide side,
                                    TBookChangeRange range, TBookChangeKind kind) {
  return Walk({variant, sender, side, range.nFrom, kind},
              [&](IAssetBookNotifiable& listener) { listener.OfferBookChange(sender, side, range, kind); });
}

std::int64_t TBookListeners::Notify(const TBookVariant& variant, IPriceBook& sender, TBookSide side, std::int32_t index,
                                    TBookChangeKind kind) {
  return Walk({variant, sender, side, index, kind},
              [&](IAssetBookNotifiable& listener) { listener.PriceBookChange(sender, side, index, kind); });
}

template <class Call>
std::int64_t TBookListeners::Walk(const TChange& change, Call&& call) {
  std::int64_t total = 0;
  ForEachItem(TWalkOrder::Forward, [&](const TItem& item) {
    const TStopwatch watch;
    const bool returned =
        Guarded([&] { call(*item.pValue); }, [&](const std::string& error) { Drop(change, item, error); });
    // Read after the guarded call, so for a listener that throws the total also includes the time
    // spent in Drop.
    const std::int64_t elapsed = watch.ElapsedNanos();
    total += elapsed;
    // A listener that threw has already been logged by Drop, so it gets no performance entry,
    // however long it took.
    if (!returned || elapsed <= c_nSlowBookNanos) return;
    AppendLogPerformance(fmt::format("{}.NotifyBookSubscribers: {} | {} / {} / {} | {} |", change.Variant.strClass,
                                     change.Sender.GetAssetID().ToString(), BookSideToStr(change.Side), change.nFirst,
                                     BookActionToStr(change.Kind), item.strName),
                         m_pltArea, elapsed);
  });
  return total;
}

void TBookListeners::Drop(const TChange& change, const TItem& item, const std::string& error) {
  const int index = Remove(item);
  AppendLogError("{}.NotifyBookSubscribers: nIndex={} Class={} Exception=\"{}\"", change.Variant.strClass, index,
                 item.strName, error);
  if (!change.Variant.bReportsListeners) return;
  TExceptionObject::SilentException(
      &change.Sender, fmt::format("{}.NotifyBookSubscribers: Exception={}", change.Variant.strClass, error));
}

TBookSubscription::~TBookSubscription() {
  // An exception that left a destructor would end the process, hence the guard. A book that
  // already let go has m_bSubscribed false and does not unsubscribe twice.
  if (m_bSubscribed) Guarded("TBookSubscription.Destroy", [&] { UnsubscribeBook(); });
}

void TBookSubscription::AddListener(const TBookVariant& variant, TBookListeners& listeners,
                                    IAssetBookNotifiable* listener) {
  if (!g_MarketDataFeed.load()) {
    TExceptionObject::SilentException(this, fmt::format("{}.AddBookSubscriber : g_DataFeeder = nil", variant.strClass));
    return;
  }
  if (!listener) return AppendLogError("{}.AddBookSubscriber : Tried adding nil subscriber", variant.strClass);
  if (listeners.Contains(listener)) return;

  // A new listener on the main side withdraws the permission that RemoveListener gave when the
  // list last became empty.
  if (!m_bCalc) AllowDeletion(false);
  listeners.Add(listener);
  // A main-side book stays subscribed without listeners, so a listener that comes back finds
  // m_bSubscribed true and causes neither a second subscription nor a new wait for data.
  if (listeners.Count() == 1 && !m_bSubscribed) {
    if (IDataManager* manager = g_DataManager) (manager->*OperationsOf(m_Feed).Subscribe)(m_AssetID);
    m_bWaitingForData = true;
  }
  m_bSubscribed = true;
  // Cleared so that the next time the list empties, RemoveListener gives the permission again.
  m_bWaitingToRemove = false;
}

void TBookSubscription::RemoveListener(TBookListeners& listeners, const IAssetBookNotifiable* listener) {
  listeners.Remove(listener);
  if (!listeners.IsEmpty()) return;

  // Only a book of the calculation thread unsubscribes here, and only with permission. A main-side
  // book keeps its feed and goes on to the flag check below.
  if (m_bCalc && MayUnsubscribe()) {
    // Cleared before the outside calls, so the destructor will not unsubscribe again and the next
    // first listener subscribes afresh.
    m_bSubscribed = false;
    if (ICalcDaemon* daemon = GlobalCalcDaemon) (daemon->*OperationsOf(m_Feed).RemoveFromDeletionList)(m_AssetID);
    UnsubscribeBook();
    return;
  }
  // A price book of the calculation thread that may not let go leaves the main side's claim as it is.
  if (m_bCalc && m_Feed == TBookFeed::Prices) return;
  // The second flag keeps repeated removals on an empty list from sending the same permission
  // again.
  if (m_bSubscribed && !m_bWaitingToRemove) {
    AllowDeletion(true);
    m_bWaitingToRemove = true;
  }
}

void TBookSubscription::AllowDeletion(bool allowed) const {
  if (ICalcDaemon* daemon = GlobalCalcDaemon) (daemon->*OperationsOf(m_Feed).UpdateDeletion)(m_AssetID, allowed);
}

bool TBookSubscription::MayUnsubscribe() const {
  // A price book needs the data manager before it may let go; an offer book depends on the
  // daemon's answer alone. Without a daemon nobody objects, and the answer is yes.
  if (m_Feed == TBookFeed::Prices && !g_DataManager.load()) return false;
  ICalcDaemon* daemon = GlobalCalcDaemon;
  return !daemon || (daemon->*OperationsOf(m_Feed).IsAllowedToUnsubscribe)(m_AssetID);
}

void TBookSubscription::UnsubscribeBook() {
  // The global is read once into a local, so the null check and the call use the same pointer.
  if (IDataManager* manager = g_DataManager) (manager->*OperationsOf(m_Feed).Unsubscribe)(m_AssetID);
  // Whatever the book still holds no longer follows the feed, so it counts as waiting until a full
  // book arrives.
  m_bWaitingForData = true;
}

// Leaves the subscription and its waiting flag untouched. The statistic is sent even when there is
// no feed to ask.
void RequestFreshBook(const TAssetIdentifier& AssetID, TBookFeed feed) {
  const TFeedOperations& operations = OperationsOf(feed);
  if (IMarketDataFeed* hub = g_MarketDataFeed) (hub->*operations.Refresh)(AssetID);
  SendStatistic(TVelmarStatisticType::stInvalidBook, operations.strName, AssetID.ToString());
}

}  // namespace velmar
