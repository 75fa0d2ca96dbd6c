/*
 * Runs a real writer thread against a local HTTPS server under a clock that the tests move by
 * hand. A test starts the writer, hands it records, lets the clock pass a send interval, and then
 * checks the request bodies the server saw and the lines the writer logged. The status that the
 * server answers with decides whether a batch is kept, dropped or counted as a failure. The last
 * tests cover the configuration parser, the process-wide functions, a writer without an address,
 * and diverted statistics.
 */
#include "logging/statistic_writer.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "core/statistics.h"
#include "core/translator.h"
#include "logging/usage_statistics.h"
#include "platform/text.h"
#include "support/https_server.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using enum TVelmarStatisticType;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class StatisticWriter : public testing::Test {
 protected:
  // The settings must be in the folder before a writer starts; a test that needs others overwrites
  // the file before it calls Start.
  StatisticWriter() {
    m_Authority.Trust();
    m_Folder.WriteConfig("settings.json", fmt::format(R"({{"statistics":{{"server":"{}"}}}})", Address()));
  }

  std::string Address() const { return fmt::format("127.0.0.1:{}", m_Server.Port()); }

  void Start() {
    m_Writer.emplace("1.2.3.4");
    m_Writer->Start();
    m_Writer->WaitStart();
  }

  // The entries go in as an argument of the format, so their own braces need no doubling. SERVER
  // stands for the fields that depend on the port, which is known only at run time. The text is a
  // plain string that the server's handler reads, so it is complete before the writer starts and
  // stays unchanged afterwards.
  void StartWithRemoteConfig(std::string_view entries) {
    m_strRemoteConfig = ReplaceStr(fmt::format(R"({{"statistics":[{}]}})", entries), "SERVER",
                                   fmt::format(R"("server":"127.0.0.1","port":{},"errorLimit":5)", m_Server.Port()));
    m_Folder.WriteConfig(
        "settings.json",
        fmt::format(R"({{"statistics":{{"server":"{0}"}},"download":{{"server":"{0}"}}}})", Address()));
    Start();
    ASSERT_TRUE(m_Log.WaitFor("TStatisticWriter.GetRemoteConfig : OK")) << m_Log.Text();
  }

  void Report(std::string message, TVelmarStatisticType type = stLogin) {
    m_Writer->WriterSendStatistic({.strMessage = std::move(message), .stType = type});
  }

  // Moves the clock in steps of ten seconds and settles the writer's thread after each, so that it
  // can act on one step before the next. A duration between steps is rounded up: 25s passes 30s.
  void Pass(std::chrono::seconds duration) {
    for (; duration > 0s; duration -= 10s) {
      m_Clock.Advance(10s);
      test::Settle(m_Writer->Thread().ThreadID());
    }
  }

  // Lets one send interval pass, and returns the body that was posted once the writer has had its answer.
  std::string NextPost(int status) {
    // Set before the clock moves, since the handler reads it when the post arrives.
    m_nStatus = status;
    const std::size_t seen = m_Server.Requests().size();
    Pass(290s);
    // Nothing may go out at 290 seconds; the last ten complete the 300 of the interval.
    EXPECT_EQ(m_Server.Requests().size(), seen);
    m_Clock.Advance(10s);
    // Waiting for the request alone would be too early: the writer must also have handled the
    // answer before the test reports more or moves the clock again.
    if (!test::WaitUntil([&] { return m_Server.Requests().size() > seen && !m_Writer->IsPosting(); })) {
      ADD_FAILURE() << "No post was answered; the log:\n" << m_Log.Text();
      return {};
    }
    return m_Server.Requests().back().strBody;
  }

  TTempDataFolder m_Folder;
  // In the POSIX form the offset counts westwards, so this zone is three hours behind UTC and its
  // times end in -03:00.
  TScopedEnvironment m_Zone{"TZ", "<-03>3"};
  TTestAuthority m_Authority;
  test::TTestClock m_Clock;
  TLogCapture m_Log;
  std::atomic<int> m_nStatus = 200;
  std::string m_strRemoteConfig;
  // The configuration is answered with 200 whatever m_nStatus says, so a failing status affects
  // the posts alone.
  THttpsServer m_Server{m_Authority.Issue(), [this](const TSeenHttpRequest& request) {
                          return request.strPath == "/produtos/bin/statistics.json"
                                     ? THttpAnswer{200, m_strRemoteConfig}
                                     : THttpAnswer{m_nStatus};
                        }};
  // Declared last and so destroyed first, while the server, the clock and the log that its thread
  // uses still exist.
  std::optional<TStatisticWriter> m_Writer;
};

