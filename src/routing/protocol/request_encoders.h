// The encoders of the requests to brokers and to the risk service. They keep no state; the client thread runs them.
//
// Each builds one whole frame in the buffer and returns its length, or throws EEncodeOverflow. One that takes its
// record without const leaves its strategy as it was sent, with an impossible closing hour switched off.
#pragma once

#include <optional>

#include "model/routing/account_records.h"
#include "model/routing/challenge_records.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/history_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/risk_rules.h"
#include "model/routing/simulator_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

// Orders and OCO strategies.
std::size_t BuildNewOrderPacket(TFrameBuffer buffer, const KrovanNewOrderRec& order, std::uint8_t protocolVersion);
// An overload in order_encoders.h also takes the time stamp for the log line. There the protocol
// version decides only how the limit price is written; the stop, loss and gain prices are doubles
// in either case.
std::size_t BuildOrderChangePacket(TFrameBuffer buffer, const KrovanNewOrderRec& order, std::uint8_t protocolVersion);
// The overload in order_encoders.h, which also takes a time stamp, names the order by account and
// client order id alone and sends no asset.
std::size_t BuildOrderCancelPacket(TFrameBuffer buffer, const KrovanOrderCancelRec& cancel);
// No protocol version is needed, because the price goes out as a double for every broker. Ticker
// and exchange are written as plain fields, not through the writer's Asset call.
std::size_t BuildBoletaDireta(TFrameBuffer buffer, const TSendBoletaDireta& ticket);
// The action decides the layout. The range from artCancelThenZero to artCancelThenInvert adds
// order fields, so the order of the enumerators matters: one placed between those two would get
// the fields as well. A strategy is written only for artInvertPosition and artCancelThenInvert;
// with another action the flag byte is 0, though the log line still reports that the record has
// one.
std::size_t BuildOrderActionPacket(TFrameBuffer buffer, const KrovanActionRec& action);
// Writes no line to the routing log. The result id must be the one that came with the question,
// since it is the only field after the header that names it.
std::size_t BuildConfirmOrderPacket(TFrameBuffer buffer, const ConfirmationRec& answer);
// The symbol is a single string, with no exchange byte after it as the order requests have. This
// one writes no log line either.
std::size_t BuildRequestQuote(TFrameBuffer buffer, const TKrovanQuoteRequest& request);
// Unlike the builders, this appends to a frame that the caller has begun, and it neither starts
// nor finishes one. The caller writes any flag that announces the definition beforehand and calls
// Finish afterwards. The closing hour is checked on the way out, and the definition itself stays
// unchanged. Gain rules go before loss rules, each list with its own count, so an empty list is
// sent as a count of 0.
void EncodeOCOStrategy(TKrovanWriter& out, const StrategyDefinitionRec& definition);
// Without a definition the flag byte is 0 and the wallet id follows at once. With one, the wallet,
// hedge, operator and later fields come after it, so their offset depends on the length of the
// definition.
std::size_t BuildOrderStrategyPacket(TFrameBuffer buffer, const KrovanNewOrderRec& order,
                                     const std::optional<StrategyDefinitionRec>& definition);
// The validity comes from the caller and not from the record. The definition is always sent, with
// no flag byte before it.
std::size_t BuildPositionStrategyPacket(TFrameBuffer buffer, const StrategyPositionRec& request,
                                        TOrderValidity validity);
// The full definition goes out, not just what changed, so the caller must fill in the unchanged
// parts too. The strategy id inside it must be that of the active strategy.
std::size_t BuildOCOStrategyChange(TFrameBuffer buffer, const StrategyModifyRec& change);
// Borrows the order history record, but writes only its account after the broker header.
std::size_t BuildRequestOCOStrategiesPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request);

// History, positions, accounts and passwords.
std::size_t BuildOrderHistoryPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request);
std::size_t BuildEventHistoryPacket(TFrameBuffer buffer, const KrovanOrderEventHistoryRec& request);
// Takes the same record type as BuildOrderHistoryPacket, BuildSubAccountPacket and
// BuildRequestOCOStrategiesPacket. The compiler accepts any of the four in place of another, so
// the choice of function alone decides what is asked.
std::size_t BuildOrderChecksumPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request);
// Shares its record type with BuildTradeHistoryPacket, so a mix-up of the two compiles.
std::size_t BuildTradeChecksumPacket(TFrameBuffer buffer, const KrovanTradeHistoryRec& request);
std::size_t BuildTradeHistoryPacket(TFrameBuffer buffer, const KrovanTradeHistoryRec& request);
std::size_t BuildSubscribeTodayOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request);
// The record type is that of BuildSubscribeTodayOperationsPacket too; the function called, not the
// type, separates today's operations from past ones.
std::size_t BuildRequestHistoryOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request);
std::size_t BuildReplayRequest(TFrameBuffer buffer, const KrovanReplayRequest& request);
std::size_t BuildPasswordChangePacket(TFrameBuffer buffer, const KrovanPasswordChangeRequestRec& request);
std::size_t BuildResetPasswordPacket(TFrameBuffer buffer, const ResetPassword& request);
std::size_t BuildPasswordValidatePacket(TFrameBuffer buffer, const KrovanPasswordValidateRec& request);
std::size_t BuildRequestAccountList(TFrameBuffer buffer, const TAccountListRequest& request);
std::size_t BuildSubscribeAccountRequest(TFrameBuffer buffer, const TSubscribeAccountRequest& request);
std::size_t BuildChangeAccountNamePacket(TFrameBuffer buffer, const AccountInfo& request);
std::size_t BuildRequestSinacorWalletList(TFrameBuffer buffer, const SinacorWalletLstRequest& request);
std::size_t BuildSubscribePositionPacket(TFrameBuffer buffer, const KrovanPositionRequest& request);
std::size_t BuildClientCurrencyPacket(TFrameBuffer buffer, const KrovanPositionCurrencyRequest& request);
std::size_t BuildPairPositionPacket(TFrameBuffer buffer, const KrovanPairPositionRequest& request);
std::size_t BuildPositionModeChange(TFrameBuffer buffer, const TPositionModeRequest& request);
// Takes the position mode record, as BuildPositionModeChange does, so a call meant for one
// compiles with the other.
std::size_t BuildAccountConfigRequest(TFrameBuffer buffer, const TPositionModeRequest& request);
std::size_t BuildSetTradePricePacket(TFrameBuffer buffer, const ChangeTradePrice& request);
std::size_t BuildCloseSubPacket(TFrameBuffer buffer, const SimulatedTradeToKrovan& request);
std::size_t BuildSimBalanceVariation(TFrameBuffer buffer, const TSimBalanceVariation& request);
std::size_t BuildSimResetAccount(TFrameBuffer buffer, const TSimResetAccount& request);

