// The trade detector of one asset: for every bar of the base series one row per price level with the quantity that
// buy and sell aggressors traded there, read from the asset's trade-by-trade series. Only the rows whose aggressor
// quantity reaches a minimum go to the main side, so that large trading at a price stands out. It has no lines. The
// indicator manager of the asset owns it, and it owns its trade series; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "indicators/flow/trade_candles_calc.h"
#include "model/market/calc_records.h"

namespace velmar {

class TTradeDetectorCalc final : public TTradeCandlesCalc<CandleDetectorRec> {
 public:
  TTradeDetectorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  // The row takes part in the hand-over.
  bool IsLarge(const PriceDetectorRec& Row) const { return Row.nQtdBuy + Row.nQtdSell >= m_dMinVolume; }

  void FullProgress() override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  // Takes the trades after the last one taken; returns nStart.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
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
  void InsertTrade(std::int32_t nIndex) override;
  void RemoveTrade(const IntraSignal& Old) override;
  void SendFullCandles() override;
  void SendPartialCandle(const CandleDetectorRec& Candle, const PriceDetectorRecArray& arRows, std::int32_t nIndex);

  std::int64_t m_dMinVolume = 100;
};

}  // namespace velmar
