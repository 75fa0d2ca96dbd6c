// What the wallet decoder and its copy-trade protocol keep between messages: one record for each broker of the wallet
// protocol and for each instance of the copy service, with what is half received for it. The wallet decoder owns the
// brokers' records and the copy-trade protocol the instances'; both use them on the Krovan client thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/routing/copy_strategy_records.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/wallet_records.h"

namespace velmar {

// One account and wallet of a broker.
struct WalletAccountDecodingRec {
  std::string strAccountID;
  std::int64_t nWalletID = 0;
  std::vector<AccountTotalPositionRec> lstDailyPositionReplay;
  std::vector<AccountOpenPositionRec> lstOpenPositionReplay;
  std::vector<AccountTotalPositionRec> lstDailyPosition;
  std::vector<AccountOpenPositionRec> lstOpenPosition;
  // In these FullOperation is the operation whose trades are still coming.
  std::optional<KrovanReportPerformance> ReceivingReplayReport;
  std::optional<KrovanReportPerformance> ReceivingHistoryReport;
  std::optional<KrovanReportPerformance> ReceivingUpdateReport;
};

// One broker of the wallet protocol (nInstanceID -1), or one instance of the copy service (nBrokerID -1).
struct WalletBrokerDecodingRec {
  std::int32_t nBrokerID = -1;
  std::int64_t nInstanceID = -1;
  std::map<std::string, WalletAccountDecodingRec> dctAccounts;  // by account id, "_" and wallet id
  std::map<std::string, TPositionResumeRec> dctPositionResume;
  std::uint8_t nProtocolVersion = 0;  // 0 until the service has reported its state
  std::vector<TNewWallet> lstWallets;
  std::vector<TNewWallet> lstStrategyWallets;
  std::vector<TCopySubAccountPlanDescription> lstPlans;
};

}  // namespace velmar
