// The volume profile of an asset: the volume, quantity and trades at every price level, per period (N minutes, N
// sessions, a week, everything up to the next session, a custom range or a moving window of the last N minutes), with
// the aggressors' part of each level, filters by agent, agent side and trade type, and the totals of one agent. It
// builds the periods from a trade series of its own, or, for closed historical ranges, from the server's volume-at-
// price series, and follows both. It has no lines: the periods go to the main side whole or level by level.
//
// The indicator manager of the asset owns it; it owns its two series and the periods. Only the calculation thread
// touches one. The bodies: volume_profile_calc.cpp (creation, parameters, the trade filter, periods and the price
// ladder), _full.cpp (the full and stepped calculation, progress) and _update.cpp (updates, results, single values).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/calc_records.h"
#include "model/market/serie_items.h"
#include "series/serie_listeners.h"

namespace velmar {

class TCalcAsset;
class TCalcData;
class TCustomCalcPriceSGDB;
struct TMarketSession;

// The sector text that marks an index, in the user's language.
const std::string& VolumeProfileIndexSectorText();

class TVolumeProfileCalc final : public TCalcIndicatorData {
 public:
  TVolumeProfileCalc(std::int32_t a_nID, TCustomCalcSGDB* a_pdbData, ParamArray a_lstParams);
  ~TVolumeProfileCalc() override;

  // The levels of the last period; null without periods.
  const std::vector<VolumePriceRec>* LstVolume() const;
  // The period nOffset places before the last one (0 = the last); null when there is none.
  const VolumeProfileRec* GetVolume(std::int32_t nOffset) const;
  const std::vector<VolumeProfileRec>& Periods() const { return m_lstVolume; }
  double MinIncrement() const { return m_sMinIncrement; }
  std::int32_t FloatDigits() const { return m_nFloatDigits; }
  TDateTime StartDate() const { return m_dtStartDate; }
  TDateTime NextCandle() const { return m_dtNextCandle; }
  bool MustUseVolumeSerie() const { return m_bMustUseVolumeSerie; }
  bool MustUseTradeSerie() const { return m_bMustUseTradeSerie; }
  std::int32_t Days() const { return m_nDays; }
  TCustomCalcPriceSGDB* TradeSerie() const { return m_pdbTrade.get(); }
  TCustomCalcPriceSGDB* VolumeSerie() const { return m_pdbVolume.get(); }

  // It waits for its own series only until its first full calculation has ended.
  bool WaitingForNewData() const override { return TCalcIndicatorData::WaitingForNewData() && Progress() < 100; }

  // Whether the trade passes the filters of agents, trade types and the start date.
  bool AcceptTrade(const IntraSignal& Trade) const;

  // The base's update from a bar on stays as it is: this calculator's own, which collects the levels that changed, has
  // the same name.
  using TCalcIndicatorData::CreateIndicatorValuesRT;
  // The virtual operations, in their order.
  void OnNewProgress(std::int32_t nProgress) override;
  void FullProgress() override;
  void OnIntervalChange(TDateTime dtNow) override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  void LoadParams() override;
  void NotificaProgress(std::int32_t nProgress) override;
  bool Equals(TSerieLevel a_Level, std::int32_t a_nOffset, std::int32_t a_nFactor, IndicatorType a_itType,
              const ParamArray& a_lstParams, const TAssetIndexer* a_AssetIndexer) override;
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;
  void ContinueCreateIndicatorValues() override;
  void IndicatorReleaseMemory() override;
  void RefreshIndicator() override;

 private:
  // A period's levels changed by an update, by price.
  using TChangedLevels = std::vector<VolumePriceRec>;

  // volume_profile_calc.cpp
  void CreateSeries();
  void ComputeIncrement(bool bFull);
  bool IsIndexLike() const;
  bool IsMonitored(std::int32_t nAgent) const { return m_dctMonitoredAgents.contains(nAgent); }
  void UseVolumeSerie(bool bUse);
  std::unique_ptr<TCustomCalcPriceSGDB> NewVolumeSerie(std::int32_t nFactor);
  TDateTime ServerClock() const;
  TMarketSession SessionAt(TDateTime dtDate) const;
  bool GetAssetCandleTimes(TDateTime dtCursor, TDateTime& dtStart, TDateTime& dtEnd) const;
  VolumeProfileRec InitPeriod(TDateTime dtDate) const;
  double RoundLevelPrice(double dPrice) const;
  // The index of the level of the price, created when the ladder must grow; -1 for a price too far away.
  std::int32_t FindVolumePrice(VolumeProfileRec& Period, double dPrice) const;
  void AddTradeToLevel(VolumeProfileRec& Period, VolumePriceRec& Level, const IntraSignal& Trade) const;
  void RemoveTradeFromLevel(VolumeProfileRec& Period, VolumePriceRec& Level, const IntraSignal& Trade) const;
  void UpdateAgentTotals(VolumeProfileRec& Period) const;
  // The period that holds the date, with its index; null for none.
  VolumeProfileRec* FindPeriodByDate(TDateTime dtDate, std::int32_t& nIndex);
  std::string AssetText() const;

