// A server that stops answering just as the library reconnects swallows the login; the heartbeats that come once it
// answers again carry no login result. The login timer gives that login up, and the next connection logs in.
// Orders that went to the silent routing server end reported as not created.
#include <gmock/gmock.h>

#include <map>
#include <mutex>

#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// The login time-out and one reconnection delay, with room for a busy machine.
constexpr std::chrono::milliseconds c_NewLogin = 10s + 10s;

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
  // The market connection exists once the host asks for market data.
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  m_Sandbox.Zephel().WaitForSubscription("PETR4", sandbox::TStream::stTrades);

  std::map<std::string, int> logins;
  std::map<std::string, std::size_t> loginFrames;
  for (const auto& entry : servers) {
    logins[entry.name] = entry.server.LoginCount();
    loginFrames[entry.name] = entry.server.Received(entry.loginFrame).size();
    entry.server.SetStalled(true);
  }
  // Accepted while the routing connection is up, never answered by the silent server.
  std::vector<int64_t> sent;
  for (int index = 0; index < 20; ++index) {
    TConnectorSendOrder order = Order(1 + index % 2, 30.0, 100);
    const int64_t localID = SendOrder(&order);
    ASSERT_GT(localID, 0) << index;
    sent.push_back(localID);
  }
  for (const auto& entry : servers) entry.server.DropConnections();
  for (const auto& entry : servers) {
    SCOPED_TRACE(entry.name);
    entry.server.WaitForFrame(entry.loginFrame, loginFrames[entry.name] + 1);
  }
  for (const auto& entry : servers) entry.server.SetStalled(false);

  for (const auto& entry : servers) {
    SCOPED_TRACE(entry.name);
    EXPECT_NO_THROW(entry.server.WaitForLogins(logins[entry.name] + 1, c_NewLogin)) << m_Host.Text();
  }

  // The routing server never had the orders: after the new login each ends reported as not created.
  const auto ended = [&] {
    const auto last = Reported();
    return std::ranges::all_of(sent, [&](int64_t localID) {
      return last.contains(localID) && (last.at(localID) == c_nNotCreated || last.at(localID) == c_nGone);
    });
  };
  EXPECT_TRUE(WaitUntil(ended)) << m_Host.Text();
  for (const int64_t localID : sent) {
    const auto last = Reported();
    EXPECT_NE(last.contains(localID) ? last.at(localID) : c_nClientCreated, c_nClientCreated) << "order " << localID;
  }
  EXPECT_THAT(m_Sandbox.Krovan().Orders(), testing::IsEmpty());
  // And the routing connection serves again.
  TConnectorSendOrder order = Order(1, 30.0, 100);
  int64_t localID = 0;
  ASSERT_TRUE(WaitUntil([&] { return (localID = SendOrder(&order)) > 0; })) << localID;
  EXPECT_EQ(m_Sandbox.Krovan().WaitForOrder().nLocalID, localID);
}

}  // namespace
}  // namespace velmar::test
