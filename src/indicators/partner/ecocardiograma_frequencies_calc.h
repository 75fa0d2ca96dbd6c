// The Ecocardiograma reference line, drawn with the multi-asset panel: per bar the daily VWAP, the value of a
// prior-period calculator, or the opening price of the bar's day, week, month or year, optionally anchored at a
// custom start date. 0 where there is none. The indicator manager of the asset owns it; only the calculation thread
// touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"
#include "platform/date_time.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TEcocardiogramaFrequenciesCalc final : public TCalcIndicatorData {
 public:
  TEcocardiogramaFrequenciesCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TEcocardiogramaFrequenciesCalc() override;

  void LoadParams() override;
  // The update from bar 0.
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

  TCustomCalcPriceSGDB* OpenSerie() const { return m_OpenSGBDInterval; }

 private:
  // The value of the bar under the cursor.
  double ValueOfBar();
  void ReleaseOpenSerie();
  // The first bar with a value of the prior-period calculator, which may give earlier bars values as it grows.
  std::int32_t FirstValuedBar() const;

  TAssetIdentifier m_AssetID;                          // of the chart, whose manager gave the series
  TCalcIndicatorData* m_VWAP = nullptr;                // the manager's
  TCalcIndicatorData* m_PriorCote = nullptr;           // the manager's
  TCustomCalcPriceSGDB* m_OpenSGBDInterval = nullptr;  // the manager's
  bool m_bUseCustomDate = false;
  TDateTime m_dtCustomDate = 0;
  std::uint8_t m_ptType = 0;
  std::int32_t m_nFirstValuedBar = 0;  // at the last pass
};

}  // namespace velmar
