/*
 * Drives an asset's price book with update batches and checks the listener events, shown levels,
 * totals, price searches and feed requests that result. The fixture subscribes a recorder and
 * loads three levels a side; each test then builds signals with Update or FullBook and sends them
 * through Apply. Take returns what was recorded and empties the record, so the order of Take calls
 * decides which events a comparison sees. Setting a theoretical price starts an auction: levels
 * that cross it are shown as one at index 0, while updates and price searches keep using stored
 * positions, where 0 is the best level.
 */
#include <algorithm>
#include <limits>
#include <random>

#include "asset_fixture.h"
#include "logging/allocation_tracking.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using enum TActionType;
using enum TBookSide;
using TUpdate = BookPriceDepthUpdateSignal;
using TLevels = std::vector<BookPriceGroup>;

// For an edit, quantity and count are differences added to the level, and the price is left at 0
// because the level keeps its own. Deletions need only the position.
TUpdate Update(TActionType action, TBookSide side, int position, double price = 0, std::int64_t quantity = 0,
               std::int64_t count = 0) {
  return {{}, action, position, side, price, quantity, count};
}

// From sides given best first.
TUpdate FullBook(const TLevels& buy, const TLevels& sell) {
  // The signal carries its levels deepest first, so both sides are reversed here. Without this,
  // position 0 would name the worst level in every test.
  return {.Action = atFullBook,
          .lstBuy = TLevels(buy.rbegin(), buy.rend()),
          .lstSell = TLevels(sell.rbegin(), sell.rend())};
}

// One call is one batch. A batch of several updates is framed by Prepare and Flush events, while a
// single update is announced without them, so splitting or joining calls changes the expected
// lines.
void Apply(TCustomAsset& asset, const std::vector<TUpdate>& updates) { asset.AddPriceUpdateList(updates); }

// Starting book, best first: buy 10.2, 10.1, 9.9 and sell 10, 10.3, 10.4. Buy 10.2 lies above sell
// 10 on purpose, so that a theoretical price between them has levels to merge on both sides.
class PriceBook : public TAssetFixture {
 protected:
  PriceBook() {
    m_Book.AddBookSubscriber(&m_Listener);
    Apply(m_Asset,
          {FullBook({{10.2, 70, 1}, {10.1, 30, 2}, {9.9, 500, 4}}, {{10, 60, 1}, {10.3, 30, 1}, {10.4, 20, 1}})});
    // Drops the requests caused by subscribing and loading, so tests see only their own. The
    // listener's events are not dropped: a test that compares events must call Take on it first or
    // expect the setup's lines too.
    m_Requests.Take();
  }

  TBookRecorder m_Listener;
  // Must stay declared before m_Book, which is initialised from it.
  TTestAsset& m_Asset = NewAsset();
  IPriceBook& m_Book = m_Asset.PriceBook();
};

TEST_F(PriceBook, AnnouncesEveryUpdateAndEndsWithTheBestChangedLevel) {
  EXPECT_EQ(m_Listener.Take(), (TLines{"FullBook Buy 0", "Add Buy 0", "Add Sell 0"}));
  // With three buy levels the highest position that can be added is 3, so the add at 4 is refused
  // and announced as index -1. The delete-from at 1 removes sell positions 1 and 0. After Flush
  // comes one Add line a side with its best changed index: 2 for buy, 0 for sell.
  Apply(m_Asset, {Update(atEdit, bsBuy, 2, 0, -200), Update(atAdd, bsBuy, 4), Update(atDeleteFrom, bsSell, 1)});
  EXPECT_EQ(m_Listener.Take(), (TLines{"Prepare None -1", "Edit Buy 2", "Insert Buy -1", "Delete Sell 0",
                                       "Delete Sell 1", "Flush None -1", "Add Buy 2", "Add Sell 0"}));
  EXPECT_EQ(m_Book.GetLastSellOfferPrice(), 10);

  std::vector<int> counts;
  m_Listener.OnChange = [&] { counts.push_back(m_Book.GetBuyCount()); };
  Apply(m_Asset, {Update(atDelete, bsBuy, 0)});
  EXPECT_EQ(counts, (std::vector{3, 2})) << "a delete is announced before it happens";

  // A position beyond the last level removes nothing, not even the levels in front of it.
  Apply(m_Asset, {Update(atDeleteFrom, bsBuy, MaxInt)});
  EXPECT_EQ(m_Book.GetBuyCount(), 2);
}

