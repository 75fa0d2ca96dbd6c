/*
 * Lets a test drive its own thread's message loop and work with the loops of others. Waiting on a
 * condition is polling; waiting on another thread goes through a posted task and a future, bounded
 * by WaitLimit, so a stuck thread becomes an exception and not a hang.
 */
#include "support/loops.h"

#include <future>
#include <stdexcept>

namespace velmar::test {

std::size_t PumpMessages(const TMessageHandler& onThreadMessage) {
  return TMessageLoop::Current().RunPending(onThreadMessage);
}

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool PumpUntil(const std::function<bool()>& condition, const TMessageHandler& onThreadMessage) {
  return WaitUntil([&] {
    PumpMessages(onThreadMessage);
    return condition();
  });
}

void RunOn(TThreadID thread, const std::function<void()>& task) {
  auto job = std::make_shared<std::packaged_task<void()>>(task);
  auto done = job->get_future();
  // The posted closure holds the only reference to the job: if it is destroyed without running,
  // the broken promise ends the wait at once.
  PostTask(thread, [job = std::move(job)] { (*job)(); });
  if (done.wait_for(WaitLimit) != std::future_status::ready) throw std::runtime_error("The thread does not answer");
  // Rethrows here what the task threw on the other thread.
  done.get();
}

TLeftoversDropped::TLeftoversDropped() {
  while (TMessageLoop::Current().TryGet()) {
  }
}

TThreadPause::TThreadPause(TThreadID thread) {
  auto paused = std::make_shared<std::promise<void>>();
  PostTask(thread, [paused, resumed = m_Resume.get_future().share()] {
    paused->set_value();
    resumed.wait();
  });
  if (paused->get_future().wait_for(WaitLimit) != std::future_status::ready) {
    // The destructor does not run when the constructor throws, so a task that starts late is
    // released here.
    m_Resume.set_value();
    throw std::runtime_error("The thread does not answer");
  }
}

void Settle(TThreadID thread) {
  // Twice, because the loop may queue a due tick behind the first task.
  RunOn(thread, [] {});
  RunOn(thread, [] {});
}

TLoopThread::TLoopThread(TMessageHandler onThreadMessage)
    : m_Thread("Test loop", [handler = std::move(onThreadMessage)] { TMessageLoop::Current().Run(handler); }) {
  m_Thread.Start();
}

std::vector<TMessage>& TRecordingWindow::Messages() {
  PumpMessages();
  return m_lstMessages;
}

std::vector<TMessageID> TRecordingWindow::TakeIDs() {
  std::vector<TMessageID> ids;
  // Messages() pumps once, before the loop, so nothing arrives between this copy and the clear.
  for (const TMessage& message : Messages()) ids.push_back(message.ID());
  m_lstMessages.clear();
  return ids;
}

}  // namespace velmar::test
