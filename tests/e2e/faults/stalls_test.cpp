// A server that stops answering for 5 s just as the library reconnects swallows the login; the heartbeats that come
// once it answers again carry no login result. The login timer gives that login up, and the next connection logs in.
// Orders that went to the silent routing server end reported as not created, and those that it had end as it has
// them, filled or not.
#include <gmock/gmock.h>

#include <map>
#include <mutex>
#include <thread>

#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// The login time-out, and the reconnection delay of a second close within 70 s of the first: the first close, a
// quiet minute after the last, reconnects after 10 ms, into the stall.
constexpr std::chrono::milliseconds c_LoginTimeout = 10s;
constexpr std::chrono::milliseconds c_SecondReconnectionDelay = 800ms;
// What the new connection takes to be accepted, on a loaded machine or under a sanitizer. Its login is awaited
// without a bound of its own: the TLS handshake and Zephel's new RSA key, whose making takes from a tenth of a second
// to several seconds on a loaded machine, come before it.
constexpr std::chrono::milliseconds c_Connecting = 3s;
constexpr std::chrono::milliseconds c_Stall = 5s;

constexpr uint8_t c_nClientCreated = 203;
constexpr uint8_t c_nNotCreated = 204;
constexpr uint8_t c_nGone = 255;  // the library no longer knows the order

class Stalls : public TTradingHost {
 protected:
  void SetUp() override {
    m_Sandbox.Krovan().SetOrderHandling(sandbox::TOrderHandling::ohRest);
    TTradingHost::SetUp();
    m_Host.On("order", [this](const THostCall& call) {
      const int64_t localID = std::stoll(call.lstArguments[0]);
      TConnectorOrderOut out{.Version = 1};
      out.OrderID.LocalOrderID = localID;
      const uint8_t status = GetOrderDetails(&out) == BV_OK ? out.OrderStatus : c_nGone;
      const std::scoped_lock lock(m_csReported);
      m_dctReported[localID] = status;
    });
  }
  // The order callback reads this fixture's members, so the library goes first.
  ~Stalls() override { DLLFinalize(); }

  std::map<int64_t, uint8_t> Reported() {
    const std::scoped_lock lock(m_csReported);
    return m_dctReported;
  }

  std::mutex m_csReported;
  std::map<int64_t, uint8_t> m_dctReported;
};

