// Connections cut at random bytes, mid-frame as often as not, while orders are sent and filled and trades stream in.
// Whatever was cut, the server must hold each order once, and the library must come back to the server's account.
#include <gmock/gmock.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

using sandbox::TKrovanServer;
using sandbox::TOrderState;
using sandbox::TStream;
using testing::IsEmpty;

// A client whose connection closed 190 times in a row, each close within 70 s of the one before and caused by a
// reset, waits 30 s before it connects again, and 60 s from the 250th close on. A long run gets there: the new login
// may then take that long, and a moment more for the connection and the login themselves.
constexpr std::chrono::milliseconds c_LoginAfterManyDrops = std::chrono::seconds(60) + sandbox::kPatience;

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
      {
        const std::scoped_lock lock(m_csReported);
        m_dctReported[localID] = order ? order->OrderStatus : c_nGone;
      }
      m_cvReported.notify_all();
    });
  }

  // The library's view of an order, by its local id; nullopt if it does not know it.
  static std::optional<TConnectorOrderOut> LibraryOrder(int64_t localID) {
    TConnectorOrderOut out{.Version = 1};
    out.OrderID.LocalOrderID = localID;
    if (GetOrderDetails(&out) != BV_OK) return std::nullopt;
    return out;
  }

  // Fills part of an order that the server holds open, if there is one. A cancel that the library sent a step
  // before reaches the server when it does, so the order may have closed since it was looked at: then nothing is
  // filled.
  void FillSomething() {
    std::vector<sandbox::TOrder> open;
    for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) {
      if (order.IsWorking()) open.push_back(order);
    }
    if (open.empty()) return;
    const sandbox::TOrder& order = open[m_Random() % open.size()];
    // Half of it, in whole lots of 100, or the last lot.
    const int64_t quantity = order.OpenQuantity();
    try {
      m_Sandbox.Krovan().FillOrder(order.strClOrdID, quantity > 100 ? quantity / 200 * 100 : quantity, 30.0);
    } catch (const std::invalid_argument&) {
      // Closed meanwhile; anything else is a fault of the test's own.
      if (IsWorkingAtServer(order.strClOrdID)) throw;
    }
  }

  bool IsWorkingAtServer(const std::string& clOrdID) {
    const std::vector<sandbox::TOrder> atServer = m_Sandbox.Krovan().Orders();
    const auto found = std::ranges::find(atServer, clOrdID, &sandbox::TOrder::strClOrdID);
    return found != atServer.end() && found->IsWorking();
  }

  // Cancels or changes an order that the server holds open, if there is one; counts what the library sent.
  void AmendSomething(std::map<TKrovanServer::TBrokerRequest, int>& sentRequests) {
    std::vector<sandbox::TOrder> open;
    for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) {
      if (order.IsWorking()) open.push_back(order);
    }
    if (open.empty()) return;
    const sandbox::TOrder& order = open[m_Random() % open.size()];
    const auto kind = m_Random() % 2 ? TKrovanServer::bqCancel : TKrovanServer::bqChange;
    // A new price on the same quantity, which no fill can make impossible.
    const double price = 29.0 + static_cast<double>(m_Random() % 3) * 0.5;
    if (Amend(kind, order.nLocalID, price, order.Terms.nQuantity) != 0) ++sentRequests[kind];
  }

  static constexpr uint8_t c_nGone = 255;  // the library no longer knows the order
  static constexpr uint8_t c_nNotCreated = 204;
  std::mutex m_csReported;
  std::condition_variable m_cvReported;
  std::map<int64_t, uint8_t> m_dctReported;

  // Whether the host read this status in the order's last callback, waiting up to 30 s for it. The host counts a
  // callback before its action has read the order, so a wait on the count alone may come too early.
  bool WaitForReported(int64_t localID, uint8_t status) {
    std::unique_lock lock(m_csReported);
    return m_cvReported.wait_for(lock, std::chrono::seconds(30), [&] {
      const auto found = m_dctReported.find(localID);
      return found != m_dctReported.end() && found->second == status;
    });
  }

  // Cancels or changes an order by its local id; returns the request's message id, or 0 when it was refused.
  int64_t Amend(TKrovanServer::TBrokerRequest kind, int64_t localID, double price, int64_t quantity) {
    const TConnectorOrderIdentifier id{.Version = 0, .LocalOrderID = localID};
    if (kind == TKrovanServer::bqCancel) {
      TConnectorCancelOrder cancel{
          .Version = 1, .AccountID = Account(), .OrderID = id, .Password = m_strPassword.c_str()};
      return SendCancelOrderV2(&cancel) == BV_OK ? cancel.MessageID : 0;
    }
    TConnectorChangeOrder change{.Version = 1,
                                 .AccountID = Account(),
                                 .OrderID = id,
                                 .Password = m_strPassword.c_str(),
                                 .Price = price,
                                 .StopPrice = -1,
                                 .Quantity = quantity};
    return SendChangeOrderV2(&change) == BV_OK ? change.MessageID : 0;
  }

  // Orders that the library still shows as waiting for the answer to a request of the client.
  static std::string Pending(const std::vector<int64_t>& localIDs) {
    std::string pending;
    for (const int64_t localID : localIDs) {
      const auto mine = LibraryOrder(localID);
      if (mine && mine->OrderStatus == c_nClientCreated) pending += fmt::format("order {} is pending\n", localID);
    }
    return pending;
  }

  // A cancel or change request that the server received twice.
  std::string Repeated() {
    std::string repeated;
    for (const auto kind : {TKrovanServer::bqCancel, TKrovanServer::bqChange}) {
      std::set<int64_t> seen;
      for (const int64_t messageID : m_Sandbox.Krovan().RequestIDs(kind)) {
        if (!seen.insert(messageID).second) repeated += fmt::format("request {} came twice\n", messageID);
      }
    }
    return repeated;
  }

  static constexpr uint8_t c_nClientCreated = 203;

  // Whether every order that the server holds reads the same in the library.
  std::string Differences() {
    std::string differences;
    for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) {
      const auto mine = LibraryOrder(order.nLocalID);
      if (!mine) {
        differences += fmt::format("order {} is unknown\n", order.nLocalID);
      } else if (mine->OrderStatus != static_cast<uint8_t>(order.State) ||
                 mine->TradedQuantity != order.FilledQuantity() || mine->Price != order.Terms.dPrice ||
                 mine->Quantity != order.Terms.nQuantity) {
        differences += fmt::format("order {}: status {}, {} traded, {} at {}, where the server has {}, {}, {} at {}\n",
                                   order.nLocalID, mine->OrderStatus, mine->TradedQuantity, mine->Quantity, mine->Price,
                                   static_cast<int>(order.State), order.FilledQuantity(), order.Terms.nQuantity,
                                   order.Terms.dPrice);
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
  std::map<TKrovanServer::TBrokerRequest, int> amendments;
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
      // About one step in four also cancels or changes a working order.
      if (m_Random() % 4 == 0) AmendSomething(amendments);
      if (market) {
        // The client speaks to the market only to ask, so make it ask.
        ASSERT_EQ(SubscribeTicker(u"VALE3", u"B"), BV_OK);
        ASSERT_EQ(UnsubscribeTicker(u"VALE3", u"B"), BV_OK);
      }
      if (step == 39) server.DropConnections();
    }
    server.WaitForLogins(logins + 1, c_LoginAfterManyDrops);
    // Each drop of the market connection must bring the subscription back with the next one.
    if (market) m_Sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades);
    ++drops;
  }
  RecordProperty("drops", drops);
  RecordProperty("cancels", amendments[TKrovanServer::bqCancel]);
  RecordProperty("changes", amendments[TKrovanServer::bqChange]);
  const std::vector<sandbox::TOrder> atServer = m_Sandbox.Krovan().Orders();
  std::set<int64_t> seen;
  for (const sandbox::TOrder& order : atServer) {
    EXPECT_TRUE(seen.insert(order.nLocalID).second) << "order " << order.nLocalID << " came twice";
    EXPECT_THAT(sent, testing::Contains(order.nLocalID));
  }
  ASSERT_TRUE(WaitUntil([&] { return Differences().empty(); })) << Differences() << "seed " << m_nSeed;
  // No cancel or change came twice, none is left waiting for its answer, and the server had no more than were sent.
  EXPECT_THAT(Repeated(), IsEmpty()) << "seed " << m_nSeed;
  EXPECT_TRUE(WaitUntil([&] { return Pending(sent).empty(); })) << Pending(sent) << "seed " << m_nSeed;
  for (const auto kind : {TKrovanServer::bqCancel, TKrovanServer::bqChange}) {
    EXPECT_LE(m_Sandbox.Krovan().RequestCount(kind), amendments[kind]) << "seed " << m_nSeed;
  }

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

