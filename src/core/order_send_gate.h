// Whether new orders may still leave for the routing server. The end of the library closes it before it tells the host
// which orders were not sent, so that none of those leaves afterwards; the routing client passes every new order
// through it. Any thread; process-wide, opened again for each run.
#pragma once

#include <mutex>

namespace velmar {

class TOrderSendGate {
 public:
  // Runs `send` while the gate is open, which it stays until `send` has returned; false, without running it, once the
  // gate is closed.
  template <class TSend>
  bool PassIfOpen(TSend&& send) {
    const std::scoped_lock lock(m_Lock);
    if (m_bClosed) return false;
    send();
    return true;
  }
  // Returns once no order is passing.
  void Close() {
    const std::scoped_lock lock(m_Lock);
    m_bClosed = true;
  }
  void Open() {
    const std::scoped_lock lock(m_Lock);
    m_bClosed = false;
  }

 private:
  std::mutex m_Lock;
  bool m_bClosed = false;
};

inline constinit TOrderSendGate g_OrderSendGate;

}  // namespace velmar
