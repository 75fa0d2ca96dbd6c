// The wallet and Sarvell protocols of the routing connection: turns their frames into wallet records and hands them to
// the routing manager's wallet side, and keeps the lists that arrive in several messages. It owns the copy-trade
// protocol of the copy service's instances (CopyTrade()). The Krovan processor owns it, on the client thread; no lock
// is taken.
//
// What leaves goes through the wallet operations of IRoteamentoManager, or as a post to the routing manager's or the
// wallet manager's window (model/routing/krovan_messages.h lists the payloads); the receiver owns it from then on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/safe_post.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/wallet_records.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/subprotocols/copy_trade_protocol.h"
#include "routing/subprotocols/subprotocol_inner_types.h"
#include "routing/subprotocols/wallet_decoding_state.h"

namespace velmar {

class TKrovanClientProcessor;

class TWalletProtocolDecoder {
 public:
  using AccountDecodingRec = WalletAccountDecodingRec;
  using BrokerDecodingRec = WalletBrokerDecodingRec;

  // Null parent only in tests of the parts that need none.
  explicit TWalletProtocolDecoder(TKrovanClientProcessor* parent);
  ~TWalletProtocolDecoder();
  TWalletProtocolDecoder(const TWalletProtocolDecoder&) = delete;
  TWalletProtocolDecoder& operator=(const TWalletProtocolDecoder&) = delete;

  // Each takes a whole frame.
  void ProcessProtocolMessage(TByteSpan frame);
  void ProcessSarvellProtocolMessage(TByteSpan frame);
  void ProcessWalletMessage(TByteSpan frame);
  // No guard of its own: what it raises closes the connection.
  void ProcessSarvellMessage(TByteSpan frame);

  // Forgets the brokers with all that was half received for them, and the open searches, and what the copy-trade
  // protocol half received. Instances and pending copy requests stay.
  void Disconnect();

  // The copy-trade protocol of the instances of the copy service.
  TCopyTradeProtocol& CopyTrade() { return m_CopyTrade; }

  // The wallet requests. Each builds one whole frame in the buffer and returns its length, or logs why it cannot and
  // returns 0.
  std::size_t BuildBrokerNewWalletPacket(TFrameBuffer buffer, const TNewWallet& wallet);
  std::size_t BuildBrokerChangeWalletStatus(TFrameBuffer buffer, const TWalletStatusChange& change);
  std::size_t BuildBrokerRequestHistoryOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request);
  std::size_t BuildBrokerSubscribeTodayOperationsPacket(TFrameBuffer buffer, const RequestPerformance& request);
  std::size_t BuildWalletTransferPacket(TFrameBuffer buffer, const TransferWalletAssetRec& transfer);
  std::size_t BuildWalletActionPacket(TFrameBuffer buffer, const KrovanActionRec& action);

  // Created on first use.
  BrokerDecodingRec& GetBrokerDecodingRec(std::int32_t nBrokerID);
  static AccountDecodingRec& GetAccountDecodingRec(BrokerDecodingRec& rec, const std::string& strAccountID,
                                                   std::int64_t nWalletID);
  WalletStrategyListRec& GetSearchDecodingRec(std::int32_t nRequestID);
  void RemoveSearchDecodingRec(std::int32_t nRequestID);

  bool IsReplayExchange(std::uint8_t nBolsa) const;
  TWindowHandle RoutingManagerHandle() const;
  TWindowHandle WalletManagerHandle() const;

  // What the tests look at.
  const std::vector<std::unique_ptr<BrokerDecodingRec>>& Brokers() const { return m_lstBrokers; }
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

  // The Sarvell replies.
  void ProcessSearchResult(TKrovanReader& in);
  void ProcessRealTimeData(TKrovanReader& in);

  TKrovanClientProcessor* m_Parent;
  std::vector<std::unique_ptr<BrokerDecodingRec>> m_lstBrokers;
  std::vector<WalletStrategyListRec> m_lstSearchRequest;
  TCopyTradeProtocol m_CopyTrade{*this};
};

}  // namespace velmar
