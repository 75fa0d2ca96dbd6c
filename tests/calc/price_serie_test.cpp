// A price series on the real calculation thread.
#include "calc/calc_asset.h"
#include "engine.h"
#include "series/series_test_support.h"

namespace velmar::test {
namespace {

using PriceSerieOnCalc = TEngineTest;

// The calculation thread has its own sessions; the connector thread's are not for it to read.
TEST_F(PriceSerieOnCalc, TradeRequestsStartWhereTheCalculationSessionsSay) {
  TSerieFixture fixture({"ABCD3", 'B'});
  std::unique_ptr<TCustomDataSerie> trades;
  OnCalc([&] {
    trades = fixture.Create(nullptr, TSerieLevel::lvTrade, 1, 1, TFrequencySerieUpdate::fsuRealTime);
    trades->RequestSerieValues({}, {}, 0);
  });
  Flush();
  EXPECT_TRUE(m_Log.Contains("TCalcAfterDateManager.GetStartDateForTrades: Asset=ABCD3")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("#Log#Velmar      TAfterDateManager.GetStartDateForTrades")) << m_Log.Text();
  // The begin moved to the start date, so the request asks for the largest trade batch.
  EXPECT_TRUE(m_Log.Contains("][102400/0]")) << m_Log.Text();
  OnCalc([&] { trades.reset(); });
}

// Sessions of trades by the ticker's beginning: WIN and BTC/USDT 8, WDO and DOLPRO 30, DOL and IND 180, else what
// the asset's own trades ask for, else twelve months. Each below is 90 sessions back, or 360.
TEST_F(PriceSerieOnCalc, TradeRequestsReachBackByTheTickersSessions) {
  AddStock({"ABCD3", 'B'});
  OnCalc([] {
    TCalcAfterDateManager& after = Loader().AfterManager();
    const TDateTime date = June(10, 11);
    const auto start = [&](const std::string& ticker, double multiplier, std::uint8_t exchange = 'F') {
      return after.GetStartDateForTrades({ticker, exchange}, date, multiplier);
    };
    const TDateTime ninety = start("INDQ26", 0.5);
    EXPECT_LT(ninety, June(10) - 89);
    EXPECT_GT(ninety, June(10) - 200);
    EXPECT_EQ(start("DOLQ26", 0.5), ninety);
    EXPECT_EQ(start("WDOQ26", 3), ninety);
    EXPECT_EQ(start("DOLPROQ26", 3), ninety);
    EXPECT_EQ(start("WINQ26", 11.25), ninety);
    EXPECT_EQ(start("BTC/USDT", 11.25), ninety);
    EXPECT_EQ(start("BTC/USDT", 11.25, 'B'), start("INDQ26", 0.5, 'B'));
    EXPECT_NE(start("XWINQ26", 11.25), ninety);  // only a ticker's beginning counts
    // A calculation asset without data knows none of its trades.
    EXPECT_EQ(start("ABCD3", 1, 'B'), start("INDQ26", 2, 'B'));
    // No calculation asset: the session's start, months back.
    EXPECT_EQ(DateOf(start("EFGH3", 1, 'B')), EncodeDate(2025, 6, 10));
    EXPECT_EQ(DateOf(start("EFGH3", 0.5, 'B')), EncodeDate(2025, 12, 10));
  });
  EXPECT_TRUE(m_Log.Contains("TCalcAfterDateManager.GetStartDateForTrades: Asset=INDQ26_F_0 Result=")) << m_Log.Text();
}

// A replay series follows the replay clock even while its timer waits for the replay to play, and must leave the
// clock's list when it goes.
TEST_F(PriceSerieOnCalc, ReplaySeriesFollowTheReplayClockUntilTheyGo) {
  TSerieFixture fixture({"ABCD3", 'B'});
  fixture.bReplay = true;
  TRecordingView view({"ABCD3", 'B'});
  std::unique_ptr<TProbeSerie> kept;
  std::unique_ptr<TProbeSerie> gone;
  OnCalc([&] {
    for (auto* serie : {&kept, &gone}) {
      *serie = fixture.Create<TProbeSerie>(nullptr, TSerieLevel::lvMinute, 1, 1, TFrequencySerieUpdate::fsuRealTime);
      (*serie)->AddCandleCloseSGDB(&view);
      EXPECT_FALSE((*serie)->m_tmrClose.Enabled());
    }
    gone.reset();
  });
  Daemon().Post(WM_REPLAY_SYNC_CLOCK, ReplayClockRec{.dtReplay = June(10, 10, 0), .bRunning = true, .dSpeed = 2});
  Flush();
  OnCalc([&] {
    EXPECT_TRUE(kept->m_tmrClose.Enabled());
    kept.reset();
  });
}

}  // namespace
}  // namespace velmar::test
