/*
 * Stores what the strategies publish and then tells the subscribers. The selection and trade
 * classes walk their subscribers themselves: each listener is called under a guard, removed when
 * it throws, and logged when it was slow. The trade class can also hold back the news of its lists
 * until a full load is complete.
 */
#include "indicators/framework/strategy_result_data.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "indicators/framework/indicator_catalogue.h"
#include "logging/log.h"
#include "platform/clock.h"

namespace velmar {
namespace {

// Measured for one listener's call, not for the whole walk; exactly 30 ms is not yet logged.
constexpr std::int64_t c_nSlowListenerNs = 30 * NanosPerMilli;

}  // namespace

void TAlarmStrategyData::AddAlarm(const AlarmStrategyResultRec& Result) {
  SetLoadingProgress(100);
  m_dPrice = Result.dPrice;
  m_dtDate = Result.dtDate;
  m_strURL = Result.strURL;
  m_strText = Result.strText;
  m_clColor = Result.clColor;
  m_nAlarmID = Result.nAlarmID;
  NotifyNewData(0);
}

void TSelectStrategyData::SetSelected(bool a_bSelected) {
  m_bSelected = a_bSelected;
  NotifyNewSelection();
}

void TSelectStrategyData::NotifyNewSelection() {
  Subscribers().ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    const TStopwatch watch;
    Guarded(
        [&] {
          // The order matters for a listener that implements both interfaces: it hears through the
          // first only. One that implements neither is skipped silently.
          if (auto* data = dynamic_cast<IIndicatorDataNotifiable*>(item.pValue)) {
            data->OnNewData(*this, 0);
          } else if (auto* library = dynamic_cast<ILibraryIndicatorNotifiable*>(item.pValue)) {
            library->OnNewData(*this, 0);
          }
        },
        [&](const std::string& error) {
          AppendLogError("TSelectStrategyData.NotifyNewSelection: Class={} Exception=\"{}\"", item.strName, error);
          // Runs inside the walk over the same subscribers, so ForEachItem has to tolerate removal
          // of the current item.
          Subscribers().Remove(item);
        });
    if (const std::int64_t ns = watch.ElapsedNanos(); ns > c_nSlowListenerNs) {
      const TIndicatorCatalogueRow* row = FindIndicator(GetIndicatorType());
      AppendLogPerformance(fmt::format("TSelectStrategyData.NotifyNewSelection: {} | {} | {}", DataSerieID().ToString(),
                                       row ? row->strName : IndicatorTypeToStr(GetIndicatorType()), item.strName),
                           PerformanceLogType::pltVelmar, ns);
    }
  });
}

void TTradeStrategyData::WaitForFullLoad() {
  m_bWaitingFullLoad = true;
  // Only the flags are reset. The old lists stay readable until each side's next result replaces
  // them.
  for (bool& received : m_arReceived) received = false;
}

void TTradeStrategyData::SetTrades(const IndicatorTradeResultRec& Result) {
  const std::size_t side = ListIndex(Result.Side);
  TTradeList& list = m_arLists[side];
  // Set for an empty result too, so a side without trades does not hold up a full load.
  m_arReceived[side] = true;
  if (Result.Index == -1) {
    list.clear();
  } else {
    const auto start = static_cast<std::size_t>(std::max(Result.Index, 0));
    // Pads with null pointers when the record starts past the end: 2 stored trades and Index 4
    // leave nulls at 2 and 3, which readers must expect.
    if (list.size() < start) list.resize(start);
    // Cuts the old tail: with 5 trades, Index 3 and 4 records, 3 are kept and the list ends with
    // 7.
    list.resize(start);
    list.insert(list.end(), Result.Serie.begin(), Result.Serie.end());
  }
  if (!m_bWaitingFullLoad) return NotifyNewTrades(Result.Index);
  if (m_arReceived[0] && m_arReceived[1] && m_arReceived[2]) {
    m_bWaitingFullLoad = false;
    SetLoadingProgress(100);
    NotifyNewTrades(0);
  }
}

// Variables match by position: 3 stored and 5 received means 3 overwritten and 2 appended.
// Listeners hear this even while a full load is pending.
void TTradeStrategyData::SetXRayVars(const IndicatorXRaysRec& Result) {
  const std::size_t kept = std::min(m_lstXRayVars.size(), Result.lstVars.size());
  std::copy_n(Result.lstVars.begin(), kept, m_lstXRayVars.begin());
  m_lstXRayVars.insert(m_lstXRayVars.end(), Result.lstVars.begin() + static_cast<std::ptrdiff_t>(kept),
                       Result.lstVars.end());
  NotifyNewTrades(0);
}

void TTradeStrategyData::NotifyNewTrades(std::int32_t nStart) {
  // The index -1 of an emptied list becomes 0, so listeners read from the beginning.
  nStart = std::max(nStart, 0);
  Subscribers().ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    const TStopwatch watch;
    Guarded(
        [&] {
          if (auto* data = dynamic_cast<IIndicatorDataNotifiable*>(item.pValue)) {
            data->OnNewData(*this, nStart);
          } else if (auto* library = dynamic_cast<ILibraryIndicatorNotifiable*>(item.pValue)) {
            library->OnNewData(*this, nStart);
          }
        },
        [&](const std::string& error) {
          AppendLogError("TTradeStrategyData.NotifyNewTrades: Class={} Exception=\"{}\"", item.strName, error);
          Subscribers().Remove(item);
        });
    if (const std::int64_t ns = watch.ElapsedNanos(); ns > c_nSlowListenerNs) {
      AppendLogPerformance(fmt::format("TTradeStrategyData.NotifyNewTrades: {} | {} | {} | {}/{}",
                                       DataSerieID().ToString(), LevelToStr(Level()), item.strName, nStart, Count()),
                           PerformanceLogType::pltVelmar, ns);
    }
  });
}

}  // namespace velmar
