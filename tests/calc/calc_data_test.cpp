// An asset's calculation data on the real calculation thread: refused as shipped, and, with the refusal lifted, its
// series found, created, shared and freed.
#include "calc/calc_data.h"
#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "engine.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "series/calc_adjust_asset.h"
#include "series/period_data_serie.h"
#include "series/trade_data_serie.h"
#include "series/volume_profile_data_serie.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using enum TFrequencySerieUpdate;

// A chart that takes whatever its series tells it.
class TQuietView final : public IPriceSerieView {
 public:
  const TAssetIdentifier& AssetID() const override { return c_Petr; }
  // Matches the real-time frequency that the tests pass when they register this view.
  TFrequencySerieUpdate GetCurrentFrequency() const override { return fsuRealTime; }
  void OnNewProgress(std::int32_t) override {}
  void RefreshConsistency(bool) override {}
  void RefreshData() override {}
  void RefreshData(bool, std::int32_t, TDataChangeAction, std::int32_t) override {}
  void RefreshData(bool, const TQuoteIdentifier&, TDataChangeAction, std::int32_t) override {}
  void NotifyCandleClose(std::int32_t) override {}
  void NotifyEmptyData(bool) override {}
};

class CalcData : public TEngineTest {
 protected:
  // Dereferences what the loader finds, so the stock must have been added first. Call it on the
  // calculation thread, inside OnCalc.
  static TCalcAsset& CalcAsset() { return *Loader().GetAsset(c_Petr); }
  // Sends one daily bar with four equal prices the way the market-data clients do, as raw record
  // bytes. The bar is handled on the calculation thread, so a test has to flush before it looks at
  // the result.
  static void SendDaily(TDateTime date, double close, double settlement = 0) {
    DailyQuoteSignalRec bar;
    bar.dtDate = date;
    bar.dOpen = bar.dMax = bar.dMin = bar.dClose = close;
    bar.nQtd = 1'000;
    bar.sVolume = 1'000 * close;
    bar.nNegocios = 10;
    bar.sAjuste = settlement;
    Data().AddQuoteSignalSafe(TDataSerieIdentifier::CreateDailySerie(c_Petr), RecordBytes(bar),
                              TDataSerieDataType::dstDaily, 0, GetNanoTickCount());
  }
};

TEST_F(CalcData, AsShippedItIsRefusedAndTheQuoteStillWorks) {
  const TAssetQuote& quote = AddStock(c_Petr).Quote();
  OnCalc([] {
    try {
      Loader().CreateData(CalcAsset());
      // Reaching this line means that nothing was raised. Without it the test would pass when the
      // data is created after all.
      ADD_FAILURE() << "created";
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), "AssetData is not supposed to be created");
    }
    EXPECT_EQ(CalcAsset().Data(), nullptr);
    EXPECT_EQ(CalcAsset().CalcData(), nullptr);
  });
  // The refusal must not cost the asset its quote: the same daily value still sets the close.
  SendDaily(June(10, 11), 31);
  Flush();
  EXPECT_EQ(quote.NonAdjustedClose(), 31);
}

class LiftedCalcData : public CalcData {
 protected:
  // The member m_Lifted is constructed before this body runs, so the refusal is already lifted
  // when CreateData is called. The feed is emptied in between, which leaves the first test with
  // the requests of the data alone.
  LiftedCalcData() {
    AddStock(c_Petr);
    m_Feed.Take();
    OnCalc([] { Loader().CreateData(CalcAsset()); });
    Flush();
  }
  // Valid only on the calculation thread and while the asset has its data.
  static TCalcData& Own() { return *CalcAsset().CalcData(); }

  TCalcDataRefusalLifted m_Lifted;
};

TEST_F(LiftedCalcData, StartsWithTheDailySerieSubscribedAndAFolder) {
  EXPECT_THAT(m_Feed.Take(), testing::IsSupersetOf({"+daily PETR4", "+tiny PETR4"}));
  OnCalc([] {
    ASSERT_NE(CalcAsset().CalcData(), nullptr);
    EXPECT_EQ(CalcAsset().Data(), CalcAsset().CalcData());
    ASSERT_NE(Own().DailyDataSerie(), nullptr);
    // No trade series is made at the start; it comes with the first request that needs it. The
    // daily series is therefore the single one held.
    EXPECT_EQ(Own().TradeDataSerie(), nullptr);
    EXPECT_EQ(Own().DataSeries().size(), 1U);
    EXPECT_TRUE(Own().IsBaseDailyOnly());
    EXPECT_TRUE(Own().SaveDataSerie());
    EXPECT_FALSE(Own().GetIsIPO());
    EXPECT_TRUE(DirectoryExists(Own().PathToFile()));
    EXPECT_TRUE(Own().PathToFile().ends_with("/database/assets/PETR4_B_0/")) << Own().PathToFile();
  });
}

TEST_F(LiftedCalcData, DailyValuesReachItsDailySerie) {
  SendDaily(June(9, 16), 20, 19.5);
  SendDaily(June(10, 11), 31, 30.5);
  Flush();
  OnCalc([] {
    ASSERT_EQ(Own().GetAbsoluteDailyCount(), 2);
    // Negative indices count from the end: -1 is the last day and -2 the one before it, here 9
    // June with its settlement of 19.5.
    EXPECT_EQ(Own().GetDailyAjuste(-2), 19.5);
    EXPECT_EQ(Own().GetDailyBar(0, TBarPrices::Raw).dClose, 20);
    EXPECT_EQ(Own().GetDailyBar(1, TBarPrices::Raw).dtDate, June(10));
    // The bar accessor raises past the end, while the single-value accessors below answer with a
    // neutral value: 0 for a close or a date, minus infinity for an after-market close.
    EXPECT_THROW(Own().GetDailyBar(2, TBarPrices::Raw), Exception);
    EXPECT_EQ(Own().GetDailyClose(1, true), 31);
    EXPECT_EQ(Own().GetDailyClose(2, false), 0);
    EXPECT_EQ(Own().GetDailyDate(-1), 0);
    EXPECT_EQ(Own().GetDailyAfterClose(5, false), -std::numeric_limits<double>::infinity());
    // Without a trade series there is no trade to return, and asking for one gives null instead of
    // failing.
    EXPECT_EQ(Own().GetTrade(0), nullptr);
  });
}

