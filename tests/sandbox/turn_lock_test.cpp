#include "sandbox/turn_lock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

namespace velmar::sandbox {
namespace {

void AwaitWaiting(const TTurnLock& lock, std::size_t count) {
  while (lock.Waiting() < count) std::this_thread::yield();
}

// A thread that lets the lock go and takes it straight back, as a loop of commands does, must wait for those that
// asked before it: with a plain mutex it would take it back at once, again and again.
TEST(TurnLock, GoesToItsWaitersInTheOrderInWhichTheyAsked) {
  TTurnLock lock;
  std::string order;
  lock.lock();
  std::vector<std::jthread> waiters;
  for (const char name : {'B', 'C', 'D'}) {
    waiters.emplace_back([&, name] {
      const std::lock_guard guard(lock);
      order += name;
    });
    AwaitWaiting(lock, waiters.size());
  }
  for (int round = 0; round < 2; ++round) {
    lock.unlock();
    lock.lock();
    order += 'A';
  }
  lock.unlock();
  waiters.clear();
  EXPECT_EQ(order, "BCDAA");
  EXPECT_EQ(lock.Waiting(), 0u);
}

TEST(TurnLock, IsHeldUntilItsHolderHasLetGoAsOftenAsItTookIt) {
  TTurnLock lock;
  bool taken = false;
  lock.lock();
  lock.lock();
  std::jthread other([&] {
    const std::lock_guard guard(lock);
    taken = true;
  });
  AwaitWaiting(lock, 1);
  lock.unlock();
  EXPECT_EQ(lock.Waiting(), 1u);  // still ours
  lock.unlock();
  other.join();
  EXPECT_TRUE(taken);
}

// The servers wait for changes on it, as on any lock.
TEST(TurnLock, WorksWithAConditionVariable) {
  TTurnLock lock;
  std::condition_variable_any changed;
  bool ready = false;
  std::jthread setter([&] {
    const std::lock_guard guard(lock);
    ready = true;
    changed.notify_all();
  });
  std::unique_lock guard(lock);
  changed.wait(guard, [&] { return ready; });
  EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace velmar::sandbox
