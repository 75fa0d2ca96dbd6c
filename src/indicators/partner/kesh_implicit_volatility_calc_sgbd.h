// The Kesh volatility panel: one line of volatility figures for its series. The source is a model implied volatility
// projected from the recent close-to-close log returns over a time to expiry, or a VIX-Fix (how far the low lies below
// the highest close of a long window); the figure is the volatility itself, its rank or percentile within a window of
// its own history, or a skew index (the volatility of prices pushed one, two and three deviations up less that of
// prices pushed down). The indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/enum_names.h"
#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

VELMAR_ENUM(TVolatilityType, std::uint8_t, volImplied, volIVRank, volIVPercentile, volSkewIndex);

class TKeshImplicitVolatilityCalcSGBD final : public TCalcIndicatorData {
 public:
  TKeshImplicitVolatilityCalcSGBD(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

  std::int32_t UsedDays() const { return m_nUsedDays; }
  double Expiry() const { return m_dExpiry; }

 private:
  // The closes and lows of bars nFirst to the last, read once for a pass.
  struct TPrices {
    std::int32_t nFirst = 0;
    std::vector<double> arClose;
    std::vector<double> arLow;
    double Close(std::int32_t t) const { return arClose[static_cast<std::size_t>(t - nFirst)]; }
    double Low(std::int32_t t) const { return arLow[static_cast<std::size_t>(t - nFirst)]; }
  };

  // The values of bars nFrom to the last; the history lists hold the bars before nFrom.
  void ComputeFrom(std::int32_t nFrom, bool bProgress);
  double ValueOf(const TPrices& prices, std::int32_t t);
  double ModelImplied(const TPrices& prices, std::int32_t t);
  double VixFix(const TPrices& prices, std::int32_t t);
  double ModelSkew(const TPrices& prices, std::int32_t t);
  double VixFixSkew(const TPrices& prices, std::int32_t t);
  // The figure of the volatility just appended to the history.
  double Shown(double dVolatility, std::int32_t w) const;
  // The population deviation of closes (or lows) over the n bars that end at t; 0 below bar n.
  static double PriceDeviation(const TPrices& prices, std::int32_t n, bool bLow, std::int32_t t);
  void ClearHistory();
  // Every list that the figure in use keeps, cut or padded to n values.
  void CutHistory(std::size_t n);

  bool m_bVixFix = false;
  std::int32_t m_nMinutesToExpire = 0;
  std::int32_t m_nHoursToExpire = 0;
  std::int32_t m_nDaysToExpire = 45;
  std::int32_t m_nModelIVRank = 365;
  std::int32_t m_nVixFixLength = 252;
  std::int32_t m_nVixFixRank = 252;
  TVolatilityType m_vVolatilityChoice = TVolatilityType::volIVRank;
  std::int32_t m_nUsedDays = 45;  // returns used by the model
  double m_dExpiry = 45.0 / 365;  // years, for the model's skew index
  std::vector<double> m_lstLogs;
  std::vector<double> m_lstVixFixData;
  std::array<std::vector<double>, 3> m_arUp;
  std::array<std::vector<double>, 3> m_arDn;
};

}  // namespace velmar
