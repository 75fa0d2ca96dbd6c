#include "routing/manager/roteamento_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <tuple>

#include "core/engine_lock.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/registry_keys.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/algo_requests.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/simulator_records.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/brokers_file.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_listeners.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/backoffice/notas_corretagem_dll.h"
#include "routing/manager/failing_allocations.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/copy_service.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/quiet_routing_listener.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

KrovanOrderRec Report(std::string clOrdID, std::int64_t eventID, TDateTime lastUpdate, std::string sub = "S") {
  KrovanOrderRec order;
  order.nBrokerID = 88;
  order.strAccountID = "A";
  order.strSubAccountID = std::move(sub);
  order.strClOrdID = std::move(clOrdID);
  order.nMessageID = 5;
  order.nVelmarID = -1;
  order.nEventID = eventID;
  order.dtLastUpdate = lastUpdate;
  return order;
}

TServerTimeMarker Alive(TDateTime serverTime) {
  return TServerTimeMarker::Create(TServerTime::FromDateTime(serverTime), TTimeMarker::Create());
}

// A manager on the test's thread. Its window's messages wait in that thread's loop until the test pumps it.
class RoteamentoManager : public testing::Test {
 protected:
  // What earlier tests left on this thread's loop is out of the way.
  RoteamentoManager() { PumpMessages(); }
  ~RoteamentoManager() override { ResetRuntimeGlobals(); }

  // The wake-ups and posts that wait for the manager's window.
  std::size_t Waiting() const { return TMessageLoop::Current().PendingCount(); }

  TTempDataFolder m_Data;
  TTestClock m_Clock{EncodeDateTime(2026, 12, 28, 12, 0, 0, 0)};
  TLogCapture m_Log;
  std::optional<TRoteamentoManager> m_Manager{std::in_place, nullptr, g_DataLoader};
};

TEST_F(RoteamentoManager, ReportsOfOneOrderCollapseWithOneWakeUp) {
  m_Manager->Intake().SafeAddFullOrder(Report("C1", 1, 1.0));
  m_Manager->Intake().SafeAddFullOrder(Report("C1", 2, 2.0));
  EXPECT_EQ(Waiting(), 1u);
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.SafeAddFullOrder : BrokerID=88 Conta=A SubConta=S ClOrdID=C1 TaskID=0 "
                        "WalletID=0 MessageID=5 VelmarID=-1 HedgeID=0 CrossID= Status="),
            1)
      << m_Log.Text();
  EXPECT_EQ(m_Log.Count(" Found=True"), 1);

  // Neither a stale report nor one of another sub-account takes a place.
  m_Manager->Intake().SafeAddFullOrder(Report("C1", 1, 1.5));
  m_Manager->Intake().SafeAddFullOrder(Report("C1", 3, 3.0, "T"));
  EXPECT_EQ(m_Log.Count(" Found=True"), 1);
  EXPECT_EQ(Waiting(), 1u);
  PumpMessages();
}

// The line of a report that replaced a waiting one shows the report as it came: its own unknown message id, not the
// one that it keeps of the report that it replaced.
TEST_F(RoteamentoManager, AReplacingReportsLineShowsItAsItCame) {
  m_Manager->Intake().SafeAddFullOrder(Report("C1", 1, 1.0));
  KrovanOrderRec newer = Report("C1", 2, 2.0);
  newer.nMessageID = -1;
  newer.strCrossID = "X9";
  m_Manager->Intake().SafeAddFullOrder(std::move(newer));
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.SafeAddFullOrder : BrokerID=88 Conta=A SubConta=S ClOrdID=C1 TaskID=0 "
                        "WalletID=0 MessageID=-1 VelmarID=-1 HedgeID=0 CrossID=X9 Status="),
            1)
      << m_Log.Text();
  EXPECT_EQ(m_Log.Count(" Found=True"), 1);
  EXPECT_EQ(Waiting(), 1u);
  PumpMessages();
}

// A result handed over as a record, or made where the intake lends its room, as the Krovan decoders make it.
void AddResult(TRoutingIntake& intake, bool bLent, KrovanMessageResultRec result) {
  if (!bLent) return intake.SafeAddOrderResult(std::move(result));
  TOrderResultLoan loan = intake.LendOrderResult();
  ASSERT_TRUE(loan);
  *loan = std::move(result);
  intake.SafeAddLentOrderResult(std::move(loan));
}

