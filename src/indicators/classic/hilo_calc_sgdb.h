// The HiLo activator: a trailing line on the average of the highs while the market sells and on the average of the
// lows while it buys, switching when a close crosses the opposite average of the bars before it. The indicator
// manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class THiLoActivatorCalcSGDB final : public TCalcIndicatorData {
 public:
  THiLoActivatorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t Period() const { return m_nPeriod; }
  // The mode at the cursor: a_bResult true in buy mode. False, with a_bResult true, where there is no value.
  bool GetIsAbove(const TCustomCalcSGDB* Sender, bool& a_bResult);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;
  // Item 1 the mode (1 buy, 0 sell), any other the activator, at bar nPos.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

 private:
  void Clear();

  std::int32_t m_nPeriod = 0;
  RuvAverageType m_kaType = RuvAverageType::kaArithmetic;
  std::vector<double> m_lstRawHighs;     // per valid bar
  std::vector<double> m_lstRawLows;      // per valid bar
  std::vector<double> m_lstSmoothHighs;  // per output
  std::vector<double> m_lstSmoothLows;   // per output
};

}  // namespace velmar
