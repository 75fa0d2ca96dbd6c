/*
 * Drives the data held for one asset through registrations, deliveries and releases, and reads the
 * result back by registration number. Registering a series makes a request that `calc` records; a
 * delivery then fills the series, and readers and views see its bars. A delivery to a series that
 * nobody registered finds nothing, so the tests register or open a view first. What the hub's
 * `Safe` calls send arrives when the messages are pumped, while direct calls on `data` act at
 * once. Waiting times run on the fixture's driven clock, and refused input is checked through its
 * log.
 */
#include <gtest/gtest.h>

#include <set>

#include "loaders/currency_converter.h"
#include "platform/files.h"
#include "support/asset_data_fixture.h"
#include "support/loops.h"

namespace velmar::test {
namespace {

using enum TSerieLevel;
using AssetData = TAssetDataTest;

TEST(AssetDataRefusal, TheShippedLibraryCreatesNoData) {
  TTempDataFolder folder;
  // This hub is separate from the fixture's, which already holds a data object for its asset.
  TTestLoader market;
  TAsset& asset = market.AddStock("VALE3");
  try {
    TData refused("", asset.AssetID(), market->AfterManager(), &asset, false);
    // Reached when the constructor returns normally; without this line a constructor that stopped
    // throwing would pass unnoticed.
    FAIL() << "created";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "AssetData is not supposed to be created");
  }
  // The failed construction must leave nothing behind in the hub, neither a data object nor a
  // loaded paper.
  EXPECT_EQ(market->GetData(asset.AssetID(), true), nullptr);
  EXPECT_FALSE(market->ExistPaper(asset.AssetID()));
}

TEST_F(AssetData, TheHubCreatesItOnceAndHoldsItAsALoadedPaper) {
  EXPECT_EQ(asset.Data(), &data);
  EXPECT_EQ(data.ParentAsset(), &asset);
  EXPECT_EQ(market->GetData(asset.AssetID(), true), &data);
  // The lookup uses a newly built identifier with a lower-case ticker, so it must match by value
  // and regardless of case, not by the asset's own identifier object.
  EXPECT_TRUE(market->ExistPaper({"petr4", 'B'}));
  EXPECT_EQ(data.PathToFile(), JoinPath(folder.Path(), "database/") + "assets/" + asset.AssetID().ToFileName() + "/");
}

TEST_F(AssetData, RegistrationsOfOneSeriesShareItAndAskForItOnce) {
  const std::int32_t first = data.Registrate(lvDay, 1, 1, nullptr, 0);
  const std::int32_t second = data.Registrate(lvDay, 1, 1, nullptr, 0);
  // A different level and interval make a second series. Three registrations therefore give the
  // numbers 0, 1 and 2, but two requests and two series.
  const std::int32_t minute = data.Registrate(lvMinute, 5, 1, nullptr, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(minute, 2);
  ASSERT_EQ(calc.requests.size(), 2U);
  EXPECT_EQ(calc.requests[0].DataSerieID, Daily());
  EXPECT_EQ(data.CompositeSeries().size(), 2U);
  EXPECT_EQ(log.Count("[NewSerieCreated]"), 2);

  // A freed number is taken again first.
  data.Unreg(first);
  EXPECT_TRUE(calc.cleared.empty()) << "the series still has a user";
  // Number 0 is free again while registration 1 still holds the daily series, so the newcomer
  // joins a living series and the requests stay at two.
  EXPECT_EQ(data.Registrate(lvDay, 1, 1, nullptr, 0), 0);
  EXPECT_EQ(calc.requests.size(), 2U);
}

TEST_F(AssetData, ASeriesWithoutUsersIsFreedTenSecondsLaterUnlessTakenUpAgain) {
  const std::int32_t reg = data.Registrate(lvDay, 1, 1, nullptr, 0);
  Deliver(Daily(), Days(3));
  data.Unreg(reg);
  EXPECT_TRUE(log.Contains("TData.ReleasePriceList: " + Daily().ToString() + " | [Unreleased] | RegID=0"));
  // `cleared` is filled as soon as the last user leaves, `unrequested` when the series is really
  // freed. The two lists tell the waiting state from the released one.
  EXPECT_EQ(calc.cleared, std::vector{Daily()});

  clock.Advance(std::chrono::seconds(9));
  // The result says whether nothing is left waiting: false here with one second to go, true below
  // once the series is gone.
  EXPECT_FALSE(data.ReleaseObjects()) << "one series is still waiting";
  EXPECT_EQ(data.CompositeSeries().size(), 1U);

  // Taken up again before the time, it is asked for again and keeps its bars.
  const std::int32_t again = data.Registrate(lvDay, 1, 1, nullptr, 0);
  EXPECT_TRUE(log.Contains("[RedoRequest] | RegID=0 HasData=True"));
  EXPECT_EQ(data.GetCount(again), 3);
  // Both hold together: the three bars are readable at once, and a second request has gone out to
  // bring them up to date.
  EXPECT_EQ(calc.requests.size(), 2U);

  data.Unreg(again);
  // Exactly ten seconds are enough, so the limit itself counts as elapsed.
  clock.Advance(std::chrono::seconds(10));
  EXPECT_TRUE(data.ReleaseObjects());
  EXPECT_TRUE(data.CompositeSeries().empty());
  EXPECT_EQ(calc.unrequested, std::vector{Daily()});
  EXPECT_TRUE(log.Contains("TData.ReleaseObjects: " + Daily().ToString() + " | Serie released"));
}

// The hub's release of what waits reaches the data too, without waiting for the ten seconds.
TEST_F(AssetData, TheHubsReleaseFreesAWaitingSeriesAtOnce) {
  // The registration ends in the same statement, which leaves the series waiting with no time
  // passed on the clock.
  data.Unreg(data.Registrate(lvDay, 1, 1, nullptr, 0));
  // Proves that the series still waits, so that its absence below is the work of `ReleasePending`.
  ASSERT_EQ(data.CompositeSeries().size(), 1U);
  market->ReleasePending();
  EXPECT_TRUE(data.CompositeSeries().empty());
  EXPECT_EQ(calc.unrequested, std::vector{Daily()});
}

TEST_F(AssetData, ReadersCheckTheRegistrationAndClampTheIndex) {
  const std::int32_t reg = data.Registrate(lvDay, 1, 1, nullptr, 0);
  Deliver(Daily(), Days(3));
  // Bar i of `Days` closes at 10 + i, with its high at 11 + i and its volume at 1000 + i. Index 99
  // is clamped to bar 2 and gives 12; index -5 is clamped to bar 0 and gives 10.
  EXPECT_EQ(data.GetClose(1, reg, false), 11);
  EXPECT_EQ(data.GetClose(99, reg, false), 12);
  EXPECT_EQ(data.GetClose(-5, reg, false), 10);
  EXPECT_EQ(data.GetMax(2, reg, false), 13);
  EXPECT_EQ(data.GetVolume(2, reg, false), 1002);
  EXPECT_EQ(data.GetDate(2, reg), Day(2));
  const TCandleInfo candle = data.GetPrice(0, reg, false);
  EXPECT_EQ(candle.Open, 10);
  EXPECT_EQ(candle.Max, 11);
  EXPECT_EQ(candle.Min, 9);

  // An index out of range is clamped, but a registration number out of range is not: with one
  // registration, number 7 yields 0 and a log line that names the limit.
  EXPECT_EQ(data.GetClose(0, 7, false), 0);
  EXPECT_TRUE(
      log.Contains("RegID overflow or underflow for TData.GetClose(" + asset.AssetID().ToString() + ",0,7): Limit 1"))
      << log.Text();
  // The progress of an unknown registration reads as finished rather than as 0.
  EXPECT_EQ(data.GetLoadingProgress(7), 100);
}

TEST_F(AssetData, ATradeReadsAsABarOfItsPriceOnItsAggressorsSide) {
  const TDataSerieIdentifier trades = TDataSerieIdentifier::CreateTradeSerie(asset.AssetID());
  // The trade series is registered first, so that the delivery below finds it.
  const std::int32_t reg = data.Registrate(lvTrade, 1, 1, nullptr, 0);
  Deliver(trades, std::vector{TSerieFixture::Trade(Day(1), 1, 20.5, 300, TTradeType::ttBuyer),
                              TSerieFixture::Trade(Day(1), 2, 20.4, 100, TTradeType::ttCrossTrade)});
  const TCandleInfo candle = data.GetPrice(0, reg, false);
  // A trade has a single price, so open and close both give 20.5.
  EXPECT_EQ(candle.Open, 20.5);
  EXPECT_EQ(candle.Close, 20.5);
  EXPECT_EQ(data.GetNegocios(0, reg), 1U);
  // The buyer was the aggressor, so the whole amount, 20.5 times 300 = 6150, counts as buying and
  // the selling side stays at 0.
  EXPECT_EQ(data.GetVolBuy(0, reg, false), 20.5 * 300);
  EXPECT_EQ(data.GetQtdBuy(0, reg, false), 300);
  EXPECT_EQ(data.GetNegBuy(0, reg), 1U);
  EXPECT_EQ(data.GetVolSell(0, reg, false), 0);
  EXPECT_EQ(data.GetVolBuy(1, reg, false), 0) << "a cross trade has no aggressor";
  EXPECT_EQ(data.GetTradeType(1, reg), TTradeType::ttCrossTrade);
  // A trade has neither a quotation record nor extended-hours figures; the first reads as null,
  // the second as a record flagged empty.
  EXPECT_EQ(data.GetLastCotation(reg), nullptr);
  EXPECT_FALSE(data.GetExtendedHoursInfo(0, reg).bHasData);
}

TEST_F(AssetData, TheRangeExtremesComeWithTheirBars) {
  const std::int32_t reg = data.Registrate(lvDay, 1, 1, nullptr, 0);
  auto bars = Days(6);
  // Untouched, the highs run from 11 to 16 and the lows from 9 to 14. The two changed bars stand
  // out, so each extreme has one possible index.
  bars[4].dMax = 40;
  bars[1].dMin = 2;
  Deliver(Daily(), bars);
  const TMaxMinCompleteInfo info = data.GetMaxMinOfRange(reg, 1, 5);
  EXPECT_EQ(info.Max, 40);
  EXPECT_EQ(info.nIndexMax, 4);
  EXPECT_EQ(info.Min, 2);
  EXPECT_EQ(info.nIndexMin, 1);
  // Bar 5 alone is in reach, since six bars end at index 5. Its high is 11 + 5 = 16, and the 40 of
  // bar 4 must not leak in from before the range.
  const TMaxMinCompleteInfo tail = data.GetMaxMinOfRange(reg, 5, 6);
  EXPECT_EQ(tail.Max, 16);
  EXPECT_EQ(tail.nIndexMin, 5);
}

// Each row: the bars held, where the new items start and how many, and what the series and the views get.
struct TTakeInCase {
  const char* name;
  // Index in the series at which the sender places the first new item; the checksum rows show that
  // it does not decide the place there.
  int nStart;
  int nNewFirstDay;  // the day of the first new item
  int nNew;
  bool bDuringChecksum;
  // Bars held after the delivery, counted from the five that every row starts with.
  int nCountAfter;
  // A start of -1 marks a row in which the views must hear nothing.
  TViewEvents::TNewData told;
  // Text that the log must contain; an empty string leaves the log unchecked.
  const char* logged;
};

class AssetDataTakeIn : public TAssetDataTest, public testing::WithParamInterface<TTakeInCase> {};

TEST_P(AssetDataTakeIn, RealTimeItemsContinueTheSeries) {
  const TTakeInCase& row = GetParam();
  // The view makes the registration itself, and the reads below go through its number.
  TPriceSGDB view(&data, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  Deliver(Daily(), Days(5));
  // Attached after the first delivery, so that the events recorded are those of the new items
  // alone.
  TViewEvents events(view);

  std::vector<DailyQuoteRec> items = Days(row.nNew, row.nNewFirstDay);
  // No bar from `Days(5)` closes at 99, so this close proves that the last bar came from the new
  // items.
  for (auto& item : items) item.dClose = 99;
  DeliverItems(Daily(), row.nStart, items, row.bDuringChecksum);

  EXPECT_EQ(data.GetCount(view.RegID()), row.nCountAfter);
  if (row.told.nStart >= 0) {
    // One delivery gives one notice, even when it both replaces a bar and appends another.
    ASSERT_EQ(events.newData.size(), 1U);
    EXPECT_EQ(events.newData.front(), row.told);
    EXPECT_EQ(data.GetClose(row.nCountAfter - 1, view.RegID(), false), 99);
  } else {
    EXPECT_TRUE(events.newData.empty());
  }
  if (*row.logged) {
    EXPECT_TRUE(log.Contains(row.logged)) << log.Text();
  }
}

// Bars 0 to 4 are held. Start 4 with two items replaces bar 4 and adds one, making six; start 2
// with one item drops bars 2 to 4, making three. In a checksum the day decides instead of the
// index: day 6 is appended, day 4 replaces the last bar, and day 2 is ignored. Start 8 outside a
// checksum leaves a gap after bar 4, so nothing is taken in.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetDataTakeIn,
    testing::Values(TTakeInCase{"ReplacesTheLastAndAppends", 4, 4, 2, false, 6, {4, TDataChangeAction::caEdited}, ""},
                    TTakeInCase{"CutsBackAndAppends", 2, 2, 1, false, 3, {2, TDataChangeAction::caInserted}, ""},
                    TTakeInCase{"Appends", 5, 5, 2, false, 7, {5, TDataChangeAction::caAdded}, ""},
                    TTakeInCase{"ChecksumLater", 8, 6, 1, true, 6, {5, TDataChangeAction::caAdded}, ""},
                    TTakeInCase{"ChecksumEqual", 8, 4, 2, true, 6, {4, TDataChangeAction::caEdited}, ""},
                    TTakeInCase{"ChecksumEarlier", 8, 2, 1, true, 5, {-1, {}}, ""},
                    TTakeInCase{"LostTrack", 8, 8, 1, false, 5, {-1, {}}, "TData.AddQuoteSerie: Descarrilhou "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetData, ASeriesThatLostItsTrackIsAskedForAgainOnce) {
  const std::int32_t reg = data.Registrate(lvDay, 1, 1, nullptr, 0);
  Deliver(Daily(), Days(5));
  // Start 8 does not join onto five bars. This sets the progress back and asks for a refresh; the
  // next delivery misses too, but finds the progress no longer at 100.
  DeliverItems(Daily(), 8, Days(1, 8));
  DeliverItems(Daily(), 9, Days(1, 9));
  EXPECT_EQ(calc.refreshed, std::vector{Daily()}) << "the progress was already back at 0";
  EXPECT_TRUE(log.Contains("CalcIndex: 8 (")) << log.Text();
  EXPECT_TRUE(log.Contains("MainCount: 5 ("));
  // The items that did not fit are dropped, and the five good bars stay readable meanwhile.
  EXPECT_EQ(data.GetCount(reg), 5);
}

// A repair's items count as a lost track too when nothing is held to join them to.
TEST_F(AssetData, AnEmptySeriesThatLostItsTrackSaysSo) {
  const std::int32_t reg = data.Registrate(lvDay, 1, 1, nullptr, 0);
  // In a checksum items are placed by their day, but an empty series has no last day to compare
  // with.
  DeliverItems(Daily(), 3, Days(1, 3), true);
  EXPECT_TRUE(log.Contains("TData.AddQuoteSerie: Descarrilhou " + Daily().ToString() + " CalcIndex: 3 ("))
      << log.Text();
  EXPECT_TRUE(log.Contains(") MainCount: Empty Serie")) << log.Text();
  EXPECT_EQ(log.Count("#Silent#"), 1) << log.Text();
  EXPECT_TRUE(calc.refreshed.empty()) << "the progress was not at 100";
  EXPECT_EQ(data.GetCount(reg), 0);
}

TEST_F(AssetData, WhatFindsNoSeriesOrRegistrationIsReported) {
  const std::int32_t reg = data.Registrate(lvDay, 1, 1, nullptr, 0);
  // Same asset, but a level that nobody registered, so each call that names it must miss.
  const TDataSerieIdentifier weekly{asset.AssetID(), lvWeek, 1};
  const auto bars = Days(2);
  data.AddQuoteSerie(
      {.DataSerieID = weekly, .Serie = TSerieFixture::Batch(weekly, std::span<const DailyQuoteRec>(bars))}, false);
  EXPECT_TRUE(log.Contains("TData.AddQuoteSerie: " + weekly.ToString() + " | Serie not found"));
  // The series exists this time, but the result carries neither items nor a whole series.
  data.AddQuoteSerie({.DataSerieID = Daily()}, false);
  EXPECT_TRUE(log.Contains("#Silent#TData.AddQuoteSerie: " + Daily().ToString() + " | No item and serie"));
  data.AddQuoteSerieProgress(weekly, 30);
  EXPECT_TRUE(
      log.Contains("TData.AddQuoteSerieProgress: Not Found: " + weekly.ToString() + " prognew=30 Count List=1"));
  data.Reset(lvWeek, 1, nullptr, reg + 4, 1);
  EXPECT_TRUE(log.Contains("#Silent#Unused ID Registrate first..."));
  data.Unreg(reg + 6);
  EXPECT_TRUE(log.Contains("TData.Unreg Asset: " + asset.AssetID().ToString() + " RegID: " + std::to_string(reg + 6) +
                           " Length: 1"));
  // None of the misses above may disturb the one real registration, which still names the daily
  // series and is still empty.
  EXPECT_EQ(data.GetDataSerieID(reg), Daily());
  EXPECT_EQ(data.GetCount(reg), 0);
}

// The time that a series took from the calculation thread is logged beyond a second, when asked.
TEST_F(AssetData, ASeriesThatWaitedMoreThanASecondBetweenThreadsIsLogged) {
  data.Registrate(lvDay, 1, 1, nullptr, 0);
  const auto bars = Days(2);
  const std::string line = "DelayBetweenThreads: Main Quote " + Daily().ToString();
  // `expected` is a running total, because the log keeps its lines: 1,500 ms adds one, the same
  // wait with logging off adds none, 900 ms is too short, and 2,000 ms adds the second.
  for (const auto& [waited, logged, expected] : {std::tuple(1'500, true, 1), std::tuple(1'500, false, 1),
                                                 std::tuple(900, true, 1), std::tuple(2'000, true, 2)}) {
    // The time stamp is a tick count in nanoseconds, so the wait in milliseconds is converted and
    // taken off the present count.
    data.AddQuoteSerie({.DataSerieID = Daily(),
                        .Serie = TSerieFixture::Batch(Daily(), std::span<const DailyQuoteRec>(bars)),
                        .dtDelay = GetNanoTickCount() - waited * NanosPerMilli},
                       logged);
    EXPECT_EQ(log.Count(line), expected) << waited;
  }
}

TEST_F(AssetData, ProgressReachesTheViewsScaledFromTwentyToAHundred) {
  TPriceSGDB view(&data, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  TViewEvents events(view);
  data.AddQuoteSerieProgress(Daily(), 50);
  // The received 50 is shown as 20 + 50 * 0.8 = 60, so a view starts at 20 and still ends at 100.
  EXPECT_EQ(view.GetLoadingProgress(), 60);
  EXPECT_EQ(events.nProgress, 1);

  // A value above 100 is refused whole, not clamped: the view stays at 60, and the log gives both
  // the new value and the kept 50.
  data.AddQuoteSerieProgress(Daily(), 150);
  EXPECT_EQ(view.GetLoadingProgress(), 60);
  EXPECT_TRUE(log.Contains("TData.AddQuoteSerieProgress: Progreso invalido: " + Daily().ToString() +
                           " prognew=150 progatual=50"));

  Deliver(Daily(), Days(2));
  EXPECT_EQ(view.GetLoadingProgress(), 100);
  data.AddSerieConsistent(Daily(), true);
  EXPECT_EQ(events.consistent, std::vector{true});
}

TEST_F(AssetData, TheHubHandsOverWhatTheCalculationThreadSends) {
  TPriceSGDB view(&data, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  TViewEvents events(view);
  const auto bars = Days(4);
  // Queued for the loop of this thread; the view changes when the messages are pumped. 25 is shown
  // as 20 + 25 * 0.8 = 40.
  market->AddQuoteSerieProgressSafe(Daily(), 25);
  PumpMessages();
  EXPECT_EQ(view.GetLoadingProgress(), 40);

  // The three results wait together and one pump must bring all of them in, the bars as well as
  // the two flags on them.
  market->AddQuoteSerieSafe(Daily(), TSerieFixture::Batch(Daily(), std::span<const DailyQuoteRec>(bars)));
  market->AddQuoteSerieConsistentSafe(Daily(), true);
  market->AddQuoteSerieMaxCandleSafe(Daily(), true);
  PumpMessages();
  EXPECT_EQ(view.Count(), 4);
  EXPECT_EQ(view.GetLoadingProgress(), 100);
  EXPECT_EQ(events.consistent, std::vector{true});
  EXPECT_TRUE(data.GetMaxCandle(view.RegID()));
  EXPECT_FALSE(log.Contains("[NotFound] | Data=nil")) << log.Text();
}

TEST_F(AssetData, TheDaysOfTradesFollowTheTradesOfTheLastMonthsBars) {
  EXPECT_EQ(asset.GetDaysForTrades(), 360) << "no daily bars yet";
  // Holds a registration of the daily series, without which the bars below would find no series to
  // go to.
  TPriceSGDB holder(&data, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  auto bars = Days(25);
  for (int i = 0; i < 25; ++i) bars[i].nNegocios = i < 4 ? 1 : 3'000'000;  // the four oldest lie before the month
  Deliver(Daily(), bars);
  // The quotient is 21.3. Had the four old bars counted, the average would fall to about 2,520,000
  // trades and the answer would be 25, so 21 also proves that they are left out.
  EXPECT_EQ(asset.GetDaysForTrades(), 21) << "64,000,000 / 3,000,000";
}

TEST_F(AssetData, StudiesAreNumberedInOrderAndSurviveTheFile) {
  const TBytes first = {1, 2, 3};
  const TBytes second = {0x02, 0x03, 0x10};
  EXPECT_EQ(data.AddStudy(first, false), 0);
  EXPECT_EQ(data.AddStudy(second, false), 1);
  // Numbers 0 and 1 are given, so 2 is the first without a study and reads as null.
  EXPECT_EQ(data.GetStudy(2), nullptr);
  data.Modified(0, TBytes{9}, false);
  EXPECT_EQ(data.GetStudy(0)->StudyAction, TStudyAction::saModified);

  const std::string path = JoinPath(folder.Path(), "studies.dat");
  // Saved before the removal, so the file holds both studies, the first with its modified bytes.
  data.SaveStudies(path);
  data.Remove(0, false);
  EXPECT_FALSE(data.HasStudy(0));
  EXPECT_EQ(data.GetStudyCount(), 1);

  data.LoadStudy(path);
  // Loading replaces what is held: adding the two from the file to the remaining one would give
  // three.
  ASSERT_EQ(data.GetStudyCount(), 2);
  EXPECT_EQ(data.GetStudy(0)->ByteStream, TBytes{9});
  EXPECT_EQ(data.GetStudy(1)->ByteStream, second);
  EXPECT_EQ(data.AddStudy(first, false), 2) << "numbers go on after the loaded ones";
}

// A big file with a copy: the copy goes, and every study left keeps a number of its own.
TEST_F(AssetData, RemovingAStudyOfABigFileWithACopyRemovesOne) {
  TStudyList list;
  for (std::uint32_t i = 0; i < 1'010; ++i) {
    // Six bits of the index go into each byte, so every study gets its own pair: index 70 gives
    // 0x26 and 0x21.
    const auto byte = [&](int shift) { return static_cast<std::uint8_t>(0x20 + ((i >> shift) & 0x3F)); };
    list.push_back(std::make_unique<RecStudy>(RecStudy{.ByteStream = {byte(0), byte(6)}}));
  }
  // Makes study 900 the one copy in the list, so 1,010 written records come back as 1,009.
  list[900]->ByteStream = list[3]->ByteStream;
  const std::string path = JoinPath(folder.Path(), "studies.dat");
  ASSERT_TRUE(TPriceDiskRW::WriteStudies(path, &list, false));

  data.LoadStudy(path);
  ASSERT_EQ(data.GetStudyCount(), 1'009);
  std::set<std::int32_t> ids;
  // The set drops repeats, so a number given twice would leave it with fewer than 1,009 entries.
  for (std::int32_t i = 0; i < data.GetStudyCount(); ++i) ids.insert(data.GetStudy(i)->ID);
  EXPECT_EQ(ids.size(), 1'009u);
  // Decoding had reached 1,007 records when the copy went, so the next one was numbered 1,007 again.
  data.Remove(1'007, false);
  EXPECT_EQ(data.GetStudyCount(), 1'008);
  EXPECT_FALSE(data.HasStudy(1'007));
  // The last number stays 1,008 although 1,008 studies are left: a removal does not renumber those
  // behind it.
  EXPECT_TRUE(data.HasStudy(1'008));
}

TEST_F(AssetData, TheConverterReadsADatedCloseFromTheDailyBarsOnceTheyHaveLoaded) {
  TTestLoader::SetPrice(asset, 50);
  const TDateTime day = Day(2);
  // This first question itself asks for the daily series. Until the bars come, the price of the
  // quote is the answer.
  EXPECT_EQ(g_CurrencyConverter->GetClose(asset.AssetID(), 200, day).dPrice, 50) << "the series is still loading";
  ASSERT_EQ(calc.requests.size(), 1U);
  EXPECT_EQ(calc.requests.front().DataSerieID, Daily());

  Deliver(Daily(), Days(5));
  const TConversionPrice price = g_CurrencyConverter->GetClose(asset.AssetID(), 200, day);
  // The bar of day 2 closes at 10 + 2 = 12, which differs from the quote's 50 and so shows where
  // the price came from.
  EXPECT_EQ(price.dPrice, 12);
  EXPECT_EQ(price.Status, TCurrencyConvertResult::ccrOK);
  // After the last bar the quote's close stands in.
  EXPECT_EQ(g_CurrencyConverter->GetClose(asset.AssetID(), 200, Day(9)).dPrice, 50);
}

}  // namespace
}  // namespace velmar::test
