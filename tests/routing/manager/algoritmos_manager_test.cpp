// The algorithmic-order manager with stand-in keepers of the accounts' tasks: which records reach which account, what
// the listeners hear, how history answers are drained, and when a task's price alarm is due.
#include "routing/manager/algoritmos_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/asset_quote.h"
#include "core/safe_post.h"
#include "support/statistic_capture.h"
#include "tests/routing/brokers/algoritmos/algoritmos_fixture.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

class TAlgoListener final : public IAlgoritmosNotifiable, public ICareOrderNotifiable {
 public:
  std::vector<std::string> lstHeard;
  bool bThrows = false;

  void NotifyTaskChange(TCorretora*, TRoteamentoAccount* Account, TDumbarTask* Task) override {
    Heard("task", Account, Task ? std::to_string(Task->TaskID()) : "none");
  }
  void NotifyTaskListChange(TCorretora*, TRoteamentoAccount* Account) override { Heard("tasks", Account, ""); }
  void NotifyTaskEventListChange(TCorretora*, TRoteamentoAccount* Account, TDumbarTask* Task) override {
    Heard("events", Account, std::to_string(Task->Events().size()));
  }
  void NotifyCareChange(TCorretora*, TRoteamentoAccount* Account, TDumbarCareOrder* Care) override {
    Heard("care", Account, std::to_string(Care->CareID()));
  }
  void NotifyCareListChange(TCorretora*, TRoteamentoAccount* Account) override { Heard("cares", Account, ""); }

 private:
  void Heard(const std::string& what, TRoteamentoAccount* Account, const std::string& detail) {
    lstHeard.push_back(fmt::format("{} {} {}", what, Account ? Account->AccountID() : "-", detail));
    if (bThrows) throw Exception("listener failed");
  }
};

class AlgoritmosManager : public OrderEntryFixture {
 protected:
  AlgoritmosManager() {
    Broker(5, {"A1", "A2", "A3"});
    for (const char* id : {"A1", "A2"}) {
      auto keeper = std::make_unique<TStandInAccountManager>(*m_Manager);
      m_Keepers[id] = keeper.get();
      Account(id).SetAlgoritmosAccountManager(std::move(keeper));
    }
    m_Manager->CreateAlgoritmosManager();
    Algo().AddAlgoritmosSubscriber(&m_Listener);
    Algo().AddCareOrderSubscriber(&m_Listener);
    PumpMessages();
  }
  ~AlgoritmosManager() override {
    if (TAlgoritmosManager* algo = m_Manager ? m_Manager->AlgoritmosManager() : nullptr) {
      algo->RemoveAlgoritmosSubscriber(&m_Listener);
      algo->RemoveCareOrderSubscriber(&m_Listener);
    }
  }

  TAlgoritmosManager& Algo() { return *m_Manager->AlgoritmosManager(); }
  TRoteamentoAccount& Account(const std::string& id) {
    return *m_Manager->Brokers().FindBroker(5)->Accounts().GetAccountByID(id, TAccountLookup::alFind, "");
  }
  template <class... Values>
  void Post(TMessageID id, Values&&... values) {
    SafePostMessage(Algo().Handle(), id, std::forward<Values>(values)...);
    PumpMessages();
  }

  TAlgoListener m_Listener;
  std::map<std::string, TStandInAccountManager*> m_Keepers;
};

TEST_F(AlgoritmosManager, TheRoutingManagerHandsItsWindowToTheDecoder) {
  EXPECT_EQ(m_Manager->Intake().GetAlgoritmosHandle(), Algo().Handle());
  EXPECT_TRUE(m_Log.Contains(" : TAlgoritmosManager"));
}

TEST_F(AlgoritmosManager, ATaskStatusReachesOnlyAnAccountWithAKeeper) {
  Post(WM_DUMBAR_TASK_RESULT_RETURN, TaskRecord(5, "A3", 1));
  EXPECT_TRUE(m_Listener.lstHeard.empty());
  EXPECT_FALSE(m_Log.Contains("ProcessDumbarTaskStatus"));

  Post(WM_DUMBAR_TASK_RESULT_RETURN, TaskRecord(5, "A1", 2));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("task A1 2"));
  EXPECT_THAT(m_Keepers["A1"]->lstCalls, ElementsAre("status 2"));
  EXPECT_TRUE(m_Log.Contains(
      "TAlgoritmosManager.ProcessDumbarTaskStatus : BrokerID=5 Conta=A1 MessageID=-1 VelmarID=-1 TaskID=2 Tickers= "
      "Type=Over the Day Status=Executing"));

  // A full record is logged even for an account that cannot take it.
  Post(WM_DUMBAR_TASK_FULL_RETURN, TaskRecord(9, "A1", 3));
  EXPECT_TRUE(
      m_Log.Contains("TAlgoritmosManager.ProcessDumbarTaskFull : Corretora= BrokerID=9 Conta=A1 VelmarID=-1 "
                     "TaskID=3"));
}

