/*
 * Checks how TRoutingSubscribers walks its lists of listeners: who is called and in what order,
 * what becomes of a listener that throws, and which slow calls are logged. The recording listeners
 * write into the fixture's m_Calls, which a test reads and empties through Take, while m_Log holds
 * the log text. Timing tests hold a TTestClock and let a listener move it forward by its Delay, so
 * the limits can be tested to the nanosecond. Tests with a host point the global
 * g_ConnectorCallbacks at a local object and set it back to null before that object ends.
 */
#include "routing/manager/routing_subscribers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "model/ports/connector_callbacks.h"
#include "model/routing/order_records.h"
#include "model/routing/performance_records.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;

// Hears everything of the main list and records each call as a line.
class TRecordingListener : public IRoteamentoNotifiable {
 public:
  // The vector is held by reference, so the calls of several listeners land in one list in the
  // order in which they were made. It must outlive the listener.
  TRecordingListener(std::vector<std::string>& calls, std::string name) : m_Calls(calls), m_strName(std::move(name)) {}

  void OnConnectionStateChange(TCorretora*, TBrokerConnectionState State, TBrokerConnectionService Service) override {
    Record("State " + EnumName(Service) + " " + EnumName(State));
  }
  // The account is only compared with null and never read, so the tests can pass nullptr for it;
  // "Account nil" then shows that no account came with the call.
  void OnAccountChange(TCorretora*, TRoteamentoAccount* Account) override {
    Record(Account ? "Account" : "Account nil");
  }
  void OnOrderChange(TCorretora*, TRoteamentoAccount*, TOrderUpdateType, TRoteamentoOrder*) override {
    Record("Order");
  }
  void OnOrderListChange(TCorretora*, TRoteamentoAccount*) override { Record("OrderList"); }
  void OnOrderEventListChange(TCorretora*, TRoteamentoAccount*, const std::vector<KrovanOrderEventRec>&,
                              TRoteamentoOrder*) override {
    Record("Events");
  }
  void OnPasswordChange(TAuthResult, bool, const std::string&) override { Record("Password"); }
  void OnGHPInfoChange(TCorretora*) override { Record("GHP"); }

  bool bThrows = false;
  std::chrono::nanoseconds Delay{};  // how long each call takes on the test clock

 protected:
  // The line is written first, so a call that throws is still seen in the list. The clock moves
  // before the throw, so a failing call costs time as well, which the timing tests rely on.
  void Record(const std::string& what) {
    m_Calls.push_back(m_strName + ": " + what);
    if (Delay.count() > 0) clock_control::Advance(Delay);
    if (bThrows) throw std::runtime_error("listener failed");
  }

 private:
  std::vector<std::string>& m_Calls;
  std::string m_strName;
};

// Offers the broker interface on top of the main one, so a broker walk has a more exact method to
// call here than OnAccountChange.
class TBrokerListener final : public TRecordingListener, public IBrokerManagerNotifiable {
 public:
  using TRecordingListener::TRecordingListener;
  void OnBrokerDeleted(TCorretora*) override { Record("BrokerDeleted"); }
  void OnBrokerAccountListChanged(TCorretora*, bool bChanged) override {
    Record(bChanged ? "AccountList changed" : "AccountList");
  }
  void OnBrokerChanged(TCorretora*) override { Record("BrokerChanged"); }
};

// Adds no behaviour: the extra interface alone is what the order walk can tell an alarm by.
class TAlarmListener final : public TRecordingListener, public IRoutingAlarmListener {
 public:
  using TRecordingListener::TRecordingListener;
};

// Offers none of the main list's interfaces.
class TStranger final : public IRoutingListener {};

// Records just its name, which is enough to read the direction of a walk. Only the plain update
// can throw, and only the wallet update takes time.
class TReportListener final : public IReportNotifiable {
 public:
  TReportListener(std::vector<std::string>& calls, std::string name) : m_Calls(calls), m_strName(std::move(name)) {}
  void OnReportUpdate(TRoteamentoBasicAccount*, bool, std::int64_t) override {
    m_Calls.push_back(m_strName);
    if (bThrows) throw std::runtime_error("report failed");
  }
  void OnWalletReportUpdate(TWalletPosition*, const KrovanReportPerformance&, std::int64_t) override {
    m_Calls.push_back(m_strName);
    clock_control::Advance(Delay);
  }
  void OnReportProgressUpdate(std::int32_t, std::int64_t) override {}
  bool bThrows = false;
  std::chrono::nanoseconds Delay{};

