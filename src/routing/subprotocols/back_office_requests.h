// The requests to a broker's back office: notes, statements, balances, earnings, brokerage, registration data,
// positions, leverage, transfers, position modes and configuration. They keep no state; the Krovan client thread
// builds them from its request table and its account requests.
#pragma once

#include <cstddef>

#include "routing/protocol/krovan_wire.h"

namespace velmar {

struct ConfirmationRec;
struct KrovanBackOfficeAccountRec;
struct KrovanBackOfficeNewPositionRec;
struct KrovanBalanceRequestRec;
struct KrovanCorretagemRequestRec;
struct KrovanExtratoRequest;
struct KrovanNotasListRequestRec;
struct KrovanNotasRequestRec;
struct KrovanProventosRequestRec;
struct TAccountTransfer;
struct TKrovanBrokerInfoRequestRec;
struct TLeverageChangeRequest;
struct TPositionModeRequest;

struct TBackOfficeRequests {
  // The requests, each one whole frame of outer id 5, its length returned. A request that does not fit its buffer is
  // logged and not built: the result is 0. A text of more than 255 bytes goes with its length modulo 256 and that
  // many bytes, except in the position-mode and configuration requests, where it is an EEncodeOverflow.
  static std::size_t BuildNotasListRequestPacket(TFrameBuffer buffer, const KrovanNotasListRequestRec& request);
  static std::size_t BuildExtratoCCRequestPacket(TFrameBuffer buffer, const KrovanNotasRequestRec& request);
  static std::size_t BuildBalanceRequestPacket(TFrameBuffer buffer, const KrovanBalanceRequestRec& request);
  static std::size_t BuildProventosRequestPacket(TFrameBuffer buffer, const KrovanProventosRequestRec& request);
  static std::size_t BuildCorretagemRequestPacket(TFrameBuffer buffer, const KrovanCorretagemRequestRec& request);
  static std::size_t BuildBackOfficeAccountRequestPacket(TFrameBuffer buffer,
                                                         const KrovanBackOfficeAccountRec& request);
  static std::size_t BuildConfirmRLPPacket(TFrameBuffer buffer, const ConfirmationRec& answer);
  static std::size_t BuildNewSubscribePosition(TFrameBuffer buffer, const KrovanBackOfficeNewPositionRec& request);
  static std::size_t BuildLeverageChangeRequest(TFrameBuffer buffer, const TLeverageChangeRequest& request);
  static std::size_t BuildAccounTransferRequest(TFrameBuffer buffer, const TAccountTransfer& request);
  static std::size_t BuildTarnisExtratoRequest(TFrameBuffer buffer, const KrovanExtratoRequest& request);
  static std::size_t BuildPositionModeChange(TFrameBuffer buffer, const TPositionModeRequest& request);
  static std::size_t BuildAccountConfigRequest(TFrameBuffer buffer, const TPositionModeRequest& request);
  static std::size_t BuildNotasRequestPacket(TFrameBuffer buffer, const KrovanNotasRequestRec& request);
  static std::size_t BuildBrokerInfoRequestPacket(TFrameBuffer buffer, const TKrovanBrokerInfoRequestRec& request);
};

}  // namespace velmar