TEST_F(RoteamentoManager, ResultsMergeIntoTheLastResultOfTheirMessage) {
  for (const bool bLent : {false, true}) {
    SCOPED_TRACE(bLent ? "lent" : "moved");
    m_Log.Take();
    const std::int64_t id = bLent ? 8 : 7;
    AddResult(
        m_Manager->Intake(), bLent,
        {.nBrokerID = 88, .nMessageID = id, .ResultCode = TMessageResultCode::mrcSentToKrovan, .strClOrdID = "C7"});
    AddResult(m_Manager->Intake(), bLent,
              {.nBrokerID = 88, .nMessageID = id, .ResultCode = TMessageResultCode::mrcAccepted, .strMessage = "ok"});
    EXPECT_EQ(Waiting(), 1u);
    // The merged result, which brought no client order id, shows the one of the result that it replaced.
    EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.SafeAddOrderResult : BrokerID=88 ClOrdID=C7 MessageID=" +
                               std::to_string(id) + " Status=Accepted Message=ok Found=True"))
        << m_Log.Text();
    EXPECT_EQ(m_Log.Count("Found=False"), 1);
    const auto taken = m_Manager->PendingOrderSignals().Take();
    ASSERT_TRUE(taken);
    const auto& merged = std::get<KrovanMessageResultRec>(taken->pData);
    EXPECT_EQ(std::tuple(merged.nMessageID, merged.ResultCode, merged.strClOrdID, merged.strMessage),
              std::tuple(id, TMessageResultCode::mrcAccepted, "C7", "ok"));
    EXPECT_FALSE(m_Manager->PendingOrderSignals().Take());
    PumpMessages();
  }
}

// Whether the connector held the host's exports back when each trading result reached the host; the host's callbacks
// while it lives.
class TBehindAtResults final : public IConnectorCallbacks {
 public:
  void InvokeStateCallback(TConnectorStateType, std::int32_t) override {}
  void InvokeKrovanResultCallback(const KrovanTextMessageRec&) override {}
  void InvokeKrovanResultCallback(std::string_view) override {}
  void InvokeTradingMessageResultCallback(const KrovanMessageResultRec&) override {
    lstBehind.push_back(TEngineLock::TurnsForTests().bConnectorBehind);
    if (lstBehind.size() == nSpendRunAt) m_Clock.Advance(std::chrono::milliseconds(200));
  }
  explicit TBehindAtResults(TTestClock& clock) : m_Clock(clock) { g_ConnectorCallbacks = this; }
  ~TBehindAtResults() { g_ConnectorCallbacks = nullptr; }
  TBehindAtResults(const TBehindAtResults&) = delete;
  TBehindAtResults& operator=(const TBehindAtResults&) = delete;
  std::vector<bool> lstBehind;
  std::size_t nSpendRunAt = 0;  // the result at which the drain's run spends its time, if any

 private:
  TTestClock& m_Clock;
};

// Results of `count` messages, one each.
void AddAcceptedResults(TRoutingIntake& intake, int count) {
  for (int id = 1; id <= count; ++id) {
    AddResult(intake, false, {.nBrokerID = 88, .nMessageID = id, .ResultCode = TMessageResultCode::mrcAccepted});
  }
}

// A drain holds exports back only while more than 256 results wait: of 300, from its count before the 16th result
// (285 waiting) and the 32nd (269) up to the count before the 48th (253), and none once it ends; a drain of 200 never.
// Meanwhile it lets an export through for every four of those 32 results, and once more as it stops holding them.
TEST_F(RoteamentoManager, ADrainHoldsExportsBackOnlyWhileManyResultsWait) {
  TBehindAtResults callbacks(m_Clock);
  for (const int results : {300, 200}) {
    SCOPED_TRACE(results);
    callbacks.lstBehind.clear();
    AddAcceptedResults(m_Manager->Intake(), results);
    const std::uint32_t letIn = TEngineLock::TurnsForTests().nLetIn;
    PumpMessages();
    EXPECT_EQ(TEngineLock::TurnsForTests().nLetIn - letIn, results == 300 ? 8u + 1u : 0u);
    ASSERT_EQ(callbacks.lstBehind.size(), static_cast<std::size_t>(results));
    std::vector<bool> expected(static_cast<std::size_t>(results), false);
    if (results == 300) std::fill(expected.begin() + 15, expected.begin() + 47, true);
    EXPECT_EQ(callbacks.lstBehind, expected);
    EXPECT_FALSE(TEngineLock::TurnsForTests().bConnectorBehind);
  }
}

// Position frames wait until no result does: while more than 2048 of them wait, a drain of a few results holds
// exports back from its first count of them, before the 16th result, and no longer once they are handled.
TEST_F(RoteamentoManager, ADrainHoldsExportsBackWhileManyPositionFramesWaitBehindIt) {
  TBehindAtResults callbacks(m_Clock);
  for (const int frames : {2049, 2048}) {
    SCOPED_TRACE(frames);
    callbacks.lstBehind.clear();
    for (int frame = 0; frame < frames; ++frame) {
      m_Manager->Intake().SafeAddOpenPosition({.nBrokerID = 88, .strAccountID = "A"});
    }
    AddAcceptedResults(m_Manager->Intake(), 20);
    PumpMessages();
    std::vector<bool> expected(20, false);
    if (frames == 2049) std::fill(expected.begin() + 15, expected.end(), true);
    EXPECT_EQ(callbacks.lstBehind, expected);
    EXPECT_EQ(m_Manager->HandOver().m_mhOpenPosition.Count(), 0u);
    EXPECT_FALSE(TEngineLock::TurnsForTests().bConnectorBehind);
  }
}