 private:
  std::vector<std::string>& m_Calls;
  std::string m_strName;
};

// Keeps no record of its calls; a test sees them through the log and through the count of
// financial notifications.
class TFinancialListener final : public IFinancialNotifiable {
 public:
  void FinancialResultChange(TCorretora*, TRoteamentoBasicAccount*, TFinancialResultChangeType, bool,
                             const TAssetIdentifier*) override {
    clock_control::Advance(Delay);
  }
  std::chrono::nanoseconds Delay{};
};

// Counts margin changes in an int that several listeners can share. The count goes up before the
// throw, so a failing call is part of the total.
class TExposureListener final : public IRoteamentoAccountExposureNotifiable {
 public:
  explicit TExposureListener(int& calls) : m_nCalls(calls) {}
  void OnAccountMarginChange(TCorretora*, TRoteamentoAccount*) override {
    ++m_nCalls;
    if (bThrows) throw std::runtime_error("exposure failed");
  }
  void OnAccountBalanceChange(TCorretora*, TRoteamentoAccount*) override {}
  bool bThrows = false;

 private:
  int& m_nCalls;
};

// Hears the results of routing-password validations.
class TAuthListener final : public IRotAuthNotifiable {
 public:
  TAuthListener(std::vector<std::string>& calls, std::string name) : m_Calls(calls), m_strName(std::move(name)) {}
  void AuthResult(std::uint8_t Result, const std::string& Password) override {
    // std::to_string widens the byte to an int, so a result of 4 is written as the digit: "1: 4
    // digest".
    m_Calls.push_back(m_strName + ": " + std::to_string(Result) + " " + Password);
    if (bThrows) throw std::runtime_error("auth failed");
  }
  bool bThrows = false;

 private:
  std::vector<std::string>& m_Calls;
  std::string m_strName;
};

// Plays the host. Each kind of callback has its own vector, so a test can tell which one was used
// and which stayed silent.
class TStateCallbacks final : public IConnectorCallbacks {
 public:
  void InvokeStateCallback(TConnectorStateType type, std::int32_t value) override {
    lstCalls.emplace_back(type, value);
  }
  void InvokeKrovanResultCallback(const KrovanTextMessageRec&) override {}
  // The characters are copied into a string of its own, because a view need not stay valid after
  // the call.
  void InvokeKrovanResultCallback(std::string_view text) override { lstTexts.emplace_back(text); }
  void InvokeTradingMessageResultCallback(const KrovanMessageResultRec& result) override {
    lstResults.push_back(result.nMessageID);
  }
  std::vector<std::pair<TConnectorStateType, std::int32_t>> lstCalls;
  std::vector<std::string> lstTexts;     // the result popup's texts
  std::vector<std::int64_t> lstResults;  // the message ids of the trading results
};

class RoutingSubscribersTest : public testing::Test {
 protected:
  // Hands over the lines so far and leaves m_Calls empty, so each expectation sees only the calls
  // made since the last Take. The vector object itself stays the same, as the listeners hold
  // references to it.
  std::vector<std::string> Take() { return std::exchange(m_Calls, {}); }

  // Declared before m_Subscribers, so the capture is in place when the subscribers are built and
  // still there when they are destroyed.
  TLogCapture m_Log;
  std::vector<std::string> m_Calls;
  TRoutingSubscribers m_Subscribers;
};

// The failing listener leaves the list for good: the first walk calls 1, 2 and 3, the next one
// only 1 and 3. Its removal moves the third listener from index 2 to 1 in the middle of the walk,
// and that one must still be called. The logged nIndex counts from zero, so the second listener is
// nIndex=1.
TEST_F(RoutingSubscribersTest, AFailingListenerIsDroppedAndTheWalkGoesOn) {
  TRecordingListener first(m_Calls, "1"), second(m_Calls, "2"), third(m_Calls, "3");
  second.bThrows = true;
  for (auto* listener : {&first, &second, &third}) m_Subscribers.AddRoteamentoSubscriber(listener);

  m_Subscribers.NotifyAccountChange(nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"1: Account nil", "2: Account nil", "3: Account nil"}));
  EXPECT_TRUE(
      m_Log.Contains("#Silent#TRoteamentoManager.NotifyAccountChange : nIndex=1 Class=TRecordingListener "
                     "ERROR=listener failed"))
      << m_Log.Text();
  m_Subscribers.NotifyOrderListChange(nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"1: OrderList", "3: OrderList"}));
}

// Report listeners are called from the last to the first. Dropping index 1 then shifts only
// listener 3, which has had its call, so listener 1 is still reached at index 0.
TEST_F(RoutingSubscribersTest, ABackwardWalkDropsTheFailingListenerToo) {
  TReportListener first(m_Calls, "1"), second(m_Calls, "2"), third(m_Calls, "3");
  second.bThrows = true;
  for (auto* listener : {&first, &second, &third}) m_Subscribers.AddReportSubscriber(listener);

  m_Subscribers.NotifyReportUpdate(nullptr, false, 7);
  EXPECT_EQ(Take(), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.NotifyReportUpdate : nIndex=1 Class=TReportListener")) << m_Log.Text();
  m_Subscribers.NotifyReportUpdate(nullptr, false, 8);
  EXPECT_EQ(Take(), (std::vector<std::string>{"3", "1"}));
}

TEST_F(RoutingSubscribersTest, AFailingPasswordListenerIsDroppedAndTheOneAfterItIsCalledOnce) {
  // With no listener registered, the call has no effect and reports no failure.
  m_Subscribers.NotifyAuthResult(0, "none");
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(m_Log.Contains("#Silent#"));

  TAuthListener first(m_Calls, "1"), second(m_Calls, "2"), third(m_Calls, "3");
  second.bThrows = true;
  for (auto* listener : {&first, &second, &third}) m_Subscribers.AddAuthSubscriber(listener);
  m_Subscribers.NotifyAuthResult(4, "digest");
  // After the second listener is dropped, the third takes over index 1. A walk that went on to
  // index 2 would miss it, and one that started again would call the first twice; one line for
  // each rules out both.
  EXPECT_EQ(Take(), (std::vector<std::string>{"1: 4 digest", "2: 4 digest", "3: 4 digest"}));
  EXPECT_EQ(m_Log.Count("#Silent#TRoteamentoManager.NotifyAuthResult : nIndex=1 Class=TAuthListener ERROR=auth failed"),
            1)
      << m_Log.Text();
  EXPECT_EQ(m_Subscribers.AuthSubscribers().size(), 2U);
  // An empty password is passed on as it is, so the expected lines end in the blank after the 0.
  m_Subscribers.NotifyAuthResult(0, "");
  EXPECT_EQ(Take(), (std::vector<std::string>{"1: 0 ", "3: 0 "}));
}

// A listener without the broker interface hears each of the three broker notices as
// OnAccountChange with a null account. One that has it gets the exact method and no account change
// besides, so each notice gives one line per listener, in the order of registration.
TEST_F(RoutingSubscribersTest, ARoutingListenerHearsOfBrokersAsAccountChanges) {
  TRecordingListener plain(m_Calls, "plain");
  TBrokerListener broker(m_Calls, "broker");
  m_Subscribers.AddRoteamentoSubscriber(&plain);
  m_Subscribers.AddRoteamentoSubscriber(&broker);

  m_Subscribers.NotifyBrokerDeleted(nullptr);
  // The flag reaches only the listener with the broker interface; for the plain one it is lost in
  // the account change.
  m_Subscribers.NotifyBrokerAccountListChanged(nullptr, true);
  m_Subscribers.NotifyBrokerChanged(nullptr);
  // A trade history is heard as OnOrderListChange by both listeners, whether or not they offer the
  // broker interface.
  m_Subscribers.NotifyAccountTradeHistory(nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"plain: Account nil", "broker: BrokerDeleted", "plain: Account nil",
                                              "broker: AccountList changed", "plain: Account nil",
                                              "broker: BrokerChanged", "plain: OrderList", "broker: OrderList"}));
}

