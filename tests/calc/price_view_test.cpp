// The calculation view of a price series, over the real calculation data of an asset on the calculation thread.
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "engine.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum TFrequencySerieUpdate;

// Runs the calculation view of PETR4, or a view local to the test, against real calculation data
// and checks cursor, window, values, stored items, requests and names. The constructor adds both
// stocks and creates their data on the calculation thread before a test body starts, because
// DataOf dereferences that data unchecked. Test bodies do their view work inside OnCalc.
// Assertions on the log come after it, and after a Flush where requests are involved.
class PriceView : public TEngineTest {
 protected:
  PriceView() {
    AddStock(c_Petr);
    AddStock(c_Vale);
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      Loader().CreateData(*Loader().GetAsset(c_Vale));
    });
    Flush();
    m_Feed.Take();
  }
  ~PriceView() override {
    // Left to the member's own destructor, the view would die on the test's thread, after this
    // body. Resetting an empty pointer is harmless for tests that never call View.
    OnCalc([&] { m_View.reset(); });
  }

  static TCalcData& DataOf(const TAssetIdentifier& asset) { return *Loader().GetAsset(asset)->CalcData(); }
  // Bar i starts at minute i of the hour, with open and close equal, the high one above and the
  // low one below: close 10 gives 10, 11, 9, 10. The index is passed as the minute, so keep the
  // count within 60.
  static std::vector<QuoteRec> Minutes(int count, double close = 10, int hour = 11) {
    std::vector<QuoteRec> bars;
    for (int i = 0; i < count; ++i) {
      bars.push_back(TSerieFixture::Bar(June(10, hour, i), close, close + 1, close - 1, close, 1'000));
    }
    return bars;
  }
  // A minute view of PETR4 over these bars, on the calculation thread.
  TCustomCalcPriceSGDB& View(const std::vector<QuoteRec>& bars, const TAssetIndexer* indexer = nullptr) {
    // The new view is built before the one it replaces is destroyed. The returned reference lasts
    // until the next call or a reset of m_View.
    m_View = std::make_unique<TCustomCalcPriceSGDB>(DataOf(c_Petr), false, fsuRealTime, indexer, 1, 1,
                                                    TSerieLevel::lvMinute);
    if (!bars.empty()) TSerieFixture::Load<QuoteRec>(*m_View->DataSerie(), bars);
    // Refreshing comes after loading, so the view sees the bars just put into its series.
    m_View->RefreshData();
    return *m_View;
  }

  // Members are built before the constructor's body runs, so this exists by the time CreateData is
  // called.
  TCalcDataRefusalLifted m_Lifted;
  std::unique_ptr<TCustomCalcPriceSGDB> m_View;
};

TEST_F(PriceView, MovesItsCursorWithinTheSerie) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& view = View(Minutes(10));
    view.GoToIndex(7);
    EXPECT_EQ(view.NextN(0), 0);
    EXPECT_EQ(view.NextN(-3), 0);
    // From index 7 of 0 to 9 two steps remain, and the result is the steps made, not the steps
    // asked for.
    EXPECT_EQ(view.NextN(10), 2);
    EXPECT_EQ(view.CurrIndex(), 9);
    EXPECT_FALSE(view.Next());
    EXPECT_FALSE(view.HasNext());
    view.GoToIndex(4);
    EXPECT_EQ(view.PriorN(10), 4);
    EXPECT_EQ(view.CurrIndex(), 0);
    EXPECT_FALSE(view.Prior());
    // A refused index leaves the cursor where it was, here at 0.
    EXPECT_FALSE(view.GoToIndex(10));
    EXPECT_FALSE(view.GoToIndex(-1));
    EXPECT_EQ(view.CurrIndex(), 0);
    EXPECT_FALSE(view.DateChanged());

    EXPECT_TRUE(view.GoToQuoteID({June(10, 11, 3), 0}));
    EXPECT_EQ(view.CurrIndex(), 3);
    EXPECT_FALSE(view.GoToQuoteID({June(10, 11, 3) + 1.0 / 86'400, 0}));
    EXPECT_EQ(view.CurrIndex(), 3);  // the bar before
    std::int32_t delta = 0;
    // The distance is counted from the cursor, still on bar 3, to bar 8.
    EXPECT_TRUE(view.DeltaBetweenActualData(June(10, 11, 8), delta));
    EXPECT_EQ(delta, 5);
  });
}

TEST_F(PriceView, KeepsItsWindowAtTheEnd) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& view = View(Minutes(20));
    EXPECT_EQ(view.GetRange(), 20);
    view.SetRange(0);
    EXPECT_EQ(view.GetRange(), 1);
    EXPECT_EQ(view.GetFirstIndex(), 19);  // the window keeps its end
    view.SetRange(120);
    EXPECT_EQ(view.GetRange(), 20);
    EXPECT_EQ(view.GetFirstIndex(), 0);

    view.SetRange(10);
    // The window covers 7 to 16 while the last bar is 19. Setting the same range again pulls a
    // window this near the end onto it, so the first index becomes 20 - 10 = 10.
    view.SetFirstIndex(7);  // ends 3 before the end
    view.SetRange(10);
    EXPECT_EQ(view.GetFirstIndex(), 10);
    view.SetFirstIndex(11);  // would pass the end
    EXPECT_EQ(view.GetFirstIndex(), 10);
    view.SetFirstIndex(2);
    EXPECT_EQ(view.GetFirstIndex(), 2);

    // The window ends at 12: a change at 16 follows the end, one at 18 leaves the window.
    view.RefreshData(false, 18, TDataChangeAction::caEdited, 0);
    // The change at 18 has to be tried first, since the one at 16 moves the window.
    EXPECT_EQ(view.GetFirstIndex(), 2);
    view.RefreshData(false, 16, TDataChangeAction::caEdited, 0);
    EXPECT_EQ(view.GetFirstIndex(), 10);
    EXPECT_EQ(view.CurrIndex(), 10);
  });
}

