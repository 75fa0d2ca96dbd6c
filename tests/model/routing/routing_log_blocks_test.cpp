/*
 * Checks the log blocks of the routing records: a format text together with its arguments, turned
 * into a line only later. One test formats a default record of each listed type to prove that
 * format and arguments fit. The others fill records by hand and compare the finished line, with or
 * without a heading in front. Errors while a block is built go to the log instead of the caller,
 * so tests that depend on this start a log capture before they build a block.
 */
#include "model/routing/history_records.h"

#include <gtest/gtest.h>

#include "logging/structured_log.h"
#include "model/routing/broker_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/sub_account_records.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

// Formats are checked against their arguments only when they are written, on the log's thread.
template <class... Records>
void ExpectFormatsFitArguments() {
  for (const TFmtBlock& block : {Records{}.ToFmtBlock()...}) {
    // Names the format in a failure message, as the loop itself does not show which record is
    // being checked.
    SCOPED_TRACE(block.strFmtText);
    // Counts one percent sign for each argument, so the formats checked here must not contain an
    // escaped one. Surplus arguments are found by this count, even where formatting would simply
    // ignore them.
    EXPECT_EQ(std::ranges::count(block.strFmtText, '%'), std::ssize(block.arArgs));
    std::vector<TFormatArg> args;
    // One text slot for each argument, created at full size before the first View. The strings
    // then stay where they are while args grows, so a view into one of them remains valid until
    // formatting is done.
    std::vector<std::string> made(block.arArgs.size());
    for (std::size_t i = 0; i < block.arArgs.size(); ++i) args.push_back(block.arArgs[i].View(block.strTexts, made[i]));
    // A placeholder whose type does not match its argument shows up here as an exception, in the
    // test and not on the log's thread.
    EXPECT_NO_THROW(FormatArgs(block.strFmtText, args));
  }
}

TEST(RoutingLogBlocks, FormatsFitTheirArguments) {
  TLogCapture log;
  ExpectFormatsFitArguments<KrovanTradeRec, KrovanOrderEventRec, KrovanMessageResultRec, StrategyResultRec,
                            StrategyOrderRec, BrokerPermissionRec, BrokerDesc, KrovanOrderHistoryRec,
                            KrovanAccountPositionRec, AccountOpenPositionRec, AccountTotalPositionRec, PositionTradeRec,
                            OperationPerformance, KrovanRiskAccountRec, SubAccountPlanDesc,
                            KrovanSubAccountBrokerageRec>();
  // The log must stay empty, because a block that fails while it is built may report this there
  // and return without throwing. The checks on the block alone would then pass.
  EXPECT_EQ(log.Text(), "");
}

