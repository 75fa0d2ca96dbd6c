#include "core/message_queue.h"

#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <future>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "core/pending_store.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using namespace test;
using testing::ElementsAre;
using testing::Pair;

auto Drain(auto& container) {
  std::vector<typename decltype(container.Get())::value_type> items;
  while (auto item = container.Get()) items.push_back(std::move(*item));
  return items;
}

class MessageQueue : public testing::Test {
 protected:
  std::size_t WakeUps() { return window.TakeIDs().size(); }

  TTestClock clock;
  TRecordingWindow window;
  TMessageQueueHandler<int> queue{window.Handle(), WM_CLOCK};
};

TEST_F(MessageQueue, ABurstFromSeveralThreadsGivesOneWakeUpAndEveryItem) {
  {
    std::vector<std::jthread> senders;
    for (int sender = 0; sender < 4; ++sender) {
      senders.emplace_back([this, sender] {
        for (int i = 0; i < 500; ++i) queue.Send(sender * 500 + i);
      });
    }
  }
  EXPECT_THAT(window.TakeIDs(), ElementsAre(WM_CLOCK));
  const auto items = Drain(queue);
  EXPECT_EQ(std::set(items.begin(), items.end()).size(), 2000u);
  EXPECT_FALSE(queue.Resend(0));
  EXPECT_EQ(WakeUps(), 0u);
}

// What a sender sends while it handles one message of its own loop wakes the receiver when that message is done, or
// once a batch waits; a sender that handles no message wakes it at once.
TEST_F(MessageQueue, ASenderInAMessageWakesOnceWhenItIsDoneOrWhenABatchWaits) {
  queue.WakeAtMessageEnd();
  const TLoopThread sender;
  std::promise<void> checked;
  std::shared_future<void> release = checked.get_future().share();
  std::atomic<int> stage = 0;
  ASSERT_TRUE(PostTask(sender.ThreadID(), [&] {
    for (int i = 0; i < 3; ++i) queue.Send(i);
    stage = 1;
    release.wait();
    for (int i = 3; i < 64; ++i) queue.Send(i);
    stage = 2;
  }));
  ASSERT_TRUE(WaitUntil([&] { return stage == 1; }));
  EXPECT_EQ(WakeUps(), 0u);
  checked.set_value();
  ASSERT_TRUE(WaitUntil([&] { return stage == 2; }));
  Settle(sender.ThreadID());
  // The 64th item brought one forward, and the end of the message posted the one that had waited since the first.
  EXPECT_EQ(WakeUps(), 2u);
  std::vector<int> expected(64);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(Drain(queue), expected);

  queue.Send(64);
  EXPECT_EQ(WakeUps(), 1u);
}

TEST_F(MessageQueue, AReceiverThatTakesAFewAtATimeMissesNoWakeUp) {
  constexpr int Items = 20'000;
  std::atomic<int> next = 0;
  std::optional<TMessageQueueHandler<std::unique_ptr<int>>> boxes;
  const TLoopThread receiver([&](TMessage&) {
    for (int i = 0; i < 3; ++i) {
      if (const auto box = boxes->Get(); box && **box == next) ++next;
    }
    boxes->Resend(0);
  });
  boxes.emplace(receiver.ThreadID(), WM_CLOCK);
  for (int i = 0; i < Items; ++i) boxes->Send(std::make_unique<int>(i));
  EXPECT_TRUE(WaitUntil([&] { return next == Items; }));
}

// Told that nothing is left behind the item it took, the receiver does not look again: the next send wakes it.
TEST_F(MessageQueue, ATakeSaysWhetherItemsAreLeftAndASendAfterTheLastWakesTheReceiver) {
  queue.Send(1);
  queue.Send(2);
  EXPECT_EQ(WakeUps(), 1u);
  for (const auto& [expected, left] : {std::pair{1, true}, {2, false}}) {
    bool rest = !left;
    EXPECT_EQ(queue.Get(rest), expected);
    EXPECT_EQ(rest, left) << expected;
  }
  bool rest = true;
  EXPECT_EQ(queue.Get(rest), std::nullopt);
  EXPECT_FALSE(rest);
  queue.Send(3);
  EXPECT_EQ(WakeUps(), 1u);
  EXPECT_THAT(Drain(queue), ElementsAre(3));
}

