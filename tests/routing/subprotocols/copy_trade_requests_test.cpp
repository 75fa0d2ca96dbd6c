/*
 * Checks the bytes and the bookkeeping of copy-trade requests. Most tests fill a request record,
 * run it through a builder of TCopyTradeProtocol and compare the result, as hex text, with a frame
 * that a krovan struct writes independently. The builders share one protocol object per test, so
 * message IDs and the pending list carry over from one build to the next and the order of builds
 * matters. The last test goes through a logged-in client instead, with a peer that plays the
 * server, and follows a request until its result has removed the waiting entry.
 */
#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/wallet_decoder.h"
#include "support/copy_trade_frames.h"
#include "support/copy_trade_request_frames.h"

namespace velmar::test {
namespace {

using sandbox::ToHex;

// The instance put into each request here and into the server's reply. The expected request frames
// never name an instance, so this value has to agree with the defaults of the krovan structs.
constexpr std::int64_t c_nInstance = 900;

using krovan::TCopyTradeRequest;

// GoogleTest makes a new fixture object for each test, so every test starts with an empty pending
// list and its first successful build takes message ID 1.
class CopyTradeRequests : public testing::Test {
 protected:
  // Takes a pointer to a builder method, so one helper serves all request types. The request is
  // passed by non-const reference because a builder may write to it, as it does with the message
  // ID. Only the bytes the builder reports are returned, so a size of 0 gives an empty result. The
  // return value is a copy: the next build writes into the same buffer, and a test can still hold
  // two frames side by side.
  TBytes Build(auto build, auto& request) {
    const std::size_t size = (m_CopyTrade.*build)(TFrameBuffer(m_Buffer), request);
    return TBytes(m_Buffer.begin(), m_Buffer.begin() + static_cast<std::ptrdiff_t>(size));
  }

  // Declared before the decoder, so it is constructed first and destroyed last, and capture spans
  // the decoder's whole life.
  TLogCapture m_Log;
  TWalletProtocolDecoder m_Decoder{nullptr};
  // A reference into m_Decoder, so it must stay declared after it: members are initialized in the
  // order of declaration.
  TCopyTradeProtocol& m_CopyTrade = m_Decoder.CopyTrade();
  std::array<std::uint8_t, c_nMaxRequestSize> m_Buffer{};
};

TEST_F(CopyTradeRequests, TheFirstRequestTakesMessageIDOneAndIsPending) {
  // The caller's message ID of 55 is there to be overwritten. The account ends in a letter outside
  // ASCII, which the expected frame holds as the single byte E7, so the builder must convert the
  // text and not copy its UTF-8 bytes.
  StrategyInfoRequestRec details{.nInstanceID = c_nInstance,
                                 .nMessageID = 55,
                                 .nUserID = 77,
                                 .nWalletID = 5,
                                 .nBrokerID = 12,
                                 .strAccount = "Conta ç"};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopyTradeDetailsRequest, details)),
            ToHex(krovan::CopyTradeDetailsRequest{.strAccount = "Conta \xE7"}.Bytes()));
  EXPECT_EQ(details.nMessageID, 1);
  // An assertion and not an expectation, because the next line indexes the list and would read
  // past its end if it were empty.
  ASSERT_EQ(m_CopyTrade.PendingMessages().size(), 1U);
  const PendingCopyMessageRec& pending = m_CopyTrade.PendingMessages()[0];
  EXPECT_EQ(pending.nMessageID, 1);
  EXPECT_EQ(pending.Kind, TCopyRequestKind::CopySignalDetailsRequest);
  // The stored copy must carry the assigned ID too, not the 55 it came with. std::get also checks
  // the type: it throws if the entry holds another kind of request.
  EXPECT_EQ(std::get<StrategyInfoRequestRec>(pending.Request).nMessageID, 1);
}

// bCreate is left at its default here, unlike in the full-field test below, and the request is
// still recorded as CopyFollowRequest.
TEST_F(CopyTradeRequests, AnEditedFollowIsPendingLikeANewOne) {
  FollowStrategyRequestRec follow;
  follow.nInstanceID = c_nInstance;
  follow.nFollowBrokerID = 12;
  follow.strFollowAccountID = "A";
  follow.nFollowWalletID = 6;
  follow.nSignalBrokerID = 13;
  follow.nSignalUserID = 77;
  follow.nSignalWalletID = 5;
  follow.dMultiplier = 2;
  follow.bPlayOnFollow = true;
  krovan::CopyTradeFollowRequest expected;
  // The multiplier is the last of the twelve numbers in arLimits. It is the only value changed
  // from the struct's defaults, so the other fields set above must match those defaults.
  expected.arLimits.back() = 2;  // the multiplier
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopyTradeFollowPacket, follow)), ToHex(expected.Bytes()));
  EXPECT_EQ(m_CopyTrade.PendingMessages().at(0).Kind, TCopyRequestKind::CopyFollowRequest);
}

