/*
 * Builds two kinds of price-move bars from the trades of a base series. Variation bars hang on one
 * anchor price in m_Config: closing a bar shifts the anchor by a fixed step and the next bar opens
 * on it, so bars of one session join without a gap. Inversion bars follow the extreme of the
 * running move instead, count the ticks of reversal from it and flip direction when a new bar
 * opens. For variation bars a loop builds a whole range and a shorter path adds a single trade.
 * Both depend on the state in m_Config, which RebuildConfig recovers from the stored bars.
 */
#include "series/variation_data_serie.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "calc/calc_log.h"
#include "platform/number_text.h"
#include "series/bar_building.h"

namespace velmar {
namespace {

// Sets no close; the callers pass the bar straight to AddTradeToCandle, which folds in the opening
// trade.
QuoteRec BarAt(const IntraSignal& trade, double dOpen) {
  QuoteRec bar;
  bar.dtDate = trade.dtDate;
  bar.nQuoteNumber = trade.nTradeNumber;
  bar.dOpen = bar.dMax = bar.dMin = dOpen;
  return bar;
}

}  // namespace

TVariationDataSerie::TVariationDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                         std::int32_t a_nFactor, std::int32_t a_nOffset,
                                         TCustomDataSerie* BasicDataSerie)
    : TVariationDataSerie(a_Data, TSerieLevel::lvTick, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

// Takes the level as a parameter so that the derived inversion variant can reuse this construction
// under its own level.
TVariationDataSerie::TVariationDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel,
                                         TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                                         std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TCustomDataSerie(a_Data, BasicDataSerie, a_nLevel, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

TVariationInversionDataSerie::TVariationInversionDataSerie(IPriceSerieData& a_Data,
                                                           TFrequencySerieUpdate a_fsuMainFrequency,
                                                           std::int32_t a_nFactor, std::int32_t a_nOffset,
                                                           TCustomDataSerie* BasicDataSerie)
    : TVariationDataSerie(a_Data, TSerieLevel::lvVarInv, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TInversionDataSerie::TInversionDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                         std::int32_t a_nFactor, std::int32_t a_nOffset,
                                         TCustomDataSerie* BasicDataSerie)
    : TSessionBarDataSerie(a_Data, BasicDataSerie, TSerieLevel::lvInversion, a_nOffset, a_nFactor, a_fsuMainFrequency) {
}

void TVariationDataSerie::DeleteSerieFiles() { DeleteLocalFiles(".dat"); }
void TInversionDataSerie::DeleteSerieFiles() { DeleteLocalFiles(".dat"); }

// Variation bars.

std::int64_t TVariationDataSerie::DistanceOf(const IntraSignal& trade) const {
  // Distance in whole price increments, whatever the direction. With an increment of 0.5 and an
  // anchor of 100, a trade at 102 gives 4. Rounding matters because the division may yield 3.9999,
  // which truncation would turn into 3. The increment must not be zero.
  return Round(std::fabs(trade.dPrice - m_Config.sLastCandlePrice) / m_sPriceIncrement);
}

bool TVariationDataSerie::IsOffsetReached(const IntraSignal&, std::int64_t nDistance) const {
  return nDistance >= m_DataSerieID.Offset;
}

// Only an aggressor against the move closes the bar.
bool TVariationInversionDataSerie::IsOffsetReached(const IntraSignal& trade, std::int64_t nDistance) const {
  if (!TVariationDataSerie::IsOffsetReached(trade, nDistance)) return false;
  // With Offset 4, a seller's trade 5 ticks below the anchor leaves the bar open, and a later
  // buyer's trade still 4 or more ticks below closes it. The price can therefore run well past the
  // offset before the bar ends.
  return m_Config.sLastCandlePrice >= trade.dPrice ? trade.TradeType == TTradeType::ttBuyer
                                                   : trade.TradeType == TTradeType::ttSeller;
}

// Closes the bar exactly Offset ticks from the anchor, not at the trade's price, and leaves the
// anchor there for NewBar. With anchor 100, Offset 4 and increment 0.5, a trade at 105 closes the
// bar at 102. The trade then goes into the next bar, which opens at 102. One trade closes at most
// one bar, so the remaining 6 ticks let the next trade at 105 close another.
void TVariationDataSerie::CloseBar(QuoteRec& bar, double dPrice) {
  const double move = m_DataSerieID.Offset * m_sPriceIncrement;
  const double anchor =
      m_Config.sLastCandlePrice >= dPrice ? m_Config.sLastCandlePrice - move : m_Config.sLastCandlePrice + move;
  m_Config.sLastCandlePrice = RoundPrice(anchor, m_bPriceBookDigits);
  bar.dClose = m_Config.sLastCandlePrice;
  // The close is a computed price that may never have traded, so the extremes are widened to
  // contain it.
  bar.dMin = std::min({bar.dMin, bar.dOpen, bar.dClose});
  bar.dMax = std::max({bar.dMax, bar.dOpen, bar.dClose});
}

QuoteRec TVariationDataSerie::NewBar(const IntraSignal& trade) {
  // An anchor of 0 means that none is set, as after a session change in the loop; the bar then
  // opens at the trade's own price. Otherwise it opens on the anchor, even when the trade is some
  // ticks away.
  if (m_Config.sLastCandlePrice == 0) m_Config.sLastCandlePrice = trade.dPrice;
  m_Config.sLastCandlePrice = RoundPrice(m_Config.sLastCandlePrice, m_bPriceBookDigits);
  QuoteRec bar = BarAt(trade, m_Config.sLastCandlePrice);
  AddTradeToCandle(bar, trade);
  return bar;
}

std::int32_t TVariationDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TBuildProgress progress(*this);
  TPageDataSerie* base = BaseToBuildFrom(GetBaseSerie(), m_DataSerie.get(), progress);
  if (!base) return 0;
  TPageDataSerie& own = *m_DataSerie;
  // Taken before any bar is added, so a partial build reports the bar that was last when it began.
  const std::int32_t result = nStart != 0 ? own.Count() - 1 : 0;
  const std::int32_t count = base->Count();
  const std::int32_t first = std::clamp(nStart, 0, count - 1);
  const IntraSignal firstTrade = ItemOf<IntraSignal>(*base, first);
  // The anchor does not carry over from one session to the next. State is recovered from the
  // stored bars only when the trade before the starting one belongs to the same session.
  if (first == 0 ||
      CompareDateTimeMS(m_Data.GetMarketSession(firstTrade.dtDate).GetOpenTime(),
                        m_Data.GetMarketSession(ItemOf<IntraSignal>(*base, first - 1).dtDate).GetOpenTime()) != 0) {
    ResetConfig();
  } else {
    RebuildConfig();
  }
  TMarketSession session = m_Data.GetMarketSession(firstTrade.dtDate);
  std::optional<std::pair<std::int32_t, QuoteRec>> open;
  std::optional<IntraSignal> previous;
  for (std::int32_t i = first; i < count; ++i) {
    const IntraSignal trade = ItemOf<IntraSignal>(*base, i);
    const bool bOutside = !session.IsInSession(trade.dtDate);
    const bool bInAfter = session.IsInAfterMarket(trade.dtDate);
    // A bar ends on a session change, on a reached offset in regular trading, or on the first
    // after-market trade that follows a regular one. The offset is not tested in the after-market,
    // so its trades gather in a single bar.
    const bool bCloses = bOutside || (IsOffsetReached(trade, DistanceOf(trade)) && !bInAfter) ||
                         (previous && !session.IsInAfterMarket(previous->dtDate) && bInAfter);
    if (bCloses) {
      if (open) {
        CloseBar(open->second, trade.dPrice);
        own.PutItem(open->first, open->second);
        open.reset();
      } else {
        // With no bar open there is nothing to close, so the bar about to start takes this trade's
        // price as its anchor.
        m_Config.sLastCandlePrice = trade.dPrice;
      }
      if (bOutside) {
        // Must come after CloseBar, which still needs the old anchor and overwrites it. The 0
        // makes NewBar start from the first price of the new session.
        m_Config.sLastCandlePrice = 0;
        session = m_Data.GetMarketSession(trade.dtDate);
      }
    }
    if (open) {
      AddTradeToCandle(open->second, trade);
    } else {
      const QuoteRec bar = NewBar(trade);
      open.emplace(own.Add(bar), bar);
    }
    // The open bar is a local copy, so it is written back after each trade. The last bar is thus
    // stored while still forming when the loop runs out of trades.
    own.PutItem(open->first, open->second);
    previous = trade;
    progress.Step(i, count);
  }
  ResetLastAccessedQuote();
  LogCalcPerformance(fmt::format("TVariationDataSerie.CreateSerieValuesFrom : {} nStart={} sPriceIncrement={}",
                                 ToString(), nStart, FloatToStr(m_sPriceIncrement)));
  progress.Done();
  return result;
}

std::int32_t TVariationDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  TTradeToAdd added;
  // A result of 0 or less ends the call and goes to the caller unchanged.
  if (const std::int32_t read = ReadTradeToAdd(GetBaseSerie(), m_DataSerie.get(), m_Data, nIndex, added); read <= 0) {
    return read;
  }
  TPageDataSerie& own = *m_DataSerie;
  auto& [trade, session, last] = added;
  const std::int32_t nLast = own.Count() - 1;
  // An empty series counts as a session change, which forces the closing branch. The joining
  // branch below can therefore dereference last.
  const bool bOutside = !last || !session.IsInSession(last->dtDate);
  const bool bInAfter = session.IsInAfterMarket(trade.dtDate);
  const bool bCloses = bOutside || (IsOffsetReached(trade, DistanceOf(trade)) && !bInAfter) ||
                       (last && !session.IsInAfterMarket(last->dtDate) && bInAfter);
  std::int32_t result = nLast;
  if (bCloses) {
    if (last) {
      CloseBar(*last, trade.dPrice);
      own.PutItem(nLast, *last);
      // Replaces the anchor that CloseBar has just moved, so that the new session's bar opens at
      // its first trade.
      if (bOutside) m_Config.sLastCandlePrice = trade.dPrice;
    } else {
      m_Config.sLastCandlePrice = trade.dPrice;
    }
    // This index hides the outer struct of the same name; trade and last still refer to that
    // struct.
    const std::int32_t added = own.Add(NewBar(trade));
    // When a bar was closed, the result stays at that bar, the first of the two that changed. The
    // new bar's index is returned only if the series was empty.
    if (!last) result = added;
  } else {
    AddTradeToCandle(*last, trade);
    own.PutItem(nLast, *last);
  }
  ResetLastAccessedQuote();
  return result;
}

