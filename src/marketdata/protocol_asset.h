// What one connection knows about one of the server's asset numbers: its scales, and the last values against which
// the server codes its next messages. The real-time processor owns it, and only the client thread uses it.
//
// Each decoder takes the field decoder positioned after the asset number, over a payload that ends with the frame's
// end byte. Records carry the translated identifier.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "core/service_codes.h"
#include "model/market/book_records.h"
#include "model/market/invalid_price.h"
#include "model/market/iv_rank.h"
#include "model/market/market_signals.h"
#include "net/connection_log.h"
#include "platform/numbers.h"

namespace velmar {

class TProtocolFieldDecoder;

// How the exchange table classed the asset's exchange when the server announced it.
struct TAssetMarket {
  bool bIsReplay = false;
  bool bIsBMF = false;
  bool bIsBovespa = false;
  bool bIsCripto = false;
  bool bIsMarlow = false;
  bool bIsDeferred = false;
  std::int32_t nDeferredTime = -1;  // seconds

  bool IsB3() const { return bIsBMF || bIsBovespa; }
};

// Wire prices are whole numbers of 10^-digits.
class TPriceScale {
 public:
  explicit TPriceScale(std::int32_t digits) : m_nDigits(digits), m_Divisor(IntPower(10, digits)) {}

  std::int32_t Digits() const { return m_nDigits; }
  // INVALID_PRICE for the wire's "no value". In line, as each price of a market-data message comes through here.
  double Price(std::int64_t units) const {
    if (units == std::numeric_limits<std::int64_t>::min()) return INVALID_PRICE;
    return static_cast<double>(static_cast<double>(units) / m_Divisor);
  }
  // Removes the binary noise that adding prices leaves.
  double Rounded(Extended price) const { return static_cast<double>(std::rint(price * m_Divisor) / m_Divisor); }

 private:
  std::int32_t m_nDigits;
  Extended m_Divisor;
};

// The exchanges send -999.99 where there is no price; this gives INVALID_PRICE for it. Only a price below -999 is
// looked at further.
double CheckedLowPrice(double price);
inline double CheckedPrice(double price) { return price < -999 ? CheckedLowPrice(price) : price; }

// One real-time message of a series.
struct TSerieSignal {
  // Its item starts as nothing. Not an aggregate, whose initializer would zero the room of the largest item first.
  TSerieSignal(const TDataSerieIdentifier& serie, TDataSerieDataType type, bool first)
      : DataSerieID(serie), DataType(type), bFirst(first) {}

  // The asset's, as ReadDataSerieID gives it.
  const TDataSerieIdentifier& DataSerieID;
  TDataSerieDataType DataType{};
  bool bFirst = false;     // a full message, as at the start of a subscription
  bool bIsUpdate = false;  // this message marked its daily bar as a correction
  // Nothing when the message cannot be applied. A daily bar is the one that the asset keeps, not a copy of it: like
  // DataSerieID, it holds until the asset decodes its next message.
  std::variant<std::monostate, IntraSignal, const DailyQuoteSignalRec*, QuoteRec, PriceActionRec> Item;
};

// The wire values of a series' last item, in the order of its layout, and what its prices and dates decoded to. An
// update carries only the fields that changed, so the others decode to what they did before and are not decoded
// again. A field's place in its layout says how it is decoded; a change of scale forgets every decoded value.
// The last item that the values gave is kept too, so that an update need only read what it carries into it.
class TLastQuoteFields {
 public:
  static constexpr int c_nFieldCount = 48;

  // The items that are kept whole: those with many fields, of which an update carries few.
  template <class Record>
  static constexpr bool c_bKeepsItem = std::is_same_v<Record, DailyQuoteSignalRec> ||
                                       std::is_same_v<Record, QuoteRec> || std::is_same_v<Record, PriceActionRec>;

  std::int64_t operator[](int field) const { return m_arWire[field]; }

  // A new wire value forgets the old one's decoded value.
  void Set(int field, std::int64_t value) {
    m_nDecoded &= ~Bit(field);
    m_arWire[field] = value;
  }

  // Whether the field's present wire value has a kept decoded value, and that value.
  bool IsDecoded(int field) const { return m_nDecoded & Bit(field); }
  double Decoded(int field) const { return m_arDecoded[field]; }
  void Keep(int field, double value) {
    m_arDecoded[field] = value;
    m_nDecoded |= Bit(field);
  }

