// Simulator accounts, their risk, asset rules and asset groups, and the answers of the server's risk service:
// balance changes, exchange limits and challenges. The Krovan protocol decoder owns it, on the client thread.
#pragma once

#include <cstdint>

#include "routing/protocol/krovan_decoder.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

class TKrovanSimulatorDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using AccountDecodingRec = TKrovanProtocolDecoder::AccountDecodingRec;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanSimulatorDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanSimulatorDecoder(const TKrovanSimulatorDecoder&) = delete;
  TKrovanSimulatorDecoder& operator=(const TKrovanSimulatorDecoder&) = delete;

  TDecode ProcessSimRiskUpdate, ProcessSimAssetRuleUpdate, ProcessAssetGroupsUpdate, ProcessSimAccountResetResult;
  // Takes a whole frame.
  void ProcessKrovanMWSimMsg(TByteSpan frame);

 private:
  void ProcessKrovanSimChangeBalanceMsg(std::int32_t nVersion, TKrovanReader& in);
  void ProcessExchangeLimitTerms(TKrovanReader& in);

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar
