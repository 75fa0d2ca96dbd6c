// How the server's performance reports reach the wallet that they name, and what the report listeners hear of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "model/routing/performance_records.h"
#include "routing/positions/wallet_performance_reports.h"
#include "support/recording_routing_feed.h"
#include "tests/routing/wallets/fake_wallet_services.h"
#include "wallet_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const TDateTime c_dtToday = DateOf(c_dtTradingSession);

// Wallet 5 of account 4321 at broker 12, which its manager finds by its wallet id.
class WalletPerformanceReports : public WalletFixture {
 protected:
  WalletPerformanceReports() { m_Services.pWallet = &m_Wallet; }

  static KrovanReportPerformance Report(std::int64_t nWalletID) {
    KrovanReportPerformance report;
    report.nBrokerID = 12;
    report.strAccountID = "4321";
    report.nWalletID = nWalletID;
    return report;
  }
  static OperationPerformance Operation(std::uint64_t nOperationID, TDateTime dtClose) {
    OperationPerformance operation;
    operation.nOperationID = nOperationID;
    operation.AssetID = TAssetIdentifier{"PETR4", 'B'};
    operation.dtOpen = dtClose == 0 ? c_dtToday : dtClose;
    operation.dtClose = dtClose;
    operation.Side = TOrderSide::bosBuy;
    operation.nBuyQtd = 100;
    operation.dBuyPrice = 10;
    return operation;
  }

  TRecordingRoutingFeed m_Feed;
  TFakeWalletServices m_Services;
  TNewWallet m_Record = WalletRecord(5, TWalletType::wtCreatedByUser);
  TWalletPosition m_Wallet{m_Routing.PositionServices(), m_Services, m_Record, true};
  TWalletPerformanceReports m_Reports{m_Services};
};

TEST_F(WalletPerformanceReports, AnUpdateThatTheWalletTakesIsHeardWithTheIdOfItsOperation) {
  KrovanReportPerformance update = Report(5);
  update.FullOperation = Operation(41, 0);
  m_Reports.ProcessPerformanceReportUpdateResult(update);
  ASSERT_EQ(m_Wallet.Reports().OperationTodayReport().size(), 1u);
  EXPECT_EQ(m_Wallet.Reports().OperationTodayReport()[0].nOperationID, 41u);
  EXPECT_THAT(m_Services.lstReportUpdates, ElementsAre("5 41"));
}

TEST_F(WalletPerformanceReports, AnUpdateWithoutOperationOrOfAnotherWalletTellsNobody) {
  KrovanReportPerformance empty = Report(5);
  m_Reports.ProcessPerformanceReportUpdateResult(empty);
  KrovanReportPerformance other = Report(9);
  other.FullOperation = Operation(41, 0);
  m_Reports.ProcessPerformanceReportUpdateResult(other);
  EXPECT_TRUE(m_Wallet.Reports().OperationTodayReport().empty());
  EXPECT_THAT(m_Services.lstReportUpdates, IsEmpty());
}

TEST_F(WalletPerformanceReports, AHistoryIsTakenByItsWalletAndHeardWithoutOperation) {
  KrovanReportPerformance history = Report(5);
  history.lstOperation = {Operation(7, c_dtToday - 3 + 0.5), Operation(8, c_dtToday - 2 + 0.5)};
  m_Reports.ProcessPerformanceReportHistoryResult(history);
  EXPECT_EQ(m_Wallet.Reports().OperationHistoryReport().size(), 2u);
  EXPECT_THAT(m_Services.lstReportUpdates, ElementsAre("5 0"));
}

TEST_F(WalletPerformanceReports, AHistoryOfAnUnknownWalletIsLoggedAndTellsNobody) {
  KrovanReportPerformance history = Report(9);
  history.lstOperation = {Operation(7, c_dtToday - 3 + 0.5)};
  m_Reports.ProcessPerformanceReportHistoryResult(history);
  EXPECT_TRUE(m_Log.Contains("TWalletManager.ProcessPerformanceReportHistoryResult : WalletID=9")) << m_Log.Text();
  EXPECT_TRUE(m_Wallet.Reports().OperationHistoryReport().empty());
  EXPECT_THAT(m_Services.lstReportUpdates, IsEmpty());
}

TEST_F(WalletPerformanceReports, AFailedRequestLeavesItsWalletWaitingForNothing) {
  ASSERT_EQ(m_Wallet.Reports().MsgWaitingResult(), -1);
  RequestPerformance failed;
  failed.nBrokerID = 12;
  failed.strAccount = "4321";
  failed.nWalletID = 9;
  m_Reports.ProcessPerformanceRequestFailed(failed);
  EXPECT_EQ(m_Wallet.Reports().MsgWaitingResult(), -1);
  failed.nWalletID = 5;
  m_Reports.ProcessPerformanceRequestFailed(failed);
  EXPECT_EQ(m_Wallet.Reports().MsgWaitingResult(), 0);
}

}  // namespace
}  // namespace velmar::test