// There are two kinds of walk. One like NotifyBrokerChanged passes over an entry that lacks the
// interface, without a word, and keeps it in the list. One like NotifyAccountChange takes the same
// lack as a failure, logs it and drops the entry, and then goes on to the listeners after it.
TEST_F(RoutingSubscribersTest, AStrangerIsSkippedByOfferedWalksAndDroppedByStrictOnes) {
  TStranger stranger;
  TRecordingListener plain(m_Calls, "plain");
  m_Subscribers.AddRoteamentoSubscriber(&stranger);
  m_Subscribers.AddRoteamentoSubscriber(&plain);

  m_Subscribers.NotifyBrokerChanged(nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"plain: Account nil"}));
  EXPECT_FALSE(m_Log.Contains("#Silent#")) << m_Log.Text();

  m_Subscribers.NotifyAccountChange(nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"plain: Account nil"}));
  // It offered no interface, so the report names the listener before it: none.
  EXPECT_TRUE(m_Log.Contains("#Silent#TRoteamentoManager.NotifyAccountChange : nIndex=0 Class=nil ERROR="))
      << m_Log.Text();
  // Empties the captured log, so the check below can only find a report from the second walk. A
  // stranger still in the list would be reported again there.
  m_Log.Take();
  m_Subscribers.NotifyAccountChange(nullptr, nullptr);
  EXPECT_FALSE(m_Log.Contains("#Silent#")) << m_Log.Text();
}

// Leaves the list, and ends, while it is being told of an account.
class TLeavingListener final : public TRecordingListener {
 public:
  using TRecordingListener::TRecordingListener;
  // The call is recorded before leaving, because the members are gone afterwards. Nothing may
  // touch this object once leave has run.
  void OnAccountChange(TCorretora*, TRoteamentoAccount*) override {
    Record("Account");
    // The copy on the stack keeps the function alive while it runs. Calling OnLeave directly would
    // destroy the lambda in the middle of its own call.
    const auto leave = OnLeave;  // destroyed with the listener
    leave();
  }
  std::function<void()> OnLeave;
};

// The report must name TLeavingListener although that object no longer exists when the failure is
// logged, so the name cannot be read from the object at that point. The walk starts with leaving,
// plain and stranger at 0, 1 and 2; once the first has gone, index 1 holds the stranger, hence
// nIndex=1.
TEST_F(RoutingSubscribersTest, AFailureNamesTheLastListenerThatOfferedTheInterfaceEvenWhenItHasGone) {
  auto leaving = std::make_unique<TLeavingListener>(m_Calls, "leaving");
  TRecordingListener plain(m_Calls, "plain");
  TStranger stranger;
  leaving->OnLeave = [&] {
    // Removal has to come before the reset: the list holds a plain address, which must not stay
    // there after the object has ended.
    m_Subscribers.RemoveRoteamentoSubscriber(leaving.get());
    leaving.reset();
  };
  // The element type is spelled out because the three pointers have different types, from which
  // none could be deduced.
  for (IRoutingListener* listener : std::initializer_list<IRoutingListener*>{leaving.get(), &plain, &stranger})
    m_Subscribers.AddRoteamentoSubscriber(listener);

  m_Subscribers.NotifyAccountChange(nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"leaving: Account"}));
  EXPECT_EQ(leaving, nullptr);
  // The others moved up into the place that the walk had passed, so the plain listener missed this one, and the
  // stranger came next.
  EXPECT_TRUE(m_Log.Contains("#Silent#TRoteamentoManager.NotifyAccountChange : nIndex=1 Class=TLeavingListener ERROR="))
      << m_Log.Text();
}

// Registration accepts a null pointer. The broker walk passes over it, and the first GHP walk
// reports it at index 0 and drops it, so the second has nothing to report and the count stays at
// 1. The plain listener hears all three walks.
TEST_F(RoutingSubscribersTest, ANullListenerIsDroppedByTheFirstStrictWalk) {
  TRecordingListener plain(m_Calls, "plain");
  m_Subscribers.AddRoteamentoSubscriber(nullptr);
  m_Subscribers.AddRoteamentoSubscriber(&plain);
  m_Subscribers.NotifyBrokerChanged(nullptr);
  EXPECT_FALSE(m_Log.Contains("#Silent#"));
  m_Subscribers.NotifyGHPInfoChange(nullptr);
  EXPECT_EQ(m_Log.Count("#Silent#TRoteamentoManager.NotifyGHPInfoChange : nIndex=0 Class=nil"), 1) << m_Log.Text();
  m_Subscribers.NotifyGHPInfoChange(nullptr);
  EXPECT_EQ(m_Log.Count("#Silent#"), 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"plain: Account nil", "plain: GHP", "plain: GHP"}));
}

// Adding the same listener twice gives one log line and one call per walk. Removing a listener
// that was never added leaves the others in place.
TEST_F(RoutingSubscribersTest, RegistrationKeepsOneEntryPerListener) {
  TRecordingListener plain(m_Calls, "plain");
  m_Subscribers.AddRoteamentoSubscriber(&plain);
  m_Subscribers.AddRoteamentoSubscriber(&plain);
  EXPECT_EQ(m_Log.Count("RoteamentoManager.AddRoteamentoSubscriber: TRecordingListener Object="), 1) << m_Log.Text();
  TRecordingListener absent(m_Calls, "absent");
  m_Subscribers.RemoveRoteamentoSubscriber(&absent);
  m_Subscribers.NotifyGHPInfoChange(nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"plain: GHP"}));
  m_Subscribers.RemoveRoteamentoSubscriber(&plain);
  EXPECT_TRUE(m_Log.Contains("RoteamentoManager.RemoveRoteamentoSubscriber: TRecordingListener"));
  m_Subscribers.NotifyGHPInfoChange(nullptr);
  EXPECT_TRUE(Take().empty());
}

// The second argument of NotifyOrderChange decides whether alarms are called: with false the alarm
// is passed over but stays in the list, with true it is called in its place, here before the plain
// listener. The function given to SetOrderChangeWalked runs once per notification and not per
// listener, so two listeners called raise checks only from 1 to 2.
TEST_F(RoutingSubscribersTest, AlarmsHearOfOrdersOnlyWhenAskedAndTheOCOCheckRunsOnce) {
  TRecordingListener plain(m_Calls, "plain");
  TAlarmListener alarm(m_Calls, "alarm");
  m_Subscribers.AddRoteamentoSubscriber(&alarm);
  m_Subscribers.AddRoteamentoSubscriber(&plain);
  int checks = 0;
  m_Subscribers.SetOrderChangeWalked([&](TRoteamentoAccount*, TRoteamentoOrder*) { ++checks; });

  m_Subscribers.NotifyOrderChange(nullptr, false, TOrderUpdateType::outUpdate, nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"plain: Order"}));
  EXPECT_EQ(checks, 1);
  m_Subscribers.NotifyOrderChange(nullptr, true, TOrderUpdateType::outNew, nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"alarm: Order", "plain: Order"}));
  EXPECT_EQ(checks, 2);

  // Replaces the counting function. An exception from it is logged as an error and does not reach
  // the caller of NotifyOrderChange.
  m_Subscribers.SetOrderChangeWalked([](TRoteamentoAccount*, TRoteamentoOrder*) { throw std::runtime_error("oco"); });
  m_Subscribers.NotifyOrderChange(nullptr, false, TOrderUpdateType::outUpdate, nullptr, nullptr);
  EXPECT_TRUE(
      m_Log.Contains("#Log#Error       TRoteamentoManager.NotifyOrderChange : ERROR at CheckPengingOCOs: ERROR=oco"))
      << m_Log.Text();
}

