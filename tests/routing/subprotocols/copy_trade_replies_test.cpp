#include <array>
#include <limits>
#include <tuple>

#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/wallet_decoder.h"
#include "support/copy_trade_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

constexpr std::int64_t c_nInstance = 900;

TFields MessageResult(std::int64_t messageID, std::uint8_t code) {
  return CopyMessageResult{.nMessageID = messageID, .nCode = code}.Body();
}

struct TDay {
  TDateTime dtDate = 0;
  double dResult = 0;
};

TFields ChartPart(std::uint8_t version, std::int64_t messageID, const std::vector<TDay>& days, bool bSentAll) {
  ChartHistoryPart part{.nVersion = version, .key = {.nMessageID = messageID}, .bSentAll = bSentAll};
  for (const TDay& day : days) part.days.push_back({.dtDate = day.dtDate, .dResult = day.dResult});
  return part.Body();
}

// One asset of a position summary, with its reports of quantity 1, 2, ...
struct TResumeAsset {
  std::string strTicker;
  int nReports = 1;
};

TFields ResumePart(std::int64_t walletID, std::int64_t userID, std::int32_t brokerID,
                   const std::vector<TResumeAsset>& assets, bool bLast, std::string_view subAccount = "") {
  PositionSummaryPart part{.nWalletID = walletID,
                           .nBrokerID = brokerID,
                           .nUserID = userID,
                           .strSubAccount = std::string(subAccount),
                           .bLast = bLast};
  for (const TResumeAsset& asset : assets) {
    SummaryAsset& summary = part.assets.emplace_back(SummaryAsset{.strTicker = asset.strTicker});
    for (int n = 1; n <= asset.nReports; ++n) summary.reports.push_back({.nQtd = n});
  }
  return part.Body();
}

// A follower wallet without its optional tail.
TFields FollowerWallet(std::int64_t walletID, bool bFull) {
  return CopyFollowerWallet{.head = {.nWalletID = walletID, .nType = 2}, .signal = {.bFull = bFull}}.Body();
}

// The strategy details of the tests: one traded asset, and one allowed asset of a class that this side does not know.
StrategyDetails Details(std::uint8_t format) {
  return StrategyDetails{.nFormat = format,
                         .lstTradedAssets = {{.strTicker = "PETR4"}},
                         .lstAllowedAssets = {{.strTicker = "WINJ26", .nBolsa = 'F', .nClass = 7}}};
}

class CopyTradeReplies : public TKrovanFixture {
 protected:
  using TKrovanFixture::Receive;
  void Receive(TCopyTrade type, const TFields& body) { Receive(CopyTradeMessage(c_nInstance, type, body)); }

  TCopyTradeProtocol& CopyTrade() { return m_Client->Protocol().WalletDecoder().CopyTrade(); }

  std::int64_t AddPending(TCopyRequestKind kind, PendingCopyMessageRec::TRequest request = {}) {
    PendingCopyMessageRec pending = CopyTrade().NewPendingMessage();
    pending.Kind = kind;
    pending.Request = std::move(request);
    CopyTrade().PendingMessages().push_back(std::move(pending));
    return CopyTrade().PendingMessages().back().nMessageID;
  }
};

TEST_F(CopyTradeReplies, ARefusedFollowGivesUpTheWaitingStrategyFirst) {
  const std::int64_t refused =
      AddPending(TCopyRequestKind::CopyFollowRequest,
                 FollowStrategyRequestRec{.nInstanceID = c_nInstance, .nSignalUserID = 77, .nSignalWalletID = 5});
  const std::int64_t accepted = AddPending(TCopyRequestKind::CopyFollowRequest, FollowStrategyRequestRec{});
  Receive(TCopyTrade::MessageResult, MessageResult(refused, 1));
  EXPECT_THAT(m_Manager.TakePostedIDs(),
              ElementsAre(WM_WALLET_STRATEGY_REMOVE_WAITING, WM_WALLET_STRATEGY_MESSAGE_RESULT));
  Receive(TCopyTrade::MessageResult, MessageResult(accepted, 0));
  Receive(TCopyTrade::MessageResult, MessageResult(-1, 1));
  EXPECT_THAT(m_Manager.TakePostedIDs(),
              ElementsAre(WM_WALLET_STRATEGY_MESSAGE_RESULT, WM_WALLET_STRATEGY_MESSAGE_RESULT));
  EXPECT_TRUE(CopyTrade().PendingMessages().empty());
}

TEST_F(CopyTradeReplies, ARefusedFollowNamesTheSignal) {
  const std::int64_t id =
      AddPending(TCopyRequestKind::CopyFollowRequest,
                 FollowStrategyRequestRec{.nInstanceID = c_nInstance, .nSignalUserID = 77, .nSignalWalletID = 5});
  Receive(TCopyTrade::MessageResult, MessageResult(id, 2));
  const auto waiting = m_Manager.TakePosted<FavoriteStrat>(WM_WALLET_STRATEGY_REMOVE_WAITING);
  ASSERT_EQ(waiting.size(), 1U);
  EXPECT_EQ(std::tuple(waiting[0].nInstanceID, waiting[0].nUserID, waiting[0].nWalletID, waiting[0].nBrokerID),
            std::tuple(c_nInstance, 77, 5, 0));
  const auto results = m_Manager.TakePosted<CopyResultRec>(WM_WALLET_STRATEGY_MESSAGE_RESULT);
  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(std::tuple(results[0].nMessageID, results[0].ResultCode, results[0].strMessage),
            std::tuple(id, TCopyResultCode::crcRiskRejection, "no"));
}

TEST_F(CopyTradeReplies, AResultOfARequestWithoutARecordIsLogged) {
  const std::int64_t id = AddPending(TCopyRequestKind::CopyDeleteSignalWallet);
  Receive(TCopyTrade::MessageResult, MessageResult(id, 0));
  EXPECT_TRUE(CopyTrade().PendingMessages().empty());
  EXPECT_TRUE(
      m_Log.Contains("TWalletProtocolDecoder.ProcessCopyTradeMessageResult : type not found : CopyDeleteSignalWallet"));
  Receive(TCopyTrade::MessageResult, CopyMessageResult{.nFormat = 1, .nMessageID = id, .strText = ""}.Body());
  EXPECT_TRUE(m_Log.Contains("Protocolo incorreto = 1"));
}

