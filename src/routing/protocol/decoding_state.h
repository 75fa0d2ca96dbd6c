// What TKrovanProtocolDecoder keeps between messages. The decoder owns it and uses it on the Krovan client thread.
// For its source files only.
#pragma once

#include <map>
#include <optional>
#include <unordered_map>

#include "core/messages.h"
#include "model/routing/account_records.h"
#include "model/routing/broker_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/history_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/risk_rules.h"
#include "model/routing/simulator_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/sub_account_requests.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_decoder.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {

struct TKrovanProtocolDecoder::AccountDecodingRec {
  // Orders.
  bool bReceivingOrderHistory = false;  // what the last report said of itself
  TDateTime dtStartOrderHistory = 0;    // the period being downloaded; 0 when unknown
  TDateTime dtEndOrderHistory = 0;
  std::vector<KrovanOrderRec> lstOrderToday;
  std::vector<KrovanOrderRec> lstOrderHistory;
  std::vector<KrovanOrderRec> lstOrderReplay;
  std::optional<KrovanOrderRec> ReceivingOrder;  // waits for its executions
  std::optional<KrovanOrderEventHistoryReturnRec> ReceivingEvents;
  ActiveStrategiesRec ActiveStrategies;

  // Trades, positions and operations.
  std::vector<PositionTradeRec> lstTrades;
  std::vector<AccountOpenPositionRec> lstOpenPosition;
  std::vector<AccountOpenPositionRec> lstOpenPositionReplay;
  std::vector<AccountTotalPositionRec> lstDailyPosition;
  std::vector<AccountTotalPositionRec> lstDailyPositionReplay;
  // In these FullOperation is the operation whose trades are still coming.
  std::optional<KrovanReportPerformance> ReceivingHistoryReport;
  std::optional<KrovanReportPerformance> ReceivingReplayReport;
  std::optional<KrovanReportPerformance> ReceivingUpdateReport;

  // Sub-accounts.
  std::vector<SubAccountDesc> lstSubAccounts;
  std::vector<SubAccountPlanDesc> lstPlans;
  std::vector<SubAccountPlanDesc> lstSubAccountPnlBlock;
  std::vector<SubAccountAsset> lstSubAcccountAsset;
  std::vector<SubAccountGroupDesc> lstGroups;
  std::vector<KrovanSubAccountBrokerageRec> lstSubAccountsBrok;
  std::vector<KrovanSubAccountBrokeragePrefixRec> lstSubAccountsBrokPrefix;
  std::vector<KrovanSubAccountCriptoBrokerageRec> lstSubAccountsCriptoBrok;
  std::vector<KrovanSubAccountLosses> lstSubAccountsLosses;
  std::vector<ForexPrefixRequest> lstReceivingPrefixes;
  std::vector<SubAssetRisk> lstReceivingAssetRisks;
};

struct TKrovanProtocolDecoder::BrokerDecodingRec {
  std::int32_t nBrokerID = 0;
  std::uint8_t nProtocolVersion = 0;
  // Entries are never removed while the broker's record lives, so pLastAccount stays valid.
  std::unordered_map<std::string, AccountDecodingRec> dctAccounts;
  // The entry asked for last (GetAccountDecodingRec): an account's reports and positions come in runs.
  std::pair<const std::string, AccountDecodingRec>* pLastAccount = nullptr;

  std::optional<BrokerDesc> Description;
  std::vector<AccountDesc> lstAccounts;
  std::vector<OperatorRec> lstOperators;
  std::vector<std::string> lstEasyToBorrow;
  std::vector<std::string> lstRoutes;
  std::map<std::pair<std::string, std::int32_t>, SubAccountPlanListRequest>
      dctPlanAssetLists;  // by account and profile

  bool bReceivingRiskHistory = false;
  TRiskAccountMap dctRiskAccounts;
  std::vector<KrovanRiskGroupRec> lstRiskGroups;
  std::vector<TVelmarRiskInnerSummary> lstRiskSummaries;

  std::map<std::string, TKrovanSimAssetRuleResponse> dctAssetRules;  // by account
  std::map<std::uint8_t, std::string> dctAssetGroups;
  TKrovanAccountExchangeLimitTermsResultRec ExchangeLimitTerms;
};

// A result message: it says which series of messages has ended.
struct TKrovanProtocolDecoder::TSeriesEnd {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  TKrovanResultType ResultType{};
  std::string strSubAccountID;
  std::int64_t nMessageID = -1;

  KrovanOrderHistoryListRec EmptyLists() const {
    return {.nBrokerID = nBrokerID,
            .strAccountID = strAccountID,
            .strSubAccountID = strSubAccountID,
            .ResultType = ResultType,
            .nMessageID = nMessageID};
  }
};

}  // namespace velmar
