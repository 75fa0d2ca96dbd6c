// The requests to the Dumbar server: new tasks, their steering, histories, events and care orders. The Krovan client
// thread builds them through its Dumbar requests; they keep no state, so any thread may call them.
#pragma once

#include <cstddef>

#include "model/routing/algo_requests.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

// Each writes one frame at the start of the buffer and gives its length, or 0 (logged) for a request that the frame
// cannot express.
std::size_t BuildNewTaskParticipativaPacket(TFrameBuffer buffer, const TTaskRec& task);
std::size_t BuildNewDumbarSpreadPacket(TFrameBuffer buffer, const TTaskRec& task);
std::size_t BuildNewTaskCustomPacket(TFrameBuffer buffer, const TTaskRec& task);
std::size_t BuildCancelDumbarTaskPacket(TFrameBuffer buffer, const TaskChangeState& change);
std::size_t BuildPauseDumbarTaskPacket(TFrameBuffer buffer, const TaskChangeState& change);
std::size_t BuildTaskHistoryPacket(TFrameBuffer buffer, const TTaskHistoryRequest& request);
std::size_t BuildCareHistoryPacket(TFrameBuffer buffer, const TTaskHistoryRequest& request);
std::size_t BuildFixAttachmentPacket(TFrameBuffer buffer, const TFixAttachmentParams& params);
std::size_t BuildEventRequestPacket(TFrameBuffer buffer, const AlgoTaskEventRequestDesc& request);
std::size_t BuildCareActionPacket(TFrameBuffer buffer, const TCareActionRec& action);
std::size_t BuildNewCarePacket(TFrameBuffer buffer, const TCareRec& care);
std::size_t BuildCareManualFillPacket(TFrameBuffer buffer, const TCareManualFillRec& fill);
std::size_t BuildDumbarCashActionPacket(TFrameBuffer buffer, const TCashCarryActionRec& action);
std::size_t BuildValidateDumbarTaskPacket(TFrameBuffer buffer, const TTaskValidateRec& validate);
std::size_t BuildDumbarManualOrderPacket(TFrameBuffer buffer, const TNewManualOrderRec& order);

}  // namespace velmar