// Registers itself while it is still being built, before the routing interface and the alarm of the class below are.
class TEarlyBase : public virtual IRoutingListener {
 public:
  explicit TEarlyBase(TRoutingSubscribers& subscribers) { subscribers.AddRoteamentoSubscriber(this); }
};

// Bases are built in the order listed, so the object is already in the list before its
// TRecordingListener part exists.
class TEarlyAlarm final : public TEarlyBase, public TRecordingListener, public IRoutingAlarmListener {
 public:
  TEarlyAlarm(TRoutingSubscribers& subscribers, std::vector<std::string>& calls)
      : TEarlyBase(subscribers), TRecordingListener(calls, "early") {}
};

// What an entry offers is what the whole listener offers, however early it was registered, and stays so from one
// walk to the next.
TEST_F(RoutingSubscribersTest, AListenerRegisteredDuringItsConstructionIsHeardAsTheWholeOfIt) {
  TEarlyAlarm early(m_Subscribers, m_Calls);
  TRecordingListener plain(m_Calls, "plain");
  m_Subscribers.AddRoteamentoSubscriber(&plain);

  // The first round would show an offer that was fixed at registration, when the alarm could not
  // yet be seen. The second would show an answer that changed after the first walk.
  for (int walk = 0; walk < 2; ++walk) {
    m_Subscribers.NotifyOrderChange(nullptr, false, TOrderUpdateType::outUpdate, nullptr, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"plain: Order"}));
    m_Subscribers.NotifyOrderChange(nullptr, true, TOrderUpdateType::outUpdate, nullptr, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"early: Order", "plain: Order"}));
  }
  m_Subscribers.NotifyGHPInfoChange(nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"early: GHP", "plain: GHP"}));
  // The address passed here must match the one registered from the constructor of TEarlyBase, or
  // the entry would stay and the next walk would still call it.
  m_Subscribers.RemoveRoteamentoSubscriber(&early);
  m_Subscribers.NotifyOrderChange(nullptr, true, TOrderUpdateType::outUpdate, nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"plain: Order"}));
}

// The host gets type and state but not the service: both calls arrive as cstRouting, with 5 for
// hcsBrokerConnected and 1 for hcsConnecting.
TEST_F(RoutingSubscribersTest, EveryServiceStateReachesTheHostWithTypeOne) {
  TStateCallbacks host;
  g_ConnectorCallbacks = &host;
  TRecordingListener plain(m_Calls, "plain");
  m_Subscribers.AddRoteamentoSubscriber(&plain);

  m_Subscribers.NotifyBrokerConnectionStateChange(nullptr, TBrokerConnectionService::csBackOffice,
                                                  TBrokerConnectionState::hcsBrokerConnected);
  // This change goes to the host alone; the main list hears only the one before it.
  m_Subscribers.NotifySarvellConnectionStateChange(TBrokerConnectionState::hcsConnecting);
  g_ConnectorCallbacks = nullptr;

  EXPECT_EQ(Take(), (std::vector<std::string>{"plain: State csBackOffice hcsBrokerConnected"}));
  const std::vector<std::pair<TConnectorStateType, std::int32_t>> expected = {{TConnectorStateType::cstRouting, 5},
                                                                              {TConnectorStateType::cstRouting, 1}};
  EXPECT_EQ(host.lstCalls, expected);
}

