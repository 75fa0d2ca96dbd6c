// The frames of a market-data server by name, for tests to script what it sends and what a client sends it. The ids
// are written here from the protocol, not taken from the library, so that a wrong id there shows as a failing test
// instead of passing with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/wire.h"
#include "sandbox/zephel/framing.h"

namespace velmar::test::zephel {

using sandbox::TBytes;
using sandbox::TFields;

// The ids of what the server sends.
enum class TReply : std::uint8_t {
  FastTicker = 0,
  DailySignal = 1,
  ClockSignal = 3,
  LoginResult = 6,
  TradeCancel = 7,
  OfferBook = 15,
  TickerState = 21,
  TheoreticalPrice = 22,
  TickerList = 23,
  AgentsSummary = 28,
  AgentTrade = 29,
  AgentTradeCancel = 30,
  AgentTradeHistory = 31,
  BookAddOffer = 37,
  BookEditOffer = 38,
  BookDeleteOffer = 39,
  ProtocolDescriptor = 40,
  PriceAddPrice = 41,
  PriceEditPrice = 42,
  PriceDeletePrice = 43,
  PriceFullBook = 44,
  NewTinyBook = 46,
  IndexList = 47,
  IndexComposition = 48,
  RankingList = 50,
  RankingFull = 51,
  RankingNew = 52,
  RankingUpdate = 53,
  ProcessAdjusts = 54,
  CloseMessage = 55,
  AckReply = 65,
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
  ServerTimezone = 91,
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

constexpr std::uint8_t Id(TReply id) { return static_cast<std::uint8_t>(id); }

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

// One ranking of an exchange as the ranking list names it.
struct RankingEntry {
  std::int32_t nID = 1;
  std::uint8_t nCriterion = 1;
  std::string strLabel = "Volume";
};

// A part of an exchange's ranking list: the last-part flag, the exchange, then each ranking's number, criterion and
// label.
struct RankingList {
  bool bIsLast = true;
  std::uint8_t nExchange = 'B';
  std::vector<RankingEntry> lstRankings = {RankingEntry{}};

  TBytes Bytes() const {
    auto fields = TFields().U8(bIsLast).U8(nExchange);
    for (const auto& ranking : lstRankings) fields.VarInt(ranking.nID).U8(ranking.nCriterion).VarText(ranking.strLabel);
    return Reply(TReply::RankingList, fields);
  }
};

// A part of a ranking's full asset list: the last-part flag, the exchange, the ranking's number, then its tickers.
struct RankingFull {
  bool bIsLast = true;
  std::uint8_t nExchange = 'B';
  std::int32_t nID = 1;
  std::vector<std::string> lstTickers = {"PETR4"};

  TBytes Bytes() const {
    auto fields = TFields().U8(bIsLast).U8(nExchange).VarInt(nID);
    for (const auto& ticker : lstTickers) fields.VarText(ticker);
    return Reply(TReply::RankingFull, fields);
  }
};

// An asset entering a ranking: the exchange, the ranking's number, the asset's position and its ticker.
struct RankingNew {
  std::uint8_t nExchange = 'B';
  std::int32_t nID = 1;
  std::int32_t nPosition = 1;
  std::string strTicker = "PETR4";

  TBytes Bytes() const {
    return Reply(TReply::RankingNew, TFields().U8(nExchange).VarInt(nID).VarInt(nPosition).VarText(strTicker));
  }
};

// An asset moving within a ranking: the exchange, the ranking's number, the old position and the new one.
struct RankingUpdate {
  std::uint8_t nExchange = 'B';
  std::int32_t nID = 1;
  std::int32_t nPosition = 1;
  std::int32_t nNewPosition = 1;

  TBytes Bytes() const {
    return Reply(TReply::RankingUpdate, TFields().U8(nExchange).VarInt(nID).VarInt(nPosition).VarInt(nNewPosition));
  }
};

// An asset leaving a ranking: the exchange, the ranking's number, the position it leaves, the new position and its
// ticker.
struct RankingDelete {
  std::uint8_t nExchange = 'B';
  std::int32_t nID = 1;
  std::int32_t nDeletePosition = 1;
  std::int32_t nNewPosition = 0;
  std::string strTicker = "PETR4";

  TBytes Bytes() const {
    return Reply(TReply::RankingDelete,
                 TFields().U8(nExchange).VarInt(nID).VarInt(nDeletePosition).VarInt(nNewPosition).VarText(strTicker));
  }
};

// One asset of an index: its ticker, its participation and its theoretical quantity, both with four decimals.
struct IndexComponent {
  std::string strTicker = "PETR4";
  std::int64_t nParticipation = 125'000;
  std::int64_t nQuantity = 10'000;
};

// A part of an index's composition: the last-part flag, the components' exchange, the index's name and its reduction
// factor with four decimals, then the components.
struct IndexComposition {
  bool bIsLast = true;
  std::uint8_t nExchange = 'B';
  std::string strIndex = "IBOV";
  std::int64_t nFactor = 25'000;
  std::vector<IndexComponent> lstComponents = {IndexComponent{}};

  TBytes Bytes() const {
    auto fields = TFields().U8(bIsLast).U8(nExchange).VarText(strIndex).VarInt(nFactor);
    for (const auto& component : lstComponents)
      fields.VarText(component.strTicker).VarInt(component.nParticipation).VarInt(component.nQuantity);
    return Reply(TReply::IndexComposition, fields);
  }
};

// One item of a security list: an unused 16-bit value, the exchange, the ticker, then what the list's kind adds (a
// nice name, a validity date, an option's strike ...).
struct SecurityListItem {
  std::uint16_t nUnused = 0;
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";
  TFields Extra = TFields().VarText("Name");
};

// A part of the answer to a security-list request: the request's id, the answer's kind, the item count (by default
// that of the items), the items and the last-part flag.
struct SecurityList {
  std::int64_t nRequestID = 1;
  std::int32_t nKind = 8;
  std::optional<std::uint16_t> nCount;
  std::vector<SecurityListItem> lstItems = {SecurityListItem{}};
  bool bIsLast = true;

  TBytes Bytes() const {
    auto fields = TFields().VarInt(nRequestID).VarInt(nKind).U16(nCount.value_or(lstItems.size()));
    for (const auto& item : lstItems)
      fields.U16(item.nUnused).U8(item.nExchange).VarText(item.strTicker).Append(item.Extra);
    return Reply(TReply::SecurityList, fields.U8(bIsLast));
  }
};

// A trade between two agents: the ticker, the exchange, the trade's date-time written as its decimal digits
// (ddmmyyyyhhnnsszzz), its number, price, quantity and volume, the buying and the selling agent, and the trade's type.
struct AgentTrade {
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nNumber = 9;
  double dPrice = 30.5;
  std::int64_t nQuantity = 100;
  double dVolume = 3050;
  std::int32_t nBuyAgent = 3;
  std::int32_t nSellAgent = 8;
  std::uint8_t nTradeType = 2;

  TBytes Bytes() const {
    return Reply(TReply::AgentTrade, TFields()
                                         .VarText(strTicker)
                                         .U8(nExchange)
                                         .VarInt(nDate)
                                         .VarInt(nNumber)
                                         .Double(dPrice)
                                         .VarInt(nQuantity)
                                         .Double(dVolume)
                                         .VarInt(nBuyAgent)
                                         .VarInt(nSellAgent)
                                         .U8(nTradeType));
  }
};

// The cancel of an agent trade: the exchange, the agent, the trade's date-time and number, and the ticker.
struct AgentTradeCancel {
  std::uint8_t nExchange = 'B';
  std::int32_t nAgent = 3;
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nNumber = 9;
  std::string strTicker = "PETR4";

  TBytes Bytes() const {
    return Reply(TReply::AgentTradeCancel,
                 TFields().U8(nExchange).VarInt(nAgent).VarInt(nDate).VarInt(nNumber).VarText(strTicker));
  }
};

// A full trade of an asset's trade series: the asset's number, the flags word (bit 0x8000: quantities already scaled),
// the full flag, then every field in the order of its flag bits: date-time (ddmmyyyyhhnnsszzz), trade number, raw
// price, raw volume, quantity, buying and selling agent, trade type.
struct SerieFullTrade {
  std::int64_t nAsset = 7;
  std::uint32_t nFlags = 0;
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nNumber = 10;
  std::int64_t nPrice = 3025;
  std::int64_t nVolume = 100;
  std::int64_t nQuantity = 3;
  std::int64_t nBuyAgent = 85;
  std::int64_t nSellAgent = 2'000'000;
  std::uint8_t nTradeType = 2;

  // What follows the asset's number.
  TFields Payload() const {
    return TFields()
        .U32(nFlags)
        .U8(1)
        .VarInt(nDate)
        .VarInt(nNumber)
        .VarInt(nPrice)
        .VarInt(nVolume)
        .VarInt(nQuantity)
        .VarInt(nBuyAgent)
        .VarInt(nSellAgent)
        .U8(nTradeType);
  }
  TBytes Bytes() const { return Reply(TReply::SerieTrade, TFields().VarInt(nAsset).Append(Payload())); }
};

// What an exchange is: its letter and name, whether it replays another exchange and which one; newer servers add the
// crypto flag, then the deferred flag and, for a deferred exchange, its delay in seconds.
struct ExchangeInfo {
  std::uint8_t nExchange = 'I';
  std::string strName = "R";
  bool bReplay = true;
  std::uint8_t nReplayOriginalExchange = 'B';
  std::optional<bool> bIsCripto;
  std::optional<bool> bIsDeferred;
  std::optional<std::int64_t> nDeferringSeconds;

  TBytes Bytes() const {
    auto fields = TFields().U8(nExchange).VarText(strName).U8(bReplay).U8(nReplayOriginalExchange);
    if (bIsCripto) fields.U8(*bIsCripto);
    if (bIsDeferred) fields.U8(*bIsDeferred);
    if (nDeferringSeconds) fields.VarInt(*nDeferringSeconds);
    return Reply(TReply::ExchangeInfo, fields);
  }
};

// An algorithm that an agent is seen to run on one side: its type, its state, its size, and when it started and
// stopped.
struct AgentAlgorithm {
  std::uint8_t nType = 0;
  std::uint8_t nState = 0;
  double dSize = 0;
  double dtStart = 0;
  double dtStop = 0;
};

// The figures of an agent, of the whole day and of the last fifteen minutes.
struct AgentFigures {
  std::int64_t nWorseBuy = 0;
  std::int64_t nWorseSell = 0;
  std::int64_t nBuyVolume = 0;
  std::int64_t nSellVolume = 0;
  std::int64_t nDailyVolume = 0;
  std::int64_t nAggressionBalance = 0;

  TFields Fields() const {
    return TFields()
        .I64(nWorseBuy)
        .I64(nWorseSell)
        .I64(nBuyVolume)
        .I64(nSellVolume)
        .I64(nDailyVolume)
        .I64(nAggressionBalance);
  }
};

// One agent's record in an agent ranking, after what names its asset: the agent, the day's figures, the average
// volume, its positions by aggression balance, buy share, sell share, worse buy and worse sell, the algorithms it runs
// on the buy and the sell side, and the figures of the last fifteen minutes.
struct AgentRankingLine {
  std::int32_t nAgent = 3;
  AgentFigures Day;
  double dAvgVolume = 0;
  std::array<std::uint8_t, 5> Positions{};
  AgentAlgorithm BuyAlgorithm, SellAlgorithm;
  AgentFigures Last15;

  TFields Fields() const {
    auto fields = TFields().I32(nAgent).Append(Day.Fields()).Double(dAvgVolume);
    for (const auto position : Positions) fields.U8(position);
    for (const auto& algorithm : {BuyAlgorithm, SellAlgorithm}) {
      fields.U8(algorithm.nType)
          .U8(algorithm.nState)
          .Double(algorithm.dSize)
          .Double(algorithm.dtStart)
          .Double(algorithm.dtStop);
    }
    return fields.Append(Last15.Fields());
  }
};

// A part of the agent ranking of one asset: the exchange, the ticker, the last-part flag, then the agents' records as
// one zlib stream.
struct AgentRankingOfAsset {
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";
  bool bIsLast = true;
  TBytes Stream;

  TBytes Bytes() const {
    return Reply(TReply::AssetRanking, TFields().U8(nExchange).Text16(strTicker).U8(bIsLast).Raw(Stream));
  }
};

// A part of the agent ranking of all assets: the last-part flag, then the records, each with its asset, as one zlib
// stream.
struct AgentRankingOfAll {
  bool bIsLast = true;
  TBytes Stream;

  TBytes Bytes() const { return Reply(TReply::TrevaneRankingFull, TFields().U8(bIsLast).Raw(Stream)); }
};

// The kinds of what the implied-volatility service sends.
enum class TIVKind : std::uint8_t { Message = 2, Update = 3, History = 4 };

// The head of an implied-volatility text or update: what it is about, the ticker, the exchange and, for a maturity,
// its date code.
struct IVRankHead {
  std::uint8_t nType = 0;
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  std::optional<std::int64_t> nMaturity;

  TFields Fields(TIVKind kind) const {
    auto fields = TFields().U8(static_cast<std::uint8_t>(kind)).U8(nType).VarText(strTicker).U8(nExchange);
    if (nMaturity) fields.VarInt(*nMaturity);
    return fields;
  }
};

// A text of the implied-volatility service about an asset.
struct IVRankMessage {
  IVRankHead Head;
  std::string strMsg;

  TBytes Bytes() const { return Reply(TReply::ImpliedVolatility, Head.Fields(TIVKind::Message).VarText(strMsg)); }
};

// A new value of the implied-volatility service for an asset.
struct IVRankUpdate {
  IVRankHead Head;
  double dValue = 0;

  TBytes Bytes() const { return Reply(TReply::ImpliedVolatility, Head.Fields(TIVKind::Update).Double(dValue)); }
};

// One day of an implied-volatility history: its date-time and its close.
struct IVRankHistoryItem {
  double dtDate = 0;
  double dClose = 0;
};

// A part of the answer to an implied-volatility history request: the request's id, an unused 16-bit value, the
// last-part flag, the item count (by default that of the items) and the items.
struct IVRankHistory {
  std::int64_t nRequestID = 1;
  std::uint16_t nUnused = 0;
  bool bIsLast = true;
  std::optional<std::uint16_t> nCount;
  std::vector<IVRankHistoryItem> lstItems;

  TBytes Bytes() const {
    auto fields = TFields()
                      .U8(static_cast<std::uint8_t>(TIVKind::History))
                      .VarInt(nRequestID)
                      .U16(nUnused)
                      .U8(bIsLast)
                      .U16(nCount.value_or(lstItems.size()));
    for (const auto& item : lstItems) fields.Double(item.dtDate).Double(item.dClose);
    return Reply(TReply::ImpliedVolatility, fields);
  }
};

// The price of an asset at a moment: the ticker, the exchange, the moment and the price.
struct AssetMomentPrice {
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  double dtDate = 0;
  double dPrice = 0;

  TBytes Bytes() const {
    return Reply(TReply::AssetMomentPrice, TFields().VarText(strTicker).U8(nExchange).Double(dtDate).Double(dPrice));
  }
};

// One value of an exchange ranking: its column, then the value, an integer of eight bytes in column 0 (the count) and
// a double in any other.
struct ExchangeRankingValue {
  std::uint16_t nColumn = 3;
  double dValue = 0;
};

// The values of an exchange ranking's row: their count, then each value.
inline TFields ExchangeRankingValues(const std::vector<ExchangeRankingValue>& values) {
  auto fields = TFields().U16(values.size());
  for (const auto& value : values) {
    fields.U16(value.nColumn);
    value.nColumn == 0 ? fields.I64(static_cast<std::int64_t>(value.dValue)) : fields.Double(value.dValue);
  }
  return fields;
}

// One exchange's row of a full exchange ranking: the exchange, then its values.
struct ExchangeRankingRow {
  std::uint8_t nExchange = 'B';
  std::vector<ExchangeRankingValue> lstValues;
};

// A full exchange ranking in one packet: the last-packet flag, the ranking's number, then the rows.
struct ExchangeRankingFull {
  bool bIsLast = true;
  std::uint16_t nRankID = 5;
  std::vector<ExchangeRankingRow> lstRows;

