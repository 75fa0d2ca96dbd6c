/*
 * Groups trades into time bars; minute and second bars share everything but the bar length and the
 * first trade of a fresh build. GetCandleStart decides which bar a trade belongs to, and
 * appending, recalculating and rebuilding all go by it, so a change there moves bars on each of
 * these paths. A new trade joins the last bar or opens one after it. An edited or deleted trade
 * has its single bar summed again from the base trades, while an insertion drops the bars from its
 * own onwards and builds them anew.
 */
#include "series/minute_data_serie.h"

#include <algorithm>
#include <optional>

#include "core/log_text.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "series/bar_building.h"

namespace velmar {
namespace {

// Second bars cover at least this many trades and this many bars of time.
constexpr std::int32_t c_nSecondBarTrades = 100'000;
constexpr std::int64_t c_nSecondBarsOfTime = 5'000;

bool HasAfterMarket(const TMarketSession& session) { return !IsTimeOnly(session.dtStartAfter); }

}  // namespace

TMinuteDataSerie::TMinuteDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                   std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TMinuteDataSerie(a_Data, TSerieLevel::lvMinute, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TMinuteDataSerie::TMinuteDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel,
                                   TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                                   std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TCustomDataSerie(a_Data, BasicDataSerie, a_nLevel, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

// Widened before the multiplication, because a 32-bit product would overflow above 35,791 minutes.
std::int64_t TMinuteDataSerie::BarMillis() const { return std::int64_t{m_DataSerieID.Offset} * 60'000; }

void TMinuteDataSerie::DeleteSerieFiles() { DeleteLocalFiles(".dat"); }

TDateTime TMinuteDataSerie::GetCandleStart(TDateTime& dtNext, bool& bAfterClose, TDateTime dtTrade,
                                           TDateTime dtLastBar) {
  const TMarketSession session = m_Data.GetMarketSession(dtTrade);
  bAfterClose = false;
  if (session.IsInAfterMarket(dtTrade)) {
    // The whole after-market makes one bar, whatever the bar length.
    dtNext = session.dtEndAfter;
    return session.dtStartAfter;
  }
  TDateTime anchor = dtLastBar;
  // Stepping from the last bar keeps its grid; without one in this session the grid starts at the
  // session's anchor.
  if (dtLastBar == 0 || !session.IsInSession(dtLastBar)) {
    anchor = TimeBarsAnchor(session);
  }
  // Stepped in whole milliseconds, so that no rounding of fractions of a day moves a border.
  const std::int64_t length = std::max<std::int64_t>(BarMillis(), 1);
  const std::int64_t trade = DateTimeToMilliseconds(dtTrade);
  std::int64_t start = DateTimeToMilliseconds(anchor);
  std::int64_t next = start + length;
  // With 5-minute bars and an anchor at 10:00, a trade at 10:13 is two steps on and gets 10:10 to
  // 10:15. A trade earlier than the anchor takes no step and stays in the anchor's bar.
  if (trade >= next) {
    const std::int64_t steps = (trade - start) / length;
    start += steps * length;
    next = start + length;
  }
  const bool hasAfter = HasAfterMarket(session);
  const std::int64_t afterStart = DateTimeToMilliseconds(session.dtStartAfter);
  if (hasAfter && next > afterStart) next = afterStart;
  const std::int64_t close = DateTimeToMilliseconds(session.GetDisplayCloseTime());
  // A trade after the close belongs to the last bar that starts before it. With 5-minute bars, a
  // close at 17:00 and an after-market from 17:30, a trade at 17:03 gets the bar of 16:55, which
  // then lasts until 17:30.
  if (start >= close) {
    while (start >= close) start -= length;
    if (hasAfter) next = afterStart;
    bAfterClose = true;
  }
  dtNext = MillisecondsToDateTime(next);
  return MillisecondsToDateTime(start);
}

// Close, volumes and counts keep their defaults, so every caller follows this with
// AddTradeToCandle.
QuoteRec TMinuteDataSerie::InitCandle(TDateTime dtStart, double dPrice) const {
  QuoteRec bar;
  bar.dtDate = dtStart;
  bar.dOpen = bar.dMax = bar.dMin = dPrice;
  return bar;
}

std::int32_t TMinuteDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || nIndex < 0 || nIndex >= base->Count()) return -1;
  TPageDataSerie& own = *m_DataSerie;
  const IntraSignal trade = ItemOf<IntraSignal>(*base, nIndex);
  const double p = RoundPrc(trade.dPrice);
  TDateTime dtNext = 0;
  bool bAfterClose = false;
  if (own.Count() > 0) {
    QuoteRec last = ItemOf<QuoteRec>(own, own.Count() - 1);
    const TDateTime start = GetCandleStart(dtNext, bAfterClose, trade.dtDate, last.dtDate);
    const int c = CompareDateTimeMS(start, last.dtDate);
    // After the close a trade joins the session's last bar even if that is not the computed one:
    // with the last bar at 16:40 and a computed start of 16:55, no new bar opens.
    if (c == 0 || (bAfterClose && m_Data.GetMarketSession(trade.dtDate).IsInSession(last.dtDate))) {
      AddTradeToCandle(last, trade);
      own.PutItem(own.Count() - 1, last);
    } else if (c > 0) {
      QuoteRec bar = InitCandle(start, p);
      AddTradeToCandle(bar, trade);
      own.Add(bar);
    } else {
      // The bar would lie before the last one, as for a trade of an earlier session. Appending it
      // would break the time order, so the trade is logged and left out.
      AppendLogError("TMinuteDataSerie.CreateSerieValuesAddTrade : Trade:{} dtNew:{}", DateTimeToLogStr(trade.dtDate),
                     DateTimeToLogStr(start));
    }
  } else {
    QuoteRec bar = InitCandle(GetCandleStart(dtNext, bAfterClose, trade.dtDate, 0), p);
    AddTradeToCandle(bar, trade);
    own.Add(bar);
  }
  ResetLastAccessedQuote();
  return own.Count() - 1;
}

std::int32_t TMinuteDataSerie::FirstTradeToBuild(std::int32_t) { return 0; }

// Second bars start 5000 bars of time before now, or earlier still to hold the last 100,000 trades.
std::int32_t TSecondDataSerie::FirstTradeToBuild(std::int32_t nBaseCount) {
  // The caller has already checked that the base series exists and has trades.
  TPageDataSerie& base = *GetBaseSerie();
  std::int32_t pos = -1;
  base.Find(TQuoteIdentifier{IncSecond(ServerClock(), -std::int64_t{m_DataSerieID.Offset} * c_nSecondBarsOfTime), 0},
            pos);
  pos = std::max(pos, 0);
  // The earlier of the two starts wins. With 250,000 trades the count alone allows 150,000 at the
  // latest; with fewer than 100,000 the build starts at 0.
  return std::min(pos, std::max(nBaseCount - c_nSecondBarTrades, 0));
}

std::int32_t TMinuteDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TPageDataSerie* base = GetBaseSerie();
  TBuildProgress progress(*this);
  if (!base || !m_DataSerie || base->Count() == 0) {
    progress.Done();
    return -1;
  }
  // Read before the loop adds bars. When a build continues, the last existing bar may still take
  // trades, so the result begins there.
  const std::int32_t result = nStart != 0 ? m_DataSerie->Count() - 1 : 0;
  const std::int32_t count = base->Count();
  const std::int32_t first = nStart == 0 ? FirstTradeToBuild(count) : std::max(nStart, 0);
  for (std::int32_t i = first; i < count; ++i) {
    CreateSerieValuesAddTrade(i, {}, TDataserieAdjustType::datNone);
    progress.Step(i, count);
  }
  progress.Done();
  return result;
}

// An edit or insertion is found by the base trade at its index; a deleted trade is gone from there, so its own copy
// tells the bar.
std::int32_t TMinuteDataSerie::EditSerieValues(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || nIndex < 0 || nIndex >= base->Count()) return -1;
  return RecalcCandle(ItemOf<IntraSignal>(*base, nIndex).dtDate);
}

