// Connections cut at random bytes, mid-frame as often as not, while orders are sent and filled and trades stream in.
// Whatever was cut, the server must hold each order once, and the library must come back to the server's account.
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

using sandbox::TOrderState;
using sandbox::TStream;
using testing::IsEmpty;

class Drops : public TTradingHost {
 protected:
  // The order callback reads this fixture's members, so the library goes first.
  ~Drops() override { DLLFinalize(); }

  void SetUp() override {
    m_Sandbox.Krovan().SetOrderHandling(sandbox::TOrderHandling::ohRest);
    TTradingHost::SetUp();
    // The status that the host could read in each order's last callback, as a host that keeps none would.
    m_Host.On("order", [this](const THostCall& call) {
      const int64_t localID = std::stoll(call.lstArguments[0]);
      const auto order = LibraryOrder(localID);
      const std::scoped_lock lock(m_csReported);
      m_dctReported[localID] = order ? order->OrderStatus : c_nGone;
    });
  }

  // The library's view of an order, by its local id; nullopt if it does not know it.
  static std::optional<TConnectorOrderOut> LibraryOrder(int64_t localID) {
    TConnectorOrderOut out{.Version = 1};
    out.OrderID.LocalOrderID = localID;
    if (GetOrderDetails(&out) != BV_OK) return std::nullopt;
    return out;
  }

  // Fills part of an order that the server holds open, if there is one.
  void FillSomething() {
    std::vector<sandbox::TOrder> open;
    for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) {
      if (order.IsWorking()) open.push_back(order);
    }
    if (open.empty()) return;
    const sandbox::TOrder& order = open[m_Random() % open.size()];
    // Half of it, in whole lots of 100, or the last lot.
    const int64_t quantity = order.OpenQuantity();
    m_Sandbox.Krovan().FillOrder(order.strClOrdID, quantity > 100 ? quantity / 200 * 100 : quantity, 30.0);
  }

  static constexpr uint8_t c_nGone = 255;  // the library no longer knows the order
  static constexpr uint8_t c_nNotCreated = 204;
  std::mutex m_csReported;
  std::map<int64_t, uint8_t> m_dctReported;

  // Whether every order that the server holds reads the same in the library.
  std::string Differences() {
    std::string differences;
    for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) {
      const auto mine = LibraryOrder(order.nLocalID);
      if (!mine) {
        differences += fmt::format("order {} is unknown\n", order.nLocalID);
      } else if (mine->OrderStatus != static_cast<uint8_t>(order.State) ||
                 mine->TradedQuantity != order.FilledQuantity()) {
        differences +=
            fmt::format("order {}: status {} and {} traded, where the server has {} and {}\n", order.nLocalID,
                        mine->OrderStatus, mine->TradedQuantity, static_cast<int>(order.State), order.FilledQuantity());
      }
    }
    return differences;
  }
};