// A run that spends its time while it holds exports back lets them in as it ends, with the rest still waiting.
TEST_F(RoteamentoManager, ADrainThatEndsBehindLetsExportsInAgain) {
  TBehindAtResults callbacks(m_Clock);
  callbacks.nSpendRunAt = 20;
  AddAcceptedResults(m_Manager->Intake(), 300);
  PumpMessages();
  EXPECT_EQ(callbacks.lstBehind.size(), 20u);
  EXPECT_TRUE(callbacks.lstBehind.back());
  EXPECT_FALSE(TEngineLock::TurnsForTests().bConnectorBehind);

  m_Clock.Advance(std::chrono::milliseconds(100));
  PumpMessages();
  EXPECT_EQ(callbacks.lstBehind.size(), 300u);
}

// A result's line keeps its texts aside while the result joins the list: short or long, either empty, or both
// together just within and just beyond the line's own room of 128 bytes, each comes out whole.
TEST_F(RoteamentoManager, AResultsLineShowsItsTextsWholeWhateverTheirLength) {
  const std::pair<std::size_t, std::size_t> sizes[] = {{0, 0},   {0, 128}, {128, 0}, {64, 64},
                                                       {64, 65}, {1, 300}, {200, 3}};
  std::int64_t nMessageID = 100;
  for (const auto& [nClOrdID, nMessage] : sizes) {
    const std::string clOrdID(nClOrdID, 'c'), message(nMessage, 'm');
    m_Manager->Intake().SafeAddOrderResult({.nBrokerID = 88,
                                            .nMessageID = ++nMessageID,
                                            .ResultCode = TMessageResultCode::mrcAccepted,
                                            .strMessage = message,
                                            .strClOrdID = clOrdID});
    EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.SafeAddOrderResult : BrokerID=88 ClOrdID=" + clOrdID +
                               " MessageID=" + std::to_string(nMessageID) + " Status="))
        << nClOrdID << " " << nMessage;
    EXPECT_TRUE(m_Log.Contains(" Message=" + message + " Found=False")) << nClOrdID << " " << nMessage;
  }
  PumpMessages();
}

// Where memory runs short while a result's line copies its texts, the line is dropped whole and reported, with the
// result's message id, and the result joins the list all the same: a result whose texts do not fit the line's own
// room, and a merged one that borrows the client order id of the result that it replaced. Of the replaced id, the
// merged result's own copy is made first, by the list; the line's copy comes after it.
TEST_F(RoteamentoManager, AResultWhoseLineCannotBeBuiltIsReportedAndGoesOn) {
  constexpr std::size_t c_nLong = std::size_t{1} << 16;
  const std::string longText(c_nLong, 'x');
  struct TCase {
    const char* szName;
    std::int64_t nMessageID;
    bool bMerged;
    std::string strClOrdID, strMessage;
  };
  const TCase cases[] = {{"texts beyond the room", 201, false, "C9", longText},
                         {"merged, the replaced id borrowed", 202, true, "", "ok"}};
  for (const TCase& each : cases) {
    SCOPED_TRACE(each.szName);
    if (each.bMerged) {
      m_Manager->Intake().SafeAddOrderResult({.nBrokerID = 88,
                                              .nMessageID = each.nMessageID,
                                              .ResultCode = TMessageResultCode::mrcSentToKrovan,
                                              .strClOrdID = longText});
    }
    m_Log.Take();
    KrovanMessageResultRec result{.nBrokerID = 88,
                                  .nMessageID = each.nMessageID,
                                  .ResultCode = TMessageResultCode::mrcAccepted,
                                  .strMessage = each.strMessage,
                                  .strClOrdID = each.strClOrdID};
    {
      const TFailingAllocations shortMemory(c_nLong, each.bMerged ? 1 : 0);
      m_Manager->Intake().SafeAddOrderResult(std::move(result));
      EXPECT_EQ(shortMemory.Failed(), 1);
    }
    const std::vector<std::string> lines = m_Log.Take();
    EXPECT_EQ(lines, std::vector<std::string>{"#Silent#TRoteamentoManager.SafeAddOrderResult log : " +
                                              std::to_string(each.nMessageID) + " std::bad_alloc"});
    EXPECT_EQ(Waiting(), 1u);
    const auto taken = m_Manager->PendingOrderSignals().Take();
    ASSERT_TRUE(taken);
    const auto& arrived = std::get<KrovanMessageResultRec>(taken->pData);
    EXPECT_EQ(std::tuple(arrived.nMessageID, arrived.ResultCode, arrived.strMessage),
              std::tuple(each.nMessageID, TMessageResultCode::mrcAccepted, each.strMessage));
    EXPECT_EQ(arrived.strClOrdID, each.bMerged ? longText : each.strClOrdID);
    EXPECT_FALSE(m_Manager->PendingOrderSignals().Take());
    PumpMessages();
  }
}

// A day's totals show their asset by its text, with its exchange and feed where it has an exchange; the line keeps
// the asset that it was given, whatever becomes of the record.
TEST_F(RoteamentoManager, ADaysTotalsLineNamesItsAsset) {
  const std::pair<TAssetIdentifier, std::string_view> assets[] = {
      {{"PETR4", 'B'}, "PETR4_B_0"}, {{"WINZ26", 'F', TFeedType::ftDefault}, "WINZ26_F_0"}, {{"IBOV", 0}, "IBOV"}};
  for (const auto& [asset, text] : assets) {
    m_Manager->Intake().SafeAddDailyPosition({.nBrokerID = 88,
                                              .strAccountID = "A",
                                              .strSubAccountID = "S",
                                              .AssetID = asset,
                                              .nConsolBuyQtd = 5,
                                              .nConsolSellQtd = -3});
    EXPECT_EQ(m_Log.Count("TRoteamentoManager.SafeAddDailyPosition : BrokerID=88 Conta=A SubConta=S Ticker=" +
                          std::string(text) + " BuyQtd=5 SellQtd=-3"),
              1)
        << m_Log.Text();
  }
  PumpMessages();
}

TEST_F(RoteamentoManager, EachQueueWakesOncePerBurstAndDirectResultsPostEachTime) {
  for (int repeat = 0; repeat < 3; ++repeat) {
    m_Manager->Intake().SafeAddOpenPosition({});
    m_Manager->Intake().SafeAddDailyPosition({});
    m_Manager->Intake().SafeAddAccountDesc(88, {});
    m_Manager->Intake().SafeAddPositionFull({}, TKrovanResultType::hrtPartial);  // the same queue as the account
    m_Manager->Intake().SafeAddRealTimeMargin({});
    m_Manager->Intake().SafeAddBackOfficeTarnisExtrato(88, {});
    m_Manager->Intake().SafeAddOrderHistory({});
    m_Manager->Intake().SafeAddOrderChecksum({});  // the same list as the history
  }
  EXPECT_EQ(Waiting(), 6u);
  m_Manager->Intake().SafeAddFullStrategy({});
  m_Manager->Intake().SafeAddFullStrategy({});
  m_Manager->Intake().SafeAddSimRiskUpdateResponse({});
  EXPECT_EQ(Waiting(), 9u);
  PumpMessages();
}

TEST_F(RoteamentoManager, EndOfThePositionLoadGoesToTheMainLog) {
  m_Manager->Intake().SafeAddPositionFull({.nBrokerID = 88, .strAccountID = "A"}, TKrovanResultType::hrtPositionEndAll);
  m_Manager->Intake().SafeAddPositionFull({.nBrokerID = 88, .strAccountID = "B"}, TKrovanResultType::hrtPartial);
  EXPECT_TRUE(
      m_Log.Contains("#Log#Roteamento  TRoteamentoManager.SafeAddPositionFull: BrokerID=88 AccountID=A "
                     "SubAccountID= CountOpen=0 CountDaily=0 MessageID=0 Result="))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("#Log#RotOptional TRoteamentoManager.SafeAddPositionFull: BrokerID=88 AccountID=B"))
      << m_Log.Text();
  PumpMessages();
}

// The lines of a history and of the active strategies name the kind of answer, as that of the positions does.
TEST_F(RoteamentoManager, HandedOverHistoriesAndStrategiesNameTheirKindOfAnswer) {
  m_Manager->Intake().SafeAddOrderHistory(
      {.nBrokerID = 88, .strAccountID = "A", .ResultType = TKrovanResultType::hrtPartial});
  m_Manager->Intake().SafeAddActiveStrategies({.nBrokerID = 88, .strAccountID = "A"}, TKrovanResultType::hrtFinal);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.SafeAddOrderHistory : BrokerID=88 Conta=A OrderTodayCount=0 "
                     "OrderHistoryCount=0 OrderReplayCount=0 Type=Partial"))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.SafeAddActiveStrategies : BrokerID=88 Conta=A Result=Final "))
      << m_Log.Text();
  PumpMessages();
}

// Until the algorithm manager exists its handle is none and the task and care results meant for it are dropped.
TEST_F(RoteamentoManager, TaskResultsBeforeTheAlgorithmManagerAreDropped) {
  EXPECT_EQ(m_Manager->Intake().GetAlgoritmosHandle(), NoWindow);
  m_Manager->Intake().AlgoritmosManagerSafeAddDumbarTaskReturn({});
  m_Manager->Intake().AlgoritmosManagerSafeAddDumbarCareReturn({});
  EXPECT_EQ(Waiting(), 0u);
  m_Manager->GetAlgoritmosManager();
  EXPECT_NE(m_Manager->Intake().GetAlgoritmosHandle(), NoWindow);
  m_Manager->Intake().AlgoritmosManagerSafeAddDumbarTaskReturn({});
  EXPECT_EQ(Waiting(), 1u);
  PumpMessages();
}