TEST_F(AlgoritmosManager, QueuedHistoriesAreDrainedByOneWakeUpInOrderOfArrival) {
  for (const char* id : {"A1", "A2", "A1"}) {
    m_Manager->Intake().AlgoritmosManagerSafeAddDumbarTaskReturn({.nBrokerID = 5, .strAccountID = id});
  }
  PumpMessages();
  EXPECT_THAT(m_Keepers["A1"]->lstCalls, ElementsAre("history A1 today=0 history=0", "history A1 today=0 history=0"));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("tasks A1 ", "tasks A2 ", "tasks A1 "));
}

TEST_F(AlgoritmosManager, AHistoryForAnUnknownBrokerIsReportedOnce) {
  m_Manager->Intake().AlgoritmosManagerSafeAddDumbarTaskReturn({.nBrokerID = 7, .strAccountID = "A1"});
  m_Manager->Intake().AlgoritmosManagerSafeAddDumbarCareReturn({.nBrokerID = 7});
  PumpMessages();
  EXPECT_EQ(m_Log.Count("TAlgoritmosManager.ProcessDumbarTaskHistory : Missing= BrokerID=7 AccountID=A1"), 1);
  EXPECT_EQ(m_Log.Count("TAlgoritmosManager.ProcessDumbarCareHistory : Missing= AccountID="), 1);
}

TEST_F(AlgoritmosManager, AHistoryOfAllAccountsGivesEachAccountOnlyItsOwnRecords) {
  KrovanTaskHistoryListRec history{.nBrokerID = 5};
  history.lstTaskToday = {TaskRecord(5, "A1", 1), TaskRecord(5, "A2", 2), TaskRecord(5, "A1", 3)};
  history.lstTaskHistory = {TaskRecord(5, "A1", 4)};
  history.lstTaskHistory[0].NewParticipativa().dPrice = 9.5;
  history.lstCareToday = {{.nBrokerID = 5, .strSenderAccID = "A2", .nCareID = 8}};
  KrovanTaskHistoryListRec cares = history;
  m_Manager->Intake().AlgoritmosManagerSafeAddDumbarTaskReturn(std::move(history));
  m_Manager->Intake().AlgoritmosManagerSafeAddDumbarCareReturn(std::move(cares));
  PumpMessages();
  EXPECT_THAT(m_Keepers["A1"]->lstCalls,
              ElementsAre("history A1 today=2 history=1", "care history A1 today=0 history=0"));
  EXPECT_THAT(m_Keepers["A2"]->lstCalls,
              ElementsAre("history A2 today=1 history=0", "care history A2 today=1 history=0"));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("tasks A1 ", "tasks A2 ", "cares A1 ", "cares A2 "));
  // The participative tasks of the history are watched for their price.
  EXPECT_NE(Algo().FindTaskNotification(4), nullptr);
}

TEST_F(AlgoritmosManager, AListenerThatThrowsIsRemovedAndTheOthersStillHear) {
  TAlgoListener second;
  Algo().AddAlgoritmosSubscriber(&second);
  // The walk runs from the last listener to the first.
  second.bThrows = true;
  Post(WM_DUMBAR_TASK_RESULT_RETURN, TaskRecord(5, "A1", 2));
  Post(WM_DUMBAR_TASK_RESULT_RETURN, TaskRecord(5, "A1", 2));
  EXPECT_THAT(second.lstHeard, ElementsAre("task A1 2"));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("task A1 2", "task A1 2"));
  EXPECT_TRUE(m_Log.Contains("AlgoritmosNotifiableU.NotifyTaskChange : Name="));
  Algo().RemoveAlgoritmosSubscriber(&second);
}

