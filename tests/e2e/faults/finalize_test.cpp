// Orders that several host threads send just before DLLFinalize: when it returns, each has been acknowledged by the
// server or reported to the host as not sent. None is left unheard.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

constexpr uint8_t c_nNew = 0;
constexpr uint8_t c_nClientCreated = 203;
constexpr uint8_t c_nNotCreated = 204;
constexpr uint8_t c_nGone = 255;  // the library no longer knows the order
constexpr uint8_t c_nResultSentToProxy = 2;
constexpr uint8_t c_nResultNotConnected = 1;

class Finalize : public TTradingHost {
 protected:
  void SetUp() override {
    m_Sandbox.Krovan().SetOrderHandling(sandbox::TOrderHandling::ohRest);
    TTradingHost::SetUp();
    // The status that the host reads in each order's callbacks, the last one standing.
    m_Host.On("order", [this](const THostCall& call) {
      const int64_t localID = std::stoll(call.lstArguments[0]);
      TConnectorOrderOut out{.Version = 1};
      out.OrderID.LocalOrderID = localID;
      const bool known = GetOrderDetails(&out) == BV_OK;
      const std::scoped_lock lock(m_csReported);
      m_dctReported[localID] = known ? out.OrderStatus : c_nGone;
      if (known) m_dctReportedPrice[localID] = out.Price;
    });
  }
  // The order callback reads this fixture's members, so the library goes first.
  ~Finalize() override { DLLFinalize(); }

  // Sends `perThread` orders from each of `threads` host threads at once; returns the local ids accepted.
  std::vector<int64_t> SendFromThreads(int threads, int perThread) {
    std::mutex lock;
    std::vector<int64_t> accepted;
    std::vector<std::jthread> senders;
    for (int thread = 0; thread < threads; ++thread) {
      senders.emplace_back([&, thread] {
        for (int index = 0; index < perThread; ++index) {
          TConnectorSendOrder order = Order(1 + (thread + index) % 2, 30.0, 100);
          const int64_t localID = SendOrder(&order);
          if (localID <= 0) continue;
          const std::scoped_lock added(lock);
          accepted.push_back(localID);
        }
      });
    }
    senders.clear();
    return accepted;
  }

  uint8_t Reported(int64_t localID) {
    const std::scoped_lock lock(m_csReported);
    return m_dctReported.contains(localID) ? m_dctReported.at(localID) : c_nGone;
  }

  // The codes of the results that the host heard of a request, oldest first.
  std::vector<int> ResultCodes(int64_t messageID) const {
    std::vector<int> codes;
    for (const THostCall& call : m_Host.Calls("result")) {
      // Broker, local id, client order id, message id and code come before the message, which may hold anything.
      std::vector<std::string> fields;
      std::size_t from = 0;
      for (int field = 0; field < 5; ++field) {
        const std::size_t slash = call.lstArguments[0].find('/', from);
        fields.push_back(call.lstArguments[0].substr(from, slash - from));
        from = slash + 1;
      }
      if (std::stoll(fields[3]) == messageID) codes.push_back(std::stoi(fields[4]));
    }
    return codes;
  }

  std::mutex m_csReported;
  std::map<int64_t, uint8_t> m_dctReported;
  std::map<int64_t, double> m_dctReportedPrice;
};

// An answering server acknowledges the orders within the wait; a stalled one answers nothing, and every order is
// then reported as not sent.
class FinalizeWith : public Finalize, public testing::WithParamInterface<bool> {};

TEST_P(FinalizeWith, EveryOrderSentJustBeforeEndsAcknowledgedOrReportedNotSent) {
  const bool stalled = GetParam();
  if (stalled) m_Sandbox.Krovan().SetStalled(true);
  const std::vector<int64_t> sent = SendFromThreads(8, 50);
  ASSERT_EQ(sent.size(), 400u);
  ASSERT_EQ(DLLFinalize(), BV_OK);

  std::map<int64_t, sandbox::TOrder> atServer;
  for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) atServer.emplace(order.nLocalID, order);
  const std::scoped_lock lock(m_csReported);
  int acknowledged = 0;
  for (const int64_t localID : sent) {
    ASSERT_TRUE(m_dctReported.contains(localID)) << "order " << localID << " was never reported";
    const uint8_t status = m_dctReported.at(localID);
    EXPECT_NE(status, c_nClientCreated) << "order " << localID;
    if (status == c_nNotCreated || status == c_nGone) continue;
    // Whatever else the host read last, the server holds the order.
    ++acknowledged;
    EXPECT_TRUE(atServer.contains(localID)) << "order " << localID << " reads " << int{status};
  }
  // The answering server gets every order within the wait, however loaded the machine.
  EXPECT_EQ(acknowledged, stalled ? 0 : 400);
  m_Sandbox.Krovan().SetStalled(false);
}

