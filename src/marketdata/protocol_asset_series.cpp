// Decoding of the real-time items of series. A full message carries every field of its layout; an update carries
// those that its mask names, each as the difference from the last value.

#include <fmt/format.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "logging/silent_error.h"
#include "marketdata/protocol_asset.h"
#include "marketdata/wrapping.h"
#include "model/market/field_decoder.h"
#include "model/market/packed_items.h"
#include "model/market/serie_item_texts.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TDataSerieDataType;

constexpr int c_nQuoteFields = 17;
constexpr int c_nDailySerieFields = 48;
constexpr int c_nOtherDailyFields = 46;
constexpr int c_nPriceActionFields = 13;
constexpr int c_nTradeQuoteFields = 9;
constexpr int c_nTradeFields = 8;

constexpr std::uint32_t c_nQuantityIsScaled = 0x8000;
constexpr std::int64_t c_nDailyLogInterval = 300 * NanosPerSecond;

// An update's date difference led to no date, so the server and this side disagree about the last one.
VELMAR_EXCEPTION(EDateDesync, EConvertError);

// Out of line, so that the test of every bar for whether one is due stays small enough to be in line.
[[gnu::noinline]] void LogDailyBar(const DailyQuoteSignalRec& bar, const TDataSerieIdentifier& serie, int clientIndex) {
  try {
    LogFullQuoteSignal(bar, "TZephelProtocolAsset.ProcessDaily: ", serie.ToString(), clientIndex);
  } catch (const std::exception&) {
    // A log entry is not worth the connection.
  }
}

}  // namespace

// Walks the fields of a layout in order, adds those that the message carries to the stored values, and gives each
// field's new value. The first field has the highest bit of the mask and the last one bit 0. Values are stored as
// they are on the wire, so that differences add up without rounding. Into an item that already holds what the
// stored values gave (`kept`), the prices and integers that the message leaves out are not written again.
// What reads a layout is in line, and the reader's address goes to no call: so the reader's place can stay in
// registers, where otherwise every field written into the stored values or the item would send it through memory.
// Whether the item is kept is chosen once for the whole item, so that no field group tests it again.
template <bool Kept>
class TZephelProtocolAsset::TDeltaReader {
 public:
  TDeltaReader(TProtocolFieldDecoder& decoder, TLastQuoteFields& stored, std::uint64_t mask, int fieldCount,
               const TPriceScale& scale)
      : m_Decoder(decoder), m_Stored(stored), m_Scale(scale), m_nPending(mask << (64 - fieldCount)) {}

  // Whether the message carries the field that comes next.
  bool HasNext() const { return m_nPending >> 63 != 0; }

  std::int64_t Long(std::int32_t multiplier = 1) {
    return Add([&] { return WrappingMultiply(m_Decoder.GetInt64FromBuffer(), multiplier); });
  }
  std::uint8_t Byte() {
    return static_cast<std::uint8_t>(Add([&] { return m_Decoder.GetByteFromBuffer(); }));
  }

  // A price that the message leaves out decoded before, and is not decoded again.
  double Price(const TPriceScale& scale) {
    int field = 0;
    const bool carried = Take(field);
    if (!carried && m_Stored.IsDecoded(field)) return m_Stored.Decoded(field);
    return DecodePrice(m_Decoder, m_Stored, field, carried, scale);
  }

  std::int32_t Agent() {
    const int field = m_nField;
    const auto agent = PlausibleAgent(static_cast<std::int32_t>(Long()));
    m_Stored.Set(field, agent);
    return agent;
  }

  // The one field that is no difference.
  bool Flag() {
    int field = 0;
    if (Take(field)) m_Stored.Set(field, m_Decoder.GetByteFromBuffer());
    return m_Stored[field] != 0;
  }

  [[gnu::always_inline]] TDateTime Date() {
    int field = 0;
    if (!Take(field)) {
      if (m_Stored.IsDecoded(field)) return m_Stored.Decoded(field);
      return DecodeDate(m_Stored, field, m_Stored[field]);
    }
    m_nPrevDate = m_Stored[field];
    const auto code = WrappingAdd(m_nPrevDate, m_Decoder.GetInt64FromBuffer());
    if (field == 0) m_nLastDate = code;
    return DecodeDate(m_Stored, field, code);
  }

  // Ends the layouts of the quote message. Nothing uses it.
  void SecondDate() {
    if (HasNext()) Date();
  }

  // Prices into doubles; counts and quantities into integers, which keep their low bits.
  [[gnu::always_inline]] void Read(auto&... fields) {
    constexpr int count = sizeof...(fields);
    static_assert(count < 64);
    if constexpr (!Kept) {
      (ReadField(fields), ...);
    } else {
      // Into a kept item only the fields that the message carries are read. The group's bits are tested in a copy,
      // and the reader moves past the group first: a write into an integer field of the item might otherwise be a
      // write into the reader, which would then go through memory for each field.
      const std::uint64_t pending = m_nPending;
      const int first = m_nField;
      m_nField += count;
      m_nPending <<= count;
      if (pending >> (64 - count) == 0) return;
      ReadCarried(pending, first, std::make_index_sequence<count>{}, fields...);
    }
  }

  // For error reports: the base of the last date read, and the item's own date.
  std::int64_t PrevDate() const { return m_nPrevDate; }
  std::int64_t LastDate() const { return m_nLastDate; }

 private:
  // Moves on to the next field, and says whether the message carries the one passed.
  bool Take(int& field) {
    field = m_nField++;
    const bool carried = HasNext();
    m_nPending <<= 1;
    return carried;
  }
  std::int64_t Add(auto readDifference) {
    int field = 0;
    if (Take(field)) m_Stored.Set(field, WrappingAdd(m_Stored[field], readDifference()));
    return m_Stored[field];
  }
  // Out of line and apart from the reader, so that the kept prices of the fields left out cost their callers a few
  // instructions each, and the reader's state can stay in registers. A difference of up to four bytes, and a price
  // that is neither the wire's "no value" nor below -999, are read here; every other case goes on to
  // DecodeOtherPrice, which the function then ends in. So nothing of it is kept across a call, and it saves no
  // registers.
  [[gnu::noinline]] static double DecodePrice(TProtocolFieldDecoder& decoder, TLastQuoteFields& stored, int field,
                                              bool carried, const TPriceScale& scale) {
    if (carried) {
      std::int64_t difference = 0;
      if (!ShortDifference(decoder.Reader(), difference)) return DecodeOtherPrice(decoder, stored, field, true, scale);
      stored.Set(field, WrappingAdd(stored[field], difference));
    }
    const std::int64_t units = stored[field];
    if (units == std::numeric_limits<std::int64_t>::min())
      return DecodeOtherPrice(decoder, stored, field, false, scale);
    const double price = scale.Price(units);
    if (price < -999) return DecodeOtherPrice(decoder, stored, field, false, scale);
    stored.Keep(field, price);
    return price;
  }
  // A signed number in groups of 7 bits from the least significant, the last byte with its top bit set, as the reader
  // reads it, when it takes four bytes at most. Otherwise false, and the reader stays where it was.
  static bool ShortDifference(TByteReader& reader, std::int64_t& difference) {
    const TByteSpan rest = reader.Rest();
    const std::size_t size = rest.size();
    const auto group = [&rest](std::size_t index) { return std::uint64_t{rest[index] & 0x7FU} << (7 * index); };
    std::uint64_t bits = 0;
    std::size_t bytes = 0;
    if (size >= 1 && rest[0] & 0x80) {
      bits = group(0);
      bytes = 1;
    } else if (size >= 2 && rest[1] & 0x80) {
      bits = group(0) | group(1);
      bytes = 2;
    } else if (size >= 3 && rest[2] & 0x80) {
      bits = group(0) | group(1) | group(2);
      bytes = 3;
    } else if (size >= 4 && rest[3] & 0x80) {
      bits = group(0) | group(1) | group(2) | group(3);
      bytes = 4;
    } else {
      return false;
    }
    const auto unused = static_cast<int>(64 - 7 * bytes);
    difference = static_cast<std::int64_t>(bits << unused) >> unused;
    reader.Skip(bytes);
    return true;
  }
  // Any price, its difference read first when the message carries it.
  [[gnu::noinline]] static double DecodeOtherPrice(TProtocolFieldDecoder& decoder, TLastQuoteFields& stored, int field,
                                                   bool carried, const TPriceScale& scale) {
    if (carried) stored.Set(field, WrappingAdd(stored[field], decoder.GetInt64FromBuffer()));
    const double price = CheckedPrice(scale.Price(stored[field]));
    stored.Keep(field, price);
    return price;
  }
  // The new code is stored only once it has given a date.
  [[gnu::noinline]] static TDateTime DecodeDate(TLastQuoteFields& stored, int field, std::int64_t code) {
    const auto date = TProtocolFieldDecoder::GetDateFromInt64(code);
    stored.Set(field, code);
    stored.Keep(field, date);
    return date;
  }

  void ReadField(double& field) { field = Price(m_Scale); }
  template <std::integral T>
  void ReadField(T& field) {
    field = static_cast<T>(Long());
  }

  // The fields of a group whose bits are set in `pending`, the group's first one highest; `first` is its first field.
  template <std::size_t... Index>
  [[gnu::always_inline]] void ReadCarried(std::uint64_t pending, int first, std::index_sequence<Index...>,
                                          auto&... fields) {
    ((pending & std::uint64_t{1} << (63 - Index) ? ReadCarriedField(fields, first + static_cast<int>(Index)) : void()),
     ...);
  }
  void ReadCarriedField(double& field, int index) { field = DecodePrice(m_Decoder, m_Stored, index, true, m_Scale); }
  template <std::integral T>
  [[gnu::always_inline]] void ReadCarriedField(T& field, int index) {
    m_Stored.Set(index, WrappingAdd(m_Stored[index], m_Decoder.GetInt64FromBuffer()));
    field = static_cast<T>(m_Stored[index]);
  }

  TProtocolFieldDecoder& m_Decoder;
  TLastQuoteFields& m_Stored;
  const TPriceScale& m_Scale;
  std::uint64_t m_nPending;  // the next field's bit highest, then those of the fields after it
  int m_nField = 0;
  std::int64_t m_nPrevDate = 0;
  std::int64_t m_nLastDate = 0;
};

struct TZephelProtocolAsset::TSerieMessage {
  std::string_view strOperation;
  const TDataSerieIdentifier& DataSerieID;
  TDataSerieDataType DataType;
  bool bFull;
  std::uint64_t nMask;
  int nFieldCount;
  bool bFound = false;  // the series had a stored item before this message

  TLastQuoteIdentifier Key() const { return {DataSerieID.Level, DataSerieID.Offset, DataSerieID.Factor, DataType}; }

  std::string ToString() const {
    return fmt::format("DataSerieID={} DataType={} Full={} Found={}", DataSerieID.ToString(),
                       DataSerieDataTypeToStr(DataType), BoolToStr(bFull), BoolToStr(bFound));
  }
};

TLastQuoteFields* TZephelProtocolAsset::LookUpLastQuote(const TLastQuoteIdentifier& key) {
  const auto stored = m_hshAssetDictionary.find(key);
  if (stored == m_hshAssetDictionary.end()) return nullptr;
  m_FoundQuotes.Note(key, stored->second);
  return &stored->second;
}

void TZephelProtocolAsset::ForgetLastQuote(const TLastQuoteIdentifier& key) {
  m_FoundQuotes.Clear();
  m_hshAssetDictionary.erase(key);
}

// In line: every message of a series comes through here, and nearly all find their values.
inline TLastQuoteFields* TZephelProtocolAsset::StoredValuesOf(TSerieMessage& message) {
  auto* stored = FindLastQuote(message.Key());
  message.bFound = stored != nullptr;
  if (!message.bFull && !message.bFound) ReportNotFound(message);
  return stored;
}

void TZephelProtocolAsset::ReportNotFound(const TSerieMessage& message) const {
  TExceptionObject::SilentException(
      this, fmt::format("TZephelProtocolAsset.{} : Quote NOT found : {}", message.strOperation, message.ToString()));
}

template <class Record, class Storage, class Layout>
Record* TZephelProtocolAsset::DecodeItem(TProtocolFieldDecoder& Decoder, TSerieMessage& message, Storage& storage,
                                         Layout layout) {
  // The item is made only where it is filled: an update of a kept item becomes a copy of it, not a zeroed item that
  // the kept one is then copied over.
  const auto place = [&storage](const auto&... from) -> Record& {
    if constexpr (std::is_same_v<Storage, std::optional<Record>>) {
      return storage.emplace(from...);
    } else {
      return storage.template emplace<Record>(from...);
    }
  };
  auto* stored = StoredValuesOf(message);
  if (!message.bFull && !stored) return nullptr;
  if (!message.bFull) {
    if constexpr (TLastQuoteFields::c_bKeepsItem<Record>) {
      if (auto* kept = stored->KeptItem<Record>()) {
        ReadItem<true>(Decoder, message, *stored, message.nMask, *kept, layout);
        return &place(*kept);
      }
      auto& item = place();
      ReadItem<false>(Decoder, message, *stored, message.nMask, item, layout);
      stored->KeepItem(item);
      return &item;
    } else {
      auto& item = place();
      ReadItem<false>(Decoder, message, *stored, message.nMask, item, layout);
      return &item;
    }
  }

  // A full message is the difference from nothing, and replaces the stored values only once it is all read.
  auto& item = place();
  TLastQuoteFields fresh;
  ReadItem<false>(Decoder, message, fresh, ~std::uint64_t{0}, item, layout);
  if (stored) {
    *stored = fresh;
  } else {
    stored = &m_hshAssetDictionary.emplace(message.Key(), fresh).first->second;
  }
  if constexpr (TLastQuoteFields::c_bKeepsItem<Record>) stored->KeepItem(item);
  return &item;
}

template <class Record, class Layout>
const Record* TZephelProtocolAsset::DecodeKeptItem(TProtocolFieldDecoder& Decoder, TSerieMessage& message,
                                                   Layout layout) {
  auto* stored = StoredValuesOf(message);
  if (!message.bFull) {
    if (!stored) return nullptr;
    auto* kept = stored->KeptItem<Record>();
    if (kept) {
      ReadItem<true>(Decoder, message, *stored, message.nMask, *kept, layout);
    } else {
      kept = &stored->KeepNewItem<Record>();
      ReadItem<false>(Decoder, message, *stored, message.nMask, *kept, layout);
    }
    return kept;
  }

  // A full message is the difference from nothing, and replaces the stored values only once it is all read.
  TLastQuoteFields fresh;
  ReadItem<false>(Decoder, message, fresh, ~std::uint64_t{0}, fresh.KeepNewItem<Record>(), layout);
  if (stored) {
    *stored = fresh;
  } else {
    stored = &m_hshAssetDictionary.emplace(message.Key(), fresh).first->second;
  }
  return stored->KeptItem<Record>();
}

template <bool Kept, class Record, class Layout>
void TZephelProtocolAsset::ReadItem(TProtocolFieldDecoder& Decoder, const TSerieMessage& message,
                                    TLastQuoteFields& fields, std::uint64_t mask, Record& item, Layout& layout) {
  TDeltaReader<Kept> in(Decoder, fields, mask, message.nFieldCount, m_PriceScale);
  try {
    layout(in, item);
  } catch (const EDateDesync&) {
    fields.ForgetItem();
    throw;
  } catch (const std::exception& error) {
    // What the message added before the failure stays in the values, and no item shows them.
    fields.ForgetItem();
    TExceptionObject::SilentException(
        this, fmt::format("TZephelProtocolAsset.{} :{}PrevDate={} LastDate={} {} Error={}", message.strOperation,
                          message.DataType == dstQuote ? "   " : " ", in.PrevDate(), in.LastDate(), message.ToString(),
                          error.what()));
    throw;
  }
}

const TDataSerieIdentifier& TZephelProtocolAsset::ReadDataSerieID(TProtocolFieldDecoder& Decoder) const {
  m_LastSerieID.Level = TSerieLevel{Decoder.GetByteFromBuffer()};
  m_LastSerieID.Offset = Decoder.GetIntegerFromBuffer();
  m_LastSerieID.Factor = Decoder.GetIntegerFromBuffer();
  return m_LastSerieID;
}

TSerieSignal TZephelProtocolAsset::ProcessDataSerieQuote(TProtocolFieldDecoder& Decoder, std::int64_t now) {
  const auto mask = static_cast<std::uint64_t>(Decoder.GetInt64FromBuffer2());
  const auto& serie = ReadDataSerieID(Decoder);
  const TDataSerieDataType type{Decoder.GetByteFromBuffer()};
  TSerieSignal signal(serie, type, Decoder.GetBooleanFromBuffer());
  const auto report = [&](std::string_view text) {
    TExceptionObject::SilentException(
        this, fmt::format("TZephelProtocolAsset.ProcessDataSerieQuote: {} | {}", signal.DataSerieID.ToString(), text));
  };
  switch (signal.DataType) {
    case dstTrade:
      if (std::exchange(m_bWrongTradeMessageLog, false)) report("Trade on ProcessQuote (082)");
      ProcessTrade(Decoder, mask, signal);
      break;
    case dstDaily: ProcessDaily(Decoder, mask, signal, now); break;
    case dstQuote: ProcessQuote(Decoder, mask, signal); break;
    case dstPriceAction: ProcessPriceAction(Decoder, mask, signal); break;
    default:
      if (std::exchange(m_bWrongDataSerieType, false)) {
        report("Do not Support DataSerieType: " + DataSerieDataTypeToStr(signal.DataType));
      }
  }
  return signal;
}

void TZephelProtocolAsset::ProcessQuote(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal) {
  TSerieMessage message{"ProcessQuote", signal.DataSerieID, dstQuote, signal.bFirst, mask, c_nQuoteFields};
  const auto* item = DecodeItem<QuoteRec>(Decoder, message, signal.Item, [](auto& in, QuoteRec& bar) {
    bar.dtDate = in.Date();
    in.Read(bar.nQuoteNumber, bar.dOpen, bar.dMax, bar.dMin, bar.dClose, bar.sVolume, bar.nQtd, bar.nNegocios);
    in.Read(bar.sAgrVolBuy, bar.sAgrVolSell, bar.nAgrQtdBuy, bar.nAgrQtdSell, bar.nAgrNegBuy, bar.nAgrNegSell);
    bar.qtType = TQuoteType{in.Byte()};
    in.SecondDate();
  });
  if (!item) {
    signal.Item = std::monostate{};
    return;
  }
  if (message.bFound) return;
  m_Log("TZephelProtocolAsset.ProcessQuote: [FirstQuoteSubscribe] | {}{}", signal.DataSerieID.ToString(),
        QuoteSignalToStr(*item));
}

