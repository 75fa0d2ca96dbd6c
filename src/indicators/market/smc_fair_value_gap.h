// The fair-value gaps of the smart-money-concepts indicator: three bars whose first and third do not overlap, the
// middle one having moved through the range between them; each is followed until price comes back to its far edge.
// An optional automatic threshold keeps only the gaps whose middle bar moved more than twice the average absolute
// percentage move of the history so far. A plain object of the calculation thread; it reads the base series through
// its cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "model/market/smc_types.h"

namespace velmar {

class TCustomCalcSGDB;

class TSMCFairValueGapDetector {
 public:
  TSMCFairValueGapDetector(bool a_bAutoThreshold, TCustomCalcSGDB& a_pdbData);

  void Clear();
  // Appends the gaps completed by the bars from a_nStart on (0 or less: from scratch).
  void Detect(std::int32_t a_nStart);
  // The filling of every gap over bars a_nStart .. a_nCount - 1.
  void UpdateFill(std::int32_t a_nStart, std::int32_t a_nCount);

  // Every gap, filled or not, in order of creation.
  const std::vector<TSMCFairValueGap>& Gaps() const { return m_lstGaps; }

 private:
  // The percentage move of the bar under the cursor; false when its open is 0.
  bool MoveAtCursor(double& dMove);

  std::vector<TSMCFairValueGap> m_lstGaps;
  bool m_bAutoThreshold = false;
  TCustomCalcSGDB& m_pdbData;
  std::int32_t m_nLastProcessed = -1;
  double m_dCumAbsDelta = 0;  // the absolute percentage moves of the middle bars examined so far
  // By middle bar, what it added to m_dCumAbsDelta: a bar edited since adds another move than it did then.
  std::vector<double> m_lstAddedMoves;
};

}  // namespace velmar
