// Welles Wilder's parabolic stop and reverse: a stop that accelerates toward the extreme of the current move and
// flips to the other side of the bars when the price crosses it. It keeps the state of every output, so an update
// steps on from the output before the changed bar. The indicator manager of the asset owns it; only the calculation
// thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TParabolicSarCalcSGDB final : public TCalcIndicatorData {
 public:
  TParabolicSarCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  double AccFactor() const { return m_fAccFactor; }
  double AccLimit() const { return m_fAccLimit; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The high and low of a valid bar.
  struct TRange {
    double dHigh = 0;
    double dLow = 0;
  };

  void Resize(std::size_t nCount);
  // Output i from the state of output i - 1; before and prior are the ranges of the two bars before its bar.
  double Step(std::int32_t i, const TRange& now, const TRange& prior, const TRange& before);
  TRange RangeAt(std::int32_t nValidBar);

  double m_fAccFactor = 0;  // the first acceleration factor, and its increment
  double m_fAccLimit = 0;
  double m_sAccel = 0;       // kept from the parameters; no step reads it
  double m_sAccelLast = 0;   // kept from the parameters; no step reads it
  bool m_bAddAccel = false;  // kept from the parameters; no step reads it
  std::int32_t m_nLastSize = 0;
  // Per output: true while the stop lies above the bars, the acceleration factor, the move's extremes.
  std::vector<bool> m_arRising = std::vector<bool>(1);
  std::vector<double> m_arAccel = std::vector<double>(1);
  std::vector<double> m_arMax = std::vector<double>(1);
  std::vector<double> m_arMin = std::vector<double>(1);
};

}  // namespace velmar