// Recovers the anchor on which the last stored bar opened: the close of the bar before it when
// both share a session, else the last bar's own open.
void TVariationDataSerie::RebuildConfig() {
  ResetConfig();
  TPageDataSerie& own = *m_DataSerie;
  const std::int32_t count = own.Count();
  if (count == 0) return;
  const QuoteRec last = ItemOf<QuoteRec>(own, count - 1);
  m_Config.sLastCandlePrice = last.dOpen;
  if (count == 1) return;
  const QuoteRec previous = ItemOf<QuoteRec>(own, count - 2);
  if (m_Data.GetMarketSession(last.dtDate).IsInSession(previous.dtDate)) m_Config.sLastCandlePrice = previous.dClose;
}

// Inversion bars.

std::int32_t TInversionDataSerie::Ticks(double dMove) const {
  // Keeps the sign of the move, which CountReversal needs to tell the direction of the session's
  // first bar.
  return static_cast<std::int32_t>(Round(dMove / m_sPriceIncrement));
}

// Under itUp the high is tracked and falls are counted from it; under itDown the low is tracked
// and rises are counted. With a high of 103 and increment 0.5, a trade at 101 gives a count of 4,
// and one at 104 moves the high and clears the count.
void TInversionDataSerie::CountReversal(double dPrice) {
  switch (m_Config.itLastInv) {
    case TInversionType::itUp:
      if (dPrice < m_Config.sMaxCandlePrice) {
        m_Config.nInvCount = Ticks(m_Config.sMaxCandlePrice - dPrice);
      } else if (dPrice > m_Config.sMaxCandlePrice) {
        m_Config.sMaxCandlePrice = dPrice;
        m_Config.nInvCount = 0;
      }
      return;
    case TInversionType::itDown:
      if (dPrice > m_Config.sMinCandlePrice) {
        m_Config.nInvCount = Ticks(dPrice - m_Config.sMinCandlePrice);
      } else if (dPrice < m_Config.sMinCandlePrice) {
        m_Config.sMinCandlePrice = dPrice;
        m_Config.nInvCount = 0;
      }
      return;
    default: break;
  }
  // The session's first bar closes on a move of Offset ticks either way.
  const std::int32_t move = Ticks(dPrice - m_Config.sLastCandlePrice);
  m_Config.nInvCount = move;
  if (std::abs(move) < m_DataSerieID.Offset) return;
  // A first bar that fell is marked itUp, as if it were a rising bar ended by its reversal.
  // OpenBar then flips it to itDown, so the second bar follows the fall. From 100 to 98 with
  // increment 0.5 and Offset 4, the count is 4 and the next bar tracks lows.
  if (move <= 0) {
    m_Config.itLastInv = TInversionType::itUp;
    m_Config.sMaxCandlePrice = dPrice;
  } else {
    m_Config.itLastInv = TInversionType::itDown;
    m_Config.sMinCandlePrice = dPrice;
  }
  m_Config.nInvCount = std::abs(move);
}

