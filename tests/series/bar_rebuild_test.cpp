// Every bar kind gives the same bars whether its base arrives item by item or is built from whole.
#include <cmath>
#include <functional>

#include "bar_series_support.h"
#include "series/activity_data_serie.h"
#include "series/kagi_data_serie.h"
#include "series/minute_data_serie.h"
#include "series/period_data_serie.h"
#include "series/renko_data_serie.h"
#include "series/variation_data_serie.h"

namespace velmar::test {
namespace {

using TBarRebuildTest = TBarSerieTest;

// Two days of trades that rise, fall and turn, with some after the close, in the after-market and before the open.
std::vector<IntraSignal> TwoDaysOfTrades() {
  std::vector<IntraSignal> trades;
  constexpr TTradeType types[] = {TTradeType::ttBuyer, TTradeType::ttSeller, TTradeType::ttNone};
  const auto add = [&](TDateTime date) {
    const auto k = static_cast<int>(trades.size());
    const double ticks = std::round(8 * std::sin(k / 4.0) + (k % 5) - 2);
    trades.push_back(TSerieFixture::Trade(date, static_cast<std::uint32_t>(k + 1), 10 + ticks * 0.01,
                                          100 + 50 * (k % 4), types[k % 3]));
  };
  for (int i = 0; i < 60; ++i) add(InJune(10, 10) + i * EncodeTime(0, 7, 3, 0));
  for (const int minute : {56, 58}) add(InJune(10, 17, minute));
  for (const int minute : {2, 9, 20, 29}) add(InJune(10, 18, minute));
  for (int i = 0; i < 40; ++i) add(InJune(11, 9, 5) + i * EncodeTime(0, 3, 11, 0));
  return trades;
}

struct TBuilderCase {
  const char* strName;
  std::function<std::unique_ptr<TCustomDataSerie>(TSerieFixture&, TCustomDataSerie*)> Make;
};

template <class TSerie>
TBuilderCase Kind(const char* name, std::int32_t offset, std::int32_t factor = 1) {
  return {name, [=](TSerieFixture& fixture, TCustomDataSerie* base) -> std::unique_ptr<TCustomDataSerie> {
            return fixture.Create<TSerie>(TFrequencySerieUpdate::fsuRealTime, factor, offset, base);
          }};
}

std::vector<TBytes> ItemsOf(TCustomDataSerie& serie) {
  std::vector<TBytes> items;
  TPageDataSerie& own = *serie.Serie();
  for (int i = 0; i < own.Count(); ++i) items.push_back(ToBytes(own.GetItem(i)));
  return items;
}

TEST_F(TBarRebuildTest, FeedingTradeByTradeEqualsAFullBuild) {
  const std::vector<IntraSignal> trades = TwoDaysOfTrades();
  const TBuilderCase cases[] = {
      Kind<TMinuteDataSerie>("minute", 5),
      Kind<TSecondDataSerie>("second", 600),
      Kind<TRenkoDataSerie>("renko", 3),
      Kind<TRangeDataSerie>("range", 5),
      Kind<TQtdDataSerie>("quantity", 400),
      Kind<TLoteDataSerie>("lot", 4),
      Kind<TTradeQuoteDataSerie>("trade count", 4),
      Kind<TAgressorDataSerie>("aggressor", 300),
      Kind<TVariationDataSerie>("variation", 3),
      Kind<TVariationInversionDataSerie>("variation-inversion", 3),
      Kind<TInversionDataSerie>("inversion", 2),
      Kind<TKagiChartDataSerie>("kagi", 3),
      Kind<TPointFigureDataSerie>("point and figure", 2, 3),
  };
  for (const TBuilderCase& c : cases) {
    Start({trades.front()}, {.nLote = 100});
    std::unique_ptr<TCustomDataSerie> fed = c.Make(*m_Fixture, m_Trades.get());
    fed->CreateSerieValuesLocally();
    for (std::size_t i = 1; i < trades.size(); ++i) Feed(trades[i]);
    std::unique_ptr<TCustomDataSerie> built = c.Make(*m_Fixture, m_Trades.get());
    built->CreateSerieValuesLocally();
    EXPECT_GT(built->Count(), 2) << c.strName;
    EXPECT_EQ(ItemsOf(*fed), ItemsOf(*built)) << c.strName;
    fed.reset();
    built.reset();
  }
}

// Days every eleven days across two new years, so that weeks, months and years all turn.
std::vector<DailyQuoteRec> DaysAcrossYears() {
  std::vector<DailyQuoteRec> days;
  for (int i = 0; i < 50; ++i) {
    const double close = 20 + (i % 7) - 0.5 * (i % 3);
    DailyQuoteRec day =
        TSerieFixture::Day(EncodeDate(2024, 11, 20) + 11 * i, close - 1, close + 2, close - 2, close, 1000 + 10 * i);
    day.nQtd = 100 + i;
    day.dVolPre = 5;
    day.nNegociosPre = 1;
    days.push_back(day);
  }
  return days;
}

TEST_F(TBarRebuildTest, FeedingDayByDayEqualsAFullBuild) {
  const std::vector<DailyQuoteRec> days = DaysAcrossYears();
  const TBuilderCase cases[] = {
      Kind<TDailyDataSerie>("days of 3", 3),
      Kind<TWeeklyDataSerie>("weekly", 1),
      Kind<TMonthlyDataSerie>("monthly", 1),
      Kind<TYearlyDataSerie>("yearly", 1),
  };
  for (const TBuilderCase& c : cases) {
    Start({});
    auto daily = m_Fixture->Create<TDailyDataSerie>(TFrequencySerieUpdate::fsuRealTime, 1, 1, nullptr);
    TSerieFixture::Load<DailyQuoteRec>(*daily, std::vector{days.front()});
    std::unique_ptr<TCustomDataSerie> fed = c.Make(*m_Fixture, daily.get());
    fed->CreateSerieValuesLocally();
    for (std::size_t i = 1; i < days.size(); ++i) daily->AddQuote(RecordBytes(days[i]), true);
    std::unique_ptr<TCustomDataSerie> built = c.Make(*m_Fixture, daily.get());
    built->CreateSerieValuesLocally();
    EXPECT_GT(built->Count(), 2) << c.strName;
    EXPECT_EQ(ItemsOf(*fed), ItemsOf(*built)) << c.strName;
    fed.reset();
    built.reset();
  }
}

}  // namespace
}  // namespace velmar::test
