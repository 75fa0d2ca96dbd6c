// The Zorvik window over the asset's trades, on the real calculation thread: the aggressor quantities of each minute
// of the last minutes, their totals, how new trades, a window that moves on and a new day change them, and what it
// gives back.
#include <gtest/gtest.h>

#include "indicators/partner/partner_calculators.h"
#include "indicators/partner/zorvik_calc_sgdb.h"
#include "platform/date_time.h"
#include "support/bar_calc_serie.h"
#include "support/flow_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;
using TRec = TZorvikCalcSGDB::AgressorInfoRec;

class ZorvikWindow : public TFlowTest {
 protected:
  ZorvikWindow() {
    OnCalc([] { RegisterPartnerCalculators(); });
  }
  // The calculators over the chart go before it.
  ~ZorvikWindow() override {
    OnCalc([&] { Asset().DestroyIndicators(); });
  }

  static TDateTime At(int nDay, int nHour, int nMinute, int nSecond) {
    return EncodeDateTime(2026, 6, nDay, nHour, nMinute, nSecond, 0);
  }
  static TDateTime Minute(int nDay, int nHour, int nMinute) { return At(nDay, nHour, nMinute, 0); }

  // A window over a chart of its own, so that only the trade series tells it of new trades. On the calculation thread.
  TZorvikCalcSGDB* Window(ParamArray params) {
    return dynamic_cast<TZorvikCalcSGDB*>(
        Manager().RequestIndicatorDataSerie(-1, m_Chart, itZorvik, std::move(params), nullptr));
  }

  TBarCalcSerie m_Chart{std::vector<double>{100}};

  // Buys and sells from 10:01 to 10:05 of the 8th, with a trade of no aggressor between them.
  static std::vector<IntraSignal> History() {
    return {TSerieFixture::Trade(At(8, 10, 1, 10), 1, 100, 5, TTradeType::ttBuyer),
            TSerieFixture::Trade(At(8, 10, 3, 5), 2, 100, 3, TTradeType::ttBuyer),
            TSerieFixture::Trade(At(8, 10, 3, 40), 3, 100, 4, TTradeType::ttSeller),
            TSerieFixture::Trade(At(8, 10, 4, 20), 4, 100, 2, TTradeType::ttBuyer),
            TSerieFixture::Trade(At(8, 10, 4, 50), 5, 100, 9, TTradeType::ttNone),
            TSerieFixture::Trade(At(8, 10, 5, 10), 6, 100, 1, TTradeType::ttBuyer),
            TSerieFixture::Trade(At(8, 10, 5, 30), 7, 100, 7, TTradeType::ttSeller)};
  }
};

std::vector<std::pair<std::int64_t, TDateTime>> Records(const std::vector<TRec>& records) {
  std::vector<std::pair<std::int64_t, TDateTime>> pairs;
  for (const TRec& r : records) pairs.emplace_back(r.nSum, r.dtDate);
  return pairs;
}

TEST_F(ZorvikWindow, KeepsTheAggressorQuantitiesOfEachMinuteOfTheWindow) {
  OnCalc([&] {
    LoadTrades(History());
    auto* window = Window({IntParam("nOffset", 2)});
    ASSERT_NE(window, nullptr);
    // The window starts two minutes before the last trade's minute, at 10:03; the trade of 10:01 stays out.
    EXPECT_EQ(window->WindowDate(), Minute(8, 10, 3));
    EXPECT_EQ(window->AgressorBuy(), 3 + 2 + 1);
    EXPECT_EQ(window->AgressorSell(), 4 + 7);
    using TPairs = std::vector<std::pair<std::int64_t, TDateTime>>;
    EXPECT_EQ(Records(window->InfoBuy()),
              (TPairs{{3, Minute(8, 10, 3)}, {2, Minute(8, 10, 4)}, {1, Minute(8, 10, 5)}}));
    EXPECT_EQ(Records(window->InfoSell()), (TPairs{{4, Minute(8, 10, 3)}, {7, Minute(8, 10, 5)}}));
    // Its line is made and never filled.
    ASSERT_EQ(window->Values().size(), 1U);
    EXPECT_TRUE(window->Values()[0].empty());
    EXPECT_EQ(window->Progress(), 100);

    // A trade of the next minute moves the window to 10:04: the minute of 10:03 leaves both sides.
    AppendTrade(TSerieFixture::Trade(At(8, 10, 6, 15), 8, 100, 4, TTradeType::ttBuyer));
    EXPECT_EQ(window->WindowDate(), Minute(8, 10, 4));
    EXPECT_EQ(window->LastWindowDate(), Minute(8, 10, 4));
    EXPECT_EQ(Records(window->InfoBuy()),
              (TPairs{{2, Minute(8, 10, 4)}, {1, Minute(8, 10, 5)}, {4, Minute(8, 10, 6)}}));
    EXPECT_EQ(window->AgressorBuy(), 2 + 1 + 4);
    EXPECT_EQ(Records(window->InfoSell()), (TPairs{{7, Minute(8, 10, 5)}}));
    EXPECT_EQ(window->AgressorSell(), 7);

    // A trade of the next day counts the window again, from that day's trades only; each side starts with a record
    // for the minute of the window's first trade.
    AppendTrade(TSerieFixture::Trade(At(9, 10, 0, 5), 9, 100, 6, TTradeType::ttSeller));
    EXPECT_EQ(window->WindowDate(), Minute(9, 9, 58));
    EXPECT_EQ(window->LastWindowDate(), Minute(9, 9, 58));
    EXPECT_EQ(window->AgressorBuy(), 0);
    EXPECT_EQ(window->AgressorSell(), 6);
    EXPECT_EQ(Records(window->InfoBuy()), (TPairs{{0, Minute(9, 10, 0)}}));
    EXPECT_EQ(Records(window->InfoSell()), (TPairs{{6, Minute(9, 10, 0)}}));

    Manager().UnrequestIndicatorDataSerie(window->ID());
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

TEST_F(ZorvikWindow, AWindowOfNoMinutesStartsAtTheMinuteOfTheLastTrade) {
  OnCalc([&] {
    LoadTrades(History());
    auto* window = Window({});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->WindowDate(), Minute(8, 10, 5));
    EXPECT_EQ(window->AgressorBuy(), 1);
    EXPECT_EQ(window->AgressorSell(), 7);
    // A window longer than the history counts its first trade too.
    auto* longer = Window({IntParam("nOffset", 30)});
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(longer->AgressorBuy(), 5 + 3 + 2 + 1);
    Manager().UnrequestIndicatorDataSerie(window->ID());
    Manager().UnrequestIndicatorDataSerie(longer->ID());
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

}  // namespace
}  // namespace velmar::test