TEST_F(MessageQueue, ADelayedWakeUpComesOnceAndCoversLaterSends) {
  queue.Send(1);
  EXPECT_EQ(WakeUps(), 1u);
  EXPECT_TRUE(queue.Resend(50));
  EXPECT_EQ(queue.Get(), 1);
  queue.Send(2);
  clock.RunFor(49ms);
  EXPECT_EQ(WakeUps(), 0u);
  clock.RunFor(500ms);
  EXPECT_EQ(WakeUps(), 1u);
}

TEST_F(MessageQueue, TheFirstTimedSendSetsTheDelayAndAnImmediateOneOverridesIt) {
  queue.SendOnTimer(1, 100);
  queue.SendOnTimer(2, 30);
  clock.RunFor(99ms);
  EXPECT_EQ(WakeUps(), 0u);
  clock.RunFor(1ms);
  EXPECT_EQ(WakeUps(), 1u);

  queue.Clear();
  queue.SendOnTimer(3, 100);
  queue.SendOnTimer(4, 0);
  EXPECT_EQ(WakeUps(), 1u);
  clock.RunFor(200ms);
  EXPECT_EQ(WakeUps(), 0u);
  EXPECT_THAT(Drain(queue), ElementsAre(3, 4));

  // On an empty queue a timed send without delay wakes at once, and what it sent counts as waiting.
  queue.SendOnTimer(5, 0);
  EXPECT_TRUE(queue.Resend(0));
  EXPECT_EQ(WakeUps(), 2u);
}

TEST_F(MessageQueue, AReceiverThatTakesBatchesIsNotWokenUntilItHasSeenTheQueueEmpty) {
  for (const int item : {1, 2, 3}) queue.Send(item);
  EXPECT_EQ(WakeUps(), 1u);
  std::vector<int> batch;
  EXPECT_EQ(queue.TakeBatch(batch, 2), 2u);
  EXPECT_EQ(queue.TakeBatch(batch, 2), 1u);
  // Emptied, but the receiver has said that it will look again.
  queue.Send(4);
  EXPECT_EQ(WakeUps(), 0u);
  EXPECT_EQ(queue.TakeBatch(batch, 10), 1u);
  EXPECT_EQ(queue.TakeBatch(batch, 10), 0u);
  EXPECT_THAT(batch, ElementsAre(1, 2, 3, 4));
  // It looked and found nothing, so the next item wakes it.
  queue.Send(5);
  EXPECT_EQ(WakeUps(), 1u);

  // Ending with Resend does the same as an empty batch.
  EXPECT_EQ(queue.TakeBatch(batch, 10), 1u);
  EXPECT_FALSE(queue.Resend(0));
  queue.Send(6);
  EXPECT_EQ(WakeUps(), 1u);
  // With items left, Resend wakes it again at once.
  queue.Send(7);
  batch.clear();
  EXPECT_EQ(queue.TakeBatch(batch, 1), 1u);
  EXPECT_TRUE(queue.Resend(0));
  EXPECT_EQ(WakeUps(), 1u);
  EXPECT_THAT(Drain(queue), ElementsAre(7));
}

TEST_F(MessageQueue, WhatABatchLeavesUnhandledGoesBackInFrontInItsOrder) {
  for (const int item : {1, 2, 3, 4, 5}) queue.Send(item);
  std::vector<int> batch;
  queue.TakeBatch(batch, 3);
  queue.Send(6);
  queue.Restore(std::span(batch).subspan(1));
  EXPECT_THAT(Drain(queue), ElementsAre(2, 3, 4, 5, 6));
}

TEST_F(MessageQueue, BatchesFromABusySenderArriveWholeAndInOrder) {
  constexpr int Items = 50'000;
  std::vector<int> seen;
  std::atomic<bool> done = false;
  std::optional<TMessageQueueHandler<int>> items;
  const TLoopThread receiver([&](TMessage&) {
    std::vector<int> batch;
    while (items->TakeBatch(batch, 64) > 0) {
      seen.insert(seen.end(), batch.begin(), batch.end());
      batch.clear();
    }
    if (!seen.empty() && seen.back() == Items - 1) done = true;
  });
  items.emplace(receiver.ThreadID(), WM_CLOCK);
  for (int i = 0; i < Items; ++i) items->Send(i);
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  std::vector<int> expected(Items);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(seen, expected);
}

// What the receiver of a stress test below has seen of each sender's numbered items.
struct TStressCount {
  static constexpr int Senders = 8;

  // On the receiver's thread.
  void Seen(std::pair<int, int> item) {
    const auto [sender, n] = item;
    if (n != last[sender] + 1) outOfOrder = true;
    last[sender] = n;
    ++taken[sender];
  }

  std::array<std::atomic<int>, Senders> taken{};
  std::array<int, Senders> last = [] {
    std::array<int, Senders> none{};
    none.fill(-1);
    return none;
  }();  // the receiver's
  std::atomic<bool> outOfOrder = false;
};

// How a receiver of those tests takes at its wake-up number `round`: on every other one until it finds the container
// empty, and otherwise up to a number that changes from round to round, leaving the rest to Resend.
bool UntilEmpty(int round) { return round % 2 == 0; }
std::size_t Limit(int round) { return 1 + static_cast<std::size_t>(round % 7) * 9; }

// Eight senders send bursts of 1 to 40 items, and after every third wait until the receiver has them all, so that
// the receiver also falls asleep between bursts. A wake-up that a sender skipped wrongly leaves the end of a burst
// unseen, and its sender waits in vain.
void ExpectEveryItemSeen(TStressCount& count, const std::function<void(std::pair<int, int>)>& send) {
  constexpr int Bursts = 300;
  std::array<int, TStressCount::Senders> sent{};
  std::atomic<bool> stranded = false;
  {
    std::vector<std::jthread> senders;
    for (int sender = 0; sender < TStressCount::Senders; ++sender) {
      senders.emplace_back([&, sender] {
        for (int burst = 0; burst < Bursts && !stranded; ++burst) {
          const int size = 1 + (burst * 7 + sender * 3) % 40;
          for (int i = 0; i < size; ++i) send({sender, sent[sender]++});
          if (burst % 3 == 0 && !WaitUntil([&] { return count.taken[sender] == sent[sender]; })) stranded = true;
        }
      });
    }
  }
  ASSERT_FALSE(stranded);
  for (int sender = 0; sender < TStressCount::Senders; ++sender) {
    EXPECT_TRUE(WaitUntil([&] { return count.taken[sender] == sent[sender]; })) << "sender " << sender;
  }
  EXPECT_FALSE(count.outOfOrder);
}

// A receiver thread that takes a queue in batches.
TEST_F(MessageQueue, NoItemIsLeftWithoutAWakeUpWhileTheReceiverAlternatesBetweenDrainingAndSleeping) {
  TStressCount count;
  std::optional<TMessageQueueHandler<std::pair<int, int>>> items;
  int round = 0;  // the receiver's
  const TLoopThread receiver([&](TMessage&) {
    const int now = ++round;
    std::vector<std::pair<int, int>> batch;
    while (items->TakeBatch(batch, Limit(now)) > 0) {
      for (const auto& item : batch) count.Seen(item);
      batch.clear();
      if (!UntilEmpty(now)) break;
    }
    items->Resend(0);
  });
  items.emplace(receiver.ThreadID(), WM_CLOCK);
  ExpectEveryItemSeen(count, [&](std::pair<int, int> item) { items->Send(item); });
}

// A window that takes a store item by item while draining, which ends with Resend whatever it took.
TEST_F(MessageQueue, NoItemOfAStoreTakenWhileDrainingIsLeftWithoutAWakeUp) {
  TStressCount count;
  std::optional<TPendingStore<int, std::pair<int, int>>> items;
  std::optional<TMessageWindow> taker;
  int round = 0;  // the receiver's
  const TLoopThread receiver;
  receiver.Run([&] {
    taker.emplace([&](TMessage&) {
      const TResendOnExit resend(*items);
      const int now = ++round;
      for (std::size_t n = 0; UntilEmpty(now) || n < Limit(now); ++n) {
        const auto item = items->GetWhileDraining();
        if (!item) break;
        count.Seen(*item);
      }
    });
  });
  items.emplace(taker->Handle(), WM_CLOCK);
  ExpectEveryItemSeen(count,
                      [&](std::pair<int, int> item) { items->Send(item.first << 20 | item.second, std::move(item)); });
  receiver.Run([&] { taker.reset(); });
}

TEST_F(MessageQueue, TrySendRefusesOnlyWhatIsStillPending) {
  EXPECT_TRUE(queue.TrySend(1));
  EXPECT_FALSE(queue.TrySend(1));
  EXPECT_FALSE(queue.TrySend(-1, [](int a, int b) { return a == -b; }));
  EXPECT_THAT(Drain(queue), ElementsAre(1));
  EXPECT_TRUE(queue.TrySend(1));
  EXPECT_EQ(WakeUps(), 2u);
}

