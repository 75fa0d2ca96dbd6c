// A price series on the real calculation thread.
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
