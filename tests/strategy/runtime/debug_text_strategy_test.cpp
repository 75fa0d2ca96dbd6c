// The text strategy under the debugger: runs that stop at bar and line breakpoints, pause after a tenth of a second of
// the driven clock and go on, steps at the end of the series, deferred full recalculations and the console line that
// its listeners hear of.
#include "strategy/runtime/language_debug_text_strategy.h"

#include <gmock/gmock.h>

#include <chrono>
#include <stdexcept>

#include "support/log_capture.h"
#include "trade_strategy_fixture.h"

namespace velmar {
namespace {

using testing::ElementsAre;

struct TStarts final : ILanguageStrategyNotifiable {
  void OnNewData(TBasicStrategy&, std::int32_t nStart) override { starts.push_back(nStart); }
  std::vector<std::int32_t> starts;
};

// Hears of each console line; one that takes a millisecond lets the driven clock move while a run goes on.
struct TConsole final : ILanguageDebugTextNotifiable {
  void OnDebugText(TLanguageDebugTextStrategy& Sender) override {
    lines.push_back(Sender.ConsoleText().strText);
    if (pClock) pClock->Advance(std::chrono::milliseconds(1));
    if (bThrow) throw std::runtime_error("gone");
  }
  std::vector<std::string> lines;
  test::TTestClock* pClock = nullptr;
  bool bThrow = false;
};

class DebugTextStrategy : public test::TTradeStrategyTest {
 protected:
  TLanguageDebugTextStrategy& Debug(std::string_view text, int nBars) {
    Dailies(std::vector<test::TOHLC>(static_cast<std::size_t>(nBars), test::TOHLC{10, 11, 9, 10}));
    strategy.reset();
    auto compiled = test::CompileStrix(text);
    EXPECT_TRUE(compiled.bParsed) << (compiled.Errors().empty() ? "" : compiled.Errors()[0].strMessage);
    compiled.Description->SetSourceFileName("Test");
    auto created =
        TLanguageDebugTextStrategy::Create(view.get(), std::move(compiled.Description), false, 1, routingSettings);
    debug = created.get();
    strategy = std::move(created);
    debug->AddNotifiable(&listener);
    return *debug;
  }
  // A variable of the main program, between runs.
  double Float(std::int32_t nOffset) const {
    const TLanguageDebugVirtualMachine& vm = *debug->DebugMachine();
    return std::bit_cast<double>(vm.ControlStack().at(static_cast<std::size_t>(vm.StackTop() + nOffset)));
  }

  TLanguageDebugTextStrategy* debug = nullptr;
  TStarts listener;
};

constexpr std::string_view c_strCounting =
    "VAR A: FLOAT;\n"
    "BEGIN\n"
    "  A := A + 1;\n"
    "  IF CurrentBar = 4 THEN\n"
    "    A := A + 10;\n"
    "END";

TEST_F(DebugTextStrategy, ADateBreakpointStopsTheRunOnItsBar) {
  Debug(c_strCounting, 8);
  EXPECT_TRUE(debug->Stopped()) << "a new program waits";
  debug->AddDateBreakpoint(Q(3));
  debug->Run();
  EXPECT_TRUE(debug->Stopped());
  EXPECT_FALSE(debug->ChunkPaused());
  EXPECT_EQ(debug->GetCalculatingPos(), 3);
  EXPECT_EQ(Float(0), 3) << "bars 0 to 2 ran";
  std::int32_t line = -1;
  TDateTime date = 0;
  EXPECT_TRUE(debug->GetExecutingPos(line, date));
  EXPECT_EQ(date, Day(4));
  // It goes on from there to the end.
  debug->Run();
  EXPECT_FALSE(debug->Stopped());
  EXPECT_EQ(debug->GetCalculatingPos(), 8);
  // A run through the end leaves the machine as it was before the last two bars, which updates run again: after bar 5.
  EXPECT_EQ(Float(0), 16);
  EXPECT_FALSE(debug->GetExecutingPos(line, date));
  // The bars 0 to 6 were told one by one, and the end of the runs.
  EXPECT_EQ(listener.starts.size(), 7u + 2u);
}

TEST_F(DebugTextStrategy, ALineBreakpointStopsInsideItsBar) {
  Debug(c_strCounting, 8);
  debug->AddLineBreakpoint(5, "Test");
  debug->Run();
  EXPECT_TRUE(debug->Stopped());
  EXPECT_EQ(debug->GetCalculatingPos(), 4);
  std::int32_t line = -1;
  TDateTime date = 0;
  EXPECT_TRUE(debug->GetExecutingPos(line, date));
  EXPECT_EQ(line, 5);
  std::string name, value;
  ASSERT_EQ(debug->GetLocalVariablesCount(false), 1);
  EXPECT_TRUE(debug->GetLocalVariable(0, name, value, false));
  EXPECT_EQ(name + " " + value, "A 5.00");
  EXPECT_EQ(debug->GetDebugFileName(), "Test");
  debug->ClearLineBreakpoints();
  debug->Run();
  EXPECT_FALSE(debug->Stopped());
  EXPECT_EQ(Float(0), 16) << "as it was after bar 5";
}

TEST_F(DebugTextStrategy, AStepAtTheEndOfTheSeriesStopsOrRunsOnByItsKind) {
  // On the last bar a step over and a step into take two steps to finish it (line 3, then the END), a step until the
  // return one: the main program has no return to stop before.
  struct TCase {
    const char* strStep;
    void (TLanguageDebugTextStrategy::*Step)();
    int nSteps;
    bool bStopped;
  };
  const TCase cases[] = {{"StepOver", &TLanguageDebugTextStrategy::StepOver, 2, true},
                         {"TraceInto", &TLanguageDebugTextStrategy::TraceInto, 2, false},
                         {"RunUntilReturn", &TLanguageDebugTextStrategy::RunUntilReturn, 1, false}};
  for (const TCase& c : cases) {
    Debug("VAR A: FLOAT;\nBEGIN\n  A := 1;\nEND", 3);
    debug->AddDateBreakpoint(Q(2));
    debug->Run();
    ASSERT_EQ(debug->GetCalculatingPos(), 2) << c.strStep;
    for (int step = 1; step < c.nSteps; ++step) {
      (debug->*c.Step)();
      EXPECT_EQ(debug->GetCalculatingPos(), 2) << c.strStep;
      EXPECT_TRUE(debug->Stopped()) << c.strStep;
    }
    (debug->*c.Step)();
    EXPECT_EQ(debug->GetCalculatingPos(), 3) << c.strStep;
    EXPECT_EQ(debug->Stopped(), c.bStopped) << c.strStep;
  }
}

TEST_F(DebugTextStrategy, ALongRunPausesEveryTenthOfASecondAndGoesOn) {
  TLogCapture log;
  Debug("VAR A: FLOAT;\nBEGIN\n  A := A + 1;\n  ConsoleLog(\"bar\", 255);\nEND", 1000);
  TConsole console;
  console.pClock = &clock;
  debug->AddSubscriber(&console);
  std::vector<std::int32_t> progress;
  debug->DebugMachine()->SetOnProgressUpdate(
      [&](std::int32_t nProgress, const std::string&) { progress.push_back(nProgress); });
  // Each bar takes a millisecond: bars 0 to 100 take 101 ms.
  debug->Run();
  EXPECT_TRUE(debug->ChunkPaused());
  EXPECT_FALSE(debug->Stopped());
  EXPECT_EQ(debug->GetCalculatingPos(), 101);
  EXPECT_EQ(console.lines.size(), 101u);
  EXPECT_EQ(debug->ConsoleText().strText, "bar");
  EXPECT_EQ(debug->ConsoleText().clColor, 255);
  // A full recalculation waits for the run.
  debug->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  EXPECT_TRUE(log.Contains("TLanguageDebugTextStrategy.OnNewData: full recalc deferred"));
  EXPECT_FALSE(debug->FullRecalcScheduled());
  debug->Run();
  EXPECT_EQ(debug->GetCalculatingPos(), 202);
  int runs = 2;
  while (debug->ChunkPaused() && runs < 20) {
    debug->Run();
    ++runs;
  }
  EXPECT_EQ(runs, 10);
  EXPECT_EQ(debug->GetCalculatingPos(), 1000);
  EXPECT_FALSE(debug->Stopped());
  EXPECT_EQ(console.lines.size(), 1000u);
  // From bar 501 on the run is older than half a second: bars 510, 520 ... 990 report.
  ASSERT_EQ(progress.size(), 49u);
  EXPECT_EQ(progress.front(), 51);
  EXPECT_EQ(progress.back(), 99);
  EXPECT_TRUE(log.Contains("TLanguageDebugTextStrategy.Run: pending full recalc scheduled"));
  EXPECT_TRUE(debug->FullRecalcScheduled());
  // The recalculation runs when the timer fires.
  console.lines.clear();
  console.pClock = nullptr;
  clock.RunFor(std::chrono::milliseconds(TLanguageDebugTextStrategy::c_nFullRecalcMs + 1));
  EXPECT_FALSE(debug->FullRecalcScheduled());
  EXPECT_EQ(console.lines.size(), 1000u);
}

TEST_F(DebugTextStrategy, ACancelEndsALongRunAtTheNextReport) {
  Debug("BEGIN\n  ConsoleLog(\"bar\", 255);\nEND", 1000);
  TConsole console;
  console.pClock = &clock;
  debug->AddSubscriber(&console);
  std::atomic<bool> cancel = false;
  std::vector<std::int32_t> progress;
  debug->DebugMachine()->SetCancelFlag(&cancel);
  debug->DebugMachine()->SetOnProgressUpdate(
      [&](std::int32_t nProgress, const std::string&) { progress.push_back(nProgress); });
  // The sixth slice, from bar 505, reports from bar 510 on and pauses at 606.
  for (int run = 0; run < 6; ++run) debug->Run();
  ASSERT_EQ(debug->GetCalculatingPos(), 606);
  ASSERT_FALSE(progress.empty());
  cancel = true;
  debug->Run();
  EXPECT_EQ(debug->GetCalculatingPos(), 610);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_FALSE(debug->ChunkPaused());
  EXPECT_TRUE(debug->FatalError());
  EXPECT_EQ(debug->GetFatalErrorMsg(), "Execution aborted by the user");
}

TEST_F(DebugTextStrategy, ARunThatRunsShortOfMemoryEndsWithAFatalError) {
  Debug(c_strCounting, 8);
  debug->DebugMachine()->SetMemoryQuery([] { return std::int64_t{200} * 1024 * 1024; });
  debug->Run();
  EXPECT_TRUE(debug->Stopped());
  EXPECT_TRUE(debug->FatalError());
  EXPECT_EQ(debug->GetFatalErrorMsg(), "Execution was aborted due to high memory usage");
  EXPECT_EQ(debug->GetCalculatingPos(), 0);
}

TEST_F(DebugTextStrategy, NewDataOnTheLastBarStopsAtABreakpoint) {
  Debug(c_strCounting, 8);
  debug->Run();
  ASSERT_FALSE(debug->Stopped());
  int stops = 0;
  debug->SetOnVMStopped([&](TLanguageDebugTextStrategy&) { ++stops; });
  debug->AddLineBreakpoint(3, "Test");
  debug->OnNewData(view.get(), 7, TDataChangeAction::caEdited);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(debug->Stopped());
  EXPECT_EQ(debug->GetCalculatingPos(), 7);
  // Stopped, it ignores new data.
  debug->OnNewData(view.get(), 7, TDataChangeAction::caEdited);
  EXPECT_EQ(stops, 1);
}

TEST_F(DebugTextStrategy, TheLoadingOfThePriceActionSeriesIsReportedUntilItHasLoaded) {
  Minutes({{10, 11, 9, 10}, {10, 11, 9, 10}});
  strategy.reset();
  auto created = TLanguageDebugTextStrategy::Create(view.get(), test::CompileStrix("BEGIN\nEND").Description, false, 1,
                                                    routingSettings);
  std::vector<std::int32_t> reports;
  created->DebugMachine()->SetOnProgressUpdatePriceAction([&](std::int32_t nProgress, TDateTime dtDay) {
    EXPECT_EQ(dtDay, 0) << "no tick yet";
    reports.push_back(nProgress);
  });
  created->SetConfigs({.bExecuteonPriceAction = true});
  ASSERT_NE(created->PriceActionSerie(), nullptr);
  const std::int32_t progress = created->PriceActionSerie()->GetLoadingProgress();
  ASSERT_LT(progress, 100);
  EXPECT_THAT(reports, ElementsAre(progress));
  // Every half second while it loads.
  clock.RunFor(std::chrono::milliseconds(1001));
  EXPECT_THAT(reports, ElementsAre(progress, progress, progress));
  strategy = std::move(created);
}

TEST_F(DebugTextStrategy, AFullRecalculationWaitsForItsTimerAndNewDataWaitForIt) {
  Debug(c_strCounting, 8);
  debug->Run();
  int stops = 0;
  debug->SetOnVMStopped([&](TLanguageDebugTextStrategy&) { ++stops; });
  debug->AddLineBreakpoint(3, "Test");
  debug->OnNewData(view.get(), 0, TDataChangeAction::caEdited);
  EXPECT_TRUE(debug->FullRecalcScheduled());
  debug->OnNewData(view.get(), 7, TDataChangeAction::caEdited);
  EXPECT_EQ(stops, 0) << "ignored while the recalculation waits";
  EXPECT_FALSE(debug->Stopped());
  clock.RunFor(std::chrono::milliseconds(TLanguageDebugTextStrategy::c_nFullRecalcMs + 1));
  EXPECT_FALSE(debug->FullRecalcScheduled());
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(debug->Stopped());
  EXPECT_EQ(debug->GetCalculatingPos(), 7);
}

TEST_F(DebugTextStrategy, AListenerThatThrowsIsDroppedAndTheOthersHear) {
  TLogCapture log;
  Debug("BEGIN\nEND", 3);
  TConsole first, failing, last;
  failing.bThrow = true;
  debug->AddSubscriber(&first);
  debug->AddSubscriber(&failing);
  debug->AddSubscriber(&last);
  debug->PushBackDebugText("one", 1);
  debug->PushBackDebugText("two", 2);
  EXPECT_THAT(first.lines, ElementsAre("one", "two"));
  EXPECT_THAT(failing.lines, ElementsAre("one"));
  EXPECT_THAT(last.lines, ElementsAre("one", "two"));
  EXPECT_TRUE(log.Contains("TLanguageDebugTextStrategy.NotifySubscribers=gone")) << log.Text();
}

}  // namespace
}  // namespace velmar
