// The queue of an account's order-history requests, the days whose orders are known, and the orders of an interval.
#include "routing/accounts/account_history_requests.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "core/globals.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/ports/routing_feed.h"
#include "platform/clock.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

constexpr auto c_stOrdersOfInterval = TVelmarStatisticType::stRequestOrdersHistory;
// Merged history requests stay under this many days.
constexpr int c_nMaxRequestDays = 8;
// The earliest day whose orders are ever asked.
constexpr TDateTime c_dtFirstHistoryDay = 34'335;  // 1 January 1994

// Both ends included, to the millisecond.
bool WithinInterval(TDateTime moment, TDateTime start, TDateTime end) {
  return CompareDateTime(moment, start) >= 0 && CompareDateTime(moment, end) <= 0;
}

// A close time without a day is no close.
bool HasCloseDate(const TRoteamentoOrder& order) { return std::floor(order.CloseDate()) > 1; }

}  // namespace

// Only the head of the queue is ever out, and the next goes when its answer has come.

void TAccountHistoryRequests::RequestOrders(bool /*bFromFailedChecksum*/) {
  // A head that is already out blocks the queue, so callers may call this after each change to the
  // queue. Nothing is sent twice, and a request added behind it waits.
  if (m_lstDatesPending.empty() || m_lstDatesPending.front().orsStatus == TOrderRequestStatus::orsRequested) return;
  TOrderRequestRec& head = m_lstDatesPending.front();
  head.orsStatus = TOrderRequestStatus::orsRequested;
  // The id is kept in the record because TakeAnsweredRequest finds the request by it when the
  // answer comes.
  head.nMessageID = m_Account.NewMessageID();
  // QueueMissingDays stores bare midnights, so a history request for day 45000 holds 45000 at both
  // ends. Widened here, it runs from 45000.0 to the last moment of that day; unwidened it would
  // cover a single instant. Other requests keep their exact start, which may be the time of the
  // last order update.
  const TDateTime start = head.bHistory ? std::floor(head.dtStart) : head.dtStart;
  const TDateTime end = head.bHistory ? EndOfTheDay(head.dtEnd) : head.dtEnd;
  IRoutingFeed* feed = g_RoutingFeed;
  if (m_Account.RequestState().IsValid() && feed) {
    const bool priority = m_Account.Services().IsAccountUsed(m_Account.GetAccountDescription());
    feed->RoteamentoOrderHistory(m_Account.GetCorretoraID(), m_Account.AccountID(), "", start, end, head.bReplay,
                                 head.bHistory, head.nMessageID, priority);
    if (TRoteamentoAccount::DetailedOrderLogging()) {
      AppendLogRotOptional(
          "TRoteamentoAccount.RequestOrders: Corretora={} BrokerID={} Conta={} Start={} End={} History={} Replay={} "
          "MessageID={}",
          m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(), m_Account.AccountID(),
          DateTimeToStr(start), DateTimeToStr(end), BoolToLogText(head.bHistory), BoolToLogText(head.bReplay),
          head.nMessageID);
    }
  }
  // HasOrdersInInterval sets this flag when an asked interval has unknown days. The early return
  // above means the priority is raised only when a head goes out.
  if (m_bHighPriority && feed)
    feed->RoteamentoIncreaseHistoryPriority(m_Account.GetCorretoraID(), m_Account.AccountID());
}