// A cancel or change whose frame never reached the server, or reached it only as the connection went, may not stay
// pending: after the new login it ends, the order reads as the server has it, the host is told, and nothing is sent
// twice.
TEST_F(Drops, ACancelOrChangeCutOnItsWayEndsAfterTheNewLoginAndIsNeverSentTwice) {
  enum class TCut { inTheFrame, beforeTheServerLooked, afterTheWholeFrame };
  const struct {
    const char* name;
    TKrovanServer::TBrokerRequest kind;
    TCut cut;
  } cases[] = {
      {"a cancel cut in its frame", TKrovanServer::bqCancel, TCut::inTheFrame},
      {"a change cut in its frame", TKrovanServer::bqChange, TCut::inTheFrame},
      {"a cancel that the server had not looked at", TKrovanServer::bqCancel, TCut::beforeTheServerLooked},
      {"a change that the server had not looked at", TKrovanServer::bqChange, TCut::beforeTheServerLooked},
      {"a cancel whose answer was cut", TKrovanServer::bqCancel, TCut::afterTheWholeFrame},
      {"a change whose answer was cut", TKrovanServer::bqChange, TCut::afterTheWholeFrame},
  };
  TKrovanServer& server = m_Sandbox.Krovan();
  // The size of a request's frame, less the length of the client order id in it.
  std::map<TKrovanServer::TBrokerRequest, std::size_t> frameSizes;
  const auto clOrdIDLength = [&](int64_t localID) {
    const std::vector<sandbox::TOrder> atServer = server.Orders();
    const auto found = std::ranges::find(atServer, localID, &sandbox::TOrder::nLocalID);
    return found == atServer.end() ? std::size_t{0} : found->strClOrdID.size();
  };
  std::vector<int64_t> orders;
  // A heartbeat that passes between the arming of a cut and the request spends the bytes, and the cut falls early:
  // a cut meant to come after the whole frame is tried again on a new order.
  for (int attempt = 0, index = 0; index < static_cast<int>(std::size(cases)); ++attempt) {
    const auto& test = cases[index];
    SCOPED_TRACE(test.name);
    TConnectorSendOrder order = Order(1, 30.0, 200);
    // Until the new routing login of the case before has brought the account back, the library refuses the order.
    int64_t localID = 0;
    ASSERT_TRUE(WaitUntil([&] { return (localID = SendOrder(&order)) > 0; })) << localID << m_Host.Text();
    orders.push_back(localID);
    ASSERT_TRUE(WaitUntil([&] {
      const auto mine = LibraryOrder(localID);
      return mine && mine->OrderStatus == static_cast<uint8_t>(TOrderState::osNew);
    })) << m_Host.Text();

    const int logins = server.LoginCount();
    const int handled = server.RequestCount(test.kind);
    const std::size_t frames = server.Received(TKrovanServer::rqBroker).size();
    if (test.cut == TCut::inTheFrame) server.DropAfterBytes(6);
    if (test.cut == TCut::beforeTheServerLooked) server.SetStalled(true);
    if (test.cut == TCut::afterTheWholeFrame) {
      ASSERT_TRUE(frameSizes.contains(test.kind));
      server.DropAfterBytes(frameSizes[test.kind] + clOrdIDLength(localID));
    }
    const int64_t messageID = Amend(test.kind, localID, 31.0, 200);
    ASSERT_NE(messageID, 0);
    if (test.cut == TCut::beforeTheServerLooked) {
      // The whole frame is there, unanswered, when the connection goes; its size sets the cut of a later case.
      frameSizes[test.kind] = server.WaitForFrame(TKrovanServer::rqBroker, frames + 1).size() - clOrdIDLength(localID);
      server.DropConnections();
      server.SetStalled(false);
    }
    server.WaitForLogins(logins + 1);

    const bool received = server.RequestCount(test.kind) > handled;
    const bool retry = test.cut == TCut::afterTheWholeFrame && !received && attempt < 2;
    if (!retry) {
      EXPECT_EQ(received, test.cut == TCut::afterTheWholeFrame);
    }
    ASSERT_TRUE(WaitUntil([&] { return Differences().empty() && Pending({localID}).empty(); }))
        << Differences() << Pending({localID}) << m_Host.Text();
    const auto mine = LibraryOrder(localID);
    ASSERT_TRUE(mine);
    if (received) {
      EXPECT_EQ(mine->OrderStatus, static_cast<uint8_t>(test.kind == TKrovanServer::bqCancel ? TOrderState::osCanceled
                                                                                             : TOrderState::osNew));
      EXPECT_EQ(mine->Price, test.kind == TKrovanServer::bqCancel ? 30.0 : 31.0);
    } else {
      // Back to what it was, and the host heard so.
      EXPECT_EQ(mine->OrderStatus, static_cast<uint8_t>(TOrderState::osNew));
      EXPECT_EQ(mine->Price, 30.0);
      EXPECT_EQ(mine->Quantity, 200);
      EXPECT_TRUE(WaitForReported(localID, static_cast<uint8_t>(TOrderState::osNew))) << m_Host.Text();
    }
    if (!retry) {
      ++index;
      attempt = -1;
    }
  }
  // The library never sent a request again: not at the new login, and not later.
  TConnectorSendOrder last = Order(1, 30.0, 100);
  const int64_t lastID = SendOrder(&last);
  ASSERT_GT(lastID, 0);
  ASSERT_TRUE(WaitUntil([&] {
    const auto mine = LibraryOrder(lastID);
    return Differences().empty() && mine && mine->OrderStatus == static_cast<uint8_t>(TOrderState::osNew);
  }));
  EXPECT_EQ(server.RequestCount(TKrovanServer::bqCancel), 1);
  EXPECT_EQ(server.RequestCount(TKrovanServer::bqChange), 1);
  EXPECT_THAT(Repeated(), IsEmpty());
  EXPECT_THAT(Pending(orders), IsEmpty());
  EXPECT_THAT(m_Sandbox.Faults(), IsEmpty());
}

}  // namespace
}  // namespace velmar::test
