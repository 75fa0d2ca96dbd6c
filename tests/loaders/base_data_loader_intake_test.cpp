// What the calculation thread hands over, and how it arrives.
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "assets/ticker_info_manager.h"
#include "core/guarded.h"
#include "core/safe_post.h"
#include "loaders/loader_batches.h"
#include "main_loader_fixture.h"
#include "model/market/page_data_serie.h"
#include "model/ports/connector_callbacks.h"
#include "support/idle_calc_engine.h"
#include "support/statistic_capture.h"

namespace velmar {

// Hands out the loader's own stores by reference. A `Get` made through it takes the entry out,
// just as the handler would, so a test sees each waiting entry once.
struct TBaseDataLoaderProbe {
  static auto& Series(TBaseDataLoader& loader) { return loader.m_lstPendingQuoteSeries; }
  static auto& Progress(TBaseDataLoader& loader) { return loader.m_lstPendingQuoteSerieProgress; }
  static auto& NoMoreHistory(TBaseDataLoader& loader) { return loader.m_mhNoMoreHistory; }
};

namespace test {
namespace {

using namespace std::chrono_literals;
using LoaderIntake = TMainLoaderTest;

// The returned function counts afresh at each call. It keeps a reference to `assets`, so the
// vector must outlive it, while the predicate is copied.
template <class Predicate>
std::function<int()> CountOf(const std::vector<TAsset*>& assets, Predicate predicate) {
  return [&assets, predicate] { return static_cast<int>(std::ranges::count_if(assets, predicate)); };
}

TEST_F(LoaderIntake, AppliesOnlyTheLastWaitingQuoteOfAnAsset) {
  TAsset& asset = market.AddStock("PETR4");
  const TQuoteWatcher watcher(asset);
  for (const double price : {10.0, 10.1, 10.2}) market->AddQuoteSignal(market.QuoteOf(asset.AssetID(), price));
  // A quote for an asset that the hub does not know must neither create one nor hold up the known
  // one.
  market->AddQuoteSignal(market.QuoteOf({"UNKNOWN", 'B'}, 1));
  PumpMessages();
  // Three quotes waited under one asset and each replaced the one before, so the listeners hear
  // once, with the last price.
  EXPECT_EQ(watcher.nQuotes, 1);
  EXPECT_EQ(asset.Quote().Close(), 10.2);
}

// The day's quote that the calculation thread hands over after each trade rides with the connector's next wake-up
// while that is due soon: after a quiet moment it wakes the connector's loop at once; once the loop's wake-ups have
// come close together, as trades bring them, one handed over while the loop sleeps does not wake it, and reaches the
// asset and its listeners, as the host's daily callback, first when the next trade's post wakes the loop, before that
// post. This thread's loop is the connector's, another thread the calculation thread; the driven clock stands still
// but for the quiet moment, so that the loop's wake-ups come close. The loop's sleeps while quotes ride are bounded in
// real time too: one that lasts its whole bound (a loaded machine, a sanitizer's build) counts as a quiet moment, so
// that the next quote wakes the loop, and such a go is run again.
TEST_F(LoaderIntake, TheDaysQuoteRidesWithTheConnectorsNextWakeUpWhileThatIsDueSoon) {
  TAsset& asset = market.AddStock("PETR4");
  const TQuoteWatcher watcher(asset);
  // Empties the loop of what the set-up posted, so that later wake-ups come from the posts under
  // test.
  PumpMessages();
  TMessageLoop& loop = TMessageLoop::Current();
  const TThreadID connector = GetCurrentThreadID();
  const TLoopThread calculation;
  // From the calculation thread, each once this loop sleeps: the quote at `price`, if any, and then the next trade's
  // post. Whether the quote rode, the asset's close as the trade came, and the quotes that its listeners heard by then.
  using TSeen = std::tuple<bool, double, int>;
  // Runs one step of the conversation between the two threads. The other thread writes `rode`,
  // which is why it is atomic; `closeAtTrade` is written by a task on this thread's own loop.
  const auto quoteThenTrade = [&](std::optional<double> price) {
    std::atomic<bool> rode = false, traded = false;
    double closeAtTrade = 0;
    // The task refers to locals of this call. They stay alive because the loop below does not end
    // before the trade, the last thing posted, has run.
    EXPECT_TRUE(PostTask(calculation.ThreadID(), [&] {
      // Whether a post wakes the loop or rides is decided by the loop's state at that moment, so
      // each post waits until the loop really sleeps.
      const auto asleep = [&] { EXPECT_TRUE(WaitUntil([&] { return loop.IsSleeping(); })); };
      if (price) {
        asleep();
        const std::uint64_t before = loop.PostsThatRode();
        market->AddQuoteSignal(market.QuoteOf(asset.AssetID(), *price));
        // The loop counts the posts that rode, so a higher count after the signal shows that this
        // quote did not wake it.
        rode = loop.PostsThatRode() > before;
      }
      asleep();
      EXPECT_TRUE(PostTask(connector, [&] {
        closeAtTrade = asset.Quote().Close();
        traded = true;
      }));
    }));
    // Messages are taken one at a time up to the trade, so nothing after it can change what is
    // returned.
    while (!traded) {
      if (auto message = loop.Get()) TMessageLoop::Dispatch(*message);
    }
    return TSeen(rode.load(), closeAtTrade, watcher.nQuotes);
  };
  const auto go = [&]() -> std::optional<std::vector<TSeen>> {
    // Twice the allowed distance puts the last wake-up too far back for the first quote to ride.
    clock.Advance(2 * TPostsRideWithNextWakeUp::kWithin);
    // The watcher counts on through all attempts. This start value is taken off at the end, so
    // that each attempt reports 1, 2 and 3.
    const int quotes = watcher.nQuotes;
    std::vector<TSeen> seen{quoteThenTrade(10.0)};
    const std::uint64_t lapsed = loop.TimedSleepsThatLapsed();
    // Two trades without a quote bring the wake-ups close together, which the two quotes after
    // them need in order to ride.
    for (int i = 0; i < 2; ++i) quoteThenTrade(std::nullopt);
    for (const double price : {10.1, 10.2}) seen.push_back(quoteThenTrade(price));
    // A sleep that ran out in real time would make the next quote wake the loop, so the whole
    // attempt is thrown away rather than judged.
    if (loop.TimedSleepsThatLapsed() != lapsed) return std::nullopt;
    for (TSeen& each : seen) std::get<2>(each) -= quotes;
    return seen;
  };
  std::optional<std::vector<TSeen>> seen;
  // Stops at the first attempt that was not disturbed; twenty disturbed ones fail the test.
  for (int attempt = 0; attempt < 20 && !seen; ++attempt) seen = go();
  ASSERT_TRUE(seen) << "no go ran without a sleep of the loop lasting its whole bound";
  // After the quiet moment the quote wakes the loop; then each rides, and reaches the listeners before the trade.
  EXPECT_EQ(*seen, (std::vector<TSeen>{{false, 10.0, 1}, {true, 10.1, 2}, {true, 10.2, 3}}));
}

TEST_F(LoaderIntake, DrainsInBoundedBatches) {
  const auto assets = AddStocks(300);
  for (TAsset* asset : assets) market->AddQuoteSignal(market.QuoteOf(asset->AssetID(), 10));
  // A message handles at most 200 quotes, so 300 assets need two, and the second is woken for the
  // 100 that are left.
  EXPECT_EQ(Batches(CountOf(assets, [](TAsset* a) { return a->Quote().Close() > 0; })), (std::vector{200, 100}));
  EXPECT_TRUE(log.Contains("HandleQuoteSignal: Loop=200 MaxLoop=200 PendingList= 300"));

  for (int index = 0; index < 250; ++index) {
    const TAssetIdentifier& id = assets[index]->AssetID();
    market->AddAssetCloseSignalSafe({.AssetID = id, .dtToday = Day(17), .dAdjustedLastDayClose = 9});
  }
  // A producer posts when it finds the store empty. The other 249 signals join what already waits,
  // so one message stands for all of them.
  EXPECT_EQ(TMessageLoop::Current().PendingCount(), 1U);
  // Closing prices have a smaller limit of 100 a message, hence three messages for 250.
  EXPECT_EQ(Batches(CountOf(assets, [](TAsset* a) { return a->Quote().LastClose() > 0; })),
            (std::vector{100, 100, 50}));
}

TEST_F(LoaderIntake, AQuoteThatThrowsIsReportedAndTheOthersStillArrive) {
  AddReplayExchange(200, 'B');
  TActiveReplay replay;
  std::vector<TAsset*> assets;
  for (const char* ticker : {"AAAA3", "BBBB3", "CCCC3"}) {
    // The asset is created by the lookup itself, on the replayed exchange, so that its quotes are
    // checked against the replay clock.
    assets.push_back(market->GetAsset({ticker, 200}, {.bCreateAsset = true}));
    ASSERT_NE(assets.back(), nullptr);
  }
  // From here on the clock throws for this day, which only the first asset's quote carries.
  replay.refused = Day(16);
  auto refused = market.QuoteOf(assets[0]->AssetID(), 10);
  refused.dtDate = Day(16);
  market->AddQuoteSignal(refused);
  for (TAsset* asset : {assets[1], assets[2]}) market->AddQuoteSignal(market.QuoteOf(asset->AssetID(), 11));

  PumpMessages();
  // The failure is written down once, with the message that was being handled and the text of the
  // exception.
  EXPECT_EQ(log.Count("#Silent#TBaseDataLoader.ProcessMessage (WM_QUOTE_SIGNAL) Error=clock refused"), 1);
  EXPECT_EQ(std::pair(assets[1]->Quote().Close(), assets[2]->Quote().Close()), std::pair(11.0, 11.0));
}

// Producers wake the handler only for an empty store, so every way out of a handler must wake it for what is left.
template <class Store>
std::vector<int> HandledAfterAThrow(std::uint32_t nPause, TTestClock& clock) {
  std::vector<int> handled;
  // Declared before the window and filled after the store, because the three need each other: the
  // window's handler calls `drain`, the store needs the window's handle, and `drain` reads the
  // store.
  std::function<void()> drain;
  // The exception stops here, as it would in a real handler, so a further wake-up has to come from
  // the store.
  const TMessageWindow window([&](TMessage&) { Guarded(drain, [](const std::string&) {}); });
  Store store(window.Handle(), WM_QUOTE_SIGNAL);
  drain = [&] {
    // Five items at two a batch need several wake-ups, and the first batch is cut short by the
    // throw of item 1.
    DrainBatch(store, {.nItems = 2, .nPause = nPause}, [&](int item) {
      if (item == 1) throw Exception("refused");
      handled.push_back(item);
    });
  };
  for (int item = 1; item <= 5; ++item) {
    // The keyed store takes a key and a value, the plain queue a value alone. The form is chosen
    // at compile time, so one body serves both.
    if constexpr (requires { store.Send(item, int{item}); }) {
      store.Send(item, int{item});
    } else {
      store.Send(item);
    }
  }
  // Three pauses leave time for all the batches. With a pause of 0 the clock does not move, and
  // what waits is just run.
  clock.RunFor(std::chrono::milliseconds(3 * nPause));
  return handled;
}

TEST_F(LoaderIntake, AHandlerThatThrowsStillWakesForWhatIsLeft) {
  // Item 1 is lost with its exception; the other four arrive once each and in order.
  const std::vector expected{2, 3, 4, 5};
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // own arguments.
  EXPECT_EQ((HandledAfterAThrow<TPendingStore<int, int>>(0, clock)), expected);
  EXPECT_EQ(HandledAfterAThrow<TMessageQueueHandler<int>>(0, clock), expected);
  // With a pause the next wake-up comes from a timer instead of a message at once, and it must
  // survive the throw too.
  EXPECT_EQ(HandledAfterAThrow<TMessageQueueHandler<int>>(100, clock), expected);
}

TEST_F(LoaderIntake, ASlowRunYieldsAndIsReported) {
  struct TSlowWatcher : TQuoteWatcher {
    using TQuoteWatcher::TQuoteWatcher;
    // The listener moves the clock while the quote is being applied, so the run seems to last 1.5
    // seconds without any real waiting.
    void AssetCotationChange(TAssetQuote&) override { clock_control::Advance(1500ms); }
  };
  const TStatisticCapture statistics;
  const auto assets = AddStocks(3);
  const TSlowWatcher slow(*assets[0]);
  for (TAsset* asset : assets) market->AddQuoteSignal(market.QuoteOf(asset->AssetID(), 10));
  // The time is looked at between quotes: after the first slow one the run ends, and the other two
  // come with the next message.
  EXPECT_EQ(Batches(CountOf(assets, [](TAsset* a) { return a->Quote().Close() > 0; })), (std::vector{1, 2}));
  EXPECT_EQ(statistics.Of(TVelmarStatisticType::stDelayMain), std::vector<std::string>{"WM_QUOTE_SIGNAL|1.50|1sec"});
}

TEST_F(LoaderIntake, TheFirstTraceSurvivesAMergeAndIsAveraged) {
  const TAssetIdentifier id = market.AddStock("PETR4").AssetID();
  clock.Advance(121s);
  for (int round = 0; round < 21; ++round) {
    // The driven clock stands still within a round, so these distances come out exact.
    const auto ago = [](int millis) { return GetNanoTickCount() - millis * NanosPerMilli; };
    auto traced = market.QuoteOf(id, 10);
    // The stamps lie 10, 9, 7 and 4 ms back.
    traced.TimeStamp = {true, ago(10), ago(9), ago(7), ago(4)};
    market->AddQuoteSignal(traced);
    // An untraced quote for the same asset replaces the price that waits, but the trace of the
    // first must stay with the entry.
    market->AddQuoteSignal(market.QuoteOf(id, 11));
    PumpMessages();
  }
  // Each figure is the distance to the next stamp: 10 to 9 is 1, 9 to 7 is 2, 7 to 4 is 3, and 4
  // to now is 4. Arrival and handling fall on the same tick, so the last is 0.
  EXPECT_EQ(log.Count("AvgSignal Total=21 ZephelArrive=1 ZephelSent=2 CalcArrive=3 CalcSent=4 MainArrive=0 (ms)"), 1);
}

TEST_F(LoaderIntake, MergesTinyBooksAuctionPricesAndVolatilities) {
  using enum TIVRankSubscribeType;
  TAsset& asset = market.AddStock("PETR4");
  const TAssetIdentifier& id = asset.AssetID();
  const TQuoteWatcher watcher(asset);
  // Each message carries one side of the book and flags it. Merged, they must keep both sides, not
  // just the later one.
  market->AddTinyBookMessageSafe({.AssetID = id, .dBuyPrice = 9.9, .nBuyQtd = 100, .bHasBuy = true});
  market->AddTinyBookMessageSafe({.AssetID = id, .dSellPrice = 10.1, .nSellQtd = 200, .bHasSell = true});
  market->AddTheoreticalPrice({id, 10.0, 100});
  market->AddTheoreticalPrice({id, 10.5, 300});
  market->AddIVRankMessageSafe({id, stMaturity, Day(19), 0.25});
  // The hour does not matter for a maturity: this is day 19 again, so 0.5 replaces the 0.25, and
  // day 26 makes the second entry.
  market->AddIVRankMessageSafe({id, stMaturity, Day(19, 15), 0.5});
  market->AddIVRankMessageSafe({id, stMaturity, Day(26), 0.5});
  PumpMessages();

  TAssetQuote& quote = asset.Quote();
  // Two messages of each kind went in and one notice of each comes out.
  EXPECT_EQ(std::pair(watcher.nTinyBooks, watcher.nTheoretical), std::pair(1, 1));
  EXPECT_EQ(std::pair(quote.BuyOfferPrice(), quote.SellOfferPrice()), std::pair(9.9, 10.1));
  EXPECT_EQ(quote.TheoreticalPrice(), 10.5);
  EXPECT_EQ(quote.MaturityIV().size(), 2U);
  // Equal only if day 19 took the later value, since 0.25 would differ from the 0.5 of day 26.
  EXPECT_EQ(quote.TryGetMaturityIV(Day(19)), quote.TryGetMaturityIV(Day(26)));
}

// Records the quantity of each change, and throws at a negative one.
struct THostPriceBook final : IPriceBookCallbacks {
  // The object registers itself for as long as it lives. There is one global place for it, so two
  // must not exist at the same time.
  THostPriceBook() { g_PriceBookCallbacks = this; }
  ~THostPriceBook() { g_PriceBookCallbacks = nullptr; }

