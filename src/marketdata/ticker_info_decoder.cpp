/*
 * Turns the tagged fields of a ticker message into an item and then repairs what the answer left
 * out or got wrong. ReadTickerInfoTags takes one tag number after another and hands each to a
 * TTagReader, which must consume exactly that tag's bytes for the next number to be found. The
 * item belongs to the caller and gathers fields over several messages. CompleteTickerInfo
 * therefore comes last, when the price and quantity fields that it derives from are in place.
 * Problems are reported through Report, and decoding errors do not go on to the caller.
 */
#include "marketdata/ticker_info_decoder.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/market/field_decoder.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::string_view c_strOperation = "TZephelClientProcessor.ProcessNewInfoTickerDynamic";

constexpr std::uint16_t c_nStatusTag = 1;
constexpr std::uint16_t c_nUnderlyingTag = 26;
constexpr std::uint16_t c_nLastKnownTag = 114;
// An answer for an ordinary B3 asset is reported when its last message has 29 tags or fewer; 30
// passes.
constexpr std::size_t c_nFewestB3Tags = 30;
constexpr std::int32_t c_nMaxPriceDigits = 16;
// A tag is its number and then a value size or a text's length.
constexpr std::size_t c_nTagSize = 2 + 2;
// An underlying asset is its ticker's length and a price of one byte at least.
constexpr std::size_t c_nUnderlyingSize = 2 + 1;

// The formatted text is joined straight onto the operation name, so each format begins with its
// own space or colon.
template <class... Args>
void Report(fmt::format_string<const Args&...> format, const Args&... args) {
  TExceptionObject::SilentException(nullptr, std::string(c_strOperation) + fmt::format(format, args...));
}

// A text carries its own length. Every other tag is followed by the size of its value.
std::string* TextFieldOf(TNewTickerInfo& info, std::uint16_t tag) {
  // The answer decides how the wire is read: a field for texts, and null for tags that Read passes
  // on to ReadValue.
  switch (tag) {
    case 6: return &info.strAsset;
    case 18: return &info.strDescription;
    case 19: return &info.strNiceName;
    case 21: return &info.strCFICode;
    case 23: return &info.strGroup;
    case 34: return &info.strSetor;
    case 35: return &info.strSubSetor;
    case 36: return &info.strSegmento;
    case 52: return &info.strCurrentContract;
    case 53: return &info.strISINCode;
    case 59: return &info.strCurrency;
    case 60: return &info.strAlgoHash;
    case 61: return &info.strProofType;
    case 62: return &info.strBaseAsset;
    case 71: return &info.strMarginAsset;
    default: return nullptr;
  }
}

// Reads the value that belongs to a tag number. It keeps references to the decoder and the item,
// so both must outlive it, and it reads from wherever the decoder stands.
class TTagReader {
 public:
  TTagReader(TProtocolFieldDecoder& decoder, TInfoHistoryItem& item, bool bFinal)
      : m_In(decoder), m_Item(item), m_Info(item.TickerInfo), m_bFinal(bFinal) {}

  void Read(std::uint16_t tag) {
    if (auto* text = TextFieldOf(m_Info, tag)) {
      *text = m_In.GetStringFromBufferUTF8();
    } else {
      // Fetching the size also moves the decoder onto the value, so it has to happen even for the
      // known tags, which ignore the number.
      ReadValue(tag, m_In.GetWordFromBuffer());
    }
    // This comes after the read because the log lines print the value just stored.
    LogNotable(tag);
  }

 private:
  // The cast lets one reader fill enums, flags and integers of different widths from a single
  // byte.
  template <class T>
  void Byte(T& field) {
    field = static_cast<T>(m_In.GetByteFromBuffer());
  }
  void Integer(auto& field) { field = m_In.GetIntegerFromBuffer(); }
  void Long(std::int64_t& field) { field = m_In.GetInt64FromBuffer(); }
  void Double(double& field) { field = m_In.GetDoubleFromBuffer(); }
  void Date(TDateTime& field) { field = m_In.GetDateFromBuffer(); }
  // Decodes with the asset's own digit count, but with no fewer than minDigits: a denominator of 2
  // asks for max(2, 4) = 4 digits, and one of 6 asks for 6. The denominator comes from tag 11, so
  // a price is decoded with whatever the item holds at that moment.
  void Price(double& field, std::int32_t minDigits = 4) {
    field = m_In.GetFloatFromBuffer(std::max(m_Info.nTickSizeDenominator, minDigits));
  }

