/*
 * Turns trades into Kagi lines and point-and-figure columns, steered by a pair of price thresholds
 * and a direction in m_Config. A trade past the threshold ahead extends the last item, one past
 * the threshold behind ends it and starts the next in the other direction, and any other trade
 * just adds to the item. Both classes have a build over a range of trades and a step for one
 * trade, and both need m_Config to match the last stored item. RebuildConfig derives it from the
 * stored items, so it runs before a build that continues an existing series.
 */
#include "series/kagi_data_serie.h"

#include <cmath>
#include <optional>

#include "series/bar_building.h"

namespace velmar {
namespace {

// A state without a direction counts as rising, since the test looks for itDown alone.
bool Rising(const CompositeConfigRec& config) { return config.itLastInv != TInversionType::itDown; }

// A price that is not a number or is infinite would never be reached by a threshold; such a trade builds nothing.
bool IsBuildable(double dPrice) { return std::isfinite(dPrice); }

}  // namespace

TKagiChartDataSerie::TKagiChartDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                         std::int32_t a_nFactor, std::int32_t a_nOffset,
                                         TCustomDataSerie* BasicDataSerie)
    : TCustomDataSerie(a_Data, BasicDataSerie, TSerieLevel::lvKagi, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

TPointFigureDataSerie::TPointFigureDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                             std::int32_t a_nFactor, std::int32_t a_nOffset,
                                             TCustomDataSerie* BasicDataSerie)
    : TCustomDataSerie(a_Data, BasicDataSerie, TSerieLevel::lvPointFigure, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

void TKagiChartDataSerie::DeleteSerieFiles() { DeleteLocalFiles(".dat"); }

// With an Offset of 5 and a price increment of 0.5 a line reverses after a move of 2.5.
double TKagiChartDataSerie::Reversal() const { return RoundPrc(m_DataSerieID.Offset * m_sPriceIncrement); }

std::int32_t TKagiChartDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TBuildProgress progress(*this);
  TPageDataSerie* base = BaseToBuildFrom(GetBaseSerie(), m_DataSerie.get(), progress);
  if (!base) return 0;
  // Taken before the loop adds lines: the last existing line is the first one that the new trades
  // can change.
  const std::int32_t result = nStart != 0 ? m_DataSerie->Count() - 1 : 0;
  if (nStart != 0) {
    // The thresholds are not stored with the lines, so a continued build has to derive them from
    // the last two.
    RebuildConfig();
  } else {
    ResetConfig();
  }
  const std::int32_t count = base->Count();
  for (std::int32_t i = std::max(nStart, 0); i < count; ++i) {
    CreateSerieValuesAddTrade(i, {}, TDataserieAdjustType::datNone);
    progress.Step(i, count);
  }
  progress.Done();
  return result;
}

std::int32_t TKagiChartDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || nIndex < 0 || nIndex >= base->Count()) return -1;
  TPageDataSerie& own = *m_DataSerie;
  // The first line this trade can change. An empty series gives 0, the index of the line about to
  // be added.
  const std::int32_t result = std::max(own.Count() - 1, 0);
  const IntraSignal trade = ItemOf<IntraSignal>(*base, nIndex);
  const double p = RoundPrc(trade.dPrice);
  const double r = Reversal();
  // A line that reverses on no move at all would reverse on its own trade forever.
  if (!IsBuildable(p) || !(r > 0)) return result;
  const double tick = m_sPriceIncrement;
  CompositeConfigRec& state = m_Config;
  // A last price of 0 stands for no state yet. With a reversal of 5, a first trade at 103 gives a
  // last price of 100, an upper threshold of 105 and a lower one of 95.
  if (state.sLastCandlePrice == 0) {
    state.sLastCandlePrice = RoundPrc(std::trunc(p / r) * r);
    state.sMaxCandlePrice = RoundPrc(state.sLastCandlePrice + r);
    state.sMinCandlePrice = RoundPrc(state.sLastCandlePrice - r);
    state.itLastInv = TInversionType::itUp;
  }
  // The line starts at the last price in the state, not at the trade's price, so after a reversal
  // it begins at the extreme of the line before.
  const auto newLine = [&] {
    QuoteRec line;
    line.dtDate = trade.dtDate;
    line.nQuoteNumber = trade.nTradeNumber;
    line.dOpen = line.dMax = line.dMin = line.dClose = state.sLastCandlePrice;
    own.Add(line);
    return line;
  };
  QuoteRec line = own.Count() == 0 ? newLine() : ItemOf<QuoteRec>(own, own.Count() - 1);
  // After a reversal the loop goes round again, so the trade that ended one line is counted in the
  // line it starts.
  for (;;) {
    const bool rising = Rising(state);
    // A price equal to the threshold already reverses. With a reversal of 5 and a tick of 1, a
    // rising line that reached 106 has thresholds of 101 and 107. A trade at 100 ends it and sets
    // 99 and 105 with the direction falling, so the second pass places the trade instead of
    // reversing again.
    if (rising ? p <= state.sMinCandlePrice : p >= state.sMaxCandlePrice) {
      // The line ends and the next one starts at its extreme, in the other direction.
      if (rising) {
        state.sMinCandlePrice = RoundPrc(p - tick);
        state.sMaxCandlePrice = RoundPrc(p + r);
        // A finished rising line is stored as running from its low to its high. RebuildConfig
        // reads the direction from this, so the close must equal the high exactly.
        line.dOpen = line.dMin;
        line.dClose = line.dMax;
        state.itLastInv = TInversionType::itDown;
      } else {
        state.sMaxCandlePrice = RoundPrc(p + tick);
        state.sMinCandlePrice = RoundPrc(p - r);
        line.dOpen = line.dMax;
        line.dClose = line.dMin;
        state.itLastInv = TInversionType::itUp;
      }
      // Written before newLine adds another item, while the finished line is still at the last
      // index.
      own.PutItem(own.Count() - 1, line);
      line = newLine();
      continue;
    }
    AddTradeToCandle(line, trade);
    // The extreme moves only in the line's direction; a pullback smaller than the reversal leaves
    // it where it is.
    state.sLastCandlePrice = rising ? std::max(state.sLastCandlePrice, p) : std::min(state.sLastCandlePrice, p);
    if (rising && p >= state.sMaxCandlePrice) {
      // Both thresholds trail the new extreme. The one ahead lies a tick beyond it, so the same
      // price again does not count as a new extreme; the one behind lies a full reversal back.
      state.sMaxCandlePrice = RoundPrc(p + tick);
      state.sMinCandlePrice = RoundPrc(p - r);
      line.dMax = std::max(line.dMax, p);
      line.dClose = state.sLastCandlePrice = p;
    } else if (!rising && p <= state.sMinCandlePrice) {
      state.sMinCandlePrice = RoundPrc(p - tick);
      state.sMaxCandlePrice = RoundPrc(p + r);
      line.dMin = std::min(line.dMin, p);
      line.dClose = state.sLastCandlePrice = p;
    }
    break;
  }
  own.PutItem(own.Count() - 1, line);
  ResetLastAccessedQuote();
  return result;
}

void TKagiChartDataSerie::RebuildConfig() {
  ResetConfig();
  TPageDataSerie& own = *m_DataSerie;
  const std::int32_t count = own.Count();
  if (count == 0) return;
  const double r = Reversal();
  const QuoteRec last = ItemOf<QuoteRec>(own, count - 1);
  if (count > 1) {
    // A line that closed at its high was rising, so the one after it falls. The last line cannot
    // tell this itself, because its open and close are put in order only when it ends.
    if (const QuoteRec previous = ItemOf<QuoteRec>(own, count - 2); previous.dClose == previous.dMax) {
      m_Config.itLastInv = TInversionType::itDown;
      m_Config.sLastCandlePrice = last.dMin;
      m_Config.sMaxCandlePrice = RoundPrc(last.dMin + r);
      m_Config.sMinCandlePrice = RoundPrc(last.dMin - m_sPriceIncrement);
      return;
    }
  }
  // Rising, also when a single line leaves nothing to compare with. A high of 106 with a reversal
  // of 5 and a tick of 1 gives 101 and 107 again, the thresholds that the trade at 106 had set.
  m_Config.itLastInv = TInversionType::itUp;
  m_Config.sLastCandlePrice = last.dMax;
  m_Config.sMinCandlePrice = RoundPrc(last.dMax - r);
  m_Config.sMaxCandlePrice = RoundPrc(last.dMax + m_sPriceIncrement);
}

// Point and figure.

double TPointFigureDataSerie::Box() const { return RoundPrc(m_DataSerieID.Offset * m_sPriceIncrement); }

// Cuts the price to a whole number of boxes, so that the columns' borders lie on multiples of the
// box. With a box of 2 and a reversal of 3 boxes, a price of 11 gives a last price of 10 and
// thresholds of 12 and 4.
void TPointFigureDataSerie::Anchor(double dPrice) {
  const double box = Box();
  m_Config.sLastCandlePrice = RoundPrc(std::trunc(dPrice / box) * box);
  m_Config.sMaxCandlePrice = RoundPrc(m_Config.sLastCandlePrice + box);
  m_Config.sMinCandlePrice = RoundPrc(m_Config.sLastCandlePrice - ReversalSpan());
  m_Config.itLastInv = TInversionType::itUp;
}

// The threshold moved by whole boxes to the first one at or beyond the price. The boxes are counted by division, so
// that a far price costs no more than a near one; the count is then settled on the rounded thresholds, where the
// division may have landed a hair off a whole number.
double TPointFigureDataSerie::RaiseToPrice(double dThreshold, double dPrice) const {
  if (dThreshold >= dPrice) return dThreshold;
  const double box = Box();
  // Going from 12 to 17 with a box of 2, the quotient 2.5 rounds up to 3 boxes and the result is
  // 18.
  double n = std::max(std::ceil((dPrice - dThreshold) / box), 1.0);
  if (n > 1 && RoundPrc(dThreshold + (n - 1) * box) >= dPrice) {
    n -= 1;
  } else if (RoundPrc(dThreshold + n * box) < dPrice) {
    n += 1;
  }
  return RoundPrc(dThreshold + n * box);
}

// The mirror of RaiseToPrice: from 12 down to 7 with a box of 2 it gives 6.
double TPointFigureDataSerie::LowerToPrice(double dThreshold, double dPrice) const {
  if (dThreshold <= dPrice) return dThreshold;
  const double box = Box();
  double n = std::max(std::ceil((dThreshold - dPrice) / box), 1.0);
  if (n > 1 && RoundPrc(dThreshold - (n - 1) * box) <= dPrice) {
    n -= 1;
  } else if (RoundPrc(dThreshold - n * box) > dPrice) {
    n += 1;
  }
  return RoundPrc(dThreshold - n * box);
}

QuoteRec TPointFigureDataSerie::NewColumn(const IntraSignal& trade, double dPrice) const {
  QuoteRec column;
  column.dtDate = trade.dtDate;
  column.nQuoteNumber = trade.nTradeNumber;
  // Open and close are trade prices and not box borders; RebuildConfig compares them to find the
  // direction.
  column.dOpen = column.dClose = dPrice;
  column.dMax = m_Config.sMaxCandlePrice;
  column.dMin = m_Config.sMinCandlePrice;
  // On the side where the column starts, the last price replaces the threshold, which marks the
  // next reversal there and not the column's extent.
  if (Rising(m_Config)) {
    column.dMin = m_Config.sLastCandlePrice;
  } else {
    column.dMax = m_Config.sLastCandlePrice;
  }
  return column;
}

bool TPointFigureDataSerie::PlaceTrade(QuoteRec& column, const IntraSignal& trade, double p) {
  const double box = Box();
  CompositeConfigRec& state = m_Config;
  const bool x = Rising(state);
  // The comparison is strict, so a price on the threshold stays in the column. With a box of 2 and
  // a reversal of 3 boxes, a rising column with its top at 18 has thresholds of 12 and 18. A trade
  // at 11 sets them to 10 and 16, and the next column spans 16 down to 10.
  if (x ? p < state.sMinCandlePrice : p > state.sMaxCandlePrice) {
    // The column ends; the next one starts a box back from this one's end and reaches the price.
    if (x) {
      state.sLastCandlePrice = RoundPrc(state.sMaxCandlePrice - box);
      state.sMinCandlePrice = LowerToPrice(state.sMinCandlePrice, p);
      state.sMaxCandlePrice = RoundPrc(state.sMinCandlePrice + ReversalSpan());
      state.itLastInv = TInversionType::itDown;
    } else {
      state.sLastCandlePrice = RoundPrc(state.sMinCandlePrice + box);
      state.sMaxCandlePrice = RaiseToPrice(state.sMaxCandlePrice, p);
      state.sMinCandlePrice = RoundPrc(state.sMaxCandlePrice - ReversalSpan());
      state.itLastInv = TInversionType::itUp;
    }
    // Neither the trade nor the ended column has been touched. The caller stores that column,
    // makes the next one from the changed state and offers the same trade again.
    return false;
  }
  // Only the volumes and counts follow the trades; the boxes make the extent.
  column.dClose = p;
  column.sVolume += trade.sVol;
  column.nQtd += trade.nQtd;
  ++column.nNegocios;
  // A trade of neither type counts in the totals alone.
  if (trade.TradeType == TTradeType::ttBuyer) {
    column.sAgrVolBuy += trade.sVol;
    column.nAgrQtdBuy += trade.nQtd;
    ++column.nAgrNegBuy;
  } else if (trade.TradeType == TTradeType::ttSeller) {
    column.sAgrVolSell += trade.sVol;
    column.nAgrQtdSell += trade.nQtd;
    ++column.nAgrNegSell;
  }
  // Only a price past the threshold ahead draws new boxes, and the reversal threshold follows at
  // its full span. With the same box and reversal, 17 on a column with its top at 12 gives 18 and
  // 12.
  if (x && p > state.sMaxCandlePrice) {
    state.sMaxCandlePrice = RaiseToPrice(state.sMaxCandlePrice, p);
    state.sLastCandlePrice = state.sMaxCandlePrice;
    state.sMinCandlePrice = RoundPrc(state.sMaxCandlePrice - ReversalSpan());
    column.dMax = state.sMaxCandlePrice;
  } else if (!x && p < state.sMinCandlePrice) {
    state.sMinCandlePrice = LowerToPrice(state.sMinCandlePrice, p);
    state.sLastCandlePrice = state.sMinCandlePrice;
    state.sMaxCandlePrice = RoundPrc(state.sMinCandlePrice + ReversalSpan());
    column.dMin = state.sMinCandlePrice;
  }
  return true;
}

