// Alternating tops and bottoms of a price series. A top candidate, the highest high since the last bottom, is
// confirmed once a number of bars have each made a lower low, or when a low breaks the last bottom; bottoms mirror it.
// The line holds the top's high or the bottom's low at the pivot's bar and 0 elsewhere. With preview the forming bar
// may confirm a pivot provisionally. The indicator manager of the asset owns it; only the calculation thread touches
// one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

class TTopBottomDetectorCalcSGDB final : public TCalcIndicatorData {
 public:
  TTopBottomDetectorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TTopBottomDetectorCalcSGDB() override;

  std::int32_t Period() const { return m_nPeriod; }
  bool Preview() const { return m_bPreview; }

  // The pivot at the cursor: true, with its price, only where the line is not 0.
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The bars of valid-bar coordinates nFrom up to nTo, or to the end when nTo is negative.
  std::vector<TMaxMin> ReadBars(TCustomCalcSGDB& serie, std::int32_t nFrom, std::int32_t nTo = -1);

  std::int32_t m_nPeriod = 1;
  std::int32_t m_nLastTop = 0;
  std::int32_t m_nLastBot = 0;
  bool m_bTop = true;
  bool m_bPreview = false;
};

}  // namespace velmar
