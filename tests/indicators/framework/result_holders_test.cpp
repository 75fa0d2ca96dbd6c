// The holders of structured results on the main side: price rows a step apart, whole and partial deliveries, the
// large orders that ask for a recalculation, and the agents of a timeline in order.
#include <gmock/gmock.h>

#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/flow_result_data.h"
#include "indicators/framework/profile_data.h"
#include "indicators/framework/strategy_result_data.h"
#include "support/idle_calc_engine.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// The starts are kept in order of arrival, so a test can compare the whole sequence of notices,
// including ones that should not have come. Colour, width and progress callbacks leave no trace,
// which keeps the list to data notices.
class TStartsListener final : public IIndicatorDataNotifiable {
 public:
  std::vector<std::int32_t> lstStarts;
  // The default is a callable that does nothing, because calling an empty std::function throws
  // std::bad_function_call. Tests swap it to make the listener slow or to make it raise.
  std::function<void()> OnData = [] {};
  void OnNewData(TIndicatorData&, std::int32_t nIndex) override {
    // The index is stored before OnData runs, so a call that raises is still counted.
    lstStarts.push_back(nIndex);
    OnData();
  }
  void OnNewColor(TIndicatorData&, std::int32_t) override {}
  void OnNewWidth(TIndicatorData&, std::int32_t) override {}
  void OnLoadingProgress(TIndicatorData&) override {}
};

// The test that uses this never passes it to anything, yet expects the requests in its list, so
// the object has to exist before the deliveries that may cause a request.
class TRefreshRecorder final : public TIdleDataManager {
 public:
  std::vector<std::pair<TAssetIdentifier, std::int32_t>> lstRefreshed;
  void RefreshIndicator(const TAssetIdentifier& AssetID, std::int32_t nID) override {
    lstRefreshed.emplace_back(AssetID, nID);
  }
};

// Fixture with one stock and one listener shared by all attached holders. Notices from different
// holders therefore land in the same list, and tests clear it where earlier deliveries would blur
// the result.
class ResultHolders : public testing::Test {
 protected:
  // The body of a destructor runs before the members are destroyed, so the assets and the listener
  // still exist while the holders are released.
  ~ResultHolders() override {
    for (auto [asset, holder] : holders) asset->IndicatorManager().ReleaseIndicatorDataSerie(holder, &listener, true);
  }

  // Asks the asset's manager for a one-minute series of the given type with the shared listener
  // attached, and remembers it for release. The cast to a reference throws std::bad_cast when the
  // holder has another class, so a wrong type ends the test here. With TIndicatorData as Holder
  // the cast always fits, which leaves the class to be checked by the caller.
  template <class Holder>
  Holder& Attach(TAsset& asset, IndicatorType type) {
    TIndicatorData* holder = asset.IndicatorManager().GetIndicatorDataSerie(
        {.Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = type}, &listener);
    // Stored before the cast, so the holder is released even when the cast throws.
    holders.emplace_back(&asset, holder);
    return dynamic_cast<Holder&>(*holder);
  }

  // The results are compared as exact doubles, without tolerance, so a price that the holder fills
  // in has to equal the literal in the test.
  static std::vector<double> Prices(const std::vector<VolumePriceRec>& rows) {
    std::vector<double> prices;
    for (const VolumePriceRec& row : rows) prices.push_back(row.curPrice);
    return prices;
  }
  // A partial delivery: it sets the single price row and leaves lstVolume at its default. That is
  // what separates it from the whole delivery built by Profile.
  static VolumeProfileResultRec Row(std::int32_t nID, double dPrice, std::int64_t nQtd, std::int64_t nQtdMax = 0) {
    return {.nID = nID, .Price = VolumePriceRec{.curPrice = dPrice, .nQtd = nQtd}, .nQtdMax = nQtdMax};
  }
  // A whole delivery with one profile. An empty price list still gives a profile, one without
  // rows, which is a different case from having no profile at all.
  static VolumeProfileResultRec Profile(std::int32_t nID, std::vector<double> prices) {
    VolumeProfileRec profile;
    for (const double price : prices) profile.lstPrices.push_back({.curPrice = price});
    return {.nID = nID, .lstVolume = std::vector{profile}};
  }
  // Moves the record into the vector; an initializer list would copy it, with all the rows it
  // holds.
  template <class Record>
  static std::vector<Record> List(Record record) {
    std::vector<Record> list;
    list.push_back(std::move(record));
    return list;
  }

  // Members are built from top to bottom and destroyed in reverse. The folder, the clock and the
  // log come before the market so that they outlive it, and stock must follow market because it
  // refers to an asset that market creates.
  TTempDataFolder folder;
  TTestClock clock{EncodeDateTime(2026, 6, 10, 11, 0, 0, 0)};
  TLogCapture log;
  TTestLoader market;
  TAsset& stock = market.AddStock("PETR4");
  TStartsListener listener;
  std::vector<std::pair<TAsset*, TIndicatorData*>> holders;
};