  // The kept item goes with them, since its prices are decoded values.
  void ForgetDecoded() {
    m_nDecoded = 0;
    ForgetItem();
  }

  // The item that the present values gave, when it is kept; an update leaves the fields that it does not carry as
  // they are.
  template <class Record>
  requires c_bKeepsItem<Record> Record* KeptItem() { return std::get_if<Record>(&m_KeptItem); }
  template <class Record>
  requires c_bKeepsItem<Record>
  void KeepItem(const Record& item) { m_KeptItem = item; }
  // A new kept item, to be filled in its place.
  template <class Record>
  requires c_bKeepsItem<Record> Record& KeepNewItem() { return m_KeptItem.emplace<Record>(); }
  // After values that gave no whole item, such as an update that failed halfway.
  void ForgetItem() { m_KeptItem = std::monostate{}; }

 private:
  static std::uint64_t Bit(int field) { return std::uint64_t{1} << field; }

  std::array<std::int64_t, c_nFieldCount> m_arWire{};
  std::array<double, c_nFieldCount> m_arDecoded{};
  std::uint64_t m_nDecoded = 0;  // bit n: m_arDecoded[n] holds field n's value
  std::variant<std::monostate, DailyQuoteSignalRec, QuoteRec, PriceActionRec> m_KeptItem;
};

class TZephelProtocolAsset {
 public:
  // What the processor notes about the asset. Times are those of GetNanoTickCount, and 0 until set.
  struct TWatch {
    std::int32_t nDailyLog = 0;
    std::int32_t nTinyLog = 0;
    std::int64_t nLastTinyReceived = 0;
    std::int64_t nLastTradeReceived = 0;
  };

  TZephelProtocolAsset(TBrivantoServiceIdentifier connection, std::int64_t nAssetID, TAssetIdentifier AssetID,
                       TAssetIdentifier TranslateID, TAssetMarket market);

  void SetScales(std::int32_t nQtdMultiplier, std::int32_t nFloatDigits);
  void AddOfferBook() { m_bHasOfferBook = true; }
  void RemoveOfferBook();
  // Forgets the tiny book and the offer book. The series keep their last values.
  void Reset();

  // As the server names it, and as the rest of the library does. They differ only in a replay.
  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  const TAssetIdentifier& AssetTranslateID() const { return m_TradeSerieID.AssetID; }
  const TDataSerieIdentifier& TradeSerieID() const { return m_TradeSerieID; }
  std::int64_t AssetNumberID() const { return m_nAssetNumberID; }
  const TAssetMarket& Market() const { return m_Market; }
  TWatch& Watch() { return m_Watch; }
  // Whether the client follows the asset, as its processor last found, and the count of changes of the client's
  // subscriptions that it found it at: the processor asks again once that count has moved.
  struct TFollowed {
    std::uint64_t nAtChange = UINT64_MAX;  // none yet
    bool bFollowed = false;
  };
  TFollowed& Followed() const { return m_Followed; }
  // A contract so liquid that a pause in its tiny book means a lagging feed.
  bool CheckTiny() const { return m_bCheckTinyBook; }
  // Cleared once a newer asset number has taken over the same replayed asset.
  bool Notify() const { return m_bNotify; }
  void SetNotify(bool value) { m_bNotify = value; }
  std::int64_t RcvdQtdBuy() const { return m_TinyBuy.nReceived; }
  std::int64_t RcvdQtdSell() const { return m_TinySell.nReceived; }
  bool GetIVRankLogged(const TIVRankKey& a_ivKey) const { return m_hshIVRankLogged.contains(a_ivKey); }
  void SetIVRankLogged(const TIVRankKey& a_ivKey, bool a_bValue);

  // Books: protocol_asset_books.cpp. Offers give nothing unless the offer book is subscribed, and a full book
  // nothing before its last part.

