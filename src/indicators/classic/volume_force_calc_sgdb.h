// Oscillators of volume force: the Klinger volume oscillator, the difference of two averages of each bar's volume
// signed by the move of its typical price, with an optional trigger average and histogram; the on-balance true range;
// and the Chaikin oscillator, the difference of two averages of the accumulation/distribution line. The indicator
// manager of the asset owns each calculator and the calculators they read; only the calculation thread touches one.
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

// Entry i belongs to bar i + 1: the running sum of the true ranges, signed by the close's move.
class TOBTRCalcSGDB final : public TCalcIndicatorData {
 public:
  TOBTRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The entries of bars nFromBar (at least 1) to the last, from the entry before them.
  std::int32_t CalcFrom(std::int32_t nFromBar);

  TCalcIndicatorData* m_TR = nullptr;  // the manager's
};

// The fast average of the accumulation/distribution line less its slow average.
class TChaikinOscilatorCalcSGDB final : public TCalcIndicatorData {
 public:
  TChaikinOscilatorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The entries from entry nFrom, of the bar where the slow average's line begins plus nFrom.
  std::int32_t CalcFrom(std::int32_t nFrom);
  bool Ready() const { return m_AcDistSGDB && m_SlowAverage && m_FastAverage && m_nSlow >= 1 && m_nFast >= 1; }

  std::int32_t m_nSlow = 0;
  std::int32_t m_nFast = 0;
  TCalcIndicatorData* m_AcDistSGDB = nullptr;  // the manager's
  TCalcIndicatorData* m_SlowAverage = nullptr;
  TCalcIndicatorData* m_FastAverage = nullptr;
};

}  // namespace velmar
