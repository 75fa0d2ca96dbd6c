#include "core/safe_post.h"

#include <gmock/gmock.h>

#include <fstream>
#include <numeric>
#include <thread>
#include <utility>

#include "core/mailboxes.h"
#include "core/post_retry.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using namespace test;
using testing::ElementsAre;
using testing::EndsWith;

class SafePosting : public testing::Test {
 protected:
  ~SafePosting() override {
    ResetSafePosting();
    TMessageLoop::Current().SetCapacity(SIZE_MAX);
    // What a test posted to this thread and never read would take room from the next test's queue.
    PumpMessages();
  }

  // Before anything of the fixture: the tests count what arrives on this thread and fill its queue to the brim.
  TLeftoversDropped leftovers;
  TTempDataFolder folder;
  TTestClock clock{EncodeDateTime(2025, 3, 7, 10, 0, 0, 0)};
  TLogCapture log;
  TRecordingWindow window;
};

TEST_F(SafePosting, RefusedPostsArriveInCallOrderOnceThereIsRoom) {
  std::vector<TMessageID> order;
  const TMessageWindow second([&](TMessage& message) { order.push_back(message.ID()); });
  const TMessageWindow third([&](TMessage& message) { order.push_back(message.Get<int>()); });
  TMessageLoop::Current().SetCapacity(1);
  for (int id = 1; id <= 5; ++id) SafePostMessage(id % 2 ? second.Handle() : third.Handle(), id, id);
  PumpMessages();
  SafePostMessage(second.Handle(), 6);
  clock.RunFor(400ms);
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(log.Count("primeira mensagem acumulada : WM_DESTROY"), 1) << log.Text();

  log.Take();
  clock.RunFor(1s);
  SafePostMessage(second.Handle(), 7);
  EXPECT_THAT(log.Take(), ElementsAre(EndsWith(") : esvaziamos a lista")));
}

// What was posted to a receiver that is gone is dropped after its ten attempts. No post to that receiver's thread can
// free the emptied queue then, so it goes at once, and the posts of every thread take the lock-free way again.
TEST_F(SafePosting, TheQueueOfAGoneReceiverGoesOnceEmptiedAndPostsGoOutWithoutTheLockAgain) {
  TThreadID goneThread = 0;
  {
    TThread ended("Ended", [] {});
    ended.Start();
    ended.WaitFor();
    goneThread = ended.ThreadID();
  }
  const TWindowHandle goneWindow = TRecordingWindow().Handle();
  const struct {
    TReceiver Gone;
    std::string strDropped;
    TThreadID nQueueThread;
  } cases[] = {{goneWindow, fmt::format("Handle={} Msg=WM_CLOCK", goneWindow), 0},
               {goneThread, fmt::format("ThreadID={} Msg=WM_CLOCK", goneThread), goneThread}};
  for (const auto& [gone, strDropped, nQueueThread] : cases) {
    SafePost(gone, TMessage(WM_CLOCK));
    clock.RunFor(900ms);
    const std::uint64_t whileWaiting = LockedPostCount();
    SafePostMessage(window.Handle(), WM_CONNECT);
    EXPECT_EQ(LockedPostCount(), whileWaiting + 1) << "a post while a message waits takes the lock";

    clock.RunFor(100ms);
    EXPECT_TRUE(log.Contains("#Silent#TSafeMessageObject.TryFlushQueue: Dropped message " + strDropped)) << log.Text();
    EXPECT_TRUE(log.Contains(fmt::format("(ThreadID={}) : esvaziamos a lista", nQueueThread))) << log.Text();
    const std::uint64_t emptied = LockedPostCount();
    for (int i = 0; i < 3; ++i) SafePostMessage(window.Handle(), WM_CONNECT);
    EXPECT_EQ(LockedPostCount(), emptied);
    EXPECT_EQ(window.TakeIDs().size(), 4u);
    log.Take();
  }
}

TEST_F(SafePosting, PostsOfManyThreadsAtOnceAllArriveEachThreadsInItsOrder) {
  constexpr int c_nThreads = 4, c_nPosts = 500;
  std::vector<std::vector<int>> arrived(c_nThreads);
  const TMessageWindow receiver([&](TMessage& message) {
    const auto [thread, sequence] = message.Get<std::pair<int, int>>();
    arrived[thread].push_back(sequence);
  });
  std::vector<std::thread> posters;
  for (int thread = 0; thread < c_nThreads; ++thread) {
    posters.emplace_back([&, thread] {
      for (int sequence = 0; sequence < c_nPosts; ++sequence)
        SafePostMessage(receiver.Handle(), 1, std::pair(thread, sequence));
    });
  }
  for (std::thread& poster : posters) poster.join();
  PumpMessages();
  std::vector<int> expected(c_nPosts);
  std::iota(expected.begin(), expected.end(), 0);
  for (int thread = 0; thread < c_nThreads; ++thread) EXPECT_EQ(arrived[thread], expected) << thread;
}

TEST_F(SafePosting, AMessageRefusedTenTimesIsDroppedAndTheNextTakesItsPlace) {
  const TThread stuck("Stuck", [] {});
  stuck.Loop().SetCapacity(0);
  const auto payload = std::make_shared<int>();
  SafePostThreadMessage(stuck.ThreadID(), WM_CLOCK, payload);
  SafePostThreadMessage(stuck.ThreadID(), WM_CONNECT);
  clock.RunFor(800ms);
  EXPECT_EQ(payload.use_count(), 2);
  clock.RunFor(100ms);
  EXPECT_EQ(payload.use_count(), 1);
  EXPECT_TRUE(log.Contains(fmt::format(
      "#Silent#TSafeMessageObject.TryFlushQueue: Dropped message ThreadID={} Msg=WM_CLOCK", stuck.ThreadID())));
  EXPECT_EQ(log.Count("CurrentStack: "), 1);

  stuck.Loop().SetCapacity(1);
  clock.RunFor(100ms);
  EXPECT_EQ(stuck.Loop().TryGet().value().ID(), WM_CONNECT);
}

TEST_F(SafePosting, TheBacklogIsCountedAtEachHundredthMessage) {
  const TThread stuck("Stuck", [] {});
  stuck.Loop().SetCapacity(0);
  // Every tenth attempt drops the oldest, so 110 posts leave 100 waiting.
  for (int i = 0; i < 109; ++i) SafePostThreadMessage(stuck.ThreadID(), WM_CLOCK);
  EXPECT_FALSE(log.Contains("Count="));
  SafePostThreadMessage(stuck.ThreadID(), WM_CONNECT);
  EXPECT_TRUE(log.Contains(fmt::format("InnerPostMessage Handle/Thread {} Count=100", stuck.ThreadID())));
  EXPECT_TRUE(log.Contains("InnerPostMessage MsgID WM_CLOCK Count=99"));
}

TEST_F(SafePosting, ARefusedWindowPostIsDescribedToTheRegisteredWindow) {
  const TRecordingWindow loader;
  SetCriticalErrorHandle(window.Handle(), WM_CRITICAL_ERROR);
  SetSafeMessageMainHandle(loader.Handle());
  SafePostMessage(loader.Handle(), WM_QUOTE_SIGNAL);
  const TWindowHandle gone = TRecordingWindow().Handle();
  SafePostMessage(gone, WM_CLOCK);

  ASSERT_EQ(window.Messages().size(), 1u);
  const auto report = window.Messages()[0].Take<TCriticalErrorMsgDescription>();
  EXPECT_EQ(report.aHandle, gone);
  EXPECT_EQ(report.nNextMsg, WM_CLOCK);
  EXPECT_EQ(report.nLastDataLoaderMsg, WM_QUOTE_SIGNAL);
  EXPECT_EQ(report.nLastSysErrCode, 1400);
  EXPECT_EQ(report.nCountPending, 1);
  EXPECT_EQ(report.strLastMsgSend, fmt::format(" CurThreadID={} Handle={} ThreadID=0 Message=WM_QUOTE_SIGNAL",
                                               GetCurrentThreadID(), loader.Handle()));
}

// A thread's refusals are reported only once more than a thousand posts in a row found older messages stuck.
TEST_F(SafePosting, AThreadThatStaysFullIsReportedAfterAThousandPostsBehindItsBacklog) {
  const TThread stuck("Stuck", [] {});
  stuck.Loop().SetCapacity(0);
  SetCriticalErrorHandle(window.Handle(), WM_CRITICAL_ERROR);
  for (int i = 0; i < 1001; ++i) SafePostThreadMessage(stuck.ThreadID(), WM_CLOCK);
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_FALSE(log.Contains("Enviado ao main:"));

  SafePostThreadMessage(stuck.ThreadID(), WM_CONNECT);
  ASSERT_EQ(window.Messages().size(), 1u);
  const auto report = window.Messages()[0].Take<TCriticalErrorMsgDescription>();
  EXPECT_EQ(report.aHandle, NoWindow);
  EXPECT_EQ(report.nThreadID, stuck.ThreadID());
  EXPECT_EQ(report.nNextMsg, WM_CONNECT);
  EXPECT_EQ(report.nLastSysErrCode, 0);
  // Each tenth of the 1,001 attempts behind the first post dropped the oldest.
  EXPECT_EQ(report.nCountPending, 902);
  EXPECT_TRUE(
      log.Contains(fmt::format("SysErrorCode=0 Enviado ao main: ThreadID={} MsgID=WM_CONNECT", stuck.ThreadID())));
}

