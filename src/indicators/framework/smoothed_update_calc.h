// The base of calculators whose smoothing a tail update after a complete calculation would spoil: every notification
// of their series takes the framework's smoothed path, which computes everything again when the series was complete
// or computed in full. Only the calculation thread touches one; the indicator manager of its asset owns it.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TSmoothedUpdateCalc : public TCalcIndicatorData {
 public:
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override {
    OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
  }

 protected:
  using TCalcIndicatorData::TCalcIndicatorData;
};

}  // namespace velmar