// Asks for the server's current day. When the orders are to be restored the request starts at
// midnight, otherwise at the last order update, so that only later changes are fetched. The
// request joins the end of the queue and goes out at once only if it is the head.
void TAccountHistoryRequests::RequestOrderHistory(bool bFromFailedChecksum) {
  const TDateTime clock = m_Account.AccountServerClock();
  TDateTime start =
      m_Account.History().RestoreOrders() ? std::floor(clock) : m_Account.OrderQueries().GetLastOrderUpdate();
  // A crypto account never asks for more than the server's current day.
  if (m_Account.BrokerFacts().IsCripto()) start = std::floor(GetServerDateTime());
  m_bWaitingHistory = true;
  TOrderRequestRec request{.dtStart = start, .dtEnd = EndOfTheDay(clock), .orsStatus = TOrderRequestStatus::orsPending};
  // A clock of zero or less names no usable day, so both ends are taken from GetServerDateTime,
  // and the start chosen above is dropped for that day's midnight.
  if (clock <= 0) {
    const TDateTime estimate = GetServerDateTime();
    request.dtStart = std::floor(estimate);
    request.dtEnd = EndOfTheDay(estimate);
    AppendLogError("TRoteamentoAccount.RequestOrderHistory : ServerClock=0");
  }
  // Until a server has told its time, the server's clock is the machine's, whose date may be another.
  m_GuessedDayRequest.reset();
  if (!GetServerTimeMarker().IsSynchronized()) {
    // The day is taken from the end of the request, because the start may be the last order update
    // rather than the day asked for.
    m_GuessedDayRequest = TGuessedDayRequest{std::floor(request.dtEnd), bFromFailedChecksum};
  }
  m_lstDatesPending.push_back(request);
  RequestOrders(bFromFailedChecksum);
}

void TAccountHistoryRequests::ServerClockSynchronized() {
  // The guess is taken out before anything else, so a second call finds none, and
  // RequestOrderHistory below is free to record a new one.
  const std::optional<TGuessedDayRequest> guessed = std::exchange(m_GuessedDayRequest, std::nullopt);
  if (!guessed) return;
  const TDateTime serverDay = std::floor(m_Account.AccountServerClock());
  // If day 45000 was asked and the server's clock also says 45000, the request was right and
  // nothing more is sent. If the server says 45001, that day is asked anew.
  if (serverDay == guessed->dtDay) return;
  AppendLogRoteamento(
      "TRoteamentoAccount.ServerClockSynchronized : Corretora={} BrokerID={} Conta={} AskedDay={} ServerDay={}",
      m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(), m_Account.AccountID(),
      DateTimeToStr(guessed->dtDay), DateTimeToStr(serverDay));
  // What the other day's answers left of today's orders is no view of the server's day: it is rebuilt whole.
  m_Account.History().SetRestoreOrders(true);
  // This comes after SetRestoreOrders because RequestOrderHistory reads that state to choose its
  // start. In the other order it could start at the last order update instead of midnight.
  RequestOrderHistory(guessed->bFromFailedChecksum);
}

// Records a request that already went out under the caller's message id and sends nothing itself.
// Being marked as requested, it holds back the queue once it is the head, until
// TakeAnsweredRequest removes it.
void TAccountHistoryRequests::RequestedOrderHistory(TDateTime a_dtRef, std::int64_t a_nMessageID) {
  m_lstDatesPending.push_back({.dtStart = std::floor(a_dtRef),
                               .dtEnd = EndOfTheDay(a_dtRef),
                               .orsStatus = TOrderRequestStatus::orsRequested,
                               .nMessageID = a_nMessageID});
}

void TAccountHistoryRequests::RequestReplayHistory() {
  m_lstDatesPending.push_back({.bReplay = true, .bHistory = true, .orsStatus = TOrderRequestStatus::orsPending});
  RequestOrders(false);
}

// Looks for the id in the whole queue first. With a head out under id 7 and an answer under an id
// found nowhere, the head is taken as answered. Without a match and with no head out, the queue
// stays as it is. The next request is not sent here; that takes a call of RequestOrders.
std::optional<TOrderRequestRec> TAccountHistoryRequests::TakeAnsweredRequest(std::int64_t nMessageID) {
  auto answered = std::ranges::find_if(
      m_lstDatesPending, [nMessageID](const TOrderRequestRec& request) { return request.nMessageID == nMessageID; });
  if (answered == m_lstDatesPending.end()) {
    if (m_lstDatesPending.empty() || m_lstDatesPending.front().orsStatus != TOrderRequestStatus::orsRequested) {
      return std::nullopt;
    }
    answered = m_lstDatesPending.begin();
  }
  // Copied before the erase, which invalidates the iterator.
  const TOrderRequestRec request = *answered;
  m_lstDatesPending.erase(answered);
  return request;
}

