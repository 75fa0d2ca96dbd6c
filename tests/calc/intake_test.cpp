// Market data on its way from a client thread, through the calculation thread, to the connector thread.
#include "core/user_folder.h"
#include "engine.h"
#include "loaders/calc_ticker_info_manager.h"
#include "loaders/loader_batches.h"
#include "loaders/take_pace.h"
#include "model/market/page_data_serie.h"
#include "model/ports/connector_sender.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

// Items go in through the data manager's entry points. Results are read either from the asset of
// the test's thread after a Flush, or from the calculation thread's own quote inside OnCalc.
class Intake : public TEngineTest {
 protected:
  // A flat bar: the four prices are equal and the whole quantity is on the buyers' side.
  // Daily(date, 30) has 1'000 shares, a volume of 30'000 and 10 trades, the base of the sums
  // checked below.
  static DailyQuoteSignalRec Daily(TDateTime date, double close, double settlement = 0) {
    DailyQuoteSignalRec bar;
    bar.dtDate = date;
    bar.dOpen = bar.dMax = bar.dMin = bar.dClose = close;
    bar.nQtd = bar.nAgrQtdBuy = 1'000;
    bar.sVolume = bar.sAgrVolBuy = 1'000 * close;
    bar.nNegocios = bar.nAgrNegBuy = 10;
    bar.sAjuste = settlement;
    return bar;
  }
  // Only the bytes of the item are passed on, so a test can also send a record of another type,
  // and so of another size, as if it were a daily one.
  static void SendDaily(const TSerieItem& item, const TAssetIdentifier& id = c_Petr) {
    Data().AddQuoteSignalSafe(TDataSerieIdentifier::CreateDailySerie(id), item.Bytes(), TDataSerieDataType::dstDaily, 0,
                              GetNanoTickCount());
  }
};

// Producers wake a handler only when its store turns non-empty, so a handler that throws must ask again itself.
template <class Store, class Send>
void ThrowOnceThenDrain(Send send, TMessageID wakeUp) {
  // The window records the messages posted to it instead of handling them, so each wake-up that
  // the store asks for can be counted.
  TRecordingWindow window;
  Store waiting(window.Handle(), wakeUp);
  // Three items bring one wake-up: only the first finds the store empty.
  for (int item = 1; item <= 3; ++item) send(waiting, item);
  ASSERT_THAT(window.TakeIDs(), ElementsAre(wakeUp));

  std::vector<int> handled;
  // The item is noted before the throw, so the final list also proves that the failed item is not
  // handed out a second time.
  const auto handle = [&](const int& item) {
    handled.push_back(item);
    if (item == 1) throw Exception("bad item");
  };
  // Item 1 throws while 2 and 3 still wait. The store is not empty, so no later Send would wake
  // the handler; the drain has to post the message itself on its way out.
  EXPECT_THROW(DrainBatch(waiting, {}, handle), Exception);
  send(waiting, 4);  // joins the rest without a wake-up of its own
  EXPECT_THAT(window.TakeIDs(), ElementsAre(wakeUp));
  // The limit of two takes items 2 and 3 and leaves 4, so the drain posts one more wake-up.
  EXPECT_EQ(DrainBatch(waiting, {.nItems = 2}, handle), 2U);
  EXPECT_THAT(window.TakeIDs(), ElementsAre(wakeUp));
  // Item 4 empties the store, and an empty store needs no further message.
  EXPECT_EQ(DrainBatch(waiting, {}, handle), 1U);
  EXPECT_THAT(window.TakeIDs(), IsEmpty());
  EXPECT_THAT(handled, ElementsAre(1, 2, 3, 4));
}

TEST(Handlers, OneThatThrowsIsWokenAgainForWhatIsLeft) {
  // The first store is keyed, and each item serves as its own key so that no two of them merge.
  // The second is a plain queue. Both have to keep the same rule.
  ThrowOnceThenDrain<TPendingStore<int, int>>([](auto& store, int item) { store.Send(item, int{item}); }, WM_TINY_BOOK);
  ThrowOnceThenDrain<TMessageQueueHandler<int>>([](auto& store, int item) { store.Send(item); }, WM_ASSET_LASTCLOSE);
}

TEST_F(Intake, AnEarlyLastCloseWaitsForTheFirstDailyRecord) {
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  // Neither close can be applied yet, as the asset has no daily record. The second replaces the
  // first, so 30 and not 29 comes out later.
  Data().AddAssetCloseSignalSafe({.AssetID = c_Petr, .dtToday = June(10), .dAdjustedLastDayClose = 29});
  Data().AddAssetCloseSignalSafe({.AssetID = c_Petr, .dtToday = June(10), .dAdjustedLastDayClose = 30});
  Flush();
  EXPECT_EQ(quote.LastClose(), 0);

  // The daily record releases the close that waited: the last close becomes 30, while the record's
  // own close of 31 is kept apart as the unadjusted one. The average of 31 agrees with 31'000 /
  // 1'000.
  SendDaily(Daily(June(10, 11), 31));
  Flush();
  EXPECT_EQ(quote.LastClose(), 30);
  EXPECT_EQ(quote.NonAdjustedClose(), 31);
  EXPECT_EQ(quote.Average(), 31);
  EXPECT_TRUE(quote.IsQuoteToday());

  // The disconnection goes in ahead of the close of 28, and that close then leaves the 30 in
  // place.
  Data().AddConnectionStateSafe({.csState = TConnectionState::csDisconnected});
  Data().AddAssetCloseSignalSafe({.AssetID = c_Petr, .dtToday = June(10), .dAdjustedLastDayClose = 28});
  Flush();
  EXPECT_EQ(quote.LastClose(), 30);
}

// The change of the day: against the last close, or the open while there is none.
TEST_F(Intake, TheVariationIsTakenAgainstTheLastCloseElseTheOpen) {
  AddStock(c_Petr);
  DailyQuoteSignalRec day = Daily(June(10, 11), 31);
  // An open that differs from the close tells the two bases apart: 31 against 25 is a change of 24
  // %, 31 against 30 one of about 3.33 %.
  day.dOpen = 25;
  SendDaily(day);
  Flush();
  OnCalc([] { EXPECT_DOUBLE_EQ(Loader().GetAsset(c_Petr)->Quote().GetVariation(), 31.0 / 25 * 100 - 100); });
  Data().AddAssetCloseSignalSafe({.AssetID = c_Petr, .dtToday = June(10), .dAdjustedLastDayClose = 30});
  Flush();
  OnCalc([] { EXPECT_DOUBLE_EQ(Loader().GetAsset(c_Petr)->Quote().GetVariation(), 31.0 / 30 * 100 - 100); });
}

