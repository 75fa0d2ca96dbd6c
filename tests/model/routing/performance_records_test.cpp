/*
 * Exercises the operation list, the texts made from trades and requests, and the names given to
 * enum values. The list tests rest on one order: closed operations first, sorted by close time,
 * then the open ones, whose dtClose is 0. Append builds that order one operation at a time, and
 * IDsOf reduces a list to its ids so that order and membership are compared in one step. Tests
 * that look at log lines create their TLogCapture before the calls they check.
 */
#include "model/routing/performance_records.h"

#include <gtest/gtest.h>

#include "model/routing/history_records.h"
#include "platform/exceptions.h"
#include "support/log_capture.h"
#include "support/name_table.h"

namespace velmar {
namespace {

using TIDs = std::vector<std::uint64_t>;

TIDs IDsOf(const TOperationList& operations) {
  TIDs ids;
  for (const auto& operation : operations) ids.push_back(operation.nOperationID);
  return ids;
}

// Adds at the end and then repositions that last index, so a list built only through here is back
// in order after each call.
void Append(TOperationList& operations, std::uint64_t id, TDateTime close) {
  operations.push_back({.nOperationID = id, .dtClose = close});
  RepositionPerformanceItem(operations, static_cast<int>(operations.size()) - 1);
}

TEST(OperationList, KeepsClosedOperationsByTimeAheadOfOpenOnes) {
  TOperationList operations;
  Append(operations, 1, 0);
  Append(operations, 2, 0);
  // Later than 45000.5 by a fifth of a millisecond, which counts as equal. Id 3 moves ahead of the
  // open 1 and 2, id 4 then stops behind 3 instead of passing it, and id 5, a day and a half
  // earlier, goes to the front.
  Append(operations, 3, 45000.5 + OneMillisecond / 5);
  Append(operations, 4, 45000.5);  // the same millisecond
  Append(operations, 5, 44999);
  Append(operations, 6, 0);
  EXPECT_EQ(IDsOf(operations), (TIDs{5, 3, 4, 1, 2, 6}));
  // Id 4 stands behind 3 among the closed operations, yet 3 is the answer: position alone does not
  // decide which one closed last.
  EXPECT_EQ(LastClosedOperationID(operations), 3U);

  // Index 4 holds id 2, still open. Once closed at 45001 it is later than 5, 3 and 4, so it only
  // passes the open id 1.
  operations[4].dtClose = 45001;
  RepositionPerformanceItem(operations, 4);
  EXPECT_EQ(IDsOf(operations), (TIDs{5, 3, 4, 2, 1, 6}));

  // Six operations have indexes 0 to 5, so 6 is the first one out of range and has to throw.
  EXPECT_THROW(RepositionPerformanceItem(operations, 6), EArgumentOutOfRangeException);
  // With nothing closed the result is 0, so 0 cannot serve as the id of a real operation here.
  EXPECT_EQ(LastClosedOperationID({{.nOperationID = 1}}), 0U);
  EXPECT_EQ(LastClosedOperationID({{.nOperationID = 1, .dtClose = -1}, {.nOperationID = 2, .dtClose = 0.5}}), 2U);
}

TEST(OperationList, AClosedOperationBehindTheOnlyOpenOneMovesAhead) {
  TOperationList operations;
  Append(operations, 1, 0);
  // The target is index 0, the edge of the list: a scan that stopped before looking at the first
  // element would leave {1, 2}.
  Append(operations, 2, 45000.5);
  EXPECT_EQ(IDsOf(operations), (TIDs{2, 1}));
}

TEST(OperationList, FindsAnOperationByIDOrByItsFacts) {
  TLogCapture log;
  // Both operations share id 1 and differ in quantity, which shows that the last match wins when
  // an id occurs twice.
  TOperationList operations{{.nOperationID = 1, .nBuyQtd = 10}, {.nOperationID = 1, .nBuyQtd = 20}};
  EXPECT_EQ(FindOperationByID(operations, 1).pOperation, &operations[1]);
  EXPECT_EQ(FindOperationByID(operations, 2).nIndex, -1);
  // The id is enough for a match, even though this report carries neither of the two buy
  // quantities.
  EXPECT_EQ(FindOperationReport(operations, {.nOperationID = 1}).nIndex, 1);
  EXPECT_EQ(FindOperationReport(operations, {.nOperationID = 2, .nBuyQtd = 30}).nIndex, -1);
  EXPECT_TRUE(log.Lines().empty());

  // Id 2 is unknown, so the remaining facts decide: a quantity of 10 fits index 0, while 30 above
  // fitted nothing. A match under a different id is the one outcome that is logged.
  EXPECT_EQ(FindOperationReport(operations, {.nOperationID = 2, .nBuyQtd = 10}).nIndex, 0);
  EXPECT_TRUE(log.Contains("different ids:  LocalOp.nOperationID=1 OpToFind.nOperationID= 2")) << log.Text();
}

TEST(OperationList, RemovesTheAssetOfOneOfItsOwnOperations) {
  TOperationList operations{{.nOperationID = 1, .AssetID = {"PETR4", 'B'}},
                            {.nOperationID = 2, .AssetID = {"VALE3", 'B'}},
                            {.nOperationID = 3, .AssetID = {"PETR4", 'B'}}};
  // Ticker and the second part of the key must both match; 'F' differs from 'B', so nothing is
  // removed and the result is false.
  EXPECT_FALSE(RemoveAssetFromPerformanceList(operations, {"PETR4", 'F'}));
  // The key lives inside an element that is itself being removed. If it were read in place while
  // elements shift, VALE3 could overwrite it after the first removal, and id 3 would then be left
  // behind.
  EXPECT_TRUE(RemoveAssetFromPerformanceList(operations, operations[0].AssetID));
  EXPECT_EQ(IDsOf(operations), TIDs{2});
}

TEST(OperationList, ClearingStaleOnesKeepsThosePricedByTheServer) {
  TLogCapture log;
  const TradesOperation byServer{.nTradeID = 7, .poPriceOrigem = TPriceOrigem::poServer};
  const TradesOperation byClient{.nTradeID = 8, .poPriceOrigem = TPriceOrigem::poCient};
  // The last trade decides: id 1 ends with a server price and stays, id 2 ends with a client price
  // and goes despite its server-priced first trade. Id 3 has no trades and goes as well.
  TOperationList operations{{.nOperationID = 1, .lstTrades = {byClient, byServer}},
                            {.nOperationID = 2, .lstTrades = {byServer, byClient}},
                            {.nOperationID = 3}};

  ClearReportPerformance(operations, true);
  EXPECT_EQ(IDsOf(operations), TIDs{1});
  EXPECT_EQ(log.Count("ClearReportPerformance: "), 2);
  EXPECT_TRUE(log.Contains(" Clear=True PriceOrigin=1 PriceStatus=0")) << log.Text();

  // With false the server price no longer protects an operation, so id 1 goes too.
  ClearReportPerformance(operations, false);
  EXPECT_TRUE(operations.empty());
}

TEST(OperationTexts, OneLinePerFieldOfATrade) {
  const TradesOperation trade{.nTradeID = 7,
                              .strClOrdID = "cl",
                              .strTicker = "PETR4",
                              .nQtd = 100,
                              .dPrice = 30.5,
                              .psPriceStatus = TPriceStatus::psOfficial,
                              .poPriceOrigem = TPriceOrigem::poServer,
                              .dtExecDate = 45000.5};
  // Fields are separated by CRLF with none after the last. The price status is written by name but
  // the origin as a number, and day 45000.5 reads as noon on 03/15/2023.
  EXPECT_EQ(TradesOperationToString(trade),
            "\tTradeID=7\r\n\tClOrdID=cl\r\n\tTicker=PETR4\r\n\tQtd=100\r\n\tPrice=30.5\r\n"
            "\tpsStatus=Oficial\r\n\tpoOrigem=2\r\n\tdtExec=03/15/2023 12:00:00");

  const TOrderRequestRec request{
      .dtStart = 45000, .dtEnd = 45001, .bHistory = true, .orsStatus = TOrderRequestStatus::orsRequested};
  EXPECT_EQ(OrderRequestRecToString(request),
            "Start=03/15/2023 End=03/16/2023 Replay=False bHistory=True orsStatus=Requested");
  // Only the ending is compared, which pins the default status without fixing how empty dates are
  // written.
  EXPECT_TRUE(OrderRequestRecToString({}).ends_with(" orsStatus=Pending"));
}

TEST(PositionNames, TreatUnlistedValuesEachInTheirWay) {
  // 7 is a listed value with its own name, whereas 200 is not and falls back to the text that 8
  // has.
  EXPECT_EQ(ToString(TPriceStatus{7}), "WaitingConvNaoOficial");
  EXPECT_EQ(ToString(TPriceStatus{200}), "ConvertedNaoOficial");
  EXPECT_EQ(ToString(TSwingQtdStatus{9}), "AjustadoPeloCliente");
  EXPECT_EQ(ToString(TPositionType{9}), "Undefined");
  // This enum falls back to the number itself, and 7 is a gap between named values rather than a
  // value past the end.
  EXPECT_EQ(ToString(TKrovanResultType{7}), "7");
  EXPECT_EQ(ToString(TKrovanResultType{16}), "PositionEndAll");
}

// Every listed value by number, with the name that log lines and screens give it.
TEST(PositionNames, EveryListedValueByNumber) {
  ExpectNames([](int value) { return ToString(TPositionType(value)); },
              {{0, "Custody"}, {1, "Intraday"}, {2, "Consolidated"}, {3, "Undefined"}});
  // 8 and 9 give the same text because 9 is unlisted and takes the fallback, so the name alone
  // cannot tell them apart.
  ExpectNames([](int value) { return ToString(TPriceStatus(value)); }, {{0, "Unknown"},
                                                                        {1, "Oficial"},
                                                                        {2, "NaoOficial"},
                                                                        {3, "AjustadoPeloCliente"},
                                                                        {4, "AjustadoPeloServidor"},
                                                                        {5, "HistEndNaoOficial"},
                                                                        {6, "SubAccNaoOficial"},
                                                                        {7, "WaitingConvNaoOficial"},
                                                                        {8, "ConvertedNaoOficial"},
                                                                        {9, "ConvertedNaoOficial"}});
  ExpectNames([](int value) { return ToString(TSwingQtdStatus(value)); },
              {{0, "Unknown"}, {1, "Oficial"}, {2, "NaoOficial"}, {3, "Error"}, {4, "AjustadoPeloCliente"}});
  ExpectNames([](int value) { return DailyResultTypeToString(TDailyResultType(value)); },
              {{0, "Undefined"}, {1, "IntraDaily"}, {2, "Total"}, {3, "3"}});
  ExpectNames([](int value) { return ToString(TOperationSubscribeStatus(value)); }, {{0, "ossNotSubscribed"},
                                                                                     {1, "ossSubscribeRequested"},
                                                                                     {2, "ossSubscribedPartially"},
                                                                                     {3, "ossSubscribedFull"},
                                                                                     {4, "Unknown"}});
  // Here "Unknown" belongs to the listed value 2; an unlisted one such as 3 comes out as digits.
  ExpectNames([](int value) { return ToString(TPendingOrderType(value)); },
              {{0, "ZeroPosition"}, {1, "ReversePosition"}, {2, "Unknown"}, {3, "3"}});
  // The rows for 8 and 17 expect digits, marking a gap in the numbering and the first value past
  // the last name.
  ExpectNames([](int value) { return ToString(TKrovanResultType(value)); }, {{0, "Final"},
                                                                             {1, "Partial"},
                                                                             {2, "ReplayFinal"},
                                                                             {3, "PerfReportEnd"},
                                                                             {4, "PositionEnd"},
                                                                             {5, "PositionReplayEnd"},
                                                                             {6, "HistoryReportResult"},
                                                                             {8, "8"},
                                                                             {9, "ReplayReportResult"},
                                                                             {10, "SubAccountPrefixRiskEnd"},
                                                                             {11, "BrokerPermissionEnd"},
                                                                             {12, "WalletHistoryEnd"},
                                                                             {13, "SubAccAssetRiskEnd"},
                                                                             {14, "ClientRiskConfigFinal"},
                                                                             {15, "OrderHistoryEndAll"},
                                                                             {16, "PositionEndAll"},
                                                                             {17, "17"}});
}

}  // namespace
}  // namespace velmar