TEST_F(PriceView, ShowsTheIntervalItIsGiven) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& view = View(Minutes(10));
    // Both dates are inclusive: bars 3, 4, 5 and 6 make a range of 4.
    view.SetViewInterval(June(10, 11, 3), June(10, 11, 6), true);
    EXPECT_EQ(view.GetFirstIndex(), 3);
    EXPECT_EQ(view.GetRange(), 4);
    // A first date between two bars starts at the later one; a last one past the end stops at the end.
    view.SetViewInterval(June(10, 11, 3) + 30 / 86'400.0, June(10, 12), false);
    EXPECT_EQ(view.GetFirstIndex(), 4);
    EXPECT_EQ(view.GetRange(), 6);
    view.SetRange(3);
    view.SetFirstIndex(0);
    // This overload names the changed bar by its date. Bar 2 closes the window 0 to 2, so the
    // window moves to the last three bars and starts at 10 - 3 = 7.
    view.RefreshData(true, TQuoteIdentifier{June(10, 11, 2), 0}, TDataChangeAction::caEdited, 0);
    EXPECT_EQ(view.GetFirstIndex(), 7);
  });
}

TEST_F(PriceView, ReadsItsBarAndTheKindsOfValue) {
  OnCalc([&] {
    std::vector<QuoteRec> bars = Minutes(2);
    bars[1] = TSerieFixture::Bar(June(10, 11, 1), 10, 14, 8, 12, 600);
    bars[1].nQtd = 50;
    bars[1].nNegocios = 7;
    bars[1].sAgrVolBuy = 200;
    bars[1].sAgrVolSell = 150;
    bars[1].nAgrQtdBuy = 20;
    bars[1].nAgrQtdSell = 15;
    bars[1].nContOpen = 33;
    TCustomCalcPriceSGDB& view = View(bars);
    // Values are read at the cursor, so it must stand on bar 1, the one filled in above.
    view.NextAll();
    struct TCase {
      TSerieValueType nType;
      double dValue;
    };
    // Some kinds are derived: 7 adds both aggressor volumes, 200 + 150, and 8 both quantities, 20
    // + 15. Kind 10 is (14 + 8 + 12) / 3, and 13 counts the close twice, 46 / 4. The unknown kind
    // 200 yields the close.
    const TCase cases[] = {{0, 12}, {1, 10}, {2, 14},        {3, 8},   {4, 7},   {5, 600},   {6, 50},  {7, 350},
                           {8, 35}, {9, 33}, {10, 34.0 / 3}, {11, 11}, {12, 11}, {13, 11.5}, {14, 12}, {200, 12}};
    for (const TCase& c : cases) EXPECT_DOUBLE_EQ(view.GetValueByType(c.nType), c.dValue) << int{c.nType};
    double close = 0;
    EXPECT_TRUE(view.GetValue(nullptr, close));
    EXPECT_EQ(close, 12);
  });
}

