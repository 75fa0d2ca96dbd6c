// What the books are made of: sides, running maxima, listeners and the feed subscription. For the books' own use, on
// the thread of their asset.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/book.h"
#include "assets/book_listeners.h"
#include "core/subscriber_list.h"

namespace velmar {

inline constexpr std::array c_arBookSides{TBookSide::bsBuy, TBookSide::bsSell};
// A batch or a listener that takes this long is logged.
inline constexpr std::int64_t c_nSlowBookNanos = 30 * NanosPerMilli;

constexpr bool IsBuy(TBookSide side) { return side == TBookSide::bsBuy; }

template <class T>
struct TPerSide {
  T Buy{};
  T Sell{};

  T& operator[](TBookSide side) { return IsBuy(side) ? Buy : Sell; }
  const T& operator[](TBookSide side) const { return IsBuy(side) ? Buy : Sell; }
};

template <class Entry>
std::int32_t CountOf(const std::vector<Entry>& entries) {
  return static_cast<std::int32_t>(entries.size());
}

template <class Entry>
bool HasPosition(const std::vector<Entry>& entries, std::int64_t position) {
  return position >= 0 && position < CountOf(entries);
}

// The list index of a position, and the position of a list index.
template <class Entry>
std::int32_t FromTop(const std::vector<Entry>& entries, std::int32_t value) {
  return CountOf(entries) - 1 - value;
}

// Quantities come from the wire, so their sums may overflow.
constexpr std::int64_t WrappingSum(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t WrappingDifference(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t WrappingDistance(std::int64_t a, std::int64_t b) {
  return a > b ? WrappingDifference(a, b) : WrappingDifference(b, a);
}

// The largest quantity of a book. When its holder shrinks or leaves, the search for the next waits until somebody
// asks: in a book of equal lots every entry is a holder, and no update may cost a walk of the whole book.
class TRunningMax {
 public:
  void Set(std::int64_t value) const {
    m_nValue = value;
    m_bKnown = true;
  }
  void Raise(std::int64_t quantity) { m_nValue = std::max(m_nValue, quantity); }
  bool IsHeldBy(std::int64_t quantity) const { return m_bKnown && quantity == m_nValue; }
  void Forget() { m_bKnown = false; }
  void Release(std::int64_t quantity) {
    if (IsHeldBy(quantity)) Forget();
  }

  template <class Search>
  std::int64_t Get(Search&& search) const {
    if (!m_bKnown) Set(search());
    return m_nValue;
  }

 private:
  mutable std::int64_t m_nValue = 0;
  mutable bool m_bKnown = true;
};

// The price of a running auction, and the one before it.
class TTheoricPrice {
 public:
  // False when it is the current one.
  bool Change(double value) {
    if (value == m_sTheoricPrice) return false;
    m_sLastTheoricPrice = m_sTheoricPrice;
    m_sTheoricPrice = value;
    return true;
  }

  double Value() const { return m_sTheoricPrice; }
  bool OnAuction() const { return m_sTheoricPrice != INVALID_PRICE; }
  // What an entry without a price of its own shows. Such entries may outlast the auction by a moment.
  double Shown() const { return OnAuction() ? m_sTheoricPrice : m_sLastTheoricPrice; }

 private:
  double m_sTheoricPrice = INVALID_PRICE;
  double m_sLastTheoricPrice = INVALID_PRICE;
};

// How many of the best levels take part in an auction at that price.
std::int32_t CountAuctionLevels(const std::vector<BookPriceGroup>& levels, TBookSide side, double theoricPrice);
// The level at a position, as it is stored.
TGroupData GroupDataAt(const std::vector<BookPriceGroup>& levels, std::int32_t position);
// Adds the quantities and counts of the crossed levels after the best one.
void MergeCrossedLevels(TGroupData& best, const std::vector<BookPriceGroup>& levels, std::int32_t crossed);

// How a kind of book appears in the logs.
struct TBookVariant {
  std::string_view strClass;
  bool bReportsListeners = true;  // a listener that throws is reported as well as logged
};

// The listeners of a book. Each call is timed, and a listener that throws is dropped.
class TBookListeners : public TListSubscriber<IAssetBookNotifiable> {
 public:
  explicit TBookListeners(bool bCalc)
      : m_pltArea(bCalc ? PerformanceLogType::pltCalc : PerformanceLogType::pltVelmar) {}

  PerformanceLogType Area() const { return m_pltArea; }

  // Both give the time that the listeners took, in nanoseconds.
  std::int64_t Notify(const TBookVariant& variant, IOfferBook& sender, TBookSide side, TBookChangeRange range,
                      TBookChangeKind kind);
  std::int64_t Notify(const TBookVariant& variant, IPriceBook& sender, TBookSide side, std::int32_t index,
                      TBookChangeKind kind);

 private:
  struct TChange;

  template <class Call>
  std::int64_t Walk(const TChange& change, Call&& call);
  void Drop(const TChange& change, const TItem& item, const std::string& error);

  PerformanceLogType m_pltArea;
};

enum class TBookFeed : std::uint8_t { Offers, Prices };

// A book's hold on its feed. The first listener takes it. A main-side book keeps it until it is destroyed, and only
// tells the calculation thread whether that thread's book of the asset may let go with its own last listener.
class TBookSubscription {
 public:
  // The identifier must outlive this object.
  TBookSubscription(const TAssetIdentifier& AssetID, TBookFeed feed, bool bCalc)
      : m_AssetID(AssetID), m_Feed(feed), m_bCalc(bCalc) {}
  ~TBookSubscription();
  TBookSubscription(const TBookSubscription&) = delete;
  TBookSubscription& operator=(const TBookSubscription&) = delete;

  void AddListener(const TBookVariant& variant, TBookListeners& listeners, IAssetBookNotifiable* listener);
  void RemoveListener(TBookListeners& listeners, const IAssetBookNotifiable* listener);

  bool WaitingForData() const { return m_bWaitingForData; }
  void SetWaitingForData(bool value) { m_bWaitingForData = value; }

 private:
  void AllowDeletion(bool allowed) const;
  bool MayUnsubscribe() const;
  void UnsubscribeBook();

  const TAssetIdentifier& m_AssetID;
  const TBookFeed m_Feed;
  const bool m_bCalc;
  bool m_bWaitingForData = true;
  bool m_bSubscribed = false;
  bool m_bWaitingToRemove = false;
};

// Asks the server for a fresh book, and counts that in the usage statistics.
void RequestFreshBook(const TAssetIdentifier& AssetID, TBookFeed feed);

}  // namespace velmar