TEST_F(RoteamentoManager, HandlerFailureIsReportedAndTheNextMessageIsServed) {
  SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_ALIVE, std::int32_t{1});
  SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_OCO_RETURN);
  PumpMessages();
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ProcessMessage : Message=WM_KROVAN_ALIVE ERROR="), 1) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("WM_KROVAN_OCO_RETURN")) << m_Log.Text();
}

TEST_F(RoteamentoManager, AlivesStartTheUTCDayAtNineAndTheLocalDayAtMidnight) {
  const TDateTime start = EncodeDateTime(2026, 12, 28, 20, 59, 0, 0);
  SetServerTimeMarker(Alive(start));
  for (int second = 0; second < 4 * 3600; second += 5) {
    m_Clock.Advance(5s);
    SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_ALIVE, Alive(GetServerDateTime()));
    PumpMessages();
  }
  // The alive before the one that crossed is still the last clock.
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.DateChanged UTC=True "), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("UTC=True LastClock=12/28/2026 20:59:50 ServerClock=12/28/2026 21:00:05 nCustomTZone=-100"), 1);
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.DateChanged UTC=False "), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("UTC=False LastClock=12/28/2026 23:59:50 ServerClock=12/29/2026 00:00:05 nCustomTZone=-100"),
            1);
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.DateChanged : End. NotifyAlways=True CorretorasIDs=Screens="), 2);
}

// Notes which broker's accounts heard of a new order list, and when by the server's clock, and the service states.
class TRecordingListener final : public TQuietRoutingListener {
 public:
  struct TStart {
    std::int32_t nBrokerID;
    TDateTime dtServer;
  };
  std::vector<TStart> lstStarts;
  std::vector<std::pair<TBrokerConnectionService, TBrokerConnectionState>> lstStates;
  std::vector<TOrderUpdateType> lstOrderUpdates;

  void OnOrderListChange(TCorretora* Corretora, TRoteamentoAccount*) override {
    lstStarts.push_back({Corretora->CorretoraID(), GetServerDateTime()});
  }
  void OnConnectionStateChange(TCorretora*, TBrokerConnectionState State, TBrokerConnectionService Service) override {
    lstStates.emplace_back(Service, State);
  }
  void OnOrderChange(TCorretora*, TRoteamentoAccount*, TOrderUpdateType UpdateType, TRoteamentoOrder*) override {
    lstOrderUpdates.push_back(UpdateType);
  }
};

TEST_F(RoteamentoManager, OrderNoticesOfTheAccountsReachTheListeners) {
  TCorretora* broker = m_Manager->Brokers().FindOrCreateBroker(5);
  TRoteamentoAccount* account = broker->Accounts().GetAccountByID("A", TAccountLookup::alFindOrCreate, "test");
  TRecordingListener listener;
  m_Manager->Subscribers().AddRoteamentoSubscriber(&listener);
  m_Manager->Subscribers().NotifyAccountOrderChange(broker, account, nullptr, TOrderUpdateType::outNew);
  m_Manager->Subscribers().RefreshOrderStatus(broker, account, nullptr);
  m_Manager->Subscribers().RemoveRoteamentoSubscriber(&listener);
  EXPECT_EQ(listener.lstOrderUpdates, (std::vector{TOrderUpdateType::outNew, TOrderUpdateType::outUpdate}));
}

TEST_F(RoteamentoManager, UTCBrokersStartTheirDayAtNineAndTheOthersAtMidnightOnceEach) {
  // Broker 10 trades on an exchange of UTC times; broker 20 does not.
  TCorretora* utc = m_Manager->Brokers().FindOrCreateBroker(10);
  const std::vector<BrokerPermissionRec> permissions{{.bEnabled = true, .PermissionGroup = TPermissionGroup{2}}};
  utc->Capabilities().SetPermissions(&permissions);
  ASSERT_TRUE(utc->Capabilities().BrokerUseUTC());
  ASSERT_NE(utc->Accounts().GetAccountByID("A", TAccountLookup::alFindOrCreate, "test"), nullptr);
  TCorretora* local = m_Manager->Brokers().FindOrCreateBroker(20);
  ASSERT_FALSE(local->Capabilities().BrokerUseUTC());
  ASSERT_NE(local->Accounts().GetAccountByID("B", TAccountLookup::alFindOrCreate, "test"), nullptr);
  TRecordingListener listener;
  m_Manager->Subscribers().AddRoteamentoSubscriber(&listener);

  SetServerTimeMarker(Alive(EncodeDateTime(2026, 12, 28, 20, 59, 0, 0)));
  for (int second = 0; second < 4 * 3600; second += 5) {
    m_Clock.Advance(5s);
    SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_ALIVE, Alive(GetServerDateTime()));
    PumpMessages();
  }
  m_Manager->Subscribers().RemoveRoteamentoSubscriber(&listener);

  ASSERT_EQ(listener.lstStarts.size(), 2u);
  EXPECT_EQ(listener.lstStarts[0].nBrokerID, 10);
  EXPECT_GE(listener.lstStarts[0].dtServer, EncodeDateTime(2026, 12, 28, 21, 0, 0, 0));
  EXPECT_LT(listener.lstStarts[0].dtServer, EncodeDateTime(2026, 12, 28, 21, 0, 15, 0));
  EXPECT_EQ(listener.lstStarts[1].nBrokerID, 20);
  EXPECT_GE(listener.lstStarts[1].dtServer, EncodeDateTime(2026, 12, 29, 0, 0, 0, 0));
  EXPECT_LT(listener.lstStarts[1].dtServer, EncodeDateTime(2026, 12, 29, 0, 0, 15, 0));
}

// While a broker is connected and has had its order history, each alive that is looked at moves its last consistent
// time to the server's clock; an alive within ten seconds of the last one is not looked at.
TEST_F(RoteamentoManager, AnAcceptedAliveStampsTheLastConsistentTimeOfAConnectedBroker) {
  TCorretora* connected = m_Manager->Brokers().FindOrCreateBroker(5);
  connected->ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  connected->MessageResults().OrderHistoryReceived();
  TCorretora* waiting = m_Manager->Brokers().FindOrCreateBroker(6);
  waiting->ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  SetServerTimeMarker(Alive(EncodeDateTime(2026, 12, 28, 10, 0, 0, 0)));
  const auto alive = [&](std::chrono::seconds wait) {
    m_Clock.Advance(wait);
    SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_ALIVE, Alive(GetServerDateTime()));
    PumpMessages();
  };
  alive(20s);
  const TDateTime first = GetServerDateTime();
  EXPECT_EQ(connected->MessageResults().LastConsistentRequestOrder(), first);
  alive(5s);
  EXPECT_EQ(connected->MessageResults().LastConsistentRequestOrder(), first);
  alive(10s);
  EXPECT_EQ(connected->MessageResults().LastConsistentRequestOrder(), GetServerDateTime());
  EXPECT_EQ(waiting->MessageResults().LastConsistentRequestOrder(), 0);
}

TEST_F(RoteamentoManager, NoDayChangeWithoutRouting) {
  g_bMarketDataOnly = true;
  const TDateTime start = EncodeDateTime(2026, 12, 28, 20, 59, 50, 0);
  SetServerTimeMarker(Alive(start));
  m_Clock.Advance(20s);
  SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_ALIVE, Alive(GetServerDateTime()));
  PumpMessages();
  EXPECT_FALSE(m_Log.Contains("TRoteamentoManager.DateChanged")) << m_Log.Text();
}

TEST_F(RoteamentoManager, DeltaWithTheServerIsReadFromTheOldPlaceAndWrittenToTheNew) {
  m_Manager.reset();
  TRegistryKey(RegistryKeys().strMainForm).DeleteValue("DELTA_TIME_WITH_SERVER_KROVAN");
  TRegistryKey(RegistryKeys().strRoteamento).WriteDouble("DELTA_TIME_WITH_SERVER_KROVAN", 0.25);
  m_Manager.emplace(nullptr, g_DataLoader);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.GetDeltaTimeWithServer: Result=0.25")) << m_Log.Text();
  // The estimate of the server's clock starts six hours behind UTC.
  EXPECT_NEAR(m_Manager->Clock().LastServerClock(), NowUtc() - 0.25, OneSecond);

  m_Manager.reset();
  const auto stored = TRegistryKey(RegistryKeys().strMainForm).ReadDouble("DELTA_TIME_WITH_SERVER_KROVAN");
  ASSERT_TRUE(stored);
  EXPECT_NEAR(*stored, 0.25, OneSecond);
}

// A stored delta that is no difference of two dates cannot have come from a run: it is reported, and the estimate of
// the server's clock starts from the machine's UTC time.
TEST_F(RoteamentoManager, AStoredDeltaThatIsNoDifferenceOfDatesCountsAsNone) {
  for (const double stored : {NaN, Infinity, -1e300, 4e6}) {
    m_Manager.reset();
    TRegistryKey(RegistryKeys().strMainForm).WriteDouble("DELTA_TIME_WITH_SERVER_KROVAN", stored);
    m_Manager.emplace(nullptr, g_DataLoader);
    EXPECT_NEAR(m_Manager->Clock().LastServerClock(), NowUtc(), OneSecond) << stored;
  }
  EXPECT_EQ(m_Log.Count("#Silent#TRoteamentoManager.GetDeltaTimeWithServer  - Error="), 4) << m_Log.Text();
}

TEST_F(RoteamentoManager, ANewManagerSaysThatItIsNotSimulating) {
  EXPECT_FALSE(m_Manager->Simulation().SimulationMode());
  EXPECT_TRUE(m_Log.Contains("#Log#Roteamento  TRoteamentoManager.Create: SimulationMode=False")) << m_Log.Text();
}

// The copy service's instances are the server's own: a lost connection ends them even when no broker is known.
TEST_F(RoteamentoManager, DisconnectWithoutBrokersWritesOnlyTheEndAndStillEndsTheCopyInstances) {
  SafePostMessage(m_Manager->GetHandle(), WM_COPY_CONNECTION_STATE, std::int32_t{5},
                  TBrokerConnectionState::hcsConnected);
  PumpMessages();
  const TWalletInstance* instance = m_Manager->GetWalletManager()->CopyQueries().GetInstanceInfo(5, false);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(instance->ConnectionState(), TBrokerConnectionState::hcsConnected);

  m_Manager->Disconnection().Disconnect();
  EXPECT_FALSE(m_Log.Contains("TRoteamentoManager.Disconnect : BEGIN"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.Disconnect : END"));
  EXPECT_EQ(instance->ConnectionState(), TBrokerConnectionState::hcsDisconnected);
}

TEST_F(RoteamentoManager, BrokerIsCreatedOnlyWhenAskedAndThenKept) {
  TCorretora* broker = m_Manager->Brokers().FindOrCreateBroker(5);
  EXPECT_FALSE(m_Manager->Brokers().TryGetBrokerByID(6, broker));
  EXPECT_EQ(broker, nullptr);
  EXPECT_EQ(m_Manager->Brokers().FindBroker(6), nullptr);
  EXPECT_EQ(m_Manager->Brokers().CorretoraItems().Count(), 1u);

  TCorretora* created = m_Manager->Brokers().FindBroker(5);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(m_Manager->Brokers().FindOrCreateBroker(5), created);
  EXPECT_TRUE(m_Manager->Brokers().TryGetBrokerByID(5, broker));
  EXPECT_EQ(broker, created);
  EXPECT_EQ(m_Manager->MockedAccounts().GetFreeAccountNumber(*created), "1");
  created->Accounts().GetAccountByID("2", TAccountLookup::alFindOrCreate, "test");
  EXPECT_EQ(m_Manager->MockedAccounts().GetFreeAccountNumber(*created), "1");
  created->Accounts().GetAccountByID("1", TAccountLookup::alFindOrCreate, "test");
  EXPECT_EQ(m_Manager->MockedAccounts().GetFreeAccountNumber(*created), "3");

  m_Manager->Brokers().FindOrCreateBroker(9999);
  m_Manager.reset();
  EXPECT_EQ(ReadFileBytes(JoinPath(ForceRoutingFolder(), "Brokers.dat")), (TBytes{0x00, 0x00, 0x05, 0x27, 0x0F}));
}

TEST_F(RoteamentoManager, BrokersOfTheFileWithoutTheirOwnFilesAreDropped) {
  const std::string folder = ForceRoutingFolder();
  ReplaceFile(JoinPath(folder, "Brokers.dat"), TBytes{0x00, 0x00, 0x58, 0x00, 0x58, 0x07});
  ReplaceFile(JoinPath(folder, "Broker_88.brkd"), TBytes{1});
  ReplaceFile(JoinPath(folder, "88_A.accd"), TBytes{1});
  m_Manager->AfterCreate();
  EXPECT_TRUE(m_Manager->HasDoneAfterCreate());
  EXPECT_EQ(m_Manager->Brokers().CorretoraItems().Count(), 0u);
  EXPECT_FALSE(FileExists(JoinPath(folder, "Broker_88.brkd")));
  EXPECT_FALSE(FileExists(JoinPath(folder, "88_A.accd")));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessInvalidBrokersFiles Deleted=1")) << m_Log.Text();
  for (const char* step :
       {"Start", "LoadFromReg", "LoadFromFile", "CreateMockedCorretora", "LoadGroupAccounts", "End"}) {
    EXPECT_TRUE(m_Log.Contains(std::string("TRoteamentoManager.AfterCreate ") + step)) << step;
  }
}

// A broker saved with its name and agent comes back at the next start, once however often the file lists it.
TEST_F(RoteamentoManager, BrokersOfTheFileWithTheirOwnFilesComeBackOnce) {
  m_Manager->Brokers().FindOrCreateBroker(88)->UpdateBrokerDefinition(
      BrokerDesc{.strNome = "Corretora X", .nAgenteID = 0});
  m_Manager.reset();
  const std::string folder = ForceRoutingFolder();
  ASSERT_EQ(ReadFileBytes(JoinPath(folder, "Brokers.dat")), (TBytes{0x00, 0x00, 0x58}));
  ReplaceFile(JoinPath(folder, "Brokers.dat"), TBytes{0x00, 0x00, 0x58, 0x00, 0x58, 0x07});
  // Old broker files stay for the brokers that are known.
  ReplaceFile(JoinPath(folder, "Broker_88.brkd"), TBytes{1});
  ReplaceFile(JoinPath(folder, "Broker_5.brkd"), TBytes{1});

  m_Manager.emplace(nullptr, g_DataLoader);
  m_Manager->AfterCreate();
  ASSERT_EQ(m_Manager->Brokers().CorretoraItems().Count(), 1u);
  const TCorretora* broker = m_Manager->Brokers().FindBroker(88);
  ASSERT_NE(broker, nullptr);
  EXPECT_EQ(broker->GetNome(), "Corretora X");
  EXPECT_EQ(broker->AgentID(), 0);
  EXPECT_TRUE(FileExists(JoinPath(folder, "Broker_88.broker")));
  EXPECT_TRUE(FileExists(JoinPath(folder, "Broker_88.brkd")));
  EXPECT_FALSE(FileExists(JoinPath(folder, "Broker_5.brkd")));
}

TEST_F(RoteamentoManager, DisconnectMarksTheConnectedServicesOfEveryBrokerDisconnected) {
  using enum TBrokerConnectionState;
  using enum TBrokerConnectionService;
  TCorretora* broker = m_Manager->Brokers().FindOrCreateBroker(5);
  broker->ServiceState().ChangeConnectionState(hcsBrokerConnected, 3);
  broker->ServiceState().ChangeBackOfficeState(hcsConnected);
  TRoteamentoAccount* account = broker->Accounts().GetAccountByID("A", TAccountLookup::alFindOrCreate, "test");
  ASSERT_NE(account, nullptr);
  account->Positions().SetFullUpdatedPosition(true);
  m_Manager->RoutingPassword().State().SetPendingValidatePassword(true);
  TRecordingListener listener;
  m_Manager->Subscribers().AddRoteamentoSubscriber(&listener);

  m_Manager->Disconnection().Disconnect();
  m_Manager->Subscribers().RemoveRoteamentoSubscriber(&listener);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.Disconnect : BEGIN"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.Disconnect : END"));
  EXPECT_EQ(broker->ServiceState().ConnectionState(), hcsDisconnected);
  EXPECT_EQ(broker->ServiceState().BackOfficeState(), hcsDisconnected);
  EXPECT_FALSE(account->Positions().GetFullUpdatedPosition());
  EXPECT_FALSE(m_Manager->RoutingPassword().PendingValidatePassword());
  const std::vector<std::pair<TBrokerConnectionService, TBrokerConnectionState>> routingAndBackOffice{
      {csKrovan, hcsDisconnected}, {csBackOffice, hcsDisconnected}};
  ASSERT_GE(listener.lstStates.size(), 2u);
  EXPECT_EQ(std::vector(listener.lstStates.begin(), listener.lstStates.begin() + 2), routingAndBackOffice);
}

