// The encoders of the requests of the order road and of OCO strategies to brokers.
//
// Each builds one whole frame in the buffer and returns its length, or throws EEncodeOverflow. They keep no state;
// the client thread runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/routing/history_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_records.h"
#include "model/routing/strategy_records.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

// `server` is the order's asset as the server knows it, ServerAssetID(order.AssetID), which the order's line shows too.
// `nTimeStamp`, the GetNanoTickCount reading of the request's moment, is its line's time stamp.
std::size_t BuildNewOrderPacket(TFrameBuffer buffer, const KrovanNewOrderRec& order, std::uint8_t protocolVersion,
                                const TAssetIdentifier& server, std::int64_t nTimeStamp);
std::size_t BuildOrderChangePacket(TFrameBuffer buffer, const KrovanNewOrderRec& order, std::uint8_t protocolVersion,
                                   std::int64_t nTimeStamp);
std::size_t BuildOrderCancelPacket(TFrameBuffer buffer, const KrovanOrderCancelRec& cancel, std::int64_t nTimeStamp);
std::size_t BuildBoletaDireta(TFrameBuffer buffer, const TSendBoletaDireta& ticket);
std::size_t BuildOrderActionPacket(TFrameBuffer buffer, const KrovanActionRec& action);
std::size_t BuildConfirmOrderPacket(TFrameBuffer buffer, const ConfirmationRec& answer);
std::size_t BuildRequestQuote(TFrameBuffer buffer, const TKrovanQuoteRequest& request);
void EncodeOCOStrategy(TKrovanWriter& out, const StrategyDefinitionRec& definition);
std::size_t BuildOrderStrategyPacket(TFrameBuffer buffer, const KrovanNewOrderRec& order,
                                     const std::optional<StrategyDefinitionRec>& definition);
std::size_t BuildPositionStrategyPacket(TFrameBuffer buffer, const StrategyPositionRec& request,
                                        TOrderValidity validity);
std::size_t BuildOCOStrategyChange(TFrameBuffer buffer, const StrategyModifyRec& change);
std::size_t BuildRequestOCOStrategiesPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request);

}  // namespace velmar
