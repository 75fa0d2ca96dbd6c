// The PTAX reference rate from the preview and final trades of its reference assets, driven by the test's clock: the
// table of the windows with their chart bars, the fallbacks after a window's threshold, and the lines along the bars,
// drawn again whole when a reference trade arrives.
#include <gtest/gtest.h>

#include "core/safe_post.h"
#include "core/time_markers.h"
#include "indicators/market/market_fixture.h"
#include "indicators/market/ptax_calc_sgdb.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

const TAssetIdentifier c_Preview{"PTXUSDV", 'F'};
const TAssetIdentifier c_Final{"PTXUSDVF", 'F'};

class PTAX : public TMarketTest {
 protected:
  // The chart: minute bars of the 10th at 10:00, 10:30, 11:00 and 11:30.
  void LoadChart() {
    Load<QuoteRec>(TSerieLevel::lvMinute,
                   {TSerieFixture::Bar(June(10, 10, 0), 1, 1, 1, 1), TSerieFixture::Bar(June(10, 10, 30), 1, 1, 1, 1),
                    TSerieFixture::Bar(June(10, 11, 0), 1, 1, 1, 1), TSerieFixture::Bar(June(10, 11, 30), 1, 1, 1, 1)});
  }
  // Preview trades: the day before's last at 13:25, then the 10:00 window's.
  TCustomCalcPriceSGDB& LoadPreview(std::vector<IntraSignal> trades) {
    return LoadAsset<IntraSignal>(c_Preview, TSerieLevel::lvTrade, trades);
  }
  static IntraSignal Trade(TDateTime date, std::uint32_t nNumber, double dPrice,
                           TTradeType type = TTradeType::ttBuyer) {
    return TSerieFixture::Trade(date, nNumber, dPrice, 100, type);
  }
  // The server's clock reads this local time.
  void At(TDateTime local) {
    m_Clock.SetLocal(local);
    SafePostThreadMessage(Daemon().ThreadID(), WM_CLOCK, TServerTimeMarker::Default());
    Flush();
  }
};

TEST_F(PTAX, TableOfTheWindowsAndTheirBars) {
  At(June(10, 11, 45));
  OnCalc([&] {
    LoadChart();
    LoadPreview({Trade(June(9, 13, 25), 1, 5.10), Trade(June(10, 10, 0) + 5.0 / 86'400, 2, 5.20),
                 Trade(June(10, 10, 20), 3, 5.23)});
    LoadAsset<IntraSignal>(c_Final, TSerieLevel::lvTrade, {Trade(June(9, 13, 5), 1, 5.11)});
    auto* ptax = dynamic_cast<TPTAXCalcSGDB*>(RequestMinutes(1, itPTAX, {}));
    ASSERT_NE(ptax, nullptr);
    ASSERT_NE(ptax->PreviewSerie(), nullptr);
    ASSERT_NE(ptax->FinalSerie(), nullptr);
    ASSERT_NE(ptax->ForwardPointsSerie(), nullptr);
    // 10:00 takes its first trade; 11:00 has none at 11:45, past its threshold: the last trade before it. 12:00 and
    // 13:00 have none yet, nor has the final today. The bars: 10:00, 11:00, and 11:30 for the windows still ahead.
    const double day = June(10);
    ExpectLines(ptax->Values(),
                {{5200, 5230, 0, 0, 0}, {day, day, day, day, day}, {10, 11, 11, 11, 11}, {0, 0, 30, 30, 30}, {}},
                "11:45");
    EXPECT_EQ(ptax->Progress(), 100);
  });
}

TEST_F(PTAX, BeforeItsThresholdTheFirstWindowTakesTheDayBeforesFinal) {
  At(June(10, 10, 30));
  OnCalc([&] {
    LoadChart();
    LoadPreview({Trade(June(9, 13, 25), 1, 5.10)});
    ExpectLines({RequestMinutes(1, itPTAX, {})->Values()[0]}, {{0, 0, 0, 0, 0}}, "10:30");
    Manager().UnrequestIndicatorDataSerie(1);
  });
  At(June(10, 10, 45));
  OnCalc([&] {
    // Past 10:40 without a 10:00 trade: the preview at 13:30 of the calendar day before.
    ExpectLines({RequestMinutes(2, itPTAX, {})->Values()[0]}, {{5100, 0, 0, 0, 0}}, "10:45");
  });
}

TEST_F(PTAX, TheFinalAndTheLastWindowFromOneOClockOn) {
  At(June(10, 14, 10));
  OnCalc([&] {
    LoadChart();
    // An off-exchange trade at 13:00 is passed over; the final takes the first trade from 13:00 on.
    LoadPreview({Trade(June(10, 10, 1), 1, 5.20), Trade(June(10, 11, 1), 2, 5.21), Trade(June(10, 12, 1), 3, 5.22),
                 Trade(June(10, 13, 0) + 1.0 / 86'400, 4, 9.99, TTradeType::ttOffExchange),
                 Trade(June(10, 13, 2), 5, 5.23)});
    LoadAsset<IntraSignal>(c_Final, TSerieLevel::lvTrade, {Trade(June(10, 13, 4), 1, 5.24)});
    ExpectLines({RequestMinutes(1, itPTAX, {})->Values()[0]}, {{5200, 5210, 5220, 5230, 5240}}, "14:10");
  });
}

TEST_F(PTAX, LinesAlongTheBarsFollowTheReferenceTrades) {
  At(June(10, 11, 45));
  TCustomCalcPriceSGDB* preview = nullptr;
  TCalcIndicatorData* lines = nullptr;
  const std::vector<double> zero(4, 0);
  OnCalc([&] {
    LoadChart();
    preview = &LoadPreview({Trade(June(9, 13, 25), 1, 5.10), Trade(June(10, 10, 1), 2, 5.20),
                            Trade(June(10, 10, 10), 3, 5.21), Trade(June(10, 10, 20), 4, 5.22),
                            Trade(June(10, 10, 30), 5, 5.23)});
    lines = RequestMinutes(1, itTRPTAX, {});
    ASSERT_NE(lines, nullptr);
    // Each value from its window's bar on: 10:00 from the first bar, the 11:00 fallback from the third.
    ExpectLines(lines->Values(), {{5200, 5200, 5200, 5200}, {0, 0, 5230, 5230}, zero, zero, zero}, "11:45");
  });
  At(June(10, 11, 55));
  OnCalc([&] {
    // The 11:00 window's own trade arrives as the preview's sixth, past the chart's four bars: everything again.
    preview->DataSerie()->AddQuote(RecordBytes(Trade(June(10, 11, 50), 6, 5.25)), true);
    ExpectLines(lines->Values(), {{5200, 5200, 5200, 5200}, {0, 0, 5250, 5250}, zero, zero, zero}, "trade");
  });
}

}  // namespace
}  // namespace velmar::test