TEST_F(RoteamentoManager, DevelopersGetTheLocalBrokerAndSeeFuturesAndOptions) {
  EXPECT_FALSE(m_Manager->BrokerStates().HasFutures());
  SetDeveloperMode(true);
  m_Manager->AfterCreate();
  SetDeveloperMode(false);
  TCorretora* broker = nullptr;
  ASSERT_TRUE(m_Manager->Brokers().TryGetBrokerByID(9999, broker));
  EXPECT_EQ(broker->GetNome(), RotText("Virtual"));
  EXPECT_FALSE(broker->Definition().AuthenticatePasswd());
  SetDeveloperMode(true);
  EXPECT_TRUE(m_Manager->BrokerStates().HasFutures());
  EXPECT_TRUE(m_Manager->BrokerStates().HasOptions());
  SetDeveloperMode(false);
}

TEST_F(RoteamentoManager, NoBrokersAtTheEndDeletesTheBrokersFile) {
  const std::string path = JoinPath(ForceRoutingFolder(), "Brokers.dat");
  ReplaceFile(path, TBytes{0, 0, 88});
  m_Manager.reset();
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.Destroy : Processed All Items"));
}

// The loader comes and goes on its own: the manager and its brokers read it where the start-up publishes it, each
// time, and never the process-wide one when they were given another place.
TEST(RoutingManagerDataLoader, IsReadWhereItIsPublishedEachTime) {
  TTempDataFolder data;
  TTestLoader market;
  std::atomic<TBaseDataLoader*> published{nullptr};
  TRoteamentoManager manager(nullptr, published);
  TCorretora broker(manager.Brokers().Services(), 12);
  EXPECT_EQ(manager.DataLoader(), nullptr);
  EXPECT_EQ(broker.DataLoader(), nullptr);
  published = &*market;
  EXPECT_EQ(manager.DataLoader(), &*market);
  EXPECT_EQ(broker.DataLoader(), &*market);
  published = nullptr;
  EXPECT_EQ(broker.DataLoader(), nullptr);
}

}  // namespace
}  // namespace velmar::test