  // The size only serves to pass over what is not known here.
  void ReadValue(std::uint16_t tag, std::uint16_t size) {
    // Each known tag reads the fixed width of its field, so a new case must use the reader that
    // matches the wire, or every later tag in the message is misread.
    switch (tag) {
      case c_nStatusTag: return Byte(m_Item.nStatus);
      case 2: return Date(m_Info.dtChange);
      case 9: return Integer(m_Info.nLote);
      case 10: return Integer(m_Info.nMinTradeVolume);
      case 11: return Byte(m_Info.nTickSizeDenominator);
      case 12: return Price(m_Info.sMinPriceIncrement);
      case 13: return Long(m_Info.nMinOrderQtd);
      case 14: return Long(m_Info.nMaxOrderQtd);
      case 15: return Byte(m_Info.pcPriceCurrency);
      case 16: return Byte(m_Info.pcSettlCurrency);
      case 17: return Byte(m_Info.stSecurityType);
      case 22: return Date(m_Info.dtIssueDate);
      case c_nUnderlyingTag: return ReadUnderlying();
      case 27: return Byte(m_Info.ssSecuritySubType);
      case 28: return Date(m_Info.dtMaturity);
      case 29: return Date(m_Info.dtValidity);
      // With a minimum of 0 the strike follows the denominator itself: 2 digits stay 2 here, where
      // the other prices would use 4.
      case 30: return Price(m_Info.sStrikePrice, 0);
      case 31: return Byte(m_Info.pcStrikeCurrency);
      case 33: return Byte(m_Info.bBuyOption);
      case 44: return Byte(m_Info.AfterType);
      case 45: return Integer(m_Info.nTimeZone);
      case 46: return Price(m_Info.dPriceBookInc);
      case 47: return Price(m_Info.dMinOrderIncrement);
      case 48: return Integer(m_Info.nQtdDigits);
      case 49: return Double(m_Info.dQtdIncrement);
      case 50: return Integer(m_Info.nDisplayPriceDigits);
      case 51: return Byte(m_Info.ptPriceType);
      case 54: return Integer(m_Info.nQtdDigitsSuperDOM);
      case 55: return Long(m_Info.nQtdDefault);
      case 56: return Byte(m_Info.spdtCorvalePriceDisplay);
      case 57: return Byte(m_Info.esExerciseStyle);
      case 58: return Price(m_Info.dMinNotional);
      case 63: return Double(m_Info.dIPOPrice);
      case 64: return Date(m_Info.dtFirstTradingDay);
      case 66: return Byte(m_Info.ctCryptoType);
      case 67: return Byte(m_Info.cstCryptoSubType);
      case 68: return Integer(m_Info.nDisplayQtyDigits);
      case 69: return Integer(m_Info.nLeverage);
      case 75: return Byte(m_Info.bDailyOnly);
      case 81: return Byte(m_Info.btBrivantoType);
      case 82: return Date(m_Info.dtFirstTrade);
      case 83: return Date(m_Info.dtFirstDaily);
      case 86: return Long(m_Info.nGlobalAssetID);
      case 87: return Integer(m_Info.nGlobalInstanceID);
      case 88: return Byte(m_Info.tFundType);
      // The multiplier is read with at least 8 digits, whatever the tick size.
      case 90: return Price(m_Info.sContractMultiplier, 8);
      case 91: return Byte(m_Info.bIsRegSHO);
      case 92: return Byte(m_Info.bMidPrice);
      case 94: return Long(m_Info.nMarketQtd);
      default:
        // Passing over the value keeps the decoder aligned with the next tag. Tags up to 114 that
        // have no case go by silently, while 115 and above are also reported.
        m_In.NextN(size);
        if (tag > c_nLastKnownTag) Report(" Unknown tag = {}", tag);
    }
  }

  // A long list is spread over several messages.
  void ReadUnderlying() {
    // The total counts the underlying assets of the whole answer; the count read next covers this
    // message only.
    const auto total = m_In.GetWordFromBuffer();
    auto& list = m_Info.arInfoUnderlying;
    for (auto count = m_In.GetCountFromBuffer(c_nUnderlyingSize); count > 0; --count) {
      // The ticker is read while the element is built and the price after that, which is the order
      // on the wire. The reference into the list stays valid because nothing is added before Price
      // returns.
      Price(list.emplace_back(InfoUnderlying{m_In.GetStringFromBufferUTF8()}).sPercent);
    }
    // Entries pile up over the messages, so the size can only be compared at the end. If 5 are
    // announced and come as 3 and 2, the first message leaves 3 without a report and the final one
    // finds 5.
    if (m_bFinal && list.size() != total) {
      Report(": CurrentSize = {} Expected Size = {} AssetID={}", list.size(), total, m_Info.AssetID.ToFileName());
    }
  }

  void LogNotable(std::uint16_t tag) const {
    const auto& ticker = m_Info.AssetID.strTicker;
    switch (tag) {
      case 29:
        // A ticker shorter than three letters is no problem: substr then gives what there is, and
        // nothing matches.
        if (!IsOneOf(std::string_view(ticker).substr(0, 3), "WDO", "DOL", "WIN", "IND")) return;
        return AppendLogVelmar("{} : Ticker={} Validity={}", c_strOperation, ticker, DateTimeToStr(m_Info.dtValidity));
      case 52:
        // An empty current contract is an error only for the tickers listed below; for other
        // assets it passes without a log line.
        if (!m_Info.strCurrentContract.empty()) return;
        if (!IsOneOf(ticker, "DOLFUT", "WDOFUT", "INDFUT", "WINFUT", "DOLPRO")) return;
        return AppendLogError("{} : CurrentContract vazio", c_strOperation);
      case 86: return AppendLogVelmar("{} : Ticker={} GlobalAssetID={}", c_strOperation, ticker, m_Info.nGlobalAssetID);
      case 87:
        return AppendLogVelmar("{} : Ticker={} InstanceAssetID={}", c_strOperation, ticker, m_Info.nGlobalInstanceID);
      case 92: return AppendLogVelmar("{}: Ticker={} MidPrice={}", c_strOperation, ticker, BoolToStr(m_Info.bMidPrice));
    }
  }

  TProtocolFieldDecoder& m_In;
  TInfoHistoryItem& m_Item;
  // Refers to the TickerInfo inside m_Item, so a write through either is seen through both.
  TNewTickerInfo& m_Info;
  // Whether this is the last message of the answer, which the check of the underlying list depends
  // on.
  const bool m_bFinal;
};

// Fills the fields that some exchanges do not send from the older ones, overwriting what is there.
// A lot of 100 gives a default quantity of 100, and a minimum price increment of 0.05 becomes the
// minimum order increment too. Exchange 'N' keeps its own price book increment.
void DeriveNewerFields(TNewTickerInfo& info) {
  if (info.AssetID.nBolsa != 'N') info.dPriceBookInc = info.sMinPriceIncrement;
  info.nQtdDefault = info.nLote;
  info.nQtdDigits = 0;
  info.dQtdIncrement = 1;
  info.nDisplayPriceDigits = 2;
  info.nQtdDigitsSuperDOM = 0;
  info.dMinNotional = 0;
  info.dMinOrderIncrement = info.sMinPriceIncrement;
}

// Tells for which exchanges a short tag list is worth a report: BMF and Bovespa, but neither their
// replay nor the synthetic BMF ones.
bool SendsFullDescription(const TExchangeManager& exchanges, std::uint8_t nBolsa) {
  return (exchanges.IsBMF(nBolsa) || exchanges.IsBovespa(nBolsa)) && !exchanges.IsReplay(nBolsa) &&
         !exchanges.BMFSynthetic(nBolsa);
}

}  // namespace

std::vector<std::uint16_t> ReadTickerInfoTags(TProtocolFieldDecoder& decoder, TInfoHistoryItem& item, bool bFinal,
                                              const std::function<void()>& onKnown) {
  std::vector<std::uint16_t> tags;
  TTagReader reader(decoder, item, bFinal);
  Guarded(
      [&] {
        for (auto count = decoder.GetCountFromBuffer(c_nTagSize); count > 0; --count) {
          // The number is recorded before its value is read, so a tag whose value fails is still
          // in the returned list.
          const auto tag = tags.emplace_back(decoder.GetWordFromBuffer());
          reader.Read(tag);
          if (tag != c_nStatusTag) continue;
          // The loop ends here with the rest of the message unread, and onKnown is not called for
          // a removed asset.
          if (item.nStatus == TInfoHistoryStatus::ihsRemove) break;
          // The callback runs in the middle of the message, so fields whose tags follow the status
          // are not filled in yet. It is also inside the guard, like the reads.
          onKnown();
          item.TickerInfo.bImport = false;
        }
      },
      [&](const std::string& error) { Report(" Info = {} Error = {}", item.TickerInfo.ToString(), error); });
  return tags;
}

void CompleteTickerInfo(TInfoHistoryItem& item, const TExchangeManager& exchanges,
                        const std::vector<std::uint16_t>& tags, std::size_t frameSize) {
  auto& info = item.TickerInfo;
  // A zero increment takes the minimum price increment, or 0.01 when that is zero as well. The
  // report follows the change and so shows the new value.
  if (info.dPriceBookInc == 0) {
    info.dPriceBookInc = info.sMinPriceIncrement != 0 ? info.sMinPriceIncrement : 0.01;
    Report(" dPriceBookInc error = {}", info.ToString());
  }
  if (!exchanges.HasNewInfoData(info.AssetID.nBolsa)) DeriveNewerFields(info);

  // A removed asset is left out because its reading stops at the status, which makes a short list
  // normal.
  if (tags.size() < c_nFewestB3Tags && item.nStatus != TInfoHistoryStatus::ihsRemove &&
      SendsFullDescription(exchanges, info.AssetID.nBolsa)) {
    std::string list;
    for (const auto tag : tags) list += fmt::format("{}, ", tag);
    Report(" - Values not received error = {} Size: {} Count Tags {} Lista tags: {}", info.ToString(), frameSize,
           tags.size(), list);
  }
  if (!InRange(info.nTickSizeDenominator, -c_nMaxPriceDigits, c_nMaxPriceDigits)) {
    // The report goes first so that it shows the value received and not the 2 that replaces it.
    Report(" nTickSizeDenominator error = {}", info.ToString());
    info.nTickSizeDenominator = 2;
  }
}

}  // namespace velmar
