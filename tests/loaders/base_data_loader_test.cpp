// The register of assets, the files and the listeners.
#include "assets/ticker_info_manager.h"
#include "core/registry_config.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "loaders/published_assets.h"
#include "main_loader_fixture.h"
#include "model/ports/routing_services.h"
#include "model/routing/live_counts.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/idle_calc_engine.h"
#include "support/idle_market_data_feed.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using DataLoader = TMainLoaderTest;

// The exchange is a single byte: 'B' is 66, which is why the icon test at the end expects
// "Exchange66". The full name of this asset in logs and in the registry is "PETR4_B_0".
const TAssetIdentifier petr4{"PETR4", 'B'};

// Writes each call down as text, so a test can compare content and order in one go. The tests
// never hand it to the loader: declaring one is enough for the calls to arrive, so it must be
// declared before the action under test.
struct TCalcSide : TIdleDataManager {
  void AddAsset(const TAssetIdentifier& id, TFrequencySerieUpdate, bool bCreateData, bool bManualTinyBook) override {
    // A word is added only for a flag that is set. "add PETR4 manual" therefore also proves that
    // bCreateData was false.
    calls.push_back("add " + id.strTicker + (bCreateData ? " data" : "") + (bManualTinyBook ? " manual" : ""));
  }
  void RemoveAsset(const TAssetIdentifier& id) override { calls.push_back("remove " + id.strTicker); }
  void SubscribeTinyBook(const TAssetIdentifier& id) override { calls.push_back("tiny " + id.strTicker); }

  std::vector<std::string> calls;
};

TEST_F(DataLoader, CreatesAnAssetOnceAndTellsTheCalculationSide) {
  TCalcSide calc;
  // Ticker info alone makes no asset, which is why the lookup on the next line still finds
  // nothing.
  market->TickerInfoManager().AddTickerInfo(market.StockInfo("PETR4"));
  EXPECT_EQ(FindAsset(petr4), nullptr);

  TAsset* asset = market->GetAsset(petr4, {.bCreateAsset = true, .bManualTinyBookSubs = true});
  ASSERT_NE(asset, nullptr);
  // A second request must give back the same object; the exact call list at the end shows that it
  // also sent no second "add".
  EXPECT_EQ(FindOrCreateAsset(petr4), asset);
  EXPECT_EQ(asset->Lote(), 100);
  EXPECT_TRUE(market->TickerInfoManager().GetTicker(petr4)->bImport);

  // Subscribed twice on purpose: the call list holds a single "tiny PETR4".
  market->SubscribeTinyBook(petr4);
  market->SubscribeTinyBook(petr4);
  // The test gives no ticker info for MINE; its place in the synthetic list is what lets it be
  // created. The calculation side hears nothing of it, as the list below has no "add MINE".
  market->SyntheticAssetsList().insert({"MINE", 'B'});
  EXPECT_NE(FindOrCreateAsset({"MINE", 'B'}), nullptr);
  EXPECT_EQ(calc.calls, (std::vector{"add PETR4 manual"s, "tiny PETR4"s}));
}

TEST_F(DataLoader, RefusesMalformedReplayAndDataRequests) {
  AddReplayExchange(200, 'B');
  EXPECT_EQ(FindOrCreateAsset({"A\tB", 'B'}), nullptr);
  EXPECT_EQ(FindOrCreateAsset({"PETR4", ' '}), nullptr);
  // Two malformed requests came before this, a tab in the ticker and a blank exchange, yet just
  // one of them leaves this log line.
  EXPECT_EQ(log.Count("GetAsset: Invalid AssetID: "), 1);
  // An asset of a replay exchange is not made on request, and the refusal names the class that
  // asked.
  EXPECT_EQ(FindOrCreateAsset({"PETR4", 200}, "TCaller"), nullptr);
  EXPECT_TRUE(log.Contains("(not added) FromClass=TCaller"));
  // Whether or not the asset exists, asking for its data is refused, and nothing is left half made.
  EXPECT_EQ(market->GetAsset(petr4, {.bCreateAsset = true, .bCreateData = true}), nullptr);
  // This time bCreateAsset is left out, so the refusal does not depend on the wish to create the
  // asset.
  EXPECT_EQ(market->GetAsset(petr4, {.bCreateData = true}), nullptr);
  EXPECT_EQ(market->Count(), 0);
  market.AddStock("PETR4");
  // With the asset held, a request for its data still gives null instead of the asset. This is the
  // third refusal, hence the count of 3 below, and the held asset stays in the register.
  EXPECT_EQ(market->GetAsset(petr4, {.bCreateData = true}), nullptr);
  EXPECT_EQ(log.Count("#Silent#TBaseDataLoader.GetAsset - Error= AssetData is not supposed to be created"), 3);
  EXPECT_EQ(market->Count(), 1);
}