TEST_F(CopyTradeReplies, AChartHistoryGathersItsPartsAndPostsOnce) {
  const std::int64_t id = AddPending(TCopyRequestKind::CopyChartHistoryRequest, ChartInfoRequestRec{});
  Receive(TCopyTrade::ChartHistory, ChartPart(1, id, {{45'001, 1}, {45'003, 3}}, false));
  Receive(TCopyTrade::ChartHistory, ChartPart(1, id, {{45'002, 2}}, false));
  EXPECT_TRUE(m_Manager.TakePosted<ChartInfoResultRec>(WM_WALLET_STRATEGY_CHARTINFO_RETURN).empty());
  Receive(TCopyTrade::ChartHistory, ChartPart(1, id, {}, true));
  const auto charts = m_Manager.TakePosted<ChartInfoResultRec>(WM_WALLET_STRATEGY_CHARTINFO_RETURN);
  ASSERT_EQ(charts.size(), 1U);
  EXPECT_EQ(std::tuple(charts[0].nMessageID, charts[0].nUserID, charts[0].nWalletID, charts[0].nBrokerID,
                       charts[0].nDaysCount, charts[0].bSentAll),
            std::tuple(id, 77, 5, 12, 3, true));
  EXPECT_THAT(charts[0].lstDailyResults,
              ElementsAre(Field(&ChartDailyResultRec::dResult, 1.0), Field(&ChartDailyResultRec::dResult, 3.0),
                          Field(&ChartDailyResultRec::dResult, 2.0)));
  EXPECT_EQ(charts[0].lstDailyResults[0].dPipsAvg, 0);
  EXPECT_TRUE(m_Log.Contains("nDaysCount=2 dtStart=" + DateToStr(45'003) + " dtEnd=" + DateToStr(45'001)));
  // A part without days has neither a first nor a last one.
  EXPECT_TRUE(m_Log.Contains("nDaysCount=3 dtStart=" + DateToStr(0) + " dtEnd=" + DateToStr(0)));
}

// Once posted, the result is the receiver's: a further part starts a new one.
TEST_F(CopyTradeReplies, AChartPartAfterThePostStartsANewResult) {
  const std::int64_t id = AddPending(TCopyRequestKind::CopyChartHistoryRequest, ChartInfoRequestRec{});
  Receive(TCopyTrade::ChartHistory, ChartPart(2, id, {{45'001, 1}}, true));
  EXPECT_FALSE(CopyTrade().FindPendingMessage(id)->Result);
  Receive(TCopyTrade::ChartHistory, ChartPart(2, id, {{45'002, 2}}, true));
  const auto charts = m_Manager.TakePosted<ChartInfoResultRec>(WM_WALLET_STRATEGY_CHARTINFO_RETURN);
  ASSERT_EQ(charts.size(), 2U);
  EXPECT_EQ(charts[0].nDaysCount, 1);
  EXPECT_EQ(charts[1].nDaysCount, 1);
  EXPECT_EQ(charts[1].lstDailyResults.at(0).dPipsAvg, 4.0);
  Receive(TCopyTrade::ChartHistory, ChartPart(2, 12345, {{45'002, 2}}, true));
  EXPECT_TRUE(m_Manager.TakePosted<ChartInfoResultRec>(WM_WALLET_STRATEGY_CHARTINFO_RETURN).empty());
}

TEST_F(CopyTradeReplies, ASummaryThatEndsAfterTheSignalBrokersHasNoOtherLists) {
  Receive(TCopyTrade::Summary,
          InstanceSummary{.nInstanceID = c_nInstance, .bAdmin = true, .signalBrokers = {{.instances = {3, 4}}}}.Body());
  const auto instances = m_Manager.TakePosted<InstanceCopyRec>(WM_WALLET_INSTANCE_INFO);
  ASSERT_EQ(instances.size(), 1U);
  const InstanceCopyRec& instance = instances[0];
  EXPECT_EQ(std::tuple(instance.nInstanceID, instance.strInstanceName, instance.bAdmin, instance.apType),
            std::tuple(c_nInstance, "Copy", true, TCopyKind::apTradeFollow));
  ASSERT_EQ(instance.lstBrokerSignal.size(), 1U);
  EXPECT_EQ(instance.lstBrokerSignal[0].lstKrovanInstances, (std::vector<std::int32_t>{3, 4}));
  EXPECT_TRUE(instance.lstBrokerFollow.empty());
  EXPECT_TRUE(instance.lstCurrencies.empty());
  EXPECT_TRUE(instance.lstAssetGroups.empty());
  EXPECT_TRUE(
      m_Log.Contains("AppType=Trade Follow nBrokersCount=1 nCurrenciesCount=0 nAssetGroupsCount=0\r\n"
                     "     [Signal:0 BrokerName=XP BrokerID=12 Simulator=False KrovanInstances=(3,4)]"));
}

// Counts of trades that add up beyond what a count holds leave the operations at the most, or the least, it holds.
TEST_F(CopyTradeReplies, StrategyDetailsWhoseTradesOutgrowACountKeepTheNearestOperations) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  const std::array<std::tuple<std::int32_t, std::int32_t, std::int32_t>, 4> cases = {{
      {2'000'000'000, 2'000'000'000, most},
      {most, 1, most},
      {-2'000'000'000, -2'000'000'000, least},
      {most, least, -1},
  }};
  for (const auto& [positive, negative, operations] : cases) {
    StrategyDetails details = Details(1);
    details.arCounts[1] = positive;
    details.arCounts[2] = negative;
    Receive(TCopyTrade::WalletDetails, details.Body());
    const auto results = m_Manager.TakePosted<StrategyInfoResultRec>(WM_WALLET_STRATEGY_DETAILS_RESULT);
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].nOperations, operations) << positive << " + " << negative;
  }
}

TEST_F(CopyTradeReplies, StrategyDetailsOfAnUnknownFormatAreRefused) {
  for (const std::uint8_t format : {0, 2, 3}) Receive(TCopyTrade::WalletDetails, Details(format).Body());
  const auto results = m_Manager.TakePosted<StrategyInfoResultRec>(WM_WALLET_STRATEGY_DETAILS_RESULT);
  ASSERT_EQ(results.size(), 2U);
  const StrategyInfoResultRec& info = results[0];
  EXPECT_EQ(std::tuple(info.nOperations, info.nStars, info.bDayTradeStrat, info.dAssetsUnderManagement),
            std::tuple(10, 0, true, 15.0));
  EXPECT_EQ(info.lstTradedAssets.at(0).strTicker, "PETR4");
  // An asset of a class that this side does not know is left out.
  EXPECT_TRUE(info.dctAssets.empty());
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ProcessCopyTradeWalletDetails : ERROR : Protocolo incorreto = 3"));
}

TEST_F(CopyTradeReplies, APositionSummaryInThreePartsIsPostedOnce) {
  Receive(TCopyTrade::PositionSummary, ResumePart(5, 77, 12, {{"PETR4", 1}}, false));
  Receive(TCopyTrade::PositionSummary, ResumePart(5, 77, 12, {{"PETR4", 2}, {"VALE3", 1}}, false));
  EXPECT_TRUE(m_Manager.TakePosted<TPositionResumeRec>(WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE).empty());
  Receive(TCopyTrade::PositionSummary, ResumePart(5, 77, 12, {{"PETR4", 1}}, true, "A1"));
  const auto summaries = m_Manager.TakePosted<TPositionResumeRec>(WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE);
  ASSERT_EQ(summaries.size(), 1U);
  EXPECT_EQ(std::tuple(summaries[0].nWalletID, summaries[0].nUserID, summaries[0].nBrokerID, summaries[0].strAccountID,
                       summaries[0].strSubAccountID),
            std::tuple(5, 77, 12, "A", "A1"));
  const auto& assets = summaries[0].dctPositionResume;
  ASSERT_EQ(assets.size(), 2U);
  EXPECT_THAT(*assets.at("PETR4").lstPositionReports,
              ElementsAre(Field(&TPositionReport::nQtd, 1), Field(&TPositionReport::nQtd, 1),
                          Field(&TPositionReport::nQtd, 2), Field(&TPositionReport::nQtd, 1)));
  EXPECT_EQ(assets.at("VALE3").lstPositionReports->size(), 1U);
  EXPECT_TRUE(CopyTrade().Instances().at(0)->dctPositionResume.empty());
}

// Wallet 1 of user 23 and wallet 12 of user 3 are different wallets, though their ids run together alike.
TEST_F(CopyTradeReplies, PositionSummariesOfWalletsWithLikeIDsStayApart) {
  Receive(TCopyTrade::PositionSummary, ResumePart(1, 23, 4, {{"PETR4", 1}}, false));
  Receive(TCopyTrade::PositionSummary, ResumePart(12, 3, 4, {{"VALE3", 1}}, false));
  Receive(TCopyTrade::PositionSummary, ResumePart(12, 3, 4, {}, true));
  const auto summaries = m_Manager.TakePosted<TPositionResumeRec>(WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE);
  ASSERT_EQ(summaries.size(), 1U);
  EXPECT_EQ(std::tuple(summaries[0].nWalletID, summaries[0].nUserID), std::tuple(12, 3));
  EXPECT_THAT(summaries[0].dctPositionResume, ElementsAre(testing::Key("VALE3")));
}

TEST_F(CopyTradeReplies, ACopyWalletListCutOffByADisconnectionIsNotInTheNextList) {
  Receive(TCopyTrade::WalletList, FollowerWallet(1, true));
  CopyTrade().Disconnect();
  Receive(TCopyTrade::WalletList, FollowerWallet(2, true));
  Receive(TCopyTrade::HistoryResult, CopyHistoryResult{}.Body());
  const auto lists = m_Manager.Take<WalletHistoryListRec>(
      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategyHistoryFull);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(lists[0].nInstanceID, c_nInstance);
  ASSERT_EQ(lists[0].lstWallets.size(), 1U);
  const TNewWallet& wallet = lists[0].lstWallets[0];
  EXPECT_EQ(std::tuple(wallet.nWalletID, wallet.nSignalWalletID, wallet.nSignalUserID, wallet.strSignalAccountID,
                       wallet.dMultiplier, wallet.nOutSpreadTimer, wallet.dMarginOptions, wallet.dMonthlyDrawdown,
                       wallet.nInstanceID),
            std::tuple(2, 50, 51, "SA", 2.0, 20, 3.0, -20.0, c_nInstance));
  EXPECT_EQ(wallet.dTotalLossLimit, TNewWallet{}.dTotalLossLimit);
}

TEST_F(CopyTradeReplies, ACopyWalletOfAnotherTypeCarriesOnlyTheCommonFields) {
  // Two bytes that a signal wallet would read as its delete and full flags.
  Receive(TCopyTrade::WalletList, CopyWalletHead{.nWalletID = 3, .nType = 4}.Body().U8(1).U8(1));
  const auto wallets = m_Manager.TakePosted<TNewWallet>(WM_WALLET_STRATEGY_HISTORY_UPDATE);
  ASSERT_EQ(wallets.size(), 1U);
  EXPECT_EQ(std::tuple(wallets[0].nWalletID, wallets[0].wtWallet, wallets[0].bDelete, wallets[0].wsStatus),
            std::tuple(3, TWalletType::wtGeneralWallet, false, TStrategyRunState::wsUnknown));
}

// A signal wallet carries its limits, its allowed markets and, from newer servers, its holder and multipliers.
TEST_F(CopyTradeReplies, ASignalWalletReadsItsLimitsMarketsAndOptionalTail) {
  Receive(TCopyTrade::WalletList, CopySignalWallet{.head = {.nWalletID = 8, .nType = 1},
                                                   .bDelete = true,
                                                   .limits = {.dOperationalLimit = 1,
                                                              .dMarginFutures = 2,
                                                              .dMarginSpot = 3,
                                                              .dMarginOptions = 4,
                                                              .dtStartOperation = 5,
                                                              .dtEndOperation = 6,
                                                              .bAllowSpot = true,
                                                              .bAllowFuture = false,
                                                              .bAllowOptions = true,
                                                              .bAllowOptionSell = false},
                                                   .bEnabled = false,
                                                   .nChatID = 4242,
                                                   .dCostToFollow = 9.5,
                                                   .nMaxFollowers = 30,
                                                   .dRecommendedFinancial = 1000,
                                                   .dMinimumFinancial = 500,
                                                   .strDescription = "Mine",
                                                   .lstAssets = {{.strTicker = "WINJ26", .nBolsa = 'F', .nClass = 1},
                                                                 {.strTicker = "PETR4", .nBolsa = 'B', .nClass = 0},
                                                                 {.strTicker = "X", .nBolsa = 'B', .nClass = 9}},
                                                   .lstAllowedBrokers = {12, 13},
                                                   .nApprovalStatus = 2,
                                                   .bDayTradeStrat = false,
                                                   .strHolder = "Ana",
                                                   .bOwnLogin = false,
                                                   .FollowersMultipliers = std::pair(2.5, -1.5),
                                                   .lstAssetGroups = std::vector<std::uint8_t>{1, 3}}
                                      .Body());
  const auto wallets = m_Manager.TakePosted<TNewWallet>(WM_WALLET_STRATEGY_HISTORY_UPDATE);
  ASSERT_EQ(wallets.size(), 1U);
  const TNewWallet& wallet = wallets[0];
  EXPECT_EQ(std::tuple(wallet.nWalletID, wallet.wtWallet, wallet.bDelete, wallet.dOperationalLimit,
                       wallet.dMarginOptions, wallet.dtEndOperation, wallet.bAllowSpot, wallet.bAllowFuture,
                       wallet.bAllowOptions, wallet.bAllowOptionSell),
            std::tuple(8, TWalletType::wtSignalAdmin, true, 1.0, 4.0, 6.0, true, false, true, false));
  EXPECT_EQ(std::tuple(wallet.bVisible, wallet.bEnabled, wallet.nChatID, wallet.dCostToFollow, wallet.nMaxFollowers,
                       wallet.dRecommendedFinancial, wallet.dMinimumFinancial, wallet.strWalletDescription),
            std::tuple(true, false, 4242, 9.5, 30, 1000.0, 500.0, "Mine"));
  ASSERT_TRUE(wallet.dctAssets);
  // The asset of a class that this side does not know is left out.
  ASSERT_EQ(wallet.dctAssets->size(), 2U);
  EXPECT_EQ(wallet.dctAssets->at(TAssetClassType::actFutures).at(0).strTicker, "WINJ26");
  EXPECT_EQ(wallet.dctAssets->at(TAssetClassType::actSpot).at(0).strTicker, "PETR4");
  EXPECT_EQ(wallet.lstAllowedBrokers, (std::vector<std::int32_t>{12, 13}));
  EXPECT_EQ(std::tuple(Ord(wallet.asApprovalStatus), wallet.bDayTradeStrat, wallet.strTitular, wallet.bFromThisLicense,
                       wallet.dTotalFollowersMultp, wallet.dTotalInvertedFollowersMultp),
            std::tuple(2, false, "Ana", false, 2.5, -1.5));
  EXPECT_EQ(wallet.lstAssetGroups, (std::vector<TBrivantoType>{TBrivantoType{1}, TBrivantoType{3}}));
}

// The description, the history end and the list of wallets each read only the format that they know.
TEST_F(CopyTradeReplies, RepliesOfAnUnknownFormatAreRefused) {
  Receive(TCopyTrade::Summary, InstanceSummary{.nFormat = 1, .nInstanceID = c_nInstance}.Body());
  Receive(TCopyTrade::WalletList, CopyWalletHead{.nFormat = 1, .nWalletID = 3, .nType = 4}.Body());
  Receive(TCopyTrade::WalletList, FollowerWallet(1, true));
  Receive(TCopyTrade::HistoryResult, CopyHistoryResult{.nFormat = 1}.Body());
  EXPECT_TRUE(m_Manager.TakePostedIDs().empty());
  EXPECT_TRUE(m_Manager
                  .Take<WalletHistoryListRec>(
                      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategyHistoryFull)
                  .empty());
  // The refused end leaves the list it would have ended as it was.
  EXPECT_EQ(CopyTrade().Instances().at(0)->lstStrategyWallets.size(), 1U);
  for (const char* handler :
       {"ProcessCopyTradeSummary", "ProcessCopyTradeWalletList", "ProcessCopyTradeHistoryResult"}) {
    EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder." + std::string(handler) + " : ERROR : Protocolo incorreto = 1"))
        << handler;
  }
}

TEST_F(CopyTradeReplies, StrategyDetailsReadTheirOptionalTail) {
  Receive(TCopyTrade::WalletDetails, StrategyDetails{.nFormat = 1,
                                                     .lstAllowedBrokers = {12},
                                                     .Rating = std::pair(4, 31),
                                                     .bDayTradeStrat = false,
                                                     .lstAssetGroups = std::vector<std::uint8_t>{2}}
                                         .Body());
  const auto results = m_Manager.TakePosted<StrategyInfoResultRec>(WM_WALLET_STRATEGY_DETAILS_RESULT);
  ASSERT_EQ(results.size(), 1U);
  const StrategyInfoResultRec& info = results[0];
  EXPECT_EQ(std::tuple(info.nStars, info.nRatingAmount, info.bDayTradeStrat, info.lstAllowedBrokers.size()),
            std::tuple(4, 31, false, 1U));
  EXPECT_EQ(info.lstAssetGroups, (std::vector<TBrivantoType>{TBrivantoType{2}}));
}

// A follower wallet from a newer server: the signal's state, the holder, the spread limit and the total loss limit.
TEST_F(CopyTradeReplies, AFollowerWalletReadsItsOptionalTail) {
  Receive(TCopyTrade::WalletList, CopyFollowerWallet{.head = {.nWalletID = 9, .nType = 2},
                                                     .bSignalEnabled = false,
                                                     .strHolder = "Ana",
                                                     .bOwnLogin = false,
                                                     .spreadLimit = SpreadLimit{},
                                                     .dTotalLossLimit = -500}
                                      .Body());
  const auto wallets = m_Manager.TakePosted<TNewWallet>(WM_WALLET_STRATEGY_HISTORY_UPDATE);
  ASSERT_EQ(wallets.size(), 1U);
  const TNewWallet& wallet = wallets[0];
  EXPECT_EQ(std::tuple(wallet.bSignalEnabled, wallet.strTitular, wallet.bFromThisLicense, wallet.bMaxSpreadEnabled,
                       Ord(wallet.tstTickSpreadType), wallet.nMaxSpreadValue, wallet.dTotalLossLimit),
            std::tuple(false, "Ana", false, true, 2, 15, -500.0));
}

// A sub-account follower carries the signal it copies, its plan and, from newer servers, its holder.
TEST_F(CopyTradeReplies, ASubAccountFollowerReadsItsPlan) {
  Receive(TCopyTrade::WalletList, CopySubAccountFollower{.head = {.nWalletID = 6, .nType = 8},
                                                         .signal = {.strSubAccount = "SS"},
                                                         .strHolder = "Ana",
                                                         .bOwnLogin = false}
                                      .Body());
  const auto wallets = m_Manager.TakePosted<TNewWallet>(WM_WALLET_STRATEGY_HISTORY_UPDATE);
  ASSERT_EQ(wallets.size(), 1U);
  const TNewWallet& wallet = wallets[0];
  EXPECT_EQ(std::tuple(wallet.wtWallet, wallet.nSignalWalletID, wallet.nSignalUserID, wallet.nSignalBrokerID,
                       wallet.strSignalAccountID, wallet.strSignalSubAccountID, Ord(wallet.wssStatus)),
            std::tuple(TWalletType::wtSubAccountFollower, 50, 51, 13, "SA", "SS", 1));
  EXPECT_EQ(std::tuple(wallet.bCopyWhenFollow, wallet.nPlanID, wallet.strTitular, wallet.bFromThisLicense),
            std::tuple(true, 44, "Ana", false));
}

// Only a follow that was refused gives up its waiting strategy; a refused edit of one does not.
TEST_F(CopyTradeReplies, ARefusedEditOfAFollowPostsOnlyItsResult) {
  const std::int64_t id =
      AddPending(TCopyRequestKind::CopyEditFollowRequest,
                 FollowStrategyRequestRec{.nInstanceID = c_nInstance, .nSignalUserID = 77, .nSignalWalletID = 5});
  Receive(TCopyTrade::MessageResult, MessageResult(id, 1));
  EXPECT_THAT(m_Manager.TakePostedIDs(), ElementsAre(WM_WALLET_STRATEGY_MESSAGE_RESULT));
  EXPECT_TRUE(CopyTrade().PendingMessages().empty());
}

// The first format of a position summary has no average price per asset.
TEST_F(CopyTradeReplies, APositionSummaryOfTheFirstFormatHasNoAveragePrice) {
  Receive(
      TCopyTrade::PositionSummary,
      PositionSummaryPart{.nVersion = 0, .assets = {{.strTicker = "PETR4", .reports = {{.nQtd = 3}}}}, .bLast = true}
          .Body());
  const auto summaries = m_Manager.TakePosted<TPositionResumeRec>(WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE);
  ASSERT_EQ(summaries.size(), 1U);
  const TAssetPositionResume& asset = summaries[0].dctPositionResume.at("PETR4");
  EXPECT_EQ(asset.dAvgPrice, -1.0);
  EXPECT_THAT(*asset.lstPositionReports, ElementsAre(Field(&TPositionReport::nQtd, 3)));
}

TEST_F(CopyTradeReplies, AnInstanceResultGoesToTheWalletManager) {
  Receive(CopyInstanceResult{.nInstanceID = c_nInstance, .nMessageID = 8, .nCode = 10, .strText = "ok"}.Bytes());
  const auto results = m_Manager.TakePosted<CopyMessageResultRec>(WM_WALLET_STRATEGY_MESSAGE_RETURN);
  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(
      std::tuple(results[0].nInstanceID, results[0].nMessageID, Ord(results[0].ResultCode), results[0].strMessage),
      std::tuple(c_nInstance, 8, 10, "ok"));
}

// The copy sub-account receiver exists only where a front end made one.
class CopySubAccountReplies : public CopyTradeReplies {
 protected:
  CopySubAccountReplies() { g_CopySubAccountWindowHandle = m_Receiver.Handle(); }
  ~CopySubAccountReplies() override { g_CopySubAccountWindowHandle = NoWindow; }

  TRecordingWindow m_Receiver;
};

TEST_F(CopySubAccountReplies, APlanSummaryIsPostedWithItsLastPart) {
  Receive(TCopyTrade::SubAccountPlanSummary, SubAccountPlanSummaryPart{.plans = {{.nID = 1}, {.nID = 2}}}.Body());
  Receive(TCopyTrade::SubAccountPlanSummary, SubAccountPlanSummaryPart{.plans = {{.nID = 3}}, .bLast = true}.Body());
  auto& messages = m_Receiver.Messages();
  ASSERT_EQ(messages.size(), 1U);
  auto [plans, bFull] = messages[0].Take<std::vector<TCopySubAccountPlanDescription>, bool>();
  EXPECT_TRUE(bFull);
  EXPECT_THAT(plans,
              ElementsAre(Field(&TCopySubAccountPlanDescription::ID, 1), Field(&TCopySubAccountPlanDescription::ID, 2),
                          Field(&TCopySubAccountPlanDescription::ID, 3)));
  EXPECT_EQ(plans[0].InstanceID, c_nInstance);
  EXPECT_TRUE(plans[0].Inverted);
}

// An instance of the sub-account kind tells the sub-account receiver its id; the wallet manager gets the description.
TEST_F(CopySubAccountReplies, ASubAccountInstanceIsNamedToItsReceiver) {
  const auto broker = [](std::string name, std::int32_t id) {
    return InstanceBroker{.strName = std::move(name), .nBrokerID = id, .bSimulator = true, .instances = {7}};
  };
  Receive(TCopyTrade::Summary, InstanceSummary{.nInstanceID = c_nInstance,
                                               .strName = "Sub",
                                               .nKind = 3,
                                               .signalBrokers = {broker("XP", 12)},
                                               .followBrokers = std::vector{broker("A", 13), broker("B", 14)},
                                               .lstCurrencies = std::vector<std::uint8_t>{2},
                                               .lstAssetGroups = std::vector<std::uint8_t>{1, 4}}
                                   .Body());
  auto& messages = m_Receiver.Messages();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].ID(), WM_COPY_SUBACCOUNT_INSTANCE_ID);
  EXPECT_EQ(messages[0].Take<std::int64_t>(), c_nInstance);
  const auto instances = m_Manager.TakePosted<InstanceCopyRec>(WM_WALLET_INSTANCE_INFO);
  ASSERT_EQ(instances.size(), 1U);
  const InstanceCopyRec& instance = instances[0];
  ASSERT_EQ(instance.lstBrokerFollow.size(), 2U);
  EXPECT_EQ(instance.lstBrokerFollow[1].nBrokerID, 14);
  EXPECT_EQ(instance.lstCurrencies, (std::vector<TPriceCurrency>{2}));
  EXPECT_EQ(instance.lstAssetGroups, (std::vector<TBrivantoType>{TBrivantoType{1}, TBrivantoType{4}}));
  // The count is that of the last list of brokers read.
  EXPECT_TRUE(
      m_Log.Contains("AppType= nBrokersCount=2 nCurrenciesCount=1 nAssetGroupsCount=2\r\n"
                     "     [Signal:0 BrokerName=XP BrokerID=12 Simulator=True KrovanInstances=(7)]\r\n"
                     "     [Follow:0 BrokerName=A"));
}

TEST_F(CopySubAccountReplies, APlanIsPostedWithEveryField) {
  const TFields body = SubAccountPlanInfo{
      .plan = {.ID = 31,
               .Name = "Plano",
               .Inverted = true,
               .OpenStrategy = 2,
               .OpenSpread = 0.5,
               .OpenSpreadTime = 30,
               .CloseStrategy = 1,
               .CloseSpread = 0.75,
               .CloseSpreadTime = 40,
               .PriceCurrency = 2,
               .arLimits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
               .Futures = true,
               .OptionsShortselling =
                   true}}.Body();
  ASSERT_EQ(body.Size(), 147U + 5U);
  Receive(TCopyTrade::SubAccountPlanInfo, body);
  auto& messages = m_Receiver.Messages();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].ID(), WM_COPY_SUBACCOUNT_PLAN_INFO);
  const auto plan = messages[0].Take<TCopySubAccountPlanDescription>();
  EXPECT_EQ(std::tuple(plan.InstanceID, plan.ID, plan.Name, plan.Inverted, Ord(plan.OpenStrategy), plan.OpenSpread,
                       plan.OpenSpreadTime, Ord(plan.CloseStrategy), plan.CloseSpread, plan.CloseSpreadTime,
                       plan.PriceCurrency),
            std::tuple(c_nInstance, 31, "Plano", true, 2, 0.5, 30, 1, 0.75, 40, TPriceCurrency{2}));
  EXPECT_EQ(std::tuple(plan.LossLimit, plan.MonthlyLossLimit, plan.GainLimit, plan.DailyDrawdown, plan.MonthlyDrawdown,
                       plan.OperationalLimit, plan.FuturesMargin, plan.SpotMargin, plan.OptionsMargin,
                       plan.StartOperation, plan.EndOperation, plan.Multiplier),
            std::tuple(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0));
  EXPECT_EQ(std::tuple(plan.Spot, plan.Futures, plan.Options, plan.OptionsShortselling),
            std::tuple(false, true, false, true));
}

TEST_F(CopySubAccountReplies, ACopySubAccountResultCarriesItsRequest) {
  const std::int64_t id =
      AddPending(TCopyRequestKind::CopySubAccount, TCopySubAccountRequest{.FollowerBrokerID = 12,
                                                                          .FollowerAccountID = "F",
                                                                          .SignalBrokerID = 13,
                                                                          .SignalAccountID = "S",
                                                                          .SignalSubAccountID = "SS",
                                                                          .PlanID = 44});
  Receive(TCopyTrade::MessageResult, MessageResult(id, 1));
  auto& messages = m_Receiver.Messages();
  ASSERT_EQ(messages.size(), 1U);
  const auto result = messages[0].Take<TCopySubAccountResult>();
  EXPECT_EQ(std::tuple(result.ResultCode, result.PlanID, result.FollowerBrokerID, result.FollowerAccountID,
                       result.SignalBrokerID, result.SignalAccountID, result.SignalSubAccountID),
            std::tuple(TCopyResultCode::crcRejection, 44, 12, "F", 13, "S", "SS"));
}

}  // namespace
}  // namespace velmar::test
