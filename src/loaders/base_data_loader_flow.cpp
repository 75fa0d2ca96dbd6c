// Trade-flow results on their way from the calculation thread: candles by aggressor, trade-detector candles, agents,
// agent timelines, the power meter, large orders and profiles; each producer, followed by its handler. Per indicator
// only the latest whole result waits, with the partial changes made after it.
#include <fmt/format.h>

#include <algorithm>

#include "indicators/framework/asset_indicator_manager.h"
#include "loaders/base_data_loader.h"
#include "loaders/loader_batches.h"

namespace velmar {
namespace {

constexpr std::size_t c_nMostFlowGroups = 20;
constexpr std::size_t c_nMostTradeDetectorGroups = 100;
constexpr std::size_t c_nMostPowerMeters = 50;
constexpr std::size_t c_nMostMarketProfiles = 20;
constexpr std::size_t c_nMostAlarms = 20;
constexpr TBatchLimits c_SMCBatch{.nItems = 100, .nNanos = 300 * NanosPerMilli};

bool IsWhole(const CandleAgressorResultRec& entry) { return entry.lstCandles.has_value(); }
bool IsWhole(const CandleDetectorResultRec& entry) { return entry.lstCandles.has_value(); }
bool IsWhole(const AgentAssetResultRec& entry) { return entry.lstAgents.has_value(); }
bool IsWhole(const AgentAssetTimelineResultRec& entry) { return entry.nUpdateIndex < 0; }
bool IsWhole(const BoletadaResultRec& entry) { return entry.lstBoletada.has_value(); }
bool IsWhole(const MarketProfileResultRec& entry) { return entry.lstProfiles.has_value(); }
bool IsWhole(const VolumeProfileResultRec& entry) { return entry.lstVolume.has_value(); }

template <class Entry>
bool OfIndicator(const Entry& entry, const TAssetIdentifier& AssetID, std::int32_t nID) {
  return entry.nID == nID && entry.AssetID == AssetID;
}

// A whole result: what waits for its indicator goes, and it joins the end.
template <class Entry>
void ReplaceAll(std::vector<Entry>& entries, Entry whole) {
  std::erase_if(entries, [&](const Entry& entry) { return OfIndicator(entry, whole.AssetID, whole.nID); });
  entries.push_back(std::move(whole));
}

// The limit of a handler's run: a fixed count, or the store's count within 5 and nMost, counted at the first take or
// before every take.
struct TGroupLimit {
  enum class TKind { lkFixed, lkAtFirstTake, lkBeforeEveryTake };
  TKind Kind = TKind::lkFixed;
  std::size_t nMost = 0;
};

// The first entry and the later ones of its indicator. With bWholeRestarts, a whole entry among the later ones drops
// what was gathered before it.
template <class Entry>
std::vector<Entry> TakeGroup(std::vector<Entry>& entries, bool bWholeRestarts) {
  std::vector<Entry> group =
      TakeKeyGroup(entries, [](const Entry& a, const Entry& b) { return OfIndicator(b, a.AssetID, a.nID); });
  if (!bWholeRestarts || group.size() < 2) return group;
  const auto latest = std::find_if(group.rbegin(), group.rend() - 1, [](const Entry& e) { return IsWhole(e); });
  if (latest != group.rend() - 1) group.erase(group.begin(), std::prev(latest.base()));
  return group;
}

// Gives each group to `deliver(TAssetIndicatorManager&, std::vector<Entry>)` while its asset is held; the run wakes
// itself again however it ends while entries wait.
template <class Entry, class Deliver>
void DrainGroups(TBaseDataLoader& loader, TIndicatorResultStore<Entry>& store, std::string_view handler,
                 TGroupLimit limit, bool bWholeRestarts, Deliver&& deliver) {
  using enum TGroupLimit::TKind;
  const TResendOnExit resend(store);
  std::size_t most = limit.Kind == lkFixed ? limit.nMost : BatchSizeFor(store.Count(), limit.nMost);
  for (std::size_t handled = 0; handled < most; ++handled) {
    const TStopwatch item;
    std::vector<Entry> group = store.Take([&](auto& entries) { return TakeGroup(entries, bWholeRestarts); });
    if (group.empty()) return;
    const TAssetIdentifier AssetID = group.front().AssetID;
    const std::size_t nCount = group.size();
    const bool bWhole = std::ranges::any_of(group, [](const Entry& e) { return IsWhole(e); });
    if (TAsset* asset = loader.GetAsset(AssetID)) deliver(asset->IndicatorManager(), std::move(group));
    LogIfSlow(item, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.{} ({}) : {} : {}", handler, TickerAndExchange(AssetID), nCount,
                         bWhole ? "Full : " : "");
    });
    if (limit.Kind == lkBeforeEveryTake) most = BatchSizeFor(store.Count(), limit.nMost);
  }
}

// A partial candle: the copy of the candle holds no rows of its own, which travel beside it.
template <class Entry, class Candle, class Row>
void FoldPartialCandle(std::vector<Entry>& entries, const TAssetIdentifier& AssetID, std::int32_t nID,
                       std::int32_t nCandleIndex, const std::vector<Row>& arPrice, const Candle& candle) {
  Candle copy = candle;
  copy.lstPrices.clear();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (IsWhole(*entry) || !OfIndicator(*entry, AssetID, nID) || entry->nCandleIndex != nCandleIndex) continue;
    entry->Candle = std::move(copy);
    for (const Row& row : arPrice) {
      const auto same = std::ranges::find(entry->arPrice, row.dPrice, &Row::dPrice);
      if (same != entry->arPrice.end()) {
        *same = row;
      } else {
        entry->arPrice.push_back(row);
      }
    }
    return;
  }
  entries.push_back(
      {.AssetID = AssetID, .nID = nID, .Candle = std::move(copy), .arPrice = arPrice, .nCandleIndex = nCandleIndex});
}

// A partial profile result, after the last whole one of its indicator: a price that waits takes the newer row, and
// the other prices wait as new entries. Every entry that waits takes the newer statistics of the profile, since the
// holder keeps those of the last entry it is given. `rowOf(entry)` is the entry's row; `withStatistics(entry)` writes
// the newer statistics.
template <class Entry, class Row, class RowOf, class WithStatistics>
void FoldPartialProfile(std::vector<Entry>& entries, const TAssetIdentifier& AssetID, std::int32_t nID,
                        std::vector<Row> rows, RowOf&& rowOf, WithStatistics&& withStatistics) {
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!OfIndicator(*entry, AssetID, nID)) continue;
    if (IsWhole(*entry)) break;
    withStatistics(*entry);
    std::optional<Row>& row = rowOf(*entry);
    if (!row) continue;
    const auto same = std::ranges::find(rows, row->curPrice, &Row::curPrice);
    if (same == rows.end()) continue;
    row = std::move(*same);
    rows.erase(same);
  }
  for (Row& row : rows) {
    Entry& entry = entries.emplace_back(Entry{.AssetID = AssetID, .nID = nID});
    rowOf(entry) = std::move(row);
    withStatistics(entry);
  }
}

template <class Store, class Edit>
void EditTimed(Store& store, std::string_view producer, const TAssetIdentifier& AssetID, bool bWhole, Edit&& edit) {
  const TStopwatch watch;
  store.Edit(std::forward<Edit>(edit));
  LogIfSlow(watch, c_nSlowItem, [&] {
    return fmt::format("TBaseDataLoader.{} ({}) : {}", producer, TickerAndExchange(AssetID), bWhole ? "Full : " : "");
  });
}

}  // namespace

// Candles by aggressor, and trade-detector candles.

void TBaseDataLoader::AddCandleAgressorFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                                std::vector<CandleAgressorRec> lstCandles) {
  EditTimed(m_lstPendingCandleAgressor, "AddCandleAgressorFullSafe", AssetID, true, [&](auto& entries) {
    ReplaceAll(entries, CandleAgressorResultRec{
                            .AssetID = AssetID, .nID = nID, .lstCandles = std::move(lstCandles), .nCandleIndex = -1});
  });
}

void TBaseDataLoader::AddCandleAgressorPartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                                   std::int32_t nCandleIndex, const CandlePriceRecArray& arPrice,
                                                   const CandleAgressorRec& Candle) {
  EditTimed(m_lstPendingCandleAgressor, "AddCandleAgressorPartialSafe", AssetID, false,
            [&](auto& entries) { FoldPartialCandle(entries, AssetID, nID, nCandleIndex, arPrice, Candle); });
}

void TBaseDataLoader::ProcessCandleAgressor() {
  DrainGroups(*this, m_lstPendingCandleAgressor, "ProcessCandleAgressor",
              {TGroupLimit::TKind::lkBeforeEveryTake, c_nMostFlowGroups}, true,
              [](TAssetIndicatorManager& manager, auto group) { manager.AddCandleAgressor(std::move(group)); });
}

