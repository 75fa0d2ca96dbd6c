// A box channel over ordinary bars in the manner of renko bricks: when a close leaves the channel it moves by whole
// boxes towards it, and the box height follows the average bar range. The indicator manager of the asset owns it;
// only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Line 0 the top of the channel, line 1 the bottom; the bars before the anchor hold the empty value.
class TRenkoVTwoCalcSGDB final : public TCalcIndicatorData {
 public:
  TRenkoVTwoCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override { CreateIndicatorValuesRT(0); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  TDateTime AnchorDate();

  std::int32_t m_nPeriod = 1;
  double m_dAberturaCanal = 1.0;
  bool m_bUseCustomDate = false;
  TDateTime m_dtCustomDate = 0;
  // The box height in force after each bar, which the channel's width does not tell when "Canal" is not 1.
  std::vector<double> m_arBox;
};

}  // namespace velmar