// Sub-accounts.
std::size_t BuildSubAccountPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request);
std::size_t BuildSubAccountDescPacket(TFrameBuffer buffer, const SubAccountEditRequest& request);
// Takes the same record type as BuildSubAccountDescPacket, so the type does not guard against
// calling the wrong one.
std::size_t BuildSubAccountLimitResetPacket(TFrameBuffer buffer, const SubAccountEditRequest& request);
std::size_t BuildSubAccountPlanDescPacket(TFrameBuffer buffer, const SubAccountPlanEditRequest& request);
std::size_t BuildSubAccountPlanPrefixPacket(TFrameBuffer buffer, const ForexPrefixRequest& request);
std::size_t BuildSubAccountGroupDescPacket(TFrameBuffer buffer, const SubAccountGroupEditRequest& request);
// Insertion and description of a group share one record type, and only the function name tells
// them apart at the call.
std::size_t BuildSubAccountGroupInsertionPacket(TFrameBuffer buffer, const SubAccountGroupEditRequest& request);
std::size_t BuildSubAccountPropEditPacket(TFrameBuffer buffer, const SubAccountPropEditRequest& request);
std::size_t BuildSubAccountBrokeragePacket(TFrameBuffer buffer, const KrovanSubAccountBrokerageRec& request);
std::size_t BuildSubAccountBrokeragePrefixPacket(TFrameBuffer buffer,
                                                 const KrovanSubAccountBrokeragePrefixRec& request);
std::size_t BuildSubAccountCriptoBrokeragePacket(TFrameBuffer buffer,
                                                 const KrovanSubAccountCriptoBrokerageRec& request);
std::size_t BuildSubAccountAssetClassPacket(TFrameBuffer buffer, const SubAccountAsset& request);
// Uses the plan edit record of BuildSubAccountPlanDescPacket, so a change to that record has to
// suit both encoders.
std::size_t BuildSubAccountPnlBlockPacket(TFrameBuffer buffer, const SubAccountPlanEditRequest& request);
std::size_t BuildSubAccountAssetRiskPacket(TFrameBuffer buffer, const SubAssetRisk& request);
std::size_t BuildSubAccountPlanAssetListPacket(TFrameBuffer buffer, const SubAccountPlanListRequest& request);

// Risk, the risk service and the search of strategies.
std::size_t BuildRiskSubscribePacket(TFrameBuffer buffer, const KrovanRiskSubscribeRec& request);
std::size_t BuildRiskRequestAllocationPacket(TFrameBuffer buffer, const KrovanRiskAllocationRec& request);
std::size_t BuildRiskLimitsSubscribePacket(TFrameBuffer buffer, const KrovanRiskLimitsSubscribeRec& request);
std::size_t BuildRiskAccountEditPacket(TFrameBuffer buffer, const KrovanRiskAccountRec& request);
std::size_t BuildRiskPrefixEditPacket(TFrameBuffer buffer, const KrovanRiskPrefixRec& request);
std::size_t BuildRiskGroupEditPacket(TFrameBuffer buffer, const KrovanRiskGroupRec& request);
std::size_t BuildRequestVelmarRiskInnerCreate(TFrameBuffer buffer, const TVelmarRiskInner& request);
std::size_t BuildRequestVelmarRiskInnerAction(TFrameBuffer buffer, const TVelmarRiskInnerAction& request);
std::size_t BuildRequestChangeSimBalance(TFrameBuffer buffer, const TSimBalanceChangeToKrovan& request);
std::size_t BuildRequestSimRiskUpdate(TFrameBuffer buffer, const TSimRiskUpdateToKrovan& request);
std::size_t BuildRequestAssetRuleUpdate(TFrameBuffer buffer, const TSimAssetRuleUpdateToKrovan& request);
std::size_t BuildAccountChallengeSubscribePacket(TFrameBuffer buffer,
                                                 const KrovanAccountChallengeSubscribeRec& request);
std::size_t BuildAccountExchangeLimitRequest(TFrameBuffer buffer, const KrovanAccountExchangeLimitRequestRec& request);
// Takes the value record, whereas BuildAccountExchangeLimitRequest above takes the request record.
std::size_t BuildGetAccountExchangeLimitRequest(TFrameBuffer buffer,
                                                const TKrovanAccountExchangeLimitValueRec& request);
std::size_t BuildGetExchangeLimitTerms(TFrameBuffer buffer, const TKrovanAccountExchangeLimitTermsRequestRec& request);
std::size_t BuildCopyTradeSearchQuery(TFrameBuffer buffer, const SearchQueryRequestRec& query);

}  // namespace velmar
