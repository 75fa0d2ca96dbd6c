// Running message loops in a test, and waiting for other threads without guessing how long they take.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <vector>

#include "platform/message_loop.h"
#include "platform/thread.h"

namespace velmar::test {

// Real time, whatever the test clock says. Long, because only a failing test ever waits that long; longer still in
// the sanitizer builds, where a calculation over a few million trades takes the calculation thread most of a minute.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::seconds WaitLimit{180};
#else
inline constexpr std::chrono::seconds WaitLimit{30};
#endif

// Handles everything that is waiting or due on the calling thread; returns how many messages that was.
std::size_t PumpMessages(const TMessageHandler& onThreadMessage = {});

// False when the condition did not come true within the limit: `ASSERT_TRUE(WaitUntil([&] { return done.load(); }))`.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition);
// The same, running the calling thread's loop meanwhile.
[[nodiscard]] bool PumpUntil(const std::function<bool()>& condition, const TMessageHandler& onThreadMessage = {});

// Runs `task` on another thread's loop and waits for it. Throws when that thread is gone or does not answer.
void RunOn(TThreadID thread, const std::function<void()>& task);
// Returns once another thread has handled the messages that it had, and the timers that were due, at the call.
void Settle(TThreadID thread);

// Drops, unhandled, what earlier tests left waiting on the calling thread's loop, which every test of a program shares:
// messages for windows and timers that are gone. Make it the first member of a fixture that counts its thread's
// messages, so that it runs before anything of the fixture posts.
class TLeftoversDropped {
 public:
  TLeftoversDropped();
};

// Keeps another thread's loop from handling anything for as long as it lives; what is posted meanwhile waits.
class TThreadPause {
 public:
  explicit TThreadPause(TThreadID thread);
  ~TThreadPause() { m_Resume.set_value(); }
  TThreadPause(const TThreadPause&) = delete;
  TThreadPause& operator=(const TThreadPause&) = delete;

 private:
  std::promise<void> m_Resume;
};

// A running thread that does nothing but serve its loop.
class TLoopThread {
 public:
  explicit TLoopThread(TMessageHandler onThreadMessage = {});

  TThreadID ThreadID() const { return m_Thread.ThreadID(); }
  void Run(const std::function<void()>& task) const { RunOn(ThreadID(), task); }

 private:
  TThread m_Thread;
};

// A window on the calling thread that keeps what is posted to it. Reading it runs that thread's loop first.
class TRecordingWindow {
 public:
  TWindowHandle Handle() const { return m_Window.Handle(); }
  std::vector<TMessage>& Messages();
  // The numbers of the messages received so far, which it then forgets.
  std::vector<TMessageID> TakeIDs();

 private:
  std::vector<TMessage> m_lstMessages;
  TMessageWindow m_Window{[this](TMessage& message) { m_lstMessages.push_back(std::move(message)); }};
};

}  // namespace velmar::test