TEST_F(AlgoritmosManager, EventsAndValidationsReachAKnownTaskAndCareOrdersTheirSender) {
  Post(WM_DUMBAR_TASK_FULL_RETURN, TaskRecord(5, "A1", 6));
  m_Listener.lstHeard.clear();
  Post(WM_DUMBAR_TASK_EVENT,
       AlgoTaskEventListDesc{.nBrokerID = 5, .strAccountID = "A1", .nTaskID = 6, .lstEvents = {{}, {}}});
  Post(WM_DUMBAR_TASK_EVENT, AlgoTaskEventListDesc{.nBrokerID = 5, .strAccountID = "A1", .nTaskID = 60});
  Post(WM_DUMBAR_VALIDATE_TASK_RESULT, TTaskValidateRec{.nBrokerID = 5,
                                                        .strAccount = "A1",
                                                        .nTaskID = 6,
                                                        .vsValid = TValidationStatus::vsValid,
                                                        .strValidationUser = "boss"});
  Post(WM_DUMBAR_CARE_FULL_RETURN, TCareRec{.nBrokerID = 5, .strSenderAccID = "A2", .nCareID = 12});
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("events A1 2", "task A1 6", "care A2 12"));
  EXPECT_EQ(Algo().GetTaskByID(&Account("A1"), -1, 6)->ValidationUser(), "boss");
  EXPECT_EQ(Algo().GetTaskByID(&Account("A3"), -1, 6), nullptr);
}

TEST_F(AlgoritmosManager, AMessageOfAMillisecondIsLoggedAsSlowAndADoneTaskSendsItsFigures) {
  TStatisticCapture statistics;
  m_Market.AddStock("PETR4");
  m_Keepers["A1"]->StatusTime = std::chrono::nanoseconds(999'999);
  TTaskRec task = TaskRecord(5, "A1", 2);
  Post(WM_DUMBAR_TASK_RESULT_RETURN, task);
  EXPECT_FALSE(m_Log.Contains("TAlgoritmosManager.ProcessMessage : Message=WM_DUMBAR_TASK_RESULT_RETURN"));

  m_Keepers["A1"]->StatusTime = std::chrono::nanoseconds(1'000'000);
  task.Status = TDumbarResp{.ctsStatus = TAlgoTaskStatus::ctsDone,
                            .lstAssets = {{.AssetID = {"PETR4", 'B'}, .nExecutedQtd = 300, .dAveragePrice = -10.25}}};
  Post(WM_DUMBAR_TASK_RESULT_RETURN, task);
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosManager.ProcessMessage : Message=WM_DUMBAR_TASK_RESULT_RETURN"));
  EXPECT_THAT(statistics.Named("AlgoFinancial"), ElementsAre("TOTAL|1234.50|300", "PETR4_B_0|10.25|300"));
}

TEST_F(AlgoritmosManager, ADayChangeOfAnUnlistedTimeZoneOnlyLogs) {
  Algo().DateChanged(false, 5);
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosManager.DateChanged : Start"));
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosManager.DateChanged : End"));
  EXPECT_TRUE(m_Keepers["A1"]->lstCalls.empty());

  Algo().DateChanged(m_Manager->Brokers().FindBroker(5)->Capabilities().BrokerUseUTC(), -100);
  EXPECT_THAT(m_Keepers["A1"]->lstCalls, ElementsAre("date"));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("tasks A1 ", "cares A1 ", "tasks A2 ", "cares A2 "));
}

TEST_F(AlgoritmosManager, AResultIsLoggedAndHeardForTheTaskOrTheCareOrderItConcerns) {
  Post(WM_DUMBAR_TASK_FULL_RETURN, TaskRecord(5, "A1", 6));
  Post(WM_DUMBAR_CARE_FULL_RETURN, TCareRec{.nBrokerID = 5, .strSenderAccID = "A2", .nMessageID = 41, .nCareID = 12});
  m_Listener.lstHeard.clear();
  TCorretora& broker = *m_Manager->Brokers().FindBroker(5);
  broker.Accounts().RememberMessageAccount(40, "A1");
  broker.Accounts().RememberMessageAccount(41, "A2");

  Post(WM_DUMBAR_TASK_MESSAGE_RETURN, KrovanDumbarResultRec{.nBrokerID = 5, .nMessageID = 40, .nTaskID = 6});
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosManager.ProcessDumbarMessage : Corretora=Broker5 BrokerID="));
  EXPECT_TRUE(
      m_Log.Contains(" MessageID=-1 VelmarID=-1 TaskID=6 Type=Over the Day Ticker(s)= Status=Executing Message=msg"));
  Post(WM_DUMBAR_TASK_MESSAGE_RETURN, KrovanDumbarResultRec{.nBrokerID = 5, .nMessageID = 41, .nTaskID = 12});
  EXPECT_TRUE(m_Log.Contains(" MessageID=41 CareID=12 Status=None"));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("task A1 6", "care A2 12"));

  // A result of an unknown broker, or of no task and no care order, reaches nobody.
  broker.Accounts().RememberMessageAccount(42, "A1");
  Post(WM_DUMBAR_TASK_MESSAGE_RETURN, KrovanDumbarResultRec{.nBrokerID = 9, .nMessageID = 40, .nTaskID = 6});
  Post(WM_DUMBAR_TASK_MESSAGE_RETURN, KrovanDumbarResultRec{.nBrokerID = 5, .nMessageID = 42, .nTaskID = 99});
  EXPECT_EQ(m_Listener.lstHeard.size(), 2u);
}

