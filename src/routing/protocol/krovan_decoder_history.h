// The result message that closes a series, with what the series collected handed on whole, and the messages of open
// and daily positions, trade histories, trade checksums and real-time margins. The Krovan protocol decoder owns it,
// on the client thread.
#pragma once

#include "routing/protocol/krovan_decoder.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

class TKrovanHistoryDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using AccountDecodingRec = TKrovanProtocolDecoder::AccountDecodingRec;
  using TSeriesEnd = TKrovanProtocolDecoder::TSeriesEnd;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanHistoryDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanHistoryDecoder(const TKrovanHistoryDecoder&) = delete;
  TKrovanHistoryDecoder& operator=(const TKrovanHistoryDecoder&) = delete;

  // The result message; gives what it says has ended.
  TKrovanResultType ProcessKrovanResult(BrokerDecodingRec& broker, TKrovanReader& in);
  TDecode ProcessOpenPosition, ProcessDailyPosition, ProcessTradeHistory, ProcessTradeChecksum, ProcessRealTimeMargin;

 private:
  std::size_t EndSeries(BrokerDecodingRec& broker, const TSeriesEnd& end);
  std::size_t EndOrderHistory(AccountDecodingRec& account, const TSeriesEnd& end);
  void EndAllOrderHistories(const TSeriesEnd& end);
  static void EndPositions(AccountDecodingRec* account, const TSeriesEnd& end);

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar
