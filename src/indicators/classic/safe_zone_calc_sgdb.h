// Elder's SafeZone stops: below the lows in an uptrend, by how far lows have recently broken below the previous low,
// and above the highs in a downtrend, by how far highs have broken above the previous high. A raw stop is kept per
// bar; each bar shows the tightest of the three raw stops before it. The indicator manager of the asset owns each;
// only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TSafeZoneCalc : public TCalcIndicatorData {
 public:
  double Mult() const { return m_dMult; }
  std::int32_t Period() const { return m_nPeriod; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 protected:
  // bUp: the uptrend's stop, under the lows.
  TSafeZoneCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, bool bUp);

 private:
  bool TooFewBars(std::int32_t v) const { return m_nPeriod < 0 || m_nPeriod + 3 >= v; }
  // The bar value the stop follows: the low (uptrend) or the high.
  double Edge(std::int32_t nValidBar);
  // How far valid bar k broke past bar k - 1; 0 when it did not.
  double Penetration(std::int32_t k);
  // Stops from index s on, and the line values that read them; the first line index written.
  std::int32_t Pass(std::int32_t s, bool bFull);

  bool m_bUp;
  double m_dMult = 1.0;
  std::int32_t m_nPeriod = 1;
  std::vector<double> m_arStop;  // stop i belongs to valid bar n + i
};

class TSafeZoneUpCalcSGDB final : public TSafeZoneCalc {
 public:
  TSafeZoneUpCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
};

class TSafeZoneDownCalcSGDB final : public TSafeZoneCalc {
 public:
  TSafeZoneDownCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
};

}  // namespace velmar
