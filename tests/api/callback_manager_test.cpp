#include "api/connector_callback_manager.h"
#include "api/connector_thread.h"
#include "api/export_support.h"
#include "model/routing/order_records.h"
#include "running_library.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using enum BrivantoServiceType;

TDataSerieQuote Trade() { return {TDataSerieIdentifier::CreateTradeSerie({"PETR4", 'B'}), IntraSignal{}}; }

int32_t Health() {
  int32_t state = -1;
  EXPECT_EQ(GetHealthStatus(&state), BV_OK);
  return state;
}

class CallbackManager : public TRunningLibrary {
 protected:
  void SetUp() override {
    Start();
    SetHealthCallback(THost::Record<"health">);
  }

  void TearDown() override {
    m_Release.Set();
    DLLFinalize();
  }

  // Returns once the connector thread is inside a host callback, where it stays until m_Release.
  void HoldConnectorThread() {
    host.On("held", [this](const THostCall&) { m_Release.Wait(); });
    SetKrovanResultCallback(THost::Record<"held">);
    PostTask(g_nConnectorThreadID, [] { g_ConnectorCallbacks.load()->InvokeKrovanResultCallback("hold"); });
    ASSERT_TRUE(host.WaitFor("held"));
  }

  // Lets time pass, a second at a time, while trades keep arriving.
  bool TradeUntil(std::string_view call) {
    return WaitUntil([&] {
      g_ConnectorSender.load()->AddQuoteRTSafe(Trade());
      if (m_Release.IsSet()) Settle(g_nConnectorThreadID);
      clock.Advance(1s);
      return host.Count(call) > 0;
    });
  }

  TTestClock clock;
  TEvent m_Release;
};

TEST_F(CallbackManager, LoginResultsBecomeStatesOnTheConnectorThread) {
  // Results from 30 to 254 are unknown and logged; others without a state of their own are not.
  for (const int code : {14, 9, 8, 12, 40, 1, 5, 255, 29, 30, 254, 0}) PostLoginResult(code);
  std::thread::id connector;
  RunOn(g_nConnectorThreadID, [&] { connector = std::this_thread::get_id(); });

  EXPECT_THAT(host.Texts("state 0"),
              ElementsAre("state 0 1", "state 0 2", "state 0 3", "state 0 4", "state 0 200", "state 0 1", "state 0 200",
                          "state 0 200", "state 0 200", "state 0 200", "state 0 200", "state 0 0"));
  for (const THostCall& call : host.Calls()) EXPECT_EQ(call.Thread, connector);
  EXPECT_EQ(Occurrences(FinalLog(), "TConnectorCallbackManager.LoginResult: [UnknownResult] | Result="), 3);
}

TEST_F(CallbackManager, OnlyRoutingAndMarketDataConnectionsAreReportedEvenToAHostThatThrows) {
  host.On("state", [](const THostCall&) { throw std::runtime_error("host failure"); });
  for (const auto service : {nstKrovan, nstInfo, nstZephelReplay, nstZephel}) {
    SafePostMessage(g_LoginManagerHandle, WM_CONNECTION_STATE,
                    ConnectionStateRec{.csState = TConnectionState::csConnectedWaiting, .nstClient = service});
  }
  Settle(g_nConnectorThreadID);
  EXPECT_THAT(host.Texts(), ElementsAre("state 1 2", "state 2 2"));

  const std::string log = FinalLog();
  EXPECT_THAT(log, HasSubstr("TConnectorCallbackManager.InvokeStateCallback: host failure"));
  EXPECT_EQ(Occurrences(log, "ServerConnectionChange: [UnknownService]"), 1);
}

TEST_F(CallbackManager, TextsAndErrorsReachTheHost) {
  // The error goes out as a silent report, taken here as it is made: the lines that the log gives such reports are
  // counted for the whole process, and earlier tests may have used them up.
  const TLogCapture log;
  SetKrovanResultCallback(THost::Record<"text">);
  g_ConnectorCallbacks.load()->InvokeKrovanResultCallback(KrovanTextMessageRec{40000, 3, 2, "Mercado fechado"});
  g_ConnectorCallbacks.load()->InvokeKrovanResultCallback("Sem senha");
  ReportConnectorErrorMessage("SendOrder", "no account");
  EXPECT_THAT(host.Texts(), ElementsAre("text 40000/3/2/Mercado fechado", "text -1/0/0/Sem senha", "error no account"));
  EXPECT_EQ(log.Count("#Silent#SendOrder | ErrorMessage=\"no account\""), 1) << log.Text();
}

