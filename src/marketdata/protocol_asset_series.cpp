// Decoding of the real-time items of series. A full message carries every field of its layout; an update carries
// those that its mask names, each as the difference from the last value.

#include <fmt/format.h>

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

}  // namespace

// Walks the fields of a layout in order, adds those that the message carries to the stored values, and gives each
// field's new value. The first field has the highest bit of the mask and the last one bit 0. Values are stored as
// they are on the wire, so that differences add up without rounding.
class TZephelProtocolAsset::TDeltaReader {
 public:
  TDeltaReader(TProtocolFieldDecoder& decoder, TLastQuoteFields& stored, std::uint64_t mask, int fieldCount,
               const TPriceScale& scale)
      : m_Decoder(decoder), m_Stored(stored), m_Scale(scale), m_nMask(mask), m_nFieldCount(fieldCount) {}

  // Whether the message carries the field that comes next.
  bool HasNext() const { return m_nMask >> (m_nFieldCount - 1 - m_nField) & 1; }

  std::int64_t Long(std::int32_t multiplier = 1) {
    return Add([&] { return WrappingMultiply(m_Decoder.GetInt64FromBuffer(), multiplier); });
  }
  std::uint8_t Byte() {
    return static_cast<std::uint8_t>(Add([&] { return m_Decoder.GetByteFromBuffer(); }));
  }

  // A price that the message leaves out decoded before, and is not decoded again.
  double Price(const TPriceScale& scale) {
    if (!HasNext()) {
      if (const auto kept = m_Stored.Decoded(m_nField)) {
        ++m_nField;
        return *kept;
      }
    }
    return DecodePrice(scale);
  }

  std::int32_t Agent() {
    const int field = m_nField;
    const auto agent = PlausibleAgent(static_cast<std::int32_t>(Long()));
    m_Stored.Set(field, agent);
    return agent;
  }

  // The one field that is no difference.
  bool Flag() {
    if (HasNext()) m_Stored.Set(m_nField, m_Decoder.GetByteFromBuffer());
    return m_Stored[m_nField++] != 0;
  }

  TDateTime Date() {
    const int field = m_nField;
    if (!HasNext()) {
      ++m_nField;
      if (const auto kept = m_Stored.Decoded(field)) return *kept;
      return Keep(field, TProtocolFieldDecoder::GetDateFromInt64(m_Stored[field]));
    }
    m_nPrevDate = m_Stored[field];
    const auto code = WrappingAdd(m_nPrevDate, m_Decoder.GetInt64FromBuffer());
    if (field == 0) m_nLastDate = code;
    const auto date = TProtocolFieldDecoder::GetDateFromInt64(code);
    m_Stored.Set(field, code);
    ++m_nField;
    return Keep(field, date);
  }

  // Ends the layouts of the quote message. Nothing uses it.
  void SecondDate() {
    if (HasNext()) Date();
  }

  // Prices into doubles; counts and quantities into integers, which keep their low bits.
  void Read(auto&... fields) { (ReadField(fields), ...); }

  // For error reports: the base of the last date read, and the item's own date.
  std::int64_t PrevDate() const { return m_nPrevDate; }
  std::int64_t LastDate() const { return m_nLastDate; }

 private:
  std::int64_t Add(auto readDifference) {
    if (HasNext()) m_Stored.Set(m_nField, WrappingAdd(m_Stored[m_nField], readDifference()));
    return m_Stored[m_nField++];
  }
  // Out of line, so that the kept prices of the fields left out cost their callers a few instructions each.
  [[gnu::noinline]] double DecodePrice(const TPriceScale& scale) {
    const int field = m_nField;
    return Keep(field, CheckedPrice(scale.Price(Long())));
  }
  double Keep(int field, double value) {
    m_Stored.Keep(field, value);
    return value;
  }

  void ReadField(double& field) { field = Price(m_Scale); }
  template <std::integral T>
  void ReadField(T& field) {
    field = static_cast<T>(Long());
  }

