#include "platform/thread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>

#include "platform/message_loop.h"

namespace velmar {

constinit thread_local TThreadID thread_detail::t_nThreadID = 0;

namespace {

using thread_detail::t_nThreadID;

constinit std::atomic<TThreadExceptionHandler> g_ExceptionHandler = nullptr;

TThreadID NextThreadID() {
  static constinit std::atomic<TThreadID> last = 1000;
  return ++last;
}

// A thread started in this scope inherits the mask, so the host's signals go to the host's threads and a write to a
// broken connection cannot end the process. Faults stay deliverable, for the host's crash handler.
class TSignalsBlocked {
 public:
  TSignalsBlocked() {
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS, SIGPROF}) {
      sigdelset(&blocked, fault);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, &m_Previous);
  }
  ~TSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr); }

 private:
  sigset_t m_Previous;
};

void ReportEscapedException(const TThread& thread) {
  try {
    if (const auto handler = g_ExceptionHandler.load()) handler(thread, std::current_exception());
  } catch (...) {
    // There is nobody left to tell, and letting it out would end the host.
  }
}

}  // namespace

TThread::TThread(std::string name, std::function<void()> body)
    : m_strName(std::move(name)), m_Body(std::move(body)), m_Loop(TMessageLoop::Open(NextThreadID())) {}

TThread::~TThread() {
  Stop();
  if (m_Thread.joinable()) m_Thread.join();
  m_Loop->Close();
}

void TThread::Start() {
  const std::lock_guard lock(m_Lock);
  if (m_bStarted) return;
  const TSignalsBlocked blocked;
  m_Thread = std::thread(&TThread::Main, this);
  m_bStarted = true;
}

void TThread::Main() {
  t_nThreadID = ThreadID();
  m_Loop->BindToCallingThread();
  SetCurrentThreadName(m_strName);
  {
    const std::lock_guard lock(m_Lock);
    m_nSystemID = gettid();
    ApplyPriority();
  }
  try {
    m_Body();
  } catch (...) {
    ReportEscapedException(*this);
  }
  m_Loop->Close();

  const std::lock_guard lock(m_Lock);
  m_nSystemID = 0;
  m_bFinished = true;
  m_FinishedChanged.notify_all();
}

void TThread::Terminate() {
  if (m_bTerminated.exchange(true)) return;
  m_evTerminated.Set();
  m_Loop->Quit();
}

bool TThread::HasNothingToWaitFor() const { return !m_bStarted || m_bFinished || IsCurrent(); }

void TThread::WaitFor() {
  std::unique_lock lock(m_Lock);
  m_FinishedChanged.wait(lock, [this] { return HasNothingToWaitFor(); });
}

bool TThread::WaitFor(std::int64_t milliseconds) {
  std::unique_lock lock(m_Lock);
  return m_FinishedChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [this] { return HasNothingToWaitFor(); });
}

void TThread::Stop() {
  Terminate();
  WaitFor();
}

bool TThread::Started() const {
  const std::lock_guard lock(m_Lock);
  return m_bStarted;
}

bool TThread::Finished() const {
  const std::lock_guard lock(m_Lock);
  return m_bFinished;
}

bool TThread::IsCurrent() const { return t_nThreadID == ThreadID(); }

TThreadID TThread::ThreadID() const { return m_Loop->ThreadID(); }

void TThread::SetPriority(TThreadPriority priority) {
  const std::lock_guard lock(m_Lock);
  m_Priority = priority;
  ApplyPriority();
}

void TThread::ApplyPriority() const {
  constexpr std::array Niceness = {19, 10, 5};
  if (m_nSystemID == 0 || m_Priority >= TThreadPriority::tpNormal) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(m_nSystemID), Niceness[static_cast<std::size_t>(m_Priority)]);
}

std::int64_t TThread::CpuTimeNanos() const {
  const std::lock_guard lock(m_Lock);
  clockid_t clock{};
  timespec time{};
  if (m_nSystemID == 0 || pthread_getcpuclockid(m_Thread.native_handle(), &clock) != 0) return 0;
  clock_gettime(clock, &time);
  return time.tv_sec * NanosPerSecond + time.tv_nsec;
}

TThreadID thread_detail::AssignCurrentThreadID() { return t_nThreadID = NextThreadID(); }

void SetCurrentThreadName(std::string_view name) {
  constexpr std::size_t LongestName = 15;
  pthread_setname_np(pthread_self(), std::string(name.substr(0, LongestName)).c_str());
}

void Sleep(std::int64_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void SetThreadExceptionHandler(TThreadExceptionHandler handler) { g_ExceptionHandler = handler; }

}  // namespace velmar
