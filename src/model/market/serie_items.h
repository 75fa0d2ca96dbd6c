// The fixed-size records that price series are made of. Their layouts are those of the page files, so the padding is
// spelled out and always starts as zero. Plain values, used on every thread.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "core/enum_names.h"
#include "model/market/quote_identifier.h"
#include "platform/bytes.h"
#include "platform/exceptions.h"

namespace velmar {

// The part of the session that a bar belongs to.
VELMAR_ENUM(TQuoteType, std::uint8_t, qtLegacy, qtPreMarket, qtRegular, qtAfterMarket, qtElectronic);

// ttBuyer and ttSeller name the aggressor.
VELMAR_ENUM(TTradeType, std::uint8_t, ttCrossTrade = 1, ttBuyer, ttSeller, ttAuction, ttSurveillance, ttExpit,
            ttOptionExercise, ttOverTheCounter, ttDerivativeTerm, ttIndex, ttBTC, ttOnBehalf, ttRLP, ttNone = 32,
            ttMid = 34, ttOffExchange, ttOffExchangeBuyer, ttOffExchangeSeller);

std::string QuoteTypeToStr(TQuoteType type);
// Translated; "-" for a kind that has no name.
std::string TradeTypeToStr(TTradeType type);
constexpr bool IsOffExchangeTradeType(TTradeType type) {
  return type >= TTradeType::ttOffExchange && type <= TTradeType::ttOffExchangeSeller;
}

// Bytes that belong to a stored layout but not to its value.
template <std::size_t Size>
struct TItemPadding {
  std::array<std::uint8_t, Size> arBytes{};

  constexpr bool operator==(const TItemPadding&) const { return true; }
};

// A trade. Packed: copy a field out before taking a mutable reference to it.
struct [[gnu::packed]] IntraSignal {
  TDateTime dtDate = 0;
  std::uint32_t nTradeNumber = 0;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  double sVol = 0;
  std::int32_t nBuyAgent = 0;
  std::int32_t nSellAgent = 0;
  TTradeType TradeType{};

  TQuoteIdentifier QuoteID() const { return {dtDate, nTradeNumber}; }
  bool operator==(const IntraSignal&) const = default;
};
static_assert(sizeof(IntraSignal) == 45);

// A bar. "Agr" fields count the trades by the side of their aggressor.
struct QuoteRec {
  TDateTime dtDate = 0;
  std::uint32_t nQuoteNumber = 0;
  TItemPadding<4> Padding1;
  double dOpen = 0;
  double dMax = 0;
  double dMin = 0;
  double dClose = 0;
  double sVolume = 0;
  std::int64_t nQtd = 0;
  std::uint32_t nNegocios = 0;
  TQuoteType qtType{};
  TItemPadding<3> Padding2;
  double sAgrVolBuy = 0;
  double sAgrVolSell = 0;
  std::int64_t nAgrQtdBuy = 0;
  std::int64_t nAgrQtdSell = 0;
  std::uint32_t nAgrNegBuy = 0;
  std::uint32_t nAgrNegSell = 0;
  double sAjuste = 0;          // settlement price
  std::int64_t nContOpen = 0;  // open contracts

  TQuoteIdentifier QuoteID() const { return {dtDate, nQuoteNumber}; }
  bool operator==(const QuoteRec&) const = default;
};
static_assert(sizeof(QuoteRec) == 128);

// A bar of a day or longer, with its pre-market and after-market.
struct DailyQuoteRec : QuoteRec {
  double dMarkPrice = 0;

  double dOpenPre = 0;
  double dHighPre = 0;
  double dLowPre = 0;
  double dClosePre = 0;
  double dVolPre = 0;
  std::uint32_t nQtdPre = 0;
  std::uint32_t nNegociosPre = 0;
  double dVolBuyerPre = 0;
  double dVolSellerPre = 0;
  std::uint32_t nQtdBuyerPre = 0;
  std::uint32_t nQtdSellerPre = 0;
  std::uint32_t nNegociosBuyerPre = 0;
  std::uint32_t nNegociosSellerPre = 0;

  double dOpenAfter = 0;
  double dHighAfter = 0;
  double dLowAfter = 0;
  double dCloseAfter = 0;
  double dVolAfter = 0;
  std::uint32_t nQtdAfter = 0;
  std::uint32_t nNegociosAfter = 0;
  double dVolBuyerAfter = 0;
  double dVolSellerAfter = 0;
  std::uint32_t nQtdBuyerAfter = 0;
  std::uint32_t nQtdSellerAfter = 0;
  std::uint32_t nNegociosBuyerAfter = 0;
  std::uint32_t nNegociosSellerAfter = 0;

