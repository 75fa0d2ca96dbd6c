#include "core/subscriber_collection.h"

#include <algorithm>
#include <ranges>

#include "logging/silent_error.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr std::int64_t CollectionLogPeriod = 10 * NanosPerSecond;
constexpr std::int64_t CollectionDetailThreshold = 1 * NanosPerMilli;
constexpr std::int64_t LoggerLogPeriod = 60 * NanosPerSecond;
constexpr std::int64_t LoggerDetailThreshold = 6 * NanosPerMilli;

TStatisticRec SumOf(const auto& statistics) {
  TStatisticRec sum;
  for (const TStatisticRec& statistic : statistics) sum += statistic;
  return sum;
}

// More than 1 % of the time.
bool IsWorthLogging(const TStatisticRec& total, std::int64_t elapsed) { return total.nTotal * 100 > elapsed; }

double Micros(std::int64_t nanos) { return static_cast<double>(nanos) / NanosPerMicro; }

std::string StatisticText(std::string_view label, const TStatisticRec& statistic) {
  return Format("%s=%.0n (%d) ", label, Micros(statistic.nTotal), statistic.nHitCount);
}

void LogSummary(std::string_view className, std::string_view name, PerformanceLogType area, std::int64_t elapsed,
                const TStatisticRec& total, std::string_view details) {
  AppendLogPerformance(
      Format("%s.LogStatistics: %s | Elapsed=%.0n (%d)%s", className, name, Micros(elapsed), total.nHitCount, details),
      area, total.nTotal, {.bAggregated = true});
}

}  // namespace

void TSubscriberCollectionLogger::Aggregate(const std::string& collectionName,
                                            std::span<TSubscriberRecord* const> items) {
  const std::lock_guard lock(m_Lock);
  for (const TSubscriberRecord* item : items) {
    auto found = m_dctSubscribers.find(item->m_nIdentity);
    if (found == m_dctSubscribers.end()) found = m_dctSubscribers.emplace(item->m_nIdentity, TItem{item->Name()}).first;
    TItem& entry = found->second;
    entry.dctStatistics[collectionName] += SumOf(item->Statistics());
  }

  const std::int64_t elapsed = GetNanoTickCount() - m_nLastPerfLog;
  if (elapsed <= LoggerLogPeriod) return;
  m_nLastPerfLog += elapsed;
  LogStatistics(elapsed);
  m_dctSubscribers.clear();
}

void TSubscriberCollectionLogger::Reset() {
  const std::lock_guard lock(m_Lock);
  m_dctSubscribers.clear();
}

void TSubscriberCollectionLogger::LogStatistics(std::int64_t elapsed) const {
  TStatisticRec total;
  for (const auto& [identity, entry] : m_dctSubscribers) total += SumOf(std::views::values(entry.dctStatistics));
  if (!IsWorthLogging(total, elapsed)) return;

  std::string details;
  for (const auto& [identity, entry] : m_dctSubscribers) {
    std::string heavy;
    for (const auto& [collection, statistic] : entry.dctStatistics) {
      if (statistic.nTotal > LoggerDetailThreshold) heavy += StatisticText("'" + collection + "'", statistic);
    }
    if (heavy.empty()) continue;
    details += "\r\n" + entry.strName + ": " + StatisticText("Total", SumOf(std::views::values(entry.dctStatistics)));
    details += heavy;
  }
  LogSummary("TSubscriberCollectionLogger", m_strName, m_pltPerformanceType, elapsed, total, details);
}

TSubscriberCollectionLogger& MainSubscriberCollectionLogger() {
  // Never destroyed: our threads may still notify while a host that did not finalise is exiting.
  static auto& logger =
      *new TSubscriberCollectionLogger("MainSubscriberCollectionLogger", PerformanceLogType::pltVelmar);
  return logger;
}

std::string TSubscriberRecord::Name() const {
  std::string name(m_strClassName);
  if (m_pCaption) name.append(" (").append(*m_pCaption).append(")");
  return name;
}

TSubscriberRecord TSubscriberCollectionBase::NewRecord(std::uintptr_t identity, std::string_view className,
                                                       std::string_view name) const {
  TSubscriberRecord record{identity,
                           className,
                           name.empty() ? nullptr : std::make_unique<const std::string>(name),
                           {},
                           static_cast<std::uint32_t>(m_arStatisticTypeNames.size())};
  if (name.empty() && className.find_first_not_of(' ') == std::string_view::npos) {
    TExceptionObject::SilentException(this, "TSubscriberCollection.Add : EmptyName");
  }
  return record;
}

std::int64_t TSubscriberCollectionBase::TakeDuePeriod() {
  const std::int64_t elapsed = GetNanoTickCount() - m_nLastPerfLog;
  if (elapsed <= CollectionLogPeriod) return 0;
  m_nLastPerfLog += elapsed;
  return elapsed;
}

void TSubscriberCollectionBase::LogAndClear(std::span<TSubscriberRecord* const> items, std::int64_t elapsed) {
  Guarded("TSubscriberCollection.LogStatistics", [&] {
    TStatisticRec total;
    for (const TSubscriberRecord* item : items) total += SumOf(item->Statistics());
    if (IsWorthLogging(total, elapsed)) {
      std::string details;
      for (const TSubscriberRecord* item : items) details += DetailText(*item);
      LogSummary("TSubscriberCollection", m_strName, m_sclLogger.PerformanceType(), elapsed, total, details);
    }
    m_sclLogger.Aggregate(m_strName, items);
  });
  for (TSubscriberRecord* item : items) std::ranges::fill(item->Statistics(), TStatisticRec{});
}

std::string TSubscriberCollectionBase::DetailText(const TSubscriberRecord& item) const {
  std::string heavy;
  const std::span<const TStatisticRec> statistics = item.Statistics();
  for (std::size_t type = 0; type < statistics.size(); ++type) {
    const TStatisticRec& statistic = statistics[type];
    if (statistic.nTotal > CollectionDetailThreshold) heavy += StatisticText(m_arStatisticTypeNames[type], statistic);
  }
  return heavy.empty() ? heavy : "\r\n" + item.Name() + ": " + heavy;
}

}  // namespace velmar
