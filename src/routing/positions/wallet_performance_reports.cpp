/*
 * Passes performance records of the server on to the wallet that each one names by broker,
 * account, sub-account and wallet id. Each method builds that description, asks the wallet manager
 * for the wallet and lets the wallet's own reports take the record. The manager then tells the
 * listeners, except after a failed request. A record whose wallet is not found changes nothing.
 */
#include "routing/positions/wallet_performance_reports.h"

#include <cstdint>

#include "logging/log.h"
#include "model/routing/account_description.h"
#include "model/routing/performance_records.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_services.h"

namespace velmar {

void TWalletPerformanceReports::ProcessPerformanceRequestFailed(RequestPerformance& Record) {
  const TAccountDescription AccDesc(Record.nBrokerID, Record.strAccount, Record.strSubAccount, Record.nWalletID);
  if (TWalletPosition* wallet = m_Wallets.FindWallet(AccDesc)) wallet->Reports().ServerRequestFailedReportPerformance();
}

void TWalletPerformanceReports::ProcessPerformanceReportUpdateResult(KrovanReportPerformance& Record) {
  const TAccountDescription AccDesc(Record.nBrokerID, Record.strAccountID, Record.strSubAccountID, Record.nWalletID);
  TWalletPosition* wallet = m_Wallets.FindWallet(AccDesc);
  if (!wallet || !Record.FullOperation) return;
  // The wallet may take the operation over; its id is read first.
  const auto nOperationID = static_cast<std::int64_t>(Record.FullOperation->nOperationID);
  // The listeners are told only if the report accepted the operation.
  if (wallet->Reports().UpdateReportPerformance(*Record.FullOperation, false)) {
    m_Wallets.NotifyReportUpdate(wallet, Record, nOperationID);
  }
}

void TWalletPerformanceReports::ProcessPerformanceReportHistoryResult(KrovanReportPerformance& Record) {
  const TAccountDescription AccDesc(Record.nBrokerID, Record.strAccountID, Record.strSubAccountID, Record.nWalletID);
  if (TWalletPosition* wallet = m_Wallets.FindWallet(AccDesc)) {
    wallet->Reports().HistoryResultReportPerformance(Record);
    // A history concerns the whole report, so it carries 0 in place of an operation id.
    m_Wallets.NotifyReportUpdate(wallet, Record, 0);
  } else {
    AppendLogRotOptional("TWalletManager.ProcessPerformanceReportHistoryResult : WalletID={}", Record.nWalletID);
  }
}

}  // namespace velmar
