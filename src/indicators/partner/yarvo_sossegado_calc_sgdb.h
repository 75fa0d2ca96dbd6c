// The Yarvo candle colours: each day starts calm, with candles coloured by their direction alone; once a close leaves
// the range of the day's first bar the day turns to trend, where the colour also tells on which side of an 8-bar
// HiLo activator the close lies. Daily and longer bars are always in trend. Line 0 is the colour code, line 1 an
// 8-bar average of the close. The indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "platform/date_time.h"

namespace velmar {

class TYarvoSossegadoCalcSGDB final : public TCalcIndicatorData {
 public:
  TYarvoSossegadoCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The day's phase and reference range, as a bar left them.
  struct TDayState {
    std::int32_t nStep = 1;  // 1 calm, 2 trend
    TDateTime dtCurrentDate = 0.0;
    double dHigh = 0;  // of the day's first bar
    double dLow = 0;
  };

  // The colour of bar i under the cursor; moves the state on.
  double Step(std::int32_t i);
  void ResizeLines();
  bool Usable();
  // The first bar of each sub-calculator's values now; notes them for the next pass.
  std::int32_t FirstValuedBar(std::int32_t& nHiLo, std::int32_t& nAverage) const;

  TCalcIndicatorData* m_HiloSGDB = nullptr;      // the manager's
  TCalcIndicatorData* m_Average8SGDB = nullptr;  // the manager's
  std::int32_t m_nStep = 1;
  TDateTime m_dtCurrentDate = 0.0;
  double m_dHigh = 0;
  double m_dLow = 0;
  // The state after each bar, so that an update of a bar starts from the state of the bar before it.
  std::vector<TDayState> m_lstStates;
  // The first bar with a value of each sub-calculator at the last pass: one that ends its warm-up gives earlier bars
  // values too.
  std::int32_t m_nFirstHiLoBar = 0;
  std::int32_t m_nFirstAverageBar = 0;
};

}  // namespace velmar
