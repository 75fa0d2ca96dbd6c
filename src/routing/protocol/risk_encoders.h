// The encoders of the requests about risk: those to a broker, and those to the server's own risk and search services.
//
// Each builds one whole frame in the buffer and returns its length, or throws EEncodeOverflow. They keep no state;
// the client thread runs them.
#pragma once

#include <cstddef>

#include "model/routing/challenge_records.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/risk_rules.h"
#include "model/routing/simulator_records.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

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
std::size_t BuildGetAccountExchangeLimitRequest(TFrameBuffer buffer,
                                                const TKrovanAccountExchangeLimitValueRec& request);
std::size_t BuildGetExchangeLimitTerms(TFrameBuffer buffer, const TKrovanAccountExchangeLimitTermsRequestRec& request);
std::size_t BuildCopyTradeSearchQuery(TFrameBuffer buffer, const SearchQueryRequestRec& query);

}  // namespace velmar
