// A day of thousands of orders in the history of the routing login, and again after a new login: the library takes
// each in once and tells the host of it, and what the server changed while the connection was down is what the host
// reads after. A lookup or a reordering that walked the day's orders for each order made this take minutes under the
// thread sanitizer.
#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// The client order ids of the orders that the host heard of.
std::mutex g_csHeard;
std::condition_variable g_cvHeard;
std::set<std::string> g_lstHeard;

void HearOrder(const TConnectorOrderIdentifier* order) {
  {
    const std::scoped_lock lock(g_csHeard);
    g_lstHeard.insert(Narrow(order->ClOrderID));
  }
  g_cvHeard.notify_all();
}

class LongHistory : public testing::Test {
 protected:
  ~LongHistory() override {
    DLLFinalize();
    KeepDataFolderOfAFailure(m_Sandbox.Setup().DataFolder());
    const std::scoped_lock lock(g_csHeard);
    g_lstHeard.clear();
  }

  static bool WaitUntilHeard(const std::vector<std::string>& clOrdIDs) {
    std::unique_lock lock(g_csHeard);
    return g_cvHeard.wait_for(lock, 60s, [&] {
      return std::ranges::all_of(clOrdIDs, [](const std::string& id) { return g_lstHeard.contains(id); });
    });
  }

  static uint8_t Status(const std::string& clOrdID) {
    const std::u16string id = Wide(clOrdID);
    TConnectorOrderOut out{.Version = 1};
    out.OrderID.ClOrderID = id.c_str();
    out.OrderID.LocalOrderID = -1;
    return GetOrderDetails(&out) == BV_OK ? out.OrderStatus : 255;
  }

  sandbox::TSandbox m_Sandbox;
  THost m_Host;
};

TEST_F(LongHistory, ADayOfThousandsOfOrdersReachesTheHostAtLoginAndAfterANewLogin) {
  sandbox::TKrovanServer& server = m_Sandbox.Krovan();
  std::vector<std::string> resting;
  for (int index = 0; index < 2000; ++index) {
    const bool buy = index % 2 == 0;
    const std::string id = server.PlaceOrder({.strTicker = "PETR4",
                                              .Terms = {.Side = buy ? sandbox::TSide::sdBuy : sandbox::TSide::sdSell,
                                                        .dPrice = buy ? 20.0 : 40.0,
                                                        .nQuantity = 100}});
    server.AcceptOrder(id);
    resting.push_back(id);
  }
  // Some closed before the login, so that the day holds closed orders before the open ones.
  for (std::size_t index = 0; index < resting.size(); index += 7) server.CancelOrder(resting[index]);

  m_Host.On("initialized", [](const THostCall&) {
    SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
    SetOrderCallback(HearOrder);
  });
  ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
  ASSERT_TRUE(WaitUntilHeard(resting)) << g_lstHeard.size() << " of " << resting.size();
  EXPECT_EQ(Status(resting[0]), static_cast<uint8_t>(sandbox::TOrderState::osCanceled));
  EXPECT_EQ(Status(resting[1]), static_cast<uint8_t>(sandbox::TOrderState::osNew));

  // While the routing connection is down, the server fills some and cancels others.
  const int logins = server.LoginCount();
  server.DropConnections();
  std::vector<std::string> filled;
  std::vector<std::string> canceled;
  for (std::size_t index = 1; index < resting.size(); index += 50) {
    if (index % 7 == 0) continue;
    server.FillOrder(resting[index], 100, index % 2 == 0 ? 20.0 : 40.0);
    filled.push_back(resting[index]);
    if (index + 1 < resting.size() && (index + 1) % 7 != 0) {
      server.CancelOrder(resting[index + 1]);
      canceled.push_back(resting[index + 1]);
    }
  }
  server.WaitForLogins(logins + 1);
  const auto readsAsTheServer = [&] {
    return std::ranges::all_of(filled,
                               [](const std::string& id) {
                                 return Status(id) == static_cast<uint8_t>(sandbox::TOrderState::osFilled);
                               }) &&
           std::ranges::all_of(canceled, [](const std::string& id) {
             return Status(id) == static_cast<uint8_t>(sandbox::TOrderState::osCanceled);
           });
  };
  {
    // Looked at again after each order that the host hears of.
    std::unique_lock lock(g_csHeard);
    EXPECT_TRUE(g_cvHeard.wait_for(lock, 60s, readsAsTheServer));
  }
  EXPECT_THAT(m_Sandbox.Faults(), testing::IsEmpty());
}

}  // namespace
}  // namespace velmar::test