TEST_F(AlgoritmosManager, ACareStatusIsLoggedOnlyWhenTheOrderKeepsAnotherStatus) {
  const TCareRec pending{.nBrokerID = 5,
                         .strSenderAccID = "A1",
                         .nMessageID = 3,
                         .nCareID = 14,
                         .ccsStatus = TCareStatus::ccsPendingCancel};
  Post(WM_DUMBAR_CARE_RESULT_RETURN, pending);
  EXPECT_FALSE(m_Log.Contains("TAlgoritmosManager.ProcessDumbarCareStatus"));
  m_Keepers["A1"]->KeptCareStatus = TCareStatus::ccsCanceled;
  Post(WM_DUMBAR_CARE_RESULT_RETURN, pending);
  EXPECT_TRUE(m_Log.Contains(
      "TAlgoritmosManager.ProcessDumbarCareStatus : BrokerID=5 Conta=A1 MessageID=3 TaskID=14 Status=Pending Cancel"));
  // Not heard when the keeper did not take the record, nor for an account without a keeper.
  m_Keepers["A1"]->bAnswer = false;
  Post(WM_DUMBAR_CARE_RESULT_RETURN, pending);
  Post(WM_DUMBAR_CARE_RESULT_RETURN, TCareRec{.nBrokerID = 5, .strSenderAccID = "A3", .nCareID = 15});
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("care A1 14", "care A1 14"));
}

TEST_F(AlgoritmosManager, FailuresOfAHandlerAndOfAHistoryAreReportedAndTheNextRecordsAreHandled) {
  m_Keepers["A1"]->bThrows = true;
  Post(WM_DUMBAR_TASK_RESULT_RETURN, TaskRecord(5, "A1", 2));
  EXPECT_TRUE(
      m_Log.Contains("TAlgoritmosManager.ProcessMessage : Message=WM_DUMBAR_TASK_RESULT_RETURN ERROR=keeper failed"));

  for (const char* id : {"A1", "A2", "A1"}) {
    m_Manager->Intake().AlgoritmosManagerSafeAddDumbarTaskReturn({.nBrokerID = 5, .strAccountID = id});
  }
  PumpMessages();
  EXPECT_EQ(m_Log.Count("TAlgoritmosManager.ProcessDumbarTaskHistory : Error= keeper failed keeper failed"), 1);
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("tasks A2 "));
}

TEST_F(AlgoritmosManager, ARemovedAssetReachesEveryKeeperAndTheListenersOfThoseItAffected) {
  m_Keepers["A2"]->bAnswer = false;
  Algo().AssetRemoved({"PETR4", 'B'});
  EXPECT_THAT(m_Keepers["A1"]->lstCalls, ElementsAre("removed PETR4"));
  EXPECT_THAT(m_Keepers["A2"]->lstCalls, ElementsAre("removed PETR4"));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("tasks A1 "));
}

// A participative task of account A1 on PETR4, the kind whose limit price the manager watches.
TTaskRec WatchedTask(std::int64_t nTaskID, TOrderSide Side, double dLimit,
                     TAlgoTaskStatus Status = TAlgoTaskStatus::ctsWorking) {
  TTaskRec task = TaskRecord(5, "A1", nTaskID, Status);
  TParticipativaRec& parameters = task.NewParticipativa();
  parameters.AssetID = {"PETR4", 'B'};
  parameters.bosSide = Side;
  parameters.dPrice = dLimit;
  return task;
}