// The trade series tells all out-of-order trades of one delivery as one insertion at the smallest index, so every
// bar from there on may have changed.
std::int32_t TMinuteDataSerie::InsertSerieValues(std::int32_t nIndex, TByteSpan) { return RebuildSerie(nIndex); }

std::int32_t TMinuteDataSerie::DeleteSerieValues(std::int32_t nIndex, TByteSpan pOldItem) {
  // Shorter bytes cannot hold a trade; the base trade now at that index then stands in for it.
  if (pOldItem.size() >= sizeof(IntraSignal)) return RecalcCandle(ItemAs<IntraSignal>(pOldItem).dtDate);
  return EditSerieValues(nIndex, pOldItem, TDataserieAdjustType::datNone);
}

std::int32_t TMinuteDataSerie::RecalcCandle(TDateTime dtTrade) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie) return -1;
  TPageDataSerie& own = *m_DataSerie;
  if (own.Count() == 0) {
    CreateSerieValuesFrom(0);
    return -1;
  }
  TDateTime dtNext = 0;
  bool bAfterClose = false;
  // No last bar is passed, so the start comes from the session's grid alone.
  const TDateTime start = GetCandleStart(dtNext, bAfterClose, dtTrade, 0);
  std::int32_t pos = -1;
  const bool found = own.Find(TQuoteIdentifier{start, 0}, pos);
  std::int32_t first = -1;
  // A miss leaves the position on the item before, so one step on is the first trade from the
  // bar's start.
  if (!base->Find(TQuoteIdentifier{start, 0}, first)) ++first;
  std::optional<QuoteRec> bar;
  for (std::int32_t i = first; i < base->Count(); ++i) {
    const IntraSignal trade = ItemOf<IntraSignal>(*base, i);
    // Reaching the bar's end is not enough to stop, because trades after the close may still
    // belong to it.
    if (CompareDateTimeMS(trade.dtDate, dtNext) >= 0 && !FoldsInto(trade.dtDate, start)) break;
    if (!bar) bar = InitCandle(start, trade.dPrice);
    AddTradeToCandle(*bar, trade);
  }
  ResetLastAccessedQuote();
  // The last trade of the bar was cancelled: the bar goes with it.
  if (!bar) {
    if (!found) return -1;
    own.Delete(pos);
    ResetLastAccessedQuote();
    // The bar that moved into the gap, or the last one if the gap was at the end: removing bar 4
    // of 0 to 4 gives 3, removing the only bar gives -1.
    return std::min(pos, own.Count() - 1);
  }
  if (!found) {
    own.Insert(++pos, *bar);
  } else {
    own.PutItem(pos, *bar);
  }
  ResetLastAccessedQuote();
  return pos;
}