void TBaseDataLoader::AddTradeDetectorFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                               std::vector<CandleDetectorRec> lstCandles) {
  EditTimed(m_lstPendingTradeDetector, "AddTradeDetectorFullSafe", AssetID, true, [&](auto& entries) {
    ReplaceAll(entries, CandleDetectorResultRec{
                            .AssetID = AssetID, .nID = nID, .lstCandles = std::move(lstCandles), .nCandleIndex = -1});
  });
}

void TBaseDataLoader::AddTradeDetectorPartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                                  std::int32_t nCandleIndex, const PriceDetectorRecArray& arPrice,
                                                  const CandleDetectorRec& Candle) {
  EditTimed(m_lstPendingTradeDetector, "AddTradeDetectorPartialSafe", AssetID, false,
            [&](auto& entries) { FoldPartialCandle(entries, AssetID, nID, nCandleIndex, arPrice, Candle); });
}

void TBaseDataLoader::ProcessTradeDetector() {
  DrainGroups(*this, m_lstPendingTradeDetector, "ProcessTradeDetector",
              {TGroupLimit::TKind::lkFixed, c_nMostTradeDetectorGroups}, true,
              [](TAssetIndicatorManager& manager, auto group) { manager.AddTradeDetector(std::move(group)); });
}

// Agents and their timelines.

void TBaseDataLoader::AddAgentAssetFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int64_t nQtdTotal,
                                            std::vector<AgentAssetRec> lstAgent) {
  EditTimed(m_lstPendingAgentAsset, "AddAgentAssetFullSafe", AssetID, true, [&](auto& entries) {
    ReplaceAll(entries, AgentAssetResultRec{
                            .AssetID = AssetID, .nID = nID, .lstAgents = std::move(lstAgent), .nQtdTotal = nQtdTotal});
  });
}

void TBaseDataLoader::ProcessAgentAsset() {
  ++m_nProcessedSignal;
  DrainGroups(*this, m_lstPendingAgentAsset, "ProcessAgentAsset",
              {TGroupLimit::TKind::lkAtFirstTake, c_nMostFlowGroups}, true,
              [](TAssetIndicatorManager& manager, auto group) { manager.AddAgentAsset(std::move(group)); });
}

void TBaseDataLoader::AddAgentAssetTimelineFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                                    std::vector<TimeRec> lstTimeRec,
                                                    std::vector<AgentAssetTimelineRec> lstAgent) {
  EditTimed(m_lstPendingAgentAssetTimeline, "AddAgentAssetTimelineFullSafe", AssetID, true, [&](auto& entries) {
    ReplaceAll(entries, AgentAssetTimelineResultRec{.AssetID = AssetID,
                                                    .nID = nID,
                                                    .nUpdateIndex = -1,
                                                    .lstAgents = std::move(lstAgent),
                                                    .lstTimeRec = std::move(lstTimeRec)});
  });
}

// What waits from the same index on is superseded; an earlier update stays, as the new one builds on it.
void TBaseDataLoader::AddAgentAssetTimelinePartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                                       std::int32_t nUpdateIndex, std::vector<TimeRec> lstTimeRec,
                                                       std::vector<AgentAssetTimelineRec> lstAgent) {
  EditTimed(m_lstPendingAgentAssetTimeline, "AddAgentAssetTimelinePartialSafe", AssetID, false, [&](auto& entries) {
    for (std::size_t i = entries.size(); i-- > 0;) {
      if (!OfIndicator(entries[i], AssetID, nID)) continue;
      if (entries[i].nUpdateIndex < nUpdateIndex) break;
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    entries.push_back({.AssetID = AssetID,
                       .nID = nID,
                       .nUpdateIndex = nUpdateIndex,
                       .lstAgents = std::move(lstAgent),
                       .lstTimeRec = std::move(lstTimeRec)});
  });
}

void TBaseDataLoader::ProcessAgentAssetTimeline() {
  ++m_nProcessedSignal;
  DrainGroups(*this, m_lstPendingAgentAssetTimeline, "ProcessAgentAssetTimeline",
              {TGroupLimit::TKind::lkAtFirstTake, c_nMostFlowGroups}, true,
              [](TAssetIndicatorManager& manager, auto group) { manager.AddAgentAssetTimeline(std::move(group)); });
}

// The power meter: only its latest figures matter.

void TBaseDataLoader::AddPowerMeterFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                            std::int64_t nAgressorBuyQtd, std::int64_t nAgressorSellQtd,
                                            std::int64_t nAgressorBuyNeg, std::int64_t nAgressorSellNeg,
                                            double curAgressorBuyVol, double curAgressorSellVol) {
  const PowerMeterResultRec figures{.AssetID = AssetID,
                                    .nID = nID,
                                    .nAgressorBuyQtd = nAgressorBuyQtd,
                                    .nAgressorSellQtd = nAgressorSellQtd,
                                    .nAgressorBuyNeg = nAgressorBuyNeg,
                                    .nAgressorSellNeg = nAgressorSellNeg,
                                    .curAgressorBuyVol = curAgressorBuyVol,
                                    .curAgressorSellVol = curAgressorSellVol};
  EditTimed(m_lstPendingPowerMeter, "AddPowerMeterFullSafe", AssetID, true, [&](auto& entries) {
    const auto waiting = std::ranges::find_if(entries.rbegin(), entries.rend(),
                                              [&](const auto& entry) { return OfIndicator(entry, AssetID, nID); });
    if (waiting == entries.rend()) return entries.push_back(figures);
    *waiting = figures;
  });
}