TEST_F(Intake, ADayChangeKeepsTheSettlementAndACancelLowersTheTotals) {
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  // Sent from the calculation thread, the three records wait together. The two of the 10th share a
  // day, so the later one replaces the earlier. That of the 9th keeps its own place, and its
  // settlement of 20.5 becomes the previous one when the day changes.
  OnCalc([] {
    SendDaily(Daily(June(9, 16), 20, 20.5));
    SendDaily(Daily(June(10, 10, 30), 99));  // replaced while it waits
    SendDaily(Daily(June(10, 11), 30));
  });
  Flush();
  EXPECT_EQ(quote.AjusteAnterior(), 20.5);
  EXPECT_EQ(quote.NonAdjustedClose(), 30);
  // The log shows that the replaced record was not processed at all, which the final close of 30
  // alone would not prove.
  EXPECT_FALSE(m_Log.Contains("CloseL:99"));

  // The cancel takes one trade out of the day: 1'000 - 100 = 900 shares, 30'000 - 3'000 = 27'000
  // of volume and 10 - 1 = 9 trades. As a buyer's trade it lowers the buyers' quantity too.
  const IntraSignal trade{.dtDate = June(10, 10, 45), .nQtd = 100, .sVol = 3'000, .TradeType = TTradeType::ttBuyer};
  const QuoteAssetSignal cancel{.QuoteType = TQuoteSignalKind::qskCancel, .Signal = trade};
  OnCalc([&] { Loader().GetAsset(c_Petr)->Quote().AddQuotes({&cancel, 1}); });
  Flush();
  EXPECT_EQ(quote.Qtd(), 900);
  EXPECT_EQ(quote.QtdBuyer(), 900);
  EXPECT_EQ(quote.Volume(), 27'000);
  EXPECT_EQ(quote.Negocios(), 9U);

  // The day's after-market, from 20:00, is not in the record: a trade cancelled there takes nothing off.
  const QuoteAssetSignal late{.QuoteType = TQuoteSignalKind::qskCancel,
                              .Signal = IntraSignal{.dtDate = June(10, 20, 30), .nQtd = 100, .sVol = 3'000}};
  // At 20:30 the trade lies in the after-market, so the totals stay as the first cancel left them.
  OnCalc([&] { Loader().GetAsset(c_Petr)->Quote().AddQuotes({&late, 1}); });
  Flush();
  EXPECT_EQ(std::tuple(quote.Qtd(), quote.Volume(), quote.Negocios()), std::tuple(900, 27'000, 9U));
}

TEST_F(Intake, ThePartsOfTheDayCombineOnlyWhenShown) {
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  DailyQuoteSignalRec bar = Daily(June(10, 11), 30);
  bar.qtType = TQuoteType::qtRegular;
  // The pre-market has the lower low and the earlier open, but its high of 29 is below the regular
  // 30. Shown, the day reads 28, 28, 30 and 1'000 + 50 shares; hidden, it reads 30, 30, 30 and
  // 1'000.
  bar.dOpenPre = bar.dLowPre = 28;
  bar.dHighPre = 29;
  bar.nQtdPre = 50;
  const auto day = [&](TExtendedDailyHoursType setting) {
    // The setting is a global and is changed before the bar is sent again, so that the values
    // carried to the test's thread are worked out under it.
    g_ExtendedDailyHours = setting;
    SendDaily(bar);
    Flush();
    return std::tuple(quote.Open(), quote.Min(), quote.Max(), quote.Qtd());
  };
  EXPECT_EQ(day(TExtendedDailyHoursType::edShow), std::tuple(28, 28, 30, 1'050));
  // The hidden case comes last, which also leaves the global at edNotShow for the tests that
  // follow.
  EXPECT_EQ(day(TExtendedDailyHoursType::edNotShow), std::tuple(30, 30, 30, 1'000));
}

// While the pre-market is not shown, a day that has had only its pre-market gives way to the day before.
TEST_F(Intake, ADayOfOnlyItsPreMarketIsReadOnlyWhileThePreMarketIsShown) {
  AddStock(c_Petr);
  DailyQuoteSignalRec yesterday = Daily(June(9, 16), 20);
  yesterday.qtType = TQuoteType::qtRegular;
  // A pre-market low of minus infinity would swallow every other minimum. The 19 expected below
  // shows that it plays no part while the pre-market is hidden.
  yesterday.dLowPre = NegInfinity;
  yesterday.dMin = 19;
  SendDaily(yesterday);
  Flush();
  DailyQuoteSignalRec today = Daily(June(10, 9), 31);
  // A day of type qtPreMarket with an open of 28 and a volume of 500, but no low of its own; the
  // minimum therefore reads 0 while the pre-market is shown.
  today.qtType = TQuoteType::qtPreMarket;
  today.dOpenPre = 28;
  today.dVolPre = 500;
  SendDaily(today);
  Flush();
  const auto day = [](TExtendedDailyHoursType setting) {
    g_ExtendedDailyHours = setting;
    std::tuple<double, double, double> read;
    // No bar is sent between the two readings, so the getters of the calculation thread's quote
    // must apply the setting at the time of the call.
    OnCalc([&] {
      TCalcAssetQuote& quote = Loader().GetAsset(c_Petr)->Quote();
      read = {quote.GetOpen(), quote.GetVolume(), quote.GetMin()};
    });
    return read;
  };
  EXPECT_EQ(day(TExtendedDailyHoursType::edNotShow), std::tuple(20, 20'000, 19));
  EXPECT_EQ(day(TExtendedDailyHoursType::edShow), std::tuple(28, 500, 0));
  // The global outlives the test, so it is put back.
  g_ExtendedDailyHours = TExtendedDailyHoursType::edNotShow;
}

// While today has had only its pre-market, which is not shown, the close is yesterday's record: once a live asset has
// its adjusted close of today, that is the answer, and that it is used is told once.
TEST_F(Intake, AStaleDailyRecordGivesWayToTheAdjustedClose) {
  AddStock(c_Petr);
  DailyQuoteSignalRec yesterday = Daily(June(9, 16), 20);
  yesterday.qtType = TQuoteType::qtRegular;
  SendDaily(yesterday);
  Flush();
  DailyQuoteSignalRec today = Daily(June(10, 9), 31);
  // With this type, today's record is passed over while the pre-market is hidden, and the close of
  // 31 must not show up.
  today.qtType = TQuoteType::qtPreMarket;
  SendDaily(today);
  Flush();
  const auto close = [] {
    double value = 0;
    OnCalc([&] { value = Loader().GetAsset(c_Petr)->Quote().GetClose(); });
    return value;
  };
  // There is no adjusted close yet, so yesterday's 20 is still the answer and nothing is logged.
  EXPECT_EQ(close(), 20);
  EXPECT_EQ(m_Log.Count("Quote desatualizado"), 0);

  // The last trade is of the 10th, the clock's own day, which makes the adjusted close one of
  // today.
  Data().AddAssetCloseSignalSafe(
      {.AssetID = c_Petr, .dtToday = June(10), .dAdjustedLastClose = 19.5, .dtLastTrade = June(10, 15)});
  Flush();
  EXPECT_EQ(close(), 19.5);
  // Read a second time on purpose: the value stays the same, and the count below shows that the
  // log line is not repeated.
  EXPECT_EQ(close(), 19.5);
  // The line gives both dates day first: the record is of 9 June, the market's day is 10 June.
  EXPECT_EQ(m_Log.Count("#Log#Velmar      TCalcAssetQuote.GetClose: PETR4_B_0 | Quote desatualizado, usando "
                        "AdjustedClose | dqrDate=09/06/2026 16:00:00 | dtMarket=10/06/2026 | AdjClose=19.5"),
            1)
      << m_Log.Text();
}

// A record of an earlier day than the current session only tells the previous settlement.
TEST_F(Intake, ARecordOfAnEarlierDayOnlySetsThePreviousSettlement) {
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  // This record makes the 10th the current session, with a settlement of 30.5. The flush matters:
  // the record of the 9th must arrive after the session is set.
  SendDaily(Daily(June(10, 11), 31, 30.5));
  Flush();
  SendDaily(Daily(June(9, 16), 20, 19.5));
  Flush();
  // Nothing changed of the day, so the connector thread is not told.
  EXPECT_EQ(quote.AjusteAnterior(), 0);
  EXPECT_EQ(quote.NonAdjustedClose(), 31);
  // The calculation thread did take the 19.5 as the previous settlement, while the session's own
  // settlement and date stay those of the 10th.
  OnCalc([] {
    const TCalcAssetQuote& calc = Loader().GetAsset(c_Petr)->Quote();
    EXPECT_EQ(calc.AjusteAnterior(), 19.5);
    EXPECT_EQ(calc.GetAjuste(), 30.5);
    EXPECT_EQ(DateOf(calc.Date()), June(10));
  });
  // Going back a day does not count as a day change.
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.UpdateDaily: ChangeDay "), 0);
}

// At a day change without a previous settlement, a settlement that the asset's two decimals can show is noted.
TEST_F(Intake, ASettlementReceivedAtADayChangeIsNotedWhenItShowsInTheAssetsDigits) {
  AddStock(c_Petr);
  AddStock(c_Vale);
  // With two decimals 105.5 can be shown, but 0.001 comes out as 0.00. Both assets go from a day
  // without a settlement to one that has it, so only the size of the value differs.
  for (const auto& [asset, settlement] : {std::pair(c_Petr, 105.5), std::pair(c_Vale, 0.001)}) {
    SendDaily(Daily(June(9, 16), 20), asset);
    Flush();
    SendDaily(Daily(June(10, 11), 21, settlement), asset);
    Flush();
  }
  // A day that ends with a settlement of its own is not noted.
  SendDaily(Daily(June(11, 11), 22, 106), c_Petr);
  Flush();
  const std::string line = "#Log#AdjustBMF TCalcAssetQuote.UpdateDaily: Ajuste recebido do servidor - AssetID=";
  // One line for PETR4 and one in all: neither VALE3's 0.001 nor the 106 of the 11th left one.
  EXPECT_EQ(m_Log.Count(line + c_Petr.ToString() + " Ajuste=105.5"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count(line), 1);
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.UpdateDaily: ChangeDay " + c_Vale.ToString()), 1);
  // PETR4 changed its day twice, from the 9th to the 10th and on to the 11th. The first record of
  // an asset is no day change.
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.UpdateDaily: ChangeDay " + c_Petr.ToString()), 2);
}

// A state tells its listeners and the connector thread only when something of it changes.
TEST_F(Intake, AStateIsTakenOnlyWhenItChangesAndAnAuctionIsNoted) {
  using enum TTickerState;
  // The listener keeps the state that was left, so its list shows both how often it was told and
  // from where each step came.
  struct TStates final : IAssetStateNotifiable {
    void AssetStateChange(TCustomAssetQuote&, TTickerState a_tsPrevious) override {
      lstPrevious.push_back(a_tsPrevious);
    }
    std::vector<TTickerState> lstPrevious;
  } states;
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  OnCalc([&] {
    TCalcAssetQuote& calc = Loader().GetAsset(c_Petr)->Quote();
    calc.AddStateSubscriber(&states);
    // Of these six states the repeated tsAuctioned is dropped, which leaves five changes,
    // beginning from tsStateNone.
    for (const TTickerState state : {tsOpened, tsAuctioned, tsAuctioned, tsOpened, tsAuctioned, tsSuspended}) {
      calc.AddAssetState({.State = state});
    }
    // The state is the same but its time is new, so the listener is told once more, with
    // tsSuspended as the state before. That makes six calls.
    calc.AddAssetState({.State = tsSuspended, .dtInicio = June(10, 12)});  // a new reopening time
    // The quote was given the address of a local object, so the subscription ends before that
    // object does.
    calc.RemoveStateSubscriber(&states);
  });
  Flush();
  EXPECT_THAT(states.lstPrevious, ElementsAre(tsStateNone, tsOpened, tsAuctioned, tsOpened, tsAuctioned, tsSuspended));
  EXPECT_EQ(quote.TickerState(), tsSuspended);
  // Auctions were entered twice but left once as far as this line goes: a step from an auction to
  // tsSuspended does not write it.
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.AddAssetState : Entrou em Leilão : " + c_Petr.ToString()), 2);
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.AddAssetState : Saiu de Leilão : " + c_Petr.ToString()), 1);
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.AddAssetState : Ativo : " + c_Petr.ToString() +
                        " Ultimo estado:tsAuctioned Novo estado:tsOpened"),
            1);
  // Five lines for six calls to the listener, since the new reopening time is no change of state.
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.AddAssetState : Ativo : "), 5);
}

// Without a last close or an open, the first trading day's change is taken against the offering price.
TEST_F(Intake, OnItsFirstTradingDayTheVariationIsTakenAgainstTheOfferingPrice) {
  AddStock(c_Petr);
  OnCalc([] {
    // A ready description is filled in with only what matters here: the offering price, and a
    // first trading day equal to the clock's day.
    TNewTickerInfo info = TTestLoader::StockInfo("PETR4");
    info.dIPOPrice = 50;
    info.dtFirstTradingDay = June(10);
    Loader().GetAsset(c_Petr)->AddDescription(info);
  });
  DailyQuoteSignalRec day = Daily(June(10, 11), 55);
  // Daily sets the open to the close; it is cleared so that neither an open nor a last close is
  // there to be used first.
  day.dOpen = 0;
  SendDaily(day);
  Flush();
  // 55 / 50 x 100 - 100.
  OnCalc([] { EXPECT_NEAR(Loader().GetAsset(c_Petr)->Quote().GetVariation(), 10, 1e-9); });
  // A day later it is no longer the first trading day, so the offering price drops out. With no
  // base left the change is 0.
  m_Clock.Advance(std::chrono::hours(24));
  OnCalc([] { EXPECT_EQ(Loader().GetAsset(c_Petr)->Quote().GetVariation(), 0); });
}

// A best offer that did not move tells nobody, unless it comes from the price book.
TEST_F(Intake, AnUnchangedBestOfferTellsNobodyUnlessItComesFromThePriceBook) {
  struct TCotation final : ICalcAssetCotationNotifiable {
    // Only this callback is counted; the other two must exist but play no part.
    void CalcAssetTinyBookChange(TCalcAssetQuote&) override { ++nTinyBook; }
    void CalcAssetCotationChange(TCalcAssetQuote&) override {}
    void CalcAssetTheoreticalChange(TCalcAssetQuote&) override {}
    int nTinyBook = 0;
  } listener;
  AddStock(c_Petr);
  OnCalc([&] {
    TCalcAssetQuote& calc = Loader().GetAsset(c_Petr)->Quote();
    calc.AddCotationSubscriber(&listener);
    // Only the buy side is marked as present. The offer is given twice, and the second time
    // nothing has moved, so the count stays at 1.
    const TinyBookAggregatedData bid{.AssetID = c_Petr, .dBuyPrice = 10, .nBuyQtd = 100, .bHasBuy = true};
    calc.AddTinyBook(bid);
    calc.AddTinyBook(bid);
    EXPECT_EQ(listener.nTinyBook, 1);
    // The offer's side is not there, so its zeros change nothing.
    calc.AddTinyBook({.AssetID = c_Petr, .dBuyPrice = 10, .nBuyQtd = 100, .bHasBuy = true, .nSellQtd = 5});
    EXPECT_EQ(listener.nTinyBook, 1);
    // The same values again, but marked as coming from the price book: that alone is enough for a
    // call.
    calc.AddTinyBook({.AssetID = c_Petr, .dBuyPrice = 10, .nBuyQtd = 100, .bHasBuy = true, .bPriceBook = true});
    EXPECT_EQ(listener.nTinyBook, 2);
    // The price is the same and only the quantity goes from 100 to 200, which counts as a move.
    calc.AddTinyBook({.AssetID = c_Petr, .dBuyPrice = 10, .nBuyQtd = 200, .bHasBuy = true});
    EXPECT_EQ(listener.nTinyBook, 3);
    // The sell quantity is still 0: the 5 sent above without its side's flag was not taken.
    EXPECT_EQ(std::tuple(calc.BuyOfferPrice(), calc.BuyOfferQtd(), calc.SellOfferQtd()), std::tuple(10, 200, 0));
    calc.RemoveCotationSubscriber(&listener);
  });
}

// Trades and quote cancels are not the quote's: each kind is counted on one line, and the day is untouched.
TEST_F(Intake, TradesAndQuoteCancelsInTheQuotesBatchAreCountedByKindAndChangeNothing) {
  AddStock(c_Petr);
  SendDaily(Daily(June(10, 11), 31));
  Flush();
  // The payload follows the kind: a trade carries an IntraSignal, a quote cancel only the
  // identifier of a quote. So many trades would flood the log if each had a line of its own.
  std::vector<QuoteAssetSignal> batch(10'000, {.QuoteType = TQuoteSignalKind::qskTrade, .Signal = IntraSignal{}});
  batch.push_back({.QuoteType = TQuoteSignalKind::qskQuoteCancel, .Signal = TQuoteIdentifier{}});
  OnCalc([&] {
    TCalcAssetQuote& calc = Loader().GetAsset(c_Petr)->Quote();
    calc.AddQuotes(batch);
    // Close and quantity are still those of the daily record.
    EXPECT_EQ(std::tuple(calc.GetClose(), calc.GetQtd()), std::tuple(31, 1'000));
  });
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.AddQuotes: " + c_Petr.ToString() + " | Type=Trade Discarded=10000"), 1);
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.AddQuotes: " + c_Petr.ToString() + " | Type=QuoteCancel Discarded=1"), 1);
  // Two lines for 10'001 discarded signals, one for each kind.
  EXPECT_EQ(m_Log.Count("Discarded="), 2);
}

// The quote's listeners: bands and levels only when they change, and a cotation listener that raises is dropped
// without costing the next one its call.
TEST_F(Intake, TheQuoteTellsBandsAndLevelsThatChangeAndDropsAListenerThatRaises) {
  // One type listens to bands, levels and cotations, so the same object can be entered in all
  // three lists. Its flag decides whether the cotation callback throws, after counting the call.
  struct TListener final : IAssetBandNotifiable, IAssetLevelNotifiable, ICalcAssetCotationNotifiable {
    explicit TListener(bool a_bRaises) : bRaises(a_bRaises) {}
    void AssetBandChange(TCustomAssetQuote&, TKindBandType a_kbType) override { lstBands.push_back(a_kbType); }
    void AssetLevelChange(TCustomAssetQuote&) override { ++nLevels; }
    void CalcAssetTinyBookChange(TCalcAssetQuote&) override {}
    void CalcAssetCotationChange(TCalcAssetQuote&) override {
      ++nCotations;
      if (bRaises) throw Exception("broken");
    }
    void CalcAssetTheoreticalChange(TCalcAssetQuote&) override {}
    bool bRaises;
    std::vector<TKindBandType> lstBands;
    int nLevels = 0;
    int nCotations = 0;
  } raising(true), kept(false);
  AddStock(c_Petr);
  // A lambda that returned the quote itself would return a copy. The reference wrapper keeps every
  // call below on the asset's own quote.
  const auto quote = [] { return std::ref(Loader().GetAsset(c_Petr)->Quote()); };
  OnCalc([&] {
    // The raising listener is entered first, so that its exception comes before the other one's
    // turn.
    quote().get().AddCotationSubscriber(&raising);
    quote().get().AddCotationSubscriber(&kept);
    quote().get().AddBandSubscriber(&kept);
    quote().get().AddLevelSubscriber(&kept);
    // The first signal sets both bands, the same one again changes nothing, and the third moves
    // only the upper band from 11 to 12. That gives kbMin, kbMax, kbMax. The reference price
    // changes along with it, without a band call of its own.
    quote().get().AddTunnelSignal({.AssetID = c_Petr, .dMinBand = 9, .dMaxBand = 11, .dReferencePrice = 10});
    quote().get().AddTunnelSignal({.AssetID = c_Petr, .dMinBand = 9, .dMaxBand = 11, .dReferencePrice = 10});
    quote().get().AddTunnelSignal({.AssetID = c_Petr, .dMinBand = 9, .dMaxBand = 12, .dReferencePrice = 10.5});
    EXPECT_THAT(kept.lstBands, ElementsAre(TKindBandType::kbMin, TKindBandType::kbMax, TKindBandType::kbMax));
    EXPECT_EQ(quote().get().ReferencePrice(), 10.5);
  });
  // Each close is flushed on its own, as records of one day would otherwise merge while they wait.
  // Going to 31 and down to 0.5 changes the level; going from 31 to 32 does not.
  for (const double close : {31.0, 32.0, 0.5}) {
    SendDaily(Daily(June(10, 11), close));
    Flush();
  }
  OnCalc([&] {
    EXPECT_EQ(kept.nLevels, 2);  // above 1, then not
    EXPECT_EQ(kept.nCotations, 3);
    // Called for the first close only: the throw cost it its place, while the other listener
    // received all three.
    EXPECT_EQ(raising.nCotations, 1);
    EXPECT_EQ(quote().get().SubscriberCount(), 1);
    quote().get().RemoveCotationSubscriber(&kept);
    quote().get().RemoveBandSubscriber(&kept);
    quote().get().RemoveLevelSubscriber(&kept);
  });
  // Index 0 is the place of the raising listener, and a single line shows that it was not called
  // again.
  EXPECT_EQ(m_Log.Count("TCalcAssetQuote.NotifyCotationChange: nIndex=0 Class="), 1) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" Exception=\"broken\""));
}

// A volatility answer that only carries a message is logged and changes nothing.
TEST_F(Intake, AVolatilityAnswerWithOnlyAMessageIsLoggedAndChangesNothing) {
  using enum TIVRankSubscribeType;
  AddStock(c_Petr);
  OnCalc([] {
    TCalcAssetQuote& quote = Loader().GetAsset(c_Petr)->Quote();
    quote.AddIVRank({c_Petr, stIVRank, June(20), 0.25});
    // A zero that comes with a message is no value: the 0.25 stays and the message goes to the
    // log.
    quote.AddIVRank({c_Petr, stIVRank, June(20), 0, "no data"});
    EXPECT_EQ(quote.IVRank(), 0.25);
    // With a value other than zero the message does not matter, and the value is taken.
    quote.AddIVRank({c_Petr, stIVRank, June(20), 0.4, "a value with a note"});
    EXPECT_EQ(quote.IVRank(), 0.4);
    // A zero without a message is a real answer and replaces the 0.4.
    quote.AddIVRank({c_Petr, stIVRank, June(20), 0});
    EXPECT_EQ(quote.IVRank(), 0);
  });
  EXPECT_EQ(m_Log.Count("#Log#Error       TCalcAssetQuote.AddIVRank : stYpe=" + std::to_string(Ord(stIVRank)) +
                        " strMessage=no data"),
            1);
}

// A take is held back only while it would find one item waiting, to a gap after the take before it.
TEST(Handlers, ATakeThatWouldFindOneMergingItemWaitsForTheGapAfterTheOneBefore) {
  using namespace std::chrono_literals;
  using TPace = TMergingTakePace<>;
  using TClock = TPace::TClock;
  static_assert(TPace::c_Gap == 50us);
  const TClock::time_point start = TClock::now();
  TPace pace;
  EXPECT_EQ(pace.DueAt(start, 1), start) << "the first take";
  pace.Taken(start);
  // Times are counted from the take made at `start`. One item at 10 us is due at 50 us; at 50 us
  // or later it is due at once. With nothing waiting, or with two or more, there is no wait at
  // all, however recent the last take was.
  const struct {
    std::chrono::microseconds at;
    std::size_t waiting;
    std::chrono::microseconds due;
  } cases[] = {{10us, 1, 50us}, {49us, 1, 50us}, {50us, 1, 50us}, {80us, 1, 80us},
               {10us, 0, 10us}, {10us, 2, 10us}, {10us, 60, 10us}};
  for (const auto& test : cases) {
    EXPECT_EQ(pace.DueAt(start + test.at, test.waiting), start + test.due)
        << test.at.count() << " us after, " << test.waiting << " waiting";
  }

  // The wait is awake and in real time; the take is counted when it is made.
  const TClock::time_point taken = TClock::now();
  pace.Taken(taken);
  // The call returns only when the gap has passed, and it counts the take itself: a single item
  // asked for right afterwards has to wait again, though Taken was not called in between.
  pace.AwaitTake(1);
  const TClock::time_point after = TClock::now();
  EXPECT_GE(after - taken, TPace::c_Gap);
  EXPECT_GT(pace.DueAt(after, 1), after);
  EXPECT_EQ(pace.DueAt(after, 2), after);
}

// The library's clock as a pace reads time, so that a test moves it.
struct TDrivenClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<TDrivenClock>;
  // The members of a standard clock, so that the pace can use this type in place of its default
  // one.
  static constexpr bool is_steady = true;
  // Reads the tick count that TTestClock moves, so time stands still unless the test advances it.
  static time_point now() { return time_point(duration(GetNanoTickCount())); }
};

// A flood of one series keeps a bar waiting, so that a pass could take it again and again. Here each delivery lasts the
// pace's gap, so that no take has to wait and a pass that went on would take 50 bars, 50 gaps, before its loop saw
// another message.
TEST(Handlers, APassOverAFloodOfOneSeriesEndsAfterOneTakeAndPostsItselfAgain) {
  using TPace = TMergingTakePace<TDrivenClock>;
  TTestClock clock;
  TRecordingWindow window;
  TPendingStore<int, int> store(window.Handle(), WM_DATASERIE_QUOTE_SIGNAL);
  // Merging adds the bars up, so each delivered number tells how many bars were joined in that
  // take.
  const auto merge = [](int& waiting, int& newer) { waiting += newer; };
  TPace pace;
  // Limits wide enough that neither the 50 items nor the 50 ms end the pass here; it has to stop
  // for another reason.
  const TMergingPass pass{.nFewest = 2, .nMost = 50, .nNanos = 50'000'000};

  store.Send(7, 1, merge);
  ASSERT_THAT(window.TakeIDs(), ElementsAre(WM_DATASERIE_QUOTE_SIGNAL));
  std::vector<int> delivered;
  // Two bars arrive during each delivery and merge into one waiting item of 2. The store is thus
  // not empty when the delivery returns, which is what could keep a pass going.
  const auto flood = [&](const int& bars) {
    delivered.push_back(bars);
    store.Send(7, 1, merge);  // the series brings its next bar meanwhile
    store.Send(7, 1, merge);
    clock.Advance(TPace::c_Gap);
  };
  for (int round = 1; round <= 3; ++round) {
    const std::int64_t start = GetNanoTickCount();
    EXPECT_EQ(DeliverMerged(store, pace, pass, flood), 1U) << "pass " << round;
    // One take lasts exactly one gap on the driven clock, so a longer pass would show here.
    EXPECT_EQ(GetNanoTickCount() - start, std::chrono::nanoseconds(TPace::c_Gap).count()) << "pass " << round;
    // The item that came in during the delivery still waits, so the pass must have posted the
    // message for it.
    EXPECT_THAT(window.TakeIDs(), ElementsAre(WM_DATASERIE_QUOTE_SIGNAL)) << "pass " << round;
  }
  // The first pass finds the single bar sent before the loop, the next two find the pair left by
  // the delivery before them.
  EXPECT_THAT(delivered, ElementsAre(1, 2, 2));

  // Several series waiting are taken one after another; the last, alone then, ends the pass.
  for (const int serie : {8, 9}) store.Send(serie, 1, merge);
  delivered.clear();
  // No bars are sent during these deliveries, so this pass can empty the store.
  const auto once = [&](const int& bars) {
    delivered.push_back(bars);
    clock.Advance(TPace::c_Gap);
  };
  EXPECT_EQ(DeliverMerged(store, pace, pass, once), 3U);
  // Series 7 still holds the pair from the last flood; 8 and 9 have one bar each.
  EXPECT_THAT(delivered, ElementsAre(2, 1, 1));
  EXPECT_THAT(window.TakeIDs(), IsEmpty());
  EXPECT_EQ(store.Count(), 0U);
}

// The wait is counted from the reading that the caller gives, that of the frame which brought the bar.
TEST_F(Intake, ABarHandedOverMoreThan200MillisecondsAfterItsFrameLogsTheLockTime) {
  using namespace std::chrono_literals;
  AddStock(c_Petr);
  // The reading is set back by `since`, as if the frame had come in that long ago. The second
  // argument is used as the hour of the 10th, so both bars are of the same day.
  const auto send = [](std::chrono::milliseconds since, int day) {
    Data().AddQuoteSignalSafe(TDataSerieIdentifier::CreateDailySerie(c_Petr),
                              TSerieItem(Daily(June(10, day), 30)).Bytes(), TDataSerieDataType::dstDaily, 0,
                              GetNanoTickCount() - std::chrono::nanoseconds(since).count());
  };
  // The count is 1 at either call: a second bar of that day takes the place of one that still
  // waits.
  const char* const line = "TCalcDataLoader.AddQuoteSignalSafe: LockTime | Pending=1";
  // Exactly 200 ms is still within the limit; the line appears from 201 ms on.
  OnCalc([&] { send(200ms, 11); });
  EXPECT_EQ(m_Log.Count(line), 0);
  OnCalc([&] { send(201ms, 12); });
  EXPECT_EQ(m_Log.Count(line), 1);
  Flush();
}

TEST_F(Intake, AFailingItemDoesNotHoldUpTheOthers) {
  AddStock(c_Petr);
  const TAssetQuote& vale = AddStock(c_Vale).Quote();
  OnCalc([] {
    // Both items wait when the handler comes to them. The first one fails and is logged, yet
    // VALE3's bar from the same burst must get through.
    SendDaily(QuoteRec{.dtDate = June(10, 11)});  // too short for a daily record
    SendDaily(Daily(June(10, 11), 60), c_Vale);
  });
  Flush();
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ProcessMessage : WM_DATASERIE_QUOTE_SIGNAL"));
  EXPECT_EQ(vale.NonAdjustedClose(), 60);
}

TEST_F(Intake, ABarThatWaitsTakesTheNewerOneOfItsDayWhateverTheirSizes) {
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  // The short record is replaced while it waits, before anyone reads its bytes, so it leaves no
  // error behind.
  OnCalc([] {
    SendDaily(QuoteRec{.dtDate = June(10, 11)});  // too short for a daily record
    SendDaily(Daily(June(10, 12), 60));
  });
  Flush();
  EXPECT_EQ(quote.NonAdjustedClose(), 60);
  EXPECT_FALSE(m_Log.Contains("TCalcDataLoader.ProcessMessage : WM_DATASERIE_QUOTE_SIGNAL"));

  // The other way round: the good bar of 61 gives way to the newer short one, which then fails.
  // The 61 is lost and the quote stays at 60.
  OnCalc([] {
    SendDaily(Daily(June(10, 13), 61));
    SendDaily(QuoteRec{.dtDate = June(10, 14)});
  });
  Flush();
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ProcessMessage : WM_DATASERIE_QUOTE_SIGNAL"));
  EXPECT_EQ(quote.NonAdjustedClose(), 60);
}

TEST_F(Intake, WaitingItemsAreMergedGroupedOrDropped) {
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  OnCalc([] {
    // The two buy offers merge into the newer one, 300 at 11, while the sell offer between them
    // keeps its own side.
    Data().AddTinyBookMessageSafe({c_Petr, 10, 100, TBookSide::bsBuy});
    Data().AddTinyBookMessageSafe({c_Petr, 12, 200, TBookSide::bsSell});
    Data().AddTinyBookMessageSafe({c_Petr, 11, 300, TBookSide::bsBuy});
    // A trade and a cancel of one asset are grouped, so they are discarded together in one line
    // that counts two.
    Data().AddTradeSignalSafe(c_Vale, {}, 0);
    Data().AddTradeCancelSafe({.AssetID = c_Vale});
    SendDaily(Daily(June(10, 11), 30));
    // The daily bar still waits when the quotes of this service are cleared, so its close of 30
    // does not arrive.
    Data().ClearCalcPendingQuotes(*g_ExchangeManager, BrivantoServiceType::nstZephel);
  });
  Flush();
  EXPECT_EQ(std::tuple(quote.BuyOfferPrice(), quote.BuyOfferQtd(), quote.SellOfferPrice()), std::tuple(11, 300, 12));
  EXPECT_EQ(m_Log.Count("[DataNotFound]"), 1);
  EXPECT_TRUE(m_Log.Contains("Discarded=2"));
  EXPECT_EQ(quote.NonAdjustedClose(), 0);
}

// The maturity comes from the wire: one that is no number still keys a place of its own.
TEST_F(Intake, AVolatilityOfAMaturityThatIsNoNumberIsMergedAndDelivered) {
  using enum TIVRankSubscribeType;
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  // A NaN is not equal even to itself, so a key compared with plain == would not find the waiting
  // entry again.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  OnCalc([&] {
    Data().AddIVRankMessageSafe({c_Petr, stIVRank, nan, 0.25});
    // Same asset, kind and maturity as the entry before; the value read at the end is this later
    // one.
    Data().AddIVRankMessageSafe({c_Petr, stIVRank, nan, 0.5});
  });
  Flush();
  EXPECT_EQ(quote.IVRank(), 0.5);
}

TEST_F(Intake, PriceBookUpdatesArriveInOrderAndASecondSubscriberGetsACopy) {
  const IPriceBook& book = AddStock(c_Petr).PriceBook();
  m_Feed.Take();
  Data().SubscribePriceBook(c_Petr);
  // Put in between the subscription and the updates, so that the loop has to carry on after a
  // handler that threw.
  Data().RequestAdjusts(c_Petr);  // its handler throws
  // The updates come from a thread of their own, as they would from a client. All 41 are sent by
  // one thread, so their order is defined.
  TLoopThread().Run([] {
    Data().AddPriceBookMessageSafe({.AssetID = c_Petr,
                                    .Action = TActionType::atFullBook,
                                    .lstBuy = {{{10, 100, 1}}},
                                    .lstSell = {{{99, 100, 1}}}});
    for (int price = 11; price <= 50; ++price) {
      // Each buy goes in at position 0, above the ones before it. In order, this gives the 10 of
      // the full book plus 40 more, with 50 on top and 10 at the bottom; an update out of order
      // would show in the shape. The product with 1.0 makes the price a double, since braces
      // refuse an int variable there.
      Data().AddPriceBookMessageSafe({c_Petr, TActionType::atAdd, 0, TBookSide::bsBuy, 1.0 * price, 100, 1});
    }
  });
  Flush();
  EXPECT_TRUE(m_Log.Contains("ProcessMessage : WM_REQUEST_ADJUSTS AssetData is not supposed to be created"));
  const auto shape = [&] { return std::tuple(book.GetBuyCount(), book.GetTopBuyPrice(), book.GetBottomBuyPrice()); };
  EXPECT_EQ(shape(), std::tuple(41, 50, 10));

  // An empty full book clears only the copy of the test's thread, so what comes back later can
  // only stem from the calculation thread.
  m_Main->AddPriceBookMessage({{.AssetID = c_Petr, .Action = TActionType::atFullBook}});
  Flush();
  ASSERT_EQ(book.GetBuyCount(), 0);
  // The second subscription brings the whole book again, and leaving at once still ends with it.
  // The feed sees one "+depth" for both subscribers and no "-depth" while one remains.
  Data().SubscribePriceBook(c_Petr);
  Data().UnsubscribePriceBook(c_Petr);
  Flush();
  EXPECT_EQ(shape(), std::tuple(41, 50, 10));
  EXPECT_THAT(m_Feed.Take(), ElementsAre("+depth PETR4"));
  // The last subscriber leaves, and only now is the feed asked to stop.
  Data().UnsubscribePriceBook(c_Petr);
  Flush();
  EXPECT_THAT(m_Feed.Take(), ElementsAre("-depth PETR4"));
}

// An asset without calculation data takes no bar of a series but its daily one: each waiting list is discarded
// whole, with its length.
TEST_F(Intake, BarsOfOneSeriesMergeByBarOrByDayAndCancelsByQuote) {
  const auto serie = [](const char* ticker, TSerieLevel level) {
    return TDataSerieIdentifier{{ticker, 'B'}, level, 1};
  };
  // Date and number are the two parts that can decide whether two bars are the same one; the rest
  // of the record stays at its defaults.
  const auto bar = [](TDateTime date, std::uint32_t number) {
    return TSerieItem(QuoteRec{.dtDate = date, .nQuoteNumber = number});
  };
  struct TCase {
    const char* ticker;
    TSerieLevel level;
    std::vector<TQuoteIdentifier> quotes;
    int waiting;
  };
  // A minute bar is the same only if both time and number agree: MIN1 merges, while MIN2 differs
  // in number and MIN3 in the minute. Weekly and yearly bars go by their day alone: WEEK1 merges
  // 11:00 and 15:00 despite their numbers, WEEK2 spans two days, and YEAR1 joins its first two
  // bars and keeps the third.
  const std::vector<TCase> cases{
      {"MIN1", TSerieLevel::lvMinute, {{June(10, 11), 7}, {June(10, 11), 7}}, 1},
      {"MIN2", TSerieLevel::lvMinute, {{June(10, 11), 7}, {June(10, 11), 8}}, 2},
      {"MIN3", TSerieLevel::lvMinute, {{June(10, 11), 7}, {June(10, 11, 1), 7}}, 2},
      {"WEEK1", TSerieLevel::lvWeek, {{June(10, 11), 7}, {June(10, 15), 8}}, 1},
      {"WEEK2", TSerieLevel::lvWeek, {{June(10, 11), 7}, {June(11, 11), 7}}, 2},
      {"YEAR1", TSerieLevel::lvYear, {{June(10, 11), 7}, {June(10, 11), 9}, {June(11), 1}}, 2},
  };
  // Everything is sent within one task, so nothing is taken out before the last item has gone in.
  // Otherwise the lengths of the lists would depend on timing.
  OnCalc([&] {
    for (const TCase& test : cases) {
      for (const TQuoteIdentifier& quote : test.quotes) {
        Data().AddQuoteSignalSafe(serie(test.ticker, test.level), bar(quote.dtDate, quote.nQuoteNumber).Bytes(),
                                  TDataSerieDataType::dstQuote, 0, GetNanoTickCount());
      }
    }
    // A cancel takes the place of the quote that it names and of no other of that day.
    Data().AddQuoteSignalSafe(serie("CANC1", TSerieLevel::lvMinute), bar(June(10, 11), 7).Bytes(),
                              TDataSerieDataType::dstQuote, 0, GetNanoTickCount());
    // Date and number match the waiting bar, so the cancel replaces it and one item is left.
    Data().AddQuoteCancelSafe(serie("CANC1", TSerieLevel::lvMinute), {June(10, 11), 7});
    Data().AddQuoteSignalSafe(serie("CANC2", TSerieLevel::lvWeek), bar(June(10, 11), 7).Bytes(),
                              TDataSerieDataType::dstQuote, 0, GetNanoTickCount());
    // Same day but another hour and number. A bar would merge by its day here; a cancel does not,
    // so both wait and two are discarded.
    Data().AddQuoteCancelSafe(serie("CANC2", TSerieLevel::lvWeek), {June(10, 12), 8});
    // The flags take no part in the series' key, and the bar that replaces a waiting one brings its own.
    for (const bool newer : {false, true}) {
      TDataSerieIdentifier flagged = serie("FLAG1", TSerieLevel::lvMinute);
      // The two rounds set the flags the opposite way. The first bar has only HasModifiedSerie,
      // the second only Adjusted.
      flagged.HasModifiedSerie = !newer;
      flagged.Adjusted = newer;
      Data().AddQuoteSignalSafe(flagged, bar(June(10, 11), 7).Bytes(), TDataSerieDataType::dstQuote, 0,
                                GetNanoTickCount());
    }
  });
  Flush();
  // Built with the flags of the second round: one discarded item under this name shows both that
  // the bars merged and whose flags were kept.
  TDataSerieIdentifier newer = serie("FLAG1", TSerieLevel::lvMinute);
  newer.HasModifiedSerie = false;
  newer.Adjusted = true;
  EXPECT_TRUE(m_Log.Contains("[SignalError] | " + newer.ToString() + " Discarded=1"));
  for (const TCase& test : cases) {
    EXPECT_EQ(m_Log.Count(fmt::format("TCalcDataLoader.ProcessDataSerieSignal: [SignalError] | {} Discarded={}",
                                      serie(test.ticker, test.level).ToString(), test.waiting)),
              1)
        << test.ticker;
  }
  EXPECT_TRUE(m_Log.Contains("[SignalError] | " + serie("CANC1", TSerieLevel::lvMinute).ToString() + " Discarded=1"));
  EXPECT_TRUE(m_Log.Contains("[SignalError] | " + serie("CANC2", TSerieLevel::lvWeek).ToString() + " Discarded=2"));
}

TEST_F(Intake, ADroppedLiveConnectionKeepsTheQuotesOfReplaysAndAReplayTradeMakesNoAsset) {
  // Same ticker as the live stock but on exchange '1', so only the exchange tells the two apart.
  const TAssetIdentifier replay{"PETR4", '1'};
  const TDataSerieIdentifier live{c_Vale, TSerieLevel::lvMinute, 1};
  const TDataSerieIdentifier replayed{replay, TSerieLevel::lvMinute, 1};
  OnCalc([&] {
    // Entered in the daemon's own exchange manager, the one that is passed to the clearing below;
    // there it can tell that '1' is a replay.
    Daemon().ExchangeManager().AddExchangeInfo(
        {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
    for (const auto& serie : {live, replayed}) {
      Data().AddQuoteSignalSafe(serie, TSerieItem(QuoteRec{.dtDate = June(10, 11)}).Bytes(),
                                TDataSerieDataType::dstQuote, 0, GetNanoTickCount());
    }
    Data().AddTradeSignalSafe(replay, {}, 0);
    // One bar of each kind waits. Only the live one belongs to the dropped service, hence the
    // Count=1 below.
    Data().ClearCalcPendingQuotes(Daemon().ExchangeManager(), BrivantoServiceType::nstZephel);
  });
  Flush();
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ClearCalcPendingQuotes : " + live.ToString()));
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ClearCalcPendingQuotes : Count=1"));
  // The live bar was removed before its turn, so the handler has nothing to say about it.
  EXPECT_FALSE(m_Log.Contains("[SignalError] | " + live.ToString()));
  // The replay's bar did survive the clearing: it reached the handler, which found no asset for
  // it.
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ProcessDataSerieSignal: [AssetNotFound] | " + replayed.ToString() +
                             " Discarded=1"));
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ProcessTradeSignal: [AssetNotFound] | " +
                             TDataSerieIdentifier::CreateTradeSerie(replay).ToString() + " Discarded=1"));
  // Neither the bar nor the trade of the replay created the asset that they name.
  OnCalc([&] { EXPECT_EQ(Loader().GetAsset(replay), nullptr); });
}

TEST_F(Intake, OnlyTheLastChecksumOfASeriesIsTakenAndOneWithoutItsPagesIsDropped) {
  const TDataSerieIdentifier serie = TDataSerieIdentifier::CreateTradeSerie(c_Petr);
  // Builds a result with so many page entries, all of them null, and so many dates, so that the
  // numbers in the log tell which result was handled.
  const auto result = [&](std::size_t pages, std::size_t dates) {
    return ChecksumResult{.DataSerieID = serie,
                          .PageSeries = std::vector<std::shared_ptr<TPageDataSerie>>(pages),
                          .lstDates = std::vector<TQuoteIdentifier>(dates)};
  };
  AddStock(c_Petr);
  OnCalc([&] {
    // Three results of one series wait together, and the last one, with one page entry and one
    // date, takes the place of the others. The log must therefore say 1 and 1, not 2 and 1 or 0
    // and 3.
    Loader().AddChecksumDataSerieFixSafe(result(2, 1));
    Loader().AddChecksumDataSerieFixSafe(result(0, 3));
    Loader().AddChecksumDataSerieFixSafe(result(1, 1));
    // VALE3's result has neither pages nor dates. The total of one line below shows that it added
    // none.
    Loader().AddChecksumDataSerieFixSafe(ChecksumResult{.DataSerieID = TDataSerieIdentifier::CreateTradeSerie(c_Vale)});
  });
  Flush();
  EXPECT_EQ(m_Log.Count("TCalcDataLoader.ProcessChecksumSignal: "), 1);
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ProcessChecksumSignal: " + serie.ToString() +
                             " | Inconsistent sizes: [PageDataSerie] 1 <> 1 [ListQuoteID]"));
}

TEST_F(Intake, AnInvalidAssetIsMarkedOnBothSidesAndInTheStoreAsTheServersWord) {
  const velmar::TAsset& main = AddStock(c_Petr);
  Data().SetAssetInvalid(c_Petr);
  Flush();
  // The mark is set on the calculation side and has to reach the asset of the test's thread as
  // well.
  EXPECT_FALSE(main.IsValid());
  OnCalc([] {
    EXPECT_FALSE(Loader().GetAsset(c_Petr)->IsValid());
    // The ticker store keeps its own record of the asset, with a flag that says the server is the
    // source of the mark.
    const TNewTickerInfo* held = Loader().TickerInfoManager()->GetTicker(c_Petr);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->bIsInvalid);
    EXPECT_TRUE(held->bFromServer);
  });
}

TEST_F(Intake, AFullBookDropsTheUpdatesThatWaitBeforeItAndASmallBookOfNoAssetIsLogged) {
  AddStock(c_Petr);
  OnCalc([] {
    // Two updates wait for PETR4 when its full book comes in; that book describes the whole state,
    // so they are no longer needed.
    Data().AddBookMessageSafe({.AssetID = c_Petr, .Action = TActionType::atAdd});
    Data().AddBookMessageSafe({.AssetID = c_Petr, .Action = TActionType::atAdd});
    // A full book with no updates of its asset waiting clears nothing and logs nothing, which
    // keeps the count below at one.
    Data().AddBookMessageSafe({.AssetID = c_Vale, .Action = TActionType::atFullBook});
    Data().AddBookMessageSafe({.AssetID = c_Petr, .Action = TActionType::atFullBook});
    Data().AddTinyBookMessageSafe({{"XPTO3", 'B'}, 10, 100, TBookSide::bsBuy});
  });
  Flush();
  EXPECT_EQ(m_Log.Count("TCalcDataLoader.AddBookMessageSafe Clear List: "), 1);
  EXPECT_TRUE(m_Log.Contains("#Log#Error       TCalcDataLoader.AddBookMessageSafe Clear List: " + c_Petr.ToString()));
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ProcessTinyBook: [AssetNil] | XPTO3_B_0"));
}

TEST_F(Intake, ATheoreticalPriceMakesItsAssetAndAStateReachesOnlyOneThatExists) {
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  const TAssetIdentifier unknown{"XPTO3", 'B'};
  const TAssetIdentifier stateless{"XPTO4", 'B'};
  // PETR4 takes both kinds as usual. The two unknown tickers get one kind each, so whatever
  // creates an asset can be told apart.
  Data().AddNewTheoreticalPriceSafe({c_Petr, 10.4, 500});
  Data().AddNewAssetStateSafe({.AssetID = c_Petr, .State = TTickerState::tsAuctioned});
  Data().AddNewTheoreticalPriceSafe({unknown, 20, 100});
  Data().AddNewAssetStateSafe({.AssetID = stateless, .State = TTickerState::tsAuctioned});
  Flush();
  EXPECT_EQ(std::tuple(quote.TheoreticalPrice(), quote.TheoreticalQtd()), std::tuple(10.4, 500));
  EXPECT_EQ(quote.TickerState(), TTickerState::tsAuctioned);
  OnCalc([&] {
    EXPECT_NE(Loader().GetAsset(unknown), nullptr);
    // A state alone is dropped when its asset is not there.
    EXPECT_EQ(Loader().GetAsset(stateless), nullptr);
  });
}

// Sixty assets' trades wait: one wake-up serves fifty of them and wakes the handler again for the rest.
TEST_F(Intake, AWakeUpServesAtMostFiftyAssetsTrades) {
  // Written on the calculation thread and read on the test's. The -1 would show that the task had
  // not run, which a 0 could not.
  std::atomic<int> afterFirst = -1;
  OnCalc([&] {
    // The first trade posts the wake-up; the other 59 join a store that is no longer empty.
    for (int asset = 0; asset < 60; ++asset) Data().AddTradeSignalSafe({"T" + std::to_string(asset), 'B'}, {}, 0);
    // Queued behind that one wake-up but ahead of the one the handler posts for the rest, so the
    // task sees the log after exactly one serving: 50 lines, with 10 still to come.
    PostTask(Daemon().ThreadID(), [&] { afterFirst = m_Log.Count("[DataNotFound]"); });
  });
  Flush();
  EXPECT_EQ(afterFirst, 50);
  EXPECT_EQ(m_Log.Count("[DataNotFound]"), 60);
}

// Notes a "|" wherever another message ran in between.
class History : public TEngineTest, private IConnectorSender {
 protected:
  // The fixture itself is the connector that the calculation thread sends to. The global is set
  // once the base class has started the threads and cleared before the base class ends them.
  History() { g_ConnectorSender = this; }
  ~History() override { g_ConnectorSender = nullptr; }

  // Two trades a day, and so to a frame, numbered from 1.
  std::shared_ptr<TPageDataSerie> Trades(int days) {
    ForceDirectories(m_strFolder);
    auto serie = std::make_shared<TPageDataSerie>(m_strFolder, m_Serie, nullptr, TPageDataSerieOptions{true});
    // Halving i puts two trades on each day: Trades(3) holds numbers 1 to 6 on the 1st, 2nd and
    // 3rd of June.
    for (int i = 0; i < 2 * days; ++i) serie->Add(IntraSignal{June(1 + i / 2, 11), i + 1U});
    return serie;
  }

  std::string Forward(const std::vector<std::shared_ptr<TPageDataSerie>>& answers) {
    // All answers are handed over in one task, so they wait together and their order of sending is
    // put to the test.
    OnCalc([&] {
      for (const auto& answer : answers) Data().AddDataSerieHistorySafe({.DataSerieID = m_Serie}, answer, true);
    });
    Flush();
    // The text is not cleared between calls; a second Forward in one test returns the first one's
    // text as well.
    return m_strSent;
  }

  const TDataSerieIdentifier m_Serie = TDataSerieIdentifier::CreateTradeSerie(c_Petr);
  const std::string m_strFolder = GetUserDirPath() + "pages/";
  int m_nProgressRefusals = 0;  // so many progress reports throw
  // Moves the test clock during a progress report, so that handling a message seems to take this
  // long.
  std::chrono::milliseconds m_ProgressTakes{0};

 private:
  void Note(const std::string& text) {
    const std::int32_t pass = CalcLoopCounter;
    // The loop counter changes from one message to the next. What is sent within one pass is
    // joined by a space; a new pass starts with "|". As -1 is no counter value seen before, the
    // first note starts with "|" too.
    m_strSent += (std::exchange(m_nLastPass, pass) != pass ? "|" : " ") + text;
  }
  void AddQuoteHistorySafe(TDataSerieQuote quote) override {
    Note(std::to_string(quote.pQuote.As<IntraSignal>().nTradeNumber) + (quote.bIsLast ? " last" : ""));
  }
  void AddProgressSafe(const TDataSerieProgress& progress) override {
    // Time passes before the report can fail, so a refused report takes as long as one that is
    // accepted.
    clock_control::Advance(m_ProgressTakes);
    if (m_nProgressRefusals > 0) {
      --m_nProgressRefusals;
      throw Exception("connector gone");
    }
    Note(std::to_string(progress.nProgress) + "%");
  }
  void AddQuoteRTSafe(TDataSerieQuote) override {}
  void AddOfferBookSafe(BookOfferUpdateSignal) override {}
  void AddAdjustment(const TAdjustmentRec&) override {}
  void AddInvalidTicker(const TAssetIdentifier&) override {}

  std::string m_strSent;
  std::int32_t m_nLastPass = -1;
};

TEST_F(History, GoesOneFramePerMessageAndOneAnswerAfterTheOther) {
  // Three days go out as three messages, and the last trade carries the end mark. An answer
  // without trades has none to mark, so it sends a progress of 100% instead. The third answer
  // starts only after the second is done.
  EXPECT_EQ(Forward({Trades(3), Trades(0), Trades(2)}), "|1 2|3 4|5 6 last|100%|1 2|3 4 last");
}

TEST_F(History, AnAnswerThatFailsOnItsWayDoesNotHoldUpTheNext) {
  // The first empty answer loses its only report, so it leaves no text. The two answers behind it
  // must still go out in full.
  m_nProgressRefusals = 1;
  EXPECT_EQ(Forward({Trades(0), Trades(1), Trades(0)}), "|1 2 last|100%");
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ProcessMessage : WM_DATA_SERIE_HISTORY connector gone"));
}

TEST_F(History, AFrameThatCannotBeLoadedEndsTheAnswer) {
  const auto trades = Trades(3);
  // Saved and then released from memory, the frames have to be read from their files again when
  // they are sent.
  trades->SaveToFile();
  trades->ReleaseMemory();
  // One file of the three days is taken away, and .at would throw if there were no second file.
  ASSERT_TRUE(DeleteFile(ListFiles(m_strFolder).at(1).strPath));
  // The first day goes out, the second cannot be loaded, and the third is not tried. A 100% closes
  // the answer in place of the end mark that no trade could carry.
  EXPECT_EQ(Forward({trades}), "|1 2|100%");
  EXPECT_TRUE(m_Log.Contains("#Log#Error       TCalcDataLoader.HandleDataSerieHistory"));
}

// A message of a second or more is logged and counted in the statistic of its bucket.
TEST_F(History, ASlowMessageIsReportedWithItsBucket) {
  using namespace std::chrono_literals;
  // The bucket is the highest of 1, 5 and 10 seconds that was reached, next to the time in seconds
  // with two decimals: 12'345 ms gives 12.35 and "10sec". At 999 ms nothing is reported.
  const struct {
    std::chrono::milliseconds took;
    const char* statistic;
  } cases[] = {{999ms, nullptr},
               {1'500ms, "WM_DATA_SERIE_HISTORY|1.50|1sec"},
               {5'500ms, "WM_DATA_SERIE_HISTORY|5.50|5sec"},
               {12'345ms, "WM_DATA_SERIE_HISTORY|12.35|10sec"}};
  for (const auto& test : cases) {
    // A new capture for each case holds only its own statistics. The log runs on through the whole
    // test, so its lines are compared with the count taken before.
    const TStatisticCapture statistics;
    const int before = m_Log.Count("TCalcDataLoader.ProcessMessage(WM_DATA_SERIE_HISTORY): ");
    m_ProgressTakes = test.took;
    // An answer without trades makes exactly one progress report, so the clock moves once, by the
    // time of the case.
    Forward({Trades(0)});
    const std::vector<std::string> sent = statistics.Of(TVelmarStatisticType::stDelayCalc);
    if (!test.statistic) {
      EXPECT_THAT(sent, IsEmpty());
      EXPECT_EQ(m_Log.Count("TCalcDataLoader.ProcessMessage(WM_DATA_SERIE_HISTORY): "), before);
      continue;
    }
    EXPECT_THAT(sent, ElementsAre(test.statistic));
    EXPECT_EQ(m_Log.Count("TCalcDataLoader.ProcessMessage(WM_DATA_SERIE_HISTORY): "), before + 1);
  }
}

}  // namespace
}  // namespace velmar::test
