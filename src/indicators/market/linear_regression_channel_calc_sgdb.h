// The linear regression channel: a least-squares line fitted to the last "Length" values of the base series, drawn
// over those bars with an upper and a lower line at a multiple of the standard deviation around it or at the largest
// excursion of the highs above and the lows below it, and Pearson's correlation coefficient of the fit. In two-point
// mode only the ends of the three lines are output. The whole channel is recomputed at every calculation. The
// indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// The channel at one bar, in two-point mode.
struct TRegressionValue {
  double dLineSlope1 = 0;  // the regression line
  double dLineSlope2 = 0;  // the upper line
  double dLineSlope3 = 0;  // the lower line
};

// Lines 0 to 2 the regression, upper and lower lines (two values each in two-point mode), line 3 Pearson's R.
class TLinearRegressionChannelCalcSGDB final : public TCalcIndicatorData {
 public:
  TLinearRegressionChannelCalcSGDB(std::int32_t a_nID, TCustomCalcSGDB* a_pdbData, ParamArray a_lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  // The channel again; the first position that may have changed.
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;

  std::int32_t Length() const { return m_nLength; }
  bool TwoPoints() const { return m_bTwoPoints; }
  const std::vector<TRegressionValue>& RegressionValues() const { return m_lstValues; }

 private:
  struct TChannel {
    double dStart[3] = {};
    double dEnd[3] = {};
    double dPearson = 0;
  };
  // The fit over the last N valid bars; false when they hold no value.
  bool Fit(std::int32_t nValid, TChannel& Channel);

  TSerieValueType m_vtSource = 0;
  std::int32_t m_nLength = 100;
  bool m_bUseUpperDev = true;
  double m_dUpperMult = 2.0;
  bool m_bUseLowerDev = true;
  double m_dLowerMult = 2.0;
  bool m_bNotifProg = true;  // progress 100 at the end of a calculation; not during a real-time update
  bool m_bTwoPoints = false;
  std::vector<TRegressionValue> m_lstValues;  // two-point mode: the channel per bar
  bool m_bChanged = false;                    // the two-point output or the coefficient changed
};

}  // namespace velmar
