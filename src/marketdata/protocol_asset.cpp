// The life of a protocol state, its price rules, and the messages that carry one event each.

#include "marketdata/protocol_asset.h"

#include <algorithm>

#include "model/market/field_decoder.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr double c_dNoPriceMarker = -999.99;
constexpr std::int32_t c_nMinTradeVolumeDigits = 4;
constexpr std::uint32_t c_nExtraAdjustedDigits = 2;
// An optional group of closes is there when more than this many bytes remain.
constexpr std::int32_t c_nCloseGroupMargin = 8;

// The fold over the comma runs from left to right, so the order of the arguments is the order of
// the values on the wire.
void ReadCloses(TProtocolFieldDecoder& decoder, const TPriceScale& scale, auto&... closes) {
  ((closes = scale.Rounded(scale.Price(decoder.GetInt64FromBuffer()))), ...);
}

}  // namespace

// Rounding to two decimals first lets a value such as -999.9899 match the marker, while -1000.5 is
// returned unchanged.
double CheckedLowPrice(double price) { return SameValue(RoundTo(price, -2), c_dNoPriceMarker) ? INVALID_PRICE : price; }

// The identifiers are moved into members, so the ticker checks and the log line read m_AssetID and
// not the emptied parameter. Members are initialized in the order of their declaration:
// m_LastSerieID copies m_TradeSerieID, and m_bCheckTinyBook uses m_bLogTiny, so each must stay
// declared after the one it reads.
TZephelProtocolAsset::TZephelProtocolAsset(TBrivantoServiceIdentifier connection, std::int64_t nAssetID,
                                           TAssetIdentifier AssetID, TAssetIdentifier TranslateID, TAssetMarket market)
    : m_Log(connection.nstService, connection.nClientIndex),
      m_nClientIndex(connection.nClientIndex),
      m_nAssetNumberID(nAssetID),
      m_AssetID(std::move(AssetID)),
      m_TradeSerieID(TDataSerieIdentifier::CreateTradeSerie(std::move(TranslateID))),
      m_LastSerieID(m_TradeSerieID),
      m_Market(market),
      m_bLogTiny(m_AssetID.strTicker.starts_with("WIN") || m_AssetID.strTicker.starts_with("WDO")),
      m_bCheckTinyBook(m_bLogTiny || m_AssetID.strTicker.starts_with("DOL")),
      m_dtDailyLogs(GetNanoTickCount()) {
  m_Log("TZephelProtocolAsset.Create :  Number={}        AssetID={}", nAssetID, m_AssetID.ToString());
}

// Trade volumes keep at least four digits: 2 gives 4, while 5 stays 5.
void TZephelProtocolAsset::SetScales(std::int32_t nQtdMultiplier, std::int32_t nFloatDigits) {
  m_nQtdMultiplier = nQtdMultiplier;
  m_PriceScale = TPriceScale(nFloatDigits);
  m_TradeVolumeScale = TPriceScale(std::max(nFloatDigits, c_nMinTradeVolumeDigits));
  // The wire values stay, since later updates build on them, but what they decoded to is tied to
  // the old scale: 12345 is 123.45 with two digits and 12.345 with three.
  for (auto& [serie, fields] : m_hshAssetDictionary) fields.ForgetDecoded();
}

// Also drops a full book that has arrived only in part. Offers are then ignored until AddOfferBook
// is called again.
void TZephelProtocolAsset::RemoveOfferBook() {
  m_LastBookAddOffer.reset();
  m_OfferBookUpdate.reset();
  m_nLastBookAddOfferDate = 0;
  m_bHasOfferBook = false;
}

void TZephelProtocolAsset::Reset() {
  m_Log("TZephelProtocolAsset.Reset : AssetID={}", m_AssetID.ToString());
  RemoveOfferBook();
  ResetCotation();
}

void TZephelProtocolAsset::ResetCotation() {
  m_Log("TZephelProtocolAsset.ResetCotation : AssetID={}", m_AssetID.ToString());
  // The new side is built from the old log time before it replaces the side. Everything else
  // returns to its default, including bHasFull, so differences give nothing until the next full
  // value.
  for (auto* side : {&m_TinyBuy, &m_TinySell}) *side = {.nLastLogTime = side->nLastLogTime};
  m_Watch = {};
}

// Setting a key twice or clearing one that is absent changes nothing.
void TZephelProtocolAsset::SetIVRankLogged(const TIVRankKey& a_ivKey, bool a_bValue) {
  if (a_bValue) {
    m_hshIVRankLogged.insert(a_ivKey);
  } else {
    m_hshIVRankLogged.erase(a_ivKey);
  }
}

