// The prior-period levels: on every bar, one value of the previous period of a longer time frame (the day, week,
// month or year before: its close, open, high, low or settlement), or, from a chosen date on, that of the day before
// it. The calculator owns a price series of the longer time frame, and builds it again when the asset's corporate
// events change. The indicator manager of the asset owns the calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/calc_indicator_data.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

class TCalcAdjustAsset;

class TPriorCoteCalcSGDB final : public TCalcIndicatorData {
 public:
  TPriorCoteCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TPriorCoteCalcSGDB() override;

  TPriorType Tipo() const { return m_Tipo; }
  bool ShowAllLines() const { return m_bShowAllLines; }
  // The longer time frame's series; null without calculation data.
  TCustomCalcPriceSGDB* GreaterSerie() const { return m_GreaterSGDB.get(); }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void SerieFrequencyChanged() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;
  void AdjustListChange(TCustomAdjustAsset& a_Sender) override;

 private:
  TSerieLevel EffectiveLevel() const;
  void CreateGreater();
  bool HasEnoughBars();
  // The chosen value of longer bar g.
  double ValueOf(std::int32_t g);
  // The market date of chart bar nPos.
  TDateTime MarketDateAt(std::int32_t nPos);
  // Writes from line index j0 on; the first index written, -1 for none.
  std::int32_t Fill(std::int32_t j0, bool bFull);

  TPriorType m_Tipo = TPriorType::ptClose;
  TSerieLevel m_PriorInterval = TSerieLevel::lvMinute;  // lvMinute chooses by the chart
  bool m_bShowAllLines = true;                          // for the presentation
  TOwnedPriceSerie m_GreaterSGDB;
  std::int32_t m_nStartOffset = 0;  // valid chart bars before the first value
  bool m_bUseCustomDate = false;
  TDateTime m_dtCustomDate = 0;
  TCalcAdjustAsset* m_AdjustAsset = nullptr;  // not owned; listened to
};

}  // namespace velmar
