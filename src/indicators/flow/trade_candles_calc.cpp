/*
 * Common ground of the calculators that gather trades into candles, kept as a template over the
 * candle record. Each owns a trade-level series beside the chart's series, and the two cursors are
 * moved together: PlaceCursors aligns them at the start date, and RemoveCandlesFrom moves them
 * back when data changes. The candles are kept oldest first and found by quote identifier, so
 * lookups and removals work from the back of the list. ListenToTrades has to be called after
 * construction for trade notifications to arrive.
 */
#include "indicators/flow/trade_candles_calc.h"

#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "indicators/classic/classic_bars.h"
#include "model/market/calc_records.h"
#include "platform/numbers.h"

namespace velmar {

template <class TCandle>
TTradeCandlesCalc<TCandle>::TTradeCandlesCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                              ParamArray lstParams, std::optional<TFrequencySerieUpdate> a_Frequency)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), 0, 0, false) {
  // If the base is no price series or has no data, the trade series stays null, and PlaceCursors
  // and RemoveCandlesFrom must not be called.
  auto* base = dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData);
  if (!base || !base->Data()) return;
  m_Asset = dynamic_cast<TCalcAsset*>(&base->Data()->ParentAsset());
  m_pdbTradeData = std::make_unique<TCustomCalcPriceSGDB>(
      *base->Data(), false, a_Frequency.value_or(base->CurrentFrequency()), nullptr, 1, 1, TSerieLevel::lvTrade);
}

// Separate from the constructor, during which a notification would not reach the overrides of a
// derived class.
template <class TCandle>
void TTradeCandlesCalc<TCandle>::ListenToTrades() {
  if (m_pdbTradeData) m_pdbTradeData->AddNotifiable(this, 0);
}

template <class TCandle>
TTradeCandlesCalc<TCandle>::~TTradeCandlesCalc() {
  // Detached while the series still exists; the member is destroyed after this body.
  if (m_pdbTradeData) m_pdbTradeData->RemoveNotifiable(this, true);
}

template <class TCandle>
bool TTradeCandlesCalc<TCandle>::RangeBars() const {
  const TSerieLevel level = m_pdbData ? m_pdbData->GetLevel() : TSerieLevel::lvMinute;
  return level == TSerieLevel::lvRenko || level == TSerieLevel::lvRange;
}

// Judges the trade against the bar under the chart cursor. A bar from 100 to 105 that closed at
// 105 is passed by a trade at 106, but not by one at 104, since it did not close at its low. A
// trade at the close itself never passes it.
template <class TCandle>
bool TTradeCandlesCalc<TCandle>::IsPastRangeBar(const IntraSignal& Trade) const {
  const double C = m_pdbData->GetValueByType(bar::Close);
  const double H = m_pdbData->GetValueByType(bar::High);
  const double L = m_pdbData->GetValueByType(bar::Low);
  const double t = Trade.dPrice;
  if (t > C && C == H) return true;
  if (C <= t) return false;
  return C == L;
}

template <class TCandle>
double TTradeCandlesCalc<TCandle>::RoundPrice(double dPrice) const {
  if (!m_Asset) return dPrice;
  if (m_Asset->IsCripto() && m_Asset->PriceBookIncrement() > 0) {
    // Cuts toward zero to a whole step of the book before the decimal rounding: 10.37 with a step
    // of 0.25 becomes 10.25.
    dPrice = std::trunc(dPrice / m_Asset->PriceBookIncrement()) * m_Asset->PriceBookIncrement();
  }
  return RoundTo(dPrice, -m_Asset->DisplayDigits());
}

template <class TCandle>
double TTradeCandlesCalc<TCandle>::Increment() const {
  return m_Asset ? RoundTo(m_Asset->PriceBookIncrement(), -m_Asset->DisplayDigits()) : 0;
}

template <class TCandle>
bool TTradeCandlesCalc<TCandle>::PlaceCursors() {
  if (m_dtStartDate <= 0 || m_pdbTradeData->GetSize() == 0 || m_pdbData->GetSize() == 0) return false;
  // The chart goes first, because the trade cursor is then aligned to the date of the bar reached,
  // not to the start date. GoToDate may stop short of the date, hence the single step forward
  // after each.
  m_pdbData->GoToDate(m_dtStartDate);
  if (CompareDateTimeMS(m_pdbData->GetDate(), m_dtStartDate) < 0) m_pdbData->Next();
  m_pdbTradeData->GoToDate(m_dtStartDate);
  if (CompareDateTimeMS(m_pdbTradeData->GetDate(), m_pdbData->GetDate()) < 0) m_pdbTradeData->Next();
  m_nStartTrade = m_pdbTradeData->CurrIndex();
  // When no trade is late enough the cursor stands past the end; the stored index falls back to
  // the last trade.
  if (m_nStartTrade == m_pdbTradeData->GetSize()) --m_nStartTrade;
  return true;
}

