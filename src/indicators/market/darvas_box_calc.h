// Darvas boxes: a top is a high that the bars after it fail to exceed, the bottom the lowest low made while the top
// holds, and the box is drawn over its bars once a later bar breaks out above the top or below the bottom. Line 0
// holds the top and line 1 the bottom on the bars of each finished box, 0 elsewhere; the two form one band. The
// indicator manager of the asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TDarvasBoxCalc final : public TCalcIndicatorData {
 public:
  TDarvasBoxCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t LastPosition() const { return m_nLastPosition; }

  using TCalcIndicatorData::OnNewData;
  // Restarts the machine right after the last drawn box, or before the box that holds the changed bar.
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // Runs the machine from valid bar nFrom, in state 0, to the end. With bCompare a drawn bar is written only where
  // it differs, and the result is the first bar written (or nResult); else progress is reported.
  std::int32_t RunMachine(TCustomCalcSGDB& serie, std::int32_t nFrom, bool bCompare, std::int32_t nResult);

  std::int32_t m_nLastPosition = 0;  // the last bar of the last box drawn
};

}  // namespace velmar
