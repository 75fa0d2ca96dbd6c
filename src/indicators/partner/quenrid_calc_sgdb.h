// The Quenrid stops: a pair of lines at the highest high and the lowest low of a window of bars, each pulled towards
// the price by a multiple of the average true range (the ATR stop) or of the close times the historical volatility
// (the VH band, which takes the volatility from a sub-calculator). Line 0 is the upper line, line 1 the lower. The
// indicator manager of the asset owns each; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TQuenridATRCalcSGDB final : public TCalcIndicatorData {
 public:
  TQuenridATRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

  // The true range of the bar under the cursor; 0 at the first bar, which has no close before it.
  double CalculateTR();
  // The next ATR of the bar under the cursor: a fresh mean of the last true ranges after a restart, else Wilder's
  // smoothing of the last one.
  double CalculateATR();

 private:
  // The extremes of the window that ends at the cursor, from the ring of its highs and lows.
  void StepWindow();
  bool PeriodsValid() const { return m_nPeriod >= 1 && m_nATRPeriod >= 1; }
  void Empty();

  double m_sAtrOffSet = 0.0;
  double m_sLowest = 1.0;
  double m_sHighest = 1.0;
  std::int32_t m_nPeriod = 1;
  std::int32_t m_nDays = 1;
  std::int32_t m_nATRPeriod = 1;
  double m_sLastATR = -1.0;  // -1: none, the next step starts afresh
  bool m_bShowStopBuy = true;
  bool m_bShowStopSell = true;
  std::int32_t m_nLastIndex = -1;
  double m_sLastATRTemp = -1.0;  // the ATR before the last bar was added in
  std::vector<double> m_arPeriodMax;
  std::vector<double> m_arPeriodMin;
  std::int32_t m_nMaxMinIndex = 0;  // -1: refill the ring from the series; else the position the next bar takes
};

class TQuenridVHCalcSGDB final : public TCalcIndicatorData {
 public:
  TQuenridVHCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The extremes of the bars before the cursor that the window takes; the cursor comes back.
  void ScanWindow();
  // Both lines at the bar under the cursor.
  void BandAt(double& dUpper, double& dLower);

  double m_sLowest = 1.0;
  double m_sHighest = 1.0;
  double m_sVHMultiplyer = 0.0;
  std::int32_t m_nPeriod = 0;
  std::int32_t m_nVHPeriod = 22;
  RuvAverageType m_kaVHType = RuvAverageType::kaExponential;
  TCalcIndicatorData* m_VH = nullptr;  // the manager's
};

}  // namespace velmar
