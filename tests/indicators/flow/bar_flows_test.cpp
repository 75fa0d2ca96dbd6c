// The flow histogram, the cumulative delta and the colour-rule placeholder over a real minute series of an asset,
// whose bars carry the aggressors' figures.
#include <gtest/gtest.h>

#include "indicators/flow/flow_histogram_calc_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"
#include "support/flow_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// A bar whose buyers took nBuy more than its sellers: also 1 trade and 10 of volume per unit of that balance.
QuoteRec BalanceBar(TDateTime date, std::int64_t nBalance) {
  QuoteRec bar = TSerieFixture::Bar(date, 10, 11, 9, 10, 1000);
  bar.nAgrQtdBuy = 100 + nBalance;
  bar.nAgrQtdSell = 100;
  bar.sAgrVolBuy = 10 * static_cast<double>(bar.nAgrQtdBuy) + 5;
  bar.sAgrVolSell = 1000;
  bar.nAgrNegBuy = static_cast<std::uint32_t>(20 + nBalance);
  bar.nAgrNegSell = 20;
  return bar;
}

std::vector<QuoteRec> Bars(const std::vector<std::pair<TDateTime, std::int64_t>>& balances) {
  std::vector<QuoteRec> bars;
  for (const auto& [date, balance] : balances) bars.push_back(BalanceBar(date, balance));
  return bars;
}

class BarFlows : public TFlowTest {
 protected:
  ~BarFlows() override {
    OnCalc([&] {
      Asset().DestroyIndicators();
      m_lstViews.clear();
    });
  }
  void Load(TSerieLevel level, const std::vector<QuoteRec>& bars) {
    auto view = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                       1, level);
    if (IsDailyOrLongerLevel(level)) {
      std::vector<DailyQuoteRec> days;
      for (const QuoteRec& bar : bars) {
        DailyQuoteRec day;
        static_cast<QuoteRec&>(day) = bar;
        days.push_back(day);
      }
      TSerieFixture::Load<DailyQuoteRec>(*view->DataSerie(), days);
    } else {
      TSerieFixture::Load<QuoteRec>(*view->DataSerie(), bars);
    }
    view->RefreshData();
    m_pdbBars = view.get();
    m_lstViews.push_back(std::move(view));
  }
  std::vector<QuoteRec> Minutes(const std::vector<std::int64_t>& balances) {
    std::vector<QuoteRec> bars;
    for (std::size_t i = 0; i < balances.size(); ++i) {
      bars.push_back(BalanceBar(June(10, 10, static_cast<int>(i)), balances[i]));
    }
    return bars;
  }

  TCustomCalcPriceSGDB* m_pdbBars = nullptr;
  std::vector<std::unique_ptr<TCustomCalcPriceSGDB>> m_lstViews;
};

TEST_F(BarFlows, TheHistogramSumsRunsOfOneSign) {
  OnCalc([&] {
    Load(TSerieLevel::lvMinute, Minutes({5, 3, -2, -4, 0, 1}));
    TCalcIndicatorData* histogram = Request(itFlowHistogram, {});
    ASSERT_NE(histogram, nullptr);
    ExpectLines(histogram->Values(), {{5, 8, -2, -6, 0, 1}}, "full");
    EXPECT_EQ(histogram->Progress(), 100);
    // Nothing changed: nothing to send.
    EXPECT_LT(histogram->CreateIndicatorValuesRT(5), 0);
  });
}

// An edited bar well before the last run is computed again from its index, and so is everything after it.
TEST_F(BarFlows, TheHistogramRecomputesAnEditedOlderBar) {
  OnCalc([&] {
    Load(TSerieLevel::lvMinute, Minutes({5, 3, -2, -4, 0, 1, 2, 4}));
    TCalcIndicatorData* histogram = Request(itFlowHistogram, {});
    ASSERT_NE(histogram, nullptr);
    ExpectLines(histogram->Values(), {{5, 8, -2, -6, 0, 1, 3, 7}}, "before");
    // The bar at 10:01 turns from 3 to -1 while the calculator does not listen; the update from its index finds it.
    TCustomCalcSGDB* source = histogram->DataSource();
    source->RemoveNotifiable(histogram, false);
    std::vector<QuoteRec> bars = Minutes({5, -1, -2, -4, 0, 1, 2, 4});
    TSerieFixture::Load<QuoteRec>(*m_pdbBars->DataSerie(), bars);
    source->AddNotifiable(histogram, 0);
    ASSERT_EQ(source->GetSize(), 8);
    EXPECT_EQ(histogram->CreateIndicatorValuesRT(1), 1);
    ExpectLines(histogram->Values(), {{5, -1, -3, -7, 0, 1, 3, 7}}, "after");
  });
}

struct TDeltaCase {
  const char* name;
  TSerieLevel level;
  std::int64_t nMode;
  std::int64_t nType;
  std::vector<std::pair<TDateTime, std::int64_t>> bars;
  std::vector<double> expected;
};

std::vector<TDeltaCase> DeltaCases() {
  return {
      {"AutoOnMinutesRestartsEachDay",
       TSerieLevel::lvMinute,
       0,
       1,
       {{June(9, 17, 50), 4}, {June(9, 17, 55), -1}, {June(10, 10, 0), 2}, {June(10, 10, 5), 3}},
       {4, 3, 2, 5}},
      {"AutoOnDaysRestartsEachYear",
       TSerieLevel::lvDay,
       0,
       1,
       {{EncodeDate(2025, 12, 30), 4},
        {EncodeDate(2025, 12, 31), 1},
        {EncodeDate(2026, 1, 2), 2},
        {EncodeDate(2026, 1, 5), -5}},
       {4, 5, 2, -3}},
      {"TotalNeverRestarts",
       TSerieLevel::lvMinute,
       3,
       1,
       {{June(9, 17, 50), 4}, {June(9, 17, 55), -1}, {June(10, 10, 0), 2}},
       {4, 3, 5}},
      // Trades: 20 + balance bought against 20 sold.
      {"Trades", TSerieLevel::lvMinute, 1, 2, {{June(10, 10, 0), 3}, {June(10, 10, 1), -7}}, {3, -4}},
      // Volume: 10 per unit bought and 5 more, against 1000 sold.
      {"FinancialVolume", TSerieLevel::lvMinute, 1, 0, {{June(10, 10, 0), 2}, {June(10, 10, 1), 1}}, {25, 40}},
  };
}

class CumulativeDelta : public BarFlows, public testing::WithParamInterface<TDeltaCase> {};

TEST_P(CumulativeDelta, RestartsByItsMode) {
  const TDeltaCase& c = GetParam();
  OnCalc([&] {
    Load(c.level, Bars(c.bars));
    TCalcIndicatorData* delta =
        Request(itCumulativeDelta, {IntParam("amAccMode", c.nMode), IntParam("dvtVolType", c.nType)}, c.level);
    ASSERT_NE(delta, nullptr);
    ExpectLines(delta->Values(), {c.expected}, "full");
    // Updates that find every value as it was change nothing.
    EXPECT_LT(delta->CreateIndicatorValuesRT(0), 0);
    EXPECT_LT(delta->CreateIndicatorValuesRT(static_cast<std::int32_t>(c.expected.size()) - 1), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, CumulativeDelta, testing::ValuesIn(DeltaCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarFlows, TheColourRuleCompletesAtOnceAndEchoesTheStart) {
  OnCalc([&] {
    Load(TSerieLevel::lvMinute, Minutes({1, 2}));
    TCalcIndicatorData* rule = Request(itMarketWatchColorRule, {});
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->Progress(), 100);
    EXPECT_TRUE(rule->Values().empty());
    EXPECT_EQ(rule->CreateIndicatorValuesRT(7), 7);
  });
}

}  // namespace
}  // namespace velmar::test
