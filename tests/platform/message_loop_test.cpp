#include "platform/message_loop.h"

#include <gmock/gmock.h>

#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <future>
#include <mutex>
#include <span>
#include <thread>

#include "platform/answer_wait.h"
#include "platform/awake_post.h"
#include "platform/awake_wait.h"
#include "platform/busy_machine.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/thread.h"
#include "platform/unhurried_post.h"
#include "support/loops.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using namespace test;
using testing::ElementsAre;

struct TSocketPair {
  TSocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Ends), 0); }
  ~TSocketPair() {
    for (const int end : Ends) close(end);
  }
  void Send() const { EXPECT_EQ(write(Ends[1], "x", 1), 1); }
  void Receive() const {
    char byte = 0;
    EXPECT_EQ(read(Ends[0], &byte, 1), 1);
  }

  int Ends[2] = {};
};

// Runs `body` in a message of the sender's loop, and `whileInside` here while that message has not ended; returns
// once the sender has come back to its loop.
void InsideAMessage(const TLoopThread& sender, const std::function<void()>& body,
                    const std::function<void()>& whileInside) {
  std::promise<void> checked;
  std::shared_future<void> release = checked.get_future().share();
  std::atomic<bool> ran = false;
  ASSERT_TRUE(PostTask(sender.ThreadID(), [&] {
    body();
    ran = true;
    release.wait();
  }));
  if (WaitUntil([&] { return ran.load(); })) {
    whileInside();
  } else {
    ADD_FAILURE() << "The sender did not run the message";
  }
  checked.set_value();
  Settle(sender.ThreadID());
}

// How the tests have a wake-up posted: at once, as the library posts most.
void PostNow(TReceiver receiver, TMessageID id) { Post(receiver, id); }

// Asks, in the message or export under way, for an unhurried wake-up (5) of the window and then a plain one (6).
void AskForBothWakeUps(TWindowHandle window) {
  PostUnhurriedAtMessageEnd(window, 5, PostNow);
  PostAtMessageEnd(window, 6, PostNow);
}

// Runs this thread's loop until the receiver has had two wake-ups, and returns them in the order that they came.
std::vector<TMessageID> PumpTwoWakeUps(TRecordingWindow& receiver) {
  std::vector<TMessageID> ids;
  EXPECT_TRUE(PumpUntil([&] {
    std::ranges::copy(receiver.TakeIDs(), std::back_inserter(ids));
    return ids.size() >= 2;
  }));
  return ids;
}

TEST(Message, GivesItsPayloadBackOnlyUnderTheSameTypes) {
  TMessage message(7, 42, std::make_unique<std::string>("order"));
  EXPECT_EQ(message.Find<int>(), nullptr);
  EXPECT_THROW(message.Get<std::string>(), EInvalidCast);

  const auto [broker, text] = message.Take<int, std::unique_ptr<std::string>>();
  EXPECT_EQ(broker, 42);
  EXPECT_EQ(*text, "order");
  EXPECT_FALSE(message.HasPayload());
  EXPECT_THROW(message.Get<int>(), EInvalidCast);
}

// A payload that its maker returns is made where the message keeps it: a record that cannot be moved or copied is
// carried all the same, filled through Get, and read back under its own type only.
TEST(Message, APayloadMadeInPlaceIsWhatItsMakerReturnedAndIsNeverMoved) {
  struct TFixed {
    explicit TFixed(std::string text) : strText(std::move(text)) {}
    TFixed(const TFixed&) = delete;
    TFixed& operator=(const TFixed&) = delete;
    std::string strText;
    std::int64_t nQtd = 0;
  };
  int made = 0;
  TMessage message = TMessage::Made(1208, [&] {
    ++made;
    return TFixed("PETR4");
  });
  EXPECT_EQ(made, 1);
  EXPECT_EQ(message.ID(), 1208);
  message.Get<TFixed>().nQtd = 300;
  TMessage posted = std::move(message);
  const TFixed& fixed = posted.Get<TFixed>();
  EXPECT_EQ(fixed.strText, "PETR4");
  EXPECT_EQ(fixed.nQtd, 300);
  EXPECT_EQ(posted.Find<std::string>(), nullptr);
}

// Payloads made on one thread and destroyed on another, as posts are, of sizes that share a pool or not, over aligned,
// and too large to be pooled: each comes back whole and as aligned as its type, and each is destroyed once.
TEST(Message, PayloadsMadeOnOneThreadAndDestroyedOnAnotherKeepTheirValuesAndAlignment) {
  struct alignas(16) TWide {
    std::int64_t nFirst;
    std::int64_t nSecond;
  };
  struct TLarge {
    std::array<std::uint8_t, 3000> Bytes;
  };
  const auto tracked = std::make_shared<int>();
  constexpr int rounds = 300;
  std::vector<TMessage> messages;
  for (int i = 0; i < rounds; ++i) {
    TLarge large{};
    large.Bytes.fill(static_cast<std::uint8_t>(i));
    messages.emplace_back(1, i);
    messages.emplace_back(2, static_cast<char>(i), TWide{i, -i});
    messages.emplace_back(3, std::string(static_cast<std::size_t>(i), 'x'), tracked);
    messages.emplace_back(4, large);
  }
  EXPECT_EQ(tracked.use_count(), rounds + 1);
  std::thread([&] {
    for (int i = 0; i < rounds; ++i) {
      TMessage* round = &messages[static_cast<std::size_t>(i) * 4];
      EXPECT_EQ(round[0].Get<int>(), i);
      auto& [letter, wide] = round[1].Get<char, TWide>();
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&wide) % 16, 0U);
      EXPECT_EQ(letter, static_cast<char>(i));
      EXPECT_EQ(wide.nFirst, i);
      EXPECT_EQ(wide.nSecond, -i);
      EXPECT_EQ(std::get<0>(round[2].Get<std::string, std::shared_ptr<int>>()).size(), static_cast<std::size_t>(i));
      EXPECT_EQ(round[3].Get<TLarge>().Bytes[2999], static_cast<std::uint8_t>(i));
    }
    messages.clear();
  }).join();
  EXPECT_EQ(tracked.use_count(), 1);

  // The next ones take the pieces that were freed there.
  for (int i = 0; i < rounds; ++i) {
    TMessage message(2, 'a', TWide{i, i});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&std::get<1>(message.Get<char, TWide>())) % 16, 0U);
    EXPECT_EQ(std::get<1>(message.Get<char, TWide>()).nSecond, i);
  }
}

TEST(MessageLoop, WakeUpsAskedForInAMessageArePostedOnceEachWhenItIsDone) {
  TRecordingWindow receiver;
  const TWindowHandle window = receiver.Handle();
  const TLoopThread sender;
  InsideAMessage(
      sender,
      [&] {
        EXPECT_TRUE(IsHandlingOwnMessage());
        for (const TMessageID id : {5, 6, 5, 6, 7}) PostAtMessageEnd(window, id, PostNow);
      },
      [&] { EXPECT_THAT(receiver.TakeIDs(), testing::IsEmpty()); });
  EXPECT_THAT(receiver.TakeIDs(), ElementsAre(5, 6, 7));

  // More receivers than it keeps: those beyond are posted at once, and none is lost.
  std::vector<TRecordingWindow> many(20);
  sender.Run([&] {
    for (TRecordingWindow& each : many) PostAtMessageEnd(each.Handle(), 8, PostNow);
  });
  Settle(sender.ThreadID());
  for (TRecordingWindow& each : many) EXPECT_THAT(each.TakeIDs(), ElementsAre(8));

  // Outside a message of its own loop, as on a host's thread, the post is made at once.
  EXPECT_FALSE(IsHandlingOwnMessage());
  PostAtMessageEnd(window, 9, PostNow);
  EXPECT_THAT(receiver.TakeIDs(), ElementsAre(9));
}

TEST(MessageLoop, AScopeOnAThreadWithoutAMessageHoldsItsWakeUpsUntilTheOutermostEnds) {
  TRecordingWindow receiver;
  const TWindowHandle window = receiver.Handle();
  // The window is on this thread's loop, which is not pumped meanwhile: that would end the scope's wait early.
  const TMessageLoop& loop = TMessageLoop::Current();
  {
    const TMessageEndScope outer;
    EXPECT_TRUE(IsHandlingOwnMessage());
    {
      const TMessageEndScope inner;
      for (const TMessageID id : {5, 6, 5}) PostAtMessageEnd(window, id, PostNow);
    }
    EXPECT_EQ(loop.PendingCount(), 0U);
    PostAtMessageEnd(window, 7, PostNow);
    EXPECT_EQ(loop.PendingCount(), 0U);
  }
  EXPECT_EQ(loop.PendingCount(), 3U);
  EXPECT_THAT(receiver.TakeIDs(), ElementsAre(5, 6, 7));
  EXPECT_FALSE(IsHandlingOwnMessage());

  // Within a message of the thread's own loop, the message's end posts them, not the scope's.
  const TLoopThread sender;
  InsideAMessage(
      sender,
      [&] {
        { const TMessageEndScope scope; }
        PostAtMessageEnd(window, 8, PostNow);
        { const TMessageEndScope scope; }
      },
      [&] { EXPECT_THAT(receiver.TakeIDs(), testing::IsEmpty()); });
  EXPECT_THAT(receiver.TakeIDs(), ElementsAre(8));
}

// What a thread posts inside an export while it hands a request over joins the receiver's queue at once, and wakes
// the receiver only as the export ends, in the order posted. Outside the hand-over, outside an export, and within a
// message of a thread's own loop, a post wakes its receiver at once.
TEST(MessageLoop, APostHandedOverInsideAnExportWakesItsReceiverAsTheExportEnds) {
  std::mutex guard;
  std::vector<TMessageID> taken;
  const TLoopThread receiver([&](const TMessage& message) {
    const std::lock_guard lock(guard);
    taken.push_back(message.ID());
  });
  const auto takenIDs = [&] {
    const std::lock_guard lock(guard);
    return taken;
  };
  const auto takes = [&](TMessageID id) { return WaitUntil([&] { return std::ranges::count(takenIDs(), id) == 1; }); };
  const std::shared_ptr<TMessageLoop> loop = TMessageLoop::Find(receiver.ThreadID());
  ASSERT_NE(loop, nullptr);
  const auto asleep = [&] { return WaitUntil([&] { return loop->IsSleeping(); }); };

  ASSERT_TRUE(asleep());
  {
    const TMessageEndScope exportScope;
    {
      const TPostsWakeAtExportEnd handOver;
      Post(receiver.ThreadID(), 5);
      {
        const TPostsWakeAtExportEnd inner;
        Post(receiver.ThreadID(), 6);
      }
      Post(receiver.ThreadID(), 7);
    }
    EXPECT_EQ(loop->PendingCount(), 3U);
    EXPECT_TRUE(loop->IsSleeping());
    EXPECT_THAT(takenIDs(), testing::IsEmpty());
  }
  Settle(receiver.ThreadID());
  EXPECT_THAT(takenIDs(), ElementsAre(5, 6, 7));

  ASSERT_TRUE(asleep());
  {
    const TMessageEndScope exportScope;
    Post(receiver.ThreadID(), 8);
    EXPECT_TRUE(takes(8));
  }
  ASSERT_TRUE(asleep());
  {
    const TPostsWakeAtExportEnd handOver;
    Post(receiver.ThreadID(), 9);
    EXPECT_TRUE(takes(9));
  }
  ASSERT_TRUE(asleep());
  const TLoopThread sender;
  InsideAMessage(
      sender,
      [&] {
        const TPostsWakeAtExportEnd handOver;
        Post(receiver.ThreadID(), 10);
      },
      [&] { EXPECT_TRUE(takes(10)); });
}

// A wake-up for a receiver that may wait awake for it goes at once while the receiver's loop is awake, as this
// thread's is while the test does not pump it, and not to one that sleeps; nor while a plain wake-up that the message
// asked for before waits for its end, unless that one is the same receiver's and among the numbers that take the same
// items.
TEST(MessageLoop, AWakeUpGoesAtOnceToAnAwakeReceiverUnlessItWouldOvertakeAnother) {
  TRecordingWindow awake;
  std::mutex guard;
  std::vector<TMessageID> slept;
  const TLoopThread sleeper([&](const TMessage& message) {
    const std::lock_guard lock(guard);
    slept.push_back(message.ID());
  });
  const auto sleptIDs = [&] {
    Settle(sleeper.ThreadID());
    const std::lock_guard lock(guard);
    return std::exchange(slept, {});
  };
  const std::shared_ptr<TMessageLoop> sleeperLoop = TMessageLoop::Find(sleeper.ThreadID());
  ASSERT_NE(sleeperLoop, nullptr);
  const TMessageID sameItems[] = {7, 8};
  const TLoopThread sender;
  ASSERT_TRUE(WaitUntil([&] { return sleeperLoop->IsSleeping(); }));
  InsideAMessage(
      sender,
      [&] {
        EXPECT_TRUE(PostIfAwake(awake.Handle(), 5, PostNow));
        EXPECT_FALSE(PostIfAwake(sleeper.ThreadID(), 6, PostNow));
      },
      [&] {
        EXPECT_THAT(awake.TakeIDs(), ElementsAre(5));
        // Still asleep, or asleep again only after it had the wake-up: nothing else wakes it.
        EXPECT_TRUE(sleeperLoop->IsSleeping());
      });
  EXPECT_THAT(sleptIDs(), testing::IsEmpty());

  // What the message asked for first, whether the wake-up (8) then went at once, and what the awake receiver had in
  // the message and after it.
  struct TCase {
    std::string strName;
    std::function<void()> Before;
    bool bAtOnce;
    std::vector<TMessageID> lstInside, lstAfter;
  };
  const std::vector<TCase> cases = {
      {"a plain one of another receiver", [&] { PostAtMessageEnd(sleeper.ThreadID(), 7, PostNow); }, false, {}, {}},
      {"a plain one of the receiver, of other items",
       [&] { PostAtMessageEnd(awake.Handle(), 9, PostNow); },
       false,
       {},
       {9}},
      {"a plain one of the receiver, of the same items",
       [&] { PostAtMessageEnd(awake.Handle(), 7, PostNow); },
       true,
       {8},
       {}},
      {"an unhurried one", [&] { PostUnhurriedAtMessageEnd(awake.Handle(), 9, PostNow); }, true, {8}, {9}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.strName);
    bool posted = false;
    InsideAMessage(
        sender,
        [&] {
          test.Before();
          posted = PostIfAwake(awake.Handle(), 8, PostNow, sameItems);
        },
        [&] { EXPECT_EQ(awake.TakeIDs(), test.lstInside); });
    EXPECT_EQ(posted, test.bAtOnce);
    EXPECT_EQ(awake.TakeIDs(), test.lstAfter);
    sleptIDs();
  }

  // One that waits for the end, of the receiver and among the same items, can be brought forward: it goes now, and
  // not again.
  for (const bool plainFirst : {false, true}) {
    SCOPED_TRACE(plainFirst ? "behind another receiver's" : "alone");
    bool brought = true;
    InsideAMessage(
        sender,
        [&] {
          EXPECT_FALSE(BringForwardIfAwake(awake.Handle(), sameItems));
          if (plainFirst) PostAtMessageEnd(sleeper.ThreadID(), 9, PostNow);
          PostAtMessageEnd(awake.Handle(), 7, PostNow);
          brought = BringForwardIfAwake(awake.Handle(), sameItems);
        },
        [&] { EXPECT_EQ(awake.TakeIDs().size(), plainFirst ? 0U : 1U); });
    EXPECT_EQ(brought, !plainFirst);
    EXPECT_EQ(awake.TakeIDs().size(), plainFirst ? 1U : 0U);
    sleptIDs();
  }

  // Outside a message of its own loop, as on a host's thread, nothing waits for an end.
  EXPECT_TRUE(PostIfAwake(awake.Handle(), 10, PostNow));
  EXPECT_THAT(awake.TakeIDs(), ElementsAre(10));
  ASSERT_TRUE(WaitUntil([&] { return sleeperLoop->IsSleeping(); }));
  EXPECT_FALSE(PostIfAwake(sleeper.ThreadID(), 11, PostNow));
  EXPECT_THAT(sleptIDs(), testing::IsEmpty());
}

