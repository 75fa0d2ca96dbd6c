// The day's order list against plain references: a sorted vector for a day of 200,000 orders, and for 1,000 orders
// the list as it was kept before, one array whose every change moved the orders behind it, with its own walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/translator.h"
#include "platform/exceptions.h"
#include "routing/orders/order_list.h"
#include "routing/orders/roteamento_order.h"
#include "support/log_capture.h"
#include "support/order_account.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar::test {
namespace {

using enum TOrderStatus;
using TOrders = std::vector<const TRoteamentoOrder*>;

// 9:00 of a trading day, and a second.
constexpr TDateTime c_dtOpening = 46'000 + 9.0 / 24;
constexpr TDateTime c_dtSecond = 1.0 / 86'400;

struct TReportFields {
  std::string strClOrdID;
  std::int64_t nMessageID = -1;
  std::int64_t nVelmarID = -1;
  TDateTime dtLastUpdate = c_dtOpening;
  TDateTime dtCloseDate = 0;  // open
  TOrderStatus Status = bstNew;
  std::int64_t nLeavesQtd = 100;
};

bool IsClosed(const TRoteamentoOrder& order) { return order.CloseDate() != 0; }

// Closed orders first, then open ones, each group by its last update: worked out here, not asked of the list.
bool GoesAfter(const TRoteamentoOrder& order, const TRoteamentoOrder& before) {
  if (IsClosed(order) != IsClosed(before)) return IsClosed(before);
  return before.LastUpdate() <= order.LastUpdate();
}

bool Matches(const TRoteamentoOrder& order, const std::string& clOrdID, std::int64_t velmarID, std::int64_t messageID) {
  if (!clOrdID.empty() && !order.ClOrdID().empty()) return clOrdID == order.ClOrdID();
  return (messageID != -1 && messageID == order.MessageID()) || (velmarID != -1 && velmarID == order.VelmarID());
}

// The answers of the walks from the end: the last match, or for a report's search -1 once a closed order older than
// the report's order comes first.
// A hole (a null item) matches nothing; the report's search stops at it with EListError.
std::int32_t WalkIndexOf(const TOrders& orders, const std::string& clOrdID, std::int64_t velmarID,
                         std::int64_t messageID) {
  for (auto index = static_cast<std::int32_t>(orders.size()) - 1; index >= 0; --index) {
    if (orders[index] && Matches(*orders[index], clOrdID, velmarID, messageID)) return index;
  }
  return -1;
}

std::int32_t WalkFind(const TOrders& orders, const std::string& clOrdID, TDateTime stopBefore, std::int64_t velmarID,
                      std::int64_t messageID) {
  for (auto index = static_cast<std::int32_t>(orders.size()) - 1; index >= 0; --index) {
    if (!orders[index]) throw EListError("hole");
    const TRoteamentoOrder& order = *orders[index];
    if (Matches(order, clOrdID, velmarID, messageID)) return index;
    if (IsClosed(order) && order.LastUpdate() < stopBefore) return -1;
  }
  return -1;
}

// A pair with a hole is in no order, and out of none.
std::size_t OutOfOrder(const TOrders& orders) {
  std::size_t count = 0;
  for (std::size_t index = 1; index < orders.size(); ++index)
    count += orders[index] && orders[index - 1] && !GoesAfter(*orders[index], *orders[index - 1]) ? 1 : 0;
  return count;
}

// The list as it was kept: one array, whose Reposition moved the order past every one between its place and the
// one it goes to, and whose walk from the end stopped with EListError at a hole met before the place. What it
// answered is what the list must answer.
class TArrayList {
 public:
  TOrders m_lstItems;

  void Reposition(std::size_t index) {
    if (m_lstItems.size() < 2 || index >= m_lstItems.size()) return;
    const std::size_t last = m_lstItems.size() - 1;
    const TRoteamentoOrder& order = *m_lstItems[index];
    const auto outAt = [&](std::size_t pair) {
      return pair > 0 && pair <= last && m_lstItems[pair] && m_lstItems[pair - 1] &&
                     !GoesAfter(*m_lstItems[pair], *m_lstItems[pair - 1])
                 ? 1u
                 : 0u;
    };
    const auto at = [&](std::size_t i) -> const TRoteamentoOrder& {
      if (!m_lstItems[i]) throw EListError("hole");
      return *m_lstItems[i];
    };
    const std::size_t own = outAt(index) + outAt(index + 1);
    const bool holes = std::find(m_lstItems.begin(), m_lstItems.end(), nullptr) != m_lstItems.end();
    const bool restSorted = !holes && OutOfOrder(m_lstItems) == own &&
                            (index == 0 || index == last || GoesAfter(*m_lstItems[index + 1], *m_lstItems[index - 1]));
    std::size_t target = 0;
    if (restSorted) {
      if ((index == 0 || GoesAfter(order, *m_lstItems[index - 1])) &&
          (index == last || !GoesAfter(order, *m_lstItems[index + 1])))
        return;
      const auto without = [&](std::size_t other) -> const TRoteamentoOrder& {
        return *m_lstItems[other < index ? other : other + 1];
      };
      std::size_t low = 0;
      std::size_t high = last;
      while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (GoesAfter(order, without(middle))) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      target = low;
    } else {
      if (index == last && GoesAfter(order, at(index - 1))) return;
      auto place = static_cast<std::ptrdiff_t>(last);
      while (place >= 0 && (static_cast<std::size_t>(place) == index || !GoesAfter(order, at(place)))) --place;
      target = static_cast<std::ptrdiff_t>(index) < place ? static_cast<std::size_t>(place)
                                                          : static_cast<std::size_t>(place + 1);
    }
    const auto item = [&](std::size_t i) { return m_lstItems.begin() + static_cast<std::ptrdiff_t>(i); };
    if (target > index) std::rotate(item(index), item(index + 1), item(target + 1));
    if (target < index) std::rotate(item(target), item(index), item(index + 1));
  }
};

class OrderList : public testing::Test {
 protected:
  OrderList() { UseLanguage(TVelmarLanguage::EN_US); }
  ~OrderList() override { ReleaseTranslator(); }

  KrovanOrderRec ReportOf(const TReportFields& fields) const {
    KrovanOrderRec report;
    report.nBrokerID = TOrderAccount::c_nBrokerID;
    report.strAccountID = m_Account.AccountID();
    report.AssetID = {"PETR4", 'B'};
    report.strClOrdID = fields.strClOrdID;
    report.nMessageID = fields.nMessageID;
    report.nVelmarID = fields.nVelmarID;
    report.Side = TOrderSide::bosBuy;
    report.Status = fields.Status;
    report.nQtd = 100;
    report.nLeavesQtd = fields.nLeavesQtd;
    report.nCumQtd = 100 - fields.nLeavesQtd;
    report.dPrice = 10;
    report.dtCreationDate = c_dtOpening;
    report.dtLastUpdate = fields.dtLastUpdate;
    report.dtCloseDate = fields.dtCloseDate;
    return report;
  }

  std::unique_ptr<TRoteamentoOrder> NewOrder(const TReportFields& fields) {
    KrovanOrderRec report = ReportOf(fields);
    return std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(), &report);
  }

  void Report(TRoteamentoOrder& order, TReportFields fields) {
    fields.strClOrdID = order.ClOrdID();
    fields.nMessageID = order.MessageID();
    fields.nVelmarID = order.VelmarID();
    KrovanOrderRec report = ReportOf(fields);
    order.m_Events.Apply(TOrderEvent::Report(report));
  }

  static TOrders Items(const TOrderList& list) {
    TOrders items;
    for (const auto& order : list) items.push_back(order.get());
    return items;
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TRoutingOwner m_Owner;
  TOrderAccount m_Orders{m_Owner.Manager()};
  TRoteamentoAccount& m_Account = m_Orders.Account();
};

// The sorted reference places an order after the last one that it may follow.
void PlaceInReference(TOrders& reference, const TRoteamentoOrder* order) {
  const auto place = std::partition_point(reference.begin(), reference.end(),
                                          [&](const auto* other) { return GoesAfter(*order, *other); });
  reference.insert(place, order);
}

void MoveInReference(TOrders& reference, const TRoteamentoOrder* order) {
  std::erase(reference, order);
  PlaceInReference(reference, order);
}

// A day of 200,000 orders, 180,000 of them open, through reports that fill and close orders, fill them in part, move
// their times back, cancels and changes asked, new orders and orders taken out: the list's order, every enumeration
// and the look-ups by each id stay those of a sorted vector that places each order after the last it may follow.
TEST_F(OrderList, ADayOfTwoHundredThousandOrdersStandsAsASortedReference) {
  constexpr std::size_t c_nOrders = 200'000;
  std::mt19937 random(20270104);
  TOrderList list;
  TOrders reference;
  TDateTime moment = c_dtOpening;
  std::int64_t next = 0;
  // A cancel or change takes a message id of its own, which the order then carries.
  std::int64_t request = 5'000'000;
  const auto add = [&](bool closed) {
    ++next;
    moment += c_dtSecond * static_cast<double>(random() % 2);  // orders of the same second tie
    const TRoteamentoOrder* added = list.push_back(NewOrder({.strClOrdID = "C" + std::to_string(next),
                                                             .nMessageID = next,
                                                             .nVelmarID = 1'000'000 + next,
                                                             .dtLastUpdate = moment,
                                                             .dtCloseDate = closed ? moment : 0,
                                                             .Status = closed ? bstFilled : bstNew,
                                                             .nLeavesQtd = closed ? 0 : 100}))
                                        .get();
    list.Reposition(static_cast<std::int32_t>(list.size()) - 1);
    PlaceInReference(reference, added);
  };
  for (std::size_t order = 0; order < c_nOrders; ++order) add(random() % 10 == 0);
  ASSERT_EQ(Items(list), reference);
  ASSERT_EQ(
      std::count_if(reference.begin(), reference.end(), [](const auto* order) { return IsClosed(*order); }),
      std::count_if(reference.begin(), reference.begin() + 30'000, [](const auto* order) { return IsClosed(*order); }));

  const auto checkLookUps = [&](const TRoteamentoOrder& order, std::int32_t place, bool walk) {
    ASSERT_EQ(list.IndexOf(order.ClOrdID(), -1, -1), place);
    ASSERT_EQ(list.IndexOf("", order.VelmarID(), -1), place);
    ASSERT_EQ(list.IndexOf("", -1, order.MessageID()), place);
    if (!walk) return;
    // A report's search from a moment before, at and after the order's own time.
    for (const TDateTime stop :
         {order.LastUpdate() - c_dtSecond, order.LastUpdate(), order.LastUpdate() + c_dtSecond}) {
      ASSERT_EQ(list.Find(order.ClOrdID(), stop, -1, -1), WalkFind(reference, order.ClOrdID(), stop, -1, -1));
    }
  };
  for (int step = 0; step < 3'000; ++step) {
    SCOPED_TRACE(step);
    moment += c_dtSecond;
    const auto index = static_cast<std::int32_t>(random() % list.size());
    TRoteamentoOrder& order = *list[index];
    ASSERT_EQ(&order, reference[index]);
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
        Report(order, {.dtLastUpdate = moment, .dtCloseDate = moment, .Status = bstFilled, .nLeavesQtd = 0});
        break;
      case 3: Report(order, {.dtLastUpdate = moment, .Status = bstPartiallyFilled, .nLeavesQtd = 40}); break;
      case 4:
        // The time goes back: the order moves towards the front of its group.
        Report(order, {.dtLastUpdate = order.LastUpdate() - c_dtSecond * static_cast<double>(random() % 20'000),
                       .dtCloseDate = order.CloseDate() != 0 ? order.LastUpdate() : 0,
                       .Status = order.Status()});
        break;
      case 5: order.m_Events.Apply(TOrderEvent::Change(++request, {.nQtd = 50, .dPrice = 11, .dStopPrice = 0})); break;
      case 6: order.m_Events.Apply(TOrderEvent::Cancel(++request)); break;
      case 7: {
        std::erase(reference, &order);
        const std::unique_ptr<TRoteamentoOrder> taken = list.Take(static_cast<std::size_t>(index));
        ASSERT_EQ(taken.get(), &order);
        ASSERT_EQ(list.IndexOf(taken->ClOrdID(), -1, -1), -1);
        continue;
      }
      default: add(false); continue;
    }
    list.Reposition(index);
    MoveInReference(reference, &order);
    ASSERT_TRUE(list.IsSorted());
    checkLookUps(order,
                 static_cast<std::int32_t>(std::find(reference.begin(), reference.end(), &order) - reference.begin()),
                 step % 10 == 0);
    const auto other = static_cast<std::int32_t>(random() % reference.size());
    checkLookUps(*reference[other], other, false);
    ASSERT_EQ(list.IndexOf("C0", -1, -1), -1);
    if (step % 1'000 == 999) {
      ASSERT_EQ(Items(list), reference);
      TOrders backwards;
      for (auto item = list.rbegin(); item != list.rend(); ++item) backwards.push_back(item->get());
      std::reverse(backwards.begin(), backwards.end());
      ASSERT_EQ(backwards, reference);
      for (std::size_t item = 0; item < reference.size(); item += 997) ASSERT_EQ(list[item].get(), reference[item]);
    }
  }
  ASSERT_EQ(Items(list), reference);
  ASSERT_EQ(list.back().get(), reference.back());
  ASSERT_TRUE(list.IndexAgrees());
  // The orders that the server never took leave in one pass, the others keeping their order.
  const TOrderList taken = list.TakeIf([](const TRoteamentoOrder& order) { return order.VelmarID() % 3 == 0; });
  TOrders kept;
  TOrders gone;
  for (const auto* order : reference) (order->VelmarID() % 3 == 0 ? gone : kept).push_back(order);
  ASSERT_EQ(Items(list), kept);
  ASSERT_EQ(Items(taken), gone);
  ASSERT_TRUE(list.IndexAgrees());
  ASSERT_TRUE(taken.IndexAgrees());
}

// Orders taken out by the run, so that whole pieces of the list empty at its front, in its middle and at its end, and
// orders added again into the room that they left: every order is read back where the array of orders stands, by
// index in turn and out of turn, through the iterators' arithmetic and by its id.
TEST_F(OrderList, PiecesEmptiedAnywhereLeaveTheOthersWhereTheyStood) {
  TOrderList list;
  TOrders reference;
  std::int64_t next = 0;
  const auto add = [&] {
    ++next;
    const TRoteamentoOrder* added =
        list.push_back(NewOrder({.strClOrdID = "C" + std::to_string(next),
                                 .nMessageID = next,
                                 .dtLastUpdate = c_dtOpening + c_dtSecond * static_cast<double>(next)}))
            .get();
    reference.push_back(added);
  };
  const auto take = [&](std::size_t index) {
    ASSERT_EQ(list.Take(index).get(), reference[index]);
    reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(index));
  };
  const auto check = [&](const char* after) {
    SCOPED_TRACE(after);
    ASSERT_EQ(list.size(), reference.size());
    for (std::size_t index = 0; index < reference.size(); ++index) ASSERT_EQ(list[index].get(), reference[index]);
    for (std::size_t index = reference.size(); index-- > 0;) ASSERT_EQ(list[index].get(), reference[index]);
    for (std::size_t index = 0; index < reference.size(); index += 37) {
      const auto offset = static_cast<std::ptrdiff_t>(index);
      ASSERT_EQ((list.begin() + offset)->get(), reference[index]);
      ASSERT_EQ(list.begin()[offset].get(), reference[index]);
      ASSERT_EQ((list.end() - offset - 1)->get(), reference[reference.size() - 1 - index]);
      ASSERT_EQ(list.rbegin()[offset].get(), reference[reference.size() - 1 - index]);
      ASSERT_EQ((list.begin() + offset) - list.begin(), offset);
      ASSERT_EQ(list.IndexOf(reference[index]->ClOrdID(), -1, -1), static_cast<std::int32_t>(index));
    }
    ASSERT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(reference.size()));
    ASSERT_EQ(Items(list), reference);
    ASSERT_TRUE(list.IsSorted());
    ASSERT_TRUE(list.IndexAgrees());
  };
  for (int order = 0; order < 700; ++order) add();
  check("the orders");
  for (int order = 0; order < 150; ++order) take(200);
  check("a run out of the middle");
  for (int order = 0; order < 100; ++order) take(0);
  check("a run off the front");
  for (int order = 0; order < 100; ++order) take(reference.size() - 1);
  check("a run off the end");
  for (std::size_t index = 0; index < 200 && index < reference.size(); ++index) take(index);
  check("every other order");
  // The pieces that emptied are used again, those that were free when the list was built afresh too.
  const TOrderList taken = list.TakeIf([](const TRoteamentoOrder& order) { return order.MessageID() % 4 != 0; });
  std::erase_if(reference, [](const auto* order) { return order->MessageID() % 4 != 0; });
  check("three in four taken together");
  for (int order = 0; order < 400; ++order) add();
  check("orders added again");
}

// An order that leaves two orders out of order behind it: the pair that it leaves is marked, and the list says so.
TEST_F(OrderList, AnOrderThatMovesOnLeavesThePairBehindItCounted) {
  TOrderList list;
  TOrders reference;
  for (const int second : {5, 6, 3, 7}) {
    reference.push_back(list.push_back(NewOrder({.strClOrdID = "C" + std::to_string(second),
                                                 .dtLastUpdate = c_dtOpening + c_dtSecond * second}))
                            .get());
  }
  ASSERT_FALSE(list.IsSorted());
  // The order at 6 moves to 8: it goes after the one at 7, and the ones at 5 and 3 stand together, out of order.
  Report(*list[1], {.dtLastUpdate = c_dtOpening + c_dtSecond * 8});
  list.Reposition(1);
  EXPECT_EQ(Items(list), (TOrders{reference[0], reference[2], reference[3], reference[1]}));
  EXPECT_FALSE(list.IsSorted());
  EXPECT_TRUE(list.IndexAgrees());
  // The one at 3 moves to 9: the rest then stands in order.
  Report(*list[1], {.dtLastUpdate = c_dtOpening + c_dtSecond * 9});
  list.Reposition(1);
  EXPECT_EQ(Items(list), (TOrders{reference[0], reference[3], reference[1], reference[2]}));
  EXPECT_TRUE(list.IsSorted());
  EXPECT_TRUE(list.IndexAgrees());
}

// An order that stands among the closed orders, kept by the list as open, and that closes before the list hears of it:
// it goes after the last closed order, not before the one that stood after it.
TEST_F(OrderList, AnOrderThatClosedUnheardAmongClosedOnesGoesAfterTheLastOfThem) {
  TOrderList list;
  TOrders orders;
  const auto at = [](int second) { return c_dtOpening + c_dtSecond * second; };
  for (const auto& fields : {TReportFields{.strClOrdID = "C1", .dtLastUpdate = at(1), .dtCloseDate = at(1)},
                             TReportFields{.strClOrdID = "C2", .dtLastUpdate = at(2), .dtCloseDate = at(2)},
                             TReportFields{.strClOrdID = "X", .dtLastUpdate = at(3)},
                             TReportFields{.strClOrdID = "C4", .dtLastUpdate = at(4), .dtCloseDate = at(4)},
                             TReportFields{.strClOrdID = "O5", .dtLastUpdate = at(5)}}) {
    orders.push_back(list.push_back(NewOrder(fields)).get());
  }
  TRoteamentoOrder& order = *list[2];
  order.m_Details.m_dtLastUpdate = at(6);
  order.m_Details.m_dtCloseDate = at(6);
  list.Reposition(2);
  EXPECT_EQ(Items(list), (TOrders{orders[0], orders[1], orders[3], orders[2], orders[4]}));
  EXPECT_TRUE(list.IsSorted());
  EXPECT_EQ(list.IndexOf("X", -1, -1), 3);
}

// While an order's change is under way the list asks it what it is now: an order moved back to 3 s stays after the
// one changing from 4 s to 1 s, and stands in order there, where what the list kept of that one would have it out.
TEST_F(OrderList, AnOrderStandsByWhatAnOrderChangingIsNow) {
  TOrderList list;
  TOrders orders;
  const auto at = [](int second) { return c_dtOpening + c_dtSecond * second; };
  for (const int second : {2, 4, 8, 12}) {
    orders.push_back(
        list.push_back(NewOrder({.strClOrdID = "C" + std::to_string(second), .dtLastUpdate = at(second)})).get());
  }
  TRoteamentoOrder& changing = *list[1];
  list.OrderChanging(changing);
  changing.m_Details.m_dtLastUpdate = at(1);
  Report(*list[2], {.dtLastUpdate = at(3)});
  list.Reposition(2);
  EXPECT_EQ(Items(list), orders);
  // The pair that it makes with the changing order was counted by what that order is now: in order.
  EXPECT_TRUE(list.IsSorted());
  list.OrderChanged(changing);
  EXPECT_TRUE(list.IndexAgrees());
}

// A hand-over shows each order once, in the list's order, and moves them with their index to the list it returns; the
// orders then answer to that list, so that a report that moves one reaches the index there.
TEST_F(OrderList, AHandOverShowsEachOrderOnceAndTheOrdersAnswerToTheNewList) {
  TOrderList list;
  TOrders orders;
  const auto at = [](int second) { return c_dtOpening + c_dtSecond * second; };
  for (const int second : {2, 4, 8}) {
    orders.push_back(
        list.push_back(NewOrder({.strClOrdID = "C" + std::to_string(second), .dtLastUpdate = at(second)})).get());
  }
  TOrders shown;
  const std::unique_ptr<TOrderList> taken = list.HandOver([&](TRoteamentoOrder& order) { shown.push_back(&order); });
  EXPECT_EQ(shown, orders);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.IndexOf("C4", -1, -1), -1);
  EXPECT_EQ(Items(*taken), orders);
  EXPECT_EQ(taken->IndexOf("C4", -1, -1), 1);

