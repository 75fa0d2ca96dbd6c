/*
 * Feeds fixed samples to the statistics classes and compares the figures, the stationarity verdict
 * and the log lines with values worked out by hand. The later tests build on the first: a mean has
 * to settle before samples are set apart as highs and lows, and the performance statistics log
 * from such averages. Time is passed in as an argument, so no test waits.
 */
#include "core/statistics.h"

#include <gmock/gmock.h>

#include "platform/clock.h"
#include "platform/exceptions.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

void Repeat(TBasicStatistics& statistics, int count, double sample) {
  for (int i = 0; i < count; ++i) statistics.Update(sample);
}

TEST(Statistics, DescribesItsSamplesAndNothingBeforeThem) {
  TBasicStatistics statistics;
  Repeat(statistics, 1, 99);
  // The sample variance divides by the count less one, which is zero here.
  EXPECT_TRUE(std::isnan(statistics.SampleVariance()));
  statistics.Clear();
  EXPECT_THAT((std::array{statistics.Mean(), statistics.Max(), statistics.Min(), statistics.StandardDeviation()}),
              testing::Each(testing::IsNan()));
  EXPECT_EQ(statistics.Sum(), 0);

  // Around the mean of 2 the squared deviations add up to 2: divided by three samples that is 2/3,
  // divided by two it is 1.
  for (const double sample : {2, 3, 1}) statistics.Update(sample);
  EXPECT_THAT((std::array{statistics.Mean(), statistics.Max(), statistics.Min(), statistics.Sum()}),
              ElementsAre(2, 3, 1, 6));
  EXPECT_DOUBLE_EQ(statistics.Variance(), 2.0 / 3);
  EXPECT_DOUBLE_EQ(statistics.SampleStandardDeviation(), 1);
}

TEST(Statistics, OutliersAreSetApartOnlyOnceTheMeanHasSettled) {
  THiLoStatistics statistics(3.0, 0.125);
  // The verdict turns at sample 2047: 2045 here, the outlier as number 2046, then one more.
  Repeat(statistics, 2045, 100);
  statistics.Update(200);
  EXPECT_FALSE(statistics.IsStationary());
  statistics.Update(100);
  EXPECT_TRUE(statistics.IsStationary());

  // 101 lands in neither group, and the earlier 200 is missing from the highs because it came
  // before the mean had settled.
  for (const double sample : {101, 150, 40}) statistics.Update(sample);
  EXPECT_EQ(statistics.Of(THiLoStatisticsType::hlsHighs).Sum(), 150);
  EXPECT_EQ(statistics.Of(THiLoStatisticsType::hlsLows).Sum(), 40);
  EXPECT_THAT([&] { statistics.Of(THiLoStatisticsType{3}); },
              testing::ThrowsMessage<Exception>("3 is not a valid value for a_hlsType"));
}

TEST(Statistics, ADriftingMeanIsNotStationary) {
  TStationaryStatistics statistics(0.125);
  // As many samples as settle the mean above, but they climb from 0 to 2046 and the mean climbs
  // with them.
  for (int i = 0; i < 2047; ++i) statistics.Update(i);
  EXPECT_FALSE(statistics.IsStationary());
}

TEST(Statistics, EveryPeakIsLoggedButAHighAverageOncePerInterval) {
  TLogCapture log;
  TPerfStatistics statistics("Feed");
  Repeat(statistics, 2047, 200'000);

  statistics.UpdateAndLog(1 * NanosPerSecond, 300'000, 100'000);
  EXPECT_THAT(log.Take(), ElementsAre(HasSubstr("TPerfStatistics.Log : High avg delay | Name='Feed' Avg=200")));
  statistics.UpdateAndLog(300 * NanosPerSecond, 300'000, 100'000);
  EXPECT_THAT(log.Take(), IsEmpty());
  // This peak is logged at the same instant at which the average stayed silent. The peaks so far
  // are 300, 300 and 360, which average 320.
  statistics.UpdateAndLog(300 * NanosPerSecond, 360'000, 100'000);
  EXPECT_THAT(log.Take(), ElementsAre(HasSubstr("Delay peak | Name='Feed' Avg=200 AvgPeak=320 Peak=360")));
  // 300 seconds after the first report the interval is over. The average of 200 is below the limit
  // of 250 now, but the peak average of 320 is not.
  statistics.UpdateAndLog(301 * NanosPerSecond, 200'000, 250'000);
  EXPECT_THAT(log.Take(), ElementsAre(HasSubstr("High avg delay peak | Name='Feed' Avg=200 AvgPeak=320")));
}

}  // namespace
}  // namespace velmar