std::int32_t TPointFigureDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TBuildProgress progress(*this);
  TPageDataSerie* base = BaseToBuildFrom(GetBaseSerie(), m_DataSerie.get(), progress);
  if (!base) return 0;
  TPageDataSerie& own = *m_DataSerie;
  std::int32_t result = 0;
  std::optional<QuoteRec> column;
  if (nStart != 0) {
    RebuildConfig();
    if (own.Count() > 0) {
      result = own.Count() - 1;
      column = ItemOf<QuoteRec>(own, result);
      // The last column is taken out and carried in memory, since the coming trades may still
      // change it. It returns at the next reversal or after the loop.
      own.Delete(result);
    }
  } else {
    ResetConfig();
  }
  const std::int32_t count = base->Count();
  for (std::int32_t i = std::max(nStart, 0); i < count; ++i) {
    const IntraSignal trade = ItemOf<IntraSignal>(*base, i);
    const double p = RoundPrc(trade.dPrice);
    if (!IsBuildable(p)) continue;
    if (m_Config.sLastCandlePrice == 0) Anchor(p);
    for (;;) {
      if (!column) column = NewColumn(trade, p);
      if (PlaceTrade(*column, trade, p)) break;
      own.Add(*column);
      // Emptied so that the next pass makes a column from the thresholds PlaceTrade has just
      // moved.
      column.reset();
    }
    progress.Step(i, count);
  }
  // The column still open after the last trade; without this step its trades would be missing from
  // the series.
  if (column) own.Add(*column);
  ResetLastAccessedQuote();
  progress.Done();
  return result;
}

std::int32_t TPointFigureDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || nIndex < 0 || nIndex >= base->Count()) return -1;
  TPageDataSerie& own = *m_DataSerie;
  const std::int32_t result = own.Count() - 1;
  const IntraSignal trade = ItemOf<IntraSignal>(*base, nIndex);
  const double p = RoundPrc(trade.dPrice);
  if (!IsBuildable(p)) return result;
  if (m_Config.sLastCandlePrice == 0) Anchor(p);
  if (own.Count() == 0) own.Add(NewColumn(trade, p));
  QuoteRec column = ItemOf<QuoteRec>(own, own.Count() - 1);
  while (!PlaceTrade(column, trade, p)) {
    own.PutItem(own.Count() - 1, column);
    column = NewColumn(trade, p);
    // Stored before it has counted the trade, so that it holds the last index; the write after the
    // loop replaces it with the counted column.
    own.Add(column);
  }
  own.PutItem(own.Count() - 1, column);
  ResetLastAccessedQuote();
  return result;
}

void TPointFigureDataSerie::RebuildConfig() {
  ResetConfig();
  TPageDataSerie& own = *m_DataSerie;
  const std::int32_t count = own.Count();
  if (count >= 2) {
    const QuoteRec last = ItemOf<QuoteRec>(own, count - 1);
    const QuoteRec previous = ItemOf<QuoteRec>(own, count - 2);
    // The price that opened a column lies beyond the reversal threshold of the one before. A close
    // of 13 followed by an open of 11 therefore means the last column falls, and 11 followed by 17
    // that it rises.
    if (previous.dClose >= last.dOpen) {
      m_Config.itLastInv = TInversionType::itDown;
      m_Config.sMinCandlePrice = m_Config.sLastCandlePrice = last.dMin;
      m_Config.sMaxCandlePrice = RoundPrc(last.dMin + ReversalSpan());
    } else {
      m_Config.itLastInv = TInversionType::itUp;
      m_Config.sMaxCandlePrice = m_Config.sLastCandlePrice = last.dMax;
      m_Config.sMinCandlePrice = RoundPrc(last.dMax - ReversalSpan());
    }
    return;
  }
  // Fewer than two columns show no direction, so the thresholds are set afresh from the first base
  // item.
  if (m_BaseDataSerie && m_BaseDataSerie->GetSize() > 0) Anchor(RoundPrc(m_BaseDataSerie->GetOpen(0)));
}

}  // namespace velmar
