// The results that the copy-trading service publishes for a strategy: its returns by week, month and year, its
// trades, days and drawdown, its ranking and its rating. The catalogue entry brings some of them and the strategy's
// details the others; each record leaves the figures it does not carry as they were. Part of the strategy that owns
// it, on the connector thread.
#pragma once

#include <cstdint>

namespace velmar {

struct StrategyInfoResultRec;
struct WalletStrategyRec;

class TStrategyStatistics {
 public:
  TStrategyStatistics() = default;
  TStrategyStatistics(const TStrategyStatistics&) = delete;
  TStrategyStatistics& operator=(const TStrategyStatistics&) = delete;

  // The figures of a catalogue entry, and those of the strategy's details.
  void UpdateFromCatalogue(const WalletStrategyRec& rec);
  void UpdateFromDetails(const StrategyInfoResultRec& PInfo);

  double WeeklyPerct() const { return m_dWeeklyPerct; }
  double MonthlyPerct() const { return m_dMonthlyPerct; }
  double YearlyPerct() const { return m_dYearlyPerct; }
  double WeeklyPts() const { return m_dWeeklyPts; }
  double MonthlyPts() const { return m_dMonthlyPts; }
  double YearlyPts() const { return m_dYearlyPts; }
  double WeeklyPips() const { return m_dWeeklyPips; }
  double MonthlyPips() const { return m_dMonthlyPips; }
  double YearlyPips() const { return m_dYearlyPips; }
  double MaxDrawDown() const { return m_dMaxDrawDown; }
  std::int32_t Operations() const { return m_nOperations; }
  std::int32_t PosTrades() const { return m_nPosTrades; }
  std::int32_t NegTrades() const { return m_nNegTrades; }
  std::int32_t Ranking() const { return m_nRanking; }
  std::int32_t AvgTradesWeek() const { return m_nAvgTradesWeek; }
  double BiggestGain() const { return m_dBiggestGain; }
  double BiggestLoss() const { return m_dBiggestLoss; }
  double WeekResultSpotPct() const { return m_dWeekResultSpotPct; }
  double MonthResultSpotPct() const { return m_dMonthResultSpotPct; }
  double YearResultSpotPct() const { return m_dYearResultSpotPct; }
  double WeekResultFuturesPts() const { return m_dWeekResultFuturesPts; }
  double MonthResultFuturesPts() const { return m_dMonthResultFuturesPts; }
  double YearResultFuturesPts() const { return m_dYearResultFuturesPts; }
  double WeekResultFuturesPips() const { return m_dWeekResultFuturesPips; }
  double MonthResultFuturesPips() const { return m_dMonthResultFuturesPips; }
  double YearResultFuturesPips() const { return m_dYearResultFuturesPips; }
  double AverageResult() const { return m_dAverageResult; }
  std::int32_t AvgContractSize() const { return m_nAvgContractSize; }
  std::int32_t TradedDays() const { return m_nTradedDays; }
  std::int32_t PosDays() const { return m_nPositiveDays; }
  std::int32_t NegDays() const { return m_nNegativeDays; }
  std::int32_t AvgTradeTime() const { return m_nAvgTradeTime; }
  double AssetsUnderManagement() const { return m_dAssetsUnderManagement; }
  std::int32_t StarRating() const { return m_nStars; }
  std::int32_t RatingAmount() const { return m_nRatingAmount; }

 private:
  std::int32_t m_nRanking = 0;
  double m_dWeeklyPerct = 0;
  double m_dMonthlyPerct = 0;
  double m_dYearlyPerct = 0;
  double m_dWeeklyPts = 0;
  double m_dMonthlyPts = 0;
  double m_dYearlyPts = 0;
  double m_dWeeklyPips = 0;
  double m_dMonthlyPips = 0;
  double m_dYearlyPips = 0;
  double m_dMaxDrawDown = 0;
  std::int32_t m_nOperations = 0;
  std::int32_t m_nPosTrades = 0;
  std::int32_t m_nNegTrades = 0;
  double m_dAverageResult = 0;
  std::int32_t m_nAvgContractSize = 0;
  double m_dBiggestGain = 0;
  double m_dBiggestLoss = 0;
  std::int32_t m_nPositiveDays = 0;
  std::int32_t m_nNegativeDays = 0;
  std::int32_t m_nTradedDays = 0;
  std::int32_t m_nAvgTradesWeek = 0;
  std::int32_t m_nAvgTradeTime = 0;
  double m_dWeekResultSpotPct = 0;
  double m_dMonthResultSpotPct = 0;
  double m_dYearResultSpotPct = 0;
  double m_dWeekResultFuturesPts = 0;
  double m_dMonthResultFuturesPts = 0;
  double m_dYearResultFuturesPts = 0;
  double m_dWeekResultFuturesPips = 0;
  double m_dMonthResultFuturesPips = 0;
  double m_dYearResultFuturesPips = 0;
  double m_dAssetsUnderManagement = 0;
  std::int32_t m_nStars = 0;
  std::int32_t m_nRatingAmount = 0;
};

}  // namespace velmar
