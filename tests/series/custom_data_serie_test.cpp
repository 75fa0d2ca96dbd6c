// Creation, reading, merging into bars and requests of the price series base.
#include "series_test_support.h"

#include "core/translator.h"

namespace velmar::test {
namespace {

using TCreationTest = TSerieTest;

// One asset and the price step its series must end up with. The asset information goes through the
// fixture, so the rules run inside the creation of the series.
struct TStepCase {
  const char* strTicker;
  TSerieAssetInfo Info;
  double dStep;
};

TEST(TCustomDataSerieCreation, PriceStepFollowsTheIndexRulesAndIsNeverZero) {
  const TTestClock clock{InJune(10, 12)};
  // With two digits an increment of 0.054 is rounded to 0.05. An index gets a step of 1.0 whatever
  // its increment, and is known either by its sector or by a ticker such as IBOV or DJI. The
  // sector goes through Translate so that it is the same text in whatever language is active. An
  // increment of 0 gives 0.01.
  const TStepCase cases[] = {
      {"PETR4", {.nDigits = 2, .dPriceBookInc = 0.05}, 0.05},
      {"PETR4", {.nDigits = 2, .dPriceBookInc = 0.054}, 0.05},
      {"PETR4", {.nDigits = 2, .dPriceBookInc = 0.05, .strSetor = Translate("CustomDataSerieU", "Index")}, 1.0},
      {"IBOV", {.nDigits = 2, .dPriceBookInc = 0.05}, 1.0},
      {"DJI", {.nDigits = 2, .dPriceBookInc = 0.05}, 1.0},
      {"PETR4", {.nDigits = 2, .dPriceBookInc = 0}, 0.01},
  };
  for (const TStepCase& c : cases) {
    // A capture for each case, so that the line about a zero increment can only come from the
    // series created in this pass.
    TLogCapture log;
    TSerieFixture fixture({c.strTicker, 'B'}, c.Info);
    auto serie = fixture.Create<TProbeSerie>(nullptr, TSerieLevel::lvRenko, 2, 1, TFrequencySerieUpdate::fsuRealTime);
    EXPECT_DOUBLE_EQ(serie->m_sPriceIncrement, c.dStep) << c.strTicker << " " << c.Info.dPriceBookInc;
    EXPECT_EQ(log.Contains("PriceBookIncrement zerado"), c.Info.dPriceBookInc == 0) << log.Text();
  }
}

// The bar builders divide by the step, so a change of the asset's information must not leave it at 0 either.
TEST(TCustomDataSerieCreation, AssetInformationWithoutIncrementKeepsAStep) {
  const TTestClock clock{InJune(10, 12)};
  TSerieFixture fixture({"PETR4", 'B'}, {.nDigits = 2, .dPriceBookInc = 0});
  auto serie = fixture.Create<TProbeSerie>(nullptr, TSerieLevel::lvRenko, 2, 1, TFrequencySerieUpdate::fsuRealTime);
  // The asset itself keeps its 0; the replacement step exists in the series alone.
  ASSERT_EQ(fixture.Asset().PriceBookIncrement(), 0);
  // Creation has already set a step, so a different value is planted first. Finding 0.01
  // afterwards then proves that UpdateAssetInfo worked it out anew.
  serie->m_sPriceIncrement = 5;
  serie->UpdateAssetInfo();
  EXPECT_DOUBLE_EQ(serie->m_sPriceIncrement, 0.01);
}

TEST_F(TCreationTest, CountsTheLiveSeries) {
  // The count covers the whole class, so the test compares with the number found at the start
  // instead of expecting 0 or 1.
  const std::int64_t before = TCustomDataSerie::LiveCount();
  {
    // Lives until the end of the inner block; its destruction must bring the count back.
    auto serie = Probe(TSerieLevel::lvMinute);
    EXPECT_EQ(TCustomDataSerie::LiveCount(), before + 1);
  }
  EXPECT_EQ(TCustomDataSerie::LiveCount(), before);
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.Create: [PETR4")) << m_Log.Text();
}

TEST_F(TCreationTest, ReadsClampToTheEnds) {
  auto serie = Probe(TSerieLevel::lvMinute);
  TByteSpan item;
  // Without items there is no end to clamp to: GetData reports failure, prices read as 0 and the
  // last quote is null, so callers of GetLastQuote have to check it.
  EXPECT_FALSE(serie->GetData(0, item));
  EXPECT_EQ(serie->GetClose(0), 0);
  EXPECT_EQ(serie->GetLastQuote(), nullptr);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{TSerieFixture::Bar(InJune(10, 10), 10, 11, 9, 10.5),
                                                    TSerieFixture::Bar(InJune(10, 10, 1), 10.5, 12, 10, 11.5)});
  // Index 5 lies past the two bars and reads the last close, 11.5; index -3 reads the first, 10.5.
  // An index out of range is therefore not reported to the caller.
  EXPECT_EQ(serie->GetClose(5), 11.5);
  EXPECT_EQ(serie->GetClose(-3), 10.5);
  EXPECT_EQ(serie->GetQuoteID(1), (TQuoteIdentifier{InJune(10, 10, 1), 0}));
  ASSERT_NE(serie->GetLastQuote(), nullptr);
  EXPECT_EQ(serie->GetLastQuote()->dMax, 12);
  // A bar is not a single trade, so it has no side to report.
  EXPECT_EQ(serie->GetTradeType(0), TTradeType::ttNone);
}

// Each getter reads its own field of the bar, and every one gives 0 while there is no bar.
TEST_F(TCreationTest, EachGetterReadsItsOwnFieldOfTheBar) {
  // The buy and sell parts add up to the totals: volume 1500 + 1000 = 2500, quantity 140 + 100 =
  // 240, trades 4 + 3 = 7. Since the two parts differ as well, a getter that reads the other side
  // or the total gives a wrong number.
  QuoteRec bar = TSerieFixture::Bar(InJune(10, 10), 10.25, 11.5, 9.75, 10.5, 2'500);
  bar.nQuoteNumber = 3;
  bar.nQtd = 240;
  bar.nNegocios = 7;
  bar.qtType = TQuoteType::qtAfterMarket;
  bar.sAgrVolBuy = 1'500;
  bar.sAgrVolSell = 1'000;
  bar.nAgrQtdBuy = 140;
  bar.nAgrQtdSell = 100;
  bar.nAgrNegBuy = 4;
  bar.nAgrNegSell = 3;
  bar.sAjuste = 10.4;
  bar.nContOpen = 9'000;
  // Brings prices, counts and enum values to double so that one table can hold them all. The
  // numbers are small enough for the conversion to be exact, which allows the comparison with
  // EXPECT_EQ.
  struct TGetter {
    const char* strName;
    std::function<double(TProbeSerie&)> Read;
    double dValue;
  };
  const std::vector<TGetter> getters = {
      {"GetDate", [](TProbeSerie& s) { return s.GetDate(0); }, InJune(10, 10)},
      {"GetOpen", [](TProbeSerie& s) { return s.GetOpen(0); }, 10.25},
      {"GetMax", [](TProbeSerie& s) { return s.GetMax(0); }, 11.5},
      {"GetMin", [](TProbeSerie& s) { return s.GetMin(0); }, 9.75},
      {"GetClose", [](TProbeSerie& s) { return s.GetClose(0); }, 10.5},
      {"GetCloseRaw", [](TProbeSerie& s) { return s.GetCloseRaw(0); }, 10.5},
      {"GetVolume", [](TProbeSerie& s) { return s.GetVolume(0); }, 2'500},
      {"GetQuantidade", [](TProbeSerie& s) { return static_cast<double>(s.GetQuantidade(0)); }, 240},
      {"GetQuantidadeExtended", [](TProbeSerie& s) { return static_cast<double>(s.GetQuantidadeExtended(0)); }, 240},
      {"GetNegocios", [](TProbeSerie& s) { return s.GetNegocios(0); }, 7},
      {"GetAjuste", [](TProbeSerie& s) { return s.GetAjuste(0); }, 10.4},
      {"GetContratosOpen", [](TProbeSerie& s) { return static_cast<double>(s.GetContratosOpen(0)); }, 9'000},
      {"GetBuyAgent", [](TProbeSerie& s) { return s.GetBuyAgent(0); }, 0},
      {"GetSellAgent", [](TProbeSerie& s) { return s.GetSellAgent(0); }, 0},
      {"GetVolBuy", [](TProbeSerie& s) { return s.GetVolBuy(0); }, 1'500},
      {"GetVolSell", [](TProbeSerie& s) { return s.GetVolSell(0); }, 1'000},
      {"GetQtdBuy", [](TProbeSerie& s) { return static_cast<double>(s.GetQtdBuy(0)); }, 140},
      {"GetQtdSell", [](TProbeSerie& s) { return static_cast<double>(s.GetQtdSell(0)); }, 100},
      {"GetNegBuy", [](TProbeSerie& s) { return static_cast<double>(s.GetNegBuy(0)); }, 4},
      {"GetNegSell", [](TProbeSerie& s) { return static_cast<double>(s.GetNegSell(0)); }, 3},
      {"GetQuoteType", [](TProbeSerie& s) { return Ord(s.GetQuoteType(0)); }, 3},
  };
  auto empty = Probe(TSerieLevel::lvMinute);
  auto serie = Probe(TSerieLevel::lvMinute, 2);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{bar});
  for (const TGetter& getter : getters) {
    EXPECT_EQ(getter.Read(*serie), getter.dValue) << getter.strName;
    // Includes the quote type, whose ordinal is 0 when there is no bar.
    EXPECT_EQ(getter.Read(*empty), 0) << getter.strName;
  }
  EXPECT_EQ(serie->GetQuoteID(0), (TQuoteIdentifier{InJune(10, 10), 3}));
  // The id read from an empty series is {0, 0} and counts as valid, so IsValid does not tell
  // whether a bar was there.
  EXPECT_TRUE(empty->GetQuoteID(0).IsValid());
  EXPECT_EQ(empty->GetQuoteID(0), (TQuoteIdentifier{0, 0}));
  EXPECT_EQ(empty->GetBookMapCote(0), nullptr);
}

// The texts of the change kinds and of the reasons for a subscription, as the logs write them.
TEST(TCustomDataSerieTexts, ChangeKindsAndSubscribeReasons) {
  const std::pair<TDataChangeAction, const char*> actions[] = {
      {TDataChangeAction::caAdded, "Added"},     {TDataChangeAction::caEdited, "Edited"},
      {TDataChangeAction::caDeleted, "Deleted"}, {TDataChangeAction::caInserted, "Inserted"},
      {TDataChangeAction::caFull, "Full"},       {TDataChangeAction::caNothing, "Nothing"},
  };
  for (const auto& [action, text] : actions) EXPECT_EQ(ChangeActionToStr(action), text);
  EXPECT_EQ(Ord(TDataChangeAction::caFull), 4);
  // caNothing does not follow caFull as 5 but stands at 255, so code that indexes or counts by
  // ordinal must treat it apart.
  EXPECT_EQ(Ord(TDataChangeAction::caNothing), 255);
  const std::pair<TSubscribeReason, const char*> reasons[] = {
      {TSubscribeReason::srNone, "None"},
      {TSubscribeReason::srCreate, "Create"},
      {TSubscribeReason::srDisconnect, "Disconnect"},
      {TSubscribeReason::srSwitch, "Switch"},
  };
  for (const auto& [reason, text] : reasons) EXPECT_EQ(SubscribeReasonToStr(reason), text);
}

TEST(TCustomDataSerieAdjustKind, FollowsLevelOffsetAndFactor) {
  const TTestClock clock{InJune(10, 12)};
  TSerieFixture fixture;
  struct TCase {
    TSerieLevel level;
    std::int32_t offset;
    std::int32_t factor;
    TDataserieAdjustType type;
  };
  // For a day series of offset 2, or a week or year series, factor 3 means adjust, 4 split and 5
  // both, while factor 2 on a month series means none. The first row shows that a day series of
  // offset 1 ignores factor 3, and the last that a minute series ignores factor 5.
  for (const TCase& c : {TCase{TSerieLevel::lvDay, 1, 3, TDataserieAdjustType::datNone},
                         TCase{TSerieLevel::lvDay, 2, 3, TDataserieAdjustType::datAdjust},
                         TCase{TSerieLevel::lvWeek, 1, 4, TDataserieAdjustType::datSplit},
                         TCase{TSerieLevel::lvYear, 1, 5, TDataserieAdjustType::datBoth},
                         TCase{TSerieLevel::lvMonth, 1, 2, TDataserieAdjustType::datNone},
                         TCase{TSerieLevel::lvMinute, 1, 5, TDataserieAdjustType::datNone}}) {
    auto serie = fixture.Create<TProbeSerie>(nullptr, c.level, c.offset, c.factor, TFrequencySerieUpdate::fsuRealTime);
    EXPECT_EQ(serie->GetAdjustFactor(), c.type) << LevelToStr(c.level) << " " << c.offset << " " << c.factor;
  }
}

// Bars.

TEST_F(TCreationTest, TradesMergeRoundedWithTheAggressorOnItsSide) {
  auto serie = Probe(TSerieLevel::lvMinute);
  // Starts as a bar of one trade with no quantity, which is why the three trades below bring
  // nNegocios to 4 and nQtd to 100 + 50 + 10 = 160.
  QuoteRec bar = TSerieFixture::Bar(InJune(10, 10), 10, 10, 10, 10);
  // 10.125 rounds to 10.12 and 9.875 to 9.88: halves go to the even digit.
  serie->AddTradeToCandle(bar, TSerieFixture::Trade(InJune(10, 10), 1, 10.125, 100, TTradeType::ttBuyer));
  // Checked before the third trade, which raises the high to 10.38.
  EXPECT_DOUBLE_EQ(bar.dMax, 10.12);
  serie->AddTradeToCandle(bar, TSerieFixture::Trade(InJune(10, 10), 2, 9.875, 50, TTradeType::ttSeller));
  // An auction trade has no aggressor: it adds to the price range, quantity, count and volume of
  // the bar but to neither side. The sides therefore hold 100 + 50 = 150 of the 160.
  serie->AddTradeToCandle(bar, TSerieFixture::Trade(InJune(10, 10), 3, 10.375, 10, TTradeType::ttAuction));
  EXPECT_DOUBLE_EQ(bar.dMin, 9.88);
  EXPECT_DOUBLE_EQ(bar.dMax, 10.38);
  EXPECT_DOUBLE_EQ(bar.dClose, 10.38);
  EXPECT_EQ(bar.nQtd, 160);
  EXPECT_EQ(bar.nNegocios, 4u);
  // Volumes use the price before rounding: 10.125 * 100 = 1012.5, where the rounded 10.12 would
  // give 1012.
  EXPECT_DOUBLE_EQ(bar.sAgrVolBuy, 1012.5);
  EXPECT_EQ(bar.nAgrQtdBuy, 100);
  EXPECT_EQ(bar.nAgrNegSell, 1u);
  EXPECT_DOUBLE_EQ(bar.sAgrVolSell, 493.75);
  EXPECT_EQ(bar.nAgrQtdSell, 50);
  // 1012.5 + 493.75 + 103.75 = 1610, the third part being the auction's 10.375 * 10.
  EXPECT_DOUBLE_EQ(bar.sVolume, 1610);
}

// A day without a pre-market holds negative infinity there; that marker must not become the week's low.
TEST_F(TCreationTest, DaysMergeWithoutTheMarkerWinningALow) {
  auto serie = Probe(TSerieLevel::lvWeek, 1, 2);
  DailyQuoteRec week = TSerieFixture::Day(InJune(8), 10, 11, 9, 10.5, 1000);
  // The week has real pre-market prices while the day merged next holds the marker there.
  week.dLowPre = 9.5;
  week.dHighPre = 10.2;
  DailyQuoteRec day = TSerieFixture::Day(InJune(9), 10.5, 12, 8, 11, 500);
  day.nQtdPre = 7;
  serie->AddDailyToCandle(week, day);
  // A plain minimum of 9.5 and negative infinity would give the marker.
  EXPECT_EQ(week.dLowPre, 9.5);
  // Neither side had a value after the close yet, so the marker stays.
  EXPECT_EQ(week.dLowAfter, NegInfinity);
  EXPECT_EQ(week.dHighPre, 10.2);
  EXPECT_EQ(week.dMin, 8);
  EXPECT_EQ(week.dMax, 12);
  // The open stays that of the first day and the close becomes that of the latest, so days have to
  // be merged in date order.
  EXPECT_EQ(week.dOpen, 10);
  EXPECT_EQ(week.dClose, 11);
  EXPECT_EQ(week.dClosePre, NegInfinity);
  EXPECT_EQ(week.sVolume, 1500);
  EXPECT_EQ(week.nQtdPre, 7u);

  DailyQuoteRec real = TSerieFixture::Day(InJune(10), 11, 11, 11, 11);
  real.dLowAfter = 10.8;
  serie->AddDailyToCandle(week, real);
  // A real value replaces the marker, although the marker is the smaller number.
  EXPECT_EQ(week.dLowAfter, 10.8);
}

// Requests. Without a calculation thread every request is refused, which shows what it would have asked.

struct TCandlesCase {
  // A request's begin and count, with the number of candles it may ask for at most. Whether a
  // begin is given decides which cap applies.
  TQuoteIdentifier qidBegin;
  std::int32_t nAsked;
  std::int32_t nExpected;
};

TEST_F(TCreationTest, RequestSizesAreCapped) {
  auto serie = Probe(TSerieLevel::lvMinute);
  const TQuoteIdentifier begin{InJune(1, 10), 0};
  // Without a begin, both 0 and 50,000 turn into 10,000. With one, 50,000 passes as asked and
  // 200,000 is cut to 100,000.
  for (const TCandlesCase& c : {TCandlesCase{{}, 0, 10'000}, TCandlesCase{{}, 50'000, 10'000},
                                TCandlesCase{begin, 50'000, 50'000}, TCandlesCase{begin, 200'000, 100'000}}) {
    // Empties the log, so a size found below belongs to this request and not to an earlier one.
    m_Log.Take();
    serie->RequestSerieValues(c.qidBegin, {}, c.nAsked);
    EXPECT_TRUE(m_Log.Contains(fmt::format("][{}] | Not Requested", c.nExpected))) << m_Log.Text();
  }
}

TEST_F(TCreationTest, RequestsBeforeTheFirstTradeEndAtOnce) {
  TSerieFixture fixture({"VALE3", 'B'}, {.dtFirstTrade = InJune(1)});
  auto serie = fixture.Create<TProbeSerie>(nullptr, TSerieLevel::lvMinute, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  TRecordingView view({"VALE3", 'B'});
  serie->AddSGDB(&view);
  // Discards what joining the series wrote, leaving only the effects of the request.
  view.Take();
  // TDateTime counts in days, so this end lies one day before the first trade and no data can
  // exist in the range.
  serie->RequestSerieValues({}, {InJune(1) - 1, 0}, 0);
  EXPECT_TRUE(m_Log.Contains("| Request before FirstTrade |")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("RequestQuoteSerieFromServer")) << m_Log.Text();
  // The view still gets a final progress and an index call with caNothing; otherwise it would keep
  // waiting for an answer that is not coming.
  EXPECT_THAT(view.Take(), ElementsAre("progress 100", "index 0 Nothing"));
  EXPECT_EQ(serie->LoadingProgress(), 100);
}

TEST_F(TCreationTest, ASeriesWithoutDataAsksNothing) {
  auto serie = Probe(TSerieLevel::lvDay);
  // Loading an empty list settles that there is no data. From then on a request does not start an
  // update.
  TSerieFixture::Load<DailyQuoteRec>(*serie, {});
  EXPECT_FALSE(serie->HasData());
  m_Log.Take();
  serie->RequestSerieValues({}, {}, 0);
  EXPECT_FALSE(serie->Updating());
  EXPECT_FALSE(m_Log.Contains("RequestQuoteSerieFromServer")) << m_Log.Text();
}

// Frequency and consistency.

TEST_F(TCreationTest, FrequencyIsTheFastestAskedFor) {
  auto serie = Probe(TSerieLevel::lvMinute);
  TRecordingView slow;
  TRecordingView faster;
  slow.fsuFrequency = TFrequencySerieUpdate::fsuDelay300;
  faster.fsuFrequency = TFrequencySerieUpdate::fsuDelay100;
  serie->AddSGDB(&slow);
  serie->AddSGDB(&faster);
  // Adding views does not change the frequency by itself; the next call works it out.
  EXPECT_EQ(serie->CurrentFrequency(), TFrequencySerieUpdate::fsuRealTime);
  serie->UpdateMainFrequency(TFrequencySerieUpdate::fsuDelay500);
  // The fastest of 500, 300 and 100 ms wins over the one passed in.
  EXPECT_EQ(serie->CurrentFrequency(), TFrequencySerieUpdate::fsuDelay100);
  EXPECT_TRUE(m_Log.Contains("| [Change] | OldFrequency=RealTime NewFrequency=100ms")) << m_Log.Text();
  serie->RemoveSGDB(&faster);
  // Removing a view does work it out again: 300 ms is now the fastest left.
  EXPECT_EQ(serie->CurrentFrequency(), TFrequencySerieUpdate::fsuDelay300);
  serie->RemoveSGDB(&slow);
}

TEST_F(TCreationTest, ConsistencyPointOnlyMovesBack) {
  auto serie = Probe(TSerieLevel::lvMinute);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{TSerieFixture::Bar(InJune(10, 10), 1, 1, 1, 1),
                                                    TSerieFixture::Bar(InJune(10, 11), 1, 1, 1, 1)});
  serie->UpdateLastConsistent("test", {InJune(10, 11), 0});
  // Later than the point already held, so it is ignored.
  serie->UpdateLastConsistent("test", {InJune(10, 12), 0});
  EXPECT_EQ(serie->GetSerieRequestBeginDate(), (TQuoteIdentifier{InJune(10, 11), 0}));
  serie->UpdateLastConsistent("test", {InJune(10, 10), 0});
  EXPECT_EQ(serie->GetSerieRequestBeginDate(), (TQuoteIdentifier{InJune(10, 10), 0}));
  // A view's earlier start wins.
  serie->SetQuoteStart("view", {InJune(9, 10), 0});
  // A later start under the same name does not replace the earlier one, so 10:00 of 9 June stays.
  serie->SetQuoteStart("view", {InJune(9, 15), 0});
  EXPECT_EQ(serie->GetSerieRequestBeginDate(), (TQuoteIdentifier{InJune(9, 10), 0}));
}

// What the server is asked for and whether an answer is to be expected.

TEST_F(TCreationTest, AHistoryIsExpectedBeforeTheFirstItemOrForACount) {
  auto serie = Probe(TSerieLevel::lvMinute);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{TSerieFixture::Bar(InJune(10, 10), 1, 1, 1, 1)});
  struct TCase {
    TQuoteIdentifier qidBegin;
    TQuoteIdentifier qidEnd;
    std::int32_t nCandles;
    bool bExpected;
  };
  // The only bar is at 10:00 of 10 June. A begin, when given, decides before the count does: 9:59
  // lies ahead of the bar and expects history, while 10:00 and 11:00 do not even for 100 candles.
  // Without a begin, an end of 9:00 or a count of 1 is enough.
  const TCase cases[] = {
      {{}, {}, 0, false},
      {{}, {}, 1, true},
      {{}, {InJune(10, 9), 0}, 0, true},
      {{InJune(10, 9, 59), 0}, {}, 0, true},
      {{InJune(10, 10), 0}, {}, 100, false},
      {{InJune(10, 11), 0}, {}, 100, false},
  };
  for (const TCase& c : cases) {
    const DataSerieRequest request{
        .DataSerieID = serie->DataSerieID(), .qidBegin = c.qidBegin, .qidEnd = c.qidEnd, .nCandles = c.nCandles};
    EXPECT_EQ(serie->IsHistoryExpected(request), c.bExpected) << DataSerieRangeToStr(request);
  }
  // The clock is at noon of 10 June.
  for (const auto& [begin, bToday] : {std::pair{InJune(10), true}, std::pair{InJune(10, 23, 59), true},
                                      std::pair{InJune(9, 23, 59), false}, std::pair{InJune(11), true}}) {
    const DataSerieRequest request{.DataSerieID = serie->DataSerieID(), .qidBegin = {begin, 0}};
    // The border is the start of the current day: midnight of 10 June counts as today, 23:59 of
    // the day before does not, and a begin on the next day does.
    EXPECT_EQ(serie->IsRequestToday(request), bToday) << begin;
  }
  // A smaller number is the higher priority: 7 leaves it at 5, and 2 then replaces the 5.
  serie->IncreaseRequestPriority(7);
  EXPECT_EQ(serie->RequestPriority(), 5u);
  serie->IncreaseRequestPriority(2);
  EXPECT_EQ(serie->RequestPriority(), 2u);
}

// The base class rebuilds the tail of a series built on another from the own bar before the changed base item.

struct TRebuildCase {
  const char* strName;
  std::vector<int> lstOwnSeconds;  // of the own bars; the base has a trade at each second from 0 to 4
  std::int32_t nBaseIndex;
  bool bDelete;  // through the deletion of that base item
  // Index of the base item the build starts from, or -1 when no base item matches the own bar.
  std::int32_t nBuiltFrom;
  std::int32_t nOwnLeft;
};

TEST_F(TCreationTest, TheBaseRebuildsTheTailFromTheBarBeforeTheChange) {
  // Base item 3 falls in the own bar of second 2, so that bar and the later ones go, one bar stays
  // and building starts at item 2. A rebuild from item 2 starts at that same bar, but a deletion
  // at item 4 goes back to second 2 although an own bar stands at 4.
  const TRebuildCase cases[] = {
      {"inside", {0, 2, 4}, 3, false, 2, 1},
      {"at the second bar", {0, 2, 4}, 2, false, 2, 1},
      {"before the second bar", {0, 2, 4}, 1, false, 0, 0},
      // The bar before the changed one is not a base trade.
      {"own bar not in the base", {0, 2, 4}, 3, false, -1, 1},
      {"deletion of the first two", {0, 2, 4}, 1, true, 0, 0},
      {"deletion further on", {0, 2, 4}, 4, true, 2, 1},
  };
  for (const TRebuildCase& c : cases) {
    auto trades = Probe(TSerieLevel::lvTrade);
    std::vector<IntraSignal> items;
    for (int second = 0; second < 5; ++second) {
      // The trade at second n is base item n, so seconds and indexes can be compared directly in
      // the cases.
      items.push_back(TSerieFixture::Trade(InJune(10, 10, 0, second), 0, 10 + second));
    }
    TSerieFixture::Load<IntraSignal>(*trades, items);
    auto bars =
        m_Fixture.Create<TProbeSerie>(trades.get(), TSerieLevel::lvRenko, 2, 1, TFrequencySerieUpdate::fsuRealTime);
    for (const int second : c.lstOwnSeconds) {
      // Half a second later when the bar stands for no base trade.
      const TDateTime date = InJune(10, 10, 0, second) + (c.nBuiltFrom == -1 && second == 2 ? 0.5 / 86'400 : 0);
      // Goes straight into the storage without a build, which gives each case exactly the bars it
      // names.
      bars->m_DataSerie->Add(TSerieFixture::Bar(date, 1, 1, 1, 1));
    }
    // Forgets builds recorded while setting up, so that the single one expected below comes from
    // the call under test.
    bars->lstBuiltFrom.clear();
    if (c.bDelete) {
      bars->DeleteSerieValues(c.nBaseIndex, {});
    } else {
      bars->RebuildSerie(c.nBaseIndex);
    }
    EXPECT_THAT(bars->lstBuiltFrom, ElementsAre(c.nBuiltFrom)) << c.strName;
    // The probe records the build without adding bars, so the count shows just what was kept.
    EXPECT_EQ(bars->m_DataSerie->Count(), c.nOwnLeft) << c.strName;
  }
}

// The subscription's answers: a refusal stops the time-out, a lost connection ends the loading state, and a new one
// starts the wait again from its first try.
TEST_F(TCreationTest, ARefusedSubscriptionStopsTheTimeOutAndAReconnectionStartsItAgain) {
  auto serie = Probe(TSerieLevel::lvMinute);
  // Just past the wait, which lies between the 29 seconds that pass quietly further down and these
  // 31.
  m_Clock.Advance(std::chrono::seconds(31));
  // The result is false although a retry was made; the log is what shows the retry.
  EXPECT_FALSE(serie->SubscribeTimeout());
  EXPECT_EQ(m_Log.Count("| Retry Subscribe"), 1) << m_Log.Text();
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  serie->SubscribeFail();
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.SubscribeFail: [PETR4")) << m_Log.Text();
  // The refusal reports full progress, so that the view stops showing a load.
  EXPECT_THAT(view.Take(), ElementsAre("progress 100"));
  m_Clock.Advance(std::chrono::seconds(31));
  EXPECT_FALSE(serie->SubscribeTimeout());
  // Still 1, the time-out from before the refusal: another 31 seconds bring no second one.
  EXPECT_EQ(m_Log.Count("First Quote Subscribe Timeout"), 1) << m_Log.Text();

  // A refusal does not end the updating state; the disconnection below does.
  ASSERT_TRUE(serie->Updating());
  serie->Disconnect();
  EXPECT_FALSE(serie->Updating());
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.Disconnect: [PETR4")) << m_Log.Text();

  serie->Connect();
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.Connect: [PETR4")) << m_Log.Text();
  // 29 seconds after connecting nothing is due. The 2 added next make 31 and pass the limit,
  // counted from Connect and not from the creation.
  m_Clock.Advance(std::chrono::seconds(29));
  EXPECT_FALSE(serie->SubscribeTimeout());
  m_Clock.Advance(std::chrono::seconds(2));
  // A first try again: subscribed anew rather than asked for history.
  EXPECT_FALSE(serie->SubscribeTimeout());
  // One retry from before the refusal and one after the new connection.
  EXPECT_EQ(m_Log.Count("| Retry Subscribe"), 2) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Disconnect | First Quote Subscribe Timeout")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("| Force RequestSerieValues")) << m_Log.Text();
  serie->RemoveSGDB(&view);
}

}  // namespace
}  // namespace velmar::test
