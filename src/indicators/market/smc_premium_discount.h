// The premium/discount zone of the smart-money-concepts indicator: the range between the latest swing high and the
// latest swing low, divided into a premium zone at the top, an equilibrium band in the middle and a discount zone at
// the bottom.
#pragma once

#include <vector>

#include "model/market/smc_types.h"

namespace velmar {

class TSMCPremiumDiscountCalc {
 public:
  // From the swing-level swings; all zero when a high or a low is missing.
  void Calculate(const std::vector<TSMCSwingPoint>& a_lstSwings);

  const TSMCPremiumDiscountZone& Zone() const { return m_Zone; }

 private:
  TSMCPremiumDiscountZone m_Zone;
};

}  // namespace velmar
