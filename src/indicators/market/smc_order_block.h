// The order blocks of the smart-money-concepts indicator at one level: for each structure break, the bar between the
// broken swing and the breaking bar from which the move started (the lowest low before a bullish break, the highest
// high before a bearish one) among the bars whose range is not unusually wide; then each block is followed until
// price trades through it. A plain object of the calculation thread; it reads the base series through its cursor and
// a range-filter sub-calculator.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "indicators/market/smc_sub_calculator.h"
#include "model/market/smc_types.h"

namespace velmar {

class TCustomCalcSGDB;

class TSMCOrderBlockDetector {
 public:
  TSMCOrderBlockDetector(std::int32_t a_nMaxBlocks, TSMCStructureLevel a_Level, TSMCOBMitigation a_OBMitigation,
                         TSMCOBFilter a_OBFilter, TCustomCalcSGDB& a_pdbData);

  void Clear();
  // Examines the breaks not yet examined, after rolling back to bar a_nStart when it lies inside the bars already
  // examined (0 or less: from scratch), and appends one block per break that has a qualifying bar.
  void Detect(const std::vector<TSMCStructureBreak>& a_lstBreaks, std::int32_t a_nStart);
  // The mitigation of every block over bars a_nStart .. a_nCount - 1.
  void UpdateMitigation(std::int32_t a_nStart, std::int32_t a_nCount);

  // Every block, mitigated or not, in order of creation.
  const std::vector<TSMCOrderBlock>& Blocks() const { return m_lstBlocks; }
  std::int32_t MaxBlocks() const { return m_nMaxBlocks; }
  TSMCStructureLevel Level() const { return m_Level; }

 private:
  std::vector<TSMCOrderBlock> m_lstBlocks;
  std::int32_t m_nMaxBlocks = 0;  // the indicator applies its own maximum
  TSMCStructureLevel m_Level{};
  TSMCOBMitigation m_OBMitigation{};
  TSMCOBFilter m_OBFilter{};
  TCustomCalcSGDB& m_pdbData;
  std::unique_ptr<TSMCSubCalculator> m_Threshold;
  std::int32_t m_nLastProcessed = -1;
  std::size_t m_nBreakCursor = 0;  // breaks already examined
};

}  // namespace velmar