  void DoPriceBookLegacy(const BookPriceDepthUpdateSignal& update) override {
    // Changes may come from another thread, but the host must be called on the thread that built
    // this object.
    EXPECT_EQ(std::this_thread::get_id(), thread);
    if (update.nQtd < 0) throw Exception("refused");
    quantities.push_back(update.nQtd);
  }

  const std::thread::id thread = std::this_thread::get_id();
  std::vector<std::int64_t> quantities;
};

// The quantity serves as a mark by which the tests recognise each change in the recorded order.
BookPriceDepthUpdateSignal Level(const char* ticker, std::int64_t quantity, TActionType action = TActionType::atAdd) {
  return {.AssetID = {ticker, 'B'}, .Action = action, .nQtd = quantity};
}

TEST_F(LoaderIntake, PriceBooksOfAnotherThreadReachTheHostInOrder) {
  THostPriceBook host;
  constexpr int count = 2'000;
  // Started after `host` exists and joined at the end of the scope, before `host` goes.
  const std::jthread producer([] {
    // Each call hands over a pair, such as 0 and 1, so order must hold within a batch and between
    // batches.
    for (int n = 0; n < count; n += 2) g_DataLoader.load()->AddPriceBookMessage({Level("A", n), Level("A", n + 1)});
  });
  // The producer may still be sending, so a single pump could find too few; the test pumps until
  // all 2,000 are there.
  ASSERT_TRUE(PumpUntil([&] { return host.quantities.size() == count; }));
  EXPECT_TRUE(std::ranges::is_sorted(host.quantities));
}

TEST_F(LoaderIntake, AFullPriceBookDropsWhatWaitsAndAFailureStopsNothing) {
  THostPriceBook host;
  market->AddPriceBookMessage({Level("BROKEN", -1)});
  market->AddPriceBookMessage({Level("A", 1)});
  market->AddPriceBookMessage({Level("B", 2)});
  // The full book makes the changes before it worthless, so the waiting 1 and the 3 of the same
  // batch go, while the 5 after it stays.
  market->AddPriceBookMessage({Level("A", 3), Level("A", 4, TActionType::atFullBook), Level("A", 5)});
  PumpMessages();
  // A holds its place ahead of B although its list was emptied, and the failure of BROKEN, which
  // came first, costs neither of them anything.
  EXPECT_EQ(host.quantities, (std::vector<std::int64_t>{4, 5, 2}));
  EXPECT_EQ(log.Count("AddPriceBookMessage Clear List: A_B_0"), 1);
  EXPECT_TRUE(log.Contains("#Silent#TBaseDataLoader.ProcessMessage (WM_PRICE_BOOK_UPDATE) Error=refused"));
}

TEST_F(LoaderIntake, OfferBatchesAccumulateUntilAFullBook) {
  TAsset& asset = market.AddStock("PETR4");
  const auto full = [&](std::int64_t quantity) {
    return BookOfferUpdateSignal{.AssetID = asset.AssetID(),
                                 .Action = TActionType::atFullBook,
                                 .lstBuy = {{{.dPrice = 9.9, .nQtd = quantity}}},
                                 .lstSell = std::vector<BookOffer>{}};
  };
  const BookOfferUpdateSignal bid{
      .AssetID = asset.AssetID(), .dPrice = 10, .bHasPrice = true, .nQtd = 7, .bHasQtd = true};
  // The second full book discards the first together with its bid. What counts is 200 + 7 + 7 =
  // 214.
  for (const auto& update : {full(100), bid, full(200), bid, bid}) market->AddBookMessage({update});
  PumpMessages();
  EXPECT_EQ(asset.OfferBook().GetTotalBuyQtd(), 214);
  // Once, although two full books came: the first had nothing waiting before it to clear.
  EXPECT_EQ(log.Count("AddBookMessage Clear List: PETR4_B_0"), 1);
}

// An offer-book update with a date moves the replay clock, but only for an asset of a replay exchange; each message
// takes at most ten batches.
TEST_F(LoaderIntake, OfferBatchesMoveTheReplayClockAndComeTenAtATime) {
  struct TReplayClock final : IReplayManager {
    TReplayClock() { g_ReplayManager = this; }
    ~TReplayClock() { g_ReplayManager = nullptr; }
    bool HasActiveReplay() override { return true; }
    // Says yes for any asset, so it is the loader that has to tell the replayed exchange from the
    // live one.
    bool HasActiveReplay(const TAssetIdentifier&, bool) override { return true; }
    bool GetReplayDate(const TAssetIdentifier&, TDateTime&) override { return false; }
    void NewReplaySignal(TDateTime, bool) override {}
    void UpdateCurrentClock(TDateTime dtDate) override { clocks.push_back(dtDate); }
    std::vector<TDateTime> clocks;
  };
  AddReplayExchange(200, 'B');
  TReplayClock replay;
  TAsset* replayed = market->GetAsset({"AAAA3", 200}, {.bCreateAsset = true});
  ASSERT_NE(replayed, nullptr);
  const auto assets = AddStocks(25);
  // The date is filled in even when the flag is off, so a loader that ignored the flag would be
  // caught.
  const auto dated = [](const TAssetIdentifier& id, TDateTime date, bool bHasDate) {
    return BookOfferUpdateSignal{.AssetID = id, .dtDate = date, .bHasDate = bHasDate};
  };
  // The second update has a date but no flag. Had it counted, 11 o'clock would appear twice in the
  // list below.
  market->AddBookMessage({dated(replayed->AssetID(), Day(17, 10), true), dated(replayed->AssetID(), Day(17, 11), false),
                          dated(replayed->AssetID(), Day(17, 11), true)});
  // Flagged and dated, but on a live exchange, so the clock must not move to 9 o'clock.
  market->AddBookMessage({dated(assets[0]->AssetID(), Day(17, 9), true)});
  PumpMessages();
  EXPECT_EQ(replay.clocks, (std::vector{Day(17, 10), Day(17, 11)}));

  for (TAsset* asset : assets) {
    market->AddBookMessage({{.AssetID = asset->AssetID(),
                             .Action = TActionType::atFullBook,
                             .lstBuy = {{{.dPrice = 9.9, .nQtd = 100}}},
                             .lstSell = std::vector<BookOffer>{}}});
  }
  // 25 assets with a batch each, ten a message, leave five for the third.
  EXPECT_EQ(Batches(CountOf(assets, [](TAsset* a) { return a->OfferBook().GetTotalBuyQtd() > 0; })),
            (std::vector{10, 10, 5}));
}

// The system's notices are written down; none of them stops the loader.
TEST_F(LoaderIntake, SystemNoticesAreWrittenDown) {
  // Flags and power events are written as four hexadecimal digits, so 0x2A appears as 002A.
  SafePostMessage(market->Handle(), WM_SETTINGCHANGE, std::uint32_t{0x2A}, std::string("intl"));
  SafePostMessage(market->Handle(), WM_POWERBROADCAST, std::uint32_t{0x12});
  SafePostMessage(market->Handle(), WM_POWER, std::uint32_t{0xA});
  SafePostMessage(market->Handle(), WM_TIMECHANGE);
  PumpMessages();
  EXPECT_TRUE(
      log.Contains("TBaseDataLoader.ProcessSettingChange: WM_SETTINGCHANGE / WM_WININICHANGE | Flag: 0x002A "
                   "Section: intl"))
      << log.Text();
  EXPECT_TRUE(log.Contains("TBaseDataLoader.ProcessPowerBroadcast: WM_POWERBROADCAST | PowerEvt: 0012")) << log.Text();
  EXPECT_TRUE(log.Contains("TBaseDataLoader.ProcessPowerBroadcast: WM_POWER | PowerEvt: 000A")) << log.Text();
  EXPECT_TRUE(log.Contains("TBaseDataLoader.ProcessTimeChange: User changed Windows time")) << log.Text();
}

TEST_F(LoaderIntake, CreationRequestsWaitForTheDataManager) {
  struct TCalcSide : TIdleDataManager {
    void AddAsset(const TAssetIdentifier&, TFrequencySerieUpdate, bool, bool) override { ++nAssets; }
    int nAssets = 0;
  };
  AddStocks(70);
  // Several rounds pass with no data manager present. The requests must stay in the queue rather
  // than be dropped.
  clock.RunFor(300ms, 100ms);
  TCalcSide calc;
  // The next try is due after the pause, not when the manager appears, so the clock has to move
  // on.
  clock.Advance(100ms);
  // All 70 are still there and go out at most 30 a message.
  EXPECT_EQ(Batches([&] { return calc.nAssets; }), (std::vector{30, 30, 10}));
}

TEST_F(LoaderIntake, NoticesArePacedAndReachTheStoreWithoutAnAsset) {
  // One of the 120 tickers has an asset; the other 119 notices can reach nothing but the store.
  TAsset& held = market.AddStock("STK0");
  TTickerInfoManager& store = market->TickerInfoManager();
  for (int index = 0; index < 120; ++index) market->SetAssetInvalid({"STK" + std::to_string(index), 'B'});
  const auto invalid = [&] { return std::ranges::count_if(store.CloneInfoList(), &TNewTickerInfo::bIsInvalid); };

  for (const int expected : {50, 100, 120}) {
    // One millisecond short of the pause, a single further batch of 50 has been handled; the step
    // after the check lets the next one fall due.
    clock.RunFor(99ms);
    EXPECT_EQ(invalid(), expected);
    clock.Advance(1ms);
  }
  EXPECT_FALSE(held.IsValid());

  market->AddAssetSSRInfo("STK0_B_0", TRegSHOAction::rsaStart);
  // No asset of this name exists, yet the notice must be kept, so the store has to make an entry
  // for it.
  market->AddAssetSSRInfo("OTHER_B_0", TRegSHOAction::rsaRemain);
  PumpMessages();
  EXPECT_TRUE(held.IsRegSSR());
  EXPECT_EQ(store.GetTicker({"OTHER", 'B'})->rsaSSR, TRegSHOAction::rsaRemain);
}

TEST_F(LoaderIntake, ThePaintRateControlPutsOffARunButLosesNothing) {
  TAsset& asset = market.AddStock("PETR4");
  // With the control on, a message that comes too early is put off instead of handled.
  market->FPSControl().SetEnabled(true);
  market->AddQuoteSignal(market.QuoteOf(asset.AssetID(), 10));
  clock.RunFor(40ms);
  // Nothing after 40 ms; the waiting quote is applied by 50 ms, without having been sent again.
  EXPECT_EQ(asset.Quote().Close(), 0);
  clock.RunFor(10ms);
  EXPECT_EQ(asset.Quote().Close(), 10);
}

class LoaderSeries : public TMainLoaderTest {
 protected:
  static std::vector<TSerieItem> Trades(std::initializer_list<std::uint32_t> numbers) {
    std::vector<TSerieItem> items;
    // The trades share one time and differ by number, so the number alone identifies them in the
    // results.
    for (const std::uint32_t number : numbers) items.emplace_back(IntraSignal{Day(17, 11), number});
    return items;
  }

  // Sends a complete series, as opposed to items with a start index; the series is built here and
  // handed over as a shared object.
  void SendWhole(std::initializer_list<std::uint32_t> numbers) {
    auto serie = std::make_shared<TPageDataSerie>("", id, nullptr, TPageDataSerieOptions{.bTemporarySerie = true});
    for (const TSerieItem& item : Trades(numbers)) serie->Add(item.Bytes());
    market->AddQuoteSerieSafe(id, serie);
  }

  // The start index and the trade numbers of the entry that waits.
  std::string TakeWaiting() {
    // Takes the entry out of the store without pumping, so what is seen is the merged state before
    // any handler has touched it.
    const auto result = TBaseDataLoaderProbe::Series(*market).Get();
    if (!result) return "nothing";
    // A complete series has no start index and shows -1 here.
    std::string text = std::to_string(result->nStartQuote) + ":";
    const auto add = [&](const IntraSignal& trade) { text += " " + std::to_string(trade.nTradeNumber); };
    for (const TSerieItem& item : result->lstQuotes) add(item.As<IntraSignal>());
    // An entry of plain items has no series, so the pointer is tested before the count is read.
    for (int index = 0; result->Serie && index < result->Serie->Count(); ++index) {
      add(*result->Serie->GetItem<IntraSignal>(index));
    }
    return text;
  }

  const TDataSerieIdentifier id = TDataSerieIdentifier::CreateTradeSerie({"PETR4", 'B'});
};

TEST_F(LoaderSeries, ItemsContinueTheItemsThatWait) {
  // The waiting items 1, 2, 3 cover the indexes 40 to 42. Index 43 follows on; 41 keeps the 1 and
  // drops the rest; 40 replaces all three; 38 lies before them, so the start moves back to 38 as
  // well.
  const std::pair<int, const char*> cases[] = {
      {43, "40: 1 2 3 8 9"}, {41, "40: 1 8 9"}, {40, "40: 8 9"}, {38, "38: 8 9"}};
  for (const auto& [index, expected] : cases) {
    market->AddQuoteSerieItemSafe(id, Trades({1, 2, 3}), false, 40);
    market->AddQuoteSerieItemSafe(id, Trades({8, 9}), false, index);
    EXPECT_EQ(TakeWaiting(), expected);
  }
  // An item without content is thrown out, and as nothing else was sent, no entry is made.
  market->AddQuoteSerieItemSafe(id, {TSerieItem{}}, false, 0);
  EXPECT_EQ(TakeWaiting(), "nothing");
}

TEST_F(LoaderSeries, ItemsAreFoldedIntoAWholeSerieThatWaits) {
  // Items 4 and 7 meet the series 2, 4, 6. Index 1 keeps the 2 and appends both. Index 2 keeps 2
  // and 4, and as another 4 does not come after the last one, neither item is added. Index 5 lies
  // beyond the end, so the series stays as it is.
  const std::pair<int, const char*> cases[] = {{1, "-1: 2 4 7"}, {2, "-1: 2 4"}, {5, "-1: 2 4 6"}};
  for (const auto& [index, expected] : cases) {
    market->AddQuoteSerieItemSafe(id, Trades({1}), false, 0);
    // A complete series takes the place of the loose items that wait, so the 1 is gone in each
    // result.
    SendWhole({2, 4, 6});
    market->AddQuoteSerieItemSafe(id, Trades({4, 7}), false, index);
    EXPECT_EQ(TakeWaiting(), expected);
  }
  EXPECT_EQ(log.Count("#Silent#TBaseDataLoader.AddQuoteSerieItemSafe : Adicionando item menor no final "), 1);
}

// Cutting more than a hundred items off a waiting series is written down; a smaller cut is not.
TEST_F(LoaderSeries, ALargeCutOfAWaitingSerieIsWrittenDown) {
  // The test keeps its own pointer, because later items are folded into this very object and its
  // count can be read while it waits.
  auto serie = std::make_shared<TPageDataSerie>("", id, nullptr, TPageDataSerieOptions{.bTemporarySerie = true});
  for (std::uint32_t number = 1; number <= 120; ++number)
    serie->Add(TSerieItem(IntraSignal{Day(17, 10), number}).Bytes());
  market->AddQuoteSerieSafe(id, serie);
  // Cutting at index 100 removes 20 of the 120 items and adds one, which leaves 101.
  market->AddQuoteSerieItemSafe(id, Trades({200}), false, 100);
  EXPECT_EQ(log.Count(" Del:"), 0) << log.Text();
  EXPECT_EQ(serie->Count(), 101);
  // Index 0 removes all 101, which is over the hundred.
  market->AddQuoteSerieItemSafe(id, Trades({300}), false, 0);
  EXPECT_EQ(log.Count(" Del:101"), 1) << log.Text();
  EXPECT_EQ(TakeWaiting(), "-1: 300");
}

// One message hands over at most 200 series, and says so.
TEST_F(LoaderSeries, AtMostTwoHundredSeriesAMessage) {
  for (int index = 0; index < 250; ++index) {
    const auto other = TDataSerieIdentifier::CreateTradeSerie({"STK" + std::to_string(index), 'B'});
    market->AddQuoteSerieItemSafe(other, Trades({1}), false, 0);
  }
  // None of these series belongs to an asset with data, so each one handled leaves one line, and
  // the lines count the series.
  EXPECT_EQ(Batches([&] { return log.Count("ProcessQuoteSerie: [NotFound] | Data=nil "); }), (std::vector{200, 50}));
  EXPECT_EQ(log.Count(" Loop: 200 Pending List= 250"), 1) << log.Text();
}

TEST_F(LoaderSeries, ResultsForAnAssetWithoutDataAreDropped) {
  SendWhole({1});
  market->UnloadSerieQuotes(id);
  // The first call removed the complete series that waited, so the second finds nothing; both say
  // so in the log.
  market->UnloadSerieQuotes(id);
  EXPECT_TRUE(log.Contains("Found=True Full=True") && log.Contains("Found=False Full=False"));

  for (const int progress : {10, 50, 80}) market->AddQuoteSerieProgressSafe(id, progress);
  // A later progress replaces the one that waits, so one entry with 80 is left of the three.
  EXPECT_EQ(TBaseDataLoaderProbe::Progress(*market).Get()->nProgress, 80);

  SendWhole({1});
  market->NotifyNoMoreHistory(id);
  PumpMessages();
  EXPECT_EQ(log.Count("ProcessQuoteSerie: [NotFound] | Data=nil "), 1);
  // The notice about the history must be taken out of its store too, even though there was no data
  // to tell.
  EXPECT_EQ(TBaseDataLoaderProbe::NoMoreHistory(*market).Count(), 0U);
}

}  // namespace
}  // namespace test
}  // namespace velmar
