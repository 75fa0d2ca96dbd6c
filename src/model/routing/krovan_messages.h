// What the Krovan client thread posts, besides its calls of IRoteamentoManager, and the payload of each message.
// "broker" is the broker id as a std::int32_t.
//
// To the routing manager's window:
//   WM_LOGIN_BROKER_LIST                           std::vector<std::int32_t>
//   WM_KROVAN_ALIVE                                TServerTimeMarker
//   WM_KROVAN_CONNECTION_STATE                     KrovanConnectionStateRec
//   WM_OCO_STRATEGY_CONNECTION_STATE               KrovanConnectionStateRec
//   WM_KROVAN_AUTH_RESULT                          broker, TLoginKind, TAuthResult
//   WM_KROVAN_TEXT_MESSAGE                         KrovanTextMessageRec
//   WM_KROVAN_DISABLE_LANG_ROBOTS_MESSAGE          KrovanDisableLanguageRobotsMessageRec
//   WM_KROVAN_BROKER_DESC                          broker, BrokerDesc
//   WM_KROVAN_ACCOUNT_LIST                         broker, std::vector<AccountDesc>
//   WM_KROVAN_GHP_LIST, WM_KROVAN_GHP_UPDATE       broker, std::vector<OperatorRec>
//   WM_KROVAN_PASSWORD_CHANGE_RETURN               ChangePasswordResultDesc
//   WM_KROVAN_SINACOR_WALLET_LST_RESULT            std::vector<std::int32_t>
//   WM_KROVAN_ORDER_CONFIRMATION                   ConfirmationRec
//   WM_KROVAN_EVENT_HISTORY_RETURN                 KrovanOrderEventHistoryReturnRec
//   WM_KROVAN_TRADE_HISTORY_RETURN                 KrovanTradeHistoryListRec
//   WM_KROVAN_TRADE_CHECKSUM_RETURN                KrovanTradeHistoryChecksumRec
//   WM_OCO_STRATEGY_POSITION_RETURN                StrategyPositionRec
//   WM_KROVAN_RISK_RESULT_CODE                     KrovanMessageResultRec
//   WM_KROVAN_RESULT_RESET_PASSWORD                KrovanMessageResultRec
//   WM_PERFORMANCE_EDIT_TRADE_RESULT               KrovanMessageResultRec
//   WM_KROVAN_REJECT_SUBSCRIBER_ACCOUNT            KrovanMessageResultRec
//   WM_ACTION_MESSAGE_RESULT                       KrovanMessageResultRec; from the wallet decoder WalletResultRec, 1
//   WM_WALLET_CONNECTION_STATE                     broker, TBrokerConnectionState
//   WM_COPY_CONNECTION_STATE                       the instance id's low 32 bits, TBrokerConnectionState
//   WM_SARVELL_CONNECTION_STATE                    0, TBrokerConnectionState
//   WM_PERFORMANCE_REQUEST_FAILED                  RequestPerformance
//   WM_PERFORMANCE_HISTORY_PROGRESS                KrovanReportPerformanceProgress
//   WM_PERFORMANCE_HISTORY_CLEAR                   TAccountDescription
//   WM_KROVAN_SUBACCOUNT_LIST_RETURN               broker, KrovanSubAccountReturn
//   WM_KROVAN_SUBACCOUNT_PLAN_LIST_RETURN          broker, KrovanSubAccountPlanReturn
//   WM_KROVAN_SUBACCOUNT_PNLBLOCK                  broker, KrovanSubAccountPlanReturn
//   WM_KROVAN_SUBACCOUNT_ASSETCLASS                broker, KrovanSubAccountAssetClassReturn
//   WM_KROVAN_SUBACCOUNT_GROUP_LIST_RETURN         broker, KrovanSubAccountGroupReturn
//   WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN          broker, KrovanSubAccountBrokerageReturn
//   WM_KROVAN_SUBACCOUNT_PROPINFO_RETURN           SubAccountPropDesc, broker
//   WM_KROVAN_SUBACCOUNT_LOSSES                    broker, std::vector<KrovanSubAccountLosses>
//   WM_KROVAN_SUBACCOUNT_PLAN_PREFIX_RETURN        broker, std::vector<ForexPrefixRequest>
//   WM_KROVAN_SUBACCOUNT_ASSETRISK                 broker, std::vector<SubAssetRisk>
//   WM_KROVAN_SUBACCOUNT_ASSETLIST                 broker, SubAccountPlanListRequest
//   WM_KROVAN_RISK_ACCOUNT_RETURN                  broker, TRiskAccountMap
//   WM_KROVAN_RISK_GROUP_RETURN                    broker, std::vector<KrovanRiskGroupRec>
//   WM_KROVAN_RISK_INFO_MARGEM                     KrovanRiskMargemRec
//   WM_KROVAN_RISK_LIMITS_RESULT                   KrovanRiskLimitsUpdateRec
//   WM_KROVAN_RISK_ZEROING_MONITOR                 KrovanRiskZeroingMonitorRec
//   WM_KROVAN_RISK_INFO                            broker, TVelmarRiskInner
//   WM_KROVAN_RISK_SUMMARY                         broker, std::vector<TVelmarRiskInnerSummary>
//   WM_SIMRESETACCOUNT_RESULT                      TSimResetAccount
//   WM_KROVAN_EXCHANGE_LIMIT_RETURN                KrovanAccountExchangeLimitResultRec
//   WM_KROVAN_GET_EXCHANGE_LIMIT_RETURN            TKrovanAccountExchangeLimitValueResult
//   WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_SUMMARY       TKrovanAccountExchangeLimitSummary
//   WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_TERMS_RETURN  TKrovanAccountExchangeLimitTermsResultRec
//   WM_KROVAN_ACCOUNT_CHALLENGE_INFO_RESULT        KrovanAccountChallengeInfoRec
//   WM_KROVAN_ACCOUNT_CHALLENGE_RESULT             KrovanAccountChallengeUpdateRec
// To the wallet manager's window:
//   WM_WALLET_INSTANCE_ALLOWED                     std::vector<std::int64_t>
//   WM_WALLET_MESSAGE_RETURN                       WalletResultRec
//   WM_WALLET_HISTORY_UPDATE                       TNewWallet
//   WM_WALLET_PERFORMANCE_UPDATE_RESULT            KrovanReportPerformance
//   WM_WALLET_PERFORMANCE_HISTORY_RESULT           KrovanReportPerformance
//   WM_WALLET_PERFORMANCE_REQUEST_FAILED           RequestPerformance
//   WM_WALLET_STRATEGY_MESSAGE_RETURN              CopyMessageResultRec
//   WM_WALLET_STRATEGY_REMOVE_WAITING              FavoriteStrat
//   WM_WALLET_STRATEGY_MESSAGE_RESULT              CopyResultRec
//   WM_WALLET_STRATEGY_CHARTINFO_RETURN            ChartInfoResultRec
//   WM_WALLET_STRATEGY_DETAILS_RESULT              StrategyInfoResultRec
//   WM_WALLET_INSTANCE_INFO                        InstanceCopyRec
//   WM_WALLET_STRATEGY_HISTORY_UPDATE              TNewWallet
//   WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE      TPositionResumeRec
// To g_CopySubAccountWindowHandle:
//   WM_COPY_SUBACCOUNT_FOLLOW_RESULT               TCopySubAccountResult
//   WM_COPY_SUBACCOUNT_INSTANCE_ID                 std::int64_t
//   WM_COPY_SUBACCOUNT_PLAN_SUMMARY                std::vector<TCopySubAccountPlanDescription>, the full flag
//   WM_COPY_SUBACCOUNT_PLAN_INFO                   TCopySubAccountPlanDescription
// To g_EquitiesManagerHandle:
//   WM_KROVAN_QUOTE                                TKrovanQuoteResponse
//   WM_KROVAN_LST_EASYBORROW                       broker, std::vector<std::string>
//   WM_KROVAN_LST_ROUTES                           KrovanRouteListRec
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/routing/account_enums.h"
#include "model/routing/risk_records.h"
#include "model/routing/sub_account_records.h"

namespace velmar {

// The state of one of a broker's services.
struct KrovanConnectionStateRec {
  std::int32_t nBrokerID = 0;
  TBrokerConnectionState State{};
  std::uint8_t nVersion = 0;  // of the service's protocol
};

// By account id.
using TRiskAccountMap = std::map<std::string, KrovanRiskAccountRec>;

struct KrovanSubAccountAssetClassReturn {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<SubAccountAsset> lstAssetClass;
};

struct KrovanRouteListRec {
  std::int32_t nBrokerID = 0;
  std::vector<std::string> lstRoutes;
  std::uint8_t nRouteFlag = 0;  // as received
};

}  // namespace velmar