TEST(MessageLoop, AThreadThatEndsInsideAMessageStillPostsTheWakeUpsItAskedFor) {
  TRecordingWindow receiver;
  const TWindowHandle window = receiver.Handle();
  // Its body takes one message and ends there, without coming back to its loop.
  const auto endInside = [&](TMessageLoop& loop, TMessageID id) {
    ASSERT_TRUE(Post(loop.ThreadID(), 1));
    ASSERT_TRUE(loop.Get().has_value());
    ASSERT_TRUE(IsHandlingOwnMessage());
    PostAtMessageEnd(window, id, PostNow);
  };
  {
    TThread thread("Ending", [&] { endInside(thread.Loop(), 5); });
    thread.Start();
    thread.WaitFor();
  }
  // A thread that is not a TThread, whose loop was made when it first asked.
  std::thread([&] { endInside(TMessageLoop::Current(), 6); }).join();
  EXPECT_THAT(receiver.TakeIDs(), ElementsAre(5, 6));
}

TEST(MessageLoop, PostsFromEightThreadsArriveCompleteAndInEachSendersOrder) {
  constexpr int Senders = 8;
  constexpr int PerSender = 5'000;
  std::array<int, Senders> inOrder{};
  const TLoopThread receiver([&](TMessage& message) {
    if (message.Get<int>() == inOrder[message.ID()]) ++inOrder[message.ID()];
  });
  {
    std::vector<std::jthread> senders;
    for (int sender = 0; sender < Senders; ++sender) {
      senders.emplace_back([&, sender] {
        for (int i = 0; i < PerSender; ++i) Post(receiver.ThreadID(), sender, i);
      });
    }
  }
  Settle(receiver.ThreadID());
  EXPECT_THAT(inOrder, testing::Each(PerSender));
}

// A paused loop's queue grows far past what it keeps once empty; after that burst, and the next ones, which wrap around
// the slots that it kept, every message comes in the order of its posting.
TEST(MessageLoop, BurstsThatOutgrowTheQueueAndThoseThatFollowArriveInOrder) {
  std::vector<int> received;
  const TLoopThread receiver([&](TMessage& message) { received.push_back(message.Get<int>()); });
  std::vector<int> posted;
  for (const int burst : {20'000, 3'000, 3'000, 1}) {
    {
      const TThreadPause pause(receiver.ThreadID());
      for (int n = 0; n < burst; ++n) {
        posted.push_back(static_cast<int>(posted.size()));
        ASSERT_TRUE(Post(receiver.ThreadID(), 1, posted.back()));
      }
    }
    Settle(receiver.ThreadID());
    receiver.Run([&] { EXPECT_EQ(received, posted); });
  }
}

TEST(MessageLoop, WindowsTasksAndThreadMessagesShareOneOrderAndKeepTheirPostingTime) {
  TTestClock clock;
  const std::int64_t start = GetNanoTickCount();
  std::vector<int> order;
  const auto record = [&](TMessage& message) {
    order.push_back(message.ID());
    EXPECT_EQ(TMessageLoop::CurrentMessageTime(), start);
  };
  const TMessageWindow window(record);
  Post(window.Handle(), 1);
  Post(GetCurrentThreadID(), 2);
  PostTask(GetCurrentThreadID(), [&] { order.push_back(3); });
  Post(window.Handle(), 4);
  clock.Advance(5s);
  PumpMessages(record);
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 4));
}