TEST_F(PriceView, FallsBackToTheTypicalPriceWithoutQuantityAndSaysSoOnce) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& view = View(Minutes(2));  // bars without quantity
    // High, low and close average to (11 + 9 + 10) / 3 = 10. The second read falls back too but
    // adds no log line.
    EXPECT_DOUBLE_EQ(view.GetValueByType(14), 10);
    view.NextAll();
    EXPECT_DOUBLE_EQ(view.GetValueByType(14), 10);
  });
  EXPECT_EQ(m_Log.Count("TCustomCalcPriceSGDB.GetValueByType: Fallback HLC3 (dQtd=0) | "), 1);
}

TEST_F(PriceView, DividesByItsIndexer) {
  OnCalc([&] {
    TCustomCalcPriceSGDB vale(DataOf(c_Vale), false, fsuRealTime, nullptr, 1, 1, TSerieLevel::lvMinute);
    std::vector<QuoteRec> indexer = Minutes(2, 5);
    indexer[1].dClose = 0;
    // The indexed view takes its divisor from this VALE3 series, so it is loaded before that view
    // is built.
    TSerieFixture::Load<QuoteRec>(*vale.DataSerie(), indexer);

    const TAssetIndexer division{c_Vale, TIndexingType::itDivision, 1, 1};
    TCustomCalcPriceSGDB& view = View(Minutes(2, 20), &division);
    ASSERT_TRUE(view.IsIndexed());
    view.PriorAll();
    // 20 / 5 = 4, scaled by the view's multiplier, while CloseRaw stays undivided.
    EXPECT_DOUBLE_EQ(view.Close(), 4 * view.IndexMultiply());
    EXPECT_DOUBLE_EQ(view.CloseRaw(), 20);
    view.Next();
    EXPECT_DOUBLE_EQ(view.Close(), 20);  // the indexer's close is 0
    // The indexed view goes first, while the local VALE3 view and the indexer record it was given
    // still exist.
    m_View.reset();
  });
}

TEST_F(PriceView, KeepsTheStrategyValuesPerKey) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& view = View(Minutes(10));
    double value = -1;
    // A miss also overwrites the output, from -1 to 0.
    EXPECT_FALSE(view.GetBasicItem(3, value, 6));
    EXPECT_EQ(value, 0);
    view.SetBasicItem(3, {June(10), 2.5}, 6);
    EXPECT_TRUE(view.GetBasicItem(3, value, 6));
    EXPECT_EQ(value, 2.5);
    // Once a key has stored values, an index without one still succeeds and gives 0; key 14 has
    // none and fails.
    EXPECT_TRUE(view.GetBasicItem(9, value, 6));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(view.GetBasicItem(3, value, 14));
    EXPECT_FALSE(view.GetBasicItem(-1, value, 0));
    // Nothing was stored under key 4, yet it answers with the bar's high, 10 + 1.
    EXPECT_TRUE(view.GetBasicItem(4, value, 4));
    EXPECT_EQ(value, 11);
    view.Reset();
    EXPECT_FALSE(view.GetBasicItem(3, value, 6));
  });
}

TEST_F(PriceView, CachesSessionSumsPerDayApartFromTheDaysLastMoment) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& view = View(Minutes(1));
    const TDateTime first = view.CachedIncSessions(June(10, 10), 1, false);
    EXPECT_EQ(view.CachedIncSessions(June(10, 15), 1, false), first);
    // This is 23:59:59.999 of 10 June, a day whose sum is already cached. Served from that entry,
    // it would wrongly equal the first result.
    const TDateTime last = June(11) - OneMillisecond;
    EXPECT_EQ(view.CachedIncSessions(last, 1, false), view.IncSessions(last, 1, false));
    EXPECT_NE(view.CachedIncSessions(last, 1, false), first);
  });
}

