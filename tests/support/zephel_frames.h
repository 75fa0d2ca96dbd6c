// The frames of a market-data server by name, for tests to script what it sends. The ids are written here from the
// protocol, not taken from the library, so that a wrong id there shows as a failing test instead of passing with it.
#pragma once

#include <cstdint>

#include "sandbox/wire.h"
#include "sandbox/zephel/framing.h"

namespace velmar::test::zephel {

using sandbox::TFields;

// The ids of what the server sends.
enum class TReply : std::uint8_t {
  FastTicker = 0,
  DailySignal = 1,
  ClockSignal = 3,
  TradeCancel = 7,
  TickerState = 21,
  TheoreticalPrice = 22,
  TickerList = 23,
  AgentsSummary = 28,
  AgentTrade = 29,
  AgentTradeCancel = 30,
  AgentTradeHistory = 31,
  BookAddOffer = 37,
  ProtocolDescriptor = 40,
  PriceFullBook = 44,
  NewTinyBook = 46,
  IndexComposition = 48,
  RankingList = 50,
  RankingFull = 51,
  RankingNew = 52,
  RankingUpdate = 53,
  ProcessAdjusts = 54,
  CloseMessage = 55,
  TrevaneRankingFull = 67,
  ReplayRequestResult = 70,
  ReplayStatusResult = 72,
  AssetRemove = 73,
  ExchangeInfo = 74,
  SerieChecksum = 78,
  ReplayRoomResult = 79,
  SerieHistory = 81,
  SerieQuote = 82,
  SerieQuoteDelete = 83,
  SerieProgress = 85,
  SecurityList = 89,
  TickerInfo = 90,
  AssetMomentPrice = 96,
  RankingDelete = 97,
  ImpliedVolatility = 99,
  ExchangeTypeList = 102,
  ExchangeRankingFull = 103,
  ExchangeRankingNew = 104,
  ExchangeRankingUpdate = 105,
  AssetRanking = 106,
  SubscribeResponse = 107,
  SerieTrade = 108,
  HardLogout = 110,
  AssetSSRInfo = 112,
  OutdatedSerie = 113,
  ExchangeCertificate = 114,
  AssetStateList = 116,
  MarketTotal = 117,
  IcebergInfo = 119,
};

inline TBytes Reply(TReply id, const TFields& body = {}) {
  return sandbox::ZephelReply(static_cast<std::uint8_t>(id), body);
}

// The server's time, a date-time.
inline TBytes ClockSignal(double dtNow) { return Reply(TReply::ClockSignal, TFields().Double(dtNow)); }

// The scales of an asset: the number that the server gives it, and its price multiplier and digits.
struct ProtocolDescriptor {
  std::int64_t nNumber = 1;
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  std::int64_t nMultiplier = 100;
  std::int64_t nDigits = 2;

  TBytes Bytes() const {
    return Reply(TReply::ProtocolDescriptor,
                 TFields().VarInt(nNumber).VarText(strTicker).U8(nExchange).VarInt(nMultiplier).VarInt(nDigits));
  }
};

}  // namespace velmar::test::zephel