TEST_F(DataLoader, RekeysAnAssetOfTheBlankExchange) {
  // AddNewAsset accepts the blank exchange that FindOrCreateAsset refuses, and files the asset
  // under 'B'.
  TAsset* blank = market->AddNewAsset({"PETR4", ' '});
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(FindAsset(petr4), blank);
  EXPECT_EQ(blank->AssetID(), petr4);
  EXPECT_EQ(market->Count(), 1);
  // The index by ticker must hold the new identifier alone. An entry left under the blank exchange
  // would show up here as a second element.
  EXPECT_EQ(market->GetAssetIDsOfTicker("PETR4"), std::vector{petr4});
}

// A listener that throws must not stop the removal halfway: the calculation side, the register,
// the ticker index, the import flag and the registry are all checked after the exception.
TEST_F(DataLoader, RemovesAnAssetEverywhereEvenWhenRoutingFails) {
  struct : IAssetRemovalNotifiable {
    // Throws in both cases; the message carries out whether the asset could still be found at that
    // moment. "still held" in the log proves that routing is told before the asset leaves the
    // register.
    void AssetRemoved(const TAssetIdentifier& id) override { throw Exception(FindAsset(id) ? "still held" : "gone"); }
  } routing;
  // The global keeps a bare pointer to a local object, so it has to be set back to null before the
  // test ends.
  g_RoutingAssetRemoval = &routing;
  TCalcSide calc;
  TAsset& asset = market.AddStock("PETR4");
  WriteRegBool(RegistryKeys().strConsistency, "PETR4_B_0", true);
  // Leaves a notice waiting for a quote that is about to go away with its asset.
  market->AddQuoteChangeToNotify(asset.Quote(), false);

  // The reference named asset must not be used after this call, so the checks below go by petr4.
  market->RemoveAsset(asset.AssetID(), {}, false);
  g_RoutingAssetRemoval = nullptr;
  // 200 ms is the delay of a quote notice, so one still queued for the removed asset would come
  // due here.
  clock.RunFor(200ms);
  EXPECT_TRUE(log.Contains("RemoveAsset [Roteamento.AssetRemoved] : still held"));
  EXPECT_EQ(calc.calls.back(), "remove PETR4");
  EXPECT_EQ(FindAsset(petr4), nullptr);
  EXPECT_TRUE(market->GetAssetIDsOfTicker("PETR4").empty());
  // Creation set this flag, as the first test shows; the ticker info outlives the asset and only
  // loses the mark.
  EXPECT_FALSE(market->TickerInfoManager().GetTicker(petr4)->bImport);
  EXPECT_FALSE(RegistryEntryExists(RegistryKeys().strConsistency, "PETR4_B_0"));
}

TEST_F(DataLoader, ANewAssetNamesWhoAskedAndOneHeldAlreadyIsOnlyRegisteredAgain) {
  TCalcSide calc;
  const TAssetIdentifier vale3{"VALE3", 'B'};
  TAsset* asset = market->GetAsset(petr4, {.bCreateAsset = true, .strFromClass = "TChartWindow"});
  ASSERT_NE(asset, nullptr);
  ASSERT_NE(market->GetAsset(vale3, {.bCreateAsset = true}), nullptr);
  // For an asset already held, AddNewAsset gives back the same object but tells the calculation
  // side again, which is the third entry in the list below.
  EXPECT_EQ(market->AddNewAsset(petr4), asset);
  EXPECT_EQ(calc.calls, (std::vector{"add PETR4"s, "add VALE3"s, "add PETR4"s}));
  EXPECT_EQ(log.Count("TBaseDataLoader.AddNewAsset: PETR4_B_0 FromClass=TChartWindow"), 1);
  // The shorter text would match any creation line of PETR4, whoever asked. A count of 1 proves
  // that the second registration logged none.
  EXPECT_EQ(log.Count("TBaseDataLoader.AddNewAsset: PETR4_B_0"), 1);
  // A request that gives no class is logged as NotMapped.
  EXPECT_TRUE(log.Contains("TBaseDataLoader.AddNewAsset: VALE3_B_0 FromClass=NotMapped"));
}