// A post through an address that was looked up once goes out at once only while nothing waits anywhere; otherwise it
// queues behind what was refused, as any post does. Either way the diagnostics have it as their last delivery.
TEST_F(SafePosting, APostThroughAnAddressNeverOvertakesWhatWaitsAndIsRecordedAsDelivered) {
  std::vector<TMessageID> order;
  const TMessageWindow loader([&](TMessage& message) { order.push_back(message.ID()); });
  const TReceiverAddress address(loader.Handle());
  SetCriticalErrorHandle(window.Handle(), WM_CRITICAL_ERROR);
  SetSafeMessageMainHandle(loader.Handle());
  SafePost(address, TMessage(WM_QUOTE_SIGNAL));
  const TWindowHandle gone = TRecordingWindow().Handle();
  SafePostMessage(gone, WM_CLOCK);
  ASSERT_EQ(window.Messages().size(), 1u);
  const auto report = window.Messages()[0].Take<TCriticalErrorMsgDescription>();
  EXPECT_EQ(report.nLastDataLoaderMsg, WM_QUOTE_SIGNAL);
  EXPECT_EQ(report.strLastMsgSend, fmt::format(" CurThreadID={} Handle={} ThreadID=0 Message=WM_QUOTE_SIGNAL",
                                               GetCurrentThreadID(), loader.Handle()));
  ResetSafePosting();
  PumpMessages();
  order.clear();

  TMessageLoop::Current().SetCapacity(1);
  SafePost(address, TMessage(1));
  SafePost(address, TMessage(2));  // refused: waits
  SafePostMessage(loader.Handle(), 3);
  PumpMessages();
  // There is room now, but 2 and 3 wait: 4 goes behind them.
  SafePost(address, TMessage(4));
  clock.RunFor(400ms);
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 4));
}

TEST_F(SafePosting, AMailboxTakesPostsOnlyWhileItsWindowLives) {
  int received = 0;
  {
    const TPublishedWindow published(g_ReplayManagerHandle, [&](TMessage&) { ++received; });
    SafePostMessage(g_ReplayManagerHandle, WM_CLOCK);
    PumpMessages();
  }
  SafePostMessage(g_ReplayManagerHandle, WM_CLOCK);
  SafePostThreadMessage(g_FilesThreadID, WM_CONNECT);
  clock.RunFor(200ms);
  EXPECT_EQ(received, 1);
  EXPECT_TRUE(log.Contains("SafePostMessage: [EmptyHandle] | Message=WM_CLOCK"));
  EXPECT_TRUE(log.Contains("SafePostThreadMessage: [EmptyHandle] | Message=WM_CONNECT"));
  EXPECT_EQ(log.Count("Invalid Handle and ThreadId\r\n"), 2);
  EXPECT_EQ(log.Lines().size(), 4u);
}

TEST_F(SafePosting, ALostPostIsWrittenToTheDaysFileOnce) {
  // The file begins a day once in the process, and earlier tests may have begun 9 March already: a post lost on the
  // 8th makes the 9th a new day, whatever ran before.
  clock.SetLocal(EncodeDateTime(2025, 3, 8, 23, 59, 0, 0));
  EXPECT_FALSE(BrivantoPostThreadMessage(1, TMessage(WM_CONNECT), 0));
  clock.SetLocal(EncodeDateTime(2025, 3, 9, 10, 0, 0, 0));
  EXPECT_TRUE(BrivantoPostMessage(window.Handle(), TMessage(WM_CLOCK), 3));
  TMessageLoop::Current().SetCapacity(0);
  EXPECT_FALSE(BrivantoPostMessage(window.Handle(), TMessage(WM_CLOCK), 3));
  EXPECT_FALSE(BrivantoPostThreadMessage(1, TMessage(WM_CONNECT), 0));

  std::ifstream file(folder.Path("Logs/PostMessageError_2025_03_09.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  EXPECT_THAT(lines, ElementsAre(testing::HasSubstr("10:00:00 : ********** FirstEntry "),
                                 EndsWith(" : BrivantoPostMessage: msg perdida : 1122 SysLastError=1816\r"),
                                 EndsWith(" : BrivantoPostThreadMessage: msg perdida : 1124 SysLastError=1444\r")));
}

}  // namespace
}  // namespace velmar