TEST_F(CopyTradeRequests, ASignalWalletListsItsAssetsByClass) {
  TStrategyAdminConfig config;
  config.nInstanceID = c_nInstance;
  config.bCreate = true;
  config.nBrokerID = 12;
  config.nWalletID = 5;
  config.wtWallet = TWalletType::wtSignalAdmin;
  krovan::CopyTradeSignalWalletRequest expected{.bCreate = true, .wtWallet = 1};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopyTradeCreateEditSignalWalletPacket, config)),
            ToHex(expected.Bytes()));

  // Futures are added before spot, yet the expected list starts with spot: assets go out by class
  // value, 0 before 1, and keep their order within a class. So WINJ26, WDOK26, PETR4 goes in and
  // PETR4, WINJ26, WDOK26 comes out.
  config.dctAssets[TAssetClassType::actFutures] = {{'F', "WINJ26", TAssetClassType::actFutures},
                                                   {'F', "WDOK26", TAssetClassType::actFutures}};
  config.dctAssets[TAssetClassType::actSpot] = {{'B', "PETR4", TAssetClassType::actSpot}};
  config.lstAllowedBrokers = {12};
  config.lstAssetGroups = {TBrivantoType{2}};
  // The same config is built a second time, and each successful build takes a new ID, so this
  // frame carries 2 although it edits the same wallet.
  expected.nMessageID = 2;
  expected.lstAssets = {{"PETR4", 'B', 0}, {"WINJ26", 'F', 1}, {"WDOK26", 'F', 1}};
  expected.lstAllowedBrokers = {12};
  expected.lstAssetGroups = {2};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopyTradeCreateEditSignalWalletPacket, config)),
            ToHex(expected.Bytes()));
}

// Each field with a value of its own, so that no two can trade places unseen.
TEST_F(CopyTradeRequests, EveryFieldOfAFollowGoesInItsPlace) {
  FollowStrategyRequestRec follow;
  follow.nInstanceID = c_nInstance;
  follow.bCreate = true;
  follow.nFollowBrokerID = 12;
  follow.strFollowAccountID = "A";
  follow.strFollowSubAccountID = "B";
  follow.nFollowWalletID = 6;
  follow.nSignalBrokerID = 13;
  follow.nSignalUserID = 77;
  follow.nSignalWalletID = 5;
  follow.bCopyWhenFollow = true;
  follow.bFollowInverted = false;
  // Creating the value through decltype gives the raw number 2 in the field's own type, so it can
  // be compared directly with the 2 in the expected frame.
  follow.cosEntryStrategy = decltype(follow.cosEntryStrategy){2};
  follow.dEntrySpread = 0.5;
  follow.nEntrySpreadTimer = 30;
  follow.cosOutStrategy = decltype(follow.cosOutStrategy){1};
  follow.dOutSpread = 0.25;
  follow.nOutSpreadTimer = 20;
  follow.pcCurrency = 3;
  // The limits from here to dMultiplier are numbered 1 to 12 in the order they take in arLimits. A
  // swap shows at once: if the two margins traded places, the frame would hold 8, 7 where 7, 8 is
  // expected. dTotalLossLimit, with 13, is a field apart from that array.
  follow.dDailyLossLimit = 1;
  follow.dMonthlyLossLimit = 2;
  follow.dDailyGainLimit = 3;
  follow.dDailyDrawdown = 4;
  follow.dMonthlyDrawdown = 5;
  follow.dFinancialTotal = 6;
  follow.dMarginFutures = 7;
  follow.dMarginSpot = 8;
  follow.dOptionsLimit = 9;
  follow.dtStartOperation = 10;
  follow.dtEndOperation = 11;
  follow.dMultiplier = 12;
  // Neighbouring permissions get opposite values, so exchanging two adjacent flags changes the
  // frame. The expected struct names only the true ones and relies on its defaults for the false
  // ones.
  follow.bAllowSpot = true;
  follow.bAllowFuture = false;
  follow.bAllowOptions = true;
  follow.bAllowOptionSell = false;
  follow.bMaxSpreadEnabled = true;
  follow.tstTickSpreadType = decltype(follow.tstTickSpreadType){1};
  follow.nMaxSpreadValue = 7;
  follow.dTotalLossLimit = 13;
  const krovan::CopyTradeFollowRequest expected{.bCreate = true,
                                                .strFollowSubAccountID = "B",
                                                .bCopyWhenFollow = true,
                                                .cosEntryStrategy = 2,
                                                .dEntrySpread = 0.5,
                                                .nEntrySpreadTimer = 30,
                                                .cosOutStrategy = 1,
                                                .dOutSpread = 0.25,
                                                .nOutSpreadTimer = 20,
                                                .pcCurrency = 3,
                                                .arLimits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                                .bAllowSpot = true,
                                                .bAllowOptions = true,
                                                .bMaxSpreadEnabled = true,
                                                .tstTickSpreadType = 1,
                                                .nMaxSpreadValue = 7,
                                                .dTotalLossLimit = 13};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopyTradeFollowPacket, follow)), ToHex(expected.Bytes()));
}

TEST_F(CopyTradeRequests, EveryFieldOfASignalWalletGoesInItsPlace) {
  TStrategyAdminConfig config;
  config.nInstanceID = c_nInstance;
  config.nBrokerID = 12;
  config.strAccountID = "A";
  config.strSubAccountID = "B";
  config.nWalletID = 5;
  config.strStrategyName = "N";
  // This wallet type goes out as 9, while wtSignalAdmin in the earlier test goes out as 1. The
  // wire value is what the server reads, so renumbering the enum would change the protocol.
  config.wtWallet = TWalletType::wtSignalMAM;
  config.strStrategyDescription = "D";
  config.bVisible = true;
  config.bEnabled = false;
  config.nChatID = 99;
  config.dFollowCost = 1.5;
  config.nMaxFollowers = 8;
  config.dtStartOperation = 0.25;
  config.dtEndOperation = 0.75;
  config.dRecommendedFinancial = 1000;
  config.dRecommendedMin = 500;
  // The permissions alternate the other way round from the follow test: spot and options are off,
  // futures and option selling are on.
  config.bAllowSpot = false;
  config.bAllowFuture = true;
  config.bAllowOptions = false;
  config.bAllowOptionSell = true;
  config.dMarginTotal = 1;
  config.dMarginFutures = 2;
  config.dMarginSpot = 3;
  config.dMarginOptions = 4;
  config.bDayTradeStrat = true;
  const krovan::CopyTradeSignalWalletRequest expected{.strAccountID = "A",
                                                      .strSubAccountID = "B",
                                                      .strStrategyName = "N",
                                                      .wtWallet = 9,
                                                      .strStrategyDescription = "D",
                                                      .bVisible = true,
                                                      .nChatID = 99,
                                                      .dFollowCost = 1.5,
                                                      .nMaxFollowers = 8,
                                                      .dtStartOperation = 0.25,
                                                      .dtEndOperation = 0.75,
                                                      .dRecommendedFinancial = 1000,
                                                      .dRecommendedMin = 500,
                                                      .bAllowFuture = true,
                                                      .bAllowOptionSell = true,
                                                      .dMarginTotal = 1,
                                                      .dMarginFutures = 2,
                                                      .dMarginSpot = 3,
                                                      .dMarginOptions = 4,
                                                      .bDayTradeStrat = true};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopyTradeCreateEditSignalWalletPacket, config)),
            ToHex(expected.Bytes()));
}

TEST_F(CopyTradeRequests, EveryFieldOfAPlanGoesInItsPlace) {
  TCopySubAccountPlanDescription plan;
  plan.InstanceID = c_nInstance;
  plan.ID = 31;
  plan.Name = "Plano";
  plan.Inverted = true;
  plan.Deleted = true;
  plan.OpenStrategy = TCopyOrderStrategy{2};
  plan.OpenSpread = 0.5;
  plan.OpenSpreadTime = 30;
  plan.CloseStrategy = TCopyOrderStrategy{1};
  plan.CloseSpread = 0.75;
  plan.CloseSpreadTime = 40;
  plan.PriceCurrency = 2;
  // The plan's twelve numbers take the same order as those of a follow: losses, gain, drawdowns,
  // total, margins, operating hours and, last, the multiplier.
  plan.LossLimit = 1;
  plan.MonthlyLossLimit = 2;
  plan.GainLimit = 3;
  plan.DailyDrawdown = 4;
  plan.MonthlyDrawdown = 5;
  plan.OperationalLimit = 6;
  plan.FuturesMargin = 7;
  plan.SpotMargin = 8;
  plan.OptionsMargin = 9;
  plan.StartOperation = 10;
  plan.EndOperation = 11;
  plan.Multiplier = 12;
  plan.Spot = false;
  plan.Futures = true;
  plan.Options = false;
  plan.OptionsShortselling = true;
  // The deletion flag is not sent.
  const krovan::CopySubAccountPlanCreateRequest expected{.ID = 31,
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
                                                         .OptionsShortselling = true};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopySubAccountPlanCreateRequest, plan)), ToHex(expected.Bytes()));
}

TEST_F(CopyTradeRequests, PlanDeletionAndInfoDifferOnlyInTheirInnerType) {
  // One request object serves both builds. The second build takes ID 2, so the frames here differ
  // in their message ID as well as in their type, and the expected info frame names both.
  TCopySubAccountPlanActionRequest request{.InstanceID = c_nInstance, .PlanID = 44};
  const TBytes deletion = Build(&TCopyTradeProtocol::BuildCopySubAccountPlanDeleteRequest, request);
  const TBytes info = Build(&TCopyTradeProtocol::BuildCopySubAccountPlanInfoRequest, request);
  EXPECT_EQ(deletion.size(), 39U);
  EXPECT_EQ(ToHex(deletion), ToHex(krovan::CopySubAccountPlanActionRequest{.PlanID = 44}.Bytes()));
  EXPECT_EQ(ToHex(info), ToHex(krovan::CopySubAccountPlanActionRequest{
                             .type = TCopyTradeRequest::SubAccountPlanInfo, .nMessageID = 2, .PlanID = 44}
                                   .Bytes()));
  // The info request is filed under the general plan action kind, so the kind alone does not say
  // which action was asked for. at() throws if the second build left no entry.
  EXPECT_EQ(m_CopyTrade.PendingMessages().at(1).Kind, TCopyRequestKind::CopySubAccountPlanAction);
  // The logged names start with TWalletProtocolDecoder although the builders belong to
  // TCopyTradeProtocol. The check depends on that exact text.
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.BuildCopySubAccountPlanDeleteRequest :"));
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.BuildCopySubAccountPlanInfoRequest :"));
}

TEST_F(CopyTradeRequests, APlanTakesOneHundredSixtyNineBytesAndItsName) {
  TCopySubAccountPlanDescription plan;
  plan.InstanceID = c_nInstance;
  plan.Name = "Plano";
  // The sum keeps the part that does not depend on the name apart from the five one-byte
  // characters of "Plano": 174 bytes in all.
  EXPECT_EQ(Build(&TCopyTradeProtocol::BuildCopySubAccountPlanCreateRequest, plan).size(), 169U + 5U);
  EXPECT_EQ(m_CopyTrade.PendingMessages().at(0).Kind, TCopyRequestKind::CopySubAccountPlan);
}

TEST_F(CopyTradeRequests, APositionSummarySubscriptionHasNoVersionByte) {
  // The broker ID is 4294967308, which is 2^32 + 12. A 32-bit field could keep only the 12, so the
  // comparison depends on the width the builder writes.
  TCopyPositionResumeRequest request{
      .InstanceID = c_nInstance, .nBrokerID = 0x1'0000'000C, .nWalletID = 5, .strAccount = "A", .bSubscribe = true};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildSubscribePositionResumePacket, request)),
            ToHex(krovan::SubscribePositionResumeRequest{}.Bytes()));
}

