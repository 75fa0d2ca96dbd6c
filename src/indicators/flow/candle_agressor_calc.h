// The candle aggressor of one asset: for every bar of the base series one row per price level with the quantity,
// volume and trades of each aggressor side, the bar's balance of aggression, its three price levels with the most
// aggressor quantity, the totals of one chosen agent and a count of large bursts of one aggressor at each price. It
// reads the asset's trade-by-trade series, gives each trade to its bar and hands whole candles or changed rows to the
// main side; the chosen agent's totals are read bar by bar through GetBasicItem. A long pass runs in steps through
// the daemon's continuation queue. The indicator manager of the asset owns it, and it owns its trade series; only the
// calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "indicators/flow/trade_candles_calc.h"
#include "model/market/calc_records.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

class TCandleAgressorCalc final : public TTradeCandlesCalc<CandleAgressorRec> {
 public:
  // One of the three price levels with the most aggressor quantity, as arVol stores them.
  struct TTopPrice {
    double dPrice = 0;
    std::int64_t nQtd = 0;
    bool operator==(const TTopPrice&) const = default;
  };
  static std::array<TTopPrice, 3> TopPrices(const CandleAgressorRec& Candle);

  TCandleAgressorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void FullProgress() override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  // One step of the full pass.
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;
  // The chosen agent's figure at bar nPos, as "ReturnType" says.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

  void ContinueCreateIndicatorValues() override;
  void IndicatorReleaseMemory() override;

 private:
  CandleAgressorRec InitializeCandle();
  CandlePriceRec* FindCandlePrice(CandleAgressorRec& Candle, double dPrice);
  void AddTradeToCandle(CandleAgressorRec& Candle, CandlePriceRec& Row, double dPrice, const IntraSignal& Trade);
  static void UpdateTopPrices(CandleAgressorRec& Candle, std::int64_t nQtd, double dPrice);
  void UpdateBoletada(CandleAgressorRec& Candle, double dPrice, const IntraSignal& Trade);
  void StartBoletada(CandleAgressorRec& Candle, const IntraSignal& Trade) const;
  bool IsAgentTrade(const IntraSignal& Trade) const;
  bool IsTradeInCandle(const IntraSignal& Trade, const TQuoteIdentifier& qidNext);
  bool IsTradePastCandle(const IntraSignal& Trade);
  void ResetStartDate();
  // A new candle for the bar at the base cursor, after the candle before it.
  void OpenCandle(const CandleAgressorRec* Before, std::int32_t nTrade);
  void InsertTrade(std::int32_t nIndex) override;
  void RemoveTrade(const IntraSignal& Old) override;
  void SendFullCandles() override;
  void SendPartialCandle(const CandleAgressorRec& Candle, const CandlePriceRecArray& arRows, std::int32_t nIndex);

  bool m_bBoletadaAlert = false;
  std::int64_t m_nBoletadaQtd = 0;
  std::int32_t m_nAgentID = -1;
  TAgentReturnType m_artReturnValue = TAgentReturnType::artVol;
  bool m_bFirstTrade = false;
  double m_dContractMult = 1;
  std::int32_t m_nTradeDataIndex = 0;
  std::int32_t m_nDataIndex = 0;
  // The pass in progress, kept between its steps.
  std::optional<CandleAgressorRec> m_Candle;
  bool m_bLast = false;
  bool m_bTradesLeft = true;
  TQuoteIdentifier m_qidNextDate;
  bool m_bSuspended = false;
  bool m_bInPass = false;
};

}  // namespace velmar
