// The calculation thread's requests, clocks and subscriptions, and what it keeps of ticker information.
#include "assets/record_frames.h"
#include "assets/ticker_info_file.h"
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/strategy_hooks.h"
#include "core/byte_writer.h"
#include "core/registry_config.h"
#include "engine.h"
#include "hub/qvl_data_manager.h"
#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/calc_ticker_info_manager.h"
#include "platform/files.h"
#include "support/bar_calc_serie.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using enum TFrequencySerieUpdate;
using CalcThread = TEngineTest;

// The default exchange 'B' gives the same identifier as c_Petr and c_Vale for "PETR4" and "VALE3",
// so a series built here belongs to the same asset as those constants.
TDataSerieIdentifier DailyOf(const std::string& ticker, std::uint8_t exchange = 'B') {
  return TDataSerieIdentifier::CreateDailySerie({ticker, exchange});
}

TEST(SerieRequests, RequestsGoFirstThenLowPrioritiesThenTheNewest) {
  // The list is tied to the message loop of the test's own thread, so the test can fill it and
  // drain it with Get without the calculation thread taking part.
  TSerieRequestList list(TMessageLoop::Current().ThreadID());
  const auto request = [&](const char* ticker, std::uint32_t priority) {
    list.RequestDataSerie(DailyOf(ticker), {}, {}, priority, fsuRealTime);
  };
  // A release that follows a pending request of the same series replaces it, so only "-DROPPED" is
  // left. The reverse order below leaves only "+LATE": the later call wins in both cases.
  request("DROPPED", 1);
  list.UnrequestDataSerie(DailyOf("DROPPED"));
  list.UnrequestDataSerie(DailyOf("LATE"));
  request("LATE", 20);
  // OLD and NEW share priority 5, so nothing but the time of arrival separates them. The one that
  // came last is handed out first, which is why "+NEW" stands before "+OLD" in the expected order.
  request("OLD", 5);
  request("NEW", 5);
  request("URGENT", 1);
  // Unlike the quote series above, an indicator request and its release cancel out and leave no
  // record at all. The adjustment pair that follows does the same, so neither shows up when the
  // list is drained.
  list.Send({.ReqType = TRequestSerieType::rstIndicator, .bRequest = true, .DataSerieID = DailyOf("RSI"), .nID = 7});
  list.UnrequestIndicatorDataSerie(7, DailyOf("RSI"), IndicatorType::itRSI);
  list.RequestAdjustmentData(c_Petr);
  list.UnrequestAdjustmentData(c_Petr);
  // What is pending for DROPPED by now is a release and not a request, so there is nothing to
  // clear and the answer is false. The release itself must stay, as the last entry below shows.
  EXPECT_FALSE(list.ClearRequestsDataSerie(DailyOf("DROPPED")));

  // Each Get takes one record out, and an empty result ends the loop. The sign keeps the kind of
  // record visible, so a request that wrongly survives as a release, or the other way round,
  // changes the text.
  std::vector<std::string> order;
  while (const auto rec = list.Get()) order.push_back((rec->bRequest ? "+" : "-") + rec->DataSerieID.AssetID.strTicker);
  EXPECT_THAT(order, ElementsAre("+URGENT", "+NEW", "+OLD", "+LATE", "-DROPPED"));
}

// The keys count in this order: requests before releases, then the lower priority, then the kind
// of series, with the parent used between two indicators. Each case differs in the key it tests,
// or sets a later key against it to show that the earlier one decides.
TEST(SerieRequests, TheComparerOrdersByKindOfRecordPriorityParentAndKindOfRequest) {
  using enum TRequestSerieType;
  const auto rec = [](TRequestSerieType type, bool request, std::uint32_t priority, std::int64_t parent = 0) {
    return RequestSerieRec{.ReqType = type, .bRequest = request, .nPriority = priority, .nParentID = parent};
  };
  struct TCase {
    const char* name;
    RequestSerieRec first, second;
  };
  // The case with 0x80000000 would turn round if priorities were compared as signed numbers, since
  // that value would then be negative and come before 1. The parents -1 and 1 test the opposite:
  // compared unsigned, -1 would become the largest value.
  const TCase cases[] = {
      {"a request before a release of a lower priority", rec(rstQuote, true, 9), rec(rstQuote, false, 1)},
      {"the lower priority first", rec(rstQuote, true, 1), rec(rstQuote, true, 9)},
      {"priorities compared unsigned", rec(rstQuote, true, 1), rec(rstQuote, true, 0x80000000U)},
      {"the lower parent of two indicators", rec(rstIndicator, true, 5, 3), rec(rstIndicator, true, 5, 7)},
      {"parents compared signed", rec(rstIndicator, true, 5, -1), rec(rstIndicator, true, 5, 1)},
      {"a quote before an indicator", rec(rstQuote, true, 5, 7), rec(rstIndicator, true, 5, 3)},
      {"an indicator before an adjustment", rec(rstIndicator, true, 5), rec(rstAdjustment, true, 5)},
  };
  const PRequestSerieRecPriorityComparer less;
  for (const TCase& c : cases) {
    EXPECT_TRUE(less(c.first, c.second)) << c.name;
    // The reverse comparison must fail as well. A comparer that says true both ways is no strict
    // ordering, and an ordered container or a sort built on it would misbehave.
    EXPECT_FALSE(less(c.second, c.first)) << c.name;
  }
  RequestSerieRec same = rec(rstQuote, true, 5, 3);
  RequestSerieRec other = same;
  // The identifier takes no part in the order, so records that differ only in nID and in a parent
  // that doesn't count are equivalent: neither comes before the other.
  other.nID = 99;
  other.nParentID = 8;  // counts only between indicators
  EXPECT_FALSE(less(same, other));
  EXPECT_FALSE(less(other, same));
}

TEST(SerieRequests, TheTextSaysWhatIsAskedForAndOverWhichRange) {
  using enum TRequestSerieType;
  const TDataSerieIdentifier serie = DailyOf("PETR4");
  const TQuoteIdentifier start{June(1), 2};
  const TQuoteIdentifier end{June(10), 0};
  // The range is built from the identifiers' own text, so the test fixes the brackets and the dash
  // around it but not how a date and a quote number are written.
  const std::string range = "[" + start.ToString() + " - " + end.ToString() + "]";
  EXPECT_EQ(RequestSerieRecToStr({.ReqType = rstQuote,
                                  .bRequest = true,
                                  .DataSerieID = serie,
                                  .qidStart = start,
                                  .qidEnd = end,
                                  .fsuFrequency = fsuDelay100}),
            "[Request] | " + serie.ToString() + range +
                " | [Serie] | ShowAfter=False Frequency=" + FrequencySerieUpdateToStr(fsuDelay100));
  // The text of an adjustment names neither series nor range, although the record carries a
  // series. A record whose bRequest is left at its default reads as a release.
  EXPECT_EQ(RequestSerieRecToStr({.ReqType = rstAdjustment, .DataSerieID = serie}), "[Unrequest] | [Adjustment]");

  // The type 450 has no name to show, so the text falls back to "NotFound" and the number. Both
  // ends of the range are still at their defaults here, and for that reason no range is written
  // after the series.
  RequestSerieRec indicator{.ReqType = rstIndicator,
                            .bRequest = true,
                            .DataSerieID = serie,
                            .nID = 7,
                            .itpIndicator = IndicatorType{444 + 6}};
  EXPECT_EQ(RequestSerieRecToStr(indicator),
            "[Request] | " + serie.ToString() + " | [Indicator] | NotFound 450 MainID=7");
  // One end that is set is enough to bring the range into the text; the start that was never set
  // is then written as the default identifier. The indexer adds its part at the very end.
  indicator.qidEnd = end;
  indicator.AssetIndexer = TAssetIndexer{.IndexedAsset = c_Vale};
  EXPECT_EQ(RequestSerieRecToStr(indicator), "[Request] | " + serie.ToString() + "[" + TQuoteIdentifier{}.ToString() +
                                                 " - " + end.ToString() + "] | [Indicator] | NotFound 450 MainID=7" +
                                                 " | Indexer: [" + c_Vale.ToString() + "]");
}

TEST_F(CalcThread, ClearingTheExchangeTableTakesOneExchangeFromItsOwnListOrAllOfThem) {
  Data().AddExchangeInfo({.strName = "Stocks", .nExchange = 'B'});
  Data().AddExchangeInfo({.strName = "Futures", .nExchange = 'F'});
  // Unlike the other two, this exchange is marked as replay and names 'B' as its original, so it
  // goes into the separate replay list, the part after the bar in the text below.
  Data().AddExchangeInfo({.strName = "Replay", .nExchange = 'r', .bReplay = true, .nReplayOriginalExchange = 'B'});
  Flush();
  // The exchange lists belong to the calculation thread, so they are read there and brought back
  // as text. With everything in place it reads "BF|r": ordinary exchanges, a bar, then replay
  // exchanges.
  const auto table = [] {
    std::string text;
    OnCalc([&] {
      for (const ExchangeInfoRec& info : Daemon().ExchangeManager().Exchanges())
        text += static_cast<char>(info.nExchange);
      text += "|";
      for (const ExchangeInfoRec& info : Daemon().ExchangeManager().ReplayExchanges()) {
        text += static_cast<char>(info.nExchange);
      }
    });
    return text;
  };
  ASSERT_EQ(table(), "BF|r");

  // No list holds 'x', so the call must leave both as they are. It must not be taken for a wish to
  // clear everything, which is what zero stands for further down.
  Data().ClearExchangeManager('x');
  Flush();
  EXPECT_EQ(table(), "BF|r");
  Data().ClearExchangeManager('r');
  Flush();
  EXPECT_EQ(table(), "BF|");
  // The lookup must forget the exchange along with the list entry, or a live asset of a later
  // exchange 'r' would still be taken for a replay.
  OnCalc([] { EXPECT_FALSE(Daemon().ExchangeManager().IsReplay('r')); });
  Data().ClearExchangeManager('F');
  Flush();
  EXPECT_EQ(table(), "B|");

  // The replay exchange is put back first so that both lists hold something when the call with
  // zero empties them. Without it the empty right side would prove nothing.
  Data().AddExchangeInfo({.strName = "Replay", .nExchange = 'r', .bReplay = true, .nReplayOriginalExchange = 'B'});
  Data().ClearExchangeManager(0);
  Flush();
  EXPECT_EQ(table(), "|");
}

TEST_F(CalcThread, GoesOnAfterARequestOrAnAssetThatFails) {
  OnCalc([] {
    // Both requests end on the error line, one line for each, which shows that the first failure
    // doesn't keep the second from being handled. The subscription and the assets after them are
    // handled too.
    for (const char* ticker : {"PETR4", "VALE3"}) Data().RequestDataSerie(DailyOf(ticker), {}, {}, 1, fsuRealTime);
    Data().SubscribeTinyBook(c_Vale);
    Data().AddAsset(c_Petr, fsuRealTime, true, false);
    Data().AddAsset(c_Vale, fsuRealTime, false, true);
  });
  Flush();
  EXPECT_EQ(m_Log.Count("#Silent#TCalcDaemon.HandleRequestSerie: [Request]"), 2);
  // Of the two assets only VALE3 reaches the feed. PETR4 was added before it and failed, so the
  // calls for VALE3 show that the thread went on to the next message.
  EXPECT_THAT(m_Feed.Take(), ElementsAre("+daily VALE3", "+tiny VALE3"));
  EXPECT_TRUE(m_Log.Contains("HandleSubscribeTinyBook: [Success] | VALE3_B_0"));
}

// A series request reaches the asset's calculation data, which makes the series; its release lets the series go.
TEST_F(CalcThread, ASeriesRequestAndItsReleaseReachTheAssetsData) {
  // The guard must live as long as the test does. In the test above, which does without it, series
  // requests end on the error line instead of making a series.
  const TCalcDataRefusalLifted lifted;
  const TDataSerieIdentifier minutes{c_Petr, TSerieLevel::lvMinute, 5};
  Data().RequestDataSerie(minutes, {}, {}, 1, fsuRealTime);
  Flush();
  OnCalc([&] {
    const TCalcAsset* asset = Loader().GetAsset(c_Petr);
    // A failing ASSERT inside the lambda leaves the lambda and not the test. It protects the
    // dereference on the next lines, but the steps after OnCalc still run.
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(asset->CalcData(), nullptr);
    EXPECT_NE(asset->CalcData()->FindDataSerie(minutes), nullptr);
  });
  EXPECT_EQ(m_Log.Count("TCalcDaemon.HandleRequestSerie: Start [Request] | " + minutes.ToString()), 1) << m_Log.Text();
  // The line of the release must be absent before the release is posted; otherwise the count of
  // one further down could come from the request itself.
  EXPECT_FALSE(m_Log.Contains("TCalcData.UnRequestQuoteSerie: "));

  Data().UnrequestDataSerie(minutes);
  Flush();
  EXPECT_EQ(m_Log.Count("TCalcData.UnRequestQuoteSerie: "), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("TCalcDaemon.HandleRequestSerie: [Unrequest] | " + minutes.ToString()), 1) << m_Log.Text();
}

