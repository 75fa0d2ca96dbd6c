// A least-squares curve through the last bars before the forming one: a straight line, an exponential, a logarithmic,
// a power or a quadratic curve, or the best of them by correlation. Line 0 is the curve, lines 1 and 2 the band of one
// root-mean-square error around it, line 3 a record of the fit: start and end time, slope, correlation and kind. The
// indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

VELMAR_ENUM(RuvRegressionType, std::uint8_t, krLinear, krExponential, krLog, krPower, krQuad, krBest);

class TRegressionCalc final : public TCalcIndicatorData {
 public:
  TRegressionCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }
  RuvRegressionType Kind() const { return m_kaType; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

  // The slope and the correlation of the kind drawn; 0 for any other kind.
  double GetInclination() const;
  double GetCorrelation() const;

 private:
  // One value per transformed fit: [1] linear, [2] exponential, [3] logarithmic, [4] power.
  using TFits = std::array<double, 5>;

  // The value of the bar under the cursor.
  double PointValue(TCustomCalcSGDB& serie);
  void Recompute(TCustomCalcSGDB& serie);

  TFits m_arCoordX{};
  TFits m_arCoordY{};
  TFits m_arCalcXY{};
  TFits m_arCalcX{};
  TFits m_arCalcY{};
  TFits m_arCalcX2{};
  TFits m_arCalcY2{};
  TFits m_arRegressionA{};
  TFits m_arRegressionB{};
  TFits m_arCorCoefR{};
  double m_dCalcX2Y = 0;
  double m_dCalcX3 = 0;
  double m_dCalcX4 = 0;
  double m_dRegressionA = 0;
  double m_dRegressionB = 0;
  double m_dRegressionC = 0;
  double m_dCorCoefQuad = 0;  // of the last recomputation, which the next best choice compares against
  bool m_bUseBest = false;
  RuvRegressionType m_kaType = RuvRegressionType::krLinear;
  std::int32_t m_nPeriod = 0;
  TSerieValueType m_vtType = 0;
};

}  // namespace velmar
