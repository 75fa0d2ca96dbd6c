// The Ecocardiograma panel: several assets drawn on the bars of one chart. Each listed asset has a line with its
// percent change from a reference close (the close of the period before in the asset's daily series, or yearly on
// daily and longer charts; the close of the day before a custom start date), bar by bar, aligned with the chart's
// bars across exchanges and time zones. The last line can show how far a VWAP of the chart's asset stands from its
// prior day's close. It waits, rescheduling itself, until the assets' series are consistent. The indicator manager
// of the chart's asset owns it; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "platform/date_time.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TEcocardiogramaCalcSGDB final : public TCalcIndicatorData {
 public:
  TEcocardiogramaCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TEcocardiogramaCalcSGDB() override;

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void SerieFrequencyChanged() override;
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  // The base step, then the deferred full calculation again.
  void ContinueCreateIndicatorValues() override;

  // Whether the assets' series are consistent enough to compute: all of them, or up to three once two seconds have
  // passed since the parameters were loaded.
  bool IsDataReady() const;
  std::size_t AssetCount() const { return m_lstSGBDs.size(); }
  std::int32_t Skip() const { return m_nSkip; }

  // Whether a date lies in the bar window from dtStart to dtEnd; a window of one moment is a day.
  static bool IsInBarWindow(TDateTime dtDate, TDateTime dtStart, TDateTime dtEnd);
  // The window of an intraday bar of nOffset minutes, counted from the session's display open.
  static TDateTime GetBarStart(std::int32_t nOffset, TDateTime dtDate, TDateTime dtOpen);
  static TDateTime GetBarEnd(std::int32_t nOffset, TDateTime dtDate, TDateTime dtOpen);

 private:
  // What a pass keeps for one asset.
  struct TAssetWalk {
    double dTimeZoneDif = 0;  // days between the asset's exchange time and the chart's
    bool bOtherExchange = false;
    bool bLater = false;  // in an update on the last bar: the asset's bar is later than the chart's
  };

  void ReleaseSeries();
  // Gives back the series of asset i and takes it out of the panel.
  void ReleaseAsset(std::size_t i);
  void DropAssetsWithoutData();
  bool CalcVWAPLine(std::int32_t nRow);
  // The chart's quote identifier in the exchange time of asset i.
  TQuoteIdentifier ToAssetTime(std::size_t i);
  bool IsChartAsset(std::size_t i) const;
  // The reference series' close one bar back, or its open without a bar before.
  static double PriorClose(TCustomCalcSGDB& Serie);
  // Places the reference series of every asset at the start of a pass, and finds the chart asset's reference.
  void PlaceReferences(std::vector<TAssetWalk>& Walks, bool bRealTime);
  // Row nRow of every line, the chart cursor on its bar; true when a value changed.
  bool ComputeRow(std::int32_t nRow, std::vector<TAssetWalk>& Walks, bool bRealTime, TDateTime dtPrior);
  void MoveOn(std::vector<TAssetWalk>& Walks, bool bRealTime);
  bool ReferenceYearly() const;
  void ResizeLines();

  TAssetIdentifier m_ChartAssetID;                                // whose manager gave the chart's daily series
  std::vector<std::unique_ptr<TCustomCalcPriceSGDB>> m_lstSGBDs;  // one private series per asset
  std::vector<TCustomCalcPriceSGDB*> m_IntervalPriceSGDBs;        // their managers' reference series
  bool m_bUseCustomDate = false;
  TDateTime m_dtCustomDate = 0;
  std::int32_t m_nSkip = 0;
  bool m_bShowIndicator = false;
  std::int32_t m_nIndicatorLine = 0;
  TCalcIndicatorData* m_VWAP = nullptr;                 // the chart asset manager's
  TCustomCalcPriceSGDB* m_DailySGBDInterval = nullptr;  // the chart asset manager's
  bool m_bShouldReload = false;
  std::int64_t m_nDelayConsistent = 0;
  // Of the pass under way: the chart asset among the panel's, and its reference at the custom date.
  std::int32_t m_nChartAsset = -1;
  double m_dChartReference = 1.0;
};

}  // namespace velmar