TEST_F(CallbackManager, TradesAreDrainedInBatchesOfTwoHundred) {
  HoldConnectorThread();
  const std::int32_t before = GetConnectorMessageCount();
  for (int i = 0; i < 450; ++i) g_ConnectorSender.load()->AddQuoteRTSafe(Trade());
  m_Release.Set();
  ASSERT_TRUE(WaitUntil([&] { return GetConnectorMessageCount() >= before + 3 && !ConnectorHeartbeat(); }));
  EXPECT_LT(GetConnectorMessageCount(), before + 20);  // the other managers may have had a few
}

TEST_F(CallbackManager, AManagerThatIsNotRunningDropsWhatItIsGiven) {
  const auto manager = GetConnectorCallback();
  DLLFinalize();
  EXPECT_EQ(g_ConnectorSender.load(), nullptr);
  manager->AddQuoteRTSafe(Trade());
  manager->AddOfferBookSafe({});
  EXPECT_EQ(manager->GetHealthState(), shsResponsive);
}

TEST_F(CallbackManager, AHeldConnectorThreadIsReportedAndSoIsItsRecovery) {
  HoldConnectorThread();
  ASSERT_TRUE(TradeUntil("state 2 6"));
  ASSERT_TRUE(TradeUntil("health 1"));
  EXPECT_EQ(Health(), shsFrozen);

  m_Release.Set();
  ASSERT_TRUE(TradeUntil("state 2 4"));
  ASSERT_TRUE(TradeUntil("health 0"));
  EXPECT_EQ(Health(), shsResponsive);
  EXPECT_THAT(host.Texts("health"), ElementsAre("health 1", "health 0"));
}

TEST_F(CallbackManager, AnIdleLibraryThatNeverLoggedInStaysResponsive) {
  int polls = 0;
  ASSERT_TRUE(WaitUntil([&] {
    if (ConnectorHeartbeat()) return false;
    clock.Advance(5s);
    return ++polls == 60;
  }));
  EXPECT_EQ(Health(), shsResponsive);
  EXPECT_EQ(host.Count("health"), 0U);
}

TEST_F(CallbackManager, AWatchdogHeldByTheHostDoesNotHoldUpTheReleaseAndIsJoinedLast) {
  std::atomic<bool> sawRelease = false;
  host.On("health", [&](const THostCall&) {
    sawRelease = WaitUntil([] { return SetHealthCallback(nullptr) == BV_NOT_INITIALIZED; });
  });
  HoldConnectorThread();
  ASSERT_TRUE(TradeUntil("health 1"));
  m_Release.Set();

  EXPECT_THAT(FinalLog(),
              HasSubstr("TEngineHealthWatchdog.Stop: timeout 2000ms aguardando thread. Provavel deadlock."));
  EXPECT_TRUE(sawRelease);
}

TEST(SubscriptionRegisters, AnAssetIsActiveWhileAnythingOfItIsWanted) {
  const TDataSerieIdentifier trades = Trade().DataSerieID;
  TDLLAssetRegister asset(trades.AssetID);
  EXPECT_EQ(asset.GetSerieState(trades), TSubscriptionState::ssInactive);
  const auto serie = asset.m_DataSeries.Add(trades, std::make_shared<TDLLSerieRegister>(trades));
  EXPECT_TRUE(asset.IsInactive());

  for (auto* state :
       {&serie->m_State, &asset.m_ssAdjust, &asset.m_ssTinyBook, &asset.m_ssPriceBook, &asset.m_ssOfferBook}) {
    *state = TSubscriptionState::ssUnsubscribed;
    EXPECT_TRUE(asset.IsActive());
    *state = TSubscriptionState::ssInactive;
  }
}

}  // namespace
}  // namespace velmar::test