TEST_F(AlgoritmosManager, APriceAlarmNeedsAWorkingTaskAPositiveLimitAndAPricePastItOnItsSide) {
  TAsset& asset = m_Market.AddStock("PETR4");
  m_Clock.Advance(std::chrono::seconds(100));
  struct TCase {
    std::int64_t nTaskID;
    TOrderSide Side;
    double dLimit;
    TAlgoTaskStatus Status;
    bool bDue;
  };
  // The last price is 9.5.
  const TCase cases[] = {
      {31, TOrderSide::bosSell, 10.0, TAlgoTaskStatus::ctsWorking, true},
      {32, TOrderSide::bosSell, 10.0, TAlgoTaskStatus::ctsPaused, false},
      {33, TOrderSide::bosBuy, 9.0, TAlgoTaskStatus::ctsWorking, true},
      {34, TOrderSide::bosSell, 9.0, TAlgoTaskStatus::ctsWorking, false},
      {35, TOrderSide::bosBuy, 0.0, TAlgoTaskStatus::ctsWorking, false},
      {36, TOrderSide::bosBuy, -1.0, TAlgoTaskStatus::ctsWorking, false},
      {37, TOrderSide::bosUnknown, 10.0, TAlgoTaskStatus::ctsWorking, false},
  };
  for (const TCase& c : cases) {
    Post(WM_DUMBAR_TASK_FULL_RETURN, WatchedTask(c.nTaskID, c.Side, c.dLimit, c.Status));
  }
  // A spread task is not watched.
  TTaskRec spread = TaskRecord(5, "A1", 38);
  spread.ttType = TAlgoTaskType{1};
  spread.NewParticipativa().dPrice = 10.0;
  Post(WM_DUMBAR_TASK_FULL_RETURN, spread);
  EXPECT_EQ(Algo().FindTaskNotification(38), nullptr);

  TTestLoader::SetPrice(asset, 9.5);
  Algo().AssetCotationChange(asset.Quote());
  for (const TCase& c : cases) {
    const TTaskNotificationRec* entry = Algo().FindTaskNotification(c.nTaskID);
    ASSERT_NE(entry, nullptr) << c.nTaskID;
    EXPECT_EQ(entry->LastSentNotification != 0, c.bDue) << c.nTaskID;
  }

  // A status update of a watched task is the status that the next quote checks.
  Post(WM_DUMBAR_TASK_RESULT_RETURN, TaskRecord(5, "A1", 32, TAlgoTaskStatus::ctsWorking));
  EXPECT_EQ(Algo().FindTaskNotification(32)->Status, TAlgoTaskStatus::ctsWorking);
  Algo().AssetCotationChange(asset.Quote());
  EXPECT_NE(Algo().FindTaskNotification(32)->LastSentNotification, 0);
}

TEST_F(AlgoritmosManager, AWatchedAssetStopsTellingTheManagerWhenItGoes) {
  TAsset& asset = m_Market.AddStock("PETR4");
  const std::int32_t before = asset.Quote().CotationSubscriberCount();
  const TTaskRec task = WatchedTask(21, TOrderSide::bosBuy, 10.0);
  Post(WM_DUMBAR_TASK_FULL_RETURN, task);
  // A later record of the same task is the same entry.
  Post(WM_DUMBAR_TASK_FULL_RETURN, task);
  EXPECT_EQ(asset.Quote().CotationSubscriberCount(), before + 1);
  ReleaseManager();
  EXPECT_EQ(asset.Quote().CotationSubscriberCount(), before);
}

TEST_F(AlgoritmosManager, APriceAlarmIsDueAtMostEveryThirtySeconds) {
  TAsset& asset = m_Market.AddStock("PETR4");
  m_Clock.Advance(std::chrono::seconds(100));
  const TTaskRec task = WatchedTask(21, TOrderSide::bosBuy, 10.0);
  Post(WM_DUMBAR_TASK_FULL_RETURN, task);
  const TTaskNotificationRec* entry = Algo().FindTaskNotification(21);
  ASSERT_NE(entry, nullptr);
  const auto quote = [&](double price) {
    TTestLoader::SetPrice(asset, price);
    Algo().AssetCotationChange(asset.Quote());
    return entry->LastSentNotification;
  };

  EXPECT_EQ(quote(10.0), 0);  // at the limit is not past it
  const std::int64_t first = quote(10.5);
  EXPECT_NE(first, 0);
  m_Clock.Advance(std::chrono::seconds(20));
  EXPECT_EQ(quote(10.6), first);
  m_Clock.Advance(std::chrono::seconds(10));
  EXPECT_EQ(quote(10.6), first);  // exactly 30 s is not enough
  m_Clock.Advance(std::chrono::nanoseconds(1));
  EXPECT_GT(quote(10.6), first);

  // A new limit lifts the spacing.
  const std::int64_t second = entry->LastSentNotification;
  Post(WM_DUMBAR_TASK_FULL_RETURN, WatchedTask(21, TOrderSide::bosBuy, 10.55));
  EXPECT_EQ(entry->LastSentNotification, 0);
  m_Clock.Advance(std::chrono::seconds(1));
  EXPECT_GT(quote(10.6), second);
}

}  // namespace
}  // namespace velmar::test