// Gives INVALID_PRICE for the wire's "no value" and does not round; callers that need a rounded
// price do that themselves.
double TZephelProtocolAsset::ReadPrice(TProtocolFieldDecoder& Decoder) const {
  return m_PriceScale.Price(Decoder.GetInt64FromBuffer());
}

// Each generation of servers has appended a group, so the message may end after any of them.
AssetCloseRec TZephelProtocolAsset::ProcessAssetClose(TProtocolFieldDecoder& Decoder) const {
  const auto& plain = m_PriceScale;
  // Adjusted closes carry two more digits than the asset's prices. With two digits for the asset,
  // a wire value of 123456 is 1234.56 as a plain close and 12.3456 as an adjusted one.
  const TPriceScale adjusted(static_cast<std::int32_t>(plain.Digits() + c_nExtraAdjustedDigits));
  // The after-hours closes come last and may be missing, so they start as INVALID_PRICE and every
  // early return leaves them that way.
  AssetCloseRec close{
      .AssetID = AssetTranslateID(), .dAfterLastClose = INVALID_PRICE, .dAdjustedAfterLastClose = INVALID_PRICE};

  ReadCloses(Decoder, plain, close.dLastDayClose, close.dLastWeekClose, close.dLastMonthClose, close.dLastYearClose,
             close.dLast12MonthsClose);
  ReadCloses(Decoder, adjusted, close.dAdjustedLastDayClose, close.dAdjustedLastWeekClose,
             close.dAdjustedLastMonthClose, close.dAdjustedLastYearClose, close.dAdjustedLast12MonthsClose);
  // A message that ends before its date is taken to be of the current day.
  close.dtToday = Decoder.AtEndByte() ? Today() : Decoder.GetDateFromBuffer();

  // With exactly eight bytes remaining the group counts as absent; it takes nine or more to go on
  // reading.
  if (Decoder.RemainingSize() <= c_nCloseGroupMargin) return close;
  ReadCloses(Decoder, plain, close.dLastTriClose, close.dLastSemClose, close.dLast3MonthsClose,
             close.dLast6MonthsClose);
  ReadCloses(Decoder, adjusted, close.dAdjustedLastTriClose, close.dAdjustedLastSemClose,
             close.dAdjustedLast3MonthsClose, close.dAdjustedLast6MonthsClose);

  if (Decoder.RemainingSize() <= c_nCloseGroupMargin) return close;
  ReadCloses(Decoder, adjusted, close.dLastClose, close.dAdjustedLastClose);
  close.dtLastTrade = Decoder.GetDateFromBuffer();

  if (Decoder.AtEndByte()) return close;
  ReadCloses(Decoder, plain, close.dAfterLastClose);
  ReadCloses(Decoder, adjusted, close.dAdjustedAfterLastClose);
  return close;
}

// The cancelled trade is identified by its date and number together with the translated asset.
TradeCancel TZephelProtocolAsset::ProcessTradeCancel(TProtocolFieldDecoder& Decoder) const {
  const auto trade = Decoder.GetQuoteIDFromBuffer();
  return {trade.dtDate, trade.nQuoteNumber, AssetTranslateID()};
}

// Initializers in braces are evaluated in the order written, so the fields are read as state byte,
// start date and reason byte. Moving a read out of this order would shift all that follow it.
TickState TZephelProtocolAsset::ProcessAssetState(TProtocolFieldDecoder& Decoder) const {
  return {.AssetID = AssetTranslateID(),
          .State = TTickerState{Decoder.GetByteFromBuffer()},
          .dtInicio = Decoder.GetDateFromBuffer(),
          .ChangeReason = TStateChangeReason{Decoder.GetByteFromBuffer()}};
}

// The price is rounded before it is checked for the marker: with two digits, a wire value of
// -99999 becomes -999.99 and so INVALID_PRICE. The quantity must be read after the price.
TheoreticalPrice TZephelProtocolAsset::ProcessTheoreticalPrice(TProtocolFieldDecoder& Decoder) const {
  return {.AssetID = AssetTranslateID(),
          .sTheoreticalPrice = CheckedPrice(m_PriceScale.Rounded(ReadPrice(Decoder))),
          .nTheoreticalQtd = Decoder.GetInt64FromBuffer()};
}

// The bands arrive as floating-point numbers, so neither the asset's scale nor the check for a
// missing price is applied to them. They are read in the order minimum, maximum, reference.
TTunnelSignal TZephelProtocolAsset::ProcessTunnel(TProtocolFieldDecoder& Decoder) const {
  return {.AssetID = m_AssetID,
          .dMinBand = Decoder.GetDoubleFromBuffer(),
          .dMaxBand = Decoder.GetDoubleFromBuffer(),
          .dReferencePrice = Decoder.GetDoubleFromBuffer()};
}

}  // namespace velmar
