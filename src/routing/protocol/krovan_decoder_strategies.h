// What the server reports about OCO strategies: results, their orders, changes and positions, and the lists of an
// account's active strategies, collected until their status closes them. The Krovan protocol decoder owns it, on the
// client thread.
#pragma once

#include <string_view>

#include "routing/protocol/krovan_decoder.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

class TKrovanStrategyDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using AccountDecodingRec = TKrovanProtocolDecoder::AccountDecodingRec;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanStrategyDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanStrategyDecoder(const TKrovanStrategyDecoder&) = delete;
  TKrovanStrategyDecoder& operator=(const TKrovanStrategyDecoder&) = delete;

  TDecode ProcessStrategyResult, ProcessStrategyOrder, ProcessStrategyChange, ProcessStrategyPosition,
      ProcessActiveOCOStrategyReturnDeprecated, ProcessAllActiveStrategies;

 private:
  void CollectActiveStrategies(BrokerDecodingRec& broker, TKrovanReader& in, std::string_view decoder, auto readEntry);

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar
