// Three small calculators that work bar by bar on the aggressor figures of the chart's price series: the flow
// histogram (the aggressor quantity balance summed over runs of one sign), the cumulative delta (the aggressor balance
// accumulated and restarted by day, by year or never) and the market-watch colour rule, which has no line and
// completes at once. The indicator manager of the asset owns each; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TCustomCalcPriceSGDB;

// What the cumulative delta sums.
VELMAR_ENUM(TDeltaVolType, std::uint8_t, dvtFinanc, dvtQtd, dvtNegocios);
// When it starts again from 0; the automatic mode restarts daily, or yearly on daily and longer bars.
VELMAR_ENUM(TCumulativeAccMode, std::uint8_t, camAuto, camDaily, camYearly, camTotal);

class TFlowHistogramCalcSGDB final : public TCalcIndicatorData {
 public:
  TFlowHistogramCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
};

class TCumulativeDeltaCalc final : public TCalcIndicatorData {
 public:
  TCumulativeDeltaCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  TDeltaVolType VolType() const { return m_dvtVolType; }
  TCumulativeAccMode AccMode() const { return m_amAccMode; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The balance of the bar under the cursor of the price series.
  double Balance(TCustomCalcPriceSGDB& Serie) const;
  // Whether a bar of that date starts the sum again after a bar of dtBefore.
  bool Restarts(TDateTime dtBefore, TDateTime dtDate) const;

  TDeltaVolType m_dvtVolType = TDeltaVolType::dvtQtd;
  TCumulativeAccMode m_amAccMode = TCumulativeAccMode::camAuto;
  bool m_bYearly = false;  // the rule that the mode and the series' level give
};

class TMarketWatchColorRuleCalcSGDB final : public TCalcIndicatorData {
 public:
  TMarketWatchColorRuleCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override { NotificaProgress(100); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override { return nStart; }
};

}  // namespace velmar
