// The daily reference projections: for every trading day of an intraday chart, eight levels from four prices of the
// day (its open, the close before it, its settlement and its average price), each mirrored around the day's low when
// it lies between the low and the close, or around its high when it lies between the close and the high. A finished
// day's values stand on its last bar, the running day's on the chart's last bar. The calculator owns a daily price
// series of the asset. The indicator manager of the asset owns the calculator; only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TPNBCalcSGDB final : public TCalcIndicatorData {
 public:
  TPNBCalcSGDB(std::int32_t a_nID, TCustomCalcSGDB* a_pdbData, ParamArray a_lstParams);
  ~TPNBCalcSGDB() override;

  // The daily series; null without calculation data.
  TCustomCalcPriceSGDB* DailySerie() const { return m_pdbDaily.get(); }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  using TDayValues = std::array<double, 8>;

  bool Computes();
  // The eight values of daily bar d, the empty value where there is none.
  TDayValues DayValues(std::int32_t d);
  TDateTime MarketDateAt(std::int32_t nPos);
  // Writes from chart bar nFrom on; the first index written, -1 for none.
  std::int32_t Fill(std::int32_t nFrom, bool bFull);

  TOwnedPriceSerie m_pdbDaily;
  std::int32_t m_nStartOffset = 0;
  bool m_bAdjustmentRequested = false;
};

}  // namespace velmar