void TBaseDataLoader::ProcessPowerMeter() {
  ++m_nProcessedSignal;
  const TResendOnExit resend(m_lstPendingPowerMeter);
  for (std::size_t handled = 0; handled < c_nMostPowerMeters; ++handled) {
    const std::optional<PowerMeterResultRec> figures = m_lstPendingPowerMeter.TakeFirst();
    if (!figures) return;
    const TStopwatch item;
    if (TAsset* asset = GetAsset(figures->AssetID)) asset->IndicatorManager().AddPowerMeter(*figures);
    LogIfSlow(item, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.ProcessPowerMeter ({}) : ", TickerAndExchange(figures->AssetID));
    });
  }
}

// Large orders.

void TBaseDataLoader::AddBoletadaFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                          std::vector<BoletadaRec> lstBoletada) {
  EditTimed(m_lstPendingBoletada, "AddBoletadaFullSafe", AssetID, true, [&](auto& entries) {
    ReplaceAll(entries, BoletadaResultRec{
                            .AssetID = AssetID, .nID = nID, .lstBoletada = std::move(lstBoletada), .nItemIndex = -1});
  });
}

void TBaseDataLoader::AddBoletadaPartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID, std::int32_t Index,
                                             const BoletadaRec& Item) {
  EditTimed(m_lstPendingBoletada, "AddBoletadaPartialSafe", AssetID, false, [&](auto& entries) {
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      if (!OfIndicator(*entry, AssetID, nID)) continue;
      if (IsWhole(*entry) && Index >= 0) {
        std::vector<BoletadaRec>& orders = *entry->lstBoletada;
        if (static_cast<std::size_t>(Index) < orders.size()) {
          orders[static_cast<std::size_t>(Index)] = Item;
        } else {
          orders.push_back(Item);
        }
        return;
      }
      if (!IsWhole(*entry) && entry->nItemIndex == Index) {
        entry->Boletada = Item;
        return;
      }
    }
    entries.push_back({.AssetID = AssetID, .nID = nID, .Boletada = Item, .nItemIndex = Index});
  });
}

void TBaseDataLoader::ProcessBoletada() {
  DrainGroups(*this, m_lstPendingBoletada, "ProcessBoletada",
              {TGroupLimit::TKind::lkBeforeEveryTake, c_nMostFlowGroups}, false,
              [](TAssetIndicatorManager& manager, auto group) { manager.AddBoletada(std::move(group)); });
}

// Market and volume profiles.

void TBaseDataLoader::AddMarketProfileFullSafe(const TAssetIdentifier& a_AssetID, std::int32_t a_nID,
                                               std::vector<MarketProfileRec> a_lstProfiles) {
  EditTimed(m_lstPendingMarketProfile, "AddMarketProfileFullSafe", a_AssetID, true, [&](auto& entries) {
    ReplaceAll(entries,
               MarketProfileResultRec{.AssetID = a_AssetID, .nID = a_nID, .lstProfiles = std::move(a_lstProfiles)});
  });
}