TEST_F(DataLoader, ARemovalIsLoggedFromStartToFinishAndForgetsBothImportMarks) {
  TAsset& asset = market.AddStock("PETR4");
  // Marks exist under the bare ticker and under the full identifier. The one for VALE3 belongs to
  // the survivor and is there to prove that the removal touches only the names of the asset
  // removed.
  for (const char* name : {"PETR4", "PETR4_B_0", "VALE3"}) WriteRegBool(RegistryKeys().strConsistency, name, true);
  // The second argument is the survivor and the third tells whether a replay asks; both are
  // repeated in the log line checked next.
  market->RemoveAsset(asset.AssetID(), {"VALE3", 'B'}, false);
  EXPECT_TRUE(log.Contains("TBaseDataLoader.RemoveAsset: Removed=PETR4_B_0 Survivor=VALE3_B_0 FromReplay=False"));
  EXPECT_TRUE(log.Contains("TBaseDataLoader.DeleteAsset : PETR4_B_0 Pointer:"));
  EXPECT_TRUE(log.Contains("TBaseDataLoader.RemoveAsset: Finished=PETR4_B_0"));
  EXPECT_FALSE(RegistryEntryExists(RegistryKeys().strConsistency, "PETR4"));
  EXPECT_FALSE(RegistryEntryExists(RegistryKeys().strConsistency, "PETR4_B_0"));
  EXPECT_TRUE(RegistryEntryExists(RegistryKeys().strConsistency, "VALE3"));
}

// An asset that a living indicator reads may not be removed under it. The refusal lasts as long as
// the indicator is held, and does not bind a replay.
TEST_F(DataLoader, KeepsTheDollarAssetsThatAPTAXIndicatorReads) {
  TAsset& chart = market.AddStock("PETR4");
  for (const char* ticker : {"DOLFUT", "FRP0", "PTXUSDV", "WDOFUT"}) market.AddStock(ticker);
  IIndicatorDataListener listener;
  TIndicatorDataRequest request{
      .Level = TSerieLevel::lvDay, .nOffset = 1, .nFactor = 1, .itpIndicator = IndicatorType::itPTAXFuturo};
  // The request is moved from and must not be used again. The serie returned stays held until it
  // is released with the same listener.
  TIndicatorData* ptax = chart.IndicatorManager().GetIndicatorDataSerie(std::move(request), &listener);
  ASSERT_NE(ptax, nullptr);

  market->RemoveAsset({"DOLFUT", 'B'}, {}, false);
  // WDOFUT is the counterpart: also a dollar ticker, but not read by this indicator, so the same
  // call does remove it.
  market->RemoveAsset({"WDOFUT", 'B'}, {}, false);
  EXPECT_NE(FindAsset({"DOLFUT", 'B'}), nullptr);
  EXPECT_EQ(FindAsset({"WDOFUT", 'B'}), nullptr);
  // The refusal comes before the first log line of a removal, so a log that shows "Removed=" means
  // the removal really began.
  EXPECT_FALSE(log.Contains("RemoveAsset: Removed=DOLFUT"));
  // A replay takes its own assets away all the same.
  market->RemoveAsset({"FRP0", 'B'}, {}, true);
  EXPECT_EQ(FindAsset({"FRP0", 'B'}), nullptr);

  // The last argument asks for release at once. With false the indicator would wait for its delay,
  // as a later test shows, and could still be holding PTXUSDV on the next line.
  chart.IndicatorManager().ReleaseIndicatorDataSerie(ptax, &listener, true);
  market->RemoveAsset({"PTXUSDV", 'B'}, {}, false);
  EXPECT_EQ(FindAsset({"PTXUSDV", 'B'}), nullptr);
}

