// The order-flow alarms of one asset: one instance watches one rule, chosen by "satAlarmType", and hands each alarm
// to the main side. The rules on large aggressor prints (of one agent, of anyone, against the recent run of closes,
// or sweeping several price levels) read a large-print detector requested from the asset's manager; the rules on
// the aggressor balance read a balance calculator requested there; the volume-at-price rules keep a ladder of the
// aggressed quantity at each price of the current bar of an auxiliary series; the agent rule keeps the agent's
// running position of the day. It has no output lines. The indicator manager of the asset owns each calculator; only
// the calculation thread touches one.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/indicator_results.h"
#include "model/market/quote_identifier.h"

namespace velmar {

class TBoletadaCalc;
class TCalcAsset;
class TCustomCalcPriceSGDB;
class TVolumeAgressorAccCalc;
class TVolumeAgressorCalc;
struct IntraSignal;

class TTrevaneAlarmCalc final : public TCalcIndicatorData {
 public:
  enum TSmartAlarmType : std::uint8_t {
    satPlayerPrint = 0,
    satBigPrint = 1,
    satReversalPrint = 2,
    satAccBalance = 3,
    satAccBalanceTurn = 4,
    satBarBalance = 5,
    satStackedImbalance = 6,
    satEdgeImbalance = 7,
    satPlayerBalance = 8,
    satSweepPrint = 9,
    satNone = 255,
  };

  TTrevaneAlarmCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TTrevaneAlarmCalc() override;

  // One price of the ladder of the volume-at-price rules, with what buy and sell aggressors traded there.
  struct TPriceLevel {
    double dPrice = 0;
    std::int64_t nBuy = 0;
    std::int64_t nSell = 0;
  };

  TBoletadaCalc* Boletada() const { return m_Boletada; }
  TVolumeAgressorAccCalc* AcumAgress() const { return m_AcumAgress; }
  TVolumeAgressorCalc* VolAgress() const { return m_VolAgress; }
  // Lowest price first, one level per tick.
  const std::deque<TPriceLevel>& Ladder() const { return m_lstPrices; }
  std::int64_t SaldoPlayer() const { return m_nSaldoPlayer; }
  // The last alarm handed over, and how many were.
  const std::optional<AlarmResultRec>& LastAlarm() const { return m_LastAlarm; }
  std::int64_t AlarmCount() const { return m_nAlarmCount; }

  void LoadParams() override;
  void CreateIndicatorValues() override {}
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;

 private:
  // Trigger -1 takes a new identifier.
  void RaiseAlarm(std::int32_t nTrigger);
  void ScanNewPrints();
  void ReversalPrints();
  std::string PriceText(double dPrice);

  // trevane_alarm_balance.cpp
  void RequestBalance(TCalcAsset& Asset);
  void ReleaseBalance(TCalcAsset* Asset);
  void OnBaseData(std::int32_t a_nStart, TDataChangeAction a_atType);
  // Each bar of the calculator's line from bar nStart on.
  template <class TEvaluate>
  void WalkBalance(TCalcIndicatorData& Calc, std::int32_t nStart, TEvaluate&& Evaluate);
  void EvaluateThreshold(TCalcIndicatorData& Calc, std::int32_t nStart);
  void EvaluateTurn(std::int32_t nStart);
  // The running position of the watched agent.
  void RebuildPosition();
  void UpdatePosition(std::int32_t nStart, TDataChangeAction a_atType);
  void EvaluatePosition(std::int64_t nBefore);
  // The ladder of the volume-at-price rules.
  void RebuildLadder();
  void UpdateLadder(std::int32_t nStart, TDataChangeAction a_atType);
  // The trade at the base cursor, or nLimit -1 for a ladder that may grow without a per-trade limit. nSign -1 takes
  // a trade back.
  void AddLadderTrade(const IntraSignal& Trade, std::int32_t nLimit, std::int64_t nSign = 1);
  void EvaluateStacked(bool& bSell, bool& bBuy) const;
  void EvaluateEdges(bool& bSell, bool& bBuy) const;
  void RaiseLadder(bool bSell, bool bBuy);

  TCustomCalcPriceSGDB* m_PriceSGDB = nullptr;           // the base series as a price series; not owned
  std::unique_ptr<TCustomCalcPriceSGDB> m_PriceSGDBAux;  // the bars of the volume-at-price rules
  std::uint8_t m_satAlarmType = satNone;
  std::uint8_t m_itInterval = 0;
  std::int32_t m_nOffset = 1;
  std::uint8_t m_itIntervalAux = 0;
  std::int32_t m_nOffsetAux = 1;
  std::int64_t m_nQtdXParam = 0;
  std::int64_t m_nLotesZParam = 0;
  std::int32_t m_nPlayerID = -1;
  TBoletadaCalc* m_Boletada = nullptr;  // requested from the asset's manager
  std::int32_t m_nPrices = 0;
  TVolumeAgressorAccCalc* m_AcumAgress = nullptr;  // requested from the asset's manager
  TVolumeAgressorCalc* m_VolAgress = nullptr;      // requested from the asset's manager
  bool m_bNotified = false;
  std::int64_t m_nLastAcc = 0;
  std::int32_t m_nLastVolSize = 0;
  std::int64_t m_nSaldoPlayer = 0;
  TQuoteIdentifier m_qidLastCandle;
  std::deque<TPriceLevel> m_lstPrices;
  std::int32_t m_nFator = 0;
  std::int64_t m_nDif = 0;
  bool m_bSellTriggered = false;
  bool m_bBuyTriggered = false;
  std::int32_t m_nLastIndexBoletada = 0;
  std::int32_t m_nLastSoundIndex = -1;
  bool m_bIsBuyAlarm = false;
  std::int64_t m_nAlarmValue = 0;
  std::string m_strPrice;
  bool m_bSound = true;
  std::int64_t m_nLastQtd = -1;
  std::int64_t m_nLastBoletadaQtd = 0;
  std::int32_t m_nNewAlarmID = -2'147'483'647;
  std::optional<AlarmResultRec> m_LastAlarm;
  std::int64_t m_nAlarmCount = 0;
};

}  // namespace velmar
