// Calculators that accumulate over the whole series: the compounded percentage of a series of percentages, and the
// running mean of each bar's largest distance from its close. Each entry follows from the one before, so an update
// computes only the changed bars. The indicator manager of the asset, or the price view that deflates by an index,
// owns one; only the calculation thread touches it.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Entry i: the total percentage change from the first bar, the closes being the percentages of each bar.
class TPercentAcumCalcSGDB final : public TCalcIndicatorData {
 public:
  TPercentAcumCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // Entries from i on, from the entry before; the first changed index.
  std::int32_t CompoundFrom(std::int32_t i, bool bReport);
};

// Entry i: the sum of max(|high - close|, |low - close|) over bars 0 to i, divided by i (entry 0 is 0).
class TCMRCalcSGDB final : public TCalcIndicatorData {
 public:
  TCMRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
};

}  // namespace velmar
