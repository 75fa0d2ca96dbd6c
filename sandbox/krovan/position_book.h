// The positions of the orders that the routing server holds, kept in step as the orders change, so that a report
// costs the same among many orders as among few. Each reads as PositionOf over the same orders would give it.
#pragma once

#include <map>
#include <unordered_map>

#include "sandbox/krovan/orders.h"

namespace velmar::sandbox {

class TPositionBook {
 public:
  // After each change of an order, from its entry on, which counts what has changed since the order was last
  // counted. The order must stay where it is for as long as the book lives.
  void Count(const TOrder& order, TServerTime now);
  TPosition Position(const TPositionKey& key, TServerTime now) const;
  // The positions that the counted orders of this account count in, in order.
  std::vector<TPositionKey> KeysOf(const std::string& account) const;

 private:
  // What an order added to its positions when it was last counted.
  struct TCounted {
    TSide Side = TSide::sdBuy;
    std::int64_t nOpen = 0;
    std::size_t nExecutions = 0;
  };

  struct TEntry {
    TPosition Position;  // its holdings split at the start of Day
    TServerTime Day{};
    std::vector<TFill> Fills;  // in order of time, as PositionOf takes them
  };

  std::map<TPositionKey, TEntry> m_dctEntries;
  std::unordered_map<const TOrder*, TCounted> m_dctCounted;
};

}  // namespace velmar::sandbox
