// Today's net positioning of two groups of agents in an index or dollar futures contract: institutional agents,
// whose net buying warms the market, and retail agents, whose net buying cools it. For the mini contracts the
// institutional agents' net position in the full-size contract counts too, five times. The result is an integer
// temperature with its extremes, handed to the main side while both trade series are fully loaded. The groups come
// entirely from the parameters. The indicator manager of the asset owns each calculator; only the calculation thread
// touches one.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/agent_records.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TMarketThermometerCalc final : public TCalcIndicatorData {
 public:
  TMarketThermometerCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TMarketThermometerCalc() override;

  const TAssetIdentifier& MiniAssetID() const { return m_MiniAssetID; }
  const TAssetIdentifier& FullAssetID() const { return m_FullAssetID; }
  TCustomCalcPriceSGDB* FullSerie() const { return m_IndicatorDataFull; }
  TCustomCalcPriceSGDB* MiniSerie() const { return m_IndicatorDataMini; }
  // The totals of an agent in a series' dictionary; null when the agent has none there.
  const AgentAssetRec* FullAgent(std::int32_t nAgent) const;
  const AgentAssetRec* MiniAgent(std::int32_t nAgent) const;

  void LoadParams() override;
  void CreateIndicatorValues() override {}
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void ContinueCreateIndicatorValues() override;

  // The full calculation of one of the two series: today's trades from the first, in slices.
  void CreateAgentsValues(TCustomCalcPriceSGDB* Sender);
  // The trades from a_nStart to the last, and the temperature they give; always -1.
  std::int32_t CreateAgentsValuesRT(TCustomCalcPriceSGDB* Sender, std::int32_t a_nStart);
  // Trade a_nStart was edited, inserted or deleted; OldTrade is the trade as it was, when known.
  void SingleQuoteAgentUpdate(TCustomCalcPriceSGDB* Sender, std::int32_t a_nStart, const IntraSignal* OldTrade,
                              TDataChangeAction a_atType);

 private:
  using TAgents = std::unordered_map<std::int32_t, AgentAssetRec>;

  std::string IdentityText() const;
  bool IsFull(const TCustomCalcPriceSGDB* Serie) const { return Serie && Serie == m_IndicatorDataFull; }
  // The series a notification came from, or null for any other sender.
  TCustomCalcPriceSGDB* SerieOf(const TCustomCalcSGDB* Sender) const;
  bool IsInstitutional(std::int32_t nAgent) const;
  bool IsRetail(std::int32_t nAgent) const;
  // Adds (nSign 1) or removes (-1) a trade in the dictionaries of its series; true when a record changed.
  bool ApplyTrade(const TCustomCalcPriceSGDB* Serie, const IntraSignal& Trade, std::int64_t nSign);
  static bool ApplyTo(TAgents& Agents, const IntraSignal& Trade, std::int64_t nSign);
  std::int32_t Temperature(const std::string& strTicker) const;
  TDateTime NextSessionOpen(TDateTime dtDate) const;
  void RequestSeries();
  void ReleaseSeries();

  TCustomCalcPriceSGDB* m_IndicatorDataFull = nullptr;  // shared; given back on destruction
  TCustomCalcPriceSGDB* m_IndicatorDataMini = nullptr;  // shared; given back on destruction
  TAssetIdentifier m_MiniAssetID;
  TAssetIdentifier m_FullAssetID;
  std::int32_t m_nCalcToIndexFull = 0;
  std::int32_t m_nCalcToIndexMini = 0;
  bool m_bContinueFull = false;
  bool m_bContinueMini = false;
  TQuoteIdentifier m_qidStartFull;
  TQuoteIdentifier m_qidStartMini;
  TDateTime m_dtStart = 0;
  TDateTime m_dtEnd = 0;
  TDateTime m_dtNextSession = 0;
  TAgents m_dicAgentsFull;
  TAgents m_dicAgentsMini;
  std::vector<std::int32_t> m_arRetailAgents;
  std::vector<std::int32_t> m_arInstitutionalAgents;
  TDateTime m_dtLastTemperatureLog = 0;
};

}  // namespace velmar