  bool operator==(const DailyQuoteRec&) const = default;
};
static_assert(sizeof(DailyQuoteRec) == 296);

// A daily bar as the real-time decoder hands it on, with the trade that changed it.
struct DailyQuoteSignalRec : DailyQuoteRec {
  TTradeType TradeType{};
  std::int64_t nLastTradeQnt = 0;
  bool bIsUpdate = false;
};
static_assert(sizeof(DailyQuoteSignalRec) == 320);

struct PriceActionRec {
  TDateTime dtDate = 0;
  std::uint32_t nQuoteNumber = 0;
  TItemPadding<4> Padding1;
  double dPrice = 0;
  double sVolume = 0;
  std::int64_t nQtd = 0;
  std::uint16_t nNegocios = 0;
  TItemPadding<6> Padding2;
  double sAgrVolBuy = 0;
  double sAgrVolSell = 0;
  std::int64_t nAgrQtdBuy = 0;
  std::int64_t nAgrQtdSell = 0;
  std::uint16_t nAgrNegBuy = 0;
  std::uint16_t nAgrNegSell = 0;
  TItemPadding<4> Padding3;

  TQuoteIdentifier QuoteID() const { return {dtDate, nQuoteNumber}; }
  bool operator==(const PriceActionRec&) const = default;
};
static_assert(sizeof(PriceActionRec) == 88);

// One price of a volume-at-price series. Such a series is ordered by price.
struct VolumeQuoteRec {
  // One of the three classes of trades that the server totals apart.
  // The server writes a financial volume and a quantity, both in 8 bytes, then the number of trades.
  struct TTotals {
    std::array<std::uint64_t, 2> arAmounts{};  // the bits of a Double volume, then an Int64 quantity
    std::uint32_t nTrades = 0;
    TItemPadding<4> Padding;

    double Volume() const { return std::bit_cast<double>(arAmounts[0]); }
    std::int64_t Quantity() const { return static_cast<std::int64_t>(arAmounts[1]); }
    std::uint32_t Trades() const { return nTrades; }
    bool operator==(const TTotals&) const = default;
  };

  TDateTime dtDate = 0;
  std::uint32_t nQuoteNumber = 0;
  TItemPadding<4> Padding1;
  double dPrice = 0;
  std::array<TTotals, 3> arTotals{};
  double sAgrVolBuy = 0;
  double sAgrVolSell = 0;
  std::int64_t nAgrQtdBuy = 0;
  std::int64_t nAgrQtdSell = 0;
  std::uint32_t nAgrNegBuy = 0;
  std::uint32_t nAgrNegSell = 0;

  // The three classes of arTotals, in their order.
  const TTotals& Standard() const { return arTotals[0]; }  // neither buyer- nor seller-initiated
  const TTotals& Cross() const { return arTotals[1]; }
  const TTotals& Auction() const { return arTotals[2]; }
  TQuoteIdentifier QuoteID() const { return {dtDate, nQuoteNumber}; }
  bool operator==(const VolumeQuoteRec&) const = default;
};
static_assert(sizeof(VolumeQuoteRec) == 136);

inline constexpr std::size_t c_nBookMapSteps = 35;
using THeatMapArray = std::array<std::uint8_t, c_nBookMapSteps>;
using TPriceMapArray = std::array<double, c_nBookMapSteps>;

// A flow-map bar: a bar with the intensity of the book at each price step of both sides.
struct BMCotacao {
  TDateTime dtDate = 0;
  double dOpen = 0;
  double dMax = 0;
  double dMin = 0;
  double dClose = 0;
  double sVolume = 0;
  std::int64_t nQtd = 0;
  std::uint32_t nNegocios = 0;
  TItemPadding<4> Padding1;
  double sAgrVolBuy = 0;
  double sAgrVolSell = 0;
  std::int64_t nAgrQtdBuy = 0;
  std::int64_t nAgrQtdSell = 0;
  std::uint32_t nAgrNegBuy = 0;
  std::uint32_t nAgrNegSell = 0;
  double sBuyPrice = 0;
  double sSellPrice = 0;
  THeatMapArray arBuyHeat{};
  THeatMapArray arSellHeat{};
  TItemPadding<2> Padding2;
  TPriceMapArray arBuyPrice{};
  TPriceMapArray arSellPrice{};

  TQuoteIdentifier QuoteID() const { return {dtDate, 0}; }
  bool operator==(const BMCotacao&) const = default;
};
static_assert(sizeof(BMCotacao) == 752);

template <class T>
concept SerieItemRecord = std::is_trivially_copyable_v<T> && requires(const T& item) {
  item.dtDate;
  item.QuoteID();
};

// Whether a series would call two items the same. Unlike ==, it takes the dates to the millisecond, and it leaves out
// the open contracts of a daily bar.
template <SerieItemRecord T>
bool SameItem(const T& a, T b) {
  if (CompareDateTimeMS(a.dtDate, b.dtDate) != 0) return false;
  b.dtDate = a.dtDate;
  if constexpr (std::is_base_of_v<DailyQuoteRec, T>) b.nContOpen = a.nContOpen;
  return a == b;
}

// A copy of the record at the start of an item's bytes; EInvalidCast when they are too few.
template <SerieItemRecord T>
T ItemAs(TByteSpan item) {
  if (item.size() < sizeof(T)) ThrowInvalidCast();
  T record;
  std::memcpy(static_cast<void*>(&record), item.data(), sizeof record);
  return record;
}

// Owns one item, or none, on its way between threads. Which record it is follows from its series' identifier. A trade
// and other small records are kept in place, so that handing one over allocates nothing; a moved-from item is empty.
class TSerieItem {
 public:
  TSerieItem() = default;
  explicit TSerieItem(TBytes bytes) {
    if (bytes.size() <= c_nInlineSize) {
      Assign(bytes);
    } else {
      m_nSize = bytes.size();
      m_arBytes = std::move(bytes);
    }
  }
  template <SerieItemRecord T>
  TSerieItem(const T& record) {
    Assign(RecordBytes(record));
  }
  TSerieItem(const TSerieItem& other) { Assign(other.Bytes()); }
  TSerieItem(TSerieItem&& other) noexcept
      : m_nSize(std::exchange(other.m_nSize, 0)), m_arInline(other.m_arInline), m_arBytes(std::move(other.m_arBytes)) {}
  TSerieItem& operator=(const TSerieItem& other) {
    if (this != &other) Assign(other.Bytes());
    return *this;
  }
  TSerieItem& operator=(TSerieItem&& other) noexcept {
    if (this != &other) Take(other);
    return *this;
  }
  ~TSerieItem() = default;

  explicit operator bool() const { return m_nSize != 0; }
  TByteSpan Bytes() const { return {Data(), m_nSize}; }
  // Takes a copy of these bytes in place of the item's own, in the room that it already has when that is enough.
  void CopyFrom(TByteSpan bytes) { Assign(bytes); }

  // The item in place, until this object changes; EInvalidCast when it is smaller than a T.
  template <SerieItemRecord T>
  const T& As() const {
    if (m_nSize < sizeof(T)) ThrowInvalidCast();
    return *reinterpret_cast<const T*>(Data());
  }
  template <SerieItemRecord T>
  T& As() {
    return const_cast<T&>(std::as_const(*this).As<T>());
  }

 private:
  static constexpr std::size_t c_nInlineSize = 48;  // a trade's 45 bytes

  const std::uint8_t* Data() const { return m_nSize <= c_nInlineSize ? m_arInline.data() : m_arBytes.data(); }

  void Assign(TByteSpan bytes) {
    if (bytes.size() > c_nInlineSize) {
      // A bar copied over one of its own size, as a waiting bar takes each newer one, keeps its room as it stands.
      if (bytes.size() == m_arBytes.size()) {
        std::memmove(m_arBytes.data(), bytes.data(), bytes.size());
      } else {
        m_arBytes.assign(bytes.begin(), bytes.end());
      }
    } else {
      m_arBytes.clear();
      if (!bytes.empty()) std::memcpy(m_arInline.data(), bytes.data(), bytes.size());
    }
    m_nSize = bytes.size();
  }

  // The room in place is copied whole, whatever the item fills of it: a copy of a fixed size takes a few moves.
  void Take(TSerieItem& other) {
    m_nSize = std::exchange(other.m_nSize, 0);
    m_arInline = other.m_arInline;
    if (m_nSize <= c_nInlineSize) {
      m_arBytes.clear();
    } else {
      m_arBytes = std::move(other.m_arBytes);
    }
    other.m_arBytes.clear();
  }

  std::size_t m_nSize = 0;
  alignas(16) std::array<std::uint8_t, c_nInlineSize> m_arInline{};
  TBytes m_arBytes;  // an item beyond the room in place
};

// One day's pre-market and after-market.
struct TExtHoursInfo {
  bool bHasData = false;
  double dOpenPre = 0;
  double dHighPre = 0;
  double dLowPre = 0;
  double dClosePre = 0;
  double dVolPre = 0;
  std::uint32_t nQtdPre = 0;
  std::uint32_t nNegociosPre = 0;
  double dOpenAfter = 0;
  double dHighAfter = 0;
  double dLowAfter = 0;
  double dCloseAfter = 0;
  double dVolAfter = 0;
  std::uint32_t nQtdAfter = 0;
  std::uint32_t nNegociosAfter = 0;
};

}  // namespace velmar