// The days of an interval.

bool TAccountHistoryRequests::HasOrdersInInterval(TDateTime dtStart, TDateTime dtEnd, const std::string& strOrigem) {
  const TDateTime today = std::floor(m_Account.AccountServerClock());
  // A start whose day is 1 or less counts as not given, and the interval then begins twelve months
  // before the server's day.
  if (std::floor(dtStart) <= 1) dtStart = IncMonth(today, -12);
  if (dtStart < c_dtFirstHistoryDay) dtStart = c_dtFirstHistoryDay;
  // The set of known days is searched by exact value, so both ends are cut to whole days and the
  // loop steps by exactly 1.
  const TDateTime startDay = std::floor(dtStart);
  const TDateTime endDay = std::floor(dtEnd);
  // The first day must be known whatever its date, the following ones only up to yesterday. With
  // today 45000, an interval from 44998 to 45000 needs 44998 and 44999, while one that starts on
  // 45000 needs 45000 itself.
  bool known = m_lstDatesRequested.contains(startDay);
  for (TDateTime day = startDay + 1; known && day < today && day <= endDay; day += 1) {
    known = m_lstDatesRequested.contains(day);
  }
  m_bHighPriority = !known;
  IAccountBroker& broker = m_Account.Broker();
  if (known) return known;
  using enum TBrokerConnectionState;
  const auto state = broker.ConnectionState();
  // In any other connection state nothing is queued or sent. The answer is false, and a later call
  // examines the days again.
  if (state != hcsConnected && state != hcsBrokerDisconnected && state != hcsBrokerConnecting &&
      state != hcsBrokerConnected) {
    return known;
  }
  QueueMissingDays(startDay, endDay);
  SendStatistic(c_stOrdersOfInterval, strOrigem, std::to_string(DaysBetween(dtEnd, dtStart)));
  if (m_nDatesRequested == 0) m_nDatesRequested = static_cast<std::int32_t>(m_lstDatesPending.size());
  RequestOrders(false);
  return known;
}

