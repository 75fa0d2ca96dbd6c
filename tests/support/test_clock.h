// Drives the library's clock, so that a test of timers and time-outs never waits.
#pragma once

#include <chrono>

#include "platform/clock.h"
#include "platform/message_loop.h"

namespace velmar::test {

// While it lives, time stands still for every thread and moves only when the test says so.
class TTestClock {
 public:
  TTestClock() { clock_control::Freeze(); }
  explicit TTestClock(TDateTime localNow) : TTestClock() { SetLocal(localNow); }
  ~TTestClock() {
    clock_control::Resume();
    clock_control::ResetWallClock();
  }
  TTestClock(const TTestClock&) = delete;
  TTestClock& operator=(const TTestClock&) = delete;

  // These change the date alone; no timer notices.
  void SetUtc(TDateTime utc) { clock_control::SetUtc(utc); }
  void SetLocal(TDateTime local) { SetUtc(LocalToUtc(local)); }

  // One jump. Other threads fire their timers by themselves (see Settle); the test's own wait for PumpMessages.
  void Advance(std::chrono::nanoseconds duration) { clock_control::Advance(duration); }

  // Lets time pass in steps and runs the test thread's loop after each, so that its timers repeat as in real time.
  void RunFor(std::chrono::nanoseconds duration, std::chrono::nanoseconds step = std::chrono::milliseconds(1)) {
    TMessageLoop::Current().RunPending();
    for (; duration.count() > 0; duration -= step) {
      Advance(std::min(step, duration));
      TMessageLoop::Current().RunPending();
    }
  }
};

}  // namespace velmar::test
