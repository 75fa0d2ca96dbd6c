// The aggression power meter of one asset: quantity, number of trades and financial volume of the buy and of the sell
// aggressions over a period. The period type chooses the source: a rolling window of the last minutes on a trade
// series of its own, a fixed range read from a volume series of its own plus the later trades, the last bar of the
// base series, or today's bar of a daily series of its own. The six totals go to the main side after every change,
// and calculators that request it without a main counterpart read them through the getters. The indicator manager
// of the asset owns it, and it owns the source series it makes; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

class TCalcData;

class TCustomCalcPriceSGDB;
class TFlowSlice;

class TPowerMeterCalc final : public TCalcIndicatorData {
 public:
  TPowerMeterCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TPowerMeterCalc() override;

  std::int64_t AgressorBuyQtd() const { return m_nAgressorBuyQtd; }
  std::int64_t AgressorSellQtd() const { return m_nAgressorSellQtd; }
  std::int64_t AgressorBuyNeg() const { return m_nAgressorBuyNeg; }
  std::int64_t AgressorSellNeg() const { return m_nAgressorSellNeg; }
  double AgressorBuyVol() const { return m_curAgressorBuyVol; }
  double AgressorSellVol() const { return m_curAgressorSellVol; }
  TTradesPeriodType PeriodType() const { return m_ptPeriodType; }
  const TQuoteIdentifier& StartQuote() const { return m_qidStart; }

  void OnNewProgress(std::int32_t nProgress) override;
  void FullProgress() override;
  void OnIntervalChange(TDateTime dtNow) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;
  // With "PowerMeterLangStrategy", the totals of the chosen side: item 0 the quantity, 1 the trades, any other the
  // volume.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;
  void ContinueCreateIndicatorValues() override;
  void IndicatorReleaseMemory() override;

  // A trade edited, deleted or inserted at nIndex; OldTrade is the trade as it was before an edit or a deletion.
  void SingleQuoteIndicatorUpdate(std::int32_t nIndex, TDataChangeAction a_atKind, const IntraSignal* OldTrade);
  // Drops the trades that left the window ending at dtNow (0: at the last trade) and sends the totals.
  void TrimWindow(TDateTime dtNow);

 private:
  void CreateSourceSeries();
  void FreeSourceSeries();
  std::unique_ptr<TCustomCalcPriceSGDB> NewSource(TSerieLevel a_Level, TFrequencySerieUpdate a_Frequency,
                                                  TDateTime a_dtEnd, TDateTime a_dtStart, std::int32_t a_nPriority);
  bool SourcesLoading() const;
  bool IsSource(const TCustomCalcSGDB* Sender) const;
  void ClearTotals();
  // One aggression, added (nSign 1) or taken away (-1): its own quantity and volume.
  void CountTrade(const IntraSignal& Trade, std::int32_t nSign);
  // The aggressor totals of the source's last bar.
  void ReadBar(TCustomCalcPriceSGDB& Source);
  void SendPowerMeter();
  TDateTime ServerClock() const;
  // The window's start before dtNow: milliseconds cleared, minus the window.
  TDateTime WindowStart(TDateTime dtNow) const;
  bool YieldAt(TFlowSlice& Slice, std::int64_t nWalked, std::int32_t nIndex);
  // Walks the trades from nFrom on, page by page; false when it yielded.
  bool WalkTrades(std::int32_t nFrom, TFlowSlice& Slice, bool bReportProgress);
  std::string AssetText() const;

  TCustomCalcPriceSGDB* m_pdbPrice = nullptr;  // the base series; not owned
  TQuoteIdentifier m_qidStart;
  TQuoteIdentifier m_qidEnd;
  std::int32_t m_nMinutesInterval = 0;
  TTradesPeriodType m_ptPeriodType = TTradesPeriodType::ptHour;
  bool m_bSide = false;
  bool m_bLanguageStrategy = false;
  std::int64_t m_nAgressorBuyQtd = 0;
  std::int64_t m_nAgressorSellQtd = 0;
  std::int64_t m_nAgressorBuyNeg = 0;
  std::int64_t m_nAgressorSellNeg = 0;
  double m_curAgressorBuyVol = 0;
  double m_curAgressorSellVol = 0;
  TDataChangeAction m_atAddedType = TDataChangeAction::caNothing;
  bool m_bDownloading = true;
  std::int32_t m_nStartIndex = 0;
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbTrade;
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbVolume;
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbToday;
  TCalcData* m_pIntervalData = nullptr;  // the asset's data that tells the minutes; it outlives the base series
};

}  // namespace velmar
