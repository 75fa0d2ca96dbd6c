// The agent timeline of one asset: per market agent one bucket per minute with its cumulative net, aggression and
// passive quantities, volumes and average price and the minute's own figures, and beside them one line for the asset
// with the last price and the cumulative volume-weighted price per minute. A bucket index names the same minute in
// every agent and in the asset's line. The period and the attribution of trades are those of the agent totals. The
// whole timeline, or its buckets from the first changed minute, goes to the main side after every change. A long
// walk is cut into slices through the daemon's continuation queue. The indicator manager of the asset owns it; only
// the calculation thread touches one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/agent_records.h"
#include "model/market/calc_records.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

class TCalcAsset;
class TCustomCalcPriceSGDB;

class TAgentAssetTimeLineCalc final : public TCalcIndicatorData {
 public:
  TAgentAssetTimeLineCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TAgentAssetTimeLineCalc() override;

  // One record per agent code, in ascending order.
  const std::map<std::int32_t, AgentAssetTimelineRec>& Agents() const { return m_dicAgents; }
  const std::vector<TimeRec>& TimeRows() const { return m_lstTimeRec; }
  TDateTime FirstDate() const { return m_dtFirstDate; }

  void OnNewProgress(std::int32_t nProgress) override;
  void FullProgress() override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  // Adds the trades from nStart on and trims the window; always -1, since the calculator has no lines.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;
  void ContinueCreateIndicatorValues() override;
  void IndicatorReleaseMemory() override;

  // A trade edited, deleted or inserted at nIndex; OldTrade is the trade as it was before an edit or a deletion.
  void SingleQuoteIndicatorUpdate(std::int32_t nIndex, TDataChangeAction a_atKind, const IntraSignal* OldTrade);

  // The minute of a moment, to the millisecond.
  static TDateTime MinuteOf(TDateTime dtDate);

 private:
  void ClearAgents();
  // The agent's record; a new one gets an empty bucket for every minute of the asset's line.
  AgentAssetTimelineRec& GetAgentTimeline(std::int32_t nCode, bool& bCreated);
  AgentAssetTimelineRec& CachedTimeline(std::vector<AgentAssetTimelineRec*>& Cache, std::int32_t nCode);
  // Opens the buckets up to the trade's minute; the index of the first one opened, or -1.
  std::int32_t AdvanceTimeBuckets(TDateTime dtDate);
  // One trade on the buyer's and the seller's bucket (nSign 1 adds, -1 takes away). With bCarry the cumulative
  // fields of every later bucket follow.
  void ApplyToTimeline(AgentAssetTimelineRec& Buyer, AgentAssetTimelineRec& Seller, bool bContinued,
                       const IntraSignal& Trade, std::int32_t nBuyerIndex, std::int32_t nSellerIndex,
                       std::int32_t nSign, bool bCarry);
  void ApplyToTimeRec(std::int32_t nIndex, const IntraSignal& Trade, std::int32_t nSign, bool bCarry);
  void AvgPrice(TAgentTimeLineRec& Bucket) const;
  void Vwap(TimeRec& Row) const;
  std::int32_t FindAgentBucket(const AgentAssetTimelineRec& Agent, TDateTime dtDate) const;
  std::int32_t FindTimeRec(TDateTime dtDate) const;
  bool DropBucketsBefore(TDateTime W);
  void NotificaNewDataFull();
  void NotificaNewDataPartial(std::int32_t nIndex);
  double Volume(const IntraSignal& Trade) const;
  TDateTime SessionAfter(TDateTime dtDate);
  bool CountsInUpdate(const IntraSignal& Trade, TDateTime dtWindow) const;
  std::string SerieText();

  TCustomCalcPriceSGDB* m_pdbTrade = nullptr;  // the base series; not owned
  TCalcAsset* m_Asset = nullptr;               // not owned
  TQuoteIdentifier m_qidStart;
  TQuoteIdentifier m_qidEnd;
  std::int32_t m_nMinutesInterval = 0;
  TDateTime m_dtFirstDate = 0;
  TDateTime m_dtLastDate = 0;
  TTradesPeriodType m_ptPeriodType = TTradesPeriodType::ptToday;
  TDateTime m_dtNextSession = 0;
  bool m_bAuctionRecalcDone = false;
  std::map<std::int32_t, AgentAssetTimelineRec> m_dicAgents;
  std::vector<TimeRec> m_lstTimeRec;
  TDataChangeAction m_atAddedType = TDataChangeAction::caNothing;
  bool m_bDownloading = true;
  double m_dContractMult = 1;
  bool m_bPendingFullRecalc = false;
  std::int32_t m_nStartIndex = 0;  // where the running full walk began, for its progress
};

}  // namespace velmar
