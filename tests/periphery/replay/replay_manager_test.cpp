// The replay manager on the test's thread, with a routing manager, a main-side loader, and a hub and a calculation
// side that keep what they are asked.

#include <gmock/gmock.h>

#include "core/globals.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "model/market/exchange_manager.h"
#include "model/routing/position_records.h"
#include "periphery/replay/replay_manager.h"
#include "routing/manager/order_entry_fixture.h"
#include "routing/orders/roteamento_order.h"
#include "support/idle_calc_engine.h"
#include "support/idle_market_data_feed.h"

namespace velmar::test {
namespace {

using enum TReplayStatus;
using enum TReplayAction;
using testing::ElementsAre;
using testing::IsEmpty;

// Exchange I replays exchange B.
constexpr std::uint8_t c_nReplay = 'I';
// One replay goes by three names: the asset as the platform shows it, the asset as the server
// names it, with a "+" and a number after the ticker, and the asset on the exchange where it
// really trades.
const TAssetIdentifier c_Replayed{"PETR4", c_nReplay};
const TAssetIdentifier c_Served{"PETR4+77", c_nReplay};
const TAssetIdentifier c_Reference{"PETR4", 'B'};
const TDateTime c_dtDay = EncodeDate(2026, 12, 21);
// Constants in one file are set up from top to bottom, so this has to stay below c_dtDay, which it
// is built from.
const TDateTime c_dtStart = c_dtDay + EncodeTime(10, 0, 0, 0);

// The parts of an action sent to the hub that the tests look at; the target date and the last
// argument are not kept.
struct TSentAction {
  std::uint8_t nExchange;
  std::int32_t nReplayID;
  TReplayAction Action;
  std::int32_t nSpeed;
};

// Stands in for the market data server: it keeps what the manager sends, in order, and answers
// nothing. Results are posted by the tests themselves, which lets them choose when, or whether, an
// answer comes.
class TRecordingHub final : public TIdleMarketDataFeed {
 public:
  void ReplayAction(std::uint8_t nExchange, std::int32_t nReplayID, TReplayAction Action, std::int32_t nSpeed,
                    TDateTime, std::int32_t) override {
    lstActions.push_back({nExchange, nReplayID, Action, nSpeed});
  }
  void ReplayStatus(std::uint8_t, std::int32_t nReplayID) override { lstStatuses.push_back(nReplayID); }
  // A pair is added each time the manager publishes its clock, so the length of the list tells how
  // often that happened.
  void ReplayClockSync(TDateTime dtDate, TDateTime, bool, double dSpeed) override {
    lstClocks.push_back({dtDate, dSpeed});
  }
  void RemoveAssetIDTranslation(const TAssetIdentifier& Original, const TAssetIdentifier&) override {
    lstRemovedTranslations.push_back(Original);
  }

  std::vector<TSentAction> lstActions;
  std::vector<std::int32_t> lstStatuses;
  std::vector<std::pair<TDateTime, double>> lstClocks;
  std::vector<TAssetIdentifier> lstRemovedTranslations;
};

// Stands in for the calculation side and loads nothing. Adding an asset, preparing a jump,
// requesting series from a date and updating series go to separate lists, so a test can tell which
// of them a step caused.
class TRecordingCalc final : public TIdleDataManager {
 public:
  void AddReplayAsset(const TAssetIdentifier& AssetID, const TAssetIdentifier&, TDateTime) override {
    lstAdded.push_back(AssetID);
  }
  void PrepareReplayAction(const TAssetIdentifier& AssetID, const ReplayActionRec& action) override {
    lstJumps.emplace_back(AssetID, action.repAction);
  }
  // The start of the requested span is kept because the room tests check from where a jump loads;
  // the end is dropped.
  void RequestAllDataSeries(const TAssetIdentifier& AssetID, TDateTime dtStart, TDateTime) override {
    lstSeriesRequests.emplace_back(AssetID, dtStart);
  }
  void UpdateAllDataSeries(const TAssetIdentifier& AssetID) override { lstUpdated.push_back(AssetID); }

  std::vector<TAssetIdentifier> lstAdded;
  std::vector<std::pair<TAssetIdentifier, TReplayAction>> lstJumps;
  std::vector<std::pair<TAssetIdentifier, TDateTime>> lstSeriesRequests;
  std::vector<TAssetIdentifier> lstUpdated;
};

// Builds the replay manager on top of the order entry fixture, whose routing manager, market and
// broker 12 it uses. Tests put entries into the manager's list, post the server's results to it
// and then look at what the hub and the calculation side have recorded.
class ReplayManagerTest : public OrderEntryFixture {
 protected:
  ReplayManagerTest() {
    // The exchange must be known as a replay of 'B' before the replay manager gets assets on it.
    g_ExchangeManager.load()->AddExchangeInfo(
        {.strName = "R", .nExchange = c_nReplay, .bReplay = true, .nReplayOriginalExchange = 'B', .bNew = true});
    // The replay manager is given the routing manager by whoever creates it.
    m_Routing = &*m_Manager;
    // The manager sits in an optional so that it is created here, after the exchange and the
    // routing pointer are in place, and not together with the other members.
    m_Replays.emplace(m_Routing);
    g_ReplayManager = &*m_Replays;
  }
  // The order matters. The pointers are cleared first, and the replay manager is destroyed before
  // the routing manager it was given is released. Without the explicit reset it would live until
  // the members are destroyed, which is after this body has run.
  ~ReplayManagerTest() override {
    m_Routing = nullptr;
    g_ReplayManager = nullptr;
    m_Replays.reset();
    ReleaseManager();
  }

  TReplayManager& Replays() { return *m_Replays; }

  // A replay that the host asked for and the server has answered.
  ActiveReplayRec& Pending(std::int32_t nReplayID = 77) {
    // The entry is put straight into the list, without a request. It is held by a unique_ptr, so
    // the returned reference stays good when more entries are added, but not once the manager
    // removes this one. The status is waiting, and the replay date is only the day; the time comes
    // with the first ready status.
    auto& entry = *Replays().Assets().emplace_back(
        std::make_unique<ActiveReplayRec>(ActiveReplayRec{.TranslatedAssetID = c_Replayed,
                                                          .OriginalAssetID = c_Served,
                                                          .nReplayID = nReplayID,
                                                          .dtReplayDate = c_dtDay,
                                                          .RefAssetID = c_Reference,
                                                          .Status = resWaiting,
                                                          .nSpeed = 1}));
    return entry;
  }

  // The record travels through the message queue as it does in the program, and pumping right away
  // means that it has been handled when this returns.
  template <class Record>
  void Post(TMessageID id, Record record) {
    SafePostMessage(g_ReplayManagerHandle, id, std::move(record));
    PumpMessages();
  }

  // A start of 0 means that the status carries no time.
  void Status(std::int32_t nReplayID, TReplayStatus status, TDateTime start = 0, std::int32_t speed = 1) {
    Post(WM_REPLAY_STATUS_RESULT,
         ReplayStatusResultRec{
             .nExchange = c_nReplay, .nReplayID = nReplayID, .Status = status, .nSpeed = speed, .dtStart = start});
  }

  // Makes broker 12 a test broker, the kind for which the routing server is asked to replay. What
  // the feed has collected up to here is thrown away, so later checks see only what the test
  // itself causes.
  void TestBroker() {
    auto definition = Definition(12);
    definition.batAccessType = TBrokerAccessType::batTeste;
    m_Manager->Brokers().FindOrCreateBroker(12)->UpdateBrokerDefinition(definition);
    m_Feed.Take();
  }

  TRecordingHub m_Hub;
  TRecordingCalc m_Calc;
  TRoteamentoManager* m_Routing = nullptr;
  std::optional<TReplayManager> m_Replays;
};

TEST_F(ReplayManagerTest, TheFirstReadyStatusAddsTheAssetAndAsksTheRoutingServerOnce) {
  TestBroker();
  Pending();
  // An entry that is still waiting does not count as an active replay.
  EXPECT_FALSE(Replays().HasActiveReplay());
  Status(77, resOk, c_dtStart);
  // The same status comes again: the asset must not be added twice, nor a second request be sent.
  Status(77, resOk, c_dtStart);

  EXPECT_THAT(m_Calc.lstAdded, ElementsAre(c_Replayed));
  EXPECT_NE(m_Market->GetAsset(c_Replayed), nullptr);
  const auto requests = m_Feed.TakeAll<KrovanReplayRequest>(WM_REPLAY_REQUEST);
  ASSERT_EQ(requests.size(), 1U);
  // The routing server gets the asset under the server's name, and the start with its time of day
  // rather than the bare replay day.
  EXPECT_EQ(std::tie(requests[0].nBrokerID, requests[0].AssetID, requests[0].dtDate),
            std::tuple(12, c_Served, c_dtStart));
  EXPECT_EQ(Replays().ReplayStartDate(), c_dtStart);
  EXPECT_TRUE(Replays().HasActiveReplay());
  // The flag decides whether a replay also counts for the asset it replays: with true the asset on
  // 'B' is found, with false only the replayed asset itself would match.
  EXPECT_TRUE(Replays().HasActiveReplay(c_Reference, true));
  EXPECT_FALSE(Replays().HasActiveReplay(c_Reference, false));
  TDateTime date = 0;
  EXPECT_TRUE(Replays().GetReplayDate(c_Replayed, date));
  EXPECT_EQ(date, c_dtStart);
}

// The start is set once: a second replay that becomes ready keeps it, says so, and is still added; without a test
// broker the routing server is not asked.
TEST_F(ReplayManagerTest, TheStartIsSetByTheFirstReadyReplayOnly) {
  Pending(77);
  // The second entry needs a ticker of its own; otherwise both replays would stand for the same
  // asset on the platform.
  Pending(78).TranslatedAssetID = {"VALE3", c_nReplay};
  Status(77, resOk, c_dtStart);
  Status(78, resOk, c_dtStart + OneMinute);
  EXPECT_EQ(Replays().ReplayStartDate(), c_dtStart);
  EXPECT_TRUE(
      m_Log.Contains("TReplayManager.ConfigureReplayStartDate : a_ActiveReplay nil=False a_ReplayStatus "
                     "nil=False m_dtReplayStart="));
  EXPECT_EQ(m_Calc.lstAdded.size(), 2U);
  EXPECT_TRUE(m_Feed.TakeAll<KrovanReplayRequest>(WM_REPLAY_REQUEST).empty());
  // Each of the two ready replays starts the request to the routing server, but neither gets as
  // far as sending it.
  EXPECT_EQ(m_Log.Count("TReplayManager.SendKrovanRequestReplay: Start "), 2);
  EXPECT_FALSE(m_Log.Contains("TReplayManager.SendKrovanRequestReplay: Sent"));
}

// A jump whose asset is not on the platform yet cannot be prepared on the calculation side; the server still gets it.
TEST_F(ReplayManagerTest, AJumpWithoutItsAssetIsSentUnprepared) {
  // No ready status follows, so the asset has not been added to the platform when the jump is
  // asked for.
  Pending();
  std::string message;
  ASSERT_TRUE(Replays().ReplayAction(77, repGoTo, 1, c_dtStart, message));
  EXPECT_TRUE(m_Log.Contains("TReplayManager.ReplayAction : g_DataManager = nil or Asset = nil"));
  EXPECT_THAT(m_Calc.lstJumps, IsEmpty());
  ASSERT_EQ(m_Hub.lstActions.size(), 1U);
  EXPECT_EQ(m_Hub.lstActions[0].Action, repGoTo);
}

TEST_F(ReplayManagerTest, OtherMessagesAreLoggedUpToTheLastNamedOne) {
  SafePostMessage(g_ReplayManagerHandle, 1200);
  // This number lies past the last message with a name, so it is passed over without a log line;
  // 1200 lies below it and is logged.
  SafePostMessage(g_ReplayManagerHandle, 2275);
  PumpMessages();
  EXPECT_EQ(m_Log.Count("TReplayManager.ProcessMessage: MessageID="), 1);
  EXPECT_TRUE(m_Log.Contains("TReplayManager.ProcessMessage: MessageID=1200 MessageName="));
}

TEST_F(ReplayManagerTest, ActionsAreRefusedForUnknownReplaysAndJumpsBackThatAreNotAllowed) {
  Pending();
  std::string message;
  EXPECT_FALSE(Replays().ReplayAction(5, repPlay, 1, 0, message));
  EXPECT_EQ(message, "Invalid Replay");
  // Action 9 is the jump back. The entry has not been told that it may go back, so the request is
  // refused before it reaches the hub.
  EXPECT_FALSE(Replays().ReplayAction(77, TReplayAction{9}, 1, c_dtStart, message));
  EXPECT_EQ(message, "Unable to go back in the replay");
  EXPECT_THAT(m_Hub.lstActions, IsEmpty());

  // The speed is passed on as the server's code, -5, and not as the factor 0.5 that it stands for.
  EXPECT_TRUE(Replays().ReplayAction(77, repForward, -5, 0, message));
  ASSERT_EQ(m_Hub.lstActions.size(), 1U);
  EXPECT_EQ(std::tie(m_Hub.lstActions[0].nExchange, m_Hub.lstActions[0].nSpeed), std::tuple(c_nReplay, -5));
}

TEST_F(ReplayManagerTest, AJumpAheadWaitsUntilNoOrderIsOpenInTheReplay) {
  Pending();
  Status(77, resOk, c_dtStart);
  auto& account = *Broker(12).Accounts().GetAccountByID("A1", TAccountLookup::alFind, "test");
  KrovanOrderRec report;
  report.nBrokerID = 12;
  report.strAccountID = "A1";
  report.AssetID = c_Replayed;
  report.strClOrdID = "R1";
  report.Status = TOrderStatus::bstNew;
  report.nQtd = report.nLeavesQtd = 100;
  report.dPrice = 10;
  report.dtCreationDate = report.dtLastUpdate = c_dtStart;
  // The order goes straight into the account's replay orders. It is new, with its whole quantity
  // of 100 left, and on the replayed asset, so it counts as open in this replay.
  account.GetReplayOrders().push_back(std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report));

  const auto target = c_dtStart + EncodeTime(1, 0, 0, 0);
  std::string message;
  // The refusal comes before anything is done: neither the server nor the calculation side hears
  // of the jump.
  EXPECT_FALSE(Replays().ReplayAction(77, repGoTo, 1, target, message));
  EXPECT_EQ(message, "Unable to advance dates with open orders");
  EXPECT_THAT(m_Hub.lstActions, IsEmpty());
  EXPECT_THAT(m_Calc.lstJumps, IsEmpty());

  account.GetReplayOrders().clear();
  // Emptied so that the check below sees only what the second call writes.
  message.clear();
  EXPECT_TRUE(Replays().ReplayAction(77, repGoTo, 1, target, message));
  EXPECT_EQ(message, "");
  // With the asset on the platform, the jump is prepared on the calculation side as well as sent
  // to the server.
  EXPECT_THAT(m_Calc.lstJumps, ElementsAre(std::pair(c_Replayed, repGoTo)));
  ASSERT_EQ(m_Hub.lstActions.size(), 1U);
  EXPECT_EQ(m_Hub.lstActions[0].Action, repGoTo);
}

// One result of a jump: the direction asked for and where the jump ended, in minutes from its
// start.
struct TJumpCase {
  std::string_view strName;
  TReplayAction Action;
  std::int32_t nMinutes;  // from where the jump started
  bool bLoads;            // the series are loaded up to the new place
};

class ReplayJumpTest : public ReplayManagerTest, public testing::WithParamInterface<TJumpCase> {};

// Only a jump that really moves the asset the way it was asked reloads its series; any other ends at once.
TEST_P(ReplayJumpTest, AJumpResultLoadsTheSeriesOnlyWhenItMovesTheWayAsked) {
  auto& entry = Pending();
  Status(77, resOk, c_dtStart);
  // The start is set by hand, as no jump was asked for through the manager. It has to come after
  // the ready status and before the result, which is compared with it.
  entry.dtGoToStart = c_dtStart;
  // With 60 minutes the jump ends at 11:00, with -60 at 9:00. Going ahead to 9:00 or back to 11:00
  // is against the direction asked for, and 0 is no move at all.
  const auto end = c_dtStart + GetParam().nMinutes * OneMinute;
  Post(WM_REPLAY_ACTION_RESULT,
       TReplayActionRequestResultRec{.nReplayID = 77, .bResult = true, .Action = GetParam().Action, .dtDate = end});
  const bool bBack = GetParam().Action == TReplayAction{9};
  EXPECT_TRUE(m_Log.Contains(bBack ? "TReplayManager.ReplayActionResult repGoBack dtGoToEnd="
                                   : "TReplayManager.ReplayActionResult repGoTo dtGoToEnd="));
  if (GetParam().bLoads) {
    EXPECT_THAT(m_Calc.lstUpdated, ElementsAre(c_Replayed));
    // While the series load, both ends of the jump stay recorded. In the other branch both are
    // back at 0, which stands for no jump under way.
    EXPECT_EQ(std::tie(entry.dtGoToStart, entry.dtGoToEnd), std::tie(c_dtStart, end));
  } else {
    EXPECT_THAT(m_Calc.lstUpdated, IsEmpty());
    EXPECT_EQ(std::tie(entry.dtGoToStart, entry.dtGoToEnd), std::tuple(0.0, 0.0));
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, ReplayJumpTest,
                         testing::Values(TJumpCase{"AheadToLater", repGoTo, 60, true},
                                         TJumpCase{"AheadToEarlier", repGoTo, -60, false},
                                         TJumpCase{"AheadToTheSamePlace", repGoTo, 0, false},
                                         TJumpCase{"BackToEarlier", TReplayAction{9}, -60, true},
                                         TJumpCase{"BackToLater", TReplayAction{9}, 60, false}),
                         [](const auto& info) { return std::string(info.param.strName); });

// A recorded start would make the entry look as if a jump were still under way, so a failed result
// sets it back to 0 and loads nothing.
TEST_F(ReplayManagerTest, AFailedJumpForgetsWhereItStarted) {
  auto& entry = Pending();
  Status(77, resOk, c_dtStart);
  entry.dtGoToStart = c_dtStart;
  Post(WM_REPLAY_ACTION_RESULT, TReplayActionRequestResultRec{.nReplayID = 77, .bResult = false, .Action = repGoTo});
  EXPECT_EQ(entry.dtGoToStart, 0);
  EXPECT_THAT(m_Calc.lstUpdated, IsEmpty());
}

// Keeps the force flag of each stop it is asked for, so the test sees both how many there were and
// of what kind.
class TStoppingView final : public IReplayView {
 public:
  void StopReplay(bool bForce) override { lstStops.push_back(bForce); }
  std::vector<bool> lstStops;
};

TEST_F(ReplayManagerTest, TheEndOfTheReplayStopsItThroughTheView) {
  Pending();
  Status(77, resOk, c_dtStart);
  // The server has no message of its own for the end of a replay: it comes as a failed play, told
  // from other failures by its text.
  const TReplayActionRequestResultRec over{
      .nReplayID = 77, .bResult = false, .strMsg = "The replay is over", .Action = repPlay};
  // Without a view nothing can stop it.
  Post(WM_REPLAY_ACTION_RESULT, over);
  TStoppingView view;
  Replays().SetReplayView(&view);
  Post(WM_REPLAY_ACTION_RESULT, over);
  Post(WM_REPLAY_ACTION_RESULT,
       TReplayActionRequestResultRec{.nReplayID = 77, .bResult = false, .strMsg = "Other", .Action = repPlay});
  // One stop in all, and a forced one: the result posted before the view was set is not made up
  // for later, and the failure with another text stops nothing.
  EXPECT_THAT(view.lstStops, ElementsAre(true));
  // The view is a local of this test and goes before the manager does, so the manager must let go
  // of it here.
  Replays().SetReplayView(nullptr);
}

TEST_F(ReplayManagerTest, AStopTakesTheAssetOffAtOnceAndTheEntryAfterItsResult) {
  Pending();
  Status(77, resOk, c_dtStart);
  std::string message;
  ASSERT_TRUE(Replays().ReplayAction(77, repStop, 1, 0, message));
  // The stop has two stages. The asset leaves the platform as soon as the action is sent, while
  // the entry stays, no longer active, so that the server's result can still find it by its id.
  EXPECT_EQ(m_Market->GetAsset(c_Replayed), nullptr);
  EXPECT_EQ(Replays().Assets().size(), 1U);
  EXPECT_FALSE(Replays().HasActiveReplay());

  Post(WM_REPLAY_ACTION_RESULT, TReplayActionRequestResultRec{.nReplayID = 77, .bResult = true, .Action = repStop});
  EXPECT_THAT(Replays().Assets(), IsEmpty());
  // The hub's translation is removed under the server's name for the asset, not under the
  // platform's.
  EXPECT_THAT(m_Hub.lstRemovedTranslations, ElementsAre(c_Served));
}

// An asset already on its way off the platform is not taken off again when its replay turns out not to be available.
TEST_F(ReplayManagerTest, ANotAvailableStatusAfterAStopRemovesTheAssetOnlyOnce) {
  Pending();
  Status(77, resOk, c_dtStart);
  std::string message;
  ASSERT_TRUE(Replays().ReplayAction(77, repStop, 1, 0, message));
  // The entry is still there, waiting for the result of the stop, when this status removes it by
  // another way. One log line and one removed translation show that the work of the stop is not
  // repeated.
  Status(77, resNotAvailable);
  EXPECT_THAT(Replays().Assets(), IsEmpty());
  EXPECT_EQ(m_Log.Count("TReplayManager.RemoveReplayFromVelmar : Removing from forms with survivor="), 1);
  EXPECT_THAT(m_Hub.lstRemovedTranslations, ElementsAre(c_Served));
}

// A paused status that carries a time moves the replay there; a later play runs the clock on from it.
TEST_F(ReplayManagerTest, APausedStatusWithATimeMovesTheReplayThere) {
  auto& entry = Pending();
  Status(77, resOk, c_dtStart);
  const auto later = c_dtStart + OneMinute;
  Status(77, resPaused, later);
  EXPECT_EQ(entry.dtReplayDate, later);
  EXPECT_EQ(Replays().ReplayClock(), later);
  // These five seconds pass while the replay is paused and must not count.
  m_Clock.Advance(std::chrono::seconds(5));
  // The play carries no time, so the clock goes on from the paused one. Five seconds at speed 2
  // then make the ten seconds expected below.
  Status(77, resPlaying, 0, 2);
  m_Clock.Advance(std::chrono::seconds(5));
  EXPECT_EQ(MilliSecondsBetween(Replays().ReplayClock(), later + 10 * OneSecond), 0);
  // A pause without a time stops the clock where it stands.
  Status(77, resPaused, 0, 2);
  m_Clock.Advance(std::chrono::seconds(5));
  EXPECT_EQ(MilliSecondsBetween(Replays().ReplayClock(), later + 10 * OneSecond), 0);
}

TEST_F(ReplayManagerTest, ProgressReachesTheReplaysOfItsAssetAndNullListenersAreRefused) {
  Pending();
  // This answer makes the controller hold replay 77, without which progress for it would be
  // ignored.
  Post(WM_REPLAY_REQUEST_RESULT, ReplayRequestResultRec{.AssetID = c_Served, .nReplayID = 77, .bResult = true});
  SafePostMessage(g_ReplayManagerHandle, WM_DOWNLOADED_INTRA_REPLAY_PROGRESS, std::int32_t{100}, c_Replayed);
  // Both messages are handled in one go and this one comes last, so the progress would end at 40
  // if the asset were not compared.
  SafePostMessage(g_ReplayManagerHandle, WM_DOWNLOADED_INTRA_REPLAY_PROGRESS, std::int32_t{40},
                  TAssetIdentifier{"VALE3", c_nReplay});
  PumpMessages();
  EXPECT_EQ(Replays().Controller().Progress(), 100);

  // A null listener is not added; the call is only logged, and the same goes for the removal.
  Replays().AddReplaySubscriber(nullptr);
  Replays().RemoveReplaySubscriber(nullptr);
  EXPECT_TRUE(m_Log.Contains("TReplayManager.AddReplaySubscriber : Tried adding nil subscriber"));
  EXPECT_TRUE(m_Log.Contains("TReplayManager.RemoveReplaySubscriber : "));
}

// An answer completes the first waiting entry of its ticker, the ticker read before its "+"; a refusal removes it.
TEST_F(ReplayManagerTest, ARequestResultCompletesOrRemovesTheWaitingEntryOfItsTicker) {
  // An id of -1 marks an entry that has not been answered. VALE3 is put first to show that the
  // ticker decides and not the place: the answer for "PETR4+77" must pass over it and fill the
  // second entry.
  Replays().Assets().emplace_back(
      std::make_unique<ActiveReplayRec>(ActiveReplayRec{.TranslatedAssetID = {"VALE3", c_nReplay}, .nReplayID = -1}));
  Pending(-1);
  Post(WM_REPLAY_REQUEST_RESULT, ReplayRequestResultRec{.AssetID = c_Served, .nReplayID = 77, .bResult = true});
  ASSERT_EQ(Replays().Assets().size(), 2U);
  EXPECT_EQ(Replays().Assets()[0]->nReplayID, -1);
  EXPECT_EQ(Replays().Assets()[1]->nReplayID, 77);
  EXPECT_EQ(Replays().Assets()[1]->OriginalAssetID, c_Served);

  // The refusal brings the id 5, which no entry has. The entry to remove is found by the ticker
  // VALE3, cut from "VALE3+5".
  Post(WM_REPLAY_REQUEST_RESULT,
       ReplayRequestResultRec{.AssetID = {"VALE3+5", c_nReplay}, .nReplayID = 5, .bResult = false});
  ASSERT_EQ(Replays().Assets().size(), 1U);
  EXPECT_EQ(Replays().Assets()[0]->nReplayID, 77);
}

// A request that timed out with none of the controller's requests open takes every replay off the platform.
TEST_F(ReplayManagerTest, ARequestTimeOutClearsTheReplays) {
  Pending();
  Status(77, resOk, c_dtStart);
  ASSERT_NE(m_Market->GetAsset(c_Replayed), nullptr);
  // Set beforehand, because the time-out has to clear this flag along with the replays.
  Replays().SetCrossOrderFail(true);
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_REQUEST_TIMER);
  PumpMessages();
  EXPECT_THAT(Replays().Assets(), IsEmpty());
  EXPECT_EQ(m_Market->GetAsset(c_Replayed), nullptr);
  EXPECT_FALSE(Replays().CrossOrderFail());
}

TEST_F(ReplayManagerTest, AReplayThatIsNotAvailableGoesAndClearsTheClock) {
  Pending();
  Status(77, resOk, c_dtStart);
  // With no replay left, the clock goes back to 0 in three places: in the manager, in the shared
  // replay clock and, as a last pair of zeros, at the hub.
  Status(77, resNotAvailable);
  EXPECT_THAT(Replays().Assets(), IsEmpty());
  EXPECT_EQ(Replays().ReplayClock(), 0);
  EXPECT_EQ(GetReplayClock().dtReplay, 0);
  EXPECT_EQ(m_Hub.lstClocks.back(), std::pair(0.0, 0.0));
}

TEST_F(ReplayManagerTest, TheClockRunsAtTheReplaySpeedAndStandsWhilePaused) {
  // Without a replay the clock is 0, not the time of day.
  EXPECT_EQ(Replays().ReplayClock(), 0);
  Pending();
  Status(77, resOk, c_dtStart);
  // No start comes with the play, so the clock runs on from the ready status. The code -5 is half
  // speed: 10 real seconds make 5,000 ms of replay.
  Status(77, resPlaying, 0, -5);
  m_Clock.Advance(std::chrono::seconds(10));
  EXPECT_EQ(MilliSecondsBetween(Replays().ReplayClock(), c_dtStart), 5000);
  EXPECT_EQ(GetReplayClock().dSpeed, 0.5);

  // The value is kept and compared exactly, since a clock that stands must give the same time
  // again and not one that is merely close.
  Status(77, resPaused);
  const auto paused = Replays().ReplayClock();
  m_Clock.Advance(std::chrono::seconds(10));
  EXPECT_EQ(Replays().ReplayClock(), paused);
}

// One signal, given by its distance from the running clock, and whether the clock must take it
// over.
struct TSignalCase {
  std::string_view strName;
  std::int64_t nOffset;  // from the running clock, in milliseconds
  bool bMoves;
};

class ReplaySignalTest : public ReplayManagerTest, public testing::WithParamInterface<TSignalCase> {};

TEST_P(ReplaySignalTest, ASignalNearTheRunningClockLeavesTheBase) {
  Pending();
  Status(77, resOk, c_dtStart);
  Status(77, resPlaying, 0, 1);
  // The clock runs ten seconds ahead of its base.
  m_Clock.Advance(std::chrono::seconds(10));
  // The distance is measured from the running clock and not from its base ten seconds earlier.
  // From the base, each of these signals would be far away.
  const auto clock = Replays().ReplayClock();
  const auto signal = clock + GetParam().nOffset * OneMillisecond;
  Replays().NewReplaySignal(signal, false);
  const auto expected = GetParam().bMoves ? signal : clock;
  EXPECT_EQ(MilliSecondsBetween(Replays().ReplayClock(), expected), 0);
}

// The tolerance differs by direction: 300 ms ahead is let pass and 600 ms is not, while behind the
// clock 900 ms is still let pass and 1,500 ms is not.
INSTANTIATE_TEST_SUITE_P(Offsets, ReplaySignalTest,
                         testing::Values(TSignalCase{"Ahead300", 300, false}, TSignalCase{"Ahead600", 600, true},
                                         TSignalCase{"Behind900", -900, false}, TSignalCase{"Behind1500", -1500, true}),
                         [](const auto& info) { return std::string(info.param.strName); });

TEST_F(ReplayManagerTest, ASignalOfAnEarlierDayIsIgnoredEvenWhenItRollsBack) {
  Pending();
  Status(77, resOk, c_dtStart);
  // One less is a whole day earlier. The true allows the clock to go back, yet not to a day before
  // the one being replayed.
  Replays().NewReplaySignal(c_dtStart - 1, true);
  EXPECT_EQ(Replays().ReplayClock(), c_dtStart);
}

TEST_F(ReplayManagerTest, ASignalAfterTheReplaysEndIsIgnoredAndLogged) {
  Pending();
  Status(77, resOk, c_dtStart);
  // The end is held by the controller, and the manager checks signals against it. One second past
  // it leaves the clock where it was.
  Replays().Controller().SetEndDate(c_dtStart + OneMinute);
  Replays().NewReplaySignal(c_dtStart + OneMinute + OneSecond, false);
  EXPECT_EQ(Replays().ReplayClock(), c_dtStart);
  EXPECT_TRUE(m_Log.Contains("TReplayManager.NewReplaySignal: [Ignorado] Signal="));
  // The end itself is no later than the end.
  Replays().NewReplaySignal(c_dtStart + OneMinute, false);
  EXPECT_EQ(MilliSecondsBetween(Replays().ReplayClock(), c_dtStart + OneMinute), 0);
}

// A move within the same second takes the new base without publishing it; a move of more than five seconds away from
// anything but the start is logged as an error.
TEST_F(ReplayManagerTest, OnlyAMoveToAnotherSecondIsPublishedAndALargeOneIsLogged) {
  Pending();
  Status(77, resOk, c_dtStart);
  // The ready status has already published the clock, so what follows is counted from here.
  const auto published = m_Hub.lstClocks.size();
  // From 10:00:00.000 to 10:00:00.700 the second stays the same: the manager's clock moves and the
  // hub hears nothing.
  Replays().NewReplaySignal(c_dtStart + 700 * OneMillisecond, false);
  EXPECT_EQ(MilliSecondsBetween(Replays().ReplayClock(), c_dtStart + 700 * OneMillisecond), 0);
  EXPECT_EQ(m_Hub.lstClocks.size(), published);

  // The base now stands at 700 ms, so the move is 10,000 - 700 = 9,300 ms: another second, which
  // is published, and more than five seconds, which is logged.
  Replays().NewReplaySignal(c_dtStart + 10 * OneSecond, false);
  ASSERT_EQ(m_Hub.lstClocks.size(), published + 1);
  EXPECT_EQ(MilliSecondsBetween(m_Hub.lstClocks.back().first, c_dtStart + 10 * OneSecond), 0);
  EXPECT_TRUE(m_Log.Contains("TReplayManager.NewReplaySignal: DiffMilli=9300 ClockWas="));

  // From 10 to 14 seconds is a move of 4,000 ms, which is published but stays below the limit for
  // the log.
  Replays().NewReplaySignal(c_dtStart + 14 * OneSecond, false);
  EXPECT_EQ(m_Hub.lstClocks.size(), published + 2);
  EXPECT_FALSE(m_Log.Contains("DiffMilli=4000"));
}

TEST_F(ReplayManagerTest, BookTimesCostOneMessageAndTheLatestWins) {
  Pending();
  Status(77, resOk, c_dtStart);
  Replays().UpdateCurrentClock(c_dtStart + 5 * OneSecond);
  // The message of the first call is still in the queue. This call only replaces the time it will
  // deliver, so the many times that a book brings do not fill the queue.
  Replays().UpdateCurrentClock(c_dtStart + 9 * OneSecond);
  // Earlier than the base: no use.
  Replays().UpdateCurrentClock(c_dtStart - OneSecond);
  // The count returned is the number of messages handled. One for three calls shows that the later
  // two posted nothing.
  EXPECT_EQ(PumpMessages(), 1U);
  EXPECT_EQ(MilliSecondsBetween(Replays().ReplayClock(), c_dtStart + 9 * OneSecond), 0);
}

TEST_F(ReplayManagerTest, WithTwoPlayingAssetsThePublishedTimeNeverRunsBack) {
  Pending(77);
  Pending(78).TranslatedAssetID = {"VALE3", c_nReplay};
  Status(77, resOk, c_dtStart);
  Status(78, resOk, c_dtStart);
  Status(77, resPlaying);
  Replays().NewReplaySignal(c_dtStart + 60 * OneSecond, false);
  // The signal asks to go back 30 seconds. With a second asset in the replay the shared clock,
  // which is what the check reads, has to stay at the later time.
  Replays().NewReplaySignal(c_dtStart + 30 * OneSecond, true);
  EXPECT_EQ(MilliSecondsBetween(GetReplayClock().dtReplay, c_dtStart + 60 * OneSecond), 0);
}

TEST_F(ReplayManagerTest, OnlyTheReplayConnectionConcernsIt) {
  Pending();
  Status(77, resOk, c_dtStart);
  // This is another service's connection. The manager neither asks for a status nor writes a log
  // line.
  Replays().ServerConnectionChange(TConnectionState::csConnectedLogged, 0, BrivantoServiceType::nstZephel);
  EXPECT_THAT(m_Hub.lstStatuses, IsEmpty());
  EXPECT_FALSE(m_Log.Contains("ServerConnectionChange"));

  // Once the replay connection is logged in, the manager asks the server for the status of the
  // replay it holds, and when that connection drops the entry's status can no longer be relied on
  // and becomes unknown.
  Replays().ServerConnectionChange(TConnectionState::csConnectedLogged, 0, BrivantoServiceType::nstZephelReplay);
  EXPECT_THAT(m_Hub.lstStatuses, ElementsAre(77));
  Replays().ServerConnectionChange(TConnectionState::csDisconnected, 0, BrivantoServiceType::nstZephelReplay);
  EXPECT_EQ(Replays().Assets().front()->Status, resUnknown);
}

// Notes its number when a jump back is announced and passes over other actions. The listeners of a
// test share one list, which must outlive them, so the order of the calls can be read from it.
class TJumpListener final : public IReplayNotifiable {
 public:
  explicit TJumpListener(std::vector<int>& order, int tag) : m_Order(order), m_nTag(tag) {}
  void ReplayActionChange(TReplayManager&, const ReplayActionRec& action) override {
    if (action.repAction == TReplayAction{9}) m_Order.push_back(m_nTag);
  }

