// Oscillators of volume force: the Klinger volume oscillator, the difference of two averages of each bar's volume
// signed by the move of its typical price, with an optional trigger average and histogram. The indicator manager of
// the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/indicator_catalogue.h"

namespace velmar {

// itKVOLine: line 0 the oscillator; itKVOHisto: line 0 the histogram; itKVOHistoAndLine: both. The variant is the
// calculator's own "itType" parameter, and without it nothing is computed.
class TKVOCalcSGDB final : public TCalcIndicatorData {
 public:
  TKVOCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nArrayValuesQtd);

  IndicatorType KVOType() const { return m_itType; }

  // For another Klinger calculator over the two-line variant, the line its graphic shows.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override {
    OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
  }
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  bool CanCalculate();
  // The forces of bars nFromBar (at least 1) to the last.
  void CalcForces(std::int32_t nFromBar);
  void RebuildLines();

  std::int32_t m_nFastPeriod = 1;
  std::int32_t m_nSlowPeriod = 1;
  std::int32_t m_nTriggerPeriod = 1;
  IndicatorGraphic m_igType = IndicatorGraphic::igLine;
  IndicatorType m_itType = IndicatorType::itPrice;
  bool m_bVolume = true;
  RuvAverageType m_kaType = RuvAverageType::kaExponential;
  std::int32_t m_nCalculatedValues = 0;
  std::vector<double> m_arVolForce;  // entry i for bar i + 1
  std::vector<double> m_arFast;
  std::vector<double> m_arSlow;
  std::vector<double> m_arLine;
  std::vector<double> m_arTrigger;
};

}  // namespace velmar