TEST_F(Stalls, AStallThatSwallowsTheLoginIsFollowedByANewLogin) {
  using std::chrono::steady_clock;
  // The first frame of each server's login: Zephel's login begins with the key exchange.
  const struct {
    const char* name;
    sandbox::TFrameServer& server;
    std::uint8_t loginFrame;
  } servers[] = {
      {"Info", m_Sandbox.Info(), sandbox::TInfoServer::rqLogin},
      {"Zephel", m_Sandbox.Zephel(), sandbox::TZephelServer::rqKey},
      {"Krovan", m_Sandbox.Krovan(), sandbox::TKrovanServer::rqLogin},
  };
  sandbox::TKrovanServer& routing = m_Sandbox.Krovan();
  // The market connection exists once the host asks for market data.
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  m_Sandbox.Zephel().WaitForSubscription("PETR4", sandbox::TStream::stTrades);

  // Acknowledged before the stall: some stay as they are, and some the server fills while the connection is down,
  // which only the history after the new login can tell.
  std::vector<int64_t> acknowledged;
  for (int index = 0; index < 10; ++index) {
    TConnectorSendOrder order = Order(1 + index % 2, 30.0, 100);
    const int64_t localID = SendOrder(&order);
    ASSERT_GT(localID, 0) << index;
    acknowledged.push_back(localID);
  }
  routing.WaitForOrder(acknowledged.size());
  ASSERT_TRUE(WaitUntil([&] {
    const auto last = Reported();
    return std::ranges::all_of(acknowledged, [&](int64_t localID) {
      return last.contains(localID) && last.at(localID) == static_cast<uint8_t>(sandbox::TOrderState::osNew);
    });
  })) << m_Host.Text();

  std::map<std::string, int> logins;
  std::map<std::string, std::size_t> loginFrames;
  for (const auto& entry : servers) {
    logins[entry.name] = entry.server.LoginCount();
    loginFrames[entry.name] = entry.server.Received(entry.loginFrame).size();
    entry.server.SetStalled(true);
  }
  // Accepted while the routing connection is up, never answered by the silent server.
  std::vector<int64_t> unanswered;
  for (int index = 0; index < 20; ++index) {
    TConnectorSendOrder order = Order(1 + index % 2, 30.0, 100);
    const int64_t localID = SendOrder(&order);
    ASSERT_GT(localID, 0) << index;
    unanswered.push_back(localID);
  }
  const auto stalled = steady_clock::now();
  for (const auto& entry : servers) entry.server.DropConnections();
  std::vector<int64_t> filled;
  for (const sandbox::TOrder& order : routing.Orders()) {
    if (order.nLocalID % 3 != 0) continue;
    routing.FillOrder(order.strClOrdID, order.Terms.nQuantity, 30.0);
    filled.push_back(order.nLocalID);
  }
  ASSERT_THAT(filled, testing::Not(testing::IsEmpty()));
  std::map<std::string, steady_clock::time_point> swallowed;
  std::map<std::string, int> connections;
  for (const auto& entry : servers) {
    SCOPED_TRACE(entry.name);
    entry.server.WaitForFrame(entry.loginFrame, loginFrames[entry.name] + 1);
    swallowed[entry.name] = steady_clock::now();
    connections[entry.name] = entry.server.ConnectionCount();
  }
  std::this_thread::sleep_until(stalled + c_Stall);
  // Answering again, heartbeats first; the login that the stall swallowed gets no answer.
  for (const auto& entry : servers) entry.server.SetStalled(false);

  // The login timer ends the connection that carried the swallowed login, and the next one follows the delay.
  for (const auto& entry : servers) {
    SCOPED_TRACE(entry.name);
    const auto bound = c_LoginTimeout + c_SecondReconnectionDelay + c_Connecting;
    EXPECT_NO_THROW(entry.server.WaitForConnections(connections[entry.name] + 1)) << m_Host.Text();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - swallowed[entry.name]);
    EXPECT_LE(took, bound);
    RecordProperty(std::string(entry.name) + "_new_connection_ms", static_cast<int>(took.count()));
  }
  for (const auto& entry : servers) {
    SCOPED_TRACE(entry.name);
    EXPECT_NO_THROW(entry.server.WaitForLogins(logins[entry.name] + 1)) << m_Host.Text();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - swallowed[entry.name]);
    RecordProperty(std::string(entry.name) + "_new_login_ms", static_cast<int>(took.count()));
  }

  // What the server never had ends reported as not created; the rest reads as the server has it.
  const auto ended = [&] {
    const auto last = Reported();
    const auto reads = [&](int64_t localID, auto... statuses) {
      return last.contains(localID) && ((last.at(localID) == statuses) || ...);
    };
    const auto filledAtServer = [&](int64_t localID) { return std::ranges::find(filled, localID) != filled.end(); };
    return std::ranges::all_of(unanswered, [&](int64_t id) { return reads(id, c_nNotCreated, c_nGone); }) &&
           std::ranges::all_of(acknowledged, [&](int64_t id) {
             return reads(id, static_cast<uint8_t>(filledAtServer(id) ? sandbox::TOrderState::osFilled
                                                                      : sandbox::TOrderState::osNew));
           });
  };
  EXPECT_TRUE(WaitUntil(ended)) << m_Host.Text();
  const auto last = Reported();
  for (const int64_t localID : unanswered) {
    EXPECT_NE(last.contains(localID) ? last.at(localID) : c_nClientCreated, c_nClientCreated) << "order " << localID;
  }
  EXPECT_EQ(routing.Orders().size(), acknowledged.size());
  // And the routing connection serves again.
  TConnectorSendOrder order = Order(1, 30.0, 100);
  int64_t localID = 0;
  ASSERT_TRUE(WaitUntil([&] { return (localID = SendOrder(&order)) > 0; })) << localID;
  EXPECT_EQ(routing.WaitForOrder(acknowledged.size() + 1).nLocalID, localID);
}

}  // namespace
}  // namespace velmar::test