TEST_F(ResultHolders, EachTypeOfStructuredResultHasItsHolder) {
  using enum IndicatorType;
  // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so a wrong
  // class shows up as a failed expectation.
  EXPECT_NE(dynamic_cast<TVolumeProfileData*>(&Attach<TIndicatorData>(stock, itVolumeProfile)), nullptr);
  EXPECT_NE(dynamic_cast<TBoletadaData*>(&Attach<TIndicatorData>(stock, itBoletada)), nullptr);
  EXPECT_NE(dynamic_cast<TAgentAssetTimelineData*>(&Attach<TIndicatorData>(stock, itAgentAssetTimeLine)), nullptr);
  // An average needs the plain base class. A dynamic_cast would accept a derived holder too, so
  // the exact types are compared; typeid evaluates its operand here because the class is
  // polymorphic, so Attach does run.
  EXPECT_EQ(typeid(Attach<TIndicatorData>(stock, itAverage)), typeid(TIndicatorData));
}

TEST_F(ResultHolders, AVolumeRowBeyondTheLastAppendsTheRowsThatLeadToIt) {
  auto& holder = Attach<TVolumeProfileData>(stock, IndicatorType::itVolumeProfile);
  stock.IndicatorManager().AddVolumeProfile(List(Profile(holder.ID(), {10.00, 10.01})));
  // The last row is 10.01 and the step one cent, so 10.03 lies two steps on: 10.02 is filled in
  // and the received row gets index 3, which is also the start the listener hears.
  stock.IndicatorManager().AddVolumeProfile(List(Row(holder.ID(), 10.03, 700)));
  const auto& rows = holder.Profiles().back().lstPrices;
  EXPECT_THAT(Prices(rows), ElementsAre(10.00, 10.01, 10.02, 10.03));
  EXPECT_EQ(rows[3].nQtd, 700);
  EXPECT_EQ(rows[2].nRank, -1);  // a row made on the way is empty
  EXPECT_THAT(listener.lstStarts, ElementsAre(TVolumeProfileData::c_nAllProfiles, 3));

  listener.lstStarts.clear();
  // 9.98 lies two steps below the first row, so 9.98 and 9.99 go in front and the old rows move up
  // by two. Indices known to a listener no longer fit, hence the start at 0. The delivery also
  // brings a maximum of 900, and the summary notice comes after the one for the rows.
  stock.IndicatorManager().AddVolumeProfile(List(Row(holder.ID(), 9.98, 100, 900)));
  EXPECT_THAT(Prices(holder.Profiles().back().lstPrices), ElementsAre(9.98, 9.99, 10.00, 10.01, 10.02, 10.03));
  EXPECT_EQ(holder.Profiles().back().nQtdMax, 900);
  EXPECT_THAT(listener.lstStarts, ElementsAre(0, TVolumeProfileData::c_nLastSummary));
}

TEST_F(ResultHolders, AnIndexStepsItsFirstRowsByWholePoints) {
  TAsset& index = market.AddStock("IBOV");
  auto& holder = Attach<TVolumeProfileData>(index, IndicatorType::itVolumeProfile);
  // With a single row there is no distance between rows to go by, so the step has to come from the
  // asset: 102 is two whole points above 100, and 101 is filled in.
  index.IndicatorManager().AddVolumeProfile(List(Profile(holder.ID(), {100})));
  index.IndicatorManager().AddVolumeProfile(List(Row(holder.ID(), 102, 5)));
  EXPECT_THAT(Prices(holder.Profiles().back().lstPrices), ElementsAre(100, 101, 102));

  // The market profile steps in the same way, and carries the received indices into the profile.
  auto& tpo = Attach<TTPOProfileData>(index, IndicatorType::itTPOProfile);
  MarketProfileRec profile{.lstPrices = {{.curPrice = 100}}};
  index.IndicatorManager().AddMarketProfile(
      List(MarketProfileResultRec{.nID = tpo.ID(), .lstProfiles = std::vector{profile}}));
  // The second whole list replaces the first and brings an opening and a sum that differ from what
  // the row delivery below carries, so it can be seen which of the values survive.
  profile.curOpen = 99;
  profile.nTPOSum = 8;
  index.IndicatorManager().AddMarketProfile(
      List(MarketProfileResultRec{.nID = tpo.ID(), .lstProfiles = std::vector{profile}}));
  listener.lstStarts.clear();
  // The indices run from 1 to 6 without a repeat, so two fields swapped on the way would show. The
  // opening is sent as 8 against a held 99 to prove that a row does not touch it.
  index.IndicatorManager().AddMarketProfile(List(
      MarketProfileResultRec{.nID = tpo.ID(),
                             .nVAHIndex = 1,
                             .nPOCIndex = 2,
                             .nVALIndex = 3,
                             .nIBUpperIndex = 4,
                             .nIBLowerIndex = 5,
                             .nOpenIndex = 6,
                             .curMaxValue = 7,
                             .curOpen = 8,
                             .curClose = 9,
                             .MarketPrice = MarketPriceRec{.curPrice = 101, .lstAlphabetVal = {1, 2}, .nTPO = 2}}));
  // This reference is read again after the next row delivery, which works because a row changes
  // the held profile in place. A further whole list here would replace the profile and could leave
  // the reference dangling.
  const MarketProfileRec& held = tpo.Profiles().back();
  ASSERT_EQ(held.lstPrices.size(), 2U);
  EXPECT_THAT(held.lstPrices[1].lstAlphabetVal, ElementsAre(1, 2));
  EXPECT_EQ(held.lstPrices[1].nTPO, 2);
  EXPECT_EQ(held.lstPrices[1].curPrice, 101);
  EXPECT_EQ((std::vector{held.nVAHIndex, held.nPOCIndex, held.nVALIndex, held.nIBUpperIndex, held.nIBLowerIndex,
                         held.nOpenIndex}),
            (std::vector{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(held.curMaxValue, 7);
  EXPECT_EQ(held.curClose, 9);
  EXPECT_EQ(held.curOpen, 99);  // the opening and the sum stay
  // 100.6 is 0.6 of a step above 100, which rounds to index 1, the row of 101.
  index.IndicatorManager().AddMarketProfile(
      List(MarketProfileResultRec{.nID = tpo.ID(), .MarketPrice = MarketPriceRec{.curPrice = 100.6, .nTPO = 3}}));
  EXPECT_EQ(held.lstPrices[1].curPrice, 100.6);  // lands on 101 and takes the price it was sent with
  // Drops the notice of the 100.6 row, so the check below covers just the first row delivery. That
  // one gave a single start, 1: the changed indices bring no extra summary notice as the volume
  // profile has.
  listener.lstStarts.pop_back();
  EXPECT_EQ(held.nTPOSum, 8);
  EXPECT_THAT(listener.lstStarts, ElementsAre(1));
  EXPECT_EQ(tpo.LoadingProgress(), 100);
}

TEST_F(ResultHolders, AMovedPriceIsLoggedOnceUntilTheNextWholeProfile) {
  auto& holder = Attach<TVolumeProfileData>(stock, IndicatorType::itVolumeProfile);
  auto& manager = stock.IndicatorManager();
  // The distance between the held rows, two cents here, sets the step. 10.01 is then half a step
  // from both neighbours and fits no row exactly, which is what makes the price move.
  manager.AddVolumeProfile(List(Profile(holder.ID(), {10.00, 10.02, 10.04})));  // rows two cents apart
  manager.AddVolumeProfile(List(Row(holder.ID(), 10.01, 1)));                   // lands on 10.00 or 10.02
  // The rows now start a cent apart, so 10.03 lands on the third row, 10.04: moved again, but not logged again.
  manager.AddVolumeProfile(List(Row(holder.ID(), 10.03, 1)));
  // If the first row took 10.01, the rows are 10.01, 10.02 and 10.04. 10.03 is two cents above the
  // first, so it takes index 2 and overwrites 10.04.
  EXPECT_EQ(holder.Profiles().back().lstPrices[2].curPrice, 10.03);
  EXPECT_EQ(log.Count("TVolumeProfileData.AddProfile: curPrice alterado"), 1);
  // The whole profile arms the log line again, so the next moved price brings the count from 1 to
  // 2.
  manager.AddVolumeProfile(List(Profile(holder.ID(), {10.00, 10.02})));
  manager.AddVolumeProfile(List(Row(holder.ID(), 10.01, 1)));
  EXPECT_EQ(log.Count("TVolumeProfileData.AddProfile: curPrice alterado"), 2);
}

TEST_F(ResultHolders, ARowCarriesTheSummaryOfItsProfile) {
  auto& holder = Attach<TVolumeProfileData>(stock, IndicatorType::itVolumeProfile);
  auto& manager = stock.IndicatorManager();
  VolumeProfileRec profile{.dtLastTrade = 46'000.5, .lstPrices = {{.curPrice = 10}}};
  manager.AddVolumeProfile(List(VolumeProfileResultRec{.nID = holder.ID(), .lstVolume = std::vector{profile}}));
  // Just the time of the last trade varies. The price is that of the one held row, so no row is
  // added and the checks see the summary fields alone.
  const auto row = [&](TDateTime dtLastTrade) {
    return VolumeProfileResultRec{.nID = holder.ID(),
                                  .Price = VolumePriceRec{.curPrice = 10, .nQtd = 5},
                                  .dtLastTrade = dtLastTrade,
                                  .nQtdMax = 5,
                                  .dQtdMaxPrice = 10,
                                  .dAgentVolume = 50,
                                  .dAgentBalance = -3,
                                  .dAgentAvgPrice = 9.5};
  };
  // 46'000.25 is before the held 46'000.5, so the time stays while the other summary values are
  // still taken over. The later delivery with 46'000.75 does move it.
  manager.AddVolumeProfile(List(row(46'000.25)));  // an earlier trade leaves the last one
  const VolumeProfileRec& held = holder.Profiles().back();
  EXPECT_EQ(held.dtLastTrade, 46'000.5);
  EXPECT_EQ(held.nQtdMax, 5);
  EXPECT_EQ(held.nQtdMaxPrice, 10);
  EXPECT_EQ(held.dAgentVolume, 50);
  EXPECT_EQ(held.dAgentBalance, -3);
  EXPECT_EQ(held.dAgentAvgPrice, 9.5);
  manager.AddVolumeProfile(List(row(46'000.75)));
  EXPECT_EQ(holder.Profiles().back().dtLastTrade, 46'000.75);
  EXPECT_EQ(holder.LoadingProgress(), 100);
}

// In each case the first price is sent as a whole profile and the last as a single row, so the
// prices between them have to come from the holder's own step.
TEST_F(ResultHolders, ProfileStepsOfOddIncrements) {
  struct TCase {
    const char* strTicker;
    std::uint8_t nBolsa;
    double dIncrement;
    std::int32_t nDecimals;
    std::vector<double> lstPrices;
  };
  // Worked steps: 0.001 becomes 0.00 at two decimals, so 0.01 is used and 10.01 is filled in. For
  // the future, 10 to the power of 2 - 1 is 10, and 50 is above it, so 110 and 120 are filled in.
  // The last case has the same increment and decimals but is no crypto future, so it keeps 50 and
  // has nothing to fill between 100 and 150.
  const TCase cases[] = {
      // An increment that rounds to nothing at two decimals steps by a cent.
      {"TINY3", 'B', 0.001, 2, {10.00, 10.01, 10.02}},
      // A crypto future whose increment is above 10 to the power of 2 minus its decimals steps by that power.
      {"BTCUSDT-PERP", 'U', 50, 1, {100, 110, 120, 130}},
      {"BIGF3", 'B', 50, 1, {100, 150}},
  };
  for (const TCase& c : cases) {
    TNewTickerInfo info = TTestLoader::StockInfo(c.strTicker);
    info.AssetID = {c.strTicker, c.nBolsa};
    // Both increment fields get the same value, as do both decimal fields below, so the result
    // does not depend on which of them the step is taken from.
    info.sMinPriceIncrement = info.dPriceBookInc = c.dIncrement;
    info.nTickSizeDenominator = info.nDisplayPriceDigits = c.nDecimals;
    TAsset& asset = market.Add(info);
    auto& holder = Attach<TVolumeProfileData>(asset, IndicatorType::itVolumeProfile);
    asset.IndicatorManager().AddVolumeProfile(List(Profile(holder.ID(), {c.lstPrices.front()})));
    asset.IndicatorManager().AddVolumeProfile(List(Row(holder.ID(), c.lstPrices.back(), 1)));
    EXPECT_EQ(Prices(holder.Profiles().back().lstPrices), c.lstPrices) << c.strTicker;
  }
}

// The whole list is announced once, as 0. The later updates change the held candles, but the list
// of starts stays as it was.
TEST_F(ResultHolders, CandleUpdatesChangeTheCandlesQuietly) {
  auto& holder = Attach<TCandleAgressorData>(stock, IndicatorType::itCandleAgressor);
  auto& manager = stock.IndicatorManager();
  CandleAgressorRec first{.lstPrices = {{.dPrice = 10.00, .nQtd = 1}}};
  manager.AddCandleAgressor(List(CandleAgressorResultRec{.nID = holder.ID(), .lstCandles = std::vector{first}}));
  EXPECT_THAT(listener.lstStarts, ElementsAre(0));
  EXPECT_EQ(holder.LoadingProgress(), 100);

  std::vector<CandleAgressorResultRec> updates;
  // The candle in this update has no rows of its own, yet the held 10.00 stays: the balance is
  // replaced and the row is merged. 10.02 is two cents on, so 10.01 is filled in.
  updates.push_back({.nID = holder.ID(),
                     .Candle = CandleAgressorRec{.nSaldoQtd = 7},
                     .arPrice = {{.dPrice = 10.02, .nQtd = 3}},
                     .nCandleIndex = 0});
  // Index 4 lies past the end of a list of one, so the candle is appended and ends up at position
  // 1. The update with index -1 is dropped, which leaves two candles.
  updates.push_back(
      {.nID = holder.ID(), .Candle = CandleAgressorRec{.nSaldoQtd = 9}, .arPrice = {{.dPrice = 5}}, .nCandleIndex = 4});
  updates.push_back({.nID = holder.ID(), .Candle = CandleAgressorRec{}, .nCandleIndex = -1});
  manager.AddCandleAgressor(std::move(updates));
  ASSERT_EQ(holder.Candles().size(), 2U);
  EXPECT_EQ(holder.Candles()[0].nSaldoQtd, 7);
  std::vector<double> prices;
  for (const CandlePriceRec& row : holder.Candles()[0].lstPrices) prices.push_back(row.dPrice);
  EXPECT_THAT(prices, ElementsAre(10.00, 10.01, 10.02));
  EXPECT_EQ(holder.Candles()[1].nSaldoQtd, 9);
  EXPECT_THAT(listener.lstStarts, ElementsAre(0));
}

TEST_F(ResultHolders, AGapInTheLargeOrdersAsksForTheIndicatorAgain) {
  // Has to be alive before the first gap, since the requests for a new calculation are counted
  // here.
  TRefreshRecorder data;
  auto& holder = Attach<TBoletadaData>(stock, IndicatorType::itBoletada);
  auto& manager = stock.IndicatorManager();
  const auto order = [&](std::int32_t k, std::int64_t nQtd) {
    return BoletadaResultRec{.nID = holder.ID(), .Boletada = BoletadaRec{.nQtd = nQtd}, .nItemIndex = k};
  };
  // Two empty orders, so that index 1 is the last held position and index 2 the first free one.
  manager.AddBoletada(List(BoletadaResultRec{.nID = holder.ID(), .lstBoletada = std::vector<BoletadaRec>(2)}));
  std::vector<BoletadaResultRec> batch;
  batch.push_back(order(1, 10));  // replaces
  batch.push_back(order(2, 20));  // appends
  // The records are applied in order: this one raises the size to 3 before the next is judged,
  // which is why the log line gives Size=3 and not 2.
  batch.push_back(order(6, 60));  // n + 3: dropped, and logged
  manager.AddBoletada(std::move(batch));
  EXPECT_EQ(holder.Boletadas().size(), 3U);
  EXPECT_EQ(holder.Boletadas()[2].nQtd, 20);
  // The whole list starts at 0. The batch gives one notice for its two accepted orders, at the
  // lower index, 1.
  EXPECT_THAT(listener.lstStarts, ElementsAre(0, 1));
  EXPECT_TRUE(log.Contains("TBoletadaData.AddBoletada : Descarrilhou Index=6 Size=3"));
  ASSERT_EQ(data.lstRefreshed.size(), 1U);
  EXPECT_EQ(data.lstRefreshed[0], std::pair(stock.AssetID(), holder.ID()));

  // Dropped orders do not change the list, so n stays 3 for the rest of the test. The log line
  // stops after n + 4, but the request for the indicator goes out for all four gaps.
  manager.AddBoletada(List(order(10, 100)));  // n + 7: dropped without a line
  EXPECT_EQ(log.Count("Descarrilhou"), 1);
  EXPECT_EQ(data.lstRefreshed.size(), 2U);
  manager.AddBoletada(List(order(8, 80)));  // n + 5: the first gap without a line
  manager.AddBoletada(List(order(7, 70)));  // n + 4: the last with one
  EXPECT_EQ(log.Count("Descarrilhou"), 2);
  EXPECT_TRUE(log.Contains("Descarrilhou Index=7 Size=3"));
  EXPECT_EQ(data.lstRefreshed.size(), 4U);
  EXPECT_EQ(holder.LoadingProgress(), 0);  // large orders do not count as loading
}

TEST_F(ResultHolders, TimelineAgentsGoFromTheLargestNetQuantityDown) {
  auto& holder = Attach<TAgentAssetTimelineData>(stock, IndicatorType::itAgentAssetTimeLine);
  const auto agent = [](std::int32_t id, std::int64_t net, std::size_t rows) {
    return AgentAssetTimelineRec{.nAgentID = id, .lstTimeLine = std::vector<TAgentTimeLineRec>(rows), .nNetQtd = net};
  };
  // An update index of -1 marks a whole timeline; 0 and above mean an update from that position
  // on.
  AgentAssetTimelineResultRec whole{.nID = holder.ID(), .nUpdateIndex = -1};
  // The order goes by the size of the net quantity without its sign: 500, 300, 0 gives agents 3,
  // 2, 1.
  whole.lstAgents = {agent(1, 0, 3), agent(2, 300, 3), agent(3, -500, 3)};
  whole.lstTimeRec.resize(3);
  stock.IndicatorManager().AddAgentAssetTimeline(List(std::move(whole)));
  // Reads the holder anew on each call, so it shows the order after the latest delivery.
  const auto order = [&] {
    std::vector<std::int32_t> ids;
    for (const AgentAssetTimelineRec* a : holder.Agents()) ids.push_back(a->nAgentID);
    return ids;
  };
  EXPECT_THAT(order(), ElementsAre(3, 2, 1));
  EXPECT_EQ(holder.Agents()[0]->strAgent, "-");  // no agent table knows it

  // Quantities past 32 bits keep their order: 2^32 + 1 is larger than 2.
  AgentAssetTimelineResultRec update{.nID = holder.ID(), .nUpdateIndex = 1};
  // Cut to 32 bits, 2^32 + 1 would be 1 and agent 1 would stay behind the others. Agent 9 was not
  // in the whole timeline, and the order below shows that an update does not add it.
  update.lstAgents = {agent(1, (std::int64_t{1} << 32) + 1, 1), agent(9, 1, 1)};
  update.lstTimeRec.resize(1);
  stock.IndicatorManager().AddAgentAssetTimeline(List(std::move(update)));
  EXPECT_THAT(order(), ElementsAre(1, 3, 2));
  EXPECT_EQ(holder.Agents()[0]->lstTimeLine.size(), 2U);  // the first row, then the new one
  // The time rows are cut the same way as those of the agent: one is kept before position 1 and
  // one is added.
  EXPECT_EQ(holder.TimeRows().size(), 2U);
  EXPECT_THAT(listener.lstStarts, ElementsAre(0, 1));

  // From position 0 on is still an update: the agents stay.
  AgentAssetTimelineResultRec fromStart{.nID = holder.ID(), .nUpdateIndex = 0};
  // Position 0 keeps nothing of the old rows, so agent 2 is left with the one it brings. The
  // update has no time rows, which empties the shared list.
  fromStart.lstAgents = {agent(2, 300, 1)};
  stock.IndicatorManager().AddAgentAssetTimeline(List(std::move(fromStart)));
  EXPECT_THAT(order(), ElementsAre(1, 3, 2));
  EXPECT_EQ(holder.Agents()[2]->lstTimeLine.size(), 1U);
  EXPECT_TRUE(holder.TimeRows().empty());
  EXPECT_THAT(listener.lstStarts, ElementsAre(0, 1, 0));

  // A second whole timeline replaces the agents, and may name them again.
  AgentAssetTimelineResultRec again{.nID = holder.ID(), .nUpdateIndex = -1};
  // Agent 3 was held before. The refusal of duplicates looks at one whole list, not at the agents
  // it replaces.
  again.lstAgents = {agent(3, 7, 1)};
  stock.IndicatorManager().AddAgentAssetTimeline(List(std::move(again)));
  EXPECT_THAT(order(), ElementsAre(3));
}

TEST_F(ResultHolders, TotalsPowerMeterAndStrategies) {
  auto& manager = stock.IndicatorManager();
  auto& agents = Attach<TAgentAssetData>(stock, IndicatorType::itAgentAsset);
  AgentAssetResultRec whole{.nID = agents.ID(), .nQtdTotal = 1000};
  // The net total adds sizes without sign: |100 - 400| + |50 - 0| = 350, where a signed sum would
  // give -250.
  whole.lstAgents = {{.nAgentID = 5, .nBuyQtd = 100, .nSellQtd = 400}, {.nAgentID = 6, .nBuyQtd = 50}};
  manager.AddAgentAsset(List(std::move(whole)));
  EXPECT_EQ(agents.QtdTotal(), 1000);
  EXPECT_EQ(agents.NetTotal(), 350);
  // Agent 7 is not held yet, so a single delivery adds it. Without a known name it shows as "-".
  manager.AddAgentAsset(
      List(AgentAssetResultRec{.nID = agents.ID(), .Agent = AgentAssetRec{.nAgentID = 7, .nQtd = 3}}));
  EXPECT_EQ(agents.Agents().size(), 3U);
  EXPECT_EQ(agents.Agents().at(7).strAgent, "-");

  auto& meter = Attach<TPowerMeterData>(stock, IndicatorType::itPowerMeter);
  // A power meter takes one record instead of a list. The values all differ, so a getter that
  // returns a neighbour's field would fail.
  manager.AddPowerMeter({.nID = meter.ID(),
                         .nAgressorBuyQtd = 12,
                         .nAgressorSellQtd = 13,
                         .nAgressorBuyNeg = 14,
                         .nAgressorSellNeg = 15,
                         .curAgressorBuyVol = 2.5,
                         .curAgressorSellVol = 3.5});
  EXPECT_EQ(meter.AgressorBuyQtd(), 12);
  EXPECT_EQ(meter.AgressorSellQtd(), 13);
  EXPECT_EQ(meter.AgressorBuyNeg(), 14);
  EXPECT_EQ(meter.AgressorSellNeg(), 15);
  EXPECT_EQ(meter.AgressorBuyVol(), 2.5);
  EXPECT_EQ(meter.AgressorSellVol(), 3.5);
  EXPECT_EQ(meter.LoadingProgress(), 100);

  auto& select = Attach<TSelectStrategyData>(stock, IndicatorType::itSelectStrategy);
  listener.lstStarts.clear();
  manager.NotifySelectStrategy({.nID = select.ID(), .Selected = true});
  EXPECT_TRUE(select.Selected());
  EXPECT_THAT(listener.lstStarts, ElementsAre(0));

  // A delivery for a holder of another class is dropped.
  manager.AddPowerMeter({.nID = select.ID(), .nAgressorBuyQtd = 99});
  // The ID selects the holder, and its class must then fit the kind of delivery; the meter
  // attached to the same asset is not used in its place.
  EXPECT_EQ(meter.AgressorBuyQtd(), 12);
}

// Covers the edge cases of a row delivery: no profile, a profile without rows, and a price between
// two rows. Volume and market profiles differ in the second case.
TEST_F(ResultHolders, RowsReachOnlyAProfileThatIsHeld) {
  auto& holder = Attach<TVolumeProfileData>(stock, IndicatorType::itVolumeProfile);
  auto& manager = stock.IndicatorManager();
  manager.AddVolumeProfile(List(Row(holder.ID(), 10.00, 1)));  // no profile yet
  EXPECT_TRUE(holder.Profiles().empty());
  EXPECT_TRUE(listener.lstStarts.empty());

  // A row takes the price it was sent with, also when it lands on a row of another price.
  manager.AddVolumeProfile(List(Profile(holder.ID(), {10.00, 10.01})));
  // 10.006 is 0.6 of a step above 10.00, so it lands on index 1 and that row then holds 10.006.
  manager.AddVolumeProfile(List(Row(holder.ID(), 10.006, 2)));
  EXPECT_EQ(holder.Profiles().back().lstPrices[1].curPrice, 10.006);
  listener.lstStarts.clear();

  // A profile without rows gets its first one at the received price; a second whole list is again a whole list.
  manager.AddVolumeProfile(List(Profile(holder.ID(), {10.00})));
  manager.AddVolumeProfile(List(Profile(holder.ID(), {})));
  // Without rows there is nothing to measure a distance from, so the price becomes row 0 as it is
  // and no rows are filled in.
  manager.AddVolumeProfile(List(Row(holder.ID(), 10.05, 4)));
  ASSERT_EQ(holder.Profiles().size(), 1U);
  EXPECT_THAT(Prices(holder.Profiles().back().lstPrices), ElementsAre(10.05));
  EXPECT_EQ(holder.Profiles().back().lstPrices[0].nQtd, 4);
  EXPECT_THAT(listener.lstStarts,
              ElementsAre(TVolumeProfileData::c_nAllProfiles, TVolumeProfileData::c_nAllProfiles, 0));

  // A market profile without rows receives nothing.
  auto& tpo = Attach<TTPOProfileData>(stock, IndicatorType::itTPOProfile);
  listener.lstStarts.clear();
  manager.AddMarketProfile(
      List(MarketProfileResultRec{.nID = tpo.ID(), .nPOCIndex = 3, .MarketPrice = MarketPriceRec{.curPrice = 10}}));
  EXPECT_TRUE(tpo.Profiles().empty());
  manager.AddMarketProfile(
      List(MarketProfileResultRec{.nID = tpo.ID(), .lstProfiles = std::vector{MarketProfileRec{.curOpen = 9}}}));
  // A volume profile would create its first row here. The market profile leaves both the rows and
  // the indices alone, so nPOCIndex stays 0, and the one notice is that of the whole list.
  manager.AddMarketProfile(
      List(MarketProfileResultRec{.nID = tpo.ID(), .nPOCIndex = 3, .MarketPrice = MarketPriceRec{.curPrice = 10}}));
  EXPECT_TRUE(tpo.Profiles().back().lstPrices.empty());
  EXPECT_EQ(tpo.Profiles().back().nPOCIndex, 0);
  EXPECT_THAT(listener.lstStarts, ElementsAre(0));
}

TEST_F(ResultHolders, AHeldAgentTakesEveryFieldOfItsUpdate) {
  auto& manager = stock.IndicatorManager();
  auto& agents = Attach<TAgentAssetData>(stock, IndicatorType::itAgentAsset);
  AgentAssetResultRec whole{.nID = agents.ID(), .nQtdTotal = 10};
  whole.lstAgents = {{.nAgentID = 5, .nBuyQtd = 100, .nSellQtd = 400}};
  manager.AddAgentAsset(List(std::move(whole)));
  listener.lstStarts.clear();
  std::vector<AgentAssetResultRec> updates;
  // The held record is replaced as a whole: nBuyQtd is not set here, so its default 0 overwrites
  // the held 100.
  updates.push_back(
      {.nID = agents.ID(), .Agent = AgentAssetRec{.nAgentID = 5, .strAgent = "XP", .nQtd = 9}, .nQtdTotal = 3});
  // An update without an agent still counts towards the total: 3 + 4 = 7 for this delivery, with
  // nothing left of the earlier 10.
  updates.push_back({.nID = agents.ID(), .nQtdTotal = 4});
  manager.AddAgentAsset(std::move(updates));
  ASSERT_EQ(agents.Agents().size(), 1U);
  EXPECT_EQ(agents.Agents().at(5).nQtd, 9);
  EXPECT_EQ(agents.Agents().at(5).nBuyQtd, 0);
  EXPECT_EQ(agents.Agents().at(5).strAgent, "XP");
  // The totals are those of the last delivery; the net total counts whole lists only.
  EXPECT_EQ(agents.QtdTotal(), 7);
  // The whole list had given |100 - 400| = 300. A delivery of single agents sets this back to 0.
  EXPECT_EQ(agents.NetTotal(), 0);
  EXPECT_TRUE(listener.lstStarts.empty());  // single agents are not announced

  // A whole list replaces every agent.
  AgentAssetResultRec other{.nID = agents.ID()};
  other.lstAgents = {{.nAgentID = 6, .nBuyQtd = 1}};
  manager.AddAgentAsset(List(std::move(other)));
  ASSERT_EQ(agents.Agents().size(), 1U);
  EXPECT_TRUE(agents.Agents().contains(6));
  EXPECT_EQ(agents.NetTotal(), 1);

  // A whole timeline that names an agent twice is refused.
  auto& timeline = Attach<TAgentAssetTimelineData>(stock, IndicatorType::itAgentAssetTimeLine);
  AgentAssetTimelineResultRec twice{.nID = timeline.ID(), .nUpdateIndex = -1};
  twice.lstAgents = {{.nAgentID = 1}, {.nAgentID = 1}};
  // The exception passes through the manager to the caller, unlike one raised by a listener, which
  // is caught and logged.
  EXPECT_THROW(manager.AddAgentAssetTimeline(List(std::move(twice))), EListError);
}

TEST_F(ResultHolders, AlarmsAndSelectionsReachTheirListeners) {
  auto& manager = stock.IndicatorManager();
  auto& alarm = Attach<TAlarmStrategyData>(stock, IndicatorType::itAlarmStrategy);
  manager.NotifyAlarmStrategy({.nIndicatorID = alarm.ID(),
                               .nAlarmID = 4,
                               .strText = "cross",
                               .strURL = "u",
                               .clColor = 0x00FF00,
                               .dtDate = 46'000,
                               .dPrice = 10.5});
  EXPECT_EQ(alarm.AlarmID(), 4);
  EXPECT_EQ(alarm.Text(), "cross");
  EXPECT_EQ(alarm.URL(), "u");
  EXPECT_EQ(alarm.Color(), 0x00FF00);
  EXPECT_EQ(alarm.Date(), 46'000);
  EXPECT_EQ(alarm.Price(), 10.5);
  EXPECT_EQ(alarm.LoadingProgress(), 100);
  EXPECT_THAT(listener.lstStarts, ElementsAre(0));

  // A listener slower than 30 ms is reported, and one that raises is logged and let go.
  auto& select = Attach<TSelectStrategyData>(stock, IndicatorType::itSelectStrategy);
  // The slow report and the exception report start with the same method name. The series ID and
  // the separator after it tell them apart.
  const std::string slow = "TSelectStrategyData.NotifyNewSelection: " + select.DataSerieID().ToString() + " | ";
  // The test clock is moved forward instead of waiting. Exactly 30 ms is still within the limit;
  // one microsecond more, as set further down, is reported.
  listener.OnData = [&] { clock.Advance(std::chrono::milliseconds(30)); };
  manager.NotifySelectStrategy({.nID = select.ID(), .Selected = true});
  EXPECT_FALSE(log.Contains(slow));
  listener.OnData = [&] { clock.Advance(std::chrono::microseconds(30'001)); };
  manager.NotifySelectStrategy({.nID = select.ID(), .Selected = false});
  EXPECT_EQ(log.Count(slow), 1);
  EXPECT_FALSE(select.Selected());
  EXPECT_EQ(select.LoadingProgress(), 0);  // a selection does not count as loading

  listener.OnData = [] { throw Exception("listener failed"); };
  listener.lstStarts.clear();
  manager.NotifySelectStrategy({.nID = select.ID(), .Selected = true});
  EXPECT_TRUE(log.Contains("TSelectStrategyData.NotifyNewSelection: Class="));
  EXPECT_TRUE(log.Contains(" Exception=\"listener failed\""));
  manager.NotifySelectStrategy({.nID = select.ID(), .Selected = true});
  // Two selections were sent but one start was recorded: the listener was let go after it raised.
  // The selection itself is held all the same.
  EXPECT_THAT(listener.lstStarts, ElementsAre(0));
  EXPECT_TRUE(select.Selected());
  // The fixture's destructor still hands this listener to the manager, so the raising callback is
  // not left in place.
  listener.OnData = [] {};
}

TEST_F(ResultHolders, TradeListsAreReplacedBySideAndTheirListenersHearFromZeroOn) {
  auto& manager = stock.IndicatorManager();
  auto& trades = Attach<TTradeStrategyData>(stock, IndicatorType::itTradeStrategy);
  const auto trade = [](std::int64_t nQtd) {
    auto record = std::make_shared<TradeStgRec>();
    record->nQtd = nQtd;
    return record;
  };
  const auto quantities = [&](LanguageTradeType side) {
    std::vector<std::int64_t> result;
    for (const auto& record : trades.Trades(side)) result.push_back(record->nQtd);
    return result;
  };
  listener.lstStarts.clear();
  using enum LanguageTradeType;
  manager.NotifyTradeStrategy(
      {.nID = trades.ID(), .Serie = {trade(1), trade(2), trade(3)}, .Index = 0, .Side = lttOpen});
  manager.NotifyTradeStrategy({.nID = trades.ID(), .Serie = {trade(7)}, .Index = 0, .Side = lttClose});
  // From position 1 on: the old second and third go.
  manager.NotifyTradeStrategy({.nID = trades.ID(), .Serie = {trade(5)}, .Index = 1, .Side = lttOpen});
  EXPECT_THAT(quantities(lttOpen), ElementsAre(1, 5));
  // -1 empties only the list of its side.
  manager.NotifyTradeStrategy({.nID = trades.ID(), .Index = -1, .Side = lttClose});
  EXPECT_TRUE(quantities(lttClose).empty());
  EXPECT_THAT(quantities(lttOpen), ElementsAre(1, 5));
  // Below -1 the trades are not thrown away: -5 is handled like 0, and the listener hears 0 as
  // well.
  manager.NotifyTradeStrategy({.nID = trades.ID(), .Serie = {trade(4)}, .Index = -5, .Side = lttPending});
  EXPECT_THAT(quantities(lttPending), ElementsAre(4));
  EXPECT_THAT(listener.lstStarts, ElementsAre(0, 0, 1, 0, 0));

  // A full load is told once, when all three lists came.
  trades.WaitForFullLoad();
  listener.lstStarts.clear();
  manager.NotifyTradeStrategy({.nID = trades.ID(), .Serie = {trade(8)}, .Index = 0, .Side = lttOpen});
  // The open side a second time does not stand in for a missing one; sides are counted, not
  // deliveries. An empty list sent with -1 does count as its side having come.
  manager.NotifyTradeStrategy({.nID = trades.ID(), .Serie = {trade(9)}, .Index = 0, .Side = lttOpen});
  manager.NotifyTradeStrategy({.nID = trades.ID(), .Index = -1, .Side = lttClose});
  EXPECT_TRUE(listener.lstStarts.empty());
  manager.NotifyTradeStrategy({.nID = trades.ID(), .Index = -1, .Side = lttPending});
  EXPECT_THAT(listener.lstStarts, ElementsAre(0));
  EXPECT_EQ(trades.LoadingProgress(), 100);
  EXPECT_FALSE(trades.WaitingFullLoad());

  // Variables replace by position and append the rest.
  listener.lstStarts.clear();
  manager.NotifyStrategyXRay({.nID = trades.ID(), .lstVars = {{.strName = "a"}, {.strName = "b"}}});
  // One variable against two held: position 0 becomes "c" and "b" stays, so a shorter list does
  // not cut the held one.
  manager.NotifyStrategyXRay({.nID = trades.ID(), .lstVars = {{.strName = "c"}}});
  ASSERT_EQ(trades.XRayVars().size(), 2U);
  EXPECT_EQ(trades.XRayVars()[0].strName, "c");
  EXPECT_EQ(trades.XRayVars()[1].strName, "b");
  EXPECT_THAT(listener.lstStarts, ElementsAre(0, 0));

  // Another holder's class hears nothing of them.
  auto& select = Attach<TSelectStrategyData>(stock, IndicatorType::itSelectStrategy);
  listener.lstStarts.clear();
  manager.NotifyStrategyXRay({.nID = select.ID(), .lstVars = {{.strName = "x"}}});
  manager.NotifyTradeStrategy({.nID = select.ID(), .Index = -1, .Side = lttOpen});
  EXPECT_TRUE(listener.lstStarts.empty());
}

}  // namespace
}  // namespace velmar::test
