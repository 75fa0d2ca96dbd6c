// The volume flows: the on-balance volume with its moving average, and the Chaikin money flow. Both keep what a trade
// on the last bar needs to cost a constant amount of work. The indicator manager of the asset owns each; only the
// calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// Line 0 what is shown (the on-balance volume, or its average with the average type), line 1 the on-balance volume.
class TObvCalcSGDB final : public TCalcIndicatorData {
 public:
  TObvCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t AvgPeriod() const { return m_nAvgPeriod; }

  // With the average type, nothing before the average's first full window.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  bool IsAverage() const { return IndType() == IndicatorType::itAvgOBV; }
  // The volume of the cursor's bar: a quantity unless exactly one of the two volume flags is set.
  double BarVolume();
  double Price();
  // The first bar that accumulates follows this one; 0 without a custom start.
  std::int32_t StartIndex();

  bool m_bHideCrossTrades = false;  // only buyer- and seller-initiated volume
  bool m_bOverrideCalc = false;
  bool m_bIndicatorVolume = false;
  bool m_bUseCustomStart = false;
  std::int32_t m_nStartDate = 0;  // (year - 1900)·10000 + month·100 + day
  std::int32_t m_nAvgPeriod = 10;
  RuvAverageType m_kaAvgType = RuvAverageType::kaWeighted;
  TSerieValueType m_vtType = 0;  // 1 open, 2 high, 3 low, else the close
};

class TChaikinMoneyFlowCalcSGDB final : public TCalcIndicatorData {
 public:
  TChaikinMoneyFlowCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The weight and the flow of the cursor's bar.
  double Weight();
  double Flow(double dWeight);
  void ClearUnweightedMeans(std::int32_t j);

  std::int32_t m_nPeriod = 21;
  bool m_bVolume = false;                   // weigh by financial volume, else by converted quantity / 1000
  std::vector<double> m_arAD;               // the flows, during a full calculation
  std::vector<double> m_lstLastAverage;     // per output, the mean weight of its window
  std::vector<double> m_lstLastAverageAD;   // per output, the mean flow of its window
  double m_dLastSumAverage = 0;             // the last bar's weight as last counted
  double m_dLastSumAverageAD = 0;           // the last bar's flow as last counted
  std::vector<std::int32_t> m_lstWeighted;  // per output, the bars of its window with a weight
};

}  // namespace velmar
