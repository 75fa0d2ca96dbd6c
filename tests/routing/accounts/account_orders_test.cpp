#include <gmock/gmock.h>

#include <fmt/format.h>

#include <random>
#include <tuple>

#include "account_fixture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// Opens the lists and the trades of the base to the tests.
class TListAccount final : public TRoteamentoBasicAccount {
 public:
  explicit TListAccount(TCorretora& broker)
      : TRoteamentoBasicAccount(broker.AccountServices(), broker.AccountBroker(),
                                {.strContaID = "77",
                                 .strTitular = "Holder",
                                 .utUserType = TUserType::utOwner,
                                 .pcCurrency = 1,
                                 .atAccType = TAccountType::atCash,
                                 .aotAccountOperationType = TAccountOperationType::aotFunded}) {}

  std::int64_t GetQtdOpensOrders(const TAssetIdentifier&, std::uint8_t, std::int64_t) const override { return 0; }
  std::int64_t GetTotalOpensOrders(const TAssetIdentifier&, std::uint8_t, std::int64_t) const override { return 0; }
  void GetTotalAndQtdOpenOrders(const TAssetIdentifier&, std::int64_t&, std::int64_t&, std::int64_t&,
                                std::int64_t) const override {}

  TOrderList& Today() { return m_lstOrdersToday; }
  TOrderList& History() { return m_lstOrdersHistory; }
  TOrderList& Replay() { return m_lstOrdersReplay; }
  TPositionTradeList& Trades() { return m_lstTrades; }
  void AddTrade(PositionTradeRec trade) { m_lstTrades.push_back(std::make_unique<PositionTradeRec>(std::move(trade))); }
};

class AccountOrders : public AccountFixture {
 protected:
  // Orders are built for an owner account; the list account only holds them.
  TRoteamentoOrder* Add(TRoteamentoBasicAccount::TOrderList& list, const TOrderFields& fields) {
    return list.emplace_back(NewOrder(*m_Owner, fields)).get();
  }

  static std::vector<std::string> Ids(const TRoteamentoBasicAccount::TOrderList& list) {
    std::vector<std::string> ids;
    for (const auto& order : list) ids.push_back(order->ClOrdID());
    return ids;
  }

  std::unique_ptr<TRoteamentoAccount> m_Owner = NewAccount();
  TListAccount m_Account{m_Broker};
};

TEST_F(AccountOrders, AClientOrderIdDecidesWhenBothSidesHaveOne) {
  Add(m_Account.Today(), {.strClOrdID = "C1", .nMessageID = 5, .nVelmarID = 50});
  const auto* other = Add(m_Account.History(), {.strClOrdID = "", .nMessageID = 6, .nVelmarID = 60});
  const auto* replay = Add(m_Account.Replay(), {.strClOrdID = "R1", .nMessageID = 7});

  EXPECT_EQ(m_Account.OrderQueries().GetOrder("C1", -1, 999)->ClOrdID(), "C1");
  EXPECT_EQ(m_Account.OrderQueries().GetOrder("C2", 50, 5), nullptr);
  EXPECT_EQ(m_Account.OrderQueries().GetOrder("C9", -1, 6), other);
  EXPECT_EQ(m_Account.OrderQueries().GetOrder("", 60, -1), other);
  EXPECT_EQ(m_Account.OrderQueries().GetOrder("R1", -1, -1), replay);
  EXPECT_EQ(m_Account.OrderQueries().GetOrder("", -1, -1), nullptr);
}

TEST_F(AccountOrders, OnlyTodaysAndReplayOrdersAnswerForAMessage) {
  Add(m_Account.Today(), {.strClOrdID = "C1", .nMessageID = 5});
  Add(m_Account.History(), {.strClOrdID = "H1", .nMessageID = 6});
  Add(m_Account.Replay(), {.strClOrdID = "R1", .nMessageID = 7});
  Add(m_Account.Today(), {.strClOrdID = "C2", .nMessageID = -1});
  EXPECT_TRUE(m_Account.OrderQueries().HasMessage(5));
  EXPECT_TRUE(m_Account.OrderQueries().HasMessage(7));
  EXPECT_FALSE(m_Account.OrderQueries().HasMessage(6));
  EXPECT_FALSE(m_Account.OrderQueries().HasMessage(-1));
}