void TBaseDataLoader::AddMarketProfilePartialSafe(const TAssetIdentifier& a_AssetID, std::int32_t a_nID,
                                                  std::int32_t a_nIBUpperIndex, std::int32_t a_nIBLowerIndex,
                                                  std::int32_t a_nVAHIndex, std::int32_t a_nPOCIndex,
                                                  std::int32_t a_nVALIndex, double a_curClose, double a_curOpen,
                                                  double a_curMaxValue, std::vector<MarketPriceRec> a_arMarket) {
  const auto withStatistics = [&](MarketProfileResultRec& entry) {
    entry.nVAHIndex = a_nVAHIndex;
    entry.nPOCIndex = a_nPOCIndex;
    entry.nVALIndex = a_nVALIndex;
    entry.nIBUpperIndex = a_nIBUpperIndex;
    entry.nIBLowerIndex = a_nIBLowerIndex;
    entry.curMaxValue = a_curMaxValue;
    entry.curOpen = a_curOpen;
    entry.curClose = a_curClose;
  };
  EditTimed(m_lstPendingMarketProfile, "AddMarketProfilePartialSafe", a_AssetID, false, [&](auto& entries) {
    FoldPartialProfile(
        entries, a_AssetID, a_nID, std::move(a_arMarket),
        [](MarketProfileResultRec & entry) -> auto& { return entry.MarketPrice; }, withStatistics);
  });
}

void TBaseDataLoader::ProcessMarketProfile() {
  DrainGroups(*this, m_lstPendingMarketProfile, "ProcessMarketProfile",
              {TGroupLimit::TKind::lkFixed, c_nMostMarketProfiles}, true,
              [](TAssetIndicatorManager& manager, auto group) { manager.AddMarketProfile(std::move(group)); });
}

void TBaseDataLoader::AddVolumeProfileFullSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                               std::vector<VolumeProfileRec> lstVolume) {
  EditTimed(m_lstPendingVolumeProfile, "AddVolumeProfileFullSafe", AssetID, true, [&](auto& entries) {
    ReplaceAll(entries, VolumeProfileResultRec{.AssetID = AssetID, .nID = nID, .lstVolume = std::move(lstVolume)});
  });
}

void TBaseDataLoader::AddVolumeProfilePartialSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                                  double dAgentAvgPrice, double dAgentBalance, double dAgentVolume,
                                                  double a_QtdMaxPrice, std::int64_t nQtdMax, TDateTime dtLastTrade,
                                                  std::vector<VolumePriceRec> arVolume) {
  const auto withStatistics = [&](VolumeProfileResultRec& entry) {
    entry.dtLastTrade = dtLastTrade;
    entry.nQtdMax = nQtdMax;
    entry.dQtdMaxPrice = a_QtdMaxPrice;
    entry.dAgentVolume = dAgentVolume;
    entry.dAgentBalance = dAgentBalance;
    entry.dAgentAvgPrice = dAgentAvgPrice;
  };
  EditTimed(m_lstPendingVolumeProfile, "AddVolumeProfilePartialSafe", AssetID, false, [&](auto& entries) {
    FoldPartialProfile(
        entries, AssetID, nID, std::move(arVolume), [](VolumeProfileResultRec & entry) -> auto& { return entry.Price; },
        withStatistics);
  });
}

void TBaseDataLoader::ProcessVolumeProfile() {
  ++m_nProcessedSignal;
  DrainGroups(*this, m_lstPendingVolumeProfile, "ProcessVolumeProfile",
              {TGroupLimit::TKind::lkBeforeEveryTake, c_nMostFlowGroups}, true,
              [](TAssetIndicatorManager& manager, auto group) { manager.AddVolumeProfile(std::move(group)); });
}

// Structures of the smart-money-concepts indicator: each result is whole.

void TBaseDataLoader::AddSMCFullSafe(const TSMCResult& a_Result) { m_mhSMC.Send(a_Result); }

void TBaseDataLoader::ProcessSMC() {
  DrainBatch(m_mhSMC, c_SMCBatch, [&](TSMCResult& result) {
    if (TAsset* asset = GetAsset(result.AssetID)) asset->IndicatorManager().AddSMC(std::move(result));
  });
}

// Alarms, 20 a message, each to the holder of its indicator.
void TBaseDataLoader::ProcessNewAlarm() {
  DrainBatch(m_lstPendingAlarm, {.nItems = c_nMostAlarms}, [&](const std::unique_ptr<AlarmResultRec>& alarm) {
    const TStopwatch item;
    if (TAsset* asset = GetAsset(alarm->AssetID)) asset->IndicatorManager().NotifyAlarm(*alarm);
    LogIfSlow(item, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.ProcessNewAlarm ({}) : ", TickerAndExchange(alarm->AssetID));
    });
  });
}

}  // namespace velmar
