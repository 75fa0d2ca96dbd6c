// The place where a log's front-ends find their sink. Any thread; it lives for the whole process.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velmar {

// A delivery takes no lock: it counts itself in while it uses the sink, on one of two counts, the one that the slot's
// epoch names. Exchange puts the new sink in place, so that deliveries that start after it reach the new one, and
// then waits until each count has been seen empty once since: a delivery that still holds the old sink was counted
// before the sink changed, on one of the two. While it waits for one count, it has the epoch name the other, so that
// only the deliveries that read the epoch before it changed join the count that it waits for: threads that deliver
// without pause cannot keep it from emptying.
template <class Sink>
class TSinkSlot {
 public:
  bool IsSet() const { return m_pSink.load(std::memory_order_relaxed) != nullptr; }

  // Once this has returned no thread is inside the sink that it returns, so its owner may destroy it. Deliveries go
  // on meanwhile, to the new sink.
  Sink* Exchange(Sink* sink) {
    const std::scoped_lock lock(m_csExchange);
    Sink* const previous = m_pSink.exchange(sink, std::memory_order_seq_cst);
    for (int turn = 0; turn < 2; ++turn) {
      const std::uint32_t draining = m_nEpoch.load(std::memory_order_relaxed);
      m_nEpoch.store(draining ^ 1, std::memory_order_seq_cst);
      while (m_anInside[draining].load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    }
    return previous;
  }

  template <class Deliver>
  void With(const Deliver& deliver) {
    std::atomic<std::uint32_t>& inside = m_anInside[m_nEpoch.load(std::memory_order_relaxed)];
    // Counted in before the sink is read, both in the one order of all such operations that Exchange's share: a
    // sink read before Exchange replaced it was counted before Exchange looked at the counts.
    inside.fetch_add(1, std::memory_order_seq_cst);
    const TLeave leave{inside};
    if (Sink* sink = m_pSink.load(std::memory_order_seq_cst)) deliver(*sink);
  }

 private:
  // Also when the delivery throws.
  struct TLeave {
    std::atomic<std::uint32_t>& Inside;
    ~TLeave() { Inside.fetch_sub(1, std::memory_order_release); }
  };

  std::atomic<Sink*> m_pSink = nullptr;
  std::atomic<std::uint32_t> m_nEpoch = 0;  // 0 or 1: the count that deliveries join now
  std::atomic<std::uint32_t> m_anInside[2] = {};
  std::mutex m_csExchange;  // one Exchange at a time
};

}  // namespace velmar