  TBytes Bytes() const {
    auto fields = TFields().U8(bIsLast).U16(nRankID);
    for (const auto& row : lstRows) fields.U8(row.nExchange).Append(ExchangeRankingValues(row.lstValues));
    return Reply(TReply::ExchangeRankingFull, fields);
  }
};

using TExchangeRankingBlocks = std::vector<std::vector<ExchangeRankingValue>>;

// A change of an exchange ranking's row: its head, then blocks of values.
inline TBytes ExchangeRankingChange(TReply id, TFields head, const TExchangeRankingBlocks& blocks) {
  for (const auto& block : blocks) head.Append(ExchangeRankingValues(block));
  return Reply(id, head);
}

// A new row of an exchange ranking: the ranking's number, the row's position and its exchange, then blocks of values.
struct ExchangeRankingNew {
  std::uint16_t nRankID = 5;
  std::int64_t nFirst = 1;
  std::uint8_t nExchange = 'B';
  TExchangeRankingBlocks lstBlocks;

  TBytes Bytes() const {
    return ExchangeRankingChange(TReply::ExchangeRankingNew, TFields().U16(nRankID).VarInt(nFirst).U8(nExchange),
                                 lstBlocks);
  }
};

// A row of an exchange ranking that moves: the ranking's number, the old position and the new one, then blocks of
// values.
struct ExchangeRankingUpdate {
  std::uint16_t nRankID = 5;
  std::int64_t nFirst = 1;
  std::int64_t nSecond = 2;
  TExchangeRankingBlocks lstBlocks;

  TBytes Bytes() const {
    return ExchangeRankingChange(TReply::ExchangeRankingUpdate, TFields().U16(nRankID).VarInt(nFirst).VarInt(nSecond),
                                 lstBlocks);
  }
};

// One kind of exchange ranking: its number, its type and its label.
struct ExchangeRankingType {
  std::uint16_t nRankID = 1;
  std::uint8_t nType = 1;
  std::string strLabel = "Volume";
};

// A part of the list of exchange-ranking kinds: the last-part flag, then the kinds.
struct ExchangeTypeList {
  bool bIsLast = true;
  std::vector<ExchangeRankingType> lstTypes = {ExchangeRankingType{}};

  TBytes Bytes() const {
    auto fields = TFields().U8(bIsLast);
    for (const auto& type : lstTypes) fields.U16(type.nRankID).U8(type.nType).VarText(type.strLabel);
    return Reply(TReply::ExchangeTypeList, fields);
  }
};

// The trades and the volume of one part of a market.
struct MarketPart {
  std::int64_t nTrades = 0;
  double dVolume = 0;
};

// A market's totals: an unused byte, the exchange, the date code, then the total, forward, options and cash trades
// and volumes.
struct MarketTotal {
  std::uint8_t nUnused = 0;
  std::uint8_t nExchange = 'B';
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  MarketPart Total, Forward, Options, Cash;

  TBytes Bytes() const {
    auto fields = TFields().U8(nUnused).U8(nExchange).VarInt(nDate);
    for (const auto& part : {Total, Forward, Options, Cash}) fields.VarInt(part.nTrades).Double(part.dVolume);
    return Reply(TReply::MarketTotal, fields);
  }
};

// One asset of an asset-state list: its ticker and exchange, whether it enters the state or leaves it, and its
// security type.
struct AssetStateEntry {
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  bool bAdded = true;
  std::uint8_t nSecurity = 1;
};

// The assets that enter or leave a state: the state, the entry count (by default that of the entries) and the
// entries.
struct AssetStateList {
  std::uint8_t nState = 0;
  std::optional<std::uint16_t> nCount;
  std::vector<AssetStateEntry> lstEntries = {AssetStateEntry{}};

  TBytes Bytes() const {
    auto fields = TFields().U8(nState).U16(nCount.value_or(lstEntries.size()));
    for (const auto& entry : lstEntries)
      fields.Text16(entry.strTicker).U8(entry.nExchange).U8(entry.bAdded).U8(entry.nSecurity);
    return Reply(TReply::AssetStateList, fields);
  }
};

// An iceberg order of an asset: the asset's number, the version, the offer, the trade number, the first order, the
// book operation, the previous order, the side, the price, the quantity, the agent and the date code.
struct IcebergInfo {
  std::int64_t nAsset = 7;
  std::uint8_t nVersion = 2;
  std::int64_t nOfferID = 11;
  std::int64_t nTradeNumber = 12;
  std::int64_t nFirstOrderID = 13;
  std::uint8_t nBookOperation = 4;
  std::int64_t nPreviousOrderID = 14;
  std::uint8_t nSide = 1;
  double dPrice = 36.75;
  std::int64_t nQuantity = 500;
  std::int64_t nAgent = 308;
  std::int64_t nDate = 31'01'2024'10'00'00'000;

  TBytes Bytes() const {
    return Reply(TReply::IcebergInfo, TFields()
                                          .VarInt(nAsset)
                                          .U8(nVersion)
                                          .VarInt(nOfferID)
                                          .VarInt(nTradeNumber)
                                          .VarInt(nFirstOrderID)
                                          .U8(nBookOperation)
                                          .VarInt(nPreviousOrderID)
                                          .U8(nSide)
                                          .Double(dPrice)
                                          .VarInt(nQuantity)
                                          .VarInt(nAgent)
                                          .VarInt(nDate));
  }
};

// A short-sale restriction of an asset: the asset's number and the action.
struct AssetSSRInfo {
  std::int64_t nAsset = 7;
  std::uint8_t nAction = 1;

  TBytes Bytes() const { return Reply(TReply::AssetSSRInfo, TFields().VarInt(nAsset).U8(nAction)); }
};

// The tags of a ticker's information that the tests send by name; a tag the client does not know goes by its number.
enum class TTickerTag : std::uint16_t {
  Status = 1,
  Change = 2,
  Lot = 9,
  TickSizeDenominator = 11,
  MinPriceIncrement = 12,
  Description = 18,
  Underlying = 26,
  Validity = 29,
  StrikePrice = 30,
  ContractMultiplier = 90,
};

// One tag of a ticker's information: its number, the length of its value, then the value. A text tag has no length of
// its own: its value is a text, which states its length.
struct TickerInfoTag {
  std::uint16_t nTag = 9;
  TFields Value;
  bool bSized = true;

  static TickerInfoTag Of(TTickerTag tag, const TFields& value) {
    return {.nTag = static_cast<std::uint16_t>(tag), .Value = value};
  }
  static TickerInfoTag Text(TTickerTag tag, std::string_view text) {
    return {.nTag = static_cast<std::uint16_t>(tag), .Value = TFields().Text16(text), .bSized = false};
  }

  TFields Fields() const {
    TFields fields = TFields().U16(nTag);
    if (bSized) fields.U16(Value.Size());
    return fields.Append(Value);
  }
};

// The underlying assets of a ticker as the tag of number 26 holds them: how many the ticker has, how many this tag
// holds (by default those that it lists), then each one's ticker and share, a price.
struct TickerInfoUnderlying {
  std::uint16_t nTotal = 1;
  std::optional<std::uint16_t> nCount;
  std::vector<std::pair<std::string, std::int64_t>> lstAssets;

  TickerInfoTag Tag() const {
    auto value = TFields().U16(nTotal).U16(nCount.value_or(lstAssets.size()));
    for (const auto& [ticker, share] : lstAssets) value.Text16(ticker).VarInt(share);
    return TickerInfoTag::Of(TTickerTag::Underlying, value);
  }
};

// A part of a ticker's information: the request's id (-1 when the server pushes it), the final-part flag, the ticker
// and its exchange, the tag count (by default that of the tags), the tags and whatever follows them.
struct TickerInfo {
  std::int64_t nRequestID = -1;
  bool bIsFinal = true;
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  std::optional<std::uint16_t> nCount;
  std::vector<TickerInfoTag> lstTags;
  TFields After;

