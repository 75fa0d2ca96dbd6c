/*
 * Checks a position book that is told of one changed order at a time against a recount of all
 * orders and against sums done by hand. A script of events changes the orders, and after each
 * change that order alone is counted in the book. Positions are then read for a key and a point in
 * time, which decides what is today's and what is yesterday's. Events name an order by its place
 * in the list, so orders must be entered in the sequence of their numbers.
 */
#include <gmock/gmock.h>

#include <deque>

#include "sandbox/krovan/position_book.h"

namespace velmar::sandbox {
namespace {

using enum TSide;
using enum TOrderState;
using std::chrono::minutes;

// At ten in the morning, so that fills some minutes later stay within the day and one at -kDay
// falls on the day before.
const TServerTime kToday = MakeTime(2026, 12, 30, 10);
constexpr minutes kDay{24 * 60};

enum class TStep { stEnter, stFill, stChange, stCancel, stReject, stNextDay };

// Which fields count depends on the step: a quantity is the order's own for an entry or a change
// and the part filled for a fill, and the next day uses none of them.
struct TEvent {
  TStep Step;
  std::size_t nOrder = 0;
  TSide Side = sdBuy;
  std::string strSubAccount;
  std::string strTicker;
  std::int64_t nQuantity = 0;
  double dPrice = 0;
  minutes At{};  // of a fill, from kToday
};

// Each order is entered at a price of 30, which does not matter to the holdings: their averages
// come from the fills.
TEvent Enter(std::size_t order, TSide side, std::string subAccount, std::string ticker, std::int64_t quantity) {
  return {TStep::stEnter, order, side, std::move(subAccount), std::move(ticker), quantity, 30};
}
TEvent Fill(std::size_t order, std::int64_t quantity, double price, minutes at) {
  return {.Step = TStep::stFill, .nOrder = order, .nQuantity = quantity, .dPrice = price, .At = at};
}
// The quantity is the new total, including what is already filled, and not a difference.
TEvent Change(std::size_t order, std::int64_t quantity) {
  return {.Step = TStep::stChange, .nOrder = order, .nQuantity = quantity};
}
TEvent Cancel(std::size_t order) { return {.Step = TStep::stCancel, .nOrder = order}; }
TEvent Reject(std::size_t order) { return {.Step = TStep::stReject, .nOrder = order}; }
TEvent NextDay() { return {.Step = TStep::stNextDay}; }

// The orders of a day and a half as the routing server keeps them, counted in the book after each change.
class PositionBook : public testing::Test {
 protected:
  void Apply(const TEvent& event) {
    using enum TStep;
    if (event.Step == stNextDay) {
      // Only the clock moves and the book is not told. It has to find out from the time passed
      // with the next count or reading.
      m_Now += kDay;
      return;
    }
    if (event.Step == stEnter) {
      // Keeps the numbers in the script equal to the places in the list. A failure leaves Apply
      // but not the loop that calls it.
      ASSERT_EQ(event.nOrder, m_lstOrders.size());
      m_lstOrders.push_back({.strTicker = event.strTicker,
                             .Terms = {.Side = event.Side, .dPrice = event.dPrice, .nQuantity = event.nQuantity},
                             .strSubAccount = event.strSubAccount,
                             .State = osNew});
    }
    // An order just entered goes on through here too, so that it gets an event id and is counted.
    // A number that was never entered makes at() throw.
    TOrder& order = m_lstOrders.at(event.nOrder);
    if (event.Step == stFill) {
      // Takes the id that the order itself gets a few lines below, so the fill and the order's
      // last event agree.
      order.Executions.push_back({kToday + event.At, event.nQuantity, event.dPrice, m_nEventID + 1});
      // Has to follow the new execution, which FilledQuantity must include.
      order.State = order.FilledQuantity() == order.Terms.nQuantity ? osFilled : osPartiallyFilled;
    }
    // The state is left as it is, so a script has to keep the new quantity above what is filled.
    if (event.Step == stChange) order.Terms.nQuantity = event.nQuantity;
    // A cancel does not undo fills: they stay in the position and show in the state.
    if (event.Step == stCancel) order.State = order.Executions.empty() ? osCanceled : osPartiallyFilledCanceled;
    if (event.Step == stReject) order.State = osRejected;
    order.nLastEventID = ++m_nEventID;
    m_Book.Count(order, m_Now);
  }

  // The yardstick: works the position out from nothing at each call, with no memory of earlier
  // ones.
  TPosition Recount(const TPositionKey& key, TServerTime now) const {
    std::vector<const TOrder*> orders;
    for (const TOrder& order : m_lstOrders) orders.push_back(&order);
    return PositionOf(key, orders, now);
  }

  // A deque leaves its elements where they are when it grows at the end, so a pointer to an order
  // stays good after the next one is entered.
  std::deque<TOrder> m_lstOrders;
  TPositionBook m_Book;
  TServerTime m_Now = kToday;
  std::int64_t m_nEventID = 0;
};

// Turns a position into text so that a failed comparison shows which value differs. A position
// without a trade shows -1.
std::string Describe(const TPosition& position) {
  const auto holding = [](const THolding& held) { return fmt::format("{}@{}", held.nQuantity, held.dAveragePrice); };
  return fmt::format("total {}, yesterday {}, today {}, bought {}, sold {}, open {}/{}, event {}, trade {}",
                     holding(position.Total), holding(position.Yesterday), holding(position.Today),
                     holding(position.BoughtToday), holding(position.SoldToday), position.nOpenToBuy,
                     position.nOpenToSell, position.nLastEventID,
                     position.LastTrade ? position.LastTrade->time_since_epoch().count() : -1);
}

TEST_F(PositionBook, APositionKeptInStepReadsAsTheRecountOfAllOrders) {
  // Order 0 is filled by 100, 100, 50 and 350, which is 600 in all. It is therefore still open
  // when it is changed to 650, and its last 50 are carried into the next day.
  const TEvent events[] = {
      Enter(0, sdBuy, "", "PETR4", 300),
      Enter(1, sdSell, "A1", "PETR4", 200),
      Fill(0, 100, 30, minutes(1)),
      Fill(0, 100, 29.5, minutes(2)),
      Fill(1, 200, 31, minutes(3)),
      Change(0, 700),
      Fill(0, 50, 29, -kDay),  // dated before the fills counted so far
      Enter(2, sdSell, "", "VALE3", 100),
      Cancel(2),
      Enter(3, sdBuy, "A1", "PETR4", 100),
      Reject(3),
      Fill(0, 350, 28, minutes(5)),
      Enter(4, sdSell, "A1", "PETR4", 1000),
      Fill(4, 700, 32, minutes(6)),  // through zero, from long to short
      Cancel(4),
      Change(0, 650),
      NextDay(),
      Enter(5, sdBuy, "", "PETR4", 300),
      Fill(5, 100, 33, kDay + minutes(1)),
      Fill(5, 100, 32, kDay + minutes(2)),
      Fill(5, 100, 31, kDay + minutes(2)),  // at the same time as the one before
  };
  // An empty sub-account stands for the whole account, with the orders of A1 included. The last
  // two keys never get an order, so for them the book must read as an empty recount does.
  const TPositionKey keys[] = {{"12345", "", "PETR4"},
                               {"12345", "A1", "PETR4"},
                               {"12345", "", "VALE3"},
                               {"12345", "A1", "VALE3"},
                               {"67890", "", "PETR4"}};
  for (std::size_t index = 0; index < std::size(events); ++index) {
    Apply(events[index]);
    for (const TPositionKey& key : keys) {
      // Also as it reads once the day is over, which splits the holdings elsewhere.
      for (const TServerTime now : {m_Now, m_Now + kDay}) {
        SCOPED_TRACE(fmt::format("after step {}, {}/{} {}, day {}", index, key.strAccount, key.strSubAccount,
                                 key.strTicker, now == m_Now ? "now" : "after"));
        EXPECT_EQ(Describe(m_Book.Position(key, now)), Describe(Recount(key, now)));
        // Compares the positions themselves as well, so that a value missing from the text cannot
        // differ unseen.
        EXPECT_TRUE(m_Book.Position(key, now) == Recount(key, now));
      }
    }
  }
  // The keys come sorted by sub-account, then ticker. VALE3 is there although its only order was
  // canceled without a fill, while A1 has no VALE3 since it never had an order in it.
  EXPECT_THAT(m_Book.KeysOf("12345"), testing::ElementsAre(keys[0], keys[2], keys[1]));
}

// The first day's fills worked out by hand, in order of time: 50 bought at 29 the day before, then 100 at 30 and 100
// at 29.5 bought, 200 sold at 31, 350 bought at 28 and 700 sold at 32.
TEST_F(PositionBook, ADayOfFillsAddsUpAsWorkedOutByHand) {
  const TEvent events[] = {
      Enter(0, sdBuy, "", "PETR4", 700), Enter(1, sdSell, "A1", "PETR4", 200),
      Fill(0, 100, 30, minutes(1)),      Fill(0, 100, 29.5, minutes(2)),
      Fill(1, 200, 31, minutes(3)),      Fill(0, 50, 29, -kDay),
      Fill(0, 350, 28, minutes(5)),      Enter(2, sdSell, "A1", "PETR4", 1000),
      Fill(2, 700, 32, minutes(6)),      Cancel(2),
  };
  for (const TEvent& event : events) Apply(event);

  const TPosition whole = m_Book.Position({"12345", "", "PETR4"}, m_Now);
  // 50 at 29; 150 at 29.667; 250 at 29.6; 50 at 29.6; 400 at 28.2; through zero to 300 short at 32.
  EXPECT_EQ(whole.Total.nQuantity, -300);
  // Past zero the average starts anew: 400 of the 700 sold close the long position, and the other
  // 300 stand at the price of that fill, with nothing left of the 28.2.
  EXPECT_DOUBLE_EQ(whole.Total.dAveragePrice, 32);
  EXPECT_EQ(whole.Yesterday, (THolding{50, 29}));
  // 200 at 29.75, flat, 350 at 28, then 350 short at 32.
  EXPECT_EQ(whole.Today, (THolding{-350, 32}));
  // 100, 100 and 350 bought for 3,000 + 2,950 + 9,800 = 15,750. The 50 dated the day before are
  // not among them.
  EXPECT_EQ(whole.BoughtToday.nQuantity, 550);
  EXPECT_DOUBLE_EQ(whole.BoughtToday.dAveragePrice, 15'750.0 / 550);
  // 200 at 31 and 700 at 32, which is 6,200 + 22,400 = 28,600.
  EXPECT_EQ(whole.SoldToday.nQuantity, 900);
  EXPECT_DOUBLE_EQ(whole.SoldToday.dAveragePrice, 28'600.0 / 900);
  // Order 0 asked for 700 and has 600 filled, yesterday's 50 included.
  EXPECT_EQ(whole.nOpenToBuy, 100);
  // Order 1 is filled, and the 300 left of order 2 went with its cancel.
  EXPECT_EQ(whole.nOpenToSell, 0);
  // One id for each of the ten events; the last is the cancel, which moves this on but not the
  // last trade.
  EXPECT_EQ(whole.nLastEventID, 10);
  EXPECT_EQ(whole.LastTrade, kToday + minutes(6));

  // A1 has only sold, so it never passes through zero and its average covers both sales. The 100
  // still to buy belong to an order outside A1 and do not show here.
  const TPosition sub = m_Book.Position({"12345", "A1", "PETR4"}, m_Now);
  EXPECT_EQ(sub.Total.nQuantity, -900);
  EXPECT_DOUBLE_EQ(sub.Total.dAveragePrice, 28'600.0 / 900);
  EXPECT_EQ(sub.nOpenToBuy, 0);
  EXPECT_EQ(sub.nOpenToSell, 0);

  // The next day all of it is yesterday's.
  const TPosition later = m_Book.Position({"12345", "", "PETR4"}, m_Now + kDay);
  // The same book with nothing counted in between: the later time alone turns the 300 short into
  // yesterday's holding and empties today's figures.
  EXPECT_EQ(later.Yesterday.nQuantity, -300);
  EXPECT_EQ(later.Today, THolding{});
  EXPECT_EQ(later.BoughtToday, THolding{});
}

}  // namespace
}  // namespace velmar::sandbox