TEST_F(DataLoader, AChangeOfTheHoursShownSendsIndicatorsBackToLoading) {
  TAsset& chart = market.AddStock("PETR4");
  IIndicatorDataListener listener;
  TIndicatorDataRequest request{
      .Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = IndicatorType::itAverage};
  TIndicatorData* average = chart.IndicatorManager().GetIndicatorDataSerie(std::move(request), &listener);
  ASSERT_NE(average, nullptr);
  // Both settings are globals shared with other tests, so they are kept here and put back at the
  // end.
  const TExtendedHoursType extended = g_ExtendedHours;
  const TElectronicHoursType electronic = g_ElectronicHours;

  // Full progress is the starting mark: a reset to 0 can then be told from an indicator that never
  // loaded.
  average->SetLoadingProgress(100);
  // Setting the value already in force must not trigger a reload.
  market->SetExtendedHours(extended);
  EXPECT_EQ(average->LoadingProgress(), 100);
  // The new value is picked from the current one, so it is a real change whatever the setting was
  // before.
  market->SetExtendedHours(extended == TExtendedHoursType::ehShow ? TExtendedHoursType::ehGrouped
                                                                  : TExtendedHoursType::ehShow);
  EXPECT_EQ(average->LoadingProgress(), 0);
  // The first change left the progress at 0, so without this line the check of the electronic
  // hours would pass even if nothing happened.
  average->SetLoadingProgress(100);
  market->SetElectronicHours(electronic == TElectronicHoursType::ehElectronicShow
                                 ? TElectronicHoursType::ehElectronicNotShow
                                 : TElectronicHoursType::ehElectronicShow);
  EXPECT_EQ(average->LoadingProgress(), 0);

  market->SetExtendedHours(extended);
  market->SetElectronicHours(electronic);
  chart.IndicatorManager().ReleaseIndicatorDataSerie(average, &listener, true);
}

TEST_F(DataLoader, ReleasingAtOnceFreesTheHoldersOfEveryAssetThatWaitForTheirDelay) {
  IIndicatorDataListener listener;
  const auto wait = [&](TAsset& asset) {
    TIndicatorDataRequest request{
        .Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = IndicatorType::itAverage};
    TIndicatorData* holder = asset.IndicatorManager().GetIndicatorDataSerie(std::move(request), &listener);
    // A failed ASSERT inside a lambda leaves only the lambda, not the test. The count of 2
    // asserted after both calls is what stops the test if one of them failed.
    ASSERT_NE(holder, nullptr);
    // With false the holder is not freed but stays in its manager, counted by PendingCount.
    ASSERT_TRUE(asset.IndicatorManager().ReleaseIndicatorDataSerie(holder, &listener, false));
  };
  TAsset& petr = market.AddStock("PETR4");
  TAsset& vale = market.AddStock("VALE3");
  wait(petr);
  wait(vale);
  ASSERT_EQ(petr.IndicatorManager().PendingCount() + vale.IndicatorManager().PendingCount(), 2);

  market->ReleasePending();
  EXPECT_EQ(petr.IndicatorManager().PendingCount(), 0);
  EXPECT_EQ(vale.IndicatorManager().PendingCount(), 0);
  // Zero indicators shows that the holder was freed and not merely taken off the waiting list.
  EXPECT_EQ(petr.IndicatorManager().IndicatorCount(), 0);
}

TEST_F(DataLoader, SyntheticAssetsSurviveARestartAndGarbage) {
  const std::string path = folder.Path("SyntheticAssetListV3.dat");
  // The s suffix matters: the record contains zero bytes, and a plain literal would be cut at the
  // first of them.
  const std::string record = "\x02\x0E\0\0\0\x01\0B\0\x02\0XY\x03"s;
  market->SyntheticAssetsList().insert({"XY", 'B'});
  market.Restart();
  // The file is one zero byte followed by the records, compared byte for byte, so any change of
  // the format shows up here.
  EXPECT_EQ(ReadFileText(path), "\0"s + record);
  EXPECT_EQ(market->SyntheticAssetsList().size(), 1U);

  market->SyntheticAssetsList().clear();
  // Saving happens when the loader goes away. With an empty list it leaves no file, and the one
  // written by the restart above is deleted.
  DestroyDataLoader();
  EXPECT_FALSE(FileExists(path));
  const std::string tooLong = "\x02\x01\x28\0\0"s;
  // Apart from the name, this differs from the good record in one byte, 0xFF in place of 0x01. ZZ
  // must not appear in the result.
  const std::string overrun = "\x02\x0E\0\0\0\xFF\0B\0\x02\0ZZ\x03"s;
  // Good and bad pieces alternate, so the reader has to find its way again after each bad one. QR
  // comes last and is reached only if the overrun does not swallow what follows it.
  ReplaceFile(path, "\0junk"s + tooLong + record + overrun + ReplaceStr(record, "XY", "QR"));
  market.Restart();
  EXPECT_EQ(market->SyntheticAssetsList(), (std::unordered_set<TAssetIdentifier>{{"XY", 'B'}, {"QR", 'B'}}));
}

