// The snapshots that an account's history keeps of the day's orders while it rebuilds them, so that an order seen
// again keeps its place in the book's queue: the quantity, price and queue time of each, by client order id. Held by
// the account's history, which takes them before the rebuild frees the orders and drops them once the server's list
// is applied; the order's report reads them meanwhile. Connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/date_time.h"
#include "routing/orders/order_list.h"
#include "routing/orders/order_services.h"

namespace velmar {

class TAccountRestoreSnapshots {
 public:
  TAccountRestoreSnapshots() = default;
  TAccountRestoreSnapshots(const TAccountRestoreSnapshots&) = delete;
  TAccountRestoreSnapshots& operator=(const TAccountRestoreSnapshots&) = delete;

  // Snapshots of the orders, in place of any kept before.
  void Keep(const TOrderList& Orders);
  void Clear() { m_dctRestoreSnapshots.reset(); }
  // Null when no snapshot of the order is kept.
  const TOrderRestoreSnapshot* FindRestoreSnapshot(const std::string& strClOrdID) const;
  bool TryGetRestoreSnapshot(const std::string& strClOrdID, TOrderRestoreSnapshot& a_Snapshot) const;

 private:
  // Absent outside a rebuild.
  std::unique_ptr<std::unordered_map<std::string, TOrderRestoreSnapshot>> m_dctRestoreSnapshots;
};

}  // namespace velmar
