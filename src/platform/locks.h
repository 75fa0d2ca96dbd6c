// Locks and events. Take the locks with std::lock_guard, std::unique_lock or std::shared_lock.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace velmar {

// Recursive. Where no re-entry is possible a plain std::mutex is as good.
using TCriticalSection = std::recursive_mutex;
// Not recursive.
using TReadWriteLock = std::shared_mutex;

// Not recursive. For the hand-overs between threads, whose senders hold the lock for the few instructions of a send
// and whose receivers for the moves of a batch: a thread that finds it held spins for a few microseconds, only reading
// it, before it sleeps on it, and the one that lets it go costs one atomic exchange, and a system call only when a
// thread sleeps on it. Blocking at once, the other thread would have to be woken by a system call, on a busy
// hand-over at nearly every send; trying the lock over and over while spinning takes its line of memory away from the
// holder each time.
class TBriefLock {
 public:
  TBriefLock() = default;
  TBriefLock(const TBriefLock&) = delete;
  TBriefLock& operator=(const TBriefLock&) = delete;

  void lock() {
    if (!try_lock()) LockContended();
  }
  bool try_lock() {
    State expected = Free;
    return m_State.compare_exchange_strong(expected, Held, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() {
    if (m_State.exchange(Free, std::memory_order_release) == Sleepers) WakeOne();
  }

  // Whether a thread sleeps on the lock, or is about to: for tests.
  bool HasSleepers() const { return m_State.load(std::memory_order_relaxed) == Sleepers; }

 private:
  using State = int;  // a futex word
  static constexpr State Free = 0, Held = 1, Sleepers = 2;

  void LockContended();
  void WakeOne();

  std::atomic<State> m_State = Free;
};
static_assert(sizeof(std::atomic<int>) == sizeof(int));

// A word that threads sleep on: FutexWait returns once the word no longer holds `value`, or after a wake-up, or for no
// reason, so its caller checks what it waits for again; FutexWakeAll wakes every thread asleep on the word.
// FutexWaitFor also returns once `nanoseconds` have passed.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t value);
void FutexWaitFor(std::atomic<std::uint32_t>& word, std::uint32_t value, std::int64_t nanoseconds);
void FutexWakeAll(std::atomic<std::uint32_t>& word);
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

// Guards what many threads use for a moment and one thread ends: entering and leaving cost one atomic addition each,
// where a shared lock's would be a loop of exchanges. It starts closed. Close keeps new users out and waits, asleep,
// until those inside have left; Open lets them in again. Whoever closes and opens it is the one thread that makes and
// ends what it guards. The gate outlives every user, who touches it once more as it leaves.
class TUseGate {
 public:
  TUseGate() = default;
  TUseGate(const TUseGate&) = delete;
  TUseGate& operator=(const TUseGate&) = delete;

  // False, and nothing to leave, when it is closed.
  bool Enter() {
    if ((m_State.fetch_add(1, std::memory_order_acquire) & Closed) == 0) return true;
    Leave();
    return false;
  }
  void Leave() {
    if (m_State.fetch_sub(1, std::memory_order_release) == (Closed | 1)) FutexWakeAll(m_State);
  }

  void Open() { m_State.fetch_and(~Closed, std::memory_order_release); }
  void Close();
  // Whether it is closed, or being closed: for tests.
  bool IsClosed() const { return (m_State.load(std::memory_order_relaxed) & Closed) != 0; }

 private:
  static constexpr std::uint32_t Closed = 1U << 31;  // the rest counts the users inside

  std::atomic<std::uint32_t> m_State = Closed;
};

// Enters a gate for as long as it lives, when the gate is open.
class TGateEntry {
 public:
  explicit TGateEntry(TUseGate& gate) : m_Gate(gate), m_bEntered(gate.Enter()) {}
  ~TGateEntry() {
    if (m_bEntered) m_Gate.Leave();
  }
  TGateEntry(const TGateEntry&) = delete;
  TGateEntry& operator=(const TGateEntry&) = delete;

  explicit operator bool() const { return m_bEntered; }

 private:
  TUseGate& m_Gate;
  const bool m_bEntered;
};

// A plain value that is seldom replaced and often read, by any thread, without a lock: a reader copies it and copies
// again while a replacement was under way, so it never gets half of one value and half of another, and a replacement
// never waits for a reader. Replacements wait for each other. It starts empty. The value lies in atomic words, so
// that a reader's copy during a replacement is no race, only a copy that it throws away.
template <class T>
class TSeqLocked {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(sizeof(T) % sizeof(std::uint64_t) == 0, "read whole words into the value");

 public:
  constexpr TSeqLocked() = default;
  TSeqLocked(const TSeqLocked&) = delete;
  TSeqLocked& operator=(const TSeqLocked&) = delete;

  // The value, or otherwise() while there is none.
  template <class Otherwise>
  T LoadOr(Otherwise otherwise) const {
    for (;;) {
      const std::uint32_t before = m_nSequence.load(std::memory_order_acquire);
      const TWords words = CopyWords(std::make_index_sequence<c_nWords>{});
      if ((before & Replacing) == 0 && m_nSequence.load(std::memory_order_relaxed) == before) {
        if ((before & Present) == 0) return otherwise();
        return std::bit_cast<T>(words);
      }
      PauseBriefly();
    }
  }

  void Store(const T& value) {
    TWords words;
    std::memcpy(words.data(), &value, sizeof(T));
    Replace(words, Present);
  }
  void Clear() { Replace({}, 0); }

 private:
  static constexpr std::size_t c_nWords = sizeof(T) / sizeof(std::uint64_t);
  using TWords = std::array<std::uint64_t, c_nWords>;
  // The sequence's low bits: a replacement is under way; there is a value. The rest counts the replacements.
  static constexpr std::uint32_t Replacing = 1, Present = 2, OneReplacement = 4;

  // Word by word in line: a loop would cost the reader as much again. Each word is read with acquire, and written with
  // release, so that a reader that sees any word of a replacement sees the sequence that marks it under way; the
  // thread sanitizer follows that, where it would not follow a fence.
  template <std::size_t... Index>
  TWords CopyWords(std::index_sequence<Index...>) const {
    return {m_Words[Index].load(std::memory_order_acquire)...};
  }

  // Taking the sequence from Replacing clear to Replacing set is what makes replacements wait for each other.
  void Replace(const TWords& words, std::uint32_t present) {
    std::uint32_t sequence = m_nSequence.load(std::memory_order_relaxed);
    for (;;) {
      if ((sequence & Replacing) == 0 &&
          m_nSequence.compare_exchange_weak(sequence, sequence | Replacing, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
        break;
      }
      PauseBriefly();
      sequence = m_nSequence.load(std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < c_nWords; ++i) m_Words[i].store(words[i], std::memory_order_release);
    m_nSequence.store(((sequence & ~(Replacing | Present)) + OneReplacement) | present, std::memory_order_release);
  }

  static void PauseBriefly() {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }

  std::atomic<std::uint32_t> m_nSequence = 0;
  std::array<std::atomic<std::uint64_t>, c_nWords> m_Words{};
};

enum class TEventReset : std::uint8_t {
  Manual,  // stays set, and lets every waiter through, until Reset
  Auto,    // lets one waiter through
};

// A flag that threads can wait for; not set at first.
class TEvent {
 public:
  explicit TEvent(TEventReset reset = TEventReset::Manual) : m_Reset(reset) {}

  void Set();
  void Reset();
  bool IsSet() const;

  void Wait();
  // False when the time ran out first. The time is that of platform/clock.h, so tests can drive it.
  bool WaitFor(std::int64_t milliseconds);

 private:
  void Consume();

  const TEventReset m_Reset;
  mutable std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_bSet = false;
};

}  // namespace velmar
