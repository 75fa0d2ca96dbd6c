// The main side's copies of the trade-flow results of an asset: candles split by aggressor, trade-detector candles,
// large orders, the power meter, per-agent totals and per-agent timelines. Each merges the records that the asset
// indicator manager hands it on the connector thread, and is owned by that manager.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "indicators/framework/indicator_data.h"

namespace velmar {

// Orders the timeline's agents from the largest absolute net quantity down: -1 when a's is larger, 0 when equal.
std::int32_t CompareAgentsByNetQtd(const AgentAssetTimelineRec& a, const AgentAssetTimelineRec& b);

class TCandleAgressorData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  const std::vector<CandleAgressorRec>& Candles() const { return m_lstCandles; }
  // Only a whole list is announced; changes of single candles are not.
  void AddCandles(std::vector<CandleAgressorResultRec> lstCandles);

 private:
  std::vector<CandleAgressorRec> m_lstCandles;
};

class TTradeDetectorData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  const std::vector<CandleDetectorRec>& Candles() const { return m_lstCandles; }
  void AddCandles(std::vector<CandleDetectorResultRec> lstCandles);

 private:
  std::vector<CandleDetectorRec> m_lstCandles;
};

class TBoletadaData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  const std::vector<BoletadaRec>& Boletadas() const { return m_lstBoletadas; }
  // An order that would leave a gap is dropped, and the calculation side is asked for the whole indicator again.
  void AddBoletada(std::vector<BoletadaResultRec> lstBoletadas);

 private:
  std::vector<BoletadaRec> m_lstBoletadas;
};

class TPowerMeterData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  std::int64_t AgressorBuyQtd() const { return m_nAgressorBuyQtd; }
  std::int64_t AgressorSellQtd() const { return m_nAgressorSellQtd; }
  std::int64_t AgressorBuyNeg() const { return m_nAgressorBuyNeg; }
  std::int64_t AgressorSellNeg() const { return m_nAgressorSellNeg; }
  double AgressorBuyVol() const { return m_curAgressorBuyVol; }
  double AgressorSellVol() const { return m_curAgressorSellVol; }
  void AddData(const PowerMeterResultRec& Result);

 private:
  std::int64_t m_nAgressorBuyQtd = 0;
  std::int64_t m_nAgressorSellQtd = 0;
  std::int64_t m_nAgressorBuyNeg = 0;
  std::int64_t m_nAgressorSellNeg = 0;
  double m_curAgressorBuyVol = 0;
  double m_curAgressorSellVol = 0;
};

class TAgentAssetData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  const std::unordered_map<std::int32_t, AgentAssetRec>& Agents() const { return m_dctAgents; }
  std::int64_t QtdTotal() const { return m_nQtdTotal; }
  std::int64_t NetTotal() const { return m_nNetTotal; }
  void AddAgents(std::vector<AgentAssetResultRec> lstAgents);

 private:
  std::unordered_map<std::int32_t, AgentAssetRec> m_dctAgents;
  std::int64_t m_nQtdTotal = 0;
  std::int64_t m_nNetTotal = 0;
};

class TAgentAssetTimelineData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  // The agents, sorted; they live as long as the holder's next whole result.
  const std::vector<AgentAssetTimelineRec*>& Agents() const { return m_lstAgents; }
  const std::vector<TimeRec>& TimeRows() const { return m_lstTimeRec; }
  // A record with a negative update index replaces everything; another one replaces the rows from its index on.
  void AddTimeline(std::vector<AgentAssetTimelineResultRec> lstTimeline);

 private:
  void ClearAgents();
  void SortAgents();

  std::unordered_map<std::int32_t, std::unique_ptr<AgentAssetTimelineRec>> m_dctAgents;
  std::vector<TimeRec> m_lstTimeRec;
  std::vector<AgentAssetTimelineRec*> m_lstAgents;  // those of m_dctAgents
};

}  // namespace velmar
