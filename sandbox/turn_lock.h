// A recursive lock that its waiters get in the order in which they asked for it.
//
// A plain mutex lets a thread that takes it over and over keep it for as long as it goes on: the waiter that an unlock
// wakes needs a moment to run, and by then the thread that let go has taken the lock again. A command of the bench
// server that places and cancels tens of thousands of orders did that to the sessions for tens of seconds on a quiet
// machine, so that the market-data server sent no heartbeat and answered no login meanwhile, and its client rightly
// gave up on it. With turns, a session waits for one order at most.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velmar::sandbox {

class TTurnLock {
 public:
  TTurnLock() = default;
  TTurnLock(const TTurnLock&) = delete;
  TTurnLock& operator=(const TTurnLock&) = delete;

  // The thread that holds the lock may take it again, and lets it go once it has let go as often.
  void lock();
  void unlock();

  // The threads that wait for their turn.
  std::size_t Waiting() const;

 private:
  mutable std::mutex m_Guard;
  std::condition_variable m_TurnChanged;
  std::uint64_t m_nNextTicket = 0;
  std::uint64_t m_nServing = 0;  // the ticket of the thread that holds the lock, or of the next to take it
  std::thread::id m_Owner;
  std::size_t m_nDepth = 0;
};

}  // namespace velmar::sandbox
