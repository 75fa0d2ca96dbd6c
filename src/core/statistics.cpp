#include "core/statistics.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
// This many samples are left out as warm-up, and this many running means make one judgement of stationarity.
constexpr std::int64_t StationarityWindow = 1024;
constexpr std::int64_t DefaultLogInterval = 300 * NanosPerSecond;
constexpr std::int64_t PeakFactor = 3;

constinit std::atomic<TStatisticSink> g_StatisticSink = nullptr;

double Micros(double nanos) { return nanos / NanosPerMicro; }

}  // namespace

// Welford's method, which stays exact where a sum of squares would cancel.
void TBasicStatistics::Update(double sample) {
  ++m_nCount;
  const double deviation = sample - m_dMean;
  m_dMean += deviation / static_cast<double>(m_nCount);
  m_dM2 += deviation * (sample - m_dMean);
  m_dMax = std::max(m_dMax, sample);
  m_dMin = std::min(m_dMin, sample);
}

void TBasicStatistics::Clear() { *this = TBasicStatistics(); }

double TBasicStatistics::Mean() const { return m_nCount > 0 ? m_dMean : NoValue; }
double TBasicStatistics::Max() const { return m_nCount > 0 ? m_dMax : NoValue; }
double TBasicStatistics::Min() const { return m_nCount > 0 ? m_dMin : NoValue; }
double TBasicStatistics::Variance() const { return m_nCount > 0 ? m_dM2 / static_cast<double>(m_nCount) : NoValue; }

double TBasicStatistics::SampleVariance() const {
  return m_nCount > 1 ? m_dM2 / static_cast<double>(m_nCount - 1) : NoValue;
}

double TBasicStatistics::StandardDeviation() const { return std::sqrt(Variance()); }
double TBasicStatistics::SampleStandardDeviation() const { return std::sqrt(SampleVariance()); }

void TStationaryStatistics::Update(double sample) {
  TBasicStatistics::Update(sample);
  if (Count() < StationarityWindow) return;
  m_bstMetaStatistics.Update(Mean());
  if (m_bstMetaStatistics.Count() % StationarityWindow == 0 && !IsStationary()) m_bstMetaStatistics.Clear();
}

void TStationaryStatistics::Clear() {
  TBasicStatistics::Clear();
  m_bstMetaStatistics.Clear();
}

bool TStationaryStatistics::IsStationary() const {
  if (m_bstMetaStatistics.Count() < StationarityWindow) return false;
  // Negated so that a NaN counts as settled.
  return !(m_bstMetaStatistics.Mean() * m_dStationarityCutoff <= m_bstMetaStatistics.SampleStandardDeviation());
}

void THiLoStatistics::Update(double sample) {
  TStationaryStatistics::Update(sample);
  if (!IsStationary()) return;
  const double band = SampleStandardDeviation() * m_dCenterDelimiter;
  if (sample < Mean() - band) {
    m_bstLowsStatistics.Update(sample);
  } else if (sample > Mean() + band) {
    m_bstHighsStatistics.Update(sample);
  }
}

void THiLoStatistics::Clear() {
  TStationaryStatistics::Clear();
  m_bstLowsStatistics.Clear();
  m_bstHighsStatistics.Clear();
}

const TBasicStatistics& THiLoStatistics::Of(THiLoStatisticsType type) const {
  switch (type) {
    case THiLoStatisticsType::hlsTotals: return *this;
    case THiLoStatisticsType::hlsLows: return m_bstLowsStatistics;
    case THiLoStatisticsType::hlsHighs: return m_bstHighsStatistics;
  }
  throw Exception(std::to_string(Ord(type)) + " is not a valid value for a_hlsType");
}

TPerfStatistics::TPerfStatistics(std::string name, std::int64_t logInterval, double centerDelimiter, double cutoff)
    : THiLoStatistics(centerDelimiter, cutoff),
      m_strName(std::move(name)),
      m_nPerfLogInterval(logInterval > 0 ? logInterval : DefaultLogInterval) {}

void TPerfStatistics::Clear() {
  THiLoStatistics::Clear();
  m_nEarliestTimeNextPerfLog = 0;
}

void TPerfStatistics::UpdateAndLog(std::int64_t now, std::int64_t delay, std::int64_t interval) {
  Update(static_cast<double>(delay));
  if (!IsStationary()) return;
  Guarded([&] { LogDelay(now, delay, interval); },
          [this](const std::string& error) { ReportSilentError(this, "TPerfStatistics.PerfLog: " + error); });
}

void TPerfStatistics::LogDelay(std::int64_t now, std::int64_t delay, std::int64_t interval) {
  const auto log = [this](std::string_view format, auto... nanos) {
    AppendLogComponentsPerformance(Format(format, m_strName, Micros(static_cast<double>(nanos))...), 0);
  };
  const double peakMean = Of(THiLoStatisticsType::hlsHighs).Mean();
  if (delay > PeakFactor * interval) {
    return log("TPerfStatistics.Log : Delay peak | Name='%s' Avg=%.0n AvgPeak=%.0n Peak=%.0n", Mean(), peakMean, delay);
  }

  const std::int64_t overdue = now - m_nEarliestTimeNextPerfLog;
  if (overdue <= 0) return;
  m_nEarliestTimeNextPerfLog += ((overdue - 1) / m_nPerfLogInterval + 1) * m_nPerfLogInterval;
  if (Mean() > static_cast<double>(interval)) {
    log("TPerfStatistics.Log : High avg delay | Name='%s' Avg=%.0n", Mean());
  } else if (peakMean > static_cast<double>(interval)) {
    log("TPerfStatistics.Log : High avg delay peak | Name='%s' Avg=%.0n AvgPeak=%.0n", Mean(), peakMean);
  }
}

std::string TPerfStatistics::GetShortPerfLogString(double total) const {
  return Format("\r\n%s: Total=%.0n (%d) Avg=%.0n Frac=%.2f%%", m_strName, Micros(Sum()), Count(), Micros(Mean()),
                Sum() / total * 100);
}

void SetGlobalProvider(TStatisticSink sink) { g_StatisticSink = sink; }

void SendPerfStatistic(int type, const std::string& message, const std::string& value, const std::string& value2) {
  if (const auto sink = g_StatisticSink.load()) sink(type, message, value, value2);
}

}  // namespace velmar
