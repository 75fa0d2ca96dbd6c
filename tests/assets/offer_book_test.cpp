/*
 * Sends batches of updates through an asset and compares what its offer book, its limits book and
 * the price levels added up from offers show afterwards. Update and FullBook build the signals,
 * Apply hands them over as one batch, and Shown or a recorder reads the result. A side takes
 * single updates only after a full book, so tests start from one, often by way of Filled. Update
 * positions and GetOfferData count from the best offer, while the entry and price index methods
 * count from the worst, so expected numbers depend on which is asked. The last test checks the
 * books against a simple model.
 */
#include <algorithm>
#include <random>

#include "asset_fixture.h"
#include "assets/offer_book_limits.h"
#include "model/ports/replay_manager.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using enum TActionType;
using enum TBookSide;
using TUpdate = BookOfferUpdateSignal;
using TOffers = std::vector<BookOffer>;

// A price or quantity of 0 means that the update does not carry one, so Update(atEdit, bsBuy, 1,
// 0, -150) touches the quantity alone. The delay starts at the current tick, which keeps ordinary
// updates from being logged as late.
TUpdate Update(TActionType action, TBookSide side, int position, double price = 0, std::int64_t quantity = 0) {
  return {.Action = action,
          .nPosition = position,
          .Side = side,
          .dPrice = price,
          .bHasPrice = price != 0,
          .nQtd = quantity,
          .bHasQtd = quantity != 0,
          .nDelay = GetNanoTickCount()};
}

// From sides given best first.
TUpdate FullBook(TOffers buy, TOffers sell) {
  TUpdate update = Update(atFullBook, bsBuy, 0);
  // The signal lists a side from its worst offer to its best, so bids given as 10, 9.5, 9 are sent
  // as 9, 9.5, 10.
  update.lstBuy.emplace(buy.rbegin(), buy.rend());
  update.lstSell.emplace(sell.rbegin(), sell.rend());
  return update;
}

BookOffer Offer(double price, std::int64_t quantity) { return {.dPrice = price, .nQtd = quantity}; }

// The whole vector is one batch. Two calls with one update each are not the same as one call with
// two, since a batch of several is framed by Prepare and Flush.
void Apply(TCustomAsset& asset, const std::vector<TUpdate>& updates) { asset.AddOfferUpdateList(updates); }

// Walks from the best offer until there is none. Bids of 100 at 10 and 200 at 9.5 give "100x10
// 200x9.5 ", with the space at the end, and a limit row shows up with quantity 0.
std::string Shown(const IOfferBook& book, TBookSide side) {
  std::string text;
  for (int i = 0; const auto offer = book.GetOfferData(i, side); ++i)
    text += fmt::format("{}x{} ", offer->nQtd, offer->dPrice);
  return text;
}

class TIcebergRecorder : public IIcebergOrderNotifiable {
 public:
  std::vector<TIcebergOrderData> lstOrders;
  std::function<void()> OnOrder = [] {};

 private:
  void OnIcebergOrder(IOfferBook&, const TIcebergOrderData& a_Order) override {
    // Runs before the order is stored, so a recorder that throws here keeps nothing, unlike
    // TBookRecorder.
    OnOrder();
    lstOrders.push_back(a_Order);
  }
};

// Registers itself as the replay manager for as long as it lives. It claims an active replay for
// every asset, so whether the clock moves is left to the book's own conditions.
class TReplayClock final : public IReplayManager {
 public:
  TReplayClock() { g_ReplayManager = this; }
  ~TReplayClock() { g_ReplayManager = nullptr; }

  std::vector<TDateTime> lstClock;

 private:
  bool HasActiveReplay() override { return true; }
  bool HasActiveReplay(const TAssetIdentifier&, bool) override { return true; }
  bool GetReplayDate(const TAssetIdentifier&, TDateTime&) override { return false; }
  void NewReplaySignal(TDateTime, bool) override {}
  void UpdateCurrentClock(TDateTime dtDate) override { lstClock.push_back(dtDate); }
};

class OfferBook : public TAssetFixture {
 protected:
  // Leaves the asset with three bids and two asks, m_Listener subscribed and both recordings
  // emptied, so a test sees just what it causes itself. The best bid is sent as 10.004 and kept as
  // 10.
  TTestAsset& Filled(TTestAsset& asset) {
    asset.OfferBook().AddBookSubscriber(&m_Listener);
    Apply(asset, {FullBook({Offer(10.004, 100), Offer(9.5, 200), Offer(9, 300)}, {Offer(11, 50), Offer(12, 60)})});
    m_Listener.Take();
    m_Requests.Take();
    return asset;
  }

  TBookRecorder m_Listener;
};

TEST_F(OfferBook, AppliesUpdatesByServerPosition) {
  auto& asset = Filled(NewAsset());
  // The edit carries differences and is applied twice. The quantity goes 200, 50, -100 and, with
  // the 130 of the later edit, 30; the id goes 0, 7, 14. A quantity below zero on the way is
  // therefore not refused.
  TUpdate edit = Update(atEdit, bsBuy, 1, 0, -150);
  edit.nOfferID = 7;
  edit.bHasOfferID = true;
  Apply(asset,
        {Update(atAdd, bsBuy, 3, 8, 5), edit, edit, Update(atEdit, bsBuy, 1, 0, 130), Update(atDelete, bsSell, 0)});
  IOfferBook& book = asset.OfferBook();
  EXPECT_EQ(Shown(book, bsBuy), "100x10 30x9.5 300x9 5x8 ");
  EXPECT_EQ(book.GetBuyOfferData(1)->nID, 14);
  // This index counts from the worst bid. The list is 8, 9, 9.5, 10, so 9.5 stands at 2, although
  // it is the second best.
  EXPECT_EQ(book.FindBuyPriceIndex(9.5), 2);
  EXPECT_EQ(m_Listener.Take(), (TLines{"Prepare Buy", "Prepare Sell", "Add Buy 3", "Edit Buy 1", "Edit Buy 1",
                                       "Edit Buy 1", "Delete Sell 0", "Flush Buy", "Flush Sell"}));

  // Deletes position 2 and everything better, which leaves the bid of 8. Alone in its batch, it is
  // announced without Prepare and Flush.
  Apply(asset, {Update(atDeleteFrom, bsBuy, 2)});
  EXPECT_EQ(Shown(book, bsBuy), "5x8 ");
  EXPECT_EQ(m_Listener.Take(), TLines{"DeleteFrom Buy 2.."});
  EXPECT_EQ(book.GetTotalBuyQtd(), 5);

  Apply(asset, {FullBook({Offer(10, 1)}, {})});
  // 60 was the largest quantity before this book, whose single offer is 1.
  EXPECT_EQ(book.GetMaxQtd(), 60) << "the maximum outlives a full book";
  // A side that was sent empty is an empty list, while a side that was never sent gives no list at
  // all.
  EXPECT_EQ(book.CopySellEntries().value().size(), 0U);
  EXPECT_FALSE(NewAsset().OfferBook().CopySellEntries()) << "no full book yet";
}

// Buy 10, 9.5 and 9, sell 11 and 12, best first.
TEST_F(OfferBook, RefusesAnUpdateThatNamesNoOfferAndGoesOnWithTheBatch) {
  // Without a full book there is no side to change: each of the four actions is logged and none is
  // announced.
  auto& fresh = NewAsset();
  fresh.OfferBook().AddBookSubscriber(&m_Listener);
  for (const TActionType action : {atAdd, atEdit, atDelete, atDeleteFrom})
    Apply(fresh, {Update(action, bsBuy, 0, 8, 5)});
  EXPECT_EQ(m_Listener.Take(), TLines{}) << "no side exists before the first full book";
  EXPECT_EQ(m_Log.Count("TOfferBook.AddUpdateList: PETR4_B_0 Action="), 4);
  EXPECT_TRUE(m_Log.Contains("TOfferBook.DeleteOffer: lstBook nil | Side: Buy"));
  EXPECT_EQ(fresh.OfferBook().GetBuyEntries(), nullptr);
  EXPECT_TRUE(fresh.OfferBook().GetWaitingForData());

  auto& asset = Filled(NewAsset());
  IOfferBook& book = asset.OfferBook();
  EXPECT_FALSE(book.GetWaitingForData());
  // Each position is the first one that does not fit, or lies below 0. With three bids an add at 4
  // is refused, while an add at 3 would still append. An edit or delete needs an existing offer,
  // so 3 is already too far.
  const TUpdate refused[] = {Update(atAdd, bsBuy, 4, 8, 5),   Update(atAdd, bsBuy, -1, 8, 5),
                             Update(atEdit, bsBuy, 3, 0, 5),  Update(atDelete, bsSell, 2),
                             Update(atDeleteFrom, bsSell, 2), Update(atEdit, bsSell, -1, 0, 5)};
  for (const TUpdate& update : refused) {
    Apply(asset, {update});
    // The range in the log runs from the largest to the smallest 32-bit integer. It is the empty
    // range of a batch that has changed nothing yet.
    EXPECT_TRUE(
        m_Log.Contains(fmt::format("TOfferBook.AddUpdateList: PETR4_B_0 Action={} Range=(2147483647, "
                                   "-2147483648) Position={} ",
                                   ActionTypeToStr(update.Action), update.nPosition)))
        << ActionTypeToStr(update.Action) << " " << update.nPosition;
  }
  EXPECT_TRUE(
      m_Log.Contains("Action=Add Range=(2147483647, -2147483648) Position=4 Price=8 Side=Buy Qtd=5 | "
                     "BuyBookCount=3 SellBookCount=2"));
  EXPECT_TRUE(m_Log.Contains("TOfferBook.DeleteOffer: Position: 2 outside BookCount: 2 Side: Sell"));
  EXPECT_EQ(m_Listener.Take(), TLines{});
  EXPECT_EQ(Shown(book, bsBuy), "100x10 200x9.5 300x9 ");
  EXPECT_EQ(Shown(book, bsSell), "50x11 60x12 ");

  // A main book neither asks for a new book nor stops applying updates.
  Apply(asset, {Update(atDelete, bsSell, 5), Update(atAdd, bsBuy, 3, 8, 5)});
  EXPECT_EQ(m_Listener.Take(), (TLines{"Prepare Buy", "Prepare Sell", "Add Buy 3", "Flush Buy", "Flush Sell"}));
  // Entries count from the worst offer, so the new bid of 8 is entry 0.
  EXPECT_EQ(book.GetBuyEntry(0).dPrice, 8) << "the bottom of the side";
  EXPECT_EQ(m_Requests.Take(), TLines{});
  EXPECT_FALSE(m_Log.Contains("RestoringBook"));

  // Only a full book at the head of a batch replaces the sides.
  Apply(asset, {Update(atEdit, bsBuy, 0, 0, 1), FullBook({Offer(1, 1)}, {})});
  EXPECT_EQ(m_Listener.Take(),
            (TLines{"Prepare Buy", "Prepare Sell", "Edit Buy 0", "FullBook Buy 0..", "Flush Buy", "Flush Sell"}));
  EXPECT_EQ(Shown(book, bsBuy), "101x10 200x9.5 300x9 5x8 ");
}

TEST_F(OfferBook, IcebergListenersGetAnOrderOfVersion0Whole) {
  auto& asset = NewAsset();
  IOfferBook& book = asset.OfferBook();
  TIcebergRecorder failing, kept;
  int failures = 0;
  // Counts the calls apart from the recording, since an order is not stored when OnOrder throws.
  failing.OnOrder = [&] {
    ++failures;
    throw Exception("no");
  };
  book.AddIcebergSubscriber(nullptr);
  EXPECT_TRUE(m_Log.Contains("TOfferBook.AddIcebergSubscriber : Tried adding nil subscriber"));
  // One recorder is added twice but must hear each order once, as the count of two orders below
  // confirms.
  for (IIcebergOrderNotifiable* listener : {&failing, &kept, &kept}) book.AddIcebergSubscriber(listener);

  const TIcebergOrder whole{.AssetID = {"PETR4", 'B'}, .nOfferID = 7, .nSide = 1, .dPrice = 10, .nQuantity = 300};
  book.NotifyIceberg(whole);
  // Has an id and a quantity, yet neither reaches the listener, because the version is not 0.
  book.NotifyIceberg({.nVersion = 1, .nOfferID = 8, .nQuantity = 5});
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(m_Log.Contains("TOfferBook.NotifyIceberg: nIndex=0 Class="));
  EXPECT_TRUE(m_Log.Contains("Exception=\"no\""));
  EXPECT_TRUE(m_Log.Contains("#Silent#TOfferBook.NotifyIceberg: Exception=no"));
  ASSERT_EQ(kept.lstOrders.size(), 2U);
  const TIcebergOrderData& first = kept.lstOrders[0];
  EXPECT_EQ(std::tie(first.AssetID, first.nOfferID, first.nSide, first.dPrice, first.nQuantity),
            std::tuple(whole.AssetID, 7, 1, 10.0, 300));
  const TIcebergOrderData& later = kept.lstOrders[1];
  EXPECT_EQ(std::tie(later.nVersion, later.nOfferID, later.nQuantity), std::tuple(1, 0, 0))
      << "of another version only the version is known";

  // The count must stay at 2 for two reasons: the listener has left the offer book, and the limits
  // book passes no iceberg orders on even to a listener that was added to it.
  book.RemoveIcebergSubscriber(&kept);
  book.NotifyIceberg(whole);
  asset.OfferBookLimits().AddIcebergSubscriber(&kept);
  asset.OfferBookLimits().NotifyIceberg(whole);
  EXPECT_EQ(kept.lstOrders.size(), 2U);
}

// The offer book logs a queue delay of 1 s and a batch of 30 ms or more; the limits book only longer ones. A
// listener's call is logged only past 30 ms.
TEST_F(OfferBook, LogsLateBatchesFromTheirLimitsAndTheLimitsBookPastThem) {
  auto& asset = NewAsset();
  TBookRecorder offers, limits;
  asset.OfferBook().AddBookSubscriber(&offers);
  asset.OfferBookLimits().AddBookSubscriber(&limits);
  Apply(asset, {FullBook({Offer(10, 1)}, {Offer(11, 1)})});
  // Sets the start of the delay back by the given time. The clock moves only when it is told to,
  // so the limits can be met to the nanosecond.
  const auto edit = [&](std::int64_t delay) {
    TUpdate update = Update(atEdit, bsBuy, 0, 0, 1);
    update.nDelay = GetNanoTickCount() - delay;
    Apply(asset, {update});
  };

  // Exactly one second: the offer book logs and the limits book does not.
  edit(NanosPerSecond);
  EXPECT_EQ(m_Log.Count("DelayBetweenThreads Main Book : PETR4_B_0"), 1);
  // One nanosecond more makes both books log, which takes the count from 1 to 3.
  edit(NanosPerSecond + 1);
  EXPECT_EQ(m_Log.Count("DelayBetweenThreads Main Book : PETR4_B_0"), 3);

  // Gives a listener that moves the clock by the given time, as if its work had taken that long.
  const auto take = [this](std::chrono::nanoseconds nanos) { return [this, nanos] { m_Clock.Advance(nanos); }; };
  offers.OnChange = take(std::chrono::milliseconds(30));
  edit(0);
  // A slow batch of the offer book writes two lines with this beginning.
  EXPECT_EQ(m_Log.Count("TOfferBook.AddUpdateList: PETR4_B_0 | "), 2);
  offers.OnChange = [] {};
  limits.OnChange = take(std::chrono::milliseconds(30));
  edit(0);
  // The limits book is silent at exactly 30 ms, and so is the log of single calls. The extra
  // nanosecond below brings both.
  EXPECT_EQ(m_Log.Count("TOfferBookLimits.AddUpdateList: PETR4_B_0 | "), 0);
  EXPECT_EQ(m_Log.Count("NotifyBookSubscribers: PETR4_B_0"), 0);
  limits.OnChange = take(std::chrono::milliseconds(30) + std::chrono::nanoseconds(1));
  edit(0);
  EXPECT_TRUE(m_Log.Contains("TOfferBookLimits.AddUpdateList: PETR4_B_0 | 1 updates |"));
  EXPECT_TRUE(m_Log.Contains("TOfferBookLimits.AddUpdateList: PETR4_B_0 | 1 updates | Notify |"));
  EXPECT_TRUE(m_Log.Contains("TOfferBookLimits.NotifyBookSubscribers: PETR4_B_0 | Buy / 0 / Edit | "));

  auto& calc = Filled(NewCalcAsset());
  // A book of the calculation thread logs the same delay under a name of its own.
  TUpdate late = Update(atEdit, bsBuy, 0, 0, 1);
  late.nDelay = GetNanoTickCount() - NanosPerSecond;
  Apply(calc, {late});
  EXPECT_TRUE(m_Log.Contains("DelayBetweenThreads Calc Book : PETR4_B_0"));
}

TEST_F(OfferBook, AnOfferAddedToTheMainBookOfAReplayMovesTheReplaysClock) {
  TReplayClock replay;
  g_ExchangeManager.load()->AddExchangeInfo({.nExchange = 'I', .bReplay = true, .nReplayOriginalExchange = 'B'});
  const TAssetIdentifier replayed{"PETR4", 'I'};
  // A replayed asset on the main thread, one on the calculation thread and an ordinary one all get
  // the same add. Since the replay manager reports a replay for each, the single clock entry shows
  // that the book itself sorts out the other two.
  for (TTestAsset* asset : {&NewAsset(replayed), &NewAsset(replayed, TAssetThread::Calc), &NewAsset()}) {
    asset->OfferBookLimits();
    Apply(*asset, {FullBook({}, {})});
    TUpdate add = Update(atAdd, bsBuy, 0, 10, 1);
    // 0.4 of a day is 09:36. The clock takes this date of the offer, not the time of the test
    // clock.
    add.dtDate = m_dtMonday + 0.4;
    Apply(*asset, {add});
  }
  EXPECT_EQ(replay.lstClock, std::vector{m_dtMonday + 0.4}) << "the main offer book alone";
}

TEST_F(OfferBook, AnnouncesABatchAbove200UpdatesAsAFullBook) {
  auto& asset = Filled(NewAsset());
  // 200 updates are still announced one by one.
  Apply(asset, std::vector(200, Update(atAdd, bsSell, 0, 10.5, 1)));
  EXPECT_EQ(std::ranges::count(m_Listener.Take(), "Add Sell 0"), 200);
  // One more and the listeners are told to read both sides anew. The updates themselves are still
  // applied: 2 asks plus 200 plus 201 make 403.
  Apply(asset, std::vector(201, Update(atAdd, bsSell, 0, 10.5, 1)));
  EXPECT_EQ(m_Listener.Take(), (TLines{"Prepare Buy", "Prepare Sell", "FullBook Buy 0..", "FullBook Sell 0..",
                                       "Flush Buy", "Flush Sell"}));
  EXPECT_EQ(asset.OfferBook().GetSellCount(), 403);
}

TEST_F(OfferBook, ACalculationBookRestoresItselfOnceAfterABadPosition) {
  const TStatisticCapture statistics;
  auto& asset = Filled(NewCalcAsset());
  // The first delete is refused and starts the restoring, but the rest of the batch is still
  // worked through: the add is refused and logged too, and the last delete removes the ask of 11.
  Apply(asset, {Update(atDelete, bsSell, 2), Update(atAdd, bsSell, 3), Update(atDelete, bsSell, 0)});
  // A valid delete, ignored because the book is waiting for a full one. The ask of 12 therefore
  // stays, and no second refresh is requested.
  Apply(asset, {Update(atDelete, bsSell, 0)});
  EXPECT_EQ(Shown(asset.OfferBook(), bsSell), "60x12 ");
  EXPECT_EQ(m_Requests.Take(), TLines{"refresh offers"});
  EXPECT_EQ(statistics.Of(TVelmarStatisticType::stInvalidBook), TLines{"OfferBook|PETR4_B_0|"});
  EXPECT_TRUE(m_Log.Contains("TOfferBook.DeleteOffer: Position: 2 outside BookCount: 2 Side: Sell"));
  EXPECT_TRUE(m_Log.Contains("PETR4_B_0 Action=Add Range=(2147483647, -2147483648) Position=3 Price=0 Side=Sell"));
  EXPECT_EQ(m_Log.Count("TOfferBook.AddUpdateList: [InvalidBook] | RestoringBook=True"), 1);

  Apply(asset, {FullBook({}, {})});
  // One line comes from the full book in Filled, the other from the one that ends the restoring.
  EXPECT_EQ(m_Log.Count("TOfferBook.AddUpdateList: [FullBook] | RestoringBook=False"), 2);
  Apply(asset, {Update(atAdd, bsSell, 0, 13, 1)});
  EXPECT_EQ(Shown(asset.OfferBook(), bsSell), "1x13 ");
}

TEST_F(OfferBook, AnAuctionFollowsPriceEditsAndOffersWithoutAPrice) {
  auto& asset = Filled(NewAsset());
  IOfferBook& book = asset.OfferBook();
  // An offer without a price goes to the top of its side and takes the price of the auction once
  // there is one.
  Apply(asset, {Update(atAdd, bsSell, 0, INVALID_PRICE, 20)});
  m_Listener.Take();
  asset.SetTheoricPrice(10);
  // The same price again changes nothing. Only the sell side is announced, as it holds the offer
  // whose shown price moves.
  asset.SetTheoricPrice(10);
  EXPECT_EQ(m_Listener.Take(), TLines{"FullBook Sell 0.."});
  EXPECT_EQ(Shown(book, bsSell), "20x10 50x11 60x12 ");
  // The side that falls short is named with the number of offers it needs from the top: 20, 50 and
  // 60 are required to cover the 100 bid.
  EXPECT_EQ(book.GetAuctionOverbalance(false), (TAuctionOverbalance{bsSell, 3}));  // 100 against 20

  Apply(asset, {Update(atEdit, bsSell, 1, 10, 60)});  // 100 against 130
  // The edited ask has grown from 50 to 110 and with the 20 makes 130. The bids now fall short and
  // need their first two offers, 100 and 200.
  EXPECT_EQ(book.GetAuctionOverbalance(false), (TAuctionOverbalance{bsBuy, 2}));
  EXPECT_TRUE(book.IsAuctionOverbalanceIndex(0, bsBuy, true));
  Apply(asset, {Update(atEdit, bsSell, 1, 11)});
  // Counted from the first offer outside the auction: the asks lack 80, and the next one alone
  // brings 110.
  EXPECT_EQ(book.GetAuctionOverbalance(true), (TAuctionOverbalance{bsSell, 1}));
}

// At 9.5 the bids of 10 and 9.5 take part, the bid of 9 and both asks do not.
TEST_F(OfferBook, AuctionQueriesWalkTheBestOffersInsideTheRange) {
  auto& asset = Filled(NewAsset());
  IOfferBook& book = asset.OfferBook();
  EXPECT_EQ(book.GetAuctionOfferData(0, bsBuy), std::nullopt) << "no auction";
  EXPECT_EQ(book.GetTheoricCount(bsBuy), 0);

  asset.SetTheoricPrice(9.5);
  EXPECT_EQ(book.GetTheoricCount(bsBuy), 2);
  // The filter sees quantities, and of 100 and 200 one lies above 150.
  EXPECT_EQ(book.GetTheoricCount(bsBuy, [](std::int64_t quantity) { return quantity > 150; }), 1);
  EXPECT_EQ(book.GetTheoricCount(bsSell), 0);
  EXPECT_EQ(book.CalcAuctionQtd(bsBuy), 300);
  EXPECT_EQ(book.GetAuctionOfferData(1, bsBuy), (TOfferData{.dPrice = 9.5, .nQtd = 200}));
  // The third bid exists, but at 9 it lies outside the auction.
  EXPECT_EQ(book.GetAuctionOfferData(2, bsBuy), std::nullopt);
  EXPECT_EQ(book.GetAuctionOfferData(0, bsSell), std::nullopt);

  // An ask without a price always takes part, and it is shown with the auction's 9.5 and marked as
  // theoretical.
  Apply(asset, {Update(atAdd, bsSell, 0, INVALID_PRICE, 7)});
  EXPECT_EQ(book.GetAuctionOfferData(0, bsSell), (TOfferData{.dPrice = 9.5, .nQtd = 7, .bTheoric = true}));
  // Positions do not move up when the offer without a price is left out: position 0 stays empty
  // and the ask of 11 is still at 1.
  EXPECT_EQ(book.GetAllButTheoricOfferData(0, bsSell), std::nullopt);
  EXPECT_EQ(book.GetAllButTheoricOfferData(1, bsSell), (TOfferData{.dPrice = 11, .nQtd = 50}));
  EXPECT_EQ(book.GetNotTheoricCount(bsSell), 2);
  EXPECT_EQ(book.GetNotTheoricCount(TBookSide::bsBoth), 0);
}

// The buy list holds 9, 9.5 and 10, the sell list 12 and 11: each runs towards its best offer.
TEST_F(OfferBook, FindsThePlaceOfAPriceInEachList) {
  EXPECT_EQ(NewAsset().OfferBook().FindSellPriceIndex(10), -1) << "no full book yet";
  EXPECT_EQ(NewAsset().OfferBook().GetSellEntry(0).nQtd, 0);
  IOfferBook& book = Filled(NewAsset()).OfferBook();
  // A price that is present gives its own index, even when it is off by 1e-13. Any other gives the
  // place where it would be inserted: 9.7 belongs between 9.5 and 10, at 2, and 11 goes behind the
  // best bid, at 3.
  const std::tuple<TBookSide, double, int> cases[] = {
      {bsBuy, 9.5, 1}, {bsBuy, 9.5 + 1e-13, 1}, {bsBuy, 9.7, 2}, {bsBuy, 11, 3},  {bsBuy, 1, 0},
      {bsSell, 11, 1}, {bsSell, 11.5, 1},       {bsSell, 13, 0}, {bsSell, 10, 2}, {bsSell, 12 - 1e-13, 0},
  };
  for (const auto& [side, price, index] : cases) {
    EXPECT_EQ(book.FindPriceIndex(side, price), index) << BookSideToStr(side) << " " << price;
  }
  EXPECT_EQ(book.GetSellEntry(1).dPrice, 11);
  // An index outside the list gives an empty entry rather than an error.
  EXPECT_EQ(book.GetSellEntry(2).nQtd, 0);
  EXPECT_EQ(book.GetBuyEntry(-1).nQtd, 0);
}

// Quantities and ids of an edit are differences; the largest offer is 300 on the buy side before the first edit.
TEST_F(OfferBook, AnEditedOfferThatGrowsPastTheMaximumBecomesIt) {
  auto& asset = NewAsset();
  // Both books keep a maximum of their own, so each step is checked on both. They are fetched
  // before the asset is filled and receive the same updates.
  const IOfferBook* books[] = {&asset.OfferBook(), &asset.OfferBookLimits()};
  Filled(asset);
  // The steps build on each other: the ask goes 60, 360, 365, 10, and the bid of 300 drops to 10.
  // When the ask shrinks at the end, the largest offer left is the bid of 200 at 9.5, which has to
  // be searched for anew.
  const struct {
    TUpdate edit;
    std::int64_t nMaxQtd;
  } steps[] = {
      {Update(atEdit, bsSell, 1, 0, 300), 360},   // an offer that did not hold the maximum
      {Update(atEdit, bsBuy, 2, 0, -290), 360},   // one that no longer holds it shrinks
      {Update(atEdit, bsSell, 1, 0, 5), 365},     // the holder grows
      {Update(atEdit, bsSell, 1, 0, -355), 200},  // the holder shrinks below the next one
  };
  for (const auto& [edit, nMaxQtd] : steps) {
    Apply(asset, {edit});
    for (const IOfferBook* book : books) EXPECT_EQ(book->GetMaxQtd(), nMaxQtd) << edit.nQtd;
  }
}

// With the auction at 10 only the best bid, 100 at 10, takes part. What the side that falls short must add up to
// shows whether an edited offer left the auction with its old price and quantity and entered with its new ones.
TEST_F(OfferBook, APriceEditMovesAnOfferIntoAndOutOfTheAuction) {
  auto& asset = Filled(NewAsset());
  IOfferBook& book = asset.OfferBook();
  asset.SetTheoricPrice(10);
  // The steps build on one another. The absolute count starts at the best offer, the relative one
  // at the first offer outside the auction, so they differ exactly when the short side has an
  // offer inside.
  const struct {
    TUpdate edit;
    TAuctionOverbalance absolute, relative;
  } steps[] = {
      // 100 against 80: the sell side needs 20 more, which its next offer, 60 at 12, brings.
      {Update(atEdit, bsSell, 0, 10, 30), {bsSell, 2}, {bsSell, 1}},
      // 100 against nothing: 80 at 11 and 60 at 12 make up the 100.
      {Update(atEdit, bsSell, 0, 11), {bsSell, 2}, {bsSell, 2}},
      // Nothing against nothing.
      {Update(atEdit, bsBuy, 0, 9.8), {bsBuy, 0}, {bsBuy, 0}},
  };
  for (const auto& [edit, absolute, relative] : steps) {
    Apply(asset, {edit});
    EXPECT_EQ(book.GetAuctionOverbalance(false), absolute) << edit.dPrice;
    EXPECT_EQ(book.GetAuctionOverbalance(true), relative) << edit.dPrice;
  }
}

TEST_F(OfferBook, DropsAListenerThatThrowsAndLogsASlowOne) {
  auto& asset = Filled(NewAsset());
  TBookRecorder slow;
  // One millisecond more than a call may take before it is logged.
  slow.OnChange = [&] { m_Clock.Advance(std::chrono::milliseconds(31)); };
  asset.OfferBook().AddBookSubscriber(&slow);
  // This listener was added first, so the slow one moves into its place during the walk and must
  // still hear the same delete.
  m_Listener.OnChange = [] { throw Exception("no"); };
  Apply(asset, {Update(atDelete, bsBuy, 1)});
  EXPECT_EQ(slow.Take(), TLines{"Delete Buy 1"});
  EXPECT_EQ(asset.OfferBook().SubscriberCount(), 1);
  EXPECT_TRUE(m_Log.Contains("#Silent#TOfferBook.NotifyBookSubscribers: Exception=no"));
  EXPECT_TRUE(m_Log.Contains("TOfferBook.NotifyBookSubscribers: PETR4_B_0 | Buy / 1 / Delete | "));
  EXPECT_TRUE(m_Log.Contains("TOfferBook.AddUpdateList: PETR4_B_0 | [Notify] | UpdateCount=1"));
}

TEST_F(OfferBook, AMainBookKeepsItsFeedAndACalculationBookGivesItBackWhenAllowed) {
  // Subscribes and leaves again, and returns what the hub was asked in between.
  const auto comeAndGo = [&](IOfferBook& book) {
    book.AddBookSubscriber(&m_Listener);
    book.RemoveBookSubscriber(&m_Listener);
    return m_Requests.Take();
  };
  IOfferBook& main = NewAsset().OfferBook();
  EXPECT_EQ(comeAndGo(main), (TLines{"keep", "subscribe offers", "may delete"}));
  // The second round does not subscribe again, because the first one did not give the feed back.
  EXPECT_EQ(comeAndGo(main), (TLines{"keep", "may delete"}));
  EXPECT_EQ(comeAndGo(NewCalcAsset().OfferBook()), (TLines{"subscribe offers", "unsubscribe offers"}));
  // Destroying the assets gives back the main book's feed. The calculation book returned its own
  // when its listener left, so there is a single line.
  m_lstAssets.clear();
  EXPECT_EQ(m_Requests.Take(), TLines{"unsubscribe offers"});
}

TEST_F(OfferBook, TheLimitRowFollowsTheBand) {
  auto& asset = NewAsset();
  IOfferBook& limits = asset.OfferBookLimits();
  limits.AddBookSubscriber(&m_Listener);
  asset.Quote.AddQuote({.dBandaMin = 9.5});
  Apply(asset, {FullBook({Offer(10, 1), Offer(9.5, 2), Offer(9, 3)}, {Offer(11, 4)})});
  // The row is shown as quantity 0 at the band's price. With just a minimum band it comes after
  // the bid at that price and before the first one below it.
  EXPECT_EQ(Shown(limits, bsBuy), "1x10 2x9.5 0x9.5 3x9 ");
  EXPECT_EQ(Shown(limits, bsSell), "4x11 ");

  m_Listener.Take();
  // Update positions do not count the row. Position 2 lies beyond it, so listeners hear of index
  // 3.
  Apply(asset, {Update(atAdd, bsBuy, 2, 9.2, 5)});
  EXPECT_EQ(m_Listener.Take(), TLines{"Add Buy 3"});
  // With both bands set, the row moves ahead of the bid at 9.5, and the sell side gets a row too.
  asset.Quote.AddQuote({.dBandaMax = 10.5, .dBandaMin = 9.5});
  EXPECT_EQ(Shown(limits, bsBuy), "1x10 0x9.5 2x9.5 5x9.2 3x9 ");
  EXPECT_EQ(Shown(limits, bsSell), "0x10.5 4x11 ");
  // Removes the bids at positions 0 to 2, which are 10, 9.5 and 9.2. The row between them stays.
  Apply(asset, {Update(atDeleteFrom, bsBuy, 2)});
  EXPECT_EQ(Shown(limits, bsBuy), "0x9.5 3x9 ");
  // The row does not count as an offer.
  EXPECT_EQ(limits.GetNotTheoricCount(bsBuy), 1);
}

// Buy 10 and 8 around a minimum band of 9; no maximum band, so the sell side has no row.
TEST_F(OfferBook, TheLimitsBookAsksForAFreshBookAfterEveryRefusedUpdate) {
  const TStatisticCapture statistics;
  auto& asset = NewAsset();
  auto& limits = dynamic_cast<TOfferBookLimits&>(asset.OfferBookLimits());
  limits.AddBookSubscriber(&m_Listener);
  asset.Quote.AddQuote({.dBandaMin = 9});
  Apply(asset, {FullBook({Offer(10, 1), Offer(8, 2)}, {Offer(11, 4)})});
  EXPECT_EQ(Shown(limits, bsBuy), "1x10 0x9 2x8 ");
  // Counted from the worst bid: 8, the row, 10.
  EXPECT_EQ(limits.LimitDownIndex(), 1);
  EXPECT_EQ(limits.LimitUpIndex(), -1);
  m_Requests.Take();
  m_Listener.Take();

  // Two bids exist, so position 2 is refused even though the book shows three lines with its row.
  // Two refusals lead to two requests for a fresh book, not one as in a calculation book, and the
  // valid delete at the end still takes effect.
  Apply(asset, {Update(atDelete, bsBuy, 2), Update(atEdit, bsSell, 1, 0, 3), Update(atDelete, bsBuy, 0)});
  EXPECT_EQ(m_Requests.Take(), (TLines{"refresh offers", "refresh offers"}));
  EXPECT_EQ(statistics.Of(TVelmarStatisticType::stInvalidBook),
            (TLines{"OfferBook|PETR4_B_0|", "OfferBook|PETR4_B_0|"}));
  EXPECT_TRUE(
      m_Log.Contains("TOfferBookLimits.AddUpdateList: PETR4_B_0 Action=2 Range=(2147483647, -2147483648) "
                     "Price=0 Side=Buy Qtd=0"));
  EXPECT_TRUE(
      m_Log.Contains("TOfferBookLimits.AddUpdateList: PETR4_B_0 Action=1 Range=(2147483647, -2147483648) "
                     "Price=0 Side=Sell Qtd=3"));
  EXPECT_TRUE(m_Log.Contains("TOfferBookLimits.DeleteOffer: Position: 2 outside BookCount: 3 Side: Buy"));
  EXPECT_EQ(m_Listener.Take(), (TLines{"Prepare Buy", "Prepare Sell", "Delete Buy 0", "Flush Buy", "Flush Sell"}));
  EXPECT_EQ(limits.LimitDownIndex(), 1) << "the offer lay above the row";
  // The bid of 8 has become the best and has position 0. Listeners hear of index 1, because the
  // row stands above it.
  Apply(asset, {Update(atDelete, bsBuy, 0)});
  EXPECT_EQ(limits.LimitDownIndex(), 0) << "the offer lay below the row";
  EXPECT_EQ(m_Listener.Take(), TLines{"Delete Buy 1"});

  // The offer book would turn this into an auction. The limits book keeps out of it, so an ask
  // without a price stays without one.
  asset.SetTheoricPrice(10);
  Apply(asset, {Update(atAdd, bsSell, 0, INVALID_PRICE, 6)});
  EXPECT_FALSE(limits.GetIsOnAuction());
  EXPECT_EQ(limits.GetTheoricPrice(), INVALID_PRICE);
  EXPECT_EQ(limits.GetTheoricCount(bsSell), 0);
  EXPECT_EQ(limits.GetSellOfferData(0), (TOfferData{.dPrice = INVALID_PRICE, .nQtd = 6, .bTheoric = true}));
  EXPECT_EQ(m_Listener.Take(), TLines{"Add Sell 0"}) << "the auction's price tells this book nothing";
}

// Here a band price is that of the offers outside the band, there that of those inside.
TEST_F(OfferBook, ASellOfferAtTheMaximumBandLiesBelowTheRowUntilTheBandMoves) {
  auto& asset = NewAsset();
  IOfferBook& limits = asset.OfferBookLimits();
  asset.Quote.AddQuote({.dBandaMax = 10.5});
  Apply(asset, {FullBook({Offer(10, 1)}, {Offer(10.5, 5), Offer(11, 4)})});
  // With just a maximum band, the ask at 10.5 counts as outside and the row stands above it.
  EXPECT_EQ(Shown(limits, bsSell), "0x10.5 5x10.5 4x11 ");
  asset.Quote.AddQuote({.dBandaMax = 10.5, .dBandaMin = 9});
  // Once a minimum is set as well, the same ask counts as inside and the row moves behind it.
  EXPECT_EQ(Shown(limits, bsSell), "5x10.5 0x10.5 4x11 ");
  EXPECT_EQ(Shown(limits, bsBuy), "1x10 0x9 ");
  asset.Quote.AddQuote({.dBandaMin = 9});
  EXPECT_EQ(Shown(limits, bsSell), "5x10.5 4x11 ") << "a band of 0 has no row";
  EXPECT_EQ(dynamic_cast<TOfferBookLimits&>(limits).LimitUpIndex(), -1);
}

// Two offers whose prices round to 10.00 share its level.
TEST_F(OfferBook, LevelsFromOffersAreBuiltAfreshWhenAnUpdateDoesNotFitThem) {
  auto& asset = NewAsset();
  IPriceBook& levels = asset.GetFilteredPriceBook(0, 9);
  levels.AddBookSubscriber(&m_Listener);
  Apply(asset, {FullBook({Offer(10, 10), Offer(9, 20)}, {Offer(11, 5)})});
  // The level at 10 grows from 10 to 15 to 16 and holds three offers.
  Apply(asset, {Update(atAdd, bsBuy, 1, 10.001, 5), Update(atAdd, bsBuy, 0, 10.004, 1)});
  EXPECT_EQ(levels.GetBuyCount(), 2);
  EXPECT_EQ(levels.GetBuyGroupData(0), (TGroupData{10, 3, 16, false}));
  m_Listener.Take();

  // An add that does not fit is dropped silently. The other three make the book build that side
  // anew and announce it from its first level, and the levels must come out the same.
  const struct {
    TUpdate update;
    TLines lstChanges;
  } refused[] = {
      {Update(atAdd, bsBuy, 5, 8, 1), {}},
      {Update(atEdit, bsBuy, 4, 0, 1), {"Add Buy 0"}},
      {Update(atDelete, bsSell, 1), {"Add Sell 0"}},
      {Update(atDeleteFrom, bsBuy, 4), {"Add Buy 0"}},
  };
  for (const auto& [update, changes] : refused) {
    Apply(asset, {update});
    EXPECT_EQ(m_Listener.Take(), changes) << ActionTypeToStr(update.Action);
    EXPECT_EQ(levels.GetBuyGroupData(0), (TGroupData{10, 3, 16, false}));
    EXPECT_EQ(levels.GetBuyGroupData(1), (TGroupData{9, 1, 20, false}));
    EXPECT_EQ(levels.GetSellGroupData(0), (TGroupData{11, 1, 5, false}));
  }

  // Takes away the three offers that make up the level at 10. The batch is announced once, and the
  // level at 9 becomes the first.
  Apply(asset, {Update(atDelete, bsBuy, 0), Update(atDelete, bsBuy, 0), Update(atDelete, bsBuy, 0)});
  EXPECT_EQ(m_Listener.Take(), TLines{"Add Buy 0"});
  EXPECT_EQ(levels.GetBuyCount(), 1);
  EXPECT_EQ(levels.GetBuyGroupData(0), (TGroupData{9, 1, 20, false}));
}

// A filter type outside 0 to 4 counts every offer.
TEST_F(OfferBook, LevelsAddedUpFromOffersShowAnAuctionAsOneLevel) {
  auto& asset = NewAsset();
  IPriceBook& levels = asset.GetFilteredPriceBook(0, 9);
  levels.AddBookSubscriber(&m_Listener);
  Apply(asset, {FullBook({Offer(10.2, 10), Offer(10.2, 5), Offer(10.1, 20), Offer(10, 30), Offer(9.9, 40)},
                         {Offer(10.3, 7)})});
  m_Listener.Take();

  // The bids at 10.2, 10.1 and 10 merge into one level at the auction's price: 10, 5, 20 and 30
  // make 65 in four offers. The bid at 9.9 keeps its own level, and so does the ask at 10.3, which
  // does not cross.
  asset.SetTheoricPrice(10);
  asset.SetTheoricPrice(10);
  EXPECT_EQ(m_Listener.Take(), (TLines{"Add Buy 0", "Add Sell 0"}));
  EXPECT_EQ(levels.GetBuyCount(), 2) << "10.20, 10.10 and 10.00 cross";
  EXPECT_EQ(levels.GetBuyGroupData(0), (TGroupData{10, 4, 65, true}));
  EXPECT_EQ(levels.GetBuyGroupData(1), (TGroupData{9.9, 1, 40, false}));
  EXPECT_EQ(levels.GetSellGroupData(0), (TGroupData{10.3, 1, 7, false}));
  EXPECT_EQ(levels.GetAuctionOverbalance(false), (TAuctionOverbalance{bsSell, 1})) << "65 offered against 7";

  // A better bid opens no level of its own during the auction; it joins the merged one, which goes
  // from 4 offers and 65 to 5 and 66.
  Apply(asset, {Update(atAdd, bsBuy, 0, 10.3, 1)});
  EXPECT_EQ(m_Listener.Take(), TLines{"Add Buy 0"});
  EXPECT_EQ(levels.GetBuyGroupData(0), (TGroupData{10, 5, 66, true}));
  EXPECT_EQ(levels.GetLastBuyOfferPrice(), 10.2);
  EXPECT_EQ(levels.FindBuyPrice(10.1), 2);
  EXPECT_EQ(levels.FindClosestBuyPrice(10.1), -1);

  // An ask without a price takes part in the auction, so it appears as a level at the auction's
  // price.
  Apply(asset, {Update(atDelete, bsSell, 0), Update(atAdd, bsSell, 0, INVALID_PRICE, 3)});
  EXPECT_EQ(levels.GetSellCount(), 1);
  EXPECT_EQ(levels.GetSellGroupData(0), (TGroupData{10, 1, 3, true})) << "an offer without a price";
}

