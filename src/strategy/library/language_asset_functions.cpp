// The asset, book and market built-ins.
#include "strategy/library/language_asset_functions.h"

#include <cmath>
#include <optional>

#include "assets/book.h"
#include "assets/custom_asset.h"
#include "core/globals.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/market/serie_identifier.h"
#include "platform/date_time.h"
#include "platform/numbers.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Bodies of built-ins that the virtual machine calls with its stack; each returns one 64-bit cell,
// holding an integer, a double packed by LibFloat, a flag from LibBool or a text handle from
// VM.AddVarString. Those with an asset argument mostly go through SelectSerie, which falls back to
// the main series, and answer zero when that is null too. BookValue and BookTotal are templates
// shared by the offer and total built-ins, and BookValue relies on FindAssetSeriesPos to line up
// another asset's bars with the main series. The remaining bodies read the main series and the
// global exchange manager.
constexpr char c_chAtSign = '@';

// The asset is argument 1 of n, so n must equal the argument count registered in the function
// table: 1 for the prices, 2 for the book totals.
std::string AssetText(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop, std::int32_t n) {
  return VM.GetString(LibArg(Stack, nTop, n, 1));
}

// The series that the asset argument names, else the main series.
ILanguageDataSerie* SelectSerie(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop,
                                std::int32_t n) {
  const std::string text = AssetText(VM, Stack, nTop, n);
  if (!text.empty()) {
    if (ILanguageDataSerie* serie = VM.FindAssetSerie(text)) return serie;
  }
  // Null when the machine has no main series, which is why callers still test the result.
  return VM.DataSerie();
}

// To the asset's price decimals (the low byte, signed); a series without an asset is not rounded.
double RoundToAssetDecimals(ILanguageDataSerie& serie, double dValue) {
  const TCustomAsset* asset = serie.GetCustomAsset();
  if (!asset) return dValue;
  // The byte is read as signed: 0x02 means two decimals, 0xFE means -2 and rounds to hundreds.
  const auto digits = static_cast<std::int8_t>(asset->FloatDigits() & 0xFF);
  if (digits < -20 || digits > 20) throw EArgumentOutOfRangeException("RoundTo: digits out of range");
  // RoundTo takes a power of ten, hence the sign change: with 2 digits, 10.126 becomes 10.13.
  return RoundTo(dValue, -digits);
}

using TBookRead = bool (ILanguageDataSerie::*)(double&);

// Read picks the getter at compile time; bFollowBar decides whether the live value is shifted for
// a past bar or returned as it is on each bar.
template <TBookRead Read, bool bFollowBar>
std::int64_t BookValue(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ILanguageDataSerie* serie = SelectSerie(VM, Stack, nTop, 1);
  if (!serie) return LibFloat(0);
  // The bool returned by Read is not examined, so a getter that leaves v alone yields 0.
  double v = 0;
  (serie->*Read)(v);
  if constexpr (bFollowBar) {
    std::int32_t p = VM.CurrentPos();
    const bool bMain = serie == VM.DataSerie();
    // For the main series p is already right; for another one FindAssetSeriesPos replaces it, and
    // if that fails the live value stays unshifted.
    if (bMain || FindAssetSeriesPos(VM, *serie, p)) {
      const std::int32_t count = serie->Count();
      // A past bar follows the history of its close; the last two bars show the live offer.
      if (p < count - 2) {
        double c = 0;
        double l = 0;
        serie->GetBasicItem(p, c, 0);
        serie->GetBasicItem(count - 1, l, 0);
        // Keeps the live distance between offer and last close: offer 10.05, last close 10.10 and
        // past close 9.50 give 9.45. Without an offer (0) the past close itself is the answer.
        v = v != 0 ? v - l + c : c;
      }
    }
  }
  return LibFloat(RoundToAssetDecimals(*serie, v));
}

enum class TBookTotal : std::uint8_t { BuyQtd, SellQtd, BuyCount, SellCount };

// Argument 1 is the asset, argument 2 the number of levels to add up; the result is a plain
// integer.
template <TBookTotal Total>
std::int64_t BookTotal(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ILanguageDataSerie* main = VM.DataSerie();
  // The test is on the main series even when another asset is asked for. With 100 bars, positions
  // 98 and 99 read the book and position 97 gives 0.
  if (!main || VM.CurrentPos() < main->Count() - 2) return 0;
  ILanguageDataSerie* serie = SelectSerie(VM, Stack, nTop, 2);
  TCustomAsset* asset = serie ? serie->GetCustomAsset() : nullptr;
  if (!asset) return 0;
  const IPriceBook& book = asset->PriceBook();
  const auto n = static_cast<std::int32_t>(LibArg(Stack, nTop, 2, 2));
  constexpr bool bBuy = Total == TBookTotal::BuyQtd || Total == TBookTotal::BuyCount;
  constexpr bool bQtd = Total == TBookTotal::BuyQtd || Total == TBookTotal::SellQtd;
  // Zero or a negative number of levels asks for the whole side of the book.
  if (n <= 0) {
    if constexpr (bQtd) return bBuy ? book.GetTotalBuyQtd() : book.GetTotalSellQtd();
    return bBuy ? book.GetBuyOfferCount() : book.GetSellOfferCount();
  }
  std::int64_t sum = 0;
  for (std::int32_t level = 0; level < n; ++level) {
    const std::optional<TGroupData> group = bBuy ? book.GetBuyGroupData(level) : book.GetSellGroupData(level);
    if (!group) {
      // Quantities stop at the first missing level; counts read every level.
      if constexpr (bQtd) break;
      // With groups at levels 0 and 2 but none at level 1, n = 3 adds level 0 alone for
      // quantities, but levels 0 and 2 for counts.
      continue;
    }
    sum += bQtd ? group->nQtd : static_cast<std::int64_t>(group->nCount);
  }
  return sum;
}