  std::optional<BookOfferUpdateSignal> ProcessBookAddOffer(TProtocolFieldDecoder& Decoder);
  std::optional<BookOfferUpdateSignal> ProcessBookEditOffer(TProtocolFieldDecoder& Decoder);
  std::optional<BookOfferUpdateSignal> ProcessBookDeleteOffer(TProtocolFieldDecoder& Decoder);
  std::optional<BookOfferUpdateSignal> ProcessOfferBook(TProtocolFieldDecoder& Decoder);
  BookPriceDepthUpdateSignal ProcessPriceBookAddGroup(TProtocolFieldDecoder& Decoder) const;
  BookPriceDepthUpdateSignal ProcessPriceBookEditGroup(TProtocolFieldDecoder& Decoder) const;
  BookPriceDepthUpdateSignal ProcessPriceBookDeleteGroup(TProtocolFieldDecoder& Decoder) const;
  std::optional<BookPriceDepthUpdateSignal> ProcessFullPriceBook(TProtocolFieldDecoder& Decoder);
  // Nothing for a difference that comes before its side's first full value.
  std::optional<NewTinyBookSignal> ProcessTinyBook(TProtocolFieldDecoder& Decoder);

  // Single events: protocol_asset.cpp.

  AssetCloseRec ProcessAssetClose(TProtocolFieldDecoder& Decoder) const;
  TradeCancel ProcessTradeCancel(TProtocolFieldDecoder& Decoder) const;
  TickState ProcessAssetState(TProtocolFieldDecoder& Decoder) const;
  TheoreticalPrice ProcessTheoreticalPrice(TProtocolFieldDecoder& Decoder) const;
  // This one carries the server's identifier.
  TTunnelSignal ProcessTunnel(TProtocolFieldDecoder& Decoder) const;

  // Series: protocol_asset_series.cpp. A decoding error is reported, then thrown on.

  // `now` is the reading of the clock for the frame in hand, GetNanoTickCount's.
  TSerieSignal ProcessDataSerieQuote(TProtocolFieldDecoder& Decoder, std::int64_t now);
  // Nothing when the message cannot be applied.
  std::optional<IntraSignal> ProcessDataSerieTrade(TProtocolFieldDecoder& Decoder, bool& bFirst);
  TQuoteIdentifier ProcessQuoteDelete(TProtocolFieldDecoder& Decoder, TDataSerieIdentifier& DataSerieID) const;
  std::int32_t ProcessDataSerieProgress(TProtocolFieldDecoder& Decoder, TDataSerieIdentifier& DataSerieID) const;
  // Level, offset and factor, into the identifier that the asset keeps for the series read last: it holds until the
  // next one is read, and a message's series need not copy the asset's identifier.
  const TDataSerieIdentifier& ReadDataSerieID(TProtocolFieldDecoder& Decoder) const;

 private:
  struct TTinySide {
    bool bHasFull = false;
    double dPrice = 0;
    std::int64_t nQtd = 0;
    std::int64_t nReceived = 0;
    std::int64_t nLastLogTime = 0;
  };

  // Every series here is of the one asset, so the key leaves it out.
  struct TLastQuoteIdentifier {
    TSerieLevel Level{};
    std::int32_t Offset = 0;
    std::int32_t Factor = 0;
    TDataSerieDataType DataType{};

    auto operator<=>(const TLastQuoteIdentifier&) const = default;
  };

  template <bool Kept>
  class TDeltaReader;
  struct TSerieMessage;

  // The series found last, so that a trade and its daily bar, which alternate, need no search of the dictionary.
  // Its entries point into the dictionary that they were found in, so a copy starts empty.
  class TFoundQuotes {
   public:
    TFoundQuotes() = default;
    TFoundQuotes(const TFoundQuotes&) {}
    TFoundQuotes& operator=(const TFoundQuotes&) {
      Clear();
      return *this;
    }
    ~TFoundQuotes() = default;

    TLastQuoteFields* Find(const TLastQuoteIdentifier& key) const {
      for (const auto& slot : m_arSlots) {
        if (slot.pFields && slot.Key == key) return slot.pFields;
      }
      return nullptr;
    }
    void Note(const TLastQuoteIdentifier& key, TLastQuoteFields& fields) {
      m_arSlots[1] = m_arSlots[0];
      m_arSlots[0] = {key, &fields};
    }
    void Clear() { m_arSlots = {}; }

   private:
    struct TSlot {
      TLastQuoteIdentifier Key;
      TLastQuoteFields* pFields = nullptr;
    };
    std::array<TSlot, 2> m_arSlots{};
  };