TEST_F(DataLoader, TheSyntheticAssetsReadAtTheStartAreGivenToTheFeed) {
  struct : TIdleMarketDataFeed {
    void AddSyntheticAsset(const TAssetIdentifier& id) override { added.push_back(id); }
    // Holds exactly one entry in the end: inserting into the set directly does not tell the feed,
    // only the reading at the start does.
    std::vector<TAssetIdentifier> added;
  } feed;
  market->SyntheticAssetsList().insert({"XY", 'B'});
  market.Restart();
  EXPECT_EQ(feed.added, (std::vector<TAssetIdentifier>{{"XY", 'B'}}));
}

TEST_F(DataLoader, TheOldSyntheticAssetFileIsDeletedAtTheStart) {
  ReplaceFile(folder.Path("SyntheticAssetList.dat"), "\x02old"s);
  market.Restart();
  EXPECT_FALSE(FileExists(folder.Path("SyntheticAssetList.dat")));
}

// A file of the second version goes to its own folder, and is read back from there.
TEST_F(DataLoader, MarketHoursOfTheSecondVersionAreSavedInTheirFolder) {
  // The file is named after the exchange byte, 70 for 'F'. The last argument is the version that
  // picks the folder: 2 gives NewMarketHours, while the 0 of the next test gives MarketHours2.
  market->ReloadAfterFile('F', "header", 2);
  const std::string path = folder.Path("NewMarketHours/70.dat");
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FileExists(folder.Path("MarketHours2/70.dat")));
  EXPECT_TRUE(log.Contains("TBaseDataLoader.ReloadAfterFile: Exchange=F version=2"));
  EXPECT_TRUE(log.Contains("TBaseDataLoader.ReloadAfterFile: SaveFilePath=" + path));
  market.Restart();
  EXPECT_TRUE(log.Contains("TBaseDataLoader.LoadMarketHours: ReadFile=" + folder.Path("NewMarketHours/")));
}

TEST_F(DataLoader, MarketHoursSurviveARestart) {
  // Gives the opening hour of the regular session on one fixed day, or -1 when no session is
  // found, so a lost table cannot be mistaken for an early opening.
  const auto opening = [&] {
    TMarketSession session;
    return market->AfterManager().GetSessionForDay('F', session, "X", Day(17)) ? HourOf(session.dtStartRegular) : -1;
  };
  market->ReloadAfterFile('F', "header\n01/01/2000,31,07:00,17:00,0,17:30,30,0,F,*", 0);
  EXPECT_EQ(opening(), 7);
  EXPECT_TRUE(FileExists(folder.Path("MarketHours2/70.dat")));
  market.Restart();
  // Nothing was reloaded after the restart, so the hour can only come from the saved file.
  EXPECT_EQ(opening(), 7);
}

TEST_F(DataLoader, ARestartCleansTheImportKeyAndStoresThePaintDelay) {
  const TRegistryKey imports(RegistryKeys().strConsistency);
  imports.WriteBool("PETR4", true);
  imports.WriteBool("PETR4_B_0", true);
  market.Restart();
  // The restart drops the mark under the bare ticker and keeps the one under the full identifier.
  EXPECT_EQ(imports.ValueNames(), std::vector{"PETR4_B_0"s});
  // The default of 0 differs from the expected value, so a missing entry fails the check.
  EXPECT_EQ(ReadRegInteger(RegistryKeys().strMainForm, "FPSControlSessionMax", 0), 40);
}

