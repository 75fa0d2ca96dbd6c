// What comes back about orders: the results of requests, the reports, their executions and events, the checksums of
// an account's orders and the server's questions to the user. A report that has executions waits for them in the
// account's decoding state. The Krovan protocol decoder owns it, on the client thread; the decoder's table of inner
// types leads here.
#pragma once

#include "routing/protocol/krovan_decoder.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

struct KrovanOrderRec;
struct TKrovanOrderDescription;

class TKrovanOrderDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using AccountDecodingRec = TKrovanProtocolDecoder::AccountDecodingRec;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanOrderDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanOrderDecoder(const TKrovanOrderDecoder&) = delete;
  TKrovanOrderDecoder& operator=(const TKrovanOrderDecoder&) = delete;

  // Takes a whole frame.
  void ProcessBrokerMessageResult(TByteSpan frame);
  TDecode ProcessMessageResult, ProcessOrder, ProcessOrderTradeList, ProcessOrderEventList, ProcessOrderChecksum,
      ProcessConfirmationRequest;

 private:
  bool IsOfToday(const KrovanOrderRec& order) const;
  TKrovanOrderDescription DescribeOrder(const KrovanOrderRec& order) const;
  void DeliverOrder(AccountDecodingRec& account, KrovanOrderRec&& order);

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar
