// The one lock of all orders and their live count.
#include <atomic>
#include <mutex>

#include "routing/accounts/roteamento_order.h"

namespace velmar {

namespace {

std::mutex& OrderDataLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void TRoteamentoOrder::LockData() { OrderDataLock().lock(); }

void TRoteamentoOrder::UnlockData() { OrderDataLock().unlock(); }

}  // namespace velmar