 private:
  std::vector<int>& m_Order;
  int m_nTag;
};

TEST_F(ReplayManagerTest, AJumpBackReachesEveryListenerLastAddedFirst) {
  Pending();
  // The record is written out here because the helper has no way to set bCanGoBack, and without
  // that the jump back would be refused.
  Post(WM_REPLAY_STATUS_RESULT,
       ReplayStatusResultRec{.nReplayID = 77, .Status = resOk, .dtStart = c_dtStart, .bCanGoBack = true});
  std::vector<int> order;
  TJumpListener first(order, 1);
  TJumpListener second(order, 2);
  Replays().AddReplaySubscriber(&first);
  Replays().AddReplaySubscriber(&second);
  std::string message;
  ASSERT_TRUE(Replays().ReplayAction(77, TReplayAction{9}, 1, c_dtStart, message));
  // The listeners are called from the last added to the first, so 2 comes before 1.
  EXPECT_THAT(order, ElementsAre(2, 1));
  ASSERT_EQ(m_Calc.lstJumps.size(), 1U);
  EXPECT_EQ(m_Calc.lstJumps[0].first, c_Replayed);
}

TEST_F(ReplayManagerTest, TheEndOfTheNextOfferMovesTheClockToTheEnd) {
  Pending();
  Status(77, resOk, c_dtStart);
  const auto end = c_dtDay + EncodeTime(17, 0, 0, 0);
  Replays().Controller().SetEndDate(end);
  Post(WM_REPLAY_ACTION_RESULT,
       TReplayActionRequestResultRec{
           .nReplayID = 77, .bResult = false, .strMsg = "Unable to find the next offer", .Action = repNextOffer});
  EXPECT_EQ(Replays().ReplayClock(), end);
}

// Room asset lists.

ReplayRoomAssetItem RoomItem(std::string_view ticker, std::int32_t id, std::int32_t progress = 100) {
  // Builds a room asset whose values can be told from an entry's starting ones: it is playing, at
  // speed 2. The progress tells how far a jump is: below 100 the asset is loading, 101 is a jump
  // that waits for this client to load its series, and 100 is done.
  return {.TranslatedAssetID = {std::string(ticker), c_nReplay},
          .OriginalAssetID = {std::string(ticker) + "+1", c_nReplay},
          .nReplayID = id,
          .bActive = true,
          .dtReplayDate = c_dtDay,
          .RefAssetID = {std::string(ticker), 'B'},
          .Status = resPlaying,
          .nSpeed = 2,
          .nProgress = progress};
}

class ReplayRoomTest : public ReplayManagerTest {
 protected:
  // Puts the user into room R1 as a client, the state in which the manager mirrors a room's assets
  // into its own entries. The base fixture is complete by now, so the message reaches a manager.
  ReplayRoomTest() { Post(WM_REPLAY_ROOM_STATUS_RESULT, ReplayRoomStatusResultRec{"Sala", "R1", true}); }