// The price has two decimals and no thousands separator, so 1'234'567.891 becomes 1234567.89. The
// quantity 9'000'000'000 does not fit into 32 bits and guards the width of its placeholder.
TEST(RoutingLogBlocks, APositionSideNamesItsSideQuantityAndPrice) {
  using enum TOrderSide;
  const std::pair<TAccPosRec, std::string_view> cases[] = {
      {{bosBuy, 300, 27.5}, "AccPosRec=(Side=Buy Qtd=300 AvgPrice=27.50)"},
      {{bosSell, 0, 0}, "AccPosRec=(Side=Sell Qtd=0 AvgPrice=0.00)"},
      {{bosSellShort, 9'000'000'000, 1'234'567.891}, "AccPosRec=(Side=SellShort Qtd=9000000000 AvgPrice=1234567.89)"},
      {{bosBuy, 1, -3.1}, "AccPosRec=(Side=Buy Qtd=1 AvgPrice=-3.10)"},
  };
  for (const auto& [position, expected] : cases) EXPECT_EQ(position.ToString(), expected);
  // Appended after a text, in the settings given.
  std::string text = "Intraday: ";
  // With a comma as decimal separator 4.25 becomes 4,25. The text already in the string has to
  // survive, which shows that the function appends and does not assign.
  TAccPosRec::AppendText({bosSell, 12, 4.25}, TFormatSettings{.DecimalSeparator = ','}, text);
  EXPECT_EQ(text, "Intraday: AccPosRec=(Side=Sell Qtd=12 AvgPrice=4,25)");
}

TEST(RoutingLogBlocks, ADailyPositionWithABadDateIsReportedNotThrown) {
  TLogCapture log;
  // The returned block is ignored on purpose: the call must not throw, and what it reports in the
  // log is what counts.
  AccountTotalPositionRec{.dtLastTrade = NaN}.ToFmtBlock();
  EXPECT_TRUE(log.Contains("#Silent#AccountTotalPositionRec.ToFmtBlock: Exception=")) << log.Text();
  // After a heading, the heading stays.
  TFmtBlock block;
  // The date fails after the heading has been given. The block keeps the heading with its own
  // argument and gets nothing of the record, neither a part of its format nor a stray argument.
  AccountTotalPositionRec{.dtLastTrade = NaN}.AppendTo(block, "Daily: Full=%d ", {1});
  EXPECT_EQ(block.ToString(), "Daily: Full=1 ");
  // Two entries, one from the plain call above and one from this one. Both carry the same method
  // name, although the second came through AppendTo.
  EXPECT_EQ(log.Count("#Silent#AccountTotalPositionRec.ToFmtBlock: Exception="), 2) << log.Text();
}

// A record's block after its heading reads as the two one after the other, the heading's arguments first.
TEST(RoutingLogBlocks, ARecordAfterItsHeadingReadsAsTheTwoInTurn) {
  const KrovanMessageResultRec result{.nBrokerID = 12,
                                      .nMessageID = 34,
                                      .ResultCode = TMessageResultCode::mrcRejectedKrovan,
                                      .strMessage = "no",
                                      .strClOrdID = "cl"};
  TFmtBlock block;
  const std::string text = "text";
  // The heading brings its own placeholders, so its arguments must stand before those of the
  // record. In the other order the text and the 5 would land behind the record's labels.
  result.AppendTo(block, "Result %s %d: ", {text, 5});
  EXPECT_EQ(block.ToString(),
            "Result text 5: BrokerID=12 MessageID=34 ResultCode=RejectedKrovan ClOrdID=cl VelmarID=0 Message=no");
  // Two arguments of the heading and six of the record, one for each label in the line.
  EXPECT_EQ(block.arArgs.size(), 8U);
}

// Each value distinct, so that two swapped arguments show.
TEST(RoutingLogBlocks, HistoryPositionAndOperationBlocksPrintEachValueBehindItsLabel) {
  const TAssetIdentifier asset{"PETR4", 'B'};
  // Only one of the two switches is set, so Replay=1 and History=0 would change places if their
  // arguments were swapped.
  const KrovanOrderHistoryRec history{.nBrokerID = 12,
                                      .strAccountID = "ACC",
                                      .strSubAccountID = "SUB",
                                      .nMessageID = 7,
                                      .dtStart = 45000.5,
                                      .dtEnd = 45001,
                                      .bReplay = true};
  // The quantities count up from 1 in the order of their labels, so any exchanged pair is easy to
  // see in the failed line.
  const KrovanAccountPositionRec custody{.AssetID = asset,
                                         .nQtd = 1,
                                         .nQtdDisp = 2,
                                         .nQtdD1 = 3,
                                         .nQtdD2 = 4,
                                         .nQtdD3 = 5,
                                         .nQtdBlocked = 6,
                                         .nQtdPending = 7,
                                         .nQtdAlloc = 8,
                                         .nQtdProvision = 9,
                                         .nCodCarteira = 10,
                                         .strDescCarteira = "free"};
  // The price status is printed as a word but the quantity status as its number, here 4 for
  // sqsUser. The three sides are nested texts of the kind tested above, and the unknown one shows
  // that an empty side is still printed.
  const AccountOpenPositionRec open{.nBrokerID = 12,
                                    .strAccountID = "ACC",
                                    .strSubAccountID = "SUB",
                                    .AssetID = asset,
                                    .apIntraday = {TOrderSide::bosBuy, 100, 30.5},
                                    .apConsolidated = {TOrderSide::bosSell, 300, 29.75},
                                    .bHasYeasterdayCons = true,
                                    .apYeasterdayCons = {TOrderSide::bosUnknown, 0, 0},
                                    .tpPriceStatus = TPriceStatus::psOfficial,
                                    .sqsQtdStatus = TSwingQtdStatus::sqsUser,
                                    .dtPositionDate = 45000,
                                    .nSellOpenQtd = 10,
                                    .nBuyOpenQtd = 20,
                                    .bIsCollateral = true,
                                    .nWalletID = -1,
                                    .nHedgeID = 3,
                                    .nLastEventID = 77,
                                    .nBorrowQtd = 5};
  // The intraday quantity 111 is set although the expected line does not contain it, so the line
  // must do without it. The brokerage is a plain number here, not an integer with implied decimals
  // as in the risk account.
  const AccountTotalPositionRec daily{.nBrokerID = 12,
                                      .strAccountID = "ACC",
                                      .strSubAccountID = "SUB",
                                      .AssetID = asset,
                                      .nIntradayBuyQtd = 111,
                                      .tpPriceStatus = TPriceStatus::psGuess,
                                      .sqsQtdStatus = TSwingQtdStatus::sqsError,
                                      .nConsolBuyQtd = 400,
                                      .nConsolSellQtd = 150,
                                      .dConsolBuyAvgPrice = 28.5,
                                      .dConsolSellAvgPrice = 29.25,
                                      .nWalletID = 9,
                                      .dtLastTrade = 45000.5,
                                      .nHedgeID = 2,
                                      .curTodayServerBrokerage = 1.75,
                                      .dAvgTotalBuyPrice = 27,
                                      .dAvgTotalSellPrice = 31};
  // The operation id is too large for 32 bits, which guards its placeholder. The trades appear
  // only as their number, so two empty ones are enough for TradeCount=2.
  const OperationPerformance operation{.nOperationID = 9'000'000'000,
                                       .AssetID = asset,
                                       .dtOpen = 45000.5,
                                       .dtClose = 45001,
                                       .dtCloseVis = 45002,
                                       .Side = TOrderSide::bosSell,
                                       .nSellQtd = 300,
                                       .nBuyQtd = 200,
                                       .dSellPrice = 31.5,
                                       .dBuyPrice = 30.25,
                                       .dBrokerage = 4.75,
                                       .lstTrades = {{}, {}},
                                       .nHedgeID = 1};
  // The broker id is set but has no label in the line. The last label is compared exactly as it is
  // spelled in the format.
  const PositionTradeRec trade{.strClOrdID = "cl",
                               .nBrokerId = 12,
                               .strAccID = "ACC",
                               .AssetID = asset,
                               .dtDate = 45000.5,
                               .Side = TOrderSide::bosBuy,
                               .nQtd = 100,
                               .dPrice = 30.5,
                               .nPos = 2,
                               .nWalletID = 5,
                               .bIsTransfer = true,
                               .dCommissionValue = 0.25};
  // The made texts are stored as strings because they come from temporary blocks. The expected
  // ones can be views, since they point to literals.
  const std::pair<std::string, std::string_view> cases[] = {
      {history.ToFmtBlock().ToString(),
       "BrokerID=12 AccountID=ACC SubAccountID=SUB MessageID=7 DateStart=2023/03/15 12:00:00.000 "
       "DateEnd=2023/03/16 00:00:00.000 Replay=1 History=0"},
      {custody.ToFmtBlock().ToString(),
       "AssetID=PETR4_B_0 Qtd=1 QtdDisp=2 QtdD1=3 QtdD2=4 QtdD3=5 QtdBlocked=6 QtdPending=7 QtdAlloc=8 QtdProvision=9 "
       "CodCarteira=10 DescCarteira=free"},
      {open.ToFmtBlock().ToString(),
       "BrokerID=12 AccountID=ACC SubAccountID=SUB WalletID=-1 AssetID=PETR4_B_0 PriceStatus=Oficial "
       "Date=2023/03/15 00:00:00.000 SellOpenQtd=10 BuyOpenQtd=20 IsCollateral=1 HedgeID=3 LastEventID=77 "
       "sqsQtdStatus=4 HasYeasterdayCons=1 apIntraday=AccPosRec=(Side=Buy Qtd=100 AvgPrice=30.50) "
       "apConsolidated=AccPosRec=(Side=Sell Qtd=300 AvgPrice=29.75) "
       "apYeasterdayCons=AccPosRec=(Side=Unknown Qtd=0 AvgPrice=0.00) BorrowQtd=5"},
      {daily.ToFmtBlock().ToString(),
       "BrokerID=12 AccountID=ACC SubAccountID=SUB WalletID=9 AssetID=PETR4_B_0 PriceStatus=NaoOficial "
       "LastTrade=2023/03/15 12:00:00.000 SwingQtdStatus=3 ConsolidatedBuyQtd=400 ConsolidatedSellQtd=150 "
       "ConsolidatedBuyAvgPrice=28.50 ConsolidatedSellAvgPrice=29.25 HedgeID=2 curTodayServerBrokerage=1.75 "
       "TotalBuyAvgPrice=27.00 TotalSellAvgPrice=31.00"},
      {operation.ToFmtBlock().ToString(),
       "OperationID=9000000000 AssetID=PETR4_B_0 DateOpen=2023/03/15 12:00:00.000 DateClose=2023/03/16 00:00:00.000 "
       "DateCloseVis=2023/03/17 00:00:00.000 Side=Sell SellQtd=300 BuyQtd=200 SellPrice=31.50 BuyPrice=30.25 "
       "Brokerage=4.75 TradeCount=2 HedgeID=1"},
      {trade.ToFmtBlock().ToString(),
       "ClOrdID=cl AccountID=ACC WalletID=5 AssetID=PETR4_B_0 Date=2023/03/15 12:00:00.000 Side=Buy Qtd=100 "
       "Price=30.50 Pos=2 IsTransfer=1 Comission=0.25"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace velmar