// The take time is the reading with which the loop looked at its timers as it took the message: later readings in
// the handler do not move it, and a loop that read none, or a thread that handles no message, gets the clock itself.
TEST(MessageLoop, AMessageIsTakenAtTheReadingThatLookedAtTheTimers) {
  TTestClock clock;
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;  // the take time, then the clock after a step
  const TMessageWindow window([&](TMessage&) {
    const std::int64_t taken = TMessageLoop::CurrentTakeTime();
    clock.Advance(3ms);
    seen.emplace_back(taken, TMessageLoop::CurrentTakeTime() - GetNanoTickCount());
  });
  const auto handle = [&] {
    Post(window.Handle(), 1);
    clock.Advance(5ms);
    const std::int64_t at = GetNanoTickCount();
    PumpMessages();
    return at;
  };

  std::optional<TLoopTimer> timer(std::in_place, [] {});
  timer->Start(60'000);
  const std::int64_t withTimer = handle();
  EXPECT_EQ(seen.at(0).first, withTimer);
  EXPECT_EQ(seen.at(0).second, -3'000'000) << "the take time stays where the loop read it";

  timer.reset();
  const std::int64_t withoutTimers = handle();
  EXPECT_EQ(seen.at(1).first, withoutTimers);
  EXPECT_EQ(seen.at(1).second, 0) << "without timers, the clock as it stands";

  EXPECT_EQ(TMessageLoop::CurrentTakeTime(), GetNanoTickCount()) << "outside a message";
}

// Right after a look that found the queue empty, the empty time is the reading with which the loop looked at its
// timers; a look that finds a message forgets it, and a loop that read none gets the clock itself.
TEST(MessageLoop, AnEmptyLookIsTimedAtTheReadingThatLookedAtTheTimers) {
  TTestClock clock;
  TMessageLoop& loop = TMessageLoop::Current();
  std::optional<TLoopTimer> timer(std::in_place, [] {});
  timer->Start(60'000);
  const std::int64_t looked = GetNanoTickCount();
  EXPECT_FALSE(loop.TryGet().has_value());
  clock.Advance(5ms);
  EXPECT_EQ(TMessageLoop::CurrentEmptyTime(), looked);

  Post(GetCurrentThreadID(), 1);
  ASSERT_TRUE(loop.TryGet().has_value());
  EXPECT_EQ(TMessageLoop::CurrentEmptyTime(), GetNanoTickCount()) << "after a look that found a message";

  timer.reset();
  EXPECT_FALSE(loop.TryGet().has_value());
  clock.Advance(5ms);
  EXPECT_EQ(TMessageLoop::CurrentEmptyTime(), GetNanoTickCount()) << "without timers, the clock as it stands";
}

// A look that finds a message does no idle work. One that finds the queue empty does it once, given the reading that
// looked at the timers, with the queue open to the thread's own posts; then it waits as Get does: it takes what was
// posted meanwhile, looks at its timers again, so that one that fell due meanwhile is handed out, and otherwise waits
// for a post.
TEST(MessageLoop, AnEmptyLookDoesTheIdleWorkOnceAndThenWaitsAsGetDoes) {
  TTestClock clock;
  TMessageLoop& loop = TMessageLoop::Current();
  int ticks = 0;
  std::optional<TLoopTimer> timer(std::in_place, [&] { ++ticks; });
  timer->Start(60'000);
  std::vector<std::int64_t> idle;
  std::function<void()> meanwhile = [] {};
  const std::function<void(std::int64_t)> onIdle = [&](std::int64_t looked) {
    idle.push_back(looked);
    clock.Advance(5ms);
    meanwhile();
  };

  Post(GetCurrentThreadID(), 7);
  auto message = loop.GetAfterIdle(onIdle);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->ID(), 7u);
  EXPECT_TRUE(idle.empty()) << "a message was waiting";

  meanwhile = [] { Post(GetCurrentThreadID(), 8); };
  const std::int64_t looked = GetNanoTickCount();
  message = loop.GetAfterIdle(onIdle);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->ID(), 8u);
  EXPECT_THAT(idle, ElementsAre(looked));

  meanwhile = [&] { clock.Advance(60s); };
  message = loop.GetAfterIdle(onIdle);
  ASSERT_TRUE(message.has_value());
  TMessageLoop::Dispatch(*message);
  EXPECT_EQ(ticks, 1) << "the timer that fell due during the idle work";
  EXPECT_EQ(idle.size(), 2u);
  timer.reset();

  std::atomic<bool> idled = false;
  meanwhile = [&] { idled = true; };
  std::thread poster([&, receiver = GetCurrentThreadID()] {
    while (!idled) std::this_thread::yield();
    Post(receiver, 9);
  });
  message = loop.GetAfterIdle(onIdle);
  poster.join();
  ASSERT_TRUE(message.has_value()) << "the look waits after the idle work";
  EXPECT_EQ(message->ID(), 9u);
  EXPECT_EQ(idle.size(), 3u);
}

// After Quit, what was posted before still comes; the look that then finds the queue empty does its idle work and
// ends the loop's messages, where a look that waited would otherwise sleep for good.
TEST(MessageLoop, AfterQuitAnEmptyLookDoesItsIdleWorkAndGivesNothing) {
  std::vector<TMessageID> taken;
  int idle = 0;
  std::thread([&] {
    TMessageLoop& loop = TMessageLoop::Current();
    const std::function<void(std::int64_t)> onIdle = [&](std::int64_t) { ++idle; };
    Post(GetCurrentThreadID(), 1);
    loop.Quit();
    while (auto message = loop.GetAfterIdle(onIdle)) taken.push_back(message->ID());
  }).join();
  EXPECT_THAT(taken, ElementsAre(1u));
  EXPECT_EQ(idle, 1);
}

TEST(MessageLoop, ADestroyedWindowGetsNothingMore) {
  const auto payload = std::make_shared<int>();
  int calls = 0;
  std::optional<TMessageWindow> window;
  window.emplace([&](TMessage&) {
    window.reset();
    ++calls;
  });
  const TWindowHandle handle = window->Handle();
  Post(handle, 1, payload);
  Post(handle, 2, payload);
  PumpMessages();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(payload.use_count(), 1);
  TMessage late(3);
  EXPECT_EQ(TryPost(handle, late), TPostResult::NoSuchWindow);
}

TEST(MessageLoop, ARefusedMessageStaysWithItsSender) {
  const TThread idle("Idle", [] {});
  idle.Loop().SetCapacity(1);
  ASSERT_TRUE(Post(idle.ThreadID(), 1));
  TMessage message(2, std::string("kept"));
  EXPECT_EQ(TryPost(idle.ThreadID(), message), TPostResult::QueueFull);
  EXPECT_EQ(message.Get<std::string>(), "kept");
}

TEST(MessageLoop, AnAddressFoundOnceTakesPostsUntilItsReceiverIsGone) {
  std::vector<int> arrived;
  std::optional<TMessageWindow> window;
  window.emplace([&](TMessage& message) { arrived.push_back(message.ID()); });
  const TReceiverAddress toWindow(window->Handle());
  ASSERT_TRUE(toWindow.Found());
  TMessage first(1);
  EXPECT_EQ(TryPost(toWindow, first), TPostResult::Posted);
  PumpMessages();
  EXPECT_THAT(arrived, ElementsAre(1));

  window.reset();
  TMessage late(2, std::string("kept"));
  EXPECT_EQ(TryPost(toWindow, late), TPostResult::NoSuchWindow);
  EXPECT_EQ(late.Get<std::string>(), "kept");

  // Handles count up from far above the thread ids, so this one was never a window's.
  const TReceiverAddress nowhere(TWindowHandle{0x0FFF'FFFF});
  EXPECT_FALSE(nowhere.Found());
  EXPECT_EQ(TryPost(nowhere, late), TPostResult::NoSuchWindow);
  EXPECT_FALSE(TReceiverAddress(TReceiver()).Found());

  std::optional<TThread> idle;
  idle.emplace("Idle", [] {});
  const TReceiverAddress toThread(idle->ThreadID());
  idle->Loop().SetCapacity(1);
  EXPECT_EQ(TryPost(toThread, first = TMessage(3)), TPostResult::Posted);
  EXPECT_EQ(TryPost(toThread, late), TPostResult::QueueFull);
  EXPECT_EQ(late.Get<std::string>(), "kept");
  idle.reset();
  EXPECT_EQ(TryPost(toThread, late), TPostResult::NoSuchThread);
  EXPECT_EQ(late.Get<std::string>(), "kept");
}

// A thread remembers the receivers that it posted to last; what it remembers must never outlast the receiver.
TEST(MessageLoop, PostsToReceiversThatLeftAreRefusedAndTheirLoopsGoWithTheirThreads) {
  std::vector<std::pair<int, int>> arrived;
  std::vector<std::optional<TMessageWindow>> windows(6);
  for (int i = 0; i < 6; ++i) windows[i].emplace([&, i](TMessage& message) { arrived.emplace_back(i, message.ID()); });
  // More receivers than a thread remembers, twice over, so that each is looked up again while others are kept.
  for (const int id : {1, 2, 3}) {
    for (const auto& window : windows) EXPECT_TRUE(Post(window->Handle(), id));
  }
  PumpMessages();
  ASSERT_EQ(arrived.size(), 18U);
  for (std::size_t i = 0; i < arrived.size(); ++i) {
    EXPECT_EQ(arrived[i], std::pair(static_cast<int>(i % 6), static_cast<int>(i / 6 + 1)));
  }

  // A message still queued for the window keeps its handler alive after the window is gone.
  const TWindowHandle gone = windows[5]->Handle();
  EXPECT_TRUE(Post(gone, 4));
  windows[5].reset();
  TMessage late(4, std::string("kept"));
  EXPECT_EQ(TryPost(gone, late), TPostResult::NoSuchWindow);
  EXPECT_EQ(late.Get<std::string>(), "kept");
  EXPECT_EQ(TryPost(windows[0]->Handle(), late), TPostResult::Posted);
  PumpMessages();
  EXPECT_EQ(arrived.back(), std::pair(0, 4));

  std::optional<TThread> idle;
  idle.emplace("Idle", [] {});
  const TThreadID thread = idle->ThreadID();
  const std::weak_ptr<TMessageLoop> loop = idle->Loop().shared_from_this();
  TMessage first(5);
  EXPECT_EQ(TryPost(thread, first), TPostResult::Posted);
  // Its loop, and with it the loop's descriptor, goes with the thread, though this thread posted to it last.
  idle.reset();
  EXPECT_TRUE(loop.expired());
  TMessage afterEnd(6);
  EXPECT_EQ(TryPost(thread, afterEnd), TPostResult::NoSuchThread);
}

// A thread that borrows another's loop again and again finds it without looking it up each time; once that thread
// has ended, borrowing changes nothing, and what the borrower kept does not keep the ended thread's loop.
TEST(MessageLoop, ABorrowedLoopServesUntilItsThreadEndsAndIsNotKeptAfterIt) {
  std::optional<TThread> idle;
  idle.emplace("Idle", [] {});
  const TThreadID thread = idle->ThreadID();
  const std::weak_ptr<TMessageLoop> loop = idle->Loop().shared_from_this();
  const TThreadID here = GetCurrentThreadID();
  TLoopTimer timer([] {});
  const auto startedOn = [&] {
    const TBorrowedLoop borrowed(thread);
    timer.Start(60'000);
    const TThreadID on = timer.ThreadID();
    timer.Stop();
    return on;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(startedOn(), thread) << i;
  timer.Start(60'000);
  EXPECT_EQ(timer.ThreadID(), here) << "The borrow has ended";
  timer.Stop();

  idle.reset();
  EXPECT_TRUE(loop.expired());
  EXPECT_EQ(startedOn(), here);
}

TEST(LoopTimer, TwoMinutesPassAtOnceOnASleepingThreadAndMissedTicksCountAsOne) {
  TTestClock clock;
  std::atomic<int> ticks = 0;
  const TLoopThread thread;
  TLoopTimer timer([&] { ++ticks; });
  thread.Run([&] { timer.Start(120'000); });

  clock.Advance(119'999ms);
  Settle(thread.ThreadID());
  EXPECT_EQ(ticks, 0);
  clock.Advance(1ms);
  ASSERT_TRUE(WaitUntil([&] { return ticks == 1; }));
  clock.Advance(1h);
  Settle(thread.ThreadID());
  EXPECT_EQ(ticks, 2);
}

// A message is handed out only once the loop has looked at its timers since the message came, so a tick that was due
// then is queued before the message is handled, and ahead of anything that its handling leads to. A loop that was woken
// soon after it slept spins, its lock let go, before it sleeps again; what comes during the spin must not skip that
// look. Many rounds, since each gives the post only a moment to land in a spin.
TEST(LoopTimer, ATickThatWasDueWhenAMessageCameIsQueuedBeforeTheMessageIsHandled) {
  TTestClock clock;
  std::atomic<int> ticks = 0;
  const TLoopThread thread;
  TLoopTimer timer([&] { ++ticks; });
  thread.Run([&] { timer.Start(10); });
  int late = 0;
  for (int round = 1; round <= 25'000; ++round) {
    clock.Advance(10ms);
    Settle(thread.ThreadID());
    late += ticks != round;
  }
  EXPECT_EQ(late, 0);
}

TEST(LoopTimer, FiresInRealTime) {
  TEvent fired;
  const TLoopThread thread;
  TLoopTimer timer([&] { fired.Set(); });
  thread.Run([&] { timer.Start(2); });
  EXPECT_TRUE(fired.WaitFor(30'000));
  timer.StopAndWait();
}

// A start over that moves the time on, and a stop, leave the timer's place in the queue to the loop. Each case counts
// the ticks at the moments of the table, on a clock that only the test moves, with the timer started at 0.
TEST(LoopTimer, TicksComeWhenTheLastStartSaysHoweverItWasStoppedOrStartedOverBefore) {
  struct TStep {
    int nAtMs;
    std::function<void(TLoopTimer&)> Do;
    int nTicksBefore;  // seen just before the step, after the loop has looked at its timers
  };
  const auto start = [](int ms) { return [ms](TLoopTimer& timer) { timer.Start(ms); }; };
  const auto stop = [](TLoopTimer& timer) { timer.Stop(); };
  const auto none = [](TLoopTimer&) {};
  const std::vector<std::vector<TStep>> cases = {
      // Started over before its time: it ticks a whole interval after that, then every interval.
      {{60, start(100), 0}, {159, none, 0}, {160, none, 1}, {259, none, 1}, {260, none, 2}},
      // Stopped and started again shorter before the loop reached its place: it ticks earlier than that place.
      {{10, stop, 0}, {20, start(20), 0}, {39, none, 0}, {40, none, 1}, {100, none, 4}},
      // Stopped and started again longer: it does not tick at its old place.
      {{10, stop, 0}, {20, start(200), 0}, {100, none, 0}, {219, none, 0}, {220, none, 1}},
      // Stopped: it never ticks, and starts again after the loop took it out.
      {{10, stop, 0}, {500, start(10), 0}, {509, none, 0}, {510, none, 1}},
      // Stopped after a tick, and started again in the same place.
      {{100, stop, 1}, {150, start(50), 1}, {199, none, 1}, {200, none, 2}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    TTestClock clock;
    int ticks = 0;
    TLoopTimer timer([&] { ++ticks; });
    timer.Start(100);
    int now = 0;
    for (const TStep& step : cases[c]) {
      clock.RunFor(std::chrono::milliseconds(step.nAtMs - now));
      now = step.nAtMs;
      PumpMessages();
      EXPECT_EQ(ticks, step.nTicksBefore) << "at " << now << " ms";
      step.Do(timer);
    }
    timer.Stop();
  }
  // A timer that is destroyed while its place waits in the queue leaves nothing for the loop to reach.
  TTestClock clock;
  int ticks = 0;
  std::optional<TLoopTimer> gone;
  gone.emplace([&] { ++ticks; });
  gone->Start(10);
  gone->Stop();
  gone->Start(20);
  gone.reset();
  clock.RunFor(50ms);
  PumpMessages();
  EXPECT_EQ(ticks, 0);

  // One stopped on a thread that then ends holds no loop, nor its descriptor, and starts again elsewhere.
  TLoopTimer moving([&] { ++ticks; });
  std::weak_ptr<TMessageLoop> former;
  {
    const TLoopThread thread;
    thread.Run([&] {
      former = TMessageLoop::Current().shared_from_this();
      moving.Start(10);
      moving.Stop();
    });
  }
  EXPECT_TRUE(former.expired());
  moving.Start(10);
  clock.RunFor(10ms);
  EXPECT_EQ(ticks, 1);
}

TEST(LoopTimer, StoppingOrRestartingCancelsATickAlreadyTaken) {
  TTestClock clock;
  int ticks = 0;
  TLoopTimer timer([&] { ++ticks; });
  const std::function<void()> interruptions[] = {[&] { std::jthread([&] { timer.Stop(); }); },
                                                 [&] { timer.Start(10); }};
  for (const auto& interrupt : interruptions) {
    timer.Start(10);
    clock.Advance(10ms);
    auto tick = TMessageLoop::Current().TryGet();
    ASSERT_TRUE(tick);
    interrupt();
    TMessageLoop::Dispatch(*tick);
  }
  EXPECT_EQ(ticks, 0);
  clock.RunFor(30ms);
  EXPECT_EQ(ticks, 3);
}

TEST(MessageLoop, AHandlerThatRepostsItselfStarvesNothing) {
  std::set<std::string> served;
  {
    const TSocketPair sockets;
    sockets.Send();
    TLoopTimer timer([&] { served.insert("timer"); });
    const TSocketWatch watch(sockets.Ends[0], {.Read = true}, [&](TSocketReadiness) { served.insert("socket"); });
    TTestClock clock;
    timer.Start(1);
    Post(GetCurrentThreadID(), 1);
    Post(GetCurrentThreadID(), 2);
    for (int i = 0; i < 20; ++i) {
      if (i == 5) clock.Advance(1ms);
      auto message = TMessageLoop::Current().Get();
      if (message->ID() == 1) Post(GetCurrentThreadID(), 1);
      if (message->ID() == 2) served.insert("message");
      TMessageLoop::Dispatch(*message);
    }
  }
  EXPECT_THAT(served, ElementsAre("message", "socket", "timer"));
  // The last repost still waits, and the next test on this thread must find its queue empty.
  EXPECT_EQ(PumpMessages(), 1U);
}

TEST(SocketWatch, WakesASleepingLoopForTheWantedDirectionOnly) {
  const TSocketPair sockets;
  std::atomic<int> reads = 0;
  std::atomic<int> writes = 0;
  std::optional<TSocketWatch> watch;
  const TLoopThread thread;
  thread.Run([&] {
    watch.emplace(sockets.Ends[0], TSocketReadiness{.Read = true}, [&](TSocketReadiness ready) {
      if (ready.Read) {
        sockets.Receive();
        ++reads;
        watch->Want({.Write = true});
      } else {
        watch.reset();
        ++writes;
      }
    });
  });
  sockets.Send();
  sockets.Send();
  ASSERT_TRUE(WaitUntil([&] { return writes > 0; }));
  Settle(thread.ThreadID());
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(writes, 1);
}

// Live data received: whether the loops were woken for them, all of them awake, or none. A woken loop waits awake for
// a tenth of a millisecond of real time, which the tests do not drive, and then sleeps again: a look that ends later
// than that, on a busy machine, proves nothing and is taken again. Received again at the same time of the library's
// clock, the live data leave the pace as it was.
bool WokenForLiveData(const TReceiverAddress& next, std::initializer_list<const TMessageLoop*> loops) {
  constexpr auto patience = 100us;
  for (int look = 0; look < 10'000; ++look) {
    const auto start = std::chrono::steady_clock::now();
    ExpectLiveData(next);
    std::size_t awake = 0;
    for (const TMessageLoop* loop : loops) awake += loop->IsSleeping() ? 0 : 1;
    if (std::chrono::steady_clock::now() - start >= patience) continue;
    EXPECT_TRUE(awake == 0 || awake == loops.size()) << awake << " of " << loops.size() << " awake";
    return awake > 0;
  }
  ADD_FAILURE() << "no look at the loops ended within their wait";
  return false;
}

// Whether the loop is found awake at so many looks in a row, an answer expected at each (or live data received): a
// loop woken once and asleep again at once is not.
bool StaysAwake(const TMessageLoop& loop, void (*expect)() = ExpectAnswer) {
  int looks = 0;
  return WaitUntil([&] {
    expect();
    looks = loop.IsSleeping() ? 0 : looks + 1;
    return looks >= 20;
  });
}

// While an answer is expected, the loops that await answers are woken at once and wait for it awake, one with a
// socket looking at it without blocking and still hearing what comes; once it has arrived they sleep again.
TEST(MessageLoop, LoopsThatAwaitAnswersWaitAwakeWhileOneIsExpected) {
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  const TSocketPair sockets;
  std::atomic<int> reads = 0;
  std::optional<TSocketWatch> watch;
  const TLoopThread awaiting, watching;
  watching.Run([&] {
    watch.emplace(sockets.Ends[0], TSocketReadiness{.Read = true}, [&](TSocketReadiness) {
      sockets.Receive();
      ++reads;
    });
  });
  const auto awaitingLoop = TMessageLoop::Find(awaiting.ThreadID());
  const auto watchingLoop = TMessageLoop::Find(watching.ThreadID());
  ASSERT_TRUE(awaitingLoop && watchingLoop);
  awaitingLoop->SetAwakeForAnswers(true);
  watchingLoop->SetAwakeForAnswers(true);
  ASSERT_TRUE(WaitUntil([&] { return awaitingLoop->IsSleeping() && watchingLoop->IsSleeping(); }));

  EXPECT_TRUE(StaysAwake(*awaitingLoop));
  EXPECT_TRUE(StaysAwake(*watchingLoop));
  sockets.Send();
  EXPECT_TRUE(WaitUntil([&] { return reads == 1; }));

  AnswerArrived();
  EXPECT_TRUE(WaitUntil([&] { return awaitingLoop->IsSleeping() && watchingLoop->IsSleeping(); }));
  watching.Run([&] { watch.reset(); });
}

// A loop set back from awaiting answers is not woken when one is expected, however often it was set and set back,
// while one that still awaits them is: each setting listed the loop anew, and the list woke every loop it held.
TEST(MessageLoop, ALoopSetBackFromAwaitingAnswersIsNotWokenForOne) {
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  const TLoopThread awaiting, setBack;
  const auto awaitingLoop = TMessageLoop::Find(awaiting.ThreadID());
  const auto setBackLoop = TMessageLoop::Find(setBack.ThreadID());
  ASSERT_TRUE(awaitingLoop && setBackLoop);
  awaitingLoop->SetAwakeForAnswers(true);
  for (int round = 0; round < 3; ++round) {
    setBackLoop->SetAwakeForAnswers(true);
    setBackLoop->SetAwakeForAnswers(false);
  }
  AnswerArrived();
  ASSERT_TRUE(WaitUntil([&] { return awaitingLoop->IsSleeping() && setBackLoop->IsSleeping(); }));

  // A wake-up marks the loop awake before it returns, and the loop waits awake until the answer arrives.
  ExpectAnswer();
  EXPECT_FALSE(awaitingLoop->IsSleeping());
  EXPECT_TRUE(setBackLoop->IsSleeping());
  AnswerArrived();
  awaitingLoop->SetAwakeForAnswers(false);
}

// Once an answer has arrived, the loops that await answers wait awake a moment longer, a fifth of a millisecond, for
// the request that often follows, and then sleep. Real time: the loop is looked at well after it would have seen the
// answer and before that moment is over, ten times. A loop that the machine keeps from running is not asleep either, so
// no single look would be enough. A look counts only if it came in time and the wait was let begin: the waiting rule
// lets it only while the last requests followed their answers within it and waits that did not pay left it budget, and
// a busy machine that held this thread up makes its requests late. Every answer is in time, however long the test
// takes to bring it.
TEST(MessageLoop, LoopsThatAwaitAnswersStayAwakeAMomentAfterOne) {
  using std::chrono::steady_clock;
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  // Said quiet: on a busy machine the loop waits on a few microseconds only, to leave the processor to others.
  const TMachineSaidToBe quiet({.Yield = 0us, .nReadyThreads = 1, .nProcessors = 15});
  const TLoopThread awaiting;
  const auto loop = TMessageLoop::Find(awaiting.ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForAnswers(true);
  int looks = 0;
  int asleep = 0;
  for (int i = 0; i < 1'000 && looks < 10; ++i) {
    ASSERT_TRUE(StaysAwake(*loop));
    const std::uint64_t begun = WaitsAfterAnswersBegun();
    AnswerArrived();
    const auto arrived = steady_clock::now();
    while (steady_clock::now() - arrived < 50us) {
    }
    const bool sleeping = loop->IsSleeping();
    if (steady_clock::now() - arrived >= 150us || WaitsAfterAnswersBegun() == begun) continue;
    ++looks;
    asleep += sleeping ? 1 : 0;
  }
  EXPECT_EQ(looks, 10) << "Too few looks came in time";
  EXPECT_EQ(asleep, 0);
  EXPECT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
  loop->SetAwakeForAnswers(false);
}

// Within an export, as within a message, the loops that await answers are woken when it ends, once the request that
// it builds is on its way, and not at the call: a wake-up call would hold the request up for its length.
TEST(MessageLoop, AnAnswerExpectedInsideAnExportWakesTheLoopsAtItsEnd) {
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  const TLoopThread awaiting;
  const auto loop = TMessageLoop::Find(awaiting.ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForAnswers(true);
  AnswerArrived();
  ASSERT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
  {
    const TMessageEndScope scope;
    ExpectAnswer();
    // A wake-up marks the loop awake before it returns.
    EXPECT_TRUE(loop->IsSleeping());
  }
  EXPECT_FALSE(loop->IsSleeping());
  AnswerArrived();
}

// Inside an export, the loops that carry the request out and sleep are woken at once when the machine has a
// processor to spare for each of them, both at the moment that it was read and over the minute before, so that they
// are running by the time the request reaches them; the loop that only carries the answer back is woken at the
// export's end, as are all of them on a machine without that many processors. The machine is read by that loop as it
// waits for an answer, for the next export: one with no reading, or one older than a second, wakes them at its end.
// Within a message of a thread's own loop nothing is woken before the message's end, whatever the machine. Here two
// loops carry the request out, on a machine said to have 15 processors, and the clock is driven.
TEST(MessageLoop, AnAnswerExpectedInsideAnExportWakesTheLoopsThatCarryTheRequestAtOnceWhileProcessorsAreToSpare) {
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  TTestClock clock;
  const TLoopThread encoding, writing, back, handling;
  const auto encodingLoop = TMessageLoop::Find(encoding.ThreadID());
  const auto writingLoop = TMessageLoop::Find(writing.ThreadID());
  const auto backLoop = TMessageLoop::Find(back.ThreadID());
  ASSERT_TRUE(encodingLoop && writingLoop && backLoop);
  encodingLoop->SetAwakeForAnswers(true, TAnswerWay::OutAndBack);
  writingLoop->SetAwakeForAnswers(true, TAnswerWay::OutAndBack);
  backLoop->SetAwakeForAnswers(true);
  using TAsleep = std::array<bool, 3>;
  const auto asleep = [&] {
    return TAsleep{encodingLoop->IsSleeping(), writingLoop->IsSleeping(), backLoop->IsSleeping()};
  };
  // An answer expected, in an export or in a message of another loop: whether each loop slept while it was expected.
  const auto expect = [&](bool inExport) {
    AnswerArrived();
    EXPECT_TRUE(WaitUntil([&] { return asleep() == TAsleep{true, true, true}; }));
    TAsleep whileExpected{};
    if (inExport) {
      {
        const TMessageEndScope scope;
        ExpectAnswer();
        // A wake-up marks the loop awake before it returns.
        whileExpected = asleep();
        // The reading that the export asks for is told apart from those before it by its time.
        clock.Advance(1ns);
      }
      EXPECT_TRUE(WaitUntil([] { return MachineReadForAnswersAt() == GetNanoTickCount(); }));
    } else {
      handling.Run([&] {
        ExpectAnswer();
        whileExpected = asleep();
      });
    }
    EXPECT_TRUE(WaitUntil([&] { return asleep() == TAsleep{false, false, false}; }));
    return whileExpected;
  };
  struct TCase {
    const char* pWhat;
    unsigned nReady;
    double dMinuteLoad;
    bool bInExport;
    TAsleep WhileExpected;
  };
  constexpr TCase cases[] = {
      {"a processor to spare for each", 13, 13.0, true, {false, false, true}},
      {"one short at that moment", 14, 0.5, true, {true, true, true}},
      {"one short over the minute", 1, 13.01, true, {true, true, true}},
      {"within a message, processors to spare", 1, 0.5, false, {true, true, true}},
  };
  for (const auto& [what, ready, load, inExport, whileExpected] : cases) {
    const TMachineSaidToBe said({.Yield = 0us, .nReadyThreads = ready, .nProcessors = 15, .dMinuteLoad = load});
    // Not read yet: all at the end, and the loop that carries the answer back reads the machine as it waits.
    EXPECT_EQ(expect(true), (TAsleep{true, true, true})) << what;
    EXPECT_EQ(expect(inExport), whileExpected) << what;
  }
  const TMachineSaidToBe quiet({.Yield = 0us, .nReadyThreads = 1, .nProcessors = 15, .dMinuteLoad = 0.5});
  expect(true);
  clock.Advance(1s);
  EXPECT_EQ(expect(true), (TAsleep{false, false, true})) << "read a second before";
  clock.Advance(1s + 1ns);
  EXPECT_EQ(expect(true), (TAsleep{true, true, true})) << "read longer ago";
  AnswerArrived();
  for (const auto& loop : {encodingLoop, writingLoop, backLoop}) loop->SetAwakeForAnswers(false);
}

// As live data are received, the thread that they are handed to and the loops further on their way are woken and wait
// for them awake, even the first when it has not signed up, and sleep again once nothing more comes; a loop that is
// not on their way, or no longer, is left asleep.
TEST(MessageLoop, LoopsOnTheWayOfLiveDataWaitAwakeAsTheyAreReceived) {
  const TLoopThread handedTo, furtherOn, elsewhere;
  const auto next = TMessageLoop::Find(handedTo.ThreadID());
  const auto loop = TMessageLoop::Find(furtherOn.ThreadID());
  const auto other = TMessageLoop::Find(elsewhere.ThreadID());
  ASSERT_TRUE(next && loop && other);
  static std::optional<TReceiverAddress> address;
  address.emplace(handedTo.ThreadID());
  constexpr auto receive = [] { ExpectLiveData(*address); };
  loop->SetAwakeForLiveData(true);
  ASSERT_TRUE(WaitUntil([&] { return next->IsSleeping() && loop->IsSleeping() && other->IsSleeping(); }));

  EXPECT_TRUE(StaysAwake(*loop, receive));
  EXPECT_TRUE(StaysAwake(*next, receive));
  EXPECT_TRUE(other->IsSleeping());
  EXPECT_TRUE(WaitUntil([&] { return next->IsSleeping() && loop->IsSleeping(); }));

  loop->SetAwakeForLiveData(false);
  ExpectLiveData(TReceiverAddress(elsewhere.ThreadID()));
  EXPECT_TRUE(loop->IsSleeping());
  EXPECT_TRUE(WaitUntil([&] { return other->IsSleeping(); }));
  address.reset();
}

// While what live data bring keeps reaching the loops on their way later than they would wait awake for it, as on a
// machine so busy that the threads in between wait longer for a processor, the loops sleep through the live data
// received, the one that they are handed to as well; what comes is still timed, and the first in time has them woken
// again.
TEST(MessageLoop, LoopsOnTheWayOfLiveDataSleepWhileWhatTheyBringComesLate) {
  constexpr auto patience = 100us;
  TTestClock clock;
  const TLoopThread handedTo, onTheWay;
  const auto next = TMessageLoop::Find(handedTo.ThreadID());
  const auto loop = TMessageLoop::Find(onTheWay.ThreadID());
  ASSERT_TRUE(next && loop);
  const TReceiverAddress address(handedTo.ThreadID());
  loop->SetAwakeForLiveData(true);
  ASSERT_TRUE(WaitUntil([&] { return next->IsSleeping() && loop->IsSleeping(); }));
  // Live data received; returns whether the loops were woken for them. What they bring is posted to the loop further
  // on `delay` later, and both are asleep again once it has handled that.
  const auto receive = [&](std::chrono::nanoseconds delay) {
    const bool woken = WokenForLiveData(address, {next.get(), loop.get()});
    clock.Advance(delay);
    onTheWay.Run([] {});
    EXPECT_TRUE(WaitUntil([&] { return next->IsSleeping() && loop->IsSleeping(); }));
    return woken;
  };
  EXPECT_TRUE(receive(patience));  // at the patience's end still in time
  for (int i = 0; i < TAnswerPace::kLateInARow; ++i) EXPECT_TRUE(receive(patience + 1ns)) << i;
  EXPECT_FALSE(receive(0ns));  // asleep for them, yet timed: what they brought came in time
  EXPECT_TRUE(receive(patience + 1ns));
  loop->SetAwakeForLiveData(false);
}

// Within a message, or an export, the loops on the way of live data are woken at once: the socket thread reads and
// decrypts what came while they wait for a processor.
TEST(MessageLoop, LiveDataReceivedInsideAMessageWakeTheLoopsAtOnce) {
  const TLoopThread handedTo, onTheWay;
  const auto next = TMessageLoop::Find(handedTo.ThreadID());
  const auto loop = TMessageLoop::Find(onTheWay.ThreadID());
  ASSERT_TRUE(next && loop);
  loop->SetAwakeForLiveData(true);
  ASSERT_TRUE(WaitUntil([&] { return next->IsSleeping() && loop->IsSleeping(); }));
  {
    const TMessageEndScope scope;
    // A wake-up marks the loop awake before it returns.
    EXPECT_TRUE(WokenForLiveData(TReceiverAddress(handedTo.ThreadID()), {next.get(), loop.get()}));
  }
  loop->SetAwakeForLiveData(false);
}

// Live data received on the driven clock, `gap` after the last, and what they brought handled, at once, by the loop
// that they were handed to and a loop further on: whether both were awake a tenth of a millisecond after the later had
// handled it, well past the moment that a busy loop spins and before a quarter of a millisecond; nothing when a busy
// machine made the look later than a fifth. The loops may still be waiting on after the last: the next is what ends
// that wait.
std::optional<bool> AwakeAfterLiveData(TTestClock& clock, std::chrono::nanoseconds gap, const TLoopThread& handedTo,
                                       const TLoopThread& furtherOn) {
  using std::chrono::steady_clock;
  const auto next = TMessageLoop::Find(handedTo.ThreadID());
  const auto loop = TMessageLoop::Find(furtherOn.ThreadID());
  std::atomic<steady_clock::rep> handled = 0;
  const auto handle = [&] { handled = std::max(handled.load(), steady_clock::now().time_since_epoch().count()); };
  clock.Advance(gap);
  ExpectLiveData(TReceiverAddress(handedTo.ThreadID()));
  handedTo.Run(handle);
  furtherOn.Run(handle);
  const steady_clock::time_point last(steady_clock::duration(handled.load()));
  while (steady_clock::now() - last < 100us) {
  }
  const bool awake = !next->IsSleeping() && !loop->IsSleeping();
  if (steady_clock::now() - last >= 200us) return std::nullopt;
  return awake;
}

// The loops count the threads ready to run from the fourth field of /proc/loadavg, the part before its '/', and a text
// without that number gives none, which they take for a busy machine.
// A receiver that keeps the numbers of the thread messages that it takes, as a connector that a trade and then the
// day's quote that follows it are posted to.
class TRiddenReceiver {
 public:
  static constexpr TMessageID kTrade = 1;
  static constexpr TMessageID kQuote = 2;

  TMessageLoop& Loop() const { return *m_pLoop; }
  [[nodiscard]] bool Asleep() const {
    return WaitUntil([&] { return m_pLoop->IsSleeping(); });
  }
  void Trade() const { EXPECT_TRUE(Post(m_Thread.ThreadID(), kTrade)); }
  // Posted as the calculation thread posts the day's quote, once the receiver sleeps: whether it rode with the
  // receiver's next wake-up.
  bool QuoteRode() const {
    EXPECT_TRUE(Asleep());
    const std::uint64_t before = m_pLoop->PostsThatRode();
    {
      const TPostsRideWithNextWakeUp ride;
      EXPECT_TRUE(Post(m_Thread.ThreadID(), kQuote));
    }
    return m_pLoop->PostsThatRode() > before;
  }
  // What it has taken since the last look, once it has taken `count` at least.
  std::vector<TMessageID> Taken(std::size_t count) {
    EXPECT_TRUE(WaitUntil([&] { return Peek().size() >= count; })) << count;
    const std::lock_guard lock(m_Guard);
    return std::exchange(m_lstTaken, {});
  }
  std::vector<TMessageID> Peek() {
    const std::lock_guard lock(m_Guard);
    return m_lstTaken;
  }

 private:
  std::mutex m_Guard;
  std::vector<TMessageID> m_lstTaken;
  const TLoopThread m_Thread{[this](TMessage& message) {
    const std::lock_guard lock(m_Guard);
    m_lstTaken.push_back(message.ID());
  }};
  const std::shared_ptr<TMessageLoop> m_pLoop = TMessageLoop::Find(m_Thread.ThreadID());
};

// What the script below saw of a receiver: what it took at each look, as "took quote trade", and whether each quote
// rode ("rode") or woke it ("woke").
using TRideTranscript = std::vector<std::string>;

// Trades posted on a driven clock, each followed by the day's quote once the receiver sleeps again, on a fresh
// receiver: its transcript, or nothing when the machine kept this thread between two of its steps for kWithin or more
// in real time, or when a sleep of the receiver ran out between this thread's look at it and a jump. The receiver's
// own bound on a sleep that a quote may ride is real time too, and such a sleep that lapses with nothing to take counts
// as a long one, so a step that late changes what the rule sees. The sleep that a jump ends began a step before the
// look, so it may lapse though each step was in time, and the jump then finds the receiver awake, its gap in no sleep:
// after a quote that rode, whose lapsed sleep counts as no time at all on a clock that stands still, the sleeps before
// the next quote would all be short.
std::optional<TRideTranscript> RideScript() {
  using R = TRiddenReceiver;
  TRiddenReceiver receiver;
  TTestClock clock;
  TRideTranscript transcript;
  auto step = std::chrono::steady_clock::now();
  bool inTime = true;
  const auto stepped = [&] {
    const auto now = std::chrono::steady_clock::now();
    inTime = inTime && now - step < TPostsRideWithNextWakeUp::kWithin;
    step = now;
  };
  const auto took = [&](std::size_t count) {
    std::string text = "took";
    for (const TMessageID id : receiver.Taken(count)) text += id == R::kQuote ? " quote" : " trade";
    transcript.push_back(text);
  };
  // Once the receiver sleeps, so that the clock's jump ends that sleep after the whole gap: a jump that came while it
  // still took the last message would leave its next sleep to the trade, a sleep of no time at all.
  const auto tradeAfter = [&](std::chrono::nanoseconds gap) {
    const std::uint64_t lapsed = receiver.Loop().TimedSleepsThatLapsed();
    EXPECT_TRUE(receiver.Asleep());
    stepped();
    clock.Advance(gap);
    inTime = inTime && receiver.Loop().TimedSleepsThatLapsed() == lapsed;
    receiver.Trade();
    stepped();
  };
  const auto quote = [&] {
    const bool rode = receiver.QuoteRode();
    stepped();
    transcript.emplace_back(rode ? "rode" : "woke");
  };
  {
    const TMachineSaidToBe quiet({.Yield = 0us, .nReadyThreads = 1, .nProcessors = 15});
    tradeAfter(0ms);
    took(1);
    quote();
    took(1);
    for (int i = 0; i < 5; ++i) {
      tradeAfter(1ms);
      took(i == 0 ? 1 : 2);
      quote();
    }
    for (int i = 0; i < 3; ++i) {
      tradeAfter(3ms);
      took(i == 0 ? 2 : 1);
      quote();
      took(1);
    }
    for (int i = 0; i < 2; ++i) {
      tradeAfter(1ms);
      took(1);
    }
    quote();
    for (int i = 0; i < 4; ++i) tradeAfter(1ms);
    took(5);
    quote();
    took(1);
    tradeAfter(1ms);
    took(1);
    quote();
    tradeAfter(1ms);
    took(2);
  }
  const TMachineSaidToBe busy({.Yield = 201us, .nReadyThreads = 30, .nProcessors = 15, .dMinuteLoad = 30});
  quote();
  tradeAfter(1ms);
  took(2);
  if (!inTime) return std::nullopt;
  return transcript;
}

// What a thread posts while a TPostsRideWithNextWakeUp lives on it joins the receiver's queue at once and, while the
// receiver sleeps and is due to wake soon anyway, rides with that next wake-up: the post makes no wake-up call, and
// the receiver takes it first when the next post wakes it, before that post, or as it wakes by itself. Due soon is a
// receiver whose last two sleeps were shorter than kWithin, while such posts came within twice that: trades 1 ms apart
// let each quote after the first ride with the next trade. The first such post, one after wake-ups 3 ms apart, and one
// after twice kWithin without such posts wake the receiver at once, as any other post does. The machine, said to be
// quiet or busy, has no say. The sleeps on a driven clock, whose jumps wake the receiver as its next wake-up too; the
// receiver's own wake-up for what rode comes in real time as well, so a go that a loaded machine held up is tried
// again.
TEST(MessageLoop, APostRidesWithTheReceiversNextWakeUpWhileThatIsDueSoon) {
  const TRideTranscript expected = {
      // The first quote wakes the receiver.
      "took trade", "woke", "took quote",
      // Trades 1 ms apart: from the second sleep that short, each quote rides with the next trade.
      "took trade", "rode", "took quote trade", "rode", "took quote trade", "rode", "took quote trade", "rode",
      "took quote trade", "rode",
      // 3 ms apart: the quote that rode comes with the first trade, and every quote after wakes the receiver.
      "took quote trade", "woke", "took quote", "took trade", "woke", "took quote", "took trade", "woke", "took quote",
      // Close again from the second gap of 1 ms.
      "took trade", "took trade", "rode",
      // Trades alone for 4 ms, twice kWithin: the next quote finds none due, and the one after it rides again.
      "took quote trade trade trade trade", "woke", "took quote", "took trade", "rode", "took quote trade",
      // Busy has no say.
      "rode", "took quote trade"};
  std::optional<TRideTranscript> seen;
  for (int go = 0; go < 50 && !seen; ++go) seen = RideScript();
  ASSERT_TRUE(seen) << "no go ran in time";
  EXPECT_EQ(*seen, expected);
}

// What rode with the receiver's next wake-up reaches it within kWithin though nothing else comes: the receiver sleeps
// no longer while it is due. In real time, since the bound is the receiver's sleep: trades posted back to back wake it
// closer together than that, and it is tried until a quote rides, for a loaded machine may keep them apart.
TEST(MessageLoop, WhatRodeReachesTheReceiverThoughNothingElseWakesIt) {
  using R = TRiddenReceiver;
  TRiddenReceiver receiver;
  bool rode = false;
  for (int attempt = 0; attempt < 100 && !rode; ++attempt) {
    receiver.Trade();
    receiver.Taken(1);
    rode = receiver.QuoteRode();
    EXPECT_THAT(receiver.Taken(1), ElementsAre(R::kQuote)) << attempt;
  }
  EXPECT_TRUE(rode);
  EXPECT_GT(receiver.Loop().TimedSleepsThatLapsed(), 0u) << "the bound ended the sleep that the quote rode with";
}

TEST(MessageLoop, TheReadyThreadsAreTheFirstNumberOfTheFourthFieldOfTheLoadAverages) {
  const struct {
    std::string_view text;
    std::optional<unsigned> ready;
  } cases[] = {
      {"0.52 0.58 0.59 3/1190 402321\n", 3},
      {"12.95 11.21 9.10 16/1200 99", 16},
      {"0.00 0.00 0.00 1/80 7", 1},
      {"0.52 0.58 0.59 /1190 402321", std::nullopt},
      {"0.52 0.58 0.59 x/1190 402321", std::nullopt},
      {"0.52 0.58 0.59 99999999999/1190 1", std::nullopt},
      {"0.52 0.58 0.59", std::nullopt},
      {"0.52 0.58 0.59 ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, ready] : cases) EXPECT_EQ(ReadyThreadsIn(text), ready) << text;
}

// The load of the last minute is the first field of the load averages, and a text without it gives none, which the
// loops take for a machine without processors to spare.
TEST(MessageLoop, TheMinutesLoadIsTheFirstFieldOfTheLoadAverages) {
  const struct {
    std::string_view text;
    std::optional<double> load;
  } cases[] = {
      {"0.52 0.58 0.59 3/1190 402321\n", 0.52},
      {"27.18 25.95 17.34 16/1200 99", 27.18},
      {"3 1 1 1/80 7", 3.0},
      {" 0.52 0.58 0.59 3/1190 1", std::nullopt},
      {"x 0.58 0.59 3/1190 1", std::nullopt},
      {"0.52x 0.58 0.59 3/1190 1", std::nullopt},
      {"-1.00 0.58 0.59 3/1190 1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, load] : cases) EXPECT_EQ(MinuteLoadIn(text), load) << text;
}

// The processor time of a loop's thread, the time that it has run.
class TProcessorTime {
 public:
  explicit TProcessorTime(const TLoopThread& thread) {
    thread.Run([&] { EXPECT_EQ(pthread_getcpuclockid(pthread_self(), &m_Clock), 0); });
  }
  std::chrono::nanoseconds Now() const {
    timespec time{};
    EXPECT_EQ(clock_gettime(m_Clock, &time), 0);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
  }

 private:
  clockid_t m_Clock{};
};

// A loop that has just handled what live data brought, and its thread's processor time then.
struct TLoopAfterLiveData {
  const TMessageLoop& Loop;
  const TProcessorTime& Time;
  std::chrono::nanoseconds Handled;
};

// Whether each loop fell asleep before it had run for 150 µs since it handled what live data brought, however long it
// waited for a processor meanwhile. One that does not wait on after them sleeps within some tens of microseconds of
// running; one that waits on runs through most of its quarter of a millisecond.
bool FellAsleepWithoutWaitingOn(std::initializer_list<TLoopAfterLiveData> loops) {
  for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < 10s;) {
    bool asleep = true;
    for (const auto& [loop, time, handled] : loops) {
      if (loop.IsSleeping()) continue;
      if (time.Now() - handled >= 150us) return false;
      asleep = false;
    }
    if (asleep) return true;
  }
  ADD_FAILURE() << "The loops did not sleep within ten seconds";
  return false;
}

// Live data received on the driven clock, `gap` after the last, once the loops sleep, and what they brought handled, at
// once, by the loop that they were handed to and a loop further on: whether both then fell asleep without waiting on.
bool AsleepAfterLiveData(TTestClock& clock, std::chrono::nanoseconds gap, const TLoopThread& handedTo,
                         const TLoopThread& furtherOn) {
  const auto next = TMessageLoop::Find(handedTo.ThreadID());
  const auto loop = TMessageLoop::Find(furtherOn.ThreadID());
  const TProcessorTime nextTime(handedTo), loopTime(furtherOn);
  EXPECT_TRUE(WaitUntil([&] { return next->IsSleeping() && loop->IsSleeping(); }));
  clock.Advance(gap);
  ExpectLiveData(TReceiverAddress(handedTo.ThreadID()));
  handedTo.Run([] {});
  const auto nextHandled = nextTime.Now();
  furtherOn.Run([] {});
  return FellAsleepWithoutWaitingOn({{*next, nextTime, nextHandled}, {*loop, loopTime, loopTime.Now()}});
}

// Looks, with live data received `gap` apart on the driven clock, until ten looks have found the loops awake in time,
// or asleep without waiting on, as `awake` asks, or 200 were taken, and returns how many found them so. A look that
// did not, as one that came late, or the first after a long gap, is taken again at once.
int LooksThatFindThem(bool awake, TTestClock& clock, std::chrono::nanoseconds gap, const TLoopThread& handedTo,
                      const TLoopThread& furtherOn) {
  int found = 0;
  for (int i = 0; i < 200 && found < 10; ++i) {
    const bool so = awake ? AwakeAfterLiveData(clock, gap, handedTo, furtherOn) == true
                          : AsleepAfterLiveData(clock, gap, handedTo, furtherOn);
    found += so ? 1 : 0;
  }
  return found;
}

// What the loops are to find of the machine after their yields, how far apart live data come, and whether the loops
// then wait awake after them.
struct TSaidMachine {
  const char* pWhat;
  TMachineReadings Readings;
  bool bAwake;
  std::chrono::nanoseconds Gap = 100us;
};

// Says each machine in turn, and looks at the loops under it, on a driven clock.
void ExpectLooksUnder(std::span<const TSaidMachine> machines, const TLoopThread& handedTo,
                      const TLoopThread& furtherOn) {
  TTestClock clock;
  for (const auto& [what, readings, awake, gap] : machines) {
    const TMachineSaidToBe said(readings);
    EXPECT_EQ(LooksThatFindThem(awake, clock, gap, handedTo, furtherOn), 10) << what;
  }
}

// Once what live data brought has come, the loops on their way, the one that they were handed to as well, wait awake a
// quarter of a millisecond more for the next, while live data come 100 us apart, and then sleep. A loop whose yield
// gives its processor away for longer than a whole turn of another thread, as on a busy machine, has them all sleep
// after live data for a twentieth of a second. The waits in real time, the gaps on a driven clock, with the machine
// said to be each in turn, looked at until ten looks have found the loops as it should: a yield of a fifth of a
// millisecond at most is no busy machine.
TEST(MessageLoop, LoopsOnTheWayOfLiveDataWaitAwakeAMomentAfterWhatTheyBroughtUnlessAYieldTookAWholeTurn) {
  const TLoopThread handedTo, furtherOn;
  const auto loop = TMessageLoop::Find(furtherOn.ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForLiveData(true);
  constexpr TSaidMachine machines[] = {
      {"a yield of a whole turn", {.Yield = 200us, .nReadyThreads = 1, .nProcessors = 15}, true},
      {"a yield of longer", {.Yield = 201us, .nReadyThreads = 1, .nProcessors = 15}, false},
  };
  ExpectLooksUnder(machines, handedTo, furtherOn);
  loop->SetAwakeForLiveData(false);
}

// What live data did to each of two loops: whether it took what they brought while it waited for them (one that took
// it late neither takes it so nor waits on after it), and whether it then began to wait on.
using TWaitsOfTwo = std::array<TMessageLoop::TLiveDataWaits, 2>;

// Live data received `gap` after the last on the driven clock, once the loops sleep, and what they brought handed to
// the loop that they were handed to and to a loop further on: what they did, as above. The data are received while
// each loop handles a message of the test's, which ends once what they brought is queued behind it, so that each loop
// finds it as it comes back for it and takes it in time, however long a loaded machine keeps its thread from running:
// one that the test's thread reached only after the loop's wait for it had lapsed would take it late and know nothing
// of its gap, and the next data would seem to it to have come after the sum of theirs.
TWaitsOfTwo WaitsAfterLiveData(TTestClock& clock, std::chrono::nanoseconds gap, const TLoopThread& handedTo,
                               const TLoopThread& furtherOn) {
  const std::shared_ptr<TMessageLoop> loops[] = {TMessageLoop::Find(handedTo.ThreadID()),
                                                 TMessageLoop::Find(furtherOn.ThreadID())};
  EXPECT_TRUE(WaitUntil([&] { return loops[0]->IsSleeping() && loops[1]->IsSleeping(); }));
  const TWaitsOfTwo before = {loops[0]->LiveDataWaits(), loops[1]->LiveDataWaits()};
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> busy = 0, handled = 0;
  const auto both = {&handedTo, &furtherOn};
  for (const TLoopThread* thread : both) {
    EXPECT_TRUE(PostTask(thread->ThreadID(), [&] {
      ++busy;
      released.wait();
    }));
  }
  EXPECT_TRUE(WaitUntil([&] { return busy == 2; }));
  clock.Advance(gap);
  ExpectLiveData(TReceiverAddress(handedTo.ThreadID()));
  for (const TLoopThread* thread : both) EXPECT_TRUE(PostTask(thread->ThreadID(), [&] { ++handled; }));
  release.set_value();
  EXPECT_TRUE(WaitUntil([&] { return handled == 2; }));
  TWaitsOfTwo done;
  for (std::size_t i = 0; i < 2; ++i) {
    const TMessageLoop::TLiveDataWaits now = loops[i]->LiveDataWaits();
    done[i] = {.nTaken = now.nTaken - before[i].nTaken, .nBegun = now.nBegun - before[i].nBegun, .nWokenBySocket = 0};
  }
  return done;
}

// The loops on the way of live data wait on after them only while they come closer together than the wait, a quarter
// of a millisecond: 100 us apart has both wait on after each, the first too, of which they know no gap; 5 ms apart, or
// as far apart as the wait, has them sleep at once after each; once live data come close again they wait on from the
// second gap. A machine said to be busy has them sleep after live data however close they come, once a yield of a wait
// has found it so. The gaps on a driven clock.
TEST(MessageLoop, LoopsOnTheWayOfLiveDataWaitOnAfterThemOnlyWhileTheyComeCloserTogetherThanTheWait) {
  const TLoopThread handedTo, furtherOn;
  const auto loop = TMessageLoop::Find(furtherOn.ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForLiveData(true);
  TTestClock clock;
  // Live data `count` times `gap` apart: whether both loops began to wait on after each (`waits`), or neither did.
  const auto expect = [&](int count, std::chrono::nanoseconds gap, bool waits, const char* what) {
    for (int i = 0; i < count; ++i) {
      const TWaitsOfTwo done = WaitsAfterLiveData(clock, gap, handedTo, furtherOn);
      for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_EQ(done[j].nTaken, 1U) << what << ", " << i << ", loop " << j;
        EXPECT_EQ(done[j].nBegun, waits ? 1U : 0U) << what << ", " << i << ", loop " << j;
      }
    }
  };
  {
    const TMachineSaidToBe quiet({.Yield = 0us, .nReadyThreads = 1, .nProcessors = 15});
    expect(10, 100us, true, "100 us apart");
    expect(10, 5ms, false, "5 ms apart");
    expect(1, 100us, false, "the gap of 5 ms still among the recent ones");
    expect(5, 100us, true, "100 us apart again");
    expect(5, 250us, false, "as far apart as the wait");
    expect(1, 100us, false, "the gap as long as the wait still among the recent ones");
    expect(2, 100us, true, "100 us apart once more");
  }
  const TMachineSaidToBe busy({.Yield = 201us, .nReadyThreads = 1, .nProcessors = 15});
  // The first wait's yield finds the machine busy, and no other begins for a twentieth of a second.
  WaitsAfterLiveData(clock, 100us, handedTo, furtherOn);
  expect(3, 100us, false, "busy, 100 us apart");
  loop->SetAwakeForLiveData(false);
}

// Waits on after live data that nothing ends draw on each loop's budget, and none begins that the budget does not hold:
// with live data 100 us apart on the driven clock, each received once the loops sleep again, so that every wait lapses
// and costs the 100 us that passed of it, each loop waits on after a hundred of them, which spend the 10 ms that its
// budget holds, and then sleeps at once after most, beginning a wait only each time that the fortieth of the time
// since, 2.5 us a gap, holds a whole one again. The driven clock's 0.4 s of quiet gives the whole budget back.
TEST(MessageLoop, LoopsOnTheWayOfLiveDataNeverWaitOnPastTheirBudget) {
  const TLoopThread handedTo, furtherOn;
  const auto loop = TMessageLoop::Find(furtherOn.ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForLiveData(true);
  TTestClock clock;
  const TMachineSaidToBe quiet({.Yield = 0us, .nReadyThreads = 1, .nProcessors = 15});
  // Live data `count` times 100 us apart: what each loop did with them in all.
  const auto run = [&](int count) {
    TWaitsOfTwo all;
    for (int i = 0; i < count; ++i) {
      const TWaitsOfTwo done = WaitsAfterLiveData(clock, 100us, handedTo, furtherOn);
      for (std::size_t j = 0; j < 2; ++j) {
        all[j].nTaken += done[j].nTaken;
        all[j].nBegun += done[j].nBegun;
      }
    }
    return all;
  };
  // All ninety of the first wait on; of the next seventy, the ten that the budget still holds, then the 101st item's
  // alone, for which the budget's 247.5 us have grown to 250, and the 141st's, forty items later.
  const TWaitsOfTwo first = run(90), next = run(70);
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_EQ(first[j].nTaken, 90U) << j;
    EXPECT_EQ(first[j].nBegun, 90U) << j;
    EXPECT_EQ(next[j].nTaken, 70U) << j;
    EXPECT_EQ(next[j].nBegun, 12U) << j;
  }
  clock.Advance(400ms);
  const TWaitsOfTwo quietFirst = run(2), after = run(30);
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_EQ(quietFirst[j].nBegun, 0U) << "the gap of the quiet moment is among the recent ones, " << j;
    EXPECT_EQ(after[j].nBegun, 30U) << "after the quiet moment, " << j;
  }
  loop->SetAwakeForLiveData(false);
}

// The socket thread's own loop watching the first end of a pair for live data that it hands to another loop: each read
// takes the byte sent, does what `read` says, if anything, and is counted. Made on the watching thread and dropped
// there, when the test stops it or at its end; the sockets and both loops outlive it.
class TLiveDataSocketWatch {
 public:
  TLiveDataSocketWatch(const TLoopThread& watching, const TSocketPair& sockets, const TLoopThread& handedTo,
                       std::function<void()> read = {})
      : m_Watching(watching), m_Sockets(sockets), m_Read(std::move(read)) {
    watching.Run([&] {
      m_Watch.emplace(sockets.Ends[0], TSocketReadiness{.Read = true}, [this, &handedTo](TSocketReadiness) {
        ExpectLiveData(TReceiverAddress(handedTo.ThreadID()));
        m_Sockets.Receive();
        if (m_Read) m_Read();
        ++m_nReads;
      });
    });
  }
  ~TLiveDataSocketWatch() { Stop(); }
  TLiveDataSocketWatch(const TLiveDataSocketWatch&) = delete;
  TLiveDataSocketWatch& operator=(const TLiveDataSocketWatch&) = delete;

  void Stop() {
    m_Watching.Run([&] { m_Watch.reset(); });
  }
  int Reads() const { return m_nReads; }

  // Live data received `gap` after the last on the driven clock, once the watching loop sleeps: how many waits awake
  // for what comes next the loop began by the time it had read them.
  std::uint64_t WaitsBegunAfterReceipt(TTestClock& clock, std::chrono::nanoseconds gap) {
    const auto loop = TMessageLoop::Find(m_Watching.ThreadID());
    EXPECT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
    const std::uint64_t before = loop->LiveDataWaits().nBegun;
    const int read = m_nReads;
    clock.Advance(gap);
    m_Sockets.Send();
    EXPECT_TRUE(WaitUntil([&] { return m_nReads > read; }));
    return loop->LiveDataWaits().nBegun - before;
  }

 private:
  const TLoopThread& m_Watching;
  const TSocketPair& m_Sockets;
  std::function<void()> m_Read;
  std::atomic<int> m_nReads = 0;
  std::optional<TSocketWatch> m_Watch;
};

// The socket thread's own loop, once live data were received on its socket, looks at the socket without blocking for
// a moment, as the loops further on wait on, and still hears what comes; then it sleeps on it again. A yield of its
// look that finds the machine busy has it sleep on the socket at once, and after the next live data too. Real time,
// with the machine said to be each in turn, looked at as the loops further on are until ten looks have found the loop
// as it should.
TEST(MessageLoop, ASocketLoopLooksAtItsSocketAwakeAMomentAfterLiveDataUnlessTheMachineIsBusy) {
  using std::chrono::steady_clock;
  const TSocketPair sockets;
  const TLoopThread handedTo, watching;
  std::atomic<steady_clock::rep> received = 0;
  const TProcessorTime time(watching);
  std::atomic<std::chrono::nanoseconds> ran{};
  TLiveDataSocketWatch watch(watching, sockets, handedTo, [&] {
    received = steady_clock::now().time_since_epoch().count();
    ran = time.Now();
  });
  const auto loop = TMessageLoop::Find(watching.ThreadID());
  const auto next = TMessageLoop::Find(handedTo.ThreadID());
  ASSERT_TRUE(loop && next);
  // What an earlier test left coming late would keep the loop from waiting on: what comes in time ends that. The
  // second message has the loop take the first's time.
  next->SetAwakeForLiveData(true);
  ExpectLiveData(TReceiverAddress(handedTo.ThreadID()));
  handedTo.Run([] {});
  handedTo.Run([] {});
  next->SetAwakeForLiveData(false);
  // Live data received `gap` apart on the driven clock. A look for a loop awake does not wait for it to sleep first:
  // the next receipt is what ends its wait.
  TTestClock clock;
  const auto looksThatFindIt = [&](bool awake, std::chrono::nanoseconds gap) {
    int found = 0;
    for (int i = 0; i < 200 && found < 10; ++i) {
      if (!awake && !WaitUntil([&] { return loop->IsSleeping(); })) break;
      const int before = watch.Reads();
      clock.Advance(gap);
      sockets.Send();
      // Looked for awake: a wait that sleeps would make the look late.
      for (const auto sent = steady_clock::now(); watch.Reads() == before && steady_clock::now() - sent < 10s;) {
      }
      if (watch.Reads() == before) {
        ADD_FAILURE() << "The loop did not read its socket within ten seconds";
        break;
      }
      if (!awake) {
        found += FellAsleepWithoutWaitingOn({{*loop, time, ran.load()}}) ? 1 : 0;
        continue;
      }
      const steady_clock::time_point last(steady_clock::duration(received.load()));
      while (steady_clock::now() - last < 100us) {
      }
      const bool sleeping = loop->IsSleeping();
      if (steady_clock::now() - last < 200us && !sleeping) ++found;
    }
    return found;
  };
  const struct {
    TMachineReadings Readings;
    std::chrono::nanoseconds Gap;
    bool bAwake;
  } machines[] = {
      {{.Yield = 50us, .nReadyThreads = 15, .nProcessors = 15}, 100us, true},
      {{.Yield = 50us, .nReadyThreads = 15, .nProcessors = 15}, 5ms, false},
      {{.Yield = 50us, .nReadyThreads = 16, .nProcessors = 15}, 100us, false},
      {{.Yield = 201us, .nReadyThreads = 1, .nProcessors = 15}, 100us, false},
  };
  for (const auto& [readings, gap, awake] : machines) {
    const TMachineSaidToBe said(readings);
    EXPECT_EQ(looksThatFindIt(awake, gap), 10)
        << readings.Yield.count() << " ns, " << readings.nReadyThreads << " ready, " << gap.count() << " ns apart";
  }
  EXPECT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
}

// The socket thread's own loop looks at its socket awake after live data by the same rule as the loops further on, with
// the gaps between the live data received on its socket: 100 us apart it begins to after each, 5 ms apart it does not,
// and once looks that nothing ended have spent its budget, a hundred that each cost the 100 us that passed of them, it
// begins one only as the budget holds one again. A machine said to be busy has it look at its socket awake no more once
// the yield of a look has found it so, however close the receipts come. Each receipt once the loop sleeps, on a driven
// clock.
TEST(MessageLoop, ASocketLoopLooksAtItsSocketAwakeAfterLiveDataOnlyWhileTheyComeCloseAndWithinItsBudget) {
  const TSocketPair sockets;
  const TLoopThread handedTo, watching;
  TLiveDataSocketWatch watch(watching, sockets, handedTo);
  ASSERT_TRUE(TMessageLoop::Find(watching.ThreadID()));
  TTestClock clock;
  // A receipt `gap` after the last, once the loop sleeps: whether it began to look awake after it.
  const auto looks = [&](std::chrono::nanoseconds gap) {
    return static_cast<int>(watch.WaitsBegunAfterReceipt(clock, gap));
  };
  {
    const TMachineSaidToBe quiet({.Yield = 0us, .nReadyThreads = 1, .nProcessors = 15});
    // From its whole budget: a hundred lapsed looks of 100 us each, then one in forty.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(looks(100us), 1) << i;
    EXPECT_EQ(looks(100us), 0) << "past the budget";
    EXPECT_EQ(looks(100us), 1) << "the budget holds a look again";
    for (int i = 0; i < 39; ++i) EXPECT_EQ(looks(100us), 0) << "past the budget, " << i;
    EXPECT_EQ(looks(100us), 1) << "the budget holds a look again";
    clock.Advance(400ms);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(looks(100us), 0) << "the long gap is among the recent ones";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(looks(100us), 1) << "100 us apart, " << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(looks(5ms), 0) << "5 ms apart, " << i;
  }
  // The first receipt's gap of 5 ms is still among the recent ones; the second's look finds the machine busy, and no
  // look begins for a twentieth of a second.
  const TMachineSaidToBe busy({.Yield = 201us, .nReadyThreads = 1, .nProcessors = 15});
  EXPECT_EQ(looks(100us), 0) << "busy, the gap of 5 ms still among the recent ones";
  EXPECT_EQ(looks(100us), 1) << "busy, the first look";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(looks(100us), 0) << "busy, 100 us apart, " << i;
}

// Live data that come 5 ms apart from the first have each loop on their way wait on after the first alone, of which it
// knows no gap, and sleep at once after every later one: the loop that they are handed to, a loop further on, and the
// socket thread's own loop, which looks at its socket awake. Fresh loops, the machine said to be quiet, the gaps on a
// driven clock.
TEST(MessageLoop, LoopsOnTheWayOfLiveData5msApartWaitOnAfterTheFirstAloneAndThenSleep) {
  const TSocketPair sockets;
  const TLoopThread handedTo, furtherOn, watching;
  const auto loop = TMessageLoop::Find(furtherOn.ThreadID());
  const auto socketLoop = TMessageLoop::Find(watching.ThreadID());
  ASSERT_TRUE(loop && socketLoop);
  loop->SetAwakeForLiveData(true);
  TLiveDataSocketWatch watch(watching, sockets, handedTo);
  TTestClock clock;
  const TMachineSaidToBe quiet({.Yield = 0us, .nReadyThreads = 1, .nProcessors = 15});
  // The socket loop, as its own receipts come.
  std::vector<std::uint64_t> socketBegun;
  for (int i = 0; i < 6; ++i) socketBegun.push_back(watch.WaitsBegunAfterReceipt(clock, 5ms));
  EXPECT_THAT(socketBegun, ElementsAre(1, 0, 0, 0, 0, 0));
  watch.Stop();
  // The loops further on.
  for (int i = 0; i < 10; ++i) {
    const TWaitsOfTwo done = WaitsAfterLiveData(clock, 5ms, handedTo, furtherOn);
    for (std::size_t j = 0; j < 2; ++j) {
      EXPECT_EQ(done[j].nTaken, 1U) << j << ", " << i;
      EXPECT_EQ(done[j].nBegun, i == 0 ? 1U : 0U) << j << ", " << i;
    }
  }
  loop->SetAwakeForLiveData(false);
}

// The socket thread's own loop, woken by live data, tells the loop that they are handed to, asleep on the same socket,
// that what they bring comes, before it reads them: given its processor only after the read, that loop would find the
// socket empty and sleep on. After live data that came 2 ms or more after the last (on the driven clock), and only
// then, the socket loop's next sleep is a brief one, after which it joins its socket's sleepers again behind that
// loop, so that the system wakes it first the next time.
TEST(MessageLoop, ASocketLoopWokenByLiveDataTellsTheLoopAsleepOnItsSocketAndAfterAGapJoinsItsSleepersAgain) {
  const TSocketPair sockets;
  const TLoopThread handedTo, furtherOn, watching;
  const TReceiverAddress address(handedTo.ThreadID());
  // What the data bring reaches the loop that they are handed to and one further on, which then sleep on the socket
  // again.
  TLiveDataSocketWatch watch(watching, sockets, handedTo, [&] {
    PostTask(handedTo.ThreadID(), [] {});
    PostTask(furtherOn.ThreadID(), [] {});
  });
  const auto loop = TMessageLoop::Find(watching.ThreadID());
  const auto next = TMessageLoop::Find(handedTo.ThreadID());
  const auto last = TMessageLoop::Find(furtherOn.ThreadID());
  ASSERT_TRUE(loop && next && last);
  last->SetAwakeForLiveData(true);
  WatchLiveDataSocket(address, sockets.Ends[0], true);
  TTestClock clock;
  const TMachineSaidToBe quiet({.Yield = 0us, .nReadyThreads = 1, .nProcessors = 15});
  std::uint64_t told = 0;
  // The socket loop's brief sleeps for a receipt `gap` after the last.
  const auto rejoins = [&](std::chrono::nanoseconds gap) {
    EXPECT_TRUE(WaitUntil([&] { return loop->IsSleeping() && next->IsSleeping() && last->IsSleeping(); }));
    const std::uint64_t rejoinsBefore = loop->LiveDataWaits().nRejoins;
    const std::uint64_t toldBefore = next->LiveDataWaits().nToldBySocket + last->LiveDataWaits().nToldBySocket;
    const int reads = watch.Reads();
    clock.Advance(gap);
    sockets.Send();
    EXPECT_TRUE(WaitUntil([&] { return watch.Reads() > reads; }));
    Settle(handedTo.ThreadID());
    Settle(furtherOn.ThreadID());
    EXPECT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
    told += next->LiveDataWaits().nToldBySocket + last->LiveDataWaits().nToldBySocket - toldBefore;
    return loop->LiveDataWaits().nRejoins - rejoinsBefore;
  };
  std::vector<std::uint64_t> brief;
  for (const std::chrono::nanoseconds gap : {5000us, 1000us, 1000us, 2000us, 1900us, 5000us, 20000us}) {
    brief.push_back(rejoins(gap));
  }
  EXPECT_THAT(brief, ElementsAre(1, 0, 0, 1, 0, 1, 1));
  // Woken by the socket as it is, a loop on the way is told while the system has woken it but not yet run it, which
  // one receipt or another finds.
  for (int i = 0; i < 500 && told == 0; ++i) rejoins(5ms);
  EXPECT_GT(told, 0U);
  WatchLiveDataSocket(address, sockets.Ends[0], false);
  last->SetAwakeForLiveData(false);
}

// While the socket that live data are received on is watched, the loop that they are handed to and a loop further on
// sleep on it too: data on it wake both, with no wake-up from the thread that reads it, and they wait awake for what
// the data bring. One so woken that the data brought nothing sleeps on its wake-ups alone, however long the socket
// stays readable, until live data have brought it something again; a socket no longer watched wakes none of them.
TEST(MessageLoop, LoopsOnTheWayOfLiveDataSleepOnTheirSocketWhileItIsWatched) {
  const TSocketPair sockets;
  const TLoopThread handedTo, furtherOn;
  const auto next = TMessageLoop::Find(handedTo.ThreadID());
  const auto loop = TMessageLoop::Find(furtherOn.ThreadID());
  ASSERT_TRUE(next && loop);
  loop->SetAwakeForLiveData(true);
  const TReceiverAddress address(handedTo.ThreadID());
  const auto woken = [&] { return next->LiveDataWaits().nWokenBySocket + loop->LiveDataWaits().nWokenBySocket; };
  const auto asleep = [&] { return WaitUntil([&] { return next->IsSleeping() && loop->IsSleeping(); }); };
  WatchLiveDataSocket(address, sockets.Ends[0], true);
  ASSERT_TRUE(asleep());
  const std::uint64_t before = woken();
  sockets.Send();
  EXPECT_TRUE(WaitUntil([&] { return woken() == before + 2; })) << "both woken by the socket";
  // Nothing came of it, and nobody reads the socket: they sleep, and it wakes them no more.
  EXPECT_TRUE(asleep());
  Settle(handedTo.ThreadID());
  Settle(furtherOn.ThreadID());
  EXPECT_EQ(woken(), before + 2);
  // Live data that bring a loop something have it sleep on the socket again, which is still readable and wakes it at
  // once. Each takes what they bring in time at one try or another, however loaded the machine.
  const std::shared_ptr<TMessageLoop> loops[] = {next, loop};
  const std::uint64_t wokenBefore[] = {next->LiveDataWaits().nWokenBySocket, loop->LiveDataWaits().nWokenBySocket};
  bool took[] = {false, false};
  for (int attempt = 0; attempt < 100 && !(took[0] && took[1]); ++attempt) {
    const std::uint64_t taken[] = {next->LiveDataWaits().nTaken, loop->LiveDataWaits().nTaken};
    std::atomic<int> handled = 0;
    ExpectLiveData(address);
    for (const TLoopThread* thread : {&handedTo, &furtherOn}) {
      EXPECT_TRUE(PostTask(thread->ThreadID(), [&] { ++handled; }));
    }
    EXPECT_TRUE(WaitUntil([&] { return handled == 2; }));
    for (std::size_t i = 0; i < 2; ++i) took[i] = took[i] || loops[i]->LiveDataWaits().nTaken > taken[i];
  }
  ASSERT_TRUE(took[0] && took[1]);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(WaitUntil([&] { return loops[i]->LiveDataWaits().nWokenBySocket > wokenBefore[i]; })) << i;
  }
  // Read, and no longer watched: what comes on it wakes neither.
  sockets.Receive();
  WatchLiveDataSocket(address, sockets.Ends[0], false);
  ExpectLiveData(address);
  handedTo.Run([] {});
  furtherOn.Run([] {});
  ASSERT_TRUE(asleep());
  const std::uint64_t unwatched = woken();
  sockets.Send();
  Settle(handedTo.ThreadID());
  Settle(furtherOn.ThreadID());
  EXPECT_TRUE(asleep());
  EXPECT_EQ(woken(), unwatched);
  loop->SetAwakeForLiveData(false);
}

// Keeps a loop's thread on the processor that it runs on, and gives that processor as a set, for a thread that is to
// share it.
cpu_set_t PinnedToItsProcessor(const TLoopThread& thread) {
  cpu_set_t one;
  CPU_ZERO(&one);
  thread.Run([&] {
    CPU_SET(sched_getcpu(), &one);
    EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  });
  return one;
}

// The loop that live data are handed to, and one further on that waits awake for them and is kept on the processor
// that it runs on; `m_Processor` is that processor, for a thread that is to share it.
class LiveDataOnOneProcessor : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pLoop);
    m_pLoop->SetAwakeForLiveData(true);
    m_Processor = PinnedToItsProcessor(m_FurtherOn);
  }
  void TearDown() override {
    if (m_pLoop) m_pLoop->SetAwakeForLiveData(false);
  }

  const TLoopThread m_HandedTo, m_FurtherOn;
  const std::shared_ptr<TMessageLoop> m_pLoop = TMessageLoop::Find(m_FurtherOn.ThreadID());
  cpu_set_t m_Processor{};
};

// A loop that waits on after live data, and whose yield gives its processor to another thread for long, finds the
// machine busy: the loops on the way of live data then sleep as soon as they have handled what the next bring, for a
// twentieth of a second. Here a thread that never sleeps shares the one processor that the loop further on may use,
// and the loop measures its yields itself.
TEST_F(LiveDataOnOneProcessor, LoopsDoNotWaitAfterThemOnABusyMachine) {
  using std::chrono::steady_clock;
  // Live data come close enough together that only the machine keeps the loops from waiting on.
  TTestClock clock;
  bool asleep = false;
  for (int i = 0; i < 20 && !asleep; ++i) {
    std::atomic<bool> hogging = true;
    std::thread hog([&] {
      EXPECT_EQ(sched_setaffinity(0, sizeof m_Processor, &m_Processor), 0);
      while (hogging.load(std::memory_order_relaxed)) {
      }
    });
    clock.Advance(100us);
    ExpectLiveData(TReceiverAddress(m_HandedTo.ThreadID()));
    m_FurtherOn.Run([] {});
    // The loop waits on, and yields to the thread that never sleeps.
    for (const auto start = steady_clock::now(); steady_clock::now() - start < 400us;) {
    }
    hogging = false;
    hog.join();
    asleep = AsleepAfterLiveData(clock, 100us, m_HandedTo, m_FurtherOn);
  }
  EXPECT_TRUE(asleep);
}

// A thread that takes the loop's processor and gives it back within some tens of microseconds, as one that only hands
// something on does, is no busy machine while it has processors to spare: the loops on the way of live data still
// wait awake after what the data brought. With more threads ready than processors it is: they sleep after live data
// for a twentieth of a second, as above. A yield of a fiftieth of a millisecond at most, however many are ready, is
// no busy machine either. Real time, looked at as the first test above does, with that thread sharing the one
// processor that the loop further on may use, and the machine said to be each in turn.
TEST_F(LiveDataOnOneProcessor, LoopsWaitOnBesideAThreadThatTakesTheirProcessorBrieflyWhileProcessorsAreToSpare) {
  using std::chrono::steady_clock;
  std::atomic<bool> waking = true;
  std::atomic<int> turns = 0;
  std::thread brief([&] {
    EXPECT_EQ(sched_setaffinity(0, sizeof m_Processor, &m_Processor), 0);
    while (waking.load(std::memory_order_relaxed)) {
      for (const auto start = steady_clock::now(); steady_clock::now() - start < 50us;) {
      }
      ++turns;
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return turns >= 10; }));
  // Each look's wait on, until the loops sleep for the next, yields to the brief thread as it wakes.
  constexpr TSaidMachine machines[] = {
      {"as many ready as processors", {.Yield = 50us, .nReadyThreads = 15, .nProcessors = 15}, true},
      {"a yield too brief to ask", {.Yield = 20us, .nReadyThreads = 16, .nProcessors = 15}, true},
      {"more ready than processors", {.Yield = 50us, .nReadyThreads = 16, .nProcessors = 15}, false},
  };
  ExpectLooksUnder(machines, m_HandedTo, m_FurtherOn);
  waking = false;
  brief.join();
}

// Posts to a loop as the driven clock moves, before the move wakes the loops made after it: a loop that sleeps is then
// woken by the message, posted at the new time, and not first by the move with nothing to take. The message holds its
// loop until the move is over, so that the loop cannot be asleep again when the move comes to wake it.
class TPostAsTheClockMoves {
 public:
  TPostAsTheClockMoves()
      : m_Listener([this] {
          if (m_Thread == 0) return;
          EXPECT_TRUE(PostTask(std::exchange(m_Thread, 0), [this] {
            m_bMoved.wait(false);
            m_bHandled = true;
          }));
        }) {}

  // Moves the clock `by`, posting to the loop of `thread` as it does, and returns once the loop has handled the
  // message.
  void Advance(TTestClock& clock, std::chrono::nanoseconds by, TThreadID thread) {
    m_bMoved = false;
    m_bHandled = false;
    m_Thread = thread;
    clock.Advance(by);
    m_bMoved = true;
    m_bMoved.notify_all();
    EXPECT_TRUE(WaitUntil([&] { return m_bHandled.load(); }));
  }

 private:
  TThreadID m_Thread = 0;
  std::atomic<bool> m_bMoved = false, m_bHandled = false;
  TClockJumpListener m_Listener;
};

// A loop whose messages come within 20 us of its beginning to sleep, or to wait awake for them, is busy, and waits
// awake that long for its next message before it sleeps again; a wait that nothing ended counts as a gap of its whole
// length, and costs its budget what passed of it before the next message. Each message once the loop sleeps, so that
// each wait lapses: 10 us apart a fresh loop waits after the first, whose gap is close and the one before it none, and
// then after every other, whose gap and the one before are both 10 us; 5 ms apart, the first 10 us after such a gap,
// or as far apart as the wait, it does not. Anew, each lapsed wait costing 20 us and each pair of messages bringing a
// fortieth of 20 us: the budget of 10 ms holds 512 such waits, which leave 15.5 us, and then one more only 18 messages
// later, as each brings 0.25 us. On a driven clock, each loop begun on it.
TEST(MessageLoop, ABusyLoopWaitsAwakeForItsNextMessageOnlyWhileTheyComeWithinTheWaitAndWithinItsBudget) {
  TTestClock clock;
  TPostAsTheClockMoves posts;
  // A message `gap` after the loop began to sleep: whether the loop then began to wait awake for the next.
  const auto waits = [&](const TLoopThread& thread, std::chrono::nanoseconds gap) {
    const auto loop = TMessageLoop::Find(thread.ThreadID());
    EXPECT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
    const std::uint64_t before = loop->WaitsWhenBusy();
    posts.Advance(clock, gap, thread.ThreadID());
    EXPECT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
    return static_cast<int>(loop->WaitsWhenBusy() - before);
  };
  {
    const TLoopThread thread;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(waits(thread, 10us), i % 2 == 0 ? 1 : 0) << "10 us apart, " << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(waits(thread, 5ms), 0) << "5 ms apart, " << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(waits(thread, 10us), i % 2 == 1 ? 1 : 0) << "10 us apart again, " << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(waits(thread, 20us), 0) << "as far apart as the wait, " << i;
  }
  const TLoopThread thread;
  int begun = 0;
  for (int i = 0; i < 1024; ++i) begun += waits(thread, 10us);
  EXPECT_EQ(begun, 512);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(waits(thread, 10us), 0) << "past the budget, " << i;
  EXPECT_EQ(waits(thread, 10us), 1) << "the budget holds a wait again";
}

// After an answer, the loops that await answers wait on for the next request only while the host has sent its requests
// closer to their answers than that moment, a fifth of a millisecond: a request 100 us after each answer has them wait
// on after each, 5 ms after has them sleep at once after each, and once requests follow closely again they wait on from
// the second. Every answer in time, each request once the loop sleeps, so that each wait on lapses and costs the 100 us
// that passed of it: the budget holds 101 of them, and once they have spent it the loops sleep after each answer until
// it holds one again, after 20 more.
// The gaps on a driven clock.
TEST(MessageLoop, LoopsThatAwaitAnswersWaitOnAfterOneOnlyWhileRequestsFollowTheirAnswersClosely) {
  const TLoopThread awaiting;
  const auto loop = TMessageLoop::Find(awaiting.ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForAnswers(true);
  TTestClock clock;
  // A request `gap` after the last answer, answered at once, once the loop sleeps: whether the loops began to wait on.
  const auto waits = [&](std::chrono::nanoseconds gap) {
    EXPECT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
    const std::uint64_t before = WaitsAfterAnswersBegun();
    clock.Advance(gap);
    ExpectAnswer();
    AnswerArrived();
    return static_cast<int>(WaitsAfterAnswersBegun() - before);
  };
  {
    const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(waits(100us), 1) << "100 us apart, " << i;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(waits(5ms), 0) << "5 ms apart, " << i;
    EXPECT_EQ(waits(100us), 0) << "the gap of 5 ms is still among the recent ones";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(waits(100us), 1) << "100 us apart again, " << i;
  }
  // Anew, with the whole budget: each lapsed wait costs the 100 us that passed of it.
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  for (int i = 0; i < 101; ++i) EXPECT_EQ(waits(100us), 1) << i;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(waits(100us), 0) << "past the budget, " << i;
  EXPECT_EQ(waits(100us), 1) << "the budget holds a wait again";
  loop->SetAwakeForAnswers(false);
}

// An unhurried wake-up, such as a log writer's, that a loop awaiting an answer asks for while one is awaited waits
// for the end of that wait, behind the message's other wake-ups; once the answer has arrived it is posted. Where
// nothing is awaited it is posted at the message's end, after the others, which a wake-up call would hold up.
TEST(MessageLoop, AnUnhurriedWakeUpWaitsWhileItsThreadAwaitsAnAnswer) {
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  TRecordingWindow receiver;
  const TLoopThread sender;
  const auto loop = TMessageLoop::Find(sender.ThreadID());
  ASSERT_TRUE(loop);
  // The receiver is on this thread's loop, which is not pumped until the wake-ups are looked for.
  const TMessageLoop& here = TMessageLoop::Current();
  // Returns the wake-ups in the order that they came, and how many had come before the answer.
  const auto message = [&](bool expect) {
    sender.Run([&] {
      if (expect) ExpectAnswer();
      AskForBothWakeUps(receiver.Handle());
    });
    // Run returns once the task has run, which may be before the thread's loop has ended its message and decided
    // whether to hold; the answer arrives after that.
    sender.Run([] {});
    const std::size_t before = here.PendingCount();
    if (expect) AnswerArrived();
    EXPECT_THAT(PumpTwoWakeUps(receiver), ElementsAre(6, 5));
    return before;
  };
  EXPECT_EQ(message(false), 2U);

  loop->SetAwakeForAnswers(true);
  EXPECT_EQ(message(false), 2U);
  // Held until the answer arrives.
  EXPECT_EQ(message(true), 1U);
  loop->SetAwakeForAnswers(false);
  Settle(sender.ThreadID());
}

// Inside an export, on a thread without a message of its own loop as a host's is, an unhurried wake-up asked for
// while an answer is awaited goes to the loops that await it, and the export ends without posting it: one of them
// posts it once the answer has arrived, or once the wait for one has lapsed. With no answer awaited, or no loop that
// awaits one, the export's end posts it after the others.
TEST(MessageLoop, AnExportHandsItsUnhurriedWakeUpsToTheLoopsThatAwaitTheAnswer) {
  std::optional<TAnswersAwaitedUntilTheyArrive> untilTheyArrive(std::in_place);
  TRecordingWindow receiver;
  // The window is on this thread's loop, which is not pumped while the export runs.
  const TMessageLoop& here = TMessageLoop::Current();
  const auto anExport = [&](bool expect) {
    const TMessageEndScope scope;
    if (expect) ExpectAnswer();
    AskForBothWakeUps(receiver.Handle());
  };

  anExport(true);
  EXPECT_EQ(here.PendingCount(), 2U) << "No loop awaits the answer";
  AnswerArrived();
  EXPECT_THAT(PumpTwoWakeUps(receiver), ElementsAre(6, 5));

  const TLoopThread awaiting;
  const auto loop = TMessageLoop::Find(awaiting.ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForAnswers(true);
  anExport(false);
  EXPECT_EQ(here.PendingCount(), 2U) << "No answer is awaited";
  EXPECT_THAT(PumpTwoWakeUps(receiver), ElementsAre(6, 5));

  anExport(true);
  EXPECT_EQ(here.PendingCount(), 1U) << "Posted at the export's end while the answer was awaited";
  AnswerArrived();
  EXPECT_THAT(PumpTwoWakeUps(receiver), ElementsAre(6, 5));

  // The wait lapses with the test's say: the awaiting loop posts what it was handed, the answer still to come.
  anExport(true);
  EXPECT_EQ(here.PendingCount(), 1U) << "Posted at the export's end while the answer was awaited";
  untilTheyArrive.reset();
  EXPECT_THAT(PumpTwoWakeUps(receiver), ElementsAre(6, 5));
  loop->SetAwakeForAnswers(false);
  Settle(awaiting.ThreadID());
}

// A wake-up handed to the loops that await the answer when the only one has gone to sleep is posted by the export
// that handed it: the loop would not see it until something woke it. The answer is expected in a message of another
// thread, which wakes the loops only at its end, so that while it lasts an answer is awaited and the loop sleeps, as
// it does once it has looked for handed wake-ups and found none.
TEST(MessageLoop, AWakeUpHandedAfterTheLoopThatAwaitsTheAnswerHasGoneToSleepIsPostedAtTheExportsEnd) {
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  TRecordingWindow receiver;
  const TMessageLoop& here = TMessageLoop::Current();
  const TLoopThread awaiting, sender;
  const auto loop = TMessageLoop::Find(awaiting.ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForAnswers(true);
  // Woken for an answer, the loop sleeps again by itself once the moment after it is over.
  ExpectAnswer();
  AnswerArrived();
  ASSERT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
  std::atomic<bool> expected = false;
  std::atomic<bool> release = false;
  ASSERT_TRUE(PostTask(sender.ThreadID(), [&] {
    ExpectAnswer();
    expected = true;
    while (!release) std::this_thread::yield();
  }));
  while (!expected) std::this_thread::yield();
  {
    const TMessageEndScope scope;
    ExpectAnswer();
    AskForBothWakeUps(receiver.Handle());
  }
  EXPECT_TRUE(loop->IsSleeping()) << "The loop was woken before the export ended";
  EXPECT_EQ(here.PendingCount(), 2U);
  release = true;
  Settle(sender.ThreadID());
  AnswerArrived();
  EXPECT_THAT(PumpTwoWakeUps(receiver), ElementsAre(6, 5));
  loop->SetAwakeForAnswers(false);
  Settle(awaiting.ThreadID());
}

// A wake-up handed to the loops that await the answer is posted when the last of them closes, before the answer has
// arrived: no loop is left to post it.
TEST(MessageLoop, TheLastLoopThatAwaitsAnswersPostsWhatWasHandedToItAsItCloses) {
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  TRecordingWindow receiver;
  const TMessageLoop& here = TMessageLoop::Current();
  std::optional<TLoopThread> awaiting(std::in_place);
  const auto loop = TMessageLoop::Find(awaiting->ThreadID());
  ASSERT_TRUE(loop);
  loop->SetAwakeForAnswers(true);
  {
    // Inside a message, the loop is awake and posts nothing meanwhile.
    const TThreadPause pause(awaiting->ThreadID());
    {
      const TMessageEndScope scope;
      ExpectAnswer();
      AskForBothWakeUps(receiver.Handle());
    }
    EXPECT_EQ(here.PendingCount(), 1U) << "Not handed to the loop";
    loop->Quit();
  }
  awaiting.reset();
  EXPECT_EQ(here.PendingCount(), 2U);
  EXPECT_THAT(receiver.TakeIDs(), ElementsAre(6, 5));
  AnswerArrived();
}

// A loop whose thread has ended awaits no answers, even when told to afterwards, as a client tells its socket thread's
// from its own: were it counted among the awake ones, an export would leave what it hands them to a loop that never
// looks. So the export posts it at its end, as it does when no loop awaits the answer.
TEST(MessageLoop, ALoopWhoseThreadHasEndedIsNotSetToAwaitAnswers) {
  const TAnswersAwaitedUntilTheyArrive untilTheyArrive;
  TRecordingWindow receiver;
  const TMessageLoop& here = TMessageLoop::Current();
  std::optional<TThread> ended(std::in_place, "Ended", [] {});
  ended->Start();
  ended->WaitFor();
  ended->Loop().SetAwakeForAnswers(true);
  {
    const TMessageEndScope scope;
    ExpectAnswer();
    AskForBothWakeUps(receiver.Handle());
  }
  EXPECT_EQ(here.PendingCount(), 2U) << "Handed to the loops that await the answer";
  // Whatever was handed is posted as the loop closes for the last time.
  ended.reset();
  AnswerArrived();
  EXPECT_THAT(PumpTwoWakeUps(receiver), ElementsAre(6, 5));
}

// The loops are woken for an answer until four in a row have come after their patience; each answer is still timed,
// and the first in time has them woken for the next. An arrival with nothing awaited, such as a second report after
// the awaited one, is not timed.
TEST(AnswerPace, LoopsSleepWhileAnswersComeLateAndWakeOnceOneIsInTime) {
  constexpr std::int64_t patience = 500;
  TAnswerPace pace(patience);
  std::int64_t now = 1'000;
  // One answer awaited from `now`, arriving after `delay`; returns until when the loops waited awake for it.
  const auto answer = [&](std::int64_t delay) {
    const std::int64_t until = pace.Expected(now);
    pace.Arrived(now + delay);
    now += 10'000;
    return until;
  };
  EXPECT_EQ(answer(patience), 1'000 + patience);  // at the patience's end still in time
  for (int i = 0; i < 3; ++i) EXPECT_NE(answer(patience + 1), 0) << i;
  EXPECT_NE(answer(100), 0);  // in time: the late ones so far start again from none
  for (int i = 0; i < TAnswerPace::kLateInARow; ++i) EXPECT_NE(answer(patience + 1), 0) << i;
  EXPECT_EQ(answer(200), 0);  // asleep for it, yet timed: it came in time
  const std::int64_t from = now;
  EXPECT_EQ(answer(0), from + patience);

  // Late again, each answered twice: the second arrival comes with nothing awaited, and is not counted.
  for (int i = 0; i < TAnswerPace::kLateInARow - 1; ++i) {
    pace.Expected(now);
    pace.Arrived(now + patience + 1);
    pace.Arrived(now + patience + 2);
    now += 10'000;
  }
  EXPECT_NE(answer(patience + 1), 0);
  pace.Arrived(now);  // nothing awaited: not an answer in time
  EXPECT_EQ(answer(patience + 1), 0);
  EXPECT_EQ(answer(0), 0);
  EXPECT_NE(answer(0), 0);
}

}  // namespace
}  // namespace velmar
