/*
 * Feeds hand-built search results and live positions to a wallet decoder that has no processor,
 * and checks what it hands to the recording routing manager. Results that carry a request ID are
 * gathered in a search record until the message marked as last, and then leave as one list.
 * Results with request ID -1 leave singly, one record for each message. The log is checked as
 * well, because a refused format version is reported there.
 */
#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/wallet_decoder.h"
#include "support/sarvell_frames.h"

namespace velmar::test {
namespace {

using namespace sarvell;

// A search result of one strategy, up to the allowed brokers.
SearchResult Found(std::uint8_t version, std::int32_t requestID, bool bLast, SearchStrategy strategy = {}) {
  return {.bLast = bLast, .nVersion = version, .nRequestID = requestID, .Strategy = std::move(strategy)};
}

TFields Strategy(std::uint8_t version, std::int32_t requestID, bool bLast) {
  return Found(version, requestID, bLast).Body();
}

// Leaves the strategy unset, whereas Found fills it in even with a default one, so this message
// can close a search without adding a wallet to its list.
TFields EmptyResult(std::int32_t requestID, bool bLast) {
  return SearchResult{.bLast = bLast, .nVersion = 5, .nRequestID = requestID}.Body();
}

class SarvellReplies : public testing::Test {
 protected:
  // The decoder does its work within this call, so a test can look at the results as soon as it
  // returns.
  void Receive(TSarvell type, const TFields& body) { m_Decoder.ProcessSarvellMessage(SarvellMessage(type, body)); }

  // Members are destroyed in reverse order, so the log has to stay above the decoder, which still
  // writes to it while being destroyed.
  TLogCapture m_Log;
  TRecordingRoutingManager m_Manager;
  TWalletProtocolDecoder m_Decoder{nullptr};
};

TEST_F(SarvellReplies, ASearchDeliversOneListWithItsLastMessage) {
  Receive(TSarvell::SearchResult, Strategy(0, 3, false));
  Receive(TSarvell::SearchResult, Strategy(0, 3, false));
  // Both strategies are held back at this point, because neither message was marked as the last.
  EXPECT_TRUE(
      m_Manager
          .Take<WalletStrategyListRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategyFull)
          .empty());
  Receive(TSarvell::SearchResult, EmptyResult(3, true));
  const auto lists = m_Manager.Take<WalletStrategyListRec>(
      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategyFull);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(lists[0].nRequestID, 3);
  // Two results with a strategy and a closing one without make 2 wallets, not 3.
  EXPECT_EQ(lists[0].lstWallets.size(), 2U);
  // Delivering the list also closes the search, so its record must be gone.
  EXPECT_TRUE(m_Decoder.Searches().empty());
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.RemoveSearchDecodingRec : nRequestID=3"));
}

TEST_F(SarvellReplies, ASearchWithoutStrategiesDeliversAnEmptyList) {
  // The first message for ID 4 is also its last, and a list still goes out, so a search that found
  // nothing differs from one without an answer.
  Receive(TSarvell::SearchResult, EmptyResult(4, true));
  const auto lists = m_Manager.Take<WalletStrategyListRec>(
      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategyFull);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_TRUE(lists[0].lstWallets.empty());
}

TEST_F(SarvellReplies, TheFirstFormatHasAPlanFlagAndNoCost) {
  Receive(TSarvell::SearchResult, Found(0, -1, false, {.ptPlanType = 7, .nMaxFollowers = 40}).Body());
  const auto strategies =
      m_Manager.Take<WalletStrategyRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletStrategySingle);
  ASSERT_EQ(strategies.size(), 1U);
  const WalletStrategyRec& strategy = strategies[0];
  // The plan flag 7 comes out as cptNeedSigning. Cost and stars are not part of version 0 and stay
  // at zero, while the follower limit of 40 is read.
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
  const SearchStrategy rated{.Cost = {{9.5, 1}}, .Rating = {{4, 8}}, .nMaxFollowers = 40};
  SearchStrategy unrated = rated;
  // Stars and rating amount are limited separately: -4 and 8 give 0 stars and an amount of 8,
  // while 4 and -8 below give 4 stars and an amount of 0.
  unrated.Rating = {{-4, 8}};
  Receive(TSarvell::SearchResult, Found(3, -1, false, unrated).Body());
  SearchStrategy withPips = rated;
  withPips.Rating = {{4, -8}};
  // The third of these values is the one expected as dYearlyPips, 3.0.
  withPips.Pips = {{1, 2, 3}};
  Receive(TSarvell::SearchResult, Found(4, -1, false, withPips).Body());
  SearchStrategy withGroups = rated;
  withGroups.Pips = {{1, 2, 3}};
  withGroups.lstAssetGroups = {{1, 3}};
  Receive(TSarvell::SearchResult, Found(5, -1, false, withGroups).Body());
  // Version 6 is refused by its number, so four messages leave only three strategies.
  Receive(TSarvell::SearchResult, Found(6, -1, false, rated).Body());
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
  Receive(TSarvell::RealTimeData, RealTimeData{}.Body());
  // With only the version byte in the body, the version has to be refused before any later field
  // is read, or the error logged would be another one.
  Receive(TSarvell::RealTimeData, TFields().U8(6));  // a version newer than we know, and nothing after it
  const auto packets =
      m_Manager.Take<RealTimePacket>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddRealTimeData);
  ASSERT_EQ(packets.size(), 1U);
  // The open quantity comes out as a plain 3 with its side beside it, not as -3.
  EXPECT_EQ(std::tuple(packets[0].nMsgID, packets[0].AssetID.strTicker, packets[0].bosOpenSide, packets[0].nOpenQtd,
                       packets[0].nDailyBuyQtd, packets[0].nDailySellQtd, packets[0].dDailySellAvgPrice),
            std::tuple(8, "WINJ26", TOrderSide::bosSell, 3, 4, 1, 121'000.0));
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ProcessRealTimeData : ERROR : Protocolo incorreto = 6"));
}

}  // namespace
}  // namespace velmar::test