// A strategy that fails to serve a second request of its requester is named on the error line, and the calculator
// that serves it goes on.
TEST_F(CalcThread, AStrategyRequestThatFailsNamesTheStrategyOnTheErrorLine) {
  const TCalcDataRefusalLifted lifted;
  // The calculator fails in its constructor, and only when a parameter is called "Fail". The same
  // registered type can thus succeed on the first request and throw on the second, with the
  // parameters alone deciding.
  class TFailingStrategy final : public TCalcIndicatorData {
   public:
    TFailingStrategy(std::int32_t nID, IndicatorType type, TCustomCalcSGDB* data, ParamArray params)
        : TCalcIndicatorData(nID, type, data, std::move(params), 1, 0, false) {
      if (std::ranges::any_of(Params(), [](const ParamRec& param) { return param.Name == "Fail"; })) {
        throw std::runtime_error("no room");
      }
    }
    void CreateIndicatorValues() override {}
  };
  OnCalc([] {
    // The factory is registered on the calculation thread, the one that later calls it to make the
    // calculators, so the registration is done before any request below is handled.
    RegisterIndicatorCalculator(IndicatorType::itTradeStrategy,
                                [](std::int32_t nID, IndicatorType type, TCustomCalcSGDB* data, ParamArray list) {
                                  return MakeCalculator<TFailingStrategy>(nID, type, data, std::move(list));
                                });
  });
  const TDataSerieIdentifier minutes{c_Petr, TSerieLevel::lvMinute, 1};
  const auto request = [&](std::int32_t nID, ParamArray params) {
    // The request is put straight into the daemon's list under the requester's number. That number
    // decides whether a calculator is already known when the request fails, and so whether the
    // error line can give a name.
    Daemon().SerieRequests().RequestIndicatorDataSerie(nID, minutes, IndicatorType::itTradeStrategy, std::move(params),
                                                       std::nullopt, 1);
    Flush();
  };
  request(7, {IntParam("a", 1)});
  EXPECT_EQ(m_Log.Count(" | Name=\"TradeStrategy\" |"), 1) << m_Log.Text();

  // The same requester asks with other parameters, so a new calculator is built and its
  // constructor throws. Requester 7 still has the calculator of its first request, and the
  // strategy's name on the error line comes from that one.
  request(7, {IntParam("Fail", 1)});
  EXPECT_EQ(m_Log.Count("#Silent#TCalcDaemon.HandleRequestSerie: [Request]"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count(" | Name=\"TradeStrategy\" Error=no room"), 1) << m_Log.Text();

  // Another requester has no calculator yet: its line has no name.
  request(8, {IntParam("Fail", 1)});
  EXPECT_EQ(m_Log.Count("#Silent#TCalcDaemon.HandleRequestSerie: [Request]"), 2) << m_Log.Text();
  EXPECT_EQ(m_Log.Count(" Error=no room"), 2) << m_Log.Text();
  // The count stays at one while the count of errors has risen to two, which proves that the
  // second error line is the one without a name.
  EXPECT_EQ(m_Log.Count("Name=\"TradeStrategy\" Error="), 1) << m_Log.Text();
  // The surviving calculator belongs to a class local to this test, so it is destroyed on the
  // calculation thread before the test ends.
  OnCalc([] { Loader().GetAsset(c_Petr)->DestroyIndicators(); });
}

TEST_F(CalcThread, AServerRequestWaitsForItsExchange) {
  OnCalc([] {
    // False means that the request was not sent but is kept. Neither exchange is being served yet,
    // so nothing may reach the feed until a data request starts.
    EXPECT_FALSE(Daemon().RequestQuoteSerieFromServer({DailyOf("PETR4")}));
    EXPECT_FALSE(Daemon().RequestQuoteSerieFromServer({DailyOf("WINZ30", 'F')}));
  });
  // Naming only 'F' sends the waiting request of that exchange and no other. PETR4 on exchange 'B'
  // keeps waiting and shows up only in the last expectation of the test.
  Daemon().StartDataRequest(BrivantoServiceType::nstZephel, {{'F', c_nFeedRealTime}}, false);
  Flush();
  EXPECT_THAT(m_Feed.Take(), ElementsAre("history WINZ30"));

  // A start without any exchange lets the waiting PETR4 go. The connection state that follows
  // names 'F', after which a request for WINZ30 has to wait again while VALE3 on 'B' is sent at
  // once.
  Daemon().StartDataRequest(BrivantoServiceType::nstZephel, {}, false);
  Data().AddConnectionStateSafe({.arExchanges = {{'F', c_nFeedRealTime}}});
  OnCalc([] {
    EXPECT_TRUE(Daemon().RequestQuoteSerieFromServer({DailyOf("VALE3")}));
    EXPECT_FALSE(Daemon().RequestQuoteSerieFromServer({DailyOf("WINZ30", 'F')}));
  });
  EXPECT_THAT(m_Feed.Take(), ElementsAre("history PETR4", "history VALE3"));
}

TEST_F(CalcThread, AnIdleAssetIsReleasedUntilAListenerReturns) {
  AddStock(c_Petr);
  AddStock(c_Vale);
  m_Feed.Take();
  // Moving the clock makes timers due, and settling the thread lets it run them before the feed is
  // read. Without that wait the calls of a sweep could land in the next step's result.
  const auto after = [&](std::chrono::seconds time) {
    m_Clock.Advance(time);
    Settle(Daemon().ThreadID());
    return m_Feed.Take();
  };
  after(60s);
  // Both assets become candidates at 60 seconds. The sweep at 120 finds them 60 seconds old and
  // spares them; by 240 PETR4 is 180 seconds old and is released, while VALE3 has been taken off
  // the list in between.
  Daemon().AddToUnsubscribeCandidates(c_Petr, false);
  Daemon().AddToUnsubscribeCandidates(c_Vale, false);
  // The counter has to grow during the step, which shows that the thread's periodic work really
  // ran. An empty feed alone could also mean that no sweep took place.
  const std::int32_t heartbeat = CalcLoopCounter;
  EXPECT_THAT(after(60s), IsEmpty());  // a sweep, but too early
  EXPECT_GT(CalcLoopCounter, heartbeat);
  Daemon().RemoveFromUnsubscribeCandidates(c_Vale);
  EXPECT_THAT(after(120s), ElementsAre("-daily PETR4", "-tiny PETR4"));

  // Taking an asset off the list after its release subscribes it again, and at once: the clock
  // doesn't move in this step. For VALE3, taken off before any release, the same call sent
  // nothing.
  Daemon().RemoveFromUnsubscribeCandidates(c_Petr);
  EXPECT_THAT(after(0s), ElementsAre("+daily PETR4", "+tiny PETR4"));
}

// A quote of the calculation side that loses its last listener makes its asset a candidate, which is kept only while
// the connector thread's quote has no listener either; every sixth sweep reports what the sweeps saw.
TEST_F(CalcThread, ACandidateOfTheCalculationSideIsReleasedOnlyWhenTheConnectorThreadDoesNotListen) {
  // One listener serves both sides, as each thread has its own quote class with its own interface.
  // Every handler is empty, because only the presence of a subscriber matters here.
  struct TListener final : IAssetCotationNotifiable, ICalcAssetCotationNotifiable {
    void AssetTinyBookChange(TAssetQuote&) override {}
    void AssetCotationChange(TAssetQuote&) override {}
    void AssetTheoreticalChange(TAssetQuote&) override {}
    void CalcAssetTinyBookChange(TCalcAssetQuote&) override {}
    void CalcAssetCotationChange(TCalcAssetQuote&) override {}
    void CalcAssetTheoreticalChange(TCalcAssetQuote&) override {}
  } listener;
  const TStatisticCapture statistics;
  const TAssetIdentifier itau{"ITUB4", 'B'};
  AddStock(c_Petr);
  // The connector side's quote of VALE3 gets a subscriber that stays to the end of the test. That
  // makes VALE3 the candidate which the sweeps find but must not release.
  TAssetQuote& valeQuote = AddStock(c_Vale).Quote();
  valeQuote.AddCotationSubscriber(&listener);
  TAssetQuote& itauQuote = AddStock(itau).Quote();
  Flush();
  m_Feed.Take();
  OnCalc([&] {
    for (const TAssetIdentifier& id : {c_Petr, c_Vale, itau}) {
      TCalcAssetQuote& quote = Loader().GetAsset(id)->Quote();
      quote.AddCotationSubscriber(&listener);
      // PETR4 and VALE3 gain and lose their only listener on the calculation side, which makes
      // both candidates. ITUB4 keeps its listener there, so it never becomes one, whatever the
      // connector side does.
      if (id != itau) quote.RemoveCotationSubscriber(&listener);
    }
  });
  // The connector thread's last listener of ITUB4 leaves, while the calculation side still listens.
  itauQuote.AddCotationSubscriber(&listener);
  itauQuote.RemoveCotationSubscriber(&listener);
  std::vector<std::string> calls;
  // Six sweeps are needed because the report of the list's size is written at the sixth. The
  // feed's calls are gathered over all of them, so a second release of PETR4 in a later sweep
  // would show up.
  for (int sweep = 0; sweep < 6; ++sweep) {
    m_Clock.Advance(120s);
    Settle(Daemon().ThreadID());
    for (std::string& call : m_Feed.Take()) calls.push_back(std::move(call));
  }
  EXPECT_THAT(calls, ElementsAre("-daily PETR4", "-tiny PETR4"));
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.RemoveCotationSubscriber: AddToUnsubscribeCandidates AssetID="), 2);
  EXPECT_EQ(m_Log.Count("TCalcDaemon.OnCleanupSubscribersProc : List for clearing size="), 1);
  // The line before counts the reports of any size and this one those of size two. Together they
  // say that there was a single report and that it gave 2: PETR4 and VALE3, without ITUB4.
  EXPECT_EQ(m_Log.Count("TCalcDaemon.OnCleanupSubscribersProc : List for clearing size=2"), 1);
  EXPECT_EQ(m_Log.Count("TCalcDaemon.OnCleanupSubscribersProc : Unsubscribed 1 assets: " + c_Petr.ToString() + " "), 1);
  // One sweep found both candidates and released one.
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stUnsubscribedDailyTimer), ElementsAre("2|1|"));
  // The listener is a local object, so both quotes that still point to it must let go of it before
  // the test returns. Each is released on the thread that owns the quote.
  OnCalc([&] { Loader().GetAsset(itau)->Quote().RemoveCotationSubscriber(&listener); });
  valeQuote.RemoveCotationSubscriber(&listener);
}

TEST_F(CalcThread, TheClocksRunOnFromTheirLastReport) {
  const auto afterAMinute = [&](bool replay) {
    // The report just posted is handled before the clock moves on, so the minute that follows is
    // counted in full from the time of that report.
    Settle(Daemon().ThreadID());
    m_Clock.Advance(1min);
    TDateTime time = 0;
    OnCalc([&] { time = Daemon().ServerClock(replay); });
    return FormatDateTime("dd hh:nn:ss", time);
  };
  Daemon().Post(WM_CLOCK, TServerTimeMarker::Create(TServerTime::FromDateTime(June(3, 9)), TTimeMarker::Create()));
  EXPECT_EQ(afterAMinute(false), "03 09:01:00");
  // The replay runs at double speed, so one minute of the machine's clock moves it by two: 10:00
  // becomes 10:02. Paused, as in the next report, the same minute moves it by nothing, whatever
  // the speed.
  Daemon().Post(WM_REPLAY_SYNC_CLOCK, ReplayClockRec{June(1, 10), Now(), true, 2});
  EXPECT_EQ(afterAMinute(true), "01 10:02:00");
  Daemon().Post(WM_REPLAY_SYNC_CLOCK, ReplayClockRec{June(1, 10), Now(), false, 2});
  EXPECT_EQ(afterAMinute(true), "01 10:00:00");
}

// Before any server reports its time, the calculation side's clock is the machine's.
TEST_F(CalcThread, BeforeAnyServerTimeTheClockIsTheMachines) {
  m_Clock.Advance(1min);
  TDateTime time = 0;
  OnCalc([&] { time = Daemon().ServerClock(false); });
  // The machine's clock stood at 11:00 on the 10th before the minute was added, so the expected
  // text is that clock and not some zero time.
  EXPECT_EQ(FormatDateTime("dd hh:nn:ss", time), "10 11:01:00");
}

