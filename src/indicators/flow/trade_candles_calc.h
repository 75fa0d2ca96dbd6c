// What the calculators that keep one candle of price rows for every bar of the base series, read from the asset's own
// trade-by-trade series, have in common: the trade series they own, the price ladder of a candle and its growth, the
// cursors' start, which candle holds a trade, the range bars' price rule, dropping candles from a bar on, and trade
// edits taken back and given again. Each calculator keeps its own candle record and what it adds up in a row.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {

class TCalcAsset;

template <class TCandle>
class TTradeCandlesCalc : public TCalcIndicatorData {
 public:
  ~TTradeCandlesCalc() override;

  const std::vector<TCandle>& Candles() const { return m_lstCandles; }
  TCustomCalcPriceSGDB* TradeData() const { return m_pdbTradeData.get(); }

  // Progress follows the loading of the base series while the trades are downloading.
  void OnNewProgress(std::int32_t nProgress) override;
  // Progress weighs the loading of its trade series.
  bool OwnSerieProgress(TCustomCalcSGDB*& a_pdbOwn) const override;

  // A trade edited, deleted or inserted at nIndex; OldTrade is the trade as it was before an edit or a deletion.
  void ApplyTradeChange(std::int32_t nIndex, TDataChangeAction a_atKind, const IntraSignal* OldTrade);
  // Drops the candles from that bar on (a trade index when bTradeIndex); true when a full pass is needed.
  bool RemoveCandlesFrom(std::int32_t nIndex, bool bTradeIndex);

 protected:
  // The trade series follows a_Frequency, or the base series' own frequency when none is given.
  TTradeCandlesCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                    std::optional<TFrequencySerieUpdate> a_Frequency);

  // Each calculator registers with its trade series once it is whole, so that the series knows it by its own class
  // name and no trade reaches it half made.
  void ListenToTrades();
  // Renko and Range bars, which hold their trades by the price rule at the next bar's very moment.
  bool RangeBars() const;
  // A Range or Renko bar at the base cursor that the trade can no longer belong to: a price above a close at the high,
  // or below a close at the low.
  bool IsPastRangeBar(const IntraSignal& Trade) const;
  double RoundPrice(double dPrice) const;
  // The price step of a row, at the asset's display digits; 0 without an asset.
  double Increment() const;
  // The row nIndex steps above the ladder's first row, adding the rows between when it lies outside the ladder.
  template <class TRow>
  TRow* LadderRow(std::vector<TRow>& Rows, std::int64_t nIndex, double dIncrement) const;
  // Puts both cursors at the start date; false when there is nothing to walk.
  bool PlaceCursors();
  // The last candle whose trades hold qid; -1 when none.
  std::int32_t FindCandle(const TQuoteIdentifier& qid) const;

  TCalcAsset* m_Asset = nullptr;  // not owned
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbTradeData;
  TQuoteIdentifier m_qidLast;
  TDateTime m_dtStartDate = 0;
  std::vector<TCandle> m_lstCandles;
  TDataChangeAction m_atAddedType = TDataChangeAction::caNothing;
  bool m_bDownloading = true;
  std::int32_t m_nStartTrade = 0;
  std::int32_t m_nCalcProgress = 0;

 private:
  virtual void InsertTrade(std::int32_t nIndex) = 0;
  virtual void RemoveTrade(const IntraSignal& Old) = 0;
  virtual void SendFullCandles() = 0;
};

template <class TCandle>
template <class TRow>
TRow* TTradeCandlesCalc<TCandle>::LadderRow(std::vector<TRow>& Rows, std::int64_t nIndex, double dIncrement) const {
  if (nIndex < 0) {
    std::vector<TRow> below;
    for (std::int64_t k = -nIndex; k >= 1; --k) {
      below.push_back({.dPrice = RoundPrice(Rows.front().dPrice - dIncrement * static_cast<double>(k))});
    }
    Rows.insert(Rows.begin(), below.begin(), below.end());
    return &Rows.front();
  }
  while (nIndex >= std::ssize(Rows)) Rows.push_back({.dPrice = RoundPrice(Rows.back().dPrice + dIncrement)});
  return &Rows[static_cast<std::size_t>(nIndex)];
}

}  // namespace velmar