// Three different kinds of request are built in a row and expected with IDs 1, 2 and 3: one
// counter serves them all, so moving a build means renumbering the expected frames.
TEST_F(CopyTradeRequests, ActionsChartsAndSubAccountsGoAsWritten) {
  CopyTradeActionRec action{.nInstanceID = c_nInstance,
                            .nProtocolVersion = 9,
                            .nWalletID = 5,
                            .nBrokerID = 12,
                            .strAccountID = "A",
                            .nUserID = 77,
                            .caAction = TCopyAction::caPause,
                            .AssetId = TAssetIdentifier{.strTicker = "PETR4", .nBolsa = 'B'}};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopyTradeActionPacket, action)),
            ToHex(krovan::CopyTradeActionRequest{.caAction = 1, .strTicker = "PETR4", .nBolsa = 'B'}.Bytes()));
  ChartInfoRequestRec chart{
      .nInstanceID = c_nInstance, .nUserID = 77, .nWalletID = 5, .nBrokerID = 12, .dtStart = 45'000, .nDays = 30};
  EXPECT_EQ(
      ToHex(Build(&TCopyTradeProtocol::BuildCopyTradeChartHistoryPacket, chart)),
      ToHex(krovan::CopyTradeChartHistoryRequest{.signal = {.nMessageID = 2}, .dtStart = 45'000, .nDays = 30}.Bytes()));
  TCopySubAccountRequest copy{.InstanceID = c_nInstance,
                              .Create = true,
                              .FollowerBrokerID = 12,
                              .FollowerAccountID = "F",
                              .SignalBrokerID = 13,
                              .SignalAccountID = "S",
                              .CopyWhenFollow = true,
                              .PlanID = 44};
  EXPECT_EQ(ToHex(Build(&TCopyTradeProtocol::BuildCopySubAccountRequest, copy)),
            ToHex(krovan::CopySubAccountRequest{.nMessageID = 3, .CopyWhenFollow = true, .PlanID = 44}.Bytes()));
}

TEST_F(CopyTradeRequests, ARequestThatCannotBeWrittenTakesNoID) {
  // The account has 256 characters, one more than a one-byte length can count.
  StrategyInfoRequestRec details{.nInstanceID = c_nInstance, .strAccount = std::string(256, 'x')};
  EXPECT_EQ(Build(&TCopyTradeProtocol::BuildCopyTradeDetailsRequest, details).size(), 0U);
  EXPECT_TRUE(m_CopyTrade.PendingMessages().empty());
  // The failed build must leave the counter alone as well as the pending list. Had it used up an
  // ID, this would give 2.
  EXPECT_EQ(m_CopyTrade.GetNextCopyMessageID(), 1);
}

// Through the processor: a follow goes to the server, and its result ends it.
class CopyTradeRequestsSent : public TKrovanFixture {};

TEST_F(CopyTradeRequestsSent, AFollowIsPendingUntilItsResult) {
  auto peer = LogIn();
  FollowStrategyRequestRec follow;
  follow.nInstanceID = c_nInstance;
  follow.nSignalUserID = 77;
  follow.nSignalWalletID = 5;
  SendFollowStrategy(follow);
  const TBytes sent = peer.ExpectId(krovan::c_nCopyTradeRequest);
  // Stops the test if the frame is too short for the slices below, which read up to byte 19.
  ASSERT_GE(sent.size(), 30U);
  EXPECT_EQ(ToHex(TByteSpan(sent).subspan(1, 1)), "13");
  // Bytes 12 to 19 hold the message ID as a 64-bit integer, and the first request of the session
  // takes 1.
  EXPECT_EQ(ToHex(TByteSpan(sent).subspan(12, 8)), ToHex(TFields().I64(1).Bytes()));
  peer.Send(krovan::CopyTradeMessage(c_nInstance, krovan::TCopyTrade::MessageResult,
                                     krovan::CopyMessageResult{.nCode = 1}.Body()));
  // The result crosses the socket thread first, so wait for its posts rather than for the client thread alone.
  std::size_t nRemoved = 0;
  std::size_t nResults = 0;
  // Adds to the counts on each call, since TakePosted hands over what has been posted so far and
  // the two messages may turn up in different polls.
  const auto take = [&] {
    nRemoved += m_Manager.TakePosted<FavoriteStrat>(WM_WALLET_STRATEGY_REMOVE_WAITING).size();
    nResults += m_Manager.TakePosted<CopyResultRec>(WM_WALLET_STRATEGY_MESSAGE_RESULT).size();
  };
  ASSERT_TRUE(WaitUntil([&] {
    take();
    return nRemoved > 0 && nResults > 0;
  }));
  // The wait ends as soon as both messages have been seen once. Letting the client thread settle
  // and collecting again gives a duplicate time to show: a second post would raise a count to 2
  // and fail the checks below.
  Settle(m_Client->ThreadID());
  take();
  EXPECT_EQ(nRemoved, 1U);
  EXPECT_EQ(nResults, 1U);
}

}  // namespace
}  // namespace velmar::test
