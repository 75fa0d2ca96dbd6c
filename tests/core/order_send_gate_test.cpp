#include "core/order_send_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmar {
namespace {

TEST(OrderSendGate, PassesOrdersOnlyWhileOpen) {
  TOrderSendGate gate;
  int sent = 0;
  const auto send = [&] { ++sent; };
  EXPECT_TRUE(gate.PassIfOpen(send));
  gate.Close();
  EXPECT_FALSE(gate.PassIfOpen(send));
  EXPECT_FALSE(gate.PassIfOpen(send));
  gate.Open();
  EXPECT_TRUE(gate.PassIfOpen(send));
  EXPECT_EQ(sent, 2);
}

// Close waits for the order that is passing, however long its send takes, and turns away every one after it.
TEST(OrderSendGate, CloseReturnsOnlyOnceThePassingOrderHasLeft) {
  TOrderSendGate gate;
  std::atomic<bool> bSendReturned = false, bCloseReturned = false, bClosedTooEarly = false;
  std::jthread closer;
  EXPECT_TRUE(gate.PassIfOpen([&] {
    closer = std::jthread([&] {
      gate.Close();
      bClosedTooEarly = !bSendReturned;
      bCloseReturned = true;
    });
    // An order that comes while this one passes is turned away once the gate is closing.
    while (gate.PassIfOpen([] {})) std::this_thread::yield();
    for (int i = 0; i < 10'000 && !bCloseReturned; ++i) std::this_thread::yield();
    EXPECT_FALSE(bCloseReturned);
    bSendReturned = true;
  }));
  closer.join();
  EXPECT_FALSE(bClosedTooEarly);
}

TEST(OrderSendGate, ASendThatThrowsLeavesTheGate) {
  TOrderSendGate gate;
  EXPECT_THROW(gate.PassIfOpen([] { throw std::runtime_error("lost"); }), std::runtime_error);
  gate.Close();
  EXPECT_FALSE(gate.PassIfOpen([] {}));
}

// Orders from several threads against a Close: once it returns, none is inside and none enters, and the last to leave
// wakes it whichever that is.
TEST(OrderSendGate, NoOrderIsInsideOrEntersOnceCloseHasReturned) {
  constexpr int Threads = 4, Rounds = 200;
  for (int round = 0; round < Rounds; ++round) {
    TOrderSendGate gate;
    std::atomic<int> inside = 0, entered = 0;
    std::vector<std::jthread> senders;
    for (int t = 0; t < Threads; ++t) {
      senders.emplace_back([&] {
        while (gate.PassIfOpen([&] {
          ++inside;
          ++entered;
          std::this_thread::yield();
          --inside;
        })) {
        }
      });
    }
    while (entered < Threads) std::this_thread::yield();
    gate.Close();
    const int enteredAtClose = entered;
    EXPECT_EQ(inside, 0);
    senders.clear();
    EXPECT_EQ(entered, enteredAtClose);
  }
}

}  // namespace
}  // namespace velmar
