// Oscillators bound to a range: Aroon, from the bars since the highest high and the lowest low of a window; the
// ultimate oscillator, from prefix sums of buying pressure and true range over three periods. The indicator manager of
// the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// itAroonOscLine: line 0 up, line 1 down; itAroonOsc: line 0 up - down. Entry i belongs to bar i + period.
class TAroonCalcSGDB final : public TCalcIndicatorData {
 public:
  TAroonCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nArrayValuesQtd);

  std::int32_t Period() const { return m_nPeriod; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The entries of bars nFromBar (at least the period) to the last, each window's extremes kept by two monotonic
  // queues that a walk from nFromBar - period fills.
  std::int32_t CalcFrom(std::int32_t nFromBar, bool bFull);
  bool TwoLines() { return IndType() == IndicatorType::itAroonOscLine && Lines().size() >= 2; }

  std::int32_t m_nPeriod = -1;
};

class TUltimateOscillatorCalcSGDB final : public TCalcIndicatorData {
 public:
  TUltimateOscillatorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // Steps the valid bars nFrom (at least 1) to the last; entry a - P3 gets the value of bar a.
  std::int32_t StepFrom(std::int32_t nFrom, bool bFull);

  std::int32_t m_nPeriod1 = 7;
  std::int32_t m_nPeriod2 = 14;
  std::int32_t m_nPeriod3 = 28;
  std::vector<double> m_lstBP;  // prefix sums of the buying pressure over the valid bars
  std::vector<double> m_lstTR;  // prefix sums of the true range
};

// Line 0 from the K average of the stochastic RSI, line 1 from the D average of the K average, both × 200.
class TDTOscillatorCalc final : public TCalcIndicatorData {
 public:
  TDTOscillatorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override { CreateIndicatorValuesRT(0); }
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  std::int32_t m_nPeriodStoch = 0;
  std::int32_t m_nKSmooth = 0;
  std::int32_t m_nDSmooth = 0;
  RuvAverageType m_kaKType = RuvAverageType::kaArithmetic;
  RuvAverageType m_kaDType = RuvAverageType::kaArithmetic;
  TCalcIndicatorData* m_RSIStochastic = nullptr;  // the manager's
  TCalcIndicatorData* m_KAverage = nullptr;
  TCalcIndicatorData* m_DAverage = nullptr;
  // As the last calculation found them: the bars, and the values of each average.
  std::int32_t m_nLastSize = 0;
  std::int32_t m_arLastValid[2] = {0, 0};
};

}  // namespace velmar