  TProtocolFieldDecoder& m_Decoder;
  TLastQuoteFields& m_Stored;
  const TPriceScale& m_Scale;
  const std::uint64_t m_nMask;
  const int m_nFieldCount;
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

template <class Record, class Layout>
std::optional<Record> TZephelProtocolAsset::DecodeItem(TProtocolFieldDecoder& Decoder, TSerieMessage& message,
                                                       Layout layout) {
  const auto stored = m_hshAssetDictionary.find(message.Key());
  message.bFound = stored != m_hshAssetDictionary.end();
  if (!message.bFull && !message.bFound) {
    TExceptionObject::SilentException(
        this, fmt::format("TZephelProtocolAsset.{} : Quote NOT found : {}", message.strOperation, message.ToString()));
    return std::nullopt;
  }

  // A full message is the difference from nothing, and replaces the stored values only once it is all read.
  std::optional<TLastQuoteFields> fresh;
  TDeltaReader in(Decoder, message.bFull ? fresh.emplace() : stored->second,
                  message.bFull ? ~std::uint64_t{0} : message.nMask, message.nFieldCount, m_PriceScale);
  try {
    const Record item = layout(in);
    if (fresh) m_hshAssetDictionary.insert_or_assign(message.Key(), *fresh);
    return item;
  } catch (const EDateDesync&) {
    throw;
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(
        this, fmt::format("TZephelProtocolAsset.{} :{}PrevDate={} LastDate={} {} Error={}", message.strOperation,
                          message.DataType == dstQuote ? "   " : " ", in.PrevDate(), in.LastDate(), message.ToString(),
                          error.what()));
    throw;
  }
}

TDataSerieIdentifier TZephelProtocolAsset::ReadDataSerieID(TProtocolFieldDecoder& Decoder) const {
  return {.AssetID = AssetTranslateID(),
          .Level = TSerieLevel{Decoder.GetByteFromBuffer()},
          .Offset = Decoder.GetIntegerFromBuffer(),
          .Factor = Decoder.GetIntegerFromBuffer()};
}

TSerieSignal TZephelProtocolAsset::ProcessDataSerieQuote(TProtocolFieldDecoder& Decoder) {
  const auto mask = static_cast<std::uint64_t>(Decoder.GetInt64FromBuffer2());
  TSerieSignal signal{.DataSerieID = ReadDataSerieID(Decoder),
                      .DataType = TDataSerieDataType{Decoder.GetByteFromBuffer()},
                      .bFirst = Decoder.GetBooleanFromBuffer()};
  const auto report = [&](std::string_view text) {
    TExceptionObject::SilentException(
        this, fmt::format("TZephelProtocolAsset.ProcessDataSerieQuote: {} | {}", signal.DataSerieID.ToString(), text));
  };
  switch (signal.DataType) {
    case dstTrade:
      if (std::exchange(m_bWrongTradeMessageLog, false)) report("Trade on ProcessQuote (082)");
      ProcessTrade(Decoder, mask, signal);
      break;
    case dstDaily: ProcessDaily(Decoder, mask, signal); break;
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
  const auto item = DecodeItem<QuoteRec>(Decoder, message, [](TDeltaReader& in) {
    QuoteRec bar{.dtDate = in.Date()};
    in.Read(bar.nQuoteNumber, bar.dOpen, bar.dMax, bar.dMin, bar.dClose, bar.sVolume, bar.nQtd, bar.nNegocios);
    in.Read(bar.sAgrVolBuy, bar.sAgrVolSell, bar.nAgrQtdBuy, bar.nAgrQtdSell, bar.nAgrNegBuy, bar.nAgrNegSell);
    bar.qtType = TQuoteType{in.Byte()};
    in.SecondDate();
    return bar;
  });
  if (!item) return;
  signal.Item = *item;
  if (message.bFound) return;
  m_Log("TZephelProtocolAsset.ProcessQuote: [FirstQuoteSubscribe] | {}{}", signal.DataSerieID.ToString(),
        QuoteSignalToStr(*item));
}

void TZephelProtocolAsset::ProcessDaily(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal) {
  const bool isDailySerie = signal.DataSerieID.IsDailySerie();
  TSerieMessage message{"ProcessDaily", signal.DataSerieID,
                        dstDaily,       signal.bFirst,
                        mask,           isDailySerie ? c_nDailySerieFields : c_nOtherDailyFields};
  const auto item = DecodeItem<DailyQuoteSignalRec>(Decoder, message, [&](TDeltaReader& in) {
    DailyQuoteSignalRec bar;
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
    return bar;
  });
  if (!item) return;
  signal.Item = *item;
  if (!message.bFound) {
    m_Log("TZephelProtocolAsset.ProcessDaily: [FirstQuoteSubscribe] | {}{}", signal.DataSerieID.ToString(),
          FullQuoteSignalToStr(*item));
  }
  LogDailyPeriodically(*item, signal.DataSerieID);
}

void TZephelProtocolAsset::LogDailyPeriodically(const DailyQuoteSignalRec& bar, const TDataSerieIdentifier& serie) {
  const auto now = GetNanoTickCount();
  if (now - m_dtDailyLogs < c_nDailyLogInterval) return;
  m_dtDailyLogs = now;
  try {
    LogFullQuoteSignal(bar, "TZephelProtocolAsset.ProcessDaily: ", serie.ToString(), m_nClientIndex);
  } catch (const std::exception&) {
    // A log entry is not worth the connection.
  }
}

void TZephelProtocolAsset::ProcessPriceAction(TProtocolFieldDecoder& Decoder, std::uint64_t mask,
                                              TSerieSignal& signal) {
  TSerieMessage message{"ProcessPriceAction", signal.DataSerieID, dstPriceAction, signal.bFirst, mask,
                        c_nPriceActionFields};
  const auto item = DecodeItem<PriceActionRec>(Decoder, message, [](TDeltaReader& in) {
    PriceActionRec rec{.dtDate = in.Date()};
    in.Read(rec.nQuoteNumber, rec.dPrice, rec.sVolume, rec.nQtd, rec.nNegocios);
    in.Read(rec.sAgrVolBuy, rec.sAgrVolSell, rec.nAgrQtdBuy, rec.nAgrQtdSell, rec.nAgrNegBuy, rec.nAgrNegSell);
    in.SecondDate();
    return rec;
  });
  if (!item) return;
  signal.Item = *item;
  if (message.bFound) return;
  m_Log("TZephelProtocolAsset.ProcessPriceAction: [FirstQuoteSubscribe] | {}{}", signal.DataSerieID.ToString(),
        PriceActionToStr(*item));
}

IntraSignal TZephelProtocolAsset::ReadTrade(TDeltaReader& in, std::int32_t nMultiplier) const {
  IntraSignal trade;
  trade.dtDate = in.Date();
  trade.nTradeNumber = static_cast<std::uint32_t>(in.Long());
  trade.dPrice = in.Price(m_PriceScale);
  trade.sVol = in.Price(m_TradeVolumeScale);
  trade.nQtd = in.Long(nMultiplier);
  trade.nBuyAgent = in.Agent();
  trade.nSellAgent = in.Agent();
  trade.TradeType = TTradeType{in.Byte()};
  return trade;
}

void TZephelProtocolAsset::ProcessTrade(TProtocolFieldDecoder& Decoder, std::uint64_t mask, TSerieSignal& signal) {
  TSerieMessage message{"ProcessTrade", signal.DataSerieID, dstTrade, signal.bFirst, mask, c_nTradeQuoteFields};
  const auto item = DecodeItem<IntraSignal>(Decoder, message, [this](TDeltaReader& in) {
    const auto trade = ReadTrade(in, 1);
    in.SecondDate();
    return trade;
  });
  if (!item) return;
  signal.Item = *item;
  if (!signal.bFirst) return;
  m_Log("TZephelProtocolAsset.ProcessTrade: [FirstQuoteSubscribe] | {} Trade=[{}]", signal.DataSerieID.ToString(),
        IntraSignalToStr(*item));
}

std::optional<IntraSignal> TZephelProtocolAsset::ProcessDataSerieTrade(TProtocolFieldDecoder& Decoder, bool& bFirst) {
  const auto flags = static_cast<std::uint32_t>(Decoder.GetSimpleIntegerFromBuffer());
  bFirst = Decoder.GetBooleanFromBuffer();
  TSerieMessage message{"ProcessDataSerieTrade", m_TradeSerieID, dstTrade, bFirst, flags, c_nTradeFields};
  const auto layout = [&](TDeltaReader& in) {
    try {
      return ReadTrade(in, flags & c_nQuantityIsScaled ? 1 : m_nQtdMultiplier);
    } catch (const EConvertError& error) {
      if (bFirst) throw;
      throw EDateDesync(error.Message());
    }
  };

  try {
    const auto trade = DecodeItem<IntraSignal>(Decoder, message, layout);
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
    m_hshAssetDictionary.erase(message.Key());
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