// Opens at the trade's own price, unlike a variation bar, so a gap between two inversion bars
// stays visible.
QuoteRec TInversionDataSerie::InitCandle(const IntraSignal& trade) {
  QuoteRec bar = BarAt(trade, trade.dPrice);
  AddTradeToCandle(bar, trade);
  return bar;
}

// Flips the direction and starts the new extreme at this trade. Without a direction, as in a
// session's first bar, it sets the reference price from which CountReversal measures either way.
QuoteRec TInversionDataSerie::OpenBar(const IntraSignal& trade) {
  m_Config.nInvCount = 0;
  switch (m_Config.itLastInv) {
    case TInversionType::itUp:
      m_Config.itLastInv = TInversionType::itDown;
      m_Config.sMinCandlePrice = trade.dPrice;
      break;
    case TInversionType::itDown:
      m_Config.itLastInv = TInversionType::itUp;
      m_Config.sMaxCandlePrice = trade.dPrice;
      break;
    default: m_Config.sLastCandlePrice = trade.dPrice;
  }
  return InitCandle(trade);
}

// A bar that a trade opens starts its count at 0.
void TInversionDataSerie::TakeRegularTrade(const IntraSignal& trade, bool bJoined) {
  if (bJoined) CountReversal(RoundPrice(trade.dPrice, m_bPriceBookDigits));
}

