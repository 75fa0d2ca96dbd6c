#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/wallet_decoder.h"

namespace velmar::test {
namespace {

using sandbox::ToHex;

constexpr std::int64_t c_nInstance = 900;

// The head of a copy request to instance 900 and its body, from the version byte on.
TBytes CopyRequestFrame(std::int64_t messageID, std::uint8_t innerType, const TFields& body) {
  return Frame(19, TFields().I64(c_nInstance).I64(messageID).U8(innerType).I64(messageID).Append(body));
}

class CopyTradeRequests : public testing::Test {
 protected:
  TBytes Build(auto build, auto& request) {
    const std::size_t size = (m_Decoder.*build)(TFrameBuffer(m_Buffer), request);
    return TBytes(m_Buffer.begin(), m_Buffer.begin() + static_cast<std::ptrdiff_t>(size));
  }

  TLogCapture m_Log;
  TWalletProtocolDecoder m_Decoder{nullptr};
  std::array<std::uint8_t, c_nMaxRequestSize> m_Buffer{};
};

TEST_F(CopyTradeRequests, TheFirstRequestTakesMessageIDOneAndIsPending) {
  StrategyInfoRequestRec details{.nInstanceID = c_nInstance,
                                 .nMessageID = 55,
                                 .nUserID = 77,
                                 .nWalletID = 5,
                                 .nBrokerID = 12,
                                 .strAccount = "Conta ç"};
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopyTradeDetailsRequest, details)),
            ToHex(CopyRequestFrame(1, 4, TFields().U8(2).I32(12).I64(5).I64(77).Text8("Conta \xE7").Text8(""))));
  EXPECT_EQ(details.nMessageID, 1);
  ASSERT_EQ(m_Decoder.PendingMessages().size(), 1U);
  const PendingCopyMessageRec& pending = m_Decoder.PendingMessages()[0];
  EXPECT_EQ(pending.nMessageID, 1);
  EXPECT_EQ(pending.Kind, TCopyRequestKind::CopySignalDetailsRequest);
  EXPECT_EQ(std::get<StrategyInfoRequestRec>(pending.Request).nMessageID, 1);
}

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
  TFields body;
  body.U8(2)
      .U8(0)
      .I32(12)
      .Text8("A")
      .Text8("")
      .I64(6)
      .I32(13)
      .I64(77)
      .I64(5)
      .U8(0)
      .U8(0)
      .U8(1)
      .Double(0)
      .I32(0)
      .U8(1)
      .Double(0)
      .I32(0)
      .U8(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(0)
      .Double(2)
      .U8(0)
      .U8(0)
      .U8(0)
      .U8(0)
      .U8(0)
      .U8(255)
      .I32(-1)
      .Double(-1);
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopyTradeFollowPacket, follow)),
            ToHex(CopyRequestFrame(1, 1, body)));
  EXPECT_EQ(m_Decoder.PendingMessages().at(0).Kind, TCopyRequestKind::CopyFollowRequest);
}

TEST_F(CopyTradeRequests, ASignalWalletListsItsAssetsByClass) {
  TStrategyAdminConfig config;
  config.nInstanceID = c_nInstance;
  config.bCreate = true;
  config.nBrokerID = 12;
  config.nWalletID = 5;
  config.wtWallet = TWalletType::wtSignalAdmin;
  // The common part, up to the asset count.
  const auto head = [] {
    TFields fields;
    fields.U8(2)
        .U8(1)
        .I32(12)
        .Text8("")
        .Text8("")
        .I64(5)
        .Text16("")
        .U8(1)
        .Text16("")
        .U8(0)
        .U8(0)
        .I64(0)
        .Double(0)
        .I32(0)
        .Double(0)
        .Double(0)
        .Double(0)
        .Double(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .Double(0)
        .Double(0)
        .Double(0)
        .Double(0);
    return fields;
  };
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopyTradeCreateEditSignalWalletPacket, config)),
            ToHex(CopyRequestFrame(1, 3, head().I32(0).I32(0).U8(0).U16(0))));

  config.dctAssets[TAssetClassType::actFutures] = {{'F', "WINJ26", TAssetClassType::actFutures},
                                                   {'F', "WDOK26", TAssetClassType::actFutures}};
  config.dctAssets[TAssetClassType::actSpot] = {{'B', "PETR4", TAssetClassType::actSpot}};
  config.lstAllowedBrokers = {12};
  config.lstAssetGroups = {TBrivantoType{2}};
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopyTradeCreateEditSignalWalletPacket, config)),
            ToHex(CopyRequestFrame(2, 3,
                                   head()
                                       .I32(3)
                                       .Text8("PETR4")
                                       .U8('B')
                                       .U8(0)
                                       .Text8("WINJ26")
                                       .U8('F')
                                       .U8(1)
                                       .Text8("WDOK26")
                                       .U8('F')
                                       .U8(1)
                                       .I32(1)
                                       .I32(12)
                                       .U8(0)
                                       .U16(1)
                                       .U8(2))));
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
  follow.cosEntryStrategy = decltype(follow.cosEntryStrategy){2};
  follow.dEntrySpread = 0.5;
  follow.nEntrySpreadTimer = 30;
  follow.cosOutStrategy = decltype(follow.cosOutStrategy){1};
  follow.dOutSpread = 0.25;
  follow.nOutSpreadTimer = 20;
  follow.pcCurrency = 3;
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
  follow.bAllowSpot = true;
  follow.bAllowFuture = false;
  follow.bAllowOptions = true;
  follow.bAllowOptionSell = false;
  follow.bMaxSpreadEnabled = true;
  follow.tstTickSpreadType = decltype(follow.tstTickSpreadType){1};
  follow.nMaxSpreadValue = 7;
  follow.dTotalLossLimit = 13;
  TFields body;
  body.U8(2).U8(1).I32(12).Text8("A").Text8("B").I64(6).I32(13).I64(77).I64(5).U8(1).U8(0);
  body.U8(2).Double(0.5).I32(30).U8(1).Double(0.25).I32(20).U8(3);
  for (int n = 1; n <= 12; ++n) body.Double(n);
  body.U8(1).U8(0).U8(1).U8(0).U8(1).U8(1).I32(7).Double(13);
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopyTradeFollowPacket, follow)),
            ToHex(CopyRequestFrame(1, 1, body)));
}