  // A list replaces the one before it as a whole, so a test has to repeat the assets that should
  // stay.
  void List(std::vector<ReplayRoomAssetItem> items) { Post(WM_REPLAY_ROOM_ASSET_LIST_RESULT, std::move(items)); }

  // The replayed asset's last quote, which tells where it stands.
  void QuoteAt(std::string_view ticker, TDateTime time) {
    auto quote = TTestLoader::QuoteOf({std::string(ticker), c_nReplay}, 10);
    quote.dtDate = time;
    quote.qidLastSession = {time, 0};
    // The asset has to be on the platform already, so a list with this ticker must come before
    // this call.
    m_Market->GetAsset({std::string(ticker), c_nReplay})->Quote().AddQuote(quote);
  }

  // Gives the ids in the order of the entries, since the manager pairs entries with room assets by
  // their place.
  std::vector<std::int32_t> EntryIDs() {
    std::vector<std::int32_t> ids;
    for (const auto& entry : Replays().Assets()) ids.push_back(entry->nReplayID);
    return ids;
  }
};

TEST_F(ReplayRoomTest, AListMirrorsItsAssetsIntoTheEntriesByIndex) {
  List({RoomItem("PETR4", 1), RoomItem("VALE3", 2)});
  List({RoomItem("PETR4", 1), RoomItem("VALE3", 2), RoomItem("ITUB4", 3)});
  EXPECT_THAT(EntryIDs(), ElementsAre(1, 2, 3));
  EXPECT_EQ(Replays().Assets()[1]->nSpeed, 2);
  // Three additions over two lists: the second list does not add PETR4 and VALE3 again.
  EXPECT_EQ(m_Calc.lstAdded.size(), 3U);
  EXPECT_NE(m_Market->GetAsset({"ITUB4", c_nReplay}), nullptr);

  List({RoomItem("PETR4", 1)});
  EXPECT_THAT(EntryIDs(), ElementsAre(1));
  EXPECT_EQ(m_Market->GetAsset({"ITUB4", c_nReplay}), nullptr);
  // The surplus entries are removed from the end of the list, so ITUB4 goes before VALE3.
  EXPECT_EQ(m_Hub.lstRemovedTranslations,
            (std::vector<TAssetIdentifier>{{"ITUB4+1", c_nReplay}, {"VALE3+1", c_nReplay}}));
}

TEST_F(ReplayRoomTest, LeavingTheRoomRemovesEveryEntryAndItsName) {
  List({RoomItem("PETR4", 1), RoomItem("VALE3", 2)});
  // Action 2 is leaving the room. The name and the id are cleared along with the entries.
  Post(WM_REPLAY_ROOM_ACTION_RESULT,
       ReplayRoomActionResultRec{.strRoomID = "R1", .Action = TReplayRoomAction{2}, .bResult = true});
  EXPECT_THAT(EntryIDs(), IsEmpty());
  EXPECT_EQ(Replays().ReplayRoomID(), "");
  EXPECT_EQ(Replays().ReplayRoom(), "");
}

TEST_F(ReplayRoomTest, AListIsOnlyKeptWhileTheUserIsNoClient) {
  // The last field takes the client flag away again. The list that follows is kept for display by
  // the room, but no entry is made from it.
  Post(WM_REPLAY_ROOM_STATUS_RESULT, ReplayRoomStatusResultRec{"Sala", "R1", false});
  List({RoomItem("PETR4", 1)});
  EXPECT_THAT(EntryIDs(), IsEmpty());
  ASSERT_TRUE(Replays().ReplayRoomAssets());
  EXPECT_EQ(Replays().ReplayRoomAssets()->size(), 1U);
}

TEST_F(ReplayRoomTest, AJumpWhoseEndIsNotLaterWaitsForTheNextList) {
  List({RoomItem("PETR4", 1)});
  auto& entry = *Replays().Assets().front();
  // The jump starts at 10:00:01 and the asset stands at the start of the day, so it has not passed
  // the start.
  entry.dtGoToStart = c_dtStart + OneSecond;
  // The asset's quote has no time of its own, so its position is the replayed day.
  QuoteAt("PETR4", c_dtDay);
  List({RoomItem("PETR4", 1, 101)});
  // The progress stays at 101, so the jump is still open. The one series request is the one made
  // when the entry was new.
  EXPECT_EQ(Replays().ReplayRoomAssets()->front().nProgress, 101);
  EXPECT_EQ(m_Calc.lstSeriesRequests.size(), 1U);
}

// Without a jump start of its own this client has nothing to load: the jump counts as done.
TEST_F(ReplayRoomTest, AJumpThatThisClientDidNotStartIsTakenAsLoaded) {
  List({RoomItem("PETR4", 1)});
  ASSERT_EQ(Replays().Assets().front()->dtGoToStart, 0);
  List({RoomItem("PETR4", 1, 101)});
  // The 101 sent by the room is turned into 100 without a second series request.
  EXPECT_EQ(Replays().ReplayRoomAssets()->front().nProgress, 100);
  EXPECT_EQ(m_Calc.lstSeriesRequests.size(), 1U);
}

// A new room entry starts the replay clock at its day's session and loads the series from there; the controller
// holds it, at speed 1, and takes the room's status, speed and progress.
TEST_F(ReplayRoomTest, ANewRoomEntryStartsAtItsDayAndReportsTheRoomStatus) {
  // With a progress of 40 the item differs from the default of 100, so the check on the controller
  // shows that the room's value was taken.
  List({RoomItem("PETR4", 1, 40)});
  // No session is known for the reference exchange, so the day starts at its date.
  EXPECT_EQ(Replays().ReplayClock(), c_dtDay);
  ASSERT_EQ(m_Calc.lstSeriesRequests.size(), 1U);
  EXPECT_EQ(m_Calc.lstSeriesRequests[0], std::pair(TAssetIdentifier{"PETR4", c_nReplay}, c_dtDay));
  EXPECT_THAT(Replays().Controller().ReplayIDs(), ElementsAre(1));
  EXPECT_EQ(Replays().Controller().Status(), resPlaying);
  EXPECT_EQ(Replays().Controller().Speed(), 2);
  EXPECT_EQ(Replays().Controller().Progress(), 40);
  const auto& entry = *Replays().Assets().front();
  EXPECT_EQ(entry.OriginalAssetID, (TAssetIdentifier{"PETR4+1", c_nReplay}));
  EXPECT_EQ(entry.RefAssetID, (TAssetIdentifier{"PETR4", 'B'}));
  EXPECT_TRUE(entry.bActive);
  // Being new is not a jump: the series were requested directly, so no start is left waiting.
  EXPECT_EQ(entry.dtGoToStart, 0);
}

// A room asset that loads records where this client stood; once the asset has moved past it, the series load from
// there and the jump is done.
TEST_F(ReplayRoomTest, AJumpRecordsItsStartWhileLoadingAndLoadsFromItOnceTheAssetHasMovedOn) {
  List({RoomItem("PETR4", 1)});
  auto& entry = *Replays().Assets().front();
  // A quote without a time of its own stands for the replayed day.
  QuoteAt("PETR4", c_dtDay - 1);
  // A progress below 100 means that the room is moving the asset. The client has no start
  // recorded, so its present position becomes the start.
  List({RoomItem("PETR4", 1, 50)});
  EXPECT_EQ(entry.dtGoToStart, c_dtDay);
  EXPECT_EQ(Replays().Controller().Progress(), 50);
  // A start already recorded stays.
  QuoteAt("PETR4", c_dtStart);
  // The asset now stands at 10:00, but the client's series end where the first loading list found
  // it, so that start must not be replaced.
  List({RoomItem("PETR4", 1, 60)});
  EXPECT_EQ(entry.dtGoToStart, c_dtDay);

  // The position, 10:00, is later than the recorded start of the day, so the wait ends at once:
  // the series load from the start, the progress becomes 100 and both ends go back to 0.
  List({RoomItem("PETR4", 1, 101)});
  EXPECT_EQ(Replays().ReplayRoomAssets()->front().nProgress, 100);
  ASSERT_EQ(m_Calc.lstSeriesRequests.size(), 2U);
  EXPECT_EQ(m_Calc.lstSeriesRequests[1], std::pair(TAssetIdentifier{"PETR4", c_nReplay}, c_dtDay));
  EXPECT_EQ(std::tie(entry.dtGoToStart, entry.dtGoToEnd), std::tuple(0.0, 0.0));
}

// A jump still waiting is remembered by its replay id: the next list's item of that id waits too, whatever progress
// it brings, until the asset has moved on.
TEST_F(ReplayRoomTest, AWaitingJumpCarriesOverToTheNextListOfItsReplay) {
  List({RoomItem("PETR4", 1), RoomItem("VALE3", 2)});
  auto& entry = *Replays().Assets().front();
  QuoteAt("PETR4", c_dtStart);
  // The start equals the asset's position. Only a later position counts as moved on, so the jump
  // waits.
  entry.dtGoToStart = c_dtStart;
  List({RoomItem("PETR4", 1, 101), RoomItem("VALE3", 2)});
  // This list says 100 for both assets. PETR4 is put back to 101 since its jump is open, while
  // VALE3 keeps the 100 it was sent.
  List({RoomItem("PETR4", 1), RoomItem("VALE3", 2)});
  EXPECT_EQ((*Replays().ReplayRoomAssets())[0].nProgress, 101);
  EXPECT_EQ((*Replays().ReplayRoomAssets())[1].nProgress, 100);
  // These are the two requests made for the new entries; the waiting jump has added none.
  EXPECT_EQ(m_Calc.lstSeriesRequests.size(), 2U);

  // One minute past the start is enough. The third request begins at the recorded start, so no
  // part of the series is left out.
  QuoteAt("PETR4", c_dtStart + OneMinute);
  List({RoomItem("PETR4", 1), RoomItem("VALE3", 2)});
  EXPECT_EQ((*Replays().ReplayRoomAssets())[0].nProgress, 100);
  ASSERT_EQ(m_Calc.lstSeriesRequests.size(), 3U);
  EXPECT_EQ(m_Calc.lstSeriesRequests[2].second, c_dtStart);
}

// On a replay signal a waiting jump ends either way: it loads when the asset has moved on, else only the progress is
// reported as done.
TEST_F(ReplayRoomTest, AReplaySignalEndsAWaitingJump) {
  List({RoomItem("PETR4", 1, 30)});
  auto& entry = *Replays().Assets().front();
  QuoteAt("PETR4", c_dtStart);
  entry.dtGoToStart = c_dtStart;
  List({RoomItem("PETR4", 1, 101)});
  EXPECT_EQ(Replays().Controller().Progress(), 101);
  // The asset has not passed its start, so nothing is loaded. The signal still closes the jump:
  // both ends go back to 0 and the list and the controller report 100.
  Replays().NewReplaySignal(c_dtDay + OneSecond, false);
  EXPECT_EQ(Replays().ReplayRoomAssets()->front().nProgress, 100);
  EXPECT_EQ(Replays().Controller().Progress(), 100);
  EXPECT_EQ(std::tie(entry.dtGoToStart, entry.dtGoToEnd), std::tuple(0.0, 0.0));
  EXPECT_EQ(m_Calc.lstSeriesRequests.size(), 1U);

  entry.dtGoToStart = c_dtStart;
  List({RoomItem("PETR4", 1, 101)});
  // In the second round the asset stands a minute past the start before the signal comes, so the
  // same signal path now requests the series from that start.
  QuoteAt("PETR4", c_dtStart + OneMinute);
  Replays().NewReplaySignal(c_dtDay + 2 * OneSecond, false);
  EXPECT_EQ(Replays().ReplayRoomAssets()->front().nProgress, 100);
  ASSERT_EQ(m_Calc.lstSeriesRequests.size(), 2U);
  EXPECT_EQ(m_Calc.lstSeriesRequests[1].second, c_dtStart);
  EXPECT_EQ(std::tie(entry.dtGoToStart, entry.dtGoToEnd), std::tuple(0.0, 0.0));
}

// An entry whose replay id differs from the room asset at its index is the room's business no more than the room's.
TEST_F(ReplayRoomTest, AnEntryOfAnotherReplayAtTheSameIndexIsLeftAlone) {
  List({RoomItem("PETR4", 1), RoomItem("VALE3", 2)});
  auto item = RoomItem("ITUB4", 9);
  item.nSpeed = 5;
  item.Status = resPaused;
  // At the second place the room has replay 9 and the client has replay 2. Neither speed nor
  // status is copied, and no entry is added for ITUB4.
  List({RoomItem("PETR4", 1), item});
  EXPECT_THAT(EntryIDs(), ElementsAre(1, 2));
  EXPECT_EQ(Replays().Assets()[1]->nSpeed, 2);
  EXPECT_EQ(Replays().Assets()[1]->Status, resPlaying);
  EXPECT_EQ(m_Calc.lstAdded.size(), 2U);
}

TEST_F(ReplayRoomTest, RoomResultsSetTheRoomAndTheMembership) {
  // Starts the test outside a room, undoing what the fixture set up, so the membership seen below
  // comes from the request result.
  Post(WM_REPLAY_ROOM_STATUS_RESULT, ReplayRoomStatusResultRec{"Sala", "", false});
  ASSERT_FALSE(Replays().ReplayRoomClient());
  Post(WM_REPLAY_ROOM_REQUEST_RESULT, ReplayRoomRequestResultRec{.strID = "R7", .bResult = true});
  EXPECT_EQ(Replays().ReplayRoomID(), "R7");
  EXPECT_TRUE(Replays().ReplayRoomClient());
  EXPECT_TRUE(Replays().RoomAdded());

  // A refused request also drops the room held until now: R7 goes, and its name with it.
  Post(WM_REPLAY_ROOM_REQUEST_RESULT, ReplayRoomRequestResultRec{.strID = "R8", .bResult = false});
  EXPECT_EQ(Replays().ReplayRoomID(), "");
  EXPECT_EQ(Replays().ReplayRoom(), "");

  Post(WM_REPLAY_ROOM_STATUS_RESULT, ReplayRoomStatusResultRec{"Sala", "", false});
  // Entering is action 1; a refused one and other actions change nothing.
  Post(WM_REPLAY_ROOM_ACTION_RESULT,
       ReplayRoomActionResultRec{.strRoomID = "R9", .Action = TReplayRoomAction{1}, .bResult = false});
  // This action succeeds, but it concerns neither entering nor leaving, so the id it carries is
  // not taken over.
  Post(WM_REPLAY_ROOM_ACTION_RESULT,
       ReplayRoomActionResultRec{.strRoomID = "R9", .Action = TReplayRoomAction{4}, .bResult = true});
  EXPECT_EQ(Replays().ReplayRoomID(), "");
  EXPECT_FALSE(Replays().ReplayRoomClient());
  Post(WM_REPLAY_ROOM_ACTION_RESULT,
       ReplayRoomActionResultRec{.strRoomID = "R9", .Action = TReplayRoomAction{1}, .bResult = true});
  EXPECT_EQ(Replays().ReplayRoomID(), "R9");
  EXPECT_TRUE(Replays().ReplayRoomClient());

  List({RoomItem("PETR4", 1)});
  // Action 3 ends the membership as action 2 does: the mirrored entries go and the room id is
  // emptied.
  Post(WM_REPLAY_ROOM_ACTION_RESULT,
       ReplayRoomActionResultRec{.strRoomID = "R9", .Action = TReplayRoomAction{3}, .bResult = true});
  EXPECT_THAT(EntryIDs(), IsEmpty());
  EXPECT_EQ(Replays().ReplayRoomID(), "");
}

// A status without a room id takes the mirrored entries off while the user still counts as a client.
TEST_F(ReplayRoomTest, AStatusWithoutARoomRemovesTheEntriesBeforeTheClientFlagGoes) {
  List({RoomItem("PETR4", 1), RoomItem("VALE3", 2)});
  // Both entries and their translations must be gone afterwards. Had the client flag been dropped
  // first, the manager would no longer treat the entries as the room's, and they would stay.
  Post(WM_REPLAY_ROOM_STATUS_RESULT, ReplayRoomStatusResultRec{"", "", false});
  EXPECT_THAT(EntryIDs(), IsEmpty());
  EXPECT_EQ(m_Hub.lstRemovedTranslations.size(), 2U);
  EXPECT_FALSE(Replays().ReplayRoomClient());
  ASSERT_TRUE(Replays().ReplayRoomAssets());
  // The list is present but empty, which differs from no list having come at all.
  EXPECT_THAT(*Replays().ReplayRoomAssets(), IsEmpty());

  // The lists of rooms and clients are stored as they arrive, in the server's order, even though
  // the user is in no room.
  Post(WM_REPLAY_ROOM_LIST_RESULT, std::vector<ReplayRoomListItem>{{"Sala", "R1"}, {"Outra", "R2"}});
  Post(WM_REPLAY_ROOM_CLIENT_LIST_RESULT, std::vector<ReplayRoomClientItem>{{"Ana", "C1"}});
  ASSERT_TRUE(Replays().ReplayRooms());
  EXPECT_EQ(Replays().ReplayRooms()->size(), 2U);
  EXPECT_EQ((*Replays().ReplayRooms())[1].strRoomID, "R2");
  ASSERT_TRUE(Replays().ReplayRoomClients());
  EXPECT_EQ(Replays().ReplayRoomClients()->front().strName, "Ana");
}

}  // namespace
}  // namespace velmar::test
