// A price series on the real calculation thread.
#include "engine.h"
#include "support/serie_fixture.h"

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

}  // namespace
}  // namespace velmar::test
