#include <gmock/gmock.h>

#include <fmt/format.h>

#include <random>

#include "account_fixture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// Opens the lists and the trades of the base to the tests.
class TListAccount final : public TRoteamentoBasicAccount {
 public:
  explicit TListAccount(TCorretora* broker)
      : TRoteamentoBasicAccount(nullptr, broker, "77", "Holder", TUserType::utOwner, 1, {}, TAccountType::atCash,
                                TAccountOperationType::aotFunded) {}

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
  TListAccount m_Account{&m_Broker};
};

TEST_F(AccountOrders, AClientOrderIdDecidesWhenBothSidesHaveOne) {
  Add(m_Account.Today(), {.strClOrdID = "C1", .nMessageID = 5, .nVelmarID = 50});
  const auto* other = Add(m_Account.History(), {.strClOrdID = "", .nMessageID = 6, .nVelmarID = 60});
  const auto* replay = Add(m_Account.Replay(), {.strClOrdID = "R1", .nMessageID = 7});

  EXPECT_EQ(m_Account.GetOrder("C1", -1, 999)->ClOrdID(), "C1");
  EXPECT_EQ(m_Account.GetOrder("C2", 50, 5), nullptr);
  EXPECT_EQ(m_Account.GetOrder("C9", -1, 6), other);
  EXPECT_EQ(m_Account.GetOrder("", 60, -1), other);
  EXPECT_EQ(m_Account.GetOrder("R1", -1, -1), replay);
  EXPECT_EQ(m_Account.GetOrder("", -1, -1), nullptr);
}

TEST_F(AccountOrders, OnlyTodaysAndReplayOrdersAnswerForAMessage) {
  Add(m_Account.Today(), {.strClOrdID = "C1", .nMessageID = 5});
  Add(m_Account.History(), {.strClOrdID = "H1", .nMessageID = 6});
  Add(m_Account.Replay(), {.strClOrdID = "R1", .nMessageID = 7});
  Add(m_Account.Today(), {.strClOrdID = "C2", .nMessageID = -1});
  EXPECT_TRUE(m_Account.HasMessage(5));
  EXPECT_TRUE(m_Account.HasMessage(7));
  EXPECT_FALSE(m_Account.HasMessage(6));
  EXPECT_FALSE(m_Account.HasMessage(-1));
}

TEST_F(AccountOrders, LooksUpFromTheEndAndGivesNothingOutsideTheList) {
  Add(m_Account.Today(), {.strClOrdID = "", .nMessageID = 5, .nVelmarID = 1});
  Add(m_Account.Today(), {.strClOrdID = "", .nMessageID = 5, .nVelmarID = 2});
  EXPECT_EQ(TRoteamentoBasicAccount::IndexOfOrder(m_Account.Today(), "", -1, 5), 1);
  EXPECT_EQ(m_Account.GetOrderItems(false, 1)->VelmarID(), 2);
  EXPECT_EQ(m_Account.GetOrderItems(false, 2), nullptr);
  EXPECT_EQ(m_Account.GetOrderItems(false, -1), nullptr);
  EXPECT_EQ(m_Account.GetOrderCount(true), 0);
}

TEST_F(AccountOrders, AReportsSearchStopsAtTheFirstClosedOrderOlderThanItsOrder) {
  auto& list = m_Account.Today();
  Add(list, {.strClOrdID = "X", .dtLastUpdate = 1, .dtCloseDate = 1});
  Add(list, {.strClOrdID = "Y", .dtLastUpdate = 2, .dtCloseDate = 2});
  Add(list, {.strClOrdID = "Z", .dtLastUpdate = 3});
  EXPECT_EQ(m_Account.FindOrder(list, "X", 2.5, -1, -1), -1);
  EXPECT_EQ(m_Account.FindOrder(list, "X", 1.5, -1, -1), 0);
  EXPECT_EQ(m_Account.FindOrder(list, "Z", 9, -1, -1), 2);
}

TEST_F(AccountOrders, ADamagedListIsReportedAndFindsNothing) {
  auto& list = m_Account.Today();
  Add(list, {.strClOrdID = "X", .nVelmarID = 41});
  list.emplace_back();
  Add(list, {.strClOrdID = "Z"});
  EXPECT_EQ(m_Account.FindOrder(list, "X", 0, -1, -1), -1);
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
    TRoteamentoBasicAccount::RepositionOrder(list, item.index);
    EXPECT_EQ(Ids(list), item.expected) << item.expected.front();
  }
}