TEST_F(DataLoader, TradeHistoryStartsLaterForBusyTickers) {
  market->ReloadAfterFile('F', "header\n01/01/2000,31,09:00,18:00,0,18:30,0,0,F,*", 0);
  // Counts sessions back from 17 January, skipping the weekend, and gives the opening of the one
  // reached. Three back are the 16th, 15th and 12th. The multiplier scales the number of sessions
  // and the result is cut to a whole number: 180 * 0.02 = 3.6 gives 3.
  const auto start = [&](const char* ticker, double multiplier) {
    return FormatDateTime("yyyy-mm-dd hh",
                          market->AfterManager().GetStartDateForTrades({ticker, 'F'}, Day(17, 12), multiplier));
  };
  // Eight sessions back with the full multiplier; the hour is 09 in each result because the row
  // above opens at 09:00.
  EXPECT_EQ(start("WING24", 1), "2024-01-05 09");
  EXPECT_EQ(start("WDOG24", 0.1), "2024-01-12 09");
  EXPECT_EQ(start("BTC/USDT", 0.5), "2024-01-11 09");  // 4 of 8
  // 3 of 180 each; this side has no row of its own for "DOLPRO".
  for (const char* ticker : {"INDG24", "DOLH24", "DOLPROH24"})
    EXPECT_EQ(start(ticker, 0.02), "2024-01-12 09") << ticker;
  // The ticker is matched by case: in lower case it gets no short history, and even half of its
  // span reaches back to July.
  EXPECT_EQ(start("wing24", 0.5), "2023-07-17 09");
  market.AddFuture("CCMH24");
  // 360 * 0.02 = 7.2 is cut to 7, and 360 * 0.002 = 0.72 to 0, which leaves the opening of the day
  // itself.
  EXPECT_EQ(start("CCMH24", 0.02), "2024-01-08 09");   // 7 of its 360 sessions
  EXPECT_EQ(start("CCMH24", 0.002), "2024-01-17 09");  // none: the session's opening
}

TEST_F(DataLoader, CoalescesQuoteNoticesAndSpacesThemForALargeAccountBook) {
  TAsset& asset = market.AddStock("PETR4");
  market.SetPrice(asset, 10);
  const TQuoteWatcher watcher(asset);
  // Three notices within one interval become a single quote notice and a single tiny book notice.
  // The last false must not wipe out the true before it.
  for (const bool tiny : {false, true, false}) market->AddQuoteChangeToNotify(asset.Quote(), tiny);
  clock.RunFor(199ms);
  EXPECT_EQ(watcher.nQuotes, 0);
  clock.RunFor(1ms);
  EXPECT_EQ(std::pair(watcher.nQuotes, watcher.nTinyBooks), std::pair(1, 1));

  // A large number of accounts stretches the interval: after 2000 ms nothing new has arrived, and
  // by 2200 ms it has. The count is a global, so it is set back at the end.
  g_nBrokerAccountCount = 5'000;
  market->AddQuoteChangeToNotify(asset.Quote(), false);
  clock.RunFor(2000ms, 100ms);
  EXPECT_EQ(watcher.nQuotes, 1);
  clock.RunFor(200ms, 100ms);
  EXPECT_EQ(watcher.nQuotes, 2);
  g_nBrokerAccountCount = 0;
}

TEST_F(DataLoader, AsksReleaseSubscribersUntilTheyAreDoneOrThrow) {
  struct TReleasable : IAssetReleasable {
    bool ReleaseObjects() override {
      ++nCalls;
      if (bThrows) throw Exception("broken");
      // True means done. It is given at the second call only, so a subscriber asked once more
      // would show a count of 3.
      return nCalls == 2;
    }
    bool bThrows = false;
    int nCalls = 0;
  } slow, broken;
  broken.bThrows = true;
  // slow is added twice but must be asked once per tick; otherwise its count would already be 2
  // after the first ten seconds.
  for (TReleasable* subscriber : {&slow, &slow, &broken}) market->AddReleaseSubscriber(subscriber, petr4);
  clock.RunFor(10s, 1s);
  EXPECT_EQ(slow.nCalls, 1);
  clock.RunFor(40s, 1s);
  // An exception ends a subscription just as true does: broken is asked once in fifty seconds.
  EXPECT_EQ(std::pair(slow.nCalls, broken.nCalls), std::pair(2, 1));
  EXPECT_TRUE(log.Contains("[PETR4_B_0] | ERROR=broken"));
}

// One tick asks at most a hundred subscribers, the newest first; the others wait for the next tick.
TEST_F(DataLoader, OneReleaseTickAsksAtMostAHundredSubscribers) {
  struct TReleasable : IAssetReleasable {
    bool ReleaseObjects() override {
      ++nCalls;
      return true;
    }
    int nCalls = 0;
  };
  // The vector gets its full size at once and never grows, so the pointers given to the loader
  // stay valid.
  std::vector<TReleasable> subscribers(150);
  for (TReleasable& subscriber : subscribers) market->AddReleaseSubscriber(&subscriber, petr4);
  const auto asked = [&] {
    return std::ranges::count_if(subscribers, [](const TReleasable& s) { return s.nCalls > 0; });
  };
  clock.RunFor(10s);
  EXPECT_EQ(asked(), 100);
  // The front was added first and has to wait; the back was added last and is asked in the first
  // tick.
  EXPECT_EQ(subscribers.front().nCalls, 0);
  EXPECT_EQ(subscribers.back().nCalls, 1);
  clock.RunFor(10s);
  EXPECT_EQ(asked(), 150);
  clock.RunFor(10s);
  // Each one answered true at its first call, so a further tick must find nobody left to ask.
  EXPECT_EQ(std::ranges::count_if(subscribers, [](const TReleasable& s) { return s.nCalls > 1; }), 0);
}

// A subscription to volatility figures goes to the calculation side for a held asset only.
TEST_F(DataLoader, AVolatilitySubscriptionNeedsAHeldAsset) {
  struct TIVCalcSide : TIdleDataManager {
    void RequestIVRankSubscription(const TAssetIdentifier& id, bool bSubscribe, TIVRankSubscribeType type,
                                   TDateTime dtMaturity) override {
      // The type is written as its number, which is the 1 in the expected text below.
      calls.push_back(fmt::format("{} {} {} {}", id.ToString(), bSubscribe, Ord(type), dtMaturity));
    }
    std::vector<std::string> calls;
  } calc;
  market.AddStock("PETR4");
  market->RequestIVRankSubscription({"VALE3", 'B'}, true, TIVRankSubscribeType::stMaturity, Day(19));
  EXPECT_TRUE(log.Contains("TBaseDataLoader.RequestIVRankSubscription: VALE3_B_0 NOT FOUND")) << log.Text();
  EXPECT_THAT(calc.calls, testing::IsEmpty());
  market->RequestIVRankSubscription(petr4, true, TIVRankSubscribeType::stMaturity, Day(19));
  EXPECT_THAT(calc.calls, testing::ElementsAre(fmt::format("PETR4_B_0 true 1 {}", Day(19))));
}

TEST_F(DataLoader, PassesTotalsAndStateListsToTheirOwnListeners) {
  struct : IMarketTotalsNotifiable, IAssetStateListNotifiable {
    void UpdateMarketTotals(const TMarketTotals& totals) override { heard += std::to_string(totals.nTotalTrades); }
    void UpdateAssetStateList(TTickerState, const TAssetStateAssetIDList& assets, bool removed) override {
      // front() needs a list that is not empty. The frozen update below carries an empty one, but
      // it never gets here because nobody subscribed to that state.
      heard += (removed ? " -" : " +") + assets.front().AssetID.strTicker;
    }
    std::string heard;
  } listener;
  market->AddMarketTotalsSubscriber('B', &listener);
  market->AddAssetStateListSubscriber(TTickerState::tsAuctioned, &listener);

  // The totals of 'F' and the frozen list are decoys: the subscriptions are for 'B' and for
  // tsAuctioned, so neither may leave a trace in the text.
  market->UpdateMarketTotals({.nExchange = 'F', .nTotalTrades = 1});
  market->UpdateMarketTotals({.nExchange = 'B', .nTotalTrades = 2});
  market->UpdateAssetStateList({'B', TTickerState::tsFrozen, {{petr4}}, {}});
  market->UpdateAssetStateList({'B', TTickerState::tsAuctioned, {{petr4}}, {{{"VALE3", 'B'}}}});
  PumpMessages();
  // The order counts too: the assets that entered the state are reported before those that left
  // it.
  EXPECT_EQ(listener.heard, "2 +PETR4 -VALE3");
}

TEST_F(DataLoader, AReplayHasTheIconsOfWhatItReplays) {
  AddReplayExchange(200, 'B');
  TIconIdentifier live;
  TIconIdentifier replay;
  ASSERT_TRUE(market->TryGetAssetIconIdentifier(petr4, live));
  ASSERT_TRUE(market->TryGetAssetIconIdentifier({"PETR4", 200}, replay));
  EXPECT_EQ(replay, live);
  // Both requests together leave one such line, and it names the live asset: the replay identifier
  // is turned into that of the exchange it replays.
  EXPECT_EQ(log.Count("[Cached] AssetID=PETR4_B_0"), 1);
  market->TryGetExchangeIconIdentifier(200, replay);
  EXPECT_EQ(replay.strIcon, "Exchange66");
}

}  // namespace
}  // namespace velmar::test
