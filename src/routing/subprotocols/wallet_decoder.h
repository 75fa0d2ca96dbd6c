// The wallet, copy-trade and Sarvell protocols of the routing connection: turns their frames into wallet records and
// hands them to the routing manager's wallet side, and keeps the lists that arrive in several messages. The Krovan
// processor owns it, on the client thread; no lock is taken.
//
// What leaves goes through the wallet operations of IRoteamentoManager, or as a post to the routing manager's or the
// wallet manager's window (model/routing/krovan_messages.h lists the payloads); the receiver owns it from then on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/safe_post.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/wallet_records.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/subprotocols/subprotocol_inner_types.h"

namespace velmar {

class TKrovanClientProcessor;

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

class TWalletProtocolDecoder {
 public:
  // One account and wallet of a broker.
  struct AccountDecodingRec {
    std::string strAccountID;
    std::int64_t nWalletID = 0;
    std::vector<AccountTotalPositionRec> lstDailyPositionReplay;
    std::vector<AccountOpenPositionRec> lstOpenPositionReplay;
    std::vector<AccountTotalPositionRec> lstDailyPosition;
    std::vector<AccountOpenPositionRec> lstOpenPosition;
    // In these FullOperation is the operation whose trades are still coming.
    std::optional<KrovanReportPerformance> ReceivingReplayReport;
    std::optional<KrovanReportPerformance> ReceivingHistoryReport;
    std::optional<KrovanReportPerformance> ReceivingUpdateReport;
  };

  // One broker of the wallet protocol (nInstanceID -1), or one instance of the copy service (nBrokerID -1).
  struct BrokerDecodingRec {
    std::int32_t nBrokerID = -1;
    std::int64_t nInstanceID = -1;
    std::map<std::string, AccountDecodingRec> dctAccounts;  // by account id, "_" and wallet id
    std::map<std::string, TPositionResumeRec> dctPositionResume;
    std::uint8_t nProtocolVersion = 0;  // 0 until the service has reported its state
    std::vector<TNewWallet> lstWallets;
    std::vector<TNewWallet> lstStrategyWallets;
    std::vector<TCopySubAccountPlanDescription> lstPlans;
  };

  // Null parent only in tests of the parts that need none.
  explicit TWalletProtocolDecoder(TKrovanClientProcessor* parent);
  ~TWalletProtocolDecoder();
  TWalletProtocolDecoder(const TWalletProtocolDecoder&) = delete;
  TWalletProtocolDecoder& operator=(const TWalletProtocolDecoder&) = delete;

  // Each takes a whole frame.
  void ProcessProtocolMessage(TByteSpan frame);
  void ProcessCopyProtocolMessage(TByteSpan frame);
  void ProcessSarvellProtocolMessage(TByteSpan frame);
  void ProcessWalletMessage(TByteSpan frame);
  void ProcessCopyTradeMessage(TByteSpan frame);
  // No guard of its own: what it raises closes the connection.
  void ProcessSarvellMessage(TByteSpan frame);
  // A result of a copy-service instance itself (outer id 21).
  void ProcessCopyInstanceMessageResult(TByteSpan frame);

  // Forgets the brokers with all that was half received for them, and the open searches. Instances and pending copy
  // requests stay.
  void Disconnect();

