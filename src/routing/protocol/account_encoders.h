// The encoders of the requests to brokers for history, positions and accounts, and of those about the routing
// password.
//
// Each builds one whole frame in the buffer and returns its length, or throws EEncodeOverflow. They keep no state;
// the client thread runs them.
#pragma once

#include <cstddef>

#include "model/routing/account_records.h"
#include "model/routing/history_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/simulator_records.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

std::size_t BuildOrderHistoryPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request);
std::size_t BuildEventHistoryPacket(TFrameBuffer buffer, const KrovanOrderEventHistoryRec& request);
// Shares the record of BuildOrderHistoryPacket but writes only its account after the header; the
// period, the sub-account and the two flags are not among the fields sent.
std::size_t BuildOrderChecksumPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request);
std::size_t BuildTradeChecksumPacket(TFrameBuffer buffer, const KrovanTradeHistoryRec& request);
// The wallet id is cut to its low 32 bits, so 4294967301 goes out as 5.
std::size_t BuildTradeHistoryPacket(TFrameBuffer buffer, const KrovanTradeHistoryRec& request);
// Reads the last id and the subscribe flag of the record, and leaves its start and end out of the
// fields.
std::size_t BuildSubscribeTodayOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request);
// Takes the period from the same record type, and here the last id and the subscribe flag are left
// out.
std::size_t BuildRequestHistoryOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request);
std::size_t BuildReplayRequest(TFrameBuffer buffer, const KrovanReplayRequest& request);
// The log entry names the request only, so neither password is written to it.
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
// Uses the record of BuildPositionModeChange but does not send its position mode, so that value
// makes no difference here.
std::size_t BuildAccountConfigRequest(TFrameBuffer buffer, const TPositionModeRequest& request);
// The asset is written between two Fields calls because the order of the calls is the order on the
// wire.
std::size_t BuildSetTradePricePacket(TFrameBuffer buffer, const ChangeTradePrice& request);
std::size_t BuildCloseSubPacket(TFrameBuffer buffer, const SimulatedTradeToKrovan& request);
// The exchange goes before the ticker, the reverse of BuildCloseSubPacket, so the asset step of
// that encoder would not fit this layout.
std::size_t BuildSimBalanceVariation(TFrameBuffer buffer, const TSimBalanceVariation& request);
std::size_t BuildSimResetAccount(TFrameBuffer buffer, const TSimResetAccount& request);

}  // namespace velmar
