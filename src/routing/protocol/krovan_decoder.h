// Turns the brokers' messages into routing records and hands them to the routing manager; the lists that come in
// several messages are collected here first. The Krovan processor owns it, on the client thread.
// model/routing/krovan_messages.h lists what it posts.
//
// A message is read whole before anything of it is handed on. One that is too short throws, which closes the
// connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/safe_post.h"
#include "model/routing/position_enums.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/protocol/message_histogram.h"

namespace velmar {

class TKrovanClientProcessor;
class TKrovanRiskDecoder;
class TKrovanSubAccountDecoder;
struct KrovanConnectionStateRec;
struct KrovanOrderRec;
struct TKrovanOrderDescription;

class TKrovanProtocolDecoder {
 public:
  // From here on the histogram counts the result messages, by sub-type; below, all messages by inner type.
  static constexpr std::size_t c_nFirstResultSlot = 100;

  explicit TKrovanProtocolDecoder(TKrovanClientProcessor& parent);
  ~TKrovanProtocolDecoder();

  // Each takes a whole frame.
  void ProcessProtocolMessage(TByteSpan frame);
  void ProcessOCOProtocolMessage(TByteSpan frame);
  void ProcessBrokerMessage(TByteSpan frame);
  void ProcessBrokerMessageResult(TByteSpan frame);
  void ProcessTextMessage(TByteSpan frame);
  void ProcessDisableLanguageRobotsMessage(TByteSpan frame);
  void ProcessKrovanMWSimMsg(TByteSpan frame);

  // Forgets the brokers and all that was half received.
  void Disconnect();

  // 0 until the broker has reported its state.
  std::uint8_t ProtocolVersion(std::int32_t nBrokerID);
  TMessageHistogram& Histogram() { return m_MsgTimeHistogram; }
  TKrovanSubAccountDecoder& SubAccounts() { return *m_SubAccounts; }
  TKrovanRiskDecoder& Risk() { return *m_Risk; }

  // What the decoders keep between messages (decoding_state.h), and the decoder of one inner type, for which the
  // reader stands at the body.
  struct AccountDecodingRec;
  struct BrokerDecodingRec;
  using TDecode = void(BrokerDecodingRec& broker, TKrovanReader& in);

  // Null for an empty account id, which it logs as a dropped message.
  static AccountDecodingRec* RequireAccount(BrokerDecodingRec& broker, const std::string& strAccountID,
                                            std::string_view decoder);
  // To the routing manager.
  void Post(TMessageID id, auto&&... payload) const {
    SafePostMessage(RoutingManagerHandle(), id, std::forward<decltype(payload)>(payload)...);
  }

 private:
  struct TInnerDecoder;
  struct TSeriesEnd;

  // krovan_decoder.cpp
  static const TInnerDecoder* FindInnerDecoder(TKrovanBrokerMessage innerType);
  BrokerDecodingRec& GetBrokerDecodingRec(std::int32_t nBrokerID);
  // Null for an empty account id.
  static AccountDecodingRec* GetAccountDecodingRec(BrokerDecodingRec& broker, const std::string& strAccountID);
  void ReportServiceState(const KrovanConnectionStateRec& state, TMessageID id, std::string_view service);
  bool IsReplay(std::uint8_t nBolsa) const;
  TWindowHandle RoutingManagerHandle() const;
  TDecode ProcessLoginResultSignal;

  // krovan_decoder_orders.cpp
  TDecode ProcessMessageResult, ProcessOrder, ProcessOrderTradeList, ProcessOrderEventList, ProcessOrderChecksum,
      ProcessConfirmationRequest;
  bool IsOfToday(const KrovanOrderRec& order) const;
  TKrovanOrderDescription DescribeOrder(const KrovanOrderRec& order) const;
  void DeliverOrder(AccountDecodingRec& account, KrovanOrderRec&& order);

  // krovan_decoder_history.cpp
  TKrovanResultType ProcessKrovanResult(BrokerDecodingRec& broker, TKrovanReader& in);
  std::size_t EndSeries(BrokerDecodingRec& broker, const TSeriesEnd& end);
  std::size_t EndOrderHistory(AccountDecodingRec& account, const TSeriesEnd& end);
  void EndAllOrderHistories(const TSeriesEnd& end);
  static void EndPositions(AccountDecodingRec* account, const TSeriesEnd& end);
  TDecode ProcessOpenPosition, ProcessDailyPosition, ProcessTradeHistory, ProcessTradeChecksum, ProcessRealTimeMargin;

  // krovan_decoder_operations.cpp
  static void EndReport(BrokerDecodingRec& broker, const TSeriesEnd& end);
  TDecode ProcessHistoryOperation, ProcessUpdateOperation, ProcessInvalidateOperation, ProcessPositionModeChange,
      ProcessAccountConfig;

  // krovan_decoder_accounts.cpp
  TDecode ProcessAccountInfo, ProcessAccountInfoList, ProcessBrokerInfo, ProcessBrokerPermissionPacket, ProcessGHPInfo,
      ProcessChangePasswordResult, ProcessQuote, ProcessEasyToBorrowAssets, ProcessRoutes, ProcessSinacorWalletList;

  // krovan_decoder_simulator.cpp
  TDecode ProcessSimRiskUpdate, ProcessSimAssetRuleUpdate, ProcessAssetGroupsUpdate, ProcessSimAccountResetResult;
  void ProcessKrovanSimChangeBalanceMsg(std::int32_t nVersion, TKrovanReader& in);
  void ProcessExchangeLimitTerms(TKrovanReader& in);

  // krovan_decoder_strategies.cpp
  TDecode ProcessStrategyResult, ProcessStrategyOrder, ProcessStrategyChange, ProcessStrategyPosition,
      ProcessActiveOCOStrategyReturnDeprecated, ProcessAllActiveStrategies;
  void CollectActiveStrategies(BrokerDecodingRec& broker, TKrovanReader& in, std::string_view decoder, auto readEntry);

  TKrovanClientProcessor& m_Parent;
  std::vector<std::unique_ptr<BrokerDecodingRec>> m_lstBrokers;
  TMessageHistogram m_MsgTimeHistogram;
  // Held apart, since they read the decoding state declared here.
  std::unique_ptr<TKrovanSubAccountDecoder> m_SubAccounts;
  std::unique_ptr<TKrovanRiskDecoder> m_Risk;
};

}  // namespace velmar