// An empty series passes -1, which leaves the state merely reset.
void TInversionDataSerie::RebuildConfig() { RebuildConfig(m_DataSerie->Count() - 1); }

// Infers the state from the shape of a stored bar, since the direction is read from its prices
// alone. With Offset 4 and increment 0.5, a bar with high 103, low 100 and close 101 has tails of
// 4 above and 2 below, which gives itUp with a count of 4.
void TInversionDataSerie::RebuildConfig(std::int32_t nIndex) {
  ResetConfig();
  TPageDataSerie& own = *m_DataSerie;
  if (nIndex < 0 || nIndex >= own.Count()) return;
  const QuoteRec bar = ItemOf<QuoteRec>(own, nIndex);
  const std::int32_t offset = m_DataSerieID.Offset;
  const std::int32_t up = Ticks(bar.dMax - bar.dClose);
  const std::int32_t down = Ticks(bar.dClose - bar.dMin);
  // The tail shorter than the offset, else the shorter tail, else the body, tells the last inversion.
  const auto inversion = [&]() -> std::optional<TInversionType> {
    // The order decides when both tails are shorter than the offset: the upper one is tested
    // first, so the result is itDown.
    if (up < offset) return TInversionType::itDown;
    if (down < offset) return TInversionType::itUp;
    if (down < up) return TInversionType::itDown;
    if (up < down || bar.dClose < bar.dOpen) return TInversionType::itUp;
    if (bar.dClose > bar.dOpen) return TInversionType::itDown;
    return std::nullopt;
  }();
  if (inversion) {
    m_Config.itLastInv = *inversion;
    m_Config.nInvCount = *inversion == TInversionType::itDown ? down : up;
  }
  // The bar tracked is the one whose direction this is: the stored bar, or the next one when that is not the last.
  QuoteRec tracked = bar;
  if (nIndex < own.Count() - 1) {
    m_Config.nInvCount = 0;
    // Directions alternate from bar to bar, so the next bar has the opposite one, as OpenBar would
    // have set it, and its count starts at 0.
    m_Config.itLastInv = m_Config.itLastInv == TInversionType::itDown ? TInversionType::itUp : TInversionType::itDown;
    tracked = ItemOf<QuoteRec>(own, nIndex + 1);
  }
  // The extreme of the move, so that the next trade measures its reversal from there.
  m_Config.sMaxCandlePrice = tracked.dMax;
  m_Config.sMinCandlePrice = tracked.dMin;
  m_Config.sLastCandlePrice = tracked.dOpen;
}

}  // namespace velmar