TEST_F(Drops, TheServerGetsEachOrderOnceAndTheLibraryEndsWhereTheServerIs) {
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  m_Sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades);

  // A round arms a cut somewhere in the next bytes of one connection, trades until it falls, and waits for the
  // library to log in again.
  const int rounds = FaultRounds(6);
  std::vector<int64_t> sent;
  int drops = 0;
  for (int round = 0; round < rounds; ++round) {
    const bool market = m_Random() % 3 == 0;
    sandbox::TFrameServer& server =
        market ? static_cast<sandbox::TFrameServer&>(m_Sandbox.Zephel()) : m_Sandbox.Krovan();
    const int logins = server.LoginCount();
    server.DropAfterBytes(m_Random() % 1500);
    for (int step = 0; step < 40 && server.LoginCount() == logins && server.ConnectionCount() > 0; ++step) {
      TConnectorSendOrder order = Order(1 + m_Random() % 2, 30.0, 100 * (1 + m_Random() % 4));
      const int64_t localID = SendOrder(&order);
      if (localID > 0) sent.push_back(localID);
      m_Sandbox.Zephel().AddTrade("PETR4", {.dPrice = 30.0, .nQuantity = 100});
      if (m_Random() % 2) FillSomething();
      if (market) {
        // The client speaks to the market only to ask, so make it ask.
        ASSERT_EQ(SubscribeTicker(u"VALE3", u"B"), BV_OK);
        ASSERT_EQ(UnsubscribeTicker(u"VALE3", u"B"), BV_OK);
      }
      if (step == 39) server.DropConnections();
    }
    server.WaitForLogins(logins + 1);
    // Each drop of the market connection must bring the subscription back with the next one.
    if (market) m_Sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades);
    ++drops;
  }
  RecordProperty("drops", drops);
  const std::vector<sandbox::TOrder> atServer = m_Sandbox.Krovan().Orders();
  std::set<int64_t> seen;
  for (const sandbox::TOrder& order : atServer) {
    EXPECT_TRUE(seen.insert(order.nLocalID).second) << "order " << order.nLocalID << " came twice";
    EXPECT_THAT(sent, testing::Contains(order.nLocalID));
  }
  ASSERT_TRUE(WaitUntil([&] { return Differences().empty(); })) << Differences() << "seed " << m_nSeed;

  // An order that never reached the server is forgotten, and the host is told.
  std::vector<int64_t> lost;
  std::ranges::copy_if(sent, std::back_inserter(lost), [&](int64_t localID) { return !seen.contains(localID); });
  const auto forgotten = [&] {
    return std::ranges::all_of(lost, [](int64_t localID) { return !LibraryOrder(localID); });
  };
  // The last callback finds it gone, or reading "not created"; it may come a moment after the library forgot the
  // order. The order callback takes the same lock on the connector thread, so it is held only for a copy: held
  // longer, it would stall every callback after it.
  const auto reported = [&] {
    const std::scoped_lock lock(m_csReported);
    return m_dctReported;
  };
  const auto toldAndForgotten = [&] {
    const auto last = reported();
    return forgotten() && std::ranges::all_of(lost, [&](int64_t localID) {
             return last.contains(localID) && (last.at(localID) == c_nGone || last.at(localID) == c_nNotCreated);
           });
  };
  EXPECT_TRUE(WaitUntil(toldAndForgotten)) << "seed " << m_nSeed;
  const auto last = reported();
  for (const int64_t localID : lost) {
    EXPECT_THAT(last.contains(localID) ? last.at(localID) : 0, testing::AnyOf(c_nGone, c_nNotCreated))
        << "order " << localID << ", seed " << m_nSeed;
  }

  sandbox::TPosition position = m_Sandbox.Krovan().Position({.strAccount = sandbox::kAccountID, .strTicker = "PETR4"});
  TConnectorTradingAccountPosition mine{.Version = 2,
                                        .AccountID = Account(),
                                        .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                                        .PositionType = 1};
  ASSERT_TRUE(WaitUntil(
      [&] {
        const int32_t found = GetPositionV2(&mine);
        if (found == BV_NO_POSITION) return position.BoughtToday.nQuantity == 0 && position.SoldToday.nQuantity == 0;
        return found == BV_OK && mine.DailyBuyQuantity == position.BoughtToday.nQuantity &&
               mine.DailySellQuantity == position.SoldToday.nQuantity;
      },
      "position"))
      << mine.DailyBuyQuantity << " bought and " << mine.DailySellQuantity << " sold, where the server has "
      << position.BoughtToday.nQuantity << " and " << position.SoldToday.nQuantity;

  // The subscription came back with the connection.
  m_Sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades);
  const std::size_t trades = m_Host.Count("trade");
  m_Sandbox.Zephel().AddTrade("PETR4", {.dPrice = 31.0, .nQuantity = 100});
  EXPECT_TRUE(m_Host.WaitFor("trade", trades + 1))
      << "seed " << m_nSeed << "\n"
      << m_Host.Text().substr(std::max<std::size_t>(m_Host.Text().size(), 3000) - 3000);
  EXPECT_THAT(m_Sandbox.Faults(), IsEmpty());
}

}  // namespace
}  // namespace velmar::test
