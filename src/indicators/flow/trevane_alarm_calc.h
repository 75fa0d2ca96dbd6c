// The order-flow alarms of one asset: one instance watches one rule, chosen by "satAlarmType", and hands each alarm
// to the main side. The rules on large aggressor prints (of one agent, of anyone, against the recent run of closes,
// or sweeping several price levels) read a large-print detector requested from the asset's manager. It has no
// output lines. The indicator manager of the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/indicator_results.h"

namespace velmar {

class TBoletadaCalc;
class TCustomCalcPriceSGDB;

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

  TBoletadaCalc* Boletada() const { return m_Boletada; }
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
  std::int32_t m_nFator = 0;
  std::int64_t m_nDif = 0;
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
