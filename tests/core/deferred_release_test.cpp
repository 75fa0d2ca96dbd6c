// What the teardown hands over is freed only once it has ended, on another thread, and at once outside a teardown.
#include "core/deferred_release.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace velmar {
namespace {

// Tells where and whether it went.
struct TWatched {
  explicit TWatched(std::atomic<int>& freed, std::thread::id* where = nullptr) : pFreed(&freed), pWhere(where) {}
  TWatched(TWatched&& other) noexcept
      : pFreed(std::exchange(other.pFreed, nullptr)), pWhere(std::exchange(other.pWhere, nullptr)) {}
  TWatched& operator=(TWatched&&) = delete;
  ~TWatched() {
    if (!pFreed) return;
    if (pWhere) *pWhere = std::this_thread::get_id();
    ++*pFreed;
  }
  std::atomic<int>* pFreed;
  std::thread::id* pWhere;
};

TEST(DeferredRelease, OutsideATeardownAHandOverFreesAtOnceOnTheCallersThread) {
  std::atomic<int> freed = 0;
  std::thread::id where;
  ReleaseLater(TWatched(freed, &where));
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(DeferredRelease, WhatATeardownHandsOverIsFreedAfterItEndsOnAnotherThread) {
  std::atomic<int> freed = 0;
  std::thread::id where;
  {
    const TDeferredRelease teardown;
    ReleaseLater(TWatched(freed, &where));
    std::vector<std::unique_ptr<TWatched>> many;
    for (int i = 0; i < 1000; ++i) many.push_back(std::make_unique<TWatched>(freed));
    ReleaseLater(std::move(many));
    EXPECT_EQ(freed, 0) << "freed before the teardown ended";
  }
  JoinDeferredRelease();
  EXPECT_EQ(freed, 1001);
  EXPECT_NE(where, std::this_thread::get_id());
  EXPECT_NE(where, std::thread::id());
}

TEST(DeferredRelease, ANewTeardownAndAJoinWaitForTheLastOnesMemory) {
  std::atomic<int> freed = 0;
  {
    const TDeferredRelease teardown;
    ReleaseLater(TWatched(freed));
  }
  {
    const TDeferredRelease next;
    EXPECT_EQ(freed, 1) << "the next teardown began before the last one's memory was freed";
  }
  // A teardown that handed nothing over starts no thread, and a join then waits for nothing.
  JoinDeferredRelease();
  JoinDeferredRelease();
  EXPECT_EQ(freed, 1);
}

}  // namespace
}  // namespace velmar
