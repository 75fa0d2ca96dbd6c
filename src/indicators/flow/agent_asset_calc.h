// The agent totals of one asset: for every market agent that traded in a period of the trade-by-trade series, what it
// bought and sold, as aggressor and passively, its balance, three average prices and a gross result marked at a
// reference price. The period is a range of trades, the last minutes as a rolling window, or today's session with a
// reset when the next one opens. It has no lines: after every change the whole table goes to the main side. A long
// walk is cut into slices through the daemon's continuation queue. The indicator manager of the asset owns it; only
// the calculation thread touches one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/agent_records.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

class TCalcAsset;
class TCustomCalcPriceSGDB;

class TAgentAssetCalc final : public TCalcIndicatorData {
 public:
  TAgentAssetCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TAgentAssetCalc() override;

  // One record per agent code, in ascending order.
  const std::map<std::int32_t, AgentAssetRec>& Agents() const { return m_dicAgents; }
  std::int64_t QuantidadeTotal() const { return m_nQuantidadeTotal; }
  const TQuoteIdentifier& StartQuote() const { return m_qidStart; }
  TDateTime NextSession() const { return m_dtNextSession; }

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
  bool CompareCalcHistRT() override;

  // A trade edited, deleted or inserted at nIndex; OldTrade is the trade as it was before an edit or a deletion.
  void SingleQuoteIndicatorUpdate(std::int32_t nIndex, TDataChangeAction a_atKind, const IntraSignal* OldTrade);

  // The arithmetic of one record, also used by the agent timeline.
  static void AddTradeToAgentsList(AgentAssetRec& Buyer, AgentAssetRec& Seller, bool bContinued, std::int64_t nQtd,
                                   double dVolume, TTradeType type);
  // The exact reverse; the result is the seller's new balance.
  static std::int64_t RemoveTradeFromAgentsList(AgentAssetRec& Buyer, AgentAssetRec& Seller, bool bContinued,
                                                std::int64_t nQtd, double dVolume, TTradeType type);
  static void CalcAverages(AgentAssetRec& Agent);
  static void CalcGrossResult(AgentAssetRec& Agent, double dPrice, double dMultiplier);

 private:
  void ClearAgents();
  AgentAssetRec& AgentRec(std::int32_t nCode);
  // Through the cache of the full walk; a negative code goes to the dictionary alone.
  AgentAssetRec& CachedRec(std::vector<AgentAssetRec*>& Cache, std::int32_t nCode);
  double Volume(const IntraSignal& Trade) const;
  void AddTrade(const IntraSignal& Trade, bool bContinued);
  void RemoveTrade(const IntraSignal& Trade, bool bContinued);
  // Averages and gross results of every record, marked at the reference price.
  void UpdateResults(std::int32_t nStopIndex);
  void NotificaNewDataFull();
  TDateTime SessionAfter(TDateTime dtDate);
  std::string SerieText();
  // Whether a single trade counts: before the end, and inside the window or after the start.
  bool CountsInUpdate(const IntraSignal& Trade, TDateTime dtWindow) const;

  TCustomCalcPriceSGDB* m_pdbTrade = nullptr;  // the base series; not owned
  std::string m_strDestroyText;                // the base series as the last log line names it, which outlives it
  TCalcAsset* m_Asset = nullptr;               // not owned
  TQuoteIdentifier m_qidStart;
  TQuoteIdentifier m_qidEnd;
  std::int32_t m_nMinutesInterval = 0;
  TTradesPeriodType m_ptPeriodType = TTradesPeriodType::ptToday;
  TDateTime m_dtNextSession = 0;
  std::int64_t m_nQuantidadeTotal = 0;
  std::map<std::int32_t, AgentAssetRec> m_dicAgents;
  TDataChangeAction m_atAddedType = TDataChangeAction::caNothing;
  bool m_bDownloading = true;
  bool m_bShouldLogFull = true;
  std::int32_t m_nStartIndex = 0;  // where the running full walk began, for its progress
};

}  // namespace velmar
