// What every kind of book does with its listeners. The levels built from offers come last: they take no feed of
// their own.

#include <functional>

#include "asset_fixture.h"

namespace velmar::test {
namespace {

using enum TActionType;

// What the tests need to treat the books alike: how to get the book from an asset, how to fill it
// and which log lines it is expected to write. The class name is used both in the expected log
// text and as the name of the test case.
struct TBookKind {
  std::string_view strClass;
  std::function<IBook&(TTestAsset&)> Book;
  // A full book of one level a side for it.
  std::function<void(TTestAsset&)> Fill;
  // Whether a listener's exception also brings the "#Silent#" line that begins with this class
  // name. The test checks both its presence and its absence.
  bool bReportsListeners = true;
  // When false, the log line for a nil listener is simply not checked.
  bool bLogsANilListener = true;
};

// Googletest finds this by its name and prints the class instead of the raw bytes of the struct.
void PrintTo(const TBookKind& kind, std::ostream* out) { *out << kind.strClass; }

void FillOffers(TTestAsset& asset) {
  // The delay is counted from this tick, so the current one keeps the batch from being taken for a
  // late one.
  BookOfferUpdateSignal full{.Action = atFullBook, .nDelay = GetNanoTickCount()};
  full.lstBuy.emplace({BookOffer{.dPrice = 10, .nQtd = 1}});
  full.lstSell.emplace({BookOffer{.dPrice = 11, .nQtd = 1}});
  asset.AddOfferUpdateList(std::vector{full});
}

void FillLevels(TTestAsset& asset) {
  BookPriceDepthUpdateSignal full{.Action = atFullBook};
  full.lstBuy.emplace({BookPriceGroup{10, 1, 1}});
  full.lstSell.emplace({BookPriceGroup{11, 1, 1}});
  asset.AddPriceUpdateList(std::vector{full});
}

// The order matters: the kind without a feed of its own must stay last, because the list below
// cuts off the last entry. A new kind with a feed goes before it.
const TBookKind c_arBookKinds[] = {
    {"TOfferBook", [](TTestAsset& asset) -> IBook& { return asset.OfferBook(); }, FillOffers},
    {"TOfferBookLimits", [](TTestAsset& asset) -> IBook& { return asset.OfferBookLimits(); }, FillOffers},
    {"TPriceBook", [](TTestAsset& asset) -> IBook& { return asset.PriceBook(); }, FillLevels, true, false},
    {"TPriceByOfferBook", [](TTestAsset& asset) -> IBook& { return asset.GetFilteredPriceBook(0, 9); }, FillOffers,
     false},
};
const auto c_arFeedBooks = testing::ValuesIn(std::begin(c_arBookKinds), std::end(c_arBookKinds) - 1);

class BookListeners : public TAssetFixture, public testing::WithParamInterface<TBookKind> {};
// Empty, but needed: a suite of its own can be run with the shorter list of books.
class BookFeeds : public BookListeners {};

TEST_P(BookListeners, AListenerThatThrowsLeavesAndTheNextHearsTheSameChange) {
  const TBookKind& kind = GetParam();
  auto& asset = NewAsset();
  IBook& book = kind.Book(asset);
  TBookRecorder failing, next, last;
  failing.OnChange = [] { throw Exception("no"); };
  // The failing listener comes first, so its removal moves the next one to index 0 in the middle
  // of the walk. A loop that stepped on regardless would skip that listener.
  for (TBookRecorder* listener : {&failing, &next, &last}) book.AddBookSubscriber(listener);
  kind.Fill(asset);

  EXPECT_EQ(book.SubscriberCount(), 2);
  // The last listener serves as the reference for what a full round of changes looks like.
  const TLines changes = last.Take();
  EXPECT_FALSE(changes.empty());
  EXPECT_EQ(next.Take(), changes) << "the one that took the place of the failing listener hears the same";
  EXPECT_TRUE(m_Log.Contains(fmt::format("{}.NotifyBookSubscribers: nIndex=0 Class=", kind.strClass)));
  EXPECT_TRUE(m_Log.Contains("Exception=\"no\""));
  EXPECT_EQ(m_Log.Contains(fmt::format("#Silent#{}.NotifyBookSubscribers: Exception=no", kind.strClass)),
            kind.bReportsListeners);
}

TEST_P(BookFeeds, NoListenerIsTakenWithoutTheHubAndNoneTwice) {
  const TBookKind& kind = GetParam();
  auto& asset = NewAsset();
  IBook& book = kind.Book(asset);
  TBookRecorder listener;

  // With the hub withdrawn the subscription must be refused as a whole: a log line, no listener
  // and no request. The hub has to be put back before the steps below can subscribe.
  IMarketDataFeed* hub = g_MarketDataFeed.exchange(nullptr);
  book.AddBookSubscriber(&listener);
  g_MarketDataFeed = hub;
  EXPECT_TRUE(m_Log.Contains(fmt::format("#Silent#{}.AddBookSubscriber : g_DataFeeder = nil", kind.strClass)));
  EXPECT_EQ(book.SubscriberCount(), 0);
  EXPECT_EQ(m_Requests.Take(), TLines{});

  book.AddBookSubscriber(nullptr);
  if (kind.bLogsANilListener) {
    EXPECT_TRUE(m_Log.Contains(fmt::format("{}.AddBookSubscriber : Tried adding nil subscriber", kind.strClass)));
  }
  EXPECT_EQ(book.SubscriberCount(), 0);
  EXPECT_EQ(m_Requests.Take(), TLines{});

  book.AddBookSubscriber(&listener);
  // Drops the requests of the first subscription, so the check below covers the second attempt
  // alone.
  m_Requests.Take();
  book.AddBookSubscriber(&listener);
  EXPECT_EQ(book.SubscriberCount(), 1);
  EXPECT_EQ(m_Requests.Take(), TLines{}) << "a listener that is there already changes nothing";
}

// Googletest accepts only letters, digits and underscores in such a name, which the class names
// satisfy.
std::string NameOf(const testing::TestParamInfo<TBookKind>& info) { return std::string(info.param.strClass); }

INSTANTIATE_TEST_SUITE_P(EachBook, BookListeners, testing::ValuesIn(c_arBookKinds), NameOf);
INSTANTIATE_TEST_SUITE_P(EachBook, BookFeeds, c_arFeedBooks, NameOf);

}  // namespace
}  // namespace velmar::test