  TBytes Bytes() const {
    auto fields =
        TFields().VarInt(nRequestID).U8(bIsFinal).Text16(strTicker).U8(nExchange).U16(nCount.value_or(lstTags.size()));
    for (const auto& tag : lstTags) fields.Append(tag.Fields());
    return Reply(TReply::TickerInfo, fields.Append(After));
  }
};

// One result of a ticker search, in the zlib block of its answer: the record's length (by default its own), the
// exchange, the ticker, the name, the close, the variation and the contract's status, then what newer servers add.
struct TickerSearchResult {
  std::optional<std::uint8_t> nLength;
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";
  std::string strName = "Name";
  double dClose = 30;
  double dVariation = 1;
  std::uint8_t nContract = 4;
  TFields Extra;

  TFields Fields() const {
    const auto record =
        TFields().U8(nExchange).Text8(strTicker).Text8(strName).Double(dClose).Double(dVariation).U8(nContract);
    return TFields().U8(nLength.value_or(1 + record.Size() + Extra.Size())).Append(record).Append(Extra);
  }
};

// One agent's line of an agent summary: the agent, then the volume (a currency, in ten-thousandths) and the quantity
// it bought and those it sold.
struct AgentSummaryLine {
  std::int32_t nAgent = 3;
  std::int64_t nVolumeBuy = 0;
  std::int64_t nQuantityBuy = 0;
  std::int64_t nVolumeSell = 0;
  std::int64_t nQuantitySell = 0;
};

// The zlib block of a part of an exchange's agent summary: the line count (by default that of the lines), the
// exchange, the date-time, then the lines.
struct AgentsSummaryBlock {
  std::optional<std::int32_t> nCount;
  std::uint8_t nExchange = 'B';
  double dtDate = 0;
  std::vector<AgentSummaryLine> lstLines = {AgentSummaryLine{}};

  TFields Fields() const {
    auto fields = TFields().I32(nCount.value_or(lstLines.size())).U8(nExchange).Double(dtDate);
    for (const auto& line : lstLines) {
      fields.I32(line.nAgent).I64(line.nVolumeBuy).I64(line.nQuantityBuy).I64(line.nVolumeSell).I64(line.nQuantitySell);
    }
    return fields;
  }
};

// One trade of an agent's history: its date-time and number, the price, the quantity, the volume, the buying and
// the selling agent, and the trade's type.
struct AgentHistoryTrade {
  double dtDate = 0;
  std::uint32_t nNumber = 1;
  double dPrice = 30.5;
  std::uint32_t nQuantity = 100;
  double dVolume = 3050;
  std::int32_t nBuyAgent = 3;
  std::int32_t nSellAgent = 8;
  std::uint8_t nTradeType = 2;
};

// The zlib block of a part of an agent's trade history: the trade count (by default that of the trades), the
// exchange, the agent, the ticker, then the trades.
struct AgentTradeHistoryBlock {
  std::optional<std::int32_t> nCount;
  std::uint8_t nExchange = 'B';
  std::int32_t nAgent = 3;
  std::string strTicker = "PETR4";
  std::vector<AgentHistoryTrade> lstTrades = {AgentHistoryTrade{}};

  TFields Fields() const {
    auto fields = TFields().I32(nCount.value_or(lstTrades.size())).U8(nExchange).I32(nAgent).Text8(strTicker);
    for (const auto& trade : lstTrades) {
      fields.Double(trade.dtDate)
          .U32(trade.nNumber)
          .Double(trade.dPrice)
          .U32(trade.nQuantity)
          .Double(trade.dVolume)
          .I32(trade.nBuyAgent)
          .I32(trade.nSellAgent)
          .U8(trade.nTradeType);
    }
    return fields;
  }
};

// A part of the list of indexes: the last-part flag, an unused byte, then the indexes' names.
struct IndexList {
  bool bIsLast = true;
  std::uint8_t nUnused = 0;
  std::vector<std::string> lstIndexes = {"IBOV"};

  TBytes Bytes() const {
    auto fields = TFields().U8(bIsLast).U8(nUnused);
    for (const auto& index : lstIndexes) fields.VarText(index);
    return Reply(TReply::IndexList, fields);
  }
};

// What an option adds to its item of a security list: its validity's date code, the strike's decimals, the strike,
// the exercise style and the side.
struct SecurityListOption {
  std::int64_t nValidity = 31'01'2024'10'00'00'000;
  std::uint8_t nStrikeDigits = 1;
  std::int64_t nStrike = 305;
  std::uint8_t nExerciseStyle = 1;
  std::uint8_t nSide = 1;

  TFields Fields() const {
    return TFields().VarInt(nValidity).U8(nStrikeDigits).VarInt(nStrike).U8(nExerciseStyle).U8(nSide);
  }
};

// An asset that the server removes: by its number, or, with the number -1, by its exchange and ticker.
struct AssetRemove {
  std::int64_t nAsset = -1;
  std::optional<std::uint8_t> nExchange;
  std::string strTicker;

  TBytes Bytes() const {
    auto fields = TFields().VarInt(nAsset);
    if (nExchange) fields.U8(*nExchange).VarText(strTicker);
    return Reply(TReply::AssetRemove, fields);
  }
};

// The answer to a replay request: the replay exchange, the ticker that the server replays the asset as, the replay's
// number, whether it was granted and the server's message.
struct ReplayRequestResult {
  std::uint8_t nExchange = 'I';
  std::string strTicker = "PETR4+77";
  std::int64_t nReplayID = 77;
  bool bResult = true;
  std::string strMsg;

  TBytes Bytes() const {
    return Reply(TReply::ReplayRequestResult,
                 TFields().U8(nExchange).VarText(strTicker).VarInt(nReplayID).U8(bResult).VarText(strMsg));
  }
};

// The state of a replay: the replay exchange, the replay's number, its status, progress and speed, and the date-time
// it starts at; with a start, whether it can go back.
struct ReplayStatusResult {
  std::uint8_t nExchange = 'I';
  std::int64_t nReplayID = 77;
  std::uint8_t nStatus = 0;
  std::int64_t nProgress = 100;
  std::int64_t nSpeed = 1;
  double dtStart = 0;
  std::optional<bool> bCanGoBack;

  TBytes Bytes() const {
    auto fields =
        TFields().U8(nExchange).VarInt(nReplayID).U8(nStatus).VarInt(nProgress).VarInt(nSpeed).Double(dtStart);
    if (bCanGoBack) fields.U8(*bCanGoBack);
    return Reply(TReply::ReplayStatusResult, fields);
  }
};

// One asset of a replay room: the original ticker and the reference exchange, the replayed ticker and the replay
// exchange, the replayed day's date code, the replay's number, status, speed and progress.
struct ReplayRoomAsset {
  std::string strOriginal = "PETR4";
  std::uint8_t nReferenceExchange = 'B';
  std::string strReplayed = "PETR4+1";
  std::uint8_t nReplayExchange = 'I';
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nReplayID = 1;
  std::uint8_t nStatus = 0;
  std::int64_t nSpeed = 2;
  std::int64_t nProgress = 50;
};

// A part of a replay room's asset list: an unused byte and number, the kind of room answer (4, the asset list), the
// last-part flag, then the assets.
struct ReplayRoomAssetList {
  std::uint8_t nUnused = 0;
  std::int64_t nUnusedNumber = 0;
  bool bIsLast = true;
  std::vector<ReplayRoomAsset> lstAssets = {ReplayRoomAsset{}};

