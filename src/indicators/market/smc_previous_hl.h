// The high and low of the previous day, week and month for the smart-money-concepts indicator, taken from the asset's
// daily series through its cursor. A plain object of the calculation thread.
#pragma once

#include <vector>

#include "model/market/smc_types.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TSMCPreviousHLDetector {
 public:
  void Clear() { m_lstLevels.clear(); }
  // From scratch: the daily, weekly and monthly levels that the series has (none without a series).
  void Detect(TCustomCalcPriceSGDB* a_DailySGDB);

  const std::vector<TSMCPreviousLevel>& Levels() const { return m_lstLevels; }

 private:
  std::vector<TSMCPreviousLevel> m_lstLevels;
};

}  // namespace velmar
