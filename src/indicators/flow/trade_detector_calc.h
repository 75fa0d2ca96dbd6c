// The trade detector of one asset: for every bar of the base series one row per price level with the quantity that
// buy and sell aggressors traded there, read from the asset's trade-by-trade series. Only the rows whose aggressor
// quantity reaches a minimum go to the main side, so that large trading at a price stands out. It has no lines. The
// indicator manager of the asset owns it, and it owns its trade series; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/calc_records.h"

namespace velmar {

class TCalcAsset;
class TCustomCalcPriceSGDB;

class TTradeDetectorCalc final : public TCalcIndicatorData {
 public:
  TTradeDetectorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TTradeDetectorCalc() override;

  const std::vector<CandleDetectorRec>& Candles() const { return m_lstCandles; }
  TCustomCalcPriceSGDB* TradeData() const { return m_pdbTradeData.get(); }
  // The row takes part in the hand-over.
  bool IsLarge(const PriceDetectorRec& Row) const { return Row.nQtdBuy + Row.nQtdSell >= m_dMinVolume; }

  void OnNewProgress(std::int32_t nProgress) override;
  void FullProgress() override;
  // Progress weighs the loading of its trade series.
  bool OwnSerieProgress(TCustomCalcSGDB*& a_pdbOwn) const override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  // Takes the trades after the last one taken; returns nStart.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

  // A trade edited, deleted or inserted at nIndex; OldTrade is the trade as it was before an edit or a deletion.
  void ApplyTradeChange(std::int32_t nIndex, TDataChangeAction a_atKind, const IntraSignal* OldTrade);
  // Drops the candles from that bar on (a trade index when bTradeIndex); true when a full pass is needed.
  bool RemoveCandlesFrom(std::int32_t nIndex, bool bTradeIndex);

 private:
  bool RangeBars() const;
  double RoundPrice(double dPrice) const;
  // The candle of the bar at the base cursor.
  CandleDetectorRec InitializeCandle();
  // The row of the price in the candle of the bar at the base cursor; null when it lies too far off.
  PriceDetectorRec* FindCandlePrice(CandleDetectorRec& Candle, double dPrice);
  bool IsTradeInCandle(const IntraSignal& Trade, const TQuoteIdentifier& qidNext);
  bool IsTradePastCandle(const IntraSignal& Trade);
  static void AddQuantities(CandleDetectorRec& Candle, PriceDetectorRec& Row, std::int64_t nBuy, std::int64_t nSell);
  static void AddSides(CandleDetectorRec& Candle, PriceDetectorRec& Row, const IntraSignal& Trade);
  TDateTime ResetStartDate();
  void RequestHistory();
  // Puts both cursors at the start date; false when there is nothing to walk.
  bool PlaceCursors();
  // The last candle whose trades hold qid; -1 when none.
  std::int32_t FindCandle(const TQuoteIdentifier& qid) const;
  void InsertTrade(std::int32_t nIndex);
  void RemoveTrade(const IntraSignal& Old);
  void SendFullCandles();
  void SendPartialCandle(const CandleDetectorRec& Candle, const PriceDetectorRecArray& arRows, std::int32_t nIndex);

  TCalcAsset* m_Asset = nullptr;  // not owned
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbTradeData;
  TQuoteIdentifier m_qidLast;
  TDateTime m_dtStartDate = 0;
  std::vector<CandleDetectorRec> m_lstCandles;
  TDataChangeAction m_atAddedType = TDataChangeAction::caNothing;
  bool m_bDownloading = true;
  std::int64_t m_dMinVolume = 100;
  std::int32_t m_nStartTrade = 0;
  std::int32_t m_nCalcProgress = 0;
};

}  // namespace velmar