TEST_F(StatisticWriter, PostsOneDocumentPerRecordStampedWithTheServersClock) {
  Start();
  m_Writer->WriterRefreshStatisticInfo("Pro", true);
  // The fields are year, month, day of the week, day, hour, minute, second and millisecond:
  // 10:20:30.040 on 5 March. The expected stamp is 10:25:30.040, five minutes on, because it is
  // taken when the document is built for the post and not at the report.
  m_Writer->SetClock(TServerTimeMarker::Create({2024, 3, 2, 5, 10, 20, 30, 40}, TTimeMarker::Create()));
  m_Writer->WriterSendStatistic({"a\"b", "12", "007", ststFullBookIterations});
  EXPECT_EQ(NextPost(200),
            "{\"index\":{}}\r\n"
            R"({"x64":false,"@timestamp":"2024-03-05T10:25:30.040-03:00","type":"stFullBookIterations",)"
            R"("message":"a\"b","value":"12","value2":"007","version":"1.2.3.4","versionAsNumber":1002003004,)"
            R"("product":"Pro","developer":true,"messageAsNumber":0,"valueAsNumber":12,"valueAsNumber2":0})"
            "\r\n");
  EXPECT_EQ(m_Server.Requests().back().strPath, "/stat2");
}

TEST_F(StatisticWriter, AFailedBatchGoesOutAgainAndARejectedOneDoesNot) {
  Start();
  Report("first");
  NextPost(500);
  Report("second");
  EXPECT_THAT(NextPost(200), AllOf(HasSubstr("first"), HasSubstr("second")));
  EXPECT_TRUE(m_Log.WaitFor("Sent : httpOK : After 1 fails"));

  Report("third");
  EXPECT_THAT(NextPost(400), Not(HasSubstr("second")));
  EXPECT_TRUE(m_Log.WaitFor("TStatisticWriter.OnStatAfterExecute : 400 : "));
  Report("fourth");
  EXPECT_THAT(NextPost(200), Not(HasSubstr("third")));
  // The 200 before had cleared the count, and the 400 that dropped "third" did not add to it.
  EXPECT_TRUE(m_Log.WaitFor("Sent : httpOK : After 0 fails"));
}

// A 404 is logged and counted, and its batch goes out again; 501 is among the answers that drop the batch uncounted.
TEST_F(StatisticWriter, ANotFoundBatchIsKeptAndCountedAndA501IsDropped) {
  Start();
  Report("first");
  NextPost(404);
  EXPECT_TRUE(m_Log.WaitFor("TStatisticWriter.OnStatAfterExecute : 404 : "));
  EXPECT_TRUE(m_Log.Contains("TStatisticWriter.SendStatisticsData : Execute : OK Count=1"));
  Report("second");
  Report("third");
  EXPECT_THAT(NextPost(501), AllOf(HasSubstr("first"), HasSubstr("third")));
  EXPECT_TRUE(m_Log.WaitFor("TStatisticWriter.OnStatAfterExecute : 501 : "));
  EXPECT_TRUE(m_Log.WaitFor("TStringList"));
  EXPECT_TRUE(m_Log.Contains("TStatisticWriter.SendStatisticsData : Execute : OK Count=2"));
  Report("fourth");
  EXPECT_THAT(NextPost(200), AllOf(HasSubstr("fourth"), Not(HasSubstr("first"))));
  // Only the 404 counted.
  EXPECT_TRUE(m_Log.WaitFor("Sent : httpOK : After 1 fails"));
  // Destroying the writer ends its thread, so the closing lines are in the log by the time
  // Contains looks, which does not wait.
  m_Writer.reset();
  EXPECT_TRUE(m_Log.Contains("TStatisticWriter.Execute Terminated ThreadID="));
  EXPECT_TRUE(m_Log.Contains("TStatisticWriter.Destroy ThreadID="));
}

TEST_F(StatisticWriter, SixFailuresInARowEndTheThread) {
  Start();
  Report("event");
  // One record is enough for six posts, since each 500 keeps the batch for the next interval.
  for (int failure = 0; failure < 6; ++failure) NextPost(500);
  ASSERT_TRUE(test::WaitUntil([&] { return m_Writer->Thread().Finished(); }));
  EXPECT_THAT(m_Log.Lines(), testing::Contains(testing::ContainsRegex(
                                 R"(TStatisticWriter.WaitAndRetry : (500 - [^|]*\|\| ){5}500 - [^|]*$)")));
  m_Writer.reset();
  // The end of the writer does not try the failed batch a seventh time.
  EXPECT_EQ(m_Server.Requests().size(), 6U);
}

TEST_F(StatisticWriter, TheRemoteConfigurationChoosesByVersionAndCanSwitchTheKinds) {
  StartWithRemoteConfig(R"({"minVersion":"1.10"},{"minVersion":"1.2.3.4",
      "usage":{SERVER,"route":"u","sendInterval":10,"enabled":false},
      "performance":{SERVER,"route":"p","sendInterval":2,"collectInterval":1,"enabled":true}})");
  Report("event");
  Pass(40s);
  // The first request fetched the configuration and the second is the performance post; "event"
  // causes none, as usage is disabled.
  ASSERT_TRUE(test::WaitUntil([&] { return m_Server.Requests().size() == 2 && !m_Writer->IsPosting(); }));
  m_Writer.reset();
  ASSERT_EQ(m_Server.Requests().size(), 2U);
  EXPECT_EQ(m_Server.Requests()[1].strPath, "/p");
  EXPECT_THAT(m_Server.Requests()[1].strBody,
              testing::ContainsRegex(R"("developer":false,"TotalCPU":[0-9]+\.[0-9]{2},"TotalMEM":[0-9]+\.[0-9]{2},)"
                                     R"("VelmarCPU":[0-9.]+,"VelmarMEM":0\.00,"VelmarGDI":0,"VelmarOBJ":0,)"));
}

TEST_F(StatisticWriter, AConfigurationForLaterVersionsOrADamagedOneChangesNothing) {
  TStatisticConfig config = DefaultStatisticConfig();
  EXPECT_FALSE(ApplyRemoteStatisticConfig(config, R"({"statistics":[{"minVersion":"1.2.4","usage":{}}]})", "1.2.3.9"));
  EXPECT_ANY_THROW(
      ApplyRemoteStatisticConfig(config, R"({"statistics":[{"minVersion":"1","usage":{"server":"x"}}]})", "1.2"));
  // The damaged entry did name a server, yet the address is still the old one: a configuration
  // that throws leaves no part of itself behind.
  EXPECT_EQ(config.Usage.strUrl, "https://" + Address() + "/");
  // A number that no interval, limit or port can hold is damage too.
  for (const std::string_view number : {"1e30", "-3000000000", "4294967296"}) {
    // The other fields are valid, so the number alone causes the throw. -3000000000 lies below the
    // 32-bit minimum of -2147483648, and 4294967296 is 2^32, which would become 0 if cut to 32
    // bits.
    const std::string file = fmt::format(R"({{"statistics":[{{"minVersion":"1","usage":{{"server":"x","port":443,)"
                                         R"("route":"u","sendInterval":{},"errorLimit":5,"enabled":true}}}}]}})",
                                         number);
    EXPECT_ANY_THROW(ApplyRemoteStatisticConfig(config, file, "1.2")) << number;
  }
  EXPECT_EQ(config.Usage.nSendInterval, 150);
  EXPECT_EQ(config.Usage.strUrl, "https://" + Address() + "/");
}

TEST_F(StatisticWriter, TheProcessWideWriterKeepsTheLimitsAndSendsTheRestAtItsEnd) {
  SendStatistic(stLogin, "early");
  EXPECT_FALSE(StatisticsTaken());
  ASSERT_TRUE(InitializeStatisticWriter());
  EXPECT_TRUE(StatisticsTaken());
  SendStatistic(stInvalidCert, "within", "1", "2");
  SendStatistic(stInvalidCert, "beyond");
  SendPerfStatistic(Ord(stVelmarTimer), "slow", "", "");
  SendPerfStatistic(9999, "unknown", "", "");
  Translate("Module", "NoSuchKey");
  // The clock never moves here, so it is this call that sends what is waiting, in a single post.
  FreeStatisticWriter();
  EXPECT_FALSE(StatisticsTaken());
  SendStatistic(stLogin, "late");

  ASSERT_EQ(m_Server.Requests().size(), 1U);
  const auto index = testing::StrEq(R"({"index":{}})");
  // ElementsAre takes exactly these six lines, two for each record, which also shows that "early",
  // "beyond", "unknown" and "late" were not sent.
  EXPECT_THAT(SplitLines(m_Server.Requests()[0].strBody),
              ElementsAre(index, HasSubstr(R"("InvalidCert","message":"within","value":"1","value2":"2")"), index,
                          HasSubstr(R"("VelmarTimer","message":"slow")"), index,
                          HasSubstr(R"("TranslationFail","message":"Module.NoSuchKey")")));
  EXPECT_TRUE(m_Log.Contains("#Silent#StatisticWriter.SendStatistic: Statistic not found"));
}

TEST_F(StatisticWriter, WithoutAnAddressTheThreadEndsAtOnce) {
  // Replaces the settings that the fixture wrote, which name a server.
  m_Folder.WriteConfig("settings.json", "{}");
  Start();
  EXPECT_TRUE(m_Writer->Thread().Terminated());
  EXPECT_FALSE(m_Writer->Takes());
  Report("event");
  m_Writer.reset();
  EXPECT_FALSE(m_Log.Contains("SendStatisticsData"));
}

TEST(Statistics, DivertedStatisticsAreTakenWithoutAWriter) {
  EXPECT_FALSE(StatisticsTaken());
  {
    // Statistics count as taken for as long as this object lives; the end of the block must undo
    // it.
    const TStatisticCapture capture;
    EXPECT_TRUE(StatisticsTaken());
  }
  EXPECT_FALSE(StatisticsTaken());
}

}  // namespace
}  // namespace velmar
