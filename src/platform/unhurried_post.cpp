#include "platform/unhurried_post.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include "platform/locks.h"

namespace velmar {
namespace {

// An answer comes in well under a millisecond on a quiet line, and in a few on a busy one.
constexpr std::int64_t c_nMostHeldNs = std::chrono::nanoseconds(std::chrono::seconds(1)).count();

std::int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct TOwedWakeUp {
  TReceiver Receiver;
  TMessageID ID = 0;
};

// The wake-ups that wait for an answer: one for each log writer, and a few more.
class TOwedWakeUps {
 public:
  // 0 while none is awaited.
  std::atomic<std::int64_t> m_nHeldUntil = 0;

  // False when it holds as many as it can, and the caller posts the wake-up itself.
  bool Add(TReceiver receiver, TMessageID id) {
    const std::scoped_lock lock(m_Lock);
    for (std::size_t i = 0; i < m_nCount; ++i) {
      if (m_arOwed[i].Receiver == receiver && m_arOwed[i].ID == id) return true;
    }
    if (m_nCount == m_arOwed.size()) return false;
    m_arOwed[m_nCount++] = {receiver, id};
    return true;
  }

  // Outside the lock, in the order that they were kept.
  void PostAll() {
    std::array<TOwedWakeUp, 4> taken;
    std::size_t count = 0;
    {
      const std::scoped_lock lock(m_Lock);
      count = std::exchange(m_nCount, 0);
      std::copy_n(m_arOwed.begin(), count, taken.begin());
    }
    for (std::size_t i = 0; i < count; ++i) PostUnhurriedAtMessageEnd(taken[i].Receiver, taken[i].ID, PostWakeUp);
  }

 private:
  TBriefLock m_Lock;
  std::array<TOwedWakeUp, 4> m_arOwed{};
  std::size_t m_nCount = 0;
};

TOwedWakeUps& OwedWakeUps() {
  static constinit TOwedWakeUps owed;
  return owed;
}

}  // namespace

void HoldQueueTakerWakeUps(std::int64_t now) {
  TOwedWakeUps& owed = OwedWakeUps();
  // A wait under way is not lengthened by the next order, so that a host whose orders go unanswered holds no line
  // for longer than the most; one that lapsed hands on what waited before its successor holds more.
  std::int64_t until = owed.m_nHeldUntil.load();
  do {
    if (until != 0 && now < until) return;
  } while (!owed.m_nHeldUntil.compare_exchange_weak(until, now + c_nMostHeldNs));
  if (until != 0) owed.PostAll();
}

void ReleaseQueueTakerWakeUps() {
  TOwedWakeUps& owed = OwedWakeUps();
  if (owed.m_nHeldUntil.exchange(0) != 0) owed.PostAll();
}

bool QueueTakerWakeUpsHeld() { return QueueTakerWakeUpsHeld(SteadyNow()); }

bool QueueTakerWakeUpsHeld(std::int64_t now) {
  const std::int64_t until = OwedWakeUps().m_nHeldUntil.load();
  return until != 0 && now < until;
}

bool HoldQueueTakerWakeUp(TReceiver receiver, TMessageID id) {
  // Most first entries come while no answer is awaited: one load, and no clock.
  if (OwedWakeUps().m_nHeldUntil.load(std::memory_order_relaxed) == 0) return false;
  return HoldQueueTakerWakeUp(receiver, id, SteadyNow());
}

bool HoldQueueTakerWakeUp(TReceiver receiver, TMessageID id, std::int64_t now) {
  TOwedWakeUps& owed = OwedWakeUps();
  const std::int64_t until = owed.m_nHeldUntil.load();
  if (until == 0) return false;
  if (now >= until) {
    // Only the one that ends the lapsed wait posts what waited.
    std::int64_t expected = until;
    if (owed.m_nHeldUntil.compare_exchange_strong(expected, 0)) owed.PostAll();
    return false;
  }
  if (!owed.Add(receiver, id)) return false;
  // Released since: what it posted may not have held this one, which is then posted here, and once more, needlessly,
  // at the next release.
  return owed.m_nHeldUntil.load() != 0;
}

}  // namespace velmar