  TBytes Bytes() const {
    constexpr std::uint8_t c_nAssetList = 4;
    auto fields = TFields().U8(nUnused).VarInt(nUnusedNumber).U8(c_nAssetList).U8(bIsLast);
    for (const auto& asset : lstAssets) {
      fields.VarText(asset.strOriginal)
          .U8(asset.nReferenceExchange)
          .VarText(asset.strReplayed)
          .U8(asset.nReplayExchange)
          .VarInt(asset.nDate)
          .VarInt(asset.nReplayID)
          .U8(asset.nStatus)
          .VarInt(asset.nSpeed)
          .VarInt(asset.nProgress);
    }
    return Reply(TReply::ReplayRoomResult, fields);
  }
};

// A series by its level, offset and factor.
struct SerieKey {
  std::uint8_t nLevel = 1;
  std::int32_t nOffset = 1;
  std::int32_t nFactor = 1;
};

// One trade of a history packet: its date-time and number, the price, the quantity, the volume, the buying and the
// selling agent, and the trade's type.
struct PackedTrade {
  double dtDate = 0;
  std::uint32_t nNumber = 1;
  double dPrice = 30;
  std::int64_t nQuantity = 100;
  double dVolume = 3000;
  std::int32_t nBuyAgent = 1;
  std::int32_t nSellAgent = 2;
  std::uint8_t nTradeType = 2;

  TFields Fields() const {
    return TFields()
        .Double(dtDate)
        .U32(nNumber)
        .Double(dPrice)
        .I64(nQuantity)
        .Double(dVolume)
        .I32(nBuyAgent)
        .I32(nSellAgent)
        .U8(nTradeType);
  }
};

// The zlib block of a history packet: the item count of the whole answer, the series, the kind of its items, the
// exchange and the ticker, the series' last trade (date-time and number), then the items.
struct SerieHistoryBlock {
  std::uint32_t nTotal = 1;
  SerieKey Serie;
  std::uint8_t nKind = 0;
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";
  double dtLastTrade = 0;
  std::uint32_t nLastTrade = 0;
  TFields Items;

  TFields Fields() const {
    return TFields()
        .U32(nTotal)
        .U8(Serie.nLevel)
        .I32(Serie.nOffset)
        .I32(Serie.nFactor)
        .U8(nKind)
        .U8(nExchange)
        .Text8(strTicker)
        .Double(dtLastTrade)
        .U32(nLastTrade)
        .Append(Items);
  }
};

// One day's checksum of a series: the day's date code, the checksum and the number of items.
struct SerieChecksumItem {
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nChecksum = 1;
  std::int64_t nSize = 450;
};

// A part of the checksums of a series: the last-part flag, the ticker and exchange, the series, its last item (date
// code and number), then the days.
struct SerieChecksum {
  bool bIsLast = true;
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  SerieKey Serie;
  std::int64_t nLastDate = 31'01'2024'10'00'00'000;
  std::int64_t nLastNumber = 5;
  std::vector<SerieChecksumItem> lstDays = {SerieChecksumItem{}};

  TBytes Bytes() const {
    auto fields = TFields()
                      .U8(bIsLast)
                      .VarText(strTicker)
                      .U8(nExchange)
                      .U8(Serie.nLevel)
                      .VarInt(Serie.nOffset)
                      .VarInt(Serie.nFactor)
                      .VarInt(nLastDate)
                      .VarInt(nLastNumber);
    for (const auto& day : lstDays) fields.VarInt(day.nDate).VarInt(day.nChecksum).VarInt(day.nSize);
    return Reply(TReply::SerieChecksum, fields);
  }
};

// How far the server is with a series of an asset: the asset's number, the series and, in a progress, the share done.
// A notice of an outdated series has no share.
struct SerieProgress {
  std::int64_t nAsset = 7;
  SerieKey Serie;
  std::optional<std::int64_t> nProgress;

  TBytes Bytes(TReply id = TReply::SerieProgress) const {
    auto fields = TFields().VarInt(nAsset).U8(Serie.nLevel).VarInt(Serie.nOffset).VarInt(Serie.nFactor);
    if (nProgress) fields.VarInt(*nProgress);
    return Reply(id, fields);
  }
};

// The result of a login, one code: 0 lets the user in.
inline TBytes LoginResult(std::uint8_t nResult = 0) { return Reply(TReply::LoginResult, TFields().U8(nResult)); }

// The server's time zone, in minutes.
inline TBytes ServerTimezone(std::int32_t nMinutes) { return Reply(TReply::ServerTimezone, TFields().I32(nMinutes)); }

// The server ends the session for good: an unused byte, the result code, the message and, from newer servers, the
// action the user is to take.
struct HardLogout {
  std::uint8_t nUnused = 0;
  std::uint8_t nResult = 6;
  std::string strMessage;
  std::optional<std::uint8_t> nActionType;

  TBytes Bytes() const {
    auto fields = TFields().U8(nUnused).U8(nResult).Text16(strMessage);
    if (nActionType) fields.U8(*nActionType);
    return Reply(TReply::HardLogout, fields);
  }
};

// The answer to a subscription: the layout (0, with the request's id), the request's id, the result and the server's
// message.
struct SubscribeResponse {
  std::uint8_t nLayout = 0;
  std::int64_t nRequestID = 1;
  std::uint8_t nResult = 0;
  std::string strMessage;

  TBytes Bytes() const {
    return Reply(TReply::SubscribeResponse, TFields().U8(nLayout).VarInt(nRequestID).U8(nResult).Text16(strMessage));
  }
};

// A message about one asset: the asset's number, then what the message carries.
inline TBytes AssetReply(TReply id, std::int64_t nAsset, const TFields& body) {
  return Reply(id, TFields().VarInt(nAsset).Append(body));
}

// The fields of an offer that a message carries, each there or not: the price, the quantity, the agent, the date code
// and the offer's id. The flags byte names those that are there.
struct OfferFields {
  std::optional<std::int64_t> nPrice;
  std::optional<std::int64_t> nQuantity;
  std::optional<std::int64_t> nAgent;
  std::optional<std::int64_t> nDate;
  std::optional<std::int64_t> nOfferID;

  std::uint8_t Flags() const {
    return (nPrice ? 0x10 : 0) | (nQuantity ? 0x08 : 0) | (nAgent ? 0x04 : 0) | (nDate ? 0x02 : 0) |
           (nOfferID ? 0x01 : 0);
  }
  TFields Fields() const {
    TFields fields;
    for (const auto& field : {nPrice, nQuantity, nAgent, nDate, nOfferID}) {
      if (field) fields.VarInt(*field);
    }
    return fields;
  }
};

// An offer added to the book: the flags (0x40 for values that are not differences from the last addition, 0x20 when
// the side is there, then the offer's fields), the position, the side when it is there (1 for buy), and the fields.
struct BookAddOffer {
  std::int64_t nAsset = 7;
  bool bAbsolute = false;
  std::int64_t nPosition = 0;
  std::optional<bool> bBuy;
  OfferFields Offer;

  TFields Payload() const {
    auto fields = TFields().U8((bAbsolute ? 0x40 : 0) | (bBuy ? 0x20 : 0) | Offer.Flags()).VarInt(nPosition);
    if (bBuy) fields.U8(*bBuy);
    return fields.Append(Offer.Fields());
  }
  TBytes Bytes() const { return AssetReply(TReply::BookAddOffer, nAsset, Payload()); }
};

// An offer changed in place: the flags of its fields, the side (1 for buy), the position and the fields.
struct BookEditOffer {
  std::int64_t nAsset = 7;
  bool bBuy = true;
  std::int64_t nPosition = 1;
  OfferFields Offer;

  TBytes Bytes() const {
    return AssetReply(TReply::BookEditOffer, nAsset,
                      TFields().U8(Offer.Flags()).U8(bBuy).VarInt(nPosition).Append(Offer.Fields()));
  }
};

// Offers or price levels that leave a book: the side (1 for buy), the position, and whether all down to it go or only
// that one.
struct BookDeletion {
  std::int64_t nAsset = 7;
  bool bBuy = true;
  std::int64_t nPosition = 1;
  bool bDownTo = false;

  TBytes Bytes(TReply id) const { return AssetReply(id, nAsset, TFields().U8(bBuy).VarInt(nPosition).U8(bDownTo)); }
};

// A part of a full offer book, all of one side: the last-part flag, the side (1 for buy), then each offer's flags and
// fields, the first of the part absolute and each other a difference from the one before it.
struct OfferBookPart {
  std::int64_t nAsset = 7;
  bool bIsLast = true;
  bool bBuy = true;
  std::vector<OfferFields> lstOffers;

  TBytes Bytes() const {
    auto fields = TFields().U8(bIsLast).U8(bBuy);
    for (const auto& offer : lstOffers) fields.U8(offer.Flags()).Append(offer.Fields());
    return AssetReply(TReply::OfferBook, nAsset, fields);
  }
};

// A price level added to the price book: the side (1 for buy), the position, the price, the quantity and the count of
// offers.
struct PriceBookAdd {
  std::int64_t nAsset = 7;
  bool bBuy = true;
  std::int64_t nPosition = 1;
  std::int64_t nPrice = 1000;
  std::int64_t nQuantity = 2;
  std::int64_t nCount = 3;

  TBytes Bytes() const {
    return AssetReply(TReply::PriceAddPrice, nAsset,
                      TFields().U8(bBuy).VarInt(nPosition).VarInt(nPrice).VarInt(nQuantity).VarInt(nCount));
  }
};

// A price level that changes: the side (1 for buy), the position, the quantity and the count of offers.
struct PriceBookEdit {
  std::int64_t nAsset = 7;
  bool bBuy = true;
  std::int64_t nPosition = 1;
  std::int64_t nQuantity = 5;
  std::int64_t nCount = 4;

  TBytes Bytes() const {
    return AssetReply(TReply::PriceEditPrice, nAsset,
                      TFields().U8(bBuy).VarInt(nPosition).VarInt(nQuantity).VarInt(nCount));
  }
};

// One level of a full price book: its price, quantity and count of offers.
struct PriceLevel {
  std::int64_t nPrice = 1000;
  std::int64_t nQuantity = 2;
  std::int64_t nCount = 3;
};

// A part of a full price book, all of one side: the last-part flag, the side (1 for buy), then the levels, the first
// of the part absolute and each other a difference from the one before it.
struct PriceBookPart {
  std::int64_t nAsset = 7;
  bool bIsLast = true;
  bool bBuy = true;
  std::vector<PriceLevel> lstLevels = {PriceLevel{}};

  TBytes Bytes() const {
    auto fields = TFields().U8(bIsLast).U8(bBuy);
    for (const auto& level : lstLevels) fields.VarInt(level.nPrice).VarInt(level.nQuantity).VarInt(level.nCount);
    return AssetReply(TReply::PriceFullBook, nAsset, fields);
  }
};

// The best offer of one side: the side (1 for buy), the price, the quantity in lots and, when it is no difference
// from the last one, the full flag.
struct TinyBook {
  std::int64_t nAsset = 7;
  bool bBuy = true;
  std::int64_t nPrice = 1000;
  std::int64_t nLots = 5;
  std::optional<bool> bFull = true;

  TFields Payload() const {
    auto fields = TFields().U8(bBuy).VarInt(nPrice).VarInt(nLots);
    if (bFull) fields.U8(*bFull);
    return fields;
  }
  TBytes Bytes() const { return AssetReply(TReply::NewTinyBook, nAsset, Payload()); }
};

// The theoretical price of an auction and its quantity.
struct AuctionPrice {
  std::int64_t nAsset = 7;
  std::int64_t nPrice = 1000;
  std::int64_t nQuantity = 5;

  TBytes Bytes() const {
    return AssetReply(TReply::TheoreticalPrice, nAsset, TFields().VarInt(nPrice).VarInt(nQuantity));
  }
};

// The state of an asset: the state, the date code since when, and the reason of the change.
struct AssetState {
  std::int64_t nAsset = 7;
  std::uint8_t nState = 4;
  std::int64_t nSince = 31'01'2024'10'00'00'000;
  std::uint8_t nReason = 2;

  TFields Payload() const { return TFields().U8(nState).VarInt(nSince).U8(nReason); }
  TBytes Bytes() const { return AssetReply(TReply::TickerState, nAsset, Payload()); }
};

// A cancelled trade: its date code and number.
struct CancelledTrade {
  std::int64_t nAsset = 7;
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nNumber = 9;

  TBytes Bytes() const { return AssetReply(TReply::TradeCancel, nAsset, TFields().VarInt(nDate).VarInt(nNumber)); }
};

// A trade of a trade series that updates the last one: the flags word naming the fields that it carries (see
// SerieFullTrade), the full flag, off, then those fields, as differences.
struct SerieTradeUpdate {
  std::int64_t nAsset = 7;
  std::uint32_t nFlags = 0;
  TFields Fields;

  TFields Payload() const { return TFields().U32(nFlags).U8(0).Append(Fields); }
  TBytes Bytes() const { return AssetReply(TReply::SerieTrade, nAsset, Payload()); }
};

// An item of a series: the mask of the fields that an update carries, the series, the item's type, the full flag,
// then the fields.
struct SerieQuote {
  std::int64_t nAsset = 7;
  std::int64_t nMask = 0;
  SerieKey Serie;
  std::uint8_t nType = 2;
  bool bFull = true;
  TFields Fields;

  // What follows the asset's number.
  TFields Payload() const {
    return TFields()
        .I64(nMask)
        .U8(Serie.nLevel)
        .VarInt(Serie.nOffset)
        .VarInt(Serie.nFactor)
        .U8(nType)
        .U8(bFull)
        .Append(Fields);
  }
  TBytes Bytes() const { return AssetReply(TReply::SerieQuote, nAsset, Payload()); }
};

// A whole bar of a daily series (level 2, type 1), in the order of the wire: the date code, the day's prices, volume,
// quantity and trades, the open contracts and the settlement, the aggressors' volumes, quantities and trades, the type
// of the last trade and its quantity, the correction flag, the mark price, then the pre-market and the after-market,
// each its prices, volume, quantity, trades and buyers' and sellers' volumes, quantities and trades, then the bar's
// type and the date again. Each number's default is its place among the 45 values after the date, so that a test
// can tell them apart; the two one-byte values hold the byte that a varint of their place would be.
struct DailyBar {
  std::int64_t nAsset = 7;
  std::int64_t nMask = 0;  // see SerieQuote
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nOpen = 1, nHigh = 2, nLow = 3, nClose = 4, nVolume = 5, nQuantity = 6, nTrades = 7;
  std::int64_t nOpenContracts = 8, nSettlement = 9;
  std::int64_t nBuyerVolume = 10, nSellerVolume = 11, nBuyerQuantity = 12, nSellerQuantity = 13;
  std::int64_t nBuyerTrades = 14, nSellerTrades = 15;
  std::uint8_t nTradeType = 0x80 | 16;
  std::int64_t nLastTradeQuantity = 17;
  std::uint8_t nCorrection = 0x80 | 18;
  std::int64_t nMarkPrice = 19;
  std::array<std::int64_t, 13> arPreMarket = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  std::array<std::int64_t, 13> arAfterMarket = {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45};
  std::uint8_t nType = 2;

  TFields Fields() const {
    TFields fields = TFields()
                         .VarInt(nDate)
                         .VarInt(nOpen)
                         .VarInt(nHigh)
                         .VarInt(nLow)
                         .VarInt(nClose)
                         .VarInt(nVolume)
                         .VarInt(nQuantity)
                         .VarInt(nTrades)
                         .VarInt(nOpenContracts)
                         .VarInt(nSettlement)
                         .VarInt(nBuyerVolume)
                         .VarInt(nSellerVolume)
                         .VarInt(nBuyerQuantity)
                         .VarInt(nSellerQuantity)
                         .VarInt(nBuyerTrades)
                         .VarInt(nSellerTrades)
                         .U8(nTradeType)
                         .VarInt(nLastTradeQuantity)
                         .U8(nCorrection)
                         .VarInt(nMarkPrice);
    for (const std::int64_t value : arPreMarket) fields.VarInt(value);
    for (const std::int64_t value : arAfterMarket) fields.VarInt(value);
    return fields.U8(nType).VarInt(nDate);
  }
  TBytes Bytes() const {
    return SerieQuote{.nAsset = nAsset, .nMask = nMask, .Serie = {.nLevel = 2}, .nType = 1, .Fields = Fields()}.Bytes();
  }
};

// A whole bar of a bar series (type 2; a minute bar by default), in the order of the wire: the date code, the quote
// number, the prices, volume, quantity and trades, the aggressors' volumes, quantities and trades, the quote type and
// the date again. Each number's default is its place among the 14 values after the date, so that a test can tell them
// apart; the quote type is a regular trade's.
struct MinuteBar {
  std::int64_t nAsset = 7;
  SerieKey Serie;
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nQuoteNumber = 1, nOpen = 2, nMax = 3, nMin = 4, nClose = 5, nVolume = 6, nQuantity = 7, nTrades = 8;
  std::int64_t nBuyerVolume = 9, nSellerVolume = 10, nBuyerQuantity = 11, nSellerQuantity = 12;
  std::int64_t nBuyerTrades = 13, nSellerTrades = 14;
  std::uint8_t nQuoteType = 2;

