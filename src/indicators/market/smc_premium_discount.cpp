/*
 * Takes the latest swing high and low and blends their prices with fixed weights into the edges of
 * the three zones.
 */
#include "indicators/market/smc_premium_discount.h"

namespace velmar {

void TSMCPremiumDiscountCalc::Calculate(const std::vector<TSMCSwingPoint>& a_lstSwings) {
  const TSMCSwingPoint* high = nullptr;
  const TSMCSwingPoint* low = nullptr;
  // Walking from the end, the first swing met of each kind is the latest, and a filled slot is not
  // overwritten.
  for (auto p = a_lstSwings.rbegin(); p != a_lstSwings.rend() && !(high && low); ++p) {
    const TSMCSwingPoint*& slot = p->SwingType == TSMCSwingType::stSwingHigh ? high : low;
    if (!slot) slot = &*p;
  }
  if (!high || !low) {
    m_Zone = {};
    return;
  }
  // With T 200 and B 100 the premium zone is 200 to 195, the equilibrium 152.5 to 147.5 and the
  // discount 105 to 100.
  const long double T = high->dPrice;
  const long double B = low->dPrice;
  m_Zone = {.QuoteIDStart = high->QuoteID > low->QuoteID ? high->QuoteID : low->QuoteID,
            .dPremiumTop = static_cast<double>(T),
            .dPremiumBottom = static_cast<double>(0.95L * T + 0.05L * B),
            .dEquilibriumTop = static_cast<double>(0.525L * T + 0.475L * B),
            .dEquilibriumBot = static_cast<double>(0.525L * B + 0.475L * T),
            .dDiscountTop = static_cast<double>(0.95L * B + 0.05L * T),
            .dDiscountBottom = static_cast<double>(B)};
}

}  // namespace velmar
