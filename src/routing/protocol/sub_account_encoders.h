// The encoders of the requests to brokers that list and edit sub-accounts, their plans, groups and brokerage.
//
// Each builds one whole frame in the buffer and returns its length, or throws EEncodeOverflow. They keep no state;
// the client thread runs them.
#pragma once

#include <cstddef>

#include "model/routing/history_records.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

std::size_t BuildSubAccountPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request);
std::size_t BuildSubAccountDescPacket(TFrameBuffer buffer, const SubAccountEditRequest& request);
std::size_t BuildSubAccountLimitResetPacket(TFrameBuffer buffer, const SubAccountEditRequest& request);
std::size_t BuildSubAccountPlanDescPacket(TFrameBuffer buffer, const SubAccountPlanEditRequest& request);
std::size_t BuildSubAccountPlanPrefixPacket(TFrameBuffer buffer, const ForexPrefixRequest& request);
std::size_t BuildSubAccountGroupDescPacket(TFrameBuffer buffer, const SubAccountGroupEditRequest& request);
std::size_t BuildSubAccountGroupInsertionPacket(TFrameBuffer buffer, const SubAccountGroupEditRequest& request);
std::size_t BuildSubAccountPropEditPacket(TFrameBuffer buffer, const SubAccountPropEditRequest& request);
std::size_t BuildSubAccountBrokeragePacket(TFrameBuffer buffer, const KrovanSubAccountBrokerageRec& request);
std::size_t BuildSubAccountBrokeragePrefixPacket(TFrameBuffer buffer,
                                                 const KrovanSubAccountBrokeragePrefixRec& request);
std::size_t BuildSubAccountCriptoBrokeragePacket(TFrameBuffer buffer,
                                                 const KrovanSubAccountCriptoBrokerageRec& request);
std::size_t BuildSubAccountAssetClassPacket(TFrameBuffer buffer, const SubAccountAsset& request);
std::size_t BuildSubAccountPnlBlockPacket(TFrameBuffer buffer, const SubAccountPlanEditRequest& request);
std::size_t BuildSubAccountAssetRiskPacket(TFrameBuffer buffer, const SubAssetRisk& request);
std::size_t BuildSubAccountPlanAssetListPacket(TFrameBuffer buffer, const SubAccountPlanListRequest& request);

}  // namespace velmar