// A pass of many reports looks orders up and puts them back in place through an index of the list: whatever the
// reports do to the orders, it must answer and order the list as the walks from the end do.
TEST_F(AccountOrders, AnIndexOfTheListAnswersAndOrdersAsTheWalksDo) {
  std::mt19937 random(20261230);
  // Few ids and few moments, so that ids are shared, times are equal and searches stop early.
  const auto someFields = [&] {
    const bool closed = random() % 3 == 0;
    const TDateTime update = 46'000 + static_cast<double>(random() % 6);
    return TOrderFields{.strClOrdID = random() % 4 == 0 ? "" : "C" + std::to_string(random() % 40),
                        .nMessageID = random() % 2 ? -1 : static_cast<std::int64_t>(random() % 40),
                        .nVelmarID = random() % 2 ? -1 : static_cast<std::int64_t>(random() % 40),
                        .dtLastUpdate = update,
                        .dtCloseDate = closed ? update : 0};
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Two lists of the same orders, one walked and one indexed: in the sorted order, or in every other round as
    // they came.
    const bool sorted = round % 2 == 0;
    TRoteamentoBasicAccount::TOrderList walked;
    TRoteamentoBasicAccount::TOrderList indexed;
    for (int count = 0; count < 30; ++count) {
      const TOrderFields fields = someFields();
      for (auto* list : {&walked, &indexed}) {
        list->push_back(NewOrder(*m_Owner, fields));
        if (sorted) TRoteamentoBasicAccount::RepositionOrder(*list, static_cast<std::int32_t>(list->size()) - 1);
      }
    }
    TRoteamentoBasicAccount::TOrderIndex index(indexed);
    for (int step = 0; step < 200; ++step) {
      const TOrderFields sought = someFields();
      const TDateTime creation = 46'000 + static_cast<double>(random() % 7) - 0.5;
      ASSERT_EQ(index.FindOrder(m_Account, sought.strClOrdID, creation, sought.nVelmarID, sought.nMessageID),
                m_Account.FindOrder(walked, sought.strClOrdID, creation, sought.nVelmarID, sought.nMessageID))
          << step;
      ASSERT_EQ(index.IndexOfOrder(sought.strClOrdID, sought.nVelmarID, sought.nMessageID),
                TRoteamentoBasicAccount::IndexOfOrder(walked, sought.strClOrdID, sought.nVelmarID, sought.nMessageID))
          << step;
      // A report changes an order, or brings a new one.
      TOrderFields changed = someFields();
      auto at = static_cast<std::int32_t>(random() % walked.size());
      if (random() % 4 == 0) {
        walked.push_back(NewOrder(*m_Owner, changed));
        indexed.push_back(NewOrder(*m_Owner, changed));
        index.Appended(*indexed.back());
        at = static_cast<std::int32_t>(walked.size()) - 1;
      } else {
        changed.strClOrdID = walked[at]->ClOrdID();
        for (auto* list : {&walked, &indexed}) {
          KrovanOrderRec report = ReportOf(m_Owner->AccountID(), changed);
          (*list)[at]->UpdateOrder(report);
          ASSERT_EQ((*list)[at]->LastUpdate(), changed.dtLastUpdate);
          ASSERT_EQ((*list)[at]->CloseDate(), changed.dtCloseDate);
        }
      }
      const TRoteamentoOrder& moved = *indexed[at];
      TRoteamentoBasicAccount::RepositionOrder(walked, at);
      index.RepositionOrder(at);
      index.Updated(moved);
      std::vector<std::string> walkedOrder;
      std::vector<std::string> indexedOrder;
      for (std::size_t item = 0; item < walked.size(); ++item) {
        walkedOrder.push_back(
            fmt::format("{}/{}/{}", walked[item]->ClOrdID(), walked[item]->LastUpdate(), walked[item]->CloseDate()));
        indexedOrder.push_back(
            fmt::format("{}/{}/{}", indexed[item]->ClOrdID(), indexed[item]->LastUpdate(), indexed[item]->CloseDate()));
      }
      ASSERT_EQ(indexedOrder, walkedOrder) << step;
    }
  }
}

TEST_F(AccountOrders, TheLastUpdateIsTheLatestOfTheTradingDateAndTheOrders) {
  const TTestClock clock(46'000.75);
  EXPECT_EQ(m_Account.GetLastOrderUpdate(), 46'000);
  Add(m_Account.Today(), {.strClOrdID = "C", .dtLastUpdate = 46'000.9, .dtCloseDate = 46'000.9});
  Add(m_Account.Today(), {.strClOrdID = "O", .dtLastUpdate = 46'000.3});
  EXPECT_EQ(m_Account.GetLastOrderUpdate(), 46'000.9);
  Add(m_Account.Today(), {.strClOrdID = "O2", .dtLastUpdate = 46'001.1});
  EXPECT_EQ(m_Account.GetLastOrderUpdate(), 46'001.1);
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
  EXPECT_EQ(m_Account.TradesChecksum(4), 0U);
  EXPECT_EQ(trades.size(), 3U);
  EXPECT_EQ(m_Account.TradesChecksum(2), 268U + 444U);
  ASSERT_EQ(trades.size(), 2U);
  EXPECT_EQ(trades.front()->strClOrdID, "C");
  EXPECT_EQ(m_Account.GetLastTradeUpdate(), 0);
}

TEST_F(AccountOrders, TheTradeChecksumWraps) {
  // 700 tickers of 100 units U+FFFD: 700 * 100 * 65533 = 4,587,310,000, which wraps to 292,342,704.
  std::string ticker;
  for (int unit = 0; unit < 100; ++unit) ticker += "\xEF\xBF\xBD";
  for (int trade = 0; trade < 700; ++trade) m_Account.AddTrade({.AssetID = {ticker, 0}});
  EXPECT_EQ(m_Account.TradesChecksum(700), 292'342'704U);
}

}  // namespace
}  // namespace velmar::test
