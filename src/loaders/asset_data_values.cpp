// The readers of an asset's data: one bar of a registration, whatever kind of item its series holds.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "core/guarded.h"
#include "loaders/asset_data.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"
#include "series/adjust_manager.h"

namespace velmar {
namespace {

// One item of any series, read as a bar. A trade or a price-action item has its price in all four prices.
struct TBar {
  // Filled by ReadBar from whichever item type the series holds. A figure that the item lacks
  // stays as a new TBar has it.
  QuoteRec Quote;
  // The agents and the trade type are set for trade series only.
  std::int32_t nBuyAgent = 0;
  std::int32_t nSellAgent = 0;
  TTradeType TradeType = TTradeType::ttNone;
};

// A trade counts for its aggressor's side only.
void AddAggressorSide(TBar& bar, TTradeType type) {
  // Copies the volume and quantity already in the bar, so those must be set first. A buyer's trade
  // of 300 gives a buy quantity of 300 and a buy count of 1; a type that is neither buyer nor
  // seller leaves both sides untouched.
  if (type == TTradeType::ttBuyer) {
    bar.Quote.sAgrVolBuy = bar.Quote.sVolume;
    bar.Quote.nAgrQtdBuy = bar.Quote.nQtd;
    bar.Quote.nAgrNegBuy = 1;
  } else if (type == TTradeType::ttSeller) {
    bar.Quote.sAgrVolSell = bar.Quote.sVolume;
    bar.Quote.nAgrQtdSell = bar.Quote.nQtd;
    bar.Quote.nAgrNegSell = 1;
  }
}

void SetPrice(QuoteRec& quote, double price) { quote.dOpen = quote.dMax = quote.dMin = quote.dClose = price; }

// A template because the price-action, volume and book-map items are separate types that merely
// share these field names.
template <class Item>
void CopyAggressorFigures(QuoteRec& quote, const Item& item) {
  quote.sAgrVolBuy = item.sAgrVolBuy;
  quote.sAgrVolSell = item.sAgrVolSell;
  quote.nAgrQtdBuy = item.nAgrQtdBuy;
  quote.nAgrQtdSell = item.nAgrQtdSell;
  quote.nAgrNegBuy = item.nAgrNegBuy;
  quote.nAgrNegSell = item.nAgrNegSell;
}

// The identifier alone decides how the bytes are read, so it must belong to the series that the
// item came from. Everything is copied, so the bar doesn't depend on the item's memory afterwards.
TBar ReadBar(const TDataSerieIdentifier& id, TByteSpan bytes) {
  TBar bar;
  if (id.IsTradeSerie()) {
    const auto trade = ItemAs<IntraSignal>(bytes);
    bar.Quote.dtDate = trade.dtDate;
    // The trade's number takes the role of the quote number, so GetQuoteNumber works on trades as
    // well.
    bar.Quote.nQuoteNumber = trade.nTradeNumber;
    SetPrice(bar.Quote, trade.dPrice);
    bar.Quote.sVolume = trade.sVol;
    bar.Quote.nQtd = trade.nQtd;
    // One item is one trade.
    bar.Quote.nNegocios = 1;
    bar.nBuyAgent = trade.nBuyAgent;
    bar.nSellAgent = trade.nSellAgent;
    bar.TradeType = trade.TradeType;
    // Has to come after the volume and quantity, which it copies to one side.
    AddAggressorSide(bar, trade.TradeType);
  } else if (id.IsPriceActionSerie()) {
    const auto action = ItemAs<PriceActionRec>(bytes);
    bar.Quote.dtDate = action.dtDate;
    bar.Quote.nQuoteNumber = action.nQuoteNumber;
    SetPrice(bar.Quote, action.dPrice);
    bar.Quote.sVolume = action.sVolume;
    bar.Quote.nQtd = action.nQtd;
    bar.Quote.nNegocios = action.nNegocios;
    CopyAggressorFigures(bar.Quote, action);
  } else if (id.IsVolumeSerie()) {
    const auto volume = ItemAs<VolumeQuoteRec>(bytes);
    bar.Quote.dtDate = volume.dtDate;
    bar.Quote.nQuoteNumber = volume.nQuoteNumber;
    SetPrice(bar.Quote, volume.dPrice);
    CopyAggressorFigures(bar.Quote, volume);
    // A volume item has no totals of its own, so they are the sum of both sides: 300 bought and
    // 200 sold make 500.
    bar.Quote.sVolume = volume.sAgrVolBuy + volume.sAgrVolSell;
    bar.Quote.nQtd = volume.nAgrQtdBuy + volume.nAgrQtdSell;
    bar.Quote.nNegocios = volume.nAgrNegBuy + volume.nAgrNegSell;
  } else if (id.IsBookMapSerie()) {
    const auto map = ItemAs<BMCotacao>(bytes);
    bar.Quote.dtDate = map.dtDate;
    bar.Quote.dOpen = map.dOpen;
    bar.Quote.dMax = map.dMax;
    bar.Quote.dMin = map.dMin;
    bar.Quote.dClose = map.dClose;
    bar.Quote.sVolume = map.sVolume;
    bar.Quote.nQtd = map.nQtd;
    bar.Quote.nNegocios = map.nNegocios;
    CopyAggressorFigures(bar.Quote, map);
  } else {
    // Each series that none of the tests above claims is read as a QuoteRec.
    bar.Quote = ItemAs<QuoteRec>(bytes);
  }
  return bar;
}

}  // namespace

// Common entry of the readers: checks the registration, builds its series if needed and brings the
// index into range. Callers test nIndex, which is given a position only when there is a bar to
// read.
TData::TItemRef TData::Locate(std::string_view strGetter, std::int32_t nIndex, std::int32_t nRegId) {
  if (!IsValidRegID(nRegId)) {
    TExceptionObject::SilentException(
        this, fmt::format("RegID overflow or underflow for TData.{}({},{},{}): Limit {}", strGetter,
                          m_AssetID.ToString(), nIndex, nRegId, m_lstCompositeLists.size()));
    return {};
  }
  ListMGR& entry = m_lstCompositeLists[nRegId];
  if (!entry.bInUse) return {};
  // A registration may have no series yet; it is built on the first read, which makes that read
  // dearer than the later ones.
  if (!entry.PriceSerie) BuildCustomPriceList(nRegId, entry.dtFirstRef);
  TPageDataSerie* serie = entry.PriceSerie;
  // Leaves before the clamp, whose upper bound would be -1 for an empty series. The series itself
  // is still returned, since IndexOf needs it without a bar.
  if (!serie || serie->Count() == 0) return {.Serie = serie};
  // An index out of range gives the nearest bar, not an empty answer: with 10 items, 15 reads bar
  // 9 and -3 reads bar 0.
  return {.Serie = serie, .nIndex = std::clamp(nIndex, 0, serie->Count() - 1)};
}

// A true answer also proves that m_AdjustAsset is set, and the code here uses that pointer only
// after asking. Crypto assets are never adjusted.
bool TData::ShouldAdjust(bool bConsiderAdjust) const { return bConsiderAdjust && m_AdjustAsset && !m_bIsCripto; }

// How a reader's failure is reported; a few readers have their own wording.
std::string TData::ReaderErrorPrefix(std::string_view strGetter, std::int32_t nRegId) const {
  // Compared with the names that the readers pass as literals. Changing a name there without
  // changing it here falls back to the general wording.
  if (strGetter == "GetDate") return "TData.GetDate: ";
  if (strGetter == "GetAjuste") return fmt::format("TData.GetAjuste : strMessage= {} Erro=", m_AssetID.ToString());
  if (strGetter == "GetLastCotation") return fmt::format("TData.GetLastCotation: nRegId= {} Error=", nRegId);
  return fmt::format("TData.{} Error=", strGetter);
}

// Runs one reader: locates the bar, turns the item into a TBar and lets read pick the value. The
// result type is whatever read returns, so a change in a lambda's return type changes what is
// stored here before the getter converts it.
template <class Read>
auto TData::ReadItem(std::string_view strGetter, std::int32_t nIndex, std::int32_t nRegId, Read&& read) {
  using Result = std::invoke_result_t<Read, const TBar&>;
  // Value-initialised, so a getter for numbers answers 0 when there is no bar or when the reading
  // throws.
  Result result{};
  // The report's prefix is built only on a failure: readers run for every bar of every strategy.
  Guarded(
      [&] {
        const TItemRef ref = Locate(strGetter, nIndex, nRegId);
        // The registration is looked up in the list only after Locate has accepted its number.
        if (ref.nIndex >= 0)
          result = read(ReadBar(m_lstCompositeLists[nRegId].DataSerieID, ref.Serie->GetItem(ref.nIndex)));
      },
      [&](const std::string&) { detail::ReportCurrentException(nullptr, ReaderErrorPrefix(strGetter, nRegId)); });
  return result;
}

// The date must be that of the bar the value came from, because the adjuster is given both.
// Without adjustment the value passes through unchanged.
double TData::AdjustPrice(double dValue, TDateTime dtDate, bool bConsiderAdjust) {
  return ShouldAdjust(bConsiderAdjust) ? m_AdjustAsset->AjustaPreco(dValue, dtDate) : dValue;
}

double TData::AdjustVolume(double dValue, TDateTime dtDate, bool bConsiderAdjust) {
  return ShouldAdjust(bConsiderAdjust) ? m_AdjustAsset->AjustaVolume(dValue, dtDate) : dValue;
}

std::int64_t TData::AdjustQuantity(std::int64_t nValue, TDateTime dtDate, bool bConsiderAdjust) {
  return ShouldAdjust(bConsiderAdjust) ? m_AdjustAsset->AjustaQuantidade(nValue, dtDate) : nValue;
}

TCandleInfo TData::GetPrice(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetPrice", nIndex, nRegId, [&](const TBar& bar) {
    // The adjuster takes the whole bar and returns the candle. Both returns must have the same
    // type, as the lambda's result type is deduced from them.
    if (ShouldAdjust(bConsiderAdjust)) return m_AdjustAsset->AjustaCandle(bar.Quote);
    // The order is open, close, min, max; swapping two of them would still compile.
    return TCandleInfo{bar.Quote.dOpen, bar.Quote.dClose, bar.Quote.dMin, bar.Quote.dMax};
  });
}