template <class TCandle>
std::int32_t TTradeCandlesCalc<TCandle>::FindCandle(const TQuoteIdentifier& qid) const {
  for (auto i = std::ssize(m_lstCandles) - 1; i >= 0; --i) {
    const TCandle& candle = m_lstCandles[static_cast<std::size_t>(i)];
    // An all-zero last identifier marks a candle still open, which takes in each identifier from
    // its first on. With candles 10 to 19 and 20 to open, 25 finds the second, 15 the first and 5
    // gives -1.
    const bool bOpen = candle.qidLast.dtDate == 0 && candle.qidLast.nQuoteNumber == 0;
    if (!(candle.qidFirst > qid) && (bOpen || !(candle.qidLast < qid))) return static_cast<std::int32_t>(i);
  }
  return -1;
}

template <class TCandle>
void TTradeCandlesCalc<TCandle>::ApplyTradeChange(std::int32_t nIndex, TDataChangeAction a_atKind,
                                                  const IntraSignal* OldTrade) {
  // An edit is both halves: the trade now at nIndex goes in, then the old one comes out. A
  // deletion without OldTrade changes nothing.
  if (a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caInserted) InsertTrade(nIndex);
  if ((a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caDeleted) && OldTrade) {
    RemoveTrade(*OldTrade);
  }
}

template <class TCandle>
bool TTradeCandlesCalc<TCandle>::RemoveCandlesFrom(std::int32_t nIndex, bool bTradeIndex) {
  bool bFull = false;
  // nIndex counts trades or chart bars; a bar is translated to the trades at its date.
  if (bTradeIndex) {
    m_pdbTradeData->PriorAll();
    m_pdbTradeData->NextN(nIndex);
  } else {
    m_pdbData->PriorAll();
    m_pdbData->NextN(nIndex);
    m_pdbTradeData->GoToDate(m_pdbData->GetDate());
  }
  const TQuoteIdentifier qidAt = m_pdbTradeData->GetQuoteID();
  while (!m_lstCandles.empty()) {
    const TQuoteIdentifier qidCandle = m_lstCandles.back().qidCandle;
    m_lstCandles.pop_back();
    // The first candle that began before the change is dropped too, as it may contain it. With
    // candles at 10, 20 and 30 and a change at 25, 30 and 20 go, 10 stays, and m_qidLast moves to
    // the trade at 20. A change at 20 empties the list.
    if (qidCandle < qidAt) {
      if (!m_lstCandles.empty()) {
        m_pdbTradeData->GoToQuoteID(qidCandle);
        if (m_pdbTradeData->GetQuoteID() < qidCandle) m_pdbTradeData->Next();
        m_qidLast = m_pdbTradeData->GetQuoteID();
        if (m_pdbTradeData->CurrIndex() == 0) {
          m_bDownloading = true;
          bFull = true;
        }
      }
      break;
    }
  }
  // With no candle left there is nothing to resume from, so the result true asks for a full pass.
  if (m_lstCandles.empty()) {
    m_qidLast = {};
    bFull = true;
  }
  SendFullCandles();
  return bFull;
}

template <class TCandle>
void TTradeCandlesCalc<TCandle>::OnNewProgress(std::int32_t) {
  if (!m_pdbData) return;
  const std::int32_t nLoading = m_pdbData->GetLoadingProgress();
  if (nLoading > 0 && nLoading < 100 && m_bDownloading) NotificaProgress(Progress());
}

template <class TCandle>
bool TTradeCandlesCalc<TCandle>::OwnSerieProgress(TCustomCalcSGDB*& a_pdbOwn) const {
  a_pdbOwn = m_pdbTradeData.get();
  return true;
}

// The member bodies live in this source file, so a further candle type needs its own line here to
// link.
template class TTradeCandlesCalc<CandleAgressorRec>;
template class TTradeCandlesCalc<CandleDetectorRec>;

}  // namespace velmar
