#include "indicators/framework/strategy_result_data.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "indicators/framework/indicator_catalogue.h"
#include "logging/log.h"
#include "platform/clock.h"

namespace velmar {
namespace {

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
          if (auto* data = dynamic_cast<IIndicatorDataNotifiable*>(item.pValue)) {
            data->OnNewData(*this, 0);
          } else if (auto* library = dynamic_cast<ILibraryIndicatorNotifiable*>(item.pValue)) {
            library->OnNewData(*this, 0);
          }
        },
        [&](const std::string& error) {
          AppendLogError("TSelectStrategyData.NotifyNewSelection: Class={} Exception=\"{}\"", item.strName, error);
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

}  // namespace velmar
