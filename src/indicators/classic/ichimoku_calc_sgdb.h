// The Ichimoku cloud: the conversion and base lines, the lagging line and the two leading spans that bound the cloud.
// The strategy library reads the spans shifted forward and the lagging line shifted back. The indicator manager of
// the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TLineChanges;

class TIchimokuCloudCalcSGDB final : public TCalcIndicatorData {
 public:
  TIchimokuCloudCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Days1() const { return m_nDays; }
  std::int32_t Days2() const { return m_nDays2; }
  std::int32_t Days5() const { return m_nDays5; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;
  // Items 0 the conversion line, 1 the base line, 3 and 4 the spans as shown at bar nPos (computed Days2 bars
  // earlier), 2 the lagging line (the close Days2 - 1 bars later); any other the conversion line.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

 private:
  // The extremes of the last window of one line; -1 while not known.
  struct TExtremes {
    double dMax = -1;
    double dMin = -1;
  };

  // Line nLine, the midpoints of windows of P valid bars, from value j0 on.
  void Midpoints(std::size_t nLine, std::int32_t P, std::int32_t j0, TExtremes& Cache, TLineChanges& Changes);
  void Lagging(std::int32_t j0, TLineChanges& Changes);
  void LeadingSpan(std::int32_t j0, TLineChanges& Changes);
  // Every line from the value of valid bar nBar on.
  void Compute(std::int32_t nBar, TLineChanges& Changes);

  std::int32_t m_nDays = 0;   // the conversion line's period
  std::int32_t m_nDays2 = 0;  // the base line's, and the shift of the spans and of the lagging line
  std::int32_t m_nDays5 = 0;  // the second span's
  TExtremes m_Cache1;
  TExtremes m_Cache2;
  TExtremes m_Cache5;
};

}  // namespace velmar