void TZephelProtocolAsset::ProcessDaily(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal,
                                        std::int64_t now) {
  const bool isDailySerie = signal.DataSerieID.IsDailySerie();
  TSerieMessage message{"ProcessDaily", signal.DataSerieID,
                        dstDaily,       signal.bFirst,
                        mask,           isDailySerie ? c_nDailySerieFields : c_nOtherDailyFields};
  // Decoded in place: the bar is large, and each copy of it costs more than most of its fields.
  const auto* item = DecodeKeptItem<DailyQuoteSignalRec>(Decoder, message, [&](auto& in, DailyQuoteSignalRec& bar) {
    bar.dtDate = in.Date();
    in.Read(bar.dOpen, bar.dMax, bar.dMin, bar.dClose, bar.sVolume, bar.nQtd, bar.nNegocios, bar.nContOpen,
            bar.sAjuste);
    in.Read(bar.sAgrVolBuy, bar.sAgrVolSell, bar.nAgrQtdBuy, bar.nAgrQtdSell, bar.nAgrNegBuy, bar.nAgrNegSell);
    bar.TradeType = TTradeType{in.Byte()};
    if (isDailySerie) {
      in.Read(bar.nLastTradeQnt);
      const bool carriesFlag = in.HasNext();
      bar.bIsUpdate = in.Flag();
      signal.bIsUpdate = carriesFlag && bar.bIsUpdate;
    }
    in.Read(bar.dMarkPrice);
    in.Read(bar.dOpenPre, bar.dHighPre, bar.dLowPre, bar.dClosePre, bar.dVolPre, bar.nQtdPre, bar.nNegociosPre,
            bar.dVolBuyerPre, bar.dVolSellerPre, bar.nQtdBuyerPre, bar.nQtdSellerPre, bar.nNegociosBuyerPre,
            bar.nNegociosSellerPre);
    in.Read(bar.dOpenAfter, bar.dHighAfter, bar.dLowAfter, bar.dCloseAfter, bar.dVolAfter, bar.nQtdAfter,
            bar.nNegociosAfter, bar.dVolBuyerAfter, bar.dVolSellerAfter, bar.nQtdBuyerAfter, bar.nQtdSellerAfter,
            bar.nNegociosBuyerAfter, bar.nNegociosSellerAfter);
    bar.qtType = TQuoteType{in.Byte()};
    in.SecondDate();
  });
  if (!item) return;
  signal.Item = item;
  if (!message.bFound) {
    m_Log("TZephelProtocolAsset.ProcessDaily: [FirstQuoteSubscribe] | {}{}", signal.DataSerieID.ToString(),
          FullQuoteSignalToStr(*item));
  }
  LogDailyPeriodically(*item, signal.DataSerieID, now);
}

void TZephelProtocolAsset::LogDailyPeriodically(const DailyQuoteSignalRec& bar, const TDataSerieIdentifier& serie,
                                                std::int64_t now) {
  if (now - m_dtDailyLogs < c_nDailyLogInterval) return;
  m_dtDailyLogs = now;
  LogDailyBar(bar, serie, m_nClientIndex);
}

void TZephelProtocolAsset::ProcessPriceAction(TProtocolFieldDecoder& Decoder, std::uint64_t mask,
                                              TSerieSignal& signal) {
  TSerieMessage message{"ProcessPriceAction", signal.DataSerieID, dstPriceAction, signal.bFirst, mask,
                        c_nPriceActionFields};
  const auto* item = DecodeItem<PriceActionRec>(Decoder, message, signal.Item, [](auto& in, PriceActionRec& rec) {
    rec.dtDate = in.Date();
    in.Read(rec.nQuoteNumber, rec.dPrice, rec.sVolume, rec.nQtd, rec.nNegocios);
    in.Read(rec.sAgrVolBuy, rec.sAgrVolSell, rec.nAgrQtdBuy, rec.nAgrQtdSell, rec.nAgrNegBuy, rec.nAgrNegSell);
    in.SecondDate();
  });
  if (!item) {
    signal.Item = std::monostate{};
    return;
  }
  if (message.bFound) return;
  m_Log("TZephelProtocolAsset.ProcessPriceAction: [FirstQuoteSubscribe] | {}{}", signal.DataSerieID.ToString(),
        PriceActionToStr(*item));
}

