// What the brokers' messages say of risk: the broker's risk rules of each account and its prefixes, its risk groups
// and the history of both, margin states, limits and the positions watched for zeroing, and the user's own risk
// rules and their summary. The risk accounts and groups collected in the broker's decoding state are handed to the
// routing manager whole. The Krovan protocol decoder owns it, on the client thread.
#pragma once

#include <string_view>

#include "routing/protocol/krovan_decoder.h"

namespace velmar {

class TKrovanRiskDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanRiskDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanRiskDecoder(const TKrovanRiskDecoder&) = delete;
  TKrovanRiskDecoder& operator=(const TKrovanRiskDecoder&) = delete;

  // The decoder of a risk inner type, or null. The reader stands at the body.
  struct TInnerDecoder {
    TKrovanBrokerMessage nInnerType;
    TDecode TKrovanRiskDecoder::*Decode;
    // With one, a bad message is reported under it and dropped, and the connection stays up.
    std::string_view strErrorPrefix = {};
  };
  static const TInnerDecoder* FindInnerDecoder(TKrovanBrokerMessage innerType);

 private:
  void PostRiskAccounts(BrokerDecodingRec& broker);
  void PostRiskGroups(BrokerDecodingRec& broker);
  TDecode ProcessRiskAccount, ProcessRiskPrefix, ProcessRiskGroup, ProcessRiskHistoryResult, ProcessRiskInfoMargem,
      ProcessUpdateRiskLimits, ProcessRiskZeroingMonitor, ProcessVelmarRiskInnerInfo, ProcessVelmarRiskInnerSummary;

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar
