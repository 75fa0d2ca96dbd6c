/*
 * Merges batches of calculated trade-flow results into the copies an indicator holds. The
 * list-taking methods walk their batch in order, so a later record builds on what an earlier one
 * left. A record with a whole list replaces the held data, while one with a single item touches
 * one position or agent. What follows a batch differs: the candle and agent-total holders notify
 * from 0 and only after a whole list, whereas the large orders and timelines notify from the
 * lowest position changed. Batches are taken by value, so their contents can be moved into place.
 */
#include "indicators/framework/flow_result_data.h"

#include <algorithm>
#include <cstdlib>

#include "assets/custom_asset.h"
#include "indicators/framework/profile_data.h"
#include "loaders/agent_manager.h"
#include "logging/log.h"
#include "model/ports/data_manager.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

// Below this distance a gap in the large orders is worth a log line.
constexpr std::int64_t c_nLoggedGap = 5;

// Gives "-" both when there is no agent manager and when the manager doesn't find the agent, so
// callers can store the result without a check.
std::string AgentShortName(std::int32_t nAgentID) {
  const TAgentManager* agents = g_AgentManager;
  const std::optional<AgentRec> agent = agents ? agents->FindAgent(nAgentID) : std::nullopt;
  return agent ? agent->strShortName : "-";
}

// The magnitude of a quantity, also of the most negative one.
std::uint64_t Magnitude(std::int64_t n) {
  // The cast comes before the subtraction because negating the most negative signed value
  // overflows. In unsigned arithmetic 0 - 2^63 wraps to 2^63, the right magnitude.
  return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

// A negative nFirst means that no position has changed yet. Starting from -1, changes at 7, 4 and
// 9 give 7, 4 and 4.
std::int32_t LowerStart(std::int32_t nFirst, std::int32_t nIndex) {
  return nFirst < 0 ? nIndex : std::min(nFirst, nIndex);
}

// Candles keep their price rows a price-book step apart, at the asset's display digits.
template <class Row>
void MergePriceRow(const TCustomAsset& Asset, std::vector<Row>& rows, const Row& received) {
  const std::int32_t nDigits = Asset.DisplayDigits();
  // An empty list first gets a row at the received price, so FindSlot has a row to measure from.
  if (rows.empty()) rows.push_back({.dPrice = received.dPrice});
  const std::int32_t nPosition = TPriceRows(RoundTo(Asset.PriceBookIncrement(), -nDigits), nDigits)
                                     .FindSlot(
                                         rows, received.dPrice, [](const Row& row) { return row.dPrice; },
                                         [](double dPrice) { return Row{.dPrice = dPrice}; });
  // The received row replaces the one in its slot and is not added to it, so receiving the same
  // row twice doesn't count it twice.
  rows[static_cast<std::size_t>(nPosition)] = received;
}

// Shared by both candle holders. It returns true once a whole list was taken, even if changes of
// single candles follow it in the batch.
template <class Candle, class Result>
bool MergeCandles(const TCustomAsset& Asset, std::vector<Candle>& candles, std::vector<Result>& results) {
  bool bFull = false;
  for (Result& result : results) {
    if (result.lstCandles) {
      candles = std::move(*result.lstCandles);
      bFull = true;
      continue;
    }
    if (result.nCandleIndex < 0 || !result.Candle) continue;
    const auto k = static_cast<std::size_t>(result.nCandleIndex);
    Candle* candle = nullptr;
    if (k < candles.size()) {
      // A single candle brings its changed prices in arPrice, so the held rows are set aside
      // before the assignment overwrites them, then put back for the merge below.
      auto rows = std::move(candles[k].lstPrices);
      candles[k] = std::move(*result.Candle);
      candles[k].lstPrices = std::move(rows);
      candle = &candles[k];
    } else {
      candle = &candles.emplace_back(std::move(*result.Candle));
      candle->lstPrices.clear();
    }
    for (const auto& row : result.arPrice) MergePriceRow(Asset, candle->lstPrices, row);
  }
  return bFull;
}

}  // namespace

std::int32_t CompareAgentsByNetQtd(const AgentAssetTimelineRec& a, const AgentAssetTimelineRec& b) {
  // Magnitudes are compared, so a net of -500 sorts before one of 300.
  const std::uint64_t nA = Magnitude(a.nNetQtd);
  const std::uint64_t nB = Magnitude(b.nNetQtd);
  if (nA == nB) return 0;
  return nA > nB ? -1 : 1;
}

// Candles.

void TCandleAgressorData::AddCandles(std::vector<CandleAgressorResultRec> lstCandles) {
  SetLoadingProgress(100);
  if (MergeCandles(Asset(), m_lstCandles, lstCandles)) NotifyNewData(0);
}

void TTradeDetectorData::AddCandles(std::vector<CandleDetectorResultRec> lstCandles) {
  SetLoadingProgress(100);
  if (MergeCandles(Asset(), m_lstCandles, lstCandles)) NotifyNewData(0);
}

// Large orders.

void TBoletadaData::AddBoletada(std::vector<BoletadaResultRec> lstBoletadas) {
  std::int32_t nFirst = -1;
  bool bGap = false;
  for (BoletadaResultRec& result : lstBoletadas) {
    if (result.lstBoletada) {
      m_lstBoletadas = std::move(*result.lstBoletada);
      nFirst = 0;
      continue;
    }
    if (!result.Boletada) continue;
    const std::int64_t n = std::ssize(m_lstBoletadas);
    const std::int64_t k = result.nItemIndex;
    if (k < 0) continue;
    // With 10 orders held, index 3 replaces an order and 10 appends one. Index 12 is dropped with
    // a log line, and 15 is dropped without one, as it isn't below 10 + 5.
    if (k < n) {
      m_lstBoletadas[static_cast<std::size_t>(k)] = *result.Boletada;
    } else if (k == n) {
      m_lstBoletadas.push_back(*result.Boletada);
    } else {
      if (k < n + c_nLoggedGap) AppendLogError("TBoletadaData.AddBoletada : Descarrilhou Index={} Size={}", k, n);
      bGap = true;
      continue;
    }
    nFirst = LowerStart(nFirst, result.nItemIndex);
  }
  if (nFirst >= 0) NotifyNewData(nFirst);
  // The request waits until the batch is done, so several gaps lead to one refresh.
  if (IDataManager* data = g_DataManager; bGap && data) data->RefreshIndicator(Asset().AssetID(), ID());
}

// Power meter.

void TPowerMeterData::AddData(const PowerMeterResultRec& Result) {
  SetLoadingProgress(100);
  m_nAgressorBuyQtd = Result.nAgressorBuyQtd;
  m_nAgressorSellQtd = Result.nAgressorSellQtd;
  m_nAgressorBuyNeg = Result.nAgressorBuyNeg;
  m_nAgressorSellNeg = Result.nAgressorSellNeg;
  m_curAgressorBuyVol = Result.curAgressorBuyVol;
  m_curAgressorSellVol = Result.curAgressorSellVol;
  NotifyNewData(0);
}

// Per-agent totals.

void TAgentAssetData::AddAgents(std::vector<AgentAssetResultRec> lstAgents) {
  SetLoadingProgress(100);
  m_nQtdTotal = 0;
  m_nNetTotal = 0;
  bool bFull = false;
  for (AgentAssetResultRec& result : lstAgents) {
    m_nQtdTotal += result.nQtdTotal;
    if (result.lstAgents) {
      m_dctAgents.clear();
      for (AgentAssetRec& agent : *result.lstAgents) {
        // Buying 300 and selling 500 adds 200, so opposite positions of two agents don't cancel
        // out.
        m_nNetTotal += std::abs(agent.nBuyQtd - agent.nSellQtd);
        agent.strAgent = AgentShortName(agent.nAgentID);
        m_dctAgents.insert_or_assign(agent.nAgentID, std::move(agent));
      }
      bFull = true;
    } else if (result.Agent) {
      const std::int32_t nAgentID = result.Agent->nAgentID;
      if (!m_dctAgents.contains(nAgentID)) result.Agent->strAgent = AgentShortName(nAgentID);
      m_dctAgents.insert_or_assign(nAgentID, std::move(*result.Agent));
    }
  }
  if (bFull) NotifyNewData(0);
}

// Per-agent timelines.

void TAgentAssetTimelineData::ClearAgents() {
  m_lstAgents.clear();
  m_dctAgents.clear();
}

// Only the pointers move, not the records. The stable sort keeps agents of equal magnitude in
// their previous order.
void TAgentAssetTimelineData::SortAgents() {
  std::ranges::stable_sort(m_lstAgents, [](const AgentAssetTimelineRec* a, const AgentAssetTimelineRec* b) {
    return CompareAgentsByNetQtd(*a, *b) < 0;
  });
}

void TAgentAssetTimelineData::AddTimeline(std::vector<AgentAssetTimelineResultRec> lstTimeline) {
  std::int32_t nFirst = -1;
  for (AgentAssetTimelineResultRec& result : lstTimeline) {
    const std::int32_t u = result.nUpdateIndex;
    if (u < 0) {
      ClearAgents();
      m_lstTimeRec.clear();
      for (AgentAssetTimelineRec& agent : result.lstAgents) {
        agent.strAgent = AgentShortName(agent.nAgentID);
        // The slot is claimed before the agent is moved, so a repeated ID is caught while the
        // first record is still intact.
        auto [place, added] = m_dctAgents.try_emplace(agent.nAgentID);
        if (!added) throw EListError("Duplicates not allowed");
        place->second = std::make_unique<AgentAssetTimelineRec>(std::move(agent));
        m_lstAgents.push_back(place->second.get());
      }
      SortAgents();
      std::ranges::move(result.lstTimeRec, std::back_inserter(m_lstTimeRec));
      nFirst = 0;
      continue;
    }
    for (AgentAssetTimelineRec& update : result.lstAgents) {
      const auto held = m_dctAgents.find(update.nAgentID);
      if (held == m_dctAgents.end()) continue;
      AgentAssetTimelineRec& agent = *held->second;
      agent.nNetQtd = update.nNetQtd;
      // Rows before u stay and the received ones follow them: 10 held rows, u = 8 and 3 received
      // rows give 11. The min keeps resize from adding blank rows when u lies past the end.
      agent.lstTimeLine.resize(std::min(agent.lstTimeLine.size(), static_cast<std::size_t>(u)));
      std::ranges::move(update.lstTimeLine, std::back_inserter(agent.lstTimeLine));
    }
    // The net quantities have just changed, so the old order may no longer hold.
    SortAgents();
    m_lstTimeRec.resize(std::min(m_lstTimeRec.size(), static_cast<std::size_t>(u)));
    std::ranges::move(result.lstTimeRec, std::back_inserter(m_lstTimeRec));
    nFirst = LowerStart(nFirst, u);
  }
  if (nFirst >= 0) NotifyNewData(nFirst);
}

}  // namespace velmar
