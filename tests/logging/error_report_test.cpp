/*
 * Checks error reports in two stages. The ErrorReport tests build a report directly from given
 * facts and compare its text, the Erro.log file and the statistics. The ErrorReportThread tests
 * start the exception thread, hand it errors through its public calls or raw messages, and look at
 * what it posts to a local HTTPS server, saves and logs. Because that thread works on its own, a
 * test waits for a request, settles the thread or destroys it before it looks at the results.
 */
#include "logging/error_report.h"

#include <gmock/gmock.h>

#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/connection_diagnostics.h"
#include "logging/exception_thread.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/https_server.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using enum TExceptionType;
using enum TVelmarStatisticType;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const std::string kSeparator = std::string(150, '-') + "\r\n";

class ErrorReport : public testing::Test {
 protected:
  // CreateErrorDescription also writes Erro.log and sends the statistics, so some tests call this
  // for those effects and ignore the text.
  static std::string TextOf(const TErrorReportFacts& facts) {
    TExceptionObjectInternal report(facts);
    report.CreateErrorDescription();
    return report.GetText();
  }

  TTempDataFolder m_Folder;
  // The fraction is the time of day: .75 is 18:00.
  test::TTestClock m_Clock{45'000.75};
  TLogCapture m_Log;
  TStatisticCapture m_Statistics;
};

TEST_F(ErrorReport, DescribesTheErrorTheConnectionsTheStacksAndTheMemory) {
  // Connected since 44,998.5, with the clock at 45,000.75, gives 2.25 days, shown as "2 days
  // 06:00:00". The info server's 0.25 day gives "06:00:00", and the proxy that was never set shows
  // dashes.
  g_ConnectionDiagnostics.SetZephel(0, {"md1:443", 44'998.5, "B F"});
  g_ConnectionDiagnostics.SetInfo({"info:443", 45'000.5});
  constexpr std::int64_t kb = 1024;
  const std::string text = TextOf({.strClassName = "EListError",
                                   .strMessage = "boom",
                                   .nErrorNumber = 3,
                                   .strThreadInfo = "7 [Worker]",
                                   .LastExceptionStack = TExceptionStackRec{0x1A, 45'000, {0x10}},
                                   .CurrentStack = TExceptionStackRec{0x1B, 45'000, CaptureStack()},
                                   .Memory = {.nTotalPhysical = 8'000'000 * kb,
                                              .nAvailablePhysical = 2'000'000 * kb,
                                              .nAvailableVirtual = 999'999 * kb,
                                              .nProcessVirtual = kb}});
  // The diagnostics are global and would otherwise show up in the reports of later tests.
  g_ConnectionDiagnostics.Clear();

  EXPECT_THAT(text, StartsWith("Exception class : EListError\r\nException Msg : boom\r\nThread: 7 [Worker]\r\n" +
                               kSeparator + "!WARNING! - NOT SILENT MODE - Error Number : 3\r\n" + kSeparator +
                               "Info            : Client - 1.0.0.1 (Classic) - PT-BR - "));
  EXPECT_THAT(text, HasSubstr("Tempo : 2 days 06:00:00 - Servidor : md1:443 (B F) > ZephelProxy ( 23 )\r\n"
                              "Tempo : - - Servidor : - > KrovanProxy ( 42 )\r\n"
                              "Tempo : 06:00:00 - Servidor : info:443 > InfoProxy ( 19 )\r\n"));
  EXPECT_THAT(text, HasSubstr("ThreadID 0000001A\r\n[00000010] 0x10\r\n" + kSeparator + "CURRENT STACK:\r\n"));
  // 2,000,000 kb of 8,000,000 kb are free, so 75 % is in use.
  EXPECT_THAT(text, HasSubstr("Mem Load          : 75 % "));
  // The virtual total is the free part plus what the process uses: 999,999 kb + 1 kb = 1,000,000
  // kb. The free amount is low enough to be shown in red and to put LowVirtualMemory into the
  // statistic.
  EXPECT_THAT(text, EndsWith("Mem Fisica Livre / Total  : 2,000,000 kb / 8,000,000 kb  - Mem PageFile Livre / Total  : "
                             "0 kb / 0 kb - Mem Virtual Livre / Total  : "
                             "<b><span style=\"color:red\">999,999 kb</span></b> / 1,000,000 kb\r\n"));
  EXPECT_EQ(ReadFileText(m_Folder.Path("Erro.log")), text);
  EXPECT_THAT(m_Statistics.Of(stException), ElementsAre("Crash LowVirtualMemory|EListError|boom"));
  EXPECT_THAT(m_Statistics.Of(stExceptionStack), ElementsAre("Present||"));
}

TEST_F(ErrorReport, TheTypeAndTheStackDecideWhatIsShown) {
  // Feedback has a heading of its own and no error number.
  EXPECT_THAT(TextOf({.strMessage = "thanks", .etType = etFeedback}),
              AllOf(StartsWith("Feedback: thanks\r\n" + kSeparator + "Info "), Not(HasSubstr("Error Number"))));
  // Type 9 still gets the warning heading, but the memory section is left out.
  EXPECT_THAT(TextOf({.etType = TExceptionType{9}}), AllOf(StartsWith("!WARNING!"), Not(HasSubstr("Mem Load"))));
  // bSilent is not set here: the function named in the stack is what turns the report silent.
  EXPECT_THAT(TextOf({.StackLines = {{"at Detour_UxTheme_OpenThemeDataForDPI"}}}), HasSubstr("\r\nSILENT MODE - "));
}

TEST_F(ErrorReport, AnAddressInTheMessageIsNeverReadAndStaysOutOfTheStatistic) {
  const std::string message = "Access violation at address 00000008 in module + 12";
  // The report keeps the message whole, while the statistic loses the eight digits and the "+ 12",
  // so that equal errors at different addresses read the same.
  EXPECT_THAT(TextOf({.strMessage = message}), HasSubstr("Exception Msg : " + message + "\r\n"));
  // The statistic cuts a message of 300 characters to 255, and etInfo gives the kind "Info"
  // although the report is silent.
  TextOf({.strMessage = std::string(300, 'x'), .etType = etInfo, .bSilent = true});
  EXPECT_THAT(m_Statistics.Of(stException), ElementsAre("Crash|NIL EXCEPTION|Access violation at address  in module ",
                                                        "Info|NIL EXCEPTION|" + std::string(255, 'x')));
}

// The statistics of a report: its kind by how it was made, whether it had stacks, and a stack through an unknown
// function; reports from the user have no stack statistic.
TEST_F(ErrorReport, TheStatisticsTellTheKindAndTheStacks) {
  TextOf({.strClassName = "EReadError", .strMessage = "lost", .bSilent = true});
  // Stack lines given as text do not count as a stack, so this report is "Missing" too, but they
  // are searched for the unknown function.
  TextOf({.StackLines = {{"at Unknown function at TMethodImplementationIntercept+12"}}});
  TextOf({.strMessage = "idea", .etType = etBugReport, .bSilent = true});
  EXPECT_THAT(m_Statistics.Of(stException),
              ElementsAre("Silent|EReadError|lost", StartsWith("Crash|NIL EXCEPTION|"), "Silent|NIL EXCEPTION|idea"));
  EXPECT_THAT(m_Statistics.Of(stExceptionStack), ElementsAre("Missing||", "Missing||"));
  EXPECT_THAT(m_Statistics.Of(stUnknownFuncException), ElementsAre("||"));
}

TEST_F(ErrorReport, OnlyLongRunsThatEndInsideTheTextCountAsAddresses) {
  // Eight digits go, while seven stay, as do eight that end the text and those in lower case.
  // Brackets go with their contents whatever the length. Of the ten digits in FF00112233 the last
  // eight go and FF stays.
  for (const auto& [text, expected] : {std::pair{"at 00AB12CD in", "at  in"},
                                       {"at 00AB12C in", "at 00AB12C in"},
                                       {"at 00AB12CD", "at 00AB12CD"},
                                       {"x(1A2B3C)[4D]y FF00112233z", "xy FFz"},
                                       {"at 00ab12cd in", "at 00ab12cd in"}}) {
    EXPECT_EQ(RemoveHexAddresses(text), expected);
  }
}

class ErrorReportThread : public ErrorReport {
 protected:
  ErrorReportThread() {
    // The report intervals belong to the process, so each test starts a day after the one before.
    static int days = 0;
    m_Clock.SetLocal(45'000.75 + ++days);
    // The authority must be trusted and the settings must name the local server before a report is
    // sent, so both are done before the thread starts.
    m_Authority.Trust();
    m_Folder.WriteConfig("settings.json",
                         fmt::format(R"({{"error_reports":{{"server":"127.0.0.1:{}"}}}})", m_Server.Port()));
    // Ends any diversion that is in force, so that silent exceptions reach the thread started
    // next.
    DivertSilentExceptions(nullptr);
    m_Thread->Start();
  }

  // Waits until the server has seen `number` requests, counted from 1, and returns that one. If it
  // never comes, the log is printed and at() throws, which ends the test.
  TSeenHttpRequest AwaitReport(std::size_t number = 1) {
    EXPECT_TRUE(test::WaitUntil([&] { return m_Server.Requests().size() >= number; })) << m_Log.Text();
    return m_Server.Requests().at(number - 1);
  }

  // The order of these members matters: the server's certificate is issued by the authority, so
  // that is built first. The thread is declared last and so destroyed first, while the server it
  // posts to still exists.
  TTestAuthority m_Authority;
  THttpsServer m_Server{m_Authority.Issue(), [](const TSeenHttpRequest&) { return THttpAnswer{}; }};
  std::unique_ptr<TExceptionObjectThread> m_Thread = CreateExceptionObjectThread();
};

TEST_F(ErrorReportThread, TheFirstSilentExceptionIsPostedAndALaterBurstOnlyLoggedInPart) {
  TExceptionObject::SilentException(nullptr, "a&b = 100%");
  // The report is made on the other thread, so Erro.log is read only after the request has
  // arrived.
  const TSeenHttpRequest request = AwaitReport();
  const std::string saved = ReadFileText(m_Folder.Path("Erro.log"));
  EXPECT_THAT(saved, AllOf(HasSubstr("Exception Msg : a&b = 100% | "), HasSubstr("CURRENT STACK:")));
  EXPECT_EQ(request.strPath, "/software/error/");
  // The body carries the same text as the file, including the & and % of the message.
  EXPECT_EQ(request.strBody, "strVersion=1.0.0.1&str_error=" + saved + "&bSilentMode=1&nErrorType=0");
  EXPECT_EQ(FindHttpHeader(request.Headers, "User-Agent"), "Brivanto/2024 (velmar/5)");

  m_Clock.Advance(5s);
  // Twelve exceptions within half a second, 5 s after the posted one: ten are logged with
  // bSend=False, two leave no such line, and none makes another report.
  for (int i = 0; i < 12; ++i) {
    TExceptionObject::SilentException(nullptr, "burst", etInfo);
    m_Clock.Advance(40ms);
  }
  // Destroying the thread lets it finish its queue first, so the counts below are final.
  m_Thread.reset();
  EXPECT_EQ(g_ExceptionThreadID, 0U);
  EXPECT_EQ(m_Log.Count("TExceptionObjectInternal.SilentException : bSend=False burst"), 10);
  EXPECT_EQ(m_Log.Count("Exception:  Version=1.0.0.1 SilentMode=1\r\n"), 1);
}

TEST_F(ErrorReportThread, AnUnhandledExceptionAndAnEarlierStackOverflowAreNotSilent) {
  // Nothing caught this exception, so it is reported with bSilentMode=0, unlike one given to
  // SilentException.
  ExceptionHandler(std::make_exception_ptr(EListError("uncaught")));
  EXPECT_THAT(AwaitReport().strBody, AllOf(HasSubstr("Exception class : EListError\r\nException Msg : uncaught\r\n"),
                                           EndsWith("&bSilentMode=0&nErrorType=0")));
  // Plays a stack overflow noted by an earlier run: the stack record is empty, and the lines sent
  // along appear in the report instead.
  SafePostThreadMessage(g_ExceptionThreadID, WM_SEND_STACK_OVERFLOW, TExceptionStackRec{},
                        std::vector<std::string>{"StackOverflow", "4711"});
  // The clock has not moved since the first report, so reports that are not silent need no pause
  // between them.
  EXPECT_THAT(AwaitReport(2).strBody,
              AllOf(HasSubstr("EStackOverflow : SENT ON STARTUP"), HasSubstr("StackOverflow\r\n4711\r\n")));
  EXPECT_EQ(m_Log.Count("HandleRaiseException : Exception not handled"), 1);
}

TEST_F(ErrorReportThread, WithoutAnAddressReportsAreOnlySavedAndBadMessagesOnlyLogged) {
  // The thread is already running with an address in its settings; that nothing is posted below
  // shows that the address is not fixed at the start.
  m_Folder.WriteConfig("settings.json", "{}");
  // One message without a parameter and one with a number in its place: each is logged with its
  // own text, and neither makes a report.
  SafePostThreadMessage(g_ExceptionThreadID, WM_SILENT_EXCEPTION);
  SafePostThreadMessage(g_ExceptionThreadID, WM_SILENT_EXCEPTION, 5);
  // Both messages must have been handled before the log is read, and the thread has to live on for
  // the next one.
  test::Settle(g_ExceptionThreadID);
  EXPECT_TRUE(m_Log.Contains("bSend=False TExceptionObjectInternal.SilentException : NIL PARAM"));
  EXPECT_TRUE(m_Log.Contains("bSend=False TExceptionObjectInternal.SilentException : INVALID PARAM: "));
  EXPECT_FALSE(FileExists(m_Folder.Path("Erro.log")));

  // A critical exception is chosen for sending, hence bSend=True, but without an address the
  // report ends in Erro.log and the server sees no request.
  SafePostThreadMessage(g_ExceptionThreadID, WM_SILENT_EXCEPTION,
                        TExceptionParams{.strMsg = "grave", .etType = etCriticalException});
  m_Thread.reset();
  EXPECT_TRUE(m_Log.Contains("bSend=True grave"));
  EXPECT_TRUE(FileExists(m_Folder.Path("Erro.log")));
  EXPECT_TRUE(m_Server.Requests().empty());
}

}  // namespace
}  // namespace velmar