// The host's side of a message result: a refused simulator request shows its text in the result popup, the result
// itself goes to the trading-result callback, and neither reaches the main list.
TEST_F(RoutingSubscribersTest, TheHostShowsARefusedSimulatorRequestAndHearsEveryResult) {
  TStateCallbacks host;
  g_ConnectorCallbacks = &host;
  TRecordingListener plain(m_Calls, "plain");
  m_Subscribers.AddRoteamentoSubscriber(&plain);
  // Bound as the interface, so the calls below go through what TRoutingSubscribers implements for
  // IHostOrderListener.
  IHostOrderListener& listener = m_Subscribers;

  const KrovanMessageResultRec refused{.nBrokerID = 3,
                                       .nMessageID = 41,
                                       .ResultCode = TMessageResultCode::mrcRejectedKrovan,
                                       .strMessage = "Saldo insuficiente"};
  listener.SimulatorRequestRejected(refused);
  // Passing the refused result on does not show its text a second time: only
  // SimulatorRequestRejected fills the popup, so lstTexts ends with one entry while lstResults
  // gets 41 and 42.
  listener.MessageResult(refused);
  listener.MessageResult({.nMessageID = 42, .ResultCode = TMessageResultCode::mrcAccepted, .strMessage = "OK"});
  g_ConnectorCallbacks = nullptr;
  listener.SimulatorRequestRejected(refused);  // without a host: nothing to show it to

  EXPECT_EQ(host.lstTexts, (std::vector<std::string>{"Saldo insuficiente"}));
  EXPECT_EQ(host.lstResults, (std::vector<std::int64_t>{41, 42}));
  EXPECT_TRUE(host.lstCalls.empty());
  EXPECT_TRUE(Take().empty());
}

// For order listeners the limit itself counts as slow: 29 ms is not logged and 30 ms is. Both are
// of the same class, so the count of 1 is what shows that only one of them was logged.
TEST_F(RoutingSubscribersTest, SlowOrderListenersAreLogged) {
  const test::TTestClock clock;
  TRecordingListener fast(m_Calls, "fast"), slow(m_Calls, "slow");
  fast.Delay = 29ms;
  slow.Delay = 30ms;
  m_Subscribers.AddRoteamentoSubscriber(&fast);
  m_Subscribers.AddRoteamentoSubscriber(&slow);

  m_Subscribers.NotifyOrderListChange(nullptr, nullptr);
  EXPECT_EQ(m_Log.Count("IRoteamentoNotifiable.NotifyOrderListChange : Form="), 1) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("IRoteamentoNotifiable.NotifyOrderListChange : Form=TRecordingListener")) << m_Log.Text();
  // Account changes are not timed.
  m_Subscribers.NotifyAccountChange(nullptr, nullptr);
  EXPECT_FALSE(m_Log.Contains("NotifyAccountChange : Form=")) << m_Log.Text();
}

// Each listener's time is its own call's, though one reading of the clock ends a call and starts the next: neither the
// calls before it nor one that threw in between are counted in.
TEST_F(RoutingSubscribersTest, EachOrderListenerIsTimedByItsOwnCall) {
  const test::TTestClock clock;
  TRecordingListener first(m_Calls, "first"), second(m_Calls, "second"), failing(m_Calls, "failing"),
      last(m_Calls, "last");
  for (TRecordingListener* listener : {&first, &second, &failing, &last}) {
    listener->Delay = 20ms;
    m_Subscribers.AddRoteamentoSubscriber(listener);
  }
  failing.bThrows = true;

  m_Subscribers.NotifyOrderListChange(nullptr, nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"first: OrderList", "second: OrderList", "failing: OrderList",
                                              "last: OrderList"}));
  EXPECT_FALSE(m_Log.Contains("NotifyOrderListChange : Form=")) << m_Log.Text();

  // The same walk again, without the listener that failed: a slow call is still found after fast ones.
  last.Delay = 30ms;
  // The calls now take 20, 20 and 30 ms, so only the last one reaches the limit.
  m_Subscribers.NotifyOrderListChange(nullptr, nullptr);
  EXPECT_EQ(m_Log.Count("IRoteamentoNotifiable.NotifyOrderListChange : Form=TRecordingListener"), 1) << m_Log.Text();
}