INSTANTIATE_TEST_SUITE_P(Servers, FinalizeWith, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Stalled" : "Answering"); });

// A cancel and a change that the library sent and that the stalled server never answered end at DLLFinalize as those
// of a lost connection do: the host hears that each was not sent, and reads each order last as it was before, open at
// its price, as the server still holds it.
TEST_F(Finalize, ACancelAndAChangeThatTheStalledServerNeverAnsweredEndWithTheirOrdersAsTheyWere) {
  TConnectorSendOrder first = Order(1, 30.0, 100), second = Order(1, 30.5, 100);
  const int64_t cancelled = SendOrder(&first), changed = SendOrder(&second);
  ASSERT_GT(cancelled, 0);
  ASSERT_GT(changed, 0);
  ASSERT_TRUE(WaitUntil([&] { return Reported(cancelled) == c_nNew && Reported(changed) == c_nNew; })) << m_Host.Text();

  m_Sandbox.Krovan().SetStalled(true);
  TConnectorCancelOrder cancel{.Version = 1, .AccountID = Account(), .Password = m_strPassword.c_str()};
  cancel.OrderID.LocalOrderID = cancelled;
  ASSERT_EQ(SendCancelOrderV2(&cancel), BV_OK);
  TConnectorChangeOrder change{.Version = 1,
                               .AccountID = Account(),
                               .Password = m_strPassword.c_str(),
                               .Price = 29.5,
                               .StopPrice = -1,
                               .Quantity = 100};
  change.OrderID.LocalOrderID = changed;
  ASSERT_EQ(SendChangeOrderV2(&change), BV_OK);
  // Both went out: the routing client says so of each.
  ASSERT_TRUE(WaitUntil(
      [&] {
        return std::ranges::count(ResultCodes(cancel.MessageID), c_nResultSentToProxy) == 1 &&
               std::ranges::count(ResultCodes(change.MessageID), c_nResultSentToProxy) == 1;
      },
      "result"))
      << m_Host.Text();
  ASSERT_EQ(Reported(cancelled), c_nClientCreated);
  ASSERT_EQ(Reported(changed), c_nClientCreated);

  ASSERT_EQ(DLLFinalize(), BV_OK);

  for (const int64_t messageID : {cancel.MessageID, change.MessageID}) {
    const std::vector<int> codes = ResultCodes(messageID);
    ASSERT_FALSE(codes.empty()) << messageID;
    EXPECT_EQ(codes.back(), c_nResultNotConnected) << messageID << "\n" << m_Host.Text();
  }
  EXPECT_EQ(Reported(cancelled), c_nNew);
  EXPECT_EQ(Reported(changed), c_nNew);
  {
    const std::scoped_lock lock(m_csReported);
    EXPECT_EQ(m_dctReportedPrice[changed], 30.5);
  }
  for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) {
    if (order.nLocalID == cancelled || order.nLocalID == changed) {
      EXPECT_TRUE(order.IsOpen()) << order.nLocalID;
    }
  }
  m_Sandbox.Krovan().SetStalled(false);
}

// Ten thousand orders from eight threads, far more than the routing server takes in before the library gives it up.
// Each answer that the library handles costs the same however many orders the account holds, so the answers that
// arrived and the orders left unanswered are all dealt with soon after the wait; a cost that grew with the account's
// orders took over a minute here. Under a sanitizer an order costs many times what it costs elsewhere, and the burst
// is cut to a tenth so that the whole fault program keeps to its time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int c_nBurstPerThread = 125;
#else
constexpr int c_nBurstPerThread = 1250;
#endif
// The 5 s wait, and what the library then does with the answers and the unanswered orders: about 10 s in the build
// without optimisation on a loaded machine.
constexpr auto c_BurstFinalizeLimit = std::chrono::seconds(60);

TEST_F(Finalize, TenThousandOrdersFromEightThreadsEndAcknowledgedOrReportedNotSentSoonAfterTheWait) {
  const std::vector<int64_t> sent = SendFromThreads(8, c_nBurstPerThread);
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(8 * c_nBurstPerThread));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(DLLFinalize(), BV_OK);
  const auto took = std::chrono::steady_clock::now() - start;
  RecordProperty("finalize_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, c_BurstFinalizeLimit);

  std::map<int64_t, sandbox::TOrder> atServer;
  for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) atServer.emplace(order.nLocalID, order);
  const std::scoped_lock lock(m_csReported);
  int acknowledged = 0;
  int notSent = 0;
  for (const int64_t localID : sent) {
    ASSERT_TRUE(m_dctReported.contains(localID)) << "order " << localID << " was never reported";
    const uint8_t status = m_dctReported.at(localID);
    ASSERT_NE(status, c_nClientCreated) << "order " << localID;
    if (status == c_nNotCreated || status == c_nGone) {
      ++notSent;
      continue;
    }
    // Acknowledged: the server holds it.
    ++acknowledged;
    EXPECT_TRUE(atServer.contains(localID)) << "order " << localID << " reads " << int{status};
  }
  RecordProperty("acknowledged", acknowledged);
  RecordProperty("not_sent", notSent);
}

}  // namespace
}  // namespace velmar::test