  void ResetCotation();
  double ReadPrice(TProtocolFieldDecoder& Decoder) const;
  std::int64_t ReadQuantity(TProtocolFieldDecoder& Decoder) const;
  void AddOfferFields(TProtocolFieldDecoder& Decoder, std::uint8_t flags, bool bAbsolute, BookOffer& offer,
                      std::int64_t& nDateCode) const;
  void ApplyTinyBook(TTinySide& state, TBookSide side, double price, std::int64_t quantity, bool bFull);

  // Null when the series has no stored item. One of the series found last is found in line.
  TLastQuoteFields* FindLastQuote(const TLastQuoteIdentifier& key) {
    if (auto* fields = m_FoundQuotes.Find(key)) return fields;
    return LookUpLastQuote(key);
  }
  TLastQuoteFields* LookUpLastQuote(const TLastQuoteIdentifier& key);
  void ForgetLastQuote(const TLastQuoteIdentifier& key);
  // `layout(TDeltaReader<Kept>&, Record&)` fills the item, which is made in `storage` (a variant or an optional that
  // can hold a Record); null when the message cannot be applied.
  template <class Record, class Storage, class Layout>
  Record* DecodeItem(TProtocolFieldDecoder& Decoder, TSerieMessage& message, Storage& storage, Layout layout);
  // The same for an item that is kept, read where it is kept; the kept item, or null.
  template <class Record, class Layout>
  const Record* DecodeKeptItem(TProtocolFieldDecoder& Decoder, TSerieMessage& message, Layout layout);
  // The values that the message builds on, or null; null for an update is reported, since it cannot be applied.
  TLastQuoteFields* StoredValuesOf(TSerieMessage& message);
  void ReportNotFound(const TSerieMessage& message) const;
  // With `Kept`, the item holds what the fields gave before, and only the fields that the mask names are read into it.
  template <bool Kept, class Record, class Layout>
  void ReadItem(TProtocolFieldDecoder& Decoder, const TSerieMessage& message, TLastQuoteFields& fields,
                std::uint64_t mask, Record& item, Layout& layout);
  void ProcessQuote(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal);
  void ProcessDaily(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal, std::int64_t now);
  void ProcessPriceAction(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal);
  void ProcessTrade(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal);
  // Defined in line where the layouts are read.
  template <bool Kept>
  [[gnu::always_inline]] inline void ReadTrade(TDeltaReader<Kept>& in, std::int32_t nMultiplier,
                                               IntraSignal& trade) const;
  void LogDailyPeriodically(const DailyQuoteSignalRec& bar, const TDataSerieIdentifier& serie, std::int64_t now);

  const TConnectionLog m_Log;
  const int m_nClientIndex;
  const std::int64_t m_nAssetNumberID;
  const TAssetIdentifier m_AssetID;
  const TDataSerieIdentifier m_TradeSerieID;
  mutable TDataSerieIdentifier m_LastSerieID;  // ReadDataSerieID's
  const TAssetMarket m_Market;
  const bool m_bLogTiny;
  const bool m_bCheckTinyBook;
  bool m_bNotify = true;
  TWatch m_Watch;
  mutable TFollowed m_Followed;

  std::int32_t m_nQtdMultiplier = 1;
  TPriceScale m_PriceScale{0};
  TPriceScale m_TradeVolumeScale{0};

  bool m_bHasOfferBook = false;
  std::optional<BookOffer> m_LastBookAddOffer;
  TBookSide m_LastBookAddSide{};
  std::int64_t m_nLastBookAddOfferDate = 0;
  // Full books that are arriving in parts.
  std::optional<BookOfferUpdateSignal> m_OfferBookUpdate;
  std::optional<BookPriceDepthUpdateSignal> m_FullPriceBookUpdate;
  TTinySide m_TinyBuy;
  TTinySide m_TinySell;

  std::map<TLastQuoteIdentifier, TLastQuoteFields> m_hshAssetDictionary;
  TFoundQuotes m_FoundQuotes;
  std::unordered_set<TIVRankKey> m_hshIVRankLogged;
  std::int64_t m_dtDailyLogs;
  // Reports that are made once.
  bool m_bWrongTradeMessageLog = true;
  bool m_bWrongDataSerieType = true;
};

}  // namespace velmar
