// The published results of a strategy, as its catalogue entry and its details bring them.
#include "routing/positions/strategy_statistics.h"

#include "model/routing/copy_strategy_records.h"

namespace velmar {

// The drawdown, the operation and trade counts, the stars and the rating amount also come with the
// details, so for those the record that arrives last wins. The ranking and the weekly, monthly and
// yearly returns in percent, points and pips are written here alone.
void TStrategyStatistics::UpdateFromCatalogue(const WalletStrategyRec& rec) {
  m_nStars = rec.nStars;
  m_nRatingAmount = rec.nRatingAmount;
  m_nRanking = rec.nRanking;
  m_dWeeklyPerct = rec.dWeeklyPerct;
  m_dMonthlyPerct = rec.dMonthlyPerct;
  m_dYearlyPerct = rec.dYearlyPerct;
  m_dWeeklyPts = rec.dWeeklyPts;
  m_dMonthlyPts = rec.dMonthlyPts;
  m_dYearlyPts = rec.dYearlyPts;
  m_dWeeklyPips = rec.dWeeklyPips;
  m_dMonthlyPips = rec.dMonthlyPips;
  m_dYearlyPips = rec.dYearlyPips;
  m_dMaxDrawDown = rec.dMaxDrawDown;
  m_nOperations = rec.nOperations;
  m_nPosTrades = rec.nPosTrades;
  m_nNegTrades = rec.nNegTrades;
}

// Leaves the ranking and the catalogue's returns untouched: the spot and futures results go to
// fields of their own. YearlyPerct() therefore does not move with a details record, and
// YearResultSpotPct() stays 0 until the first one. The shared figures are overwritten without a
// comparison, so 40 operations from the catalogue become 42 if the details say 42.
void TStrategyStatistics::UpdateFromDetails(const StrategyInfoResultRec& PInfo) {
  m_dMaxDrawDown = PInfo.dMaxDrawDown;
  m_nOperations = PInfo.nOperations;
  m_nPosTrades = PInfo.nPositiveTrades;
  m_nNegTrades = PInfo.nNegativeTrades;
  m_dBiggestGain = PInfo.dBiggestGain;
  m_dBiggestLoss = PInfo.dBiggestLoss;
  m_dAverageResult = PInfo.dAverageResult;
  m_nAvgContractSize = PInfo.nAvgContractSize;
  m_nPositiveDays = PInfo.nPositiveDays;
  m_nNegativeDays = PInfo.nNegativeDays;
  m_nTradedDays = PInfo.nTradedDays;
  m_nAvgTradesWeek = PInfo.nAvgTradesWeek;
  m_nAvgTradeTime = PInfo.nAvgTradeTime;
  m_dWeekResultSpotPct = PInfo.dWeekResultSpotPct;
  m_dMonthResultSpotPct = PInfo.dMonthResultSpotPct;
  m_dYearResultSpotPct = PInfo.dYearResultSpotPct;
  m_dWeekResultFuturesPts = PInfo.dWeekResultFuturesPts;
  m_dMonthResultFuturesPts = PInfo.dMonthResultFuturesPts;
  m_dYearResultFuturesPts = PInfo.dYearResultFuturesPts;
  m_dWeekResultFuturesPips = PInfo.dWeekResultFuturesPips;
  m_dMonthResultFuturesPips = PInfo.dMonthResultFuturesPips;
  m_dYearResultFuturesPips = PInfo.dYearResultFuturesPips;
  m_dAssetsUnderManagement = PInfo.dAssetsUnderManagement;
  m_nStars = PInfo.nStars;
  m_nRatingAmount = PInfo.nRatingAmount;
}

}  // namespace velmar
