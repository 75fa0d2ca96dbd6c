// The copy-trade protocol of the routing connection: the instances of the copy service with what is half received for
// each, the requests to them and the copy requests that wait for their results, and the handlers of what the
// instances send. The wallet decoder owns it and gives it out by CopyTrade(); it runs on the Krovan client thread, and
// no lock is taken.
//
// What leaves goes as a post to the wallet manager's or the routing manager's window, through the wallet operations of
// IRoteamentoManager, or to the copy sub-account window; the receiver owns it from then on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/safe_post.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/copy_trade_records.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/subprotocols/subprotocol_inner_types.h"
#include "routing/subprotocols/wallet_decoding_state.h"

namespace velmar {

class TWalletProtocolDecoder;

// What a copy-trade request asked, so that its answer can be told apart.
VELMAR_ENUM(TCopyRequestKind, std::uint8_t, CopyFollowRequest, CopyActionRequest, CopyEditFollowRequest,
            CopyCreateEditSignalWallet, CopySignalDetailsRequest, CopyChartHistoryRequest, CopyDeleteSignalWallet,
            CopySubAccount, CopySubAccountPlan, CopySubAccountPlanAction, CopyPositionResume, CopyKindNotSet = 255);

// The log text of a kind; the last three kinds have no name of their own in the logs.
std::string CopyRequestKindToStr(TCopyRequestKind kind);

// A copy-trade request that was sent and is not answered yet.
struct PendingCopyMessageRec {
  using TRequest =
      std::variant<std::monostate, FollowStrategyRequestRec, CopyTradeActionRec, TStrategyAdminConfig,
                   StrategyInfoRequestRec, ChartInfoRequestRec, TCopySubAccountRequest, TCopySubAccountPlanDescription,
                   TCopySubAccountPlanActionRequest, TCopyPositionResumeRequest>;

  std::int64_t nMessageID = 0;
  TCopyRequestKind Kind = TCopyRequestKind::CopyKindNotSet;
  TRequest Request;
  // The chart history being filled by its replies; empty again once handed over.
  std::optional<ChartInfoResultRec> Result;
};

class TCopyTradeProtocol {
 public:
  using BrokerDecodingRec = WalletBrokerDecodingRec;

  // The decoder gives the manager windows; without a processor of its own both are none.
  explicit TCopyTradeProtocol(TWalletProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  ~TCopyTradeProtocol();
  TCopyTradeProtocol(const TCopyTradeProtocol&) = delete;
  TCopyTradeProtocol& operator=(const TCopyTradeProtocol&) = delete;

  // Each takes a whole frame: the state of an instance (outer id 4, service 10), a message of an instance (outer id
  // 19), and a result of an instance itself (outer id 21).
  void ProcessCopyProtocolMessage(TByteSpan frame);
  void ProcessCopyTradeMessage(TByteSpan frame);
  void ProcessCopyInstanceMessageResult(TByteSpan frame);

  // Forgets what was half received for each instance: merged into the next reply it would show entries twice. The
  // instances, with their versions, and the pending copy requests stay.
  void Disconnect();

  // The requests. Each builds one whole frame in the buffer and returns its length, or logs why it cannot and returns
  // 0. A request that is built gets the next copy message id, which it writes into its record, and becomes a pending
  // copy request, which owns a copy of the record.
  std::size_t BuildCopyTradeFollowPacket(TFrameBuffer buffer, FollowStrategyRequestRec& request);
  std::size_t BuildCopyTradeActionPacket(TFrameBuffer buffer, CopyTradeActionRec& request);
  std::size_t BuildCopyTradeCreateEditSignalWalletPacket(TFrameBuffer buffer, TStrategyAdminConfig& request);
  std::size_t BuildCopyTradeDetailsRequest(TFrameBuffer buffer, StrategyInfoRequestRec& request);
  std::size_t BuildCopyTradeChartHistoryPacket(TFrameBuffer buffer, ChartInfoRequestRec& request);
  std::size_t BuildCopySubAccountRequest(TFrameBuffer buffer, TCopySubAccountRequest& request);
  std::size_t BuildCopySubAccountPlanCreateRequest(TFrameBuffer buffer, TCopySubAccountPlanDescription& request);
  std::size_t BuildCopySubAccountPlanDeleteRequest(TFrameBuffer buffer, TCopySubAccountPlanActionRequest& request);
  std::size_t BuildCopySubAccountPlanInfoRequest(TFrameBuffer buffer, TCopySubAccountPlanActionRequest& request);
  std::size_t BuildSubscribePositionResumePacket(TFrameBuffer buffer, TCopyPositionResumeRequest& request);

  // Created on first use.
  BrokerDecodingRec& GetnInstanceDecodingRec(std::int64_t nInstanceID);

  // The ids start at 1 and are never reused, not even after a disconnection.
  std::int64_t GetNextCopyMessageID() { return ++m_nLastCopyMessageID; }
  // A fresh entry with the next id, which the caller fills and appends to PendingMessages.
  PendingCopyMessageRec NewPendingMessage() { return {.nMessageID = GetNextCopyMessageID()}; }
  // Null when there is none; valid until the list changes.
  PendingCopyMessageRec* FindPendingMessage(std::int64_t nMessageID);
  std::vector<PendingCopyMessageRec>& PendingMessages() { return m_lstPendingMessages; }

  // What the tests look at.
  const std::vector<std::unique_ptr<BrokerDecodingRec>>& Instances() const { return m_lstInstance; }

 private:
  // The handler of one inner type. The reader stands at the body.
  using TDecode = void(BrokerDecodingRec& rec, TKrovanReader& in);

  TDecode ProcessCopyTradeMessageResult, ProcessCopyTradeChartHistoryResult, ProcessCopyTradeSummary,
      ProcessCopyTradeWalletDetails, ProcessCopyTradeWalletList, ProcessCopyTradeHistoryResult,
      ProcessCopySubAccountPlanInfo, ProcessCopySubAccountPlanSummary, ProcessCopySignalResumePosition;
  void ReleasePendingMessage(std::int64_t nMessageID, TCopyResultCode code);

  template <class Request>
  std::size_t BuildCopyRequest(std::string_view operation, TFrameBuffer buffer, Request& request,
                               std::int64_t nInstanceID, std::int64_t& nMessageID, TCopyRequestKind kind,
                               TKrovanCopyTradeRequest innerType, auto writeBody);
  std::size_t BuildPlanActionRequest(std::string_view operation, TFrameBuffer buffer,
                                     TCopySubAccountPlanActionRequest& request, TKrovanCopyTradeRequest innerType);

  TWindowHandle WalletManagerHandle() const;

  TWalletProtocolDecoder& m_Decoder;
  std::vector<std::unique_ptr<BrokerDecodingRec>> m_lstInstance;
  std::vector<PendingCopyMessageRec> m_lstPendingMessages;
  std::int64_t m_nLastCopyMessageID = 0;
};

}  // namespace velmar