TEST_F(CopyTradeRequests, EveryFieldOfASignalWalletGoesInItsPlace) {
  TStrategyAdminConfig config;
  config.nInstanceID = c_nInstance;
  config.nBrokerID = 12;
  config.strAccountID = "A";
  config.strSubAccountID = "B";
  config.nWalletID = 5;
  config.strStrategyName = "N";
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
  config.bAllowSpot = false;
  config.bAllowFuture = true;
  config.bAllowOptions = false;
  config.bAllowOptionSell = true;
  config.dMarginTotal = 1;
  config.dMarginFutures = 2;
  config.dMarginSpot = 3;
  config.dMarginOptions = 4;
  config.bDayTradeStrat = true;
  TFields body;
  body.U8(2).U8(0).I32(12).Text8("A").Text8("B").I64(5).Text16("N").U8(9).Text16("D").U8(1).U8(0).I64(99);
  body.Double(1.5).I32(8).Double(0.25).Double(0.75).Double(1000).Double(500).U8(0).U8(1).U8(0).U8(1);
  body.Double(1).Double(2).Double(3).Double(4).I32(0).I32(0).U8(1).U16(0);
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopyTradeCreateEditSignalWalletPacket, config)),
            ToHex(CopyRequestFrame(1, 3, body)));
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
  TFields body;
  body.U8(0).I64(31).Text16("Plano").U8(1).U8(2).Double(0.5).I32(30).U8(1).Double(0.75).I32(40).U8(2);
  for (int n = 1; n <= 12; ++n) body.Double(n);
  // The deletion flag is not sent.
  body.U8(0).U8(1).U8(0).U8(1);
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopySubAccountPlanCreateRequest, plan)),
            ToHex(CopyRequestFrame(1, 8, body)));
}

TEST_F(CopyTradeRequests, PlanDeletionAndInfoDifferOnlyInTheirInnerType) {
  TCopySubAccountPlanActionRequest request{.InstanceID = c_nInstance, .PlanID = 44};
  const TBytes deletion = Build(&TWalletProtocolDecoder::BuildCopySubAccountPlanDeleteRequest, request);
  const TBytes info = Build(&TWalletProtocolDecoder::BuildCopySubAccountPlanInfoRequest, request);
  EXPECT_EQ(deletion.size(), 39U);
  EXPECT_EQ(ToHex(deletion), ToHex(CopyRequestFrame(1, 9, TFields().U8(0).I64(44))));
  EXPECT_EQ(ToHex(info), ToHex(CopyRequestFrame(2, 10, TFields().U8(0).I64(44))));
  EXPECT_EQ(m_Decoder.PendingMessages().at(1).Kind, TCopyRequestKind::CopySubAccountPlanAction);
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.BuildCopySubAccountPlanDeleteRequest :"));
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.BuildCopySubAccountPlanInfoRequest :"));
}

TEST_F(CopyTradeRequests, APlanTakesOneHundredSixtyNineBytesAndItsName) {
  TCopySubAccountPlanDescription plan;
  plan.InstanceID = c_nInstance;
  plan.Name = "Plano";
  EXPECT_EQ(Build(&TWalletProtocolDecoder::BuildCopySubAccountPlanCreateRequest, plan).size(), 169U + 5U);
  EXPECT_EQ(m_Decoder.PendingMessages().at(0).Kind, TCopyRequestKind::CopySubAccountPlan);
}

TEST_F(CopyTradeRequests, APositionSummarySubscriptionHasNoVersionByte) {
  TCopyPositionResumeRequest request{
      .InstanceID = c_nInstance, .nBrokerID = 0x1'0000'000C, .nWalletID = 5, .strAccount = "A", .bSubscribe = true};
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildSubscribePositionResumePacket, request)),
            ToHex(CopyRequestFrame(1, 11, TFields().I32(12).Text8("A").Text8("").I64(5).U8(1).U16(1))));
}

TEST_F(CopyTradeRequests, ActionsChartsAndSubAccountsGoAsWritten) {
  CopyTradeActionRec action{.nInstanceID = c_nInstance,
                            .nProtocolVersion = 9,
                            .nWalletID = 5,
                            .nBrokerID = 12,
                            .strAccountID = "A",
                            .nUserID = 77,
                            .caAction = TCopyAction::caPause,
                            .AssetId = TAssetIdentifier{.strTicker = "PETR4", .nBolsa = 'B'}};
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopyTradeActionPacket, action)),
            ToHex(CopyRequestFrame(
                1, 2, TFields().U8(2).I64(5).I32(12).Text8("A").Text8("").I64(77).U8(1).Text8("PETR4").U8('B'))));
  ChartInfoRequestRec chart{
      .nInstanceID = c_nInstance, .nUserID = 77, .nWalletID = 5, .nBrokerID = 12, .dtStart = 45'000, .nDays = 30};
  EXPECT_EQ(
      ToHex(Build(&TWalletProtocolDecoder::BuildCopyTradeChartHistoryPacket, chart)),
      ToHex(CopyRequestFrame(2, 5, TFields().U8(2).I32(12).I64(5).I64(77).Text8("").Text8("").Double(45'000).I32(30))));
  TCopySubAccountRequest copy{.InstanceID = c_nInstance,
                              .Create = true,
                              .FollowerBrokerID = 12,
                              .FollowerAccountID = "F",
                              .SignalBrokerID = 13,
                              .SignalAccountID = "S",
                              .CopyWhenFollow = true,
                              .PlanID = 44};
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildCopySubAccountRequest, copy)),
            ToHex(CopyRequestFrame(
                3, 7, TFields().U8(1).U8(1).I32(12).Text8("F").Text8("").I32(13).Text8("S").Text8("").U8(1).I64(44))));
}

TEST_F(CopyTradeRequests, ARequestThatCannotBeWrittenTakesNoID) {
  StrategyInfoRequestRec details{.nInstanceID = c_nInstance, .strAccount = std::string(256, 'x')};
  EXPECT_EQ(Build(&TWalletProtocolDecoder::BuildCopyTradeDetailsRequest, details).size(), 0U);
  EXPECT_TRUE(m_Decoder.PendingMessages().empty());
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.BuildCopyTradeDetailsRequest : ERROR="));
  EXPECT_EQ(m_Decoder.GetNextCopyMessageID(), 1);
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
  const TBytes sent = peer.ExpectId(19);
  ASSERT_GE(sent.size(), 30U);
  EXPECT_EQ(ToHex(TByteSpan(sent).subspan(1, 1)), "13");
  EXPECT_EQ(ToHex(TByteSpan(sent).subspan(12, 8)), ToHex(TFields().I64(1).Bytes()));
  peer.Send(Frame(19, TFields().I64(c_nInstance).U8(1).U8(0).I64(1).U8(1).Text16("no")));
  // The result crosses the socket thread first, so wait for its posts rather than for the client thread alone.
  std::size_t nRemoved = 0;
  std::size_t nResults = 0;
  const auto take = [&] {
    nRemoved += m_Manager.TakePosted<FavoriteStrat>(WM_WALLET_STRATEGY_REMOVE_WAITING).size();
    nResults += m_Manager.TakePosted<CopyResultRec>(WM_WALLET_STRATEGY_MESSAGE_RESULT).size();
  };
  ASSERT_TRUE(WaitUntil([&] {
    take();
    return nRemoved > 0 && nResults > 0;
  }));
  Settle(m_Client->ThreadID());
  take();
  EXPECT_EQ(nRemoved, 1U);
  EXPECT_EQ(nResults, 1U);
}

}  // namespace
}  // namespace velmar::test
