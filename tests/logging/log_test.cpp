#include "logging/log.h"

#include <gmock/gmock.h>

#include "core/guarded.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;
using enum PerformanceLogType;
using testing::ElementsAre;

struct TCounted {
  int& nFormatted;
};

}  // namespace
}  // namespace velmar

template <>
struct fmt::formatter<velmar::TCounted> : fmt::formatter<int> {
  auto format(const velmar::TCounted& value, format_context& context) const {
    return fmt::formatter<int>::format(++value.nFormatted, context);
  }
};

namespace velmar {
namespace {

TEST(Log, TagsTheTextAndTakesALoneArgumentLiterally) {
  TLogCapture log;
  AppendLogError("x");
  AppendLogTest("x");
  AppendLogRoteamento("Id={} Ticker={}", 7, "PETR4");
  AppendLog(std::string("{not a format}"));
  EXPECT_THAT(log.Lines(), ElementsAre("#Log#Error       x", "#Log#Test       x", "#Log#Roteamento  Id=7 Ticker=PETR4",
                                       "{not a format}"));
}

TEST(Log, BuildsNoTextThatWillNotBeWritten) {
  int formatted = 0;
  AppendLogError("{}", TCounted{formatted});

  TLogCapture log;
  g_bOptionalRoutingLog = false;
  AppendLogRotOptional("{}", TCounted{formatted});
  g_bOptionalRoutingLog = true;
  AppendLogRotOptional("{}", TCounted{formatted});
  EXPECT_THAT(log.Lines(), ElementsAre("#Log#RotOptional 1"));
}

TEST(Log, ServerTagsFollowTheKind) {
  TLogCapture log;
  const BrivantoServiceType unlisted{7};
  AppendLogServerError("a", nstZephel, 3);
  AppendLogServerError("b", nstZephelReplay, c_nAllConnections);
  AppendLogServerError("c", nstZephel, 1234567);
  AppendLogServerError("dropped", nstUnknown);
  AppendLogServerError("dropped", unlisted);
  AppendLogConnection("d", nstKrovan, 5);
  AppendLogConnection("e", nstUnknown);
  AppendLogConnection("dropped", unlisted);
  AppendLogServerException("Read", EReadError("short"), nstInfo);
  AppendLogServerException("Read", EReadError("short"), unlisted);
  AppendLogResponseTime("f", nstInfo, 0, 2'500, 3'500);
  EXPECT_THAT(log.Lines(),
              ElementsAre("#Error#Zephel3   a", "#Error#ReplayAll b", "#Error#Zephel1234567c", "#Con#Krovan      d",
                          "#Con#Unknown     e", "#Error#Info      Read: [EReadError] | Message=\"short\"",
                          "Read: [EReadError] | Message=\"short\"",
                          "#Per#Info        f | ResponseTime=2 (us) CreationTime=4 (us)"));
}

TEST(Log, TimingLinesMarkSlowSamples) {
  TLogCapture log;
  AppendLogPerformance("A |", pltCalc, 1'234'567);
  AppendLogPerformance("A", pltVelmar, 500'000'000);
  AppendLogPerformance("A", pltZephel, 600'000'000, {.nConnection = 2});
  AppendLogPerformance("A", pltZephelRT, 600'000'000, {.bAggregated = true, .bExceeded = false});
  AppendLogPerformance("A", pltFiles, 600'000'000, {.bExceeded = false});
  AppendLogPerformance("A\r\nB", pltException, 1'000);
  AppendLogPerformance("A", pltThreads, 0);
  AppendLogComponentsPerformance("A", 600'000'000);
  AppendLogDownload("A", 600'000'000);
  EXPECT_THAT(log.Lines(),
              ElementsAre("#Per#Calc        A | Time=1,235 (us)", "#Per#Main        A | Time=500,000 (us)",
                          "#Per#Zephel2     A | Time=600,000 (us) (EXCEEDED)",
                          "#Per#Unmapped    A | Time=600,000 (us) (AGGREGATED)",
                          "#Per#Files       A | Time=600,000 (us)", "#Per#Exception   A | Time=1 (us)\r\nB",
                          "#Per#Threads     A", "#Per#Components  A Time=600,000 (EXCEEDED)",
                          "#Serv#Download   A Time=600,000 (us) (DOWNLOAD DELAY)"));
  EXPECT_EQ(PerformanceLogTypeToStr(pltVelmar), "Velmar");
}

TEST(Log, MicrosecondsAreRoundedHalfToEvenAndGroupedInThrees) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {499, "0"},
      {500, "0"},
      {1'500, "2"},
      {2'500, "2"},
      {-400, "0"},
      {999'499, "999"},
      {999'500, "1,000"},
      {1'234'567'000, "1,234,567"},
      {-1'234'000, "-1,234"},
      {-999'000, "-999"},
      {123'456'789'012'000, "123,456,789,012"},
  };
  for (const auto& [ns, text] : cases) EXPECT_EQ(MicrosecondsToLogText(ns), text) << ns;

  const TFormatSettings saved = FormatSettings();
  SetFormatSettings({.ThousandSeparator = '.'});
  EXPECT_EQ(MicrosecondsToLogText(1'234'567'000), "1.234.567");
  SetFormatSettings({.ThousandSeparator = 0});
  EXPECT_EQ(MicrosecondsToLogText(1'234'567'000), "1234567");
  SetFormatSettings(saved);
}

TEST(Log, NamesTheClassBehindAnInterface) {
  const EReadError error("");
  const std::exception* object = &error;
  EXPECT_EQ(GetInterfaceClassName(object), "EReadError");
  EXPECT_EQ(GetInterfaceClassName<std::exception>(nullptr), "nil");
}

TEST(Guarded, ReportsAFailureAndGoesOn) {
  TLogCapture log;
  const auto fail = [] { throw Exception("boom"); };
  std::string seen;
  EXPECT_TRUE(Guarded("A.B", [] {}));
  EXPECT_FALSE(Guarded("A.B", fail));
  EXPECT_FALSE(GuardedLog("A.C | ", [] { throw 42; }));
  EXPECT_FALSE(GuardedSilent("A.D Error=", fail));
  EXPECT_FALSE(Guarded(fail, [&](const std::string& error) { seen = CurrentExceptionClassName() + ":" + error; }));
  EXPECT_EQ(seen, "Exception:boom");
  EXPECT_THAT(log.Lines(),
              ElementsAre("#Log#Error       A.B : ERROR=boom", "#Log#Error       A.C | int", "#Silent#A.D Error=boom"));
}

}  // namespace
}  // namespace velmar