// In line, as the reader is (see TDeltaReader).
template <bool Kept>
inline void TZephelProtocolAsset::ReadTrade(TDeltaReader<Kept>& in, std::int32_t nMultiplier,
                                            IntraSignal& trade) const {
  trade.dtDate = in.Date();
  trade.nTradeNumber = static_cast<std::uint32_t>(in.Long());
  trade.dPrice = in.Price(m_PriceScale);
  trade.sVol = in.Price(m_TradeVolumeScale);
  trade.nQtd = in.Long(nMultiplier);
  trade.nBuyAgent = in.Agent();
  trade.nSellAgent = in.Agent();
  trade.TradeType = TTradeType{in.Byte()};
}

void TZephelProtocolAsset::ProcessTrade(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal) {
  TSerieMessage message{"ProcessTrade", signal.DataSerieID, dstTrade, signal.bFirst, mask, c_nTradeQuoteFields};
  const auto* item = DecodeItem<IntraSignal>(Decoder, message, signal.Item, [this](auto& in, IntraSignal& trade) {
    ReadTrade(in, 1, trade);
    in.SecondDate();
  });
  if (!item) {
    signal.Item = std::monostate{};
    return;
  }
  if (!signal.bFirst) return;
  m_Log("TZephelProtocolAsset.ProcessTrade: [FirstQuoteSubscribe] | {} Trade=[{}]", signal.DataSerieID.ToString(),
        IntraSignalToStr(*item));
}

std::optional<IntraSignal> TZephelProtocolAsset::ProcessDataSerieTrade(TProtocolFieldDecoder& Decoder, bool& bFirst) {
  const auto flags = static_cast<std::uint32_t>(Decoder.GetSimpleIntegerFromBuffer());
  bFirst = Decoder.GetBooleanFromBuffer();
  TSerieMessage message{"ProcessDataSerieTrade", m_TradeSerieID, dstTrade, bFirst, flags, c_nTradeFields};
  const auto layout = [&](auto& in, IntraSignal& trade) {
    try {
      ReadTrade(in, flags & c_nQuantityIsScaled ? 1 : m_nQtdMultiplier, trade);
    } catch (const EConvertError& error) {
      if (bFirst) throw;
      throw EDateDesync(error.Message());
    }
  };

  try {
    std::optional<IntraSignal> trade;
    if (!DecodeItem<IntraSignal>(Decoder, message, trade, layout)) return std::nullopt;
    if (bFirst) {
      m_Log("TZephelProtocolAsset.ProcessDataSerieTrade: [FirstQuoteSubscribe] | {} Trade=[{}]",
            m_TradeSerieID.ToString(), IntraSignalToStr(*trade));
    }
    return trade;
  } catch (const EDateDesync& error) {
    // Nothing can be chained on the stored trade any more: the next message has to be a full one.
    const auto serie = m_TradeSerieID.ToString();
    AppendLogError("TZephelProtocolAsset.ProcessDataSerieTrade: [DateDesync] {} DataSerieID={}", error.Message(),
                   serie);
    AppendLogError("TZephelProtocolAsset.ProcessDataSerieTrade: [FORCE REMOVING] DataSerieID={}", serie);
    ForgetLastQuote(message.Key());
    return std::nullopt;
  }
}

TQuoteIdentifier TZephelProtocolAsset::ProcessQuoteDelete(TProtocolFieldDecoder& Decoder,
                                                          TDataSerieIdentifier& DataSerieID) const {
  DataSerieID = ReadDataSerieID(Decoder);
  return Decoder.GetQuoteIDFromBuffer();
}

std::int32_t TZephelProtocolAsset::ProcessDataSerieProgress(TProtocolFieldDecoder& Decoder,
                                                            TDataSerieIdentifier& DataSerieID) const {
  DataSerieID = ReadDataSerieID(Decoder);
  return Decoder.GetIntegerFromBuffer();
}

}  // namespace velmar