  Report(*(*taken)[0], {.dtLastUpdate = at(9)});
  taken->Reposition(0);
  EXPECT_EQ(Items(*taken), (TOrders{orders[1], orders[2], orders[0]}));
  EXPECT_TRUE(taken->IsSorted());
  EXPECT_TRUE(taken->IndexAgrees());
  EXPECT_EQ(taken->IndexOf("C2", -1, -1), 2);
  EXPECT_TRUE(list.IndexAgrees());
}

// 1,000 orders whose ids repeat, through the same kinds of change, with the list left out of its order now and then
// as a list is that nobody puts in order, for a while with holes in it, and then with changes of several orders under
// way while others move: the order of the items, whether it stands sorted, every look-up, and where a walk meets a
// hole, answer what the array kept before answered.
TEST_F(OrderList, AThousandOrdersAnswerAsTheArrayKeptBefore) {
  std::mt19937 random(20270105);
  const auto someFields = [&] {
    const bool closed = random() % 4 == 0;
    const TDateTime update = c_dtOpening + c_dtSecond * static_cast<double>(random() % 300);
    return TReportFields{.strClOrdID = random() % 5 == 0 ? "" : "C" + std::to_string(random() % 700),
                         .nMessageID = random() % 2 ? -1 : static_cast<std::int64_t>(random() % 700),
                         .nVelmarID = random() % 2 ? -1 : static_cast<std::int64_t>(random() % 700),
                         .dtLastUpdate = update,
                         .dtCloseDate = closed ? update : 0,
                         .Status = closed ? bstFilled : bstNew,
                         .nLeavesQtd = closed ? 0 : 100};
  };
  const auto report = [&](TRoteamentoOrder& order) {
    TReportFields fields = someFields();
    if (random() % 2) fields.strClOrdID = order.ClOrdID();
    KrovanOrderRec krovan = ReportOf(fields);
    order.m_Events.Apply(TOrderEvent::Report(krovan));
  };
  TOrderList list;
  TArrayList before;
  // What the walks came to with holes in the list and with changes under way, so that the run shows it got there.
  int placedPastHoles = 0;
  int stoppedAtHoles = 0;
  int placedWhileChanging = 0;
  bool holed = false;
  const auto reposition = [&](std::size_t index, bool changing) {
    bool threw = false;
    bool referenceThrew = false;
    try {
      list.Reposition(static_cast<std::int32_t>(index));
    } catch (const EListError&) {
      threw = true;
    }
    try {
      before.Reposition(index);
    } catch (const EListError&) {
      referenceThrew = true;
    }
    ASSERT_EQ(threw, referenceThrew);
    if (holed && threw) ++stoppedAtHoles;
    if (holed && !threw) ++placedPastHoles;
    if (changing && !threw) ++placedWhileChanging;
  };
  const auto addOrder = [&](bool placing) {
    list.push_back(NewOrder(someFields()));
    before.m_lstItems.push_back(list.back().get());
    if (placing) reposition(list.size() - 1, false);
  };
  const auto someOrder = [&] {
    std::size_t index = random() % list.size();
    while (!list[index]) index = random() % list.size();
    return index;
  };
  const auto answer = [](const auto& look) {
    try {
      return look();
    } catch (const EListError&) {
      return -2;
    }
  };
  const auto lookUp = [&] {
    const TReportFields sought = someFields();
    const TDateTime stop = c_dtOpening + c_dtSecond * (static_cast<double>(random() % 320) - 10.5);
    ASSERT_EQ(answer([&] { return list.Find(sought.strClOrdID, stop, sought.nVelmarID, sought.nMessageID); }),
              answer([&] {
                return WalkFind(before.m_lstItems, sought.strClOrdID, stop, sought.nVelmarID, sought.nMessageID);
              }));
    ASSERT_EQ(list.IndexOf(sought.strClOrdID, sought.nVelmarID, sought.nMessageID),
              WalkIndexOf(before.m_lstItems, sought.strClOrdID, sought.nVelmarID, sought.nMessageID));
  };
  // Reports change the times and states of three orders, their ids kept, while the list, out of its order by more
  // pairs than their changes can mend, is searched: the searches read the changing orders as they are now.
  int lookedWhileChanging = 0;
  const auto lookWhileChanging = [&] {
    if (OutOfOrder(before.m_lstItems) < 7) return;
    std::vector<std::unique_ptr<TRoteamentoOrder::TListChange>> changes;
    for (int changing = 0; changing < 3; ++changing) {
      TRoteamentoOrder& other = *list[someOrder()];
      changes.push_back(std::make_unique<TRoteamentoOrder::TListChange>(other));
      // A closed order opens again later, an open one closes early: either would end a report's search where the
      // other would not.
      const TDateTime update = c_dtOpening + c_dtSecond * static_cast<double>(random() % 300);
      if (IsClosed(other)) {
        Report(other, {.dtLastUpdate = update, .Status = bstPartiallyFilled, .nLeavesQtd = 40});
      } else {
        Report(other, {.dtLastUpdate = update, .dtCloseDate = update, .Status = bstFilled, .nLeavesQtd = 0});
      }
    }
    for (int look = 0; look < 20; ++look) lookUp();
    ++lookedWhileChanging;
  };
  for (int order = 0; order < 1'000; ++order) addOrder(true);
  for (int step = 0; step < 4'000; ++step) {
    SCOPED_TRACE(step);
    // Two holes stand among the orders for a while, with orders placed after them.
    if (step == 2'000 || step == 2'600) {
      holed = step == 2'000;
      if (holed) {
        for (int hole = 0; hole < 2; ++hole) {
          list.push_back(nullptr);
          before.m_lstItems.push_back(nullptr);
        }
        for (int order = 0; order < 300; ++order) addOrder(true);
      } else {
        for (std::size_t index = list.size(); index-- > 0;) {
          if (list[index]) continue;
          ASSERT_EQ(list.Take(index), nullptr);
          before.m_lstItems.erase(before.m_lstItems.begin() + static_cast<std::ptrdiff_t>(index));
        }
      }
    }
    // Every fifth hundred steps leave the orders where they stand after a change.
    const bool placing = step / 100 % 5 != 4;
    const std::size_t index = someOrder();
    TRoteamentoOrder& order = *list[index];
    ASSERT_EQ(&order, before.m_lstItems[index]);
    bool moves = placing;
    switch (random() % 10) {
      case 0:
      case 1:
      case 2: report(order); break;
      case 3:
        order.m_Events.Apply(TOrderEvent::Change(static_cast<std::int64_t>(random() % 700), {.nQtd = 5, .dPrice = 10}));
        break;
      case 4: order.m_Events.Apply(TOrderEvent::Cancel(static_cast<std::int64_t>(random() % 700))); break;
      case 5: {
        const std::unique_ptr<TRoteamentoOrder> taken = list.Take(index);
        before.m_lstItems.erase(before.m_lstItems.begin() + static_cast<std::ptrdiff_t>(index));
        moves = false;
        break;
      }
      case 6: {
        // Some leave together; each kept order keeps its place.
        const std::int64_t parity = random() % 50;
        const auto named = [&](const TRoteamentoOrder& item) { return item.MessageID() % 50 == parity; };
        const TOrderList taken = list.TakeIf(named);
        TOrders gone;
        for (const auto* item : before.m_lstItems)
          if (item && named(*item)) gone.push_back(item);
        std::erase_if(before.m_lstItems, [&](const auto* item) { return item && named(*item); });
        ASSERT_EQ(Items(taken), gone);
        moves = false;
        break;
      }
      case 7:
        reposition(index, false);
        moves = false;
        break;
      case 8: {
        // Changes of three orders under way, while holes keep the list out of its order: the list hears of them only
        // when they end, and meanwhile reports move other orders, whose places the changing orders' new times decide.
        if (!holed) {
          lookWhileChanging();
          break;
        }
        std::vector<std::unique_ptr<TRoteamentoOrder::TListChange>> changes;
        std::vector<const TRoteamentoOrder*> changing;
        // Near the end, where the places are found, each turns to a key after which every order or none may stand.
        while (changing.size() < 3) {
          const std::size_t at = list.size() - 1 - random() % 20;
          if (!list[at] || std::find(changing.begin(), changing.end(), list[at].get()) != changing.end()) continue;
          TRoteamentoOrder& other = *list[at];
          changes.push_back(std::make_unique<TRoteamentoOrder::TListChange>(other));
          changing.push_back(&other);
          if (random() % 2) {
            const TDateTime first = c_dtOpening - c_dtSecond;
            Report(other, {.dtLastUpdate = first, .dtCloseDate = first, .Status = bstFilled, .nLeavesQtd = 0});
          } else {
            Report(other, {.dtLastUpdate = c_dtOpening + c_dtSecond * 400, .Status = bstPartiallyFilled});
          }
        }
        for (int moved = 0; moved < 4; ++moved) {
          const std::size_t other = someOrder();
          if (std::find(changing.begin(), changing.end(), list[other].get()) != changing.end()) continue;
          report(*list[other]);
          reposition(other, true);
          ASSERT_EQ(Items(list), before.m_lstItems);
        }
        changes.clear();
        moves = false;
        break;
      }
      default: addOrder(placing); moves = false;
    }
    if (moves) reposition(index, false);
    while (list.size() < 900) addOrder(false);
    ASSERT_EQ(Items(list), before.m_lstItems);
    ASSERT_EQ(list.IsSorted(), OutOfOrder(before.m_lstItems) == 0);
    for (int look = 0; look < 6; ++look) lookUp();
  }
  EXPECT_GT(placedPastHoles, 100);
  EXPECT_GT(stoppedAtHoles, 5);
  EXPECT_GT(placedWhileChanging, 50);
  EXPECT_GT(lookedWhileChanging, 10);
  TOrders backwards;
  for (auto item = list.rbegin(); item != list.rend(); ++item) backwards.push_back(item->get());
  std::reverse(backwards.begin(), backwards.end());
  ASSERT_EQ(backwards, before.m_lstItems);
  ASSERT_TRUE(list.IndexAgrees());
}

}  // namespace
}  // namespace velmar::test
