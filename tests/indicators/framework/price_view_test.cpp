/*
 * Drives price views over bars delivered in memory and checks their readings, their cursor, their
 * visible window, their history requests and prices indexed by a second asset. A view is normally
 * registered first and receives its bars through a later delivery; what it asks of the calculation
 * side collects in calc.requests and what it logs in log. Window and cursor are separate positions
 * over one series. For an indexed view a second series has to stay loaded and follow the cursor
 * bar by bar.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/translator.h"
#include "series/language_data_serie.h"
#include "series/serie_rules.h"
#include "support/asset_data_fixture.h"
#include "velmar/velmar.h"

namespace velmar::test {
namespace {

using enum TSerieLevel;

// Daily bars from Days close at 10 plus their day number, with the high one above and the low one
// below. Day(6) therefore closes at 16, and the expected prices below can be worked out from a
// bar's position.
class PriceView : public TAssetDataTest {
 protected:
  // A daily view over `count` bars.
  std::unique_ptr<TPriceSGDB> DailyView(int count) {
    // Registered before the delivery, so the bars arrive as an update to a live view. The book map
    // case below builds the opposite order, a view created over bars already held.
    auto view = std::make_unique<TPriceSGDB>(&data, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
    Deliver(Daily(), Days(count));
    return view;
  }

  // A view of another asset's series, which the calculation thread then sends.
  template <SerieItemRecord T>
  std::unique_ptr<TPriceSGDB> ViewOf(TData& other, TSerieLevel level, const std::vector<T>& items) {
    auto view = std::make_unique<TPriceSGDB>(&other, level, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
    // The identifier is read back from the view because a view corrects its offset and factor; the
    // batch then carries exactly the key that was registered.
    const TDataSerieIdentifier id = view->GetDataSerieID();
    other.AddQuoteSerie({.DataSerieID = id, .Serie = TSerieFixture::Batch(id, std::span<const T>(items))}, false);
    return view;
  }

  // The info has to be complete before this call, since the asset is added from it; the cases set
  // first dates, digits and segment beforehand.
  TData& DataOf(const TNewTickerInfo& info) {
    TAsset& added = market.Add(info);
    return *market->GetData(added.AssetID(), true);
  }

  // Opening a series or changing its level also leaves a request in the list. Only those for older
  // bars carry an end date, so the others are not counted.
  std::size_t HistoryRequests() const {
    return std::ranges::count_if(calc.requests, [](const auto& request) { return request.qidEnd.dtDate != 0; });
  }
};

TEST_F(PriceView, AnEmptyRegistrationReadsAsNothing) {
  // The offset 0 and the factor -3 are out of range and both become 1.
  TPriceSGDB view(&data, lvMinute, 0, -3, 5, TFrequencySerieUpdate::fsuUnknown);
  EXPECT_EQ(view.GetOffset(), 1);
  EXPECT_EQ(view.GetFactor(), 1);
  EXPECT_EQ(view.Count(), 0);
  EXPECT_EQ(view.nFirst(), 0);
  EXPECT_EQ(view.nRange(), 0);
  EXPECT_FALSE(view.Next());
  EXPECT_FALSE(view.Prior());
  EXPECT_FALSE(view.PriorAll());
  EXPECT_EQ(view.LastDate(), 0);
  EXPECT_EQ(view.LastQuoteID().dtDate, 0);
  EXPECT_EQ(view.LastQuoteID().nQuoteNumber, 0U);

  TPriceSGDB without(nullptr, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  // Starts at 5 so that the 0 shows that the failed reading cleared it.
  double value = 5;
  EXPECT_FALSE(without.GetBidPrice(value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(without.Close(), 0);
}

TEST_F(PriceView, WithoutDataEveryReadingHasItsDefault) {
  TPriceSGDB view(nullptr, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  // Where the neutral default is not 0, it is subtracted here so that one loop can compare all
  // rows with 0. Increments, lots and multipliers default to 1, which keeps a product or a
  // division by them harmless, and the digits default to 2.
  const std::pair<const char*, double> values[] = {
      {"Max", view.Max()},
      {"Min", view.Min()},
      {"Open", view.Open()},
      {"VolBuy", view.VolBuy()},
      {"VolSell", view.VolSell()},
      {"Volume", view.Volume()},
      {"Quantidade", static_cast<double>(view.Quantidade())},
      {"Negocios", static_cast<double>(view.Negocios())},
      {"Ajuste", view.Ajuste()},
      {"Date", view.GetDate()},
      {"PriceIncrement", view.PriceIncrement() - 1},
      {"QtdIncrement", view.QtdIncrement() - 1},
      {"MinOrderIncrement", view.GetMinOrderIncrement() - 1},
      {"RotIncrement", view.GetRotIncrement() - 1},
      {"ContractMult", view.ContractMult() - 1},
      {"Lote", static_cast<double>(view.Lote() - 1)},
      {"MinOrderQty", static_cast<double>(view.GetMinOrderQty() - 1)},
      {"RotLote", static_cast<double>(view.GetRotLote() - 1)},
      {"MinRotOrderQtd", static_cast<double>(view.GetMinRotOrderQtd() - 1)},
      {"MaxRotOrderQtd", static_cast<double>(view.GetMaxRotOrderQtd() - 1)},
      {"FloatDigits", static_cast<double>(view.GetFloatDigits() - 2)},
      {"StudyCount", static_cast<double>(view.GetStudyCount())},
  };
  for (const auto& [name, value] : values) EXPECT_EQ(value, 0) << name;
  EXPECT_EQ(view.QuoteType(), TQuoteType::qtLegacy);
  EXPECT_EQ(view.GetTradeType(), TTradeType::ttNone);
  EXPECT_EQ(view.LastCotation(), nullptr);
  EXPECT_FALSE(view.IsCripto());
  EXPECT_TRUE(view.Setor().empty());
  EXPECT_TRUE(view.GetName().empty());
  EXPECT_EQ(view.GetLoadingProgress(), 0);
}

// A position out of range returns false and leaves the output as the caller had it. The identifier
// and the date are filled with other values before each call so that a write on failure would
// show.
TEST_F(PriceView, DatesAndIdentifiersByPosition) {
  auto one = DailyView(1);
  EXPECT_EQ(one->LastDate(), Day(0));
  EXPECT_EQ(one->LastQuoteID().dtDate, Day(0));

  auto view = DailyView(3);
  TQuoteIdentifier id{Day(9), 7};
  EXPECT_TRUE(view->GetBasicQuoteID(2, id));
  EXPECT_EQ(id.dtDate, Day(2));
  id = {Day(9), 7};
  EXPECT_FALSE(view->GetBasicQuoteID(-1, id));
  EXPECT_EQ(id.dtDate, Day(9));
  EXPECT_EQ(id.nQuoteNumber, 7U);
  TDateTime date = 5;
  EXPECT_TRUE(view->GetBasicDate(1, date, false, true));
  EXPECT_EQ(date, Day(1));
  date = 5;
  EXPECT_FALSE(view->GetBasicDate(-1, date, false, false));
  EXPECT_EQ(date, 5);
}

TEST_F(PriceView, ABookMapStartsWithSevenHundredBarsAtMost) {
  const TDataSerieIdentifier map{asset.AssetID(), lvBookMap, 1, 1};
  std::vector<BMCotacao> items(800);
  for (int i = 0; i < 800; ++i) items[i].dtDate = Day(0) + i * OneMinute;
  // This view keeps the series registered while the bars are delivered, so that the next one finds
  // all 800 at its creation. That one then shows the last 700, from bar 800 - 700 = 100.
  TPriceSGDB holder(&data, lvBookMap, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  Deliver(map, items);
  TPriceSGDB view(&data, lvBookMap, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  EXPECT_EQ(view.nRange(), 700);
  EXPECT_EQ(view.nFirst(), 100);

  TPriceSGDB daily(&data, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  EXPECT_EQ(daily.nRange(), 0);
}

// NextN and PriorN return the steps really made: from bar 8 of 10 only one step forward is left,
// and from bar 3 only three back. A refused GoToIndex leaves the cursor where it was.
TEST_F(PriceView, TheCursorStopsAtTheEnds) {
  auto view = DailyView(10);
  ASSERT_TRUE(view->GoToIndex(8));
  EXPECT_EQ(view->NextN(5), 1);
  EXPECT_EQ(view->CurrIndex(), 9);
  EXPECT_EQ(view->NextN(5), 0);
  ASSERT_TRUE(view->GoToIndex(3));
  EXPECT_EQ(view->PriorN(5), 3);
  EXPECT_EQ(view->CurrIndex(), 0);
  EXPECT_FALSE(view->GoToIndex(-1));
  EXPECT_FALSE(view->GoToIndex(10));
  EXPECT_EQ(view->CurrIndex(), 0);

  // Between two bars: not found, and at the bar before.
  EXPECT_FALSE(view->GoToQuoteID({Day(4) + 0.5, 0}));
  EXPECT_EQ(view->CurrIndex(), 4);
  EXPECT_TRUE(view->GoToQuoteID({Day(6), 0}));
  EXPECT_EQ(view->Close(), 16);
  std::int32_t delta = 0;
  // The distance is signed, target minus cursor: the cursor is on bar 6 after the search above, so
  // Day(2) is 2 - 6 = -4 away.
  EXPECT_TRUE(view->DeltaBetweenActualData(Day(2), 0, delta));
  EXPECT_EQ(delta, -4);
}

// GetBasicItem takes the bar, the output and an item number. Some items read the bar itself, such
// as item 4, which gives the high of 12 for bar 1 that closes at 11; item 7 is a list that the
// strategy writes.
TEST_F(PriceView, StrategyItemsReadBarsAndKeepValuesPerBar) {
  auto view = DailyView(4);
  double value = -1;
  EXPECT_TRUE(view->GetBasicItem(2, value, 0));
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(view->GetBasicItem(1, value, 4));
  EXPECT_EQ(value, 12);
  // The cursor is set away from the bar that is read next, since reading another bar moves it for
  // a moment.
  view->GoToIndex(3);
  EXPECT_TRUE(view->GetBasicItem(0, value, 3));
  EXPECT_EQ(value, 10);
  EXPECT_EQ(view->CurrIndex(), 3) << "the cursor comes back";

  // The two failures differ: item 7, not yet written, clears the output, while item 14 leaves the
  // caller's 5 in place.
  EXPECT_FALSE(view->GetBasicItem(0, value, 7));
  EXPECT_EQ(value, 0);
  value = 5;
  EXPECT_FALSE(view->GetBasicItem(0, value, 14));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(view->GetBasicItem(-1, value, 0));

  // The write to bar 9 of 4 is dropped, yet it creates the list with one zero per bar. That is why
  // bar 3 can be read afterwards although nobody wrote to it.
  view->SetBasicItem(9, SeriesRec{.dValue = 3}, 7);
  EXPECT_FALSE(view->GetBasicItem(9, value, 7)) << "beyond the bars nothing is stored";
  EXPECT_TRUE(view->GetBasicItem(3, value, 7));
  EXPECT_EQ(value, 0) << "the list is sized to the bars";
  view->SetBasicItem(1, SeriesRec{.dValue = 3}, 7);
  EXPECT_TRUE(view->GetBasicItem(1, value, 7));
  EXPECT_EQ(value, 3);
  // Reset drops the list itself, so even the bar that held 3 fails again.
  view->Reset();
  EXPECT_FALSE(view->GetBasicItem(1, value, 7));
}

TEST_F(PriceView, TheQuantityItemCountsInQuantityIncrements) {
  TNewTickerInfo info = TTestLoader::StockInfo("FRAC3");
  // One quantity digit scales the bar's raw 30 to 3.0.
  info.nQtdDigits = 1;
  auto bars = Days(1);
  bars[0].nQtd = 30;
  auto view = ViewOf(DataOf(info), lvDay, bars);
  double value = 0;
  ASSERT_TRUE(view->GetBasicItem(0, value, 2));
  EXPECT_DOUBLE_EQ(value, 3.0);
}

TEST_F(PriceView, TheStrategyRuntimeReadsItThroughItsSeriesInterface) {
  auto view = DailyView(4);
  // The interface and the view share one cursor: SetCurrIndex and GoToNext go through the
  // interface, and the close of 12 is then read from bar 2 through the view.
  ILanguageDataSerie& serie = *view;
  EXPECT_EQ(std::get<TCustomPriceSGDB*>(serie.GetObject()), view.get());
  EXPECT_EQ(serie.Count(), 4);
  EXPECT_EQ(serie.GetInterval(), lvDay);
  EXPECT_TRUE(serie.Description().empty());
  std::int32_t nPos = -1;
  EXPECT_TRUE(serie.GetIndex(TQuoteIdentifier{Day(2), 0}, nPos));
  EXPECT_EQ(nPos, 2);
  serie.SetCurrIndex(1);
  EXPECT_TRUE(serie.GoToNext());
  EXPECT_EQ(view->Close(), 12);
}

TEST_F(PriceView, SessionsAreCachedPerDayExceptAtTheDaysLastMoment) {
  auto view = DailyView(2);
  const TDateTime day = EncodeDate(2024, 1, 17);
  // This call fills the entry for the day and a count of 1, so it has to come first: the question
  // for 06:00 below gets the answer that was worked out for 12:00.
  const TDateTime noon = view->CachedIncSessions(day + 0.5, 1, false);
  EXPECT_EQ(view->CachedIncSessions(day + 0.25, 1, false), noon) << "the day's first answer serves the whole day";
  // This is 23:59:59.999. It must not take the stored answer of its day, because its own result
  // differs.
  const TDateTime last = day + (MSecsPerDay - 1) * OneMillisecond;
  EXPECT_NE(view->CachedIncSessions(last, 1, false), noon);
  EXPECT_NE(view->CachedIncSessions(day + 0.25, 2, false), noon) << "another count is another entry";
}

TEST_F(PriceView, TheHashIsComputedOnce) {
  auto view = DailyView(2);
  // "PETR4_B_0" + "_" + "PETR4" + "_" + "" + "_", each code unit added and then mixed.
  ASSERT_EQ(view->GetName(), "PETR4");
  // The constant belongs to this identifier and name alone, which is why the name is asserted
  // first. The second call has to return the same number.
  const std::uint64_t hash = view->GetUniqueHash();
  EXPECT_EQ(hash, 0xCB041E2999007674U);
  EXPECT_EQ(view->GetUniqueHash(), hash);
}

// The Has methods only look and leave the cursor in place; HasNextFromIndex answers for the given
// bar, whatever the cursor is on. DateChanged compares the current bar with the one before it, so
// it is false on bar 0.
TEST_F(PriceView, TheCursorAsksBeforeItMoves) {
  auto view = DailyView(10);
  ASSERT_TRUE(view->GoToIndex(9));
  EXPECT_FALSE(view->HasNext());
  EXPECT_FALSE(view->Next());
  EXPECT_TRUE(view->HasPrior());
  EXPECT_TRUE(view->HasNextFromIndex(8));
  EXPECT_FALSE(view->HasNextFromIndex(9));
  EXPECT_TRUE(view->DateChanged());  // daily bars
  EXPECT_TRUE(view->PriorAll());
  EXPECT_EQ(view->CurrIndex(), 0);
  EXPECT_FALSE(view->HasPrior());
  EXPECT_FALSE(view->DateChanged());  // no bar before
  EXPECT_TRUE(view->HasNext());
  EXPECT_TRUE(view->NextAll());
  EXPECT_EQ(view->CurrIndex(), 9);
  EXPECT_EQ(view->Close(), 19);
  // Counts of zero or less move nothing: the cursor is still on 9 when PriorN(2) takes it to 7.
  EXPECT_EQ(view->PriorN(0), 0);
  EXPECT_EQ(view->NextN(-1), 0);
  EXPECT_EQ(view->PriorN(2), 2);
  EXPECT_EQ(view->CurrIndex(), 7);
  EXPECT_EQ(view->NextN(1), 1);
  EXPECT_EQ(view->CurrIndex(), 8);

  // Distances from the first bar of the window and from the cursor.
  view->SetFirstIndex(2);
  // The distances below are measured from this bar, so the test stops here if the window did not
  // move.
  ASSERT_EQ(view->nFirst(), 2);
  view->GoToIndex(5);
  std::int32_t delta = 0;
  // Day(6) is bar 6, which is 6 - 2 = 4 from the window's first bar and 6 - 5 = 1 from the cursor.
  // For a moment between bars 6 and 7 the call returns false but still gives the distance to bar
  // 6.
  EXPECT_TRUE(view->DeltaBetweenFirstData(Day(6), 0, delta));
  EXPECT_EQ(delta, 4);
  EXPECT_TRUE(view->DeltaBetweenActualDataE(Day(6), 0, delta));
  EXPECT_EQ(delta, 1);
  EXPECT_FALSE(view->DeltaBetweenFirstDataE(Day(6) + 0.5, 0, delta));
  EXPECT_EQ(delta, 4);  // at the bar that the data reports
}

// A range is held between one bar and the number of bars held, so 0 becomes 1 and 80 becomes 50.
TEST_F(PriceView, ARangeKeepsItsRightEdgeAndSnapsToAnEndWithinFiveBars) {
  auto view = DailyView(50);
  view->SetRange(0);
  EXPECT_EQ(view->nRange(), 1);
  view->SetFirstIndex(0);
  view->SetRange(80);
  EXPECT_EQ(view->nRange(), 50);
  EXPECT_EQ(view->nFirst(), 0);

  // 20 bars from 20 end 10 short of the end; a range 7 larger keeps the right edge and ends 3 short: it snaps.
  view->SetRange(20);
  view->SetFirstIndex(27);  // ends at 47, 3 short of 50
  // Setting the range it already has is not idle: the distance to the end is checked again, and 50
  // - 20 = 30 becomes the first bar.
  view->SetRange(20);
  EXPECT_EQ(view->nFirst(), 30) << "three short snaps to the end";
  view->SetFirstIndex(24);  // ends at 44, 6 short
  view->SetRange(20);
  EXPECT_EQ(view->nFirst(), 24) << "six short stays";
}

TEST_F(PriceView, AGrowingRangeMovesTheFirstBarBack) {
  auto view = DailyView(500);
  view->SetRange(100);
  view->SetFirstIndex(300);
  // The right edge stays at 300 + 100 = 400, so the first bar becomes 400 - 120 = 280.
  view->SetRange(120);
  EXPECT_EQ(view->nFirst(), 280);
}

TEST_F(PriceView, ABookMapRangeLiesBetweenTwoAndFiveThousand) {
  std::vector<BMCotacao> items(6000);
  for (int i = 0; i < 6000; ++i) items[i].dtDate = Day(0) + i * OneSecond;
  // More bars than the upper limit are needed here; with fewer, the number of bars would cut the
  // range before the 5,000 did.
  auto view = ViewOf(data, lvBookMap, items);
  view->SetRange(10'000);
  EXPECT_EQ(view->nRange(), 5'000);
  view->SetRange(1);
  EXPECT_EQ(view->nRange(), 2);
}

TEST_F(PriceView, OnlyReachingTheOldestBarAsksForHistory) {
  auto view = DailyView(50);
  view->SetRange(20);
  view->SetFirstIndex(10);
  // Scrolling stops at both ends: 10 - 30 ends at 0, and 0 + 100 ends at 50 - 20 = 30, the last
  // position with a full window.
  view->MoveBy(-30);
  EXPECT_EQ(view->nFirst(), 0);
  EXPECT_EQ(HistoryRequests(), 0U) << "scrolling never asks";
  view->MoveBy(100);
  EXPECT_EQ(view->nFirst(), 30);

  // Unlike MoveBy, SetFirstIndex asks for older bars when it reaches bar 0, and repeating it adds
  // no second request.
  view->SetFirstIndex(0);
  EXPECT_EQ(HistoryRequests(), 1U);
  view->SetFirstIndex(0);
  EXPECT_EQ(HistoryRequests(), 1U);
}

TEST_F(PriceView, ARangeWiderThanTheSeriesNeverPutsTheFirstBarBeforeBarZero) {
  auto view = DailyView(5);
  // SetnRange is used because SetRange would cut the 8 to the five bars. The last full window
  // would then start at 5 - 8 = -3, which has to become 0.
  view->SetnRange(8);
  view->SetFirstIndex(3);
  EXPECT_EQ(view->nFirst(), 0);
  view->SetFirstIndex(4);
  view->MoveBy(2);
  EXPECT_EQ(view->nFirst(), 0);
  EXPECT_EQ(view->nRange(), 5) << "the range shrinks to the bars from the first";
}

TEST_F(PriceView, AWindowReturnsToItsBarWhenTheHistoryArrives) {
  auto view = DailyView(30);
  view->SetRange(10);
  // Leaves bar 0 first, so that the next call is a real move to the oldest bar and sends the
  // request.
  view->SetFirstIndex(5);
  view->SetFirstIndex(0);
  ASSERT_EQ(HistoryRequests(), 1U);
  const auto& request = calc.requests.back();
  EXPECT_EQ(request.DataSerieID, Daily());
  // A start of 0 sets no lower bound, and the end is the oldest bar held, so the answer joins the
  // series there.
  EXPECT_EQ(request.qidStart.dtDate, 0);
  EXPECT_EQ(request.qidEnd.dtDate, Day(0));
  EXPECT_EQ(view->GetLoadingProgress(), 0) << "the request starts the progress again";

  // The answer holds 20 older bars before the 30.
  auto history = Days(20, -20);
  const auto held = Days(30);
  // The delivery replaces the whole series, so the 30 held bars are appended behind the 20 older
  // ones. Day(0) moves from position 0 to 20, and the window has to move with it to show the same
  // bars.
  history.insert(history.end(), held.begin(), held.end());
  Deliver(Daily(), history);
  EXPECT_EQ(view->nFirst(), 20);
  EXPECT_EQ(view->GetExchangeQuoteID().dtDate, Day(0));
  EXPECT_EQ(view->nRange(), 10);
}

// The window covers the complete series, so a sixth bar widens it from 5 to 6 instead of pushing
// the first bar out.
TEST_F(PriceView, AShortSeriesThatGrowsByOneShowsEveryBar) {
  auto view = DailyView(5);
  view->SetRange(5);
  view->SetFirstIndex(0);
  ASSERT_EQ(view->nFirst(), 0);
  DeliverItems(Daily(), 5, Days(1, 5));
  EXPECT_EQ(view->nRange(), 6);
  EXPECT_EQ(view->nFirst(), 0);
}

TEST_F(PriceView, ALevelChangeKeepsTheLevelsLimits) {
  auto view = DailyView(5);
  // A daily series takes no factor, so the 7 becomes 1. The minute offset below is 100 over its
  // limit and is cut to that limit before the identifier is built, so the request already carries
  // the corrected key.
  view->SetLevelOffset(lvDay, 1, 7);
  EXPECT_EQ(view->GetFactor(), 1);
  std::int32_t nMin = 0;
  std::int32_t nMax = 0;
  GetSerieOffsetLimits(static_cast<std::uint8_t>(lvMinute), nMin, nMax);
  view->SetLevelOffset(lvMinute, nMax + 100, 1);
  EXPECT_EQ(view->GetOffset(), nMax);
  EXPECT_EQ(view->GetDataSerieID(), (TDataSerieIdentifier{asset.AssetID(), lvMinute, nMax, 1}));
  EXPECT_EQ(calc.requests.back().DataSerieID.Level, lvMinute);
}

TEST_F(PriceView, AFrequencyChangeIsLoggedAndTheViewStaysInRealTime) {
  auto view = DailyView(2);
  view->SetCurrentFrequency(TFrequencySerieUpdate::fsuDelay200);
  // The repeated call is logged as well. Both lines name RealTime as the old frequency because the
  // first change did not take hold.
  view->SetCurrentFrequency(TFrequencySerieUpdate::fsuDelay200);
  EXPECT_EQ(log.Count("TCustomPriceSGDB.RefreshFrequency: " + Daily().ToString() +
                      " | [Change] | OldFrequency=RealTime NewFrequency=200ms"),
            2)
      << log.Text();
  EXPECT_EQ(view->CurrentFrequency(), TFrequencySerieUpdate::fsuRealTime);
}

TEST_F(PriceView, HistoryRequestsWithBadBoundsAreRefused) {
  auto view = DailyView(3);
  const TQuoteIdentifier first{Day(0), 0};
  struct TCase {
    TQuoteIdentifier start;
    TQuoteIdentifier end;
  };
  // The rows are an invalid start, an invalid end, an end of date 1, and a start equal to the end.
  // All are turned down before a request goes out, as the count of 0 confirms.
  for (const TCase& row : {TCase{TQuoteIdentifier::Invalid(), first}, TCase{{0, 0}, TQuoteIdentifier::Invalid()},
                           TCase{{0, 0}, {1, 0}}, TCase{first, first}}) {
    EXPECT_FALSE(view->RequestSerieValues(nullptr, row.start, row.end));
    EXPECT_EQ(view->LastAPIResult(), BV_INVALID_ARGS);
  }
  EXPECT_EQ(HistoryRequests(), 0U);
  // A start five days before the oldest bar is accepted, which shows that the refusals came from
  // the bounds.
  EXPECT_TRUE(view->RequestSerieValues(nullptr, {Day(-5), 0}, first));
  EXPECT_EQ(HistoryRequests(), 1U);
  EXPECT_TRUE(log.Contains("TCustomPriceSGDB.RequestSerieValues: " + Daily().ToString() + " | Start=")) << log.Text();
}

TEST_F(PriceView, NoFurtherHistoryBeforeTheFirstDayOrBeyondTheLimits) {
  TNewTickerInfo info = TTestLoader::StockInfo("ITUB4");
  // The asset's first day is the oldest bar already held, so nothing older can exist.
  info.dtFirstDaily = Day(0);
  auto first = ViewOf(DataOf(info), lvDay, Days(5));
  EXPECT_FALSE(first->RequestSerieFurther(nullptr));
  EXPECT_EQ(first->LastAPIResult(), BV_SERIE_NO_MORE_HISTORY);

  TNewTickerInfo older = TTestLoader::StockInfo("BBAS3");
  // With a first day 100 days earlier there is history left, so only the candle limit decides:
  // five bars fill a limit of 5, while a limit of 6 leaves room for a request.
  older.dtFirstDaily = Day(-100);
  older.dtFirstTrade = Day(-100);
  TData& oldData = DataOf(older);
  auto full = ViewOf(oldData, lvDay, Days(5));
  full->SetMaxCandles(5);
  EXPECT_FALSE(full->RequestSerieFurther(nullptr));
  EXPECT_EQ(full->LastAPIResult(), BV_SERIE_MAX_COUNT);
  full->SetMaxCandles(6);
  EXPECT_TRUE(full->RequestSerieFurther(nullptr));

  std::vector<BMCotacao> items(3);
  for (int i = 0; i < 3; ++i) items[i].dtDate = Day(i);
  // A book map gets the same answer with only three bars loaded, on the asset whose daily series
  // was just allowed to ask.
  auto map = ViewOf(oldData, lvBookMap, items);
  EXPECT_FALSE(map->RequestSerieFurther(nullptr));
  EXPECT_EQ(map->LastAPIResult(), BV_SERIE_MAX_COUNT);
}

TEST_F(PriceView, AUserPositionHoldsTheWindowWhenBarsArrive) {
  auto view = DailyView(30);
  view->SetRange(10);
  view->SetFirstIndex(12);
  EXPECT_EQ(view->UserFirst().dtDate, Day(12));
  // The stored end is first + range, 12 + 10 = 22, one past the last visible bar.
  EXPECT_EQ(view->UserLast().dtDate, Day(22));
  // Five older bars arrive in front: the window stays on its bar, now five further on.
  Deliver(Daily(), Days(35, -5));
  EXPECT_EQ(view->nFirst(), 17);
  EXPECT_EQ(view->GetExchangeQuoteID().dtDate, Day(12));
  // Last goes to the last bar of the window, 17 + 10 - 1 = 26, and not to the last of the 35 bars.
  view->Last();
  EXPECT_EQ(view->CurrIndex(), 26);

  // At the end the window follows the end and forgets the last bar.
  view->SetFirstIndex(25);
  EXPECT_FALSE(view->UserLast().IsValid());
  DeliverItems(Daily(), 35, Days(1, 30));
  EXPECT_EQ(view->nFirst(), 26);
}

TEST_F(PriceView, ALevelChangeStartsTheWindowAgainAndProgressIsTold) {
  auto view = DailyView(10);
  view->SetRange(4);
  // Attached after the range is set, so it records only what the progress call and the level
  // change send.
  TViewEvents events(*view);
  view->RefreshProgress();
  EXPECT_EQ(events.nProgress, 1);
  view->SetLevelOffset(lvMinute, 1, 1);
  EXPECT_EQ(view->nRange(), 0) << "the new series has no bars yet";
  EXPECT_EQ(view->nFirst(), 0);
  EXPECT_EQ(events.ranges.back(), RangeChangeType::rcIntervalChange);
}

TEST_F(PriceView, HistoryIsRefusedWithoutDataBarsOrMoreToFetch) {
  // Even this refusal takes down the flag that allows a request and marks further series as
  // requested, so a caller has to raise the flag again before it relies on it.
  TPriceSGDB without(nullptr, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  without.SetAllowRequestFurther(true);
  EXPECT_FALSE(without.RequestSerieFurther(nullptr));
  EXPECT_EQ(without.LastAPIResult(), BV_ASSET_NO_DATA);
  EXPECT_FALSE(without.AllowRequestFurther());
  EXPECT_TRUE(without.FurtherSeriesRequested());

  TNewTickerInfo older = TTestLoader::StockInfo("BBAS3");
  older.dtFirstDaily = older.dtFirstTrade = Day(-100);
  TData& oldData = DataOf(older);
  // Nothing is delivered to this view. Without a first bar there is no end for the request, and
  // the answer is BV_SERIE_NO_DATA, not a lack of history.
  TPriceSGDB empty(&oldData, lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  EXPECT_FALSE(empty.RequestSerieFurther(nullptr));
  EXPECT_EQ(empty.LastAPIResult(), BV_SERIE_NO_DATA);

  // The same asset has older daily bars, so the refusal comes from the price action level.
  auto actions = ViewOf(oldData, lvPriceAction, Days(3));
  actions->SetAllowRequestFurther(true);
  EXPECT_FALSE(actions->RequestSerieFurther(nullptr));
  EXPECT_EQ(actions->LastAPIResult(), BV_SERIE_NO_MORE_HISTORY);
  EXPECT_FALSE(actions->AllowRequestFurther());

  // An accepted request names its sender and leaves the flag down too.
  auto daily = ViewOf(oldData, lvDay, Days(5));
  daily->SetAllowRequestFurther(true);
  EXPECT_TRUE(daily->RequestSerieFurther(daily.get()));
  EXPECT_FALSE(daily->AllowRequestFurther());
  EXPECT_TRUE(log.Contains("TCustomPriceSGDB.RequestSerieValues: " + daily->GetDataSerieID().ToString() + " | Sender="))
      << log.Text();
  EXPECT_EQ(calc.requests.back().qidEnd.dtDate, Day(0));
}

// A listener told before each full refresh.
struct TBeforeRefresh final : ISGDBBeforeRefreshData {
  // Starts as an empty lambda because calling a std::function without a target throws, which the
  // view would take for a failing listener.
  std::function<void()> Action = [] {};
  int nCalls = 0;
  void BeforeRefreshData(TCustomPriceSGDB&) override {
    // Counted before the action runs, so a call that throws is counted too.
    ++nCalls;
    Action();
  }
};

// A line is logged for a listener that takes 500 ms or more and for one that throws. The first
// refresh writes one of each, the second only the slow one, as the failing listener is no longer
// called.
TEST_F(PriceView, BeforeRefreshListenersAreTimedAndOneThatRaisesIsDropped) {
  auto view = DailyView(5);
  TBeforeRefresh slow;
  TBeforeRefresh failing;
  slow.Action = [&] { clock.Advance(std::chrono::milliseconds(500)); };
  failing.Action = [] { throw Exception("no chart"); };
  view->AddRefreshDataNotifiable(&slow);
  view->AddRefreshDataNotifiable(&failing);
  view->RefreshData();
  EXPECT_EQ(slow.nCalls, 1);
  EXPECT_EQ(failing.nCalls, 1);
  EXPECT_EQ(log.Count("TCustomPriceSGDB.NotifyBeforeRefreshData: "), 2) << log.Text();
  EXPECT_TRUE(log.Contains(" | ERROR=no chart")) << log.Text();
  view->RefreshData();
  EXPECT_EQ(slow.nCalls, 2);
  EXPECT_EQ(failing.nCalls, 1) << "the failing listener was let go";

  // One nanosecond under the limit, so the count of log lines stays at 3. The test clock is moved
  // by hand, which makes this exact.
  slow.Action = [&] { clock.Advance(std::chrono::nanoseconds(499'999'999)); };
  view->RefreshData();
  EXPECT_EQ(log.Count("TCustomPriceSGDB.NotifyBeforeRefreshData: "), 3) << "a quicker call writes nothing";
  view->RemoveRefreshDataNotifiable(&slow);
  view->RefreshData();
  EXPECT_EQ(slow.nCalls, 3);
}

TEST_F(PriceView, ConsistencyIsToldOnlyWhenItChanges) {
  auto view = DailyView(2);
  TViewEvents events(*view);
  // The view starts as not consistent, so this first call changes nothing and is not told. Of the
  // four calls only the second and the fourth are recorded.
  view->RefreshConsistency(false);
  view->RefreshConsistency(true);
  view->RefreshConsistency(true);
  view->RefreshConsistency(false);
  EXPECT_EQ(events.consistent, (std::vector<bool>{true, false}));
  EXPECT_FALSE(view->ConsistentData());
}

TEST_F(PriceView, TheWindowsExtremesComeFromItsBarsOnlyWhileAsked) {
  auto view = DailyView(10);
  view->SetRange(4);
  view->SetFirstIndex(2);
  EXPECT_EQ(view->MaxPrice(), 0);
  EXPECT_EQ(view->MinPrice(), 0);

  // Until this is switched on both extremes read 0. The window is moved afterwards, and the
  // extremes are those of its new bars.
  view->SetCalcMaxMin(true);
  view->SetFirstIndex(3);  // bars 3 to 6: highs 14 to 17, lows 12 to 15
  EXPECT_EQ(view->MaxPrice(), 17);
  EXPECT_EQ(view->MinPrice(), 12);
  EXPECT_EQ(view->GetMaxPriceIndex(), 6);
  EXPECT_EQ(view->GetMinPriceIndex(), 3);
}

// Adds the assets that prices are indexed by. The views in holders keep those series registered
// and loaded for the length of a test, and they account for one reference in the counts checked
// below.
class IndexedView : public PriceView {
 protected:
  // An asset with data and three daily bars of that close, which a view keeps loaded.
  TData& Source(const std::string& ticker, double close, const std::string& segment = {}) {
    TNewTickerInfo info = TTestLoader::StockInfo(ticker);
    info.strSegmento = segment;
    TData& source = DataOf(info);
    auto bars = Days(3);
    // Only the close is replaced; the source's highs and lows stay those of Days.
    for (auto& bar : bars) bar.dClose = close;
    holders.push_back(ViewOf(source, lvDay, bars));
    return source;
  }

  std::vector<std::unique_ptr<TPriceSGDB>> holders;
};

TEST_F(IndexedView, DividingByAZeroCloseLeavesThePriceTimesItsMultiplier) {
  auto view = DailyView(3);
  TData& zero = Source("ZERO3", 0);
  // Arguments are the source, whether to take the given type, the type, the multiplier of the
  // view's price and that of the source. Bar 1 closes at 11, so 11 * 2 = 22 is left as it is when
  // the source's close is 0.
  view->SetIndex(zero.AssetID(), true, TIndexingType::itDivision, 2, 1);
  ASSERT_TRUE(view->Indexed());
  view->GoToIndex(1);
  EXPECT_EQ(view->Close(), 22);
  EXPECT_EQ(view->GetFloatDigits(), 4);

  TData& four = Source("FOUR3", 4);
  view->SetIndex(four.AssetID(), true, TIndexingType::itDivision, 2, 1);
  view->GoToIndex(1);
  EXPECT_EQ(view->Close(), 22.0 / 4);
  EXPECT_EQ(view->IndexAssetID(), four.AssetID());
}

// Both the close and the high are combined with the source's close, 4 * 3 = 12. The source's own
// high on bar 1 is also 12, so using it would give 36 and fail the dMax column. CloseRaw ignores
// the indexing.
TEST_F(IndexedView, EachIndexingTypeCombinesTheMultipliedPrices) {
  struct TCase {
    TIndexingType Type;
    double dClose, dMax;
  };
  // Bar 1 closes at 11 with a high of 12, times 2; the source closes at 4, times 3.
  const TCase cases[] = {
      {TIndexingType::itSubtraction, 22 - 12, 24 - 12},
      {TIndexingType::itDivision, 22.0 / 12, 24.0 / 12},
      {TIndexingType::itSum, 12 + 22, 12 + 24},
      {TIndexingType::itMultiplication, 12 * 22, 12 * 24},
  };
  auto view = DailyView(3);
  TData& four = Source("FOUR3", 4);
  for (const TCase& c : cases) {
    view->SetIndex(four.AssetID(), true, c.Type, 2, 3);
    view->GoToIndex(1);
    EXPECT_DOUBLE_EQ(view->Close(), c.dClose) << EnumName(c.Type);
    EXPECT_DOUBLE_EQ(view->Max(), c.dMax) << EnumName(c.Type);
    EXPECT_EQ(view->CloseRaw(), 11) << EnumName(c.Type);
  }
  // Without a new type the last one stays.
  view->SetIndex(four.AssetID(), false, TIndexingType::itSubtraction, 1, 1);
  view->GoToIndex(1);
  EXPECT_DOUBLE_EQ(view->Close(), 4 * 11);
  EXPECT_EQ(view->IndexingType(), TIndexingType::itMultiplication);
  EXPECT_EQ(view->GetName(), asset.Description() + "/" + four.ParentAsset()->Description());
  view->UpdateIndexMultiply();
  EXPECT_EQ(view->IndexMultiply(), 1);  // not a currency
}

TEST_F(IndexedView, TheExtremesOfAnIndexedWindowAreTransformed) {
  auto view = DailyView(3);
  TData& four = Source("FOUR3", 4);
  // The source closes at 4 on all its bars, so the highest high and the lowest low are simply
  // divided: 13 / 4 and 9 / 4.
  view->SetIndex(four.AssetID(), true, TIndexingType::itDivision, 1, 1);
  view->SetCalcMaxMin(true);
  view->SetRange(3);
  view->SetFirstIndex(1);
  view->SetFirstIndex(0);  // bars 0 to 2: highs 11 to 13, lows 9 to 11
  EXPECT_DOUBLE_EQ(view->MaxPrice(), 13.0 / 4);
  EXPECT_DOUBLE_EQ(view->MinPrice(), 9.0 / 4);
}

// Extremes are searched among the transformed prices, not taken from the raw ones. The raw maximum
// is on the last bar, yet 11/10 = 1.1 exceeds 12/11 = 1.09 and 13/12 = 1.08. A search that skipped
// the first bar would give 12/11.
TEST_F(IndexedView, TheFirstBarOfAnIndexedWindowCountsForItsExtremes) {
  auto view = DailyView(3);
  TData& same = DataOf(TTestLoader::StockInfo("SAME3"));
  holders.push_back(ViewOf(same, lvDay, Days(3)));  // closes 10, 11 and 12
  view->SetIndex(same.AssetID(), true, TIndexingType::itDivision, 1, 1);
  view->SetCalcMaxMin(true);
  view->SetRange(3);
  view->SetFirstIndex(1);
  view->SetFirstIndex(0);
  // Highs 11, 12 and 13 and lows 9, 10 and 11 over those closes: the first bar holds both extremes.
  EXPECT_DOUBLE_EQ(view->MaxPrice(), 11.0 / 10);
  EXPECT_DOUBLE_EQ(view->MinPrice(), 9.0 / 10);
}

TEST_F(IndexedView, TheDollarStaysDailyAcrossALevelChange) {
  auto view = DailyView(3);
  // The segment makes this source a currency, and its daily bars serve at any level of the view.
  TData& dollar = Source("DOLPT", 5, "Currency");
  view->SetIndex(dollar.AssetID(), true, TIndexingType::itDivision, 1, 1);
  view->SetLevelOffset(lvMinute, 5, 1);
  EXPECT_EQ(view->GetDataSerieID().Level, lvMinute);
  for (const auto& serie : dollar.CompositeSeries()) EXPECT_EQ(serie->DataSerieID.Level, lvDay);
  EXPECT_EQ(dollar.CompositeSeries().front()->nRefCount, 2) << "the holder's and the view's";

  // Another source follows the view to its new level.
  TData& four = Source("FOUR3", 4);
  view->SetIndex(four.AssetID(), true, TIndexingType::itDivision, 1, 1);
  view->SetLevelOffset(lvMinute, 15, 1);
  bool bFollows = false;
  for (const auto& serie : four.CompositeSeries()) {
    // Asks for a reference as well as the key, so a series that is listed but no longer read does
    // not count.
    bFollows |= serie->nRefCount > 0 && serie->DataSerieID == TDataSerieIdentifier{four.AssetID(), lvMinute, 15, 1};
  }
  EXPECT_TRUE(bFollows);
}

// Both assets have the same closes, so the subtraction gives 0 only while both cursors are on the
// same bar; a source one bar behind would show as 1.
TEST_F(IndexedView, TheSourceFollowsEveryMoveOfTheCursor) {
  auto view = DailyView(3);
  TNewTickerInfo info = TTestLoader::StockInfo("SAME3");
  TData& same = DataOf(info);
  holders.push_back(ViewOf(same, lvDay, Days(3)));  // the same closes, bar by bar
  view->SetIndex(same.AssetID(), true, TIndexingType::itSubtraction, 1, 1);
  view->SetRange(3);
  view->SetFirstIndex(1);
  view->SetFirstIndex(0);
  const auto at = [&](const char* move, std::int32_t index) {
    EXPECT_EQ(view->CurrIndex(), index) << move;
    EXPECT_EQ(view->Close(), 0) << move << ": aligned with the source";
  };
  view->GoToIndex(2);
  at("GoToIndex", 2);
  EXPECT_TRUE(view->Prior());
  at("Prior", 1);
  EXPECT_TRUE(view->Next());
  at("Next", 2);
  EXPECT_TRUE(view->PriorAll());
  at("PriorAll", 0);
  EXPECT_TRUE(view->NextAll());
  at("NextAll", 2);
  EXPECT_EQ(view->PriorN(1), 1);
  at("PriorN", 1);
  EXPECT_EQ(view->NextN(1), 1);
  at("NextN", 2);
  view->First();
  at("First", 0);
  view->Last();
  at("Last", 2);
  EXPECT_TRUE(view->GoToQuoteID({Day(1), 0}));
  at("GoToQuoteID", 1);
  std::int64_t nTrades = -1;
  // Reads bar 0 while the cursor is on 1. Both cursors have to return, or the next price would
  // combine two different days.
  EXPECT_TRUE(view->GetNeg(0, nTrades));
  at("GetNeg puts the cursor back", 1);
}

TEST_F(IndexedView, AnInflationIndexLeavesThePricesAsTheyAre) {
  auto view = DailyView(3);
  // The segment, compared in the current language, marks the source as an inflation index. The
  // view then counts as indexed but registers no series of the source: bar 2 reads 12 and not 12 /
  // 4 = 3, and the reference count stays at 1.
  TData& inflation = Source("IPCA", 4, Translate("CustomPriceSGDBU", "Inflation"));
  view->SetIndex(inflation.AssetID(), true, TIndexingType::itDivision, 1, 1);
  EXPECT_TRUE(view->Indexed());
  EXPECT_EQ(view->IndexedData(), nullptr);
  view->GoToIndex(2);
  EXPECT_EQ(view->Close(), 12);
  EXPECT_EQ(inflation.CompositeSeries().front()->nRefCount, 1) << "only the holder reads the index";
}

TEST_F(IndexedView, TheDollarQuoteDollarizesByItsDailyBars) {
  TPriceSGDB minutes(&data, lvMinute, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  TData& dollar = Source("DOLPT", 5, "Currency");
  // The view is on minutes, but the dollar series that the holder has loaded is shared, so no
  // minute series of the dollar is added. The name gets a suffix here, where another source would
  // be joined with a slash.
  minutes.SetIndex(dollar.AssetID(), true, TIndexingType::itDivision, 1, 1);
  minutes.UpdateIndexMultiply();
  EXPECT_EQ(minutes.IndexMultiply(), 1);
  EXPECT_EQ(minutes.GetName(), asset.Description() + Translate("CustomPriceSGDBU", "Dollarized"));
  EXPECT_EQ(dollar.CompositeSeries().size(), 1U) << "only the daily series of the dollar";
}

}  // namespace
}  // namespace velmar::test
