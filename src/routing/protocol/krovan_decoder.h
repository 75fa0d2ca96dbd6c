// Turns the brokers' messages into routing records and hands them to the routing manager; the lists that come in
// several messages are collected here first. The Krovan processor owns it, on the client thread.
// model/routing/krovan_messages.h lists what it posts.
//
// The decoder keeps the state of each broker and finds the decoder of a message's inner type in one table; the
// families of messages are decoded by classes of their own that it owns and gives out: orders, series and positions,
// operations, accounts, the simulator and strategies, sub-accounts and risk.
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

class TKrovanAccountDecoder;
class TKrovanClientProcessor;
class TKrovanHistoryDecoder;
class TKrovanOperationDecoder;
class TKrovanOrderDecoder;
class TKrovanRiskDecoder;
class TKrovanSimulatorDecoder;
class TKrovanStrategyDecoder;
class TKrovanSubAccountDecoder;
struct KrovanConnectionStateRec;

class TKrovanProtocolDecoder {
 public:
  // From here on the histogram counts the result messages, by sub-type; below, all messages by inner type.
  static constexpr std::size_t c_nFirstResultSlot = 100;

  explicit TKrovanProtocolDecoder(TKrovanClientProcessor& parent);
  ~TKrovanProtocolDecoder();

  // Each takes a whole frame. The results of requests go to Orders(), the risk service's answers to Simulator().
  void ProcessProtocolMessage(TByteSpan frame);
  void ProcessOCOProtocolMessage(TByteSpan frame);
  // Timed from nStart, the processor's reading of the clock as the frame came in; gives the reading that ends it.
  std::int64_t ProcessBrokerMessage(TByteSpan frame, std::int64_t nStart);
  void ProcessTextMessage(TByteSpan frame);
  void ProcessDisableLanguageRobotsMessage(TByteSpan frame);

  // Forgets the brokers and all that was half received.
  void Disconnect();

  // 0 until the broker has reported its state.
  std::uint8_t ProtocolVersion(std::int32_t nBrokerID);
  TMessageHistogram& Histogram() { return m_MsgTimeHistogram; }
  TKrovanOrderDecoder& Orders() { return *m_Orders; }
  TKrovanHistoryDecoder& History() { return *m_History; }
  TKrovanOperationDecoder& Operations() { return *m_Operations; }
  TKrovanAccountDecoder& Accounts() { return *m_Accounts; }
  TKrovanSimulatorDecoder& Simulator() { return *m_Simulator; }
  TKrovanStrategyDecoder& Strategies() { return *m_Strategies; }
  TKrovanSubAccountDecoder& SubAccounts() { return *m_SubAccounts; }
  TKrovanRiskDecoder& Risk() { return *m_Risk; }

  // What the decoders keep between messages (decoding_state.h), and the decoder of one inner type, for which the
  // reader stands at the body.
  struct AccountDecodingRec;
  struct BrokerDecodingRec;
  struct TSeriesEnd;
  using TDecode = void(BrokerDecodingRec& broker, TKrovanReader& in);

  // For the families' decoders.
  BrokerDecodingRec& GetBrokerDecodingRec(std::int32_t nBrokerID);
  // Null for an empty account id.
  static AccountDecodingRec* GetAccountDecodingRec(BrokerDecodingRec& broker, const std::string& strAccountID);
  // Null for an empty account id, which it logs as a dropped message.
  static AccountDecodingRec* RequireAccount(BrokerDecodingRec& broker, const std::string& strAccountID,
                                            std::string_view decoder);
  bool IsReplay(std::uint8_t nBolsa) const;
  TKrovanClientProcessor& Processor() const { return m_Parent; }
  // To the routing manager.
  void Post(TMessageID id, auto&&... payload) const {
    SafePostMessage(RoutingManagerHandle(), id, std::forward<decltype(payload)>(payload)...);
  }

 private:
  struct TInnerDecoder;

  static const TInnerDecoder* FindInnerDecoder(TKrovanBrokerMessage innerType);
  void ReportServiceState(const KrovanConnectionStateRec& state, TMessageID id, std::string_view service);
  TWindowHandle RoutingManagerHandle() const;
  TDecode ProcessLoginResultSignal;

  TKrovanClientProcessor& m_Parent;
  std::vector<std::unique_ptr<BrokerDecodingRec>> m_lstBrokers;
  TMessageHistogram m_MsgTimeHistogram;
  // Held apart, since they read the decoding state declared here.
  std::unique_ptr<TKrovanOrderDecoder> m_Orders;
  std::unique_ptr<TKrovanHistoryDecoder> m_History;
  std::unique_ptr<TKrovanOperationDecoder> m_Operations;
  std::unique_ptr<TKrovanAccountDecoder> m_Accounts;
  std::unique_ptr<TKrovanSimulatorDecoder> m_Simulator;
  std::unique_ptr<TKrovanStrategyDecoder> m_Strategies;
  std::unique_ptr<TKrovanSubAccountDecoder> m_SubAccounts;
  std::unique_ptr<TKrovanRiskDecoder> m_Risk;
};

}  // namespace velmar