TEST_F(PriceBook, AnAuctionMergesTheCrossedLevels) {
  m_Listener.Take();
  // Buy 10.2 and 10.1 cross 10 and are shown as one level at the auction's price: quantity 70 + 30
  // = 100, offers 1 + 2 = 3. Buy 9.9 moves to shown index 1.
  m_Asset.SetTheoricPrice(10);
  EXPECT_EQ(m_Listener.Take(), (TLines{"Add Buy 0", "Add Sell 0", "TheoricPrice Sell 0"}));
  EXPECT_EQ(m_Book.GetBuyCount(), 2);
  EXPECT_EQ(m_Book.GetBuyGroupData(0), (TGroupData{10, 3, 100, true}));
  EXPECT_EQ(m_Book.GetBuyGroupData(1), (TGroupData{9.9, 4, 500, false}));
  EXPECT_EQ(m_Book.GetBuyGroupData(MaxInt), std::nullopt);
  EXPECT_EQ(m_Book.GetAuctionOverbalance(false), (TAuctionOverbalance{bsSell, 3}));
  EXPECT_EQ(m_Book.FindBuyPrice(10.1), -1);
  Apply(m_Asset, {Update(atAdd, bsBuy, 4, 9, 1, 1)});
  EXPECT_EQ(m_Listener.Take(), TLines{"Insert Buy 0"}) << "a refused add, shown at the merged level";

  // Stored position 0 is 10.2. Buy 10.1 still crosses, so the merged level stays and listeners get
  // an edit instead of a delete.
  Apply(m_Asset, {Update(atDelete, bsBuy, 0)});
  EXPECT_EQ(m_Listener.Take(), (TLines{"Edit Buy 0", "Add Buy 0"})) << "the merged level only shrinks";

  // The second call changes nothing and must stay silent: the lines expected below are those of
  // one change.
  m_Asset.SetTheoricPrice(INVALID_PRICE);
  m_Asset.SetTheoricPrice(INVALID_PRICE);
  EXPECT_EQ(m_Listener.Take(), (TLines{"Add Buy 0", "Add Sell 0", "TheoricPrice Sell 0"}));
  EXPECT_FALSE(m_Book.GetIsOnAuction());
  EXPECT_EQ(m_Book.GetBuyCount(), 2);
  EXPECT_EQ(m_Book.GetBuyGroupData(0), (TGroupData{10.1, 2, 30, false}));
}

// Outside an auction a level without a price shows the price of the auction before.
// The merged level loses its deepest crossed level: the levels behind it are shown one index higher at once.
TEST_F(PriceBook, ALevelThatLeavesTheMergedLevelIsAnEditAfterTheRecount) {
  m_Asset.SetTheoricPrice(10);  // buy 10.2 and 10.1 cross
  m_Listener.Take();
  std::vector<std::optional<TGroupData>> seen;
  // Reads the book from inside the callback, which shows what a listener finds at that moment. Two
  // stored levels remain after the deletion; with a stale count of two crossed levels, shown index
  // 1 would point past them instead of at 9.9.
  m_Listener.OnChange = [&] { seen.push_back(m_Book.GetBuyGroupData(1)); };
  Apply(m_Asset, {Update(atDelete, bsBuy, 1)});
  EXPECT_EQ(m_Listener.Take(), (TLines{"Edit Buy 1", "Add Buy 1"}));
  const std::optional<TGroupData> behind = TGroupData{9.9, 4, 500, false};
  EXPECT_EQ(seen, (std::vector{behind, behind}));
  EXPECT_EQ(m_Book.GetBuyGroupData(0), (TGroupData{10, 1, 70, true}));
}