TEST_F(PriceView, AsksForTradesOnlyFromABeginAndForBarsOnce) {
  OnCalc([&] {
    TCustomCalcPriceSGDB trades(DataOf(c_Petr), false, fsuRealTime, nullptr, 1, 1, TSerieLevel::lvTrade);
    // Without a begin the trade request is refused and logged as cached.
    EXPECT_FALSE(trades.RequestSerieValues({}, {}, "Probe", 0));
  });
  Flush();
  EXPECT_TRUE(m_Log.Contains("TCustomCalcPriceSGDB.RequestSerieValues [CACHED]: ")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("TCustomCalcPriceSGDB.RequestSerieValues: "));

  OnCalc([&] {
    TCustomCalcPriceSGDB& view = View(Minutes(10));
    view.RefreshConsistency(true);
    view.SetCandlesNeeded(50, "Probe");
    // With 10 bars loaded, needing 50 causes a request. The later 30 is logged but covered by it,
    // so the request count stays at 1.
    view.SetCandlesNeeded(30, "Probe");
  });
  Flush();
  EXPECT_EQ(m_Log.Count("TCustomCalcPriceSGDB.RequestCandlesNeeded : Request : "), 1) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("CandlesNeeded=30"));
  EXPECT_TRUE(m_Log.Contains(" 50/10 Date="));
}

TEST_F(PriceView, ABarLastsUntilTheNextOneOrTheEndOfItsSession) {
  OnCalc([&] {
    // The test sessions run to 23:59:59 with their after-market; the clock says 11:00.
    std::vector<QuoteRec> bars = Minutes(2, 10, 10);
    bars.push_back(TSerieFixture::Bar(June(10, 23, 59), 10, 11, 9, 10));
    bars.push_back(TSerieFixture::Bar(June(11, 10, 0), 10, 11, 9, 10));
    TCustomCalcPriceSGDB& view = View(bars);
    view.GoToIndex(0);
    EXPECT_EQ(view.Duration(), 60);
    view.GoToIndex(2);
    // From 23:59:00 to the session's end at 23:59:59, not to the next bar at 10:00 the day after.
    EXPECT_EQ(view.Duration(), 59);  // the next bar is of the next session
    view.GoToIndex(3);
    EXPECT_EQ(view.Duration(), 1);  // the last bar has not begun by the clock
    // Index 9 lies past the four bars, where the duration is 0.
    view.SetCurrIndex(9);
    EXPECT_EQ(view.Duration(), 0);
  });
}

TEST_F(PriceView, ABookMapWindowHoldsTwoToFiveThousandSlots) {
  OnCalc([&] {
    TCustomCalcPriceSGDB map(DataOf(c_Petr), false, fsuRealTime, nullptr, 1, 4, TSerieLevel::lvBookMap);
    std::vector<BMCotacao> slots(6'000);
    for (std::size_t i = 0; i < slots.size(); ++i)
      slots[i].dtDate = June(10, 10) + static_cast<double>(i) * 0.05 / 86'400;
    TSerieFixture::Load<BMCotacao>(*map.DataSerie(), slots);
    ASSERT_EQ(map.GetSize(), 6'000);
    // The range is held between 2 and 5,000 and the window stays at the end: asking for 10,000
    // gives 5,000 slots starting at 1,000.
    for (const auto& [asked, range] : {std::pair{10'000, 5'000}, {4'999, 4'999}, {1, 2}, {3, 3}}) {
      map.SetRange(asked);
      EXPECT_EQ(map.GetRange(), range) << asked;
      EXPECT_EQ(map.GetFirstIndex(), 6'000 - range) << asked;
    }
  });
}

TEST_F(PriceView, HashesItsNameOnce) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& view = View(Minutes(2));
    // The sum of the code units of "PETR4_B_0___", mixed by the 64-bit finaliser.
    EXPECT_EQ(view.GetUniqueHash(), 3'975'434'318'391'681'546ULL);
    // The hash depends on the name's text, so changing how names are composed changes these
    // constants.
    EXPECT_EQ(view.GetUniqueHash(), 3'975'434'318'391'681'546ULL);
    TCustomCalcPriceSGDB map(DataOf(c_Petr), false, fsuRealTime, nullptr, 1, 4, TSerieLevel::lvBookMap);
    EXPECT_EQ(map.GetName(), "Flow Map - PETR4");
    EXPECT_EQ(map.GetUniqueHash(), 943'299'130'070'947'610ULL);
    // The upper limit must hold here too, though this test loads no slots into the map.
    map.SetRange(10'000);
    EXPECT_LE(map.GetRange(), 5'000);
  });
}

}  // namespace
}  // namespace velmar::test
