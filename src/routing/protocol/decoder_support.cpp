#include "routing/protocol/decoder_support.h"

#include "logging/silent_error.h"
#include "model/routing/position_records.h"
#include "platform/compression.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {

// The state of a service, from the frame's start:
//    4  byte     service
//    5  int64    broker id, its low 32 bits
//   13  byte     state, TBrokerConnectionState
//   14  byte     protocol version
KrovanConnectionStateRec DecodeConnectionState(TByteSpan frame) {
  KrovanConnectionStateRec state;
  TKrovanReader::OfFrame(frame).Fields(Reserved{1}, As<std::int64_t>(state.nBrokerID), state.State, state.nVersion);
  return state;
}

bool ReconnectWithoutVersion(const KrovanConnectionStateRec& state, TKrovanClientProcessor& processor,
                             std::string_view service) {
  if (state.State != TBrokerConnectionState::hcsBrokerConnected || state.nVersion != 0) return false;
  TExceptionObject::SilentException(
      &processor, fmt::format("{} conectado com protocolo versão 0, BrokerID={}", service, state.nBrokerID));
  processor.Reconnect();
  return true;
}

namespace {

TAccPosRec ReadSide(TKrovanReader& in, bool bPresent) {
  TAccPosRec side{.Side = TOrderSide::bosUnknown, .nQtd = 0, .dAvgPrice = 0};
  if (bPresent) in.Fields(side.Side, side.nQtd, side.dAvgPrice);
  return side;
}

}  // namespace

// The head of an open position:
//   account            str8
//   sub-account        str8
//   full list          byte     it belongs to a list that a result message ends
//   ticker             str8     as the library knows the asset
//   exchange           byte
//   has intraday       byte
//   has consolidated   byte
//   has yesterday's    byte
//   price status       byte     TPriceStatus
//   quantity status    byte     TSwingQtdStatus
//   and the sides that it has, in that order: side, byte (TOrderSide); quantity, int64; average price, double
bool ReadOpenPositionHead(TKrovanReader& in, AccountOpenPositionRec& position) {
  bool bFull = false, bHasIntraday = false, bHasConsolidated = false;
  in.Fields(position.strAccountID, position.strSubAccountID, bFull);
  in.AssetInto(position.AssetID, AnsiStr8);
  in.Fields(bHasIntraday, bHasConsolidated, position.bHasYeasterdayCons, position.tpPriceStatus, position.sqsQtdStatus);
  position.apIntraday = ReadSide(in, bHasIntraday);
  position.apConsolidated = ReadSide(in, bHasConsolidated);
  position.apYeasterdayCons = ReadSide(in, position.bHasYeasterdayCons);
  return bFull;
}

// The head of a day's totals:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   full list          byte     it belongs to a list that a result message ends
//   ticker             str8, Latin-1   as the library knows the asset
//   exchange           byte
//   bought today       int64
//   sold today         int64
//   average buy        double
//   average sell       double
//   price status       byte     TPriceStatus
//   quantity status    byte     TSwingQtdStatus
//   consolidated buy   int64
//   consolidated sell  int64
//   their averages     double, double
bool ReadDailyPositionHead(TKrovanReader& in, AccountTotalPositionRec& position) {
  bool bFull = false;
  in.Fields(Wide(position.strAccountID), Wide(position.strSubAccountID), bFull);
  in.AssetInto(position.AssetID, Str8);
  in.Fields(position.nIntradayBuyQtd, position.nIntradaySellQtd, position.dIntradayBuyAvgPrice,
            position.dIntradaySellAvgPrice, position.tpPriceStatus, position.sqsQtdStatus, position.nConsolBuyQtd,
            position.nConsolSellQtd, position.dConsolBuyAvgPrice, position.dConsolSellAvgPrice);
  return bFull;
}

TInflatedBlock::TInflatedBlock(TByteSpan compressed) { Inflate(compressed); }

// A compressed list:
//   inflated size      int32    at most the block's capacity
//   entries            int32    no more than the inflated bytes can hold
//   compressed bytes   uint16 count, and that many bytes of a zlib stream
TInflatedBlock::TInflatedBlock(TKrovanReader& in, std::size_t& nCount) {
  const std::int32_t nStatedSize = in.Int32();
  const std::int32_t nStatedCount = in.Int32();
  if (nStatedSize < 0 || std::cmp_greater(nStatedSize, m_arBytes.size())) {
    throw EZDecompressionError(fmt::format("Invalid block size {}", nStatedSize));
  }
  Inflate(in.Bytes(in.Word()));
  nCount = Reader().CheckedCount(nStatedCount);
}

void TInflatedBlock::Inflate(TByteSpan compressed) {
  if (!compressed.empty()) m_nSize = InflateInto(compressed, m_arBytes);
}

}  // namespace velmar
