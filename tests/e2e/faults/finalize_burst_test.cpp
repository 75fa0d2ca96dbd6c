// DLLFinalize right after a burst of ten thousand orders from eight host threads, far more than the routing server
// takes in before the library gives it up: when it returns, each accepted order has been acknowledged by the server or
// reported to the host as not sent, and none is left as the client created it.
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

// Each answer of the server costs the library time in proportion to the orders of the account, so the burst is cut
// to a tenth in the builds without optimisation and under a sanitizer, where it would take minutes and the whole
// fault program would not keep to its time; the release build sends the full ten thousand.
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int c_nOrdersPerThread = 125;
#else
constexpr int c_nOrdersPerThread = 1250;
#endif
constexpr int c_nThreads = 8;

class FinalizeBurst : public TTradingHost {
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
  ~FinalizeBurst() override { DLLFinalize(); }

  std::mutex m_csReported;
  std::map<int64_t, uint8_t> m_dctReported;
};

TEST_F(FinalizeBurst, TenThousandOrdersFromEightThreadsEndAcknowledgedOrReportedNotSent) {
  std::mutex lock;
  std::vector<int64_t> accepted;
  {
    std::vector<std::jthread> senders;
    for (int thread = 0; thread < c_nThreads; ++thread) {
      senders.emplace_back([&, thread] {
        for (int index = 0; index < c_nOrdersPerThread; ++index) {
          TConnectorSendOrder order = Order(1 + (thread + index) % 2, 30.0, 100);
          const int64_t localID = SendOrder(&order);
          if (localID <= 0) continue;
          const std::scoped_lock added(lock);
          accepted.push_back(localID);
        }
      });
    }
  }
  ASSERT_EQ(accepted.size(), static_cast<std::size_t>(c_nThreads * c_nOrdersPerThread));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(DLLFinalize(), BV_OK);
  const auto took = std::chrono::steady_clock::now() - start;
  RecordProperty("finalize_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

  std::map<int64_t, sandbox::TOrder> atServer;
  for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) atServer.emplace(order.nLocalID, order);
  const std::scoped_lock reported(m_csReported);
  int acknowledged = 0;
  int notSent = 0;
  for (const int64_t localID : accepted) {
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
  EXPECT_EQ(acknowledged + notSent, static_cast<int>(accepted.size()));
}

}  // namespace
}  // namespace velmar::test