TEST_F(MessageQueue, AStackGivesTheNewestFirst) {
  TMessageStackHandler<int> stack(window.Handle(), WM_CLOCK);
  for (const int item : {1, 2, 3}) stack.Send(item);
  EXPECT_EQ(WakeUps(), 1u);
  EXPECT_THAT(Drain(stack), ElementsAre(3, 2, 1));
}

TEST_F(MessageQueue, AKeyKeepsItsPlaceAndItsLatestValue) {
  TMessageQueueDictionaryHandler<std::string, int> keyed(window.Handle(), WM_CLOCK);
  keyed.Send("gone", 0);
  keyed.Send("k", 1);
  keyed.Send("j", 2);
  keyed.Send("k", 3);
  EXPECT_TRUE(keyed.Remove("gone"));
  EXPECT_EQ(keyed.Count(), 2u);
  EXPECT_THAT(Drain(keyed), ElementsAre(Pair("k", 3), Pair("j", 2)));
  EXPECT_FALSE(keyed.Resend(0));
  EXPECT_EQ(WakeUps(), 1u);
}

// A part joins the item that waits for its key, or else becomes an item that takes its place at the end.
TEST_F(MessageQueue, APartJoinsTheWaitingItemOfItsKeyOrMakesOne) {
  TPendingStore<std::string, std::vector<std::string>> store(window.Handle(), WM_CLOCK);
  const auto send = [&](const std::string& key, std::string part) {
    store.SendPart(
        key, std::move(part), [](auto& waiting, std::string& newer) { waiting.push_back(std::move(newer)); },
        [](std::string&& first) { return std::vector{std::move(first)}; });
  };
  send("k", "a");
  send("j", "b");
  send("k", "c");
  EXPECT_EQ(WakeUps(), 1u);
  EXPECT_EQ(store.Get(), (std::vector<std::string>{"a", "c"}));
  send("k", "d");
  EXPECT_EQ(store.Get(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(store.Get(), (std::vector<std::string>{"d"}));
  EXPECT_FALSE(store.Get());
}

// The places that taken items leave are reused by other keys, which are then found, merged into and withdrawn as any.
TEST_F(MessageQueue, AKeyInThePlaceOfATakenOneIsFoundUnderItsOwnName) {
  TPendingStore<std::string, std::string> store(window.Handle(), WM_CLOCK);
  const auto append = [](std::string& waiting, std::string& newer) { waiting += newer; };
  store.Send("a", "1");
  store.Send("b", "2");
  EXPECT_EQ(store.Get(), "1");
  EXPECT_EQ(store.Get(), "2");
  store.Send("c", "3");
  store.Send("d", "4");
  store.Send("c", "5", append);
  EXPECT_FALSE(store.Contains("a"));
  EXPECT_FALSE(store.Contains("b"));
  EXPECT_TRUE(store.Contains("d"));
  EXPECT_EQ(store.Extract("d"), "4");
  store.Send("a", "6", append);
  EXPECT_EQ(store.Count(), 2u);
  EXPECT_EQ(store.Get(), "35");
  EXPECT_EQ(store.Get(), "6");
  EXPECT_FALSE(store.Get());
}

// The item that the last send found is found again without a search; once it is taken, withdrawn or dropped by any
// way out of the store, its key opens an item of its own again.
TEST_F(MessageQueue, TheLastKeySentOpensANewItemOnceItsItemHasLeft) {
  TPendingStore<std::string, std::string> store(window.Handle(), WM_CLOCK);
  const auto append = [](std::string& waiting, std::string& newer) { waiting += newer; };
  const std::vector<std::pair<const char*, std::function<void()>>> ways{
      {"taken", [&] { EXPECT_EQ(store.Get(), "12"); }},
      {"taken while draining", [&] { EXPECT_EQ(store.GetWhileDraining(), "12"); }},
      {"withdrawn", [&] { EXPECT_EQ(store.Extract("k"), "12"); }},
      {"dropped", [&] { EXPECT_THAT(store.ExtractIf([](const std::string&) { return true; }), ElementsAre("12")); }},
  };
  for (const auto& [way, leave] : ways) {
    SCOPED_TRACE(way);
    store.Send("k", "1", append);
    store.Send("k", "2", append);
    leave();
    store.Send("j", "3", append);
    store.Send("k", "4", append);
    store.Send("k", "5", append);
    EXPECT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.Get(), "3");
    EXPECT_EQ(store.Get(), "45");
    EXPECT_FALSE(store.GetWhileDraining());
  }
}

// A store taken while draining follows the rule of a queue taken in batches.
TEST_F(MessageQueue, AStoreTakenWhileDrainingIsNotWokenUntilItsReceiverHasSeenItEmpty) {
  TPendingStore<std::string, int> store(window.Handle(), WM_CLOCK);
  store.Send("a", 1);
  EXPECT_EQ(WakeUps(), 1u);
  EXPECT_EQ(store.GetWhileDraining(), 1);
  store.Send("b", 2);
  EXPECT_EQ(WakeUps(), 0u);
  EXPECT_EQ(store.GetWhileDraining(), 2);
  EXPECT_FALSE(store.GetWhileDraining());
  store.Send("c", 3);
  EXPECT_EQ(WakeUps(), 1u);

  // Resend ends the draining as an empty look does, and wakes at once for what is left.
  EXPECT_EQ(store.GetWhileDraining(), 3);
  store.Send("d", 4);
  store.Send("e", 5);
  EXPECT_EQ(store.GetWhileDraining(), 4);
  EXPECT_TRUE(store.Resend(0));
  EXPECT_EQ(WakeUps(), 1u);
  EXPECT_EQ(store.Get(), 5);
  EXPECT_FALSE(store.Resend(0));
  store.Send("f", 6);
  EXPECT_EQ(WakeUps(), 1u);
}

TEST_F(MessageQueue, ACallersOwnQueueWakesOnlyWhenItWasEmpty) {
  std::deque<int> items;
  std::mutex lock;
  for (const int item : {1, 2}) AddMessageToQueue(window.Handle(), WM_CLOCK, item, items, lock);
  EXPECT_EQ(WakeUps(), 1u);
  EXPECT_EQ(GetMessageFromQueue(items, lock), 1);
}

TEST_F(MessageQueue, AMissingReceiverOrNumberIsReportedAndTheItemKept) {
  const TLogCapture log;
  TMessageQueueHandler<int> nowhere(NoWindow, WM_CLOCK);
  TMessageQueueHandler<int> nameless(window.Handle(), 0);
  nowhere.Send(1);
  nameless.Send(2);
  // A receiver that was never found still gets its wake-ups asked for, and the posting layer reports them.
  EXPECT_TRUE(nowhere.Resend(0));
  EXPECT_EQ(log.Count("[EmptyHandle] | Message=WM_CLOCK"), 2) << log.Text();
  EXPECT_EQ(log.Count("TMessageQueueHandler<T>.Create Failed : WM_CLOCK"), 1);
  EXPECT_EQ(log.Count("AddMessageToQueue Failed : WM_NULL"), 1);
  EXPECT_EQ(WakeUps(), 0u);
  EXPECT_EQ(nowhere.Get(), 1);
  EXPECT_EQ(nameless.Get(), 2);
}

// Each container names its own failure, and none of them posts without a receiver or a message number.
TEST_F(MessageQueue, EachContainerReportsAFailedWakeUpInItsOwnWords) {
  const TLogCapture log;
  const TMessageStackHandler<int> stack(NoWindow, WM_CLOCK);
  TMessageQueueHandler<int> nameless(window.Handle(), 0);
  TMessageQueueDictionaryHandler<int, int> keyed(window.Handle(), 0);
  std::deque<int> items;
  std::mutex lock;
  EXPECT_TRUE(nameless.TrySend(1));
  keyed.Send(1, 2);
  AddMessageToQueue(NoWindow, WM_CLOCK, 3, items, lock);
  for (const char* text : {"TMessageStackHandler<T>.Create Failed : WM_CLOCK", "TrySend Failed : WM_NULL",
                           "TMessageDictionaryHandler.Send: Failed | WM_NULL", "AddMessageToQueue Failed : WM_CLOCK"}) {
    EXPECT_EQ(log.Count(text), 1) << text;
  }
  EXPECT_EQ(log.Lines().size(), 4u) << log.Text();
  EXPECT_EQ(WakeUps(), 0u);
  EXPECT_EQ(GetMessageFromQueue(items, lock), 3);
}

}  // namespace
}  // namespace velmar
