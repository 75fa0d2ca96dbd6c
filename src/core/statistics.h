// Running statistics of delays, in constant time and space. Each object is used by one thread.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace velmar {

// What needs more samples than there are is NaN.
class TBasicStatistics {
 public:
  virtual ~TBasicStatistics() = default;

  virtual void Update(double sample);
  virtual void Clear();

  std::int64_t Count() const { return m_nCount; }
  double Sum() const { return static_cast<double>(m_nCount) * m_dMean; }
  double Mean() const;
  double Max() const;
  double Min() const;
  double Variance() const;
  double SampleVariance() const;
  double StandardDeviation() const;
  double SampleStandardDeviation() const;

 private:
  std::int64_t m_nCount = 0;
  double m_dMean = 0;
  double m_dM2 = 0;
  double m_dMax = std::numeric_limits<double>::lowest();
  double m_dMin = std::numeric_limits<double>::max();
};

// Also tells when the running mean has settled, that is, wanders by less than `cutoff` times its value.
class TStationaryStatistics : public TBasicStatistics {
 public:
  explicit TStationaryStatistics(double cutoff) : m_dStationarityCutoff(cutoff) {}

  void Update(double sample) override;
  void Clear() override;
  bool IsStationary() const;

 private:
  double m_dStationarityCutoff;
  TBasicStatistics m_bstMetaStatistics;
};

enum class THiLoStatisticsType : std::uint8_t { hlsTotals, hlsLows, hlsHighs };

// Once stationary, also keeps apart the samples that lie more than `centerDelimiter` deviations from the mean.
class THiLoStatistics : public TStationaryStatistics {
 public:
  THiLoStatistics(double centerDelimiter, double cutoff)
      : TStationaryStatistics(cutoff), m_dCenterDelimiter(centerDelimiter) {}

  void Update(double sample) override;
  void Clear() override;
  // `Of(hlsHighs).Mean()` and so on. Throws for an unknown type.
  const TBasicStatistics& Of(THiLoStatisticsType type) const;

 private:
  double m_dCenterDelimiter;
  TBasicStatistics m_bstLowsStatistics;
  TBasicStatistics m_bstHighsStatistics;
};

// Delays in nanoseconds, with log lines for peaks and, at most once per log interval, for a high average.
class TPerfStatistics : public THiLoStatistics {
 public:
  // A log interval that is not positive means five minutes.
  explicit TPerfStatistics(std::string name, std::int64_t logInterval = 0, double centerDelimiter = 3.0,
                           double cutoff = 0.125);

  void Clear() override;
  // `interval` is the delay that the caller expects.
  void UpdateAndLog(std::int64_t now, std::int64_t delay, std::int64_t interval);
  // One line of a longer report, with the share that these delays have of `total`.
  std::string GetShortPerfLogString(double total) const;

 private:
  void LogDelay(std::int64_t now, std::int64_t delay, std::int64_t interval);

  std::string m_strName;
  std::int64_t m_nPerfLogInterval;
  std::int64_t m_nEarliestTimeNextPerfLog = 0;
};

// How this layer reaches the statistics sender above it. `type` is the number of a usage-statistic type.
using TStatisticSink = void (*)(int type, const std::string& message, const std::string& value,
                                const std::string& value2);
void SetGlobalProvider(TStatisticSink sink);
// Does nothing without a provider.
void SendPerfStatistic(int type, const std::string& message, const std::string& value, const std::string& value2);

}  // namespace velmar
