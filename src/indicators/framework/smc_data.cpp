/*
 * Takes over one complete result by moving its lists out of the by-value parameter, and notifies
 * only after the last field is set, so no listener reads a mix of two results.
 */
#include "indicators/framework/smc_data.h"

namespace velmar {

void TSMCData::AddData(TSMCResult Result) {
  SetLoadingProgress(100);
  m_arSwings = std::move(Result.arSwings);
  m_arStructure = std::move(Result.arStructure);
  m_arOrderBlocks = std::move(Result.arOrderBlocks);
  m_arFairValueGaps = std::move(Result.arFairValueGaps);
  m_arEqualHL = std::move(Result.arEqualHL);
  m_arPreviousHL = std::move(Result.arPreviousHL);
  m_arStrongWeakHL = std::move(Result.arStrongWeakHL);
  m_PremiumDiscount = Result.PremiumDiscount;
  m_bHasPremDisc = Result.bHasPremDisc;
  NotifyNewData(0);
}

}  // namespace velmar
