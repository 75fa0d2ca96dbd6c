// The moving-average convergence-divergence of the base series' values: the MACD line (fast exponential average
// minus slow), its signal (an exponential average of the line) and the histogram (line minus signal). One class serves
// four types; its type chooses the lines. It keeps every average, so that an update computes only the changed values
// and the windows that hold them. The indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/classic/smooth_calc_indicator.h"
#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/indicator_catalogue.h"

namespace velmar {

class TMACDCalcSGDB final : public TCalcIndicatorData {
 public:
  // One line for itMACDHisto, itMACDLine and itMACDDifusor, two for itMACDHistoAndLine.
  TMACDCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nArrayValuesQtd);

  std::int32_t FastPeriod() const { return m_nFastPeriod; }
  std::int32_t SlowPeriod() const { return m_nSlowPeriod; }
  std::int32_t TriggerPeriod() const { return m_nTriggerPeriod; }
  std::int32_t DifusorPeriod() const { return m_nDifusorPeriod; }
  IndicatorGraphic GraphicType() const { return m_igType; }
  std::int32_t NumeroDeValoresJaCalculados() const { return m_nNumeroDeValoresJaCalculados; }
  double SlowLastAverage() const { return m_dSlowLastAverage; }
  double SlowLastButOneAverage() const { return m_dSlowLastButOneAverage; }
  double FastLastAverage() const { return m_dFastLastAverage; }
  double FastLastButOneAverage() const { return m_dFastLastButOneAverage; }
  double TriggerLastAverage() const { return m_dTriggerLastAverage; }
  double TriggerLastButOneAverage() const { return m_dTriggerLastButOneAverage; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  // Line 0 under the cursor; a MACD calculator that reads another gets the line its graphic shows.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;

 private:
  bool HasHistogram() const;
  // The series has enough bars for the variant; never for a type that is no variant.
  bool DataSuffice();
  void Clear();
  // Everything from source value k on; the first changed index of the output lines, -1 for none.
  std::int32_t CalcFrom(std::int32_t k);
  void KeepLastAverages();

  std::int32_t m_nFastPeriod = 0;
  std::int32_t m_nSlowPeriod = 0;
  std::int32_t m_nTriggerPeriod = 0;
  std::int32_t m_nDifusorPeriod = 0;
  IndicatorGraphic m_igType = IndicatorGraphic::igLine;
  std::int32_t m_nNumeroDeValoresJaCalculados = 0;
  double m_dSlowLastAverage = 0;
  double m_dSlowLastButOneAverage = 0;
  double m_dFastLastAverage = 0;
  double m_dFastLastButOneAverage = 0;
  double m_dTriggerLastAverage = 0;
  double m_dTriggerLastButOneAverage = 0;

  // The values of the bars that have one, the two averages, the MACD line, its signal and the histogram.
  TSourceValues m_Source;
  std::vector<double> m_arSlow;
  std::vector<double> m_arFast;
  std::vector<double> m_arMacd;
  std::vector<double> m_arSignal;
  std::vector<double> m_arHistogram;
};

}  // namespace velmar
