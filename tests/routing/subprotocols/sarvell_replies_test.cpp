#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/wallet_decoder.h"

namespace velmar::test {
namespace {

// A search result of one strategy, up to the allowed brokers.
TFields Strategy(std::uint8_t version, std::int32_t requestID, bool bLast, std::uint8_t planByte = 2) {
  return TFields()
      .U8(bLast)
      .U8(version)
      .I32(requestID)
      .U8(0)
      .I64(77)
      .I64(5)
      .U8(1)
      .Text16("Trend")
      .Text16("Ana")
      .I64(900)
      .I32(12)
      .Text8("A")
      .Text8("")
      .U8(1)
      .U8(0)
      .U8(1)
      .U8(planByte)
      .U8(1)
      .U8(1)
      .U8(0)
      .I32(3)
      .Double(1)
      .Double(2)
      .Double(3)
      .Double(4)
      .Double(5)
      .Double(6)
      .I64(55)
      .U8(1)
      .I32(2)
      .Text8("WINJ26")
      .U8('F')
      .U8(1)
      .Text8("PETR4")
      .U8('B')
      .U8(0)
      .I32(1)
      .I32(12);
}

TFields EmptyResult(std::int32_t requestID, bool bLast) { return TFields().U8(bLast).U8(5).I32(requestID).U8(1); }

class SarvellReplies : public testing::Test {
 protected:
  void Receive(std::uint8_t innerType, const TFields& body) {
    m_Decoder.ProcessSarvellMessage(Frame(20, TFields().U8(innerType).Append(body)));
  }

  TLogCapture m_Log;
  TRecordingRoutingManager m_Manager;
  TWalletProtocolDecoder m_Decoder{nullptr};
};

TEST_F(SarvellReplies, ASearchDeliversOneListWithItsLastMessage) {
  Receive(1, Strategy(0, 3, false));
  Receive(1, Strategy(0, 3, false));
  EXPECT_TRUE(
      m_Manager
          .Take<WalletStrategyListRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategyFull)
          .empty());
  Receive(1, EmptyResult(3, true));
  const auto lists = m_Manager.Take<WalletStrategyListRec>(
      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategyFull);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(lists[0].nRequestID, 3);
  EXPECT_EQ(lists[0].lstWallets.size(), 2U);
  EXPECT_TRUE(m_Decoder.Searches().empty());
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.RemoveSearchDecodingRec : nRequestID=3"));
}

TEST_F(SarvellReplies, ASearchWithoutStrategiesDeliversAnEmptyList) {
  Receive(1, EmptyResult(4, true));
  const auto lists = m_Manager.Take<WalletStrategyListRec>(
      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategyFull);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_TRUE(lists[0].lstWallets.empty());
}

TEST_F(SarvellReplies, TheFirstFormatHasAPlanFlagAndNoCost) {
  Receive(1, Strategy(0, -1, false, 7).I32(40));
  const auto strategies =
      m_Manager.Take<WalletStrategyRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategySingle);
  ASSERT_EQ(strategies.size(), 1U);
  const WalletStrategyRec& strategy = strategies[0];
  EXPECT_EQ(std::tuple(strategy.ptPlanType, strategy.dFollowCost, strategy.nStars, strategy.nMaxFollowers,
                       strategy.bFromSearch, strategy.nRanking),
            std::tuple(TCopyPlanType::cptNeedSigning, 0.0, 0, 40, true, 0));
  EXPECT_EQ(std::tuple(strategy.nUserID, strategy.nWalletID, strategy.strStrategyName, strategy.strTrader,
                       strategy.nInstanceID, strategy.nFollowers, strategy.dYearlyPts, strategy.nStoreID),
            std::tuple(77, 5, "Trend", "Ana", 900, 3, 6.0, 55));
  ASSERT_EQ(strategy.dctAssets.size(), 2U);
  EXPECT_EQ(strategy.dctAssets.at(TAssetClassType::actFutures).at(0).strTicker, "WINJ26");
  EXPECT_EQ(strategy.dctAssets.at(TAssetClassType::actSpot).at(0).nBolsa, 'B');
  EXPECT_EQ(strategy.lstAllowedBrokers, std::vector<std::int32_t>{12});
}

TEST_F(SarvellReplies, EachFormatVersionAddsItsFields) {
  const TFields cost = TFields().Double(9.5).U8(1);
  Receive(1, Strategy(3, -1, false).Append(cost).I32(-4).I32(8).I32(40));
  Receive(1, Strategy(4, -1, false).Append(cost).I32(4).I32(-8).I32(40).Double(1).Double(2).Double(3));
  Receive(1,
          Strategy(5, -1, false).Append(cost).I32(4).I32(8).I32(40).Double(1).Double(2).Double(3).U16(2).U8(1).U8(3));
  Receive(1, Strategy(6, -1, false).Append(cost).I32(4).I32(8).I32(40));
  const auto strategies =
      m_Manager.Take<WalletStrategyRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategySingle);
  ASSERT_EQ(strategies.size(), 3U);
  EXPECT_EQ(std::tuple(strategies[0].dFollowCost, strategies[0].nStars, strategies[0].nRatingAmount,
                       strategies[0].nMaxFollowers, strategies[0].dYearlyPips),
            std::tuple(9.5, 0, 8, 40, 0.0));
  EXPECT_EQ(std::tuple(strategies[1].nStars, strategies[1].nRatingAmount, strategies[1].dYearlyPips,
                       strategies[1].lstAssetGroups.size()),
            std::tuple(4, 0, 3.0, 0U));
  EXPECT_EQ(strategies[2].lstAssetGroups, (std::vector<TBrivantoType>{TBrivantoType{1}, TBrivantoType{3}}));
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ProcessSearchResult : ERROR : Protocolo incorreto = 6"));
}

TEST_F(SarvellReplies, ALivePositionIsHandedOver) {
  Receive(2, TFields()
                 .U8(5)
                 .I32(8)
                 .I64(77)
                 .I64(5)
                 .I32(12)
                 .Text8("A")
                 .Text8("")
                 .Text8("WINJ26")
                 .U8('F')
                 .U8(2)
                 .I64(3)
                 .Double(120'000)
                 .I64(4)
                 .I64(1)
                 .Double(119'000)
                 .Double(121'000));
  Receive(2, TFields().U8(6));
  const auto packets =
      m_Manager.Take<RealTimePacket>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddRealTimeData);
  ASSERT_EQ(packets.size(), 1U);
  EXPECT_EQ(std::tuple(packets[0].nMsgID, packets[0].AssetID.strTicker, packets[0].bosOpenSide, packets[0].nOpenQtd,
                       packets[0].nDailyBuyQtd, packets[0].nDailySellQtd, packets[0].dDailySellAvgPrice),
            std::tuple(8, "WINJ26", TOrderSide::bosSell, 3, 4, 1, 121'000.0));
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ProcessRealTimeData : ERROR : Protocolo incorreto = 6"));
}

}  // namespace
}  // namespace velmar::test
