// The swing points of a price series for the smart-money-concepts indicator: a bar whose high (low) stands strictly
// above (below) every bar of the following N bars, labelled against the previous swing of its kind. Highs and lows
// alternate in the list. A plain object of the calculation thread; it reads the base series through its cursor and
// two sub-calculators (the highest high and the lowest low of the last N bars).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "indicators/market/smc_sub_calculator.h"
#include "model/market/smc_types.h"

namespace velmar {

class TCustomCalcSGDB;

class TSMCSwingDetector {
 public:
  TSMCSwingDetector(std::int32_t a_nSwingLength, TCustomCalcSGDB& a_pdbData);

  void Clear();
  // Brings the list up to date from bar a_nStart (0 or less: from scratch). The result is the number of swings held
  // before those that this call added.
  std::int32_t Detect(std::int32_t a_nStart);

  std::int32_t SwingLength() const { return m_nSwingLength; }
  const std::vector<TSMCSwingPoint>& Swings() const { return m_lstSwings; }

 private:
  TSMCSwingLabel LabelOf(TSMCSwingType Type, double x) const;

  std::int32_t m_nSwingLength = 0;
  std::vector<TSMCSwingPoint> m_lstSwings;  // in order of confirmation
  TCustomCalcSGDB& m_pdbData;
  std::unique_ptr<TSMCSubCalculator> m_Highest;
  std::unique_ptr<TSMCSubCalculator> m_Lowest;
  TSMCSwingType m_OSType = TSMCSwingType::stSwingHigh;
  std::int32_t m_nLastDetected = -1;
};

}  // namespace velmar
