// The place where a log's front-ends find their sink. Any thread; it lives for the whole process.
#pragma once

#include <atomic>
#include <mutex>

namespace velmar {

// The lock is held across a delivery, which is what lets a sink be retired while other threads still log.
template <class Sink>
class TSinkSlot {
 public:
  bool IsSet() const { return m_pSink != nullptr; }

  Sink* Exchange(Sink* sink) {
    const std::scoped_lock lock(m_csSink);
    return m_pSink.exchange(sink);
  }

  template <class Deliver>
  void With(const Deliver& deliver) {
    const std::scoped_lock lock(m_csSink);
    if (Sink* sink = m_pSink) deliver(*sink);
  }

 private:
  std::mutex m_csSink;
  std::atomic<Sink*> m_pSink = nullptr;
};

}  // namespace velmar