  TFields Fields() const {
    return TFields()
        .VarInt(nDate)
        .VarInt(nQuoteNumber)
        .VarInt(nOpen)
        .VarInt(nMax)
        .VarInt(nMin)
        .VarInt(nClose)
        .VarInt(nVolume)
        .VarInt(nQuantity)
        .VarInt(nTrades)
        .VarInt(nBuyerVolume)
        .VarInt(nSellerVolume)
        .VarInt(nBuyerQuantity)
        .VarInt(nSellerQuantity)
        .VarInt(nBuyerTrades)
        .VarInt(nSellerTrades)
        .U8(nQuoteType)
        .VarInt(nDate);
  }
  TBytes Bytes() const { return SerieQuote{.nAsset = nAsset, .Serie = Serie, .nType = 2, .Fields = Fields()}.Bytes(); }
};

// An item that leaves a series: the series, and the item's date code and number.
struct SerieQuoteDelete {
  std::int64_t nAsset = 7;
  SerieKey Serie;
  std::int64_t nDate = 31'01'2024'10'00'00'000;
  std::int64_t nNumber = 1;

  TBytes Bytes() const {
    return AssetReply(
        TReply::SerieQuoteDelete, nAsset,
        TFields().U8(Serie.nLevel).VarInt(Serie.nOffset).VarInt(Serie.nFactor).VarInt(nDate).VarInt(nNumber));
  }
};

// What a client sends, for tests that play the client against a server or check what the client sends. These ids
// have nothing to do with those of the replies.
enum class TRequest : std::uint8_t {
  PlayerSubscription = 24,
  AgentSummarySubscription = 26,
  IndexList = 33,
  IndexComposition = 34,
  RankingList = 36,
  Adjustments = 40,
  RankingSubscription = 37,
  RankingUnsubscription = 38,
  OfferBookSubscription = 48,
  PriceBookSubscription = 52,
  AckRequest = 58,
  TrevaneRanking = 64,
  TrevaneRankingStop = 65,
  Login = 66,
  ReplayRequest = 69,
  ReplayAction = 70,
  ReplayStatus = 71,
  SerieChecksum = 74,
  ReplayRoom = 75,
  SerieHistory = 76,
  SerieSubscription = 77,
  TinyBookSubscription = 79,
  SecurityList = 83,
  TickerInfo = 84,
  OtherRankingList = 89,
  ExchangeRankingTypes = 94,
  TrevaneRankingAsset = 97,
  TrevaneRankingAssetStop = 98,
  KeyRequest = 106,
  EncryptedLogin = 107,
};

constexpr std::uint8_t Id(TRequest id) { return static_cast<std::uint8_t>(id); }

inline TBytes Request(TRequest id, const TFields& body = {}) {
  return sandbox::ZephelRequest(static_cast<std::uint8_t>(id), body);
}

// A login in the clear: the client's version bytes, the computer's name, the language, the login protocol, the hard
// login flag, the kind of login, the login and the password, the MAC address, the platform, the process id and the
// service.
struct LoginRequest {
  std::uint32_t nVersion = 0;
  std::string strComputer;
  std::uint8_t nLanguage = 0;
  std::uint8_t nProtocol = 23;
  bool bHardLogin = false;
  std::uint8_t nKind = 0;
  std::string strLogin;
  std::string strPassword;
  std::string strMac;
  std::uint8_t nPlatform = 0;
  std::uint32_t nProcessID = 0;
  std::uint8_t nService = 0;

  TFields Body() const {
    return TFields()
        .U32(nVersion)
        .Text8(strComputer)
        .U8(nLanguage)
        .U8(nProtocol)
        .U8(bHardLogin)
        .U8(nKind)
        .Text16(strLogin)
        .Text16(strPassword)
        .Text8(strMac)
        .U8(nPlatform)
        .U32(nProcessID)
        .U8(nService);
  }
  TBytes Bytes() const { return Request(TRequest::Login, Body()); }
};

// A subscription to a series or its end: the flag, the exchange and ticker, the series, the frequency of updates, the
// request's id and a closing 1.
struct SerieSubscription {
  bool bSubscribe = true;
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";
  std::uint8_t nLevel = 0;
  std::int32_t nOffset = 1;
  std::int32_t nFactor = 1;
  std::uint8_t nFrequency = 0;
  std::int64_t nRequestID = 1;

  TBytes Bytes() const {
    return Request(TRequest::SerieSubscription, TFields()
                                                    .U8(bSubscribe)
                                                    .U8(nExchange)
                                                    .Text16(strTicker)
                                                    .U8(nLevel)
                                                    .I32(nOffset)
                                                    .I32(nFactor)
                                                    .U8(nFrequency)
                                                    .I64(nRequestID)
                                                    .U8(1));
  }
};

// A subscription to an asset's tiny book: the exchange, the ticker and the request's id.
struct TinyBookSubscription {
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";
  std::int64_t nRequestID = 2;

  TBytes Bytes() const {
    return Request(TRequest::TinyBookSubscription, TFields().U8(nExchange).Text16(strTicker).I64(nRequestID));
  }
};

// A subscription to an asset's offer book (48) or price book (52): the exchange and the ticker.
struct BookRequest {
  std::uint8_t nID = static_cast<std::uint8_t>(TRequest::OfferBookSubscription);
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";

  TBytes Bytes() const { return sandbox::ZephelRequest(nID, TFields().U8(nExchange).Text8(strTicker)); }
};

// A request for an asset's information: the request's id, the exchange and the ticker.
struct TickerInfoRequest {
  std::int64_t nRequestID = 3;
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";

  TBytes Bytes() const {
    return Request(TRequest::TickerInfo, TFields().I64(nRequestID).U8(nExchange).Text8(strTicker));
  }
};

// A subscription to the agent summary of an exchange: the exchange and the first and last day.
struct AgentSummarySubscription {
  std::uint8_t nExchange = 'B';
  double dtStart = 0;
  double dtEnd = 0;

  TBytes Bytes() const {
    return Request(TRequest::AgentSummarySubscription, TFields().U8(nExchange).Double(dtStart).Double(dtEnd));
  }
};

// A request for an acknowledgement, which the server answers once it has sent all before it: the server's time.
inline TBytes AckRequest(double dtServer = 0) { return Request(TRequest::AckRequest, TFields().Double(dtServer)); }

// The client's public key, behind a reserved byte, with the kind of key exchange and the language.
struct KeyRequest {
  std::uint8_t nMode = 2;
  std::uint8_t nLanguage = 0;
  std::string strPublicKey;

  TBytes Bytes() const {
    return Request(TRequest::KeyRequest, TFields().U8(0).U8(nMode).U8(nLanguage).Text16(strPublicKey));
  }
};

// The login sealed: the cipher text with its tag, the session key sealed with the server's key, and the
// initialisation vector, each behind its size.
struct EncryptedLoginRequest {
  TBytes CipherAndTag;
  TBytes SealedKey;
  TBytes Iv;

  TBytes Bytes() const {
    TFields fields;
    for (const TBytes* block : {&CipherAndTag, &SealedKey, &Iv})
      fields.U16(static_cast<std::uint16_t>(block->size())).Raw(*block);
    return Request(TRequest::EncryptedLogin, fields);
  }
};

// A part of an asset's series between two quotes, each a date-time and a number: the exchange and ticker, the
// series' level, offset and factor, the two quotes, how many candles, and whether a thread of the host waits for it.
struct SerieHistoryRequest {
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";
  std::uint8_t nLevel = 0;
  std::int32_t nOffset = 1;
  std::int32_t nFactor = 1;
  double dtBegin = 0;
  std::uint32_t nBeginNumber = 0;
  double dtEnd = 0;
  std::uint32_t nEndNumber = 0;
  std::int64_t nCandles = 0;
  bool bThread = false;

  TBytes Bytes() const {
    return Request(TRequest::SerieHistory, TFields()
                                               .U8(nExchange)
                                               .Text16(strTicker)
                                               .U8(nLevel)
                                               .I32(nOffset)
                                               .I32(nFactor)
                                               .Double(dtBegin)
                                               .U32(nBeginNumber)
                                               .Double(dtEnd)
                                               .U32(nEndNumber)
                                               .I64(nCandles)
                                               .U8(bThread));
  }
};

// An asset's corporate actions since a date-time: the ticker and exchange, the date-time, and whether the client
// asks for all of them again.
struct AdjustmentsRequest {
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  double dtSince = 0;
  bool bReload = false;

  TBytes Bytes() const {
    return Request(TRequest::Adjustments, TFields().Text8(strTicker).U8(nExchange).Double(dtSince).U8(bReload));
  }
};

// A ranking list of an exchange: B and F have a request of their own, any other exchange asks with the other one.
struct RankingListRequest {
  TRequest nID = TRequest::RankingList;
  std::uint8_t nExchange = 'B';

  TBytes Bytes() const { return Request(nID, TFields().U8(nExchange)); }
};

// A ranking subscribed or stopped: the exchange, then the low 16 bits of the ranking's number, high byte first.
struct RankingSubscriptionRequest {
  bool bSubscribe = true;
  std::uint8_t nExchange = 'B';
  std::uint16_t nRankID = 300;

  TBytes Bytes() const {
    return Request(bSubscribe ? TRequest::RankingSubscription : TRequest::RankingUnsubscription,
                   TFields().U8(nExchange).U16BigEndian(nRankID));
  }
};

// The agents' ranking of the whole market, subscribed or stopped: nothing but the length byte.
struct TrevaneRankingRequest {
  bool bSubscribe = true;

  TBytes Bytes() const { return Request(bSubscribe ? TRequest::TrevaneRanking : TRequest::TrevaneRankingStop); }
};

// The agents' ranking of one asset, subscribed or stopped: a zero byte (on a subscription only), the exchange and
// the ticker.
struct TrevaneRankingAssetRequest {
  bool bSubscribe = true;
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR4";

  TBytes Bytes() const {
    TFields fields;
    if (bSubscribe) fields.U8(0);
    return Request(bSubscribe ? TRequest::TrevaneRankingAsset : TRequest::TrevaneRankingAssetStop,
                   fields.U8(nExchange).Text16(strTicker));
  }
};

// The kinds of exchange ranking: an empty body.
inline TBytes ExchangeRankingTypesRequest() { return Request(TRequest::ExchangeRankingTypes); }

// A security list: the request's id, the list's type, the exchange, the ticker, the list's version and the asset
// type.
struct SecurityListRequest {
  std::int32_t nRequestID = 1;
  std::uint16_t nType = 20;
  std::uint8_t nExchange = 'B';
  std::string strTicker = "PETR";
  std::int32_t nVersion = 4;
  std::uint8_t nAssetType = 6;

  TBytes Bytes() const {
    return Request(TRequest::SecurityList,
                   TFields().I32(nRequestID).U16(nType).U8(nExchange).Text16(strTicker).I32(nVersion).U8(nAssetType));
  }
};

// A replay of an asset's day: the replay exchange, the ticker, the day and a closing 1.
struct ReplayRequest {
  std::uint8_t nExchange = 'I';
  std::string strTicker = "PETR4";
  double dtDate = 0;

  TBytes Bytes() const {
    return Request(TRequest::ReplayRequest, TFields().U8(nExchange).Text16(strTicker).Double(dtDate).U8(1));
  }
};

// An action on a replay: the exchange, the replay's number, the action, the speed, the date and the agent.
struct ReplayActionRequest {
  std::uint8_t nExchange = 'I';
  std::int32_t nReplayID = 77;
  std::uint8_t nAction = 3;
  std::int32_t nSpeed = 1;
  double dtDate = 0;
  std::int32_t nAgent = 0;

  TBytes Bytes() const {
    return Request(TRequest::ReplayAction,
                   TFields().U8(nExchange).I32(nReplayID).U8(nAction).I32(nSpeed).Double(dtDate).I32(nAgent));
  }
};

// The state of a replay: the exchange and the replay's number.
struct ReplayStatusRequest {
  std::uint8_t nExchange = 'I';
  std::int32_t nReplayID = 77;

  TBytes Bytes() const { return Request(TRequest::ReplayStatus, TFields().U8(nExchange).I32(nReplayID)); }
};

// A message about a replay room: the exchange, the length of what follows it up to the end byte, the kind (0 a
// request for a room, 1 an action in one), a zero byte, then the message's own fields.
inline TBytes ReplayRoomMessage(std::uint8_t nExchange, std::uint8_t nKind, const TFields& body) {
  const TFields inner = TFields().U8(nKind).U8(0).Append(body);
  return Request(TRequest::ReplayRoom,
                 TFields().U8(nExchange).I32(static_cast<std::int32_t>(inner.Size())).Append(inner));
}

// A room asked for by its name.
struct ReplayRoomRequest {
  std::uint8_t nExchange = 'I';
  std::string strRoom = "Sala";

  TBytes Bytes() const { return ReplayRoomMessage(nExchange, 0, TFields().Text16(strRoom)); }
};

// An action in a room: the action, the room, the client and the replay's number.
struct ReplayRoomAction {
  std::uint8_t nExchange = 'I';
  std::uint8_t nAction = 1;
  std::string strRoom = "R1";
  std::string strClient = "C2";
  std::int32_t nReplayID = 77;

  TBytes Bytes() const {
    return ReplayRoomMessage(nExchange, 1, TFields().U8(nAction).Text16(strRoom).Text16(strClient).I32(nReplayID));
  }
};

// One corporate action of an asset: its type, the note, the value as a text and as a number, the dates of the
// adjustment, of the deliberation and of the payment (date codes), whether it moves the price and whether it adds.
struct Adjustment {
  std::uint8_t nType = 3;
  std::string strNote = "note";
  std::string strValue = "1,5";
  double dValue = 1.5;
  std::int64_t nAdjusted = 31'01'2024'10'00'00'000;
  std::int64_t nDeliberated = 31'01'2024'10'00'00'000;
  std::int64_t nPaid = 31'01'2024'10'00'00'000;
  bool bMovesPrice = true;
  bool bAdds = false;
};

// A part of an asset's corporate actions: the ticker and exchange, the last-part flag, the checksum of the whole list,
// then the actions.
struct Adjustments {
  std::string strTicker = "PETR4";
  std::uint8_t nExchange = 'B';
  bool bIsLast = true;
  std::int64_t nChecksum = 77;
  std::vector<Adjustment> lstAdjustments = {Adjustment{}};

  TBytes Bytes() const {
    auto fields = TFields().VarText(strTicker).U8(nExchange).U8(bIsLast).VarInt(nChecksum);
    for (const auto& adjustment : lstAdjustments) {
      fields.U8(adjustment.nType)
          .VarText(adjustment.strNote)
          .VarText(adjustment.strValue)
          .Double(adjustment.dValue)
          .VarInt(adjustment.nAdjusted)
          .VarInt(adjustment.nDeliberated)
          .VarInt(adjustment.nPaid)
          .U8(adjustment.bMovesPrice)
          .U8(adjustment.bAdds);
    }
    return Reply(TReply::ProcessAdjusts, fields);
  }
};

// The answer to a request for an acknowledgement, after all that the server sent before it.
inline TBytes AckReply() { return Reply(TReply::AckReply); }

}  // namespace velmar::test::zephel
