// The closed operations of performance reports, collected until the result message ends the report, and the answers
// about an asset's position mode and an account's configuration. The Krovan protocol decoder owns it, on the client
// thread.
#pragma once

#include "routing/protocol/krovan_decoder.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

class TKrovanOperationDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using AccountDecodingRec = TKrovanProtocolDecoder::AccountDecodingRec;
  using TSeriesEnd = TKrovanProtocolDecoder::TSeriesEnd;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanOperationDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanOperationDecoder(const TKrovanOperationDecoder&) = delete;
  TKrovanOperationDecoder& operator=(const TKrovanOperationDecoder&) = delete;

  // Hands on the report that the result message ends.
  static void EndReport(BrokerDecodingRec& broker, const TSeriesEnd& end);
  TDecode ProcessHistoryOperation, ProcessUpdateOperation, ProcessInvalidateOperation, ProcessPositionModeChange,
      ProcessAccountConfig;

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar
