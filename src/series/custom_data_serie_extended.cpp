// The extended-hours copies: the bars as the user's choice of pre-market, after-market and electronic hours shows
// them. The series always stores every bar; a copy hides, groups or combines them, and is then the storage in use.
#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/user_folder.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

// Legacy bars count as regular here, so the modes that hide bars keep them.
constexpr bool IsRegularType(TQuoteType type) { return IsOneOf(type, TQuoteType::qtLegacy, TQuoteType::qtRegular); }
// qtElectronic is left out, so grouping never merges an electronic bar.
constexpr bool IsExtendedType(TQuoteType type) {
  return IsOneOf(type, TQuoteType::qtPreMarket, TQuoteType::qtAfterMarket);
}
// NegInfinity marks a price that a session doesn't have. Zero is a real value here.
constexpr bool HasValue(double value) { return value != NegInfinity; }

// The intraday levels whose bars may fall outside the regular session.
constexpr bool IsIntradayLikeLevel(TSerieLevel level) {
  return IsOneOf(level, TSerieLevel::lvTrade, TSerieLevel::lvMinute, TSerieLevel::lvVarInv, TSerieLevel::lvSecond) ||
         (level >= TSerieLevel::lvAggressor && level <= TSerieLevel::lvQtd);
}

// Deletes from the end backwards, so the bars before nIndex keep their positions. A negative index
// empties the serie, and an index at or past the count deletes nothing.
void DeleteFrom(TPageDataSerie& serie, std::int32_t nIndex) {
  while (serie.Count() > std::max(nIndex, 0)) serie.Delete(serie.Count() - 1);
}

// Gives a separate record, so a change to it reaches the serie only through PutItem.
QuoteRec BarAt(TPageDataSerie& serie, std::int32_t nIndex) { return ItemAs<QuoteRec>(serie.GetItem(nIndex)); }

// The bars of one group of pre-market or after-market bars become one.
void MergeIntoGroup(QuoteRec& group, const QuoteRec& bar) {
  // The open and the other fields not listed here stay those of the group's first bar. A group
  // with high 10 and low 8 that takes a bar with high 11, low 9 and close 9.5 ends with high 11,
  // low 8 and close 9.5.
  if (bar.dMax > group.dMax) group.dMax = bar.dMax;
  if (bar.dMin < group.dMin) group.dMin = bar.dMin;
  group.dClose = bar.dClose;
  group.sVolume += bar.sVolume;
  group.nQtd += bar.nQtd;
  group.nNegocios += bar.nNegocios;
  group.sAgrVolBuy += bar.sAgrVolBuy;
  group.sAgrVolSell += bar.sAgrVolSell;
  group.nAgrQtdBuy += bar.nAgrQtdBuy;
  group.nAgrQtdSell += bar.nAgrQtdSell;
  group.nAgrNegBuy += bar.nAgrNegBuy;
  group.nAgrNegSell += bar.nAgrNegSell;
  // These two are replaced like the close and not added up: the newest bar's value stands for the
  // group.
  group.sAjuste = bar.sAjuste;
  group.nContOpen = bar.nContOpen;
}

}  // namespace

// Modes.

TExtendedHoursType TCustomDataSerie::GetSerieExtendedHours(TExtendedHoursType a_ehExtendedHours) const {
  // What comes back is the mode the serie can really use, which may differ from the one asked for:
  // base trade series and levels outside the intraday ones fall back to showing every bar.
  if (a_ehExtendedHours == TExtendedHoursType::ehShow || IsBaseTradeSerie()) return TExtendedHoursType::ehShow;
  return IsIntradayLikeLevel(m_DataSerieID.Level) ? a_ehExtendedHours : TExtendedHoursType::ehShow;
}

TElectronicHoursType TCustomDataSerie::GetSerieElectronicHours(TElectronicHoursType a_ehElectronicHours) const {
  if (a_ehElectronicHours == TElectronicHoursType::ehElectronicShow || IsBaseTradeSerie()) {
    return TElectronicHoursType::ehElectronicShow;
  }
  // Beyond the level test, hiding electronic hours needs m_bIsCMEGroup; without it the answer is
  // ehElectronicShow whatever was asked.
  return IsIntradayLikeLevel(m_DataSerieID.Level) && m_bIsCMEGroup ? a_ehElectronicHours
                                                                   : TElectronicHoursType::ehElectronicShow;
}

bool TCustomDataSerie::UsesModifiedSerie() const {
  if (m_DataSerieID.IsDailyOrLonger() || m_DataSerieID.Level == TSerieLevel::lvNone) return false;
  // For these series the electronic setting alone decides, and m_ehExtendedHours is not looked at.
  if (m_bIsCMEGroup) return ElectronicHoursHidden(m_ehElectronicHours);
  return ExtendedHoursNotSeparate(m_ehExtendedHours);
}

// The intraday copy.

bool TCustomDataSerie::KeepsBar(const QuoteRec& bar, bool bElectronic) const {
  // Grouping hides nothing, so in the extended case only ehNotShow filters. A filter lets through
  // legacy and regular bars, which means that ehNotShow drops electronic bars too.
  const bool bHides =
      bElectronic ? ElectronicHoursHidden(m_ehElectronicHours) : m_ehExtendedHours == TExtendedHoursType::ehNotShow;
  return !bHides || IsRegularType(bar.qtType);
}

void TCustomDataSerie::AddToIntradayCopy(TPageDataSerie& copy, const QuoteRec& bar, bool bElectronic) const {
  if (!KeepsBar(bar, bElectronic)) return;
  // A bar can join only the last bar of the copy, and only one of its own type. Bars typed pre,
  // pre, regular, after, after give three bars, and a pre-market bar that follows an after-market
  // one starts a new group. Bars must therefore arrive in the order of the source serie.
  if (!bElectronic && m_ehExtendedHours == TExtendedHoursType::ehGrouped && IsExtendedType(bar.qtType) &&
      copy.Count() > 0) {
    QuoteRec group = BarAt(copy, copy.Count() - 1);
    if (group.qtType == bar.qtType) {
      MergeIntoGroup(group, bar);
      // The group was read out as a separate record, so the merged result has to be written back.
      return copy.PutItem(copy.Count() - 1, group);
    }
  }
  copy.Add(bar);
}

std::int32_t TCustomDataSerie::BuildModifiedSerie(std::int32_t nIndex, TDataChangeAction action) {
  return BuildIntradayCopy(nIndex, action, false);
}

std::int32_t TCustomDataSerie::BuildElectronicSerie(std::int32_t nIndex, TDataChangeAction action) {
  return BuildIntradayCopy(nIndex, action, true);
}

