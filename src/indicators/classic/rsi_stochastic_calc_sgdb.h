// The stochastic RSI: where the relative strength index of the base series lies between its lowest and highest value
// of a window, optionally smoothed (%K) and averaged again (%D). It keeps the RSI accumulators of every bar, so an
// update steps on from the bar before the change, and takes the window extremes from monotonic queues. The indicator
// manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TLineChanges;

class TRsiStochasticCalcSGDB final : public TCalcIndicatorData {
 public:
  TRsiStochasticCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t RSIPeriod() const { return m_nRSIPeriod; }
  std::int32_t StochPeriod() const { return m_nStochPeriod; }
  // The last bar fully processed: size - 2 after a calculation.
  std::int32_t OptIndex() const { return m_nOptIndex; }

  // %K alone without %D, else %K and %D.
  bool GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) override;
  // What an average built on this calculator averages: line 0, the stochastic itself.
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override {
    return TCalcIndicatorData::GetValue(Sender, a_sValue);
  }
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  bool Computes(std::int32_t N) const;
  void Clear();
  // The base's value at the cursor; 0 where it has none.
  double Source();
  // RSI values from index i0 on, stepping from the accumulators stored before i0.
  void CalcRsiFrom(std::int32_t i0);
  // %K and %D from value index j0 on; writes through Changes when given.
  void CalcStochasticFrom(std::int32_t j0, TLineChanges* Changes);

  std::int32_t m_nRSIPeriod = 9;
  std::int32_t m_nStochPeriod = 10;
  bool m_bZeroOneScale = true;
  std::int32_t m_nKSmooth = 1;
  std::int32_t m_nDSmooth = 1;
  std::vector<double> arRSIValues;          // from bar m - 1
  std::vector<double> m_lstHighs;           // per RSI index, the gain accumulator before it; one more after the last
  std::vector<double> m_lstLows;            // the same for the loss accumulator
  std::vector<double> m_arNotSmoothValues;  // raw %K, with a %K smoothing
  std::int32_t m_nOptIndex = 0;
};

}  // namespace velmar