TEST_F(LiftedCalcData, ARequestIsNormalisedAndSharesItsSerie) {
  OnCalc([] {
    // Static because the view stays registered when the lambda ends, and the series keep a pointer
    // to it.
    static TQuietView view;
    const auto take = [](TSerieLevel level, int offset, int factor, TDateTime start = 0, TDateTime end = 0) {
      return Own().Registrate(level, offset, factor, &view, start, end, fsuRealTime, false);
    };
    // The factor 7 means nothing for a one-day bar, so the request is brought to the form of the
    // base daily series and gets that very object.
    EXPECT_EQ(take(TSerieLevel::lvDay, 1, 7), Own().DailyDataSerie());
    // Minutes are capped at 720, half a day. Asking for 1,000 and for 720 must therefore lead to
    // one shared series, and a Renko offset of 1 is raised to 2 in the same way.
    TCustomDataSerie* minutes = take(TSerieLevel::lvMinute, 1'000, 1);
    EXPECT_EQ(minutes->DataSerieID().Offset, 720);
    EXPECT_EQ(take(TSerieLevel::lvMinute, 720, 1), minutes);
    EXPECT_EQ(take(TSerieLevel::lvRenko, 1, 1)->DataSerieID().Offset, 2);

    // For a volume profile the range is part of what is looked up: the same dates share a series,
    // and an end one day later makes another.
    TCustomDataSerie* june = take(TSerieLevel::lvVolume, 1, 2, June(1), June(10));
    EXPECT_EQ(take(TSerieLevel::lvVolume, 1, 2, June(1), June(10)), june);
    TCustomDataSerie* other = take(TSerieLevel::lvVolume, 1, 2, June(1), June(11));
    EXPECT_NE(other, june);
    EXPECT_EQ(dynamic_cast<TVolumeProfileDataSerie&>(*other).EndDate(), June(11));
    // The daily one, the 720 minutes, the Renko and two volume profiles. The repeated requests
    // added none.
    EXPECT_EQ(Own().DataSeries().size(), 5U);
    EXPECT_FALSE(Own().IsBaseDailyOnly());
  });
}

// A level that no series is built for is reported, and the user gets a daily series built on the base daily one.
TEST_F(LiftedCalcData, ALevelWithoutASerieIsReportedAndFallsBackToADailySerie) {
  const TStatisticCapture statistics;
  OnCalc([&] {
    static TQuietView view;
    // No series is built for lvNone, which makes it the level to test the fallback with.
    TCustomDataSerie* fallback = Own().Registrate(TSerieLevel::lvNone, 1, 1, &view, 0, 0, fsuRealTime, false);
    ASSERT_NE(fallback, nullptr);
    // The fallback is an object of its own on top of the base series, so the data now holds two.
    EXPECT_NE(fallback, Own().DailyDataSerie());
    EXPECT_EQ(fallback->DataSerieID().Level, TSerieLevel::lvDay);
    EXPECT_EQ(fallback->BaseDataSerie(), Own().DailyDataSerie());
    EXPECT_EQ(Own().DataSeries().size(), 2U);
  });
  EXPECT_EQ(statistics.Of(TVelmarStatisticType::stWrongSerie).size(), 1U);
}

// Every series but the base trade series builds its values again, each with its own log line.
TEST_F(LiftedCalcData, AnUpdateRebuildsEverySerieButTheTrades) {
  std::string strMinutes;
  std::string strDaily;
  OnCalc([&] {
    static TQuietView view;
    // The trade series is registered so that its absence from the log means something.
    ASSERT_NE(Own().Registrate(TSerieLevel::lvTrade, 1, 1, &view, 0, 0, fsuRealTime, false), nullptr);
    ASSERT_NE(Own().TradeDataSerie(), nullptr);
    // The names are copied here, on the thread that owns the series, because the log is compared
    // after the lambda has ended.
    strMinutes = Own().Registrate(TSerieLevel::lvMinute, 5, 1, &view, 0, 0, fsuRealTime, false)->ToString();
    strDaily = Own().DailyDataSerie()->ToString();
    Own().UpdateDataSeries();
  });
  EXPECT_EQ(m_Log.Count("TCalcDaemon.UpdateDataSeries : "), 2) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TCalcDaemon.UpdateDataSeries : " + strMinutes));
  EXPECT_TRUE(m_Log.Contains("TCalcDaemon.UpdateDataSeries : " + strDaily));
}

TEST_F(LiftedCalcData, AnUnusedSerieIsFreedAMinuteAfterItsLastUserLeft) {
  OnCalc([&] {
    TQuietView view;
    TCustomDataSerie* minutes = Own().Registrate(TSerieLevel::lvMinute, 5, 1, &view, 0, 0, fsuRealTime, false);
    ASSERT_EQ(minutes->SGDBSubscriberCount(), 1);
    Own().Unreg(minutes, &view);
    // Leaving does not free the series: it sets the time from which it may go, so a user who comes
    // back soon finds it again.
    EXPECT_GT(minutes->ReleaseTime(), 0);
    EXPECT_FALSE(Own().ReleaseObjects());
  });
  // 59 seconds are not enough, while 59 + 2 = 61 are past the minute. The daily series stays,
  // since the data itself needs it.
  m_Clock.Advance(std::chrono::seconds(59));
  OnCalc([] { EXPECT_FALSE(Own().ReleaseObjects()); });
  m_Clock.Advance(std::chrono::seconds(2));
  OnCalc([] {
    EXPECT_TRUE(Own().ReleaseObjects());
    EXPECT_EQ(Own().DataSeries().size(), 1U);
  });
  EXPECT_TRUE(m_Log.Contains("TCalcData.ReleaseObjects: AddToUnsubscribeCandidates AssetID=PETR4"));
}

TEST_F(LiftedCalcData, ANewerRequestOutlivesAnOlderLetGo) {
  OnCalc([] {
    const TDataSerieIdentifier minutes{c_Petr, TSerieLevel::lvMinute, 1'000};
    // The 5 is the time of the request, which a later release is compared with.
    TCustomDataSerie* serie = Own().RequestQuoteSerie(minutes, {}, {}, 5, 1, fsuRealTime);
    ASSERT_NE(serie, nullptr);
    EXPECT_EQ(serie->DataSerieID().Offset, 720);
    EXPECT_EQ(serie->RequestTime(), 5);
    EXPECT_TRUE(serie->InUseByMain());
    // A second request finds the same series and moves its request time from 5 to 7.
    EXPECT_EQ(Own().RequestQuoteSerie(minutes, {}, {}, 7, 1, fsuRealTime), serie);

    // The release names the series by the identifier that it really has, with 720 minutes instead
    // of the 1,000 asked for.
    const TDataSerieIdentifier normalised = serie->DataSerieID();
    // 6 is older than the request of 7, so it belongs to a user already replaced and is ignored. 8
    // is newer and lets go, and that one is logged.
    Own().UnRequestQuoteSerie(normalised, 6);
    EXPECT_TRUE(serie->InUseByMain());
    Own().UnRequestQuoteSerie(normalised, 8);
    EXPECT_FALSE(serie->InUseByMain());
  });
  EXPECT_EQ(m_Log.Count("TCalcData.UnRequestQuoteSerie: "), 1);
}

TEST_F(LiftedCalcData, RealTimeItemsReachTheirSerieAndOtherKindsAreDropped) {
  OnCalc([] {
    static TQuietView view;
    TCustomDataSerie* minutes = Own().Registrate(TSerieLevel::lvMinute, 1, 1, &view, 0, 0, fsuRealTime, false);
    const TDataSerieIdentifier id = minutes->DataSerieID();
    std::vector<QuoteAssetSignal> batch;
    for (int minute = 0; minute < 4; ++minute) {
      QuoteRec bar{.dtDate = June(10, 11, minute), .dOpen = 10, .dMax = 11, .dMin = 9, .dClose = 10.5, .nQtd = 10};
      batch.push_back({.DataSerieID = id, .QuoteType = TQuoteSignalKind::qskQuote, .Signal = TSerieItem(bar)});
    }
    // A cast makes a kind that the enumeration does not name, to show that it is dropped and
    // logged as Unknown rather than taken for a quote.
    for (const auto kind : {TQuoteSignalKind::qskTrade, TQuoteSignalKind::qskCancel, TQuoteSignalKind{9}}) {
      batch.push_back({.DataSerieID = id, .QuoteType = kind, .Signal = IntraSignal{}});
    }
    Own().AddQuotes(batch);
    // The four bars got through although the same batch holds three items of other kinds.
    EXPECT_EQ(minutes->Size(), 4);
    EXPECT_EQ(minutes->GetDate(3), June(10, 11, 3));
  });
  const std::vector<std::string> lines = m_Log.Lines();
  for (const char* kind : {"Trade", "Cancel", "Unknown"}) {
    const std::string end = std::string(" | Discarded ") + kind;
    EXPECT_EQ(std::ranges::count_if(lines, [&](const std::string& line) { return line.ends_with(end); }), 1) << kind;
  }
}

// A batch of more than three items is told to the series' views once, at its end; a smaller one item by item.
TEST_F(LiftedCalcData, ABatchOfMoreThanThreeItemsIsToldOnceAtItsEnd) {
  struct TCountingView final : IPriceSerieView {
    const TAssetIdentifier& AssetID() const override { return c_Petr; }
    TFrequencySerieUpdate GetCurrentFrequency() const override { return fsuRealTime; }
    void OnNewProgress(std::int32_t) override {}
    void RefreshConsistency(bool) override {}
    void RefreshData() override {}
    // Both ways of telling the view about a value count, so the total does not depend on which one
    // the series uses.
    void RefreshData(bool, std::int32_t, TDataChangeAction, std::int32_t) override { ++nTold; }
    void RefreshData(bool, const TQuoteIdentifier&, TDataChangeAction, std::int32_t) override { ++nTold; }
    void NotifyCandleClose(std::int32_t) override {}
    void NotifyEmptyData(bool) override {}
    int nTold = 0;
  } view;
  OnCalc([&] {
    TCustomDataSerie* minutes = Own().Registrate(TSerieLevel::lvMinute, 1, 1, &view, 0, 0, fsuRealTime, false);
    const TDataSerieIdentifier id = minutes->DataSerieID();
    const auto batch = [&](int first, int count) {
      std::vector<QuoteAssetSignal> items;
      for (int minute = first; minute < first + count; ++minute) {
        // The minute is added as a fraction of a day, because the numbers run past 59: the last of
        // the 1,008 bars falls on the next day.
        const QuoteRec bar{.dtDate = June(10, 10) + minute / 1'440.0, .dOpen = 10, .dMax = 11, .dMin = 9, .dClose = 10};
        items.push_back({.DataSerieID = id, .QuoteType = TQuoteSignalKind::qskQuote, .Signal = TSerieItem(bar)});
      }
      view.nTold = 0;
      Own().AddQuotes(items);
      return view.nTold;
    };
    // Three items are told one by one, four as one. The border lies between these two batches.
    EXPECT_EQ(batch(0, 3), 3);
    EXPECT_EQ(batch(3, 4), 1);
    EXPECT_EQ(minutes->Size(), 7);
    // The 1,001 items are noted as a flood and stored all the same: 7 + 1,001 = 1,008.
    EXPECT_EQ(batch(7, 1'001), 1);
    EXPECT_EQ(minutes->Size(), 1'008);  // a flood is only noted
    Own().Unreg(minutes, &view);
  });
  EXPECT_EQ(m_Log.Count("#Log#Error       TCalcData.AddQuotes: Flood Quotes : 1001"), 1);
  EXPECT_EQ(m_Log.Count("Flood Quotes"), 1);
}

// A daily value dated with a time is stored at the start of its day, and the server is blamed once.
TEST_F(LiftedCalcData, ADailyValueWithATimeIsStoredAtItsDayAndLoggedOnce) {
  OnCalc([] {
    DailyQuoteRec bar;
    bar.dtDate = June(9, 16);
    bar.dOpen = bar.dMax = bar.dMin = bar.dClose = 20;
    bar.nQuoteNumber = 7;
    bar.sAjuste = 19.5;
    // The second argument chooses the day, not the bar's own dtDate, which stays at 9 June for the
    // next call too. The result is the position of the bar.
    EXPECT_EQ(Own().AddQuoteDaily(bar, June(9, 10, 30)), 0);
    EXPECT_EQ(Own().GetDailyAjuste(-2), 0);  // one day alone has no day before it
    bar.dClose = 21;
    bar.sAjuste = 20.5;
    EXPECT_EQ(Own().AddQuoteDaily(bar, June(10, 10, 30)), 1);
    ASSERT_EQ(Own().GetAbsoluteDailyCount(), 2);
    EXPECT_EQ(Own().GetDailyDate(0), June(9));
    // The quote number 7 that came with the bar is not kept in the daily series.
    EXPECT_EQ(Own().GetDailyBar(1, TBarPrices::Raw).nQuoteNumber, 0U);
    EXPECT_EQ(Own().GetDailyClose(1, false), 21);
    EXPECT_EQ(Own().GetDailyAjuste(-2), 19.5);
  });
  // Both values came with a time, but the complaint is written just once.
  EXPECT_EQ(m_Log.Count(" : Server sending Date with hours"), 1);
  EXPECT_TRUE(m_Log.Contains("TCalcData.AddQuoteDaily: " + TDataSerieIdentifier::CreateDailySerie(c_Petr).ToString()))
      << m_Log.Text();
}

// An index moves in whole points; any other asset by its own increment, to its display digits.
TEST_F(LiftedCalcData, ThePriceIncrementIsTheAssetsOwnUnlessItIsAnIndex) {
  const TAssetIdentifier dji{"DJI", 'B'};
  AddStock(dji);
  OnCalc([&] {
    TNewTickerInfo info = TTestLoader::StockInfo("PETR4");
    // The description brings the increment of 0.01. The index below gets 1 without one.
    CalcAsset().AddDescription(info);
    EXPECT_DOUBLE_EQ(Own().GetPriceIncrement(), 0.01);
    Loader().CreateData(*Loader().GetAsset(dji));
    EXPECT_EQ(Loader().GetAsset(dji)->CalcData()->GetPriceIncrement(), 1);
  });
}

TEST_F(LiftedCalcData, TheClockTellsItsListenersByPriorityEveryFiveSeconds) {
  struct TListener final : ICalcSGDBIntervalNotifiable {
    TListener(std::vector<std::pair<int, TDateTime>>& a_Calls, int a_nName) : Calls(a_Calls), nName(a_nName) {}
    // Noted before the exception, so the failing call is visible in the list too.
    void OnIntervalChange(TDateTime dtDate) override {
      Calls.emplace_back(nName, dtDate);
      if (nName == 3) throw Exception("broken");
    }
    std::vector<std::pair<int, TDateTime>>& Calls;
    int nName;
  };
  std::vector<std::pair<int, TDateTime>> calls;
  TListener five(calls, 5), one(calls, 1), broken(calls, 3);
  OnCalc([&] {
    // The clock is off as long as nobody listens, and the first listener turns it on.
    EXPECT_FALSE(Own().IntervalClockEnabled());
    Own().AddNotifiable(&five, 5);
    Own().AddNotifiable(&one, 1);
    Own().AddNotifiable(&five, 0);  // kept once, at its first priority
    Own().AddNotifiable(&broken, 3);
    EXPECT_TRUE(Own().IntervalClockEnabled());
  });
  // 7.25 seconds hold one whole step of five, so the listeners hear 11:00:05 and not the current
  // time, and hear it once.
  m_Clock.Advance(std::chrono::milliseconds(7'250));  // 11:00:07.250
  Settle(Daemon().ThreadID());
  const TDateTime tick = June(10, 11) + 5.0 / 86'400;
  ASSERT_EQ(calls.size(), 3U);
  // The order is that of the priorities 1, 3, 5 and not that of registration. The exception of the
  // second does not keep the third from its call.
  EXPECT_EQ(calls[0].first, 1);
  EXPECT_EQ(calls[1].first, 3);
  EXPECT_EQ(calls[2].first, 5);
  // Compared in whole milliseconds, since the two dates are fractions of a day computed in
  // different ways and may differ in their last bits.
  EXPECT_EQ(DateTimeToMilliseconds(calls[0].second), DateTimeToMilliseconds(tick));
  EXPECT_TRUE(m_Log.Contains("TCustomCalcSGDB.NotificaIntervalChange : ERROR=broken"));

  calls.clear();
  m_Clock.Advance(std::chrono::seconds(5));
  Settle(Daemon().ThreadID());
  EXPECT_EQ(calls.size(), 2U);  // the broken one left
  OnCalc([&] {
    // The listeners are local objects, so they leave before the test ends. The broken one was
    // already dropped.
    Own().RemoveNotifiable(&one);
    Own().RemoveNotifiable(&five);
  });
}

// The adjustment record outlives the data: once the data is gone, it must not read it.
TEST_F(LiftedCalcData, FreedDataIsUnboundFromItsAdjustments) {
  OnCalc([] {
    // Taken before the data is freed, because Own() has nothing to return afterwards.
    TCalcAdjustAsset* adjust = Own().AdjustAsset();
    ASSERT_NE(adjust, nullptr);
    CalcAsset().AdoptData(nullptr);
    const TAdjustmentRec split{
        .AssetID = c_Petr, .atTipo = AdjustType::ajtDesdobramento, .dValue = 2, .dtAjuste = June(5)};
    // With a single event, its own checksum is also that of the list, so the list is accepted.
    adjust->AddAdjustList({&split, 1}, AdjustmentChecksum(split));
    // No bars are bound any more, so the price comes back as it was given.
    EXPECT_EQ(adjust->AjustaPreco(true, June(1), 10), 10);
  });
}

// Over its own daily bars: a dividend listed after a split of the same day is paid on shares that the split has
// already multiplied, so its amount is scaled by the split before it is set against the previous close. A price of
// the very moment of the events is not adjusted.
TEST_F(LiftedCalcData, ADividendAfterASplitOfTheSameDayIsScaledByTheSplit) {
  SendDaily(June(1, 16), 18);
  // The last close before the events. Had the amount been set against the 18 of the day before,
  // the factor would differ.
  SendDaily(June(2, 16), 20);
  Flush();
  // The order within the list counts: the split scales the amounts gathered when it is reached, so
  // it stands before the dividend here as it does in the rule being tested.
  const std::vector<TAdjustmentRec> events = {
      {.atTipo = AdjustType::ajtDesdobramento, .dValue = 0.5, .dtAjuste = June(3), .bAfetaPreco = true},
      {.atTipo = AdjustType::ajtDividendo, .dValue = -1, .dtAjuste = June(3), .bSoma = true, .bAfetaPreco = true},
  };
  OnCalc([&] {
    TCalcAdjustAsset* adjust = Own().AdjustAsset();
    ASSERT_NE(adjust, nullptr);
    adjust->AddAdjustList(events, ListChecksum(events));
    // The amount -1 becomes -0.5 against the close of 20: 1 - 0.5 / 20 = 0.975, after the split's 0.5.
    EXPECT_DOUBLE_EQ(adjust->AjustaPreco(true, June(2, 16), 20), 20 * 0.5 * 0.975);
    // The last millisecond before the events gets the same factor as the day before: 20 x 0.5 x
    // 0.975 = 9.75.
    EXPECT_DOUBLE_EQ(adjust->AjustaPreco(true, June(3) - OneMillisecond, 20), 9.75);
    EXPECT_EQ(adjust->AjustaPreco(true, June(3), 20), 20);
  });
}

TEST_F(LiftedCalcData, ReadsItsLastDailyBars) {
  SendDaily(June(8, 16), 18);
  SendDaily(June(9, 16), 20);
  SendDaily(June(10, 11), 31);
  Flush();
  OnCalc([] {
    ASSERT_NE(Own().GetLastDailyQuote(), nullptr);
    EXPECT_EQ(Own().GetLastDailyQuote()->dClose, 31);
    ASSERT_NE(Own().GetSecondToLastDailyQuote(), nullptr);
    EXPECT_EQ(Own().GetSecondToLastDailyQuote()->dClose, 20);
    std::int32_t nPos = -1;
    // Only the start of the day matches. With a time of noon nothing is found, and the position
    // after that miss is 1, the bar of that day.
    EXPECT_TRUE(Own().FindDailyCote(June(9), nPos));
    EXPECT_EQ(nPos, 1);
    EXPECT_FALSE(Own().FindDailyCote(June(9, 12), nPos));
    EXPECT_EQ(nPos, 1);
  });
}

TEST_F(LiftedCalcData, HandsHistoryAndProgressOnlyToSeriesItHolds) {
  OnCalc([] {
    static TQuietView view;
    TCustomDataSerie* minutes = Own().Registrate(TSerieLevel::lvMinute, 1, 1, &view, 0, 0, fsuRealTime, false);
    const TDataSerieIdentifier id = minutes->DataSerieID();
    Own().AddQuoteSerieProgress(id, 40);
    EXPECT_EQ(minutes->DownloadProgress(), 40);

    std::vector<QuoteRec> bars;
    for (int minute = 0; minute < 10; ++minute) {
      bars.push_back({.dtDate = June(10, 10, minute), .dOpen = 10, .dMax = 11, .dMin = 9, .dClose = 10, .nQtd = 1});
    }
    // The page stands for what a server would send. bPreventInitialize is set because the test
    // fills it by hand.
    auto page = std::make_shared<TPageDataSerie>("", id, nullptr, TPageDataSerieOptions{.bPreventInitialize = true});
    for (const QuoteRec& bar : bars) page->Add(bar);
    Own().AddDataSerieHistory(id, page, {.DataSerieID = id, .nCandles = 10'000});
    // The history sets the progress to 100, whatever was reported before.
    EXPECT_EQ(minutes->DownloadProgress(), 100);
    EXPECT_EQ(minutes->Size(), 10);

    // A series of 15 minutes was never registered. Both calls below have to say so in the log and
    // go on, without creating it.
    const TDataSerieIdentifier missing{c_Petr, TSerieLevel::lvMinute, 15};
    Own().AddDataSerieHistory(missing, page, {.DataSerieID = missing});
    Own().CreateSerieLocally(missing);

    // The last three bars before the clock and the one they end with.
    const std::unique_ptr<TPageDataSerie> window = Own().GetLocalDataSerie({.DataSerieID = id, .nCandles = 3});
    ASSERT_NE(window, nullptr);
    // Three candles were asked for and four come back, from 10:06 to 10:09, as the closing one is
    // not counted.
    ASSERT_EQ(window->Count(), 4);
    EXPECT_EQ(window->GetItem<QuoteRec>(0)->dtDate, June(10, 10, 6));
    EXPECT_EQ(window->GetItem<QuoteRec>(3)->dtDate, June(10, 10, 9));
    // A begin after every bar gives nothing.
    EXPECT_EQ(Own().GetLocalDataSerie({.DataSerieID = id, .qidBegin = {June(10, 10, 30), 0}}), nullptr);
    Own().Unreg(minutes, &view);
  });
  EXPECT_TRUE(m_Log.Contains("TCalcData.AddDataSerieHistory : Cannot update serie history. "));
  EXPECT_TRUE(m_Log.Contains("TCalcData.CreateSerieLocally: ")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TCalcData.GetLocalDataSerie: "));
  EXPECT_TRUE(m_Log.Contains("| First="));
}

// A replay's local window ends at the replay clock, or at an earlier end that the request names.
TEST_F(LiftedCalcData, AReplaysLocalWindowEndsAtTheReplayClock) {
  const TAssetIdentifier replay{"PETR4", '1'};
  OnCalc([] {
    // The replay exchange has to be known before an asset is added under it, or the asset would
    // not be taken for a replay.
    Daemon().ExchangeManager().AddExchangeInfo(
        {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
  });
  Data().AddReplayAsset(replay, c_Petr, June(10, 10));
  // Moves the replay to 10:05, although bars up to 10:09 are loaded below. The window must not
  // show what the replay has not reached.
  Daemon().Post(WM_REPLAY_SYNC_CLOCK, ReplayClockRec{June(10, 10, 5), Now(), false, 1});
  Flush();
  OnCalc([&] {
    static TQuietView view;
    TCalcData* data = Loader().GetAsset(replay)->CalcData();
    ASSERT_NE(data, nullptr);
    TCustomDataSerie* minutes = data->Registrate(TSerieLevel::lvMinute, 1, 1, &view, 0, 0, fsuRealTime, false);
    const TDataSerieIdentifier id = minutes->DataSerieID();
    auto page = std::make_shared<TPageDataSerie>("", id, nullptr, TPageDataSerieOptions{.bPreventInitialize = true});
    for (int minute = 0; minute < 10; ++minute) {
      page->Add(QuoteRec{.dtDate = June(10, 10, minute), .dOpen = 10, .dMax = 11, .dMin = 9, .dClose = 10, .nQtd = 1});
    }
    data->AddDataSerieHistory(id, page, {.DataSerieID = id, .nCandles = 10'000});
    ASSERT_EQ(minutes->Size(), 10);
    // Turns a window into its first and last minute, so that one string shows both ends. A missing
    // window reads as none instead of being dereferenced.
    const auto window = [&](TQuoteIdentifier qidEnd) {
      const std::unique_ptr<TPageDataSerie> local =
          data->GetLocalDataSerie({.DataSerieID = id, .qidEnd = qidEnd, .nCandles = 3});
      if (!local) return std::string("none");
      return FormatDateTime("hh:nn", local->GetItem<QuoteRec>(0)->dtDate) + "-" +
             FormatDateTime("hh:nn", local->GetItem<QuoteRec>(local->Count() - 1)->dtDate);
    };
    // The window closes with 10:05 and has the three bars before it, so it starts at 10:02. An end
    // of 10:03 moves both borders back, and one of 10:08 is cut to the clock.
    EXPECT_EQ(window({}), "10:02-10:05");
    EXPECT_EQ(window({June(10, 10, 3), 0}), "10:00-10:03");
    EXPECT_EQ(window({June(10, 10, 8), 0}), "10:02-10:05");  // the replay has not got there yet
    data->Unreg(minutes, &view);
  });
}

TEST_F(LiftedCalcData, ACandleCloseResetFindsEachSeriesOrSaysWhatIsMissing) {
  // Declared outside the lambdas because the series keeps pointing to it from one to the next.
  TQuietView view;
  TDataSerieIdentifier minute;
  OnCalc(
      [&] { minute = Own().Registrate(TSerieLevel::lvMinute, 1, 1, &view, 0, 0, fsuRealTime, false)->DataSerieID(); });
  const TDataSerieIdentifier fiveMinutes(c_Petr, TSerieLevel::lvMinute, 5, 1);
  const TDataSerieIdentifier vale(c_Vale, TSerieLevel::lvMinute, 1, 1);
  // One identifier for each outcome: a series that exists, an asset without that series, and an
  // asset that was never added.
  Data().NotifyResetCandleCloseTimer({minute, fiveMinutes, vale});
  Flush();
  const std::string line = "#Log#Calc        TCalcDaemon.HandleResetDataSerieCandleCloseTimer: ";
  EXPECT_TRUE(m_Log.Contains(line + "Count=3")) << m_Log.Text();
  EXPECT_EQ(m_Log.Count(line + minute.ToString()), 1) << m_Log.Text();
  // A line that goes on after the name would carry a remark about something missing, so the
  // trailing space must not be found for the series that exists.
  EXPECT_FALSE(m_Log.Contains(line + minute.ToString() + " ")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(line + fiveMinutes.ToString() + " DataSerie=nill")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(line + vale.ToString() + " Asset=nill")) << m_Log.Text();
}

// What the market-data clients hand in reaches the asset's own series on the calculation thread. With no connector
// thread to forward it to, a history answer goes to the series too.
TEST_F(LiftedCalcData, TradesProgressAndHistoryReachItsSeries) {
  TQuietView view;
  TDataSerieIdentifier minute;
  OnCalc([&] {
    minute = Own().Registrate(TSerieLevel::lvMinute, 1, 1, &view, 0, 0, fsuRealTime, false)->DataSerieID();
    // The trade sent below is stored only if this series is there to take it.
    Own().Registrate(TSerieLevel::lvTrade, 1, 1, &view, 0, 0, fsuRealTime, false);
  });
  // Progress is checked before the history is sent, because the history would set it to 100.
  Data().AddQuoteSerieProgressSafe(minute, 40);
  Flush();
  OnCalc([&] { EXPECT_EQ(Own().FindDataSerie(minute)->DownloadProgress(), 40); });

  auto page = std::make_shared<TPageDataSerie>("", minute, nullptr, TPageDataSerieOptions{.bPreventInitialize = true});
  for (int at = 0; at < 10; ++at) {
    page->Add(QuoteRec{.dtDate = June(10, 10, at), .dOpen = 10, .dMax = 11, .dMin = 9, .dClose = 10, .nQtd = 1});
  }
  Data().AddDataSerieHistorySafe({.DataSerieID = minute, .nCandles = 10'000}, page, false);
  Data().AddTradeSignalSafe(
      c_Petr, {.dtDate = June(10, 10, 59), .nTradeNumber = 1, .dPrice = 30, .nQtd = 100, .sVol = 3'000}, 0);
  Flush();
  OnCalc([&] {
    TCustomDataSerie* bars = Own().FindDataSerie(minute);
    EXPECT_EQ(bars->DownloadProgress(), 100);
    EXPECT_EQ(bars->Size(), 10);
    ASSERT_NE(Own().TradeDataSerie(), nullptr);
    EXPECT_EQ(Own().TradeDataSerie()->Size(), 1);
    Own().Unreg(bars, &view);
    Own().Unreg(Own().TradeDataSerie(), &view);
  });
  // Had the loader found no asset or no data, it would have said so in the log instead of failing.
  EXPECT_FALSE(m_Log.Contains("Asset not found to add history")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("[DataNotFound]")) << m_Log.Text();
}

// The server describes an asset that it had refused: the data subscribes all of its series again.
TEST_F(LiftedCalcData, ADescriptionOfARefusedAssetSubscribesItsSeriesAgain) {
  // Marks the asset as refused. The feed is then emptied, so what is found at the end was caused
  // by the description.
  OnCalc([] { CalcAsset().SetIsValid(false); });
  m_Feed.Take();
  OnCalc([] {
    TNewTickerInfo info;
    info.AssetID = c_Petr;
    // Tells a description that came from the server from one made locally, since the former is
    // what lifts the refusal.
    info.bFromServer = true;
    CalcAsset().AddDescription(info);
  });
  EXPECT_THAT(m_Feed.Take(), testing::IsSupersetOf({"+daily PETR4", "+tiny PETR4"}));
}

TEST_F(LiftedCalcData, AnIndexMovesInWholePoints) {
  const TAssetIdentifier ibov{"IBOV", 'B'};
  // No description is given, so the increment of 1 has to come from the ticker being that of an
  // index.
  AddStock(ibov);
  OnCalc([&] {
    Loader().CreateData(*Loader().GetAsset(ibov));
    EXPECT_EQ(Loader().GetAsset(ibov)->CalcData()->GetPriceIncrement(), 1);
  });
}

// A book map stands on the trade series, made first, fills itself here and moves on while the market trades.
TEST_F(LiftedCalcData, ABookMapStandsOnTheTradesAndMovesOnWhileTheMarketTrades) {
  TQuietView view;
  OnCalc([&] {
    EXPECT_EQ(Own().TradeDataSerie(), nullptr);
    // Asking for the map alone is enough: the trade series it stands on did not exist before this
    // call and exists after it.
    TCustomDataSerie* map = Own().Registrate(TSerieLevel::lvBookMap, 4, 1, &view, 0, 0, fsuRealTime, false);
    ASSERT_NE(Own().TradeDataSerie(), nullptr);
    EXPECT_EQ(map->BaseDataSerie(), Own().TradeDataSerie());
    // The map is complete at once, as it fills itself from the trades held here and waits for no
    // download.
    EXPECT_EQ(map->LoadingProgress(), 100);
    EXPECT_EQ(map->Size(), 0);  // no trades yet
    IntraSignal trade{.dtDate = June(10, 10, 59), .nTradeNumber = 1, .dPrice = 30, .nQtd = 100, .sVol = 3'000};
    // The trade goes to the trade series, and the map grows with it because it is built on that
    // series.
    Own().TradeDataSerie()->AddQuote(RecordBytes(trade), true);
    EXPECT_EQ(map->Size(), 1);
  });
  // Advances the clock, lets the calculation thread finish what that sets off, and then reads the
  // size on that thread.
  const auto sizeAfter = [&](std::chrono::milliseconds step) {
    m_Clock.Advance(step);
    Settle(Daemon().ThreadID());
    std::int32_t size = 0;
    OnCalc([&] { size = Own().FindDataSerie({c_Petr, TSerieLevel::lvBookMap, 4})->Size(); });
    return size;
  };
  // A closed market adds no slots.
  const std::int32_t closed = sizeAfter(std::chrono::milliseconds(200));
  Loader().AddNewAssetStateSafe({.AssetID = c_Petr, .State = TTickerState::tsOpened});
  Flush();
  // No time passes here, so any growth comes from the opening itself, which catches up with the
  // clock.
  const std::int32_t opened = sizeAfter(std::chrono::milliseconds(0));
  EXPECT_GT(opened, closed);
  // With the market open, 100 milliseconds bring two more slots, one for every 50.
  EXPECT_EQ(sizeAfter(std::chrono::milliseconds(100)), opened + 2);
  OnCalc([&] {
    TCustomDataSerie* map = Own().FindDataSerie({c_Petr, TSerieLevel::lvBookMap, 4});
    Own().Unreg(map, &view);
  });
}

// The requests for all of an asset's series, and the program-wide hour settings, reach the data on its thread.
TEST_F(LiftedCalcData, WholeAssetRequestsAndNewHourSettingsReachItsSeries) {
  // The hour settings are globals that other tests use too. The destructor puts them back even
  // when a failed ASSERT leaves the test early.
  struct TSavedHours {
    TExtendedHoursType eh = g_ExtendedHours;
    TExtendedDailyHoursType ed = g_ExtendedDailyHours;
    ~TSavedHours() {
      g_ExtendedHours = eh;
      g_ExtendedDailyHours = ed;
    }
  } saved;
  // Known starting values, so that the later changes are real changes.
  g_ExtendedHours = TExtendedHoursType::ehNotShow;
  g_ExtendedDailyHours = TExtendedDailyHoursType::edNotShow;
  TQuietView view;
  const TDataSerieIdentifier minute{c_Petr, TSerieLevel::lvMinute, 1, 1};
  // The pointer is used across several lambdas. It stays good as long as the view is registered,
  // that is until the Unreg at the end.
  TCustomDataSerie* bars = nullptr;
  OnCalc([&] { bars = Own().Registrate(TSerieLevel::lvMinute, 1, 1, &view, 0, 0, fsuRealTime, false); });
  SendDaily(June(9, 16), 20);
  Flush();
  m_Feed.Take();

  std::string daily;
  OnCalc([&] { daily = Own().DailyDataSerie()->DataSerieID().ToString(); });
  Data().RequestAllDataSeries(c_Petr, June(1), June(10));
  Data().UpdateAllDataSeries(c_Petr);
  Flush();
  // The exchange has not started its requests, so the daily bars' request waits for it.
  EXPECT_TRUE(m_Log.Contains(fmt::format("TCustomDataSerie.RequestQuoteSerieFromServer: {}[{} - {}]", daily,
                                         TQuoteIdentifier{June(1)}.ToString(), TQuoteIdentifier{June(10)}.ToString())))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TCalcDaemon.HandleUpdateAllDataSeries : " + c_Petr.ToString())) << m_Log.Text();

  // Writing the global is not enough: the series keep their own copy, which is renewed when the
  // refresh is handled on their thread.
  g_ExtendedHours = TExtendedHoursType::ehGrouped;
  Data().RefreshExtendedHours();
  Flush();
  OnCalc([&] { EXPECT_EQ(bars->ExtendedHours(), TExtendedHoursType::ehGrouped); });
  // A refresh of one series first applies a setting that it has not taken yet.
  g_ExtendedHours = TExtendedHoursType::ehShow;
  Data().RefreshDataSerie(minute);
  Flush();
  OnCalc([&] { EXPECT_EQ(bars->ExtendedHours(), TExtendedHoursType::ehShow); });

  g_ExtendedDailyHours = TExtendedDailyHoursType::edShow;
  Data().RefreshExtendedDailyHours();
  Flush();
  OnCalc([&] {
    // Daily bars have a setting of their own, so the change above for the intraday series did not
    // reach them.
    EXPECT_EQ(Own().DailyDataSerie()->ExtendedDailyHours(), TExtendedDailyHoursType::edShow);
    Own().Unreg(bars, &view);
  });
}

// The trades that a replay asks for come from the live asset's trade series when it holds them.
TEST_F(LiftedCalcData, AReplayTakesTheTradesThatTheLiveAssetHolds) {
  const TAssetIdentifier replay{"PETR4", '1'};
  TQuietView view;
  OnCalc([&] {
    Daemon().ExchangeManager().AddExchangeInfo(
        {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
    // The live asset needs a trade series, registered by a user, to have something that the replay
    // can take.
    Own().Registrate(TSerieLevel::lvTrade, 1, 1, &view, 0, 0, fsuRealTime, false);
    std::uint32_t number = 0;
    for (const int minute : {0, 30, 59}) {
      const IntraSignal trade{
          .dtDate = June(10, 10, minute), .nTradeNumber = ++number, .dPrice = 30, .nQtd = 100, .sVol = 3'000};
      Own().TradeDataSerie()->AddQuote(RecordBytes(trade), true);
    }
  });
  Data().AddReplayAsset(replay, c_Petr, June(10, 10));
  Flush();
  OnCalc([&] {
    TCalcData* data = Loader().GetAsset(replay)->CalcData();
    ASSERT_NE(data, nullptr);
    TCustomDataSerie* trades = data->Registrate(TSerieLevel::lvTrade, 1, 1, &view, 0, 0, fsuRealTime, false);
    ASSERT_TRUE(trades->IsReplay());
    // The request has no dates. The three trades are there when the call returns, so nothing has
    // to come from the server, and the progress says 100.
    trades->RequestSerieValues({}, {}, 0);
    EXPECT_EQ(trades->Size(), 3);
    EXPECT_EQ(trades->DownloadProgress(), 100);
    EXPECT_TRUE(m_Log.Contains("| Added Locally | Size=3 |")) << m_Log.Text();
    data->Unreg(trades, &view);
    // Both series let go of the view, each through the data that owns it, before the local view
    // ends.
    Own().Unreg(Own().TradeDataSerie(), &view);
  });
}

// A calculator that notes the replay dates it is sent back to.
class TReplayCalc final : public TCalcIndicatorData {
 public:
  TReplayCalc(std::int32_t nID, TCustomCalcSGDB* pdbData, ParamArray lstParams)
      : TCalcIndicatorData(nID, IndicatorType::itAverage, pdbData, std::move(lstParams), 1, 0, false) {}

  // Static because the calculators are created by the factory below. The dates of all of them land
  // in one list, so a call to the wrong asset's calculator would show up as an extra entry.
  static inline std::vector<TDateTime> s_lstGoBack;
  void CreateIndicatorValues() override { Lines()[0].clear(); }
  void PrepareReplayAction(const ReplayActionRec& a_repActionRec) override {
    s_lstGoBack.push_back(a_repActionRec.dtDate);
  }
};

// Going back in a replay, when the server allows it, moves the replay asset's quote and its calculators to the date
// gone back to; any other action, and the same action on an asset that is not replayed, moves neither.
TEST_F(LiftedCalcData, GoingBackInAReplayTakesTheQuoteAndTheCalculatorsBackToo) {
  const TAssetIdentifier replay{"PETR4", '1'};
  const auto GoBack = [](TDateTime date, bool bCanGoBack) {
    return ReplayActionRec{static_cast<TReplayAction>(9), date, bCanGoBack};
  };
  // Asks the asset's indicator manager for an average on one-minute bars, which makes it create a
  // calculator through the registered factory.
  const auto Calculator = [](const TAssetIdentifier& id) {
    return Loader().GetAsset(id)->IndicatorManager()->RequestIndicatorDataSerie(-1, TSerieLevel::lvMinute, 1, 1,
                                                                                IndicatorType::itAverage, {}, nullptr);
  };
  // The list outlives a test, so what an earlier run left in it has to go.
  TReplayCalc::s_lstGoBack.clear();
  OnCalc([] {
    Daemon().ExchangeManager().AddExchangeInfo(
        {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
    // The register is emptied first, so that the only calculator for the average is the one that
    // takes notes.
    ClearIndicatorCalculators();
    RegisterIndicatorCalculator(IndicatorType::itAverage,
                                [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
                                  return MakeCalculator<TReplayCalc>(nID, data, std::move(list));
                                });
  });
  Data().AddReplayAsset(replay, c_Petr, June(9, 10));
  Flush();
  OnCalc([&] {
    ASSERT_NE(Loader().GetAsset(replay), nullptr);
    ASSERT_NE(Loader().GetAsset(replay)->CalcData(), nullptr);
    ASSERT_NE(Calculator(replay), nullptr);
    // The live asset gets a calculator too. Without one the test could not show that the live side
    // is left alone.
    ASSERT_NE(Calculator(c_Petr), nullptr);
  });
  // Four actions of which the last alone should work: the first is a play, the second is not
  // allowed, and the third is for an asset that is not a replay. The last has a date of its own,
  // 10:30, so it can be told from the others.
  Data().PrepareReplayAction(replay, {TReplayAction::repPlay, June(9, 11), true});
  Data().PrepareReplayAction(replay, GoBack(June(9, 11), false));
  Data().PrepareReplayAction(c_Petr, GoBack(June(9, 11), true));
  Data().PrepareReplayAction(replay, GoBack(June(9, 10, 30), true));
  Flush();
  OnCalc([&] {
    EXPECT_THAT(TReplayCalc::s_lstGoBack, ElementsAre(June(9, 10, 30)));
    // The quote stands at the date gone back to, with the quote number 0. The live quote below is
    // still the empty one.
    EXPECT_EQ(Loader().GetAsset(replay)->Quote().QuoteID(), (TQuoteIdentifier{June(9, 10, 30), 0}));
    EXPECT_EQ(Loader().GetAsset(c_Petr)->Quote().QuoteID(), TQuoteIdentifier{});
    // The calculators come from the test's factory, so they are destroyed before the register is
    // cleared for the tests that follow.
    Loader().GetAsset(replay)->DestroyIndicators();
    CalcAsset().DestroyIndicators();
    ClearIndicatorCalculators();
  });
}

// The intake hands an asset's trades to its trade series, once there is one, and a new main frequency to the series
// that it names.
TEST_F(LiftedCalcData, TradesReachTheTradeSerieAndAFrequencyTheSerieItNames) {
  const IntraSignal trade{.dtDate = June(10, 10, 59), .nTradeNumber = 1, .dPrice = 30, .nQtd = 100, .sVol = 3'000};
  // No trade series exists yet, so this trade is reported as having nowhere to go and is not kept
  // for later.
  Data().AddTradeSignalSafe(c_Petr, trade, 0);
  Flush();
  EXPECT_TRUE(m_Log.Contains("TCalcDataLoader.ProcessTradeSignal: [SerieNotFound] | ")) << m_Log.Text();

  TQuietView view;
  OnCalc([&] { Own().Registrate(TSerieLevel::lvTrade, 1, 1, &view, 0, 0, fsuRealTime, false); });
  // The same trade again, now with a series. The size of 1 below shows that the first attempt left
  // nothing behind.
  Data().AddTradeSignalSafe(c_Petr, trade, 0);
  Flush();
  OnCalc([] {
    ASSERT_NE(Own().TradeDataSerie(), nullptr);
    EXPECT_EQ(Own().TradeDataSerie()->Size(), 1);
  });
  EXPECT_EQ(m_Log.Count("[SerieNotFound]"), 1);

  Data().RefreshDataSerieFrequency(TDataSerieIdentifier::CreateDailySerie(c_Petr), fsuDelay200);
  // A frequency for an asset that was never added must pass without effect.
  Data().RefreshDataSerieFrequency(TDataSerieIdentifier::CreateDailySerie(c_Vale), fsuDelay200);  // no such asset
  Flush();
  OnCalc([] {
    EXPECT_EQ(Own().DailyDataSerie()->CurrentFrequency(), fsuDelay200);
    // The trade series keeps its frequency, as the message named the daily one.
    EXPECT_EQ(Own().TradeDataSerie()->CurrentFrequency(), fsuRealTime);
  });
  OnCalc([&] { Own().Unreg(Own().TradeDataSerie(), &view); });
}

// The asset's data asks the server for its daily series; a real-time asset stays so.
TEST_F(LiftedCalcData, ANewFrequencyOfTheAssetReachesItsDailySerie) {
  OnCalc([] {
    // A starting value that differs from the new one and is not real time, because a real-time
    // asset refuses the change, as the second half shows.
    CalcAsset().SetFrequency(fsuDelay100);
    CalcAsset().UpdateMainFrequency(fsuDelay200);
    EXPECT_EQ(CalcAsset().Frequency(), fsuDelay200);
    EXPECT_EQ(Own().DailyDataSerie()->CurrentFrequency(), fsuDelay200);
  });
  EXPECT_TRUE(m_Log.Contains("TCalcAsset.UpdateMainFrequency: OldFrequency=" + FrequencySerieUpdateToStr(fsuDelay100) +
                             " NewFrequency=" + FrequencySerieUpdateToStr(fsuDelay200)))
      << m_Log.Text();

  // Empties the log, so that the check at the end is not met by the line of the first change.
  m_Log.Take();
  OnCalc([] {
    CalcAsset().SetFrequency(fsuRealTime);
    CalcAsset().UpdateMainFrequency(fsuDelay50);
    EXPECT_EQ(CalcAsset().Frequency(), fsuRealTime);
    // Still the frequency of the first half, so the refused change did not reach the series
    // either.
    EXPECT_EQ(Own().DailyDataSerie()->CurrentFrequency(), fsuDelay200);
  });
  EXPECT_FALSE(m_Log.Contains("TCalcAsset.UpdateMainFrequency")) << m_Log.Text();
}

TEST_F(LiftedCalcData, AnIdleAssetWhoseDataHoldsIntradaySeriesKeepsItsSubscriptions) {
  TQuietView view;
  OnCalc([&] {
    Own().Registrate(TSerieLevel::lvMinute, 1, 1, &view, 0, 0, fsuRealTime, false);
    // Drops the requests made by the registration. Anything found later would come from the
    // attempt to unsubscribe.
    m_Feed.Take();
    // The one-minute series has a user, so the asset is not really idle and the call changes
    // nothing.
    CalcAsset().UnsubscribeDailySerie();
    EXPECT_FALSE(CalcAsset().UnsubscribedFromDaily());
  });
  EXPECT_THAT(m_Feed.Take(), IsEmpty());
  OnCalc([&] { Own().Unreg(Own().FindDataSerie({c_Petr, TSerieLevel::lvMinute, 1}), &view); });
}

// Trades are asked for as many sessions as hold about 64,000,000 of them, from 1 to 360, by the average of up to the
// last 21 daily bars, taken once.
TEST_F(CalcData, TheSessionsOfTradesFollowTheAverageOfTheLastDailyBars) {
  // This test uses the plain fixture and its own assets, so it lifts the refusal itself, for as
  // long as the test runs.
  TCalcDataRefusalLifted lifted;
  struct TCase {
    std::string strTicker;
    std::vector<std::uint32_t> lstTrades;  // a bar a day, the last on June 10
    std::int64_t nSessions;
  };
  // The sessions are 64,000,000 divided by the average of trades a day: 100,000 gives 640, above
  // the limit, and 1,000,000 gives 64. In the fourth case the days without trades count too, so
  // the average of 2,000,000 and 0 is 1,000,000.
  const std::vector<TCase> cases{
      {"AAAA3", std::vector<std::uint32_t>(5, 100'000), 360},  // 640, lowered
      {"BBBB3", std::vector<std::uint32_t>(5, 1'000'000), 64},
      {"CCCC3", std::vector<std::uint32_t>(3, 100'000'000), 1},                               // 0.64, raised
      {"DDDD3", {2'000'000, 0, 2'000'000, 0, 2'000'000, 0, 2'000'000, 0, 2'000'000, 0}, 64},  // ten bars
      {"EEEE3",
       [] {
         // If these four days counted, the average would be about 840,000 and the answer 76
         // instead of 64.
         std::vector<std::uint32_t> trades(4, 1);  // older than the last 21
         trades.resize(25, 1'000'000);
         return trades;
       }(),
       64},
  };
  for (const TCase& test : cases) {
    const TAssetIdentifier id{test.strTicker, 'B'};
    AddStock(id);
    OnCalc([&] {
      Loader().CreateData(*Loader().GetAsset(id));
      // Without bars the answer is the upper limit. It is not kept as the known average, or the
      // later check could not give another value.
      EXPECT_EQ(Loader().GetAsset(id)->GetDaysForTrades(), 360) << test.strTicker;  // no bars yet
    });
    // Counted back from 10 June so that the last bar falls on that day: 25 bars start on 17 May.
    const TDateTime first = June(10) - static_cast<double>(test.lstTrades.size() - 1);
    for (std::size_t day = 0; day < test.lstTrades.size(); ++day) {
      DailyQuoteSignalRec bar;
      // Half a day puts the bar at noon, and the series stores it under its day.
      bar.dtDate = first + static_cast<double>(day) + 0.5;
      bar.dOpen = bar.dMax = bar.dMin = bar.dClose = 10;
      bar.nQtd = 1'000;
      bar.nNegocios = test.lstTrades[day];
      Data().AddQuoteSignalSafe(TDataSerieIdentifier::CreateDailySerie(id), RecordBytes(bar),
                                TDataSerieDataType::dstDaily, 0, GetNanoTickCount());
      Flush();
    }
    OnCalc([&] {
      TCalcAsset& asset = *Loader().GetAsset(id);
      ASSERT_EQ(asset.CalcData()->GetAbsoluteDailyCount(), static_cast<std::int32_t>(test.lstTrades.size()));
      EXPECT_EQ(asset.GetDaysForTrades(), test.nSessions) << test.strTicker;
    });
  }
  // Once known, the average stays.
  DailyQuoteSignalRec bar;
  bar.dtDate = June(11, 11);
  bar.dOpen = bar.dMax = bar.dMin = bar.dClose = 10;
  // An extreme day: with it the average of the six bars would be about 667,500,000 and the answer
  // 1. The 64 expected below shows that the first average is still in use.
  bar.nNegocios = 4'000'000'000;
  Data().AddQuoteSignalSafe(TDataSerieIdentifier::CreateDailySerie({"BBBB3", 'B'}), RecordBytes(bar),
                            TDataSerieDataType::dstDaily, 0, GetNanoTickCount());
  Flush();
  OnCalc([] { EXPECT_EQ(Loader().GetAsset({"BBBB3", 'B'})->GetDaysForTrades(), 64); });
}

}  // namespace
}  // namespace velmar::test