// nIndex is a position in m_DataSerie, while the result is the position in the copy from which
// bars may have changed: 0 after a full build, -1 when the source has no bars. The two differ as
// soon as a bar is hidden or grouped.
std::int32_t TCustomDataSerie::BuildIntradayCopy(std::int32_t nIndex, TDataChangeAction action, bool bElectronic) {
  // With no earlier copy to continue from, a partial update turns into a full build.
  if (!m_DataSerieModified || m_DataSerieModified->Count() == 0 || action == TDataChangeAction::caFull) nIndex = 0;
  if (!m_DataSerie || m_DataSerie->Count() == 0) {
    if (!m_DataSerieModified) m_DataSerieModified = NewCopyStorage(false);
    return -1;
  }
  if (nIndex <= 0) {
    m_DataSerieModified = NewCopyStorage(true);
    for (std::int32_t i = 0; i < m_DataSerie->Count(); ++i) {
      AddToIntradayCopy(*m_DataSerieModified, BarAt(*m_DataSerie, i), bElectronic);
    }
    m_DataSerieModified->SaveToFile();
    m_DataSerieModified->ReleaseMemory();
    // The storage in use has been replaced, so the last accessed quote must not outlive it.
    ResetLastAccessedQuote();
    return 0;
  }
  TPageDataSerie& copy = *m_DataSerieModified;
  // An index past the end is taken as the last bar.
  const QuoteRec changed = BarAt(*m_DataSerie, std::min(nIndex, m_DataSerie->Count() - 1));
  std::int32_t pos = -1;
  const bool bHides =
      bElectronic ? ElectronicHoursHidden(m_ehElectronicHours) : m_ehExtendedHours == TExtendedHoursType::ehNotShow;
  // This relies on a failed Find leaving pos at the bar before the missing one. For a hidden or
  // regular bar that neighbour is still good, so the cut moves one further. In grouped mode a
  // missing extended bar may be inside the group at pos, so that bar is cut as well. With R1, R2
  // and a group of bars 3 to 5, a change of bar 5 gives pos 2 and leaves R1 and R2.
  if (!copy.Find(changed.QuoteID(), pos) && (bHides || IsRegularType(changed.qtType))) ++pos;
  DeleteFrom(copy, pos);
  // Counted before the trailing bars below are dropped, because the result depends on how long the
  // copy was at this point.
  const std::int32_t n = copy.Count();
  // An open group is rebuilt from its first bar.
  const auto trailing = [&](const QuoteRec& bar) {
    // A group is found under its first bar's QuoteID. Continuing after a group left in place would
    // read its later bars again and add their volumes twice, so the copy must end in a bar that is
    // not of these types.
    return bElectronic ? bar.qtType == TQuoteType::qtElectronic : IsExtendedType(bar.qtType);
  };
  while (copy.Count() > 0 && trailing(BarAt(copy, copy.Count() - 1))) copy.Delete(copy.Count() - 1);
  ResetLastAccessedQuote();
  // Nothing is left to continue from, so the copy is built whole: the changed bar alone would lose the earlier bars
  // of an open group, or show a bar that the mode hides.
  if (copy.Count() == 0) return BuildIntradayCopy(0, TDataChangeAction::caFull, bElectronic);
  // The restart point is looked up by QuoteID, since positions in the copy and the source differ.
  // Every later source bar then goes through the same filter and grouping as in a full build.
  if (std::int32_t from = -1; m_DataSerie->Find(BarAt(copy, copy.Count() - 1).QuoteID(), from)) {
    for (std::int32_t i = from + 1; i < m_DataSerie->Count(); ++i) {
      AddToIntradayCopy(copy, BarAt(*m_DataSerie, i), bElectronic);
    }
  }
  // An equal count means no bar was gained, for instance when the new bar is hidden, and the last
  // bar is given. With R1, R2 and a group, n is 3; a new regular bar drops the group, rebuilds it
  // and ends with 4 bars, so the result is 3.
  return copy.Count() == n ? n - 1 : n;
}

// The daily copy.

double TCustomDataSerie::GetPreAfterOpen(const DailyQuoteRec& pDaily) {
  // The type of a daily bar selects which of its session parts count. The open is that of the
  // earliest counted session that has one: an after-market day with no pre-market open and a
  // regular open of 10 gives 10.
  switch (pDaily.qtType) {
    case TQuoteType::qtLegacy: return pDaily.dOpen;
    case TQuoteType::qtPreMarket: return pDaily.dOpenPre;
    case TQuoteType::qtRegular:
    case TQuoteType::qtElectronic: return HasValue(pDaily.dOpenPre) ? pDaily.dOpenPre : pDaily.dOpen;
    case TQuoteType::qtAfterMarket:
      if (HasValue(pDaily.dOpenPre)) return pDaily.dOpenPre;
      return HasValue(pDaily.dOpen) ? pDaily.dOpen : pDaily.dOpenAfter;
  }
  return NegInfinity;
}

double TCustomDataSerie::GetPreAfterHigh(const DailyQuoteRec& pDaily) {
  // No HasValue test is needed, because a missing high is NegInfinity and loses every max.
  switch (pDaily.qtType) {
    case TQuoteType::qtLegacy: return pDaily.dMax;
    case TQuoteType::qtPreMarket: return pDaily.dHighPre;
    case TQuoteType::qtRegular:
    case TQuoteType::qtElectronic: return std::max(pDaily.dMax, pDaily.dHighPre);
    case TQuoteType::qtAfterMarket: return std::max({pDaily.dMax, pDaily.dHighPre, pDaily.dHighAfter});
  }
  return NegInfinity;
}

double TCustomDataSerie::GetPreAfterLow(const DailyQuoteRec& pDaily) {
  switch (pDaily.qtType) {
    case TQuoteType::qtLegacy: return pDaily.dMin;
    case TQuoteType::qtPreMarket: return pDaily.dLowPre;
    case TQuoteType::qtRegular:
    case TQuoteType::qtElectronic:
      // Unlike in the high, a missing part would win the min, so it has to be tested first. A
      // regular low of 9 with no pre-market low stays 9 and does not become NegInfinity.
      return HasValue(pDaily.dLowPre) ? std::min(pDaily.dMin, pDaily.dLowPre) : pDaily.dMin;
    case TQuoteType::qtAfterMarket: {
      double low = pDaily.dMin;
      for (const double part : {pDaily.dLowPre, pDaily.dLowAfter}) {
        if (HasValue(part)) low = std::min(low, part);
      }
      return low;
    }
  }
  return NegInfinity;
}

double TCustomDataSerie::GetPreAfterClose(const DailyQuoteRec& pDaily) {
  // The close goes the other way round from the open: the latest session counts, and dClose stands
  // in when that session has no close of its own.
  switch (pDaily.qtType) {
    case TQuoteType::qtLegacy:
    case TQuoteType::qtRegular:
    case TQuoteType::qtElectronic: return pDaily.dClose;
    case TQuoteType::qtPreMarket: return HasValue(pDaily.dClosePre) ? pDaily.dClosePre : pDaily.dClose;
    case TQuoteType::qtAfterMarket: return HasValue(pDaily.dCloseAfter) ? pDaily.dCloseAfter : pDaily.dClose;
  }
  return NegInfinity;
}

bool TCustomDataSerie::HasRegularClose(const DailyQuoteRec& pDaily) { return HasValue(pDaily.dClose); }

double TCustomDataSerie::AccumulatePreAfterValues(TQuoteType qtQuoteType, double dRegularValue, double dPreValue,
                                                  double dAfterValue) {
  // After-market values count only once the type is qtAfterMarket. With 100 regular, 10 pre-market
  // and 5 after-market, a regular day gives 110 and an after-market day 115.
  switch (qtQuoteType) {
    case TQuoteType::qtLegacy: return dRegularValue;
    case TQuoteType::qtPreMarket: return dPreValue;
    case TQuoteType::qtRegular:
    case TQuoteType::qtElectronic: return dRegularValue + dPreValue;
    case TQuoteType::qtAfterMarket: return dRegularValue + dPreValue + dAfterValue;
  }
  return 0;
}

// The integer sums report an overflow and give 0.
std::int64_t TCustomDataSerie::AccumulatePreAfterValues(TQuoteType qtQuoteType, std::int64_t nRegularValue,
                                                        std::uint32_t nPreValue, std::uint32_t nAfterValue) {
  std::int64_t sum = 0;
  bool overflow = false;
  switch (qtQuoteType) {
    case TQuoteType::qtLegacy: return nRegularValue;
    case TQuoteType::qtPreMarket: return nPreValue;
    case TQuoteType::qtRegular:
    case TQuoteType::qtElectronic: overflow = __builtin_add_overflow(nRegularValue, nPreValue, &sum); break;
    case TQuoteType::qtAfterMarket:
      // The two 32-bit parts are added as 64-bit values, where their sum always fits, so only the
      // last addition can overflow.
      overflow = __builtin_add_overflow(nRegularValue, std::int64_t{nPreValue} + nAfterValue, &sum);
      break;
    default: return 0;
  }
  if (!overflow) return sum;
  TExceptionObject::SilentException(
      nullptr, fmt::format("Exception AccumulatePreAfterValues Int64: nRegularValue={} nPreValue={} nAfterValue={} "
                           "qtQuoteType={} E=Integer overflow",
                           nRegularValue, nPreValue, nAfterValue, QuoteTypeToStr(qtQuoteType)));
  return 0;
}

std::uint32_t TCustomDataSerie::AccumulatePreAfterValues(TQuoteType qtQuoteType, std::uint32_t nRegularValue,
                                                         std::uint32_t nPreValue, std::uint32_t nAfterValue) {
  // Summed in 64 bits so that the overflow shows before narrowing: 4,000,000,000 + 500,000,000 is
  // above 4,294,967,295, so it is reported and gives 0 instead of a wrapped number.
  std::uint64_t sum = 0;
  switch (qtQuoteType) {
    case TQuoteType::qtLegacy: return nRegularValue;
    case TQuoteType::qtPreMarket: return nPreValue;
    case TQuoteType::qtRegular:
    case TQuoteType::qtElectronic: sum = std::uint64_t{nRegularValue} + nPreValue; break;
    case TQuoteType::qtAfterMarket: sum = std::uint64_t{nRegularValue} + nPreValue + nAfterValue; break;
    default: return 0;
  }
  if (sum <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(sum);
  TExceptionObject::SilentException(
      nullptr, fmt::format("Exception AccumulatePreAfterValues Cardinal: nRegularValue={} nPreValue={} "
                           "nAfterValue={} qtQuoteType={} E=Integer overflow",
                           nRegularValue, nPreValue, nAfterValue, QuoteTypeToStr(qtQuoteType)));
  return 0;
}

// The prices come from the stored values, before the sums change anything.
void TCustomDataSerie::CombineDaily(TPageDataSerie& copy, std::int32_t nIndex) const {
  // Must run once per stored bar. The combined bar keeps its pre-market and after-market fields,
  // so a second run would add them again: 100 with parts 10 and 5 becomes 115, then 130.
  copy.PutItem(nIndex, Combined(ItemAs<DailyQuoteRec>(copy.GetItem(nIndex))));
}

// Works on its own copy of the bar and leaves the session fields and the type as they were. A
// pre-market day thus shows its pre-market values in the main fields.
DailyQuoteRec TCustomDataSerie::Combined(DailyQuoteRec bar) {
  const TQuoteType type = bar.qtType;
  const double open = GetPreAfterOpen(bar);
  const double high = GetPreAfterHigh(bar);
  const double low = GetPreAfterLow(bar);
  const double close = GetPreAfterClose(bar);
  bar.dOpen = open;
  bar.dMax = high;
  bar.dMin = low;
  bar.dClose = close;
  bar.sVolume = AccumulatePreAfterValues(type, bar.sVolume, bar.dVolPre, bar.dVolAfter);
  bar.nQtd = AccumulatePreAfterValues(type, bar.nQtd, bar.nQtdPre, bar.nQtdAfter);
  bar.nNegocios = AccumulatePreAfterValues(type, bar.nNegocios, bar.nNegociosPre, bar.nNegociosAfter);
  bar.sAgrVolBuy = AccumulatePreAfterValues(type, bar.sAgrVolBuy, bar.dVolBuyerPre, bar.dVolBuyerAfter);
  bar.sAgrVolSell = AccumulatePreAfterValues(type, bar.sAgrVolSell, bar.dVolSellerPre, bar.dVolSellerAfter);
  bar.nAgrQtdBuy = AccumulatePreAfterValues(type, bar.nAgrQtdBuy, bar.nQtdBuyerPre, bar.nQtdBuyerAfter);
  bar.nAgrQtdSell = AccumulatePreAfterValues(type, bar.nAgrQtdSell, bar.nQtdSellerPre, bar.nQtdSellerAfter);
  bar.nAgrNegBuy = AccumulatePreAfterValues(type, bar.nAgrNegBuy, bar.nNegociosBuyerPre, bar.nNegociosBuyerAfter);
  bar.nAgrNegSell = AccumulatePreAfterValues(type, bar.nAgrNegSell, bar.nNegociosSellerPre, bar.nNegociosSellerAfter);
  return bar;
}

// The bars built on a combined copy took the combined day in: an edit must take the old day out the same way.
TSerieItem TCustomDataSerie::OldItemAsShown(TByteSpan pOldItem) const {
  // Without a daily copy, or with an item too short to be a daily record, the bytes go back
  // unchanged.
  if (!m_DataSerieModifiedDaily || pOldItem.size() < sizeof(DailyQuoteRec)) return TSerieItem(ToBytes(pOldItem));
  const DailyQuoteRec old = ItemAs<DailyQuoteRec>(pOldItem);
  TPageDataSerie& copy = *m_DataSerieModifiedDaily;
  // In edLast mode only the last bar of the copy is combined, so an old item was shown combined
  // only if it has that bar's date.
  const bool bLastCombined = m_edExtendedDailyHours == TExtendedDailyHoursType::edLast && copy.Count() > 0 &&
                             CompareDate(ItemAs<DailyQuoteRec>(copy.Last()).dtDate, old.dtDate) == 0;
  if (m_edExtendedDailyHours == TExtendedDailyHoursType::edShow || bLastCombined) return TSerieItem(Combined(old));
  return TSerieItem(ToBytes(pOldItem));
}

// Today's pre-market alone is not shown.
void TCustomDataSerie::DropTrailingPreMarket(TPageDataSerie& copy) const {
  if (copy.Count() == 0) return;
  const DailyQuoteRec last = ItemAs<DailyQuoteRec>(copy.Last());
  // A base daily serie loses a last bar of pre-market type in any case. Other series keep it if it
  // has a regular close, since it then holds more than a pre-market.
  if (last.qtType == TQuoteType::qtPreMarket && (IsBaseDailySerie() || !HasRegularClose(last))) {
    copy.Delete(copy.Count() - 1);
  }
}

void TCustomDataSerie::LogDailySession(bool bFull) const {
  LogStructured(
      TFmtBlock("TCustomDataSerie.ProcessExtendedHoursDailyQuotes Full=%s : DataSerieID=", {BoolToLogText(bFull)}) +
      DataSerieKeyToStr(m_DataSerieID) + MarketSessionToFmtBlock(m_MarketSession));
}

// Gives the first position in the copy that was rebuilt, 0 after a full build and -1 when the
// source is empty. A partial update takes the bars from m_DataSerie again before combining, which
// keeps CombineDaily to one run per bar.
std::int32_t TCustomDataSerie::ProcessExtendedHoursDailyQuotes(std::int32_t nIndex, TDataChangeAction action) {
  if (!m_DataSerieModifiedDaily || m_DataSerieModifiedDaily->Count() == 0 || action == TDataChangeAction::caFull) {
    nIndex = 0;
  }
  if (!m_DataSerie || m_DataSerie->Count() == 0) {
    if (!m_DataSerieModifiedDaily) m_DataSerieModifiedDaily = NewCopyStorage(false);
    return -1;
  }
  if (nIndex <= 0) {
    m_DataSerieModifiedDaily.reset();
    ResetLastAccessedQuote();
    std::unique_ptr<TPageDataSerie> clone;
    m_DataSerie->Clone(GetUserDirPath() + "database/temp/", CopyIdentifier(), clone);
    // If Clone hands back nothing, the copy still gets a storage, so the member is not null
    // afterwards.
    if (!clone) clone = NewCopyStorage(true);
    clone->SetParent(this);
    m_DataSerieModifiedDaily = std::move(clone);
    TPageDataSerie& copy = *m_DataSerieModifiedDaily;
    if (copy.Count() > 0) {
      switch (m_edExtendedDailyHours) {
        case TExtendedDailyHoursType::edNotShow: DropTrailingPreMarket(copy); break;
        case TExtendedDailyHoursType::edLast:
          // Remembers the session of the combined last day. Partial updates compare their last
          // date with it to notice a new day, and the log line below prints it.
          m_MarketSession = m_Data.GetMarketSession(ItemAs<DailyQuoteRec>(copy.Last()).dtDate);
          LogDailySession(true);
          CombineDaily(copy, copy.Count() - 1);
          break;
        case TExtendedDailyHoursType::edShow:
          for (std::int32_t i = 0; i < copy.Count(); ++i) CombineDaily(copy, i);
          break;
      }
    }
    copy.SaveToFile();
    copy.ReleaseMemory();
    return 0;
  }
  TPageDataSerie& copy = *m_DataSerieModifiedDaily;
  nIndex = std::min(nIndex, m_DataSerie->Count() - 1);
  std::int32_t pos = -1;
  // Daily bars are not grouped, so a missing bar always means that the cut comes after its
  // neighbour.
  if (!copy.Find(m_DataSerie->QuoteIDOf(m_DataSerie->GetItem(nIndex)), pos)) ++pos;
  DeleteFrom(copy, pos);
  // Taken after the cut and before the adding, so it is the position of the first bar added. With
  // 10 bars and a change of the last one, the cut leaves 9 and the result is 9.
  std::int32_t result = copy.Count();
  for (std::int32_t i = nIndex; i < m_DataSerie->Count(); ++i) copy.Add(m_DataSerie->GetItem(i));
  ResetLastAccessedQuote();
  switch (m_edExtendedDailyHours) {
    case TExtendedDailyHoursType::edNotShow: DropTrailingPreMarket(copy); break;
    case TExtendedDailyHoursType::edLast:
      // On a new day the previous last bar is still combined in the copy, though edLast allows
      // that only for the newest. The full build clones the stored bars and so brings it back to
      // its plain values.
      if (CompareDate(ItemAs<DailyQuoteRec>(copy.Last()).dtDate, m_MarketSession.dtMarket) != 0) {
        LogDailySession(false);
        // This call replaces the storage that copy refers to, so copy must not be used after it.
        result = ProcessExtendedHoursDailyQuotes(0, TDataChangeAction::caFull);
      } else {
        CombineDaily(copy, copy.Count() - 1);
      }
      break;
    case TExtendedDailyHoursType::edShow:
      // Starts at the first bar added; the ones before it are combined already.
      for (std::int32_t i = result; i < copy.Count(); ++i) CombineDaily(copy, i);
      break;
  }
  return result;
}

// Changes of the setting.

void TCustomDataSerie::RefreshIntradayMode(bool bModeChanged, bool bHides) {
  // bHides says that the new mode works from a copy, by the same tests as in UsesModifiedSerie.
  // Either way the old copy goes, as it was built under the former mode.
  if (bHides) {
    m_DataSerieModified.reset();
  } else if (m_DataSerieModified) {
    // Clearing before saving leaves no bars in the saved copy once the mode no longer uses one.
    m_DataSerieModified->Clear();
    m_DataSerieModified->SaveToFile();
    m_DataSerieModified.reset();
  }
  ResetLastAccessedQuote();
  if (bModeChanged) {
    // Set before the notification, so code that runs during it already finds the flag.
    m_bModifiedSerieRefresh = true;
    NotificaNewData(0, TDataChangeAction::caNothing);
  }
  // Sent even when the mode stayed the same, so progress reaches 100 on every path.
  NotificaProgress(100);
}

void TCustomDataSerie::RefreshExtendedHours(TExtendedHoursType a_ehExtendedHours) {
  const TExtendedHoursType old = m_ehExtendedHours;
  // The comparison uses the mode the serie can really take. A daily serie asked for ehNotShow
  // stays at ehShow, so no new data is announced.
  m_ehExtendedHours = GetSerieExtendedHours(a_ehExtendedHours);
  RefreshIntradayMode(old != m_ehExtendedHours, ExtendedHoursNotSeparate(m_ehExtendedHours));
}

void TCustomDataSerie::RefreshElectronicHours(TElectronicHoursType a_ehElectronicHours) {
  const TElectronicHoursType old = m_ehElectronicHours;
  m_ehElectronicHours = GetSerieElectronicHours(a_ehElectronicHours);
  RefreshIntradayMode(old != m_ehElectronicHours, ElectronicHoursHidden(m_ehElectronicHours));
}

void TCustomDataSerie::RefreshExtendedDailyHours(TExtendedDailyHoursType a_edExtendedDailyHours) {
  const TExtendedDailyHoursType old = m_edExtendedDailyHours;
  // Stored as given, with no check of the serie's level, unlike the two intraday settings.
  m_edExtendedDailyHours = a_edExtendedDailyHours;
  // The copy is emptied and dropped even if the setting is unchanged; only the log line and the
  // notification depend on a change.
  if (m_DataSerieModifiedDaily) {
    m_DataSerieModifiedDaily->Clear();
    m_DataSerieModifiedDaily->SaveToFile();
    m_DataSerieModifiedDaily.reset();
  }
  ResetLastAccessedQuote();
  if (old != m_edExtendedDailyHours) {
    LogStructured(TFmtBlock("TCustomDataSerie.RefreshExtendedDailyHours Old=%d New=%d: DataSerieID=",
                            {Ord(old), Ord(m_edExtendedDailyHours)}) +
                  DataSerieKeyToStr(m_DataSerieID));
    m_bModifiedSerieRefresh = true;
    NotificaNewData(0, TDataChangeAction::caNothing);
  }
  NotificaProgress(100);
}

}  // namespace velmar
