// The leading bars without a value of the sub-calculators that a calculator reads, and the watch that lowers an
// update's start to the bars where a sub-calculator gained its first values late. Used on the calculation thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "series/custom_calc_sgdb.h"

namespace velmar {

// The leading bars of the series for which a sub-calculator stores no value; the whole series when it is missing.
inline std::int32_t WarmUp(TCustomCalcSGDB* Calculator, TCustomCalcSGDB* Serie) {
  if (!Calculator) return Serie ? Serie->GetSize() : 0;
  return Calculator->GetSize() - Calculator->GetValidSize();
}

// A sub-calculator may gain its first values one bar after the bars they belong to (a line that needs more bars than
// its period is empty until then), so an update of the requester that starts at the new bar would miss them. This
// keeps each sub-calculator's count of leading bars without a value and lowers a start to the first bar of any whose
// count shrank since the last pass.
class TWarmUpWatch {
 public:
  std::int32_t Start(std::int32_t a_nStart, TCustomCalcSGDB* Serie, const std::vector<TCustomCalcSGDB*>& Calculators) {
    if (m_arWarmUps.size() != Calculators.size()) m_arWarmUps.assign(Calculators.size(), -1);
    std::int32_t nStart = a_nStart;
    for (std::size_t k = 0; k < Calculators.size(); ++k) {
      if (!Calculators[k]) continue;
      const std::int32_t nWarmUp = WarmUp(Calculators[k], Serie);
      if (m_arWarmUps[k] >= 0 && nWarmUp < m_arWarmUps[k]) nStart = std::min(nStart, nWarmUp);
      m_arWarmUps[k] = nWarmUp;
    }
    return std::max(nStart, 0);
  }

 private:
  std::vector<std::int32_t> m_arWarmUps;
};

}  // namespace velmar
