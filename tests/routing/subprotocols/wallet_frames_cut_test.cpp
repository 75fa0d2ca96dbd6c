/*
 * Feeds sample replies of the wallet, copy-trade and Sarvell protocols to one decoder, cut off at
 * each length from five bytes up. SampleFrames builds the replies, with small wrappers that put a
 * body into a frame of the right protocol, and Route picks the decoder's entry point from bytes 1
 * and 4 of the frame. The same decoder takes the cuts in turn, so whatever it keeps from one is
 * still there for the next. No decoded value is checked: a read beyond a buffer shows through the
 * sanitizer, and the one expectation is that something has reached the recording manager by the
 * end.
 */
#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/wallet_decoder.h"
#include "support/copy_trade_frames.h"
#include "support/sarvell_frames.h"
#include "support/wallet_frames.h"

namespace velmar::test {
namespace {

// An operation of one trade, bought and sold at 1.
TFields Operation() {
  // Designated initialisers must follow the order in which the struct declares its members, so
  // reordering OperationPerformance means reordering this list too.
  OperationPerformance operation{
      .nOperationID = 4,
      .dtOpen = 1,
      .dtClose = 2,
      .Side = TOrderSide::bosBuy,
      .nSellQtd = 1,
      .nBuyQtd = 1,
      .dSellPrice = 1,
      .dBuyPrice = 1,
      .lstTrades = {
          {.nTradeID = 7, .strClOrdID = "C", .strTicker = "WINJ26", .nQtd = 1, .dPrice = 1, .dtExecDate = 1}}};
  // The initialiser above leaves AssetID at its default, so it has to be filled before the record
  // is copied into the WalletOperation below.
  operation.AssetID.strTicker = "WINJ26";
  operation.AssetID.nBolsa = 'F';
  // Returns bare fields rather than a finished body, because both the real-time and the history
  // reply of SampleFrames embed the same operation in a body of their own.
  return wallet::WalletOperation{.Operation = operation}.Fields();
}

using krovan::TCopyTrade;
using sarvell::TSarvell;
using wallet::TWallet;

// Puts a wallet body into a frame for broker 12.
TBytes Wallet(TWallet type, const TFields& body) { return wallet::WalletMessage(12, type, body); }

// The 900 is the same broker number that the copy-trade service state in SampleFrames carries.
TBytes Copy(TCopyTrade type, const TFields& body) { return krovan::CopyTradeMessage(900, type, body); }

// Unlike the two wrappers above, this one passes no broker number.
TBytes Sarvell(TSarvell type, const TFields& body) { return sarvell::SarvellMessage(type, body); }

// One frame of every reply, each as complete as its optional fields allow.
std::vector<TBytes> SampleFrames() {
  // The test cuts between bytes, so a field is only ever cut in the middle if it is present in the
  // sample. An optional field added to one of these replies therefore has to be given a value
  // here, or its reading stays untried.
  const TFields strategy = sarvell::SearchResult{
      .bLast = true,
      .nVersion = 5,
      .Strategy = sarvell::SearchStrategy{
          .nUserID = 1,
          .nWalletID = 2,
          .strStrategyName = "S",
          .strTrader = "T",
          .bAllowFuture = true,
          .ptPlanType = 1,
          .dWeeklyPerct = 0,
          .dMonthlyPerct = 1,
          .dYearlyPerct = 2,
          .dWeeklyPts = 3,
          .dMonthlyPts = 4,
          .dYearlyPts = 5,
          .nStoreID = 5,
          .dctAssets = {{.strTicker = "X", .nBolsa = 'B', .nAssetClass = 0}},
          .Cost = {{1, 1}},
          .Rating = {{4, 5}},
          .nMaxFollowers = 6,
          .Pips = {{1, 2, 3}},
          .lstAssetGroups = {
              {2}}}}.Body();
  // The braces in std::vector<std::uint8_t>{2} make a list of one element with the value 2, not a
  // list of two zeros. The same holds for the other asset group lists that are written this way.
  const TFields details = krovan::StrategyDetails{
      .nFormat = 2,
      .key = {.nMessageID = 1, .nUserID = 2, .nWalletID = 3},
      .strName = "S",
      .arCounts = {1, 2, 3, 4, 5, 6},
      .lstTradedAssets = {{.strTicker = "X", .nBolsa = 'B'}},
      .lstAllowedAssets = {{.strTicker = "Y", .nBolsa = 'F', .nClass = 1}},
      .lstAllowedBrokers = {12},
      .Rating = std::pair{4, 5},
      .bDayTradeStrat = true,
      .lstAssetGroups = std::vector<std::uint8_t>{
          2}}.Body();
  // The values themselves are arbitrary as far as this test goes, since none is compared
  // afterwards. What counts is that the texts and lists are not empty, so that cuts also fall
  // between a length or count and the content that it announces.
  const TFields signal = krovan::CopySignalWallet{
      .head = {.nWalletID = 5, .nType = 1},
      .bFull = true,
      .limits = {.bAllowOptions = true, .bAllowOptionSell = true},
      .nChatID = 3,
      .dCostToFollow = 1,
      .nMaxFollowers = 4,
      .dRecommendedFinancial = 1,
      .dMinimumFinancial = 2,
      .strDescription = "D",
      .lstAssets = {{.strTicker = "X", .nBolsa = 'B', .nClass = 0}},
      .lstAllowedBrokers = {12},
      .nApprovalStatus = 2,
      .bDayTradeStrat = true,
      .strHolder = "H",
      .bOwnLogin = true,
      .FollowersMultipliers = std::pair{1.0, 2.0},
      .lstAssetGroups = std::vector<std::uint8_t>{
          2}}.Body();
  // Gives the plan twelve limits, 0 to 11, so that cuts fall at many places within the array as
  // well as before and after it.
  const TFields plan = krovan::SubAccountPlanInfo{
      .nMessageID = 1,
      .plan = {.ID = 44,
               .Name = "P",
               .Inverted = true,
               .OpenStrategy = 1,
               .OpenSpread = 1,
               .OpenSpreadTime = 2,
               .CloseStrategy = 1,
               .CloseSpread = 1,
               .CloseSpreadTime = 2,
               .PriceCurrency = 1,
               .arLimits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
               .Spot = true,
               .Futures = true,
               .Options = true,
               .OptionsShortselling =
                   true}}.Body();
  // The order of this list is the order in which the decoder sees the replies, so moving an entry
  // changes what the decoder may already hold when a later one arrives. In the hand-built wallet
  // list, the 11 bytes after the stated size are 1 for the exchange, 2 for the Text8 with its
  // length, 1 for the single byte, 4 for the I32 and 3 for the Text16 with its length.
  return {
      krovan::ServiceState{.nService = wallet::c_nWalletService, .nVersion = 3}.Bytes(),
      krovan::ServiceState{.nService = wallet::c_nCopyTradeService, .nBroker = 900, .nVersion = 0}.Bytes(),
      krovan::ServiceState{
          .nService = wallet::c_nSarvellService, .nBroker = 0, .state = krovan::TServiceState{2}, .nVersion = 0}
          .Bytes(),
      Wallet(TWallet::WalletLoginResult, wallet::WalletLoginResult{.LoginResult = 2}.Body()),
      Wallet(TWallet::WalletResult,
             wallet::WalletResult{
                 .strAccountID = "A", .ResultType = 6, .strSubAccountID = "S", .nMessageID = 8, .nWalletID = 5}
                 .Body()),
      Wallet(
          TWallet::WalletOpenPosition,
          wallet::WalletOpenPosition{.Head = {.bFull = false,
                                              .strTicker = "PETR4",
                                              .Intraday = krovan::PositionSide{.nQuantity = 1, .dAveragePrice = 1},
                                              .Consolidated = krovan::PositionSide{.nQuantity = 1, .dAveragePrice = 1},
                                              .Yesterday = krovan::PositionSide{.nQuantity = 1, .dAveragePrice = 1}},
                                     .Tail = wallet::WalletOpenPositionTail{.dtPositionDate = 1,
                                                                            .nSellOpenQtd = 1,
                                                                            .nBuyOpenQtd = 1,
                                                                            .bIsCollateral = true,
                                                                            .nWalletID = 5,
                                                                            .nLastEventID = 9}}
              .Body()),
      Wallet(TWallet::RealtimeOperation, wallet::RealtimeOperation{.Operation = Operation()}.Body()),
      Wallet(TWallet::HistoryOperation,
             wallet::HistoryOperation{.nMessageID = 8, .nCount = 1, .Operations = Operation()}.Body()),
      Wallet(TWallet::WalletMessageResult,
             wallet::WalletMessageResult{.nMessageID = 8, .ResultCode = 82, .nWalletID = 5, .strMessage = "M"}.Body()),
      Wallet(TWallet::WalletDailyPosition, wallet::WalletDailyPosition{.strSubAccountID = "",
                                                                       .nIntradayBuyQtd = 1,
                                                                       .nIntradaySellQtd = 1,
                                                                       .dIntradayBuyAvgPrice = 1,
                                                                       .dIntradaySellAvgPrice = 1,
                                                                       .PriceStatus = 0,
                                                                       .QtdStatus = 0,
                                                                       .nConsolBuyQtd = 1,
                                                                       .nConsolSellQtd = 1,
                                                                       .dConsolBuyAvgPrice = 1,
                                                                       .dConsolSellAvgPrice = 1,
                                                                       .nWalletID = 5,
                                                                       .dtLastTrade = 1}
                                               .Body()),
      // Its stated strategy size, 13, is not that of the 11 bytes that follow.
      Wallet(TWallet::WalletList,
             TFields()
                 .I64(77)
                 .I32(12)
                 .Text8("A")
                 .Text16("")
                 .I64(5)
                 .U8(1)
                 .Text8("W")
                 .U8(2)
                 .U8(0)
                 .U8(0)
                 .I32(13)
                 .U8('F')
                 .Text8("X")
                 .U8(1)
                 .I32(1)
                 .Text16("S")),
      Copy(TCopyTrade::MessageResult, krovan::CopyMessageResult{.nCode = 1, .strText = "M"}.Body()),
      Copy(
          TCopyTrade::ChartHistory,
          krovan::ChartHistoryPart{.key = {.nMessageID = 1, .nUserID = 2, .nWalletID = 3},
                                   .days = {{.dtDate = 1, .dResult = 2, .dPoints = 3, .dPercentage = 4, .dPipsAvg = 5}},
                                   .bSentAll = true}
              .Body()),
      Copy(TCopyTrade::Summary, krovan::InstanceSummary{.strName = "I",
                                                        .bAdmin = true,
                                                        .nKind = 3,
                                                        .signalBrokers = {{.strName = "B", .instances = {7}}},
                                                        .followBrokers = std::vector<krovan::InstanceBroker>{},
                                                        .lstCurrencies = std::vector<std::uint8_t>{1},
                                                        .lstAssetGroups = std::vector<std::uint8_t>{2}}
                                    .Body()),
      Copy(TCopyTrade::WalletDetails, details),
      Copy(TCopyTrade::WalletList, signal),
      Copy(TCopyTrade::HistoryResult, krovan::CopyHistoryResult{}.Body()),
      Copy(TCopyTrade::SubAccountPlanInfo, plan),
      Copy(TCopyTrade::SubAccountPlanSummary,
           krovan::SubAccountPlanSummaryPart{
               .plans = {{.nID = 44, .strName = "P", .bInverted = false, .bDeleted = false}},
               .bFull = true,
               .bLast = true}
               .Body()),
      Copy(TCopyTrade::PositionSummary,
           krovan::PositionSummaryPart{
               .bFull = true,
               .assets = {{.strTicker = "X", .dAvgPrice = 1, .reports = {{.dAvgPrice = 1, .nQtd = 1}}}},
               .bLast = true}
               .Body()),
      krovan::CopyInstanceResult{.nMessageID = 8, .nCode = 10, .strText = "ok"}.Bytes(),
      Sarvell(TSarvell::SearchResult, strategy),
      Sarvell(TSarvell::RealTimeData, sarvell::RealTimeData{.strTicker = "X",
                                                            .nBolsa = 'B',
                                                            .bosOpenSide = 1,
                                                            .nOpenQtd = 1,
                                                            .dOpenAvgPrice = 1,
                                                            .nDailyBuyQtd = 1,
                                                            .nDailySellQtd = 1,
                                                            .dDailyBuyAvgPrice = 1,
                                                            .dDailySellAvgPrice = 1}
                                          .Body()),
  };
}

// Dispatches by byte 1, the kind of message, and for kind 4 also by byte 4, the service. It reads
// both without a check, so a frame must have at least five bytes. Whatever matches no case goes to
// the default of its switch, so a new kind of sample needs a case of its own here to reach the
// right method.
void Route(TWalletProtocolDecoder& decoder, TByteSpan frame) {
  switch (frame[1]) {
    case 4:
      // In the shortest cut, of five bytes, byte 4 is already the end byte 3. It matches neither 9
      // nor 10, so every service state goes to the Sarvell method at that size, and to the method
      // of its own service from six bytes on.
      switch (frame[4]) {
        case 9: return decoder.ProcessProtocolMessage(frame);
        case 10: return decoder.CopyTrade().ProcessCopyProtocolMessage(frame);
        default: return decoder.ProcessSarvellProtocolMessage(frame);
      }
    case 16: return decoder.ProcessWalletMessage(frame);
    case 19: return decoder.CopyTrade().ProcessCopyTradeMessage(frame);
    case 20: return decoder.ProcessSarvellMessage(frame);
    default: return decoder.CopyTrade().ProcessCopyInstanceMessageResult(frame);
  }
}

// Each frame is cut after every byte and given its end byte there, into a buffer of exactly that size, so that the
// sanitizer sees any read beyond it.
TEST(WalletFrames, AFrameCutShortAnywhereIsReadOnlyWithinItself) {
  // Locals are destroyed in reverse order, so the decoder goes first, while the manager and the
  // log capture still exist.
  TLogCapture log;
  TRecordingRoutingManager manager;
  TWalletProtocolDecoder decoder(nullptr);
  for (const TBytes& whole : SampleFrames()) {
    // Five is the least that Route can take, as it may read index 4. The upper bound is included,
    // so the last round sends the frame at its full length: a frame of 20 bytes gives 16 rounds,
    // with sizes 5 to 20.
    for (std::size_t size = 5; size <= whole.size(); ++size) {
      // A fresh heap block for each cut ends right where the frame ends. A view into the whole
      // frame would not do, since a read past the cut would then land in valid memory and go
      // unnoticed.
      auto cut = std::make_unique<std::uint8_t[]>(size);
      // Copies one byte less than the size, leaving the last place for the end byte. For size 8,
      // bytes 0 to 6 come from the sample and byte 7 is 0x03. The head is not adjusted to the
      // shorter length.
      std::copy_n(whole.begin(), size - 1, cut.get());
      cut[size - 1] = 0x03;
      // The try stands inside the loop, so an exception ends only this one cut and the next size
      // still runs. Anything not derived from std::exception would escape and fail the test.
      try {
        Route(decoder, TByteSpan(cut.get(), size));
      } catch (const std::exception&) {
        // What the Sarvell and instance messages raise closes the connection, which is the processor's part.
      }
    }
  }
  decoder.Disconnect();
  // Guards against a test that passes for nothing: if the decoder dropped all frames unread, there
  // would be no bad reads either, but the manager would have nothing to discard.
  EXPECT_GT(manager.Discard(), 0U);
}

}  // namespace
}  // namespace velmar::test
