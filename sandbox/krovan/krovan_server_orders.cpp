// The life of an order: entry, change, cancel and fills.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "sandbox/krovan/krovan_server.h"

namespace velmar::sandbox {
namespace {

using enum TOrderEvent;
using enum TOrderKind;
using enum TOrderState;
using enum TResultCode;

constexpr std::int64_t kLargestQuantity = 1'000'000;

// Whether `price` is `limit` or better for whoever is on this side.
bool Reaches(TSide side, double price, double limit) {
  // Prices are doubles: 0.1 + 0.2 lands slightly above 0.3, and the tolerance lets it still reach
  // a limit of 0.3.
  constexpr double kTolerance = 1e-9;
  return side == TSide::sdBuy ? price <= limit + kTolerance : price >= limit - kTolerance;
}

// Market orders and stops take the best offer of the other side, or the last price if that side is
// empty. Orders with a limit take the best offer if it reaches the limit, or else their own limit
// if a trade reached it. For a buy at 10.00, a best sell offer of 9.98 fills at 9.98. With the
// best at 10.02, a trade at 9.99 fills at 10.00, and one at 10.01 does not fill.
std::optional<double> FillPrice(const TOrderTerms& terms, const TListing& listing, const TTrade* trade) {
  const TPriceLevel best = listing.Best(Opposite(terms.Side));
  if (terms.Kind == okMarket || terms.Kind == okStop) return best.nOffers > 0 ? best.dPrice : listing.LastPrice();
  if (best.nOffers > 0 && Reaches(terms.Side, best.dPrice, terms.dPrice)) return best.dPrice;
  if (trade && Reaches(terms.Side, trade->dPrice, terms.dPrice)) return terms.dPrice;
  return std::nullopt;
}

// The quantity is the order's total, not what is left: with 300 filled, a change to 300 is refused
// and one to 301 passes. The negated price test refuses NaN as well.
std::string ObjectionToTerms(const TOrderTerms& terms, std::int64_t filled) {
  if (terms.Kind < okMarket || terms.Kind > okStopLimit) return "Order type not supported";
  if (terms.nQuantity <= filled || terms.nQuantity > kLargestQuantity) return "Invalid quantity";
  if ((terms.Kind == okLimit || terms.Kind == okStopLimit) && !(terms.dPrice > 0)) return "Invalid price";
  return {};
}

}  // namespace

void TKrovanServer::SetOrderHandling(TOrderHandling handling) {
  const auto lock = m_Venue.Lock();
  m_Handling = handling;
}

void TKrovanServer::RejectNextRequest(std::string text) {
  const auto lock = m_Venue.Lock();
  m_strNextRejection = std::move(text);
}

// Looks at neither the password, the broker's state nor a waiting rejection. AcceptOrder takes the
// venue's lock again on this thread, so that lock must be reentrant. Holding it here also ensures
// that back() is the order just entered.
std::string TKrovanServer::PlaceOrder(TOrder order) {
  const auto lock = m_Venue.Lock();
  if (const std::string objection = ObjectionToOrder(order); !objection.empty()) throw std::invalid_argument(objection);
  Enter(std::move(order));
  return m_lstOrders.back().strClOrdID;
}

void TKrovanServer::AcceptOrder(const std::string& clOrdID) {
  const auto lock = m_Venue.Lock();
  TOrder& order = OpenOrder(clOrdID);
  if (order.State != osPendingNew) return;
  // A result replaces the order's text at the client, and with it the checksum, so the report must come after it.
  if (order.nMessageID != -1) Broadcast(BrokerResultFrame(order.nMessageID, rcAccepted, clOrdID));
  order.State = osNew;
  // An order that was never reported is new as of its creation. One that was held as pending
  // already has an event id and becomes new as of now.
  Report(order, oeNew, order.nLastEventID == 0 ? order.Created : m_Venue.Now());
  MatchArrival(order);
}

void TKrovanServer::RejectOrder(const std::string& clOrdID, const std::string& text) {
  const auto lock = m_Venue.Lock();
  TOrder& order = OpenOrder(clOrdID);
  order.State = osRejected;
  order.strMessage = text;
  Report(order, oeRejected);
}

void TKrovanServer::FillOrder(const std::string& clOrdID, std::int64_t quantity, double price,
                              std::optional<TServerTime> time) {
  const auto lock = m_Venue.Lock();
  TOrder& order = OpenOrder(clOrdID);
  if (quantity <= 0 || quantity > order.OpenQuantity())
    throw std::invalid_argument("A fill must fit the open quantity");
  // Compared before the execution is added, since that lowers the open quantity. Of 500 with 200
  // filled, another 300 completes the order, 100 leaves it partially filled, and 301 has already
  // thrown.
  order.State = quantity == order.OpenQuantity() ? osFilled : osPartiallyFilled;
  // Report assigns this same event id just below, so no other report may come between the two
  // lines.
  order.Executions.push_back({time.value_or(m_Venue.Now()), quantity, price, m_nLastEventID + 1});
  Report(order, oeTrade, order.Executions.back().Time);
}

void TKrovanServer::CancelOrder(const std::string& clOrdID) {
  const auto lock = m_Venue.Lock();
  TOrder& order = OpenOrder(clOrdID);
  order.State = order.Executions.empty() ? osCanceled : osPartiallyFilledCanceled;
  Report(order, oeCanceled);
}

void TKrovanServer::HandleOrderRequest(const TSession& session, TBrokerRequest type, std::int64_t messageID,
                                       TOrderRequest request) {
  // Empty for a new order, which gets its id in Enter, so a refusal of one carries no order id.
  const std::string clOrdID = request.Order.strClOrdID;
  session.Send(RoutingResultFrame(messageID, rcSentToKrovan));
  if (!IsRoutingPassword(request.strPasswordDigest)) {
    session.Send(PasswordResultFrame(false));
    return session.Send(BrokerResultFrame(messageID, rcRejectedKrovan, clOrdID, "Invalid password"));
  }
  if (const std::string objection = Objection(type, request); !objection.empty()) {
    return session.Send(BrokerResultFrame(messageID, rcRejectedKrovan, clOrdID, objection));
  }
  request.Order.nMessageID = messageID;
  if (type == bqNewOrder) return Enter(std::move(request.Order));

  TOrder& order = OpenOrder(clOrdID);
  order.nMessageID = messageID;
  session.Send(BrokerResultFrame(messageID, rcAccepted, clOrdID));
  if (type == bqCancel) return CancelOrder(clOrdID);
  // The terms are replaced as a whole, while the executions and bTriggered, which lie outside
  // them, stay as they are.
  order.Terms = request.Order.Terms;
  Report(order, oeReplaced);
  MatchArrival(order);
}

bool TKrovanServer::IsRoutingPassword(const std::string& digest) const { return digest == m_strRoutingDigest; }

std::string TKrovanServer::Objection(TBrokerRequest type, const TOrderRequest& request) {
  // The exchange uses the rejection up, so it hits one request only. An empty text is replaced,
  // because an empty objection would let the request through.
  if (const auto text = std::exchange(m_strNextRejection, std::nullopt)) return text->empty() ? "Rejected" : *text;
  if (m_BrokerState != TBrokerState::bsBrokerConnected) return "No connection to the broker";
  if (type == bqNewOrder) return ObjectionToOrder(request.Order);
  const TOrder* order = FindOpenOrder(request.Order.strClOrdID);
  if (!order || order->strAccount != request.Order.strAccount) return "No such open order";
  if (type == bqCancel) return {};
  if (request.Order.Terms.Side != order->Terms.Side) return "The side cannot change";
  return ObjectionToTerms(request.Order.Terms, order->FilledQuantity());
}

std::string TKrovanServer::ObjectionToOrder(const TOrder& order) const {
  const TAccount* account = FindAccount(order.strAccount);
  if (!account) return "Unknown account";
  if (!order.strSubAccount.empty() && std::ranges::count(account->SubAccounts, order.strSubAccount) == 0)
    return "Unknown sub-account";
  // Match dereferences the listing without a test of its own and relies on this one.
  if (!m_Market.FindListing({order.strTicker, order.cExchange})) return "Unknown asset";
  return ObjectionToTerms(order.Terms, 0);
}

// Replaces any id that came with the order: with two orders before it and a creation time whose
// count is 255, it becomes SFF-3.
void TKrovanServer::Enter(TOrder order) {
  if (order.Created == TServerTime()) order.Created = m_Venue.Now();
  // The time keeps ids apart from those that a client has stored from an earlier run.
  order.strClOrdID = fmt::format("S{:X}-{}", order.Created.time_since_epoch().count(), m_lstOrders.size() + 1);
  TOrder& entered = m_lstOrders.emplace_back(std::move(order));
  m_Positions.Count(entered, m_Venue.Now());
  if (m_Handling == TOrderHandling::ohHold) return Report(entered, oePendingNew, entered.Created);
  AcceptOrder(entered.strClOrdID);
}

void TKrovanServer::Match(TOrder& order, const TTrade* trade) {
  if (m_Handling != TOrderHandling::ohMatch || !order.IsWorking()) return;
  const TOrderTerms& terms = order.Terms;
  // A trade triggers a stop; a quote or the order's own arrival does not. Taking the opposite side
  // turns the comparison round, so a buy with a stop at 20.00 triggers at 20.00 or above, and a
  // sell at or below its stop. A triggered order may fill in the same call.
  if (order.WaitsForTrigger()) {
    if (!trade || !Reaches(Opposite(terms.Side), trade->dPrice, terms.dStopPrice)) return;
    order.bTriggered = true;
    Report(order, oeTriggered);
  }
  if (const auto price = FillPrice(terms, *m_Market.FindListing({order.strTicker, order.cExchange}), trade)) {
    FillOrder(order.strClOrdID, order.OpenQuantity(), *price);
  }
}

// Runs after an order is accepted or changed. A fill takes the whole open quantity, so
// immediate-or-cancel and fill-or-kill end alike here: filled in full or cancelled.
void TKrovanServer::MatchArrival(TOrder& order) {
  Match(order, nullptr);
  const TValidity validity = order.Terms.Validity;
  const bool mayRest = validity != TValidity::vaImmediateOrCancel && validity != TValidity::vaFillOrKill;
  if (m_Handling == TOrderHandling::ohMatch && order.IsWorking() && !mayRest) CancelOrder(order.strClOrdID);
}

// Callers set the new state first. Positions are recounted before any frame goes out, so that
// followers get figures that include the event, and waiters are woken last. Event ids start at 1,
// so AcceptOrder can take 0 for an order never reported.
void TKrovanServer::Report(TOrder& order, TOrderEvent event, std::optional<TServerTime> time) {
  order.LastEvent = event;
  order.nLastEventID = ++m_nLastEventID;
  order.Updated = time.value_or(m_Venue.Now());
  m_Positions.Count(order, m_Venue.Now());
  Broadcast(OrderFrames(order, TDelivery::dlLive));
  m_nLastReportTime =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  for (const TSession* session : LoggedSessions()) {
    if (!static_cast<const TRoutingSession*>(session)->bFollowsPositions) continue;
    for (const TPositionKey& key : PositionKeysOf(order)) {
      session->Send(PositionFrames(key, Position(key), m_Venue.Now(), TDelivery::dlLive));
    }
  }
  m_Venue.NotifyChange();
}

TOrder* TKrovanServer::FindOpenOrder(const std::string& clOrdID) {
  const auto order = std::ranges::find(m_lstOrders.rbegin(), m_lstOrders.rend(), clOrdID, &TOrder::strClOrdID);
  return order != m_lstOrders.rend() && order->IsOpen() ? &*order : nullptr;
}

TOrder& TKrovanServer::OpenOrder(const std::string& clOrdID) {
  if (TOrder* order = FindOpenOrder(clOrdID)) return *order;
  throw std::invalid_argument("No open order " + clOrdID);
}

}  // namespace velmar::sandbox
