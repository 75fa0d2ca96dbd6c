// The closes of other assets on the bars of the chart's series, matched by date, so that several assets can be
// compared on one chart: line i holds the i-th named asset. Each asset gets a price series of its own like the chart's.
// The indicator manager of the chart's asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"

namespace velmar {

class TComparePriceCalc final : public TCalcIndicatorData {
 public:
  TComparePriceCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nLines,
                    std::int32_t nPriority);
  ~TComparePriceCalc() override;

  // Every named asset that has data, in parameter order; those beyond the lines are opened but not written.
  std::size_t SerieCount() const { return m_lstPriceSGBD.size(); }

  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  void LoadParams() override;

 private:
  std::int32_t UpdateFrom(std::int32_t nStart);
  std::size_t WrittenSeries() const { return std::min(m_lstPriceSGBD.size(), Values().size()); }

  std::vector<TListenedSerie> m_lstPriceSGBD;
};

}  // namespace velmar
