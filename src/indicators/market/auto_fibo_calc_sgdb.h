// Automatic Fibonacci levels: the highest high and the lowest low of the last "Period" bars of the base series, with
// retracement levels placed between them, measured up from the low when the low is the more recent extreme and down
// from the high otherwise. The levels are the standard ratios or percentages given as parameters. The indicator
// manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// With K levels, lines 0 to K - 1 hold one price each; line K the lowest low, the highest high, 1 when measured up
// from the low (0 down from the high), and the date and quote number of the bar of the low and of the high.
class TAutoFiboCalcSGDB final : public TCalcIndicatorData {
 public:
  TAutoFiboCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  // 0 when anything may have changed, -1 when nothing did.
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  // The first value of line nItemIndex, whatever the bar.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

  const std::vector<double>& CustomLevels() const { return m_lstCustomLevels; }

 private:
  std::size_t LevelCount() const;
  // Each level line gets its one price; the range line its low, high and direction.
  void PlaceLevels(bool bUp);

  std::int32_t m_nPeriod = 144;
  std::int32_t m_nLastIdx = -1;
  double m_dHighest = 0;
  double m_dLowest = 0;
  std::int32_t m_nLevels = 8;
  bool m_bHasCustomLevels = false;
  std::vector<double> m_lstCustomLevels;  // in percent of the range
};

}  // namespace velmar