// A financial listener is slow only above 30 ms, unlike the order listeners; the whole walk is logged above 30 ms too,
// with the number of listeners and of financial notifications so far.
TEST_F(RoutingSubscribersTest, FinancialListenersAreSlowAboveThirtyMillisecondsAndSoIsTheirWalk) {
  const test::TTestClock clock;
  // The count is not part of the fixture and could carry notifications of earlier tests, so it
  // must be cleared for the NotifyCount values below to hold.
  ResetFinancialResultNotifyCount();
  TFinancialListener first, second;
  m_Subscribers.AddFinancialSubscriber(&first);
  m_Subscribers.AddFinancialSubscriber(&second);

  first.Delay = 30ms;
  m_Subscribers.NotifyFinancialResultChange(nullptr, TFinancialResultChangeType::frcCustody, false, nullptr, nullptr);
  EXPECT_FALSE(m_Log.Contains("NotifyFinancialResultChange : Form=")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("NotifyFinancialResultChange : Count=")) << m_Log.Text();

  // One nanosecond over the limit makes both the call and the whole walk slow, as the second
  // listener takes no time. Count=2 is the number of listeners, and NotifyCount=2 says that this
  // is the second notification since the reset.
  first.Delay = 30ms + 1ns;
  m_Subscribers.NotifyFinancialResultChange(nullptr, TFinancialResultChangeType::frcCustody, false, nullptr, nullptr);
  EXPECT_EQ(
      m_Log.Count("#Per#Roteamento  IRoteamentoNotifiable.NotifyFinancialResultChange : Form=TFinancialListener |"), 1)
      << m_Log.Text();
  EXPECT_EQ(
      m_Log.Count("#Per#Roteamento  IRoteamentoNotifiable.NotifyFinancialResultChange : Count=2 NotifyCount=2 Total |"),
      1)
      << m_Log.Text();
  EXPECT_EQ(FinancialResultNotifyCount(), 2);

  // Two calls of 16 ms are not slow each, but their walk is.
  first.Delay = second.Delay = 16ms;
  // The walk takes 16 + 16 = 32 ms and is logged with NotifyCount=3, while the number of slow
  // calls stays at the 1 from the walk before.
  m_Subscribers.NotifyFinancialResultChange(nullptr, TFinancialResultChangeType::frcCustody, false, nullptr, nullptr);
  EXPECT_EQ(m_Log.Count("NotifyFinancialResultChange : Form="), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("IRoteamentoNotifiable.NotifyFinancialResultChange : Count=2 NotifyCount=3 Total"), 1)
      << m_Log.Text();
}

TEST_F(RoutingSubscribersTest, WalletReportListenersAreSlowOnlyAboveTwoHundredMilliseconds) {
  const test::TTestClock clock;
  TReportListener listener(m_Calls, "wallet");
  // The wallet walk is a static function that works on a list given by the caller, so the
  // fixture's m_Subscribers takes no part here.
  TRoutingSubscribers::TList<IReportNotifiable> listeners{&listener};
  const KrovanReportPerformance report{};

  // Exactly 200 ms is not yet slow; the extra nanosecond below is what gets the call logged.
  listener.Delay = 200ms;
  TRoutingSubscribers::NotifyWalletReportUpdate(listeners, nullptr, report, 1);
  EXPECT_FALSE(m_Log.Contains("NotifyWalletReportUpdate Class=")) << m_Log.Text();
  listener.Delay = 200ms + 1ns;
  TRoutingSubscribers::NotifyWalletReportUpdate(listeners, nullptr, report, 2);
  EXPECT_EQ(m_Log.Count("#Per#Main        RoteamentoManager.NotifyWalletReportUpdate Class=TReportListener |"), 1)
      << m_Log.Text();
  EXPECT_EQ(Take(), (std::vector<std::string>{"wallet", "wallet"}));
}

// The failing listener is still in the count of the first walk, which gives 2, and is gone from
// the second, which adds 1 to make 3. The second listener is not skipped by the removal. The log
// line carries the class but no nIndex, unlike those of the other walks.
TEST_F(RoutingSubscribersTest, ACollectionDefersTheRemovalOfAFailingListener) {
  int calls = 0;
  TExposureListener first(calls), second(calls);
  first.bThrows = true;
  m_Subscribers.AddAccountExposureNotifiable(&first);
  m_Subscribers.AddAccountExposureNotifiable(&second);
  m_Subscribers.NotifyAccountMarginChange(nullptr, nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(
      m_Log.Contains("#Silent#TRoteamentoManager.NotifyAccountMarginChange Class=TExposureListener "
                     "ERROR=exposure failed"))
      << m_Log.Text();
  m_Subscribers.NotifyAccountMarginChange(nullptr, nullptr);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace velmar
