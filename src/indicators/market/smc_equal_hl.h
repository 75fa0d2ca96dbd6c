// The equal highs and lows of the smart-money-concepts indicator: two consecutive pivot highs (or lows), each standing
// strictly beyond the N bars on either side, whose prices differ by less than a fraction of the 200-bar average true
// range. A plain object of the calculation thread; it reads the base series through its cursor and a sub-calculator.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "indicators/market/smc_sub_calculator.h"
#include "model/market/smc_types.h"

namespace velmar {

class TCustomCalcSGDB;

struct TSMCPivot {
  TQuoteIdentifier QuoteID;        // the pivot bar
  TQuoteIdentifier QuoteIDDetect;  // its confirmation bar
  double dPrice = 0;               // its high or low
};

class TSMCEqualHLDetector {
 public:
  TSMCEqualHLDetector(std::int32_t a_nBarsConfirm, double a_dThreshold, TCustomCalcSGDB& a_pdbData);

  void Clear();
  // Brings the lists up to date from bar a_nStart (0 or less: from scratch).
  void Detect(std::int32_t a_nStart);

  const std::vector<TSMCEqualHL>& EqualHL() const { return m_lstEqualHL; }
  const std::vector<TSMCPivot>& HighPivots() const { return m_lstHighPivots; }
  const std::vector<TSMCPivot>& LowPivots() const { return m_lstLowPivots; }

 private:
  std::vector<TSMCEqualHL> m_lstEqualHL;
  std::int32_t m_nBarsConfirm = 0;
  double m_dThreshold = 0;
  TCustomCalcSGDB& m_pdbData;
  std::unique_ptr<TSMCSubCalculator> m_Threshold;
  std::int32_t m_nLastProcessed = -1;
  std::vector<TSMCPivot> m_lstHighPivots;
  std::vector<TSMCPivot> m_lstLowPivots;
};

}  // namespace velmar
