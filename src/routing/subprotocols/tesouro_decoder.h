// The treasury-bond service on the routing connection: the user's bond orders out, and the service's markets, bonds,
// orders and results in. The Krovan processor owns one and uses it on its client thread. Results go to the routing
// manager, except the lists of markets and bonds, which go to the main message window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/safe_post.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/subprotocols/subprotocol_inner_types.h"

namespace velmar {

class TKrovanClientProcessor;
struct TransactionTitleRec;

class TTesouroProtocolDecoder {
 public:
  explicit TTesouroProtocolDecoder(TKrovanClientProcessor& parent);
  ~TTesouroProtocolDecoder();

  // A frame of outer id 11: the broker id, the inner type and the body.
  void ProcessTesouroMessage(TByteSpan frame);
  // A frame of outer id 4 that carries the state of the treasury service.
  void ProcessProtocolMessage(TByteSpan frame);

  // Forgets every list half received.
  void Disconnect() { ClearData(); }
  void ClearData();

  TWindowHandle RoutingManagerHandle() const;

  // The order as one frame of outer id 9, its length returned. An account or password with a character that one byte
  // cannot hold, or a frame too long for the buffer, is logged and not built: the result is 0.
  static std::size_t BuildNewTesouroOrderPacket(TFrameBuffer buffer, const TransactionTitleRec& order);

 private:
  struct AccountDecodingRec;
  struct BrokerDecodingRec;
  struct TInnerDecoder;
  using TDecode = void(BrokerDecodingRec& broker, TKrovanReader& in);

  static const TInnerDecoder* FindInnerDecoder(TKrovanTesouroMessage innerType);
  BrokerDecodingRec& GetBrokerDecoding(std::int32_t nBrokerID);
  static AccountDecodingRec& GetAccountDecoding(BrokerDecodingRec& broker, const std::string& strAccountID);
  void Post(TMessageID id, auto&&... payload) const {
    SafePostMessage(RoutingManagerHandle(), id, std::forward<decltype(payload)>(payload)...);
  }

  TDecode ProcessTesouroLoginResult, ProcessTesouroResult, ProcessTesouroMarket, ProcessTesouroTitle,
      ProcessTesouroListEnd, ProcessTesouroInfo, ProcessTesouroUserOrder;

  TKrovanClientProcessor& m_Parent;
  std::vector<std::unique_ptr<BrokerDecodingRec>> m_lstBrokers;
};

}  // namespace velmar
