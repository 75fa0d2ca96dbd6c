/*
 * Turns a base series of trades into renko bricks or range bars around a price band kept in
 * m_Config: a trade inside the band extends the open bar, while one outside closes it, moves the
 * band and opens the next, as often as the price needs. CreateSerieValuesFrom runs over the stored
 * trades, CreateSerieValuesAddTrade takes in one, and RebuildSerie cuts off the tail and replays
 * it through the latter. They share the band, the last bar's date and the bar counter, so
 * RebuildConfig restores these from the stored bars before a series is continued. The range class
 * reuses the same loops and changes how the band moves and is restored.
 */
#include "series/renko_data_serie.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "calc/calc_log.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/serie_item_texts.h"
#include "platform/number_text.h"
#include "series/bar_building.h"

namespace velmar {
namespace {

// Dates a brick may carry.
constexpr TDateTime c_dtFirstValidDate = 1;
constexpr TDateTime c_dtLastValidDate = 116'334;
constexpr std::int32_t c_nEmptyBricksBudget = 5'000;
constexpr std::int32_t c_nMinEmptyBricks = 200;

bool IsValidBrickDate(TDateTime date) { return date >= c_dtFirstValidDate && date <= c_dtLastValidDate; }

}  // namespace

TRenkoDataSerie::TRenkoDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                 std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TRenkoDataSerie(a_Data, TSerieLevel::lvRenko, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TRenkoDataSerie::TRenkoDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel,
                                 TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                                 std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TCustomDataSerie(a_Data, BasicDataSerie, a_nLevel, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

TRangeDataSerie::TRangeDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                 std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TRenkoDataSerie(a_Data, TSerieLevel::lvRange, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

void TRenkoDataSerie::DeleteSerieFiles() { DeleteLocalFiles(".dat"); }
void TRangeDataSerie::DeleteSerieFiles() { DeleteLocalFiles(".dat"); }

// With Offset 11 and a price increment of 0.5 the step is 10 * 0.5 = 5. Offset 1 gives a step of
// 0, which Anchor has to allow for.
double TRenkoDataSerie::Step() const { return RoundPrc((m_DataSerieID.Offset - 1) * m_sPriceIncrement); }

// Starts a band around a price by snapping it to the nearest multiple of R, so that bricks lie on
// a fixed grid whatever the first trade was. With R = 5, a price of 103 gives Round(20.6) * 5 =
// 105 and a band of 100 to 110. Without a positive step the price itself is the anchor, which
// avoids a division by zero.
void TRenkoDataSerie::Anchor(double dPrice) {
  const double r = Step();
  const double anchor = r > 0 ? RoundPrice(static_cast<double>(Round(dPrice / r)) * r, m_bPriceBookDigits) : dPrice;
  m_Config.sLastCandlePrice = anchor;
  m_Config.sMaxCandlePrice = RoundPrice(anchor + r, m_bPriceBookDigits);
  m_Config.sMinCandlePrice = RoundPrice(anchor - r, m_bPriceBookDigits);
}

// Changes the counter, so it must run once per new bar, and after dtLastCandleDate holds the date
// of the bar before. Sessions are compared by their opening times, not by calendar day. A date of
// 0 means there is no earlier bar to compare with, and the counter just goes up.
std::uint32_t TRenkoDataSerie::NextQuoteNumber(TDateTime dtDate) {
  if (m_Config.dtLastCandleDate != 0 &&
      CompareDateTimeMS(m_Data.GetMarketSession(dtDate).GetOpenTime(),
                        m_Data.GetMarketSession(m_Config.dtLastCandleDate).GetOpenTime()) != 0) {
    m_Config.nLastQuoteNumber = 0;
  } else {
    ++m_Config.nLastQuoteNumber;
  }
  return m_Config.nLastQuoteNumber;
}

QuoteRec TRenkoDataSerie::InitBrick(TDateTime dtDate) {
  QuoteRec brick;
  brick.dtDate = dtDate;
  brick.nQuoteNumber = NextQuoteNumber(dtDate);
  // The bar starts at the price where the last one closed, so the band must be anchored or moved
  // before this call. The close is left to AddTradeToCandle or FinalizeCandle.
  brick.dOpen = brick.dMax = brick.dMin = m_Config.sLastCandlePrice;
  return brick;
}

bool TRenkoDataSerie::TooManyEmpty(std::int32_t nEmpty) const {
  // Both limits must be passed. Offset 10 allows 5000 / 10 = 500 empty bricks; Offset 50 would
  // allow 100, so there the minimum of 200 decides.
  return nEmpty > c_nEmptyBricksBudget / m_DataSerieID.Offset && nEmpty > c_nMinEmptyBricks && !m_bIsIndex;
}

std::string TRenkoDataSerie::ConfigText() const {
  return fmt::format("LastCandlePrice: {} MaxCandlePrice: {} MinCandlePrice: {}", FloatToStr(m_Config.sLastCandlePrice),
                     FloatToStr(m_Config.sMaxCandlePrice), FloatToStr(m_Config.sMinCandlePrice));
}

// Expects a price outside the band: whatever is not below the upper edge closes the brick upwards,
// the rest downwards. With R = 5 and a band of 100 to 110, a price of 98 gives a brick from 105 to
// 100 and a new band of 95 to 110. From there one step down continues the trend, but a turn must
// pass 110 and gives a brick from 105 to 110.
void TRenkoDataSerie::FinalizeCandle(QuoteRec& pBar, double dPrice) {
  const double r = Step();
  if (m_Config.sMaxCandlePrice > dPrice) {
    pBar.dOpen = RoundPrc(m_Config.sMinCandlePrice + r);
    pBar.dClose = pBar.dMin = m_Config.sMinCandlePrice;
    m_Config.sLastCandlePrice = m_Config.sMinCandlePrice;
    m_Config.sMinCandlePrice = RoundPrc(m_Config.sLastCandlePrice - r);
    m_Config.sMaxCandlePrice = RoundPrc(m_Config.sLastCandlePrice + 2 * r);
  } else {
    pBar.dOpen = RoundPrc(m_Config.sMaxCandlePrice - r);
    pBar.dClose = pBar.dMax = m_Config.sMaxCandlePrice;
    m_Config.sLastCandlePrice = m_Config.sMaxCandlePrice;
    m_Config.sMinCandlePrice = RoundPrc(m_Config.sLastCandlePrice - 2 * r);
    m_Config.sMaxCandlePrice = RoundPrc(m_Config.sLastCandlePrice + r);
  }
  ReportSideBySide(pBar);
}

// Two neighbouring bricks of the same open and close mean the band went wrong.
void TRenkoDataSerie::ReportSideBySide(const QuoteRec& brick) {
  // The first bar of a session has no neighbour before it in that session, and its unsigned number
  // would wrap when 1 is subtracted below.
  if (brick.nQuoteNumber == 0) return;
  const std::int32_t count = m_DataSerie->Count();
  for (std::int32_t i = count - 1, seen = 0; i >= 0 && seen < 2; --i) {
    const QuoteRec bar = ItemOf<QuoteRec>(*m_DataSerie, i);
    // CreateSerieValuesAddTrade closes a brick that is already stored, while CreateSerieValuesFrom
    // stores it only afterwards. Skipping the brick's own identifier keeps it from being compared
    // with itself.
    if (bar.QuoteID() == brick.QuoteID()) continue;
    ++seen;
    if (bar.nQuoteNumber != brick.nQuoteNumber - 1 || bar.dOpen != brick.dOpen || bar.dClose != brick.dClose) continue;
    TExceptionObject::SilentException(
        this, fmt::format("TRenkoDataSerie.FinalizeCandle: {} | SideBySide Candle\r\nLastCandle: {}\r\n"
                          "PreviousCandle: {}\r\nConfig: {}",
                          ToString(), QuoteRecToStr(brick), QuoteRecToStr(bar), ConfigText()));
    return;
  }
}

// Leaves the open as it is, and the new band reaches R to both sides of the close, so a range bar
// needs no extra step to turn. With R = 5 and a band of 98 to 105, a price of 106 closes the bar
// at 105 and the next band is 100 to 110.
void TRangeDataSerie::FinalizeCandle(QuoteRec& pBar, double dPrice) {
  const double r = Step();
  if (m_Config.sMaxCandlePrice > dPrice) {
    pBar.dClose = pBar.dMin = m_Config.sMinCandlePrice;
    m_Config.sLastCandlePrice = m_Config.sMinCandlePrice;
  } else {
    pBar.dClose = pBar.dMax = m_Config.sMaxCandlePrice;
    m_Config.sLastCandlePrice = m_Config.sMaxCandlePrice;
  }
  m_Config.sMinCandlePrice = RoundPrc(m_Config.sLastCandlePrice - r);
  m_Config.sMaxCandlePrice = RoundPrc(m_Config.sLastCandlePrice + r);
}

void TRangeDataSerie::AddTradeToCandle(QuoteRec& pCandle, const IntraSignal& pTrade) {
  // Must come first, because the band is worked out from the bar's low and high with this trade
  // included. With R = 5, a low of 100 and a high of 103 give a band of 98 to 105, so a further
  // trade inside it cannot stretch the bar beyond 5.
  TCustomDataSerie::AddTradeToCandle(pCandle, pTrade);
  const double r = Step();
  m_Config.sMaxCandlePrice = RoundPrc(pCandle.dMin + r);
  m_Config.sMinCandlePrice = RoundPrc(pCandle.dMax - r);
}

// nStart is an index in the base series: 0 clears and builds everything, another value continues
// behind the stored bars. The result is an index in this series, taken before bars are added: 0
// for a full build, else the last bar stored so far. Without a base or trades it is -1.
std::int32_t TRenkoDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TPageDataSerie* base = GetBaseSerie();
  TBuildProgress progress(*this);
  if (!base || !m_DataSerie || base->Count() == 0) {
    progress.Done();
    return -1;
  }
  TPageDataSerie& own = *m_DataSerie;
  const std::int32_t result = nStart != 0 ? own.Count() - 1 : 0;
  if (nStart == 0) {
    ResetConfig();
    own.Clear();
  } else {
    RebuildConfig();
  }
  const std::int32_t count = base->Count();
  std::int32_t nEmpty = 0;
  std::optional<QuoteRec> open;
  for (std::int32_t i = std::max(nStart, 0); i < count; ++i) {
    const IntraSignal trade = ItemOf<IntraSignal>(*base, i);
    const double p = RoundPrc(trade.dPrice);
    // No band ever holds a price that is not a number or is infinite, so its bricks would never end.
    if (!std::isfinite(p)) continue;
    // A trade that jumps several steps makes several bricks, each dated with its time.
    for (;;) {
      // A last price of 0 stands for a band that is not set yet.
      if (m_Config.sLastCandlePrice == 0) Anchor(p);
      // Anchoring anew puts the trade's price inside the band, so the loop ends with this trade
      // instead of adding more bricks. The chain of bricks is broken at this point, which is why
      // the series is marked inconsistent.
      if (TooManyEmpty(nEmpty) || !IsValidBrickDate(trade.dtDate)) {
        Anchor(p);
        TExceptionObject::SilentException(
            this, fmt::format("TRenkoDataSerie.CreateSerieValuesFrom  {} Date:{} EmptyCount:{} > {}Price:{}",
                              ToString(), DateTimeToLogStr(trade.dtDate), nEmpty,
                              c_nEmptyBricksBudget / m_DataSerieID.Offset, FloatToStr(p)));
        m_bConsistent = false;
      }
      if (!open) open = InitBrick(trade.dtDate);
      if (InBand(p)) {
        AddTradeToCandle(*open, trade);
        nEmpty = 0;
        break;
      }
      FinalizeCandle(*open, p);
      ++nEmpty;
      // Set before the next InitBrick, which compares this date with the new brick's to decide
      // whether numbering restarts.
      m_Config.dtLastCandleDate = open->dtDate;
      own.Add(*open);
      open.reset();
    }
    progress.Step(i, count);
  }
  // The last brick is stored while still open; CreateSerieValuesAddTrade later reads it back and
  // goes on with it.
  if (open) own.Add(*open);
  ResetLastAccessedQuote();
  LogCalcPerformance(fmt::format("TRenkoDataSerie.CreateSerieValuesFrom : {} nStart={} sPriceIncrement={}", ToString(),
                                 nStart, FloatToStr(m_sPriceIncrement)));
  progress.Done();
  return result;
}

// Takes in the base trade at nIndex and returns the index of the first bar it may have changed,
// which is the bar that was last before the call, or 0 for an empty series. Example with R = 5, an
// open brick and a band of 95 to 110: a trade at 117 closes that brick at 110, adds one from 110
// to 115, and then falls into a new brick opened at 115, with a band of 105 to 120.
std::int32_t TRenkoDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  if (nIndex < 0) {
    TExceptionObject::SilentException(this, fmt::format("TRenkoDataSerie.CreateSerieValuesAddTrade {}", nIndex));
    return -1;
  }
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || nIndex >= base->Count()) return -1;
  TPageDataSerie& own = *m_DataSerie;
  const std::int32_t result = std::max(own.Count() - 1, 0);
  const IntraSignal trade = ItemOf<IntraSignal>(*base, nIndex);
  const double p = RoundPrc(trade.dPrice);
  if (!std::isfinite(p)) return result;
  std::optional<QuoteRec> first;
  if (own.Count() > 0) first = ItemOf<QuoteRec>(own, own.Count() - 1);
  std::optional<QuoteRec> last = first;
  // A series continued after a rebuild of fewer than two bricks has no band yet: it starts at this trade.
  if (last && m_Config.sLastCandlePrice == 0) Anchor(p);
  std::int32_t nEmpty = 0;
  // An empty series always opens its first brick at this trade.
  for (bool bOpenFirst = !last; bOpenFirst || !InBand(p); bOpenFirst = false) {
    if (last) {
      FinalizeCandle(*last, p);
      m_Config.dtLastCandleDate = last->dtDate;
      // The brick was read as a copy, so its closed form has to be written back before a new one
      // is added behind it.
      own.PutItem(own.Count() - 1, *last);
    } else {
      m_Config.dtLastCandleDate = trade.dtDate;
      Anchor(p);
    }
    TDateTime date = trade.dtDate;
    // Keeps bar dates from running backwards when a trade is not later than the last bar. It also
    // does the counting: when one trade makes several bricks, the first takes the trade's later
    // time and is not counted, and those after it share that time and are.
    if (CompareDateTimeMS(trade.dtDate, m_Config.dtLastCandleDate) <= 0) {
      date = m_Config.dtLastCandleDate;
      ++nEmpty;
    }
    last = InitBrick(date);
    own.Add(*last);
    // Unlike the full build, this path stops without anchoring again.
    if (TooManyEmpty(nEmpty) || !IsValidBrickDate(trade.dtDate)) {
      AppendLogError(
          "TRenkoDataSerie.CreateSerieValuesAddTrade:  {} Date:{} Price:{} EmptyCount:{} > {} LastPrice:{} LastDate:{} "
          "nStart:{} Count:{} Mult:{}",
          ToString(), DateTimeToLogStr(trade.dtDate), FloatToStr(p), nEmpty,
          c_nEmptyBricksBudget / m_DataSerieID.Offset, FloatToStr(first ? first->dClose : 0),
          first ? first->QuoteID().ToString() : std::string(), nIndex, own.Count(), FloatToStr(Step()));
      m_bConsistent = false;
      break;
    }
  }
  if (last) {
    // Virtual: for a range bar this call also fits the band to the bar's new low and high.
    AddTradeToCandle(*last, trade);
    own.PutItem(own.Count() - 1, *last);
  }
  ResetLastAccessedQuote();
  return result;
}

// Derives the band from the last brick but one, because the last may still be open and its close
// is not final. A previous brick from 105 to 100 with R = 5 gives 95 to 110, the same band
// FinalizeCandle left. With fewer than two bricks the state stays reset, and the next trade
// anchors it.
void TRenkoDataSerie::RebuildConfig() {
  ResetConfig();
  TPageDataSerie& own = *m_DataSerie;
  if (own.Count() < 2) return;
  const double r = Step();
  const QuoteRec previous = ItemOf<QuoteRec>(own, own.Count() - 2);
  const QuoteRec last = ItemOf<QuoteRec>(own, own.Count() - 1);
  m_Config.sLastCandlePrice = previous.dClose;
  if (previous.dOpen >= previous.dClose) {
    m_Config.sMinCandlePrice = RoundPrc(previous.dClose - r);
    m_Config.sMaxCandlePrice = RoundPrc(previous.dClose + 2 * r);
  } else {
    m_Config.sMinCandlePrice = RoundPrc(previous.dClose - 2 * r);
    m_Config.sMaxCandlePrice = RoundPrc(previous.dClose + r);
  }
  // Date and number come from the last brick, not the previous one, so that the next InitBrick
  // counts on from it.
  m_Config.dtLastCandleDate = last.dtDate;
  m_Config.nLastQuoteNumber = last.nQuoteNumber;
  AppendLogCalc("TRenkoDataSerie.RebuildConfig: {} | {} | LastCandle: {}", ToString(), ConfigText(),
                last.QuoteID().ToString());
}

// One bar is enough here, since the band depends only on that bar's low and high. Its open stands
// in for the last price, as a bar opens where the one before it closed.
void TRangeDataSerie::RebuildConfig() {
  ResetConfig();
  TPageDataSerie& own = *m_DataSerie;
  if (own.Count() < 1) return;
  const double r = Step();
  const QuoteRec last = ItemOf<QuoteRec>(own, own.Count() - 1);
  m_Config.sLastCandlePrice = last.dOpen;
  m_Config.sMaxCandlePrice = RoundPrc(last.dMin + r);
  m_Config.sMinCandlePrice = RoundPrc(last.dMax - r);
  m_Config.dtLastCandleDate = last.dtDate;
  m_Config.nLastQuoteNumber = last.nQuoteNumber;
}

// Rebuilds from the brick that holds the base trade nIndex. It steps back to a brick with trades
// of its own, finds the base trade that opened it, drops the bricks from there on and replays the
// trades. It returns the index of the first bar that may differ, -1 without data, or 0 when the
// opening trade is not found, in which case the bars stay as they were.
std::int32_t TRenkoDataSerie::RebuildSerie(std::int32_t nIndex) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || base->Count() == 0) return -1;
  TPageDataSerie& own = *m_DataSerie;
  const auto rebuildAll = [&] {
    own.Clear();
    ResetLastAccessedQuote();
    return CreateSerieValuesFrom(0);
  };
  if (own.Count() == 0) return rebuildAll();
  const IntraSignal trade = ItemOf<IntraSignal>(*base, std::clamp(nIndex, 0, base->Count() - 1));
  std::int32_t pos = -1;
  own.Find(TQuoteIdentifier{trade.dtDate, 0}, pos);
  pos = std::max(pos, 0);
  while (pos > 0 && ItemOf<QuoteRec>(own, pos).nNegocios == 0) --pos;
  // The first brick has no earlier one to give a direction or a band, so everything is built
  // again.
  if (pos == 0) return rebuildAll();
  const QuoteRec brick = ItemOf<QuoteRec>(own, pos);
  const QuoteRec previous = ItemOf<QuoteRec>(own, pos - 1);
  // The first trade of the brick lies beyond the close of the one before it, in that one's direction.
  const auto beyond = [&](double price) {
    // FinalizeCandle sets the close equal to the high or the low, so this equality tells which way
    // the previous brick closed.
    if (previous.dClose == previous.dMax) return price > previous.dClose;
    if (previous.dClose == previous.dMin) return price < previous.dClose;
    return false;
  };
  std::int32_t start = -1;
  base->Find(TQuoteIdentifier{brick.dtDate, 0}, start);
  start = std::max(start, 0);
  std::int32_t found = -1;
  for (std::int32_t j = start; j < base->Count(); ++j) {
    const IntraSignal candidate = ItemOf<IntraSignal>(*base, j);
    if (CompareDateTimeMS(candidate.dtDate, brick.dtDate) > 0) {
      // No trade up to the brick's time lay beyond the close, so the replay starts at the last
      // trade not later than the brick. If the search starts at 40 and trade 43 is the first later
      // one, that is 42; if 40 itself is later, it is 40.
      found = j == start ? start : j - 1;
      break;
    }
    if (beyond(RoundPrc(candidate.dPrice))) {
      found = j;
      break;
    }
  }
  if (found < 0) {
    AppendLogError("TRenkoDataSerie.RebuildSerie: Failed | {} | {} | Prev. {}", IntraSignalToStr(trade),
                   QuoteRecToStr(brick), QuoteRecToStr(previous));
    return 0;
  }
  while (own.Count() > pos) own.Delete(own.Count() - 1);
  ResetLastAccessedQuote();
  // Must follow the deletion, as it reads the bars that are now last. The first replayed trade
  // then closes bar pos - 1 once more before opening its successor, which is why the result is pos
  // - 1 and not pos.
  RebuildConfig();
  for (std::int32_t j = found; j < base->Count(); ++j) CreateSerieValuesAddTrade(j, {}, TDataserieAdjustType::datNone);
  AppendLogError("TRenkoDataSerie.RebuildSerie: Success | Notify={}", pos - 1);
  return pos - 1;
}

}  // namespace velmar