// As an append folds it: stepped from the bar, a trade past its end comes back to it only from after the close. That
// takes in the trades after the close up to the after-market, or, without one, the session's later trades.
bool TMinuteDataSerie::FoldsInto(TDateTime dtTrade, TDateTime dtBar) {
  TDateTime dtNext = 0;
  bool bAfterClose = false;
  return CompareDateTimeMS(GetCandleStart(dtNext, bAfterClose, dtTrade, dtBar), dtBar) == 0;
}

std::int32_t TMinuteDataSerie::RebuildSerie(std::int32_t nIndex) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || base->Count() == 0) return -1;
  TPageDataSerie& own = *m_DataSerie;
  const IntraSignal trade = ItemOf<IntraSignal>(*base, std::clamp(nIndex, 0, base->Count() - 1));
  TDateTime dtNext = 0;
  bool bAfterClose = false;
  const TDateTime start = GetCandleStart(dtNext, bAfterClose, trade.dtDate, 0);
  std::int32_t pos = -1;
  // Without a bar at that start, the bar before it keeps its trades.
  if (!own.Find(TQuoteIdentifier{start, 0}, pos)) ++pos;
  // No earlier bar is left to keep, so this becomes a fresh build, which picks its own first
  // trade.
  if (pos < 1) {
    own.Clear();
    ResetLastAccessedQuote();
    return CreateSerieValuesFrom(0);
  }
  while (own.Count() > pos) own.Delete(own.Count() - 1);
  ResetLastAccessedQuote();
  std::int32_t from = -1;
  if (!base->Find(TQuoteIdentifier{start, 0}, from)) ++from;
  // A start of 0 would mean a fresh build to CreateSerieValuesFrom and add it behind the kept
  // bars, so they are cleared first.
  if (from < 1) {
    own.Clear();
    ResetLastAccessedQuote();
    return CreateSerieValuesFrom(0);
  }
  // The result is the last kept bar: if bar 6 was the first to go, bars 0 to 5 remain and 5 is
  // returned.
  return CreateSerieValuesFrom(from);
}

TSecondDataSerie::TSecondDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                   std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TMinuteDataSerie(a_Data, TSerieLevel::lvSecond, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

std::int64_t TSecondDataSerie::BarMillis() const { return std::int64_t{m_DataSerieID.Offset} * 1'000; }

}  // namespace velmar
