#include "sandbox/krovan/position_book.h"

#include <algorithm>

namespace velmar::sandbox {
namespace {

auto TimeAndEvent(const TFill& fill) { return std::pair(fill.Time, fill.nEventID); }

// The position with its holdings counted anew from the fills, split at the start of `today`.
TPosition Recounted(TPosition position, const std::vector<TFill>& fills, TServerTime today) {
  position.Total = position.Yesterday = position.Today = position.BoughtToday = position.SoldToday = {};
  position.LastTrade.reset();
  for (const TFill& fill : fills) CountFill(position, fill, today);
  return position;
}

}  // namespace

void TPositionBook::Count(const TOrder& order, TServerTime now) {
  TCounted& counted = m_dctCounted[&order];
  const TServerTime today = StartOfDay(now);
  const std::int64_t open = order.OpenQuantity();
  for (const TPositionKey& key : PositionKeysOf(order)) {
    TEntry& entry = m_dctEntries[key];
    TPosition& position = entry.Position;
    (counted.Side == TSide::sdBuy ? position.nOpenToBuy : position.nOpenToSell) -= counted.nOpen;
    (order.Terms.Side == TSide::sdBuy ? position.nOpenToBuy : position.nOpenToSell) += open;
    position.nLastEventID = std::max(position.nLastEventID, order.nLastEventID);
    // A fill that comes after all the others, on the day that the holdings split at, is added to them; any other
    // change of the day or of the order of fills counts them anew.
    bool inStep = entry.Day == today;
    for (std::size_t index = counted.nExecutions; index < order.Executions.size(); ++index) {
      const TFill fill{order.Executions[index], &order};
      const auto place = std::ranges::upper_bound(entry.Fills, TimeAndEvent(fill), {}, TimeAndEvent);
      inStep = inStep && place == entry.Fills.end();
      entry.Fills.insert(place, fill);
      if (inStep) CountFill(position, fill, today);
    }
    if (!inStep) position = Recounted(position, entry.Fills, today);
    entry.Day = today;
  }
  counted = {order.Terms.Side, open, order.Executions.size()};
}

TPosition TPositionBook::Position(const TPositionKey& key, TServerTime now) const {
  const auto found = m_dctEntries.find(key);
  if (found == m_dctEntries.end()) return {};
  const TEntry& entry = found->second;
  const TServerTime today = StartOfDay(now);
  return entry.Day == today ? entry.Position : Recounted(entry.Position, entry.Fills, today);
}

std::vector<TPositionKey> TPositionBook::KeysOf(const std::string& account) const {
  std::vector<TPositionKey> keys;
  for (const auto& [key, entry] : m_dctEntries) {
    if (key.strAccount == account) keys.push_back(key);
  }
  return keys;
}

}  // namespace velmar::sandbox