  // volume_profile_calc_full.cpp
  void CalcFull(std::int64_t nStartNs);
  bool ComputeVolumeProfile(std::int32_t& nPeriod, std::int64_t& nTradeCount, TDateTime dtEnd);
  bool ComputeVolumeProfileIndexed(std::int32_t& nPeriod, std::int64_t& nTradeCount, TDateTime dtEnd);
  bool ComputeVolumeProfilePriceSerie(VolumeProfileRec& Period);
  VolumePriceRec FillPriceFromVolumeItem(const VolumeQuoteRec& Item);
  // Builds the ladder of a period from the range of its trades.
  void GrowLadder(VolumeProfileRec& Period, double dLowest, double dHighest, double dBucket, double dLevelStep);
  double RoundToIncrementDigits(double dValue) const;
  double TradePrice(const IntraSignal& Trade, bool bAdjust) const;

  // volume_profile_calc_update.cpp
  void CreateIndicatorValuesRT(std::int32_t nIndex, TChangedLevels& Changed);
  void SingleQuoteIndicatorUpdate(std::int32_t nIndex, std::int32_t& nFirstPeriod, TChangedLevels& Changed,
                                  const IntraSignal* pOldTrade, TDataChangeAction a_atType);
  void AdjustVolumeSerieWithTrade(const TQuoteIdentifier& LastTrade, TChangedLevels* Changed);
  void AddTradeAtIndex(std::int32_t nIndex, std::int32_t& nFirstPeriod, TChangedLevels& Changed);
  void RemoveChangedTrade(const IntraSignal& Trade, std::int32_t& nFirstPeriod, TChangedLevels& Changed);
  void PurgeWindow(TDateTime dtNow);
  // Removes the trades of the window before the cutoff from the last period, starting at the cursor.
  bool RemoveTradesBefore(TDateTime dtCutoff, TChangedLevels& Changed);
  void UpdateTopValues(VolumeProfileRec& Period, TChangedLevels* Changed) const;
  void SendFullProfiles();
  void SendPartialProfile(TChangedLevels& Changed, VolumeProfileRec& Period);
  static void AddChangedLevel(TChangedLevels& Changed, const VolumePriceRec& Level);
  static void RecomputeMaximum(VolumeProfileRec& Period);
  static void UpdateMaximum(VolumeProfileRec& Period, const VolumePriceRec& Level);
  TDateTime WindowCutoff(TDateTime dtLast) const;
  bool HasWindow() const { return m_nMinutesInterval > 0; }

  TCalcAsset* m_Asset = nullptr;        // not owned
  TCalcData* m_IntervalData = nullptr;  // told of the window's interval; not owned
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbTrade;
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbVolume;
  std::vector<VolumeProfileRec> m_lstVolume;
  std::int32_t m_nFloatDigits = 2;
  double m_sMinIncrement = 0.01;
  std::uint8_t m_Interval = 2;
  std::uint8_t m_nOffset = 1;
  bool m_bShowCross = true;
  bool m_bShowComposite = false;
  bool m_bShowAuction = false;
  TDateTime m_dtStartDate = 0;
  TDateTime m_dtEndDate = 0;
  TQuoteIdentifier m_qidStartQuoteID;
  TTradesPeriodType m_ptPeriodType = TTradesPeriodType::ptToday;
  bool m_bVolumeAtPrice = false;
  bool m_bCustomInterval = false;
  bool m_bNoLastDate = true;
  TDateTime m_dtNextSession = 0;
  std::int64_t m_nLastStart = 0;
  TDateTime m_dtLastTradeBase = 0;
  TDateTime m_dtFirstTradeRT = 0;
  std::int32_t m_nMinutesInterval = -1;
  TDateTime m_dtNextCandle = 0;
  bool m_bShowStandard = true;
  std::int32_t m_nAgentFilter = -1;
  std::int32_t m_nTradeType = 0;
  std::int32_t m_nVolumeCount = 0;
  std::int32_t m_nDays = 3;
  double m_dCurrentMin = 0;
  double m_dCurrentMax = 0;
  std::vector<std::int32_t> m_lstMonitoredAgents;
  std::unordered_set<std::int32_t> m_dctMonitoredAgents;
  bool m_bFirstCalcFull = true;
  bool m_bVolumeSerieRcv = false;
  bool m_bCalculateRT = false;
  bool m_bMustUseVolumeSerie = false;
  bool m_bMustUseTradeSerie = true;
  std::int32_t m_nStartTrade = 0;
  std::int32_t m_nProgress = 0;
  bool m_bAccumulate = false;
  TQuoteIdentifier m_qidVolumeLastTrade = TQuoteIdentifier::Invalid();
  TVolumeType m_VolumeType = TVolumeType::vtQuantidade;
  TAgentReturnType m_artReturnValue = TAgentReturnType::artVol;
  double m_dContractMult = 1;
  bool m_bCreated = false;       // the series exist: LoadParams has run once
  bool m_bFirstCalcFlag = true;  // progress below 100 may be reported
  std::int32_t m_nLoading = 0;   // the loading progress that the base reports with ours
};

}  // namespace velmar