void TAccountHistoryRequests::QueueMissingDays(TDateTime dtStart, TDateTime dtEnd) {
  // A merged request counts for each day in its span, so a day in its middle is not queued again.
  // Requests that are already out count as well.
  const auto isPending = [this](TDateTime day) {
    return std::ranges::any_of(m_lstDatesPending, [day](const TOrderRequestRec& request) {
      return day >= std::floor(request.dtStart) && day <= std::floor(request.dtEnd);
    });
  };
  for (TDateTime day = dtStart; day <= dtEnd; day += 1) {
    if (m_lstDatesRequested.contains(day) || isPending(day)) continue;
    m_lstDatesPending.push_back({.dtStart = day, .dtEnd = day, .bHistory = true});
  }
  // Neighbouring days go out together, fewer than eight at a time.
  for (std::size_t index = 0; index + 1 < m_lstDatesPending.size();) {
    TOrderRequestRec& first = m_lstDatesPending[index];
    const TOrderRequestRec& second = m_lstDatesPending[index + 1];
    const bool adjacent = std::floor(second.dtStart) == std::floor(first.dtEnd) + 1;
    // A request that is already out is left alone, since its answer covers only the span that was
    // sent.
    if (first.orsStatus == TOrderRequestStatus::orsPending && second.orsStatus == TOrderRequestStatus::orsPending &&
        adjacent && DaysBetween(second.dtEnd, first.dtStart) < c_nMaxRequestDays) {
      first.dtEnd = second.dtEnd;
      m_lstDatesPending.erase(m_lstDatesPending.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    } else {
      ++index;
    }
  }
}

void TAccountHistoryRequests::DateChanged(TDateTime dtToday) {
  // With dtToday 45000, the days from 44999 on are forgotten and 44998 stays known.
  std::erase_if(m_lstDatesRequested, [&](TDateTime day) { return day >= dtToday - 1; });
}

void TAccountHistoryRequests::ClearRequests() {
  // Swapping with an empty vector releases the storage, which clear() would keep. The known days
  // and the waiting and priority flags are untouched.
  std::vector<TOrderRequestRec>().swap(m_lstDatesPending);
  m_GuessedDayRequest.reset();
}

// Orders of an interval.

bool TAccountHistoryRequests::EnumerateOrdersInInterval(TDateTime a_dtStart, TDateTime a_dtEnd,
                                                        const std::string& a_strOrigem,
                                                        const TOrderFilter& a_Predicate) {
  // Knowledge is held by the day, so whole days are checked here, while the filter below uses the
  // exact times given. On false the predicate has seen no order.
  if (!HasOrdersInInterval(std::floor(a_dtStart), EndOfTheDay(a_dtEnd), a_strOrigem)) return false;
  // An order without a client order id is not yet confirmed, or never was: it is no duplicate of another.
  std::unordered_set<std::string> delivered;
  bool bContinue = true;
  const auto offer = [&](TRoteamentoOrder& order) {
    // An order that appears both in the history and among today's orders is offered once, and the
    // history's object wins because that list is walked first.
    if (!order.ClOrdID().empty() && delivered.contains(order.ClOrdID())) return;
    bool bInclude = true;
    a_Predicate(order, bInclude, bContinue);
    // Only an accepted order is remembered. One that the predicate left out may be offered again
    // when a later list holds the same id.
    if (bContinue && bInclude && !order.ClOrdID().empty()) delivered.insert(order.ClOrdID());
  };
  const auto inInterval = [&](const TRoteamentoOrder& order) {
    return WithinInterval(order.Date(), a_dtStart, a_dtEnd) || WithinInterval(order.CloseDate(), a_dtStart, a_dtEnd);
  };
  if (a_dtStart < m_Account.AccountServerClock()) {
    for (const auto& order : m_Account.OrdersHistory()) {
      // Ending the enumeration early is the predicate's choice and no failure, so the answer stays
      // true.
      if (!bContinue) return true;
      if (inInterval(*order)) offer(*order);
    }
  }
  // Replay orders are offered without a look at their dates.
  for (const auto& order : m_Account.OrdersReplay()) {
    if (!bContinue) return true;
    offer(*order);
  }
  for (const auto& order : m_Account.OrdersToday()) {
    if (!bContinue) return true;
    // An order of today's list without a close is still open, so it belongs to the interval even
    // if it was placed before the start. One dated 44990 is offered for 45000 to 45001.
    const bool openSinceBefore = !HasCloseDate(*order) && CompareDateTime(order->Date(), a_dtEnd) <= 0;
    if (openSinceBefore || inInterval(*order)) offer(*order);
  }
  return true;
}

bool TAccountHistoryRequests::GetOrdersInInterval(std::vector<TRoteamentoOrder*>& a_lstOrders, TDateTime a_dtStart,
                                                  TDateTime a_dtEnd, const std::string& a_strOrigem,
                                                  std::int64_t a_nTaskID) {
  std::vector<TRoteamentoOrder*> orders;
  // The interval is widened to whole days: 45000.5 to 45001.25 becomes midnight of 45000 to the
  // end of 45001.
  const bool known = EnumerateOrdersInInterval(std::floor(a_dtStart), EndOfTheDay(a_dtEnd), a_strOrigem,
                                               [&](TRoteamentoOrder& order, bool& bInclude, bool&) {
                                                 // A task id of -1 accepts the orders of all tasks.
                                                 // Clearing bInclude also keeps a skipped order from
                                                 // being remembered as delivered.
                                                 if (a_nTaskID != -1 && order.TaskID() != a_nTaskID) {
                                                   bInclude = false;
                                                   return;
                                                 }
                                                 orders.push_back(&order);
                                               });
  // While the days are unknown the local list is empty and the caller's list keeps its content. A
  // known interval without orders empties it.
  if (!orders.empty() || known) a_lstOrders = std::move(orders);
  return known;
}

}  // namespace velmar
