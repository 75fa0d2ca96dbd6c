// The volatility stop: for each bar, a stop at the highest close of the bars before it less a multiple of their
// average true range, or at their lowest close plus that distance, whichever the bar's range lies farther from; a
// second line tells which. The indicator manager of the asset owns it and its true-range calculator; only the
// calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Line 0 the stop, line 1 the side: 1 for the stop above the price, 0 below. The first "nPeriod" bars have none.
class TVSSCalcSGDB final : public TCalcIndicatorData {
 public:
  TVSSCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The stops of bars nFrom (at least the period) to the last, each window's closes in two monotonic queues and its
  // true ranges in a running sum.
  std::int32_t CalcFrom(std::int32_t nFrom, bool bFull);

  double m_dMult = 0;
  std::int32_t m_nPeriod = 0;
  TCalcIndicatorData* m_TR = nullptr;  // the manager's
};

}  // namespace velmar