  // The requests. Each builds one whole frame in the buffer and returns its length, or logs why it cannot and returns
  // 0. Those that take their record without const leave its asset as the server knows it. A copy-trade request that
  // is built gets the next copy message id and becomes a pending copy request, which owns a copy of the record.
  // Wallets.
  std::size_t BuildBrokerNewWalletPacket(TFrameBuffer buffer, const TNewWallet& wallet);
  std::size_t BuildBrokerChangeWalletStatus(TFrameBuffer buffer, const TWalletStatusChange& change);
  std::size_t BuildBrokerRequestHistoryOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request);
  std::size_t BuildBrokerSubscribeTodayOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request);
  std::size_t BuildWalletTransferPacket(TFrameBuffer buffer, const TransferWalletAssetRec& transfer);
  std::size_t BuildWalletActionPacket(TFrameBuffer buffer, const KrovanActionRec& action);
  // copy_trade_requests.cpp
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
  BrokerDecodingRec& GetBrokerDecodingRec(std::int32_t nBrokerID);
  BrokerDecodingRec& GetnInstanceDecodingRec(std::int64_t nInstanceID);
  static AccountDecodingRec& GetAccountDecodingRec(BrokerDecodingRec& rec, const std::string& strAccountID,
                                                   std::int64_t nWalletID);
  WalletStrategyListRec& GetSearchDecodingRec(std::int32_t nRequestID);
  void RemoveSearchDecodingRec(std::int32_t nRequestID);

  // Copy-trade requests. The ids start at 1 and are never reused, not even after a disconnection.
  std::int64_t GetNextCopyMessageID() { return ++m_nLastCopyMessageID; }
  // A fresh entry with the next id, which the caller fills and appends to PendingMessages.
  PendingCopyMessageRec NewPendingMessage() { return {.nMessageID = GetNextCopyMessageID()}; }
  // Null when there is none; valid until the list changes.
  PendingCopyMessageRec* FindPendingMessage(std::int64_t nMessageID);
  std::vector<PendingCopyMessageRec>& PendingMessages() { return m_lstPendingMessages; }

  bool IsReplayExchange(std::uint8_t nBolsa) const;
  TWindowHandle RoutingManagerHandle() const;
  TWindowHandle WalletManagerHandle() const;

  // What the tests look at.
  const std::vector<std::unique_ptr<BrokerDecodingRec>>& Brokers() const { return m_lstBrokers; }
  const std::vector<std::unique_ptr<BrokerDecodingRec>>& Instances() const { return m_lstInstance; }
  const std::vector<WalletStrategyListRec>& Searches() const { return m_lstSearchRequest; }

 private:
  // The handler of one inner type. The reader stands at the body.
  using TDecode = void(BrokerDecodingRec& rec, TKrovanReader& in);

  void ClearBroker(BrokerDecodingRec& rec);

  // The wallet replies.
  TDecode ProcessWalletLoginResult, ProcessWalletResult, ProcessWalletOpenPosition, ProcessRealtimeOperation,
      ProcessHistoryOperation, ProcessWalletMessageResult, ProcessWalletDailyPosition, ProcessWalletList;
  void DeliverReport(BrokerDecodingRec& rec, AccountDecodingRec& account, TKrovanResultType type,
                     const std::string& strSubAccountID, std::int64_t nMessageID, std::int64_t nUserID);
  std::size_t DecodeOperation(TKrovanReader& in, bool bHasSubAccount, std::optional<OperationPerformance>& held,
                              bool& bLastTrade);

  // copy_trade_replies.cpp
  TDecode ProcessCopyTradeMessageResult, ProcessCopyTradeChartHistoryResult, ProcessCopyTradeSummary,
      ProcessCopyTradeWalletDetails, ProcessCopyTradeWalletList, ProcessCopyTradeHistoryResult,
      ProcessCopySubAccountPlanInfo, ProcessCopySubAccountPlanSummary, ProcessCopySignalResumePosition;
  void ReleasePendingMessage(std::int64_t nMessageID, TCopyResultCode code);

  // copy_trade_requests.cpp
  template <class Request>
  std::size_t BuildCopyRequest(std::string_view operation, TFrameBuffer buffer, Request& request,
                               std::int64_t nInstanceID, std::int64_t& nMessageID, TCopyRequestKind kind,
                               TKrovanCopyTradeRequest innerType, auto writeBody);

  // The Sarvell replies.
  void ProcessSearchResult(TKrovanReader& in);
  void ProcessRealTimeData(TKrovanReader& in);

  TKrovanClientProcessor* m_Parent;
  std::vector<std::unique_ptr<BrokerDecodingRec>> m_lstBrokers;
  std::vector<std::unique_ptr<BrokerDecodingRec>> m_lstInstance;
  std::vector<WalletStrategyListRec> m_lstSearchRequest;
  std::vector<PendingCopyMessageRec> m_lstPendingMessages;
  std::int64_t m_nLastCopyMessageID = 0;
};

}  // namespace velmar
