// A host that follows its orders only through the first-generation order-change callback, as the demo host does, with
// no history callback, through fifty connections cut at random bytes while it sends, cancels and changes orders and
// the server fills them: the last such callback of every order must read what the server holds, and an order that
// never reached the server must end reported as not created.
//
// Fifty drops in a row would have the library wait 10 s before each connection from the tenth on, so the host runs in
// a process of its own started with the option "-to 200", which sets every reconnection delay to 200 ms.
#include <gmock/gmock.h>

#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "e2e/faults/child_host.h"
#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

using sandbox::TKrovanServer;
using sandbox::TOrderState;

// The texts of the callback's status for each state of the server.
std::string StatusText(TOrderState state) {
  switch (state) {
    case TOrderState::osNew: return "New";
    case TOrderState::osPartiallyFilled: return "PartiallyFilled";
    case TOrderState::osFilled: return "Filled";
    case TOrderState::osCanceled: return "Canceled";
    case TOrderState::osRejected: return "Rejected";
    case TOrderState::osPendingNew: return "PendingNew";
    case TOrderState::osPartiallyFilledCanceled: return "PartiallyFilledCanceled";
  }
  return "?";
}

// The fields of a first-generation order change that matter here.
constexpr std::size_t c_nTradedQtd = 3;
constexpr std::size_t c_nVelmarID = 9;
constexpr std::size_t c_nStatus = 14;

class TDropsHost {
 public:
  explicit TDropsHost(std::uint32_t seed) : m_Random(seed) {
    m_Sandbox.Krovan().SetOrderHandling(sandbox::TOrderHandling::ohRest);
    m_Host.On("initialized",
              [](const THostCall&) { SetBrokerAccountListChangedCallback(THost::Record<"accountList">); });
    const std::u16string user = Wide(m_Sandbox.User().strLogin);
    const std::u16string password = Wide(m_Sandbox.User().strPassword);
    Require(DLLInitializeLogin(user.c_str(), password.c_str(), THost::Record<"state">, nullptr,
                               THost::Record<"orderChange">, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr) == BV_OK,
            "the library starts");
    Require(m_Host.WaitFor(fmt::format("accountList {} -1", sandbox::kBrokerID)), "the accounts arrive");
    Require(SubscribeTicker(u"PETR4", u"B") == BV_OK, "PETR4 is subscribed");
    m_Sandbox.Zephel().WaitForSubscription("PETR4", sandbox::TStream::stTrades);
  }
  ~TDropsHost() { DLLFinalize(); }
  TDropsHost(const TDropsHost&) = delete;
  TDropsHost& operator=(const TDropsHost&) = delete;

  // A round arms a cut somewhere in the next bytes of one connection, trades until it falls, and waits for the
  // library to log in again.
  void Round() {
    const bool market = m_Random() % 3 == 0;
    sandbox::TFrameServer& server =
        market ? static_cast<sandbox::TFrameServer&>(m_Sandbox.Zephel()) : m_Sandbox.Krovan();
    const int logins = server.LoginCount();
    server.DropAfterBytes(m_Random() % 1500);
    for (int step = 0; step < 40 && server.LoginCount() == logins && server.ConnectionCount() > 0; ++step) {
      TConnectorSendOrder order =
          PetrLimitOrder(Account(), m_strPassword.c_str(), 1 + m_Random() % 2, 30.0, 100 * (1 + m_Random() % 4));
      const int64_t localID = SendOrder(&order);
      if (localID > 0) m_lstSent.push_back(localID);
      if (m_Random() % 2) FillSomething();
      if (m_Random() % 4 == 0) AmendSomething();
      if (market) {
        // The client speaks to the market only to ask, so make it ask.
        Require(SubscribeTicker(u"VALE3", u"B") == BV_OK && UnsubscribeTicker(u"VALE3", u"B") == BV_OK,
                "VALE3 is subscribed and left");
      }
      if (step == 39) server.DropConnections();
    }
    server.WaitForLogins(logins + 1);
    if (market) m_Sandbox.Zephel().WaitForSubscription("PETR4", sandbox::TStream::stTrades);
  }

