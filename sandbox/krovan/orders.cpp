#include "sandbox/krovan/orders.h"

#include <algorithm>

namespace velmar::sandbox {
namespace {

THolding Filled(const TOrder& order) {
  THolding filled;
  for (const TExecution& execution : order.Executions) filled.Add(execution.nQuantity, execution.dPrice);
  return filled;
}

}  // namespace

std::int64_t TOrder::FilledQuantity() const { return Filled(*this).nQuantity; }

double TOrder::AveragePrice() const { return Filled(*this).dAveragePrice; }

std::vector<TFill> FillsOf(const std::vector<const TOrder*>& orders) {
  std::vector<TFill> fills;
  for (const TOrder* order : orders) {
    for (const TExecution& execution : order->Executions) fills.push_back({execution, order});
  }
  std::ranges::sort(fills, {}, [](const TFill& fill) { return std::pair(fill.Time, fill.nEventID); });
  return fills;
}

void THolding::Add(std::int64_t quantity, double price) {
  const std::int64_t sum = nQuantity + quantity;
  if (sum == 0) {
    dAveragePrice = 0;
  } else if (nQuantity == 0 || (sum > 0) != (nQuantity > 0)) {
    dAveragePrice = price;
  } else if ((quantity > 0) == (nQuantity > 0)) {
    dAveragePrice = (dAveragePrice * nQuantity + price * quantity) / sum;
  }
  nQuantity = sum;
}

std::vector<TPositionKey> PositionKeysOf(const TOrder& order) {
  std::vector<TPositionKey> keys{{order.strAccount, "", order.strTicker, order.cExchange}};
  if (!order.strSubAccount.empty())
    keys.push_back({order.strAccount, order.strSubAccount, order.strTicker, order.cExchange});
  return keys;
}

TPosition PositionOf(const TPositionKey& key, const std::vector<const TOrder*>& accountOrders, TServerTime now) {
  TPosition position;
  std::vector<const TOrder*> orders;
  for (const TOrder* order : accountOrders) {
    if (std::ranges::count(PositionKeysOf(*order), key) == 0) continue;
    orders.push_back(order);
    (order->Terms.Side == TSide::sdBuy ? position.nOpenToBuy : position.nOpenToSell) += order->OpenQuantity();
    position.nLastEventID = std::max(position.nLastEventID, order->nLastEventID);
  }
  for (const TFill& fill : FillsOf(orders)) CountFill(position, fill, StartOfDay(now));
  return position;
}

void CountFill(TPosition& position, const TFill& fill, TServerTime today) {
  const bool buy = fill.Order->Terms.Side == TSide::sdBuy;
  const bool ofToday = fill.Time >= today;
  for (THolding* holding : {&position.Total, ofToday ? &position.Today : &position.Yesterday}) {
    holding->Add(buy ? fill.nQuantity : -fill.nQuantity, fill.dPrice);
  }
  if (ofToday) (buy ? position.BoughtToday : position.SoldToday).Add(fill.nQuantity, fill.dPrice);
  position.LastTrade = fill.Time;
}

}  // namespace velmar::sandbox
