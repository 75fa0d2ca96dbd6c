// A named, repeating timer. It runs while it is enabled and has an interval and an event, and it fires on the thread
// that last set any of the three; inside an export that is the connector thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/message_loop.h"

namespace velmar {

// Every member may be called from any thread. The event may change or destroy its own timer; an exception from it is
// reported and goes no further.
class TVelmarTimer {
 public:
  using TTimerEvent = std::function<void()>;

  // Enabled, with an interval of one second, so it starts as soon as it gets an event.
  explicit TVelmarTimer(std::string name, bool bLogPerfStatistics = false);
  // The usual member: `TVelmarTimer m_Timer = TVelmarTimer::Disabled("TOwner.m_Timer", 500, [this] { OnTimer(); });`
  static TVelmarTimer Disabled(std::string name, std::uint32_t milliseconds, TTimerEvent event);

  // A setter starts the count over when it changes the value or moves the timer to the calling thread.
  void SetEnabled(bool enabled);
  void SetInterval(std::uint32_t milliseconds);
  void SetOnTimer(TTimerEvent event);
  // Enables the timer and always starts the count over. Allocates nothing.
  void Restart();
  void Restart(std::uint32_t milliseconds);
  // For the destructor of an owner whose timer may be firing on another thread. Never call it from the event.
  void DisableAndWait();

  bool Enabled() const;
  std::uint32_t Interval() const;
  bool IsScheduled() const { return m_Timer.ThreadID() != 0; }
  const std::string& Name() const;
  std::string ToString() const;

 private:
  struct TState;

  TVelmarTimer(std::string name, std::uint32_t milliseconds, TTimerEvent event);
  bool RunsOnAnotherThread() const;
  void UpdateSchedule();

  // Shared with the tick, which has to outlive an event that destroys the timer.
  std::shared_ptr<TState> m_State;
  TLoopTimer m_Timer;
};

}  // namespace velmar