// A level at the auction's price crosses it on either side.
TEST_F(PriceBook, ALevelAtTheTheoricPriceIsMergedIntoIt) {
  m_Listener.Take();
  m_Asset.SetTheoricPrice(10);
  EXPECT_EQ(m_Book.GetSellGroupData(0), (TGroupData{10, 1, 60, true}));
  // Buy 10.2 equals the price and is merged, while 10.1 lies below it and stays a level of its
  // own.
  m_Asset.SetTheoricPrice(10.2);
  EXPECT_EQ(m_Book.GetBuyGroupData(0), (TGroupData{10.2, 1, 70, true}));
  EXPECT_EQ(m_Book.GetBuyGroupData(1), (TGroupData{10.1, 2, 30, false}));
  // Sell 10 is above 9.95, so it no longer crosses and its flag is false again, although buy
  // levels still cross.
  m_Asset.SetTheoricPrice(9.95);
  EXPECT_EQ(m_Book.GetSellGroupData(0), (TGroupData{10, 1, 60, false}));
}

TEST_F(PriceBook, AnEditOfALevelThatIsNotThereChangesNothing) {
  m_Listener.Take();
  // Positions 3 and -1 lie just outside the three levels on either end. Listeners still hear of
  // both edits, as index -1, but the totals must not take the 40 and the 1: buy stays at 70 + 30 +
  // 500 = 600 with 1 + 2 + 4 = 7 offers.
  Apply(m_Asset, {Update(atEdit, bsBuy, 3, 0, 40, 1), Update(atEdit, bsSell, -1, 0, 40, 1)});
  EXPECT_EQ(m_Listener.Take(), (TLines{"Prepare None -1", "Edit Buy -1", "Edit Sell -1", "Flush None -1"}));
  EXPECT_EQ(m_Book.GetTotalBuyQtd(), 600);
  EXPECT_EQ(m_Book.GetBuyOfferCount(), 7);
  EXPECT_EQ(m_Book.GetTotalSellQtd(), 110);
  EXPECT_EQ(m_Book.GetMaxQtd(), 500);
}

TEST_F(PriceBook, PricesAreRoundedToTheAssetsDecimals) {
  Apply(m_Asset, {FullBook({{10.123, 70, 1}}, {{10.456, 60, 1}})});
  Apply(m_Asset, {Update(atAdd, bsBuy, 1, 9.876, 5, 1)});
  // The results are optionals that are dereferenced below, so the test has to stop here if one is
  // empty.
  ASSERT_TRUE(m_Book.GetBuyGroupData(0) && m_Book.GetBuyGroupData(1) && m_Book.GetSellGroupData(0));
  EXPECT_DOUBLE_EQ(m_Book.GetBuyGroupData(0)->dPrice, 10.12);
  EXPECT_DOUBLE_EQ(m_Book.GetBuyGroupData(1)->dPrice, 9.88);
  EXPECT_DOUBLE_EQ(m_Book.GetSellGroupData(0)->dPrice, 10.46);
}

TEST_F(PriceBook, AFreedBookIsKnownAsReleased) {
  // Only the address is used after the asset is gone; the book must not be dereferenced then. The
  // new asset is the last in the list, so pop_back removes it and leaves m_Asset alone.
  const IPriceBook* book = &NewAsset().PriceBook();
  EXPECT_TRUE(AllocationTrackingCheckIsValid(book));
  m_lstAssets.pop_back();
  EXPECT_FALSE(AllocationTrackingCheckIsValid(book));
}

TEST_F(PriceBook, ALevelWithoutAPriceShowsTheLastTheoricPrice) {
  // Setting and then clearing the price leaves 10 as the last known one with no auction running.
  // The level without a price shows that 10 and is flagged as theoretical; 10.2 is not merged with
  // it.
  m_Asset.SetTheoricPrice(10);
  m_Asset.SetTheoricPrice(INVALID_PRICE);
  Apply(m_Asset, {FullBook({{INVALID_PRICE, 5, 1}, {10.2, 70, 1}}, {})});
  EXPECT_EQ(m_Book.GetBuyGroupData(0), (TGroupData{10, 1, 5, true}));
  EXPECT_EQ(m_Book.GetBuyGroupData(1), (TGroupData{10.2, 1, 70, false}));
}

// The largest quantity of the 31 best positions, 0 to 30, of either side.
TEST_F(PriceBook, TheBestPositionsMaximumStopsAtPosition30) {
  // The parentheses matter: they make 32 equal levels, at positions 0 to 31. The 1000 at position
  // 31 counts for the overall maximum but is one position too deep for the other, which stays at
  // 7.
  TLevels buy(32, {9, 7, 1});
  buy[31].nQtd = 1000;
  Apply(m_Asset, {FullBook(buy, {{10, 6, 1}})});
  EXPECT_EQ(m_Book.GetMaxQtd(), 1000);
  EXPECT_EQ(m_Book.GetMaxBMQtd(), 7);
  // The sell add of 8 lands at position 1 and raises the limited maximum from 7 to 8. The buy add
  // of 2000 lands at position 32 and raises only the overall one.
  Apply(m_Asset, {Update(atAdd, bsSell, 1, 11, 8, 1), Update(atAdd, bsBuy, 32, 8, 2000, 1)});
  EXPECT_EQ(m_Book.GetMaxQtd(), 2000);
  EXPECT_EQ(m_Book.GetMaxBMQtd(), 8);
}

// During an auction a maximum that a deletion takes away is found again at once, among the levels then shown.
TEST_F(PriceBook, DuringAnAuctionTheMaximumIsFoundWhenItsLevelGoes) {
  m_Asset.SetTheoricPrice(10);  // buy 10.2 and 10.1 cross; the search leaves 10.2 out
  Apply(m_Asset, {Update(atDelete, bsBuy, 2)});
  // The 30 that goes here is not the maximum, so no new search starts and 60 stays, even though
  // 10.2 with its 70 is then the only crossed level.
  Apply(m_Asset, {Update(atDelete, bsBuy, 1)});
  EXPECT_EQ(m_Book.GetMaxQtd(), 60) << "the sell level of 60, found when 500 went";
}

TEST_F(PriceBook, ACopyHoldsTheStoredLevelsDeepestFirst) {
  EXPECT_EQ(NewAsset().PriceBook().CopyBuyEntries(), std::nullopt) << "no full book yet";
  m_Asset.SetTheoricPrice(10);
  const auto copy = m_Book.CopyBuyEntries();
  ASSERT_TRUE(copy);
  std::string text;
  for (const BookPriceGroup& level : *copy) text += fmt::format("{}x{}/{} ", level.nQtd, level.dPrice, level.nCount);
  EXPECT_EQ(text, "500x9.9/4 30x10.1/2 70x10.2/1 ") << "the auction merges what is shown, not what is kept";
  EXPECT_EQ(m_Book.GetBuyGroupDataSpread(0), (TGroupDataSpread{{10, 3, 100, true}}));
  // One sell level crosses at 10, so three are shown, at 0 to 2, and index 3 has no data.
  EXPECT_EQ(m_Book.GetSellGroupDataSpread(3), std::nullopt);
}

TEST_F(PriceBook, AnAuctionThatNoLevelCrossesIsSearchedFromTheTop) {
  m_Asset.SetTheoricPrice(9.95);
  EXPECT_EQ(m_Book.FindSellPrice(10.004), 0);
  EXPECT_EQ(m_Book.FindSellPrice(10.006), -1);
  EXPECT_EQ(m_Book.FindClosestSellPrice(10.35), 1);
  // Taking away the 500 forces a new search. Buy 10.2 and 10.1 cross 9.95 and the 70 at 10.2 is
  // left out, while no sell level crosses, so that side counts from its top and its 60 wins.
  Apply(m_Asset, {Update(atDelete, bsBuy, 2)});
  EXPECT_EQ(m_Book.GetMaxQtd(), 60);
  EXPECT_EQ(m_Book.GetMaxBMQtd(), 60);
}

// Prices have two decimals, so a match allows 0.005: 9.904 finds 9.9 and 9.906 does not. Closest
// gives the deepest level that is at least as good as the price, so buy 9.95 gives 10.1 at 1, and
// -1 means that even the best is worse. Count gives the offers of the matching level, or 0. In an
// auction the results are stored positions: 9.9 is found at 2 although it is shown at 1.
TEST_F(PriceBook, SearchesByPriceWithinHalfTheLastDecimal) {
  enum TSearch { Exact, Count, Closest };
  struct TCase {
    double dTheoric;
    TBookSide Side;
    TSearch Search;
    double dPrice;
    std::int64_t nExpected;
  };
  // Buy 10.2, 10.1, 9.9 and sell 10, 10.3, 10.4, best first; at 10 the auction crosses two buy levels and one sell.
  const TCase cases[] = {
      {INVALID_PRICE, bsBuy, Exact, 10.2, 0},
      {INVALID_PRICE, bsBuy, Exact, 10.1, 1},
      {INVALID_PRICE, bsBuy, Exact, 9.904, 2},
      {INVALID_PRICE, bsBuy, Exact, 9.906, -1},
      {INVALID_PRICE, bsBuy, Exact, 10, -1},
      {INVALID_PRICE, bsBuy, Count, 10.1, 2},
      {INVALID_PRICE, bsBuy, Count, 10, 0},
      {INVALID_PRICE, bsBuy, Closest, 10.206, -1},
      {INVALID_PRICE, bsBuy, Closest, 10.196, 0},
      {INVALID_PRICE, bsBuy, Closest, 10.104, 1},
      {INVALID_PRICE, bsBuy, Closest, 9.95, 1},
      {INVALID_PRICE, bsBuy, Closest, 9, 2},
      {INVALID_PRICE, bsSell, Closest, 9.99, -1},
      {INVALID_PRICE, bsSell, Closest, 10.004, 0},
      {INVALID_PRICE, bsSell, Closest, 11, 2},
      {10, bsBuy, Exact, 10.2, -1},
      {10, bsBuy, Exact, 9.9, 2},
      {10, bsBuy, Count, 9.9, 4},
      {10, bsBuy, Closest, 10.15, -1},
      {10, bsBuy, Closest, 9, 2},
      {10, bsSell, Exact, 10, 0},
      {10, bsSell, Closest, 10.35, 1},
  };
  for (const auto& [theoric, side, search, price, expected] : cases) {
    m_Asset.SetTheoricPrice(theoric);
    const std::int64_t found = search == Exact   ? m_Book.FindPrice(side, price)
                               : search == Count ? std::int64_t{m_Book.FindCount(side, price)}
                                                 : m_Book.FindClosestPrice(side, price);
    EXPECT_EQ(found, expected) << theoric << " " << BookSideToStr(side) << " " << search << " " << price;
  }

  // Theoretical levels at the top before the auction's price is known: they are below every price.
  m_Asset.SetTheoricPrice(INVALID_PRICE);
  // Buy 10.2 is now at position 1, behind the level without a price. The exact search gets past
  // that level, but the closest search for 10.15 gives -1 although 10.2 would satisfy it.
  Apply(m_Asset, {FullBook({{INVALID_PRICE, 5, 1}, {10.2, 70, 1}}, {})});
  EXPECT_EQ(m_Book.FindBuyPrice(10.2), 1);
  EXPECT_EQ(m_Book.FindClosestBuyPrice(10.15), -1);
}

TEST_F(PriceBook, DuringAnAuctionEachUpdateSeesTheCrossedLevelsThatTheOnesBeforeLeft) {
  m_Asset.SetTheoricPrice(10);
  m_Listener.Take();
  // 10.05 joins 10.2 and 10.1 in the merged level, so 9.9 moves up to index 1.
  Apply(m_Asset, {Update(atAdd, bsBuy, 2, 10.05, 5, 1), Update(atEdit, bsBuy, 3, 0, 1)});
  EXPECT_EQ(m_Listener.Take(), (TLines{"Prepare None 0", "Insert Buy 0", "Edit Buy 1", "Flush None 0", "Add Buy 0"}));
  EXPECT_EQ(m_Book.GetBuyCount(), 2);
  EXPECT_EQ(m_Book.GetBuyGroupData(0), (TGroupData{10, 4, 105, true}));

  // Removing 10.2 and 10.1 leaves 10.05 alone in the merged level.
  Apply(m_Asset, {Update(atDeleteFrom, bsBuy, 1), Update(atEdit, bsBuy, 1, 0, 1)});
  EXPECT_EQ(m_Listener.Take(), (TLines{"Prepare None 0", "Edit Buy 0", "Edit Buy 1", "Flush None 0", "Add Buy 0"}));
  EXPECT_EQ(m_Book.GetBuyCount(), 2);
  EXPECT_EQ(m_Book.GetBuyGroupData(1), (TGroupData{9.9, 4, 502, false}));
}

// Position 0 removes the best level alone. With no merged level to shrink, listeners get a delete,
// unlike the same action during an auction.
TEST_F(PriceBook, ADeleteFromTheBestLevelOutsideAnAuctionIsADeletion) {
  m_Listener.Take();
  Apply(m_Asset, {Update(atDeleteFrom, bsBuy, 0)});
  EXPECT_EQ(m_Listener.Take(), (TLines{"Delete Buy 0", "Add Buy 0"}));
  EXPECT_EQ(m_Book.GetBuyCount(), 2);
  EXPECT_EQ(m_Book.GetBuyGroupData(0), (TGroupData{10.1, 2, 30, false}));
}

TEST_F(PriceBook, TheOverbalanceCoversTheLevelsThatMakeUpTheDifference) {
  EXPECT_EQ(m_Book.GetAuctionOverbalance(false), std::nullopt);
  EXPECT_FALSE(m_Book.IsAuctionOverbalanceIndex(1, bsSell, false));

  m_Asset.SetTheoricPrice(10);
  // The merged buy level holds 100; the merged sell level 60, changed by the edit; behind it sell 30, 20, buy 500.
  const std::pair<std::int64_t, TAuctionOverbalance> cases[] = {
      {0, {bsSell, 3}},   {20, {bsSell, 2}}, {40, {bsBuy, 1}}, {140, {bsBuy, 2}},
      {-50, {bsSell, 3}}, {39, {bsSell, 2}}, {9, {bsSell, 3}}};
  std::int64_t sold = 60;
  for (const auto& [change, expected] : cases) {
    // An edit adds a difference, so the quantity sent is the wanted 60 + change minus what the
    // level holds now. Going from 200 to 10, for change -50, sends -190.
    Apply(m_Asset, {Update(atEdit, bsSell, 0, 0, change + 60 - sold)});
    sold = 60 + change;
    // The position is one past the last level needed to cover the difference between the merged
    // levels. Change 0 leaves 100 - 60 = 40 to cover: sell 30 is too little, 30 + 20 is enough, so
    // 3. Change 39 leaves 1, which 30 covers, so 2. Change -50 leaves 90, more than all 50 behind,
    // and stops at the end with 3. Change 40 balances both sides and gives buy 1, which covers no
    // level.
    EXPECT_EQ(m_Book.GetAuctionOverbalance(false), expected) << change;
    for (const TBookSide side : {bsBuy, bsSell}) {
      for (int index = 0; index <= 3; ++index) {
        const bool inside = side == expected.Side && index > 0 && index < expected.nPosition;
        EXPECT_EQ(m_Book.IsAuctionOverbalanceIndex(index, side, false), inside)
            << change << " " << BookSideToStr(side) << " " << index;
      }
    }
  }
}

TEST_F(PriceBook, RepairsANegativeCountAndSaturatesTotals) {
  const TStatisticCapture statistics;
  // The level has 2 offers, so -3 would leave -1; the book stores 0, asks for a refresh and
  // records a statistic. The side's count still goes from 7 to 4, and so no longer equals the sum
  // of its levels, 1 + 0 + 4 = 5.
  Apply(m_Asset, {Update(atEdit, bsBuy, 1, 0, -10, -3)});
  EXPECT_EQ(m_Book.GetBuyGroupData(1), (TGroupData{10.1, 0, 20}));
  EXPECT_EQ(m_Requests.Take(), TLines{"refresh prices"});
  EXPECT_EQ(statistics.Of(TVelmarStatisticType::stInvalidBook), TLines{"PriceBook|PETR4_B_0|"});
  EXPECT_EQ(m_Book.GetBuyOfferCount(), 4) << "the side's count takes the whole change";
  EXPECT_TRUE(m_Log.Contains("UpdateQtd=-10 GroupQtd=20 UpdateCount=-3 GroupCount=2 UpdatePos=1"));

  constexpr auto largest = std::numeric_limits<std::int64_t>::max();
  // The sell side already holds 110, so adding the largest value minus 1 would overflow a signed
  // 64-bit sum. The total has to stop at the largest value.
  Apply(m_Asset, {Update(atAdd, bsSell, 3, 11, largest - 1, 1)});
  EXPECT_EQ(m_Book.GetTotalSellQtd(), largest);
}

TEST_F(PriceBook, ACalculationBookSendsItsChangedBestLevelsSellFirst) {
  auto& asset = NewCalcAsset();
  Apply(asset, {FullBook({{9, 10, 1}, {8, 10, 1}}, {{11, 20, 1}})});
  EXPECT_EQ(m_Requests.Take(), (TLines{"tiny Sell 20x11 from prices", "tiny Buy 10x9 from prices"}));
  // The buy edit comes first but touches position 1, not the best level, so only the sell side is
  // sent, with 20 + 5 = 25.
  Apply(asset, {Update(atEdit, bsBuy, 1, 0, 5), Update(atEdit, bsSell, 0, 0, 5)});
  EXPECT_EQ(m_Requests.Take(), TLines{"tiny Sell 25x11 from prices"});
  Apply(asset, {Update(atEdit, bsSell, 0, 0, 5, -1)});
  EXPECT_EQ(m_Requests.Take(), TLines{}) << "a best level without offers";
  Apply(m_Asset, {Update(atEdit, bsSell, 0, 0, 5)});
  EXPECT_EQ(m_Requests.Take(), TLines{}) << "a main book";
}

TEST_F(PriceBook, AMainBookKeepsItsFeedAndACalculationBookGivesItBackWhenAllowed) {
  // Adds and removes the only subscriber and returns the requests this caused, including any still
  // untaken from before the call.
  const auto comeAndGo = [&](IPriceBook& book) {
    book.AddBookSubscriber(&m_Listener);
    book.RemoveBookSubscriber(&m_Listener);
    return m_Requests.Take();
  };
  IPriceBook& main = NewAsset().PriceBook();
  EXPECT_TRUE(main.GetWaitingForData());
  EXPECT_EQ(comeAndGo(main), (TLines{"keep prices", "subscribe prices", "may delete prices"}));
  // The main book kept its subscription after the first round, so no second subscribe request
  // appears.
  EXPECT_EQ(comeAndGo(main), (TLines{"keep prices", "may delete prices"}));
  auto& calc = NewCalcAsset();
  calc.PriceBook().AddBookSubscriber(&m_Listener);
  Apply(calc, {FullBook({}, {})});
  EXPECT_FALSE(calc.PriceBook().GetWaitingForData());
  // When the last subscriber goes, the calculation book gives up its feed, so the full book it had
  // no longer counts and it waits for data again.
  calc.PriceBook().RemoveBookSubscriber(&m_Listener);
  EXPECT_TRUE(calc.PriceBook().GetWaitingForData());
  EXPECT_EQ(m_Requests.Take(), (TLines{"subscribe prices", "unsubscribe prices"}));
  m_Requests.bMayUnsubscribe = false;
  EXPECT_EQ(comeAndGo(NewCalcAsset().PriceBook()), TLines{"subscribe prices"}) << "nothing waits for a release";
  // Three books still hold a subscription: m_Asset's from the fixture, main, and the last
  // calculation book, which was not allowed to release its own. The first calculation book already
  // did. This must stay at the end, because m_Asset and m_Book refer to destroyed objects
  // afterwards.
  m_lstAssets.clear();
  EXPECT_EQ(m_Requests.Take(), (TLines{"unsubscribe prices", "unsubscribe prices", "unsubscribe prices"}));
}

TEST_F(PriceBook, LogsASlowBatchAndASlowListener) {
  // Each callback moves the test clock by 31 ms. The single edit causes two callbacks, Edit and
  // Add, so both time fields in the batch line show one step each and no real waiting is needed.
  m_Listener.OnChange = [&] { m_Clock.Advance(std::chrono::milliseconds(31)); };
  Apply(m_Asset, {Update(atEdit, bsBuy, 0, 0, 1)});
  EXPECT_TRUE(m_Log.Contains("TPriceBook.NotifyBookSubscribers: PETR4_B_0 | Buy / 0 / Edit | "));
  EXPECT_TRUE(m_Log.Contains("TPriceBook.NotifyBookSubscribers: PETR4_B_0 | Buy / 0 / Add | "));
  EXPECT_TRUE(
      m_Log.Contains(fmt::format("TPriceBook.AddUpdateList: PETR4_B_0 | 1 updates | 1 subscribers | "
                                 "Update Time = {} | Add Time = {} | Total",
                                 MicrosecondsToLogText(31'000'000), MicrosecondsToLogText(31'000'000))));
}

TEST_F(PriceBook, AgreesWithAPlainModelUnderRandomUpdates) {
  Apply(m_Asset, {FullBook({}, {})});
  // A fixed seed with a plain modulo gives the same sequence on every run and standard library, so
  // a failing step can be reproduced.
  std::mt19937 random(22);
  const auto below = [&](std::size_t limit) { return static_cast<int>(random() % limit); };
  TLevels model[2];
  for (int step = 0; step < 4000; ++step) {
    const TBookSide side = below(2) ? bsSell : bsBuy;
    TLevels& levels = model[Ord(side)];
    // An empty side can only take an add. This also keeps the limit for the position above zero,
    // since a remainder by zero is undefined.
    const int choice = levels.empty() ? 0 : below(100);
    // An add may go one past the last level, which appends; the other actions need a level that
    // exists.
    const int position = below(levels.size() + (choice < 55 ? 1 : 0));
    const int quantity = 1 + below(500);
    if (choice < 55) {
      // The step number serves as the price, so each level is recognisable. The prices are not
      // sorted, which works because levels are placed by position.
      Apply(m_Asset, {Update(atAdd, side, position, step, quantity, 2)});
      levels.insert(levels.begin() + position, {static_cast<double>(step), quantity, 2});
    } else if (choice < 75) {
      // Stores the new quantity in the model and sends the difference from the old one: from 120
      // to 300 it sends 180.
      Apply(m_Asset, {Update(atEdit, side, position, 0, quantity - std::exchange(levels[position].nQtd, quantity), 1)});
      ++levels[position].nCount;
    } else {
      Apply(m_Asset, {Update(choice == 99 ? atDeleteFrom : atDelete, side, position)});
      // Delete-from drops positions 0 to position, a plain delete only the one at position.
      levels.erase(levels.begin() + (choice == 99 ? 0 : position), levels.begin() + position + 1);
    }

    SCOPED_TRACE(step);
    std::int64_t total = 0, offers = 0, largest = 0;
    ASSERT_EQ(m_Book.GetCount(side), std::ssize(levels));
    for (int i = 0; const BookPriceGroup& level : levels) {
      ASSERT_EQ(m_Book.GetGroupData(i++, side),
                (TGroupData{level.dPrice, static_cast<std::uint32_t>(level.nCount), level.nQtd}));
      total += level.nQtd;
      offers += level.nCount;
    }
    for (const TLevels& each : model) {
      for (const BookPriceGroup& level : each) largest = std::max(largest, level.nQtd);
    }
    ASSERT_EQ(m_Book.GetTotalQtd(side), total);
    ASSERT_EQ(m_Book.GetOfferCount(side), offers);
    // Reading the maximum only at every third step lets several updates pile up between reads, so
    // it must also be right after additions and deletions that nobody asked about.
    if (step % 3 == 0) {
      ASSERT_EQ(m_Book.GetMaxQtd(), largest);
    }
  }
}

}  // namespace
}  // namespace velmar::test