// The server sends the whole book only to its first subscriber, so a later one gets a copy of the book held here.
TEST_F(CalcThread, SubscribersOfAnOfferBookShareOneServerSubscriptionAndALaterOneGetsTheWholeBook) {
  // This is the connector side's book, the one that subscribers read. The calculation side holds
  // another, and the test sets the two apart on purpose further down.
  const IOfferBook& book = AddStock(c_Petr).OfferBook();
  m_Feed.Take();
  Data().SubscribeOfferBook(c_Petr);
  Flush();
  EXPECT_THAT(m_Feed.Take(), ElementsAre("+book PETR4"));
  Data().AddBookMessageSafe({.AssetID = c_Petr,
                             .Action = TActionType::atFullBook,
                             .lstBuy = {{{.dPrice = 10, .nQtd = 100}, {.dPrice = 9, .nQtd = 200}}},
                             .lstSell = {{{.dPrice = 11, .nQtd = 300}}}});
  Flush();
  const auto shape = [&] { return std::tuple(book.GetBuyCount(), book.GetSellCount()); };
  ASSERT_EQ(shape(), std::tuple(2, 1));

  // An empty full book given to the connector side alone wipes its copy, while the calculation
  // side still holds two buy offers and one sell offer. When the counts come back after the next
  // subscription, only a copy between the sides can explain it.
  m_Main->AddBookMessage({{.AssetID = c_Petr, .Action = TActionType::atFullBook}});
  Flush();
  ASSERT_EQ(shape(), std::tuple(0, 0));
  Data().SubscribeOfferBook(c_Petr);
  Flush();
  EXPECT_EQ(shape(), std::tuple(2, 1));
  EXPECT_TRUE(m_Log.Contains("TCalcDaemon.HandleSubscribeOfferBook :" + c_Petr.ToString()));
  EXPECT_TRUE(m_Log.Contains("TCalcDaemon.CloneBookToMain :OfferBook - " + c_Petr.ToString()));
  ASSERT_EQ(book.GetBuyEntries()->size(), 2U);
  // The second entry is checked by its quantity, so the copy has to keep the contents and the
  // order of the offers, not just their number.
  EXPECT_EQ((*book.GetBuyEntries())[1].nQtd, 200);

  Data().UnsubscribeOfferBook(c_Petr);
  Flush();
  // Nothing has been taken from the feed since the first subscription, so this also proves that
  // the second one sent nothing. One subscriber is left, and the server's subscription stays until
  // it goes too.
  EXPECT_THAT(m_Feed.Take(), IsEmpty());
  Data().UnsubscribeOfferBook(c_Petr);
  Flush();
  EXPECT_THAT(m_Feed.Take(), ElementsAre("-book PETR4"));
  EXPECT_EQ(m_Log.Count("TCalcDaemon.HandleUnSubscribeOfferBook :" + c_Petr.ToString()), 2);
  // No subscription is left to drop.
  Data().UnsubscribeOfferBook(c_Petr);
  Data().UnsubscribePriceBook(c_Vale);
  Flush();
  EXPECT_THAT(m_Feed.Take(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("TCalcDaemon.HandleUnSubscribePriceBook : " + c_Vale.ToString()));
}

// An asset that the calculation side does not hold has nothing to copy.
TEST_F(CalcThread, ALaterSubscriberOfABookOfNoAssetGetsNoCopy) {
  // The first subscription goes to the server. The second would be given a copy, but no asset was
  // added for VALE3, so the log line has an empty place where the kind of book would stand.
  Data().SubscribePriceBook(c_Vale);
  Data().SubscribePriceBook(c_Vale);
  Flush();
  EXPECT_THAT(m_Feed.Take(), ElementsAre("+depth VALE3"));
  EXPECT_TRUE(m_Log.Contains("TCalcDaemon.HandleSubscribePriceBook :" + c_Vale.ToString()));
  EXPECT_TRUE(m_Log.Contains("TCalcDaemon.CloneBookToMain : - " + c_Vale.ToString()));
  EXPECT_FALSE(m_Log.Contains("CloneBookToMain :PriceBook"));
}

// A book of the connector thread that has subscribers keeps the calculation side from dropping it.
TEST_F(CalcThread, ABookMayBeDroppedUnlessTheConnectorThreadClaimsIt) {
  // Member pointers let the same steps run against the offer book and the price book, whose three
  // functions have the same signatures.
  struct TKind {
    void (TCalcDaemon::*Update)(const TAssetIdentifier&, bool);
    bool (TCalcDaemon::*IsAllowed)(const TAssetIdentifier&);
    void (TCalcDaemon::*Remove)(const TAssetIdentifier&);
  };
  for (const TKind kind : {TKind{&TCalcDaemon::UpdateOfferBookDeletion, &TCalcDaemon::IsOfferBookAllowedToUnsubscribe,
                                 &TCalcDaemon::RemoveFromOfferBookDeletionList},
                           TKind{&TCalcDaemon::UpdatePriceBookDeletion, &TCalcDaemon::IsPriceBookAllowedToUnsubscribe,
                                 &TCalcDaemon::RemoveFromPriceBookDeletionList}}) {
    TCalcDaemon& daemon = Daemon();
    const auto allowed = [&] { return (daemon.*kind.IsAllowed)(c_Petr); };
    EXPECT_TRUE(allowed());  // never registered
    (daemon.*kind.Update)(c_Petr, false);
    // Passing false to the update forbids the drop for this one asset and leaves VALE3 free.
    // Passing true allows it again, and removing the entry brings back the state of an asset that
    // was never registered.
    EXPECT_FALSE(allowed());
    EXPECT_TRUE((daemon.*kind.IsAllowed)(c_Vale));
    (daemon.*kind.Update)(c_Petr, true);
    EXPECT_TRUE(allowed());
    (daemon.*kind.Update)(c_Petr, false);
    (daemon.*kind.Remove)(c_Petr);
    EXPECT_TRUE(allowed());
  }
  // The two kinds are kept apart.
  Daemon().UpdateOfferBookDeletion(c_Petr, false);
  EXPECT_TRUE(Daemon().IsPriceBookAllowedToUnsubscribe(c_Petr));
  EXPECT_FALSE(Daemon().IsOfferBookAllowedToUnsubscribe(c_Petr));
}

// A series that raises on the replay clock is dropped, and the next one is still told in the same pass.
TEST_F(CalcThread, ASeriesThatFailsOnTheReplayClockIsDroppedAndTheNextStillTold) {
  struct TFollower final : IReplaySyncNotifiable {
    TFollower(TDataSerieIdentifier a_Serie, bool a_bBroken) : Serie(std::move(a_Serie)), bBroken(a_bBroken) {}
    const TDataSerieIdentifier& DataSerieID() const override { return Serie; }
    void OnReplaySync(TDateTime dtReplay, bool bPlaying, double dSpeed) override {
      // The call is recorded before the throw, so a follower that fails still shows how often it
      // was told. One entry for the broken series over two passes is the proof that it was
      // dropped.
      lstCalls.emplace_back(dtReplay, bPlaying, dSpeed);
      if (bBroken) throw Exception("broken");
    }
    TDataSerieIdentifier Serie;
    bool bBroken;
    std::vector<std::tuple<TDateTime, bool, double>> lstCalls;
  };
  TFollower broken({c_Petr, TSerieLevel::lvMinute, 5, 2}, true);
  TFollower kept({c_Vale, TSerieLevel::lvMinute, 1}, false);
  OnCalc([&] {
    // The broken follower is registered first, so its exception comes before the turn of the next
    // one. With the order reversed the test would not show that a pass goes on after a failure.
    Daemon().AddReplaySyncNotifiable(&broken);
    Daemon().AddReplaySyncNotifiable(&kept);
    Daemon().AddReplaySyncNotifiable(&kept);  // once
  });
  for (const bool playing : {false, true}) {
    Daemon().Post(WM_REPLAY_SYNC_CLOCK, ReplayClockRec{June(1, 10), Now(), playing, 4});
    Settle(Daemon().ThreadID());
  }
  EXPECT_THAT(broken.lstCalls, ElementsAre(std::tuple(June(1, 10), false, 4.0)));
  // Two passes give two entries even though this follower was added twice, so the second
  // registration has to be ignored.
  EXPECT_THAT(kept.lstCalls, ElementsAre(std::tuple(June(1, 10), false, 4.0), std::tuple(June(1, 10), true, 4.0)));
  EXPECT_EQ(m_Log.Count("TCalcDaemon.NotifyReplaySync : OBJECT=[" + c_Petr.ToString() + "][5, 2 "), 2)
      << m_Log.Text();  // in the error log and through the silent handler
  EXPECT_TRUE(m_Log.Contains("#Log#Error       TCalcDaemon.NotifyReplaySync : OBJECT=[" + c_Petr.ToString()));
  EXPECT_TRUE(m_Log.Contains(" ERROR=broken"));
  // The follower lives on the stack and has to leave the daemon's list before it goes. The broken
  // one needs no such call, since its exception already removed it.
  OnCalc([&] { Daemon().RemoveReplaySyncNotifiable(&kept); });
}

// Each service's state is kept; only the market-data services are written to the calculation log, and neither
// routing nor Info reaches the assets.
TEST_F(CalcThread, TheStateOfEachServiceIsKeptAndTheMarketDataOnesAreLogged) {
  using enum BrivantoServiceType;
  using enum TConnectionState;
  for (const BrivantoServiceType service : {nstZephel, nstZephelReplay, nstKrovan, nstInfo}) {
    Daemon().Post(WM_CONNECTION_STATE, ConnectionStateRec{.csState = csConnectedLogged, .nstClient = service});
  }
  Flush();
  OnCalc([] {
    for (const BrivantoServiceType service : {nstZephel, nstZephelReplay, nstKrovan, nstInfo}) {
      EXPECT_EQ(Daemon().ConnectionState(service), csConnectedLogged) << ServerTypeToStr(service);
    }
    // No state was posted for this service, so it must still be disconnected; the states of the
    // others don't spill over to it.
    EXPECT_EQ(Daemon().ConnectionState(nstUnknown), csDisconnected);
  });
  // Four services changed their state and two lines are written, for nstZephel and
  // nstZephelReplay. The next check names the replay service, which is the easier of the two to
  // leave out by mistake.
  EXPECT_EQ(m_Log.Count("#Log#Calc        TCalcDaemon.HandleConnectionState: State=csConnectedLogged Service="), 2);
  EXPECT_TRUE(
      m_Log.Contains("HandleConnectionState: State=csConnectedLogged Service=" + ServerTypeToStr(nstZephelReplay)));
}

// A strategy runtime whose messages take as long as the test says, or fail.
class TSlowStrategies final : public IStrategyMessageHook {
 public:
  // The object puts itself into the global hook and takes itself out at its end, so it has to
  // outlive the messages sent to it. Copies are forbidden because the hook holds this one address.
  TSlowStrategies() { g_StrategyMessageHook = this; }
  ~TSlowStrategies() { g_StrategyMessageHook = nullptr; }
  TSlowStrategies(const TSlowStrategies&) = delete;
  TSlowStrategies& operator=(const TSlowStrategies&) = delete;

  // The handler spends its time by moving the test clock, so a message of ten seconds costs no
  // real waiting. The time passes before the throw, so a failing message is as long as a
  // successful one.
  void HandleMessage(TMessage&) override {
    Processing = g_CalcDaemon.load()->GetMsgProcessing();
    clock_control::Advance(Takes);
    if (bFails) throw Exception("broken");
  }
  void OnClock(TDateTime) override {}
  void OnConnectionState(TConnectionState, BrivantoServiceType) override {}

  // The test thread sets these values while the calculation thread reads them inside a message,
  // and the other way round for Processing; hence the atomics.
  std::atomic<std::chrono::nanoseconds> Takes{};
  std::atomic<bool> bFails = false;
  std::atomic<TMessageID> Processing = 0;  // as the stall watch sees it during the message
};

TEST_F(CalcThread, AMessageOfASecondOrMoreIsReportedWithItsBucket) {
  TSlowStrategies strategies;
  // The bucket is chosen from the exact time and not from the rounded text: 4,999 ms is printed as
  // 5.00 and still belongs to 1sec. One nanosecond under a second sends nothing.
  const struct {
    std::chrono::nanoseconds took;
    const char* statistic;
  } cases[] = {{999'999'999ns, nullptr},
               {1s, "WM_LANGUAGE_ASSET_REMOVED|1.00|1sec"},
               {4'999ms, "WM_LANGUAGE_ASSET_REMOVED|5.00|1sec"},
               {5s, "WM_LANGUAGE_ASSET_REMOVED|5.00|5sec"},
               {10s, "WM_LANGUAGE_ASSET_REMOVED|10.00|10sec"}};
  const std::string line = "#Per#Calc        TCalcDaemon.ProcessMessage(WM_LANGUAGE_ASSET_REMOVED): ";
  for (const auto& test : cases) {
    const TStatisticCapture statistics;
    // The log keeps the lines of the earlier cases, so each case compares with the count taken
    // before it. The capture of statistics is new for each case and needs no such base.
    const int before = m_Log.Count(line);
    strategies.Takes.store(test.took);
    Daemon().Post(WM_LANGUAGE_ASSET_REMOVED, c_Petr);
    Settle(Daemon().ThreadID());
    const std::vector<std::string> sent = statistics.Of(TVelmarStatisticType::stDelayCalc);
    if (!test.statistic) {
      EXPECT_THAT(sent, IsEmpty());
      EXPECT_EQ(m_Log.Count(line), before);
      continue;
    }
    EXPECT_THAT(sent, ElementsAre(test.statistic));
    EXPECT_EQ(m_Log.Count(line), before + 1) << m_Log.Text();
  }
}

// The load is the share of the 30 seconds spent in handled messages; a message that fails adds nothing.
TEST_F(CalcThread, TheLoadReportGivesTheShareOfItsPeriodSpentInMessages) {
  TSlowStrategies strategies;
  const auto period = [&](bool bFails) {
    // Only lines written since this point are searched, and all loads found are joined. A second
    // report within the period would make the text longer and fail the comparison.
    const std::size_t before = m_Log.Lines().size();
    strategies.Takes.store(3s);
    strategies.bFails = bFails;
    Daemon().Post(WM_LANGUAGE_ASSET_REMOVED, c_Petr);
    Settle(Daemon().ThreadID());
    EXPECT_EQ(strategies.Processing.load(), WM_LANGUAGE_ASSET_REMOVED);
    m_Clock.Advance(30s);
    Settle(Daemon().ThreadID());
    std::string loads;
    const std::vector<std::string> lines = m_Log.Lines();
    for (std::size_t i = before; i < lines.size(); ++i) {
      if (const auto at = lines[i].find(" Load="); at != std::string::npos) loads += lines[i].substr(at);
    }
    return loads;
  };
  // Three seconds in the message out of a period of 30 make 10.0%. The message that fails also
  // takes three seconds, yet its report is 0.0%, since its time isn't added.
  EXPECT_EQ(period(false), " Load=10.0%");
  EXPECT_EQ(period(true), " Load=0.0%");
  EXPECT_EQ(m_Log.Count("TCalcDaemon.ProcessMessage : WM_LANGUAGE_ASSET_REMOVED broken"), 1) << m_Log.Text();
  // After a failed message the next is handled as ever.
  EXPECT_EQ(period(false), " Load=10.0%");
}

TEST_F(CalcThread, AWaitingSubscriberIsAskedUntilItIsDone) {
  struct TWaiting : ISubscribeTimeoutNotifiable {
    // True means that the subscriber is done. It answers false at 30 seconds and true at 60, so
    // the count stays at 2 in the third round: it is no longer asked.
    bool SubscribeTimeout() override { return ++nAsked == 2; }
    int nAsked = 0;
  } waiting;
  OnCalc([&] { Loader().AddSubscribeTimeoutNotifiable(&waiting); });
  for (const int asked : {1, 2, 2}) {
    m_Clock.Advance(30s);
    Settle(Daemon().ThreadID());
    EXPECT_EQ(waiting.nAsked, asked);
  }
}

TEST_F(CalcThread, TickerInformationSurvivesARestartAndAFailedSave) {
  // The name with an accent is set on each record sent, so reading it back after the restart also
  // checks that the file keeps characters beyond ASCII.
  const auto send = [](TNewTickerInfo info, TInfoHistoryStatus status) {
    info.strNiceName = "Petróleo";
    Data().AddTickerInfoListSafe({{status, std::move(info)}});
  };
  const auto infoHistory = [] { return TRegistryKey(RegistryKeys().strImport).ReadDouble("InfoHistory"); };
  send(TTestLoader::StockInfo("PETRM30"), TInfoHistoryStatus::ihsUpdate);
  send(TTestLoader::StockInfo("VALE3"), TInfoHistoryStatus::ihsRemove);
  Restart();
  // The date of the last good save is kept in the registry. It is the value that must not move
  // when the save fails further down.
  EXPECT_EQ(infoHistory(), June(10));
  OnCalc([] {
    const TCalcAsset* put = Loader().GetAsset({"PETRM30", 'B'}, {.bCreateAsset = true});
    EXPECT_EQ(put->Description(), "Petróleo");
    EXPECT_FALSE(Loader().TickerInfoManager()->GetTicker(put->AssetID())->bBuyOption);
    EXPECT_EQ(Loader().TickerInfoManager()->GetTicker(c_Vale), nullptr);
  });

  // A day is added so that a wrongly written date would differ from June 10. Without it the last
  // check would pass whether or not the failed save touched the registry.
  m_Clock.Advance(24h);
  send(TTestLoader::StockInfo("PETR4"), TInfoHistoryStatus::ihsUpdate);
  Flush();
  DeleteFile(TickerInfoFilePath());
  // A directory takes the place of the file, so the file can't be written when the manager is
  // released. The failure must be logged, and the old date must stay.
  ForceDirectories(TickerInfoFilePath());
  ReleaseDataManager();
  EXPECT_TRUE(m_Log.Contains("#Log#Error       TCalcTickerInfoManager.SaveToFile"));
  EXPECT_EQ(infoHistory(), June(10));
}

// Framed records of the cache file, each of ticker information in its newest version.
TBytes InfoRecords(const std::vector<TNewTickerInfo>& infos) {
  // The records follow each other without any header or count, so the result is just what a reader
  // finds when it goes from frame to frame through the file.
  TByteWriter out;
  for (const TNewTickerInfo& info : infos) WriteFramedRecord(out, [&] { EncodeTickerInfo(out, info); });
  return TBytes(out.Written().begin(), out.Written().end());
}

TEST_F(CalcThread, TheNewestTickerInformationFileIsReadPastDamagedRecordsAndTheOlderOneDeleted) {
  // The manager goes first, because its end writes the file and its start reads it. The prepared
  // files have to be in place between the two.
  DestroyDataManager();
  DeleteFile(TickerInfoFilePath());
  const auto info = [](const std::string& ticker, bool call) {
    TNewTickerInfo stored = TTestLoader::StockInfo(ticker);
    stored.bBuyOption = call;
    return stored;
  };
  TNewTickerInfo digits = info("ABEV3", false);  // a five-character ticker that ends in a digit: no option
  // A denominator of 20 is out of range for the reader: it is logged with the asset's name, and 2
  // is held instead. The rest of the record is still used.
  digits.nTickSizeDenominator = 20;
  TBytes unended = InfoRecords({info("ITUB4", true)});
  // Overwriting the last byte spoils the end of an otherwise good record. ITUB4 must therefore be
  // missing from what is read, while the records after it are still found.
  unended.back() = 0x01;
  // The call flags of the two options are stored the wrong way round. Reading corrects them from
  // the ticker, so PETRA30 becomes a call and PETRM30 doesn't, while BBAS keeps its stored flag.
  TBytes newest = InfoRecords({info("PETRA30", false), info("PETRM30", true), digits, info("BBAS", true)});
  const std::uint8_t tooLong[] = {0x02, 0x01, 0x18, 0x00, 0x00, 0x03};  // 6,145 bytes
  // Both damaged records are placed in front of the good ones. A reader that gave up at the first
  // fault would find none of the four records that the size check below expects.
  newest.insert(newest.begin(), std::begin(tooLong), std::end(tooLong));
  newest.insert(newest.begin() + std::size(tooLong), unended.begin(), unended.end());
  // The file of version 4 holds VALE3, which the newer file lacks. Its absence afterwards shows
  // that the older file is deleted without being read into the store.
  ReplaceFile(TickerInfoFilePath(5), newest);
  ReplaceFile(TickerInfoFilePath(4), InfoRecords({info("VALE3", true)}));

  CreateDataManager();
  Flush();
  EXPECT_FALSE(FileExists(TickerInfoFilePath(4)));
  EXPECT_TRUE(m_Log.Contains("TTickerInfoManager.FromStream: FloatDigits = 20 Asset: ABEV3"));
  OnCalc([] {
    TCalcTickerInfoManager& store = *Loader().TickerInfoManager();
    const auto call = [&](const char* ticker) { return store.GetTicker({ticker, 'B'})->bBuyOption; };
    EXPECT_TRUE(call("PETRA30"));
    EXPECT_FALSE(call("PETRM30"));
    EXPECT_FALSE(call("ABEV3"));
    EXPECT_TRUE(call("BBAS"));
    EXPECT_EQ(store.GetTicker({"ABEV3", 'B'})->nTickSizeDenominator, 2);
    EXPECT_EQ(store.GetTicker({"ITUB4", 'B'}), nullptr);
    EXPECT_EQ(store.GetTicker(c_Vale), nullptr);
    EXPECT_EQ(store.HashTickerInfo().size(), 4U);
  });
  DestroyDataManager();
  EXPECT_TRUE(FileExists(TickerInfoFilePath()));
  // The test ends with a manager in place again, as it began.
  CreateDataManager();
}

TEST_F(CalcThread, TheTickerInformationFileKeepsNoReplayAssetAndGoesWhenNothingIsHeld) {
  DestroyDataManager();
  ReplaceFile(TickerInfoFilePath(), TBytes{});
  CreateDataManager();
  Flush();
  OnCalc([] {
    TCalcTickerInfoManager& store = *Loader().TickerInfoManager();
    ASSERT_TRUE(store.HashTickerInfo().empty());
    // Saving does nothing unless a change is marked. The store is empty here, so the marked save
    // removes the existing file instead of leaving an empty one.
    store.DataHasChanged();
    store.SaveToFile();
    EXPECT_FALSE(FileExists(TickerInfoFilePath()));

    Daemon().ExchangeManager().AddExchangeInfo(
        {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
    TNewTickerInfo replayed = TTestLoader::StockInfo("PETR4");
    replayed.AssetID.nBolsa = '1';
    store.AddTickerInfo(replayed);
    EXPECT_NE(store.GetTicker(replayed.AssetID), nullptr);
    store.SaveToFile();  // a replay asset alone changes nothing that the file holds
    EXPECT_FALSE(FileExists(TickerInfoFilePath()));
    // Now the save does write, but the only asset held is a replay one and is left out, so the
    // file exists with no bytes in it. This differs from an empty store, for which the file is
    // removed.
    store.DataHasChanged();
    store.SaveToFile();
    ASSERT_TRUE(FileExists(TickerInfoFilePath()));
    EXPECT_TRUE(ReadFileBytes(TickerInfoFilePath()).empty());
  });
}

TEST_F(CalcThread, AnAssetMarkedInvalidIsHeldEvenWithoutInformationAndKeepsWhereItCameFrom) {
  const TAssetIdentifier unknown{"XPTO3", 'B'};
  OnCalc([&] {
    TCalcTickerInfoManager& store = *Loader().TickerInfoManager();
    // Saving first uses up any pending change. The file written at the restart is then owed to
    // SetIsInvalid alone, which must mark the store as changed by itself.
    store.SaveToFile();
    store.SetIsInvalid(true, unknown, true);
    const TNewTickerInfo* held = store.GetTicker(unknown);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->AssetID, unknown);
    EXPECT_TRUE(held->bIsInvalid);
    EXPECT_TRUE(held->bFromServer);
    // The second call goes through the same entry, so the pointer taken before still shows the
    // result. Its last argument is false, yet the mark that the asset came from the server isn't
    // taken back.
    store.SetIsInvalid(false, unknown, false);
    EXPECT_FALSE(held->bIsInvalid);
    EXPECT_TRUE(held->bFromServer);
  });
  Restart();
  OnCalc([&] { EXPECT_NE(Loader().TickerInfoManager()->GetTicker(unknown), nullptr); });
}

TEST_F(CalcThread, AHistoricTickerWithoutANiceNameIsShownByItsDescription) {
  TNewTickerInfo historic = TTestLoader::StockInfo("PETR3");
  historic.bHistoric = true;
  historic.strNiceName.clear();
  historic.strDescription = "Petrobras ON";
  // Both flags are sent as true and must be held as false: for a historic ticker the store clears
  // them in the same step that fills the empty nice name.
  historic.bIsInvalid = historic.bImport = true;
  Data().AddTickerInfoListSafe({{TInfoHistoryStatus::ihsUpdate, historic}});
  Flush();
  OnCalc([] {
    const TNewTickerInfo* held = Loader().TickerInfoManager()->GetTicker({"PETR3", 'B'});
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->strNiceName, "Petrobras ON");
    EXPECT_FALSE(held->bIsInvalid);
    EXPECT_FALSE(held->bImport);
  });
}

TEST_F(CalcThread, WhatArrivesBeforeTheThreadRunsIsKept) {
  DestroyDataManager();
  // This manager is the test's own, so the helpers for the fixture's manager don't reach it; its
  // thread is addressed by its identifier through RunOn instead.
  TDataManager manager;
  manager.AddTickerInfoListSafe({{TInfoHistoryStatus::ihsUpdate, TTestLoader::StockInfo("PETR4")}});
  manager.AddTradeSignalSafe(c_Petr, {}, 0);
  // Both messages were given to the manager before its thread existed. The log line answers the
  // trade signal, the later of the two, so the ticker information has been handled when the wait
  // ends.
  manager.Start();
  ASSERT_TRUE(m_Log.WaitFor("[DataNotFound]"));
  RunOn(manager.CalcDaemon().ThreadID(),
        [&] { EXPECT_NE(manager.CalcDaemon().AssetManager().TickerInfoManager()->GetTicker(c_Petr), nullptr); });
}

// The port leads to the manager from its creation to its end, and its thread has ended before it goes.
TEST_F(CalcThread, TheManagerIsReachedThroughItsPortWhileItLives) {
  DestroyDataManager();
  EXPECT_EQ(g_DataManager.load(), nullptr);
  // The fixture has already created a manager and written this line, so the checks count from here
  // and not from zero.
  const int created = m_Log.Count("TDataManager           Creation Completed");
  CreateDataManager();
  ASSERT_NE(DataManager(), nullptr);
  EXPECT_EQ(g_DataManager.load(), static_cast<IDataManager*>(DataManager()));
  EXPECT_EQ(m_Log.Count("TDataManager           Creation Completed"), created + 1);
  // A second creation keeps the manager there is.
  const TDataManager* const first = DataManager();
  CreateDataManager();
  EXPECT_EQ(DataManager(), first);
  EXPECT_EQ(m_Log.Count("TDataManager           Creation Completed"), created + 1);
  // Releasing ends the thread but leaves the object, so the daemon can still be asked whether it
  // has terminated. Only the destruction that follows empties the port.
  ReleaseDataManager();
  EXPECT_TRUE(DataManager()->CalcDaemon().Terminated());
  DestroyDataManager();
  EXPECT_EQ(g_DataManager.load(), nullptr);
  EXPECT_EQ(DataManager(), nullptr);
  CreateDataManager();
}

// The fundamentals manager of the calculation thread publishes its window while the thread runs, and its end takes the
// window back.
TEST_F(CalcThread, TheFundamentalsWindowOfTheThreadIsPublishedWhileItRuns) {
  TWindowHandle own = NoWindow;
  OnCalc([&] {
    ASSERT_NE(Daemon().QvlDataManager(), nullptr);
    // The handle is read on the calculation thread, which owns the fundamentals manager, and is
    // compared with the published one afterwards.
    own = Daemon().QvlDataManager()->Handle();
  });
  EXPECT_NE(own, NoWindow);
  EXPECT_EQ(g_CalcQvlDataManagerHandle.load(), own);
  DestroyDataManager();
  EXPECT_EQ(g_CalcQvlDataManagerHandle.load(), NoWindow);
  CreateDataManager();
  // The window is published by the new thread once it runs, so the flush has to come before the
  // check or it could read the handle too early.
  Flush();
  EXPECT_NE(g_CalcQvlDataManagerHandle.load(), NoWindow);
}

// An outdated checksum reaches the loader while the thread may still run; the line says whether it did.
TEST_F(CalcThread, AnOutdatedChecksumSaysWhetherTheLoaderTookIt) {
  DestroyDataManager();
  TDataManager manager;
  const auto serie = DailyOf("PETR4");
  // The manager was never started, and the loader takes the checksum all the same. What changes
  // the answer to False is the release below.
  manager.DoOutdatedChecksum(serie);
  EXPECT_TRUE(m_Log.Contains("TDataManager.DoOutdatedChecksum: " + serie.ToString() + " | HasAssetManager=True"));
  manager.Release();
  manager.DoOutdatedChecksum(serie);
  EXPECT_TRUE(m_Log.Contains("TDataManager.DoOutdatedChecksum: " + serie.ToString() + " | HasAssetManager=False"));
}

// The calculation thread runs the series checker: a check goes to it, and the server's checksums reach it once the
// series is saved.
TEST_F(CalcThread, TheServersChecksumsReachTheCheckerAfterTheSave) {
  const auto serie = DailyOf("PETR4");
  // The check is announced before the save, as the server's checksums in the next call need a
  // check that waits for them. Both sides are empty, so the sizes agree at 0 and the result is OK.
  Daemon().RequestDataSerieChecksum(serie, 0, 0, 0, 0);
  Data().SaveDataSerieQuotesBeforeChecksumCheck({.DataSerieID = serie}, {.DataSerieID = serie});
  ASSERT_TRUE(m_Log.WaitFor(" Check OK : " + serie.ToString() + " Size Serv: 0 Size Local 0"));
}

// An asset's checksum check hands each of its series to the checker, which then takes the server's checksums.
TEST_F(CalcThread, AnAssetsChecksumCheckHandsItsSeriesToTheChecker) {
  const TCalcDataRefusalLifted lifted;
  AddStock(c_Petr);
  // The calculation data is created by hand, because the check of an asset goes through the series
  // that this data holds; the daily one is what the checker is given.
  OnCalc([] { Loader().CreateData(*Loader().GetAsset(c_Petr)); });
  const auto serie = DailyOf("PETR4");
  Daemon().Post(WM_CHECK_CHECKSUM_ASSET, c_Petr);
  Flush();
  Data().SaveDataSerieQuotesBeforeChecksumCheck({.DataSerieID = serie}, {.DataSerieID = serie});
  ASSERT_TRUE(m_Log.WaitFor(" Check OK : " + serie.ToString() + " Size Serv: 0 Size Local 0")) << m_Log.Text();
  // The asset and the data made for it go on their own thread while the refusal is still lifted.
  OnCalc([] { Loader().RemovePaper(c_Petr); });
}

TEST_F(CalcThread, AnAssetAddedAgainWithoutItsManualSmallBookHasTheFeedSubscribeIt) {
  OnCalc([] {
    // With the manual flag the feed gets the daily subscription but no small book, which is left
    // to the caller. Adding the asset again with the same flag returns the same object and sends
    // nothing.
    TCalcAsset* asset = Loader().AddNewAsset(c_Vale, {.bManualTinyBookSubs = true});
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(asset->ManualTinyBookSubs());
  });
  EXPECT_THAT(m_Feed.Take(), ElementsAre("+daily VALE3"));
  OnCalc([] {
    TCalcAsset* asset = Loader().GetAsset(c_Vale);
    EXPECT_EQ(Loader().AddNewAsset(c_Vale, {.bManualTinyBookSubs = true}), asset);
    EXPECT_TRUE(asset->ManualTinyBookSubs());
  });
  EXPECT_THAT(m_Feed.Take(), IsEmpty());
  OnCalc([] {
    // Without the flag the feed has to take over the small book, so it is subscribed now. The
    // second identical call must not subscribe it again, and a single "+tiny" covers both.
    TCalcAsset* asset = Loader().AddNewAsset(c_Vale, {});
    EXPECT_FALSE(asset->ManualTinyBookSubs());
    Loader().AddNewAsset(c_Vale, {});
  });
  EXPECT_THAT(m_Feed.Take(), ElementsAre("+tiny VALE3"));
  OnCalc([] { EXPECT_EQ(Loader().AddNewAsset({"", 'B'}, {}), nullptr); });
}

TEST_F(CalcThread, AConnectionTellsTheAssetsOfItsKindThatItServes) {
  const TAssetIdentifier future{"WINZ30", 'F'};
  const TServerExchangeRec bovespa{'B', c_nFeedRealTime};
  const TServerExchangeRec futures{'F', c_nFeedRealTime};
  const auto state = [&](TConnectionState csState, BrivantoServiceType service) {
    // Every state names exchange 'B' alone, so WINZ30 on 'F' must be left out of each result. The
    // client index 3 comes back later in the feed call that drops the subscriptions.
    return ConnectionStateRec{.csState = csState, .nstClient = service, .nClientIndex = 3, .arExchanges = {bovespa}};
  };
  OnCalc([&] {
    Loader().GetAsset(c_Petr, {.bCreateAsset = true});
    Loader().GetAsset(future, {.bCreateAsset = true});
    Daemon().SetInitialized(true, bovespa);
    Daemon().SetInitialized(true, futures);
    Loader().UpdateConnectionStateZephel(state(TConnectionState::csConnectedLogged, BrivantoServiceType::nstZephel));
    // The replay service disconnects and finds no asset of its kind, so its log line names none.
    // PETR4 belongs to the live service, and its exchange must stay initialized.
    Loader().UpdateConnectionStateZephel(state(TConnectionState::csDisconnected, BrivantoServiceType::nstZephelReplay));
    EXPECT_TRUE(Daemon().GetInitialized(bovespa));
    Daemon().SetSameLicenseReLogin(true);
    Loader().UpdateConnectionStateZephel(state(TConnectionState::csDisconnected, BrivantoServiceType::nstZephel));
    // The live service's disconnection resets the exchange it names and leaves 'F' alone. It also
    // clears the mark of a login with the same licence, which was set just before.
    EXPECT_FALSE(Daemon().GetInitialized(bovespa));
    EXPECT_TRUE(Daemon().GetInitialized(futures));
    EXPECT_FALSE(Daemon().SameLicenseReLogin());
  });
  const std::vector<std::string> lines = m_Log.Take();
  // Matching the end of the line separates a disconnection without assets, which stops after the
  // colon, from the one that lists PETR4. A search inside the line would count both.
  const auto ending = [&](std::string_view text) {
    return std::ranges::count_if(lines, [&](const std::string& line) { return line.ends_with(text); });
  };
  EXPECT_EQ(ending("TCalcDataLoader.Connected: PETR4_B_0 "), 1);
  EXPECT_EQ(ending("TCalcDataLoader.Disconnected: "), 1);
  EXPECT_EQ(ending("TCalcDataLoader.Disconnected: PETR4_B_0 "), 1);

  m_Feed.Take();
  // Waiting after the same login again, the connection's subscriptions are dropped, once.
  OnCalc([&] {
    // Four calls in a row, and only the third drops anything: the first comes without the mark,
    // the second is of the replay service and leaves the mark set, and the fourth finds it already
    // used up.
    Loader().UpdateConnectionStateZephel(state(TConnectionState::csConnectedWaiting, BrivantoServiceType::nstZephel));
    Daemon().SetSameLicenseReLogin(true);
    Loader().UpdateConnectionStateZephel(
        state(TConnectionState::csConnectedWaiting, BrivantoServiceType::nstZephelReplay));
    EXPECT_TRUE(Daemon().SameLicenseReLogin());
    Loader().UpdateConnectionStateZephel(state(TConnectionState::csConnectedWaiting, BrivantoServiceType::nstZephel));
    EXPECT_FALSE(Daemon().SameLicenseReLogin());
    Loader().UpdateConnectionStateZephel(state(TConnectionState::csConnectedWaiting, BrivantoServiceType::nstZephel));
  });
  EXPECT_THAT(m_Feed.Take(), ElementsAre("-all 3"));
  EXPECT_EQ(m_Log.Count("TCalcDataLoader.ConnectedWaiting: reSubscribe marcado (mesma licença): PETR4_B_0 "), 1);
}

TEST_F(CalcThread, ARemovedPaperLeavesTheRegisterTheImportKeyAndTheImports) {
  Data().AddTickerInfoListSafe({{TInfoHistoryStatus::ihsUpdate, TTestLoader::StockInfo("PETR4")}});
  Flush();
  const TRegistryKey key(RegistryKeys().strConsistency);
  // The registry may hold an asset under its plain ticker or its full identifier, and removing the
  // paper must delete both. VALE3 is there to show that other entries are left alone.
  for (const std::string& name : {std::string("PETR4"), c_Petr.ToString(), std::string("VALE3")}) {
    key.WriteString(name, "1");
  }
  OnCalc([] {
    ASSERT_NE(Loader().GetAsset(c_Petr, {.bCreateAsset = true}), nullptr);
    ASSERT_TRUE(Loader().TickerInfoManager()->GetTicker(c_Petr)->bImport);
    Loader().RemovePaper(c_Petr);
    EXPECT_EQ(Loader().GetAsset(c_Petr), nullptr);
    // The ticker information itself outlives the asset; only its import flag is taken back.
    EXPECT_FALSE(Loader().TickerInfoManager()->GetTicker(c_Petr)->bImport);
  });
  EXPECT_FALSE(key.ValueExists("PETR4"));
  EXPECT_FALSE(key.ValueExists(c_Petr.ToString()));
  EXPECT_TRUE(key.ValueExists("VALE3"));
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.DeleteAsset : PETR4_B_0 Pointer:"));
}

TEST_F(CalcThread, ASubscriberAfterTheTimeOutListEmptiedIsStillAskedThirtySecondsLater) {
  using namespace std::chrono_literals;
  struct TWaiting : ISubscribeTimeoutNotifiable {
    bool SubscribeTimeout() override { return ++nAsked > 0; }
    int nAsked = 0;
  } first, second;
  const auto after = [&](std::chrono::seconds time) {
    m_Clock.Advance(time);
    Settle(Daemon().ThreadID());
  };
  OnCalc([&] { Loader().AddSubscribeTimeoutNotifiable(&first); });
  after(30s);
  ASSERT_EQ(first.nAsked, 1);
  // The list emptied when the first subscriber was done, so this one joins an empty list. It must
  // wait its full 30 seconds: not asked after 29, asked one second later, and not again since it
  // is done.
  OnCalc([&] { Loader().AddSubscribeTimeoutNotifiable(&second); });
  after(29s);
  EXPECT_EQ(second.nAsked, 0);
  after(1s);
  EXPECT_EQ(second.nAsked, 1);
  after(30s);
  EXPECT_EQ(std::tuple(first.nAsked, second.nAsked), std::tuple(1, 1));
}

// Each asks for so long, and is done after so many times; a negative count throws.
struct TPolled : IAssetReleasable, ISubscribeTimeoutNotifiable {
  TPolled(std::chrono::milliseconds a_Takes, int a_nDoneAfter) : Takes(a_Takes), nDoneAfter(a_nDoneAfter) {}
  bool ReleaseObjects() override { return Ask(); }
  bool SubscribeTimeout() override { return Ask(); }
  // Both interfaces lead here, so one type can test both walks. The time passes before the throw,
  // and a call that throws isn't counted, so nAsked stays 0 for such an object.
  bool Ask() {
    clock_control::Advance(Takes);
    if (nDoneAfter < 0) throw Exception("cannot tell");
    return ++nAsked >= nDoneAfter;
  }
  std::chrono::milliseconds Takes;
  int nDoneAfter;
  int nAsked = 0;
};

TEST_F(CalcThread, TheReleaseWalkDropsWhatIsDoneOrThrowsAndLogsWhatIsSlow) {
  using namespace std::chrono_literals;
  TPolled slow(600ms, 2), broken(0ms, -1), quick(0ms, 1);
  OnCalc([&] {
    // The slow one is added twice and must be held once: it is asked once in the first walk, and
    // that walk reports three entries, not four.
    for (TPolled* polled : {&slow, &slow, &broken, &quick}) Loader().AddReleaseSubscriber(polled, c_Petr);
  });
  const auto after = [&](std::chrono::seconds time) {
    m_Clock.Advance(time);
    Settle(Daemon().ThreadID());
  };
  after(49s);
  EXPECT_EQ(slow.nAsked, 0);
  after(1s);
  // The walk runs at 50 seconds. The quick one is done at its first call and the broken one is
  // dropped for its exception, which leaves the slow one for the next walk; that walk reports one
  // entry.
  EXPECT_EQ(std::tuple(slow.nAsked, quick.nAsked), std::tuple(1, 1));
  EXPECT_TRUE(m_Log.Contains("#Silent#TCalcDataLoader.OnReleaseTimer: "));
  EXPECT_TRUE(m_Log.Contains(" [" + c_Petr.ToString() + "] | ERROR=cannot tell"));
  EXPECT_EQ(m_Log.Count(" [" + c_Petr.ToString() + "] |"), 2) << "the slow call and the one that threw";
  EXPECT_TRUE(m_Log.Contains("TDataLoader.OnReleaseTimer: Released 3 Continuing"));
  after(50s);
  EXPECT_EQ(std::tuple(slow.nAsked, quick.nAsked), std::tuple(2, 1));
  EXPECT_TRUE(m_Log.Contains("TDataLoader.OnReleaseTimer: Released All 1"));
  after(50s);
  EXPECT_EQ(slow.nAsked, 2);
}

TEST_F(CalcThread, TheTimeOutWalkStopsAfterHalfASecondAndBeginsWithTheNewest) {
  using namespace std::chrono_literals;
  // The newest is asked first and takes 600 ms, more than the half second a walk may last, so the
  // older one isn't reached until the next walk. With the older one first, both would be asked in
  // one walk.
  TPolled older(0ms, 1), newer(600ms, 1);
  OnCalc([&] {
    Loader().AddSubscribeTimeoutNotifiable(&older);
    Loader().AddSubscribeTimeoutNotifiable(&newer);
  });
  m_Clock.Advance(30s);
  Settle(Daemon().ThreadID());
  EXPECT_EQ(std::tuple(older.nAsked, newer.nAsked), std::tuple(0, 1));
  EXPECT_TRUE(m_Log.Contains("TDataLoader.OnSubscribeTimeoutTimer: Released Continuing"));
  m_Clock.Advance(30s);
  Settle(Daemon().ThreadID());
  EXPECT_EQ(std::tuple(older.nAsked, newer.nAsked), std::tuple(1, 1));
  EXPECT_FALSE(m_Log.Contains("TDataLoader.OnSubscribeTimeoutTimer: Released All"));
}

}  // namespace
}  // namespace velmar::test
