// The swing highs and lows of a price series: a high is confirmed once price falls a fixed fraction below it, a low
// once price rises that fraction above it. The line holds the swing price at the bar of each confirmed swing and 0
// elsewhere; the chart joins the points that are not 0. The indicator manager of the asset owns it; only the
// calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TZigZagCalcSGDB final : public TCalcIndicatorData {
 public:
  TZigZagCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double MinCorrection() const { return m_dMinCorrection; }
  double MinRatio() const { return m_dMinRatio; }
  double MaxRatio() const { return m_dMaxRatio; }

  // False at a bar without a swing point, whose value is 0.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  double m_dMinCorrection = 0.05;
  double m_dMinRatio = 0.382;   // read, and used by nothing
  double m_dMaxRatio = 0.77;    // read, and used by nothing
  std::int32_t m_nLastTop = 0;  // the swing-high candidate, in valid-bar coordinates
  std::int32_t m_nLastBot = 0;  // the swing-low candidate
  bool m_bSubiu = true;         // a swing high is being tracked
};

}  // namespace velmar
