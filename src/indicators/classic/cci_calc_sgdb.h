// Donald Lambert's commodity channel index: the distance of a bar's typical price from its moving average, in units
// of 0.015 times the mean absolute deviation. It serves two indicator types that show the same line. The indicator
// manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TCCICalcSGDB final : public TCalcIndicatorData {
 public:
  TCCICalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  void Resize(std::int32_t nSize);
  // Output j from its window sum: reads and keeps the price of its last bar, under the cursor.
  double Value(std::int32_t j, double dSum);

  std::int32_t m_nPeriod = 0;
  TSerieValueType m_vtType = 10;
  std::vector<double> m_lstAverageSum;    // per output, the sum of its window's prices
  std::vector<double> m_adTypicalPrices;  // per bar
};

}  // namespace velmar
