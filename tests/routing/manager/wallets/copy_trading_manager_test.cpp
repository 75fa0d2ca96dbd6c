// How the strategy catalogue takes in what the copy-trading service sends, tells its listeners, and keeps its one
// subscription at the service.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/safe_post.h"
#include "model/routing/copy_trade_records.h"
#include "routing/manager/wallets/copy_trading_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_listeners.h"
#include "routing/positions/wallet_strategy.h"
#include "routing/positions/wallet_strategy_asset.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

// Listener that files every callback in a list of its own, so a test can check how often, in what
// order and with which arguments each kind arrived. The strategy pointers are stored as received
// and not owned, so they serve for identity checks rather than for keeping a strategy alive.
class TRecordingFollows final : public ITradeFollowNotifiable {
 public:
  // Strategy is null when a removal is announced, which leaves the two IDs as the only way to tell
  // which strategy was meant.
  struct TChange {
    TWalletStrategy* Strategy;
    std::int64_t nUserID;
    std::int64_t nWalletID;
  };

  void TradeFollowChange(TWalletStrategy* Strategy, std::int64_t nUserID, std::int64_t nWalletID) override {
    // Throws before recording, so a failed call leaves no entry in lstChanges.
    if (bThrow) throw Exception("listener failed");
    lstChanges.push_back({Strategy, nUserID, nWalletID});
  }
  void TradeFollowChartChange(TWalletStrategy* Strategy) override { lstCharts.push_back(Strategy); }
  void TradeFollowListChange(const std::vector<TWalletStrategy*>& lstStrategies, std::int32_t nRequestID) override {
    // An empty list is recorded too, together with its request ID, so an answer without strategies
    // can be told from no answer at all.
    lstLists.emplace_back(nRequestID, lstStrategies);
  }
  void TradeFollowPositionChange(TWalletStrategy* Strategy) override { lstPositions.push_back(Strategy); }

  // Read only by TradeFollowChange; the other callbacks record whatever its value.
  bool bThrow = false;
  std::vector<TChange> lstChanges;
  std::vector<TWalletStrategy*> lstCharts;
  std::vector<std::pair<std::int32_t, std::vector<TWalletStrategy*>>> lstLists;
  std::vector<TWalletStrategy*> lstPositions;
};

// Builds a record with just the identifying fields and a name. Broker 7 is the broker that the
// new-day test looks up, so a test that needs another broker must overwrite nBrokerID; a removal
// likewise needs bRemove set afterwards.
WalletStrategyRec Entry(std::int64_t nUserID, std::int64_t nWalletID, std::string strName = "Trend") {
  WalletStrategyRec entry;
  entry.nUserID = nUserID;
  entry.nWalletID = nWalletID;
  entry.nBrokerID = 7;
  entry.strStrategyName = std::move(strName);
  return entry;
}

// Holds a catalogue built on the base fixture's managers, with one listener already subscribed.
// Updates handed in through Updates() or posted to Handle() take effect only when the thread's
// messages are handled, so tests pump before they check.
class CopyTradingManagerTest : public OrderEntryFixture {
 protected:
  CopyTradingManagerTest() { m_Catalogue.Listeners().AddCopyTradingSubscriber(&m_Follows); }
  // Has to happen in the destructor body: m_Follows is declared last and so destroyed first, and
  // without this the catalogue would still hold its address while being torn down itself.
  ~CopyTradingManagerTest() override { m_Catalogue.Listeners().RemoveCopyTradingSubscriber(&m_Follows); }

  TWalletManager& Wallets() { return *m_Manager->GetWalletManager(); }

  // Handles one message of the thread's loop.
  bool DispatchOne() {
    // Handles a single message instead of draining the loop, which lets a test look at the state
    // between two batches. An empty loop gives false.
    std::optional<TMessage> message = TMessageLoop::Current().TryGet();
    if (!message) return false;
    TMessageLoop::Dispatch(*message);
    return true;
  }

  std::vector<SearchQueryRequestRec> SentQueries() {
    // Takes the queries out of the feed, so a second call returns only what was sent since the
    // first.
    std::vector<SearchQueryRequestRec> queries;
    for (auto& query : m_Feed.TakeAll<SearchQueryRequestRec>(WM_WALLET_SEARCH_QUERY)) queries.push_back(query);
    return queries;
  }

  TCopyTradingManager m_Catalogue{Wallets(), m_Manager->Brokers(), m_Manager->Clock()};
  TRecordingFollows m_Follows;
};

TEST_F(CopyTradingManagerTest, AFullListAddsAndUpdatesButRemovesNothing) {
  // The ID pairs are chosen to collide if their digits were simply joined: 15 and 7 give 157, and
  // so do 1 and 57. Two entries prove that the key keeps user and wallet apart.
  m_Catalogue.Updates().SafeAddWalletStrategyFull({.nRequestID = 4, .lstWallets = {Entry(15, 7), Entry(1, 57)}});
  PumpMessages();
  ASSERT_EQ(m_Catalogue.CopyTradings().size(), 2u) << "15 and 7 and 1 and 57 are two strategies";
  TWalletStrategy* first = m_Catalogue.GetStrategyByID(MakeStrategyKey(15, 7));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(m_Follows.lstLists.size(), 1u);
  EXPECT_EQ(m_Follows.lstLists[0].first, 4);
  EXPECT_EQ(m_Follows.lstLists[0].second.size(), 2u);
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.SafeAddWalletStrategyFull : PTradeFollowList.Count=2"));
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.UpdateWalletStrategy : NEW : WalletID=7 nUserID=15"));

  // This list leaves out 1 and 57, yet the count stays at 2: a strategy missing from a later full
  // list is not taken as removed.
  m_Catalogue.Updates().SafeAddWalletStrategyFull({.nRequestID = 5, .lstWallets = {Entry(15, 7, "Trend II")}});
  PumpMessages();
  EXPECT_EQ(m_Catalogue.CopyTradings().size(), 2u);
  EXPECT_EQ(m_Catalogue.GetStrategyByID(MakeStrategyKey(15, 7)), first) << "updated in place";
  EXPECT_EQ(first->StrategyName(), "Trend II");
  EXPECT_TRUE(
      m_Log.Contains("TCopyTradingManager.UpdateWalletStrategy : UPDATE : WalletID=7 nUserID=15 "
                     "strStrategyName=Trend II"));
  // The total counts the whole catalogue, not the list just received, which had one entry.
  EXPECT_TRUE(m_Log.Contains("Finished updating wallets : TradeFollowTotal= 2"));

  // A list without strategies still answers its request, so listeners are called a third time,
  // with ID 6 and nothing in the vector.
  m_Catalogue.Updates().SafeAddWalletStrategyFull({.nRequestID = 6});
  PumpMessages();
  ASSERT_EQ(m_Follows.lstLists.size(), 3u);
  EXPECT_EQ(m_Follows.lstLists[2].first, 6);
  EXPECT_TRUE(m_Follows.lstLists[2].second.empty());
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.UpdateWalletStrategy : lstWallets=nil"));
}

TEST_F(CopyTradingManagerTest, ARemovedStrategyIsAnnouncedAsNoneAndARepeatFindsNothing) {
  m_Catalogue.Updates().SafeAddWalletStrategySingle(Entry(15, 7));
  PumpMessages();
  ASSERT_NE(m_Catalogue.GetStrategyByID(MakeStrategyKey(15, 7)), nullptr);
  ASSERT_EQ(m_Follows.lstChanges.size(), 1u);
  EXPECT_NE(m_Follows.lstChanges[0].Strategy, nullptr);

  // Round 0 removes the strategy and round 1 finds none. Both are announced, so with the one
  // change from the adding the count goes 1, 2, 3.
  for (int round = 0; round < 2; ++round) {
    WalletStrategyRec removal = Entry(15, 7);
    removal.bRemove = true;
    m_Catalogue.Updates().SafeAddWalletStrategySingle(std::move(removal));
    PumpMessages();
    ASSERT_EQ(m_Follows.lstChanges.size(), 2u + round);
    const TRecordingFollows::TChange& change = m_Follows.lstChanges.back();
    EXPECT_EQ(change.Strategy, nullptr);
    EXPECT_EQ(change.nUserID, 15);
    EXPECT_EQ(change.nWalletID, 7);
    EXPECT_EQ(m_Catalogue.GetStrategyByID(MakeStrategyKey(15, 7)), nullptr);
  }
  // The removal is logged both times, whether or not there was something to remove.
  EXPECT_EQ(m_Log.Count("TCopyTradingManager.UpdateSingleStrategy : REMOVE : WalletID=7 nUserID=15"), 2);
}

TEST_F(CopyTradingManagerTest, SingleStrategiesAreTakenFiftyOneAtATime) {
  // All 120 are queued before any message is handled. One message takes at most 51, so the running
  // totals are 51, 102 and 120, the last batch being the remaining 18.
  for (std::int64_t id = 1; id <= 120; ++id) m_Catalogue.Updates().SafeAddWalletStrategySingle(Entry(id, 1));
  ASSERT_TRUE(DispatchOne());
  EXPECT_EQ(m_Follows.lstChanges.size(), 51u);
  ASSERT_TRUE(DispatchOne());
  EXPECT_EQ(m_Follows.lstChanges.size(), 102u);
  ASSERT_TRUE(DispatchOne());
  EXPECT_EQ(m_Follows.lstChanges.size(), 120u);
  EXPECT_EQ(m_Catalogue.CopyTradings().size(), 120u);
  // Whatever messages still wait must find the queue empty and announce nothing twice.
  PumpMessages();
  EXPECT_EQ(m_Follows.lstChanges.size(), 120u);
}

TEST_F(CopyTradingManagerTest, DetailsBringAStrategyInAndChartsOnlyReachKnownOnes) {
  StrategyInfoResultRec details;
  details.nUserID = 15;
  details.nWalletID = 7;
  details.strStrategyName = "Trend";
  SafePostMessage(m_Catalogue.Handle(), WM_WALLET_STRATEGY_DETAILS_RESULT, details);
  PumpMessages();
  TWalletStrategy* strategy = m_Catalogue.GetStrategyByID(MakeStrategyKey(15, 7));
  ASSERT_NE(strategy, nullptr);
  ASSERT_EQ(m_Follows.lstChanges.size(), 1u);
  EXPECT_EQ(m_Follows.lstChanges[0].Strategy, strategy);
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.ProcessCopyTradingWalletDetails : CREATED : nUserID=15 nWalletID=7"));

  // The same details again must find the existing entry, so the count stays at 1 and the log says
  // UPDATED.
  SafePostMessage(m_Catalogue.Handle(), WM_WALLET_STRATEGY_DETAILS_RESULT, details);
  PumpMessages();
  EXPECT_EQ(m_Catalogue.CopyTradings().size(), 1u);
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.ProcessCopyTradingWalletDetails : UPDATED : nUserID=15 nWalletID=7"));

  // Only 15 and 7 is known here. The chart for 1 and 57 must be logged and dropped, neither
  // creating a strategy nor reaching the one whose joined digits look the same.
  ChartInfoResultRec chart{.nUserID = 1, .nWalletID = 57, .nDaysCount = 7, .lstDailyResults = {{.dResult = 1}}};
  SafePostMessage(m_Catalogue.Handle(), WM_WALLET_STRATEGY_CHARTINFO_RETURN, chart);
  PumpMessages();
  EXPECT_TRUE(m_Follows.lstCharts.empty());
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.ProcessCopyTradingChartResult : NOT FOUND : nUserID=1 nWalletID=57"));

  chart.nUserID = 15;
  chart.nWalletID = 7;
  SafePostMessage(m_Catalogue.Handle(), WM_WALLET_STRATEGY_CHARTINFO_RETURN, chart);
  PumpMessages();
  EXPECT_EQ(m_Follows.lstCharts, std::vector<TWalletStrategy*>{strategy});
  // Charts are kept under their number of days, here 7, and the single daily result of 1 counts as
  // one positive day.
  EXPECT_EQ(strategy->ChartInfo().at(7).nDaysPositive, 1);
}

// The instance's answer carries a routing result code; the copy answer a copy result.
TEST_F(CopyTradingManagerTest, CopyAnswersAreLoggedWithTheNamesOfTheirCodes) {
  struct TCase {
    std::uint8_t nCode;
    const char* strLine;
  };
  // The raw number is cast because the record's field is typed as a copy result. The log builds up
  // over the loop, but each case expects a different name, so an earlier line cannot satisfy a
  // later case.
  for (const TCase& c :
       std::vector<TCase>{{10, "TCopyTradingManager.ProcessCopyTradingResult : ResultCode=Accepted"},
                          {5, "TCopyTradingManager.ProcessCopyTradingResult : ResultCode=RejectedKrovan"}}) {
    SafePostMessage(
        m_Catalogue.Handle(), WM_WALLET_STRATEGY_MESSAGE_RETURN,
        CopyMessageResultRec{.nInstanceID = 3, .nMessageID = 9, .ResultCode = static_cast<TCopyResultCode>(c.nCode)});
    PumpMessages();
    EXPECT_TRUE(m_Log.Contains(c.strLine)) << m_Log.Text();
  }
  SafePostMessage(m_Catalogue.Handle(), WM_WALLET_STRATEGY_MESSAGE_RESULT,
                  CopyResultRec{.nMessageID = 9, .ResultCode = TCopyResultCode::crcRiskRejection});
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.ProcessCopyTradingMessageResult : ResultCode=RiskRejection"))
      << m_Log.Text();
}

TEST_F(CopyTradingManagerTest, LivePositionsReachTheirStrategyAndAreLoggedWhenTheyChange) {
  m_Catalogue.Updates().SafeAddWalletStrategySingle(Entry(15, 7));
  PumpMessages();
  RealTimePacket packet;
  packet.nUserID = 15;
  packet.nWalletID = 7;
  packet.AssetID = TAssetIdentifier::FromString("PETR4_66_0");
  packet.bosOpenSide = TOrderSide::bosBuy;
  packet.nOpenQtd = 100;
  packet.nDailyBuyQtd = 100;
  packet.dDailyBuyAvgPrice = 10.25;
  // Passes a temporary copy, which keeps packet intact for the unknown user and for the repeat
  // below.
  m_Catalogue.Updates().SafeAddRealTimeData(RealTimePacket(packet));
  RealTimePacket unknown = packet;
  unknown.nUserID = 16;
  m_Catalogue.Updates().SafeAddRealTimeData(std::move(unknown));
  // Identical to the first packet, so it must not cause a second position notice.
  m_Catalogue.Updates().SafeAddRealTimeData(RealTimePacket(packet));
  PumpMessages();

  TWalletStrategy* strategy = m_Catalogue.GetStrategyByID(MakeStrategyKey(15, 7));
  EXPECT_EQ(m_Follows.lstPositions, std::vector<TWalletStrategy*>{strategy}) << "the repeat changed nothing";
  EXPECT_TRUE(
      m_Log.Contains(fmt::format("TCopyTradingManager.UpdateStrategyRealTime : WalletID=7 nUserID=15 AssetID={} "
                                 "Side={} nQtd=100 nDailyBuyQtd=100 dDailyBuyAvgPrice=10.25 "
                                 "nDailySellQtd=0 dDailySellAvgPrice=0",
                                 packet.AssetID.ToString(), ToString(TOrderSide::bosBuy))));
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.UpdateStrategyRealTime : NOT FOUND : WalletID=7 nUserID=16"));
}

TEST_F(CopyTradingManagerTest, AListenerThatThrowsIsDroppedAndReported) {
  // Nothing here unsubscribes this local listener; being dropped at its first exception is what
  // takes it off the catalogue's list before it goes out of scope.
  TRecordingFollows second;
  m_Catalogue.Listeners().AddCopyTradingSubscriber(&second);
  second.bThrow = true;
  // A direct call notifies at once, so no pumping is needed before the checks.
  m_Catalogue.TradeFollowChange(15, 7, nullptr);
  EXPECT_EQ(m_Follows.lstChanges.size(), 1u) << "the others are still told";
  // Indexes start at zero: the fixture's listener holds 0, so the second one is 1.
  EXPECT_TRUE(
      m_Log.Contains("TCopyTradingManager.NotifyTradeFollowChange : nIndex=1 Class=TRecordingFollows "
                     "ERROR=listener failed"));
  // The remaining listener gets its second change while the error count stays at 1, which shows
  // that the failing one was not called again.
  m_Catalogue.TradeFollowChange(15, 7, nullptr);
  EXPECT_EQ(m_Follows.lstChanges.size(), 2u);
  EXPECT_EQ(m_Log.Count("ERROR=listener failed"), 1);
}

TEST_F(CopyTradingManagerTest, ANewDayReachesOnlyTheStrategiesOfBrokersWhoseDayChanged) {
  // Asks the broker for its setting instead of assuming one, so the test holds for either value.
  const bool bUTC = Broker(7, {"A1"}).Capabilities().BrokerUseUTC();
  WalletStrategyRec unknownBroker = Entry(16, 8);
  unknownBroker.nBrokerID = 99;
  m_Catalogue.Updates().SafeAddWalletStrategyFull({.nRequestID = 1, .lstWallets = {Entry(15, 7), unknownBroker}});
  PumpMessages();
  RealTimePacket packet;
  packet.AssetID = TAssetIdentifier::FromString("PETR4_66_0");
  packet.nDailyBuyQtd = 5;
  for (const auto& [nUserID, nWalletID] : {std::pair<std::int64_t, std::int64_t>{15, 7}, {16, 8}}) {
    packet.nUserID = nUserID;
    packet.nWalletID = nWalletID;
    m_Catalogue.Updates().SafeAddRealTimeData(RealTimePacket(packet));
  }
  PumpMessages();
  const auto dailyBought = [&](std::int64_t nUserID, std::int64_t nWalletID) {
    // Each strategy received one packet for one asset, so its only position is at index 0. The
    // lookup is not checked for null, so this works only for strategies already added.
    return m_Catalogue.GetStrategyByID(MakeStrategyKey(nUserID, nWalletID))->lstStratPosition()[0]->DailyBuyQtd();
  };

  // The flag that does not match broker 7 goes first and must leave the 5 alone; the matching one
  // then brings it to 0. In the reverse order the quantity would already be 0 and the first check
  // would prove nothing.
  m_Catalogue.DateChanged(!bUTC, -100);
  EXPECT_EQ(dailyBought(15, 7), 5);
  m_Catalogue.DateChanged(bUTC, -100);
  EXPECT_EQ(dailyBought(15, 7), 0);
  EXPECT_EQ(dailyBought(16, 8), 5) << "a broker the routing manager lacks is never touched";
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.DateChanged : Start"));
  EXPECT_TRUE(m_Log.Contains("TCopyTradingManager.DateChanged : End"));
  EXPECT_TRUE(SentQueries().empty()) << "the service is down: no renewal";
}

TEST_F(CopyTradingManagerTest, RenewingTheSubscriptionWithdrawsTheOldSearchFirst) {
  Wallets().ChangeSarvellState(TBrokerConnectionState::hcsConnected);
  // Discards whatever connecting itself put in the feed, so that only the catalogue's own queries
  // are counted below.
  m_Feed.Take();
  m_Catalogue.RequestAllSarvell();
  std::vector<SearchQueryRequestRec> queries = SentQueries();
  ASSERT_EQ(queries.size(), 1u) << "not subscribed: only the subscription";
  EXPECT_EQ(queries[0].rtRequestType, TRequestType::rtSubscribe);
  EXPECT_EQ(queries[0].nColumnSort, TCopySortType::stNameStrat);
  EXPECT_TRUE(queries[0].bAscending);
  EXPECT_EQ(queries[0].nBrokerID, -1);
  EXPECT_EQ(queries[0].nCopyInstance, -1);
  EXPECT_EQ(queries[0].nCount, 0);
  const std::int64_t nFirst = queries[0].nMessageID;
  EXPECT_TRUE(m_Catalogue.Subscribed());

  // The second renewal sends two queries in a fixed order: a withdrawal carrying the first
  // subscription's message ID, then a new subscription under a higher one.
  m_Catalogue.RequestAllSarvell();
  queries = SentQueries();
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0].rtRequestType, TRequestType::rtUnsubscribe);
  EXPECT_EQ(queries[0].nMessageID, nFirst);
  EXPECT_EQ(queries[1].rtRequestType, TRequestType::rtSubscribe);
  EXPECT_GT(queries[1].nMessageID, nFirst);
}

TEST_F(CopyTradingManagerTest, ASubscriptionCountsAsMadeEvenWhenTheServiceIsDown) {
  m_Catalogue.SubscribeCatalogue();
  EXPECT_TRUE(SentQueries().empty());
  EXPECT_TRUE(m_Catalogue.Subscribed());
  EXPECT_TRUE(m_Log.Contains("TWalletManager.StrategySearchQuery : Error=Pesquisa não enviada : nRequestID="));
  // Subscribing twice and withdrawing once ends unsubscribed, so the state is a flag and not a
  // count.
  m_Catalogue.SubscribeCatalogue();
  m_Catalogue.UnsubscribeCatalogue();
  EXPECT_FALSE(m_Catalogue.Subscribed());
}

}  // namespace
}  // namespace velmar::test
