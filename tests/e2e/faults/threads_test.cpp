// Eight host threads calling every kind of export while trades and books stream in, callbacks that call exports,
// and a callback that waits for a host thread that is inside SendOrder. Nothing may deadlock, and no order may be
// lost. Run under the thread sanitizer, this is also the search for races between the host's threads and the
// library's.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "e2e/faults/faults.h"
#include "sandbox/market_player.h"

namespace velmar::test {
namespace {

using sandbox::TStream;
using std::chrono::steady_clock;
using testing::IsEmpty;

class Threads : public TTradingHost {
 protected:
  void SetUp() override {
    m_Sandbox.Krovan().SetOrderHandling(sandbox::TOrderHandling::ohRest);
    TTradingHost::SetUp();
    // A callback that reads the library back.
    m_Host.On("trade", [](const THostCall&) {
      int32_t health = 0;
      GetHealthStatus(&health);
    });
    m_Host.On("order", [this](const THostCall& call) { WaitForASender(call); });
  }
  ~Threads() override { DLLFinalize(); }

  // The first order callback waits until a host thread has gone through SendOrder. A callback that held the lock
  // that SendOrder needs would wait for ever.
  void WaitForASender(const THostCall&) {
    std::unique_lock lock(m_csHandshake);
    if (m_bCallbackWaited) return;
    m_bCallbackWaited = true;
    m_bCallbackWaiting = true;
    m_Handshake.notify_all();
    m_bSenderDone = m_Handshake.wait_for(lock, std::chrono::seconds(30), [&] { return m_bSenderPassed; });
    m_bCallbackReturned = true;
    m_Handshake.notify_all();
  }

  // Whether the waiting callback saw the sender pass. The sender's flag is set before the callback wakes up, so
  // this waits for the callback to have returned before it reads the answer.
  bool CallbackSawTheSender() {
    std::unique_lock lock(m_csHandshake);
    if (!m_bCallbackWaited) return false;
    m_Handshake.wait_for(lock, std::chrono::seconds(30), [&] { return m_bCallbackReturned; });
    return m_bSenderDone;
  }

  int64_t SendOne(uint8_t side, int64_t quantity) {
    TConnectorSendOrder order = Order(side, 30.0, quantity);
    const int64_t localID = SendOrder(&order);
    if (localID > 0) ++m_nSent;
    return localID;
  }

  // One export picked at random, with its outputs read.
  void CallSomething(std::mt19937& random) {
    switch (random() % 8) {
      case 0: SendOne(1 + random() % 2, 100); break;
      case 1: {
        TConnectorOrderOut out{.Version = 1};
        out.OrderID.LocalOrderID = m_nLastLocalID;
        GetOrderDetails(&out);
        break;
      }
      case 2: {
        TConnectorTradingAccountPosition position{.Version = 2,
                                                  .AccountID = Account(),
                                                  .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                                                  .PositionType = 1};
        GetPositionV2(&position);
        break;
      }
      case 3: EXPECT_EQ(SubscribeTicker(u"VALE3", u"B"), BV_OK); break;
      case 4: EXPECT_EQ(UnsubscribeTicker(u"VALE3", u"B"), BV_OK); break;
      case 5: EXPECT_EQ(SubscribeOfferBook(u"PETR4", u"B"), BV_OK); break;
      case 6: {
        double date = 0;
        int32_t parts[7];
        EXPECT_EQ(GetServerClock(&date, &parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5], &parts[6]),
                  BV_OK);
        break;
      }
      default: {
        void* buffer = GetPosition(m_strAccount.c_str(), u"1001", u"PETR4", u"B");
        if (buffer) {
          int32_t header[2];
          std::memcpy(header, buffer, sizeof header);
          FreePointer(buffer, header[1]);
        }
      }
    }
  }

  std::mutex m_csHandshake;
  std::condition_variable m_Handshake;
  bool m_bCallbackWaited = false;
  bool m_bCallbackWaiting = false;
  bool m_bSenderPassed = false;
  bool m_bSenderDone = false;
  bool m_bCallbackReturned = false;
  std::atomic<int> m_nSent = 0;
  std::atomic<int64_t> m_nLastLocalID = 0;
};

TEST_F(Threads, EightHostThreadsAndTheStreamsNeitherDeadlockNorLoseAnOrder) {
  ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
  m_Sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades);

  // The callback that waits, and the host thread that it waits for.
  std::jthread sender([&] {
    {
      std::unique_lock lock(m_csHandshake);
      if (!m_Handshake.wait_for(lock, std::chrono::seconds(30), [&] { return m_bCallbackWaiting; })) return;
    }
    m_nLastLocalID = SendOne(1, 100);
    const std::scoped_lock lock(m_csHandshake);
    m_bSenderPassed = true;
    m_Handshake.notify_all();
  });
  m_nLastLocalID = SendOne(2, 100);

  const char* seconds = std::getenv("VELMAR_FAULTS_SECONDS");
  const auto deadline = steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 0);
  const int calls = FaultRounds(150);
  std::vector<std::jthread> hosts;
  for (int thread = 0; thread < 8; ++thread) {
    hosts.emplace_back([&, thread] {
      std::mt19937 random(m_nSeed + thread);
      for (int call = 0; call < calls || steady_clock::now() < deadline; ++call) CallSomething(random);
    });
  }
  sandbox::TMarketPlayer market(m_Sandbox.Zephel(), sandbox::DefaultInstruments(), m_Sandbox.Now(), m_nSeed);
  for (int step = 0; step < 200; ++step) market.Step();
  for (std::jthread& host : hosts) host.join();
  sender.join();

  EXPECT_TRUE(CallbackSawTheSender()) << "the callback waited in vain for SendOrder";
  // After a long run the server may be far behind: wait for as long as it keeps catching up.
  const auto sent = static_cast<std::size_t>(m_nSent.load());
  for (std::size_t had = sent + 1, now = m_Sandbox.Krovan().Orders().size(); now < sent && now != had;
       had = now, now = m_Sandbox.Krovan().Orders().size()) {
    try {
      m_Sandbox.Krovan().WaitForOrder(sent);
    } catch (const std::exception&) {
      // Still behind after the patience of one wait; the loop asks whether it moved.
    }
  }
  EXPECT_EQ(m_Sandbox.Krovan().Orders().size(), sent) << "seed " << m_nSeed;
  RecordProperty("orders", m_nSent.load());
  EXPECT_THAT(m_Sandbox.Faults(), IsEmpty());
}

}  // namespace
}  // namespace velmar::test