TDateTime TData::GetDate(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetDate", nIndex, nRegId, [](const TBar& bar) { return bar.Quote.dtDate; });
}

std::uint32_t TData::GetQuoteNumber(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetQuoteNumber", nIndex, nRegId, [](const TBar& bar) { return bar.Quote.nQuoteNumber; });
}

// Combines the bar's identity into one value, the kind that IndexOf takes to find a position.
TQuoteIdentifier TData::GetQuoteID(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetQuoteID", nIndex, nRegId, [](const TBar& bar) { return bar.Quote.QuoteID(); });
}

// Prices of the bar.

double TData::GetOpen(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  // For trade, price-action and volume series this equals max, min and close, since those items
  // carry a single price.
  return ReadItem("GetOpen", nIndex, nRegId,
                  [&](const TBar& bar) { return AdjustPrice(bar.Quote.dOpen, bar.Quote.dtDate, bConsiderAdjust); });
}

double TData::GetMax(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetMax", nIndex, nRegId,
                  [&](const TBar& bar) { return AdjustPrice(bar.Quote.dMax, bar.Quote.dtDate, bConsiderAdjust); });
}

double TData::GetMin(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetMin", nIndex, nRegId,
                  [&](const TBar& bar) { return AdjustPrice(bar.Quote.dMin, bar.Quote.dtDate, bConsiderAdjust); });
}