// The model keeps a side best first and works everything out afresh.
TEST_F(OfferBook, AllThreeBooksAgreeWithAPlainModelUnderRandomUpdates) {
  auto& asset = NewAsset();
  IOfferBook& limits = asset.OfferBookLimits();
  // This book counts offers of 20 or more, which the model copies below by skipping the smaller
  // ones.
  IPriceBook& large = asset.GetFilteredPriceBook(20, 4);
  large.AddBookSubscriber(&m_Listener);
  // Prices are whole numbers and the bands are not, so no offer ever lies exactly on a band, where
  // its side of the row would depend on which bands are set.
  asset.Quote.AddQuote({.dBandaMax = 15.5, .dBandaMin = 4.5});
  Apply(asset, {FullBook({}, {})});

  // The fixed seed gives the same sequence on each run, so a failing step can be repeated.
  std::mt19937 random(14);
  const auto below = [&](std::size_t limit) { return static_cast<int>(random() % limit); };
  TOffers model[2];
  for (int step = 0; step < 4000; ++step) {
    const TBookSide side = below(2) ? bsSell : bsBuy;
    TOffers& offers = model[Ord(side)];
    // An empty side can only be added to. Otherwise 22 of 40 choices add, 8 edit, 9 delete one
    // offer and 1 deletes from a position.
    const int choice = offers.empty() ? 0 : below(40);
    const int position = offers.empty() ? 0 : below(offers.size());
    if (choice < 22) {
      const BookOffer offer = Offer(1 + below(20), 1 + below(50));
      // Finds the first offer with a worse price, so a new offer goes behind those with the same
      // price.
      const auto place = std::ranges::find_if(offers, [&](const BookOffer& other) {
        return side == bsBuy ? other.dPrice < offer.dPrice : other.dPrice > offer.dPrice;
      });
      // The position must be worked out before the model is changed, since inserting invalidates
      // the iterator.
      Apply(asset, {Update(atAdd, side, static_cast<int>(place - offers.begin()), offer.dPrice, offer.nQtd)});
      offers.insert(place, offer);
    } else if (choice < 30) {
      const std::int64_t quantity = 1 + below(90);
      // An edit carries the difference. The exchange stores the new quantity in the model and
      // returns the old one: from 30 to 50 it sends 20.
      Apply(asset, {Update(atEdit, side, position, 0, quantity - std::exchange(offers[position].nQtd, quantity))});
    } else {
      Apply(asset, {Update(choice == 39 ? atDeleteFrom : atDelete, side, position)});
      // Deleting from a position removes the offers from 0 up to and including it; a plain delete
      // removes that one alone.
      offers.erase(offers.begin() + (choice == 39 ? 0 : position), offers.begin() + position + 1);
    }

    std::string plain, withRow;
    std::int64_t total = 0, largest = 0;
    std::vector<TGroupData> levels;
    const std::string row = side == bsBuy ? "0x4.5 " : "0x15.5 ";
    for (const BookOffer& offer : offers) {
      const bool outsideBand = side == bsBuy ? offer.dPrice < 4.5 : offer.dPrice > 15.5;
      // The row belongs before the first offer outside the band. Equal lengths mean that it has
      // not been written yet, so it is added once.
      if (outsideBand && withRow.size() == plain.size()) withRow += row;
      for (std::string* text : {&plain, &withRow}) *text += fmt::format("{}x{} ", offer.nQtd, offer.dPrice);
      total += offer.nQtd;
      if (offer.nQtd < 20) continue;
      // The side is sorted, so offers of one price are neighbours and comparing with the last
      // level is enough.
      if (levels.empty() || levels.back().dPrice != offer.dPrice) levels.push_back({offer.dPrice});
      levels.back().nQtd += offer.nQtd;
      ++levels.back().nCount;
    }
    // No offer lies outside the band, so the row comes last.
    if (withRow.size() == plain.size()) withRow += row;
    // The maximum covers both sides, whereas the total above is that of the side just changed.
    for (const TOffers& each : model) {
      for (const BookOffer& offer : each) largest = std::max(largest, offer.nQtd);
    }

    SCOPED_TRACE(step);
    // An assertion that fails ends the test, because after the first difference the later steps
    // would only repeat it.
    ASSERT_EQ(Shown(asset.OfferBook(), side), plain);
    ASSERT_EQ(Shown(limits, side), withRow);
    for (const IOfferBook* book : {&asset.OfferBook(), &limits}) {
      ASSERT_EQ(book->GetTotalQtd(side), total);
      // Asking at every third step lets several updates pass between two readings of the maximum.
      if (step % 3 == 0) {
        ASSERT_EQ(book->GetMaxQtd(), largest);
      }
    }
    ASSERT_EQ(large.GetCount(side), std::ssize(levels));
    for (int i = 0; i < std::ssize(levels); ++i) ASSERT_EQ(large.GetGroupData(i, side), levels[i]);
  }
}

}  // namespace
}  // namespace velmar::test
