// A named thread with a message loop. Its owner holds it as a member, declared last so that it ends first:
//
//   TThread m_Thread{"Writer", [this] { m_Thread.Loop().Run([this](TMessage& message) { Handle(message); }); }};
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/locks.h"
#include "platform/message.h"

namespace velmar {

class TMessageLoop;

// Only a hint: a process without privileges can lower a thread's priority but never raise it.
enum class TThreadPriority : std::uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Every member may be called from any thread.
class TThread final {
 public:
  // Created suspended: the id is valid and posts are kept, but the body does not run until Start.
  TThread(std::string name, std::function<void()> body);
  // Terminates the thread and waits for it.
  ~TThread();

  // Only the first call does anything.
  void Start();
  // Asks the body to return: sets Terminated, ends SleepUnlessTerminated, and quits the loop behind what is queued.
  void Terminate();
  // Until the body has returned; at once when it was never started, or is the caller.
  void WaitFor();
  // False when the body still runs after that much real time.
  bool WaitFor(std::int64_t milliseconds);
  // Terminate, then WaitFor.
  void Stop();

  bool Started() const;
  bool Terminated() const { return m_bTerminated; }
  bool Finished() const;
  bool IsCurrent() const;
  TThreadID ThreadID() const;
  const std::string& Name() const { return m_strName; }
  // Once the body has returned the loop refuses posts, and what was left in it is destroyed.
  TMessageLoop& Loop() const { return *m_Loop; }

  // For bodies that work at intervals: `while (m_Thread.SleepUnlessTerminated(1000)) CheckOnce();`
  bool SleepUnlessTerminated(std::int64_t milliseconds) { return !m_evTerminated.WaitFor(milliseconds); }

  void SetPriority(TThreadPriority priority);
  // Processor time used so far; 0 unless the body is running.
  std::int64_t CpuTimeNanos() const;

 private:
  void Main();
  void ApplyPriority() const;
  bool HasNothingToWaitFor() const;

  const std::string m_strName;
  const std::function<void()> m_Body;
  const std::shared_ptr<TMessageLoop> m_Loop;
  std::atomic<bool> m_bTerminated = false;
  TEvent m_evTerminated;

  mutable std::mutex m_Lock;
  std::condition_variable m_FinishedChanged;
  bool m_bStarted = false;
  bool m_bFinished = false;
  TThreadPriority m_Priority = TThreadPriority::tpNormal;
  int m_nSystemID = 0;
  mutable std::thread m_Thread;
};

namespace thread_detail {
// The calling thread's id; 0 until the thread first asks for it or its TThread starts.
extern constinit thread_local TThreadID t_nThreadID;
// Gives the calling thread its id, on its first request.
TThreadID AssignCurrentThreadID();
}  // namespace thread_detail

// Non-zero for every thread, the host's included. In line, since every log line and entry asks: once the thread has its
// id, a load of its storage.
inline TThreadID GetCurrentThreadID() {
  const TThreadID id = thread_detail::t_nThreadID;
  if (id != 0) [[likely]]
    return id;
  return thread_detail::AssignCurrentThreadID();
}

// What a debugger shows; the system keeps the first 15 bytes. Call it only on the library's own threads.
void SetCurrentThreadName(std::string_view name);

// Blocks for real time, whatever a test does to the clock.
void Sleep(std::int64_t milliseconds);

// Receives, on the failing thread, an exception that escaped its body. With none set the thread just ends.
using TThreadExceptionHandler = void (*)(const TThread& thread, std::exception_ptr error);
void SetThreadExceptionHandler(TThreadExceptionHandler handler);

}  // namespace velmar
