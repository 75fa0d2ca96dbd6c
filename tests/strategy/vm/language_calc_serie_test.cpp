// The calculators' view of a program's series: what it reads of the bars, and what it tells its calculators when the
// series changed.
#include "strategy/vm/language_calc_serie.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/calculator_checks.h"
#include "support/strix_fixture.h"

namespace velmar {
namespace {

using Notice = std::pair<std::int32_t, TDataChangeAction>;
using enum TDataChangeAction;

// The destructor unregisters the listener because members die in reverse order: the listener goes
// before the view that still holds its address. The bars stand first, since the view is built on
// them.
struct CalcSerieView : testing::Test {
  CalcSerieView() : bars({10, 11, 12, 13}), view(bars) { view.AddNotifiable(&listener, 0); }
  ~CalcSerieView() override { view.RemoveNotifiable(&listener, false); }

  // Empties the list before synchronizing, so that it returns the notices of this one call, as
  // pairs of bar index and action.
  std::vector<Notice> Synchronized() {
    listener.lstNewData.clear();
    view.Synchronize();
    return listener.lstNewData;
  }

  test::TStrixSerie bars;
  TLanguageCalcSerie view;
  test::TNewDataListener listener;
};

TEST_F(CalcSerieView, TellsItsCalculatorsOnlyOfWhatChanged) {
  EXPECT_EQ(Synchronized(), std::vector<Notice>{}) << "nothing changed since it was made";
  bars.SetClose(3, 20);
  EXPECT_EQ(Synchronized(), (std::vector<Notice>{{3, caEdited}})) << "a tick on the last bar";
  EXPECT_EQ(Synchronized(), std::vector<Notice>{});
  bars.Add(test::TStrixSerie::c_dtFirst + 4, {.O = 14, .H = 15, .L = 13, .C = 14});
  EXPECT_EQ(Synchronized(), (std::vector<Notice>{{4, caAdded}})) << "a new bar";
  // Two changes between two synchronizations give one notice. It names bar 4, the first index with
  // new values, and so covers bar 5 as well.
  bars.SetClose(4, 16);
  bars.Add(test::TStrixSerie::c_dtFirst + 5, {.O = 15, .H = 16, .L = 14, .C = 15});
  EXPECT_EQ(Synchronized(), (std::vector<Notice>{{4, caAdded}})) << "the last bar changed before a new one came";
  bars.SetClose(0, 9);
  EXPECT_EQ(Synchronized(), (std::vector<Notice>{{0, caFull}})) << "an earlier bar changed: everything is new";
  EXPECT_EQ(Synchronized(), std::vector<Notice>{});
}

TEST_F(CalcSerieView, ASeriesThatLostBarsOrHadNoneIsNewAsAWhole) {
  test::TStrixSerie empty(TSerieLevel::lvDay);
  TLanguageCalcSerie fresh(empty);
  test::TNewDataListener heard;
  fresh.AddNotifiable(&heard, 0);
  fresh.Synchronize();
  EXPECT_TRUE(heard.lstNewData.empty());
  for (const TSerieValueType kind : {0, 1, 14})
    EXPECT_EQ(fresh.GetValueByType(kind), 0) << "no bar, kind " << int{kind};
  // The first bar of a series that was empty comes as caFull at 0, not as caAdded.
  empty.Add(test::TStrixSerie::c_dtFirst, {.O = 1, .H = 2, .L = 0.5, .C = 1.5});
  fresh.Synchronize();
  EXPECT_EQ(heard.lstNewData, (std::vector<Notice>{{0, caFull}}));
  // The listener is destroyed before the view, being declared after it, so it has to leave first.
  fresh.RemoveNotifiable(&heard, false);

  // A series that starts again with fewer bars.
  test::TStrixSerie shorter({10, 11});
  TLanguageCalcSerie other(shorter);
  test::TNewDataListener told;
  other.AddNotifiable(&told, 0);
  // The assignment refills the object that the view refers to. Bar 0 closes at 10 as before, so
  // the drop from two bars to one has to be what is noticed.
  shorter = test::TStrixSerie({10});
  other.Synchronize();
  EXPECT_EQ(told.lstNewData, (std::vector<Notice>{{0, caFull}}));
  EXPECT_EQ(other.GetActualIndex(), 0);
  other.RemoveNotifiable(&told, false);
}

TEST_F(CalcSerieView, ReadsTheBarUnderItsOwnCursor) {
  // Bar 2 of closes 10 to 13 as the test series makes them: open 11, high 13, low 10, volume 1002, quantity 100, and
  // neither aggressors nor open contracts.
  ASSERT_TRUE(view.GoToIndex(2));
  // Bar 0 closes at 10, so a read that went through the series' own cursor would show.
  bars.SetCurrIndex(0);
  // Kind 10 is (13 + 10 + 12) / 3, kind 11 adds the open and divides by 4, kind 12 is (13 + 10) /
  // 2, kind 13 counts the close twice, (13 + 10 + 24) / 4, and kind 14 is 1002 / 100. Kind 20
  // reads as the close.
  const std::vector<std::pair<TSerieValueType, double>> kinds = {
      {0, 12}, {1, 11},        {2, 13},        {3, 10},    {4, 0},         {5, 1002},   {6, 100}, {7, 0},
      {9, 0},  {10, 35.0 / 3}, {11, 46.0 / 4}, {12, 11.5}, {13, 47.0 / 4}, {14, 10.02}, {20, 12}};
  for (const auto& [kind, value] : kinds) EXPECT_DOUBLE_EQ(view.GetValueByType(kind), value) << int{kind};
  EXPECT_EQ(bars.CurrIndex(), 0) << "the program's cursor stays";
  double close = 0;
  ASSERT_TRUE(view.GetValue(nullptr, close));
  EXPECT_EQ(close, 12);
  EXPECT_EQ(view.GetQuoteID().dtDate, test::TStrixSerie::c_dtFirst + 2);
  EXPECT_EQ(view.GetSize(), 4);
  EXPECT_EQ(view.GetLevel(), TSerieLevel::lvDay);
}

TEST_F(CalcSerieView, ItsCursorStaysInsideTheSeries) {
  view.First();
  EXPECT_FALSE(view.Prior());
  EXPECT_TRUE(view.Next());
  EXPECT_EQ(view.GetActualIndex(), 1);
  // The result is the number of steps made, not the index: ten are asked for from bar 1, and bar 3
  // is reached after two.
  EXPECT_EQ(view.NextN(10), 2);
  EXPECT_FALSE(view.HasNext());
  EXPECT_FALSE(view.Next());
  EXPECT_EQ(view.PriorN(2), 2);
  EXPECT_EQ(view.GetActualIndex(), 1);
  EXPECT_FALSE(view.GoToIndex(4));
  EXPECT_FALSE(view.GoToIndex(-1));
  EXPECT_EQ(view.GetActualIndex(), 1);
  view.NextAll();
  EXPECT_EQ(view.GetActualIndex(), 3);
  // A date between bars finds the bar before it.
  EXPECT_FALSE(view.GoToQuoteID({test::TStrixSerie::c_dtFirst + 1.5, 0}));
  // The search reports false, yet it has moved the cursor, from bar 3 to bar 1.
  EXPECT_EQ(view.GetActualIndex(), 1);
  EXPECT_TRUE(view.GoToQuoteID({test::TStrixSerie::c_dtFirst + 2, 0}));
  EXPECT_EQ(view.GetActualIndex(), 2);
}

}  // namespace
}  // namespace velmar
