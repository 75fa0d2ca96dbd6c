// The settlement price line: from the daily series on an intraday chart, from each bar on a daily one, the day before's
// while a settlement is not published, nothing on weekly charts, and updates that never write a settlement of 0.
#include <gtest/gtest.h>

#include "indicators/market/grafico_ajuste_calc_sgdb.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class SettlementLine : public TMarketTest {
 protected:
  static TCalcIndicatorData* RequestAt(std::int32_t nMainID, TSerieLevel level) {
    return Manager().RequestIndicatorDataSerie(nMainID, level, 1, 1, itGraficoAjuste, {}, nullptr);
  }
};

DailyQuoteRec Day(int nDay, double dAjuste) {
  DailyQuoteRec day = TSerieFixture::Day(June(nDay), 10, 11, 9, 10.5, 1000);
  day.sAjuste = dAjuste;
  return day;
}

QuoteRec Minute(int nDay, int nMinute, double dAjuste = 0) {
  QuoteRec bar = TSerieFixture::Bar(June(nDay, 10, nMinute), 10, 11, 9, 10.5, 100);
  bar.sAjuste = dAjuste;
  return bar;
}

TEST_F(SettlementLine, IntradayBarsShowTheirDaysSettlement) {
  OnCalc([&] {
    // The 10th has no settlement yet: its bars show the 9th's.
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {Day(8, 100), Day(9, 101), Day(10, 0)});
    Load<QuoteRec>(TSerieLevel::lvMinute, {Minute(8, 0), Minute(8, 1), Minute(9, 0), Minute(9, 1), Minute(10, 0)});
    auto* line = dynamic_cast<TGraficoAjusteCalcSGDB*>(RequestAt(1, TSerieLevel::lvMinute));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->DailySerie(), nullptr);
    ExpectLines(line->Values(), {{100, 100, 101, 101, 101}}, "full");
    EXPECT_EQ(line->Progress(), 100);
    // The settlement of the 10th is published: the daily series is not heard, so the next bar of the day shows it
    // and those before keep theirs.
    Arrive(TSerieLevel::lvDay, Day(10, 102));
    Arrive(TSerieLevel::lvMinute, Minute(10, 1));
    ExpectLines(line->Values(), {{100, 100, 101, 101, 101, 102}}, "published");
    // Dropped, it gives the daily series back.
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(SettlementLine, DailyBarsShowTheirOwnSettlement) {
  OnCalc([&] {
    // The first bar has none and nothing before it; the last one is not published yet.
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {Day(8, 0), Day(9, 101), Day(10, 102), Day(11, 0)});
    TCalcIndicatorData* line = RequestAt(1, TSerieLevel::lvDay);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(dynamic_cast<TGraficoAjusteCalcSGDB&>(*line).DailySerie(), nullptr);
    ExpectLines(line->Values(), {{0, 101, 102, 102}}, "full");

    // A settlement taken back reads the bar before's; where that reads 0 as well, the stored value stays.
    Arrive(TSerieLevel::lvDay, Day(10, 0));
    ExpectLines(line->Values(), {{0, 101, 101, 102}}, "taken back");
    Arrive(TSerieLevel::lvDay, Day(9, 0));
    ExpectLines(line->Values(), {{0, 101, 101, 102}}, "taken back twice");
    EXPECT_EQ(line->CreateIndicatorValuesRT(1), -1);
  });
}

TEST_F(SettlementLine, NothingOnWeeklyChartsOrASingleBar) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvWeek, {Day(1, 100), Day(8, 101)});
    TCalcIndicatorData* weekly = RequestAt(1, TSerieLevel::lvWeek);
    ExpectLines(weekly->Values(), {{}}, "weekly");
    EXPECT_EQ(weekly->Progress(), 100);
    EXPECT_EQ(weekly->CreateIndicatorValuesRT(1), -1);
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {Day(8, 100)});
    ExpectLines(RequestAt(2, TSerieLevel::lvDay)->Values(), {{}}, "one bar");
  });
}

}  // namespace
}  // namespace velmar::test