double TData::GetClose(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetClose", nIndex, nRegId,
                  [&](const TBar& bar) { return AdjustPrice(bar.Quote.dClose, bar.Quote.dtDate, bConsiderAdjust); });
}

// Volumes and counts of the bar.

double TData::GetVolume(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  // Volumes go through AjustaVolume and not through the price adjustment; the two must not be
  // mixed up when a reader is added.
  return ReadItem("GetVolume", nIndex, nRegId,
                  [&](const TBar& bar) { return AdjustVolume(bar.Quote.sVolume, bar.Quote.dtDate, bConsiderAdjust); });
}

double TData::GetVolBuy(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetVolBuy", nIndex, nRegId, [&](const TBar& bar) {
    return AdjustVolume(bar.Quote.sAgrVolBuy, bar.Quote.dtDate, bConsiderAdjust);
  });
}

double TData::GetVolSell(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetVolSell", nIndex, nRegId, [&](const TBar& bar) {
    return AdjustVolume(bar.Quote.sAgrVolSell, bar.Quote.dtDate, bConsiderAdjust);
  });
}

std::int64_t TData::GetQuantidade(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetQuantidade", nIndex, nRegId,
                  [&](const TBar& bar) { return AdjustQuantity(bar.Quote.nQtd, bar.Quote.dtDate, bConsiderAdjust); });
}