// "ABC_F" gives "ABC" and "F". There is at least one piece, an empty one for an empty text, so
// callers may take front() without a test.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('_', start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

bool IsReplayAsset(const TAssetIdentifier& AssetID) {
  // Loaded once, so the null test and the call use the same pointer; without a manager no asset
  // counts as a replay.
  const TExchangeManager* exchanges = g_ExchangeManager.load();
  return exchanges && exchanges->IsReplay(AssetID);
}

std::int64_t IntegerDate(TDateTime dtDate) {
  const TDateParts parts = DecodeDate(dtDate);
  // Years count from 1900: 15 March 2024 becomes 1240315. The braces widen the year before the
  // multiplication.
  return std::int64_t{parts.nYear - 1900} * 10000 + parts.nMonth * 100 + parts.nDay;
}

}  // namespace

// Takes the quote ID of the main series' current bar, adjusts it from one exchange to the other
// and looks it up in Serie. When it returns false, nPos is unchanged.
bool FindAssetSeriesPos(TCustomLanguageVirtualMachine& VM, ILanguageDataSerie& Serie, std::int32_t& nPos) {
  ILanguageDataSerie* main = VM.DataSerie();
  if (Serie.GetValidSize() == 0 || !main) return false;
  TQuoteIdentifier qid;
  if (!main->GetBasicQuoteID(VM.CurrentPos(), qid)) return false;
  qid = VM.AdjustQuoteID(qid, main->GetAssetID().nBolsa, Serie.GetAssetID().nBolsa);
  // Set first, so a lookup that writes nothing ends in the fallback to bar 0.
  nPos = -1;
  Serie.GetIndex(qid, nPos);
  if (!IsCandleLevel(main->GetInterval()) && VM.ClosedCandle()) --nPos;
  // A negative position, also one made by the step back from 0, becomes bar 0 and counts as found.
  // This also moves Serie's own current index.
  if (nPos < 0) {
    Serie.SetCurrIndex(0);
    nPos = 0;
  }
  return true;
}

namespace assetlib {

// Must match the signature that the header declares, since the function table takes the addresses
// of those declarations.
#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)

VELMAR_LIB_BODY(RotLote) {
  ILanguageDataSerie* serie = SelectSerie(VM, Stack, nTop, 1);
  return serie ? serie->GetRotLote() : 0;
}

VELMAR_LIB_BODY(Lote) {
  ILanguageDataSerie* serie = SelectSerie(VM, Stack, nTop, 1);
  // Lot times increment as floating point, whereas RotLote returns the bare integer.
  return LibFloat(serie ? static_cast<double>(serie->GetRotLote()) * serie->GetRotIncrement() : 0);
}

VELMAR_LIB_BODY(MinPriceIncrement) {
  ILanguageDataSerie* serie = SelectSerie(VM, Stack, nTop, 1);
  return LibFloat(serie ? serie->GetPriceIncrement() : 0);
}

VELMAR_LIB_BODY(MinOrderQty) {
  ILanguageDataSerie* serie = SelectSerie(VM, Stack, nTop, 1);
  return LibFloat(serie ? static_cast<double>(serie->GetMinOrderQty()) * serie->GetQtdIncrement() : 0);
}

VELMAR_LIB_BODY(MinOrderIncrement) {
  ILanguageDataSerie* serie = SelectSerie(VM, Stack, nTop, 1);
  return LibFloat(serie ? serie->GetMinOrderIncrement() : 0);
}

VELMAR_LIB_BODY(BidPrice) { return BookValue<&ILanguageDataSerie::GetBidPrice, true>(VM, Stack, nTop); }
VELMAR_LIB_BODY(AskPrice) { return BookValue<&ILanguageDataSerie::GetAskPrice, true>(VM, Stack, nTop); }
// Sizes and the spread do not follow the bar: on a past bar they show the present book.
VELMAR_LIB_BODY(BidSize) { return BookValue<&ILanguageDataSerie::GetBidSize, false>(VM, Stack, nTop); }
VELMAR_LIB_BODY(AskSize) { return BookValue<&ILanguageDataSerie::GetAskSize, false>(VM, Stack, nTop); }
VELMAR_LIB_BODY(BookSpread) { return BookValue<&ILanguageDataSerie::GetBookSpread, false>(VM, Stack, nTop); }

VELMAR_LIB_BODY(TotalBuyQtd) { return BookTotal<TBookTotal::BuyQtd>(VM, Stack, nTop); }
VELMAR_LIB_BODY(TotalSellQtd) { return BookTotal<TBookTotal::SellQtd>(VM, Stack, nTop); }
VELMAR_LIB_BODY(BuyOfferCount) { return BookTotal<TBookTotal::BuyCount>(VM, Stack, nTop); }
VELMAR_LIB_BODY(SellOfferCount) { return BookTotal<TBookTotal::SellCount>(VM, Stack, nTop); }

VELMAR_LIB_BODY(GetAsset) {
  const std::string text = AssetText(VM, Stack, nTop, 1);
  // The name is cut at the first underscore without being looked up, so an asset the machine does
  // not know is echoed back. Empty text or a leading at sign means the main asset.
  if (!text.empty() && text.front() != c_chAtSign) return VM.AddVarString(Pieces(text).front());
  ILanguageDataSerie* main = VM.DataSerie();
  return VM.AddVarString(main ? main->GetAssetID().strTicker : std::string());
}

VELMAR_LIB_BODY(GetFeed) {
  const std::string text = AssetText(VM, Stack, nTop, 1);
  if (!text.empty() && text.front() != c_chAtSign) {
    const std::vector<std::string> pieces = Pieces(text);
    // A name without a second piece, such as "ABC", falls through to the main asset's feed.
    if (pieces.size() >= 2) return VM.AddVarString(pieces[1]);
  }
  ILanguageDataSerie* main = VM.DataSerie();
  if (!main) return VM.AddVarString({});
  TAssetIdentifier assetID = main->GetAssetID();
  // A replayed asset reports the exchange of the asset it replays.
  if (const TExchangeManager* exchanges = g_ExchangeManager.load(); exchanges && exchanges->IsReplay(assetID))
    assetID = exchanges->GetReplayOrigAssetID(assetID);
  return VM.AddVarString(std::string(1, static_cast<char>(assetID.nBolsa)));
}

VELMAR_LIB_BODY(Strike) {
  ILanguageDataSerie* serie = SelectSerie(VM, Stack, nTop, 1);
  const TCustomAsset* asset = serie ? serie->GetCustomAsset() : nullptr;
  return LibFloat(asset && asset->IsOption() ? asset->StrikePrice() : 0);
}

std::int64_t IsBMF(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* main = VM.DataSerie();
  const TExchangeManager* exchanges = g_ExchangeManager.load();
  return LibBool(main && exchanges && exchanges->IsBMF(main->GetAssetID().nBolsa));
}

std::int64_t CurrentAssetDate(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* main = VM.DataSerie();
  // The date comes from the server clock, not from the current bar.
  return IntegerDate(GetServerDateTime(main && IsReplayAsset(main->GetAssetID())));
}

// 0 closed, 1 opening auction, 2 regular session, 3 closing auction, 4 after-market.
std::int64_t AssetState(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* main = VM.DataSerie();
  TCustomAsset* asset = main ? main->GetCustomAsset() : nullptr;
  if (!asset) return 0;
  const TDateTime now = GetServerDateTime(IsReplayAsset(main->GetAssetID()));
  const TMarketSession session = asset->GetMarketSession(now, true);
  const TDateTime start = session.dtStartPre > 0 ? session.dtStartPre : session.dtStartRegular;
  // Written as a negation so that a NaN start also counts as no session.
  if (!(start > 0)) return 0;
  bool bTraded = false;
  if (const std::int32_t count = main->Count(); count > 0) {
    TDateTime last = 0;
    // True once the newest bar is dated at or after the session's open; it separates states 1 and
    // 2 below.
    if (main->GetBasicDate(count - 1, last, false, true)) bTraded = CompareDateTimeMS(last, session.GetOpenTime()) >= 0;
  }
  if (CompareDateTimeMS(now, start) < 0) return 0;
  // Tested before the regular end, because in the after-market that end has passed as well and the
  // answer would be 3.
  if (session.IsInAfterMarket(now)) return 4;
  // Only an after-market end with a full date ends the day.
  if (!IsTimeOnly(session.dtEndAfter) && CompareDateTimeMS(now, session.dtEndAfter) > 0) return 0;
  if ((session.dtEndRegular > 0 || std::isnan(session.dtEndRegular)) &&
      CompareDateTimeMS(now, session.dtEndRegular) >= 0)
    return 3;
  // With an open at 10:00 and a newest bar of 9:55 the state is still 1, whatever the clock says.
  return bTraded ? 2 : 1;
}

#undef VELMAR_LIB_BODY

}  // namespace assetlib

}  // namespace velmar
