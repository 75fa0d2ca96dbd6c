/*
 * Turns ticker information into versioned binary payloads and back, and picks the cache file to
 * load. Layout names the fields once, in file order, for both directions; the reader or writer
 * passed to it decides what happens to each field. DecodeTickerInfo takes the version byte first,
 * because the text form and the fields present depend on it. EncodeTickerInfo writes the current
 * version.
 */
#include "assets/ticker_info_file.h"

#include <fmt/core.h>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/user_folder.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace velmar {
namespace {

// With a current generation of 7, the names tried run from newInfoReg7.dat down to
// newInfoReg3.dat.
constexpr int c_nOldestGeneration = 3;

// The two directions of the layout below. Called with fields, each handles them as their types lie in memory.
class TFieldReader {
 public:
  TFieldReader(TByteReader& in, TTextForm textForm) : m_In(in), m_TextForm(textForm) {}

  void operator()(auto&... fields) { (Field(fields), ...); }
  // The file holds such a field in 32 bits though the member has 64. Reading it by its own type
  // would take eight bytes and shift every field after it.
  void AsInt32(std::int64_t& field) { field = m_In.Int32(); }
  void AsText(std::uint8_t& exchange) { exchange = StrToBolsa(m_In.Text(m_TextForm)); }

 private:
  // Takes the types without an overload below, which wins on an exact match. The member's type
  // sets the width in the file, so changing that type changes the format.
  template <class T>
  void Field(T& field) {
    field = m_In.Read<T>();
  }
  void Field(bool& field) { field = m_In.Boolean(); }
  void Field(std::string& field) { field = m_In.Text(m_TextForm); }
  void Field(std::vector<InfoUnderlying>& field) {
    // An entry needs at least 2 + 8 = 10 bytes: a text's length and the percentage. CheckedCount
    // gets this size before the vector is resized.
    constexpr std::size_t smallestUnderlying = sizeof(std::uint16_t) + sizeof(double);
    field.resize(m_In.CheckedCount(m_In.Word(), smallestUnderlying));
    for (InfoUnderlying& underlying : field) (*this)(underlying.strTicker, underlying.sPercent);
  }

  TByteReader& m_In;
  TTextForm m_TextForm;
};

class TFieldWriter {
 public:
  explicit TFieldWriter(TByteWriter& out) : m_Out(out) {}

  void operator()(const auto&... fields) { (Field(fields), ...); }
  void AsInt32(std::int64_t field) { m_Out.Int32(static_cast<std::int32_t>(field)); }
  void AsText(std::uint8_t exchange) { Field(BolsaToStr(exchange)); }

 private:
  template <class T>
  void Field(const T& field) {
    m_Out.Write(field);
  }
  void Field(const std::string& field) { m_Out.Text(field, AnsiStr16); }
  void Field(const std::vector<InfoUnderlying>& field) {
    // The count is stored in 16 bits, so 65535 entries are the limit. The fields before this one
    // are already in the output when it throws.
    if (field.size() > UINT16_MAX) throw EWriteError("Too many underlyings");
    m_Out.Word(static_cast<std::uint16_t>(field.size()));
    for (const InfoUnderlying& underlying : field) (*this)(underlying.strTicker, underlying.sPercent);
  }

  TByteWriter& m_Out;
};

// A payload after its version byte. From version 2 on, each version only adds fields at the end.
void Layout(auto& io, auto& info, int version) {
  // Version 0 has the exchange as a raw byte and no feed, so ftFeed keeps its default.
  if (version == 0) {
    io(info.AssetID.nBolsa, info.AssetID.strTicker);
  } else {
    io.AsText(info.AssetID.nBolsa);
    io(info.AssetID.strTicker, info.AssetID.ftFeed);
  }
  io(info.bImport, info.dtChange, info.AfterType);
  io.AsInt32(info.nLote);
  io(info.nMinTradeVolume, info.nTickSizeDenominator, info.sMinPriceIncrement);
  if (version < 2) {
    io.AsInt32(info.nMinOrderQtd);
    io.AsInt32(info.nMaxOrderQtd);
  } else {
    io(info.nMinOrderQtd, info.nMaxOrderQtd);
  }
  io(info.pcPriceCurrency, info.pcSettlCurrency, info.stSecurityType, info.ssSecuritySubType, info.strDescription,
     info.sContractMultiplier, info.strCFICode, info.dtIssueDate, info.strGroup, info.strAsset, info.dtMaturity,
     info.dtValidity, info.sStrikePrice, info.pcStrikeCurrency, info.bBuyOption, info.arInfoUnderlying, info.strSetor,
     info.strSubSetor, info.strSegmento);

  // A version 12 payload is read up to bDailyOnly; dtFirstTrade and what follows keep the defaults
  // of a fresh TNewTickerInfo. A new field needs a line at the end and a higher
  // c_nTickerInfoVersion.
  const auto since = [&](int firstVersion, auto&... fields) {
    if (version >= firstVersion) io(fields...);
  };
  since(2, info.nTimeZone, info.dPriceBookInc, info.dMinOrderIncrement, info.nQtdDigits, info.dQtdIncrement,
        info.nDisplayPriceDigits, info.ptPriceType, info.strCurrentContract, info.strISINCode, info.strNiceName,
        info.nQtdDigitsSuperDOM, info.nQtdDefault);
  since(3, info.spdtCorvalePriceDisplay);
  since(4, info.esExerciseStyle);
  since(5, info.dMinNotional);
  since(6, info.strCurrency);
  since(7, info.bIsInvalid);
  since(8, info.bFromServer);
  since(9, info.strAlgoHash, info.strProofType, info.strBaseAsset);
  since(10, info.dIPOPrice, info.dtFirstTradingDay);
  since(11, info.dDSPriceMult, info.ctCryptoType, info.cstCryptoSubType, info.nDisplayQtyDigits, info.nLeverage);
  since(12, info.bDailyOnly);
  since(13, info.dtFirstTrade, info.dtFirstDaily);
  since(14, info.strMarginAsset);
  since(15, info.btBrivantoType);
  since(16, info.tFundType);
  since(17, info.nGlobalAssetID, info.nGlobalInstanceID);
  since(18, info.bMidPrice);
  since(19, info.nMarketQtd);
}

}  // namespace

std::string TickerInfoFilePath(int nGeneration) {
  return JoinPath(GetUserDirPath(), fmt::format("newInfoReg{}.dat", nGeneration));
}

std::optional<std::string> ChooseTickerInfoFile() {
  std::optional<std::string> newest;
  for (int generation = c_nTickerInfoGeneration; generation >= c_nOldestGeneration; --generation) {
    std::string path = TickerInfoFilePath(generation);
    if (!FileExists(path)) continue;
    // The walk goes from new to old: if 6 and 4 exist, 6 is kept and 4 deleted.
    if (!newest) {
      newest = std::move(path);
    } else if (!DeleteFile(path)) {
      throw EInOutError("Cannot delete " + path);
    }
  }
  return newest;
}

TNewTickerInfo DecodeTickerInfo(TByteSpan payload, TStoredFromServer fromServer) {
  TByteReader in(payload);
  const int version = in.Byte();
  TFieldReader reader(in, version == 1 ? Str16 : AnsiStr16);
  TNewTickerInfo info;
  Layout(reader, info, version);
  // The stored flag still has to be read, to reach the fields after it, but its value is dropped.
  info.bIsInvalid = false;
  // Versions 8 to 11 keep the stored flag even with Ignore.
  if (version >= 12 && fromServer == TStoredFromServer::Ignore) info.bFromServer = false;
  return info;
}

void EncodeTickerInfo(TByteWriter& out, const TNewTickerInfo& Info) {
  out.Byte(c_nTickerInfoVersion);
  TFieldWriter writer(out);
  Layout(writer, Info, c_nTickerInfoVersion);
}

}  // namespace velmar