Extended TData::GetQuantidadeExtended(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetQuantidadeExtended", nIndex, nRegId, [&](const TBar& bar) {
    // Converted before the adjustment, so that the result is not forced back into a 64-bit integer
    // as in GetQuantidade.
    const auto nQtd = static_cast<Extended>(bar.Quote.nQtd);
    return ShouldAdjust(bConsiderAdjust) ? m_AdjustAsset->AjustaQuantidadeExtended(nQtd, bar.Quote.dtDate) : nQtd;
  });
}

std::int64_t TData::GetQtdBuy(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetQtdBuy", nIndex, nRegId, [&](const TBar& bar) {
    return AdjustQuantity(bar.Quote.nAgrQtdBuy, bar.Quote.dtDate, bConsiderAdjust);
  });
}

std::int64_t TData::GetQtdSell(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetQtdSell", nIndex, nRegId, [&](const TBar& bar) {
    return AdjustQuantity(bar.Quote.nAgrQtdSell, bar.Quote.dtDate, bConsiderAdjust);
  });
}

// Trade counts are returned as stored, which is why these readers have no adjustment flag.
std::uint32_t TData::GetNegocios(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetNegocios", nIndex, nRegId, [](const TBar& bar) { return bar.Quote.nNegocios; });
}

std::uint32_t TData::GetNegBuy(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetNegBuy", nIndex, nRegId, [](const TBar& bar) { return bar.Quote.nAgrNegBuy; });
}

std::uint32_t TData::GetNegSell(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetNegSell", nIndex, nRegId, [](const TBar& bar) { return bar.Quote.nAgrNegSell; });
}

double TData::GetAjuste(std::int32_t nIndex, std::int32_t nRegId) {
  // Set only when the item is read as a QuoteRec; for the other kinds it is the value that a new
  // TBar has. The same holds for the open contracts below.
  return ReadItem("GetAjuste", nIndex, nRegId, [](const TBar& bar) { return bar.Quote.sAjuste; });
}

std::int64_t TData::GetContratosOpen(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetContratosOpen", nIndex, nRegId, [](const TBar& bar) { return bar.Quote.nContOpen; });
}

std::int32_t TData::GetBuyAgent(std::int32_t nIndex, std::int32_t nRegId) {
  // Carries an agent only for trade series, as ReadBar fills it in no other case.
  return ReadItem("GetBuyAgent", nIndex, nRegId, [](const TBar& bar) { return bar.nBuyAgent; });
}

std::int32_t TData::GetSellAgent(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetSellAgent", nIndex, nRegId, [](const TBar& bar) { return bar.nSellAgent; });
}

TTradeType TData::GetTradeType(std::int32_t nIndex, std::int32_t nRegId) {
  const auto type =
      ReadItem("GetTradeType", nIndex, nRegId, [](const TBar& bar) { return std::optional(bar.TradeType); });
  return type.value_or(TTradeType::ttNone);
}

TQuoteType TData::GetQuoteType(std::int32_t nIndex, std::int32_t nRegId) {
  return ReadItem("GetQuoteType", nIndex, nRegId, [&](const TBar& bar) {
    // Only bar series have a type of their own; bars read from other kinds of series are reported
    // as qtLegacy.
    return m_lstCompositeLists[nRegId].DataSerieID.IsBarSerie() ? bar.Quote.qtType : TQuoteType::qtLegacy;
  });
}

