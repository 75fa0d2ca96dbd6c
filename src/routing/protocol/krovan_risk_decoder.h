// What the brokers' messages say of risk: the broker's risk rules of each account and its prefixes, its risk groups
// and the history of both, margin states, limits and the positions watched for zeroing, and the user's own risk
// rules and their summary. The risk accounts and groups collected in the broker's decoding state are handed to the
// routing manager whole. The Krovan protocol decoder owns it, on the client thread; its decoders are entries of the
// decoder's table of inner types.
#pragma once

#include "routing/protocol/krovan_decoder.h"

namespace velmar {

class TKrovanRiskDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanRiskDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanRiskDecoder(const TKrovanRiskDecoder&) = delete;
  TKrovanRiskDecoder& operator=(const TKrovanRiskDecoder&) = delete;

  TDecode ProcessRiskAccount, ProcessRiskPrefix, ProcessRiskGroup, ProcessRiskHistoryResult, ProcessRiskInfoMargem,
      ProcessUpdateRiskLimits, ProcessRiskZeroingMonitor, ProcessVelmarRiskInnerInfo, ProcessVelmarRiskInnerSummary;

 private:
  void PostRiskAccounts(BrokerDecodingRec& broker);
  void PostRiskGroups(BrokerDecodingRec& broker);

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar
