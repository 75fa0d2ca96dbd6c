// Whether new orders may still leave for the routing server. The end of the library closes it before it tells the host
// which orders were not sent, so that none of those leaves afterwards; the routing client passes every new order
// through it. Any thread; process-wide, opened again for each run.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmar {

class TOrderSendGate {
 public:
  // Runs `send` while the gate is open, which it stays until `send` has returned; false, without running it, once the
  // gate is closed.
  template <class TSend>
  bool PassIfOpen(TSend&& send) {
    const TPassing passing(m_nState);
    if (passing.FoundClosed()) return false;
    send();
    return true;
  }
  // Returns once no order is passing.
  void Close() {
    m_nState.fetch_or(c_nClosed);
    for (std::uint32_t state = m_nState.load(); state != c_nClosed; state = m_nState.load()) m_nState.wait(state);
  }
  void Open() { m_nState.fetch_and(~c_nClosed); }

 private:
  // The state is one word, so that an order that enters and a Close are ordered by it: the lowest bit says closed, the
  // rest counts the orders passing, each of them as c_nPassing.
  static constexpr std::uint32_t c_nClosed = 1;
  static constexpr std::uint32_t c_nPassing = 2;

  class TPassing {
   public:
    explicit TPassing(std::atomic<std::uint32_t>& state) : m_State(state), m_nBefore(state.fetch_add(c_nPassing)) {}
    TPassing(const TPassing&) = delete;
    TPassing& operator=(const TPassing&) = delete;
    // The last order to leave a closed gate wakes the Close that waits for it.
    ~TPassing() {
      if (m_State.fetch_sub(c_nPassing) == (c_nClosed | c_nPassing)) m_State.notify_all();
    }
    bool FoundClosed() const { return (m_nBefore & c_nClosed) != 0; }

   private:
    std::atomic<std::uint32_t>& m_State;
    std::uint32_t m_nBefore;
  };

  std::atomic<std::uint32_t> m_nState = 0;
};

inline constinit TOrderSendGate g_OrderSendGate;

}  // namespace velmar
