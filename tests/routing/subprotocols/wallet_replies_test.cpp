/*
 * Sends wallet replies through a connected client and checks what comes out at the recording
 * routing manager, either as direct calls, read with Take, or as posted messages, read with
 * TakePosted. Helper functions build the bodies, and the fixture's Receive wraps them into frames
 * for one broker. Fields that a test leaves unset keep the defaults of the support structs, which
 * is where many expected values such as user 77 or account A come from. Several replies build on
 * earlier ones: positions and operations are gathered until a WalletResult ends their list, so the
 * order of the Receive calls is part of each test.
 */
#include "model/market/exchange_manager.h"
#include "routing/protocol/krovan_fixture.h"
#include "support/wallet_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;
using namespace wallet;

// What varies between the operations of the tests: a WINJ26 operation bought and sold at 120,000 and 120,010.
struct TTrade {
  // Becomes nTradeID, by which the tests tell the trades of an operation apart.
  std::int32_t nID = 0;
  // The trade's own quantity. The operation's totals are not computed from it.
  std::int64_t nQtd = 0;
};

// The few fields of an operation that the tests change; Operation() below fills in the rest with
// fixed values.
struct TOperation {
  // True when this block brings the last of the operation's trades. With false, the decoder holds
  // the operation back until a later block with the same nID says true.
  bool bLastTrade = true;
  std::int64_t nID = 0;
  // The exchange. Tests set it to 0 for an operation that must not show up in a report.
  std::uint8_t nBolsa = 'F';
  std::vector<TTrade> lstTrades;
  // Sent as it stands, not summed from lstTrades, so a test can give each part of a split
  // operation its own figure.
  std::int64_t nBuyQtd = 0;
};

// In the operation layout, with the sub-account when one is given.
TFields Operation(const TOperation& operation, std::optional<std::string_view> subAccount = std::nullopt) {
  // Dates are days with the time as a fraction: 45,000.4 is 09:36 on day 45,000 and 45,000.45 is
  // 10:48 on the same day. The sell quantity is fixed at 2, whatever the trades say.
  OperationPerformance record{.nOperationID = static_cast<std::uint64_t>(operation.nID),
                              .strSubAccID = std::string(subAccount.value_or("")),
                              .dtOpen = 45'000.4,
                              .dtClose = 45'000.45,
                              .Side = TOrderSide::bosBuy,
                              .nSellQtd = 2,
                              .nBuyQtd = operation.nBuyQtd,
                              .dSellPrice = 120'010,
                              .dBuyPrice = 120'000,
                              .dBrokerage = 1.5};
  record.AssetID.strTicker = "WINJ26";
  record.AssetID.nBolsa = operation.nBolsa;
  // Trades keep their order, and apart from ID and quantity they are all alike. An empty list
  // gives an operation without trades.
  for (const TTrade& trade : operation.lstTrades) {
    record.lstTrades.push_back({.nTradeID = trade.nID,
                                .strClOrdID = "C",
                                .strTicker = "WINJ26",
                                .nQtd = trade.nQtd,
                                .dPrice = 120'000,
                                .dCommissionValue = 0.25,
                                .dtExecDate = 45'000.4});
  }
  // Whether the sub-account is written depends on its being given, not on its text: an empty
  // string is still written, while nullopt leaves the field out.
  return WalletOperation{
      .bLastTrade = operation.bLastTrade, .Operation = record, .bWithSubAccount = subAccount.has_value()}
      .Fields();
}

// The count and the sub-account flag are written as given and not derived from the operations, so
// the caller has to keep them in step. Two operations joined with Append need a count of 2, and
// operations built with a sub-account need bSubAccounts set to true.
TFields HistoryBlock(std::int64_t messageID, std::int32_t count, const TFields& operations, bool bSubAccounts = false) {
  return HistoryOperation{
      .nMessageID = messageID, .nCount = count, .bHasSubAccount = bSubAccounts, .Operations = operations}
      .Body();
}

// An open position of PETR4 with no side, of the full list or not, and what follows its head where it is given.
TFields OpenPosition(bool bFull, std::optional<WalletOpenPositionTail> tail = std::nullopt) {
  // Without a tail the body stops right after the head, which is how the tests reach the decoder's
  // defaults.
  return WalletOpenPosition{.Head = {.bFull = bFull, .strTicker = "PETR4"}, .Tail = tail}.Body();
}

// The type decides which list is closed: the tests use 6 for a history report, 9 for a replay
// report and 12 for the wallet list.
TFields ListEnd(std::uint8_t type, std::int64_t messageID = -1, std::int32_t walletID = 0) {
  return WalletResult{.ResultType = type, .nMessageID = messageID, .nWalletID = walletID}.Body();
}

// Only the code varies. The message ID 40, wallet -3, name W and text ok that a test expects are
// the defaults of WalletMessageResult.
TFields MessageResult(std::uint8_t code) { return WalletMessageResult{.ResultCode = code}.Body(); }

// Adds a shortcut for wallet bodies to the common fixture. The using-declaration is needed because
// the overload declared here would otherwise hide the inherited Receive, and the call inside it
// would not compile.
class WalletReplies : public TKrovanFixture {
 protected:
  using TKrovanFixture::Receive;
  // Frames the body for c_nBroker, the broker that the expectations name, and passes it on to the
  // inherited Receive.
  void Receive(TWallet type, const TFields& body) { Receive(WalletMessage(c_nBroker, type, body)); }
};

TEST_F(WalletReplies, AnOpenPositionWithoutItsOptionalFieldsGetsTheDefaults) {
  // The first body has no tail at all, while the second has one with a date of 0. The two must not
  // be confused, as the checks below show.
  Receive(TWallet::WalletOpenPosition, OpenPosition(false));
  Receive(TWallet::WalletOpenPosition, OpenPosition(false, WalletOpenPositionTail{.dtPositionDate = 0,
                                                                                  .nSellOpenQtd = 3,
                                                                                  .nBuyOpenQtd = 4,
                                                                                  .bIsCollateral = true,
                                                                                  .nWalletID = -2,
                                                                                  .nLastEventID = 99}));
  const auto positions = m_Manager.Take<AccountOpenPositionRec>(
      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletOpenPosition);
  // An ASSERT leaves the test at once, so the indexing below never runs on a list that is too
  // short.
  ASSERT_EQ(positions.size(), 2U);
  const AccountOpenPositionRec& bare = positions[0];
  for (const TAccPosRec& part : {bare.apIntraday, bare.apConsolidated, bare.apYeasterdayCons}) {
    EXPECT_EQ(part.Side, TOrderSide::bosUnknown);
    EXPECT_EQ(part.nQtd, 0);
  }
  // Without a tail the date stays 0.0 and the last event ID is -1 rather than 0.
  EXPECT_EQ(std::tuple(bare.dtPositionDate, bare.nSellOpenQtd, bare.nBuyOpenQtd, bare.bIsCollateral, bare.nWalletID,
                       bare.nLastEventID, bare.nBrokerID),
            std::tuple(0.0, 0, 0, false, 0, -1, c_nBroker));
  // A date of 0 in the body means yesterday at midnight.
  const AccountOpenPositionRec& full = positions[1];
  EXPECT_EQ(std::tuple(full.dtPositionDate, full.nSellOpenQtd, full.nBuyOpenQtd, full.bIsCollateral, full.nWalletID,
                       full.nLastEventID),
            std::tuple(44'999.0, 3, 4, true, -2, 99));
}

TEST_F(WalletReplies, PositionsOfAFullListWaitForTheirEnd) {
  // Both positions are marked as part of a full list, so the decoder keeps them instead of handing
  // them over one by one.
  Receive(TWallet::WalletOpenPosition,
          OpenPosition(true, WalletOpenPositionTail{.dtPositionDate = 45'000, .nWalletID = 5}));
  Receive(TWallet::WalletDailyPosition, WalletDailyPosition{.strSubAccountID = "",
                                                            .bFullList = true,
                                                            .nIntradaySellQtd = 0,
                                                            .dIntradaySellAvgPrice = 0,
                                                            .PriceStatus = 0,
                                                            .QtdStatus = 0,
                                                            .nConsolBuyQtd = 0,
                                                            .nConsolSellQtd = 0,
                                                            .dConsolBuyAvgPrice = 0,
                                                            .dConsolSellAvgPrice = 0,
                                                            .nWalletID = 5}
                                            .Body());
  // Nothing may have come out yet, neither open nor daily positions, since the end of the list has
  // not been received.
  EXPECT_TRUE(
      m_Manager
          .Take<AccountOpenPositionRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletOpenPosition)
          .empty());
  EXPECT_TRUE(
      m_Manager
          .Take<AccountTotalPositionRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletDailyPosition)
          .empty());
  // Type 4 closes the list. Open and daily positions then arrive together in a single record, not
  // in one for each kind.
  Receive(TWallet::WalletResult,
          WalletResult{.strAccountID = "A", .ResultType = 4, .strSubAccountID = "S", .nMessageID = 8, .nWalletID = 5}
              .Body());
  const auto lists = m_Manager.Take<WalletHistoryListRec>(
      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletPositionFull);
  ASSERT_EQ(lists.size(), 1U);
  // The sub-account S can only come from the closing message, as the daily position was sent with
  // an empty one.
  EXPECT_EQ(std::tuple(lists[0].nBrokerID, lists[0].nInstanceID, lists[0].strAccountID, lists[0].strSubAccountID,
                       lists[0].nWalletID, lists[0].lstOpen.size(), lists[0].lstDaily.size()),
            std::tuple(c_nBroker, -1, "A", "S", 5, 1U, 1U));
  // The test never sets this quantity; 100 is the default of WalletDailyPosition, so it shows that
  // the gathered record kept its content.
  EXPECT_EQ(lists[0].lstDaily[0].nIntradayBuyQtd, 100);
}

// Puts the strategy block into the body whatever the type is, so that a test can check whether the
// decoder reads it.
TFields Definition(std::int64_t nWalletID, std::uint8_t nType, const TFields& block) {
  return WalletDefinition{.nWalletID = nWalletID, .wtWallet = nType, .Strategy = block}.Body();
}

TEST_F(WalletReplies, OnlyWalletsWithAStrategyReadTheirStrategyBlock) {
  const TFields block = WalletStrategy{.strStrategyName = "Trend"}.Fields();
  // Both frames carry the same block and differ only in type and ID. Type 4 must leave ticker and
  // strategy name empty, while type 1 must fill them. The type doubles as the wallet ID.
  for (const std::uint8_t type : {4, 1}) {
    Receive(TWallet::WalletList, Definition(type, type, block));
  }
  const auto wallets = m_Manager.Take<TNewWallet>(TRecordingRoutingManager::TOperation::SafeAddWalletDefinition);
  ASSERT_EQ(wallets.size(), 2U);
  EXPECT_EQ(std::tuple(wallets[0].AssetID.strTicker, wallets[0].strStrategyName, wallets[0].nMessageID),
            std::tuple("", "", -1));
  // Only the name Trend was set above; ticker, exchange, interval 3 and offset 5 are defaults of
  // WalletStrategy. On exchange F the model is the normal one.
  EXPECT_EQ(std::tuple(wallets[1].AssetID.strTicker, wallets[1].AssetID.nBolsa, wallets[1].itInterval,
                       wallets[1].nOffset, wallets[1].strStrategyName, wallets[1].wmModel),
            std::tuple("WINJ26", 'F', 3, 5, "Trend", TWalletModel::wmNormal));
}

// A strategy that runs on a replay exchange makes the wallet one of the replay model.
TEST_F(WalletReplies, AStrategyOnAReplayExchangeMakesAReplayWallet) {
  // The exchange has to be known before the wallet arrives, because the model depends on its
  // bReplay flag. The same wallet type on exchange F gives wmNormal in the test above.
  m_Client->Protocol().ExchangeManager().AddExchangeInfo(
      {.strName = "R", .nExchange = 'r', .bReplay = true, .nReplayOriginalExchange = 'F'});
  const TFields block = WalletStrategy{.nBolsa = 'r'}.Fields();
  Receive(TWallet::WalletList, Definition(8, 1, block));
  const auto wallets = m_Manager.Take<TNewWallet>(TRecordingRoutingManager::TOperation::SafeAddWalletDefinition);
  ASSERT_EQ(wallets.size(), 1U);
  EXPECT_EQ(std::tuple(wallets[0].AssetID.nBolsa, wallets[0].strStrategyName, wallets[0].wmModel),
            std::tuple('r', "", TWalletModel::wmReplay));
}

TEST_F(WalletReplies, AnEmptyWalletListIsStillHandedOver) {
  // Closes a wallet list for which no definition was sent. One record must still come, so that the
  // receiver can tell an empty list from a missing answer.
  Receive(TWallet::WalletResult, ListEnd(12));
  const auto lists =
      m_Manager.Take<WalletHistoryListRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletHistoryFull);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(lists[0].ResultType, TKrovanResultType::hrtWalletHistoryEnd);
  EXPECT_TRUE(lists[0].lstWallets.empty());
}

TEST_F(WalletReplies, WalletActionResultsGoToTheRoutingManager) {
  // The four codes are interleaved on purpose of the check: 82 and 83 have to end up under the
  // action message, 5 and 10 under the wallet message, each pair in the order sent.
  Receive(TWallet::WalletMessageResult, MessageResult(82));
  Receive(TWallet::WalletMessageResult, MessageResult(5));
  Receive(TWallet::WalletMessageResult, MessageResult(10));
  Receive(TWallet::WalletMessageResult, MessageResult(83));
  const auto actions = m_Manager.TakePosted<WalletResultRec, int>(WM_ACTION_MESSAGE_RESULT);
  ASSERT_EQ(actions.size(), 2U);
  EXPECT_EQ(std::get<1>(actions[0]), 1);
  // The second action is the last frame sent, so its code 83 shows that the order was kept and
  // that the two codes in between went elsewhere.
  EXPECT_EQ(std::tuple(Ord(std::get<0>(actions[1]).ResultCode), std::get<1>(actions[1])), std::tuple(83, 1));
  EXPECT_EQ(std::tuple(std::get<0>(actions[0]).nMessageID, std::get<0>(actions[0]).nWalletID,
                       std::get<0>(actions[0]).strWalletName, std::get<0>(actions[0]).strMessage),
            std::tuple(40, -3, "W", "ok"));
  // In the order sent, code 5 is read as mrcRejectedKrovan and code 10 as mrcAccepted.
  EXPECT_THAT(m_Manager.TakePosted<WalletResultRec>(WM_WALLET_MESSAGE_RETURN),
              ElementsAre(Field(&WalletResultRec::ResultCode, TMessageResultCode::mrcRejectedKrovan),
                          Field(&WalletResultRec::ResultCode, TMessageResultCode::mrcAccepted)));
}

TEST_F(WalletReplies, OnlyRefusedPasswordsOfTheWalletLoginArePosted) {
  // Six results go in and three posts come out, in the order of the codes. The remaining three
  // must leave no post behind.
  for (const std::uint8_t result : {0, 1, 2, 3, 4, 5})
    Receive(TWallet::WalletLoginResult, WalletLoginResult{.LoginResult = result}.Body());
  const auto posts = m_Manager.TakePosted<std::int32_t, TLoginKind, TAuthResult>(WM_KROVAN_AUTH_RESULT);
  ASSERT_EQ(posts.size(), 3U);
  EXPECT_EQ(posts[0], std::tuple(c_nBroker, TLoginKind::lkWalletLogin, TAuthResult::arPasswordInvalid));
  EXPECT_EQ(std::get<2>(posts[2]), TAuthResult::arPasswordExpired);
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ProcessWalletLoginResult : LoginResult=PasswordEmpty"));
}

// An operation whose trades come in two compressed blocks arrives once, with all of them.
TEST_F(WalletReplies, AnOperationSplitOverTwoBlocksArrivesOnce) {
  // The first block holds operation 1 complete and operation 2 with trade 20 only. It carries the
  // ID -1, so the report gets its request ID 61 from what follows.
  Receive(TWallet::HistoryOperation,
          HistoryBlock(-1, 2,
                       Operation({.nID = 1, .lstTrades = {{10, 1}}})
                           .Append(Operation({.bLastTrade = false, .nID = 2, .lstTrades = {{20, 1}}, .nBuyQtd = 1}))));
  // Operation 2 comes again with trade 21 and is now marked as complete. Operation 3 is well
  // formed except for its exchange of 0.
  Receive(TWallet::HistoryOperation,
          HistoryBlock(61, 2,
                       Operation({.nID = 2, .lstTrades = {{21, 2}}, .nBuyQtd = 3})
                           .Append(Operation({.nID = 3, .nBolsa = 0, .lstTrades = {{30, 1}}}))));
  Receive(TWallet::WalletResult, ListEnd(6, 61, 5));
  const auto reports = m_Manager.TakePosted<KrovanReportPerformance>(WM_WALLET_PERFORMANCE_HISTORY_RESULT);
  ASSERT_EQ(reports.size(), 1U);
  const KrovanReportPerformance& report = reports[0];
  EXPECT_EQ(std::tuple(report.nMessageID, report.nUserID, report.nWalletID, report.nInstanceID),
            std::tuple(61, 77, 5, -1));
  // The operation of exchange 0 is no real one.
  ASSERT_EQ(report.lstOperation.size(), 2U);
  const OperationPerformance& split = report.lstOperation[1];
  // The buy quantity is the 3 of the later part, not the sum 1 + 3: totals are replaced while
  // trades are added up in a list.
  EXPECT_EQ(std::tuple(split.nOperationID, split.nBuyQtd, split.bFull, split.dtCloseVis),
            std::tuple(2U, 3, true, 45'000.45));
  // ElementsAre checks the order as well as the content, so the trade of the first block has to
  // stay ahead of that of the second.
  EXPECT_THAT(split.lstTrades,
              ElementsAre(Field(&TradesOperation::nTradeID, 20), Field(&TradesOperation::nTradeID, 21)));
  const OperationPerformance& whole = report.lstOperation[0];
  // The block was sent without sub-accounts, so strSubAccID stays empty.
  EXPECT_EQ(std::tuple(whole.AssetID.strTicker, whole.dtOpen, whole.dtClose, whole.Side, whole.nSellQtd,
                       whole.dBuyPrice, whole.dSellPrice, whole.dBrokerage, whole.strSubAccID),
            std::tuple("WINJ26", 45'000.4, 45'000.45, TOrderSide{1}, 2, 120'000.0, 120'010.0, 1.5, ""));
  ASSERT_EQ(whole.lstTrades.size(), 1U);
  const TradesOperation& trade = whole.lstTrades[0];
  EXPECT_EQ(std::tuple(trade.nTradeID, trade.strClOrdID, trade.strTicker, trade.nQtd, trade.dPrice, trade.dtExecDate,
                       trade.dCommissionValue),
            std::tuple(10, "C", "WINJ26", 1, 120'000.0, 45'000.4, 0.25));
}

// A block larger than the frame buffer of 4096 bytes inflates whole.
TEST_F(WalletReplies, AHistoryBlockOfMoreThanAFrameBufferIsDecodedWhole) {
  TFields operations;
  constexpr std::int32_t c_nOperations = 200;
  for (std::int32_t i = 1; i <= c_nOperations; ++i) {
    // Trade IDs run from 1 to 200 for the first trade and from 1001 to 1200 for the second, so no
    // ID occurs twice in the report.
    operations.Append(Operation({.nID = i, .lstTrades = {{i, 1}, {1000 + i, 2}}}));
  }
  // Checks the premise of the test. If the operations were made smaller and fell to 4096 bytes or
  // less, the rest would still pass without trying the large case.
  ASSERT_GT(operations.Size(), 4096U);
  Receive(TWallet::HistoryOperation, HistoryBlock(62, c_nOperations, operations));
  Receive(TWallet::WalletResult, ListEnd(6, 62, 5));
  const auto reports = m_Manager.TakePosted<KrovanReportPerformance>(WM_WALLET_PERFORMANCE_HISTORY_RESULT);
  ASSERT_EQ(reports.size(), 1U);
  ASSERT_EQ(reports[0].lstOperation.size(), 200U);
  // IDs start at 1, so the last of 200 operations has the ID 200. Finding it with both trades
  // shows that the end of the block was reached.
  EXPECT_EQ(reports[0].lstOperation.back().nOperationID, 200U);
  EXPECT_EQ(reports[0].lstOperation.back().lstTrades.size(), 2U);
}

TEST_F(WalletReplies, ARealTimeOperationIsPostedWithItsLastTrade) {
  // Each call sends one real-time frame with a single operation, which is not part of a list and
  // needs no closing result.
  const auto update = [&](const TOperation& operation) {
    Receive(TWallet::RealtimeOperation, RealtimeOperation{.Operation = Operation(operation)}.Body());
  };
  // Trade 1 arrives with the operation still open, so nothing may be posted yet.
  update({.bLastTrade = false, .nID = 4, .lstTrades = {{1, 1}}});
  EXPECT_TRUE(m_Manager.TakePosted<KrovanReportPerformance>(WM_WALLET_PERFORMANCE_UPDATE_RESULT).empty());
  // The same operation ID with bLastTrade left at true completes it, and the report has to hold
  // trade 1 as well as trade 2.
  update({.nID = 4, .lstTrades = {{2, 1}}});
  // Marked as complete too, yet its exchange of 0 keeps it from being posted, which is why one
  // report is expected and not two.
  update({.nID = 5, .nBolsa = 0});
  const auto reports = m_Manager.TakePosted<KrovanReportPerformance>(WM_WALLET_PERFORMANCE_UPDATE_RESULT);
  ASSERT_EQ(reports.size(), 1U);
  ASSERT_TRUE(reports[0].FullOperation);
  EXPECT_EQ(reports[0].FullOperation->lstTrades.size(), 2U);
  EXPECT_TRUE(reports[0].FullOperation->bFull);
  // An update answers no request, hence the message ID of -1.
  EXPECT_EQ(std::tuple(reports[0].nMessageID, reports[0].nUserID), std::tuple(-1, 77));
}

// The day's totals of one asset, up to the consolidated averages.
TFields DailyPosition(bool bFull) { return WalletDailyPosition{.bFullList = bFull}.Body(); }

TEST_F(WalletReplies, ADailyPositionOutsideAListGoesAtOnce) {
  Receive(TWallet::WalletDailyPosition, DailyPosition(false));
  // The second position adds a wallet ID and the time of the last trade, which the first one
  // leaves out.
  Receive(TWallet::WalletDailyPosition, WalletDailyPosition{.nWalletID = -2, .dtLastTrade = 45'000.5}.Body());
  const auto positions = m_Manager.Take<AccountTotalPositionRec>(
      TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletDailyPosition);
  ASSERT_EQ(positions.size(), 2U);
  const AccountTotalPositionRec& bare = positions[0];
  // These figures are the defaults of WalletDailyPosition. Buy and sell differ in each pair, so
  // swapped fields would be noticed.
  EXPECT_EQ(
      std::tuple(bare.nBrokerID, bare.strAccountID, bare.strSubAccountID, bare.AssetID.strTicker, bare.nIntradayBuyQtd,
                 bare.nIntradaySellQtd, bare.dIntradayBuyAvgPrice, bare.dIntradaySellAvgPrice, bare.nConsolBuyQtd,
                 bare.nConsolSellQtd, bare.dConsolBuyAvgPrice, bare.dConsolSellAvgPrice),
      std::tuple(c_nBroker, "A", "S", "PETR4", 100, 40, 10.0, 11.0, 300, 200, 9.0, 12.0));
  // Where the body ends before these two fields, both are zero.
  EXPECT_EQ(std::tuple(bare.nWalletID, bare.dtLastTrade), std::tuple(0, 0.0));
  EXPECT_EQ(std::tuple(positions[1].nWalletID, positions[1].dtLastTrade), std::tuple(-2, 45'000.5));
}

// Nothing gathers the operations of a replay report: it comes without any.
TEST_F(WalletReplies, AReplayReportComesWithoutOperations) {
  Receive(TWallet::HistoryOperation, HistoryBlock(70, 1, Operation({.nID = 1})));
  // Type 9 instead of 6 makes this the end of a replay report. The operation sent just before
  // under the same ID 70 has to stay out of it.
  Receive(TWallet::WalletResult, ListEnd(9, 70, 5));
  const auto reports = m_Manager.TakePosted<KrovanReportPerformance>(WM_WALLET_PERFORMANCE_HISTORY_RESULT);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(std::tuple(reports[0].nMessageID, reports[0].nWalletID, reports[0].nUserID, reports[0].nBrokerID),
            std::tuple(70, 5, 77, c_nBroker));
  EXPECT_TRUE(reports[0].lstOperation.empty());
  EXPECT_TRUE(m_Log.Contains(
      "TWalletProtocolDecoder.ProcessWalletResult : ReportResult ResultReport=ReplayReportResult Replay=True "
      "lstOperation=nil"));
}

// A report gathered under one request and ended under another says so; it is delivered all the same.
TEST_F(WalletReplies, AHistoryReportEndedUnderAnotherIDNamesBoth) {
  // The operation is built with a sub-account and the flag says so; the two have to agree for the
  // block to be read correctly.
  Receive(TWallet::HistoryOperation, HistoryBlock(61, 1, Operation({.nID = 1}, "S1"), true));
  // A block without an id keeps the one that the report was gathered under.
  Receive(TWallet::HistoryOperation, HistoryBlock(-1, 0, TFields()));
  Receive(TWallet::WalletResult, ListEnd(6, 62, 5));
  const auto reports = m_Manager.TakePosted<KrovanReportPerformance>(WM_WALLET_PERFORMANCE_HISTORY_RESULT);
  ASSERT_EQ(reports.size(), 1U);
  // The report goes out under the ID of its end, 62, while the ID 61 that it was gathered under
  // appears only in the log.
  EXPECT_EQ(reports[0].nMessageID, 62);
  ASSERT_EQ(reports[0].lstOperation.size(), 1U);
  EXPECT_EQ(reports[0].lstOperation[0].strSubAccID, "S1");
  EXPECT_TRUE(m_Log.Contains("Replay=False lstOperation=1 BrokerID="));
  EXPECT_TRUE(m_Log.Contains("MessageID=62 HistoryReportMessageID=61"));
  // Delivered, the report is gone: the next end finds nothing gathered.
  Receive(TWallet::WalletResult, ListEnd(6, 62, 5));
  EXPECT_TRUE(
      m_Manager.TakePosted<KrovanReportPerformance>(WM_WALLET_PERFORMANCE_HISTORY_RESULT).at(0).lstOperation.empty());
}

TEST_F(WalletReplies, AUserIDThatIsNoNumberDropsTheMessage) {
  // The operation is complete and on a real exchange, so it would be posted if the user ID could
  // be read as a number. The bad text must lead to no report, not to one with a made-up user.
  Receive(TWallet::RealtimeOperation, RealtimeOperation{.strUserID = "x", .Operation = Operation({.nID = 4})}.Body());
  EXPECT_TRUE(m_Manager.TakePosted<KrovanReportPerformance>(WM_WALLET_PERFORMANCE_UPDATE_RESULT).empty());
}

}  // namespace
}  // namespace velmar::test