TEST_F(AccountOrders, LooksUpFromTheEndAndGivesNothingOutsideTheList) {
  Add(m_Account.Today(), {.strClOrdID = "", .nMessageID = 5, .nVelmarID = 1});
  Add(m_Account.Today(), {.strClOrdID = "", .nMessageID = 5, .nVelmarID = 2});
  EXPECT_EQ(TAccountOrderQueries::IndexOfOrder(m_Account.Today(), "", -1, 5), 1);
  EXPECT_EQ(m_Account.OrderQueries().GetOrderItems(false, 1)->VelmarID(), 2);
  EXPECT_EQ(m_Account.OrderQueries().GetOrderItems(false, 2), nullptr);
  EXPECT_EQ(m_Account.OrderQueries().GetOrderItems(false, -1), nullptr);
  EXPECT_EQ(m_Account.OrderQueries().GetOrderCount(true), 0);
}

TEST_F(AccountOrders, AReportsSearchStopsAtTheFirstClosedOrderOlderThanItsOrder) {
  auto& list = m_Account.Today();
  Add(list, {.strClOrdID = "X", .dtLastUpdate = 1, .dtCloseDate = 1});
  Add(list, {.strClOrdID = "Y", .dtLastUpdate = 2, .dtCloseDate = 2});
  Add(list, {.strClOrdID = "Z", .dtLastUpdate = 3});
  EXPECT_EQ(m_Account.OrderQueries().FindOrder(list, "X", 2.5, -1, -1), -1);
  EXPECT_EQ(m_Account.OrderQueries().FindOrder(list, "X", 1.5, -1, -1), 0);
  EXPECT_EQ(m_Account.OrderQueries().FindOrder(list, "Z", 9, -1, -1), 2);
}

TEST_F(AccountOrders, ADamagedListIsReportedAndFindsNothing) {
  auto& list = m_Account.Today();
  Add(list, {.strClOrdID = "X", .nVelmarID = 41});
  list.push_back(nullptr);
  Add(list, {.strClOrdID = "Z"});
  EXPECT_EQ(m_Account.OrderQueries().FindOrder(list, "X", 0, -1, -1), -1);
  EXPECT_TRUE(m_Log.Contains("#Silent#TRoteamentoBasicAccount.FindOrder ERROR=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("AccountID=77 CorretoraID=12 Prefetch=41"));
}

TEST_F(AccountOrders, MovesOneOrderToItsPlaceAmongClosedThenOpenOrders) {
  const TDateTime closed = 1;  // any close date
  const struct {
    std::vector<TOrderFields> orders;
    std::int32_t index;
    std::vector<std::string> expected;
  } cases[] = {
      // An open order whose time went back stays among the open ones.
      {{{"C5", -1, -1, 5, closed}, {"O3", -1, -1, 3}, {"O1", -1, -1, 1}}, 2, {"C5", "O1", "O3"}},
      {{{"C1", -1, -1, 1, closed}, {"O2", -1, -1, 2}, {"O4", -1, -1, 4}, {"O3", -1, -1, 3}},
       3,
       {"C1", "O2", "O3", "O4"}},
      // A closed order goes behind the closed ones, however late.
      {{{"C1", -1, -1, 1, closed}, {"O5", -1, -1, 5}, {"C6", -1, -1, 6, closed}}, 2, {"C1", "C6", "O5"}},
      {{{"O1", -1, -1, 1}, {"C2", -1, -1, 2, closed}, {"O3", -1, -1, 3}}, 0, {"C2", "O1", "O3"}},
      {{{"C2", -1, -1, 2, closed}, {"C1", -1, -1, 1, closed}}, 1, {"C1", "C2"}},
      {{{"O2", -1, -1, 2}, {"O2b", -1, -1, 2}}, 1, {"O2", "O2b"}},
      {{{"O1", -1, -1, 1}}, 0, {"O1"}},
  };
  for (const auto& item : cases) {
    TRoteamentoBasicAccount::TOrderList list;
    for (const auto& fields : item.orders) list.push_back(NewOrder(*m_Owner, fields));
    TAccountOrderQueries::RepositionOrder(list, item.index);
    EXPECT_EQ(Ids(list), item.expected) << item.expected.front();
  }
}

// Every list keeps an index of its orders. Whatever is done to the list and to its orders (orders added, taken out,
// moved into place, given new ids and new times by reports, cancels, changes and results, whole lists swapped and
// cleared), the index must agree with the orders it holds and answer as the walks from the end do.
TEST_F(AccountOrders, AListsIndexAnswersAsTheWalksDoThroughEveryChange) {
  std::mt19937 random(20261230);
  // Few ids and few moments, so that ids are shared, times are equal and searches stop early. Half the client order
  // ids are too long to live inside their string.
  const auto clOrdID = [&] {
    const auto number = random() % 40;
    return "C" + std::to_string(number) + (number % 2 ? "-with-a-tail-of-its-own" : "");
  };
  const auto someFields = [&] {
    const bool closed = random() % 3 == 0;
    const TDateTime update = 46'000 + static_cast<double>(random() % 6);
    return TOrderFields{.strClOrdID = random() % 4 == 0 ? "" : clOrdID(),
                        .nMessageID = random() % 2 ? -1 : static_cast<std::int64_t>(random() % 40),
                        .nVelmarID = random() % 2 ? -1 : static_cast<std::int64_t>(random() % 40),
                        .dtLastUpdate = update,
                        .dtCloseDate = closed ? update : 0};
  };
  const auto describe = [](const TOrderList& list) {
    std::vector<std::string> items;
    for (const auto& order : list) {
      items.push_back(fmt::format("{}/{}/{}/{}/{}", order->ClOrdID(), order->MessageID(), order->VelmarID(),
                                  order->LastUpdate(), order->CloseDate()));
    }
    return items;
  };
  const auto sortedByWalk = [](const TOrderList& list) {
    for (std::size_t index = 1; index < list.size(); ++index) {
      if (!TOrderList::MayStandAfter(*list[index], *list[index - 1])) return false;
    }
    return true;
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    TOrderList list;
    TOrderList other;
    // In even rounds every order is put in its place, as the account does; odd rounds leave the list as it comes.
    const bool placing = round % 2 == 0;
    for (int count = 0; count < 30; ++count) {
      list.push_back(NewOrder(*m_Owner, someFields()));
      if (placing) list.Reposition(static_cast<std::int32_t>(list.size()) - 1);
    }
    for (int step = 0; step < 400; ++step) {
      SCOPED_TRACE(step);
      const auto at = list.empty() ? 0 : static_cast<std::int32_t>(random() % list.size());
      bool moves = placing;
      switch (random() % 12) {
        case 0:
        case 1:
          list.push_back(NewOrder(*m_Owner, someFields()));
          moves = moves && list.size() > 1;
          if (moves) list.Reposition(static_cast<std::int32_t>(list.size()) - 1);
          moves = false;
          break;
        case 2:
          if (!list.empty()) other.push_back(list.Take(static_cast<std::size_t>(at)));
          moves = false;
          break;
        case 3: {
          // A whole rebuild: some orders leave for the other list, which then comes back in place of this one.
          const auto parity = random() % 2;
          TOrderList taken =
              list.TakeIf([&](const TRoteamentoOrder& order) { return order.LastUpdate() > 46'000 + parity * 3; });
          while (!taken.empty()) other.push_back(taken.Take(0));
          if (random() % 3 == 0) list.swap(other);
          if (random() % 5 == 0) other = std::move(list);
          if (random() % 7 == 0) other.clear();
          if (placing) {
            // Built again in place, one order after the other.
            TOrderList all = list.TakeIf([](const TRoteamentoOrder&) { return true; });
            while (!all.empty()) {
              list.push_back(all.Take(0));
              list.Reposition(static_cast<std::int32_t>(list.size()) - 1);
            }
          }
          moves = false;
          break;
        }
        case 4:
        case 5:
        case 6: {
          // A report, which may bring a new client order id, message id, own id and times.
          if (list.empty()) break;
          TOrderFields changed = someFields();
          if (random() % 2) changed.strClOrdID = list[at]->ClOrdID();
          KrovanOrderRec report = ReportOf(m_Owner->AccountID(), changed);
          list[at]->m_Events.Apply(TOrderEvent::Report(report));
          break;
        }
        case 7:
          if (!list.empty()) list[at]->m_Events.Apply(TOrderEvent::Cancel(static_cast<std::int64_t>(random() % 40)));
          break;
        case 8:
          if (!list.empty())
            list[at]->m_Events.Apply(TOrderEvent::Change(static_cast<std::int64_t>(random() % 40),
                                                         {.nQtd = 5, .dPrice = 10, .dStopPrice = 0}));
          break;
        case 9:
          if (!list.empty()) {
            const KrovanMessageResultRec result{.nMessageID = list[at]->MessageID(),
                                                .ResultCode = TMessageResultCode::mrcRejectedKrovan};
            list[at]->m_Events.Apply(TOrderEvent::Result(result));
          }
          break;
        case 10:
          if (!list.empty()) list[at]->m_Events.Apply(TOrderEvent::StatusMark(TOrderStatus::bstOrderNotCreated));
          break;
        default:
          if (!list.empty()) list.Reposition(at);
          moves = false;
      }
      if (moves && !list.empty()) list.Reposition(at);
      for (const TOrderList* each : {&list, &other}) {
        ASSERT_TRUE(each->IndexAgrees()) << testing::PrintToString(describe(*each));
        ASSERT_EQ(each->IsSorted(), sortedByWalk(*each));
      }
      // In even rounds the list stays in its order, so the lookups take the index's fast way.
      if (placing) {
        ASSERT_TRUE(list.IsSorted()) << testing::PrintToString(describe(list));
      }
      for (int look = 0; look < 8; ++look) {
        const TOrderFields sought = someFields();
        const TDateTime creation = 46'000 + static_cast<double>(random() % 7) - 0.5;
        ASSERT_EQ(list.Find(sought.strClOrdID, creation, sought.nVelmarID, sought.nMessageID),
                  list.WalkFind(sought.strClOrdID, creation, sought.nVelmarID, sought.nMessageID));
        ASSERT_EQ(list.IndexOf(sought.strClOrdID, sought.nVelmarID, sought.nMessageID),
                  list.WalkIndexOf(sought.strClOrdID, sought.nVelmarID, sought.nMessageID));
      }
      // Every order is found by each of its own ids, as the walk finds it.
      for (const auto& order : list) {
        for (const auto& [clOrdID, velmarID, messageID] :
             {std::tuple{order->ClOrdID(), std::int64_t{-1}, std::int64_t{-1}},
              std::tuple{std::string(), order->VelmarID(), std::int64_t{-1}},
              std::tuple{std::string(), std::int64_t{-1}, order->MessageID()}}) {
          ASSERT_EQ(list.IndexOf(clOrdID, velmarID, messageID), list.WalkIndexOf(clOrdID, velmarID, messageID));
        }
      }
    }
  }
}

// Moving an order into place in a list kept in order takes its place by halving: the result is the walk's.
TEST_F(AccountOrders, AnOrderMovedIntoASortedListStandsWhereTheWalkPutsIt) {
  std::mt19937 random(20261231);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TOrderList list;
    const auto count = 1 + random() % 12;
    for (std::size_t item = 0; item < count; ++item) {
      const bool closed = random() % 3 == 0;
      const TDateTime update = 46'000 + static_cast<double>(random() % 5);
      list.push_back(NewOrder(
          *m_Owner,
          {.strClOrdID = "C" + std::to_string(item), .dtLastUpdate = update, .dtCloseDate = closed ? update : 0}));
      list.Reposition(static_cast<std::int32_t>(list.size()) - 1);
    }
    ASSERT_TRUE(list.IsSorted());
    const auto at = static_cast<std::int32_t>(random() % list.size());
    const bool closed = random() % 3 == 0;
    const TDateTime update = 46'000 + static_cast<double>(random() % 5);
    KrovanOrderRec report =
        ReportOf(m_Owner->AccountID(),
                 {.strClOrdID = list[at]->ClOrdID(), .dtLastUpdate = update, .dtCloseDate = closed ? update : 0});
    const TRoteamentoOrder* moved = list[at].get();
    list[at]->m_Events.Apply(TOrderEvent::Report(report));
    // The walk from the end: the order goes after the first of the others after which it may stand.
    std::vector<const TRoteamentoOrder*> expected;
    for (const auto& order : list) {
      if (order.get() != moved) expected.push_back(order.get());
    }
    auto place = static_cast<std::ptrdiff_t>(expected.size()) - 1;
    while (place >= 0 && !TOrderList::MayStandAfter(*moved, *expected[place])) --place;
    // The sum first: begin() - 1 is no iterator, and on an empty vector no pointer either.
    expected.insert(expected.begin() + (place + 1), moved);
    list.Reposition(at);
    std::vector<const TRoteamentoOrder*> got;
    for (const auto& order : list) got.push_back(order.get());
    ASSERT_EQ(got, expected);
    ASSERT_TRUE(list.IsSorted());
    ASSERT_TRUE(list.IndexAgrees());
  }
}

// A list hears of an order's change when its outermost change ends, though another order changes meanwhile or the
// list moves, and then counts the pairs around the order again: one list keeps its places, in the other the first
// order leaves before the change ends.
TEST_F(AccountOrders, AChangeThatEndsAfterAnotherOrdersChangeOrAMoveOfTheListIsCounted) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved);
    TOrderList list;
    TOrderList other;
    for (int item = 0; item < 4; ++item) {
      list.push_back(NewOrder(*m_Owner, {.strClOrdID = "C" + std::to_string(item), .dtLastUpdate = 46'000.0 + item}));
    }
    ASSERT_TRUE(list.IsSorted());
    TRoteamentoOrder& changing = *list[2];
    TRoteamentoOrder& meanwhile = *list[3];
    {
      const TRoteamentoOrder::TListChange change(changing);
      KrovanOrderRec late = ReportOf(m_Owner->AccountID(), {.strClOrdID = "C3", .dtLastUpdate = 46'000.5});
      meanwhile.m_Events.Apply(TOrderEvent::Report(late));
      // C2 still stands before C3 here, and at 46'002 it may not.
      EXPECT_FALSE(list.IsSorted());
      EXPECT_TRUE(list.IndexAgrees());
      if (moved) other.push_back(list.Take(0));
      KrovanOrderRec early = ReportOf(m_Owner->AccountID(), {.strClOrdID = "C2", .dtLastUpdate = 46'000.2});
      changing.m_Events.Apply(TOrderEvent::Report(early));
    }
    // C1 at 46'001 stands before C2 at 46'000.2, and C2 before C3 at 46'000.5 as it may.
    using TIds = std::vector<std::string>;
    EXPECT_EQ(Ids(list), (moved ? TIds{"C1", "C2", "C3"} : TIds{"C0", "C1", "C2", "C3"}));
    EXPECT_FALSE(list.IsSorted());
    EXPECT_TRUE(list.IndexAgrees());
    list.Reposition(moved ? 0 : 1);
    EXPECT_EQ(Ids(list), (moved ? TIds{"C2", "C3", "C1"} : TIds{"C0", "C2", "C3", "C1"}));
    EXPECT_TRUE(list.IsSorted());
    EXPECT_TRUE(list.IndexAgrees());
    EXPECT_EQ(list.IndexOf("C2", -1, -1), moved ? 0 : 1);
  }
}

TEST_F(AccountOrders, TheLastUpdateIsTheLatestOfTheTradingDateAndTheOrders) {
  const TTestClock clock(46'000.75);
  EXPECT_EQ(m_Account.OrderQueries().GetLastOrderUpdate(), 46'000);
  Add(m_Account.Today(), {.strClOrdID = "C", .dtLastUpdate = 46'000.9, .dtCloseDate = 46'000.9});
  Add(m_Account.Today(), {.strClOrdID = "O", .dtLastUpdate = 46'000.3});
  EXPECT_EQ(m_Account.OrderQueries().GetLastOrderUpdate(), 46'000.9);
  Add(m_Account.Today(), {.strClOrdID = "O2", .dtLastUpdate = 46'001.1});
  EXPECT_EQ(m_Account.OrderQueries().GetLastOrderUpdate(), 46'001.1);
}

TEST_F(AccountOrders, ClearingFreesEveryOrderAndTrade) {
  Add(m_Account.Today(), {.strClOrdID = "A"});
  Add(m_Account.History(), {.strClOrdID = "B"});
  Add(m_Account.Replay(), {.strClOrdID = "C"});
  m_Account.AddTrade({});
  m_Account.ClearAllOrders();
  EXPECT_TRUE(m_Account.OrdersToday().empty());
  EXPECT_TRUE(m_Account.OrdersHistory().empty());
  EXPECT_TRUE(m_Account.OrdersReplay().empty());
  EXPECT_TRUE(m_Account.AccountTrades().empty());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoBasicAccount.ClearAllOrders: BrokerID=12 AccountID=77"));
}

TEST_F(AccountOrders, TheTradeChecksumSumsTheNewestTradesAndDropsTheOlderOnes) {
  auto& trades = m_Account.Trades();
  m_Account.AddTrade({.strClOrdID = "OLD", .AssetID = {"ZZ", 'B'}, .nQtd = 1});
  // 'A' + 'B' + 'B' + 'C' + 3 + buy: 65 + 66 + 66 + 67 + 3 + 1 = 268.
  m_Account.AddTrade({.strClOrdID = "C", .AssetID = {"AB", 'B'}, .Side = TOrderSide::bosBuy, .nQtd = 3});
  // 'A' + 'F' + 1.0 (bytes F0 3F) + 258 (bytes 02 01) + sell + wallet 1: 65 + 70 + 303 + 3 + 2 + 1 = 444.
  m_Account.AddTrade({.AssetID = {"A", 'F'}, .Side = TOrderSide::bosSell, .nQtd = 258, .dPrice = 1.0, .nWalletID = 1});
  EXPECT_EQ(m_Account.OrderQueries().TradesChecksum(4), 0U);
  EXPECT_EQ(trades.size(), 3U);
  EXPECT_EQ(m_Account.OrderQueries().TradesChecksum(2), 268U + 444U);
  ASSERT_EQ(trades.size(), 2U);
  EXPECT_EQ(trades.front()->strClOrdID, "C");
  EXPECT_EQ(m_Account.OrderQueries().GetLastTradeUpdate(), 0);
}

TEST_F(AccountOrders, TheTradeChecksumWraps) {
  // 700 tickers of 100 units U+FFFD: 700 * 100 * 65533 = 4,587,310,000, which wraps to 292,342,704.
  std::string ticker;
  for (int unit = 0; unit < 100; ++unit) ticker += "\xEF\xBF\xBD";
  for (int trade = 0; trade < 700; ++trade) m_Account.AddTrade({.AssetID = {ticker, 0}});
  EXPECT_EQ(m_Account.OrderQueries().TradesChecksum(700), 292'342'704U);
}

}  // namespace
}  // namespace velmar::test