TMaxMinInfo TData::GetMaxMinInfo(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust) {
  return ReadItem("GetMaxMinInfo", nIndex, nRegId, [&](const TBar& bar) {
    // One read serves all four figures, so they come from the same bar and are adjusted by the
    // same date.
    const TDateTime dtDate = bar.Quote.dtDate;
    return TMaxMinInfo{.Max = AdjustPrice(bar.Quote.dMax, dtDate, bConsiderAdjust),
                       .Min = AdjustPrice(bar.Quote.dMin, dtDate, bConsiderAdjust),
                       .Volume = AdjustVolume(bar.Quote.sVolume, dtDate, bConsiderAdjust),
                       .Qtd = AdjustQuantity(bar.Quote.nQtd, dtDate, bConsiderAdjust)};
  });
}

// Doesn't go through ReadItem, because the pre-market and after-market figures exist only in
// DailyQuoteRec and are lost in a TBar.
TExtHoursInfo TData::GetExtendedHoursInfo(std::int32_t nIndex, std::int32_t nRegId) {
  TExtHoursInfo info;
  GuardedSilent("TData.GetExtendedHoursInfo Error=", [&] {
    const TItemRef ref = Locate("GetExtendedHoursInfo", nIndex, nRegId);
    // The index test comes first: it stops a registration number that Locate refused from being
    // used on the list.
    if (ref.nIndex < 0 || !m_lstCompositeLists[nRegId].DataSerieID.IsDailyOrLonger()) return;
    info = ExtendedHoursOf(ItemAs<DailyQuoteRec>(ref.Serie->GetItem(ref.nIndex)));
  });
  return info;
}

TExtHoursInfo TData::ExtendedHoursOf(const DailyQuoteRec& daily) {
  // bHasData tells a day that was read from the untouched info returned for other series or after
  // a failure.
  return {.bHasData = true,
          .dOpenPre = daily.dOpenPre,
          .dHighPre = daily.dHighPre,
          .dLowPre = daily.dLowPre,
          .dClosePre = daily.dClosePre,
          .dVolPre = daily.dVolPre,
          .nQtdPre = daily.nQtdPre,
          .nNegociosPre = daily.nNegociosPre,
          .dOpenAfter = daily.dOpenAfter,
          .dHighAfter = daily.dHighAfter,
          .dLowAfter = daily.dLowAfter,
          .dCloseAfter = daily.dCloseAfter,
          .dVolAfter = daily.dVolAfter,
          .nQtdAfter = daily.nQtdAfter,
          .nNegociosAfter = daily.nNegociosAfter};
}

// Gives a pointer into the series' own bytes, not a copy, so it must not be kept across a change
// to the series.
const BMCotacao* TData::GetBookMapCote(std::int32_t nIndex, std::int32_t nRegId) {
  const TItemRef ref = Locate("GetBookMapCote", nIndex, nRegId);
  if (ref.nIndex < 0) return nullptr;
  const TByteSpan item = ref.Serie->GetItem(ref.nIndex);
  // An item too short to hold the whole record gives null.
  return item.size() >= sizeof(BMCotacao) ? reinterpret_cast<const BMCotacao*>(item.data()) : nullptr;
}

const QuoteRec* TData::GetLastCotation(std::int32_t nRegId) {
  const QuoteRec* last = nullptr;
  GuardedSilent(ReaderErrorPrefix("GetLastCotation", nRegId), [&] {
    // Index 0 serves only to check the registration and to learn whether the series has a bar; the
    // bar returned is the last one.
    const TItemRef ref = Locate("GetLastCotation", 0, nRegId);
    // Null for series that are not bar series, because their items are not QuoteRec records. The
    // pointer leads into the series and lasts no longer than the item does.
    if (ref.nIndex >= 0 && m_lstCompositeLists[nRegId].DataSerieID.IsBarSerie()) last = ref.Serie->Last<QuoteRec>();
  });
  return last;
}

// The range readers walk the bars once; adjusting bar by bar gives what splitting the range at the events would.
TMaxMinCompleteInfo TData::ScanRange(std::int32_t nRegId, std::int32_t nIndexStart, std::int32_t nIndexEnd,
                                     bool bConsiderAdjust) {
  // Start values that any finite price beats, so the first bar sets both ends.
  TMaxMinCompleteInfo info{.Max = -std::numeric_limits<double>::infinity(),
                           .Min = std::numeric_limits<double>::infinity()};
  // Used for its checks and for building the series; the loop sets its own bounds and ignores the
  // clamped index.
  const TItemRef ref = Locate("GetMaxMinOfRange", nIndexStart, nRegId);
  if (ref.nIndex < 0) return {};
  const TDataSerieIdentifier& id = m_lstCompositeLists[nRegId].DataSerieID;
  // The end is exclusive and both bounds are cut to the series: with 10 bars, a range from -2 to
  // 15 scans 0 to 9.
  const std::int32_t nEnd = std::min(nIndexEnd, ref.Serie->Count());
  for (std::int32_t index = std::max(nIndexStart, 0); index < nEnd; ++index) {
    const TBar bar = ReadBar(id, ref.Serie->GetItem(index));
    const double dMax = AdjustPrice(bar.Quote.dMax, bar.Quote.dtDate, bConsiderAdjust);
    const double dMin = AdjustPrice(bar.Quote.dMin, bar.Quote.dtDate, bConsiderAdjust);
    // The comparison is strict, so of several equal highs the earliest bar keeps the index; the
    // lows work the same way.
    if (dMax > info.Max) info.Max = dMax, info.nIndexMax = index;
    if (dMin < info.Min) info.Min = dMin, info.nIndexMin = index;
  }
  // Still true when no bar was scanned, for example with start and end both 5. The infinities then
  // give way to an empty result.
  if (info.Max < info.Min) return {};
  return info;
}

// Prices as stored; the variant below adjusts each bar by its own date before comparing, so its
// extremes may lie on other bars.
TMaxMinCompleteInfo TData::GetMaxMinOfRange(std::int32_t nRegId, std::int32_t nIndexStart, std::int32_t nIndexEnd) {
  return ScanRange(nRegId, nIndexStart, nIndexEnd, false);
}

TMaxMinCompleteInfo TData::GetMaxMinOfRangeAdjusted(std::int32_t nRegId, std::int32_t nIndexStart,
                                                    std::int32_t nIndexEnd) {
  return ScanRange(nRegId, nIndexStart, nIndexEnd, true);
}

double TData::AjustaDado(double fValue, TDateTime dtData, bool bAllowedNegativeValues) {
  // There is no flag from the caller here, so the asset alone decides whether to adjust.
  if (!ShouldAdjust(true)) return fValue;
  const double adjusted = m_AdjustAsset->AjustaPreco(fValue, dtData);
  // An adjustment that falls below zero is discarded unless the caller allows it: if 0.50 became
  // -0.10, the answer would be 0.50 again.
  return adjusted < 0 && !bAllowedNegativeValues ? fValue : adjusted;
}

// Searches.

bool TData::IndexOf(std::int32_t nRegId, const TQuoteIdentifier& QuoteID, std::int32_t& nIndex) {
  // Holds when the registration is refused or has no series, so the caller never sees its old
  // value.
  nIndex = -1;
  const TItemRef ref = Locate("IndexOf", 0, nRegId);
  // Tests the series and not the index, so an empty series is still searched.
  if (!ref.Serie) return false;
  int position = -1;
  const bool found = ref.Serie->Find(QuoteID, position);
  // Passed on even when nothing was found, so the return value decides whether nIndex is a match.
  nIndex = position;
  return found;
}

bool TData::GetIndex(TDateTime dtDate, std::int32_t nRegId, std::int32_t& nIndex) {
  // Searches for the identifier made of this date and quote number 0.
  return IndexOf(nRegId, TQuoteIdentifier{dtDate, 0}, nIndex);
}

}  // namespace velmar
