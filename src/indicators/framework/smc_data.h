// The main side's copy of the structures that the smart-money-concepts indicator found on an asset. The asset
// indicator manager owns it and hands it each new result on the connector thread.
#pragma once

#include <vector>

#include "indicators/framework/indicator_data.h"
#include "model/market/smc_types.h"

namespace velmar {

class TSMCData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  const std::vector<TSMCSwingPoint>& Swings() const { return m_arSwings; }
  const std::vector<TSMCStructureBreak>& Structure() const { return m_arStructure; }
  const std::vector<TSMCOrderBlock>& OrderBlocks() const { return m_arOrderBlocks; }
  const std::vector<TSMCFairValueGap>& FairValueGaps() const { return m_arFairValueGaps; }
  const std::vector<TSMCEqualHL>& EqualHL() const { return m_arEqualHL; }
  const std::vector<TSMCPreviousLevel>& PreviousHL() const { return m_arPreviousHL; }
  const std::vector<TSMCStrongWeakLevel>& StrongWeakHL() const { return m_arStrongWeakHL; }
  const TSMCPremiumDiscountZone& PremiumDiscount() const { return m_PremiumDiscount; }
  bool HasPremDisc() const { return m_bHasPremDisc; }
  // Each result replaces everything.
  void AddData(TSMCResult Result);

 private:
  std::vector<TSMCSwingPoint> m_arSwings;
  std::vector<TSMCStructureBreak> m_arStructure;
  std::vector<TSMCOrderBlock> m_arOrderBlocks;
  std::vector<TSMCFairValueGap> m_arFairValueGaps;
  std::vector<TSMCEqualHL> m_arEqualHL;
  std::vector<TSMCPreviousLevel> m_arPreviousHL;
  std::vector<TSMCStrongWeakLevel> m_arStrongWeakHL;
  TSMCPremiumDiscountZone m_PremiumDiscount;
  bool m_bHasPremDisc = false;
};

}  // namespace velmar
