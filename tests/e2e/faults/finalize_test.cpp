// Orders that several host threads send just before DLLFinalize: when it returns, each has been acknowledged by the
// server or reported to the host as not sent. None is left unheard.
#include <gmock/gmock.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

constexpr uint8_t c_nClientCreated = 203;
constexpr uint8_t c_nNotCreated = 204;
constexpr uint8_t c_nGone = 255;  // the library no longer knows the order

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
      const uint8_t status = GetOrderDetails(&out) == BV_OK ? out.OrderStatus : c_nGone;
      const std::scoped_lock lock(m_csReported);
      m_dctReported[localID] = status;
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

  std::mutex m_csReported;
  std::map<int64_t, uint8_t> m_dctReported;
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