  // What differs between the last first-generation order change of each order and the server; empty when nothing.
  std::string Disagreements() {
    std::map<std::string, const THostCall*> last;
    const std::vector<THostCall> calls = m_Host.Calls("orderChange");
    for (const THostCall& call : calls) last[call.lstArguments[c_nVelmarID]] = &call;
    std::string text;
    std::set<int64_t> atServer;
    for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) {
      atServer.insert(order.nLocalID);
      const auto found = last.find(std::to_string(order.nLocalID));
      const std::string expected = fmt::format("{} {}", StatusText(order.State), order.FilledQuantity());
      const std::string heard = found == last.end() ? "nothing"
                                                    : fmt::format("{} {}", found->second->lstArguments[c_nStatus],
                                                                  found->second->lstArguments[c_nTradedQtd]);
      if (heard == expected) continue;
      // What the library itself reads tells a callback left out from an order gone wrong.
      TConnectorOrderOut out{.Version = 1};
      out.OrderID.LocalOrderID = order.nLocalID;
      const int32_t answer = GetOrderDetails(&out);
      text += fmt::format("order {}: heard {}, the server has {}; the library answers {} with status {}\n",
                          order.nLocalID, heard, expected, answer, int{out.OrderStatus});
    }
    for (const int64_t localID : m_lstSent) {
      if (atServer.contains(localID)) continue;
      const auto found = last.find(std::to_string(localID));
      const std::string heard = found == last.end() ? "nothing" : found->second->lstArguments[c_nStatus];
      if (heard != "OrderNotCreated")
        text += fmt::format("order {} never reached the server: heard {}\n", localID, heard);
    }
    return text;
  }

  bool WaitUntilAgreed() {
    return m_Host.WaitUntil([&] { return Disagreements().empty(); }, "orderChange");
  }

 private:
  TConnectorAccountIdentifier Account() const {
    return {.Version = 0, .BrokerID = sandbox::kBrokerID, .AccountID = m_strAccount.c_str()};
  }

  std::vector<sandbox::TOrder> Working() {
    std::vector<sandbox::TOrder> open;
    for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) {
      if (order.IsWorking()) open.push_back(order);
    }
    return open;
  }

  // Fills half of an order that the server holds open, in whole lots of 100, or its last lot. The library's own
  // cancels and changes reach the server meanwhile, so an order may have closed or shrunk since it was looked at:
  // then nothing is filled.
  void FillSomething() {
    const std::vector<sandbox::TOrder> open = Working();
    if (open.empty()) return;
    const sandbox::TOrder& order = open[m_Random() % open.size()];
    const int64_t quantity = order.OpenQuantity();
    try {
      m_Sandbox.Krovan().FillOrder(order.strClOrdID, quantity > 100 ? quantity / 200 * 100 : quantity, 30.0);
    } catch (const std::invalid_argument&) {
    }
  }

  // Cancels an order that the server holds open, or gives it a new price.
  void AmendSomething() {
    const std::vector<sandbox::TOrder> open = Working();
    if (open.empty()) return;
    const sandbox::TOrder& order = open[m_Random() % open.size()];
    const TConnectorOrderIdentifier id{.Version = 0, .LocalOrderID = order.nLocalID};
    if (m_Random() % 2) {
      TConnectorCancelOrder cancel{
          .Version = 1, .AccountID = Account(), .OrderID = id, .Password = m_strPassword.c_str()};
      SendCancelOrderV2(&cancel);
      return;
    }
    TConnectorChangeOrder change{.Version = 1,
                                 .AccountID = Account(),
                                 .OrderID = id,
                                 .Password = m_strPassword.c_str(),
                                 .Price = 29.0 + static_cast<double>(m_Random() % 3) * 0.5,
                                 .StopPrice = -1,
                                 .Quantity = order.Terms.nQuantity};
    SendChangeOrderV2(&change);
  }

  std::mt19937 m_Random;
  sandbox::TSandbox m_Sandbox;
  THost m_Host;
  const std::u16string m_strAccount = Wide(sandbox::kAccountID);
  const std::u16string m_strPassword = Wide(m_Sandbox.User().strRoutingPassword);
  std::vector<int64_t> m_lstSent;
};

// Under a sanitizer a drop and its new login take several times as long, and the run is cut to 15 drops, so that the
// whole fault program keeps to its time; other builds make all fifty.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int c_nDrops = 15;
#else
constexpr int c_nDrops = 50;
#endif

TEST(FirstGenerationDrops, TheLastOrderChangeOfEveryOrderReadsAsTheServerAfterFiftyDrops) {
  const std::uint32_t seed = FaultSeed();
  TChildHost child("firstGenerationDrops", fmt::format("{} {}", FaultRounds(c_nDrops), seed), {"-to", "200"});
  ASSERT_TRUE(child.Started());
  const std::optional<int> status = child.Wait(std::chrono::seconds(170));
  ASSERT_TRUE(status) << "the host did not end, seed " << seed;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << ", seed " << seed;
}

}  // namespace

int FollowFirstGenerationCallbacksThroughDrops(const std::string& mode) {
  std::istringstream words(mode);
  int rounds = 0;
  std::uint32_t seed = 0;
  words >> rounds >> seed;
  TDropsHost host(seed);
  for (int round = 0; round < rounds; ++round) host.Round();
  if (!host.WaitUntilAgreed()) {
    throw TChildFailure(fmt::format("after {} drops, seed {}:\n{}", rounds, seed, host.Disagreements()));
  }
  return 0;
}

}  // namespace velmar::test
